// No special heuristic is in use yet: every node's heuristics word stays 0, so these answers
// apply, relax and verify nothing and recommend no fallback, which keeps the search exact.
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

bool TChessboard::AllWhiteKnightMovesImplyMateDoubtful() const { return false; }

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
