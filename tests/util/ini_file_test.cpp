/*
 * Checks the reading and rewriting of ini files on real files in the current directory. The
 * readers search the whole file for a key, whatever section they are given, and the first matching
 * line wins. The writer puts the file into a normal form, with sections and keys sorted, and keeps
 * the old file as a backup. One rule joins both sides: writing one key must not change what a
 * reader finds under another. ExpectWriteChangesOnlyItsKey tests it by reading the keys before and
 * after a write, on chosen texts and on generated ones.
 */
#include "chess/util/ini_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cctype>
#include <cwchar>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "support/file_text.h"

namespace {

// One line of a file and what the two readers make of it. A line that matches but holds no number
// gives 0; the default comes back only when no line matches.
struct TReaderCase {
    const char* name;
    const char* line;
    const wchar_t* key;
    const wchar_t* asString;  // null: no match (default returned)
    int asInt;                // with default -99 when there is no match
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// TReaderCase; without it a failure would print the raw bytes of the structure.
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
    // The line stands under [chess], yet the integer is asked for in another section: the section
    // given does not limit the search.
    EXPECT_EQ(GetPrivateProfileInt(L"other", c.key, -99, L"reader.ini"), c.asInt);
}

// The string ends at the first blank, so "/data/my dir" reads as /data/my, and the integer ends at
// the first character that is no digit, so -7x reads as -7. Text between the key and the equals
// sign is skipped, but only after a blank: LogMovesX is another key. Bytes directly in front of
// the key, such as a byte order mark, hide it.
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
// The case names become parts of the test names, where GoogleTest accepts only letters, digits and
// underscores and no duplicates.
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

// Sections come out sorted and merged, with the lines before the first header under an empty name.
// Comments, blank lines and lines without an equals sign are dropped, and both [zeta] blocks
// become one that holds a and b.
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
    ASSERT_EQ(WritePrivateProfileString(L"alpha", L"new", L"ą", L"norm.ini"), 1);
    // The first line of a key is the one the readers find, so the later "a=3" goes; a value
    // keeps its whole text, of which the readers take the part before the first blank.
    EXPECT_EQ(ReadText("norm.ini"),
              "[]\n\ttop=0\n"
              "[alpha]\n\tk=v\n\tnew=\xC4\x85\n"
              "[zeta]\n\ta=1\tignored\n\tb=two words ; cut\n");
    EXPECT_EQ(ReadText("norm.ini.BAK"), before);
    wchar_t buffer[8];
    GetPrivateProfileString(L"", L"top", L"", buffer, 8, L"norm.ini");
    EXPECT_STREQ(buffer, L"0");
}

// Bytes that are not UTF-8 stay as they were in every line the write leaves alone, also across
// the cut of a long line into pieces (counted in decoded characters: a stray byte is one).
TEST(IniWriter, KeepsTheBytesOfOtherLinesThatAreNotUtf8)
{
    // A line is cut after 4094 characters. Each round adds two, the Ł decoded from two bytes and
    // the stray FF, so E= and 2046 * 2 = 4092 more fill one piece exactly and F= starts the next.
    // That leaves no room for a tab in front of E.
    std::string longValue;
    for (int i = 0; i < 2046; ++i) longValue += "\xC5\x81\xFF";  // 4092 characters
    WriteText("bytes.ini", "[s]\nB=\xE9t\xE9\nC = \xFF\xFE x\n[\xC0\xAF]\nD=\xE2\x82\n"
                           "E=" + longValue + "F=\xFF\n");
    ASSERT_EQ(WritePrivateProfileString(L"s", L"A", L"1", L"bytes.ini"), 1);
    EXPECT_EQ(ReadText("bytes.ini"), "[s]\n\tA=1\n\tB=\xE9t\xE9\n\tC=\xFF\xFE x\n"
                                     "[\xC0\xAF]\n\tD=\xE2\x82\nE=" + longValue + "\n\tF=\xFF\n");
}

// The new line takes the spelling of the call. Were a variant left in place, the readers, which
// ignore letter case, could find its old value first.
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

