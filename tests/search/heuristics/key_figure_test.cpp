// The key white figure: White's moves that force Black to take its last move back, the rook
// that stays the key figure while the black king has only stepped off its line, the move
// filter that keeps the figure on its line, and the acceptance tests of a candidate.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/thread_info.h"
#include "search/support/ordering_node.h"
#include "support/squares.h"

namespace {

using test_support::SquareMove;
using TNode = test_support::TOrderingNode;

// White: Re1, Bc5, Kd6 (and Ba6 covering c8); Black: Ke8, Ne3 pinned on the e-file. The king
// steps to d8; White's bishop check on b6 leaves it only the way back to e8 while c8 is
// covered (the bishop's other check, on e7, is cut off by its own king).
const char* const kStepOff = "4k3/8/B2K4/2B5/8/4n3/8/4R3";
const char* const kStepOffNoCover = "4k3/8/3K4/2B5/8/4n3/8/4R3";

TEST(ForceMoveBack, ChecksThatLeaveOnlyTheWayBack)
{
    TNode t(kStepOff, 14);
    TChessboard* node = AfterBlackMove(t, "e8", "d8");
    TMove all[64];
    const unsigned char n = node->FindMoves4WhiteThatForceMoveBack<-1, 0, false, true>(all);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(all[0], SquareMove("c5", "b6"));

    // Without the cover of c8 the king has a second way out, and nothing forces it back.
    TNode u(kStepOffNoCover, 14);
    TChessboard* open = AfterBlackMove(u, "e8", "d8");
    TMove first = SquareMove("h8", "h8");
    EXPECT_EQ((open->FindMoves4WhiteThatForceMoveBack<-1, 1, false, true>(&first)), 0);
    EXPECT_EQ(first, SquareMove("h8", "h8"));  // the caller's move is untouched
    EXPECT_EQ((open->FindMoves4WhiteThatForceMoveBack<-1, 0, false, true>(all)), 0);
}

// A mating check has no reply at all and counts in every mode; a take-back that repeats the
// position of four plies before does not count where repetitions are checked.
TEST(ForceMoveBack, MatesCountAndRepetitionsDoNot)
{
    // Black: Kb8; White: Kb6, Rh1. After Kb8-a8, Rh8 mates and Ra1+ forces Kb8.
    TNode t("1k6/8/1K6/8/8/8/8/7R", 14);
    TChessboard* node = AfterBlackMove(t, "b8", "a8");
    TMove all[64];
    unsigned char n = node->FindMoves4WhiteThatForceMoveBack<-1, 0, false, true>(all);
    std::vector<TMove> found(all, all + n);
    EXPECT_EQ(found.size(), 2u);
    EXPECT_NE(std::find(found.begin(), found.end(), SquareMove("h1", "h8")), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), SquareMove("h1", "a1")), found.end());
    TMove first{};
    EXPECT_EQ((node->FindMoves4WhiteThatForceMoveBack<-2, 1, false, true>(&first)), 1);

    // The same node reached by Ra1-h1 Kb8-a8: Ra1+ Kb8 brings back the position before them.
    TNode r("1k6/8/1K6/8/8/8/8/R7", 15);
    TChessboard localWhite, localBlack;
    TChessboard* afterWhite = r.node.MakeChildCopy(localWhite);
    TMove rook = SquareMove("a1", "h1");
    ASSERT_TRUE((afterWhite->MakeWhiteMove<0, false, false>(rook)));
    TChessboard* afterBlack = afterWhite->MakeChildCopy(localBlack);
    TMove king = SquareMove("b8", "a8");
    ASSERT_GT((afterBlack->MakeBlackMove<0, false, false>(king, false)), 0);
    n = afterBlack->FindMoves4WhiteThatForceMoveBack<-1, 0, false, true>(all);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(all[0], SquareMove("h1", "h8"));
}

