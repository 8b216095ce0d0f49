#include "chess/registers/temporary/tmpreg_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "chess/board/core/chessboard.h"
#include "chess/board/core/chessboard_id.h"
#include "chess/problems/problem.h"
#include "chess/registers/temporary/aggregated_register.h"
#include "chess/registers/temporary/bucket_pools.h"
#include "chess/registers/codecs/lz4_codec.h"
#include "chess/util/files.h"
#include "chess/util/gui_service.h"
#include "chess/util/ini_file.h"
#include "chess/util/memory_info.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

int32_t g_lSaveTmpRegisterSizeMB = 10;
bool g_bSaveTmpRegisterCompress = true;
std::atomic<bool> g_bSearchProblemsPending{false};
TTmpRegCommandServices g_tmpRegCommandServices;

namespace {

const wchar_t* const REGISTER_DIR = L"SavedTmpRegisterData/";
constexpr uint64_t MB = 1048576;

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const wchar_t* CurrentDir()
{
    if (g_wszCurrentDir.load() == nullptr) GetIniFileName();
    return g_wszCurrentDir.load();
}

// Shows a message over the given window (0: the main window); without a window it goes to
// the error stream.
int ShowMessage(const std::wstring& text, const wchar_t* caption, int type,
                unsigned long parentWindow = 0)
{
    try {
        return MessageBoxWxW(parentWindow != 0 ? parentWindow : hMainWindow.load(), text.c_str(),
                             caption, type);
    } catch (const std::runtime_error&) {
        std::cerr << wstring2string(text) << '\n';
        return IDCANCEL;
    }
}

// A name given by a problem file: a plain file name inside the register directory (the
// directory may be written before it). Empty when the name is not acceptable.
std::wstring ResolveProblemFileName(const std::wstring& name)
{
    if (!TProblem::IsAcceptablePinnedRegisterName(name)) return {};
    std::wstring plain = name;
    const std::wstring dir = REGISTER_DIR;
    if (plain.compare(0, dir.size(), dir) == 0) plain.erase(0, dir.size());
    return std::wstring(CurrentDir()) + dir + plain;
}

// Opens a register file for reading: a regular file only (no device, pipe or directory),
// without following a link when the name came from a problem file. Null on failure; size
// receives the file's size.
std::FILE* OpenRegisterFile(const std::wstring& path, bool noLinks, uint64_t& size)
{
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (noLinks ? O_NOFOLLOW : 0);
    const int fd = ::open(wstring2string(path).c_str(), flags);
    if (fd < 0) return nullptr;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    size = (uint64_t)info.st_size;
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) ::close(fd);
    return file;
}

// The top level of a register file: the largest odd number not above the stipulation.
int TopLevel(const TProblem* problem)
{
    const int plies = problem->m_nHalfMoves;
    return plies % 2 == 1 ? plies : plies - 1;
}

// Writes the register into the open file (compressed when asked and possible); its messages
// go over the parent window. Returns the result code and the level at which the size limit
// cut the file (0 when none).
uint8_t WriteRegister(std::FILE* file, TProblem* problem, uint64_t sizeMB, bool bCompress,
                      bool bAutoSave, unsigned long parent, int& cutLevel)
{
    TAggregatedTemporaryChessboardRegister& reg = problem->m_tempRegister;
    const uint64_t limit = sizeMB * MB;
    const int top = TopLevel(problem);
    uint8_t result = 1;
    cutLevel = 0;
    if (bCompress) {
        const uint64_t bufferSize = std::min(GetRAMAvailableToApp() / 4, sizeMB * 5 * MB);
        std::unique_ptr<unsigned char, decltype(&std::free)> buffer(
            bufferSize != 0 ? static_cast<unsigned char*>(std::malloc(bufferSize)) : nullptr,
            &std::free);
        if (!buffer) {
            if (!bAutoSave)
                ShowMessage(L"Compression will be skipped - not enough memory to allocate buffer.",
                            LangWarningCaption(), 64, parent);
            result = TMPREG_SAVED_UNCOMPRESSED;
        } else {
            uint64_t size = 0;
            for (int level = top; level >= 1; level -= 2)
                if (!reg.SaveExact<true>(buffer.get(), bufferSize, size, (int16_t)level)) {
                    cutLevel = level;
                    break;
                }
            unsigned char* packed = nullptr;
            size_t packedSize = 0;
            if (size != 0 &&
                !CLZ4Codec::LZ4Compress<false, true, 0, false, true>(buffer.get(), size, packed,
                                                                      packedSize)) {
                if (!bAutoSave)
                    ShowMessage(L"Compression will be skipped - not enough memory to allocate "
                                L"buffer.",
                                LangWarningCaption(), 64, parent);
                result = TMPREG_SAVED_UNCOMPRESSED;
                cutLevel = 0;
            } else {
                buffer.reset();
                std::unique_ptr<unsigned char, decltype(&std::free)> owned(packed, &std::free);
                if (packedSize != 0 && std::fwrite(packed, 1, packedSize, file) != packedSize)
                    throw std::string("Cannot write to file");
                return result;
            }
        }
    }
    uint64_t size = 0;
    for (int level = top; level >= 1; level -= 2)
        if (!reg.SaveExact<false>(file, limit, size, (int16_t)level)) {
            cutLevel = level;
            break;
        }
    return result;
}

