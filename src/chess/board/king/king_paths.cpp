// King paths: whether the black king can walk next to a target over squares White does not
// attack, the same for the white king against Black, and the white king's number of steps
// between two squares over a map of allowed squares. The walks are depth-first, nearest
// candidate first, with the caller's attack cache and memo; a stop request ends them with a
// value of its own, so that no caller mistakes a stopped walk for "no path".
#include "chess/board/core/chessboard.h"

#include <atomic>

#include "chess/board/tactics/tactics_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"

namespace {

template <class TVisit>
void ForEachNeighbour(int sq, TVisit visit)
{
    const int file = sq & 7, rank = sq >> 3;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            if (!dx && !dy) continue;
            const int x = file + dx, y = rank + dy;
            if (OnBoard(x, y)) visit(Sq(x, y));
        }
}

// Whether a stop is requested for the thread that owns the node (or for all threads).
bool StopRequested(const TChessboard& b)
{
    TProblem* problem = b.m_pProblem;
    if (!problem || problem->m_nStopLevel.load(std::memory_order_relaxed) != 3) return false;
    problem->LockStop();
    const int level = problem->m_nStopLevel.load(std::memory_order_relaxed);
    const int16_t thread = problem->m_shStopThread.load(std::memory_order_relaxed);
    problem->UnlockStop();
    if (level < 3) return false;
    return thread == TProblem::ALL_THREADS ||
           (b.m_pStack && thread == b.GetThreadInfo().m_shThreadId);
}

bool OnPath(const signed char* path, int n, int sq)
{
    for (int i = 0; i < n; ++i)
        if ((unsigned char)path[i] == sq) return true;
    return false;
}

// The king's steps from `from` that `allowed(s)` lets it take, nearest to the target first.
template <class TAllowed>
TCustomSetOfSquares<23> KingSteps(int from, int to, TAllowed allowed)
{
    TCustomSetOfSquares<23> steps{};
    ForEachNeighbour(from, [&](int s) {
        if (allowed(s)) steps.Insert((unsigned char)s);
    });
    steps.sortByNearestTo((unsigned char)to);
    return steps;
}

// Puts the step to t on the path at depth d; a step next to the target ends the path with the
// target itself.
bool StepEndsPath(signed char* path, int d, int t, int to)
{
    path[d] = (signed char)t;
    if (KingDistance(t, to) > 1) return false;
    path[d + 1] = (signed char)to;
    return true;
}

}  // namespace

template <bool bCompletePath>
signed char TChessboard::IsThereBlackKingSafePathInternal(char depth, signed char* path, char from,
                                                          char target, signed char* attacked,
                                                          signed char* memo) const
{
    static_assert(!bCompletePath, "only the plain form exists");
    if (StopRequested(*this)) return KING_PATH_STOPPED;
    const int d = depth, to = (unsigned char)target;
    // Candidates: free of black pieces, not attacked, not on the path, no detour.
    const TCustomSetOfSquares<23> candidates = KingSteps((unsigned char)from, to, [&](int s) {
        if (m_arBoard[s] & BLACK) return false;
        if (attacked[s] == -1) {
            TLiftedByte king(*this, BlackKingSquare());
            attacked[s] = IsSquareAttackedByWhite_DontUsePositions<true>((char)(s & 7), (char)(s >> 3));
        }
        if (attacked[s]) return false;
        if (OnPath(path, d, s)) return false;
        for (int j = 0; j <= d - 2; ++j) {
            const int p = (unsigned char)path[j];
            const int distance = KingDistance(p, s);
            if (distance <= 1) return false;
            if (j > d - 3 || distance != 2) continue;
            TCustomSetOfSquares<23> between{};
            GetSquaresInBetween((unsigned char)p, (unsigned char)s, between);
            for (int k = 0; k < between.Size(); ++k) {
                const int q = between[k];
                if (m_arBoard[q] & BLACK) continue;
                if (attacked[q] == -1)
                    attacked[q] = IsSquareAttackedByWhite<true>((char)(q & 7), (char)(q >> 3));
                if (!attacked[q]) return false;
            }
        }
        return true;
    });
    for (int i = 0; i < candidates.Size(); ++i) {
        const int t = candidates[i];
        if (StepEndsPath(path, d, t, to)) return 1;
        if (memo[t] > 0) return (signed char)(memo[t] + 1);
        if (memo[t] == 0) continue;
        const signed char r = IsThereBlackKingSafePathInternal<bCompletePath>(
            (char)(d + 1), path, (char)t, target, attacked, memo);
        if (r == KING_PATH_STOPPED) return r;
        if (r >= 0) {
            memo[t] = r;
            return (signed char)(r + 1);
        }
        memo[t] = 0;
    }
    return -1;
}

