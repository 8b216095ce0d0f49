#pragma once
// Ids of the threads the search spawns beyond its planned ones, kept per problem.

#include <atomic>
#include <cstdint>
#include <set>

// Ids of the threads the search spawns beyond its planned ones, per problem.
class TAdditionalThreads {
public:
    // The smallest id not in use that is at least one and a half times the hardware thread
    // count (`totalCPUs`, 0: the machine's), recorded as in use.
    int16_t getNewId(uint64_t totalCPUs = 0);
    void releaseId(int16_t id);
    // Forgets every id: a new solve starts numbering afresh.
    void clear();

private:
    std::set<int16_t> m_setIds;
    std::atomic<uint8_t> m_csIds{0};
};
