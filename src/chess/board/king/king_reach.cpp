// Reach distances: how many steps the white king needs to every square, how many moves a black
// bishop needs to stand next to its king, and the squares a piece can move to at all.
#include "chess/board/core/chessboard.h"

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// Fills maps of step counts over the 64 squares by breadth-first search, and lists the squares a
// piece can go to. In a map a negative entry means not reached; the caller sets the starting
// squares to their distance before a fill begins, and the fill grows outwards ring by ring. The
// bishop count works backwards: it starts a fresh fill at each target square near the black king
// and reads the distance that arrives at the bishop's own square. Some tests change the board for
// a moment through const methods and put it back, so the board must not be read by others
// meanwhile.
constexpr signed char kNeighbourOrder[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                               {0, 1},   {1, -1}, {1, 0},  {1, 1}};

// The black king's free squares with the white king put on `square` for the count; the king
// is then set back on its recorded square (also when the caller had lifted it).
unsigned char FreeAroundBlackKingWithWhiteKingOn(const TChessboard& node, int square)
{
    TChessboard& b = const_cast<TChessboard&>(node);
    const TPos home = b.m_posWhiteKing;
    const int recorded = home.ToSquare();
    const unsigned char old = b.m_arBoard[square];
    b.m_arBoard[square] = WK;
    // This clear comes after the king is placed, so `square` must differ from the recorded one or
    // the new king would be erased; the fill treats that case in a branch of its own.
    b.m_arBoard[recorded] = 0;
    b.m_posWhiteKing.x = (signed char)(square & 7);
    b.m_posWhiteKing.y = (signed char)(square >> 3);
    const unsigned char free = b.GetFreeAroundBlackKing<TB::EXCL_BATTERIES>(nullptr);
    b.m_arBoard[square] = old;
    b.m_arBoard[recorded] = WK;
    b.m_posWhiteKing = home;
    return free;
}

}  // namespace

// Handles one ring per call: `frontier` holds the squares reached last, with their distances
// already in `map`, and the recursion goes on with the squares newly reached.
void TChessboard::FillDistanceToReachForWhiteKing(signed char* map,
                                                  TCustomSetOfSquares<64>& frontier) const
{
    TCustomSetOfSquares<64> next;
    next.Clear();
    const unsigned char colours = m_byFlags & 3;
    for (int i = 0; i < frontier.Size(); ++i) {
        const int from = frontier[i];
        for (const auto& d : kNeighbourOrder) {
            const int x = (from & 7) + d[0], y = (from >> 3) + d[1];
            if (!OnBoard(x, y)) continue;
            const int s = Sq(x, y);
            const unsigned char p = m_arBoard[s];
            // White's own pieces block the way, but black ones do not, since the king may capture
            // them. A square with a distance keeps it, as earlier rings are never longer.
            if (((p & WHITE) && p != WK) || map[s] >= 0) continue;
            // One-colour play: the king keeps to its colour away from the black king, and
            // gives the black king no room, nor sets a black pawn free, by going there.
            if ((colours == 1 || colours == 2) && KingDistance(m_posBlackKing, s) != 1) {
                // With colours 1 the king keeps to squares where x + y is odd, with 2 to those
                // where it is even; 0 and 3 set no limit.
                if (((x + y) & 1) != (colours & 1)) continue;
                const unsigned char free = GetFreeAroundBlackKing<EXCL_BATTERIES>(nullptr);
                // On its present square the king is refused if there is any room now. Elsewhere
                // only room that the move itself creates counts, so room that exists already
                // refuses nothing.
                if (s == WhiteKingSquare()) {
                    if (free) continue;
                } else if (!free && FreeAroundBlackKingWithWhiteKingOn(*this, s)) {
                    continue;
                }
                if (WouldAnyBlackPawnBecomeFreeIfMoveWhiteKing((char)s)) continue;
            }
            map[s] = (signed char)(map[from] + 1);
            // An attacked square keeps its distance but is not walked through: next to a start at
            // 0 it gets 1, yet squares reachable only by way of it stay negative.
            if (!IsSquareAttackedByBlack<false>((char)x, (char)y)) next.Insert((unsigned char)s);
        }
    }
    // This ends because a square enters a ring only when its negative entry is first filled.
    if (next.Size()) FillDistanceToReachForWhiteKing(map, next);
}

