// The doubtful search: the sub-register look-up it relies on, the black level's verdicts
// without answers, the driver's cache in the doubtful sub-register, the key white figure, the
// forced-mate candidates, single-reply tracking, and the question whether Black can make a
// position doubtful.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "chess/forcedmate/long_repetition.h"
#include "chess/registers/global/global_register.h"
#include "chess/search/doubtful/doubtful_impl.h"
#include "chess/search/threads/thread_info.h"
#include "registers/support/global_register_test_support.h"
#include "search/support/brute_force_mate.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::Play;
using short_mate_support::TPosition;
using B = TChessboard;

// The record semantics of the sub-register look-up: no sub-register or no record -1; a
// doubtful depth reaching the remaining plies 0; a not-doubtful depth reaching the asked depth
// 1, a shorter one 0.
TEST(DoubtfulSearch, SubRegisterLookUp)
{
    TPosition p("8/8/8/4k3/8/8/8/K6R w - - 0 1", 9, 9);
    TAggregatedTemporaryChessboardRegister& reg = p.problem.m_tempRegister;
    const unsigned char* board = p.node.m_arBoard;
    constexpr uint32_t heur = B::SH_KEEPKINGONTHEEDGE, params = 5;
    EXPECT_EQ(reg.IsNotDoubtful(9, 3, board, heur, params), -1);
    reg.InsertDoubtful<false, 0>(5, board, heur, params, false);
    EXPECT_EQ(reg.IsNotDoubtful(9, 5, board, heur, params), 1);
    EXPECT_EQ(reg.IsNotDoubtful(9, 7, board, heur, params), 0);
    unsigned char other[64];
    std::memcpy(other, board, 64);
    std::swap(other[0], other[1]);
    EXPECT_EQ(reg.IsNotDoubtful(9, 3, other, heur, params), -1);
    reg.InsertDoubtful<false, 0>(9, board, heur, params, true);
    EXPECT_EQ(reg.IsNotDoubtful(9, 5, board, heur, params), 0);
    EXPECT_EQ(reg.IsNotDoubtful(11, 5, board, heur, params), 1);
}

// A position's type counts as covered only by a register the registry holds for it: a type
// whose data failed to load keeps an entry without a register, and no register answers it, so
// the doubtful search and the extra-deep probe of Black's ordering still run there.
TEST(DoubtfulSearch, OnlyALoadedRegisterCoversAType)
{
    enum class EEntry { None, FailedLoad, Loaded };
    struct TCase {
        const char* name;
        EEntry entry;
        bool covered;
    } const cases[] = {
        {"no_entry", EEntry::None, false},
        {"failed_load", EEntry::FailedLoad, false},
        {"loaded_register", EEntry::Loaded, true},
    };
    const uint64_t rook = test_support::TypeCode("R");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TRegisterWorkDir dir(false);
        if (c.entry == EEntry::FailedLoad) dir.m_registry.m_mapRegisters[rook] = nullptr;
        if (c.entry == EEntry::Loaded) dir.InstallRegisterWithoutMates("R");
        TPosition p("8/8/8/4k3/8/8/8/K6R w - - 0 1", 9, 13);
        EXPECT_EQ(doubtful::GlobalRegisterCoversType(p.node), c.covered);
    }
}

// A black node without answers: stalemate is no mate (2), mate is White's (0).
TEST(DoubtfulSearch, BlackNodeWithoutAnswers)
{
    struct TCase {
        const char* fen;
        const char* move;
        unsigned char result;
    } const cases[] = {
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", "Qc1-c7", 2},
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", "Qc1-c8", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.move);
        TPosition p(c.fen, 5, 9);
        TChessboard& black = Play(p.node, c.move);
        EXPECT_EQ(black.FindDoubtful_BlackMoves(3), c.result);
    }
}

