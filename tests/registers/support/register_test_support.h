#pragma once
// Keys and registers for the register tests.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "chess/registers/temporary/combined_map.h"
#include "chess/registers/temporary/register_keys.h"
#include "chess/util/options.h"

using TKey = TChessboardRegisterItem__<false>;

// A distinct key for every seed: kings on a8 and h1, a white rook on rank 2 chosen by the
// seed's low three bits, white pawns on ranks 3 to 7 where the remaining bits are set.
inline TKey MakeKey(uint64_t seed)
{
    TKey key{};
    key.m_arBoard[56] = 0x81;
    key.m_arBoard[7] = 0x41;
    key.m_arBoard[8 + seed % 8] = 0x48;
    uint64_t rest = seed / 8;
    for (int i = 0; rest != 0 && i < 40; ++i, rest >>= 1)
        if (rest & 1) key.m_arBoard[16 + i] = 0x42;
    return key;
}

// n distinct keys whose hashes fall into the given bucket of a table of `buckets` slots.
inline std::vector<TKey> KeysInBucket(uint32_t bucket, uint32_t buckets, size_t n)
{
    std::vector<TKey> keys;
    for (uint32_t seed = 0; keys.size() < n; ++seed) {
        TKey key = MakeKey(seed);
        if ((TRegisterCombinedMap::GetHash(key.m_arBoard) & (buckets - 1)) == bucket) keys.push_back(key);
    }
    return keys;
}

// Whole files as bytes.
inline std::vector<unsigned char> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}
