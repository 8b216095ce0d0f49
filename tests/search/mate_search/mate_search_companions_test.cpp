// The white level's companions and its interruptions: the search again under the strict edge
// heuristic, the one-colour proof with the bishop put back, the order of the zugzwang-triangle
// moves, the stop of a thread whose key move is already known, the unwinding to a position
// solved far above, and the best-defence black level with its per-reply statistics.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/mate_search/move_statistics.h"
#include "search/support/brute_force_mate.h"
#include "search/support/mate_problem.h"
#include "search/support/prepared_node.h"
#include "search/support/short_mate_support.h"

namespace {

using B = TChessboard;

using test_support::PreparedRoot;

// --- The strict edge fallback -------------------------------------------------------------

struct TSeenDuringSearch {
    bool seen = false;
    uint32_t heuristics = 0;
    uint8_t strict = 0, nesting = 0;
};
TSeenDuringSearch s_seen;

// Notes what the node of 9 plies carried when the white level reached its progress point.
void NoteHeuristics(TChessboard* node, TChessboard*)
{
    if (s_seen.seen || node->m_nPliesLeft != 9) return;
    const TThreadInfo& info = node->GetThreadInfo();
    s_seen = {true, node->m_nSpecialHeuristics, info.m_bKeepKingOnEdgeStrict,
              info.m_nStrictFallbackNesting};
}

// The node is searched again with the edge heuristic in its strict form (and the kings-near
// heuristic when White has only a minor piece that reaches the black king's surroundings);
// the result counts only as a mate, and the heuristics, the strict flag and the fallback count
// are back as they were.
TEST(MateSearchWhiteLevel, StrictEdgeFallback)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool kingsNear;
        signed char result;
    } const cases[] = {
        {"rook_mates", "8/8/8/8/8/8/1R6/k1K5 w - - 0 1", false, 1},
        {"knight_cannot_mate", "k7/8/2N5/8/8/8/8/K7 w - - 0 1", true, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        TChessboard& node = PreparedRoot(problem, c.fen, 9);
        TThreadInfo& info = node.GetThreadInfo();
        node.m_byMode = 2;
        node.m_nSpecialHeuristics = B::SH_SKIPWORSTWHITEMOVES;
        node.m_nHeuristicsParams = 77;
        info.m_bKeepKingOnEdgeStrict = 0;
        s_seen = {};
        TChessboard::ProgressCallback = NoteHeuristics;
        const signed char r = node.PerformDLKOOBStrictHeuristicsFallbackAfterBlackMove<false, 0>();
        TChessboard::ProgressCallback = nullptr;
        EXPECT_EQ(r, c.result);
        ASSERT_TRUE(s_seen.seen);
        EXPECT_TRUE(s_seen.heuristics & B::SH_KEEPKINGONTHEEDGE);
        EXPECT_TRUE(s_seen.heuristics & B::SH_SKIPWORSTWHITEMOVES);
        EXPECT_EQ((s_seen.heuristics & B::SH_AREKINGSNEAR) != 0, c.kingsNear);
        EXPECT_EQ(s_seen.strict, 1);
        EXPECT_EQ(s_seen.nesting, 1);
        EXPECT_EQ(node.m_nSpecialHeuristics, (uint32_t)B::SH_SKIPWORSTWHITEMOVES);
        EXPECT_EQ(node.m_nHeuristicsParams, 77u);
        EXPECT_EQ(info.m_bKeepKingOnEdgeStrict, 0);
        EXPECT_EQ(info.m_nStrictFallbackNesting, 0);
    }
}

// --- The one-colour proof -----------------------------------------------------------------

