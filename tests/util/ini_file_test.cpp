#include "chess/util/ini_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "support/file_text.h"

namespace {

struct TReaderCase {
    const char* name;
    const char* line;
    const wchar_t* key;
    const wchar_t* asString;  // null: no match (default returned)
    int asInt;                // with default -99 when there is no match
};

void PrintTo(const TReaderCase& c, std::ostream* os)
{
    *os << c.name;
}

class IniReader : public ::testing::TestWithParam<TReaderCase> {};

TEST_P(IniReader, ReadsLineAsStringAndInteger)
{
    const TReaderCase& c = GetParam();
    WriteText("reader.ini", std::string("[chess]\n") + c.line + "\n");
    wchar_t buffer[64];
    const uint32_t count =
        GetPrivateProfileString(L"chess", c.key, L"dflt", buffer, 64, L"reader.ini");
    const std::wstring expected = c.asString ? c.asString : L"dflt";
    EXPECT_EQ(std::wstring(buffer), expected);
    EXPECT_EQ(count, expected.size());
    EXPECT_EQ(GetPrivateProfileInt(L"other", c.key, -99, L"reader.ini"), c.asInt);
}

const TReaderCase s_readerCases[] = {
    {"BlanksAndComment", "  LogMoves = 1   ; note", L"LogMoves", L"1", 1},
    {"LetterCaseIgnored", "logmoves=1", L"LogMoves", L"1", 1},
    {"LongerKey", "LogMovesX=1", L"LogMoves", nullptr, -99},
    {"TextBeforeEquals", "LogMoves xyz=1", L"LogMoves", L"1", 1},
    {"EmptyValue", "LogMoves=", L"LogMoves", L"", 0},
    {"NonNumeric", "QuickMode=abc", L"QuickMode", L"abc", 0},
    {"DigitsThenText", "QuickMode=-7x", L"QuickMode", L"-7x", -7},
    {"SignOnly", "QuickMode=+", L"QuickMode", L"+", 0},
    {"ValueEndsAtBlank", "PrecalcPath=/data/my dir", L"PrecalcPath", L"/data/my", 0},
    {"Comment", ";LogMoves=1", L"LogMoves", nullptr, -99},
    {"Hash", "#LogMoves=1", L"LogMoves", nullptr, -99},
    {"ByteOrderMark", "\xEF\xBB\xBFLogMoves=1", L"LogMoves", nullptr, -99},
    {"NoEquals", "LogMoves 1", L"LogMoves", nullptr, -99},
};
INSTANTIATE_TEST_SUITE_P(Lines, IniReader, ::testing::ValuesIn(s_readerCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(IniReaderFile, FirstMatchInFileOrderWinsAndMissingFileGivesDefault)
{
    WriteText("two.ini", "[a]\nKey=first\n[chess]\nKey=second\n");
    wchar_t buffer[8];
    GetPrivateProfileString(L"chess", L"Key", L"", buffer, 8, L"two.ini");
    EXPECT_STREQ(buffer, L"first");
    EXPECT_EQ(GetPrivateProfileString(L"chess", L"Key", L"", buffer, 3, L"two.ini"), 2u);
    EXPECT_STREQ(buffer, L"fi");
    EXPECT_EQ(GetPrivateProfileString(L"chess", L"Key", L"dflt", buffer, 8, L"none.ini"), 4u);
    EXPECT_STREQ(buffer, L"dflt");
    EXPECT_EQ(GetPrivateProfileInt(L"chess", L"Key", 5, L"none.ini"), 5);
}

TEST(IniWriter, CreatesMissingFileAndLeavesHeaderAsBackup)
{
    ASSERT_EQ(WritePrivateProfileString(L"chess", L"LogMoves", L"1", L"new.ini"), 1);
    EXPECT_EQ(ReadText("new.ini"), "[chess]\n\tLogMoves=1\n");
    EXPECT_EQ(ReadText("new.ini.BAK"), "[chess]\n");
}

TEST(IniWriter, NormalisesSortsMergesAndKeepsBackup)
{
    const std::string before =
        "; comment\n"
        "top=0\n"
        "[zeta]\n"
        "  b = two words ; cut\n"
        "\n"
        "a=1\tignored\n"
        "no equals here\n"
        "[alpha]\n"
        "k=v\n"
        "[zeta]\n"
        "a=3\n";
    WriteText("norm.ini", before);
    ASSERT_EQ(WritePrivateProfileString(L"alpha", L"Ł", L"ą", L"norm.ini"), 1);
    EXPECT_EQ(ReadText("norm.ini"),
              "[]\n\ttop=0\n"
              "[alpha]\n\tk=v\n\t\xC5\x81=\xC4\x85\n"
              "[zeta]\n\ta=3\n\tb=two words\n");
    EXPECT_EQ(ReadText("norm.ini.BAK"), before);
    wchar_t buffer[8];
    GetPrivateProfileString(L"", L"top", L"", buffer, 8, L"norm.ini");
    EXPECT_STREQ(buffer, L"0");
}

TEST(IniWriter, ReplacesEveryLetterCaseVariantOfTheKey)
{
    WriteText("case.ini", "[chess]\nlogmoves=0\nLOGMOVES=0\nOther=1\n");
    ASSERT_EQ(WritePrivateProfileString(L"chess", L"LogMoves", L"1", L"case.ini"), 1);
    EXPECT_EQ(ReadText("case.ini"), "[chess]\n\tLogMoves=1\n\tOther=1\n");
    EXPECT_EQ(GetPrivateProfileInt(L"chess", L"logmoves", 0, L"case.ini"), 1);
}

TEST(IniWriter, RefusesLineBreaksAndZeroCharacters)
{
    WriteText("safe.ini", "[chess]\nA=1\n");
    const std::wstring zero(L"x\0y", 3);
    const struct {
        std::wstring section, key, value;
    } cases[] = {
        {L"chess", L"A", L"1\nInjected=1"}, {L"chess", L"A", L"1\r"}, {L"chess]\n[x", L"A", L"1"},
        {L"chess", L"A\nB", L"1"},          {L"chess", L"A", zero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.value));
        EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, L"safe.ini"), 0);
        EXPECT_EQ(ReadText("safe.ini"), "[chess]\nA=1\n");
    }
}

TEST(IniWriter, FullDiskReportsFailureAndKeepsTheOldFile)
{
    const std::string before = "[chess]\nA=1\n";
    WriteText("full.ini", before);
    // Writes beyond 64 bytes fail as on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result =
        WritePrivateProfileString(L"chess", L"B", std::wstring(200, L'x'), L"full.ini");
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadText("full.ini"), before);
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find("full.ini."), std::string::npos)
            << "left behind: " << entry.path();
}

TEST(IniKeyValue, ParsesWriterLines)
{
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(GetKeyAndValueFromIniLine(" key = a b ;c\n"), P("key", "a b"));
    EXPECT_EQ(GetKeyAndValueFromIniLine("  =x"), P());
    EXPECT_EQ(GetKeyAndValueFromIniLine("k=\tv"), P("k", ""));
}

TEST(IniPath, CurrentDirectoryIsTakenOnceWithTrailingSlash)
{
    const std::wstring expected = std::filesystem::current_path().wstring() + L"/options.ini";
    EXPECT_EQ(GetIniFileName(), expected);
    const std::wstring dir = g_wszCurrentDir.load();
    EXPECT_EQ(dir.back(), L'/');
}

}  // namespace
