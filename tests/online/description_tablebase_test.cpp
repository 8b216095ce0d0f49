// The solution description at a deep white node: a mate the tablebase knows to be shorter than
// the line ends the node with the tablebase's move and its bound, served by the local server.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "chess/online/lichess_client.h"
#include "chess/problems/problem.h"
#include "chess/util/options.h"
#include "online/support/local_https_server.h"
#include "registers/support/global_register_test_support.h"
#include "search/support/mate_problem.h"

namespace {

// King and rook against king as a mate in eight: the root has 15 plies, deep enough for the
// tablebase filter; no register covers it (the working directory has no register files).
TEST(SolutionDescriptionTablebase, MateShorterThanTheLineEndsTheNodeWithTheTablebasesMove)
{
    test_support::TRegisterWorkDir dir;
    std::filesystem::create_directory("SavedTmpSyzygyData");
    const TLocalHttpsServer& server = TLocalHttpsServer::Get();
    const int16_t levels = g_nOptionLichessLevels;
    g_nOptionLichessLevels = 1;
    TChessboard::s_liChess.Connect(server.Host().c_str());
    TChessboard::CLiChess::ClearLichessCache();

    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/8/8/4k3/8/8/8/R3K3 w - - 0 1", 8));
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(15, false, nullptr);
    problem.m_nSolutionDetailsMoves = 20;
    // Ra1-a4 mates in five moves (nine plies), Ke1-d2 draws.
    server.SetAnswer(TablebaseKey(root),
                     R"({"dtz":1,"dtm":9,"category":"win","moves":[)"
                     R"({"uci":"e1d2","dtz":0,"dtm":null,"category":"draw"},)"
                     R"({"uci":"a1a4","dtz":-8,"dtm":-8,"category":"loss"}]})");
    const int served = server.RequestCount();
    std::string text;
    const char result = problem.PrepareSolutionDescription(&root, text);

    TChessboard::s_liChess.Connect(test_support::OFFLINE_TABLEBASE_HOST);
    TChessboard::CLiChess::ClearLichessCache();
    g_nOptionLichessLevels = levels;
    EXPECT_EQ(server.RequestCount(), served + 1);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(text, " 1. Ra1-a4 (#5 or fewer)");
}

// The tablebase decides the node when its answer leaves out a move, here one that draws; none
// of the winning moves mates sooner than the line. With no register to prove a continuation,
// the node is searched and its continuation written all the same. Queen and king against king,
// a mate in four (Qa1-a7 or Qa1-g1 and in no fewer) set as a mate in eight: 15 plies at the
// root, deep enough for the tablebase.
TEST(SolutionDescriptionTablebase, ANodeTheTablebaseDecidedIsSearchedForItsContinuation)
{
    test_support::TRegisterWorkDir dir;
    std::filesystem::create_directory("SavedTmpSyzygyData");
    const TLocalHttpsServer& server = TLocalHttpsServer::Get();
    const int16_t levels = g_nOptionLichessLevels;
    g_nOptionLichessLevels = 1;
    TChessboard::s_liChess.Connect(server.Host().c_str());
    TChessboard::CLiChess::ClearLichessCache();

    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "7k/8/8/8/3K4/8/8/Q7 w - - 0 1", 8));
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(15, false, nullptr);
    // The line ends after White's move: the continuation alone is written.
    problem.m_nSolutionDetailsMoves = 1;
    server.SetAnswer(TablebaseKey(root),
                     R"({"dtz":1,"dtm":null,"category":"win","moves":[)"
                     R"({"uci":"a1a7","dtz":-1,"dtm":null,"category":"loss"},)"
                     R"({"uci":"a1g1","dtz":-1,"dtm":null,"category":"loss"},)"
                     R"({"uci":"d4e5","dtz":0,"dtm":null,"category":"draw"}]})");
    std::string text;
    const char result = problem.PrepareSolutionDescription(&root, text);

    TChessboard::s_liChess.Connect(test_support::OFFLINE_TABLEBASE_HOST);
    TChessboard::CLiChess::ClearLichessCache();
    g_nOptionLichessLevels = levels;
    EXPECT_EQ(result, 1);
    // The search, as the tablebase steers it, names one of the two winning moves.
    EXPECT_TRUE(text == " 1. Qa1-a7" || text == " 1. Qa1-g1") << text;
}

}  // namespace
