// Whether the global registers a problem requires are there: each entry of the Requires and
// AllSolutionsRequires lists is looked up on a position of its pieces.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "chess/problems/problem.h"
#include "registers/support/global_register_test_support.h"

namespace {

// Leaves the stack below the caller filled with 0xFF bytes, where the frame of the next call
// lies, so that a field the lookup reads without setting it shows up as a wild pointer.
[[gnu::noinline]] void DirtyStack()
{
    volatile unsigned char bytes[32768];
    for (unsigned char& b : const_cast<unsigned char(&)[32768]>(bytes)) b = 0xFF;
}

// An available register of the type, all positions no mate; the registry keeps no pin for the
// test.
TGlobalRegister* InstallRegister(TGlobalRegisters& registry, const std::string& type)
{
    auto* reg = new TGlobalRegister(test_support::TypeCode(type));
    reg->m_pData = static_cast<unsigned char*>(std::calloc(reg->GetDataSize(), 1));
    reg->m_nDataBytes = reg->GetDataSize();
    registry.InstallRegister(reg);
    registry.ReleasePin(reg);
    return reg;
}

TEST(RegisterRequirements, EveryEntryMustHaveItsRegister)
{
    test_support::TRegisterWorkDir dir;  // no register files
    TGlobalRegister* const rook = InstallRegister(dir.m_registry, "R");
    struct TCase {
        const char* name;
        std::set<std::string> entries;
        bool available;
    } const cases[] = {
        {"no_entries", {}, true},
        {"installed", {"R"}, true},
        {"no_file", {"Q"}, false},
        {"one_missing", {"R", "Q"}, false},
        // More rooks than a board has room for: not the rook's register.
        {"longer_than_a_board_holds", {std::string(60, 'R')}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        problem.m_setRequires = c.entries;
        problem.m_setAllSolutionsRequires = c.entries;
        DirtyStack();
        EXPECT_EQ(problem.AreAllNecessaryGlobalRegistersAvailable(), c.available);
        DirtyStack();
        EXPECT_EQ(problem.AreAllGlobalRegistersForAllSolutionsAvailable(), c.available);
        // The use the lookup took is given back.
        EXPECT_EQ(dir.m_registry.m_mapAllocatedRegisters.at(rook).first, 0);
    }
}

}  // namespace
