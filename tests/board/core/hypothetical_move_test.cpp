#include <gtest/gtest.h>

#include <cstring>

#include "board/support/attacker_list_options.h"
#include "board/support/move_cases.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/hypothetical_move.h"

namespace {

using B = TChessboard;

struct TInPlaceCase {
    const char* name;
    const char* before;
    TMove move;
    const char* after;  // the placement the move must produce
};

// A move played in place gives the same board, counts, king squares and check states as
// the position after it built from scratch.
TEST(HypotheticalMove, PlayedInPlaceMatchesThePositionBuiltFromScratch)
{
    const TInPlaceCase cases[] = {
        {"quiet knight move", "4k3/8/8/8/8/8/8/1N2K3", MoveOf("b1", "c3"), "4k3/8/8/8/8/2N5/8/4K3"},
        {"capture", "4k3/8/8/3p4/8/8/8/3RK3", MoveOf("d1", "d5"), "4k3/8/8/3R4/8/8/8/4K3"},
        {"en passant", "4k3/8/8/3pP3/8/8/8/4K3", MoveOf("e5", "d6"), "4k3/8/3P4/8/8/8/8/4K3"},
        {"promotion type 0 makes a queen", "8/4P3/8/8/8/8/8/k3K3", MoveOf("e7", "e8"),
         "4Q3/8/8/8/8/8/8/k3K3"},
        {"promotion to a knight", "8/4P3/8/8/8/8/8/k3K3", MoveOf("e7", "e8", PT_KNIGHT),
         "4N3/8/8/8/8/8/8/k3K3"},
        {"black promotion with capture", "k7/8/8/8/8/8/4p3/3NK3", MoveOf("e2", "d1", PT_ROOK),
         "k7/8/8/8/8/8/8/3rK3"},
        {"white castles king side", "5k2/8/8/8/8/8/8/4K2R", MoveOf("e1", "g1"),
         "5k2/8/8/8/8/8/8/5RK1"},
        {"black castles queen side", "r3k3/8/8/8/8/8/8/3K4", MoveOf("e8", "c8"),
         "2kr4/8/8/8/8/8/8/3K4"},
        {"discovered double check", "4k3/8/8/8/4N3/8/8/K3R3", MoveOf("e4", "d6"),
         "4k3/8/3N4/8/8/8/8/K3R3"},
        {"en passant opening the rank", "8/8/8/kPp3RK/8/8/8/8", MoveOf("b5", "c6"),
         "8/8/2P5/k5RK/8/8/8/8"},
        {"king move", "4k3/8/8/8/8/8/8/4K3", MoveOf("e1", "d2"), "4k3/8/8/8/8/8/3K4/8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard played = PlacementBoard(c.before);
        const TChessboard expected = PlacementBoard(c.after);
        MakeMoveInPlace(played, c.move);
        ExpectSamePosition(played, expected);
        EXPECT_EQ(played.m_lastMove, c.move);
        EXPECT_EQ(played.m_nPliesLeft, PlacementBoard(c.before).m_nPliesLeft);
    }
}

// A move that leaves the mover's own king attacked keeps both check states as they were.
TEST(HypotheticalMove, IllegalMoveKeepsTheCheckStates)
{
    // The mover's check byte holds its real state (the legality test is skipped for an
    // en-passant capture only while the mover is not in check); the opponent's holds a marker
    // that a recomputation would overwrite.
    const struct {
        const char* name;
        const char* placement;
        TMove move;
        const char* arrived;
        const char* moverChecker;
    } cases[] = {
        {"a pinned bishop leaves the file", "4k3/4r3/8/8/8/8/4B3/4K3", MoveOf("e2", "b5"), "b5",
         nullptr},
        // e5xd6 (checking the king on e7) takes the d5 pawn off the bishop's diagonal to a2,
        // though e5 itself lies on no line of the white king.
        {"en passant opens a line through the taken pawn", "8/4kb2/8/3pP3/8/8/K7/8",
         MoveOf("e5", "d6"), "d6", nullptr},
        {"the same for Black", "8/k7/8/8/3Pp3/8/4KB2/8", MoveOf("e4", "d3"), "d3", nullptr},
        // The rook's check along the seventh rank stays: e5, d5 and d6 lie on no line of h7.
        {"en passant that leaves a check from elsewhere", "8/r6K/8/3pP3/8/8/8/k7",
         MoveOf("e5", "d6"), "d6", "a7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard b = PlacementBoard(c.placement);
        const unsigned char piece = b.m_arBoard[c.move.from];
        const bool white = (piece & WHITE) != 0;
        const unsigned char mover = c.moverChecker ? (unsigned char)SquareOf(c.moverChecker) : NO_SQUARE;
        unsigned char& own = white ? b.m_chWhiteKingChecker : b.m_chBlackKingChecker;
        unsigned char& other = white ? b.m_chBlackKingChecker : b.m_chWhiteKingChecker;
        own = mover;
        other = 17;
        MakeMoveInPlace(b, c.move);
        EXPECT_EQ(white ? b.m_chWhiteKingChecker : b.m_chBlackKingChecker, mover);
        EXPECT_EQ(white ? b.m_chBlackKingChecker : b.m_chWhiteKingChecker, 17);
        EXPECT_EQ(b.m_arBoard[SquareOf(c.arrived)], piece);
    }
}

struct TQueryCase {
    const char* name;
    const char* placement;
    TMove move;
    const char* target;
    bool white, inclKing;
    bool expected;
};

// The side-wide attack tests answer for the position after the move and put the node back.
TEST(HypotheticalMove, SideAttackTestsAfterTheMove)
{
    const TQueryCase cases[] = {
        {"the pawn taken en passant is gone", "4k3/8/8/3pP3/8/8/8/3RK3", MoveOf("e5", "d6"), "d6",
         true, false, true},
        {"promotion type 0 gives a queen", "8/4P3/8/8/8/8/8/k3K3", MoveOf("e7", "e8"), "a4", true,
         false, true},
        {"promotion to a knight gives a knight", "8/4P3/8/8/8/8/8/k3K3",
         MoveOf("e7", "e8", PT_KNIGHT), "d6", true, false, true},
        {"the knight does not reach the queen's square", "8/4P3/8/8/8/8/8/k3K3",
         MoveOf("e7", "e8", PT_KNIGHT), "a4", true, false, false},
        {"the castled rook covers the f-file", "5k2/8/8/8/8/8/8/4K2R", MoveOf("e1", "g1"), "f7",
         true, false, true},
        {"black castled rook on d8", "r3k3/8/8/8/8/8/8/3K4", MoveOf("e8", "c8"), "d2", false, false,
         true},
        {"a second queen by promotion is seen", "3k4/6P1/8/8/8/8/8/Q3K3", MoveOf("g7", "g8"), "g1",
         true, false, true},
        {"the moved king counts with the king", "4k3/8/8/8/8/8/8/4K3", MoveOf("e1", "d2"), "c3",
         true, true, true},
        {"the moved king is gone from its square", "4k3/8/8/8/8/8/8/4K3", MoveOf("e1", "d2"), "f1",
         true, true, false},
        {"a move that leaves its king attacked still answers", "4k3/4r3/8/8/8/8/4B3/4K3",
         MoveOf("e2", "b5"), "e8", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        const TChessboard before = b;
        const unsigned char t = SquareOf(c.target);
        const char f = (char)(t & 7), r = (char)(t >> 3);
        bool got;
        if (c.white)
            got = c.inclKing ? b.IsSquareAttackedByWhiteIfMove<true>(f, r, c.move)
                             : b.IsSquareAttackedByWhiteIfMove<false>(f, r, c.move);
        else
            got = c.inclKing ? b.IsSquareAttackedByBlackIfMove<true>(f, r, c.move)
                             : b.IsSquareAttackedByBlackIfMove<false>(f, r, c.move);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0);
    }
}

TEST(HypotheticalMove, PieceListAndTakeOffQueries)
{
    const TChessboard b = PlacementBoard("3k4/8/8/8/8/8/3R4/R3K3");
    const TChessboard before = b;
    // The moving piece from its new square; the square it left no longer attacks.
    EXPECT_TRUE(b.IsSquareAttackedByIfMove<B::EInclPinned(1)>(SquareOf("h3"), SquareOf("d3"),
                                                              MoveOf("d2", "d3")));
    EXPECT_FALSE(b.IsSquareAttackedByIfMove<B::EInclPinned(1)>(SquareOf("h2"), SquareOf("d2"),
                                                               MoveOf("d2", "d3")));
    // The two-square form promotes to a queen.
    const TChessboard p = PlacementBoard("3k4/6P1/8/8/8/8/8/4K3");
    EXPECT_TRUE(p.IsSquareAttackedByIfMove<B::EInclPinned(1)>(SquareOf("a2"), SquareOf("g8"),
                                                              SquareOf("g7"), SquareOf("g8")));
    // Lists after the move: the king's step opens the first rank for the a1 rook.
    unsigned char list[32];
    int n =
        b.IsSquareAttackedByWhite3_IfMove<B::EInclKing(1), B::EInclPinned(1), B::EOneIsEnough(0),
                                          B::EInclBatteries(1)>(5, 0, list, MoveOf("e1", "f2"));
    EXPECT_EQ(ListText(list, n), "f2 a1");
    const TChessboard q = PlacementBoard("3rk3/8/8/8/8/8/3R4/4K3");
    n = q.IsSquareAttackedByBlack3IfMove<B::EInclKing(1), B::EInclPinned(1), B::EOneIsEnough(0),
                                         B::EInclBatteries(1)>(3, 0, list, MoveOf("d2", "h2"));
    EXPECT_EQ(ListText(list, n), "d8");
    // Take-off: with the king lifted, the squares behind it on a checking line count.
    const TChessboard k = PlacementBoard("4k3/8/8/8/8/8/8/R3K3");
    EXPECT_FALSE(k.IsSquareAttackedByWhiteIfMove<true>(7, 7, MoveOf("a1", "a8")));
    EXPECT_TRUE(k.IsSquareAttackedByWhiteIfMoveAndTakeOff<true>(SquareOf("h8"), MoveOf("a1", "a8"),
                                                                SquareOf("e8")));
    const TChessboard w = PlacementBoard("r3k3/8/8/8/8/8/8/4K3", false);
    EXPECT_TRUE(
        w.IsSquareAttackedByBlackIfMoveAndTakeOff<true>(7, 0, MoveOf("a8", "a1"), SquareOf("e1")));
    EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0);
}

}  // namespace
