/*
 * Stores a pair of depths per position in a shared hash table and answers mate questions from it.
 * Work on entries follows one order: the table lock first, taken shared even by inserts and
 * pruning, then the spin byte of a single bucket; clear and recounting take the table lock
 * exclusively. Inserts raise m_nElementsCount, and in doubtful tables the aggregate's
 * m_nDoubtfulCount too, while RemoveNMovers lowers them. The owner's emptying policy is called
 * with the table lock released.
 */
#include "chess/registers/temporary/temporary_register.h"

#include <new>

#include "chess/board/core/chessboard.h"
#include "chess/problems/problem.h"
#include "chess/registers/temporary/aggregated_register.h"
#include "chess/registers/temporary/register_statistics.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/gui_service.h"
#include "chess/util/options.h"

namespace {

using TKey = TChessboardRegisterItem__<false>;

constexpr uint32_t HEURISTIC_KEEP_KING_ON_THE_EDGE = 0x4;
constexpr uint32_t HEURISTIC_FIND_FORCED_MATE = 0x200;

const TKey& KeyOf(const void* board) { return *static_cast<const TKey*>(board); }

// Tells the user about an entry that a search under heuristics left with a no-mate depth at
// or beyond its mate depth (option CheckTempRegCoherency).
void ReportIncoherentEntry(const void* board, uint16_t depth, bool bMate,
                           TChessboardRegisterItemData entry)
{
    const TChessboard& node = *static_cast<const TChessboard*>(board);
    std::string text = node.GetFENCode(true) + "\n\nnMoves=" + std::to_string(depth) +
                       ", bThereIsMate=" + (bMate ? "1" : "0") +
                       "\nMovesMate=" + std::to_string(entry.MovesMate) +
                       ", MovesNoMate=" + std::to_string(entry.MovesNoMate);
    try {
        MessageBoxWxW(0, text.c_str(), "Error", 0);
    } catch (const std::exception&) {
        // No window to show it in: the search goes on.
    }
}

}  // namespace

void SubtractSaturating(std::atomic<uint32_t>& counter, uint32_t amount)
{
    uint32_t old = counter.load();
    // A failed exchange reloads old, so the next try subtracts from the current value; 3 minus 5
    // stores 0.
    while (!counter.compare_exchange_weak(old, old > amount ? old - amount : 0)) {
    }
}

template <bool bDoubtful>
TTemporaryChessboardRegister<bDoubtful>::TTemporaryChessboardRegister()
{
    m_bTemporary = true;
}

template <bool bDoubtful>
TTemporaryChessboardRegister<bDoubtful>::~TTemporaryChessboardRegister()
{
    m_table.clear(false, TRegisterCombinedMap::KEEP_ALL_STORAGE);
}

// Runs answer(value or null) on the entry of the board under the read lock and its bucket's
// spin byte.
template <bool bDoubtful>
template <typename TAnswer>
auto TTemporaryChessboardRegister<bDoubtful>::__LookUp(const unsigned char* board, uint32_t hash,
                                                       TAnswer&& answer)
    -> decltype(answer(nullptr))
{
    // The shared lock keeps clear from taking the buckets away during the search; inserts hold it
    // too, so the spin byte is what keeps them off this entry.
    TRegisterReadLock lock(m_lockTable);
    if (!m_table.m_pBuckets) return answer(nullptr);
    TRegisterCombinedMap::TRegisterCombinedMapItem& slot = m_table.SlotOf(hash);
    slot.Lock();
    // The answer reads the entry while the byte is held and returns a plain value; a pointer to
    // the entry must not outlive Unlock.
    auto result = answer(slot.find(KeyOf(board)));
    slot.Unlock();
    return result;
}

template <bool bDoubtful>
template <bool bShort>
std::conditional_t<bShort, short, char> TTemporaryChessboardRegister<bDoubtful>::IsMate(
    uint16_t d, const TChessboardRegisterItem__<false>* key, uint32_t hash)
{
    using TResult = std::conditional_t<bShort, short, char>;
    return __LookUp(key->m_arBoard, hash, [d](const TChessboardRegisterItemData* v) -> TResult {
        // A zero word means nothing is recorded, hence the tests before comparing. For mate 7 and
        // no-mate 5, d = 7 answers with the mate, d = 5 with 0, and d = 6 finds neither.
        if (v && v->MovesMate != 0 && v->MovesMate <= d)
            return bShort ? (TResult)v->MovesMate : (TResult)TR_MATE;
        if (v && v->MovesNoMate != 0 && v->MovesNoMate >= d) return 0;
        return bShort ? (TResult)-2 : (TResult)TR_NOT_FOUND;
    });
}

