// Detection of a position that repeats an earlier one of the line of play; the search uses it
// to cut cycles.
#include "chess/board/core/chessboard.h"

#include <cstring>

#include "chess/problems/problem.h"

namespace {

// Whether the move that led from `parent` to the node can be taken back: not a pawn move, and
// onto an empty square (or the null move). The parent's to-square is asked first: empty there,
// as for nearly every move, only the pawn test is left.
inline bool IsReversibleFrom(const TChessboard& node, const TChessboard& parent)
{
    const TMove& move = node.m_lastMove;
    const bool notPawn = (node.m_arBoard[move.to] & PT_MASK) != PT_PAWN;
    if (parent.m_arBoard[move.to] == 0) return notPawn;
    return notPawn && move.from == move.to;
}

bool IsReversible(const TChessboard& node)
{
    return IsReversibleFrom(node, *node.m_pParent);
}

// The node two plies above `node` when both moves between can be taken back, else null.
inline const TChessboard* TwoReversiblePliesUp(const TChessboard* node)
{
    const TChessboard* mid = node->m_pParent;
    if (!mid || !IsReversibleFrom(*node, *mid)) return nullptr;
    const TChessboard* up = mid->m_pParent;
    if (!up || !IsReversibleFrom(*mid, *up)) return nullptr;
    return up;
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
    // Walk back two plies at a time over reversible moves only; boards from four plies back
    // on are compared.
    const TChessboard* node = TwoReversiblePliesUp(this);
    if (!node) return 0;
    for (;;) {
        node = TwoReversiblePliesUp(node);
        if (!node) return 0;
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

namespace {

// Black's castling rights of two nodes agree for a tempo-loss repetition: only with the black
// king on e8 (also at the search's root) and a rook in a corner do they count, and an earlier
// node without any right matches whatever the later one keeps.
bool SameBlackCastling(const TChessboard& later, const TChessboard& earlier)
{
    if (!BlackMayCastle(later)) return true;
    const TChessboard* root = later.GetRootChessboard();
    if (!root || root->m_arBoard[60] != BK) return true;
    const unsigned before = BlackCastlingRights(earlier);
    return before == 0 || before == BlackCastlingRights(later);
}

}  // namespace

uint16_t TChessboard::CheckPositionRepetitionTempoLoss() const
{
    // Below the root the node's own move must be quiet too.
    if (!IsRoot() && (!m_pParent || !IsReversible(*this))) return 0;
    const TChessboard* p1 = m_pParent;
    const TChessboard* p2 = p1 ? p1->m_pParent : nullptr;
    const TChessboard* earlier = p2 ? p2->m_pParent : nullptr;
    // Boards 3, 5, 7 and 9 plies back; every move in between quiet.
    for (int distance = 3; earlier; distance += 2) {
        if (!IsReversible(*p1) || !IsReversible(*p2)) return 0;
        if (std::memcmp(earlier->m_arBoard, m_arBoard, sizeof m_arBoard) == 0 &&
            SameBlackCastling(*this, *earlier)) {
            const bool otherSide = ((m_nPliesLeft ^ earlier->m_nPliesLeft) & 1) != 0;
            if (otherSide &&
                (!m_pProblem || earlier->m_nPliesLeft <= m_pProblem->m_nStipulationPlies))
                return earlier->m_nPliesLeft;
            return 0;
        }
        if (distance + 2 >= 11) return 1;
        p1 = earlier;
        p2 = p1->m_pParent;
        earlier = p2 ? p2->m_pParent : nullptr;
    }
    return 0;
}

bool TChessboard::HasBlackFigureImprovedItsPosition() const
{
    if (!m_pParent) return false;
    const unsigned char from = m_lastMove.from, to = m_lastMove.to;
    if (!OnEdge(from) || OnEdge(to)) return false;
    const unsigned char piece = m_arBoard[to];
    if (piece != BN && piece != BB) return false;
    if (m_pParent->IsSquareAttackedByBlack<true>((char)(from & 7), (char)(from >> 3))) return false;
    if (!IsSquareAttackedByBlack<true>((char)(to & 7), (char)(to >> 3))) return false;
    if (piece == BN) return true;
    // A bishop: from a square with one open diagonal to one with at least two.
    const auto open = [](const TChessboard& node, unsigned char s) {
        int n = 0;
        for (int df = -1; df <= 1; df += 2)
            for (int dr = -1; dr <= 1; dr += 2) {
                const int f = (s & 7) + df, r = (s >> 3) + dr;
                if (!OnBoard(f, r)) continue;
                if (!(node.m_arBoard[r * 8 + f] & BLACK)) ++n;
            }
        return n;
    };
    return open(*m_pParent, from) == 1 && open(*this, to) >= 2;
}
