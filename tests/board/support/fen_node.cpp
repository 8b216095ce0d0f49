/*
 * Zeroes a board node, sets its ply counts and lets the FEN reader fill in the rest; the reader's
 * last argument separates the full read from the squares-only one.
 */
#include "board/support/fen_node.h"

#include <gtest/gtest.h>

#include <cstring>

TChessboard EmptyNode(uint16_t pliesLeft, uint16_t taskPlies)
{
    TChessboard node;
    // Zeroing comes first because it would wipe out the ply counts.
    std::memset(static_cast<void*>(&node), 0, sizeof(node));
    node.m_nPliesLeft = pliesLeft;
    node.m_nTaskPlies = taskPlies;
    return node;
}

TChessboard NodeFromFen(const char* fen)
{
    TChessboard node = EmptyNode();
    EXPECT_TRUE(node.FromFEN(fen, nullptr, nullptr, false)) << fen;
    return node;
}

TChessboard SquaresFromFen(const char* fen)
{
    TChessboard node = EmptyNode();
    EXPECT_TRUE(node.FromFEN(fen, nullptr, nullptr, true)) << fen;
    return node;
}

bool SameBytes(const TChessboard& a, const TChessboard& b)
{
    return std::memcmp(&a, &b, sizeof(TChessboard)) == 0;
}
