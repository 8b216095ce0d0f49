// Two small exhaustive searches of the zugzwang manoeuvre, asked with White to move while the
// thread has a zugzwang main square: can White force, within n moves, the return of a piece to
// that square with Black in zugzwang (or a gain worth as much), and can White force the safe
// capture of Black's only rook by checks and mate threats. Both rank the moves of each side
// cheaply and drop a line as soon as a black reply makes it untrustworthy.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/core/captured_piece.h"
#include "chess/board/core/square_geometry.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/null_move_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"
#include "chess/search/threads/thread_info.h"

using namespace mate_search;

namespace {

constexpr signed char ILLEGAL = 127;
constexpr unsigned char REFUTED = 255;
constexpr unsigned char DOUBLE_CHECK = 64;

bool MatesInOne(const TChessboard& n) { return n.FindMoveThatMates<0, 0, true>() != 0; }

bool InCheck(const TChessboard& n) { return n.m_chBlackKingChecker != NO_SQUARE; }

bool WhiteInCheck(const TChessboard& n) { return n.m_chWhiteKingChecker != NO_SQUARE; }

char File(int s) { return (char)(s & 7); }
char Rank(int s) { return (char)(s >> 3); }

// The first square in square order holding the piece; -1 when there is none.
int FirstSquareOf(const TChessboard& n, unsigned char piece)
{
    for (int s = 0; s < 64; ++s)
        if (n.m_arBoard[s] == piece) return s;
    return -1;
}

// Whether White, with one queen, has it where Black cannot take it.
bool QueenOutOfReach(const TChessboard& n)
{
    const int q = n.WhiteQueenSquare();
    return q >= 0 && !n.CouldBlackCapture<false, 0, false>(File(q), Rank(q));
}

// A stop addressed to this thread or to all threads.
bool StopAsked(const TChessboard& n)
{
    return n.m_pProblem && StopLevelFor(*n.m_pProblem, n.GetThreadInfo().m_shThreadId) != 0;
}

// Black's moves: every piece's, or the check answers, with the pass of one-colour play.
unsigned char BlackMoves(const TChessboard& n, TMove* moves) { return short_mates::GenerateReplies(n, moves); }

// Black's move made on a copy of the node: 0 illegal, -1 a position without a mate, 1 made.
signed char MakeBlack(const TChessboard& n, const TMove& m, TChessboard& local, TChessboard*& child)
{
    child = n.MakeChildCopy(local);
    TMove move = m;
    return child->MakeBlackMove<0, false, false>(move, false);
}

// Whether ok(child, move, made) holds after each of Black's legal moves (made: 1, or -1 for a
// position without a mate).
template <class Ok>
bool EveryLegalBlackMove(const TChessboard& n, Ok&& ok)
{
    TMove moves[kSideMoves];
    const unsigned char count = BlackMoves(n, moves);
    for (unsigned char i = 0; i < count; ++i) {
        TChessboard local;
        TChessboard* child = nullptr;
        const signed char made = MakeBlack(n, moves[i], local, child);
        if (made != 0 && !ok(*child, moves[i], made)) return false;
    }
    return true;
}

// After a black move, White to move: whether the move is harmless for the return to zugzwang.
bool HarmlessForReturn(const TChessboard& n, const TChessboard& child, const TMove& m)
{
    const unsigned char piece = n.m_arBoard[m.from];
    const unsigned char mainSquare = (unsigned char)n.GetThreadInfo().m_cLastZugzwangSquare;
    if (m.from != m.to && IsBlackPawnCode(piece)) {
        if (m.to == mainSquare) return false;
        if (m.to >= 8) return true;
        return child.CanWhiteCaptureSafely<false>(File(m.to), Rank(m.to));
    }
    if (MatesInOne(child)) return true;
    // A mate in two counts only when White's first move gives check (within three plies): the
    // return test asks the two-move finder's checks-only form, which the finder keeps for it
    // and for the doubtful-mate checks, not its plain form. The test runs after each black
    // move at each white candidate of a search up to seven moves deep, and a harmless move is
    // one White answers by force; a quiet first move would cost a full two-move search per
    // white move there, for a verdict that only orders White's moves.
    if (child.m_nPliesLeft >= 3 && short_mates::TwoMoveTestWithin<0, 1, 0>(child, 3)) return true;
    const unsigned char* c = child.m_arPieceCount;
    if (c[TChessboard::PC_BR] == 1 && !c[TChessboard::PC_BQ]) {
        const int rook = FirstSquareOf(child, BR);
        if (rook >= 0 && child.CanWhiteCaptureSafely<false>(File(rook), Rank(rook))) return true;
    }
    return m.from != m.to && piece == BB && KingDistance(m.from, n.WhiteKingSquare()) <= 1 &&
           child.FindMateAfterCheckingMovesWithSingleDefence<1, true, 0, -1>(7) != 0;
}

// The class ranking of a legal white move in the two searches (lower first).
signed char WhiteClass(const TChessboard& n, const TChessboard& child, const TMove& m)
{
    if (InCheck(child) && !child.FindOneValidMove4BlackWhenChecked()) return -128;
    if (n.m_arBoard[m.to] == BR && (!child.m_arPieceCount[TChessboard::PC_WQ] || QueenOutOfReach(child)))
        return -64;
    if (InCheck(child)) {
        if (child.m_chBlackKingChecker == DOUBLE_CHECK) return -32;
        const unsigned char checker = child.m_chBlackKingChecker;
        if (child.m_arBoard[checker] == WQ && !child.CouldBlackCapture<false, 0, false>(File(checker), Rank(checker))) return -32;
    }
    return 0;
}

// Black's reply to White's check: none legal.
bool WhiteMated(const TChessboard& child)
{
    if (!WhiteInCheck(child)) return false;
    TMove moves[kSideMoves];
    const unsigned char n = child.FindMoves4WhiteWhenChecked(moves);
    return child.FilterOutIllegalWhiteMoves(moves, n) == 0;
}

// Whether White can take the piece on the square, the piece it just moved there, safely or
// with a pawn.
bool FigureFalls(const TChessboard& child, int square)
{
    return child.CanBeCapturedByWhitePawn((unsigned char)square) ||
           child.CanWhiteCaptureSafely<false>(File(square), Rank(square));
}

// The first move of a successful line, as the ordering reads it back.
void StoreReturnMove(TThreadInfo& info, TMove move)
{
    move.promotion &= 0x1F;
    move.ranking = 0;
    info.m_moveZugzwangReturn = move;
}

}  // namespace

