#include "chess/util/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "chess/util/files.h"
#include "chess/util/string_utils.h"

std::atomic<const wchar_t*> g_wszCurrentDir{nullptr};
const wchar_t* const wszOptionsIni = L"/options.ini";
std::mutex g_mtxReadWritePrivateProfile;

namespace {

// A physical line is handled in pieces of at most this many characters.
constexpr size_t LINE_PIECE = 4094;

std::atomic<unsigned char> mtxCurDir{0};

// Reads the file as lines for the readers: each line decoded from UTF-8 and cut into pieces
// of at most LINE_PIECE characters. Returns false when the file cannot be opened.
bool ReadWideLines(const wchar_t* fileName, std::vector<std::wstring>& lines)
{
    FILE* file = _wfopen(fileName, L"rt");
    if (file == nullptr) return false;
    char* raw = nullptr;
    size_t capacity = 0;
    ssize_t length;
    while ((length = getline(&raw, &capacity, file)) != -1) {
        const std::wstring line = string2wstring(std::string_view(raw, (size_t)length));
        for (size_t from = 0; from < line.size(); from += LINE_PIECE)
            lines.push_back(line.substr(from, LINE_PIECE));
    }
    std::free(raw);
    std::fclose(file);
    return true;
}

bool IsBlank(wchar_t ch)
{
    return ch == L' ' || ch == L'\t';
}

// Finds the line of the key and returns the position just after its "=", or npos.
size_t FindValueStart(const std::wstring& line, const wchar_t* key)
{
    size_t pos = 0;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size() || !std::iswalpha((wint_t)line[pos])) return std::wstring::npos;
    const size_t keyStart = pos;
    while (pos < line.size() && std::iswalnum((wint_t)line[pos])) ++pos;
    if (pos >= line.size()) return std::wstring::npos;
    const size_t keyLength = pos - keyStart;
    if (keyLength != std::wcslen(key) || wcsncasecmp(line.c_str() + keyStart, key, keyLength) != 0)
        return std::wstring::npos;
    const size_t equals = line.find(L'=', pos);
    return equals == std::wstring::npos ? equals : equals + 1;
}

// The text after "=" of the first line whose key matches; false when none does.
bool FindValue(const wchar_t* key, const wchar_t* fileName, std::wstring& afterEquals)
{
    std::vector<std::wstring> lines;
    if (!ReadWideLines(fileName, lines)) return false;
    for (std::wstring& line : lines) {
        while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
        const size_t valueStart = FindValueStart(line, key);
        if (valueStart == std::wstring::npos) continue;
        size_t pos = valueStart;
        while (pos < line.size() && IsBlank(line[pos])) ++pos;
        afterEquals = line.substr(pos);
        return true;
    }
    return false;
}

uint32_t CopyToBuffer(const std::wstring& text, wchar_t* buffer, uint32_t size)
{
    const size_t count = std::min<size_t>(text.size(), size - 1);
    text.copy(buffer, count);
    buffer[count] = L'\0';
    return (uint32_t)count;
}

std::string TrimSpace(const std::string& text)
{
    size_t first = 0, last = text.size();
    while (first < last && std::isspace((unsigned char)text[first])) ++first;
    while (last > first && std::isspace((unsigned char)text[last - 1])) --last;
    return text.substr(first, last - first);
}

bool HasLineBreakOrZero(const std::wstring& text)
{
    return text.find_first_of(std::wstring(L"\r\n\0", 3)) != std::wstring::npos;
}

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

// Parses the file into sections and keys for the writer. Returns false on a read error.
bool ParseIniFile(FILE* file, TIniContent& content)
{
    std::string section;
    char piece[LINE_PIECE + 1];
    while (std::fgets(piece, sizeof piece, file) != nullptr) {
        const std::string line(piece);
        size_t pos = 0;
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        if (pos >= line.size() || line[pos] == '\r' || line[pos] == '\n' || line[pos] == ';')
            continue;
        if (line[pos] == '[') {
            const size_t close = line.find(']', pos + 1);
            if (close != std::string::npos && close > pos + 1) {
                section = line.substr(pos + 1, close - pos - 1);
                content[section];
                continue;
            }
        }
        if (line.find('=') == std::string::npos || line[0] == '=') continue;
        const auto [key, value] = GetKeyAndValueFromIniLine(line);
        if (!key.empty()) content[section][key] = value;
    }
    return !std::ferror(file);
}

// Writes the normalised text to the open stream; false when any write fails.
bool WriteIniText(FILE* file, const TIniContent& content)
{
    for (const auto& [section, keys] : content) {
        if (std::fprintf(file, "[%s]\n", section.c_str()) < 0) return false;
        for (const auto& [key, value] : keys)
            if (std::fprintf(file, "\t%s=%s\n", key.c_str(), value.c_str()) < 0) return false;
    }
    return std::fflush(file) == 0;
}

