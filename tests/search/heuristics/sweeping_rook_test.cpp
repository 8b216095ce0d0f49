// The sweeping white rook's tests (pins that paralyse Black, the pawn the rook goes for, the
// counterplay scan), the two rooks' lines next to a cornered king and the activity of the
// figures.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "chess/search/threads/thread_info.h"
#include "search/support/mate_problem.h"
#include "search/support/ordering_node.h"
#include "support/squares.h"

namespace {

using TNode = test_support::TOrderingNode;

// A lone black knight or rook between a white line piece and the black king is paralysed;
// a bishop on the diagonal is not (it can move along it), nor anything behind a second piece.
TEST(SweepingWhiteRook, PinsThatParalyse)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* piece;
        bool pinning;
    } const cases[] = {
        {"queen_diagonal_knight", "7k/8/5n2/8/3Q4/8/8/K7", "d4", true},
        {"queen_diagonal_bishop", "7k/8/5b2/8/3Q4/8/8/K7", "d4", false},
        {"rook_file_knight", "7k/8/8/7n/8/8/8/K6R", "h1", true},
        {"rook_file_two_between", "7k/8/8/7n/7p/8/8/K6R", "h1", false},
        {"rook_file_rook_between", "7k/8/8/7r/8/8/8/K6R", "h1", false},
        {"bishop_not_on_a_line", "7k/8/8/7n/8/8/8/K5B1", "g1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 15);
        EXPECT_EQ(t.node.IsWhitePinning((char)Sq(c.piece)), c.pinning);
    }
}

// White's line pieces all pin, but for at most one rook on the first rank or with a clear
// way down to an unguarded first-rank square.
TEST(SweepingWhiteRook, FiguresSetForTheSweep)
{
    struct TCase {
        const char* name;
        const char* placement;
        bool set;
    } const cases[] = {
        {"free_rook_on_the_first_rank", "7k/8/5n2/8/3Q4/8/8/K5R1", true},
        {"free_rook_with_a_way_down", "7k/8/5n2/8/3Q4/6R1/8/K7", true},
        {"way_down_guarded", "7k/8/5n2/8/3Q4/6Rn/8/K7", false},
        {"free_bishop", "7k/8/8/7n/8/8/8/K1B4R", false},
        {"two_free_rooks", "7k/8/8/8/8/8/8/KRR5", false},
        {"way_down_blocked", "7k/8/5n2/8/3Q4/6R1/6P1/K7", false},
        {"no_rook", "7k/8/5n2/8/3Q4/8/8/K7", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 15);
        EXPECT_EQ(t.node.WhiteFiguresSetForSweepingWhiteRook(), c.set);
    }
}

// The pawn the sweeping rook goes for: a free pawn above it on its file is taken at once
// (negative square); a pawn the rook reaches from a corner square where Black cannot guard it
// in time is named positive; two pawns still on their second rank leave nothing to go for.
TEST(SweepingWhiteRook, PawnTheRookGoesFor)
{
    struct TCase {
        const char* name;
        const char* placement;
        int expected;
    } const cases[] = {
        {"pawn_above_the_rook", "7k/8/8/8/2p5/p7/8/K1R5", -Sq("c4")},
        {"defended_pawn_left_for_one_reached_by_a_corner", "7k/8/8/1p6/2p5/p7/8/K1R5", Sq("b5")},
        {"two_pawns_on_the_second_rank", "7k/8/8/8/8/8/5pp1/K1R5", 0},
        {"no_rook", "7k/8/8/8/2p5/p7/8/K1B5", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 15);
        unsigned char before[64];
        std::memcpy(before, t.node.m_arBoard, 64);
        EXPECT_EQ(t.node.CanWhiteRookAttackCapturableBlackPawnInSweepingWhiteRook(), c.expected);
        EXPECT_EQ(std::memcmp(before, t.node.m_arBoard, 64), 0);
    }
}

