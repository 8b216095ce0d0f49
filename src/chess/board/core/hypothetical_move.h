#pragma once
// Asking about the position one move ahead without a child node: the move is played on the
// node itself for the span of one query, and the node is then copied back byte for byte.
//
//     THypotheticalMove played(board, move);
//     bool attacked = played.Board().IsSquareAttackedByBlack<true>(f, r);
//     // the destructor restores the node
//
// The queries stay const members of TChessboard although they write the node meanwhile; a
// node must therefore not be read by another thread while such a query runs on it.

#include "chess/board/core/chessboard.h"

// Plays `move` on `board` in place (captures, en passant, promotion and castling carried
// out through TakePieceOff and RestorePiece; the check states brought up to date unless the
// move leaves the mover's own king attacked; the last move set to the move; the plies left
// and so the side to move unchanged). The node is not saved: THypotheticalMove does that.
// The move must be one of the piece on its from-square, to another square; a pawn moving
// diagonally onto an empty square is taken as an en-passant capture; a promotion type 0
// makes a queen.
void MakeMoveInPlace(TChessboard& board, const TMove& move);

// Saves a node whole and copies it back when it goes out of scope, so that a const query
// may change the node meanwhile (take pieces off, play a move) and still leave it byte for
// byte as it was, white figure slots included.
class TSavedNode {
public:
    explicit TSavedNode(const TChessboard& board)
        : m_board(const_cast<TChessboard&>(board)), m_saved(board)
    {
    }
    ~TSavedNode() { m_board = m_saved; }
    TSavedNode(const TSavedNode&) = delete;
    TSavedNode& operator=(const TSavedNode&) = delete;

    // The node, open to changes until the restore.
    TChessboard& Board() const { return m_board; }

private:
    TChessboard& m_board;
    TChessboard m_saved;
};

// Saves the node, plays the move on it and copies the saved node back when it goes out of
// scope.
class THypotheticalMove : public TSavedNode {
public:
    THypotheticalMove(const TChessboard& board, const TMove& move) : TSavedNode(board)
    {
        MakeMoveInPlace(Board(), move);
    }
};
