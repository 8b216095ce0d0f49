#pragma once
// MyFrame: the main window. Its constructor starts the start-up worker (MyFrame::wxMain),
// which reads the options and the default problem file while the window already shows; the
// end of start-up arrives as an event, and only then is the menu bar built. Closing asks what
// needs asking, stops every solving job and waits for the engine threads.

#include <wx/frame.h>

#include <atomic>
#include <thread>

#include "chess/gui/menu_commands.h"

class MyCanvas;
class TChessboard;
struct TMove;

// Custom command events of the frame (the service layer's own events are in service_wx.h).
extern int AppInitCompleteEventType;
extern int DisplayHeurSelDlgEventType;


class MyFrame : public wxFrame {
public:
    explicit MyFrame(const wxString& title);
    ~MyFrame() override;

    // The start-up worker: options, registers, the default problem file, the first problem.
    static void wxMain();
    // Shows the heuristics dialog on the GUI thread, from any thread; 1 when confirmed.
    int DisplayHeurSelDlg();
    // The next (previous) position with the longest mate of the position's register; only at
    // the problem's starting position.
    void OnShowNextMaxHashN(bool previous);

    // A chosen item of the canvas's variant-branch context menu (its ids are bound to this
    // handler on the frame, which the canvas's menu events reach).
    void OnBranchContextMenu(wxCommandEvent& event);

    MyCanvas* m_pCanvas = nullptr;

private:
    void OnAppInitComplete(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnDisplayHeurSelDlg(wxCommandEvent& event);
    void InitMenu();
    // The window can be resized: it never gets smaller than the canvas's controls need, and
    // it is made no larger than the screen's work area.
    void FitToScreen();
    // The modal heuristics dialog; 1 for OK, 0 otherwise (also when it cannot be built).
    int ShowHeurSelDlg();

    std::thread m_threadStartUp;
    std::atomic<int> m_nHeurSelDlgResult{0};
    std::atomic<unsigned char> m_bHeurSelDlgDone{0};
};

extern std::atomic<MyFrame*> g_pMyFrame;
// Refreshes the menu items from the state of the problem and its job (any thread).
void UpdateMenuVisibilityOfFrame();
