#pragma once
// The moves logs that logged searches wrote to the working directory (a temporary one for the
// forced-mate tests), read for the logging tests, and the switches those tests turn on.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "chess/util/options.h"

namespace test_support {

// One moves log: its first, second and last lines, the number of its separator lines, and its lines
// showing a move played from the root ("1.Qd1-d7 ...", after the tabs).
struct TMovesLog {
    std::string first, second, last;
    int separators = 0;
    std::vector<std::string> rootMoves;
};

// Every moves log in the working directory, by file name.
inline std::map<std::string, TMovesLog> MovesLogs()
{
    namespace fs = std::filesystem;
    std::map<std::string, TMovesLog> logs;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::current_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("MovesLogger_problem", 0) != 0) continue;
        TMovesLog& log = logs[name];
        std::ifstream in(entry.path());
        int lines = 0;
        for (std::string line; std::getline(in, line);) {
            if (lines == 0) log.first = line;
            if (lines == 1) log.second = line;
            ++lines;
            log.last = line;
            if (line.rfind("-----", 0) == 0) ++log.separators;
            const size_t text = line.find_first_not_of('\t');
            if (text != std::string::npos && line.compare(text, 2, "1.") == 0) log.rootMoves.push_back(line.substr(text));
        }
    }
    return logs;
}

// Whether the log shows `move` played from the root.
inline bool LogsRootMove(const TMovesLog& log, const std::string& move)
{
    for (const std::string& line : log.rootMoves)
        if (line.rfind("1." + move + " ", 0) == 0) return true;
    return false;
}

// Ordinary log lines on (custom logging would replace them) and the key-move workers' logging
// instances chosen, for the test's duration.
class TMovesLogging : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_custom = g_bCustomLogging;
        m_option = g_bOptionLogMoves;
        g_bCustomLogging = 0;
        g_bOptionLogMoves = true;
    }
    void TearDown() override
    {
        g_bCustomLogging = m_custom;
        g_bOptionLogMoves = m_option;
    }

private:
    uint8_t m_custom = 0;
    bool m_option = false;
};

}  // namespace test_support
