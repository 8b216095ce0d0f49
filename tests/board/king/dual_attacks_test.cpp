// One white move bringing two attacks on the black king's surroundings: the moving piece and
// the line piece it uncovers.
#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "chess/board/core/chessboard.h"

namespace {

TEST(DualAttacks, MovingPieceUncoversALinePiece)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool possible;
    };
    const TCase cases[] = {
        // The knight leaves the g-file for e5 or h6 and the rook behind it reaches g7.
        {"knight in front of a rook", "6k1/8/8/8/6N1/8/8/K5R1 w - - 0 1", true},
        {"no line piece", "6k1/8/8/8/6N1/8/8/K7 w - - 0 1", false},
        // The bishop would be the moving piece and the only line piece.
        {"the only line piece moves", "6k1/8/8/8/6B1/8/8/K7 w - - 0 1", false},
        // The knight on g5 alone attacks f7 and h7: it is not the piece to move.
        {"the knight is needed where it stands", "6k1/8/8/6N1/8/8/8/K5R1 w - - 0 1", false},
        // The squares it alone attacks hold black pawns: no flight square depends on it.
        {"the knight's squares hold black pieces", "6k1/5p1p/8/6N1/8/8/8/K5R1 w - - 0 1", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(b, [&] { return b.IsDualAttackOnBKNeighborhoodPossible<false, true>(); }), c.possible);
    }
}

}  // namespace
