// The check of the root ordering against the order a problem expects (its expected-order
// options): the first expected move that differs is marked and the solve stops, so that the
// regression verdict can name it.
#include <string>
#include <vector>

#include "chess/board/core/chessboard.h"
#include "chess/problems/problem.h"

void TProblem::VerifyExpectedSortWhiteMoves(TMove* moves, int count, TChessboard* board)
{
    if (!m_expectedSortWhiteMoves.empty()) {
        std::vector<TMove> ordered;
        if (board) {
            // The general ordering of the same moves on the given board is what is compared.
            ordered.assign(moves, moves + count);
            int mates = 0;
            unsigned char best = 0;
            count = board->SortWhiteMoves(count, ordered.data(), mates, best, false, nullptr);
            moves = ordered.data();
        }
        const bool mirrored = m_bMirrored != 0 || m_bMirrorRun != 0;
        for (size_t i = 0; i < m_expectedSortWhiteMoves.size(); ++i) {
            TMove& expected = m_expectedSortWhiteMoves[i];
            bool differs = (int)i >= count;
            if (!differs) {
                const unsigned char from = mirrored ? expected.from ^ 7 : expected.from;
                const unsigned char to = mirrored ? expected.to ^ 7 : expected.to;
                differs = moves[i].from != from || moves[i].to != to ||
                          (moves[i].promotion & 0x1F) != (expected.promotion & 0x1F);
            }
            if (differs) {
                expected.from = (unsigned char)(expected.from + 64);
                expected.to = (unsigned char)(expected.to + 64);
                StopAllThreads();
                break;
            }
        }
    }
    if (m_nOptions & PO_EXPECTEDSORTWHITEMOVESONLY) StopAllThreads();
}

std::string TProblem::WasSortWhiteMovesAsExpected()
{
    for (size_t i = 0; i < m_expectedSortWhiteMoves.size(); ++i) {
        TMove& move = m_expectedSortWhiteMoves[i];
        if (move.from >= 64 || move.to >= 64) {
            move.from = (unsigned char)(move.from - 64);
            move.to = (unsigned char)(move.to - 64);
            return "ExpectedSortWhiteMoves failed: move " + std::to_string(i + 1);
        }
    }
    return {};
}
