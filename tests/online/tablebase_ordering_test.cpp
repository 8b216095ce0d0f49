#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "chess/online/lichess_client.h"
#include "chess/util/options.h"
#include "online/support/local_https_server.h"
#include "search/support/mate_problem.h"
#include "search/support/ordering_node.h"

namespace {

using TDetails = TChessboard::CLiChess::CLiChessPosDetails;
using test_support::KeyMoveText;
using test_support::SetUpMateProblem;

struct TSolve {
    std::set<std::string> keys;
    uint64_t nodes = 0;
};


// Solves the problem with the tablebase client pointed at `host`, the map empty at the start.
TSolve Solve(const std::string& fen, int moves, unsigned char mode, const std::string& host)
{
    TChessboard::s_liChess.Connect(host.c_str());
    TChessboard::CLiChess::ClearLichessCache();
    std::filesystem::create_directory("SavedTmpSyzygyData");
    TProblem problem;
    EXPECT_TRUE(SetUpMateProblem(problem, fen, moves));
    TChessboard& root = *problem.GetChessboard();
    const int plies = 2 * moves - 1;
    root.PrepareFindMate(plies, false, nullptr);
    problem.m_nSolutionMode = mode;
    const TChessboard position = root;
    TMoves<TMove> solutions;
    root.FindMate<false>(plies, &solutions, false, false, true, false, false, 1);
    TSolve out;
    for (const TMove& move : solutions) out.keys.insert(KeyMoveText(position, move));
    out.nodes = problem.m_nNodesTotal.load();
    TChessboard::s_liChess.Connect(test_support::OFFLINE_TABLEBASE_HOST);
    TChessboard::CLiChess::ClearLichessCache();
    return out;
}

// An answer for White to move in which each listed move leads to Black being mated in the
// given number of plies, and every other listed move draws.
std::string Answer(const std::vector<std::pair<std::string, int>>& mates, const std::vector<std::string>& draws)
{
    std::string text = R"({"dtz":1,"dtm":1,"category":"win","moves":[)";
    for (const auto& [uci, dtm] : mates)
        text += R"({"uci":")" + uci + R"(","dtz":-1,"dtm":-)" + std::to_string(dtm) + R"(,"category":"loss"},)";
    for (const std::string& uci : draws) text += R"({"uci":")" + uci + R"(","dtz":0,"dtm":null,"category":"draw"},)";
    if (text.back() == ',') text.pop_back();
    return text + "]}";
}

class TablebaseOrdering : public ::testing::Test {
protected:
    void SetUp() override { g_nOptionLichessLevels = 1; }
    void TearDown() override { g_nOptionLichessLevels = 1; }
};

// The tablebase's mate is searched first: one solution is found with fewer nodes, and the key
// is the same as without the tablebase.
TEST_F(TablebaseOrdering, MateNamedByTheTablebaseIsSearchedFirst)
{
    const char* fen = "8/p7/8/3k4/8/8/8/R3K2R w - - 0 1";
    const TLocalHttpsServer& server = TLocalHttpsServer::Get();
    TProblem scratch;
    ASSERT_TRUE(SetUpMateProblem(scratch, fen, 7));
    scratch.GetChessboard()->PrepareFindMate(13, false, nullptr);
    server.SetAnswer(TablebaseKey(*scratch.GetChessboard()), Answer({{"a1a5", 9}}, {}));

    const TSolve down = Solve(fen, 7, SM_ONE_SOLUTION, test_support::OFFLINE_TABLEBASE_HOST);
    const TSolve up = Solve(fen, 7, SM_ONE_SOLUTION, server.Host());
    // (226,270 and 16,094 nodes when this was written.)
    EXPECT_EQ(up.keys, std::set<std::string>{"Ra1-a5"});
    EXPECT_EQ(down.keys.size(), 1u);
    EXPECT_LT(up.nodes, down.nodes);
}

// A tablebase that names a mate the position does not have changes nothing: the search does
// not take its word, and the keys are those found with the service down.
TEST_F(TablebaseOrdering, MateTheSearchCannotProveIsNotReported)
{
    const char* fen = "8/p7/8/4k3/8/8/8/KQ6 w - - 0 1";
    const TLocalHttpsServer& server = TLocalHttpsServer::Get();
    TProblem scratch;
    ASSERT_TRUE(SetUpMateProblem(scratch, fen, 7));
    scratch.GetChessboard()->PrepareFindMate(13, false, nullptr);
    server.SetAnswer(TablebaseKey(*scratch.GetChessboard()), Answer({{"b1b5", 10}}, {"b1b2"}));
    for (unsigned char mode : {SM_ONE_SOLUTION, SM_ALL_SOLUTIONS}) {
        const TSolve down = Solve(fen, 7, mode, test_support::OFFLINE_TABLEBASE_HOST);
        const TSolve up = Solve(fen, 7, mode, server.Host());
        EXPECT_TRUE(down.keys.empty());
        EXPECT_EQ(up.keys, down.keys);
    }
}

// Below the root White's ranking takes the tablebase's distance to the next zeroing move into
// account: a move with dtz t moves by t - 5 against the ranking it gets without the tablebase.
TEST_F(TablebaseOrdering, WinningDistanceMovesTheRankingOfTheCriteria)
{
    using test_support::SquareMove;
    const TLocalHttpsServer& server = TLocalHttpsServer::Get();
    const TMove quick = SquareMove("a2", "a4"), slow = SquareMove("a1", "b1");
    // Both moves win, of unknown length, one dtz 1 and the other 20.
    const std::string answer = R"({"dtz":1,"dtm":null,"category":"win","moves":[)"
                               R"({"uci":"a2a4","dtz":-1,"dtm":null,"category":"loss"},)"
                               R"({"uci":"a1b1","dtz":-20,"dtm":null,"category":"loss"}]})";
    const auto rankings = [&](const std::string& host, const char* placement, uint32_t heuristics) {
        TChessboard::s_liChess.Connect(host.c_str());
        TChessboard::CLiChess::ClearLichessCache();
        std::filesystem::create_directory("SavedTmpSyzygyData");
        g_nOptionLichessLevels = 4;
        test_support::TOrderingNode t(placement, 17);
        t.node.m_nSpecialHeuristics = heuristics;
        server.SetAnswer(TablebaseKey(t.node), answer);
        TMove moves[] = {quick, slow};
        int mate = 0;
        unsigned char best = 0;
        EXPECT_EQ(t.node.SortWhiteMoves(2, moves, mate, best, true, nullptr), 2);
        std::map<std::string, int> out;
        for (const TMove& m : moves) out[m == quick ? "quick" : "slow"] = heuristics ? (unsigned char)m.ranking : m.ranking;
        TChessboard::s_liChess.Connect(test_support::OFFLINE_TABLEBASE_HOST);
        TChessboard::CLiChess::ClearLichessCache();
        return out;
    };
    const char* pawns = "8/8/8/5k2/8/8/P4p2/K7";
    const auto down = rankings(test_support::OFFLINE_TABLEBASE_HOST, pawns, 0);
    const auto up = rankings(server.Host(), pawns, 0);
    EXPECT_EQ(up.at("quick") - down.at("quick"), 1 - 5);
    EXPECT_EQ(up.at("slow") - down.at("slow"), 20 - 5);

    // Ranked by the replies (the forced-mate search), the count is multiplied by (t + 1) / 4:
    // 0 for dtz 1, 5 for dtz 20.
    const char* rook = "8/8/8/5k2/8/8/P4p2/K6R";
    const auto countedDown = rankings(test_support::OFFLINE_TABLEBASE_HOST, rook, TChessboard::SH_FINDFORCEDMATE);
    const auto countedUp = rankings(server.Host(), rook, TChessboard::SH_FINDFORCEDMATE);
    EXPECT_GT(countedDown.at("quick"), 0);
    EXPECT_EQ(countedUp.at("quick"), 0);
    EXPECT_EQ(countedUp.at("slow"), std::min(253, 5 * countedDown.at("slow")));
}

// The mating filter: the mates within the remaining plies first, then the wins of unknown
// length; an answer without either drops only its draws and its late mates.
TEST(TablebaseFilters, MatingMovesFirstAndWhatIsDropped)
{
    using test_support::SquareMove;
    test_support::TOrderingNode t("6k1/8/6K1/8/8/8/8/R7", 5);
    const TMove a2 = SquareMove("a1", "a2"), a8 = SquareMove("a1", "a8"), f6 = SquareMove("g6", "f6"),
                h6 = SquareMove("g6", "h6"), g5 = SquareMove("g6", "g5");
    const TChessboard::TLiChessMoveMap verdicts{
        {0, {{f6, 255}}}, {3, {{a2, 255}}}, {9, {{h6, 255}}}, {0x7FFF, {{a8, 255}}}, {0x8000, {{g5, 255}}}};
    TMove moves[] = {f6, a8, h6, a2, g5};
    const uint64_t r = t.node.FilterOutNonMatingMoves(moves, 5, verdicts);
    EXPECT_EQ((uint32_t)r, 2u);
    EXPECT_EQ(r >> 32, 1u);
    EXPECT_EQ(moves[0], a2);
    EXPECT_EQ(moves[1], a8);

    const TChessboard::TLiChessMoveMap lost{{0, {{f6, 255}}}, {0x8005, {{a2, 255}}}};
    TMove some[] = {a2, f6, a8};
    const uint64_t q = t.node.FilterOutNonMatingMoves(some, 3, lost);
    EXPECT_EQ((uint32_t)q, 2u);
    EXPECT_EQ(q >> 32, 0u);
    EXPECT_EQ(some[0], a2);
    EXPECT_EQ(some[1], a8);
}

}  // namespace