// Lists the black figure on `square` as one the search must keep blocked (from the root, the
// figure not yet moved).
void KeepBlocked(TNode& t, const char* square)
{
    TThreadInfo& info = t.node.GetThreadInfo();
    t.node.m_nSpecialHeuristics = TChessboard::SH_DONTLETFIGUREUNBLOCK;
    info.m_nDLFUCount = 1;
    info.m_bDLFUEff = 0;
    info.m_arDLFUOrigSquares[0] = info.m_arDLFUSquares[0] = t.node.m_arDLFUSquares[0] = Sq(square);
}

// The pawn finder looks only at the first pawn while it stands on the second rank, skips a
// pawn whose corner square Black guards, and, while blocked figures are kept, leaves a pawn on
// the rook's file whose capture would let a listed figure out for one reached from a corner.
TEST(SweepingWhiteRook, PawnsTheRookLeavesAlone)
{
    struct TCase {
        const char* name;
        const char* placement;
        bool keepKnight;  // the knight h6 listed as a blocked figure
        int expected;
    } const cases[] = {
        {"pawn_above_the_rook", "7k/8/8/8/2p5/8/8/K1R5", false, -Sq("c4")},
        {"a_pawn_on_the_second_rank_first", "7k/8/8/8/2p5/8/1p6/K1R5", false, 0},
        {"pawn_from_the_corner", "7k/8/8/8/8/p7/8/2R4K", false, Sq("a3")},
        {"corner_guarded", "7k/8/8/4b3/8/p7/8/2R4K", false, 0},
        {"corner_guarded_by_the_king", "7K/8/8/p7/8/8/1k6/2R5", false, 0},
        {"bishop_comes_to_guard_the_pawn", "3b3k/8/8/8/8/p7/8/2R4K", false, 0},
        {"capture_on_the_file", "7k/8/7n/8/2p5/p7/8/2R4K", false, -Sq("c4")},
        {"capture_would_free_the_knight", "7k/8/7n/8/2p5/p7/8/2R4K", true, Sq("a3")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 15);
        t.node.m_byMode = 1;
        if (c.keepKnight) KeepBlocked(t, "h6");
        EXPECT_EQ(t.node.CanWhiteRookAttackCapturableBlackPawnInSweepingWhiteRook(), c.expected);
    }
}

// Taking a pawn is doubtful when the move is illegal or when a reply lets a listed blocked
// figure out; without a listed figure the same capture is sound.
TEST(SweepingWhiteRook, CaptureThatMakesTheMateDoubtful)
{
    struct TCase {
        const char* name;
        const char* placement;
        bool keepKnight;
        bool doubtful;
    } const cases[] = {
        {"knight_kept_blocked", "7k/8/7n/8/2p5/p7/8/2R4K", true, true},
        {"nothing_kept", "7k/8/7n/8/2p5/p7/8/2R4K", false, false},
        {"rook_pinned_on_its_rank", "7k/8/8/8/2p5/8/8/K1R4r", false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 15);
        t.node.m_byMode = 1;
        if (c.keepKnight) KeepBlocked(t, "h6");
        const TChessboard before = t.node;
        EXPECT_EQ(t.node.WouldBeMateDoubtfulAfter((char)Sq("c1"), (char)Sq("c4")), c.doubtful);
        EXPECT_EQ(std::memcmp(&before, &t.node, sizeof before), 0);
    }
}

// Whether a pawn may be taken: by the board's shape (a pawn on the king's file, or an open
// rank towards it) unless a black pawn on the third rank beside it could come down on a
// guarded square; then the threat after the capture decides: a capture that mates with
// check, or a check that squeezes the king, stands; a check the king walks out of does not.
TEST(SweepingWhiteRook, CaptureJudgedByTheThreatAfterIt)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* pawn;
        bool capturable;
    } const cases[] = {
        // On the king's file: the capture checks.
        {"king_file_shape_only", "6rk/8/7p/8/8/6p1/8/K6R", "h6", true},
        {"king_file_capture_mates", "6rk/6n1/7p/8/5n2/6p1/8/K6R", "h6", true},
        {"king_file_capture_checks", "6rk/8/7p/8/5n2/6p1/8/K6R", "h6", false},
        // Off the king's lines: Rh5 follows the capture.
        {"open_rank_shape_only", "7k/6p1/8/6p1/8/7p/8/R1K5", "g5", true},
        {"mating_squeeze_follows", "7k/6p1/8/6p1/2B5/6pp/8/R1K5", "g5", true},
        {"king_walks_out", "7k/6p1/8/6p1/8/6pp/8/R1K5", "g5", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 15);
        const TChessboard before = t.node;
        EXPECT_EQ(t.node.IsBlackPawnCapturableInSweepingWhiteRook((char)Sq(c.pawn)), c.capturable);
        EXPECT_EQ(std::memcmp(&before, &t.node, sizeof before), 0);
    }
}

