// Process-wide state of the problem module, built before main runs.
#include "chess/problems/problem.h"
#include "chess/board/core/static_tables.h"

#include "chess/problems/problem_services.h"

std::recursive_mutex g_csSetHeuristicsWhenMateFound;
std::recursive_mutex g_csIncThreadsCompleted;
std::recursive_mutex g_csPartialSolutionFound;
std::set<std::wstring> g_setKeywords;
// Off: the runs that report their progress are the window's batch runs (a bulk paste, a
// script, a regression test), which no one follows on a terminal, and the test tools, whose
// output is their answers; the progress goes to the program log once a second instead.
bool TChessboard::bOptionVerbose = false;
// Like every lock of the problem module, recursive: a thread that holds it may add or remove
// tags itself. (The registers' locks live with the registers and are recursive as well, all
// but the one that guards the registry's last message text, a plain mutex.)
std::recursive_mutex g_csKeywords;

void AddKeyword(const std::wstring& tag)
{
    std::lock_guard<std::recursive_mutex> lock(g_csKeywords);
    g_setKeywords.insert(tag);
}

void RemoveKeyword(const std::wstring& tag)
{
    std::lock_guard<std::recursive_mutex> lock(g_csKeywords);
    g_setKeywords.erase(tag);
}

void ClearKeywords()
{
    std::lock_guard<std::recursive_mutex> lock(g_csKeywords);
    g_setKeywords.clear();
}

bool IsKeyword(const std::wstring& tag)
{
    std::lock_guard<std::recursive_mutex> lock(g_csKeywords);
    return g_setKeywords.count(tag) != 0;
}

std::set<std::wstring> GetKeywordsCopy()
{
    std::lock_guard<std::recursive_mutex> lock(g_csKeywords);
    return g_setKeywords;
}

unsigned char g_arBitCount[256];
// Filled by this module's static initialisation, before any register code runs.
bool g_bBitCountInitialized = [] {
    InitBitCount();
    return true;
}();

TSolutionSlots g_solutionSlots;

TChessboard* g_pChessboardForLazyBoardCreation = nullptr;
std::atomic<TChessboard*> g_pCurrentChessboard{nullptr};
TProblems* g_pProblemsToSolve = nullptr;
std::atomic<uint64_t> g_idxOpenedFile{0};

// Until the application defines its closing flag.
__attribute__((weak)) std::atomic<bool> g_bClosingApp{false};
