/*
 * Keeps temporary mate-search results in two layers: a main table in the base class, and one
 * sub-register of doubtful results per key made of heur and params. A look-up asks the main table
 * first, and the key's sub-register only when that knows nothing. m_lockSubproblems guards the
 * map: look-ups and inserts into existing sub-registers share it, while creating, clearing and
 * destroying them take it for writing. When the element limit is reached,
 * EmptySomeDataWhenRegisterFull frees room in steps, from unused keys to ever deeper entries; it
 * takes that lock itself, so it must be called without it.
 */
#include "chess/registers/temporary/aggregated_register.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "chess/problems/problem.h"
#include "chess/util/memory_info.h"
#include "chess/util/options.h"

// One value for all registers: the last depth bound reached, from which the next emptying starts
// two lower.
std::atomic<int16_t> g_nLastRemovedNMoversLevel{0};
std::recursive_mutex g_csEmptySomeDataWhenRegisterFull;
std::atomic<bool> g_bEmptySomeDataWhenRegisterFullPending{false};

namespace {

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// These undo HeuristicsKey: the low half is heur, the high half params, as
// EmptyNotNeededSubregisters passes them on. Key 0x0000000200000005 stands for heur 5 and params
// 2.
uint32_t Low(uint64_t key) { return (uint32_t)key; }
uint32_t High(uint64_t key) { return (uint32_t)(key >> 32); }

// The write locks of two registers for an exchange of their contents. The exchange may meet
// another thread inside either register: a pinned file read quietly on the GUI thread into a
// problem whose analysis runs, or a look-up of a search thread. The aggregate locks come before
// the table locks and each pair in address order, so that two exchanges sharing a register
// cannot wait for each other.
class TExchangeLocks {
public:
    // The two registers must be different objects, as each lock would otherwise be taken twice.
    // std::less gives a total order even for pointers to unrelated objects, where a plain < need
    // not.
    TExchangeLocks(TAggregatedTemporaryChessboardRegister& a, TAggregatedTemporaryChessboardRegister& b)
        : m_first(std::less<const void*>()(&a, &b) ? a : b),
          m_second(&m_first == &a ? b : a),
          m_firstAggregate(m_first.m_lockSubproblems),
          m_secondAggregate(m_second.m_lockSubproblems),
          m_firstTable(m_first.m_lockTable),
          m_secondTable(m_second.m_lockTable)
    {
    }

private:
    // Members are initialised in the order declared here, whatever the order of the constructor's
    // list, so this is the locking order and must stay. The locks are released in reverse when the
    // object ends.
    TAggregatedTemporaryChessboardRegister& m_first;
    TAggregatedTemporaryChessboardRegister& m_second;
    TRegisterWriteLock m_firstAggregate;
    TRegisterWriteLock m_secondAggregate;
    TRegisterWriteLock m_firstTable;
    TRegisterWriteLock m_secondTable;
};

}  // namespace

// The last emptying is set 100 ms in the past, beyond the 64 ms pause between emptyings, so a new
// register may be emptied at once.
TAggregatedTemporaryChessboardRegister::TAggregatedTemporaryChessboardRegister()
    : m_nLastEmptyingMs(SteadyMs() - 100)
{
    m_pOwnerAggregate = this;
}

TAggregatedTemporaryChessboardRegister::~TAggregatedTemporaryChessboardRegister() { clear(0); }

void TAggregatedTemporaryChessboardRegister::UpdateMemSettings()
{
    ComputeMemSettings();
    for (auto& [key, sub] : m_mapDoubtfulRegisters) sub->UpdateMemSettings();
}

// ---- look-ups ---------------------------------------------------------------------------

char TAggregatedTemporaryChessboardRegister::IsMate(uint16_t d, const unsigned char* board,
                                                    uint32_t heur, uint32_t params)
{
    TRegisterReadLock lock(m_lockSubproblems);
    const uint32_t hash = TRegisterCombinedMap::GetHash(board);
    char r = TTemporaryChessboardRegister<false>::IsMate(d, board, hash);
    if (r != TR_NOT_FOUND) return r;
    auto it = m_mapDoubtfulRegisters.find(HeuristicsKey(heur, params));
    if (it == m_mapDoubtfulRegisters.end()) return TR_NOT_FOUND;
    r = it->second->IsMate(d, board, hash);
    // Sub-registers store a doubtful position as false, see __InsertIntoSubregister; a 0 found
    // there is therefore reported as TR_DOUBTFUL and any other find as TR_OTHER.
    return r == TR_NOT_FOUND ? TR_NOT_FOUND : r == 0 ? TR_DOUBTFUL : TR_OTHER;
}

