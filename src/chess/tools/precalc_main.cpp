// tarnwick-precalc: generates precalculated mate data into Precalc/ of the directory where
// Tarnwick runs.
//
//   tarnwick-precalc [--dir <directory>] [--threads <n>] [--overwrite] <type>...
//   tarnwick-precalc [--dir <directory>] [--threads <n>] [--overwrite] --men <n>
//
// A type is named by its pieces, "KQK", "KRKP" (White's after the first K, Black's after the
// second), or by its register text ("Q", "Rp"); --men generates every type of up to that many
// men (kings included, 3 to 7). The simpler types a type reads are generated first. A finished
// type is left as it is unless --overwrite is given (for the types named). Ctrl+C stops the
// run; the levels completed are kept and the next run goes on from there.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "chess/problems/problem.h"
#include "chess/registers/global/global_registers.h"
#include "chess/registers/global/precalc_generation.h"
#include "chess/util/memory_info.h"
#include "chess/util/options.h"

namespace {

TProblem* s_pProblem = nullptr;

extern "C" void OnStopSignal(int)
{
    // The workers see the stop level at their next position.
    if (s_pProblem) s_pProblem->m_nStopLevel.store(3);
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: tarnwick-precalc [--dir <directory>] [--threads <n>] [--overwrite] <type>...\n"
                 "       tarnwick-precalc [--dir <directory>] [--threads <n>] [--overwrite] --men <n>\n"
                 "types: KQK, KRK, KPK, KQKR, ... or register texts such as Q, Rp\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    TPrecalcRequest request;
    std::string dir;
    int men = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--dir" || arg == "--threads" || arg == "--men") && i + 1 >= argc) return Usage();
        if (arg == "--dir") {
            dir = argv[++i];
        } else if (arg == "--threads") {
            request.threads = std::strtoull(argv[++i], nullptr, 10);
            if (request.threads < 1 || request.threads > 256) return Usage();
        } else if (arg == "--men") {
            men = std::atoi(argv[++i]);
            if (men < 3 || men > 7) return Usage();
        } else if (arg == "--overwrite") {
            request.overwrite = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else {
            const std::string type = PrecalcTypeOfName(arg);
            if (type.empty()) {
                std::fprintf(stderr, "tarnwick-precalc: unknown position type %s\n", arg.c_str());
                return 2;
            }
            request.types.push_back(type);
        }
    }
    if (men) {
        if (!request.types.empty()) return Usage();
        request.types = PrecalcTypesUpTo(men);
    }
    if (request.types.empty()) return Usage();
    if (!dir.empty()) {
        std::error_code error;
        std::filesystem::current_path(dir, error);
        if (error) {
            std::fprintf(stderr, "tarnwick-precalc: cannot use the directory %s\n", dir.c_str());
            return 1;
        }
    }
    g_nMaxMemForPrecalculatedData = GetRAMAvailableToApp() * g_nMaxMemRatioForPrecalculatedData / 100;
    TGlobalRegisters registry;
    g_globalRegisters = &registry;
    TProblem problem;
    s_pProblem = &problem;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    const int result = GeneratePrecalcTypes(request, problem, stdout);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    s_pProblem = nullptr;
    g_globalRegisters = nullptr;
    return result;
}
