// The registry of global registers: lookups, loading on first use, pins, removal, clearing,
// and the memory quota with its eviction.
#include "chess/registers/global/global_registers.h"

#include <chrono>
#include <sched.h>
#include <thread>
#include <vector>

#include "chess/problems/problem.h"
#include "chess/registers/global/position_type.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/gui_service.h"
#include "chess/util/memory_info.h"
#include "chess/util/options.h"
#include "chess/util/program_log.h"
#include "chess/util/string_utils.h"

TGlobalRegisters* g_globalRegisters = nullptr;
std::recursive_mutex TGlobalRegisters::s_globalRegistersCS;
std::recursive_mutex TGlobalRegisters::s_registersBeingLoadedCS;
std::map<uint64_t, uint64_t> TGlobalRegisters::s_setRegistersBeingLoaded;

namespace {

std::mutex s_csLastMessage;
std::wstring s_sLastMessage;

int MenOnBoard(const TChessboard& board)
{
    int men = 2;
    for (unsigned char c : board.m_arPieceCount) men += c;
    return men;
}

}  // namespace

uint64_t GlobalRegisterNowMs()
{
    return (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int GlobalRegisterMessage(const std::wstring& text, const std::wstring& caption, int flags, unsigned long parent)
{
    {
        std::lock_guard<std::mutex> lock(s_csLastMessage);
        s_sLastMessage = text;
    }
    WriteLog("Global registers: %s", wstring2string(text).c_str());
    try {
        return MessageBoxWxW(parent, text.c_str(), caption.c_str(), flags);
    } catch (const std::runtime_error&) {
        return (flags & 7) == MB_YESNO || (flags & 7) == MB_YESNOCANCEL ? IDNO : IDOK;
    }
}

std::wstring GetLastGlobalRegisterMessage()
{
    std::lock_guard<std::mutex> lock(s_csLastMessage);
    return s_sLastMessage;
}

TGlobalRegisters::~TGlobalRegisters()
{
    // A loader thread reports to the registry and works on a register it holds: both must
    // outlive it.
    TGlobalRegister::JoinLoaderThreads();
    clear(false, 0);
}

// --- Lookups ---

template <char mode, bool bAllowSQM, bool bQuickerMateMemory, bool bAnyNode>
TGlobalRegister* TGlobalRegisters::GetRegister(const TChessboard& board)
{
    // The promotion substitution: a piece that has just promoted is looked up as the
    // pawn it was, on its promotion square.
    const TProblem* problem = board.m_pProblem;
    int square = -1;
    unsigned char pawn = 0;
    if (problem && problem->m_bInSolve.load() && !problem->m_bPreparingDescription &&
        board.m_nTaskPlies >= board.m_nPliesLeft + 2) {
        const TChessboard* parent = board.m_pParent;
        if (board.IsWhiteToMove()) {
            if (parent && (board.m_lastMove.promotion & PT_MASK)) {
                square = board.m_lastMove.to;
                pawn = BP;
            } else if (parent && (parent->m_lastMove.promotion & PT_MASK) && parent->m_pParent &&
                       board.m_lastMove.to != parent->m_lastMove.to &&
                       board.m_nTaskPlies >= board.m_nPliesLeft + 3) {
                square = parent->m_lastMove.to;
                pawn = WP;
            }
        } else if (parent && (board.m_lastMove.promotion & PT_MASK)) {
            square = board.m_lastMove.to;
            pawn = WP;
        }
    }
    // With a substitution, the copy holding the pawn is asked first.
    if (square >= 0) {
        TChessboard copy = board;
        copy.m_arBoard[square] = pawn;
        TGlobalRegister* reg = __GetRegister<mode, bAllowSQM, bQuickerMateMemory, bAnyNode>(copy);
        if (reg) return reg;
    }
    // The board itself.
    return __GetRegister<mode, bAllowSQM, bQuickerMateMemory, bAnyNode>(board);
}

template <char mode, bool bAllowSQM, bool bQuickerMateMemory, bool bAnyNode>
TGlobalRegister* TGlobalRegisters::__GetRegister(const TChessboard& board)
{
    TCustomSetOfSquares<64> blocked, capturable;
    uint64_t code;
    // A board with no valid promotion type (two pawns on promotion squares, a white pawn on
    // the first rank) has no register: its refusal must not reach the caller, a search thread
    // or the window's drawing, which ask on any board they hold.
    try {
        code = Chessboard2PositionType<bAllowSQM, bAnyNode>(board, blocked, capturable);
    } catch (const ChessException&) {
        return nullptr;
    }
    if (code == 0) return nullptr;
    // An available or failed code.
    auto lookUp = [this, code](TGlobalRegister*& found) {
        std::lock_guard<std::recursive_mutex> lock(m_csRegisters);
        const auto it = m_mapRegisters.find(code);
        if (it == m_mapRegisters.end()) return false;
        found = it->second && Pin(it->second) ? it->second : nullptr;
        return true;
    };
    TGlobalRegister* found = nullptr;
    if (lookUp(found)) return found;
    // A search lookup loads only where the position is deep or simple enough.
    if constexpr (mode == 0) {
        if (!ShouldRegisterBeLoadedForPosition(board)) return nullptr;
    }
    for (;;) {
        if (lookUp(found)) return found;
        // Inside a move ordering the search loads no five-man register unless the packed
        // forms serve it, and none of more than five men at a node with Black to move.
        bool ordering = false;
        if constexpr (mode == 0) {
            if (board.m_pStack) {
                const TThreadInfo& info = board.GetThreadInfo();
                ordering = info.m_nSortWhiteMovesNesting != 0 || info.m_nSortBlackMovesNesting != 0;
            }
        }
        if (ordering) {
            const int men = MenOnBoard(board);
            if (men == 5 && TGlobalRegister::ShouldUseDataPackedForRandomAccess() < 2) return nullptr;
            if (men > 5 && !board.IsWhiteToMove()) return nullptr;
        } else if (blocked.Size() == 0 && MenOnBoard(board) > 7) {
            return nullptr;
        }
        // Another thread loads the code: wait for it.
        std::unique_lock<std::recursive_mutex> creation(s_globalRegistersCS);
        {
            std::unique_lock<std::recursive_mutex> loading(s_registersBeingLoadedCS);
            if (s_setRegistersBeingLoaded.count(code)) {
                loading.unlock();
                creation.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                TProblem* p = board.m_pProblem;
                if (p) {
                    p->LockStop();
                    const bool stop = p->m_nStopLevel.load() == 3 &&
                                      p->m_shStopThread.load() == TProblem::ALL_THREADS;
                    p->UnlockStop();
                    if (stop) return nullptr;
                }
                continue;
            }
            s_setRegistersBeingLoaded[code] = 0;
        }
        // Looked up again now that the code is this thread's to load: another thread may have
        // finished its load between the look-up above and the check of the codes being loaded
        // (a load enters its register before it leaves that set). A second register made for
        // the code would find the entry taken and be left behind, never freed.
        if (lookUp(found)) {
            std::lock_guard<std::recursive_mutex> loading(s_registersBeingLoadedCS);
            s_setRegistersBeingLoaded.erase(code);
            return found;
        }
        TGlobalRegister* reg = nullptr;
        int result = 0;
        try {
            reg = blocked.Size() ? new TGlobalRegister(code, board, blocked, false) : new TGlobalRegister(code);
            AddToMapAllocatedRegisters(reg);
            creation.unlock();
            bool memoryWanted = false;
            if constexpr (bQuickerMateMemory) {
                if (board.m_pStack) {
                    const TThreadInfo& info = board.GetThreadInfo();
                    memoryWanted = info.m_nQuickerMateNesting != 0 && info.m_shQuickerMateFound != 0;
                }
            }
            result = reg->Load(memoryWanted, mode == 2);
        } catch (...) {
            if (creation.owns_lock()) creation.unlock();
            result = -1;
        }
        if (result == 2) return GR_REGISTER_BEING_LOADED;
        if (result == 1) {
            reg->m_bLoaded = true;
            std::lock_guard<std::recursive_mutex> lock(m_csRegisters);
            m_mapRegisters.emplace(code, reg);
        } else {
            // A register whose creation or load threw is deleted as one whose load failed is.
            // Left allocated, it would keep this lookup's pin, which nobody releases, and its
            // memory for good: eviction spares pinned registers, and no lookup reaches it once
            // its code is recorded as failed.
            if (reg) {
                {
                    std::lock_guard<std::recursive_mutex> lock(m_csAllocatedRegisters);
                    m_mapAllocatedRegisters[reg].first = 0;
                }
                RemoveRegister(reg);
                reg = nullptr;
            }
            std::lock_guard<std::recursive_mutex> lock(m_csRegisters);
            m_mapRegisters.emplace(code, nullptr);
        }
        {
            std::lock_guard<std::recursive_mutex> loading(s_registersBeingLoadedCS);
            s_setRegistersBeingLoaded.erase(code);
        }
        return reg;
    }
}

#define GR_INSTANCE(m, a, b, c)                                                             \
    template TGlobalRegister* TGlobalRegisters::GetRegister<m, a, b, c>(const TChessboard&); \
    template TGlobalRegister* TGlobalRegisters::__GetRegister<m, a, b, c>(const TChessboard&);
GR_INSTANCE(0, true, true, false)
GR_INSTANCE(1, false, false, false)
GR_INSTANCE(1, false, true, false)
GR_INSTANCE(1, true, true, false)
GR_INSTANCE(1, true, true, true)
GR_INSTANCE(2, true, true, true)
#undef GR_INSTANCE

bool TGlobalRegisters::ShouldRegisterBeLoadedForPosition(const TChessboard& board)
{
    using B = TChessboard;
    const int p = board.m_nPliesLeft;
    int n = 0;
    for (unsigned char c : board.m_arPieceCount) n += c;
    const bool all = board.m_pProblem && (board.m_pProblem->m_nSolutionMode & 2);
    const bool queen = board.m_arPieceCount[B::PC_WQ] > 0;
    constexpr uint32_t edge = B::SH_KEEPKINGONTHEEDGE | B::SH_KEEPKINGWITHINEXTEDGE |
                              B::SH_DONTLETFIGUREUNBLOCK | B::SH_ASSERTBLACKKINGSURROUNDED;
    if (queen && !(board.m_nSpecialHeuristics & edge)) {
        const int high = all ? 12 : 18, low = all ? 9 : 15;
        if (p > high) return true;
        if (p < low) return false;
        return n < 3;
    }
    const int high = all ? 14 : 20;
    if (p > high) return true;
    if (p >= high - 1) return n < 3;
    if (p >= high - 3) return queen && n < 3;
    return false;
}

// --- Pins and removal ---

void TGlobalRegisters::AddToMapAllocatedRegisters(TGlobalRegister* reg)
{
    std::lock_guard<std::recursive_mutex> lock(m_csAllocatedRegisters);
    m_mapAllocatedRegisters[reg] = {1, 0};
}

bool TGlobalRegisters::Pin(TGlobalRegister* reg)
{
    std::lock_guard<std::recursive_mutex> lock(m_csAllocatedRegisters);
    const auto it = m_mapAllocatedRegisters.find(reg);
    if (it == m_mapAllocatedRegisters.end()) return false;
    ++it->second.first;
    return true;
}

void TGlobalRegisters::ReleasePin(TGlobalRegister* reg)
{
    std::lock_guard<std::recursive_mutex> lock(m_csAllocatedRegisters);
    const auto it = m_mapAllocatedRegisters.find(reg);
    if (it == m_mapAllocatedRegisters.end()) return;
    --it->second.first;
    it->second.second = GlobalRegisterNowMs();
}

void TGlobalRegisters::MarkRegisterLoaded(TGlobalRegister* reg, bool ok)
{
    const uint64_t code = reg->m_nPosType;
    if (ok) {
        reg->m_bLoaded = true;
        std::lock_guard<std::recursive_mutex> lock(m_csRegisters);
        m_mapRegisters.emplace(code, reg);
    } else {
        {
            std::lock_guard<std::recursive_mutex> lock(m_csAllocatedRegisters);
            m_mapAllocatedRegisters[reg].first = 0;
        }
        RemoveRegister(reg);
        std::lock_guard<std::recursive_mutex> lock(m_csRegisters);
        m_mapRegisters.emplace(code, nullptr);
    }
    std::lock_guard<std::recursive_mutex> loading(s_registersBeingLoadedCS);
    s_setRegistersBeingLoaded.erase(code);
}

void TGlobalRegisters::RemoveRegister(TGlobalRegister* reg, bool)
{
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> lock(m_csAllocatedRegisters);
            auto& entry = m_mapAllocatedRegisters[reg];
            if (entry.first <= 0) {
                m_mapAllocatedRegisters.erase(reg);
                break;
            }
        }
        sched_yield();
    }
    delete reg;
    std::lock_guard<std::recursive_mutex> lock(m_csRegisters);
    for (auto it = m_mapRegisters.begin(); it != m_mapRegisters.end(); ++it) {
        if (it->second == reg) {
            m_mapRegisters.erase(it);
            break;
        }
    }
}

