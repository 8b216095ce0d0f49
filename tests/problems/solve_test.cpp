// The solving driver: batch verdict lines, the time limit and its thread, stopping at the
// third solution, the mode text.

#include "chess/problems/solve.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "chess/problems/problem.h"
#include "chess/board/core/chess_types.h"
#include "chess/problems/problem_services.h"
#include "chess/registers/global/global_registers.h"
#include "chess/util/options.h"
#include "chess/util/program_log.h"
#include "chess/util/string_utils.h"
#include "problems/support/problem_test_support.h"
#include "search/support/mate_problem.h"

namespace {

// A #2 whose only key is Rc3-c8 (checked by an independent solver, see the keyed problems).
constexpr const char* kRookKeyFen = "7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1";

// Collects what a call writes to the standard output (through a temporary file).
template <class TCall>
std::string CapturedStdout(TCall call)
{
    std::fflush(stdout);
    FILE* sink = std::tmpfile();
    {
        // Puts the standard output back also when the call throws.
        struct TRedirect {
            int saved;
            explicit TRedirect(FILE* to) : saved(dup(fileno(stdout))) { dup2(fileno(to), fileno(stdout)); }
            ~TRedirect()
            {
                std::fflush(stdout);
                dup2(saved, fileno(stdout));
                close(saved);
            }
        } redirect(sink);
        call();
    }
    std::string text;
    std::rewind(sink);
    for (int c; (c = std::fgetc(sink)) != EOF;) text += (char)c;
    std::fclose(sink);
    return text;
}

struct TBatchRun {
    TMoves<TMove> keys;
    std::string out;
};

TBatchRun SolveInBatch(TProblem& problem)
{
    TBatchRun run;
    run.out = CapturedStdout([&] {
        run.keys = problem.Solve(0, nullptr, false, nullptr, nullptr, 0, false, nullptr, nullptr);
    });
    return run;
}

// The search's progress lines end in a carriage return; the verdict is the one whole line.
std::string VerdictOf(const std::string& out)
{
    const std::size_t cr = out.rfind('\r');
    return cr == std::string::npos ? out : out.substr(cr + 1);
}

TEST(SolvingDriver, BatchSolvePrintsOneVerdictLine)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, kRookKeyFen, 2));
    problem.m_nId = 7;
    const TBatchRun run = SolveInBatch(problem);
    ASSERT_EQ(run.keys.size(), 1u);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
    EXPECT_TRUE(std::regex_match(VerdictOf(run.out),
                                 std::regex(R"(\[SnglSolution, 1thrd\(s\)\] Prob\.#7 M0 Rc3-c8 \(\d+ msec\)\.\n)")))
        << run.out;
    // The node after the key move is kept for the window.
    ASSERT_NE(problem.m_pBoardAfterKeyMove, nullptr);
    EXPECT_EQ(problem.m_pBoardAfterKeyMove->m_arBoard[58], problem.GetChessboard()->m_arBoard[18]);
    EXPECT_EQ(problem.m_bIdle.load(), 1);
    EXPECT_EQ(problem.m_bInSolve, 0);
}

// The search's progress lines go to the program log, at most one a second, and to the
// terminal only with verbose output.
// Each solve starts without the sea snake's turn-back maps and only-after moves of the one
// before; the second moves stay until a new choice replaces them.
TEST(SolvingDriver, PreparingASolveEmptiesTheSeaSnakeMapsOfTheRunBefore)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "k7/8/2K5/8/8/8/8/7R w - - 0 1", 2));
    problem.m_seaSnakeTurnBackMaps[10][20].Insert(30);
    problem.m_seaSnakeOnlyAfter.insert(TMove{7, 15, 0, 0});
    problem.m_seaSnakeSecondMoves.insert(TMove{18, 26, 0, 0});
    problem.PrepareSolve(0);
    EXPECT_TRUE(problem.m_seaSnakeTurnBackMaps.empty());
    EXPECT_TRUE(problem.m_seaSnakeOnlyAfter.empty());
    EXPECT_EQ(problem.m_seaSnakeSecondMoves.size(), 1u);
}

TEST(SolvingDriver, ProgressLinesGoToTheLogUnlessVerbose)
{
    char dir[] = "/tmp/tarnwick_progress_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::wstring savedLog = g_sChessGUILogFileName;
    g_sChessGUILogFileName = string2wstring(std::string(dir) + "/ravivOvE.log");
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, kRookKeyFen, 2));
    TChessboard* board = problem.GetChessboard();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // past a line logged earlier
    EXPECT_EQ(CapturedStdout([&] {
                  DisplayProgressInfo(board, nullptr);
                  DisplayProgressInfo(board, nullptr);
              }),
              "");
    std::ifstream in(std::string(dir) + "/ravivOvE.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find(": Pass "), std::string::npos) << log;
    EXPECT_EQ(log.find('\r'), std::string::npos);
    TChessboard::bOptionVerbose = true;
    EXPECT_EQ(CapturedStdout([&] { DisplayProgressInfo(board, nullptr); }).rfind("Pass ", 0), 0u);
    TChessboard::bOptionVerbose = false;
    g_sChessGUILogFileName = savedLog;
    std::filesystem::remove_all(dir);
}

// The progress line's marks: the heuristics word, then the temporary register's entries and,
// in parentheses, those of its main table and solved subproblems.
TEST(SolvingDriver, ProgressLineMarksTheHeuristicsAndTheRegistersEntries)
{
    const struct {
        uint32_t heuristics, subproblems, main, doubtful;
        const char* marks;
    } cases[] = {{0, 0, 0, 0, ", "}, {0x10, 0, 0, 0, "SH:10h, "}, {0, 3, 2, 1, ",TR:6(5), "}, {0x10, 3, 2, 1, "SH:10h,TR:6(5), "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marks);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, kRookKeyFen, 2));
        TChessboard* board = problem.GetChessboard();
        board->m_nSpecialHeuristics = c.heuristics;
        problem.m_tempRegister.m_nSubproblemElements = c.subproblems;
        problem.m_tempRegister.m_nElementsCount = c.main;
        problem.m_tempRegister.m_nDoubtfulCount = c.doubtful;
        std::string line;
        GetProgressInfo(board, line);
        const std::string head = "Pass " + std::to_string(board->m_byMode) + c.marks;
        EXPECT_EQ(line.rfind(head, 0), 0u) << line;
        problem.m_tempRegister.m_nSubproblemElements = problem.m_tempRegister.m_nElementsCount = 0;
        problem.m_tempRegister.m_nDoubtfulCount = 0;
    }
}

