#pragma once
// Squares named in tests: "e4" -> rank * 8 + file (a1 = 0).

constexpr unsigned char Sq(const char* name)
{
    return (unsigned char)((name[1] - '1') * 8 + (name[0] - 'a'));
}
