#include "chess/util/ini_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <set>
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

// One line of an ini file as both the readers and the writer see it.
struct TIniLine {
    enum EKind { OTHER, SECTION, KEY };
    EKind m_kind = OTHER;
    std::wstring m_name;   // the section's name or the key
    std::wstring m_value;  // for a key: the text after "=" and the blanks behind it
    size_t m_nameAt = 0;   // where the name starts in the line, in characters
    size_t m_valueAt = 0;  // where the value starts in the line, in characters
};

bool IsBlank(wchar_t ch)
{
    return ch == L' ' || ch == L'\t';
}

// Parses one line (without its line end). A key is a letter followed by letters and digits
// (the locale's wide-character tests), then anything up to the first "="; a section header
// is "[", at least one character, "]". Every other line (blank, comment, a key that the
// readers could never ask for) is OTHER.
TIniLine ParseIniLine(std::wstring_view line)
{
    TIniLine parsed;
    size_t pos = 0;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size()) return parsed;
    if (line[pos] == L'[') {
        const size_t close = line.find(L']', pos + 1);
        if (close != std::wstring_view::npos && close > pos + 1) {
            parsed.m_kind = TIniLine::SECTION;
            parsed.m_name = line.substr(pos + 1, close - pos - 1);
            parsed.m_nameAt = pos + 1;
        }
        return parsed;
    }
    if (!std::iswalpha((wint_t)line[pos])) return parsed;
    const size_t keyStart = pos;
    while (pos < line.size() && std::iswalnum((wint_t)line[pos])) ++pos;
    const size_t equals = line.find(L'=', pos);
    if (equals == std::wstring_view::npos) return parsed;
    parsed.m_kind = TIniLine::KEY;
    parsed.m_name = line.substr(keyStart, pos - keyStart);
    parsed.m_nameAt = keyStart;
    pos = equals + 1;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    parsed.m_value = line.substr(pos);
    parsed.m_valueAt = pos;
    return parsed;
}

// The form in which keys are compared: the readers ignore letter case.
std::wstring KeyIdentity(const std::wstring& key)
{
    std::wstring lower = key;
    for (wchar_t& ch : lower) ch = (wchar_t)std::towlower((wint_t)ch);
    return lower;
}

// The bytes of the line that decode into its characters [from, from + count).
std::string_view BytesOf(std::string_view bytes, size_t from, size_t count)
{
    const size_t start = Utf8PrefixLength(bytes, from);
    return bytes.substr(start, Utf8PrefixLength(bytes.substr(start), count));
}

