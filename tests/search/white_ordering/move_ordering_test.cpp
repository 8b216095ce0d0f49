// The move orderings: Black's early verdicts and ranking bytes, White's ranking arithmetic and
// counts, reply counting on small positions, and the root ordering of key moves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/support/placement_board.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/white_ordering/move_ordering.h"
#include "chess/search/white_ordering/ordering_impl.h"
#include "chess/search/white_ordering/reply_counting_impl.h"
#include "chess/search/white_ordering/sort_indications.h"
#include "search/support/ordering_node.h"

namespace {

using test_support::SquareMove;
using TNode = test_support::TOrderingNode;

TEST(BlackMoveOrdering, VerdictsLeaveTheNodeAndTheThreadRecordAsTheyWere)
{
    struct TCase {
        const char* name;
        const char* placement;
        std::vector<TMove> moves;
        int result;
    } const cases[] = {
        {"mate_first",
         "k7/8/8/8/8/8/r5PP/7K",
         {SquareMove("a2", "a1"), SquareMove("a8", "b8"), SquareMove("a2", "b2")},
         -2},
        {"mate_middle",
         "k7/8/8/8/8/8/r5PP/7K",
         {SquareMove("a8", "b8"), SquareMove("a2", "a1"), SquareMove("a2", "b2")},
         -2},
        {"mate_last",
         "k7/8/8/8/8/8/r5PP/7K",
         {SquareMove("a8", "b8"), SquareMove("a2", "b2"), SquareMove("a2", "a1")},
         -2},
        {"all_illegal",
         "k7/8/8/8/8/8/8/RR5K",
         {SquareMove("a8", "b8"), SquareMove("a8", "b7"), SquareMove("a8", "a7")},
         0},
        {"no_moves", "k7/8/8/8/8/8/8/RR5K", {}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 14);
        TThreadInfo& info = t.node.GetThreadInfo();
        info.m_cAlmostStrictSquare = 17;
        info.m_shAlmostStrictPly = 33;
        unsigned char before[sizeof(TChessboard)];
        std::memcpy(before, &t.node, sizeof before);
        std::vector<TMove> moves = c.moves;
        bool dropped = true;
        const int r = t.node.SortBlackMoves<false, 0, true>((int)moves.size(), moves.data(), dropped);
        EXPECT_EQ(r, c.result);
        EXPECT_FALSE(dropped);
        EXPECT_EQ(info.m_nSortBlackMovesNesting, 0);
        EXPECT_EQ(info.m_cAlmostStrictSquare, 17);
        EXPECT_EQ(info.m_shAlmostStrictPly, 33);
        EXPECT_EQ(std::memcmp(before, &t.node, sizeof before), 0);
        if (c.result == 0) {
            for (const TMove& m : moves) EXPECT_EQ(m.ranking, 127);
        }
    }
}

// Far from the leaves a black check that White can meet but not survive refutes at once:
// after Qd1+ Rf1 the queen takes on f1 with mate. When White can take the checking queen the
// check is not examined further.
TEST(BlackMoveOrdering, ChecksThatMateWhateverWhiteAnswers)
{
    struct TCase {
        const char* name;
        const char* placement;
        int result;
    } const cases[] = {
        {"interposition_loses", "7k/8/8/3q4/8/5R2/6PP/7K", -2},
        {"queen_can_be_taken", "7k/8/8/3q4/8/8/6PP/R6K", 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 18);
        std::vector<TMove> moves = {SquareMove("h8", "g8"), SquareMove("d5", "d1")};
        bool dropped = false;
        EXPECT_EQ((t.node.SortBlackMoves<false, 0, true>(2, moves.data(), dropped)), c.result);
        EXPECT_EQ(t.node.GetThreadInfo().m_nSortBlackMovesNesting, 0);
    }
}

// Legal replies come first in the generator's order, the illegal ones behind them, not kept.
TEST(BlackMoveOrdering, IllegalRepliesSortBehindTheKeptOnes)
{
    TNode t("k7/8/8/8/8/8/8/1R5K", 14);
    std::vector<TMove> moves = {SquareMove("a8", "b8"), SquareMove("a8", "a7"),
                                SquareMove("a8", "b7")};
    bool dropped = false;
    const int kept = t.node.SortBlackMoves<false, 0, true>(3, moves.data(), dropped);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(moves[0], SquareMove("a8", "a7"));
    EXPECT_EQ(moves[1].ranking, 127);
    EXPECT_EQ(moves[2].ranking, 127);
}

TEST(MoveOrderingArithmetic, RankingsAndCounts)
{
    EXPECT_EQ(BlackRanking(50, 0), 126);    // 200
    EXPECT_EQ(BlackRanking(-75, 0), -128);  // -300
    EXPECT_EQ(BlackRanking(-2, -2), -10);
    EXPECT_EQ(BlackRanking(31, 2), 126);    // 126
    EXPECT_EQ(BlackRanking(31, 3), 126);    // 127 is never a ranking

    const int kept[] = {24, 25, 31, 50};
    const int counted[] = {24, 25, 25, 40};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(WhiteOrderingResult(kept[i], true, false), counted[i]) << kept[i];
        EXPECT_EQ(WhiteOrderingResult(kept[i], true, true), kept[i]) << kept[i];
        EXPECT_EQ(WhiteOrderingResult(kept[i], false, false), kept[i]) << kept[i];
    }
    // With six pieces in the longest pattern: a plain indication first, then the patterns by
    // their number of pieces.
    EXPECT_EQ(IndicationRanking(1, 6), -128);
    EXPECT_EQ(IndicationRanking(6, 6), -127);
    EXPECT_EQ(IndicationRanking(2, 6), -123);
    EXPECT_EQ(IndicationRanking(-1, 6), 125);
    EXPECT_EQ(WhiteRanking(0, 0, 0, 0), 0);
    EXPECT_EQ(WhiteRanking(40, 0, 0, 0), 125);
    EXPECT_EQ(WhiteRanking(-40, 0, 0, 0), -127);
    // A fine score pushed past a byte's reach with the base keeps its end of the list.
    EXPECT_EQ(WhiteRanking(0, 126, 5, 0), 125);
    EXPECT_EQ(WhiteRanking(0, -130, 1, 0), -127);
    EXPECT_EQ(WhiteRanking(-1, 126, 5, 0), 123);

    std::vector<TMove> list = {TMove{0, 1, 0, 0}, TMove{0, 2, 0, 127}, TMove{0, 3, 0, -1},
                               TMove{0, 4, 0, 5}};
    std::qsort(list.data(), list.size(), sizeof(TMove), TMove::answerComparer);
    std::vector<int> bytes;
    for (const TMove& m : list) bytes.push_back((unsigned char)m.ranking);
    EXPECT_EQ(bytes, (std::vector<int>{0, 5, 127, 255}));
}