// The scan of Black's replies gives up at the first reply that lands on the excluded square,
// whatever later replies could do; otherwise the pawn that will promote on a1 reaches d1.
TEST(SweepingWhiteRook, ExcludedReplyEndsTheScan)
{
    TNode t("k3K3/8/8/8/7r/p7/8/8", 14);
    EXPECT_FALSE(t.node.CanBlackSafelyAttackInTwoMoves<true>((char)Sq("d1"), (char)Sq("a2")));
    EXPECT_TRUE(t.node.CanBlackSafelyAttackInTwoMoves<true>((char)Sq("d1"), (char)Sq("h8")));
}

// Black takes the first rank over with a piece that bears on a first-rank square beside a
// black pawn on its third rank; the test gives up at once when Black's lowest pawn stands
// higher, or when it stands on the rook's file with no other pawn that low.
TEST(SweepingWhiteRook, BlackTakesTheFirstRankOver)
{
    struct TCase {
        const char* name;
        const char* placement;
        int file;
        bool control;
    } const cases[] = {
        {"rook_bears_on_d1", "3r3k/8/8/8/8/2p5/8/K7", 7, true},
        {"nothing_bears_on_the_first_rank", "7k/8/8/8/8/2p5/8/K7", 7, false},
        {"the_lowest_pawn_on_the_file", "3r3k/8/8/8/8/2p5/8/K7", 2, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 15);
        EXPECT_EQ(t.node.CouldBlackControlFirstLineInSweepingWhiteRook((char)c.file), c.control);
    }
}

// The two rooks' lines next to a king in the corner: the rank and the file a rook reaches,
// the rook used going to the reference; the white minor piece's service of the two lines.
TEST(TwoRooksLines, LinesAndTheMinorPiecesStatus)
{
    {
        TNode t("k7/3R4/8/1R6/8/8/8/4K2n", 15);
        char rook = (char)255;
        EXPECT_EQ(t.node.GetHLineForPSMA(rook), 7);
        EXPECT_EQ((unsigned char)rook, Sq("d7"));
        EXPECT_EQ(t.node.GetVLineForPSMA(rook), 0);
        EXPECT_EQ((unsigned char)rook, Sq("b5"));
    }
    {
        // The black minor piece on the king's rank gives that rank, the reference untouched.
        TNode t("k1n5/3R4/8/1R6/8/8/8/4K3", 15);
        char rook = (char)255;
        EXPECT_EQ(t.node.GetHLineForPSMA(rook), 7);
        EXPECT_EQ((unsigned char)rook, 255);
    }
    // Each line by its rules, the reference starting at 255 (no rook to skip) unless given.
    const struct {
        const char* name;
        const char* placement;
        bool vertical;
        const char* skip;
        int line;
        int rookAfter;
    } lines[] = {
        {"rank: the minor piece on the king's rank, no rook", "k1n5/8/8/8/8/8/8/4K3", false, nullptr, 7, 255},
        {"file: the minor piece on the king's file, no rook", "k7/8/n7/8/8/8/8/4K3", true, nullptr, 0, 255},
        {"rank: a rook already on the eighth rank", "7R/k7/8/8/8/8/8/4K2n", false, nullptr, 7, 255},
        {"file: a rook already on the a-file", "1k6/8/8/8/8/R7/8/4K2n", true, nullptr, 0, 255},
        {"rank: the landing square guarded", "k7/2R5/4b3/8/8/8/8/4K3", false, nullptr, -1, 255},
        {"rank: b7 reaches b8", "k7/1R6/8/8/8/8/8/4K1Rn", false, nullptr, 7, Sq("b7")},
        {"file: b7 used for the rank", "k7/1R6/8/8/8/8/8/4K1Rn", true, "b7", -1, Sq("b7")},
    };
    for (const auto& c : lines) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 15);
        char rook = (char)(c.skip ? Sq(c.skip) : 255);
        EXPECT_EQ(c.vertical ? t.node.GetVLineForPSMA(rook) : t.node.GetHLineForPSMA(rook), c.line);
        EXPECT_EQ((unsigned char)rook, c.rookAfter);
    }
    struct TCase {
        const char* name;
        const char* placement;
        int status;
    } const cases[] = {
        {"bishop_on_the_file_reaching_the_rank", "k7/8/8/8/8/B7/8/4K3", 2},
        {"bishop_diagonal_blocked", "k7/8/8/8/8/B7/1P6/4K3", 1},
        {"knight_near_both_lines", "k7/8/8/8/8/8/2N5/4K3", 2},
        {"knight_far", "k7/8/8/4N3/8/8/8/4K3", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 15);
        EXPECT_EQ(t.node.GetPSMACurrentStatus(0, 0), c.status);
    }
}

