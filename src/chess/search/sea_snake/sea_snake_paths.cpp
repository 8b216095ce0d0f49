// The white king's shortest path over a map of usable squares, as the sea-snake heuristic
// measures the king's walk: a depth-first search with pruning (a bound compared with the king
// distance, no square twice, a cut for paths that wander back next to themselves, a limit by
// the plies left), the choice of a safer first step, and the black pawns worth capturing near
// a path.

#include <chrono>
#include <cstring>
#include <thread>

#include "chess/board/tactics/node_stack_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/sea_snake/sea_snake_squares.h"
#include "chess/search/sea_snake/sea_snake_walk_impl.h"
#include "chess/search/threads/thread_info.h"

using namespace sea_snake;

namespace {

constexpr int NO_PATH = 255;

// The allowed next squares of a square with forced directions (under their reader lock);
// false when the square has none.
bool ForcedNextSquares(const TMapForcedDirections* forced, int square, TCustomSetOfSquares<23>& next)
{
    if (!forced) return false;
    TRegisterReadLock lock(forced->m_lockData);
    const auto it = forced->m_mapDirections.find(static_cast<signed char>(square));
    if (it == forced->m_mapDirections.end()) return false;
    next = it->second;
    return true;
}

// The requests of the problem's stop block that concern the search thread: a stop ends the
// search, an applicable next-move request ends it on a board below the requested depth, a
// pause asks the caller to wait.
enum class EPathRequest { None, Leave, Pause };

EPathRequest PathSearchRequest(const TChessboard& board)
{
    if (!board.m_pStack || !board.m_pProblem) return EPathRequest::None;
    TProblem& problem = *board.m_pProblem;
    const int16_t self = board.GetThreadInfo().m_shThreadId;
    const uint8_t level = problem.m_nStopLevel.load(std::memory_order_relaxed);
    const int16_t target = problem.m_shStopThread.load(std::memory_order_relaxed);
    if (level == 0 || (target != TProblem::ALL_THREADS && target != self)) return EPathRequest::None;
    if (level >= 3) return board.IsStopThread() ? EPathRequest::Leave : EPathRequest::None;
    if (level == 2) {
        // No wait for a level-2 request that is no live next move: the test has already dealt
        // with it (a copy request copied and the saved request put back, an expired request
        // replaced by the saved one), or the window withdrew it meanwhile. Either way the stop
        // block has changed, the end of any wait, and the walk's next poll reads what stands
        // now: a pause put back still makes that poll wait.
        if (!board.IsThreadNextMove()) return EPathRequest::None;
        problem.LockStop();
        const uint16_t depth = problem.m_nRequestDepth;
        problem.UnlockStop();
        return board.m_nPliesLeft < depth ? EPathRequest::Leave : EPathRequest::None;
    }
    return EPathRequest::Pause;
}

// A pause sleeps until the stop block changes.
bool MustLeavePathSearch(const TChessboard& board)
{
    for (;;) {
        const EPathRequest request = PathSearchRequest(board);
        if (request != EPathRequest::Pause) return request == EPathRequest::Leave;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace

bool TChessboard::IsSeaSnakeWalkCut() const
{
    return PathSearchRequest(*this) == EPathRequest::Leave;
}

bool TChessboard::AdjacentSquaresVisited(const signed char* path, signed char count, const TMapForcedDirections* forced)
{
    const int n = count;
    std::optional<TRegisterReadLock> lock;
    if (forced) lock.emplace(forced->m_lockData);
    for (int i = 0; i + 2 < n; ++i)
        for (int j = i + 2; j < n; ++j) {
            if (KingDistance(path[i], path[j]) > 1) continue;
            if (!forced || forced->m_mapDirections.find(path[i]) == forced->m_mapDirections.end()) return true;
        }
    return false;
}

TCustomSetOfSquares<23> TChessboard::GetAlternativeFirstSquare(const signed char* path, signed char /*Reserved*/,
                                                               const signed char* available) const
{
    TCustomSetOfSquares<23> candidates;
    candidates.Clear();
    const int first = path[0], third = path[2];
    for (const auto& [df, dr] : kNeighbourOrder) {
        const int file = (first & 7) + df, rank = (first >> 3) + dr;
        if (!OnBoard(file, rank)) continue;
        const int c = rank * 8 + file;
        if (available[c] > 0 && KingDistance(c, third) == 1) candidates.Insert(static_cast<unsigned char>(c));
    }
    return candidates;
}

template <bool Reserved>
bool TChessboard::DoesPathContainPawnsWorthCapturing(signed char count, const signed char* path,
                                                     const signed char* available,
                                                     TCustomSetOfSquares<23>& result) const
{
    // A black pawn the king may take and that can still move: below it, past any black pawns,
    // the file is open or holds the white king.
    const auto worth = [&](int c) {
        if (!IsBlackPawnCode(m_arBoard[c]) || available[c] == 0) return false;
        for (int below = c - 8; below >= 0; below -= 8) {
            if (IsBlackPawnCode(m_arBoard[below])) continue;
            return m_arBoard[below] == 0 || m_arBoard[below] == WK;
        }
        return false;
    };
    for (int i = 0; i < count; ++i) {
        const int p = path[i];
        if (worth(p)) result.Insert(static_cast<unsigned char>(p));
        for (const auto& [df, dr] : kNeighbourOrder) {
            const int file = (p & 7) + df, rank = (p >> 3) + dr;
            if (OnBoard(file, rank) && worth(rank * 8 + file)) result.Insert(static_cast<unsigned char>(rank * 8 + file));
        }
    }
    return result.m_nCount != 0;
}
template bool TChessboard::DoesPathContainPawnsWorthCapturing<false>(signed char, const signed char*,
                                                                     const signed char*, TCustomSetOfSquares<23>&) const;

template <bool SaferFirstStep>
signed char TChessboard::FindSeaSnakeShortestPathToTarget(unsigned char file, unsigned char rank,
                                                          unsigned char targetFile, unsigned char targetRank,
                                                          const signed char* available, signed char* path,
                                                          signed char depth, const TMapForcedDirections* forced,
                                                          signed char bound) const
{
    const int s = rank * 8 + file, t = targetRank * 8 + targetFile;
    int best = static_cast<unsigned char>(bound);
    path[static_cast<unsigned char>(depth)] = static_cast<signed char>(s);
    const int n = static_cast<unsigned char>(depth) + 1;
    if (s == t) return static_cast<signed char>(n);
    // One king step per White move left, unless a quicker-mate search asks.
    const bool nested = m_pStack && GetThreadInfo().m_nQuickerMateNesting != 0;
    if (n > m_nPliesLeft / 2 + 1 && !nested) return static_cast<signed char>(NO_PATH);
    if (n >= 12 && AdjacentSquaresVisited(path, static_cast<signed char>(n), forced))
        return static_cast<signed char>(NO_PATH);
    TCustomSetOfSquares<23> allowed;
    const bool restricted = ForcedNextSquares(forced, s, allowed);
    if (MustLeavePathSearch(*this)) return static_cast<signed char>(NO_PATH);
    // The steps towards the target first.
    const int dx = targetFile >= file ? 1 : -1, dy = targetRank >= rank ? 1 : -1;
    int steps[8][2];
    if (file == targetFile) {
        const int order[8][2] = {{1, dy}, {0, dy}, {-1, dy}, {1, 0}, {-1, 0}, {1, -dy}, {0, -dy}, {-1, -dy}};
        std::memcpy(steps, order, sizeof steps);
    } else {
        const int order[8][2] = {{dx, dy}, {dx, 0}, {dx, -dy}, {0, dy}, {0, -dy}, {-dx, dy}, {-dx, 0}, {-dx, -dy}};
        std::memcpy(steps, order, sizeof steps);
    }
    signed char saved[64];
    bool found = false;
    for (const auto& [df, dr] : steps) {
        const int qf = file + df, qr = rank + dr;
        if (!OnBoard(qf, qr)) continue;
        const int q = qr * 8 + qf;
        if (best != NO_PATH && n + KingDistance(q, t) > best) continue;
        if (restricted && !allowed.Contains(static_cast<unsigned char>(q))) continue;
        if (available[q] == 0) continue;
        if (available[q] == -1 && !PawnAttackersPassed(m_arBoard, q, path, n)) continue;
        bool visited = false;
        for (int i = 0; i < n && !visited; ++i) visited = path[i] == q;
        if (visited) continue;
        const int r = static_cast<unsigned char>(FindSeaSnakeShortestPathToTarget<false>(
            static_cast<unsigned char>(qf), static_cast<unsigned char>(qr), targetFile, targetRank, available, path,
            static_cast<signed char>(n), forced, static_cast<signed char>(best)));
        if (r != NO_PATH && (best == NO_PATH || r < best)) {
            std::memcpy(saved, path, static_cast<std::size_t>(r));
            best = r;
            found = true;
        }
    }
    if (found) std::memcpy(path, saved, static_cast<std::size_t>(best));
    // A safer first step: the king's move is legal and Black cannot check afterwards.
    if constexpr (SaferFirstStep) {
        const unsigned char startCode = m_arBoard[s];
        if (found && best >= 3 && (startCode == 0 || startCode == WK)) {
            const TCustomSetOfSquares<23> candidates = GetAlternativeFirstSquare(path, static_cast<signed char>(best), available);
            if (candidates.m_nCount >= 2) {
                // The trial runs on a copy of the board with the king on the start square.
                TChessboard work = *this;
                const int king = WhiteKingSquare();
                work.m_arBoard[king] = 0;
                work.m_arBoard[s] = WK;
                work.m_posWhiteKing = TPos::FromSquare(static_cast<unsigned char>(s));
                TChessboard passLocal;
                const TChessboard* from = &work;
                bool possible = true;
                if (!work.IsWhiteToMove()) {
                    // Black passes first; a black king in check cannot, and the step stays.
                    possible = work.m_chBlackKingChecker == NO_SQUARE;
                    if (possible) {
                        TChessboard* pass = work.MakeChildCopy(passLocal);
                        PassTurn(*pass);
                        from = pass;
                    }
                }
                for (int i = 0; possible && i < candidates.m_nCount; ++i) {
                    TChessboard local;
                    TChessboard* child = from->MakeChildCopy(local);
                    TMove move{static_cast<unsigned char>(s), candidates[i], 0, 0};
                    if (child->MakeWhiteMove<0, false, false>(move) && !child->CanBlackCheck()) {
                        path[1] = static_cast<signed char>(candidates[i]);
                        break;
                    }
                }
            }
        }
    }
    return static_cast<signed char>(best);
}
template signed char TChessboard::FindSeaSnakeShortestPathToTarget<false>(unsigned char, unsigned char, unsigned char,
                                                                          unsigned char, const signed char*, signed char*,
                                                                          signed char, const TMapForcedDirections*,
                                                                          signed char) const;
template signed char TChessboard::FindSeaSnakeShortestPathToTarget<true>(unsigned char, unsigned char, unsigned char,
                                                                         unsigned char, const signed char*, signed char*,
                                                                         signed char, const TMapForcedDirections*,
                                                                         signed char) const;
