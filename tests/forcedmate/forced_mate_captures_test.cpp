// What the forced-mate search does around White's captures: the fallback searches of a reply
// that held when Black is left with one figure, the queen-capture pre-check's question whether
// the queen taken came from a promotion in the line, and the stalemate test after a capture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chess/forcedmate/forced_mate_node_impl.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::TPosition;

// After White's capture of the black queen and a quiet black reply, Ra2 mates (Nd7 covers b8).
// The fallbacks run only when Black's one figure cannot move by the board alone, pins
// ignored, and every black square of a figure's code or above is asked, so a no-advance pawn
// on a lower square does not stand in for the figure.
TEST(ForcedMateCaptures, FallbackRunsOnlyWhenBlacksOneFigureCannotMove)
{
    struct TCase {
        const char* name;
        const char* fen;
        TMove reply;
        int noAdvancePawn;  // square of a black pawn given the no-advance mark, or -1
        bool refutes;
    } const cases[] = {
        // The knight b7 is pinned by Bd5, and has free squares.
        {"pinned knight with free squares", "k7/1n1N3p/8/3B4/8/8/4q3/4R1K1 w - - 0 1", {55, 47, 0, 0}, -1,
         false},
        // The knight h8 is hemmed in by its own pawns.
        {"knight without a square", "k6n/1ppN1p2/6p1/3B4/8/8/4q3/4R1K1 w - - 0 1", {50, 42, 0, 0}, -1, true},
        // The pawn c3 can neither advance nor capture; the knight h8 can go to g6.
        {"stuck no-advance pawn below a free knight", "k6n/1ppN1p2/8/3B4/8/2p5/4q3/4R1K1 w - - 0 1",
         {50, 42, 0, 0}, 18, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 5);
        if (c.noAdvancePawn >= 0) p.node.m_arBoard[c.noAdvancePawn] |= BLACK_PAWN_NO_ADVANCE;
        p.node.m_nSpecialHeuristics = TChessboard::SH_FINDFORCEDMATE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TMove candidate{4, 12, 0, 0};  // Re1xe2
        TChessboard* child = forced_mate::TryWhiteMove(p.node, candidate);
        ASSERT_NE(child, nullptr);
        TChessboard* grand = forced_mate::ChildSlot(*child);
        TMove reply = c.reply;
        ASSERT_GT((grand->MakeBlackMove<0, false, false>(reply, false)), 0);
        EXPECT_EQ(forced_mate::FFMFallbackRefutes<false>(p.node, *child, *grand, candidate, 5), c.refutes);
    }
}

// The pre-check runs the level-2 search after White took a black queen unless that queen was a
// pawn promoted earlier in the line: the walk back follows the queen's moves to its origin, so
// a queen promoted elsewhere that went to the capture square later counts as promoted. The
// line is made by hand, one node per ply below the first node of the search.
TEST(ForcedMateCaptures, QueenTakenFromAPromotionIsTracedBackThroughItsMoves)
{
    struct TPly {
        unsigned char from, to, piece;  // the piece that stands on `to` afterwards
    };
    struct TCase {
        const char* name;
        std::vector<TPly> line;  // White's moves first; the last two are White's capture and a reply
        bool unpromoted;
    } const cases[] = {
        {"the diagram's queen, moved and taken", {{6, 7, WK}, {59, 35, BQ}, {3, 35, WR}, {60, 61, BK}}, true},
        {"promoted on the capture square", {{6, 7, WK}, {9, 1, BQ}, {3, 1, WR}, {60, 61, BK}}, false},
        {"promoted elsewhere, then moved there",
         {{6, 7, WK}, {9, 1, BQ}, {7, 6, WK}, {1, 28, BQ}, {3, 27, WR}, {60, 61, BK}, {27, 28, WR}, {61, 60, BK}},
         false},
        {"promoted elsewhere, then moved twice",
         {{6, 7, WK}, {9, 1, BQ}, {7, 6, WK}, {1, 17, BQ}, {6, 7, WK}, {17, 28, BQ}, {3, 27, WR}, {60, 61, BK},
          {27, 28, WR}, {61, 60, BK}},
         false},
        {"the diagram's queen, moved twice",
         {{6, 7, WK}, {59, 51, BQ}, {7, 6, WK}, {51, 35, BQ}, {3, 35, WR}, {60, 61, BK}},
         true},
        {"taken on the first move", {{3, 59, WR}, {60, 61, BK}}, true},
        {"no queen taken", {{6, 7, WK}, {9, 1, BQ}, {3, 4, WR}, {60, 61, BK}}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // White Kg1, Rd1; Black Ke8, Qd8, pawn b2.
        TPosition p("3qk3/8/8/8/8/8/1p6/3R2K1 w - - 0 1", 21);
        TChessboard* last = &p.node;
        for (const TPly& ply : c.line) {
            TChessboard* next = &p.node.m_pStack->m_pBoards[last->m_nPliesLeft];
            *next = *last;
            next->m_pParent = last;
            next->m_nPliesLeft = (uint16_t)(last->m_nPliesLeft - 1);
            next->m_lastMove = TMove{ply.from, ply.to, 0, 0};
            next->m_arBoard[ply.from] = 0;
            next->m_arBoard[ply.to] = ply.piece;
            last = next;
        }
        EXPECT_EQ(forced_mate::TookUnpromotedQueen(*last), c.unpromoted);
    }
}

// A capture on the square stalemates when Black, not in check, has no king move and no piece
// that can move by the board alone: a pinned knight with free squares counts as mobile.
TEST(ForcedMateCaptures, StalemateAfterACaptureCountsAPinnedFigureAsMobile)
{
    struct TCase {
        const char* name;
        const char* fen;  // White's rook h1 takes the pawn h5
        bool stalemate;
    } const cases[] = {
        {"knight b7 pinned by Bd5", "k7/1nK5/1P6/3B3p/8/8/8/7R w - - 0 1", false},
        {"king alone", "k7/2K5/1P6/7p/8/8/8/7R w - - 0 1", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 5);
        EXPECT_EQ(p.node.IsStaleMateAfterCaptureOn(39), c.stalemate);
    }
}

}  // namespace
