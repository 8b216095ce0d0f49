// One-colour play: when the lone black bishop is lifted and White is held to its bishop's
// colour, and the position tests that decide it.
#include <gtest/gtest.h>

#include <string>

#include "board/support/placement_board.h"
#include "chess/search/heuristics/special_heuristics.h"
#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::Play;
using short_mate_support::TPosition;
using B = TChessboard;

// Light bishop and king for White, a dark bishop for Black far from its king: after White's
// and Black's first moves one-colour play may start, never at the root of a plain solve.
TEST(OneColourPlay, SwitchedOnAfterBlacksReplyWhenTheBishopCanGo)
{
    struct TCase {
        const char* name;
        const char* fen;
        int plies;
        bool listed;  // the black bishop kept blocked
        bool applied;
    } const cases[] = {
        {"opposite bishops", "7k/8/8/2b5/8/8/8/3K1B2 w - - 0 1", 15, false, true},
        {"bishops of one colour", "7k/8/8/3b4/8/8/8/3K1B2 w - - 0 1", 15, false, false},
        {"a white rook", "7k/8/8/2b5/8/8/8/R2K1B2 w - - 0 1", 15, false, false},
        {"a black queen", "q6k/8/8/2b5/8/8/8/3K1B2 w - - 0 1", 15, false, false},
        {"a blocked-figure entry", "7k/8/8/2b5/8/8/8/3K1B2 w - - 0 1", 15, true, false},
        {"too few plies", "7k/8/8/2b5/8/8/8/3K1B2 w - - 0 1", 13, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, c.plies);
        p.node.m_nSpecialHeuristics = B::SH_ONECOLORPLAYPOSSIBLE;
        if (c.listed) {
            p.node.m_nSpecialHeuristics |= B::SH_DONTLETFIGUREUNBLOCK;
            std::memset(p.node.m_arDLFUSquares, 255, sizeof p.node.m_arDLFUSquares);
            p.node.m_arDLFUSquares[0] = Sq("c5");
        }
        EXPECT_FALSE(p.node.ApplySpecialHeuristics()) << "the root of a plain solve";
        TChessboard& node = Play(Play(p.node, "Kd1-e2"), "Kh8-g8");
        const bool bishopBefore = node.m_arBoard[Sq("c5")] == BB || node.m_arBoard[Sq("d5")] == BB;
        ASSERT_TRUE(bishopBefore);
        EXPECT_EQ(node.ApplySpecialHeuristics(), c.applied);
        if (c.applied) {
            EXPECT_EQ(node.m_byFlags & 3, 1) << "White plays on the light squares";
            EXPECT_EQ(node.m_arBoard[Sq("c5")], 0);
            EXPECT_EQ(node.m_arPieceCount[B::PC_BB], 0);
            EXPECT_EQ(node.m_nHeuristicsParams, node.CalcHeuristicsParams<false>());
            EXPECT_FALSE(node.ApplySpecialHeuristics()) << "once per line";
        } else {
            EXPECT_EQ(node.m_byFlags & 3, 0);
        }
    }
}

// The white move maker holds White to the mode's colour and forbids the pawn's double step;
// with the black bishop cut off it lifts the bishop at the first move and keeps White out of
// the bishop's area, also on the way.
TEST(OneColourPlay, WhiteMovesFollowTheMode)
{
    struct TCase {
        unsigned char mode;
        const char* from;
        const char* to;
        bool made;
    } const cases[] = {
        {0, "b2", "b4", true},
        {2, "f1", "d2", true},  {2, "f1", "e3", true},  {2, "e1", "f2", true},
        {2, "e1", "d1", false}, {2, "b2", "b3", false}, {2, "b2", "b4", false},
        {1, "f1", "d2", false}, {1, "e1", "d1", true},  {1, "b2", "b3", true},
        {3, "e1", "d2", true},  {3, "f1", "e3", true},  {3, "e1", "e2", false},
        {3, "b2", "b3", false}, {3, "b2", "b4", false}, {3, "f1", "d2", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.from + "-" + c.to);
        TPosition p("4k3/8/8/8/2b5/8/1P6/4KN2 w - - 0 1", 15);
        p.node.m_byFlags = (unsigned char)((p.node.m_byFlags & ~3) | c.mode);
        for (const char* sq : {"c4", "d3", "e2", "b3"}) p.info.m_setSeparatedBishopArea.Insert(Sq(sq));
        TChessboard child = p.node;
        child.m_pParent = &p.node;
        TMove move{Sq(c.from), Sq(c.to), 0, 0};
        EXPECT_EQ((child.MakeWhiteMove<0, false, false>(move)), c.made);
        if (c.mode == 3 && c.made) {
            EXPECT_EQ(child.m_arBoard[Sq("c4")], 0);
            EXPECT_EQ(child.m_arPieceCount[B::PC_BB], 0);
        }
    }
}

