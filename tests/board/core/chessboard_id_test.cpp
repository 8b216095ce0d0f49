#include <gtest/gtest.h>

#include <string>

#include "board/support/fen_node.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/chessboard_id.h"

namespace {

TEST(ChessboardId, TextForms)
{
    unsigned char board[64] = {};
    EXPECT_EQ(TChessboardId(board).ToString6(), "00000000000");
    board[0] = WK;
    const std::string loneKing = TChessboardId(board).ToString6();
    EXPECT_EQ(loneKing.size(), 12u);
    EXPECT_EQ(loneKing[0], '1');
    EXPECT_EQ(TChessboardId(board).m_nBitCount, 68);
    board[0] = BK;
    EXPECT_EQ(TChessboardId(board).ToString6()[0], '3');
    board[0] = 0xA2;
    EXPECT_THROW(TChessboardId{board}, std::string);
    EXPECT_EQ(TChessboardId().ToString6(), "");
}

TEST(ChessboardId, ReadingText)
{
    TChessboardId id;
    ASSERT_TRUE(id.FromString6("("));
    EXPECT_EQ(id.m_nBitCount, 6);
    EXPECT_EQ(id.m_arBits[0], 62);
    EXPECT_FALSE(id.FromString6("-"));
    EXPECT_TRUE(id.FromString6(std::string(53, 'z').c_str()));
    EXPECT_FALSE(id.FromString6(std::string(54, '0').c_str()));
    ASSERT_TRUE(id.FromString6("00000000000"));
    for (unsigned char code : id.GetBoard()) EXPECT_EQ(code, 0);
    // Ten characters end before the last square; eleven ending in '8' set the h8 bit but hold
    // only two of its piece's four code bits.
    for (const char* text : {"0000000000", "00000000008"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(id.FromString6(text));
        try {
            id.GetBoard();
            ADD_FAILURE();
        } catch (const std::string& e) {
            EXPECT_EQ(e, "Wrong chessboard id");
        }
    }
    // The whole code of a white bishop on h8 (short code 8) takes a twelfth character.
    ASSERT_TRUE(id.FromString6("000000000082"));
    EXPECT_EQ(id.GetBoard()[63], 0x44);
}

// Ids of real positions survive the text form and give the board back.
TEST(ChessboardId, RoundTrips)
{
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R",
        "8/8/8/8/8/8/8/K6k",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        const TChessboard node = NodeFromFen(fen);
        const std::string text = TChessboardId(node.m_arBoard).ToString6();
        TChessboardId read;
        ASSERT_TRUE(read.FromString6(text.c_str()));
        EXPECT_EQ(read.ToString6(), text);
        TChessboard copy = EmptyNode();
        ASSERT_TRUE(copy.FromChessboardId(text.c_str()));
        EXPECT_EQ(copy.GetFENCode(true), fen);
    }
    // A 32-piece placement takes 64 + 4 * 32 bits: 32 characters.
    EXPECT_EQ(TChessboardId(NodeFromFen(fens[0]).m_arBoard).ToString6().size(), 32u);
}

}  // namespace