// The driver: a mate within its depths answers 0 and leaves the node known as not doubtful in
// the sub-register of its heuristics, which answers the second call; the nesting count is
// back; a node with a mate in one asked first answers 0 at once.
TEST(DoubtfulSearch, DriverStoresItsVerdictAndReadsItBack)
{
    TPosition p("6k1/5ppp/8/8/8/8/1R6/1R4K1 w - - 0 1", 9, 13);
    p.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE;
    p.info.m_bKeepKingOnEdgeStrict = 1;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    EXPECT_EQ(p.node.LookForQuickerMateDoubtful(2, 4, false), 0);
    EXPECT_EQ(p.info.m_nQuickerMateDoubtfulNesting, 0);
    EXPECT_EQ(p.problem.m_tempRegister.IsNotDoubtful(9, 3, p.node.m_arBoard, p.node.m_nSpecialHeuristics,
                                                     p.node.m_nHeuristicsParams),
              1);
    const uint64_t nodes = p.problem.m_nNodesTotal.load();
    EXPECT_EQ(p.node.FindDoubtful_WhiteMoves(2), 0);
    EXPECT_EQ(p.problem.m_nNodesTotal.load(), nodes);
    EXPECT_EQ(p.node.LookForQuickerMateDoubtful(2, 4, true), 0);
}

