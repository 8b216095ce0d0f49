// The solving driver: one search attempt over a problem's position, its set-up, its time-out
// thread and what becomes of its outcome (key moves, node after the key move, verdict line).
#include "chess/problems/solve.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include <thread>

#include "chess/board/core/chess_exception.h"
#include "chess/util/cpu_count.h"
#include "chess/online/lichess_client.h"
#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/registers/global/global_registers.h"
#include "chess/search/threads/key_move_pool.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/files.h"
#include "chess/util/gui_service.h"
#include "chess/util/ini_file.h"
#include "chess/util/memory_info.h"
#include "chess/util/options.h"
#include "chess/util/program_log.h"
#include "chess/util/scoped_value.h"

std::atomic<bool> g_bSolvingStoppedOnTimeout{false};
std::atomic<uint64_t> g_nHeurDlgOpenMSec{0};
std::atomic<int> g_nNonGUICurrentProblemNo{0};
std::atomic<bool> g_bNonGUICurrentProblemIsMirror{false};
std::atomic<int> g_bNonGUICurrentProblemSolvingTime{0};
std::atomic<bool> g_bSkipRemoveAutoSaveOnSolveOnce{false};
std::atomic<unsigned char> g_bBruteForce{0};
std::atomic<bool> g_bBulkPastePending{false};
std::atomic<bool> g_bOptionPromptHeuristicsSelectionTmpOverride{false};
std::string g_sRegTestCustomFileName;

std::deque<TProblem*> TProblem::s_deqWaitingForLichess;
std::atomic<bool> TProblem::s_mtxWaitingForLichess{false};