void TGlobalRegisters::RemoveNulls()
{
    std::lock_guard<std::recursive_mutex> creation(s_globalRegistersCS);
    std::lock_guard<std::recursive_mutex> lock(m_csRegisters);
    std::lock_guard<std::recursive_mutex> loading(s_registersBeingLoadedCS);
    for (auto it = m_mapRegisters.begin(); it != m_mapRegisters.end();) {
        if (!it->second && !s_setRegistersBeingLoaded.count(it->first))
            it = m_mapRegisters.erase(it);
        else
            ++it;
    }
}

void TGlobalRegisters::InvalidateRegister(const TChessboard& board)
{
    TCustomSetOfSquares<64> blocked, capturable;
    uint64_t code;
    // A board with no valid promotion type has no register to remove.
    try {
        code = Chessboard2PositionType<true, false>(board, blocked, capturable);
    } catch (const ChessException&) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_csRegisters);
    const auto it = m_mapRegisters.find(code);
    if (it == m_mapRegisters.end()) return;
    if (it->second)
        RemoveRegister(it->second);
    else
        m_mapRegisters.erase(it);
}

void TGlobalRegisters::InstallRegister(TGlobalRegister* reg)
{
    std::lock_guard<std::recursive_mutex> creation(s_globalRegistersCS);
    std::lock_guard<std::recursive_mutex> lock(m_csRegisters);
    const auto it = m_mapRegisters.find(reg->m_nPosType);
    if (it != m_mapRegisters.end()) {
        if (it->second) {
            RemoveRegister(it->second);
        } else {
            m_mapRegisters.erase(it);
        }
    }
    AddToMapAllocatedRegisters(reg);
    reg->m_bLoaded = true;
    m_mapRegisters[reg->m_nPosType] = reg;
}

