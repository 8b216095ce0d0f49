#pragma once
// The white level's candidates under a time-slice scheduler: starting each candidate on a
// scheduled thread, waiting for it for its slice, collecting the verdicts in the order the
// scheduler chooses and booking them like verdicts of the inline search. Included only by the
// white level.

#include <memory>
#include <thread>

#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/scheduler.h"
#include "chess/search/threads/stop_polling.h"

namespace mate_search {

// The node's scheduler, or null when its candidates are searched inline. `end` is set when the
// node must end at once with `endVerdict` (its scheduler cut it, a stop for it came first, or a
// next-move request for a node above it).
std::unique_ptr<TChessboard::TScheduler> CreateNodeScheduler(TChessboard& node, unsigned char best,
                                                             bool exact, bool& end,
                                                             signed char& endVerdict);

// One node's scheduling: the verdicts are booked into the node's counts; a result other than
// GO_ON, RETRY and LEAVE is the node's own result. A logging instance (`bLog`) writes the mates
// its candidates' threads find to its moves log, and a mate that its ordered list placed late
// to the poor-ordering log, as it does for the candidates it searches itself.
template <bool bLog>
class TNodeScheduling {
public:
    static constexpr int GO_ON = 1000;
    // The candidate found every slot taken by the scheduler's own threads: their verdicts were
    // collected, and the caller makes the same candidate again and starts it anew.
    static constexpr int RETRY = 1001;
    // The node may no longer use its scheduler: candidate 0 is booked, and the caller drops the
    // scheduler and searches the remaining candidates itself.
    static constexpr int LEAVE = 1002;

    TNodeScheduling(TChessboard& node, TChessboard::TScheduler& scheduler, TMove* moves,
                    unsigned count, unsigned char& skipped, unsigned char& repetitions,
                    uint64_t* nodesAtEntry, bool sorted)
        : m_node(node), m_s(scheduler), m_moves(moves), m_count(count), m_skipped(skipped),
          m_repetitions(repetitions), m_nodesAtEntry(nodesAtEntry), m_sorted(sorted)
    {
    }

    // Hands candidate i (made in `child`) to the scheduler. `searchInline` tells the caller to
    // search it itself (no thread could be started while none of the scheduler's runs).
    int Candidate(TChessboard* child, unsigned i, bool& searchInline)
    {
        TThreadInfo& info = m_node.GetThreadInfo();
        RecordPly(i);
        uint64_t id = 0;
        // Set by the start when the thread limit refused it: a plain retry may then succeed,
        // freeing register memory would not help.
        bool limitReached = false;
        for (int attempt = 0; attempt < 4 && !id; ++attempt) {
            id = m_s.StartScheduledThread(child, (uint8_t)i, (uint8_t)m_count, limitReached);
            if (id) break;
            if (m_s.m_bStopping || SchedulerState(info) > 1) return 0;
            if (StopBlockHolds(*m_node.m_pProblem, info.m_shThreadId)) {
                // A next-move request beyond the stipulation ends the node as one for a node
                // above it does: the moves its scheduler started were left for it.
                if (m_node.m_pProblem->m_nStopLevel.load() == 2) return LeaveForNextMove(m_node);
                return 0;
            }
            if (!limitReached && attempt < 3)
                m_node.m_pProblem->m_tempRegister.EmptySomeDataWhenRegisterFull(true);
        }
        if (!id) {
            // Slots held elsewhere: the candidate is searched here.
            if (m_s.m_nRunning.load() == 0) {
                searchInline = true;
                return GO_ON;
            }
            // The scheduler's own threads hold them: their verdicts come first, then the start
            // is retried. Each round waits for a thread of the scheduler, and once none of its
            // threads is left the candidate is searched here, so the retries end.
            const int r = Collect(false, i + 1 < m_count, true);
            return r == GO_ON ? RETRY : r;
        }
        const signed char v = m_s.WaitForScheduledThread((uint8_t)i);
        if (i == 0 && m_node.m_pProblem->GetDisableScheduler(&m_node)) return Leave(v);
        if (v == -2) return Collect(i + 1 < m_count, i + 1 < m_count, true);
        if (v == 0) return GO_ON;
        if (v <= -3) MergeFinishedRepetitionMark(i);
        if (v == -3 && m_node.IsStopThread()) {
            RepetitionMark(info, m_node.m_nPliesLeft) = m_node.m_nTaskPlies;
            return -3;
        }
        return Book(v, i, true);
    }

