// Short-mate probes on altered positions: a piece taken off, shifted or moved, Black passing,
// a capture on a square. Each answer is checked against a plain mate solver run on the
// altered position, and the node must be left exactly as it was.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::PlainMatedAfterEveryDefence;
using short_mate_support::PlainMatesWithin;
using short_mate_support::Play;
using short_mate_support::TPosition;

// The node with the piece on `square` taken off and its derived fields rebuilt; false when
// that leaves no valid position.
bool WithoutPiece(const TChessboard& node, int square, TChessboard& out)
{
    out = node;
    out.m_arBoard[square] = 0;
    return out.FillKingInfo<false, false>(false);
}

// Whether a line from a line piece of `colour` runs through `square` onto the king on `king`.
bool OpensLine(const TChessboard& node, int square, int king, unsigned char colour)
{
    const int df = (square & 7) - (king & 7), dr = (square >> 3) - (king >> 3);
    if ((df && dr && std::abs(df) != std::abs(dr)) || (!df && !dr)) return false;
    const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
    for (int f = (king & 7) + sf, r = (king >> 3) + sr; f != (square & 7) || r != (square >> 3); f += sf, r += sr)
        if (node.m_arBoard[r * 8 + f]) return false;
    for (int f = (square & 7) + sf, r = (square >> 3) + sr; f >= 0 && f < 8 && r >= 0 && r < 8; f += sf, r += sr) {
        const unsigned char p = node.m_arBoard[r * 8 + f];
        if (!p) continue;
        const unsigned char kind = p & PT_MASK;
        return (p & colour) && (kind == PT_QUEEN || kind == ((df && dr) ? PT_BISHOP : PT_ROOK));
    }
    return false;
}

// The moved-piece probe with its squares by name.
bool FastMateAfterMoving(const TChessboard& node, const char* from, const char* to)
{
    const int f = Sq(from), t = Sq(to);
    return node.IsFastMateAfterPieceMoved((signed char)(f & 7), (signed char)(f >> 3), (signed char)(t & 7),
                                          (signed char)(t >> 3));
}

TEST(AlteredPositionMates, TakingAPieceOffAgreesWithPlainSolver)
{
    int mates = 0, shields = 0, exposures = 0;
    for (const std::string& fen : short_mate_support::PlayablePositions(60, 2407, 5)) {
        TPosition position(fen, 5);
        TChessboard& node = position.node;
        // A heuristic restricting White must play no part in the probe.
        node.m_nSpecialHeuristics = TChessboard::SH_KEEPKINGONTHEEDGE;
        node.m_nHeuristicsParams = node.CalcHeuristicsParams<false>();
        for (int s = 0; s < 64; ++s) {
            const unsigned char piece = node.m_arBoard[s];
            if (!piece || (piece & PT_MASK) == PT_KING) continue;
            const TChessboard before = node;
            const signed char r = node.FindMoveThatMatesInTwoMoves_IfTakeOff<0, 0, 0>((signed char)s);
            ASSERT_EQ(std::memcmp(&before, &node, sizeof before), 0);
            SCOPED_TRACE(fen + " square " + std::to_string(s));
            if (OpensLine(node, s, node.BlackKingSquare(), WHITE)) {
                EXPECT_EQ(r, -1);
                ++shields;
                continue;
            }
            if (OpensLine(node, s, node.WhiteKingSquare(), BLACK)) {
                EXPECT_EQ(r, 0);
                ++exposures;
                continue;
            }
            TChessboard altered;
            ASSERT_TRUE(WithoutPiece(node, s, altered));
            const bool expected = PlainMatesWithin(altered, 2);
            EXPECT_EQ(r, expected ? 1 : 0);
            mates += expected;
        }
    }
    EXPECT_GT(mates, 3);
    EXPECT_GT(shields, 0);
    EXPECT_GT(exposures, 0);
}

