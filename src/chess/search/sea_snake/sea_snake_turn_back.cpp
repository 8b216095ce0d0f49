// The turn-back square of the white king's walk in a sea-snake configuration: the king's
// availability map with its forced directions, the iterative-deepening search for a square
// where the king can lose a tempo on a triangle, the test that tells the move generator
// whether the king now heads for such a square or for the approach square, and the tracking
// of the controlling white pieces through the moves played.

#include <chrono>
#include <map>

#include "chess/problems/problem.h"
#include "chess/search/sea_snake/sea_snake_cache.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/sea_snake/sea_snake_squares.h"
#include "chess/search/sea_snake/sea_snake_walk_impl.h"
#include "chess/search/threads/thread_info.h"

using namespace sea_snake;

namespace {

constexpr signed char NONE = -1;
constexpr int NO_PATH = 255;

// The turn-back search deepens up to half the plies left plus one, at most 32 (exclusive).
int TurnBackDepthLimit(const TChessboard& board)
{
    const int limit = board.m_nPliesLeft / 2 + 1;
    return limit < 32 ? limit : 32;
}

bool StopRequested(const TChessboard& board)
{
    return board.m_pStack && board.m_pProblem && board.IsStopThread();
}

// The path search over a record's availability, from (file, rank) of `from` to `to`.
template <bool Safer>
int RecordPath(const TChessboard& board, int from, int to, const signed char* available,
               const TMapForcedDirections* forced, signed char* path)
{
    return static_cast<unsigned char>(board.FindSeaSnakeShortestPathToTarget<Safer>(
        static_cast<unsigned char>(from & 7), static_cast<unsigned char>(from >> 3), static_cast<unsigned char>(to & 7),
        static_cast<unsigned char>(to >> 3), available, path, 0, forced, static_cast<signed char>(NO_PATH)));
}

bool HoldsWhitePawn(const TChessboard& board, const signed char* path, int length)
{
    for (int i = 0; i < length; ++i)
        if (IsSquare(path[i]) && board.m_arBoard[static_cast<unsigned char>(path[i])] == WP) return true;
    return false;
}

}  // namespace

signed char TChessboard::FollowSquareThroughLine(signed char square, bool leaveOutFirst) const
{
    // The line's moves, White's first move first.
    TMove line[600];
    int count = 0;
    for (const TChessboard* n = this; n && n->m_pParent && n->m_nPliesLeft < n->m_nTaskPlies && count < 600;
         n = n->m_pParent)
        line[count++] = n->m_lastMove;
    int followed = square;
    for (int i = count - 1 - (leaveOutFirst ? 1 : 0); i >= 0 && followed >= 0; --i) {
        const TMove& move = line[i];
        if (move.from == followed)
            followed = move.to;
        else if (move.to == followed)
            followed = NONE;
    }
    return static_cast<signed char>(followed);
}

// The keys of the turn-back maps are the controlling pieces' squares in the analysed position:
// the task's root, or, when the heuristic applies only after chosen first moves, the position
// after White's first move, which is therefore left out of the walk (as the refresh of the
// turn-back analysis and the controlling pieces' own moves leave it out). Following that first
// move would lose a controlling piece that made it, as if it had been captured on its square.
// The move that led to the root itself is never walked: it is Black's (or none), it leaves an
// empty square and ends on a black piece, so it would move no white piece.
void TChessboard::GetCurrentPositionsOfControllingPieces(TCustomSetOfSquares<23>& squares) const
{
    if (!m_pProblem) return;
    const bool onlyAfter = !m_pProblem->m_seaSnakeOnlyAfter.empty();
    for (const auto& entry : m_pProblem->m_seaSnakeTurnBackMaps) {
        const signed char now = FollowSquareThroughLine(static_cast<signed char>(entry.first), onlyAfter);
        if (IsSquare(now)) squares.Insert(static_cast<unsigned char>(now));
    }
}

