// Whether one black piece can move, asked from its neighbour squares: worked positions for
// pins, en passant and the pawn's target list, and a sweep over the perft trees against the
// plain legal moves.

#include <gtest/gtest.h>

#include <set>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "board/support/perft_tree.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

// The node of a FEN code, or of a white position after White's double step (the one way a
// black pawn gets an en-passant capture).
struct TNode {
    TLineOfPlay line;
    TNode(const char* fen, const char* move) : line(fen)
    {
        if (move) {
            EXPECT_TRUE(line.Play(move)) << move;
        }
    }
    const TChessboard& Get() { return line.Node(); }
};

TEST(BlackPieceMoves, PinsEnPassantAndEmptySquares)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        bool pinned, plain;  // CanBlackFigureMove with and without pins
        const char* move = nullptr;
        const char* held = nullptr;  // the pawn held by the no-advance mark
    } const cases[] = {
        {"a rook pinned on its file with the square ahead empty", "4k3/4r3/8/8/8/8/8/K3R3 b - - 0 1", "e7", true, true},
        {"a rook pinned on a diagonal", "7k/6r1/8/8/8/8/1B6/K7 b - - 0 1", "g7", false, true},
        {"a pinned knight", "4k3/8/4n3/8/8/8/8/K3R3 b - - 0 1", "e6", false, true},
        {"a bishop pinned on a diagonal steps along it", "7k/6b1/8/8/8/8/1B6/K7 b - - 0 1", "g7", true, true},
        {"a queen pinned on a rank", "8/8/8/8/R2qk3/8/8/K7 b - - 0 1", "d4", true, true},
        {"an empty square", "4k3/8/8/8/8/8/8/K3R3 b - - 0 1", "d4", false, false},
        {"a white piece", "4k3/8/8/8/8/8/8/K3R3 b - - 0 1", "e1", false, false},
        {"a king with a flight", "4k3/8/8/8/8/8/8/K3R3 b - - 0 1", "e8", true, true},
        {"a king with every neighbour covered", "k7/7R/8/8/8/8/8/KR6 b - - 0 1", "a8", false, false},
        // The d4 pawn is blocked; the white pawn beside it has just made its double step.
        {"a blocked pawn takes en passant", "4k3/8/8/8/3p4/3P4/2P5/K7 w - - 0 1", "d4", true, true, "c2-c4"},
        {"en passant uncovers its king on the rank", "8/8/8/8/R2pk3/3P4/2P5/K7 w - - 0 1", "d4", false, true,
         "c2-c4"},
        {"a blocked pawn with no capture", "4k3/8/8/8/3p4/3P4/8/K7 b - - 0 1", "d4", false, false},
        {"a pawn pinned on a diagonal takes its pinner", "7k/6p1/5B2/8/8/8/8/K7 b - - 0 1", "g7", true, true},
        // A pawn held by the no-advance mark moves as a pawn by its captures only.
        {"a held pawn takes", "4k3/8/8/8/3p4/4N3/8/K7 b - - 0 1", "d4", true, true, nullptr, "d4"},
        {"a held pawn has no push", "4k3/8/8/8/3p4/8/8/K7 b - - 0 1", "d4", false, false, nullptr, "d4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode node(c.fen, c.move);
        if (c.held) node.line.Node() = HoldBlackPawn(node.Get(), c.held);
        const TChessboard& b = node.Get();
        const char f = (char)(Square(c.square) & 7), r = (char)(Square(c.square) >> 3);
        EXPECT_EQ((Intact(b, [&] { return b.CanBlackFigureMove<true, false, false>(f, r); })), c.pinned);
        EXPECT_EQ((Intact(b, [&] { return b.CanBlackFigureMove<false, false, false>(f, r); })), c.plain);
    }
}

