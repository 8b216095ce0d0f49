/*
 * Converts between UTF-8 and wide text and supplies the small text, number and bit helpers built
 * around that. AppendUtf8 and DecodeUtf8 do the coding for one character, and the public
 * conversions loop over them. Trimming, zero padding and splitting are templates on the character
 * type, so the narrow and wide overloads share one behaviour. The base-32 functions treat bytes as
 * a bit string with the lowest bit first, and CaseBitsToString5 builds such a string and hands it
 * to ToString5. The functions keep no state between calls; the tokenizer's position lives in the
 * caller's cursor.
 */
#include "chess/util/string_utils.h"

#include <bit>
#include <climits>
#include <cstdio>
#include <cwchar>
#include <stdexcept>

namespace {

constexpr char32_t REPLACEMENT_CHAR = 0xFFFD;

// Expects a code point that can be encoded; wstring2string replaces the others beforehand. The
// lead byte carries the top bits and each further byte six more: U+0142 becomes C5 82, from 0x142
// >> 6 = 5 and 0x142 & 0x3F = 2.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += (char)cp;
    } else if (cp < 0x800) {
        out += (char)(0xC0 | (cp >> 6));
        out += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += (char)(0xE0 | (cp >> 12));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    } else {
        out += (char)(0xF0 | (cp >> 18));
        out += (char)(0x80 | ((cp >> 12) & 0x3F));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at text[i]; advances i past it (past one byte when malformed).
char32_t DecodeUtf8(std::string_view text, size_t& i)
{
    const unsigned char lead = (unsigned char)text[i++];
    if (lead < 0x80) return lead;
    int extra;
    // minimum is the smallest code point that needs this sequence length; a smaller result reveals
    // an overlong form.
    char32_t cp, minimum;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return REPLACEMENT_CHAR;
    }
    // j runs ahead while i stays just behind the lead byte. If a continuation byte is missing,
    // only the lead is consumed and decoding resumes at the byte that broke the sequence: C5 41
    // gives U+FFFD and then "A".
    size_t j = i;
    for (int k = 0; k < extra; ++k, ++j) {
        if (j >= text.size() || ((unsigned char)text[j] & 0xC0) != 0x80) return REPLACEMENT_CHAR;
        cp = (cp << 6) | ((unsigned char)text[j] & 0x3F);
    }
    // The sequence is complete in form, so it is consumed whole before its value is judged. The
    // overlong C0 80 therefore yields one U+FFFD, not two.
    i = j;
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return REPLACEMENT_CHAR;
    return cp;
}

template <class TChar>
std::basic_string<TChar> TrimChar(const std::basic_string<TChar>& text, TChar ch)
{
    const size_t first = text.find_first_not_of(ch);
    // No other character was found, so the text is empty or consists of ch alone. Past this point
    // find_last_not_of is sure to succeed.
    if (first == std::basic_string<TChar>::npos) return {};
    const size_t last = text.find_last_not_of(ch);
    return text.substr(first, last - first + 1);
}

template <class TChar>
std::basic_string<TChar> ZeroPadded(const std::basic_string<TChar>& text, size_t width)
{
    // This return also protects the subtraction below, which is unsigned and would wrap for a text
    // longer than the width.
    if (text.size() >= width) return text;
    return std::basic_string<TChar>(width - text.size(), TChar('0')) + text;
}

template <class TChar, class TIsDelimiter>
void SplitInto(const std::basic_string<TChar>& text, std::vector<std::basic_string<TChar>>& parts,
               TIsDelimiter isDelimiter)
{
    // Clearing comes before reading, so text must not be an element of parts. Splitting "a,,b," at
    // commas gives "a", "" and "b".
    parts.clear();
    std::basic_string<TChar> part;
    for (TChar ch : text) {
        if (isDelimiter(ch)) {
            parts.push_back(part);
            part.clear();
        } else {
            part += ch;
        }
    }
    if (!part.empty()) parts.push_back(part);
}

}  // namespace

std::string wstring2string(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t wch : text) {
        // Where wchar_t is signed, a negative element becomes a huge unsigned value here and fails
        // the range check below.
        const char32_t cp = (char32_t)wch;
        const bool valid = cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        AppendUtf8(out, valid ? cp : REPLACEMENT_CHAR);
    }
    return out;
}