template <bool Controlling, signed char Depth>
TChessboard::TSeaSnakeInfoEx TChessboard::LookForTurnBackSquare(TSeaSnakeInfo& info, TCustomSetOfSquares<64>& Reserved,
                                                                TMapForcedDirections& directions) const
{
    TSeaSnakeInfoEx result = TSeaSnakeInfoEx::None();
    signed char* available = result.m_availability;
    std::memset(available, -1, sizeof result.m_availability);
    const int approach = info.m_cApproachSquare, two = info.m_cPendulumSquare2, one = info.m_cPendulumSquare1;
    if (IsSquare(approach)) available[approach] = 1;
    if (IsSquare(two)) available[two] = 0;
    if (IsSquare(one)) available[one] = 0;
    TCustomSetOfSquares<23> controlling;
    controlling.Clear();
    const bool haveControls = m_pProblem && !m_pProblem->m_seaSnakeTurnBackMaps.empty();
    if constexpr (Controlling)
        if (haveControls) GetCurrentPositionsOfControllingPieces(controlling);
    // File by file.
    std::map<signed char, TCustomSetOfSquares<23>> pending;
    for (int file = 0; file < 8; ++file)
        for (int rank = 0; rank < 8; ++rank) {
            const int s = rank * 8 + file;
            if (Controlling && controlling.Contains(static_cast<unsigned char>(s))) {
                available[s] = 1;
                continue;
            }
            if (s == approach || s == two || s == one) continue;
            TCustomSetOfSquares<23> forced;
            forced.Clear();
            bool pawnCapture = false;
            if (IsSquareSafeForWhiteKingInSeaSnake<Depth>(static_cast<signed char>(file), static_cast<signed char>(rank),
                                                          info, forced, &pawnCapture)) {
                available[s] = forced.m_nCount ? 0 : 1;
                if (forced.m_nCount) pending[static_cast<signed char>(s)] = forced;
            } else {
                available[s] = pawnCapture ? -1 : 0;
            }
        }
    // A pending square becomes available with the first of its directions from which the
    // king reaches the approach square; each acceptance erases its entry and starts the walk
    // again, so the walk never steps on from an erased entry.
    for (bool accepted = true; accepted;) {
        accepted = false;
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            const TCustomSetOfSquares<23>& set = it->second;
            for (int i = 0; i < set.m_nCount && !accepted; ++i) {
                signed char path[64];
                accepted = !IsSquare(approach) ||
                           RecordPath<false>(*this, set[i], approach, available, nullptr, path) != NO_PATH;
            }
            if (accepted) {
                available[static_cast<unsigned char>(it->first)] = 1;
                directions.m_mapDirections[it->first] = set;
                pending.erase(it);
                break;
            }
        }
    }
    const TSeaSnakeAvailableSquares* record = nullptr;
    if (m_pProblem) {
        TMapOfSeaSnakeAvailableSquares& cache = m_pProblem->m_seaSnakeAvailableSquares;
        cache.Insert<Controlling>(this, available, info.m_cPendulumSquare2, info.m_cPendulumSquare1,
                                  info.m_cApproachSquare, directions);
        record = cache.Find(this, info.m_cPendulumSquare2, info.m_cPendulumSquare1);
    }
    // Without an approach square there is nowhere to start the walk.
    const int limit = TurnBackDepthLimit(*this);
    if (!record || !IsSquare(approach)) {
        info.m_cTurnBackSquare = NONE;
    } else if (limit >= 2) {
        // The steady clock in whole milliseconds; a depth's time is the difference of its two
        // readings.
        const auto milliseconds = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
        for (int depth = 1; depth < limit; ++depth) {
            const auto start = milliseconds();
            const TCustomSetOfSquares<64> visited{};
            info.m_cTurnBackSquare = FindTurnBackSquare(static_cast<uint16_t>(depth), static_cast<signed char>(approach),
                                                        record, visited, static_cast<signed char>(approach), nullptr);
            if (info.m_cTurnBackSquare != NONE) break;
            if (depth >= 16 && milliseconds() - start >= 500) break;
        }
    }
    if constexpr (!Controlling)
        if (info.m_cTurnBackSquare == NONE && haveControls)
            return LookForTurnBackSquare<true, Depth>(info, Reserved, directions);
    return result;
}

#define SEA_SNAKE_TURN_BACK(C, D)                                                                            \
    template TChessboard::TSeaSnakeInfoEx TChessboard::LookForTurnBackSquare<C, D>(                          \
        TSeaSnakeInfo&, TCustomSetOfSquares<64>&, TMapForcedDirections&) const;
SEA_SNAKE_TURN_BACK(false, 0)
SEA_SNAKE_TURN_BACK(false, 1)
SEA_SNAKE_TURN_BACK(false, 2)
SEA_SNAKE_TURN_BACK(true, 0)
SEA_SNAKE_TURN_BACK(true, 1)
SEA_SNAKE_TURN_BACK(true, 2)
#undef SEA_SNAKE_TURN_BACK

