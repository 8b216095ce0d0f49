// The root's special returns and passes, next-move requests at the root, the restart of a
// white node after an unwinding, repetitions through a real white level, and the white-level
// companions (promotion captures, the sweeping-rook test, the one-colour proof).

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "chess/search/mate_search/mate_search_impl.h"
#include "search/support/brute_force_mate.h"
#include "search/support/mate_problem.h"
#include "search/support/prepared_node.h"

namespace {

using B = TChessboard;

struct TRootCall {
    signed char result = 0;
    TMoves<TMove> solutions;
};

// Calls the root on the problem's board as the solving driver does, after `prepare` had its
// say on the prepared root.
template <class Prepare>
TRootCall CallRoot(TProblem& problem, int moves, bool mayRequestThreads, bool setUpOnly,
                   Prepare prepare)
{
    TChessboard& root = *problem.GetChessboard();
    const int plies = 2 * moves - 1;
    root.PrepareFindMate(plies, false, nullptr);
    problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
    TRootCall call;
    prepare(root, call.solutions);
    call.result = root.FindMate<false>(plies, &call.solutions, false, mayRequestThreads, false,
                                       setUpOnly, true, 1);
    return call;
}

TEST(MateSearchRoot, SpecialReturns)
{
    const char* fen = "8/8/8/8/R5K1/8/6k1/8 w - - 0 1";
    struct TCase {
        const char* name;
        int moves;
        bool mayRequestThreads, setUpOnly;
        uint32_t required;
        bool marked;  // bit 0x20 of the root's first state word
        int listed;   // moves already in the solution list
        signed char result;
        bool belowOwnRoot = false;  // a root two plies below the problem's own
    } const cases[] = {
        {"required_heuristic_missing", 4, false, false, B::SH_KEEPKINGONTHEEDGE, false, 0, 127},
        // Under four plies the root neither orders nor hands back: the mate in two is searched
        // (there is none).
        {"required_heuristic_missing_short", 2, false, false, B::SH_KEEPKINGONTHEEDGE, false, 0, 0},
        {"set_up_only", 4, false, true, 0, false, 0, -1},
        {"four_solutions_listed", 7, true, false, 0, true, 4, -4},
        // Below the own root the required heuristics hand nothing back: the root is searched
        // and its mate in four found, where 127 would read as no mate to its caller.
        {"required_heuristic_missing_below", 4, false, false, B::SH_KEEPKINGONTHEEDGE, false, 0, 1, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, fen, c.moves));
        problem.m_nRequiredHeuristics = c.required;
        const TRootCall call = CallRoot(problem, c.moves, c.mayRequestThreads, c.setUpOnly,
                                        [&](TChessboard& root, TMoves<TMove>& list) {
                                            if (c.marked) root.m_wState |= 0x20;
                                            if (c.belowOwnRoot) root.m_nTaskPlies += 2;
                                            for (int i = 0; i < c.listed; ++i)
                                                list.push_back(TMove{(unsigned char)i, 8, 0, 0});
                                        });
        EXPECT_EQ(call.result, c.result);
    }
}

// The request for more threads: the root ordering marks key moves that leave Black a single
// answer; two or more of them in a task of 14 plies or more ask once for that many threads.
TEST(MateSearchRoot, ThreadRequest)
{
    const TMove single{1, 2, 0x80, 3}, noCount{1, 3, 0x80, 0}, plain{1, 4, 0, 5};
    struct TCase {
        const char* name;
        std::vector<TMove> moves;
        uint16_t plies;
        bool mayRequest, miniature, askedBefore;
        int threads;
    } const cases[] = {
        {"two_single_answers", {single, plain, single}, 15, true, false, false, 2},
        {"one_single_answer", {single, plain, noCount}, 15, true, false, false, 0},
        {"short_task", {single, single}, 13, true, false, false, 0},
        {"not_allowed", {single, single}, 15, false, false, false, 0},
        {"miniature", {single, single}, 15, true, true, false, 0},
        {"asked_before", {single, single}, 15, true, false, true, 0},
        {"at_most_127", std::vector<TMove>(200, single), 15, true, false, false, 127},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mate_search::ThreadRequest(c.moves.data(), (unsigned)c.moves.size(), c.plies,
                                             c.mayRequest, c.miniature, c.askedBefore),
                  c.threads);
    }
}

// The pass byte of the root at each key move reported to the window.
std::vector<int> s_passes;
void RecordPass(TChessboard* node, TChessboard*)
{
    if (!node->m_pParent) s_passes.push_back(node->m_byMode);
}

