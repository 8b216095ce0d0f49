#include "chess/search/mate_search/move_statistics.h"

#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"

TMovesWithStatistics::~TMovesWithStatistics()
{
    for (const TRecord& record : m_records) {
        m_problem.AddBlacksAnswer(record.move, true);
        m_problem.m_mapBlacksAnswerNodes[record.move] = (int64_t)record.nodes;
    }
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
