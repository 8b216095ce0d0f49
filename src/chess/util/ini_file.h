#pragma once
// Profile-style access to small ini files (options.ini and the autosave record).
//
// Readers and writer parse lines with one parser. A key line is blanks, a letter followed by
// letters and digits (the key), anything up to "=", blanks, and the value text; a section
// header is "[", a name, "]". The readers take the first key line whose key matches, in any
// section, ignoring letter case; a string value ends at the first blank or tab. The writer
// keeps the first line of every key (the one the readers find) with its whole value text,
// drops every other line, changes the values given and writes the file back normalised
// (sections and keys sorted in byte order, tab-indented key lines), leaving the previous file
// under its name + ".BAK"; so a write never changes what any other key reads. The writer keeps
// the bytes of the names and values it does not change, so a byte that is not UTF-8 in
// another key's line survives the write. All functions share one process-wide mutex.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The current directory, taken by the first GetIniFileName call and kept for the life of
// the process; always ends in '/'. Null until then.
extern std::atomic<const wchar_t*> g_wszCurrentDir;
extern const wchar_t* const wszOptionsIni;  // "/options.ini"
extern std::mutex g_mtxReadWritePrivateProfile;

// section -> key -> value, all narrow (UTF-8, or the bytes of the file as they stand), ordered
// by bytes.
using TIniContent = std::map<std::string, std::map<std::string, std::string>>;

// The key values of one file, read once: each key with the value of its first line, as the
// readers below find it (a missing or unreadable file holds none). Asking for many keys costs
// one read of the file.
class TIniValues {
public:
    explicit TIniValues(const wchar_t* fileName);
    // As GetPrivateProfileString and GetPrivateProfileInt, from the values read.
    uint32_t String(const wchar_t* key, const wchar_t* defaultValue, wchar_t* buffer,
                    uint32_t size) const;
    int32_t Int(const wchar_t* key, int32_t defaultValue) const;

private:
    const std::wstring* Find(const wchar_t* key) const;
    std::map<std::wstring, std::wstring> m_values;  // by the key in lower case
};

// Copies the key's value (or the default when the file or the key is missing) into the
// buffer, at most size - 1 characters and a terminator; returns the count copied. The
// section is not used. size must be at least 1.
uint32_t GetPrivateProfileString(const wchar_t* section, const wchar_t* key,
                                 const wchar_t* defaultValue, wchar_t* buffer, uint32_t size,
                                 const wchar_t* fileName);
// The integer value of the key: the digits after an optional sign, 0 when the value does not
// start with one; the default when the file or the key is missing. The section is not used.
int32_t GetPrivateProfileInt(const wchar_t* section, const wchar_t* key, int32_t defaultValue,
                             const wchar_t* fileName);
// Sets the key in the section and rewrites the file; every line of the key (in any section
// and letter case) is replaced. Refuses (0) texts holding a carriage return, line feed or
// zero character, a key that the readers could not ask for (not a letter followed by letters
// and digits), a section name holding "]", and a line too long to be read as one. Returns 1
// on success, 0 on failure; on failure the file is left as it was.
int WritePrivateProfileString(const std::wstring& section, const std::wstring& key,
                              const std::wstring& value, const std::wstring& fileName);
// Sets several keys of the section with one read and one write of the file, leaving the
// content that writing them one by one would leave. An entry the single write would refuse is
// left out; returns 1 when every entry was written, 0 otherwise (0 with the file as it was when
// none could be, or the file could not be read or written).
int WritePrivateProfileStrings(const std::wstring& section,
                               const std::vector<std::pair<std::wstring, std::wstring>>& entries,
                               const std::wstring& fileName);
// Key and value text of a key line as the readers and the writer see it (trailing line ends
// removed), each as the bytes it has in the line; both empty when the line is no key line.
std::pair<std::string, std::string> GetKeyAndValueFromIniLine(const std::string& line);
// Writes the content to the file, keeping the previous file under name + ".BAK". The new
// text goes to a temporary file first and replaces the file only when every write and the
// close succeeded, so a full disk or a failed rename leaves the old file in place and gives
// false. The caller holds g_mtxReadWritePrivateProfile.
bool SaveContentToIniFile(const TIniContent& content, const std::wstring& fileName);
// The path of options.ini in the current directory.
std::wstring GetIniFileName();
