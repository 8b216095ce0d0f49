#include <gtest/gtest.h>

#include <string>

#include "board/support/fen_node.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/notation/fen.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"

namespace {

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Published perft positions read and written back unchanged (nothing has moved, so every
// castling right the placement allows is held).
TEST(Fen, PerftPositionsRoundTrip)
{
    const char* fens[] = {
        START,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        const TChessboard node = NodeFromFen(fen);
        EXPECT_EQ(node.GetFENCode(false), fen);
        char buf[100];
        EXPECT_STREQ(node.GetFENCode(buf, true, 0),
                     std::string(fen).substr(0, std::string(fen).find(' ')).c_str());
    }
}

TEST(Fen, WrittenFieldsFollowThePlyFields)
{
    TChessboard node = NodeFromFen(START);
    char buf[100];
    EXPECT_STREQ(node.GetFENCode(buf, false, 5),
                 "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 5");
    node.m_nTaskPlies = 7;
    node.m_nPliesLeft = 4;  // Black to move, two moves played
    EXPECT_EQ(node.GetFENCode(false), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 2");
}

// A right is lost by a king or rook listed as moved in the problem or moved along the line.
TEST(Fen, CastlingFieldComesFromTheMovedPiecesAndTheLine)
{
    TProblem problem;
    TChessboard& root = *problem.GetChessboard();
    ASSERT_TRUE(root.FromFEN(START, nullptr, nullptr, false));
    root.m_nPliesLeft = root.m_nTaskPlies = 1;
    problem.m_arMovedPieces[0] = 4;  // e1
    problem.m_nMovedPieces = 1;
    EXPECT_EQ(root.GetFENCode(false), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w kq - 0 1");

    problem.m_nMovedPieces = 0;
    auto stack = MakeChessboardStack(&root);
    root.m_pStack = stack.get();
    // A child whose line went h8-h7-h8 with the rook: the square was the end of a move.
    TChessboard child = root;
    child.m_pParent = &root;
    child.m_lastMove = TMove{55, 63, 0, 0};
    EXPECT_EQ(child.GetFENCode(true), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
    EXPECT_NE(child.GetFENCode(false).find(" KQq "), std::string::npos) << child.GetFENCode(false);
    // A rook that is not on its square in the root board gives no right either.
    root.m_arBoard[0] = 0;
    EXPECT_NE(child.GetFENCode(false).find(" Kq "), std::string::npos) << child.GetFENCode(false);
}

TEST(Fen, CastlingMismatchReportsRightsTheCodeDoesNotName)
{
    struct {
        const char* fen;
        bool mismatch;
    } const cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", false},
        {"4k3/8/8/8/8/8/8/4K2R", false},              // placement alone: every letter counts
        {"4k3/8/8/8/8/8/8/4K2R  ", false},            // blanks at the end start no field
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", false},  // a letter without the right is fine
        {"r3k3/8/8/8/8/8/8/4K3 w K - 0 1", true},     // black's queen side
        {"8/8/8/8/8/8/8/K6k w KQ - 0 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TChessboard node = EmptyNode();
        bool mismatch = !c.mismatch, enPassant = false;
        ASSERT_TRUE(node.FromFEN(c.fen, mismatch, enPassant, false));
        EXPECT_EQ(mismatch, c.mismatch);
        EXPECT_FALSE(enPassant);
    }
}

TEST(Fen, EnPassantFieldSetsTheFlagOnlyWhenNamed)
{
    TChessboard node = EmptyNode();
    bool enPassant = false;
    ASSERT_TRUE(node.FromFEN("4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", nullptr, &enPassant, false));
    EXPECT_TRUE(enPassant);
    enPassant = false;
    ASSERT_TRUE(node.FromFEN("4k3/8/8/8/4P3/8/8/4K3 b - - 0 1", nullptr, &enPassant, false));
    EXPECT_FALSE(enPassant);
}

// A refused code leaves every byte of the node as it was, whether the text is malformed or the
// position invalid; a refused position comes with the rebuild's reason, which a reader shows
// the user, and a malformed text with none.
TEST(Fen, RefusedCodesLeaveTheNodeUnchangedAndGiveTheirReason)
{
    const std::string pawns = "Pawns cannot occupy 1st nor 8th line of the chessboard.";
    const std::string kings = "Illegal number of kings.";
    const std::string promoted = "More promoted pieces of one colour than pawns missing.";
    struct {
        const char* fen;
        std::string reason;
    } const refused[] = {
        {"8/8/8/8/8/8/8/K6", ""},                 // short rank
        {"8/8/8/8/8/8/8/K6x", ""},                // no piece letter
        {"8/8/8/8/8/8/8/K7k", ""},                // long rank
        {"8/8/8/8/8/8/8/8/K6k", ""},              // nine ranks
        {"8/8/8/8/8/8/K6k", ""},                  // seven ranks
        {"8/8/8/8/8/8/8/K0k6", ""},               // digit 0
        {"K6k", ""},                              // no rank separator
        {" 8/8/8/8/8/8/8/K6k w - - 0 1", ""},     // blank at the start
        {"{8/8/8/8/8/8/8/K6k}", ""},              // a problem text
        {"8/8/8/8/8/8/8/KK5k", kings},            // two white kings
        {"8/8/8/8/8/8/8/K7 w - - 0 1", kings},    // no black king
        {"P6k/8/8/8/8/8/8/K7", pawns},            // pawn on the eighth rank
        {"3k4/8/8/8/8/8/8/3RK2r", "Both kings attacked."},
        {"QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/K6k", "Too many pieces of one colour (at most 16 are allowed)."},
        {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", "Too many pawns of one colour (at most 8 are allowed)."},
        // Three black bishops beside eight black pawns, White to move.
        {"1nbqkbnr/bppppppp/p7/8/8/8/8/4K3 w - - 0 1", promoted},
        {"QQ2k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", promoted},
    };
    const TChessboard before = NodeFromFen(START);
    for (const auto& c : refused) {
        SCOPED_TRACE(c.fen);
        TChessboard node = before;
        std::string reason = "left from before";
        EXPECT_FALSE(node.FromFEN(c.fen, nullptr, nullptr, false, &reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_TRUE(SameBytes(node, before));
        // A reader that takes invalid positions hears the same reason.
        reason.clear();
        node.FromFEN(c.fen, nullptr, nullptr, true, &reason);
        EXPECT_EQ(reason, c.reason);
        // The scratch-node test agrees.
        EXPECT_FALSE(TChessboard::IsValidYACPDBCode(c.fen));
    }
    std::string reason = "left from before";
    TChessboard node = before;
    EXPECT_TRUE(node.FromFEN("4k3/8/8/8/8/8/8/4K3 w - - 0 1", nullptr, nullptr, false, &reason));
    EXPECT_EQ(reason, "");
}

TEST(Fen, InvalidPositionGivesTheCallersResultAndKeepsItsSquares)
{
    TChessboard node = NodeFromFen(START);
    EXPECT_TRUE(node.FromFEN("8/8/8/8/8/8/8/KK5k w - - 0 1", nullptr, nullptr, true));
    EXPECT_EQ(node.m_arBoard[1], WK);
    EXPECT_EQ(node.m_arBoard[12], 0);
}

TEST(Fen, PolishLettersAreRead)
{
    const TChessboard node = NodeFromFen("4k3/8/8/8/8/8/8/HWGSK3 w - - 0 1");
    EXPECT_EQ(node.GetFENCode(true), "4k3/8/8/8/8/8/8/QRBNK3");
}

TEST(Fen, ValidPlacementLength)
{
    struct {
        const char* text;
        size_t length;
    } const cases[] = {
        {"8/8/8/8/8/8/8/K6k w - - 0 1", 17},
        {"8/8/8/8/8/8/8/K6k", 17},
        {"8/8/8/8/8/8/8/K6k\tw", 17},
        {"8/8/8/8/8/8/8/K7", 0},
        {"8/8/8/8/8/8/8/KK5k", 0},
        {"8/8/8/8/8/8/8/HK5k", 0},  // Polish letters are not valid here
        {"8/8/8/8/8/8/8/K6k,", 0},
        {"8/8/8/8/8/8/8/K6k/8", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TChessboard::IsValidFENPosOnly(c.text), c.length);
    }
    EXPECT_TRUE(TChessboard::IsValidYACPDBCode(START));
    EXPECT_TRUE(TChessboard::IsValidYACPDBCode("8/8/8/8/8/8/8/K6k"));
    EXPECT_FALSE(TChessboard::IsValidYACPDBCode("8/8/8/8/8/8/8/K6K"));
}

TEST(Fen, ShiftedPlacements)
{
    using Shift = std::string (*)(const char*, unsigned char&);
    struct {
        const char* name;
        Shift shift;
        const char* in;
        const char* out;
        unsigned char lost;
    } const cases[] = {
        {"left", &TChessboard::GetMovedLeftFEN, "8/8/8/8/8/8/8/K6k", "8/8/8/8/8/8/8/6k1", 1},
        {"right", &TChessboard::GetMovedRightFEN, "8/8/8/8/8/8/8/K6k", "8/8/8/8/8/8/8/1K6", 1},
        {"up", &TChessboard::GetMovedUpFEN, "8/8/8/8/8/8/8/K6k", "8/8/8/8/8/8/K6k/8", 0},
        {"down", &TChessboard::GetMovedDownFEN, "8/8/8/8/8/8/8/K6k", "8/8/8/8/8/8/8/8", 2},
        {"left keeps the inner run", &TChessboard::GetMovedLeftFEN, "8/8/8/8/8/8/8/2K3k1",
         "8/8/8/8/8/8/8/1K3k2", 0},
        {"up without ranks", &TChessboard::GetMovedUpFEN, "K6k", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char lost = 99;
        EXPECT_EQ(c.shift(c.in, lost), c.out);
        EXPECT_EQ(lost, c.lost);
    }
}

TEST(Fen, DifferencesFromAPlacement)
{
    const TChessboard node = NodeFromFen("4k3/8/8/3N4/8/8/8/4K3");
    EXPECT_EQ(node.GetNumOfDifferencesVsFENCode("4k3/8/8/3N4/8/8/8/4K3", false), 0);
    EXPECT_EQ(node.GetNumOfDifferencesVsFENCode("4k3/8/8/8/8/2N5/8/4K3", false), 1);
    // The node's position shifted one file to the right, nothing pushed off.
    EXPECT_EQ(node.GetNumOfDifferencesVsFENCode("5k2/8/8/4N3/8/8/8/5K2", false), 3);
    EXPECT_EQ(node.GetNumOfDifferencesVsFENCode("5k2/8/8/4N3/8/8/8/5K2", true), 0);
    // Mirrored between the a- and h-file counts one more than its direct count.
    EXPECT_EQ(node.GetNumOfDifferencesVsFENCode("3k4/8/8/4N3/8/8/8/3K4", true), 1);
}

// A rank's text may be longer than 255 characters: the position in it never wraps back to the
// start (which would read the same characters for ever).
TEST(Fen, LongPlacementsEndWhereTheirTextEnds)
{
    for (const size_t length : {255u, 256u, 300u, 70000u}) {
        SCOPED_TRACE(length);
        const std::string text(length, '/');
        unsigned char squares[8];
        EXPECT_EQ(TChessboard::DecodeFENLine(text.c_str(), 0, squares), length);
        const std::string placement = "4k3" + std::string(length, '?') + "/8/8/3N4/8/8/8/4K3";
        EXPECT_EQ(NodeFromFen("4k3/8/8/3N4/8/8/8/4K3").GetNumOfDifferencesVsFENCode(placement.c_str(), false), 0);
    }
}

TEST(Fen, PlacementComparisons)
{
    TChessboard node = NodeFromFen("4k3/8/8/8/8/8/8/4K3");
    EXPECT_TRUE(node.IsFENCode("x", "4k3/8/8/8/8/8/8/4K3"));
    EXPECT_FALSE(node.IsFENCode("x", "y", "z"));
    const TChessboard before = node;
    EXPECT_TRUE(node.IsFENCode_WhiteKingAnywhere("4k3/8/8/8/8/8/8/K7"));
    EXPECT_TRUE(node.IsFENCode_WhiteKingAnywhere("4k3/8/8/8/8/8/8/4K3"));
    EXPECT_FALSE(node.IsFENCode_WhiteKingAnywhere("4k3/8/8/8/8/8/8/8"));
    EXPECT_TRUE(SameBytes(node, before));
    unsigned char board[64] = {};
    board[0] = WK;
    board[63] = BK;
    char buf[100];
    EXPECT_STREQ(__GetFENCode(board, buf), "7k/8/8/8/8/8/8/K7");
    board[48] = 0xA2;  // a black pawn that may not advance is still a pawn
    EXPECT_STREQ(__GetFENCode(board, buf), "7k/p7/8/8/8/8/8/K7");
}

TEST(Fen, PositionIdSetsTheSquares)
{
    TChessboard other = NodeFromFen(START);
    ASSERT_TRUE(other.FromChessboardId("00000000000"));
    EXPECT_EQ(other.GetFENCode(true), "8/8/8/8/8/8/8/8");
    EXPECT_FALSE(other.FromChessboardId("0000000000"));
    EXPECT_FALSE(other.FromChessboardId("-"));
}

}  // namespace