// The sort of the orderings is stable by the signed ranking byte, whatever the list's length
// (the short lists and the long ones take different ways): the same order as std::stable_sort
// on random lists, with few distinct rankings and with all 256 of them, the extremes included.
TEST(MoveOrderingArithmetic, SortByRankingIsTheStableSort)
{
    unsigned seed = 12345;
    const auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    const int lengths[] = {0, 1, 2, 12, 13, 40, 64, 65, 200, 320, 512, 600};
    for (const int length : lengths)
        for (const int spread : {1, 3, 256}) {
            std::vector<TMove> list((size_t)length);
            for (int i = 0; i < length; ++i)
                list[(size_t)i] = TMove{(unsigned char)(i & 63), (unsigned char)(i >> 6), 0,
                                        (signed char)(spread == 256 ? (int)(next() & 255) - 128
                                                                    : (int)(next() % spread) * 127 - 128)};
            std::vector<TMove> expected = list;
            std::stable_sort(expected.begin(), expected.end(), TMove::rankingComparerNew);
            SortByRanking(list.data(), length);
            for (int i = 0; i < length; ++i) {
                ASSERT_EQ(list[(size_t)i].from, expected[(size_t)i].from) << length << " " << spread << " " << i;
                ASSERT_EQ(list[(size_t)i].to, expected[(size_t)i].to) << length << " " << spread << " " << i;
                ASSERT_EQ(list[(size_t)i].ranking, expected[(size_t)i].ranking) << length << " " << i;
            }
        }
}

// The light ordering near the leaves: a quiet rook move that gives up the guard of a1 lets the
// pawn on a2 promote safely and comes four points later than one that keeps the guard; a check
// comes eight points earlier.
TEST(LightWhiteOrdering, MoveThatLetsBlackPromoteSafelyComesLater)
{
    TNode t("7K/8/5k2/8/8/8/p7/1R6", 9);
    TMove moves[] = {SquareMove("b1", "b3"), SquareMove("b1", "c1"), SquareMove("b1", "f1")};
    ASSERT_EQ(t.node.SortWhiteMovesInLFQMD(3, moves), 3);
    const auto ranking = [&](const char* from, const char* to) {
        const TMove wanted = SquareMove(from, to);
        for (const TMove& m : moves)
            if (m.from == wanted.from && m.to == wanted.to) return (int)m.ranking;
        return 1000;
    };
    EXPECT_EQ(ranking("b1", "b3"), 4);
    EXPECT_EQ(ranking("b1", "c1"), 0);
    EXPECT_EQ(ranking("b1", "f1"), -8);
}

// White's ordering at a search node returns a permutation of its input with the illegal moves
// at the end, and the indicated move first.
TEST(WhiteMoveOrdering, PermutesTheMovesAndPutsTheIndicatedOneFirst)
{
    TNode t("7k/8/8/8/8/8/1R6/K7", 13);
    t.problem.m_sortIndications2.FromString("4.Rb2-b7");
    TMove moves[64];
    const int n = mate_search::GenerateWhiteMoves(t.node, moves);
    std::vector<TMove> input(moves, moves + n);
    int mate = 0;
    unsigned char best = 0;
    const int kept = t.node.SortWhiteMoves(n, moves, mate, best, false, nullptr);
    EXPECT_EQ(kept, n);
    EXPECT_EQ(mate, 0);
    EXPECT_EQ(moves[0], SquareMove("b2", "b7"));
    EXPECT_EQ(moves[0].ranking, -128);
    std::vector<TMove> output(moves, moves + n);
    std::sort(input.begin(), input.end());
    std::sort(output.begin(), output.end());
    EXPECT_EQ(input, output);
    EXPECT_EQ(t.node.GetThreadInfo().m_nSortWhiteMovesNesting, 0);
}

// White's ordering arms the lone-figure rule of the quicker-mate searches only at the problem's
// root with more than two white figures, and on return leaves the thread's flag as its caller
// had it: a ranking nested in the root's look-aheads does not end the root's rule.
TEST(WhiteMoveOrdering, LoneFigureRuleAtTheRootOnly)
{
    struct TCase {
        const char* name;
        const char* placement;
        uint16_t plies;
        bool rule;
    } const cases[] = {
        {"three figures at the root", "7k/8/8/8/8/8/8/RBN4K", 19, true},
        {"two figures and pawns at the root", "7k/8/8/8/8/8/PP6/RB5K", 19, false},
        {"three figures below the root", "7k/8/8/8/8/8/8/RBN4K", 17, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, c.plies);
        EXPECT_EQ(LoneFigureRuleAt(t.node), c.rule);
        for (const uint8_t outer : {0, 1}) {
            TMove moves[64];
            const int n = mate_search::GenerateWhiteMoves(t.node, moves);
            int mate = 0;
            unsigned char best = 0;
            t.node.GetThreadInfo().m_bLFQMLoneFigureRule = outer;
            t.node.SortWhiteMoves(n, moves, mate, best, false, nullptr);
            EXPECT_EQ(t.node.GetThreadInfo().m_bLFQMLoneFigureRule, outer);
        }
    }
}

// With the key white figure kept, the count of Black's replies drops the moves that take the
// key rook off its line below the root and puts them last at the root; a move the sort
// indications ask for stays. The criteria pass leaves the rule to the count: it keeps and ranks
// every such move. The rook a8 pins the knight b8 against the king h8: its moves down the
// a-file leave the line, the capture on b8 keeps to it.
TEST(WhiteMoveOrdering, MovesOffTheKeyFiguresLine)
{
    constexpr uint32_t count = TChessboard::SH_FINDFORCEDMATE;  // the count orders the node
    struct TCase {
        const char* name;
        const char* placement;
        uint32_t heuristics;
        bool root;
        const char* indication;
        int dropped;
        int offLineRanking;  // the ranking byte read unsigned; -1: ranked as the criteria score it
    } const cases[] = {
        {"counted_below_the_root", "Rn5k/8/8/8/8/8/8/K7", count, false, nullptr, 6, 255},
        {"counted_at_the_root", "Rn5k/8/8/8/8/8/8/KBNN4", count, true, nullptr, 0, 252},
        {"counted_indicated_below_the_root", "Rn5k/8/8/8/8/8/8/K7", count, false, "4.Ra8-a4", 5, 255},
        {"criteria_below_the_root", "Rn5k/8/8/8/8/8/8/K7", 0, false, nullptr, 0, -1},
        {"criteria_at_the_root", "Rn5k/8/8/8/8/8/8/K7", 0, true, nullptr, 0, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 13);
        if (c.root) t.node.m_nTaskPlies = 13;
        if (c.indication) t.problem.m_sortIndications2.FromString(c.indication);
        TThreadInfo& info = t.node.GetThreadInfo();
        info.m_cKeyWhiteFigure = (signed char)SquareMove("a8", "a8").from;
        info.m_cKeyWhiteFigure2 = SquareMove("b8", "b8").from;
        info.m_bKeyWhiteFigurePinned = 1;
        t.node.m_nSpecialHeuristics = TChessboard::SH_KEYWHITEFIGURE | c.heuristics;
        TMove moves[64];
        const int n = mate_search::GenerateWhiteMoves(t.node, moves);
        int mate = 0;
        unsigned char best = 0;
        const int kept = t.node.SortWhiteMoves(n, moves, mate, best, false, nullptr);
        EXPECT_EQ(info.m_bWhiteOrderingByAnswers != 0, c.heuristics == count);
        EXPECT_EQ(kept, n - c.dropped);
        for (int i = 0; i < n; ++i) {
            const TMove& m = moves[i];
            const bool offLine = m.from == SquareMove("a8", "a8").from && (m.to & 7) == 0;
            if (!offLine) continue;
            SCOPED_TRACE(i);
            if (c.offLineRanking < 0) {
                EXPECT_NE(m.ranking, 124);
                EXPECT_LT(i, kept);
            } else if (c.indication && m == SquareMove("a8", "a4")) {
                EXPECT_LT(i, kept);
            } else {
                EXPECT_EQ((unsigned char)m.ranking, c.offLineRanking);
            }
        }
    }
}

