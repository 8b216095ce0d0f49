// Quicker mates: the dispatcher's depth table, the search against the plain oracle on the
// positions after key and reply of the solver's problems, the bookkeeping it puts back (also
// when an unwinding passes through it), the register allowance and the search after every
// black reply.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chess/search/mate_search/mate_search_impl.h"
#include "search/support/keyed_problems.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::PlainMatesWithin;
using short_mate_support::Play;
using short_mate_support::TPosition;

// A position with a mate in exactly `moves` moves from a node with `plies` left answers the
// dispatcher by the bound of the depth it is given.
TEST(QuickerMate, DispatcherDepthTable)
{
    struct TCase {
        const char* fen;
        int mateMoves;
    } const cases[] = {
        {"7k/Q7/6K1/8/8/8/8/8 w - - 0 1", 1},
        {"8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        const int mate = 2 * c.mateMoves - 1;
        for (uint16_t depth : {0, 1, 2, 3, 4, 5, 6, 7, 8, 17, 18, 19, 40, 0xFFFF}) {
            SCOPED_TRACE(depth);
            TPosition p(c.fen, 21);
            // The unbounded search takes its bound from the reply counting.
            p.info.m_shHowManyAnswersDepth = 13;
            // The largest odd depth not above `depth` bounds the search (1-2: the mate in one);
            // 0 and 19 on find nothing, 0xFFFF is the unbounded search.
            const int odd = depth == 0xFFFF ? 21 : (depth == 0 || depth >= 19) ? 0 : (depth & 1) ? depth : depth - 1;
            EXPECT_EQ((p.node.LookForQuickerMateDispatcher<0, true>(depth)), odd >= mate);
        }
    }
}

TEST(QuickerMate, DepthForThePlainPass)
{
    struct TCase {
        const char* what;
        const char* fen;
        int plies;
        int16_t userDepth;
        uint16_t depth;
    } const cases[] = {
        // With the user's depth set to a mate in two, a node with 15 plies keeps it.
        {"mate in two kept", "8/8/8/8/2k5/8/8/R6K w - - 0 1", 15, 3, 3},
        // A depth beyond a mate in two is taken as it stands; not set is the unbounded search.
        {"beyond a mate in two", "8/8/8/8/2k5/8/8/R6K w - - 0 1", 15, 5, 5},
        {"not set", "8/8/8/8/2k5/8/8/R6K w - - 0 1", 15, -1, 0xFFFF},
        // A short remaining depth and a king with one free square (h7): the knight can uncover
        // the rook on a8 against h8, which counts for a mate in two only when the rook cannot
        // simply be taken, or the uncovering move can block the capture (the bishop to a6).
        {"uncovered rook safe", "R2N3k/5K2/8/8/8/8/8/8 w - - 0 1", 5, 0, 3},
        {"uncovered rook taken", "R2N3k/5K2/8/8/8/8/8/r7 w - - 0 1", 5, 0, 0},
        {"uncovered rook taken, capture blockable", "R1B4k/5K2/8/8/8/8/8/r7 w - - 0 1", 13, 0, 3},
        // A long remaining depth and a king without room under three white figures: the same
        // uncovering, when it counts, sends the choice on to the mate in one (the bishop to g7);
        // when it does not, the user's depth stands.
        {"long, uncovered rook safe", "R2N3k/5K2/5N1B/8/8/3B4/8/8 w - - 0 1", 19, 0, 1},
        {"long, uncovered rook taken", "R2N3k/5K2/5N1B/8/8/3B4/8/r7 w - - 0 1", 19, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TPosition p(c.fen, c.plies);
        p.problem.m_shLookForQuickerMateDepth = c.userDepth;
        EXPECT_EQ(p.node.GetLFQMDepthForPassTwo(), c.depth);
    }
}

// On every position after a first move and a reply of the solver's mates in three and four,
// the search bounded only by the remaining plies answers as the plain oracle does.
TEST(QuickerMate, FullBoundEqualsTheFullSearch)
{
    int positions = 0, mates = 0;
    for (const test_support::TKeyedProblem& c : test_support::KeyedProblems()) {
        if (c.moves < 3 || c.moves > 4) continue;
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 2 * c.moves - 1, 11);
        TMove first[256], replies[256];
        const int n = LegalMoves(p.node, first);
        // The key, and the first move that is not a key.
        std::vector<std::string> tried(c.keys.begin(), c.keys.end());
        for (int i = 0; i < n; ++i)
            if (!c.keys.count(p.Text(first[i]))) {
                tried.push_back(p.Text(first[i]));
                break;
            }
        for (const std::string& move : tried) {
            TChessboard& black = Play(p.node, move);
            const int m = LegalMoves(black, replies);
            for (int j = 0; j < m; ++j) {
                TChessboard& white = Play(black, test_support::KeyMoveText(black, replies[j]));
                SCOPED_TRACE(move + " " + test_support::KeyMoveText(black, replies[j]));
                const bool expected = PlainMatesWithin(white, (white.m_nPliesLeft + 1) / 2);
                ++positions;
                mates += expected;
                EXPECT_EQ((white.LookForQuickerMate<0, 32767, true, true>()), expected);
            }
        }
    }
    EXPECT_GE(positions, 12);
    EXPECT_GT(mates, 8);
    EXPECT_LT(mates, positions);
}

// The thread's bookkeeping and the problem's node counter, seen from a search about to start.
struct TBook {
    uint8_t nesting;
    uint16_t shortening, allowance;
    uint64_t nodes;
    bool operator==(const TBook&) const = default;
};
TBook BookOf(const TPosition& p)
{
    return {p.info.m_nQuickerMateNesting, p.info.m_shQuickerMateDepth, p.info.m_shQuickerMateFound,
            p.problem.m_nNodesTotal.load()};
}

TEST(QuickerMate, PutsTheBookkeepingBack)
{
    // No mate within eleven plies: every step runs.
    TPosition p("8/8/8/8/2k5/8/8/R6K w - - 0 1", 11, 31);
    unsigned char before[sizeof(TChessboard)];
    std::memcpy(before, &p.node, sizeof before);
    // As the outermost search, and as one nested in another with an allowance.
    for (int nested = 0; nested < 2; ++nested) {
        SCOPED_TRACE(nested);
        p.info.m_nQuickerMateNesting = (uint8_t)nested;
        p.info.m_shQuickerMateDepth = nested ? 4 : 0;
        p.info.m_shQuickerMateFound = nested ? 3 : 0;
        p.problem.m_nNodesTotal.store(1000);
        const TBook book = BookOf(p);
        EXPECT_FALSE((p.node.LookForQuickerMate<0, 7, true, true>()));
        EXPECT_TRUE(BookOf(p) == book);
        EXPECT_EQ(std::memcmp(before, &p.node, sizeof before), 0);
    }
}

// A mate found in the second level of the best-defence search: the level that finds it takes
// the nodes of its earlier candidates out of the second counter, and the search, which takes
// back what it counted, leaves both counters as it found them.
TEST(QuickerMate, BestDefenceLevelLeavesBothCountersAsItFoundThem)
{
    TPosition p("7k/8/5K2/8/8/8/8/6R1 w - - 0 1", 5, 11);
    p.problem.m_nNodesTotal.store(1000);
    p.problem.m_nNodesAnalyzed.store(1000);
    EXPECT_TRUE((p.node.LookForQuickerMateDispatcher<2, true>(3)));
    EXPECT_EQ(p.problem.m_nNodesTotal.load(), 1000u);
    EXPECT_EQ(p.problem.m_nNodesAnalyzed.load(), 1000u);
}

// An unwinding pair addressed to a node above is thrown from inside the step at nine plies
// (the white level's progress point): it passes through the search, which puts everything
// back on its way.
void ThrowUnwindingAtNine(TChessboard* node, TChessboard*)
{
    if (node->m_nPliesLeft == 9) throw TDepthAndCode{13, 1};
}

TEST(QuickerMate, PutsTheBookkeepingBackWhenAnUnwindingPassesThrough)
{
    TPosition p("8/8/8/8/2k5/8/8/R6K w - - 0 1", 11, 31);
    unsigned char before[sizeof(TChessboard)];
    std::memcpy(before, &p.node, sizeof before);
    p.info.m_nQuickerMateNesting = 1;
    p.info.m_shQuickerMateDepth = 2;
    p.info.m_shQuickerMateFound = 5;
    p.problem.m_nNodesTotal.store(77);
    const TBook book = BookOf(p);
    auto* saved = TChessboard::ProgressCallback;
    TChessboard::ProgressCallback = ThrowUnwindingAtNine;
    bool unwound = false;
    try {
        p.node.LookForQuickerMate<0, 9, true, true>();
    } catch (const TDepthAndCode& pair) {
        unwound = pair.first == 13 && pair.second == 1;
    }
    TChessboard::ProgressCallback = saved;
    EXPECT_TRUE(unwound);
    EXPECT_TRUE(BookOf(p) == book);
    EXPECT_EQ(std::memcmp(before, &p.node, sizeof before), 0);
}

TEST(QuickerMate, StopForThisThreadEndsTheDeepening)
{
    TPosition p("8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 5, 11);
    p.problem.TrySetStopThread(3, (int16_t)(p.info.m_shThreadId + 1));
    EXPECT_TRUE((p.node.LookForQuickerMate<0, 5, true, true>()));  // addressed to another thread
    p.problem.ClearThreadStop(TProblem::ALL_THREADS);
    p.problem.TrySetStopThread(3, TProblem::ALL_THREADS);
    EXPECT_FALSE((p.node.LookForQuickerMate<0, 5, true, true>()));
    p.problem.ClearThreadStop(TProblem::ALL_THREADS);
}

// The register allowance of the outermost search over its steps.
TEST(QuickerMate, RegisterAllowance)
{
    struct TCase {
        uint16_t R, B;
        bool mayGrant;
        uint16_t expected[7];  // at the steps 1, 3, ..., 13
    } const cases[] = {
        {23, 13, true, {0, 0, 0, 8, 7, 6, 5}},
        {21, 13, true, {0, 0, 0, 0, 0, 0, 0}},
        {23, 13, false, {0, 0, 0, 0, 0, 0, 0}},
        {29, 11, true, {0, 0, 12, 11, 10, 9, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.R);
        uint16_t allowance = 0;
        for (int k = 0; k < 7; ++k) {
            const uint16_t i = (uint16_t)(2 * k + 1);
            if (i > c.B) break;
            allowance = TChessboard::QuickerMateAllowance(c.R, c.B, i, allowance, c.mayGrant);
            EXPECT_EQ(allowance, c.expected[k]) << "step " << i;
        }
    }
}

// A mate the temporary register holds beyond the search's depth (but within the node's plies)
// counts only under a register allowance: the general rule grants it to any node; the
// lone-figure rule only to White's single figure against no black figure. Only the kings can
// move, so no mate is found on the board.
TEST(QuickerMate, LoneFigureRuleKeepsTheAllowanceForALoneFigure)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool loneFigureRule, found;
    } const cases[] = {
        {"three figures, general rule", "7k/8/8/8/1p1p4/pPpPp3/P1P1P3/RBN4K w - - 0 1", false, true},
        {"three figures, lone-figure rule", "7k/8/8/8/1p1p4/pPpPp3/P1P1P3/RBN4K w - - 0 1", true, false},
        {"one figure, lone-figure rule", "7k/8/8/8/1p1p4/pPpPp3/P1P1P3/2N4K w - - 0 1", true, true},
        {"one figure against one, lone-figure rule", "6nk/8/8/8/1p1p4/pPpPp3/P1P1P3/2N4K w - - 0 1", true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 21);
        ASSERT_TRUE((p.node.InsertMate<0, false>(21)));
        p.info.m_bLFQMLoneFigureRule = c.loneFigureRule;
        EXPECT_EQ((p.node.LookForQuickerMate<0, 7, true, true>()), c.found);
    }
}

TEST(QuickerMate, AfterAnyBlackResponse)
{
    struct TCase {
        const char* fen;
        const char* move;  // leaves Black without a move
        bool mated;
    } const cases[] = {
        {"7k/Q7/6K1/8/8/8/8/8 w - - 0 1", "Qa7-g7", true},
        {"7k/Q7/6K1/8/8/8/8/8 w - - 0 1", "Qa7-f7", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        const TChessboard& black = Play(p.node, c.move);
        EXPECT_EQ((black.LookForQuickerMateAfterAnyBlackResponse<0, 5, true, false>()), c.mated);
        EXPECT_EQ((black.LookForQuickerMateAfterAnyBlackResponse<0, -1, true, true>()), c.mated);
    }
    // Every reply to the key of a mate in three is answered by a mate in two.
    TPosition p("8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 5, 11);
    EXPECT_TRUE((Play(p.node, "Kc3-b3").LookForQuickerMateAfterAnyBlackResponse<0, 3, true, false>()));
    TPosition q("8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 5, 11);
    EXPECT_FALSE((Play(q.node, "Kc3-d3").LookForQuickerMateAfterAnyBlackResponse<0, 3, true, false>()));
}

// Under an edge heuristic, with two white queens and a rook, the bound after White took Black's
// last queen grows by six plies unless that queen was a pawn promoted during the line, wherever
// it promoted: the capture square is followed back through the queen's moves to its origin.
TEST(QuickerMate, BoundAfterTheCaptureOfBlacksLastQueen)
{
    struct TCase {
        const char* name;
        const char* fen;
        std::vector<const char*> line;
        int plies;
        uint16_t bound;
    } const cases[] = {
        {"the diagram's queen, moved twice", "7K/6R1/Q7/7Q/8/8/q7/4k3 w - - 0 1",
         {"Rg7-g8", "Qa2-b3", "Rg8-g7", "Qb3-d3", "Qa6:d3", "Ke1-f2"}, 27, 17},
        {"promoted on the capture square", "7K/6R1/Q7/7Q/8/8/1p6/4k3 w - - 0 1",
         {"Rg7-b7", "b2-b1Q", "Rb7:b1", "Ke1-f2"}, 25, 11},
        {"promoted elsewhere, then moved there", "7K/6R1/Q7/7Q/8/8/1p6/4k3 w - - 0 1",
         {"Rg7-g8", "b2-b1Q", "Rg8-g7", "Qb1-d3", "Qa6:d3", "Ke1-f2"}, 27, 11},
        {"promoted elsewhere, then moved twice", "7K/6R1/Q7/7Q/8/8/1p6/4k3 w - - 0 1",
         {"Rg7-g8", "b2-b1Q", "Rg8-g7", "Qb1-b3", "Rg7-g8", "Qb3-d3", "Qa6:d3", "Ke1-f2"}, 29, 11},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, c.plies);
        p.node.m_nSpecialHeuristics = TChessboard::SH_KEEPKINGONTHEEDGE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard* node = &p.node;
        for (const char* move : c.line) node = &Play(*node, move);
        ASSERT_EQ(node->m_nPliesLeft, 21);
        bool endAtOnce = true;
        EXPECT_EQ(node->QuickerMateBound(0, endAtOnce), c.bound);
        EXPECT_FALSE(endAtOnce);
    }
}

// Away from the task's first moves and without an edge heuristic, a lone white queen limits the
// bound to 11 plies when the white king stands four or more squares from the black king (and no
// white pawn stands beside that king); where the queen stands does not matter.
TEST(QuickerMate, BoundUnderALoneQueen)
{
    struct TCase {
        const char* name;
        const char* fen;
        uint16_t bound;
    } const cases[] = {
        {"queen far, kings near", "k7/8/1K6/8/8/8/7Q/8 w - - 0 1", 13},
        {"queen near, kings far", "k7/8/8/2Q5/8/8/8/7K w - - 0 1", 11},
        {"kings far, a white pawn beside the king", "k7/P7/8/2Q5/8/8/8/7K w - - 0 1", 13},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 19, 25);
        p.node.m_nSpecialHeuristics = TChessboard::SH_AREKINGSNEAR;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        // Asked as at a node below the root: the root's mark that ties the bound to the reply
        // counting's depth is off.
        p.node.m_wState2 &= (uint16_t)~0x4;
        bool endAtOnce = true;
        EXPECT_EQ(p.node.QuickerMateBound(0, endAtOnce), c.bound);
        EXPECT_FALSE(endAtOnce);
    }
}

}  // namespace
