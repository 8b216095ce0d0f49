// Completing a sea-snake configuration found by the blockade analysis: the pendulum's second
// square when it is missing, the approach square from which the white king attacks the
// pendulum, the orientation of the two pendulum squares, the turn-back square and the king's
// path from there to the approach square.

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/sea_snake/sea_snake_squares.h"
#include "chess/search/sea_snake/sea_snake_walk_impl.h"
#include "chess/search/threads/thread_info.h"

using namespace sea_snake;

namespace {

bool IsWhite(unsigned char code) { return (code & WHITE) != 0; }
bool IsBlack(unsigned char code) { return (code & BLACK) != 0; }

void CopyBlockingPawns(TChessboard::TSeaSnakeInfoEx& ex, const TCustomSetOfSquares<23>& pawns)
{
    ex.m_blockingWhitePawns.m_nCount = 0;
    for (int i = 0; i < pawns.m_nCount && ex.m_blockingWhitePawns.m_nCount < 8; ++i)
        ex.m_blockingWhitePawns.m_arSquares[ex.m_blockingWhitePawns.m_nCount++] = pawns[i];
}

// Whether the white king finds a path from its square to `to` over `available`.
bool KingReaches(const TChessboard& b, int to, const signed char* available)
{
    signed char path[64];
    const int wk = b.WhiteKingSquare();
    return b.FindSeaSnakeShortestPathToTarget<false>(
               (unsigned char)FileOf(wk), (unsigned char)RankOf(wk), (unsigned char)FileOf(to),
               (unsigned char)RankOf(to), available, path, 0, nullptr,
               TChessboard::TSeaSnakeInfoEx::NO_PATH) != TChessboard::TSeaSnakeInfoEx::NO_PATH;
}

// Moves the piece on `from` of a saved node to `to`, over whatever stood there, and leaves
// `from` empty (nothing else recomputed: for tests that read only the board's squares).
void Shift(TChessboard& b, int from, int to)
{
    b.m_arBoard[to] = b.m_arBoard[from];
    b.m_arBoard[from] = 0;
}

}  // namespace

template <char Mode>
TChessboard::TSeaSnakeInfoEx TChessboard::FillCompleteSeaSnakeInfo(TSeaSnakeInfo& info,
                                                                   const TCustomSetOfSquares<23>& matingPieces,
                                                                   const TCustomSetOfSquares<23>& doomedFigures,
                                                                   const TCustomSetOfSquares<23>& blockingPawns,
                                                                   const TCustomSetOfSquares<23>& mateCaptureSquares,
                                                                   TMapForcedDirections& directions) const
{
    TSeaSnakeInfoEx result = TSeaSnakeInfoEx::None();
    CopyBlockingPawns(result, blockingPawns);
    const signed char p0 = info.m_cPendulumSquare2;
    // A record without pendulum square 2 describes no sea snake: there is nothing to complete,
    // and every step below reads the board, the attack tests and the availability map at the
    // pendulum squares, which -1 would take off the board.
    if (!IsSquare(p0)) return result;
    // Without a second square there is no manoeuvre to complete.
    if (info.m_cPendulumSquare1 == -1) info.m_cPendulumSquare1 = GetHalfBlockedSecondSquare(p0, matingPieces, mateCaptureSquares);
    if (!IsSquare(info.m_cPendulumSquare1)) {
        info.m_cPendulumSquare2 = -1;
        return result;
    }
    signed char a = GetApproachableNeighbour<Mode>(info.m_cPendulumSquare2, info.m_cPendulumSquare1, info);
    if (a == -1) a = GetPosForWhiteKingIfDefendingPendulum(info);
    if (a == -1) a = GetPosForWhiteKingIfVulnerablePendulum(info);
    if (a == -1) {
        info.m_cPendulumSquare2 = -1;
        return result;
    }
    info.m_cApproachSquare = a;
    if (KingDistance(a, info.m_cPendulumSquare2) <= 1) std::swap(info.m_cPendulumSquare1, info.m_cPendulumSquare2);
    // Pendulum square 1 may be attacked only by the pendulum itself.
    bool swapped = false;
    for (;;) {
        const int d = info.m_cPendulumSquare1;
        if (KingDistance(d, a) != 1) break;
        unsigned char list[32];
        const int n = IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
            (char)FileOf(d), (char)RankOf(d), list);
        int left = 0;
        unsigned char only = 0;
        for (int i = 0; i < n; ++i)
            if (list[i] != (unsigned char)a) {
                only = list[i];
                ++left;
            }
        if (left == 0 || (left == 1 && only == (unsigned char)p0)) break;
        if (swapped) {
            info.m_cPendulumSquare2 = -1;
            return result;
        }
        std::swap(info.m_cPendulumSquare1, info.m_cPendulumSquare2);
        swapped = true;
    }
    TCustomSetOfSquares<64> doomed{};
    for (int i = 0; i < doomedFigures.m_nCount; ++i) doomed.Insert(doomedFigures[i]);
    result = LookForTurnBackSquare<false, Mode>(info, doomed, directions);
    CopyBlockingPawns(result, blockingPawns);
    if (IsSquare(info.m_cApproachSquare) && IsSquare(info.m_cTurnBackSquare)) {
        signed char path[64];
        const int t = info.m_cTurnBackSquare;
        result.m_cPathLength = FindSeaSnakeShortestPathToTarget<false>(
            (unsigned char)FileOf(t), (unsigned char)RankOf(t), (unsigned char)FileOf(a), (unsigned char)RankOf(a),
            result.m_availability, path, 0, &directions, static_cast<signed char>(TSeaSnakeInfoEx::NO_PATH));
        const int length = static_cast<unsigned char>(result.m_cPathLength);
        for (int i = 0; i < length && i < 64; ++i) result.m_pathMap[i] = static_cast<unsigned char>(path[i]);
    }
    return result;
}
template TChessboard::TSeaSnakeInfoEx TChessboard::FillCompleteSeaSnakeInfo<2>(
    TSeaSnakeInfo&, const TCustomSetOfSquares<23>&, const TCustomSetOfSquares<23>&, const TCustomSetOfSquares<23>&,
    const TCustomSetOfSquares<23>&, TMapForcedDirections&) const;

