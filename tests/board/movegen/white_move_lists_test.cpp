// Worked positions of White's promotion, capture, en-passant and preferred-move lists: the
// orders and the check and pin cases that the perft trees meet rarely or never.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "board/support/fen_node.h"
#include "board/support/line_of_play.h"
#include "board/support/move_cases.h"
#include "chess/board/core/chessboard.h"
#include "chess/problems/problem.h"

namespace {

using B = TChessboard;

TEST(WhiteMoveLists, QueenPromotions)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* pawn;  // nullptr: every pawn on rank 7
        const char* expected;
    };
    const TCase cases[] = {
        {"push and both captures", "k2r1n2/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7",
         "e7-e8Q e7:d8Q e7:f8Q"},
        {"push blocks a rank check", "r6K/2P5/8/8/8/8/8/k7 w - - 0 1", "c7", "c7-c8Q"},
        {"push beside a check elsewhere", "k7/2P5/8/8/8/8/8/r6K w - - 0 1", "c7", ""},
        {"only the checker is taken", "kn1n4/2P2K2/8/8/8/8/8/8 w - - 0 1", "c7", "c7:d8Q"},
        {"a7 takes nothing on h7", "n6k/P6r/8/8/8/8/8/K7 w - - 0 1", "a7", ""},
        {"h7 takes towards g8 only", "k5nn/7P/8/8/8/8/8/K7 w - - 0 1", "h7", "h7:g8Q"},
        {"pinned on its file", "k3r3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7", ""},
        {"every pawn, a7 side first", "3r3k/1P2P3/8/8/8/8/8/K7 w - - 0 1", nullptr,
         "b7-b8Q e7-e8Q e7:d8Q"},
        {"no pawn on rank 7", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr,
         ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard node = NodeFromFen(c.fen);
        TMove out[32];
        const int n = c.pawn ? node.FindMoves4WhiteThatPromote<true>(out, SquareOf(c.pawn))
                             : node.FindMoves4WhiteThatPromote<true>(out);
        EXPECT_EQ(MovesText(node, out, n), c.expected);
    }
}

TEST(WhiteMoveLists, CapturesOnASquare)
{
    TMove out[64];
    // Two pawns below a rook on b8: four promotions each in the capture list's order, one
    // knight promotion each in the attackers' list.
    const TChessboard rook = NodeFromFen("1r5k/P1P5/8/8/8/8/8/K7 w - - 0 1");
    int n = rook.FindCaptureMoves4White<false, true>(out, (char)SquareOf("b8"));
    EXPECT_EQ(MovesText(rook, out, n), "a7:b8Q a7:b8N a7:b8R a7:b8B c7:b8Q c7:b8N c7:b8R c7:b8B");
    n = rook.FindCaptureMoves4WhiteOn<B::INCL_KING>((char)SquareOf("b8"), out);
    EXPECT_EQ(MovesText(rook, out, n), "a7:b8N c7:b8N");

    // The figure list and the ray scan find the same captures of d5 in their own orders; the
    // queen behind the c4 pawn takes no part.
    const TChessboard pieces = NodeFromFen("6Bk/8/1N6/3n4/2P2N2/8/Q7/K2R4 w - - 0 1");
    ASSERT_TRUE(pieces.m_bWhiteFigureSquaresValid);
    n = pieces.FindCaptureMoves4White<false, true>(out, (char)SquareOf("d5"));
    const std::string listed = MovesText(pieces, out, n);
    EXPECT_TRUE(listed == "c4:d5 Nf4:d5 Nb6:d5 Rd1:d5 Bg8:d5" ||
                listed == "c4:d5 Nb6:d5 Nf4:d5 Rd1:d5 Bg8:d5")
        << listed;
    n = pieces.FindCaptureMoves4White<false, false>(out, (char)SquareOf("d5"));
    EXPECT_EQ(MovesText(pieces, out, n), "c4:d5 Nf4:d5 Nb6:d5 Bg8:d5 Rd1:d5");

    // En passant of the pawn that has just stepped to e5, written to e6, needs a parent node.
    for (const bool withParent : {true, false}) {
        SCOPED_TRACE(withParent ? "after the double step" : "without a parent node");
        const TChessboard ep = AfterDoubleStep("4k3/8/8/3PpP2/8/8/8/4K3", "e7", "e5", withParent);
        n = ep.FindCaptureMoves4White<false, false>(out, (char)SquareOf("e5"));
        EXPECT_EQ(MovesText(ep, out, n), withParent ? "d5-e6 f5-e6" : "");
    }

    // Around the black king on a8: a7, then b7; the white knight on b8 adds nothing.
    const TChessboard corner = NodeFromFen("kN6/pp6/8/8/4B3/8/8/R3K3 w - - 0 1");
    n = corner.FindMovesThatCaptureInBKNeighborhood(out);
    EXPECT_EQ(MovesText(corner, out, n), "Ra1:a7 Be4:b7");

    // Black's pawn on e2 takes the piece on d1 once, as a knight.
    const TChessboard black = NodeFromFen("4k3/8/8/8/8/8/4p3/3QK3 b - - 0 1");
    n = black.FindCaptureMoves4BlackOn<B::EXCL_KING>((char)SquareOf("d1"), out);
    EXPECT_EQ(MovesText(black, out, n), "e2:d1N");
}