char TAggregatedTemporaryChessboardRegister::IsMate(uint16_t d, uint16_t maxDepth,
                                                    const unsigned char* board, uint32_t heur,
                                                    uint32_t params)
{
    TRegisterReadLock lock(m_lockSubproblems);
    const uint32_t hash = TRegisterCombinedMap::GetHash(board);
    char r = TTemporaryChessboardRegister<false>::IsMate(d, maxDepth, board, hash);
    if (r != TR_NOT_FOUND) return r;
    auto it = m_mapDoubtfulRegisters.find(HeuristicsKey(heur, params));
    if (it == m_mapDoubtfulRegisters.end()) return TR_NOT_FOUND;
    // maxDepth applies to the main table only; the sub-register is asked for d alone.
    r = it->second->IsMate(d, board, hash);
    return r == TR_NOT_FOUND ? TR_NOT_FOUND : r == 0 ? TR_DOUBTFUL : TR_OTHER;
}

// Returns the shortest mate length found, or the code of the first look-up when that is not
// positive or d is 1. With mates known for 7 and 5 but not for 3, d = 7 gives 5. Each step takes
// the read lock anew, so entries may change between steps.
short TAggregatedTemporaryChessboardRegister::_IsMate(uint16_t d, const unsigned char* board,
                                                      uint32_t heur, uint32_t params)
{
    signed char r = (signed char)IsMate(d, board, heur, params);
    if (d == 1 || r <= 0) return r;
    // Walk down d - 2, d - 4, ... while a mate is still known there.
    uint16_t shortest = d;
    while (shortest > 1) {
        uint16_t next = shortest - 2;
        if ((signed char)IsMate(next, board, heur, params) <= 0) break;
        shortest = next;
    }
    return (short)shortest;
}

char TAggregatedTemporaryChessboardRegister::IsNotDoubtful(uint16_t d, uint16_t minDepth,
                                                           const unsigned char* board,
                                                           uint32_t heur, uint32_t params)
{
    TRegisterReadLock lock(m_lockSubproblems);
    auto it = m_mapDoubtfulRegisters.find(HeuristicsKey(heur, params));
    if (it == m_mapDoubtfulRegisters.end()) return -1;
    return it->second->IsNotDoubtful(d, minDepth, board, TRegisterCombinedMap::GetHash(board));
}

// ---- doubtful recording -----------------------------------------------------------------

uint32_t TAggregatedTemporaryChessboardRegister::__InsertIntoSubregister(
    TTemporaryChessboardRegister<true>& sub, uint16_t d, const unsigned char* board, bool bDoubtful)
{
    // The flag is turned round: doubtful is stored as false, which IsMate reads back as 0. The
    // return value matters only for a sub-register just built, whose first entry InsertDoubtful
    // counts itself.
    return sub.InsertUnderAggregateLock(d, board, !bDoubtful) ? 1 : 0;
}

