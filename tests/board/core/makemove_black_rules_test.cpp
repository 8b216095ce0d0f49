// Black's search rules applied while the move maker makes a move: the kept-blocked figures'
// entries follow their figures, the key square is given up, the line's black-promotion count,
// and the flags a black capture leaves for the later tests of the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "board/support/line_of_play.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/makemove_black_rules.h"
#include "chess/search/threads/thread_info.h"
#include "registers/support/global_register_test_support.h"

namespace {

using B = TChessboard;

// Rook b8 and knight g8 kept blocked; each move shows where the two entries end up.
TEST(BlackMoveRules, KeptBlockedEntriesFollowTheirFigures)
{
    struct TCase {
        const char* name;
        const char* from;
        const char* to;
        bool heuristicOn;
        const char* rook;
        const char* knight;
    };
    const TCase cases[] = {
        {"rook moves", "b8", "b4", true, "b4", "g8"},
        {"rook captures", "b8", "b2", true, "b2", "g8"},
        {"knight moves", "g8", "f6", true, "b8", "f6"},
        {"king moves", "e8", "d7", true, "b8", "g8"},
        {"heuristic off", "b8", "b4", false, "b8", "g8"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line("1r2k1n1/8/8/8/8/8/1Q6/4K3 b");
        TChessboard& root = line.Root();
        SetBlockedFigureList(root, {"b8", "g8"});
        root.m_nSpecialHeuristics = c.heuristicOn ? (uint32_t)B::SH_DONTLETFIGUREUNBLOCK : 0u;
        root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();
        ASSERT_TRUE(line.Play(Square(c.from), Square(c.to)));
        const TChessboard& node = line.Node();
        EXPECT_EQ(node.m_arDLFUSquares[0], Square(c.rook));
        EXPECT_EQ(node.m_arDLFUSquares[1], Square(c.knight));
        EXPECT_EQ(node.m_arDLFUSquares[2], 255);
        EXPECT_EQ(root.m_arDLFUSquares[0], Square("b8")) << "the parent keeps its entries";
    }
}

// The entry that follows a moved figure is the first one holding its from-square, whatever
// the entries around it hold: random entries drawn from few squares (so that equal entries
// stand side by side and in every slot), free slots among them, each checked against the walk
// over the entries in their order.
TEST(BlackMoveRules, TheFirstEntryOfTheFromSquareFollowsTheFigure)
{
    std::mt19937 random(20261229);
    const unsigned char pool[] = {0, 1, 8, 9, 55, 62, 63, 255};
    int moved = 0;
    for (int round = 0; round < 20000; ++round) {
        TChessboard node{};
        node.m_nSpecialHeuristics = B::SH_DONTLETFIGUREUNBLOCK;
        for (unsigned char& entry : node.m_arDLFUSquares) entry = pool[random() % 8];
        const TMove move{pool[random() % 7], (unsigned char)(random() % 64), 0, 0};
        unsigned char expected[8];
        std::memcpy(expected, node.m_arDLFUSquares, 8);
        for (unsigned char& entry : expected)
            if (entry == move.from) {
                entry = move.to;
                ++moved;
                break;
            }
        black_move_rules::FollowMovedFigure(node, move);
        ASSERT_EQ(std::memcmp(node.m_arDLFUSquares, expected, 8), 0) << "round " << round;
    }
    EXPECT_GT(moved, 10000);
}

// A black rook or queen leaving a square next to the key square gives the key square up: the
// heuristic goes off and the key-square route flag of the second state word is cleared.
TEST(BlackMoveRules, HeavyFigureLeavingTheKeySquaresNeighbourhoodGivesItUp)
{
    struct TCase {
        const char* fen;
        const char* from;
        const char* to;
        unsigned char key;
        bool givenUp;
    };
    const TCase cases[] = {
        {"1r2k3/8/8/8/8/8/8/4K3 b", "b8", "b4", Square("c7"), true},
        {"3qk3/8/8/8/8/8/8/4K3 b", "d8", "d4", Square("c7"), true},
        {"r3k3/8/8/8/8/8/8/4K3 b", "a8", "a4", Square("c7"), false},  // two squares away
        {"1n2k3/8/8/8/8/8/8/4K3 b", "b8", "c6", Square("c7"), false},  // a knight
        {"1r2k3/8/8/8/8/8/8/4K3 b", "b8", "b4", 255, false},          // no key square
        {"4k3/8/8/8/8/8/p7/4K3 b", "a2", "a1", Square("b2"), false},  // a promoting pawn
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.from + "-" + c.to);
        TLineOfPlay line(c.fen);
        TChessboard& root = line.Root();
        root.GetThreadInfo().m_chKeySquare = c.key;
        root.m_nSpecialHeuristics = B::SH_KEYSQUARE;
        root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();
        root.m_wState2 = 0x4000;
        ASSERT_TRUE(line.Play(Square(c.from), Square(c.to), c.from[1] == '2' ? PT_ROOK : 0));
        const TChessboard& node = line.Node();
        EXPECT_EQ((node.m_nSpecialHeuristics & B::SH_KEYSQUARE) == 0, c.givenUp);
        EXPECT_EQ((node.m_wState2 & 0x4000) == 0, c.givenUp);
        EXPECT_EQ(node.m_nHeuristicsParams, node.CalcHeuristicsParams<false>());
    }
}

// Under SH_USEBLOCKBLACKPAWNSLEVEL no black pawn moves, straight or capturing, at the level the
// thread record names; other pieces move there, and pawns move at every other level.
TEST(BlackMoveRules, PawnsStandStillAtTheBlockedPawnsLevel)
{
    struct TCase {
        const char* name;
        bool heuristicOn;
        int levelOffset;  // the named level minus the node's plies left
        const char* from;
        const char* to;
        bool made;
    } const cases[] = {
        {"pawn step at the level", true, 0, "e7", "e6", false},
        {"pawn capture at the level", true, 0, "e7", "d6", false},
        {"knight move at the level", true, 0, "g8", "f6", true},
        {"pawn step at another level", true, 2, "e7", "e6", true},
        {"pawn step, the heuristic off", false, 0, "e7", "e6", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line("4k1n1/4p3/3B4/8/8/8/8/4K3 b", 7);
        TChessboard& root = line.Root();
        if (c.heuristicOn) root.m_nSpecialHeuristics |= B::SH_USEBLOCKBLACKPAWNSLEVEL;
        root.GetThreadInfo().m_shBlockBlackPawnsLevel = (int16_t)(root.m_nPliesLeft + c.levelOffset);
        for (const bool search : {true, false}) {
            TChessboard slot = root;
            slot.m_pParent = &root;
            TMove move{Square(c.from), Square(c.to), 0, 0};
            const int made = search ? slot.MakeBlackMove<0, false, false>(move, false)
                                    : slot.MakeBlackMove<1, false, false>(move, false);
            EXPECT_EQ(made != 0, c.made) << (search ? "search" : "outside the search");
        }
    }
}

// Bits 0-1 of the second state word count Black's promotions; the count stays at 3 and the
// word's other bits are kept.
TEST(BlackMoveRules, BlackPromotionsAreCountedUpToThree)
{
    const uint16_t before[] = {0, 1, 2, 3};
    const uint16_t after[] = {1, 2, 3, 3};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(before[i]);
        TLineOfPlay line("4k3/8/8/8/8/8/p7/4K3 b");
        line.Root().m_wState2 = (uint16_t)(0x4000 | before[i]);
        ASSERT_TRUE(line.Play(Square("a2"), Square("a1"), PT_KNIGHT));
        EXPECT_EQ(line.Node().m_wState2, 0x4000 | after[i]);
    }
    // A plain pawn move counts nothing.
    TLineOfPlay quiet("4k3/p7/8/8/8/8/8/4K3 b");
    quiet.Root().m_wState2 = 0;
    ASSERT_TRUE(quiet.Play(Square("a7"), Square("a6")));
    EXPECT_EQ(quiet.Node().m_wState2 & 3, 0);
}

// A capture of a white rook or queen by a move the doubtful-mate verification watches, under
// the save-queen/rook heuristic, marks the loss: with the rule's recapture mode the pending
// recapture, else the plain loss; the parameters are folded again.
TEST(BlackMoveRules, WatchedCaptureOfAWhiteRookOrQueenMarksTheLoss)
{
    struct TCase {
        const char* name;
        const char* fen;
        unsigned char mark;
        uint32_t word;
        uint8_t mode;
        uint16_t flags;
    };
    const char* queen = "4k3/8/8/8/1r6/8/1Q6/6K1 b";
    const TCase cases[] = {
        {"queen lost", queen, 0x20, B::SH_SAVEQUEENROOK, 0, 0x40},
        {"queen lost, recapture mode", queen, 0x20, B::SH_SAVEQUEENROOK, 1, 0x20},
        {"rook lost", "4k3/8/8/8/1r6/8/1R6/6K1 b", 0x20, B::SH_SAVEQUEENROOK, 0, 0x40},
        {"bishop lost", "4k3/8/8/8/1r6/8/1B6/6K1 b", 0x20, B::SH_SAVEQUEENROOK, 0, 0},
        {"move not watched", queen, 0, B::SH_SAVEQUEENROOK, 0, 0},
        {"heuristic off", queen, 0x20, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        TChessboard& root = line.Root();
        root.GetThreadInfo().m_nSaveQueenRookParam = c.mode;
        root.m_nSpecialHeuristics = c.word;
        root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();
        root.m_wState2 = 0;
        ASSERT_TRUE(line.Play(Square("b4"), Square("b2"), c.mark));
        const TChessboard& node = line.Node();
        EXPECT_EQ(node.m_wState2 & 0x60, c.flags);
        if (c.flags) {
            EXPECT_EQ(node.m_nHeuristicsParams, node.CalcHeuristicsParams<true>());
        }
    }
}

// Black's capture of a white figure that leaves White unable to mate without promoting marks
// the line (first state word 0x0008); a captured pawn never does.
TEST(BlackMoveRules, CaptureThatLeavesWhiteToPromoteMarksTheLine)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool marked;
    };
    const TCase cases[] = {
        {"last rook taken, a pawn left", "8/8/4k3/8/1r6/8/1R3P2/6K1 b", true},
        {"knight taken, a pawn left", "8/8/4k3/8/1r6/8/1N3P2/6K1 b", true},
        {"pawn taken, knight and pawn left", "8/8/4k3/8/1r6/8/1P3P2/2N3K1 b", false},
        {"rook taken, a rook left", "8/8/4k3/8/1r6/8/1R3R2/6K1 b", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        line.Root().m_wState = 0;
        ASSERT_TRUE(line.Play(Square("b4"), Square("b2")));
        EXPECT_EQ((line.Node().m_wState & 0x0008) != 0, c.marked);
    }
}

// A black king move the doubtful-mate verification watches (promotion byte 0x20) marks the
// line (second state word 0x0100) when it breaks the edge heuristic: off the edge with the plain
// edge, off a corner with the strict one, two squares in with the extended edge. A marked
// line's move sets the exception depth: the plies left less twice the allowance, at least 1.
TEST(BlackMoveRules, WatchedKingMoveOffTheEdgeMarksTheLine)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        unsigned char mark;
        uint32_t word;
        uint8_t strict;
        uint16_t state2, allowance;
        bool marked;
        uint16_t depth;  // 0: left as it was
    };
    const char* g8 = "6k1/8/8/8/8/8/8/R3K3 b";
    const char* g7 = "8/6k1/8/8/8/8/8/R3K3 b";
    const uint32_t edge = B::SH_KEEPKINGONTHEEDGE, ext = B::SH_KEEPKINGWITHINEXTEDGE;
    const TCase cases[] = {
        {"off the edge", g8, "g8", "f7", 0x20, edge, 0, 0, 3, true, 14},
        {"along the edge", g8, "g8", "h8", 0x20, edge, 0, 0, 3, false, 0},
        {"move not watched", g8, "g8", "f7", 0, edge, 0, 0, 3, false, 0},
        {"heuristic off", g8, "g8", "f7", 0x20, 0, 0, 0, 3, false, 0},
        {"strict edge, into the corner", g8, "g8", "h8", 0x20, edge, 1, 0, 3, false, 0},
        {"strict edge, along the edge", g8, "g8", "f8", 0x20, edge, 1, 0, 3, true, 14},
        {"extended edge, two squares in", g7, "g7", "f6", 0x20, ext, 0, 0, 3, true, 14},
        {"extended edge, onto the extended edge", g8, "g8", "f7", 0x20, ext, 0, 0, 3, false, 0},
        {"line already marked", g8, "g8", "h8", 0x20, edge, 0, 0x100, 2, true, 16},
        {"depth at least 1", g8, "g8", "f7", 0x20, edge, 0, 0, 15, true, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        TChessboard& root = line.Root();
        TThreadInfo& info = root.GetThreadInfo();
        info.m_bKeepKingOnEdgeStrict = c.strict;
        info.m_shEdgeD = c.allowance;
        info.m_shEdgeM = 0;
        root.m_nSpecialHeuristics = c.word;
        root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();
        root.m_wState2 = c.state2;
        ASSERT_EQ(root.m_nPliesLeft, 20);
        ASSERT_TRUE(line.Play(Square(c.from), Square(c.to), c.mark));
        EXPECT_EQ((line.Node().m_wState2 & 0x100) != 0, c.marked);
        EXPECT_EQ(info.m_shEdgeM, c.depth);
    }
}