// After f7-f6 Bb3+ leaves Black only Rf8-f7, another piece on the square the pawn left: it
// counts as sent back while nothing black can move afterwards (the rook is pinned, the king
// boxed in by the knight), not when a black knight elsewhere can still move, and not with a
// single ply left after the reply.
TEST(ForceMoveBack, AnotherPieceOnTheVacatedSquare)
{
    struct TCase {
        const char* name;
        const char* placement;
        uint16_t plies;
        bool forced;
    } const cases[] = {
        {"nothing_black_moves_after", "5rk1/5ppp/6N1/8/B7/8/8/K7", 14, true},
        {"a_knight_moves_after", "n4rk1/5ppp/6N1/8/B7/8/8/K7", 14, false},
        {"one_ply_left", "5rk1/5ppp/6N1/8/B7/8/8/K7", 4, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, c.plies);
        TChessboard* node = AfterBlackMove(t, "f7", "f6");
        TMove all[64];
        const unsigned char n = node->FindMoves4WhiteThatForceMoveBack<-1, 0, false, true>(all);
        EXPECT_EQ(std::find(all, all + n, SquareMove("a4", "b3")) != all + n, c.forced);
    }
}

// After Kg8-h8 White's only check is Ng5-f7+, answered by the take-back or by Ne5xf7, after
// which Re8 mates. The plain mode wants nothing but the take-back; the mode that accepts a
// reply answered by a mate in one takes the check.
TEST(ForceMoveBack, ReplyAnsweredByAMateInOne)
{
    TNode t("6k1/6pp/8/4n1N1/8/8/8/K3R3", 14);
    TChessboard* node = AfterBlackMove(t, "g8", "h8");
    TMove first{};
    EXPECT_EQ((node->FindMoves4WhiteThatForceMoveBack<-1, 1, false, true>(&first)), 0);
    EXPECT_EQ((node->FindMoves4WhiteThatForceMoveBack<-2, 1, false, true>(&first)), 1);
    EXPECT_EQ(first, SquareMove("g5", "f7"));
}

// After Kb8-a8 against Kb6 and Rh1, the mode that accepts any reply White mates quickly after
// asks the quicker-mate search with the depth it would use in the search: the user's depth
// where one is set. After Kb6-c6 each reply is answered by a mate in two moves; Kb6-b5
// lets it go further and needs a longer mate.
TEST(ForceMoveBack, QuickerMateModeKeepsToTheSearchDepth)
{
    struct TCase {
        int16_t depth;
        bool c6, b5;
    } const cases[] = {{1, false, false}, {3, true, false}, {-1, true, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.depth);
        TNode t("1k6/8/1K6/8/8/8/8/7R", 14);
        t.problem.m_shLookForQuickerMateDepth = c.depth;
        TChessboard* node = AfterBlackMove(t, "b8", "a8");
        TMove all[256];
        const unsigned char n = node->FindMoves4WhiteThatForceMoveBack<2, 0, false, true>(all);
        EXPECT_EQ(std::find(all, all + n, SquareMove("b6", "c6")) != all + n, c.c6);
        EXPECT_EQ(std::find(all, all + n, SquareMove("b6", "b5")) != all + n, c.b5);
        // A rook check that leaves only the way back counts at every depth.
        EXPECT_NE(std::find(all, all + n, SquareMove("h1", "a1")), all + n);
    }
}

