// Entry point of the closing tests: the real application object starts in a fresh temporary
// working directory, and one test closes its window while a problem is being solved, answering
// the question about the problem's changes as the first argument says ("no", "yes" or
// "cancel"; the test is chosen by the GoogleTest filter). Each run needs its own application
// object, as the tests end the window.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/app_test_run.h"

std::string g_strAppTestDir;
std::string g_strSaveAnswer;

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: test_app_close no|yes|cancel\n");
        return 1;
    }
    g_strSaveAnswer = argv[1];
    char pattern[] = "/tmp/tarnwick_close_XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) {
        std::fprintf(stderr, "No temporary directory.\n");
        return 1;
    }
    g_strAppTestDir = pattern;
    // The answer is not the toolkit's argument.
    return RunTestsInApplication(1, argv);
}
