// Black's answers to a threat, side conditions of White's captures, undefended black figures,
// safe moves of white figures, White's pressure on the black king's neighbourhood and the
// minor figure's check that uncovers a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "board/support/brute_force_attacks.h"
#include "board/support/fen_node.h"
#include "board/support/line_of_play.h"
#include "board/support/perft_tree.h"
#include "board/support/placement_board.h"
#include "board/support/unchanged_node.h"
#include "chess/board/core/chessboard.h"

namespace {

struct TResourceCase {
    const char* name;
    const char* fen;
    const char* a;  // first square argument (or null)
    const char* b;  // second square argument (or null)
    int expected;
    const char* held = nullptr;  // a black pawn held by the no-advance mark
};

template <class Query>
void RunResourceCases(const TResourceCase* cases, int n, Query query)
{
    for (int i = 0; i < n; ++i) {
        const TResourceCase& c = cases[i];
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        if (c.held) line.Node() = HoldBlackPawn(line.Node(), c.held);
        const int a = c.a ? Square(c.a) : -1, b = c.b ? Square(c.b) : -1;
        EXPECT_EQ(
            Unchanged(line.Node(), [&](const TChessboard& node) { return (int)query(node, a, b); }),
            c.expected);
    }
}

TEST(DefensiveResources, DefendingIsNotEscaping)
{
    // The knight's only replies go where nobody attacks it: saved, but not defended.
    const char* fen = "k7/p1K5/P7/8/7R/8/8/7n b - - 0 1";
    TLineOfPlay line(fen);
    EXPECT_FALSE(Unchanged(line.Node(), [](const TChessboard& b) {
        return b.CanBlackDefend<true>((char)Square("h1"));
    }));
    EXPECT_TRUE(Unchanged(line.Node(), [](const TChessboard& b) { return b.CanBlackSave(7, 0); }));
    // Another piece's reply that covers the knight defends it.
    TLineOfPlay rook("k7/8/8/8/7R/8/r7/4K2n b - - 0 1");
    EXPECT_TRUE(Unchanged(rook.Node(), [](const TChessboard& b) {
        return b.CanBlackDefend<true>((char)Square("h1"));
    }));
}

TEST(DefensiveResources, MovesAndAttackers)
{
    const TResourceCase recapture[] = {
        {"onto a square only the white king attacks", "7k/8/8/8/8/1n6/8/4K3 b - - 0 1", "b3", "d2",
         0},
        {"the black king covers it against the king alone", "8/8/8/8/8/1nk5/8/4K3 b - - 0 1", "b3",
         "d2", 1},
        {"not against the king and a rook", "8/8/8/8/8/1nk5/8/3RK3 b - - 0 1", "b3", "d2", 0},
    };
    RunResourceCases(recapture, 3, [](const TChessboard& n, int a, int b) {
        return n.CanBlackMoveSafelyOrWithRecapture((char)a, (char)b);
    });
    const TResourceCase attacker[] = {
        {"a guarded pawn can step onto the bishop's line", "7k/8/b7/8/8/1PP5/4N3/4K3 w - - 0 1",
         "a6", "e2", 1},
        {"the step would be unguarded", "7k/8/b7/8/8/2P5/4N3/4K3 w - - 0 1", "a6", "e2", 0},
        {"a knight attacked by a pawn", "7k/8/8/8/3n4/2P5/4N3/4K3 w - - 0 1", "d4", "e2", 1},
        {"a defended knight cannot be blocked", "7k/8/8/4p3/3n4/8/4N3/4K3 w - - 0 1", "d4", "e2",
         0},
        {"a queen that reaches the king's neighbourhood from afar names no square to block",
         "7k/8/8/8/8/5K2/3NB3/q4N2 w - - 0 1", "a1", nullptr, 0},
    };
    RunResourceCases(attacker, 5, [](const TChessboard& n, int a, int b) {
        return n.CanBlackAttackerBeAdvantageouslyCapturedOrBlocked((char)a, (char)b);
    });
    const TResourceCase rook[] = {
        {"two files from its king with a white knight about", "2r1k3/8/8/8/8/8/8/4K2N b - - 0 1",
         nullptr, nullptr, 0},
        {"the same without the knight", "2r1k3/8/8/8/8/8/8/4K3 b - - 0 1", nullptr, nullptr, 1},
        {"on a diagonal with its king", "4k3/8/2r5/8/8/8/8/4K3 b - - 0 1", nullptr, nullptr, 0},
    };
    RunResourceCases(rook, 3, [](const TChessboard& n, int, int) { return n.IsBlackRookSafe(); });
}

TEST(CaptureConditions, GuardsAndDefenders)
{
    const TResourceCase drawnAway[] = {
        {"the rook alone guards e1 and leaves it", "k7/8/8/7r/2K5/8/4p3/7R w - - 0 1", "h1", "h5",
         0},
        {"it gives check from h5 instead", "8/8/8/k6r/2K5/8/4p3/7R w - - 0 1", "h1", "h5", 1},
        // A pawn held by the no-advance mark never steps to e1: the rook is free to go.
        {"the pawn on e2 held", "k7/8/8/7r/2K5/8/4p3/7R w - - 0 1", "h1", "h5", 1, "e2"},
    };
    RunResourceCases(drawnAway, 3, [](const TChessboard& n, int a, int b) {
        return n.CanWhiteCaptureWithoutBeingDrawnAwayFromDefence((char)a, (char)b);
    });
    const TResourceCase busy[] = {
        {"the bishop's capture frees g8 and Black then wins the queen",
         "7k/6pp/8/1n6/2BQ4/8/4r3/K7 w - - 0 1", "c4", "e2", 1},
        {"Black then wins only a pawn", "7k/6pp/8/1n6/2BP4/8/4r3/K7 w - - 0 1", "c4", "e2", 0},
    };
    RunResourceCases(busy, 2, [](const TChessboard& n, int a, int b) {
        return n.IsWhitePieceTooBusyToCapture((char)a, (char)b);
    });
    const TResourceCase recapture[] = {
        {"no black capture on the bishop", "7k/6pp/8/3B4/8/8/R7/QB4KN b - - 0 1", "d5", nullptr, 1},
        {"a pawn takes and nothing takes back", "7k/6pp/4p3/3B4/8/8/R7/QB4KN b - - 0 1", "d5",
         nullptr, 0},
        {"too few white figures", "7k/6pp/8/3B4/8/8/R7/Q5KN b - - 0 1", "d5", nullptr, 0},
        // The rooks on a8 and h8 have a single square each (b8, g8), whose neighbours are all
        // black; the bishop on f8 has none: no black figure counts as movable.
        {"two black rooks with a single square each", "r1k2b1r/pp2p1pp/8/3B4/8/8/R7/QB4KN b - - 0 1",
         "d5", nullptr, 1},
        {"two black rooks with room", "r1k2b1r/p3p2p/8/3B4/8/8/R7/QB4KN b - - 0 1", "d5", nullptr,
         0},
    };
    RunResourceCases(recapture, 5, [](const TChessboard& n, int a, int) {
        return n.CanWhiteSafelyRecaptureAfterCaptureOnAndHaveGoodPos((char)a);
    });
    const TResourceCase kingDefends[] = {
        {"the king can step next to the hanging rook", "4k3/8/8/6b1/8/4R3/8/2K5 w - - 0 1", nullptr,
         nullptr, 1},
        {"Black covers the only square between them", "3rk3/8/8/6b1/8/4R3/8/2K5 w - - 0 1", nullptr,
         nullptr, 0},
        // A knight's offset from the king: both d1 and d2 lie next to the king and the rook.
        {"the knight on f3 covers d2, the king steps to d1", "4k3/8/8/1b6/8/5n2/4R3/2K5 w - - 0 1",
         nullptr, nullptr, 1},
        {"Black covers d1 and d2", "3rk3/8/8/1b6/8/8/4R3/2K5 w - - 0 1", nullptr, nullptr, 0},
    };
    RunResourceCases(kingDefends, 4, [](const TChessboard& n, int, int) {
        return n.CanWhiteKingDefendCapturableFigure<true>();
    });
    const TResourceCase onlyDefender[] = {
        {"against the king alone the pinned bishop counts", "8/8/8/4k3/R2N4/8/r4B1K/8 w - - 0 1",
         "a4", nullptr, 255},
        {"against a rook it does not", "3r4/8/8/4k3/R2N4/8/r4B1K/8 w - - 0 1", "a4", nullptr,
         Square("d4")},
    };
    RunResourceCases(onlyDefender, 2, [](const TChessboard& n, int a, int) {
        return n.IsWhitePieceTheOnlyDefender((char)a);
    });
}

TEST(MaterialEstimates, UndefendedBlackFigures)
{
    struct TFigures {
        const char* name;
        const char* fen;
        const char* listed;  // "square:flag" entries, blank-separated
    };
    const TFigures cases[] = {
        {"a defended rook a pawn attacks", "7k/8/8/4p3/3r4/2P5/8/K7 w - - 0 1", "d4:1"},
        {"a defended rook a bishop attacks", "7k/8/8/4p3/3r4/8/1B6/K7 w - - 0 1", ""},
        {"a defended queen a rook attacks", "7k/8/8/4p3/3q4/8/8/3R3K w - - 0 1", "d4:1"},
        {"a defended queen a queen attacks", "7k/8/8/4p3/3q4/8/8/3Q3K w - - 0 1", ""},
        {"a rook behind the white rook defends the knight (the rook itself hangs)",
         "7k/8/8/n7/8/R7/7K/r7 w - - 0 1", "a1:0"},
        {"the knight undefended", "7k/8/8/n7/8/R7/7K/8 w - - 0 1", "a5:0"},
        {"a bishop takes a hanging rook", "7k/8/8/8/3r4/8/1B6/K7 w - - 0 1", "d4:1"},
    };
    for (const TFigures& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        unsigned char squares[16], flags[16];
        const int n = Unchanged(line.Node(), [&](const TChessboard& b) {
            return b.FindUndefendedBlackFigures<TChessboard::ALL_ATTACKERS>(squares, flags);
        });
        std::string text;
        for (int i = 0; i < n; ++i)
            text += (i ? " " : "") + SquaresText(squares + i, 1) + ":" + std::to_string(flags[i]);
        EXPECT_EQ(text, c.listed);
        EXPECT_EQ(
            line.Node().FindUndefendedBlackFigures<TChessboard::ONE_IS_ENOUGH>(nullptr, nullptr),
            n > 0);
    }
}

TEST(MaterialEstimates, VulnerableFiguresAndHighLosses)
{
    const TResourceCase vulnerable[] = {
        {"of two queens the one on an open diagonal to the king", "7k/8/8/8/3q4/K7/8/1q6 w - - 0 1",
         nullptr, nullptr, Square("d4")},
        {"a lone rook", "7k/8/8/8/8/K7/8/1r6 w - - 0 1", nullptr, nullptr, Square("b1")},
        {"no figure", "7k/7p/8/8/8/K7/8/8 w - - 0 1", nullptr, nullptr, 255},
    };
    RunResourceCases(vulnerable, 3, [](const TChessboard& n, int, int) {
        return n.GetMostVulnerableBlackFigure();
    });
    const TResourceCase attacked[] = {
        {"the queen is defended, the rook hangs to the bishop",
         "7k/8/7r/4p3/3q1B2/8/8/3Q3K w - - 0 1", nullptr, nullptr, Square("h6")},
    };
    RunResourceCases(attacked, 1, [](const TChessboard& n, int, int) {
        return n.GetPosOfTheMostValuableBlackFigureUnderAttack();
    });
    const TResourceCase loss[] = {
        {"one white rook against four figures", "rnbqk3/8/8/8/8/8/8/R3K3 w - - 0 1", nullptr,
         nullptr, 1},
        {"two rooks against a knight", "n3k3/8/8/8/8/8/8/RR2K3 w - - 0 1", nullptr, nullptr, 0},
    };
    RunResourceCases(
        loss, 2, [](const TChessboard& n, int, int) { return n.WillFigureLossBeHighForWhite(); });
}

// A black pawn held by the no-advance mark (d5) is a black figure worth a pawn: listed when it
// hangs, never as won when it is defended (a white pawn's capture of it is an even trade), and
// its value joins Black's free figure material when it can capture.
TEST(MaterialEstimates, APawnHeldByTheNoAdvanceMark)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* listedPlain;
        const char* listedHeld;
    };
    const TCase cases[] = {
        {"undefended, a knight attacks it", "7k/8/8/3p4/8/2N5/8/K7 w - - 0 1", "", "d5:0"},
        {"defended, a white pawn attacks it", "7k/8/4p3/3p4/2P5/8/8/K7 w - - 0 1", "", ""},
        {"undefended, a white pawn attacks it", "7k/8/8/3p4/2P5/8/8/K7 w - - 0 1", "", "d5:0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool held : {false, true}) {
            TLineOfPlay line(c.fen);
            if (held) line.Node() = HoldBlackPawn(line.Node(), "d5");
            unsigned char squares[16], flags[16];
            const int n = Unchanged(line.Node(), [&](const TChessboard& b) {
                return b.FindUndefendedBlackFigures<TChessboard::ALL_ATTACKERS>(squares, flags);
            });
            std::string text;
            for (int i = 0; i < n; ++i)
                text +=
                    (i ? " " : "") + SquaresText(squares + i, 1) + ":" + std::to_string(flags[i]);
            EXPECT_EQ(text, held ? c.listedHeld : c.listedPlain);
            EXPECT_EQ(line.Node().FindUndefendedBlackFigures<TChessboard::ONE_IS_ENOUGH>(nullptr,
                                                                                         nullptr),
                      n > 0);
        }
    }
    // Three white minor pieces (half as much again: 13) against a free queen and bishop (12):
    // the held pawn, free to take the c4 pawn, makes Black's free material enough.
    TLineOfPlay plain("4k3/8/b7/q2p4/2P5/8/8/1NB3NK w - - 0 1");
    EXPECT_FALSE(plain.Node().WillFigureLossBeHighForWhite());
    TLineOfPlay held("4k3/8/b7/q2p4/2P5/8/8/1NB3NK w - - 0 1");
    held.Node() = HoldBlackPawn(held.Node(), "d5");
    EXPECT_TRUE(Unchanged(held.Node(),
                          [](const TChessboard& b) { return b.WillFigureLossBeHighForWhite(); }));
    // With the black king kept on the edge, three black pawns on the first three ranks make
    // the loss high; held, the c3 pawn still counts, since it promotes by its captures. With
    // the edge heuristic off the knight alone is far too little.
    for (const bool c3Held : {false, true}) {
        SCOPED_TRACE(c3Held ? "c3 held" : "c3 plain");
        TLineOfPlay line("4k3/8/8/8/n7/ppp5/8/RR2K3 w - - 0 1");
        if (c3Held) line.Node() = HoldBlackPawn(line.Node(), "c3");
        EXPECT_FALSE(line.Node().WillFigureLossBeHighForWhite());
        line.Node().m_nSpecialHeuristics |= TChessboard::SH_KEEPKINGONTHEEDGE;
        EXPECT_TRUE(line.Node().WillFigureLossBeHighForWhite());
    }
}

