// Services of Black's reply ordering: the crazy-rook re-ranking, the look-ahead whether Black
// keeps White from safe checks, the extra-deep doubtful search's gate, the surrounded-king
// look-ahead and the key white figure's square; and the frame's re-ranking of a lone rook.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chess/search/black_ordering/black_criteria.h"
#include "search/support/ordering_node.h"
#include "support/squares.h"

namespace {

using test_support::SquareMove;
using TNode = test_support::TOrderingNode;

// The rook's moves beside the white king come first, by how near the king is to the edge;
// moves of other pieces and dropped moves keep their rankings, and a change never passes -128.
TEST(BlackOrderingServices, CrazyRookMovesBesideTheWhiteKing)
{
    {
        // King on h4: beside it on its rank (g4) gains 18; beside it on its file (h5) gets
        // nothing, since the rank pass already changed a move.
        TNode t("k7/8/8/6r1/7K/8/8/8", 14);
        std::vector<TMove> moves = {SquareMove("g5", "g6", 0), SquareMove("g5", "h5", 3),
                                    SquareMove("a8", "b8", 5), SquareMove("g5", "g3", 127),
                                    SquareMove("g5", "g4", -120)};
        t.node.UpdateSortBlackMovesCrazyRook(moves.data(), (int)moves.size());
        ASSERT_EQ(moves[0], SquareMove("g5", "g4"));
        EXPECT_EQ(moves[0].ranking, -128);
        EXPECT_EQ(moves[1], SquareMove("g5", "g6"));
        EXPECT_EQ(moves[1].ranking, 0);
        EXPECT_EQ(moves[2].ranking, 3);
        EXPECT_EQ(moves[3].ranking, 5);
        EXPECT_EQ(moves[4].ranking, 127);
    }
    {
        // King in the centre: no edge pass applies, so a move next to it on its file gains 4.
        TNode t("k7/8/8/7r/3K4/8/8/8", 14);
        std::vector<TMove> moves = {SquareMove("h5", "h6", 0), SquareMove("h5", "d5", 0),
                                    SquareMove("a8", "b8", -2)};
        t.node.UpdateSortBlackMovesCrazyRook(moves.data(), (int)moves.size());
        EXPECT_EQ(moves[0], SquareMove("h5", "d5"));
        EXPECT_EQ(moves[0].ranking, -4);
        EXPECT_EQ(moves[1].ranking, -2);
    }
}

// White to move: whether Black keeps White from a safe check for three plies.
TEST(BlackOrderingServices, WhiteCannotSafelyCheck)
{
    struct TCase {
        const char* name;
        const char* placement;
        bool expected;
    } const cases[] = {
        {"no_check_at_all", "k7/8/8/8/8/8/8/4N2K", true},
        {"only_check_is_taken", "k7/8/8/8/8/8/r7/1R5K", true},
        {"defended_rook_check", "k7/8/2N5/8/8/8/r7/1R5K", false},
        {"open_file_check", "k7/8/8/8/8/8/8/1R5K", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 17);
        EXPECT_EQ(t.node.LookForQuickerWhiteCannotSafelyCheck(3), c.expected);
        EXPECT_EQ(t.node.LookForQuickerWhiteCannotSafelyCheck(1), c.expected);
    }
}

// The gate of the extra-deep doubtful search: never near the leaves, inside White's ordering
// or under the heuristics it cannot follow; early in the task with light material it runs.
TEST(BlackOrderingServices, ExtraDeepDoubtfulSearchGate)
{
    struct TCase {
        const char* name;
        const char* placement;
        uint16_t plies;
        uint32_t word;
        int whiteNesting;
        bool expected;
    } const cases[] = {
        {"early_light_material", "k7/8/8/8/8/8/8/1N5K", 14, 0, 0, true},
        {"near_the_leaves", "k7/8/8/8/8/8/8/1N5K", 12, 0, 0, false},
        {"inside_white_ordering", "k7/8/8/8/8/8/8/1N5K", 14, 0, 1, false},
        {"sea_snake", "k7/8/8/8/8/8/8/1N5K", 14, TChessboard::SH_SEASNAKE, 0, false},
        {"white_rook_no_capture_line", "k7/8/8/8/8/8/8/1R5K", 14, 0, 0, false},
        {"forced_mate_without_others", "k7/8/8/8/8/8/8/1N5K", 14, TChessboard::SH_FINDFORCEDMATE, 0,
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, c.plies);
        t.node.m_nSpecialHeuristics = c.word;
        t.node.GetThreadInfo().m_nSortWhiteMovesNesting = (uint8_t)c.whiteNesting;
        t.node.GetThreadInfo().m_cFFMOtherHeuristics = -1;
        EXPECT_EQ(t.node.ShouldRunExtraDeepLFQMDInSBM(0), c.expected);
        t.node.GetThreadInfo().m_nSortWhiteMovesNesting = 0;
    }
}

// Whether the black king reaches, over unattacked squares, a square with room around it.
TEST(BlackOrderingServices, SurroundedKingLikelyToBreakOut)
{
    {
        // Every neighbour of a8 is covered by the queen on b6: nothing is reachable.
        TNode t("k7/8/1Q6/8/8/8/8/7K", 14);
        EXPECT_FALSE(t.node.IsAssertBKSLikelyToTriggerSoon(1, 0, 7));
        EXPECT_FALSE(t.node.IsAssertBKSLikelyToTriggerSoon(2, 0, 7));
    }
    {
        // In the open the king's neighbours have room at once.
        TNode t("8/8/8/3k4/8/8/8/K7", 14);
        EXPECT_TRUE(t.node.IsAssertBKSLikelyToTriggerSoon(1, 3, 4));
    }
}

// The key figure is found along its line from the black king behind the pinned figure, also
// after it moved along the line; a line of the wrong kind or a wrong pinned piece gives none.
TEST(BlackOrderingServices, KeyWhiteFigureAlongItsLine)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* key;
        bool alongLine;
        unsigned expected;
    } const cases[] = {
        {"rook_on_the_file", "4k3/8/8/4b3/8/8/8/K3R3", "e1", true, Sq("e1")},
        {"rook_moved_up_the_file", "4k3/8/8/4b3/8/8/4R3/K7", "e1", true, Sq("e2")},
        {"white_piece_passed_over", "4k3/4P3/8/4n3/8/8/8/K3R3", "e1", true, Sq("e1")},
        {"rook_cannot_pin_a_rook", "4k3/8/8/4r3/8/8/8/K3R3", "e1", true, 255},
        {"diagonal_kind_on_a_file", "4k3/8/8/4b3/8/8/8/K3R3", "e1", false, 255},
        {"bishop_on_the_diagonal", "4k3/8/2n5/8/B7/8/8/K7", "a4", false, Sq("a4")},
        {"king_off_the_line", "3k4/8/8/4b3/8/8/8/K3R3", "e1", true, 255},
        {"pieces_between_pinned_and_key_passed_over", "4k3/8/8/4b3/4p3/4P3/8/K3R3", "e1", true, Sq("e1")},
        {"bishop_pins_a_rook", "4k3/8/2r5/8/B7/8/8/K7", "a4", false, Sq("a4")},
        {"bishop_whose_rook_left_the_diagonal", "4k3/8/8/8/B7/8/2r5/K7", "a4", false, 255},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 14);
        TThreadInfo& info = t.node.GetThreadInfo();
        info.m_cKeyWhiteFigure = (signed char)Sq(c.key);
        info.m_bKeyWhiteFigurePinned = c.alongLine ? 1 : 0;
        EXPECT_EQ(t.node.__GetKeyWhiteFigure(), c.expected);
    }
}

