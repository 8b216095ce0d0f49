// libFuzzer target for the problem-file reader: the input is a whole problem file. What was
// read is saved and read again; the second reading must find every problem the first found
// (a saved file always reads back).

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "util/support/fuzz_workdir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::EnterWorkDir();
    fuzz_support::WriteInputFile("input.cp", data, size);
    std::atomic<bool> lock{false};
    TProblems problems;
    try {
        TProblem::ReadProblems(L"input.cp", problems, lock, false, false);
    } catch (const std::string&) {
        return 0;
    } catch (const std::wstring&) {
        return 0;
    }
    TProblem::SaveProblems(L"saved.cp", problems, false);
    TProblems again;
    TProblem::ReadProblems(L"saved.cp", again, lock, false, false);
    if (again.m_mapProblems.size() != problems.m_mapProblems.size()) std::abort();
    return 0;
}
