// White against a black promotion: for a black pawn on the second rank, the white moves that
// stop each of its promotion moves (cleanly, at a cost in material, or only by a check), the
// moves common to all of them and the verdict; the single tests of a white move they use; and
// whether a white pawn's move leads to a promotion whose queen stops a free black pawn.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

constexpr unsigned char kClean = 0, kCostly = 1, kByCheck = 2;
constexpr int kListRoom = 248;

inline bool BlackFigureOtherThanKingAttacks(const TChessboard& b, int sq)
{
    return b.IsSquareAttackedByBlack<false>((char)(sq & 7), (char)(sq >> 3));
}

// A black piece other than the king attacks the square once the pawn on `pawn` is lifted.
// Only this test lifts the pawn: the pawn itself may take what White puts next to it.
inline bool BlackAttacksWithPawnLifted(const TChessboard& b, int pawn, int sq)
{
    TLiftedByte off(b, pawn);
    return BlackFigureOtherThanKingAttacks(b, sq);
}

inline bool WhiteAttacksWithKing(const TChessboard& b, int sq)
{
    return b.IsSquareAttackedByWhite<true>((char)(sq & 7), (char)(sq >> 3));
}

// The black king next to the square while White (king counted, the piece on `lifted`
// lifted) does not cover it: the king may take there.
bool KingTakesThere(const TChessboard& b, int sq, int lifted)
{
    if (KingDistance(b.BlackKingSquare(), sq) != 1) return false;
    TLiftedByte off(b, lifted);
    return !b.IsSquareAttackedByWhite_DontUsePositions<true>((char)(sq & 7), (char)(sq >> 3));
}

// Whether the pin on the black pawn forbids its promotion move P -> T.
bool PawnMoveStoppedByPin(const TChessboard& b, int P, int T)
{
    return IsBlackMoveStoppedByPin(b, P & 7, P >> 3, T & 7, T >> 3);
}

// Sorts by ascending ranking byte, equal entries in the order they were found; an insertion
// sort, because the library's stable sort may ask the heap for a buffer.
void SortByRanking(TMove* list, int n)
{
    for (int i = 1; i < n; ++i) {
        const TMove m = list[i];
        int j = i;
        for (; j > 0 && (unsigned char)list[j - 1].ranking > (unsigned char)m.ranking; --j) list[j] = list[j - 1];
        list[j] = m;
    }
}

}  // namespace

template <bool Reserved>
bool TChessboard::WillWhiteAttackSquareAfter(TMove move, char square) const
{
    static_assert(Reserved, "only the plain form exists");
    const int s = (unsigned char)square, from = move.from, to = move.to;
    const unsigned char piece = m_arBoard[from];
    // A piece leaving the square a black capture would go to.
    if (from == s && piece != WP) return true;
    // A line the move opens.
    if (piece != WQ && board_lines::Aligned(from, s) && board_lines::EmptyBetween(m_arBoard, from, s) &&
        !(board_lines::Aligned(from, to) &&
          board_lines::StepTowards(from, to) == board_lines::StepTowards(from, s)) &&
        !(board_lines::Aligned(from, to) &&
          board_lines::StepTowards(from, to) == -board_lines::StepTowards(from, s))) {
        const int beyond = board_lines::FirstPieceBeyond(m_arBoard, s, from);
        if (beyond >= 0 && board_lines::HasMask(m_arBoard[beyond], board_lines::LineMask(WHITE, s, from)))
            return true;
    }
    // The piece from its new square.
    TTakenOff off(*this, from);
    unsigned char code = piece;
    if (piece == WP && (to >> 3) == 7) code = (unsigned char)(WHITE | ((move.promotion & 0x1F) ? (move.promotion & 0x1F) : PT_QUEEN));
    const int df = std::abs((s & 7) - (to & 7)), dr = std::abs((s >> 3) - (to >> 3));
    switch (code) {
    case WK: return std::max(df, dr) <= 1 && !IsSquareAttackedByBlack<true>((char)(s & 7), (char)(s >> 3));
    case WN: return df * dr == 2;
    case WP: return (s == to + 7 && (to & 7) > 0) || (s == to + 9 && (to & 7) < 7);
    default: break;
    }
    if (to == s || !board_lines::Aligned(to, s) || !board_lines::EmptyBetween(m_arBoard, to, s)) return false;
    return board_lines::HasMask(code, board_lines::LineMask(WHITE, to, s));
}

