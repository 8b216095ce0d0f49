// The root ordering of the key moves and what it asks about the root: interferences, the
// pressure on the black king's field, moves that threaten mate, blocked black pawns, the
// online tablebase's verdicts, the user's confirmation of the heuristics and the problem's
// expected order.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "board/support/placement_board.h"
#include "chess/online/lichess_client.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/util/options.h"
#include "search/support/ordering_node.h"
#include "support/offline_tablebase.h"
#include "support/squares.h"

namespace {

using test_support::SquareMove;
using TNode = test_support::TOrderingNode;
using TDetails = TChessboard::CLiChess::CLiChessPosDetails;

// A rook or queen move that gains room comes earlier in the root's reply count: a third of
// the squares gained, the count kept at 2 or more. Only black pieces at the ends of the lines
// count: Rd1-d5 leaves its own king and bishop beside it and gains six squares (from seven to
// thirteen), two counts, as Rd1-d2 does (seven); the queen counts its diagonals as well.
TEST(RootOrderingTests, RoomGainedByTheRookOrQueen)
{
    struct TCase {
        const char* placement;
        const char* from;
        const char* to;
        int count;  // after 5
    } const cases[] = {
        {"3r3k/8/8/8/8/8/8/2KRB3", "d1", "d5", 3},
        {"3r3k/8/8/8/8/8/8/2KQB3", "d1", "d5", 2},
        {"3r3k/8/8/8/8/8/8/2KRB3", "d1", "d2", 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.placement) + " " + c.from + c.to);
        TNode t(c.placement, 19);
        int count = 5;
        t.node.SortWhiteMovesUpdate(SquareMove(c.from, c.to), count);
        EXPECT_EQ(count, c.count);
    }
}

// A piece put between black line pieces that cross on its square invites a capture there.
TEST(RootOrderingTests, InterferenceOnTheCrossingSquareOfBlackLinePieces)
{
    struct TCase {
        const char* name;
        const char* placement;
        TMove move;
        bool interference;
    } const cases[] = {
        {"two_rooks_on_one_file", "3r4/7k/8/8/R7/8/K7/3r4", SquareMove("a4", "d4"), false},
        {"rook_on_the_rank_bishop_on_a_diagonal", "k7/b7/8/8/7r/1N6/8/7K", SquareMove("b3", "d4"),
         true},
        // The rook above a first-rank square has no square behind it: only the rank counts.
        {"first_rank_file_and_rank", "k2r4/8/8/8/8/K7/1N6/7r", SquareMove("b2", "d1"), false},
        {"three_pieces_two_on_one_line", "k2r4/b7/8/8/R7/8/K7/3r4", SquareMove("a4", "d4"), true},
        {"capture_of_a_black_piece", "k7/b7/8/8/3p3r/1N6/8/7K", SquareMove("b3", "d4"), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 19);
        EXPECT_EQ(t.node.DoesItLookLikePlachuttaBlocking(c.move), c.interference);
    }
}

// One move after the interference was taken on s: a move along an empty line to s that a black
// line piece of the line continues beyond s; and a piece on the edge only a knight takes.
TEST(RootOrderingTests, UsingTheInterferenceAndDrawingTheKnightToTheEdge)
{
    struct TUse {
        const char* name;
        const char* placement;
        TMove move;
        const char* s;
        bool uses;
    } const uses[] = {
        {"knight_jump_away", "k7/8/8/8/3n4/8/8/K1N5", SquareMove("c1", "c2"), "d4", false},
        {"bishop_behind_on_the_file", "k2b4/8/8/8/3n4/8/8/K2R4", SquareMove("d1", "d2"), "d4",
         false},
        {"rook_behind_on_the_file", "k2r4/8/8/8/3n4/8/8/K2R4", SquareMove("d1", "d2"), "d4", true},
        {"queen_behind_on_the_diagonal", "k7/8/5q2/8/3n4/8/8/K1B5", SquareMove("c1", "b2"), "d4",
         true},
        {"piece_between", "k7/8/5q2/8/3n4/2P5/8/K1B5", SquareMove("c1", "b2"), "d4", false},
        {"onto_s", "k2r4/8/8/8/3n4/8/8/K2R4", SquareMove("d1", "d4"), "d4", false},
    };
    for (const TUse& c : uses) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 19);
        EXPECT_EQ(t.node.DoesItTryToUsePlachuttaBlocking(c.move, Sq(c.s)), c.uses);
    }
    struct TDraw {
        const char* name;
        const char* placement;
        const char* square;
        bool draws;
    } const draws[] = {
        {"knight_alone", "7k/8/1n6/8/R7/8/8/K7", "a4", true},
        {"off_the_edge", "7k/8/1n6/8/2R5/8/8/K7", "c4", false},
        {"knight_and_pawn", "7k/8/1n6/1p6/R7/8/8/K7", "a4", false},
        {"knight_and_the_king_beside", "8/8/1n6/8/R7/1k6/8/K7", "a4", false},
        {"knight_and_the_king_beside_guarded", "8/8/1n6/8/R6R/1k6/8/K7", "a4", true},
        {"no_knight", "7k/8/8/8/R7/8/8/K7", "a4", false},
    };
    for (const TDraw& c : draws) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 19);
        EXPECT_EQ(t.node.DoesItDrawKnightToEdge((char)Sq(c.square)), c.draws);
    }
}

// Sums of attackers over the black king's field: the wide field of a corner king has eight
// squares, pawns and the king are left out where the form says so.
TEST(RootOrderingTests, PressureOnTheBlackKingsField)
{
    TNode rook("7k/R7/8/8/8/8/8/K7", 19);
    EXPECT_EQ(rook.node.SquaresControlledByWhiteInBlackKingsNeighborhood<true>(), 3);  // f7, g7, h7

    TNode pawn("8/8/4p3/4k3/8/8/8/K7", 19);
    EXPECT_EQ((pawn.node.SquaresControlledByBlackInBlackKingsNeighborhood<true, true, true>()), 2);
    EXPECT_EQ((pawn.node.SquaresControlledByBlackInBlackKingsNeighborhood<false, true, false>()), 0);
}