// The written file is made anew, as a file opened with "wt" is: 0666 less the umask, whatever
// the mode of the file it replaces, which the backup keeps.
TEST(IniWriter, TheWrittenFileHasTheModeOfANewFile)
{
    // 0666 without the bits of 027 is 0640, expected after both writes although the file is set to
    // 0600 in between.
    const TScopedUmask mask(027);
    ASSERT_EQ(WritePrivateProfileString(L"s", L"A", L"1", L"mode.ini"), 1);
    EXPECT_EQ(ModeOf("mode.ini"), 0640);
    ASSERT_EQ(chmod("mode.ini", 0600), 0);
    ASSERT_EQ(WritePrivateProfileString(L"s", L"A", L"2", L"mode.ini"), 1);
    EXPECT_EQ(ModeOf("mode.ini"), 0640);
    EXPECT_EQ(ModeOf("mode.ini.BAK"), 0600);
    EXPECT_EQ(ReadText("mode.ini"), "[s]\n\tA=2\n");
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
    // Only the soft limit drops, so that it can be raised again below. It holds for the whole
    // process, and SIGXFSZ, which would end the process by default, is ignored so that the write
    // merely fails.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result =
        WritePrivateProfileString(L"chess", L"B", std::wstring(200, L'x'), L"full.ini");
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadText("full.ini"), before);
    // The search text also matches a backup, so a failed write may leave neither a temporary file
    // nor a .BAK behind.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find("full.ini."), std::string::npos)
            << "left behind: " << entry.path();
}

TEST(IniKeyValue, ParsesLinesAsTheReadersDo)
{
    using P = std::pair<std::string, std::string>;
    // Unlike the string from GetPrivateProfileString, the value keeps its inner blanks and the
    // semicolon; only the blanks around it and the line end go.
    EXPECT_EQ(GetKeyAndValueFromIniLine(" key = a b ;c\r\n"), P("key", "a b ;c"));
    EXPECT_EQ(GetKeyAndValueFromIniLine("k=\tv"), P("k", "v"));
    EXPECT_EQ(GetKeyAndValueFromIniLine("k xyz=1"), P("k", "1"));
    EXPECT_EQ(GetKeyAndValueFromIniLine(std::string("k\0=1", 4)), P("k", "1"));
    // A key must begin with a letter. Spaces before it are skipped but a vertical tab is not, and
    // a line without a key gives two empty strings.
    for (const char* line : {"  =x", "\vk=1", ";k=1", "[k]=1", "1k=1", "k 1"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(line)));
        EXPECT_EQ(GetKeyAndValueFromIniLine(line), P());
    }
}

// What the readers give for a key: the string (or "<none>") and the integer (-99 when missing).
std::pair<std::wstring, int> ReadKey(const std::wstring& key, const wchar_t* file)
{
    wchar_t buffer[64];
    GetPrivateProfileString(L"s", key.c_str(), L"<none>", buffer, 64, file);
    return {buffer, GetPrivateProfileInt(L"s", key.c_str(), -99, file)};
}

// Every key the readers could find in the text: each letter followed by letters and digits.
std::set<std::wstring> KeysIn(const std::string& text)
{
    std::set<std::wstring> keys;
    for (size_t i = 0; i < text.size(); ++i) {
        // The cast is needed because isalpha is undefined for a negative char, which a byte above
        // 0x7F can be.
        if (!std::isalpha((unsigned char)text[i])) continue;
        size_t end = i;
        while (end < text.size() && std::isalnum((unsigned char)text[end])) ++end;
        keys.insert(std::wstring(text.begin() + i, text.begin() + end));
        // The character at end is neither a letter nor a digit, so stepping over it with ++i
        // misses no key.
        i = end;
    }
    return keys;
}

