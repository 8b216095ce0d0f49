/*
 * Turns type names into canonical letter texts, works out which simpler types each one reads, and
 * generates the data files in that order. A text goes through CodeOfText to the code a
 * TGlobalRegister is made from, whose files on disk tell whether the type is missing, partial or
 * finished. GeneratePrecalcTypes needs g_globalRegisters to exist and clears its cached look-ups
 * before each generation, so that a type can read what was just written for its dependencies.
 * Progress passes through two file-level variables, so only one generation may run at a time.
 */
#include "chess/registers/global/precalc_generation.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "chess/problems/problem.h"
#include "chess/registers/global/global_registers.h"
#include "chess/registers/global/position_type.h"
#include "chess/util/files.h"
#include "chess/util/string_utils.h"

namespace {

// The letters of ordinary types, in the order of their texts.
constexpr char LETTERS[] = "QRBNPqrbnp";
constexpr size_t MAX_LETTERS = 5;

// Gives each set of pieces one spelling, which the string sets below rely on: "rQ" becomes "Qr".
// Every character must be in LETTERS, since strchr would otherwise give null pointers to compare.
std::string Canonical(std::string text)
{
    std::sort(text.begin(), text.end(),
              [](char a, char b) { return std::strchr(LETTERS, a) < std::strchr(LETTERS, b); });
    return text;
}

// Packs the letters as hexadecimal digits, first letter highest, and doubles the result: "Qr"
// gives the digits 1 and 7, so 0x17 = 23 and the code 46.
uint64_t CodeOfText(const std::string& text)
{
    uint64_t v = 0;
    for (char c : text) v = 16 * v + (uint64_t)(std::strchr(g_arGlobalRegisterPiecesChars, c) - g_arGlobalRegisterPiecesChars) + 1;
    return 2 * v;
}

// The progress line of the type being generated.
FILE* s_pProgressOut = nullptr;
std::string s_sProgressType;

void ShowProgress(short level, double percent, bool, short)
{
    if (!s_pProgressOut) return;
    std::fprintf(s_pProgressOut, "\r%s: level %d, %5.1f%%   ", s_sProgressType.c_str(), (int)level, percent);
    std::fflush(s_pProgressOut);
}

}  // namespace

// "KRKP" has its second K at index 2, so "R" and the lowered "p" give "Rp"; "KK" leaves an empty
// text and is refused.
std::string PrecalcTypeOfName(const std::string& name)
{
    std::string text;
    const size_t second = name.size() > 1 && name[0] == 'K' ? name.find('K', 1) : std::string::npos;
    if (second != std::string::npos) {
        // "KQKR": White's pieces, then Black's in capitals.
        text = name.substr(1, second - 1);
        for (char c : name.substr(second + 1)) text += (char)std::tolower((unsigned char)c);
        for (size_t i = 0; i < second - 1; ++i)
            if (std::islower((unsigned char)text[i])) return "";
    } else {
        text = name;
    }
    if (text.empty() || text.size() > MAX_LETTERS) return "";
    // strchr also finds the terminating zero, so a zero byte within the name needs its own test.
    for (char c : text)
        if (c == 0 || !std::strchr(LETTERS, c)) return "";
    return Canonical(text);
}

std::vector<std::string> PrecalcSubtypes(const std::string& type)
{
    std::set<std::string> out;
    for (size_t i = 0; i < type.size(); ++i) {
        std::string captured = type;
        captured.erase(i, 1);
        if (!captured.empty()) out.insert(captured);
        if (type[i] == 'P' || type[i] == 'p') {
            for (char piece : std::string(type[i] == 'P' ? "QRBN" : "qrbn")) {
                std::string promoted = type;
                promoted[i] = piece;
                // The new letter may be out of order: "RP" promoting to a queen gives "RQ", stored
                // as "QR".
                out.insert(Canonical(promoted));
            }
        }
    }
    return {out.begin(), out.end()};
}

// Works depth-first: a type is appended after its subtypes. The recursion ends because each step
// has fewer letters or fewer pawns. The texts must be canonical, or one type could be placed twice
// under two spellings.
std::vector<std::string> PrecalcTypesWithDependencies(const std::vector<std::string>& types)
{
    std::vector<std::string> order;
    std::set<std::string> placed;
    std::function<void(const std::string&)> visit = [&](const std::string& type) {
        if (placed.count(type)) return;
        placed.insert(type);
        for (const std::string& sub : PrecalcSubtypes(type)) visit(sub);
        order.push_back(type);
    };
    for (const std::string& type : types) visit(type);
    return order;
}