TEST(AlteredPositionMates, ProbesRefuseABlackKingInCheck)
{
    TPosition position("7k/8/6K1/8/8/8/8/1R6 w - - 0 1", 5);
    TChessboard node = position.node;
    node.m_chBlackKingChecker = 9;  // as if the rook gave check
    EXPECT_EQ((node.FindMoveThatMatesInTwoMoves_IfTakeOff<0, 0, 0>(9)), -1);

    // Black to move in check after Rb8+: the pass is no question to ask.
    TChessboard& checked = Play(position.node, "Rb1-b8");
    EXPECT_FALSE((checked.FindMoveThatMatesInTwoMovesAfterFakeBlackMove<0, 0, 0>()));
}

TEST(AlteredPositionMates, BlackPassingAgreesWithPlainSolver)
{
    int mates = 0, checked = 0;
    for (const std::string& fen : short_mate_support::PlayablePositions(40, 77, 5)) {
        TPosition position(fen, 5);
        TMove moves[256];
        const int n = std::min(LegalMoves(position.node, moves), 6);
        for (int i = 0; i < n; ++i) {
            TChessboard& black = Play(position.node, position.Text(moves[i]));
            const TChessboard before = black;
            const bool r = black.FindMoveThatMatesInTwoMovesAfterFakeBlackMove<0, 0, 0>();
            ASSERT_EQ(std::memcmp(&before, &black, sizeof before), 0);
            SCOPED_TRACE(fen + " after " + position.Text(moves[i]));
            if (black.m_chBlackKingChecker != NO_SQUARE) {
                EXPECT_FALSE(r);
                ++checked;
                continue;
            }
            TChessboard pass = black;
            pass.m_pParent = &black;
            const unsigned char king = black.BlackKingSquare();
            TMove null{king, king, 0, 0};
            ASSERT_EQ((pass.MakeBlackMove<1, false, false>(null, true)), 1);
            const bool expected = PlainMatesWithin(pass, 2);
            EXPECT_EQ(r, expected);
            mates += expected;
        }
    }
    EXPECT_GT(mates, 3);
    EXPECT_GT(checked, 0);
}

TEST(AlteredPositionMates, ShiftedPiece)
{
    struct TCase {
        const char* fen;
        int from, to;
        signed char expected;
    };
    const TCase cases[] = {
        // The rook shifted from b1 to a1 mates by Ra8 (g6 covers g7 and h7).
        {"7k/8/6K1/8/8/8/8/1R6 w - - 0 1", 1, 0, 1},
        // The shift onto b8 takes the black knight off, and the rook there gives check: a
        // position with an attacked king.
        {"1n5k/8/6K1/8/8/8/8/1R6 w - - 0 1", 1, 57, -1},
        // The knight on b8 shifted onto h1 can no longer take the rook on b8: Rb8 mates.
        {"1n5k/1p6/6K1/8/8/8/8/1R6 w - - 0 1", 57, 7, 0},
        {"1n5k/8/6K1/8/8/8/8/1R6 w - - 0 1", 57, 7, 1},
        // Unchanged: the pawn on b7 bars the b-file, and no other mate exists.
        {"1n5k/1p6/6K1/8/8/8/8/1R6 w - - 0 1", 57, 57, 0},
        // The white king shifted next to the black king.
        {"7k/8/6K1/8/8/8/8/1R6 w - - 0 1", 46, 54, -1},
    };
    for (const TCase& c : cases) {
        TPosition position(c.fen, 5);
        const TChessboard before = position.node;
        SCOPED_TRACE(std::string(c.fen) + " " + std::to_string(c.from) + "-" + std::to_string(c.to));
        EXPECT_EQ(position.node.FindMoveThatMatesIfShift((signed char)c.from, (signed char)c.to), c.expected);
        EXPECT_EQ(std::memcmp(&before, &position.node, sizeof before), 0);
    }
}