// A mate in two solved as a mate in three: the quick pass proves the mate in two. With a heuristics word set by hand the other key
// moves stay open under it (their white nodes take a heuristic candidate set), so the heuristic
// pass and then the plain pass follow; without heuristics the passes after the quick pass
// decide every key move in pass 1 and pass 2 does not run.
TEST(MateSearchRoot, PassOrder)
{
    struct TCase {
        const char* name;
        uint32_t heuristics;
        std::vector<int> passes;  // the passes seen, in order
        unsigned char passTwoBegun;
    } const cases[] = {
        {"with_heuristics", B::SH_KEYWHITEFIGURE, {0, 1, 2}, 1},
        {"without_heuristics", 0, {0, 1}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/3K4/k7/3p4/8/8/1Q6/8 w - - 0 1", 3));
        TChessboard& root = *problem.GetChessboard();
        root.PrepareFindMate(5, false, nullptr);
        problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
        root.m_nSpecialHeuristics = c.heuristics;
        s_passes.clear();
        TChessboard::ProgressCallback = RecordPass;
        TMoves<TMove> solutions;
        // The first pass is 0: the caller did not have the register emptied.
        EXPECT_EQ(root.FindMate<false>(5, &solutions, false, true, false, false, false, 1), 1);
        TChessboard::ProgressCallback = nullptr;
        std::vector<int> distinct;
        for (int p : s_passes)
            if (distinct.empty() || distinct.back() != p) distinct.push_back(p);
        EXPECT_EQ(distinct, c.passes);
        EXPECT_FALSE(solutions.empty());
        EXPECT_EQ(problem.m_bForceSchedulerSwitch, c.passTwoBegun);
    }
}

// The root's own bookkeeping of its key moves: every key move of the passes with and without
// heuristics counts for the progress, also one the zugzwang heuristic leaves open (no
// zugzwang map is registered, so every key move of pass 1 stays open), and the per-ply index
// of the root holds the key move searched.
TEST(MateSearchRoot, EveryKeyMoveCountsForTheProgressAndItsIndexIsKept)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/3K4/k7/3p4/8/8/1Q6/8 w - - 0 1", 3));
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(5, false, nullptr);
    problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
    problem.m_nOptions |= PO_DONTRELAXHEURISTICS;
    root.m_nSpecialHeuristics = B::SH_ZUGZWANG;
    s_passes.clear();
    TChessboard::ProgressCallback = RecordPass;
    TMoves<TMove> solutions;
    EXPECT_EQ(root.FindMate<false>(5, &solutions, false, true, false, false, false, 1), 1);
    TChessboard::ProgressCallback = nullptr;
    // Pass 1 leaves every key move open, so only pass 2 reports to the window.
    ASSERT_NE(std::find(s_passes.begin(), s_passes.end(), 2), s_passes.end());
    EXPECT_EQ(std::find(s_passes.begin(), s_passes.end(), 1), s_passes.end());
    const uint64_t keys = problem.m_nKeyMoves;
    ASSERT_GT(keys, 1u);
    EXPECT_EQ(problem.m_nKeyMovesSearched.load(), 2 * keys);
    const TThreadInfo& info = root.GetThreadInfo();
    EXPECT_EQ(info.m_arCurMoveIndex[5], keys - 1);
    EXPECT_EQ(info.m_arCurMoveIndex2[5], keys - 1);
    // A second solve of the problem counts from zero: its progress ends at 100 %, not past it.
    root.m_nSpecialHeuristics = B::SH_ZUGZWANG;
    solutions.clear();
    EXPECT_EQ(root.FindMate<false>(5, &solutions, false, true, false, false, false, 1), 1);
    EXPECT_EQ(problem.m_nKeyMovesSearched.load(), 2 * keys);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(problem.m_nProgress.load()), 100.0f);
}

// A search from a position reached by moves on the board keeps the thread record, but its own
// root still takes the options that keep the heuristics and skip pass two.
TEST(MateSearchRoot, TheAuxiliarySearchTakesTheRootsOptions)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/3K4/k7/3p4/8/8/1Q6/8 w - - 0 1", 3));
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(5, false, nullptr);
    TThreadInfo& info = root.GetThreadInfo();
    info.Init<false>(true);
    ASSERT_EQ(info.m_bRelaxAllowed, 1);
    ASSERT_EQ(info.m_bPassTwoAllowed, 1);
    problem.m_bAuxMate = 1;
    problem.m_nOptions |= PO_DONTRELAXHEURISTICS | PO_DONTRUNPASSTWO;
    TMoves<TMove> solutions;
    root.FindMate<false>(5, &solutions, false, false, false, false, false, 1);
    EXPECT_EQ(info.m_bRelaxAllowed, 0);
    EXPECT_EQ(info.m_bPassTwoAllowed, 0);
}

