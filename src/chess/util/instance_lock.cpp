#include "chess/util/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>

#include "chess/util/files.h"
#include "chess/util/gui_service.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

bool IsAnotherInstanceRunningIn(const std::wstring& directory)
{
    static std::mutex s_mtxClaims;
    // The lock files this process holds; their descriptors stay open for the life of the
    // process, since closing one would release the claim.
    static std::set<std::string> s_setClaimed;
    const std::string path = wstring2string(PathConcat(directory, kInstanceLockFileName));
    std::lock_guard lock(s_mtxClaims);
    if (s_setClaimed.count(path)) return false;
    // Close-on-exec: a program this one starts (the desktop opener's browser or viewer) must not
    // inherit the lock and keep the folder claimed after the window has closed.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // The lock belongs to the open file, not to the path: another instance is told from this
    // one even when it named the folder by another path (a link, a relative name).
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        s_setClaimed.insert(path);
        return false;
    }
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return held;
}

std::wstring WarnAboutSecondInstance(const std::wstring& directory)
{
    // The folder is claimed whatever the option says, so that an instance started after this
    // one is told about it by its own option.
    if (!IsAnotherInstanceRunningIn(directory)) return L"";
    switch (g_bWarnAboutSecondInstanceOfProgram) {
        case 0:
            return L"";
        case 1:
            return LangInfoNotFirstInstance();
        default:
            // Any value from 2 up is saved as 2, the warning box.
            QueueStartupMessage(LangWrnNotFirstInstance(), LangWarningCaption(),
                                MB_ICONEXCLAMATION);
            return L"";
    }
}
