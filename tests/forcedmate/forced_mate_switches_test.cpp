// Switches of the forced-mate node: the budget after a queen move under the queen-move depth
// cap, the quicker-mate classes without probes, and the postponing of an interrupted candidate
// by a next-move request.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "chess/forcedmate/forced_mate_node_impl.h"
#include "forcedmate/support/direct_nodes.h"
#include "search/support/mate_problem.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::TPosition;

// The node of class 32767, register mode 1 and other-heuristics mode 0 at every level.
using TNode = bool (TChessboard::*)(unsigned short);
constexpr TNode s_arNodesByLevel[10] = {
    &TChessboard::FindForcedMate<false, false, 32767, 1, 0, 0, false, false>,
    &TChessboard::FindForcedMate<false, false, 32767, 1, 1, 0, false, false>,
    &TChessboard::FindForcedMate<false, false, 32767, 1, 2, 0, false, false>,
    &TChessboard::FindForcedMate<false, false, 32767, 1, 3, 0, false, false>,
    &TChessboard::FindForcedMate<false, false, 32767, 1, 4, 0, false, false>,
    &TChessboard::FindForcedMate<false, false, 32767, 1, 5, 0, false, false>,
    &TChessboard::FindForcedMate<false, false, 32767, 1, 6, 0, false, false>,
    &TChessboard::FindForcedMate<false, false, 32767, 1, 7, 0, false, false>,
    &TChessboard::FindForcedMate<false, false, 32767, 1, 8, 0, false, false>,
    &TChessboard::FindForcedMate<false, false, 32767, 1, 9, 0, false, false>,
};
// The same in register mode 0.
constexpr TNode s_arModeZeroNodesByLevel[10] = {
    &TChessboard::FindForcedMate<false, false, 32767, 0, 0, 0, false, false>,
    &TChessboard::FindForcedMate<false, false, 32767, 0, 1, 0, false, false>,
    &TChessboard::FindForcedMate<false, false, 32767, 0, 2, 0, false, false>,
    &TChessboard::FindForcedMate<false, false, 32767, 0, 3, 0, false, false>,
    &TChessboard::FindForcedMate<false, false, 32767, 0, 4, 0, false, false>,
    &TChessboard::FindForcedMate<false, false, 32767, 0, 5, 0, false, false>,
    &TChessboard::FindForcedMate<false, false, 32767, 0, 6, 0, false, false>,
    &TChessboard::FindForcedMate<false, false, 32767, 0, 7, 0, false, false>,
    &TChessboard::FindForcedMate<false, false, 32767, 0, 8, 0, false, false>,
    &TChessboard::FindForcedMate<false, false, 32767, 0, 9, 0, false, false>,
};