template <bool Reserved>
bool TChessboard::WillWhiteBeCapturableAfter(TMove move) const
{
    static_assert(Reserved, "only the plain form exists");
    const int from = move.from, to = move.to;
    bool blackPiece;
    {
        TLiftedByte off(*this, from);
        blackPiece = BlackFigureOtherThanKingAttacks(*this, to);
    }
    const bool kingNear = KingDistance(BlackKingSquare(), to) <= 1;
    if (!blackPiece) {
        if (!kingNear) return false;
        if (m_arBoard[from] != WK) {
            TLiftedByte off(*this, from);
            if (IsSquareAttackedByWhite_DontUsePositions<true>((char)(to & 7), (char)(to >> 3))) return false;
        }
    }
    if (kingNear) return true;
    return !WillWhiteMoveBeDiscoveredCheck<false>(move);
}

bool TChessboard::WillBlackBePinnedAfterWhiteMove(TMove move, unsigned char pawn, unsigned char target) const
{
    const int P = pawn, king = BlackKingSquare(), to = move.to, from = move.from;
    const unsigned char piece = m_arBoard[from];
    const bool arrives = board_lines::Aligned(to, P) && board_lines::Aligned(P, king) &&
                         board_lines::StepTowards(to, P) == board_lines::StepTowards(P, king) &&
                         (piece == WB || piece == WR || piece == WQ) && board_lines::EmptyBetween(m_arBoard, to, P);
    if (!arrives) {
        // The from square on the line through the pawn and its king, beyond the pawn or
        // between the two: a piece that leaves it may open a white line piece onto the pawn.
        const bool onLine = board_lines::Aligned(from, P) && board_lines::Aligned(P, king) &&
                            std::abs(board_lines::StepTowards(from, P)) == std::abs(board_lines::StepTowards(P, king));
        if (!onLine || !board_lines::EmptyBetween(m_arBoard, from, P)) return false;
    }
    TMovePieceAndRestore<true> moved(*this, (unsigned char)from, (unsigned char)to,
                                     (unsigned char)(move.promotion & 0x1F));
    // The pin rule's own geometry first: a capture of the pinner along the pin line stays legal.
    return PawnMoveStoppedByPin(*this, P, target);
}

bool TChessboard::IsExceptionWhenPromotionPreventedByPinning(TMove move, char pawn, char target) const
{
    const int P = (unsigned char)pawn, T = (unsigned char)target, king = BlackKingSquare();
    if (m_nPliesLeft < 14 || KingDistance(king, P) != 1 || KingDistance(king, T) > 1) return false;
    if (!WillFigureLossBeHighForWhite() || WillWhiteMoveBeDiscoveredCheck<false>(move)) return false;
    TChessboard local;
    TChessboard* child = MakeChildCopy(local);
    TMove m = move;
    if (!child->MakeWhiteMove<0, false, false>(m)) return true;
    if (child->CheckPositionRepetition()) return true;
    if (child->m_chBlackKingChecker != NO_SQUARE) return false;
    if (child->GetFreeAroundBlackKing(nullptr) < 2) return false;
    // The black king's steps next to the promotion square.
    const int kf = king & 7, kr = king >> 3;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            const int x = kf + df, y = kr + dr;
            if (!OnBoard(x, y)) continue;
            const int t = Sq(x, y);
            if ((m_arBoard[t] & BLACK) || KingDistance(t, T) != 1) continue;
            bool attacked;
            {
                TLiftedByte pawnOff(*child, P);
                TLiftedByte kingOff(*child, king);
                attacked = child->IsSquareAttackedByWhite_DontUsePositions<true>((char)x, (char)y);
            }
            if (attacked) continue;
            TChessboard local2;
            TChessboard* next = child->MakeChildCopy(local2);
            TMove step{(unsigned char)king, (unsigned char)t, 0, 0};
            const signed char made = next->MakeBlackMove<0, false, false>(step, false);
            if (!made) continue;
            if (made < 0) return true;
            TMove list[kListRoom];
            const unsigned char n =
                next->CanWhitePreventPromotion<true>((char)(P & 7), (char)(P >> 3), (char)(T & 7), (char)(T >> 3), list);
            if (!n) return true;
            bool allCostly = true;
            for (int i = 0; i < n; ++i) allCostly = allCostly && list[i].ranking == kCostly;
            if (allCostly) return true;
        }
    return false;
}

