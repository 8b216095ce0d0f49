#include <gtest/gtest.h>

#include <cstring>

#include "board/support/perft_tree.h"
#include "chess/board/core/chessboard.h"
#include "chess/search/threads/thread_info.h"

namespace {

// Fills a record with a byte pattern, so that a copy that leaves a byte out shows.
void FillChildCopyRecord(TChessboard& b, unsigned char pattern)
{
    std::memset(static_cast<void*>(&b), pattern, sizeof b);
}

bool ChildCopyBytesEqual(const TChessboard& a, const TChessboard& b)
{
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof a) == 0;
}

// The child copy, inline and through the member, at every node of the perft trees: the
// child is the stack slot numbered by the node's plies left and holds the node byte for byte
// with the node as its parent, and the local record stays untouched; a node without a stack
// is copied into the local record.
TEST(ChildCopy, SlotAndBytesAtEveryNodeOfThePerftTrees)
{
    WalkPerftPositions([](TChessboard& node, const TMove*, int) {
        TChessboard expected = node;
        expected.m_pParent = &node;
        TChessboard* slot = &node.m_pStack->m_pBoards[node.m_nPliesLeft];
        for (bool inlineForm : {true, false}) {
            SCOPED_TRACE(inlineForm ? "inline" : "member");
            FillChildCopyRecord(*slot, 0xA5);
            TChessboard local, untouched;
            FillChildCopyRecord(local, 0x5A);
            FillChildCopyRecord(untouched, 0x5A);
            TChessboard* child =
                inlineForm ? MakeChildCopyInline(node, local) : node.MakeChildCopy(local);
            ASSERT_EQ(child, slot);
            ASSERT_TRUE(ChildCopyBytesEqual(*child, expected));
            ASSERT_TRUE(ChildCopyBytesEqual(local, untouched));

            TChessboard loose = node;
            loose.m_pStack = nullptr;
            TChessboard looseExpected = loose;
            looseExpected.m_pParent = &loose;
            FillChildCopyRecord(local, 0x5A);
            child = inlineForm ? MakeChildCopyInline(loose, local) : loose.MakeChildCopy(local);
            ASSERT_EQ(child, &local);
            ASSERT_TRUE(ChildCopyBytesEqual(local, looseExpected));
        }
    });
}

}  // namespace
