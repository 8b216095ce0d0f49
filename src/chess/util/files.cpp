/*
 * Wraps file-system work behind plain results: a name in either character width becomes a path in
 * PathOf, and OnPath runs most of the operations, turning exceptions into a failure value. The
 * small templates above are shared by the public overloads, and backups, autosave renames and the
 * byte widening are built on those. The autosave names need the stored current directory to be set
 * first, while the resources path asks the system at each call. Answers about directories can be
 * kept in one map guarded by its mutex.
 */
#include "chess/util/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "chess/util/ini_file.h"
#include "chess/util/string_utils.h"

namespace fs = std::filesystem;

std::map<std::wstring, bool> g_mapDirExistsCached;
std::recursive_mutex g_csDirExistsCached;
std::wstring g_sProcessName;

namespace {

// The path of a name as the C library sees it: wide names in UTF-8, narrow names byte for
// byte. A null name names nothing: it throws, and the wrapper that asked gives its failure
// result.
fs::path PathOf(const char* name)
{
    // Building a std::string from a null pointer is undefined, so null is turned into an exception
    // that OnPath can catch.
    if (name == nullptr) throw std::invalid_argument("null file name");
    return fs::path(std::string(name));
}

fs::path PathOf(const std::string& name)
{
    return fs::path(name);
}

fs::path PathOf(const wchar_t* name)
{
    return fs::path(wstring2string(name));  // a null name throws std::logic_error
}

fs::path PathOf(const std::wstring& name)
{
    return fs::path(wstring2string(name));
}

// Runs a file-system operation on the path of a name, repeating it while memory runs out (at
// once, or after yielding the processor); any other failure gives the failure result. The
// path is made inside the repeat, since its conversion allocates as the operation does: memory
// that runs out there is waited out too, and a null name gives the failure result, so that
// no wrapper throws.
template <class TName, class TOperation>
auto OnPath(const TName& name, TOperation operation, decltype(operation(fs::path())) failure,
            bool yieldFirst = false)
{
    for (;;) {
        try {
            return operation(PathOf(name));
        } catch (const std::bad_alloc&) {
            // This handler has to stand before the general one, or a passing memory shortage would
            // be returned as a failure.
            if (yieldFirst) std::this_thread::yield();
        } catch (...) {
            return failure;
        }
    }
}

// Links are followed, and a directory or device does not count as a file. The error_code overload
// makes a missing name a plain false.
template <class TName>
bool IsRegularFile(const TName& name)
{
    return OnPath(
        name,
        [](const fs::path& path) {
            std::error_code ec;
            return fs::is_regular_file(path, ec);
        },
        false);
}

template <class TName>
bool RenamePath(const TName& from, const TName& to)
{
    return OnPath(
        from,
        [&to](const fs::path& fromPath) {
            std::error_code ec;
            // The second name is converted inside the operation, so a null or a memory shortage
            // there is handled by the same loop. Nothing has been renamed at that point, which
            // makes the repeat harmless.
            fs::rename(fromPath, PathOf(to), ec);
            return !ec;
        },
        false);
}

// A directory is left alone: the library's remove takes an empty directory away as well, and
// the caller, which names a file, would be told that a file was deleted.
template <class TName>
bool RemoveFile(const TName& name)
{
    return OnPath(
        name,
        [](const fs::path& path) {
            std::error_code ec;
            if (fs::is_directory(path, ec)) return false;
            // Removing a name that does not exist sets no error but returns false, so true means
            // that something was really deleted.
            return fs::remove(path, ec) && !ec;
        },
        false);
}

template <class TName>
bool IsDirectory(const TName& name)
{
    return OnPath(
        name,
        [](const fs::path& path) {
            std::error_code ec;
            return fs::is_directory(path, ec);
        },
        false);
}

template <class TName>
bool ParentExists(const TName& name)
{
    return OnPath(
        name,
        [](const fs::path& path) {
            // Whatever kind of entry stands at the parent path counts. A name without a directory
            // part has an empty parent, which is not found.
            std::error_code ec;
            const fs::file_status status = fs::status(path.parent_path(), ec);
            return status.type() != fs::file_type::not_found &&
                   status.type() != fs::file_type::none;
        },
        false);
}

// Renames with the retry rule: before retry k it waits k * 100 ms.
template <class TName>
bool RenameWithRetries(const TName& from, const TName& to, uint32_t retries)
{
    // The first attempt is not a retry, so retries = 0 still tries once. With 10 retries the waits
    // are 0, 100, ... 900 ms, so the calling thread can sleep for 4.5 seconds in all.
    if (RenamePath(from, to)) return true;
    for (uint32_t k = 0; k < retries; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100 * k));
        if (RenamePath(from, to)) return true;
    }
    return false;
}

