// The LZ4 container codec: exact container bytes for small inputs, round trips, the extended
// form's long and far matches, cross-checks with liblz4, and refusal of damaged containers.

#include "chess/registers/codecs/lz4_codec.h"

#include <gtest/gtest.h>
#include <lz4.h>

#include <cstring>
#include <string>

#include "registers/support/codec_test_support.h"

namespace {

// Format 0 writes the plain container and 1 the extended one. The call stands in extra parentheses
// because the macro would otherwise split its arguments at the template's commas.
template <int nFormat>
Bytes Compress(const Bytes& in)
{
    TCodecBuffer out;
    EXPECT_TRUE((CLZ4Codec::LZ4Compress<false, true, nFormat, false, false>(in.data(), in.size(),
                                                                            out.p, out.n)));
    return out.ToBytes(out.n);
}

// Decodes with 16 spare bytes after the input, as the callers provide them.
bool Decompress(const Bytes& container, Bytes& result)
{
    Bytes padded = container;
    padded.resize(container.size() + 16);
    TCodecBuffer out;
    // The length passed leaves out the spare bytes, so they never count as input. On refusal the
    // caller's result keeps its old value.
    bool ok = CLZ4Codec::LZ4Decompress<false>(padded.data(), container.size(), out.p, out.n);
    if (ok) result = out.ToBytes(out.n);
    if (!ok) {
        EXPECT_EQ(out.p, nullptr) << "a refused container leaves nothing allocated";
    }
    return ok;
}

Bytes Header(const char* magic, uint32_t size, uint32_t total)
{
    // Both numbers are stored low byte first: the unpacked size at 4 and the whole container's
    // length, these 16 bytes included, at 8. A size of 70032 becomes 90 11 01 00.
    Bytes h(16, 0);
    std::memcpy(h.data(), magic, 4);
    for (int i = 0; i < 4; ++i) {
        h[4 + i] = static_cast<unsigned char>(size >> (8 * i));
        h[8 + i] = static_cast<unsigned char>(total >> (8 * i));
    }
    return h;
}

TEST(LZ4Container, EmptyInputIsHeaderAndOneToken)
{
    // The total is 0x11 = 17: the header and one token that announces neither literals nor a
    // match.
    Bytes expected = {0x4C, 0x5A, 0x34, 0x20, 0, 0, 0, 0, 0x11, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Compress<0>({}), expected);
}

TEST(LZ4Container, HundredZerosSkipCloseCandidatesAndCapShortDistances)
{
    // The low nibble of a token is the match length minus 4, and 15 means that more bytes are
    // added: 15 + 0x41 + 4 = 84. The output grows 4 + 4 + 8 + 84 = 100, and the total 0x1F is 16 +
    // 15 bytes of sequences.
    Bytes expected = {0x4C, 0x5A, 0x34, 0x20, 0x64, 0, 0, 0, 0x1F, 0, 0, 0, 0, 0, 0, 0,
                      0x40, 0, 0, 0, 0, 0x04, 0,   // four literals, match of 4 at distance 4
                      0x04, 0x08, 0,               // match of 8 at distance 8
                      0x0F, 0x10, 0, 0x41,         // match of 84 at distance 16
                      0x00};                       // empty final sequence
    EXPECT_EQ(Compress<0>(Bytes(100, 0)), expected);
}

TEST(LZ4Container, LiteralRunLengthsUseContinuationBytes)
{
    // Up to 14 literals fit in the high nibble. From 15 on, bytes are added until one is below
    // 255, so 270 = 15 + 255 + 0 needs a closing zero byte and 271 ends in 1.
    struct Case {
        size_t n;
        Bytes expectedHead;  // token and continuation bytes
    } cases[] = {{1, {0x10}}, {4, {0x40}}, {14, {0xE0}}, {15, {0xF0, 0x00}},
                 {270, {0xF0, 0xFF, 0x00}}, {271, {0xF0, 0xFF, 0x01}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        Bytes in = RandomBytes(c.n, 7);  // short random data holds no repeated four bytes
        Bytes out = Compress<0>(in);
        ASSERT_EQ(out.size(), 16 + c.expectedHead.size() + c.n);
        EXPECT_EQ(Bytes(out.begin() + 16, out.begin() + 16 + c.expectedHead.size()),
                  c.expectedHead);
        EXPECT_EQ(Bytes(out.end() - c.n, out.end()), in);
    }
}

// Input whose only repetition is a copy of nMatch bytes placed nDistance bytes after the
// original; the bytes around it are random.
Bytes WithOneMatch(size_t nDistance, size_t nMatch)
{
    // The copy must not overlap its source, so nMatch may not exceed nDistance. The 8 bytes at the
    // end keep the match from running up to the end of the input.
    Bytes in = RandomBytes(nDistance + nMatch + 8, 11);
    std::memcpy(in.data() + nDistance, in.data(), nMatch);
    return in;
}

TEST(LZ4Container, ExtendedFormCodesLongAndFarMatches)
{
    // X holds the length minus 19 in its low seven bits: 145 gives 126, while 146 gives 127, which
    // calls for a continuation byte, here 0. The top bit marks a three-byte offset, so 20 far is
    // 0x80 + 1 followed by 70000 = 0x011170, low byte first.
    struct Case {
        const char* name;
        size_t distance, length;
        Bytes matchBytes;  // the bytes after the literals: X, continuation, offset
    } cases[] = {
        {"145 near", 1000, 145, {126, 0xE8, 0x03}},
        {"146 near", 1000, 146, {127, 0x00, 0xE8, 0x03}},
        {"20 far", 70000, 20, {0x81, 0x70, 0x11, 0x01}},
        {"146 far", 70000, 146, {0xFF, 0x00, 0x70, 0x11, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes in = WithOneMatch(c.distance, c.length);
        Bytes out = Compress<1>(in);
        EXPECT_EQ(LittleEndian(out, 0, 4), CLZ4Codec::MAGIC_EXTENDED);
        // token with literal nibble 15, the literal continuation, the literals, then the match
        size_t litCont = (c.distance - 15) / 255 + 1;
        // No match exists before the copy, so the literals number exactly c.distance. For 1000
        // that takes 985 / 255 + 1 = 4 continuation bytes and the match starts at 16 + 1 + 4 +
        // 1000 = 1021.
        size_t at = 16 + 1 + litCont + c.distance;
        EXPECT_EQ(out[16] & 0x0F, 0x0F);
        EXPECT_EQ(Bytes(out.begin() + at, out.begin() + at + c.matchBytes.size()), c.matchBytes);
        Bytes back;
        ASSERT_TRUE(Decompress(out, back));
        EXPECT_EQ(back, in);
    }
}

TEST(LZ4Container, FarMatchShorterThan19IsNeverChosen)
{
    // A length of 18 leaves 14 in the token's nibble, so no X byte follows that could mark the
    // offset as far. The expected size is 16 + 1 + 275 + 70026 = 70318.
    Bytes in = WithOneMatch(70000, 18);
    Bytes out = Compress<1>(in);
    // literals only: a header, a token, continuation bytes and the input itself
    EXPECT_EQ(out.size(), 16 + 1 + (in.size() - 15) / 255 + 1 + in.size());
}

TEST(LZ4Container, RoundTrips)
{
    Bytes repetitive;
    // A position number returns only after 5000 lines, about 124000 bytes, which is more than a
    // two-byte offset can span; the shorter repeats lie close together.
    for (int i = 0; repetitive.size() < 3 * 1048576; ++i) {
        std::string line = "position " + std::to_string(i % 5000) + " mates in " +
                           std::to_string(i % 7) + "\n";
        repetitive.insert(repetitive.end(), line.begin(), line.end());
    }
    Bytes sparse(200000, 0);
    for (size_t i = 0; i < sparse.size(); i += 9973) sparse[i] = static_cast<unsigned char>(i);
    // The four-byte case repeats only two bytes, less than the shortest match of 4, so it has to
    // pass through as literals.
    struct Case {
        const char* name;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"1 byte", {42}},
        {"4 bytes", {1, 2, 1, 2}},
        {"random 1 MiB", RandomBytes(1048576, 3)},
        {"repetitive 3 MiB", repetitive},
        {"sparse", sparse},
        {"far repeat", WithOneMatch(100000, 300)},
    };
    for (const Case& c : cases) {
        for (int format : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (format ? " extended" : " plain"));
            Bytes packed = format ? Compress<1>(c.data) : Compress<0>(c.data);
            EXPECT_EQ(LittleEndian(packed, 4, 4), c.data.size());
            EXPECT_EQ(LittleEndian(packed, 8, 4), packed.size());
            Bytes back;
            ASSERT_TRUE(Decompress(packed, back));
            EXPECT_TRUE(back == c.data);
        }
    }
}

TEST(LZ4Container, ExtendedFormReachesFarBack)
{
    // The plain form's offsets end at 65535, so it must store the 300 bytes again as literals. The
    // extended form needs X, one continuation and three offset bytes, which leaves room for the
    // margin of 250.
    Bytes in = WithOneMatch(100000, 300);
    EXPECT_LT(Compress<1>(in).size() + 250, Compress<0>(in).size());
}

TEST(LZ4Container, SizeAtOffset12WhenFourthByteIsTwo)
{
    Bytes plain = Compress<0>(Bytes(100, 0));
    Bytes variant = plain;
    variant[3] = '2';
    std::memset(variant.data() + 4, 0xEE, 8);  // whatever stands there is not read
    // The three bytes above this one are already zero in a plain header, so the size reads as 100.
    variant[12] = 100;
    Bytes back;
    ASSERT_TRUE(Decompress(variant, back));
    EXPECT_EQ(back, Bytes(100, 0));
}

// liblz4 serves as an independent coder: its blocks decode here, and plain containers made
// here decode with it (inputs end in unmatched bytes, as its end-of-block rules require).
TEST(LZ4Container, AgreesWithLiblz4OnPlainBlocks)
{
    Bytes text;
    for (int i = 0; i < 3000; ++i) {
        std::string s = "Kh1 Qg7# " + std::to_string(i % 37) + " ";
        text.insert(text.end(), s.begin(), s.end());
    }
    Bytes tail = RandomBytes(32, 5);
    text.insert(text.end(), tail.begin(), tail.end());
    Bytes zeros(70000, 0);
    zeros.insert(zeros.end(), tail.begin(), tail.end());
    for (const Bytes& in : {text, zeros, RandomBytes(5000, 9)}) {
        // With a buffer of LZ4_compressBound bytes the compression cannot fail for lack of room.
        Bytes block(static_cast<size_t>(LZ4_compressBound(static_cast<int>(in.size()))));
        int n = LZ4_compress_default(reinterpret_cast<const char*>(in.data()),
                                     reinterpret_cast<char*>(block.data()),
                                     static_cast<int>(in.size()), static_cast<int>(block.size()));
        ASSERT_GT(n, 0);
        // liblz4 produces a bare block, so the header is put in front here; in the other direction
        // the first 16 bytes are skipped.
        Bytes container = Header("LZ4 ", static_cast<uint32_t>(in.size()),
                                 static_cast<uint32_t>(16 + n));
        container.insert(container.end(), block.begin(), block.begin() + n);
        Bytes back;
        ASSERT_TRUE(Decompress(container, back));
        EXPECT_TRUE(back == in);

        Bytes ours = Compress<0>(in);
        // The extra room lets a block that decodes too long show up as a wrong count.
        Bytes decoded(in.size() + 64);
        int m = LZ4_decompress_safe(reinterpret_cast<const char*>(ours.data() + 16),
                                    reinterpret_cast<char*>(decoded.data()),
                                    static_cast<int>(ours.size() - 16),
                                    static_cast<int>(decoded.size()));
        ASSERT_EQ(m, static_cast<int>(in.size()));
        decoded.resize(in.size());
        EXPECT_TRUE(decoded == in);
    }
}

TEST(LZ4Container, DecodesIntoCallersBuffer)
{
    Bytes in = WithOneMatch(3000, 500);
    Bytes packed = Compress<0>(in);
    packed.resize(packed.size() + 16);
    Bytes out(in.size() + 16);
    // A pointer that is already set makes the codec write there and leave it unchanged. The
    // buffer's size is not passed in, so the caller must provide enough room; n only brings back
    // the decoded length.
    unsigned char* p = out.data();
    size_t n = 0;
    ASSERT_TRUE(CLZ4Codec::LZ4Decompress<false>(packed.data(), packed.size() - 16, p, n));
    EXPECT_EQ(p, out.data());
    EXPECT_EQ(n, in.size());
    EXPECT_TRUE(Bytes(out.begin(), out.begin() + static_cast<long>(in.size())) == in);
}

// Damaged containers are refused: never decoded to garbage, never read or written out of
// bounds (the ASan run checks the latter).
TEST(LZ4Container, RefusesDamagedContainers)
{
    Bytes good = Compress<0>(Bytes(100, 0));  // sequences: 40 0000 0000 0400 | 04 0800 | 0F 1000 41 | 00
    auto with = [&good](size_t at, unsigned char value) { return WithByte(good, at, value); };
    // The first token is at 16, its literals at 17 to 20 and its offset at 21. Cutting at 19
    // leaves two of four literals, at 22 half an offset, and at 29 a nibble of 15 without its
    // continuation. An offset of 0x40 points 64 back when only 4 bytes exist. Token 0xF0 takes the
    // zero at 17 as continuation and wants 15 literals where 13 bytes remain.
    struct Case {
        const char* name;
        Bytes data;
    } cases[] = {
        {"shorter than a header", Bytes(good.begin(), good.begin() + 10)},
        {"bad magic", with(0, 'X')},
        {"cut inside literals", Bytes(good.begin(), good.begin() + 19)},
        {"cut inside an offset", Bytes(good.begin(), good.begin() + 22)},
        {"cut inside a continuation", Bytes(good.begin(), good.begin() + 29)},
        {"offset before the output", with(21, 0x40)},
        {"offset zero", with(21, 0x00)},
        {"size larger than produced", with(4, 101)},
        {"size smaller than produced", with(4, 99)},
        {"size beyond any expansion", with(7, 0x7F)},
        {"literals past the input", with(16, 0xF0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        EXPECT_FALSE(Decompress(c.data, out));
    }
}

TEST(LZ4Container, RefusesDamagedFixtureFiles)
{
    const std::filesystem::path dir = TARNWICK_CODEC_FIXTURES;
    for (const char* name : {"truncated.lz4", "offset_before_start.lz4", "overlong_literals.lz4",
                             "chunk_overruns_container.lz4", "nested_chunked.lz4"}) {
        SCOPED_TRACE(name);
        Bytes data = ReadWholeFile(dir / name);
        // A missing or empty file would be refused as well, so without this check the test could
        // pass without reaching the damage.
        ASSERT_GE(data.size(), 16u);
        Bytes out;
        EXPECT_FALSE(Decompress(data, out));
    }
}

}  // namespace
