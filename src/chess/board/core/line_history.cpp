// What a node knows of the line of play that led to it: the record its child is made in,
// the root board of the thread's search, castling rights and pawns that have just made a
// double step.
//
// Castling rights are not stored in the node: a king or rook keeps its right while it stands
// on its start square both here and in the board the thread's search started from, its square
// is not in the problem's moved-pieces record, and no move of the line ended on that square
// (which also catches a piece that left and came back, and one captured at home).
#include "chess/board/core/chessboard.h"

#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"

TChessboard* TChessboard::MakeChildCopy(TChessboard& local) const
{
    return MakeChildCopyInline(*this, local);
}

const TChessboard* TChessboard::GetRootChessboard() const
{
    return m_pStack ? m_pStack->m_threadInfo.m_pSearchRootBoard : nullptr;
}

bool TChessboard::NoMoveOfChainEndedOn(unsigned char square) const
{
    for (const TChessboard* node = this; node && node->m_pParent; node = node->m_pParent)
        if (node->m_lastMove.to == square) return false;
    return true;
}

bool TChessboard::HasKeptCastlingRight(unsigned char square) const
{
    // Without a stack the node is taken as its own root.
    const TChessboard* root = GetRootChessboard();
    if (root && root->m_arBoard[square] != m_arBoard[square]) return false;
    if (m_pProblem && m_pProblem->IsMovedPiece(square)) return false;
    return NoMoveOfChainEndedOn(square);
}

// Whether the pawn on the square has just made its double step, so that it may be taken en
// passant. With a parent the last move tells. Without one (the root of the search, whatever its
// plies left) the problem's en-passant square tells: judged by a last move alone the root would
// lose a legal en-passant answer to a pawn's check, the single-reply test would then report a
// false mate and the legality filters would drop a legal move. Every generator, evasion,
// filter and capture list asks these two, so they agree on it. A problem starts with White to
// move, so its en-passant square is Black's: White's double step is seen only after a move.
// Only a plain black pawn is asked for: the move maker refuses every straight step of a pawn
// held by the no-advance mark, so a held pawn never stands where its double step ended.
bool TChessboard::HasBlackPawnJustDoubleStepped(unsigned char square) const
{
    if (m_arBoard[square] != BP) return false;
    if (m_pParent) return m_lastMove.from == square + 16 && m_lastMove.to == square;
    return m_pProblem && m_pProblem->m_nEnPassantSquare == square;
}

bool TChessboard::HasWhitePawnJustDoubleStepped(unsigned char square) const
{
    return m_pParent && m_arBoard[square] == WP && m_lastMove.from + 16 == square &&
           m_lastMove.to == square;
}
