// The position tests the relaxation asks when it weakens the heuristics, and its two changes of
// the thread record: the corner region counted as edge and the blocked-figure list narrowed to
// its heavy figures.
#include <gtest/gtest.h>

#include <vector>

#include "board/support/placement_board.h"
#include "chess/problems/problem.h"
#include "chess/search/heuristics/special_heuristics.h"
#include "chess/search/threads/thread_info.h"
#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::TPosition;
using B = TChessboard;

// A queen against a king on the second ring among three of its pawns, the pawn below the king
// rammed by a white pawn, White's king on its first rank held by a defended black pawn: the
// type holds, with -1 when the black king stands on its fourth rank. One more white figure, a
// black figure that can move, or the pawn in front of White's king left undefended end it.
TEST(RelaxationPositionTests, AlmostSingleWhiteQueen)
{
    struct TCase {
        const char* name;
        const char* fen;
        int expected;
    } const cases[] = {
        {"king on the fifth rank", "8/8/5p1p/6k1/6p1/2p3P1/1p6/1K1Q4 w - - 0 1", 1},
        {"king on the fourth rank", "3Q4/8/8/5p1p/6k1/2p3p1/1p4P1/1K6 w - - 0 1", -1},
        {"a white knight besides the queen", "8/8/5p1p/6k1/6p1/2p3P1/1p6/1K1QN3 w - - 0 1", 0},
        {"a black knight that can move", "n7/8/5p1p/6k1/6p1/2p3P1/1p6/1K1Q4 w - - 0 1", 0},
        {"the pawn b2 undefended", "8/8/5p1p/6k1/6p1/6P1/1p6/1K1Q4 w - - 0 1", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        EXPECT_EQ(IsAlmostSingleWhiteQueenPosType(p.node), c.expected);
    }
}

// The surrounded-king rule needs a king with fewer than three flights; with at most two white
// figures a queen with a minor helper, and then not against a black queen with the kings in
// opposition on the edge (h7 against f7) or in the corner; not in a miniature without the
// helper; not when White's heavy pieces outweigh Black. A lone black rook beside the king
// takes the helper's use away.
TEST(RelaxationPositionTests, SurroundedKingSuitable)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool miniature;
        bool expected;
    } const cases[] = {
        {"queen and knight, one flight", "k7/8/1K6/8/8/8/8/2NQ4 w - - 0 1", false, true},
        {"three flights", "k7/8/8/8/8/8/8/K1NQ4 w - - 0 1", false, false},
        {"three figures without the queen", "k7/8/1K6/8/8/8/8/1BBR4 w - - 0 1", false, true},
        {"the same in a miniature", "k7/8/1K6/8/8/8/8/1BBR4 w - - 0 1", true, false},
        {"heavy pieces outweigh Black", "k7/8/1K6/8/8/8/8/1NRQ4 w - - 0 1", false, false},
        {"kings two files apart on the edge", "8/5K1k/8/8/8/8/8/2NQ4 w - - 0 1", false, true},
        {"the same against a black queen", "8/5K1k/8/8/8/8/8/q1NQ4 w - - 0 1", false, false},
        {"cornered king", "7k/8/5K2/8/8/8/8/2NQ4 w - - 0 1", false, true},
        {"cornered king against a black queen", "7k/8/5K2/8/8/8/8/q1NQ4 w - - 0 1", false, false},
        {"lone black rook beside the king", "8/5K1k/7r/8/8/8/8/2NQ4 w - - 0 1", false, false},
        {"lone black rook away from the king", "8/5K1k/8/8/8/8/r7/2NQ4 w - - 0 1", false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        if (c.miniature) p.node.m_wState |= 0x0002;
        else p.node.m_wState &= (uint16_t)~0x0002;
        EXPECT_EQ(IsPositionSuitableForAssertBlackKingSurrounded(p.node, p.info), c.expected);
    }
}

