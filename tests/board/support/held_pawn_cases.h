#pragma once
// A table of queries asked of a board and of the same board with one black pawn held by the
// no-advance mark, for the tests that show how a held pawn is taken by the board's questions.

#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

struct THeldPawnCase {
    const char* name;
    const char* fen;
    const char* held;  // the black pawn held in the second board
    int (*query)(const TChessboard&);
    int plain, withHeld;  // the answers on the two boards
};

// Asks every case's query of both boards; the held board must come through it unchanged.
template <size_t N>
void ExpectPlainAndHeldAnswers(const THeldPawnCase (&cases)[N])
{
    for (const THeldPawnCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard plain = NodeFromFen(c.fen);
        EXPECT_EQ(c.query(plain), c.plain);
        const TChessboard held = HoldBlackPawn(plain, c.held);
        EXPECT_EQ(Intact(held, [&] { return c.query(held); }), c.withHeld);
    }
}