TEST(MaterialEstimates, HighestPossibleMaterialChange)
{
    const TResourceCase cases[] = {
        {"White: a pawn promotes at once", "7k/1P6/8/8/8/8/8/K7 w - - 0 1", nullptr, nullptr, 9},
        {"White: the queen can be taken", "k7/8/8/3q4/8/8/8/K2R4 w - - 0 1", nullptr, nullptr, 9},
        {"White: the rook before the pawn", "k7/8/8/7r/8/8/3p4/K2R3R w - - 0 1", nullptr, nullptr,
         5},
        {"White: only a pawn", "k7/8/8/3p4/8/8/8/K2R4 w - - 0 1", nullptr, nullptr, 1},
        {"White: nothing to take", "k7/8/8/8/8/8/8/K2R4 w - - 0 1", nullptr, nullptr, 0},
        {"Black: a pawn promotes at once", "k7/8/8/8/8/8/p7/7K b - - 0 1", nullptr, nullptr, 9},
        {"Black: White's queen", "k2r4/8/8/8/8/K7/8/3Q4 b - - 0 1", nullptr, nullptr, 9},
        // The rook on d8 takes the knight, the bishop on g2 the rook.
        {"Black: a rook and a knight", "k2r4/8/8/8/3N4/K7/6b1/7R b - - 0 1", nullptr, nullptr, 5},
        {"Black without minor pieces takes a knight", "k2r4/8/8/8/3N4/K7/8/8 b - - 0 1", nullptr,
         nullptr, 3},
        {"Black: a defended pawn still counts", "k2r4/8/8/8/3P4/K1P5/8/8 b - - 0 1", nullptr,
         nullptr, 1},
    };
    RunResourceCases(cases, 10, [](const TChessboard& n, int, int) {
        return n.GetHighestPossibleMaterialChange();
    });
}