// The budget for White's continuation after the candidate and each black reply: at most 4
// moves when the candidate put a white queen on its square and Black has fewer than three
// figures off the edge that the kept-blocked list does not hold (counted before the candidate).
TEST(ForcedMateSwitches, QueenMoveDepthCap)
{
    struct TCase {
        const char* name;
        const char* fen;
        unsigned char from, to, promotion;
        unsigned short n;
        const char* dlfu;  // the node's kept-blocked squares, in list order ("-" a free slot)
        uint8_t dlfuCount;
        unsigned short expected;
    } const cases[] = {
        // Rook a8 on the edge, knight e5, bishop f6 held by the list: one figure counts.
        {"promotion, one figure left", "r7/1P6/5b2/4n3/8/8/8/2K4k w - - 0 1", 49, 57, 12, 10, "f6",
         1, 4},
        {"promotion, three figures left", "r7/1P6/5b2/4n3/3q4/2n5/8/2K4k w - - 0 1", 49, 57, 12, 10,
         "f6", 1, 9},
        {"promotion to a rook", "r7/1P6/5b2/4n3/8/8/8/2K4k w - - 0 1", 49, 57, 8, 10, "f6", 1, 9},
        {"king move", "r7/1P6/5b2/4n3/8/8/8/2K4k w - - 0 1", 2, 3, 0, 10, "f6", 1, 9},
        // Figures on edge squares only, pawns never count.
        {"edge figures", "7r/8/4p3/8/n7/8/8/Q1K4k w - - 0 1", 0, 9, 0, 10, "", 0, 4},
        {"budget already small", "7r/8/8/8/n7/8/8/Q1K4k w - - 0 1", 0, 9, 0, 4, "", 0, 3},
        // Three figures; a list entry beyond the thread's count is not looked at.
        {"entry beyond the count", "8/8/5b2/4n3/3r4/8/8/Q1K4k w - - 0 1", 0, 9, 0, 10, "- f6", 1,
         9},
        {"entry within the count", "8/8/5b2/4n3/3r4/8/8/Q1K4k w - - 0 1", 0, 9, 0, 10, "- f6", 2,
         4},
        // The figure the queen takes still counts.
        {"captured figure counts", "8/8/5b2/4n3/3r4/8/8/3QK2k w - - 0 1", 3, 27, 0, 10, "", 0, 9},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 19);
        std::memset(p.node.m_arDLFUSquares, 255, sizeof p.node.m_arDLFUSquares);
        int slot = 0;
        for (const char* s = c.dlfu; *s; ++s) {
            if (*s == ' ') continue;
            if (*s == '-') {
                ++slot;
                continue;
            }
            p.node.m_arDLFUSquares[slot++] = (unsigned char)((s[1] - '1') * 8 + (s[0] - 'a'));
            ++s;
        }
        p.info.m_nDLFUCount = c.dlfuCount;
        TMove move{c.from, c.to, c.promotion, 0};
        TChessboard* child = forced_mate::TryWhiteMove(p.node, move);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(forced_mate::QueenCappedBudget(p.node, *child, c.n), c.expected);
    }
}

// The fallback searches after a reply that held follow a capture of a black figure, a pawn
// held by the no-advance mark included, never of a plain pawn: Rb1xb7 1...Kg8 2.Qd8#. A
// fallback search its thread leaves for a next-move request refutes nothing: aimed at the
// black node above, the request makes the white node answer 1, which taken for a mate would
// count the reply (and then the candidate) as mated though nothing was searched; the thread
// keeps the mark for the node's reply loop, which serves the request there.
TEST(ForcedMateSwitches, FallbackAfterTheCaptureOfAHeldPawn)
{
    struct TCase {
        const char* name;
        unsigned char pawn;
        bool request;  // a next-move request for the black node above the fallback's search
        bool refutes;
    } const cases[] = {
        {"held pawn", (unsigned char)(BP | BLACK_PAWN_NO_ADVANCE), false, true},
        {"plain pawn", (unsigned char)BP, false, false},
        {"held pawn, search left", (unsigned char)(BP | BLACK_PAWN_NO_ADVANCE), true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p("7k/1p6/5K2/8/3Q4/8/8/1R6 w - - 0 1", 5);
        p.node.m_arBoard[49] = c.pawn;
        p.node.m_nSpecialHeuristics = TChessboard::SH_FINDFORCEDMATE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TMove take{1, 49, 0, 0};
        TChessboard* child = forced_mate::TryWhiteMove(p.node, take);
        ASSERT_NE(child, nullptr);
        TChessboard* grand = forced_mate::ChildSlot(*child);
        TMove reply{63, 62, 0, 0};
        ASSERT_GT((grand->MakeBlackMove<0, false, false>(reply, false)), 0);
        if (c.request) test_support::PlaceNextMoveRequest(p.problem, child->m_nPliesLeft);
        EXPECT_EQ(forced_mate::FFMFallbackRefutes<false>(p.node, *child, *grand, take, 5), c.refutes);
        EXPECT_EQ(p.info.m_nLeftForNextMoveDepth, c.request ? child->m_nPliesLeft : 0);
        if (c.request) EXPECT_EQ(p.problem.m_nStopLevel.load(), 2) << "the request is the black node's to serve";
    }
}

}  // namespace

// The candidates of the node with 13 plies left in the order they are searched, as its
// grandchildren report progress; on the first report a next-move request for the node is put
// in the stop block with the given reorder mode (none when negative).
struct TOrderProbe {
    static inline std::vector<std::string> s_order;
    static inline int s_mode = -1;
    static inline bool s_requested = false;

