// The probes of the unbounded quicker-mate search beyond its bound: a capture that threatens
// (here: mates), the king's opposition with a lone queen and the lone black rook whose capture
// would stalemate. What a probe stores must be a true mate within the plies it names.

#include <gtest/gtest.h>

#include "chess/search/mate_search/mate_search_impl.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::Play;
using short_mate_support::TPosition;

void SetEdgeRule(TChessboard& node)
{
    node.m_nSpecialHeuristics = TChessboard::SH_KEEPKINGONTHEEDGE;
    node.m_nHeuristicsParams = node.CalcHeuristicsParams<false>();
}

// The register's verdict on the node for a depth: 1 a mate it knows within that depth.
signed char RegisterAnswer(const TChessboard& node, uint16_t plies)
{
    return (signed char)node.IsMateByTempReg<true, 0, false, false>(plies);
}

// Black has just moved its rook to a8 next to White's rook on a7: Rxa8 mates. The threat probe
// takes it only with the bound of 13 and a long way to go, and stores a mate within 15.
TEST(QuickerMateProbes, CaptureThatMatesIsStored)
{
    for (uint16_t bound : {11, 13}) {
        SCOPED_TRACE(bound);
        TPosition p("1r4k1/R4ppp/8/8/8/8/8/6K1 w - - 0 1", 21);
        TChessboard& node = Play(Play(p.node, "Kg1-f1"), "Rb8-a8");
        SetEdgeRule(node);
        const bool found = node.QuickerMateProbes(bound);
        EXPECT_EQ(found, bound == 13);
        if (found) {
            EXPECT_EQ(RegisterAnswer(node, 15), 1);
        }
    }
}

// The same capture with Black's h-pawn gone is no mate: Kg8-h7 is Black's one answer. Inside a
// running quicker-mate search with an allowance of two moves, the register's mate of that
// position within 19 plies (two more than the 17 it has) is accepted under the allowance. The
// node is then mated only within its own 19 plies and the four the allowance adds, which is what
// is stored: stored within 19 (or the probe's 15), a search that later meets the position with
// 19 plies left would take a mate from the register that no search proved.
TEST(QuickerMateProbes, AMateTakenUnderTheAllowanceIsStoredAtTheDepthItHolds)
{
    TPosition p("1r4k1/R4pp1/8/8/8/8/8/6K1 w - - 0 1", 21);
    TChessboard& node = Play(Play(p.node, "Kg1-f1"), "Rb8-a8");
    SetEdgeRule(node);
    TChessboard& answered = Play(Play(node, "Ra7:a8"), "Kg8-h7");
    ASSERT_TRUE((answered.InsertMate<0, false>(19)));
    p.info.m_nQuickerMateNesting = 1;
    p.info.m_shQuickerMateFound = 2;
    ASSERT_TRUE(node.QuickerMateProbes(13));
    p.info.m_nQuickerMateNesting = 0;
    p.info.m_shQuickerMateFound = 0;
    EXPECT_NE(RegisterAnswer(node, 19), 1);
    EXPECT_EQ(RegisterAnswer(node, 23), 1);
}

// Outside every quicker-mate search each of the probe's searches after Black's answers grants an
// allowance of its own and starts its mark of a mate taken under it afresh. After Rxa8+ Black
// has Kg7 and Kh7; the register holds a mate of one of the two positions within 7 plies, which
// the search after it finds exactly, and of the other within 9, which its search at 7 plies
// takes only under the allowance. In either order the probe proved the node mated only within
// its own 25 plies, and a later answer's search must not hide the allowance an earlier one used.
TEST(QuickerMateProbes, AnAllowanceUsedAfterOneAnswerStillCountsAfterTheNext)
{
    for (bool kingToG7Exact : {false, true}) {
        SCOPED_TRACE(kingToG7Exact);
        TPosition p("1r4k1/R4p2/8/8/8/8/8/6K1 w - - 0 1", 27);
        TChessboard& node = Play(Play(p.node, "Kg1-f1"), "Rb8-a8");
        SetEdgeRule(node);
        TChessboard& taken = Play(node, "Ra7:a8");
        TChessboard& g7 = Play(taken, "Kg8-g7");
        ASSERT_TRUE((g7.InsertMate<0, false>(kingToG7Exact ? 7 : 9)));
        TChessboard& h7 = Play(taken, "Kg8-h7");
        ASSERT_TRUE((h7.InsertMate<0, false>(kingToG7Exact ? 9 : 7)));
        ASSERT_TRUE(node.QuickerMateProbes(13));
        EXPECT_NE(RegisterAnswer(node, 24), 1);
        EXPECT_EQ(RegisterAnswer(node, 25), 1);
    }
}

// The same probe with a capture en passant: after d7-d5, exd6 uncovers the bishop on b2 against
// the king on h8, and the pawn it takes stands beside the square it lands on. (The register
// keeps nothing for a position with a right to take en passant, which its key cannot tell.)
TEST(QuickerMateProbes, CaptureEnPassantThatMatesIsFound)
{
    TPosition p("6bk/3p3p/8/4P3/8/8/KB6/8 w - - 0 1", 21);
    TChessboard& node = Play(Play(p.node, "Ka2-a3"), "d7-d5");
    SetEdgeRule(node);
    EXPECT_TRUE(node.QuickerMateProbes(13));
}

// Two white queens, a black rook far away whose capture would stalemate Black, and a capture next
// to the king that the rook does not guard: with the strict edge rule in force the probe finds
// the mate after it (nothing is stored); without the strict rule the probe does not run.
TEST(QuickerMateProbes, LoneRookWhoseCaptureStalemates)
{
    constexpr const char* fen = "7k/6p1/6P1/5N2/3Q4/1Q6/r7/2K5 w - - 0 1";
    for (bool strict : {false, true}) {
        SCOPED_TRACE(strict);
        TPosition p(fen, 9);
        SetEdgeRule(p.node);
        p.info.m_bKeepKingOnEdgeStrict = strict;
        p.info.m_bKeepKingOnEdgeAlmostStrict = 0;
        EXPECT_EQ(p.node.QuickerMateProbes(11), strict);
    }
}

// A lone queen with the kings in opposition: the opposition probe stores a mate within 15
// plies (that the bounded search confirms it is a slow test). The black king starts in the
// centre, where the edge rule would call every king move doubtful; the plain pass leaves the
// replies unjudged, so the probe's own mate is what is checked.
TEST(QuickerMateProbes, OppositionMatesAreStored)
{
    TPosition p("8/8/8/3k4/8/3K4/8/6Q1 w - - 0 1", 17);
    SetEdgeRule(p.node);
    p.node.m_byMode = 2;
    ASSERT_TRUE(p.node.QuickerMateProbes(13));
    EXPECT_EQ(RegisterAnswer(p.node, 15), 1);
}

}  // namespace
