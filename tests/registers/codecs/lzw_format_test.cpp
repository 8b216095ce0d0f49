// The random-access LZW format: the static dictionaries, the coding of one bucket, the
// KwKwK case, and what the coder refuses.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "chess/registers/codecs/random_access_lzw.h"
#include "registers/support/codec_test_support.h"

namespace {

using RandomAccessLZWBuffer::CRandomAccessLZWBuffer;
using TWriter16 = CRandomAccessLZWBuffer<uint16_t, 16384, 0, 1, false, 0>;
using TWriter8 = CRandomAccessLZWBuffer<uint8_t, 16384, 0, 1, false, 0>;
using TReader16Small = CRandomAccessLZWBuffer<uint16_t, 8192, 0, 8, true, 0>;

// Returns the word's place in the sorted static dictionary, or -1 if it is absent. Each successful
// lookup also checks that place against the code stored for the word, so the tables below test
// both the order and the numbering.
template <typename TBuffer, typename T>
int64_t CodeOf(TBuffer& buffer, std::vector<T> word)
{
    uint32_t pos = 0;
    const auto& d = *buffer.m_pStaticDictionary;
    if (!d.FindWord(word.data(), static_cast<uint32_t>(word.size()), pos)) return -1;
    EXPECT_EQ(d.Code(d.m_arSorted[pos]), pos) << "a static word's code is its place in the order";
    return pos;
}

// Bits are taken from the lowest of each byte upwards, and the first one read becomes the lowest
// of the result. In the bytes 07 00 20 (hex), the 11 bits from bit 0 give 7, and those from bit 11
// have only bit 21 set, which gives 1024.
uint32_t ReadBits(const unsigned char* p, uint64_t bit, uint32_t width)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < width; ++i, ++bit) v |= ((p[bit / 8] >> (bit % 8)) & 1u) << i;
    return v;
}

TEST(LZWDictionary, FullTwoByteDictionaryOrdersRunsOfAllOnesFirst)
{
    // Codes 0 to 127 are the runs of 1 to 128 all-ones elements, and 0 is code 128. Each value v
    // from 1 to 20 then takes two codes, alone and followed by all ones: v is 129 + 2(v - 1), so 5
    // is 137 and {5, F} is 138. From 21 on there is one code per value, up to 1171 for 1023.
    // Together that is 128 + 1024 + 20 = 1172 words.
    TWriter16 buffer(false);
    constexpr uint16_t F = 65535;
    EXPECT_EQ(buffer.m_pStaticDictionary->m_nWords, 1172u);
    EXPECT_EQ(buffer.m_pStaticDictionary->m_nWidth, 11u);
    struct Case {
        std::vector<uint16_t> word;
        int64_t code;
    } cases[] = {{{F}, 0},         {std::vector<uint16_t>(128, F), 127},
                 {{0}, 128},       {{1}, 129},
                 {{1, F}, 130},    {{5}, 137},
                 {{5, F}, 138},    {{20, F}, 168},
                 {{21}, 169},      {{1023}, 1171},
                 {{21, F}, -1},    {std::vector<uint16_t>(129, F), -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CodeOf(buffer, c.word), c.code);
    }
}

TEST(LZWDictionary, FullOneByteDictionaryOrdersAllOnesLast)
{
    // Here all ones is the ordinary value 255 and sorts after the others. The 256 single values,
    // 20 pairs for 1 to 20 and 127 longer runs of 255 make 403 words, with the runs of 2 to 128
    // elements at codes 276 to 402.
    TWriter8 buffer(false);
    EXPECT_EQ(buffer.m_pStaticDictionary->m_nWords, 403u);
    EXPECT_EQ(buffer.m_pStaticDictionary->m_nWidth, 9u);
    struct Case {
        std::vector<uint8_t> word;
        int64_t code;
    } cases[] = {{{0}, 0},     {{1, 255}, 2},   {{20, 255}, 40},
                 {{21}, 41},   {{254}, 274},    {{255}, 275},
                 {{255, 255}, 276}, {std::vector<uint8_t>(128, 255), 402}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CodeOf(buffer, c.word), c.code);
    }
}

TEST(LZWDictionary, SimpleDictionariesHoldTheSingleValues)
{
    TWriter16 two(true);
    TWriter8 one(true);
    // 1024 words would fit in 10 bits, but the first word added while coding gets code 1024, which
    // needs 11. In the same way 256 words need 9 bits, not 8.
    EXPECT_EQ(two.m_pStaticDictionary->m_nWords, 1024u);
    EXPECT_EQ(two.m_pStaticDictionary->m_nWidth, 11u);
    EXPECT_EQ(one.m_pStaticDictionary->m_nWords, 256u);
    EXPECT_EQ(one.m_pStaticDictionary->m_nWidth, 9u);
    EXPECT_EQ(CodeOf(two, std::vector<uint16_t>{1023}), 1023);
    EXPECT_EQ(CodeOf(two, std::vector<uint16_t>{65535}), -1);
}

TEST(LZWDictionary, OneByteWordsStopAt255Elements)
{
    TWriter8 buffer(true);
    auto& d = *buffer.m_arSlots[0].m_pDictionary;
    // Words are added to the slot's own dictionary, which must first be filled from the static
    // one. It starts with 256 words, so the count of 257 below shows that the refused word was not
    // entered.
    d.CopyFrom(*buffer.m_pStaticDictionary, true, true);
    std::vector<uint8_t> word(255, 9);
    // The length passed is that of the prefix, without the element appended to it: 254 makes a
    // word of 255 elements, which is accepted, and 255 would make one of 256.
    EXPECT_TRUE(d.AddWord<false>(word.data(), 254, 9, 0));
    EXPECT_FALSE(d.AddWord<false>(word.data(), 255, 9, 0));
    EXPECT_EQ(d.m_nWords, 257u);
}

