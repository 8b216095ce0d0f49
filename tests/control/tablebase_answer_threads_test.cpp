// The window's handler of the online tablebase's answers (LiChessCallDone): an answer arrives
// on its look-up's thread while the GUI thread owns the shown board, so it is compared with the
// board shown when the GUI thread serves it, and no look-up thread reads that board.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "chess/control/engine_callbacks.h"
#include "chess/problems/problem.h"
#include "control/support/fake_gui.h"
#include "search/support/mate_problem.h"

namespace {

// The tablebase key of a board's position: its FEN code with every blank written as '_'.
std::string KeyOf(const TChessboard& board)
{
    std::string key = board.GetFENCode(false);
    for (char& c : key)
        if (c == ' ') c = '_';
    return key;
}

class TablebaseAnswers : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_support::InstallFakeGui(m_gui);
        ASSERT_TRUE(test_support::SetUpMateProblem(m_first, "7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2));
        ASSERT_TRUE(test_support::SetUpMateProblem(m_second, "8/8/8/3k4/8/8/1P6/KQ3r2 w - - 0 1", 3));
    }
    void TearDown() override
    {
        g_pCurrentChessboard = nullptr;
        test_support::UninstallFakeGui();
    }
    // The canvas refreshes made so far, on the GUI thread (served requests included).
    int Refreshes()
    {
        std::lock_guard lock(m_gui.mutex);
        return m_gui.canvasRefreshes;
    }
    static void AnswerOnALookupThread(const std::string& key)
    {
        std::thread([&key] { LiChessCallDone(key.c_str(), 1); }).join();
    }

    test_support::TFakeGui m_gui;
    TProblem m_first{nullptr}, m_second{nullptr};
};

TEST_F(TablebaseAnswers, AreComparedWithTheBoardShownWhenTheGuiThreadServesThem)
{
    TChessboard& first = *m_first.GetChessboard();
    TChessboard& second = *m_second.GetChessboard();
    const std::string firstKey = KeyOf(first), secondKey = KeyOf(second);

    // The second position's answer arrives while the first is shown, and the second is shown
    // by the time the GUI thread serves it: it repaints.
    g_pCurrentChessboard = &first;
    AnswerOnALookupThread(secondKey);
    g_pCurrentChessboard = &second;
    test_support::ServeFakeGuiPosts();
    EXPECT_EQ(Refreshes(), 1);

    // The first position's answer arrives while it is shown, but another board is shown when
    // it is served: nothing to repaint.
    g_pCurrentChessboard = &first;
    AnswerOnALookupThread(firstKey);
    g_pCurrentChessboard = &second;
    test_support::ServeFakeGuiPosts();
    EXPECT_EQ(Refreshes(), 1);

    // Answers keep arriving while the GUI thread edits the shown board, as position setting
    // does (under ThreadSanitizer a look-up thread that read the board would be reported).
    g_pCurrentChessboard = &first;
    std::atomic<bool> done{false};
    std::thread lookups([&] {
        for (int i = 0; i < 2000; ++i) LiChessCallDone(firstKey.c_str(), 1);
        done = true;
    });
    int knight = 0;
    while (first.m_arBoard[knight] != BN) ++knight;
    for (int i = 0; !done.load(); ++i) {
        first.m_arBoard[knight] = (i & 1) ? BN : 0;
        test_support::ServeFakeGuiPosts();
    }
    lookups.join();
    first.m_arBoard[knight] = BN;
    test_support::ServeFakeGuiPosts();
}

}  // namespace
