#pragma once
// CLZ4Codec: LZ4 block sequences inside the program's own container headers.
//
// Containers (little-endian):
//   "LZ4 "  plain: u32 uncompressed size, u32 total size (header included), u32 0, sequences
//   "LZ4e"  extended: the same header; long matches may reach 16,777,215 bytes back
//   "LZ4" + '2': plain sequences, uncompressed size at offset 12 (read only)
//   "lz4 "  chunked: one plain container per chunk, compressed on one thread each
// Buffers are malloc-compatible: a null output pointer makes a function allocate, it may
// reallocate or free the buffer it was given, and the caller frees what it receives.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class CLZ4Codec {
public:
    // Match finder: 65536 lists of earlier input positions, chosen by a hash of the four
    // bytes at a position.
    struct LZ4Map;

    static constexpr uint32_t MAGIC_PLAIN = 0x20345A4C;     // "LZ4 "
    static constexpr uint32_t MAGIC_EXTENDED = 0x65345A4C;  // "LZ4e"
    static constexpr uint32_t MAGIC_CHUNKED = 0x20347A6C;   // "lz4 "
    static constexpr uint32_t MAGIC_CHUNKED_E = 0x65347A6C; // "lz4e"
    static constexpr size_t HEADER_SIZE = 16;
    static constexpr size_t CHUNKED_HEADER_SIZE = 32;
    static constexpr uint64_t LARGEST_INPUT = 0xFFFFFFFFull;
    // Inputs of this size and more may be split over threads.
    static constexpr uint64_t MULTITHREAD_THRESHOLD = 2097152;
    // Bucket size of the bucketed ".packed.lz4" file.
    static constexpr uint64_t FILE_BUCKET_SIZE = 16777216;

    // Size of the output buffer the compressor allocates (and that a caller's buffer must
    // have): the worst case of a container holding only literals.
    static size_t LZ4CompressBound(size_t nLength);

    // Compresses the input into one container.
    //   bShrink   reallocate the output to its final size
    //   nFormat   0 plain "LZ4 ", 1 extended "LZ4e"
    //   bMaySplit inputs of 2 MiB or more go to LZ4CompressMultithreaded when at least two
    //             CPUs are usable
    // bReserved1 and bReserved4 hold places for forms no caller asks for: false in every
    // instance, here and in the other entry points, and read by no body.
    template <bool bReserved1, bool bShrink, int nFormat, bool bReserved4, bool bMaySplit>
    static bool LZ4Compress(const void* pInput, size_t nLength, unsigned char*& pOutput,
                            size_t& nOutputLength);

    // Unpacks any container form into the output; nOutputLength receives the uncompressed
    // size. A damaged or truncated container gives false; an output buffer allocated here is
    // then freed and the pointer set to null.
    template <bool bReserved1>
    static bool LZ4Decompress(const void* pInput, size_t nLength, unsigned char*& pOutput,
                              size_t& nOutputLength);

    // Splits the input into one chunk per usable CPU, compresses the chunks on threads and
    // joins them into a chunked container. On entry nOutputLength is the capacity of a
    // caller's buffer. nFormat is the chunks' format byte; the other switches are not read.
    template <bool bReserved1, bool bReserved2, int nFormat, bool bReserved4>
    static bool LZ4CompressMultithreaded(const void* pInput, size_t nLength,
                                         unsigned char*& pOutput, size_t& nOutputLength);

    // Compresses one chunk: the extended format for a nonzero format byte, else plain.
    static bool LZ4CompressThreadProc(const unsigned char* pChunk, size_t nLength,
                                      unsigned char*& pOutput, size_t& nOutputLength,
                                      unsigned char byFormat);

    // Unpacks a chunked container. On entry nOutputLength is the capacity of a caller's
    // buffer; a damaged chunk frees the output and clears the pointer and the length.
    template <bool bReserved1>
    static bool LZ4DecompressMultithreaded(const void* pInput, size_t nLength,
                                           unsigned char*& pOutput, size_t& nOutputLength);

    // Writes the data as one extended container to the file.
    template <bool bReserved1>
    static bool LZ4CompressAndSave(const void* pData, size_t nSize, const std::wstring& wsFile);

    // Converts nSize bytes of an open raw file (read from its current position) into the
    // bucketed LZ4 file, writing a progress line to wsFile + ".log" after every bucket.
    template <bool bReserved1>
    static bool LZ4CompressAndSaveFromFile(const std::wstring& wsFile, FILE* pSource,
                                           uint64_t nSize, uint16_t nFlags);

    // How an input is cut into chunks for nCPUs threads: the chunk size (a multiple of 16)
    // and the number of chunks made.
    struct TChunkPlan {
        size_t m_nChunkSize = 0;
        size_t m_nChunks = 0;
    };
    static TChunkPlan PlanChunks(size_t nLength, uint64_t nCPUs);
};
