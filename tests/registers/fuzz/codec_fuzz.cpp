// libFuzzer target for the codecs' decoders: LZ4 containers of every form and packed LZW
// files. Built against the engine library by the TARNWICK_BUILD_FUZZ option, which the fuzz
// preset turns on (clang, with the address and undefined-behaviour sanitizers), and run by
// scripts/fuzz-smoke.sh on a copy of tests/registers/fixtures (never on the fixtures folder
// itself, which libFuzzer would fill with new inputs).
//
// The first input byte picks the decoder; the rest is the file.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chess/registers/codecs/lz4_codec.h"
#include "chess/registers/codecs/random_access_lzw.h"

namespace {

void FuzzLZ4(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> input(data, data + size);
    input.resize(size + 16);  // the callers' spare bytes
    unsigned char* out = nullptr;
    size_t n = 0;
    if (CLZ4Codec::LZ4Decompress<false>(input.data(), size, out, n)) {
        volatile unsigned char sink = n ? out[n - 1] : 0;
        (void)sink;
    }
    std::free(out);
}

template <typename TBuffer>
void FuzzLZW(const uint8_t* data, size_t size, bool simple, bool disk)
{
    static const std::string path = "/tmp/codec_fuzz_" + std::to_string(getpid()) + ".lzw";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    TBuffer buffer(simple);
    if (!buffer.Load(std::wstring(path.begin(), path.end()), disk)) return;
    for (uint32_t b = 0; b < buffer.m_nBuckets && b < 64; ++b) {
        try {
            buffer.Get(static_cast<uint64_t>(b) * buffer.GetBucketSizeParam(), true);
        } catch (const std::string&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    using namespace RandomAccessLZWBuffer;
    const uint8_t mode = data[0];
    ++data;
    --size;
    switch (mode % 6) {
    case 0:
    case 1: FuzzLZ4(data, size); break;
    case 2: FuzzLZW<CRandomAccessLZWBuffer<uint16_t, 16384, 0, 8, true, 0>>(data, size, true, mode & 8); break;
    case 3: FuzzLZW<CRandomAccessLZWBuffer<uint16_t, 8192, 0, 8, true, 0>>(data, size, false, mode & 8); break;
    case 4: FuzzLZW<CRandomAccessLZWBuffer<uint8_t, 16384, 0, 8, true, 0>>(data, size, false, mode & 8); break;
    case 5: FuzzLZW<CRandomAccessLZWBuffer<uint8_t, 8192, 0, 8, true, 0>>(data, size, true, mode & 8); break;
    }
    return 0;
}
