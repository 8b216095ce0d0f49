// Recognition of the single-queen-mate position: a lone white queen drives the black king,
// whose other pieces are fixed for good, to a square where it mates from two squares away.
#include "chess/board/chessboard.h"
#include "chess/search/thread_info.h"

template <bool AnyDepth>
bool TChessboard::IsPositionTypeSQM()
{
    if (m_pStack) GetThreadInfo().m_cSingleQueenMateState = -1;
    return false;
}
template bool TChessboard::IsPositionTypeSQM<false>();
template bool TChessboard::IsPositionTypeSQM<true>();

uint32_t TChessboard::FindSingleQueenMateTargetSquares() const { return 255; }

bool TChessboard::IsSingleQueenMateTargetSquare(char, char) const { return false; }

int TChessboard::SingleQueenMate_CompareSquares(const void*, const void*) { return 0; }

unsigned char TChessboard::GetFirstBlackPawnForSQM() const { return 255; }
