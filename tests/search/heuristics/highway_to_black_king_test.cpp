// The white king's highway to the black king: when it applies, the king's next square, and the
// squares the path avoids where White's queen can force the position back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chess/search/threads/thread_info.h"
#include "search/support/ordering_node.h"
#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::TPosition;
using B = TChessboard;

// Switches the rule that keeps figures blocked on, with the one square listed.
void KeepBlocked(TPosition& p, const char* square)
{
    p.node.m_nSpecialHeuristics = B::SH_DONTLETFIGUREUNBLOCK;
    std::memset(p.node.m_arDLFUSquares, 255, sizeof p.node.m_arDLFUSquares);
    p.node.m_arDLFUSquares[0] = p.info.m_arDLFUSquares[0] = Sq(square);
    p.info.m_nDLFUCount = 1;
}

// Black's rook and bishop are walled in by their own pawns on a8-b8, the black king has
// flights, White's queen checks safely from h2 and the king walks the long diagonal. The
// kings' distance, the plies (the king's path may take half of them), a third free white figure and
// a second free black figure (the black king is not counted) each decide on their own.
TEST(HighwayToBlackKing, WhenTheMarchApplies)
{
    struct TCase {
        const char* name;
        const char* fen;
        int plies;
        bool applies;
    } const cases[] = {
        {"applies", "rb5k/p1p5/8/8/8/8/2Q5/K7 w - - 0 1", 19, true},
        {"kings_four_apart", "rb5k/p1p5/8/8/4K3/8/2Q5/8 w - - 0 1", 19, true},
        {"kings_three_apart", "rb5k/p1p5/8/4K3/8/8/2Q5/8 w - - 0 1", 19, false},
        {"too_few_plies", "rb5k/p1p5/8/8/8/8/2Q5/K7 w - - 0 1", 9, false},
        {"no_black_rook_or_queen", "1b5k/p1p5/8/8/8/8/2Q5/K7 w - - 0 1", 19, false},
        {"three_free_white_figures", "rb5k/p1p5/8/8/8/8/2Q5/KRN5 w - - 0 1", 19, false},
        {"one_black_knight_free", "rb5k/p1p5/8/4n3/8/8/2Q5/K7 w - - 0 1", 19, true},
        {"black_rook_and_bishop_free", "r6k/p1p5/8/3b4/8/8/2Q5/K7 w - - 0 1", 19, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, c.plies);
        p.node.m_nSpecialHeuristics = 0;
        EXPECT_EQ(p.node.ShouldUseHighwayToBlackKing(false), c.applies);
        EXPECT_FALSE(p.node.ShouldUseHighwayToBlackKing(true));  // the rule is off
    }
}

// Under the rule that keeps the bishop on d5 blocked, the bishop is not counted among Black's
// free figures (it is no additional figure), so the free rook alone does not stop the march;
// listed as an additional figure, the bishop counts again.
TEST(HighwayToBlackKing, AFigureKeptBlockedIsNotCounted)
{
    TPosition p("r6k/p1p5/8/3b4/8/8/2Q5/K7 w - - 0 1", 19);
    KeepBlocked(p, "d5");
    EXPECT_TRUE(p.node.ShouldUseHighwayToBlackKing(true));
    p.info.m_setAdditionalDLFU.Insert(Sq("d5"));
    EXPECT_FALSE(p.node.ShouldUseHighwayToBlackKing(true));
}

// Under the rule that keeps figures blocked, one listed figure must still be able to move; a
// listed black pawn that can move is no figure.
TEST(HighwayToBlackKing, AListedPawnIsNoMovableFigure)
{
    TPosition p("rb5k/p1p5/8/8/8/8/2Q5/K7 w - - 0 1", 19);
    KeepBlocked(p, "c7");
    EXPECT_FALSE(p.node.ShouldUseHighwayToBlackKing(true));
}

