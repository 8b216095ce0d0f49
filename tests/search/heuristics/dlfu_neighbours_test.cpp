// The small position tests of the blocked-figure rule, and the longer depth the maintainability
// probe chooses when the promoted-queen rule is about to fire.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/support/placement_board.h"
#include "chess/search/heuristics/special_heuristics.h"
#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::TPosition;
using B = TChessboard;

TEST(BlockedFigureNeighbours, FiguresAndQueensBesideASquare)
{
    // Around e4: a black pawn (d3), knight (e5), bishop (f3) and the black king (e3); white
    // queens on d5 and f5.
    TPosition p("7K/8/8/3QnQ2/8/3pkb2/8/8 w - - 0 1", 9);
    EXPECT_EQ(p.node.HowManyAdjacentBlackFigures((char)Sq("e4")), 2);
    EXPECT_EQ(p.node.WhiteQueenInNeighborhood(4, 3), Sq("d5"));  // the d-file comes first
    EXPECT_EQ(p.node.WhiteQueenInNeighborhood(6, 5), Sq("f5"));
    EXPECT_EQ(p.node.WhiteQueenInNeighborhood(0, 0), 255);

    TCustomSetOfSquares<23> indexes{};
    B::FillIndexesFromBitmask<unsigned char>(0xA5, indexes);
    EXPECT_EQ(std::vector<unsigned char>(indexes.m_arSquares, indexes.m_arSquares + indexes.m_nCount),
              (std::vector<unsigned char>{0, 2, 5, 7}));
    B::FillIndexesFromBitmask<unsigned char>(0, indexes);
    EXPECT_EQ(indexes.m_nCount, 0);
}

// A white rook or queen bears on the black king's field unhindered: next to the king, or on a
// line beside it whose square next to the king holds no white pawn; a queen needs its way
// there empty, a rook does not.
TEST(BlockedFigureNeighbours, UnhinderedRookOrQueenAttacker)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* piece;
        bool unhindered;
    } const cases[] = {
        {"rook next to the king", "8/8/8/8/4k3/3R4/8/K7 w - - 0 1", "d3", true},
        {"rook off both lines", "8/8/8/8/4k3/8/1R6/K7 w - - 0 1", "b2", false},
        {"rook on the next rank", "8/8/8/8/4k3/R7/8/K7 w - - 0 1", "a3", true},
        {"rook, a pawn beside the king", "8/8/8/R2P4/4k3/8/8/K7 w - - 0 1", "a5", false},
        {"rook through a piece", "8/8/8/8/4k3/Rn6/8/K7 w - - 0 1", "a3", true},
        {"queen through a piece", "8/8/8/8/4k3/Qn6/8/K7 w - - 0 1", "a3", false},
        {"queen on the next file", "3Q4/8/8/8/4k3/8/8/K7 w - - 0 1", "d8", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        EXPECT_EQ(p.node.IsNonrestrictedWhiteRookAttacker((char)Sq(c.piece)), c.unhindered);
    }
}

// The promoted-queen rule is about to fire when a black pawn on its second rank has an empty
// promotion square that White does not cover with the pawn lifted. A pawn held by the
// no-advance mark never steps there.
TEST(BlockedFigureNeighbours, PromotedQueenRuleAboutToFire)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool rule;
        bool probable;
        const char* held = nullptr;
    } const cases[] = {
        {"uncovered", "7k/8/8/8/8/8/1p6/5K2 w - - 0 1", true, true},
        {"rule off", "7k/8/8/8/8/8/1p6/5K2 w - - 0 1", false, false},
        {"covered once the pawn is lifted", "7k/1R6/8/8/8/8/1p6/5K2 w - - 0 1", true, false},
        {"promotion square taken", "7k/8/8/8/8/8/1p6/1N3K2 w - - 0 1", true, false},
        {"a held pawn", "7k/8/8/8/8/8/1p6/5K2 w - - 0 1", true, false, "b2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        if (c.held) p.node = HoldBlackPawn(p.node, c.held);
        p.node.m_nSpecialHeuristics = c.rule ? (uint32_t)B::SH_DONTLETPROMOTEDQUEENMOVE : 0u;
        EXPECT_EQ(p.node.IsDontLetPromotedQueenMoveProbableToTrigger(), c.probable);
    }
}

// Far from the leaves, with minor pieces against a black pawn about to promote while Black's
// rook and bishop are walled in, the probe that finds nothing at its own depth (six plies)
// looks again at ten; a covered promotion square leaves it at the one probe.
TEST(BlockedFigureNeighbours, ProbeLooksFurtherBeforeAPromotedQueenIsHeld)
{
    struct TCase {
        const char* name;
        const char* fen;
        unsigned char lastDepth;
        bool longer;
    } const cases[] = {
        {"promotion ahead", "rb5k/ppp5/8/8/8/4B3/1p2N3/4K1N1 w - - 0 1", 10, true},
        {"promotion square covered", "rb5k/ppp5/8/8/8/2N1B3/1p6/4K1N1 w - - 0 1", 6, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 29);
        p.node.m_nSpecialHeuristics = B::SH_DONTLETPROMOTEDQUEENMOVE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        EXPECT_TRUE(p.node.DoesHeuristicsLookMaintainable(nullptr, 0));
        EXPECT_EQ(p.info.m_chMaintainTestMode, c.lastDepth);
        EXPECT_EQ(p.info.m_bMaintainableAtLongerDepth, c.longer);
    }
}

}  // namespace