mode_t NewFileMode(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = umask(022);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

uint32_t GetPrivateProfileString(const wchar_t*, const wchar_t* key, const wchar_t* defaultValue,
                                 wchar_t* buffer, uint32_t size, const wchar_t* fileName)
{
    std::lock_guard lock(g_mtxReadWritePrivateProfile);
    std::wstring afterEquals;
    if (!FindValue(key, fileName, afterEquals)) return CopyToBuffer(defaultValue, buffer, size);
    return CopyToBuffer(afterEquals.substr(0, afterEquals.find_first_of(L" \t")), buffer, size);
}

int32_t GetPrivateProfileInt(const wchar_t*, const wchar_t* key, int32_t defaultValue,
                             const wchar_t* fileName)
{
    std::lock_guard lock(g_mtxReadWritePrivateProfile);
    std::wstring afterEquals;
    if (!FindValue(key, fileName, afterEquals)) return defaultValue;
    if (afterEquals.empty()) return 0;
    const wchar_t first = afterEquals[0];
    if (!std::iswdigit((wint_t)first) && first != L'+' && first != L'-') return 0;
    return (int32_t)std::wcstol(afterEquals.c_str(), nullptr, 10);
}

std::pair<std::string, std::string> GetKeyAndValueFromIniLine(const std::string& line)
{
    size_t pos = 0;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    const size_t equals = line.find('=', pos);
    if (equals == std::string::npos || equals == pos) return {};
    const std::string key = TrimSpace(line.substr(pos, equals - pos));
    if (key.empty()) return {};
    const size_t valueEnd = line.find_first_of("\t\r;", equals + 1);
    const std::string value = TrimSpace(line.substr(
        equals + 1, valueEnd == std::string::npos ? std::string::npos : valueEnd - equals - 1));
    return {key, value};
}

int WritePrivateProfileString(const std::wstring& section, const std::wstring& key,
                              const std::wstring& value, const std::wstring& fileName)
{
    if (HasLineBreakOrZero(section) || HasLineBreakOrZero(key) || HasLineBreakOrZero(value))
        return 0;
    std::lock_guard lock(g_mtxReadWritePrivateProfile);
    try {
        TIniContent content;
        FILE* file = _wfopen(fileName.c_str(), L"rt");
        if (file != nullptr) {
            const bool read = ParseIniFile(file, content);
            std::fclose(file);
            if (!read) return 0;
        } else if (FileExists(fileName)) {
            return 0;  // there but unreadable: leave it alone
        } else {
            // A missing file is first created holding the section header alone, which then
            // becomes the backup of the write proper.
            content[wstring2string(section)];
            if (!SaveContentToIniFile(content, fileName)) return 0;
        }
        // Readers ignore letter case, so every variant of the key gives way to the new one.
        std::map<std::string, std::string>& keys = content[wstring2string(section)];
        const std::string narrowKey = wstring2string(key);
        std::erase_if(keys, [&](const auto& entry) {
            return EqualIgnoringAsciiCase(entry.first, narrowKey);
        });
        keys[narrowKey] = wstring2string(value);
        return SaveContentToIniFile(content, fileName) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

bool SaveContentToIniFile(const TIniContent& content, const std::wstring& fileName)
{
    try {
        const std::string path = wstring2string(fileName);
        const std::string backup = path + ".BAK";
        std::string temp = path + ".XXXXXX";
        const int fd = mkstemp(temp.data());
        if (fd < 0) return false;
        fchmod(fd, NewFileMode(path));
        FILE* file = fdopen(fd, "w");
        if (file == nullptr) {
            close(fd);
            unlink(temp.c_str());
            return false;
        }
        const bool written = WriteIniText(file, content);
        if (std::fclose(file) != 0 || !written) {
            unlink(temp.c_str());
            return false;
        }
        // The backup is a second name of the old file, so the old text stays reachable
        // under the file's own name until the new one takes its place in one rename.
        const bool hadFile = FileExists(path.c_str());
        if (hadFile) {
            if (FileExists(backup.c_str())) unlink(backup.c_str());
            if (link(path.c_str(), backup.c_str()) != 0) std::rename(path.c_str(), backup.c_str());
        }
        if (std::rename(temp.c_str(), path.c_str()) != 0) {
            if (hadFile && !FileExists(path.c_str())) std::rename(backup.c_str(), path.c_str());
            unlink(temp.c_str());
            return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

std::wstring GetIniFileName()
{
    while (mtxCurDir.exchange(1, std::memory_order_acquire) != 0) {
    }
    try {
        if (g_wszCurrentDir.load() == nullptr) {
            const uint32_t length = GetCurrentDirectory(0, nullptr);
            wchar_t* dir = new wchar_t[length + 2];
            const uint32_t copied = GetCurrentDirectory(length + 1, dir);
            if (copied == 0 || dir[copied - 1] != L'/') {
                dir[copied] = L'/';
                dir[copied + 1] = L'\0';
            }
            g_wszCurrentDir.store(dir);  // kept for the life of the process
        }
    } catch (...) {
        mtxCurDir.store(0, std::memory_order_release);
        throw;
    }
    mtxCurDir.store(0, std::memory_order_release);
    return PathConcat(g_wszCurrentDir.load(), wszOptionsIni);
}