// Rb1-b5 beside the rook a5, walled in by its pawns, against a king boxed in by its pawns and
// the knight e7: the rook's only move takes the white rook and fails the return (although Qc8
// mates after it), unless the rook is the piece left out of the test; the pawn a6 could take
// too, but pawn replies are not looked at.
TEST(ForceMoveBack, ReturnAfterAMoveFailsOnACapture)
{
    struct TCase {
        const char* name;
        const char* leftOut;
        bool returns;
    } const cases[] = {
        {"the rook takes", nullptr, false},
        {"the rook left out, a pawn could take", "a5", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t("7k/4N1pp/p7/r7/p7/8/2Q5/1R5K", 13);
        const signed char leftOut = c.leftOut ? (signed char)Sq(c.leftOut) : (signed char)-1;
        EXPECT_EQ(t.node.CanWhitePieceReturnForcingBlackMoveBackAfter((signed char)Sq("b1"), (signed char)Sq("b5"),
                                                                      leftOut),
                  c.returns);
    }
}

// The keep-slots instance puts back the two stack slots it works in.
TEST(ForceMoveBack, KeptSlotsAreRestored)
{
    TNode t(kStepOff, 14);
    TChessboard* node = AfterBlackMove(t, "e8", "d8");
    TChessboard* slots = node->m_pStack->m_pBoards;
    slots[node->m_nPliesLeft].m_nPliesLeft = 1234;
    slots[node->m_nPliesLeft - 1].m_nPliesLeft = 4321;
    TMove first{};
    EXPECT_EQ((node->FindMoves4WhiteThatForceMoveBack<-1, 1, true, true>(&first)), 1);
    EXPECT_EQ(slots[node->m_nPliesLeft].m_nPliesLeft, 1234);
    EXPECT_EQ(slots[node->m_nPliesLeft - 1].m_nPliesLeft, 4321);
}

// The key rook stays the key figure after the king stepped off its file as long as a check
// forces the king straight back; the black-move maker drops the heuristic from the line
// otherwise, and also when fewer than three plies are left after the king's step.
TEST(KeyWhiteFigure, RookStaysKeyWhileTheKingCanBeForcedBack)
{
    struct TCase {
        const char* name;
        const char* placement;
        unsigned expected;
        bool keptOnTheLine;
        uint16_t plies = 14;
    } const cases[] = {
        {"forced_back", kStepOff, 0x100u | Sq("e1"), true},
        {"king_escapes", kStepOffNoCover, 255, false},
        // The rook has moved off its recorded square: the check still sends the king back,
        // but the figure is no longer found where the heuristic recorded it.
        {"rook_off_its_square", "4k3/8/B2K4/2B5/8/4n3/4R3/8", 255, true},
        {"three_plies_left", kStepOff, 0x100u | Sq("e1"), true, 4},
        {"one_ply_left", kStepOff, 0x100u | Sq("e1"), false, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, c.plies);
        TThreadInfo& info = t.node.GetThreadInfo();
        info.m_cKeyWhiteFigure = (signed char)Sq("e1");
        info.m_bKeyWhiteFigurePinned = 1;
        t.node.m_nSpecialHeuristics = TChessboard::SH_KEYWHITEFIGURE;
        TChessboard* node = AfterBlackMove(t, "e8", "d8");
        EXPECT_EQ(node->__GetKeyWhiteFigure(), c.expected);
        EXPECT_EQ((node->m_nSpecialHeuristics & TChessboard::SH_KEYWHITEFIGURE) != 0, c.keptOnTheLine);
        EXPECT_EQ(info.m_bKeyWhiteFigureTestRunning, 0);
    }
}

// Black: Ke8, Ne4 pinned on the e-file by the key rook e1; White: Kd6, pawns b7 and c6. After
// the king's step to d8 the rook stays the key figure (the pawn check c7 sends the king back to
// e8), and the count of White's figures that can move without making the mate doubtful leaves
// it out: White has no other figure, so none can. Without the heuristic the rook counts.
TEST(KeyWhiteFigure, SteppedOffKeyRookLeftOutOfTheFiguresThatCanMove)
{
    for (const bool key : {true, false}) {
        SCOPED_TRACE(key ? "key figure" : "no heuristic");
        TNode t("4k3/1P6/2PK4/8/4n3/8/8/4R3", 14);
        TThreadInfo& info = t.node.GetThreadInfo();
        info.m_cKeyWhiteFigure = (signed char)Sq("e1");
        info.m_bKeyWhiteFigurePinned = 1;
        t.node.m_nSpecialHeuristics = key ? static_cast<unsigned>(TChessboard::SH_KEYWHITEFIGURE) : 0u;
        TChessboard* node = AfterBlackMove(t, "e8", "d8");
        if (key) {
            ASSERT_EQ(node->__GetKeyWhiteFigure(), 0x100u | Sq("e1"));
        }
        EXPECT_EQ((node->HowManyWhiteFiguresCanMoveWithoutMateDoubtful<false, 1, true, true>(8)), key ? 0 : 1);
    }
}

// With the king stepped off the key rook's file and 8 or more plies left, the white level of
// the mate search plays nothing but the checks that force the king back. Here that is Bb6+
// alone, which does not mate in five (the king returns, and White has to start again), while
// the free search finds the mate in five. With 7 plies left the rule is off and the level
// takes the ordered moves.
TEST(KeyWhiteFigure, MateSearchPlaysOnlyTheChecksThatForceTheKingBack)
{
    struct TResult {
        int result;
        int candidates;  // the moves the white level took at the node
    };
    const auto search = [](int plies, bool keyFigure, TMove* lastTried) {
        TNode t(kStepOff, (uint16_t)(plies + 1));
        TThreadInfo& info = t.node.GetThreadInfo();
        info.m_cKeyWhiteFigure = (signed char)Sq("e1");
        info.m_bKeyWhiteFigurePinned = 1;
        t.node.m_nSpecialHeuristics = keyFigure ? (uint32_t)TChessboard::SH_KEYWHITEFIGURE : 0u;
        t.node.m_nHeuristicsParams = t.node.CalcHeuristicsParams<false>();
        t.node.m_byMode = 1;
        t.problem.m_bSafeMode = 0;
        TChessboard* node = AfterBlackMove(t, "e8", "d8");
        EXPECT_EQ(node->m_nPliesLeft, plies);
        TResult r;
        r.result = node->FindMate_WhiteMoves<false, 0, false>(false);
        // The node's children are made in the stack slot of its remaining plies.
        const TMove& last = node->m_pStack->m_pBoards[plies].m_lastMove;
        if (lastTried) *lastTried = TMove{last.from, last.to, 0, 0};
        r.candidates = info.m_arMoveCount[plies];
        return r;
    };
    TMove last{};
    const TResult keyFigure = search(9, true, &last);
    EXPECT_EQ(keyFigure.candidates, 1);
    EXPECT_EQ(last, SquareMove("c5", "b6"));
    EXPECT_NE(keyFigure.result, 1);
    const TResult free = search(9, false, nullptr);
    EXPECT_EQ(free.result, 1);
    EXPECT_GT(free.candidates, 1);
    // No node comparison: with the orderings' criteria the free search reaches its mate in
    // fewer nodes than it takes to refute Bb6+, so the counts say nothing about the rule.

    const TResult shallow = search(7, true, nullptr);
    EXPECT_GT(shallow.candidates, 1);
    EXPECT_EQ(shallow.result, 1);
}

// The key figure may slide along its line; it may leave it only when another piece of its
// kind (a rook or queen on a file, a bishop or queen on a diagonal) stays on the ray behind the
// king.
TEST(KeyWhiteFigure, MovesThatKeepTheFigureOnItsLine)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* from;
        const char* to;
        bool compliant;
        bool diagonal = false;
    } const cases[] = {
        {"slides_towards_the_king", "4k3/8/8/4b3/8/8/8/4R2K", "e1", "e3", true},
        {"slides_away", "4k3/8/8/4b3/8/8/4R3/7K", "e2", "e1", true},
        {"leaves_the_file", "4k3/8/8/4b3/8/8/8/4R2K", "e1", "d1", false},
        {"queen_stays_behind", "4k3/8/8/4b3/8/8/4R3/4Q2K", "e2", "d2", true},
        {"other_piece_moves", "4k3/8/8/4b3/8/8/8/4R2K", "h1", "g1", true},
        {"a_bishop_behind_the_rook_does_not_count", "4k3/8/8/4b3/8/8/4R3/4B2K", "e2", "d2", false},
        {"bishop_slides_along_its_diagonal", "4k3/8/2n5/8/B7/8/8/7K", "a4", "b5", true, true},
        {"bishop_leaves_its_diagonal", "4k3/8/2n5/8/B7/8/8/7K", "a4", "b3", false, true},
        {"queen_behind_the_bishop", "4k3/8/2n5/1B6/Q7/8/8/7K", "b5", "c4", true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 15);
        t.node.GetThreadInfo().m_bKeyWhiteFigurePinned = c.diagonal ? 0 : 1;
        EXPECT_EQ(t.node.IsWhiteMoveCompliantWithKeyWhiteFigureHeuristics((signed char)Sq(c.from),
                                                                          SquareMove(c.from, c.to)),
                  c.compliant);
    }
}

