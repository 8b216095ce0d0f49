#pragma once
// TTemporaryChessboardRegister: one hash table of proven positions with its own lock.
// <false> is a problem's main table: per position the shortest known mate and the deepest
// proven no-mate. <true> is a doubtful sub-register: per position the deepest depth recorded as
// not doubtful and the deepest recorded as doubtful under one set of special heuristics.
// Depths are plies remaining in the position (odd: White to move).

#include <cstdint>
#include <type_traits>

#include "chess/registers/temporary/chessboard_register.h"
#include "chess/registers/temporary/combined_map.h"

struct TempRegStatistics;
struct CapacityStatistics;

// Answers of the register look-ups (char form).
constexpr char TR_NO_MATE = 0;           // no mate within the depth (doubtful table: doubtful)
constexpr char TR_MATE = 1;              // a mate within the depth
constexpr char TR_MATE_EXTENDED = 2;     // a mate beyond the depth but within the extension
constexpr char TR_DOUBTFUL = (char)0xFF; // doubtful under the node's heuristics (aggregate)
constexpr char TR_NOT_FOUND = (char)0xFE;
constexpr char TR_OTHER = (char)0xFD;    // another sub-register answer (aggregate)

template <bool bDoubtful>
class TTemporaryChessboardRegister : public TChessboardRegister<false> {
public:
    TTemporaryChessboardRegister();
    ~TTemporaryChessboardRegister() override;

    // Builds the table (count must be a power of two within the table's limit).
    void Init(uint64_t count, bool keepContents) { m_table.Init(count, keepContents); }
    bool IsDataInitialized() const { return m_table.m_pBuckets != nullptr; }
    uint32_t GetElementsCount() const override { return m_nElementsCount.load(); }

    // Records a result for a position: main table, bMate lowers the mate depth, otherwise the
    // no-mate depth rises; doubtful table, bMate raises the not-doubtful depth, otherwise the
    // doubtful depth. With bKeyOnly false, board is a whole node (its first 64 bytes the key),
    // whose heuristics decide whether the main table keeps the entry coherent. True when a new
    // entry was created.
    template <bool bKeyOnly>
    bool Insert(uint16_t depth, const void* board, bool bMate)
    {
        return __Insert<bKeyOnly>(depth, board, bMate, true);
    }
    // The insert of the aggregate's doubtful recording, made while it holds its own lock: it
    // neither runs the emptying policy (that takes the aggregate's write lock) nor catches a
    // memory shortage, which the aggregate handles after it has let its lock go.
    bool InsertUnderAggregateLock(uint16_t depth, const unsigned char* board, bool bMate)
    {
        return __Insert<true>(depth, board, bMate, false);
    }

    // Main table, mate first. <false>: 1 mate within d, 0 no mate within d, 0xFE nothing
    // usable. <true>: the stored mate depth when it is at most d, 0 no mate within d, -2.
    template <bool bShort>
    std::conditional_t<bShort, short, char> IsMate(uint16_t d, const TChessboardRegisterItem__<false>* key,
                                                   uint32_t hash);
    // Main table: no-mate first. Doubtful table: 0 doubtful at d, else 0xFE.
    char IsMate(uint16_t d, const unsigned char* board, uint32_t hash);
    // As IsMate; the main table also answers 2 for a mate longer than d up to maxDepth.
    char IsMate(uint16_t d, uint16_t maxDepth, const unsigned char* board, uint32_t hash);
    // Main table: 2 and depthOut = d for a mate in exactly d, 1 and the shorter depth, 0 no
    // mate within d, 0xFE. Computes the hash (written to *hashOut when not null).
    char IsMateExact(uint16_t d, const unsigned char* board, uint32_t* hashOut, uint16_t& depthOut);
    // Doubtful table: 0 doubtful at d; 1 not doubtful from minDepth on; else 0.
    char IsNotDoubtful(uint16_t d, uint16_t minDepth, const unsigned char* board, uint32_t hash);

    // Removes every position that is cheap to prove again: both words at most n (main table),
    // or not-doubtful depth at most n and doubtful depth at most n - 2 (doubtful table).
    uint32_t RemoveNMovers(uint16_t n);
    void CalcAndUpdateElemsCount();
    void clear(bool keepArray, uint64_t maxCapacityToKeep);
    void Swap(TTemporaryChessboardRegister& other);

    void appendDetailedStatistics(TempRegStatistics& stats);
    void appendCapacityStatistics(CapacityStatistics& stats, bool mapsOnly)
    {
        m_table.appendCapacityStatistics(stats, mapsOnly);
    }

    TRegisterCombinedMap m_table;
    std::atomic<uint32_t> m_nElementsCount{0};
    CLockData m_lockTable;

protected:
    // The aggregate this table belongs to: m_pAggregated, or the aggregate whose base it is.
    TAggregatedTemporaryChessboardRegister* m_pOwnerAggregate = nullptr;

private:
    template <typename TAnswer>
    auto __LookUp(const unsigned char* board, uint32_t hash, TAnswer&& answer)
        -> decltype(answer(nullptr));
    template <bool bKeyOnly>
    bool __Insert(uint16_t depth, const void* board, bool bMate, bool bMayEmpty);
    bool __IsHeuristicNode(const void* board) const;
    void __RecountLocked();
    TAggregatedTemporaryChessboardRegister* __Owner() const
    {
        return m_pAggregated ? m_pAggregated : m_pOwnerAggregate;
    }
};

extern template class TTemporaryChessboardRegister<false>;
extern template class TTemporaryChessboardRegister<true>;

// Subtracts from a counter without letting it wrap below zero.
void SubtractSaturating(std::atomic<uint32_t>& counter, uint32_t amount);