// A queen and knights alone against a king on the edge keep the edge heuristic; a white pawn
// or a king off the edge do not.
TEST(RelaxationPositionTests, EdgeHeuristicForQueenAndKnight)
{
    struct TCase {
        const char* fen;
        bool expected;
    } const cases[] = {
        {"4k3/8/8/8/8/8/8/K2QN3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/P7/K2QN3 w - - 0 1", false},
        {"8/4k3/8/8/8/8/8/K2QN3 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        EXPECT_EQ(IsEdgeHeuristicSuitable(p.node), c.expected);
    }
}

// Whether the relaxed edge becomes the extended edge: a queen ahead in material with no white
// crowd near the king says yes; three white pieces near the king send the test to its last
// step, which with a queen says no; against a black queen and with room, two black pieces
// beside the king say yes; a few minor pieces say yes for a king in the corner whose box White
// barely covers, and no for a king off the edge.
TEST(RelaxationPositionTests, RelaxedEdgeBecomesTheExtendedEdge)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool expected;
    } const cases[] = {
        {"queen ahead", "7k/8/8/8/8/8/8/K2Q4 w - - 0 1", true},
        {"three white pieces near the king", "7k/8/5K2/4NB2/8/8/8/3Q4 w - - 0 1", false},
        {"two black pawns beside the king", "4k3/3p1p2/8/8/7q/8/8/K2Q4 w - - 0 1", true},
        {"one black pawn beside the king", "4k3/3p4/8/8/7q/8/8/K2Q4 w - - 0 1", false},
        {"minor pieces, cornered king", "7k/8/8/8/8/8/8/K1BN4 w - - 0 1", true},
        {"minor pieces, king off the edge", "8/6k1/8/8/8/8/8/K1BN4 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        EXPECT_EQ(ShouldRelaxSHToDontLetKingOutOfEdge2(p.node), c.expected);
    }
    // Thirteen pieces, six of them White's, send the test to its last step, which with a queen
    // says no: a pawn held by the no-advance mark is one of the thirteen.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held pawn" : "plain pawn");
        TPosition p("7k/pppppp2/8/8/8/8/1PPPP3/K2Q4 w - - 0 1", 9);
        if (held) p.node = HoldBlackPawn(p.node, "a7");
        EXPECT_FALSE(ShouldRelaxSHToDontLetKingOutOfEdge2(p.node));
    }
}

// The corner region counts as edge when its three outer squares (d3, c4, d4 for a king near
// a1, mirrored for the other corners) are each attacked by a white pawn or hold a black pawn
// rammed by a white one that neither can take; never for a king on the d- or e-file or on the
// fourth rank.
TEST(RelaxationPositionTests, CornerRegionCountsAsEdge)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool expected;
    } const cases[] = {
        {"near h8, all three attacked", "8/6k1/8/3P4/4PP2/8/8/K7 w - - 0 1", true},
        {"near h8, e5 open", "8/6k1/8/3P4/4P3/8/8/K7 w - - 0 1", false},
        {"near a1, d3 rammed", "7K/8/8/8/8/1PPp4/3P4/k7 w - - 0 1", true},
        {"a white bishop below d3", "7K/8/8/8/8/1PPp4/3PB3/k7 w - - 0 1", false},
        {"a black pawn beside d3", "7K/8/8/8/8/1PPpp3/3P4/k7 w - - 0 1", false},
        {"king on the d-file, e3 f4 e4 attacked", "7K/8/8/8/8/3P2P1/5P2/3k4 w - - 0 1", false},
        {"king on the fourth rank, d6 c5 d5 attacked", "7K/8/8/4P3/kP2P3/8/8/8 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        p.info.m_bInclCorner = 0;
        EXPECT_EQ(SetTreatCornerNeighbourhood2AsSubEdgeIfNeeded(p.node, p.info), c.expected);
        EXPECT_EQ(p.info.m_bInclCorner, c.expected ? 1 : 0);
    }
}

