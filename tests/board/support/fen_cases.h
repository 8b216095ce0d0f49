#pragma once
// A table of positions, each with the yes/no answer a question about it must give: every
// position is set up on its own node stack (ten plies, the side to move from the FEN code) and
// the node must come back unchanged from the question.

#include <initializer_list>

#include <gtest/gtest.h>

#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "chess/board/core/chessboard.h"

struct TFenCase {
    const char* name;
    const char* fen;
    bool expected;
};

template <class Query>
void RunFenCases(std::initializer_list<TFenCase> cases, Query query)
{
    for (const TFenCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen, 10);
        const TChessboard& b = line.Root();
        EXPECT_EQ(Intact(b, [&] { return query(b); }), c.expected);
    }
}
