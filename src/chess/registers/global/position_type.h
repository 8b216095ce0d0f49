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

#include "chess/board/core/square_set.h"

class TChessboard;

// "QRBNPqrbnpXx".
extern const char g_arGlobalRegisterPiecesChars[13];

// The board's position-type code: ordinary for at most five pieces besides the kings, the
// promotion code when a pawn stands on its promotion square, 0 otherwise. More than five pieces
// give 0 unless bAllowSQM admits the single-queen-mate structure (bAnyNode: on any node, not
// only where the search's set-up chose that heuristic): then the code of the type with blocked
// pieces, whose blocked and capturable squares fill the two sets. The board is not changed:
// the promotion code's recount is made on a copy.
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

// --- Types with blocked pieces (the single-queen-mate structure) ---
// Most pieces stand blocked and never move; the code counts the blocked squares, places the
// white king (blocked: its square; free: a marker), notes a white queen, and adds one digit
// per free piece (a free black pawn with the square it could be taken back to) and one per
// capturable blocked black pawn with its square. Bit 63 marks such codes.

// The piece code of a piece type (colour bits clear): king 1, queen 2, rook 3, bishop 4,
// knight 5, pawn 6, anything else 0.
unsigned char GetGlobalRegisterPieceCode(unsigned char pieceType);
// The rank (0-7) to which the free black pawn on `square` could be taken back towards its
// start: up its file until a blocked square behind it, a blocked square beside it that holds
// no black piece, a square already given to another pawn, or the seventh rank; the square
// reached is added to `taken`.
unsigned char TryMoveBackUnblockedBlackPawnInSQM(unsigned char square, const TChessboard& board,
                                                 const TCustomSetOfSquares<64>& blocked,
                                                 TCustomSetOfSquares<64>& taken);
// Adds the pieces of one kind (a piece code with colour) to the code being built.
template <bool bReserved1>
void UpdatePositionTypeForSQM(const TChessboard& board, unsigned char piece, uint64_t& code,
                              const TCustomSetOfSquares<64>& blocked,
                              const TCustomSetOfSquares<64>& capturable);
// The code of a board with blocked pieces; 0 when more than seven men, kings included, are free.
uint64_t Chessboard2PositionType_SQM(const TChessboard& board, const TCustomSetOfSquares<64>& blocked,
                                     const TCustomSetOfSquares<64>& capturable);
// The name of a type with blocked pieces: the free pieces' letters (free black pawns with
// their taken-back squares, as p(e6), unless bWithoutPawnTargets), then each blocked kind as
// a plus sign, its letter and its squares: "Qkp(e6)+Ke1+Pb2c3+pb3".
std::string PositionTypeToString(const TChessboard& board, const TCustomSetOfSquares<64>& blocked,
                                 bool bWithoutPawnTargets);
// Appends "+" and the letter before the first square of the piece that is in the set, then
// every such square (ascending) as file letter and rank digit.
void AppendPieces(std::string& text, const TChessboard& board, unsigned char piece, char letter,
                  const TCustomSetOfSquares<64>& set);
// Appends the letter once per square of the piece that is not in the set.
void AppendUnblockedPieces(std::string& text, const TChessboard& board, unsigned char piece, char letter,
                           const TCustomSetOfSquares<64>& set);
