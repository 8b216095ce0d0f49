#include "chess/util/string_utils.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(Utf8Conversion, PolishAndUkrainianRoundTripIndependentOfLocale)
{
    std::setlocale(LC_ALL, "C");  // conversions must not depend on the process locale
    struct Case {
        const char* utf8;
        const wchar_t* wide;
    } cases[] = {
        {"Zażółć gęślą jaźń", L"Zażółć gęślą jaźń"},
        {"Ostrzeżenie", L"Ostrzeżenie"},
        {"Недійсний код FEN.", L"Недійсний код FEN."},
        {"Ґанок, їжак, євро", L"Ґанок, їжак, євро"},
        {"\xF0\x9F\x98\x80 ♔", L"\U0001F600 \u2654"},  // four-byte and three-byte forms
        {"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(wstring2string(c.wide), c.utf8);
        EXPECT_EQ(string2wstring(c.utf8), c.wide);
    }
    // Every Ukrainian letter needs two bytes: a text of 3,000 of them must not be cut.
    const std::wstring longText(3000, L'ї');
    EXPECT_EQ(wstring2string(longText).size(), 6000u);
    EXPECT_EQ(string2wstring(wstring2string(longText)), longText);
}

TEST(Utf8Conversion, MalformedInputBecomesReplacementCharacters)
{
    EXPECT_EQ(string2wstring("a\x80z"), L"a\uFFFDz");
    EXPECT_EQ(string2wstring("a\xC4"), L"a\uFFFD");        // truncated sequence
    EXPECT_EQ(string2wstring("\xC0\xAF"), L"\uFFFD");      // overlong '/'
    EXPECT_EQ(string2wstring("\xED\xA0\x80"), L"\uFFFD");  // surrogate
    EXPECT_EQ(wstring2string(std::wstring(1, (wchar_t)0xD800)), "\xEF\xBF\xBD");
    EXPECT_THROW(cstr2wstring(nullptr), std::logic_error);
}

TEST(NumberTexts, ZeroPaddingAndParsing)
{
    EXPECT_EQ(ToString(7, 3), "007");
    EXPECT_EQ(ToString(1234, 2), "1234");
    EXPECT_EQ(ToString(-5, 4), "00-5");
    EXPECT_EQ(ToString(-5, 0), "-5");
    EXPECT_EQ(ToWString(42, 5), L"00042");
    EXPECT_EQ(__ToString(18446744073709551615ull), "18446744073709551615");
    EXPECT_EQ(PadWithZeros("ab", 4), "00ab");
    EXPECT_EQ(ToNum(L"   ", 9), 9);
    EXPECT_EQ(ToNum(L" 12 ", 9), 12);
    EXPECT_EQ(ToWString(std::set<std::wstring>{L"a", L"b"}, L","), L"a, b");
    EXPECT_EQ(ToWString(std::set<std::wstring>{L"a", L"b"}, L" "), L"a b");
    EXPECT_EQ(Trim("  a\tb  "), "a\tb");
    EXPECT_EQ(Trim(L"xxaxx", L'x'), L"a");
    EXPECT_EQ(string2long(" -12 "), -12);
    EXPECT_EQ(string2long("1x"), INT32_MIN);
    EXPECT_EQ(string2long(""), INT32_MIN);
    EXPECT_EQ(ToHexString(255), "ffh");
    EXPECT_EQ(AsBytesDesc(1536), "1.5KB");
    EXPECT_EQ(ToStringWithPostfix(3u << 20), "3.0M");
}

TEST(Splitting, DelimitersAndEmptyParts)
{
    struct Case {
        const char* text;
        std::vector<std::string> split;  // splitString with ','
        std::vector<std::string> Split;  // SplitString with ','
    } cases[] = {
        {"", {}, {""}},
        {"a,,b", {"a", "", "b"}, {"a", "", "b"}},
        {"a,", {"a"}, {"a", ""}},
        {",a", {"", "a"}, {"", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> parts{"stale"};
        splitString(c.text, parts, ',');
        EXPECT_EQ(parts, c.split);
        std::vector<std::string> appended;
        SplitString(c.text, ',', appended);
        EXPECT_EQ(appended, c.Split);
    }
    std::vector<std::wstring> wide;
    splitString(std::wstring(L"a;b,c"), wide, std::wstring(L",;"));
    EXPECT_EQ(wide, (std::vector<std::wstring>{L"a", L"b", L"c"}));
}

TEST(Tokenizer, SkipsLeadingSpacesAndReturnsEmptyAtTheEnd)
{
    const char* text = "a, b,,c";
    const char* cursor = nullptr;
    for (const char* expected : {"a", "b", "", "c", "", ""})
        EXPECT_EQ(GetNext(text, ',', cursor), expected);

    const char* padded = "  x ,y";
    cursor = nullptr;
    EXPECT_EQ(GetNext(padded, ',', cursor), "x ");
    EXPECT_EQ(GetNext(padded, ',', cursor), "y");

    const char* header = " \tUTF-8\nrest";
    const char* p = header;
    EXPECT_TRUE(IsUTF8(p));
    EXPECT_STREQ(p, "\nrest");
    const char* other = "utf8";
    p = other;
    EXPECT_FALSE(IsUTF8(p));
    EXPECT_EQ(p, other);
}

TEST(Base32, DigitsAndBitGroups)
{
    const unsigned char one[] = {0x1F, 0};
    const unsigned char ff[] = {0xFF, 0xFF, 0};
    EXPECT_EQ(ToString5(one, 5), "v");
    EXPECT_EQ(ToString5(ff, 10), "vv");
    EXPECT_EQ(ToString5(ff, 0), "");
    // The group that starts at bit 20 (bit 4 of byte 2) takes only that byte's 4 high bits.
    const unsigned char all[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(ToString5(all, 30), "vvvvfv");
    EXPECT_EQ(CaseBitsToString5("Ab"), "1");
    EXPECT_EQ(CaseBitsToString5("AB"), "3");
    EXPECT_EQ(CaseBitsToString5("12-"), "");
    EXPECT_EQ(FromAlphanum5('V'), 31);
    EXPECT_THROW(ToAlphanum5(32), std::string);
    EXPECT_THROW(FromAlphanum5('w'), std::string);
    EXPECT_EQ(FromString5("vv"), (std::vector<unsigned char>{0xFF}));
    EXPECT_TRUE(FromString5("v!").empty());
}

TEST(Bits, CountsPowersAndAlignment)
{
    EXPECT_EQ(CountSetBits(~0ull), 64);
    EXPECT_EQ(GetHighestBitPos(0), 0);
    EXPECT_EQ(GetHighestBitPos(1), 1);
    EXPECT_EQ(GetHighestBitPos(1u << 31), 32);
    EXPECT_EQ(NatPow(2, 64), 0u);
    EXPECT_EQ(NatPow(0, 0), 1u);
    EXPECT_EQ(NatPow(3, 4), 81u);
    EXPECT_EQ(AlignmentAdjustment(17, 8), 24u);
    EXPECT_EQ(GetLastChar(""), '\n');
}

}  // namespace
