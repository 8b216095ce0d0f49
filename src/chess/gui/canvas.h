#pragma once
// MyCanvas: the board canvas of the main window. This form draws the displayed position and
// marks the squares of a move being animated, and keeps one 1-second solving timer per
// running problem, which writes the solving time and the solution preview into the status
// bar. The moves panel, the controls and the mouse handling belong to the full canvas.

#include <wx/panel.h>
#include <wx/timer.h>

#include <atomic>
#include <map>
#include <memory>

class wxCommandEvent;
class wxPaintEvent;

class MyCanvas : public wxPanel {
public:
    explicit MyCanvas(wxWindow* parent);
    ~MyCanvas() override;

    // The end of start-up: the canvas shows itself and repaints.
    void OnAppInitComplete(wxCommandEvent& event);
    // Starts or stops the 1-second solving timer of the problem (GUI thread).
    void ServeSolvingTimer(int problemId, bool start);

private:
    void OnPaint(wxPaintEvent& event);
    void OnSolvingTimer(int problemId);

    std::map<int, std::unique_ptr<wxTimer>> m_mapSolvingTimer;
};

extern std::atomic<MyCanvas*> g_pMyCanvas;
// Solving timers running now (one per problem).
extern std::atomic<bool> g_bSolvingTimerOn;
// Sets the window title to "Tarnwick 9.3" from any thread.
void UpdateMainWindowCaption();
