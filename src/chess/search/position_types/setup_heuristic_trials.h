#pragma once
// The edge heuristic's maintainability trials of the automatic set-up: a scope guard that
// switches the edge rule's strict flags (and, for the almost-strict trial, the heuristics
// word) on for one probe and puts everything back, and the trial of one edge form.

#include <cstdint>

#include "chess/board/core/chessboard.h"

struct TMaintainabilityCache;

// Sets the edge heuristic's two strict flags for one maintainability probe, recomputes the
// parameters word and forces the problem's safe mode; with nest, the probe counts as a test of
// the strict rule's exceptions. The heuristics word, the two flags, the almost-strict start
// square and ply mark, the safe mode and the nesting count come back when the guard ends, a
// throw included, and the parameters word is recomputed from what came back.
class TEdgeTrial {
public:
    TEdgeTrial(TChessboard& node, uint8_t strict, uint8_t allowExc, bool nest);
    // The same with the heuristics word replaced by `word` for the probe.
    TEdgeTrial(TChessboard& node, uint8_t strict, uint8_t allowExc, bool nest, uint32_t word);
    ~TEdgeTrial();
    TEdgeTrial(const TEdgeTrial&) = delete;
    TEdgeTrial& operator=(const TEdgeTrial&) = delete;

private:
    TChessboard& m_node;
    TChessboard::TThreadInfo& m_info;
    const uint32_t m_word;
    const uint8_t m_strict, m_allowExc;
    const uint8_t m_almostStrictSquare;
    const uint16_t m_almostStrictPly;
    const unsigned char m_safe;
    const bool m_nest;
};
