// The precalculated-data commands of the main window on the current board: a position pasted
// by its index carries the white figure list of the new position.

#include "chess/gui/precalc_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "chess/problems/problem.h"
#include "registers/support/global_register_test_support.h"
#include "search/support/mate_problem.h"

namespace {

using B = TChessboard;

// The board of a problem, White to move, shown as the current board for the scope.
struct TCurrentBoard {
    TProblem problem;
    TChessboard* previous = g_pCurrentChessboard.load();
    explicit TCurrentBoard(const char* fen)
    {
        EXPECT_TRUE(test_support::SetUpMateProblem(problem, fen, 4)) << fen;
        problem.GetChessboard()->PrepareFindMate(7, false, nullptr);
        g_pCurrentChessboard.store(problem.GetChessboard());
    }
    ~TCurrentBoard() { g_pCurrentChessboard.store(previous); }
    TChessboard& Board() { return *problem.GetChessboard(); }
};

// Installs a register of the type with zeroed data (the commands read only its index layout).
void InstallZeroedRegister(TGlobalRegisters& registry, const char* type)
{
    auto* reg = new TGlobalRegister(test_support::TypeCode(type));
    reg->m_pData = static_cast<unsigned char*>(std::calloc(reg->GetDataSize(), 1));
    reg->m_nDataBytes = reg->GetDataSize();
    registry.InstallRegister(reg);
    registry.ReleasePin(reg);
}

// The square holding the piece, 255 when none.
unsigned char SquareOf(const TChessboard& board, unsigned char piece)
{
    for (unsigned char sq = 0; sq < 64; ++sq)
        if (board.m_arBoard[sq] == piece) return sq;
    return NO_SQUARE;
}

}  // namespace

// Queen and rook leave d1 and a2 for the position of the index (the register's form of
// Qh5 and Rc7, mirrored so that the white king stands in the a1-d1-d4 triangle): the figure
// list names their new squares.
TEST(PrecalcCommands, APositionPastedByIndexCarriesItsFigureList)
{
    test_support::TRegisterWorkDir dir;
    InstallZeroedRegister(dir.m_registry, "QR");
    TProblem target;
    ASSERT_TRUE(test_support::SetUpMateProblem(target, "4k3/2R5/8/7Q/8/8/8/4K3 w - - 0 1", 4));
    TGlobalRegister* reg = dir.m_registry.m_mapRegisters[test_support::TypeCode("QR")];
    ASSERT_NE(reg, nullptr);
    const uint64_t index = reg->GetIndexToData<true, false, false>(*target.GetChessboard());

    TCurrentBoard current("4k3/8/8/8/8/8/R7/3QK3 w - - 0 1");
    const TChessboard& board = current.Board();
    ASSERT_EQ(board.m_arWhiteFigureSquares[B::WFS_QUEEN], 3);
    PastePrecalcPosTypeByIndex(std::to_string(index));
    EXPECT_EQ(SquareOf(board, WQ), 32);  // a5
    EXPECT_EQ(SquareOf(board, WR), 53);  // f7
    EXPECT_EQ(board.m_arWhiteFigureSquares[B::WFS_QUEEN], 32);
    EXPECT_EQ(board.m_arWhiteFigureSquares[B::WFS_ROOK], 53);
    EXPECT_EQ(board.m_arWhiteFigureSquares[B::WFS_ROOK + 1], NO_SQUARE);
}
