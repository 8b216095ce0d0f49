#pragma once
// File, directory and process functions used instead of calling the file system directly.
// None of them throws or shows anything: each reports failure by its result and the caller
// decides what to tell the user. Wide paths are converted to UTF-8 before the C library
// sees them.

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

// Cached answers of dirExistsCached, kept for the life of the process.
extern std::map<std::wstring, bool> g_mapDirExistsCached;
extern std::recursive_mutex g_csDirExistsCached;
// The program's process file name; nothing assigns it.
extern std::wstring g_sProcessName;

bool FileExists(const char* path);
bool FileExists(const wchar_t* path);
bool FileExists(const std::wstring& path);
bool dirExists(const std::string& path);
bool dirExists(const std::wstring& path);
bool FileNameDirExists(const char* path);
bool FileNameDirExists(const wchar_t* path);
uint64_t FileSize(const std::wstring& path);  // 0 when missing
bool DeleteFile(const char* path);
bool DeleteFile(const wchar_t* path);
bool _wrename(const wchar_t* from, const wchar_t* to);
bool MoveFile(const wchar_t* from, const wchar_t* to);
// The same for narrow (UTF-8) names, taken byte for byte.
bool MoveFile(const std::string& from, const std::string& to);
bool CreateDirectory(const wchar_t* path);

// Opens a file by a wide name with C-library modes ("rt", "wb", ...); null on failure.
FILE* _wfopen(const wchar_t* name, const wchar_t* mode);
// Reads the whole file into a heap buffer (malloc'ed) of the file size plus extra bytes,
// reallocating a buffer that is null or too small; size receives the file size. True only
// when the whole, non-empty file was read; on allocation failure the buffer stays as it was.
bool ReadFile(const wchar_t* name, char*& buffer, uint64_t& size, uint64_t extra);
// Replaces the file with the bytes; true when all were written and the file closed cleanly.
bool SaveFile(const wchar_t* name, const void* data, uint64_t length);
bool CreateNewEmptyFile(const char* name);
// Creates, for writing, the file that is to take the place of the path, under a name beside it
// that no other file has, and fills temp with that name; -1 when it cannot be made. Its mode is
// the one that a file opened with "w" is created with, 0666 less the process's umask. The
// kernel applies the umask itself at the creation: reading it here would mean setting it for a
// moment, and a file that another thread creates in that moment would get the wrong mode.
int CreateFileBeside(const std::string& path, std::string& temp);

// Moves an existing file to name + ".BAK" before it is rewritten. With deleteOldBackup that
// backup is removed first; otherwise an occupied backup name is followed by the first free
// number 1, 2, 3, ...
void MakeBackup(const std::string& name, bool deleteOldBackup);
void MakeBackup(const std::wstring& name, bool deleteOldBackup);
// Renames, retrying up to retries times; before retry k it waits k * 100 ms.
void __Rename(const std::string& from, const std::string& to, uint32_t retries);
bool __WRename(const std::wstring& from, const std::wstring& to, uint32_t retries);

// Joins with exactly one '/'.
std::wstring PathConcat(const std::wstring& directory, const std::wstring& name);
// The text after the last '.' of the path, in capitals (ASCII letters), or empty.
std::string ExtFromFileNameToUpper(const std::wstring& path);
// Length of the current directory when it fits into size (copied with its terminator),
// else length + 1 with the buffer left alone. Throws when the directory cannot be asked.
uint32_t GetCurrentDirectory(uint32_t size, wchar_t* buffer);
std::wstring GetResourcesDirectory();
bool dirExistsCached(const std::wstring& path);

// Autosave files of the temporary registers, below the current directory.
std::wstring GetAutoSaveFileName();
std::wstring GetAutoSavePendingFileName();
std::wstring GetAutoSaveCPFileName();
// The process id stored in the autosave record, 0 when missing.
int GetAutoSaveProcessId();
// Moves the autosave file to its ".BAK" name; with onlyIfOwn only when this process wrote it.
void RenameAutoSaveFileNameToBak(bool onlyIfOwn);
std::wstring GetProcessFileName(int processId);
bool IsProcessRunning(int processId);

// Rewrites a file of bytes as a file of 16-bit little-endian values (each byte widened with a
// zero high byte), in blocks of 16 MiB; the input is kept under tempName during the work and
// removed at the end. False when a step fails (the input then stays under tempName).
bool ConvertBitDataDetailsToShort(const std::wstring& name, const std::wstring& tempName);

// Writes "UTF-8\n\n" and the text to the first free "./tmp/<name><n>.cp" ("...cpx" with the
// flag), creating "./tmp"; stores the chosen path into name. Refuses (false) a name that is
// empty or has a directory part or "..".
bool CreateTextFileInTempDir(std::wstring& name, const std::wstring* text, bool flag);