// After a change of material the line may turn into a single-queen mate: the position reached
// by White taking the knight on a8 and Black's king step (the black pieces on a1, a2, a3 and b2
// fixed for good, the white king fixed behind b2, the queen alone against the black king) is
// of the type. With a white bishop on h1 the type is tested with the bishop set aside, and
// then White may lose no figure. Without a valid white figure list the queen is found on the
// board, whatever square the list's queen slot still holds (here a1, which the pawn b2 takes).
TEST(BlackMoveRules, ChangeOfMaterialSetsUpTheSingleQueenMate)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* white;
        uint16_t plies;
        unsigned char mode;
        bool blocked;
        uint32_t word;   // the heuristics after Black's move, of the three watched
        bool queenFreed;
        bool listValid = true;
        const char* black = "Kd3-c3";
    } const cases[] = {
        {"the queen alone", "n7/Q7/8/8/8/p2k4/rp6/bK6 w - - 0 1", "Qa7-a8", 20, 1, false,
         B::SH_SINGLEQUEENMATE, false},
        {"no capture", "8/Q7/8/8/8/p2k4/rp6/bK6 w - - 0 1", "Qa7-a8", 20, 1, false, 0, false},
        {"too few plies", "n7/Q7/8/8/8/p2k4/rp6/bK6 w - - 0 1", "Qa7-a8", 11, 1, false, 0, false},
        {"eleven plies left, the fewest with White to move", "n7/Q7/8/8/8/p2k4/rp6/bK6 w - - 0 1",
         "Qa7-a8", 13, 1, false, B::SH_SINGLEQUEENMATE, false},
        {"the pass without heuristics", "n7/Q7/8/8/8/p2k4/rp6/bK6 w - - 0 1", "Qa7-a8", 20, 2, false, 0,
         false},
        {"held back by the thread", "n7/Q7/8/8/8/p2k4/rp6/bK6 w - - 0 1", "Qa7-a8", 20, 1, true, 0, false},
        {"a white bishop beside the queen", "n7/Q7/8/8/8/p2k4/rp6/bK5B w - - 0 1", "Qa7-a8", 20, 1, false,
         B::SH_DONTLOSEANYFIGURES, true},
        // The bishop c1 stands where the pawn b2 takes, the queen a8 does not: the rule holds.
        {"the figure list not valid", "n7/Q7/8/8/8/p2k4/rp6/bKB5 w - - 0 1", "Qa7-a8", 20, 1, false,
         B::SH_DONTLOSEANYFIGURES, true, false},
        // The queen takes on c1: the pawn b2 attacks it, and the bishop on a2 is attacked by the
        // pawn b3, a second pawn: the rule holds. With the bishop on a1 the pawn b2 forks both.
        {"two pawns attack the queen and the bishop", "2Q5/8/1p4k1/bp6/1p6/bp6/Bp6/1Kn5 w - - 0 1", "Qc8-c1",
         20, 1, false, B::SH_DONTLOSEANYFIGURES, true, true, "Kg6-g7"},
        {"one pawn forks the queen and the bishop", "2Q5/8/1p4k1/bp6/1p6/bp6/1p6/BKn5 w - - 0 1", "Qc8-c1", 20,
         1, false, 0, true, true, "Kg6-g7"},
        // The bishop takes on c1, and the queen a1 pins the pawn b2 against the king g7: the pawn
        // can take her but not the bishop. It still attacks both, so the rule stays off.
        {"a pinned pawn forks the queen and the bishop", "8/8/1p4k1/bp6/1p6/bp2B3/1p6/QKn5 w - - 0 1",
         "Be3-c1", 20, 1, false, 0, true, true, "Kg6-g7"},
    };
    const uint32_t watched = B::SH_SINGLEQUEENMATE | B::SH_DONTLOSEANYFIGURES;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen, c.plies);
        TChessboard& root = line.Root();
        root.m_byMode = c.mode;
        root.m_nSpecialHeuristics = 0;
        root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();
        TThreadInfo& info = root.GetThreadInfo();
        info.m_bSingleQueenMateBlocked2 = c.blocked;
        info.m_setSQMFixedPieces.Clear();
        ASSERT_TRUE(line.Play(c.white));
        EXPECT_EQ(line.Node().m_nSpecialHeuristics & watched, 0u) << "White's move alone sets up nothing";
        if (!c.listValid) {
            line.Node().m_bWhiteFigureSquaresValid = 0;
            line.Node().m_arWhiteFigureSquares[B::WFS_QUEEN] = Square("a1");
        }
        ASSERT_TRUE(line.Play(c.black));
        const TChessboard& node = line.Node();
        EXPECT_EQ(node.m_nSpecialHeuristics & watched, c.word);
        EXPECT_EQ((node.m_wState2 & 0x1000) != 0, c.queenFreed);
        EXPECT_EQ(info.m_setSQMFixedPieces.m_nCount != 0, c.word == B::SH_SINGLEQUEENMATE);
        EXPECT_EQ(node.m_nHeuristicsParams, node.CalcHeuristicsParams<false>());
        if (c.queenFreed) {
            const TChessboard& before = *node.m_pParent;  // after White's move
            const int bishop = (int)(std::find(before.m_arBoard, before.m_arBoard + 64, WB) - before.m_arBoard);
            ASSERT_LT(bishop, 64);
            EXPECT_EQ(node.m_arBoard[bishop], WB) << "the bishop is back";
        }
    }
}

