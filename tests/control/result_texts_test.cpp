// Texts of a job's result and of the running solve: time texts, threats, the preview of the
// key moves found so far, marks of key moves, and the start-up thread rule.

#include "chess/control/result_texts.h"

#include <gtest/gtest.h>

#include "chess/util/cpu_count.h"
#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/ui_texts.h"
#include "chess/util/options.h"
#include "control/support/fake_gui.h"
#include "search/support/mate_problem.h"

namespace {

TEST(ResultTexts, SolvingTime)
{
    const struct {
        uint64_t ms;
        const wchar_t* text;
    } cases[] = {
        {250, L" (0.250 sec.)"},   {999, L" (0.999 sec.)"},  {1000, L" (1 sec.)"},
        {1005, L" (1 sec.)"},      {12345, L" (12.34 sec.)"}, {59999, L" (59.99 sec.)"},
        {60000, L" (60 sec.)"},    {61234, L" (61.2 sec.)"},  {123456, L" (123.4 sec.)"},
        {600500, L" (600 sec.)"},  {700000, L" (700 sec.)"},  {5, L" (0.005 sec.)"},
    };
    for (const auto& c : cases) EXPECT_EQ(SolvingTimeText(c.ms), c.text) << c.ms;
}

// The box of a job that failed on a problem no longer shown names the problem and its
// description, and carries the error as given: narrow (UTF-8) text reads as the wide one.
TEST(ResultTexts, FailedJobsBoxTakesANarrowOrAWideError)
{
    test_support::TFakeGui gui;
    test_support::InstallFakeGui(gui);
    TProblem problem;
    problem.m_nId = 7;
    problem.m_wstrDescription = L"Study";
    DisplaySolveThreadCompleteErr(problem, std::string("Błąd zapisu"));
    DisplaySolveThreadCompleteErr(problem, std::wstring(L"Błąd zapisu"));
    test_support::UninstallFakeGui();
    ASSERT_EQ(gui.boxes.size(), 2u);
    EXPECT_EQ(gui.boxes[0], L"Thread solving problem 7. \"Study\" completed with error:\n\nBłąd zapisu");
    EXPECT_EQ(gui.boxes[1], gui.boxes[0]);
}

TEST(ResultTexts, SolutionTimeOnTheTimer)
{
    EXPECT_EQ(SolutionTimeToText(3599, 0), L"59:59");
    EXPECT_EQ(SolutionTimeToText(3600, 0), L"1:00:00");
    EXPECT_EQ(SolutionTimeToText(65, 12.34f), L"1:05 (~12.3%)");
}

TEST(ResultTexts, Threats)
{
    const TMove none{0, 0, 0, 0};
    std::map<int16_t, std::vector<TMoveWithDescription>> threats;
    threats[0] = {TMoveWithDescription(none, "Qd1-d8"), TMoveWithDescription(none, "Ra1-a8")};
    threats[2] = {TMoveWithDescription(none, "Rb1-b8")};
    std::wstring text;
    FillThreatInfo(text, threats, true);
    EXPECT_EQ(text, L"; threat: Qd1-d8, Ra1-a8 (#1)Rb1-b8 (#2)");
}

TEST(ResultTexts, PreviewNamesEachKeyMoveOnce)
{
    const TMove a{0, 56, 0, 0}, b{1, 57, 0, 0};
    PartialSolutionFoundCallback(a, nullptr, 42, nullptr);
    PartialSolutionFoundCallback(a, "Ra1-a8", 42, nullptr);
    PartialSolutionFoundCallback(a, "Ra1-a8", 42, nullptr);
    PartialSolutionFoundCallback(b, "Rb1-b8", 42, nullptr);
    EXPECT_EQ(GetSolutionsPreview(42), L"Solutions found so far: Ra1-a8, Rb1-b8");
    PartialSolutionFoundCallback(a, nullptr, 42, nullptr);
    EXPECT_EQ(GetSolutionsPreview(42), L"");
}

// Check, mate and stalemate marks of White's moves, and "no solution". In one-colour play
// Black may pass: a position where no black piece can move is no stalemate.
TEST(ResultTexts, MarksOfKeyMoves)
{
    const struct {
        const char* fen;
        const char* move;
        unsigned char oneColourFlags;
        const wchar_t* text;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1-a8", 0, L"Ra1-a8x"},
        {"7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", "c3-c8", 0, L"Rc3-c8+"},
        {"k7/2P5/1K6/8/8/8/8/8 w - - 0 1", "b6-c6", 0, L"Kb6-c6"},
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", "c1-c7", 0, L"Qc1-c7="},
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", "c1-c7", 1, L"Qc1-c7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, 2));
        problem.GetChessboard()->PrepareFindMate(3, true, nullptr);
        problem.GetChessboard()->m_byFlags |= c.oneColourFlags;
        TMoves<TMove> moves;
        TMove move;
        move.FromString(c.move, true);
        moves.push_back(move);
        EXPECT_EQ(GetMovesDescription(moves, nullptr, problem.GetChessboard(), true), c.text);
    }
    TProblem problem;
    EXPECT_EQ(GetMovesDescription(TMoves<TMove>{}, nullptr, problem.GetChessboard(), true), L"no solution");
}

