#pragma once
// The white level's candidates under a time-slice scheduler: starting each candidate on a
// scheduled thread, waiting for it for its slice, collecting the verdicts in the order the
// scheduler chooses and booking them like verdicts of the inline search. Included only by the
// white level.

#include <memory>
#include <thread>

#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/scheduler.h"

namespace mate_search {

// The node's scheduler, or null when its candidates are searched inline. `end` is set when the
// node must end at once with `endVerdict` (its scheduler cut it, a stop for it came first, or a
// next-move request for a node above it).
std::unique_ptr<TChessboard::TScheduler> CreateNodeScheduler(TChessboard& node, unsigned char best,
                                                             bool exact, bool& end,
                                                             signed char& endVerdict);

// One node's scheduling: the verdicts are booked into the node's counts; a result other than
// GO_ON is the node's own result.
class TNodeScheduling {
public:
    static constexpr int GO_ON = 1000;

    TNodeScheduling(TChessboard& node, TChessboard::TScheduler& scheduler, TMove* moves,
                    unsigned count, unsigned char& skipped, unsigned char& repetitions,
                    uint64_t* nodesAtEntry)
        : m_node(node), m_s(scheduler), m_moves(moves), m_count(count), m_skipped(skipped),
          m_repetitions(repetitions), m_nodesAtEntry(nodesAtEntry)
    {
    }

    // Hands candidate i (made in `child`) to the scheduler. `searchInline` tells the caller to
    // search it itself (no thread could be started while none runs).
    int Candidate(TChessboard* child, unsigned i, bool& searchInline)
    {
        TThreadInfo& info = m_node.GetThreadInfo();
        uint64_t id = 0;
        bool limitReached = false;
        for (int attempt = 0; attempt < 4 && !id; ++attempt) {
            id = m_s.StartScheduledThread(child, (uint8_t)i, (uint8_t)m_count, limitReached);
            if (id) break;
            if (m_s.m_bStopping || SchedulerState(info) > 1 || m_node.IsStopThread()) return 0;
            if (limitReached) break;
            m_node.m_pProblem->m_tempRegister.EmptySomeDataWhenRegisterFull(true);
        }
        if (!id) {
            // Every verdict pending is collected first; then the candidate is searched here.
            const int r = Collect(false, true);
            if (r != GO_ON) return r;
            searchInline = true;
            return GO_ON;
        }
        const signed char v = m_s.WaitForScheduledThread((uint8_t)i);
        if (v == -2) return Collect(i + 1 < m_count, true);
        if (v == 0) return GO_ON;
        if (v == -3 && m_node.IsStopThread()) {
            RepetitionMark(info, m_node.m_nPliesLeft) = m_node.m_nTaskPlies;
            return -3;
        }
        return Book(v, i);
    }

    // The candidates still running once the list is done: collected until none is left.
    int Finish() { return Collect(false, false); }

private:
    int Collect(bool more, bool checks)
    {
        TThreadInfo& info = m_node.GetThreadInfo();
        for (;;) {
            const int16_t j = m_s.GetMoveToAnalyze(more);
            if (j < 0) return GO_ON;
            signed char v = m_s.WaitForScheduledThread((uint8_t)j);
            if (checks && (SchedulerState(info) > 1 || m_node.IsStopThread())) return 0;
            unsigned index = (unsigned)j;
            const uint8_t pending = m_s.m_nMatingMove.load();
            if (pending && v != 1) {
                v = 1;
                index = pending - 1u;
            }
            if (v == 0 || v == -2) continue;
            const int r = Book(v, index);
            if (r != GO_ON) return r;
        }
    }

    int Book(signed char v, unsigned index)
    {
        TThreadInfo& info = m_node.GetThreadInfo();
        if (v <= -3) {
            while (!m_s.m_arFinished[index].load()) std::this_thread::yield();
            uint16_t& children = RepetitionMark(info, (uint16_t)(m_node.m_nPliesLeft - 1));
            children = std::max<uint16_t>(children, m_s.m_arRepetitionDepth[index].load());
        }
        unsigned char at = (unsigned char)index;
        return m_node.FindMate_WhiteMoves_ProcessResult(v, m_skipped, m_repetitions, at, m_moves,
                                                        m_nodesAtEntry)
                   ? 1
                   : GO_ON;
    }

    TChessboard& m_node;
    TChessboard::TScheduler& m_s;
    TMove* m_moves;
    unsigned m_count;
    unsigned char& m_skipped;
    unsigned char& m_repetitions;
    uint64_t* m_nodesAtEntry;
};

}  // namespace mate_search
