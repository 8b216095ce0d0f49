// Whether White's rooks and Black's queen can take part in the play around the black king,
// and whether Black's pawns hold the centre.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::TPosition;

// A rook already at work around the king is never cut off; one whose every way there is
// guarded or blocked is; a capture square is examined before its line ends. The node comes
// back unchanged.
TEST(HeavyPieceEffect, RookCutOffFromTheKingsSurroundings)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* rook;
        bool cutOff;
    } const cases[] = {
        {"on the king's neighbouring file", "7k/6p1/8/8/8/8/P7/K5R1 w - - 0 1", "g1", false},
        {"every way guarded or blocked", "7k/8/7p/6p1/8/6RP/8/K7 w - - 0 1", "g3", true},
        {"an undefended pawn to take on the way", "7k/8/8/6p1/8/6RP/8/K7 w - - 0 1", "g3", false},
        {"walled in at home", "7k/8/8/8/8/8/P7/RN2K3 w - - 0 1", "a1", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        const TChessboard before = p.node;
        EXPECT_EQ(p.node.IsWhiteRookCutOff((char)Sq(c.rook)), c.cutOff);
        EXPECT_EQ(std::memcmp(&before, &p.node, sizeof before), 0);
    }
}

// A rook that is not cut off: its effect is limited only by a crowd around the black king,
// counted in the 3 x 3 and 5 x 5 boxes, and never in a miniature or with fewer than 18 men.
TEST(HeavyPieceEffect, RookLimitedByACrowdedKing)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* rook;
        bool miniature;
        bool limited;
    } const cases[] = {
        // The king on g6: four neighbours, seven in the 5 x 5 box.
        {"off the edge, seven around", "4b2r/pppp1ppp/5nk1/4p3/8/PPPP4/PPPP4/K6R w - - 0 1", "h1", false, true},
        {"off the edge, six around", "4b2r/pppp1ppp/5nk1/8/8/PPPP4/PPPP4/K6R w - - 0 1", "h1", false, false},
        {"in a miniature", "4b2r/pppp1ppp/5nk1/4p3/8/PPPP4/PPPP4/K6R w - - 0 1", "h1", true, false},
        {"fourteen men", "4b2r/pppp1ppp/5nk1/4p3/8/8/8/K6R w - - 0 1", "h1", false, false},
        // The king on h7: four neighbours, six in the box is enough on the edge.
        {"on the edge, six around", "6br/pppp1ppk/5n1p/8/8/PPPP4/PPPP4/K5R1 w - - 0 1", "g1", false, true},
        {"on the edge, five around", "6br/pppp1ppk/7p/8/8/PPPP4/PPPP4/K5R1 w - - 0 1", "g1", false, false},
        // Three neighbours (f7, g7, h7) need thirteen in the box.
        {"three neighbours", "4b2r/pppp1ppp/6k1/4p3/8/PPPP4/PPPP4/K6R w - - 0 1", "h1", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        if (c.miniature) p.node.m_wState |= 0x0002;
        ASSERT_FALSE(p.node.IsWhiteRookCutOff((char)Sq(c.rook)));
        EXPECT_EQ(p.node.IsWhiteRookEffectLimited((char)Sq(c.rook)), c.limited);
    }
}

// The counts over White's rooks: two slots while the figure list is valid, every rook on the
// board otherwise; the single-rook test wants no queen and every rook limited.
TEST(HeavyPieceEffect, RooksWithLimitedEffectCounted)
{
    // Three rooks, each walled in or cut off.
    TPosition three("7k/8/7p/6p1/8/6RP/P1P5/RNRBK3 w - - 0 1", 9);
    three.node.m_bWhiteFigureSquaresValid = 0;
    EXPECT_EQ(three.node.WhiteRooksWithLimitedEffect(), 3);
    three.node.m_bWhiteFigureSquaresValid = 1;
    three.node.m_arWhiteFigureSquares[TChessboard::WFS_ROOK] = Sq("a1");
    three.node.m_arWhiteFigureSquares[TChessboard::WFS_ROOK + 1] = Sq("g3");
    EXPECT_EQ(three.node.WhiteRooksWithLimitedEffect(), 2);

    struct TCase {
        const char* name;
        const char* fen;
        bool single;
    } const cases[] = {
        {"one rook, cut off", "7k/8/7p/6p1/8/6RP/8/K7 w - - 0 1", true},
        {"one rook, free", "7k/8/8/6p1/8/6RP/8/K7 w - - 0 1", false},
        {"two rooks, both held", "7k/8/7p/6p1/8/6RP/P7/RN2K3 w - - 0 1", true},
        {"two rooks, one free", "7k/8/7p/6p1/8/6RP/8/R3K3 w - - 0 1", false},
        {"a queen besides", "7k/8/7p/6p1/8/6RP/8/K6Q w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        EXPECT_EQ(p.node.SingleWhiteRookWithLimitedEffect<true>(), c.single);
    }
}

TEST(HeavyPieceEffect, BlackQueenHemmedInAndTheCentre)
{
    struct TQueen {
        const char* fen;
        bool limited;
    } const queens[] = {
        {"qn2k3/rb6/8/8/8/8/8/6K1 w - - 0 1", true},   // nothing free around it
        {"q2nk3/rb6/8/8/8/8/8/6K1 w - - 0 1", true},   // two empty squares on the rank
        {"q3k3/rb6/8/8/8/8/8/6K1 w - - 0 1", false},  // three
    };
    for (const TQueen& c : queens) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        EXPECT_EQ(p.node.IsBlackQueenEffectLimited((char)Sq("a8")), c.limited);
    }
    struct TCentre {
        const char* name;
        const char* fen;
        bool held;
    } const centres[] = {
        {"all four", "k7/8/3pp3/2p2p2/8/8/8/K7 w - - 0 1", true},
        {"two", "k7/8/3pp3/8/8/8/8/K7 w - - 0 1", false},
        {"three, with c5 and f5", "k7/8/3pp3/2p5/8/8/8/K7 w - - 0 1", true},
        {"three, nothing beside", "k7/8/2p2p2/2p5/8/8/8/K7 w - - 0 1", false},
    };
    for (const TCentre& c : centres) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        EXPECT_EQ(p.node.IsCenterControlledByBlack<true>(), c.held);
    }
}

}  // namespace