TEST(BlackPieceMoves, PawnTargets)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* pawn;
        std::set<int> targets;
        const char* move = nullptr;
        const char* held = nullptr;  // the pawn held by the no-advance mark
    } const cases[] = {
        {"both steps and both captures", "4k3/3p4/2N1N3/8/8/8/8/K7 b - - 0 1", "d7",
         {Square("d6"), Square("d5"), Square("c6"), Square("e6")}},
        {"the double step onto an occupied square", "4k3/3p4/8/3N4/8/8/8/K7 b - - 0 1", "d7", {Square("d6")}},
        {"pinned on its file: the pushes only", "3k4/3p4/2R1R3/8/8/8/8/K2R4 b - - 0 1", "d7",
         {Square("d6"), Square("d5")}},
        {"en passant is not listed", "4k3/8/8/8/3p4/3P4/2P5/K7 w - - 0 1", "d4", {}, "c2-c4"},
        {"in check: the capture of the checker", "8/8/3k4/3p4/4N3/8/8/K7 b - - 0 1", "d5", {Square("e4")}},
        {"in check: a push that blocks is not listed", "8/8/3p4/R3k3/8/8/8/K7 b - - 0 1", "d6", {}},
        {"in double check: nothing", "4k3/8/3N4/2Pp4/8/8/8/K3R3 b - - 0 1", "d5", {}},
        {"a held pawn: its captures only", "4k3/3p4/2N1N3/8/8/8/8/K7 b - - 0 1", "d7",
         {Square("c6"), Square("e6")}, nullptr, "d7"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode node(c.fen, c.move);
        if (c.held) node.line.Node() = HoldBlackPawn(node.Get(), c.held);
        const TChessboard& b = node.Get();
        unsigned char out[4];
        const int n = Intact(b, [&] { return (int)b.FindPossibleMovesForBlackPawn((char)Square(c.pawn), out); });
        EXPECT_EQ(std::set<int>(out, out + n), c.targets);
    }
}

// At every black node of the perft trees with the black king not in check: each piece's test
// with pins agrees with its legal moves (castling apart), the test without pins never says
// no where that one says yes, the "more" forms never say yes where it says no, and the pawn's
// target list is its legal targets without en passant.
TEST(BlackPieceMoves, AgreeWithTheLegalMovesOverThePerftTrees)
{
    int pieces = 0;
    WalkPerftPositions([&](TChessboard& node, const TMove* moves, int count) {
        if (node.IsWhiteToMove() || node.m_chBlackKingChecker != NO_SQUARE) return;
        for (int s = 0; s < 64; ++s) {
            const unsigned char p = node.m_arBoard[s];
            if (!(p & BLACK)) continue;
            const char f = (char)(s & 7), r = (char)(s >> 3);
            std::set<int> targets;
            int legal = 0;
            for (int i = 0; i < count; ++i) {
                const TMove& m = moves[i];
                if (m.from != s) continue;
                const int df = (m.to & 7) - f;
                if (p == BK && (df > 1 || df < -1)) continue;
                ++legal;
                if ((p & PT_MASK) == PT_PAWN && (df == 0 || node.m_arBoard[m.to])) targets.insert(m.to);
            }
            ++pieces;
            const bool pinned = node.CanBlackFigureMove<true, false, false>(f, r);
            EXPECT_EQ(pinned, legal > 0) << node.GetFENCode(false) << " square " << s;
            EXPECT_EQ(pinned, (node.CanBlackFigureMove<true, true, false>(f, r)));
            if (pinned) {
                EXPECT_TRUE((node.CanBlackFigureMove<false, false, false>(f, r))) << node.GetFENCode(false);
                EXPECT_TRUE((node.CanBlackFigureMove<false, true, false>(f, r)));
            } else {
                EXPECT_FALSE((node.CanBlackFigureMove<true, false, true>(f, r))) << node.GetFENCode(false);
            }
            if ((p & PT_MASK) == PT_PAWN) {
                EXPECT_EQ(node.CanBlackPawnMove((char)s), pinned);
                unsigned char out[4];
                const int n = node.FindPossibleMovesForBlackPawn((char)s, out);
                EXPECT_EQ(std::set<int>(out, out + n), targets) << node.GetFENCode(false) << " square " << s;
            }
        }
    });
    EXPECT_GT(pieces, 10000);
}

// The "more" tests: a second square beside the piece or beside the square it steps to.
TEST(BlackPieceMoves, MoreThanOneSquare)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        bool more;
    } const cases[] = {
        {"a bishop whose one square is boxed in", "k7/8/8/8/8/p1p5/8/b1n4K b - - 0 1", "a1", false},
        {"a bishop with a long diagonal", "k7/8/8/8/8/8/8/b6K b - - 0 1", "a1", true},
        {"a rook whose one square is boxed in", "k7/8/8/8/8/8/pp6/r1n4K b - - 0 1", "a1", false},
        {"a rook with a free file", "k7/8/8/8/8/8/1p6/r1n4K b - - 0 1", "a1", true},
        {"a queen whose one square is boxed in", "k7/8/8/8/8/8/ppp5/q1n4K b - - 0 1", "a1", false},
        {"a queen with a second square", "k7/8/8/8/8/8/pp6/q1n4K b - - 0 1", "a1", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        const char f = (char)(Square(c.square) & 7), r = (char)(Square(c.square) >> 3);
        EXPECT_EQ((Intact(b, [&] { return b.CanBlackFigureMove<true, false, true>(f, r); })), c.more);
    }
}

}  // namespace
