// Where the black king can go without a move being tried: a flight square other than a given
// one, the first flight square, squares two steps away or reachable step by step, its walking
// distance to the centre, whether it is almost blocked or must recede beside its pawn, and a
// few square sets around a square.
#include "chess/board/core/chessboard.h"

#include "chess/board/king/neighbours_impl.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// The board-scan attack test with the black king lifted for its span.
inline bool AttackedWithKingLifted(const TChessboard& b, int x, int y)
{
    // The lift lasts until the return, so callers get the king back on the board after each test.
    TLiftedByte king(b, b.BlackKingSquare());
    return b.IsSquareAttackedByWhite_DontUsePositions<true>((char)x, (char)y);
}

// Files and ranks 2 to 5 counted from 0, that is c3 to f6.
inline bool IsCentre16(int x, int y)
{
    return x >= 2 && x <= 5 && y >= 2 && y <= 5;
}

}  // namespace

// One lift covers the whole walk. The walk can still start from the king because m_posBlackKing is
// kept apart from the board array.
bool TChessboard::AnyFreeAroundBlackKingExcept(char square) const
{
    TLiftedByte king(*this, BlackKingSquare());
    return ForEachNeighbour(m_posBlackKing.x, m_posBlackKing.y, [&](int x, int y) {
        return Sq(x, y) != (unsigned char)square && OpenAndUnattacked(*this, x, y);
    });
}

// Looks for a neighbour that is attacked and not held by a black piece, then negates the result.
// Squares with black pieces pass without an attack test.
bool TChessboard::AllFreeOrOccupiedByBlackAroundBlackKing() const
{
    return !ForEachNeighbour(m_posBlackKing.x, m_posBlackKing.y, [&](int x, int y) {
        return !(m_arBoard[Sq(x, y)] & BLACK) && IsSquareAttackedByWhite<true>((char)x, (char)y);
    });
}

// Returning true from the callback ends the walk, so the result is the first hit in neighbour
// order, not the best one. NO_SQUARE means there is none.
unsigned char TChessboard::GetFirstFreePosAroundBlackKing() const
{
    unsigned char found = NO_SQUARE;
    ForEachNeighbour(m_posBlackKing.x, m_posBlackKing.y, [&](int x, int y) {
        if ((m_arBoard[Sq(x, y)] & BLACK) || AttackedWithKingLifted(*this, x, y)) return false;
        found = (unsigned char)Sq(x, y);
        return true;
    });
    return found;
}

// Clears the set first, then keeps the neighbours at least two king steps from other. Around 36
// with other at 28, only 43, 44 and 45 remain; other itself is at distance 0 and drops out.
unsigned char TChessboard::GetNeighbourSquaresThatAreNotNeighbourOf(char file, char rank,
                                                                    TCustomSetOfSquares<23>& set,
                                                                    char other)
{
    set.Clear();
    const int o = (unsigned char)other;
    ForEachNeighbour(file, rank, [&](int x, int y) {
        if (KingDistance(Sq(x, y), o) >= 2) set.Insert((unsigned char)Sq(x, y));
        return false;
    });
    return (unsigned char)set.Size();
}

// Looks for two free steps in a row, the second ending on a square the king could not reach in
// one. The king stays lifted throughout, so it neither blocks lines nor occupies its old square.
bool TChessboard::AnySecondSquareAvailableForBlackKing() const
{
    const int king = BlackKingSquare();
    TLiftedByte lifted(*this, king);
    TCustomSetOfSquares<23> further{};
    return ForEachNeighbour(m_posBlackKing.x, m_posBlackKing.y, [&](int x, int y) {
        if (!OpenAndUnattacked(*this, x, y)) return false;
        // The set is cleared inside this call, so squares from the previous first step do not
        // linger.
        GetNeighbourSquaresThatAreNotNeighbourOf((char)x, (char)y, further, (char)king);
        for (int i = 0; i < further.Size(); ++i)
            if (OpenAndUnattacked(*this, further[i] & 7, further[i] >> 3)) return true;
        return false;
    });
}

