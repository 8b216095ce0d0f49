// The configuration of a pass with special heuristics at the root, and the relaxation that
// passes over the steps after which the next pass would repeat the last one exactly.

#include "chess/search/heuristics/pass_configuration.h"

#include <atomic>
#include <cstring>

#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"

namespace {

// Clears the fields of a copy of the thread record that the search keeps as its own
// bookkeeping: they change with every pass and no pass reads them as a setting.
void ClearBookkeeping(TThreadInfoState& s)
{
    s.m_keyMove = TMove{0, 0, 0, 0};
    s.m_lastResultMove = TMove{0, 0, 0, 0};
    s.m_bLastResultOnLastSquare = 0;
    std::memset(s.m_arOwnNodes, 0, sizeof s.m_arOwnNodes);
    std::memset(s.m_arCurMoveIndex, 0, sizeof s.m_arCurMoveIndex);
    std::memset(s.m_arCurMoveIndex2, 0, sizeof s.m_arCurMoveIndex2);
    std::memset(s.m_arMoveCount, 0, sizeof s.m_arMoveCount);
    std::memset(s.m_arMoveList, 0, sizeof s.m_arMoveList);
    std::memset(s.m_arRepetitionDepth, 0, sizeof s.m_arRepetitionDepth);
    // The capture records of the line: read only up to the node's own capture count, so what
    // the last line of a pass left behind is never read.
    std::memset(s.m_arCapturedByWhite, 0, sizeof s.m_arCapturedByWhite);
    std::memset(s.m_arCaptureSquaresByWhite, 0, sizeof s.m_arCaptureSquaresByWhite);
    std::memset(s.m_arCapturedByBlack, 0, sizeof s.m_arCapturedByBlack);
    std::memset(s.m_arCaptureSquaresByBlack, 0, sizeof s.m_arCaptureSquaresByBlack);
    s.m_ulLastTimeMs = 0;
    s.m_ulCheckTimeMs = 0;
    s.m_nSchedulerCuts = 0;
    s.m_nRelaxationSteps = 0;
    s.m_bDLFUEffRead = 0;
}

}  // namespace

void NoteDLFUEffRead(TChessboard::TThreadInfo& info)
{
    // Threads started by this one write here too: one byte, written atomically.
    for (TChessboard::TThreadInfo* p = &info; p; p = p->m_pParentThreadInfo) {
        std::atomic_ref<uint8_t> read(p->m_bDLFUEffRead);
        if (read.load(std::memory_order_relaxed)) break;
        read.store(1, std::memory_order_relaxed);
    }
}

TPassConfiguration::TPassConfiguration(const TChessboard& root)
    : m_nWord(root.m_nSpecialHeuristics),
      m_nParams(root.m_nHeuristicsParams),
      m_byFlags(root.m_byFlags),
      m_wState(root.m_wState),
      m_wState2(root.m_wState2),
      m_nPliesLeft(root.m_nPliesLeft),
      m_bSafeMode(root.m_pProblem ? root.m_pProblem->m_bSafeMode.load() : 0),
      m_state(std::make_unique<TThreadInfoState>())
{
    std::memcpy(m_arDLFUSquares, root.m_arDLFUSquares, sizeof m_arDLFUSquares);
    // Byte for byte, padding included, so that equal records compare equal.
    CopyThreadInfoState(*m_state, root.GetThreadInfo());
    ClearBookkeeping(*m_state);
    m_bDLFUEff = m_state->m_bDLFUEff;
    m_state->m_bDLFUEff = 0;
}

TPassConfiguration::~TPassConfiguration() = default;

bool TPassConfiguration::Repeats(const TPassConfiguration& last, bool effRead) const
{
    if (m_nWord != last.m_nWord || m_byFlags != last.m_byFlags || m_wState != last.m_wState ||
        m_wState2 != last.m_wState2 || m_nPliesLeft != last.m_nPliesLeft || m_bSafeMode != last.m_bSafeMode ||
        std::memcmp(m_arDLFUSquares, last.m_arDLFUSquares, sizeof m_arDLFUSquares) != 0)
        return false;
    // The parameters word folds the effective-form flag while the rule is in the word.
    if (m_nParams != last.m_nParams || (effRead && m_bDLFUEff != last.m_bDLFUEff)) return false;
    return std::memcmp(m_state.get(), last.m_state.get(), sizeof(TThreadInfoState)) == 0;
}

unsigned char RelaxPastRepeatedPasses(TChessboard& root, const TPassConfiguration& last, int& skipped)
{
    const bool effRead =
        std::atomic_ref<uint8_t>(root.GetThreadInfo().m_bDLFUEffRead).load(std::memory_order_relaxed) != 0;
    for (;;) {
        const unsigned char result = root.TryRelaxSpecialHeuristics();
        if (!result || !root.m_nSpecialHeuristics) return result;
        if (!TPassConfiguration(root).Repeats(last, effRead)) return result;
        ++skipped;
    }
}