// A black pawn held by the no-advance mark as Black's only pawn (so the pawn count is 0) is a
// pawn White wins by taking it, and on the second rank it promotes at once by a capture but
// never by the push its mark refuses. The bound form answers the same.
TEST(MaterialEstimates, HighestChangeWithAPawnHeldByTheNoAdvanceMark)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* held;
        int plain, heldChange;
    };
    const TCase cases[] = {
        {"White: a knight takes it", "k7/8/8/3p4/8/2N5/8/7K w - - 0 1", "d5", 1, 1},
        {"Black: it takes the rook and promotes", "k7/8/8/8/8/8/1p6/R6K b - - 0 1", "b2", 9, 9},
        {"Black: only a push onto the empty square", "k7/8/8/8/8/8/1p6/7K b - - 0 1", "b2", 9, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool held : {false, true}) {
            SCOPED_TRACE(held ? "held" : "plain");
            TLineOfPlay line(c.fen);
            if (held) line.Node() = HoldBlackPawn(line.Node(), c.held);
            const int expected = held ? c.heldChange : c.plain;
            EXPECT_EQ(Unchanged(line.Node(),
                                [](const TChessboard& b) {
                                    return (int)b.GetHighestPossibleMaterialChange();
                                }),
                      expected);
            EXPECT_TRUE(line.Node().IsPossibleMaterialChangeAtLeast(expected));
            EXPECT_FALSE(line.Node().IsPossibleMaterialChangeAtLeast(expected + 1));
        }
    }
}

