#pragma once
// Squares named in tests: "e4" -> rank * 8 + file (a1 = 0), and back.

#include <string>

constexpr unsigned char Sq(const char* name)
{
    return (unsigned char)((name[1] - '1') * 8 + (name[0] - 'a'));
}

inline std::string SquareName(unsigned char square)
{
    return {(char)('a' + (square & 7)), (char)('1' + ((square >> 3) & 7))};
}
