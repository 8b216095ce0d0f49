// The move filter that keeps the online tablebase's mating moves (White's view of its answer).

#include <algorithm>
#include <map>

#include "chess/board/core/chessboard.h"

uint64_t TChessboard::FilterOutNonMatingMoves(TMove* moves, int count, const TLiChessMoveMap& verdicts) const
{
    const unsigned r = m_nPliesLeft;
    // The answer's moves by kind: mates within r plies (with their key), wins of unknown length,
    // and the bad ones (draws and mates that come too late). Unknown results and White's losses
    // are left alone.
    std::map<TMove, unsigned short> mating;
    std::map<TMove, bool> winning, bad;
    for (const auto& [key, group] : verdicts)
        for (const auto& entry : group) {
            const TMove& move = entry.first;
            if (key >= 1 && key <= r) mating.emplace(move, key);
            else if (key == 0x7FFF) winning.emplace(move, true);
            else if (key == 0 || (key > r && key < 0x7FFF)) bad.emplace(move, true);
        }
    int kept = 0;
    if (mating.empty() && winning.empty()) {
        for (int i = 0; i < count; ++i)
            if (!bad.count(moves[i])) moves[kept++] = moves[i];
    } else {
        for (int i = 0; i < count; ++i)
            if (mating.count(moves[i]) || winning.count(moves[i])) moves[kept++] = moves[i];
        // The mates before the wins of unknown length, the quickest first.
        std::stable_sort(moves, moves + kept, [&](const TMove& a, const TMove& b) {
            const auto ma = mating.find(a), mb = mating.find(b);
            const unsigned ka = ma == mating.end() ? 0x7FFF : ma->second;
            const unsigned kb = mb == mating.end() ? 0x7FFF : mb->second;
            return ka < kb;
        });
    }
    return (uint64_t)(uint32_t)kept | ((uint64_t)mating.size() << 32);
}

// --- The ordering step ---

#include <vector>

#include "chess/online/lichess_client.h"
#include "chess/online/tablebase_ordering.h"
#include "chess/problems/problem.h"
#include "chess/registers/global/global_registers.h"
#include "chess/util/options.h"

namespace {

bool TablebaseConsultedAt(TChessboard& node)
{
    const TProblem* problem = node.m_pProblem;
    if (!problem) return false;
    const int played = (int)node.m_nTaskPlies - (int)node.m_nPliesLeft;
    const int m = played / 2;
    const int own = std::max<int>(problem->m_nOptLichessLevels, problem->m_shSyzygyLevels);
    if (!(m < LichessLevelsInUse(problem) || (own >= 1 && m < own))) return false;
    // The men on the board, a pawn held by the no-advance mark among them though it has no
    // piece count.
    int men = 2 + node.HeldBlackPawnCount();
    for (unsigned char c : node.m_arPieceCount) men += c;
    if (men > 7 || (int)node.m_nPliesLeft < 13 + (played & ~1)) return false;
    return !node.ShouldUseGlobalRegister<0, false>();
}

}  // namespace

bool OrderWhiteMovesByTablebase(TChessboard& node, TMove* moves, int& count, int& mate, bool* used)
{
    if (used) *used = false;
    if (count <= 0 || !TablebaseConsultedAt(node)) return false;
    node.CheckPositionInLichessDatabase<false>(nullptr);
    const auto details = TChessboard::CLiChess::TryGetLichessPosDetails(&node);
    TChessboard::TLiChessMoveMap verdicts;
    if (!details || !TChessboard::CLiChess::TranslateLiChessPosDetails(details.get(), verdicts, &node))
        return false;
    const bool relies = (node.m_pProblem->m_nOptions & PO_REQUIRESSYZYGY) != 0;
    for (int i = 0; i < count; ++i) moves[i].ranking = (signed char)255;
    const int winners = node.FilterOutNonWinningMoves<true>(moves, count, verdicts, nullptr);
    if (used) *used = true;
    if (relies) count = winners;
    for (const auto& entry : verdicts) {
        const int16_t k = (int16_t)entry.first;
        if (k == 0 || k < -32766 || k > 32766) continue;
        std::vector<TMove> kept(moves, moves + count);
        const uint64_t filtered = node.FilterOutNonMatingMoves(kept.data(), count, verdicts);
        const int keptCount = (int)(uint32_t)filtered, mates = (int)(filtered >> 32);
        if (relies) {
            std::copy(kept.begin(), kept.begin() + keptCount, moves);
            count = keptCount;
            if (mates) mate = mates;
        } else {
            // The kept moves to the front in the filter's order, every other one behind them.
            std::vector<TMove> rest;
            for (int i = 0; i < count; ++i)
                if (std::find(kept.begin(), kept.begin() + keptCount, moves[i]) == kept.begin() + keptCount)
                    rest.push_back(moves[i]);
            std::copy(kept.begin(), kept.begin() + keptCount, moves);
            std::copy(rest.begin(), rest.end(), moves + keptCount);
        }
        return mates != 0;
    }
    return false;
}