std::string wstring2string(const wchar_t* text)
{
    if (text == nullptr) throw std::logic_error("wstring2string: null text");
    // The explicit view selects the other overload; passing the pointer on would call this
    // function again.
    return wstring2string(std::wstring_view(text));
}

std::wstring string2wstring(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    // DecodeUtf8 moves i forward by at least one byte per call, which ends the loop and means the
    // reserved length is enough.
    for (size_t i = 0; i < text.size();) out += (wchar_t)DecodeUtf8(text, i);
    return out;
}

size_t Utf8PrefixLength(std::string_view text, size_t characters)
{
    size_t i = 0;
    // Using the same decoder as string2wstring keeps the two counts in step, malformed bytes
    // included. For the bytes C5 82 61 and one character the result is 2.
    for (; characters > 0 && i < text.size(); --characters) DecodeUtf8(text, i);
    return i;
}

std::wstring string2wstring(const char* text)
{
    if (text == nullptr) throw std::logic_error("string2wstring: null text");
    return string2wstring(std::string_view(text));
}

std::wstring cstr2wstring(const char* text)
{
    return string2wstring(text);
}

std::string OnOneLine(std::string text)
{
    // Only the line feed is replaced; a carriage return stays in the text.
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

std::string Trim(const std::string& text)
{
    return TrimChar(text, ' ');
}

std::wstring Trim(const std::wstring& text, wchar_t ch)
{
    return TrimChar(text, ch);
}

std::string ToString(int32_t value, uint16_t width)
{
    return ZeroPadded(std::to_string(value), width);
}

std::wstring ToWString(int32_t value, uint16_t width)
{
    return ZeroPadded(std::to_wstring(value), width);
}

std::string __ToString(uint64_t value)
{
    return std::to_string(value);
}

std::wstring __ToWString(uint64_t value)
{
    return std::to_wstring(value);
}

std::string PadWithZeros(const std::string& text, size_t width)
{
    return ZeroPadded(text, width);
}

int32_t ToNum(const std::wstring& text, int32_t defaultValue)
{
    const std::wstring trimmed = TrimChar(text, L' ');
    if (trimmed.empty()) return defaultValue;
    // Conversion stops at the first character that does not fit, so "12ab" gives 12 and "abc"
    // gives 0. The default is returned only for a text that is empty or all spaces.
    return (int32_t)std::wcstol(trimmed.c_str(), nullptr, 10);
}

int32_t LeadingDecimal(std::string_view text)
{
    int64_t value = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') break;
        value = value * 10 + (ch - '0');
        // Checking after each digit keeps value below INT32_MAX before the next multiplication, so
        // the 64-bit arithmetic cannot overflow however long the digit run is.
        if (value >= INT32_MAX) return INT32_MAX;
    }
    return (int32_t)value;
}

std::wstring ToWString(const std::set<std::wstring>& items, const std::wstring& separator)
{
    // With the separator "," the items a and b give "a, b"; a plain space is not doubled.
    const std::wstring between = separator == L" " ? separator : separator + L" ";
    std::wstring joined;
    for (const std::wstring& item : items) {
        if (!joined.empty()) joined += between;
        joined += item;
    }
    return joined;
}

void splitString(const std::string& text, std::vector<std::string>& parts, char delimiter)
{
    SplitInto(text, parts, [delimiter](char ch) { return ch == delimiter; });
}

void splitString(const std::wstring& text, std::vector<std::wstring>& parts, wchar_t delimiter)
{
    SplitInto(text, parts, [delimiter](wchar_t ch) { return ch == delimiter; });
}

void splitString(const std::string& text, std::vector<std::string>& parts,
                 const std::string& delimiters)
{
    SplitInto(text, parts,
              [&delimiters](char ch) { return delimiters.find(ch) != std::string::npos; });
}

void splitString(const std::wstring& text, std::vector<std::wstring>& parts,
                 const std::wstring& delimiters)
{
    SplitInto(text, parts,
              [&delimiters](wchar_t ch) { return delimiters.find(ch) != std::wstring::npos; });
}

