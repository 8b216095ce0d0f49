// Entry point of the start-up tests: the default problem file is put into a fresh temporary
// working directory as the first argument asks ("empty", "truncated" or "random"), then the real
// application object starts on this (the GUI) thread and the tests run against its window.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "chess/util/instance_lock.h"
#include "support/app_test_run.h"

std::string g_strStartTestDir;
int g_nSecondInstanceOption = -1;
std::string g_strDefaultFileBytes;
extern const int kLargeFileProblems = 40000;

namespace {

// A good file of two problems, of which "truncated" keeps the first 150 bytes.
const char* const kGoodFile =
    "UTF-8\n\n\n1 #2 NoMirror AllSolutions\n//#TAGS\n//#my favourites\n{\n"
    "\tDescription: a short two-mover with a description long enough to be cut\n"
    "\tFEN: k7/8/2K5/8/8/8/8/7R\n\tAnswer:  Kc6-b6\n}\n\n2 #3\n{\n\tFEN: 7k/8/5K2/8/8/8/8/6R1\n}\n";

std::string DefaultFileBytes(const std::string& kind)
{
    if (kind == "empty") return "";
    if (kind == "large") {
        std::string bytes = "UTF-8\n\n";
        for (int id = 1; id <= kLargeFileProblems; ++id)
            bytes += "\n" + std::to_string(id) + " #2\n{\n\tFEN: k7/8/2K5/8/8/8/8/7R\n}\n";
        return bytes;
    }
    if (kind == "good") return kGoodFile;
    if (kind == "truncated") return std::string(kGoodFile).substr(0, 150);
    std::string bytes(2000, '\0');
    unsigned state = 4711;
    for (char& c : bytes) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
    return bytes;
}

// Another instance in the folder: a process of its own that claims it and holds it until it
// is killed (or this process ends); -1 when it did not start or was told of another instance
// otherwise than `told` says.
pid_t StartOtherInstance(const std::string& directory, bool told = false)
{
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(ready[0]);
        const char answer =
            IsAnotherInstanceRunningIn(std::wstring(directory.begin(), directory.end())) ? 'y'
                                                                                         : 'n';
        if (write(ready[1], &answer, 1) != 1) _exit(1);
        for (;;) pause();
    }
    close(ready[1]);
    char answer = 0;
    if (read(ready[0], &answer, 1) != 1 || answer != (told ? 'y' : 'n')) {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(ready[0]);
        return -1;
    }
    close(ready[0]);
    return pid;
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: test_app_start "
                     "empty|truncated|random|large|good|removed|secondN|thirdN (N the option)\n");
        return 1;
    }
    char pattern[] = "/tmp/tarnwick_start_XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) {
        std::fprintf(stderr, "No temporary directory.\n");
        return 1;
    }
    g_strStartTestDir = pattern;
    const std::string kind = argv[1];
    if (kind == "removed") {
        // The program starts in a working directory that no longer exists.
        rmdir(pattern);
        ::testing::GTEST_FLAG(filter) = "StartInARemovedDirectory.*";
        return RunTestsInApplication(1, argv);
    }
    if (kind.rfind("second", 0) == 0 || kind.rfind("third", 0) == 0) {
        // The program starts in a folder that another instance holds, with the second-instance
        // option the kind names. As "third" it starts after two others, the first of which
        // has ended: the one still running was itself told of the first, and claims the
        // folder all the same.
        const bool third = kind[0] == 't';
        g_nSecondInstanceOption = std::atoi(kind.c_str() + (third ? 5 : 6));
        std::ofstream(g_strStartTestDir + "/options.ini")
            << "[chess]\nWarnAboutSecondInstanceOfProgram=" << g_nSecondInstanceOption << "\n";
        g_strDefaultFileBytes = DefaultFileBytes("good");
        std::ofstream(g_strStartTestDir + "/myChessProblems.cp", std::ios::binary) << g_strDefaultFileBytes;
        const pid_t first = third ? StartOtherInstance(g_strStartTestDir) : 0;
        const pid_t other = first < 0 ? -1 : StartOtherInstance(g_strStartTestDir, third);
        if (first > 0) {
            kill(first, SIGKILL);
            waitpid(first, nullptr, 0);
        }
        if (first < 0 || other <= 0) {
            std::fprintf(stderr, "The other instance did not start.\n");
            return 1;
        }
        ::testing::GTEST_FLAG(filter) = "StartAsASecondInstance.*";
        const int result = RunTestsInApplication(1, argv);
        kill(other, SIGKILL);
        waitpid(other, nullptr, 0);
        return result;
    }
    g_strDefaultFileBytes = DefaultFileBytes(kind);
    // A large good file runs the loading tests, a small good one the start-up's end, the
    // damaged files the others.
    ::testing::GTEST_FLAG(filter) = kind == "large"  ? "StartWithALargeDefaultFile.*"
                                    : kind == "good" ? "StartWithAGoodDefaultFile.*"
                                                     : "StartWithADamagedDefaultFile.*";
    std::ofstream(g_strStartTestDir + "/myChessProblems.cp", std::ios::binary) << g_strDefaultFileBytes;
    // The kind of damage is not the toolkit's argument.
    return RunTestsInApplication(1, argv);
}