// Reads the file as the lines that the parser sees, as the bytes of the file: each physical
// line cut into pieces of at most LINE_PIECE characters as decoded from UTF-8, each piece
// without its trailing carriage returns and line feeds. The bytes are kept as they stand, so
// that the writer puts a line it does not change back as it found it, bytes that are not
// UTF-8 included. Returns false when the file cannot be opened or read.
bool ReadIniLines(const wchar_t* fileName, std::vector<std::string>& lines)
{
    FILE* file = _wfopen(fileName, L"rt");
    if (file == nullptr) return false;
    char* raw = nullptr;
    size_t capacity = 0;
    ssize_t length;
    while ((length = getline(&raw, &capacity, file)) != -1) {
        std::string_view line(raw, (size_t)length);
        while (!line.empty()) {
            const size_t pieceLength = Utf8PrefixLength(line, LINE_PIECE);
            std::string piece(line.substr(0, pieceLength));
            line.remove_prefix(pieceLength);
            while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r'))
                piece.pop_back();
            lines.push_back(std::move(piece));
        }
    }
    std::free(raw);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

uint32_t CopyToBuffer(const std::wstring& text, wchar_t* buffer, uint32_t size)
{
    const size_t count = std::min<size_t>(text.size(), size - 1);
    text.copy(buffer, count);
    buffer[count] = L'\0';
    return (uint32_t)count;
}

bool HasLineBreakOrZero(const std::wstring& text)
{
    return text.find_first_of(std::wstring(L"\r\n\0", 3)) != std::wstring::npos;
}

// The line that stores the key, tab-indented when that still fits in one piece; empty when
// even the plain form would be cut into pieces (and its tail read as a line of its own).
std::string KeyLine(const std::string& key, const std::string& value)
{
    const std::string plain = key + "=" + value;
    const size_t length = string2wstring(plain).size();
    if (length < LINE_PIECE) return "\t" + plain;
    return length == LINE_PIECE ? plain : std::string();
}

// Parses the file into sections and keys for the writer with the readers' own line parser.
// A key keeps only its first line in the file (the one the readers find); later lines of
// that key, in any section and any letter case, are never read and are dropped.
// Section names, keys and values keep the bytes of the file.
bool ParseIniFile(const wchar_t* fileName, TIniContent& content)
{
    std::vector<std::string> lines;
    if (!ReadIniLines(fileName, lines)) return false;
    std::set<std::wstring> seen;
    std::string section;  // keys before the first header belong to the empty-named section
    for (const std::string& line : lines) {
        const TIniLine parsed = ParseIniLine(string2wstring(line));
        if (parsed.m_kind == TIniLine::SECTION) {
            section = BytesOf(line, parsed.m_nameAt, parsed.m_name.size());
            content[section];
        } else if (parsed.m_kind == TIniLine::KEY) {
            auto [key, value] = GetKeyAndValueFromIniLine(line);
            if (seen.insert(KeyIdentity(string2wstring(key))).second) content[section][key] = std::move(value);
        }
    }
    return true;
}

// Writes the normalised text to the open stream; false when any write fails.
bool WriteIniText(FILE* file, const TIniContent& content)
{
    auto put = [file](const std::string& text) {
        return std::fwrite(text.data(), 1, text.size(), file) == text.size();
    };
    for (const auto& [section, keys] : content) {
        if (!put("[" + section + "]\n")) return false;
        for (const auto& [key, value] : keys) {
            const std::string line = KeyLine(key, value);
            if (line.empty() || !put(line + "\n")) return false;
        }
    }
    return std::fflush(file) == 0;
}

}  // namespace

TIniValues::TIniValues(const wchar_t* fileName)
{
    std::lock_guard lock(g_mtxReadWritePrivateProfile);
    std::vector<std::string> lines;
    if (!ReadIniLines(fileName, lines)) return;
    for (const std::string& line : lines) {
        TIniLine parsed = ParseIniLine(string2wstring(line));
        if (parsed.m_kind == TIniLine::KEY)
            m_values.try_emplace(KeyIdentity(parsed.m_name), std::move(parsed.m_value));
    }
}

const std::wstring* TIniValues::Find(const wchar_t* key) const
{
    const auto it = m_values.find(KeyIdentity(key));
    return it == m_values.end() ? nullptr : &it->second;
}

uint32_t TIniValues::String(const wchar_t* key, const wchar_t* defaultValue, wchar_t* buffer,
                            uint32_t size) const
{
    const std::wstring* value = Find(key);
    if (!value) return CopyToBuffer(defaultValue, buffer, size);
    return CopyToBuffer(value->substr(0, value->find_first_of(L" \t")), buffer, size);
}

int32_t TIniValues::Int(const wchar_t* key, int32_t defaultValue) const
{
    const std::wstring* value = Find(key);
    if (!value) return defaultValue;
    if (value->empty()) return 0;
    const wchar_t first = (*value)[0];
    if (!std::iswdigit((wint_t)first) && first != L'+' && first != L'-') return 0;
    return (int32_t)std::wcstol(value->c_str(), nullptr, 10);
}

uint32_t GetPrivateProfileString(const wchar_t*, const wchar_t* key, const wchar_t* defaultValue,
                                 wchar_t* buffer, uint32_t size, const wchar_t* fileName)
{
    return TIniValues(fileName).String(key, defaultValue, buffer, size);
}

int32_t GetPrivateProfileInt(const wchar_t*, const wchar_t* key, int32_t defaultValue,
                             const wchar_t* fileName)
{
    return TIniValues(fileName).Int(key, defaultValue);
}

