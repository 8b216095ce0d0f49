#pragma once
// Move text readers: the message of the last failed line of moves. The readers themselves are
// members of TChessboard (chessboard_movereaders.inc).

#include <string>

class TChessboard;

// The message of the last failure of TChessboard::MakeMoves that has one, empty otherwise;
// cleared by every call. One line of moves is read at a time (the user-interface thread).
extern std::string g_sMakeMovesLastErrMsg;

// Whether the opponent's pawn on the square has just made a double step, so that the side to
// move may take it en passant (at the root: the problem's en-passant square).
bool OpponentPawnJustDoubleStepped(const TChessboard& b, int square);