// Moves after which White mates should Black pass: the quiet form leaves checks out.
TEST(RootOrderingTests, MovesThatThreatenMateAtOnce)
{
    TNode backRank("6k1/5ppp/8/8/8/8/8/R5K1", 19);
    TMove moves[] = {SquareMove("a1", "a8"), SquareMove("g1", "f1")};
    EXPECT_EQ((backRank.node.HowManyChecksAndDirectThreats<true, true>(2, moves)), 1);
    EXPECT_EQ((backRank.node.HowManyChecksAndDirectThreats<false, false>(2, moves)), 2);

    TNode open("6k1/8/8/8/8/8/8/R5K1", 19);
    TMove quiet[] = {SquareMove("a1", "a7")};
    EXPECT_EQ((open.node.HowManyChecksAndDirectThreats<true, true>(1, quiet)), 0);
}

// A black pawn relieves a zugzwang only while some way to the first rank stays open to it. A
// pawn held by the no-advance mark has no steps: only its captures, after which it is held
// still, can open a way.
TEST(RootOrderingTests, BlackPawnsThatCanNeverReachTheFirstRank)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* square;
        bool checkPawn;
        bool blocked;
        const char* held = nullptr;
    } const cases[] = {
        {"held_free_path", "k7/8/8/4p3/8/8/8/K7", "e5", true, true, "e5"},
        {"held_capture_onto_a_free_file", "k7/8/8/4p3/3N4/8/8/K7", "e5", true, true, "e5"},
        {"held_captures_down_to_the_first_rank", "k7/8/8/8/8/8/4p3/K2N4", "e2", true, false, "e2"},
        {"free_path", "k7/8/8/4p3/8/8/8/K7", "e5", true, false},
        {"blocked_in_front", "k7/8/8/4p3/4P3/8/8/K7", "e5", true, true},
        {"capture_opens_a_file", "k7/8/8/4p3/3NP3/8/8/K7", "e5", true, false},
        {"capture_blocked_again", "k7/8/8/4p3/4PN2/5P2/8/K7", "e5", true, true},
        {"no_pawn_there", "k7/8/8/8/4P3/8/8/K7", "e5", true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 19);
        if (c.held) t.node = HoldBlackPawn(t.node, c.held);
        EXPECT_EQ(t.node.IsItBlackPawnBlockedForZugzwang((signed char)Sq(c.square), c.checkPawn), c.blocked);
    }
}

