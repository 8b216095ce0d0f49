// Recognition of the single-queen-mate position: the squares where the queen alone mates the
// black king, their order and packing, and the classification that sets the heuristic up.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chess/search/threads/thread_info.h"
#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::TPosition;
using B = TChessboard;

// The black king's neighbourhood on e4 is shut by black pieces except where a case opens it;
// the queen's mating square follows the one open line, and a black knight can guard it.
TEST(SingleQueenMateTargets, OneOpenLineAndTheQueensSquare)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool target;
    } const cases[] = {
        // W and NW open: the queen mates from c4.
        {"west", "7K/8/8/4pp2/4kp2/3ppp2/8/8 w - - 0 1", true},
        {"west, c4 guarded by a knight", "7K/8/1n6/4pp2/4kp2/3ppp2/8/8 w - - 0 1", false},
        // W alone open: c4 first, then g4.
        {"either side, c4 guarded", "7K/8/1n6/3ppr2/4kp2/3ppp2/8/8 w - - 0 1", true},
        {"either side, both guarded", "7K/8/1n6/3ppr2/4kp2/3ppp2/7n/8 w - - 0 1", false},
        // W, NW and SW open: both diagonals beside the line.
        {"both diagonals open", "7K/8/8/4pp2/4kp2/4pp2/8/8 w - - 0 1", false},
        {"no open neighbour", "7K/8/8/3ppp2/3pkp2/3ppp2/8/8 w - - 0 1", false},
        // N and NE open: the queen mates from e6.
        {"north", "7K/8/8/3p4/3pkp2/3ppp2/8/8 w - - 0 1", true},
        {"north, e6 guarded", "7K/6n1/8/3p4/3pkp2/3ppp2/8/8 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        EXPECT_EQ(p.node.IsSingleQueenMateTargetSquare(4, 3), c.target);
    }
}

TEST(SingleQueenMateTargets, OrderAndPacking)
{
    // Corners last, inner squares first; equal distances compare equal.
    const unsigned char a1 = Sq("a1"), d4 = Sq("d4"), b2 = Sq("b2"), b3 = Sq("b3"), h8 = Sq("h8");
    EXPECT_GT(B::SingleQueenMate_CompareSquares(&a1, &d4), 0);
    EXPECT_LT(B::SingleQueenMate_CompareSquares(&d4, &b2), 0);
    EXPECT_EQ(B::SingleQueenMate_CompareSquares(&b2, &b3), 0);
    EXPECT_EQ(B::SingleQueenMate_CompareSquares(&a1, &h8), 0);
    EXPECT_LT(B::SingleQueenMate_CompareSquares(&b2, &h8), 0);

    // Every byte below the leading 255 is a target square, in the order of the comparison
    // from the top byte down, so stage 0 works on the last square kept.
    TPosition p("k4brr/4p1pb/4P1p1/6K1/8/8/8/2Q5 w - - 0 1", 9);
    const uint32_t word = p.node.FindSingleQueenMateTargetSquares();
    ASSERT_NE(word, 255u);
    int kept = 0;
    while (kept < 4 && (word >> (8 * kept)) != 255) ++kept;
    ASSERT_GE(kept, 1);
    for (int k = 0; k < kept; ++k) {
        const unsigned char sq = (unsigned char)(word >> (8 * k));
        EXPECT_TRUE(p.node.IsSingleQueenMateTargetSquare((char)(sq & 7), (char)(sq >> 3))) << k;
        if (k + 1 < kept) {
            const unsigned char before = (unsigned char)(word >> (8 * (k + 1)));
            EXPECT_LE(B::SingleQueenMate_CompareSquares(&before, &sq), 0) << k;
        }
    }
    if (kept < 4) {
        EXPECT_EQ(word >> (8 * kept), 255u);
    }
}