    static void Report(TChessboard* node, TChessboard*)
    {
        const TThreadInfo& info = node->GetThreadInfo();
        const TMove* list = info.m_arMoveList[13];
        const unsigned char index = info.m_arCurMoveIndex[13];
        if (!list || index >= info.m_arMoveCount[13]) return;
        const std::string text =
            std::to_string(list[index].from) + "-" + std::to_string(list[index].to);
        if (s_order.empty() || s_order.back() != text) s_order.push_back(text);
        if (s_mode >= 0 && !s_requested) {
            s_requested = true;
            TProblem& problem = *node->m_pProblem;
            problem.m_nSavedStopLevel = 0;
            problem.m_shSavedStopThread = TProblem::ALL_THREADS;
            problem.m_nRequestDepth = 13;
            problem.m_nRequestKind = (uint8_t)s_mode;
            problem.m_nRequestTime = (uint64_t)std::chrono::duration_cast<std::chrono::seconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count();
            problem.m_shStopThread = TProblem::ALL_THREADS;
            problem.m_nStopLevel = 2;
        }
    }

    // With `shared` the node takes its own candidates, unsorted, from a list shared as a
    // split's threads share it.
    static std::vector<std::string> Run(int mode, bool shared = false)
    {
        s_order.clear();
        s_mode = mode;
        s_requested = false;
        TPosition p("8/8/8/8/2k5/8/8/RB5K w - - 0 1", 13);
        p.node.m_nSpecialHeuristics = TChessboard::SH_FINDFORCEDMATE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TSharedCandidateMoves list{};
        if (shared) {
            TMove scratch[1] = {{0, 0, 0, 0}};
            list.m_ucCount = forced_mate::FFMCandidatesAt<false, 2, 0>(p.node, list.m_arMoves, scratch, false);
            p.info.m_nHandOverMode = 3;
            p.info.m_pSharedCandidates = &list;
        }
        TChessboard::ProgressCallback = &Report;
        const bool mates = p.node.FindForcedMate<false, false, -9, 1, 2, 0, false, false>(32767);
        TChessboard::ProgressCallback = nullptr;
        EXPECT_FALSE(mates);
        EXPECT_EQ(p.problem.m_nStopLevel.load(), 0);  // the request was served
        return s_order;
    }
};

// A next-move request for the node itself, arriving while its first candidate is searched:
// mode 1 swaps that candidate with the next, mode 2 moves it to the end, mode 0 drops it.
TEST(ForcedMateSwitches, NextMoveRequestPostponesTheInterruptedCandidate)
{
    const std::vector<std::string> plain = TOrderProbe::Run(-1);
    ASSERT_GE(plain.size(), 3u);
    std::vector<std::string> swapped = plain;
    swapped.insert(swapped.begin() + 2, plain[0]);
    std::vector<std::string> last(plain.begin(), plain.end());
    last.push_back(plain[0]);
    EXPECT_EQ(TOrderProbe::Run(0), plain);
    EXPECT_EQ(TOrderProbe::Run(1), swapped);
    EXPECT_EQ(TOrderProbe::Run(2), last);
    // A list shared with other threads keeps its order whatever the mode.
    const std::vector<std::string> shared = TOrderProbe::Run(-1, true);
    ASSERT_GE(shared.size(), 3u);
    EXPECT_EQ(TOrderProbe::Run(2, true), shared);
}