// A black check that White meets only with the king (here by taking the checker or stepping
// aside) is no refutation.
TEST(BlackMoveOrdering, CheckAnsweredOnlyByTheKingDoesNotRefute)
{
    TNode t("7k/8/8/8/3q4/8/8/7K", 18);
    std::vector<TMove> moves = {SquareMove("h8", "g8"), SquareMove("d4", "d1")};
    bool dropped = false;
    EXPECT_EQ((t.node.SortBlackMoves<false, 0, true>(2, moves.data(), dropped)), 2);
}

// The black king as the only guard of a figure that one white piece attacks.
TEST(BlackOrderingServices, KingAsTheLoneGuardOfAFigure)
{
    struct TCase {
        const char* name;
        const char* placement;
        bool expected;
    } const cases[] = {
        {"lone_guard", "k7/1n6/8/8/8/8/8/1R5K", true},
        {"second_guard", "k7/1n6/2b5/8/8/8/8/1R5K", false},
        {"two_attackers", "k7/1n6/8/3B4/8/8/8/1R5K", false},
        {"pawn_is_no_figure", "k7/1p6/8/8/8/8/8/1R5K", false},
        {"not_attacked", "k7/1n6/8/8/8/8/8/7K", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 14);
        EXPECT_EQ(t.node.BlackKingDefendsFigure(), c.expected);
    }
}

