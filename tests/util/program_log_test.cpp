/*
 * Checks the log writer and the local time text: the form of a line, whole lines under concurrent
 * writers, the mode of a new file and silence when the file can't be made. The fixture points the
 * global log name at a fresh file in the working folder, and LogLines reads it back line by line.
 */
#include "chess/util/program_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "support/file_text.h"

namespace {

std::vector<std::string> LogLines()
{
    std::istringstream in(ReadText("ravivOvE.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class ProgramLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // WriteLog adds to an existing file, so an old log would spoil the line counts and the
        // test of a new file's mode.
        std::filesystem::remove("ravivOvE.log");
        g_sChessGUILogFileName = (std::filesystem::current_path() / "ravivOvE.log").wstring();
    }
};

TEST_F(ProgramLog, LineCarriesTimeProcessIdAndMessage)
{
    WriteLog("Program opened (%s)", "x");
    // With no arguments the text is kept as it is; a % in an argument, as in the next call, is not
    // expanded either.
    WriteLog("100% literal %s kept");
    WriteLog("%s", "outside text with %s and %n inside");
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    const std::string pid = std::to_string(getpid());
    const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d, (\d+): (.*)$)");
    const char* messages[] = {"Program opened (x)", "100% literal %s kept",
                              "outside text with %s and %n inside"};
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, stamp)) << lines[i];
        EXPECT_EQ(match[1], pid);
        EXPECT_EQ(match[2], messages[i]);
    }
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d, \d+: Program opened \(x\)$)")));
}

TEST_F(ProgramLog, LinesFromManyThreadsNeverInterleave)
{
    // Long lines make a write in several pieces likely to show: 8 threads of 50 lines must give
    // 400 lines, each with its payload unbroken.
    const std::string payload(3000, 'p');
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) WriteLog("line %s end", payload.c_str());
        });
    for (std::thread& t : threads) t.join();
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 400u);
    for (const std::string& line : lines)
        ASSERT_TRUE(line.ends_with(": line " + payload + " end")) << line.substr(0, 80);
}

// A log made by the first line is created as a file opened with "at" is: 0666 less the umask.
TEST_F(ProgramLog, ANewLogHasTheModeOfANewFile)
{
    // 0666 without the 002 bit is 0664; the fixed mask keeps the result independent of the user's
    // own.
    const TScopedUmask mask(002);
    WriteLog("first");
    EXPECT_EQ(ModeOf("ravivOvE.log"), 0664);
}

TEST_F(ProgramLog, UnwritableLogIsIgnored)
{
    // The folder doesn't exist: WriteLog must return normally and not create it.
    g_sChessGUILogFileName = L"no-such-dir/ravivOvE.log";
    WriteLog("dropped");
    EXPECT_FALSE(std::filesystem::exists("no-such-dir"));
}

TEST(LocalTime, TextsShareOneForm)
{
    char buffer[32];
    // 10 characters of date, a blank and 8 of time make 19, the ending zero not counted; a buffer
    // of 10 can't hold that and gives 0.
    ASSERT_EQ(GetCurrentDateAndTimeAsString(buffer, sizeof buffer), 19u);
    EXPECT_TRUE(
        std::regex_match(GetCurrentTimeDesc(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    EXPECT_EQ(GetCurrentDateAndTimeAsString(buffer, 10), 0u);
}

}  // namespace