// A thread whose search is being abandoned keeps the driver's verdict out of the sub-register:
// after a time-slice scheduler cut subtrees below it, after a self stop, and after it left a
// subtree for a next-move request the answer is still given, but nothing is recorded.
TEST(DoubtfulSearch, AnAbandonedSearchRecordsNoVerdict)
{
    struct TCase {
        const char* name;
        void (*set)(B::TThreadInfo&);
    };
    const TCase cases[] = {
        {"scheduler cut", [](B::TThreadInfo& i) { i.m_nSchedulerCuts = 1; }},
        {"self stop", [](B::TThreadInfo& i) { i.m_nStopReason = 1; }},
        {"left for a next move", [](B::TThreadInfo& i) { i.m_nLeftForNextMoveDepth = 11; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p("6k1/5ppp/8/8/8/8/1R6/1R4K1 w - - 0 1", 9, 13);
        p.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE;
        p.info.m_bKeepKingOnEdgeStrict = 1;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        c.set(p.info);
        EXPECT_EQ(p.node.LookForQuickerMateDoubtful(2, 4, false), 0);
        EXPECT_EQ(p.problem.m_tempRegister.IsNotDoubtful(9, 3, p.node.m_arBoard, p.node.m_nSpecialHeuristics,
                                                         p.node.m_nHeuristicsParams),
                  -1);
    }
}

// The driver's bound for a nearly bare ending: a figure captured within the last eight plies
// widens it only when the line is at least that long. Queen against king after Qd1xd5, the
// kings shuffling: six plies into a mate in nine the bound stays 2, eight plies into a mate in
// ten it is 4.
TEST(DoubtfulSearch, TheDriverCountsARecentCaptureOnlyOnALongEnoughLine)
{
    struct TCase {
        int moves;
        std::vector<const char*> line;
        uint16_t bound;
    } const cases[] = {
        {9, {"Qd1:d5", "Kh8-h7", "Kc1-c2", "Kh7-h8", "Kc2-c3", "Kh8-h7"}, 2},
        {10, {"Qd1:d5", "Kh8-h7", "Kc1-c2", "Kh7-h8", "Kc2-c3", "Kh8-h7", "Kc3-c4", "Kh7-h8"}, 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.moves);
        TPosition p("7k/8/8/3r4/8/8/8/2KQ4 w - - 0 1", 2 * c.moves - 1);
        TChessboard* node = &p.node;
        for (const char* move : c.line) node = &Play(*node, move);
        ASSERT_EQ(node->m_nPliesLeft, 11);
        node->LookForQuickerMateDoubtful();
        EXPECT_EQ(p.info.m_shQuickerMateDoubtfulDepth, c.bound);
    }
}

// With the key white figure kept, the doubtful search leaves out the moves that take the key
// rook off its line, in the quick pass as in the pass with heuristics: a mate that needs such a
// move leaves the line doubtful. The thread record follows the figure through the moves it
// searches; the key square stays where it was set.
TEST(DoubtfulSearch, MovesOffTheKeyFiguresLineAreLeftOut)
{
    // The rook a8 pins the knight b8 against the king h8; White mates in two only by taking
    // the rook down the a-file (Ra4 or Ra5, then Rh4# or Rh5#).
    const char* fen = "Rn5k/5K2/8/8/8/8/6p1/8 w - - 0 1";
    const std::set<std::string> keys = BruteForceKeyMoves(fen, 2);
    ASSERT_EQ(keys, (std::set<std::string>{"Ra8-a4", "Ra8-a5"}));
    for (const unsigned char mode : {0, 1}) {
        for (const bool kept : {false, true}) {
            SCOPED_TRACE(std::string(kept ? "key figure kept" : "no key figure") + ", pass " + std::to_string(mode));
            TPosition p(fen, 3, 9);
            p.node.m_byMode = mode;
            if (kept) {
                p.info.m_cKeyWhiteFigure = (signed char)56;  // a8
                p.info.m_cKeyWhiteFigure2 = 57;               // b8
                p.info.m_bKeyWhiteFigurePinned = 1;
                p.node.m_nSpecialHeuristics = B::SH_KEYWHITEFIGURE;
                p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
            }
            EXPECT_EQ(p.node.FindDoubtful_WhiteMoves(2), kept ? 1 : 0);
            if (!kept) continue;
            // The last move searched leaves the rook on a8 (a king move) or on b8 (Rxb8).
            EXPECT_EQ(p.info.m_cKeyWhiteFigure, 56);
            const unsigned char now = p.info.m_cKeyWhiteFigureSort;
            EXPECT_TRUE(now == 56 || now == 57) << (int)now;
        }
    }
}

// The forced-mate candidates of the doubtful search after eight knight checks that come back
// to the starting position with a black pawn taken: only the long-repetition form lists the
// quiet rook moves, which mate in two.
TEST(DoubtfulSearch, ForcedMateCandidatesAfterALongSeriesOfChecks)
{
    TPosition p("7k/5p1p/5K1N/3p4/8/8/P7/R7 w - - 0 1", 21, 21);
    p.node.m_nSpecialHeuristics = B::SH_FINDFORCEDMATE;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    p.info.m_nFFMLevel = 2;
    TChessboard* node = &Play(p.node, "Nh6:f7");
    for (int m = 0; m < 15; ++m) {
        static const char* const cycle[4] = {"Kh8-g8", "Nf7-h6", "Kg8-h8", "Nh6-f7"};
        node = &Play(*node, cycle[m % 4]);
    }
    TChessboard& white = *node;
    const std::string fen = white.GetFENCode(false);
    ASSERT_EQ(fen.substr(0, fen.find(' ')), "7k/7p/5K1N/3p4/8/8/P7/R7");
    ASSERT_TRUE(forced_mate::IsLongRepetition(white));
    const auto listed = [&](bool longRepetition) {
        TMove moves[256];
        const int n = white.FindMovesForFindForcedMate<false>(moves, longRepetition);
        std::set<std::string> texts;
        for (int i = 0; i < n; ++i) texts.insert(test_support::KeyMoveText(white, moves[i]));
        return texts.count("Ra1-b1") != 0;
    };
    ASSERT_FALSE(listed(false));
    ASSERT_TRUE(listed(true));
    EXPECT_EQ(white.FindDoubtful_WhiteMoves(1), 0);
}

// Single-reply tracking: when White's check ends a line the single-reply mark carried, a black
// node left with one legal answer carries the mark on; with two answers, or without the mark
// before the check, it does not.
TEST(DoubtfulSearch, SingleReplyMarkAfterACheck)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool marked;   // the white node carries the mark
        bool expected;
    } const cases[] = {
        {"one answer", "7k/8/5K2/8/8/8/8/R7 w - - 0 1", true, true},
        {"one answer, no mark before", "7k/8/5K2/8/8/8/8/R7 w - - 0 1", false, false},
        {"two answers", "7k/8/8/5K2/8/8/8/R7 w - - 0 1", true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 5, 9);
        p.node.m_wState2 = (uint16_t)(c.marked ? p.node.m_wState2 | B::SINGLE_REPLY_MARK
                                               : p.node.m_wState2 & ~B::SINGLE_REPLY_MARK);
        TChessboard& black = Play(p.node, "Ra1-a8");
        ASSERT_EQ(black.m_wState2 & B::SINGLE_REPLY_MARK, 0);
        black.FindDoubtful_BlackMoves(2);
        EXPECT_EQ((black.m_wState2 & B::SINGLE_REPLY_MARK) != 0, c.expected);
    }
}

