#pragma once
// TAggregatedTemporaryChessboardRegister: the temporary register of one problem: the main
// table of proven positions and one doubtful sub-register per heuristics key (parameters word
// x 2^32 + heuristics word), with use counts per key and the staged policy that frees room
// when the register is full. Lock order: the aggregate lock (m_lockSubproblems) before a
// table's own lock, never the other way round.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "chess/registers/temporary/register_statistics.h"
#include "chess/registers/temporary/temporary_register.h"

class TProblem;

// The depth bound of the last pruning step of an emptying (reset when a solve starts).
extern std::atomic<int16_t> g_nLastRemovedNMoversLevel;
// One emptying of a full register at a time in the whole process. Recursive, as every lock of
// the problem module's start-up state is: a holder may take it again.
extern std::recursive_mutex g_csEmptySomeDataWhenRegisterFull;
extern std::atomic<bool> g_bEmptySomeDataWhenRegisterFullPending;

class TAggregatedTemporaryChessboardRegister : public TTemporaryChessboardRegister<false> {
public:
    // What a register-file load found. Levels are the larger word of a record, in plies.
    struct Statistics {
        uint64_t m_nRecords = 0;      // records processed
        uint64_t m_nDoubtful = 0;     // sub-register records with a doubtful depth
        uint64_t m_nNotDoubtful = 0;  // sub-register records with a not-doubtful depth
        uint64_t m_nMate = 0;         // main-table records with a mate depth
        uint64_t m_nNoMate = 0;       // main-table records with a no-mate depth
        uint16_t m_nMinLevel = 0xFFFF;
        uint16_t m_nMaxLevel = 0;
        std::wstring ToWString() const;
    };

    // Bucket count of a new sub-register while the register has not been sized yet.
    static constexpr uint32_t DEFAULT_SUBREGISTER_BUCKETS = 16384;

    TAggregatedTemporaryChessboardRegister();
    ~TAggregatedTemporaryChessboardRegister() override;

    static uint64_t HeuristicsKey(uint32_t heur, uint32_t params)
    {
        return ((uint64_t)params << 32) | heur;
    }

    void UpdateMemSettings() override;
    uint32_t GetElementsCount() const override
    {
        return m_nSubproblemElements.load() + m_nDoubtfulCount.load() + m_nElementsCount.load();
    }
    uint32_t GetDoubtfulElementsCount() const override { return m_nDoubtfulCount.load(); }
    uint32_t EmptyNotNeededSubregisters() override;

    // 1 mate within d, 0 no mate within d (main table); 0xFF doubtful for at least d under the
    // node's heuristics key; 0xFD another sub-register answer; 0xFE nothing usable.
    char IsMate(uint16_t d, const unsigned char* board, uint32_t heur, uint32_t params);
    // The same, also answering 2 for a known mate longer than d up to maxDepth.
    char IsMate(uint16_t d, uint16_t maxDepth, const unsigned char* board, uint32_t heur,
                uint32_t params);
    // The shortest depth in d, d - 2, ... at which a mate is still known; else the look-up code.
    short _IsMate(uint16_t d, const unsigned char* board, uint32_t heur, uint32_t params);
    // Sub-register look-up of the short-mate searches.
    char IsNotDoubtful(uint16_t d, uint16_t minDepth, const unsigned char* board, uint32_t heur,
                       uint32_t params);

    // Records a doubtful (or not doubtful) result under the node's heuristics key, creating the
    // sub-register on demand. The template arguments only tell call sites apart.
    template <bool bLoader, unsigned long tag>
    void InsertDoubtful(uint16_t d, const unsigned char* board, uint32_t heur, uint32_t params,
                        bool bDoubtful);

    void AddDoubtful(uint32_t heur, uint32_t params);
    uint32_t RemoveDoubtful(uint32_t heur, uint32_t params);
    void RemoveAllDoubtfulRegisters();

    // Frees room by the staged policy; false when another emptying was running.
    bool EmptySomeDataWhenRegisterFull(bool bPreemptive);
    uint32_t RemoveNMovers(uint16_t n);

    // 0 empties everything, a negative mode only the sub-registers, a positive mode only the
    // main table (keeping its slot array).
    void clear(char mode);
    // Gives the main table and every sub-register `buckets` slots (a power of two), keeping
    // their contents; a table that cannot be rebuilt with the new count keeps its old slots
    // and entries. New sub-registers get the same count.
    void SetBucketCount(uint32_t buckets);
    // Exchanges the whole of two registers under the write locks of both: contents, base parts
    // (limits, counters, the short-depth switch), the time of the last emptying, the problem
    // and the slot count of new sub-registers. Sub-registers keep their aggregate pointer.
    void Swap(TAggregatedTemporaryChessboardRegister& other);
    void Log(const char* text, unsigned int a, unsigned int b);

    // Register files. SaveExact writes one level of the whole register: a section header
    // (marker, key 0) and the main table's records, then a header and the records of each
    // sub-register in ascending key order; false when the limit cut the level. Into memory,
    // a header that would pass the limit cuts the level too.
    template <bool bToMemory>
    bool SaveExact(TRegisterFileOutput<bToMemory> out, uint64_t limit, uint64_t& size,
                   int16_t level);
    // Reads a plain or LZ4-wrapped register file into the register, merging with what it
    // holds. True when no board with a square byte of no piece was met (every record is stored).
    // Format and read errors throw narrow strings (entries read before stay). bLog writes
    // TmpRegLoad.log and the decompressed copy; the key type only tells file kinds apart.
    template <bool bLog, typename TKey>
    bool Load(std::FILE* file, uint32_t buckets, uint64_t fileSize, Statistics* statistics);
    // One line of TmpRegLoad.log.
    static void LogToFileTmpRegLoad(int16_t first, int16_t second, uint32_t heur, uint32_t params,
                                    const unsigned char* board);

    // The periodic autosave, run by the emptying policy before data is thrown away.
    void VerifyAutoSave();
    // Writes the autosave record (section "AutoSave") and the one-problem file of the problem.
    static void SaveAutoSaveInfoToIni(TProblem* problem, const std::wstring& iniFile,
                                      const std::wstring& problemFile);

    TempRegStatistics GetTempRegStatistics();
    CapacityStatistics getCapacityStatistics(bool withMain, bool withSubregisters, bool mapsOnly);

    std::map<uint64_t, TTemporaryChessboardRegister<true>*> m_mapDoubtfulRegisters;
    std::atomic<uint32_t> m_nDoubtfulCount{0};
    std::map<uint64_t, int64_t> m_mapDoubtfulUsers;
    std::recursive_mutex m_csLog;
    std::recursive_mutex m_csDoubtful;
    std::atomic<int64_t> m_nLastEmptyingMs;
    TProblem* m_pProblem = nullptr;
    // Written by a quiet load of a register file on the window's thread while a solve sizes
    // the register on its own: atomic, so neither reads a torn or stale count.
    std::atomic<uint32_t> m_nSubregisterBuckets{0};

private:
    bool __IsProblemStoppedEntirely() const;
    void __DestroySubregisters(uint64_t maxCapacityToKeep);
    uint32_t __InsertIntoSubregister(TTemporaryChessboardRegister<true>& sub, uint16_t d,
                                     const unsigned char* board, bool bDoubtful);
};

// Exchanges only the stored contents of two registers (tables, sub-registers, use counts),
// under the write locks of both; limits, switches and the rest stay with each register.
void Swap(TAggregatedTemporaryChessboardRegister& a, TAggregatedTemporaryChessboardRegister& b);
