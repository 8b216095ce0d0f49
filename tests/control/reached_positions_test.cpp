// The choices of the best-defence engine made from its lists: the defence the search took
// longest to refute, and the queen promotion in place of an under-promotion.

#include "chess/control/reached_positions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"
#include "search/support/mate_problem.h"

namespace {

using TDefences = std::vector<std::pair<TMoveWithDescription, bool>>;

TMoveWithDescription Move(unsigned char from, unsigned char to, unsigned char promotion = 0)
{
    return TMoveWithDescription(TMove{from, to, promotion, 0}, "");
}

// Entries with a true flag (the threat is the only mate after them) and entries the statistics
// do not count are never chosen; of equal counts the smallest move wins, wherever it is listed.
TEST(BestDefenceChoice, MostAnalysedDefenceParryingTheThreat)
{
    const TDefences list = {{Move(60, 52), false}, {Move(50, 42), false}, {Move(50, 34), true}, {Move(12, 4), false}};
    const struct {
        const char* name;
        std::map<TMove, int64_t> analysed;
        int chosen;
    } cases[] = {
        {"none counted", {}, -1},
        {"only the flagged one counted", {{Move(50, 34), 900}}, -1},
        {"the highest count", {{Move(60, 52), 10}, {Move(50, 42), 30}, {Move(50, 34), 900}}, 1},
        {"a tie goes to the smaller move listed later", {{Move(60, 52), 30}, {Move(50, 42), 30}}, 1},
        {"a tie with the smallest move listed last", {{Move(60, 52), 7}, {Move(50, 42), 7}, {Move(12, 4), 7}}, 3},
        {"a higher count beats a smaller move", {{Move(60, 52), 8}, {Move(12, 4), 7}}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(MostAnalysedDefence(list, c.analysed), c.chosen) << c.name;
}

// The chosen defence heads the recorded answers once: it takes the first place (the answer
// recorded there goes), and a record of it further down goes too, wherever it stands; the
// other answers keep their order. A choice already first changes nothing, and an empty list
// gets the choice alone.
TEST(BestDefenceChoice, TheChosenDefenceHeadsTheRecordedAnswersOnce)
{
    const TMove a{60, 52, 0, 0}, b{50, 42, 0, 0}, c{50, 34, 0, 0}, d{12, 4, 0, 0};
    const struct {
        const char* name;
        std::vector<TMove> recorded;
        TMove choice;
        std::vector<TMove> result;
    } cases[] = {
        {"recorded last", {a, b, c}, c, {c, b}},
        {"recorded in the middle", {a, b, c, d}, b, {b, c, d}},
        {"not recorded", {a, b}, d, {d, b}},
        {"already first", {a, b}, a, {a, b}},
        {"nothing recorded", {}, c, {c}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TProblem problem;
        for (const TMove& move : test.recorded) problem.m_vecBlacksAnswers.push_back({move, false});
        PutChosenDefenceFirst(problem, test.choice);
        std::vector<TMove> result;
        for (const auto& answer : problem.m_vecBlacksAnswers) result.push_back(answer.move);
        EXPECT_EQ(result, test.result);
    }
}

// The mate lengths the auxiliary-mate engine tries: the short ones, the node's own, a length
// the register proves, and 13 for long tasks unless the register's length was restored with
// its heuristics or the node is the position of the zugzwang-triangle manoeuvre.
TEST(AuxMateDepths, ShortLengthsOwnLengthAndTheRuleOfThirteen)
{
    using TSet = std::set<uint16_t>;
    const struct {
        const char* name;
        int moves;
        short known;
        bool restored, triangle;
        TSet depths;
    } cases[] = {
        {"a mate in three", 3, 0, false, false, TSet{1, 3, 5}},
        {"a mate in nine", 9, 0, false, false, TSet{1, 3, 5, 7, 9, 11, 13, 17}},
        {"a known mate in eight", 9, 15, false, false, TSet{1, 3, 5, 7, 9, 11, 13, 15, 17}},
        {"a known mate restored", 9, 15, true, false, TSet{1, 3, 5, 7, 9, 11, 15, 17}},
        {"the zugzwang-triangle position", 9, 0, false, true, TSet{1, 3, 5, 7, 9, 11, 17}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, "4k3/8/8/8/8/8/r7/Q3K3 w - - 0 1", c.moves));
        TChessboard& node = *problem.GetChessboard();
        node.PrepareFindMate(problem.m_nHalfMoves, true, nullptr);
        node.m_wState2 &= (uint16_t)~0x4;  // the state bit that keeps 13 out as well
        TThreadInfo& info = node.GetThreadInfo();
        info.m_bZTPositionSet = c.triangle ? 1 : 0;
        std::copy(node.m_arBoard, node.m_arBoard + 64, info.m_zugzwangRecord.m_arPosition);
        EXPECT_EQ(AuxMateDepths(node, c.known, c.restored), c.depths);
    }
}

// The auxiliary-mate result's parts: a text is found again without its marks, and a list that
// the removals emptied leaves no separator and lends no depth mark to the lists around it.
TEST(SolutionParts, MarksAreCutAndEmptiedListsLeaveNoTrace)
{
    EXPECT_EQ(SkipCheckOrMateCharactersAndDescription(L"Qd1-d8x ideal mate"), L"Qd1-d8");
    EXPECT_EQ(SkipCheckOrMateCharactersAndDescription(L"Rc3-c8+"), L"Rc3-c8");
    EXPECT_EQ(SkipCheckOrMateCharactersAndDescription(L"Kb1-c2"), L"Kb1-c2");

    struct TCase {
        const char* name;
        std::map<uint16_t, std::vector<std::wstring>> parts;
        std::wstring removed;
        uint16_t depth;
        bool withoutMarks;
        std::wstring expected;
    } const cases[] = {
        {"three lists", {{0, {L"Qa1x"}}, {2, {L"Rb2+", L"Nc3"}}, {4, {L"Bd4"}}}, L"", 9, false,
         L"Qa1x (#1)  | Rb2+, Nc3 (#2)  | Bd4"},
        {"without marks", {{0, {L"Qa1x"}}, {2, {L"Rb2+"}}}, L"", 9, true, L"Qa1x | Rb2+"},
        {"first list emptied", {{0, {L"Qa1x"}}, {2, {L"Rb2+"}}, {4, {L"Bd4"}}}, L"Qa1", 0, false,
         L"Rb2+ (#2)  | Bd4"},
        {"middle list emptied", {{0, {L"Qa1x"}}, {2, {L"Rb2+"}}, {4, {L"Bd4"}}}, L"Rb2x", 2, false,
         L"Qa1x (#1)  | Bd4"},
        {"one of two removed", {{0, {L"Qa1x", L"Qa2x"}}}, L"Qa2", 0, false, L"Qa1x"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto parts = c.parts;
        if (!c.removed.empty()) RemoveFromSolutionParts(parts, c.removed, c.depth);
        EXPECT_EQ(MakeSolutionStringFromParts(parts, c.withoutMarks), c.expected);
    }
}

}  // namespace