signed char TChessboard::FindTurnBackSquare(uint16_t depth, signed char square, const TSeaSnakeAvailableSquares* record,
                                            const TCustomSetOfSquares<64>& visited, signed char origin,
                                            signed char* first) const
{
    if (!record || !IsSquare(square) || depth == 0 || StopRequested(*this)) return NONE;
    const signed char* available = record->m_arAvailable;
    const int file = square & 7, rank = square >> 3;
    TCustomSetOfSquares<23> allowed;
    bool restricted = false;
    {
        TRegisterReadLock lock(record->m_mapForcedDirections.m_lockData);
        const auto& map = record->m_mapForcedDirections.m_mapDirections;
        const auto it = map.find(square);
        if (it != map.end()) {
            allowed = it->second;
            restricted = true;
        }
    }
    // The walk.
    if (depth > 1) {
        TCustomSetOfSquares<64> next = visited;
        next.Insert(static_cast<unsigned char>(square));
        const bool onBlackPawn = IsBlackPawnCode(m_arBoard[static_cast<unsigned char>(square)]);
        for (const auto& [df, dr] : kNeighbourOrder) {
            if (!OnBoard(file + df, rank + dr)) continue;
            const int n = (rank + dr) * 8 + file + df;
            if (restricted && !allowed.Contains(static_cast<unsigned char>(n))) continue;
            if (visited.Contains(static_cast<unsigned char>(n))) continue;
            const bool usable = available[n] > 0 || (dr == -1 && df != 0 && available[n] == -1 && onBlackPawn);
            if (!usable) continue;
            const signed char found = FindTurnBackSquare(static_cast<uint16_t>(depth - 1), static_cast<signed char>(n),
                                                         record, next, origin, nullptr);
            if (found != NONE) {
                if (first) *first = static_cast<signed char>(n);
                return found;
            }
        }
        return NONE;
    }
    // The triangle test at the square.
    const signed char* distance = record->m_arDistance;
    const auto positive = [&](int f, int r) { return OnBoard(f, r) && available[r * 8 + f] > 0; };
    int best = NONE, bestDistance = 255;
    for (int xf = file - 1; xf <= file + 1; ++xf)
        for (int xr = rank - 1; xr <= rank + 1; ++xr) {
            if ((xf == file && xr == rank) || !OnBoard(xf, xr)) continue;
            const int x = xr * 8 + xf;
            if (x == origin || available[x] <= 0) continue;
            // The third square of a triangle with the square and x.
            int thirds[4][2], count = 0;
            const auto third = [&](int f, int r) {
                thirds[count][0] = f;
                thirds[count++][1] = r;
            };
            if (xf == file) {
                if (file > 0) third(file - 1, rank), third(file - 1, xr);
                if (file < 7) third(file + 1, rank), third(file + 1, xr);
            } else if (xr == rank) {
                if (rank > 0) third(file, rank - 1), third(xf, rank - 1);
                if (rank < 7) third(file, rank + 1), third(xf, rank + 1);
            } else {
                third(file, xr);
                third(xf, rank);
            }
            int t = NONE;
            for (int k = 0; k < count && t == NONE; ++k)
                if (positive(thirds[k][0], thirds[k][1])) t = thirds[k][1] * 8 + thirds[k][0];
            if (t == NONE) continue;
            const bool xDiagonal = xf != file && xr != rank;
            const bool tDiagonal = (t & 7) != file && (t >> 3) != rank;
            int y;
            if (xDiagonal)
                y = t;
            else if (tDiagonal)
                y = x;
            else
                y = distance[t] < distance[x] && t != origin ? t : x;
            if (distance[y] != -1 && distance[y] < bestDistance) {
                best = y;
                bestDistance = distance[y];
            }
        }
    if (best != NONE && first) *first = static_cast<signed char>(best);
    return static_cast<signed char>(best);
}

