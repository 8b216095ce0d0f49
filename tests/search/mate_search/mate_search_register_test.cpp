// The mate search and the problem's temporary register: the register is sized and used by a
// solve, holds the mating root afterwards, is emptied at the start only when asked, and keeps
// what a pinned register file brought in.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>

#include "chess/problems/solve.h"
#include "chess/registers/temporary/tmpreg_commands.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/util/options.h"
#include "search/support/mate_problem.h"

namespace {

struct TRegisterSolve {
    std::set<std::string> keys;
    uint64_t nodes = 0;
};

TProblem* s_pWithoutRegister = nullptr;
TProblem* s_pRegisterStopped = nullptr;
uint64_t s_nNodesBeforeStop = 0;
bool s_bStopAsked = false;

// Drops the register's tables whenever the search reports progress: at the first white node
// of 9 plies, before any position below it is stored, and after every key move. What is
// stored or asked afterwards finds no table.
void DropTheRegister(TChessboard*, TChessboard*)
{
    s_pWithoutRegister->m_tempRegister.clear(0);
}

// Stops the solve after the first key move the root finishes once the solve has counted a
// given number of nodes. (A count of key moves would depend on how cheap the heuristic passes
// are: a pass whose heuristics judge every line doubtful at once stores nothing.)
void StopHalfway(TChessboard* board, TChessboard*)
{
    if (board->IsRoot() && !s_bStopAsked &&
        s_pRegisterStopped->m_nNodesTotal.load() >= s_nNodesBeforeStop) {
        s_bStopAsked = true;
        s_pRegisterStopped->StopAllThreads();
    }
}

TRegisterSolve SolveWithRegister(TProblem& problem, int moves, bool withRegister,
                                 unsigned char mode)
{
    TChessboard& root = *problem.GetChessboard();
    const int plies = 2 * moves - 1;
    root.PrepareFindMate(plies, false, nullptr);
    problem.m_nSolutionMode = mode;
    const TChessboard position = root;
    s_pWithoutRegister = &problem;
    if (TChessboard::ProgressCallback != StopHalfway)
        TChessboard::ProgressCallback = withRegister ? nullptr : DropTheRegister;
    TMoves<TMove> solutions;
    root.FindMate<false>(plies, &solutions, false, false, false, false, false, 1);
    TChessboard::ProgressCallback = nullptr;
    TRegisterSolve out;
    for (const TMove& move : solutions) out.keys.insert(test_support::KeyMoveText(position, move));
    out.nodes = problem.m_nNodesTotal.load();
    return out;
}

// Positions are looked up from mates in six on (shorter tasks only store them), so the
// comparison uses two of those; without the register the searches take 5 to 15 times the nodes.
// (The nodes counted are those of the full search: a problem the quicker-mate probes solve
// outright, such as a lone rook's mate with many keys, counts none either way.)
TEST(MateSearchRegister, SavesNodesAndKeepsTheKeys)
{
    const struct {
        const char* fen;
        int moves;
    } cases[] = {
        {"8/8/8/8/8/8/1R6/k1K5 w - - 0 1", 6},
        {"8/6pN/4p1p1/4p1Pk/8/B3P1K1/8/8 w - - 0 1", 6},  // the only key Ba3-d6
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TProblem used, dropped;
        ASSERT_TRUE(test_support::SetUpMateProblem(used, c.fen, c.moves));
        ASSERT_TRUE(test_support::SetUpMateProblem(dropped, c.fen, c.moves));
        const TRegisterSolve with = SolveWithRegister(used, c.moves, true, SM_ALL_SOLUTIONS);
        const TRegisterSolve without = SolveWithRegister(dropped, c.moves, false, SM_ALL_SOLUTIONS);
        EXPECT_FALSE(with.keys.empty());
        EXPECT_EQ(with.keys, without.keys);
        EXPECT_LT(with.nodes, without.nodes);
        EXPECT_GT(used.m_tempRegister.GetElementsCount(), 0u);
        EXPECT_EQ(dropped.m_tempRegister.GetElementsCount(), 0u);
    }
}

// A mate in four and a mate in five: the root is stored as mated within the task, and the
// tables have the slot count of a short task.
TEST(MateSearchRegister, HoldsTheMatingRootAfterASolve)
{
    const struct {
        const char* fen;
        int moves;
    } cases[] = {
        {"8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 4},
        {"8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moves);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, c.moves));
        const TChessboard position = *problem.GetChessboard();
        EXPECT_TRUE(
            SolveWithRegister(problem, c.moves, true, SM_ALL_SOLUTIONS).keys.count("Ra4-f4"));
        const uint16_t plies = (uint16_t)(2 * c.moves - 1);
        TAggregatedTemporaryChessboardRegister& reg = problem.m_tempRegister;
        EXPECT_EQ(reg.m_table.m_nBuckets, 16384u);
        EXPECT_EQ(reg.IsMate(plies, position.m_arBoard, 0, 0), TR_MATE);
        EXPECT_NE(reg.IsMate((uint16_t)(plies - 2), position.m_arBoard, 0, 0), TR_MATE);
    }
}

// A solve stopped halfway leaves its proofs in the register; saved to a file and read into a
// fresh problem, they make the whole solve cheaper and change no key. (Registers are consulted
// from mates in six on, so the problem is one.)
TEST(MateSearchRegister, ARegisterFileCarriesProofsToTheNextSolve)
{
    const char* fen = "8/8/8/8/8/8/1R6/k1K5 w - - 0 1";
    TProblem halfway, resumed, fresh;
    for (TProblem* problem : {&halfway, &resumed, &fresh})
        ASSERT_TRUE(test_support::SetUpMateProblem(*problem, fen, 6));
    const TRegisterSolve whole = SolveWithRegister(fresh, 6, true, SM_ALL_SOLUTIONS);
    EXPECT_FALSE(whole.keys.empty());

    s_pRegisterStopped = &halfway;
    s_nNodesBeforeStop = whole.nodes / 2;
    s_bStopAsked = false;
    TChessboard::ProgressCallback = StopHalfway;
    const TRegisterSolve stopped = SolveWithRegister(halfway, 6, true, SM_ALL_SOLUTIONS);
    ASSERT_TRUE(s_bStopAsked);
    ASSERT_GT(halfway.m_tempRegister.GetElementsCount(), 0u);

    std::string dir = (std::filesystem::temp_directory_path() / "tarnwick-search-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::wstring path = std::filesystem::path(dir + "/halfway.tmpReg").wstring();
    ASSERT_EQ(SaveTempRegAs(0, &halfway, path, true, true), 1);
    LoadTmpRegFile(&resumed, path, true);
    std::filesystem::remove_all(dir);
    EXPECT_GT(resumed.m_tempRegister.GetElementsCount(), 0u);

    const TRegisterSolve again = SolveWithRegister(resumed, 6, true, SM_ALL_SOLUTIONS);
    EXPECT_EQ(again.keys, whole.keys);
    EXPECT_LT(again.nodes, whole.nodes);
    EXPECT_LT(stopped.nodes, whole.nodes);
}

TEST(MateSearchRegister, BucketCountFollowsTheTask)
{
    const uint32_t savedMemory = g_ulMaxMemPerProblemMBs;
    const struct {
        uint16_t plies;
        uint32_t memory;
        bool searchingFiles;
        uint32_t buckets;
    } cases[] = {
        {14, 16384, false, 16384},     {15, 16384, false, 524288},  {22, 16384, false, 524288},
        {23, 16384, false, 4194304},   {23, 8192, false, 524288},   {41, 16384, true, 16384},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plies);
        g_ulMaxMemPerProblemMBs = c.memory;
        g_bSearchProblemsPending = c.searchingFiles;
        EXPECT_EQ(TProblem::TempRegisterBucketCount(c.plies), c.buckets);
    }
    g_bSearchProblemsPending = false;
    g_ulMaxMemPerProblemMBs = savedMemory;
}

// A search of a shorter depth than the problem's task, as the auxiliary search runs its depths
// from a position reached on the board, keeps the slot count the problem's task gives the
// register (a mate in eight: 524,288), also when it asks for the register to be emptied.
TEST(MateSearchRegister, ShorterSearchKeepsTheProblemsBucketCount)
{
    const uint32_t savedMemory = g_ulMaxMemPerProblemMBs;
    const bool savedOption = g_bClearRegisterOnStartSolving;
    g_ulMaxMemPerProblemMBs = 16384;
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear);
        g_bClearRegisterOnStartSolving = clear;
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 8));
        problem.m_tempRegister.SetBucketCount(TProblem::TempRegisterBucketCount(problem.m_nHalfMoves));
        ASSERT_EQ(problem.m_tempRegister.m_table.m_nBuckets, 524288u);
        TChessboard& root = *problem.GetChessboard();
        root.PrepareFindMate(9, false, nullptr);
        problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
        TMoves<TMove> solutions;
        EXPECT_EQ(root.FindMate<false>(9, &solutions, false, false, clear, false, false, 1), 1);
        EXPECT_EQ(problem.m_tempRegister.m_table.m_nBuckets, 524288u);
    }
    g_bClearRegisterOnStartSolving = savedOption;
    g_ulMaxMemPerProblemMBs = savedMemory;
}