// The fill that judges a square by a capture that gains (the plain form, nSafetyTest 1, lives
// with the blocked-figure analysis).
template <>
void TChessboard::FillDistanceToReachForBlackBishop<2>(signed char* map,
                                                       TCustomSetOfSquares<64>& frontier,
                                                       char bishop) const
{
    constexpr unsigned char nSafetyTest = 2;
    const int start = (unsigned char)bishop;
    const int king = WhiteKingSquare();
    while (frontier.Size()) {
        TCustomSetOfSquares<64> next;
        next.Clear();
        for (int i = 0; i < frontier.Size(); ++i) {
            const int from = frontier[i];
            for (int dx = -1; dx <= 1; dx += 2) {
                for (int dy = -1; dy <= 1; dy += 2) {
                    for (int x = (from & 7) + dx, y = (from >> 3) + dy; OnBoard(x, y);
                         x += dx, y += dy) {
                        const int s = Sq(x, y);
                        const unsigned char p = m_arBoard[s];
                        // Black pieces stop the ray before anything is written, so their squares
                        // stay negative; the bishop's own square is exempt because it is the goal
                        // of the backward search.
                        if (s != start && (p & BLACK)) break;
                        // A square reached earlier is not written again, but the ray runs on,
                        // since squares behind it may still be new.
                        if (map[s] < 0) {
                            map[s] = (signed char)(map[from] + 1);
                            bool walkOn;
                            if (s == start) {
                                walkOn = true;
                            } else if (nSafetyTest == 2 && s == king) {
                                walkOn = false;
                            } else {
                                const bool captured =
                                    nSafetyTest == 2
                                        ? CouldWhiteAdvantageouslyCaptureIfMove(
                                              (char)x, (char)y, (char)start, (char)s)
                                        : CouldWhiteCapture((char)x, (char)y);
                                walkOn = !captured;
                                if (walkOn && KingDistance(king, s) == 1) {
                                    // Beside the white king the bishop needs another black piece
                                    // as guard. It is lifted for this test so that it cannot count
                                    // as its own guard.
                                    TLiftedByte lifted(*this, start);
                                    walkOn = IsSquareAttackedByBlack<true>((char)x, (char)y);
                                }
                            }
                            if (walkOn) next.Insert((unsigned char)s);
                        }
                        // The ray ends on a piece after recording its square, but passes through
                        // the white king, whose square gets a distance without becoming a
                        // stopover.
                        if (p && s != king) break;
                    }
                }
            }
        }
        // The caller's set is overwritten here and is empty when the fill returns.
        frontier = next;
    }
}

// Takes the smallest distance over the target squares; 255 means that none can be reached.
template <unsigned char nSafetyTest>
unsigned char TChessboard::HowManyMovesToReachBlackKingsNeighborhoodForBlackBishop(
    char square) const
{
    const int b = (unsigned char)square, bf = b & 7, br = b >> 3;
    unsigned result = 255;
    TCustomSetOfSquares<23> candidates;
    candidates.Clear();
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            const int x = m_posBlackKing.x + dx, y = m_posBlackKing.y + dy;
            if ((!dx && !dy) || !OnBoard(x, y)) continue;
            const int n = Sq(x, y);
            // A bishop never changes colour, so only neighbours of its own parity qualify. With
            // the black king on (6, 7) and the bishop on (2, 0), these are (5, 7), (7, 7) and (6,
            // 6).
            if (((x + y) & 1) != ((bf + br) & 1) || (m_arBoard[n] & BLACK)) continue;
            if (n == b) return 0;
            if (IsDiagonal(x, y, bf, br) && IsPathClear(m_arBoard, bf, br, x, y)) result = 1;
            candidates.Insert((unsigned char)n);
        }
    }
    if (result == 1) return 1;
    for (int i = 0; i < candidates.Size(); ++i) {
        signed char map[64];
        for (signed char& m : map) m = -1;
        map[candidates[i]] = 0;
        TCustomSetOfSquares<64> frontier;
        frontier.Clear();
        frontier.Insert(candidates[i]);
        FillDistanceToReachForBlackBishop<nSafetyTest>(map, frontier, square);
        // An unreached square holds -1, which the cast turns into 255, so it can never lower the
        // result.
        const unsigned moves = (unsigned char)map[b];
        if (moves < result) result = moves;
    }
    return (unsigned char)result;
}

