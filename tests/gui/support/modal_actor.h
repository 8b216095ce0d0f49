#pragma once
// Acts on the program's own modal dialogs (the heuristics dialog among them) as a user would: a
// timer looks for an open dialog of the kind and hands it to the test's action.

#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <functional>

// Acts on the first modal dialog of a kind that opens (each one when `every` is set).
template <class T>
struct TModalActor : wxTimer {
    explicit TModalActor(std::function<void(T&)> act, bool every = false) : m_act(std::move(act)), m_bEvery(every)
    {
        Start(50);
    }
    void Notify() override
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<T*>(window); dialog && dialog->IsModal() && (m_bEvery || !m_nSeen)) {
                ++m_nSeen;
                m_act(*dialog);
                return;
            }
    }
    std::function<void(T&)> m_act;
    bool m_bEvery;
    int m_nSeen = 0;
};

// A key pressed in the dialog, as the toolkit hands it to the dialog first.
inline void PressKey(wxDialog& dialog, int code)
{
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = code;
    dialog.GetEventHandler()->ProcessEvent(key);
}