// Over the perft trees, for either side to move: the material change reaches a bound exactly
// when the highest possible change is at least that bound, for bounds from below nothing to
// above a queen; the trees give each of the five values.
TEST(MaterialEstimates, ChangeBoundAgreesWithTheHighestChange)
{
    int seen[10] = {};
    WalkPerftPositions([&seen](TChessboard& node, const TMove*, int) {
        const int highest = node.GetHighestPossibleMaterialChange();
        ++seen[highest];
        for (int least = -1; least <= 11; ++least)
            ASSERT_EQ(Unchanged(node, [least](const TChessboard& b) { return b.IsPossibleMaterialChangeAtLeast(least); }),
                      highest >= least)
                << node.GetFENCode(false) << " bound " << least;
    });
    for (int value : {0, 1, 3, 5, 9}) EXPECT_GT(seen[value], 0) << value;
}

TEST(WhiteSafeMoves, RooksQueensAndPieces)
{
    const TResourceCase rook[] = {
        {"boxed in by its own pieces", "7k/8/8/8/8/8/P7/RN5K w - - 0 1", "a1", nullptr, 0},
        {"its step uncovers the bishop's check", "7k/8/8/4R3/8/8/1B6/6K1 w - - 0 1", "e5", nullptr,
         1},
        {"White in double check", "4r2k/8/8/8/R7/3n4/8/4K3 w - - 0 1", "a4", nullptr, 0},
        {"it takes the checking knight", "7k/3R4/8/8/8/3n4/8/4K3 w - - 0 1", "d7", nullptr, 1},
        {"the defended checker: a block that pins it to its king",
         "1k6/8/8/2p5/1b6/8/1R6/1Q2K3 w - - 0 1", "b2", nullptr, 1},
        {"the same block without the queen behind", "1k6/8/8/2p5/1b6/8/1R6/4K3 w - - 0 1", "b2",
         nullptr, 0},
    };
    RunResourceCases(rook, 6, [](const TChessboard& n, int a, int) {
        return n.CanWhiteRookMoveSafely<false>((char)(a & 7), (char)(a >> 3));
    });
    const TResourceCase piece[] = {
        {"an absolutely pinned knight", "4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1", "e2", nullptr, 0},
        {"a rook pinned along its file", "4r2k/8/8/8/8/8/4R3/4K3 w - - 0 1", "e2", nullptr, 1},
        {"a pawn blocked in front", "7k/8/8/8/8/4p3/4P3/K7 w - - 0 1", "e2", nullptr, 0},
    };
    RunResourceCases(piece, 3,
                     [](const TChessboard& n, int a, int) { return n.CanWhitePieceMove((char)a); });
    const TResourceCase escape[] = {
        {"the queen takes the black queen, defended or not", "7k/8/1p6/q7/8/8/1P6/QN5K w - - 0 1",
         "a1", nullptr, 1},
        {"a defended rook there instead", "7k/8/1p6/r7/8/8/1P6/QN5K w - - 0 1", "a1", nullptr, 0},
    };
    RunResourceCases(escape, 2, [](const TChessboard& n, int a, int) {
        return n.CanWhiteQueenEscape<true>((char)a);
    });
    const TResourceCase available[] = {
        {"the queen's own square", "7k/8/8/8/8/8/8/Q6K w - - 0 1", "a1", nullptr, 1},
        {"along a diagonal", "7k/8/8/8/8/8/8/Q6K w - - 0 1", "d4", nullptr, 1},
        {"next to the black king", "7k/8/8/8/8/8/8/Q6K w - - 0 1", "g8", nullptr, 0},
        {"on no line", "7k/8/8/8/8/8/8/Q6K w - - 0 1", "b3", nullptr, 0},
        {"a black pawn covers it", "7k/8/8/2p5/8/8/8/Q6K w - - 0 1", "d4", nullptr, 0},
        {"three queens: the first one's diagonal", "7k/8/8/8/8/8/Q7/QQ5K w - - 0 1", "d4", nullptr,
         1},
    };
    RunResourceCases(available, 6, [](const TChessboard& n, int a, int) {
        return n.IsSquareAvailableForWhiteQueen((char)a);
    });
    const TResourceCase before[] = {
        {"already below the target on its file", "7k/8/8/8/8/8/8/Q6K w - - 0 1", "a1", "a6", 1},
        {"a diagonal reaches d4 below d7", "7k/8/8/8/8/8/8/Q6K w - - 0 1", "a1", "d7", 1},
        {"a black rook covers the d-file", "3r3k/8/8/8/8/8/8/Q6K w - - 0 1", "a1", "d7", 0},
    };
    RunResourceCases(before, 3, [](const TChessboard& n, int a, int b) {
        return n.IsAnySquareBeforeOnLineSafelyAvailableForWhiteQueen((char)a, (char)b);
    });
}

