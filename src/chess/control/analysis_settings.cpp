/*
 * Builds a readable list of the settings a problem is being solved with and shows it in a message
 * box. GetSettingsOfAnalysis only reads the problem and returns text, one line or more per
 * setting; ShowSettingsOfCurrentAnalysis finds the current problem, insists that it is running,
 * and displays that text. Both message boxes share one caption.
 */
#include "chess/control/analysis_settings.h"

#include <cstdio>

#include "chess/control/engine_jobs.h"
#include "chess/problems/problem.h"
#include "chess/util/gui_service.h"
#include "chess/util/string_utils.h"

namespace {

constexpr const wchar_t* kCaption = L"Main settings of current analysis";

}  // namespace

std::wstring GetSettingsOfAnalysis(const TProblem& problem)
{
    // Declared outside the try, so that lines added before an exception can still be returned.
    std::wstring text;
    // The first matching mode wins: hybrid search hides the single-solution bit, which in turn
    // hides the stop options, tested from two solutions up to four.
    try {
        // The solution mode.
        if (problem.m_nHybridBruteForce != 0) {
            text += L"* Hybrid brute force - first heuristical search for single solution, then brute force search "
                    L"for dual(s)\n";
            text += problem.m_nHybridBruteForce == 1
                        ? L"  - now running the first (heuristical) phase of hybrid brute force (no solution found "
                          L"yet)\n"
                        : L"  - now running the second (brute force) phase of hybrid brute force (at least one "
                          L"solution already found)\n";
        } else if (problem.m_nSolutionMode & 1) {
            text += L"* Search for single solution\n";
        } else if (problem.m_nOptions & PO_STOPONDUAL) {
            text += L"* Search for no more than 2 solutions\n";
        } else if (problem.m_nOptions & PO_STOPON3SOL) {
            text += L"* Search for no more than 3 solutions\n";
        } else if (problem.m_nOptions & PO_STOPON4SOL) {
            text += L"* Search for no more than 4 solutions\n";
        } else {
            text += L"* Search for all solutions\n";
        }
        text += problem.m_bSafeMode.load()
                    ? L"* Safe mode is on (implicit quick mode heuristics is off)\n"
                    : L"* Quick mode implicit heuristics is on, but it does not affect second pass (without "
                      L"heuristics), which is/will be run in safe mode\n";
        const int depth = problem.m_shLookForQuickerMateDepth;
        // The depth counts half-moves: 12 and 13 both give 12 / 2 + 1 = #7. Zero or less means the
        // default.
        text += depth > 0 ? L"* Custom depth of search for short mate: #" + std::to_wstring(depth / 2 + 1) + L"\n"
                          : L"* Default depth of search for short mate (typically #7, sometimes #6 or #8)\n";
        // The problem's own thread count, and the count in force when the engine raised it.
        const int configured = problem.m_nOrigThreads ? problem.m_nOrigThreads : problem.m_nThreads;
        const int inForce = problem.m_nThreads;
        text += L"* Threads = " + std::to_wstring(configured);
        // With m_nOrigThreads 2 and m_nThreads 4 this reads "2 (but forced by engine to 4)". If
        // m_nOrigThreads is 0, both numbers are the same and nothing is added.
        if (inForce > configured) text += L" (but forced by engine to " + std::to_wstring(inForce) + L")";
        text += L"\n";
        const int levels = problem.m_nMultithreadingLevels;
        text += L"* Multithreading levels = " + std::to_wstring(levels) + L"\n";
        if (levels > 1) {
            long effective = inForce;
            // The first level uses the threads in force, and each further level multiplies them.
            // With 4 threads and 3 levels that is 4 * 4 * 4 = 64, or 4 * 2 * 2 = 16 with a fixed
            // thread count.
            for (int level = 1; level < levels; ++level) effective *= problem.m_bFixedThreadCount ? 2 : configured;
            text += L"* Effective number of main threads = " + std::to_wstring(effective) + L"\n";
        }
        // The scheduler.
        const int scheduler = problem.m_nSchedulerLevels;
        if (scheduler != 0) {
            // Scheduled moves begin right after the multithreaded levels: 2 levels and 3 scheduler
            // levels give moves 3 to 5.
            text += L"* Scheduler is on: moves from " + std::to_wstring(levels + 1) + L" to " +
                    std::to_wstring(levels + scheduler) + L" are 'juggled' by scheduler\n";
            text += problem.m_bCustomScheduler ? L"* Custom scheduler is on\n" : L"* Custom scheduler is off\n";
        } else {
            text += L"* Scheduler is off\n";
        }
        text += L"* Initial set of heuristics: " +
                (problem.m_strHeuristicsOnStart.empty() ? std::wstring(L"none")
                                                        : string2wstring(problem.m_strHeuristicsOnStart));
    } catch (...) {
        // What was built so far is shown.
    }
    return text;
}

void ShowSettingsOfCurrentAnalysis()
{
    TProblem* problem = GetCurrentProblem();
    // The null test comes first and also protects the dereference below.
    if (!problem || !IsCurrentProblemRunning()) {
        MessageBoxWxW(hMainWindow, L"The option is available when solving problem only.", kCaption, MB_ICONINFORMATION);
        return;
    }
    // The temporary string lives until the call returns, so the c_str() pointer stays valid while
    // the box is open.
    MessageBoxWxW(hMainWindow, GetSettingsOfAnalysis(*problem).c_str(), kCaption, MB_ICONINFORMATION);
}