// A position planted in the register before a solve of a mate in four: emptied only with the
// option and the caller's request, and kept when the problem pins a register file (the
// register was brought in from that file); the second run of a brute-force solve keeps it at
// the start and empties it before the passes.
TEST(MateSearchRegister, ClearsAtTheStartOnlyWhenAsked)
{
    const char* fen = "8/8/8/8/R5K1/8/6k1/8 w - - 0 1";
    TProblem other;
    ASSERT_TRUE(test_support::SetUpMateProblem(other, "8/8/8/8/8/8/1R6/k1K5 w - - 0 1", 4));
    const unsigned char* planted = other.GetChessboard()->m_arBoard;
    const struct {
        const char* name;
        bool option, request;
        const wchar_t* pinned;
        bool kept;
    } cases[] = {
        {"option_and_request", true, true, L"", false},
        {"option_only", true, false, L"", true},
        {"request_only", false, true, L"", true},
        {"pinned_register_file", true, true, L"kept.tmpReg", true},
        // The second run of a brute-force solve keeps the register for the root ordering only.
        {"brute_force_rerun", true, true, L"", false},
    };
    const bool savedOption = g_bClearRegisterOnStartSolving;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, fen, 4));
        problem.m_wstrPinnedTmpReg = c.pinned;
        TSolveSettingsOverride secondRun;
        secondRun.m_nClearRegister = 0;
        if (std::string(c.name) == "brute_force_rerun") problem.m_pSolveParams = &secondRun;
        problem.m_tempRegister.SetBucketCount(16384);
        problem.m_tempRegister.Insert<true>(9, planted, true);
        g_bClearRegisterOnStartSolving = c.option;
        TChessboard& root = *problem.GetChessboard();
        root.PrepareFindMate(7, false, nullptr);
        problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
        TMoves<TMove> solutions;
        EXPECT_EQ(root.FindMate<false>(7, &solutions, false, false, c.request, false, false, 1), 1);
        EXPECT_EQ(problem.m_tempRegister.IsMate(9, planted, 0, 0) == TR_MATE, c.kept);
        problem.m_pSolveParams = nullptr;
    }
    g_bClearRegisterOnStartSolving = savedOption;
}

