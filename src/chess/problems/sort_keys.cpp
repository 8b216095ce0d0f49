/*
 * Rewrites text for comparing and listing: one function maps a text character by character through
 * a fixed letter table, the other swaps the two parts of a name around a comma. Both return new
 * strings and share no state.
 */
#include "chess/problems/sort_keys.h"

#include "chess/util/string_utils.h"

namespace {

// The base letter of each listed accented letter; 0 for any other character.
wchar_t BaseLetter(wchar_t c)
{
    switch (c) {
        case 0x00C0: case 0x00C1: case 0x00C5: case 0x0102: case 0x0104: case 0x018F: return L'A';
        case 0x00E1: case 0x00E4: case 0x0103: case 0x0105: return L'a';
        case 0x0106: case 0x0108: case 0x010C: return L'C';
        case 0x0107: return L'c';
        case 0x0110: return L'D';
        case 0x00C9: case 0x0114: case 0x0118: return L'E';
        case 0x0119: return L'e';
        case 0x0136: return L'K';
        case 0x0141: return L'L';
        case 0x0142: return L'l';
        case 0x00D3: case 0x00D6: return L'O';
        case 0x00F3: return L'o';
        case 0x015A: case 0x015E: case 0x0160: return L'S';
        case 0x015B: case 0x015D: case 0x015F: return L's';
        case 0x00FC: return L'u';
        case 0x0179: case 0x017B: case 0x017D: return L'Z';
        case 0x017A: case 0x017C: case 0x017E: return L'z';
        default: return 0;
    }
}

}  // namespace

std::wstring ConvertForWStringSort(const std::wstring& text)
{
    std::wstring key;
    key.reserve(text.size() + 1);
    for (const wchar_t c : text) {
        // The 0 from the table means "keep the character", so unlisted letters, digits and
        // punctuation pass through unchanged. "są" becomes "sazzz", which compares after "sad" and
        // before "sb".
        if (const wchar_t base = BaseLetter(c)) {
            key += base;
            key += L"zzz";
        } else {
            key += c;
        }
    }
    return key;
}

std::wstring AuthorNameFirst(const std::wstring& name)
{
    const std::wstring trimmed = Trim(name, L' ');
    const std::size_t comma = trimmed.find(L',');
    if (comma == std::wstring::npos) return trimmed;
    // "Surname, First" is joined as " First Surname"; the outer Trim drops the blank that followed
    // the comma. With nothing after the comma, only the surname remains.
    return Trim(trimmed.substr(comma + 1) + L" " + trimmed.substr(0, comma), L' ');
}
