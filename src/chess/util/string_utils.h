#pragma once
// Text and number helpers shared by every layer: UTF-8 <-> wide conversion, trimming,
// zero-padded number texts, splitting, a small tokenizer, the base-32 text of bit strings
// used in cache file names, and a few bit and arithmetic functions.
//
// Narrow strings are UTF-8 (file contents, FEN codes, moves); wide strings hold one code point
// per element (UI texts, file names). The conversions are explicit UTF-8 codecs rather than the
// locale's multibyte functions: every file the program reads and writes is UTF-8, while the
// locale is UTF-8 only where the machine has such a locale (the start-up falls back to "C"
// without one) and the command-line generator sets none. Under "C" the locale's functions would
// stop at the first letter outside ASCII, cutting Polish descriptions, tags and file names short;
// the explicit codecs convert them whole wherever the program runs.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Wide -> UTF-8. Code points that cannot be encoded (surrogates, values above U+10FFFF)
// come out as U+FFFD. A null text raises std::logic_error.
std::string wstring2string(std::wstring_view text);
std::string wstring2string(const wchar_t* text);
// UTF-8 -> wide. Malformed sequences (stray continuation bytes, overlong forms, surrogates,
// truncated sequences) come out as U+FFFD, one per offending byte run. A null text raises
// std::logic_error.
std::wstring string2wstring(std::string_view text);
std::wstring string2wstring(const char* text);
// The number of bytes at the front of the text that string2wstring decodes into its first
// `characters` wide characters (the whole text when it decodes into fewer): where a slice of
// the decoded text starts in the bytes it came from.
size_t Utf8PrefixLength(std::string_view text, size_t characters);
// string2wstring of a C text; a null text raises std::logic_error.
std::wstring cstr2wstring(const char* text);

// The text with each line break made a space: a message of several lines as one log line.
std::string OnOneLine(std::string text);
// Removes leading and trailing spaces (only ' '; tabs stay).
std::string Trim(const std::string& text);
// Removes leading and trailing occurrences of ch.
std::wstring Trim(const std::wstring& text, wchar_t ch);

// "%d" of the value, with "0" put in front until it is width long (the sign stays behind the
// zeros: -5 in width 4 gives "00-5"); width 0 never pads.
std::string ToString(int32_t value, uint16_t width = 0);
std::wstring ToWString(int32_t value, uint16_t width = 0);
std::string __ToString(uint64_t value);
std::wstring __ToWString(uint64_t value);
std::string PadWithZeros(const std::string& text, size_t width);
// The base-10 value of the text trimmed of spaces, or the default when nothing is left.
int32_t ToNum(const std::wstring& text, int32_t defaultValue);
// The value of the decimal digits at the start of the text (0 when there are none); a number
// beyond the 32-bit range gives INT32_MAX instead of wrapping, so callers can refuse it.
int32_t LeadingDecimal(std::string_view text);
// Joins the set in order; between two elements a single space when the separator is " ",
// else the separator followed by a space.
std::wstring ToWString(const std::set<std::wstring>& items, const std::wstring& separator);

// Clears parts and splits: every delimiter ends a part (also an empty one); the rest after
// the last delimiter is a part only when it is not empty.
void splitString(const std::string& text, std::vector<std::string>& parts, char delimiter);
void splitString(const std::wstring& text, std::vector<std::wstring>& parts, wchar_t delimiter);
// The same with a set of delimiter characters.
void splitString(const std::string& text, std::vector<std::string>& parts,
                 const std::string& delimiters);
void splitString(const std::wstring& text, std::vector<std::wstring>& parts,
                 const std::wstring& delimiters);
// Appends to parts; the rest after the last delimiter is always a part, even when empty.
void SplitString(const std::string& text, char delimiter, std::vector<std::string>& parts);

// Tokenizer: cursor is null before the first call; each call returns the next token (leading
// spaces skipped, trailing kept) and leaves the cursor on the delimiter that ended it. At the
// end of the text every call returns the empty text.
std::string GetNext(const char* text, char delimiter, const char*& cursor);
// Skips blanks and tabs; when "UTF-8" follows, moves the cursor behind it and returns true;
// otherwise leaves the cursor alone and returns false.
bool IsUTF8(const char*& cursor);

// Base-32 digits 0-9, a-v.
char ToAlphanum5(unsigned value);         // throws std::string "Error in ToAlphanum5"
unsigned char FromAlphanum5(char digit);  // throws std::string "Error in FromAlphanum5"
// The base-32 text of the first bitCount bits of data (least significant bit first). A
// group starting at bit 4 of a byte takes only the 4 bits of that byte; groups starting at
// bits 5-7 take their high bits from the next byte, which the data must hold.
std::string ToString5(const unsigned char* data, int bitCount);
// The inverse: floor(5 * digits / 8) bytes; an invalid digit gives an empty list.
std::vector<unsigned char> FromString5(const std::string& text);
// One bit per ASCII letter (1 capital, 0 small; other characters skipped), as ToString5.
std::string CaseBitsToString5(const std::string& text);

int CountSetBits(uint64_t bits);
int GetHighestBitPos(uint32_t value);               // 1-based; 0 for 0
uint64_t NatPow(uint64_t base, uint64_t exponent);  // wraps on overflow
uint64_t AlignmentAdjustment(uint64_t value, uint64_t alignment);
char GetLastChar(const std::string& text);  // '\n' for the empty text

int32_t string2long(const std::string& text);  // INT32_MIN when not a number
std::string ToHexString(uint64_t value);       // "%xh"
std::string ToStringWithPostfix(uint64_t value);
std::string AsBytesDesc(uint64_t count);