std::pair<std::string, std::string> GetKeyAndValueFromIniLine(const std::string& line)
{
    std::string_view bytes(line);
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.remove_suffix(1);
    const TIniLine parsed = ParseIniLine(string2wstring(bytes));
    if (parsed.m_kind != TIniLine::KEY) return {};
    return {std::string(BytesOf(bytes, parsed.m_nameAt, parsed.m_name.size())),
            std::string(bytes.substr(Utf8PrefixLength(bytes, parsed.m_valueAt)))};
}

int WritePrivateProfileString(const std::wstring& section, const std::wstring& key,
                              const std::wstring& value, const std::wstring& fileName)
{
    return WritePrivateProfileStrings(section, {{key, value}}, fileName);
}

int WritePrivateProfileStrings(const std::wstring& section,
                               const std::vector<std::pair<std::wstring, std::wstring>>& entries,
                               const std::wstring& fileName)
{
    // The lines written must read back as this section, these keys and these values and
    // nothing else: a key must be one the readers can ask for, and no text may break or split
    // a line. A refused entry is left out; the others are still written.
    if (HasLineBreakOrZero(section)) return 0;
    if (!section.empty()) {  // the empty-named section is the one before any header
        const TIniLine sectionAsRead = ParseIniLine(L"[" + section + L"]");
        if (sectionAsRead.m_kind != TIniLine::SECTION || sectionAsRead.m_name != section ||
            section.size() + 2 > LINE_PIECE)
            return 0;
    }
    std::lock_guard lock(g_mtxReadWritePrivateProfile);
    try {
        const std::string narrowSection = wstring2string(section);
        std::vector<std::pair<std::string, std::string>> accepted;
        for (const auto& [key, value] : entries) {
            if (HasLineBreakOrZero(key) || HasLineBreakOrZero(value)) continue;
            const TIniLine keyAsRead = ParseIniLine(key + L"=");
            if (keyAsRead.m_kind != TIniLine::KEY || keyAsRead.m_name != key) continue;
            std::string narrowKey = wstring2string(key);
            std::string narrowValue = wstring2string(value);
            if (KeyLine(narrowKey, narrowValue).empty()) continue;
            accepted.emplace_back(std::move(narrowKey), std::move(narrowValue));
        }
        if (accepted.empty()) return 0;
        TIniContent content;
        if (FileExists(fileName)) {
            if (!ParseIniFile(fileName.c_str(), content)) return 0;  // unreadable: leave it
        } else {
            // A missing file is first created holding the section header alone, which then
            // becomes the backup of the write proper.
            content[narrowSection];
            if (!SaveContentToIniFile(content, fileName)) return 0;
        }
        // Every line of each key goes (the readers ignore sections and letter case), then the
        // key takes its place in the section; of entries for one key the last one stays, as
        // when they are written one after another.
        std::map<std::wstring, size_t> lastOfKey;
        for (size_t i = 0; i < accepted.size(); ++i)
            lastOfKey[KeyIdentity(string2wstring(accepted[i].first))] = i;
        for (auto& entry : content)
            std::erase_if(entry.second, [&](const auto& keyValue) {
                return lastOfKey.count(KeyIdentity(string2wstring(keyValue.first))) != 0;
            });
        for (const auto& [identity, i] : lastOfKey)
            content[narrowSection][accepted[i].first] = accepted[i].second;
        const bool saved = SaveContentToIniFile(content, fileName);
        return saved && accepted.size() == entries.size() ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

bool SaveContentToIniFile(const TIniContent& content, const std::wstring& fileName)
{
    try {
        const std::string path = wstring2string(fileName);
        const std::string backup = path + ".BAK";
        std::string temp;
        // The new text goes to a file made anew, as "wt" makes it (0666 less the umask), whatever
        // the mode of the file it replaces: the old file becomes the backup.
        const int fd = CreateFileBeside(path, temp);
        if (fd < 0) return false;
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