// The listed figure that must be able to move is asked with its pin: the knight on g7, pinned
// to its king by the bishop on d4, has free squares but no move, and the march does not apply;
// with the bishop on c1 the knight is free again.
TEST(HighwayToBlackKing, AListedFigurePinnedToItsKingCannotMove)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool applies;
    } const cases[] = {
        {"pinned", "rb5k/p1p3n1/8/8/3B4/8/2Q5/K7 w - - 0 1", false},
        {"free", "rb5k/p1p3n1/8/8/8/8/2Q5/K1B5 w - - 0 1", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 19);
        KeepBlocked(p, "g7");
        EXPECT_EQ(p.node.ShouldUseHighwayToBlackKing(true), c.applies);
    }
}

// The highway after forcing moves, under the rule that keeps the bishop on b8 blocked (its only
// step, to c7, loses it). Qc2-h7+ gives the queen up: Kxh7 is Black's single answer, and after it
// the march applies with the rook on c1 holding c7. The check is no squeeze (the queen hangs),
// yet as a check it is one of the first forcing moves.
TEST(HighwayToBlackKing, AfterForcingMoves)
{
    TPosition after("rb6/p6k/3p4/8/8/8/8/K1R5 w - - 0 1", 19);
    KeepBlocked(after, "b8");
    EXPECT_TRUE(after.node.ShouldUseHighwayToBlackKing(true));
    TPosition p("rb5k/p7/3p4/8/8/8/2Q5/K1R5 w - - 0 1", 21);
    KeepBlocked(p, "b8");
    EXPECT_TRUE(p.node.ShouldUseHighwayToBlackKingAfterForcedMove(2));
}

// The next square: the first step of a shortest path over squares Black does not attack
// (the black king aside); a square Black would attack after a move is left out from
// variant 1 on.
TEST(HighwayToBlackKing, NextSquare)
{
    TPosition p("rb5k/p1p5/8/8/8/8/2Q5/K7 w - - 0 1", 19);
    EXPECT_EQ(p.node.GetNextSquareForWhiteKingInHighwayToBlack<0>(), Sq("b2"));
    EXPECT_EQ(p.node.GetNextSquareForWhiteKingInHighwayToBlack<1>(), Sq("b2"));
    EXPECT_EQ(p.node.GetNextSquareForWhiteKingInHighwayToBlack<2>(), Sq("b2"));

    // Every neighbour of the white king under the black rooks: no path at all.
    TPosition shut("7k/8/8/8/8/1r6/2r5/K7 w - - 0 1", 11);
    EXPECT_EQ(shut.node.GetNextSquareForWhiteKingInHighwayToBlack<0>(), -1);
}

// The promotion square of a seventh-rank pawn that only one black piece attacks and no white
// piece but the king guards: the highway may use it although it is attacked.
TEST(HighwayToBlackKing, PromotionSquareThatNeedsTheKing)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool needs;
    } const cases[] = {
        {"one_black_attacker", "r5k1/4P3/8/8/8/8/8/K7 w - - 0 1", true},
        {"white_rook_guards_it", "r5k1/4P3/8/8/8/8/8/K3R3 w - - 0 1", false},
        {"two_black_attackers", "r5k1/4P3/3n4/8/8/8/8/K7 w - - 0 1", false},
        {"square_taken", "r3b1k1/4P3/8/8/8/8/8/K7 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 11);
        EXPECT_EQ(p.node.IsItPromotionSquareThatRequiresWhiteSupport((char)Sq("e8")), c.needs);
    }
    EXPECT_FALSE(TPosition("r5k1/4P3/8/8/8/8/8/K7 w - - 0 1", 11).node.IsItPromotionSquareThatRequiresWhiteSupport((char)Sq("d8")));
}

// The tree's lines as text, depth first: "d1-d5(g8-h8)" for a move with one answer.
std::string Lines(const B::AnalysisTree& tree)
{
    std::string out;
    for (const B::AnalysisTree& subtree : tree.m_children) {
        const TMove& move = subtree.m_move;
        if (!out.empty()) out += ' ';
        out += {char('a' + (move.from & 7)), char('1' + (move.from >> 3)), '-', char('a' + (move.to & 7)),
                char('1' + (move.to >> 3))};
        if (!subtree.m_children.empty()) out += "(" + Lines(subtree) + ")";
    }
    return out;
}

