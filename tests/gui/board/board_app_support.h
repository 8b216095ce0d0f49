#pragma once
// What the board and tablebase window tests do as a user would: menu commands, positions shown,
// squares found on the canvas and pastes through the clipboard (the mouse is in
// support/canvas_input.h).

#include <wx/wx.h>

#include <chrono>
#include <initializer_list>
#include <string>

#include "chess/board/core/chessboard.h"
#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/gui/canvas.h"
#include "chess/gui/clipboard_commands.h"
#include "chess/gui/frame.h"
#include "chess/gui/menu_commands.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/util/gui_service.h"
#include "search/support/mate_problem.h"
#include "support/canvas_input.h"
#include "support/pump.h"

// The working directory of the run.
extern std::string g_strBoardTestDir;

namespace board_test {

// A menu command as the menu bar sends it, queued for the GUI thread.
inline void PostCommand(int id)
{
    wxQueueEvent(g_pMyFrame.load(), new wxCommandEvent(wxEVT_MENU, id));
}

// Puts a position on the current problem's own board, without the variants of the position
// before, shows it and leaves position setting.
inline TProblem& ShowPosition(const char* fen, int moves)
{
    TProblem* problem = GetCurrentProblem();
    EXPECT_NE(problem, nullptr);
    EXPECT_TRUE(test_support::SetUpMateProblem(*problem, fen, moves));
    problem->m_variants.clear();
    UpdateCurrentChessboard(problem->GetChessboard(), false, false);
    g_bForceLock = true;
    return *problem;
}

// The canvas point at the middle of a square ("b1").
inline wxPoint SquarePoint(const char* square)
{
    return wxPoint(50 * (square[0] - 'a') + 25, 440 - 50 * (square[1] - '1') - 25);
}

// The text goes to the clipboard and the paste command runs on it.
inline void PasteText(const std::string& text)
{
    CopyTextToClipboard(text);
    std::string now;
    ASSERT_TRUE(PumpUntil([&] { return GetTextFromClipboard(now) && now == text; }));
    PostCommand(ID_PASTE);
    Serve();
}

inline std::string ShownPlacement()
{
    return g_pCurrentChessboard.load()->GetFENCode(true);
}

}  // namespace board_test