// Reply counting notes the refuted answers after which the sweeping rook's recorded way up
// from its first rank is still open: the rook stands there and the target square is empty.
TEST(ReplyCounting, RefutedAnswersThatLeaveTheSweepOpen)
{
    struct TCase {
        const char* name;
        bool heuristic;
        TMove sweep;
        bool open;
    } const cases[] = {
        {"rook_free_to_sweep", true, SquareMove("a1", "a7"), true},
        {"no_rook_on_the_square", true, SquareMove("b1", "b7"), false},
        {"sweep_along_the_rank", true, SquareMove("a1", "c1"), false},
        {"heuristic_off", false, SquareMove("a1", "a7"), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t("6k1/5ppp/8/8/8/8/8/R5K1", 13);
        if (c.heuristic) t.node.m_nSpecialHeuristics = TChessboard::SH_SWEEPINGWHITEROOK;
        t.node.GetThreadInfo().m_sweepingRookMove = c.sweep;
        // After the king's quiet step, 1...Kh8 is refuted by the mate on the back rank.
        TChessboard::THowManyAnswersInfo info(SquareMove("g1", "f1"));
        t.node.HowManyAnswers<false, false, false>(info, true, false, false, false);
        EXPECT_EQ(info.m_cSweepStillOpen > 0, c.open);
    }
}

// Endings the orderings treat as quiet: the white king alone must walk to a black king with
// one flight square; or White has too little forcing material for the black king's room.
TEST(PositionTypeTests, QuietEndingsTheOrderingsRecognise)
{
    struct TCase {
        const char* name;
        const char* placement;
        bool kingWalk;
        bool nonForcing;
    } const cases[] = {
        {"king_walk_one_flight_covered", "7k/4K1pp/8/8/8/8/8/8", true, false},
        {"king_too_far_to_cover_the_flight", "7k/6pp/3K4/8/8/8/8/8", false, false},
        {"white_pawn_free_to_move", "7k/4K1pp/8/8/8/8/P7/8", false, false},
        {"lone_bishop_king_with_room", "8/8/8/3k4/8/8/8/B6K", false, true},
        {"two_rooks", "8/8/8/3k4/8/8/8/RR5K", false, false},
        {"rook_king_in_the_open", "8/8/8/3k4/8/8/8/R6K", false, true},
        {"rook_king_on_the_edge_kings_near", "3k4/8/3K4/8/8/8/8/R7", false, false},
        {"queen_far_king_in_the_open", "8/8/8/3k4/8/8/8/Q6K", false, true},
        // A white pawn must be stuck by a piece other than its own king.
        {"white_king_in_front_of_its_pawn", "7k/4K1pp/4P3/8/8/8/8/8", false, false},
        {"white_pawn_rammed", "7k/4K1pp/8/p7/P7/8/8/8", true, false},
        // The black king needs exactly one flight square, all of whose neighbours White holds.
        {"no_flight_square", "7k/5Kpp/8/8/8/8/8/8", false, false},
        {"two_flight_squares", "7k/4K1p1/8/8/8/8/8/8", false, false},
        // A rook against a king on the edge with the white king far off: one black pawn
        // beside the king still leaves it the room of a quiet ending, two do not.
        {"rook_king_on_the_edge_one_pawn_beside", "7k/7p/8/8/8/K7/8/R7", false, true},
        {"rook_king_on_the_edge_two_pawns_beside", "7k/6pp/8/8/8/K7/8/R7", false, false},
        // Kings two apart on the eighth rank: the square between them is not the black king's
        // flight, but no white piece besides the king holds it.
        {"kings_two_apart_nothing_holds_the_square_between", "5K1k/8/6pp/8/8/8/8/8", false, false},
        // Queen and bishop against a king with a pawn beside it: a bishop shut in on h1 leaves
        // the king its room; one that reaches the king's field and steps off the edge does not.
        {"queen_and_a_shut_in_bishop", "7Q/8/3p4/3k4/8/8/6P1/K6B", false, true},
        {"queen_and_a_bishop_that_joins_in", "7Q/8/3p4/3k4/8/8/1B4P1/K7", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 19);
        EXPECT_EQ(t.node.IsWhiteKingVsBlackPawnsPosType(), c.kingWalk);
        EXPECT_EQ(t.node.IsItOtherNonForcingPositionType(), c.nonForcing);
    }
}

// Bishops of one colour against black pawns on one edge file, and nothing else.
TEST(PositionTypeTests, BishopsOfOneColourAgainstAnEdgePawn)
{
    struct TCase {
        const char* name;
        const char* placement;
        bool type;
    } const cases[] = {
        {"two_light_bishops_a_file_pawns", "7k/p7/p7/8/8/3B4/8/KB6", true},
        {"a_pawn_off_the_edge_file", "7k/p7/pp6/8/8/3B4/8/KB6", false},
        {"a_white_pawn", "7k/p7/p7/8/8/3B4/7P/KB6", false},
        {"bishops_of_both_colours", "7k/p7/p7/8/8/8/8/KBB5", false},
        {"pawns_on_the_b_file", "7k/1p6/1p6/8/8/3B4/8/KB6", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TNode(c.placement, 19).node.IsSingleColoredBishopsVsEdgePawnPosType(), c.type);
    }
}

// A white edge pawn with bishops of the wrong colour, held on its file by black pawns on that
// file and the next one.
TEST(PositionTypeTests, WrongBishopWithAnEdgePawnHeldByBlackPawns)
{
    struct TCase {
        const char* name;
        const char* placement;
        bool type;
    } const cases[] = {
        // a8 is light: a dark bishop cannot help the a-pawn through.
        {"dark_bishop_a_pawn", "7k/8/p7/1p6/8/P7/8/K1B5", true},
        {"light_bishop_a_pawn", "7k/8/p7/1p6/8/P7/8/K2B4", false},
        // h8 is dark: here the light bishop is the wrong one.
        {"light_bishop_h_pawn", "k7/8/7p/6p1/8/7P/8/5B1K", true},
        {"two_dark_bishops", "7k/8/p7/1p6/8/P7/8/K1B1B3", true},
        {"bishops_of_both_colours", "7k/8/p7/1p6/8/P7/8/K1BB4", false},
        {"a_white_pawn_off_the_edge_file", "7k/8/p7/1p6/3P4/P7/8/K1B5", false},
        {"lowest_white_pawn_off_the_edge_file", "7k/8/p7/1p6/8/P7/2P5/K1B5", false},
        {"no_black_pawn_on_the_next_file", "7k/8/p7/8/8/P7/8/K1B5", false},
        {"black_pawn_on_the_next_file_not_above", "7k/8/p7/8/8/Pp6/8/K1B5", false},
        {"black_pawn_on_the_edge_file_only_below", "7k/8/8/1p6/8/P7/p7/K1B5", false},
        {"a_black_figure", "6nk/8/p7/1p6/8/P7/8/K1B5", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TNode(c.placement, 19).node.IsItWhiteBishopAndWhiteEdgePawnPosType(), c.type);
    }
}

// The types above with every black pawn held by the no-advance mark: such pawns have no piece
// count, yet they are Black's pawns on the board, and each type is what it is with plain ones.
TEST(PositionTypeTests, BlackPawnsAllHeldByTheNoAdvanceMark)
{
    struct TCase {
        const char* name;
        const char* placement;
        std::vector<const char*> held;
        bool (*type)(const TChessboard&);
    } const cases[] = {
        {"white king against pawns, a rammed white pawn", "7k/4K1pp/8/p7/P7/8/8/8", {"a5", "g7", "h7"},
         [](const TChessboard& n) { return n.IsWhiteKingVsBlackPawnsPosType(); }},
        {"bishops of one colour against a-file pawns", "7k/p7/p7/8/8/3B4/8/KB6", {"a7", "a6"},
         [](const TChessboard& n) { return n.IsSingleColoredBishopsVsEdgePawnPosType(); }},
        {"the wrong bishop with an a-pawn", "7k/8/p7/1p6/8/P7/8/K1B5", {"a6", "b5"},
         [](const TChessboard& n) { return n.IsItWhiteBishopAndWhiteEdgePawnPosType(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 19);
        ASSERT_TRUE(c.type(t.node));
        for (const char* sq : c.held) t.node = HoldBlackPawn(t.node, sq);
        EXPECT_TRUE(c.type(t.node));
    }
}

// The black king's single flight square, every free neighbour of which White holds.
TEST(PositionTypeTests, BlackKingWithOneCoveredFlightSquare)
{
    struct TCase {
        const char* name;
        const char* placement;
        bool located;
    } const cases[] = {
        {"no_flight_square", "7k/5Kpp/8/8/8/8/8/8", false},
        {"two_flight_squares", "7k/4K1p1/8/8/8/8/8/8", false},
        // h7 is the only flight; its neighbours g6 and g8 are the king's, h6 the pawn's.
        {"one_flight_all_neighbours_held", "7k/5Kp1/8/6P1/8/8/8/8", true},
        {"one_flight_h6_open", "7k/5Kp1/8/8/8/8/8/8", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TNode(c.placement, 19).node.IsBlackKingLocatedForWhiteKingVsBlackPawnsPosType(), c.located);
    }
}

// A bishop's legal diagonal step off the edge: one square inside for the plain form, two (or
// any square next to the black king) for the deep form; own pieces and pins stop a step.
TEST(PositionTypeTests, BishopStepsOffTheEdge)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* bishop;
        bool plain;
        bool deep;
    } const cases[] = {
        {"corner_bishop_one_square_in", "8/8/7k/8/8/8/8/B6K", "a1", true, false},
        {"own_pawn_on_the_only_step", "7k/8/8/3R4/8/8/1P6/B6K", "a1", false, false},
        // A step next to the black king counts at once, even onto an own piece.
        {"step_next_to_the_black_king", "8/8/8/8/8/2k5/1N6/B6K", "a1", false, true},
        {"deep_step_from_the_second_rank", "7k/8/8/8/8/8/3B4/7K", "d2", true, true},
        // King and bishop on the first rank with a rook behind: every step is pinned.
        {"pinned_along_the_common_edge", "7k/8/8/3R4/8/8/8/K1B4r", "c1", false, false},
        {"same_edge_no_pinner", "7k/8/8/8/8/8/8/K1B5", "c1", true, false},
        {"black_bishop_free", "k7/8/8/8/4R3/8/8/K6b", "h1", true, false},
        {"black_bishop_pinned_on_the_back_rank", "k3b2R/8/8/8/8/8/8/K7", "e8", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 19);
        EXPECT_EQ((t.node.CanBishopMoveOutsideEdge<false, false>((char)Sq(c.bishop))), c.plain);
        EXPECT_EQ((t.node.CanBishopMoveOutsideEdge<true, true>((char)Sq(c.bishop))), c.deep);
    }
}

// The skip-passive form suits a long problem where White, ahead in material, has its king at
// home and the black king sits walled in by its own pieces at the far edge.
TEST(PositionTypeTests, SkipPassiveMovesAgainstAWalledInKing)
{
    const char* walled = "6k1/4nppp/4b2p/8/8/8/7P/RNB3K1";
    EXPECT_TRUE(TNode(walled, 19).node.ShouldUseSkipPassiveWhiteMoves());
    EXPECT_FALSE(TNode(walled, 9).node.ShouldUseSkipPassiveWhiteMoves());  // a mate in five
    EXPECT_FALSE(TNode("6k1/5ppp/7p/8/8/8/7P/RNB3K1", 19).node.ShouldUseSkipPassiveWhiteMoves());
}

// White's view of a tablebase answer and the filter that puts the winning moves first
// without dropping the others.
TEST(TablebaseVerdicts, KeysOfWhitesViewAndTheWinningMovesFirst)
{
    TNode t("6k1/8/6K1/8/8/8/8/R7", 3);
    const TDetails answer = test_support::RookTablebaseAnswer();
    TChessboard::TLiChessMoveMap verdicts;
    ASSERT_TRUE(TChessboard::CLiChess::TranslateLiChessPosDetails(&answer, verdicts, &t.node));
    EXPECT_EQ(verdicts[3].count(SquareMove("a1", "a2")),
              1u);  // two plies after White's move: key 3
    EXPECT_EQ(verdicts[0x7FFF].count(SquareMove("a1", "a8")), 1u);
    EXPECT_EQ(verdicts[0].count(SquareMove("g6", "f6")), 1u);

    // Three plies left: both wins lead, in their order; the others follow; no quicker mate.
    TMove moves[] = {SquareMove("g6", "f6"), SquareMove("a1", "a8"), SquareMove("g6", "h6"),
                     SquareMove("a1", "a2")};
    int quicker = -1;
    EXPECT_EQ(t.node.FilterOutNonWinningMoves<false>(moves, 4, verdicts, &quicker), 2);
    EXPECT_EQ(quicker, 0);
    EXPECT_EQ(moves[0], SquareMove("a1", "a8"));
    EXPECT_EQ(moves[1], SquareMove("a1", "a2"));
    EXPECT_EQ(moves[2], SquareMove("g6", "f6"));
    EXPECT_EQ(moves[3], SquareMove("g6", "h6"));

    // Five plies left: the mate in three plies is a quicker mate and leads, marked with its
    // two moves.
    t.node.m_nPliesLeft = 5;
    EXPECT_EQ(t.node.FilterOutNonWinningMoves<false>(moves, 4, verdicts, &quicker), 2);
    EXPECT_EQ(quicker, 1);
    EXPECT_EQ(moves[0], SquareMove("a1", "a2"));
    EXPECT_EQ(moves[0].ranking, 2);

    // Only draws and losses: nothing moves.
    TChessboard::TLiChessMoveMap draws{{0, {{SquareMove("a1", "a8"), 255}}},
                                       {0x8005, {{SquareMove("a1", "a2"), 255}}}};
    TMove same[] = {SquareMove("a1", "a2"), SquareMove("a1", "a8")};
    EXPECT_EQ(t.node.FilterOutNonWinningMoves<false>(same, 2, draws, nullptr), 2);
    EXPECT_EQ(same[0], SquareMove("a1", "a2"));

    // No answer, or a placeholder, translates to nothing.
    TDetails placeholder;
    TChessboard::TLiChessMoveMap none;
    EXPECT_FALSE(TChessboard::CLiChess::TranslateLiChessPosDetails(&placeholder, none, &t.node));
    EXPECT_FALSE(TChessboard::CLiChess::TranslateLiChessPosDetails(nullptr, none, &t.node));
    EXPECT_TRUE(none.empty());
}

// The root searches the tablebase's mate first and keeps every other key move; only a problem
// that relies on the tablebase searches its winning moves alone.
TEST(RootOrdering, TablebaseOrdersTheKeyMovesButDropsNone)
{
    const int16_t levels = g_nOptionLichessLevels;
    g_nOptionLichessLevels = 1;
    TNode plain("6k1/8/6K1/8/8/8/8/R7", 7);
    plain.node.m_nTaskPlies = 7;
    TMove moves[64];
    int out = 0;
    const int n = mate_search::GenerateWhiteMoves(plain.node, moves);
    const int withoutTablebase = plain.node.SortWhiteMoves_TopLevel(n, moves, out);

    // The answer claims a quiet king move mates in five plies.
    TDetails answer;
    answer.result = 1;
    answer.dtm = 5;
    answer.moveCount = 1;
    answer.moves = {{Sq("g6"), Sq("f6"), 0, 0, -1, -4, 10}};
    TNode t("6k1/8/6K1/8/8/8/8/R7", 7);
    t.node.m_nTaskPlies = 7;
    test_support::StoreTablebaseAnswer(&t.node, answer);
    ASSERT_NE(TChessboard::CLiChess::TryGetLichessPosDetails(&t.node), nullptr);

    int m = mate_search::GenerateWhiteMoves(t.node, moves);
    EXPECT_EQ(t.node.SortWhiteMoves_TopLevel(m, moves, out), withoutTablebase);
    EXPECT_EQ(moves[0], SquareMove("g6", "f6"));

    t.problem.m_nOptions |= PO_REQUIRESSYZYGY;
    m = mate_search::GenerateWhiteMoves(t.node, moves);
    EXPECT_EQ(t.node.SortWhiteMoves_TopLevel(m, moves, out), 1);
    EXPECT_EQ(moves[0], SquareMove("g6", "f6"));

    TChessboard::CLiChess::ClearLichessCache();
    EXPECT_EQ(TChessboard::CLiChess::TryGetLichessPosDetails(&t.node), nullptr);
    g_nOptionLichessLevels = levels;
}

// Far from the leaves a root of few men takes the full ordering: the keys whose every answer
// the quick count refutes (the rook's mate among them) go first with their few-answers mark,
// and the count of few replies that the full ordering reports is not passed on.
TEST(RootOrdering, FullOrderingPutsTheMarkedKeysFirst)
{
    const int16_t levels = g_nOptionLichessLevels;
    g_nOptionLichessLevels = 0;  // a tablebase answer would leave the order to the full ordering
    TNode t("6k1/8/6K1/8/8/8/8/R7", 13);
    t.node.m_nTaskPlies = 13;
    TMove moves[64];
    int out = -1;
    const int n = mate_search::GenerateWhiteMoves(t.node, moves);
    ASSERT_GT(t.node.SortWhiteMoves_TopLevel(n, moves, out), 4);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(moves[0], SquareMove("a1", "a8"));
    const TMove front[] = {SquareMove("a1", "a8"), SquareMove("a1", "f1"), SquareMove("a1", "g1"),
                           SquareMove("g6", "f6")};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(std::find(std::begin(front), std::end(front), moves[i]), std::end(front));
        EXPECT_TRUE(moves[i].promotion & 0x80);
    }
    g_nOptionLichessLevels = levels;
}