// A bucket of equal values codes as words of growing length: (v), (v, v), (v, v, v), ...,
// each new word taking the next code; 181 codes of 11 bits cover 16,384 elements.
TEST(LZWBucket, EqualValuesCodeAsGrowingWords)
{
    TWriter16 buffer(true);
    std::vector<uint16_t> values(16384, 700);
    ASSERT_TRUE(buffer.LZWCompress(values.size(), values.data(), false, 0, 0, 1));
    const unsigned char* coded = buffer.m_pData + buffer.BucketOffset(0);
    // Words of 1 to 180 elements cover 16,290 of them, leaving 94 for the 181st code. 181 x 11 =
    // 1,991 bits, which round up to 249 bytes. A word of L elements, from two on, has code 1024 +
    // L - 2, hence 1024 + 92 for the last.
    EXPECT_EQ(buffer.BucketEnd(0) - buffer.BucketOffset(0), 249u);
    EXPECT_EQ(ReadBits(coded, 0, 11), 700u);
    EXPECT_EQ(ReadBits(coded, 11, 11), 1024u);
    EXPECT_EQ(ReadBits(coded, 22, 11), 1025u);
    EXPECT_EQ(ReadBits(coded, 180 * 11, 11), 1024u + 92);  // the last word holds 94 elements
    for (uint64_t i : {0u, 1u, 2u, 5000u, 16383u}) EXPECT_EQ(buffer.Get(i, false), 700u);
}

// The decoder meets a code equal to the number of words before it has that word: it is the
// previous word followed by its own first element.
TEST(LZWBucket, KwKwKCodeDecodesToPreviousWordAndItsFirstElement)
{
    TWriter16 buffer(true);
    unsigned char coded[4] = {};
    coded[0] = 7;                                  // code 7, bits 0-10
    // The second code starts at bit 3 of this byte, so its low five bits go here and the other six
    // into the next byte. For 1024 that gives 0 and 32.
    coded[1] = static_cast<unsigned char>(1024 << 3);  // code 1024, bits 11-21
    coded[2] = static_cast<unsigned char>(1024 >> 5);
    // Two codes are enough for the three wanted elements: the first gives one, the second two.
    uint32_t n = buffer.DecompressBucket<true, false>(3, coded, 3, 16384, buffer.m_arSlots[0]);
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(std::vector<uint16_t>(buffer.m_arSlots[0].m_pElements.get(),
                                    buffer.m_arSlots[0].m_pElements.get() + 3),
              (std::vector<uint16_t>{7, 7, 7}));
}

TEST(LZWBucket, DamagedCodesAreRefused)
{
    TWriter16 buffer(true);
    struct Case {
        const char* name;
        std::vector<unsigned char> coded;
        uint32_t wanted, bucketCount;
    } cases[] = {
        {"first code beyond the dictionary", {0xFF, 0x07}, 1, 16384},
        {"code beyond the next word", {7, 1025 << 3 & 0xFF, 1025 >> 5}, 3, 16384},
        {"stream ends early", {7, 0}, 3, 16384},
        {"words run past the bucket", {7, 1024 << 3 & 0xFF, 1024 >> 5}, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Zero elements is how the decoder reports failure. The cases share one slot, so what a
        // failed decode leaves there must not affect the next.
        uint32_t n = buffer.DecompressBucket<true, false>(c.wanted, c.coded.data(), c.coded.size(),
                                                          c.bucketCount, buffer.m_arSlots[0]);
        EXPECT_EQ(n, 0u);
    }
}

TEST(LZWCompress, LastBucketHoldsTheRemainder)
{
    TWriter16 buffer(true);
    // 40,000 is two full buckets and 7,232 elements. 32,768 is exactly two, and the last must then
    // count as full, not as an empty remainder.
    for (auto [n, last] : {std::pair{40000u, 7232u}, std::pair{32768u, 16384u}}) {
        SCOPED_TRACE(n);
        std::vector<uint16_t> values(n);
        for (uint32_t i = 0; i < n; ++i) values[i] = static_cast<uint16_t>(i / 100 % 7);
        ASSERT_TRUE(buffer.LZWCompress(n, values.data(), false, 0, 0, 1));
        EXPECT_EQ(buffer.BucketElementCount(buffer.m_nBuckets - 1), last);
        EXPECT_EQ(buffer.Get(n - 1, false), values[n - 1]);
    }
}

TEST(LZWCompress, RefusesIncompressibleDataAndUncodableValues)
{
    std::mt19937 rng(5);
    std::vector<uint16_t> noise(40000);
    // Each value is below 1024 and so has a code; the refusal is due to the coded size alone.
    for (auto& v : noise) v = static_cast<uint16_t>(rng() % 1024);
    TWriter16 simple(true), full(false);
    EXPECT_FALSE(simple.LZWCompress(noise.size(), noise.data(), false, 0, 0, 1));
    EXPECT_EQ(simple.m_pData, nullptr);

    struct Case {
        const char* name;
        TWriter16* buffer;
        uint16_t value;
        bool accepted;
    } cases[] = {{"all ones, simple", &simple, 0xFFFF, false},
                 {"all ones, full", &full, 0xFFFF, true},
                 {"1024, simple", &simple, 1024, false},
                 {"1024, full", &full, 1024, false},
                 {"1023, simple", &simple, 1023, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> values(100, 3);
        values[50] = c.value;
        EXPECT_EQ(c.buffer->LZWCompress(values.size(), values.data(), false, 0, 0, 1), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(c.buffer->Get(50, false), c.value);
        }
    }
}

}  // namespace