template <bool PawnWatch>
bool TChessboard::IsFFRTZDoubtful() const
{
    const TThreadInfo& info = GetThreadInfo();
    const TMove& last = m_lastMove;
    const bool kingMoved = last.from != last.to && m_arBoard[last.to] == BK;
    // The strict edge rule and a king that stepped.
    if ((m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE) && info.m_bKeepKingOnEdgeStrict && kingMoved && !MatesInOne(*this))
        return true;
    // A new queen that stays.
    if (last.PromotionType() == PT_QUEEN && !CanWhiteCaptureSafely<false>(File(last.to), Rank(last.to)) &&
        !MatesInOne(*this))
        return true;
    // A double check, or a check by a rook out of reach.
    if (WhiteInCheck(*this) &&
        (m_chWhiteKingChecker == DOUBLE_CHECK ||
         (m_arBoard[last.to] == BR && !CouldWhiteCapture(File(last.to), Rank(last.to)))))
        return true;
    if (!m_arPieceCount[PC_WQ]) return true;
    // Black's heavy pieces loose with the kings far apart.
    if (KingDistance(WhiteKingSquare(), BlackKingSquare()) > 3) {
        const int heavy = m_arPieceCount[PC_BQ] + m_arPieceCount[PC_BR];
        if (heavy >= 2) return true;
        if (heavy == 1) {
            const int s = m_arPieceCount[PC_BQ] ? FirstSquareOf(*this, BQ) : FirstSquareOf(*this, BR);
            if (s >= 0 && !CouldWhiteCapture(File(s), Rank(s))) return true;
        }
    }
    // The lone pawn that attacks the main square has moved.
    if constexpr (PawnWatch) {
        if (info.m_chZugzwangLonePawn && last.from == (unsigned char)info.m_chZugzwangLonePawn && !MatesInOne(*this))
            return true;
    }
    return CheckPositionRepetition() != 0;
}