TEST(WhiteMoveLists, EnPassantOntoASquare)
{
    struct TCase {
        const char* name;
        const char* placement;  // after Black's double step d7-d5
        const char* legal;      // the legal moves onto d6
        const char* pseudo;     // the pseudo-legal ones
    };
    const TCase cases[] = {
        {"from both sides", "4k3/8/8/2PpP3/8/8/8/4K3", "c5-d6 e5-d6", "c5-d6 e5-d6"},
        {"both pawns leave the king's rank", "4k3/8/8/K2pP2r/8/8/8/8", "", "e5-d6"},
        {"the pawn gives check: only the king may answer", "4k3/8/8/3pP3/4K3/8/8/8", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard node = AfterDoubleStep(c.placement, "d7", "d5");
        TMove out[32];
        int n = node.FindMoves4WhiteOn<true, false>((signed char)SquareOf("d6"), out);
        EXPECT_EQ(MovesText(node, out, n), c.legal);
        n = node.FindMoves4WhiteOn<false, false>((signed char)SquareOf("d6"), out);
        EXPECT_EQ(MovesText(node, out, n), c.pseudo);
    }
}

// At the root the pawn that has just made its double step is the problem's en-passant
// square: the lists onto the square behind it and the captures of it include en passant.
TEST(WhiteMoveLists, EnPassantAtTheRootComesFromTheProblem)
{
    TProblem problem("4k3/8/8/3PpP2/8/8/8/4K3", 2);
    const TChessboard& root = *problem.GetChessboard();
    TMove out[32];
    for (const bool set : {false, true}) {
        SCOPED_TRACE(set ? "with the en-passant square" : "without it");
        problem.m_nEnPassantSquare = set ? SquareOf("e5") : NO_SQUARE;
        const char* expected = set ? "d5-e6 f5-e6" : "";
        int n = root.FindMoves4WhiteOn<true, false>((signed char)SquareOf("e6"), out);
        EXPECT_EQ(MovesText(root, out, n), expected);
        n = root.FindCaptureMoves4White<false, false>(out, (char)SquareOf("e5"));
        EXPECT_EQ(MovesText(root, out, n), expected);
    }
}

TEST(WhiteMoveLists, PreferredMovesFirst)
{
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    struct TCase {
        const char* name;
        const char* fen;
        const char* list;  // the list before the call
        const char* set;
        const char* expected;
    };
    const TCase cases[] = {
        {"a listed move stays where it is", start, "e2-e4 Ng1-f3", "Nb1-c3 Ng1-f3",
         "Nb1-c3 e2-e4 Ng1-f3"},
        {"accepted moves in reverse set order", start, "", "Nb1-c3 Ng1-f3", "Ng1-f3 Nb1-c3"},
        {"no move of the position", start, "e2-e4", "e2-e5", "e2-e4"},
        {"the empty set", start, "e2-e4", "", "e2-e4"},
        {"a pinned knight's move", "4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1", "", "Ne2-c3", "Ne2-c3"},
        {"in check only evasions", "4k3/8/8/8/8/5n2/8/R3K3 w - - 0 1", "", "Ra1-a2 Ke1-e2",
         "Ke1-e2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard node = NodeFromFen(c.fen);
        TMoves<TMove> before(c.list, ' '), preferred(c.set, ' ');
        TMove list[16];
        unsigned char n = 0;
        for (const TMove& m : before) list[n++] = m;
        std::set<TMove> set;
        for (TMove m : preferred) {
            m.ranking = 7;
            set.insert(m);
        }
        n = node.AppendMovesFirstIfValid(list, n, set);
        EXPECT_EQ(MovesText(node, list, n), c.expected);
        if (n > before.size()) {
            EXPECT_EQ(list[0].ranking, 7) << "the whole preferred move is stored";
        }
    }
}

}  // namespace
