// The move makers: what a move changes on the child node, and what it refuses.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "board/support/line_of_play.h"
#include "board/support/perft_tree.h"
#include "board/support/placement_board.h"
#include "board/support/random_positions.h"
#include "chess/board/core/board_masks.h"
#include "chess/board/core/chessboard.h"

namespace {

// Plays `move` on the line after the move `before` (none when empty), which must be made;
// whether the move maker took `move`.
bool PlayedAfter(TLineOfPlay& line, const char* before, const char* move)
{
    if (*before && !line.Play(before)) {
        ADD_FAILURE() << "the move maker refused " << before;
        return false;
    }
    return line.Play(move);
}

TEST(MakeMove, EnPassantCaptureTakesThePawnAndIsRecorded)
{
    TLineOfPlay line("4k3/3p4/8/4P3/8/8/8/4K3 b");
    ASSERT_TRUE(line.Play("d7-d5"));
    ASSERT_TRUE(line.Play("e5-d6"));
    const TChessboard& node = line.Node();
    EXPECT_EQ(node.m_arBoard[Square("d5")], 0);
    EXPECT_EQ(node.m_arBoard[Square("d6")], WP);
    EXPECT_EQ(node.m_lastMove.ranking, 1) << "the en-passant flag";
    EXPECT_EQ(node.m_arPieceCount[TChessboard::PC_BP], 0);
    const TThreadInfo& info = node.GetThreadInfo();
    EXPECT_EQ(info.m_arCapturedByWhite[0], BP);
    EXPECT_EQ(info.m_arCaptureSquaresByWhite[0], Square("d5"));
    EXPECT_EQ((node.m_byFlags >> 4) & 3, 1);
}

TEST(MakeMove, PromotionPlacesThePieceAndListsIt)
{
    TLineOfPlay line("4k3/2P5/8/8/8/8/8/4K3 w");
    ASSERT_TRUE(line.Play("c7-c8N"));
    const TChessboard& node = line.Node();
    EXPECT_EQ(node.m_arBoard[Square("c8")], WN);
    EXPECT_EQ(node.m_arPieceCount[TChessboard::PC_WP], 0);
    EXPECT_EQ(node.m_arPieceCount[TChessboard::PC_WN], 1);
    EXPECT_TRUE(node.m_bWhiteFigureSquaresValid);
    EXPECT_EQ(node.m_arWhiteFigureSquares[TChessboard::WFS_KNIGHT], Square("c8"));
}

// A last-rank pawn move without a promotion type would leave a pawn on the last rank, which
// no position may hold: both makers promote it to a queen.
TEST(MakeMove, PawnReachingTheLastRankWithoutATypeBecomesAQueen)
{
    struct TCase {
        const char* fen;
        const char* from;
        const char* to;
        unsigned char queen;
        int count;
    };
    const TCase cases[] = {
        {"4k3/P7/8/8/8/8/8/4K3 w", "a7", "a8", WQ, TChessboard::PC_WQ},
        {"4k3/8/8/8/8/8/p7/4K3 b", "a2", "a1", BQ, TChessboard::PC_BQ},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TLineOfPlay line(c.fen);
        ASSERT_TRUE(line.Play(Square(c.from), Square(c.to), 0));
        TChessboard& node = line.Node();
        EXPECT_EQ(node.m_arBoard[Square(c.to)], c.queen);
        EXPECT_EQ(node.m_arPieceCount[c.count], 1);
        EXPECT_EQ(node.m_arPieceCount[TChessboard::PC_WP] + node.m_arPieceCount[TChessboard::PC_BP],
                  0);
        EXPECT_EQ(node.m_lastMove.PromotionType(), PT_QUEEN);
        TChessboard rebuilt = node;
        EXPECT_TRUE((rebuilt.FillKingInfo<false, false>(false))) << "no pawn left on the last rank";
    }
}

TEST(MakeMove, RefusesMovesThatLeaveTheKingAttacked)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* line;
        const char* move;
    };
    const TCase cases[] = {
        {"pinned knight", "4r1k1/8/8/8/8/8/4N3/4K3 w", "", "Ne2-c3"},
        {"king onto an attacked square", "4k3/8/8/8/8/8/r7/4K3 w", "", "Ke1-e2"},
        {"the rank opened by both pawns of an en-passant capture", "7k/2p5/8/KP5r/8/8/8/8 b",
         "c7-c5", "b5-c6"},
        {"a move that does not answer the check", "4k3/8/8/8/8/8/8/r3K2N w", "", "Nh1-g3"},
        {"black piece pinned on a diagonal", "6k1/5n2/8/8/8/8/B7/4K3 b", "", "Nf7-e5"},
        {"black piece pinned by White's only line piece, a rook", "4k3/4n3/8/8/8/8/8/4RK2 b", "",
         "Ne7-c6"},
        {"black piece pinned by White's only line piece, a queen", "4k3/8/2n5/8/Q7/8/8/4K3 b", "",
         "Nc6-e5"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        EXPECT_FALSE(PlayedAfter(line, c.line, c.move));
    }
}