template <bool bLoader, unsigned long tag>
void TAggregatedTemporaryChessboardRegister::InsertDoubtful(uint16_t d, const unsigned char* board,
                                                            uint32_t heur, uint32_t params,
                                                            bool bDoubtful)
{
    // Room and short depths, before any lock is taken.
    if (GetElementsCount() >= m_nMaxElements) {
        if (m_nMaxElements == 0) return;
        EmptySomeDataWhenRegisterFull(false);
    }
    // Once short depths are switched off, doubtful positions of 3 plies are dropped; those that
    // are not doubtful are still recorded.
    if (d == 3 && !m_bStoreShortDepths && bDoubtful) return;
    const uint64_t key = HeuristicsKey(heur, params);
    try {
        // An existing sub-register is used under the read lock, so that nobody destroys it.
        {
            TRegisterReadLock lock(m_lockSubproblems);
            auto it = m_mapDoubtfulRegisters.find(key);
            if (it != m_mapDoubtfulRegisters.end()) {
                __InsertIntoSubregister(*it->second, d, board, bDoubtful);
                return;
            }
        }
        // One thread builds the sub-register of a key.
        std::lock_guard<std::recursive_mutex> guard(m_csDoubtful);
        TRegisterWriteLock lock(m_lockSubproblems);
        // Looked up again: another thread may have built the sub-register between the release of
        // the read lock and here.
        auto it = m_mapDoubtfulRegisters.find(key);
        if (it != m_mapDoubtfulRegisters.end()) {
            __InsertIntoSubregister(*it->second, d, board, bDoubtful);
            return;
        }
        auto sub = std::make_unique<TTemporaryChessboardRegister<true>>();
        const uint32_t subBuckets = m_nSubregisterBuckets.load(std::memory_order_relaxed);
        sub->Init(TRegisterCombinedMap::IsValidBucketCount(subBuckets) ? subBuckets : DEFAULT_SUBREGISTER_BUCKETS,
                  false);
        const uint32_t created = __InsertIntoSubregister(*sub, d, board, bDoubtful);
        // The unique_ptr still owns the object here, so an emplace that throws frees it; release()
        // below leaves the map as owner until __DestroySubregisters deletes it.
        m_mapDoubtfulRegisters.emplace(key, sub.get());
        // Bound to this aggregate and counted only once the map holds it: a sub-register the
        // map could not take goes without leaving its entry in the count.
        sub->m_pAggregated = this;
        m_nDoubtfulCount.fetch_add(created);
        sub.release();
    } catch (const std::bad_alloc&) {
        // The position is not recorded; the locks are gone before the emptying runs.
        if (m_nMaxElements != 0) EmptySomeDataWhenRegisterFull(false);
    }
}

template void TAggregatedTemporaryChessboardRegister::InsertDoubtful<false, 0>(uint16_t, const unsigned char*, uint32_t, uint32_t, bool);
template void TAggregatedTemporaryChessboardRegister::InsertDoubtful<false, 2>(uint16_t, const unsigned char*, uint32_t, uint32_t, bool);
template void TAggregatedTemporaryChessboardRegister::InsertDoubtful<false, 3>(uint16_t, const unsigned char*, uint32_t, uint32_t, bool);
template void TAggregatedTemporaryChessboardRegister::InsertDoubtful<false, 7>(uint16_t, const unsigned char*, uint32_t, uint32_t, bool);
template void TAggregatedTemporaryChessboardRegister::InsertDoubtful<false, 8>(uint16_t, const unsigned char*, uint32_t, uint32_t, bool);
template void TAggregatedTemporaryChessboardRegister::InsertDoubtful<false, 9>(uint16_t, const unsigned char*, uint32_t, uint32_t, bool);
template void TAggregatedTemporaryChessboardRegister::InsertDoubtful<false, 11>(uint16_t, const unsigned char*, uint32_t, uint32_t, bool);
template void TAggregatedTemporaryChessboardRegister::InsertDoubtful<true, 12>(uint16_t, const unsigned char*, uint32_t, uint32_t, bool);

void TAggregatedTemporaryChessboardRegister::AddDoubtful(uint32_t heur, uint32_t params)
{
    TRegisterWriteLock lock(m_lockSubproblems);
    ++m_mapDoubtfulUsers[HeuristicsKey(heur, params)];
}

// Only a call that finds the user count at 0 clears the positions. After two AddDoubtful calls,
// the first two calls here lower the count to 1 and 0 and return 0; a third empties the
// sub-register. Positions thus outlive their last user until such a further call, as
// EmptyNotNeededSubregisters makes.
uint32_t TAggregatedTemporaryChessboardRegister::RemoveDoubtful(uint32_t heur, uint32_t params)
{
    Log("RemoveDoubtful start.", heur, params);
    uint32_t removed = 0;
    {
        TRegisterWriteLock lock(m_lockSubproblems);
        const uint64_t key = HeuristicsKey(heur, params);
        int64_t& users = m_mapDoubtfulUsers[key];
        if (users != 0) {
            --users;
        } else {
            auto it = m_mapDoubtfulRegisters.find(key);
            if (it != m_mapDoubtfulRegisters.end()) {
                removed = it->second->GetElementsCount();
                SubtractSaturating(m_nDoubtfulCount, removed);
                it->second->clear(true, TRegisterCombinedMap::KEEP_ALL_STORAGE);
            }
        }
    }
    Log("RemoveDoubtful complete.", heur, params);
    return removed;
}