// At the first move of a line in the third mode a pawn's capture of the cut-off bishop is
// refused: with the bishop lifted it would be a diagonal step onto an empty square, which the
// move maker took as en passant, removing White's own queen behind it. A piece's capture of the
// bishop is a move onto the empty square.
TEST(OneColourPlay, APawnCannotTakeTheLiftedBishop)
{
    TPosition p("k7/8/6b1/6QP/8/8/8/K7 w - - 0 1", 15);
    p.node.m_byFlags = (unsigned char)((p.node.m_byFlags & ~3) | 3);
    TChessboard pawn = p.node;
    pawn.m_pParent = &p.node;
    TMove byPawn{Sq("h5"), Sq("g6"), 0, 0};
    EXPECT_FALSE((pawn.MakeWhiteMove<0, false, false>(byPawn)));
    TChessboard queen = p.node;
    queen.m_pParent = &p.node;
    TMove byQueen{Sq("g5"), Sq("g6"), 0, 0};
    ASSERT_TRUE((queen.MakeWhiteMove<0, false, false>(byQueen)));
    EXPECT_EQ(queen.m_arBoard[Sq("g6")], WQ);
    EXPECT_EQ(queen.m_arBoard[Sq("h5")], WP);
    EXPECT_EQ(queen.m_arPieceCount[B::PC_WQ], 1);
    EXPECT_EQ(queen.m_arPieceCount[B::PC_BB], 0);
}

TEST(OneColourPlay, PositionTests)
{
    // The squares next to h8 that a knight on f6 attacks; none from a1.
    const B::TKnightNearSquares near = B::GetSquaresAttackedByKnightNearSquare((char)Sq("f6"), (char)Sq("h8"));
    ASSERT_EQ(near.count, 2);
    EXPECT_EQ(near.squares[0][0] * 10 + near.squares[0][1], 67);  // g8
    EXPECT_EQ(near.squares[1][0] * 10 + near.squares[1][1], 76);  // h7
    EXPECT_EQ(B::GetSquaresAttackedByKnightNearSquare((char)Sq("a1"), (char)Sq("h8")).count, 0);

    struct TCase {
        const char* fen;
        bool knights;     // WhiteKnightsLocatedProperlyForOneColorPlay
        bool pawns;       // PawnsLocatedProperlyForOneColorPlay(light)
        bool bishopFree;  // BlackBishopDoesNotBlockOwnKing on the black bishop's square
    } const cases[] = {
        {"6nk/7p/5N2/8/8/8/8/K7 w - - 0 1", false, false, true},  // both squares held by Black
        {"7k/7p/5N2/8/8/8/8/K7 w - - 0 1", true, false, true},    // g8 is the knight's alone
        {"7k/1P6/8/8/8/8/8/K7 w - - 0 1", true, false, true},     // a free pawn on the seventh
        {"7k/8/8/8/8/1P6/8/K7 w - - 0 1", true, true, true},      // a light pawn on b3
        {"7k/6b1/8/8/8/8/8/K7 w - - 0 1", true, true, false},     // next to its king, not attacked
        {"6bk/8/8/8/8/8/8/K5R1 w - - 0 1", true, true, true},     // beside it, attacked
        {"6bk/8/8/8/8/8/8/K7 w - - 0 1", true, true, false},      // beside it, not attacked
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        EXPECT_EQ(p.node.WhiteKnightsLocatedProperlyForOneColorPlay(), c.knights);
        EXPECT_EQ(p.node.PawnsLocatedProperlyForOneColorPlay(1), c.pawns);
        int bishop = -1;
        for (int sq = 0; sq < 64; ++sq)
            if (p.node.m_arBoard[sq] == BB) bishop = sq;
        if (bishop >= 0) {
            EXPECT_EQ(p.node.BlackBishopDoesNotBlockOwnKing((unsigned char)bishop), c.bishopFree);
        }
    }

    // Knight moves: no knight passes trivially; a knight four files away never does.
    TPosition none("7k/8/8/8/8/8/8/K7 w - - 0 1", 9);
    EXPECT_TRUE(none.node.AllWhiteKnightMovesImplyMateDoubtful());
    TPosition far("7k/8/8/8/8/8/8/K2N4 w - - 0 1", 9);
    EXPECT_FALSE(far.node.AllWhiteKnightMovesImplyMateDoubtful());
}

// A pinned white piece still covers the squares it attacks. The rook on g2, pinned along the
// second rank, covers g8 with the knight, so the knight adds nothing to the net; and the knight
// on f6, pinned along the sixth rank, is still the one piece that holds g8.
TEST(OneColourPlay, PinnedWhitePiecesCoverTheirSquares)
{
    TPosition rook("7k/7p/5N2/8/8/8/K5Rr/8 w - - 0 1", 9);
    EXPECT_FALSE(rook.node.WhiteKnightsLocatedProperlyForOneColorPlay());
    TPosition knight("7k/7p/K4N1r/8/8/8/8/8 w - - 0 1", 9);
    EXPECT_TRUE(knight.node.AllWhiteKnightMovesImplyMateDoubtful());
}

