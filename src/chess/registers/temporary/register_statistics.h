#pragma once
// How full a temporary register is: a census of entries per depth, a histogram of bucket
// capacities, and the short element count the board canvas shows.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

// A census of a register: main table and every doubtful sub-register.
struct TempRegStatistics {
    uint64_t m_nMaxElements = 0;
    uint64_t m_nElements = 0;
    uint64_t m_nCapacity = 0;      // a map bucket counts its capacity, an array bucket 8
    uint64_t m_nBucketsCount = 0;
    std::map<int16_t, uint64_t> m_mapMate;          // main table: mate depths
    std::map<int16_t, uint64_t> m_mapNoMate;        // main table: no-mate depths
    std::map<int16_t, uint64_t> m_mapDoubtful;      // sub-registers: doubtful depths
    std::map<int16_t, uint64_t> m_mapNotDoubtful;   // sub-registers: not-doubtful depths

    std::string toString() const;
    // "#moves count" items in depth order, joined by ", "; with parens " (...)" unless empty.
    static std::string details(const std::map<int16_t, uint64_t>& map, bool withParens);
};

// A histogram of bucket capacities.
struct CapacityStatistics {
    uint64_t m_nTotal = 0;
    uint64_t m_nBuckets = 0;
    std::unordered_map<uint64_t, uint64_t> m_histogram;  // capacity -> buckets

    void add(uint64_t capacity);
    // The capacity from which map buckets give their storage back so that about percent per
    // cent of the bucket memory is freed; the largest value (keep everything) when no more
    // than minBuckets buckets were counted.
    uint64_t getMaxBucketCapacityToDeallocate(uint64_t minBuckets, uint8_t percent) const;
};

// The decimal digits of value with the separator before every group of three from the right.
template <typename TNumber>
std::string to1000SepString(TNumber value, char separator);

// The element count as the board canvas shows it: 949, 1.0k, 12k, 1.0M, 12M, 1.0G.
std::string FormatElementsCount(uint32_t n);