void SplitString(const std::string& text, char delimiter, std::vector<std::string>& parts)
{
    // start may reach the length of the text, where substr still yields an empty part. So "a;b;"
    // gives "a", "b" and "", and an empty text gives one empty part.
    size_t start = 0;
    for (size_t pos; (pos = text.find(delimiter, start)) != std::string::npos; start = pos + 1)
        parts.push_back(text.substr(start, pos - start));
    parts.push_back(text.substr(start));
}

std::string GetNext(const char* text, char delimiter, const char*& cursor)
{
    const char* start;
    // Only a first call on a text without leading spaces starts at the text itself. In the other
    // cases the cursor stands on a character to step over, a delimiter or a space, and the token
    // starts behind it and the spaces that follow. With a space as delimiter, "ab cd" gives "ab",
    // then "cd", then empty texts.
    if (cursor == nullptr && *text != ' ') {
        start = text;
    } else {
        if (cursor == nullptr) cursor = text;  // on the first of the leading spaces
        if (*cursor == '\0') return {};
        while (cursor[1] == ' ') ++cursor;
        start = cursor + 1;
    }
    const char* end = start;
    while (*end != '\0' && *end != delimiter) ++end;
    cursor = end;
    return std::string(start, end);
}

bool IsUTF8(const char*& cursor)
{
    const char* p = cursor;
    while (*p == ' ' || *p == '\t') ++p;
    // The view runs to the terminator, so the cursor must point into a null-terminated text. On a
    // match it moves past the skipped blanks and the five matched characters.
    if (std::string_view(p).starts_with("UTF-8")) {
        cursor = p + 5;
        return true;
    }
    return false;
}

char ToAlphanum5(unsigned value)
{
    if (value > 31) throw std::string("Error in ToAlphanum5");
    return value < 10 ? (char)('0' + value) : (char)('a' + value - 10);
}

unsigned char FromAlphanum5(char digit)
{
    if (digit >= '0' && digit <= '9') return (unsigned char)(digit - '0');
    if (digit >= 'a' && digit <= 'v') return (unsigned char)(digit - 'a' + 10);
    if (digit >= 'A' && digit <= 'V') return (unsigned char)(digit - 'A' + 10);
    throw std::string("Error in FromAlphanum5");
}

// Walks the bits in steps of five, one digit per step. The bytes FF 01 with bitCount 10 give 31,
// "v", then 7 from the top three bits plus 1 << 3 from the next byte, which is 15, "f". The last
// group is not masked to bitCount, so bits beyond the count must be zero if they are not to show
// in its digit.
std::string ToString5(const unsigned char* data, int bitCount)
{
    std::string text;
    for (int offset = 0; offset < bitCount; offset += 5) {
        const int shift = offset % 8;
        const unsigned char* byte = data + offset / 8;
        unsigned value = (unsigned)(*byte >> shift);
        if (shift >= 5) {
            // The rest of the group comes from the low bits of the next byte.
            const int fromNext = 5 - (8 - shift);
            value |= (unsigned)(byte[1] & ((1 << fromNext) - 1)) << (8 - shift);
        }
        // A group starting at bit 4 keeps only the 4 bits of its own byte, as the cache
        // file names already on disk were formed.
        text += ToAlphanum5(value & 31);
    }
    return text;
}

std::vector<unsigned char> FromString5(const std::string& text)
{
    // Bits left over after the last full byte have no place in the list, and the bounds check
    // below drops them. "vf" holds ten bits and gives the single byte FF.
    std::vector<unsigned char> bytes(text.size() * 5 / 8, 0);
    try {
        for (size_t i = 0; i < text.size(); ++i) {
            const unsigned value = FromAlphanum5(text[i]);
            for (int bit = 0; bit < 5; ++bit) {
                const size_t pos = i * 5 + bit;
                if ((value >> bit & 1) && pos / 8 < bytes.size())
                    bytes[pos / 8] |= (unsigned char)(1 << (pos % 8));
            }
        }
    } catch (const std::string&) {
        // FromAlphanum5 reports a bad digit by throwing a string. Returning here discards the
        // bytes decoded so far.
        return {};
    }
    return bytes;
}

