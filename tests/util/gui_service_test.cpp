/*
 * Checks how worker threads reach the GUI thread: a worker posts a request or an action, and the
 * GUI thread serves the posts in order. A recording backend takes the toolkit's place. The test
 * thread plays the GUI thread, short-lived threads play the workers, and ServePosts stands in for
 * the event loop. A worker that asks a question waits until its post is served or the service
 * closes. The last tests cover text helpers that need no backend.
 */
#include "chess/util/gui_service.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <future>
#include <mutex>

namespace {

// A backend without a toolkit: posts are recorded; message boxes answer by their text.
struct TFakeGui {
    struct TPost {
        EGuiRequest kind;
        std::wstring text;
        int number;
        std::function<void()> action;  // an action posted to the GUI thread
    };
    std::mutex mutex;
    std::deque<TPost> posts;
    bool hasWindows = true;
    std::wstring status, title;
    int boxesShown = 0;
    std::vector<std::wstring> refreshes;
};
// The functions in the table capture nothing and reach the fake through this pointer, so they may
// run only between SetUp and TearDown.
TFakeGui* s_pFake = nullptr;

// The entries match the members of TGuiServiceBackend by position. Neighbours of the same form,
// such as the two window tests or the status and title setters, could be swapped without a compile
// error.
const TGuiServiceBackend s_fakeBackend = {
    [](EGuiRequest kind, const std::wstring& text, int number) {
        std::lock_guard lock(s_pFake->mutex);
        if (!s_pFake->hasWindows) return false;
        s_pFake->posts.push_back({kind, text, number, nullptr});
        return true;
    },
    [] { return s_pFake->hasWindows; },
    [] { return s_pFake->hasWindows; },
    [](unsigned long, const std::wstring& text, const std::wstring&, int) -> int {
        ++s_pFake->boxesShown;
        return text == L"yes?" ? IDYES : IDNO;
    },
    [](bool) { s_pFake->refreshes.push_back(L"whole"); },
    [](unsigned long, int x, int y, int w, int h, bool) {
        s_pFake->refreshes.push_back(std::to_wstring(x) + L"," + std::to_wstring(y) + L"," +
                                     std::to_wstring(w) + L"," + std::to_wstring(h));
    },
    [] { return s_pFake->status; },
    [](const std::wstring& text) { s_pFake->status = text; },
    [](const std::wstring& text) { s_pFake->title = text; },
    [] {},
    [](const std::string&) { return false; },
    [](std::string&) { return false; },
    [](std::function<void()> action) {
        // Actions share the queue with the requests, which keeps them in posting order. The kind
        // given here is a filler, as ServePosts looks at the action first.
        std::lock_guard lock(s_pFake->mutex);
        if (!s_pFake->hasWindows) return false;
        s_pFake->posts.push_back({EGuiRequest::Refresh, L"action", 0, std::move(action)});
        return true;
    },
};

class GuiService : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_pFake = &m_fake;
        InstallGuiServiceBackend(&s_fakeBackend);
        g_nGuiThreadId = std::this_thread::get_id();
    }
    void TearDown() override
    {
        InstallGuiServiceBackend(nullptr);
        g_nGuiThreadId = std::thread::id();
        s_pFake = nullptr;
    }
    // Serves what the workers posted, as the GUI thread's event loop does.
    void ServePosts()
    {
        for (;;) {
            TFakeGui::TPost post;
            {
                // The lock covers only the taking of a post. std::mutex is not recursive, so
                // serving under it would deadlock as soon as the served action or request posted
                // something itself.
                std::lock_guard lock(m_fake.mutex);
                if (m_fake.posts.empty()) return;
                post = m_fake.posts.front();
                m_fake.posts.pop_front();
            }
            if (post.action) post.action();
            else ServeGuiRequest(post.kind, post.text, post.number);
        }
    }
    std::vector<std::wstring> PostedTexts()
    {
        std::lock_guard lock(m_fake.mutex);
        std::vector<std::wstring> texts;
        for (const auto& post : m_fake.posts) texts.push_back(post.text);
        return texts;
    }
    TFakeGui m_fake;
};