// Activity: a rook counts the squares it reaches up to its own king; White's king counts how
// near it is to the black king; Black's king its flight squares.
TEST(FigureActivity, IndicatorsAndThePromotedQueenRelaxation)
{
    TNode t("7k/8/8/8/8/8/8/R3K3", 15);
    EXPECT_EQ(t.node.GetActivityIndicator4WhiteRook(0, 0), 10u);
    EXPECT_EQ(t.node.GetWhiteFiguresActivityIndicator(), 10u);
    EXPECT_EQ(t.node.GetBlackFiguresActivityIndicator(), 3u);
    EXPECT_FALSE(t.node.ShouldRelaxDLPQMFirst());
    TNode rooks("7k/8/8/8/8/8/8/RRR1K3", 15);
    EXPECT_TRUE(rooks.node.ShouldRelaxDLPQMFirst());
}

// The sweeping rook's safe check (through a lone undefended black piece on the king's file,
// or from the corner square of its rank) and its attack on a black figure beside the king.
TEST(SweepingWhiteRook, SafeCheckAndAttackBesideTheKing)
{
    struct TCase {
        const char* name;
        const char* placement;
        bool check;
    } const cases[] = {
        {"through_an_undefended_knight", "4k3/8/8/4n3/8/8/8/4R2K", true},
        {"through_a_defended_knight", "4k3/8/3p4/4n3/8/8/8/4R2K", false},
        {"from_the_corner_square", "4k3/8/8/8/8/8/8/R6K", true},
        {"corner_square_guarded", "4k3/8/8/8/8/5n2/8/R6K", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 15);
        EXPECT_EQ(t.node.CanWhiteRookCheckSafelyInSweepingWhiteRook(), c.check);
    }
    // The rook goes up its file to the king's seventh rank and finds the bishop d7 there.
    const struct {
        const char* name;
        const char* placement;
        const char* rook;
        bool attack;
    } attacks[] = {
        {"open_file", "4k3/3b4/8/8/8/8/8/R6K", "a1", true},
        {"seventh_rank_guarded", "1b2k3/3b4/8/8/8/8/8/R6K", "a1", false},
        {"rook_within_a_file_of_the_king", "4k3/3b4/8/8/8/8/8/5R1K", "f1", false},
        {"way_up_blocked", "4k3/3b4/8/8/P7/8/8/R6K", "a1", false},
        {"white_piece_on_the_seventh_rank", "4k3/P2b4/8/8/8/8/8/R6K", "a1", false},
    };
    for (const auto& c : attacks) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 15);
        EXPECT_EQ(t.node.CanWhiteRookSafelyAttackBlackKingsNeighborhoodInSWR<true>((char)Sq(c.rook)), c.attack);
    }
}

}  // namespace
