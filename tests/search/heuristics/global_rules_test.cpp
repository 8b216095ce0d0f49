// The global rules and the three-moves-to-mate test: static patterns that prove White cannot
// mate in the plies left. Their answer 1 is checked against a plain mate solver; the tables
// show the gates of each rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "board/support/placement_board.h"
#include "board/support/placement_text.h"
#include "chess/board/core/board_masks.h"
#include "chess/util/options.h"
#include "search/support/brute_force_mate.h"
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

// The black ordering takes White's move as refuted when the rules deny a mate after a reply, so
// every "impossible" answer must hold: a weak White (at most two minor pieces and pawns)
// against at least two black figures and four men besides the king, with 5, 7 and 9 plies left,
// each answer confirmed by the plain solver. (With five men or fewer the rules never answer.)
TEST(GlobalRules, MateImpossibleByRulesNeverDeniesAMate)
{
    const bool was = g_bUseGlobalRules;
    g_bUseGlobalRules = true;
    std::mt19937 random(11);
    static const char* const kWhite[] = {"B", "N", "BB", "BN", "NN", "BP", "NP", "P", "PP", "BNP"};
    // Nb4 mates at once: the king's four open squares are covered and the knight's check is
    // safe, so a rule without its room and safe-check tests would deny this mate.
    const auto confirm = [](const std::string& fen, int plies) {
        TProblem probe;
        if (!test_support::SetUpMateProblem(probe, fen, (plies + 1) / 2)) return false;
        try {
            probe.GetChessboard()->PrepareFindMate(plies, false, nullptr);
        } catch (const ChessException&) {
            return false;
        }
        if (!probe.GetChessboard()->IsMateImpossibleByRules()) return false;
        SCOPED_TRACE(fen + ", " + std::to_string(plies) + " plies");
        EXPECT_TRUE(BruteForceKeyMovesWithTable(fen, (plies + 1) / 2).empty());
        return true;
    };
    EXPECT_FALSE(confirm("8/8/2pbp3/2nk4/8/3P4/NB6/7K w - - 0 1", 5));
    int confirmed = 0;
    for (int tried = 0; confirmed < 200 && tried < 20000; ++tried) {
        char board[64] = {};
        // The men mostly crowd the black king, where White's minor pieces find mates.
        int near = -1;
        const auto put = [&](char piece) {
            for (;;) {
                int sq = (int)(random() % 64);
                if (near >= 0 && random() % 4) {
                    const int reach = piece == 'P' || piece == 'B' || piece == 'N' ? 5 : 3;
                    const int f = (near & 7) + (int)(random() % reach) - reach / 2;
                    const int r = (near >> 3) + (int)(random() % reach) - reach / 2;
                    if (f < 0 || f > 7 || r < 0 || r > 7) continue;
                    sq = r * 8 + f;
                }
                if (board[sq] || ((piece == 'P' || piece == 'p') && (sq < 8 || sq >= 56))) continue;
                board[sq] = piece;
                return sq;
            }
        };
        const int wk = put('K');
        int bk;
        do bk = (int)(random() % 64);
        while (board[bk] || (std::abs((wk & 7) - (bk & 7)) < 2 && std::abs((wk >> 3) - (bk >> 3)) < 2));
        board[bk] = 'k';
        near = bk;
        for (const char* w = kWhite[random() % 10]; *w; ++w) put(*w);
        put("rbnq"[random() % 4]);
        put("rbnq"[random() % 4]);
        for (int i = 0, extra = 2 + (int)(random() % 2); i < extra; ++i) put(random() % 3 ? 'p' : "rbn"[random() % 3]);
        const std::string fen = PlacementText(board) + " w - - 0 1";
        for (int plies : {5, 7, 9}) confirmed += confirm(fen, plies);
    }
    g_bUseGlobalRules = was;
    EXPECT_GE(confirmed, 200);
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

// Black pawns held by the no-advance mark have no piece count, but they stand beside the king
// as plain ones do: a pattern that a plain pawn spoils (two men beside the king off the edge, a
// pawn above the edge king on its file) is spoiled by a held one too. Without the pawn the
// second pattern holds.
TEST(GlobalRules, ThreeMovesTestWithHeldBlackPawns)
{
    const uint32_t sh = B::SH_3MOVESTOMATE;
    EXPECT_EQ((TRulesPosition("7n/8/8/8/k7/8/8/1B5K w - - 0 1", 5, sh).node.Check3MovesToMate<true, true>()), 1);
    struct TCase {
        const char* name;
        const char* fen;
        std::vector<const char*> held;
    } const cases[] = {
        {"two pawns beside the king off the edge", "8/8/3pp3/2B1k3/8/8/8/K7 w - - 0 1", {"d6", "e6"}},
        {"a pawn above the edge king on its file", "7n/p7/8/8/k7/8/8/1B5K w - - 0 1", {"a7"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool held : {false, true}) {
            TRulesPosition p(c.fen, 5, sh);
            if (held)
                for (const char* sq : c.held) p.node = HoldBlackPawn(p.node, sq);
            EXPECT_EQ((p.node.Check3MovesToMate<true, true>()), 0) << (held ? "held" : "plain");
            EXPECT_EQ((p.node.Check3MovesToMate<false, false>()), 0) << (held ? "held" : "plain");
        }
    }
}

// The three-moves test holds back within a quicker-mate search begun in the task's first plies
// on a small board; once that search is over the test answers again at the root.
TEST(GlobalRules, ThreeMovesTestAnswersAgainAfterAQuickerMateSearchEnds)
{
    TRulesPosition position("8/8/8/4k3/8/8/8/KB6 w - - 0 1", 7, B::SH_3MOVESTOMATE);
    ASSERT_EQ((position.node.Check3MovesToMate<false, false>()), 1);
    TChessboard& black = short_mate_support::Play(position.node, "Ka1-a2");
    TChessboard& white = short_mate_support::Play(black, "Ke5-e6");
    EXPECT_FALSE((white.LookForQuickerMate<0, 3, true, true>()));
    EXPECT_EQ(position.info.m_nQuickerMateNesting, 0);
    EXPECT_EQ((position.node.Check3MovesToMate<false, false>()), 1);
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
    // The safe check is judged on the node itself: a search that lets White move onto the
    // light squares only would refuse the dark bishop's checks, but the rule still sees them.
    TRulesPosition lightOnly("1n5r/pp6/8/4k3/8/8/8/K1B5 w - - 0 1", 9);
    lightOnly.node.m_byFlags = (unsigned char)((lightOnly.node.m_byFlags & ~3) | 1);
    EXPECT_FALSE(lightOnly.node.IsMateImpossibleByRules());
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

// Whether Black has a spare move besides its king's: two mobile pieces are enough, a single
// one only when White cannot take it and, for a pawn, when the white king does not guard its
// push, or, when nothing else settles it, when a black pawn stands right above the white king.
// A pawn held by the no-advance mark is a pawn in this rule too: on d5 with nothing to take it
// has no move, and above the white king it counts as the plain pawn does.
TEST(GlobalRules, AnyBlackPieceMove)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* held;  // square of the pawn held by the no-advance mark, or null
        bool expected;
    } const cases[] = {
        {"two mobile knights, both en prise", "k7/8/8/3n1n2/8/8/8/K2Q4 w - - 0 1", nullptr, true},
        {"a single mobile knight White can take", "k7/8/8/3n4/8/8/8/K2Q4 w - - 0 1", nullptr,
         false},
        {"the king alone", "k7/8/8/8/8/8/8/K2Q4 w - - 0 1", nullptr, false},
        {"a single pawn free to push", "8/8/4k3/3p4/8/8/8/K7 w - - 0 1", nullptr, true},
        {"the same pawn held", "8/8/4k3/3p4/8/8/8/K7 w - - 0 1", "d5", false},
        {"a pawn whose push square the white king guards", "8/8/4k3/3p4/2K5/8/8/8 w - - 0 1",
         nullptr, false},
        {"the same pawn held, whose one move takes the king", "8/8/4k3/3p4/2K5/8/8/8 w - - 0 1",
         "d5", false},
        {"the guarded push, a black pawn above the white king", "7k/8/8/3p4/4p3/4K3/8/8 w - - 0 1",
         nullptr, true},
        {"the guarded push, a held pawn above the white king", "7k/8/8/3p4/4p3/4K3/8/8 w - - 0 1",
         "e4", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRulesPosition position(c.fen, 9);
        if (c.held) position.node = HoldBlackPawn(position.node, c.held);
        EXPECT_EQ((position.node.CanAnyBlackPieceMove<false, true, true, true>()), c.expected);
    }
}

// The patterns read the men near the black king off a table of boxes and ask "none" or "more
// than one" of a mask: both against the box cut from file and rank ranges at the board's edge
// and the plain count, on every square and on random men.
TEST(GlobalRules, KingBoxesAndMoreThanOneAgreeWithTheCutBoxAndTheCount)
{
    std::mt19937_64 random(5);
    for (int radius = 1; radius <= 2; ++radius)
        for (int s = 0; s < 64; ++s) {
            const int f = s & 7, r = s >> 3;
            uint64_t box = 0;
            for (int rank = std::max(r - radius, 0); rank <= std::min(r + radius, 7); ++rank)
                for (int file = std::max(f - radius, 0); file <= std::min(f + radius, 7); ++file)
                    box |= 1ull << (rank * 8 + file);
            box &= ~(1ull << s);
            SCOPED_TRACE("square " + std::to_string(s) + " radius " + std::to_string(radius));
            ASSERT_EQ(KingBox(radius, s), box);
            for (int i = 0; i < 64; ++i) {
                // Sparse men (one to three on the board) and dense ones.
                uint64_t men = i % 2 ? random()
                                     : (1ull << (random() % 64)) |
                                           (i % 4 == 2 ? 0 : 1ull << (random() % 64));
                if (i % 8 == 4) men |= 1ull << (random() % 64);
                const uint64_t near = men & box;
                ASSERT_EQ(MoreThanOneSquare(near), std::popcount(near) > 1) << near;
                ASSERT_EQ(MoreThanOneSquare(men), std::popcount(men) > 1) << men;
            }
        }
    EXPECT_FALSE(MoreThanOneSquare(0));
    EXPECT_FALSE(MoreThanOneSquare(1ull << 63));
    EXPECT_TRUE(MoreThanOneSquare((1ull << 63) | 1));
}

// The pawn windows by king square against the window cut from file and rank ranges, clamped
// to the board and to the ranks where white pawns stand.
TEST(GlobalRules, PawnWindowsAgreeWithTheCutRanges)
{
    const auto cut = [](int f0, int f1, int r0, int r1) {
        uint64_t window = 0;
        for (int rank = std::max(r0, 1); rank <= std::min(r1, 6); ++rank)
            for (int file = std::max(f0, 0); file <= std::min(f1, 7); ++file)
                window |= 1ull << (rank * 8 + file);
        return window;
    };
    for (int s = 0; s < 64; ++s) {
        const int f = s & 7, r = s >> 3;
        SCOPED_TRACE("square " + std::to_string(s));
        EXPECT_EQ(kPawnWindows.offEdge[s], cut(f - 2, f + 2, r - 2, r + 1));
        EXPECT_EQ(kPawnWindows.onEdge[s], cut(f - 3, f + 3, r - 3, r + 1));
    }
}

}  // namespace
