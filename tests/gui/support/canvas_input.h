#pragma once
// The window tests' mouse, through the X server at canvas points: the pointer moved, clicks
// and drags, with the window's events served after each step.

#include <wx/uiaction.h>

#include <chrono>
#include <initializer_list>

#include "chess/gui/canvas.h"
#include "support/pump.h"

// Serves the window's events for a while and lets the canvas paint.
inline void Serve(int ms = 150)
{
    PumpUntil([] { return false; }, std::chrono::milliseconds(ms));
    if (MyCanvas* canvas = g_pMyCanvas) canvas->Update();
    PumpUntil([] { return false; }, std::chrono::milliseconds(20));
}

inline void PointerTo(wxUIActionSimulator& simulator, int x, int y)
{
    simulator.MouseMove(g_pMyCanvas.load()->ClientToScreen(wxPoint(x, y)));
    Serve(60);
}

// A click of the button at canvas point (x, y).
inline void Click(int x, int y, int button = wxMOUSE_BTN_LEFT)
{
    wxUIActionSimulator simulator;
    PointerTo(simulator, x, y);
    simulator.MouseClick(button);
    Serve();
}

// A drag with the left button along the canvas points.
inline void Drag(std::initializer_list<wxPoint> points, bool release = true)
{
    wxUIActionSimulator simulator;
    auto at = points.begin();
    PointerTo(simulator, at->x, at->y);
    simulator.MouseDown();
    Serve(60);
    for (++at; at != points.end(); ++at) PointerTo(simulator, at->x, at->y);
    if (release) {
        simulator.MouseUp();
        Serve();
    }
}
