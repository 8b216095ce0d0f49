// A GUI backend for engine tests that have no window: every message box goes to the given
// function, everything else is a quiet no-op (posts succeed, no clipboard).
#pragma once

#include <string>

#include "chess/util/gui_service.h"

inline TGuiServiceBackend MessageBoxBackend(int (*showMessageBox)(unsigned long parent, const std::wstring& text,
                                                                  const std::wstring& caption, int type))
{
    return {
        [](EGuiRequest, const std::wstring&, int) { return true; },
        [] { return true; },
        [] { return true; },
        showMessageBox,
        [](bool) {},
        [](unsigned long, int, int, int, int, bool) {},
        [] { return std::wstring(); },
        [](const std::wstring&) {},
        [](const std::wstring&) {},
        [] {},
        [](const std::string&) { return false; },
        [](std::string&) { return false; },
        [](std::function<void()>) { return true; },
    };
}
