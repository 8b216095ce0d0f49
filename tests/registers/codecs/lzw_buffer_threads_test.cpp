// The random-access LZW buffer's slots shared by reading threads: the one-slot buffers that
// the writers build serve one reader at a time, the eight-slot buffers of the registers up to
// eight; every read gives the element written, and a reader waits while the slots are held.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "chess/registers/codecs/random_access_lzw.h"

namespace {

using RandomAccessLZWBuffer::CRandomAccessLZWBuffer;
using TOneSlot = CRandomAccessLZWBuffer<uint16_t, 16384, 0, 1, false, 0>;
using TEightSlots = CRandomAccessLZWBuffer<uint16_t, 16384, 0, 8, true, 0>;

// Three buckets of slowly varying values.
std::vector<uint16_t> Values()
{
    std::vector<uint16_t> v(40000);
    for (size_t i = 0; i < v.size(); ++i) v[i] = (uint16_t)((i / 29) % 50 + i % 3);
    return v;
}

// Twelve threads read a sample of the indexes at once, each its own share; the count of reads
// that gave another value than the one written.
template <typename TBuffer>
size_t MismatchesOfConcurrentReads(TBuffer& buffer, const std::vector<uint16_t>& values)
{
    constexpr int nThreads = 12;
    std::atomic<size_t> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < nThreads; ++t)
        threads.emplace_back([&, t] {
            for (size_t i = (size_t)t * 13; i < values.size(); i += nThreads * 37)
                if (buffer.Get(i, i % 2 == 0) != values[i]) ++mismatches;
        });
    for (std::thread& th : threads) th.join();
    return mismatches.load();
}

TEST(LZWBufferThreads, ConcurrentReadsOfBothKindsOfBuffer)
{
    const std::vector<uint16_t> values = Values();
    TOneSlot one(true);
    ASSERT_TRUE(one.LZWCompress(values.size(), values.data(), false, 0, 0, 1));
    EXPECT_EQ(MismatchesOfConcurrentReads(one, values), 0u);
    EXPECT_EQ(one.m_arSlots[0].m_nInUse.load(), 0xFFFFFFFFu);
    TEightSlots eight(false);
    ASSERT_TRUE(eight.LZWCompress(values.size(), values.data(), false, 0, 0, 1));
    EXPECT_EQ(MismatchesOfConcurrentReads(eight, values), 0u);
    for (const auto& slot : eight.m_arSlots) EXPECT_EQ(slot.m_nInUse.load(), 0xFFFFFFFFu);
}

// While the one slot is held a reader waits; it reads as soon as the slot is given back.
TEST(LZWBufferThreads, OneSlotReaderWaitsForTheHolder)
{
    const std::vector<uint16_t> values = Values();
    TOneSlot buffer(true);
    ASSERT_TRUE(buffer.LZWCompress(values.size(), values.data(), false, 0, 0, 1));
    ASSERT_EQ(buffer.AllocateSlot(2), 0u);
    std::atomic<bool> done{false};
    uint32_t value = 0;
    std::thread reader([&] {
        value = buffer.Get(34567, false);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done);
    buffer.FreeSlot(0);
    reader.join();
    EXPECT_EQ(value, values[34567]);
}

}  // namespace
