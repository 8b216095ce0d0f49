#pragma once
// A window system without a toolkit for the engine-control tests: the test's thread is the GUI
// thread; posted requests queue up and are served when the thread pumps (also inside the
// waits of the stop command, which yield through the backend); message boxes are answered OK
// and recorded.

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "chess/util/gui_service.h"

namespace test_support {

struct TFakeGui {
    struct TPost {
        EGuiRequest kind;
        std::wstring text;
        int number;
        std::function<void()> action;  // set for an action posted to the GUI thread
    };
    std::mutex mutex;
    std::deque<TPost> posts;
    std::wstring status;
    std::vector<std::wstring> statuses;  // every status text shown, in order
    std::vector<std::wstring> boxes;  // texts of the message boxes shown
    int boxAnswer = IDOK;             // what every message box answers
    std::string clipboard;
    int canvasRefreshes = 0;  // whole-canvas refreshes made on the GUI thread
    // Set: called on the posting thread at each post, before it is queued.
    std::function<void()> onPost;
    // Set: called on the showing thread at each message box, before it is recorded.
    std::function<void()> onBox;
    // Set: called on the GUI thread each time it yields to the window system (as a stop's
    // wait does), before the queued requests are served; the window's events of that moment.
    std::function<void()> onYield;
};

// Installs the fake for the calling thread, which becomes the GUI thread.
void InstallFakeGui(TFakeGui& fake);
void UninstallFakeGui();
// Serves the queued requests on the GUI thread.
void ServeFakeGuiPosts();

// The canvas's paint lock for the life of the object: a mutex that a test's reader, standing
// for the canvas, holds while it reads what the canvas draws.
class TPaintLockHook {
public:
    TPaintLockHook();
    ~TPaintLockHook();
    TPaintLockHook(const TPaintLockHook&) = delete;
    TPaintLockHook& operator=(const TPaintLockHook&) = delete;
    static std::mutex& Mutex();
};

// For the life of the object, records what each refresh of the menu saw: the whole-solution
// state (-1 before the first refresh) and whether the job of problem 1 ran.
class TMenuRefreshRecord {
public:
    TMenuRefreshRecord();
    ~TMenuRefreshRecord();
    TMenuRefreshRecord(const TMenuRefreshRecord&) = delete;
    TMenuRefreshRecord& operator=(const TMenuRefreshRecord&) = delete;
    static int LastShowing();
    static bool LastRunning();
};

// Serves the posts of the engine threads until the condition holds; false when the limit
// passed first.
template <class TCondition>
bool PumpUntil(TCondition condition, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        ServeFakeGuiPosts();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ServeFakeGuiPosts();
    return true;
}

}  // namespace test_support
