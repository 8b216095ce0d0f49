// The precalculated-data commands of the main window on the current board: a position pasted
// by its index carries the white figure list of the new position, and the walk through the
// longest mates of a type steps over entries of a stale list.

#include "chess/gui/precalc_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "chess/problems/problem.h"
#include "chess/util/gui_service.h"
#include "registers/support/global_register_test_support.h"
#include "search/support/mate_problem.h"
#include "util/support/message_box_backend.h"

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

namespace {

std::wstring s_sStatusText;

}  // namespace

// The walk through the positions of a type's longest mate, listed by a cache file written for
// data that has changed since: the entries whose data now holds no mate, or nothing known, are
// stepped over both ways; the position number keeps counting every entry, and a forward step
// with only such entries left changes nothing.
TEST(PrecalcCommands, TheLongestMateWalkStepsOverEntriesThatHoldNoMateNow)
{
    test_support::TRegisterWorkDir dir;
    auto* reg = new TGlobalRegister(test_support::TypeCode("Q"));
    const uint64_t n = reg->GetDataSize();
    reg->m_pData = static_cast<unsigned char*>(std::calloc(n, 1));
    reg->m_nDataBytes = n;
    // Four indexes of positions: mates in 5 at the first and third, no mate now at the
    // second (undetermined) and the fourth.
    std::vector<uint64_t> indexes;
    TChessboard probe{};
    for (uint64_t index = 1000; indexes.size() < 4; ++index)
        if (reg->GetPositionFromIndex<true, 0, false>(index, probe)) indexes.push_back(index);
    reg->m_pData[indexes[0]] = 5;
    reg->m_pData[indexes[1]] = 255;
    reg->m_pData[indexes[2]] = 5;
    dir.m_registry.InstallRegister(reg);
    dir.m_registry.ReleasePin(reg);
    std::filesystem::create_directories("MaxMateIndexesCache");
    {
        std::ofstream cache("MaxMateIndexesCache/Q.idx", std::ios::binary);
        const int64_t head = 5;
        cache.write(reinterpret_cast<const char*>(&head), 8);
        cache.write(reinterpret_cast<const char*>(indexes.data()), (std::streamsize)(8 * indexes.size()));
    }
    auto positionOf = [&](uint64_t index) {
        TChessboard board{};
        EXPECT_TRUE((reg->GetPositionFromIndex<true, 0, false>(index, board)));
        return std::vector<unsigned char>(board.m_arBoard, board.m_arBoard + 64);
    };

    TGuiServiceBackend backend = MessageBoxBackend([](unsigned long, const std::wstring&, const std::wstring&, int) -> int {
        ADD_FAILURE() << "no question expected";
        return IDNO;
    });
    backend.SetStatusText = [](const std::wstring& text) { s_sStatusText = text; };
    const TGuiServiceBackend* previousBackend = GetGuiServiceBackend();
    const std::thread::id previousGuiThread = g_nGuiThreadId.load();
    InstallGuiServiceBackend(&backend);
    g_nGuiThreadId = std::this_thread::get_id();
    TCurrentBoard current("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    const TChessboard& board = current.Board();
    auto shown = [&] { return std::vector<unsigned char>(board.m_arBoard, board.m_arBoard + 64); };
    const struct {
        bool previous;
        size_t position;  // the entry shown afterwards
        const wchar_t* status;
    } steps[] = {
        {false, 0, L"#5 (1/4)"},
        {false, 2, L"#5 (3/4)"},
        {false, 2, L"#5 (3/4)"},  // only the fourth entry is left: nothing happens
        {true, 0, L"#5 (1/4)"},
        {false, 2, L"#5 (3/4)"},
    };
    s_sStatusText.clear();
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.previous ? "back to " : "forward to ") + std::to_string(step.position));
        ShowPrecalcMaxMate(0, step.previous);
        EXPECT_EQ(shown(), positionOf(indexes[step.position]));
        EXPECT_EQ(s_sStatusText, step.status);
    }
    InstallGuiServiceBackend(previousBackend);
    g_nGuiThreadId = previousGuiThread;
}