// Black's move maker, asked to judge legality itself, takes exactly the legal moves among every
// piece's generated moves at each black node of the perft trees (in check or not, pins on lines
// and diagonals, en passant, castling), and leaves the white king's check state that the full
// check test computes for the move made.
TEST(MakeMove, BlackMoveMakerTakesExactlyTheLegalMovesOnThePerftTrees)
{
    int refused = 0, checks = 0;
    WalkPerftPositions([&](TChessboard& node, const TMove* legal, int count) {
        if (node.IsWhiteToMove()) return;
        TMove moves[256];
        int n = 0;
        for (uint64_t black = SquaresWithAnyBit(node.m_arBoard, BLACK); black; black &= black - 1)
            n += node.FindMoves4BlackByIndex<false>((unsigned char)std::countr_zero(black), moves + n);
        for (int i = 0; i < n; ++i) {
            bool isLegal = false;
            for (int j = 0; j < count; ++j)
                isLegal |= legal[j].from == moves[i].from && legal[j].to == moves[i].to &&
                           (legal[j].promotion & PT_MASK) == (moves[i].promotion & PT_MASK);
            TChessboard& child = node.m_pStack->m_pBoards[node.m_nPliesLeft];
            child = node;
            child.m_pParent = &node;
            TMove move = moves[i];
            const bool made = child.MakeBlackMove<1, false, false>(move, false) != 0;
            ASSERT_EQ(made, isLegal) << node.GetFENCode(false) << " " << MovesText(node, moves + i, 1);
            refused += !made;
            if (!made) continue;
            TChessboard recomputed = child;
            recomputed.DoesThisBlackMoveCheck();
            ASSERT_EQ(child.m_chWhiteKingChecker, recomputed.m_chWhiteKingChecker)
                << node.GetFENCode(false) << " " << MovesText(node, moves + i, 1);
            checks += child.m_chWhiteKingChecker != NO_SQUARE;
        }
    });
    EXPECT_GT(refused, 100);
    EXPECT_GT(checks, 100);
}

// Out of check, Black's move maker refuses a move off a square on a line through the black king
// (no king move, no en-passant capture) exactly when the self-uncover test of the vacated
// square, asked on the board with the piece moved and a captured piece uncounted, finds the
// line opened: on random positions and every black node of the perft trees, each also with
// White's queen, rook or bishop count cleared, which turns the lines of that kind off.
TEST(MakeMove, BlackMoveOffTheKingsLinesIsRefusedAsTheSelfUncoverTestSays)
{
    int refused = 0;
    const auto check = [&](const TChessboard& position) {
        for (const int cleared : {-1, (int)TChessboard::PC_WQ, (int)TChessboard::PC_WR,
                                  (int)TChessboard::PC_WB}) {
            TChessboard node = position;
            if (cleared >= 0) node.m_arPieceCount[cleared] = 0;
            if (node.m_chBlackKingChecker != NO_SQUARE) return;
            const int king = node.BlackKingSquare();
            TMove moves[256];
            int n = 0;
            for (uint64_t black = SquaresWithAnyBit(node.m_arBoard, BLACK); black; black &= black - 1)
                n += node.FindMoves4BlackByIndex<false>((unsigned char)std::countr_zero(black), moves + n);
            for (int i = 0; i < n; ++i) {
                const int from = moves[i].from, to = moves[i].to;
                const unsigned char piece = node.m_arBoard[from], captured = node.m_arBoard[to];
                const bool enPassant = (piece & PT_MASK) == PT_PAWN && (from & 7) != (to & 7) && !captured;
                if ((piece & PT_MASK) == PT_KING || enPassant || !((kLinesThrough.lines[king] >> from) & 1))
                    continue;
                TChessboard moved = node;
                moved.m_arBoard[to] = piece;
                moved.m_arBoard[from] = 0;
                if (const int index = TChessboard::PieceCountIndex(captured); captured && index >= 0)
                    --moved.m_arPieceCount[index];
                const bool opened = moved.IsBlackSelfUncover((char)(from & 7), (char)(from >> 3));
                TChessboard child = node;
                child.m_pParent = &node;
                TMove move = moves[i];
                const bool made = child.MakeBlackMove<2, false, false>(move, false) != 0;
                ASSERT_EQ(made, !opened)
                    << node.GetFENCode(false) << " " << MovesText(node, moves + i, 1) << " cleared "
                    << cleared;
                refused += opened;
            }
        }
    };
    for (const std::string& placement : RandomPlacements(400, 20, 20261229)) {
        SCOPED_TRACE(placement);
        check(PlacementBoard(placement, false));
        if (HasFatalFailure()) return;
    }
    WalkPerftPositions([&check](TChessboard& node, const TMove*, int) {
        if (!node.IsWhiteToMove()) check(node);
    });
    EXPECT_GT(refused, 100);
}

