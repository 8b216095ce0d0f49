#pragma once
// An independent depth-to-mate table for a white queen and a black king moving among pieces
// that stand fixed, computed by plain retrograde iteration with its own move rules (no engine
// code), for checking the data generated for types with blocked pieces.
//
// White moves the queen only. Black plays by the full rules; a black move other than a king
// step to an empty square (a capture, a move of another black piece) leaves the positions the
// table holds and counts as a defence that holds.

#include <array>
#include <string>
#include <vector>

class TBlockedQueenOracle {
public:
    // The fixed pieces as a FEN placement field (letters as in FEN, no queen, no black king).
    explicit TBlockedQueenOracle(const std::string& placement);
    // White to move: moves to mate (1 = mate in one), 0 when the queen does not mate, -1 when
    // the placement is not a legal position with White to move (a square taken, kings touching,
    // Black in check).
    int Dtm(int queen, int blackKing) const;
    int Longest() const;

private:
    std::array<char, 64> m_fixed{};
    std::vector<int> m_dtm;  // queen * 64 + black king
};
