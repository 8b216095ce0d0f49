// Check state of the kings: attacker counts of a square, the incremental check state after a
// move, and the square of a checking piece.
#include "chess/board/core/chessboard.h"

#include <cstdlib>

#include "chess/board/attacks/attacker_candidates_impl.h"
#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/core/board_masks.h"

namespace {

// Piece codes and counts of one side, chosen at compile time.
template <bool White>
struct TSide {
    static constexpr unsigned char KNIGHT = White ? WN : BN;
    static constexpr int COLOUR = White ? 0 : 1;  // offset into the piece counts

    // A pawn held by the no-advance mark captures, so it attacks and gives check as a pawn:
    // by the plain code alone the check state would miss its check.
    static bool IsPawn(unsigned char p) { return White ? p == WP : IsBlackPawnCode(p); }
    static bool IsRookLike(unsigned char p)
    {
        return White ? IsWhiteRookLike(p) : IsBlackRookLike(p);
    }
    static bool IsBishopLike(unsigned char p)
    {
        return White ? IsWhiteBishopLike(p) : IsBlackBishopLike(p);
    }
    static const TPos& King(const TChessboard& b)
    {
        return White ? b.m_posWhiteKing : b.m_posBlackKing;
    }
    static const TPos& EnemyKing(const TChessboard& b)
    {
        return White ? b.m_posBlackKing : b.m_posWhiteKing;
    }
    static int Count(const TChessboard& b, int index) { return b.m_arPieceCount[index + COLOUR]; }
    static bool HasRookLike(const TChessboard& b)
    {
        return Count(b, TChessboard::PC_WQ) + Count(b, TChessboard::PC_WR) != 0;
    }
    static bool HasBishopLike(const TChessboard& b)
    {
        return Count(b, TChessboard::PC_WQ) + Count(b, TChessboard::PC_WB) != 0;
    }
};

// Visits the attackers of (f, r) of one side, add(file, rank, listed) for each, until add
// returns true; whether it did. The king is visited as not listed. The order in which they
// are examined fixes the order of the check-state list, and is the same for both sides.
template <bool White, class FAdd>
bool VisitAttackers(const TChessboard& b, int f, int r, FAdd&& add)
{
    using S = TSide<White>;
    const unsigned char* board = b.m_arBoard;

    // The king, also on the target itself; it is never listed.
    const TPos& king = S::King(b);
    if (std::abs(king.x - f) <= 1 && std::abs(king.y - r) <= 1 && add(king.x, king.y, false)) return true;

    // Pawns, from the lower-left (upper-left) square, then the lower-right (upper-right).
    const int pawnRank = White ? r - 1 : r + 1;
    if ((unsigned)pawnRank < 8) {
        if (f > 0 && S::IsPawn(board[Sq(f - 1, pawnRank)]) && add(f - 1, pawnRank, true)) return true;
        if (f < 7 && S::IsPawn(board[Sq(f + 1, pawnRank)]) && add(f + 1, pawnRank, true)) return true;
    }

    // Knights, in the order of the jumps; the square masks first tell whether any is there.
    if (S::Count(b, TChessboard::PC_WN) &&
        (SquaresWithCode(board, 0xFF, S::KNIGHT) & kKnightJumps.squares[Sq(f, r)])) {
        static constexpr int kFile[8] = {-2, 2, -1, 1, -2, 2, -1, 1};
        static constexpr int kRank[8] = {-1, -1, -2, -2, 1, 1, 2, 2};
        for (int i = 0; i < 8; ++i) {
            const int nf = f + kFile[i], nr = r + kRank[i];
            if (OnBoard(nf, nr) && board[Sq(nf, nr)] == S::KNIGHT && add(nf, nr, true)) return true;
        }
    }

    // Bishops and queens on the diagonals, then rooks and queens on the file and rank.
    return VisitNearestLinePieces<White>(b, Sq(f, r), [&](int s) { return add(s & 7, s >> 3, true); });
}

// The attackers of (f, r) of one side, in check-state form.
template <bool White>
unsigned char CountAttackers(const TChessboard& b, int f, int r, TPos* list, uint64_t* count)
{
    unsigned char result = NO_SQUARE;
    VisitAttackers<White>(b, f, r, [&](int file, int rank, bool listed) {
        result = result == NO_SQUARE ? (unsigned char)Sq(file, rank) : 64;
        if (listed && list) list[(*count)++] = TPos{(signed char)file, (signed char)rank};
        return false;
    });
    return result;
}

// Whether the piece of one side on p may not capture on t for a pin against its king: p and
// the king share a line that t leaves, the first piece from p towards the king is the king
// (also when the king is lifted), and the first piece beyond p, away from it, is an enemy
// line piece of the line's kind. The line tests come from the tables of lines between two
// squares and the walks from the occupancy mask.
template <bool White>
[[gnu::always_inline]] inline bool PinnedOnRays(const TChessboard& b, uint64_t occupied, int p,
                                                int t, int king)
{
    const int step = LineStep(p, king);
    if (!step) return false;
    const int move = LineStep(p, t);
    if (move == step || move == -step) return false;
    const int toKing = kRayOfStep[step + 9], away = kRayOfStep[9 - step];
    if ((kRays.ray[p][toKing] ^ kRays.ray[king][toKing]) & ~(1ull << king) & occupied)
        return false;
    const uint64_t beyond = kRays.ray[p][away] & occupied;
    if (!beyond) return false;
    const int nearest = step < 0 ? std::countr_zero(beyond) : 63 - std::countl_zero(beyond);
    const unsigned char piece = b.m_arBoard[nearest];
    if (toKing < 4) return White ? IsBlackBishopLike(piece) : IsWhiteBishopLike(piece);
    return White ? IsBlackRookLike(piece) : IsWhiteRookLike(piece);
}

// Whether a listed attacker of (f, r) of one side, the king left out, is free of a pin for
// the capture there. The answer does not depend on the order in which the attackers are
// asked: the pawns first, then the knights and the line pieces of the kinds that can reach
// (f, r) from the board's kind masks, a line piece once the squares between are empty.
template <bool White>
bool AnyUnpinnedAttacker(const TChessboard& b, int f, int r)
{
    using S = TSide<White>;
    const unsigned char* board = b.m_arBoard;
    const int king = S::King(b).ToSquare();
    uint64_t occupied = 0;
    const auto unpinned = [&](int s) {
        if (!occupied) occupied = SquaresWithAnyBit(board, 0xFF);
        return !PinnedOnRays<White>(b, occupied, s, Sq(f, r), king);
    };

    const int pawnRank = White ? r - 1 : r + 1;
    if ((unsigned)pawnRank < 8) {
        if (f > 0 && S::IsPawn(board[Sq(f - 1, pawnRank)]) && unpinned(Sq(f - 1, pawnRank))) return true;
        if (f < 7 && S::IsPawn(board[Sq(f + 1, pawnRank)]) && unpinned(Sq(f + 1, pawnRank))) return true;
    }

    const int t = Sq(f, r);
    uint64_t kinds = 0;
    if (S::Count(b, TChessboard::PC_WN)) kinds |= kKnightJumps.squares[t];
    if (S::HasBishopLike(b)) kinds |= kLinesThrough.diagonal[t];
    if (S::HasRookLike(b)) kinds |= kLinesThrough.straight[t];
    if (!kinds) return false;
    uint64_t candidates = AttackerCandidates<White ? WHITE : BLACK>(board, t) & kinds;
    for (uint64_t jumps = candidates & kKnightJumps.squares[t]; jumps;) {
        const int s = PopLowestSquare(jumps);
        if (board[s] == S::KNIGHT && unpinned(s)) return true;
    }
    for (candidates &= kLinesThrough.lines[t]; candidates;) {
        const int s = PopLowestSquare(candidates);
        const int step = LineStep(t, s);
        int x = t + step;
        while (x != s && !board[x]) x += step;
        if (x == s && unpinned(s)) return true;
    }
    return false;
}

// Whether the line piece on (f, r) of the given type sees (kf, kr) over empty squares.
inline bool LinePieceSees(const unsigned char* board, unsigned char type, int f, int r, int kf,
                          int kr)
{
    const bool line = f == kf || r == kr;
    const bool diagonal = IsDiagonal(f, r, kf, kr);
    if (type == PT_ROOK ? !line : type == PT_BISHOP ? !diagonal : !(line || diagonal)) return false;
    return IsPathClear(board, f, r, kf, kr);
}

// Whether a white piece that attacks along the line from the square k through the aligned
// square `from` (a queen or a rook along a file or rank, a queen or a bishop along a
// diagonal) may stand on the ray from k through `from`: no, when the white figure list is
// valid and none of its slots lies on that ray; yes otherwise, and the caller walks.
[[gnu::always_inline]] inline bool WhiteLinePieceMayStandOnRay(const TChessboard& b, int k, int from,
                                                               bool straight)
{
    if (!b.m_bWhiteFigureSquaresValid) return true;
    const unsigned char* slots = b.m_arWhiteFigureSquares;
    const unsigned char* counts = b.m_arPieceCount;
    const uint64_t ray = kRays.ray[k][kRayOfStep[LineStep(k, from) + 9]];
    const auto on = [ray](int s) { return ((ray >> s) & 1) != 0; };
    if (counts[TChessboard::PC_WQ] && on(slots[TChessboard::WFS_QUEEN])) return true;
    const int first = straight ? TChessboard::WFS_ROOK : TChessboard::WFS_BISHOP;
    const unsigned n = counts[straight ? TChessboard::PC_WR : TChessboard::PC_WB];
    return n && (on(slots[first]) || (n > 1 && on(slots[first + 1])));
}

// Recomputes the opponent king's check state after a move of the side White (true) or
// Black, already made on the node and stored as its last move, walking square by square
// along the lines through the to-square, the from-square and an en-passant victim's square.
// It takes the moves the square masks below leave out: castling, en passant, and a king or
// a move off the board or onto or from the king's own square. Those moves are rare, so it
// keeps no shortcut for a from-square on the edge or a moved piece that stays between the
// king and the from-square: neither would change the answer, and the walk finds the moved
// piece or the edge itself.
template <bool White>
[[gnu::noinline, gnu::cold]] void ComputeCheckAfterMoveByWalks(TChessboard& b)
{
    using S = TSide<White>;
    const unsigned char* board = b.m_arBoard;
    unsigned char& state = White ? b.m_chBlackKingChecker : b.m_chWhiteKingChecker;
    state = NO_SQUARE;

    const int kf = S::EnemyKing(b).x, kr = S::EnemyKing(b).y;
    const int from = b.m_lastMove.from, ff = from & 7, fr = from >> 3;
    int to = b.m_lastMove.to;
    int tf = to & 7;
    const int tr = to >> 3;
    unsigned char type = board[to] & PT_MASK;

    // Castling: the rook that castled takes the part of the to-square.
    bool mayCheckDirectly = true;
    if (type == PT_KING) {
        if (std::abs(tf - ff) >= 2) {
            tf = tf == 6 ? 5 : 3;
            to = Sq(tf, tr);
            type = board[to] & PT_MASK;
        } else {
            mayCheckDirectly = false;
        }
    }

    // Direct check by the piece on the to-square (the promoted piece after a promotion).
    int direct = -1;
    if (mayCheckDirectly) {
        switch (type) {
            case PT_PAWN:
                if (std::abs(tf - kf) == 1 && tr == (White ? kr - 1 : kr + 1)) {
                    direct = to;
                } else if (b.m_lastMove.ranking == 1) {
                    // En passant: the captured pawn's square may open a line to the king.
                    const int cf = tf, cr = fr;
                    const int df = Sgn(cf - kf), dr = Sgn(cr - kr);
                    if (cf == kf || cr == kr) {
                        const int s = FirstOccupied(board, kf, kr, df, dr);
                        if (s >= 0 && s != to && S::IsRookLike(board[s])) {
                            // Both pawns left this line; nothing else can check along it.
                            state = (unsigned char)s;
                            return;
                        }
                    } else if (IsDiagonal(cf, cr, kf, kr)) {
                        const int s = FirstOccupied(board, kf, kr, df, dr);
                        if (s >= 0 && s != to && S::IsBishopLike(board[s])) direct = s;
                    }
                }
                break;
            case PT_KNIGHT:
                if (std::abs(tf - kf) * std::abs(tr - kr) == 2) direct = to;
                break;
            case PT_BISHOP:
            case PT_ROOK:
            case PT_QUEEN:
                if (LinePieceSees(board, type, tf, tr, kf, kr)) direct = to;
                break;
            default:
                break;
        }
        if (direct >= 0) state = (unsigned char)direct;
    }

    // Discovered check through the from-square: the first piece met walking from the king
    // through it, unless that is the piece that moved (judged above).
    int discovered = -1;
    if (ff == kf || fr == kr) {
        if (S::HasRookLike(b) && (!White || WhiteLinePieceMayStandOnRay(b, Sq(kf, kr), from, true))) {
            const int s = FirstOccupied(board, kf, kr, Sgn(ff - kf), Sgn(fr - kr));
            if (s >= 0 && s != to && S::IsRookLike(board[s])) discovered = s;
        }
    } else if (IsDiagonal(ff, fr, kf, kr)) {
        if (S::HasBishopLike(b) && (!White || WhiteLinePieceMayStandOnRay(b, Sq(kf, kr), from, false))) {
            const int s = FirstOccupied(board, kf, kr, Sgn(ff - kf), Sgn(fr - kr));
            if (s >= 0 && s != to && S::IsBishopLike(board[s])) discovered = s;
        }
    }

    // Combination.
    if (discovered >= 0) {
        if (direct < 0)
            state = (unsigned char)discovered;
        else if (discovered != direct)
            state = 64;
    }
}

// The squares from which a pawn of each side attacks a king on each square.
struct TPawnCheckMasks {
    uint64_t white[64], black[64];
};

constexpr TPawnCheckMasks MakePawnCheckMasks()
{
    TPawnCheckMasks t{};
    for (int k = 0; k < 64; ++k)
        for (int df : {-1, 1}) {
            const int f = (k & 7) + df, r = k >> 3;
            if (f < 0 || f > 7) continue;
            if (r > 0) t.white[k] |= 1ull << (k + df - 8);
            if (r < 7) t.black[k] |= 1ull << (k + df + 8);
        }
    return t;
}

constexpr TPawnCheckMasks kPawnChecks = MakePawnCheckMasks();

// The squares strictly between two different squares on a line, along the ray from a
// towards b.
inline uint64_t SquaresBetween(int a, int b)
{
    const int ray = kRayOfStep[LineStep(a, b) + 9];
    return kRays.ray[a][ray] & ~kRays.ray[b][ray] & ~(1ull << b);
}

// The same check state as ComputeCheckAfterMoveByWalks, found on square masks: whether the
// moved piece sees the king from the masks of its kind and the squares between, whether
// the from-square lies on a line through the king, and the first piece along that line
// from the occupancy mask. The moves it leaves out go to the walks.
// This runs after every move of the search, so it takes the cheaper of the two forms: the
// occupancy of the whole board costs four sixteen-byte compares, and the first piece on a
// ray is one bit scan of it, fewer instructions than walking the lines square by square
// (measured over the benchmark problems). With the first piece read off the mask, a
// from-square on the edge or a moved piece that stays between the king and the from-square
// costs no walk either, so those two shortcuts of the walks would save nothing here; the
// piece counts still skip the search for a line kind the side does not have.
template <bool White>
void ComputeCheckAfterMove(TChessboard& b)
{
    using S = TSide<White>;
    const unsigned char* board = b.m_arBoard;
    const TPos king = S::EnemyKing(b);
    const int from = b.m_lastMove.from, to = b.m_lastMove.to;
    const int k = king.ToSquare();
    const unsigned char type = board[to] & PT_MASK;
    if ((((king.x | king.y) & ~7) | ((from | to) & ~63)) || from == k || to == k ||
        (type == PT_KING && std::abs((to & 7) - (from & 7)) >= 2)) [[unlikely]] {
        ComputeCheckAfterMoveByWalks<White>(b);
        return;
    }

    // The moved piece (the promoted one after a promotion); a king gives no direct check.
    int direct = -1;
    uint64_t occupied = 0;  // never empty once filled: the to-square holds the moved piece
    switch (type) {
        case PT_PAWN:
            if ((White ? kPawnChecks.white[k] : kPawnChecks.black[k]) >> to & 1) {
                direct = to;
            } else if (b.m_lastMove.ranking == 1) [[unlikely]] {
                ComputeCheckAfterMoveByWalks<White>(b);
                return;
            }
            break;
        case PT_KNIGHT:
            if (kKnightJumps.squares[k] >> to & 1) direct = to;
            break;
        case PT_BISHOP:
        case PT_ROOK:
        case PT_QUEEN: {
            const uint64_t reach = type == PT_ROOK     ? kLinesThrough.straight[k]
                                   : type == PT_BISHOP ? kLinesThrough.diagonal[k]
                                                       : kLinesThrough.lines[k];
            if (reach >> to & 1) {
                occupied = SquaresWithAnyBit(board, 0xFF);
                if (!(SquaresBetween(to, k) & occupied)) direct = to;
            }
            break;
        }
        default:
            break;
    }

    // A discovered check through the from-square: the first piece from the king along its
    // line, unless that is the piece that moved.
    int discovered = -1;
    if (kLinesThrough.lines[k] >> from & 1) {
        const bool straight = kLinesThrough.straight[k] >> from & 1;
        if ((straight ? S::HasRookLike(b) : S::HasBishopLike(b)) &&
            (!White || WhiteLinePieceMayStandOnRay(b, k, from, straight))) {
            if (!occupied) occupied = SquaresWithAnyBit(board, 0xFF);
            const int s = FirstOnRay(occupied, k, kRayOfStep[LineStep(k, from) + 9]);
            const unsigned char piece = s >= 0 ? board[s] : 0;
            if (s >= 0 && s != to && (straight ? S::IsRookLike(piece) : S::IsBishopLike(piece)))
                discovered = s;
        }
    }

    unsigned char& state = White ? b.m_chBlackKingChecker : b.m_chWhiteKingChecker;
    if (discovered < 0)
        state = direct < 0 ? NO_SQUARE : (unsigned char)direct;
    else
        state = direct < 0 || discovered == direct ? (unsigned char)discovered : 64;
}

// The first piece of the side White (true) or Black that checks the enemy king: pawns, then
// the eight rays, then knights in ascending order of square difference; 255 for none.
template <bool White>
unsigned char FindChecker(const TChessboard& b)
{
    using S = TSide<White>;
    const unsigned char* board = b.m_arBoard;
    const int kf = S::EnemyKing(b).x, kr = S::EnemyKing(b).y;

    const int pawnRank = White ? kr - 1 : kr + 1;
    if (White ? kr >= 2 : kr <= 5) {
        if (kf > 0 && S::IsPawn(board[Sq(kf - 1, pawnRank)]))
            return (unsigned char)Sq(kf - 1, pawnRank);
        if (kf < 7 && S::IsPawn(board[Sq(kf + 1, pawnRank)]))
            return (unsigned char)Sq(kf + 1, pawnRank);
    }

    static constexpr int kFile[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    static constexpr int kRank[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    for (int i = 0; i < 8; ++i) {
        const int s = FirstOccupied(board, kf, kr, kFile[i], kRank[i]);
        if (s < 0) continue;
        const bool diagonal = kFile[i] != 0 && kRank[i] != 0;
        if (diagonal ? S::IsBishopLike(board[s]) : S::IsRookLike(board[s])) return (unsigned char)s;
    }

    const int k = Sq(kf, kr);
    const signed char* diffs = KnightDiffs(k);
    for (int i = 0, n = KnightJumpCount(k); i < n; ++i)
        if (board[k + diffs[i]] == S::KNIGHT) return (unsigned char)(k + diffs[i]);
    return NO_SQUARE;
}

}  // namespace

unsigned char TChessboard::IsSquareAttackedByWhite2(char file, char rank, TPos* list,
                                                    uint64_t* count) const
{
    return CountAttackers<true>(*this, file, rank, list, count);
}

unsigned char TChessboard::IsSquareAttackedByBlack2(char file, char rank, TPos* list,
                                                    uint64_t* count) const
{
    return CountAttackers<false>(*this, file, rank, list, count);
}

bool TChessboard::IsSquareAttackedByUnpinnedWhitePiece(char file, char rank) const
{
    return AnyUnpinnedAttacker<true>(*this, file, rank);
}

bool TChessboard::IsSquareAttackedByUnpinnedBlackPiece(char file, char rank) const
{
    return AnyUnpinnedAttacker<false>(*this, file, rank);
}

void TChessboard::DoesThisWhiteMoveCheck()
{
    ComputeCheckAfterMove<true>(*this);
}

void TChessboard::DoesThisBlackMoveCheck()
{
    ComputeCheckAfterMove<false>(*this);
}

unsigned char TChessboard::FindBlackCheckerPos() const
{
    return FindChecker<false>(*this);
}

unsigned char TChessboard::FindWhiteCheckerPos() const
{
    return FindChecker<true>(*this);
}
