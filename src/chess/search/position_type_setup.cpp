// The automatic set-up of the special heuristics at the root: the classification of the
// root position and the choice of heuristics, parameters and safe mode that follows from it.
// Its entry points answer neutrally until the analysis is in place.
#include "chess/board/chessboard.h"
#include "chess/problems/problem.h"
#include "chess/search/special_heuristics.h"
#include "chess/search/thread_info.h"

// Gives constant answers to the root set-up's questions, apart from one state bit. That bit is
// 0x0800: GetPositionType passes it through from m_wState, and AnalyzeMiniature sets it in its
// result when `keep` is true. No method here writes a member or touches the cache it is handed, so
// the calls do not depend on each other's order.
uint16_t TChessboard::GetPositionType(const std::map<int, std::vector<TMove>>&) { return m_wState & 0x0800; }

uint16_t TChessboard::AnalyzeMiniature(bool, bool keep, TMaintainabilityCache*)
{
    // With `keep` the result is 0x0802, otherwise 0x0002; it is only returned, not stored in
    // m_wState.
    return (uint16_t)(0x0002 | (keep ? 0x0800 : 0));
}

bool TChessboard::ForceSafeModeIfNecessary(bool, TMaintainabilityCache*) { return false; }

bool TChessboard::ShouldWatchMaterial() const { return false; }

template <bool unused>
signed char TChessboard::IsBlackBishopSeparated(TCustomSetOfSquares<23>&, TCustomSetOfSquares<64>&) const
{
    // Both sets stay as the caller passed them, so their contents say nothing about this result.
    return -1;
}
template signed char TChessboard::IsBlackBishopSeparated<true>(TCustomSetOfSquares<23>&,
                                                               TCustomSetOfSquares<64>&) const;

template <bool unused>
bool TChessboard::IsWhiteQueenToBeCaptured(bool& exchangeOnly) const
{
    // Written before returning so that the caller's flag is defined even on a false answer.
    exchangeOnly = false;
    return false;
}
template bool TChessboard::IsWhiteQueenToBeCaptured<false>(bool&) const;

template <bool unused>
unsigned char TChessboard::RemoveDLFUIfNotMaintainable(signed char, TMaintainabilityCache*)
{
    return 0;
}
template unsigned char TChessboard::RemoveDLFUIfNotMaintainable<true>(signed char, TMaintainabilityCache*);

bool TChessboard::RemoveDLFUIfSpecialCase(unsigned char) { return false; }

void TChessboard::TryRemoveNonMaintainableDLFU(unsigned char*, unsigned char&, TMaintainabilityCache*) {}

unsigned char TChessboard::CanEnableDontLetBlackQueenCheckTwice() { return 0; }

template <bool multithreaded>
bool TChessboard::FindMateIfBQueenCannotCheckConsecutively()
{
    return false;
}
// The template body is visible only in this source file, so each argument used elsewhere needs its
// own instantiation here to link.
template bool TChessboard::FindMateIfBQueenCannotCheckConsecutively<false>();
template bool TChessboard::FindMateIfBQueenCannotCheckConsecutively<true>();

template <bool unused>
std::pair<uint32_t, bool> TChessboard::FindDefaultHeuristics(bool)
{
    return {0, false};
}
template std::pair<uint32_t, bool> TChessboard::FindDefaultHeuristics<true>(bool);
