// The problem search over a small file: the kinds of search text, the stipulation, count and
// tag criteria, the log file, a bad regular expression, another failure, a very long
// description, the search for similar positions and a search stopped before it began.

#include "chess/problems/search_problems.h"

#include <gtest/gtest.h>

#include <thread>

#include "chess/board/core/chessboard.h"
#include "chess/board/core/chessboard_id.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/problems/solve.h"
#include "chess/util/gui_service.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"
#include "problems/support/problem_test_support.h"
#include "util/support/message_box_backend.h"

namespace {

std::vector<std::wstring>* s_pMessages = nullptr;
const TGuiServiceBackend s_backend =
    MessageBoxBackend([](unsigned long, const std::wstring& text, const std::wstring&, int) -> int {
        s_pMessages->push_back(text);
        return IDOK;
    });
int s_nCompletions = 0;

class ProblemSearch : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        s_pMessages = &m_messages;
        InstallGuiServiceBackend(&s_backend);
        g_nGuiThreadId = std::this_thread::get_id();
        // Ids, positions, stipulations, descriptions and tags of the file.
        Add(1, "4k3/8/8/8/8/8/8/R3K3", 2, L"Łódź miniature", {L"miniature"});
        Add(2, "r3k3/8/8/8/8/8/8/R3K2R", 3, L"Sam Loyd, 1858", {L"miniature", L"loyd"});
        Add(3, "4k3/pppp4/8/8/8/8/PPPP4/R3K2R", 2, L"a study of ROOKS", {});
        Add(4, "4k3/8/8/8/8/8/4P3/3QK3", 5, L"quiet first move", {L"loyd"});
        Add(6, "5k2/8/8/8/8/8/8/1R3K2", 2, L"the first one shifted by a file", {});
        s_nCompletions = 0;
        g_pSearchCompleteCallback = [] { ++s_nCompletions; };
        g_bSearchProblemsPending = true;
    }
    void TearDown() override
    {
        g_bSearchProblemsPending = false;
        g_pSearchCompleteCallback = nullptr;
        searchInfo.Clear();
        searchInfo.m_vecCriteria.clear();
        problemsToSolve.Clear();
        InstallGuiServiceBackend(nullptr);
        TempDirTest::TearDown();
    }
    TProblem& Add(int id, const char* placement, int moves, const wchar_t* description,
                  std::set<std::wstring> tags)
    {
        auto* problem = new TProblem((std::string(placement) + " w - - 0 1").c_str(), (uint16_t)moves);
        problem->m_nId = id;
        problem->m_wstrDescription = description;
        problem->m_setKeywords = std::move(tags);
        problemsToSolve.m_mapProblems[id] = problem;
        return *problem;
    }
    static std::set<int32_t> Search(const TSearchCriteria& criteria)
    {
        SearchProblem(criteria);
        return searchInfo.m_setProblemIds;
    }
    std::vector<std::wstring> m_messages;
};

TSearchCriteria Text(const std::wstring& text, bool regexp = false, bool caseSensitive = false)
{
    TSearchCriteria c;
    c.sSearchText = text;
    c.bRegexp = regexp;
    c.bCaseSensitive = caseSensitive;
    return c;
}

TEST_F(ProblemSearch, StipulationRangeListsItsMatchesInTheLog)
{
    TSearchCriteria c;
    c.nMateFrom = c.nMateTo = 2;
    EXPECT_EQ(Search(c), (std::set<int32_t>{1, 3, 6}));
    EXPECT_EQ(ReadFileBytes(kSearchProblemsLog), "1\n3\n6\n");
    EXPECT_EQ(searchInfo.m_vecCriteria,
              std::vector<std::wstring>{L"Search by stipulation (num.of moves) : from #2 to #2"});
    EXPECT_EQ(*searchInfo.m_itCurrent, 1);
    EXPECT_EQ(s_nCompletions, 1);
    // A stored stipulation of an even number of half-moves counts as the moves it rounds up to.
    problemsToSolve.m_mapProblems[4]->m_nHalfMoves = 4;
    EXPECT_EQ(Search(c), (std::set<int32_t>{1, 3, 4, 6}));
}