std::string BackupName(const std::string& name, bool deleteOldBackup)
{
    const std::string backup = name + ".BAK";
    // If the old backup cannot be removed, the search below simply goes on to a numbered name:
    // "a.cp.BAK", then "a.cp.BAK1", "a.cp.BAK2".
    if (deleteOldBackup) RemoveFile(backup);
    if (!IsRegularFile(backup)) return backup;
    for (unsigned n = 1;; ++n) {
        const std::string numbered = backup + std::to_string(n);
        if (!IsRegularFile(numbered)) return numbered;
    }
}

const wchar_t* CurrentDirOrThrow()
{
    // The pointer is loaded once, so the value tested is the value returned even if another thread
    // stores a new one.
    const wchar_t* dir = g_wszCurrentDir.load();
    if (dir == nullptr) throw std::logic_error("current directory not yet taken");
    return dir;
}

}  // namespace

bool FileExists(const char* path)
{
    return IsRegularFile(path);
}

bool FileExists(const wchar_t* path)
{
    return IsRegularFile(path);
}

bool FileExists(const std::wstring& path)
{
    return IsRegularFile(path);
}

bool dirExists(const std::string& path)
{
    return IsDirectory(path);
}

bool dirExists(const std::wstring& path)
{
    return IsDirectory(path);
}

bool FileNameDirExists(const char* path)
{
    return ParentExists(path);
}

bool FileNameDirExists(const wchar_t* path)
{
    return ParentExists(path);
}

uint64_t FileSize(const std::wstring& path)
{
    return OnPath(
        path,
        [](const fs::path& p) {
            std::error_code ec;
            const uintmax_t size = fs::file_size(p, ec);
            // An error and an empty file both give 0, so callers cannot tell them apart; ReadFile
            // refuses both.
            return ec ? uint64_t(0) : (uint64_t)size;
        },
        uint64_t(0), true);
}

bool DeleteFile(const char* path)
{
    return RemoveFile(path);
}

bool DeleteFile(const wchar_t* path)
{
    return RemoveFile(path);
}

// True means success, the reverse of the C library's rename, which returns 0 then.
bool _wrename(const wchar_t* from, const wchar_t* to)
{
    return RenamePath(from, to);
}

// An existing target file is replaced. Nothing is copied, so a move to another file system fails.
bool MoveFile(const wchar_t* from, const wchar_t* to)
{
    return _wrename(from, to);
}

bool MoveFile(const std::string& from, const std::string& to)
{
    return RenamePath(from, to);
}

bool CreateDirectory(const wchar_t* path)
{
    return OnPath(
        path,
        [](const fs::path& p) {
            std::error_code ec;
            // False also when the directory is already there, so it does not prove a failure. Only
            // the last level is created; its parent must exist.
            return fs::create_directory(p, ec) && !ec;
        },
        false);
}

FILE* _wfopen(const wchar_t* name, const wchar_t* mode)
{
    for (;;) {
        try {
            return std::fopen(wstring2string(name).c_str(), wstring2string(mode).c_str());
        } catch (const std::bad_alloc&) {
        }
    }
}

bool ReadFile(const wchar_t* name, char*& buffer, uint64_t& size, uint64_t extra)
{
    const uint64_t fileSize = FileSize(name);
    if (fileSize == 0) return false;
    if (buffer == nullptr || size < fileSize) {
        // The result goes into a separate variable because a failed realloc returns null and
        // leaves the old block allocated; storing it directly would lose the caller's buffer.
        char* block = (char*)std::realloc(buffer, fileSize + extra);
        if (block == nullptr) return false;
        buffer = block;
    }
    // On entry size is the buffer's capacity, from here on the file's size. It has already changed
    // when the open or the read below fails.
    size = fileSize;
    FILE* file = _wfopen(name, L"rb");
    if (file == nullptr) return false;
    const size_t read = std::fread(buffer, 1, size, file);
    std::fclose(file);
    // A file that became shorter after its size was taken gives a short read and so false.
    return read == size;
}

