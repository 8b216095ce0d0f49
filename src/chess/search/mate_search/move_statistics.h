#pragma once
// Per-reply statistics of the best-defence search: for every black reply of a node, the nodes
// and the time its refutation took, and whether the register or a quicker mate refuted it at
// once. The replies recorded become Black's answers of the problem when the list goes.

#include <cstdint>
#include <vector>

#include "chess/board/core/move.h"

class TProblem;

class TMovesWithStatistics {
public:
    struct TRecord {
        TMove move;
        uint64_t nodes;
        uint64_t milliseconds;
        unsigned char quickRefutation;
    };

    TMovesWithStatistics(TProblem& problem, bool unique) : m_problem(problem), m_bUnique(unique) {}
    // Reports every recorded reply to the problem as Black's answer, with the statistics' mark,
    // and its node count.
    ~TMovesWithStatistics();
    TMovesWithStatistics(const TMovesWithStatistics&) = delete;
    TMovesWithStatistics& operator=(const TMovesWithStatistics&) = delete;

    bool Holds(const TMove& move) const;
    void Add(const TRecord& record) { m_records.push_back(record); }
    void Clear() { m_records.clear(); }
    bool IsUnique() const { return m_bUnique; }
    const std::vector<TRecord>& Records() const { return m_records; }

private:
    TProblem& m_problem;
    bool m_bUnique;
    std::vector<TRecord> m_records;
};

// Records one reply while it is searched; deleting it appends the reply's record to the list
// unless the reply was already taken as an answer (or the list is unique and holds it).
class TStatisticsFiller {
public:
    TStatisticsFiller(const TMove& move, TProblem& problem, TMovesWithStatistics& list);
    ~TStatisticsFiller();
    TStatisticsFiller(const TStatisticsFiller&) = delete;
    TStatisticsFiller& operator=(const TStatisticsFiller&) = delete;

    TMove m_move;
    TProblem& m_problem;
    TMovesWithStatistics& m_list;
    uint64_t m_nNodesAtStart;
    uint64_t m_nStartMs;
    unsigned char m_bQuickRefutation = 0;
    unsigned char m_bAnswerRecorded = 0;
};