// The problem's table of preferred moves, switched on by the node's state word, puts the
// named move of the named piece first, for the black king's square it names.
TEST(WhiteMoveOrdering, PreferredMovesComeFirst)
{
    struct TCase {
        const char* name;
        uint16_t state;
        unsigned char kingSquare;
        bool first;
    } const cases[] = {
        {"table_on", 0x8000, 255, true},
        {"table_on_for_this_king", 0x8000, 63, true},
        {"table_on_for_another_king", 0x8000, 62, false},
        {"table_off", 0, 255, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t("7k/8/8/8/8/8/1R6/K7", 13);
        t.node.m_wState = c.state;
        t.problem.m_arSortSquareValues[SquareMove("b2", "b7").from] = (signed char)WR;
        t.problem.m_arSortSquares[SquareMove("b2", "b7").from] = SquareMove("b2", "b7").to;
        t.problem.m_nSortSquare = c.kingSquare;
        TMove moves[64];
        const int n = mate_search::GenerateWhiteMoves(t.node, moves);
        int mate = 0;
        unsigned char best = 0;
        t.node.SortWhiteMoves(n, moves, mate, best, false, nullptr);
        EXPECT_EQ(moves[0] == SquareMove("b2", "b7") && moves[0].ranking == -128, c.first);
    }
}

// Reply counting on positions whose answers are known.
TEST(ReplyCounting, MatesStalematesAndTheNullMove)
{
    struct TCase {
        const char* name;
        const char* placement;
        TMove move;
        short result;
        bool mate;
        int legal;
    } const cases[] = {
        {"rook_mates", "7k/8/6K1/8/8/8/8/R7", SquareMove("a1", "a8"), 0, true, 0},
        {"queen_stalemates", "7k/5K2/8/8/8/8/8/6Q1", SquareMove("g1", "g6"), 0, false, 0},
        {"queen_mates", "7k/5K2/8/8/8/8/8/6Q1", SquareMove("g1", "g7"), 0, true, 0},
        {"null_move_in_check", "k7/8/8/8/8/8/8/r6K", SquareMove("h1", "h1"), -1, false, 0},
        {"illegal", "k7/8/8/8/8/8/8/r6K", SquareMove("h1", "g1"), -1, false, 0},
        {"king_escapes", "7k/8/8/8/8/8/8/R5K1", SquareMove("a1", "a8"), 2, false, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 13);
        TChessboard::THowManyAnswersInfo info(c.move);
        const short r = t.node.HowManyAnswers<false, false, false>(info, true, false, false, false);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(info.m_bMate, c.mate);
        EXPECT_EQ(info.m_cLegalAnswers, c.legal);
    }
}

// The count makes the move as the list holds it: a move carrying the few-replies mark keeps
// the line's single-reply mark in the node after it, as the search's making of it does; an
// unmarked move clears it.
TEST(ReplyCounting, FewRepliesMarkKeepsTheSingleReplyMarkAfterTheMove)
{
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "marked" : "unmarked");
        TNode t("7k/8/8/8/8/8/8/R5K1", 13);
        t.node.m_wState2 |= TChessboard::SINGLE_REPLY_MARK;
        TMove move = SquareMove("a1", "a8");
        if (marked) move.promotion |= 0x80;
        TChessboard::THowManyAnswersInfo info(move);
        ASSERT_EQ((t.node.HowManyAnswers<false, false, false>(info, true, false, false, false)), 2);
        EXPECT_EQ((info.m_pAfterMove->m_wState2 & TChessboard::SINGLE_REPLY_MARK) != 0, marked);
    }
}

// A pawn that promotes with check answers with a pawn, not a figure: the check counts, the
// figure's check and its safety do not.
TEST(ReplyCounting, PromotionWithCheckIsAPawnAnswer)
{
    TNode t("7k/8/8/8/8/8/2p3R1/4K3", 13);
    TChessboard::THowManyAnswersInfo info(SquareMove("g2", "g3"));
    ASSERT_GT((t.node.HowManyAnswers<false, false, false>(info, true, false, false, true)), 0);
    EXPECT_TRUE(info.m_bCheckAnswer);
    EXPECT_FALSE(info.m_bFigureCheckAnswer);
    EXPECT_FALSE(info.m_bSafeCheckingAnswer);
}

// White's null move in one-colour play is judged like any other move: it loses the rook the
// bishop attacks, and nothing when the rook stands out of reach.
TEST(ReplyCounting, NullMoveThatLeavesARookHanging)
{
    struct TCase {
        const char* name;
        const char* placement;
        bool loses;
    } const cases[] = {
        {"rook_to_the_bishop", "7k/8/8/8/8/2b5/8/R6K", true},
        {"rook_out_of_reach", "7k/8/8/8/8/2b5/R7/7K", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 13);
        t.node.m_nSpecialHeuristics |= TChessboard::SH_ONECOLORPLAYPOSSIBLE;
        t.node.m_byFlags |= 1;
        TChessboard::THowManyAnswersInfo info(SquareMove("h1", "h1"));
        ASSERT_GE((t.node.HowManyAnswers<false, false, false>(info, true, false, false, false)), 0);
        EXPECT_EQ(info.m_bLosesMaterial, c.loses);
    }
}