// The text is read as a FEN placement, a position id or a text of the descriptions.
TEST_F(ProblemSearch, TextIsAPlacementAnIdOrADescriptionText)
{
    TProblem& third = *problemsToSolve.m_mapProblems[3];
    const std::wstring id = string2wstring(TChessboardId(third.GetChessboard()->m_arBoard).ToString6());
    struct TCase {
        TSearchCriteria criteria;
        std::set<int32_t> expected;
    } const cases[] = {
        {Text(L"rooks"), {3}},
        {Text(L"rooks", false, true), {}},
        {Text(L"ROOKS", false, true), {3}},
        {Text(L"lo+yd, 18"), {}},
        {Text(L"Lo+yd, 18", true, true), {2}},
        {Text(L"lo+YD", true), {2}},
        {Text(L"^(quiet|sam)", true), {2, 4}},
        {Text(L"4k3/pppp4/8/8/8/8/PPPP4/R3K2R"), {3}},
        {Text(L"4k3/pppp4/8/8/8/8/PPPP4/R3K2R w - - 0 1"), {3}},
        {Text(L"4k3pppp48888PPPP4R3K2R"), {3}},
        {Text(id), {3}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(wstring2string(c.criteria.sSearchText));
        EXPECT_EQ(Search(c.criteria), c.expected);
        EXPECT_EQ(searchInfo.m_nSimilarState, 0);
    }
}

TEST_F(ProblemSearch, CountsAndTagsNarrowTheMatches)
{
    TSearchCriteria c;
    c.nBlackPiecesFrom = c.nBlackPiecesTo = 1;  // the black king alone
    EXPECT_EQ(Search(c), (std::set<int32_t>{1, 4, 6}));
    c = {};
    c.nWhiteMajorFiguresFrom = 2;  // the two white rooks of problems 2 and 3
    EXPECT_EQ(Search(c), (std::set<int32_t>{2, 3}));
    c = {};
    c.nPawnsFrom = 8;
    c.nBlackPawnsTo = 4;
    EXPECT_EQ(Search(c), (std::set<int32_t>{3}));
    EXPECT_EQ(searchInfo.m_vecCriteria,
              (std::vector<std::wstring>{L"Search by num.of pawns on board: from 8 to 62",
                                         L"Search by num.of black pawns on board: from 0 to 4"}));
    c = {};
    c.setTags = {L"loyd", L"miniature"};  // both must be carried
    EXPECT_EQ(Search(c), (std::set<int32_t>{2}));
    c.setTags = {L"loyd"};
    c.bBlackKingOnEdgeOnly = true;
    EXPECT_EQ(Search(c), (std::set<int32_t>{2, 4}));
    c.sFENCode = "4k3/8/8/8/8/8/4P3/3QK3";
    EXPECT_EQ(Search(c), (std::set<int32_t>{4}));
}

// A pattern that does not compile: no matches, the completion still reported, and no box of
// the engine's own: the result alone tells what is wrong with the pattern.
TEST_F(ProblemSearch, ABadRegularExpressionFindsNothingAndSaysSo)
{
    Search(Text(L"rooks"));
    for (const wchar_t* pattern : {L"(", L"[a-", L"a{2,1}"}) {
        m_messages.clear();
        EXPECT_EQ(Search(Text(pattern, true)), std::set<int32_t>{}) << wstring2string(pattern);
        EXPECT_TRUE(m_messages.empty()) << wstring2string(pattern);
        EXPECT_EQ(searchInfo.m_sError.rfind(L"Illegal regular expression.\n\nError details:\n", 0), 0u);
        EXPECT_GT(searchInfo.m_sError.size(), std::wcslen(L"Illegal regular expression.\n\nError details:\n"));
        // The log of the earlier search is emptied all the same.
        EXPECT_EQ(ReadFileBytes(kSearchProblemsLog), "") << wstring2string(pattern);
    }
    EXPECT_EQ(s_nCompletions, 4);
    // The lines of the last search that ended stay.
    EXPECT_EQ(searchInfo.m_vecCriteria.size(), 1u);
    // The same text without the switch is an ordinary text.
    problemsToSolve.m_mapProblems[4]->m_wstrDescription = L"a (bracket";
    EXPECT_EQ(Search(Text(L"(")), std::set<int32_t>{4});
}

// A huge description is read whole: the matcher needs no stack per character.
TEST_F(ProblemSearch, ARegularExpressionOnAHugeDescriptionDoesNotCrash)
{
    problemsToSolve.m_mapProblems[4]->m_wstrDescription = L"key " + std::wstring(300000, L'a');
    problemsToSolve.m_mapProblems[3]->m_wstrDescription = std::wstring(300000, L'a') + L"key";
    EXPECT_EQ(Search(Text(L"k.y (a|b)*", true)), std::set<int32_t>{4});
    EXPECT_EQ(Search(Text(L"(a|b)*key", true)), (std::set<int32_t>{3, 4}));
    EXPECT_TRUE(m_messages.empty());
}

// Patterns on which a backtracking matcher takes time exponential in the description end like
// any other; the case of letters beyond ASCII folds without a locale; a back-reference, which
// no linear-time matcher can offer, is refused like a malformed pattern.
TEST_F(ProblemSearch, NoPatternHangsTheSearch)
{
    problemsToSolve.m_mapProblems[4]->m_wstrDescription = std::wstring(30, L'a');
    problemsToSolve.m_mapProblems[3]->m_wstrDescription = std::wstring(3000, L'a') + L"b";
    EXPECT_EQ(Search(Text(L"(a+)+b", true)), std::set<int32_t>{3});
    EXPECT_EQ(Search(Text(L"^(a|a)*$", true)), std::set<int32_t>{4});
    EXPECT_EQ(Search(Text(L"^łÓDŹ mini", true)), std::set<int32_t>{1});
    EXPECT_EQ(Search(Text(L"^łÓDŹ mini", true, true)), std::set<int32_t>{});
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(Search(Text(L"(a)\\1", true)), std::set<int32_t>{});
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(searchInfo.m_sError.rfind(L"Illegal regular expression.\n\nError details:\n", 0), 0u);
}

TEST_F(ProblemSearch, SimilarPositionsFindTheShiftedCopyButNotTheSearchedPosition)
{
    Add(7, "4k3/8/8/8/8/8/8/R3K3", 4, L"an exact copy of the first", {});
    TSearchCriteria c = Text(L"4k3/8/8/8/8/8/8/R3K3");
    c.bSimilarPositions = true;
    EXPECT_EQ(Search(c), std::set<int32_t>{6});
    EXPECT_EQ(searchInfo.m_nSimilarState, 1);
    EXPECT_EQ(searchInfo.m_vecCriteria.front(), L"Similar positions only");
    // An ordinary placement search with an exact match reports the exact matches only.
    EXPECT_EQ(Search(Text(L"4k3/8/8/8/8/8/8/R3K3")), (std::set<int32_t>{1, 7}));
    EXPECT_EQ(searchInfo.m_nSimilarState, 0);
    // Without one, the positions within the tolerance are found.
    EXPECT_EQ(Search(Text(L"4k3/8/8/8/8/8/8/R2K4")), (std::set<int32_t>{1, 6, 7}));
    EXPECT_EQ(searchInfo.m_nSimilarState, 1);
}

// A search stopped before it began takes up no problem, the first one included: it finds
// nothing and writes none of the lines that describe its criteria.
TEST_F(ProblemSearch, AStoppedSearchKeepsWhatItFound)
{
    g_bSearchProblemsPending = false;
    TSearchCriteria c;
    c.nMateFrom = c.nMateTo = 2;
    EXPECT_EQ(Search(c), std::set<int32_t>{});
    EXPECT_TRUE(searchInfo.m_vecCriteria.empty());
    EXPECT_EQ(s_nCompletions, 1);
}

// A search for a heuristic runs the set-up on every problem that passed the other tests, logs
// each id before its analysis and reports progress every tenth visit.
TEST_F(ProblemSearch, HeuristicSearchAnalysesTheProblemsThatPassedTheOtherTests)
{
    Add(8, "4k3/8/8/8/8/3n4/8/R3K3", 7, L"a knight to catch", {});
    TSearchCriteria c;
    c.nHeuristic = TChessboard::SH_CAPTUREKNIGHT;
    c.nMateFrom = 5;
    EXPECT_EQ(Search(c), std::set<int32_t>{8});
    EXPECT_EQ(ReadFileBytes(kSearchHeuristicsLog), "4\n8\n");
    EXPECT_EQ(searchInfo.m_vecCriteria.back(), L"Search by the following heuristics: SH_CAPTUREKNIGHT");
    c.nHeuristic = TChessboard::SH_SEASNAKE;
    EXPECT_EQ(Search(c), std::set<int32_t>{});

    static std::vector<std::pair<double, uint32_t>> reports;
    reports.clear();
    g_pfnSearchProgress = [](double fraction, uint32_t found) { reports.emplace_back(fraction, found); };
    for (int id = 10; id < 30; ++id) Add(id, "4k3/8/8/8/8/8/8/R3K3", 2, L"", {});
    c = {};
    c.bForcedSafeModeOnly = true;
    const bool quickMode = g_bOptionAddRepPosToRegister;
    g_bOptionAddRepPosToRegister = false;
    Search(c);
    g_pfnSearchProgress = nullptr;
    EXPECT_FALSE(g_bOptionAddRepPosToRegister);
    g_bOptionAddRepPosToRegister = quickMode;
    ASSERT_EQ(reports.size(), 2u);  // visits 11 and 21 of the 27 (the first entry twice)
    EXPECT_DOUBLE_EQ(reports[0].first, 11.0 / 26);
    EXPECT_DOUBLE_EQ(reports[1].first, 21.0 / 26);
}

// A failure other than a bad pattern (here memory running out while the search reports its
// progress) ends the search with the general message, once; nothing is found, no error is left
// for the caller to show besides it, the completion is still reported and the QuickMode option
// forced for the search is given back.
TEST_F(ProblemSearch, AFailureDuringTheSearchShowsTheGeneralMessage)
{
    for (int id = 10; id < 30; ++id) Add(id, "4k3/8/8/8/8/8/8/R3K3", 2, L"", {});
    g_pfnSearchProgress = [](double, uint32_t) { throw std::bad_alloc(); };
    TSearchCriteria c;
    c.bForcedSafeModeOnly = true;
    const bool quickMode = g_bOptionAddRepPosToRegister;
    g_bOptionAddRepPosToRegister = false;
    EXPECT_EQ(Search(c), std::set<int32_t>{});
    g_pfnSearchProgress = nullptr;
    EXPECT_FALSE(g_bOptionAddRepPosToRegister);
    g_bOptionAddRepPosToRegister = quickMode;
    EXPECT_EQ(m_messages, std::vector<std::wstring>{L"An error occurred during search."});
    EXPECT_TRUE(searchInfo.m_sError.empty());
    EXPECT_EQ(s_nCompletions, 1);
}

// A relaxation step with nothing left to relax answers 0 and leaves the forced-mate mode it was
// given; an id without a problem answers 0 to both services.
TEST_F(ProblemSearch, RelaxationWithNothingLeftLeavesTheForcedMateModeAlone)
{
    TChessboard& board = *problemsToSolve.m_mapProblems[4]->GetChessboard();
    board.GetThreadInfo().m_bRelaxAllowed = false;
    board.GetThreadInfo().m_cFFMOtherHeuristics = 2;
    signed char ffm = 7;
    EXPECT_EQ(TryRelaxSpecialHeuristics(4, ffm), 0u);
    EXPECT_EQ(ffm, 7);
    EXPECT_EQ(TryRelaxSpecialHeuristics(5, ffm), 0u);
    signed char kingMode = 3;
    EXPECT_EQ(FindDefaultHeuristics(5, ffm, kingMode, false), (std::pair<unsigned int, bool>{0, false}));
    EXPECT_EQ(ffm, 7);
    EXPECT_EQ(kingMode, 3);
}

TEST(ProblemSearchTexts, TrimIfValidFENTrimsOnlyValidCodes)
{
    EXPECT_EQ(TrimIfValidFEN(L" 4k3/8/8/8/8/8/8/R3K3 w - - 0 1 "), L"4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    EXPECT_EQ(TrimIfValidFEN(L" not a fen "), L" not a fen ");
    EXPECT_EQ(TryCreateFENAddingSlashes("4k3888888R3K3"), "4k3/8/8/8/8/8/8/R3K3");
    EXPECT_EQ(TryCreateFENAddingSlashes("4k38888888R3K3"), "");  // nine ranks
}

}  // namespace
