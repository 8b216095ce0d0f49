// The lines of a script: keyword, arguments and output file, and the file names a script may use.

#include <gtest/gtest.h>

#include "chess/gui/script_runner.h"
#include "chess/util/ini_file.h"
#include "chess/util/string_utils.h"

TEST(ScriptLines, KeywordArgumentsAndOutputFile)
{
    const struct {
        std::string line;
        bool keyword;
        std::string word, arguments, output;
    } cases[] = {
        {"  open(myChessProblems.cp)", true, "open", "myChessProblems.cp", ""},
        {"RUNREGTEST(withMirror) > nightly.log  ", true, "RUNREGTEST", "withMirror", "nightly.log  "},
        {"VERIFYSHORTMATE (REMOVE)>\tshort.log", true, "VERIFYSHORTMATE", "REMOVE", "short.log"},
        {"\tRUNREGTEST", true, "RUNREGTEST", "", ""},
        {"OPEN(unclosed name", true, "OPEN", "unclosed name", ""},
        {"open2(x)", true, "open", "", ""},  // digits end the keyword, the rest is ignored
        {"// open(a.cp)", false, "", "", ""},
        {"; open(a.cp)", false, "", "", ""},
        {"1 open(a.cp)", false, "", "", ""},
        {"", false, "", "", ""},
        {"   ", false, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string word = "x", arguments = "x", output = "x";
        EXPECT_EQ(ParseTWSLine(c.line, word, arguments, output), c.keyword);
        EXPECT_EQ(word, c.word);
        EXPECT_EQ(arguments, c.arguments);
        EXPECT_EQ(output, c.output);
    }
}

// A script names files inside the working folder only.
TEST(ScriptLines, FileNamesStayInsideTheWorkingFolder)
{
    GetIniFileName();
    const std::string dir = wstring2string(g_wszCurrentDir.load());
    EXPECT_EQ(ResolveScriptFileName("nightly.log"), dir + "nightly.log");
    EXPECT_EQ(ResolveScriptFileName("logs/nightly.log"), dir + "logs/nightly.log");
    for (const char* refused : {"", "/etc/passwd", "../outside.cp", "logs/../../outside.cp", "a/.."})
        EXPECT_EQ(ResolveScriptFileName(refused), "") << refused;
}
