#pragma once
// TChessboardRegister<bool>: the base of every register object: memory and element limits, the
// flag that allows short depths, the owning aggregate, and the fields of a problem's
// solved-problems store (in temporary registers they stay empty).

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "chess/board/chessboard_id.h"
#include "chess/board/move.h"
#include "chess/registers/register_keys.h"
#include "chess/registers/register_lock.h"

class TAggregatedTemporaryChessboardRegister;
class TProblem;

// One solved subproblem (12 bytes, stored as is in the subproblem file).
template <bool bUnused>
struct TSubproblemRegisterInfo {
    uint16_t m_nDepth;
    uint16_t m_nMarker;  // always 1041
    TMove m_move;
    uint8_t m_bFlag;
    uint8_t m_arReserved[3];
};
static_assert(sizeof(TSubproblemRegisterInfo<false>) == 12);

// Solved subproblems by depth, then by board.
template <bool bUnused>
using TSolvedSubproblemMap =
    std::map<uint16_t, std::map<TChessboardRegisterItem__<false>, TSubproblemRegisterInfo<bUnused>>>;

template <bool bUnused>
class TChessboardRegister : public TSolvedSubproblemMap<bUnused> {
public:
    TChessboardRegister();
    virtual ~TChessboardRegister() = default;
    TChessboardRegister(const TChessboardRegister&) = delete;
    TChessboardRegister& operator=(const TChessboardRegister&) = delete;

    // Memory limit (the per-problem megabytes, at most 2 GiB), the 73 % of it for entries, and
    // the element limit (68 bytes an entry).
    virtual void UpdateMemSettings();
    virtual uint32_t GetElementsCount() const { return m_nSubproblemElements.load(); }
    virtual uint32_t GetDoubtfulElementsCount() const { return m_nDoubtfulElements.load(); }
    virtual uint32_t EmptyNotNeededSubregisters() { return 0; }

    // Exchanges the contents member by member; the locks stay with their objects.
    void Swap(TChessboardRegister& other);

    // Binds the solved-problems store to a problem's position given by its 64 squares. Equal
    // squares change nothing and give 0; otherwise the squares become the main board, its id
    // is rebuilt, what was kept for the previous board is dropped, and the result is 1.
    // Least form: the store's files are not read here yet, with or without a problem.
    int UpdateMainBoard(const unsigned char* board, TProblem* problem);

    unsigned char m_mainBoard[64] = {};
    bool m_bSubproblemsLoaded = true;
    bool m_bTemporary = false;
    std::atomic<bool> m_bStoreShortDepths{true};  // inserts of depth 3 or less refused while clear
    TChessboardId m_id;               // the compact id of m_mainBoard
    unsigned char m_solvedProblem[48] = {};
    std::vector<TMove> m_vecSolutions;
    bool m_bSolutionsFlag = false;
    std::string m_strSubproblemDBFilename;
    std::string m_strProblemDBFilename;
    std::atomic<uint32_t> m_nSubproblemElements{0};
    std::atomic<uint32_t> m_nDoubtfulElements{0};
    CLockData m_lockSubproblems;
    uint64_t m_nMaxMemBytes = 0;
    uint64_t m_nMemBudget = 0;
    uint32_t m_nMaxElements = 0;
    TAggregatedTemporaryChessboardRegister* m_pAggregated = nullptr;

protected:
    void ComputeMemSettings();
};

extern template class TChessboardRegister<false>;
