// The names of the special heuristics, and stand-ins for the rest: no special heuristic is in
// use yet, every node's heuristics word stays 0, so these answers apply, relax and verify
// nothing and recommend no fallback, which keeps the search exact.
#include "chess/board/chessboard.h"

#include <string>

#include "chess/problems/problem.h"
#include "chess/search/thread_info.h"

namespace {

// Names of the special heuristics by bit; bits without a name are null.
const char* const s_arHeuristicNames[32] = {
    "SH_AREKINGSNEAR", "SH_SWEEPINGWHITEROOK", "SH_KEEPKINGONTHEEDGE",
    "SH_ONECOLORPLAYPOSSIBLE", "SH_ZUGZWANGTRIANGLES", "SH_DONTLEAVEMAINDIAGONAL",
    "SH_KEEPKINGWITHINEXTEDGE", "SH_DONTLETFIGUREUNBLOCK", nullptr, "SH_FINDFORCEDMATE",
    "SH_DONTRECEDEBLACKKING", "SH_DONTLETPROMOTEDQUEENMOVE", "SH_KEYLINE", "SH_KEYDIAGONAL",
    "SH_SAVEQUEEN/ROOK", "SH_DONTLOSEANYFIGURES", "SH_DONTLETBLACKQUEENCHECKTWICE",
    "SH_USEBLOCKBLACKPAWNSLEVEL", "SH_KEYSQUARE", "SH_ASSERTBLACKKINGSURROUNDED",
    "SH_SINGLEQUEENMATE", "SH_3MOVESTOMATE", "SH_KEYWHITEFIGURE", "SH_CAPTUREKNIGHT",
    "SH_SKIPWORSTWHITEMOVES", "SH_DONTLETPROMOTEDFIGUREMOVE", "SH_KEEPKINGNEARCORNER",
    "SH_SEASNAKE", nullptr, nullptr, "SH_REDUCTIONTOGLOBREGPOS", "SH_ZUGZWANG"};

}  // namespace

const char* TChessboard::SingleHeuristicToString(uint32_t bit, const TChessboard*)
{
    if (bit == 0 || (bit & (bit - 1))) return "...";
    const char* name = s_arHeuristicNames[__builtin_ctz(bit)];
    return name ? name : "...";
}

// The names of the set bits in ascending order, and " QuickMode" when the search books
// repetitions without exact accounting. Heuristic parameters have no text form yet.
std::string TChessboard::GetHeuristicsDesc(const TChessboard* board, bool withQuickMode)
{
    std::string desc;
    const uint32_t word = board->m_nSpecialHeuristics;
    for (uint32_t i = 0; i < 32; ++i) {
        if (!(word & (1u << i))) continue;
        if (!desc.empty()) desc += ", ";
        desc += SingleHeuristicToString(1u << i, board);
    }
    if (withQuickMode && board->m_byMode <= 1 && board->m_pProblem &&
        !board->m_pProblem->m_bDontAddRepPosToRegister && !(word & SH_FINDFORCEDMATE)) {
        const unsigned char* c = board->m_arPieceCount;
        const bool kingHeld = board->m_pStack && (word & SH_KEEPKINGONTHEEDGE) &&
                              board->GetThreadInfo().m_bDontLetKingMove &&
                              board->GetThreadInfo().m_bDontLetKingMoveAllowExc &&
                              c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] < 2;
        if (!kingHeld) {
            if (!desc.empty()) desc += ", ";
            desc += " QuickMode";
        }
    }
    return desc;
}

bool TChessboard::ApplySpecialHeuristics() { return false; }

unsigned char TChessboard::TryRelaxSpecialHeuristics() { return 0; }

std::pair<int, int> TChessboard::GetTotalRelaxationCount(bool) { return {0, 0}; }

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
