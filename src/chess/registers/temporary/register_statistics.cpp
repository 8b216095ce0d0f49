/*
 * Formats register counts as text and derives a capacity limit for freeing bucket storage.
 * CapacityStatistics is filled one bucket at a time through add, and the limit is then computed
 * from its totals and histogram. Running out of memory for the histogram or its sorted copy costs
 * accuracy instead of raising an error.
 */
#include "chess/registers/temporary/register_statistics.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <vector>

template <typename TNumber>
std::string to1000SepString(TNumber value, char separator)
{
    std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // The separator goes in where a multiple of three digits remains: 1234567 has 6 left at
        // index 1 and 3 left at index 4, giving 1,234,567.
        if (i != 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}
template std::string to1000SepString<unsigned long>(unsigned long, char);

namespace {

std::string Format(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), format, value);
    return buffer;
}

uint64_t Sum(const std::map<int16_t, uint64_t>& map)
{
    uint64_t sum = 0;
    for (const auto& [depth, count] : map) sum += count;
    return sum;
}

std::string Count(uint64_t n) { return to1000SepString<unsigned long>(n, ','); }

}  // namespace

std::string TempRegStatistics::details(const std::map<int16_t, uint64_t>& map, bool withParens)
{
    std::string items;
    for (const auto& [depth, count] : map) {
        if (!items.empty()) items += ", ";
        // Plies become move numbers: depths 1, 2 and 3 give #1, #2 and #2, so neighbouring depths
        // can show the same number as separate items.
        items += "#" + std::to_string(depth / 2 + 1) + " " + Count(count);
    }
    if (withParens && !map.empty()) return " (" + items + ")";
    return items;
}

std::string TempRegStatistics::toString() const
{
    std::string s = "Buckets count = " + Count(m_nBucketsCount);
    if (m_nBucketsCount != 0)
        s += " (" + Format("%0.1f", (double)m_nElements / (double)m_nBucketsCount) +
             " elems per bucket)";
    s += "\n";
    s += "Elements count = " + Count(m_nElements) + "\n";
    if (m_nCapacity != 0) {
        s += "Current capacity = " + Count(m_nCapacity);
        // With no elements there is nothing to divide by and the percentage is left off; a
        // capacity of 300 for 200 elements prints 150%.
        uint64_t percent = m_nElements == 0 ? 0 : m_nCapacity * 100 / m_nElements;
        if (percent != 0) s += " (" + std::to_string(percent) + "%)";
        s += "\n";
    }
    s += "Max. elements count = " + Count(m_nMaxElements) + "\n\n";
    s += "Mate elements = " + Count(Sum(m_mapMate)) + details(m_mapMate, true) + "\n\n";
    s += "No mate elements = " + Count(Sum(m_mapNoMate)) + details(m_mapNoMate, true) + "\n\n";
    s += "Doubtful elements = " + Count(Sum(m_mapDoubtful)) + details(m_mapDoubtful, true) + "\n\n";
    s += "Not doubtful elements = " + Count(Sum(m_mapNotDoubtful)) +
         details(m_mapNotDoubtful, true) + "\n\n";
    return s;
}

void CapacityStatistics::add(uint64_t capacity)
{
    m_nTotal += capacity;
    m_nBuckets += 1;
    try {
        m_histogram[capacity] += 1;
    } catch (const std::bad_alloc&) {
        // The bucket is missing from the histogram only.
    }
}

uint64_t CapacityStatistics::getMaxBucketCapacityToDeallocate(uint64_t minBuckets,
                                                              uint8_t percent) const
{
    constexpr uint64_t KEEP_ALL = std::numeric_limits<uint64_t>::max();
    if (minBuckets >= m_nBuckets) return KEEP_ALL;
    std::vector<std::pair<uint64_t, uint64_t>> sorted;
    try {
        for (const auto& row : m_histogram) sorted.push_back(row);
    } catch (const std::bad_alloc&) {
        // The rest of the histogram is left out.
    }
    if (sorted.empty()) return KEEP_ALL;
    std::sort(sorted.begin(), sorted.end());
    // Storage is summed from the largest capacity down. With 1 bucket of 64, 4 of 16 and 9 of 8
    // the total is 200; 50 percent asks for 100, 64 falls short, 64 + 64 reaches it, and 16 is
    // returned.
    const uint64_t target = (uint64_t)(percent * (m_nTotal / 100.0));
    uint64_t sum = 0;
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        sum += it->first * it->second;
        if (sum >= target) return it->first;
    }
    // Reached, for example, when rows left out of the histogram keep the sum below a target taken
    // from the full total.
    return sorted.front().first;
}

std::string FormatElementsCount(uint32_t n)
{
    if (n == 0) return "";
    if (n < 950) return std::to_string(n);
    // 950 becomes (950 + 50) / 1024 = 0.98 and prints 1.0k; from 10240 on the division is whole,
    // so 10240 prints 10k.
    if (n < 10240) return Format("%0.1fk", (float)((n + 50) / 1024.0f));
    if (n < 972800) return std::to_string(n / 1024) + "k";
    if (n < 10485760) return Format("%0.1fM", (float)((n + 50000) / 1048576.0f));
    if (n < 996147200) return std::to_string(n / 1048576) + "M";
    return Format("%0.1fG", (float)(n / 1073741824.0f));
}
