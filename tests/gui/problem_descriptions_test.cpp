// Problem descriptions copied from problem databases: the stipulation line of a YACPDB entry.

#include <gtest/gtest.h>

#include <string>

#include "chess/gui/problem_descriptions.h"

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

}  // namespace