// A search below the task's root (a best-defence or auxiliary search, a solution's
// verification) starts without the DLFU fallback that the last relaxation step switched on.
TEST(MateSearchRoot, ASearchBelowTheRootStartsWithoutTheDlfuFallback)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/3K4/k7/3p4/8/8/1Q6/8 w - - 0 1", 3));
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(7, false, nullptr);
    root.m_nPliesLeft = 5;
    TThreadInfo& info = root.GetThreadInfo();
    info.m_bDLFURelaxed = 1;
    TMoves<TMove> solutions;
    EXPECT_EQ(root.FindMate<false>(5, &solutions, false, false, false, true, false, 1), -1);
    EXPECT_EQ(info.m_bDLFURelaxed, 0);
}

// The words the key moves of the heuristic passes are searched with, as the window sees them:
// the root's word, the word the thread record keeps as the loop's start word, and the
// preliminary flag.
struct TWordsSeen {
    uint32_t word, start;
    uint8_t preliminary;
    bool operator==(const TWordsSeen&) const = default;
};
std::vector<TWordsSeen> s_words;
void RecordWords(TChessboard* node, TChessboard*)
{
    if (node->m_pParent || node->m_byMode != 1) return;
    const TThreadInfo& info = node->GetThreadInfo();
    const TWordsSeen seen{node->m_nSpecialHeuristics, info.m_nOriginalSHWord, info.m_bFFMExtraBit};
    if (s_words.empty() || !(s_words.back() == seen)) s_words.push_back(seen);
}

// The thread record keeps the word the key-move loop starts with, also on one thread. A
// preliminary forced-mate pass runs with the king kept within the extended edge in place of
// the edge heuristic; the first relaxation ends it and the next pass runs with the word the
// root was given. The auxiliary search keeps the thread record's forced-mate settings, as the
// set-up of a long task leaves them.
TEST(MateSearchRoot, TheLoopStartsWithTheWordTheRootSaved)
{
    constexpr uint32_t FFM = B::SH_FINDFORCEDMATE, EDGE = B::SH_KEEPKINGONTHEEDGE,
                       WITHIN = B::SH_KEEPKINGWITHINEXTEDGE;
    struct TCase {
        const char* name;
        const char* fen;
        int moves;
        uint32_t word;
        bool preliminary;
        std::vector<TWordsSeen> seen;
    } const cases[] = {
        {"plain_heuristic", "8/3K4/k7/3p4/8/8/1Q6/8 w - - 0 1", 3, B::SH_KEYWHITEFIGURE, false,
         {{B::SH_KEYWHITEFIGURE, B::SH_KEYWHITEFIGURE, 0}}},
        {"preliminary_forced_mate", "7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", 3, FFM | EDGE, true,
         {{FFM | WITHIN, FFM | EDGE, 1}, {FFM | EDGE, FFM | EDGE, 0}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, c.moves));
        problem.m_bAuxMate = c.preliminary;
        s_words.clear();
        TChessboard::ProgressCallback = RecordWords;
        const TRootCall call = CallRoot(problem, c.moves, false, false, [&](TChessboard& root, TMoves<TMove>&) {
            TThreadInfo& info = root.GetThreadInfo();
            root.m_nSpecialHeuristics = c.word;
            root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();
            info.m_bFFMExtraBit = c.preliminary;
            info.m_cFFMOtherHeuristics = -1;
        });
        TChessboard::ProgressCallback = nullptr;
        EXPECT_EQ(call.result, 1);
        ASSERT_GE(s_words.size(), c.seen.size());
        for (size_t i = 0; i < c.seen.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(s_words[i].word, c.seen[i].word);
            EXPECT_EQ(s_words[i].start, c.seen[i].start);
            EXPECT_EQ(s_words[i].preliminary, c.seen[i].preliminary);
        }
    }
}

// A next-move request placed after the third key move of the plain pass: with the re-queue
// setting 1 that key move changes places with the next one, which is searched at once; the
// key move itself keeps its result, since its search had ended whole before the request came,
// and is not searched again. The keys are those of an undisturbed solve.
TProblem* s_pRequested = nullptr;
int s_nRootReports = 0;
std::vector<TMove> s_searched;
void RequestNextMove(TChessboard* node, TChessboard*)
{
    if (node->m_pParent || node->m_byMode != 2) return;
    s_searched.push_back(node->GetThreadInfo().m_keyMove);
    if (++s_nRootReports != 3) return;
    test_support::PlaceNextMoveRequest(*s_pRequested, node->m_nPliesLeft);
}