// The white king's check state after Black's moves of every kind that can give check, and after
// quiet moves next to them.
TEST(MakeMove, BlackMovesLeaveTheirChecks)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* line;    // White's move before Black's, or ""
        const char* move;
        const char* checker;  // "" none, "double" a double check
    } const cases[] = {
        {"knight jump", "4k3/8/8/2n5/8/8/8/4K3 b", "", "Nc5-d3", "d3"},
        {"knight jump off the king", "4k3/8/8/2n5/8/8/8/4K3 b", "", "Nc5-a6", ""},
        {"pawn step", "4k3/8/8/8/8/3p4/8/4K3 b", "", "d3-d2", "d2"},
        {"promotion to a queen along the rank", "4k3/8/8/8/8/8/1p6/4K3 b", "", "b2-b1Q", "b1"},
        {"promotion to a knight", "4k3/8/8/8/8/8/1p1K4/8 b", "", "b2-b1N", "b1"},
        {"a line piece leaves the king's file", "4r1k1/8/8/8/4n3/8/8/4K3 b", "", "Ne4-c5", "e8"},
        {"the black king leaves the file", "4r3/8/8/4k3/8/8/8/4K3 b", "", "Ke5-d5", "e8"},
        {"knight jump with the file opened", "4r1k1/8/8/8/4n3/8/8/4K3 b", "", "Ne4-f3", "double"},
        {"castling brings the rook onto the king's file", "4k2r/8/8/8/8/8/8/5K2 b", "", "0-0", "f8"},
        {"en passant clears the rank", "4k3/8/8/8/K2p3r/8/4P3/8 w", "e2-e4", "d4-e3", "h4"},
        {"en passant clears the diagonal", "4k3/1b6/8/8/3p4/8/4P3/7K w", "e2-e4", "d4-e3", "b7"},
        {"a bishop move far from the king", "4k3/8/8/8/8/b7/8/7K b", "", "Ba3-b4", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        ASSERT_TRUE(PlayedAfter(line, c.line, c.move));
        const unsigned char expected = !*c.checker                       ? NO_SQUARE
                                       : std::strcmp(c.checker, "double") == 0 ? 64
                                                                               : Square(c.checker);
        EXPECT_EQ(line.Node().m_chWhiteKingChecker, expected);
    }
}

TEST(MakeMove, PliesAndCheckStatesAtTheEndsOfTheLine)
{
    // White's move from a node without plies left wraps to 65535 and computes no check.
    TLineOfPlay line("4k3/8/8/8/8/8/8/R3K3 w");
    TChessboard child = line.Node();
    child.m_nPliesLeft = 0;
    child.m_pParent = &line.Node();
    TMove check{Square("a1"), Square("a8"), 0, 0};
    ASSERT_TRUE((child.MakeWhiteMove<1, false, false>(check)));
    EXPECT_EQ(child.m_nPliesLeft, 65535);
    EXPECT_EQ(child.m_chBlackKingChecker, NO_SQUARE);

    // Black's null move passes even in check, and changes nothing but plies and last move.
    ASSERT_TRUE(line.Play("Ra1-a8"));
    ASSERT_EQ(line.Node().m_chBlackKingChecker, Square("a8"));
    const TChessboard before = line.Node();
    ASSERT_TRUE(line.Play("-"));
    EXPECT_EQ(std::memcmp(line.Node().m_arBoard, before.m_arBoard, 64), 0);
    EXPECT_EQ(line.Node().m_nPliesLeft, before.m_nPliesLeft - 1);
    EXPECT_EQ(line.Node().m_chBlackKingChecker, Square("a8"));

    // With `legal` the caller's word is taken for a king move onto an attacked square.
    TLineOfPlay trusted("4k3/8/8/8/8/8/8/3RK3 b");
    TChessboard slot = trusted.Node();
    slot.m_pParent = &trusted.Node();
    TMove step{Square("e8"), Square("d8"), 0, 0};
    EXPECT_EQ((slot.MakeBlackMove<1, false, false>(step, true)), 1);
    slot = trusted.Node();
    EXPECT_EQ((slot.MakeBlackMove<1, false, false>(step, false)), 0);
}