// The progress line names the moves that led to the searched node's parent: the move that
// made the node itself is not written. Root, Bd1-e2, Ng7-e6: only the first move is named,
// with the plies left after it plus one as its number.
TEST(SolvingDriver, ProgressLineNamesTheMovesUpToTheNodesParent)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, kRookKeyFen, 2));
    TChessboard* root = problem.GetChessboard();
    ASSERT_TRUE((root->FillKingInfo<false, false>(false)));
    TChessboard firstLocal, replyLocal;
    TChessboard* first = root->MakeChildCopy(firstLocal);
    TMove bishop{3, 12, 0, 0};
    ASSERT_TRUE((first->MakeWhiteMove<1, false, false>(bishop)));
    TChessboard* reply = first->MakeChildCopy(replyLocal);
    TMove knight{54, 44, 0, 0};
    ASSERT_GT((reply->MakeBlackMove<1, false, false>(knight, false)), 0);
    std::string line;
    GetProgressInfo(reply, line);
    EXPECT_NE(line.find(", 3. Bd1-e2, "), std::string::npos) << line;
    EXPECT_EQ(line.find("Ng7"), std::string::npos) << line;
    GetProgressInfo(first, line);
    EXPECT_EQ(line.find("Bd1"), std::string::npos) << line;
}

// A path of 120 moves makes a line longer than a kilobyte: every move is named, and the
// percentage and the node count still end it. The bishop and the knight walk to and fro.
TEST(SolvingDriver, ALongPathKeepsThePercentageAndTheNodeCountAtTheEndOfTheProgressLine)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, kRookKeyFen, 70));
    TChessboard* root = problem.GetChessboard();
    ASSERT_TRUE((root->FillKingInfo<false, false>(false)));
    problem.m_nNodesAnalyzed = 123456789;
    const TMove bishop[] = {{3, 12, 0, 0}, {12, 3, 0, 0}};   // Bd1-e2, Be2-d1
    const TMove knight[] = {{54, 44, 0, 0}, {44, 54, 0, 0}};  // Ng7-e6, Ne6-g7
    std::vector<TChessboard> locals(121);
    TChessboard* node = root;
    for (int i = 0; i < 121; ++i) {
        TChessboard* next = node->MakeChildCopy(locals[i]);
        TMove move = i % 2 == 0 ? bishop[(i / 2) % 2] : knight[(i / 2) % 2];
        if (i % 2 == 0)
            ASSERT_TRUE((next->MakeWhiteMove<1, false, false>(move))) << i;
        else
            ASSERT_GT((next->MakeBlackMove<1, false, false>(move, false)), 0) << i;
        node = next;
    }
    std::string line;
    GetProgressInfo(node, line);
    EXPECT_GT(line.size(), 1024u);
    EXPECT_EQ(line.rfind("Pass ", 0), 0u) << line;
    std::size_t separators = 0;
    for (std::size_t at = line.find(", "); at != std::string::npos; at = line.find(", ", at + 1)) ++separators;
    EXPECT_EQ(separators, 1u + 120u) << line;  // after the pass and after each move
    const std::string tail = "0.0% 123456789             \r";
    ASSERT_GT(line.size(), tail.size());
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
}

TEST(SolvingDriver, VerdictAgainstTheStoredAnswer)
{
    struct TCase {
        const char* name;
        const char* answer;
        bool bulkPaste;
        const char* expected;
    } const cases[] = {
        {"same", "c3-c8", false, R"(\[SnglSolution, 1thrd\(s\)\] Test #3 M0 ok \(\d+ msec\)\.\n)"},
        {"differs", "d1-c2", false,
         // Each list is the moves' debug listing: a leading line break, squares only.
         "\\[SnglSolution, 1thrd\\(s\\)\\] Test #3 M0 failed:\n\tfound:\n\n1\\. c3-c8\n\tshould be:\n\n1\\. d1-c2\n"},
        // A bulk-paste candidate is solved on the current problem, whose answer is not the
        // candidate's: the line lists the keys found.
        {"bulk paste", "d1-c2", true, R"(\[SnglSolution, 1thrd\(s\)\] Prob\.#3 M0 Rc3-c8 \(\d+ msec\)\.\n)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool bulkPaste = g_bBulkPastePending;
        g_bBulkPastePending = c.bulkPaste;
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, kRookKeyFen, 2));
        problem.m_nId = 3;
        problem.m_nOptions |= PO_HASANSWER;
        TMove answer;
        answer.FromString(c.answer, true);
        problem.m_answer = {answer};
        const TBatchRun run = SolveInBatch(problem);
        g_bBulkPastePending = bulkPaste;
        EXPECT_TRUE(std::regex_match(VerdictOf(run.out), std::regex(c.expected))) << run.out;
    }
}

// Four pieces mate on the back rank; the problem asks to stop at the third solution.
TEST(SolvingDriver, StopsAtTheThirdSolution)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "6k1/5ppp/8/8/8/8/8/RRRQ2K1 w - - 0 1", 1));
    problem.m_nOptions |= PO_ALLSOLUTIONS | PO_STOPON3SOL;
    const TBatchRun run = SolveInBatch(problem);
    EXPECT_EQ(run.keys.size(), 3u) << run.out;
    EXPECT_EQ(problem.m_nSolutionMode & SM_ALL_SOLUTIONS, SM_ALL_SOLUTIONS);
    EXPECT_NE(VerdictOf(run.out).find("[AllSolutions, 1thrd(s)]"), std::string::npos) << run.out;
}