// Which pieces bear on the centre: by ring, piece and the open way of a far line piece.
TEST(BlackOrderingServices, PiecesBearingOnTheCentre)
{
    struct TCase {
        const char* placement;
        const char* square;
        bool expected;
    } const cases[] = {
        {"k7/8/8/8/8/2n5/8/7K", "c3", true},    // a knight in the inner ring
        {"k7/8/8/8/8/8/1n6/7K", "b2", false},   // a knight on the second ring's corner
        {"k7/8/8/8/n7/8/8/7K", "a4", false},    // a knight on the edge
        {"k7/8/8/8/8/8/6N1/K7", "g2", false},
        {"k7/8/8/8/8/8/3N4/K7", "d2", true},   // second ring, not a corner of it
        {"k7/8/8/8/4P3/8/8/K7", "e4", true},    // a white pawn on its fourth rank
        {"k7/8/8/8/8/8/4P3/K7", "e2", false},
        {"k7/8/8/4p3/8/8/8/K7", "e5", true},    // a black pawn on its fifth rank
        {"k7/8/8/8/8/2r5/8/K7", "c3", false},   // a rook on an inner corner
        {"k7/8/8/8/8/3r4/8/K7", "d3", true},
        {"3r3k/8/8/8/8/8/8/K7", "d8", true},    // the d-file is open down to d5
        {"3r3k/3p4/8/8/8/8/8/K7", "d8", false},
        {"7k/8/8/8/7r/8/8/K7", "h4", true},     // the fourth rank is open to e4
        {"7k/8/8/8/5p1r/8/8/K7", "h4", false},
        {"7k/8/8/8/8/8/8/b6K", "a1", true},     // the long diagonal reaches d4
        {"7k/8/8/8/8/8/1p6/b6K", "a1", false},
        {"7k/8/8/8/8/8/8/q6K", "a1", true},
        {"7k/8/8/8/8/8/8/K6b", "h1", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.placement) + " " + c.square);
        TNode t(c.placement, 14);
        EXPECT_EQ(t.node.AttacksCenter<true>((char)Sq(c.square)), c.expected);
    }
}

// Black's short capture sequence: a gain that allows White's mate in one is no success by
// itself; with a buffer every winning move is listed.
TEST(BlackOrderingServices, QuickerCaptureForBlack)
{
    // Rxa1 wins the knight; with the king boxed in, Rb8 then mates.
    TNode boxed("7k/6pp/8/8/8/1R4K1/r7/N7", 14);
    EXPECT_EQ(boxed.node.LookForQuickerCaptureForBlack(1, 2, 0, nullptr, nullptr), 0);
    TNode free("7k/8/8/8/8/1R4K1/r7/N7", 14);
    EXPECT_EQ(free.node.LookForQuickerCaptureForBlack(1, 2, 0, nullptr, nullptr), 1);
    TMove found[8] = {};
    EXPECT_EQ(free.node.LookForQuickerCaptureForBlack(1, 2, 0, found, nullptr), 1);
    EXPECT_EQ(found[0], SquareMove("a2", "a1"));
    // Nothing to take: no gain.
    TNode bare("7k/8/8/8/8/1R4K1/r7/8", 14);
    EXPECT_EQ(bare.node.LookForQuickerCaptureForBlack(3, 2, 0, nullptr, nullptr), 0);
}

// A pawn taken en passant is a pawn won: after e2-e4 the pawn d4 takes on e3, out of the reach
// of White's king and rook (which keeps White's mate possible), and wins the one point asked;
// with White's pawn on e4 already, and so nothing for the pawn d4 to take, nothing is won.
TEST(BlackOrderingServices, QuickerCaptureForBlackCountsAPawnTakenEnPassant)
{
    TNode white("k7/8/8/8/3p4/8/4P3/1R5K", 15);
    TChessboard local;
    TChessboard* after = white.node.MakeChildCopy(local);
    TMove step = SquareMove("e2", "e4");
    ASSERT_TRUE((after->MakeWhiteMove<0, false, false>(step)));
    TMove found[8] = {};
    EXPECT_EQ(after->LookForQuickerCaptureForBlack(1, 1, 0, found, nullptr), 1);
    EXPECT_EQ(found[0], SquareMove("d4", "e3"));
    TNode still("k7/8/8/8/3pP3/8/8/1R5K", 14);
    EXPECT_EQ(still.node.LookForQuickerCaptureForBlack(1, 1, 0, nullptr, nullptr), 0);
}

}  // namespace