// A flood fill in which the set doubles as the visited mark. It recurses only from squares it has
// just inserted, so it ends after at most 64 insertions. Squares already in the set on entry act
// as walls: they are neither tested nor expanded.
void TChessboard::AddSquaresAvailableForBlackKingAround(char start,
                                                        TCustomSetOfSquares<64>& set) const
{
    unsigned char found[8];
    int n = 0;
    const int s = (unsigned char)start;
    ForEachNeighbour(s & 7, s >> 3, [&](int x, int y) {
        const unsigned char q = (unsigned char)Sq(x, y);
        // Membership is checked before the attack test, which spares squares already accepted a
        // second scan.
        if ((m_arBoard[q] & BLACK) || set.Contains(q) || AttackedWithKingLifted(*this, x, y))
            return false;
        set.Insert(q);
        found[n++] = q;
        return false;
    });
    for (int i = 0; i < n; ++i) AddSquaresAvailableForBlackKingAround((char)found[i], set);
}

// Holds when the king is not in check, has exactly one free neighbour with exactly one free square
// around it, and none of the black pieces collected near those two squares has a move.
template <bool WithPieceMoves>
bool TChessboard::IsBlackKingAlmostBlocked() const
{
    static_assert(WithPieceMoves, "only the plain form exists");
    if (m_chBlackKingChecker != NO_SQUARE) return false;
    int n = 0, only = -1;
    ForEachNeighbour(m_posBlackKing.x, m_posBlackKing.y, [&](int x, int y) {
        if (OpenAndUnattacked(*this, x, y)) {
            ++n;
            only = Sq(x, y);
        }
        // A second free square already decides the matter, so the walk stops there.
        return n > 1;
    });
    // The count is tested first because only is still -1 when no square was found.
    if (n != 1 || HowManyFreeAround<false>((unsigned char)(only & 7), (unsigned char)(only >> 3)) != 1)
        return false;
    TCustomSetOfSquares<64> around{};
    AddBlackPiecesAdjacentTo<false>((char)BlackKingSquare(), around);
    AddBlackPiecesAdjacentTo<true>((char)only, around);
    // Room for one piece at a time; even a queen has at most 27 moves.
    TMove moves[32];
    for (int i = 0; i < around.Size(); ++i)
        if (FindMoves4BlackByIndex<true>(around[i], moves)) return false;
    return true;
}

// Collects empty neighbours whose mirror square, one step further in the same direction, is still
// on the board. From file 1, rank 1, the neighbour at 0,0 is dropped because the mirror is -1,-1.
// What stands on the mirror square and whether either is attacked play no part.
template <bool NeedSquareBeyond>
unsigned char TChessboard::GetFreeSquaresAround(char file, char rank,
                                                TCustomSetOfSquares<23>& set) const
{
    static_assert(NeedSquareBeyond, "only the plain form exists");
    set.Clear();
    ForEachNeighbour(file, rank, [&](int x, int y) {
        if (!m_arBoard[Sq(x, y)] && OnBoard(2 * x - file, 2 * y - rank))
            set.Insert((unsigned char)Sq(x, y));
        return false;
    });
    return (unsigned char)set.Size();
}

// Adds to the set without clearing it, so calls can be accumulated. For square 4 it adds 11, 12
// and 13; for a corner it adds all three neighbours, and for a square off the edge nothing.
template <bool AddToSet>
void TChessboard::GetSubEdgeSquaresAround(char square, TCustomSetOfSquares<23>& set)
{
    static_assert(AddToSet, "only the plain form exists");
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    ForEachNeighbour(f, r, [&](int x, int y) {
        if ((r == 0 && y == 1) || (r == 7 && y == 6) || (f == 0 && x == 1) || (f == 7 && x == 6))
            set.Insert((unsigned char)Sq(x, y));
        return false;
    });
}

namespace {

// Whether a pawn of either colour stands strictly between two aligned squares.
bool PawnBetween(const unsigned char* board, int a, int b)
{
    // The squares must share a rank, file or diagonal, or the walk would miss b. From 0 to 27 the
    // step is 9 and the squares tested are 9 and 18; for equal or touching squares nothing is
    // tested.
    const int step = Sgn((b & 7) - (a & 7)) + 8 * Sgn((b >> 3) - (a >> 3));
    for (int s = a + step; s != b; s += step)
        if (board[s] && (board[s] & PT_MASK) == PT_PAWN) return true;
    return false;
}

}  // namespace