// Writes one key into the text and checks that every other key reads as before and the key
// written reads its new value.
void ExpectWriteChangesOnlyItsKey(const std::string& text, const wchar_t* section,
                                  const wchar_t* key)
{
    WriteText("keys.ini", text);
    std::map<std::wstring, std::pair<std::wstring, int>> before;
    for (const std::wstring& probe : KeysIn(text)) before[probe] = ReadKey(probe, L"keys.ini");
    // A failing ASSERT_EQ returns from this helper alone; the caller goes on with its next case.
    ASSERT_EQ(WritePrivateProfileString(section, key, L"9", L"keys.ini"), 1);
    const std::string after = ReadText("keys.ini");
    for (const auto& [probe, read] : before) {
        // Letter-case variants of the written key are the same key to the readers, so they are
        // meant to change.
        if (wcscasecmp(probe.c_str(), key) == 0) continue;
        EXPECT_EQ(ReadKey(probe, L"keys.ini"), read)
            << "key " << testing::PrintToString(probe) << " in " << testing::PrintToString(after);
    }
    EXPECT_EQ(ReadKey(key, L"keys.ini"), std::make_pair(std::wstring(L"9"), 9));
}

TEST(IniWriter, WritingAKeyNeverChangesWhatAnotherKeyReads)
{
    const std::string longValue(4092, 'x');
    // Sorting is what endangers the other keys. With A=1 in [zeta] and A=2 in [alpha] a reader
    // finds 1; once a write to B puts [alpha] first, it would find 2 unless the later line is
    // dropped. The key D is in none of the texts, so writing it tests an added line.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"key twice in a section", "[s]\nA=1\nA=2\n"},
        {"key in two sections", "[zeta]\nA=1\n[alpha]\nA=2\n"},
        {"letter cases in two sections", "[b]\nkey=1\n[a]\nKEY=2\n"},
        {"zero before the equals sign", std::string("[s]\nA\0=1\n", 9)},
        {"control characters before a key", "[s]\n\vA=1\n\fB=2\nC\v=3\n"},
        {"text between key and equals sign", "[s]\nA xyz=1\nA=2\n"},
        {"semicolon and tab in values", "[s]\nA=x;y\nB=\t5\nC=1\t2\n"},
        {"carriage return before blanks", "[s]\nA=1\r \nB=2\r\n"},
        {"line cut into pieces", "[s]\nA=" + longValue + "B=7\n"},
        {"key before any section", "A=1\n[s]\nA=2\n"},
    };
    for (const auto& c : cases)
        for (const wchar_t* key : {L"A", L"B", L"D"}) {
            SCOPED_TRACE(std::string(c.name) + ", writing " + testing::PrintToString(key));
            ExpectWriteChangesOnlyItsKey(c.text, L"s", key);
        }
}

// The same check on many files made of the fragments that upset line parsers.
TEST(IniWriter, WritingAKeyNeverChangesWhatAnotherKeyReadsInMixedFiles)
{
    // The line break is listed three times to get more lines per file, and the zero is built by
    // count because the literal "\0" would give an empty string.
    const std::string fragments[] = {
        "A", "a", "B", "k1", "[s]", "[t]", "[]", "=", "==", " ", "\t", ";", "#", "\v", std::string(1, '\0'),
        "\r", "\n", "\n", "\n", "1", "-7", "+", "x y", "\xC5\x81", "\xFF", "]", "["};
    std::mt19937 random(20261217);
    for (int file = 0; file < 100; ++file) {
        std::string text;
        const int length = 1 + (int)(random() % 40);
        for (int i = 0; i < length; ++i) text += fragments[random() % std::size(fragments)];
        const wchar_t* sections[] = {L"s", L"t", L""};
        const wchar_t* keys[] = {L"A", L"B", L"C"};
        SCOPED_TRACE(testing::PrintToString(text));
        ExpectWriteChangesOnlyItsKey(text, sections[random() % 3], keys[random() % 3]);
        if (testing::Test::HasFailure()) break;
    }
}