// The quicker-mate depth class: class 9 probes at the node and below; a negative class skips
// the node's own probes but its children probe with the positive class; class 0 probes nowhere
// and publishes no candidate list for the progress display.
TEST(ForcedMateSwitches, QuickerMateClasses)
{
    struct TCase {
        const char* fen;
        int plies;
        bool withProbes, childrenOnly, none;
    } const cases[] = {
        // The quiet key king move is found only by the node's own probe.
        {"8/3K4/k7/3p4/8/8/1Q6/8 w - - 0 1", 5, true, false, false},
        // After a check and the king's reply a probe below finds the quiet mate.
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 7, true, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        bool found[3];
        for (int k = 0; k < 3; ++k) {
            TPosition p(c.fen, c.plies);
            p.node.m_nSpecialHeuristics = TChessboard::SH_FINDFORCEDMATE;
            p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
            found[k] = k == 0 ? p.node.FindForcedMate<false, false, 9, 1, 2, 0, false, false>(32767)
                       : k == 1
                           ? p.node.FindForcedMate<false, false, -9, 1, 2, 0, false, false>(32767)
                           : p.node.FindForcedMate<false, false, 0, 1, 2, 0, false, false>(32767);
            if (k == 2) {
                for (int plies = 0; plies <= c.plies; ++plies)
                    EXPECT_EQ(p.info.m_arMoveCount[plies], 0) << plies;
            }
        }
        EXPECT_EQ(found[0], c.withProbes);
        EXPECT_EQ(found[1], c.childrenOnly);
        EXPECT_EQ(found[2], c.none);
    }
}

// The entry after the first move takes its class from the problem's quicker-mate depth: unset
// (-1) the default class, whose nodes below probe up to 9 plies; set, the nodes below probe to
// that depth, so 0 finds nothing a probe would have found.
TEST(ForcedMateSwitches, EntryClassFollowsTheQuickerMateDepth)
{
    for (const auto& [depth, expected] : {std::pair{-1, true}, {0, false}, {7, true}}) {
        SCOPED_TRACE(depth);
        TPosition p("k7/8/2K5/8/8/8/8/7R w - - 0 1", 7);
        p.problem.m_shLookForQuickerMateDepth = (int16_t)depth;
        p.info.m_keyMove = TMove{7, 47, 0, 0};
        ASSERT_EQ(p.Text(p.info.m_keyMove), "Rh1-h6");
        p.info.m_nFFMLevel = 2;
        p.node.m_nSpecialHeuristics = TChessboard::SH_FINDFORCEDMATE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        EXPECT_EQ((p.node.RunFindForcedMateAfterFirstMove<false, 0>()), expected);
    }
}

// The entry after the first move at levels 0 and 1: a mating check is the key at both; the
// quiet key Qc5-e7 (1...Kb8 2.Qb7#) is passed over at level 0, which searches checks only, and
// answered by all of Black's moves at level 1.
TEST(ForcedMateSwitches, EntryAtLevelsZeroAndOne)
{
    struct TCase {
        const char* key;
        unsigned char level;
        bool expected;
    } const cases[] = {
        {"Qc5-c8", 0, true},
        {"Qc5-e7", 0, false},
        {"Qc5-c8", 1, true},
        {"Qc5-e7", 1, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " at level " + std::to_string(c.level));
        TPosition p("k7/8/1K6/2Q5/8/8/8/8 w - - 0 1", 5);
        TMove moves[256];
        const int n = LegalMoves(p.node, moves);
        for (int i = 0; i < n; ++i)
            if (p.Text(moves[i]) == c.key) p.info.m_keyMove = moves[i];
        ASSERT_EQ(p.Text(p.info.m_keyMove), c.key);
        p.info.m_nFFMLevel = c.level;
        p.node.m_nSpecialHeuristics = TChessboard::SH_FINDFORCEDMATE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        EXPECT_EQ((p.node.RunFindForcedMateAfterFirstMove<false, 0>()), c.expected);
    }
}

