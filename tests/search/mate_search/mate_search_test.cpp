// The mate search from the root: key sets of published-style problems (each checked by an
// independent solver or by hand), the refusal of a checked king, the stop rules and stops
// from another thread, and the repetition rule of the white level.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>

#include "chess/search/mate_search/mate_search_impl.h"
#include "search/support/allocation_faults.h"
#include "search/support/keyed_problems.h"
#include "search/support/mate_problem.h"

namespace {

struct TSolveResult {
    signed char result = 0;
    std::set<std::string> keys;
    std::vector<std::string> order;  // in the order found
    std::size_t recorded = 0;        // key moves the problem recorded
};

// Solves `fen` as a mate in `moves` with the given solve mode and options.
TSolveResult Solve(const std::string& fen, int moves, unsigned char mode = SM_ALL_SOLUTIONS,
                   uint32_t options = 0)
{
    TProblem problem;
    EXPECT_TRUE(test_support::SetUpMateProblem(problem, fen, moves)) << fen;
    TChessboard& root = *problem.GetChessboard();
    const int plies = 2 * moves - 1;
    root.PrepareFindMate(plies, false, nullptr);
    problem.m_nSolutionMode = mode;
    problem.m_nOptions = options;
    const TChessboard position = root;
    TMoves<TMove> solutions;
    TSolveResult out;
    out.result = root.FindMate<false>(plies, &solutions, false, false, true, false, false, 1);
    for (const TMove& move : solutions) {
        out.keys.insert(test_support::KeyMoveText(position, move));
        out.order.push_back(test_support::KeyMoveText(position, move));
    }
    out.recorded = problem.m_solutions.size();
    return out;
}

TEST(MateSearchRoot, FindsEveryKeyMove)
{
    for (const test_support::TKeyedProblem& c : test_support::KeyedProblems()) {
        SCOPED_TRACE(c.name);
        const TSolveResult r = Solve(c.fen, c.moves);
        EXPECT_EQ(r.keys, c.keys);
        EXPECT_EQ(r.result, c.keys.empty() ? 0 : 1);
        EXPECT_EQ(r.recorded, c.keys.size());
    }
}

// Memory running out inside a one-thread search is no verdict: with every eighth allocation of
// the search failing in turn, the root passes the failure on (the early ones: a root that
// swallowed them would answer "no mate"), or the search got over it and answers as the clean
// search does.
TEST(MateSearchRoot, AFailedAllocationInTheSearchIsNoVerdict)
{
    SKIP_WITHOUT_ALLOCATION_FAULTS();
    const char* fen = "8/8/8/8/R5K1/8/6k1/8 w - - 0 1";  // mate in four: Ra4-f4
    const int moves = 4, plies = 2 * moves - 1;
    // The search alone runs inside the fault scope; the problem is made before it.
    auto search = [&](unsigned long failAt, unsigned long* count) {
        TProblem problem;
        EXPECT_TRUE(test_support::SetUpMateProblem(problem, fen, moves));
        TChessboard& root = *problem.GetChessboard();
        root.PrepareFindMate(plies, false, nullptr);
        problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
        const TChessboard position = root;
        TMoves<TMove> solutions;
        std::pair<signed char, std::set<std::string>> out;
        {
            test_support::TFailNthAllocation fault(failAt);
            out.first = root.FindMate<false>(plies, &solutions, false, false, true, false, false, 1);
            if (count) *count = fault.Count();
        }
        for (const TMove& move : solutions) out.second.insert(test_support::KeyMoveText(position, move));
        return out;
    };
    unsigned long total = 0;
    const auto clean = search(0, &total);
    ASSERT_EQ(clean.second, std::set<std::string>{"Ra4-f4"});
    ASSERT_GT(total, 8u);
    int passedOn = 0;
    for (unsigned long at = 1; at <= total; at += 8) {
        SCOPED_TRACE("allocation " + std::to_string(at) + " of " + std::to_string(total) + " failed");
        try {
            const auto failed = search(at, nullptr);
            EXPECT_EQ(failed.first, clean.first);
            EXPECT_EQ(failed.second, clean.second);
        } catch (const std::bad_alloc&) {
            ++passedOn;
        }
    }
    EXPECT_GT(passedOn, 0) << "no failed allocation reached the caller";
}

// Three rooks each mate on the back rank: the solve mode and the stop options decide how many
// of them the search reports before it returns.
TEST(MateSearchRoot, StopsAtTheRequestedNumberOfSolutions)
{
    const char* fen = "6k1/5ppp/8/8/8/8/8/RRR3K1 w - - 0 1";
    struct TCase {
        const char* name;
        unsigned char mode;
        uint32_t options;
        std::vector<std::string> keys;
    } const cases[] = {
        {"all", SM_ALL_SOLUTIONS, 0, {"Ra1-a8", "Rb1-b8", "Rc1-c8"}},
        {"single", SM_ONE_SOLUTION, 0, {"Ra1-a8"}},
        {"stop_on_dual", SM_ALL_SOLUTIONS, PO_STOPONDUAL, {"Ra1-a8", "Rb1-b8"}},
        {"stop_on_three", SM_ALL_SOLUTIONS, PO_STOPON3SOL, {"Ra1-a8", "Rb1-b8", "Rc1-c8"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TSolveResult r = Solve(fen, 1, c.mode, c.options);
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.order, c.keys);
    }
}

// A mate in one tries White's checks piece by piece from a1 up, each piece's direct checks
// before the checks it uncovers; the first mate in that order is the one a single-solution
// search names. The knight on e5 mates by every move that uncovers the bishop's line and does
// not block the rook's file, and directly (with the bishop's check) by Ne5-f7.
TEST(MateSearchRoot, AMateInOneTriesTheDirectChecksOfAPieceFirst)
{
    const char* fen = "7k/7p/8/4N3/8/8/8/B1K3R1 w - - 0 1";
    const TSolveResult all = Solve(fen, 1);
    EXPECT_EQ(all.keys,
              (std::set<std::string>{"Ne5-c4", "Ne5-c6", "Ne5-d3", "Ne5-d7", "Ne5-f3", "Ne5-f7"}));
    const TSolveResult single = Solve(fen, 1, SM_ONE_SOLUTION);
    EXPECT_EQ(single.result, 1);
    EXPECT_EQ(single.order, std::vector<std::string>{"Ne5-f7"});
}

TEST(MateSearchRoot, RefusesAKingInCheckOnTheWrongSide)
{
    struct TCase {
        const char* fen;
        int plies;
        const char* message;
    } const cases[] = {
        {"k7/8/8/8/8/8/8/R6K w - - 0 1", 3,
         "Black king cannot be checked in the mate task starting postition."},
        {"K7/8/8/8/8/8/8/r6k w - - 0 1", 4,
         "White king cannot be checked in the mate-defence task starting postition."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, 2));
        try {
            problem.GetChessboard()->PrepareFindMate(c.plies, false, nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const ChessException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// The flag of the preparation selects the rebuild: on a position reached in a line (a node
// with a parent) it clears the capture counters of the flags byte, without it they stay; on a
// root both clear them. The one-colour bits stay in every case.
TEST(MateSearchRoot, PreparationFlagSelectsWhetherALineKeepsItsCaptureCounters)
{
    for (const bool flag : {false, true}) {
        for (const bool inLine : {false, true}) {
            SCOPED_TRACE(std::string(flag ? "flag" : "no flag") + (inLine ? ", in a line" : ", root"));
            TProblem problem;
            ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 3));
            TChessboard parent = *problem.GetChessboard();
            TChessboard& node = *problem.GetChessboard();
            node.m_pParent = inLine ? &parent : nullptr;
            node.m_byFlags = 0x3D;  // one-colour bit 0, both capture counters, bits 6-7 clear
            node.PrepareFindMate(5, flag, nullptr);
            EXPECT_EQ(node.m_byFlags, (flag || !inLine) ? 0x01 : 0x3D);
            node.m_pParent = nullptr;
        }
    }
}

// Whatever the flag, the preparation rebuilds the white figure list from the squares: a rook
// moved on the board by hand is found on its new square, which the attack tests read.
TEST(MateSearchRoot, PreparationRebuildsTheWhiteFigureListWithEitherFlag)
{
    for (const bool flag : {false, true}) {
        SCOPED_TRACE(flag ? "flag" : "no flag");
        TProblem problem;
        ASSERT_TRUE(
            test_support::SetUpMateProblem(problem, "8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 3));
        TChessboard& node = *problem.GetChessboard();
        node.PrepareFindMate(5, flag, nullptr);
        node.m_arBoard[10] = 0;   // the rook leaves c2
        node.m_arBoard[15] = WR;  // for h2
        node.PrepareFindMate(5, flag, nullptr);
        EXPECT_EQ(node.m_bWhiteFigureSquaresValid, 1);
        EXPECT_EQ(node.m_arWhiteFigureSquares[0], 15);
        EXPECT_TRUE(node.IsSquareAttackedByWhite<true>(7, 7));  // h8, along the h-file
    }
}

// The window's progress, called after every key move searched; another thread places the stop
// at the first call that finds at least `s_nStopAtKeys` key moves reported.
int s_nReported = 0;  // progress calls
int s_nAtStop = 0;    // the call that placed the stop (0: none yet)
std::size_t s_nStopAtKeys = 0;
TProblem* s_pStopped = nullptr;

void StopFromAnotherThread(TChessboard*, TChessboard*)
{
    ++s_nReported;
    if (s_nAtStop == 0 && s_pStopped->m_solutions.size() >= s_nStopAtKeys) {
        s_nAtStop = s_nReported;
        std::thread([] { s_pStopped->StopAllThreads(); }).join();
    }
}

// The stop arrives after a key move searched: the search returns what it found then and
// searches no further key move, in this pass or a later one. The quick pass reports progress
// also after the key moves it leaves open, so the window follows it before its keys.
TEST(MateSearchRoot, StopFromAnotherThreadEndsTheSearch)
{
    struct TCase {
        const char* name;
        const char* fen;
        int moves;
        std::size_t stopAtKeys;
        signed char result;
        std::size_t keys;
        bool openKeysFirst;  // progress came for open key moves before the stop
    } const cases[] = {
        {"after_a_mating_key", "6k1/5ppp/8/8/8/8/8/RRR3K1 w - - 0 1", 1, 1, 1, 1, false},
        {"key_proven_by_the_quick_pass", "8/3K4/k7/3p4/8/8/1Q6/8 w - - 0 1", 2, 1, 1, 1, true},
        {"key_of_a_mate_in_three_proven_by_the_quick_pass", "8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 3,
         1, 1, 1, true},
        {"before_any_key_of_the_quick_pass", "8/3K4/k7/3p4/8/8/1Q6/8 w - - 0 1", 2, 0, 0, 0, false},
        // A mate in five is beyond the quick pass: the first key move the black level
        // searches does not mate, and the stop comes before the keys.
        {"before_the_key", "8/8/8/3k4/8/8/8/R3K2R w - - 0 1", 5, 0, 0, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, c.moves));
        TChessboard& root = *problem.GetChessboard();
        root.PrepareFindMate(2 * c.moves - 1, false, nullptr);
        problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
        s_nReported = 0;
        s_nAtStop = 0;
        s_nStopAtKeys = c.stopAtKeys;
        s_pStopped = &problem;
        TChessboard::ProgressCallback = StopFromAnotherThread;
        TMoves<TMove> solutions;
        const signed char result =
            root.FindMate<false>(2 * c.moves - 1, &solutions, false, false, true, false, false, 1);
        TChessboard::ProgressCallback = nullptr;
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(solutions.size(), c.keys);
        ASSERT_GT(s_nAtStop, 0);
        EXPECT_EQ(s_nReported, s_nAtStop) << "progress after the stop";
        EXPECT_EQ(s_nAtStop > 1, c.openKeysFirst);
    }
}

// At 14 and 15 remaining plies with exact accounting, a back-and-forth repetition (4 plies
// back) is cut at once and a longer cycle only when the earlier position repeats as well.
TEST(MateSearchWhiteLevel, RepetitionRule)
{
    struct TCase {
        const char* name;
        bool exact;
        uint16_t plies, rep;
        bool inQuickerMate, earlierRepeats, cut;
    } const cases[] = {
        {"without_exact_accounting", false, 9, 12, false, false, true},
        {"shallow_node_searches", true, 13, 16, false, true, false},
        {"deep_node_cuts", true, 17, 20, false, false, true},
        {"back_and_forth_at_14", true, 14, 17, false, false, true},
        {"back_and_forth_at_15", true, 15, 18, false, false, true},
        {"long_cycle_earlier_repeats", true, 15, 22, false, true, true},
        {"long_cycle_earlier_fresh", true, 15, 22, false, false, false},
        {"quicker_mate_asks_earlier", true, 14, 17, true, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool cut = mate_search::IsRepetitionCut(c.exact, c.plies, c.rep,
                                                      (uint16_t)(c.plies - 1), c.inQuickerMate,
                                                      [&] { return c.earlierRepeats; });
        EXPECT_EQ(cut, c.cut);
    }
}

}  // namespace