// Removes carriage returns and line feeds, so that a value cannot start a line of its own in
// the ini file (the writer refuses a value that holds one). A '[' stays: the value stands after
// "Key=" on its key's line, and only a line that begins with '[' opens a section.
std::wstring IniValue(std::wstring value)
{
    std::erase(value, L'\r');
    std::erase(value, L'\n');
    return value;
}

}  // namespace

std::wstring GetDefaultTempRegFileName(TProblem* problem)
{
    const TChessboardId id(problem->GetChessboard()->m_arBoard);
    return std::wstring(CurrentDir()) + REGISTER_DIR + string2wstring(id.ToString6()) + L".tmpReg";
}

uint32_t GetTempRegBucketCount(const TProblem* problem)
{
    return TProblem::TempRegisterBucketCount(problem->m_nHalfMoves);
}

bool IsTmpRegProblemRunning(const TProblem* problem)
{
    if (g_tmpRegCommandServices.m_pfnIsProblemRunning)
        return g_tmpRegCommandServices.m_pfnIsProblemRunning(problem->m_nId);
    return problem->m_bInSolve.load();
}

uint8_t SaveTempRegAs(uint64_t parentWindow, TProblem* problem, const std::wstring& path, bool bCompress,
                      bool bAutoSave)
{
    // A negative size has no meaning (the dialogs accept none; only a hand-edited options.ini
    // gives one) and would give a negative byte limit and buffer size: it counts as 0.
    const uint64_t sizeMB = (uint64_t)std::max<int64_t>(
        0, bAutoSave ? (int64_t)g_nAutoSaveMB : (int64_t)g_lSaveTmpRegisterSizeMB);
    // The bytes go to a file of their own first: a failed save leaves the old file (and
    // its backup) as they were.
    const std::wstring work = path + L".part";
    const unsigned long parent = (unsigned long)parentWindow;
    std::FILE* file = _wfopen(work.c_str(), L"wb");
    if (file == nullptr) {
        if (!bAutoSave) {
            // The program never creates the register folder (it comes with the installation),
            // so a missing one is named after the failure's own text: the path alone would not
            // tell the user why a file in a plain folder cannot be opened.
            std::wstring text = LangTmpRegErrorOpeningForWrite() + path;
            const std::wstring folder = path.substr(0, path.find_last_of(L'/') + 1);
            struct stat st;
            if (!folder.empty() && ::stat(wstring2string(folder).c_str(), &st) != 0)
                text += L"\n\n" + folder + LangFolderDoesNotExist();
            ShowMessage(text, LangInformationCaption(), 64, parent);
        }
        return 0;
    }
    uint8_t result = 0;
    int cutLevel = 0;
    bool written = false;
    try {
        result = WriteRegister(file, problem, sizeMB, bCompress, bAutoSave, parent, cutLevel);
        written = std::fflush(file) == 0 && std::ferror(file) == 0;
    } catch (const std::string&) {
    } catch (const std::wstring&) {
    }
    // A close that fails lost bytes too.
    written = std::fclose(file) == 0 && written;
    if (written) {
        // A save the user asks for keeps the file it replaces as its backup, as every file the
        // program overwrites is kept: a register saved over another one by mistake can still be
        // had back. (The autosave keeps its own previous file aside instead.)
        if (!bAutoSave) MakeBackup(path, true);
        written = __WRename(work, path, 10);
    }
    if (!written) {
        DeleteFile(work.c_str());
        if (!bAutoSave) ShowMessage(LangTmpRegErrorWriting() + path, LangInformationCaption(), 64, parent);
        return 0;
    }
    if (bAutoSave) return result;
    std::wstring text = LangTmpRegFileCreated() + path;
    if (cutLevel != 0)
        text += LangTmpRegFittedFrom() + std::to_wstring((problem->m_nHalfMoves + 1) / 2) +
                LangTmpRegFittedTo() + std::to_wstring(cutLevel / 2 + 1) + L".";
    ShowMessage(text, LangInformationCaption(), 64, parent);
    return result;
}