// The two classes of the entry after the first move, -9 (levels 2 to 6) and -11 (levels 7 to
// 9), and their positive forms below it differ only from 13 plies on: a node with 13 plies
// probes 9 plies in class 9 and 11 in class 11, so only class 11 proves the quiet rook mate in
// six; with 15 plies the negative classes leave the node itself unprobed and hand their
// magnitude to the nodes below, where the mate in seven shows the same difference. Below 13
// plies the two agree. (The two positions are rook mates in six and in seven with quiet keys.)
TEST(ForcedMateSwitches, LevelClassesDifferFromThirteenPlies)
{
    struct TCase {
        const char* fen;
        int plies;
        bool negative;  // the entry's negative classes, else the positive ones
        bool nine, eleven;
    } const cases[] = {
        {"8/8/8/8/8/8/2R5/1K2k3 w - - 0 1", 13, false, false, true},
        {"8/8/8/8/8/8/8/R1K2k2 w - - 0 1", 15, true, false, true},
        {"8/8/8/8/8/8/2R5/1K2k3 w - - 0 1", 11, false, false, false},
        {"8/8/8/8/8/8/8/R1K2k2 w - - 0 1", 13, true, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " plies " + std::to_string(c.plies));
        bool found[2];
        for (int k = 0; k < 2; ++k) {
            TPosition p(c.fen, c.plies);
            p.node.m_nSpecialHeuristics = TChessboard::SH_FINDFORCEDMATE;
            p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
            if (c.negative)
                found[k] = k == 0 ? p.node.FindForcedMate<false, false, -9, 1, 2, 0, false, false>(32767)
                                  : p.node.FindForcedMate<false, false, -11, 1, 2, 0, false, false>(32767);
            else
                found[k] = k == 0 ? p.node.FindForcedMate<false, false, 9, 1, 2, 0, false, false>(32767)
                                  : p.node.FindForcedMate<false, false, 11, 1, 2, 0, false, false>(32767);
        }
        EXPECT_EQ(found[0], c.nine);
        EXPECT_EQ(found[1], c.eleven);
    }
}

namespace {

// The quicker-mate probe a node runs, seen through the depth at which it stores the mate it
// finds: a mate in one is found by any probe, which stores it at its own depth; a node whose
// class runs no probe of its own finds it among its candidates and stores it at its remaining
// plies.
TEST(ForcedMateSwitches, ProbeDepthByClassSettingAndBudget)
{
    struct TCase {
        short S;
        int setting;  // the problem's quicker-mate depth in plies, -1 unset
        int R, T;
        unsigned short n;
        int stored;
    } const cases[] = {
        {9, -1, 11, 13, 32767, 9},       // eleven plies in a task below 14: the nine-ply probe
        {9, -1, 11, 15, 32767, 11},      // from 14 task plies on: the eleven-ply probe
        {9, -1, 13, 15, 32767, 9},       // above eleven plies, nothing special: nine plies
        {11, -1, 7, 13, 32767, 7},       // the class's depth, capped by the plies left
        {32767, 5, 21, 21, 32767, 5},    // the problem's setting decides
        {9, -1, 13, 15, 8, 11},          // a budget of 15 plies: at most eleven
        {-9, -1, 11, 13, 32767, 11},     // a negative class: no probe at the node itself
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("class " + std::to_string(c.S) + " setting " + std::to_string(c.setting) + " R" +
                     std::to_string(c.R) + " T" + std::to_string(c.T) + " n " + std::to_string(c.n));
        TPosition p("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", c.R, c.T);
        p.problem.m_shLookForQuickerMateDepth = (int16_t)c.setting;
        p.node.m_nSpecialHeuristics = TChessboard::SH_FINDFORCEDMATE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        bool mates = false;
        switch (c.S) {
        case 9: mates = p.node.FindForcedMate<false, false, 9, 1, 2, 0, false, false>(c.n); break;
        case 11: mates = p.node.FindForcedMate<false, false, 11, 1, 2, 0, false, false>(c.n); break;
        case 32767: mates = p.node.FindForcedMate<false, false, 32767, 1, 2, 0, false, false>(c.n); break;
        default: mates = p.node.FindForcedMate<false, false, -9, 1, 2, 0, false, false>(c.n); break;
        }
        EXPECT_TRUE(mates);
        const auto code = [&p](int depth) {
            return (int)p.problem.m_tempRegister.IsMate((uint16_t)depth, p.node.m_arBoard, p.node.m_nSpecialHeuristics,
                                                        p.node.m_nHeuristicsParams);
        };
        EXPECT_GT(code(c.stored), 0);
        EXPECT_LE(code(c.stored - 2), 0) << "stored below " << c.stored;
    }
}

}  // namespace

