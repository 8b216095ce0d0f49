/*
 * Checks the RAM figures, the placeholder answers of the memory helpers and the counter of failed
 * allocations. TMachineRAM sets the machine size for as long as the object lives, and the counter
 * is a process-wide total.
 */
#include "chess/util/memory_info.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/machine_ram.h"

namespace {

// The figure is the system's total RAM, asked again on every call: a machine of 16 GiB, then
// one of 3 GiB.
TEST(MemoryInfo, TheRAMFigureIsTheTotalRAMOfEachCall)
{
    EXPECT_GT(GetTotalRAM(), 0u);
    EXPECT_EQ(GetRAMAvailableToApp(), GetTotalRAM());
    {
        // The inner block ends this 16 GiB machine before the 3 GiB one is made, so a figure
        // remembered from the first call would fail below.
        test_support::TMachineRAM ram(16ull << 30);
        EXPECT_EQ(GetTotalRAM(), 17179869184ull);
        EXPECT_EQ(GetRAMAvailableToApp(), 17179869184ull);
    }
    test_support::TMachineRAM ram(3ull << 30);
    EXPECT_EQ(GetRAMAvailableToApp(), 3221225472ull);
}

TEST(MemoryInfo, PlaceholdersAnswerTheOrdinaryPath)
{
    EXPECT_TRUE(g_bMemoryStatusInitialized) << "the start-up gave the memory-status record its values";
    EXPECT_EQ(GetCurrentProcessWorkingSet(), 18446744073709551615ull);
    EXPECT_TRUE(TryAllocate(1024));
    EXPECT_FALSE(IsCtrlPressed());
    EXPECT_FALSE(IsShiftPressed());
    EXPECT_EQ(g_memoryStatus.m_nLength, 56u);
    EXPECT_EQ(g_memoryStatus.m_ullTotalPhys, 2147483648ull);
}

TEST(MemoryInfo, BadAllocCounterIsAtomic)
{
    const int64_t before = g_lBadAllocReported.load();
    auto report = [] {
        for (int i = 0; i < 1000; ++i) ReportBadAlloc();
    };
    std::thread a(report), b(report);
    a.join();
    b.join();
    // Two threads of 1000 reports must add exactly 2000; an update lost between them would leave
    // less.
    EXPECT_EQ(g_lBadAllocReported.load() - before, 2000);
}

}  // namespace
