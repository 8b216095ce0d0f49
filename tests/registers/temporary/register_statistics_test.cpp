/*
 * Pins down what is reported about a temporary chessboard register: its census, the capacity from
 * which buckets are to be freed, and the short element count for display. The census tests set a
 * global memory limit before they construct a register, then compare the snapshot from
 * GetTempRegStatistics() as text or as maps by depth. The other tests need no register.
 */
#include "chess/registers/temporary/register_statistics.h"

#include <gtest/gtest.h>

#include <limits>

#include "chess/registers/temporary/aggregated_register.h"
#include "registers/support/register_test_support.h"

namespace {

TEST(RegisterStatistics, ThousandsSeparators)
{
    const std::pair<unsigned long, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {100000, "100,000"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(to1000SepString<unsigned long>(value, ','), text);
}

TEST(RegisterStatistics, EmptyRegisterCensus)
{
    g_ulMaxMemPerProblemMBs = 1;
    TAggregatedTemporaryChessboardRegister reg;
    reg.m_nSubregisterBuckets = 0;
    EXPECT_EQ(reg.GetTempRegStatistics().toString(),
              "Buckets count = 0\n"
              "Elements count = 0\n"
              "Max. elements count = 11,256\n\n"
              "Mate elements = 0\n\n"
              "No mate elements = 0\n\n"
              "Doubtful elements = 0\n\n"
              "Not doubtful elements = 0\n\n");
}

TEST(RegisterStatistics, CensusCountsEveryWordByDepth)
{
    g_ulMaxMemPerProblemMBs = 1;
    TAggregatedTemporaryChessboardRegister reg;
    reg.Init(4, false);
    reg.m_nSubregisterBuckets = 4;
    TKey a = MakeKey(1), b = MakeKey(2);
    reg.Insert<true>(3, &a, true);
    reg.Insert<true>(1, &a, false);  // (3, 1)
    reg.Insert<true>(3, &b, true);   // (3, 0)
    // The doubtful record counts as an element too: boards a and b give two, this makes three, and
    // 3 / 4 buckets prints as 0.8.
    reg.InsertDoubtful<false, 0>(7, a.m_arBoard, 16, 3, true);
    TempRegStatistics stats = reg.GetTempRegStatistics();
    EXPECT_EQ(stats.m_mapMate, (std::map<int16_t, uint64_t>{{3, 2}}));
    EXPECT_EQ(stats.m_mapNoMate, (std::map<int16_t, uint64_t>{{1, 1}}));
    EXPECT_EQ(stats.m_mapDoubtful, (std::map<int16_t, uint64_t>{{7, 1}}));
    EXPECT_EQ(stats.m_nElements, 3u);
    const std::string text = stats.toString();
    EXPECT_NE(text.find("Buckets count = 4 (0.8 elems per bucket)\n"), std::string::npos) << text;
    // The text numbers moves, not depths: depth / 2 + 1 turns 3 into #2, 7 into #4 and the even 4
    // below into #3.
    EXPECT_NE(text.find("Mate elements = 2 (#2 2)\n\n"), std::string::npos) << text;
    EXPECT_NE(text.find("No mate elements = 1 (#1 1)\n\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Doubtful elements = 1 (#4 1)\n\n"), std::string::npos) << text;
    EXPECT_EQ(TempRegStatistics::details({{1, 12}, {3, 1500}}, true), " (#1 12, #2 1,500)");
    EXPECT_EQ(TempRegStatistics::details({{4, 1}}, false), "#3 1");
}

TEST(RegisterStatistics, CapacityThresholdFreesTheLargestBucketsFirst)
{
    CapacityStatistics few;
    for (int i = 0; i < 1000; ++i) few.add(16);
    EXPECT_EQ(few.getMaxBucketCapacityToDeallocate(1024, 10), std::numeric_limits<uint64_t>::max());

    // Capacities add up to 14400 + 6400 + 30720 = 51520. Ten percent is 5152, which the 1024 class
    // covers alone; ninety percent is 46368, which 30720 + 6400 misses, so the threshold drops to
    // 16.
    CapacityStatistics mixed;
    for (int i = 0; i < 900; ++i) mixed.add(16);
    for (int i = 0; i < 100; ++i) mixed.add(64);
    for (int i = 0; i < 30; ++i) mixed.add(1024);
    EXPECT_EQ(mixed.m_nTotal, 51520u);
    EXPECT_EQ(mixed.getMaxBucketCapacityToDeallocate(1024, 10), 1024u);
    EXPECT_EQ(mixed.getMaxBucketCapacityToDeallocate(0, 90), 16u);
}

TEST(RegisterStatistics, ElementCountAsTheCanvasShowsIt)
{
    // Units are powers of 1024. 10239 is just under ten units and keeps its decimal, while 10240
    // loses it; 950 already switches to k.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, ""},          {949, "949"},      {950, "1.0k"},    {973, "1.0k"},
        {5000, "4.9k"},   {10239, "10.0k"},  {10240, "10k"},   {12800, "12k"},
        {1000000, "1.0M"}, {12582912, "12M"}, {1073741824, "1.0G"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(FormatElementsCount(n), text) << n;
}

}  // namespace
