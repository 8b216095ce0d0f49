// The global rules and the three-moves-to-mate test: static patterns that prove White cannot
// mate in the plies left. Their answer 1 is checked against a plain mate solver; the tables
// show the gates of each rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "chess/util/options.h"
#include "search/support/short_mate_support.h"

namespace {

using B = TChessboard;
using short_mate_support::PlainMatesWithin;
using short_mate_support::TPosition;

// The node of `fen` with `plies` left and the given heuristics word.
struct TRulesPosition : TPosition {
    TRulesPosition(const char* fen, int plies, uint32_t word = 0) : TPosition(fen, plies)
    {
        node.m_nSpecialHeuristics = word;
    }
};

TEST(GlobalRules, ThreeMovesTestNeverDeniesAMateThePlainSolverFinds)
{
    // Nodes with five plies left, at the root and two plies below it (where the room the
    // black king had before its move is known too).
    int denied = 0, belowRoot = 0;
    for (const std::string& fen : short_mate_support::PlayablePositions(300, 5150, 7)) {
        TPosition position(fen, 7);
        TMove moves[256];
        const int n = std::min(LegalMoves(position.node, moves), 4);
        for (int i = 0; i < n && denied < 40; ++i) {
            TChessboard& black = short_mate_support::Play(position.node, position.Text(moves[i]));
            TMove replies[256];
            const int r = std::min(LegalMoves(black, replies), 3);
            for (int j = 0; j < r && denied < 40; ++j) {
                int made = 0;
                TChessboard& white =
                    short_mate_support::Play(black, test_support::KeyMoveText(black, replies[j]), &made);
                if (made <= 0 || !white.Check3MovesToMate<true, true>()) continue;
                SCOPED_TRACE(fen + " after " + position.Text(moves[i]) + " " +
                             test_support::KeyMoveText(black, replies[j]));
                EXPECT_FALSE(PlainMatesWithin(white, 3));
                ++denied;
                ++belowRoot;
            }
        }
    }
    EXPECT_GT(belowRoot, 5);
}

TEST(GlobalRules, ThreeMovesTestGates)
{
    const uint32_t sh = B::SH_3MOVESTOMATE;
    struct TCase {
        const char* fen;
        int plies;
        uint32_t word;
        unsigned char globalForm, heuristicForm;
    };
    const TCase cases[] = {
        // A lone bishop against a king in the centre: no mate in the moves left. The global
        // rules' form answers only with exactly five plies left, the heuristic's form only
        // under its bit.
        {"8/8/8/4k3/8/8/8/KB6 w - - 0 1", 5, sh, 1, 1},
        {"8/8/8/4k3/8/8/8/KB6 w - - 0 1", 3, sh, 0, 1},
        {"8/8/8/4k3/8/8/8/KB6 w - - 0 1", 7, sh, 0, 1},
        {"8/8/8/4k3/8/8/8/KB6 w - - 0 1", 5, 0, 1, 0},
        {"8/8/8/4k3/8/8/8/KB6 w - - 0 1", 15, sh, 0, 0},
        // Two rooks, or a queen and a rook: no conclusion.
        {"8/8/8/4k3/8/8/8/KRR5 w - - 0 1", 5, sh, 0, 0},
        {"8/8/8/4k3/8/8/8/KQR5 w - - 0 1", 5, sh, 0, 0},
        // An edge king with a spare black knight far away; a black pawn next to the king
        // (in its box) spoils the pattern, and a bare black king has no spare move.
        {"4k3/8/8/8/8/8/8/KB5n w - - 0 1", 5, sh, 1, 1},
        {"4k3/3p4/8/8/8/8/8/KB5n w - - 0 1", 5, sh, 0, 0},
        {"4k3/8/8/8/8/8/8/KB6 w - - 0 1", 5, sh, 0, 0},
    };
    for (const TCase& c : cases) {
        TRulesPosition position(c.fen, c.plies, c.word);
        SCOPED_TRACE(std::string(c.fen) + " plies " + std::to_string(c.plies));
        EXPECT_EQ((position.node.Check3MovesToMate<true, true>()), c.globalForm);
        EXPECT_EQ((position.node.Check3MovesToMate<false, false>()), c.heuristicForm);
    }
}

TEST(GlobalRules, MateImpossibleByRules)
{
    // Base: a light bishop cannot check the king on e5; Black has two figures and two pawns.
    const char* base = "1n5r/pp6/8/4k3/8/8/8/KB6 w - - 0 1";
    struct TCase {
        const char* why;
        const char* fen;
        int plies;
        bool expected;
    };
    const TCase cases[] = {
        {"the pattern", base, 9, true},
        {"the pattern, three plies", base, 3, false},
        {"the pattern, fifteen plies", base, 15, false},
        {"a white rook", "1n5r/pp6/8/4k3/8/8/8/KBR5 w - - 0 1", 9, false},
        {"the king on the edge", "1n5r/pp6/8/8/8/8/8/KB2k3 w - - 0 1", 9, false},
        {"one black figure", "1n6/pp6/8/4k3/8/8/8/KB6 w - - 0 1", 9, false},
        {"kings two apart, a knight", "1n5r/pp6/8/4k3/8/2K5/8/1N6 w - - 0 1", 9, false},
        {"a dark bishop checks safely", "1n5r/pp6/8/4k3/8/8/8/K1B5 w - - 0 1", 9, false},
    };
    for (const TCase& c : cases) {
        TRulesPosition position(c.fen, c.plies);
        SCOPED_TRACE(c.why);
        EXPECT_EQ(position.node.IsMateImpossibleByRules(), c.expected);
    }
    const bool saved = g_bUseGlobalRules;
    g_bUseGlobalRules = false;
    TRulesPosition position(base, 9);
    EXPECT_FALSE(position.node.IsMateImpossibleByRules());
    g_bUseGlobalRules = saved;
}

TEST(GlobalRules, PatternPredicates)
{
    struct TCase {
        const char* fen;
        bool threeSquares;
    };
    const TCase kings[] = {
        {"8/8/8/4k3/8/8/4K3/8 w - - 0 1", true},    // facing along the file
        {"8/8/8/1K2k3/8/8/8/8 w - - 0 1", true},    // facing along the rank
        {"8/8/8/4k3/8/4K3/8/8 w - - 0 1", false},   // two apart
        {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", false},   // four apart
        {"8/8/8/k7/8/8/K7/8 w - - 0 1", false},     // the black king on the a-file
        {"8/8/8/4k3/8/4N3/4K3/8 w - - 0 1", false}, // the target square taken by a white piece
    };
    for (const TCase& c : kings) {
        TRulesPosition position(c.fen, 9);
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(position.node.CanWhiteKingTakeThreeFreeSquaresFromBlackKing(), c.threeSquares);
    }
    // Minor figures: one, or kings four apart, make little impact; two next to the king do.
    EXPECT_TRUE(TRulesPosition("8/8/8/4k3/8/2N5/8/K7 w - - 0 1", 9).node.IsLowImpactOfMinorFiguresOnBK<true>());
    EXPECT_TRUE(TRulesPosition("8/8/8/4k3/8/2N5/3B4/K7 w - - 0 1", 9).node.IsLowImpactOfMinorFiguresOnBK<true>());
    EXPECT_FALSE(TRulesPosition("8/8/8/4k3/8/2NK4/3B4/8 w - - 0 1", 9).node.IsLowImpactOfMinorFiguresOnBK<true>());
}

}  // namespace