uint32_t TAggregatedTemporaryChessboardRegister::EmptyNotNeededSubregisters()
{
    // The keys are collected under the read lock; RemoveDoubtful checks each count again.
    std::vector<uint64_t> unused;
    {
        // The block ends the read lock before RemoveDoubtful takes the same lock for writing;
        // holding it longer would make this thread wait for itself.
        TRegisterReadLock lock(m_lockSubproblems);
        for (const auto& [key, users] : m_mapDoubtfulUsers)
            if (users == 0) unused.push_back(key);
    }
    uint32_t removed = 0;
    for (uint64_t key : unused) removed += RemoveDoubtful(Low(key), High(key));
    return removed;
}

// The caller must hold m_lockSubproblems for writing, since the pointers in the map are dangling
// until the map is emptied.
void TAggregatedTemporaryChessboardRegister::__DestroySubregisters(uint64_t maxCapacityToKeep)
{
    for (auto& [key, sub] : m_mapDoubtfulRegisters) {
        sub->clear(false, maxCapacityToKeep);
        delete sub;
    }
    m_mapDoubtfulRegisters.clear();
    m_nDoubtfulCount = 0;
}

void TAggregatedTemporaryChessboardRegister::RemoveAllDoubtfulRegisters()
{
    TRegisterWriteLock lock(m_lockSubproblems);
    // The user counts go too, unlike in clear(), which leaves them.
    m_mapDoubtfulUsers.clear();
    __DestroySubregisters(TRegisterCombinedMap::KEEP_ALL_STORAGE);
}

// ---- room -------------------------------------------------------------------------------

bool TAggregatedTemporaryChessboardRegister::__IsProblemStoppedEntirely() const
{
    // A first test without the stop lock settles the case of no full stop; both values are then
    // read under the lock, so that they belong together.
    if (!m_pProblem || m_pProblem->m_nStopLevel.load(std::memory_order_relaxed) != 3) return false;
    m_pProblem->LockStop();
    bool stopped = m_pProblem->m_nStopLevel.load(std::memory_order_relaxed) == 3 &&
                   m_pProblem->m_shStopThread.load(std::memory_order_relaxed) == TProblem::ALL_THREADS;
    m_pProblem->UnlockStop();
    return stopped;
}

uint32_t TAggregatedTemporaryChessboardRegister::RemoveNMovers(uint16_t n)
{
    Log("TAggregatedTemporaryChessboardRegister::RemoveNMovers start.", n, 0);
    uint32_t removed = TTemporaryChessboardRegister<false>::RemoveNMovers(n);
    {
        TRegisterReadLock lock(m_lockSubproblems);
        for (auto& [key, sub] : m_mapDoubtfulRegisters) {
            if (__IsProblemStoppedEntirely()) break;
            removed += sub->RemoveNMovers(n);
        }
    }
    Log("TAggregatedTemporaryChessboardRegister::RemoveNMovers complete.", n, 0);
    return removed;
}