// A next-move request placed for a level two plies above the root, after its first key move:
// the root is not that level, so it ends at once with nothing found and leaves the request
// for its owner.
void RequestNextMoveAbove(TChessboard* node, TChessboard*)
{
    if (node->m_pParent || node->m_byMode != 2 || ++s_nRootReports != 1) return;
    test_support::PlaceNextMoveRequest(*s_pRequested, (uint16_t)(node->m_nPliesLeft + 2));
}

TEST(MateSearchRoot, ANextMoveRequestForALevelAboveEndsTheRoot)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/8/8/8/8/8/1R6/k1K5 w - - 0 1", 5));
    s_pRequested = &problem;
    s_nRootReports = 0;
    TChessboard::ProgressCallback = RequestNextMoveAbove;
    const TRootCall call = CallRoot(problem, 5, false, false, [](TChessboard&, TMoves<TMove>&) {});
    TChessboard::ProgressCallback = nullptr;
    EXPECT_EQ(call.result, 0);
    EXPECT_EQ(s_nRootReports, 1);
    EXPECT_EQ(problem.m_nStopLevel.load(), 2);
}

TEST(MateSearchRoot, NextMoveRequestRequeuesTheKeyMove)
{
    const char* fen = "8/8/8/8/8/8/1R6/k1K5 w - - 0 1";
    TProblem undisturbed;
    ASSERT_TRUE(test_support::SetUpMateProblem(undisturbed, fen, 5));
    const std::set<std::string> expected = test_support::FindKeyMoves(undisturbed, 5);
    ASSERT_FALSE(expected.empty());

    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, fen, 5));
    s_pRequested = &problem;
    s_nRootReports = 0;
    s_searched.clear();
    TChessboard::ProgressCallback = RequestNextMove;
    const std::set<std::string> keys = test_support::FindKeyMoves(problem, 5);
    TChessboard::ProgressCallback = nullptr;
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(problem.m_nStopLevel.load(), 0);
    // The key move reported third in the plain pass is not searched again.
    ASSERT_GE(s_searched.size(), 4u);
    EXPECT_EQ(std::count(s_searched.begin(), s_searched.end(), s_searched[2]), 1);
}

// The end signal (the callback with no text) closes every search that asks for it: with the
// first key move of the list, or with the null move when no key move is left, here because a
// mate in one has only White's checks for key moves and White has none. The window clears its
// preview of the solutions found on it.
struct TEndSignal {
    static inline std::vector<std::pair<TMove, bool>> calls;  // the move, with a text or not
    static void Callback(TMove move, const char* text, int32_t, const wchar_t*)
    {
        calls.emplace_back(move, text != nullptr);
    }
};

TEST(MateSearchRoot, TheEndSignalClosesTheSearchAlsoWithoutKeyMoves)
{
    struct TCase {
        const char* fen;
        int moves;
        bool keys;
    };
    for (const TCase& c : {TCase{"7k/8/6K1/8/8/8/8/1Q6 w - - 0 1", 1, true},
                           TCase{"7k/8/8/8/8/8/8/K7 w - - 0 1", 1, false}}) {
        SCOPED_TRACE(c.fen);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, c.moves));
        problem.m_pfnPartialSolutionCallback = &TEndSignal::Callback;
        TEndSignal::calls.clear();
        const TRootCall call =
            CallRoot(problem, c.moves, false, false, [](TChessboard&, TMoves<TMove>&) {});
        EXPECT_EQ(call.result, c.keys ? 1 : 0);
        ASSERT_FALSE(TEndSignal::calls.empty());
        const auto& [move, text] = TEndSignal::calls.back();
        EXPECT_FALSE(text);
        EXPECT_EQ(move.IsNull(), !c.keys);
        EXPECT_EQ(TEndSignal::calls.size(), c.keys ? call.solutions.size() + 1 : 1u);
    }
}

// The problem's solved positions go into the register when the root is asked to clear it, also
// when the register is kept (the option to empty it at the start of a solve is off).
TEST(MateSearchRoot, TheSolvedPositionsGoIntoAKeptRegister)
{
    const bool option = g_bClearRegisterOnStartSolving;
    g_bClearRegisterOnStartSolving = false;
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/8/8/8/8/8/1R6/k1K5 w - - 0 1", 3));
    problem.m_tempRegister.SetBucketCount(16384);
    TChessboard& root = *problem.GetChessboard();
    // A position the search never meets: the rook on b3 instead of b2.
    TChessboard solved = root;
    solved.m_arBoard[9] = 0;
    solved.m_arBoard[17] = WR;
    problem.AddToSolvedPositions(&solved, 5);
    root.PrepareFindMate(5, false, nullptr);
    TMoves<TMove> solutions;
    root.FindMate<false>(5, &solutions, false, false, true, false, false, 1);
    g_bClearRegisterOnStartSolving = option;
    EXPECT_EQ(problem.m_tempRegister.IsMate(5, solved.m_arBoard, 0, 0), TR_MATE);
}

