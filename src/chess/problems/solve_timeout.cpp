// Beside the search: the per-solve time limit and the console progress lines.
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "chess/board/core/chessboard.h"
#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/problems/solve.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/program_log.h"

int32_t TChessboard::nSolveMaxSeconds = -1;
uint8_t TChessboard::nOptionThreads = 1;
bool TChessboard::bOptionAllSolutions = false;
uint8_t TChessboard::nOptionMultithreadingLevels = 0;

namespace {

uint64_t NowMs()
{
    return (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool PausedForAllThreads(const TProblem& problem)
{
    return problem.m_nStopLevel.load(std::memory_order_relaxed) == 1 &&
           problem.m_shStopThread.load(std::memory_order_relaxed) == TProblem::ALL_THREADS;
}

}  // namespace

void ThreadStopSolveOnTimeOut(TProblem* problemToWatch, std::atomic<unsigned char>* done,
                              bool hasParentWindow, bool* stoppedOnTimeout,
                              std::condition_variable_any* wake, std::mutex* wakeMutex)
{
    TProblem& problem = *problemToWatch;
    // The caller's flag starts clear.
    if (stoppedOnTimeout) *stoppedOnTimeout = false;
    const uint64_t start = NowMs();
    // Before the first wait a GUI run counts as timed out, a batch run does not.
    bool waitRanOut = hasParentWindow;
    uint64_t elapsed = 0;
    // Once a second, or when the search has returned.
    for (;;) {
        // The limit is an unsigned number of seconds: -1 is never reached.
        const uint64_t limit =
            (uint64_t)(uint32_t)TChessboard::nSolveMaxSeconds * 1000 + g_nHeurDlgOpenMSec.load();
        elapsed = NowMs() - start;
        if (elapsed > limit && !PausedForAllThreads(problem)) break;
        if (done->load()) break;
        // A user's stop that came while the search was clearing its stop block stands.
        if (problem.m_bStopRequested && problem.m_nStopLevel.load() < 3) problem.StopAllThreads();
        std::unique_lock<std::mutex> lock(*wakeMutex);
        waitRanOut = !wake->wait_for(lock, std::chrono::seconds(1), [done] { return done->load() != 0; });
    }
    // The stop, only when the limit ran out during a wait.
    const uint64_t limit =
        (uint64_t)(uint32_t)TChessboard::nSolveMaxSeconds * 1000 + g_nHeurDlgOpenMSec.load();
    if (!waitRanOut || elapsed <= limit || done->load()) return;
    if (stoppedOnTimeout) *stoppedOnTimeout = true;
    problem.m_bStoppedOnTimeout = 1;
    problem.m_bStopRequested = 1;
    problem.StopAllThreads();
}

void TProblem::SolveTimerProc()
{
    const int seconds = ++g_bNonGUICurrentProblemSolvingTime;
    std::fprintf(stderr, "%d%s... %d sec(s)...     \r", g_nNonGUICurrentProblemNo.load(),
                 g_bNonGUICurrentProblemIsMirror ? "(m)" : "", seconds);
}

double TChessboard::GetProgress() const
{
    if (!m_pProblem) return 0;
    return (double)std::bit_cast<float>(m_pProblem->m_nProgress.load()) / 100;
}

void GetProgressInfo(const TChessboard* board, std::string& out)
{
    out.clear();
    if (!board || !board->m_pProblem) return;
    const TProblem& problem = *board->m_pProblem;

    // The moves of the path, from the node's parent up to the root: the move that made the
    // node itself is not named.
    struct TStep {
        TMove move;
        unsigned char piece;
        int number;
        bool capture;
    };
    std::vector<TStep> steps;
    for (const TChessboard* node = board->m_pParent;
         node && node->m_pParent && node->m_nPliesLeft != node->m_nTaskPlies;
         node = node->m_pParent) {
        const TMove& move = node->m_lastMove;
        const TChessboard& parent = *node->m_pParent;
        const unsigned char piece = node->m_arBoard[move.to] & 0x3F;
        const bool enPassant = (piece & PT_MASK) == PT_PAWN && (move.from & 7) != (move.to & 7) &&
                               parent.m_arBoard[move.to] == 0;
        steps.push_back({move, piece, node->m_nPliesLeft + 1,
                         (parent.m_arBoard[move.to] != 0 && !move.IsNull()) || enPassant});
    }

    // From the root down, every other move numbered.
    const int task = board->m_nTaskPlies;
    const std::size_t most = task <= 40 ? 24 : task <= 80 ? 48 : task <= 140 ? 144 : 288;
    std::string moves;
    std::size_t written = 0;
    for (auto it = steps.rbegin(); it != steps.rend() && written < most; ++it) {
        char text[16];
        it->move.GetMoveDescription(text, it->piece, it->capture);
        if (!*text) continue;
        if (written % 2 == 0) moves += std::to_string(it->number) + ". ";
        moves += text;
        moves += ", ";
        ++written;
    }

    // The heuristics mark and the line.
    char mark[64] = "";
    int markLength = 0;
    if (board->m_nSpecialHeuristics)
        markLength = std::snprintf(mark, sizeof mark, "SH:%xh", board->m_nSpecialHeuristics);
    // The temporary register's entries: all of them, and those of its main table and its
    // solved subproblems (the doubtful sub-registers' left out).
    const TAggregatedTemporaryChessboardRegister& reg = problem.m_tempRegister;
    const uint32_t proven = reg.m_nSubproblemElements.load() + reg.m_nElementsCount.load();
    const uint32_t entries = proven + reg.m_nDoubtfulCount.load();
    if (entries != 0)
        std::snprintf(mark + markLength, sizeof mark - (size_t)markLength, ",TR:%u(%u)", entries, proven);
    // The percentage as the search stored it (a float). The moves are put in between as they
    // are: a long path (some 100 moves of a task of up to 140 plies) outgrows any fixed buffer,
    // and a line cut there would lose the percentage and the node count at its end.
    const float progress = (float)(board->GetProgress() * 100);
    char head[96], tail[128];
    std::snprintf(head, sizeof head, "Pass %d%s, ", board->m_byMode, mark);
    std::snprintf(tail, sizeof tail, "%0.1f%% %ld             \r", (double)progress,
                  (long)problem.m_nNodesAnalyzed.load());
    out = head + moves + tail;
}

// The progress line goes to the program log, at most once a second, and to the terminal only
// with verbose output (off in this program). The window's own jobs never come here: they
// show their progress in the window. The runs that do are the window's batch runs (a bulk
// paste, a script, a regression test), which nobody follows on a terminal: the program is
// mostly started without one, and a line on every progress point would be lost there. The
// log keeps what a long batch run went through, at a rate that does not flood it.
void DisplayProgressInfo(TChessboard* board, TChessboard*)
{
    if (!board) return;
    if (board->m_pStack) SetLastProgressCallbackThreadInfo(&board->GetThreadInfo());
    std::string line;
    GetProgressInfo(board, line);
    if (line.empty()) return;
    if (TChessboard::bOptionVerbose) std::fputs(line.c_str(), stdout);
    static std::atomic<int64_t> s_nLastLoggedMs{INT64_MIN / 2};
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    int64_t last = s_nLastLoggedMs.load();
    if (now - last < 1000 || !s_nLastLoggedMs.compare_exchange_strong(last, now)) return;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    WriteLog("%s", line.c_str());
}