// Pawns are worked out here because their steps and captures differ; other pieces start from the
// squares they attack.
template <bool Reserved>
void TChessboard::GetSquaresApproachableBy(char square, TCustomSetOfSquares<23>& set) const
{
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    const unsigned char piece = m_arBoard[s];
    if ((piece & PT_MASK) == PT_PAWN) {
        set.Clear();
        const bool white = piece == WP;
        const int ahead = white ? 1 : -1;
        const auto pinned = [&](int tf, int tr) {
            return white ? IsWhiteMoveStoppedByPin(*this, f, r, tf, tr)
                         : IsBlackMoveStoppedByPin(*this, f, r, tf, tr);
        };
        // The pawn must stand on ranks 1 to 6, or the square ahead would lie off the board.
        const int one = Sq(f, r + ahead);
        // A pawn held by the no-advance mark never steps straight on (the move maker refuses
        // it): only its captures are squares it can approach.
        const bool push = !IsHeldBlackPawnCode(piece) && !m_arBoard[one] && !pinned(f, r + ahead);
        if (push) set.Insert((unsigned char)one);
        // The double step needs no pin test of its own, as it follows the same file as the single
        // one. A white pawn on 12 gets 20 and, if that is empty, also 28.
        if (push && r == (white ? 1 : 6) && !m_arBoard[Sq(f, r + 2 * ahead)])
            set.Insert((unsigned char)Sq(f, r + 2 * ahead));
        const unsigned char enemy = white ? BLACK : WHITE;
        for (int side = -1; side <= 1; side += 2) {
            const int g = f + side;
            if (g < 0 || g > 7) continue;
            // A diagonal counts only with an enemy piece on it, so an en passant capture is not
            // listed.
            if ((m_arBoard[Sq(g, r + ahead)] & enemy) && !pinned(g, r + ahead))
                set.Insert((unsigned char)Sq(g, r + ahead));
        }
        return;
    }
    TCustomSetOfSquares<23> attacked;
    GetSquaresAttackedBy<true>((unsigned char)s, attacked);
    const unsigned char own = piece & (WHITE | BLACK);
    set.Clear();
    for (int i = 0; i < attacked.Size(); ++i) {
        const int t = attacked[i];
        if (m_arBoard[t] & own) continue;
        if ((piece & PT_MASK) == PT_KING) {
            // The king's target is judged with its move applied, not in the present position.
            const TMove move{(unsigned char)s, (unsigned char)t, 0, 0};
            const char tf = (char)(t & 7), tr = (char)(t >> 3);
            if (piece == WK ? IsSquareAttackedByBlackIfMove<true>(tf, tr, move)
                            : IsSquareAttackedByWhiteIfMove<true>(tf, tr, move))
                continue;
        }
        set.Insert((unsigned char)t);
    }
}

// The template bodies live in this source file, so other files can link only to the forms
// instantiated here. The fill's specialisation has to stand above this line, which uses it.
template unsigned char
TChessboard::HowManyMovesToReachBlackKingsNeighborhoodForBlackBishop<2>(char) const;
template void TChessboard::GetSquaresApproachableBy<true>(char, TCustomSetOfSquares<23>&) const;