TEST(AlteredPositionMates, MovedPieceAgreesWithPlainSolver)
{
    int probed = 0, mates = 0;
    for (const std::string& fen : short_mate_support::PlayablePositions(40, 913, 5)) {
        TPosition position(fen, 5);
        TChessboard& node = position.node;
        for (int from = 0; from < 64; ++from) {
            const unsigned char piece = node.m_arBoard[from];
            if (!piece || (piece & PT_MASK) == PT_KING) continue;
            // Every piece to one square ahead of it, and onto its own square.
            for (const int to : {from, (from + 9) & 63}) {
                const TChessboard before = node;
                const bool r = node.IsFastMateAfterPieceMoved((signed char)(from & 7), (signed char)(from >> 3),
                                                              (signed char)(to & 7), (signed char)(to >> 3));
                ASSERT_EQ(std::memcmp(&before, &node, sizeof before), 0);
                TChessboard moved = node;
                if (to != from) {
                    if ((moved.m_arBoard[to] & PT_MASK) == PT_KING) continue;
                    moved.m_arBoard[to] = piece;
                    moved.m_arBoard[from] = 0;
                    if (!moved.FillKingInfo<false, false>(false) || moved.m_chBlackKingChecker != NO_SQUARE) {
                        EXPECT_FALSE(r);
                        continue;
                    }
                    // A checking piece White can take safely is answered by a deeper search.
                    if (moved.m_chWhiteKingChecker == to) continue;
                }
                SCOPED_TRACE(fen + " " + std::to_string(from) + "-" + std::to_string(to));
                const bool expected = PlainMatesWithin(moved, 2);
                EXPECT_EQ(r, expected);
                mates += expected;
                ++probed;
            }
        }
    }
    EXPECT_GT(probed, 100);
    EXPECT_GT(mates, 3);
}

// A piece moved elsewhere makes a new position: it is probed without the node's heuristics
// (here one that keeps Black's pawns still at Black's first reply). With the knight brought
// from h1 to e3, Nd5 and Nc7 mate once the h-pawn moves; kept still, Black is stalemated. A
// piece left where it stands probes the node as it is.
TEST(AlteredPositionMates, AMovedPieceIsProbedWithoutTheNodesHeuristics)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        bool heuristic, mate;
    } const cases[] = {
        {"moved, no heuristic", "k1K5/p6p/P7/8/8/8/8/7N w - - 0 1", "h1", "e3", false, true},
        {"moved, pawns kept still", "k1K5/p6p/P7/8/8/8/8/7N w - - 0 1", "h1", "e3", true, true},
        {"in place, pawns kept still", "k1K5/p6p/P7/8/8/4N3/8/8 w - - 0 1", "e3", "e3", true, false},
        {"in place, no heuristic", "k1K5/p6p/P7/8/8/4N3/8/8 w - - 0 1", "e3", "e3", false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 3);
        if (c.heuristic) {
            p.node.m_nSpecialHeuristics |= TChessboard::SH_USEBLOCKBLACKPAWNSLEVEL;
            p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
            p.info.m_shBlockBlackPawnsLevel = 2;
        }
        EXPECT_EQ(FastMateAfterMoving(p.node, c.from, c.to), c.mate);
    }
}

// Black to move, and the black rook brought from c3 to a3 checks the white king on a1. White,
// after Black passes, is still in check: Re8 would mate only by leaving the king attacked, and
// every answer to the check lets the rook or the h-pawn cover the back rank. With the bishop on
// c1 White takes the checker safely and the deeper search runs, again on a position in check.
// The rook moved along the third rank to d3 gives no check and leaves Re8 mating.
TEST(AlteredPositionMates, AMovedPieceThatChecksWhiteStaysACheckAfterBlackPasses)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* to;
        bool mate;
    } const cases[] = {
        {"check, no safe capture", "7k/6pp/8/8/8/2r5/7P/K3R3 w - - 0 1", "a3", false},
        {"check, safe capture", "7k/6pp/8/8/8/2r5/7P/K1B1R3 w - - 0 1", "a3", false},
        {"no check", "7k/6pp/8/8/8/2r5/7P/K3R3 w - - 0 1", "d3", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 5);
        TChessboard& black = Play(p.node, "h2-h3");
        EXPECT_EQ(FastMateAfterMoving(black, "c3", c.to), c.mate);
    }
}