namespace {

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The tablebase waiting list's spin flag for the length of a scope.
class TWaitingListLock {
public:
    TWaitingListLock()
    {
        for (int spins = 0; TProblem::s_mtxWaitingForLichess.exchange(true, std::memory_order_acquire); ++spins)
            if (spins > 64) std::this_thread::yield();
    }
    ~TWaitingListLock() { TProblem::s_mtxWaitingForLichess.store(false, std::memory_order_release); }
    TWaitingListLock(const TWaitingListLock&) = delete;
    TWaitingListLock& operator=(const TWaitingListLock&) = delete;
};

// A batch run leaves no register behind for the next problem. A global register that another
// solve reads now stays: a batch run in the window (a bulk paste's, a script's) may run beside
// a solving job.
void ClearBatchRegisters(TProblem& problem)
{
    problem.m_tempRegister.clear(0);
    if (g_globalRegisters) g_globalRegisters->clear(true, 0);
}

// Pieces on the board, kings included.
int CountPieces(const TChessboard& board)
{
    int n = 0;
    for (unsigned char piece : board.m_arBoard) n += piece != 0;
    return n;
}

// Moves this process's autosave file aside; a process that never took its working directory
// (a tool, a test) has none.
void RenameOwnAutoSaveFile()
{
    if (g_wszCurrentDir.load() != nullptr) RenameAutoSaveFileNameToBak(true);
}

// Sets a flag of the problem for the length of a scope and gives back its earlier value on
// every way out (the in-Solve flag, the idle flag).
template <class TField>
class TScopedFlag {
public:
    TScopedFlag(TField& field, unsigned char value) : m_field(field), m_nSaved(field)
    {
        m_field = value;
    }
    ~TScopedFlag() { m_field = m_nSaved; }
    TScopedFlag(const TScopedFlag&) = delete;
    TScopedFlag& operator=(const TScopedFlag&) = delete;

private:
    TField& m_field;
    unsigned char m_nSaved;
};

// A slot of g_solutionSlots taken for an all-solutions run, released on every way out.
class TSolutionSlotLease {
public:
    TSolutionSlotLease(TProblem& problem, unsigned long parentWindow) : m_problem(problem)
    {
        if (!(problem.m_nSolutionMode & SM_ALL_SOLUTIONS)) return;
        std::atomic_ref<uint64_t> used(g_solutionSlots.m_nCounter);
        for (TSolutionSlot& slot : g_solutionSlots.m_arSlots) {
            if (slot.m_nFlag.exchange(1) != 0) continue;
            slot.m_nWriteIndex = 0;
            slot.m_nPublished = 0;
            used.fetch_add(1);
            m_pSlot = &slot;
            problem.m_pSolutionSlot = &slot;
            return;
        }
        if (parentWindow != 0)
            ProblemMessageBox(parentWindow, L"Too many problems being solved at the same time.",
                              problem_text::ByLanguage<std::wstring>(L"Ostrzeżenie", L"Warning",
                                                                     L"Увага"),
                              64);
    }
    ~TSolutionSlotLease()
    {
        if (!m_pSlot) return;
        m_problem.m_pSolutionSlot = nullptr;
        m_pSlot->m_nFlag.store(0);
        std::atomic_ref<uint64_t>(g_solutionSlots.m_nCounter).fetch_sub(1);
    }
    TSolutionSlotLease(const TSolutionSlotLease&) = delete;
    TSolutionSlotLease& operator=(const TSolutionSlotLease&) = delete;

private:
    TProblem& m_problem;
    TSolutionSlot* m_pSlot = nullptr;
};

// The time-out thread of one attempt: started with the search, told when it returned, joined.
class TTimeoutWatch {
public:
    TTimeoutWatch(TChessboard* root, bool hasParent, bool* stoppedOnTimeout)
    {
        m_done = 0;
        for (;;) {
            try {
                m_thread = std::thread(ThreadStopSolveOnTimeOut, root->m_pProblem, &m_done, hasParent,
                                       stoppedOnTimeout, &m_wake, &m_mutex);
                return;
            } catch (const std::system_error&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
    ~TTimeoutWatch()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = 1;
            m_wake.notify_all();
        }
        if (m_thread.joinable()) m_thread.join();
    }
    TTimeoutWatch(const TTimeoutWatch&) = delete;
    TTimeoutWatch& operator=(const TTimeoutWatch&) = delete;

private:
    std::atomic<unsigned char> m_done{0};
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::thread m_thread;
};

// The long-notation text of a move in the position of the board.
std::string MoveText(const TChessboard& board, const TMove& move)
{
    char text[16];
    const unsigned char piece = board.m_arBoard[move.from];
    const bool pawnChangesFile = (piece & PT_MASK) == PT_PAWN && (move.from & 7) != (move.to & 7);
    const bool capture = (board.m_arBoard[move.to] & BLACK) != 0 || pawnChangesFile;
    move.GetMoveDescription(text, piece, capture);
    return text;
}

// A failed verdict's list: the moves' debug listing with new lines and no board (a leading line
// break, then each move numbered on a line of its own, squares only).
std::string NumberedMoves(const std::vector<TMove>& moves)
{
    TMoves<TMove> list;
    list.m_vMoves = moves;
    std::vector<char> buffer(16 * moves.size() + 2);
    list.Dump(buffer.data(), true, nullptr);
    return buffer.data();
}

bool SameMoves(const std::vector<TMove>& found, const std::vector<TMove>& expected)
{
    if (found.size() != expected.size()) return false;
    for (const TMove& move : found) {
        bool known = false;
        for (const TMove& e : expected) known = known || e == move;
        if (!known) return false;
    }
    return true;
}

std::string ModeHead(const TProblem& problem)
{
    return "[" + GetModeDescription(problem.m_nSolutionMode, problem.m_nThreads, problem.m_nMultithreadingLevels) +
           "] ";
}

// The line of a problem without an expected answer: its key moves in long notation, or "No
// solution".
std::string NoAnswerLine(const TProblem& problem, const TChessboard& root, const std::vector<TMove>& found,
                         int mirror, int64_t ms)
{
    std::string keys;
    for (const TMove& move : found) keys += (keys.empty() ? "" : ", ") + MoveText(root, move);
    if (keys.empty()) keys = "No solution";
    return ModeHead(problem) + "Prob.#" + std::to_string(problem.m_nId) + " M" + std::to_string(mirror) + " " +
           keys + " (" + std::to_string(ms) + " msec).\n";
}

// The batch and regression verdict on a run's key moves (see Solve's last step).
std::string VerdictLine(TProblem& problem, const TChessboard& root,
                        const std::vector<TMove>& found, int mirror, int64_t ms)
{
    const std::string head = ModeHead(problem);
    const std::string m = " M" + std::to_string(mirror);
    const std::string id = std::to_string(problem.m_nId);
    const std::string msec = " (" + std::to_string(ms) + " msec)";
    auto failed = [&](const std::vector<TMove>& expected) {
        return head + "Test #" + id + m + " failed:\n\tfound:\n" + NumberedMoves(found) +
               "\tshould be:\n" + NumberedMoves(expected);
    };
    // A bulk-paste candidate is solved on the current problem, whose expected order, answer and
    // main variant belong to that problem's own position: the candidate has none of its own, so
    // its line lists the keys found, as for a problem without an expected answer.
    if (g_bBulkPastePending) return NoAnswerLine(problem, root, found, mirror, ms);
    if (problem.m_nOptions & PO_EXPECTEDSORTWHITEMOVES) {
        const std::string order = problem.WasSortWhiteMovesAsExpected();
        if (!order.empty()) return head + "Test #" + id + m + " failed: " + order + "\n";
    }
    if (problem.m_nOptions & PO_EXPECTEDSORTWHITEMOVESONLY)
        return head + "Test #" + id + m + " ok" + msec + " - ExpectedSortWhiteMovesOnly.\n";
    if (problem.m_nOptions & PO_HASANSWER) {
        if (SameMoves(found, problem.m_answer)) return head + "Test #" + id + m + " ok" + msec + ".\n";
        return failed(problem.m_answer);
    }
    if (const TVariant* main = problem.GetMainVariant()) {
        if (main->m_vecMoves.empty()) return head + "Test #" + id + m + " ok" + msec + ".\n";
        std::vector<TMove> first{main->m_vecMoves.front()};
        // A mirrored run solves the mirrored position while the stored variant keeps its own
        // squares: the key it expects is mirrored as the answer list is, file by file. (A
        // castling key has no mirror image: its king step mirrored is never found.)
        if (mirror) {
            first[0].from ^= 7;
            first[0].to ^= 7;
        }
        if (SameMoves(found, first)) return head + "Test #" + id + m + " ok" + msec + ".\n";
        return failed(first);
    }
    return NoAnswerLine(problem, root, found, mirror, ms);
}

// Scheduler levels allowed by the depth of the root: (plies - 15) / 2, or (plies - 17) / 2
// when the root counts its scheduler levels from 17 plies.
int SchedulerLevelLimit(const TChessboard& root)
{
    const int base = (root.m_wState & 0x2) ? 17 : 15;
    const int plies = root.m_nTaskPlies;
    return plies < base ? 0 : (plies - base) / 2;
}

// Whether a stop of all threads is in force, read under the stop block's spin byte.
bool IsStopOfAllThreads(TProblem& problem)
{
    problem.LockStop();
    const bool stop = problem.m_nStopLevel.load(std::memory_order_relaxed) >= 3 &&
                      problem.m_shStopThread.load(std::memory_order_relaxed) == TProblem::ALL_THREADS;
    problem.UnlockStop();
    return stop;
}

// The root of one run: a copy of the problem's own board, on which the run prepares (king
// information, task, heuristics) and searches, with one thread or with the pool. The own board
// is the one the window shows, and the window reads it while the problem is being solved (it
// draws it, counts its men for the tablebase look-up, checks whose move it is for the menu)
// without waiting for the job: counting as solved comes first, when the job is started, and
// the job's preparation after it, on its own thread. So nothing of the run is written there
// until the own board takes the root back, once, when the run is over, under the paint lock
// (the canvas draws under it): only the bytes the run changed are written, its heuristics and
// modes. The squares, the task and the men, which the run takes back as it found them, are
// never written, and the window's readers that take no lock meet no write. The node stack
// and its thread record are the own board's: the root's record points at the copy while the
// run lasts and at the own board again afterwards.
class TRunRoot {
public:
    explicit TRunRoot(TChessboard& own) : m_own(own), m_root(own) { PointRecordAt(m_root); }
    ~TRunRoot() { GiveBack(); }
    TRunRoot(const TRunRoot&) = delete;
    TRunRoot& operator=(const TRunRoot&) = delete;

    TChessboard& Root() { return m_root; }

    // The own board takes what the run changed; the run's root is the own board from then on.
    TChessboard& GiveBack()
    {
        if (m_bGivenBack) return m_own;
        m_bGivenBack = true;
        {
            const TPaintLock paint;
            m_own.TakeChangedBytes(m_root);
        }
        PointRecordAt(m_own);
        return m_own;
    }

private:
    void PointRecordAt(TChessboard& board)
    {
        if (!board.m_pStack) return;
        board.m_pStack->m_threadInfo.m_pThreadRootBoard = &board;
        board.m_pStack->m_threadInfo.m_pSearchRootBoard = &board;
    }

    TChessboard& m_own;
    TChessboard m_root;
    bool m_bGivenBack = false;
};

// The key-move pool of one multithreaded search, made from the root for the run. Destroyed
// after the time-out thread was joined: the root gets the pool's node back (the heuristics
// and modes the run left) and its thread record points at the root again; the time-out flag
// of the pool reaches the caller's flag then too.
class TPoolRun {
public:
    TPoolRun(TChessboard& root, bool* stoppedOnTimeout)
        : m_root(root), m_pStoppedOnTimeout(stoppedOnTimeout)
    {
    }
    ~TPoolRun()
    {
        if (!m_pPool) return;
        static_cast<TChessboard&>(m_root) = static_cast<const TChessboard&>(*m_pPool);
        if (m_root.m_pStack) {
            m_root.m_pStack->m_threadInfo.m_pThreadRootBoard = &m_root;
            m_root.m_pStack->m_threadInfo.m_pSearchRootBoard = &m_root;
        }
        if (m_bTimedOut && m_pStoppedOnTimeout) *m_pStoppedOnTimeout = true;
    }
    TPoolRun(const TPoolRun&) = delete;
    TPoolRun& operator=(const TPoolRun&) = delete;

