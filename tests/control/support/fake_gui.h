#pragma once
// A window system without a toolkit for the engine-control tests: the test's thread is the GUI
// thread; posted requests queue up and are served when the thread pumps (also inside the
// waits of the stop command, which yield through the backend); message boxes are answered OK
// and recorded.

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "chess/util/gui_service.h"

namespace test_support {

struct TFakeGui {
    struct TPost {
        EGuiRequest kind;
        std::wstring text;
        int number;
    };
    std::mutex mutex;
    std::deque<TPost> posts;
    std::wstring status;
    std::vector<std::wstring> boxes;  // texts of the message boxes shown
    std::string clipboard;
};

// Installs the fake for the calling thread, which becomes the GUI thread.
void InstallFakeGui(TFakeGui& fake);
void UninstallFakeGui();
// Serves the queued requests on the GUI thread.
void ServeFakeGuiPosts();

}  // namespace test_support
