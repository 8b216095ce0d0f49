#pragma once
// The configuration a pass with special heuristics runs with at a White-to-move root, and the
// relaxation that passes over a step after which the next pass would repeat the last one.

#include <cstdint>
#include <memory>

#include "chess/board/core/chessboard.h"

struct TThreadInfoState;

// Notes in the thread's record, and in the records of the threads whose searches started it,
// that the search read the blocked-figure rule's effective-form flag (m_bDLFUEff).
void NoteDLFUEffRead(TChessboard::TThreadInfo& info);

// What a pass at the root reads that a relaxation step, or the pass before, can change: the
// root's heuristics word, its parameters and the node's other heuristic fields, its depth, the
// thread record's heuristic state (all of it but the search's bookkeeping: node counts, the
// line's per-ply tables, times, the key move in hand) and the problem's safe mode.
class TPassConfiguration {
public:
    explicit TPassConfiguration(const TChessboard& root);
    ~TPassConfiguration();
    TPassConfiguration(const TPassConfiguration&) = delete;
    TPassConfiguration& operator=(const TPassConfiguration&) = delete;

    // Whether a pass with this configuration searches exactly as the pass that began with
    // `last`. The effective-form flag of the blocked-figure rule counts only when that pass
    // read it (`effRead`): a pass in which the rule was never in force runs alike either way.
    bool Repeats(const TPassConfiguration& last, bool effRead) const;

private:
    uint32_t m_nWord;
    uint32_t m_nParams;
    unsigned char m_arDLFUSquares[8];
    unsigned char m_byFlags;
    uint16_t m_wState;
    uint16_t m_wState2;
    int m_nPliesLeft;
    uint8_t m_bSafeMode;
    uint8_t m_bDLFUEff;  // kept apart from the record's copy, where it is cleared
    std::unique_ptr<TThreadInfoState> m_state;
};

// One relaxation step at the root, and further steps while the configuration they leave is
// that of the pass that began with `last` (such a pass would only repeat it). Returns the last
// step's result as TryRelaxSpecialHeuristics gives it (0: nothing left to relax; a
// time-dependent step changes the forced-mate level, so it is never passed over); `skipped`
// counts the passes passed over.
unsigned char RelaxPastRepeatedPasses(TChessboard& root, const TPassConfiguration& last, int& skipped);