// Plays the moves (from, to) in turn on the node stack from the root; returns the last node.
TChessboard* PlayLine(TChessboard& root, const std::vector<std::pair<int, int>>& line)
{
    TChessboard* node = &root;
    bool white = true;
    for (const auto& [from, to] : line) {
        TChessboard local;
        TChessboard* child = node->MakeChildCopy(local);
        TMove move{(unsigned char)from, (unsigned char)to, 0, 0};
        const bool made = white ? child->MakeWhiteMove<0, false, false>(move) != 0
                                : child->MakeBlackMove<0, false, false>(move, false) != 0;
        EXPECT_TRUE(made) << from << "-" << to;
        node = child;
        white = !white;
    }
    return node;
}

// The shuffle position: White's king a1 walled in by its pawn a2 (b2 is covered by the black
// pawn a3) against a lone black king h8. Prepared as a mate in `moves` with the register sized
// and the thread record set up as the root does; the line is then played from the root.
TChessboard* ShuffleLine(TProblem& problem, int moves, const std::vector<std::pair<int, int>>& line)
{
    return PlayLine(test_support::PreparedRoot(problem, "7k/8/8/8/8/p7/P7/K7 w - - 0 1", 2 * moves - 1), line);
}

// White's king shuffles a1-b1-a1 while Black's king shuffles h8-g8-h8: at the node that repeats
// the root, White's only move repeats the position after the root's first move. The white
// level returns -3, raises its repetition mark to that position's plies and stores no no-mate.
TEST(MateSearchWhiteLevel, RepetitionThroughTheWhiteLevel)
{
    TProblem problem;
    TChessboard* node = ShuffleLine(problem, 5, {{0, 1}, {63, 62}, {1, 0}, {62, 63}});
    TThreadInfo& info = node->GetThreadInfo();
    ASSERT_EQ(node->m_nPliesLeft, 5);
    // The heuristic pass without safe mode: repetitions are booked without exact accounting.
    node->m_byMode = 1;
    problem.m_bSafeMode = 0;
    EXPECT_EQ((node->FindMate_WhiteMoves<false, 0, false>(true)), -3);
    EXPECT_EQ(mate_search::RepetitionMark(info, 5), 9);
    EXPECT_NE(problem.m_tempRegister.IsMate(5, node->m_arBoard, 0, 0), TR_NO_MATE);
}

// The probe instance (the one the reply counting searches with) searches its node whatever
// the register holds for it, where the search's own instance takes the register's answer: the
// shuffle position, which White cannot mate, planted as mated.
TEST(MateSearchWhiteLevel, TheProbeInstanceSearchesPastTheRegister)
{
    for (bool probe : {false, true}) {
        SCOPED_TRACE(probe ? "probe" : "search");
        TProblem problem;
        TChessboard* node = ShuffleLine(problem, 10, {{0, 1}, {63, 62}});
        ASSERT_EQ(node->m_nPliesLeft, 17);
        problem.m_tempRegister.Insert<true>(17, node->m_arBoard, true);
        const uint64_t nodes = problem.m_nNodesTotal.load();
        const signed char result = probe ? node->FindMate_WhiteMoves<false, 0, true>(true)
                                         : node->FindMate_WhiteMoves<false, 0, false>(true);
        EXPECT_EQ(result == 1, !probe);
        EXPECT_EQ(problem.m_nNodesTotal.load() > nodes, probe);
    }
}