TEST(AlteredPositionMates, CapturesOnASquare)
{
    // Black to move; the rook on d1 can be taken only by the black rook on d8.
    {
        TPosition position("3r3k/8/6K1/8/8/8/8/3R4 w - - 0 1", 5);
        TChessboard& black = Play(position.node, "Kg6-f6");
        // No black move lands on b2.
        EXPECT_TRUE((black.IsQuickMateAfterBlackCaptureOn<3, true>(9)));
        // Rd8xd1 leaves White a bare king.
        EXPECT_FALSE((black.IsQuickMateAfterBlackCaptureOn<3, true>(3)));
    }
    // White to move: a move onto b8 counts when it checks or threatens mate, Black cannot take
    // the piece there, and every defence is then mated at once (the last step by the plain
    // solver).
    for (const char* fen : {"1n5k/8/6K1/8/8/8/8/1R6 w - - 0 1", "1n5k/1p6/6K1/8/8/8/8/1R6 w - - 0 1",
                            "1n4k1/8/6K1/8/8/8/8/1R6 w - - 0 1", "1r5k/8/6K1/8/4Q3/8/8/1R6 w - - 0 1"}) {
        TPosition position(fen, 5);
        TMove moves[256];
        const int n = LegalMoves(position.node, moves);
        bool expected = false;
        for (int i = 0; i < n; ++i) {
            if (moves[i].to != 57) continue;
            TChessboard after = position.node;
            after.m_pParent = &position.node;
            TMove move = moves[i];
            ASSERT_TRUE((after.MakeWhiteMove<1, false, false>(move)));
            if (after.m_chBlackKingChecker == NO_SQUARE) {
                TChessboard pass = after;
                pass.m_pParent = &after;
                const unsigned char king = after.BlackKingSquare();
                TMove null{king, king, 0, 0};
                pass.MakeBlackMove<1, false, false>(null, true);
                if (short_mate_support::PlainMatesInOne(pass).empty()) continue;
            }
            if (after.CouldBlackCapture<false, 0, false>(1, 7)) continue;
            expected = expected || PlainMatedAfterEveryDefence(after, 1);
        }
        SCOPED_TRACE(fen);
        EXPECT_EQ((position.node.IsShortMateAfterCaptureOn<true, true>(57)), expected);
    }
    // One ply left: never.
    TPosition last("1n5k/8/6K1/8/8/8/8/1R6 w - - 0 1", 1);
    EXPECT_FALSE((last.node.IsShortMateAfterCaptureOn<true, true>(57)));
}

TEST(AlteredPositionMates, FourMoveMateAfterSafeCapture)
{
    // Qxa8 is a safe capture, and it mates at once.
    TPosition position("r6k/7p/5K2/8/8/8/Q7/8 w - - 0 1", 9);
    position.info.m_quickMateMove = TMove{1, 2, 0, 0};
    ASSERT_TRUE((position.node.FindMoveThatMatesInFourMovesAfterSafeCapture<false, true>()));
    EXPECT_EQ(position.info.m_quickMateMove.from, 8);
    EXPECT_EQ(position.info.m_quickMateMove.to, 56);

    // No capture at all: the slot stays as it was.
    TPosition none("7k/8/6K1/8/8/8/8/8 w - - 0 1", 9);
    none.info.m_quickMateMove = TMove{1, 2, 0, 0};
    EXPECT_FALSE((none.node.FindMoveThatMatesInFourMovesAfterSafeCapture<false, true>()));
    EXPECT_EQ(none.info.m_quickMateMove.from, 1);
    EXPECT_EQ(none.info.m_quickMateMove.to, 2);
}

}  // namespace