// Near the leaves the keys stand in the list's ranking bytes. Taking a black pawn beside the
// king on its last ranks costs nothing and cuts a quarter off the count; a pawn held by the
// no-advance mark is such a pawn, and Rxg6 is keyed 144 (its count 191 less a quarter)
// whichever kind it takes.
TEST(RootOrdering, TakingAHeldPawnBesideTheKingIsKeyedAsAPawn)
{
    const int16_t levels = g_nOptionLichessLevels;
    g_nOptionLichessLevels = 0;
    int keys[2] = {};
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held_pawn" : "plain_pawn");
        TNode t("7k/8/6p1/8/8/8/n7/6RK", 7);
        t.node.m_nTaskPlies = 7;
        if (held) {
            t.node.m_arBoard[46] |= BLACK_PAWN_NO_ADVANCE;
            --t.node.m_arPieceCount[TChessboard::PC_BP];
        }
        TMove moves[64];
        int out = 0;
        const int n = mate_search::GenerateWhiteMoves(t.node, moves);
        const int kept = t.node.SortWhiteMoves_TopLevel(n, moves, out);
        const TMove* capture = std::find(moves, moves + kept, SquareMove("g1", "g6"));
        EXPECT_NE(capture, moves + kept);
        if (capture != moves + kept) keys[held] = (unsigned char)capture->ranking;
    }
    EXPECT_EQ(keys[1], keys[0]);
    EXPECT_EQ(keys[0], 144);
    g_nOptionLichessLevels = levels;
}