template <bool PawnsBlock>
bool TChessboard::SameDiagonalAsFreeSquareAroundBlackKing(char square,
                                                          const TCustomSetOfSquares<23>& set) const
{
    static_assert(PawnsBlock, "only the plain form exists");
    const int x = (unsigned char)square;
    const int king = BlackKingSquare(), kf = king & 7, kr = king >> 3;
    for (int i = 0; i < set.Size(); ++i) {
        const int b = set[i], bf = b & 7, br = b >> 3;
        // Only set members on the edge that share a diagonal with the given square are considered.
        if (g_arDistFromEdge64[b] || !IsDiagonal(x & 7, x >> 3, bf, br)) continue;
        // Pieces other than pawns do not block here.
        if (KingDistance(x, b) != 1 && PawnBetween(m_arBoard, x, b)) continue;
        // The end of the king's line through b.
        int t;
        if (bf == kf) t = br > kr ? Sq(kf, 7) : Sq(kf, 0);
        else t = bf > kf ? Sq(7, br) : Sq(0, br);
        if (KingDistance(king, t) == 1) return true;
        if (!PawnBetween(m_arBoard, king, t)) return true;
    }
    return false;
}

// A depth-first search over king steps, returning the steps to an empty central square or 64 when
// none is found. The caller's arrays carry the state: attacked must start at -1, and dist at a
// negative value other than -2, which marks a square in progress. With the start on 30 and square
// 29 empty and unattacked, the answer is 1.
template <unsigned char Reserved, bool ThroughCapture>
signed char TChessboard::FindBlackKingsDistanceToExtCenter(char square, signed char* attacked,
                                                           signed char* dist,
                                                           unsigned char depth) const
{
    static_assert(Reserved == 6, "only the form with six exists");
    const int x = (unsigned char)square;
    if (dist[x] >= 0) return dist[x];
    // Each attack result is stored, so a square reached by several paths is tested once.
    if (attacked[x] == -1) attacked[x] = IsSquareAttackedByWhite<true>((char)(x & 7), (char)(x >> 3));
    // The start square is exempt, since a king in check may still walk away.
    if (depth > 0 && attacked[x]) return 64;
    // An occupied central square is no goal, so a king standing in the centre is measured to
    // another square.
    if (IsCentre16(x & 7, x >> 3) && !m_arBoard[x]) return 0;
    // A square whose search is under way is passed over, so the visiting order shapes the
    //    answer.
    dist[x] = -2;
    int best = 64;
    ForEachNeighbour(x & 7, x >> 3, [&](int nx, int ny) {
        const int q = Sq(nx, ny);
        // With ThroughCapture a white piece the king could take on its second step (the
        // neighbours of a square one step from the start) is a way too.
        const bool open = !m_arBoard[q] || (ThroughCapture && depth == 1 && (m_arBoard[q] & WHITE));
        if (dist[q] == -2 || !open) return false;
        const int d = FindBlackKingsDistanceToExtCenter<Reserved, ThroughCapture>(
            (char)q, attacked, dist, (unsigned char)(depth + 1));
        // A blocked neighbour returns 64, and 65 is not below best, so 64 survives as the mark for
        // no way.
        if (d + 1 < best) best = d + 1;
        return false;
    });
    // Replaces the in-progress mark, letting later paths reuse the result.
    dist[x] = (signed char)best;
    return (signed char)best;
}

// Asks about flight squares with the white queen standing on the given square. The queen is moved
// in place and put back before returning, so the object is written to despite const. The white
// queen must be on the board and the given square must be empty or her own, as it is cleared
// afterwards.
bool TChessboard::AnyEscapeSquareForBlackKingInZT(char square) const
{
    TChessboard& b = const_cast<TChessboard&>(*this);
    const int y = (unsigned char)square;
    const unsigned char old = m_arWhiteFigureSquares[WFS_QUEEN];
    b.m_arWhiteFigureSquares[WFS_QUEEN] = (unsigned char)y;
    // Clearing the old square before placing the queen keeps her on the board when both squares
    // are the same; the restore below follows the same order.
    b.m_arBoard[old] = 0;
    b.m_arBoard[y] = WQ;
    const bool free = ForEachNeighbour(m_posBlackKing.x, m_posBlackKing.y,
                                       [&](int x, int r) { return OpenAndUnattacked(*this, x, r); });
    b.m_arWhiteFigureSquares[WFS_QUEEN] = old;
    b.m_arBoard[y] = 0;
    b.m_arBoard[old] = WQ;
    return free;
}

