// The engines of a position reached by moves on the board, driven through the start command as
// the window drives them: Black's best defence after a White move, White's mate after a black
// move, the whole line of a mate in three played out, and the refutation of a wrong first move.

#include "chess/control/reached_positions.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/util/gui_service.h"
#include "chess/util/program_log.h"
#include "chess/registers/global/global_register.h"
#include "control/support/fake_gui.h"
#include "registers/support/global_register_test_support.h"
#include "search/support/mate_problem.h"

namespace {

// A mate in three whose only key is Kc3-b3 (the key set of the agreement tests, checked by an
// independent solver): after it Black's longest defence is b5-b4, since Kb1-a1 is mated at
// once by Rc2-c1.
constexpr const char* kKingKeyFen = "8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1";

// Sample composition 10, a mate in four whose only key is Qa8-h8.
constexpr const char* kSample10Fen = "Q7/2p1K3/1pPp1p2/1p1PbR2/1B3pP1/1P1pkP2/3R4/8 w - - 0 1";

constexpr unsigned char SquareAt(char file, int rank)
{
    return (unsigned char)((rank - 1) * 8 + (file - 'a'));
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

class ReachedPositions : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_support::InstallFakeGui(m_gui);
        char pattern[] = "/tmp/tarnwick_reached_XXXXXX";
        m_strDir = mkdtemp(pattern);
        g_sChessGUILogFileName = std::wstring(m_strDir.begin(), m_strDir.end()) + L"/ravivOvE.log";
        g_nAnimationStepMs = 5;
    }
    void TearDown() override
    {
        StopAllThreads(false);
        WaitForAllEngineThreads();
        g_bShowWholeSolution = 0;
        SetCurrentProblem(0);
        g_pCurrentChessboard = nullptr;
        problemsToSolve.Clear();
        test_support::UninstallFakeGui();
        std::remove((m_strDir + "/ravivOvE.log").c_str());
        rmdir(m_strDir.c_str());
        g_nAnimationStepMs = 800;
    }

    TProblem& SetUpCurrentProblem(const char* fen, int moves)
    {
        auto* problem = new TProblem(nullptr);
        EXPECT_TRUE(test_support::SetUpMateProblem(*problem, fen, moves));
        problem->m_nId = 1;
        problem->m_bFixedThreadCount = true;
        problem->GetChessboard()->PrepareFindMate(problem->m_nHalfMoves, true, nullptr);
        problemsToSolve.m_mapProblems[1] = problem;
        SetCurrentProblem(1);
        UpdateCurrentChessboard(problem->GetChessboard(), false, false);
        g_bForceLock = true;
        return *problem;
    }

    // A move made on the board by the user: on a copy of the displayed node in its stack.
    void PlayOnBoard(TMove move)
    {
        TChessboard* shown = g_pCurrentChessboard.load();
        ASSERT_NE(shown, nullptr);
        TChessboard local;
        TChessboard* copy = shown->MakeChildCopy(local);
        ASSERT_NE(copy, &local);
        const bool made = (shown->m_arBoard[move.from] & WHITE) ? copy->MakeWhiteMove<1, false, false>(move)
                                                               : copy->MakeBlackMove<1, false, false>(move, false) > 0;
        ASSERT_TRUE(made);
        UpdateCurrentChessboard(copy, false, false);
    }

    template <class TCondition>
    bool PumpUntil(TCondition condition, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        return test_support::PumpUntil(condition, limit);
    }

    bool EnginesIdle()
    {
        return !IsAnyProblemRunning() && !g_bIsCurrentProblemRunningOrFinalizing &&
               EngineThreadProc_BlackMoves_pending == 0 && EngineThreadProc_AuxMate_pending == 0 &&
               AnimateSolutionMove_pending == 0;
    }

    // Starts a job on the displayed position (for all solutions, or the thorough defence) and
    // waits until it has played its answer.
    void SolveShown(bool allSolutions = false)
    {
        SolveCurrentProblem(allSolutions, 0);
        ASSERT_TRUE(PumpUntil([this] { return EnginesIdle(); }));
        JoinCompletedEngineThreads();
    }

    TMove LastMove() const { return g_pCurrentChessboard.load()->m_lastMove; }

    test_support::TFakeGui m_gui;
    std::string m_strDir;
};

TEST_F(ReachedPositions, KeyOnTheBoardIsAnsweredByTheLongestDefenceAndThenByTheMates)
{
    SetUpCurrentProblem(kKingKeyFen, 3);
    PlayOnBoard(TMove{SquareAt('c', 3), SquareAt('b', 3), 0, 0});

    // Black to move: the best-defence engine plays b5-b4, the only reply not mated at once.
    SolveShown();
    EXPECT_EQ(LastMove(), (TMove{SquareAt('b', 5), SquareAt('b', 4), 0, 0}))
        << Narrow(m_gui.status);
    EXPECT_EQ(m_gui.status.rfind(L"The only reply that prevents short mate: b5-b4", 0), 0u)
        << Narrow(m_gui.status);
    ASSERT_FALSE(g_vecDefences.empty());
    EXPECT_EQ(g_vecDefences[0], (TMove{SquareAt('b', 5), SquareAt('b', 4), 0, 0}));
    EXPECT_EQ(g_pCurrentChessboard.load()->m_nPliesLeft, 3);

    // White to move: the auxiliary-mate engine plays a first move of the mate in two, with the
    // solving time in the status text.
    SolveShown();
    EXPECT_EQ(g_pCurrentChessboard.load()->m_nPliesLeft, 2);
    EXPECT_NE(m_gui.status.find(L" sec.)"), std::wstring::npos) << Narrow(m_gui.status);

    // And on to the mate: the last answer mates, its text carries the mate mark.
    SolveShown();
    EXPECT_EQ(g_pCurrentChessboard.load()->m_nPliesLeft, 1);
    SolveShown();
    const TChessboard* shown = g_pCurrentChessboard.load();
    EXPECT_EQ(shown->m_nPliesLeft, 0);
    EXPECT_NE(shown->IsMate(false), 0);
    EXPECT_LT(m_gui.status.find(L'x'), m_gui.status.find(L" sec.)")) << Narrow(m_gui.status);
    EXPECT_TRUE(m_gui.boxes.empty());
}

