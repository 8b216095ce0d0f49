// Whether one given piece can move: a black knight's jump (any, or one White cannot simply win)
// and one legal move of a given white piece. Worked positions for the rules, and a sweep over
// the perft trees against the plain legal moves.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "board/support/perft_tree.h"
#include "chess/board/core/chessboard.h"

namespace {

bool IsNull(const TMove& m)
{
    return m.from == 0 && m.to == 0 && m.promotion == 0;
}

std::string Text(const TChessboard& node, const TMove& m)
{
    return IsNull(m) ? std::string("none") : MovesText(node, &m, 1);
}

TEST(SinglePieceMoves, BlackKnightJumps)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* knight;
        bool any, safe;
    } const cases[] = {
        {"a free corner jump", "k7/8/8/8/8/8/8/n6K b - - 0 1", "a1", true, true},
        {"every jump square covered by a rook", "7k/1R6/8/8/8/8/3R4/n3K3 b - - 0 1", "a1", true, false},
        {"taking a bishop the white king takes back", "7k/1R6/8/8/8/8/2B5/n2K4 b - - 0 1", "a1", true, true},
        {"pinned on the king's file", "4k3/8/4n3/8/8/8/8/K3R3 b - - 0 1", "e6", false, false},
        {"every jump square holds a black piece", "k7/8/8/8/8/1p6/2p5/n6K b - - 0 1", "a1", false, false},
        // The bishop on e6 covers f7, g8, f5 and g4; g8 is next to the black king with that one
        // attacker only, which is enough. A second attacker of g8 leaves no jump.
        {"next to the king with one attacker", "7k/8/4B2n/8/8/8/8/K7 b - - 0 1", "h6", true, true},
        {"next to the king with two attackers", "7k/4N3/4B2n/8/8/8/8/K7 b - - 0 1", "h6", true, false},
        // Nxd7 wins a bishop the rook takes back; from b8 it also lets the b7 pawn promote
        // where Black cannot take it, so the capture alone does not make the jump safe.
        {"taking a piece on the back rank", "1n5k/3B4/8/1P6/8/8/8/K2R4 b - - 0 1", "b8", true, true},
        {"taking a piece that frees a promotion", "1n5k/1P1B4/8/1P6/8/8/8/K2R4 b - - 0 1", "b8", true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        const char f = (char)(Square(c.knight) & 7), r = (char)(Square(c.knight) >> 3);
        EXPECT_EQ((Intact(b, [&] { return b.CanBlackKnightMove<true, false>(f, r); })), c.any);
        EXPECT_EQ((Intact(b, [&] { return b.CanBlackKnightMove<true, true>(f, r); })), c.safe);
    }
}

TEST(SinglePieceMoves, OneWhiteMoveInAndOutOfCheck)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* piece;
        const char* move;
    } const cases[] = {
        {"a rook while its king is in double check", "4r2k/8/8/8/1b6/8/8/1R2K3 w - - 0 1", "b1", "none"},
        // a1 lies behind the king on the checking rook's rank: attacked once the king steps off.
        {"the king in check steps out of the line", "7k/8/8/8/8/8/8/1K5r w - - 0 1", "b1", "Kb1-a2"},
        {"the king in check with no square", "7k/8/8/8/8/8/PP6/K6r w - - 0 1", "a1", "none"},
        {"a pawn that cannot answer the check", "7k/8/8/8/8/8/PP6/K6r w - - 0 1", "a2", "none"},
        {"a rook blocks the rank", "7k/8/8/8/8/8/PP2R3/K6r w - - 0 1", "e2", "Re2-e1"},
        {"a knight takes the checker", "7k/8/8/8/8/8/2N5/K3r3 w - - 0 1", "c2", "Nc2:e1"},
        {"a pawn takes the checker and promotes", "2r4k/1P6/8/8/8/8/8/2K5 w - - 0 1", "b7", "b7:c8Q"},
        {"a pinned knight", "k3r3/8/8/8/4N3/8/8/4K3 w - - 0 1", "e4", "none"},
        {"a pinned bishop steps along the pin", "7k/1b6/8/8/8/5B2/8/7K w - - 0 1", "f3", "Bf3-e4"},
        {"a blocked pawn takes", "7k/8/8/8/8/2pp4/3P4/K7 w - - 0 1", "d2", "d2:c3"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        const TMove m = Intact(b, [&] { return b.FindOneValidWhiteMoveBy((char)Square(c.piece)); });
        EXPECT_EQ(Text(b, m), c.move);
    }
}

// At every node of the perft trees: a white piece's one move is one of White's legal moves,
// and only a piece with no legal move (en passant apart) has none; a black knight's plain jump
// test agrees with its legal moves when its king is not in check, and the safe form never
// finds a jump the plain form does not.
TEST(SinglePieceMoves, AgreeWithTheLegalMovesOverThePerftTrees)
{
    WalkPerftPositions([](TChessboard& node, const TMove* moves, int count) {
        const bool white = node.IsWhiteToMove();
        for (int s = 0; s < 64; ++s) {
            const unsigned char p = node.m_arBoard[s];
            int legal = 0;
            for (int i = 0; i < count; ++i) {
                const TMove& m = moves[i];
                const bool enPassant = (p & PT_MASK) == PT_PAWN && (m.from & 7) != (m.to & 7) && !node.m_arBoard[m.to];
                legal += m.from == s && !enPassant;
            }
            if (white && (p & WHITE)) {
                const TMove one = node.FindOneValidWhiteMoveBy((char)s);
                if (IsNull(one)) {
                    EXPECT_EQ(legal, 0) << node.GetFENCode(false) << " square " << s;
                } else {
                    EXPECT_NE(std::find(moves, moves + count, one), moves + count)
                        << node.GetFENCode(false) << " " << Text(node, one);
                }
            }
            if (!white && p == BN) {
                const char f = (char)(s & 7), r = (char)(s >> 3);
                const bool any = node.CanBlackKnightMove<true, false>(f, r);
                if (node.m_chBlackKingChecker == NO_SQUARE) {
                    EXPECT_EQ(any, legal > 0) << node.GetFENCode(false);
                }
                if (!any) {
                    EXPECT_FALSE((node.CanBlackKnightMove<true, true>(f, r))) << node.GetFENCode(false);
                }
            }
        }
    });
}

}  // namespace