// The per-ply counter of the child's ply is cleared by the makers of the search, of moves made
// outside it and of Black's moves in a shown variant; White's moves of a shown variant, the
// look-ahead makers and those of the register search leave it.
TEST(MakeMove, WhichMakersClearThePerPlyCounter)
{
    using TMaker = bool (*)(TChessboard&, TMove&);
    struct TCase {
        const char* name;
        bool white;
        TMaker make;
        bool clears;
    };
    const TCase cases[] = {
        {"white, search", true,
         [](TChessboard& b, TMove& m) { return b.MakeWhiteMove<0, false, false>(m); }, true},
        {"white, outside", true,
         [](TChessboard& b, TMove& m) { return b.MakeWhiteMove<1, false, false>(m); }, true},
        {"white, variant", true,
         [](TChessboard& b, TMove& m) { return b.MakeWhiteMove<2, false, false>(m); }, false},
        {"white, look", true,
         [](TChessboard& b, TMove& m) { return b.MakeWhiteMove<0, false, true>(m); }, false},
        {"white, user look", true,
         [](TChessboard& b, TMove& m) { return b.MakeWhiteMove<1, false, true>(m); }, false},
        {"white, register", true,
         [](TChessboard& b, TMove& m) { return b.MakeWhiteMove<0, true, false>(m); }, false},
        {"black, search", false,
         [](TChessboard& b, TMove& m) { return b.MakeBlackMove<0, false, false>(m, false) != 0; },
         true},
        {"black, outside", false,
         [](TChessboard& b, TMove& m) { return b.MakeBlackMove<1, false, false>(m, false) != 0; },
         true},
        {"black, variant", false,
         [](TChessboard& b, TMove& m) { return b.MakeBlackMove<2, false, false>(m, false) != 0; },
         true},
        {"black, register", false,
         [](TChessboard& b, TMove& m) { return b.MakeBlackMove<0, true, true>(m, false) != 0; },
         false},
    };
    for (const TCase& c : cases)
        for (const bool pass : {false, true}) {
            if (pass && c.white) continue;
            SCOPED_TRACE(std::string(c.name) + (pass ? ", null move" : ""));
            TLineOfPlay line(c.white ? "4k3/8/8/8/8/8/8/R3K3 w" : "4k3/r7/8/8/8/8/8/4K3 b");
            TChessboard child = line.Node();
            child.m_pParent = &line.Node();
            TThreadInfo& info = line.Node().GetThreadInfo();
            const uint16_t ply = line.Node().m_nPliesLeft - 1;
            info.m_arRepetitionDepth[ply] = 9;
            TMove move = pass      ? TMove{Square("e8"), Square("e8"), 0, 0}
                         : c.white ? TMove{Square("a1"), Square("a2"), 0, 0}
                                   : TMove{Square("a7"), Square("a6"), 0, 0};
            ASSERT_TRUE(c.make(child, move));
            EXPECT_EQ(info.m_arRepetitionDepth[ply], c.clears ? 0 : 9);
        }
}

TEST(MakeMove, OnlyTheFirstThreeCapturesOfASideAreRecorded)
{
    TLineOfPlay line("4k3/pppp4/8/8/8/8/8/RRRR2K1 w");
    const char* captures[] = {"Ra1-a7", "Rb1-b7", "Rc1-c7", "Rd1-d7"};
    const int counters[] = {1, 2, 3, 3};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(captures[i]);
        if (i) {
            ASSERT_TRUE(line.Play("-"));
        }
        ASSERT_TRUE(line.Play(captures[i]));
        EXPECT_EQ((line.Node().m_byFlags >> 4) & 3, counters[i]);
    }
    const TThreadInfo& info = line.Node().GetThreadInfo();
    EXPECT_EQ(info.m_arCaptureSquaresByWhite[0], Square("a7"));
    EXPECT_EQ(info.m_arCaptureSquaresByWhite[1], Square("b7"));
    EXPECT_EQ(info.m_arCaptureSquaresByWhite[2], Square("c7"));
}

