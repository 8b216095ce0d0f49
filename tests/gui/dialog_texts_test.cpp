// The texts of the dialogs' labels: the zugzwang moves, the quick or safe mode note, the
// single-queen-mate squares, the relaxation passes of the heuristics and the memory quotas;
// and the temporary register's answer in the status bar.

#include "chess/gui/dialog_texts.h"
#include "chess/gui/options_dialog.h"
#include "chess/gui/precalc_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "chess/control/engine_callbacks.h"
#include "chess/problems/problem.h"
#include "chess/registers/temporary/aggregated_register.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/options.h"
#include "search/support/mate_problem.h"

namespace {

using B = TChessboard;

// A problem whose own board is the position, White to move, as the root of a search.
struct TDialogBoard {
    TProblem problem;
    TChessboard& node;
    explicit TDialogBoard(const char* fen, int moves = 5) : node(*problem.GetChessboard())
    {
        EXPECT_TRUE(test_support::SetUpMateProblem(problem, fen, moves)) << fen;
        node.PrepareFindMate(static_cast<uint16_t>(2 * moves - 1), false, nullptr);
    }
};

int Count(const std::wstring& text, const std::wstring& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(DialogTexts, ZugzwangMovesQuickModeAndQueenMateSquares)
{
    TDialogBoard d("4k3/8/8/8/8/8/p7/R3K2R w - - 0 1");
    EXPECT_EQ(GetZugzwangInfo(&d.node), L"");
    TCustomSetOfSquares<23> squares;
    d.problem.RegisterZugzwangPosition(&d.node, TMove{7, 15, 0, 0}, squares);  // Rh1-h2
    d.problem.RegisterZugzwangPosition(&d.node, TMove{0, 8, 0, 0}, squares);   // Ra1:a2
    EXPECT_EQ(GetZugzwangInfo(&d.node), L"Ra1:a2 Rh1-h2");

    const bool quick = g_bOptionAddRepPosToRegister;
    d.problem.m_bSafeMode = 0;
    EXPECT_EQ(GetQuickModeInfo(&d.node), L"> Quick Mode implicit heuristics ON\n(see Options)");
    d.problem.m_bSafeMode = 1;
    g_bOptionAddRepPosToRegister = true;
    EXPECT_EQ(GetQuickModeInfo(&d.node), L"> Safe Mode forced by engine");
    g_bOptionAddRepPosToRegister = false;
    EXPECT_EQ(GetQuickModeInfo(&d.node), L"> Safe Mode (Quick Mode heuristics is OFF)");
    g_bOptionAddRepPosToRegister = quick;

    unsigned char* targets = d.node.GetThreadInfo().m_arSingleQueenMateTargets;
    const unsigned char c7 = 50, b6 = 41, h8 = 63;
    const unsigned char cases[][4] = {{c7, b6, 255, h8}, {255, c7, b6, h8}, {c7, b6, h8, 0}};
    const char* expected[] = {"c7, b6", "", "c7, b6, h8, a1"};
    for (int i = 0; i < 3; ++i) {
        std::copy(cases[i], cases[i] + 4, targets);
        EXPECT_EQ(GetSingleQueenMateInfo(&d.node), expected[i]) << i;
    }
}

// The passes are the first one and one per relaxation step, lettered from b, as many as the
// relaxation counts; a time-dependent step is starred and explained once at the end.
TEST(DialogTexts, RelaxationOrderListsEveryPassTheRelaxationWillRun)
{
    {
        TDialogBoard d("4k3/8/8/8/8/8/8/R3K2R w - - 0 1");
        EXPECT_EQ(HeuristicsRelaxationOrderText(d.node), L"");
        d.node.m_nSpecialHeuristics =
            B::SH_SWEEPINGWHITEROOK | B::SH_ZUGZWANG | B::SH_ONECOLORPLAYPOSSIBLE | B::SH_KEEPKINGNEARCORNER;
        d.node.m_nHeuristicsParams = d.node.CalcHeuristicsParams<false>();
        const std::string first = TChessboard::GetHeuristicsDesc(&d.node, true);
        ASSERT_EQ(d.node.GetTotalRelaxationCount(false), std::make_pair(3, 0));
        const uint8_t steps = d.node.GetThreadInfo().m_nRelaxationSteps;
        const std::wstring text = HeuristicsRelaxationOrderText(d.node);
        EXPECT_EQ(text.rfind(L"Pass 1: " + std::wstring(first.begin(), first.end()) + L"\n\nPass 1b: ", 0), 0u);
        EXPECT_EQ(Count(text, L"\n\nPass 1"), 3);
        EXPECT_NE(text.find(L"\n\nPass 1d: "), std::wstring::npos);
        EXPECT_EQ(text.find(L"*"), std::wstring::npos);
        EXPECT_EQ(d.node.m_nSpecialHeuristics, 0u);  // the board keeps the relaxed heuristics
        EXPECT_EQ(d.node.GetThreadInfo().m_nRelaxationSteps, steps);
    }
    {
        // First moves after which the sea snake applies: pass 1 runs with it after them, pass
        // 1b without it, and the relaxation steps go on from c.
        TDialogBoard d("4k3/8/8/8/8/8/8/R3K2R w - - 0 1");
        d.problem.m_seaSnakeOnlyAfter = {TMove{0, 8, 0, 0}, TMove{7, 15, 0, 0}};
        g_pChessboardForHeurSelDialogBox = &d.node;
        EXPECT_EQ(GetSeaSnakeMovesAfterFirstMoveInHeurSel(), "Ra1-a2 Rh1-h2");
        g_pChessboardForHeurSelDialogBox = nullptr;
        d.node.m_nSpecialHeuristics = B::SH_ZUGZWANG | B::SH_KEEPKINGNEARCORNER;
        d.node.m_nHeuristicsParams = d.node.CalcHeuristicsParams<false>();
        const std::string desc = TChessboard::GetHeuristicsDesc(&d.node, true);
        const int steps = d.node.GetTotalRelaxationCount(false).first;
        const std::wstring text = HeuristicsRelaxationOrderText(d.node);
        const std::wstring wdesc(desc.begin(), desc.end());
        EXPECT_TRUE(std::regex_search(text, std::wregex(L"^Pass 1: .*, SH_SEASNAKE\\(after 1\\. .* 2\\. .* only\\)\n\nPass 1b: ")))
            << text;
        EXPECT_NE(text.find(L"\n\nPass 1b: " + wdesc), std::wstring::npos) << text;
        EXPECT_EQ(Count(text, L"\n\nPass 1"), 1 + steps) << text;
        ASSERT_GE(steps, 1);
        EXPECT_NE(text.find(L"\n\nPass 1c: "), std::wstring::npos) << text;
    }
    {
        // The forced-mate search with the sea snake: three steps, two of them depending on
        // the time a pass took; a pass that has just started counts as a short one.
        TDialogBoard d("4k3/8/8/8/8/8/8/R3K2R w - - 0 1");
        d.node.m_nSpecialHeuristics = B::SH_FINDFORCEDMATE | B::SH_SEASNAKE;
        d.node.m_nHeuristicsParams = d.node.CalcHeuristicsParams<false>();
        TChessboard::TThreadInfo& info = d.node.GetThreadInfo();
        info.m_nFFMLevel = info.m_nFFMBaseLevel = 3;
        d.problem.m_bSafeMode = 0;
        const std::wstring text = HeuristicsRelaxationOrderText(d.node);
        EXPECT_EQ(Count(text, L"\n\nPass 1"), 3) << text;
        EXPECT_EQ(Count(text, L"*: "), 2) << text;
        EXPECT_NE(text.find(L"\n\n* time-dependent relaxation (non-deterministic) - possible, but actually occurs only "
                            L"if all previous passes are completed in a short time"),
                  std::wstring::npos);
    }
}

// The memory quotas as the options dialog shows them: from 1000 MiB up in GB with one decimal.
TEST(DialogTexts, MemoryQuotasReadInMegabytesBelowAThousandAndInGigabytesFromIt)
{
    const uint32_t tempReg = g_ulMaxMemPerProblemMBs;
    const uint64_t precalc = g_nMaxMemForPrecalculatedData;
    const std::pair<uint32_t, const char*> cases[] = {{999, "999 MB"}, {1000, "1.0 GB"}, {8192, "8.0 GB"}, {1536, "1.5 GB"}};
    for (const auto& [megabytes, text] : cases) {
        g_ulMaxMemPerProblemMBs = megabytes;
        g_nMaxMemForPrecalculatedData = static_cast<uint64_t>(megabytes) << 20;
        EXPECT_EQ(GetDescriptionForMemForTempRegData(-1), text);
        EXPECT_EQ(GetDescriptionForMemForPrecalcData(-1), text);
    }
    g_ulMaxMemPerProblemMBs = tempReg;
    g_nMaxMemForPrecalculatedData = precalc;
}

// The status after Black's move asks the temporary register: its tables get the problem's
// look-up size first, keeping what they hold.
TEST(TemporaryRegisterStatus, TablesTakeTheProblemsSizeAndKeepTheirMates)
{
    TDialogBoard d("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    TAggregatedTemporaryChessboardRegister& reg = d.problem.m_tempRegister;
    const uint32_t quota = g_ulMaxMemPerProblemMBs;
    g_ulMaxMemPerProblemMBs = std::max<uint32_t>(quota, 64);
    reg.UpdateMemSettings();
    reg.Init(1024, false);
    ASSERT_EQ(reg.m_table.m_nBuckets, 1024u);
    EXPECT_EQ(TempRegToProgressInfo(d.node, L"nothing"), L"nothing");
    EXPECT_EQ(reg.m_table.m_nBuckets, 16384u);
    ASSERT_TRUE(reg.Insert<true>(3, d.node.m_arBoard, true));
    reg.Init(1024, true);
    EXPECT_EQ(TempRegToProgressInfo(d.node, L"nothing"), L"Temp.reg.: #2 (or less) in the current position");
    EXPECT_EQ(reg.m_table.m_nBuckets, 16384u);
    g_ulMaxMemPerProblemMBs = quota;
}