namespace {

// Class 32767 probes at the problem's quicker-mate depth u, min(u, R) plies, and a depth of 19
// plies or more probes nothing: with 21 plies left a setting of 5 or 17 plies finds the quiet
// mate in two (1.Rh1 and 2.Rh8#), 19 and 25 do not, since the level-0 node's only check,
// 1.Ra8+ Kxa8, leads nowhere (its budget of three moves leaves the nodes below without probes).
TEST(ForcedMateSwitches, UserDepthOfNineteenPliesOrMoreRunsNoProbe)
{
    for (const auto& [setting, mates] : {std::pair{5, true}, {17, true}, {19, false}, {25, false}}) {
        SCOPED_TRACE("setting " + std::to_string(setting));
        TPosition p("1k6/8/1K6/8/8/8/8/R7 w - - 0 1", 21);
        p.problem.m_shLookForQuickerMateDepth = (int16_t)setting;
        p.node.m_nSpecialHeuristics = TChessboard::SH_FINDFORCEDMATE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        EXPECT_EQ((p.node.FindForcedMate<false, false, 32767, 1, 0, 0, false, false>(3)), mates);
    }
}

}  // namespace

namespace {

// The node body at every level with its candidates handed over, as a split's thread takes them
// from the shared list (hand-over mode 3) or as a list given on the thread record (modes 1 and
// 2), with class 32767 and the problem's quicker-mate depth 0 (no probe finds anything): a
// quiet candidate after which every black reply is mated in one mates from level 1 on and is
// skipped at level 0, which searches checks only; a quiet candidate that stalemates fails at
// every level, though the node's own candidates would mate.
TEST(ForcedMateSwitches, QuietCandidatesAtEveryLevel)
{
    const auto run = [](unsigned char level, uint8_t mode, const char* fen, const char* text) {
        TPosition p(fen, 5, 11);
        p.problem.m_shLookForQuickerMateDepth = 0;
        p.node.m_nSpecialHeuristics = TChessboard::SH_FINDFORCEDMATE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TSharedCandidateMoves shared{};
        TMove moves[256];
        const int n = LegalMoves(p.node, moves);
        for (int i = 0; i < n; ++i)
            if (p.Text(moves[i]) == text) shared.m_arMoves[shared.m_ucCount++] = moves[i];
        EXPECT_EQ(shared.m_ucCount, 1) << text;
        p.info.m_nHandOverMode = mode;
        p.info.m_pSharedCandidates = &shared;
        p.info.m_nHandOverCount = shared.m_ucCount;
        p.info.m_pHandOverMoves = shared.m_arMoves;
        const bool mates = (p.node.*s_arNodesByLevel[level])(32767);
        EXPECT_EQ(p.info.m_nHandOverMode, 0);  // read once, by this node only
        return mates;
    };
    for (const uint8_t mode : {1, 2, 3}) {
        for (unsigned char level = 0; level <= 9; ++level) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " level " + std::to_string(level));
            const char* queen = "k7/8/1K6/2Q5/8/8/8/8 w - - 0 1";
            EXPECT_EQ(run(level, mode, queen, "Qc5-e7"), level >= 1);  // 1...Kb8 2.Qb7#
            EXPECT_FALSE(run(level, mode, queen, "Qc5-c7"));           // stalemate
            // Stalemate with a pinned knight, whose moves are generated and refused.
            EXPECT_FALSE(run(level, mode, "k7/n7/1K6/8/8/8/7Q/R7 w - - 0 1", "Qh2-e5"));
        }
    }
}

}  // namespace

