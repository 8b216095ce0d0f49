// References to problem databases and web addresses in a description become link segments;
// a link is handed to the desktop's opener as one argument, and only http(s) addresses are.

#include "chess/gui/description_links.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "chess/util/gui_service.h"
#include "chess/util/options.h"

namespace {

// A segment as text and address; the shown text is checked through the join.
using TSegments = std::vector<std::pair<std::wstring, std::string>>;

TSegments Split(const std::wstring& text, bool& found)
{
    std::vector<Three<std::wstring, std::string, std::wstring>> segments;
    found = IdentifyYACPDBLink(text, segments);
    TSegments result;
    std::wstring joined;
    for (const Three<std::wstring, std::string, std::wstring>& s : segments) {
        result.emplace_back(s.first, s.second);
        joined += s.first;
        EXPECT_TRUE(s.third.empty());
    }
    if (found) {
        EXPECT_EQ(joined, text) << "the segments give the text back";
    }
    return result;
}

const std::string kPdb = "https://pdb.dieschwalbe.de/search.jsp?expression=PROBID='P";
const std::string kYacpdb = "https://www.yacpdb.org/?id=";

TEST(DescriptionLinks, ReferencesBecomeLinksToTheirDatabases)
{
    struct TCase {
        const wchar_t* text;
        TSegments segments;
    };
    const TCase cases[] = {
        {L"see P1234567", {{L"see ", ""}, {L"P1234567", kPdb + "1234567'"}}},
        {L"Y123", {{L"Y123", kYacpdb + "123"}}},  // only a link, no plain segment
        {L"X-Y12", {{L"X-", ""}, {L"Y12", kYacpdb + "12"}}},  // a hyphen starts a word
        {L"Y12a", {{L"Y12", kYacpdb + "12"}, {L"a", ""}}},
        {L"yacpdb=77 and YACPDB=8", {{L"yacpdb=77", kYacpdb + "77"}, {L" and ", ""}, {L"YACPDB=8", kYacpdb + "8"}}},
        {L"Y12P34", {{L"Y12", kYacpdb + "12"}, {L"P34", kPdb + "34'"}}},
        {L"A5 M6 G7 S8",
         {{L"A5", "https://www.quillmark.de/search5.php?spalten=ProblemNr&search=5"},
          {L" ", ""},
          {L"M6", "https://www.bstephen.me.uk/meson/pidsearch.pl?pid=6&type=search"},
          {L" ", ""},
          {L"G7", "https://gameknot.com/comment.pl?t=2&k=7"},
          {L" ", ""},
          {L"S8", "https://www.chessstar.com/en/competitions/standard/annual/annual.php?ELEMENT_ID=8"}}},
        // A web address ends before a comma, and a reference after it is a second link.
        {L"see http://example.org/a?b=1, Y5",
         {{L"see ", ""}, {L"http://example.org/a?b=1", "http://example.org/a?b=1"}, {L", ", ""}, {L"Y5", kYacpdb + "5"}}},
        // A port ends the address at its colon; the letter case of the address is kept.
        {L"HTTPS://Example.org:8080/x", {{L"HTTPS://Example.org", "HTTPS://Example.org"}, {L":8080/x", ""}}},
    };
    for (const TCase& c : cases) {
        bool found = false;
        EXPECT_EQ(Split(c.text, found), c.segments) << std::wstring(c.text);
        EXPECT_TRUE(found) << std::wstring(c.text);
    }
    // The hosts are the options'.
    const TDescriptionLinkHosts hosts = g_descriptionLinkHosts;
    g_descriptionLinkHosts.m_sPdb = "pdb.example.org";
    bool found = false;
    EXPECT_EQ(Split(L"P123", found),
              (TSegments{{L"P123", "https://pdb.example.org/search.jsp?expression=PROBID='P123'"}}));
    g_descriptionLinkHosts = hosts;
}

TEST(DescriptionLinks, TextWithoutReferencesIsNotSplit)
{
    const wchar_t* plain[] = {
        L"p123",           // a lower-case letter starts no reference
        L"MP3",            // M not followed by a digit, P not at a word start
        L"YACPDB=x1",      // no digit after the sign
        L"Smith, 1990 P",  // a letter ending the text
        L"xhttp://a.b",    // an address glued to a word is not a reference
        L"",
    };
    for (const wchar_t* text : plain) {
        bool found = true;
        EXPECT_TRUE(Split(text, found).empty()) << std::wstring(text);
        EXPECT_FALSE(found) << std::wstring(text);
    }
}

TEST(DescriptionLinks, WebAddressesAreFoundInsideWordsByTheFallback)
{
    std::vector<Three<std::wstring, std::string, std::wstring>> segments;
    ASSERT_TRUE(IdentifyLink(L"abchttp://x.org/p,q rest", segments));
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].first, L"abc");
    EXPECT_EQ(segments[1].first, L"http://x.org/p,q");
    EXPECT_EQ(segments[1].second, "http://x.org/p,q");
    EXPECT_EQ(segments[2].first, L" rest");
    EXPECT_TRUE(segments[2].second.empty());

    // "http://" is taken before an earlier "https://".
    segments.clear();
    ASSERT_TRUE(IdentifyLink(L"ahttps://s.org bhttp://p.org", segments));
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[1].second, "http://p.org");

    segments.clear();
    EXPECT_FALSE(IdentifyLink(L"no address here", segments));
    EXPECT_TRUE(segments.empty());
}

// The address is the opener's one argument and no shell reads it, so blanks and other
// characters pass through; only the scheme decides.
TEST(DescriptionLinks, OnlyHttpAddressesCanBeOpened)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://pdb.dieschwalbe.de/search.jsp?expression=PROBID='P1'", true},
        {"HTTP://Example.org", true},
        {"http://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-h", false},
        {"https://a.org/x y", true},
        {"https://a.org/x\n--help", true},
        {"", false},
    };
    for (const auto& [address, openable] : cases) EXPECT_EQ(IsOpenableLink(address), openable) << address;
}

// A fake opener first on PATH records its arguments, one per line.
class FakeOpener : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() / ("tarnwick_opener_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        m_record = m_dir / "record.txt";
        const auto script = m_dir / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << m_record.string()
                              << ".tmp\"\nmv \"" << m_record.string() << ".tmp\" \"" << m_record.string() << "\"\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        m_savedPath = path ? path : "";
        ::setenv("PATH", (m_dir.string() + ":" + m_savedPath).c_str(), 1);
    }
    void TearDown() override
    {
        ::setenv("PATH", m_savedPath.c_str(), 1);
        std::filesystem::remove_all(m_dir);
    }
    // The recorded arguments, waiting up to ten seconds for the opener to write them.
    std::string Recorded()
    {
        for (int i = 0; i < 1000 && !std::filesystem::exists(m_record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(m_record);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path m_dir, m_record;
    std::string m_savedPath;
};

TEST_F(FakeOpener, TheAddressReachesTheOpenerAsOneUnchangedArgument)
{
    // Quotes, ampersands and semicolons would mean something to a shell.
    const std::string address = "https://a.org/s.jsp?e=PROBID='P1'&t=$(id);x=`id`";
    ASSERT_TRUE(OpenLink(address));
    EXPECT_EQ(Recorded(), address + "\n");
}

TEST_F(FakeOpener, AnAddressThatIsNoWebAddressIsNotOpened)
{
    EXPECT_FALSE(OpenLink("file:///etc/passwd"));
    EXPECT_FALSE(OpenLink("--version"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(m_record));
}

}  // namespace