// Pawns held by the no-advance mark in the one-colour net: such a pawn still stands on its
// colour, never steps (it passes as a pawn barred by its own piece), and stops a white pawn in
// front of it as a plain one does.
TEST(OneColourPlay, PawnsHeldByTheNoAdvanceMark)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* held;
        bool pawns;  // PawnsLocatedProperlyForOneColorPlay(light)
    } const cases[] = {
        {"a held pawn on a light square", "7k/8/8/3p4/8/8/8/K7 w - - 0 1", "d5", false},
        {"a held pawn with an open square in front", "7k/8/8/4p3/8/8/8/K7 w - - 0 1", "e5", true},
        {"a white pawn stopped by a held pawn", "7k/8/8/8/8/2p5/2P5/K7 w - - 0 1", "c3", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        p.node = HoldBlackPawn(p.node, c.held);
        EXPECT_EQ(p.node.PawnsLocatedProperlyForOneColorPlay(1), c.pawns);
    }
}

// Black's king on a8 is shut in by its own pawn, White's a6 pawn and the knight on c6, and
// White's bishop mates once it has walked round to b7. With Black's dark bishop lifted and
// Black free to pass, that is a mate in seven. In the real position Black's bishop goes to h4
// and g7-g5 walls it in (the g5 pawn held by White's g4 pawn, g3 by g2): Black then has no
// move, each quiet move of White's stalemates, and White has no mate in seven. Every other
// reply of Black's bishop from a1, and either step of the g-pawn, loses to a mate in seven
// (the slow test of this position checks both with the plain solver), so the black node holds
// only because the mate found with the bishop lifted is searched again in the real position.
TEST(OneColourPlay, AMateWithTheBishopLiftedCountsOnlyOnceTheRealPositionMates)
{
    constexpr const char* AFTER_F6 = "k7/p3p1p1/P1N1Pb2/7K/6P1/6p1/B5P1/8 w - - 0 1";
    {
        // After Ba1-f6, 13 plies left of 15: the lifted position mates, the real one does not.
        TPosition lifted(AFTER_F6, 13, 15);
        lifted.node.m_nSpecialHeuristics = B::SH_ONECOLORPLAYPOSSIBLE;
        lifted.node.m_nHeuristicsParams = lifted.node.CalcHeuristicsParams<false>();
        lifted.node.m_byMode = 1;
        ASSERT_TRUE(lifted.node.ApplySpecialHeuristics());
        EXPECT_EQ((lifted.node.FindMate_WhiteMoves<false, 0, false>(true)), 1);
        TPosition real(AFTER_F6, 13, 15);
        real.node.m_byMode = 2;
        EXPECT_EQ((real.node.FindMate_WhiteMoves<false, 0, false>(true)), 0);
    }
    // Black to move with 14 plies, its bishop on a1, in the heuristic pass.
    TPosition p("k7/p3p1p1/P1N1P3/7K/6P1/6p1/6P1/bB6 w - - 0 1", 15);
    p.node.m_nSpecialHeuristics = B::SH_ONECOLORPLAYPOSSIBLE;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    p.node.m_byMode = 1;
    TChessboard& black = Play(p.node, "Bb1-a2");
    ASSERT_EQ(black.m_nPliesLeft, 14);
    EXPECT_EQ((black.FindMate_BlackMoves<false, 0>()), 0) << "Ba1-f6 holds";
}

// Black's king on a8 has no legal move (White's king on b6, knight on d7) and Black no other man:
// the pass of the lifted bishop is Black's only answer, and it is answered like any reply in the
// piece-by-piece replies of a shallow node. White then mates by Rh1-h8 (on the dark squares of
// the mode). Without one-colour play the same position is a stalemate; with a dark-squared bishop
// in place of the rook the pass holds.
TEST(OneColourPlay, ThePassIsAnsweredLikeAnyReply)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* white;  // the move that leads to Black's node
        unsigned char flags;
        signed char result;
    } const cases[] = {
        {"one-colour play, a mate after the pass", "k7/3N4/1K6/8/8/8/7R/8 w - - 0 1", "Rh2-h1", 2, 1},
        {"no one-colour play: stalemate", "k7/3N4/1K6/8/8/8/7R/8 w - - 0 1", "Rh2-h1", 0, 0},
        {"one-colour play, no mate after the pass", "k7/3N4/1K6/8/8/8/8/6B1 w - - 0 1", "Bg1-h2", 2, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 3);
        TChessboard& black = Play(p.node, c.white);
        ASSERT_EQ(black.m_nPliesLeft, 2) << "Black's replies are made piece by piece";
        black.m_byFlags = (unsigned char)((black.m_byFlags & ~3) | c.flags);
        EXPECT_EQ((black.FindMate_BlackMoves<false, 0>()), c.result);
    }
}

}  // namespace