// Nd4-b3 uncovers the queen's check along the long diagonal; Bb8-e5 blocks it, attacks the
// queen and stands guarded by the knight g4, and the queen has neither a safe check nor a gain:
// an answer that chases the checking queen from a better square. With the white king off the
// first rank the queen still checks safely from h1, and the bishop chases nothing.
TEST(ReplyCounting, ChaserOfAQueenThatChecksByDiscovery)
{
    struct TCase {
        const char* name;
        const char* placement;
        bool chased;
    } const cases[] = {
        {"queen_without_a_safe_check", "1b5k/p7/8/8/3N2n1/8/P7/Q3K3", true},
        {"queen_checks_safely_from_h1", "1b5k/p7/8/8/3N2n1/8/P3K3/Q7", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 13);
        TChessboard::THowManyAnswersInfo info(SquareMove("d4", "b3"));
        ASSERT_GT((t.node.HowManyAnswers<false, false, false>(info, true, false, false, false)), 0);
        EXPECT_EQ(info.m_bQueenChaserImproved, c.chased);
    }
}

// The deep count at the root of a long task (few answers, no check) becomes the depth-3 count
// under one-colour play and in a brute-force run.
TEST(ReplyCounting, OneColourPlayAndBruteForceGiveUpTheDeepCount)
{
    struct TCase {
        const char* name;
        bool oneColour, bruteForce;
        uint16_t depth;
    } const cases[] = {
        {"plain", false, false, 9},
        {"one_colour_play", true, false, 3},
        {"brute_force", false, true, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t("k7/8/1K6/8/8/8/8/2R5", 21);
        t.node.m_nTaskPlies = 21;
        if (c.oneColour) {
            t.node.m_nSpecialHeuristics |= TChessboard::SH_ONECOLORPLAYPOSSIBLE;
            t.node.m_byFlags |= 1;
        }
        t.problem.m_bBruteForce = c.bruteForce;
        TChessboard::THowManyAnswersInfo info(SquareMove("c1", "c2"));
        t.node.HowManyAnswers<false, false, false>(info, false, false, false, false);
        EXPECT_EQ(t.node.GetThreadInfo().m_shHowManyAnswersDepth, c.depth);
    }
}

// A bishop held by the blocked-figure rule that steps off its square counts as escaping; once
// the rule lets it step within its square's neighbourhood, the two steps next to c8 no longer
// do.
TEST(ReplyCounting, BlockedFigureToleratedWithinOneSquare)
{
    auto escaping = [](bool relaxed) {
        TNode t("2b4k/8/8/8/8/8/R7/K7", 13);
        const unsigned char c8 = 58;
        test_support::HoldOneFigure(t, c8);
        t.node.GetThreadInfo().m_bDLFURelaxed = relaxed ? 1 : 0;
        t.node.m_byMode = 2;  // no doubtful-mate stop on the first answer
        TChessboard::THowManyAnswersInfo info(SquareMove("a2", "a3"));
        t.node.HowManyAnswers<false, false, false>(info, true, false, false, false);
        return (int)info.m_cEscapingBlockedFigures;
    };
    const int strict = escaping(false);
    EXPECT_GE(strict, 4);
    EXPECT_EQ(escaping(true), strict - 2);
}

// A black pawn step opens its square to a held figure only when a black figure stands on the
// held square and attacks the pawn's square: e4-e3 frees e4 for the bishop held on d5, not for
// a black pawn kept on the list there nor for a white bishop that took the held figure.
TEST(ReplyCounting, PawnStepThatUnblocksAHeldFigure)
{
    struct TCase {
        const char* name;
        const char* placement;
        int unblocking;
    } const cases[] = {
        {"black_bishop", "7k/8/8/3b4/4p3/8/R7/K7", 1},
        {"black_pawn", "7k/8/8/3p4/4p3/8/R7/K7", 0},
        {"white_bishop", "7k/8/8/3B4/4p3/8/R7/K7", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 13);
        const unsigned char d5 = 35;
        test_support::HoldOneFigure(t, d5);
        t.node.m_byMode = 2;  // no doubtful-mate stop on the first answer
        TChessboard::THowManyAnswersInfo info(SquareMove("a2", "a3"));
        ASSERT_GT((t.node.HowManyAnswers<false, false, false>(info, true, false, false, false)), 0);
        EXPECT_GE(info.m_cPawnAnswers, 1);
        EXPECT_EQ(info.m_cUnblockingPawnAnswers, c.unblocking);
    }
}

// Few free white figures: fewer than three, or three of which one is shut in.
TEST(ReplyCounting, FewFreeWhiteFigures)
{
    struct TCase {
        const char* placement;
        bool few;
    } const cases[] = {
        {"k7/8/8/8/8/8/8/KNN5", true},
        {"k7/8/8/8/8/8/8/K1NNB3", false},
        {"k7/8/8/8/8/8/1P6/BNN1K3", true},  // the bishop on a1 behind its pawn
        {"k7/8/8/8/8/8/1P6/BNNQK3", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.placement);
        TNode t(c.placement, 13);
        EXPECT_EQ(reply_counting::FewFreeWhiteFigures(t.node), c.few);
    }
}

TEST(RootOrdering, BareBishopsOfOneColourLeaveNothingToSearch)
{
    TNode same("7k/8/8/8/8/4B3/8/K1B5", 19);
    TMove moves[64];
    const int n = mate_search::GenerateWhiteMoves(same.node, moves);
    std::vector<TMove> input(moves, moves + n);
    int out = 0;
    EXPECT_EQ(same.node.SortWhiteMoves_TopLevel(n, moves, out), 0);
    EXPECT_TRUE(std::equal(input.begin(), input.end(), moves));

    TNode both("7k/8/8/8/8/8/8/K1B2B2", 19);
    const int m = mate_search::GenerateWhiteMoves(both.node, moves);
    EXPECT_GT(both.node.SortWhiteMoves_TopLevel(m, moves, out), 0);

    // A black pawn, one held by the no-advance mark too, may block the king: it is not alone.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held pawn" : "plain pawn");
        TNode pawn("7k/7p/8/8/8/4B3/8/K1B5", 19);
        if (held) pawn.node = HoldBlackPawn(pawn.node, "h7");
        const int k = mate_search::GenerateWhiteMoves(pawn.node, moves);
        EXPECT_GT(pawn.node.SortWhiteMoves_TopLevel(k, moves, out), 0);
    }
}

