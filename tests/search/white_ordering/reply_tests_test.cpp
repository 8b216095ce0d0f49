// The tests the move orderings ask about a move or a line: tempo-loss repetitions, improved black
// figures, pawns that promote next with check, safe mate threats, and the closing of a count
// whose single survivor leads into a forcing line of the root.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chess/registers/temporary/register_keys.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "search/support/mate_problem.h"

namespace {

TMove M(const char* from, const char* to)
{
    return TMove{(unsigned char)((from[0] - 'a') + 8 * (from[1] - '1')),
                 (unsigned char)((to[0] - 'a') + 8 * (to[1] - '1')), 0, 0};
}

// A mate problem on `fen` (White to move) with the line played from its root.
struct TReplyLine {
    TProblem problem;
    TChessboard* root = nullptr;
    TChessboard* node = nullptr;
    TReplyLine(const char* fen, int moves, const char* line)
    {
        EXPECT_TRUE(test_support::SetUpMateProblem(problem, fen, moves));
        root = problem.GetChessboard();
        root->PrepareFindMate((uint16_t)(2 * moves - 1), false, nullptr);
        root->m_nSpecialHeuristics = 0;
        node = root;
        if (*line) {
            char text[128];
            std::snprintf(text, sizeof text, "%s", line);
            node = root->MakeMoves<true>(text, nullptr, nullptr, nullptr);
        }
        EXPECT_NE(node, nullptr);
    }
};

TEST(ReplyTests, TempoLossRepetitions)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* line;
        int stipulation;  // plies of the problem's task when it is cut short; 0 keeps it
        uint16_t result;
    } const cases[] = {
        // White's king walks a triangle while Black's goes there and back: the board of the
        // root returns with Black to move.
        {"triangle", "7k/8/8/8/8/8/8/R6K w", "1. Kh1-g1 Kh8-g8 2. Kg1-g2 Kg8-h8 3. Kg2-h1", 0, 11},
        {"earlier_node_beyond_the_task", "7k/8/8/8/8/8/8/R6K w",
         "1. Kh1-g1 Kh8-g8 2. Kg1-g2 Kg8-h8 3. Kg2-h1", 9, 0},
        {"plain_repetition_is_no_tempo_loss", "7k/8/8/8/8/8/8/R6K w",
         "1. Kh1-g1 Kh8-g8 2. Kg1-h1 Kg8-h8", 0, 0},
        {"pawn_move_in_the_line", "7k/8/8/8/8/8/P7/R6K w",
         "1. a2-a3 Kh8-g8 2. Kh1-g1 Kg8-h8 3. Kg1-h1", 0, 0},
        {"nine_quiet_plies", "7k/8/8/8/8/8/8/R6K w",
         "1. Ra1-a2 Kh8-g8 2. Ra2-a3 Kg8-f8 3. Ra3-a4 Kf8-e8 4. Ra4-a5 Ke8-d8 5. Ra5-a6", 0, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TReplyLine t(c.fen, 6, c.line);
        ASSERT_NE(t.node, nullptr);
        if (c.stipulation) t.problem.m_nHalfMoves = (uint16_t)c.stipulation;
        EXPECT_EQ(t.node->CheckPositionRepetitionTempoLoss(), c.result);
    }
}

TEST(ReplyTests, ImprovedBlackFigures)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* line;
        bool improved;
    } const cases[] = {
        {"knight_to_a_protected_square", "n7/2k5/8/8/8/8/8/K7 w", "1. Ka1-a2 Na8-b6", true},
        {"knight_from_a_protected_square", "n7/1k6/8/8/8/8/8/K7 w", "1. Ka1-a2 Na8-b6", false},
        {"bishop_opens_its_diagonals", "8/8/8/8/8/4k3/8/K6b w", "1. Ka1-a2 Bh1-f3", true},
        {"bishop_to_an_unprotected_square", "8/8/8/8/8/k7/8/K6b w", "1. Ka1-b1 Bh1-f3", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TReplyLine t(c.fen, 4, c.line);
        ASSERT_NE(t.node, nullptr);
        EXPECT_EQ(t.node->HasBlackFigureImprovedItsPosition(), c.improved);
    }
}

// A pawn on a7 whose promotion square only the black king next to it attacks: the promotion
// gives check only when White covers a8 as well.
TEST(ReplyTests, PawnThatPromotesNextWithCheck)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool ready;
    } const cases[] = {
        {"rook_behind_the_pawn", "1k6/8/P7/8/8/8/8/R6K w", true},
        {"bishop_covers_the_square", "1k6/8/P7/1N6/4B3/8/8/7K w", true},
        {"square_open_to_the_king", "1k6/8/P7/1N6/8/8/8/7K w", false},
        {"king_off_the_line", "8/3k4/P7/1N6/4B3/8/8/7K w", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TReplyLine t(c.fen, 4, "1. a6-a7");
        ASSERT_NE(t.node, nullptr);
        EXPECT_EQ(t.node->IsMoveByWhitePawnReadyToPromoteWithCheck(), c.ready);
    }
}

