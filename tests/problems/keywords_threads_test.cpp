#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "chess/problems/problem.h"

// Tags met by readers on several threads at once all end up in the process-wide tag set.
TEST(KeywordSet, TagsAddedFromManyThreadsAreAllKept)
{
    const int threads = 8, perThread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i) {
                const std::wstring tag = L"kwtest-" + std::to_wstring(t) + L"-" + std::to_wstring(i);
                AddKeyword(tag);
                if (i % 2) RemoveKeyword(tag);
            }
        });
    for (auto& w : workers) w.join();
    const std::set<std::wstring> tags = GetKeywordsCopy();
    int kept = 0;
    for (const auto& tag : tags) kept += tag.rfind(L"kwtest-", 0) == 0;
    EXPECT_EQ(kept, threads * perThread / 2);
}

// A thread that holds the tag set's lock may still change the set through the functions.
TEST(KeywordSet, TheLockHolderMayAddAndRemoveTags)
{
    std::lock_guard<std::recursive_mutex> hold(g_csKeywords);
    AddKeyword(L"kwtest-held");
    EXPECT_EQ(GetKeywordsCopy().count(L"kwtest-held"), 1u);
    RemoveKeyword(L"kwtest-held");
    EXPECT_EQ(GetKeywordsCopy().count(L"kwtest-held"), 0u);
}
