// The black king's room: how many flight squares it has, how many squares of the second ring
// around it are open, the extended measure the surrounding heuristics ask (with its recount
// and its dead-end check), the limit they allow, and the ray counts of single pieces; with
// them the few neighbourhood tests of Black's defence the extended measure needs.
#include "chess/board/core/chessboard.h"

#include "chess/board/king/neighbours_impl.h"
#include "chess/board/core/board_masks.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/threads/thread_info.h"

namespace {

constexpr uint32_t kSaveQueenRook = 0x4000;
constexpr uint16_t kBlackOnlyKing = 0x0400;

// The neighbours in a circle: (-1,-1), (-1,0), (-1,+1), (0,+1), (+1,+1), (+1,0), (+1,-1), (0,-1).
template <class TVisit>
bool ForEachNeighbourAround(int file, int rank, TVisit visit)
{
    static constexpr signed char dxs[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    static constexpr signed char dys[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    for (int i = 0; i < 8; ++i) {
        const int x = file + dxs[i], y = rank + dys[i];
        if (OnBoard(x, y) && visit(x, y)) return true;
    }
    return false;
}

inline int WhiteFigures(const TChessboard& b)
{
    return b.m_arPieceCount[TB::PC_WQ] + b.m_arPieceCount[TB::PC_WR] +
           b.m_arPieceCount[TB::PC_WB] + b.m_arPieceCount[TB::PC_WN];
}

inline bool IsWhiteMajor(unsigned char p)
{
    return (p & (WHITE | PT_ROOK)) == (WHITE | PT_ROOK);
}

// The flight squares of the black king (lifted by the caller) as the extended test of White's
// attacks sees them, written to list in neighbour order; returns the count, with EdgeHalf
// two edge squares weighing as one.
template <bool EdgeHalf>
int ExtFlightSquares(const TChessboard& b, unsigned char* list, int& listed)
{
    // White's attacks on the neighbours without a black piece, all at once.
    const uint64_t around = kKingStepMasks.squares[b.BlackKingSquare()] & ~SquaresWithAnyBit(b.m_arBoard, BLACK);
    const uint64_t open = around & ~b.SquaresAttackedByWhiteExt(around);
    // The neighbours in ForEachNeighbour's order; a step that leaves the board by a side
    // lands on no neighbour, so only the ends of the board need a test.
    static constexpr signed char kOrder[8] = {-9, -1, 7, -8, 8, -7, 1, 9};
    const int king = b.BlackKingSquare();
    int n = 0, edges = 0;
    for (const signed char step : kOrder) {
        const int s = king + step;
        if (s < 0 || s > 63 || !(open >> s & 1)) continue;
        list[n++] = (unsigned char)s;
        edges += OnEdge(s);
    }
    listed = n;
    return EdgeHalf ? n - edges / 2 : n;
}

// The first occupied square walking from (x, y) by (dx, dy), the start included; -1 none.
int FirstOccupiedFrom(const unsigned char* board, int x, int y, int dx, int dy)
{
    for (; OnBoard(x, y); x += dx, y += dy)
        if (board[Sq(x, y)]) return Sq(x, y);
    return -1;
}

inline bool WhiteMajorAt(const unsigned char* board, int sq)
{
    return sq >= 0 && IsWhiteMajor(board[sq]);
}

// Whether Black can take one of White's queens (its rooks when it has no queen) other than
// the one on `keep`.
bool BlackCanTakeAnotherMajor(const TChessboard& b, int keep)
{
    const unsigned char code = b.m_arPieceCount[TB::PC_WQ] ? WQ : WR;
    for (int s = 0; s < 64; ++s)
        if (s != keep && b.m_arBoard[s] == code &&
            b.CouldBlackCapture<false, 0, false>((char)(s & 7), (char)(s >> 3)))
            return true;
    return false;
}

// The special case of four flight squares with a limit of three: a white rook or queen
// already waits on the line beyond a row of three, so the king's room is three in effect.
// The doubtful-mate checks' form also accepts a rook or queen that can take the line of the
// three with one move while Black wins none of White's other majors.
template <bool DoubtfulForm>
bool RoomOfFourCountsAsThree(const TChessboard& b, const unsigned char* list)
{
    const int wq = b.m_arPieceCount[TB::PC_WQ], wr = b.m_arPieceCount[TB::PC_WR];
    if (wq >= 1 && TChessboard::AreCornerAndTwoNeighborEdgeSquaresIn<true, true>(list, 4))
        return true;
    const int d = b.AreThreeFreeSquaresInRow(list);
    if (!d) return false;
    const int f = b.m_posBlackKing.x, r = b.m_posBlackKing.y;
    const int king = Sq(f, r);
    if (OnEdge(king + d) && OnEdge(list[0]) && OnEdge(list[1]) && OnEdge(list[2]) &&
        OnEdge(list[3]))
        return true;
    const unsigned char* board = b.m_arBoard;
    int controller = -1;
    if (d == 1 || d == -1) {
        const int x = f + 2 * d;
        if (x >= 0 && x < 8) {
            if (IsWhiteMajor(board[Sq(x, r)])) return true;
            if (WhiteMajorAt(board, FirstOccupiedFrom(board, x, r + 1, 0, 1))) return true;
            if (WhiteMajorAt(board, FirstOccupiedFrom(board, x, r - 1, 0, -1))) return true;
        }
        if constexpr (DoubtfulForm)
            controller = (signed char)b.CanWhiteMajorControlLine<false>((char)(f + d), (char)r);
    } else {
        const int y = r + 2 * (d > 0 ? 1 : -1);
        if (y >= 0 && y < 8) {
            if (IsWhiteMajor(board[Sq(f, y)])) return true;
            if (WhiteMajorAt(board, FirstOccupiedFrom(board, f + 1, y, 1, 0))) return true;
            if (WhiteMajorAt(board, FirstOccupiedFrom(board, f - 1, y, -1, 0))) return true;
        }
        if constexpr (DoubtfulForm)
            controller = (signed char)b.CanWhiteMajorControlRow<false>((char)f, (char)(r + d / 8));
    }
    if (controller >= 0 && !BlackCanTakeAnotherMajor(b, controller)) return true;
    return wq >= 1 && wq + wr >= 2 && b.BlackFiguresControllingBlackKingsNeighborhood<true>() == 0;
}

// Whether the mode's tests send the extended measure on to its dead-end check.
// With `interposed`, the doubtful-mate checks' form: under mode -1 a black answer that met a
// check in the parent by interposing also asks for the dead-end check.
template <bool interposed>
bool ModeAsksForDeadEnds(const TChessboard& b, int n, unsigned char limit, signed char mode)
{
    const int wq = b.m_arPieceCount[TB::PC_WQ], wr = b.m_arPieceCount[TB::PC_WR];
    const int all = WhiteFigures(b);
    if (mode == 1) return true;
    if (mode == 0) return false;
    if (mode == -1) {
        if (wq + wr >= 2 && b.WhiteMajorTwoSquaresFromBlackKing(true)) return true;
        const int king = b.BlackKingSquare();
        if (wq >= 1 && (g_arDistFromEdge64[king] < 2 || KingDistance(king, b.WhiteKingSquare()) == 2) &&
            all >= 2)
            return true;
        unsigned char rooks[10];
        const int nr = WhiteSquaresOf(b, WR, rooks);
        for (int i = 0; i < nr; ++i)
            if (b.CanWhiteRookAttackBlackKing<true>((char)rooks[i])) return true;
        if (b.BlackKingOnEdgeLimitedByWhiteMajor<1, 2, 2>()) return true;
        if constexpr (interposed) {
            const TChessboard* parent = b.m_pParent;
            const unsigned char to = b.m_lastMove.to;
            return parent && parent->m_chBlackKingChecker < 128 && parent->m_chBlackKingChecker != to &&
                   to < 64 && b.m_arBoard[to] != BK;
        }
        return false;
    }
    const int e = n - limit;
    if (e == 1) return all >= 3 || wq + wr >= 2;
    if (e != 2 || !(wq + wr >= 2 || all >= 3)) return false;
    TCustomSetOfSquares<23> defenders{};
    if (b.BlackFiguresAttackingBlackKingNeighbourhood<false>(defenders)) return false;
    unsigned char queens[1];
    if (b.m_bWhiteFigureSquaresValid) {
        if (!WhiteSquaresOf(b, WQ, queens)) return false;
        return b.QueenAttacksBlackKingsNeighborhood((char)queens[0]);
    }
    for (int s = 0; s < 64; ++s)
        if (b.m_arBoard[s] == WQ && b.QueenAttacksBlackKingsNeighborhood((char)s)) return true;
    return false;
}

// The dead-end check of the first n listed flight squares: 0 when none of them leads the king
// anywhere, else the count.
template <bool EdgeHalf>
unsigned char DeadEnds(const TChessboard& b, const unsigned char* list, int n, unsigned char limit, int count)
{
    const int wq = b.m_arPieceCount[TB::PC_WQ], wr = b.m_arPieceCount[TB::PC_WR];
    const int wb = b.m_arPieceCount[TB::PC_WB], wn = b.m_arPieceCount[TB::PC_WN];
    const int blackFigures = b.m_arPieceCount[TB::PC_BQ] + b.m_arPieceCount[TB::PC_BR] +
                             b.m_arPieceCount[TB::PC_BB] + b.m_arPieceCount[TB::PC_BN];
    for (int i = 0; i < n; ++i) {
        const int s = list[i];
        const int m = b.HowManyFreeAround<EdgeHalf>((unsigned char)(s & 7), (unsigned char)(s >> 3));
        if (m <= limit) continue;
        if (m == limit + 1) {
            if (wq >= 1 && b.AreMultiattackedSquaresInNeighbourhood((char)(s & 7), (char)(s >> 3)))
                continue;
            const int c = wq + wr;
            bool lastTest = false;
            if (OnEdge(s)) {
                if (c == 0) lastTest = true;
                else if (c + wb + wn >= 3 && blackFigures == 0) continue;
            }
            if (!lastTest && c >= 2 && b.WhiteRookControlsLineNearBlackKing<true, false>() &&
                b.HowManyFreeAroundBlackKing_Two<255, false, false>() < 6)
                continue;
        }
        // The last test.
        if (wq + wr >= 3 && wb + wn >= 3 && b.HowManyFreeAroundBlackKing_Two<3, false, false>() <= 2)
            continue;
        return (unsigned char)count;
    }
    return 0;
}

}  // namespace

template <bool EdgeHalf>
unsigned char TChessboard::HowManyFreeAround(unsigned char file, unsigned char rank) const
{
    TLiftedByte lifted(*this, BlackKingSquare());
    int n = 0, edges = 0;
    ForEachNeighbour(file, rank, [&](int x, int y) {
        if (!OpenAndUnattacked(*this, x, y)) return false;
        ++n;
        edges += OnEdge(x, y);
        return false;
    });
    return (unsigned char)(EdgeHalf ? n - edges / 2 : n);
}

unsigned char TChessboard::HowManyFreeAroundBlackKing_Ineff_Fill() const
{
    unsigned char found[8];
    unsigned char n = 0;
    ForEachNeighbour(m_posBlackKing.x, m_posBlackKing.y, [&](int x, int y) {
        if (OpenAndUnattacked(*this, x, y)) found[n++] = (unsigned char)Sq(x, y);
        return false;
    });
    if (m_pStack) {
        TThreadInfo& info = GetThreadInfo();
        for (int i = 0; i < n; ++i) info.m_arFreeAroundBlackKing[i] = found[i];
        info.m_nFreeAroundBlackKing = n;
    }
    return n;
}

template <unsigned char Limit>
unsigned char TChessboard::HowManyFreeAroundBlackKingInCenter16() const
{
    static_assert(Limit == 1, "only the form that stops at the first square exists");
    const int king = BlackKingSquare();
    return ForEachNeighbour(m_posBlackKing.x, m_posBlackKing.y, [&](int x, int y) {
               if (x < 2 || x > 5 || y < 2 || y > 5) return false;
               TLiftedByte lifted(*this, king);
               return !IsSquareAttackedByWhite_DontUsePositions<true>((char)x, (char)y);
           })
               ? 1
               : 0;
}

template <unsigned char Limit, bool Reachable, bool EdgeHalf>
unsigned char TChessboard::HowManyFreeAroundBlackKing_Two() const
{
    static_assert(Reachable == EdgeHalf, "the path condition and the edge halving go together");
    static constexpr signed char ring[16][2] = {
        {-2, -2}, {-2, -1}, {-2, 0}, {-2, 1}, {-2, 2}, {-1, -2}, {-1, 2}, {0, -2},
        {0, 2},   {1, -2},  {1, 2},  {2, -2}, {2, -1}, {2, 0},   {2, 1},  {2, 2}};
    const int king = BlackKingSquare();
    unsigned char n = 0;
    int inner = 0, edge = 0;
    for (const auto& d : ring) {
        const int x = m_posBlackKing.x + d[0], y = m_posBlackKing.y + d[1];
        if (!OnBoard(x, y) || !OpenAndUnattacked(*this, x, y)) continue;
        if constexpr (!Reachable) {
            if (++n == Limit) return n;
        } else {
            // Reachable: an open square next to both, the king lifted.
            TCustomSetOfSquares<23> between;
            GetSquaresInBetween((unsigned char)king, (unsigned char)Sq(x, y), between);
            bool reachable = false;
            {
                TLiftedByte lifted(*this, king);
                for (int i = 0; i < between.Size() && !reachable; ++i) {
                    const int c = between[i];
                    reachable = !(m_arBoard[c] & BLACK) &&
                                !IsSquareAttackedByWhite_DontUsePositions<true>((char)(c & 7),
                                                                                (char)(c >> 3));
                }
            }
            if (!reachable) continue;
            if (EdgeHalf && OnEdge(x, y)) ++edge;
            else ++inner;
            if (inner + edge / 2 >= Limit) return (unsigned char)(inner + edge / 2);
        }
    }
    return Reachable ? (unsigned char)(inner + edge / 2) : n;
}

signed char TChessboard::AreThreeFreeSquaresInRow(const unsigned char* squares) const
{
    int files[8] = {}, ranks[8] = {};
    for (int i = 0; i < 4; ++i) {
        ++files[squares[i] & 7];
        ++ranks[squares[i] >> 3];
    }
    for (int f = 0; f < 8; ++f)
        if (files[f] == 3) return (signed char)(f - m_posBlackKing.x);
    for (int r = 0; r < 8; ++r)
        if (ranks[r] == 3) return (signed char)((r - m_posBlackKing.y) * 8);
    return 0;
}

template <bool BothCornerNeighbours, bool EdgeSquareBeyond>
bool TChessboard::AreCornerAndTwoNeighborEdgeSquaresIn(const unsigned char* squares,
                                                        unsigned char n)
{
    static_assert(BothCornerNeighbours && EdgeSquareBeyond,
                  "only the form with both switches on exists");
    if (!n) return false;
    bool corner = false;
    int neighbours = 0, last = -1;
    for (int i = 0; i < n; ++i) {
        const int s = squares[i];
        if (!OnEdge(s)) continue;
        if (InCorner(s)) corner = true;
        if (DistanceFromCorner(s) == 1) {
            ++neighbours;
            last = s;
        }
    }
    if (!corner || !neighbours) return false;
    if (neighbours >= 2) return true;
    for (int i = 0; i < n; ++i) {
        const int s = squares[i];
        if (s == last || !OnEdge(s)) continue;
        if (InCorner(s)) continue;
        if (KingDistance(s, last) == 1) return true;
    }
    return false;
}

template <bool DoubtfulForm, bool EdgeHalf>
unsigned char TChessboard::HowManyFreeAroundBlackKingExt(unsigned char limit, signed char mode) const
{
    unsigned char list[8];
    int listed = 0, n;
    {
        TLiftedByte king(*this, BlackKingSquare());
        // The first count.
        n = ExtFlightSquares<EdgeHalf>(*this, list, listed);
        if (n <= limit) return (unsigned char)n;
        // Four squares of which three in a row that a rook or queen already waits behind.
        if (limit == 3 && n == 4 && m_arPieceCount[PC_WQ] + m_arPieceCount[PC_WR] >= 1 &&
            RoomOfFourCountsAsThree<DoubtfulForm>(*this, list))
            return 3;
        // A second look with the loose black pieces next to the king taken off, those that
        //    no other black piece defends and White attacks twice. The black king, lifted,
        //    takes no part in the defence tests.
        int taken[8], k = 0;
        unsigned char pieces[8];
        unsigned char attackers[32];
        ForEachNeighbour(m_posBlackKing.x, m_posBlackKing.y, [&](int x, int y) {
            const int s = Sq(x, y);
            if (!(m_arBoard[s] & BLACK)) return false;
            if (IsSquareAttackedByBlack<false>((char)x, (char)y)) return false;
            if (IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                    (char)x, (char)y, attackers) < 2)
                return false;
            taken[k] = s;
            pieces[k++] = m_arBoard[s];
            const_cast<unsigned char*>(m_arBoard)[s] = 0;
            return false;
        });
        if (k) {
            n = ExtFlightSquares<EdgeHalf>(*this, list, listed);
            for (int i = 0; i < k; ++i) const_cast<unsigned char*>(m_arBoard)[taken[i]] = pieces[i];
        }
    }
    if (n <= limit) return (unsigned char)n;
    if (!ModeAsksForDeadEnds<DoubtfulForm>(*this, n, limit, mode)) return (unsigned char)n;
    // The doubtful-mate checks' form looks at every listed square; the other stops at the
    //    weighted count when edge squares count half.
    return DeadEnds<EdgeHalf>(*this, list,
                              DoubtfulForm || !EdgeHalf ? listed : (n < listed ? n : listed),
                              limit, n);
}

unsigned char TChessboard::ModifyFreeSquaresLimit(unsigned char limit) const
{
    const int wq = m_arPieceCount[PC_WQ], wr = m_arPieceCount[PC_WR];
    const int all = WhiteFigures(*this);
    int a = limit;
    if ((m_nSpecialHeuristics & kSaveQueenRook) && m_chBlackKingChecker == NO_SQUARE && all == 1) ++a;
    if (wq >= 2) {
        ++a;
        if (wq >= 3 && all < 5) ++a;
    } else if (m_wState & kBlackOnlyKing) {
        ++a;
    } else if (wr >= 1 && OnEdge(BlackKingSquare())) {
        bool pawnOnSeventh = false;
        for (int s = 48; s < 64; ++s) pawnOnSeventh = pawnOnSeventh || m_arBoard[s] == WP;
        if (wq == 1 || pawnOnSeventh) ++a;
    }
    if ((m_lastMove.promotion & PT_MASK) == PT_QUEEN) ++a;
    if (m_pParent) {
        const unsigned char captured = m_pParent->m_arBoard[m_lastMove.to];
        const unsigned char type = captured & PT_MASK;
        if (captured && type != PT_KING && type != PT_PAWN) ++a;
    }
    return (unsigned char)a;
}

template <bool bFirstOnly, bool bLiftKing>
unsigned char TChessboard::HowManyFreeAroundWhiteKing() const
{
    const int king = Sq(m_posWhiteKing.x, m_posWhiteKing.y);
    const unsigned char code = m_arBoard[king];
    if (bLiftKing) const_cast<unsigned char*>(m_arBoard)[king] = 0;
    unsigned char n = 0;
    ForEachNeighbourAround(m_posWhiteKing.x, m_posWhiteKing.y, [&](int x, int y) {
        if ((m_arBoard[Sq(x, y)] & WHITE) || IsSquareAttackedByBlack<true>((char)x, (char)y))
            return false;
        ++n;
        return bFirstOnly;
    });
    if (bLiftKing) const_cast<unsigned char*>(m_arBoard)[king] = code;
    return n;
}

namespace {

// The squares a piece on `from` reaches along four rays, the first enemy piece included.
int RayCount(const unsigned char* board, int from, bool diagonal, unsigned char enemy)
{
    static constexpr signed char straight[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    static constexpr signed char diag[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    const auto& dirs = diagonal ? diag : straight;
    int n = 0;
    for (const auto& d : dirs) {
        int x = (from & 7) + d[0], y = (from >> 3) + d[1];
        for (; OnBoard(x, y); x += d[0], y += d[1]) {
            const unsigned char p = board[Sq(x, y)];
            if (!p) {
                ++n;
                continue;
            }
            n += (p & enemy) != 0;
            break;
        }
    }
    return n;
}

}  // namespace

unsigned char TChessboard::FreeAroundBlackBishop(char square) const
{
    return (unsigned char)RayCount(m_arBoard, (unsigned char)square, true, WHITE);
}

unsigned char TChessboard::FreeAroundWhiteBishop(unsigned char square) const
{
    return (unsigned char)RayCount(m_arBoard, square, true, BLACK);
}

unsigned char TChessboard::FreeAroundWhiteRook(char square) const
{
    return (unsigned char)RayCount(m_arBoard, (unsigned char)square, false, BLACK);
}

// --- Black's defence and White's attack around the black king ------------------------------

template <bool Pawns>
unsigned char TChessboard::BlackFiguresAttackingBlackKingNeighbourhood(
    TCustomSetOfSquares<23>& set) const
{
    set.Clear();
    unsigned char list[32];
    ForEachNeighbour(m_posBlackKing.x, m_posBlackKing.y, [&](int x, int y) {
        const int n = IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
            (char)x, (char)y, list);
        for (int i = 0; i < n; ++i) {
            const int s = list[i] & ATTACKER_SQUARE;
            // A pawn held by the no-advance mark defends as a pawn and is left out as one.
            if (!Pawns && IsBlackPawnCode(m_arBoard[s])) continue;
            set.Insert((unsigned char)s);
        }
        return false;
    });
    return (unsigned char)set.Size();
}

template <bool FiguresOnly>
unsigned char TChessboard::BlackFiguresControllingBlackKingsNeighborhood() const
{
    static_assert(FiguresOnly, "only the plain form exists");
    unsigned char list[32];
    return ForEachNeighbour(m_posBlackKing.x, m_posBlackKing.y, [&](int x, int y) {
               if (m_arBoard[Sq(x, y)] & BLACK) return false;
               const int n = IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS,
                                                      EXCL_BATTERIES>((char)x, (char)y, list);
               // A guard that is no pawn; a pawn held by the no-advance mark is a pawn.
               for (int i = 0; i < n; ++i)
                   if (!IsBlackPawnCode(m_arBoard[list[i] & ATTACKER_SQUARE])) return true;
               return false;
           })
               ? 1
               : 0;
}

bool TChessboard::AreMultiattackedSquaresInNeighbourhood(char file, char rank) const
{
    unsigned char queens[1];
    if (!WhiteSquaresOf(*this, WQ, queens)) return false;
    unsigned char list[32];
    return ForEachNeighbourAround(file, rank, [&](int x, int y) {
        if (IsSquareAttackedByBlack3<EXCL_KING, INCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                (char)x, (char)y, list))
            return false;
        const int n = IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
            (char)x, (char)y, list);
        if (n < 2) return false;
        for (int i = 0; i < n; ++i)
            if (list[i] == queens[0]) return true;
        return false;
    });
}