    // The candidates still running once the list is done: collected until none is left, with
    // no stop test and nothing logged.
    int Finish() { return Collect(false, false, false); }

    // The index in the node's list of the candidate whose mate gave the node its verdict 1,
    // else -1.
    int MatingIndex() const { return m_nMatingIndex; }

private:
    // The ply record: the candidate being started, and the candidate the node's threads are
    // searching (the lowest started one neither paused nor finished), else the same index.
    void RecordPly(unsigned i)
    {
        TThreadInfo& info = m_node.GetThreadInfo();
        unsigned searched = i;
        for (unsigned j = 0; j < i; ++j) {
            if (m_s.IsMoveStarted((uint8_t)j) && !m_s.m_arMovePaused[j].load() &&
                !m_s.m_arFinished[j].load()) {
                searched = j;
                break;
            }
        }
        info.m_arCurMoveIndex[m_node.m_nPliesLeft] = (unsigned char)i;
        info.m_arCurMoveIndex2[m_node.m_nPliesLeft] = (unsigned char)searched;
    }

    // Candidate 0 under a scheduler the node may no longer use: its verdict, waited for until
    // it comes, is booked once; then the node goes on without the scheduler.
    int Leave(signed char v)
    {
        TThreadInfo& info = m_node.GetThreadInfo();
        while (v == -2) {
            if (SchedulerState(info) > 1 || m_node.IsStopThread()) return 0;
            v = m_s.WaitForScheduledThread(0);
        }
        const int r = Collected(v, 0, true);
        return r == GO_ON ? LEAVE : r;
    }

    // `live`: the node is still in its candidate loop (stop tests and logging); `more` lets
    // the scheduler start the next candidate instead of naming a running one.
    int Collect(bool firstMore, bool more, bool live)
    {
        TThreadInfo& info = m_node.GetThreadInfo();
        for (bool first = true;; first = false) {
            const int16_t j = m_s.GetMoveToAnalyze(first ? firstMore : more);
            if (j < 0) return GO_ON;
            const signed char v = m_s.WaitForScheduledThread((uint8_t)j);
            if (live && (SchedulerState(info) > 1 || m_node.IsStopThread())) return 0;
            const int r = Collected(v, (unsigned)j, live);
            if (r != GO_ON) return r;
        }
    }

    // A collected verdict: a mate some candidate's thread recorded comes first; no mate (0) and
    // a slice that ran out (-2) book nothing.
    int Collected(signed char v, unsigned index, bool live)
    {
        const uint8_t pending = m_s.m_nMatingMove.load();
        if (pending && v != 1) {
            v = 1;
            index = pending - 1u;
        }
        if (v == 0 || v == -2) return GO_ON;
        return Book(v, index, live);
    }

    // A repetition verdict: once the candidate's thread has finished, its repetition mark
    // joins the children's mark of the node (the larger wins).
    void MergeFinishedRepetitionMark(unsigned index)
    {
        while (!m_s.m_arFinished[index].load()) std::this_thread::yield();
        uint16_t& children = RepetitionMark(m_node.GetThreadInfo(), (uint16_t)(m_node.m_nPliesLeft - 1));
        children = std::max<uint16_t>(children, m_s.m_arRepetitionDepth[index].load());
    }

    int Book(signed char v, unsigned index, bool live)
    {
        if (v <= -3) MergeFinishedRepetitionMark(index);
        // The verdict line has the candidates' depth: the node's next slot (where each
        // candidate is made) is the board that writes it.
        if (live && v == 1 && LogsMoves<bLog>())
            m_node.m_pStack->m_pBoards[m_node.m_nPliesLeft].LogMoveResult(1);
        unsigned char at = (unsigned char)index;
        if (!m_node.FindMate_WhiteMoves_ProcessResult(v, m_skipped, m_repetitions, at, m_moves,
                                                      m_nodesAtEntry))
            return GO_ON;
        m_nMatingIndex = at;
        if (live) LogLateMate<bLog>(m_node, m_sorted, at, (unsigned char)m_count, m_moves);
        return 1;
    }

    TChessboard& m_node;
    TChessboard::TScheduler& m_s;
    TMove* m_moves;
    unsigned m_count;
    unsigned char& m_skipped;
    unsigned char& m_repetitions;
    uint64_t* m_nodesAtEntry;
    bool m_sorted;
    int m_nMatingIndex = -1;
};

}  // namespace mate_search
