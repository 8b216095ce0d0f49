// solve: finds every key move of a direct mate problem with the engine's mate search.
//
//   solve "<FEN>" <moves> [<threads>]
//
// White must be to move. Prints each key move on its own line in long notation ("Ra1-a8",
// "c7-c8Q", "e5:d6", "0-0"), or "no solution", then the elapsed milliseconds on the last
// line. A refused position prints "error:" and the reason. The search runs on one thread.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../search/support/mate_problem.h"

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::printf("usage: solve \"<FEN>\" <moves> [<threads>]\n");
        return 2;
    }
    const int moves = std::atoi(argv[2]);
    if (moves < 1 || moves > TChessboard::MAX_STIPULATION_MOVES) {
        std::printf("error: the number of moves must be 1 to %d\n", TChessboard::MAX_STIPULATION_MOVES);
        return 2;
    }
    TProblem problem;
    if (!test_support::SetUpMateProblem(problem, argv[1], moves)) {
        std::printf("error: invalid FEN code (White must be to move)\n");
        return 1;
    }
    TChessboard& root = *problem.GetChessboard();
    const int plies = 2 * moves - 1;
    try {
        root.PrepareFindMate(plies, false, nullptr);
    } catch (const ChessException& e) {
        std::printf("error: %s\n", e.what());
        return 1;
    }
    problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
    const TChessboard position = root;

    const auto start = std::chrono::steady_clock::now();
    TMoves<TMove> solutions;
    root.FindMate<false>(plies, &solutions, false, false, true, false, false, 1);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);

    if (solutions.empty()) std::printf("no solution\n");
    for (const TMove& move : solutions)
        std::printf("%s\n", test_support::KeyMoveText(position, move).c_str());
    std::printf("%lld\n", (long long)elapsed.count());
    return 0;
}