TEST(SingleQueenMateType, Classification)
{
    const char* frozen = "k4brr/4p1pb/4P1p1/6K1/8/8/8/2Q5 w - - 0 1";
    {
        // The type with its targets: heuristic on, targets fixed, key moves forgotten.
        TPosition p(frozen, 9);
        p.node.m_nSpecialHeuristics = 0;
        p.info.m_solutionMoves.push_back(TMove{});
        EXPECT_TRUE(p.node.IsPositionTypeSQM<false>());
        EXPECT_TRUE(p.node.m_nSpecialHeuristics & B::SH_SINGLEQUEENMATE);
        EXPECT_EQ(p.info.m_cSingleQueenMateState, 0);
        EXPECT_NE(p.info.m_arSingleQueenMateTargets[0], 255);
        const uint32_t word = p.node.FindSingleQueenMateTargetSquares();
        for (int k = 0; k < 4; ++k) EXPECT_EQ(p.info.m_arSingleQueenMateTargets[k], (unsigned char)(word >> (8 * k)));
        EXPECT_TRUE(p.info.m_solutionMoves.empty());
    }
    {
        // Too few plies for the form with targets; the form without the minimum asks for
        // pawns blocked for good, and the white pawn e6 in front of e7 does not hold it.
        TPosition p(frozen, 5);
        p.node.m_nSpecialHeuristics = 0;
        EXPECT_FALSE(p.node.IsPositionTypeSQM<false>());
        EXPECT_EQ(p.info.m_cSingleQueenMateState, -1);
        EXPECT_FALSE(p.node.IsPositionTypeSQM<true>());
        EXPECT_EQ(p.info.m_cSingleQueenMateState, -1);
        EXPECT_FALSE(p.node.m_nSpecialHeuristics & B::SH_SINGLEQUEENMATE);
    }
    {
        // A black king in check with White to move.
        TPosition p(frozen, 9);
        p.node.m_nSpecialHeuristics = 0;
        p.node.m_chBlackKingChecker = Sq("c1");
        EXPECT_FALSE(p.node.IsPositionTypeSQM<true>());
        EXPECT_EQ(p.info.m_cSingleQueenMateState, -1);
    }
    {
        // A free black bishop: no such position.
        TPosition p("k4brr/6pb/4P1p1/6K1/8/8/8/2Q5 w - - 0 1", 9);
        p.node.m_nSpecialHeuristics = 0;
        EXPECT_FALSE(p.node.IsPositionTypeSQM<true>());
        EXPECT_EQ(p.info.m_cSingleQueenMateState, -1);
    }
}

// The type whose targets are still open: Black's rook, bishop and pawns are walled in for good
// on a1-b2 behind White's king, but the black king stands in the open, where no square
// narrows its flight to one line (or the queen is still to be made). The classification sets
// the heuristic with mode 1 and keeps no target; below 8 plies only the instance for any
// depth still sees the type.
TEST(SingleQueenMateType, TargetsStillOpen)
{
    struct TCase {
        const char* name;
        const char* fen;
        int plies;
        bool anyDepth;
        bool type;
        signed char mode;
    } const cases[] = {
        {"queen, king in the open", "8/8/4k3/8/8/p7/rp6/bK1Q4 w - - 0 1", 9, false, true, 1},
        {"queen, king in the corner", "7k/8/8/8/8/p7/rp6/bK1Q4 w - - 0 1", 9, false, true, 1},
        {"pawn to be queened", "8/3P4/4k3/8/8/p7/rp6/bK6 w - - 0 1", 9, false, true, 1},
        {"too few plies", "8/8/4k3/8/8/p7/rp6/bK1Q4 w - - 0 1", 5, false, false, -1},
        {"too few plies, any depth", "8/8/4k3/8/8/p7/rp6/bK1Q4 w - - 0 1", 5, true, true, 1},
        {"neither queen nor pawn", "8/8/4k3/8/8/p7/rp6/bK6 w - - 0 1", 9, true, false, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, c.plies);
        p.node.m_nSpecialHeuristics = 0;
        p.info.m_solutionMoves.push_back(TMove{});
        EXPECT_EQ(p.node.FindSingleQueenMateTargetSquares(), 255u);
        EXPECT_EQ(c.anyDepth ? p.node.IsPositionTypeSQM<true>() : p.node.IsPositionTypeSQM<false>(), c.type);
        EXPECT_EQ(p.info.m_cSingleQueenMateState, c.mode);
        EXPECT_EQ((p.node.m_nSpecialHeuristics & B::SH_SINGLEQUEENMATE) != 0, c.type);
        // The key moves of an earlier search are forgotten once the type holds.
        EXPECT_EQ(p.info.m_solutionMoves.empty(), c.type);
        // The word kept is the one without targets (255): stage 0 has no square.
        if (c.type && c.plies >= 8) {
            uint32_t kept = 0;
            for (int k = 0; k < 4; ++k) kept |= (uint32_t)p.info.m_arSingleQueenMateTargets[k] << (8 * k);
            EXPECT_EQ(kept, 255u);
        }
    }
}

