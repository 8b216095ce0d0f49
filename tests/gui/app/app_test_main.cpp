// Entry point of the application tests: the real application object starts, in a fresh
// temporary working directory, on this (the GUI) thread; the tests then run with an active
// event loop, in the order they are written, against the one main window. Without a display
// the toolkit cannot start and the run fails.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/app_test_run.h"

std::string g_strAppTestDir;

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    char pattern[] = "/tmp/tarnwick_app_XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) {
        std::fprintf(stderr, "No temporary directory.\n");
        return 1;
    }
    g_strAppTestDir = pattern;
    return RunTestsInApplication(argc, argv);
}