unsigned char TChessboard::SortWhiteMovesFFRTZ(TMove* moves, unsigned char count) const
{
    unsigned char legal = 0;
    for (unsigned char i = 0; i < count; ++i) {
        TChessboard local;
        const TChessboard* child = WhiteMoveOnCopy(*this, moves[i], local);
        if (!child) {
            moves[i].ranking = ILLEGAL;
            continue;
        }
        ++legal;
        moves[i].ranking = WhiteClass(*this, *child, moves[i]);
    }
    std::sort(moves, moves + count, TMove::rankingComparerNew);
    return legal;
}

template <bool PawnWatch>
unsigned char TChessboard::SortBlackMovesInFFRTZ(unsigned char count, TMove* moves, uint16_t Reserved) const
{
    unsigned char legal = 0;
    const int king = BlackKingSquare();
    for (unsigned char i = 0; i < count; ++i) {
        TMove& m = moves[i];
        TChessboard local;
        TChessboard* child = nullptr;
        const signed char made = MakeBlack(*this, m, local, child);
        if (made == 0) {
            m.ranking = ILLEGAL;
            continue;
        }
        if (made < 0 || child->IsFFRTZDoubtful<PawnWatch>()) return REFUTED;
        ++legal;
        if (WhiteMated(*child)) {
            m.ranking = -128;
            continue;
        }
        const unsigned char piece = m_arBoard[m.from];
        int r = WhiteInCheck(*child) ? -1 : 0;
        if (m.from != m.to) {
            const unsigned char type = m.PromotionType();
            if (type) r += type == PT_QUEEN ? -2 : -1;
            // The piece the reply takes, a pawn taken en passant too (its square is not the
            // reply's target).
            r -= s_arFigureValues[CapturedPiece(*this, m) & PT_MASK];
            if (piece == BK) r += 4 * 2 * (g_arDistFromEdge64[king] - g_arDistFromEdge64[m.to]);
            if (piece != BK && !IsBlackPawnCode(piece) && FigureFalls(*child, m.to)) r += 1;
        }
        m.ranking = (signed char)std::clamp(r, -127, 126);
    }
    std::sort(moves, moves + count, TMove::rankingComparerNew);
    return legal;
}

bool TChessboard::IsReturnToZugzwang() const
{
    const signed char mainSquare = GetThreadInfo().m_cLastZugzwangSquare;
    if (mainSquare < 0 || m_lastMove.to != (unsigned char)mainSquare || InCheck(*this)) return false;
    return EveryLegalBlackMove(*this, [&](const TChessboard& child, const TMove& m, signed char made) {
        return made > 0 && HarmlessForReturn(*this, child, m);
    });
}

bool TChessboard::IsImmediateMateOrBlockingFigureCaptureAfterAnyDefence() const
{
    return EveryLegalBlackMove(*this, [&](const TChessboard& child, const TMove& m, signed char made) {
        if (made < 0 || m.from == m.to) return false;
        const unsigned char piece = m_arBoard[m.from];
        if (piece == BK) return MatesInOne(child);
        return (piece == BR || piece == BQ) && child.CanWhiteCaptureSafely<false>(File(m.to), Rank(m.to));
    });
}

template <unsigned char Attackers>
bool TChessboard::CanBlackOnlyShieldKingWithEnPrise() const
{
    return EveryLegalBlackMove(*this, [&](const TChessboard& child, const TMove& m, signed char) {
        const unsigned char piece = m.from != m.to ? m_arBoard[m.from] : 0;
        if (piece != BR && piece != BQ) return false;
        // No other black piece defends the square (the moving piece lifted).
        unsigned char list[32];
        if (child.IsSquareAttackedByBlack3<EXCL_KING, INCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                File(m.to), Rank(m.to), list))
            return false;
        return KingDistance(m.to, child.BlackKingSquare()) > 1 ||
               child.IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                   File(m.to), Rank(m.to), list) >= Attackers;
    });
}

