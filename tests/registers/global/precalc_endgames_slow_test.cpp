// Endgame problems solved with and without the precalculated data that tarnwick-precalc
// generates: the same key sets (those of the plain minimax solver), the node counts and times
// of both written to the test's output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "chess/registers/global/precalc_generation.h"
#include "registers/support/global_register_test_support.h"
#include "search/support/brute_force_mate.h"
#include "search/support/mate_problem.h"

using test_support::TRegisterWorkDir;

namespace {

// The data files of KQK, KRK and KPK and the types KPK reads, generated once.
const std::map<std::string, std::vector<unsigned char>>& EndgameFiles()
{
    static const std::map<std::string, std::vector<unsigned char>> files = [] {
        std::map<std::string, std::vector<unsigned char>> out;
        TRegisterWorkDir dir;
        TProblem problem;
        TPrecalcRequest request;
        request.types = {"Q", "R", "P"};
        request.threads = 2;
        EXPECT_EQ(GeneratePrecalcTypes(request, problem, stdout), 0);
        for (const char* type : {"Q", "R", "B", "N", "P"})
            out[std::string("Precalc/") + type + ".precalc.lz4"] =
                TRegisterWorkDir::ReadFile(std::string("Precalc/") + type + ".precalc.lz4");
        return out;
    }();
    return files;
}

}  // namespace

TEST(PrecalcEndgames, SolvedWithAndWithoutTheDataToTheSameKeys)
{
    struct TEndgame {
        const char* fen;
        int moves;
    };
    // Positions of the generated data with their mate lengths (KQK 10 and 8, KRK 12, KPK 9 and
    // 12), and one of four men whose pawn is no type of the data.
    const TEndgame endgames[] = {
        {"8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", 10}, {"8/8/8/8/8/6k1/1K6/Q7 w - - 0 1", 8},
        {"8/8/8/8/8/1k6/8/R2K4 w - - 0 1", 12}, {"8/8/8/8/P7/2K5/8/k7 w - - 0 1", 9},
        {"8/8/8/8/8/8/P1K5/k7 w - - 0 1", 12},  {"8/8/8/8/8/6k1/PK6/Q7 w - - 0 1", 8},
    };
    const auto& files = EndgameFiles();
    for (const TEndgame& endgame : endgames) {
        SCOPED_TRACE(endgame.fen);
        std::set<std::string> keys[2];
        uint64_t nodes[2] = {};
        double seconds[2] = {};
        for (int withData = 0; withData < 2; ++withData) {
            TRegisterWorkDir dir;
            if (withData)
                for (const auto& [name, bytes] : files) TRegisterWorkDir::WriteFile(name, bytes);
            TProblem problem;
            ASSERT_TRUE(test_support::SetUpMateProblem(problem, endgame.fen, endgame.moves));
            const auto start = std::chrono::steady_clock::now();
            keys[withData] = test_support::FindKeyMoves(problem, endgame.moves);
            seconds[withData] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            nodes[withData] = problem.m_nNodesTotal.load();
        }
        EXPECT_FALSE(keys[0].empty());
        EXPECT_EQ(keys[0], keys[1]);
        if (endgame.moves <= 10) {
            EXPECT_EQ(keys[1], BruteForceKeyMovesWithTable(endgame.fen, endgame.moves));
        }
        std::printf("#%d %s: without the data %llu nodes %.2f s, with it %llu nodes %.2f s, %zu keys\n",
                    endgame.moves, endgame.fen, (unsigned long long)nodes[0], seconds[0],
                    (unsigned long long)nodes[1], seconds[1], keys[1].size());
    }
}
