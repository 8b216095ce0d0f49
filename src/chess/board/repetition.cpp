// Detection of a position that repeats an earlier one of the line of play; the search uses it
// to cut cycles.
#include "chess/board/chessboard.h"

#include <cstring>

#include "chess/problems/problem.h"

namespace {

// Whether the move that led to the node can be taken back: not a pawn move, and onto an
// empty square (or the null move).
bool IsReversible(const TChessboard& node)
{
    const TMove& move = node.m_lastMove;
    if ((node.m_arBoard[move.to] & PT_MASK) == PT_PAWN) return false;
    return move.from == move.to || node.m_pParent->m_arBoard[move.to] == 0;
}

// Black's two castling rights of the node, as bits: 1 kingside, 2 queenside.
unsigned BlackCastlingRights(const TChessboard& node)
{
    unsigned rights = 0;
    if (node.m_arBoard[60] != BK || !node.HasKeptCastlingRight(60)) return 0;
    if (node.m_arBoard[63] == BR && node.HasKeptCastlingRight(63)) rights |= 1;
    if (node.m_arBoard[56] == BR && node.HasKeptCastlingRight(56)) rights |= 2;
    return rights;
}

// Whether Black's castling rights could differ: the black king on e8 and a rook in a corner.
bool BlackMayCastle(const TChessboard& node)
{
    return node.m_arBoard[60] == BK && (node.m_arBoard[56] == BR || node.m_arBoard[63] == BR);
}

}  // namespace

uint16_t TChessboard::CheckPositionRepetition() const
{
    const TChessboard* node = this;
    for (int plies = 2;; plies += 2) {
        // Walk back two plies over reversible moves only.
        for (int i = 0; i < 2; ++i) {
            if (!node->m_pParent || !IsReversible(*node)) return 0;
            node = node->m_pParent;
        }
        if (plies < 4) continue;
        if (std::memcmp(node->m_arBoard, m_arBoard, sizeof m_arBoard) != 0) continue;
        if (BlackMayCastle(*this) && BlackMayCastle(*node) &&
            BlackCastlingRights(*this) != BlackCastlingRights(*node))
            continue;
        // The first match decides.
        if (node->IsWhiteToMove() != IsWhiteToMove()) return 0;
        if (m_pProblem && node->m_nPliesLeft > m_pProblem->m_nStipulationPlies) return 0;
        return node->m_nPliesLeft;
    }
}