bool TChessboard::IsSeaSnakePhaseForTurnBack(const TSeaSnakeAvailableSquares* record, signed char pendulum,
                                             bool& whitePawnOnRoute, signed char* next) const
{
    const TThreadInfo& thread = GetThreadInfo();
    const TSeaSnakeInfo& info = thread.m_seaSnakeInfo;
    const int one = info.m_cPendulumSquare1, approach = info.m_cApproachSquare;
    const int king = WhiteKingSquare();
    // The phase bit.
    int g = IsSquare(one) && (m_arBoard[one] & BLACK) ? 1 : 0;
    if (IsSquare(pendulum) && info.m_bSnakeLikePendulum && IsSquare(one)) g = KingDistance(one, pendulum) % 2 == 0 ? 1 : 0;
    if (g == 1 && king == approach) {
        if (next) *next = static_cast<signed char>(one);
        return false;
    }
    // An unknown approach square counts as no distance.
    const int toApproach = IsSquare(approach) ? KingDistance(king, approach) : 0;
    const bool parity = ((g & 1) + m_nPliesLeft + toApproach) % 2 == 1;
    if (!record || !IsSquare(approach)) return parity;
    const signed char* available = record->m_arAvailable;
    const TMapForcedDirections* forced = &record->m_mapForcedDirections;
    const TSeaSnakeInfoEx& ex = thread.m_seaSnakeInfoEx;
    const int routeLength = ex.m_cPathLength > 0 ? ex.m_cPathLength : 0;
    const signed char* route = reinterpret_cast<const signed char*>(ex.m_pathMap);
    TCustomSetOfSquares<23> pawns;
    pawns.Clear();
    DoesPathContainPawnsWorthCapturing<false>(static_cast<signed char>(routeLength), route, available, pawns);
    if (HoldsWhitePawn(*this, route, routeLength)) whitePawnOnRoute = true;
    int d = record->m_arDistance[king], step = record->m_arNextSquare[king];
    signed char path[64];
    if (d == -1 || step == -1) {
        const int length = RecordPath<true>(*this, king, approach, available, forced, path);
        if (length != NO_PATH) {
            d = length;
            step = length >= 2 ? path[1] : approach;
            if (HoldsWhitePawn(*this, path, length)) whitePawnOnRoute = true;
        }
    }
    if (d == -1 || step == -1) return parity;
    if ((g + m_nPliesLeft + (d - 1)) % 2 == 0 && (pawns.m_nCount == 0 || thread.m_bPendulumCanCheck)) {
        if (next) *next = static_cast<signed char>(step);
        return false;
    }
    const int w = RecordPath<true>(*this, king, approach, available, forced, path);
    if (IsStopThreadOrNextMove()) return false;
    bool turnFree = w != NO_PATH;
    for (int i = 1; turnFree && i < d && i < w; ++i) turnFree = available[static_cast<unsigned char>(path[i])] != 2;
    // A pawn next to the king is taken on the way; otherwise the king fetches the first.
    if (pawns.m_nCount) {
        bool near = false;
        if (w != NO_PATH)
            for (int i = 0; i < pawns.m_nCount && !near; ++i) near = KingDistance(pawns[i], king) <= 1;
        if (w == NO_PATH || !near) {
            signed char toPawn[64];
            const int length = RecordPath<false>(*this, king, pawns[0], available, forced, toPawn);
            if (length != NO_PATH && length >= 2 && next) *next = toPawn[1];
            return true;
        }
    }
    if (!turnFree) {
        if (next) *next = w != NO_PATH && w >= 2 ? path[1] : NONE;
        return false;
    }
    const int limit = TurnBackDepthLimit(*this);
    signed char firstStep = NONE, found = NONE;
    for (int depth = 1; depth < limit && found == NONE; ++depth) {
        const TCustomSetOfSquares<64> visited{};
        found = FindTurnBackSquare(static_cast<uint16_t>(depth), static_cast<signed char>(king), record, visited,
                                   static_cast<signed char>(approach), &firstStep);
        if (found != NONE && w >= 2 && path[1] != firstStep) {
            TCustomSetOfSquares<64> kingOnly{};
            kingOnly.Insert(static_cast<unsigned char>(king));
            const signed char other = FindTurnBackSquare(static_cast<uint16_t>(depth), path[1], record, kingOnly,
                                                         static_cast<signed char>(approach), nullptr);
            if (other != NONE && KingDistance(other, found) >= 2) firstStep = path[1];
        }
    }
    if (next) *next = found != NONE ? firstStep : NONE;
    return true;
}

const TSeaSnakeAvailableSquares* TMapOfSeaSnakeAvailableSquares::FindOrRetrieve(const TChessboard* board, signed char a,
                                                                                signed char b)
{
    // The whole retrieval runs under the cache's lock.
    std::lock_guard<std::recursive_mutex> lock(csMapOfSeaSnakeAvailableSquares);
    if (const TSeaSnakeAvailableSquares* found = Find(board, a, b)) return found;
    if (!board->m_pStack) return nullptr;
    TChessboard::TThreadInfo& thread = board->GetThreadInfo();
    TChessboard::TSeaSnakeInfo& info = thread.m_seaSnakeInfo;
    TMapForcedDirections directions;
    TCustomSetOfSquares<64> unused{};
    const signed char mode = thread.m_cSeaSnakeTurnBackMode;
    const TChessboard::TSeaSnakeInfoEx ex =
        mode == 0  ? board->LookForTurnBackSquare<false, 0>(info, unused, directions)
        : mode >= 2 ? board->LookForTurnBackSquare<false, 2>(info, unused, directions)
                    : board->LookForTurnBackSquare<false, 1>(info, unused, directions);
    if (info.m_cTurnBackSquare == NONE) return nullptr;
    Insert<false>(board, ex.m_availability, info.m_cPendulumSquare2, info.m_cPendulumSquare1, info.m_cApproachSquare,
                  directions);
    return Find(board, info.m_cPendulumSquare2, info.m_cPendulumSquare1);
}