signed char TChessboard::GetHalfBlockedSecondSquare(signed char square, const TCustomSetOfSquares<23>& matingPieces,
                                                    const TCustomSetOfSquares<23>& mateCaptureSquares) const
{
    const unsigned char code = m_arBoard[(unsigned char)square];
    static constexpr int kRook[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
    static constexpr int kBishop[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    const auto good = [&](int f, int r) {
        const int s = Sq(f, r);
        if (mateCaptureSquares.Contains((unsigned char)s) || WhitePawnAttacks((char)f, (char)r)) return false;
        unsigned char list[32];
        const int n = IsSquareAttackedByWhite3<EXCL_KING, INCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>((char)f, (char)r, list);
        if (n == 0) return true;
        if (matingPieces.m_nCount) {
            bool all = true;
            for (int i = 0; i < n && all; ++i) all = matingPieces.Contains(list[i] & ATTACKER_SQUARE);
            if (all) return true;
        }
        const int d = IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>((char)f, (char)r, list);
        return d >= 2 || (d == 1 && (list[0] & ATTACKER_SQUARE) != (unsigned char)square);
    };
    const auto walk = [&](const int (&rays)[4][2]) -> int {
        for (const auto& [df, dr] : rays)
            for (int f = FileOf(square) + df, r = RankOf(square) + dr; OnBoard(f, r); f += df, r += dr) {
                const unsigned char there = m_arBoard[Sq(f, r)];
                if (IsBlack(there)) break;
                if (good(f, r)) return Sq(f, r);
                if (there) break;
            }
        return -1;
    };
    if (code & PT_ROOK)
        if (const int s = walk(kRook); s >= 0) return (signed char)s;
    if (code & PT_BISHOP)
        if (const int s = walk(kBishop); s >= 0) return (signed char)s;
    return -1;
}

template <char Mode>
signed char TChessboard::GetApproachableNeighbour(signed char square2, signed char square1, TSeaSnakeInfo& info) const
{
    if (!IsSquare(square2) || !IsSquare(square1)) return -1;
    signed char map[64];
    {
        const TSeaSnakeInfo copy = info;
        FillSquaresNotAttackedByBlack<Mode>(map, &copy);
    }
    map[(unsigned char)square2] = map[(unsigned char)square1] = 0;
    const unsigned char piece = (unsigned char)info.m_cPendulumPiece;
    int best = -1;
    for (const int p : {(int)square2, (int)square1}) {
        for (const auto& [df, dr] : kNeighbourOrder) {
            const int f = FileOf(p) + df, r = RankOf(p) + dr;
            if (!OnBoard(f, r)) continue;
            const int n = Sq(f, r);
            const unsigned char there = m_arBoard[n];
            if (IsWhite(there) && there != WK) continue;
            if (IsSquareAttackedByBlack<true>((char)f, (char)r)) {
                const bool onTwo = m_arBoard[(unsigned char)square2] == piece, onOne = m_arBoard[(unsigned char)square1] == piece;
                if ((n == square2 && !onTwo) || (n == square1 && !onOne)) continue;
                if (onTwo || onOne) {
                    // The pendulum swings to its other square, taking what stands there; the
                    // square it leaves is empty, so a black line through it reaches n again.
                    TSavedNode saved(*this);
                    const int from = onTwo ? square2 : square1, to = onTwo ? square1 : square2;
                    Shift(saved.Board(), from, to);
                    if (saved.Board().IsSquareAttackedByBlack<true>((char)f, (char)r)) continue;
                }
                if (there == 0 || IsBlackPawnCode(there) || there == WK) TryUpdateAvailableSquare<Mode>(map, (signed char)f, (signed char)r, info);
            }
            if (!IsAnySquareAroundAvailable((signed char)f, (signed char)r, map) || !KingReaches(*this, n, map)) continue;
            bool candidate;
            {
                TSavedNode lifted(*this);
                lifted.Board().m_arBoard[(unsigned char)square2] = 0;
                unsigned char list[32];
                const int d = lifted.Board().IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                    (char)FileOf(p), (char)RankOf(p), list);
                candidate = d == 0 || list[0] == n;
            }
            if (candidate && (best < 0 || KingDistance(n, WhiteKingSquare()) < KingDistance(best, WhiteKingSquare())))
                best = n;
        }
    }
    if (best >= 0) return (signed char)best;
    const int holder = m_arBoard[(unsigned char)square2] ? square2 : square1;
    if (m_arBoard[holder] == BN) return -1;
    const int bk = BlackKingSquare();
    for (const int p : {(int)square2, (int)square1})
        for (const auto& [df, dr] : kNeighbourOrder) {
            const int f = FileOf(p) + df, r = RankOf(p) + dr;
            if (!OnBoard(f, r) || !IsBlack(m_arBoard[Sq(f, r)]) || KingDistance(Sq(f, r), bk) != 1) continue;
            if (!IsSquareAttackedByWhite<true>((char)f, (char)r)) continue;
            const signed char q = GetApproachableNeighbour((signed char)Sq(f, r), map);
            if (q != -1) return q;
        }
    return -1;
}
template signed char TChessboard::GetApproachableNeighbour<2>(signed char, signed char, TSeaSnakeInfo&) const;

signed char TChessboard::GetApproachableNeighbour(signed char square, const signed char* available) const
{
    for (const auto& [df, dr] : kNeighbourOrder) {
        const int f = FileOf(square) + df, r = RankOf(square) + dr;
        if (!OnBoard(f, r)) continue;
        const int n = Sq(f, r);
        if ((m_arBoard[n] != 0 && m_arBoard[n] != WK) || IsSquareAttackedByBlack<true>((char)f, (char)r)) continue;
        if (WhiteKingSquare() == n || KingReaches(*this, n, available)) return (signed char)n;
    }
    return -1;
}

template <char Mode>
void TChessboard::TryUpdateAvailableSquare(signed char* available, signed char file, signed char rank,
                                           TSeaSnakeInfo& info) const
{
    TSavedNode saved(*this);
    TChessboard& b = saved.Board();
    const int p2 = info.m_cPendulumSquare2, p1 = info.m_cPendulumSquare1;
    if (IsSquare(p2) && IsSquare(p1) && b.m_arBoard[p2] == (unsigned char)info.m_cPendulumPiece) {
        b.m_arBoard[p1] = b.m_arBoard[p2];
        b.m_arBoard[p2] = 0;
        if (b.m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK)
            for (unsigned char& guarded : b.m_arDLFUSquares)
                if (guarded == p2) guarded = (unsigned char)p1;
    }
    TCustomSetOfSquares<23> scratch{};
    available[Sq(file, rank)] = b.__IsSquareSafeForWhiteKingInSeaSnake<Mode>(file, rank, info, scratch, false, nullptr) ? 1 : 0;
}
template void TChessboard::TryUpdateAvailableSquare<2>(signed char*, signed char, signed char, TSeaSnakeInfo&) const;

bool TChessboard::IsAnySquareAroundAvailable(signed char file, signed char rank, const signed char* available)
{
    for (const auto& [df, dr] : kNeighbourOrder)
        if (OnBoard(file + df, rank + dr) && available[Sq(file + df, rank + dr)] != 0) return true;
    return false;
}

signed char TChessboard::GetPosForWhiteKingIfDefendingPendulum(TSeaSnakeInfo& /*Reserved*/) const
{
    {
        // The white king off the board: its square empty, and its position moved to the corner
        // farthest from the black king, from where it covers none of the black king's squares
        // (a position off the board would be read as a king just beyond the edge). The
        // flight-square count takes the white king from its position, not from the board:
        // with the square alone emptied the king would still cover the black king's squares,
        // and a king hemmed in only by it would count as having no flight square.
        TSavedNode lifted(*this);
        TChessboard& b = lifted.Board();
        const int bk = BlackKingSquare();
        b.m_arBoard[WhiteKingSquare()] = 0;
        b.m_posWhiteKing = TPos{(signed char)(FileOf(bk) < 4 ? 7 : 0), (signed char)(RankOf(bk) < 4 ? 7 : 0)};
        unsigned char grid[64];
        if (b.GetFreeAroundBlackKing(grid) != 0) return -1;
    }
    const int bk = BlackKingSquare();
    for (const auto& [df, dr] : kNeighbourOrder) {
        const int f = FileOf(bk) + df, r = RankOf(bk) + dr;
        if (!OnBoard(f, r) || !IsBlack(m_arBoard[Sq(f, r)])) continue;
        unsigned char list[32];
        if (IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>((char)f, (char)r, list)) {
            const int d = list[0] & ATTACKER_SQUARE, pf = FileOf(d), pr = RankOf(d);
            // The pawn must stand undefended by the other black pieces; the black king's
            // guard of it does not count.
            bool weak = IsBlackPawnCode(m_arBoard[d]) &&
                        !IsSquareAttackedByBlack3<EXCL_KING, INCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>((char)pf, (char)pr, list) &&
                        pr > 0 && m_arBoard[Sq(pf, pr - 1)] != 0;
            for (const int cf : {pf - 1, pf + 1})
                if (weak && pr > 0 && OnBoard(cf, pr - 1) && IsWhite(m_arBoard[Sq(cf, pr - 1)])) weak = false;
            if (!weak) continue;
        }
        if (IsSquareAttackedByWhite3<EXCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>((char)f, (char)r, list) != 1)
            continue;
        const signed char q = GetNeighborSquareUnattackedByBlack<true>((signed char)f, (signed char)r);
        if (q != -1) return q;
    }
    return -1;
}

template <bool Reserved>
signed char TChessboard::GetNeighborSquareUnattackedByBlack(signed char file, signed char rank) const
{
    for (const auto& [df, dr] : kNeighbourOrder) {
        const int f = file + df, r = rank + dr;
        if (OnBoard(f, r) && !IsWhite(m_arBoard[Sq(f, r)]) && !IsSquareAttackedByBlack<true>((char)f, (char)r))
            return (signed char)Sq(f, r);
    }
    return -1;
}
template signed char TChessboard::GetNeighborSquareUnattackedByBlack<true>(signed char, signed char) const;

signed char TChessboard::GetPosForWhiteKingIfVulnerablePendulum(TSeaSnakeInfo& info) const
{
    const int p2 = info.m_cPendulumSquare2, p1 = info.m_cPendulumSquare1;
    if (!IsSquare(p2) || !IsSquare(p1)) return -1;
    if (!CouldWhiteCapture((char)FileOf(p2), (char)RankOf(p2)) && !CouldWhiteCapture((char)FileOf(p1), (char)RankOf(p1)))
        return -1;
    const int at = IsBlack(m_arBoard[p2]) ? p2 : p1;
    for (const int target : {p2, p1}) {
        // The pendulum on the target square, each white capture there in turn.
        TCustomSetOfSquares<64> squares{};
        {
            TSavedNode saved(*this);
            TChessboard& b = saved.Board();
            if (at != target) {
                // The pendulum moves there, taking what stands on the square (as a rule a
                // white piece it could capture); the counts and the figure list follow, as
                // White's captures tried next read them. Without a black piece to move the
                // square would only be emptied, and a king there would be taken off: White's
                // captures would be asked of a board with no pendulum on the square, or with a
                // king missing, whose king squares and checks no longer describe it. Such a
                // square is passed over.
                const unsigned char taken = b.m_arBoard[target];
                const unsigned char pendulum = b.m_arBoard[at];
                if (!IsBlack(pendulum) || (taken & PT_MASK) == PT_KING) continue;
                if (taken) b.TakePieceOff((char)target, taken);
                b.TakePieceOff((char)at, pendulum);
                b.RestorePiece((char)target, pendulum);
            }
            unsigned char capturers[32];
            const int n = b.CanWhiteCapture<false>((char)FileOf(target), (char)RankOf(target), capturers);
            for (int i = 0; i < n && squares.m_nCount == 0; ++i)
                b.GetWhiteKingPosForFastMateAfter(squares, TMove{capturers[i], (unsigned char)target, 0, 0});
        }
        if (squares.m_nCount == 0) continue;
        int best = squares[0];
        for (int i = 1; i < squares.m_nCount; ++i)
            if (KingDistance(squares[i], WhiteKingSquare()) < KingDistance(best, WhiteKingSquare())) best = squares[i];
        return (signed char)best;
    }
    return -1;
}

void TChessboard::GetWhiteKingPosForFastMateAfter(TCustomSetOfSquares<64>& out, TMove move) const
{
    out.Clear();
    TChessboard local;
    const TChessboard* node = this;
    // Black's null move, the white move and Black's answers after it each take one ply, and
    // each trial node lies in the node-stack slot numbered by the plies left. Below those plies
    // the count of plies, unsigned, would run past zero, and the next trial node would be
    // placed far beyond the end of the stack: the null move needs a ply, and the move with
    // Black's answers two.
    if (!IsWhiteToMove()) {
        if (m_chBlackKingChecker != NO_SQUARE || m_nPliesLeft == 0) return;
        TChessboard* pass = MakeChildCopy(local);
        PassTurn(*pass);
        node = pass;
    }
    if (node->m_nPliesLeft < 2) return;
    TSavedNode saved(*node);
    TChessboard& b = saved.Board();
    b.m_nSpecialHeuristics &= ~(uint32_t)SH_DONTLETFIGUREUNBLOCK;
    b.m_nHeuristicsParams = b.CalcHeuristicsParams<false>();
    const int wk = b.WhiteKingSquare();
    b.m_arBoard[wk] = 0;
    // File by file from a1: the caller takes the first of equally near squares.
    for (int i = 0; i < 64; ++i) {
        const int s = FileMajorSquare(i);
        if (node->m_arBoard[s] != 0 || s == move.to || IsSquareBetween((unsigned char)s, move.from, move.to)) continue;
        if (b.IsSquareAttackedByBlack<true>((char)FileOf(s), (char)RankOf(s))) continue;
        b.m_arBoard[s] = WK;
        b.m_posWhiteKing = TPos::FromSquare((unsigned char)s);
        TChessboard placed = b;
        if (placed.FillKingInfo<false, false>(false) && placed.m_chWhiteKingChecker == NO_SQUARE) {
            placed.m_nSpecialHeuristics = b.m_nSpecialHeuristics;
            placed.m_nHeuristicsParams = b.m_nHeuristicsParams;
            TChessboard childLocal;
            TChessboard* child = placed.MakeChildCopy(childLocal);
            TMove m = move;
            if (child->MakeWhiteMove<0, false, false>(m) && child->IsImmediateMateAfterAnyBlackAnswer<1>())
                out.Insert((unsigned char)s);
        }
        b.m_arBoard[s] = 0;
    }
}
