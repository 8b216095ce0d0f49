#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board/support/fen_node.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"
#include "support/squares.h"

namespace {

std::vector<int> WhiteFigures(const TChessboard& node)
{
    char out[16];
    const int n = node.GetWhiteFigures<(char)-1>(out);
    return std::vector<int>(out, out + n);
}

TEST(Bookkeeping, TakingOffTheFirstOfTwoRooksMovesTheSecondUp)
{
    TChessboard node = NodeFromFen("4k3/8/8/8/8/8/8/R3K2R");
    node.TakePieceOff((char)Sq("a1"), WR);
    EXPECT_EQ(node.m_arPieceCount[TChessboard::PC_WR], 1);
    EXPECT_EQ(node.m_arWhiteFigureSquares[TChessboard::WFS_ROOK], Sq("h1"));
    EXPECT_EQ(node.m_arBoard[Sq("a1")], 0);
    node.RestorePiece((char)Sq("a1"), WR);
    EXPECT_EQ(node.m_arWhiteFigureSquares[TChessboard::WFS_ROOK + 1], Sq("a1"));
    EXPECT_EQ(node.m_bWhiteFigureSquaresValid, 1);
    EXPECT_EQ(WhiteFigures(node), (std::vector<int>{Sq("h1"), Sq("a1")}));
}

// A piece that does not fit its slots invalidates the list for good; readers then scan.
TEST(Bookkeeping, ThirdKnightOrSecondQueenInvalidatesTheList)
{
    struct {
        const char* placement;
        unsigned char code;
        const char* square;
        std::vector<int> scanned;  // after the piece is taken off again
    } const cases[] = {
        {"4k3/8/8/8/8/8/8/1N2K1N1", WN, "d4", {Sq("b1"), Sq("g1")}},
        {"4k3/8/8/8/8/8/8/3QK3", WQ, "h5", {Sq("d1")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placement);
        TChessboard node = NodeFromFen(c.placement);
        node.RestorePiece((char)Sq(c.square), c.code);
        EXPECT_EQ(node.m_bWhiteFigureSquaresValid, 0);
        node.TakePieceOff((char)Sq(c.square), c.code);
        EXPECT_EQ(node.m_bWhiteFigureSquaresValid, 0);
        EXPECT_EQ(WhiteFigures(node), c.scanned);
        TCustomSetOfSquares<64> set{};
        node.GetWhiteFigures(set);
        EXPECT_EQ(set.Size(), (int)c.scanned.size());
    }
}

TEST(Bookkeeping, PromotionToASecondBishop)
{
    struct {
        const char* to;
        unsigned char valid;
    } const cases[] = {{"e8", 1}, {"d8", 0}};  // c1 and d8 are dark squares, e8 light
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        TChessboard node = NodeFromFen("k7/4P3/8/8/8/8/8/2B1K3");
        node.m_arBoard[Sq("e7")] = 0;
        node.m_arBoard[Sq(c.to)] = WB;
        TMove move{Sq("e7"), Sq(c.to), PT_BISHOP, 0};
        node.UpdateWhiteFiguresOnPromotion(move);
        EXPECT_EQ(node.m_arPieceCount[TChessboard::PC_WP], 0);
        EXPECT_EQ(node.m_arPieceCount[TChessboard::PC_WB], 2);
        EXPECT_EQ(node.m_bWhiteFigureSquaresValid, c.valid);
        if (c.valid) {
            EXPECT_EQ(node.m_arWhiteFigureSquares[TChessboard::WFS_BISHOP + 1], Sq(c.to));
        }
    }
    TChessboard node = NodeFromFen("k7/4P3/8/8/8/8/8/3QK3");
    node.m_arBoard[Sq("e7")] = 0;
    node.m_arBoard[Sq("e8")] = WQ;
    TMove move{Sq("e7"), Sq("e8"), PT_QUEEN, 0};
    node.UpdateWhiteFiguresOnPromotion(move);
    EXPECT_EQ(node.m_arPieceCount[TChessboard::PC_WQ], 2);
    EXPECT_EQ(node.m_bWhiteFigureSquaresValid, 0);
}

TEST(Bookkeeping, MostValuableWhiteFigure)
{
    struct {
        const char* placement;
        int square;
    } const cases[] = {
        {"4k3/8/8/8/8/8/8/Q2QK3", 255},       {"4k3/8/8/8/8/8/8/R3K2R", 255},
        {"4k3/8/8/8/8/8/8/1NB1K3", 255},      {"4k3/8/8/8/8/8/8/RNBQK2R", Sq("d1")},
        {"4k3/8/8/8/8/8/8/1N2K2R", Sq("h1")}, {"4k3/8/8/8/8/8/8/1N2K3", Sq("b1")},
        {"4k3/8/8/8/8/8/8/4K3", 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placement);
        TChessboard node = NodeFromFen(c.placement);
        EXPECT_EQ((unsigned char)node.GetPosOfMostValuableWhiteFigure<true>(), c.square);
        node.m_bWhiteFigureSquaresValid = 0;  // found by scanning instead
        EXPECT_EQ((unsigned char)node.GetPosOfMostValuableWhiteFigure<true>(), c.square);
    }
}

TEST(Bookkeeping, FigureQueries)
{
    const TChessboard node = NodeFromFen("r2qk3/8/8/7n/3q4/8/8/R1B1KB1R");
    TCustomSetOfSquares<64> set{};
    set.Insert(Sq("d4"));
    node.AddAllBlackFigures<true>(set);  // a8, d8 and h5 are edge squares
    EXPECT_EQ(set.Size(), 1);
    EXPECT_EQ(node.GetFirstBlackFigure(), Sq("d4"));
    char out[16];
    ASSERT_EQ(node.GetWhiteQueensAndRooks<(char)-1>(out), 2);
    EXPECT_EQ(out[0], (char)Sq("a1"));
    EXPECT_EQ(out[1], (char)Sq("h1"));
    EXPECT_EQ(WhiteFigures(node), (std::vector<int>{Sq("a1"), Sq("h1"), Sq("c1"), Sq("f1")}));
    EXPECT_EQ(NodeFromFen("4k3/8/8/8/8/8/8/4K3").GetFirstBlackFigure(), 255);
    // A pawn held by the no-advance mark below Black's only figure is no figure: the knight is
    // named, and with the pawn alone there is none.
    EXPECT_EQ(HoldBlackPawn(NodeFromFen("4k3/8/8/7n/8/8/1p6/4K3"), "b2").GetFirstBlackFigure(), Sq("h5"));
    EXPECT_EQ(HoldBlackPawn(NodeFromFen("4k3/8/8/8/8/8/1p6/4K3"), "b2").GetFirstBlackFigure(), 255);
}

// The white queen's square comes from the figure list only where the list is valid and its
// slot holds a white queen; a stale slot or an invalid list sends the query to the board.
TEST(Bookkeeping, WhiteQueenSquare)
{
    TChessboard node = NodeFromFen("4k3/8/8/8/2Q5/8/8/4K3");
    EXPECT_EQ(node.WhiteQueenSquare(), Sq("c4"));
    node.m_arWhiteFigureSquares[TChessboard::WFS_QUEEN] = Sq("e1");  // the king's square
    EXPECT_EQ(node.WhiteQueenSquare(), Sq("c4"));
    node.m_arWhiteFigureSquares[TChessboard::WFS_QUEEN] = Sq("h8");
    node.m_bWhiteFigureSquaresValid = 0;
    EXPECT_EQ(node.WhiteQueenSquare(), Sq("c4"));
    EXPECT_EQ(NodeFromFen("4k3/8/8/8/2q5/8/8/4K3").WhiteQueenSquare(), -1);
}

// The guard shows the move while it lives and restores the node, figure list included.
TEST(Bookkeeping, MovePieceAndRestore)
{
    const TChessboard before = NodeFromFen("r3k3/1P6/8/8/8/8/8/4K2R");
    TChessboard node = before;
    {
        TChessboard::TMovePieceAndRestore<true> guard(node, Sq("b7"), Sq("a8"), 0);
        EXPECT_EQ(node.m_arBoard[Sq("a8")], WQ);
        EXPECT_EQ(node.m_arBoard[Sq("b7")], 0);
        EXPECT_EQ(node.m_arPieceCount[TChessboard::PC_WQ], 1);
        EXPECT_EQ(node.m_arPieceCount[TChessboard::PC_BR], 0);
        EXPECT_EQ(node.m_arWhiteFigureSquares[TChessboard::WFS_QUEEN], Sq("a8"));
    }
    EXPECT_TRUE(SameBytes(node, before));

    {
        TChessboard::TMovePieceAndRestore<true> guard(node, Sq("e1"), Sq("f2"));
        EXPECT_EQ(node.m_posWhiteKing, (TPos{5, 1}));
    }
    EXPECT_TRUE(SameBytes(node, before));

    // A third rook invalidates the list while the guard lives; afterwards it is valid again.
    TChessboard rooks = NodeFromFen("4k3/1P6/8/8/8/8/8/R3K2R");
    const TChessboard rooksBefore = rooks;
    {
        TChessboard::TMovePieceAndRestore<true> guard(rooks, Sq("b7"), Sq("b8"), PT_ROOK);
        EXPECT_EQ(rooks.m_bWhiteFigureSquaresValid, 0);
    }
    EXPECT_TRUE(SameBytes(rooks, rooksBefore));

    // A black pawn reaching the first rank by a capture becomes the promotion type, a pawn held
    // by the no-advance mark as a plain one.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held pawn" : "plain pawn");
        const TChessboard plain = NodeFromFen("4k3/8/8/8/8/8/1p6/R3K3");
        const TChessboard pawn = held ? HoldBlackPawn(plain, "b2") : plain;
        TChessboard black = pawn;
        {
            TChessboard::TMovePieceAndRestore<true> guard(black, Sq("b2"), Sq("a1"), PT_KNIGHT);
            EXPECT_EQ(black.m_arBoard[Sq("a1")], BN);
            EXPECT_EQ(black.m_arPieceCount[TChessboard::PC_BN], 1);
            EXPECT_EQ(black.m_arPieceCount[TChessboard::PC_WR], 0);
        }
        EXPECT_TRUE(SameBytes(black, pawn));
    }
}