// Two major figures beside the king: queens count whatever they attack, rooks when they reach
// the square in one safe move that keeps to a pin, answers a check and never lands on a white
// piece.
TEST(KeyWhiteFigure, TwoMajorFiguresAndTheRooksReach)
{
    {
        TNode t("4k3/8/8/8/8/8/8/K2Q4", 15);
        EXPECT_FALSE(t.node.CanTwoMajorFiguresAttack(0, 7));
        TNode u("4k3/8/8/8/8/8/8/K2Q3Q", 15);
        EXPECT_TRUE(u.node.CanTwoMajorFiguresAttack(0, 7));
    }
    struct TCase {
        const char* name;
        const char* placement;
        const char* rook;
        const char* target;
        bool reaches;
    } const cases[] = {
        {"corner_on_its_file", "7k/8/8/8/8/8/8/KR6", "b1", "h7", true},
        {"both_corners_hold_white_pieces", "7k/1N6/8/8/8/8/8/KR5N", "b1", "h7", false},
        {"file_blocked_rank_corner_serves", "7k/8/8/8/8/8/1n6/KR6", "b1", "h7", true},
        {"pinned_off_its_line", "7k/8/8/8/8/8/8/KR5r", "b1", "g7", false},
        {"pinned_along_its_line", "7k/8/8/8/8/8/8/KR4r1", "b1", "g3", true},
        // The bishop e4 could take the rook on either corner, b7 or h1.
        {"corners_black_could_take", "7k/8/8/8/4b3/8/8/KR6", "b1", "h7", false},
        // In check from the bishop d4 only the corner on the checker's square serves.
        {"in_check_takes_the_checker", "k7/8/8/8/3b3R/8/8/K7", "h4", "d7", true},
        {"in_check_no_corner_answers_it", "k7/8/8/8/3b3R/8/8/K7", "h4", "e7", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 15);
        const unsigned char rook = Sq(c.rook);
        EXPECT_EQ(t.node.CanWhiteRookAttack((signed char)(rook & 7), (signed char)(rook >> 3), (signed char)Sq(c.target)),
                  c.reaches);
    }
}