template <bool Reserved>
unsigned char TChessboard::CanWhitePreventPromotionWhenChecked(char file, char rank,
                                                               char targetFile, char targetRank,
                                                               TMove* list) const
{
    static_assert(Reserved, "only the listing form exists");
    const int P = Sq(file, rank), T = Sq(targetFile, targetRank);
    const int wk = WhiteKingSquare();
    int n = 0;
    auto add = [&](int from, int to) {
        if (n < kListRoom) list[n++] = TMove{(unsigned char)from, (unsigned char)to, 0, kClean};
    };
    auto blackCoversWithKingLifted = [&](int sq) {
        TLiftedByte off(*this, wk);
        return IsSquareAttackedByBlack<true>((char)(sq & 7), (char)(sq >> 3));
    };
    // The white king takes the pawn.
    if (KingDistance(wk, P) == 1 && !blackCoversWithKingLifted(P)) add(wk, P);
    // The white king onto the promotion square or next to it.
    const int d = KingDistance(wk, T);
    if (d == 1 && !blackCoversWithKingLifted(T)) {
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove step{(unsigned char)wk, (unsigned char)T, 0, 0};
        if (child->MakeWhiteMove<0, false, false>(step) && !child->CanBlackSafelyCheck<false, 0, false, true>(nullptr, -1))
            add(wk, T);
    } else if (d == 2) {
        TCustomSetOfSquares<23> between{};
        GetSquaresInBetween((unsigned char)wk, (unsigned char)T, between);
        for (int i = 0; i < between.Size(); ++i) {
            const int s = between[i];
            if (blackCoversWithKingLifted(s)) continue;
            TTakenOff pawnOff(*this, P);
            TLiftedByte kingOff(*this, wk);
            if (!BlackFigureOtherThanKingAttacks(*this, T) && KingDistance(BlackKingSquare(), T) != 1) add(wk, s);
        }
    }
    // Taking the checker with a piece that then covers the promotion square.
    const unsigned char checker = m_chWhiteKingChecker;
    if (checker < 64) {
        unsigned char attackers[32];
        const unsigned char k = IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
            (char)(checker & 7), (char)(checker >> 3), attackers);
        const bool knightJump = IsKnightJump(checker, T);
        const bool straight = ((checker & 7) == (T & 7) || (checker >> 3) == (T >> 3)) &&
                              board_lines::EmptyBetween(m_arBoard, checker, T);
        const bool diagonal = board_lines::OnDiagonal(checker, T) && board_lines::EmptyBetween(m_arBoard, checker, T);
        for (int i = 0; i < k; ++i) {
            const int a = attackers[i] & ATTACKER_SQUARE;
            const unsigned char p = m_arBoard[a];
            if ((p == WN && knightJump) || ((p == WR || p == WQ) && straight) || ((p == WB || p == WQ) && diagonal))
                add(a, checker);
        }
    }
    // King moves that open a white line onto the promotion square.
    n += AddMovesWithDiscoveredAttackOnSquareByWhiteKing((signed char)(T & 7), (signed char)(T >> 3), list + n);
    for (int i = 0; i < n; ++i) list[i].ranking = kClean;
    SortByRanking(list, n);
    return (unsigned char)n;
}