bool TChessboard::IsReturnToZugzwangEquivalent() const
{
    const unsigned char* c = m_arPieceCount;
    // A queen (or two) Black can neither take nor match by a promotion. Only a new queen
    // that stays matches: one that White takes, even at a loss in the exchange, leaves
    // White's queens on the board.
    if (!c[PC_BR] && c[PC_WQ] == 1 && QueenOutOfReach(*this) && !CanBlackPromoteSafely<false>()) return true;
    if (c[PC_WQ] >= 2 && !CanBlackPromoteSafely<false>()) return true;
    // Mate.
    if (!InCheck(*this)) return false;
    if (!FindOneValidMove4BlackWhenChecked()) return true;
    const int bk = BlackKingSquare();
    if (AnyFreeAround<true, true>((unsigned char)m_posBlackKing.x, (unsigned char)m_posBlackKing.y)) {
        if ((File(bk) == 0 || File(bk) == 7) && (Rank(bk) == 0 || Rank(bk) == 7) &&
            KingDistance(WhiteKingSquare(), bk) == 2 && IsImmediateMateOrBlockingFigureCaptureAfterAnyDefence())
            return true;
    } else {
        const unsigned char checker = m_chBlackKingChecker;
        const bool checkerTaken = checker < 64 && CouldBlackCapture<false, 0, false>(File(checker), Rank(checker));
        if (!checkerTaken && CanBlackOnlyShieldKingWithEnPrise<2>()) return true;
    }
    if (m_chBlackKingChecker < 64 &&
        CouldBlackCapture<false, 0, false>(File(m_chBlackKingChecker), Rank(m_chBlackKingChecker)))
        return false;
    // The rook falls whatever Black does.
    const int rook = FirstSquareOf(*this, BR);
    if (rook < 0) return false;
    unsigned char list[32];
    return IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(File(rook), Rank(rook),
                                                                                          list) &&
           CanWhiteCaptureSafelyAfterAnyBlackMove((unsigned char)rook);
}

bool TChessboard::ShouldExtendAnalysisInFindFastestReturnToZugzwang() const
{
    const signed char mainSquare = GetThreadInfo().m_cLastZugzwangSquare;
    const unsigned char* c = m_arPieceCount;
    // The queen against the lone rook, the kings two apart.
    if (InCheck(*this) || c[PC_WQ] != 1 || c[PC_BR] != 1 ||
        KingDistance(WhiteKingSquare(), BlackKingSquare()) != 2 || !m_bWhiteFigureSquaresValid || mainSquare < 0)
        return false;
    // Not the lone unprotected pawn attacking the main square.
    unsigned char list[32];
    const char mf = File(mainSquare), mr = Rank(mainSquare);
    const unsigned char attackers =
        IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(mf, mr, list);
    const int attacker = list[0] & 63;
    unsigned char defenders[32];
    if (attackers == 1 && IsBlackPawnCode(m_arBoard[attacker]) &&
        !IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(File(attacker),
                                                                                      Rank(attacker), defenders))
        return false;
    if (CanBlackSafelyCheck<false, 0, false, true>(nullptr, -1) || !QueenOutOfReach(*this) ||
        !CanBlackPawnAttack((char)mainSquare))
        return false;
    // No mate in one when Black passes.
    TChessboard local;
    return !BlackPassOn(*this, local)->FindMoveThatMates<0, 0, true>();
}

template <bool TopLevel, bool PawnWatch, bool Extension>
bool TChessboard::FindFastestReturnToZugzwang(uint16_t n) const
{
    TThreadInfo& info = GetThreadInfo();
    if (info.m_cLastZugzwangSquare < 0 || StopAsked(*this)) return false;
    if (MatesInOne(*this)) return true;
    TMove moves[kSideMoves];
    unsigned char count = GenerateWhiteMoves(*this, moves);
    if (n > 3) count = SortWhiteMovesFFRTZ(moves, count);
    bool found = false;
    for (unsigned char i = 0; i < count; ++i) {
        TChessboard local;
        const TChessboard* child = WhiteMoveOnCopy(*this, moves[i], local);
        if (!child) continue;
        bool success = child->IsReturnToZugzwangEquivalent() || child->IsReturnToZugzwang();
        bool extended = false;
        if (!success) {
            if constexpr (Extension) extended = child->ShouldExtendAnalysisInFindFastestReturnToZugzwang();
            if (n == 1) continue;
            TMove replies[kSideMoves];
            unsigned char r = BlackMoves(*child, replies);
            if (n != 2) {
                r = child->SortBlackMovesInFFRTZ<PawnWatch>(r, replies, n);
                if (r == REFUTED) continue;
            }
            if (r == 0) {
                if (!InCheck(*child)) continue;
                success = true;
            } else {
                const uint16_t inner = (uint16_t)(n - 1 + (extended ? 3 : 0));
                bool anyLegal = false, refuted = false;
                for (unsigned char j = 0; j < r && !refuted; ++j) {
                    TChessboard replyLocal;
                    TChessboard* grand = nullptr;
                    const signed char made = MakeBlack(*child, replies[j], replyLocal, grand);
                    if (made == 0) continue;
                    anyLegal = true;
                    refuted = made < 0 || (n == 2 && grand->IsFFRTZDoubtful<PawnWatch>()) ||
                              !grand->FindFastestReturnToZugzwang<false, PawnWatch, false>(inner);
                }
                if (refuted || (!anyLegal && !InCheck(*child))) continue;
                success = true;
            }
        }
        if (!success) continue;
        if constexpr (TopLevel) StoreReturnMove(info, moves[i]);
        if (!(Extension && extended)) return true;
        found = true;  // a success that needed the extension: a later one without it is better
    }
    return found;
}

