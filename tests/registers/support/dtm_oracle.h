#pragma once
// An independent depth-to-mate table for king and one white queen or rook against a lone
// king, computed by plain retrograde iteration with its own move rules (no engine code), for
// checking generated register data.

#include <cstdint>
#include <vector>

class TDtmOracle {
public:
    // piece: 'Q' or 'R'.
    explicit TDtmOracle(char piece);
    // White to move: moves to mate (1 = mate in one), 0 when White cannot mate, -1 when the
    // placement is not a legal position with White to move (squares shared, kings touching,
    // Black in check).
    int Dtm(int whiteKing, int blackKing, int piece) const;
    int Longest() const;

private:
    std::vector<int8_t> m_dtm;  // index (wk * 64 + bk) * 64 + piece
};