// Returns false only when another emptying is under way. True says that this call had its turn,
// not that room was made: the time test and the quarter test also end in true.
bool TAggregatedTemporaryChessboardRegister::EmptySomeDataWhenRegisterFull(bool bPreemptive)
{
    const uint32_t limit = m_nMaxElements;
    Log("EmptySomeDataWhenRegisterFull started", bPreemptive, 0);
    // One emptying at a time in the process; the others give up at once.
    if (g_bEmptySomeDataWhenRegisterFullPending) return false;
    std::lock_guard<std::recursive_mutex> guard(g_csEmptySomeDataWhenRegisterFull);
    const bool wasPending = g_bEmptySomeDataWhenRegisterFullPending.exchange(true);
    // A loop run once: each break leads to the line that restores the pending flag, which an early
    // return would leave set.
    do {
        // At most once per 64 ms per register; a pre-emptive call needs less than a
        // quarter of the limit free.
        if (SteadyMs() <= m_nLastEmptyingMs + 64) break;
        if (bPreemptive) {
            uint32_t count = GetElementsCount();
            // The count may exceed the limit, and the unsigned subtraction would then wrap. With a
            // limit of 1,000,000 and 800,000 entries, 200,000 are free, less than 250,000, so a
            // pre-emptive call goes on.
            uint32_t free = count > limit ? 0 : limit - count;
            if (free >= limit / 4) break;
        }
        // The periodic autosave, before anything is thrown away.
        VerifyAutoSave();
        // Sub-registers of keys nobody uses.
        const uint32_t before = GetElementsCount();
        uint32_t removed = EmptyNotNeededSubregisters();
        bool enough = removed > (bPreemptive ? 262144u : 4096u);
        // Positions of 3 plies, and maybe no more of them from now on.
        if (!enough && m_bStoreShortDepths) {
            removed += RemoveNMovers(3);
            enough = removed > 4096;
            // The sum also holds what the unused sub-registers gave. If it stays below a third of
            // the limit, the flag is cleared, after which InsertDoubtful refuses doubtful 3-ply
            // positions.
            if (removed < limit / 3) {
                TRegisterReadLock lock(m_lockSubproblems);
                m_bStoreShortDepths = false;
                for (auto& [key, sub] : m_mapDoubtfulRegisters) sub->m_bStoreShortDepths = false;
            }
        }
        // Ever deeper pairs of depth bounds, from where the last emptying stopped.
        uint16_t n = 5;
        // A last level of 9 makes the sweep start at 7; a last level below 7 makes it start at 5.
        if (g_nLastRemovedNMoversLevel.load() >= 7) n = (uint16_t)(g_nLastRemovedNMoversLevel.load() - 2);
        bool succeeded = false;
        for (;;) {
            // Having removed enough is not sufficient: the count must also be below its starting
            // value, despite inserts by other threads, and a trial allocation must succeed.
            // Otherwise the next depths go as well.
            if (enough && GetElementsCount() < before && TryAllocate(1024)) {
                succeeded = true;
                break;
            }
            if (__IsProblemStoppedEntirely()) break;
            // The step n = 5 removes bounds 5 and 4, the next one 7 and 6, and so on up to 255.
            removed += RemoveNMovers(n) + RemoveNMovers(n - 1);
            g_nLastRemovedNMoversLevel = (int16_t)n;
            // With a limit of 1,000,000, a pre-emptive call takes the fixed floor, 524,288 against
            // 83,333, and any other call the share of the limit, 40,000 against 4,096.
            const uint32_t threshold = bPreemptive ? std::max<uint32_t>(limit / 12, 524288)
                                                   : std::max<uint32_t>(limit / 25, 4096);
            if (removed > threshold) enough = true;
            const uint32_t count = GetElementsCount();
            if (!enough && count <= limit && limit - count >= limit / 5) enough = true;
            if (n >= 255) break;
            n += 2;
        }
        if (!succeeded && !__IsProblemStoppedEntirely())
            Log("!!!! EmptySomeDataWhenRegisterFull failed.", 0, 0);
        Log("EmptySomeDataWhenRegisterFull complete", 0, 0);
        // Set after a failed emptying too, so a full register does not repeat the whole sweep on
        // each insert.
        m_nLastEmptyingMs = SteadyMs();
    } while (false);
    g_bEmptySomeDataWhenRegisterFullPending = wasPending;
    return true;
}

// ---- whole register ---------------------------------------------------------------------

CapacityStatistics TAggregatedTemporaryChessboardRegister::getCapacityStatistics(
    bool withMain, bool withSubregisters, bool mapsOnly)
{
    // No lock is taken here: clear() calls this while holding the write lock, and any other caller
    // must keep the map from changing.
    CapacityStatistics stats;
    if (withMain) appendCapacityStatistics(stats, mapsOnly);
    if (withSubregisters)
        for (auto& [key, sub] : m_mapDoubtfulRegisters) sub->appendCapacityStatistics(stats, mapsOnly);
    return stats;
}

TempRegStatistics TAggregatedTemporaryChessboardRegister::GetTempRegStatistics()
{
    TempRegStatistics stats;
    stats.m_nMaxElements = m_nMaxElements;
    stats.m_nElements = GetElementsCount();
    stats.m_nBucketsCount = m_nSubregisterBuckets.load(std::memory_order_relaxed);
    TRegisterReadLock lock(m_lockSubproblems);
    appendDetailedStatistics(stats);
    for (auto& [key, sub] : m_mapDoubtfulRegisters) sub->appendDetailedStatistics(stats);
    return stats;
}

// A positive mode clears the main table only, a negative one the sub-registers only, and 0 both.
// The threshold is taken first, because it is computed from the capacities as they are before the
// clearing.
void TAggregatedTemporaryChessboardRegister::clear(char mode)
{
    TRegisterWriteLock lock(m_lockSubproblems);
    const uint64_t threshold =
        getCapacityStatistics(mode >= 0, mode <= 0, true).getMaxBucketCapacityToDeallocate(1024, 10);
    if (mode >= 0) TTemporaryChessboardRegister<false>::clear(mode != 0, threshold);
    if (mode <= 0) __DestroySubregisters(threshold);
}

