#pragma once
// The program log "ravivOvE.log" and local-time texts.
//
// WriteLog appends one whole line per call: "YYYY-MM-DD hh:mm:ss, <pid>: <message>\n". The
// format is a compile-time literal holding at most one "%s"; outside text only ever goes in
// the argument, so it is never read as a format.

#include <cstddef>
#include <string>

// Full path of the log; set by the start-up worker to the current directory + "ravivOvE.log"
// before anything is logged.
extern std::wstring g_sChessGUILogFileName;

// A log format: a literal, checked when the program is compiled to hold at most one "%s".
class TLogFormat {
public:
    template <size_t Length>
    consteval TLogFormat(const char (&text)[Length]) : m_szText(text)
    {
        int strings = 0;
        for (size_t i = 0; i + 1 < Length; ++i) {
            if (text[i] != '%') continue;
            if (text[i + 1] == 's') ++strings;
            if (text[i + 1] == 's' || text[i + 1] == '%') ++i;
        }
        // Reached only for a second "%s", where it stops the compilation.
        if (strings > 1) throw "a log format takes at most one %s";
    }
    const char* m_szText;
};

// Appends a line to the log. With an argument the message is the format with "%s" replaced
// by it and "%%" by "%" (any other "%" stays as it is); with a null argument the format text is
// written as it stands. A line is written whole even when several threads log at once; a log that
// cannot be opened drops the line silently.
void WriteLog(TLogFormat format, const char* argument = nullptr);
// Local date and time as "%d-%02d-%02d %02d:%02d:%02d".
std::string GetCurrentTimeDesc();
// Local date and time "%Y-%m-%d %H:%M:%S" into the buffer; the count written, 0 when it does
// not fit.
size_t GetCurrentDateAndTimeAsString(char* buffer, size_t size);
