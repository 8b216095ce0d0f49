/*
 * Builds a log line in memory, then appends it to the file, which is opened and closed again for
 * that one line. The text is finished before the lock is taken, so threads wait only for each
 * other's file work. LocalNow supplies the broken-down time to both time formatters, and one of
 * these makes the stamp of the log line.
 */
#include "chess/util/program_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <mutex>

#include "chess/util/string_utils.h"

std::wstring g_sChessGUILogFileName;

namespace {

std::mutex s_mtxLog;

std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The argument is copied as it is, so a percent sign inside it has no effect. For example, "100%%
// of %s" with "x" gives "100% of x". At the last character p[1] is the terminator, so a closing
// "%" is kept.
std::string FormatMessage(const char* format, const char* argument)
{
    if (argument == nullptr) return format;
    std::string message;
    for (const char* p = format; *p; ++p) {
        if (*p == '%' && p[1] == 's') {
            message += argument;
            ++p;
        } else if (*p == '%' && p[1] == '%') {
            message += '%';
            ++p;
        } else {
            message += *p;
        }
    }
    return message;
}

}  // namespace

void WriteLog(TLogFormat format, const char* argument)
{
    char stamp[32];
    GetCurrentDateAndTimeAsString(stamp, sizeof stamp);
    const std::string line = std::string(stamp) + ", " + std::to_string(getpid()) + ": " +
                             FormatMessage(format.m_szText, argument) + "\n";
    // One append-mode write per line, under a lock: lines from several threads (and, through
    // O_APPEND, from several processes) never interleave. A log the line creates gets the mode
    // of a file opened with "at", 0666 less the umask.
    std::lock_guard lock(s_mtxLog);
    const int fd = open(wstring2string(g_sChessGUILogFileName).c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    // write may take fewer bytes than it was given, so the loop goes on from done. An error or a
    // zero count ends it, and the descriptor is still closed.
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = write(fd, line.data() + done, line.size() - done);
        if (n <= 0) break;
        done += (size_t)n;
    }
    close(fd);
}

std::string GetCurrentTimeDesc()
{
    const std::tm t = LocalNow();
    char text[64];
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

size_t GetCurrentDateAndTimeAsString(char* buffer, size_t size)
{
    const std::tm t = LocalNow();
    return std::strftime(buffer, size, "%Y-%m-%d %H:%M:%S", &t);
}