TEST(Interposing, WhitePieceStopsTheOnlyAttacker)
{
    const TResourceCase cases[] = {
        {"the knight steps onto the rook's file", "3r4/7k/8/1N6/8/8/8/K2Q4 w - - 0 1", "b5", "d1",
         1},
        {"two unpinned attackers", "3r4/7k/8/1N5b/8/8/8/K2Q4 w - - 0 1", "b5", "d1", 0},
        {"a pinned second attacker leaves the rook alone", "3r4/8/8/1N6/8/R4b1k/8/K2Q4 w - - 0 1",
         "b5", "d1", 1},
        // A pawn reaches an empty square of the line only by pushing onto it.
        {"a pawn whose diagonal crosses the line", "7k/1b6/8/8/8/3P4/6R1/K7 w - - 0 1", "d3",
         "g2", 0},
        {"a pawn pushes onto the line", "7k/1b6/8/8/8/4P3/6R1/K7 w - - 0 1", "e3", "g2", 1},
        {"a pawn's double step reaches the line", "7k/1b6/8/8/8/8/4P1R1/K7 w - - 0 1", "e2",
         "g2", 1},
        {"the double step is blocked", "7k/1b6/8/8/8/4N3/4P1R1/K7 w - - 0 1", "e2", "g2", 0},
        {"a pinned pawn may not push", "7k/1b6/7b/8/8/4P3/6R1/2K5 w - - 0 1", "e3", "g2", 0},
    };
    RunResourceCases(cases, 8, [](const TChessboard& n, int a, int b) {
        return n.CanWhitePieceBlockAttackOn<true>((char)a, (char)b);
    });
}

