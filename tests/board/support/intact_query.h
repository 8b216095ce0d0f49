#pragma once
// Runs a query on a node and fails the current test when the query left the node changed.

#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "chess/board/core/chessboard.h"

template <class TQuery>
auto Intact(const TChessboard& b, TQuery query)
{
    const TChessboard before = b;
    auto result = query();
    EXPECT_TRUE(SameBytes(before, b)) << "the query changed the node";
    return result;
}
