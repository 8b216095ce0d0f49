#pragma once
// Runs a const query on a node and fails the current test when the node's bytes are not the
// same afterwards: the queries may change a node for the span of a call, never beyond it.

#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "chess/board/core/chessboard.h"

template <class Query>
auto Unchanged(const TChessboard& node, Query query)
{
    const TChessboard before = node;
    auto result = query(node);
    EXPECT_TRUE(SameBytes(before, node)) << "the query changed " << node.GetFENCode(false);
    return result;
}
