// The solution description at a deep white node, with the tablebase's answers served by the
// local server: a mate the tablebase knows to be shorter than the line ends the node with the
// tablebase's move and its bound; a node the tablebase decided is still given its continuation.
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

// A working directory without register files (no register covers a position) and the
// tablebase client on the local server, with an empty cache; both are put back afterwards.
class SolutionDescriptionTablebase : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory("SavedTmpSyzygyData");
        g_nOptionLichessLevels = 1;
        TChessboard::s_liChess.Connect(m_server.Host().c_str());
        TChessboard::CLiChess::ClearLichessCache();
    }
    void TearDown() override
    {
        TChessboard::s_liChess.Connect(test_support::OFFLINE_TABLEBASE_HOST);
        TChessboard::CLiChess::ClearLichessCache();
        g_nOptionLichessLevels = m_nLevels;
    }

    // The problem of the position as a mate in eight: 15 plies at the root, deep enough for the
    // tablebase filter; the description goes `moves` moves deep.
    TChessboard& SetUpRoot(const char* fen, int moves)
    {
        EXPECT_TRUE(test_support::SetUpMateProblem(m_problem, fen, 8));
        TChessboard& root = *m_problem.GetChessboard();
        root.PrepareFindMate(15, false, nullptr);
        m_problem.m_nSolutionDetailsMoves = moves;
        return root;
    }

    test_support::TRegisterWorkDir m_dir;
    const TLocalHttpsServer& m_server = TLocalHttpsServer::Get();
    const int16_t m_nLevels = g_nOptionLichessLevels;
    TProblem m_problem;
};

// King and rook against king.
TEST_F(SolutionDescriptionTablebase, MateShorterThanTheLineEndsTheNodeWithTheTablebasesMove)
{
    TChessboard& root = SetUpRoot("8/8/8/4k3/8/8/8/R3K3 w - - 0 1", 20);
    // Ra1-a4 mates in five moves (nine plies), Ke1-d2 draws.
    m_server.SetAnswer(TablebaseKey(root),
                       R"({"dtz":1,"dtm":9,"category":"win","moves":[)"
                       R"({"uci":"e1d2","dtz":0,"dtm":null,"category":"draw"},)"
                       R"({"uci":"a1a4","dtz":-8,"dtm":-8,"category":"loss"}]})");
    const int served = m_server.RequestCount();
    std::string text;
    const char result = m_problem.PrepareSolutionDescription(&root, text);
    EXPECT_EQ(m_server.RequestCount(), served + 1);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(text, " 1. Ra1-a4 (#5 or fewer)");
}

// The tablebase decides the node when its answer leaves out a move, here one that draws; none
// of the winning moves mates sooner than the line. With no register to prove a continuation,
// the node is searched and its continuation written all the same. Queen and king against king,
// a mate in four (Qa1-a7 or Qa1-g1, and in no fewer), the line ending after White's move.
TEST_F(SolutionDescriptionTablebase, ANodeTheTablebaseDecidedIsSearchedForItsContinuation)
{
    TChessboard& root = SetUpRoot("7k/8/8/8/3K4/8/8/Q7 w - - 0 1", 1);
    m_server.SetAnswer(TablebaseKey(root),
                       R"({"dtz":1,"dtm":null,"category":"win","moves":[)"
                       R"({"uci":"a1a7","dtz":-1,"dtm":null,"category":"loss"},)"
                       R"({"uci":"a1g1","dtz":-1,"dtm":null,"category":"loss"},)"
                       R"({"uci":"d4e5","dtz":0,"dtm":null,"category":"draw"}]})");
    std::string text;
    const char result = m_problem.PrepareSolutionDescription(&root, text);
    EXPECT_EQ(result, 1);
    // The search, as the tablebase steers it, names one of the two winning moves.
    EXPECT_TRUE(text == " 1. Qa1-a7" || text == " 1. Qa1-g1") << text;
}

}  // namespace
