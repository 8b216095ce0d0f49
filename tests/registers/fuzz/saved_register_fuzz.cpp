// libFuzzer target for the reader of saved temporary registers (".tmpReg" files, plain or LZ4
// packed): the input is the file, loaded quietly into a problem's register.

#include <cstdint>
#include <memory>

#include "chess/problems/problem.h"
#include "chess/registers/temporary/tmpreg_commands.h"
#include "chess/util/options.h"
#include "util/support/fuzz_workdir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::EnterWorkDir();
    fuzz_support::WriteInputFile("input.tmpReg", data, size);
    g_ulMaxMemPerProblemMBs = 16;
    auto problem = std::make_unique<TProblem>("k7/8/1K6/8/8/8/8/7R", 6);
    problem->m_tempRegister.UpdateMemSettings();
    problem->m_tempRegister.SetBucketCount(16384);
    LoadTmpRegFile(problem.get(), L"input.tmpReg", true);
    return 0;
}
