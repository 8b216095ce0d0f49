// The sub-position bound of a blocked-piece type looks at every subset of the items that can
// leave the board, however many there are: past twenty items (over two million subsets) the
// bound still comes from the register of the subset that has one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>

#include "chess/problems/problem.h"
#include "chess/registers/global/global_registers.h"
#include "chess/registers/global/position_type.h"
#include "registers/support/global_register_test_support.h"
#include "search/support/mate_problem.h"

using test_support::TRegisterWorkDir;

namespace {

// The register of the board's blocked structure.
TGlobalRegister* RegisterOfStructure(const TChessboard& board)
{
    TCustomSetOfSquares<64> blocked, capturable;
    board.GetSQMSetBlockedPieces(blocked, capturable);
    return new TGlobalRegister(Chessboard2PositionType_SQM(board, blocked, capturable), board, blocked, false);
}

}  // namespace

TEST(GlobalRegisterGenerationSlow, SubpositionBoundPastTwentyItems)
{
    TRegisterWorkDir dir;
    TProblem problem;
    // Black's rooks and bishops walled in on the king's side; e7, g7 and g6 are free pawns.
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "k4brr/4p1pb/4P1p1/6K1/8/8/5Q2/8 w - - 0 1", 5));
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(9, false, nullptr);
    const std::unique_ptr<TGlobalRegister> reg(RegisterOfStructure(root));
    // Only the type without the pawn g6 has a register; its longest mate is 7.
    TChessboard without = root;
    without.m_arBoard[46] = 0;
    ASSERT_TRUE((without.FillKingInfo<false, true>(false)));
    TGlobalRegister* sub = RegisterOfStructure(without);
    sub->m_pData = static_cast<unsigned char*>(std::calloc(sub->GetDataSize(), 1));
    sub->m_nDataBytes = sub->GetDataSize();
    sub->m_pData[sub->GetDataSize() / 2] = 7;
    dir.m_registry.InstallRegister(sub);
    dir.m_registry.ReleasePin(sub);
    // Twenty empty squares given as capturable besides the free pawns.
    std::set<unsigned char> many;
    for (int sq = 0; many.size() < 20; ++sq)
        if (!root.m_arBoard[sq]) many.insert((unsigned char)sq);
    EXPECT_EQ(reg->GetMaxMateForSubpositionsCustom(root, many), 7);
}