TEST(Bookkeeping, InitialPositionAndListRebuilds)
{
    TChessboard node = EmptyNode();
    node.Init();
    ASSERT_TRUE((node.FillKingInfo<true, true>(true)));
    EXPECT_EQ(node.GetFENCode(false), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

    TChessboard scrambled = node;
    std::memset(scrambled.m_arWhiteFigureSquares, 0, 7);
    scrambled.MakeSureStandardCorrect();
    EXPECT_TRUE(SameBytes(scrambled, node));
    std::memset(scrambled.m_arWhiteFigureSquares, 0, 7);
    scrambled.InitStandard();
    EXPECT_TRUE(SameBytes(scrambled, node));
}

TEST(Bookkeeping, ScansAndTables)
{
    unsigned char board[64] = {};
    EXPECT_EQ(memchr64<false>(board, WK), nullptr);
    board[63] = WK;
    EXPECT_EQ(memchr64<false>(board, WK), board + 63);
    EXPECT_EQ(__memchr64<65>(board), board + 63);
    EXPECT_EQ(GetBitCount(0xFF), 8);
    EXPECT_EQ(g_arBitCount[0xA5], 4);
    // Every knight jump of a group stays on the board from each of its squares.
    for (int sq = 0; sq < 64; ++sq) {
        const int group = g_arKnightGroup[sq];
        for (int i = 0; i < g_arKnightGroupLen[group]; ++i) {
            const int to = sq + g_arKnightGroupDiffs[group][i];
            ASSERT_TRUE(to >= 0 && to < 64) << sq;
            const int df = FileOf(to) - FileOf(sq), dr = RankOf(to) - RankOf(sq);
            EXPECT_EQ(df * df + dr * dr, 5) << sq << " " << to;
        }
    }
}

}  // namespace
