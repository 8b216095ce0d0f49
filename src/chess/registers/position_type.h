#pragma once
// Position types of the global registers: the set of pieces besides the two kings that a
// register's data covers, as a code (the registry's key) and as a text (the register's name,
// its file names and the layout of its index: one digit per letter, in text order).
//
// Letters: Q R B N P for White's queen, rook, bishop, knight and pawn, q r b n p for Black's,
// X (x) for a white (black) pawn standing on its promotion square. A letter's code value is
// its position in g_arGlobalRegisterPiecesChars plus one. Ordinary code = 2 x the nibbles of
// the letters, first letter in the highest nibble; code 0 means the board has no type.

#include <cstdint>
#include <string>

#include "chess/board/square_set.h"

class TChessboard;

// "QRBNPqrbnpXx".
extern const char g_arGlobalRegisterPiecesChars[13];

// The board's position-type code: ordinary for at most five pieces besides the kings, the
// promotion code when a pawn stands on its promotion square, 0 otherwise. Types with blocked
// pieces are not built: more than five pieces give 0, and the two square sets stay empty.
template <bool bAllowSQM, bool bAnyNode>
uint64_t Chessboard2PositionType(const TChessboard& board, TCustomSetOfSquares<64>& blocked,
                                 TCustomSetOfSquares<64>& capturable);
// Promotion code. <true>: recounts the board's pieces from its squares (pawns on the first and
// eighth ranks left out; the recount stays in the board) and throws ChessException for pawns
// that cannot stand, not exactly one promotion pawn, or not one king a side. <false>: from
// the counts of a board on which a promotion was just played, the promoted figure taken off.
template <bool bOnBoard>
uint64_t Chessboard2_X_PositionType(TChessboard& board);

// Name text of a code; with bCustomNotice a code above 0x10000000 gives
// "CustomRegister (details not available)".
std::string PositionTypeToString(uint64_t code, bool bCustomNotice);
// Description text of a board (X before the pawns of its colour: XPP, not PPX).
std::string PositionTypeToString(const TChessboard& board);
// The text without the first occurrence of the letter; throws std::runtime_error when the
// letter does not occur.
std::string RemoveFromPosType(const std::string& type, char letter);
// The position in a of the one letter whose removal leaves b; all ones when none; throws
// std::runtime_error unless a is exactly one letter longer than b.
uint64_t GetIndexToRemoveToObtainOtherPosType(const std::string& a, const std::string& b);
// The piece code a letter of a type text stands for (X and x: g_nCurrentXFigure), 0 for
// other characters.
unsigned char PieceOfTypeLetter(char letter);