// A sea-snake node below the first white move for which no king record exists: the generator
// switches the heuristic off and, with more than 13 plies left and no quick mate, offers no
// move at all. Most of White's moves were never tried, so the node's failure is doubtful and
// the register gets no "no mate" for it.
TEST(MateSearchWhiteLevel, ASeaSnakeListThatLeavesMovesOutIsDoubtful)
{
    TProblem problem;
    TChessboard& root = test_support::PreparedRoot(problem, "k7/p7/P7/8/8/8/8/4K1B1 w - - 0 1", 21);
    TChessboard::TSeaSnakeInfo& snake = root.GetThreadInfo().m_seaSnakeInfo;
    snake = TChessboard::TSeaSnakeInfo::None();
    snake.m_cPendulumSquare2 = 54;  // g7
    snake.m_cPendulumSquare1 = 47;  // h6
    snake.m_cApproachSquare = 38;   // g5
    snake.m_cPendulumPiece = (signed char)BB;
    root.m_nSpecialHeuristics |= B::SH_SEASNAKE;
    root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();
    root.m_byMode = 1;
    TChessboard* node = PlayLine(root, {{4, 3}, {56, 57}});  // Ke1-d1 Ka8-b8
    ASSERT_EQ(node->m_nPliesLeft, 19);
    ASSERT_TRUE(node->m_nSpecialHeuristics & B::SH_SEASNAKE);

    TMove moves[mate_search::MOVE_LIST_CAPACITY + 1];
    EXPECT_EQ(node->FindSeaSnakeMoves(moves), 0);
    EXPECT_FALSE(node->m_nSpecialHeuristics & B::SH_SEASNAKE);

    node->m_nSpecialHeuristics |= B::SH_SEASNAKE;
    node->m_nHeuristicsParams = node->CalcHeuristicsParams<false>();
    EXPECT_EQ((node->FindMate_WhiteMoves<false, 0, false>(false)), -1);
    EXPECT_NE(problem.m_tempRegister.IsMate(19, node->m_arBoard, 0, 0), TR_NO_MATE);
}

// White's knight takes the black pawn e5, which frees the recorded white pawn d5. The sea
// snake ends there, unless a black pawn stands on the capture square or above it on its file:
// here Black's f6 pawn takes back on e5.
TEST(MateSearchWhiteLevel, TheSeaSnakeEndsWhenAWhiteCaptureFreesARecordedPawn)
{
    struct TCase {
        const char* name;
        std::pair<int, int> reply;
        bool kept;
    } const cases[] = {
        {"king_steps_aside", {56, 57}, false},  // Ka8-b8
        {"pawn_takes_back", {45, 36}, true},    // f6xe5
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        TChessboard& root = test_support::PreparedRoot(problem, "k7/8/5p2/3Pp3/2N5/8/8/4K3 w - - 0 1", 7);
        TThreadInfo& info = root.GetThreadInfo();
        info.m_seaSnakeInfo = TChessboard::TSeaSnakeInfo::None();
        info.m_seaSnakeInfo.m_cPendulumSquare2 = 54;  // g7
        info.m_seaSnakeInfo.m_cPendulumSquare1 = 47;  // h6
        info.m_seaSnakeInfo.m_cApproachSquare = 38;   // g5
        info.m_seaSnakeInfo.m_cPendulumPiece = (signed char)BB;
        info.m_seaSnakeRecordedWhitePawns.Clear();
        info.m_seaSnakeRecordedWhitePawns.Insert(35);  // d5
        root.m_nSpecialHeuristics |= B::SH_SEASNAKE;
        root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();
        root.m_byMode = 1;
        TChessboard* node = PlayLine(root, {{26, 36}, c.reply});  // Nc4xe5
        ASSERT_EQ(node->m_nPliesLeft, 5);
        node->FindMate_WhiteMoves<false, 0, false>(false);
        EXPECT_EQ((node->m_nSpecialHeuristics & B::SH_SEASNAKE) != 0, c.kept);
    }
}

