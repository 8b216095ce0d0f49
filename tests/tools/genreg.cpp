// genreg: generates the global-register data of one position type in a working directory.
//
//   genreg <type> <directory> [<threads>]
//
// <type> is a position-type text such as "Q" (king and queen against king) or "R". The data
// files are written under <directory>/Precalc/, created when missing. Prints "type <text>",
// "entries <count>", "longest mate <moves>" and the elapsed milliseconds on the last line; a
// failure prints "error:" and the reason.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "chess/problems/problem.h"
#include "chess/registers/global/global_registers.h"
#include "chess/registers/global/position_type.h"
#include "chess/util/memory_info.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"

namespace {

// The code of a type text: the nibbles of its letters.
uint64_t CodeOfText(const std::string& text)
{
    uint64_t v = 0;
    for (char c : text) {
        const char* at = std::strchr(g_arGlobalRegisterPiecesChars, c);
        if (c == 0 || !at) return 0;
        v = 16 * v + (uint64_t)(at - g_arGlobalRegisterPiecesChars) + 1;
    }
    return 2 * v;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::printf("usage: genreg <type> <directory> [<threads>]\n");
        return 2;
    }
    const uint64_t code = CodeOfText(argv[1]);
    if (code == 0 || PositionTypeToString(code, false) != argv[1] || std::string(argv[1]).size() > 5) {
        std::printf("error: unknown position type %s\n", argv[1]);
        return 1;
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(argv[2]) / "Precalc", error);
    std::filesystem::current_path(argv[2], error);
    if (error) {
        std::printf("error: cannot use the directory %s\n", argv[2]);
        return 1;
    }
    g_nMaxMemForPrecalculatedData = GetRAMAvailableToApp() * g_nMaxMemRatioForPrecalculatedData / 100;
    TGlobalRegisters registry;
    g_globalRegisters = &registry;
    TProblem problem;
    TGlobalRegister type(code);
    const auto start = std::chrono::steady_clock::now();
    const int result = type.Generate(problem, argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 1, nullptr, 0);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (result != 1) {
        std::printf("error: %s\n", TGlobalRegister::s_vecGenerateMsgs.empty()
                                       ? "generation stopped"
                                       : wstring2string(TGlobalRegister::s_vecGenerateMsgs.front()).c_str());
        g_globalRegisters = nullptr;
        return 1;
    }
    // The written data, read back through the registry.
    TGlobalRegister written(code);
    written.m_bTwoBitData = false;
    if (written.Load(true, false) != 1) {
        std::printf("error: the written data cannot be loaded\n");
        g_globalRegisters = nullptr;
        return 1;
    }
    std::set<uint64_t> none;
    std::printf("type %s\nentries %llu\nlongest mate %d\n%lld\n", argv[1],
                (unsigned long long)written.GetDataSize(), written.GetMaxMateIndexes(none, 0, false), (long long)elapsed.count());
    g_globalRegisters = nullptr;
    return 0;
}
