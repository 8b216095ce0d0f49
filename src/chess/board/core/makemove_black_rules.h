#pragma once
// Black's search rules that the move maker applies while a move is made, kept out of line:
// the heuristic bookkeeping that follows Black's figures and the state-word flags that later
// tests of the line read. Private to the move makers.

#include "chess/board/core/chessboard.h"

namespace black_move_rules {

// Bits 0-1 of the second state word count Black's promotions on the line, up to 3.
constexpr uint16_t BLACK_PROMOTIONS = 0x0003;
// Second state word: a white rook or queen was lost to a black move under watch; the first
// flag asks the save-queen/rook check to await the recapture, the second to judge the loss.
constexpr uint16_t MAJOR_LOST_RECAPTURE_PENDING = 0x0020;
constexpr uint16_t MAJOR_LOST = 0x0040;
// Second state word: the key-square route of the white king is still followed.
constexpr uint16_t KEY_SQUARE_ROUTE = 0x4000;
// First state word: White can mate only by promoting a pawn.
constexpr uint16_t WHITE_MUST_PROMOTE = 0x0008;
// Promotion byte of a move: the doubtful-mate verification keeps an eye on this move.
constexpr unsigned char DOUBTFUL_MARK = 0x20;

// The global-register check of the position after a change of material, for both move
// makers: the node's flag is set when a register answers the new position. Inside a
// quicker-mate search that accepts longer mates from a register, the look-up that accepts
// registers read from disk at any depth and waits for one being loaded; otherwise the
// search's own look-up.
void CheckGlobalRegister(TChessboard& b);

// A black promotion: raises the line's promotion count, which stays at 3 once there.
void CountPromotion(TChessboard& b);

// Once Black's move is stored: a figure kept blocked takes its entry along to its new square;
// a rook or queen that leaves a square next to the key square gives the key square up.
void FollowMovedFigure(TChessboard& b, const TMove& move);

// Black took a white piece: a watched capture of a rook or queen marks the loss for the
// save-queen/rook check; once White's figures cannot mate alone, the line is marked as one
// where White must promote.
void NoteCapturedWhitePiece(TChessboard& b, const TMove& move, unsigned char captured);

// Second state word: a black king move under watch broke an edge heuristic; the edge checks
// then hold the line only down to the thread's exception depth.
constexpr uint16_t EDGE_BROKEN = 0x0100;

// A black king move the doubtful-mate verification watches: a step off the edge (off the
// corner with the strict edge, two squares in with the extended edge) marks the line, and a
// marked line sets the depth down to which the edge exception lasts.
void MarkWatchedKingMove(TChessboard& b, const TMove& move);

// Second state word: the single-queen mate holds once White's lone minor piece is set aside.
constexpr uint16_t QUEEN_FREED = 0x1000;

// The last step of Black's move in the heuristic search: when the material has just changed
// and White is down to one queen (with at most one minor piece, and neither rooks nor pawns),
// the line may become a single-queen mate. Without a minor piece the position is classified
// and, when it is of the type, the fixed pieces are recorded and the register consulted; with
// a minor piece the type is tested with the piece set aside, and then White may lose no
// figure on the line. `captured` is the code Black took (0 none).
void SetUpSingleQueenMateAfterBlackMove(TChessboard& b, unsigned char captured);

}  // namespace black_move_rules