namespace {

// The problem's default register file, or the one the user picks in the dialog (empty when
// none is picked).
std::wstring ChooseRegisterFile(TProblem* problem, bool bAskName,
                                std::wstring (*dialog)(const wchar_t* ext))
{
    if (!bAskName) return GetDefaultTempRegFileName(problem);
    return dialog ? dialog(L"tmpReg") : std::wstring();
}

}  // namespace

bool SaveTemporaryRegister(TProblem* problem, bool bAskName, bool bPin)
{
    // A paused analysis may be saved.
    if (IsTmpRegProblemRunning(problem) && problem->m_nStopLevel.load() != 1) {
        ShowMessage(LangTmpRegAnalysisPendingSave(), LangInformationCaption(), 64);
        return false;
    }
    if (g_tmpRegCommandServices.m_pfnSaveDialog && g_tmpRegCommandServices.m_pfnSaveDialog() == IDCANCEL)
        return false;
    const std::wstring path =
        ChooseRegisterFile(problem, bAskName, g_tmpRegCommandServices.m_pfnSaveFileName);
    if (path.empty()) return false;
    if (FileExists(path) &&
        ShowMessage(LangTmpRegFileExistsOverwrite(), LangQuestionCaption(), 33) != IDOK)
        return false;
    const bool ok = SaveTempRegAs(hMainWindow.load(), problem, path, g_bSaveTmpRegisterCompress, false) != 0;
    // The name is kept relative to the current directory when it lies in the register
    // directory: the problem-file reader accepts a pinned register only as a name inside that
    // directory, and would drop a full path when the problem file is read again.
    if (ok && bPin) {
        const std::wstring dir = std::wstring(CurrentDir()) + REGISTER_DIR;
        problem->m_wstrPinnedTmpReg =
            path.compare(0, dir.size(), dir) == 0 ? REGISTER_DIR + path.substr(dir.size()) : path;
        problem->m_nPinnedTmpRegSize = g_lSaveTmpRegisterSizeMB;
        if (g_tmpRegCommandServices.m_pfnUpdateMenuVisibility)
            g_tmpRegCommandServices.m_pfnUpdateMenuVisibility();
        InvalidateMainWindow(false);
    }
    return ok;
}

void UnpinTmpReg(TProblem* problem)
{
    if (problem->m_wstrPinnedTmpReg.empty()) return;
    const std::wstring question = L"Are you sure you want to unpin file\n" +
                                  problem->m_wstrPinnedTmpReg + L"\nfrom current problem?";
    if (ShowMessage(question, LangQuestionCaption(), 36) != IDYES) return;
    problem->m_wstrPinnedTmpReg.clear();
    problem->m_nPinnedTmpRegSize = 0;
    if (g_tmpRegCommandServices.m_pfnUpdateMenuVisibility)
        g_tmpRegCommandServices.m_pfnUpdateMenuVisibility();
    InvalidateMainWindow(false);
}