TMove MoveOf(const char* text)
{
    TMove move;
    move.FromString(text, true);
    return move;
}

// Mate kinds of key moves: a mate in which every white piece covers exactly what it must is
// ideal; an idle white king or pawn leaves it a model mate; a doubly covered flight square or
// an idle knight leaves a plain mate.
TEST(ResultTexts, MateKindsOfKeyMoves)
{
    const struct {
        const char* fen;
        const char* move;
        const wchar_t* text;
    } cases[] = {
        {"k7/8/1K6/8/8/8/8/2R5 w - - 0 1", "c1-c8", L"Rc1-c8x ideal mate"},
        {"k7/8/1K6/8/8/8/7P/2R5 w - - 0 1", "c1-c8", L"Rc1-c8x model mate"},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1-a8", L"Ra1-a8x model mate"},
        {"k7/8/1KN5/8/8/8/8/2R5 w - - 0 1", "c1-c8", L"Rc1-c8x"},
        {"k7/8/1K6/8/8/8/8/2R3N1 w - - 0 1", "c1-c8", L"Rc1-c8x"},
        {"k7/8/1K6/8/8/8/8/2R5 w - - 0 1", "c1-c2", L"Rc1-c2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, 2));
        TChessboard& board = *problem.GetChessboard();
        board.PrepareFindMate(3, true, nullptr);
        TMoves<TMove> moves;
        moves.push_back(MoveOf(c.move));
        const std::vector<unsigned char> flags = MateFlagsOf(moves, board);
        EXPECT_EQ(GetMovesDescription(moves, flags.data(), &board, true), c.text);
    }
}

// White's direct threats: after a quiet key move the mate it threatens; a checking key move
// threatens nothing; two mates in one are listed in the order of the generator; a threat of
// a mate in two lists the first moves of every such mate.
TEST(ResultTexts, ThreatsAfterTheKeyMove)
{
    const struct {
        const char* fen;
        const char* key;
        const wchar_t* text;
    } cases[] = {
        {"k7/8/1K6/8/8/8/8/2R5 w - - 0 1", "c1-c2", L"; threat: Rc2-c8 (#1)"},
        {"k7/8/1K6/8/8/8/8/2R5 w - - 0 1", "c1-c8", L""},
        {"k7/8/1K6/8/8/8/8/2R5 w - - 0 1", "c1-a1", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, 2));
        problem.GetChessboard()->PrepareFindMate(3, true, nullptr);
        TMoves<TMove> keys;
        keys.push_back(MoveOf(c.key));
        EXPECT_EQ(ThreatText(keys, *problem.GetChessboard()), c.text);
    }

    TProblem two;
    ASSERT_TRUE(test_support::SetUpMateProblem(two, "k7/8/1K6/8/8/8/8/2R4R w - - 0 1", 2));
    TChessboard& root = *two.GetChessboard();
    root.PrepareFindMate(3, true, nullptr);
    std::map<int16_t, std::vector<TMoveWithDescription>> threats;
    EXPECT_EQ(root.__FindDirectThreat(1, threats), 2);
    ASSERT_EQ(threats.size(), 1u);
    ASSERT_EQ(threats[1].size(), 2u);
    EXPECT_EQ(threats[1][0].m_strDescription, "Rc1-c8");
    EXPECT_EQ(threats[1][1].m_strDescription, "Rh1-h8");

    // No mate in one here, but Kc6-b6 mates in two (1...Kb8 2.Rh8#).
    TProblem longer;
    ASSERT_TRUE(test_support::SetUpMateProblem(longer, "k7/8/2K5/8/8/8/8/7R w - - 0 1", 2));
    TChessboard& start = *longer.GetChessboard();
    start.PrepareFindMate(3, true, nullptr);
    threats.clear();
    const unsigned char n = start.__FindDirectThreat(3, threats);
    ASSERT_EQ(threats.size(), 1u);
    ASSERT_TRUE(threats.count(3));
    EXPECT_EQ(threats[3].size(), n);
    bool kingStep = false;
    for (const TMoveWithDescription& move : threats[3]) kingStep = kingStep || move.m_strDescription == "Kc6-b6";
    EXPECT_TRUE(kingStep);
}

