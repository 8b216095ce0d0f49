// The claim of the working folder: another process that holds it is told, every instance
// holds it, the claim ends with its process however it ends, and the option chooses what a
// later instance says.

#include "chess/util/instance_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "chess/util/gui_service.h"
#include "chess/util/options.h"
#include "chess/util/ui_texts.h"

namespace {

// Another instance: a process of its own that claims the folder (after `prepare`, run in that
// process) and holds it until it is killed; m_bTold says whether it found another instance.
struct TOtherInstance {
    explicit TOtherInstance(const std::wstring& directory, void (*prepare)() = nullptr)
    {
        int ready[2];
        if (pipe(ready) != 0) std::abort();
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            if (prepare) prepare();
            const char told = IsAnotherInstanceRunningIn(directory) ? 'y' : 'n';
            if (write(ready[1], &told, 1) != 1) _exit(1);
            for (;;) pause();
        }
        close(ready[1]);
        char told = 0;
        if (read(ready[0], &told, 1) != 1) told = 0;
        close(ready[0]);
        m_bStarted = told != 0;
        m_bTold = told == 'y';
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
    bool m_bStarted = false, m_bTold = false;
};

TEST(InstanceLock, AFolderHeldByAnotherProcessIsToldUntilThatProcessEnds)
{
    for (const char* folder : {"a", "b", "c"}) std::filesystem::create_directory(folder);
    TOtherInstance other(L"a");
    ASSERT_TRUE(other.m_bStarted);
    EXPECT_FALSE(other.m_bTold);
    EXPECT_TRUE(std::filesystem::exists("a/instance.lock"));
    EXPECT_TRUE(IsAnotherInstanceRunningIn(L"a"));
    // The same folder named another way.
    EXPECT_TRUE(IsAnotherInstanceRunningIn(std::filesystem::current_path().wstring() + L"/./a/"));
    // A folder nobody holds becomes this process's; asking again finds only this process.
    EXPECT_FALSE(IsAnotherInstanceRunningIn(L"b"));
    EXPECT_FALSE(IsAnotherInstanceRunningIn(L"b"));
    // Killed, an instance leaves its lock file but no claim.
    TOtherInstance killed(L"c");
    ASSERT_FALSE(killed.m_bTold);
    killed.End();
    EXPECT_TRUE(std::filesystem::exists("c/instance.lock"));
    EXPECT_FALSE(IsAnotherInstanceRunningIn(L"c"));
    // A folder where no lock file can be made tells nothing.
    EXPECT_FALSE(IsAnotherInstanceRunningIn(L"missing/folder"));
}

// An instance that was told of another still claims the folder: once the first has ended, one
// started while the second still runs is told of the second; once all have ended, nobody is.
TEST(InstanceLock, EveryRunningInstanceIsToldOfNotOnlyTheFirst)
{
    std::filesystem::create_directory("three");
    TOtherInstance first(L"three"), second(L"three");
    ASSERT_TRUE(first.m_bStarted && second.m_bStarted);
    EXPECT_FALSE(first.m_bTold);
    EXPECT_TRUE(second.m_bTold);
    first.End();
    TOtherInstance third(L"three");
    EXPECT_TRUE(third.m_bTold);
    second.End();
    third.End();
    TOtherInstance alone(L"three");
    EXPECT_FALSE(alone.m_bTold);
}

// A lock file that this user may only read (another user's instance made it, readable to
// everybody) still tells the instances from each other: the claim needs no write access.
TEST(InstanceLock, ALockFileThisUserMayOnlyReadStillTells)
{
    std::filesystem::create_directory("shared");
    // Run as the superuser, which may write any file, the instance asks as an ordinary user;
    // otherwise the lock file is made read-only for its owner. Either way it cannot be opened
    // for writing. The instance works in the folder itself, which it may read.
    static const bool superuser = geteuid() == 0;
    const auto asReader = [] {
        if (chdir("shared") != 0) _exit(1);
        if (superuser && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(1);
    };
    for (bool anotherFirst : {true, false}) {
        SCOPED_TRACE(anotherFirst);
        std::filesystem::remove("shared/instance.lock");
        std::optional<TOtherInstance> owner;
        if (anotherFirst) {
            owner.emplace(L"shared");
            ASSERT_TRUE(owner->m_bStarted);
        } else {
            std::ofstream("shared/instance.lock");
        }
        if (!superuser)
            std::filesystem::permissions("shared/instance.lock",
                                         std::filesystem::perms::owner_read);
        TOtherInstance reader(L".", asReader);
        ASSERT_TRUE(reader.m_bStarted);
        EXPECT_EQ(reader.m_bTold, anotherFirst);
        // The reader's own claim tells the next instance.
        TOtherInstance next(L"shared");
        EXPECT_TRUE(next.m_bTold);
    }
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
    } cases[] = {{0, L"", false},
                 {1, LangInfoNotFirstInstance(), false},
                 {2, L"", true},
                 // Every other value as the options dialog shows it: the note.
                 {3, LangInfoNotFirstInstance(), false},
                 {255, LangInfoNotFirstInstance(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.option));
        const std::wstring folder = L"w" + std::to_wstring(c.option);
        std::filesystem::create_directory(folder);
        TOtherInstance other(folder);
        ASSERT_TRUE(other.m_bStarted);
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