std::vector<std::string> PrecalcTypesUpTo(int men)
{
    std::vector<std::string> types;
    // Four men leave two letters; fewer than three men give no types, and more than seven count as
    // seven.
    const size_t letters = (size_t)std::clamp(men - 2, 0, (int)MAX_LETTERS);
    // Multisets of letters, each as its letters in text order.
    std::function<void(std::string, size_t)> grow = [&](std::string text, size_t from) {
        if (!text.empty()) types.push_back(text);
        if (text.size() == letters) return;
        // Starting again at i allows repeated letters but no second ordering: "QQ" and "QR" arise,
        // "RQ" does not.
        for (size_t i = from; i < std::strlen(LETTERS); ++i) grow(text + LETTERS[i], i);
    };
    grow("", 0);
    std::stable_sort(types.begin(), types.end(),
                     [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    return PrecalcTypesWithDependencies(types);
}

EPrecalcState GetPrecalcState(const std::string& type)
{
    const TGlobalRegister reg(CodeOfText(type));
    // Tested first, because a partial record outweighs a data file lying beside it.
    if (FileExists(reg.GetPartialFileName())) return EPrecalcState::Partial;
    if (FileExists(reg.GetFileName(0, false, false)) || FileExists(reg.GetFileName(1, false, false)))
        return EPrecalcState::Finished;
    return EPrecalcState::Missing;
}

int GeneratePrecalcTypes(const TPrecalcRequest& request, TProblem& problem, FILE* out)
{
    if (!g_globalRegisters) return 1;
    std::error_code error;
    std::filesystem::create_directories("Precalc", error);
    const std::set<std::string> named(request.types.begin(), request.types.end());
    for (const std::string& type : PrecalcTypesWithDependencies(request.types)) {
        const uint64_t code = CodeOfText(type);
        // Only types named in the request are generated again; a finished dependency is kept even
        // with overwrite set.
        const bool again = request.overwrite && named.count(type);
        {
            const TGlobalRegister files(code);
            if (again) {
                DeleteFile(files.GetPartialFileName().c_str());
                DeleteFile(files.GetFileName(0, false, false).c_str());
                DeleteFile(files.GetFileName(1, false, false).c_str());
            }
        }
        const EPrecalcState state = GetPrecalcState(type);
        if (state == EPrecalcState::Finished) {
            std::fprintf(out, "%s: finished, left as it is\n", type.c_str());
            continue;
        }
        std::fprintf(out, "%s: %s\n", type.c_str(),
                     state == EPrecalcState::Partial ? "going on from the last level completed" : "generating");
        std::fflush(out);
        // Lookups made before this type existed (or of its previous data) are forgotten.
        g_globalRegisters->clear(false, 0);
        s_pProgressOut = out;
        s_sProgressType = type;
        TGlobalRegister reg(code);
        const auto start = std::chrono::steady_clock::now();
        const int result = reg.GenerateLevels(problem, request.threads, ShowProgress, true);
        s_pProgressOut = nullptr;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result < 0) {
            std::fprintf(out, "\n%s: stopped; the levels completed are kept, run again to go on\n", type.c_str());
            return 2;
        }
        if (result == 0) {
            const std::wstring reason = TGlobalRegister::s_vecGenerateMsgs.empty()
                                            ? std::wstring(L"unknown reason")
                                            : TGlobalRegister::s_vecGenerateMsgs.front();
            std::fprintf(out, "\n%s: failed: %s\n", type.c_str(), wstring2string(reason).c_str());
            return 1;
        }
        // The result is read back from disk for the report; if it does not load, the longest mate
        // shows as -1 although the generation succeeded.
        TGlobalRegister written(code);
        written.m_bTwoBitData = false;
        std::set<uint64_t> none;
        const short longest = written.Load(true, false) == 1 ? written.GetMaxMateIndexes(none, 0, false) : -1;
        std::fprintf(out, "\r%s: done, %llu entries, longest mate %d, %.1f s\n", type.c_str(),
                     (unsigned long long)written.GetDataSize(), (int)longest, seconds);
        std::fflush(out);
    }
    g_globalRegisters->clear(false, 0);
    return 0;
}