// White's safe threats: the rook's mate on the back rank and its quiet move to the seventh,
// after which Black has only king moves that do not allow a mate at once.
TEST(ReplyTests, SafeMateThreats)
{
    TMove moves[64];
    TReplyLine rook("6k1/8/6K1/8/8/8/8/1R6 w", 4, "");
    EXPECT_EQ((rook.node->CanWhiteSafelyThreatMate<0, false, true, 0, 0>(nullptr)), 1);
    const int n = rook.node->CanWhiteSafelyThreatMate<1, false, false, 2, 0>(moves);
    const std::vector<TMove> found(moves, moves + n);
    EXPECT_NE(std::find(found.begin(), found.end(), M("b1", "b8")), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), M("b1", "b7")), found.end());

    TReplyLine kings("k7/8/8/8/8/8/8/K7 w", 4, "");
    EXPECT_EQ((kings.node->CanWhiteSafelyThreatMate<0, false, true, 0, 0>(nullptr)), 0);
    EXPECT_EQ((kings.node->CanWhiteSafelyThreatMate<1, false, false, 2, 0>(moves)), 0);

    // A double check counts for the second form only when it mates: Nxd6 leaves the king d8,
    // unless the bishop on a5 holds it.
    struct TDouble {
        const char* name;
        const char* fen;
        bool counted;
    } const doubles[] = {
        {"king_steps_aside", "4kn2/3p4/3n4/8/4N3/8/PPP5/4R2K w", false},
        {"double_check_mates", "4kn2/3p4/3n4/B7/4N3/8/PPP5/4R2K w", true},
    };
    for (const TDouble& c : doubles) {
        SCOPED_TRACE(c.name);
        TReplyLine t(c.fen, 4, "");
        const int k = t.node->CanWhiteSafelyThreatMate<1, false, false, 2, 0>(moves);
        const std::vector<TMove> listed(moves, moves + k);
        EXPECT_EQ(std::find(listed.begin(), listed.end(), M("e4", "d6")) != listed.end(), c.counted);
    }
}

// Material given away: a rook left to a bishop far from the black king is a plain loss, a
// rook on a square nobody attacks loses nothing, and neither is a sacrifice.
TEST(ReplyTests, MaterialGivenAway)
{
    struct TCase {
        const char* name;
        TMove move;
        bool loses;
    } const cases[] = {
        {"rook_to_the_bishop", M("a1", "a5"), true},
        {"rook_to_a_free_square", M("a1", "a3"), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TReplyLine t("7k/8/8/8/8/2b5/8/R6K w", 4, "");
        TChessboard local;
        TChessboard* after = t.node->MakeChildCopy(local);
        TMove made = c.move;
        ASSERT_TRUE((after->MakeWhiteMove<0, false, false>(made)));
        TChessboard::THowManyAnswersInfo info(c.move);
        info.m_pAfterMove = after;
        TMove judged = c.move;
        t.node->DoesItLookLikeSacrifice(info, judged, after);
        EXPECT_EQ(info.m_bLosesMaterial, c.loses);
        EXPECT_FALSE(info.m_bSacrifice);
    }
}

// A capture next to the black king on the second rank: Rc7xc2 gives the rook for the knight,
// and with the white king holding c1 no black pawn runs free on the c-file. The pawn b3 that
// takes back, free down the b-file, makes the capture a sacrifice; the pawn d3 in its place,
// held by the king, does not.
TEST(ReplyTests, CaptureBesideAFreePawnOnTheSecondRank)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool sacrifice;
    } const cases[] = {
        {"free_pawn_beside", "8/2R5/7Q/7N/8/1p6/k1n5/3K3B w", true},
        {"held_pawn_beside", "8/2R5/7Q/7N/8/3p4/k1n5/3K3B w", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TReplyLine t(c.fen, 4, "");
        const TMove capture = M("c7", "c2");
        TChessboard local;
        TChessboard* after = t.node->MakeChildCopy(local);
        TMove made = capture;
        ASSERT_TRUE((after->MakeWhiteMove<0, false, false>(made)));
        TChessboard::THowManyAnswersInfo info(capture);
        info.m_pAfterMove = after;
        TMove judged = capture;
        t.node->DoesItLookLikeSacrifice(info, judged, after);
        EXPECT_EQ(info.m_bSacrifice, c.sacrifice);
    }
}

