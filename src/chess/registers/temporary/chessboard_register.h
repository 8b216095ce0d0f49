#pragma once
// TChessboardRegister<bool>: the base of every register object: memory and element limits, the
// flag that allows short depths, the owning aggregate, and the fields of a problem's
// solved-problems store (in temporary registers they stay empty). The switch bReserved1 of these
// templates is false in every instance and selects nothing.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "chess/board/core/chessboard_id.h"
#include "chess/board/core/move.h"
#include "chess/registers/temporary/register_keys.h"
#include "chess/registers/temporary/register_lock.h"

class TAggregatedTemporaryChessboardRegister;
class TProblem;

// One solved subproblem (12 bytes, stored as is in the subproblem file).
template <bool bReserved1>
struct TSubproblemRegisterInfo {
    uint16_t m_nDepth;
    uint16_t m_nMarker;  // always 1041
    TMove m_move;
    uint8_t m_bFlag;
    uint8_t m_arReserved[3];
};
static_assert(sizeof(TSubproblemRegisterInfo<false>) == 12);

// Solved subproblems by depth, then by board.
template <bool bReserved1>
using TSolvedSubproblemMap =
    std::map<uint16_t,
             std::map<TChessboardRegisterItem__<false>, TSubproblemRegisterInfo<bReserved1>>>;

template <bool bReserved1>
class TChessboardRegister : public TSolvedSubproblemMap<bReserved1> {
public:
    TChessboardRegister();
    // Virtual although every register is destroyed through its own type: the aggregate deletes
    // its doubtful sub-registers by pointer, and both compilers warn of a delete of a class with
    // virtual functions and a plain destructor unless the class is final, under the -Wall this
    // project builds with (an error where warnings are made errors). The sub-registers' class
    // cannot be final: it is an instance of the template the aggregate itself derives from.
    // The slot it takes changes no answer.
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
    // is rebuilt, what was kept for the previous board is dropped, and the result is 1. The
    // store's files are then read at once without a problem; with one, the problem is asked
    // to have them read when its board is shown.
    int UpdateMainBoard(const unsigned char* board, TProblem* problem);

    // ---- the solved-problems store (files switched off in temporary registers) ----------
    // Records a White-to-move position (odd depth): mate within the depth or not, with the
    // best move (may be null). A contradiction with what the store answers throws a narrow
    // string; with bPersist the subproblem file is written.
    void Insert(uint16_t depth, const unsigned char* board, bool bMate, const TMove* move,
                bool bPersist);
    // Records a Black-to-move position (even depth): whether Black's defence holds.
    void InsertDefence(uint16_t depth, const unsigned char* board, bool bHolds, const TMove* move,
                       bool bPersist);
    // 1 mate within the depth (the stored move written when asked), 0 no mate up to it, 0xFE
    // nothing stored answers.
    template <bool bLookUp>
    char IsMate(uint16_t depth, const unsigned char* board, TMove* moveOut);
    // 1 a defence holds for the depth, 0 White mates within it (the stored move written in
    // both), 0xFE nothing stored answers.
    template <bool bLookUp>
    char IsDefence(uint16_t depth, const unsigned char* board, TMove* moveOut);
    // Sets both file names from the id and reads both files.
    void LoadProblemAndSubproblemDBData();
    bool ReadSolvedSubproblems();
    bool ReadSolvedProblem();
    // The writers put the bytes into a work file and replace the old file (kept as ".BAK")
    // only when all were written; false when nothing changed on disk, or when the subproblem
    // file reached the most records it takes (it keeps the first ones, and the log says when
    // some were left out).
    bool PersistSolvedSubproblems();
    bool PersistSolvedProblem();
    // Stores a single solution (key move or null) with the date, time and solving time and
    // writes the problem file; the key move already stored changes nothing.
    void SetSingleSolution(const TMove* move, uint16_t depth, uint64_t elapsedMs);

    // The subproblem file takes at most this many 76-byte records (below 1 MiB).
    static constexpr uint32_t MAX_SUBPROBLEM_RECORDS = 13797;
    // The most solution moves a problem file may list.
    static constexpr int32_t MAX_SOLUTION_MOVES = 4096;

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

private:
    // Drops the subproblems, the solutions and the record's two solution flags.
    void __Forget();
    // The stored answer for a board at a depth, among the entries of its side to move.
    char __AnswerFor(uint16_t depth, const unsigned char* board, TMove* moveOut, bool whiteToMove);
    // Drops the board's entries that a new entry (flag at depth) makes superfluous; their count.
    uint32_t __RemoveSuperseded(const unsigned char* board, uint16_t depth, bool whiteToMove,
                                bool flag);
};

extern template class TChessboardRegister<false>;
