/*
 * Gives the codecs their file access, processor count and messages on Linux, and a writer that
 * replaces a file only once the new one is complete. Wide names pass through NarrowFileName before
 * they reach the system. The writer fills a ".new" file, remembers the first failure in m_bFailed,
 * and ends in Commit, which swaps the files by renaming, or in Abandon, which deletes the work
 * file.
 */
#include "chess/registers/codec_platform.h"

#include <sched.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>

namespace CodecPlatform {

std::string NarrowFileName(const std::wstring& wsName)
{
    std::string s;
    s.reserve(wsName.size());
    for (wchar_t wc : wsName) {
        auto c = static_cast<uint32_t>(wc);
        // Surrogate halves and values past the Unicode range have no UTF-8 form and become U+FFFD,
        // so different malformed names can give the same result.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two-byte form: U+0142 becomes C5 82.
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (c >> 18));
            s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

FILE* OpenFile(const std::wstring& wsName, const char* szMode)
{
    return std::fopen(NarrowFileName(wsName).c_str(), szMode);
}

bool RemoveFile(const std::wstring& wsName)
{
    return std::remove(NarrowFileName(wsName).c_str()) == 0;
}

bool FileExists(const std::wstring& wsName)
{
    struct stat st {};
    // A directory or device of that name counts as no file.
    return ::stat(NarrowFileName(wsName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

uint64_t UsableCPUs()
{
    // 0 means not yet counted. Threads that race here each count and store for themselves, so
    // relaxed order is enough; a later change of the affinity is not noticed.
    static std::atomic<uint64_t> s_nCached{0};
    uint64_t n = s_nCached.load(std::memory_order_relaxed);
    if (n != 0) return n;
    cpu_set_t set;
    CPU_ZERO(&set);
    n = sched_getaffinity(0, sizeof(set), &set) == 0 ? static_cast<uint64_t>(CPU_COUNT(&set)) : 1;
    if (n == 0) n = 1;
    s_nCached.store(n, std::memory_order_relaxed);
    return n;
}

void ShowMessage(const std::wstring& wsText, const std::wstring& wsCaption)
{
    std::cerr << NarrowFileName(wsCaption) << ": " << NarrowFileName(wsText) << '\n';
}

bool IsLanguagePolish()
{
    return false;
}

namespace {

// Moves an existing file aside to name + ".BAK", deleting an older backup of that name first;
// when the backup name is still taken, a number 1, 2, ... is appended to it.
bool MoveToBackup(const std::wstring& wsName, std::wstring& wsBackup)
{
    wsBackup.clear();
    // True with an empty wsBackup means there was nothing to move; Commit then has nothing to put
    // back.
    if (!FileExists(wsName)) return true;
    std::wstring wsBak = wsName + L".BAK";
    if (FileExists(wsBak)) RemoveFile(wsBak);
    for (unsigned n = 1; FileExists(wsBak) && n < 10000; ++n)
        wsBak = wsName + L".BAK" + std::to_wstring(n);
    if (FileExists(wsBak)) return false;
    if (std::rename(NarrowFileName(wsName).c_str(), NarrowFileName(wsBak).c_str()) != 0)
        return false;
    wsBackup = wsBak;
    return true;
}

}  // namespace

CSafeFileWriter::CSafeFileWriter(const std::wstring& wsTarget)
    : m_wsTarget(wsTarget), m_wsTemporary(wsTarget + L".new")
{
    m_pFile = OpenFile(m_wsTemporary, "wb");
    m_bFailed = m_pFile == nullptr;
}

CSafeFileWriter::~CSafeFileWriter()
{
    // After a Commit the file pointer is null, so this deletes nothing.
    Abandon();
}

bool CSafeFileWriter::Write(const void* pData, size_t nBytes)
{
    if (m_bFailed || m_pFile == nullptr) return false;
    // True means the bytes were accepted by stdio; a full disk may show only at the flush or close
    // in Commit.
    if (nBytes != 0 && std::fwrite(pData, 1, nBytes, m_pFile) != nBytes) m_bFailed = true;
    return !m_bFailed;
}

bool CSafeFileWriter::WriteZeros(uint64_t nBytes)
{
    static const unsigned char s_arZeros[4096] = {};
    while (nBytes > 0 && !m_bFailed) {
        // 10000 bytes go out as 4096, 4096 and 1808.
        size_t n = nBytes < sizeof(s_arZeros) ? static_cast<size_t>(nBytes) : sizeof(s_arZeros);
        Write(s_arZeros, n);
        nBytes -= n;
    }
    return !m_bFailed;
}

bool CSafeFileWriter::WriteAt(uint64_t nOffset, const void* pData, size_t nBytes)
{
    if (m_bFailed || m_pFile == nullptr) return false;
    if (fseeko(m_pFile, static_cast<off_t>(nOffset), SEEK_SET) != 0) {
        m_bFailed = true;
        return false;
    }
    // The position stays behind these bytes, so a following Write continues from there, not from
    // the old end.
    return Write(pData, nBytes);
}

bool CSafeFileWriter::Commit()
{
    if (m_pFile == nullptr) return false;
    bool bOk = !m_bFailed && std::fflush(m_pFile) == 0;
    // fclose stands first so that it runs even after a failed flush; the other order would leak
    // the handle.
    bOk = std::fclose(m_pFile) == 0 && bOk;
    m_pFile = nullptr;
    if (!bOk) {
        RemoveFile(m_wsTemporary);
        return false;
    }
    std::wstring wsBackup;
    if (!MoveToBackup(m_wsTarget, wsBackup)) {
        RemoveFile(m_wsTemporary);
        return false;
    }
    if (std::rename(NarrowFileName(m_wsTemporary).c_str(), NarrowFileName(m_wsTarget).c_str()) !=
        0) {
        // The old file is already aside at this point, so it is renamed back before giving up.
        if (!wsBackup.empty())
            std::rename(NarrowFileName(wsBackup).c_str(), NarrowFileName(m_wsTarget).c_str());
        RemoveFile(m_wsTemporary);
        return false;
    }
    return true;
}

void CSafeFileWriter::Abandon()
{
    if (m_pFile != nullptr) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
        RemoveFile(m_wsTemporary);
    }
    m_bFailed = true;
}

}  // namespace CodecPlatform