namespace {

// The long-repetition test on a line built by hand: every White move a knight move onto a1 that
// checks (and, a1 being occupied before, counts as a capture), every Black move a king step to
// an empty square. The line is `plies` plies long below the first node of the search; the
// position a number of full moves back is changed on h1 (the white rook's square) as each case
// says, as is the last node.
TEST(ForcedMateSwitches, LongRepetitionWalksBackOverChecks)
{
    struct TCase {
        const char* name;
        int plies;
        bool emptyNow;           // h1 is empty in the last node
        int whiteThen;           // full moves back where h1 keeps its rook (the rest: as now), 0 none
        int blackThen;           // full moves back where h1 holds a black rook, 0 none
        int quietMove;           // the White move of this full move back gives no check, 0 none
        int blackCapture;        // the Black move of this full move back captures, 0 none
        bool noKnight;
        bool expected;
    } const cases[] = {
        {"the same position eight moves back", 16, false, 0, 0, 0, 0, false, true},
        {"fewer than eight moves", 14, false, 0, 0, 0, 0, false, false},
        {"a black piece taken meanwhile", 16, true, 0, 8, 0, 0, false, true},
        {"a white piece gone: no match, the walk goes on", 18, true, 8, 0, 0, 0, false, true},
        {"a white piece gone and nothing older", 16, true, 8, 0, 0, 0, false, false},
        {"a White move without check", 16, false, 0, 0, 3, 0, false, false},
        {"a Black capture", 16, false, 0, 0, 0, 5, false, false},
        {"no white knight", 16, false, 0, 0, 0, 0, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p("4k3/8/8/8/8/8/8/N3K2R w - - 0 1", 21);
        std::vector<TChessboard*> line{&p.node};
        for (int m = 1; m <= c.plies; ++m) {
            TChessboard* node = &p.node.m_pStack->m_pBoards[22 - m];
            *node = *line.back();
            node->m_pParent = line.back();
            node->m_nPliesLeft = (uint16_t)(21 - m);
            const int back = (c.plies - m) / 2 + 1;  // the full move this ply belongs to, counted back
            if (m & 1) {
                node->m_lastMove = TMove{1, 0, 0, 0};
                node->m_chBlackKingChecker = back == c.quietMove ? NO_SQUARE : 4;
            } else {
                node->m_lastMove = TMove{60, (unsigned char)(back == c.blackCapture ? 7 : 59), 0, 0};
                node->m_chBlackKingChecker = NO_SQUARE;
            }
            line.push_back(node);
        }
        for (int m = 0; m < c.plies; m += 2) {
            const int back = (c.plies - m) / 2;
            TChessboard* node = line[m];
            if (c.emptyNow && back != c.whiteThen) node->m_arBoard[7] = 0;
            if (back == c.blackThen) node->m_arBoard[7] = BR;
        }
        TChessboard& last = *line.back();
        if (c.emptyNow) last.m_arBoard[7] = 0;
        if (c.noKnight) last.m_arPieceCount[TChessboard::PC_WN] = 0;
        EXPECT_EQ(forced_mate::IsLongRepetition(last), c.expected);
    }
}

}  // namespace

namespace {

// The generator level of the node's candidates, seen through the count it publishes for its
// remaining plies: level L; min(L + 2, 9) when the node, 13 plies from the end, repeats the
// starting position with one black pawn taken; min(L + 1, 9) when only its grandparent does.
// The candidates of the levels are counted on the same node (on this fixture levels 1, 2 and 4
// to 7 count apart from the level two above); a budget of three moves keeps the search short.
TEST(ForcedMateSwitches, GeneratorLevelFollowsTheStartingPositionRepetition)
{
    using TGenerator = unsigned char (TChessboard::*)(TMove*, TMove*, bool) const;
    static constexpr TGenerator generators[10] = {
        &TChessboard::FindMovesForFindForcedMate<false, 0, false, false, false>,
        &TChessboard::FindMovesForFindForcedMate<false, 1, false, false, false>,
        &TChessboard::FindMovesForFindForcedMate<false, 2, false, false, false>,
        &TChessboard::FindMovesForFindForcedMate<false, 3, false, false, false>,
        &TChessboard::FindMovesForFindForcedMate<false, 4, false, false, false>,
        &TChessboard::FindMovesForFindForcedMate<false, 5, false, false, false>,
        &TChessboard::FindMovesForFindForcedMate<false, 6, false, false, false>,
        &TChessboard::FindMovesForFindForcedMate<false, 7, false, false, false>,
        &TChessboard::FindMovesForFindForcedMate<false, 8, false, false, false>,
        &TChessboard::FindMovesForFindForcedMate<false, 9, false, false, false>,
    };
    enum ERepeats { NONE, NODE, GRANDPARENT };
    for (unsigned level = 0; level <= 9; ++level) {
        for (const ERepeats repeats : {NONE, NODE, GRANDPARENT}) {
            SCOPED_TRACE("level " + std::to_string(level) + " repetition " + std::to_string(repeats));
            TPosition p("6k1/8/8/8/8/8/p1p5/R3K2Q w - - 0 1", 21);
            p.problem.m_shLookForQuickerMateDepth = 0;
            p.info.m_arCapturedByWhite[0] = BP;
            p.info.m_arCaptureSquaresByWhite[0] = 8;
            // The line: the first node of the search, two plies made by hand, then the node.
            TChessboard* boards = p.node.m_pStack->m_pBoards;
            TChessboard* line[3] = {&boards[16], &boards[15], &boards[14]};
            for (int i = 0; i < 3; ++i) {
                *line[i] = p.node;
                line[i]->m_pParent = i ? line[i - 1] : &p.node;
                line[i]->m_nPliesLeft = (uint16_t)(15 - i);
            }
            TChessboard& node = *line[2];
            TChessboard& repeating = repeats == GRANDPARENT ? *line[0] : node;
            if (repeats != NONE) {
                repeating.m_arBoard[8] = 0;
                repeating.m_byFlags = 0x10;
                ASSERT_TRUE((repeating.IsStartingPosRepWithOnePieceCaptured<6, true, true>()));
            }
            ASSERT_EQ(repeats == NODE, (node.IsStartingPosRepWithOnePieceCaptured<6, true, true>()));
            node.m_nSpecialHeuristics = TChessboard::SH_FINDFORCEDMATE;
            node.m_nHeuristicsParams = node.CalcHeuristicsParams<false>();
            TMove list[256], scratch[1];
            const unsigned used = std::min(level + (repeats == NODE ? 2 : repeats == GRANDPARENT ? 1 : 0), 9u);
            const int expected = (node.*generators[used])(list, scratch, false);
            (void)(node.*s_arNodesByLevel[level])(3);
            EXPECT_EQ(p.info.m_arMoveCount[13], expected);
        }
    }
}

}  // namespace

namespace {

// Register modes at every level: a mate the candidates prove (the back-rank mate in one) is
// stored at min(R, 2n - 1) in mode 1 and not at all in mode 0; a mode-0 node entered on a
// position the register knows searches anyway, a mode-1 node answers from the register.
TEST(ForcedMateSwitches, RegisterModesAtEveryLevel)
{
    for (unsigned level = 0; level <= 9; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        for (const int mode : {1, 0}) {
            TPosition p("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 11, 13);
            p.problem.m_shLookForQuickerMateDepth = 0;
            p.node.m_nSpecialHeuristics = TChessboard::SH_FINDFORCEDMATE;
            p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
            const TNode run = mode ? s_arNodesByLevel[level] : s_arModeZeroNodesByLevel[level];
            EXPECT_TRUE((p.node.*run)(32767));
            const int code = p.problem.m_tempRegister.IsMate(11, p.node.m_arBoard, p.node.m_nSpecialHeuristics,
                                                             p.node.m_nHeuristicsParams);
            if (mode) {
                EXPECT_GT(code, 0) << "mode 1 stores the mate";
            } else {
                EXPECT_EQ(code, -2) << "mode 0 stores nothing";
            }
        }
        // A no-mate the register holds: mode 1 takes it, mode 0 searches and finds the mate.
        for (const int mode : {1, 0}) {
            TPosition p("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 11, 13);
            p.problem.m_shLookForQuickerMateDepth = 0;
            p.node.m_nSpecialHeuristics = TChessboard::SH_FINDFORCEDMATE;
            p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
            ASSERT_TRUE(p.node.InsertNoMate<0>(11));
            const TNode run = mode ? s_arNodesByLevel[level] : s_arModeZeroNodesByLevel[level];
            EXPECT_EQ((p.node.*run)(32767), mode == 0) << "mode " << mode;
        }
    }
}

}  // namespace