// The key moves of a rook mate: illegal ones are dropped, a mate at once comes first, and an
// indicated move goes before everything else.
TEST(RootOrdering, MatesFirstAndIndicationsBeforeThem)
{
    TNode t("6k1/8/6K1/8/8/8/8/R7", 7);
    t.node.m_nTaskPlies = 7;
    TMove moves[64];
    const int n = mate_search::GenerateWhiteMoves(t.node, moves);
    int out = 0;
    const int kept = t.node.SortWhiteMoves_TopLevel(n, moves, out);
    EXPECT_LT(kept, n);  // the king's steps next to the black king
    for (int i = 0; i < kept; ++i) EXPECT_NE(moves[i], SquareMove("g6", "g7"));
    EXPECT_EQ(moves[0], SquareMove("a1", "a8"));
    EXPECT_TRUE(moves[0].promotion & 0x80);

    t.problem.m_sortIndications2.FromString("1.Ra1-a2");
    const int again = mate_search::GenerateWhiteMoves(t.node, moves);
    t.node.SortWhiteMoves_TopLevel(again, moves, out);
    EXPECT_EQ(moves[0], SquareMove("a1", "a2"));
    EXPECT_EQ(moves[1], SquareMove("a1", "a8"));
}

}  // namespace

namespace {

// White's ordering corrects the heuristics of a node reached by promotions.
TEST(WhiteMoveOrdering, HeuristicsFollowThePromotionsJustPlayed)
{
    constexpr uint32_t relieved =
        TChessboard::SH_DONTLETPROMOTEDFIGUREMOVE | TChessboard::SH_KEEPKINGWITHINEXTEDGE;
    struct TCase {
        const char* name;
        const char* fen;
        const char* line;
        uint32_t before, after;
    } const cases[] = {
        {"black_knight_promotion", "3Q4/8/8/8/8/8/1p6/k5K1 w", "1. Kg1-g2 b2-b1N", relieved, 0},
        {"safe_new_queen", "8/P7/8/4k3/8/8/7r/K7 w", "1. a7-a8Q Rh2-h3", 0,
         TChessboard::SH_SAVEQUEENROOK},
        {"attacked_new_queen", "8/P7/8/4k3/8/8/7r/K7 w", "1. a7-a8Q Rh2-h8", 0, 0},
        // A single flight square (h2) is enough while a black pawn can still move.
        {"one_flight_pawn_free", "8/P7/8/3p4/2pP4/8/5K2/7k w", "1. a7-a8Q c4-c3", 0,
         TChessboard::SH_SAVEQUEENROOK},
        {"one_flight_pawns_blocked", "8/P7/8/3p4/2pP4/8/2P2K2/7k w", "1. a7-a8Q c4-c3", 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, 5));
        TChessboard& root = *problem.GetChessboard();
        root.PrepareFindMate(9, false, nullptr);
        char line[64];
        std::snprintf(line, sizeof line, "%s", c.line);
        TChessboard* node = root.MakeMoves<true>(line, nullptr, nullptr, nullptr);
        ASSERT_NE(node, nullptr);
        node->m_byMode = 0;
        node->m_nSpecialHeuristics = c.before;
        TMove moves[64];
        const int n = mate_search::GenerateWhiteMoves(*node, moves);
        int mate = 0;
        unsigned char best = 0;
        node->SortWhiteMoves(n, moves, mate, best, false, nullptr);
        EXPECT_EQ(node->m_nSpecialHeuristics, c.after);
    }
}

// Of two mates in one the reply-count pass puts first the one it met last, whatever order the
// sort left the moves ranked 0 in.
TEST(WhiteMoveOrdering, LastMateOfTheCountFirst)
{
    const TMove a8 = SquareMove("a1", "a8"), b8 = SquareMove("b2", "b8");
    for (bool a8First : {true, false}) {
        SCOPED_TRACE(a8First);
        TNode t("7k/8/6K1/8/8/8/1R6/R7", 19);
        TMove moves[64];
        const int n = mate_search::GenerateWhiteMoves(t.node, moves);
        TMove* first = std::find(moves, moves + n, a8First ? a8 : b8);
        TMove* second = std::find(moves, moves + n, a8First ? b8 : a8);
        ASSERT_NE(first, moves + n);
        ASSERT_NE(second, moves + n);
        // The count meets the moves in the order of the array.
        if (first > second) std::swap(*first, *second);
        int mate = 0;
        unsigned char best = 0;
        t.node.SortWhiteMoves(n, moves, mate, best, false, nullptr);
        ASSERT_EQ(t.node.GetThreadInfo().m_bWhiteOrderingByAnswers, 1);
        const TMove last = a8First ? b8 : a8;
        EXPECT_EQ(moves[0].from, last.from);
        EXPECT_EQ(moves[0].to, last.to);
    }
}

// The choice between ranking by Black's answers and ranking by the criteria: no white figure,
// the knight hunt or a wish for answer counts with a single heavy piece choose the criteria;
// the forced-mate search below the root always counts answers.
TEST(WhiteMoveOrdering, PassChoice)
{
    struct TCase {
        const char* name;
        const char* placement;
        uint32_t word;
        bool preferAnswerCount;
        bool belowRoot;
        int byAnswers;
    } const cases[] = {
        {"rook", "7k/8/6K1/8/8/8/8/R7", 0, false, false, 1},
        {"pawns_only", "7k/8/6K1/8/8/8/P7/8", 0, false, false, 0},
        {"one_rook_prefers_counts", "7k/8/6K1/8/8/8/8/R7", 0, true, false, 0},
        {"two_rooks_prefer_counts", "7k/8/6K1/8/8/8/R7/R7", 0, true, false, 1},
        {"knight_hunt", "7k/8/6K1/8/8/8/8/R7", TChessboard::SH_CAPTUREKNIGHT, false, false, 0},
        {"forced_mate_below_root", "7k/8/6K1/8/8/8/P7/8", TChessboard::SH_FINDFORCEDMATE, false,
         true, 1},
        {"forced_mate_root_few_figures", "7k/8/6K1/8/8/8/8/R7", TChessboard::SH_FINDFORCEDMATE,
         false, false, 1},
        {"forced_mate_root_no_figure", "7k/8/6K1/8/8/8/P7/8", TChessboard::SH_FINDFORCEDMATE, false,
         false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 19);
        t.node.m_nSpecialHeuristics = c.word;
        if (c.belowRoot) t.node.m_nTaskPlies = 21;
        TThreadInfo& info = t.node.GetThreadInfo();
        info.m_bWhiteOrderingByAnswers = 7;
        TMove moves[64];
        const int n = mate_search::GenerateWhiteMoves(t.node, moves);
        int mate = 0;
        unsigned char best = 0;
        t.node.SortWhiteMoves(n, moves, mate, best, c.preferAnswerCount, nullptr);
        EXPECT_EQ(info.m_bWhiteOrderingByAnswers, c.byAnswers);
    }
}

