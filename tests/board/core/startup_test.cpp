#include <gtest/gtest.h>

#include <sched.h>

#include "chess/util/cpu_count.h"

namespace {

// The chess core's start-up has counted the processors.
TEST(Startup, ProcessorCounts)
{
    EXPECT_GE(g_nCPUs, 1u);
    EXPECT_EQ(g_nThreads, g_nCPUs);
    EXPECT_GE(g_nTotalCPUs, g_nCPUs);
    EXPECT_EQ(GetCPUs(false, true), g_nCPUs);
    EXPECT_EQ(GetCPUs(true, true), g_nTotalCPUs);
}

// The usable count follows the process's affinity mask, not the machine's thread count.
TEST(Startup, UsableProcessorsFollowTheAffinityMask)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    EXPECT_EQ(GetCPUs(false, false), 1u);
    EXPECT_EQ(GetCPUs(false, true), 1u);
    EXPECT_EQ(GetCPUs(true, true), g_nTotalCPUs);
    ASSERT_EQ(sched_setaffinity(0, sizeof(saved), &saved), 0);
    EXPECT_EQ(GetCPUs(false, false), g_nCPUs);
}

}  // namespace
