// The squares from which a white knight or bishop would come to attack a target without being
// taken, and the white king's steps next to a square two steps away.
#include <gtest/gtest.h>

#include <string>

#include "board/support/line_of_play.h"
#include "board/support/unchanged_node.h"
#include "chess/board/core/chessboard.h"

namespace {

// `piece` and `target` name squares. `expected` lists the approach squares in the order the call
// writes them, parted by one space, and is empty when no square qualifies.
struct TApproachCase {
    const char* name;
    const char* fen;
    const char* piece;
    const char* target;
    const char* expected;
};

TEST(SafeApproach, WhiteKnightSquares)
{
    // From b1 the knight jumps to a3, c3 and d2, and c3 and d2 reach e4; a black pawn on b4 covers
    // c3, which leaves d2. In check along the e-file, e6 would block and reach g7, but the rook on
    // e8 could take the knight there, so e8 remains.
    const TApproachCase cases[] = {
        {"both jumps that reach the target", "7k/8/8/8/8/8/8/1N5K w - - 0 1", "b1", "e4",
         "d2 c3"},
        {"a pawn covers one of them", "7k/8/8/8/1p6/8/8/1N5K w - - 0 1", "b1", "e4", "d2"},
        {"in check only the capture of the checker", "4r2k/2N5/8/8/8/8/8/4K3 w - - 0 1", "c7",
         "g7", "e8"},
        {"out of check both, in the order of the jumps", "7k/2N5/8/8/8/8/8/4K3 w - - 0 1", "c7",
         "g7", "e6 e8"},
        {"a knight pinned to its king", "4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1", "e2", "e6", ""},
    };
    for (const TApproachCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        // A knight has at most eight jumps, so eight entries hold any answer; the first n are read
        // below.
        unsigned char out[8];
        const int n = Unchanged(line.Node(), [&](const TChessboard& b) {
            return b.CanWhiteKnightAttack<true, false, true>((signed char)Square(c.piece),
                                                              (signed char)Square(c.target), out);
        });
        EXPECT_EQ(SquaresText(out, n), c.expected);
    }
}

TEST(SafeApproach, WhiteBishopSquares)
{
    // From c1 to e5 the bishop's diagonals cross at b2 and f4, and a pawn on g5 covers f4. c1 and
    // c5 share a file and meet at a3 and e3, while a1 and e1 meet at c3 alone, because the mirror
    // square lies off the board.
    const TApproachCase cases[] = {
        {"the one black piece between them taken", "7k/8/8/8/5n2/8/8/2B1K3 w - - 0 1", "c1",
         "h6", "f4"},
        {"two pieces between them", "7k/8/8/6p1/5n2/8/8/2B1K3 w - - 0 1", "c1", "h6", ""},
        {"the piece between them is defended", "7k/8/8/8/3p4/4n3/8/2B1K3 w - - 0 1", "c1",
         "g5", ""},
        {"same file: the two meeting squares in order", "7k/8/8/8/8/8/8/2B1K3 w - - 0 1", "c1",
         "c5", "a3 e3"},
        {"same rank", "7k/8/8/8/8/8/7K/B7 w - - 0 1", "a1", "e1", "c3"},
        {"apart: both meeting squares", "7k/8/8/8/8/8/8/2B1K3 w - - 0 1", "c1", "e5", "b2 f4"},
        {"a meeting square a pawn covers", "7k/8/8/6p1/8/8/8/2B1K3 w - - 0 1", "c1", "e5", "b2"},
        {"squares of the other colour", "7k/8/8/8/8/8/8/2B1K3 w - - 0 1", "c1", "c4", ""},
        {"already next to the target", "7k/8/8/8/8/8/3p4/2B1K3 w - - 0 1", "c1", "d2", ""},
    };
    for (const TApproachCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        unsigned char out[8];
        const int n = Unchanged(line.Node(), [&](const TChessboard& b) {
            return b.CanWhiteBishopAttack<true, false, true>((signed char)Square(c.piece),
                                                              (signed char)Square(c.target), out);
        });
        EXPECT_EQ(SquaresText(out, n), c.expected);
    }
}

TEST(SafeApproach, WhiteKingNextToOneOf)
{
    struct TCase {
        const char* name;
        const char* fen;
        std::vector<const char*> squares;
        bool expected;
    };
    // A target two steps away counts if a square next to both it and the king is free to step on.
    // From e1 to c3 that is d2 alone, which a knight on b3 covers. A rook on a2 shuts the second
    // rank, so e3 fails, yet g1 is still reached through f1.
    const TCase cases[] = {
        {"a free step towards e3", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", {"e3"}, true},
        {"the whole second rank covered", "4k3/8/8/8/8/8/r7/4K3 w - - 0 1", {"e3"}, false},
        {"the one square between covered", "4k3/8/8/8/8/1n6/8/4K3 w - - 0 1", {"c3"}, false},
        {"squares one and three steps away are ignored", "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
         {"e2", "e4"}, false},
        {"the first unreachable, the second reachable", "4k3/8/8/8/8/8/r7/4K3 w - - 0 1",
         {"e3", "g1"}, true},
        {"no squares", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", {}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        std::vector<unsigned char> squares;
        for (const char* s : c.squares) squares.push_back(Square(s));
        // For the empty list the count is 0 and data() may be null, so the call must not read
        // through the pointer then.
        EXPECT_EQ(Unchanged(line.Node(),
                            [&](const TChessboard& b) {
                                return b.CanWhiteKingAttackAnyOf((unsigned char)squares.size(),
                                                                 squares.data());
                            }),
                  c.expected);
    }
}

}  // namespace
