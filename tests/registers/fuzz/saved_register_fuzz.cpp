// libFuzzer target for the reader of saved temporary registers: the input is the file, saved
// in SavedTmpRegisterData/ and loaded quietly into a problem's register by the relative name a
// problem file would pin, first as a ".tmpReg" file (the current keys), then as a ".tmpReg32"
// file (the older keys) into the same register, as a second file loaded over the first.

#include <cstdint>
#include <memory>

#include "chess/problems/problem.h"
#include "chess/registers/temporary/tmpreg_commands.h"
#include "chess/util/ini_file.h"
#include "chess/util/options.h"
#include "util/support/fuzz_workdir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::EnterWorkDir();
    // Relative register names resolve under the directory the program took at its start.
    static const bool tookDirectory = (GetIniFileName(), true);
    (void)tookDirectory;
    fuzz_support::WriteInputFile("SavedTmpRegisterData/input.tmpReg", data, size);
    fuzz_support::WriteInputFile("SavedTmpRegisterData/input.tmpReg32", data, size);
    g_ulMaxMemPerProblemMBs = 16;
    auto problem = std::make_unique<TProblem>("k7/8/1K6/8/8/8/8/7R", 6);
    problem->m_tempRegister.UpdateMemSettings();
    problem->m_tempRegister.SetBucketCount(16384);
    LoadTmpRegFile(problem.get(), L"input.tmpReg", true);
    LoadTmpRegFile(problem.get(), L"input.tmpReg32", true);
    return 0;
}