// The white king's highway to the black king is given up when White's last move took a figure
// the blocked-figure rule held; a quiet last move keeps it.
TEST(WhiteMoveOrdering, HighwayDroppedAfterTakingAHeldFigure)
{
    struct TCase {
        const char* name;
        const char* whiteMove[2];
        bool kept;
    } const cases[] = {
        {"held_figure_taken", {"b1", "b2"}, false},
        {"quiet_move", {"h1", "g1"}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t("k7/8/8/8/8/8/1b6/1R5K", 19);
        TChessboard& grand = t.node;
        std::fill(std::begin(grand.m_arDLFUSquares), std::end(grand.m_arDLFUSquares), (unsigned char)255);
        grand.m_arDLFUSquares[0] = (unsigned char)(1 + 8 * 1);  // b2
        TChessboard localParent, localNode;
        TChessboard* parent = grand.MakeChildCopy(localParent);
        TMove white = SquareMove(c.whiteMove[0], c.whiteMove[1]);
        ASSERT_TRUE((parent->MakeWhiteMove<0, false, false>(white)));
        parent->m_nSpecialHeuristics |= TChessboard::SH_DONTLETFIGUREUNBLOCK;
        TChessboard* node = parent->MakeChildCopy(localNode);
        TMove black = SquareMove("a8", "a7");
        ASSERT_GT((node->MakeBlackMove<0, false, false>(black, false)), 0);
        node->m_nSpecialHeuristics |= TChessboard::SH_DONTLETFIGUREUNBLOCK;
        node->m_wState2 |= 0x4000;
        int mate = 0;
        unsigned char best = 0;
        node->SortWhiteMoves(0, nullptr, mate, best, false, nullptr);
        EXPECT_EQ((node->m_wState2 & 0x4000) != 0, c.kept);
    }
}

// A node the search reaches by a black move from a placement with Black to move, in the pass
// with special heuristics under the edge rule, as on a problem's board.
struct TAfterBlackMove {
    TNode parent;
    TChessboard local;
    TChessboard* node = nullptr;
    TAfterBlackMove(const char* placement, const char* from, const char* to) : parent(placement, 14)
    {
        node = parent.node.MakeChildCopy(local);
        TMove move = SquareMove(from, to);
        EXPECT_GT((node->MakeBlackMove<0, false, false>(move, false)), 0);
        node->m_byMode = 1;
        node->m_wState2 |= 0x4;
        node->m_nSpecialHeuristics = TChessboard::SH_KEEPKINGONTHEEDGE;
        node->m_nHeuristicsParams = node->CalcHeuristicsParams<false>();
    }
    // Orders White's (here: no) moves at the node; true when the ordering reports heuristics
    // it switched on.
    bool Order()
    {
        int mate = 0;
        unsigned char best = 0;
        bool changed = false;
        node->SortWhiteMoves(0, nullptr, mate, best, false, &changed);
        return changed;
    }
};

// The black queen steps beside its king where the bishop on d4 pins it: the ordering keeps it
// blocked from here on (rule on, the thread's list holds g7 with its square at the root, the
// switch is marked as the ordering's). Nowhere but in the outermost node ordering of a search
// below the root, with the white king out of check and the thread allowed to add figures.
TEST(WhiteMoveOrdering, BlockedFigureRuleSwitchedOnWhereTheQueenIsShutIn)
{
    constexpr const char* pinned = "7k/q7/8/8/3B4/1BK5/1R6/8";
    struct TCase {
        const char* name;
        const char* placement;
        const char* move[2];
        void (*prepare)(TAfterBlackMove&);
        bool switched;
    } const cases[] = {
        {"below_the_root", pinned, {"a7", "g7"}, [](TAfterBlackMove&) {}, true},
        {"at_the_root", pinned, {"a7", "g7"},
         [](TAfterBlackMove& t) { t.node->m_nTaskPlies = t.node->m_nPliesLeft; }, false},
        {"nested_ordering", pinned, {"a7", "g7"},
         [](TAfterBlackMove& t) { t.node->GetThreadInfo().m_nSortWhiteMovesNesting = 1; }, false},
        {"root_ordering_probe", pinned, {"a7", "g7"},
         [](TAfterBlackMove& t) { t.node->GetThreadInfo().m_bTopLevelSorted = 1; }, false},
        {"not_dynamically", pinned, {"a7", "g7"},
         [](TAfterBlackMove& t) {
             t.node->GetThreadInfo().m_nDLFUParam = 0;
             t.node->m_nHeuristicsParams = t.node->CalcHeuristicsParams<false>();
         },
         false},
        // Qe7-h7+ shuts the queen in as well, but checks the white king.
        {"white_king_in_check", "4r2k/3Qq3/7p/8/8/5B2/6R1/1K6", {"e7", "h7"},
         [](TAfterBlackMove&) {}, false},
        // The queen stood beside its king already: nothing closed in.
        {"nothing_closed_in", "7k/6q1/8/p7/3B4/1BK5/1R6/8", {"a5", "a4"}, [](TAfterBlackMove&) {},
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TAfterBlackMove t(c.placement, c.move[0], c.move[1]);
        TThreadInfo& info = t.node->GetThreadInfo();
        info.m_nDLFUCount = 0;
        c.prepare(t);
        const uint32_t word = t.node->m_nSpecialHeuristics;
        const unsigned char nesting = info.m_nSortWhiteMovesNesting;
        EXPECT_EQ(t.Order(), c.switched);
        EXPECT_EQ(info.m_nSortWhiteMovesNesting, nesting);
        EXPECT_EQ(t.node->m_nHeuristicsParams, t.node->CalcHeuristicsParams<false>());
        if (!c.switched) {
            EXPECT_EQ(t.node->m_nSpecialHeuristics, word);
            EXPECT_EQ(info.m_nDLFUCount, 0);
            EXPECT_EQ(info.m_bDLFUSetByOrdering, 0);
            continue;
        }
        EXPECT_EQ(t.node->m_nSpecialHeuristics, word | TChessboard::SH_DONTLETFIGUREUNBLOCK);
        EXPECT_EQ(info.m_bDLFUSetByOrdering, 1);
        ASSERT_EQ(info.m_nDLFUCount, 1);
        EXPECT_EQ(info.m_arDLFUSquares[0], 54);  // g7
        EXPECT_EQ(info.m_arDLFUOrigSquares[0], 48);  // a7
        EXPECT_EQ(t.node->m_arDLFUSquares[0], 54);
        EXPECT_EQ(t.node->m_arDLFUSquares[1], 255);
        EXPECT_EQ(info.m_bDLFUFromRoot, 0);
        EXPECT_EQ(info.m_shDLFUDynamicStartPlies, t.node->m_nPliesLeft);
    }
}

// After Kg7-f8 the bishop on c5 pins the queen on e7, which guards the king's new square: that
// square becomes the key square, and without a white knight the queen stays the only figure
// kept blocked (the bishop on c7 was listed too). White's three free figures keep the white
// king's march off.
TEST(WhiteMoveOrdering, KeySquareAfterTheSwitch)
{
    TAfterBlackMove t("8/2b1q1k1/8/2B4Q/2Q5/K7/8/8", "g7", "f8");
    TThreadInfo& info = t.node->GetThreadInfo();
    info.m_nDLFUCount = 0;
    info.m_chKeySquare = 255;
    const uint32_t word = t.node->m_nSpecialHeuristics;
    EXPECT_TRUE(t.Order());
    EXPECT_EQ(t.node->m_nHeuristicsParams, t.node->CalcHeuristicsParams<false>());
    EXPECT_EQ(t.node->m_wState2 & 0x4000, 0);
    EXPECT_EQ(t.parent.problem.m_nDisableScheduler.load(), 0);
    EXPECT_EQ(t.node->m_nSpecialHeuristics, word | TChessboard::SH_DONTLETFIGUREUNBLOCK | TChessboard::SH_KEYSQUARE);
    EXPECT_EQ(info.m_chKeySquare, 61);  // f8
    ASSERT_EQ(info.m_nDLFUCount, 1);
    EXPECT_EQ(info.m_arDLFUSquares[0], 52);  // e7
    EXPECT_EQ(t.node->m_arDLFUSquares[0], 52);
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(t.node->m_arDLFUSquares[i], 255);
        EXPECT_EQ(info.m_arDLFUSquares[i], 255);
    }
}

// After e6-e5 the black queen on e8 is the only blocked figure, its king on d8 keeps one
// flight square and White's queen alone is free: the rule goes on with the queen kept blocked,
// and with it the white king's march to the black king; the problem's scheduler is stopped,
// except by a thread the move scheduler started for a move other than its first.
TEST(WhiteMoveOrdering, TheKingsMarchAfterTheSwitch)
{
    enum class EThread { Own, LevelCopy, ScheduledFirstMove, ScheduledLaterMove };
    struct TCase {
        const char* name;
        EThread thread;
        int disabled;
    } const cases[] = {
        {"the search's own thread", EThread::Own, 1},
        {"a copy for a level thread", EThread::LevelCopy, 1},
        {"the scheduler's thread of its first move", EThread::ScheduledFirstMove, 1},
        {"the scheduler's thread of a later move", EThread::ScheduledLaterMove, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TAfterBlackMove t("3kq3/1P1p2Q1/P3p3/8/8/8/1K6/8", "e6", "e5");
        TThreadInfo& info = t.node->GetThreadInfo();
        info.m_nDLFUCount = 0;
        info.m_chKeySquare = 255;
        if (c.thread != EThread::Own) info.m_pParentThreadInfo = &t.parent.node.GetThreadInfo();
        if (c.thread == EThread::ScheduledFirstMove || c.thread == EThread::ScheduledLaterMove)
            info.m_shScheduledDepth = (uint16_t)(t.node->m_nPliesLeft + 1);
        if (c.thread == EThread::ScheduledFirstMove) info.m_bScheduledCopy = 1;
        const uint32_t word = t.node->m_nSpecialHeuristics;
        EXPECT_TRUE(t.Order());
        info.m_pParentThreadInfo = nullptr;
        info.m_shScheduledDepth = 0;
        info.m_bScheduledCopy = 0;
        EXPECT_EQ(t.node->m_nSpecialHeuristics, word | TChessboard::SH_DONTLETFIGUREUNBLOCK);
        EXPECT_EQ(t.node->m_nHeuristicsParams, t.node->CalcHeuristicsParams<false>());
        EXPECT_EQ(t.node->m_wState2 & 0x4000, 0x4000);
        EXPECT_EQ(t.parent.problem.m_nDisableScheduler.load(), c.disabled);
        ASSERT_EQ(info.m_nDLFUCount, 1);
        EXPECT_EQ(info.m_arDLFUSquares[0], 60);  // e8
        EXPECT_EQ(info.m_bDLFUSetByOrdering, 1);
    }
}

// After Kc7-b8 the black queen in the corner is shut in beside its king and guards the king's
// square. The white king's march does not apply yet, but after a check and Black's only answer
// it does: the switch is taken back whole, key square included.
TEST(WhiteMoveOrdering, SwitchTakenBackWhenTheMarchFollowsAForcingMove)
{
    TAfterBlackMove t("q7/ppk5/8/3N4/4Q3/8/2K5/8", "c7", "b8");
    TThreadInfo& info = t.node->GetThreadInfo();
    info.m_nDLFUCount = 0;
    info.m_chKeySquare = 255;
    const uint32_t word = t.node->m_nSpecialHeuristics;
    EXPECT_FALSE(t.Order());
    EXPECT_EQ(t.node->m_nSpecialHeuristics, word);
    EXPECT_EQ(t.node->m_nHeuristicsParams, t.node->CalcHeuristicsParams<false>());
    EXPECT_EQ(t.node->m_wState2 & 0x4000, 0);
    EXPECT_EQ(t.parent.problem.m_nDisableScheduler.load(), 0);
    EXPECT_EQ(info.m_nDLFUCount, 0);
    EXPECT_EQ(info.m_bDLFUSetByOrdering, 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(t.node->m_arDLFUSquares[i], 255);
        EXPECT_EQ(info.m_arDLFUSquares[i], 255);
    }
}

// The depth of the quick refutation at the root of a mate in twelve: the deep count for few
// answers, the quick depth, and the figures that call for more plies in the root's count.
TEST(ReplyCounting, DepthOfTheQuickRefutation)
{
    TNode root("7k/8/6K1/8/8/8/8/R7", 23);
    root.node.m_nTaskPlies = 23;
    TChessboard after = root.node;
    after.m_nPliesLeft = 22;
    bool quick = false, captured = false, promotes = false;
    unsigned char answers = 10;
    EXPECT_EQ(root.node.GetHowManyAnswersDepth<false>(&after, quick, captured, answers, -1, promotes), 255);
    answers = 11;
    EXPECT_EQ(root.node.GetHowManyAnswersDepth<false>(&after, quick, captured, answers, -1, promotes), 3);
    answers = 10;
    EXPECT_EQ(root.node.GetHowManyAnswersDepth<false>(&after, quick, captured, answers, 5, promotes), 3);
    quick = true;
    EXPECT_EQ(root.node.GetHowManyAnswersDepth<true>(&after, quick, captured, answers, -1, promotes), 1);
    promotes = true;
    EXPECT_EQ(root.node.GetHowManyAnswersDepth<true>(&after, quick, captured, answers, -1, promotes), 3);

    TNode many("rrbbk3/nn6/8/8/8/8/NN6/RRBBK3", 23);
    many.node.m_nTaskPlies = 23;
    after = many.node;
    after.m_nPliesLeft = 22;
    quick = promotes = false;
    answers = 30;
    EXPECT_EQ(many.node.GetHowManyAnswersDepth<true>(&after, quick, captured, answers, -1, promotes), 5);
    captured = true;
    EXPECT_EQ(many.node.GetHowManyAnswersDepth<true>(&after, quick, captured, answers, -1, promotes), 7);
    EXPECT_EQ(many.node.GetHowManyAnswersDepth<false>(&after, quick, captured, answers, -1, promotes), 3);
}

// Two answers survive the knight's sacrifice Ne7-g8: the king takes it (and Re8 mates) or h6.
// White's rook, knight and bishop are too many for the capture to be looked at again unless
// one of them drops out: the bishop shut in on a1 behind its stuck pawn, or standing in front
// of a defended black pawn. A capture dropped at the root is recorded as solved in 11 plies,
// one dropped deeper is not.
TEST(ReplyCounting, CapturesThatStillLoseDropOutWhenFewWhiteFiguresPlay)
{
    struct TCase {
        const char* name;
        const char* placement;
        uint16_t plies;
        int inPlay;
        bool dropped, recorded;
    } const cases[] = {
        {"bishop_free", "7k/4Nppp/8/8/8/8/1P6/B3R2K", 19, 3, false, false},
        {"bishop_shut_in", "7k/4Nppp/8/8/8/1p6/1P6/B3R2K", 19, 2, true, true},
        {"bishop_holds_pawn", "7k/4Nppp/8/8/8/2p5/3p4/3BR2K", 19, 2, true, true},
        {"below_the_root", "7k/4Nppp/8/8/8/1p6/1P6/B3R2K", 17, 2, true, false},
        // A root of more than 29 plies asks for eight moves and records the bound 15.
        {"deep_root", "7k/4Nppp/8/8/8/1p6/1P6/B3R2K", 31, 2, true, true},
    };
    const TMove pair[2] = {SquareMove("h8", "g8"), SquareMove("h7", "h6")};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, c.plies);
        if (c.plies > 19) t.node.m_nTaskPlies = c.plies;
        EXPECT_EQ(reply_counting::WhiteFiguresInPlay(t.node), c.inPlay);
        TChessboard local;
        TChessboard* after = t.node.MakeChildCopy(local);
        TMove sacrifice = SquareMove("e7", "g8");
        ASSERT_TRUE((after->MakeWhiteMove<0, false, false>(sacrifice)));
        TChessboard::THowManyAnswersInfo info(sacrifice);
        info.m_lastAnswer = pair[0];
        info.m_cFigureCaptureAnswers = 1;
        info.m_cKingAnswers = 1;
        const short r = reply_counting::DropCapturesThatStillLose(t.node, info, after, pair);
        EXPECT_EQ(r, c.dropped ? 1 : 2);
        EXPECT_EQ(info.m_lastAnswer == pair[1], c.dropped);
        EXPECT_EQ(info.m_cFigureCaptureAnswers, c.dropped ? 0 : 1);
        EXPECT_EQ(info.m_cKingAnswers, c.dropped ? 0 : 1);

        // The recorded position is the one after the capture, with the bound of the proof.
        TChessboard taken = *after;
        taken.m_arBoard[pair[0].to] = BK;
        taken.m_arBoard[pair[0].from] = 0;
        const std::vector<unsigned char> squares(taken.m_arBoard, taken.m_arBoard + 64);
        ASSERT_EQ(t.problem.m_setSolvedPositions.size(), c.recorded ? 1u : 0u);
        if (c.recorded) {
            EXPECT_EQ(*t.problem.m_setSolvedPositions.begin(),
                      std::make_pair(squares, uint16_t(c.plies > 29 ? 15 : 11)));
        }
    }
}