// True when no listed step keeps the king next to the pawn on an unattacked square. Two kinds of
// checker rule it out beforehand, as does a last move that started one rank above the pawn, such
// as from 20 with the pawn on 28.
template <bool CheckerOnFileRule, bool CheckerCaptureRule>
bool TChessboard::BlackKingMustRecedeOrLeave(char pawn) const
{
    static_assert(CheckerOnFileRule && CheckerCaptureRule,
                  "only the form with both checker rules exists");
    const int p = (unsigned char)pawn;
    if (p == m_lastMove.from + 8) return false;
    const int f = m_posBlackKing.x, r = m_posBlackKing.y;
    const unsigned char checker = m_chBlackKingChecker;
    if (checker < 64) {
        // A checker on the king's file, level with or above the king.
        if ((checker & 7) == f && (checker >> 3) >= r) return false;
        // If the checker can be taken, the king is not obliged to move.
        if (CouldBlackCapture<false, 0, false>((char)(checker & 7), (char)(checker >> 3)))
            return false;
    }
    // Beside the pawn sideways or one rank down.
    static constexpr signed char steps[5][2] = {{-1, -1}, {-1, 0}, {0, -1}, {1, -1}, {1, 0}};
    for (const auto& d : steps) {
        // A white pawn's own square is at distance 0 and counts as a step, while a black piece's
        // square does not.
        const int x = f + d[0], y = r + d[1];
        if (!OnBoard(x, y) || (m_arBoard[Sq(x, y)] & BLACK) || KingDistance(Sq(x, y), p) > 1)
            continue;
        if (!AttackedWithKingLifted(*this, x, y)) return false;
    }
    return true;
}

// The plain form accepts any unattacked step one rank down, captures included. The other form
// wants the king on rank index 3 and a landing square with a black pawn directly beside it: from
// 28, landing on 19 with a pawn on 18 qualifies.
template <bool BesidePawn>
bool TChessboard::CanBlackKingGoSouth() const
{
    const int f = m_posBlackKing.x;
    if constexpr (!BesidePawn) {
        // Any safe step down.
        const int r = m_posBlackKing.y;
        if (r == 0) return false;
        for (int x = f - 1; x <= f + 1; ++x)
            if (x >= 0 && x <= 7 && !(m_arBoard[Sq(x, r - 1)] & BLACK) && !AttackedWithKingLifted(*this, x, r - 1))
                return true;
        return false;
    }
    if (m_posBlackKing.y != 3) return false;
    for (int x = f - 1; x <= f + 1; ++x) {
        if (x < 0 || x > 7) continue;
        const int s = Sq(x, 2);
        if ((m_arBoard[s] & BLACK) || AttackedWithKingLifted(*this, x, 2)) continue;
        // The file limits keep the lookup on the same rank; without them, the left neighbour of 16
        // would be 15, at the far end of the rank below.
        if ((x > 0 && m_arBoard[s - 1] == BP) || (x < 7 && m_arBoard[s + 1] == BP)) return true;
    }
    return false;
}

// ThroughCapture and BesidePawn are the parameters without a static_assert, and both of their
// values are instantiated in this list.
template bool TChessboard::IsBlackKingAlmostBlocked<true>() const;
template unsigned char TChessboard::GetFreeSquaresAround<true>(char, char,
                                                               TCustomSetOfSquares<23>&) const;
template void TChessboard::GetSubEdgeSquaresAround<true>(char, TCustomSetOfSquares<23>&);
template bool TChessboard::SameDiagonalAsFreeSquareAroundBlackKing<true>(
    char, const TCustomSetOfSquares<23>&) const;
template signed char TChessboard::FindBlackKingsDistanceToExtCenter<6, false>(char, signed char*,
                                                                              signed char*,
                                                                              unsigned char) const;
template bool TChessboard::BlackKingMustRecedeOrLeave<true, true>(char) const;
template bool TChessboard::CanBlackKingGoSouth<true>() const;
template bool TChessboard::CanBlackKingGoSouth<false>() const;
template signed char TChessboard::FindBlackKingsDistanceToExtCenter<6, true>(char, signed char*, signed char*,
                                                                             unsigned char) const;
