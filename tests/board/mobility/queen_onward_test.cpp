// The black queen's further room from a square it could step to: the first square of a line
// is judged for a capture there, the squares beyond it for a safe stand.
#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "chess/board/core/chessboard.h"

namespace {

TEST(QueenRoom, OnwardLinesFromAFirstSquare)
{
    struct TCase {
        const char* name;
        const char* fen;
        int open;
    };
    // From a1, the file left out: b2 holds a black pawn, so only the first rank is looked at.
    const TCase cases[] = {
        // b1 is empty and safe, but the queen goes on past it: c1 is guarded by the rook and
        // the knight on d1 is covered by the king.
        {"an empty first square is passed over", "2R5/8/7k/8/8/8/1p2K3/3N4 w - - 0 1", 0},
        {"a safe square further on", "8/8/7k/8/8/8/1p6/7K w - - 0 1", 1},
        // The knight on b1 is covered by the rook but Black's bishop attacks it too: it may be
        // taken, and the queen cannot pass it to reach the squares behind.
        {"a white piece next to the square is taken, not passed", "8/8/7k/8/8/8/bp4K1/1N5R w - - 0 1", 1},
        // The knight is covered by the king and nothing black attacks it: the line ends there.
        {"a covered white piece Black does not attack", "8/8/7k/8/8/8/1p6/1NK5 w - - 0 1", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(b, [&] { return b.HowManyOpenDirectionsForBlackQueen<true>((char)Square("a1"), {0, 1}); }),
                  c.open);
    }
}

}  // namespace
