// Sort keys of texts: accented letters become their base letter and "zzz"; author names
// written surname first.

#include "chess/problems/sort_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(SortKeys, AccentedLettersBecomeTheirBaseLetterAndThreeZs)
{
    const struct {
        std::wstring text, key;
    } cases[] = {
        {L"", L""},
        {L"Loyd, Sam 1858", L"Loyd, Sam 1858"},
        {L"Łódź", L"Lzzzozzzdzzzz"},
        {L"Gdańsk", L"Gdańsk"},  // ń is not listed
        {L"ą", L"azzz"},
        {L"ÀÁÅĂĄƏ", L"AzzzAzzzAzzzAzzzAzzzAzzz"},
        {L"Ńńéö Üčĉ", L"Ńńéö Üčĉ"},
        {L"Šahovski Žurnal", L"Szzzahovski Zzzzurnal"},
        {std::wstring(L"a") + wchar_t(0x1F600), std::wstring(L"a") + wchar_t(0x1F600)},
    };
    for (const auto& c : cases) EXPECT_EQ(ConvertForWStringSort(c.text), c.key);
}

// Keys compared by character code put the accented letter right after its base letter.
TEST(SortKeys, KeysSortInPolishAlphabeticalOrder)
{
    std::vector<std::wstring> words{L"b", L"ą", L"az", L"a", L"Łódź", L"Lwów", L"Ma"};
    std::sort(words.begin(), words.end(), [](const std::wstring& x, const std::wstring& y) {
        return ConvertForWStringSort(x) < ConvertForWStringSort(y);
    });
    EXPECT_EQ(words, (std::vector<std::wstring>{L"Lwów", L"Łódź", L"Ma", L"a", L"az", L"ą", L"b"}));
}

TEST(SortKeys, AuthorNameWrittenSurnameFirstBecomesFirstNamesThenSurname)
{
    const struct {
        std::wstring name, expected;
    } cases[] = {
        {L"Surname, First", L"First Surname"},
        {L"  Surname ,  First  ", L"First Surname"},
        {L"Surname, First  Second", L"First  Second Surname"},
        {L"A, B, C", L"B, C A"},
        {L"Surname", L"Surname"},
        {L"Surname,", L"Surname"},
        {L"  ,  ", L""},
        {L"\tSurname\t", L"\tSurname\t"},
    };
    for (const auto& c : cases) EXPECT_EQ(AuthorNameFirst(c.name), c.expected);
}
