// The stalemate position type: its recognition, the root analysis that records White's movable
// piece for the white ordering, and the bishop move the ordering then puts first.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/thread_info.h"
#include "board/support/placement_board.h"
#include "search/support/ordering_node.h"
#include "support/squares.h"

namespace {

using B = TChessboard;
using test_support::SquareMove;
using TNode = test_support::TOrderingNode;

// The black king on b8 shuttles to a8 and back (a7 and c7 are the b6 pawn's, b7 and c8 hold
// blocked black pieces); Black's only spare moves are a6-a5 (the a4 pawn ends them); the white
// king is walled in by its own bishop and pawns, so the g1 bishop is White's only movable piece.
constexpr const char* kRefuge = "1kb5/1p1p4/pP1P4/8/P7/8/6PP/6BK";

TEST(StalematePositionType, Recognition)
{
    struct TCase {
        const char* name;
        const char* placement;
        signed char mover;
        const char* held = nullptr;  // a black pawn held by the no-advance mark
    } const cases[] = {
        {"bishop", kRefuge, (signed char)Sq("g1")},
        {"knight", "1kb5/1p1p4/pP1P4/8/P7/8/6PP/6NK", (signed char)Sq("g1")},
        // The h2 pawn gone, the white king has a move as well.
        {"white_king_free", "1kb5/1p1p4/pP1P4/8/P7/8/6P1/6BK", -1},
        // Without the a6 pawn Black has no spare move left.
        {"no_black_pawn_move", "1kb5/1p1p4/1P1P4/8/P7/8/6PP/6BK", -1},
        // The a-pawn can take its way out on b4.
        {"pawn_captures_out", "1kb5/1p1p4/pP1P4/8/PP6/8/6PP/6BK", -1},
        // Without the b6 pawn the king has more room than the two squares.
        {"wider_refuge", "1kb5/1p1p4/p2P4/8/P7/8/6PP/6BK", -1},
        // A pawn held by the no-advance mark never walks on: on e5 with nothing to take it
        // stays blocked, where a plain one would step down; on h3 it takes its way out on g2.
        {"plain_pawn_walks_down", "1kb5/1p1p4/pP1P4/4p3/P7/8/6PP/6BK", -1},
        {"held_pawn_stays", "1kb5/1p1p4/pP1P4/4p3/P7/8/6PP/6BK", (signed char)Sq("g1"), "e5"},
        {"held_pawn_captures_out", "1kb5/1p1p4/pP1P4/8/P7/7p/6PP/6BK", -1, "h3"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 19);
        if (c.held) t.node = HoldBlackPawn(t.node, c.held);
        EXPECT_EQ(t.node.IsPutBlackKingInStalematePosType<true>(), c.mover);
    }
}

// The root analysis records White's movable piece and the stalemate-type mark; the white
// ordering then prepares the bishop's way to the refuge square of its colour, b8, where the
// king stands now: five moves, g1-d4-f6-d8-c7-b8 (an odd number, so that the bishop arrives
// when the king has gone to a8 and back), and ranks its first move before all others. A
// knight recorded instead, a blocked-figure list that changed since, or no mark leave the
// order alone.
TEST(StalematePositionType, TheRootRecordsTheBishopAndTheOrderingPlaysItFirst)
{
    struct TCase {
        const char* name;
        bool recordKnight;
        bool listChanged;
        bool clearMark;
        bool first;
    } const cases[] = {
        {"bishop_recorded", false, false, false, true},
        {"knight_recorded", true, false, false, false},
        {"blocked_list_changed", false, true, false, false},
        {"no_mark", false, false, true, false},
    };
    const TMove way = SquareMove("g1", "d4");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(kRefuge, 19);
        TThreadInfo& info = t.node.GetThreadInfo();
        const std::map<int, std::vector<TMove>> counts = {{1, {SquareMove("g1", "f2")}}};
        t.node.GetPositionType(0, counts);
        ASSERT_TRUE(t.node.m_wState2 & 0x8);
        ASSERT_EQ(info.m_chStalemateSquarePiece, WB);
        ASSERT_EQ(info.m_nStalemateDLFUCount, info.m_nDLFUCount);
        if (c.recordKnight) info.m_chStalemateSquarePiece = WN;
        if (c.listChanged) info.m_nStalemateDLFUCount = (uint8_t)(info.m_nDLFUCount + 1);
        if (c.clearMark) t.node.m_wState2 &= (uint16_t)~0x8;

        TMove moves[64];
        const int n = mate_search::GenerateWhiteMoves(t.node, moves);
        int mate = 0;
        unsigned char best = 0;
        t.node.SortWhiteMoves(n, moves, mate, best, false, nullptr);
        // The recorded bishop's first step leads the order; the other cases leave it to the
        // criteria, which put other moves first.
        EXPECT_EQ(n > 0 && moves[0] == way, c.first);
    }