// At White's second move a single surviving answer that reaches a board of the root's forcing
// lines counts 32; elsewhere it counts 1. The root's count collects the boards White forces
// after such an answer.
TEST(ReplyTests, SingleAnswerIntoAForcingLine)
{
    TReplyLine t("6k1/8/8/5K2/8/8/8/R7 w", 5, "1. Kf5-f6 Kg8-h8");
    ASSERT_NE(t.node, nullptr);
    ASSERT_EQ(t.node->m_nPliesLeft + 2, t.node->m_nTaskPlies);
    TChessboard::THowManyAnswersInfo info(M("a1", "a7"));
    EXPECT_EQ((t.node->HowManyAnswers<false, false, false>(info, true, false, false, false)), 1);
    EXPECT_EQ(info.m_lastAnswer, M("h8", "g8"));

    TChessboardRegisterItem__<true> board;
    std::memcpy(board.m_arBoard, t.node->m_arBoard, 64);
    board.m_arBoard[0] = 0;   // the rook on a7, the black king on g8
    board.m_arBoard[48] = WR;
    board.m_arBoard[63] = 0;
    board.m_arBoard[62] = BK;
    t.problem.m_setForcingBoards.insert(board);
    TChessboard::THowManyAnswersInfo again(M("a1", "a7"));
    EXPECT_EQ((t.node->HowManyAnswers<false, false, false>(again, true, false, false, false)), 32);

    TChessboard::THowManyAnswersInfo collected(M("a1", "a7"));
    EXPECT_EQ((t.node->HowManyAnswers<false, false, false>(collected, true, false, true, false)), 32);
    ASSERT_NE(collected.m_pForcingBoards, nullptr);
    delete collected.m_pForcingBoards;
}

// How freely a rook holds its lines: one undefended black piece leaves a rank free, a second
// one or a white king or bishop closes the line, a black piece defended once closes the file
// behind it or, without a partner, the file itself, and a partner on file a comes before one
// on file h.
TEST(ReplyTests, RookOnFreeLines)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* rook;
        int bits;
    } const cases[] = {
        {"lone_knight_on_the_rank", "7k/8/8/8/R3n3/8/8/K7 w", "a4", 3},
        {"second_black_piece_on_the_rank", "7k/8/8/8/R1p1n3/8/8/K7 w", "a4", 2},
        {"white_bishop_on_the_file", "7k/8/B7/8/R3n3/8/8/K7 w", "a4", 1},
        {"lower_piece_defended_once", "8/7k/3n4/8/2p5/3n4/8/K2R4 w", "d1", 1},
        {"upper_piece_defended_once_alone", "8/4p2k/3n4/8/8/3n4/8/K2R4 w", "d1", 1},
        {"upper_piece_defended_once_with_partner", "3R4/4p2k/3n4/8/8/3n4/8/K2R4 w", "d1", 11},
        {"partner_on_file_a_first", "6k1/8/8/1b6/R2R3R/8/8/K7 w", "d4", 23},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TReplyLine t(c.fen, 4, "");
        const char file = (char)(c.rook[0] - 'a'), rank = (char)(c.rook[1] - '1');
        EXPECT_EQ((t.node->IsRookOnFreeLine<3, true>(file, rank)), c.bits);
    }
}

// The rook holds d1 between black pawns on b3 and f3: the king's step down next to the black
// king on the fifth rank is worth less than its step aside, and a capture is scored by the
// rules every move shares only. With the kings face to face on the d-file the rook's step back
// to d1 comes later while a black pawn can still move safely (f3-f2), and earlier when the
// bishops c1 and g1 guard b2 and f2: a pawn that can only step onto a guarded square counts as
// held.
TEST(ReplyTests, TwoAdvancedPawnsWithTheRook)
{
    struct TCase {
        const char* name;
        const char* fen;
        TMove move;
        int coarse, fine;
    } const cases[] = {
        {"king_steps_down", "8/8/8/2k5/8/1p1K1p2/8/3R4 w", M("d3", "d2"), 5, 4},
        {"king_steps_aside", "8/8/8/2k5/8/1p1K1p2/8/3R4 w", M("d3", "e3"), 0, 8},
        {"king_takes_a_knight", "8/8/8/2k5/8/1p1K1p2/3n4/3R4 w", M("d3", "d2"), 0, 2},
        {"rook_back_pawn_moves", "8/8/8/3k4/8/1p1K1p2/3R4/2B5 w", M("d2", "d1"), -3, 0},
        {"rook_back_pawns_held", "8/8/8/3k4/8/1p1K1p2/3R4/2B3B1 w", M("d2", "d1"), -9, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TReplyLine t(c.fen, 4, "");
        TChessboard local;
        TChessboard* child = t.node->MakeChildCopy(local);
        TMove made = c.move;
        ASSERT_TRUE((child->MakeWhiteMove<0, false, false>(made)));
        signed char coarse = 0, fine = 0;
        const unsigned char middle = 3;
        t.node->SortWhiteMoves_CaptureTwoAdvancedBlackPawnsWithRookPosType(child, coarse, fine, middle, c.move);
        EXPECT_EQ(coarse, c.coarse);
        EXPECT_EQ(fine, c.fine);
    }
}

}  // namespace
