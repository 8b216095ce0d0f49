// libFuzzer target for the solved-problems store: the first input byte picks the file (the
// solved-problem record or the solved subproblems), the rest is its content. The store reads
// it for the #2 7k/6n1/7K/8/8/2R5/8/3B4 (key Rc3-c8); the subproblems answer their look-ups,
// and a solve that takes a stored answer must still give only legal keys.

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "chess/problems/problem.h"
#include "chess/registers/temporary/chessboard_register.h"
#include "search/support/mate_problem.h"
#include "util/support/fuzz_workdir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    fuzz_support::EnterWorkDir();
    g_ulMaxMemPerProblemMBs = 16;
    TProblem problem;
    if (!test_support::SetUpMateProblem(problem, "7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2)) return 0;
    TChessboardRegister<false>& store = problem.m_solvedProblemsRegister;
    std::filesystem::create_directories("SolvedProblemsDB");
    store.UpdateMainBoard(problem.GetChessboard()->m_arBoard, nullptr);
    const bool record = data[0] % 2 == 0;
    const std::filesystem::path other = record ? store.m_strSubproblemDBFilename : store.m_strProblemDBFilename;
    std::filesystem::remove(other);
    fuzz_support::WriteInputFile(record ? store.m_strProblemDBFilename : store.m_strSubproblemDBFilename,
                                 data + 1, size - 1);
    store.LoadProblemAndSubproblemDBData();

    for (const auto& [depth, entries] : store)
        for (const auto& [board, info] : entries) {
            TMove move{};
            (void)store.IsMate<false>(depth, board.m_arBoard, &move);
            (void)store.IsDefence<false>(depth, board.m_arBoard, &move);
        }
    store.PersistSolvedSubproblems();

    // Only a record the store took holds a stored answer (a refused one leaves both answer
    // bytes 0); without one the solve would be the plain solve the search tests cover.
    if (record && (store.m_solvedProblem[2] != 0 || store.m_solvedProblem[3] != 0)) {
        const TMoves<TMove> keys = problem.Solve(1, nullptr, true, nullptr, nullptr, 0, false, nullptr, nullptr);
        for (const TMove& key : keys)
            if (!problem.GetChessboard()->IsMoveValid(key)) std::abort();
    }
    return 0;
}