// Sample compositions after their keys, where the search records a shorter defence than the
// longest: in sample 10 (#4) after Qa8-h8, Be5-d4 is mated in two more moves by Qh8-h2 and
// Ke3-d4 only in three (Qh8-h1); in sample 9 (#4) after Nc2-a1 the thorough search records
// Na4-b2, mated in two more, where d5:c4 holds out for three. Both modes name and play the
// longest defence.
TEST_F(ReachedPositions, TheLongestDefenceIsPlayedWhereTheSearchRecordedAShorterOne)
{
    const struct {
        const char* fen;
        TMove key;
        bool thorough;
        const wchar_t* status;
        TMove defence;
    } cases[] = {
        {kSample10Fen, {SquareAt('a', 8), SquareAt('h', 8), 0, 0}, false,
         L"Not found any defence against mate. The best looks: Ke3-d4", {SquareAt('e', 3), SquareAt('d', 4), 0, 0}},
        {kSample10Fen, {SquareAt('a', 8), SquareAt('h', 8), 0, 0}, true,
         L"Not found any defence against mate. The best looks: Ke3-d4", {SquareAt('e', 3), SquareAt('d', 4), 0, 0}},
        {"8/3p4/1p1N1pK1/kBnppPp1/n1PB4/P1R3P1/2N5/8 w - - 0 1", {SquareAt('c', 2), SquareAt('a', 1), 0, 0}, true,
         L"The only reply that prevents short mate (not a defence against mate) : d5:c4",
         {SquareAt('d', 5), SquareAt('c', 4), 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        SetUpCurrentProblem(c.fen, 4);
        PlayOnBoard(c.key);
        SolveShown(c.thorough);
        EXPECT_EQ(m_gui.status, c.status) << Narrow(m_gui.status);
        EXPECT_EQ(LastMove(), c.defence);
        EXPECT_TRUE(m_gui.boxes.empty());
        problemsToSolve.Clear();
    }
}

// The whole main variant of sample 10 from its start (Alt+F5): the key, the longest defence
// Ke3-d4 and White's mate in three after it, played to the mate on the last ply.
TEST_F(ReachedPositions, TheWholeMainVariantOfAMateInFourIsPlayedToTheMate)
{
    SetUpCurrentProblem(kSample10Fen, 4);
    g_bShowWholeSolution = 1;
    SolveCurrentProblem(false, 0);
    ASSERT_TRUE(PumpUntil([this] { return g_bShowWholeSolution == 0 && EnginesIdle(); }));
    JoinCompletedEngineThreads();
    const TChessboard* shown = g_pCurrentChessboard.load();
    EXPECT_EQ(shown->m_nPliesLeft, 0);
    EXPECT_NE(shown->IsMate(false), 0);
    EXPECT_TRUE(m_gui.boxes.empty()) << Narrow(m_gui.boxes.empty() ? L"" : m_gui.boxes.front());
    std::vector<TMove> line;
    for (const TChessboard* node = shown; node && node->m_nPliesLeft < 7; node = node->m_pParent)
        line.insert(line.begin(), node->m_lastMove);
    ASSERT_EQ(line.size(), 7u);
    EXPECT_EQ(line[0], (TMove{SquareAt('a', 8), SquareAt('h', 8), 0, 0}));
    EXPECT_EQ(line[1], (TMove{SquareAt('e', 3), SquareAt('d', 4), 0, 0}));
}

// Black's only reply repeats the problem's position: the king shuttles h8-g8-h8 while White's
// rook goes a1-b1-a1. The defence is played and the repetition is shown in a box; by the time
// the box opens the job counts as finished (a close or a regression test waiting for it goes
// on, and the moves panel shows again while the box is open).
TEST_F(ReachedPositions, AJobCountsAsFinishedOnceItsDefenceIsOnTheBoard)
{
    static std::atomic<int> finishingAtBox;
    finishingAtBox = -1;
    m_gui.onBox = [] { finishingAtBox = g_bIsCurrentProblemRunningOrFinalizing ? 1 : 0; };
    SetUpCurrentProblem("7k/7p/4K2P/8/8/B7/8/R7 w - - 0 1", 4);
    PlayOnBoard(TMove{SquareAt('a', 1), SquareAt('b', 1), 0, 0});
    PlayOnBoard(TMove{SquareAt('h', 8), SquareAt('g', 8), 0, 0});
    PlayOnBoard(TMove{SquareAt('b', 1), SquareAt('a', 1), 0, 0});
    SolveShown();
    m_gui.onBox = nullptr;
    EXPECT_EQ(LastMove(), (TMove{SquareAt('g', 8), SquareAt('h', 8), 0, 0}));
    EXPECT_EQ(m_gui.status, L"Position repetition");
    ASSERT_EQ(m_gui.boxes.size(), 1u);
    EXPECT_EQ(m_gui.boxes[0].rfind(L"Program detected position repetition.\n", 0), 0u) << Narrow(m_gui.boxes[0]);
    EXPECT_EQ(finishingAtBox.load(), 0);
}

// The position after the key, answered from the solved-subproblem register (the register book
// on, the thorough mode, which gives the only reply that escapes a quick mate no standing of
// its own): a stored defence that holds is named as refuting the mate, without the register's
// mark; a stored mate after every reply is named so, with the mark after the text.
TEST_F(ReachedPositions, AnAnswerFromTheSolvedSubproblemRegisterIsMarkedOnlyForAMate)
{
    const bool useBook = g_bUseBook;
    g_bUseBook = true;
    const struct {
        bool holds;
        const wchar_t* status;
    } cases[] = {
        {true, L"Mate in the requested stipulation was refuted with: b5-b4"},
        {false, L"The only reply that prevents short mate (not a defence against mate) :  (from register)b5-b4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holds);
        TProblem& problem = SetUpCurrentProblem(kKingKeyFen, 3);
        PlayOnBoard(TMove{SquareAt('c', 3), SquareAt('b', 3), 0, 0});
        const TMove stored{SquareAt('b', 5), SquareAt('b', 4), 0, 0};
        problem.m_solvedProblemsRegister.InsertDefence(4, g_pCurrentChessboard.load()->m_arBoard, c.holds, &stored,
                                                       false);
        SolveCurrentProblem(true, 0);
        ASSERT_TRUE(PumpUntil([this] { return EnginesIdle(); }));
        JoinCompletedEngineThreads();
        EXPECT_EQ(m_gui.status.rfind(c.status, 0), 0u) << Narrow(m_gui.status);
        EXPECT_EQ(LastMove(), stored);
        problemsToSolve.Clear();
    }
    g_bUseBook = useBook;
}

// The window draws the shown position while an engine of a reached position searches it: the
// best-defence engine after the key of sample 10, and the mating engine after Black's longest
// defence. A reader stands for the canvas: it reads the whole shown node under the paint lock,
// as the canvas draws, until the engine plays its move (the shown node changes then). The
// squares it reads never change, and under ThreadSanitizer a write of the engine on the shown
// node outside the paint lock, while the reader reads it, stops the test. Each engine still
// plays its move.
TEST_F(ReachedPositions, TheShownPositionIsNotWrittenWhileAnEngineSearchesIt)
{
    const test_support::TPaintLockHook paintLock;
    std::mutex& paint = test_support::TPaintLockHook::Mutex();
    SetUpCurrentProblem(kSample10Fen, 4);
    PlayOnBoard(TMove{SquareAt('a', 8), SquareAt('h', 8), 0, 0});
    for (const bool blackToMove : {true, false}) {
        SCOPED_TRACE(blackToMove ? "best defence" : "mate");
        TChessboard* shown = g_pCurrentChessboard.load();
        unsigned char squares[64];
        std::copy(shown->m_arBoard, shown->m_arBoard + 64, squares);
        SolveCurrentProblem(false, 0);
        std::atomic<bool> done{false};
        std::atomic<int> reads{0}, changed{0};
        std::thread reader([&] {
            std::vector<unsigned char> drawn(sizeof(TChessboard));
            while (!done.load()) {
                {
                    std::lock_guard<std::mutex> lock(paint);
                    if (g_pCurrentChessboard.load() != shown) break;
                    std::memcpy(drawn.data(), static_cast<const void*>(shown), drawn.size());
                    if (!std::equal(squares, squares + 64, shown->m_arBoard)) ++changed;
                    ++reads;
                }
                std::this_thread::yield();
            }
        });
        const bool idle = PumpUntil([this] { return EnginesIdle(); });
        done = true;
        reader.join();
        ASSERT_TRUE(idle);
        JoinCompletedEngineThreads();
        EXPECT_GT(reads.load(), 0);
        EXPECT_EQ(changed.load(), 0);
        ASSERT_NE(g_pCurrentChessboard.load(), shown);
        if (blackToMove) {
            EXPECT_EQ(LastMove(), (TMove{SquareAt('e', 3), SquareAt('d', 4), 0, 0}));
        }
        EXPECT_EQ(g_pCurrentChessboard.load()->m_pParent, shown);
        EXPECT_TRUE(m_gui.boxes.empty());
    }
}

// The whole solution shown move by move, paused while the main search runs and resumed: the
// search goes on (no "pending" refusal, no pause left), and the chain plays on to the mate.
TEST_F(ReachedPositions, AWholeSolutionPausedDuringTheSearchGoesOnWhenResumed)
{
    TProblem& problem = SetUpCurrentProblem(kSample10Fen, 4);
    g_bShowWholeSolution = 1;
    SolveCurrentProblem(false, 0);
    ASSERT_TRUE(PumpUntil([&problem] { return problem.m_nNodesTotal.load() > 0; }));
    PauseSolvingCurrentProblem(false);
    EXPECT_EQ(g_bShowWholeSolution, 2);
    ContinueSolvingCurrentProblem();
    // No pause is left; the search may meanwhile have found its key and stopped its other
    // threads itself (level 3), so only the pause level is ruled out.
    EXPECT_NE(problem.m_nStopLevel.load(), 1);
    EXPECT_EQ(g_bShowWholeSolution, 1);
    ASSERT_TRUE(PumpUntil([this] { return g_bShowWholeSolution == 0 && EnginesIdle(); }));
    const TChessboard* shown = g_pCurrentChessboard.load();
    EXPECT_EQ(shown->m_nPliesLeft, 0);
    EXPECT_NE(shown->IsMate(false), 0);
    EXPECT_TRUE(m_gui.boxes.empty()) << Narrow(m_gui.boxes.empty() ? L"" : m_gui.boxes.front());
}

// The whole solution shown move by move, paused in two hand-overs from one job to the next:
// just after the best-defence job was started, before its search began (a paint being prepared
// holds the job there), and as the best-defence job, its defence played, is about to start the
// mating job (held at its post to the window). Either pause holds the showing where it is: no
// move is played while it lasts (two seconds without a move stand for held, where a job let go
// answers at once); Resume goes on, and the showing plays on to the mate.
TEST_F(ReachedPositions, APauseInTheHandOverToTheNextJobHoldsTheWholeSolution)
{
    // 1 the best-defence job is awaited, 2 it is held before its search, 3 the mating job's
    // start is awaited, 4 it is held, 5 it is let go.
    static std::atomic<int> stage;
    stage = 1;
    struct TMenuHook {
        TMenuHook()
        {
            g_pfnUpdateMenuVisibility = [] {
                const TChessboard* shown = g_pCurrentChessboard.load();
                if (stage == 1 && !IsGuiThread() && IsProblemRunning(1, false) && shown && shown->m_nPliesLeft == 6) {
                    g_bWMPaintPending = true;
                    stage = 2;
                }
            };
        }
        ~TMenuHook()
        {
            g_pfnUpdateMenuVisibility = nullptr;
            g_bWMPaintPending = false;
            stage = 5;
        }
    } menuHook;
    m_gui.onPost = [] {
        const TChessboard* shown = g_pCurrentChessboard.load();
        if (stage != 3 || IsGuiThread() || AnimateSolutionMove_pending != 0 || g_bShowWholeSolution != 1 || !shown ||
            shown->m_nPliesLeft != 5)
            return;
        stage = 4;
        while (stage.load() != 5) std::this_thread::yield();
    };
    SetUpCurrentProblem(kSample10Fen, 4);
    g_bShowWholeSolution = 1;
    SolveCurrentProblem(false, 0);

    ASSERT_TRUE(PumpUntil([] { return stage == 2; }));
    PauseSolvingCurrentProblem(false);
    g_bWMPaintPending = false;
    const TChessboard* afterKey = g_pCurrentChessboard.load();
    EXPECT_FALSE(PumpUntil([afterKey] { return g_pCurrentChessboard.load() != afterKey; }, std::chrono::seconds(2)));
    EXPECT_EQ(g_bShowWholeSolution, 2);
    EXPECT_EQ(GetCurrentProblem()->m_nStopLevel.load(), 1);
    stage = 3;
    ContinueSolvingCurrentProblem();

    ASSERT_TRUE(PumpUntil([] { return stage == 4; }));
    PauseSolvingCurrentProblem(false);
    stage = 5;
    const TChessboard* afterDefence = g_pCurrentChessboard.load();
    EXPECT_FALSE(PumpUntil([afterDefence] { return g_pCurrentChessboard.load() != afterDefence; },
                           std::chrono::seconds(2)));
    EXPECT_EQ(g_bShowWholeSolution, 2);
    ContinueSolvingCurrentProblem();

    ASSERT_TRUE(PumpUntil([this] { return g_bShowWholeSolution == 0 && EnginesIdle(); }));
    const TChessboard* shown = g_pCurrentChessboard.load();
    EXPECT_EQ(shown->m_nPliesLeft, 0);
    EXPECT_NE(shown->IsMate(false), 0);
    EXPECT_TRUE(m_gui.boxes.empty()) << Narrow(m_gui.boxes.empty() ? L"" : m_gui.boxes.front());
}

// The whole solution of sample 10 shown, paused and resumed while a job, out of the running set
// already, still plays its move on the board (held at a post of its animation): before its move
// is made or after. That job goes on to start the next one itself; the Resume starts none beside
// it (no second search of the problem, no second engine on a node whose side to move is about to
// change, no "pending" refusal when the job hands over), and the line is played to the mate. A
// Resume that comes only once the paused job has ended, without handing over, starts the next
// job itself.
struct THeldMove {
    const char* name;
    bool defence;     // the best-defence job is held (or the problem's own job)
    int pliesLeft;    // of the shown board where the job is held
    bool beforeMove;  // held before the move is made (or after)
    bool resumeAtEnd;  // resumed once the job has ended (or while it is held)
};
void PrintTo(const THeldMove& held, std::ostream* os) { *os << held.name; }

class PauseWhileAJobPlaysItsMove : public ReachedPositions, public ::testing::WithParamInterface<THeldMove> {};

TEST_P(PauseWhileAJobPlaysItsMove, TheNextJobStartsOnce)
{
    // 0 the hold is awaited, 1 the job is held, 2 it is let go.
    static std::atomic<int> stage;
    static THeldMove held;
    stage = 0;
    held = GetParam();
    m_gui.onPost = [] {
        const TChessboard* shown = g_pCurrentChessboard.load();
        if (IsGuiThread() || AnimateSolutionMove_pending == 0 || (EngineThreadProc_BlackMoves_pending != 0) != held.defence ||
            !shown || shown->m_nPliesLeft != held.pliesLeft || g_bAnimatingMove != held.beforeMove)
            return;
        int awaited = 0;
        if (!stage.compare_exchange_strong(awaited, 1)) return;
        while (stage.load() != 2) std::this_thread::yield();
    };
    TProblem& problem = SetUpCurrentProblem(kSample10Fen, 4);
    g_bShowWholeSolution = 1;
    SolveCurrentProblem(false, 0);
    ASSERT_TRUE(PumpUntil([] { return stage == 1; }));
    EXPECT_FALSE(IsProblemRunning(1, false));
    PauseSolvingCurrentProblem(false);
    EXPECT_EQ(g_bShowWholeSolution, 2);
    if (held.resumeAtEnd) {
        stage = 2;
        ASSERT_TRUE(PumpUntil([this] { return EnginesIdle() && !g_bEngineThreadProcRunning; }));
        EXPECT_EQ(g_bShowWholeSolution, 2);
        EXPECT_EQ(g_pCurrentChessboard.load()->m_nPliesLeft, held.pliesLeft - (held.beforeMove ? 1 : 0));
    }
    ContinueSolvingCurrentProblem();
    EXPECT_EQ(g_bShowWholeSolution, 1);
    stage = 2;

    ASSERT_TRUE(PumpUntil([this] { return g_bShowWholeSolution == 0 && EnginesIdle(); }));
    m_gui.onPost = nullptr;
    JoinCompletedEngineThreads();
    EXPECT_TRUE(m_gui.boxes.empty()) << Narrow(m_gui.boxes.empty() ? L"" : m_gui.boxes.front());
    EXPECT_EQ(std::count(m_gui.statuses.begin(), m_gui.statuses.end(), L"Initial position type check..."), 1)
        << "the problem's own search ran once";
    // The seven plies of the main variant, each made once on the node before it.
    const TChessboard* shown = g_pCurrentChessboard.load();
    EXPECT_EQ(shown->m_nPliesLeft, 0);
    EXPECT_NE(shown->IsMate(false), 0);
    std::vector<TMove> line;
    const TChessboard* node = shown;
    for (; node && node != problem.GetChessboard(); node = node->m_pParent) {
        ASSERT_NE(node->m_pParent, nullptr);
        EXPECT_EQ(node->m_pParent->m_nPliesLeft, node->m_nPliesLeft + 1);
        line.insert(line.begin(), node->m_lastMove);
    }
    EXPECT_EQ(node, problem.GetChessboard());
    ASSERT_EQ(line.size(), 7u);
    EXPECT_EQ(line[0], (TMove{SquareAt('a', 8), SquareAt('h', 8), 0, 0}));
    EXPECT_EQ(line[1], (TMove{SquareAt('e', 3), SquareAt('d', 4), 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    ReachedPositions, PauseWhileAJobPlaysItsMove,
    ::testing::Values(THeldMove{"KeyNotYetMade", false, 7, true, false}, THeldMove{"KeyMade", false, 6, false, false},
                      THeldMove{"DefenceNotYetMade", true, 6, true, false},
                      THeldMove{"DefenceMade", true, 5, false, false},
                      THeldMove{"KeyMadeResumedAtTheEnd", false, 6, false, true}),
    [](const ::testing::TestParamInfo<THeldMove>& param) { return std::string(param.param.name); });

// The whole solution shown (Alt+F5) of a line that cannot go on ends with the job that could
// not carry it on, and the menu's last refresh sees the showing ended and no job running (Stop
// and Pause go off, Solve comes back): the problem's own job finds no key (sample 10, a
// published #4, set as a mate in three), the mating job finds no mate after a wrong first move
// that Black refutes, Black's defence repeats the problem's position (each with its box); and
// a line that mates before its last ply ends at the mate, quietly (no engine is started for the
// mated side, which would find no move and say so).
struct TEndedLine {
    const char* name;
    const char* fen;
    int moves;
    std::vector<TMove> played;  // on the board before the showing starts
    const wchar_t* box;         // the start of the one box shown, or none
    bool mate;                  // the showing ends on a mated board
};
void PrintTo(const TEndedLine& line, std::ostream* os) { *os << line.name; }

class AWholeSolutionThatCannotGoOn : public ReachedPositions, public ::testing::WithParamInterface<TEndedLine> {};

TEST_P(AWholeSolutionThatCannotGoOn, EndsWithItsLastJobAndTheMenuSaysIdle)
{
    const test_support::TMenuRefreshRecord menu;
    const TEndedLine& line = GetParam();
    SetUpCurrentProblem(line.fen, line.moves);
    for (const TMove& move : line.played) PlayOnBoard(move);
    g_bShowWholeSolution = 1;
    SolveCurrentProblem(false, 0);
    // Every job of the showing has ended (a job starting the next records it first).
    ASSERT_TRUE(PumpUntil([] {
        JoinCompletedEngineThreads();
        return EngineThreadCount() == 0;
    }));
    EXPECT_EQ(g_bShowWholeSolution, 0);
    EXPECT_EQ(menu.LastShowing(), 0);
    EXPECT_FALSE(menu.LastRunning());
    if (line.box) {
        ASSERT_EQ(m_gui.boxes.size(), 1u);
        EXPECT_EQ(m_gui.boxes[0].rfind(line.box, 0), 0u) << Narrow(m_gui.boxes[0]);
    } else {
        EXPECT_TRUE(m_gui.boxes.empty()) << Narrow(m_gui.boxes.empty() ? L"" : m_gui.boxes.front());
    }
    const TChessboard* shown = g_pCurrentChessboard.load();
    EXPECT_EQ(shown->IsMate(false) != 0, line.mate);
    if (line.mate) {
        EXPECT_GT(shown->m_nPliesLeft, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ReachedPositions, AWholeSolutionThatCannotGoOn,
    ::testing::Values(
        TEndedLine{"NoKey", kSample10Fen, 3, {}, L"Not found any solutions for #3", false},
        // Rc2-h2 lets the black king out: after Black's refutation White has no mate left.
        TEndedLine{"NoMateAfterTheRefutation", kKingKeyFen, 3, {TMove{SquareAt('c', 2), SquareAt('h', 2), 0, 0}},
                   L"No solution found", false},
        // The king shuttles h8-g8-h8 back to the problem's position while the rook goes a1-b1-a1.
        TEndedLine{"RepeatedPosition",
                   "7k/7p/4K2P/8/8/B7/8/R7 w - - 0 1",
                   4,
                   {TMove{SquareAt('a', 1), SquareAt('b', 1), 0, 0}, TMove{SquareAt('h', 8), SquareAt('g', 8), 0, 0},
                    TMove{SquareAt('b', 1), SquareAt('a', 1), 0, 0}},
                   L"Program detected position repetition", false},
        // A #2 set as a mate in three: after Rc3-c8+ Black's only reply Ng7-e8 is mated at once
        // by Bd1-h5, with two plies of the task left.
        TEndedLine{"MateBeforeTheLastPly", "7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 3,
                   {TMove{SquareAt('c', 3), SquareAt('c', 8), 0, 0}}, nullptr, true}),
    [](const ::testing::TestParamInfo<TEndedLine>& param) { return std::string(param.param.name); });

// The test whether a whole solution goes on lifts the black king off the shown node for a
// moment when a line piece checks it; the canvas, which draws the node under the paint lock
// (and tests it for mate there too), never finds the king's square empty. The engine's test runs
// a fixed number of rounds while a reader standing for the canvas looks at the square.
TEST_F(ReachedPositions, TheTestWhetherAWholeSolutionGoesOnLiftsNoKingTheCanvasSees)
{
    const test_support::TPaintLockHook paintLock;
    std::mutex& paint = test_support::TPaintLockHook::Mutex();
    // A #2 set as a mate in three: Rc3-c8+ Ng7-e8 Rc8xe8# mates with two plies of the task left.
    SetUpCurrentProblem("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 3);
    for (const TMove& move : {TMove{SquareAt('c', 3), SquareAt('c', 8), 0, 0},
                              TMove{SquareAt('g', 7), SquareAt('e', 8), 0, 0},
                              TMove{SquareAt('c', 8), SquareAt('e', 8), 0, 0}})
        PlayOnBoard(move);
    const TChessboard* shown = g_pCurrentChessboard.load();
    ASSERT_NE(shown->m_chBlackKingChecker, NO_SQUARE);
    ASSERT_FALSE(WholeSolutionGoesOnFrom(shown));
    const unsigned char kingSquare = SquareAt('h', 8);
    const auto king = shown->m_arBoard[kingSquare];
    std::atomic<bool> done{false};
    std::thread engine([&] {
        for (int round = 0; round < 20000; ++round) WholeSolutionGoesOnFrom(shown);
        done = true;
    });
    int seenEmpty = 0;
    while (!done.load()) {
        const std::lock_guard<std::mutex> lock(paint);
        if (shown->m_arBoard[kingSquare] != king) ++seenEmpty;
    }
    engine.join();
    EXPECT_EQ(seenEmpty, 0);
    EXPECT_EQ(shown->m_arBoard[kingSquare], king);
}

// The whole solution of sample 10: the problem's own job hands the showing over to the
// best-defence job and ends. The problem counts as finalizing while that job runs (the window
// leaves the moves panel out meanwhile): the job that ended leaves the flag to the one it
// started. The best-defence job is held before its search by a paint being prepared.
TEST_F(ReachedPositions, TheJobThatTookTheWholeSolutionOverKeepsTheProblemFinalizing)
{
    static std::atomic<bool> held;
    held = false;
    struct TMenuHook {
        TMenuHook()
        {
            g_pfnUpdateMenuVisibility = [] {
                const TChessboard* shown = g_pCurrentChessboard.load();
                if (!held && !IsGuiThread() && IsProblemRunning(1, false) && shown && shown->m_nPliesLeft == 6) {
                    g_bWMPaintPending = true;
                    held = true;
                }
            };
        }
        ~TMenuHook()
        {
            g_pfnUpdateMenuVisibility = nullptr;
            g_bWMPaintPending = false;
        }
    } menuHook;
    SetUpCurrentProblem(kSample10Fen, 4);
    g_bShowWholeSolution = 1;
    SolveCurrentProblem(false, 0);
    ASSERT_TRUE(PumpUntil(
        [] { return held && !g_bEngineThreadProcRunning && EngineThreadProc_BlackMoves_pending.load() != 0; }));
    EXPECT_TRUE(g_bIsCurrentProblemRunningOrFinalizing);
    g_bWMPaintPending = false;
    ASSERT_TRUE(PumpUntil([this] { return g_bShowWholeSolution == 0 && EnginesIdle(); }));
    const TChessboard* shown = g_pCurrentChessboard.load();
    EXPECT_EQ(shown->m_nPliesLeft, 0);
    EXPECT_NE(shown->IsMate(false), 0);
    EXPECT_TRUE(m_gui.boxes.empty()) << Narrow(m_gui.boxes.empty() ? L"" : m_gui.boxes.front());
}

// Every engine job counts the solved positions of its own search only: the job of the
// problem's position, the best-defence job after the key and the mating job after Black's reply
// each start the count again.
TEST_F(ReachedPositions, EachJobCountsOnlyTheSolvedPositionsOfItsOwnSearch)
{
    constexpr uint64_t kEarlier = uint64_t{1} << 40;
    TProblem& problem = SetUpCurrentProblem(kKingKeyFen, 3);
    for (const char* job : {"problem", "best defence", "mate"}) {
        SCOPED_TRACE(job);
        problem.m_nPositionsSearched = kEarlier;
        SolveShown();
        EXPECT_LT(problem.m_nPositionsSearched.load(), kEarlier);
        if (std::string(job) == "problem") {
            UpdateCurrentChessboard(problem.GetChessboard(), false, false);
            PlayOnBoard(TMove{SquareAt('c', 3), SquareAt('b', 3), 0, 0});
        }
    }
    EXPECT_EQ(g_pCurrentChessboard.load()->m_nPliesLeft, 2);
}

// White's mate searched from a position reached by moves on the board is searched as such (the
// look-ups and the mate records of the search read the mark), and the mark ends with the job.
TEST_F(ReachedPositions, TheMateSearchOfAReachedPositionIsMarkedAsSuch)
{
    TProblem& problem = SetUpCurrentProblem(kKingKeyFen, 3);
    PlayOnBoard(TMove{SquareAt('c', 3), SquareAt('b', 3), 0, 0});
    PlayOnBoard(TMove{SquareAt('b', 5), SquareAt('b', 4), 0, 0});
    // What the engine thread's posts to the window see while its search runs.
    std::atomic<int> searching{0}, marked{0};
    m_gui.onPost = [&] {
        if (!problem.m_bAuxMate) return;
        ++searching;
        if (problem.m_bSearchFromReachedPosition) ++marked;
    };
    SolveShown();
    m_gui.onPost = nullptr;
    EXPECT_EQ(g_pCurrentChessboard.load()->m_nPliesLeft, 2) << "a mating line was played";
    ASSERT_GT(searching.load(), 0);
    EXPECT_EQ(marked.load(), searching.load());
    EXPECT_EQ(problem.m_bSearchFromReachedPosition, 0);
}

// The thread record of the board's stack still lists a key move that an earlier search proved
// with the single-queen mate (Ke1-f1 stands for it: in the reached position no piece is on e1).
// The mating engine searches the reached position with the single-queen mate, which reports the
// record's list as its own mates: the list is the earlier position's, and the engine finds, as
// without it, no mate in three (queen and king against king, the black king in the middle), and
// plays nothing.
TEST_F(ReachedPositions, AKeyMoveListLeftByAnEarlierSearchIsNoMateOfTheReachedPosition)
{
    SetUpCurrentProblem("8/8/8/8/3k4/8/8/1QK5 w - - 0 1", 4);
    PlayOnBoard(TMove{SquareAt('b', 1), SquareAt('b', 3), 0, 0});
    PlayOnBoard(TMove{SquareAt('d', 4), SquareAt('e', 4), 0, 0});
    TChessboard* shown = g_pCurrentChessboard.load();
    shown->m_nSpecialHeuristics = TChessboard::SH_SINGLEQUEENMATE;
    shown->GetThreadInfo().m_solutionMoves = {TMove{SquareAt('e', 1), SquareAt('f', 1), 0, 0}};
    SolveShown();
    EXPECT_EQ(LastMove(), (TMove{SquareAt('d', 4), SquareAt('e', 4), 0, 0}));
    EXPECT_EQ(m_gui.boxes, std::vector<std::wstring>{L"No solution found"}) << Narrow(m_gui.status);
}

// The problem keeps the sea snake chosen for its own position, with its first move Ra2-a1 as
// the only move after which the manoeuvre applies, and a search from a position reached from
// it restores those heuristics. After 1.Ra2-a1 Ke5-d5 the reached position, with thirteen
// plies left, is the mate in five of two rooks whose keys are the ladder's checks Ra1-a5+ and
// Rh1-h5+ (as a solve of that position as a problem of its own finds). Searched for all
// solutions, its own key moves are tried at every depth: the mates in five come at their own
// length, before the longer mates, and none is left out as not being the problem's first move.
TEST_F(ReachedPositions, AReachedPositionSearchesItsOwnKeysUnderTheProblemsSeaSnake)
{
    constexpr const char* kLadder = "8/8/8/3k4/8/8/8/R3K2R w - - 0 1";
    {
        TProblem own;
        ASSERT_TRUE(test_support::SetUpMateProblem(own, kLadder, 5));
        EXPECT_EQ(test_support::FindKeyMoves(own, 5), (std::set<std::string>{"Ra1-a5", "Rh1-h5"}));
    }
    TProblem& problem = SetUpCurrentProblem("8/8/8/4k3/8/8/R7/4K2R w - - 0 1", 8);
    TChessboard& root = *problem.GetChessboard();
    root.m_nSpecialHeuristics = TChessboard::SH_SEASNAKE;
    root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();
    problem.m_heuristicsWhenMateFound.Save(root, false);
    root.m_nSpecialHeuristics = 0;
    root.m_nHeuristicsParams = 0;
    const TMove first{SquareAt('a', 2), SquareAt('a', 1), 0, 0};
    problem.m_seaSnakeOnlyAfter = {first};
    PlayOnBoard(first);
    PlayOnBoard(TMove{SquareAt('e', 5), SquareAt('d', 5), 0, 0});
    ASSERT_EQ(g_pCurrentChessboard.load()->m_nPliesLeft, 13);

    SolveCurrentProblem(true, 0);
    ASSERT_TRUE(PumpUntil([this] { return EnginesIdle(); }));
    JoinCompletedEngineThreads();
    EXPECT_EQ(m_gui.status.rfind(L"Ra1-a5+, Rh1-h5+ (#5)  | ", 0), 0u) << Narrow(m_gui.status);
    EXPECT_TRUE(problem.m_seaSnakeOnlyAfter.empty());
}

// The problem keeps the heuristics of a mate found by a search from another position reached
// on the board (1.Ra2-a3 Ke5-d5), which no search can apply: they belong to neither the
// problem's position nor this one. The search from the position after 1.Ra2-a1 Ke5-d5 takes
// them as not restored, and so chooses its own heuristics at its root: it finds the mates in
// five of the ladder.
TEST_F(ReachedPositions, AReachedPositionChoosesItsOwnHeuristicsWhereTheKeptOnesCannotApply)
{
    TProblem& problem = SetUpCurrentProblem("8/8/8/4k3/8/8/R7/4K2R w - - 0 1", 8);
    TChessboard& root = *problem.GetChessboard();
    TChessboard elsewhere = root;
    elsewhere.m_arBoard[SquareAt('a', 2)] = 0;
    elsewhere.m_arBoard[SquareAt('a', 3)] = WR;
    elsewhere.m_arBoard[SquareAt('e', 5)] = 0;
    elsewhere.m_arBoard[SquareAt('d', 5)] = BK;
    elsewhere.m_nSpecialHeuristics = TChessboard::SH_KEEPKINGONTHEEDGE;
    problem.m_heuristicsWhenMateFound.Save(elsewhere, true);
    PlayOnBoard(TMove{SquareAt('a', 2), SquareAt('a', 1), 0, 0});
    PlayOnBoard(TMove{SquareAt('e', 5), SquareAt('d', 5), 0, 0});
    // What the engine thread's posts to the window see while its search runs.
    std::atomic<int> searching{0}, restored{0};
    m_gui.onPost = [&] {
        if (!problem.m_bAuxMate) return;
        ++searching;
        if (problem.m_bKeepBlockedFigures) ++restored;
    };
    SolveCurrentProblem(true, 0);
    ASSERT_TRUE(PumpUntil([this] { return EnginesIdle(); }));
    JoinCompletedEngineThreads();
    m_gui.onPost = nullptr;
    ASSERT_GT(searching.load(), 0);
    EXPECT_EQ(restored.load(), 0);
    EXPECT_EQ(m_gui.status.rfind(L"Ra1-a5+, Rh1-h5+ (#5)  | ", 0), 0u) << Narrow(m_gui.status);
}

// Black's best defence from a reached position starts, as White's mate search does, without
// the sea snake's only-after moves and turn-back maps of the problem's own position (the
// thorough search, which takes no quick mate after all replies but one for the answer).
TEST_F(ReachedPositions, TheBestDefenceSearchLeavesTheProblemsSeaSnakeMovesOut)
{
    TProblem& problem = SetUpCurrentProblem(kKingKeyFen, 3);
    const TMove key{SquareAt('c', 3), SquareAt('b', 3), 0, 0};
    problem.m_seaSnakeOnlyAfter = {key};
    problem.m_seaSnakeTurnBackMaps[(char)SquareAt('c', 2)];
    PlayOnBoard(key);
    SolveCurrentProblem(true, 0);
    ASSERT_TRUE(PumpUntil([this] { return EnginesIdle(); }));
    JoinCompletedEngineThreads();
    EXPECT_EQ(LastMove(), (TMove{SquareAt('b', 5), SquareAt('b', 4), 0, 0}));
    EXPECT_TRUE(problem.m_seaSnakeOnlyAfter.empty());
    EXPECT_TRUE(problem.m_seaSnakeTurnBackMaps.empty());
}

TEST_F(ReachedPositions, WrongFirstMoveIsRefutedAndThePreviewNamesRefutations)
{
    SetUpCurrentProblem(kKingKeyFen, 3);
    // Rc2-h2 lets the black king out to c1 and c2: Black holds for three moves.
    PlayOnBoard(TMove{SquareAt('c', 2), SquareAt('h', 2), 0, 0});
    SolveShown();
    EXPECT_EQ(m_gui.status.rfind(L"Mate in the requested stipulation was refuted with: ", 0), 0u)
        << Narrow(m_gui.status);
    EXPECT_EQ(GetSolutionsPreview(1).rfind(L"Refutations found so far: ", 0), 0u) << Narrow(GetSolutionsPreview(1));
    EXPECT_EQ(g_pCurrentChessboard.load()->m_nPliesLeft, 3);
    EXPECT_TRUE(m_gui.boxes.empty());
}

// A wrong first move of a rook ending (sample 5, #4: 1.Ra4-a5?): the best-defence search cannot
// decide with the heuristics the position chooses, relaxes them away, and decides in its last
// pass without heuristics. The node searched is left with the word the relaxation left (none),
// not with the heuristics it started from, in both modes.
TEST_F(ReachedPositions, TheBestDefenceSearchLeavesTheNodeTheHeuristicsItsRelaxationLeft)
{
    for (const bool thorough : {false, true}) {
        SCOPED_TRACE(thorough ? "thorough" : "quick");
        SetUpCurrentProblem("8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 4);
        PlayOnBoard(TMove{SquareAt('a', 4), SquareAt('a', 5), 0, 0});
        SolveShown(thorough);
        EXPECT_EQ(m_gui.status.rfind(L"Mate in the requested stipulation was refuted with: ", 0), 0u)
            << Narrow(m_gui.status);
        const TChessboard* searched = g_pCurrentChessboard.load()->m_pParent;
        ASSERT_NE(searched, nullptr);
        EXPECT_EQ(searched->m_lastMove, (TMove{SquareAt('a', 4), SquareAt('a', 5), 0, 0}));
        EXPECT_EQ(searched->m_nSpecialHeuristics, 0u);
        problemsToSolve.Clear();
    }
}

// A Stop pressed before the engine's search begins stops the job: here while the worker waits
// at its start for a solution-move animation to end (as the next job of a whole solution waits
// for the job before it). After 1.Kc3-b3 the best-defence engine would answer b5-b4 at once,
// after 1...b5-b4 the mating engine would find and play a mate in two; stopped, neither plays a
// move, and neither claims that no solution exists. The stop is pressed twice over in the
// second case: a second press finds the job out of the running set and changes nothing.
TEST_F(ReachedPositions, AStopBeforeTheSearchBeginsPlaysNoMove)
{
    const struct {
        const char* name;
        std::vector<TMove> played;
        const wchar_t* status;  // the status text the job ends with (null: any)
    } cases[] = {
        {"best defence", {TMove{SquareAt('c', 3), SquareAt('b', 3), 0, 0}}, L"Analysis stopped by user"},
        {"mate",
         {TMove{SquareAt('c', 3), SquareAt('b', 3), 0, 0}, TMove{SquareAt('b', 5), SquareAt('b', 4), 0, 0}},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem& problem = SetUpCurrentProblem(kKingKeyFen, 3);
        for (const TMove& move : c.played) PlayOnBoard(move);
        const TChessboard* before = g_pCurrentChessboard.load();
        ++AnimateSolutionMove_pending;
        SolveCurrentProblem(false, 0);
        StopSolvingCurrentProblem();
        StopSolvingCurrentProblem();
        --AnimateSolutionMove_pending;
        ASSERT_TRUE(PumpUntil([this] { return EnginesIdle(); }));
        JoinCompletedEngineThreads();
        EXPECT_EQ(g_pCurrentChessboard.load(), before) << Narrow(m_gui.status);
        EXPECT_EQ(LastMove(), c.played.back());
        if (c.status) {
            EXPECT_EQ(m_gui.status, c.status);
        }
        EXPECT_EQ(problem.m_nPositionsSearched.load(), 0u);
        EXPECT_TRUE(m_gui.boxes.empty()) << Narrow(m_gui.boxes.empty() ? L"" : m_gui.boxes.front());
        problemsToSolve.Clear();
        m_gui.boxes.clear();
    }
}

// A mating job that ends without a mate still says so in the status bar, with its solving time
// in place of the search's last progress text: after Black's refutation of a wrong first move
// (White has no mate left), and when the user stops a search of the opening position set as a
// mate in eight (while it searches).
TEST_F(ReachedPositions, AMatingJobWithoutAMateEndsWithItsTimeInTheStatusBar)
{
    const struct {
        const char* name;
        const char* fen;
        int moves;
        TMove white, black;  // the black move null: the best-defence engine answers
        bool stop;
    } cases[] = {
        {"refuted", kKingKeyFen, 3, {SquareAt('c', 2), SquareAt('h', 2), 0, 0}, {0, 0, 0, 0}, false},
        {"stopped", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 8,
         {SquareAt('e', 2), SquareAt('e', 4), 0, 0}, {SquareAt('e', 7), SquareAt('e', 5), 0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem& problem = SetUpCurrentProblem(c.fen, c.moves);
        PlayOnBoard(c.white);
        if (c.black.from == 0 && c.black.to == 0) SolveShown();
        else PlayOnBoard(c.black);
        ASSERT_TRUE(g_pCurrentChessboard.load()->IsWhiteToMove());
        m_gui.status = L"Pass 1 of 3...";
        SolveCurrentProblem(false, 0);
        if (c.stop) {
            // The stop comes once the search runs: the time it ran is what the status shows.
            ASSERT_TRUE(PumpUntil([&problem] { return problem.m_nNodesTotal.load() + problem.m_nNodesAnalyzed.load() > 0; }));
            StopSolvingCurrentProblem();
        }
        ASSERT_TRUE(PumpUntil([this] { return EnginesIdle(); }));
        JoinCompletedEngineThreads();
        const std::wstring& status = m_gui.status;
        EXPECT_EQ(status.rfind(L" (", 0), 0u) << Narrow(status);
        ASSERT_GT(status.size(), 6u) << Narrow(status);
        EXPECT_EQ(status.substr(status.size() - 6), L" sec.)") << Narrow(status);
        problemsToSolve.Clear();
        m_gui.boxes.clear();
    }
}

// After the key Rc3-c8+ of the #2 Black has one legal reply, Ng7-e8, mated by Bd1-h5. The
// quick search takes the only reply as the answer; the thorough one counts it only when the
// problem's register proves the mate, and otherwise searches, which finds the mate after it.
TEST_F(ReachedPositions, TheOnlyReplyToAForcedMateIsNoDefenceInBothModes)
{
    const struct {
        bool thorough;
        const wchar_t* status;
    } cases[] = {{false, L"The only reply: Ng7-e8"},
                 {true, L"The only reply (not a defence against mate) : Ng7-e8"}};
    for (const auto& c : cases) {
        const bool thorough = c.thorough;
        SCOPED_TRACE(thorough ? "thorough" : "quick");
        SetUpCurrentProblem("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
        PlayOnBoard(TMove{SquareAt('c', 3), SquareAt('c', 8), 0, 0});
        SolveShown(thorough);
        EXPECT_EQ(m_gui.status, c.status) << Narrow(m_gui.status);
        EXPECT_EQ(LastMove(), (TMove{SquareAt('g', 7), SquareAt('e', 8), 0, 0}));
        problemsToSolve.Clear();
    }
}

// Two rooks mate in two whatever Black does after Ke1-d2: the status names each move once, the
// one played first. (A search that ends in a mate after every reply leaves one recorded answer
// at most; how a choice recorded further down is taken out is shown on the list itself.)
TEST_F(ReachedPositions, BestLooksNamesEachDefenceOnce)
{
    SetUpCurrentProblem("8/R7/8/R7/3k4/8/8/4K3 w - - 0 1", 3);
    PlayOnBoard(TMove{SquareAt('e', 1), SquareAt('d', 2), 0, 0});
    SolveShown();
    const std::wstring prefix = L"Not found any defence against mate. The best looks: ";
    ASSERT_EQ(m_gui.status.rfind(prefix, 0), 0u) << Narrow(m_gui.status);
    const std::wstring listed = m_gui.status.substr(prefix.size(), m_gui.status.find(L'\n') - prefix.size());
    std::vector<std::wstring> moves;
    for (std::size_t at = 0;;) {
        const std::size_t comma = listed.find(L", ", at);
        moves.push_back(listed.substr(at, comma - at));
        if (comma == std::wstring::npos) break;
        at = comma + 2;
    }
    for (std::size_t i = 0; i < moves.size(); ++i)
        for (std::size_t j = i + 1; j < moves.size(); ++j) EXPECT_NE(moves[i], moves[j]) << Narrow(m_gui.status);
    const TMove played = LastMove();
    EXPECT_EQ(moves[0], std::wstring(L"Kd4-") + (wchar_t)(L'a' + (played.to & 7)) + (wchar_t)(L'1' + (played.to >> 3)))
        << Narrow(m_gui.status);
}

TEST_F(ReachedPositions, NoMovesLeftStartsNothing)
{
    SetUpCurrentProblem("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 1);
    PlayOnBoard(TMove{SquareAt('c', 3), SquareAt('c', 8), 0, 0});
    ASSERT_EQ(g_pCurrentChessboard.load()->m_nPliesLeft, 0);
    SolveCurrentProblem(false, 0);
    EXPECT_FALSE(IsAnyProblemRunning());
    EXPECT_EQ(EngineThreadCount(), 0u);
}

// The best-defence search runs with a fresh register in place of the problem's contents; the
// problem's register stays bound to its problem all the while (a stop and the autosave read
// it), and its own contents come back unchanged.
TEST_F(ReachedPositions, TheBestDefenceSearchKeepsTheRegisterBoundToItsProblem)
{
    TProblem& problem = SetUpCurrentProblem("8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 4);
    PlayOnBoard(TMove{SquareAt('a', 4), SquareAt('f', 4), 0, 0});
    problem.m_tempRegister.SetBucketCount(TProblem::TempRegisterBucketCount(problem.m_nHalfMoves));
    TChessboardRegisterItem__<false> kept{};
    kept.m_arBoard[56] = 0x81;
    kept.m_arBoard[7] = 0x41;
    kept.m_arBoard[11] = 0x48;
    problem.m_tempRegister.Insert<true>(9, kept.m_arBoard, true);
    // What the search's thread sees at each of its posts to the window (the defences found).
    std::atomic<int> posts{0}, unbound{0};
    m_gui.onPost = [&] {
        if (std::this_thread::get_id() == g_nGuiThreadId) return;
        ++posts;
        if (problem.m_tempRegister.m_pProblem != &problem) ++unbound;
    };
    SolveShown();
    m_gui.onPost = nullptr;
    EXPECT_EQ(m_gui.status.rfind(L"Not found any defence against mate.", 0), 0u) << Narrow(m_gui.status);
    EXPECT_GT(posts.load(), 0);
    EXPECT_EQ(unbound.load(), 0);
    EXPECT_EQ(problem.m_tempRegister.m_pProblem, &problem);
    EXPECT_EQ(problem.m_tempRegister.IsMate(9, kept.m_arBoard, 0, 0), 1);
}

// White to move with eleven plies left and an empty register: the register pass proves the
// mate in two Kc6-c7 (every reply allows a mate in one) at its own depth and plays it, before
// the rook's mates in three, which come first among White's moves, are asked about.
TEST_F(ReachedPositions, RegisterPassPlaysTheMateInTwoBeforeLongerMates)
{
    SetUpCurrentProblem("8/k7/2K5/8/8/8/1R6/8 w - - 0 1", 7);
    PlayOnBoard(TMove{SquareAt('b', 2), SquareAt('b', 1), 0, 0});
    PlayOnBoard(TMove{SquareAt('a', 7), SquareAt('a', 8), 0, 0});
    ASSERT_EQ(g_pCurrentChessboard.load()->m_nPliesLeft, 11);
    SolveShown();
    EXPECT_EQ(LastMove(), (TMove{SquareAt('c', 6), SquareAt('c', 7), 0, 0})) << Narrow(m_gui.status);
    EXPECT_EQ(m_gui.status.rfind(L"Kc6-c7 (", 0), 0u) << Narrow(m_gui.status);
}

// With White to move in a position every line of which a global register knows, the mates
// are taken from the register: no search, no solving time, the status marked as the
// register's answer, and a mating move played.
TEST_F(ReachedPositions, GlobalRegisterAnswersWhiteWithoutASearch)
{
    test_support::TRegisterWorkDir dir;
    {
        TProblem maker;
        TGlobalRegister reg(test_support::TypeCode("R"));
        ASSERT_EQ(reg.GenerateLevels(maker, 2, nullptr, false), 1);
    }
    // King and rook against king, a mate in four (Ra4-f4 is a key; after Kg2-h1 White mates
    // in three).
    TProblem& problem = SetUpCurrentProblem("8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 4);
    PlayOnBoard(TMove{SquareAt('a', 4), SquareAt('f', 4), 0, 0});
    PlayOnBoard(TMove{SquareAt('g', 2), SquareAt('h', 1), 0, 0});
    SolveShown();
    const std::wstring status = m_gui.status;
    EXPECT_NE(status.find(L" (from register)"), std::wstring::npos) << Narrow(status);
    EXPECT_EQ(status.find(L" sec.)"), std::wstring::npos) << Narrow(status);
    EXPECT_EQ(problem.m_nNodesTotal, 0u);
    // The move played leaves Black mated within the two moves left.
    const TChessboard* shown = g_pCurrentChessboard.load();
    ASSERT_EQ(shown->m_nPliesLeft, 4);
    const int16_t proven = shown->IsMateByRegistersAfterAllBlackAnswers<1, false, false, true, false, true>(0);
    EXPECT_TRUE(proven > 0 || shown->IsMate(false) != 0) << Narrow(status);
}

// The register answer counts a reply after which White's lone pawn is too far from promoting
// in the plies left as no mate, as the search does. King, rook and pawn against king, with a
// register of that material that calls every position no mate: after Rg2-f2 Black takes the
// rook, and the pawn on a2 cannot promote in the one ply left; every other line stays in the
// register, so the register decides the position without a search (no mate in two).
TEST_F(ReachedPositions, GlobalRegisterAnswerCountsAPawnTooFarAwayAsNoMate)
{
    test_support::TRegisterWorkDir dir;
    {
        TGlobalRegister reg(test_support::TypeCode("RP"));
        std::vector<unsigned char> data(reg.GetDataSize(), 0);
        data[0] = TGlobalRegister::HB_PAWNS_ON_48;
        FILE* file = std::fopen(Narrow(reg.GetFileName(0, false, false)).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), file), data.size());
        std::fclose(file);
    }
    TProblem& problem = SetUpCurrentProblem("8/8/8/8/4k3/8/P7/6RK w - - 0 1", 3);
    PlayOnBoard(TMove{SquareAt('g', 1), SquareAt('g', 2), 0, 0});
    PlayOnBoard(TMove{SquareAt('e', 4), SquareAt('e', 3), 0, 0});
    SolveShown();
    EXPECT_EQ(m_gui.boxes, std::vector<std::wstring>{L"No solution found"});
    EXPECT_EQ(problem.m_nNodesTotal, 0u);
    // The status bar says where the answer came from, also without a mate.
    EXPECT_EQ(m_gui.status, L" (from register)");
}

}  // namespace
