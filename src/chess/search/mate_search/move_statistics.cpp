#include "chess/search/mate_search/move_statistics.h"

#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"

TMovesWithStatistics::~TMovesWithStatistics()
{
    // An answer that held (or one reported before) makes the statistics moot: the list is
    // emptied then, and an earlier report is kept.
    if (m_records.empty() || !m_problem.m_vecBlacksAnswers.empty()) return;
    m_problem.m_mapBlacksAnswerNodes.clear();
    for (const TRecord& record : m_records)
        if (record.nodes) m_problem.m_mapBlacksAnswerNodes[record.move] = (int64_t)record.nodes;
    const TMove* chosen = ChooseAnswer();
    if (chosen) m_problem.AddBlacksAnswer(*chosen, true);
}

const TMove* TMovesWithStatistics::ChooseAnswer() const
{
    // The reply whose refutation took the most nodes, except that the first reply after the
    // first one that was not refuted at once takes precedence over the replies before it: a
    // quick refutation says little about how hard the reply is. When that choice took far less
    // time than the slowest reply and the counts are small, the slowest reply is taken instead.
    const TRecord* byNodes = &m_records.front();
    uint64_t nodes = byNodes->nodes, nodesTime = 0;
    bool unflaggedSeen = false;
    const TRecord* byTime = &m_records.front();
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const TRecord& record = m_records[i];
        if (record.milliseconds > byTime->milliseconds) byTime = &record;
        if (i == 0) continue;
        const bool firstUnflagged = !record.quickRefutation && !unflaggedSeen;
        if (!record.quickRefutation) unflaggedSeen = true;
        if (record.nodes > nodes) {
            byNodes = &record;
            nodes = record.nodes;
            nodesTime = record.milliseconds;
        } else if (firstUnflagged) {
            byNodes = &record;
            nodes = record.nodes;
        }
    }
    if (nodes == 0) return nullptr;
    const uint64_t slowest = byTime->milliseconds;
    if (slowest < 51 || nodes > 32 || nodesTime >= slowest / 3) return &byNodes->move;
    return &byTime->move;
}

bool TMovesWithStatistics::Holds(const TMove& move) const
{
    for (const TRecord& record : m_records)
        if (record.move == move) return true;
    return false;
}

TStatisticsFiller::TStatisticsFiller(const TMove& move, TProblem& problem,
                                     TMovesWithStatistics& list)
    : m_move(move),
      m_problem(problem),
      m_list(list),
      m_nNodesAtStart(problem.m_nNodesAnalyzed.load()),
      m_nStartMs(mate_search::NowMs())
{
}

TStatisticsFiller::~TStatisticsFiller()
{
    if (m_bAnswerRecorded || (m_list.IsUnique() && m_list.Holds(m_move))) return;
    try {
        m_list.Add({m_move, m_problem.m_nNodesAnalyzed.load() - m_nNodesAtStart,
                    mate_search::NowMs() - m_nStartMs, m_bQuickRefutation});
    } catch (...) {
        // A record that cannot be kept is left out: the reply is then not reported.
    }
}