bool SaveFile(const wchar_t* name, const void* data, uint64_t length)
{
    FILE* file = _wfopen(name, L"wb");
    if (file == nullptr) return false;
    // With an item size of 1 the result counts bytes, so a length of 0 compares equal and saves an
    // empty file.
    const bool written = std::fwrite(data, 1, length, file) == length;
    // The last buffered bytes reach the file only when it is closed: a close that fails has
    // lost them, and the file is then not saved whole.
    return std::fclose(file) == 0 && written;
}

bool CreateNewEmptyFile(const char* name)
{
    // Opening with "wt" would empty an existing file, so one that is there is refused first.
    if (FileExists(name)) return false;
    FILE* file = std::fopen(name, "wt");
    if (file == nullptr) return false;
    return std::fclose(file) == 0;
}

int CreateFileBeside(const std::string& path, std::string& temp)
{
    static std::atomic<unsigned> s_nTempNumber{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The process id keeps two processes apart and the atomic counter two threads, as in
        // "a.cp.4711-0" and "a.cp.4711-1".
        temp = path + "." + std::to_string(getpid()) + "-" + std::to_string(s_nTempNumber++);
        // O_EXCL makes the test for a free name and the creation one step. O_CLOEXEC keeps the
        // descriptor out of programs started meanwhile, such as the desktop opener.
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a taken name is worth another number; other errors are returned at once with errno
        // still set. The caller owns the descriptor and the file.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void MakeBackup(const std::string& name, bool deleteOldBackup)
{
    if (!FileExists(name.c_str())) return;
    // A failed rename is not reported: the caller writes the file anew either way.
    MoveFile(name, BackupName(name, deleteOldBackup));
}

void MakeBackup(const std::wstring& name, bool deleteOldBackup)
{
    MakeBackup(wstring2string(name), deleteOldBackup);
}

// The outcome is dropped here; __WRename reports it.
void __Rename(const std::string& from, const std::string& to, uint32_t retries)
{
    RenameWithRetries(from, to, retries);
}

bool __WRename(const std::wstring& from, const std::wstring& to, uint32_t retries)
{
    return RenameWithRetries(from, to, retries);
}

std::wstring PathConcat(const std::wstring& directory, const std::wstring& name)
{
    // "a/" and "/b" give "a/b", as do "a" and "b". An empty directory gets the slash too, so ""
    // and "b" give "/b".
    const bool dirSlash = !directory.empty() && directory.back() == L'/';
    const bool nameSlash = !name.empty() && name.front() == L'/';
    if (dirSlash && nameSlash) return directory + name.substr(1);
    if (dirSlash || nameSlash) return directory + name;
    return directory + L"/" + name;
}

std::string ExtFromFileNameToUpper(const std::wstring& path)
{
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos) return {};
    std::string ext = wstring2string(path.substr(dot + 1));
    // In UTF-8 the bytes of non-ASCII characters lie outside a to z, so they pass through
    // unchanged.
    for (char& ch : ext)
        if (ch >= 'a' && ch <= 'z') ch = (char)(ch - 'a' + 'A');
    return ext;
}

uint32_t GetCurrentDirectory(uint32_t size, wchar_t* buffer)
{
    const std::wstring dir = string2wstring(fs::current_path().string());
    if (size < dir.size() + 1) return (uint32_t)dir.size() + 1;
    dir.copy(buffer, dir.size());
    buffer[dir.size()] = L'\0';
    return (uint32_t)dir.size();
}

std::wstring GetResourcesDirectory()
{
    // The first call only asks for the room needed, terminator included. For "/home" it returns 6;
    // the second call copies the text and returns 5, which trims the terminator off.
    const uint32_t length = GetCurrentDirectory(0, nullptr);
    std::wstring dir(length, L'\0');
    dir.resize(GetCurrentDirectory(length, dir.data()));
    return dir + L"/resources/";
}

bool dirExistsCached(const std::wstring& path)
{
    {
        std::lock_guard lock(g_csDirExistsCached);
        const auto it = g_mapDirExistsCached.find(path);
        if (it != g_mapDirExistsCached.end()) return it->second;
    }
    // The lock is not held while the disk is asked, so a slow answer does not block other threads.
    // Two threads may ask about the same path, and the later one stores its answer.
    const bool exists = dirExists(path);
    std::lock_guard lock(g_csDirExistsCached);
    // A negative answer is kept as well: a directory created afterwards still reads as missing
    // through this function.
    g_mapDirExistsCached[path] = exists;
    return exists;
}

std::wstring GetAutoSaveFileName()
{
    // No separator is added, so the stored directory has to end with a slash.
    return std::wstring(CurrentDirOrThrow()) + L"SavedTmpRegisterData/AutoSave.tmpReg";
}

std::wstring GetAutoSavePendingFileName()
{
    return std::wstring(CurrentDirOrThrow()) + L"SavedTmpRegisterData/AutoSavePending.tmp";
}

std::wstring GetAutoSaveCPFileName()
{
    return std::wstring(CurrentDirOrThrow()) + L"SavedTmpRegisterData/AutoSave.cp";
}

int GetAutoSaveProcessId()
{
    wchar_t value[128];
    const std::wstring ini = GetAutoSaveFileName() + L".ini";
    if (GetPrivateProfileString(L"AutoSave", L"ProcessId", L"", value, 127, ini.c_str()) == 0)
        return 0;
    // Text that is no number gives 0 too, which never equals the id of this process.
    return (int)std::wcstol(value, nullptr, 10);
}

void RenameAutoSaveFileNameToBak(bool onlyIfOwn)
{
    const std::wstring name = GetAutoSaveFileName();
    if (!FileExists(name)) return;
    // An autosave that another process recorded as its own is left where it is.
    if (onlyIfOwn && GetAutoSaveProcessId() != (int)getpid()) return;
    const std::wstring backup = name + L".BAK";
    DeleteFile(backup.c_str());
    __WRename(name, backup, 10);
}

std::wstring GetProcessFileName(int)
{
    return g_sProcessName;
}

bool IsProcessRunning(int)
{
    return false;
}

bool ConvertBitDataDetailsToShort(const std::wstring& name, const std::wstring& tempName)
{
    constexpr size_t BLOCK = 16u << 20;
    // The original name has to be freed first because the output is written under it.
    if (!__WRename(name, tempName, 0)) return false;
    FILE* in = _wfopen(tempName.c_str(), L"rb");
    // The output is opened only after the input, so an input that cannot be opened leaves no empty
    // output behind.
    FILE* out = in != nullptr ? _wfopen(name.c_str(), L"wb") : nullptr;
    bool ok = in != nullptr && out != nullptr;
    std::vector<unsigned char> bytes(ok ? BLOCK : 0);
    std::vector<unsigned char> shorts(ok ? 2 * BLOCK : 0);
    while (ok) {
        const size_t read = std::fread(bytes.data(), 1, BLOCK, in);
        // The low byte comes first: 0x2A becomes 2A 00.
        for (size_t i = 0; i < read; ++i) shorts[2 * i] = bytes[i], shorts[2 * i + 1] = 0;
        ok = std::fwrite(shorts.data(), 1, 2 * read, out) == 2 * read;
        // A short read is either the end or an error, and ferror tells which. A file of exactly 16
        // MiB takes a second read of 0 bytes, which writes nothing and ends the loop.
        if (read < BLOCK) {
            ok = ok && !std::ferror(in);
            break;
        }
    }
    if (in != nullptr) std::fclose(in);
    if (out != nullptr && std::fclose(out) != 0) ok = false;
    // The input is removed only once the output is closed without error, since until then it is
    // the only complete copy.
    if (ok) DeleteFile(tempName.c_str());
    return ok;
}

bool CreateTextFileInTempDir(std::wstring& name, const std::wstring* text, bool flag)
{
    // The name must stay inside ./tmp: no directory part, no parent reference.
    if (name.empty() || name.find_first_of(L"/\\") != std::wstring::npos ||
        name.find(L"..") != std::wstring::npos || name.find(L'\0') != std::wstring::npos)
        return false;
    // The result is ignored because an existing directory gives false as well; a real failure
    // shows when the file is opened.
    CreateDirectory(L"./tmp");
    std::wstring path;
    for (unsigned n = 1;; ++n) {
        // For the name "reg" without the flag this tries "./tmp/reg1.cp", then "./tmp/reg2.cp".
        path = L"./tmp/" + name + std::to_wstring(n) + (flag ? L".cpx" : L".cp");
        if (!FileExists(path)) break;
    }
    // Append mode does not empty a file that appeared under this name after the test.
    FILE* file = _wfopen(path.c_str(), L"at");
    if (file == nullptr) return false;
    std::fputs("UTF-8\n\n", file);
    if (text != nullptr) std::fputs(wstring2string(*text).c_str(), file);
    std::fclose(file);
    // The name changes only on success. It now holds a directory part, so passing it in again
    // would be refused.
    name = path;
    return true;
}
