#pragma once
// A search node for the ordering tests: a problem whose board holds a placement, prepared for
// the search with a given number of remaining plies (even: Black to move), and a move helper.

#include <algorithm>
#include <iterator>
#include <string>

#include "search/support/mate_problem.h"

namespace test_support {

// A move from and to squares written as "e2", with a ranking.
inline TMove SquareMove(const char* from, const char* to, signed char ranking = 0)
{
    return TMove{(unsigned char)((from[0] - 'a') + 8 * (from[1] - '1')),
                 (unsigned char)((to[0] - 'a') + 8 * (to[1] - '1')), 0, ranking};
}

// A problem whose board holds `placement`; with an even ply count Black is to move. The task
// has 19 plies and no special heuristics.
struct TOrderingNode {
    TProblem problem;
    TChessboard& node;
    TOrderingNode(const std::string& placement, uint16_t plies) : node(*problem.GetChessboard())
    {
        if (plies % 2) {
            EXPECT_TRUE(SetUpMateProblem(problem, placement + " w - - 0 1", 10));
            node.PrepareFindMate(19, false, nullptr);
        } else {
            // Black to move: the stack is prepared on a quiet position first.
            EXPECT_TRUE(SetUpMateProblem(problem, "k7/8/8/8/8/8/8/7K w", 10));
            node.PrepareFindMate(19, false, nullptr);
            node.m_nPliesLeft = plies;
            EXPECT_TRUE(node.FromFEN((placement + " b - - 0 1").c_str(), nullptr, nullptr, true));
        }
        node.GetThreadInfo().m_pSearchRootBoard = &node;
        node.m_nPliesLeft = plies;
        node.m_nTaskPlies = 19;
        node.m_nSpecialHeuristics = 0;
    }
};

// The blocked-figure rule on the node, holding the figure on `square` alone: the node's list
// and the thread's (its start square too) name that square and nothing else.
inline void HoldOneFigure(TOrderingNode& t, unsigned char square)
{
    TThreadInfo& thread = t.node.GetThreadInfo();
    t.node.m_nSpecialHeuristics = TChessboard::SH_DONTLETFIGUREUNBLOCK;
    std::fill(std::begin(t.node.m_arDLFUSquares), std::end(t.node.m_arDLFUSquares),
              (unsigned char)255);
    t.node.m_arDLFUSquares[0] = square;
    thread.m_nDLFUCount = 1;
    thread.m_arDLFUSquares[0] = thread.m_arDLFUOrigSquares[0] = square;
}

// Black plays `from`-`to` on the node; the node after it (White to move, with its parent and
// last move) is left in the stack slot of the node's children.
inline TChessboard* AfterBlackMove(TOrderingNode& t, const char* from, const char* to)
{
    TChessboard local;
    TChessboard* child = t.node.MakeChildCopy(local);
    EXPECT_NE(child, &local);
    TMove move = SquareMove(from, to);
    EXPECT_GT((child->MakeBlackMove<0, false, false>(move, false)), 0);
    return child;
}

}  // namespace test_support
