// libFuzzer target for precalculated data files: the first input byte picks the position type
// (KQK or KQKp) and the file form (raw, ".lz4", ".packed.lzw"), the rest is the file. The
// register loads it as the solver does and answers look-ups and the maximal-mate scan.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "chess/registers/global/global_register.h"
#include "chess/util/memory_info.h"
#include "chess/util/options.h"
#include "registers/support/global_register_test_support.h"
#include "util/support/fuzz_workdir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    fuzz_support::EnterWorkDir();
    static const bool quota = [] {
        g_nMaxMemRatioForPrecalculatedData = 20;
        g_nMaxMemForPrecalculatedData = GetRAMAvailableToApp() / 5;
        return true;
    }();
    (void)quota;
    const uint8_t mode = data[0];
    TGlobalRegister reg(test_support::TypeCode(mode & 1 ? "Qp" : "Q"));
    const int kind = (mode >> 1) % 3;  // 0 raw, 1 ".lz4", 2 ".packed.lzw"
    std::error_code ec;
    std::filesystem::remove_all("Precalc", ec);
    fuzz_support::WriteInputFile(std::filesystem::path(reg.GetFileName(kind, false, false)), data + 1, size - 1);
    g_bOptionUseDataPackedForRandomAccess = kind == 2 ? 2 : 0;
    g_bGlobalRegisterForceDiskAccess = (mode & 8) != 0;
    if (reg.Load((mode & 16) != 0, false) != 1) return 0;
    const uint64_t n = reg.GetDataSize();
    for (uint64_t index : {uint64_t{0}, uint64_t{1}, n / 3, n / 2, n - 1, n})
        (void)reg.IsMateByIndex(index);
    std::set<uint64_t> indexes;
    (void)reg.GetMaxMateIndexes(indexes, 8, false);
    return 0;
}