// The opening position as a mate in eight: far too deep to finish, so only the limit ends it.
TEST(SolvingDriver, TimeLimitStopsALongRun)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(
        problem, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 8));
    const int32_t saved = TChessboard::nSolveMaxSeconds;
    TChessboard::nSolveMaxSeconds = 1;
    bool stoppedOnTimeout = false;
    const auto start = std::chrono::steady_clock::now();
    TMoves<TMove> keys;
    const std::string out = CapturedStdout([&] {
        keys = problem.Solve(0, nullptr, false, nullptr, nullptr, 0, false, nullptr,
                             &stoppedOnTimeout);
    });
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    TChessboard::nSolveMaxSeconds = saved;
    EXPECT_TRUE(stoppedOnTimeout);
    EXPECT_EQ(problem.m_bStoppedOnTimeout.load(), 1);
    EXPECT_TRUE(keys.empty());
    EXPECT_LT(seconds, 5.0);  // the limit is looked at once a second
    EXPECT_NE(VerdictOf(out).find("No solution"), std::string::npos);
}

// The thread alone: a search paused for all threads is not stopped; one that returned is not
// stopped afterwards; the limit -1 is never reached.
TEST(SolvingDriver, TimeOutThreadRules)
{
    TProblem problem;
    const int32_t saved = TChessboard::nSolveMaxSeconds;
    struct TCase {
        const char* name;
        int32_t limit;
        bool paused;
        bool stops;
    } const cases[] = {
        {"limit_reached", 1, false, true},
        {"paused", 1, true, false},
        {"no_limit", -1, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard::nSolveMaxSeconds = c.limit;
        problem.m_bStopRequested = 0;
        problem.m_bStoppedOnTimeout = 0;
        if (c.paused) problem.PauseAllThreads();
        else problem.UnpauseAllThreads();
        std::atomic<unsigned char> done{0};
        std::mutex mutex;
        std::condition_variable_any wake;
        bool flag = false;
        std::thread watch(ThreadStopSolveOnTimeOut, &problem, &done, false, &flag,
                          &wake, &mutex);
        std::this_thread::sleep_for(std::chrono::milliseconds(2300));
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = 1;
            wake.notify_all();
        }
        watch.join();
        EXPECT_EQ(flag, c.stops);
        EXPECT_EQ(problem.m_nStopLevel.load() == 3, c.stops);
    }
    TChessboard::nSolveMaxSeconds = saved;
}

// A solve gives the temporary register the slot count of the problem's stipulation, also when
// the register was emptied before it: a mate in two, which its search does not size, and a mate
// in eight that ends before any search (a mirror-only problem outside a regression run).
TEST(SolvingDriver, ASolveSizesTheRegisterForItsStipulation)
{
    const bool clearOnStart = g_bClearRegisterOnStartSolving;
    g_bClearRegisterOnStartSolving = false;
    struct TCase {
        const char* name;
        const char* fen;
        int moves;
        uint32_t options;
        uint32_t buckets;
    } const cases[] = {
        {"mate_in_two", kRookKeyFen, 2, 0, 16384},
        {"mirror_only_mate_in_eight", kRookKeyFen, 8, PO_MIRRORONLY, 524288},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, c.moves));
        problem.m_nOptions |= c.options;
        problem.m_tempRegister.clear(0);
        ASSERT_EQ(problem.m_tempRegister.m_table.m_nBuckets, 0u);
        problem.Solve(1, nullptr, false, nullptr, nullptr, 0, false, nullptr, nullptr);
        EXPECT_EQ(problem.m_tempRegister.m_table.m_nBuckets, c.buckets);
        EXPECT_EQ(problem.m_tempRegister.m_nSubregisterBuckets.load(), c.buckets);
    }
    g_bClearRegisterOnStartSolving = clearOnStart;
}

TEST(SolvingDriver, MirrorOnlyProblemIsNotSolvedOutsideRegressionRuns)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, kRookKeyFen, 2));
    problem.m_nOptions |= PO_MIRRORONLY;
    const TMoves<TMove> keys =
        problem.Solve(1, nullptr, false, nullptr, nullptr, 0, false, nullptr, nullptr);
    EXPECT_TRUE(keys.empty());
}

// A single-threaded solve whose search runs several passes (with heuristics, relaxed, without
// them) reports the time of the whole run, not of its last pass. (A mate in seven from the
// matetrack list, key Ng2-h4.)
TEST(SolvingDriver, SolvingTimeCoversEveryPass)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "2N3B1/2p3pK/1Pp2k2/2R3b1/b1ppp3/6P1/2p3N1/8 w - - 0 1", 7));
    problem.m_nOptThreads = 1;
    uint64_t reportedMs = 0;
    TMoves<TMove> keys;
    const auto start = std::chrono::steady_clock::now();
    CapturedStdout([&] {
        keys = problem.Solve(0, &reportedMs, false, nullptr, nullptr, 0, false, nullptr, nullptr);
    });
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(test_support::KeyMoveText(*problem.GetChessboard(), keys[0]), "Ng2-h4");
    EXPECT_LE((double)reportedMs, wallMs + 1);
    EXPECT_GE((double)reportedMs, 0.9 * wallMs - 20) << wallMs;
}

// The problem's THREADS option makes the run search with the key-move pool: the verdict names
// the threads, the keys are those of one thread; the third solution still stops it (a worker
// already past its check may add one more).
TEST(SolvingDriver, ThreadsOfTheProblemSolveWithThePool)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, kRookKeyFen, 2));
    problem.m_nId = 7;
    problem.m_nOptThreads = 4;
    const TBatchRun run = SolveInBatch(problem);
    EXPECT_TRUE(std::regex_match(VerdictOf(run.out),
                                 std::regex(R"(\[SnglSolution, 4thrd\(s\)\] Prob\.#7 M0 Rc3-c8 \(\d+ msec\)\.\n)")))
        << run.out;

    TProblem rooks;
    ASSERT_TRUE(test_support::SetUpMateProblem(rooks, "6k1/5ppp/8/8/8/8/8/RRRQ2K1 w - - 0 1", 1));
    rooks.m_nOptions |= PO_ALLSOLUTIONS | PO_STOPON3SOL;
    rooks.m_nOptThreads = 3;
    const TBatchRun three = SolveInBatch(rooks);
    EXPECT_GE(three.keys.size(), 3u) << three.out;
    EXPECT_LE(three.keys.size(), 4u) << three.out;
}