template <bool bDoubtful>
char TTemporaryChessboardRegister<bDoubtful>::IsMate(uint16_t d, const unsigned char* board,
                                                     uint32_t hash)
{
    return __LookUp(board, hash, [d](const TChessboardRegisterItemData* v) -> char {
        // No-mate is asked first, unlike in the overload that takes a key, which matters for an
        // entry kept incoherent: with mate 3 and no-mate 5, d = 4 gives TR_NO_MATE here and a mate
        // there. In a doubtful table the mate word holds the not-doubtful depth, so it is not read
        // as a mate.
        if (v && v->MovesNoMate != 0 && v->MovesNoMate >= d) return TR_NO_MATE;
        if (!bDoubtful && v && v->MovesMate != 0 && v->MovesMate <= d) return TR_MATE;
        return TR_NOT_FOUND;
    });
}

template <bool bDoubtful>
char TTemporaryChessboardRegister<bDoubtful>::IsMate(uint16_t d, uint16_t maxDepth,
                                                     const unsigned char* board, uint32_t hash)
{
    if (bDoubtful) return IsMate(d, board, hash);
    return __LookUp(board, hash, [d, maxDepth](const TChessboardRegisterItemData* v) -> char {
        if (!v) return TR_NOT_FOUND;
        if (v->MovesNoMate != 0 && v->MovesNoMate >= d) return TR_NO_MATE;
        if (v->MovesMate == 0) return TR_NOT_FOUND;
        if (v->MovesMate <= d) return TR_MATE;
        // For mate 9, no-mate 3 and d = 5, a maxDepth of 9 gives TR_MATE_EXTENDED and a maxDepth
        // of 7 gives TR_NOT_FOUND.
        if (v->MovesMate <= maxDepth) return TR_MATE_EXTENDED;
        return TR_NOT_FOUND;
    });
}

template <bool bDoubtful>
char TTemporaryChessboardRegister<bDoubtful>::IsMateExact(uint16_t d, const unsigned char* board,
                                                          uint32_t* hashOut, uint16_t& depthOut)
{
    uint32_t hash = TRegisterCombinedMap::GetHash(board);
    if (hashOut) *hashOut = hash;
    return __LookUp(board, hash, [&](const TChessboardRegisterItemData* v) -> char {
        if (!v) return TR_NOT_FOUND;
        // depthOut is written only with the two mate answers. For d = 5, a stored 5 gives
        // TR_MATE_EXTENDED with 5, a stored 3 gives TR_MATE with 3, and a stored 7 falls through
        // to the no-mate word.
        if (v->MovesMate == d) {
            depthOut = d;
            return TR_MATE_EXTENDED;
        }
        if (v->MovesMate != 0 && v->MovesMate < d) {
            depthOut = v->MovesMate;
            return TR_MATE;
        }
        if (v->MovesNoMate != 0 && v->MovesNoMate >= d) return TR_NO_MATE;
        return TR_NOT_FOUND;
    });
}

template <bool bDoubtful>
char TTemporaryChessboardRegister<bDoubtful>::IsNotDoubtful(uint16_t d, uint16_t minDepth,
                                                            const unsigned char* board,
                                                            uint32_t hash)
{
    return __LookUp(board, hash, [=](const TChessboardRegisterItemData* v) -> char {
        // A board the register does not hold answers -1, not 0: the doubtful-mate check tells
        // "no record" (search it) apart from "recorded as doubtful".
        if (!v) return -1;
        // A doubtful record reaching d outweighs the other word: with d = 5 and minDepth = 3,
        // not-doubtful 3 and doubtful 4 answer 1, while doubtful 5 answers 0.
        if (v->MovesNoMate != 0 && v->MovesNoMate >= d) return 0;
        if (v->MovesMate != 0 && v->MovesMate >= minDepth) return 1;
        return 0;
    });
}

// Whether the main table must keep the node's entry as it is, even incoherent: results found
// under heuristics (search mode above 1, safe mode, the strict edge heuristic with both its
// flags and fewer than two white figures, the forced-mate search) are not proofs.
template <bool bDoubtful>
bool TTemporaryChessboardRegister<bDoubtful>::__IsHeuristicNode(const void* board) const
{
    const TChessboard& node = *static_cast<const TChessboard*>(board);
    if (node.m_byMode > 1) return true;
    if (node.m_pProblem && node.m_pProblem->m_bSafeMode) return true;
    if (node.m_nSpecialHeuristics & HEURISTIC_FIND_FORCED_MATE) return true;
    if ((node.m_nSpecialHeuristics & HEURISTIC_KEEP_KING_ON_THE_EDGE) && node.m_pStack) {
        const TThreadInfo& info = node.GetThreadInfo();
        int whiteFigures = node.m_arPieceCount[TChessboard::PC_WQ] +
                           node.m_arPieceCount[TChessboard::PC_WR] +
                           node.m_arPieceCount[TChessboard::PC_WB] +
                           node.m_arPieceCount[TChessboard::PC_WN];
        if (info.m_bKeepKingOnEdgeStrict && info.m_bKeepKingOnEdgeAlmostStrict && whiteFigures < 2)
            return true;
    }
    return false;
}