template <bool TopLevel>
bool TChessboard::FindForceCaptureBlackRook(uint16_t n) const
{
    const unsigned char* c = m_arPieceCount;
    if (!c[PC_WQ] || StopAsked(*this)) return false;
    if (n <= 1) {
        if (c[PC_BQ] || c[PC_BR] >= 2) return false;
        if (!c[PC_BR]) return true;
        const int rook = FirstSquareOf(*this, BR);
        return (rook >= 0 && CanWhiteCaptureSafely<false>(File(rook), Rank(rook))) || MatesInOne(*this);
    }
    TMove moves[kSideMoves];
    unsigned char count = GenerateWhiteMoves(*this, moves);
    if (n > 3) count = SortWhiteMovesFFRTZ(moves, count);
    for (unsigned char i = 0; i < count; ++i) {
        TChessboard local;
        const TChessboard* child = WhiteMoveOnCopy(*this, moves[i], local);
        if (!child) continue;
        bool success = false;
        if (m_arBoard[moves[i].to] == BR &&
            (child->m_arPieceCount[PC_WQ] >= 2 || QueenOutOfReach(*child))) {
            success = true;
        } else {
            bool forcing = InCheck(*child);
            if (!forcing) {
                TChessboard passLocal;
                forcing = BlackPassOn(*child, passLocal)->FindMoveThatMates<0, 0, true>() != 0;
            }
            success = forcing && child->FindForceCaptureBlackRook_BlackMoves(n);
        }
        if (!success) continue;
        if constexpr (TopLevel) StoreReturnMove(GetThreadInfo(), moves[i]);
        return true;
    }
    return false;
}

bool TChessboard::FindForceCaptureBlackRook_BlackMoves(uint16_t n) const
{
    TMove replies[kSideMoves];
    unsigned char r = BlackMoves(*this, replies);
    if (n > 2) {
        r = SortBlackMovesInFFRTZ<false>(r, replies, n);
        if (r == REFUTED) return false;
    }
    bool anyLegal = false;
    for (unsigned char j = 0; j < r; ++j) {
        TChessboard local;
        TChessboard* child = nullptr;
        const signed char made = MakeBlack(*this, replies[j], local, child);
        if (made == 0) continue;
        if (made < 0 || (n <= 2 && child->IsFFRTZDoubtful<false>())) return false;
        if (!child->FindForceCaptureBlackRook<false>((uint16_t)(n - 1))) return false;
        anyLegal = true;
    }
    return anyLegal || InCheck(*this);
}

template bool TChessboard::FindFastestReturnToZugzwang<true, false, false>(uint16_t) const;
template bool TChessboard::FindFastestReturnToZugzwang<true, true, false>(uint16_t) const;
template bool TChessboard::FindFastestReturnToZugzwang<true, false, true>(uint16_t) const;
template bool TChessboard::FindForceCaptureBlackRook<true>(uint16_t) const;
template bool TChessboard::IsFFRTZDoubtful<false>() const;
template bool TChessboard::IsFFRTZDoubtful<true>() const;
template unsigned char TChessboard::SortBlackMovesInFFRTZ<false>(unsigned char, TMove*, uint16_t) const;
template bool TChessboard::CanBlackOnlyShieldKingWithEnPrise<2>() const;