// An answer from the solved-problems store shows when it was stored (without seconds) and the
// program revision that stored it when that is not this one.
// The notes of "no solution": a pass left out by the problem's options or by the heuristics
// dialog, which writes the root search state of the problem's board.
TEST(ResultTexts, NoSolutionNotesFollowTheOptionsAndTheRootSearchState)
{
    const std::wstring relax = L"there was only one pass with heuristcs";
    const std::wstring passTwo = L"pass without heuristics has been skipped";
    const struct {
        const char* name;
        uint32_t options;
        bool relaxOff, passTwoOff;
        bool relaxNote, passTwoNote;
    } cases[] = {
        {"nothing switched off", 0, false, false, false, false},
        {"options", PO_DONTRELAXHEURISTICS | PO_DONTRUNPASSTWO, false, false, true, true},
        {"relaxation off in the dialog", 0, true, false, true, false},
        {"pass two off in the dialog", 0, false, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, "7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2));
        problem.m_nOptions |= c.options;
        TThreadInfo& info = problem.GetChessboard()->GetThreadInfo();
        info.m_bRelaxAllowed = c.relaxOff ? 0 : 1;
        info.m_bPassTwoAllowed = c.passTwoOff ? 0 : 1;
        const std::wstring text = NoSolutionText(problem);
        EXPECT_EQ(text.rfind(L"Not found any solutions for #2", 0), 0u);
        EXPECT_EQ(text.find(relax) != std::wstring::npos, c.relaxNote);
        EXPECT_EQ(text.find(passTwo) != std::wstring::npos, c.passTwoNote);
    }
}

// The several-solutions message in each language.
TEST(ResultTexts, SeveralSolutionsInEachLanguage)
{
    const int64_t language = g_lCurrentLanguage;
    TProblem problem;
    const struct {
        int64_t language;
        uint32_t options;
        const wchar_t* text;
    } cases[] = {
        {1, PO_STOPONDUAL, L"Search for solutions has been stopped after detection of dual."},
        {0, PO_STOPONDUAL, L"Poszukiwanie rozwiązań zostało zatrzymane po wykryciu duala."},
        {2, PO_STOPON3SOL, L"Пошук розв'язків зупинено після знаходження 3 розв'язків"},
        {0, 0, L"Znaleziono więcej niż jedno rozwiązanie: 2"},
        {1, 0, L"More than one solution found: 2"},
    };
    for (const auto& c : cases) {
        g_lCurrentLanguage = c.language;
        problem.m_nOptions = c.options;
        EXPECT_EQ(SeveralSolutionsText(problem, 2), c.text);
    }
    g_lCurrentLanguage = language;
}

TEST(ResultTexts, StoredAnswerLine)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2));
    TChessboard& board = *problem.GetChessboard();
    board.PrepareFindMate(3, true, nullptr);
    TMoves<TMove> keys;
    keys.push_back(MoveOf("c3-c8"));
    EXPECT_EQ(StoredSolutionLine(keys, board, 20240131, 235959, 1000, L""),
              L"Rc3-c8+ (2024-01-31, 23:59, version: 1000)");
    EXPECT_EQ(StoredSolutionLine(keys, board, 20241205, 70203, 1041, L"; threat: x"),
              L"Rc3-c8+ (2024-12-05, 07:02); threat: x");
}

TEST(StartUp, ThreadCountRule)
{
    const struct {
        uint64_t cpus, total;
        uint64_t threads;
        uint8_t levels;
    } cases[] = {{4, 8, 99, 1}, {8, 8, 4, 2}, {25, 25, 5, 2}, {64, 64, 8, 2}, {100, 100, 10, 2}, {6, 12, 4, 2}, {6, 6, 99, 1}};
    const uint64_t savedThreads = g_nThreads;
    const uint8_t savedLevels = g_nOptionMultithreadingLevels;
    for (const auto& c : cases) {
        g_nThreads = 99;
        g_nOptionMultithreadingLevels = 1;
        ApplyThreadCountRule(c.cpus, c.total);
        EXPECT_EQ(g_nThreads, c.threads) << c.cpus;
        EXPECT_EQ(g_nOptionMultithreadingLevels, c.levels) << c.cpus;
    }
    g_nThreads = savedThreads;
    g_nOptionMultithreadingLevels = savedLevels;
}

}  // namespace
