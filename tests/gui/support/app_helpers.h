#pragma once
// What the window test programs ask of the running application: the status text, a menu
// command as the menu bar sends it, whether the solving jobs are done, the files of the
// working directory, and the text of one problem of a problem file.

#include <wx/statusbr.h>
#include <wx/wx.h>

#include <fstream>
#include <sstream>
#include <string>

#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/gui/frame.h"

extern std::string g_strAppTestDir;

inline std::wstring StatusText()
{
    MyFrame* frame = g_pMyFrame;
    return frame && frame->GetStatusBar() ? frame->GetStatusBar()->GetStatusText(0).ToStdWstring() : L"";
}

// Queued for the GUI thread, as a click in the menu is.
inline void PostCommand(int id) { wxQueueEvent(g_pMyFrame.load(), new wxCommandEvent(wxEVT_MENU, id)); }

// No job runs, and the move a job played is no longer being animated: a job counts as finished
// once its move is on the board, and the animation's last requests to the window come after.
inline bool JobDone()
{
    return !IsAnyProblemRunning() && !g_bIsCurrentProblemRunningOrFinalizing && !g_bEngineThreadProcRunning &&
           AnimateSolutionMove_pending.load() == 0;
}

inline std::string ReadText(const std::string& name)
{
    std::ifstream in(g_strAppTestDir + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteText(const std::string& name, const std::string& text)
{
    std::ofstream(g_strAppTestDir + "/" + name) << text;
}

// A mate in `moves` of a problem file, its position as a FEN placement.
inline std::string Problem(int id, int moves, const std::string& description, const std::string& fen,
                           const std::string& options = "")
{
    return std::to_string(id) + " #" + std::to_string(moves) + options + "\n{\n\tDescription: " + description +
           "\n\tFEN: " + fen + "\n}\n";
}
