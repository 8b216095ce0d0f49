#pragma once
// Per-reply statistics of the best-defence search: for every black reply of a node, the nodes
// and the time its refutation took, and whether the register or a quicker mate refuted it at
// once. When the list goes, the reply that took the most effort becomes Black's answer.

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
    // When replies are recorded and the problem has no answer yet: the node count of every
    // recorded reply that took nodes goes to the problem's map (emptied first), and the reply
    // ChooseAnswer picks becomes Black's answer, with the statistics' mark.
    ~TMovesWithStatistics();
    TMovesWithStatistics(const TMovesWithStatistics&) = delete;
    TMovesWithStatistics& operator=(const TMovesWithStatistics&) = delete;

    bool Holds(const TMove& move) const;
    void Add(const TRecord& record) { m_records.push_back(record); }
    void Clear() { m_records.clear(); }
    bool IsUnique() const { return m_bUnique; }

private:
    // The recorded reply that stands for Black's best defence, or null when no reply took
    // nodes. The list is not empty.
    const TMove* ChooseAnswer() const;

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