TEST(IniWriter, RefusesWhatCouldNotBeReadBackAsWritten)
{
    WriteText("refuse.ini", "[s]\nA=1\n");
    // A key has to be a letter followed by letters and digits. The two long cases pass the limit
    // of 4094 characters: the header takes 4093 + 2 = 4095, and after B= and 4092 x the text A=2
    // would be read as a line of its own.
    const struct {
        std::wstring section, key, value;
    } cases[] = {
        {L"s", L"1abc", L"1"},
        {L"s", L"a b", L"1"},
        {L"s", L"", L"1"},
        {L"s", L"a=b", L"1"},
        {L"s]x", L"B", L"1"},
        {std::wstring(4093, L's'), L"B", L"1"},
        {L"s", L"B", std::wstring(4092, L'x') + L"A=2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.key));
        EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, L"refuse.ini"), 0);
        EXPECT_EQ(ReadText("refuse.ini"), "[s]\nA=1\n");
    }
    // The longest line that still reads as one is written without its tab.
    ASSERT_EQ(WritePrivateProfileString(L"s", L"B", std::wstring(4092, L'x'), L"refuse.ini"), 1);
    EXPECT_EQ(ReadText("refuse.ini"), "[s]\n\tA=1\nB=" + std::string(4092, 'x') + "\n");
}

// A save of many keys reads the file once and writes it once: the content is the one the
// writes one by one leave, and the backup is the file as it was before the save.
TEST(IniWriter, ManyKeysAtOnceLeaveWhatWritingThemOneByOneLeaves)
{
    // A comes again as a, so the later value 3 must stand, and "a b" is refused without stopping
    // the entries after it.
    const std::vector<std::pair<std::wstring, std::wstring>> entries = {
        {L"A", L"1"}, {L"b", L"two words"}, {L"a b", L"refused"}, {L"a", L"3"}, {L"New", L"\u0105"}};
    const struct {
        const char* name;
        const char* text;  // null: no file
    } cases[] = {
        {"mixed file", "; comment\ntop=0\n[zeta]\n  B = x ; y\n\nno equals\n[s]\nk=v\n[zeta]\nA=9\n"},
        {"letter cases in two sections", "[t]\nNEW=0\n[s]\nnew=1\nA=2\n"},
        {"missing file", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("one.ini");
        std::filesystem::remove("all.ini");
        if (c.text) {
            WriteText("one.ini", c.text);
            WriteText("all.ini", c.text);
        }
        for (const auto& [key, value] : entries)
            WritePrivateProfileString(L"s", key, value, L"one.ini");
        EXPECT_EQ(WritePrivateProfileStrings(L"s", entries, L"all.ini"), 0) << "an entry was refused";
        EXPECT_EQ(ReadText("all.ini"), ReadText("one.ini"));
        EXPECT_EQ(ReadText("all.ini.BAK"), c.text ? c.text : "[s]\n");
    }
    EXPECT_EQ(WritePrivateProfileStrings(L"s", {{L"A", L"4"}}, L"all.ini"), 1);
    EXPECT_EQ(WritePrivateProfileStrings(L"s", {{L"1x", L"4"}}, L"all.ini"), 0);
    EXPECT_EQ(GetPrivateProfileInt(L"s", L"a", 0, L"all.ini"), 4);
}

// The values of a file are read once: asking for keys after the file changed still answers
// from the text that was read.
TEST(IniReaderFile, ValuesAreReadOnceForEveryKeyAsked)
{
    WriteText("once.ini", "[s]\nA=5\nb=text more\n");
    const TIniValues values(L"once.ini");
    std::filesystem::remove("once.ini");
    EXPECT_EQ(values.Int(L"a", 0), 5);
    wchar_t buffer[8];
    EXPECT_EQ(values.String(L"B", L"", buffer, 8), 4u);
    EXPECT_STREQ(buffer, L"text");
    EXPECT_EQ(values.Int(L"C", 7), 7);
    EXPECT_EQ(TIniValues(L"once.ini").Int(L"A", 7), 7);
}

TEST(IniPath, CurrentDirectoryIsTakenOnceWithTrailingSlash)
{
    const std::wstring expected = std::filesystem::current_path().wstring() + L"/options.ini";
    EXPECT_EQ(GetIniFileName(), expected);
    // GetIniFileName has filled this by now. The slash at its end lets file names be appended
    // directly.
    const std::wstring dir = g_wszCurrentDir.load();
    EXPECT_EQ(dir.back(), L'/');
}

}  // namespace
