#include "chess/util/desktop_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace {

void WaitForChild(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool LaunchDesktopOpener(const std::string& argument, bool wait)
{
    std::string program = "xdg-open";
    std::string copy = argument;
    char* argv[] = {program.data(), copy.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    if (wait) {
        WaitForChild(pid);
    } else {
        // No finished child is left behind.
        std::thread([pid] { WaitForChild(pid); }).detach();
    }
    return true;
}

bool ShowFileInEditor(const char* path)
{
    if (!path || !*path) return false;
    LaunchDesktopOpener(path, true);
    return true;
}