// A smothered mate (Ng5-f7#) found while the black bishop is off the board: a dark-squared
// bishop, wherever it stands, cannot take the knight on f7, so the mate is proven; a
// light-squared one takes it from e8 or g6, so the proof fails and the node keeps its
// one-colour bits and its board. The white king on h1, a light square, is never checked.
TEST(MateSearchWhiteLevel, OneColourProofPutsTheBishopBack)
{
    struct TCase {
        const char* name;
        unsigned char flags;  // 1: the removed bishop is dark-squared, 2: light-squared
        bool proven;
    } const cases[] = {
        {"dark_bishop_cannot_take_the_knight", 1, true},
        {"light_bishop_takes_the_knight", 2, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        TChessboard& node = PreparedRoot(problem, "6rk/6pp/8/6N1/8/8/8/7K w - - 0 1", 1);
        node.m_byFlags = (unsigned char)((node.m_byFlags & ~3u) | c.flags);
        unsigned char board[64];
        std::copy(node.m_arBoard, node.m_arBoard + 64, board);
        EXPECT_EQ((node.FindMateByRemovingOneColorPlay<false, 0>()), c.proven);
        if (!c.proven) {
            EXPECT_EQ(node.m_byFlags & 3, c.flags);
            EXPECT_TRUE(std::equal(board, board + 64, node.m_arBoard));
            EXPECT_EQ(node.m_arPieceCount[B::PC_BB], 0);
        }
    }
}

// --- Zugzwang-triangle order ----------------------------------------------------------------

// The thread record's zugzwang-triangle squares: the queen's first, second and third triangle
// squares and its main square (255 none).
void SetTriangle(TThreadInfo& info, unsigned char first, unsigned char second, unsigned char third,
                 unsigned char main)
{
    std::fill(std::begin(info.m_zugzwangRecord.m_arRookSquares), std::end(info.m_zugzwangRecord.m_arRookSquares), (unsigned char)255);
    info.m_zugzwangRecord.m_arQueenSquares[0] = first;
    info.m_zugzwangRecord.m_arQueenSquares[1] = second;
    info.m_zugzwangRecord.m_arQueenSquares[2] = third;
    info.m_zugzwangRecord.m_arQueenSquares[3] = main;
}

// The queen's moves of the manoeuvre come to the front of an ordered list, the others keep
// their order; a list of one move, or a position without the queen and rook, stays as it is.
TEST(MateSearchWhiteLevel, ZugzwangTriangleMovesComeFirst)
{
    const TMove kingStep{6, 7, 0, 0}, rookMove{0, 8, 0, 0}, other{6, 14, 0, 0};
    struct TCase {
        const char* name;
        const char* fen;
        unsigned char first, second, third, main;
        std::vector<TMove> list, expected;
    } const cases[] = {
        // Queen d4 on the first triangle square: the step to the main square c5 leads.
        {"first_square_to_main", "7k/6r1/8/8/3Q4/8/8/R5K1 w - - 0 1", 27, 255, 255, 34,
         {kingStep, rookMove, TMove{27, 34, 0, 0}, other},
         {TMove{27, 34, 0, 0}, kingStep, rookMove, other}},
        // Queen c5 on the main square with only a third triangle square (d6).
        {"main_to_third", "7k/6r1/8/2Q5/8/8/8/R5K1 w - - 0 1", 27, 255, 43, 34,
         {kingStep, other, TMove{34, 43, 0, 0}},
         {TMove{34, 43, 0, 0}, kingStep, other}},
        {"already_first", "7k/6r1/8/8/3Q4/8/8/R5K1 w - - 0 1", 27, 255, 255, 34,
         {TMove{27, 34, 0, 0}, kingStep}, {TMove{27, 34, 0, 0}, kingStep}},
        {"one_move", "7k/6r1/8/8/3Q4/8/8/R5K1 w - - 0 1", 27, 255, 255, 34,
         {kingStep}, {kingStep}},
        {"no_black_rook", "7k/6b1/8/8/3Q4/8/8/R5K1 w - - 0 1", 27, 255, 255, 34,
         {kingStep, TMove{27, 34, 0, 0}}, {kingStep, TMove{27, 34, 0, 0}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        TChessboard& node = PreparedRoot(problem, c.fen, 21);
        SetTriangle(node.GetThreadInfo(), c.first, c.second, c.third, c.main);
        std::vector<TMove> list = c.list;
        node.SortUpCompliantMoves((unsigned char)list.size(), list.data());
        EXPECT_EQ(list, c.expected);
    }
}

// --- The stop of a thread whose key move is known ------------------------------------------

// At the progress point of a white node with 9 plies, a thread whose key move the window
// already lists as a solution asks for its own stop and leaves the node with 0; under another
// key move the node is searched (and mates).
TEST(MateSearchWhiteLevel, StopsWhenItsKeyMoveIsAlreadyKnown)
{
    const TMove listed{9, 1, 0, 0}, searched{9, 17, 0, 0};
    struct TCase {
        const char* name;
        TMove keyMove;
        signed char result;
        uint8_t stopLevel, stopReason;
    } const cases[] = {
        {"key_move_known", listed, 0, 3, 1},
        {"other_key_move", searched, 1, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        TChessboard& node = PreparedRoot(problem, "8/8/8/8/8/8/1R6/k1K5 w - - 0 1", 9);
        node.m_byMode = 2;
        TThreadInfo& info = node.GetThreadInfo();
        info.m_keyMove = c.keyMove;
        info.m_shThreadId = 5;
        TSolutionSlot preview;
        preview.m_arMoves[0] = listed;
        preview.m_nPublished.store(1);
        problem.m_pSolutionSlot = &preview;
        EXPECT_EQ((node.FindMate_WhiteMoves<false, 0, false>(false)), c.result);
        EXPECT_EQ(problem.m_nStopLevel.load(), c.stopLevel);
        if (c.stopLevel) {
            EXPECT_EQ(problem.m_shStopThread.load(), 5);
        }
        EXPECT_EQ(info.m_nStopReason, c.stopReason);
        problem.m_pSolutionSlot = nullptr;
    }
}

// --- Unwinding to a position solved far above -----------------------------------------------

int s_nCheckReopened = 0;
// A check time five minutes and more in the past; the interval is taken in unsigned
// arithmetic, so this holds even when the clock started less than five minutes ago.
uint64_t LongAgo()
{
    return mate_search::NowMs() - 300001;
}

// Lets the old-position check run from the white node of 25 plies on.
void ReopenTheCheck(TChessboard* node, TChessboard*)
{
    if (node->m_nPliesLeft != 25 || s_nCheckReopened++) return;
    node->GetThreadInfo().m_ulCheckTimeMs = LongAgo();
}

// At the white node of 25 plies: the user's stop of every thread arrives while the thread's
// own request to unwind is still pending.
void StopEveryThread(TChessboard* node, TChessboard*)
{
    if (node->m_nPliesLeft != 25) return;
    node->GetThreadInfo().m_nStopReason = 2;
    node->m_pProblem->TrySetStopThread(3, TProblem::ALL_THREADS);
}

// A mate in 74 whose white node with 145 plies the register knows as a mate; below it a chain
// of nodes, one for every ply, down to 23 plies. A white node that finds the solved position
// 122 plies above it is too far for one unwinding: it stops its own thread and returns 0. In
// a search from the chain's white node W with 27 plies, the first old-position check runs at
// 23 plies; the nodes return one by one on the stop, and W, 118 plies below the solved node,
// throws the pair on the way back (to be caught by the node of 145 plies, not by W), clearing
// the stop. A stop of every thread is no such stop.
TEST(MateSearchWhiteLevel, UnwindsFromFarBelowThroughAStop)
{
    constexpr int TASK = 147, SOLVED = 145, W = 27, FAR = 23;
    TProblem problem;
    TChessboard& root = PreparedRoot(problem, "7k/8/8/8/8/p7/P7/2K5 w - - 0 1", TASK);
    TThreadInfo& info = root.GetThreadInfo();
    problem.m_tempRegister.SetBucketCount(524288);
    std::vector<TChessboard> chain(TASK - FAR);
    TChessboard* parent = &root;
    for (int i = 0; i < TASK - FAR; ++i) {
        TChessboard& node = chain[i];
        node = root;
        node.m_nPliesLeft = (uint16_t)(TASK - 1 - i);
        node.m_pParent = parent;
        node.m_byMode = 2;
        parent = &node;
    }
    auto at = [&](int plies) -> TChessboard& { return chain[TASK - 1 - plies]; };
    // The solved node has the black king on g8.
    TChessboard& solved = at(SOLVED);
    solved.m_arBoard[63] = 0;
    solved.m_arBoard[62] = BK;
    solved.m_posBlackKing.x = 6;
    problem.m_tempRegister.Insert<true>(SOLVED, solved.m_arBoard, true);

    // The node 122 plies below stops its thread instead of unwinding.
    info.m_ulCheckTimeMs = LongAgo();
    EXPECT_NO_THROW(EXPECT_EQ((at(FAR).FindMate_WhiteMoves<false, 0, false>(true)), 0));
    EXPECT_EQ(problem.m_nStopLevel.load(), 3);
    EXPECT_EQ(problem.m_shStopThread.load(), info.m_shThreadId);
    EXPECT_EQ(info.m_nStopReason, 2);
    EXPECT_EQ(info.m_shUnwindDepth, SOLVED);
    EXPECT_EQ(info.m_cUnwindCode, 1);

    // When the pending stop goes to every thread instead (the user stopped the search while
    // the node of 25 plies was searched), W does not unwind: it returns 0 and the stop stays.
    problem.ClearThreadStop(TProblem::ALL_THREADS);
    info.m_nStopReason = 0;
    info.m_ulCheckTimeMs = mate_search::NowMs();
    TChessboard::ProgressCallback = StopEveryThread;
    EXPECT_NO_THROW(EXPECT_EQ((at(W).FindMate_WhiteMoves<false, 0, false>(false)), 0));
    TChessboard::ProgressCallback = nullptr;
    EXPECT_EQ(problem.m_nStopLevel.load(), 3);
    EXPECT_EQ(problem.m_shStopThread.load(), TProblem::ALL_THREADS);
    EXPECT_EQ(info.m_nStopReason, 2);
    problem.LockStop();
    problem.m_nStopLevel = 0;
    problem.UnlockStop();
    info.m_nStopReason = 0;

    // The search from W: the check is held back until the node of 25 plies.
    info.m_ulCheckTimeMs = mate_search::NowMs();
    s_nCheckReopened = 0;
    TChessboard::ProgressCallback = ReopenTheCheck;
    bool thrown = false;
    try {
        at(W).FindMate_WhiteMoves<false, 0, false>(false);
    } catch (const TDepthAndCode& pair) {
        thrown = true;
        EXPECT_EQ(pair.first, SOLVED);
        EXPECT_EQ(pair.second, 1);
    }
    TChessboard::ProgressCallback = nullptr;
    EXPECT_TRUE(thrown);
    EXPECT_EQ(s_nCheckReopened, 1);
    EXPECT_EQ(problem.m_nPositionsSearched.load(), 2u);
    EXPECT_EQ(problem.m_nStopLevel.load(), 0);
    EXPECT_EQ(info.m_nStopReason, 0);
    EXPECT_EQ(info.m_cUnwindCode, -2);
}

// --- Stops at the black level --------------------------------------------------------------

// A stop of this thread (or of all threads) ends Black's level before it makes its first
// reply, whether the replies are ordered (6 plies) or taken piece by piece (2 plies); a stop
// meant for another thread leaves the level to find the mate. After Rh1-h7 Black has only
// Ka8-b8, and Rh7-h8 mates.
TEST(MateSearchBlackLevel, AStopEndsTheLevelBeforeItsFirstReply)
{
    for (const int plies : {7, 3}) {
        for (const bool ours : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << plies << " plies, stop of " << (ours ? "all" : "another"));
            short_mate_support::TPosition p("k7/8/1K6/8/8/8/8/7R w - - 0 1", plies);
            TChessboard& black = short_mate_support::Play(p.node, "Rh1-h7");
            ASSERT_EQ(black.m_nPliesLeft, plies - 1);
            const int16_t self = black.GetThreadInfo().m_shThreadId;
            unsigned char& index = black.GetThreadInfo().m_arCurMoveIndex[black.m_nPliesLeft];
            index = 0xEE;
            p.problem.m_shStopThread.store(ours ? TProblem::ALL_THREADS : (int16_t)(self + 1));
            p.problem.m_nStopLevel.store(3);
            const signed char result = black.FindMate_BlackMoves<false, 0>();
            p.problem.m_nStopLevel.store(0);
            p.problem.m_shStopThread.store(TProblem::ALL_THREADS);
            if (ours) {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(index, 0xEE) << "a reply was made after the stop";
            } else {
                EXPECT_EQ(result, 1);
                EXPECT_NE(index, 0xEE) << "Ka8-b8 was not searched";
            }
        }
    }
}

// --- The best-defence black level -----------------------------------------------------------

// A move without the marks the orderings leave on it.
TMove Plain(const TMove& move) { return TMove{move.from, move.to, move.PromotionType(), 0}; }

std::vector<TMove> s_answersReported;
void NoteAnswer(TMove move, const char*, int32_t, const wchar_t*)
{
    s_answersReported.push_back(Plain(move));
}

// The plain pass with the user's quicker-mate depth of a mate in two takes the depth of its
// quicker-mate trial from the position after Black's reply: after Kc6-b6 each pawn move lets
// Qd8 mate, and with three plies left there is no trial, the white level searches the reply's
// position itself (its nodes are counted; a trial's are taken back out). Asked of the node
// before the reply (four plies, the black king without a free square, a white queen), the
// depth would be a trial of three plies.
TEST(MateSearchBlackLevel, PlainPassQuickerMateDepthIsTheReplysPositions)
{
    TProblem problem;
    TChessboard& root = PreparedRoot(problem, "k7/7p/2KQ4/8/8/8/8/8 w - - 0 1", 5);
    TChessboard local;
    TChessboard* node = root.MakeChildCopy(local);
    TMove key{42, 41, 0, 0};  // Kc6-b6
    ASSERT_TRUE((node->MakeWhiteMove<0, false, false>(key)));
    node->m_byMode = 2;
    problem.m_shLookForQuickerMateDepth = 3;
    problem.m_nNodesTotal = 0;
    EXPECT_EQ((node->FindMate_BlackMoves<false, 0>()), 1);
    EXPECT_GE(problem.m_nNodesTotal.load(), 2u);
}

// The node after White's first move of the problem set up from `fen` with `plies`, in the mode
// of the best-defence search's black level (on `local`); null when the move cannot be made.
TChessboard* BestDefenceNodeAfter(TProblem& problem, TChessboard& local, const char* fen, int plies, TMove first)
{
    TChessboard* node = PreparedRoot(problem, fen, plies).MakeChildCopy(local);
    if (!node->MakeWhiteMove<0, false, false>(first)) return nullptr;
    node->m_byMode = 2;
    return node;
}

std::vector<std::string> s_answerTexts;
void NoteAnswerText(TMove, const char* text, int32_t, const wchar_t*) { s_answerTexts.push_back(text); }

// After d2-d4+ of a mate in two every reply holds, the pawn on e4 taking en passant among them:
// the answer callback writes that one as a capture.
TEST(MateSearchBlackLevel, BestDefenceWritesAnEnPassantAnswerAsACapture)
{
    TProblem problem;
    TChessboard local;
    TChessboard* node = BestDefenceNodeAfter(problem, local, "8/8/8/4k3/4p3/8/3P4/R6K w - - 0 1", 3, {11, 27, 0, 0});
    ASSERT_TRUE(node);
    node->GetThreadInfo().m_shBlackDefencePly = node->m_nPliesLeft;
    problem.m_bBestDefenceFlag = 1;
    problem.m_pfnBlackMoveCallback = NoteAnswerText;
    s_answerTexts.clear();
    EXPECT_EQ((node->FindMate_BlackMoves<false, 1>()), 0);
    EXPECT_EQ(std::count(s_answerTexts.begin(), s_answerTexts.end(), "e4:d3"), 1);
    EXPECT_EQ(std::count(s_answerTexts.begin(), s_answerTexts.end(), "Ke5:d4"), 1);
    EXPECT_EQ(std::count(s_answerTexts.begin(), s_answerTexts.end(), "e4-d3"), 0);
}

// The placement of a board followed by the rest of a FEN code with White to move.
std::string WhiteToMoveFen(const TChessboard& node)
{
    char placement[100] = {};
    TChessboard::GetFENCodeFromBoard(placement, node.m_arBoard);
    return std::string(placement) + " w - - 0 1";
}

// At the best-defence root, after each of White's first moves of a mate in three (White keeps
// two pieces besides the king, so that no move ends the level before its replies): every black
// reply after which White has no mate in two (by the plain solver) is reported through the
// answer callback and kept as an answer, and the level returns 0; after the key move every
// reply is refuted, the level returns 1, the node count of every reply that took nodes is
// kept, and one of them becomes the answer with the statistics' mark.
TEST(MateSearchBlackLevel, BestDefenceReportsEveryReplyThatHolds)
{
    const char* fen = "8/3K4/k7/3p4/8/8/1Q5P/8 w - - 0 1";
    TProblem setUp;
    TChessboard& start = PreparedRoot(setUp, fen, 5);
    TMove firstMoves[256];
    const unsigned char n = mate_search::GenerateWhiteMoves(start, firstMoves);
    int keys = 0, tries = 0;
    for (unsigned char k = 0; k < n; ++k) {
        TProblem problem;
        TChessboard& root = PreparedRoot(problem, fen, 5);
        TChessboard local;
        TChessboard* node = root.MakeChildCopy(local);
        TMove first = firstMoves[k];
        if (!node->MakeWhiteMove<0, false, false>(first)) continue;
        SCOPED_TRACE(test_support::KeyMoveText(root, first));
        node->m_byMode = 2;

        // The replies that hold, by the plain solver.
        TMove replies[256];
        const unsigned char m = mate_search::GenerateBlackMoves(*node, replies);
        std::set<TMove> holding, legal;
        for (unsigned char j = 0; j < m; ++j) {
            TChessboard replyLocal;
            TChessboard* after = node->MakeChildCopy(replyLocal);
            TMove reply = replies[j];
            if (after->MakeBlackMove<0, false, false>(reply, false) == 0) continue;
            legal.insert(Plain(replies[j]));
            if (BruteForceKeyMoves(WhiteToMoveFen(*after), 2).empty()) holding.insert(Plain(replies[j]));
        }
        if (legal.empty()) continue;

        TThreadInfo& info = node->GetThreadInfo();
        info.m_shBlackDefencePly = node->m_nPliesLeft;
        problem.m_bBestDefenceFlag = 1;
        problem.m_pfnBlackMoveCallback = NoteAnswer;
        s_answersReported.clear();
        const signed char r = node->FindMate_BlackMoves<false, 1>();
        const std::set<TMove> reported(s_answersReported.begin(), s_answersReported.end());
        EXPECT_EQ(reported, holding);
        EXPECT_EQ(reported.size(), s_answersReported.size());
        std::set<TMove> kept, byStatistics;
        for (const auto& answer : problem.m_vecBlacksAnswers)
            (answer.byStatistics ? byStatistics : kept).insert(Plain(answer.move));
        EXPECT_EQ(kept, holding);
        if (holding.empty()) {
            ++keys;
            EXPECT_EQ(r, 1);
            EXPECT_LE(problem.m_mapBlacksAnswerNodes.size(), legal.size());
            for (const auto& [move, nodes] : problem.m_mapBlacksAnswerNodes) {
                EXPECT_EQ(legal.count(Plain(move)), 1u);
                EXPECT_GT(nodes, 0);
            }
            ASSERT_EQ(byStatistics.size(), problem.m_mapBlacksAnswerNodes.empty() ? 0u : 1u);
            for (const TMove& move : byStatistics) EXPECT_EQ(legal.count(move), 1u);
        } else {
            ++tries;
            EXPECT_EQ(r, 0);
            EXPECT_TRUE(byStatistics.empty());
        }
    }
    // The position is a mate in two: some first moves mate, others let Black escape.
    EXPECT_GT(keys, 0);
    EXPECT_GT(tries, 0);
}

// Black's one reply g4-g3 (Ka8 is boxed in by Kb6 and the a7 pawn) after Rc1-d1, with Rd8#
// to follow, is known to the register as a mate in one: a quick refutation. The best-defence
// level still takes the nodes the position cost from the node statistics, so the reply comes
// back as Black's answer with that count.
TEST(MateSearchBlackLevel, AQuickRegisterRefutationCarriesTheNodesItsPositionCost)
{
    const TMove reply{30, 22, 0, 0};  // g4-g3
    TProblem problem;
    TChessboard local;
    TChessboard* node = BestDefenceNodeAfter(problem, local, "k7/P7/1K6/8/6p1/8/8/2R5 w - - 0 1", 11, {2, 3, 0, 0});
    ASSERT_TRUE(node);
    TChessboard childLocal;
    TChessboard* child = node->MakeChildCopy(childLocal);
    TMove played = reply;
    ASSERT_GT((child->MakeBlackMove<0, false, false>(played, false)), 0);
    problem.m_tempRegister.Insert<true>(child->m_nPliesLeft, child->m_arBoard, true);
    problem.RegisterNodesAnalyzed(child->m_nPliesLeft, child->m_arBoard, child->m_nSpecialHeuristics,
                                  child->m_nHeuristicsParams, 40);
    node->GetThreadInfo().m_shBlackDefencePly = node->m_nPliesLeft;
    problem.m_bBestDefenceFlag = 1;
    EXPECT_EQ((node->FindMate_BlackMoves<false, 1>()), 1);
    ASSERT_EQ(problem.m_mapBlacksAnswerNodes.size(), 1u);
    EXPECT_EQ(Plain(problem.m_mapBlacksAnswerNodes.begin()->first), reply);
    EXPECT_EQ(problem.m_mapBlacksAnswerNodes.begin()->second, 40);
}

// Under one-colour play the register keys a position with its marker bishop in place; a reply
// it refutes at once is a quick refutation there too. The lone black king of Ra2-a1 (four plies
// left, its five steps and the pass of one-colour play searched in generation order) has every
// reply known as a mate in one, the first reply's position the costliest. Counted as quick, none
// of the later replies takes precedence and the costliest becomes Black's answer; counted as a
// long refutation, the second reply would.
TEST(MateSearchBlackLevel, AQuickRefutationUnderOneColourPlayIsToldByItsMarkedBoard)
{
    TProblem problem;
    TChessboard local;
    TChessboard* node = BestDefenceNodeAfter(problem, local, "4k3/8/8/8/8/8/R7/1R4K1 w - - 0 1", 11, {8, 0, 0, 0});
    ASSERT_TRUE(node);
    node->m_nPliesLeft = 4;
    node->m_nSpecialHeuristics = 0;
    node->m_nHeuristicsParams = 0;
    node->m_byFlags = (unsigned char)((node->m_byFlags & ~3u) | 1u);
    TMove replies[256];
    unsigned char n = mate_search::GenerateBlackMoves(*node, replies);
    replies[n++] = TMove{node->BlackKingSquare(), node->BlackKingSquare(), 0, 0};
    ASSERT_GE(n, 3);
    for (unsigned char i = 0; i < n; ++i) {
        TChessboard childLocal;
        TChessboard* child = node->MakeChildCopy(childLocal);
        TMove played = replies[i];
        ASSERT_GT((child->MakeBlackMove<0, false, false>(played, false)), 0);
        unsigned char marked[64];
        std::copy(child->m_arBoard, child->m_arBoard + 64, marked);
        bool placed = false;
        ASSERT_TRUE(B::PlaceOneColourMarker(marked, child->m_byFlags, placed));
        ASSERT_TRUE(placed);
        problem.m_tempRegister.Insert<true>(1, marked, true);
        problem.RegisterNodesAnalyzed(child->m_nPliesLeft, child->m_arBoard, child->m_nSpecialHeuristics,
                                      child->m_nHeuristicsParams, i == 0 ? 50 : 10);
    }
    node->GetThreadInfo().m_shBlackDefencePly = node->m_nPliesLeft;
    problem.m_bBestDefenceFlag = 1;
    EXPECT_EQ((node->FindMate_BlackMoves<false, 1>()), 1);
    ASSERT_EQ(problem.m_vecBlacksAnswers.size(), 1u);
    EXPECT_TRUE(problem.m_vecBlacksAnswers.front().byStatistics);
    EXPECT_EQ(Plain(problem.m_vecBlacksAnswers.front().move), Plain(replies[0]));
}

// The answer the statistics list reports when it goes: the reply that took the most nodes,
// the first reply after the first one not refuted at once over those before it, and the
// slowest reply when the choice took under a third of its time with few nodes.
TEST(MateSearchBlackLevel, TheStatisticsReportTheReplyThatTookTheMostEffort)
{
    using TRecord = TMovesWithStatistics::TRecord;
    const TMove a{8, 16, 0, 0}, b{9, 17, 0, 0}, c3{10, 18, 0, 0}, d{11, 19, 0, 0};
    struct TCase {
        const char* name;
        std::vector<TRecord> records;
        std::vector<TMove> answered;  // before the list goes
        std::vector<TMove> expected;
        std::size_t counted;          // entries of the node map afterwards
    } const cases[] = {
        {"no reply recorded", {}, {}, {}, 0},
        {"a lone reply that took no nodes", {{a, 0, 3, 0}}, {}, {}, 0},
        {"a lone reply", {{a, 5, 3, 0}}, {}, {a}, 1},
        {"more nodes win", {{a, 10, 5, 0}, {b, 100, 5, 0}, {c3, 0, 5, 0}}, {}, {b}, 2},
        {"the first reply not refuted at once after the first",
         {{a, 100, 5, 1}, {b, 3, 5, 1}, {c3, 7, 5, 0}, {d, 6, 5, 0}}, {}, {c3}, 4},
        {"few nodes in little time: the slowest reply",
         {{a, 10, 200, 0}, {b, 20, 10, 0}}, {}, {a}, 2},
        {"more than 32 nodes keep the choice", {{a, 10, 200, 0}, {b, 40, 10, 0}}, {}, {b}, 2},
        {"a third of the slowest time keeps the choice", {{a, 10, 200, 0}, {b, 20, 66, 0}}, {}, {b}, 2},
        {"an answer already found", {{a, 10, 5, 0}}, {d}, {d}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        for (const TMove& move : c.answered) problem.AddBlacksAnswer(move, false);
        {
            TMovesWithStatistics list(problem, false);
            for (const TRecord& record : c.records) list.Add(record);
        }
        std::vector<TMove> answers;
        for (const auto& answer : problem.m_vecBlacksAnswers) {
            answers.push_back(answer.move);
            EXPECT_EQ(answer.byStatistics, c.answered.empty());
        }
        EXPECT_EQ(answers, c.expected);
        EXPECT_EQ(problem.m_mapBlacksAnswerNodes.size(), c.counted);
    }
}

}  // namespace

// --- The sea snake's second moves -----------------------------------------------------------

// With the recorded second moves first, the white level still finds the mate that lies
// elsewhere; a position without one fails as doubtful, since the list came from the sea snake
// (a search without the heuristic decides it).
TEST(MateSearchWhiteLevel, SeaSnakeSecondMovesKeepTheVerdict)
{
    struct TCase {
        const char* fen;
        signed char result;
    } const cases[] = {
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 1},
        {"k7/8/8/8/8/8/8/K6R w - - 0 1", -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TProblem problem;
        TChessboard& node = PreparedRoot(problem, c.fen, 3);
        node.m_nTaskPlies = 5;
        node.m_byMode = 2;
        node.m_nSpecialHeuristics = B::SH_SEASNAKE;
        node.m_nHeuristicsParams = node.CalcHeuristicsParams<false>();
        problem.m_seaSnakeOnlyAfter = {TMove{0, 8, 0, 0}};
        // A rook move that does not mate, searched first.
        problem.m_seaSnakeSecondMoves = {TMove{7, 15, 0, 0}};
        EXPECT_EQ((node.FindMate_WhiteMoves<false, 0, false>(false)), c.result);
        EXPECT_FALSE(node.m_nSpecialHeuristics & B::SH_SEASNAKE);
    }
}
