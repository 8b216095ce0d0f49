// Whether the global registers a problem names in its Requires and AllSolutionsRequires lists
// are available. An entry names the pieces besides the two kings in FEN letters.
#include "chess/board/core/chessboard.h"
#include "chess/board/notation/letters.h"
#include "chess/problems/problem.h"
#include "chess/registers/global/global_registers.h"

namespace {

// Each entry's register, looked up on a position of its pieces; the use the look-up takes is
// given back at once.
bool AreRegistersAvailable(const std::set<std::string>& entries)
{
    for (const std::string& entry : entries) {
        TGlobalRegisters* registry = g_globalRegisters;
        if (!registry) return false;
        // Every field zero, not only the squares: the lookup also reads the node's problem
        // pointer, plies, parent and last move.
        TChessboard board{};
        board.m_arBoard[61] = WK;
        board.m_arBoard[63] = BK;
        for (std::size_t i = 0; i < entry.size() && 8 + i < 61; ++i)
            board.m_arBoard[8 + i] = g_arLetterToPiece[(unsigned char)entry[i]];
        board.FillKingInfo<false, false>(true);
        // Only ordinary types of up to five pieces: the single-queen-mate registers belong to
        // a search's position, not to the letters of an entry.
        TGlobalRegister* reg = registry->GetRegister<1, false, false, false>(board);
        const TChessboard::TGlobalRegisterPtr<false, true, true> pinned(reg);
        if (!reg || reg == GR_REGISTER_BEING_LOADED) return false;
    }
    return true;
}

}  // namespace

bool TProblem::AreAllNecessaryGlobalRegistersAvailable() const { return AreRegistersAvailable(m_setRequires); }

bool TProblem::AreAllGlobalRegistersForAllSolutionsAvailable() const
{
    return AreRegistersAvailable(m_setAllSolutionsRequires);
}