// A white node of a mate in three whose only key (the plain minimax says so), Bf6-a1, is a
// passive move (a retreat into White's half with the kings on their home sides), reached from
// a mate in four by Ke1-f1 Kg8-h7. Skipping passive moves takes the key out of the node's
// list: every move searched fails, but the node has a mate, so it answers doubtful under its
// heuristics and leaves the main table without a "no mate" that a later search without the
// heuristic would trust.
TEST(MateSearchWhiteLevel, ANodeWhoseMatingMoveIsRemovedIsDoubtful)
{
    const TMove key{45, 0, 0, 0};  // Bf6-a1
    ASSERT_EQ(BruteForceKeyMoves("8/7k/1Q3B2/8/8/8/p7/5K2 w - - 0 1", 3), std::set<std::string>{"Bf6-a1"});
    struct TCase {
        const char* name;
        uint32_t heuristics;
        signed char result;
    } const cases[] = {
        {"passive_moves_skipped", B::SH_SKIPWORSTWHITEMOVES, -1},
        {"every_move_searched", 0, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        TChessboard* node =
            PlayLine(test_support::PreparedRoot(problem, "6k1/8/1Q3B2/8/8/8/p7/4K3 w - - 0 1", 7), {{4, 5}, {62, 55}});
        ASSERT_EQ(node->m_nPliesLeft, 5);
        TThreadInfo& info = node->GetThreadInfo();
        node->m_byMode = 1;
        node->m_nSpecialHeuristics = c.heuristics;
        info.m_bSkipPassiveWhiteMoves = 1;
        node->m_nHeuristicsParams = node->CalcHeuristicsParams<false>();
        EXPECT_TRUE(node->IsWhiteMovePassive(key));
        EXPECT_EQ((node->FindMate_WhiteMoves<false, 0, false>(true)), c.result);
        TAggregatedTemporaryChessboardRegister& reg = problem.m_tempRegister;
        EXPECT_EQ(reg.IsMate(5, node->m_arBoard, 0, 0), c.result == 1 ? TR_MATE : TR_NOT_FOUND);
        if (c.heuristics) {
            EXPECT_EQ(reg.IsMate(5, node->m_arBoard, node->m_nSpecialHeuristics, node->m_nHeuristicsParams),
                      TR_DOUBTFUL);
        }
    }
}

// A white node 17 plies from the end of a mate in ten searches without asking the register;
// meanwhile the register knows its position as a mate. The first white node below that checks
// for solved positions unwinds to it, and the node restarts and answers from the register.
TEST(MateSearchWhiteLevel, UnwindsToAPositionSolvedMeanwhile)
{
    TProblem problem;
    TChessboard* node = ShuffleLine(problem, 10, {{0, 1}, {63, 62}});
    TThreadInfo& info = node->GetThreadInfo();
    ASSERT_EQ(node->m_nPliesLeft, 17);
    node->m_byMode = 2;
    // Planted as a mate: the answer the restarted node must give.
    problem.m_tempRegister.Insert<true>(17, node->m_arBoard, true);
    info.m_ulCheckTimeMs = 0;
    EXPECT_EQ((node->FindMate_WhiteMoves<false, 0, false>(false)), 1);
    EXPECT_EQ(problem.m_nPositionsSearched.load(), 1u);
}

// Only a node that looks the register up checks for positions above solved meanwhile: the
// shuffle node 15 plies from the end of a mate in ten, whose ancestor two plies up the register
// now knows as mated, unwinds to it when asked with the look-up and is searched through without
// it (its own children, 13 plies from the end, are too near the leaves to check).
TEST(MateSearchWhiteLevel, OnlyANodeThatLooksTheRegisterUpUnwindsToASolvedPosition)
{
    for (const bool lookUp : {true, false}) {
        SCOPED_TRACE(lookUp ? "look-up" : "no look-up");
        TProblem problem;
        TChessboard* node = ShuffleLine(problem, 10, {{0, 1}, {63, 62}, {1, 0}, {62, 61}});
        ASSERT_EQ(node->m_nPliesLeft, 15);
        const TChessboard* solved = node->m_pParent->m_pParent;
        ASSERT_EQ(solved->m_nPliesLeft, 17);
        problem.m_tempRegister.Insert<true>(17, solved->m_arBoard, true);
        node->m_byMode = 2;
        node->GetThreadInfo().m_ulCheckTimeMs = 0;
        bool unwound = false;
        try {
            node->FindMate_WhiteMoves<false, 0, false>(lookUp);
        } catch (const TDepthAndCode& pair) {
            unwound = true;
            EXPECT_EQ(pair.first, 17);
        }
        EXPECT_EQ(unwound, lookUp);
        EXPECT_EQ(problem.m_nPositionsSearched.load(), lookUp ? 1u : 0u);
        EXPECT_EQ(node->GetThreadInfo().m_ulCheckTimeMs == 0, !lookUp);
    }
}

// The check for solved positions is due only when more than its interval has passed: a minute,
// five minutes for tasks above 126 plies.
TEST(MateSearchWhiteLevel, TheCheckForSolvedPositionsIsDueAfterMoreThanItsInterval)
{
    struct TCase {
        uint64_t elapsed;
        uint16_t task;
        bool due;
    } const cases[] = {{60000, 126, false}, {60001, 126, true},   {60001, 127, false},
                       {300000, 127, false}, {300001, 127, true}, {0, 19, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.elapsed) + " ms, " + std::to_string(c.task) + " plies");
        EXPECT_EQ(mate_search::IsOldPositionCheckDue(c.elapsed, c.task), c.due);
    }
}