// The progress hook's calls made by nodes of the searches the root ordering runs.
int s_orderingProgressCalls = 0;
void CountOrderingProgress(TChessboard* node, TChessboard*)
{
    if (node) ++s_orderingProgressCalls;
}

// The root ordering counts as a white-move ordering on its thread, for every exit: the white
// levels of the deep searches it runs below a root of 21 plies do not report progress, as
// inside any white-move ordering, and the count is back at zero when it returns.
TEST(RootOrdering, TheSearchesOfTheRootOrderingRunInsideAWhiteMoveOrdering)
{
    const int16_t levels = g_nOptionLichessLevels;
    g_nOptionLichessLevels = 0;
    for (const char* placement : {"6k1/8/6K1/8/8/8/8/R7", "8/8/8/4k3/8/8/8/3QK3"}) {
        SCOPED_TRACE(placement);
        TNode t(placement, 21);
        t.node.m_nTaskPlies = 21;
        TMove moves[64];
        int out = -1;
        const int n = mate_search::GenerateWhiteMoves(t.node, moves);
        s_orderingProgressCalls = 0;
        TChessboard::ProgressCallback = CountOrderingProgress;
        EXPECT_GT(t.node.SortWhiteMoves_TopLevel(n, moves, out), 0);
        TChessboard::ProgressCallback = nullptr;
        EXPECT_EQ(s_orderingProgressCalls, 0);
        EXPECT_EQ(t.node.GetThreadInfo().m_nSortWhiteMovesNesting, 0);
        EXPECT_EQ(t.node.GetThreadInfo().m_nTopLevelOrderingNesting, 0);
    }
    g_nOptionLichessLevels = levels;
}