TEST(MessageBoxStyles, WindowTypesMapToToolkitStylesAndBack)
{
    // The low hex digit and the one above it are mapped separately: 36 is 0x24, where the 4 gives
    // 2 | 8 and the 0x20 gives 0x400. The low digit 7 falls back to 4, as 0 does.
    const struct {
        int type;
        long style;
    } cases[] = {
        {64, 4 | 0x800},      {48, 4 | 0x100},
        {36, 2 | 8 | 0x400},  {35, 2 | 8 | 16 | 0x400},
        {33, 4 | 16 | 0x400}, {16, 4 | 0x200},
        {2, 2 | 8 | 16},      {0, 4},
        {7 | 0x100, 4},       {0x70 | 4, 2 | 8 | 0x800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(winTypeToWxType(c.type), c.style);
    }
    EXPECT_EQ(wxResToWinRes(5100), IDOK);
    EXPECT_EQ(wxResToWinRes(5101), IDCANCEL);
    EXPECT_EQ(wxResToWinRes(5102), IDOK);
    EXPECT_EQ(wxResToWinRes(5103), IDYES);
    EXPECT_EQ(wxResToWinRes(5104), IDNO);
}

TEST(RefreshRequests, OnlyFourNumbersWithSizesNotNegativeNameARectangle)
{
    int x, y, w, h;
    EXPECT_TRUE(ParseRefreshRect(L"10,20,10,10", x, y, w, h));
    EXPECT_EQ(x + y + w + h, 50);
    for (const wchar_t* text : {L"", L"erase", L"1,2,3", L"1,2,-3,4", L"1,2,3,4,5", L"1,2,3,x"})
        EXPECT_FALSE(ParseRefreshRect(text, x, y, w, h))
            << testing::PrintToString(std::wstring(text));
}

TEST_F(GuiService, WorkersPostRefreshTitleAndStatusRequests)
{
    std::thread([] {
        // The right and bottom edges belong to the rectangle: 10 to 19 is 19 - 10 + 1 = 10 wide,
        // hence the text 10,20,10,10.
        const RECT rect{10, 20, 19, 29};
        _InvalidateRect(hMainWindow, &rect, true);
        InvalidateMainWindow(false);
        InvalidateMainWindow(true);
        SetTitleFromAnyThread(L"Tarnwick - a.cp");
        UpdateProgressInfo(L"Solving");
        AppendToProgressInfo(L"...");
    }).join();
    EXPECT_EQ(PostedTexts(), (std::vector<std::wstring>{L"10,20,10,10", L"", L"erase",
                                                        L"Tarnwick - a.cp", L"Solving", L"..."}));
    ServePosts();
    EXPECT_EQ(m_fake.refreshes, (std::vector<std::wstring>{L"10,20,10,10", L"whole", L"whole"}));
    EXPECT_EQ(m_fake.title, L"Tarnwick - a.cp");
    EXPECT_EQ(programName, L"Tarnwick - a.cp");
    EXPECT_EQ(m_fake.status, L"Solving...");
    // Appended text is not remembered here: the last full text stays, so restoring it drops the
    // dots.
    EXPECT_EQ(prevProgressInfo, L"Solving");
    RestorePreviousProgressInfo();  // on the GUI thread: direct
    EXPECT_EQ(m_fake.status, L"Solving");
}

// An action a worker posts runs on the GUI thread in its turn among the requests; on the GUI
// thread it runs at once; without windows it is dropped.
TEST_F(GuiService, AnActionPostedByAWorkerRunsOnTheGuiThreadInItsTurn)
{
    std::vector<std::thread::id> ranOn;
    std::thread([&ranOn] {
        InvalidateMainWindow(false);
        PostToGuiThread([&ranOn] { ranOn.push_back(std::this_thread::get_id()); });
        InvalidateMainWindow(true);
    }).join();
    EXPECT_TRUE(ranOn.empty());
    EXPECT_EQ(PostedTexts(), (std::vector<std::wstring>{L"", L"action", L"erase"}));
    ServePosts();
    EXPECT_EQ(ranOn, std::vector<std::thread::id>{std::this_thread::get_id()});

    PostToGuiThread([&ranOn] { ranOn.push_back(std::this_thread::get_id()); });
    EXPECT_EQ(ranOn.size(), 2u);
    m_fake.hasWindows = false;
    // This action would empty ranOn, so a size still at 2 shows that it was dropped.
    std::thread([&ranOn] { PostToGuiThread([&ranOn] { ranOn.clear(); }); }).join();
    ServePosts();
    EXPECT_EQ(ranOn.size(), 2u);
}

TEST_F(GuiService, TwoWorkersAskingAtOnceEachGetTheirOwnAnswer)
{
    // Each worker blocks inside MessageBoxWxW until its box is answered, so the loop below has to
    // keep serving; calling get() first would hang.
    auto yes = std::async(std::launch::async, [] { return MessageBoxWxW(0, L"yes?", L"Q", 36); });
    auto no = std::async(std::launch::async, [] { return MessageBoxWxW(0, "no?", "Q", 36); });
    while (yes.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready ||
           no.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        ServePosts();
    EXPECT_EQ(yes.get(), IDYES);
    EXPECT_EQ(no.get(), IDNO);
    EXPECT_EQ(m_fake.boxesShown, 2);
}

TEST_F(GuiService, WaitingWorkersAreAnsweredWithCancelWhenTheServiceCloses)
{
    auto waiting =
        std::async(std::launch::async, [] { return MessageBoxWxW(0, L"yes?", L"Q", 36); });
    while (PostedTexts().empty()) std::this_thread::yield();
    // The loop above makes sure the question is already queued. Closing must then release the
    // worker, since nothing here will serve its post.
    InstallGuiServiceBackend(nullptr);
    EXPECT_EQ(waiting.get(), IDCANCEL);
}

TEST_F(GuiService, CrossThreadMessageBoxNeedsACanvas)
{
    m_fake.hasWindows = false;
    // The checks sit in the worker because an exception leaving a thread's function ends the
    // program through std::terminate.
    std::thread([] {
        try {
            MessageBoxWxW(0, L"text", L"caption", 64);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Canvas not available");
        }
        EXPECT_THROW(_SetWindowText(0, nullptr), std::logic_error);
    }).join();
}

TEST_F(GuiService, StartupMessagesWaitUntilShown)
{
    QueueStartupMessage(L"yes?", L"Information", 64);
    QueueStartupMessage(L"no?", L"Information", 64);
    EXPECT_EQ(m_fake.boxesShown, 0);
    ShowQueuedStartupMessages();
    EXPECT_EQ(m_fake.boxesShown, 2);
    EXPECT_TRUE(TakeQueuedStartupMessages().empty());
}

// Waiting for two posts proves that the thread repeats its refresh. The flag is passed by address,
// so the thread must be joined before the flag goes out of scope.
TEST_F(GuiService, RefreshThreadStopsOnItsFlag)
{
    std::atomic<bool> stop{false};
    std::thread refresher(CanvasRefreshThread, 5, &stop);
    while (PostedTexts().size() < 2) std::this_thread::yield();
    stop = true;
    refresher.join();
    EXPECT_EQ(PostedTexts()[0], L"");
}

}  // namespace

namespace {

int SevenPixelsPerCharacter(const std::wstring& text)
{
    return 7 * (int)text.size();
}

// A text of 6 characters stays whole even when too wide, as sixsix with 42 pixels against 20.
// Longer ones are cut until the rest and three dots fit: 140 / 7 is 20, less 3 is 17. With room
// for 1 character the result is still 6 and the dots, wider than the limit.
TEST(ShrinkToFit, CutsLongTextsAndLeavesShortOnes)
{
    EXPECT_EQ(ShrinkToFit(L"short", SevenPixelsPerCharacter, 100, nullptr), L"short");
    EXPECT_EQ(ShrinkToFit(L"sixsix", SevenPixelsPerCharacter, 20, nullptr), L"sixsix");
    const std::wstring cut =
        ShrinkToFit(std::wstring(40, L'x') + L"ąę", SevenPixelsPerCharacter, 140, nullptr);
    EXPECT_EQ(cut, std::wstring(17, L'x') + L"...");  // 20 characters of 7 pixels
    EXPECT_EQ(ShrinkToFit(std::wstring(40, L'y'), SevenPixelsPerCharacter, 10, nullptr),
              L"yyyyyy...");  // never below 6 characters
}

// Only the exact ending counts: .cpx is not .cp, so a second extension is added.
TEST(SaveDialog, ExtensionIsAppendedOnlyWhenMissing)
{
    EXPECT_EQ(WithSaveExtension(L"a", L"cp"), L"a.cp");
    EXPECT_EQ(WithSaveExtension(L"a.cp", L"cp"), L"a.cp");
    EXPECT_EQ(WithSaveExtension(L"a.cpx", L"cp"), L"a.cpx.cp");
}

}  // namespace
