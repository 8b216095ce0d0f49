// The criteria of White's ordering at a search node: the scores each group gives one move on
// small fixtures and the order they give the node's moves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/thread_info.h"
#include "chess/search/white_ordering/reply_count_impl.h"
#include "chess/search/white_ordering/reply_count_pass.h"
#include "chess/search/white_ordering/white_move_criteria.h"
#include "chess/search/white_ordering/white_ordering_facts.h"
#include "board/support/placement_board.h"
#include "search/support/ordering_node.h"
#include "support/squares.h"

namespace {

using test_support::SquareMove;
using TNode = test_support::TOrderingNode;

struct TScored {
    int coarse, fine;
};

// The scores of one criteria group for `move` on the node.
template <class Group>
TScored ScoreOn(TNode& t, TMove move, Group group, bool secondPass = false)
{
    TChessboard local;
    TChessboard* child = t.node.MakeChildCopy(local);
    TMove made = move;
    const bool legal = child->MakeWhiteMove<0, false, false>(made);
    EXPECT_TRUE(legal);
    const TWhiteOrderingFacts facts(t.node);
    const TWhiteCriteriaContext context{t.node, facts, secondPass};
    TWhiteMoveScore score;
    group(context, *child, move, score);
    return {score.coarse, score.fine};
}

// The scores of one criteria group for `move` on the placement (White to move, 13 plies left).
template <class Group>
TScored Score(const char* placement, TMove move, Group group, bool secondPass = false, uint16_t plies = 13,
              uint32_t heuristics = 0, uint16_t state = 0)
{
    TNode t(placement, plies);
    t.node.m_nSpecialHeuristics = heuristics;
    t.node.m_wState |= state;
    return ScoreOn(t, move, group, secondPass);
}

TMove Promotion(const char* from, const char* to, unsigned char type)
{
    TMove move = SquareMove(from, to);
    move.promotion = type;
    return move;
}

TEST(WhiteMoveCriteria, MaterialBalance)
{
    struct TCase {
        const char* name;
        const char* placement;
        TMove move;
        TScored expected;
    } const cases[] = {
        // The rook steps where the b-pawn takes it: the risk and nothing else.
        {"quiet_rook_en_prise", "7k/8/8/8/1p6/8/8/R6K", SquareMove("a1", "a3"), {5, 0}},
        // The queen takes a pawn the c-pawn defends: the gain comes down to one pawn and the
        // balance 9 - 1 goes to the coarse score.
        {"queen_takes_defended_pawn", "7k/8/8/8/8/2p5/3p4/3Q3K", SquareMove("d1", "d2"), {8, 0}},
        // White's only piece takes Black's only figure, a knight, safely: three times its value,
        // and the fine point for taking the last figure.
        {"lone_rook_takes_knight", "7k/8/8/8/8/8/1n6/1R5K", SquareMove("b1", "b2"), {-9, -2}},
        // The knight forks king and rook: the rook cannot be saved.
        {"check_leaves_rook_undefended", "r3k3/8/8/1N6/8/8/8/7K", SquareMove("b5", "c7"), {-5, 0}},
        // The same check with the rook defended by the knight b6 is worth nothing.
        {"check_rook_defended", "r3k3/8/1n6/1N6/8/8/8/7K", SquareMove("b5", "c7"), {0, 0}},
        // A queen promotion: one fine point.
        {"queen_promotion", "7k/1P6/8/8/8/8/8/K7", Promotion("b7", "b8", PT_QUEEN), {0, -1}},
        // A rook the knight attacks steps away: the threat removed.
        {"threat_removed", "7k/8/8/8/8/1n6/8/R5K1", SquareMove("a1", "a2"), {-5, 0}},
        // A king move leaves the rook hanging: the threat stays, the risk counts.
        {"threat_stays", "7k/8/8/8/8/1n6/8/R5K1", SquareMove("g1", "h1"), {5, 0}},
        // A check on the back rank while the knight attacks the rook: Black must answer the
        // check, the rook is saved.
        {"check_saves_the_threatened_rook", "7k/8/8/8/8/1n6/8/R3Q1K1", SquareMove("e1", "e8"), {-5, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TScored s = Score(c.placement, c.move, ScoreMaterialBalance);
        EXPECT_EQ(s.coarse, c.expected.coarse);
        EXPECT_EQ(s.fine, c.expected.fine);
    }
}

// A black pawn held by the no-advance mark is a pawn to the material criteria, weighed as the
// plain pawn on its square is, though the pawn count leaves it out: taken, it is a pawn taken
// (the pawn's rules, the figure-taking rules not); beside the black king on the child it is
// one more black piece; among the pawns on the ranks below a target it crowds them; and taken
// while White's promotion is sure it is no black figure taken.
TEST(WhiteMoveCriteria, MaterialBalanceTakesAHeldPawnAsAPawn)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* held;
        TMove move;
    } const cases[] = {
        // The lone rook takes the pawn on b4, out of the black king's reach.
        {"the rook takes the held pawn", "7k/8/8/8/1p6/8/8/1R5K", "b4", SquareMove("b1", "b4")},
        // The queen takes the knight that the pawn on e6 defends, with a rook to spare: the
        // king keeps his pawn beside him.
        {"the king is not left alone", "7k/8/4p3/3n4/8/8/8/R2Q3K", "e6", SquareMove("d1", "d5")},
        // The rook takes h6 above the pawns on a3, b3 and c3.
        {"the pawns crowd the ranks below", "7k/8/7p/8/8/ppp5/8/K6R", "a3", SquareMove("h1", "h6")},
        // White's promotion on g8 is sure, and the rook takes b3.
        {"no figure taken", "k7/6P1/8/8/8/1p6/8/1R5K", "b3", SquareMove("b1", "b3")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode plain(c.placement, 13);
        const TScored expected = ScoreOn(plain, c.move, ScoreMaterialBalance);
        TNode held(c.placement, 13);
        held.node = HoldBlackPawn(held.node, c.held);
        const TScored s = ScoreOn(held, c.move, ScoreMaterialBalance);
        EXPECT_EQ(s.coarse, expected.coarse);
        EXPECT_EQ(s.fine, expected.fine);
    }
}

TEST(WhiteMoveCriteria, ByMovingPiece)
{
    struct TCase {
        const char* name;
        const char* placement;
        TMove move;
        TScored expected;
        uint16_t plies;
    } const cases[] = {
        // A rook three files away from the black king, doubled without a free black pawn.
        {"rook_moves_away", "7k/8/8/3R4/8/8/8/K7", SquareMove("d5", "a5"), {0, 6}, 13},
        // Re8 checks beside the double check it uncovers from a1, the king without a free
        // square: three steps closer count double although Black has the free a3 pawn.
        {"rook_double_check", "n6k/7p/8/4R3/8/p7/8/B6K", SquareMove("e5", "e8"), {0, -6}, 13},
        // Five steps closer, doubled up to four more.
        {"rook_approaches", "7k/8/8/8/8/R7/8/K7", SquareMove("a3", "a8"), {0, -9}, 13},
        // A knight two squares closer: eight times with a white rook on the board, only the
        // direction while Black keeps a rook.
        {"knight_approaches", "7k/8/8/8/4N3/8/8/R3K3", SquareMove("e4", "f6"), {0, -16}, 13},
        {"knight_approaches_black_rook", "r6k/8/8/8/4N3/8/8/R3K3", SquareMove("e4", "f6"), {0, -1}, 13},
        // A bishop leaving the diagonal of the cornered king, or keeping to it.
        {"bishop_leaves_corner_diagonal", "7k/6p1/8/4B3/8/8/8/K7", SquareMove("e5", "d6"), {5, 0}, 13},
        {"bishop_keeps_diagonal", "7k/6p1/8/4B3/8/8/8/K7", SquareMove("e5", "d4"), {1, 0}, 13},
        // Promotions (with five plies left no quick capture is looked for).
        {"queen_promotion", "7k/1P6/8/8/8/8/8/K7", Promotion("b7", "b8", PT_QUEEN), {-8, 0}, 5},
        {"knight_promotion", "7k/1P6/8/8/8/8/8/K7", Promotion("b7", "b8", PT_KNIGHT), {-3, 0}, 5},
        // Pawns that are not free: to rank index 5, and below rank index 4.
        {"blocked_pawn_to_sixth", "7k/4p3/8/4P3/8/8/8/K7", SquareMove("e5", "e6"), {-2, 0}, 13},
        {"blocked_pawn_to_fourth", "7k/4p3/8/8/8/4P3/8/K7", SquareMove("e3", "e4"), {-1, 0}, 13},
        // A king step that shortens both distances to the black king by one.
        {"king_step_closer", "4k3/8/8/8/8/8/8/R3K3", SquareMove("e1", "e2"), {-3, 0}, 13},
        // Out of a bishop's check the approach counts in the coarse score; out of a double
        // check that a rook gives too, only in the fine score, as out of a rook's check.
        {"king_out_of_bishop_check", "7k/8/8/8/1b6/8/8/R3K3", SquareMove("e1", "f2"), {-4, 0}, 13},
        {"king_out_of_double_check", "7k/4r3/8/8/1b6/8/8/R3K3", SquareMove("e1", "f2"), {0, -2}, 13},
        // The same with the checking rook pinned to its king by the rook c8.
        {"king_out_of_double_check_pinned_rook", "2R1r2k/8/8/8/8/2b5/8/4K3", SquareMove("e1", "f2"), {0, -2}, 13},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TScored s = Score(c.placement, c.move, ScorePieceMove, false, c.plies);
        EXPECT_EQ(s.coarse, c.expected.coarse);
        EXPECT_EQ(s.fine, c.expected.fine);
    }
}

// The criteria by moving piece under the capture-knight heuristic, with White's promotion due
// (state bit 3) and for pawn moves, the Parts' own cases among them.
TEST(WhiteMoveCriteria, ByMovingPieceInContext)
{
    constexpr uint32_t knight = TChessboard::SH_CAPTUREKNIGHT;
    struct TCase {
        const char* name;
        const char* placement;
        TMove move;
        uint16_t plies;
        uint32_t heuristics;
        uint16_t state;
        TScored expected;
    } const cases[] = {
        // The rook takes the undefended knight, or goes to its file with the way open: the
        // approach to the black king is left out.
        {"rook_takes_the_knight", "4k3/8/8/8/1n6/8/8/1R5K", SquareMove("b1", "b4"), 13, knight, 0, {-3, 0}},
        {"rook_on_the_open_file", "4k3/8/8/8/1n6/8/8/1R5K", SquareMove("b1", "b2"), 13, knight, 0, {-1, 0}},
        // The queen takes it with the black king two off the edge: the bishop-and-queen branch
        // adds its own -2 and no centre or mobility term.
        {"queen_takes_the_knight", "8/8/4k3/8/1n6/8/8/1Q5K", SquareMove("b1", "b4"), 13, knight, 0, {-5, 0}},
        // Promotion due: a rook move that leaves the leading pawn e6 to the rook on e1 comes
        // later by 2; with the d5 pawn beside it, it is covered (the step towards the black
        // king, doubled without a free black pawn, is fine -2 in both).
        {"leading_pawn_exposed", "7k/8/4P3/8/8/8/R6K/4r3", SquareMove("a2", "a3"), 13, 0, 0x8, {2, -2}},
        {"leading_pawn_covered", "7k/8/4P3/3P4/8/8/R6K/4r3", SquareMove("a2", "a3"), 13, 0, 0x8, {0, -2}},
        // A free pawn far from the black king (k - p >= 2) to rank index 5: -5 and 4 - 5.
        {"free_pawn_far_from_the_king", "8/8/8/4P3/8/8/8/k6K", SquareMove("e5", "e6"), 13, 0, 0, {-5, -1}},
        // With 3 plies left a pawn on rank index 4 is too far; one on rank index 5 is scored.
        {"pawn_too_far_to_promote", "8/8/8/4P3/8/8/8/k6K", SquareMove("e5", "e6"), 3, 0, 0, {0, 0}},
        {"pawn_near_enough", "8/8/4P3/8/8/8/8/k6K", SquareMove("e6", "e7"), 3, 0, 0, {-5, 4 - 6}},
        // A single step from the second rank by a pawn that is not free.
        {"blocked_single_step", "7k/4p3/8/8/8/8/4P3/K7", SquareMove("e2", "e3"), 13, 0, 0, {-1, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TScored s = Score(c.placement, c.move, ScorePieceMove, false, c.plies, c.heuristics, c.state);
        EXPECT_EQ(s.coarse, c.expected.coarse);
        EXPECT_EQ(s.fine, c.expected.fine);
    }
}

// Rows of one criteria group that change the coarse score only.
struct TCoarseCase {
    const char* name;
    const char* placement;
    TMove move;
    int coarse;
};

template <class Group, size_t N>
void ExpectCoarse(const TCoarseCase (&cases)[N], Group group)
{
    for (const TCoarseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Score(c.placement, c.move, group).coarse, c.coarse);
    }
}

// A case with both scores.
struct TScoredCase {
    const char* name;
    const char* placement;
    TMove move;
    int coarse, fine;
};

template <class Group, size_t N>
void ExpectScored(const TScoredCase (&cases)[N], Group group)
{
    for (const TScoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TScored s = Score(c.placement, c.move, group);
        EXPECT_EQ(s.coarse, c.coarse);
        EXPECT_EQ(s.fine, c.fine);
    }
}

// A case with both scores and the plies left at the node.
struct TPliesCase {
    const char* name;
    const char* placement;
    TMove move;
    uint16_t plies;
    TScored expected;
};

template <class Group, size_t N>
void ExpectScoredWithPlies(const TPliesCase (&cases)[N], Group group)
{
    for (const TPliesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TScored s = Score(c.placement, c.move, group, false, c.plies);
        EXPECT_EQ(s.coarse, c.expected.coarse);
        EXPECT_EQ(s.fine, c.expected.fine);
    }
}

// The lone queen against Black's advanced pawn (its pawn target the square in front of it):
// what a capture wins when the black king is near that square, and the checks that win a pawn.
TEST(WhiteMoveCriteria, MaterialInTheQueenEnding)
{
    const TScoredCase cases[] = {
        // Qxg4 with the king two from a1 in front of the a2 pawn: one pawn, not three (the
        // promotion a1 with check counts 5 either way). A king that guards a2 as well leaves
        // the pawn defended, and the capture counts three.
        {"capture_with_the_king_near_the_pawn_target", "8/8/8/8/6p1/2k5/p7/6QK", SquareMove("g1", "g4"), 5 - 1, 0},
        {"capture_with_the_king_guarding_the_pawn", "8/8/8/8/6p1/1k6/p7/6QK", SquareMove("g1", "g4"), 5 - 3, 0},
        {"capture_with_the_king_far", "4k3/8/8/8/6p1/8/p7/6QK", SquareMove("g1", "g4"), 5 - 3, 0},
        // Qxc4+ beside the king near a1, the queen off every line to a1: fine 10 later; Qxc3+
        // on the diagonal to a1 is not. The queen is lost either way (9 - 1).
        {"check_capture_off_the_line_to_the_target", "2Q5/8/8/8/2p5/1k6/p7/7K", SquareMove("c8", "c4"), 8, -10},
        {"check_capture_on_the_line_to_the_target", "2Q5/8/8/8/8/1kp5/p7/7K", SquareMove("c8", "c3"), 8, 0},
        // Qxc5 far from d2 in front of the d3 pawn: 3 and 1 for a pawn White holds nothing
        // below; with the king three from d2 the 1 is not added.
        {"capture_far_from_the_pawn_target", "8/8/k7/2p5/8/3p4/8/6QK", SquareMove("g1", "c5"), -4, 0},
        {"capture_with_the_king_three_from_the_target", "8/8/8/2p5/k7/3p4/8/6QK", SquareMove("g1", "c5"), -3, 0},
        // Qxc5+ two from the king, which has no pawn on its second rank to go back to: 4 more.
        {"check_capture_keeps_the_king_from_its_pawns", "8/8/8/2p5/8/k2p4/8/6QK", SquareMove("g1", "c5"), -3 - 4, 0},
    };
    ExpectScored(cases, ScoreMaterialBalance);

    // Qxe2+ with 17 plies left, the check on the diagonal to c4 blockable by d4-d3: the test
    // for a blocker lists Black's pieces that reach d3.
    const TScored blockable = Score("8/8/7K/8/2kp4/8/4p3/4Q3", SquareMove("e1", "e2"), ScoreMaterialBalance, false, 17);
    EXPECT_EQ(blockable.coarse, -7);
    EXPECT_EQ(blockable.fine, 0);

    // The king on a8 boxed in by the queen, White's king five steps off and a white pawn on the
    // board (17 plies left): after Qxg3 the king gets out, so the capture's balance (-1) and
    // the point it costs go to the fine score; the h-pawn's free way counts as ever (coarse 3,
    // and fine 6 for the free pawn after any answer).
    const TScored boxed = Score("k7/2Q5/8/8/8/6p1/7P/7K", SquareMove("c7", "g3"), ScoreMaterialBalance, false, 17);
    EXPECT_EQ(boxed.coarse, -3);
    EXPECT_EQ(boxed.fine, 1 - 1 - 6);
}

// The lone queen's captures that count their plain value, not three times it, or that get no
// bonus for a pawn nothing of White's stands below.
TEST(WhiteMoveCriteria, CapturesTheQueenEndingDoesNotTriple)
{
    const TPliesCase cases[] = {
        // The queen d1 stands best against d2 beside its king: Qxa4 counts one pawn (and the 1
        // for a pawn White holds nothing below); with the a5 pawn in front of a4 it is tripled.
        {"optimal_queen", "8/8/8/8/p7/4k3/3p4/3Q3K", SquareMove("d1", "a4"), 13, {-1 - 1, 0}},
        // The same hold outside the queen-ending type (the black king a2 boxed in on the edge
        // by its pawns, the kings three apart): the queen c2 stands best against b2 beside it,
        // and Qxh7 counts one pawn.
        {"optimal_queen_outside_the_type", "8/7p/8/8/3K4/p7/kpQ5/8", SquareMove("c2", "h7"), 13, {-1 - 1, 0}},
        {"optimal_queen_pawn_in_front", "8/8/8/p7/p7/4k3/3p4/3Q3K", SquareMove("d1", "a4"), 13, {-3 - 1, 0}},
        // The queen b2 stands best against c2 between it and the king: Kxf4 brings the kings
        // nearer and is tripled.
        {"optimal_queen_kings_nearer", "8/8/8/6K1/5p2/8/1Qpk4/8", SquareMove("g5", "f4"), 13, {-3 - 1, 0}},
        // With 16 plies the quick look-ahead goes for b2, which Qxb2 wins at once; after Qxh5
        // the king steps beside b2, so the capture is not in the list and counts one pawn
        // (the black king three from b1 in front of b2: no bonus for h5 either).
        {"capture_off_the_quick_list", "K7/8/8/4Q2p/2k5/8/1p6/8", SquareMove("e5", "h5"), 16, {-1, 0}},
        // The kings across the pawn chain c3-c5 with c4 empty: the queen on g8 can attack d3
        // from g6 keeping g5 in view, so Qxg5 gets no bonus for the unsupported pawn.
        {"pawn_wall", "6Q1/8/8/2p3p1/8/1Kpk4/8/8", SquareMove("g8", "g5"), 13, {-3, 0}},
    };
    ExpectScoredWithPlies(cases, ScoreMaterialBalance);
}

// A piece that leaves the square in front of White's leading pawn frees its way (fine -2) only
// while no quick win of a pawn or a figure is in sight: with the a2 pawn to be won the bishop's
// centre and mobility count alone.
TEST(WhiteMoveCriteria, FreeingTheLeadingPawn)
{
    EXPECT_EQ(Score("8/8/3k4/8/4B3/4P3/8/K7", SquareMove("e4", "f5"), ScorePieceMove).fine, 2 - 2);
    EXPECT_EQ(Score("8/8/3k4/8/4B3/4P3/p7/K7", SquareMove("e4", "f5"), ScorePieceMove).fine, 2);
}

TEST(WhiteMoveCriteria, SingleBlackPieces)
{
    const TCoarseCase cases[] = {
        // A quiet safe knight move that attacks the lone undefended bishop for the first time.
        {"lone_bishop_attacked", "k7/8/8/5b2/8/8/2N5/7K", SquareMove("c2", "e3"), -7},
        {"lone_bishop_not_attacked", "k7/8/8/5b2/8/8/2N5/7K", SquareMove("c2", "a3"), 0},
        // Two rooks against the pawn: the seventh rank shuts the king in, the second does not.
        {"edge_kept", "7k/p7/8/8/8/8/8/RR5K", SquareMove("b1", "b7"), -2},
        {"edge_left_open", "7k/p7/8/8/8/8/8/RR5K", SquareMove("b1", "b2"), 2},
        // The rook takes the checking rook beside the black king.
        {"checker_taken", "7k/R5r1/8/8/8/8/8/6K1", SquareMove("a7", "g7"), -5},
    };
    ExpectCoarse(cases, ScoreHunts);
}

// Two rooks holding the king within the extended edge (here on the h-file, its rank counts).
TEST(WhiteMoveCriteria, GeneralTests)
{
    struct TCase {
        const char* name;
        const char* placement;
        TMove move;
        uint16_t state;
        TScored expected;
    } const cases[] = {
        // The rook on the promotion square checks, nothing of Black's covers it: -1, -1 more.
        {"rook_leaves_the_promotion_square_with_check", "4R3/4P3/8/8/7k/8/8/K7", SquareMove("e8", "h8"), 0, {-2, 0}},
        {"blocking_the_rook_on_the_last_rank", "r7/2K1P3/8/8/8/8/1R6/7k", SquareMove("b2", "b8"), 0, {-3, 0}},
        // The lone pawn attacked and undefended goes to a square White holds and Black does not.
        {"attacked_pawn_to_a_held_square", "7k/8/5n2/R7/4P3/8/8/K7", SquareMove("e4", "e5"), 0, {-7, 0}},
        // The black bishop on c8 (light): a square of its colour +1, the other colour -2.
        {"bishop_colour_same", "2b4k/8/8/8/8/8/8/R6K", SquareMove("a1", "a2"), 0x10, {1, 0}},
        {"bishop_colour_other", "2b4k/8/8/8/8/8/8/R6K", SquareMove("a1", "a3"), 0x10, {-2, 0}},
        {"no_black_bishop", "7k/8/8/8/8/8/8/R6K", SquareMove("a1", "a3"), 0x10, {0, 0}},
    };
    const auto general = [](const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                            TWhiteMoveScore& score) {
        score.check = child.m_chBlackKingChecker != NO_SQUARE;
        ScoreGeneralTests(context, child, move, score);
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TScored s = Score(c.placement, c.move, general, false, 13, 0, c.state);
        EXPECT_EQ(s.coarse, c.expected.coarse);
        EXPECT_EQ(s.fine, c.expected.fine);
    }
}

// The white king's path under one-colour play, for the other pieces' moves: the rook leaving b2
// opens the king's way out of the corner (no way before: t = -6, coarse and twice in the fine
// score); only while one of the node's two null-move bits is set, not both, and not without
// one-colour play.
TEST(WhiteMoveCriteria, KingPathInOneColourPlayForOneSideOnly)
{
    const struct {
        const char* name;
        unsigned char flags;
        TScored expected;
    } cases[] = {
        {"first_null_move_bit", 1, {-6, -12}},
        {"second_null_move_bit", 2, {-6, -12}},
        {"both_null_move_bits", 3, {0, 0}},
        {"no_null_move_bit", 0, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned char flags = c.flags;
        const auto general = [flags](const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                                     TWhiteMoveScore& score) {
            // The facts are read on first use, after the flags are set.
            TChessboard& node = const_cast<TChessboard&>(context.node);
            node.m_byFlags = (unsigned char)((node.m_byFlags & ~3) | flags);
            ScoreGeneralTests(context, child, move, score);
        };
        const TScored s = Score("7k/8/8/8/8/8/RR6/KR6", SquareMove("b2", "h2"), general, false, 19);
        EXPECT_EQ(s.coarse, c.expected.coarse);
        EXPECT_EQ(s.fine, c.expected.fine);
    }
}

// The run of Black's free pawn is judged only while that pawn is not yet past rank index 2:
// the free pawn on b2 leaves every move alone, whatever it lets through.
TEST(WhiteMoveCriteria, FreePawnRunOnlyBeforeThePawnIsThrough)
{
    for (const TMove move : {SquareMove("b1", "h7"), SquareMove("b1", "c2")}) {
        const TScored s = Score("k7/8/8/8/8/8/1p6/1B5K", move, ScoreKingAndFreePawnRun);
        EXPECT_EQ(s.coarse, 0);
        EXPECT_EQ(s.fine, 0);
    }
}

// The queen against Black's free pawn on b3 with the black king far away: a queen move that
// holds the pawn's path and cuts the king off from it comes first; one that lets go does not.
TEST(WhiteMoveCriteria, QueenHoldsTheFreePawnFromItsKing)
{
    const char* position = "8/8/8/7k/8/1p6/8/5Q1K";
    EXPECT_EQ(Score(position, SquareMove("f1", "d1"), ScoreKingAndFreePawnRun).coarse, -1);
    EXPECT_EQ(Score(position, SquareMove("f1", "f8"), ScoreKingAndFreePawnRun).coarse, 0);
}

TEST(WhiteMoveCriteria, TwoRooksOnTheExtendedEdge)
{
    constexpr uint32_t edge = TChessboard::SH_KEEPKINGWITHINEXTEDGE;
    // Off the king's line, the rooks apart before and after.
    EXPECT_EQ(Score("8/R7/8/7k/6R1/8/8/2K5", SquareMove("g4", "g1"), ScoreRooksAndFreePawn, false, 13, edge).coarse, -4);
    // Close to it from afar, the rooks on one file before and after.
    EXPECT_EQ(Score("8/8/8/7k/8/8/R7/R1K5", SquareMove("a2", "a6"), ScoreRooksAndFreePawn, false, 13, edge).coarse, 4);
    // Without the heuristic nothing.
    EXPECT_EQ(Score("8/8/8/7k/8/8/R7/R1K5", SquareMove("a2", "a6"), ScoreRooksAndFreePawn).coarse, 0);
}

// White's hold on the square in front of Black's free pawn on its second rank.
TEST(WhiteMoveCriteria, HoldInFrontOfTheFreePawn)
{
    const TCoarseCase cases[] = {
        // The rook on the first rank holds b1: the pawn's advance is covered.
        {"rook_takes_hold", "7k/8/8/8/8/4R3/1p6/7K", SquareMove("e3", "e1"), -1},
        // Letting go of b1 also leaves the advance uncovered (3 on the second rank).
        {"rook_lets_go", "7k/8/8/8/8/8/1p6/4R2K", SquareMove("e1", "e3"), 1 + 3},
        // Higher up the pawn blocked by the bishop counts as held: the rook attacks it, far from
        // its king and defended by nothing, for the first time.
        {"blocked_pawn_attacked_higher_up", "7k/8/8/8/1p6/1B6/8/R6K", SquareMove("a1", "a4"), -2},
        {"blocked_pawn_left_alone_higher_up", "7k/8/8/8/1p6/1B6/8/R6K", SquareMove("a1", "a2"), 0},
    };
    ExpectCoarse(cases, ScoreRooksAndFreePawn);
}

// White's means against Black's free pawn: a capture the pawn could make or its advance, when
// White does not cover the squares it runs to, comes later by its weight; the white king in
// front of a pawn White's figures cannot stop comes earlier.
TEST(WhiteMoveCriteria, MeansAgainstTheFreePawn)
{
    const TScoredCase cases[] = {
        // b2xa1 promotes: the uncovered capture towards the a-file weighs 4 on the second rank
        // (coarse, the pawn below square 24), and 2 more in the fine score; the rook holds b1.
        {"rook_en_prise_to_the_pawn", "7k/8/8/8/8/R7/1p6/7K", SquareMove("a3", "a1"), 4 - 1, 2},
        // The same capture with the white king beside a1 is covered (and the king held b1
        // already): nothing.
        {"capture_covered_by_the_king", "7k/8/8/8/8/R7/Kp6/8", SquareMove("a3", "a1"), 0, 0},
        // The advance b2-b1 with nothing on the first rank: 3, and 2 in the fine score.
        {"advance_uncovered", "7k/8/8/8/8/R7/1p6/7K", SquareMove("a3", "e3"), 3, 2},
        // Higher up (the third rank) the advance weighs 2.
        {"advance_from_the_third_rank", "7k/8/8/8/8/1p6/8/N6K", SquareMove("h1", "g2"), 2, 0},
        // A knight-only White cannot stop the pawn: the king steps in front of it.
        {"king_in_front", "k7/8/8/7N/8/1p1K4/8/8", SquareMove("d3", "c3"), -3, 0},
        {"king_not_in_front", "k7/8/8/7N/8/1p1K4/8/8", SquareMove("d3", "d2"), 2, 0},
    };
    ExpectScored(cases, ScoreRooksAndFreePawn);
}

// The free-pawn tests as the frame runs them: the check the move gives is known.
void ScoreFreePawnAfterCheck(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                             TWhiteMoveScore& score)
{
    score.check = child.m_chBlackKingChecker != NO_SQUARE;
    ScoreRooksAndFreePawn(context, child, move, score);
}

// A check against Black's free pawn on its second rank that White's figures cannot stop (the
// black king on c1 shuts the rook's ways to b1): worth a fine point unless Black takes the
// checker, two coarse ones more when the checker covers b1; the tests on the pawn's run do not
// follow. The black knight keeps the position out of the capture-black-pawns type.
// And the black king cut off from its pawn h4 by the white king's step to f7 beside the g6
// pawn: coarse 8 when the white king was no nearer to the pawn than the black king, fine 20
// when a little nearer (pawn h3), fine 4 when far nearer (pawn a2, the walk to it one longer).
TEST(WhiteMoveCriteria, ChecksAgainstTheFreePawnAndTheKingCutOff)
{
    const TScoredCase cases[] = {
        {"check_covering_the_promotion_square", "n7/7K/8/7R/8/8/1p6/2k5", SquareMove("h5", "h1"), -2, -1},
        {"check_the_king_answers_by_capture", "n7/7K/8/3R4/8/8/1p6/2k5", SquareMove("d5", "d1"), 0, 0},
        {"check_off_the_promotion_square", "n6R/8/6K1/8/8/8/1p6/2k5", SquareMove("h8", "c8"), 0, -1},
        // Kxd2 takes the pawn and uncovers the bishop's check: the check still counts its fine
        // point (the bishop does not cover d1).
        {"check_taking_the_pawn", "7n/B7/8/8/8/4K3/3p4/6k1", SquareMove("e3", "d2"), 0, -1},
        {"check_with_the_pawn_higher_up", "n7/7K/8/7R/8/1p6/8/2k5", SquareMove("h5", "h1"), 0, 0},
        // Nc3 checks twice with the d8 rook on a node without a parent: the rook, the first
        // checker found along the king's lines, is asked to cover b1, not the knight that does.
        // The black knight holds c3, so the white knight cannot stop the pawn either.
        {"double_check_at_a_node_without_a_parent", "3R3K/8/8/3N4/n7/8/1p6/3k4", SquareMove("d5", "c3"), 0, -1},
        {"cut_off_white_king_not_nearer", "7k/8/4K1P1/8/7p/8/8/N7", SquareMove("e6", "f7"), -8, 4},
        {"not_cut_off", "7k/8/4K1P1/8/7p/8/8/N7", SquareMove("e6", "e7"), 0, 4},
        {"cut_off_white_king_a_little_nearer", "7k/8/4K1P1/8/8/7p/8/N7", SquareMove("e6", "f7"), 2, -20},
        {"not_cut_off_pawn_on_h3", "7k/8/4K1P1/8/8/7p/8/N7", SquareMove("e6", "e7"), 2, 0},
        {"cut_off_white_king_far_nearer", "7k/8/4K1P1/8/8/8/p7/N7", SquareMove("e6", "f7"), 0, 2 - 4},
        {"not_cut_off_pawn_on_a2", "7k/8/4K1P1/8/8/8/p7/N7", SquareMove("e6", "e7"), 0, 1},
    };
    ExpectScored(cases, ScoreFreePawnAfterCheck);
}

// The queen ending: the queen takes hold of b1 in front of the advanced b2 pawn from h7. A pawn
// Black can put on e4 under the d5 pawn's cover makes the new hold worth a fine point only;
// without that cover it is worth a coarse one.
TEST(WhiteMoveCriteria, QueenHoldBlackCanBlock)
{
    const TScoredCase cases[] = {
        {"black_can_block", "7Q/8/8/3pp3/8/8/1p6/4k2K", SquareMove("h8", "h7"), 0, -1},
        {"black_cannot_block", "7Q/8/8/4p3/8/8/1p6/4k2K", SquareMove("h8", "h7"), -1, 0},
    };
    ExpectScored(cases, ScoreFreePawnAfterCheck);
}

// The white king on its way to the black pawns a single white figure holds: each step nearer
// counts in the fine score, half for a pawn another black pawn protects.
TEST(WhiteMoveCriteria, KingTowardsThePawnsOneFigureHolds)
{
    struct TCase {
        const char* name;
        const char* placement;
        TMove move;
        int fine;
    } const cases[] = {
        {"two_steps_nearer", "7k/8/8/8/8/1p6/8/1R4K1", SquareMove("g1", "f2"), -2},
        {"no_nearer", "7k/8/8/8/8/1p6/8/1R4K1", SquareMove("g1", "h2"), 0},
        // b3 protected by a4: one for b3 (half of two), two for a4.
        {"one_protected", "7k/8/8/8/p7/1p6/8/1R4K1", SquareMove("g1", "f2"), -3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TScored s = Score(c.placement, c.move, ScoreRooksAndFreePawn);
        EXPECT_EQ(s.coarse, 0);
        EXPECT_EQ(s.fine, c.fine);
    }
}

// The lone rook against a doubled black pawn (file b) and another pawn (file f): the king's
// moves by the files between them and the black king's file, and nothing once it would stand
// as high as the black king.
TEST(WhiteMoveCriteria, KingInTheRookAgainstPawnsType)
{
    const TCoarseCase cases[] = {
        {"outside_the_files_low", "8/8/3k4/8/8/1p6/1p3p2/1R5K", SquareMove("h1", "h2"), 1},
        {"between_the_files_beside_the_king", "8/8/3k4/8/8/1p6/1p3p2/1R1K4", SquareMove("d1", "e2"), -4},
        {"takes_on_a_file_beside_the_king", "8/8/4k3/8/8/1p6/1p3pK1/1R6", SquareMove("g2", "f2"), -8},
        {"as_high_as_the_black_king", "8/8/8/8/8/1p1k4/1p3p1K/1R6", SquareMove("h2", "h3"), 0},
    };
    ExpectCoarse(cases, ScorePieceMove);
}

// The king's moves by ending, as the piece switch scores them. In a pure pawn ending the way to
// the nearest undefended black pawn (b3) counts, king distance in the coarse score and the
// file-plus-rank steps in the fine one, and, while that does not decide, the way to the
// farthest own undefended pawn (h2); the approach to the black king is left out.
TEST(WhiteMoveCriteria, KingMovesByEnding)
{
    const TPliesCase cases[] = {
        // Same king distance to b3, one step less: fine -1; h2 one nearer: fine -1 more.
        {"pawn_ending_one_step_less", "7k/8/8/8/4K3/1p6/7P/8", SquareMove("e4", "e3"), 13, {0, -2}},
        // One nearer in king distance (coarse -1) and two steps less (fine -2); h2 farther: +1.
        {"pawn_ending_nearer", "7k/8/8/8/8/1p6/7P/4K3", SquareMove("e1", "d2"), 13, {-1, -1}},
        // The queen ending without white pawns, the black king on its first rank behind its lone
        // pawn: the king one step nearer, and Black without a check after it.
        {"queen_ending_king_one_nearer", "Q7/8/8/8/4K3/8/4p3/4k3", SquareMove("e4", "e3"), 13, {-5, -6}},
        // The king onto the second rank two below the black king, beside the b2 pawn, where
        // Black has no safe check: a move that wins the pawn, 7 of the 11 coarse points (2 for
        // any other move); the step away from c4 gets nothing of it.
        {"queen_ending_king_below_the_black_king", "7Q/8/8/8/2k5/8/1p6/1K6", SquareMove("b1", "c2"), 13, {-11, 0}},
        {"queen_ending_king_away", "7Q/8/8/8/2k5/8/1p6/1K6", SquareMove("b1", "a2"), 13, {-2, 0}},
        // The king down towards the c2 pawn in front of the black king on its third rank, the
        // queen on the first rank: -4 when the black king cannot help its pawn, else fine -1 as
        // long as the king does not stand behind the pawn.
        {"queen_ending_king_down_the_king_cannot_help", "8/8/8/K7/8/3k4/2p5/4Q3", SquareMove("a5", "a4"), 13, {-7, 0}},
        {"queen_ending_king_down_the_king_helps", "8/2K5/8/8/6p1/2k5/3p4/7Q", SquareMove("c7", "c6"), 13, {0, -2}},
        // Along the second rank to two squares from the king on e1, the queen aimed at e3 and
        // the d2 pawn the only one beside the king.
        {"queen_ending_king_along_the_first_ranks", "8/8/7Q/8/8/8/1K1p4/4k3", SquareMove("b2", "c2"), 13, {0, -2}},
        // Out of the d5 pawn's check upwards, two from the black king still, where d6 checks
        // safely.
        {"queen_ending_king_into_a_safe_check", "8/2pp4/6k1/3p4/4K3/8/8/Q7", SquareMove("e4", "e5"), 13, {0, 6}},
        // The king takes c4 and leaves the black king on b2 with the a-pawn: stalemate risk.
        {"queen_ending_capture_risks_stalemate", "7Q/8/8/8/2pK4/8/pk6/8", SquareMove("d4", "c4"), 13, {0, 14}},
        // The king nearer the e2 pawn in front of its promotion square, Black's only pawn.
        {"queen_ending_king_approaches_the_pawn", "5Q2/8/8/8/8/6K1/1k2p3/8", SquareMove("g3", "f2"), 13, {-7, -1}},
        // The king takes e2 within the look-ahead with the a2 and f2 pawns left on the second
        // rank, f2 beside it (its step from two to three squares from the black king costs a
        // fine point). With the black king on b2 instead, a2-a1=Q Qa5xa1 Kb2xa1 wins White's
        // queen for the pawn: Kxe2 wins nothing and gets nothing for it.
        {"queen_ending_probe_capture_beside_pawns", "8/8/8/Q7/8/1k6/p2Kpp2/8", SquareMove("d2", "e2"), 13, {-1, 1}},
        {"queen_ending_capture_allows_a_promotion_exchange", "8/8/8/Q7/8/8/pk1Kpp2/8", SquareMove("d2", "e2"), 13, {0, 0}},
        // The approach by the path length (17 plies): with the black king three from c2 in
        // front of the lone c3 pawn the approach waits; a quiet step away from the e2 pawn
        // beside its king, one longer on the path (coarse 1, fine 2), costs fine 2 more.
        {"near_mode_black_king_near_the_pawn", "8/8/8/7Q/5k2/2p5/8/3K4", SquareMove("d1", "e2"), 17, {0, 0}},
        {"near_mode_step_away_from_the_pawn", "8/5Q2/8/8/8/4K3/4p3/4k3", SquareMove("e3", "e4"), 17, {1, 4}},
        // The queen on h1 in front of the h2 pawn, the black king beside it and White's five
        // away: the path change counts twice in the fine score and once more in the coarse one
        // (besides the step nearer with the queen on its holding square).
        {"near_mode_queen_in_front_of_the_pawn", "8/8/2K5/8/8/6k1/7p/7Q", SquareMove("c6", "d5"), 17, {-2, -2}},
    };
    ExpectScoredWithPlies(cases, ScorePieceMove);

    // The king's captures, scored after the material balance that tells what they win: a
    // safe capture counts as a step nearer the black king, but a small gain with Black's
    // listed pawns standing lower than the destination counts the true distances (Kxc7 one
    // file-plus-rank step nearer d2, the same king distance: coarse -1, not -4).
    const auto afterBalance = [](const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                                 TWhiteMoveScore& score) {
        ScoreMaterialBalance(context, child, move, score);
        score.coarse = score.fine = 0;
        ScorePieceMove(context, child, move, score);
    };
    const TPliesCase captures[] = {
        {"capture_above_the_listed_pawns", "8/1Kp5/8/4p3/2p5/Q7/3k3p/8", SquareMove("b7", "c7"), 13, {-1, 1}},
    };
    ExpectScoredWithPlies(captures, afterBalance);
}

TEST(WhiteMoveCriteria, QuickerWins)
{
    const TCoarseCase cases[] = {
        // The fork wins the rook whatever Black answers: more against a last figure (with a
        // white pawn left to mate with).
        {"fork_last_figure", "r3k3/8/8/1N6/8/8/P7/7K", SquareMove("b5", "c7"), -4},
        {"fork_two_figures", "r3k3/8/8/1N5n/8/8/8/7K", SquareMove("b5", "c7"), -2},
        {"no_fork", "r3k3/8/8/1N6/8/8/8/7K", SquareMove("b5", "a3"), 0},
    };
    ExpectCoarse(cases, ScoreQuickerWins);
}

// Black with king and pawns only, White's rook holding the free pawn on b3: the king walking
// towards the pawns comes earlier, walking away and the rook letting go of the pawn later.
TEST(WhiteMoveCriteria, CaptureBlackPawnsType)
{
    const char* position = "8/8/5k2/8/p7/1p6/8/1R4K1";
    EXPECT_EQ(Score(position, SquareMove("g1", "f2"), ScoreQuickerWins).fine, -3);
    EXPECT_EQ(Score("8/8/8/4k3/8/1p6/8/1R4K1", SquareMove("g1", "h2"), ScoreQuickerWins).fine, 3);
    EXPECT_EQ(Score(position, SquareMove("b1", "e1"), ScoreQuickerWins).fine, 4);
}

// Black with king and pawns only: the rules of the type besides the pawn weaknesses the sorter
// weighs (the rook's moves here, which leave the sorter's scores alone).
TEST(WhiteMoveCriteria, CaptureBlackPawnsTypeRules)
{
    constexpr uint32_t sweeping = TChessboard::SH_SWEEPINGWHITEROOK;
    struct TCase {
        const char* name;
        const char* placement;
        TMove move;
        uint32_t heuristics;
        TScored expected;
    } const cases[] = {
        // A rook the b3 pawn can take: five coarse.
        {"figure_left_en_prise", "8/8/5k2/8/p7/1p6/8/2R3K1", SquareMove("c1", "c2"), 0, {5, 0}},
        {"figure_safe", "8/8/5k2/8/p7/1p6/8/2R3K1", SquareMove("c1", "d1"), 0, {0, 0}},
        // The king takes c4 between c3 and c5, which Black no longer covers: with the sweeping
        // rook three coarse more than the pawn weaknesses give it.
        {"sweeping_rook_king_capture", "7k/8/8/2p5/2p5/2pK4/8/R7", SquareMove("d3", "c4"), sweeping, {0, 0}},
        {"king_capture_without_the_heuristic", "7k/8/8/2p5/2p5/2pK4/8/R7", SquareMove("d3", "c4"), 0, {-3, 0}},
        // The queen keeps c1 in front of the undefended c2 pawn, the white king far: two fine
        // later, and the pawn weaknesses are not weighed; letting go of c1 they are.
        {"queen_keeps_the_square_in_front", "8/8/8/4k2K/8/8/2p5/6Q1", SquareMove("g1", "h1"), 0, {0, 2}},
        {"queen_lets_go_of_the_square_in_front", "8/8/8/4k2K/8/8/2p5/6Q1", SquareMove("g1", "g2"), 0, {0, -11}},
        // The king steps beside c2 onto d3, taking its file from the undefended e3 pawn, with
        // the rook holding c1 below: one coarse later.
        {"king_beside_blocked_pawns", "k7/8/8/8/8/4p3/2p1K3/7R", SquareMove("e2", "d3"), 0, {1, -19}},
        // The lone queen against the b2 pawn the black king defends, Black's only pawn on its
        // second rank: fine by the queen's distance to the king less one, and two coarse earlier
        // when the king gets no flight beside the pawn (c2 under the queen's eye); Qe3 leaves it
        // c2.
        {"queen_beside_the_second_rank_pawn_no_flight", "7K/8/8/8/p7/Q7/1p6/2k5", SquareMove("a3", "a4"), 0, {-2, 2}},
        {"queen_beside_the_second_rank_pawn_flight", "7K/8/8/8/p7/Q7/1p6/2k5", SquareMove("a3", "e3"), 0, {0, 1}},
    };
    const auto group = [](const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                          TWhiteMoveScore& score) {
        score.check = child.m_chBlackKingChecker != NO_SQUARE;
        ScoreCaptureBlackPawnsType(context, child, move, score);
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TScored s = Score(c.placement, c.move, group, false, 13, c.heuristics);
        EXPECT_EQ(s.coarse, c.expected.coarse);
        EXPECT_EQ(s.fine, c.expected.fine);
    }
    // With the pawn below or above held by the no-advance mark the sweeping rook gives its three
    // coarse as with plain pawns: a held pawn stands on the file as a black pawn all the same.
    for (const char* held : {"c3", "c5"}) {
        SCOPED_TRACE(held);
        const auto coarse = [&](uint32_t heuristics) {
            TNode t("7k/8/8/2p5/2p5/2pK4/8/R7", 13);
            t.node.m_nSpecialHeuristics = heuristics;
            t.node = HoldBlackPawn(t.node, held);
            return ScoreOn(t, SquareMove("d3", "c4"), group).coarse;
        };
        EXPECT_EQ(coarse(sweeping) - coarse(0), 3);
    }
}

// The queen ending with 16 plies left or more: a move that wins the pawn on d3 within five plies
// comes 3 earlier than with fewer plies, where the look-ahead is not made; the queen given away
// on b7 wins nothing.
TEST(WhiteMoveCriteria, QuickCaptureInTheQueenEnding)
{
    const char* position = "k7/8/6Q1/8/8/3p4/8/7K";
    const auto gain = [&](const char* from, const char* to) {
        return Score(position, SquareMove(from, to), ScoreQuickerWins, false, 17).coarse -
               Score(position, SquareMove(from, to), ScoreQuickerWins, false, 15).coarse;
    };
    EXPECT_EQ(gain("g6", "d3"), -3);
    EXPECT_EQ(gain("g6", "b7"), 0);
}

TEST(WhiteMoveCriteria, Checks)
{
    // In the second pass every check comes earlier.
    const char* fork = "r3k3/8/8/1N6/8/8/8/7K";
    EXPECT_EQ(Score(fork, SquareMove("b5", "c7"), ScoreChecks, true).coarse, -3);
    EXPECT_EQ(Score(fork, SquareMove("b5", "c7"), ScoreChecks, false).coarse, 0);
    EXPECT_EQ(Score(fork, SquareMove("b5", "a3"), ScoreChecks, true).coarse, 0);
    // A check from two files away on the king's rank, the white king two away and at most one
    // flight square left counts in the queen ending against the pawn on b2; from three files
    // away, or with rooks outside the queen ending, it is an ordinary check.
    EXPECT_EQ(Score("8/8/2p5/3k4/8/3K4/1p6/5Q2", SquareMove("f1", "f5"), ScoreChecks).fine, -10);
    EXPECT_EQ(Score("8/8/2p5/3k4/8/3K4/1p6/6Q1", SquareMove("g1", "g5"), ScoreChecks).fine, 0);
    EXPECT_EQ(Score("8/8/R7/3k4/8/3K4/8/5R2", SquareMove("f1", "f5"), ScoreChecks).fine, 0);
    // In the queen ending the queen checks from the open file of the undefended pawn on d3, and
    // the king can neither take the queen nor interpose; a knight that can interpose on c6
    // spoils it.
    EXPECT_EQ(Score("8/8/k7/8/8/3p2Q1/8/7K", SquareMove("g3", "d6"), ScoreChecks).coarse, -4);
    EXPECT_EQ(Score("3n4/8/k7/8/8/3p2Q1/8/7K", SquareMove("g3", "d6"), ScoreChecks).coarse, 0);
    // Without a pawn target the queen on e1 under the e2 pawn stands for it: Qd2+ sees e2 and
    // the king cannot interpose. The a3 pawn is above the second rank and does not count.
    EXPECT_EQ(Score("8/8/3k4/8/8/p7/4p3/4Q2K", SquareMove("e1", "d2"), ScoreChecks).coarse, -4);
}

// The white-queen type's group, with the move's check noted as the ordering notes it.
void ScoreQueenTypeOfMove(const TWhiteCriteriaContext& context, const TChessboard& child,
                          const TMove& move, TWhiteMoveScore& score)
{
    score.check = child.m_chBlackKingChecker != NO_SQUARE;
    ScoreQueenType(context, child, move, score);
}

// The queen ending: the queen against Black's advanced pawn on d3 (its next square d2), Black's
// lone minor piece, and the room left to the black king.
TEST(WhiteMoveCriteria, QueenEnding)
{
    const TPliesCase cases[] = {
        // The undefended pawn taken far from its king.
        {"queen_takes_the_pawn", "k7/8/6Q1/8/8/3p4/8/7K", SquareMove("g6", "d3"), 13, {-5, 0}},
        // In front of the pawn: -3 with white pawns whatever else holds; without them, from a
        // square Black does not reach and no black piece can step between, fine -6.
        {"in_front_with_pawns", "k7/8/8/6Q1/8/3p4/7P/7K", SquareMove("g5", "d2"), 13, {-3, 0}},
        {"in_front_without_pawns", "k7/8/8/6Q1/8/3p4/8/7K", SquareMove("g5", "d2"), 13, {0, -6}},
        // Behind the pawn from a square on no line with d2 or d3.
        {"behind_from_off_the_lines", "k7/8/8/8/7Q/3p4/8/7K", SquareMove("h4", "d4"), 13, {0, -9}},
        // Black's lone undefended bishop taken.
        {"lone_bishop_taken", "k7/8/8/5b2/8/8/8/1Q5K", SquareMove("b1", "f5"), 13, {-7, 0}},
        // dxe5 checks and uncovers the queen's check on the d-file: the king must step off the
        // file (c7 and e7 covered), and the queen then takes the bishop d8 behind it.
        {"double_check_wins_the_bishop", "3b4/8/1P1k1P2/4p3/3P4/8/8/3Q3K", SquareMove("d4", "e5"), 13, {-5, 0}},
        // The queen takes the g-file from the king in the corner: one file less to walk on (the
        // a-pawn's promotion is sure, so the change goes into the coarse score); with fewer than
        // 17 plies left the room is not looked at.
        {"room_one_file_less", "7k/8/8/8/8/8/P7/K4Q2", SquareMove("f1", "g1"), 17, {-1, 0}},
        {"room_not_looked_at", "7k/8/8/8/8/8/P7/K4Q2", SquareMove("f1", "g1"), 13, {0, 0}},
    };
    ExpectScoredWithPlies(cases, ScoreQueenTypeOfMove);
}

// Without white pawns, the queen move onto the square from which it holds Black's pawns (not
// held from where it stood): fine -6 on the first rank, or when the queen pinned the c2 pawn
// against its king before the move; coarse -4 otherwise, and always with the kings two apart.
// (Qc1 also takes the coarse -4 of the queen's own rules.)
TEST(WhiteMoveCriteria, QueenOntoItsHoldingSquare)
{
    const TPliesCase cases[] = {
        {"first_rank", "7K/8/8/2Q5/8/3k4/2p5/8", SquareMove("c5", "c1"), 13, {-4, -6}},
        {"pinning_before", "7K/8/8/8/8/8/Q1pk4/8", SquareMove("a2", "b2"), 13, {0, -6}},
        {"no_pin", "7K/8/8/1Q6/8/8/2pk4/8", SquareMove("b5", "b2"), 13, {-4, 0}},
        {"two_apart", "8/8/8/1Q6/5K2/8/2pk4/8", SquareMove("b5", "b2"), 13, {-4, 0}},
        {"two_apart_pinning", "8/8/8/8/5K2/8/Q1pk4/8", SquareMove("a2", "b2"), 13, {-4, 0}},
    };
    ExpectScoredWithPlies(cases, ScoreQueenTypeOfMove);
}

// The reply-count pass: the mate first with the few-replies mark, the stalemate (254) and the
// illegal move (255) last, and the illegal move not counted in the result.
TEST(ReplyCountPass, MatesFirstStalematesAndIllegalMovesLast)
{
    TNode t("k7/8/1K6/8/8/8/8/2Q5", 13);
    TMove moves[] = {SquareMove("b6", "b7"), SquareMove("c1", "c7"), SquareMove("c1", "h6"), SquareMove("c1", "c8")};
    const TWhiteOrderingFacts facts(t.node);
    TReplyCountCall call;
    unsigned char fewReplies = 0;
    int result = -1;
    EXPECT_TRUE(RankByReplyCount(t.node, 4, moves, call, facts, fewReplies, result));
    EXPECT_EQ(result, 3);
    EXPECT_EQ(moves[0], SquareMove("c1", "c8"));
    EXPECT_EQ((unsigned char)moves[0].ranking, 0);
    EXPECT_TRUE(moves[0].promotion & 0x80);
    EXPECT_GE(fewReplies, 1);
    EXPECT_EQ(moves[1], SquareMove("c1", "h6"));
    EXPECT_EQ(moves[2], SquareMove("c1", "c7"));
    EXPECT_EQ((unsigned char)moves[2].ranking, 254);
    EXPECT_EQ(moves[3], SquareMove("b6", "b7"));
    EXPECT_EQ((unsigned char)moves[3].ranking, 255);
    EXPECT_EQ(t.node.GetThreadInfo().m_bWhiteOrderingByAnswers, 1);

    // With every move illegal nothing is kept.
    TMove illegal[] = {SquareMove("b6", "b7"), SquareMove("b6", "a7")};
    result = -1;
    EXPECT_TRUE(RankByReplyCount(t.node, 2, illegal, call, facts, fewReplies, result));
    EXPECT_EQ(result, 0);
    for (const TMove& m : illegal) EXPECT_EQ((unsigned char)m.ranking, 255);
}

TEST(ReplyCountPass, PromotionValues)
{
    EXPECT_EQ(PromotionValue(8, PT_ROOK, false), 7);     // 3 * 8 / 4 + 1
    EXPECT_EQ(PromotionValue(12, PT_ROOK, false), 9);    // 9, not below 8: nothing added
    EXPECT_EQ(PromotionValue(9, PT_QUEEN, false), 3);
    EXPECT_EQ(PromotionValue(8, PT_KNIGHT, false), 8);   // 7 + 1
    EXPECT_EQ(PromotionValue(5, PT_KNIGHT, true), 6);
    EXPECT_EQ(PromotionValue(5, PT_QUEEN, true), 5);
    // White's only queen promotion that need not wait: an idle queen is divided too.
    EXPECT_EQ(PromotionValue(9, PT_QUEEN, true, true), 3);
    EXPECT_EQ(PromotionValue(9, PT_ROOK, true, true), 10);

    // The single queen promotion is read from the node's list: one pawn on the seventh rank
    // promotes once to a queen, two pawns twice (no single promotion).
    const struct {
        const char* placement;
        std::vector<TMove> moves;
        bool single;
    } lists[] = {
        {"7k/1P6/8/8/8/8/8/K7", {Promotion("b7", "b8", PT_QUEEN), Promotion("b7", "b8", PT_ROOK)}, true},
        {"7k/1P1P4/8/8/8/8/8/K7", {Promotion("b7", "b8", PT_QUEEN), Promotion("d7", "d8", PT_QUEEN)}, false},
        {"7k/1P6/8/8/8/8/8/K7", {SquareMove("a1", "a2")}, false},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.placement);
        TNode t(l.placement, 13);
        const TWhiteOrderingFacts facts(t.node);
        const TReplyCountFacts f = ReplyCountFacts(t.node, l.moves.data(), (int)l.moves.size(), facts);
        EXPECT_EQ(f.singleQueenPromotion, l.single);
        EXPECT_EQ(f.postponeCode, 0);
    }
}

// Only a run of six or more moves tied at the front with a value of 5 or more is counted again.
TEST(ReplyCountPass, LongTiesAtTheFrontAreCountedAgain)
{
    struct TCase {
        const char* name;
        std::vector<int> rankings;
        int tied;
    } const cases[] = {
        {"six_at_five", {5, 5, 5, 5, 5, 5, 9}, 6},
        {"seven_at_six", {6, 6, 6, 6, 6, 6, 6}, 7},
        {"five_tied", {5, 5, 5, 5, 5, 6, 6}, 0},
        {"six_at_four", {4, 4, 4, 4, 4, 4, 9}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TMove> moves;
        for (int r : c.rankings) moves.push_back(SquareMove("a1", "a2", (signed char)r));
        EXPECT_EQ(TiedForSecondCount(moves.data(), (int)moves.size()), c.tied);
    }
}

}  // namespace
// The probe moves (White's first moves that win a black pawn within five plies): outside the
// queen ending each comes earlier by two coarse points; in the queen ending without white
// pawns against the undefended pawn on c2 they are weighed by the black king's distance to c1
// and by what Black can put between the queen and c1. The other quicker-win rules add their
// own scores (the capture-type rules give the king's moves their fine points).
TEST(WhiteMoveCriteria, ProbeMoves)
{
    struct TCase {
        const char* name;
        const char* placement;
        TMove move;
        int coarse, fine;
    } const cases[] = {
        {"probe_outside_the_queen_ending", "1k6/8/8/8/3p4/8/6P1/R5K1", SquareMove("a1", "d1"), -2, 0},
        {"no_probe", "1k6/8/8/8/3p4/8/6P1/R5K1", SquareMove("a1", "a6"), 0, 0},
        // The black king two from c1 and the queen on c3 watching it: 3 - 1 >= 2, left alone.
        {"king_near_the_first_rank", "8/8/8/8/8/4k3/2p5/Q5K1", SquareMove("a1", "c3"), -2, -1},
        // The queen goes to c1 with the king four away and nothing to put on d1: two fine; and
        // one coarse for taking the first-rank square in front of the pawn where Black cannot
        // reach it.
        {"queen_in_front_of_the_pawn", "8/8/8/3k4/8/8/2p5/K3Q3", SquareMove("e1", "c1"), -2 - 1, -1 - 2},
        // A king move too near c1 for the queen's first-rank test: two coarse.
        {"king_step", "8/8/8/3k4/8/8/2p5/K3Q3", SquareMove("a1", "b2"), -2, -23},
        // Kc3xd4 brings the kings two apart across the chain e4, e5 empty, e6: when the queen
        // can check from where Black does not reach and keep d4 in view (Qd1-d2+), two fine and
        // nothing more; with the chain broken (no e6 pawn), or the queen on a7 with no such
        // check, the two coarse of the other probe moves instead.
        {"kings_across_a_chain", "8/8/4p3/8/3ppk2/2K5/8/3Q4", SquareMove("c3", "d4"), -4, -2},
        {"chain_broken", "8/8/8/8/3ppk2/2K5/8/3Q4", SquareMove("c3", "d4"), -6, 0},
        {"across_a_chain_no_such_check", "8/Q7/4p3/8/3ppk2/2K5/8/8", SquareMove("c3", "d4"), -5, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TScored s = Score(c.placement, c.move, ScoreQuickerWins);
        EXPECT_EQ(s.coarse, c.coarse);
        EXPECT_EQ(s.fine, c.fine);
    }
}
// Rook and pawn against two black pawns on their second rank: a king move after which the
// king and pawn alone (rook and black pawns taken off) leave Black no reply is settled at once
// (a register distance of 1: 100 points, 6 coarse and 4 fine); the position itself is put
// back as it was.
TEST(WhiteMoveCriteria, ReductionToTheKingAndPawnRegister)
{
    const char* placement = "k7/P7/2K5/8/8/8/2p2p2/7R";
    {
        TNode t(placement, 13);
        const TWhiteOrderingFacts facts(t.node);
        ASSERT_TRUE(facts.ReductionCheck());
        TChessboard local;
        TChessboard* child = t.node.MakeChildCopy(local);
        TMove made = SquareMove("c6", "b6");
        const bool legal = child->MakeWhiteMove<0, false, false>(made);
        ASSERT_TRUE(legal);
        const TChessboard before = *child;
        EXPECT_EQ(child->CheckReductionToGlobReg_FreeWhitePawn(), 1);
        EXPECT_EQ(std::memcmp(before.m_arBoard, child->m_arBoard, sizeof before.m_arBoard), 0);
        EXPECT_EQ(std::memcmp(before.m_arPieceCount, child->m_arPieceCount, sizeof before.m_arPieceCount), 0);
    }
    // Kb6 also wins a pawn whatever Black answers: 4 coarse points of its own.
    const TScored settled = Score(placement, SquareMove("c6", "b6"), ScoreQuickerWins);
    EXPECT_EQ(settled.coarse, -4 - 24);
    EXPECT_EQ(settled.fine, -4);
    // After Kd6 the black king has b7: no register here to settle it, nothing.
    const TScored open = Score(placement, SquareMove("c6", "d6"), ScoreQuickerWins);
    EXPECT_EQ(open.coarse, 0);
    EXPECT_EQ(open.fine, 0);
}



namespace {

// The black king's box of the reply-count pass: 4 on the edge, 1 more in a corner, its black
// neighbours and White's attacks on its zone; crowded above 7 or without a free square.
TEST(ReplyCountPass, KingBox)
{
    struct TCase {
        const char* name;
        const char* placement;
        int box;
        bool crowded;
    } const cases[] = {
        {"corner_alone", "k7/8/8/8/8/8/8/7K", 5, false},
        {"corner_walled_in", "kb6/pp6/8/8/8/8/8/7K", 8, true},
        {"edge", "4k3/8/8/8/8/8/8/7K", 4, false},
        {"centre_two_neighbours", "8/8/2pp4/3k4/8/8/8/7K", 2, false},
        {"centre_rook_on_three_squares", "8/8/8/3k4/8/8/8/4R2K", 3, false},
        {"corner_two_attacks_seven_is_not_crowded", "7k/8/6K1/8/8/8/8/8", 7, false},
        {"corner_three_attacks", "7k/8/6K1/8/8/1B6/8/8", 8, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 13);
        const TWhiteOrderingFacts facts(t.node);
        const TMove none = SquareMove("a1", "a1");
        const TReplyCountFacts f = ReplyCountFacts(t.node, &none, 0, facts);
        EXPECT_EQ(f.boxScore, c.box);
        EXPECT_EQ(f.crowded, c.crowded);
    }

    // Boxed whatever Black answers: the king on a1 has no square after either pawn move; without
    // the knight on c1 the king steps to a2 and has two; with no black move left it is boxed too.
    const struct {
        const char* placement;
        int flights;
    } answers[] = {{"1R6/7p/8/8/8/8/8/k1N4K", 0}, {"1R6/7p/8/8/8/8/8/k6K", 2}, {"1R6/8/8/8/8/8/8/k1N4K", 0}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.placement);
        TNode t(a.placement, 12);
        EXPECT_EQ(LargestFlightCountAfterAnswers(t.node), a.flights);
    }
}

}  // namespace

namespace {

// The free ray behind a queen's target next to the black king on g8 (the ray starts from g7):
// squares a black piece attacks do not count, unless the attacker is a pawn Black leaves
// undefended.
TEST(ReplyCountPass, QueenRays)
{
    const struct {
        const char* name;
        const char* placement;
        int target;
        int length;
    } cases[] = {
        {"open_file", "6k1/8/8/8/8/8/8/K7", 46, 6},                  // g6 ... g1
        {"rook_on_the_way", "3r2k1/8/8/8/8/8/8/K7", 53, 5},          // f7 ... a7, d7 attacked
        {"undefended_pawn", "6k1/8/8/8/8/5p2/8/K7", 46, 6},          // f3 attacks g2
        {"defended_pawn", "6k1/8/8/8/4p3/5p2/8/K7", 46, 5},          // and e4 defends f3
        {"pinned_undefended_pawn", "6k1/8/8/3p4/8/1B6/8/K7", 28, 2},  // e4, c1: d5 pinned by b3
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 13);
        EXPECT_EQ(QueenRayLength(t.node, c.target), c.length);
    }
}

// White's lone rook against free black figures: a quiet move makes the search test repetitions;
// a white pawn, a check, or the capture of the only free figure do not.
TEST(ReplyCountPass, LoneRookAgainstFreeFigures)
{
    const struct {
        const char* name;
        const char* placement;
        TMove move;
        bool expected;
    } cases[] = {
        {"two_free_figures", "7k/8/8/3n4/8/2b5/8/R6K", SquareMove("a1", "a2"), true},
        {"one_free_figure_quiet", "7k/8/8/8/8/8/b7/R6K", SquareMove("a1", "b1"), true},
        {"one_free_figure_taken", "7k/8/8/8/8/8/b7/R6K", SquareMove("a1", "a2"), false},
        {"white_pawn", "7k/8/8/3n4/8/2b5/P7/1R5K", SquareMove("b1", "b2"), false},
        {"check", "7k/8/8/3n4/8/2b5/8/R6K", SquareMove("a1", "a8"), false},
        {"no_black_figure", "7k/p7/8/8/8/8/8/R6K", SquareMove("a1", "b1"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 13);
        TChessboard local;
        TChessboard* child = t.node.MakeChildCopy(local);
        TMove made = c.move;
        ASSERT_TRUE((child->MakeWhiteMove<0, false, false>(made)));
        EXPECT_EQ(LoneRookFacesFreeFigures(t.node, c.move, child->m_chBlackKingChecker != NO_SQUARE), c.expected);
    }
}

// A run searches a copy of the problem's own board, and the own board of a problem never shown
// holds its squares without their piece counts: its rook counts all the same.
TEST(ReplyCountPass, LoneRookOfAnOwnBoardThatHoldsItsSquaresAlone)
{
    TNode t("7k/8/8/3n4/8/2b5/8/R6K", 13);
    const TChessboard root(t.node);
    std::fill(std::begin(t.node.m_arPieceCount), std::end(t.node.m_arPieceCount), (unsigned char)0);
    EXPECT_TRUE(LoneRookFacesFreeFigures(root, SquareMove("a1", "a2"), false));
}

// The reply-count pass over the node's moves with the call's settings; returns the number of
// moves to search.
int RankedByReplies(TChessboard& node, TMove* moves, int count, const TReplyCountCall& call)
{
    const TWhiteOrderingFacts facts(node);
    unsigned char fewReplies = 0;
    int result = -1;
    EXPECT_TRUE(RankByReplyCount(node, count, moves, call, facts, fewReplies, result));
    return result;
}

// The reply-count ranking of a move that is the node's only one.
int RankedAlone(TChessboard& node, TMove move)
{
    RankedByReplies(node, &move, 1, TReplyCountCall{});
    return (unsigned char)move.ranking;
}

// White's lone bishop takes the h4 pawn, below which White holds nothing on the file: the
// value (68 from the count) comes down to a quarter. A white pawn on h2 or a rook on h1 keeps
// the capture at the plain count. Black keeps the a2 pawn, which cannot move: with a bare king
// left the search would refuse the capture.
TEST(ReplyCountPass, LoneBishopTakesAPawnOnAFreeFile)
{
    const struct {
        const char* placement;
        int ranking;
    } cases[] = {{"7k/8/8/8/7p/8/p7/K3B3", 68 / 4}, {"7k/8/8/8/7p/8/p6P/K3B3", 19}, {"7k/8/8/8/7p/8/p7/K3B2R", 19}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placement);
        TNode t(c.placement, 13);
        EXPECT_EQ(RankedAlone(t.node, SquareMove("e1", "h4")), c.ranking);
    }
}

// A capture is worth the strength of the figure taken, half of it when the figure could not
// have moved: the knight on a6 pinned by the rook a8 still counts as able to move.
TEST(ReplyCountPass, PinnedFigureTakenCountsAsMobile)
{
    TNode t("R7/1B6/n2N4/k7/p7/8/4K3/8", 13);
    EXPECT_EQ(RankedAlone(t.node, SquareMove("b7", "a6")), 9);
}

// A black figure added to the held ones (its origin in the thread's list) is taken: the value
// comes down by one below 5, else to three quarters; without the list it stays.
TEST(ReplyCountPass, AdditionalHeldFigureTaken)
{
    const auto ranking = [](bool listed) {
        TNode t("7k/8/8/8/3n4/8/8/K2R4", 13);
        TThreadInfo& info = t.node.GetThreadInfo();
        if (listed) {
            info.m_nDLFUCount = 1;
            t.node.m_arDLFUSquares[0] = 27;  // d4
            info.m_arDLFUOrigSquares[0] = 62;  // g8
            info.m_setAdditionalDLFU.Clear();
            info.m_setAdditionalDLFU.Insert(62);
        }
        return RankedAlone(t.node, SquareMove("d1", "d4"));
    };
    const int plain = ranking(false);
    EXPECT_GT(plain, 0);
    EXPECT_EQ(ranking(true), plain < 5 ? plain - 1 : 3 * plain / 4);
}

// The quick count of a crowded forced-mate search: with nine figures and four heavy pieces the
// limit falls from 41 to 21 plies only above forced-mate level 4 (23 plies left here).
TEST(ReplyCountPass, QuickCountLimitInTheForcedMateSearch)
{
    for (const int level : {4, 5}) {
        SCOPED_TRACE(level);
        TNode t("r1b1k1nq/8/8/8/8/8/8/RN1QKB1R", 23);
        t.node.m_nTaskPlies = 25;
        t.node.m_nSpecialHeuristics = TChessboard::SH_FINDFORCEDMATE;
        t.node.GetThreadInfo().m_nFFMLevel = (uint8_t)level;
        const TWhiteOrderingFacts facts(t.node);
        EXPECT_EQ(ReplyCountFacts(t.node, nullptr, 0, facts).quick, level == 4);
    }
}

// A pawn capture is valued by the strength taken alone: Black's lone figure (the knight on h5)
// cuts only figure captures to a quarter (28 here, 13 if the pawn capture were cut too).
TEST(ReplyCountPass, PawnCaptureBesideALoneFigure)
{
    TNode t("4k3/8/8/7n/3p4/8/8/3R2K1", 13);
    EXPECT_EQ(RankedAlone(t.node, SquareMove("d1", "d4")), 28);
}

// The queen takes the held knight on d3 (quietly) while Black's only other figure, the rook on
// g8, stands by the king (the pawn a2 and the knight b1 keep the rook's checks off): the capture
// keeps its count; with the held figures relaxed, or the knight not held, it counts as a big
// capture (2 before the later rules).
TEST(ReplyCountPass, QueenTakesAHeldFigure)
{
    const auto ranking = [](bool relaxed, bool held) {
        TNode t("6rk/8/8/8/8/3n4/P7/KN1Q4", 13);
        t.node.m_nSpecialHeuristics = TChessboard::SH_DONTLETFIGUREUNBLOCK;
        std::fill(std::begin(t.node.m_arDLFUSquares), std::end(t.node.m_arDLFUSquares), (unsigned char)255);
        if (held) {
            t.node.m_arDLFUSquares[0] = Sq("d3");
            t.node.GetThreadInfo().m_nDLFUCount = 1;
        }
        t.node.GetThreadInfo().m_bDLFURelaxed = relaxed;
        return RankedAlone(t.node, SquareMove("d1", "d3"));
    };
    const int big = ranking(false, false);
    EXPECT_EQ(ranking(true, true), big);
    EXPECT_GT(ranking(false, true), big) << big;
}

// The queen against the zugzwang square d5 with a black rook on the board: a quiet queen move
// onto the square comes one earlier; one off its lines stays.
TEST(ReplyCountPass, QueenOntoTheZugzwangSquare)
{
    const auto ranking = [](TMove move, int square) {
        TNode t("7k/6r1/8/8/8/8/6PP/3Q3K", 13);
        t.node.GetThreadInfo().m_cLastZugzwangSquare = (signed char)square;
        return RankedAlone(t.node, move);
    };
    const int plain = ranking(SquareMove("d1", "d5"), -1);
    EXPECT_GE(plain, 2);
    EXPECT_EQ(ranking(SquareMove("d1", "d5"), 35), plain - 1);
    EXPECT_EQ(ranking(SquareMove("d1", "a4"), 35), ranking(SquareMove("d1", "a4"), -1));

    // From the zugzwang square d4 away from the king on h8: to h1 the queen can come back by
    // the triangle h1-a1-d4 and nothing changes; with the diagonal leg blocked on c3 the move
    // comes one later.
    const auto away = [](const char* placement, int square) {
        TNode t(placement, 13);
        t.node.GetThreadInfo().m_cLastZugzwangSquare = (signed char)square;
        return RankedAlone(t.node, SquareMove("d4", "h1"));
    };
    const int d4 = Sq("d4");
    const char* const open = "7k/6r1/7p/8/3Q4/5K2/8/8";
    const char* const blocked = "7k/6r1/7p/8/3Q4/2P2K2/8/8";
    EXPECT_EQ(away(open, d4), away(open, -1));
    EXPECT_EQ(away(blocked, d4), away(blocked, -1) + 1) << away(blocked, -1);
}

// The zugzwang facts of a node while the thread has a zugzwang main square: the forced win of
// Black's only rook with plies to spare (Qd5+ forks king and rook), else the quickest return to
// the main square (Kf7 leaves Black only pawn steps), and the lone undefended pawn that guards
// the main square (c4 on d3; with b5 behind it, or a second attacker, there is none).
TEST(ReplyCountPass, ZugzwangReturnFacts)
{
    struct TCase {
        const char* name;
        const char* placement;
        uint16_t plies;
        const char* mainSquare;
        bool rookCapture;
        const char* move;      // the named move ("" none; nullptr not looked at)
        const char* lonePawn;  // nullptr none
    } const cases[] = {
        {"rook_won_by_a_fork", "r5k1/8/8/8/8/8/8/2KQ4", 23, "d5", true, "d1d5", nullptr},
        // With fewer plies the queen's move to d5 counts as the return: the rook falls.
        {"too_few_plies_for_the_rook", "r5k1/8/8/8/8/8/8/2KQ4", 21, "d5", false, "d1d5", nullptr},
        {"king_back_to_the_square", "7k/7p/5K2/8/8/8/8/8", 13, "f7", false, "f6f7", nullptr},
        {"no_way_back", "7k/7p/8/5K2/8/8/8/8", 13, "f7", false, "", nullptr},
        {"lone_pawn_guard", "7k/8/8/8/2p5/8/8/K2Q4", 13, "d3", false, nullptr, "c4"},
        {"defended_pawn", "7k/8/8/1p6/2p5/8/8/K2Q4", 13, "d3", false, nullptr, nullptr},
        {"two_attackers", "7k/8/8/8/2p1p3/8/8/K2Q4", 13, "d3", false, nullptr, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, c.plies);
        t.node.m_nTaskPlies = std::max<uint16_t>(t.node.m_nTaskPlies, c.plies);
        TThreadInfo& info = t.node.GetThreadInfo();
        info.m_cLastZugzwangSquare = (signed char)Sq(c.mainSquare);
        info.m_chZugzwangLonePawn = 5;
        TReplyCountFacts f;
        FindZugzwangReturn(t.node, f);
        EXPECT_EQ(f.blackRook, t.node.m_arPieceCount[TChessboard::PC_BR] != 0);
        EXPECT_EQ(f.rookCapture, c.rookCapture);
        if (c.move && !*c.move) {
            EXPECT_TRUE(f.zugzwangMove.IsNull());
        }
        if (c.move && *c.move) {
            const std::string m = c.move;
            EXPECT_EQ(f.zugzwangMove, SquareMove(m.substr(0, 2).c_str(), m.substr(2).c_str()));
        }
        if (!c.rookCapture) {
            EXPECT_EQ(info.m_chZugzwangLonePawn, c.lonePawn ? Sq(c.lonePawn) : 0);
        }
    }
    // Without a main square nothing is searched.
    TNode t("r5k1/8/8/8/8/8/8/2KQ4", 23);
    t.node.GetThreadInfo().m_cLastZugzwangSquare = -1;
    TReplyCountFacts f;
    FindZugzwangReturn(t.node, f);
    EXPECT_FALSE(f.blackRook);
    EXPECT_TRUE(f.zugzwangMove.IsNull());
}

// In check from the pawn that has just stepped d7-d5 (defended by c6, so the king cannot take
// it), White's only capture is exd6 en passant: it answers the check, so Black's safe checking
// answers are not noted. Without that capture in the list they are.
TEST(ReplyCountPass, EnPassantCaptureAnswersTheCheck)
{
    for (const bool enPassant : {true, false}) {
        SCOPED_TRACE(enPassant ? "exd6 listed" : "king step only");
        TNode t("7k/8/2p5/3pP3/4K3/8/8/8", 13);
        ASSERT_NE(t.node.m_chWhiteKingChecker, NO_SQUARE);
        const TMove moves[] = {enPassant ? SquareMove("e5", "d6") : SquareMove("e4", "e3")};
        const TWhiteOrderingFacts facts(t.node);
        EXPECT_EQ(ReplyCountFacts(t.node, moves, 1, facts).noteSafeCheckingAnswers, !enPassant);
    }
}

// While White's pieces only block, the node's facts name the king's answer to the knight's
// check that threatens mate and leaves Black nothing (Kh1-g1, Kh1-h2 ...: the first found);
// without the blocking flag nothing is named.
TEST(ReplyCountPass, SeaSnakeReturnFact)
{
    for (const bool blocking : {true, false}) {
        SCOPED_TRACE(blocking ? "blocking" : "not blocking");
        TNode t("k7/ppP5/8/8/8/4R3/5n2/7K", 17);
        t.node.GetThreadInfo().m_bSeaSnakeLikePosition = blocking;
        TMove moves[64];
        const int n = mate_search::GenerateWhiteMoves(t.node, moves);
        const TWhiteOrderingFacts facts(t.node);
        const TReplyCountFacts f = ReplyCountFacts(t.node, moves, n, facts);
        EXPECT_EQ(f.seaSnakeReturn.IsNull(), !blocking);
        if (blocking) {
            EXPECT_EQ(f.seaSnakeReturn.from, Sq("h1"));
        }
    }
}

// Against a black rook the move the zugzwang facts name comes eight times earlier: the queen's
// step to the main square d5 (it forks king and rook), against the same step without a main
// square. Without a black rook the return move keeps its value: the king's step back to f7
// with f7 the main square.
TEST(ReplyCountPass, ZugzwangReturnMoveComesFirst)
{
    const auto ranking = [](const char* placement, uint16_t plies, TMove move, const char* square) {
        TNode t(placement, plies);
        t.node.GetThreadInfo().m_cLastZugzwangSquare = square ? (signed char)Sq(square) : -1;
        return RankedAlone(t.node, move);
    };
    const char* const rook = "r5k1/8/8/8/8/8/8/2KQ4";
    const int plain = ranking(rook, 21, SquareMove("d1", "d5"), nullptr);
    EXPECT_GE(plain, 2);
    EXPECT_EQ(ranking(rook, 21, SquareMove("d1", "d5"), "d5"), plain / 8);
    const char* const noRook = "7k/7p/5K2/8/pppp4/8/8/8";
    const int back = ranking(noRook, 13, SquareMove("f6", "f7"), nullptr);
    EXPECT_GE(back, 2);
    EXPECT_EQ(ranking(noRook, 13, SquareMove("f6", "f7"), "f7"), back);
}

}  // namespace

// White has just promoted to a queen and Black has answered, three plies before the end of the
// task. Winning material within three plies fails, so the capture-after-any-answer criterion
// would look three plies ahead of a node that has only two left below it: the look-ahead is cut
// where the depth runs out, and the ordering keeps every move. The shallowest nodes the sea-snake
// generator (seven plies) and the key-square trial (fifteen) order at are sorted as well.
TEST(WhiteMoveCriteria, LookAheadStopsWhereTheTaskEnds)
{
    for (const uint16_t plies : {3, 5, 7, 15}) {
        SCOPED_TRACE(plies);
        TNode t("8/6P1/8/k6p/8/8/8/7K", (uint16_t)(plies + 2));
        TChessboard* promoted = t.node.MakeChildCopy(t.node);
        TMove promotion = SquareMove("g7", "g8");
        promotion.promotion = PT_QUEEN;
        ASSERT_TRUE((promoted->MakeWhiteMove<0, false, false>(promotion)));
        TChessboard* node = promoted->MakeChildCopy(*promoted);
        TMove reply = SquareMove("a5", "a4");
        ASSERT_GT((node->MakeBlackMove<0, false, false>(reply, false)), 0);
        ASSERT_EQ(node->m_nPliesLeft, plies);
        TMove moves[64];
        const int n = mate_search::GenerateWhiteMoves(*node, moves);
        int mate = 0;
        unsigned char best = 0;
        EXPECT_EQ(node->SortWhiteMoves(n, moves, mate, best, false, nullptr), n);
    }
}

// A move whose value comes out below the indication base is written as 0 and stays 0 when the
// base comes off again (no move was indicated): it is searched before the illegal move. The
// white king on its highway takes the a2 pawn far from the black king, which is left with a
// single pawn step and no mate against it: the capture halves the value to 0, the king's step
// takes 1 off, and with no square of the highway to go to a move without check doubles it.
TEST(ReplyCountPass, MoveBelowTheIndicationBaseStaysAmongTheMovesToSearch)
{
    TNode t("7k/7p/7P/3B4/4p3/8/p7/K7", 13);
    t.node.m_wState2 |= 0x4000;
    TMove moves[] = {SquareMove("a1", "b1"), SquareMove("a1", "a2")};
    TReplyCountCall call;
    call.base = 1;
    EXPECT_EQ(RankedByReplies(t.node, moves, 2, call), 1);
    EXPECT_EQ(moves[0], SquareMove("a1", "a2"));
    EXPECT_EQ((unsigned char)moves[0].ranking, 0);
    EXPECT_EQ(moves[1], SquareMove("a1", "b1"));
    EXPECT_EQ((unsigned char)moves[1].ranking, 255);
}

// A black pawn held by the no-advance mark is a pawn to the capture next to the black king: the
// bishop takes the knight a6 beside the king on a5, and with only the king and the knight in the
// king's 5 x 5 box the value is divided by the knight's strength. A pawn on c3, plain or held,
// leaves that as it is.
TEST(ReplyCountPass, HeldPawnAddsNoPieceBesideTheKing)
{
    TNode bare("8/1B6/n2N4/k7/p7/8/4K3/8", 13);
    const int alone = RankedAlone(bare.node, SquareMove("b7", "a6"));
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "plain");
        TNode t("8/1B6/n2N4/k7/p7/2p5/4K3/8", 13);
        if (held) t.node = HoldBlackPawn(t.node, "c3");
        EXPECT_EQ(RankedAlone(t.node, SquareMove("b7", "a6")), alone);
    }
}

// With the white king's highway in use, the rook's check from d5 below the black pawn on d6,
// next to the bishop held on c7, is worth three quarters (a held square far off, a8, leaves the
// check as it is): for a pawn held by the no-advance mark on d6 as for a plain one.
TEST(ReplyCountPass, CheckBelowAHeldPawnNextToAHeldFigure)
{
    const unsigned char c7 = 50, a8 = 56;
    const auto ranking = [](bool held, unsigned char square) {
        TNode t("8/2b5/3p4/7k/8/8/8/K2R4", 13);
        if (held) t.node = HoldBlackPawn(t.node, "d6");
        t.node.m_wState2 |= 0x4000;
        test_support::HoldOneFigure(t, square);
        return RankedAlone(t.node, SquareMove("d1", "d5"));
    };
    const int plain = ranking(false, c7);
    EXPECT_LT(plain, ranking(false, a8));
    EXPECT_EQ(ranking(true, c7), plain);
}