// Over the perft trees: a white piece can move exactly when one of its legal moves starts on
// its square (White to move and not in check; a pawn whose only moves take en passant is left
// out, as the query does not look for en passant).
TEST(WhiteSafeMoves, PieceMoveAgreesWithTheLegalMoves)
{
    WalkPerftPositions([](TChessboard& node, const TMove* moves, int n) {
        if (!node.IsWhiteToMove() || node.m_chWhiteKingChecker != NO_SQUARE) return;
        for (int s = 0; s < 64; ++s) {
            if (!(node.m_arBoard[s] & WHITE)) continue;
            bool plain = false, enPassant = false;
            for (int i = 0; i < n; ++i) {
                if (moves[i].from != s) continue;
                const bool ep = node.m_arBoard[s] == WP && ((moves[i].from ^ moves[i].to) & 7) &&
                                !node.m_arBoard[moves[i].to];
                (ep ? enPassant : plain) = true;
            }
            if (enPassant && !plain) continue;
            ASSERT_EQ(
                Unchanged(node, [s](const TChessboard& b) { return b.CanWhitePieceMove((char)s); }),
                plain)
                << node.GetFENCode(false) << " square " << s;
        }
    });
}

// Over the perft trees: the white pieces pressing on the black king's neighbourhood are the
// pieces that attack a neighbour by their movement, the white king when two squares away.
TEST(KingNeighbourhood, PressingPiecesAgreeWithPlainAttacks)
{
    WalkPerftPositions([](TChessboard& node, const TMove*, int) {
        const int k = node.BlackKingSquare();
        std::set<int> expected;
        const int w = node.WhiteKingSquare();
        if (std::max(std::abs((w & 7) - (k & 7)), std::abs((w >> 3) - (k >> 3))) <= 2)
            expected.insert(w);
        for (int s = 0; s < 64; ++s) {
            if (!(node.m_arBoard[s] & WHITE) || s == w) continue;
            for (int t = 0; t < 64; ++t)
                if (t != k && std::abs((t & 7) - (k & 7)) <= 1 &&
                    std::abs((t >> 3) - (k >> 3)) <= 1 && BruteForcePieceAttacks(node, s, t))
                    expected.insert(s);
        }
        TCustomSetOfSquares<23> set;
        const int count = Unchanged(node, [&](const TChessboard& b) {
            return b
                .WhiteFiguresAttackingBlackKingNeighbourhood<true, true, TChessboard::INCL_PINNED>(
                    &set);
        });
        const std::set<int> got(set.m_arSquares, set.m_arSquares + set.m_nCount);
        ASSERT_EQ(count, (int)got.size()) << node.GetFENCode(false);
        ASSERT_EQ(got, expected) << node.GetFENCode(false);
    });
}

