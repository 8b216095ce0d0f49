#pragma once
// Lets the GUI thread serve its events until a condition holds or the time runs out.

#include <wx/app.h>
#include <wx/evtloop.h>

#include <chrono>
#include <thread>

template <class TCondition>
bool PumpUntil(TCondition condition, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        wxTheApp->ProcessPendingEvents();
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_ALL);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
