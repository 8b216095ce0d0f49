// The heuristics a problem prescribes for itself in its file: each named heuristic is
// switched on (with its parameter text) or, with "OFF", off, after the automatic choice.
#include <cctype>
#include <string>

#include "chess/problems/problem.h"
#include "chess/board/core/move.h"
#include "chess/search/threads/thread_info.h"

namespace {

bool IsOff(const std::string& value)
{
    if (value.size() != 3) return false;
    return std::toupper((unsigned char)value[0]) == 'O' && std::toupper((unsigned char)value[1]) == 'F' &&
           std::toupper((unsigned char)value[2]) == 'F';
}

}  // namespace

void TProblem::CheckCoherencyOfHeuristicsWhenAdded(TChessboard* board, uint32_t added)
{
    using B = TChessboard;
    constexpr uint32_t edgeForms = B::SH_KEEPKINGONTHEEDGE | B::SH_KEEPKINGWITHINEXTEDGE | B::SH_ASSERTBLACKKINGSURROUNDED;
    if (!(added & edgeForms) || (added & (added - 1))) return;
    board->m_nSpecialHeuristics &= ~(edgeForms & ~added);
    board->m_nHeuristicsParams = board->CalcHeuristicsParams<false>();
}

void TProblem::ApplyHardcodedHeuristics(TChessboard* board) const
{
    if (!board || m_mapHardcodedHeuristics.empty()) return;
    using B = TChessboard;
    uint32_t& word = board->m_nSpecialHeuristics;
    const auto recompute = [board]() { board->m_nHeuristicsParams = board->CalcHeuristicsParams<false>(); };
    for (const auto& [bit, value] : m_mapHardcodedHeuristics) {
        if (IsOff(value)) {
            word &= ~bit;
            recompute();
            continue;
        }
        word |= bit;
        recompute();
        CheckCoherencyOfHeuristicsWhenAdded(board, bit);
        if (bit != B::SH_DONTLETFIGUREUNBLOCK) continue;
        // The squares listed become the list of figures kept blocked (mirrored with a mirrored
        // problem), an empty text an empty list; a text the list cannot be read from is
        // reported to the caller.
        TCustomSetOfSquares<64> squares = B::ParseSetOfSquares(value.c_str());
        if (board->m_byMode > 1 || !board->m_pStack) continue;
        TThreadInfo& info = board->GetThreadInfo();
        const unsigned count = squares.m_nCount < 8 ? squares.m_nCount : 8;
        for (unsigned i = 0; i < 8; ++i) {
            unsigned char sq = i < count ? squares[i] : NO_SQUARE;
            if (m_bMirrored && sq < 64) sq ^= 7;
            info.m_arDLFUSquares[i] = sq;
        }
        info.m_nDLFUCount = (uint8_t)count;
        word |= B::SH_DONTLETFIGUREUNBLOCK;
        board->ApplyDontLetFigureUnblock();
    }
    recompute();
}

uint32_t TProblem::GetInitialHeuristics(void* threadInfo) const
{
    try {
        TProblem copy(*this);
        TChessboard* root = copy.GetChessboard();
        if (!root) return 0;
        const int plies = root->m_nTaskPlies ? root->m_nTaskPlies : copy.m_nHalfMoves;
        root->PrepareFindMate(plies, true, nullptr);
        TMoves<TMove> moves;
        // The set-up call chooses the heuristics for the position and returns before the search.
        root->FindMate<false>(plies, &moves, false, false, false, true, true, 1);
        const uint32_t word = root->m_nSpecialHeuristics;
        if (threadInfo && (word & TChessboard::SH_KEYWHITEFIGURE) && root->m_pStack) {
            TThreadInfo& target = *static_cast<TThreadInfo*>(threadInfo);
            const TThreadInfo& found = root->GetThreadInfo();
            if ((unsigned char)target.m_cKeyWhiteFigure == 255) {
                target.m_cKeyWhiteFigure = found.m_cKeyWhiteFigure;
                target.m_cKeyWhiteFigure2 = found.m_cKeyWhiteFigure2;
                target.m_bKeyWhiteFigurePinned = found.m_bKeyWhiteFigurePinned;
            }
        }
        return word;
    } catch (...) {
        return 0;
    }
}