// A required heuristic that the root lacks ends the run without a search and without a verdict;
// the mask holds only for the run.
TEST(SolvingDriver, RequiredHeuristicsMissingGiveNoResult)
{
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 3));
        problem.m_nOptThreads = (signed char)threads;
        TMoves<TMove> keys;
        const std::string out = CapturedStdout([&] {
            keys = problem.Solve(0, nullptr, false, nullptr, nullptr, TChessboard::SH_ZUGZWANG,
                                 false, nullptr, nullptr);
        });
        EXPECT_TRUE(keys.empty());
        EXPECT_EQ(VerdictOf(out).find("Prob.#"), std::string::npos) << out;
        EXPECT_EQ(problem.m_nRequiredHeuristics, 0u);
    }
}

// With the stored answer asked for, a single solution the solved-problems store keeps for a
// task at least as long answers without a search, with its date and time.
TEST(SolvingDriver, StoredSingleSolutionAnswersWithoutASearch)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, kRookKeyFen, 2));
    unsigned char* record = problem.m_solvedProblemsRegister.m_solvedProblem;
    const uint16_t plies = 3;
    std::memcpy(record, &plies, 2);
    record[2] = 1;
    const int32_t date = 20240131, time = 235959, ms = 1234, keys = 1;
    std::memcpy(record + 4, &date, 4);
    std::memcpy(record + 8, &time, 4);
    std::memcpy(record + 12, &ms, 4);
    std::memcpy(record + 20, &keys, 4);
    record[24] = 3;   // d1: the stored key differs from the search's, so it shows where it came from
    record[25] = 10;  // c2
    record[26] = 0;
    TSolutionAdditionalInfo info;
    const TMoves<TMove> found = problem.Solve(1, nullptr, true, &info, nullptr, 0, false, nullptr, nullptr);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].from, 3);
    EXPECT_EQ(found[0].to, 10);
    EXPECT_EQ(info.m_nDate, date);
    EXPECT_EQ(info.m_nTime, time);
    EXPECT_EQ(info.m_nSolvingTimeMs, ms);
    EXPECT_EQ(info.m_nRevision, PROGRAM_REVISION);
}

// A 48-byte solved-problem file whose single key is no move of the position (a square off the
// board, a start on the black king's square or an empty one, a promotion to a king) is never
// played: the store refuses it and the search finds the real key.
class StoredAnswerFromFile : public TempDirTest {
protected:
    // The 48-byte record of the #2 (3 plies) with a single solution of one key.
    static std::string SingleKeyRecord(unsigned char from, unsigned char to, unsigned char promotion)
    {
        std::string record(48, '\0');
        record[0] = 3;                               // plies
        record[2] = 1;                               // a single solution
        record[16] = (char)0x11, record[17] = 0x04;  // marker 1041
        record[20] = 1;                              // one key
        record[24] = (char)from, record[25] = (char)to, record[26] = (char)promotion;
        return record;
    }
    // The keys of the #2 solved with the stored answer asked for, its problem file holding bytes.
    static TMoves<TMove> SolveWithProblemFile(const std::string& bytes)
    {
        std::filesystem::create_directories("SolvedProblemsDB");
        TProblem problem;
        if (!test_support::SetUpMateProblem(problem, kRookKeyFen, 2)) {
            ADD_FAILURE() << "the problem could not be set up";
            return {};
        }
        TChessboardRegister<false>& store = problem.m_solvedProblemsRegister;
        store.UpdateMainBoard(problem.GetChessboard()->m_arBoard, nullptr);
        WriteFileBytes(store.m_strProblemDBFilename, bytes);
        store.LoadProblemAndSubproblemDBData();
        return problem.Solve(1, nullptr, true, nullptr, nullptr, 0, false, nullptr, nullptr);
    }
};

TEST_F(StoredAnswerFromFile, AStoredKeyThatIsNoMoveIsNeverPlayed)
{
    const struct {
        const char* name;
        unsigned char from, to, promotion;
    } cases[] = {{"from off the board", 255, 58, 0},
                 {"to off the board", 18, 255, 0},
                 {"from the black king's square", 63, 0, 0},
                 {"from an empty square", 0, 9, 0},
                 {"promotion to a king", 18, 58, PT_KING}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TMoves<TMove> found = SolveWithProblemFile(SingleKeyRecord(c.from, c.to, c.promotion));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0], (TMove{18, 58, 0, 0}));  // Rc3-c8
    }
}

// A solved-problem file whose full record's key list cannot be read whole (cut short, a count
// no file holds, or a listed move off the board) answers with its single solution, Bd1-c2, never with the keys that
// arrived: the full record would otherwise claim the problem has fewer keys, or none.
TEST_F(StoredAnswerFromFile, AFullRecordWithoutItsWholeListNeverAnswers)
{
    const struct {
        const char* name;
        int32_t count;
        int movesWritten;
        unsigned char to;  // of the moves written, Rc3 to it
    } cases[] = {{"no move of two", 2, 0, 58},           {"one move of two", 2, 1, 58},
                 {"a count beyond any list", 5000, 1, 58}, {"a negative count", -1, 1, 58},
                 {"a listed move off the board", 1, 1, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string record = SingleKeyRecord(3, 10, 0);  // Bd1-c2
        record[3] = 1;                                   // and a full record
        std::memcpy(record.data() + 44, &c.count, 4);
        for (int i = 0; i < c.movesWritten; ++i) record += std::string{18, (char)c.to, 0, 0};
        const TMoves<TMove> found = SolveWithProblemFile(record);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0], (TMove{3, 10, 0, 0}));
    }
}

// Long problems (13 plies or more) go to the solved-problems store; shorter ones do not.
TEST(SolvingDriver, OnlyLongSolvedProblemsAreStored)
{
    const struct {
        int moves;
        uint16_t storedPlies;
    } cases[] = {{6, 0}, {7, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moves);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, "k7/8/1K6/8/8/8/8/2R5 w - - 0 1", c.moves));
        const TMoves<TMove> found = problem.Solve(1, nullptr, false, nullptr, nullptr, 0, false, nullptr, nullptr);
        ASSERT_FALSE(found.empty());
        const unsigned char* record = problem.m_solvedProblemsRegister.m_solvedProblem;
        uint16_t plies = 0;
        std::memcpy(&plies, record, 2);
        EXPECT_EQ(plies, c.storedPlies);
        if (c.storedPlies == 0) continue;
        EXPECT_EQ(record[24], found[0].from);
        EXPECT_EQ(record[25], found[0].to);
    }
}