    // Without reply counts the analysis ends before the late choices: nothing is recorded.
    TNode t(kRefuge, 19);
    t.node.GetPositionType(0, {});
    EXPECT_FALSE(t.node.m_wState2 & 0x8);
    EXPECT_EQ(t.node.GetThreadInfo().m_chStalemateSquarePiece, 0);
}

// The bishop's shortest safe way to the refuge square b8 of kRefuge runs g1-d4-f6-d8-c7-b8
// (c7 is guarded by the b6 and d6 pawns, so the king cannot take there); asked for an even
// length, it loses a tempo on its last long diagonal, f6-e7-d8. a7 is reached only through b8,
// which holds the black king: no way.
TEST(StalematePositionType, BishopPathsWithTheirParity)
{
    struct TCase {
        const char* name;
        const char* to;
        signed char parity;
        std::vector<const char*> path;
    } const cases[] = {
        {"odd_as_found", "b8", 1, {"d4", "f6", "d8", "c7", "b8"}},
        {"any_parity", "b8", -1, {"d4", "f6", "d8", "c7", "b8"}},
        {"even_loses_a_tempo", "b8", 0, {"d4", "f6", "e7", "d8", "c7", "b8"}},
        {"unreachable", "a7", -1, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(kRefuge, 19);
        unsigned char path[64] = {};
        const signed char length =
            t.node.FindShortestPathForWhiteBishop((signed char)Sq("g1"), (signed char)Sq(c.to), path, c.parity);
        if (c.path.empty()) {
            EXPECT_EQ(length, -1);
            continue;
        }
        ASSERT_EQ(length, (signed char)c.path.size());
        for (size_t i = 0; i < c.path.size(); ++i) EXPECT_EQ(path[i], Sq(c.path[i])) << i;
    }
}

// The move the white ordering is offered: the bishop's first step to the refuge; a pawn step
// that spends a tempo when a black pawn stands on the bishop's head (two squares from the
// second rank with the bishop on the fifth rank, one with it on the fourth); nothing once the
// blocked-figure list has changed since the type was recognised.
TEST(StalematePositionType, FilledMoves)
{
    struct TCase {
        const char* name;
        const char* placement;
        bool listChanged;
        TMove move;
        const char* held = nullptr;
    } const cases[] = {
        {"bishop_to_the_refuge", kRefuge, false, SquareMove("g1", "d4")},
        {"pawn_two_squares", "1kb5/1p1p4/pP1p4/3B4/P7/8/3P2PP/7K", false, SquareMove("d2", "d4")},
        {"pawn_two_squares_held_pawn_on_the_head", "1kb5/1p1p4/pP1p4/3B4/P7/8/3P2PP/7K", false,
         SquareMove("d2", "d4"), "d6"},
        {"pawn_one_square", "1kb5/1p1p4/pP6/3p4/P2B4/8/3P2PP/7K", false, SquareMove("d2", "d3")},
        {"list_changed", kRefuge, true, TMove{0, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 19);
        if (c.held) t.node = HoldBlackPawn(t.node, c.held);
        TThreadInfo& info = t.node.GetThreadInfo();
        info.m_nStalemateDLFUCount = (uint8_t)(info.m_nDLFUCount + (c.listChanged ? 1 : 0));
        TMove move{1, 2, 3, 4};
        t.node.FillMoveInPutBlackKingInStalematePosTypeWithBishop(move);
        EXPECT_EQ(move, c.move);
        EXPECT_EQ(move.from, c.move.from);
        EXPECT_EQ(move.to, c.move.to);
    }
}

}  // namespace
