// Abbreviation of the author list at the start of a description and the segments kept in line
// with a cut text.

#include "chess/gui/description_shortening.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chess/util/gui_service.h"

namespace {

TEST(DescriptionShortening, NamesGetInitialsBeforeTheSurname)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"Johann Wolfgang Mayer", L"J. W. Mayer"},
        {L"Jan van Dijk", L"J. van Dijk"},
        {L"Jo Mayer", L"Jo Mayer"},                  // two letters stay
        {L"Anna-Maria Mayer", L"Anna-Maria Mayer"},  // not letters only
        {L"Ann Brown-Smith", L"A. Brown-Smith"},     // one inner hyphen in a surname
        {L"Smith jr", L"Smith jr"},                  // the surname is the first word
        {L"Smith", L"Smith"},
        {L"john smith", L"john smith"},              // no surname
        {L" Ann Brown", L" A. Brown"},               // the blank after a comma stays
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(ShortenName(name), expected) << std::wstring(name);
}

TEST(DescriptionShortening, AuthorListsStopAtTheSourceAndFoldFromTheFourthAuthor)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"J. Smith, A. Brown, 1990", L"J. Smith, A. Brown, 1990"},
        {L"John Smith, Ann Brown", L"J. Smith, A. Brown"},
        {L"Ann Lee, Bob Kay, Cyd Roe", L"A. Lee, B. Kay, C. Roe"},
        {L"A, B, C, D, Source 1990", L"A et al., Source 1990"},
        {L"John Smith, Smith 2, Ann Brown", L"J. Smith, Smith 2, Ann Brown"},
        {L"John Smith,, Ann Brown", L"J. Smith,, A. Brown"},
    };
    for (const auto& [list, expected] : cases) EXPECT_EQ(ShortenNames(list, false), expected) << std::wstring(list);
}

TEST(DescriptionShortening, LinksKeepTheirAddressAndOnlyPlainTextBeforeThemIsAbbreviated)
{
    std::vector<Three<std::wstring, std::string, std::wstring>> segments = {{L"John Smith, ", "", L""}, {L"Problem 12", "https://example.org/12", L""},
                                   {L"John Doe", "", L""}};
    std::wstring text;
    ShortenLinks(segments, text, true);
    EXPECT_EQ(text, L"J. Smith, Problem 12John Doe");
    EXPECT_EQ(segments[0].third, L"John Smith, ");
    EXPECT_EQ(segments[2].first, L"John Doe");
    ShortenLinks(segments, text, false);
    EXPECT_EQ(segments[1].first, L"P...");
    EXPECT_EQ(segments[1].second, "https://example.org/12");
    EXPECT_EQ(text, L"J. Smith, P...John Doe");

    // A description that starts with a link is left as it is while links are kept.
    std::vector<Three<std::wstring, std::string, std::wstring>> linkFirst = {{L"John Smith", "https://example.org", L""}, {L"Ann Brown", "", L""}};
    ShortenLinks(linkFirst, text, true);
    EXPECT_EQ(text, L"John SmithAnn Brown");
}

TEST(DescriptionShortening, CutSegmentsFollowTheCutText)
{
    const std::vector<Three<std::wstring, std::string, std::wstring>> original = {{L"Mayer, ", "", L""}, {L"link", "https://example.org", L""}, {L" end", "", L""}};
    const std::wstring full = L"Mayer, link end";
    // A cut inside the first segment, before a link not shortened yet: refused, nothing changes.
    std::vector<Three<std::wstring, std::string, std::wstring>> segments = original;
    EXPECT_FALSE(UpdateLinks(segments, full, L"May...", false));
    EXPECT_EQ(segments.size(), 3u);
    // With the links shortened the cut segment holds the cut text and the rest goes.
    EXPECT_TRUE(UpdateLinks(segments, full, L"May...", true));
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].first, L"May...");
    // A cut after the last link needs no shortened links.
    segments = original;
    EXPECT_TRUE(UpdateLinks(segments, full, L"Mayer, link e...", false));
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[2].first, L" e...");
    // A text that still holds every segment changes nothing.
    segments = original;
    EXPECT_TRUE(UpdateLinks(segments, full, full, false));
    EXPECT_EQ(segments.size(), 3u);
}

}  // namespace