// A position that looked like a sea snake whose completion failed, the sea snake not chosen:
// the root's state word gets 0x200 and the solve runs in safe mode. (The heuristics restored
// from an earlier mate keep the position-type analysis, which clears the flag, out of it.)
TEST(RootOrdering, FailedSeaSnakeCompletionSwitchesToSafeMode)
{
    for (const bool failed : {false, true}) {
        SCOPED_TRACE(failed ? "completion_failed" : "no_sea_snake_candidate");
        TNode t("6k1/8/6K1/8/8/8/8/R7", 7);
        t.node.m_nTaskPlies = 7;
        t.problem.m_bAuxMate = 1;
        t.problem.m_bKeepBlockedFigures = 1;
        t.node.GetThreadInfo().m_bSeaSnakeCompletionFailed = failed;
        TMove moves[64];
        int out = 0;
        const int n = mate_search::GenerateWhiteMoves(t.node, moves);
        EXPECT_GT(t.node.SortWhiteMoves_TopLevel(n, moves, out), 0);
        EXPECT_EQ((t.node.m_wState & 0x200) != 0, failed);
        EXPECT_EQ(t.problem.m_bSafeMode.load() != 0, failed);
    }
}

int g_nDialogCalls = 0;
int g_nDialogAnswer = 0;
int CountingDialog(TChessboard*, unsigned char, TMove*)
{
    ++g_nDialogCalls;
    return g_nDialogAnswer;
}

// With the prompt option the user confirms the heuristics once per solve; declining stops the
// problem and leaves nothing to search.
TEST(RootOrdering, UserConfirmsTheHeuristicsOnce)
{
    const bool prompt = g_bOptionPromptHeuristicsSelection;
    g_bOptionPromptHeuristicsSelection = true;
    TNode t("6k1/8/6K1/8/8/8/8/R7", 7);
    t.node.m_nTaskPlies = 7;
    t.problem.m_nId = 5;
    t.problem.m_pfnHeuristicsDialogCallback = CountingDialog;
    TMove moves[64];
    int out = 0;

    g_nDialogCalls = 0;
    g_nDialogAnswer = 0;
    int n = mate_search::GenerateWhiteMoves(t.node, moves);
    EXPECT_EQ(t.node.SortWhiteMoves_TopLevel(n, moves, out), 0);
    EXPECT_EQ(g_nDialogCalls, 1);
    EXPECT_EQ(t.problem.m_nStopLevel.load(), 3);
    EXPECT_TRUE(t.problem.m_bStopRequested.load());

    t.problem.m_nStopLevel = 0;
    t.problem.m_bStopRequested = 0;
    g_nDialogAnswer = 1;
    n = mate_search::GenerateWhiteMoves(t.node, moves);
    EXPECT_GT(t.node.SortWhiteMoves_TopLevel(n, moves, out), 0);
    EXPECT_EQ(g_nDialogCalls, 2);
    EXPECT_FALSE(t.problem.m_strSortText.empty());
    n = mate_search::GenerateWhiteMoves(t.node, moves);
    t.node.SortWhiteMoves_TopLevel(n, moves, out);
    EXPECT_EQ(g_nDialogCalls, 2);  // confirmed in this solve already

    // A scratch problem never asks.
    TNode scratch("6k1/8/6K1/8/8/8/8/R7", 7);
    scratch.node.m_nTaskPlies = 7;
    scratch.problem.m_nId = 0x7FFFFFFF;
    scratch.problem.m_pfnHeuristicsDialogCallback = CountingDialog;
    n = mate_search::GenerateWhiteMoves(scratch.node, moves);
    scratch.node.SortWhiteMoves_TopLevel(n, moves, out);
    EXPECT_EQ(g_nDialogCalls, 2);
    g_bOptionPromptHeuristicsSelection = prompt;
}

// Orders the key moves of the node's position at its root.
int OrderKeyMoves(TNode& t)
{
    TMove moves[64];
    int out = 0;
    const int n = mate_search::GenerateWhiteMoves(t.node, moves);
    return t.node.SortWhiteMoves_TopLevel(n, moves, out);
}

// The root chooses its heuristics afresh: a word left on the node from before does not
// survive, unless a search from a reached position restored the heuristics of an earlier mate.
TEST(RootOrdering, HeuristicsChosenAfreshUnlessRestored)
{
    constexpr uint32_t stale = TChessboard::SH_ZUGZWANGTRIANGLES;
    const char* placement = "6k1/8/6K1/8/8/8/8/R7";
    TMove moves[64];
    int out = 0;

    TNode fresh(placement, 9);
    fresh.node.m_nTaskPlies = 9;
    int n = mate_search::GenerateWhiteMoves(fresh.node, moves);
    fresh.node.SortWhiteMoves_TopLevel(n, moves, out);
    const uint32_t chosen = fresh.node.m_nSpecialHeuristics;

    TNode old(placement, 9);
    old.node.m_nTaskPlies = 9;
    old.node.m_nSpecialHeuristics = stale;
    n = mate_search::GenerateWhiteMoves(old.node, moves);
    old.node.SortWhiteMoves_TopLevel(n, moves, out);
    EXPECT_EQ(old.node.m_nSpecialHeuristics, chosen);

    TNode restored(placement, 9);
    restored.node.m_nTaskPlies = 9;
    restored.problem.m_bAuxMate = 1;
    restored.problem.m_bKeepBlockedFigures = 1;
    restored.node.m_nSpecialHeuristics = stale;
    n = mate_search::GenerateWhiteMoves(restored.node, moves);
    restored.node.SortWhiteMoves_TopLevel(n, moves, out);
    EXPECT_EQ(restored.node.m_nSpecialHeuristics, stale);
}