// A rook's pin is not needed when two major figures can take over next to the king across its
// line on a square Black does not hold; a bishop candidate is judged by the capture test alone.
TEST(KeyWhiteFigure, CandidatesWorthKeeping)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* figure;
        const char* pinned;
        bool keep;
    } const cases[] = {
        {"two_rooks_take_over_on_f8", "4k3/8/8/4b3/8/8/3R4/4R2K", "e1", "e5", false},
        {"lone_rook", "4k3/8/8/4b3/8/8/8/4R2K", "e1", "e5", true},
        // f8 covered by the knight g6 is no square to take over; covered by it only while the
        // bishop h5 pins it to the king, it is.
        {"f8_covered_by_a_knight", "4k3/8/6n1/4b3/8/8/3R4/4R2K", "e1", "e5", true},
        {"f8_covered_by_a_knight_the_bishop_pins", "4k3/8/6n1/4b2B/8/8/3R4/4R2K", "e1", "e5", false},
        {"bishop_beside_two_rooks", "7k/8/5n2/8/3B4/8/8/KR1R4", "d4", "f6", true},
        {"bishop_taken_for_nothing", "7k/8/5n2/8/3B4/8/4n3/K7", "d4", "f6", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 15);
        EXPECT_EQ(t.node.ShouldSetKeyWhiteFigure((signed char)Sq(c.figure), (signed char)Sq(c.pinned)), c.keep);
    }
}

// Black's last move put the pinned bishop's only defender onto the key line between the
// bishop and the king; with a second defender of the bishop it is no such replacement, nor
// when the defender steps onto the line between the rook and the bishop.
TEST(KeyWhiteFigure, ReplacementOfThePinnedFiguresDefender)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* from;
        const char* to;
        bool replacement;
    } const cases[] = {
        {"only_defender_steps_in", "4k3/8/2n5/4b3/8/8/8/4R2K", "c6", "e7", true},
        {"second_defender", "4k3/8/2np4/4b3/8/8/8/4R2K", "c6", "e7", false},
        {"defender_below_the_bishop", "4k3/8/8/4b3/2n5/8/8/4R2K", "c4", "e3", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 14);
        TThreadInfo& info = t.node.GetThreadInfo();
        info.m_cKeyWhiteFigure = (signed char)Sq("e1");
        info.m_cKeyWhiteFigure2 = Sq("e5");
        info.m_bKeyWhiteFigurePinned = 1;
        t.node.m_nSpecialHeuristics = TChessboard::SH_KEYWHITEFIGURE;
        TChessboard* node = AfterBlackMove(t, c.from, c.to);
        EXPECT_EQ(node->IsItReplacementOfPinnedInKeyWhiteFigure(), c.replacement);
    }
}

}  // namespace
