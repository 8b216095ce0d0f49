/*
 * Builds the new content in a ".new" file beside the target and renames it into place in Commit. A
 * failed write sets m_bFailed, which makes later writes and the commit fail as well. A writer
 * destroyed without Commit deletes its work file.
 */
#include "chess/registers/codecs/codec_platform.h"

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "chess/util/files.h"

namespace CodecPlatform {

CSafeFileWriter::CSafeFileWriter(const std::wstring& wsTarget)
    : m_wsTarget(wsTarget), m_wsTemporary(wsTarget + L".new")
{
    m_pFile = _wfopen(m_wsTemporary.c_str(), L"wb");
    m_bFailed = m_pFile == nullptr;
}

CSafeFileWriter::~CSafeFileWriter()
{
    Abandon();
}

bool CSafeFileWriter::Write(const void* pData, size_t nBytes)
{
    if (m_bFailed || m_pFile == nullptr) return false;
    if (nBytes != 0 && std::fwrite(pData, 1, nBytes, m_pFile) != nBytes) m_bFailed = true;
    return !m_bFailed;
}

bool CSafeFileWriter::WriteZeros(uint64_t nBytes)
{
    static const unsigned char s_arZeros[4096] = {};
    while (nBytes > 0 && !m_bFailed) {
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
    return Write(pData, nBytes);
}

bool CSafeFileWriter::Commit()
{
    if (m_pFile == nullptr) return false;
    bool bOk = !m_bFailed && std::fflush(m_pFile) == 0;
    bOk = std::fclose(m_pFile) == 0 && bOk;
    m_pFile = nullptr;
    // The writer is spent from here on: WriteZeros tests only this flag and would otherwise report
    // success with no file open.
    m_bFailed = true;
    if (!bOk) {
        DeleteFile(m_wsTemporary.c_str());
        return false;
    }
    MakeBackup(m_wsTarget, true);
    // The backup step's result is judged by whether the target is gone; if it still exists, no
    // rename is tried. Unlike std::rename, _wrename is read here as true on success.
    if (FileExists(m_wsTarget) || !_wrename(m_wsTemporary.c_str(), m_wsTarget.c_str())) {
        // The old file could not be moved aside, or the new one not into its place: put the
        // backup back where it was.
        const std::wstring wsBackup = m_wsTarget + L".BAK";
        // Restores only into an empty place, so a target that never moved is not touched.
        if (!FileExists(m_wsTarget) && FileExists(wsBackup))
            _wrename(wsBackup.c_str(), m_wsTarget.c_str());
        DeleteFile(m_wsTemporary.c_str());
        return false;
    }
    return true;
}

void CSafeFileWriter::Abandon()
{
    if (m_pFile != nullptr) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
        DeleteFile(m_wsTemporary.c_str());
    }
    m_bFailed = true;
}

}  // namespace CodecPlatform
