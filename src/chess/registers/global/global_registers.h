#pragma once
// TGlobalRegisters: the one registry of global registers. It finds the register of a board's
// position type, creates and loads it on first use (one thread per type loads, the others
// wait), records types whose data failed to load, counts pins, and evicts the least recently
// released unpinned registers when the memory quota needs room.
//
// Lock order (a thread holding one takes only those further down): s_globalRegistersCS,
// m_csRegisters, m_csAllocatedRegisters, s_registersBeingLoadedCS.

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "chess/board/core/chessboard.h"
#include "chess/registers/global/global_register.h"

// Returned by a lookup whose load went to a loader thread; not a register.
#define GR_REGISTER_BEING_LOADED (reinterpret_cast<TGlobalRegister*>(0xFAFAFAFAFAFAFAFAull))

// One register's accounting record; a failed code has size and last access all ones and no
// register.
struct TRegisterDetailInfo {
    uint64_t m_nSize;
    int64_t m_nUseCount;
    uint64_t m_nLastAccess;
    TGlobalRegister* m_pRegister;
    bool operator<(const TRegisterDetailInfo& other) const { return m_pRegister < other.m_pRegister; }
};

class TGlobalRegisters {
public:
    TGlobalRegisters() = default;
    ~TGlobalRegisters();
    TGlobalRegisters(const TGlobalRegisters&) = delete;
    TGlobalRegisters& operator=(const TGlobalRegisters&) = delete;

    // The register of the board's type, pinned, or null, or GR_REGISTER_BEING_LOADED (mode 2
    // only). Mode 0 the search's lookup, 1 a waiting lookup, 2 a waiting lookup that may load
    // asynchronously. A just-promoted piece is first looked up as its pawn on the promotion
    // square.
    template <char mode, bool bAllowSQM, bool bQuickerMateMemory, bool bAnyNode>
    TGlobalRegister* GetRegister(const TChessboard& board);
    template <char mode, bool bAllowSQM, bool bQuickerMateMemory, bool bAnyNode>
    TGlobalRegister* __GetRegister(const TChessboard& board);
    // Whether a search lookup may load a register that is not available yet.
    static bool ShouldRegisterBeLoadedForPosition(const TChessboard& board);

    void AddToMapAllocatedRegisters(TGlobalRegister* reg);
    // Pins a register that has an entry; false when it has none.
    bool Pin(TGlobalRegister* reg);
    // Use count - 1 and last access = now; a register without an entry is left alone.
    void ReleasePin(TGlobalRegister* reg);
    void MarkRegisterLoaded(TGlobalRegister* reg, bool ok);
    // Waits until the register is no longer pinned, forgets it and deletes it.
    void RemoveRegister(TGlobalRegister* reg, bool bWait = true);
    void RemoveNulls();
    void InvalidateRegister(const TChessboard& board);
    // Makes a register built elsewhere (generation) the available register of its code,
    // replacing what was there; the registry owns it and holds one pin for the caller.
    void InstallRegister(TGlobalRegister* reg);
    void clear(bool bKeepInUse, uint32_t waitSeconds);

    // The register of the code when it is resident as a loaded plain array, pinned; else null.
    TGlobalRegister* PinResidentPlainRegister(uint64_t code);
    // Whether the code has an entry (a register or a failed load).
    bool IsKnown(uint64_t code);

    // --- Memory quota and eviction ---
    template <bool bEvict>
    bool IsMemForGlobalRegisterAvailable(uint64_t size, uint64_t code);
    template <bool bLock>
    uint64_t GetTotalSize(uint64_t code);
    void GetRegisterDetailsByLastAccessTime(std::map<uint64_t, std::set<TRegisterDetailInfo>>& out);
    void GetRegisterDetailsByName(std::map<std::string, TRegisterDetailInfo>& out);

    std::map<uint64_t, TGlobalRegister*> m_mapRegisters;
    std::map<TGlobalRegister*, std::pair<int64_t, uint64_t>> m_mapAllocatedRegisters;
    std::recursive_mutex m_csAllocatedRegisters;
    std::recursive_mutex m_csRegisters;

    // Recursive, as every lock of the problem module's start-up state is, so that a thread that
    // holds one may take it again.
    static std::recursive_mutex s_globalRegistersCS;
    static std::recursive_mutex s_registersBeingLoadedCS;
    // The codes whose register is being created or loaded: a map rather than a set of codes,
    // because each load keeps here the bytes it has reserved in the memory quota (0 until it
    // asks), which the quota's count of reserved memory reads.
    static std::map<uint64_t, uint64_t> s_setRegistersBeingLoaded;

private:
    uint64_t __Evict(int64_t need);
};

// The registry, created at start-up; null before.
extern TGlobalRegisters* g_globalRegisters;

// Whether a castling right of either side is still alive on the node: king and a rook on
// their start squares, none of them moved on the line or before it.
bool AnyCastlingRightAlive(const TChessboard& node);

// Steady-clock milliseconds.
uint64_t GlobalRegisterNowMs();

// Shows a message of the global registers (through the message-box service when a window
// exists, over the parent window; 0 names the main window) and keeps it as the last message;
// questions are answered No without a window.
int GlobalRegisterMessage(const std::wstring& text, const std::wstring& caption, int flags,
                          unsigned long parent = 0);
// The last message shown (tests and diagnostics).
std::wstring GetLastGlobalRegisterMessage();

template <bool bWaiting, bool bReserved2, bool bReserved3>
class TChessboard::TGlobalRegisterPtr {
public:
    TGlobalRegisterPtr() = default;
    explicit TGlobalRegisterPtr(TGlobalRegister* reg) : m_pRegister(reg) {}
    ~TGlobalRegisterPtr() { Release(); }
    TGlobalRegisterPtr(TGlobalRegisterPtr&& other) noexcept : m_pRegister(other.m_pRegister)
    {
        other.m_pRegister = nullptr;
    }
    TGlobalRegisterPtr& operator=(TGlobalRegisterPtr&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_pRegister = other.m_pRegister;
            other.m_pRegister = nullptr;
        }
        return *this;
    }
    TGlobalRegisterPtr(const TGlobalRegisterPtr&) = delete;
    TGlobalRegisterPtr& operator=(const TGlobalRegisterPtr&) = delete;

    TGlobalRegister* get() const { return m_pRegister; }
    TGlobalRegister* operator->() const { return m_pRegister; }
    explicit operator bool() const { return m_pRegister != nullptr; }
    void Release()
    {
        if (m_pRegister && m_pRegister != GR_REGISTER_BEING_LOADED && g_globalRegisters)
            g_globalRegisters->ReleasePin(m_pRegister);
        m_pRegister = nullptr;
    }

private:
    TGlobalRegister* m_pRegister = nullptr;
};
