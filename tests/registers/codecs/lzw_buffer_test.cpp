// The random-access LZW buffer: element reads from many threads, in memory and from the
// file, saving and loading, the whole-array operations, and refusal of damaged files.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "chess/registers/codecs/random_access_lzw.h"
#include "registers/support/codec_test_support.h"

namespace {

using RandomAccessLZWBuffer::CRandomAccessLZWBuffer;
using TWriter16 = CRandomAccessLZWBuffer<uint16_t, 16384, 0, 1, false, 0>;
using TWriter8 = CRandomAccessLZWBuffer<uint8_t, 16384, 0, 1, false, 0>;
using TReader16 = CRandomAccessLZWBuffer<uint16_t, 16384, 0, 8, true, 0>;
using TReader16Small = CRandomAccessLZWBuffer<uint16_t, 8192, 0, 8, true, 0>;
using TReader8 = CRandomAccessLZWBuffer<uint8_t, 16384, 0, 8, true, 0>;

// Mate-data-like values: slowly varying depths with runs of "no mate" (all ones when the
// dictionary allows it), and one bucket of noise that codes larger than 1.1 x the bucket size.
template <typename T>
std::vector<T> MateData(size_t n, bool allOnes, size_t noisyBucket, uint32_t bucketSize)
{
    std::mt19937 rng(17);
    std::vector<T> v(n);
    for (size_t i = 0; i < n; ++i) {
        if (i / bucketSize == noisyBucket)
            v[i] = static_cast<T>(rng() % (sizeof(T) == 2 ? 1024 : 256));
        else if (i % 1000 < 300)
            v[i] = allOnes ? static_cast<T>(~T{0}) : 0;
        else
            v[i] = static_cast<T>((i / 37) % 40 + (i % 3));
    }
    return v;
}

// Reads every index from nThreads threads at once, each thread a share of the indexes.
template <typename TBuffer, typename T>
void ExpectAllReadsAgree(TBuffer& buffer, const std::vector<T>& expected, int nThreads)
{
    std::atomic<size_t> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < nThreads; ++t) {
        threads.emplace_back([&, t] {
            for (size_t i = static_cast<size_t>(t); i < expected.size(); i += nThreads)
                if (buffer.Get(i, i % 5 == 0) != expected[i]) ++mismatches;
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0u);
}

TEST(LZWBuffer, ManyThreadsReadEveryElementInMemoryAndFromDisk)
{
    TTempDir dir;
    struct Case {
        const char* name;
        bool simple;
    } cases[] = {{"simple dictionary", true}, {"full dictionary", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto values = MateData<uint16_t>(17000, !c.simple, 1, 8192);
        const std::wstring file = (dir / "data.packed.lzw").wstring();
        TReader16Small writer(c.simple);
        ASSERT_TRUE(writer.LZWCompress(values.size(), values.data(), false, 0, 0, 1));
        // The noisy bucket codes to more than 1.1 x 8,192 bytes; disk reads still take it whole.
        EXPECT_GT(writer.BucketEnd(1) - writer.BucketOffset(1), 9011u);
        ASSERT_TRUE(writer.Save(file, false, 4));
        for (bool disk : {false, true}) {
            SCOPED_TRACE(disk ? "disk" : "memory");
            TReader16Small reader(c.simple);
            ASSERT_TRUE(reader.Load(file, disk));
            EXPECT_EQ(reader.IsDiskAccess(), disk);
            ExpectAllReadsAgree(reader, values, 9);
        }
    }
}

TEST(LZWBuffer, OneByteElementsThroughTheRawFileConversion)
{
    TTempDir dir;
    auto values = MateData<uint8_t>(20000, true, 99, 16384);
    WriteWholeFile(dir / "raw.bin", Bytes(values.begin(), values.end()));
    FILE* source = std::fopen((dir / "raw.bin").c_str(), "rb");
    ASSERT_NE(source, nullptr);
    TWriter8 writer(false);
    EXPECT_FALSE(writer.LZWCompressAndSaveFromFile((dir / "x.lzw").wstring(), source, 20000, 4))
        << "the flags ask for two-byte elements";
    ASSERT_TRUE(writer.LZWCompressAndSaveFromFile((dir / "d.lzw").wstring(), source, 20000, 0));
    std::fclose(source);
    Bytes file = ReadWholeFile(dir / "d.lzw");
    EXPECT_EQ(LittleEndian(file, 0, 8), file.size()) << "full dictionary: bit 63 clear";
    EXPECT_EQ(LittleEndian(file, 16, 8), 16384u);
    for (bool disk : {false, true}) {
        TReader8 reader(false);
        ASSERT_TRUE(reader.Load((dir / "d.lzw").wstring(), disk));
        ExpectAllReadsAgree(reader, values, 8);
    }
}

// A conversion that cannot read its whole source fails and leaves the earlier file of that name
// as it was, with no part of the new one beside it.
TEST(LZWBuffer, AShortSourceFailsTheConversionAndKeepsThePreviousFile)
{
    TTempDir dir;
    TWriter8 writer(true);
    EXPECT_FALSE(ConvertShortSourceOverEarlierFile(
        dir, "d.lzw", [&writer](const std::wstring& name, FILE* source) {
            return writer.LZWCompressAndSaveFromFile(name, source, 20000, 0);
        }));
    EXPECT_EQ(ReadWholeFile(dir / "d.lzw"), (Bytes{1, 2, 3}));
    EXPECT_EQ(EntriesOf(dir), 2) << "no temporary file is left behind";
}

TEST(LZWBuffer, SaveAndLoadAreByteIdentical)
{
    TTempDir dir;
    auto values = MateData<uint16_t>(50000, false, 1, 16384);
    TWriter16 writer(true);
    ASSERT_TRUE(writer.LZWCompress(values.size(), values.data(), false, 0, 0, 1));
    writer.SetLastIteration(12);
    ASSERT_TRUE(writer.Save((dir / "a.lzw").wstring(), true, 6));
    Bytes saved = ReadWholeFile(dir / "a.lzw");
    EXPECT_EQ(LittleEndian(saved, 0, 8), saved.size() | 1ull << 63);
    EXPECT_EQ(LittleEndian(saved, 8, 8), values.size());
    EXPECT_EQ(LittleEndian(saved, 20, 4), 12u);
    EXPECT_EQ(LittleEndian(saved, 24, 2), 6u);

    TReader16 reader(true);
    ASSERT_TRUE(reader.Load((dir / "a.lzw").wstring(), false));
    EXPECT_EQ(reader.GetLastIteration(), 12u);
    ASSERT_TRUE(reader.Save((dir / "b.lzw").wstring(), false, 6));
    EXPECT_TRUE(ReadWholeFile(dir / "b.lzw") == saved);
    EXPECT_TRUE(ReadWholeFile(dir / "a.lzw") == saved);
    // Saving over an existing file keeps the previous one as ".BAK".
    ASSERT_TRUE(reader.Save((dir / "a.lzw").wstring(), false, 2));
    EXPECT_TRUE(ReadWholeFile(dir / "a.lzw.BAK") == saved);

    TReader16 disk(true);
    ASSERT_TRUE(disk.Load((dir / "b.lzw").wstring(), true));
    EXPECT_FALSE(disk.Save((dir / "c.lzw").wstring(), false, 6))
        << "a disk-access buffer holds only the header and table";
    EXPECT_EQ(disk.GetDataSizeInMem(), 8u * disk.m_nBuckets + 40);
}

TEST(LZWBuffer, WholeArrayOperations)
{
    std::vector<uint16_t> values(20000, 5);
    values[0] = 900;  // element 0 never counts
    values[7] = values[12000] = values[19999] = 40;
    values[300] = 65535;
    TReader16 buffer(false);
    ASSERT_TRUE(buffer.LZWCompress(values.size(), values.data(), false, 0, 0, 1));

    std::set<uint64_t> indexes;
    EXPECT_EQ(buffer.GetMaxValueIndexes(indexes, 2), 40u);
    EXPECT_EQ(indexes, (std::set<uint64_t>{7, 12000}));
    EXPECT_EQ(buffer.GetMaxValueIndexes(indexes, 0), 40u);
    EXPECT_TRUE(indexes.empty());
    // Only zeros (and "no data"): the maximum is 0 and no index carries it.
    std::vector<uint16_t> zeros(20000, 0);
    zeros[5] = 65535;
    TReader16 none(false);
    ASSERT_TRUE(none.LZWCompress(zeros.size(), zeros.data(), false, 0, 0, 1));
    EXPECT_EQ(none.GetMaxValueIndexes(indexes, 0xFFFFFFFF), 0u);
    EXPECT_TRUE(indexes.empty());

    auto [array, count] = buffer.DecompressAllToMem();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(count, values.size());
    EXPECT_EQ(std::memcmp(array, values.data(), values.size() * 2), 0);
    std::free(array);

    TReader16 empty(true);
    ASSERT_TRUE(empty.LZWCompress(0, nullptr, false, 0, 0, 1));
    auto [emptyArray, emptyCount] = empty.DecompressAllToMem();
    EXPECT_NE(emptyArray, nullptr);
    EXPECT_EQ(emptyCount, 0u);
    std::free(emptyArray);

    EXPECT_THROW(buffer.Update(1, 1), std::string);
}

// With every slot in use a reader waits, however long, until one is freed; a read that fails
// on damaged data gives its slot back like any other.
TEST(LZWBuffer, ReaderWaitsUntilASlotFrees)
{
    std::vector<uint16_t> values(100, 1);
    TReader16 buffer(true);
    ASSERT_TRUE(buffer.LZWCompress(values.size(), values.data(), false, 0, 0, 1));
    for (int i = 0; i < 8; ++i) buffer.AllocateSlot(0);
    std::atomic<bool> done{false};
    uint32_t value = 0;
    std::thread reader([&] {
        value = buffer.Get(3, false);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done);
    buffer.FreeSlot(4);
    reader.join();
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(buffer.m_arSlots[4].m_nInUse.load(), 0xFFFFFFFFu);
    for (unsigned i = 0; i < 8; ++i)
        if (i != 4) buffer.FreeSlot(i);

    const std::filesystem::path fixtures = TARNWICK_CODEC_FIXTURES;
    TReader16 damaged(true);
    ASSERT_TRUE(damaged.Load((fixtures / "code_beyond_dictionary.packed.lzw").wstring(), false));
    EXPECT_THROW(damaged.Get(1, false), std::string);
    std::set<uint64_t> indexes;
    EXPECT_THROW(damaged.GetMaxValueIndexes(indexes, 1), std::string);
    for (const auto& slot : damaged.m_arSlots) EXPECT_EQ(slot.m_nInUse.load(), 0xFFFFFFFFu);
}

// A marker that names no bucket of the buffer (not below the bucket count) marks a free slot,
// whatever its value, in both kinds of buffer.
TEST(LZWBuffer, AMarkerBeyondTheBucketsIsFree)
{
    std::vector<uint16_t> values(100, 7);
    // Takes a slot on another thread: the slot taken, or -1 when none came within two seconds
    // (a slot is then freed so that the waiting reader can end).
    auto allocate = [](auto& buffer) {
        auto taken = std::async(std::launch::async, [&buffer] { return (int)buffer.AllocateSlot(0); });
        if (taken.wait_for(std::chrono::seconds(2)) == std::future_status::ready) return taken.get();
        buffer.FreeSlot(0);
        taken.get();
        return -1;
    };
    TReader16 eight(true);
    ASSERT_TRUE(eight.LZWCompress(values.size(), values.data(), false, 0, 0, 1));
    ASSERT_EQ(eight.m_nBuckets, 1u);
    for (int i = 0; i < 7; ++i) ASSERT_EQ(eight.AllocateSlot(0), (unsigned)i);
    eight.m_arSlots[7].m_nInUse = 1;
    EXPECT_EQ(allocate(eight), 7);
    for (unsigned i = 0; i < 8; ++i) eight.FreeSlot(i);

    TWriter16 one(true);
    ASSERT_TRUE(one.LZWCompress(values.size(), values.data(), false, 0, 0, 1));
    one.m_arSlots[0].m_nInUse = 5;
    EXPECT_EQ(allocate(one), 0);
    one.FreeSlot(0);
    EXPECT_EQ(one.Get(42, false), 7u);
}

// A small valid file (three elements 1, 2, 3, simple dictionary, two-byte elements) and
// damaged copies of it.
TEST(LZWBuffer, LoadRefusesFilesThatDoNotFit)
{
    TTempDir dir;
    const std::filesystem::path fixtures = TARNWICK_CODEC_FIXTURES;
    {
        TReader16 good(true);
        ASSERT_TRUE(good.Load((fixtures / "three_elements.packed.lzw").wstring(), false));
        EXPECT_EQ(good.Get(2, false), 3u);
        TReader16 damaged(true);
        ASSERT_TRUE(damaged.Load((fixtures / "code_beyond_dictionary.packed.lzw").wstring(), true));
        EXPECT_THROW(damaged.Get(1, false), std::string);
    }
    Bytes good = ReadWholeFile(fixtures / "three_elements.packed.lzw");
    ASSERT_EQ(good.size(), 45u);
    auto with = [&good](size_t at, unsigned char value) { return WithByte(good, at, value); };
    struct Case {
        const char* name;
        Bytes data;
        bool simple;
    } cases[] = {
        {"short header", Bytes(good.begin(), good.begin() + 20), true},
        {"truncated data", Bytes(good.begin(), good.end() - 1), true},
        {"other bucket size", with(17, 0x20), true},
        {"other dictionary", good, false},
        {"offset before the data", with(32, 39), true},
        {"offset beyond the file", with(32, 50), true},
        {"more elements than the table holds", with(10, 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(dir / "f.lzw", c.data);
        for (bool disk : {false, true}) {
            TReader16 reader(c.simple);
            EXPECT_FALSE(reader.Load((dir / "f.lzw").wstring(), disk));
            EXPECT_EQ(reader.m_pData, nullptr);
            EXPECT_FALSE(reader.IsDiskAccess());
        }
    }
    TReader16 missing(true);
    EXPECT_FALSE(missing.Load((dir / "none.lzw").wstring(), false));
    TReader16Small otherSize(true);
    EXPECT_FALSE(otherSize.Load((fixtures / "three_elements.packed.lzw").wstring(), false));
}

}  // namespace