// The root finds the blocked black figures afresh at every ordering, from empty lists: a
// list of figures kept blocked that the thread record still holds, with no analysis run at the
// root yet, gives way to the analysis's own, and the rooks beside a blocked figure and the
// figures in a blocked figure's way that an earlier analysis left do not stay among the new
// ones. Each record ends as a fresh one does.
TEST(RootOrdering, BlockedFiguresAreFoundFromEmptyLists)
{
    const int16_t levels = g_nOptionLichessLevels;
    g_nOptionLichessLevels = 0;
    const char* placement = "r5k1/5ppp/8/8/8/8/5PPP/R5K1";
    TNode fresh(placement, 9);
    fresh.node.m_nTaskPlies = 9;
    OrderKeyMoves(fresh);
    const TThreadInfo& expected = fresh.node.GetThreadInfo();

    const auto squares = [](const TCustomSetOfSquares<23>& set) {
        std::vector<unsigned char> listed;
        for (int k = 0; k < set.Size(); ++k) listed.push_back(set[k]);
        return listed;
    };
    for (const bool analysed : {false, true}) {
        SCOPED_TRACE(analysed ? "after_an_analysis" : "list_before_any_analysis");
        TNode stale(placement, 9);
        stale.node.m_nTaskPlies = 9;
        TThreadInfo& info = stale.node.GetThreadInfo();
        info.m_bRootBlockedAnalysis = analysed ? 1 : 0;
        if (!analysed) {
            info.m_nDLFUCount = 1;
            info.m_arDLFUSquares[0] = info.m_arDLFUOrigSquares[0] = Sq("f7");
        }
        info.m_setBlockedFiguresA.Insert(Sq("c3"));
        info.m_setBlockedFiguresB.Insert(Sq("d4"));
        OrderKeyMoves(stale);

        EXPECT_EQ(info.m_nDLFUCount, expected.m_nDLFUCount);
        EXPECT_TRUE(std::equal(std::begin(info.m_arDLFUSquares), std::end(info.m_arDLFUSquares),
                               std::begin(expected.m_arDLFUSquares)));
        EXPECT_EQ(squares(info.m_setBlockedFiguresA), squares(expected.m_setBlockedFiguresA));
        EXPECT_EQ(squares(info.m_setBlockedFiguresB), squares(expected.m_setBlockedFiguresB));
    }
    g_nOptionLichessLevels = levels;
}

// Merging key-move lists: a move already in the list is overwritten in its place, any other is
// appended (two equal new ones both); with the groups of the root ordering every written move
// is ranked by the first group key that holds it, and a move in no group is an error.
TEST(RootOrdering, MergedKeyMovesAreRankedByTheirGroup)
{
    TNode t("6k1/8/6K1/8/8/8/8/R7", 7);
    const TMove a = SquareMove("a1", "a2"), b = SquareMove("a1", "a3"), c = SquareMove("a1", "a4");
    const auto ranked = [](TMove m, signed char r) {
        m.ranking = r;
        return m;
    };

    TMove copied[4] = {};
    const TMove add[] = {ranked(a, 5), ranked(b, 7)};
    ASSERT_EQ(t.node.MergeMoves<true>(copied, 0, add, 2, nullptr), 2);
    EXPECT_EQ(copied[0].ranking, 5);
    EXPECT_EQ(copied[1].ranking, 7);

    TMove list[6] = {ranked(a, 1), ranked(b, 2)};
    TMove marked = ranked(b, 9);
    marked.promotion = 0x80;  // marks above the promotion type do not make another move
    const TMove more[] = {marked, ranked(c, 3), ranked(c, 4)};
    ASSERT_EQ(t.node.MergeMoves<true>(list, 2, more, 3, nullptr), 4);
    EXPECT_EQ(list[0].ranking, 1);
    EXPECT_EQ(list[1].ranking, 9);
    EXPECT_EQ(list[1].promotion, 0x80);
    EXPECT_EQ(list[2], c);
    EXPECT_EQ(list[3], c);

    const std::map<int, std::vector<TMove>> groups = {{3, {a, b}}, {5, {a, c}}};
    EXPECT_EQ(t.node.GetAnswerCountFromMap(a, groups), 3);
    TMove grouped[4] = {ranked(a, 0)};
    const TMove keys[] = {a, c};
    ASSERT_EQ(t.node.MergeMoves<true>(grouped, 1, keys, 2, &groups), 2);
    EXPECT_EQ(grouped[0].ranking, 3);
    EXPECT_EQ(grouped[1].ranking, 5);

    TMove promotion = SquareMove("a1", "a4");
    promotion.promotion = PT_QUEEN;
    try {
        t.node.MergeMoves<true>(grouped, 2, &promotion, 1, &groups);
        ADD_FAILURE() << "a move in no group was merged";
    } catch (const std::string& error) {
        EXPECT_EQ(error, "Error in GetAnswerCountFromMap!");
    }
}

// Under the sea snake, unless the line follows chosen first moves, the manoeuvre's moves come
// first (its generator proposes none yet) and every key move follows in its place, ranked by its
// group: the mate at once 0, the king's illegal step beside the black king -1. With chosen first
// moves the keys decide the order and the illegal steps are dropped.
TEST(RootOrdering, SeaSnakeKeepsEveryKeyMoveRankedByItsGroup)
{
    for (const bool chosenFirstMoves : {false, true}) {
        SCOPED_TRACE(chosenFirstMoves ? "chosen_first_moves" : "sea_snake");
        TNode t("6k1/8/6K1/8/8/8/8/R7", 7);
        t.node.m_nTaskPlies = 7;
        t.problem.m_bAuxMate = 1;
        t.problem.m_bKeepBlockedFigures = 1;
        t.node.m_nSpecialHeuristics = TChessboard::SH_SEASNAKE;
        if (chosenFirstMoves) t.problem.m_seaSnakeOnlyAfter.insert(SquareMove("a1", "a2"));
        TMove moves[64];
        const int n = mate_search::GenerateWhiteMoves(t.node, moves);
        const std::vector<TMove> input(moves, moves + n);
        int out = 0;
        const int kept = t.node.SortWhiteMoves_TopLevel(n, moves, out);
        if (chosenFirstMoves) {
            EXPECT_LT(kept, n);
            EXPECT_EQ(moves[0], SquareMove("a1", "a8"));
            continue;
        }
        ASSERT_EQ(kept, n);
        int seen = 0;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(moves[i], input[i]) << i;
            if (moves[i] == SquareMove("a1", "a8")) {
                EXPECT_EQ(moves[i].ranking, 0);
                ++seen;
            }
            if (moves[i] == SquareMove("g6", "g7")) {
                EXPECT_EQ(moves[i].ranking, -1);
                ++seen;
            }
        }
        EXPECT_EQ(seen, 2);
    }
}