void ClearTmpReg(TProblem* problem)
{
    if (IsTmpRegProblemRunning(problem) &&
        ShowMessage(LangTmpRegAnalysisPendingClear(), LangQuestionCaption(), 33) != IDOK)
        return;
    problem->m_tempRegister.clear(0);
    problem->ClearNodesAnalyzed();
    ReleaseUnusedRegisterMemory();
}

bool LoadTmpReg(TProblem* problem, bool bAskName)
{
    if (IsTmpRegProblemRunning(problem)) {
        ShowMessage(LangTmpRegAnalysisPending(), LangInformationCaption(), 64);
        return false;
    }
    const std::wstring path =
        ChooseRegisterFile(problem, bAskName, g_tmpRegCommandServices.m_pfnOpenFileName);
    if (path.empty()) return false;
    UpdateProgressInfo(LangTmpRegLoadingFile());
    InvalidateMainWindow(false);
    HandlePendingMessages();
    LoadTmpRegFile(problem, path, false);
    return true;
}

void LoadTmpRegFile(TProblem* problem, const std::wstring& path, bool bQuiet)
{
    // The read commands refuse while the problem's analysis runs (LoadTmpReg); the quiet load
    // of a pinned file reads it also into a running analysis: the resizing and every insert
    // take the register's locks as the search's own inserts do.
    // A relative name comes from a problem file: only a plain name inside the directory.
    const bool fromProblem = path.empty() || path.front() != L'/';
    const std::wstring resolved = fromProblem ? ResolveProblemFileName(path) : path;
    uint64_t fileSize = 0;
    std::FILE* file = resolved.empty() ? nullptr : OpenRegisterFile(resolved, fromProblem, fileSize);
    if (file == nullptr) {
        ShowMessage(LangTmpRegErrorOpeningForRead() + path, LangInformationCaption(), 64);
        return;
    }
    // The file is closed on every way out.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
    TAggregatedTemporaryChessboardRegister& reg = problem->m_tempRegister;
    TAggregatedTemporaryChessboardRegister::Statistics stats;
    bool valid;
    // A file of any size is read: a plain one record by record, the full register pruning
    // what does not fit (the deepest levels come first), a compressed one bounded by the reader
    // before it allocates.
    try {
        const bool tmpReg32 = ExtFromFileNameToUpper(resolved) == "TMPREG32";
        const uint32_t buckets = GetTempRegBucketCount(problem);
        using TKeyOld = TChessboardRegisterItem__<false>;
        using TKeyNew = TChessboardRegisterItem__<true>;
        if (tmpReg32)
            valid = g_bLogToFileTmpRegLoad ? reg.Load<true, TKeyOld>(file, buckets, fileSize, &stats)
                                           : reg.Load<false, TKeyOld>(file, buckets, fileSize, &stats);
        else
            valid = g_bLogToFileTmpRegLoad ? reg.Load<true, TKeyNew>(file, buckets, fileSize, &stats)
                                           : reg.Load<false, TKeyNew>(file, buckets, fileSize, &stats);
    } catch (const std::string& error) {
        // What was loaded before the error stays.
        ShowMessage(LangTmpRegErrorReading() + path + L"\n\n" + string2wstring(error),
                    LangInformationCaption(), 64);
        return;
    } catch (const std::wstring&) {
        ShowMessage(LangTmpRegErrorReading() + path, LangInformationCaption(), 64);
        return;
    }
    std::wstring report = (valid ? LangTmpRegFileRead() : LangTmpRegFileReadWithErrors()) + path;
    if (!bQuiet) {
        UpdateProgressInfo(L"");
        InvalidateMainWindow(false);
        HandlePendingMessages();
    }
    if (!valid) {
        report += LangTmpRegInvalidPositions();
        bQuiet = false;
    }
    report += L"\n\n" + stats.ToWString();
    if (g_bClearRegisterOnStartSolving && problem->m_wstrPinnedTmpReg.empty())
        report += LangTmpRegClearOnStartIsOn();
    if (!bQuiet) ShowMessage(report, LangInformationCaption(), valid ? 64 : 48);
}

