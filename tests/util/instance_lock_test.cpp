// The claim of the working folder: another process that holds it is told, the claim ends with
// that process however it ends, and the option chooses what a second instance says.

#include "chess/util/instance_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "chess/util/gui_service.h"
#include "chess/util/options.h"
#include "chess/util/ui_texts.h"

namespace {

// Another instance: a process of its own that claims the folder and holds it until it is
// killed.
struct TOtherInstance {
    explicit TOtherInstance(const std::wstring& directory)
    {
        int ready[2];
        if (pipe(ready) != 0) std::abort();
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            const char claimed = IsAnotherInstanceRunningIn(directory) ? 'n' : 'y';
            if (write(ready[1], &claimed, 1) != 1) _exit(1);
            for (;;) pause();
        }
        close(ready[1]);
        char claimed = 0;
        if (read(ready[0], &claimed, 1) != 1) claimed = 0;
        close(ready[0]);
        m_bClaimed = claimed == 'y';
    }
    ~TOtherInstance() { End(); }
    void End()
    {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    pid_t m_pid = -1;
    bool m_bClaimed = false;
};

TEST(InstanceLock, AFolderHeldByAnotherProcessIsToldUntilThatProcessEnds)
{
    for (const char* folder : {"a", "b"}) std::filesystem::create_directory(folder);
    TOtherInstance other(L"a");
    ASSERT_TRUE(other.m_bClaimed);
    EXPECT_TRUE(std::filesystem::exists("a/instance.lock"));
    EXPECT_TRUE(IsAnotherInstanceRunningIn(L"a"));
    // The same folder named another way.
    EXPECT_TRUE(IsAnotherInstanceRunningIn(std::filesystem::current_path().wstring() + L"/./a/"));
    // A folder nobody holds becomes this process's; asking again finds only this process.
    EXPECT_FALSE(IsAnotherInstanceRunningIn(L"b"));
    EXPECT_FALSE(IsAnotherInstanceRunningIn(L"b"));
    // Killed, the other instance leaves its lock file but no claim.
    other.End();
    EXPECT_TRUE(std::filesystem::exists("a/instance.lock"));
    EXPECT_FALSE(IsAnotherInstanceRunningIn(L"a"));
    // A folder where no lock file can be made tells nothing.
    EXPECT_FALSE(IsAnotherInstanceRunningIn(L"missing/folder"));
}

// A program the window starts (a browser, a viewer) does not inherit the claim: it would hold
// the folder after the window has closed.
TEST(InstanceLock, ProgramsStartedByTheInstanceDoNotHoldTheClaim)
{
    std::filesystem::create_directory("started");
    ASSERT_FALSE(IsAnotherInstanceRunningIn(L"started"));
    EXPECT_EQ(std::system("! ls -l /proc/$$/fd | grep -q instance.lock"), 0);
}

TEST(InstanceLock, TheOptionChoosesNothingANoteOrAWarningBox)
{
    const uint8_t saved = g_bWarnAboutSecondInstanceOfProgram;
    const struct {
        uint8_t option;
        const wchar_t* note;
        bool box;
    } cases[] = {{0, L"", false}, {1, LangInfoNotFirstInstance(), false}, {2, L"", true}, {7, L"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.option));
        const std::wstring folder = L"w" + std::to_wstring(c.option);
        std::filesystem::create_directory(folder);
        TOtherInstance other(folder);
        ASSERT_TRUE(other.m_bClaimed);
        g_bWarnAboutSecondInstanceOfProgram = c.option;
        TakeQueuedStartupMessages();
        EXPECT_EQ(WarnAboutSecondInstance(folder), c.note);
        const std::vector<TQueuedMessage> messages = TakeQueuedStartupMessages();
        ASSERT_EQ(messages.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(messages[0].m_sText, LangWrnNotFirstInstance());
            EXPECT_EQ(messages[0].m_sCaption, L"Warning");
            EXPECT_EQ(messages[0].m_nType, MB_ICONEXCLAMATION);
        }
    }
    // The first instance in a folder says nothing, whatever the option.
    std::filesystem::create_directory("first");
    g_bWarnAboutSecondInstanceOfProgram = 2;
    EXPECT_EQ(WarnAboutSecondInstance(L"first"), L"");
    EXPECT_TRUE(TakeQueuedStartupMessages().empty());
    g_bWarnAboutSecondInstanceOfProgram = saved;
}

}  // namespace