TEST(KingNeighbourhood, WhitePressure)
{
    TLineOfPlay near("7k/R7/5KP1/8/8/8/8/8 b - - 0 1");
    TCustomSetOfSquares<23> set;
    const TChessboard& b = near.Node();
    EXPECT_EQ(
        (b.WhiteFiguresAttackingBlackKingNeighbourhood<true, true, TChessboard::EXCL_PINNED>(&set)),
        3);
    EXPECT_EQ(SquaresText(set.m_arSquares, set.m_nCount), "f6 a7 g6");
    EXPECT_EQ((b.WhiteFiguresAttackingBlackKingNeighbourhood<true, false, TChessboard::INCL_PINNED>(
                  nullptr)),
              2);
    EXPECT_EQ((b.WhiteFiguresAttackingBlackKingNeighbourhood<false, true, TChessboard::EXCL_PINNED>(
                  nullptr)),
              2);
    TLineOfPlay far("7k/R7/6P1/4K3/8/8/8/8 b - - 0 1");
    EXPECT_EQ(
        (far.Node()
             .WhiteFiguresAttackingBlackKingNeighbourhood<true, true, TChessboard::EXCL_PINNED>(
                 &set)),
        2);
    EXPECT_EQ(SquaresText(set.m_arSquares, set.m_nCount), "a7 g6");
    // The form into the caller's set keeps what the set holds and counts a7 once.
    set.Clear();
    set.Insert(Square("c3"));
    set.Insert(Square("a7"));
    EXPECT_EQ((far.Node().WhiteFiguresAttackingBlackKingNeighbourhood<false, false, 0>(set)), 2);
    EXPECT_EQ(SquaresText(set.m_arSquares, set.m_nCount), "c3 a7");
    // The rook alone covers g7 and h7; the edge rule drops h7's single attack.
    TLineOfPlay rook("7k/R7/8/4K3/8/8/8/8 b - - 0 1");
    EXPECT_EQ((rook.Node()
                   .HowManyAttacksInBlackKingNeighborhood<TChessboard::EXCL_PINNED,
                                                          TChessboard::INCL_BATTERIES, 0>()),
              2);
    EXPECT_EQ((rook.Node()
                   .HowManyAttacksInBlackKingNeighborhood<TChessboard::EXCL_PINNED,
                                                          TChessboard::INCL_BATTERIES, 2>()),
              1);
    EXPECT_GT(near.Node().GetIndicatorOfBlackKingNeighborhood(), 0);
    TLineOfPlay guarded("5r1k/5b2/8/8/8/8/6r1/K7 b - - 0 1");
    EXPECT_LT(guarded.Node().GetIndicatorOfBlackKingNeighborhood(), 0);
    // After a move: the rook's step to the seventh rank adds it.
    TLineOfPlay step("7k/8/8/8/8/8/8/R5K1 w - - 0 1");
    EXPECT_EQ((Unchanged(step.Node(),
                         [](const TChessboard& n) {
                             return n.WhiteFiguresAttackingBlackKingNeighbourhoodIfMove<
                                 true, false, TChessboard::INCL_PINNED>(
                                 TMove{Square("a1"), Square("a7"), 0, 0});
                         })),
              1);
}

