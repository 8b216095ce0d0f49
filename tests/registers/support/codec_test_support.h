#pragma once
// Helpers shared by the codec tests: byte vectors, temporary files and malloc'ed buffers.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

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