// Lists the squares as the blocked-figure list, each with its own origin square.
void ListBlocked(TPosition& p, const std::vector<const char*>& squares, const std::vector<const char*>& origins)
{
    p.node.m_nSpecialHeuristics = B::SH_DONTLETFIGUREUNBLOCK;
    p.info.m_nDLFUCount = (uint8_t)squares.size();
    p.info.m_nDLFUApplyCount = 3;
    for (size_t i = 0; i < squares.size(); ++i) {
        p.info.m_arDLFUSquares[i] = p.node.m_arDLFUSquares[i] = Sq(squares[i]);
        p.info.m_arDLFUOrigSquares[i] = Sq(origins[i]);
    }
}

// With a black queen and a black minor figure listed, the list keeps its other entries in
// ascending square order, each with its origin, and remembers its old size; its unused slots
// are 255 in both square lists. Without either, with one entry or in an auxiliary mate search
// it stays as it was.
TEST(RelaxationPositionTests, BlockedFigureListNarrowedToHeavyFigures)
{
    const char* fen = "q3k2r/8/8/8/8/8/8/n3K3 w - - 0 1";  // queen a8, rook h8, knight a1
    {
        TPosition p(fen, 9);
        ListBlocked(p, {"h8", "a1", "a8"}, {"g8", "b3", "d8"});
        ASSERT_TRUE(TryRelaxDontLetFigureUnblock(p.node, p.info));
        EXPECT_EQ(p.info.m_nDLFUCountBeforeShrink, 3);
        EXPECT_EQ(p.info.m_nDLFUCount, 2);
        EXPECT_EQ(p.info.m_nDLFUApplyCount, 0);
        const unsigned char infoSquares[8] = {Sq("a8"), Sq("h8"), 255, 255, 255, 255, 255, 255};
        const unsigned char nodeSquares[8] = {Sq("a8"), Sq("h8"), 255, 255, 255, 255, 255, 255};
        EXPECT_EQ(std::vector<unsigned char>(p.info.m_arDLFUSquares, p.info.m_arDLFUSquares + 8),
                  std::vector<unsigned char>(infoSquares, infoSquares + 8));
        EXPECT_EQ(std::vector<unsigned char>(p.node.m_arDLFUSquares, p.node.m_arDLFUSquares + 8),
                  std::vector<unsigned char>(nodeSquares, nodeSquares + 8));
        EXPECT_EQ(p.info.m_arDLFUOrigSquares[0], Sq("d8"));
        EXPECT_EQ(p.info.m_arDLFUOrigSquares[1], Sq("g8"));
    }
    struct TCase {
        const char* name;
        std::vector<const char*> squares;
        bool auxMate;
    } const unchanged[] = {
        {"no queen listed", {"h8", "a1"}, false},
        {"no minor figure listed", {"h8", "a8"}, false},
        {"one entry", {"a8"}, false},
        {"auxiliary mate search", {"h8", "a1", "a8"}, true},
    };
    for (const TCase& c : unchanged) {
        SCOPED_TRACE(c.name);
        TPosition p(fen, 9);
        ListBlocked(p, c.squares, std::vector<const char*>(c.squares.size(), "e4"));
        p.problem.m_bAuxMate = c.auxMate;
        EXPECT_FALSE(TryRelaxDontLetFigureUnblock(p.node, p.info));
        EXPECT_EQ(p.info.m_nDLFUCount, c.squares.size());
        EXPECT_EQ(p.info.m_nDLFUApplyCount, 3);
        EXPECT_EQ(p.info.m_arDLFUSquares[0], Sq(c.squares[0]));
    }
}

// One white figure against three listed black figures suspends the blocked-figure rule for a
// pass, but not with fewer than nine plies left.
TEST(RelaxationPositionTests, PassWithoutTheBlockedFigureRuleNeedsNinePlies)
{
    for (const int plies : {9, 7}) {
        SCOPED_TRACE(plies);
        TPosition p("rnb1k3/8/8/8/8/8/8/K2Q4 w - - 0 1", plies);
        ListBlocked(p, {"a8", "b8", "c8"}, {"a8", "b8", "c8"});
        EXPECT_EQ(ShouldRunCombinationWithoutDLFU(p.node, p.info), plies == 9);
    }
}

}  // namespace
