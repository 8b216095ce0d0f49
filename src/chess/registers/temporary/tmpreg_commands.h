#pragma once
// The user's commands on a problem's temporary register (save, save as, save and pin, read,
// read from, clear, unpin), the writer and reader of register files behind them, and the
// default file names. Register files live in "SavedTmpRegisterData/" of the current
// directory, which the program does not create.
//
// A register file named by a problem (its pinned file) is taken only as a plain file name
// inside that directory, opened without following links and only as a regular file, and read
// whatever its size (the register keeps what fits). It is loaded quietly whenever its problem
// becomes the current one, also while that problem is being solved: the load takes the
// register's locks as the search's own inserts do.

#include <cstdint>
#include <string>

class TProblem;

// Size limit of a saved file in MB and the compress switch, as the save dialog leaves them.
extern int32_t g_lSaveTmpRegisterSizeMB;
extern bool g_bSaveTmpRegisterCompress;

// What the commands take from the window and from engine control. Unset entries: the save
// dialog is taken as confirmed with the current settings, no file is chosen, a problem runs
// while its solve runs (its in-Solve flag), and there is no menu to refresh.
struct TTmpRegCommandServices {
    // The modal save dialog (size limit and compress switch, stored into the globals above);
    // 2 when cancelled.
    int (*m_pfnSaveDialog)() = nullptr;
    // Save and open dialogs for files of the extension; empty when cancelled.
    std::wstring (*m_pfnSaveFileName)(const wchar_t* ext) = nullptr;
    std::wstring (*m_pfnOpenFileName)(const wchar_t* ext) = nullptr;
    // Whether the problem with the id is among the problems being solved.
    bool (*m_pfnIsProblemRunning)(int32_t id) = nullptr;
    void (*m_pfnUpdateMenuVisibility)() = nullptr;
};
extern TTmpRegCommandServices g_tmpRegCommandServices;

// Result of SaveTempRegAs when compression was asked for but the file was written plain.
constexpr uint8_t TMPREG_SAVED_UNCOMPRESSED = 0xFF;

// The current directory + "SavedTmpRegisterData/" + the id text of the problem's own board
// + ".tmpReg".
std::wstring GetDefaultTempRegFileName(TProblem* problem);
// The bucket count of the problem's tables for a solve or a load.
uint32_t GetTempRegBucketCount(const TProblem* problem);
// Whether the problem is being solved.
bool IsTmpRegProblemRunning(const TProblem* problem);

bool SaveTemporaryRegister(TProblem* problem, bool bAskName, bool bPin);
void UnpinTmpReg(TProblem* problem);
void ClearTmpReg(TProblem* problem);
bool LoadTmpReg(TProblem* problem, bool bAskName);
// Loads a register file into the problem's register and reports what was read (quietly only
// when all records were valid). A relative path is a name given by a problem file.
void LoadTmpRegFile(TProblem* problem, const std::wstring& path, bool bQuiet);
// Writes the register to the path: 0 failure (reported unless bAutoSave), 1 done,
// TMPREG_SAVED_UNCOMPRESSED. The file is written under a temporary name and replaces the old
// one (kept as ".BAK" for the user's saves) only when every byte reached the disk.
uint8_t SaveTempRegAs(uint64_t parentWindow, TProblem* problem, const std::wstring& path,
                      bool bCompress, bool bAutoSave);
