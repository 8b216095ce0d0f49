#include "board/support/move_cases.h"

TChessboard AfterDoubleStep(const char* placement, const char* from, const char* to,
                            bool withParent)
{
    static const TChessboard parent = PlacementBoard("4k3/8/8/8/8/8/8/4K3");
    const bool whiteMoved = to[1] == '4';
    TChessboard b = PlacementBoard(placement, !whiteMoved);
    b.m_lastMove = MoveOf(from, to);
    b.m_pParent = withParent ? const_cast<TChessboard*>(&parent) : nullptr;
    return b;
}
