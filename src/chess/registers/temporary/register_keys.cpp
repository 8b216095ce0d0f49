/*
 * Turns a position's text id into a register key and checks that 64 raw bytes form a plausible
 * board.
 */
#include "chess/registers/temporary/register_keys.h"

#include <array>

#include "chess/board/core/chessboard_id.h"

// The text is decoded into a local id first, so a throw leaves the key unchanged.
template <>
TChessboardRegisterItem__<false>& TChessboardRegisterItem__<false>::FromString6(const char* text)
{
    TChessboardId id;
    if (!id.FromString6(text)) throw std::string("Wrong chessboard id");
    const std::array<unsigned char, 64> board = id.GetBoard();
    std::memcpy(m_arBoard, board.data(), 64);
    return *this;
}

bool IsValidRegisterBoard(const unsigned char* board)
{
    int whiteKings = 0, blackKings = 0;
    for (int i = 0; i < 64; ++i) {
        const unsigned char code = board[i];
        if (code == 0) continue;
        // The top two bits give the colour and the rest the piece: 0x41 is a white king, while
        // 0xC1 has both colours and is refused.
        const unsigned char colour = code & 0xC0, type = code & 0x3F;
        if (colour != 0x40 && colour != 0x80) return false;
        if (type != 1 && type != 2 && type != 4 && type != 8 && type != 12 && type != 16) return false;
        if (type == 1) ++(colour == 0x40 ? whiteKings : blackKings);
    }
    return whiteKings == 1 && blackKings == 1;
}