// A run on one thread whose pass with heuristics finds no key, with the pass without them not
// allowed, has proven nothing: the store gets no "no key" record, also when an earlier run of
// the problem ran its pass without heuristics.
TEST(SolvingDriver, ARunThatRanOnlyItsHeuristicsPassStoresNoMissingKey)
{
    for (const bool passTwoBefore : {false, true}) {
        SCOPED_TRACE(passTwoBefore ? "an earlier run ran the pass without heuristics" : "first run");
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/8/8/3k4/8/8/8/KR6 w - - 0 1", 7));
        problem.m_nOptThreads = 1;
        problem.m_nOptions |= PO_DONTRUNPASSTWO;
        problem.PrepareSolve(0);
        ASSERT_EQ(problem.m_nThreads, 1);
        problem.m_bForceSchedulerSwitch = passTwoBefore ? 1 : 0;
        const TMoves<TMove> found = problem.Solve(1, nullptr, false, nullptr, nullptr, 0, false, nullptr, nullptr);
        ASSERT_TRUE(found.empty());
        uint16_t plies = 0;
        std::memcpy(&plies, problem.m_solvedProblemsRegister.m_solvedProblem, 2);
        EXPECT_EQ(plies, 0);
    }
}

// The working sort indications: those made from the variants (in name order, mirrored when the
// problem is solved as its mirror image) come before the stored ones.
TEST(SolvingDriver, SortIndicationsFromVariantsComeFirst)
{
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, kRookKeyFen, 2));
        TVariant main(wszMainVariant[1]);
        main.m_vecMoves.emplace_back(TMove{18, 58, 0, 0}, "Rc3-c8", L"");
        TVariant other(L"Other");
        other.m_vecMoves.emplace_back(TMove{3, 39, 0, 0}, "Bd1-h5", L"");
        problem.m_variants[main.m_wstrName] = main;
        problem.m_variants[other.m_wstrName] = other;
        problem.m_sortIndications.FromString("1.Bd1-f3");
        problem.m_nOptions |= PO_USEVARIANTSASSORTINDICATIONS;
        problem.m_bMirrored = mirrored ? 1 : 0;
        problem.Solve(1, nullptr, false, nullptr, nullptr, 0, false, nullptr, nullptr);
        const auto& first = problem.m_sortIndications2.m_mapIndications[1];
        ASSERT_EQ(first.size(), 3u);
        // "Main variant" sorts before "Other"; the stored indication comes last.
        EXPECT_EQ(first[0].m_cTo, mirrored ? 61 : 58);
        EXPECT_EQ(first[1].m_cTo, mirrored ? 32 : 39);
        EXPECT_EQ(first[2].m_cTo, 21);
        EXPECT_EQ(problem.m_bIdle.load(), 1);
    }
}

// A tablebase answer releases the problem waiting for its position, and only that one; a
// destroyed problem leaves the waiting list.
TEST(SolvingDriver, TablebaseAnswerReleasesTheProblemOfItsPosition)
{
    auto waiting = std::make_unique<TProblem>();
    TProblem other;
    ASSERT_TRUE(test_support::SetUpMateProblem(*waiting, kRookKeyFen, 8));
    ASSERT_TRUE(test_support::SetUpMateProblem(other, "k7/8/1K6/8/8/8/8/2R5 w - - 0 1", 8));
    for (TProblem* problem : {&other, waiting.get()}) {
        TProblem::s_deqWaitingForLichess.push_back(problem);
        ++problem->m_nLichessPending;
    }
    TProblem::LiChessCallDone("7k/6n1/7K/8/8/2R5/8/3B4_w_-_-_0_1", 1);
    EXPECT_EQ(waiting->m_nLichessPending.load(), 0);
    EXPECT_EQ(other.m_nLichessPending.load(), 1);
    ASSERT_EQ(TProblem::s_deqWaitingForLichess.size(), 1u);
    EXPECT_EQ(TProblem::s_deqWaitingForLichess.front(), &other);

    TProblem::s_deqWaitingForLichess.push_back(waiting.get());
    waiting.reset();
    ASSERT_EQ(TProblem::s_deqWaitingForLichess.size(), 1u);
    TProblem::LeaveLichessWaitingList(&other);
    EXPECT_TRUE(TProblem::s_deqWaitingForLichess.empty());
}

// The question for another thread count, whatever the answer: the search that follows is
// asked for the heuristics again, as the first one was (the user's request to choose them
// holds for the whole run, and the window answers the repeated call with the choice already
// made), and the request is used up by it; an accepted request keeps the thread count it
// replaced. The #8 on four threads, all solutions, asks for more threads after its root
// ordering (it has eight men: a miniature would not ask); the repeated search's call ends the
// run.
int s_nHeuristicsCalls = 0;
int s_nThreadQuestions = 0;
int s_nThreadAnswer = 0;
// The problem solved, and its multithreading levels as the repeated search's root found them.
const TProblem* s_pThreadQuestionProblem = nullptr;
uint8_t s_nLevelsOfTheRepeatedSearch = 255;

// The message boxes of the run: the thread-count question is counted and answered with
// s_nThreadAnswer, any other box with 1.
int AnswerThreadQuestion(unsigned long, const std::wstring& text, const std::wstring&, unsigned int)
{
    if (text.rfind(L"Engine wants to force a different number of threads", 0) != 0) return 1;
    ++s_nThreadQuestions;
    return s_nThreadAnswer;
}