// The problem's expected order: the first expected move that differs is marked and reported,
// and the solve stops.
TEST(ExpectedRootOrder, FirstDifferenceIsMarkedAndReported)
{
    const TMove a = SquareMove("a1", "a2"), b = SquareMove("a1", "a3"), c = SquareMove("a1", "a4"),
                d = SquareMove("a1", "a5");
    struct TCase {
        const char* name;
        std::vector<TMove> expected;
        std::vector<TMove> sorted;
        bool mirrored;
        std::string report;
    } const cases[] = {
        {"third_differs", {a, b, c}, {a, b, d}, false, "ExpectedSortWhiteMoves failed: move 3"},
        {"third_missing", {a, b, c}, {a, b}, false, "ExpectedSortWhiteMoves failed: move 3"},
        {"longer_list_matches", {a, b}, {a, b, c, d}, false, ""},
        {"mirrored_files",
         {SquareMove("a1", "a2"), SquareMove("c2", "c4")},
         {SquareMove("h1", "h2"), SquareMove("f2", "f4")},
         true,
         ""},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.name);
        TNode node("6k1/8/6K1/8/8/8/8/R7", 7);
        TProblem& problem = node.problem;
        problem.m_expectedSortWhiteMoves = t.expected;
        problem.m_bMirrored = t.mirrored;
        std::vector<TMove> sorted = t.sorted;
        problem.VerifyExpectedSortWhiteMoves(sorted.data(), (int)sorted.size(), nullptr);
        EXPECT_EQ(problem.m_nStopLevel.load(), t.report.empty() ? 0 : 3);
        EXPECT_EQ(problem.WasSortWhiteMovesAsExpected(), t.report);
        EXPECT_EQ(problem.WasSortWhiteMovesAsExpected(), "");  // the mark is gone
        EXPECT_EQ(problem.m_expectedSortWhiteMoves[0].from, t.expected[0].from);
    }

    // The regression test's mirror pass marks the run (the solve clears the mirrored state).
    TNode run("6k1/8/6K1/8/8/8/8/R7", 7);
    run.problem.m_expectedSortWhiteMoves = {SquareMove("a1", "a2")};
    run.problem.m_bMirrorRun = 1;
    TMove mirroredOrder[] = {SquareMove("h1", "h2")};
    run.problem.VerifyExpectedSortWhiteMoves(mirroredOrder, 1, nullptr);
    EXPECT_EQ(run.problem.WasSortWhiteMovesAsExpected(), "");

    // Checking the order only stops the solve after the sort in any case.
    TNode only("6k1/8/6K1/8/8/8/8/R7", 7);
    only.problem.m_nOptions |= PO_EXPECTEDSORTWHITEMOVESONLY;
    only.problem.m_expectedSortWhiteMoves = {a};
    TMove sorted[] = {a};
    only.problem.VerifyExpectedSortWhiteMoves(sorted, 1, nullptr);
    EXPECT_EQ(only.problem.m_nStopLevel.load(), 3);
    EXPECT_EQ(only.problem.WasSortWhiteMovesAsExpected(), "");
}

}  // namespace
// A search from a position reached in a line judges its keys by the pieces of the position the
// problem starts from. Among many pieces a key's material loss counts for nothing and a rook's
// gain in room counts: Bb1-g6, which hxg6 takes, is keyed without the bishop's loss, and
// Ra1-a2, whose room grows from one square to eight, by two answers less.
TEST(RootOrdering, KeysJudgedByThePiecesAtTheStartOfTheSearch)
{
    const char* reached = "k7/7p/8/8/8/P7/8/RB4K1";
    struct TCase {
        const char* name;
        const char* start;  // the problem's position the search counts
        int rookKey, bishopKey;
    } const cases[] = {
        {"the_reached_position_itself", reached, 14, 209},
        {"a_start_of_many_pieces", "kqrrbnn1/7p/8/8/8/P7/8/RBQRNNK1", 12, 194},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode start(c.start, 7);
        TNode t(reached, 7);
        t.node.PrepareFindMate(7, false, &start.node);
        TMove moves[64];
        int out = 0;
        const int n = mate_search::GenerateWhiteMoves(t.node, moves);
        const int kept = t.node.SortWhiteMoves_TopLevel(n, moves, out);
        std::map<TMove, int> keys;
        for (int i = 0; i < kept; ++i) keys[moves[i]] = (unsigned char)moves[i].ranking;
        EXPECT_EQ(keys[SquareMove("a1", "a2")], c.rookKey);
        EXPECT_EQ(keys[SquareMove("b1", "g6")], c.bishopKey);
    }

    // A problem that no search has prepared (the problem search chooses heuristics so) has no
    // counts: its root's own pieces stand in, and the keys are those of a prepared search.
    std::vector<TMove> keyed[2];
    for (const bool prepared : {true, false}) {
        TNode t("kqrrbnn1/7p/8/8/8/P7/8/RBQRNNK1", 7);
        t.node.m_nTaskPlies = 7;
        if (!prepared) std::fill(std::begin(t.problem.m_arHeuristicBytes), std::end(t.problem.m_arHeuristicBytes), 0);
        TMove moves[64];
        int out = 0;
        const int n = mate_search::GenerateWhiteMoves(t.node, moves);
        const int kept = t.node.SortWhiteMoves_TopLevel(n, moves, out);
        keyed[prepared].assign(moves, moves + kept);
    }
    ASSERT_EQ(keyed[0].size(), keyed[1].size());
    for (size_t i = 0; i < keyed[0].size(); ++i) {
        EXPECT_EQ(keyed[0][i], keyed[1][i]) << i;
        EXPECT_EQ(keyed[0][i].ranking, keyed[1][i].ranking) << i;
    }
}