void TAggregatedTemporaryChessboardRegister::SetBucketCount(uint32_t buckets)
{
    // Stored first, so that a sub-register built from now on gets the new count.
    m_nSubregisterBuckets.store(buckets, std::memory_order_relaxed);
    // A table that cannot be rebuilt with the new count keeps its slots and entries. A table
    // without slots that finds no memory for them stays without: it then neither stores nor
    // answers, and the search goes on without it. A table that had no slots holds nothing
    // afterwards either: its count is 0 without a walk over the new slots.
    bool hadSlots = true;
    try {
        TRegisterWriteLock lock(m_lockTable);
        hadSlots = m_table.m_pBuckets != nullptr;
        m_table.Init(buckets, true);
    } catch (const std::bad_alloc&) {
        Log("No memory for the register's slots", buckets, 0);
    }
    if (hadSlots)
        CalcAndUpdateElemsCount();
    else
        m_nElementsCount = 0;
    TRegisterReadLock lock(m_lockSubproblems);
    uint32_t doubtful = 0;
    for (auto& [key, sub] : m_mapDoubtfulRegisters) {
        try {
            TRegisterWriteLock subLock(sub->m_lockTable);
            sub->m_table.Init(buckets, true);
        } catch (const std::bad_alloc&) {
            Log("No memory for a sub-register's slots", buckets, 0);
        }
        sub->CalcAndUpdateElemsCount();
        doubtful += sub->GetElementsCount();
    }
    m_nDoubtfulCount = doubtful;
}

void TAggregatedTemporaryChessboardRegister::Swap(TAggregatedTemporaryChessboardRegister& other)
{
    const TExchangeLocks locks(*this, other);
    TTemporaryChessboardRegister<false>::Swap(other);
    m_mapDoubtfulRegisters.swap(other.m_mapDoubtfulRegisters);
    // The exchange puts this side's value into other and hands back the old one: with 7 here and 3
    // there, other then holds 7 and this register 3.
    m_nDoubtfulCount = other.m_nDoubtfulCount.exchange(m_nDoubtfulCount.load());
    m_mapDoubtfulUsers.swap(other.m_mapDoubtfulUsers);
    m_nLastEmptyingMs = other.m_nLastEmptyingMs.exchange(m_nLastEmptyingMs.load());
    std::swap(m_pProblem, other.m_pProblem);
    m_nSubregisterBuckets = other.m_nSubregisterBuckets.exchange(m_nSubregisterBuckets.load());
    // Each sub-register keeps pointing at the aggregate it was made for; the base swap moved
    // the (null) m_pAggregated of the two aggregates, which stays null.
}

// Exchanges the contents only: unlike the member Swap, it leaves the problem, the time of the last
// emptying and the slot count for new sub-registers where they are.
void Swap(TAggregatedTemporaryChessboardRegister& a, TAggregatedTemporaryChessboardRegister& b)
{
    const TExchangeLocks locks(a, b);
    a.m_mapDoubtfulUsers.swap(b.m_mapDoubtfulUsers);
    a.m_mapDoubtfulRegisters.swap(b.m_mapDoubtfulRegisters);
    std::swap(a.m_table.m_nBuckets, b.m_table.m_nBuckets);
    std::swap(a.m_table.m_nSweepStart, b.m_table.m_nSweepStart);
    std::swap(a.m_table.m_pBuckets, b.m_table.m_pBuckets);
    a.m_nDoubtfulCount = b.m_nDoubtfulCount.exchange(a.m_nDoubtfulCount.load());
    a.m_nElementsCount = b.m_nElementsCount.exchange(a.m_nElementsCount.load());
}

void TAggregatedTemporaryChessboardRegister::Log(const char* text, unsigned int a, unsigned int b)
{
    // Held until the file is closed, so that the two lines of one message stay together. If the
    // file cannot be opened, only the message is lost.
    std::lock_guard<std::recursive_mutex> guard(m_csLog);
    if (!g_bOptionRegisterInfoLog) return;
    std::FILE* file = std::fopen("registerInfo.log", "a");
    if (!file) return;
    std::fprintf(file, "%s, msg params: %d, %d\n", text, (int)a, (int)b);
    std::fprintf(file, "\t\t\tElementsIn= %d, DoubtfulElementsIn=%d\n",
                 (int)m_nSubproblemElements.load(), (int)m_nDoubtfulCount.load());
    std::fclose(file);
}