// The quick pass of an auxiliary search (a position reached by moves on the board) takes the
// register's word for a task shorter than a mate in six, which an ordinary solve leaves
// unasked: every position after the non-key Kg4-f5 and a black reply, planted as mated, makes
// it a key move there and only there.
TEST(MateSearchRegister, AuxiliaryQuickPassAsksTheRegisterOnShortTasks)
{
    constexpr unsigned char G4 = 30, F5 = 37;
    for (const bool auxiliary : {false, true}) {
        SCOPED_TRACE(auxiliary);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 4));
        TChessboard& root = *problem.GetChessboard();
        root.PrepareFindMate(7, false, nullptr);
        problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
        problem.m_bAuxMate = auxiliary;
        problem.m_tempRegister.SetBucketCount(16384);
        TChessboard local, replyLocal;
        TChessboard* afterKey = root.MakeChildCopy(local);
        TMove key{G4, F5, 0, 0};
        ASSERT_TRUE((afterKey->MakeWhiteMove<0, false, false>(key)));
        TMove replies[256];
        const unsigned char n = mate_search::GenerateBlackMoves(*afterKey, replies);
        for (unsigned char i = 0; i < n; ++i) {
            TChessboard* after = afterKey->MakeChildCopy(replyLocal);
            if ((after->MakeBlackMove<0, false, false>(replies[i], false)) == 1)
                problem.m_tempRegister.Insert<true>(5, after->m_arBoard, true);
        }
        const TChessboard position = root;
        TMoves<TMove> solutions;
        root.FindMate<false>(7, &solutions, false, false, false, false, false, 1);
        std::set<std::string> keys;
        for (const TMove& move : solutions) keys.insert(test_support::KeyMoveText(position, move));
        EXPECT_EQ(keys.count("Kg4-f5"), auxiliary ? 1u : 0u);
        EXPECT_EQ(keys.count("Ra4-f4"), 1u);
    }
}

// Safe mode is the problem's own flag, taken from the QuickMode option when the problem is
// made; the search books its verdicts by it and finds the same keys either way.
TEST(MateSearchRegister, QuickModeOnAndOff)
{
    const bool saved = g_bOptionAddRepPosToRegister;
    std::set<std::string> keys[2];
    for (const bool quick : {true, false}) {
        SCOPED_TRACE(quick);
        g_bOptionAddRepPosToRegister = quick;
        TProblem problem;
        EXPECT_EQ(problem.m_bSafeMode, quick ? 0 : 1);
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, "7k/8/6K1/8/8/8/8/5R2 w - - 0 1", 6));
        keys[quick] = SolveWithRegister(problem, 6, true, SM_ALL_SOLUTIONS).keys;
        EXPECT_GT(problem.m_tempRegister.GetElementsCount(), 0u);
    }
    g_bOptionAddRepPosToRegister = saved;
    EXPECT_FALSE(keys[0].empty());
    EXPECT_EQ(keys[0], keys[1]);
}

}  // namespace
