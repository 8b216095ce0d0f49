// The heuristics a problem prescribes for itself in its file: each named heuristic is
// switched on (with its parameter text) or, with "OFF", off, after the automatic choice.
#include <cctype>
#include <string>

#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"

namespace {

bool IsOff(const std::string& value)
{
    if (value.size() != 3) return false;
    return std::toupper((unsigned char)value[0]) == 'O' && std::toupper((unsigned char)value[1]) == 'F' &&
           std::toupper((unsigned char)value[2]) == 'F';
}

}  // namespace

void TProblem::ApplyHardcodedHeuristics(TChessboard* board) const
{
    if (!board || m_mapHardcodedHeuristics.empty()) return;
    using B = TChessboard;
    constexpr uint32_t edgeForms = B::SH_KEEPKINGONTHEEDGE | B::SH_KEEPKINGWITHINEXTEDGE | B::SH_ASSERTBLACKKINGSURROUNDED;
    uint32_t& word = board->m_nSpecialHeuristics;
    for (const auto& [bit, value] : m_mapHardcodedHeuristics) {
        if (IsOff(value)) {
            word &= ~bit;
            continue;
        }
        // One edge form at a time.
        if (bit & edgeForms) word &= ~edgeForms;
        word |= bit;
        if (bit == B::SH_DONTLETFIGUREUNBLOCK && !value.empty() && board->m_pStack) {
            // The squares listed become the list of figures kept blocked; a text the list
            // cannot be read from leaves the list as it was.
            TCustomSetOfSquares<64> squares{};
            try {
                squares = B::ParseSetOfSquares(value.c_str());
            } catch (const std::string&) {
                continue;
            }
            TThreadInfo& info = board->GetThreadInfo();
            const unsigned count = squares.m_nCount < 8 ? squares.m_nCount : 8;
            for (unsigned i = 0; i < 8; ++i) {
                const unsigned char sq = i < count ? squares[i] : NO_SQUARE;
                board->m_arDLFUSquares[i] = sq;
                info.m_arDLFUListedSquares[i] = sq;
                info.m_arDLFUOrigSquares[i] = sq;
            }
            info.m_nDLFUCount = (uint8_t)count;
            info.m_bDLFUFromRoot = board->m_nPliesLeft == board->m_nTaskPlies;
        }
    }
    board->m_nHeuristicsParams = board->CalcHeuristicsParams<false>();
}
