// A thread record is copied (for a level thread or a scheduled thread) while a scheduler of the
// source's thread adds and erases its entries in the record's scheduler map under the record's
// lock: every copy is a whole map, taken under the same lock (ThreadSanitizer reports the read
// otherwise).

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "chess/search/threads/thread_info.h"

namespace {

TEST(ThreadInfoSchedulerMap, ACopyTakesTheMapUnderTheRecordsLock)
{
    TThreadInfo source;
    auto* first = reinterpret_cast<TChessboard::TScheduler*>(0x10);
    auto* second = reinterpret_cast<TChessboard::TScheduler*>(0x20);
    auto* toggled = reinterpret_cast<TChessboard::TScheduler*>(0x30);
    {
        std::lock_guard<std::recursive_mutex> lock(source.m_csSchedulers);
        source.m_mapSchedulers[21] = first;
        source.m_mapSchedulers[9] = second;
    }
    std::atomic<bool> done{false};
    std::thread scheduler([&] {
        for (unsigned i = 0; !done.load(); ++i) {
            std::lock_guard<std::recursive_mutex> lock(source.m_csSchedulers);
            const uint16_t plies = (uint16_t)(11 + 2 * ((i / 2) % 2));
            if (i % 2) source.m_mapSchedulers.erase(plies);
            else source.m_mapSchedulers[plies] = toggled;
        }
    });
    TThreadInfo assigned;
    for (int copies = 0; copies < 3000; ++copies) {
        const TThreadInfo copy(source);
        assigned = source;
        const TThreadInfo* records[] = {&copy, &assigned};
        for (const TThreadInfo* record : records) {
            ASSERT_EQ(record->m_mapSchedulers.at(21), first);
            ASSERT_EQ(record->m_mapSchedulers.at(9), second);
            ASSERT_LE(record->m_mapSchedulers.size(), 3u);
        }
    }
    done = true;
    scheduler.join();
}

}  // namespace
