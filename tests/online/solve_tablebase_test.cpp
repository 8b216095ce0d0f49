// The solving driver and the tablebase: a long problem with few men reads its cache file
// before it asks about its position; a batch run (no window) empties the problem's temporary
// register, the global registers and the tablebase answers in memory, so that a look-up that
// failed before it is asked again; a run from the window keeps all three.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "chess/online/lichess_client.h"
#include "chess/problems/problem.h"
#include "chess/util/options.h"
#include "online/support/local_https_server.h"
#include "registers/support/global_register_test_support.h"
#include "search/support/mate_problem.h"

namespace {

// Five men: Rc3-c8 mates in two.
const char* const kRookKey = "7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1";

// A register of another material (king and rook against king), installed before the solve.
void InstallRookRegister(TGlobalRegisters& registry)
{
    auto* reg = new TGlobalRegister(test_support::TypeCode("R"));
    reg->m_pData = static_cast<unsigned char*>(std::calloc(reg->GetDataSize(), 1));
    reg->m_nDataBytes = reg->GetDataSize();
    registry.InstallRegister(reg);
    registry.ReleasePin(reg);
}

// A mate in eight (15 plies) asks about its position only after reading its cache file: the
// answer the file holds is used without a request, though the server has none by now.
TEST(SolvingDriver, ALongProblemReadsItsCacheFileBeforeAskingTheServer)
{
    const TLocalHttpsServer& server = TLocalHttpsServer::Get();
    const int16_t savedLevels = g_nOptionLichessLevels;
    g_nOptionLichessLevels = 1;
    std::filesystem::create_directory("SavedTmpSyzygyData");
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, kRookKey, 8));
    problem.m_bFixedThreadCount = 1;  // no question about more threads
    TChessboard& root = *problem.GetChessboard();
    TChessboard::s_liChess.Connect(server.Host().c_str());
    TChessboard::CLiChess::ClearLichessCache();
    const std::string key = TablebaseKey(root);
    server.SetAnswer(key, R"({"dtm":3,"category":"win","moves":[{"uci":"c3c8","dtm":-2,"category":"loss"}]})");
    root.CheckPositionInLichessDatabase<false>(nullptr);
    ASSERT_TRUE(std::filesystem::exists(TChessboardId(root.m_arBoard).GetLichessCacheFileName()));
    server.SetAnswer(key, "");
    TChessboard::CLiChess::ClearLichessCache();

    const int requests = server.RequestCount();
    const TMoves<TMove> keys = problem.Solve(1, nullptr, false, nullptr, nullptr, 0, false, nullptr, nullptr);
    EXPECT_FALSE(keys.empty());
    const auto details = TChessboard::CLiChess::TryGetLichessPosDetails(&root);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->moveCount, 1);
    EXPECT_EQ(server.RequestCount(), requests);
    TChessboard::s_liChess.Connect(test_support::OFFLINE_TABLEBASE_HOST);
    TChessboard::CLiChess::ClearLichessCache();
    g_nOptionLichessLevels = savedLevels;
}

TEST(BatchRuns, LeaveNoRegisterOrTablebasePlaceholderForTheNextRun)
{
    const TLocalHttpsServer& server = TLocalHttpsServer::Get();
    const int16_t savedLevels = g_nOptionLichessLevels;
    g_nOptionLichessLevels = 1;
    for (const unsigned long window : {0ul, 1ul}) {
        const bool batch = window == 0;
        SCOPED_TRACE(batch ? "batch run" : "window run");
        test_support::TRegisterWorkDir dir(false);
        std::filesystem::create_directory("SavedTmpSyzygyData");
        InstallRookRegister(dir.m_registry);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, kRookKey, 5));
        TChessboard& root = *problem.GetChessboard();
        TChessboard::s_liChess.Connect(server.Host().c_str());
        TChessboard::CLiChess::ClearLichessCache();
        // The service fails on the position: its placeholder goes into the map.
        const std::string key = TablebaseKey(root);
        server.SetAnswer(key, "");
        root.CheckPositionInLichessDatabase<false>(nullptr);
        const auto failed = TChessboard::CLiChess::TryGetLichessPosDetails(&root);
        ASSERT_NE(failed, nullptr);
        ASSERT_EQ(failed->moveCount, -1);

        std::fflush(stdout);
        const TMoves<TMove> keys = problem.Solve(window, nullptr, false, nullptr, nullptr, 0, false, nullptr, nullptr);
        std::fflush(stdout);
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(problem.m_tempRegister.GetElementsCount() == 0, batch);
        EXPECT_EQ(dir.m_registry.IsKnown(test_support::TypeCode("R")), !batch);
        EXPECT_EQ(TChessboard::CLiChess::TryGetLichessPosDetails(&root) == nullptr, batch);

        // The service answers now: after a batch run the position is asked again.
        server.SetAnswer(key, R"({"dtm":3,"category":"win","moves":[]})");
        const int requests = server.RequestCount();
        root.CheckPositionInLichessDatabase<false>(nullptr);
        EXPECT_EQ(server.RequestCount(), requests + (batch ? 1 : 0));
        const auto details = TChessboard::CLiChess::TryGetLichessPosDetails(&root);
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(details->moveCount == -1, !batch);
        server.SetAnswer(key, "");
        TChessboard::s_liChess.Connect(test_support::OFFLINE_TABLEBASE_HOST);
        TChessboard::CLiChess::ClearLichessCache();
    }
    g_nOptionLichessLevels = savedLevels;
}

}  // namespace