// Under the forced-mate search the doubtful search plays only that search's candidates (at the
// first level White's checks), so a quiet mate leaves the line doubtful; a preliminary pass,
// which runs with the other heuristics, plays every move and finds the mate.
TEST(DoubtfulSearch, APreliminaryForcedMatePassPlaysEveryWhiteMove)
{
    const char* fen = "Rn5k/5K2/8/8/8/8/6p1/8 w - - 0 1";  // mates in two only by Ra4 and Ra5
    for (const bool preliminary : {false, true}) {
        SCOPED_TRACE(preliminary ? "preliminary pass" : "forced-mate pass");
        TPosition p(fen, 3, 9);
        p.node.m_byMode = 1;
        p.info.m_bFFMExtraBit = preliminary;
        p.node.m_nSpecialHeuristics = B::SH_FINDFORCEDMATE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        EXPECT_EQ(p.node.FindDoubtful_WhiteMoves(2), preliminary ? 0 : 1);
    }
}

// White's only move, Kh2, is passive: the king a step from home while Black's king stands on
// its last rank and White is ahead. From four plies of depth on, with passive moves skipped,
// it is dropped as any passive move is, and the line stays open (doubtful); without the skip
// it is searched like any other move.
TEST(DoubtfulSearch, ALonePassiveMoveIsDropped)
{
    const char* fen = "k7/8/8/8/8/4p1r1/4P1P1/5BRK w - - 0 1";
    struct TCase {
        const char* name;
        bool skipPassive;
        uint16_t depth;
        unsigned char result;
    } const cases[] = {
        {"skipped", true, 4, 1},
        {"searched", false, 4, 0},
        {"searched below four plies", true, 2, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(fen, 9, 9);
        TMove moves[256];
        ASSERT_EQ(LegalMoves(p.node, moves), 1);
        p.info.m_bSkipPassiveWhiteMoves = c.skipPassive;
        p.node.m_nSpecialHeuristics = B::SH_SKIPWORSTWHITEMOVES;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        ASSERT_TRUE(p.node.IsWhiteMovePassive(moves[0]));
        EXPECT_EQ(p.node.FindDoubtful_WhiteMoves(c.depth), c.result);
    }
}

// From four plies of depth on, without the heuristic that skips passive moves, the ordering
// leaves out only the moves White cannot make: the generator's illegal king steps into check,
// and a capture that a search rule refuses (the queen taken, White's lone knight cannot mate).
// They are no moves White has, so they leave nothing open: with every other move refuted
// White has no mate.
TEST(DoubtfulSearch, MovesWhiteCannotMakeLeaveNothingOpen)
{
    const char* fens[] = {
        "5K2/2k2qN1/8/8/8/8/8/8 w - - 0 1",  // in check: Kxf7 and steps beside the queen
        "8/1r6/1K6/8/8/8/4R3/3k4 w - - 0 1",  // in check: steps along the rook's file and rank
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        TPosition p(fen, 9, 9);
        ASSERT_EQ(p.node.m_nSpecialHeuristics, 0u);
        EXPECT_EQ(p.node.FindDoubtful_WhiteMoves(4), 2);
        EXPECT_EQ(p.node.FindDoubtful_WhiteMoves(2), 2);
    }
}

// Whether Black can make the position doubtful: a lone king against king and rook far away
// reaches positions the material rules call mate-impossible; the forced-mate heuristic is set
// aside for the question and put back.
TEST(DoubtfulSearch, BlackCanTriggerDoubtful)
{
    TPosition p("8/8/8/4k3/8/8/8/K6R w - - 0 1", 7, 9);
    p.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE | B::SH_FINDFORCEDMATE;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    TChessboard& black = Play(p.node, "Ka1-b1");
    const uint32_t word = black.m_nSpecialHeuristics, params = black.m_nHeuristicsParams;
    EXPECT_TRUE(black.CanBlackTriggerDoubtful<true>(4));
    EXPECT_EQ(black.m_nSpecialHeuristics, word);
    EXPECT_EQ(black.m_nHeuristicsParams, params);
}

}  // namespace