template <bool Reserved>
unsigned char TChessboard::CanWhitePreventPromotion(char file, char rank, char targetFile,
                                                    char targetRank, TMove* list) const
{
    static_assert(Reserved, "only the listing form exists");
    if (m_chWhiteKingChecker != NO_SQUARE)
        return CanWhitePreventPromotionWhenChecked<true>(file, rank, targetFile, targetRank, list);
    const int P = Sq(file, rank), T = Sq(targetFile, targetRank);
    TMove moves[kSideMoves];
    int total = 0;
    for (int s = 0; s < 64; ++s)
        if (m_arBoard[s] & WHITE) total += FindMoves4WhiteByIndex<false, false>((unsigned char)s, moves + total);
    if (!total) return 0;
    const bool lossMode = WillFigureLossBeHighForWhite();
    int n = 0;
    auto append = [&](const TMove& m, unsigned char ranking) {
        if (n < kListRoom) {
            list[n] = m;
            list[n++].ranking = (signed char)ranking;
        }
    };
    for (int i = 0; i < total; ++i) {
        TMove m = moves[i];
        m.ranking = 0;
        const int from = m.from, to = m.to;
        const signed char legal = VerifyIfWhiteMoveIsLegalWhenNotChecked<false>(m);
        if (legal == 0) continue;
        if (legal < 0) {
            // Decided only by making it.
            TChessboard local;
            TChessboard* child = MakeChildCopy(local);
            TMove made = m;
            if (!child->MakeWhiteMove<0, false, false>(made)) continue;
            bool covered;
            {
                TLiftedByte pawnOff(*child, P);
                covered = child->IsSquareAttackedByWhite_DontUsePositions<true>((char)(T & 7), (char)(T >> 3));
            }
            if (!covered) {
                if (child->m_chBlackKingChecker != NO_SQUARE) append(m, kByCheck);
                continue;
            }
            bool costly = false;
            if (lossMode) {
                TLiftedByte moverOff(*child, to);
                costly = child->CouldBlackCapture<false, 0, false>((char)(to & 7), (char)(to >> 3)) ||
                         BlackFigureOtherThanKingAttacks(*child, T) || KingTakesThere(*child, T, to);
            }
            append(m, costly ? kCostly : kClean);
            continue;
        }
        // Taking the pawn or standing in front of it.
        if (to == P || (to == T && T == P - 8)) {
            append(m, lossMode && WillWhiteBeCapturableAfter<true>(m) ? kCostly : kClean);
            continue;
        }
        // Covering the promotion square.
        bool covers;
        {
            TLiftedByte pawnOff(*this, P);
            covers = WillWhiteAttackSquareAfter<true>(m, (char)T);
        }
        if (covers) {
            bool costly = false;
            if (lossMode) costly = WillWhiteBeCapturableAfter<true>(m) || BlackAttacksWithPawnLifted(*this, P, T) ||
                                   KingTakesThere(*this, T, from);
            append(m, costly ? kCostly : kClean);
            continue;
        }
        // Pinning the pawn.
        if (WillBlackBePinnedAfterWhiteMove(m, (unsigned char)P, (unsigned char)T) &&
            !IsExceptionWhenPromotionPreventedByPinning(m, (char)P, (char)T)) {
            bool costly = false;
            if (lossMode)
                costly = WillWhiteBeCapturableAfter<true>(m) || BlackAttacksWithPawnLifted(*this, P, to) ||
                         (KingDistance(BlackKingSquare(), to) == 1 && !WhiteAttacksWithKing(*this, to));
            append(m, costly ? kCostly : kClean);
            continue;
        }
        // A check.
        if (WillWhiteMoveCheck<true>(m)) {
            bool costly = false;
            if (lossMode) {
                TLiftedByte moverOff(*this, from);
                costly = BlackFigureOtherThanKingAttacks(*this, to) || KingTakesThere(*this, to, from);
            }
            append(m, costly ? kCostly : kByCheck);
        }
    }
    SortByRanking(list, n);
    return (unsigned char)n;
}