TEST(SolvingDriver, TheSearchAfterTheThreadCountQuestionIsAskedForTheHeuristicsAgain)
{
    const bool prompt = g_bOptionPromptHeuristicsSelection;
    const uint8_t levels = TChessboard::nOptionMultithreadingLevels;
    g_bOptionPromptHeuristicsSelection = false;
    TChessboard::nOptionMultithreadingLevels = 3;
    // The answer, the problem's threads, and whether an earlier run of the problem asked: a
    // request made before does not keep this run from asking. An accepted request runs the
    // search again as a multithreaded problem's, with the multithreading levels of one: a
    // multithreaded problem keeps the count it replaced, one solved on one thread is set up
    // afresh for the count asked for and has none (so it numbers its threads from none).
    struct TCase {
        int answer;
        unsigned char threads;
        bool askedBefore;
        unsigned replacedCount;
        uint8_t levelsOfTheRepeatedSearch;
    } const cases[] = {{6, 4, false, 4, 3}, {7, 4, false, 0, 3}, {7, 1, true, 0, 0}, {6, 1, false, 0, 3}};
    for (const TCase& c : cases) {
        const int answer = c.answer;
        SCOPED_TRACE(answer);
        SCOPED_TRACE((int)c.threads);
        SCOPED_TRACE(c.askedBefore);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, "k7/n1RN4/8/1B6/K7/4n3/P7/8 w - - 0 1", 8));
        problem.m_nId = 5;
        problem.m_nRequestedSolutionMode = SM_ALL_SOLUTIONS;
        problem.m_nRequestedThreads = c.threads;
        problem.PrepareSolve(0);
        problem.m_bThreadsRequested = c.askedBefore ? 1 : 0;
        EXPECT_EQ(problem.GetOrigNumOfThreads(), 0u) << "no thread count forced yet";
        s_nHeuristicsCalls = s_nThreadQuestions = 0;
        s_nThreadAnswer = answer;
        s_pThreadQuestionProblem = &problem;
        s_nLevelsOfTheRepeatedSearch = 255;
        g_problemMessages.m_pfnMessageBox = AnswerThreadQuestion;
        // The first call confirms; the second, the repeated search's, ends the run.
        problem.m_pfnHeuristicsDialogCallback = [](TChessboard*, unsigned char, TMove*) {
            if (++s_nHeuristicsCalls == 1) return 1;
            s_nLevelsOfTheRepeatedSearch = s_pThreadQuestionProblem->m_nMultithreadingLevels;
            return 0;
        };
        g_bOptionPromptHeuristicsSelectionTmpOverride = true;
        problem.Solve(1, nullptr, false, nullptr, nullptr, 0, false, nullptr, nullptr);
        g_problemMessages.m_pfnMessageBox = nullptr;
        EXPECT_EQ(s_nThreadQuestions, 1);
        EXPECT_EQ(problem.GetOrigNumOfThreads(), c.replacedCount);
        EXPECT_EQ(s_nHeuristicsCalls, 2);
        EXPECT_EQ((int)s_nLevelsOfTheRepeatedSearch, (int)c.levelsOfTheRepeatedSearch);
        if (answer == 6) EXPECT_GE((int)problem.m_nThreads, 2);
        EXPECT_FALSE(g_bOptionPromptHeuristicsSelectionTmpOverride);
    }
    g_bOptionPromptHeuristicsSelection = prompt;
    TChessboard::nOptionMultithreadingLevels = levels;
}

// When the thread-count question is answered No the run's solving time starts again with the
// repeated search: the search that asked is not counted (it is held up here for half a second
// before it asks). An accepted request goes on counting.
constexpr int kHeldUpMs = 500;

TEST(SolvingDriver, ASearchWhoseThreadRequestIsDeclinedIsNoSolvingTime)
{
    const bool prompt = g_bOptionPromptHeuristicsSelection;
    g_bOptionPromptHeuristicsSelection = false;
    for (const int answer : {7, 6}) {
        SCOPED_TRACE(answer);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, "k7/n1RN4/8/1B6/K7/4n3/P7/8 w - - 0 1", 8));
        problem.m_nRequestedSolutionMode = SM_ALL_SOLUTIONS;
        problem.m_nRequestedThreads = 4;
        problem.PrepareSolve(0);
        s_nHeuristicsCalls = s_nThreadQuestions = 0;
        s_nThreadAnswer = answer;
        g_problemMessages.m_pfnMessageBox = AnswerThreadQuestion;
        problem.m_pfnHeuristicsDialogCallback = [](TChessboard*, unsigned char, TMove*) {
            if (++s_nHeuristicsCalls != 1) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(kHeldUpMs));
            return 1;
        };
        g_bOptionPromptHeuristicsSelectionTmpOverride = true;
        uint64_t solvingMs = 0;
        const auto before = std::chrono::steady_clock::now();
        problem.Solve(1, &solvingMs, false, nullptr, nullptr, 0, false, nullptr, nullptr);
        const auto wholeMs = (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - before)
                                 .count();
        g_problemMessages.m_pfnMessageBox = nullptr;
        ASSERT_EQ(s_nThreadQuestions, 1);
        // Declined: at most the call's time after the hold-up (1 ms for the clocks' rounding).
        if (answer == 7) EXPECT_LE(solvingMs + kHeldUpMs, wholeMs + 1);
        else EXPECT_GE(solvingMs, (uint64_t)kHeldUpMs);
    }
    g_bOptionPromptHeuristicsSelection = prompt;
}

// The engine's switches give a solve's mode and multithreading levels when neither the caller
// nor the problem names them: all solutions on request, and the switch's levels only for a run
// on more than one thread.
TEST(SolvingDriver, TheEngineSwitchesGiveTheDefaultModeAndLevels)
{
    struct TCase {
        bool allSolutions;
        uint8_t levels;
        unsigned char threads;
        unsigned char mode, expectedLevels;
    } const cases[] = {
        {false, 0, 1, SM_ONE_SOLUTION, 0},
        {true, 0, 1, SM_ALL_SOLUTIONS, 0},
        {true, 3, 2, SM_ALL_SOLUTIONS | SM_MULTITHREADED, 3},
        {false, 3, 1, SM_ONE_SOLUTION, 0},
        {false, 0, 2, SM_ONE_SOLUTION | SM_MULTITHREADED, g_nOptionMultithreadingLevels},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.allSolutions << " " << (int)c.levels << " " << (int)c.threads);
        TChessboard::bOptionAllSolutions = c.allSolutions;
        TChessboard::nOptionMultithreadingLevels = c.levels;
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, "k7/8/1K6/8/8/8/8/7R w - - 0 1", 2));
        problem.m_nRequestedThreads = c.threads;
        problem.PrepareSolve(0);
        EXPECT_EQ(problem.m_nSolutionMode, c.mode);
        EXPECT_EQ(problem.m_nMultithreadingLevels, c.expectedLevels);
    }
    TChessboard::bOptionAllSolutions = false;
    TChessboard::nOptionMultithreadingLevels = 0;
}