// The fixed pieces and the black pawns White can take without loss: White's king and pawns
// b2, c3 with the black pawn b3 in front stand fixed; b3 is safe from capture when a black
// figure defends it, when a black pawn defends it that a figure defends in turn, or when the
// pawn above it stands on a square a black figure attacks.
TEST(SingleQueenMateType, FixedPiecesAndUndefendedPawns)
{
    struct TCase {
        const char* name;
        const char* fen;
        std::vector<const char*> undefended;
    } const cases[] = {
        {"b3 alone", "k7/8/8/8/8/1pP5/1P6/3QK3 w - - 0 1", {"b3"}},
        {"a4 defends b3, the bishop a4", "k7/8/2b5/8/p7/1pP5/1P6/3QK3 w - - 0 1", {}},
        {"a4 defends b3 undefended", "k7/8/8/8/p7/1pP5/1P6/3QK3 w - - 0 1", {"b3"}},
        {"b4 above b3, both free", "k7/8/8/8/1p6/1pP5/1P6/3QK3 w - - 0 1", {"b3", "b4"}},
        {"b4 above b3 under the knight", "k7/8/8/3n4/1p6/1pP5/1P6/3QK3 w - - 0 1", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        TCustomSetOfSquares<64> fixed, undefended;
        p.node.GetSQMSetBlockedPieces(fixed, undefended);
        // Everything but the queen and the black king, the pawn a4 not: the squares below it
        // on its file are not fixed.
        EXPECT_TRUE(fixed.Contains(Sq("e1")) && fixed.Contains(Sq("b2")) && fixed.Contains(Sq("b3")));
        EXPECT_FALSE(fixed.Contains(Sq("d1")) || fixed.Contains(Sq("a8")) || fixed.Contains(Sq("a4")));
        std::vector<int> got, want;
        for (int i = 0; i < undefended.Size(); ++i) got.push_back(undefended[i]);
        for (const char* sq : c.undefended) want.push_back(Sq(sq));
        EXPECT_EQ(got, want);
    }
}

// A black pawn fixed for good: below it on its file the white king or a black piece, and every
// white piece it could take on the way fixed as well where the pawn would stand. A white pawn
// straight in front does not stop the walk; a capture onto the first rank promotes.
TEST(SingleQueenMateType, BlackPawnBlockedForGood)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* pawn;
        bool blocked;
    } const cases[] = {
        {"white pawn in front only", "k7/8/8/8/8/1p6/1P6/7K w - - 0 1", "b3", false},
        {"white king in front", "k7/8/8/8/8/1p6/1K6/8 w - - 0 1", "b3", true},
        {"black bishop below the white pawn", "k7/8/8/8/8/1p6/1P6/1b5K w - - 0 1", "b3", true},
        {"the knight on c2 can be taken", "k7/8/8/8/8/1p6/1PN4K/1b6 w - - 0 1", "b3", false},
        {"taking on c2 it stops at c1", "k7/8/8/8/8/1p6/1PN4K/1br5 w - - 0 1", "b3", true},
        {"taking on c1 promotes", "k7/8/8/8/8/8/1p6/1bN4K w - - 0 1", "b2", false},
        {"nothing to take beside b1", "k7/8/8/8/8/8/1p6/1b5K w - - 0 1", "b2", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        const int sq = Sq(c.pawn);
        EXPECT_EQ((p.node.IsBlackPawnBlockedUltimatelyInSQM<false, false>((char)(sq & 7), (char)(sq >> 3))), c.blocked);
    }
}

TEST(SingleQueenMateType, FirstBlackPawn)
{
    struct TCase {
        const char* fen;
        const char* first;
    } const cases[] = {
        {"k4brr/4p1pb/4P1p1/6K1/8/8/8/2Q5 w - - 0 1", "e7"},
        {"k7/8/8/8/8/1p6/1p6/K7 w - - 0 1", "b3"},
        {"k7/8/8/8/8/8/8/K1Q5 w - - 0 1", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        EXPECT_EQ(p.node.GetFirstBlackPawnForSQM(), c.first ? Sq(c.first) : 255);
    }
}

}  // namespace
