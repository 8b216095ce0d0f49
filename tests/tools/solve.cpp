// solve: finds every key move of a direct mate problem with the engine's mate search.
//
//   solve "<FEN>" <moves> [<threads> [<levels> [<scheduler levels>]]]
//
// White must be to move. Prints each key move on its own line in long notation, sorted ("Ra1-a8",
// "c7-c8Q", "e5:d6", "0-0"), or "no solution", then the elapsed milliseconds on the last
// line. A refused position prints "error:" and the reason. With <threads> above 1 the key
// moves are searched by that many workers of the key-move pool, else on one thread. <levels>
// sets the problem's multithreading levels (default: the option's value, 1) and <scheduler
// levels> its time-slice scheduler levels (default 0 here: a solve that does not depend on the
// clock). With <levels> given, the numbers of level threads and scheduled threads started are
// written to the error stream.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "../search/support/mate_problem.h"
#include "../search/support/solve_on_threads.h"
#include "chess/search/threads/key_move_pool.h"
#include "chess/search/threads/level_threads.h"
#include "chess/search/threads/scheduler.h"

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 6) {
        std::printf("usage: solve \"<FEN>\" <moves> [<threads> [<levels> [<scheduler levels>]]]\n");
        return 2;
    }
    const int moves = std::atoi(argv[2]);
    if (moves < 1 || moves > TChessboard::MAX_STIPULATION_MOVES) {
        std::printf("error: the number of moves must be 1 to %d\n", TChessboard::MAX_STIPULATION_MOVES);
        return 2;
    }
    TProblem problem;
    std::string refusal;
    if (!test_support::SetUpMateProblem(problem, argv[1], moves, &refusal)) {
        std::printf("error: %s\n", refusal.c_str());
        return 1;
    }
    TChessboard& root = *problem.GetChessboard();
    const int plies = 2 * moves - 1;
    const int threads = argc > 3 ? std::atoi(argv[3]) : 1;
    if (threads < 1 || threads > 64) {
        std::printf("error: the number of threads must be 1 to 64\n");
        return 2;
    }
    try {
        root.PrepareFindMate(plies, false, nullptr);
    } catch (const ChessException& e) {
        std::printf("error: %s\n", e.what());
        return 1;
    }
    problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
    if (argc > 4) problem.m_nMultithreadingLevels = (unsigned char)std::clamp(std::atoi(argv[4]), 0, 9);
    problem.m_nSchedulerLevels = (unsigned char)(argc > 5 ? std::clamp(std::atoi(argv[5]), 0, 9) : 0);
    if (problem.m_nSchedulerLevels == 0) problem.m_bCustomScheduler = 0;
    const TChessboard position = root;

    const auto start = std::chrono::steady_clock::now();
    TMoves<TMove> solutions;
    test_support::FindMateOnThreads(root, plies, threads, solutions);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);

    if (argc > 4)
        std::fprintf(stderr, "level threads: %llu, scheduled threads: %llu\n",
                     (unsigned long long)g_nLevelThreadsStarted.load(),
                     (unsigned long long)TChessboard::TScheduler::s_nStartedThreads.load());
    if (solutions.empty()) std::printf("no solution\n");
    // Sorted: workers find the key moves in no fixed order.
    std::set<std::string> keys;
    for (const TMove& move : solutions) keys.insert(test_support::KeyMoveText(position, move));
    for (const std::string& key : keys) std::printf("%s\n", key.c_str());
    std::printf("%lld\n", (long long)elapsed.count());
    return 0;
}