// ---- autosave ---------------------------------------------------------------------------

void TAggregatedTemporaryChessboardRegister::VerifyAutoSave()
{
    TProblem* problem = m_pProblem;
    // A negative period or size, which only a hand-edited options.ini can give (the options
    // dialog refuses them), switches autosave off as 0 does: taken as written, a negative
    // period would autosave at every emptying of the register (the time since the last
    // autosave always exceeds it), and a negative size would save against a negative limit.
    if (problem == nullptr || g_nAutoSaveMinutes <= 0 || g_nAutoSaveMB <= 0 || !problem->m_bInSolve)
        return;
    const int64_t now = SteadyMs();
    if (now - problem->m_nLastAutoSaveMs.load() <= (int64_t)g_nAutoSaveMinutes * 60000) return;
    // The previous autosave is moved aside only when the new one is complete.
    const std::wstring work = GetAutoSavePendingFileName(), target = GetAutoSaveFileName();
    if (SaveTempRegAs(0, problem, work, true, true) != 0) {
        RenameAutoSaveFileNameToBak(false);
        __WRename(work, target, 10);
    }
    problem->m_nLastAutoSaveMs = SteadyMs();
    SaveAutoSaveInfoToIni(problem, target + L".ini", GetAutoSaveCPFileName());
}

void TAggregatedTemporaryChessboardRegister::SaveAutoSaveInfoToIni(TProblem* problem,
                                                                   const std::wstring& iniFile,
                                                                   const std::wstring& problemFile)
{
    const TChessboard* board = problem->GetChessboard();
    char buffer[128];
    const std::string placement(buffer, (size_t)TChessboard::GetFENCodeFromBoard(buffer, board->m_arBoard));
    const int moves = board->m_nTaskPlies / 2 + 1;
    const int hybrid = problem->m_nHybridBruteForce;
    const bool bruteForce = problem->m_bBruteForce != 0;
    const int allSolutions =
        hybrid > 1 || bruteForce || (problem->m_nOptions & PO_ALLSOLUTIONS) != 0 ? 1 : 0;
    auto write = [&](const wchar_t* key, const std::wstring& value) {
        WritePrivateProfileString(L"AutoSave", key, IniValue(value), iniFile);
    };
    write(L"FEN", string2wstring(placement));
    write(L"Stipulation", std::to_wstring(moves));
    write(L"Description", problem->m_wstrDescription);
    write(L"HybridBruteForce", std::to_wstring(hybrid));
    write(L"BruteForce", hybrid != 0 || bruteForce ? L"1" : L"0");
    write(L"AllSolutions", std::to_wstring(allSolutions));
    write(L"MaxMemRatioForPrecalculatedData", std::to_wstring(g_nMaxMemRatioForPrecalculatedData));
    write(L"MaxMemRatioPerProblem", std::to_wstring(g_nMaxMemRatioPerProblem));
    write(L"ProcessId", std::to_wstring((unsigned)getpid()));
    write(L"ProcessFileName", GetProcessFileName((int)getpid()));
    if (hybrid == 0 && !bruteForce) {
        write(L"HeuristicsOnStartString", problem->m_strHeuristicsOnStart.empty()
                                              ? std::wstring(L"none")
                                              : string2wstring(problem->m_strHeuristicsOnStart));
        write(L"HeuristicsOnStart", std::to_wstring(problem->m_nHeuristicsOnStart));
        write(L"HeuristicsOnStartSelectedByUser",
              std::to_wstring(problem->m_nHeuristicsOnStartSelectedByUser));
    }
    if (problemFile.empty()) return;
    std::FILE* file = _wfopen(problemFile.c_str(), L"wt");
    if (file == nullptr) return;
    const char* mode = hybrid != 0 ? "HybridBruteForce"
                       : bruteForce ? "BruteForce"
                       : allSolutions == 1 ? "AllSolutions"
                                           : "";
    std::fprintf(file, "1 #%d %s\n", moves, mode);
    std::fputs("{", file);
    std::fprintf(file, "  FEN: %s\n", placement.c_str());
    std::fputs("}\n", file);
    std::fclose(file);
}