TGlobalRegister* TGlobalRegisters::PinResidentPlainRegister(uint64_t code)
{
    std::lock_guard<std::recursive_mutex> lock(m_csRegisters);
    const auto it = m_mapRegisters.find(code);
    if (it == m_mapRegisters.end() || !it->second) return nullptr;
    TGlobalRegister* reg = it->second;
    if (!reg->m_bLoaded || reg->m_pDataFile || reg->m_nStorageForm != TGlobalRegister::SF_PLAIN)
        return nullptr;
    return Pin(reg) ? reg : nullptr;
}

bool TGlobalRegisters::IsKnown(uint64_t code)
{
    std::lock_guard<std::recursive_mutex> lock(m_csRegisters);
    return m_mapRegisters.count(code) != 0;
}

void TGlobalRegisters::clear(bool bKeepInUse, uint32_t waitSeconds)
{
    // Wait for loads in progress; after waitSeconds one slow load may be spared.
    std::unique_lock<std::recursive_mutex> creation(s_globalRegistersCS, std::defer_lock);
    uint64_t spared = 0;
    bool haveSpared = false;
    // The wait is counted on the system clock in whole seconds: it ends once the clock's count
    // of seconds has moved on by waitSeconds since the wait began.
    const auto wholeSeconds = [] {
        return (int64_t)std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    for (;;) {
        const int64_t start = wholeSeconds();
        bool timedOut = false;
        for (;;) {
            {
                std::lock_guard<std::recursive_mutex> loading(s_registersBeingLoadedCS);
                if (s_setRegistersBeingLoaded.empty()) break;
            }
            if (waitSeconds > 0 && wholeSeconds() - start >= (int64_t)waitSeconds) {
                timedOut = true;
                break;
            }
            sched_yield();
        }
        creation.lock();
        std::lock_guard<std::recursive_mutex> loading(s_registersBeingLoadedCS);
        if (s_setRegistersBeingLoaded.empty()) break;
        // Only a load that outlasted the whole wait is spared; one that began after the set
        // was seen empty gets the full wait of its own.
        if (timedOut && s_setRegistersBeingLoaded.size() == 1) {
            spared = s_setRegistersBeingLoaded.begin()->first;
            haveSpared = true;
            break;
        }
        creation.unlock();
    }
    std::lock_guard<std::recursive_mutex> lock(m_csRegisters);
    std::lock_guard<std::recursive_mutex> allocated(m_csAllocatedRegisters);
    // A register still loading sits only among the allocated ones, under its code, until its
    // load ends: that entry must stay, or the finished load could never be pinned again.
    TGlobalRegister* sparedRegister = nullptr;
    if (haveSpared) {
        for (const auto& [reg, usage] : m_mapAllocatedRegisters) {
            if (reg && reg->m_nPosType == spared) {
                sparedRegister = reg;
                break;
            }
        }
    }
    for (auto it = m_mapRegisters.begin(); it != m_mapRegisters.end();) {
        TGlobalRegister* reg = it->second;
        if ((haveSpared && it->first == spared) || !reg) {
            if (!bKeepInUse && !(haveSpared && it->first == spared))
                it = m_mapRegisters.erase(it);
            else
                ++it;
            continue;
        }
        const auto entry = m_mapAllocatedRegisters.find(reg);
        if (bKeepInUse && entry != m_mapAllocatedRegisters.end() && entry->second.first > 0) {
            ++it;
            continue;
        }
        if (entry != m_mapAllocatedRegisters.end()) m_mapAllocatedRegisters.erase(entry);
        delete reg;
        it = m_mapRegisters.erase(it);
    }
    if (!bKeepInUse) {
        for (auto it = m_mapAllocatedRegisters.begin(); it != m_mapAllocatedRegisters.end();) {
            if (it->first == sparedRegister && sparedRegister) {
                ++it;
                continue;
            }
            // Every other entry belongs to a register deleted above.
            it = m_mapAllocatedRegisters.erase(it);
        }
    }
}

// --- Memory quota and eviction ---

template <bool bEvict>
bool TGlobalRegisters::IsMemForGlobalRegisterAvailable(uint64_t size, uint64_t code)
{
    const uint64_t quota = g_nMaxMemForPrecalculatedData;
    if (size >= quota) return false;
    std::lock_guard<std::recursive_mutex> lock(m_csRegisters);
    uint64_t total;
    {
        std::lock_guard<std::recursive_mutex> loading(s_registersBeingLoadedCS);
        const auto it = s_setRegistersBeingLoaded.find(code);
        if (it != s_setRegistersBeingLoaded.end()) it->second = size;
        total = GetTotalSize<false>(code);
    }
    const int64_t free = (int64_t)quota - (int64_t)total;
    if (free >= (int64_t)size) return true;
    const uint64_t w = GetCurrentProcessWorkingSet();
    if (w < total && (int64_t)quota - (int64_t)((total + w) / 2) >= (int64_t)size) return true;
    if constexpr (!bEvict) {
        return false;
    } else {
        const int64_t need = (int64_t)size - free;
        return (int64_t)__Evict(need) >= need;
    }
}

template bool TGlobalRegisters::IsMemForGlobalRegisterAvailable<false>(uint64_t, uint64_t);
template bool TGlobalRegisters::IsMemForGlobalRegisterAvailable<true>(uint64_t, uint64_t);

// Removes unpinned registers that no load is filling, least recently released first, until
// `need` bytes are freed or three walks found nothing more; returns the bytes freed.
uint64_t TGlobalRegisters::__Evict(int64_t need)
{
    std::map<uint64_t, std::set<TRegisterDetailInfo>> details;
    GetRegisterDetailsByLastAccessTime(details);
    std::set<TGlobalRegister*> victims;
    uint64_t freed = 0;
    for (int walk = 0; walk < 3 && (int64_t)freed < need; ++walk) {
        for (const auto& [time, records] : details) {
            for (const TRegisterDetailInfo& record : records) {
                if ((int64_t)freed >= need) break;
                if (!record.m_pRegister || victims.count(record.m_pRegister)) continue;
                bool eligible;
                {
                    std::lock_guard<std::recursive_mutex> allocated(m_csAllocatedRegisters);
                    const auto it = m_mapAllocatedRegisters.find(record.m_pRegister);
                    eligible = it != m_mapAllocatedRegisters.end() && it->second.first == 0;
                    if (eligible) {
                        std::lock_guard<std::recursive_mutex> loading(s_registersBeingLoadedCS);
                        eligible = !s_setRegistersBeingLoaded.count(record.m_pRegister->m_nPosType);
                    }
                    if (eligible) {
                        victims.insert(record.m_pRegister);
                        RemoveRegister(record.m_pRegister);
                    }
                }
                if (eligible) freed += record.m_nSize;
            }
        }
    }
    return freed;
}

template <bool bLock>
uint64_t TGlobalRegisters::GetTotalSize(uint64_t code)
{
    std::unique_lock<std::recursive_mutex> lock(m_csRegisters, std::defer_lock);
    std::unique_lock<std::recursive_mutex> loading(s_registersBeingLoadedCS, std::defer_lock);
    if constexpr (bLock) {
        lock.lock();
        loading.lock();
    }
    uint64_t total = 0;
    for (const auto& [c, reg] : m_mapRegisters)
        if (reg) total += reg->GetDataSizeInMem();
    for (const auto& [c, reserved] : s_setRegistersBeingLoaded)
        if (c != code) total += reserved;
    return total;
}

template uint64_t TGlobalRegisters::GetTotalSize<true>(uint64_t);
template uint64_t TGlobalRegisters::GetTotalSize<false>(uint64_t);

void TGlobalRegisters::GetRegisterDetailsByLastAccessTime(
    std::map<uint64_t, std::set<TRegisterDetailInfo>>& out)
{
    std::lock_guard<std::recursive_mutex> lock(m_csRegisters);
    std::lock_guard<std::recursive_mutex> allocated(m_csAllocatedRegisters);
    out.clear();
    for (const auto& [code, reg] : m_mapRegisters) {
        if (!reg) {
            out[~0ull].insert({~0ull, 0, ~0ull, nullptr});
            continue;
        }
        const auto& entry = m_mapAllocatedRegisters[reg];
        out[entry.second].insert({reg->GetDataSizeInMem(), entry.first, entry.second, reg});
    }
}

void TGlobalRegisters::GetRegisterDetailsByName(std::map<std::string, TRegisterDetailInfo>& out)
{
    std::lock_guard<std::recursive_mutex> lock(m_csRegisters);
    std::lock_guard<std::recursive_mutex> allocated(m_csAllocatedRegisters);
    out.clear();
    for (const auto& [code, reg] : m_mapRegisters) {
        const std::string name = PositionTypeToString(code, true);
        if (!reg) {
            out[name] = {~0ull, 0, 0, nullptr};
            continue;
        }
        const auto& entry = m_mapAllocatedRegisters[reg];
        out[name] = {reg->GetDataSizeInMem(), entry.first, entry.second, reg};
    }
}