// A capture dropped that way takes off the record's counters what the count put on them.
// White's knight steps into a pawn's capture, after which Re8 mates, beside a second, quiet
// pawn answer. A pawn that takes and promotes was counted as the new queen, so the quiet
// pawn move stays counted; the one unblocking pawn answer the count notes stays while the
// quiet answer also opens its square to the held rook.
TEST(ReplyCounting, DroppedCaptureUndoesTheCountersItWasCountedIn)
{
    struct TCase {
        const char* name;
        const char* placement;
        TMove sacrifice, capture, quiet;
        const char* held;  // the held black figure, or none
        int pawnsBefore, unblockingBefore, pawnsAfter, unblockingAfter;
    } const cases[] = {
        {"promoting_capture", "7k/6pp/8/8/8/3N4/1p5K/4R3", SquareMove("d3", "c1"),
         TMove{SquareOf("b2"), SquareOf("c1"), 12, 0}, SquareMove("h7", "h6"), nullptr, 1, 0, 1, 0},
        {"both_unblock", "7k/1r4pp/8/8/3N4/1p6/7K/4R3", SquareMove("d4", "c2"), SquareMove("b3", "c2"),
         SquareMove("g7", "g6"), "b7", 2, 1, 1, 1},
        {"capture_alone_unblocks", "7k/6pp/8/1r6/3N4/1p6/7K/4R3", SquareMove("d4", "c2"), SquareMove("b3", "c2"),
         SquareMove("g7", "g6"), "b5", 2, 1, 1, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 17);
        if (c.held) test_support::HoldOneFigure(t, SquareOf(c.held));
        ASSERT_LE(reply_counting::WhiteFiguresInPlay(t.node), 2);
        TChessboard local;
        TChessboard* after = t.node.MakeChildCopy(local);
        TMove sacrifice = c.sacrifice;
        ASSERT_TRUE((after->MakeWhiteMove<0, false, false>(sacrifice)));
        TChessboard::THowManyAnswersInfo info(sacrifice);
        info.m_lastAnswer = c.quiet;
        info.m_cFigureCaptureAnswers = 1;
        info.m_cPawnAnswers = (unsigned char)c.pawnsBefore;
        info.m_cUnblockingPawnAnswers = (unsigned char)c.unblockingBefore;
        const TMove pair[2] = {c.capture, c.quiet};
        EXPECT_EQ(reply_counting::DropCapturesThatStillLose(t.node, info, after, pair), 1);
        EXPECT_EQ(info.m_cFigureCaptureAnswers, 0);
        EXPECT_EQ(info.m_cPawnAnswers, c.pawnsAfter);
        EXPECT_EQ(info.m_cUnblockingPawnAnswers, c.unblockingAfter);
    }
}

// The problem's solved positions: one entry per board and bound.
TEST(ReplyCounting, SolvedPositionsKeepOneEntryPerBoardAndBound)
{
    TNode t("7k/8/6K1/8/8/8/8/R7", 19);
    t.problem.AddToSolvedPositions(&t.node, 11);
    t.problem.AddToSolvedPositions(&t.node, 11);
    t.problem.AddToSolvedPositions(&t.node, 15);
    EXPECT_EQ(t.problem.m_setSolvedPositions.size(), 2u);
}

}  // namespace