template <bool bCompletePath>
signed char TChessboard::IsThereWhiteKingSafePathInternal(char depth, signed char* path, char from,
                                                          char target, signed char* attacked,
                                                          signed char* memo) const
{
    if (StopRequested(*this)) return KING_PATH_STOPPED;
    const int d = depth, to = (unsigned char)target;
    const TCustomSetOfSquares<23> candidates = KingSteps((unsigned char)from, to, [&](int s) {
        if (m_arBoard[s] & WHITE) return false;
        if (attacked[s] == -1) {
            TLiftedByte king(*this, WhiteKingSquare());
            attacked[s] = IsSquareAttackedByBlack<true>((char)(s & 7), (char)(s >> 3));
        }
        return !(attacked[s] || OnPath(path, d, s) || IsPosNearPath(path, d - 1, (char)s));
    });
    for (int i = 0; i < candidates.Size(); ++i) {
        const int t = candidates[i];
        if (StepEndsPath(path, d, t, to)) return 1;
        if (memo[t] == 0) continue;
        if (!bCompletePath && memo[t] == 1) return 1;
        const signed char r = IsThereWhiteKingSafePathInternal<bCompletePath>(
            (char)(d + 1), path, (char)t, target, attacked, memo);
        if (r == KING_PATH_STOPPED) return r;
        memo[t] = r;
        if (r == 1) return 1;
    }
    return 0;
}

bool TChessboard::IsPosNearPath(const signed char* path, int n, char square) const
{
    const int s = (unsigned char)square;
    for (int i = 0; i < n; ++i) {
        const int p = (unsigned char)path[i];
        const int distance = KingDistance(p, s);
        if (distance <= 1) return true;
        if (i == n - 1 || distance != 2) continue;
        TCustomSetOfSquares<23> between{};
        GetSquaresInBetween((unsigned char)p, (unsigned char)s, between);
        for (int k = 0; k < between.Size(); ++k) {
            const int q = between[k];
            if (!(m_arBoard[q] & WHITE) && !IsSquareAttackedByBlack<true>((char)(q & 7), (char)(q >> 3)))
                return true;
        }
    }
    return false;
}

unsigned char TChessboard::IsTherePathBetween(char fromFile, char fromRank, char toFile, char toRank,
                                              const signed char* map) const
{
    // Squares the map refuses are barred in the attack cache.
    signed char attacked[64], memo[64], path[66];
    for (int s = 0; s < 64; ++s) {
        attacked[s] = map[s] <= 0 ? 1 : -1;
        memo[s] = -1;
    }
    for (signed char& entry : path) entry = -1;
    const int from = Sq(fromFile, fromRank), to = Sq(toFile, toRank);
    path[0] = (signed char)from;
    const signed char r =
        IsThereWhiteKingSafePathInternal<true>(1, path, (char)from, (char)to, attacked, memo);
    if (r != 1) return 255;
    for (int i = 0; i < 66; ++i)
        if ((unsigned char)path[i] == to) return (unsigned char)i;
    return 255;
}

template signed char TChessboard::IsThereBlackKingSafePathInternal<false>(char, signed char*, char,
                                                                          char, signed char*,
                                                                          signed char*) const;
template signed char TChessboard::IsThereWhiteKingSafePathInternal<false>(char, signed char*, char,
                                                                          char, signed char*,
                                                                          signed char*) const;
template signed char TChessboard::IsThereWhiteKingSafePathInternal<true>(char, signed char*, char,
                                                                         char, signed char*,
                                                                         signed char*) const;