template <bool bDoubtful>
template <bool bKeyOnly>
bool TTemporaryChessboardRegister<bDoubtful>::__Insert(uint16_t depth, const void* board,
                                                       bool bMate, bool bMayEmpty)
{
    // Short depths only while they are allowed.
    if (depth <= 3 && !m_bStoreShortDepths) return false;
    // A full register frees room first (before any lock of this table is taken).
    TAggregatedTemporaryChessboardRegister* owner = bMayEmpty ? __Owner() : nullptr;
    // owner is null for inserts made under the aggregate's lock, so they skip this. Emptying must
    // precede the table lock, because a thread holding the read side would wait for itself if it
    // then asked for the write side.
    if (owner && owner->GetElementsCount() >= m_nMaxElements)
        owner->EmptySomeDataWhenRegisterFull(false);

    const TKey& key = KeyOf(board);
    const uint32_t hash = TRegisterCombinedMap::GetHash(key.m_arBoard);
    // A shared lock is enough for writing: it pins the bucket array while the spin byte guards the
    // entry, so inserts into different buckets run side by side.
    TRegisterReadLock lock(m_lockTable);
    if (!m_table.m_pBuckets) return false;
    TRegisterCombinedMap::TRegisterCombinedMapItem& slot = m_table.SlotOf(hash);
    slot.Lock();
    bool created = false;
    TChessboardRegisterItemData incoherent{0, 0};
    try {
        if (TChessboardRegisterItemData* v = slot.find(key)) {
            if (bDoubtful) {
                // Each word only rises.
                uint16_t& word = bMate ? v->MovesMate : v->MovesNoMate;
                if (word < depth) word = depth;
            } else {
                // The shorter mate and the deeper proof win; coherence unless under heuristics.
                if (bMate) {
                    if (v->MovesMate == 0 || v->MovesMate > depth) v->MovesMate = depth;
                } else if (v->MovesNoMate < depth) {
                    v->MovesNoMate = depth;
                }
                // bKeyOnly is tested first because __IsHeuristicNode reads node fields that lie
                // beyond a bare key.
                const bool heuristic = !bKeyOnly && __IsHeuristicNode(board);
                // A mate in 5 plies leaves at most 3 as no-mate, so a no-mate of 7 is cut to 3. A
                // mate of 1 goes to 0 because 1 - 2 would wrap in the unsigned word.
                if (v->MovesMate != 0 && v->MovesNoMate >= v->MovesMate) {
                    if (!heuristic)
                        v->MovesNoMate = v->MovesMate == 1 ? 0 : v->MovesMate - 2;
                    else if (g_bCheckTempRegCoherency)
                        incoherent = *v;
                }
            }
        } else {
            // A new entry.
            slot[key] = bMate ? TChessboardRegisterItemData{depth, 0}
                              : TChessboardRegisterItemData{0, depth};
            // Reached only after the entry exists, so a failed allocation leaves both counters as
            // they were.
            m_nElementsCount.fetch_add(1);
            // The aggregate's total of doubtful entries counts the entry before anybody can
            // prune it (pruning takes this spin byte too).
            if (bDoubtful && m_pAggregated) m_pAggregated->m_nDoubtfulCount.fetch_add(1);
            created = true;
        }
    } catch (const std::bad_alloc&) {
        // Both locks must be gone before the rethrow or the emptying, since this thread could
        // otherwise wait on a lock it holds itself.
        slot.Unlock();
        lock.Release();
        if (!bMayEmpty) throw;
        if (owner) {
            owner->Log("Exception caught in method TChessboardRegister::Insert", 0, 0);
            owner->EmptySomeDataWhenRegisterFull(false);
        }
        return false;
    }
    slot.Unlock();
    if (incoherent.MovesMate != 0) {
        // Shown with no lock held: the inserting thread waits for the user.
        lock.Release();
        if constexpr (!bKeyOnly) ReportIncoherentEntry(board, depth, bMate, incoherent);
    }
    return created;
}

template <bool bDoubtful>
void TTemporaryChessboardRegister<bDoubtful>::__RecountLocked()
{
    // The caller must hold the write lock, which keeps an insert from counting itself between the
    // size and the store.
    m_nElementsCount = (uint32_t)m_table.size();
}

template <bool bDoubtful>
void TTemporaryChessboardRegister<bDoubtful>::CalcAndUpdateElemsCount()
{
    TRegisterWriteLock lock(m_lockTable);
    __RecountLocked();
}

