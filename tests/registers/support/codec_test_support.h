#pragma once
// Helpers shared by the codec tests: byte vectors, temporary files and malloc'ed buffers.

#include <sched.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "chess/util/cpu_count.h"

using Bytes = std::vector<unsigned char>;

// A malloc'ed codec output freed at scope exit.
struct TCodecBuffer {
    unsigned char* p = nullptr;
    size_t n = 0;
    ~TCodecBuffer() { std::free(p); }
    Bytes ToBytes(size_t nCount) const { return Bytes(p, p + nCount); }
};

inline Bytes RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& c : b) c = static_cast<unsigned char>(rng());
    return b;
}

// A copy of the bytes with one byte changed.
inline Bytes WithByte(Bytes b, size_t at, unsigned char value)
{
    b.at(at) = value;
    return b;
}

inline Bytes ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::filesystem::path& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline uint64_t LittleEndian(const Bytes& b, size_t offset, int width)
{
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = v << 8 | b.at(offset + static_cast<size_t>(i));
    return v;
}

// A fresh directory under the system's temporary directory, removed at scope exit.
struct TTempDir {
    std::filesystem::path m_path;
    TTempDir()
    {
        std::random_device rd;
        m_path = std::filesystem::temp_directory_path() /
                 ("tarnwick-codec-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~TTempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
};

// Runs a conversion from a raw file of 1000 bytes over an earlier file {1, 2, 3} of the target's
// name; the conversion asks the source for more than it holds. Returns the conversion's answer.
template <typename TConvert>
bool ConvertShortSourceOverEarlierFile(const TTempDir& dir, const std::string& target,
                                       TConvert&& convert)
{
    WriteWholeFile(dir / "raw.bin", Bytes(1000, 7));
    WriteWholeFile(dir / target, Bytes{1, 2, 3});
    std::FILE* source = std::fopen((dir / "raw.bin").c_str(), "rb");
    if (source == nullptr) return true;
    const bool converted = convert((dir / target).wstring(), source);
    std::fclose(source);
    return converted;
}

inline long EntriesOf(const TTempDir& dir)
{
    return static_cast<long>(std::distance(std::filesystem::directory_iterator(dir.m_path),
                                           std::filesystem::directory_iterator()));
}

// Narrows the calling thread, and the threads it starts, to the first n CPUs of its affinity
// mask for the span of a test, and refreshes the program's cached count of usable CPUs, which
// the compressor reads; the mask and the count come back at scope exit. A thread allowed fewer
// CPUs keeps them all: Count() says how many the test has.
class TUsableCpus {
public:
    explicit TUsableCpus(unsigned n)
    {
        CPU_ZERO(&m_saved);
        sched_getaffinity(0, sizeof m_saved, &m_saved);
        cpu_set_t narrow;
        CPU_ZERO(&narrow);
        for (unsigned cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < n; ++cpu)
            if (CPU_ISSET(cpu, &m_saved)) {
                CPU_SET(cpu, &narrow);
                ++kept;
            }
        sched_setaffinity(0, sizeof narrow, &narrow);
        m_nCount = GetCPUs(false, false);
    }
    ~TUsableCpus()
    {
        sched_setaffinity(0, sizeof m_saved, &m_saved);
        GetCPUs(false, false);
    }
    TUsableCpus(const TUsableCpus&) = delete;
    TUsableCpus& operator=(const TUsableCpus&) = delete;
    uint64_t Count() const { return m_nCount; }

private:
    cpu_set_t m_saved;
    uint64_t m_nCount = 0;
};