unsigned char TChessboard::CanWhitePreventPromotion(char file, char rank) const
{
    const int f = file, P = Sq(f, rank), T0 = Sq(f, 0);
    // A white piece on the promotion square that will be lost.
    if ((m_arBoard[T0] & WHITE) && WillFigureLossBeHighForWhite()) {
        const bool blackTakes = (KingDistance(BlackKingSquare(), T0) == 1 && !WhiteAttacksWithKing(*this, T0)) ||
                                BlackFigureOtherThanKingAttacks(*this, T0);
        const int P1 = Sq(f, 1);
        const bool pawnSafe = KingDistance(BlackKingSquare(), P1) == 1 || BlackFigureOtherThanKingAttacks(*this, P1) ||
                              !WhiteAttacksWithKing(*this, P1);
        if (blackTakes && pawnSafe) {
            TMove attacks[kSideMoves];
            const unsigned char k = CanWhiteAttack<true, INCL_KING, false, false>((char)f, 0, attacks);
            bool other = false;
            for (int i = 0; i < k; ++i) other = other || attacks[i].from != T0;
            if (!other) return 255;
        }
    }
    if (rank != 1 || !IsBlackPawnCode(m_arBoard[P])) return 1;
    // The pawn's promotion moves. A pawn held by the no-advance mark promotes by its captures
    // alone: the move maker refuses its push.
    int targets[3], n = 0;
    if (m_arBoard[P] == BP && !m_arBoard[T0] && !PawnMoveStoppedByPin(*this, P, T0)) targets[n++] = T0;
    if (f >= 1 && (m_arBoard[T0 - 1] & WHITE) && !PawnMoveStoppedByPin(*this, P, T0 - 1)) targets[n++] = T0 - 1;
    if (f <= 6 && (m_arBoard[T0 + 1] & WHITE) && !PawnMoveStoppedByPin(*this, P, T0 + 1)) targets[n++] = T0 + 1;
    if (!n) return 1;
    TMove lists[3][kListRoom];
    unsigned char counts[3];
    for (int i = 0; i < n; ++i) {
        counts[i] = CanWhitePreventPromotion<true>((char)f, rank, (char)(targets[i] & 7), 0, lists[i]);
        if (!counts[i]) return 0;
    }
    TMove* kept = lists[0];
    int k = counts[0];
    if (n >= 2) {
        int m = 0;
        for (int i = 0; i < counts[0]; ++i) {
            const TMove& a = lists[0][i];
            bool everywhere = true;
            for (int j = 1; j < n && everywhere; ++j) {
                bool found = false;
                for (int q = 0; q < counts[j] && !found; ++q) {
                    const TMove& b = lists[j][q];
                    found = a.from == b.from && a.to == b.to && (a.promotion & 0x1F) == (b.promotion & 0x1F);
                }
                everywhere = found;
            }
            if (everywhere) kept[m++] = a;
        }
        if (!m) return 0;
        k = m;
        SortByRanking(kept, k);
    }
    if (kept[0].ranking == kClean) return 1;
    return kept[k - 1].ranking == kByCheck ? 2 : 255;
}

bool TChessboard::CanPawnGoToPromoAndPreventPromo(char from, char to) const
{
    const int f = (unsigned char)to & 7, ra = (unsigned char)from >> 3;
    TCustomSetOfSquares<23> advanced{};
    bool computed = false;
    auto isAdvanced = [&](int sq) {
        if (!computed) {
            GetMostAdvancedFreeBlackPawns(advanced);
            computed = true;
        }
        return advanced.Contains((unsigned char)sq);
    };
    // From the edge file the new queen sees the long diagonal.
    if (f == 0 || f == 7) {
        const int sq = Sq(7 - f, 7 - ra);
        if (IsBlackPawnCode(m_arBoard[sq]) && isAdvanced(sq)) return true;
    }
    // A black pawn further down the file with nothing between.
    if (ra > 1)
        for (int i = 1; i < ra; ++i) {
            const int sq = Sq(f, i);
            if (!IsBlackPawnCode(m_arBoard[sq])) continue;
            bool clear = true;
            for (int y = i + 1; y < ra && clear; ++y) clear = !m_arBoard[Sq(f, y)];
            if (clear && isAdvanced(sq)) return true;
        }
    return false;
}

template bool TChessboard::WillWhiteAttackSquareAfter<true>(TMove, char) const;
template bool TChessboard::WillWhiteBeCapturableAfter<true>(TMove) const;
template unsigned char TChessboard::CanWhitePreventPromotion<true>(char, char, char, char, TMove*) const;
template unsigned char TChessboard::CanWhitePreventPromotionWhenChecked<true>(char, char, char, char, TMove*) const;