// The repetition search. The target has the queen on d5 and the king on h8 behind its bishop
// and pawns. From the king on g8, Qd1-d5+ leaves Black the single answer Kh8 and the target is
// back: found at once with one ply (the answer is played out) and as a line with three, where
// the failed queen moves are erased. With Black to move, a reply after which White mates at
// once is not looked at, so a king whose only move runs into Ra8 mate refutes nothing; one
// that can step out of the net refutes the search when White has no queen to follow.
TEST(HighwayToBlackKing, QueenForcesThePositionBack)
{
    TPosition target("5b1k/6pp/8/3Q4/8/8/8/K7 w - - 0 1", 19);
    struct TCase {
        const char* name;
        const char* placement;
        int plies;  // odd: White to move
        char depth;
        bool kingRepliesOnly, found;
        const char* lines;
    } const cases[] = {
        {"the target itself", "5b1k/6pp/8/3Q4/8/8/8/K7", 19, 1, false, true, ""},
        {"a check with a single answer, one ply", "5bk1/6pp/8/8/8/8/8/K2Q4", 19, 1, false, true, ""},
        {"a check with a single answer, three plies", "5bk1/6pp/8/8/8/8/8/K2Q4", 19, 3, false, true, "d1-d5(g8-h8)"},
        {"no plies", "5b1k/6pp/8/3Q4/8/8/8/K7", 19, 0, false, false, ""},
        {"no white queen", "5bk1/6pp/8/8/8/8/8/K2R4", 19, 3, false, false, ""},
        {"every reply runs into mate", "7k/8/6K1/8/8/8/8/R7", 18, 2, false, true, ""},
        {"every king move runs into mate", "7k/8/6K1/8/8/8/8/R7", 18, 2, true, true, ""},
        {"the king steps out", "7k/8/5K2/8/8/8/8/R7", 18, 2, false, false, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TOrderingNode t(c.placement, (uint16_t)c.plies);
        TMove mates[256];
        t.node.GetThreadInfo().m_pMateInOneList = mates;
        B::AnalysisTree tree;
        const bool found = c.kingRepliesOnly
                               ? t.node.FindMovesThatForceTheSamePosAgain<true>(c.depth, tree, &target.node, false)
                               : t.node.FindMovesThatForceTheSamePosAgain<false>(c.depth, tree, &target.node, false);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(Lines(tree), c.lines);
    }
}

// The queen's moves are played as the ordering left them: from eleven plies on the ordering
// marks the check d1-d5, which leaves Black the single answer Kg8-h8, and the position after it
// keeps the line's forcing marker; the shallow search takes the moves unordered, unmarked.
TEST(HighwayToBlackKing, TheOrderedQueenMoveKeepsTheForcingMarker)
{
    TPosition target("5b1k/6pp/8/3Q4/8/8/8/K6R w - - 0 1", 19);
    struct TCase {
        char depth;
        bool kept;
    } const cases[] = {{11, true}, {3, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE((int)c.depth);
        test_support::TOrderingNode t("5bk1/6pp/8/8/8/8/8/K2Q3R", 19);
        t.node.m_nTaskPlies = 21;
        t.node.m_wState2 |= 0x4;
        TMove mates[256];
        t.node.GetThreadInfo().m_pMateInOneList = mates;
        B::AnalysisTree tree;
        ASSERT_TRUE(t.node.FindMovesThatForceTheSamePosAgain<false>(c.depth, tree, &target.node, false));
        EXPECT_EQ(Lines(tree), "d1-d5(g8-h8)");
        const TChessboard& after = t.node.m_pStack->m_pBoards[t.node.m_nPliesLeft];
        EXPECT_EQ(after.m_lastMove.to, Sq("d5"));
        EXPECT_EQ((after.m_wState2 & 0x4) != 0, c.kept);
    }
}

// The tree keeps a child per insertion; erasing goes by the from and to squares.
TEST(HighwayToBlackKing, AnalysisTreeErasesByFromAndTo)
{
    B::AnalysisTree tree;
    TMove a{Sq("d1"), Sq("d5"), 0, 0}, queen{Sq("b7"), Sq("b8"), 5, 0}, knight{Sq("b7"), Sq("b8"), 2, 0};
    tree.insert(a).insert(queen);
    tree.insert(queen);
    tree.insert(knight);
    EXPECT_EQ(Lines(tree), "d1-d5(b7-b8) b7-b8 b7-b8");
    tree.erase(queen);
    EXPECT_EQ(Lines(tree), "d1-d5(b7-b8)");
}

// The squares marked after White's moves of the tree's lines that leave Black out of check:
// those a black piece attacks (a pawn more than two squares from its king does not count),
// and those farther than three squares from the king that a black move would attack. The king
// on h8 with pawns on g6 and a5: f5 and h5 attacked, f4 and h4 after g6-g5; the a5 pawn's
// squares do not count. A check marks nothing; after Kh7, f4 and h4 are too near the king.
TEST(HighwayToBlackKing, SquaresOfTheRepetitionLines)
{
    const auto m = [](const char* from, const char* to) { return TMove{Sq(from), Sq(to), 0, 0}; };
    struct TCase {
        const char* name;
        std::vector<std::vector<TMove>> lines;
        std::vector<unsigned char> squares;
    } const cases[] = {
        {"a quiet queen move", {{m("d1", "d2")}}, {Sq("f4"), Sq("h4"), Sq("f5"), Sq("h5")}},
        {"a pass", {{TMove{0, 0, 0, 0}}}, {Sq("f4"), Sq("h4"), Sq("f5"), Sq("h5")}},
        {"a check", {{m("d1", "d4")}}, {}},
        {"after the king's answer", {{m("d1", "d4"), m("h8", "h7"), m("d4", "c3")}}, {Sq("f5"), Sq("h5")}},
        // Qd3 pins the g6 pawn: it still guards f5 and h5.
        {"a pinned pawn", {{m("d1", "d4"), m("h8", "h7"), m("d4", "d3")}}, {Sq("f5"), Sq("h5")}},
        {"an illegal move ends its line", {{m("d1", "h5"), m("h8", "h7"), m("h5", "g5")}}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p("7k/8/6p1/p7/8/8/8/K2Q4 w - - 0 1", 19);
        B::AnalysisTree tree;
        for (const std::vector<TMove>& line : c.lines) {
            B::AnalysisTree* at = &tree;
            for (TMove move : line) at = &at->insert(move);
        }
        TCustomSetOfSquares<64> set{};
        p.node.FillSquaresExcludedFromPathInHighwayToBlackKing(tree, set);
        EXPECT_EQ(std::vector<unsigned char>(set.m_arSquares, set.m_arSquares + set.m_nCount), c.squares);
    }
}

// The thread's excluded squares: White passes, the king on g8 has the single move Kh8, and
// after it White may pass again, the king having only Kg8 back into the starting position
// (which loses at once): the pass marks g6, the square the h7 pawn guards. Cleared first in
// every case; left empty with 16 plies, with more than one king move or without a queen.
TEST(HighwayToBlackKing, ExcludedSquaresOfTheThread)
{
    struct TCase {
        const char* name;
        const char* fen;
        int plies;
        std::vector<unsigned char> squares;
    } const cases[] = {
        {"seventeen plies", "6k1/4R2p/2P4Q/8/4B1K1/8/4P3/8 w - - 0 1", 17, {Sq("g6")}},
        {"sixteen plies", "6k1/4R2p/2P4Q/8/4B1K1/8/4P3/8 w - - 0 1", 16, {}},
        {"two king moves", "6k1/7p/2P4Q/8/4B1K1/8/4P3/4R3 w - - 0 1", 17, {}},
        {"no queen", "6k1/4R2p/2P4R/8/4B1K1/8/4P3/8 w - - 0 1", 17, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, c.plies | 1);
        p.node.m_nPliesLeft = (uint16_t)c.plies;
        p.node.m_nSpecialHeuristics = 0;
        TCustomSetOfSquares<64>& set = p.info.m_setHighwayExcluded;
        set.Clear();
        set.Insert(Sq("a1"));
        p.node.FillSquaresExcludedFromPathInHighwayToBlackKing();
        EXPECT_EQ(std::vector<unsigned char>(set.m_arSquares, set.m_arSquares + set.m_nCount), c.squares);
    }
}

}  // namespace
