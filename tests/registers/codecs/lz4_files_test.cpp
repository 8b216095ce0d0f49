// The chunked "lz4 " container (one chunk per CPU), the bucketed ".packed.lz4" file with its
// progress line, and saving a buffer as one extended container.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "chess/registers/codecs/codec_platform.h"
#include "chess/registers/codecs/lz4_codec.h"
#include "registers/support/codec_test_support.h"

namespace {

// Compresses with the form that may split while the test has at most `cpus` usable CPUs;
// `usable` receives how many it had.
Bytes SplittableCompress(const Bytes& in, unsigned cpus, uint64_t* usable = nullptr)
{
    // The narrowing lasts as long as this local does, so it must be declared before the
    // compression call and stay in the same scope. In a scope of its own it would end early, and
    // the reported count would no longer describe the CPUs that the compressor had.
    const TUsableCpus narrowed(cpus);
    if (usable) *usable = narrowed.Count();
    TCodecBuffer out;
    EXPECT_TRUE((CLZ4Codec::LZ4Compress<false, true, 0, false, true>(in.data(), in.size(), out.p,
                                                                     out.n)));
    return out.ToBytes(out.n);
}

// Gives `result` the decoded bytes only on success and otherwise leaves it as it was. The raw
// buffer belongs to the caller, so that a test can also look at what a failed decode left in
// `out`.
bool DecompressInto(const Bytes& container, Bytes& result, TCodecBuffer& out)
{
    Bytes padded = container;
    // The decoder is told the true length, but 16 zero bytes follow it, so a read slightly past
    // the container still falls inside the vector.
    padded.resize(container.size() + 16);
    bool ok = CLZ4Codec::LZ4Decompress<false>(padded.data(), container.size(), out.p, out.n);
    if (ok) result = out.ToBytes(out.n);
    return ok;
}

// Text that compresses well but has a running number in each line, so a lost or swapped part shows
// in a comparison. Whole lines are added until n is reached and the last is then cut: for n = 100,
// ten lines of 11 bytes make 110, and only the "#" of the tenth remains.
Bytes LineData(size_t n)
{
    Bytes b;
    for (int i = 0; b.size() < n; ++i) {
        std::string s = "#" + std::to_string(i % 9) + " Qxf7+ " + std::to_string(i) + "\n";
        b.insert(b.end(), s.begin(), s.end());
    }
    b.resize(n);
    return b;
}

TEST(LZ4Chunked, PlansOneChunkPerCpuInSixteenByteSteps)
{
    // The chunk size is the length divided by the CPUs, rounded up to a multiple of 16. 3,000,001
    // / 4 gives 750,001, then 750,016, and the fourth chunk takes the remaining 749,953 bytes.
    // Rounding can leave CPUs without a chunk: 40 bytes on 8 CPUs give 5, then 16, so three chunks
    // of 16, 16 and 8 bytes are enough.
    struct Case {
        size_t length;
        uint64_t cpus;
        size_t chunkSize, chunks;
    } cases[] = {{4194304, 4, 1048576, 4}, {3000001, 4, 750016, 4}, {2097152, 3, 699056, 3},
                 {40, 8, 16, 3}, {2097152, 1, 2097152, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " on " + std::to_string(c.cpus));
        CLZ4Codec::TChunkPlan plan = CLZ4Codec::PlanChunks(c.length, c.cpus);
        EXPECT_EQ(plan.m_nChunkSize, c.chunkSize);
        EXPECT_EQ(plan.m_nChunks, c.chunks);
    }
}

// With up to four usable CPUs (four on most machines: four chunks of 1 MiB), one plain chunk per
// CPU as planned.
TEST(LZ4Chunked, SplitsFourMebibytesIntoOnePlainChunkPerUsableCpu)
{
    Bytes in = LineData(4194304);
    uint64_t cpus = 0;
    Bytes packed = SplittableCompress(in, 4, &cpus);
    if (cpus < 2) GTEST_SKIP() << "a single usable CPU compresses on one thread";
    // Planned from the count that the compression really had, not from the 4 asked for, so the
    // test also holds on a machine with two or three CPUs.
    const CLZ4Codec::TChunkPlan plan = CLZ4Codec::PlanChunks(in.size(), cpus);
    ASSERT_GE(packed.size(), 32u);
    EXPECT_EQ(LittleEndian(packed, 0, 4), CLZ4Codec::MAGIC_CHUNKED);
    EXPECT_EQ(LittleEndian(packed, 4, 4), in.size());
    // The container's size field leaves out its own 32-byte header. A chunk's size field, at
    // offset 8 of the chunk, includes the chunk's header, which is why the loop below can add it
    // to `at` to reach the next chunk.
    EXPECT_EQ(LittleEndian(packed, 8, 4) + 32, packed.size());
    ASSERT_EQ(LittleEndian(packed, 12, 4), plan.m_nChunks);
    size_t at = 32;
    for (size_t i = 0; i < plan.m_nChunks; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(LittleEndian(packed, at, 4), CLZ4Codec::MAGIC_PLAIN);
        EXPECT_EQ(LittleEndian(packed, at + 4, 4),
                  std::min(plan.m_nChunkSize, in.size() - i * plan.m_nChunkSize));
        at += LittleEndian(packed, at + 8, 4);
    }
    // The chunks lie back to back, with no gap between them and nothing after the last.
    EXPECT_EQ(at, packed.size());
    Bytes back;
    TCodecBuffer out;
    ASSERT_TRUE(DecompressInto(packed, back, out));
    EXPECT_TRUE(back == in);
}

TEST(LZ4Chunked, StaysOnOneThreadBelowTwoMebibytesOrWithOneCpu)
{
    // Each case misses just one condition for splitting: the first is a single byte short of 2 MiB
    // with CPUs to spare, the second has the length but one CPU.
    struct Case {
        size_t length;
        uint64_t cpus;
    } cases[] = {{2097151, 4}, {2097152, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Bytes in = LineData(c.length);
        Bytes packed = SplittableCompress(in, c.cpus);
        EXPECT_EQ(LittleEndian(packed, 0, 4), CLZ4Codec::MAGIC_PLAIN);
        Bytes back;
        TCodecBuffer out;
        ASSERT_TRUE(DecompressInto(packed, back, out));
        EXPECT_TRUE(back == in);
    }
}

TEST(LZ4Chunked, DamagedChunkDecodesToNothing)
{
    uint64_t cpus = 0;
    Bytes packed = SplittableCompress(LineData(2500000), 3, &cpus);
    if (cpus < 2) GTEST_SKIP() << "a single usable CPU makes no chunked container";
    // The first chunk starts at 32, and its size field at offset 8 leads to the second. Damaging
    // the second chunk shows that a fault is found even when the first chunk is intact.
    size_t secondChunk = 32 + LittleEndian(packed, 32 + 8, 4);
    struct Case {
        const char* name;
        size_t at;
        unsigned char value;
    } cases[] = {
        {"chunk size too large", secondChunk + 6, 0x7F},
        {"chunk length beyond the container", secondChunk + 10, 0x7F},
        {"chunk magic", secondChunk, 'l'},
        {"chunk count", 12, 9},
        {"total size", 8, 0},
        {"uncompressed size", 4, 0},
        {"uncompressed size beyond what the chunks make", 6, 0x7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = packed;
        damaged[c.at] = c.value;
        Bytes back;
        TCodecBuffer out;
        EXPECT_FALSE(DecompressInto(damaged, back, out));
        // A failed decode must not hand out a buffer, not even one holding the chunks that did
        // decode.
        EXPECT_EQ(out.p, nullptr);
    }
}

TEST(LZ4Chunked, ThreadStartGivesUpAfterBoundedAttempts)
{
    int attempts = 0;
    // The callable throws the error that std::thread reports when no thread can be started.
    // RetryBounded has to absorb it each time and return false after the fifth call. The explicit
    // return type is needed because the body has no return statement from which bool could be
    // deduced.
    bool ok = CodecPlatform::RetryBounded(5, std::chrono::milliseconds(1), [&attempts]() -> bool {
        ++attempts;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(attempts, 5);
}

// Reads the bucketed file independently of the library: a 32-byte header, one 8-byte offset per
// bucket, then the payloads. The creator must set `buckets`, as it is not taken from the file.
struct TPackedLZ4 {
    Bytes file;
    uint64_t buckets = 0;
    uint64_t Offset(uint64_t i) const { return LittleEndian(file, 32 + 8 * i, 8); }
    // Decodes bucket i by giving its payload the extended container's header.
    Bytes Bucket(uint64_t i) const
    {
        // Offsets count from the start of the file. A bucket ends where the next one begins, and
        // the last ends with the file.
        uint64_t from = Offset(i), to = i + 1 < buckets ? Offset(i + 1) : file.size();
        uint64_t size = LittleEndian(file, 8, 8);
        // Only the last bucket can be short: with 16,777,217 bytes, bucket 1 holds a single byte.
        uint64_t bucketSize = std::min<uint64_t>(CLZ4Codec::FILE_BUCKET_SIZE,
                                                 size - i * CLZ4Codec::FILE_BUCKET_SIZE);
        Bytes c(16, 0);
        std::memcpy(c.data(), "LZ4e", 4);
        for (int k = 0; k < 4; ++k) {
            c[4 + k] = static_cast<unsigned char>(bucketSize >> (8 * k));
            // The length field counts the 16 header bytes as well as the payload.
            c[8 + k] = static_cast<unsigned char>((to - from + 16) >> (8 * k));
        }
        c.insert(c.end(), file.begin() + static_cast<long>(from), file.begin() + static_cast<long>(to));
        c.resize(c.size() + 16);
        TCodecBuffer out;
        EXPECT_TRUE(CLZ4Codec::LZ4Decompress<false>(c.data(), c.size() - 16, out.p, out.n));
        // After a failed decode the bucket is empty, so the caller's comparison with the raw data
        // fails too instead of reading a null pointer.
        return out.p ? out.ToBytes(out.n) : Bytes();
    }
};

TEST(LZ4PackedFile, BucketsOfSixteenMebibytes)
{
    TTempDir dir;
    // No bucket, exactly one full bucket, and one byte more, which needs a second bucket.
    for (uint64_t size : {uint64_t{0}, uint64_t{16777216}, uint64_t{16777217}}) {
        SCOPED_TRACE(size);
        // A repeated random block: one long match, so 16 MiB compress quickly.
        Bytes block = RandomBytes(4099, 13), raw(size);
        for (size_t i = 0; i < raw.size(); ++i) raw[i] = block[i % block.size()];
        WriteWholeFile(dir / "raw.bin", raw);
        FILE* source = std::fopen((dir / "raw.bin").c_str(), "rb");
        ASSERT_NE(source, nullptr);
        const std::wstring target = (dir / "data.packed.lz4").wstring();
        // Removed so that the log read below can only come from this pass.
        std::remove((dir / "data.packed.lz4.log").c_str());
        EXPECT_TRUE(CLZ4Codec::LZ4CompressAndSaveFromFile<false>(target, source, size, 6));
        std::fclose(source);

        TPackedLZ4 packed{ReadWholeFile(dir / "data.packed.lz4"), (size + 16777215) / 16777216};
        ASSERT_GE(packed.file.size(), 32u);
        // The first header field counts the header and the payloads but not the offset table, so 8
        // bytes per bucket are added to get the file size.
        EXPECT_EQ(LittleEndian(packed.file, 0, 8) + 8 * packed.buckets, packed.file.size());
        EXPECT_EQ(LittleEndian(packed.file, 8, 8), size);
        EXPECT_EQ(LittleEndian(packed.file, 16, 8), 16777216u);
        EXPECT_EQ(LittleEndian(packed.file, 24, 2), 6u);
        EXPECT_EQ(std::memcmp(packed.file.data() + 28, "LZ4e", 4), 0);
        Bytes back;
        for (uint64_t b = 0; b < packed.buckets; ++b) {
            Bytes bucket = packed.Bucket(b);
            back.insert(back.end(), bucket.begin(), bucket.end());
        }
        EXPECT_TRUE(back == raw);
        if (size == 0) {
            EXPECT_EQ(packed.file.size(), 32u);
            EXPECT_FALSE(std::filesystem::exists(dir / "data.packed.lz4.log"));
        } else {
            Bytes log = ReadWholeFile(dir / "data.packed.lz4.log");
            std::string line(log.begin(), log.end());
            // The log begins with the line of the last bucket, so for two buckets no line for
            // bucket 0 comes before it. The ratio's value depends on the compressor and is left
            // out of the comparison.
            std::string expected = "Compressed bucket " + std::to_string(packed.buckets - 1) +
                                   ". Packed " + std::to_string(size) + " of " +
                                   std::to_string(size) + " (100%). Compression ratio ";
            EXPECT_EQ(line.substr(0, expected.size()), expected);
            EXPECT_EQ(line.back(), '\n');
        }
    }
}

TEST(LZ4PackedFile, ShortSourceFailsAndKeepsThePreviousFile)
{
    TTempDir dir;
    EXPECT_FALSE(ConvertShortSourceOverEarlierFile(
        dir, "data.packed.lz4", [](const std::wstring& name, FILE* source) {
            return CLZ4Codec::LZ4CompressAndSaveFromFile<false>(name, source, 2000, 0);
        }));
    EXPECT_EQ(ReadWholeFile(dir / "data.packed.lz4"), (Bytes{1, 2, 3}));
    // The progress line reaches 100% although the conversion fails, so a complete log does not
    // prove that the target was replaced.
    Bytes log = ReadWholeFile(dir / "data.packed.lz4.log");
    EXPECT_EQ(std::string(log.begin(), log.end()).substr(0, 47),
              "Compressed bucket 0. Packed 2000 of 2000 (100%)");
    EXPECT_EQ(EntriesOf(dir), 3) << "no temporary file is left behind";
}

TEST(LZ4SavedFile, RoundTripAndBackupOfThePreviousFile)
{
    TTempDir dir;
    const std::wstring name = (dir / "reg.lz4").wstring();
    Bytes first = LineData(5000), second = LineData(7000);
    ASSERT_TRUE(CLZ4Codec::LZ4CompressAndSave<false>(first.data(), first.size(), name));
    ASSERT_TRUE(CLZ4Codec::LZ4CompressAndSave<false>(second.data(), second.size(), name));
    // The two inputs differ in length, so a backup holding the wrong generation cannot pass as the
    // right one.
    for (auto [file, expected] : {std::pair{"reg.lz4", &second}, std::pair{"reg.lz4.BAK", &first}}) {
        SCOPED_TRACE(file);
        Bytes packed = ReadWholeFile(dir / file);
        EXPECT_EQ(LittleEndian(packed, 0, 4), CLZ4Codec::MAGIC_EXTENDED);
        Bytes back;
        TCodecBuffer out;
        ASSERT_TRUE(DecompressInto(packed, back, out));
        EXPECT_TRUE(back == *expected);
    }
}

TEST(LZ4SavedFile, UnwritablePlaceFailsWithoutAFile)
{
    TTempDir dir;
    Bytes data = LineData(100);
    // The parent directory does not exist, and saving must fail rather than create it.
    EXPECT_FALSE(CLZ4Codec::LZ4CompressAndSave<false>(data.data(), data.size(),
                                                      (dir / "missing" / "reg.lz4").wstring()));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
