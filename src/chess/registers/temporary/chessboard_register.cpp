#include "chess/registers/temporary/chessboard_register.h"

#include <cstdio>
#include <ctime>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "chess/board/core/chess_types.h"
#include "chess/problems/problem.h"
#include "chess/registers/temporary/aggregated_register.h"
#include "chess/util/files.h"
#include "chess/util/options.h"
#include "chess/util/program_log.h"
#include "chess/util/ui_texts.h"

namespace {

constexpr uint16_t SUBPROBLEM_MARKER = 1041;
constexpr size_t RECORD_SIZE = 48;
constexpr size_t SUBPROBLEM_RECORD_SIZE = 76;

using TBoardKey = TChessboardRegisterItem__<false>;

TBoardKey KeyOf(const unsigned char* board)
{
    TBoardKey key;
    std::memcpy(key.m_arBoard, board, 64);
    return key;
}

uint32_t Read32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void Write32(unsigned char* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Whether a move read from a file names two squares of the board and no promotion or one to a
// figure; whether it is a move of the position is for the reader of the answer to decide.
bool IsStoredMoveInRange(const TMove& move)
{
    const unsigned char type = move.promotion & 0x1F;
    return move.from < 64 && move.to < 64 &&
           (type == 0 || type == PT_KNIGHT || type == PT_BISHOP || type == PT_ROOK || type == PT_QUEEN);
}

// Replaces the file by the bytes that write() puts into a work file, keeping the old file as
// ".BAK"; a write or close that fails leaves the old file and its backup as they were. A store
// bound to no position has no file name, and writes nothing: its work file would be ".part" in
// the working directory, a file of the user's that would be written over and then deleted when
// the rename to the empty name failed.
template <typename TWrite>
bool ReplaceFile(const std::string& name, TWrite&& write)
{
    if (name.empty()) return false;
    const std::string work = name + ".part";
    std::FILE* file = std::fopen(work.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = write(file);
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok) {
        MakeBackup(name, true);
        ok = std::rename(work.c_str(), name.c_str()) == 0;
    }
    if (!ok) DeleteFile(work.c_str());
    return ok;
}

std::string IncoherentText(const char* polish)
{
    return g_lCurrentLanguage == 0 ? polish
                                   : "Incoherent information in TChessboardRegister::Insert()";
}

}  // namespace

template <bool bReserved1>
TChessboardRegister<bReserved1>::TChessboardRegister()
{
    // The solved-problem record carries its marker at offsets 16 and 40.
    const uint16_t marker = 1041;
    std::memcpy(m_solvedProblem + 16, &marker, 2);
    std::memcpy(m_solvedProblem + 40, &marker, 2);
    ComputeMemSettings();
}

template <bool bReserved1>
void TChessboardRegister<bReserved1>::ComputeMemSettings()
{
    constexpr uint64_t MAX_BYTES = 2147483648ull;  // 2 GiB
    uint64_t bytes = (uint64_t)g_ulMaxMemPerProblemMBs * 1048576ull;
    m_nMaxMemBytes = bytes >= MAX_BYTES ? MAX_BYTES : bytes;
    m_nMemBudget = (uint64_t)((double)m_nMaxMemBytes * 0.73);
    m_nMaxElements = (uint32_t)(m_nMemBudget / 68);
}

template <bool bReserved1>
void TChessboardRegister<bReserved1>::UpdateMemSettings()
{
    ComputeMemSettings();
}

template <bool bReserved1>
void TChessboardRegister<bReserved1>::Swap(TChessboardRegister& other)
{
    using std::swap;
    static_cast<TSolvedSubproblemMap<bReserved1>&>(*this).swap(other);
    swap(m_mainBoard, other.m_mainBoard);
    swap(m_bSubproblemsLoaded, other.m_bSubproblemsLoaded);
    swap(m_bTemporary, other.m_bTemporary);
    m_bStoreShortDepths = other.m_bStoreShortDepths.exchange(m_bStoreShortDepths.load());
    swap(m_id, other.m_id);
    swap(m_solvedProblem, other.m_solvedProblem);
    swap(m_vecSolutions, other.m_vecSolutions);
    swap(m_bSolutionsFlag, other.m_bSolutionsFlag);
    swap(m_strSubproblemDBFilename, other.m_strSubproblemDBFilename);
    swap(m_strProblemDBFilename, other.m_strProblemDBFilename);
    m_nSubproblemElements = other.m_nSubproblemElements.exchange(m_nSubproblemElements.load());
    m_nDoubtfulElements = other.m_nDoubtfulElements.exchange(m_nDoubtfulElements.load());
    swap(m_nMaxMemBytes, other.m_nMaxMemBytes);
    swap(m_nMemBudget, other.m_nMemBudget);
    swap(m_nMaxElements, other.m_nMaxElements);
    swap(m_pAggregated, other.m_pAggregated);
}

template <bool bReserved1>
void TChessboardRegister<bReserved1>::__Forget()
{
    // Offsets 2 and 3 of the record: the single-solution and the all-solutions flags.
    this->clear();
    m_solvedProblem[2] = m_solvedProblem[3] = 0;
    m_vecSolutions.clear();
    m_nSubproblemElements = 0;
    m_nDoubtfulElements = 0;
    m_bStoreShortDepths = true;
}

template <bool bReserved1>
int TChessboardRegister<bReserved1>::UpdateMainBoard(const unsigned char* board, TProblem* problem)
{
    if (std::memcmp(board, m_mainBoard, sizeof m_mainBoard) == 0) return 0;
    std::memcpy(m_mainBoard, board, sizeof m_mainBoard);
    m_id.UpdateBoard(m_mainBoard);
    __Forget();
    if (m_bTemporary) return 1;
    if (problem != nullptr) {
        problem->m_bLoadSolvedProblemsData = true;
        return 1;
    }
    m_strSubproblemDBFilename = m_id.GetSubproblemDBFilename();
    m_strProblemDBFilename = m_id.GetProblemDBFilename();
    ReadSolvedSubproblems();
    ReadSolvedProblem();
    return 1;
}

// ---- solved subproblems -----------------------------------------------------------------

template <bool bReserved1>
char TChessboardRegister<bReserved1>::__AnswerFor(uint16_t depth, const unsigned char* board,
                                                  TMove* moveOut, bool whiteToMove)
{
    TRegisterReadLock lock(m_lockSubproblems);
    const TBoardKey key = KeyOf(board);
    for (const auto& [stored, entries] : *this) {
        if ((stored % 2 == 1) != whiteToMove) continue;
        const auto it = entries.find(key);
        if (it == entries.end()) continue;
        // White's mate and Black's failed defence hold for every deeper depth, the others for
        // every shallower one.
        const bool flag = it->second.m_bFlag == 1;
        if (flag == whiteToMove ? depth < stored : stored < depth) continue;
        if (moveOut && (flag || !whiteToMove)) *moveOut = it->second.m_move;
        return flag ? 1 : 0;
    }
    return (char)0xFE;
}

template <bool bReserved1>
uint32_t TChessboardRegister<bReserved1>::__RemoveSuperseded(const unsigned char* board,
                                                             uint16_t depth, bool whiteToMove,
                                                             bool flag)
{
    // What the new entry (flag at depth) proves as well: the same flag farther from it.
    const TBoardKey key = KeyOf(board);
    uint32_t removed = 0;
    for (auto it = this->begin(); it != this->end();) {
        const uint16_t stored = it->first;
        const bool superseded = (stored % 2 == 1) == whiteToMove &&
                                (flag == whiteToMove ? stored > depth : stored < depth);
        const auto entry = superseded ? it->second.find(key) : it->second.end();
        if (entry != it->second.end() && (entry->second.m_bFlag == 1) == flag) {
            it->second.erase(entry);
            ++removed;
        }
        it = it->second.empty() ? this->erase(it) : std::next(it);
    }
    return removed;
}

template <bool bReserved1>
template <bool bLookUp>
char TChessboardRegister<bReserved1>::IsMate(uint16_t depth, const unsigned char* board,
                                             TMove* moveOut)
{
    return __AnswerFor(depth, board, moveOut, true);
}

template <bool bReserved1>
template <bool bLookUp>
char TChessboardRegister<bReserved1>::IsDefence(uint16_t depth, const unsigned char* board,
                                                TMove* moveOut)
{
    return __AnswerFor(depth, board, moveOut, false);
}

template <bool bReserved1>
void TChessboardRegister<bReserved1>::Insert(uint16_t depth, const unsigned char* board, bool bMate,
                                             const TMove* move, bool bPersist)
{
    if (depth <= 3 && !m_bStoreShortDepths) return;
    if (m_pAggregated && m_pAggregated->GetElementsCount() >= m_nMaxElements)
        m_pAggregated->EmptySomeDataWhenRegisterFull(false);
    try {
        TRegisterWriteLock lock(m_lockSubproblems);
        const char known = IsMate<false>(depth, board, nullptr);
        if (known == (char)0xFE) {
            // The new entry, then the entries of the board it supersedes.
            const TBoardKey key = KeyOf(board);
            auto& entries = (*this)[depth];
            if (entries.emplace(key, TSubproblemRegisterInfo<bReserved1>{depth, SUBPROBLEM_MARKER,
                                                                         move ? *move : TMove{},
                                                                         bMate, {}})
                    .second)
                ++m_nSubproblemElements;
            if (m_bSubproblemsLoaded)
                SubtractSaturating(m_nSubproblemElements, __RemoveSuperseded(board, depth, true, bMate));
            if (bPersist) PersistSolvedSubproblems();
        } else if ((known == 1) != bMate) {
            throw IncoherentText("Sprzeczna informacja w TChessboardRegister::Insert()");
        }
    } catch (const std::bad_alloc&) {
        // The entry is not stored.
        if (m_pAggregated) {
            m_pAggregated->Log("Exception caught in method TChessboardRegister::Insert", 0, 0);
            m_pAggregated->EmptySomeDataWhenRegisterFull(false);
        }
    }
}

template <bool bReserved1>
void TChessboardRegister<bReserved1>::InsertDefence(uint16_t depth, const unsigned char* board,
                                                    bool bHolds, const TMove* move, bool bPersist)
{
    if (depth <= 3 && !m_bStoreShortDepths) return;
    if (m_pAggregated && m_pAggregated->GetElementsCount() >= m_nMaxElements &&
        m_pAggregated->EmptySomeDataWhenRegisterFull(false) &&
        m_pAggregated->GetElementsCount() >= m_nMaxElements)
        return;
    TRegisterWriteLock lock(m_lockSubproblems);
    const char known = IsDefence<false>(depth, board, nullptr);
    if (known == (char)0xFE) {
        const TBoardKey key = KeyOf(board);
        (*this)[depth].emplace(key, TSubproblemRegisterInfo<bReserved1>{depth, SUBPROBLEM_MARKER,
                                                                        move ? *move : TMove{},
                                                                        bHolds, {}});
        if (m_bSubproblemsLoaded) __RemoveSuperseded(board, depth, false, bHolds);
        if (bPersist) PersistSolvedSubproblems();
    } else if ((known == 1) != bHolds) {
        throw IncoherentText("Sprzeczna informacja w TChessboardRegister::InsertDefence()");
    }
}

// ---- files ------------------------------------------------------------------------------

template <bool bReserved1>
void TChessboardRegister<bReserved1>::LoadProblemAndSubproblemDBData()
{
    if (m_bTemporary) return;
    m_strSubproblemDBFilename = m_id.GetSubproblemDBFilename();
    m_strProblemDBFilename = m_id.GetProblemDBFilename();
    ReadSolvedSubproblems();
    ReadSolvedProblem();
}

template <bool bReserved1>
bool TChessboardRegister<bReserved1>::ReadSolvedSubproblems()
{
    if (m_bTemporary) return false;
    __Forget();
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> opened(
        std::fopen(m_strSubproblemDBFilename.c_str(), "rb"), &std::fclose);
    std::FILE* file = opened.get();
    if (file == nullptr) return false;
    m_bSubproblemsLoaded = false;
    // A record that is no position, depth or result, or that contradicts the ones before,
    // is left out: the file is damaged and the read answers false.
    bool clean = true;
    unsigned char record[SUBPROBLEM_RECORD_SIZE];
    for (;;) {
        if (std::fread(record, 1, 64, file) < 64) break;
        if (std::fread(record + 64, 1, 12, file) < 12) {
            clean = false;
            break;
        }
        TSubproblemRegisterInfo<bReserved1> info;
        std::memcpy(&info, record + 64, sizeof info);
        if (info.m_nDepth == 0 || info.m_nDepth > MAX_REGISTER_DEPTH || info.m_bFlag > 1 ||
            !IsValidRegisterBoard(record) || !IsStoredMoveInRange(info.m_move)) {
            clean = false;
            continue;
        }
        try {
            if (info.m_nDepth % 2 == 1)
                Insert(info.m_nDepth, record, info.m_bFlag == 1, &info.m_move, false);
            else
                InsertDefence(info.m_nDepth, record, info.m_bFlag == 1, &info.m_move, false);
        } catch (const std::string&) {
            // A record that contradicts the ones before is left out, and the rest still read:
            // the file is read when a problem's board is shown, a position is read from text or
            // a job starts, and a throw from there would refuse the user's position or stop the
            // job for a fault of this side file, and lose every record after the bad one.
            clean = false;
        }
    }
    // The file is closed on every way out.
    m_bSubproblemsLoaded = true;
    return clean;
}

template <bool bReserved1>
bool TChessboardRegister<bReserved1>::ReadSolvedProblem()
{
    if (m_bTemporary) return false;
    std::FILE* file = std::fopen(m_strProblemDBFilename.c_str(), "rb");
    if (file == nullptr) return false;
    unsigned char record[RECORD_SIZE];
    if (std::fread(record, 1, sizeof record, file) < sizeof record) {
        std::fclose(file);
        return false;
    }
    record[26] &= 0x3F;
    const int32_t count = (int32_t)Read32(record + 44);
    const TMove single{record[24], record[25], record[26], 0};
    // A key move off the board would be used to index the board: such a record is refused whole.
    bool sound = record[2] == 0 || Read32(record + 20) == 0 || IsStoredMoveInRange(single);
    // A count no problem file can hold (below zero, or more moves than a file may list) is a
    // damaged word: the list is not sized from it, and counts as a list that could not be read.
    bool cut = count < 0 || count > MAX_SOLUTION_MOVES;
    std::vector<TMove> solutions;
    if (sound && !cut) {
        solutions.assign((size_t)count, TMove{});
        const size_t read = count > 0 ? std::fread(solutions.data(), 4, (size_t)count, file) : 0;
        cut = read != (size_t)count;
        // A listed move off the board is a damaged list, read as one that did not arrive whole:
        // it costs the list, not the single solution beside it.
        for (size_t i = 0; i < read; ++i) cut = cut || !IsStoredMoveInRange(solutions[i]);
    }
    std::fclose(file);
    if (!sound) {
        WriteLog("Damaged solved-problem file refused: %s", m_strProblemDBFilename.c_str());
        m_solvedProblem[2] = m_solvedProblem[3] = 0;
        m_vecSolutions.clear();
        return false;
    }
    std::memcpy(m_solvedProblem, record, sizeof record);
    if (cut) {
        // A move list that cannot be read whole loses the full record it belongs to, and only
        // that: the record stays with its single solution and times, but its all-solutions flag
        // is cleared. Kept, the flag would have the solving driver take the moves that arrived
        // (none, or some) for the problem's whole key set and answer without a search, a
        // problem with keys reported as having fewer or none. The list goes with the flag.
        m_solvedProblem[3] = 0;
        m_vecSolutions.clear();
        return false;
    }
    m_vecSolutions = std::move(solutions);
    return true;
}

template <bool bReserved1>
bool TChessboardRegister<bReserved1>::PersistSolvedSubproblems()
{
    if (m_bTemporary) return false;
    TRegisterReadLock lock(m_lockSubproblems);
    uint32_t written = 0;
    bool leftOut = false;
    const bool ok = ReplaceFile(m_strSubproblemDBFilename, [&](std::FILE* file) {
        for (const auto& [depth, entries] : *this)
            for (const auto& [key, value] : entries) {
                if (written == MAX_SUBPROBLEM_RECORDS) {
                    leftOut = true;
                    return true;
                }
                unsigned char record[SUBPROBLEM_RECORD_SIZE];
                std::memcpy(record, key.m_arBoard, 64);
                std::memcpy(record + 64, &value, sizeof value);
                if (std::fwrite(record, 1, sizeof record, file) != sizeof record) return false;
                ++written;
            }
        return true;
    });
    if (leftOut)
        WriteLog("Solved subproblems beyond 13797 records were not written to %s",
                 m_strSubproblemDBFilename.c_str());
    // A file that reached its most records is reported as not written even when nothing was
    // left out: the store can no longer grow on disk, and its next entry would be lost.
    return ok && written < MAX_SUBPROBLEM_RECORDS;
}

template <bool bReserved1>
bool TChessboardRegister<bReserved1>::PersistSolvedProblem()
{
    if (m_bTemporary) return false;
    return ReplaceFile(m_strProblemDBFilename, [&](std::FILE* file) {
        if (std::fwrite(m_solvedProblem, 1, RECORD_SIZE, file) != RECORD_SIZE) return false;
        if (m_solvedProblem[3] == 0 || m_vecSolutions.empty()) return true;
        return std::fwrite(m_vecSolutions.data(), 4, m_vecSolutions.size(), file) ==
               m_vecSolutions.size();
    });
}

template <bool bReserved1>
void TChessboardRegister<bReserved1>::SetSingleSolution(const TMove* move, uint16_t depth,
                                                        uint64_t elapsedMs)
{
    // The key move already stored: nothing changes, nothing is written.
    unsigned char* r = m_solvedProblem;
    if (move && move->from == r[24] && move->to == r[25] &&
        (move->promotion & 0x1F) == (r[26] & 0x1F))
        return;
    std::memcpy(r, &depth, 2);
    r[2] = 1;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    Write32(r + 4, (uint32_t)((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday));
    Write32(r + 8, (uint32_t)(local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec));
    Write32(r + 12, (uint32_t)elapsedMs);
    Write32(r + 16, SUBPROBLEM_MARKER);
    Write32(r + 20, move ? 1 : 0);
    if (move) {
        r[24] = move->from;
        r[25] = move->to;
        r[26] = move->promotion & 0x1F;
    }
    PersistSolvedProblem();
}

template class TChessboardRegister<false>;
template char TChessboardRegister<false>::IsMate<false>(uint16_t, const unsigned char*, TMove*);
template char TChessboardRegister<false>::IsDefence<false>(uint16_t, const unsigned char*, TMove*);
