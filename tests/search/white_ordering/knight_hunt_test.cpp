// The knight hunt at the root of White's ordering: when it runs, the depths it tries, the move
// it hands back, and what it leaves behind (the thread record and the problem's register, also
// when the hunt fails with an error).

#include "chess/search/white_ordering/knight_hunt.h"

#include <gtest/gtest.h>


#include "board/support/placement_board.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "search/support/ordering_node.h"

namespace {

using B = TChessboard;
using test_support::SquareMove;
using TNode = test_support::TOrderingNode;

// A lone white rook against a knight, no black pawn.
constexpr const char* kHunt = "7k/8/8/3n4/8/8/8/R5K1";

// The hunt at depths 1, 3, ... hands back the first move of a line that wins the knight and
// mates, or a null move; afterwards the hunt's flag and depth record are cleared, the
// parameters are those of the node again, and the problem's register holds what it held
// before (what the hunt stored went to a register of its own).
TEST(KnightHunt, MoveAndWhatTheHuntLeavesBehind)
{
    struct TCase {
        const char* name;
        const char* placement;
        uint16_t plies;
        const char* from;  // null: nothing found
        const char* to;
    } const cases[] = {
        // The queen takes the loose knight and mates with the king close by.
        {"loose_knight", "7k/8/5K2/8/8/8/8/n1Q5", 9, "c1", "a1"},
        // The rook is no match for a knight beside its king within three moves.
        {"nothing_found", "8/8/8/8/8/8/1n5R/k6K", 5, nullptr, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, c.plies);
        t.node.m_nTaskPlies = c.plies;
        t.node.m_nSpecialHeuristics = B::SH_CAPTUREKNIGHT;
        t.node.m_nHeuristicsParams = t.node.CalcHeuristicsParams<false>();
        const uint32_t params = t.node.m_nHeuristicsParams;
        TThreadInfo& info = t.node.GetThreadInfo();
        unsigned char kept[64] = {};
        kept[7] = WK;
        kept[56] = BK;
        t.problem.m_tempRegister.SetBucketCount(16384);
        t.problem.m_tempRegister.Insert<true>(9, kept, true);
        const uint32_t before = t.problem.m_tempRegister.GetElementsCount();
        ASSERT_EQ(before, 1u);

        ASSERT_TRUE(ShouldHuntKnightAtRoot(t.node));
        const TMove move = HuntKnightAtRoot(t.node);
        if (c.from) {
            EXPECT_EQ(move, SquareMove(c.from, c.to));
        } else {
            EXPECT_TRUE(move.IsNull());
        }
        EXPECT_EQ(info.m_bCaptureKnightParam, 0);
        EXPECT_EQ(info.m_shCaptureKnightPlyBase, 0);
        EXPECT_EQ(info.m_shCaptureKnightDepth, 0);
        EXPECT_EQ(t.node.m_nHeuristicsParams, params);
        EXPECT_EQ(t.problem.m_tempRegister.GetElementsCount(), before);
        EXPECT_EQ(t.problem.m_tempRegister.IsMate(9, kept, 0, 0), 1);
    }
}

// One level of the search at depth 1: only a capture of the knight that keeps the piece and
// after which the mate search proves the mate counts; a square a black pawn attacks never
// keeps it, even when White covers it, and one the black king attacks keeps it only when
// White covers it.
TEST(CaptureKnightSearch, SafeCapturesAtDepthOne)
{
    struct TCase {
        const char* name;
        const char* placement;
        uint16_t plies;
        signed char result;
    } const cases[] = {
        {"loose_knight", "7k/8/5K2/8/8/8/8/n1Q5", 9, 1},
        {"pawn_guards_it", "7k/8/5K2/8/8/8/1p6/n1Q5", 9, 0},
        {"pawn_guards_it_white_covers", "7k/8/5K2/8/8/8/1p6/nRQ5", 9, 0},
        {"king_guards_it", "4K3/8/8/8/8/8/6k1/Q6n", 9, 0},
        {"king_guards_it_white_covers", "4K3/7R/8/8/8/8/6k1/Q6n", 9, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, c.plies);
        t.node.m_nTaskPlies = (uint16_t)(c.plies + 2);
        TThreadInfo& info = t.node.GetThreadInfo();
        info.m_bCaptureKnightParam = 1;
        t.node.m_nHeuristicsParams = t.node.CalcHeuristicsParams<false>();
        TMove move{0, 0, 0, 0};
        EXPECT_EQ(t.node.CaptureKnight_WhiteMoves(1, move, true), c.result);
        if (c.result == 1) {
            EXPECT_EQ(t.node.m_arBoard[move.from] & WHITE, WHITE);
            EXPECT_EQ(t.node.m_arBoard[move.to], BN);
        }
    }
}

// The search plays White's candidates as ordered: at the root the ordering marks the capture
// c1xa1 as leaving Black at most one answer, and the position after it keeps the line's forcing
// marker; below the root a short search keeps the generation order, whose moves are unmarked.
TEST(CaptureKnightSearch, TheMoveAsOrderedKeepsTheForcingMarker)
{
    struct TCase {
        const char* name;
        uint16_t taskPlies;
        bool kept;
    } const cases[] = {{"root", 9, true}, {"below_root", 11, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t("7k/8/5K2/8/8/8/8/n1Q5", 9);
        t.node.m_nTaskPlies = c.taskPlies;
        t.node.m_nSpecialHeuristics = B::SH_CAPTUREKNIGHT;
        t.node.GetThreadInfo().m_bCaptureKnightParam = 1;
        t.node.m_nHeuristicsParams = t.node.CalcHeuristicsParams<false>();
        t.node.m_wState2 |= 0x4;
        TMove move{0, 0, 0, 0};
        ASSERT_EQ(t.node.CaptureKnight_WhiteMoves(1, move, true), 1);
        EXPECT_EQ(move, SquareMove("c1", "a1"));
        const TChessboard& after = t.node.m_pStack->m_pBoards[t.node.m_nPliesLeft];
        EXPECT_EQ(after.m_lastMove.to, SquareMove("c1", "a1").to);
        EXPECT_EQ((after.m_wState2 & 0x4) != 0, c.kept);
    }
}

// The black level plays the replies as ordered too: Black's only reply, Kh7-g6 off the edge,
// gets the exception of two moves from the doubtful-mate check in the ordering, and the
// position after it carries the exception on its line.
TEST(CaptureKnightSearch, TheReplyAsOrderedKeepsTheEdgeException)
{
    TNode t("R7/R5nk/8/6P1/8/8/8/K7", 10);
    t.node.m_nSpecialHeuristics = B::SH_CAPTUREKNIGHT | B::SH_KEEPKINGONTHEEDGE;
    TThreadInfo& info = t.node.GetThreadInfo();
    info.m_bCaptureKnightParam = 1;
    info.m_bKeepKingOnEdgeStrict = 0;
    info.m_shEdgeD = 2;
    info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = 4;
    info.m_arEdgeParams[RELAX_EXT_EDGE_ONLY] = 0;
    t.node.m_nHeuristicsParams = t.node.CalcHeuristicsParams<false>();
    t.node.CaptureKnight_BlackMoves(1, true);
    const TChessboard& after = t.node.m_pStack->m_pBoards[t.node.m_nPliesLeft];
    ASSERT_EQ(after.m_lastMove, SquareMove("h7", "g6"));
    EXPECT_NE(after.m_wState2 & 0x100, 0);
}

// The ordering of White's candidates may change the node's heuristics, and they stay changed:
// two plies after White's promotion b8=Q the ordering keeps the new queen (the word and its
// parameters change together), also inside the hunt below the root. Only at the root does the
// hunt take its own bit off the word for the ordering, and it puts the bit back afterwards.
// A stop ends the search at its first candidate, once the ordering has run.
TEST(CaptureKnightSearch, WhatTheOrderingChangesInTheHeuristicsStays)
{
    struct TCase {
        const char* name;
        bool belowRoot;
        uint32_t wordAfter;
    } const cases[] = {
        {"root", false, B::SH_CAPTUREKNIGHT},
        {"below_root", true, B::SH_CAPTUREKNIGHT | B::SH_SAVEQUEENROOK},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t("8/1P6/8/7k/8/8/8/n1K5", 19);
        t.node.m_nSpecialHeuristics = B::SH_CAPTUREKNIGHT;
        t.node.GetThreadInfo().m_bCaptureKnightParam = 1;
        t.node.m_nHeuristicsParams = t.node.CalcHeuristicsParams<false>();
        TChessboard* hunted = &t.node;
        TChessboard promotedLocal, answeredLocal;
        if (c.belowRoot) {
            TChessboard* promoted = t.node.MakeChildCopy(promotedLocal);
            TMove promotion{SquareOf("b7"), SquareOf("b8"), PT_QUEEN, 0};
            ASSERT_TRUE((promoted->MakeWhiteMove<0, false, false>(promotion)));
            hunted = promoted->MakeChildCopy(answeredLocal);
            TMove answer = SquareMove("h5", "h4");
            ASSERT_GT((hunted->MakeBlackMove<0, false, false>(answer, false)), 0);
        }
        t.problem.m_shStopThread = TProblem::ALL_THREADS;
        t.problem.m_nStopLevel = 3;
        TMove move{0, 0, 0, 0};
        EXPECT_EQ(hunted->CaptureKnight_WhiteMoves(11, move, true), 0);
        EXPECT_EQ(hunted->m_nSpecialHeuristics, c.wordAfter);
        EXPECT_EQ(hunted->m_nHeuristicsParams, hunted->CalcHeuristicsParams<false>());
    }
}

// White's ordering runs the hunt only where it applies: at the root, with the heuristic on, a
// single white figure against a black knight without black pawns, no hunt already running and
// the default heuristics not being worked out. The ordering itself makes no move on the
// problem's node count; the hunt's search does.
TEST(KnightHunt, WhiteOrderingRunsItOnlyWhereItApplies)
{
    struct TCase {
        const char* name;
        const char* placement;
        uint32_t word;
        bool belowRoot;
        bool running;
        bool defaults;
        bool hunts;
    } const cases[] = {
        {"applies", "7k/8/5K2/8/8/8/8/n1Q5", B::SH_CAPTUREKNIGHT, false, false, false, true},
        {"heuristic_off", kHunt, 0, false, false, false, false},
        {"below_root", kHunt, B::SH_CAPTUREKNIGHT, true, false, false, false},
        {"black_pawn", "7k/p7/8/3n4/8/8/8/R5K1", B::SH_CAPTUREKNIGHT, false, false, false, false},
        {"two_white_figures", "7k/8/8/3n4/8/8/8/RB4K1", B::SH_CAPTUREKNIGHT, false, false, false, false},
        {"no_black_knight", "7k/8/8/3b4/8/8/8/R5K1", B::SH_CAPTUREKNIGHT, false, false, false, false},
        {"hunt_running", kHunt, B::SH_CAPTUREKNIGHT, false, true, false, false},
        {"default_heuristics", kHunt, B::SH_CAPTUREKNIGHT, false, false, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 19);
        t.node.m_nSpecialHeuristics = c.word;
        if (c.belowRoot) t.node.m_nTaskPlies = 21;
        TThreadInfo& info = t.node.GetThreadInfo();
        info.m_bCaptureKnightParam = c.running;
        info.m_bDefaultHeuristicsRun = c.defaults;
        TMove moves[64];
        const int n = mate_search::GenerateWhiteMoves(t.node, moves);
        int mate = 0;
        unsigned char best = 0;
        const uint64_t nodes = t.problem.m_nNodesTotal.load();
        t.node.SortWhiteMoves(n, moves, mate, best, false, nullptr);
        EXPECT_EQ(t.problem.m_nNodesTotal.load() > nodes, c.hunts);
        EXPECT_EQ(info.m_bCaptureKnightParam, c.running);
    }
}

// A black pawn held by the no-advance mark, which the piece counts leave out, is a black pawn
// all the same: the rook does not hunt the knight beside it.
TEST(KnightHunt, AHeldBlackPawnIsABlackPawn)
{
    for (const char* held : {(const char*)nullptr, "a7"}) {
        SCOPED_TRACE(held ? held : "no pawn");
        TNode t(held ? "7k/p7/8/3n4/8/8/8/R5K1" : kHunt, 19);
        if (held) t.node = HoldBlackPawn(t.node, held);
        t.node.m_nSpecialHeuristics = B::SH_CAPTUREKNIGHT;
        EXPECT_EQ(ShouldHuntKnightAtRoot(t.node), held == nullptr);
    }
}

}  // namespace