// White's promotion that led to the first node of a search begun with Black to move is a change
// of material for Black's move after it, though no node before the promotion is there to look
// at. The search's maker ends the line at once when the new piece is a lone knight, which
// cannot mate; a knight that only moved there changes nothing. A queen promoted there turns the
// line into a single-queen mate; a capture White made there is not known and sets up nothing.
TEST(BlackMoveRules, WhitesPromotionIntoTheSearchsFirstNodeChangesTheMaterial)
{
    struct TCase {
        const char* name;
        const char* fen;
        TMove white;  // the move that led to the first node
        const char* from;
        const char* to;
        int made;
        bool singleQueenMate;
    } const cases[] = {
        {"promoted to a knight", "4N3/8/8/8/3k4/8/8/K7 b", {Square("e7"), Square("e8"), PT_KNIGHT, 0}, "d4",
         "d5", -1, false},
        {"a knight's move", "4N3/8/8/8/3k4/8/8/K7 b", {Square("d6"), Square("e8"), 0, 0}, "d4", "d5", 1, false},
        {"promoted to a queen", "Q7/8/8/8/8/p2k4/rp6/bK6 b", {Square("a7"), Square("a8"), PT_QUEEN, 0}, "d3",
         "c3", 1, true},
        {"a queen's capture", "Q7/8/8/8/8/p2k4/rp6/bK6 b", {Square("a7"), Square("a8"), 0, 0}, "d3", "c3", 1,
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        TChessboard& root = line.Root();
        root.m_lastMove = c.white;
        root.m_wState2 = 0;
        root.m_byMode = 1;
        root.m_nSpecialHeuristics = 0;
        root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();
        TChessboard slot = root;
        slot.m_pParent = &root;
        TMove move{Square(c.from), Square(c.to), 0, 0};
        EXPECT_EQ((slot.MakeBlackMove<0, false, false>(move, false)), c.made);
        EXPECT_EQ((slot.m_nSpecialHeuristics & B::SH_SINGLEQUEENMATE) != 0, c.singleQueenMate);
    }
}

// Which of Black's moves ask the global registers (a registry that answers nothing clears the
// register flag a node took over from its parent): moves outside the search after a capture or
// a promotion; the moves of a stored variant being shown, which run no tests of a change of
// material, after a promotion only. A quiet move never asks.
TEST(BlackMoveRules, RegisterCheckAfterACaptureOrAPromotion)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        unsigned char promotion;
        bool askedOutside, askedShown;
    } const cases[] = {
        {"promotion", "4k3/8/8/8/8/8/p7/4K3 b", "a2", "a1", PT_QUEEN, true, true},
        {"capture", "4k3/8/8/8/8/8/1r6/1B2K3 b", "b2", "b1", 0, true, false},
        {"quiet move", "4k3/8/8/8/8/8/1r6/1B2K3 b", "b2", "c2", 0, false, false},
    };
    test_support::TRegisterWorkDir dir;
    for (const TCase& c : cases) {
        for (const bool shown : {false, true}) {
            SCOPED_TRACE(std::string(c.name) +
                         (shown ? ", variant shown" : ", outside the search"));
            TLineOfPlay line(c.fen);
            TChessboard& parent = line.Node();
            parent.m_wState |= 0x0800;
            TChessboard child = parent;
            child.m_pParent = &parent;
            TMove move{Square(c.from), Square(c.to), c.promotion, 0};
            const int made = shown ? child.MakeBlackMove<2, false, false>(move, false)
                                   : child.MakeBlackMove<1, false, false>(move, false);
            ASSERT_EQ(made, 1);
            EXPECT_EQ((child.m_wState & 0x0800) == 0, shown ? c.askedShown : c.askedOutside);
        }
    }
}

}  // namespace
