#pragma once
// Safe file writing and bounded retries for the compression codecs.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

namespace CodecPlatform {

// Writes a file through a temporary file next to it. Every write is checked; Commit closes
// the temporary file, checks the close, moves an existing file of the target name to its
// ".BAK" name (an older backup of that name is deleted first) and renames the temporary file
// to the target. When anything fails the temporary file is removed and the old file stays
// where it was, so a failed save never loses the previous file.
class CSafeFileWriter {
public:
    explicit CSafeFileWriter(const std::wstring& wsTarget);
    ~CSafeFileWriter();
    CSafeFileWriter(const CSafeFileWriter&) = delete;
    CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;

    bool IsOpen() const { return m_pFile != nullptr; }
    // Writes all bytes; false (and the writer failed) on a short write.
    bool Write(const void* pData, size_t nBytes);
    // Writes nBytes zero bytes.
    bool WriteZeros(uint64_t nBytes);
    // Writes at an absolute offset of the temporary file.
    bool WriteAt(uint64_t nOffset, const void* pData, size_t nBytes);
    // Finishes the file as described above; true when the target now holds the new file.
    bool Commit();
    // Drops the temporary file; the target is untouched.
    void Abandon();

    std::wstring m_wsTarget;
    std::wstring m_wsTemporary;
    FILE* m_pFile = nullptr;
    bool m_bFailed = false;
};

// Runs tryOnce until it returns true, at most nAttempts times, waiting between attempts.
// An exception thrown by an attempt counts as a failed attempt. False when every attempt
// failed: callers report that instead of waiting forever.
template <typename TAttempt>
bool RetryBounded(unsigned nAttempts, std::chrono::milliseconds wait, TAttempt&& tryOnce)
{
    for (unsigned i = 0; i < nAttempts; ++i) {
        try {
            if (tryOnce()) return true;
        } catch (...) {
        }
        if (i + 1 < nAttempts) std::this_thread::sleep_for(wait);
    }
    return false;
}

}  // namespace CodecPlatform