TEST(MakeMove, BlackCaptureRebuildsTheFigureListWhenItFitsAgain)
{
    // Three white knights do not fit the list; taking one brings it back.
    TLineOfPlay line("4k3/8/8/8/8/8/1r6/NN1NK3 b");
    ASSERT_FALSE(line.Node().m_bWhiteFigureSquaresValid);
    ASSERT_TRUE(line.Play("Rb2-b1"));
    const TChessboard& node = line.Node();
    EXPECT_TRUE(node.m_bWhiteFigureSquaresValid);
    EXPECT_EQ(node.m_arPieceCount[TChessboard::PC_WN], 2);
    EXPECT_EQ(node.m_arWhiteFigureSquares[TChessboard::WFS_KNIGHT], Square("a1"));
    EXPECT_EQ(node.m_arWhiteFigureSquares[TChessboard::WFS_KNIGHT + 1], Square("d1"));
}

// The search's maker ends the line when Black takes White's last piece with three or more
// plies to go: the white king alone cannot mate. Moves made outside the search never do.
TEST(MakeMove, TakingWhitesLastPieceIsASureDefenceInTheSearch)
{
    struct TCase {
        const char* name;
        const char* fen;
        uint16_t plies;
        bool search;
        int expected;
    };
    const TCase cases[] = {
        {"the white king is left alone", "k6r/8/8/8/8/8/8/K6Q b - - 0 1", 10, true, -1},
        {"two plies left", "k6r/8/8/8/8/8/8/K6Q b - - 0 1", 2, true, 1},
        {"a white pawn stays", "k6r/8/8/8/8/8/P7/K6Q b - - 0 1", 10, true, 1},
        {"a move outside the search", "k6r/8/8/8/8/8/8/K6Q b - - 0 1", 10, false, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen, c.plies);
        TChessboard slot = line.Node();
        slot.m_pParent = &line.Node();
        TMove capture{Square("h8"), Square("h1"), 0, 0};
        const int made = c.search ? slot.MakeBlackMove<0, false, false>(capture, false)
                                  : slot.MakeBlackMove<1, false, false>(capture, false);
        EXPECT_EQ(made, c.expected);
        EXPECT_EQ(slot.m_arBoard[Square("h1")], BR);
    }
}

// A sure defence is a move made: the best-defence search goes on searching such a reply at its
// root, so the child is a whole node whether the verdict came with the king's step (the bare
// king in front of the rook pawn) or from the position reached (White's last piece taken, with
// check): last move, plies, both check states and the per-ply counter of its ply.
TEST(MakeMove, SureDefenceLeavesAWholeChild)
{
    struct TCase {
        const char* name;
        const char* fen;
        uint16_t state;  // of the parent's first state word: 0x0400 a bare black king
        const char* from;
        const char* to;
        unsigned char whiteChecker;
    };
    const TCase cases[] = {
        {"the king steps in front of the rook pawn", "8/8/8/8/1k6/8/P7/K7 b - - 0 1", 0x0400, "b4",
         "b5", NO_SQUARE},
        {"White's last piece taken with check", "k6r/8/8/8/8/8/8/K6Q b - - 0 1", 0, "h8", "h1",
         Square("h1")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen, 10);
        TChessboard& parent = line.Node();
        parent.m_wState |= c.state;
        const uint16_t plies = parent.m_nPliesLeft;
        TThreadInfo& info = parent.GetThreadInfo();
        info.m_arRepetitionDepth[plies - 1] = 7;
        TChessboard child = parent;
        child.m_pParent = &parent;
        TMove move{Square(c.from), Square(c.to), 0, 0};
        ASSERT_EQ((child.MakeBlackMove<0, false, false>(move, false)), -1);
        EXPECT_EQ(child.m_nPliesLeft, plies - 1);
        EXPECT_EQ(child.m_lastMove.from, Square(c.from));
        EXPECT_EQ(child.m_lastMove.to, Square(c.to));
        EXPECT_EQ(child.m_chWhiteKingChecker, c.whiteChecker);
        EXPECT_EQ(child.m_chBlackKingChecker, NO_SQUARE);
        EXPECT_EQ(info.m_arRepetitionDepth[plies - 1], 0)
            << "the per-ply counter of the child's ply";
    }
}

}  // namespace
