// Problem descriptions copied from problem databases: the stipulation line and the piece lists
// of a YACPDB entry, the year of a line and the stipulation applied to the problem.

#include <gtest/gtest.h>

#include <string>

#include "chess/gui/problem_descriptions.h"
#include "chess/problems/problem.h"

namespace {

// Only a mate in n gives its number: a selfmate or helpmate line leaves the stipulation as the
// earlier lines left it (here a "#2" line).
TEST(ProblemDescriptions, StipulationLineGivesTheNumberOfAMateInN)
{
    const struct {
        const wchar_t* line;
        int stipulation;
    } cases[] = {
        {L"stipulation: \"#3\"", 3}, {L"stipulation: \"3\"", 3},   {L"stipulation: \"s#3\"", 2},
        {L"stipulation: \"h#4\"", 2}, {L"stipulation: \"#1\"", 2}, {L"stipulation: \"#12\"", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.line, c.line + std::wcslen(c.line)));
        ProblemInfo info;
        FromProblemDesc(std::wstring(L"problemid: P1234567\n#2\n") + c.line + L"\n", info);
        EXPECT_EQ(info.m_nStipulation, c.stipulation);
    }
}

// The year is the whole number after a blank, a tab, "(" or "/": a longer number is none, and a
// number after "." or "-" gives way to a year that follows it.
TEST(ProblemDescriptions, YearIsTheFirstWholeNumberInRange)
{
    const struct {
        const wchar_t* line;
        int year;
    } cases[] = {
        {L"Problem 12345, 1985", 1985},     {L"Die Schwalbe 1961", 1961},  {L"1958", 1958},
        {L"Schach-Echo (1970)", 1970},      {L"No. 1234 1985", 1985},      {L"Tourney 1978 1979", 1978},
        {L"Problem 123456", 0},             {L"Problem 21000, 3000", 0},   {L"feenschach 12.- 1999 / 2000", 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.line, c.line + std::wcslen(c.line)));
        ProblemInfo info;
        FromProblemDesc(std::wstring(L"P1000001\n") + c.line + L"\n", info);
        EXPECT_EQ(info.m_nYear, c.year);
    }
}

// The pieces of a position come from a YACPDB entry's piece lists ("white: [...]"); lists of
// another form give no position, whatever else of the text is read, and a list cut at the end of
// its line (wrapped after a comma, or empty) fails with the lexer's error.
TEST(ProblemDescriptions, PiecesComeFromTheListsOfAYacpdbEntry)
{
    const struct {
        const wchar_t* text;
        const char* fen;
        const wchar_t* authors;
        int year, stipulation;
        const char* error;  // the text of the reading's failure, when it fails
    } cases[] = {
        {L"---\nauthors:\n  - Loyd, Samuel\nsource:\n  date: 1858\nalgebraic:\n  white: [Kh6, Rc3, Bd1]\n"
         L"  black: [Kh8, Ng7]\nstipulation: \"#2\"\n",
         "7k/6n1/7K/8/8/2R5/8/3B4", L"Samuel Loyd", 1858, 2},
        // Only one side's list: no position.
        {L"---\nauthors:\n  - Loyd, Samuel\n  white: [Kh6, Rc3, Bd1]\nstipulation: \"#2\"\n", "", L"Samuel Loyd", 0, 2},
        // Two pieces on one square: no position.
        {L"---\n  white: [Kh6, Rc3, Bc3]\n  black: [Kh8, Ng7]\n", "", L"", 0, 0},
        {L"Samuel Loyd\nChess Monthly 1858\nWhite: Kh6 Rc3 Bd1\nBlack: Kh8 Ng7\n#2\n", "", L"", 1858, 2},
        {L"---\n  white: [Kh6, Rc3,\n    Bd1]\n  black: [Kh8, Ng7]\nstipulation: \"#2\"\n", "", L"", 0, 2,
         "Unexpected end of file."},
        {L"---\n  white: [Kh6, Rc3, Bd1]\n  black: [\n    Kh8]\nstipulation: \"#2\"\n", "", L"", 0, 2,
         "Unexpected end of file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        ProblemInfo info;
        std::string error;
        try {
            FromProblemDesc(c.text, info);
        } catch (const std::string& e) {
            error = e;
        }
        EXPECT_EQ(error, c.error ? c.error : "");
        EXPECT_EQ(info.m_strFEN, c.fen);
        EXPECT_EQ(info.m_wstrAuthors, c.authors);
        EXPECT_EQ(info.m_nYear, c.year);
        EXPECT_EQ(info.m_nStipulation, c.stipulation);
    }
}

// A pasted "#n" sets the stipulation up to the longest a problem file takes (300 moves); a
// longer one leaves the problem's own.
TEST(ProblemDescriptions, StipulationIsAppliedUpToTheLongestOfAProblemFile)
{
    for (const int moves : {2, 127, 128, 200, 300, 301, 100000}) {
        SCOPED_TRACE(moves);
        TProblem problem("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
        ProblemInfo info;
        info.m_nStipulation = moves;
        ApplyProblemInfo(*problem.GetChessboard(), info);
        const int plies = moves <= 300 ? 2 * moves - 1 : 3;
        EXPECT_EQ(problem.m_nHalfMoves, plies);
        EXPECT_EQ(problem.GetChessboard()->m_nTaskPlies, plies);
        EXPECT_EQ(problem.GetChessboard()->m_nPliesLeft, plies);
    }
}

}  // namespace
