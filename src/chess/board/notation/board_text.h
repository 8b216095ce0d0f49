#pragma once
// The board text of a position reached in the moves panel.

#include <cstdint>
#include <string>

// The board text of the 64 squares as a problem of remainingPlies plies, its description
// prefixed with the moves made; empty when anything fails.
std::wstring BoardToString(const unsigned char* squares, uint16_t pliesMade,
                           uint16_t remainingPlies, const std::wstring& description);
