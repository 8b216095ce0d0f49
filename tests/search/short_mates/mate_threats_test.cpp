// White's mate threats: threats filtered by how exposed the threatening piece stands, safe
// captures that threaten, series of safe checks, and whether every move of a black piece runs
// into a mate together with the white pieces that make those mates.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "search/support/short_mate_support.h"

namespace {

using B = TChessboard;
using short_mate_support::TPosition;

std::vector<unsigned char> ThreatSquares(const TCustomSetOfSquares<23>& set)
{
    return std::vector<unsigned char>(set.m_arSquares, set.m_arSquares + set.m_nCount);
}

TEST(MateThreats, ThreatsByTheExposureOfTheThreateningPiece)
{
    // Smothered-mate threats: a knight on d6 or e5 threatens Nf7 mate. Black's pawns guard
    // both squares; in the last position the knight takes a rook on e5 to get there, and
    // without the f6 pawn that capture is also safe.
    struct TCase {
        const char* fen;
        int plies;
        unsigned char any, exposed, captureThreat;
    };
    const TCase cases[] = {
        {"6rk/2p3pp/5p2/8/2N5/8/8/K7 w - - 0 1", 5, 1, 0, 0},
        {"6rk/2p3pp/5p2/4r3/2N5/8/8/K7 w - - 0 1", 5, 1, 1, 0},
        {"6rk/2p3pp/8/4r3/2N5/8/8/K7 w - - 0 1", 5, 1, 1, 1},
        // A pawn threatens as a pawn even when it promotes: b7-b8=Q threatens Qb6 mate, though
        // the rook on h8 can take the new queen.
        {"7r/1P6/k1K5/8/8/8/8/8 w - - 0 1", 5, 1, 1, 0},
        // One ply left: no threat, even with a mate at hand or a safe capture.
        {"7k/8/6K1/8/8/8/8/R7 w - - 0 1", 1, 0, 0, 0},
        {"6rk/2p3pp/8/4r3/2N5/8/8/K7 w - - 0 1", 1, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        TPosition position(c.fen, c.plies);
        SCOPED_TRACE(c.fen);
        EXPECT_EQ((position.node.CanWhiteThreatMate<0, false, false>()), c.any);
        EXPECT_EQ((position.node.CanWhiteThreatMate<2, false, false>()), c.exposed);
        EXPECT_EQ(position.node.CanWhiteSafelyCaptureAndThreatMate<true>(), c.captureThreat != 0);
    }
}

TEST(MateThreats, MateNowCountsOnlyWithPliesForAThreat)
{
    TPosition roomy("7k/8/6K1/8/8/8/8/R7 w - - 0 1", 5);
    EXPECT_EQ((roomy.node.CanWhiteThreatMate<1, false, true>()), 1);
    TPosition last("7k/8/6K1/8/8/8/8/R7 w - - 0 1", 1);
    EXPECT_EQ((last.node.CanWhiteThreatMate<1, false, true>()), 0);
}

TEST(MateThreats, SafeCheckSeries)
{
    // A mate in one counts from two moves down; one move asks only for a safe check.
    TPosition mate("7k/8/6K1/8/8/8/8/R7 w - - 0 1", 5);
    EXPECT_FALSE((mate.node.CanSafelyCheckDeep<3, true>(0)));
    EXPECT_TRUE((mate.node.CanSafelyCheckDeep<3, true>(1)));
    EXPECT_TRUE((mate.node.CanSafelyCheckDeep<3, true>(2)));
    // With one ply left a longer series still counts a safe check that mates; one that does not
    // mate has no ply left for the rest.
    TPosition lastPly("7k/8/6K1/8/8/8/8/R7 w - - 0 1", 1);
    EXPECT_TRUE((lastPly.node.CanSafelyCheckDeep<3, true>(3)));
    TPosition noMate("8/8/8/3k4/8/8/8/K6R w - - 0 1", 1);
    EXPECT_FALSE((noMate.node.CanSafelyCheckDeep<3, true>(3)));
    // A bare king gives no check.
    TPosition bare("7k/8/8/8/8/8/8/K7 w - - 0 1", 5);
    EXPECT_FALSE((bare.node.CanSafelyCheckDeep<3, true>(1)));
    EXPECT_FALSE((bare.node.CanSafelyCheckDeep<3, true>(3)));
    // A rook's checks alone never mate a king with room: the series runs dry.
    TPosition rook("8/8/8/3k4/8/8/8/K6R w - - 0 1", 9);
    EXPECT_TRUE((rook.node.CanSafelyCheckDeep<3, true>(1)));
    EXPECT_FALSE((rook.node.CanSafelyCheckDeep<3, true>(3)));
}

TEST(MateThreats, MovesOfAPieceThatAllRunIntoMate)
{
    // The knight on h3 can go anywhere: Ra8 mates after each move. Only the rook takes part.
    {
        TPosition position("7k/6pp/8/8/8/2K4n/8/R7 w - - 0 1", 5);
        TCustomSetOfSquares<23> assist{}, captured{}, prepared{};
        unsigned char kind = 7;
        const TChessboard before = position.node;
        EXPECT_TRUE((position.node.DoAllMovesImplyMate<true, true>(23, 1, assist, captured, prepared, kind)));
        EXPECT_EQ(std::memcmp(&before, &position.node, sizeof before), 0);
        EXPECT_EQ(ThreatSquares(assist), std::vector<unsigned char>{0});
        EXPECT_EQ(captured.m_nCount, 0);
        EXPECT_EQ(kind, 7);  // only raised
    }
    // The knight on c6 can block the rook's way on b8 or d8: not every move is mated at once,
    // and the first set comes back as it was.
    {
        TPosition position("7k/6pp/2n5/8/8/2K5/8/R7 w - - 0 1", 5);
        TCustomSetOfSquares<23> assist{}, captured{}, prepared{};
        assist.Insert(5);
        unsigned char kind = 0;
        EXPECT_FALSE((position.node.DoAllMovesImplyMate<true, true>(42, 1, assist, captured, prepared, kind)));
        EXPECT_EQ(ThreatSquares(assist), std::vector<unsigned char>{5});
    }
    // The knight on c6 against Rb1: b4, d8 and e7 stop the mate, the other moves run into
    // Rb8 (on b8 itself into Rxb8). The moves after a failing one still tell what they show:
    // the capture square b8 is kept while the first set comes back as it was.
    {
        TPosition position("7k/6pp/2n5/8/8/2K5/8/1R6 w - - 0 1", 5);
        TCustomSetOfSquares<23> assist{}, captured{}, prepared{};
        unsigned char kind = 0;
        EXPECT_FALSE((position.node.DoAllMovesImplyMate<true, true>(42, 1, assist, captured, prepared, kind)));
        EXPECT_EQ(assist.m_nCount, 0);
        EXPECT_EQ(ThreatSquares(captured), std::vector<unsigned char>{57});
    }
    // A knight pinned by the rook on the king's rank cannot move: the rook is named.
    {
        TPosition position("R5nk/6pp/8/8/8/2K5/8/8 w - - 0 1", 5);
        TCustomSetOfSquares<23> assist{}, captured{}, prepared{};
        unsigned char kind = 0;
        EXPECT_TRUE((position.node.DoAllMovesImplyMate<true, true>(62, 1, assist, captured, prepared, kind)));
        EXPECT_EQ(ThreatSquares(assist), std::vector<unsigned char>{56});
    }
}

// One-colour play on the dark squares lets Black pass. White passes first (White is to move);
// the black king's only move is Kxa7, and after it White's safe capture Qxg3 leaves both king
// moves mated in two, but not Black's pass: the capture implies no mate, at any level that
// tries captures, and the sets and the kind stay as they were.
TEST(MateThreats, ACaptureRefutedByBlacksPassImpliesNoMate)
{
    for (const unsigned char level : {5, 7, 9}) {
        SCOPED_TRACE(level);
        TPosition position("k7/N3N3/2K4P/4Q3/8/6r1/8/8 w - - 0 1", 11);
        position.node.m_byFlags = (unsigned char)((position.node.m_byFlags & ~3) | 2);
        TCustomSetOfSquares<23> assist{}, captured{}, prepared{};
        assist.Insert(5);
        unsigned char kind = 0;
        EXPECT_FALSE((position.node.DoAllMovesImplyMate<true, true>(56, level, assist, captured, prepared, kind)));
        EXPECT_EQ(ThreatSquares(assist), std::vector<unsigned char>{5});
        EXPECT_EQ(kind, 0);
    }
}

TEST(MateThreats, PiecesThatAssistInAMate)
{
    // Ra8 mates; before it the knight alone holds g8, the king alone g7, and h7 is held by
    // both, already named.
    {
        TPosition position("7k/8/5NK1/8/8/8/8/R7 w - - 0 1", 5);
        TCustomSetOfSquares<23> assist{};
        TMove mate{0, 56, 0, 0};
        EXPECT_TRUE(position.node.FindPiecesThatDirectlyAssistInMating(assist, mate));
        EXPECT_EQ(ThreatSquares(assist), (std::vector<unsigned char>{46, 45}));
    }
    // Without the knight nobody holds g8 before the mate: the king is still named, but the
    // answer is false.
    {
        TPosition position("7k/7p/5K2/8/8/8/8/R7 w - - 0 1", 5);
        TCustomSetOfSquares<23> assist{};
        TMove mate{0, 56, 0, 0};
        EXPECT_FALSE(position.node.FindPiecesThatDirectlyAssistInMating(assist, mate));
        EXPECT_EQ(ThreatSquares(assist), std::vector<unsigned char>{45});
    }
}

}  // namespace