// A white node whose thread was handed a list of moves (hand-over 1 or 2) searches those moves
// alone and takes the hand-over at its entry: with the mating Ra1-a8 among them it mates (and
// stores the mate); handed only Kg6-f6, after which Black's king gets away, it does not,
// although its own moves would mate, and stores no "no mate" for its position.
TEST(MateSearchWhiteLevel, ANodeHandedMovesSearchesThemAlone)
{
    struct TCase {
        uint8_t handOver;
        std::vector<TMove> moves;
        bool mates;
    } const cases[] = {
        {1, {TMove{46, 45, 0, 0}}, false},
        {2, {TMove{46, 45, 0, 0}}, false},
        {1, {TMove{46, 45, 0, 0}, TMove{0, 56, 0, 0}}, true},
        {0, {TMove{46, 45, 0, 0}}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.handOver) + ", " + std::to_string(c.moves.size()) + " moves");
        TProblem problem;
        // Three plies left of a task long enough for the register to keep the node's verdict.
        TChessboard& node = test_support::PreparedRoot(problem, "7k/8/6K1/8/8/8/8/R7 w - - 0 1", 11);
        node.m_nPliesLeft = 3;
        node.m_byMode = 2;
        TThreadInfo& info = node.GetThreadInfo();
        std::vector<TMove> handed = c.moves;
        info.m_nHandOverMode = c.handOver;
        info.m_pHandOverMoves = handed.data();
        info.m_nHandOverCount = (uint8_t)handed.size();
        const signed char result = node.FindMate_WhiteMoves<false, 0, false>(false);
        EXPECT_EQ(result == 1, c.mates) << (int)result;
        EXPECT_EQ(info.m_nHandOverMode, 0);
        EXPECT_EQ(problem.m_tempRegister.IsMate(3, node.m_arBoard, 0, 0), c.mates ? TR_MATE : TR_NOT_FOUND);
    }
}

// After a black promotion, a mate that takes the new piece stores the node for every
// promotion piece; a mate elsewhere stores it once.
TEST(MateSearchWhiteLevel, MateCapturingAPromotedPiece)
{
    for (const bool onTheSquare : {true, false}) {
        SCOPED_TRACE(onTheSquare);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, "7k/8/8/8/8/8/1p6/R5K1 w - - 0 1", 4));
        TChessboard& root = *problem.GetChessboard();
        root.PrepareFindMate(7, false, nullptr);
        problem.m_tempRegister.SetBucketCount(16384);
        TChessboard* node = PlayLine(root, {{6, 5}});  // Kg1-f1
        TChessboard local;
        TChessboard* promoted = node->MakeChildCopy(local);
        TMove promotion{9, 1, PT_KNIGHT, 0};  // b2-b1=N
        ASSERT_NE((promoted->MakeBlackMove<0, false, false>(promotion, false)), 0);
        ASSERT_EQ(promoted->m_arBoard[1], BN);
        TMove mating[1] = {TMove{0, (unsigned char)(onTheSquare ? 1 : 56), 0, 0}};
        signed char r = 1;
        unsigned char skipped = 0, repetitions = 0, index = 0;
        EXPECT_TRUE(promoted->FindMate_WhiteMoves_ProcessResult(r, skipped, repetitions, index, mating));
        EXPECT_EQ(promoted->GetThreadInfo().m_bLastResultOnLastSquare, onTheSquare ? 1 : 0);
        EXPECT_EQ(promoted->m_arBoard[1], BN);
        EXPECT_EQ(problem.m_tempRegister.GetElementsCount(), onTheSquare ? 4u : 1u);
        unsigned char board[64];
        std::memcpy(board, promoted->m_arBoard, 64);
        for (const unsigned char figure : {BN, BB, BR, BQ}) {
            board[1] = figure;
            EXPECT_EQ(problem.m_tempRegister.IsMate(5, board, 0, 0) == TR_MATE,
                      onTheSquare || figure == BN);
        }
    }
}

TEST(MateSearchWhiteLevel, SweepingRookAttacksAPinnedFigure)
{
    struct TCase {
        const char* name;
        const char* fen;
        int rook;
        int square;
    } const cases[] = {
        {"white_rook_first_on_the_rank", "4k3/8/8/8/4n3/8/8/R3R1K1 w - - 0 1", 0, 0},
        {"rook_on_the_kings_file", "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", 4, 0},
        {"white_piece_first", "4k3/8/8/8/R1B1n3/8/8/4R1K1 w - - 0 1", 24, 0},
        {"pinned_on_the_file", "4k3/8/8/8/R3n3/8/8/4R1K1 w - - 0 1", 24, 28},
        {"not_pinned", "4k3/8/8/8/R3n3/8/8/6K1 w - - 0 1", 24, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, 2));
        const TChessboard& node = *problem.GetChessboard();
        EXPECT_EQ(node.WhiteRookAttacksBlackPinnedFigureInSWR((signed char)c.rook), c.square);
    }
}

}  // namespace