template unsigned char TChessboard::HowManyFreeAround<false>(unsigned char, unsigned char) const;
template unsigned char TChessboard::HowManyFreeAround<true>(unsigned char, unsigned char) const;
template unsigned char TChessboard::HowManyFreeAroundBlackKingInCenter16<1>() const;
template unsigned char TChessboard::HowManyFreeAroundBlackKing_Two<255, false, false>() const;
template unsigned char TChessboard::HowManyFreeAroundBlackKing_Two<3, false, false>() const;
template unsigned char TChessboard::HowManyFreeAroundBlackKing_Two<0, false, false>() const;
template bool TChessboard::AreCornerAndTwoNeighborEdgeSquaresIn<true, true>(const unsigned char*,
                                                                            unsigned char);
template unsigned char TChessboard::HowManyFreeAroundBlackKingExt<true, false>(unsigned char, signed char) const;
template unsigned char TChessboard::HowManyFreeAroundBlackKingExt<true, true>(unsigned char, signed char) const;
template unsigned char TChessboard::HowManyFreeAroundBlackKingExt<false, false>(unsigned char,
                                                                                signed char) const;
template unsigned char TChessboard::HowManyFreeAroundBlackKingExt<false, true>(unsigned char,
                                                                               signed char) const;
template unsigned char TChessboard::HowManyFreeAroundWhiteKing<true, false>() const;
template unsigned char TChessboard::HowManyFreeAroundWhiteKing<true, true>() const;
template unsigned char TChessboard::HowManyFreeAroundWhiteKing<false, true>() const;
template unsigned char TChessboard::HowManyFreeAroundWhiteKing<false, false>() const;
template unsigned char TChessboard::HowManyFreeAroundBlackKing_Two<4, true, true>() const;
template unsigned char TChessboard::HowManyFreeAroundBlackKing_Two<3, true, true>() const;
template unsigned char TChessboard::HowManyFreeAroundBlackKing_Two<6, true, true>() const;
template unsigned char TChessboard::BlackFiguresAttackingBlackKingNeighbourhood<false>(
    TCustomSetOfSquares<23>&) const;
template unsigned char TChessboard::BlackFiguresAttackingBlackKingNeighbourhood<true>(
    TCustomSetOfSquares<23>&) const;
template unsigned char TChessboard::BlackFiguresControllingBlackKingsNeighborhood<true>() const;
