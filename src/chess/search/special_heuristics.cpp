// The special heuristics as the search consults them while the heuristics word is 0: nothing
// is switched on, relaxed, rejected or recommended.
#include "chess/board/chessboard.h"

bool TChessboard::ApplySpecialHeuristics() { return false; }

int TChessboard::TryRelaxSpecialHeuristics() { return 0; }

std::pair<int, int> TChessboard::GetTotalRelaxationCount(bool) const { return {0, 0}; }

template <bool unused>
uint32_t TChessboard::CalcHeuristicsParams() const
{
    return 0;
}

template <bool log>
bool TChessboard::VerifySpecialHeuristics()
{
    return false;
}

template <bool afterMove>
bool TChessboard::IsDLKOOBStrictHeuristicsFallbackRecommended() const
{
    return false;
}

bool TChessboard::IsDLFUFallbackRecommended() const { return false; }

void TChessboard::TryFillLastZugzwangMainSquare() {}

template <bool unused>
signed char TChessboard::SingleQueenMate_WhiteMoves(unsigned char)
{
    return 0;
}

template uint32_t TChessboard::CalcHeuristicsParams<false>() const;
template bool TChessboard::VerifySpecialHeuristics<false>();
template bool TChessboard::VerifySpecialHeuristics<true>();
template bool TChessboard::IsDLKOOBStrictHeuristicsFallbackRecommended<false>() const;
template bool TChessboard::IsDLKOOBStrictHeuristicsFallbackRecommended<true>() const;
template signed char TChessboard::SingleQueenMate_WhiteMoves<true>(unsigned char);