// A type whose load failed is recorded as failed; a solve that changes the precalculated-data
// quota to another non-zero value tries such types again, one that keeps it or sets it to 0
// (a problem without precalculated data) does not.
TEST(SolvingDriver, ANewQuotaForgetsTheTypesThatFailedToLoad)
{
    TGlobalRegisters registry;
    TGlobalRegisters* const published = g_globalRegisters;
    const uint64_t savedQuota = g_nMaxMemForPrecalculatedData;
    g_globalRegisters = &registry;
    const uint64_t failed = 2 * 0x1234;  // a type no one looks up here
    struct TCase {
        const char* name;
        int32_t globRegMB;
        bool noGlobReg;
        bool forgotten;
    } const cases[] = {
        {"another_quota", 64, false, true},
        {"the_same_quota", 64, false, false},
        {"no_precalculated_data", 64, true, false},
    };
    g_nMaxMemForPrecalculatedData = 32ull << 20;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        registry.m_mapRegisters[failed] = nullptr;
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, kRookKeyFen, 2));
        problem.m_nOptGlobRegMB = c.globRegMB;
        if (c.noGlobReg) problem.m_nOptions |= PO_NOGLOBREG;
        SolveInBatch(problem);
        EXPECT_EQ(registry.IsKnown(failed), !c.forgotten);
    }
    g_nMaxMemForPrecalculatedData = savedQuota;
    g_globalRegisters = published;
}

// Every run starts the register's emptying from its shallowest positions and credits only the
// nodes it analysed itself; a position that cost no node is no credit.
TEST(SolvingDriver, EachRunStartsItsOwnEmptyingAndNodeCredits)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, kRookKeyFen, 2));
    unsigned char earlier[64] = {};
    earlier[0] = 0x81;
    earlier[63] = 0x41;
    problem.RegisterNodesAnalyzed(9, earlier, 0, 0, 500);
    ASSERT_TRUE(problem.UpdateNodesAnalyzed<0>(9, earlier, 0, 0));
    g_nLastRemovedNMoversLevel = 21;
    SolveInBatch(problem);
    EXPECT_EQ(g_nLastRemovedNMoversLevel, 0);
    EXPECT_FALSE(problem.UpdateNodesAnalyzed<0>(9, earlier, 0, 0));
    problem.RegisterNodesAnalyzed(9, earlier, 0, 0, 0);
    EXPECT_FALSE(problem.UpdateNodesAnalyzed<0>(9, earlier, 0, 0));
}

// What an earlier run left in the problem for the search is gone when the next run's search
// starts (the board-change notice comes just before it): the time-dependent relaxations met, the
// scheduler switched off, the level threads' extra ids, the pool's adapted thread count (which
// would keep this run's pool from adapting its count), the pool's marks of a relaxation stopped
// by the first solution and of its last key move handed out (which lets a run on one thread
// split its deep nodes in pass two), the run flag; the run is marked started.
struct TSearchStateAtStart {
    std::size_t relaxations;
    unsigned char disableScheduler;
    int16_t nextExtraId;
    unsigned char threadCountAdapted;
    unsigned char relaxationStopped;
    unsigned char lastKeyMove;
    unsigned char runStarted;
    unsigned char runFlag;
};
TSearchStateAtStart s_atSearchStart;

TEST(SolvingDriver, ARunStartsWithoutTheSearchStateOfTheRunBefore)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, kRookKeyFen, 2));
    problem.AddTimeDependentRelaxation(0x40, 7);
    problem.m_nDisableScheduler = 1;
    ASSERT_EQ(problem.m_additionalThreads.getNewId(8), 12);
    problem.m_bThreadCountAdapted = 1;
    problem.m_bStopRelaxingHeuristics = 1;
    problem.m_bSchedulerSwitched = 1;
    problem.m_bRunFlag = 1;
    problem.m_pfnBoardChangedCallback = [](TProblem* p, unsigned char) {
        s_atSearchStart.relaxations = p->m_setTimeDependentRelaxations.size();
        s_atSearchStart.disableScheduler = p->m_nDisableScheduler.load();
        s_atSearchStart.nextExtraId = p->m_additionalThreads.getNewId(8);
        p->m_additionalThreads.releaseId(s_atSearchStart.nextExtraId);
        s_atSearchStart.threadCountAdapted = p->m_bThreadCountAdapted;
        s_atSearchStart.relaxationStopped = p->m_bStopRelaxingHeuristics.load();
        s_atSearchStart.lastKeyMove = p->m_bSchedulerSwitched.load();
        s_atSearchStart.runStarted = p->m_bRunStarted;
        s_atSearchStart.runFlag = p->m_bRunFlag;
    };
    s_atSearchStart = {99, 99, 0, 99, 99, 99, 0, 99};
    SolveInBatch(problem);
    EXPECT_EQ(s_atSearchStart.relaxations, 0u);
    EXPECT_EQ(s_atSearchStart.disableScheduler, 0);
    EXPECT_EQ(s_atSearchStart.nextExtraId, 12) << "no id of the run before is in use";
    EXPECT_EQ(s_atSearchStart.threadCountAdapted, 0);
    EXPECT_EQ(s_atSearchStart.relaxationStopped, 0);
    EXPECT_EQ(s_atSearchStart.lastKeyMove, 0);
    EXPECT_EQ(s_atSearchStart.runStarted, 1);
    EXPECT_EQ(s_atSearchStart.runFlag, 0);
    // A relaxation the earlier run met counts again when this run meets it.
    const uint64_t passes = problem.m_nRelaxationPasses.load();
    problem.AddTimeDependentRelaxation(0x40, 7);
    EXPECT_EQ(problem.m_nRelaxationPasses.load(), passes + 1);
}