template <bool bDoubtful>
uint32_t TTemporaryChessboardRegister<bDoubtful>::RemoveNMovers(uint16_t n)
{
    TAggregatedTemporaryChessboardRegister* owner = __Owner();
    if (owner) owner->Log("TTemporaryChessboardRegister::RemoveNMovers start.", n, 0);
    // For n = 5 a doubtful table prunes with limits 5 and 3, the main table with 5 and 5; n below
    // 2 gives 0 instead of wrapping.
    const uint16_t second = bDoubtful ? (n < 2 ? 0 : n - 2) : n;
    uint32_t removed = 0;
    {
        TRegisterReadLock lock(m_lockTable);
        const uint32_t buckets = m_table.m_nBuckets;
        // The sweep starts at m_nSweepStart and wraps around: with 8 buckets and a start of 6 the
        // order is 6, 7, then 0 to 5. Without buckets the body, and its modulo by zero, is not
        // reached.
        for (uint32_t i = 0; i < buckets; ++i)
            removed += m_table.RemoveNMoversFromBucket(n, second, (m_table.m_nSweepStart + i) % buckets);
        m_table.m_nSweepStart = 0;
        if (removed > m_nElementsCount.load()) {
            // Entries removed before their insert counted them: recount instead of wrapping.
            lock.Release();
            // This takes the write lock, so the read lock had to be released first; asking for it
            // while still a reader would make the thread wait for itself.
            CalcAndUpdateElemsCount();
        } else {
            SubtractSaturating(m_nElementsCount, removed);
        }
    }
    if (m_pAggregated) SubtractSaturating(m_pAggregated->m_nDoubtfulCount, removed);
    if (owner) owner->Log("TTemporaryChessboardRegister::RemoveNMovers complete.", n, 0);
    return removed;
}

template <bool bDoubtful>
void TTemporaryChessboardRegister<bDoubtful>::clear(bool keepArray, uint64_t maxCapacityToKeep)
{
    // The write lock spans the whole reset, so no lookup or insert runs between emptying the table
    // and zeroing its count. Short depths are accepted again afterwards.
    TRegisterWriteLock lock(m_lockTable);
    m_table.clear(keepArray, maxCapacityToKeep);
    TSolvedSubproblemMap<false>::clear();
    // Offsets 2 and 3 of the solved-problem record: the single-solution and all-solutions flags.
    m_solvedProblem[2] = m_solvedProblem[3] = 0;
    m_vecSolutions.clear();
    m_nSubproblemElements = 0;
    m_nDoubtfulElements = 0;
    m_bStoreShortDepths = true;
    m_nElementsCount = 0;
}

template <bool bDoubtful>
void TTemporaryChessboardRegister<bDoubtful>::Swap(TTemporaryChessboardRegister& other)
{
    // No lock is taken here, so the caller must keep other threads off both registers. The table
    // is exchanged field by field, so a field added to it may need a line here; each m_lockTable
    // stays with its object.
    TChessboardRegister<false>::Swap(other);
    std::swap(m_table.m_nBuckets, other.m_table.m_nBuckets);
    std::swap(m_table.m_nSweepStart, other.m_table.m_nSweepStart);
    std::swap(m_table.m_pBuckets, other.m_table.m_pBuckets);
    m_nElementsCount = other.m_nElementsCount.exchange(m_nElementsCount.load());
}

template <bool bDoubtful>
void TTemporaryChessboardRegister<bDoubtful>::appendDetailedStatistics(TempRegStatistics& stats)
{
    // Inserts share the read side and may go on meanwhile, so the census of a busy table need not
    // match one single instant.
    TRegisterReadLock lock(m_lockTable);
    m_table.appendDetailedStatistics(stats, bDoubtful);
}

template class TTemporaryChessboardRegister<false>;
template class TTemporaryChessboardRegister<true>;
// Instantiating the class does not instantiate its member templates, so the __Insert and IsMate
// forms with a template argument of their own are named here; that IsMate is provided for the main
// table only.
template bool TTemporaryChessboardRegister<false>::__Insert<false>(uint16_t, const void*, bool, bool);
template bool TTemporaryChessboardRegister<false>::__Insert<true>(uint16_t, const void*, bool, bool);
template bool TTemporaryChessboardRegister<true>::__Insert<false>(uint16_t, const void*, bool, bool);
template bool TTemporaryChessboardRegister<true>::__Insert<true>(uint16_t, const void*, bool, bool);
template char TTemporaryChessboardRegister<false>::IsMate<false>(uint16_t, const TChessboardRegisterItem__<false>*, uint32_t);
template short TTemporaryChessboardRegister<false>::IsMate<true>(uint16_t, const TChessboardRegisterItem__<false>*, uint32_t);
