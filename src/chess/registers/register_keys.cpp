/*
 * Parses a position text into a register item's 64 squares; a bad text throws a std::string before
 * the item changes.
 */
#include "chess/registers/register_keys.h"

#include <array>

#include "chess/board/chessboard_id.h"

template <>
TChessboardRegisterItem__<false>& TChessboardRegisterItem__<false>::FromString6(const char* text)
{
    TChessboardId id;
    if (!id.FromString6(text)) throw std::string("Wrong chessboard id");
    const std::array<unsigned char, 64> board = id.GetBoard();
    std::memcpy(m_arBoard, board.data(), 64);
    return *this;
}
