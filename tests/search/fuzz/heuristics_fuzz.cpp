// libFuzzer target for the heuristics' texts: the input's lines are the predefined tokens of
// a position ("DLFU(h1,d5)", "LFQMDepth(#3)", "FFM(2)", ...), applied to it, and the whole
// input is read as a set of squares.

#include <cstdint>
#include <set>
#include <sstream>
#include <string>

#include "chess/board/core/chessboard.h"
#include "chess/problems/predefined_settings.h"
#include "chess/problems/problem.h"
#include "chess/util/options.h"
#include "search/support/mate_problem.h"
#include "util/support/fuzz_workdir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::EnterWorkDir();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::set<std::string> tokens;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) tokens.insert(line);

    g_ulMaxMemPerProblemMBs = 16;
    TProblem problem;
    if (!test_support::SetUpMateProblem(problem, "4k3/4b3/8/3p4/8/8/8/K6r w - - 0 1", 4)) return 0;
    TChessboard& node = *problem.GetChessboard();
    node.PrepareFindMate(7, false, nullptr);
    g_mapPredefinedAdditionalHeuristics.clear();
    g_mapPredefinedAdditionalHeuristics[node.GetFENCode(true)] = tokens;
    node.ApplyPredefinedAdditionalHeuristics();
    g_mapPredefinedAdditionalHeuristics.clear();

    try {
        (void)TChessboard::ParseSetOfSquares(text.c_str());
    } catch (const std::string&) {
    }
    return 0;
}
