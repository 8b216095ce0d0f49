// Pieces of the choice of the forced-mate pass: the thread settings of a level code, the swap of
// the strict edge heuristic before a forced-mate run, and the counts around the kings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chess/search/thread_info.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::TPosition;
using B = TChessboard;

unsigned char Sq(const char* name) { return (unsigned char)((name[1] - '1') * 8 + (name[0] - 'a')); }

// The low byte of a code is the number of raises, the high byte is added to the start level;
// level 3 instead of 2 against a king White's queen finds alone; never beyond level 9.
TEST(ForcedMateChoice, LevelCodeBecomesTheThreadSettings)
{
    const char* queen = "7k/8/8/8/8/8/8/K5Q1 w - - 0 1";  // no black piece near the king
    const char* rook = "7k/8/8/8/8/8/8/K5R1 w - - 0 1";
    struct TCase {
        const char* fen;
        unsigned short code;
        int level, raises;
    } const cases[] = {
        {queen, 1, 2, 0},       // one raise or none: the level-3 test is not made
        {rook, 2, 2, 1},
        {queen, 2, 3, 1},
        {queen, 4, 3, 3},       // three raises at most from level 3
        {rook, 4, 2, 4},
        {queen, 5, 3, 5},
        {rook, 0x502, 7, 2},
        {queen, 0x502, 8, 1},   // level and raises stop at 9
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + std::to_string(c.code));
        TPosition p(c.fen, 9);
        const uint32_t word = p.node.m_nSpecialHeuristics;
        p.info.m_chFFMWithOtherHeuristics = 1;
        p.info.m_nFFMWidth = 0;
        p.node.InitFFMPartiallyWithOtherHeuristics(c.code);
        EXPECT_EQ(p.info.m_nFFMLevel, c.level);
        EXPECT_EQ(p.info.m_nFFMBaseLevel, c.level);
        EXPECT_EQ(p.info.m_nFFMExtraLevels, c.raises);
        EXPECT_EQ(p.info.m_chFFMWithOtherHeuristics, -1);
        EXPECT_EQ(p.info.m_nFFMWidth, 1);
        EXPECT_EQ(p.node.m_nSpecialHeuristics, word);
    }
}

// Under the strict edge heuristic, a queen and bishop alone, or minor pieces against a black
// heavy piece and more black material, get the surrounded-king heuristic instead.
TEST(ForcedMateChoice, StrictEdgeSwappedForTheSurroundedKing)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool strict;
        int customRelaxations;
        bool swapped;
    } const cases[] = {
        {"queen and bishop", "4k3/8/8/8/8/8/8/KQB5 w - - 0 1", true, 0, true},
        {"queen and bishop, custom raises", "4k3/8/8/8/8/8/8/KQB5 w - - 0 1", true, 1, false},
        {"queen and bishop, plain edge", "4k3/8/8/8/8/8/8/KQB5 w - - 0 1", false, 0, false},
        {"minor pieces, Black ahead", "4k3/p7/8/8/8/8/7p/KBN2r2 w - - 0 1", true, 0, true},
        {"minor pieces, White ahead", "4k3/8/8/8/8/8/8/KBN2r2 w - - 0 1", true, 0, false},
        {"queen, bishop and knight", "4k3/8/8/8/8/8/8/KQBN4 w - - 0 1", true, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        p.info.m_bDontLetKingMove = c.strict;
        p.info.m_nFFMCustomRelaxations = (uint8_t)c.customRelaxations;
        p.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE | B::SH_FINDFORCEDMATE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        const uint32_t params = p.node.m_nHeuristicsParams;
        EXPECT_EQ(p.node.MakeAdjustmentInFFMPartiallyWithOtherHeuristics(), c.swapped);
        const uint32_t expected = c.swapped ? B::SH_ASSERTBLACKKINGSURROUNDED | B::SH_FINDFORCEDMATE
                                            : B::SH_KEEPKINGONTHEEDGE | B::SH_FINDFORCEDMATE;
        EXPECT_EQ(p.node.m_nSpecialHeuristics, expected);
        EXPECT_EQ(p.node.m_nHeuristicsParams, c.swapped ? p.node.CalcHeuristicsParams<false>() : params);
    }
}

// Black's hold on a square's 3 x 3 box counts the square itself; White's hold on a square's
// neighbours never does; only figures count on Black's half.
TEST(ForcedMateChoice, CountsAroundTheKings)
{
    TPosition p("k3r3/8/8/8/8/8/8/4K2R w - - 0 1", 9);  // the rook e8 checks the white king
    EXPECT_EQ(p.node.HowManyAroundAttackedByBlack<true>((char)Sq("e1")), 2);  // e1 and e2
    TCustomSetOfSquares<64> attackers{};
    attackers.m_nCount = 5;
    p.node.GetBlackAttackersOfNeighborhood<B::INCL_PINNED>(attackers, (char)Sq("e1"));
    EXPECT_EQ(std::vector<unsigned char>(attackers.m_arSquares, attackers.m_arSquares + attackers.m_nCount),
              std::vector<unsigned char>{Sq("e8")});
    EXPECT_EQ(p.node.HowManyAroundAttackedByWhite(7, 3), 2);  // h3 and h5, not h4 itself

    TPosition half("k7/8/3N4/1P5Q/8/4B3/8/K6R w - - 0 1", 9);
    EXPECT_EQ(half.node.WhiteFiguresOnTheOtherSideOfTheChessboard(), 2);  // d6 and h5
}

}  // namespace