std::string CaseBitsToString5(const std::string& text)
{
    std::vector<unsigned char> bits(text.size() / 8 + 2, 0);  // one spare byte for ToString5
    // Counts letters, not characters, so skipped characters leave no gap in the bits. "a-Bc" sets
    // only bit 1 of three and gives "2"; a text without letters gives an empty result.
    int count = 0;
    for (char ch : text) {
        const bool upper = ch >= 'A' && ch <= 'Z';
        if (!upper && !(ch >= 'a' && ch <= 'z')) continue;
        if (upper) bits[count / 8] |= (unsigned char)(1 << (count % 8));
        ++count;
    }
    return ToString5(bits.data(), count);
}

int CountSetBits(uint64_t bits)
{
    return std::popcount(bits);
}

int GetHighestBitPos(uint32_t value)
{
    // bit_width counts the bits needed for the value: 5 is 101 in binary and gives 3.
    return std::bit_width(value);
}

uint64_t NatPow(uint64_t base, uint64_t exponent)
{
    uint64_t result = 1;
    // Squares the base once per exponent bit and multiplies it in where the bit is set. For 3 to
    // the power 5, bits 0 and 2 are set, so the result is 3 * 81 = 243. Exponent 0 gives 1, also
    // for base 0.
    for (; exponent != 0; exponent >>= 1, base *= base)
        if (exponent & 1) result *= base;
    return result;
}

uint64_t AlignmentAdjustment(uint64_t value, uint64_t alignment)
{
    // Returns the value rounded up to a multiple, not the distance to it: 13 with alignment 8
    // gives 16, and 16 stays 16. The alignment must not be zero, but it need not be a power of
    // two.
    return (value + alignment - 1) / alignment * alignment;
}

char GetLastChar(const std::string& text)
{
    return text.empty() ? '\n' : text.back();
}

int32_t string2long(const std::string& text)
{
    const std::string trimmed = Trim(text);
    // A single leading minus is accepted, a plus sign is not. The size check below rejects both an
    // empty text and a lone "-".
    const size_t digitsFrom = !trimmed.empty() && trimmed[0] == '-' ? 1 : 0;
    if (trimmed.size() == digitsFrom) return INT32_MIN;
    for (size_t i = digitsFrom; i < trimmed.size(); ++i)
        if (trimmed[i] < '0' || trimmed[i] > '9') return INT32_MIN;
    return (int32_t)std::strtol(trimmed.c_str(), nullptr, 10);
}

std::string ToHexString(uint64_t value)
{
    char buf[32];
    // Sixteen hex digits, the "h" and the terminator need 18 characters at most, so the buffer
    // suffices.
    std::snprintf(buf, sizeof buf, "%llxh", (unsigned long long)value);
    return buf;
}

std::string ToStringWithPostfix(uint64_t value)
{
    // The "k" and whole "M" forms cut the fraction off, while the forms with one decimal round:
    // 1536 gives "1k" and 1572864 gives "1.5M". The step to "G" comes at 1000 MB rather than 1024,
    // so that value already prints as "1.0G".
    constexpr uint64_t MB = 1ull << 20;
    char buf[64];
    if (value < 1024)
        std::snprintf(buf, sizeof buf, "%d", (int)value);
    else if (value < MB)
        std::snprintf(buf, sizeof buf, "%dk", (int)(value / 1024));
    else if (value < 10 * MB)
        std::snprintf(buf, sizeof buf, "%0.1fM", (double)value / MB);
    else if (value < 1000 * MB)
        std::snprintf(buf, sizeof buf, "%dM", (int)(value / MB));
    else
        std::snprintf(buf, sizeof buf, "%0.1fG", (double)value / (1ull << 30));
    return buf;
}

std::string AsBytesDesc(uint64_t count)
{
    char buf[64];
    // Unlike ToStringWithPostfix, this keeps one decimal in each unit above bytes and changes unit
    // exactly at powers of 1024: 1023 gives "1023B" and 1536 gives "1.5KB".
    if (count < 1024)
        std::snprintf(buf, sizeof buf, "%lluB", (unsigned long long)count);
    else if (count < (1ull << 20))
        std::snprintf(buf, sizeof buf, "%0.1fKB", (double)count / 1024);
    else if (count < (1ull << 30))
        std::snprintf(buf, sizeof buf, "%0.1fMB", (double)count / (1ull << 20));
    else
        std::snprintf(buf, sizeof buf, "%0.1fGB", (double)count / (1ull << 30));
    return buf;
}