TEST(KingNeighbourhood, AttackAndDefenceSums)
{
    // White over the 5 x 5 box of h8 (eight squares): the rook's three on the seventh rank and
    // the g5 pawn's two on the sixth; the white king on e5 is not listed.
    const TChessboard white = NodeFromFen("7k/R7/8/4K1P1/8/8/8/8 b - - 0 1");
    EXPECT_EQ(Unchanged(white,
                        [](const TChessboard& n) {
                            return n.SquaresControlledByWhiteInBlackKingsNeighborhood<true>();
                        }),
              5);
    // Black round e5: the rook on a6 holds c6-g6 (d6-f6 next to the king), the f7 pawn e6 and
    // g6. Next to the king the pawn's defence does not count.
    const TChessboard black = NodeFromFen("8/5p2/r7/4k3/8/8/8/7K b - - 0 1");
    EXPECT_EQ((black.SquaresControlledByBlackInBlackKingsNeighborhood<true, true, true>()), 7);
    EXPECT_EQ((black.SquaresControlledByBlackInBlackKingsNeighborhood<false, true, false>()), 3);
    const TChessboard pawnsOnly = NodeFromFen("8/5p2/8/4k3/8/8/8/7K b - - 0 1");
    EXPECT_EQ((pawnsOnly.SquaresControlledByBlackInBlackKingsNeighborhood<false, true, false>()), 0);
    EXPECT_EQ((pawnsOnly.SquaresControlledByBlackInBlackKingsNeighborhood<true, true, true>()), 2);
    // After Rb1-b7 the rook on a7 stands behind it: g7 and h7 are attacked twice each.
    const TChessboard battery = NodeFromFen("7k/R7/8/8/8/8/8/1R4K1 w - - 0 1");
    EXPECT_EQ((battery.HowManyAttacksInBlackKingNeighborhood<TChessboard::INCL_PINNED,
                                                              TChessboard::INCL_BATTERIES, 0>()),
              2);
    EXPECT_EQ((Unchanged(battery,
                         [](const TChessboard& n) {
                             return n.HowManyAttacksInBlackKingNeighborhoodIfMove<
                                 TChessboard::INCL_PINNED, TChessboard::INCL_BATTERIES>(
                                 TMove{Square("b1"), Square("b7"), 0, 0});
                         })),
              4);
}

TEST(KingNeighbourhood, UncoveredLinesAndMinorFigureChecks)
{
    struct TLine {
        const char* name;
        const char* fen;
        const char *from, *to;
        bool rooksAndQueens, anyLine;  // the two instances
    };
    const TLine lines[] = {
        {"the knight alone stands between the rook and the king's rank",
         "4k3/8/8/8/8/4N3/8/4R1K1 w - - 0 1", "e3", "d5", true, true},
        {"two pieces stand between", "4k3/8/8/8/4B3/4N3/8/4R1K1 w - - 0 1", "e3", "d5", false,
         false},
        {"a bishop's diagonal reaches g7", "6k1/8/8/8/8/2N5/8/B5K1 w - - 0 1", "c3", "e4", false,
         true},
    };
    for (const TLine& c : lines) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        const TMove move{Square(c.from), Square(c.to), 0, 0};
        EXPECT_EQ((line.Node().WillMoveDiscoverAttackOnBKNeighborhood<true, true>(move)),
                  c.rooksAndQueens);
        EXPECT_EQ((line.Node().WillMoveDiscoverAttackOnBKNeighborhood<false, true>(move)),
                  c.anyLine);
    }
    const TResourceCase checks[] = {
        {"the knight checks from d6 and opens the e-file", "4k3/8/8/8/4N3/8/8/4R1K1 w - - 0 1",
         nullptr, nullptr, 1},
        {"no rook or queen", "4k3/8/8/8/4N3/8/8/6K1 w - - 0 1", nullptr, nullptr, 0},
        {"the rook is on no line near the king", "4k3/8/8/8/4N3/8/8/R5K1 w - - 0 1", nullptr,
         nullptr, 0},
    };
    RunResourceCases(checks, 3, [](const TChessboard& n, int, int) {
        return n.CanWhiteMinorFigureCheck<true, true, true>();
    });
}

TEST(KeepingAttacks, SquareAfterACheckingMove)
{
    struct TChecking {
        const char* name;
        const char* fen;
        const char *from, *to, *square;
        bool expected;
    };
    const TChecking cases[] = {
        {"a mate that keeps c8 attacked", "7k/6pp/8/8/8/8/8/R5K1 w - - 0 1", "a1", "a8", "c8",
         true},
        {"the checking rook is taken by a rook", "3r3k/6pp/8/8/8/8/8/4R1K1 w - - 0 1", "e1", "e8",
         "f8", false},
    };
    for (const TChecking& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        const TMove move{Square(c.from), Square(c.to), 0, 0};
        EXPECT_EQ(Unchanged(line.Node(),
                            [&](const TChessboard& b) {
                                return b.WillPieceStayAttackedAfterCheckingWhiteMove<true>(
                                    (signed char)Square(c.square), move);
                            }),
                  c.expected);
    }
}

}  // namespace
