#include "chess/util/desktop_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace {

int WaitForChild(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace

bool LaunchDesktopOpener(const std::string& argument, bool wait, int* startError,
                         std::function<void(int exitStatus)> onEnd)
{
    std::string program = "xdg-open";
    std::string copy = argument;
    char* argv[] = {program.data(), copy.data(), nullptr};
    pid_t pid = 0;
    // The C library reports an opener that is not on the search path (or cannot be run) as the
    // spawn's own failure.
    if (const int error = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
        error != 0) {
        if (startError) *startError = error;
        return false;
    }
    if (wait) {
        const int status = WaitForChild(pid);
        if (onEnd) onEnd(status);
    } else {
        // No finished child is left behind.
        std::thread([pid, onEnd = std::move(onEnd)] {
            const int status = WaitForChild(pid);
            if (onEnd) onEnd(status);
        }).detach();
    }
    return true;
}

bool ShowFileInEditor(const char* path, int* startError)
{
    if (startError) *startError = 0;
    if (!path || !*path) return false;
    // The opener's exit status is not examined. Under a desktop that xdg-open does not know (a
    // bare window manager) it runs the viewer itself and waits for it; a viewer that ends
    // badly, after it showed the file, makes it try the next viewers and then give up with the
    // same status (3) as when nothing could be opened at all, so a report of that status
    // could say the file was not shown when it was.
    return LaunchDesktopOpener(path, true, startError);
}
