// Author names written surname first, turned into first names and surname.

#include <gtest/gtest.h>

#include "chess/gui/problem_descriptions.h"

// Each row goes through AuthorNameFirst and must match exactly, inner double spaces included.
TEST(AuthorNames, SurnameFirstBecomesFirstNamesThenSurname)
{
    // The first comma alone ends the surname, so "A, B, C" gives "B, C A"; outer spaces are
    // trimmed but tabs stay.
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
        {L"Loyd, Sam; Shinkman, William", L"Sam Loyd, William Shinkman"},
    };
    // A mismatch does not stop the later rows.
    for (const auto& c : cases) EXPECT_EQ(AuthorNameFirst(c.name), c.expected);
}
