/*
 * Stands in for the GUI during tests: a table of captureless lambdas records boxes, statuses,
 * clipboard text and canvas refreshes in a TFakeGui that the test owns. Posted requests are only
 * queued; they run when ServeFakeGuiPosts is called, directly or through the table's yield entry.
 * Two small hook classes set global callbacks for painting and menu refreshes and clear them on
 * destruction.
 */
#include "control/support/fake_gui.h"

#include <atomic>
#include <thread>

#include "chess/control/engine_jobs.h"

namespace test_support {
namespace {

// Not owned: the fake must outlive its installation, since the callbacks use this pointer without
// a null check.
TFakeGui* s_pFake = nullptr;

const TGuiServiceBackend s_backend = {
    [](EGuiRequest kind, const std::wstring& text, int number) {
        // Called before the mutex is taken, so the hook may lock the fake itself.
        if (s_pFake->onPost) s_pFake->onPost();
        std::lock_guard lock(s_pFake->mutex);
        s_pFake->posts.push_back({kind, text, number, nullptr});
        return true;
    },
    [] { return true; },
    [] { return true; },
    [](unsigned long, const std::wstring& text, const std::wstring&, int) -> int {
        if (s_pFake->onBox) s_pFake->onBox();
        std::lock_guard lock(s_pFake->mutex);
        s_pFake->boxes.push_back(text);
        return s_pFake->boxAnswer;
    },
    [](bool) {
        std::lock_guard lock(s_pFake->mutex);
        ++s_pFake->canvasRefreshes;
    },
    [](unsigned long, int, int, int, int, bool) {},
    [] {
        std::lock_guard lock(s_pFake->mutex);
        return s_pFake->status;
    },
    [](const std::wstring& text) {
        std::lock_guard lock(s_pFake->mutex);
        s_pFake->status = text;
        s_pFake->statuses.push_back(text);
    },
    [](const std::wstring&) {},
    [] {
        if (s_pFake->onYield) s_pFake->onYield();
        ServeFakeGuiPosts();
    },
    [](const std::string& text) {
        std::lock_guard lock(s_pFake->mutex);
        s_pFake->clipboard = text;
        return true;
    },
    [](std::string&) { return false; },
    [](std::function<void()> action) {
        if (s_pFake->onPost) s_pFake->onPost();
        std::lock_guard lock(s_pFake->mutex);
        // Actions share the queue with requests, which keeps their order; Refresh is a mere
        // filler, as a set action takes precedence when served.
        s_pFake->posts.push_back({EGuiRequest::Refresh, std::wstring(), 0, std::move(action)});
        return true;
    },
};

}  // namespace

void InstallFakeGui(TFakeGui& fake)
{
    // Set before the backend goes in, so its first call already finds the fake.
    s_pFake = &fake;
    g_nGuiThreadId = std::this_thread::get_id();
    InstallGuiServiceBackend(&s_backend);
}

std::mutex& TPaintLockHook::Mutex()
{
    static std::mutex paint;
    return paint;
}

TPaintLockHook::TPaintLockHook()
{
    g_pfnPaintLock = [](bool lock) {
        if (lock) Mutex().lock();
        else Mutex().unlock();
    };
}

TPaintLockHook::~TPaintLockHook() { g_pfnPaintLock = nullptr; }

namespace {
// Stays -1 until a menu refresh has happened.
std::atomic<int> s_nLastShowing{-1};
std::atomic<bool> s_bLastRunning{false};
}  // namespace

TMenuRefreshRecord::TMenuRefreshRecord()
{
    s_nLastShowing = -1;
    s_bLastRunning = false;
    g_pfnUpdateMenuVisibility = [] {
        s_nLastShowing = g_bShowWholeSolution.load();
        s_bLastRunning = IsProblemRunning(1, false);
    };
}

TMenuRefreshRecord::~TMenuRefreshRecord() { g_pfnUpdateMenuVisibility = nullptr; }

int TMenuRefreshRecord::LastShowing() { return s_nLastShowing.load(); }

bool TMenuRefreshRecord::LastRunning() { return s_bLastRunning.load(); }

void UninstallFakeGui()
{
    // The backend goes first, so that later calls don't reach the cleared pointer.
    InstallGuiServiceBackend(nullptr);
    g_nGuiThreadId = std::thread::id();
    s_pFake = nullptr;
}

void ServeFakeGuiPosts()
{
    for (;;) {
        TFakeGui::TPost post;
        {
            // The lock covers only the removal: a served post may queue another, which needs this
            // mutex and is then served in the same call.
            std::lock_guard lock(s_pFake->mutex);
            if (s_pFake->posts.empty()) return;
            post = s_pFake->posts.front();
            s_pFake->posts.pop_front();
        }
        if (post.action) post.action();
        else ServeGuiRequest(post.kind, post.text, post.number);
    }
}

}  // namespace test_support