    // One search of the root: the single-threaded root search, or the pool when the problem
    // runs with threads.
    signed char Search(TMoves<TMove>& result, bool mayRequestThreads, bool gui)
    {
        TProblem& problem = *m_root.m_pProblem;
        const int plies = problem.m_nHalfMoves;
        if (problem.m_nThreads < 2)
            return g_bOptionLogMoves
                       ? m_root.FindMate<true>(plies, &result, false, mayRequestThreads,
                                               g_bClearRegisterOnStartSolving, false, true, 1)
                       : m_root.FindMate<false>(plies, &result, false, mayRequestThreads,
                                                g_bClearRegisterOnStartSolving, false, true, 1);
        m_pPool = std::make_unique<TMultiThreadChessboard>(m_root, problem.m_nThreads);
        TMultiThreadChessboard& pool = *m_pPool;
        pool.m_nOrigThreads = problem.m_nOrigThreads;
        if (g_bOptionLogMoves)
            return gui ? pool.FindMateMultiThread<true, true>(plies, &result, mayRequestThreads, &m_bTimedOut)
                       : pool.FindMateMultiThread<true, false>(plies, &result, mayRequestThreads, &m_bTimedOut);
        return gui ? pool.FindMateMultiThread<false, true>(plies, &result, mayRequestThreads, &m_bTimedOut)
                   : pool.FindMateMultiThread<false, false>(plies, &result, mayRequestThreads, &m_bTimedOut);
    }

private:
    TChessboard& m_root;
    bool* m_pStoppedOnTimeout;
    bool m_bTimedOut = false;
    std::unique_ptr<TMultiThreadChessboard> m_pPool;
};

uint32_t Read32(const unsigned char* p)
{
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

void Write32(unsigned char* p, uint32_t value) { std::memcpy(p, &value, 4); }

uint16_t Read16(const unsigned char* p)
{
    uint16_t value;
    std::memcpy(&value, p, 2);
    return value;
}

// The answer of the solved-problems store for the root's task, when it has one: the full
// record of the same task, or a single solution that still answers (a key within fewer moves,
// or no key within more). Fills the additional info and the result; false when the search is
// needed.
bool TakeStoredAnswer(TProblem& problem, const TChessboard& root, TMoves<TMove>& result,
                      TSolutionAdditionalInfo* info)
{
    const unsigned char* r = problem.m_solvedProblemsRegister.m_solvedProblem;
    const int task = (int)root.m_nTaskPlies;
    const int plies = (int)Read16(r);
    auto fill = [&](int offset) {
        if (!info) return;
        info->m_nDate = (int32_t)Read32(r + offset);
        info->m_nTime = (int32_t)Read32(r + offset + 4);
        info->m_nSolvingTimeMs = (int32_t)Read32(r + offset + 8);
        info->m_nRevision = (int32_t)Read32(r + offset + 12);
    };
    // A stored key that is no move of the position (a damaged or forged file) is never played:
    // the store is not asked, and the search answers.
    auto allMoves = [&](const std::vector<TMove>& keys) {
        for (const TMove& key : keys)
            if (!root.IsMoveValid(key)) {
                WriteLog("Solved-problem record with a key that is no move of the position refused: %s",
                         problem.m_solvedProblemsRegister.m_strProblemDBFilename.c_str());
                return false;
            }
        return true;
    };
    if (r[3] && plies == task) {
        if (!allMoves(problem.m_solvedProblemsRegister.m_vecSolutions)) return false;
        fill(28);
        result.m_vMoves = problem.m_solvedProblemsRegister.m_vecSolutions;
        result.m_bUnique = problem.m_solvedProblemsRegister.m_bSolutionsFlag;
        return true;
    }
    const uint32_t keys = Read32(r + 20);
    if (r[2] && ((keys != 0 && plies <= task) || (keys == 0 && plies >= task))) {
        const TMove key{r[24], r[25], (unsigned char)(r[26] & 0x1F), 0};
        if (keys != 0 && !allMoves({key})) return false;
        fill(4);
        if (keys != 0) result.push_back(key);
        return true;
    }
    return false;
}

// Records the run's answer in the solved-problems store: the single solution (or none) in
// one-solution mode, the whole key set when every solution was looked for and the pass without
// heuristics ran.
void StoreSolvedProblem(TProblem& problem, const TChessboard& root, const TMoves<TMove>& result,
                        bool oneSolution, uint64_t elapsedMs)
{
    TChessboardRegister<false>& store = problem.m_solvedProblemsRegister;
    if (oneSolution) {
        if (!result.empty() || problem.m_bForceSchedulerSwitch.load())
            store.SetSingleSolution(result.empty() ? nullptr : &result[0], root.m_nTaskPlies, elapsedMs);
        return;
    }
    if (!problem.m_bForceSchedulerSwitch.load()) return;
    unsigned char* r = store.m_solvedProblem;
    const uint16_t plies = root.m_nTaskPlies;
    std::memcpy(r, &plies, 2);
    r[3] = 1;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    Write32(r + 28, (uint32_t)((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday));
    Write32(r + 32, (uint32_t)(local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec));
    Write32(r + 36, (uint32_t)elapsedMs);
    Write32(r + 40, (uint32_t)PROGRAM_REVISION);
    Write32(r + 44, (uint32_t)result.size());
    store.m_vecSolutions = result.m_vMoves;
    store.m_bSolutionsFlag = result.m_bUnique;
    store.PersistSolvedProblem();
}

// The sort indications a run follows: the stored ones, preceded by those made from the main
// variant (source 1) or from every stored variant (source 2), mirrored with the board when the
// problem is solved as its mirror image. A variant whose moves cannot be read is left out.
void BuildWorkingSortIndications(TProblem& problem, bool mirrored)
{
    TSortIndications& working = problem.m_sortIndications2;
    const TVariant* mainVariant = problem.GetMainVariant();
    const unsigned char source = problem.m_nSortIndicationsFromVariants;
    const bool predefined = g_bUsePredefinedIndications || (problem.m_nOptions & PO_USEPREDEFINEDSETTINGS);
    if (source == 0 || (source == 1 && !mainVariant)) {
        working = problem.m_sortIndications;
        if (predefined) problem.ApplyPredefinedSortIndications();
        return;
    }
    auto addVariant = [&working](const TVariant& variant) {
        try {
            working.AddFromVariant(variant);
        } catch (const std::string&) {
        }
    };
    std::vector<const TVariant*> variants;
    if (source == 2)
        for (const auto& entry : problem.m_variants) variants.push_back(&entry.second);
    else
        variants.push_back(mainVariant);
    if (mirrored) {
        // While its variants are mirrored the problem reads as idle: no search runs yet, so a
        // stop asked for meanwhile has no search to wait for.
        TScopedFlag idle(problem.m_bIdle, 1);
        std::set<TVariant> mirroredVariants;
        for (const TVariant* variant : variants) {
            TVariant copy = *variant;
            copy.MakeMirror();
            mirroredVariants.insert(copy);
        }
        for (const TVariant& variant : mirroredVariants) addVariant(variant);
    } else {
        for (const TVariant* variant : variants) addVariant(*variant);
    }
    for (const auto& group : problem.m_sortIndications.m_mapIndications)
        for (TSortIndication indication : group.second) {
            // An indication made from a variant is bound to the working list's copy of it.
            if (indication.m_pVariant)
                indication.m_pVariant = &*working.m_setVariants.insert(*indication.m_pVariant).first;
            working.Add(indication);
        }
    if (predefined) problem.ApplyPredefinedSortIndications();
}

}  // namespace

std::string GetModeDescription(unsigned char mode, uint64_t threads, uint64_t levels)
{
    std::string text = (mode == 1 || mode == 5)   ? "SnglSolution,"
                       : (mode == 2 || mode == 6) ? "AllSolutions,"
                                                  : "";
    char buffer[64];
    if (levels > 1)
        std::snprintf(buffer, sizeof buffer, "%2zd^%zdthrd(s)", (ssize_t)threads, (ssize_t)levels);
    else
        std::snprintf(buffer, sizeof buffer, "%2zdthrd(s)", (ssize_t)threads);
    return text + buffer;
}

const TVariant* TProblem::GetMainVariant() const
{
    const auto it = m_variants.find(wszMainVariant[problem_text::Language()]);
    return it == m_variants.end() ? nullptr : &it->second;
}

bool TProblem::CheckPiecesLimit(unsigned long parentWindow) const
{
    const TChessboard* board = GetChessboard();
    int white = 0, black = 0;
    for (unsigned char code : board->m_arBoard) {
        const unsigned char type = code & PT_MASK;
        if (type != PT_QUEEN && type != PT_PAWN) continue;
        ((code & BLACK) ? black : white)++;
    }
    if (white <= 9 && black <= 9) return true;
    std::wstring text = problem_text::ByLanguage<std::wstring>(
        L"Uwaga: Na szachownicy znajduje się więcej niż 9 hetmanów i pionków tego samego koloru. "
        L"Program jest przystosowany do analizy pozycji, w których możliwych jest nie więcej niż 218 "
        L"posunięć; w przeciwnym razie jego zachowanie może być nieprzewidywalne.",
        L"Note: There are more than 9 queens and pawns of the same color. Program is able to "
        L"properly handle only legal positions (in which no more than 218 moves are possible); "
        L"otherwise its behaviour may be unpredictable.",
        L"Примітка: існує більше 9 ферзів і пішаків одного кольору. Програма здатна правильно "
        L"обробляти тільки легальні позиції (в яких можливо не більше 218 ходів); інакше його "
        L"поведінка може бути непередбачуваною.");
    // Without a window (batch runs) the note is printed and the solve goes on. The program
    // runs under a UTF-8 locale (it refuses to start without one), in which the wide text is
    // written as UTF-8.
    if (parentWindow == 0) {
        std::printf("\n%ls\n", text.c_str());
        return true;
    }
    text += problem_text::ByLanguage<std::wstring>(L"\nCzy mimo to chcesz kontynuować?",
                                                   L"\nDo you want to continue anyway?",
                                                   L"\nВи все одно хочете продовжити?");
    return ProblemMessageBox(parentWindow, text, LangQuestionCaption(), 36) != 7;
}

std::string GetRegTestFileName()
{
    if (!g_sRegTestCustomFileName.empty()) return g_sRegTestCustomFileName;
    return "RegressionTest_9_3_0__" + std::to_string(PROGRAM_REVISION) + ".log";
}

void TProblem::WriteToRegressionTestsLog(const std::string& line)
{
    if (FILE* f = std::fopen(GetRegTestFileName().c_str(), "at")) {
        std::fputs(line.c_str(), f);
        std::fclose(f);
    }
}

void TProblem::ChangeMultithreading(unsigned char threads)
{
    // The problem's own board stays the node the window shows: a multithreaded run makes its
    // pool from it for the length of the run (Solve), so no pointer to the board goes stale.
    if (m_nOptThreads >= 0) threads = (unsigned char)m_nOptThreads;
    unsigned n = threads;
    if (n == 0) n = (unsigned)std::min<uint64_t>(GetCPUs(false, true), 255);
    if (n == 0) n = 1;
    if (n != m_nThreads) m_nOrigThreads = 0;
    m_nThreads = (unsigned char)n;
    // The multithreaded bit is set or cleared from the count on every call, whatever mode the
    // options or the request chose: the mode describes the run's threads, and a bit taken from
    // the options (a problem given THREADS 1 while the option asks for four) or kept from a
    // requested mode on an unchanged count would name a multithreaded run on one thread, or a
    // single-threaded one on many. The board is never rebuilt here, so no rebuild could set it.
    if (n >= 2)
        m_nSolutionMode = static_cast<unsigned char>(m_nSolutionMode | SM_MULTITHREADED);
    else
        m_nSolutionMode = static_cast<unsigned char>(m_nSolutionMode & ~SM_MULTITHREADED);
}

TChessboard* TProblem::PrepareSolve(unsigned char threadRequest)
{
    // Per-run maps.
    m_setSolvedPositions.clear();
    m_setForcingBoards.clear();
    if (m_pMapZugzwangPositions) m_pMapZugzwangPositions->clear();
    m_seaSnakeAvailableSquares.clear();
    // The sea snake's turn-back maps and only-after moves are the run's; its second moves stay
    // until the next choice of the sea snake after a second move replaces them.
    m_seaSnakeTurnBackMaps.clear();
    m_seaSnakeOnlyAfter.clear();
    m_strSortText.clear();
    const auto* settings = static_cast<const TSolveSettingsOverride*>(m_pSolveParams);

    // Scheduler levels.
    int levels = g_nOptionSchedulerLevels;
    if (settings && settings->m_nSchedulerLevels >= 0) levels = settings->m_nSchedulerLevels;
    else if (m_shOptSchedulerLevels >= 0) levels = m_shOptSchedulerLevels;
    m_nSchedulerLevels = SchedulerLevelsInRange(levels);
    if (m_nSchedulerLevels == 0) m_bCustomScheduler = 0;

    // Solve mode.
    if (m_nSolutionMode & SM_KEEP) {
        m_nSolutionMode = static_cast<unsigned char>(m_nSolutionMode & ~SM_KEEP);
    } else if (m_nRequestedSolutionMode != 0) {
        m_nSolutionMode = m_nRequestedSolutionMode;
    } else {
        // The multithreaded bit is left to ChangeMultithreading below, which sets it from the
        // count the run gets.
        m_nSolutionMode = TChessboard::bOptionAllSolutions ? SM_ALL_SOLUTIONS : SM_ONE_SOLUTION;
    }
    if (m_nOptions & PO_ALLSOLUTIONS) UpdateMultiSolution(true);

    // Threads: the override's request, the caller's, the problem's, else the option.
    unsigned char threads;
    if (settings && settings->m_nThreads > 0) {
        const int64_t request = settings->m_nThreads == INT64_MAX ? (int64_t)GetCPUs(true, true)
                                                                   : settings->m_nThreads;
        threads = (unsigned char)std::clamp<int64_t>(request / 2, 1, 255);
    } else if (threadRequest) {
        threads = threadRequest;
    } else if (m_nRequestedThreads) {
        threads = m_nRequestedThreads;
    } else {
        threads = TChessboard::nOptionThreads;
    }
    ChangeMultithreading(threads);

    // Multithreading levels (the levels' threads are not started yet: recorded only).
    if (settings && settings->m_nMultithreadingLevels >= 0)
        m_nMultithreadingLevels = (unsigned char)settings->m_nMultithreadingLevels;
    else if (m_nOptMultithreadingLevels >= 0)
        m_nMultithreadingLevels = (unsigned char)m_nOptMultithreadingLevels;
    else if (TChessboard::nOptionMultithreadingLevels > 0)
        m_nMultithreadingLevels = TChessboard::nOptionMultithreadingLevels;
    else
        m_nMultithreadingLevels = g_nOptionMultithreadingLevels;
    // A run on one thread has no levels: a count left from an earlier multithreaded run of the
    // problem would otherwise split this one's nodes over level threads.
    if (m_nThreads < 2) m_nMultithreadingLevels = 0;
    // The root thread's blocked-figure analysis starts afresh.
    TChessboard* own = GetChessboard();
    if (own->m_pStack) own->GetThreadInfo().m_bRootBlockedAnalysis = 0;
    return own;
}

void TProblem::NotePause(bool paused)
{
    if (paused) {
        int64_t none = 0;
        m_nPauseStartMs.compare_exchange_strong(none, NowMs());
        return;
    }
    const int64_t start = m_nPauseStartMs.exchange(0);
    if (start != 0) m_nPausedMs += (uint64_t)std::max<int64_t>(NowMs() - start, 0);
}

uint64_t TProblem::PausedMsSoFar() const
{
    const int64_t start = m_nPauseStartMs.load();
    return m_nPausedMs.load() + (start != 0 ? (uint64_t)std::max<int64_t>(NowMs() - start, 0) : 0);
}

TMoves<TMove> TProblem::Solve(unsigned long parentWindow, uint64_t* solvingTimeMs,
                              bool useStoredAnswer, TSolutionAdditionalInfo* additionalInfo,
                              uint64_t* pausedTimeMs, uint32_t requiredHeuristics,
                              bool regressionRun, bool (*verdictCallback)(int),
                              bool* stoppedOnTimeout)
{
    // Run set-up; the required heuristics hold for the length of the run.
    TScopedFlag inSolve(m_bInSolve, 1);
    TScopedValue<uint32_t> required(m_nRequiredHeuristics, requiredHeuristics);
    m_nSolutionDetailsMoves = g_nSolutionDetailsMoves;
    m_bStoppedOnTimeout = 0;
    // Each run may ask once for another thread count and have its pool adapt the count once
    // (its rerun keeps the count), counts only the solved positions it met itself, empties the
    // register from its shallowest positions first and credits only the nodes it analysed itself.
    m_bThreadsRequested = 0;
    m_bThreadCountAdapted = 0;
    m_nPositionsSearched = 0;
    m_bRunStarted = 1;
    m_bRunFlag = 0;
    // Nor does it inherit the search state of the problem's earlier runs: the time-dependent
    // relaxations they met (one met again is a relaxation pass of this run too), the time-slice
    // scheduler they switched off, and the ids their level threads took beyond the planned ones.
    {
        std::lock_guard<std::recursive_mutex> lock(m_csTimeDependentRelaxations);
        m_setTimeDependentRelaxations.clear();
    }
    m_nDisableScheduler = 0;
    m_additionalThreads.clear();
    // Whether the pass without heuristics ran is this run's to say (the searches only set it):
    // the solved-problems store takes a run's "no key" for proven by it. The key-move pool's
    // marks are this run's too: that the first solution stopped the relaxation, and that its
    // last key move was handed out, which lets the splits below the multithreading levels start
    // extra threads in pass two; only the pool sets them, so a run on one thread would
    // otherwise find them as an earlier multithreaded run of the problem left them.
    m_bForceSchedulerSwitch = 0;
    m_bStopRelaxingHeuristics = 0;
    m_bSchedulerSwitched = 0;
    g_nHeurDlgOpenMSec = 0;
    g_nLastRemovedNMoversLevel = 0;
    m_nStartTimeMs = NowMs();
    m_nLastAutoSaveMs = m_nStartTimeMs.load();
    {
        std::lock_guard<std::recursive_mutex> lock(g_csPartialSolutionFound);
        m_solutions.clear();
    }
    if (!g_bSkipRemoveAutoSaveOnSolveOnce.exchange(false)) RenameOwnAutoSaveFile();
    ClearNodesAnalyzed();

    // The temporary register's tables get the slot count of the problem's stipulation (and the
    // memory per problem), keeping what they hold: also a register emptied since, and one whose
    // run asks no search (a stored answer) or a search that sizes nothing (a short task).
    m_tempRegister.SetBucketCount(TempRegisterBucketCount(m_nHalfMoves));

    // Memory quota of the precalculated data. Types whose load failed under another quota (a
    // problem without precalculated data fails every load) are tried again under a new one.
    const uint64_t previousQuota = g_nMaxMemForPrecalculatedData;
    if (m_nOptions & PO_NOGLOBREG)
        g_nMaxMemForPrecalculatedData = 0;
    else if (m_nOptGlobRegMB >= 0)
        g_nMaxMemForPrecalculatedData = (uint64_t)m_nOptGlobRegMB << 20;
    else
        g_nMaxMemForPrecalculatedData = GetRAMAvailableToApp() * g_nMaxMemRatioForPrecalculatedData / 100;
    if (g_nMaxMemForPrecalculatedData != previousQuota && g_nMaxMemForPrecalculatedData != 0 && g_globalRegisters)
        g_globalRegisters->RemoveNulls();

    // Working sort indications; a problem kept for its mirror image is solved only there.
    m_sortIndications2.clear();
    TMoves<TMove> result;
    if ((m_nOptions & PO_MIRRORONLY) && !regressionRun) {
        RenameOwnAutoSaveFile();
        return result;
    }

    // Solution slot of an all-solutions run.
    TSolutionSlotLease slot(*this, parentWindow);

    // Safe mode: no repeated position is added to the register.
    const auto* settings = static_cast<const TSolveSettingsOverride*>(m_pSolveParams);
    const bool safe = !g_bOptionAddRepPosToRegister || (m_nOptions & PO_SAFEMODE) ||
                      (settings && settings->m_nSafeMode > 0);
    m_bSafeMode = safe ? 1 : 0;

    // Flags, mirror and start of the pass.
    const bool mirroredAtEntry = m_bMirrored != 0;
    m_bMirrored = 0;
    const int mirror = regressionRun && mirroredAtEntry ? 1 : 0;
    // The run's solving time counts from here. The search moves the problem's pass start to
    // the beginning of each of its passes (time-dependent relaxations measure from there), so
    // the run keeps its own start. Time in the heuristics dialog and in pauses from here on is
    // no solving time.
    int64_t runStartMs = NowMs();
    m_nPassStartTimeMs = runStartMs;
    uint64_t idleAtPassStart = g_nHeurDlgOpenMSec.load() + PausedMsSoFar();

    // Batch and regression runs fix their own mode and threads, and tell the window that shows
    // the problem: the run rewrites its nodes, among them the one shown when moves were made
    // on its board. A batch run is told too (it has no window of its own, but the problem may
    // be the one the window shows).
    const bool batch = parentWindow == 0;
    // A batch or regression run waits for no one: its heuristics are put to no one, whatever
    // callback the problem holds.
    TScopedValue<int (*)(TChessboard*, unsigned char, TMove*)> noDialog(
        m_pfnHeuristicsDialogCallback, batch || regressionRun ? nullptr : m_pfnHeuristicsDialogCallback);
    // Such a run reports its progress on the console and in the program log; a run of the
    // window's keeps the callback its job installed.
    if (batch || regressionRun) {
        PrepareSolve(0);
        if (m_nId != RESERVED_PROBLEM_ID) TChessboard::ProgressCallback = DisplayProgressInfo;
        if (m_pfnBoardChangedCallback && m_nId != RESERVED_PROBLEM_ID)
            m_pfnBoardChangedCallback(this, 0);
    }

    // The root.
    g_nNonGUICurrentProblemNo = m_nId;
    g_bNonGUICurrentProblemIsMirror = false;
    g_bNonGUICurrentProblemSolvingTime = 0;
    TScopedFlag idle(m_bIdle, 0);
    m_nThreadsCompleted = 0;
    TRunRoot runRoot(*GetChessboard());
    TChessboard* root = &runRoot.Root();
    root->PrepareFindMate(m_nHalfMoves, true, nullptr);

    // A long problem with few pieces waits briefly for the online tablebase's answer at
    // its root; the wait (after the cache is read) is not solving time.
    const bool quickerMateRoot = root->m_pStack && root->GetThreadInfo().QuickerMateAcceptsRegisterMatesBeyondDepth();
    if (m_nHalfMoves >= 15 && CountPieces(*root) <= 7 &&
        !(quickerMateRoot ? root->ShouldUseGlobalRegister<2, false>() : root->ShouldUseGlobalRegister<0, false>())) {
        TChessboard::s_liChess.ReadLichessCache(0, root, true);
        const int64_t queuedAt = NowMs();
        {
            TWaitingListLock lock;
            s_deqWaitingForLichess.push_back(this);
        }
        const uint16_t before = m_nLichessPending.fetch_add(1);
        if (root->CheckPositionInLichessDatabase<true>(LiChessCallDone) == 1) {
            constexpr int64_t MAX_WAIT_MS = 1500;
            constexpr uint32_t SPIN_CHECKS = 64000;
            for (uint32_t checks = 0; m_nLichessPending.load() != before && NowMs() - queuedAt < MAX_WAIT_MS;
                 ++checks)
                if (checks >= SPIN_CHECKS) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            // No lookup was started: no answer will ever take the entry away, so every run
            // would add one more. The entry and the count are withdrawn at once.
            TWaitingListLock lock;
            const auto it = std::find(s_deqWaitingForLichess.rbegin(), s_deqWaitingForLichess.rend(), this);
            if (it != s_deqWaitingForLichess.rend()) {
                s_deqWaitingForLichess.erase(std::next(it).base());
                --m_nLichessPending;
            }
        }
        const int64_t waited = NowMs() - queuedAt;
        runStartMs += waited;
        m_nPassStartTimeMs += waited;
    }

    // Scheduler levels of the run and the source of the sort indications.
    const auto setRunSchedulerLevels = [&] {
        const int limit = SchedulerLevelLimit(*root);
        int levels = g_nOptionSchedulerLevels < limit ? g_nOptionSchedulerLevels : limit;
        if (settings && settings->m_nSchedulerLevels >= 0) levels = settings->m_nSchedulerLevels;
        else if (m_shOptSchedulerLevels >= 0) levels = m_shOptSchedulerLevels < limit ? m_shOptSchedulerLevels : limit;
        m_nSchedulerLevels = SchedulerLevelsInRange(levels);
        if (m_nSchedulerLevels == 0) m_bCustomScheduler = 0;
    };
    setRunSchedulerLevels();
    m_nSortIndicationsFromVariants =
        (g_bOptionUseMainVariantAsSortIndications >= 2 || (m_nOptions & PO_USEVARIANTSASSORTINDICATIONS)) ? 2
        : (g_bOptionUseMainVariantAsSortIndications || (m_nOptions & PO_USEMAINVARIANTASSORTINDICATIONS)) ? 1
                                                                                                       : 0;

    // Pieces check.
    if (!regressionRun && m_nId != RESERVED_PROBLEM_ID && !CheckPiecesLimit(parentWindow))
        return result;

    // Working sort indications.
    BuildWorkingSortIndications(*this, mirroredAtEntry);

    // The search, watched by the time-out thread; a stop that came before the search
    // began stands (the search itself clears the stop block at its entry). A search that asks
    // for another thread count is run again with it when the run accepts the request.
    root->ShouldUseGlobalRegister<0, false>();
    signed char searchResult = 0;
    m_pPausedTimeMs = pausedTimeMs;
    bool mayRequestThreads = m_nOptThreads < 0 && m_nHybridBruteForce != 2 && !m_bFixedThreadCount;
    // An answer the solved-problems store keeps replaces the search when asked for.
    const bool stored = useStoredAnswer && TakeStoredAnswer(*this, *root, result, additionalInfo);
    for (int attempt = 0; !stored && !m_bStopRequested && attempt < 4; ++attempt) {
        // The user's one-time request to choose the heuristics holds for the whole run: the
        // root of this attempt uses it up, and an attempt that follows the thread-count
        // question gets it back (below).
        const bool promptAtAttemptStart = g_bOptionPromptHeuristicsSelectionTmpOverride;
        // Until the root has chosen this attempt's heuristics, the settings of the analysis name
        // them as pending, not as those of the run before.
        m_strHeuristicsOnStart = "initial position check pending...";
        // Each attempt has a watch of its own for the length of its search alone: none runs
        // while the thread-count question below is open. The watch counts the limit from its
        // own start, so one kept over the question would count the user's time in the box as
        // solving time, and a limit that ran out there would stop the next attempt at its start
        // or leave the run marked as timed out by an attempt that never was.
        {
            TPoolRun run(*root, stoppedOnTimeout);
            TTimeoutWatch watch(root, !batch, stoppedOnTimeout);
            searchResult = run.Search(result, mayRequestThreads, !batch);
        }
        if (searchResult >= 0 || !mayRequestThreads) break;
        if (IsStopOfAllThreads(*this)) break;
        const int wanted = -searchResult;
        bool accept = batch || regressionRun;
        if (!accept && !m_bFixedThreadCount) {
            const std::wstring n = std::to_wstring(wanted);
            const std::wstring text = problem_text::ByLanguage<std::wstring>(
                L"Silnik chce wymusić inną liczbę wątków (" + n + L"). Czy akceptujesz?",
                L"Engine wants to force a different number of threads (" + n + L"). Do you accept it?",
                L"Двигун хоче форсувати різну кількість потоків (" + n + L"). Ви приймаєте? ");
            // The question waits for the user as a pause does: its time is no solving time
            // (whatever the answer, the run's time goes on from the pass start, less the
            // pauses), and the window's clock of the problem stands while it is open. A pause
            // the user began before is left to its own end.
            const bool notePause = !IsPauseUnderWay();
            if (notePause) NotePause(true);
            accept = ProblemMessageBox(parentWindow, text, LangQuestionCaption(), 36) == 6;
            if (notePause) NotePause(false);
        }
        // One question per run, whatever the answer and also after a single-threaded problem
        // was set up again: the search that follows already runs on the count the user chose
        // or kept, and its early request (four key moves found) carries no mark of an earlier
        // one, so a search allowed to ask again would put the same choice to the user twice.
        mayRequestThreads = false;
        result = TMoves<TMove>{};
        // Whatever the answer, the search runs again from its root, which orders the key
        // moves afresh: it is asked for the heuristics as this attempt's root was, and the
        // choice the user made there answers it (the window keeps it for the run).
        g_bOptionPromptHeuristicsSelectionTmpOverride = promptAtAttemptStart;
        m_strSortText.clear();
        if (accept && m_nThreads >= 2) {
            // A multithreaded problem keeps its set-up: the pool asked for runs with the count
            // it asked for, and the count it replaced is kept for the threads' numbering.
            m_nOrigThreads = m_nThreads;
            m_nThreads = (unsigned char)std::clamp(wanted, 1, 255);
        } else if (accept) {
            // A problem solved on one thread is set up again as one of the count asked for: its
            // mode, threads and multithreading levels as a multithreaded problem's, the run's
            // scheduler levels with them. The solution mode set for this run stays (a hybrid
            // solve's first run keeps looking for one solution). The root is not prepared again,
            // nor are the tablebase wait, the pieces question and the sort indications: the
            // position is the same, and the question would be asked twice and the indications
            // added twice. The own board is not rebuilt (the pool is made from the run's root),
            // so the window has nothing to be told. That attempt reports its progress as a batch
            // run does.
            m_nSolutionMode = static_cast<unsigned char>(m_nSolutionMode | SM_KEEP);
            PrepareSolve((unsigned char)std::clamp(wanted, 1, 255));
            setRunSchedulerLevels();
            if (m_nId != RESERVED_PROBLEM_ID) TChessboard::ProgressCallback = DisplayProgressInfo;
        } else {
            // The search starts again: its time-dependent relaxations measure from now, and so
            // does the run's solving time (the search that asked is not counted, nor are the
            // pauses and dialogs before the answer). The root facts the relaxation reads are
            // set afresh with the root's thread record when the search enters its root.
            runStartMs = NowMs();
            m_nPassStartTimeMs = runStartMs;
            idleAtPassStart = g_nHeurDlgOpenMSec.load() + PausedMsSoFar();
            if (pausedTimeMs) *pausedTimeMs = 0;
        }
    }

    // Result and time.
    {
        // The key moves the search listed, and those its threads reported on the way. The
        // search's list stays the result rather than the solutions list alone: a stored answer
        // fills it with no search, and the solutions list, emptied when the run began, would
        // put nothing in its place.
        std::lock_guard<std::recursive_mutex> lock(g_csPartialSolutionFound);
        for (const TMove& move : m_solutions) {
            bool listed = false;
            for (const TMove& known : result) listed = listed || known == move;
            if (!listed) result.push_back(move);
        }
    }
    int64_t end = NowMs();
    if (pausedTimeMs) end -= (int64_t)*pausedTimeMs;
    const uint64_t idleMs = g_nHeurDlgOpenMSec.load() + PausedMsSoFar();
    if (idleMs > idleAtPassStart) end -= (int64_t)(idleMs - idleAtPassStart);
    const int64_t elapsed = end > runStartMs ? end - runStartMs : 0;
    if (searchResult == 127) {
        if (batch && !regressionRun) ClearBatchRegisters(*this);
        return TMoves<TMove>{};
    }
    // The heuristics a stored answer is described with are the root's, given back with it.
    if (!result.empty() && useStoredAnswer) root->m_nHeuristicsParams = root->CalcHeuristicsParams<false>();
    root = &runRoot.GiveBack();

    // Long problems go to the solved-problems store, unless the answer came from it or the
    // run was stopped (a multithreaded single-solution run that found its key is complete).
    if (!stored && root->m_nTaskPlies >= 13) {
        const bool oneSolution = (m_nSolutionMode & SM_ALL_SOLUTIONS) == 0;
        const bool stopped = m_nStopLevel.load() >= 3;
        if (!stopped || (m_nThreads > 1 && !result.empty() && oneSolution))
            StoreSolvedProblem(*this, *root, result, oneSolution, (uint64_t)elapsed);
    }

    // The node after the first key move.
    m_pBoardAfterKeyMove = nullptr;
    if (!result.empty()) {
        TChessboard local;
        TChessboard* child = root->MakeChildCopy(local);
        TMove key = result[0];
        if (child != &local && child->MakeWhiteMove<1, false, false>(key)) m_pBoardAfterKeyMove = child;
    }
    if (solvingTimeMs) *solvingTimeMs = (uint64_t)elapsed;

    // GUI runs end here, and so does the first run of a hybrid solve: its one-solution answer is
    // no verdict, and the brute-force run after it keeps the registers it filled. A mirrored
    // regression problem stays mirrored for that run. A first run ended by the time limit is the
    // hybrid solve's answer (no brute-force run follows): it writes its verdict, or the batch
    // output and the regression log would miss the problem.
    const bool timedOut = m_bStoppedOnTimeout || (stoppedOnTimeout && *stoppedOnTimeout);
    if ((!batch && !regressionRun) || (m_nHybridBruteForce == 1 && !timedOut)) {
        if (regressionRun && mirroredAtEntry) m_bMirrored = 1;
        RenameOwnAutoSaveFile();
        return result;
    }

    // Batch and regression runs drop the tablebase answers in memory (a failed look-up's
    // placeholder would hide the position from the next run) and write their verdict.
    TChessboard::CLiChess::ClearLichessCache();
    const std::string line = VerdictLine(*this, *root, result.m_vMoves, mirror, elapsed);
    if (regressionRun) {
        if ((!verdictCallback || verdictCallback(m_nId)) && !g_bBulkPastePending)
            WriteToRegressionTestsLog(line);
    } else {
        std::printf("%s", line.c_str());
        std::fflush(stdout);
        ClearBatchRegisters(*this);
    }
    RenameOwnAutoSaveFile();
    return result;
}

bool KeepsRegisterAtStart(const TProblem& problem)
{
    const auto* settings = static_cast<const TSolveSettingsOverride*>(problem.m_pSolveParams);
    return settings && settings->m_nClearRegister == 0;
}

bool SetsNoSpecialHeuristics(const TProblem& problem)
{
    const auto* settings = static_cast<const TSolveSettingsOverride*>(problem.m_pSolveParams);
    return settings && settings->m_nNoHeuristics > 0;
}

TMoves<TMove> TProblem::SolveBruteForce(unsigned long parentWindow, uint64_t* solvingTimeMs,
                                        bool useStoredAnswer,
                                        TSolutionAdditionalInfo* additionalInfo,
                                        uint64_t* pausedTimeMs, uint32_t requiredHeuristics,
                                        bool regressionRun, bool (*verdictCallback)(int),
                                        bool* /*Reserved*/, int16_t* progressThread,
                                        void (*boardChanged)(int))
{
    TMoves<TMove> result;
    // The modes set below carry the keep bit for the length of this solve only: a window's run
    // prepares no run of its own, so a bit left behind would make the next solve's preparation
    // keep this solve's mode instead of taking the one asked for.
    struct TDropKeepBit {
        TProblem& problem;
        ~TDropKeepBit() { problem.m_nSolutionMode = static_cast<unsigned char>(problem.m_nSolutionMode & ~SM_KEEP); }
    } const dropKeepBit{*this};
    const bool hybrid = g_bBruteForce >= 2 || (m_nOptions & PO_HYBRIDBRUTEFORCE);
    m_nHybridBruteForce = hybrid ? 1 : 0;
    bool flagTimeout = false;
    uint64_t firstRunMs = 0;

    // The hybrid run's first phase: heuristics, one solution. The modes carry the keep bit so
    // that a batch run's set-up (PrepareSolve) leaves them as set here; the multithreaded bit
    // follows the run's thread count.
    if (hybrid) {
        TSolveSettingsOverride first;
        first.m_nClearRegister = -1;
        first.m_nSafeMode = 1;
        m_nSolutionMode = SM_ONE_SOLUTION | SM_KEEP;
        m_pSolveParams = &first;
        try {
            result = Solve(parentWindow, &firstRunMs, useStoredAnswer, additionalInfo,
                           pausedTimeMs, 0, regressionRun, verdictCallback, &flagTimeout);
        } catch (...) {
            m_pSolveParams = nullptr;
            throw;
        }
        m_pSolveParams = nullptr;
        // The heuristics' doubtful mates prove nothing to the brute-force run.
        m_tempRegister.RemoveAllDoubtfulRegisters();
        g_bSolvingStoppedOnTimeout = flagTimeout;
        // A first run ended by the time limit is the answer.
        if (m_bStoppedOnTimeout || flagTimeout) {
            m_nHybridBruteForce = 0;
            if (solvingTimeMs) *solvingTimeMs = firstRunMs;
            return result;
        }
        m_nHybridBruteForce = 2;
    }

    // The brute-force run: no heuristics, all solutions, the register kept.
    const unsigned char fixedThreads = m_bFixedThreadCount;
    m_bFixedThreadCount = 1;
    m_bAllSolutionsDescription = 1;
    m_nSolutionMode = SM_ALL_SOLUTIONS | SM_KEEP;
    m_nRequestedSolutionMode = SM_ALL_SOLUTIONS;
    // The brute-force flags hold for this run alone; the values they had come back when it
    // returns and when it ends by an exception.
    TScopedValue<unsigned char> bruteForceFlag(m_bBruteForce, 1);
    TScopedValue<unsigned char> bruteForcePass(m_bBruteForcePass, 1);
    if (progressThread) *progressThread = -1;
    TSolveSettingsOverride brute;
    brute.m_nClearRegister = 0;
    brute.m_nSafeMode = 1;
    brute.m_nMultithreadingLevels = 2;
    brute.m_nSchedulerLevels = 0;
    brute.m_nThreads = INT64_MAX;
    brute.m_nNoHeuristics = 1;
    brute.m_nQuickerMateDepth = 2;
    m_pSolveParams = &brute;
    {
        // The window may be drawing the board: the problem counts as solved all along.
        const TPaintLock paint;
        TChessboard* root = GetChessboard();
        root->m_nSpecialHeuristics = 0;
        root->m_nHeuristicsParams = 0;
    }
    if (boardChanged) boardChanged(m_nId);
    uint64_t secondRunMs = 0;
    try {
        result = Solve(parentWindow, &secondRunMs, useStoredAnswer, additionalInfo, nullptr, 0,
                       regressionRun, verdictCallback, &flagTimeout);
    } catch (...) {
        m_pSolveParams = nullptr;
        m_bFixedThreadCount = fixedThreads;
        throw;
    }
    g_bSolvingStoppedOnTimeout = g_bSolvingStoppedOnTimeout || flagTimeout;
    m_pSolveParams = nullptr;
    m_bFixedThreadCount = fixedThreads;
    if (solvingTimeMs) *solvingTimeMs = firstRunMs + secondRunMs;
    return result;
}

void TProblem::LiChessCallDone(const char* key, char)
{
    if (!key) return;
    const char* end = std::strchr(key, '_');
    const std::string placement(key, end ? (std::size_t)(end - key) : std::strlen(key));
    TWaitingListLock lock;
    for (auto it = s_deqWaitingForLichess.begin(); it != s_deqWaitingForLichess.end(); ++it) {
        char fen[100];
        GetFENCodeFromBoard(fen, (*it)->GetChessboard()->m_arBoard);
        if (std::strncmp(fen, placement.c_str(), placement.size()) != 0) continue;
        --(*it)->m_nLichessPending;
        s_deqWaitingForLichess.erase(it);
        return;
    }
}

void TProblem::LeaveLichessWaitingList(const TProblem* problem)
{
    TWaitingListLock lock;
    std::erase(s_deqWaitingForLichess, problem);
}