// A hybrid brute-force solve in batch (as a bulk paste runs one): its first run, heuristics and
// one solution, writes no verdict, and its doubtful mates are gone before the brute-force run,
// whose one verdict names every key. Four pieces mate on the back rank.
TProblem* s_pHybrid = nullptr;
int s_nHybridStarts = 0;
bool s_bDoubtfulLeft = true;

TEST(SolvingDriver, AHybridBatchSolveWritesOneVerdictWithEveryKey)
{
    const unsigned char bruteForce = g_bBruteForce.exchange(2);
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "6k1/5ppp/8/8/8/8/8/RRRQ2K1 w - - 0 1", 1));
    problem.m_nId = 3;
    s_pHybrid = &problem;
    s_nHybridStarts = 0;
    s_bDoubtfulLeft = true;
    // Each run tells the board change at its start: the first one leaves a doubtful mate as
    // the heuristics' search would.
    problem.m_pfnBoardChangedCallback = [](TProblem* p, unsigned char) {
        if (++s_nHybridStarts != 1) return;
        unsigned char board[64] = {};
        board[6] = 0x81;
        board[62] = 0x41;
        p->m_tempRegister.InsertDoubtful<false, 0>(3, board, TChessboard::SH_FINDFORCEDMATE, 1, true);
    };
    std::string out;
    TMoves<TMove> keys;
    out = CapturedStdout([&] {
        keys = problem.SolveBruteForce(0, nullptr, false, nullptr, nullptr, 0, false, nullptr, nullptr,
                                       nullptr, [](int) {
                                           s_bDoubtfulLeft = !s_pHybrid->m_tempRegister.m_mapDoubtfulRegisters.empty();
                                       });
    });
    g_bBruteForce = bruteForce;
    EXPECT_EQ(s_nHybridStarts, 2);
    EXPECT_FALSE(s_bDoubtfulLeft);
    EXPECT_EQ(keys.size(), 4u);
    const std::string verdict = VerdictOf(out);
    EXPECT_EQ(std::count(verdict.begin(), verdict.end(), '\n'), 1) << out;
    EXPECT_TRUE(std::regex_match(
        verdict, std::regex(R"(\[AllSolutions, [\d^]+thrd\(s\)\] Prob\.#3 M0 (([RQ][abcd]1-[abcd]8)(, )?){4} \(\d+ msec\)\.\n)")))
        << out;
}

// The brute-force run holds both brute-force flags for its search alone (the hook runs as its
// search starts): afterwards they have the values they had before, also when the run ends by
// an exception (here the window's board-change notice throws at the start of the search).
unsigned char s_seenBruteForce[2];

TEST(SolvingDriver, TheBruteForceFlagsHoldForTheBruteForceRunAndComeBackAfterIt)
{
    const unsigned char bruteForce = g_bBruteForce.exchange(1);
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "the run throws" : "the run returns");
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, "6k1/5ppp/8/8/8/8/8/RRRQ2K1 w - - 0 1", 1));
        problem.m_nId = 4;
        const unsigned char before = throws ? 1 : 0;
        problem.m_bBruteForce = before;
        problem.m_bBruteForcePass = before;
        s_seenBruteForce[0] = s_seenBruteForce[1] = 0;
        if (throws)
            problem.m_pfnBoardChangedCallback = [](TProblem*, unsigned char) { throw std::runtime_error("notice"); };
        static TProblem* s_pProblem;
        s_pProblem = &problem;
        auto solve = [&] {
            (void)CapturedStdout([&] {
                problem.SolveBruteForce(0, nullptr, false, nullptr, nullptr, 0, false, nullptr, nullptr, nullptr,
                                        [](int) {
                                            s_seenBruteForce[0] = s_pProblem->m_bBruteForce;
                                            s_seenBruteForce[1] = s_pProblem->m_bBruteForcePass;
                                        });
            });
        };
        if (throws) EXPECT_THROW(solve(), std::runtime_error);
        else solve();
        EXPECT_EQ(s_seenBruteForce[0], 1);
        EXPECT_EQ(s_seenBruteForce[1], 1);
        EXPECT_EQ(problem.m_bBruteForce, before);
        EXPECT_EQ(problem.m_bBruteForcePass, before);
    }
    g_bBruteForce = bruteForce;
}

// A brute-force or hybrid solve from the window leaves no mode of its own behind: the next
// solve's preparation takes the mode asked for (the window asks for one solution here).
TEST(SolvingDriver, TheNextSolveAfterABruteForceSolveTakesTheModeAskedFor)
{
    for (const unsigned char kind : {1, 2}) {
        SCOPED_TRACE(kind == 1 ? "brute force" : "hybrid");
        const unsigned char bruteForce = g_bBruteForce.exchange(kind);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, "6k1/5ppp/8/8/8/8/8/RRRQ2K1 w - - 0 1", 1));
        problem.m_nRequestedSolutionMode = SM_ONE_SOLUTION;
        problem.PrepareSolve(0);
        const TMoves<TMove> keys =
            problem.SolveBruteForce(1, nullptr, false, nullptr, nullptr, 0, false, nullptr, nullptr, nullptr, nullptr);
        g_bBruteForce = bruteForce;
        EXPECT_EQ(keys.size(), 4u);
        problem.m_nRequestedSolutionMode = SM_ONE_SOLUTION;
        problem.PrepareSolve(0);
        EXPECT_EQ(problem.m_nSolutionMode & (SM_ONE_SOLUTION | SM_ALL_SOLUTIONS), SM_ONE_SOLUTION);
    }
}

TEST(SolvingDriver, ModeDescription)
{
    EXPECT_EQ(GetModeDescription(1, 4, 1), "SnglSolution, 4thrd(s)");
    EXPECT_EQ(GetModeDescription(6, 4, 2), "AllSolutions, 4^2thrd(s)");
    EXPECT_EQ(GetModeDescription(3, 12, 0), "12thrd(s)");
}

}  // namespace
