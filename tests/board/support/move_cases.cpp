/*
 * Sets up nodes as they stand just after a pawn double step, and compares two nodes by position
 * only, leaving out plies, last move and parent.
 */
#include "board/support/move_cases.h"

#include <gtest/gtest.h>

#include <cstring>

TChessboard AfterDoubleStep(const char* placement, const char* from, const char* to,
                            bool withParent)
{
    static const TChessboard parent = PlacementBoard("4k3/8/8/8/8/8/8/4K3");
    // A step ending on rank 4 is White's, so e2-e4 leaves Black to move and e7-e5 leaves White to
    // move.
    const bool whiteMoved = to[1] == '4';
    TChessboard b = PlacementBoard(placement, !whiteMoved);
    b.m_lastMove = MoveOf(from, to);
    // The parent is static, so the pointer outlives this call; every such node shares it.
    b.m_pParent = withParent ? const_cast<TChessboard*>(&parent) : nullptr;
    return b;
}

void ExpectSamePosition(const TChessboard& got, const TChessboard& expected)
{
    EXPECT_EQ(std::memcmp(got.m_arBoard, expected.m_arBoard, 64), 0);
    EXPECT_EQ(std::memcmp(got.m_arPieceCount, expected.m_arPieceCount, 10), 0);
    EXPECT_EQ(got.m_posWhiteKing, expected.m_posWhiteKing);
    EXPECT_EQ(got.m_posBlackKing, expected.m_posBlackKing);
    EXPECT_EQ(got.m_chWhiteKingChecker, expected.m_chWhiteKingChecker);
    EXPECT_EQ(got.m_chBlackKingChecker, expected.m_chBlackKingChecker);
}
