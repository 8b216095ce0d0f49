#include "chess/util/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "chess/util/files.h"
#include "chess/util/gui_service.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

namespace {

// Holds an exclusive lock on the working folder itself while it is open. The test for another
// instance and the change of this instance's own claim from exclusive to shared are two steps
// (the system drops the exclusive lock before it grants the shared one); an instance that made
// its test in between would find nobody and take itself for the only one. Every instance makes
// both steps under this lock, which the system releases with the descriptor, and holds it only
// for those two calls.
struct TFolderGuard {
    explicit TFolderGuard(const std::string& directory)
        : m_fd(
              open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        // A folder that cannot be opened for this (or a file system without such locks) goes
        // unguarded: the claim itself still works, only the instant above is open.
        if (m_fd >= 0 && flock(m_fd, LOCK_EX) != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~TFolderGuard()
    {
        if (m_fd >= 0) close(m_fd);
    }
    TFolderGuard(const TFolderGuard&) = delete;
    TFolderGuard& operator=(const TFolderGuard&) = delete;
    int m_fd;
};

}  // namespace

bool IsAnotherInstanceRunningIn(const std::wstring& directory)
{
    static std::mutex s_mtxClaims;
    // The lock files this process has claimed, with what the claim found; their descriptors stay
    // open for the life of the process, since closing one would release the claim.
    static std::map<std::string, bool> s_mapClaimed;
    const std::string path = wstring2string(PathConcat(directory, kInstanceLockFileName));
    std::lock_guard lock(s_mtxClaims);
    if (const auto claimed = s_mapClaimed.find(path); claimed != s_mapClaimed.end())
        return claimed->second;
    // Close-on-exec: a program this one starts (the desktop opener's browser or viewer) must not
    // inherit the lock and keep the folder claimed after the window has closed.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A lock file that another user's instance made (readable to everybody, writable only to
    // its owner), or one on a medium mounted read-only, opens for reading only; a lock needs no
    // write access, so the instances are told from each other there too.
    if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const TFolderGuard guard(wstring2string(directory));
    // The lock belongs to the open file, not to the path: another instance is told from this
    // one even when it named the folder by another path (a link, a relative name). Every
    // running instance holds a shared lock, so that the exclusive test fails while any of them
    // runs: an instance that was itself told of another still claims the folder, and one
    // started after the first has ended is told of it.
    bool another = false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            // A file system without locks: no instance can be told from another there.
            close(fd);
            return false;
        }
        another = true;
    }
    // Without waiting: an instance that holds the folder whole (a build that claimed it
    // exclusively) would keep this one from starting. Such a holder is still another instance;
    // this one then holds nothing.
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        close(fd);
        return s_mapClaimed[path] = true;
    }
    return s_mapClaimed[path] = another;
}

std::wstring WarnAboutSecondInstance(const std::wstring& directory)
{
    // The folder is claimed whatever the option says, so that an instance started after this
    // one is told about it by its own option.
    if (!IsAnotherInstanceRunningIn(directory)) return L"";
    switch (g_bWarnAboutSecondInstanceOfProgram) {
        case 0:
            return L"";
        case 2:
            QueueStartupMessage(LangWrnNotFirstInstance(), LangWarningCaption(),
                                MB_ICONEXCLAMATION);
            return L"";
        default:
            // Every other value gives the note, as the options dialog shows it: the dialog marks
            // any value but 0 and 2 "Only info is status bar" and stores 1 for it on OK, so the
            // start-up does what the user sees there. Reading 3 and up as the box, as the options
            // writer's form ("2" for any value from 2 up) would, makes the box appear while the
            // dialog says the note; and that form is never reached by a saved value, since the
            // dialog's check stores 0, 1 or 2 before every save.
            return LangInfoNotFirstInstance();
    }
}
