#pragma once
// Small board questions the criteria files and the sorters of White's ordering share. Included only
// by them.

#include <cstdlib>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/chessboard.h"
#include "chess/search/position_types/position_type_impl.h"
#include "chess/search/white_ordering/white_ordering_facts.h"

namespace white_criteria {

inline int File(int sq) { return sq & 7; }
inline int Rank(int sq) { return sq >> 3; }
// The number of file steps plus rank steps between two squares.
inline int WalkingDistance(int a, int b) { return std::abs(File(a) - File(b)) + std::abs(Rank(a) - Rank(b)); }

// Attacked by the side, its king counted, pins not looked at.
inline bool AttackedByWhite(const TChessboard& b, int sq)
{
    return b.IsSquareAttackedByWhite<true>((char)File(sq), (char)Rank(sq));
}
inline bool AttackedByBlack(const TChessboard& b, int sq)
{
    return b.IsSquareAttackedByBlack<true>((char)File(sq), (char)Rank(sq));
}
// Whether Black could take on the square.
inline bool BlackCouldCapture(const TChessboard& b, int sq)
{
    return b.CouldBlackCapture<false, 0, false>((char)File(sq), (char)Rank(sq));
}

// Black's pawns on the board: the piece count and the pawns held by the no-advance mark. The
// piece counts leave a held pawn out by rule (it has no count of its own); a rule that counts
// the pawns standing on the board, rather than the node's piece counts, counts it too: it
// cannot advance, but it stands, guards and captures as any pawn does.
inline int BlackPawnsOnBoard(const TChessboard& b)
{
    return b.m_arPieceCount[TChessboard::PC_BP] + b.HeldBlackPawnCount();
}

// The first square holding the piece, -1 none.
inline int FirstSquareOf(const TChessboard& b, unsigned char piece)
{
    for (int sq = 0; sq < 64; ++sq)
        if (b.m_arBoard[sq] == piece) return sq;
    return -1;
}

// The first black pawn in board order, one held by the no-advance mark included; -1 none.
inline int FirstBlackPawnOf(const TChessboard& b)
{
    for (int sq = 0; sq < 64; ++sq)
        if (IsBlackPawnCode(b.m_arBoard[sq])) return sq;
    return -1;
}

// The white queen: the figure list's when the list is valid and White has one, else the first
// in board order; -1 none.
inline int WhiteQueenOf(const TChessboard& b)
{
    if (!b.m_arPieceCount[TChessboard::PC_WQ]) return -1;
    if (b.m_bWhiteFigureSquaresValid && b.m_arWhiteFigureSquares[TChessboard::WFS_QUEEN] < 64)
        return b.m_arWhiteFigureSquares[TChessboard::WFS_QUEEN];
    return FirstSquareOf(b, WQ);
}

// Whether a white queen passes `test`: the figure list's queen when the list is valid and holds
// one, else each white queen in board order until one does.
template <class Test>
bool AnyWhiteQueen(const TChessboard& b, Test test)
{
    if (b.m_bWhiteFigureSquaresValid && b.m_arWhiteFigureSquares[TChessboard::WFS_QUEEN] < 64)
        return test((int)b.m_arWhiteFigureSquares[TChessboard::WFS_QUEEN]);
    for (int sq = 0; sq < 64; ++sq)
        if (b.m_arBoard[sq] == WQ && test(sq)) return true;
    return false;
}

// The kings of `b` two files apart on one rank no higher than rank index 3, a black pawn on the
// square between them, the square above it empty and a black pawn above that: the pawn chain
// the white king cannot pass while the queen must keep the black king in view.
inline bool KingsAcrossPawnChain(const TChessboard& b)
{
    const int wk = b.WhiteKingSquare(), bk = b.BlackKingSquare();
    if (Rank(wk) != Rank(bk) || Rank(bk) > 3 || std::abs(File(wk) - File(bk)) != 2) return false;
    const int mid = (wk + bk) / 2;
    return IsBlackPawnCode(b.m_arBoard[mid]) && !b.m_arBoard[mid + 8] && IsBlackPawnCode(b.m_arBoard[mid + 16]);
}

// Whether a white queen of `node` (the figure list's when the list is valid, else each in board
// order) that sees `target` can go where Black does not attack it, attack the black king's
// square from there and keep `target` in view. A queen off the line to `target` cannot.
inline bool QueenAttacksKeepingTheKing(const TChessboard& node, int target)
{
    const signed char bk = (signed char)node.BlackKingSquare();
    const auto keeps = [&](int queen) {
        return board_lines::Aligned(queen, target) && board_lines::EmptyBetween(node.m_arBoard, queen, target) &&
               node.CanWhiteQueenSafelyAttackKeepingAttackOn((signed char)queen, bk, (signed char)target);
    };
    return AnyWhiteQueen(node, keeps);
}

// The listed black pawns: the free ones and those only one white figure holds.
inline TCustomSetOfSquares<23> ListedBlackPawns(const TWhiteOrderingFacts& facts)
{
    TCustomSetOfSquares<23> listed = facts.FreeBlackPawns();
    const TCustomSetOfSquares<23>& held = facts.BlackPawnsHeldByOneFigure();
    for (int i = 0; i < held.Size() && listed.Size() < 23; ++i) listed.Insert(held[i]);
    return listed;
}

// The white king must do the work alone: the capture-black-pawns type, or White without queen
// and rook and with fewer than three minor pieces against a black figure, no black piece next to
// the black king.
inline bool LoneKing(const TChessboard& node, const TWhiteOrderingFacts& facts)
{
    const unsigned char* c = node.m_arPieceCount;
    return facts.CaptureBlackPawnsType() > 0 ||
           (!c[TChessboard::PC_WQ] && !c[TChessboard::PC_WR] && facts.BlackFigures() > 0 &&
            c[TChessboard::PC_WB] + c[TChessboard::PC_WN] < 3 && position_types::BlackPiecesNextTo(node, node.BlackKingSquare()) == 0);
}

// The white king's approach counts its path length (the near mode): in the queen ending while
// the promotion is not sure, the king is at most four steps off and no count of the lone
// bishop's way was made; elsewhere under one-colour play for one side only.
inline bool KingApproachNearMode(const TChessboard& node, const TWhiteOrderingFacts& facts)
{
    if (facts.QueenType() > 0)
        return !facts.PromotionSure() && facts.KingApproach() <= 4 && !facts.QueenFacts().loneBishopMade;
    return (node.m_byFlags & 3) == 1 || (node.m_byFlags & 3) == 2;
}

}  // namespace white_criteria
