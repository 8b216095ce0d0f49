// The special heuristics: the parameters word and the text forms, the blocked-figure list and
// the maintainability probes (with injected throws), the pruning test, the relaxation steps
// with an injected clock, the additional tokens of predefined settings, and the solver's key
// sets under heuristics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/support/placement_board.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/heuristics/special_heuristics.h"
#include "chess/util/gui_service.h"
#include "chess/util/program_log.h"
#include "search/support/keyed_problems.h"
#include "search/support/allocation_faults.h"
#include "search/support/short_mate_support.h"
#include "util/support/message_box_backend.h"
#include "support/squares.h"

namespace {

using short_mate_support::Play;
using short_mate_support::TPosition;
using B = TChessboard;

// The parameters word of a few settings, each on a fresh record (blocked-figure rule switched
// on dynamically unless the case says otherwise).
TEST(HeuristicsWord, ParametersWordFoldsEachSetting)
{
    struct TCase {
        const char* name;
        uint32_t word;
        void (*set)(TThreadInfo&);
        uint32_t expected;
    } const cases[] = {
        {"empty word", 0, [](TThreadInfo& i) { i.m_bKeepKingOnEdgeStrict = 1; }, 0},
        {"forced mate, partially", B::SH_FINDFORCEDMATE, [](TThreadInfo& i) { i.m_cFFMOtherHeuristics = -1; }, 64},
        {"forced mate, without", B::SH_FINDFORCEDMATE, [](TThreadInfo& i) { i.m_cFFMOtherHeuristics = 0; }, 66},
        {"forced mate, with", B::SH_FINDFORCEDMATE, [](TThreadInfo& i) { i.m_cFFMOtherHeuristics = 1; }, 68},
        {"forced mate, custom", B::SH_FINDFORCEDMATE,
         [](TThreadInfo& i) { i.m_cFFMOtherHeuristics = 0, i.m_bFFMWithOtherHeuristics = 1; }, 70},
        {"forced mate level 9, with, preliminary", B::SH_FINDFORCEDMATE,
         [](TThreadInfo& i) { i.m_nFFMLevel = 9, i.m_cFFMOtherHeuristics = 1, i.m_bFFMExtraBit = 1; }, 125},
        {"king may not move", B::SH_KEEPKINGONTHEEDGE, [](TThreadInfo& i) { i.m_bKeepKingOnEdgeStrict = 1; }, 24},
        {"king may not move, with exceptions", B::SH_KEEPKINGONTHEEDGE,
         [](TThreadInfo& i) { i.m_bKeepKingOnEdgeStrict = 1, i.m_bKeepKingOnEdgeAlmostStrict = 1; }, 28},
        {"king may not move, no dynamic list", B::SH_KEEPKINGONTHEEDGE,
         [](TThreadInfo& i) { i.m_bKeepKingOnEdgeStrict = 1, i.m_nDLFUParam = 0; }, 8},
        {"corner, two king moves", B::SH_KEEPKINGNEARCORNER, [](TThreadInfo& i) { i.m_cKingNearCornerDistance = -2; }, 8},
        {"corner, one king move", B::SH_KEEPKINGNEARCORNER, [](TThreadInfo& i) { i.m_cKingNearCornerDistance = -1; }, 9},
        {"corner, one square", B::SH_KEEPKINGNEARCORNER, [](TThreadInfo& i) { i.m_cKingNearCornerDistance = 1; }, 10},
        {"corner, five squares", B::SH_KEEPKINGNEARCORNER, [](TThreadInfo& i) { i.m_cKingNearCornerDistance = 5; }, 14},
        // Three countable black figures at the root: 1 << (3 + 1), doubled, plus the flag.
        {"list from the root, empty", B::SH_DONTLETFIGUREUNBLOCK, [](TThreadInfo& i) { i.m_bDLFUFromRoot = 1; }, 33},
        {"list switched on dynamically, empty", B::SH_DONTLETFIGUREUNBLOCK,
         [](TThreadInfo& i) { i.m_bDLFUFromRoot = 0; }, 3},
        {"list switched on dynamically, effective", B::SH_DONTLETFIGUREUNBLOCK,
         [](TThreadInfo& i) { i.m_bDLFUFromRoot = 0, i.m_bDLFUEff = 1; }, 7},
        {"strict edge with forced mate", B::SH_KEEPKINGONTHEEDGE | B::SH_FINDFORCEDMATE,
         [](TThreadInfo& i) { i.m_bKeepKingOnEdgeStrict = 1, i.m_cFFMOtherHeuristics = -1; }, 1536},
        // The stage the root loops set is the one folded in: 4 * 1 + 2.
        {"single-queen mate, stage 2", B::SH_SINGLEQUEENMATE, [](TThreadInfo& i) { i.m_nSingleQueenMateMode = 2; }, 6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p("4k3/8/8/8/8/8/8/rbn3K1 w - - 0 1", 7);
        p.info.m_nDLFUParam = 1;
        p.info.m_bKeepKingOnEdgeStrict = 0;
        c.set(p.info);
        p.node.m_nSpecialHeuristics = c.word;
        EXPECT_EQ(p.node.CalcHeuristicsParams<false>(), c.expected);
        EXPECT_EQ(p.node.CalcHeuristicsParams<true>(), c.expected);
    }
}

// Folds that read the node (one-colour mode, the deferred edge check, the suspended strict king
// rule) or a signed square, and bits folded in ascending order (the one-colour mode before the
// extended edge: 16 (4 + 1) + 4, not 4 (16 + 4) + 1).
TEST(HeuristicsWord, ParametersWordReadsTheNodeAndTheSquares)
{
    struct TCase {
        const char* name;
        uint32_t word;
        unsigned char flags;
        uint16_t state2;
        void (*set)(TThreadInfo&);
        uint32_t expected;
    } const cases[] = {
        {"one-colour mode, then the extended edge", B::SH_ONECOLORPLAYPOSSIBLE | B::SH_KEEPKINGWITHINEXTEDGE, 1, 0,
         [](TThreadInfo& i) { i.m_bInclCorner = 1; }, 84},
        {"king may not move, check deferred", B::SH_KEEPKINGONTHEEDGE, 0, 0x0100,
         [](TThreadInfo& i) { i.m_bKeepKingOnEdgeStrict = 1; }, 26},
        {"king may not move, suspended", B::SH_KEEPKINGONTHEEDGE, 0, 0x8100,
         [](TThreadInfo& i) { i.m_bKeepKingOnEdgeStrict = 1; }, 18},
        {"key white figure on c2", B::SH_KEYWHITEFIGURE, 0, 0, [](TThreadInfo& i) { i.m_cKeyWhiteFigure = 10; }, 74},
        {"key white figure, none", B::SH_KEYWHITEFIGURE, 0, 0, [](TThreadInfo& i) { i.m_cKeyWhiteFigure = (char)255; }, 63},
        {"zugzwang triangles, queen e3, rook g4", B::SH_ZUGZWANGTRIANGLES, 0, 0,
         [](TThreadInfo& i) { i.m_zugzwangRecord.m_arQueenSquares[3] = 20, i.m_zugzwangRecord.m_arRookSquares[0] = 30; }, 4096 + 64 * 20 + 30},
        {"zugzwang triangles, none", B::SH_ZUGZWANGTRIANGLES, 0, 0,
         [](TThreadInfo& i) { i.m_zugzwangRecord.m_arQueenSquares[3] = 255, i.m_zugzwangRecord.m_arRookSquares[0] = 255; }, 4096 - 64 - 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p("4k3/8/8/8/8/8/8/rbn3K1 w - - 0 1", 7);
        p.info.m_nDLFUParam = 1;
        p.info.m_bKeepKingOnEdgeStrict = 0;
        c.set(p.info);
        p.node.m_byFlags = (unsigned char)((p.node.m_byFlags & ~3u) | c.flags);
        p.node.m_wState2 = c.state2;
        p.node.m_nSpecialHeuristics = c.word;
        EXPECT_EQ(p.node.CalcHeuristicsParams<false>(), c.expected);
    }
}

// Two entries added during the search for figures that left their root squares: the list
// part holds a bit per figure (its rank among Black's figures at the root), shifted past the
// two 6-bit squares where the figures were listed.
TEST(HeuristicsWord, DynamicEntriesOfMovedFigures)
{
    TPosition p("4k3/8/8/8/8/8/r6n/4K3 w - - 0 1", 7);
    p.node.m_nSpecialHeuristics = 0;
    p.info.m_nDLFUParam = 1;
    p.info.m_bDLFUEff = 0;
    TChessboard& n1 = Play(p.node, "Ke1-d1");
    TChessboard& n2 = Play(n1, "Ra2-a3");
    TChessboard& n3 = Play(n2, "Kd1-e1");
    TChessboard& n4 = Play(n3, "Nh2-g4");
    ASSERT_EQ((n4.TryAddToDLFU<true, true>((char)Sq("a3"))), 0);
    ASSERT_EQ((n4.TryAddToDLFU<true, true>((char)Sq("g4"))), 1);
    // Rook a2 first and knight h2 second at the root: bits 0 and 1; then a3 and g4 (16, 30).
    const uint32_t list = (3u << 13) + 16u * 64 + 30;
    EXPECT_EQ(n4.m_nHeuristicsParams, 2 * list + 1);
    EXPECT_EQ(n4.CalcHeuristicsParams<true>(), 2 * list + 1);
}

TEST(HeuristicsWord, TextForms)
{
    TPosition p("4k3/8/8/8/8/8/8/rbn3K1 w - - 0 1", 7);
    p.node.m_byMode = 2;  // no quick-mode suffix unless asked below
    auto desc = [&](uint32_t word) {
        p.node.m_nSpecialHeuristics = word;
        return B::GetHeuristicsDesc(&p.node, true);
    };
    p.info.m_bKeepKingOnEdgeStrict = 1;
    p.info.m_bKeepKingOnEdgeAlmostStrict = 0;
    EXPECT_EQ(desc(B::SH_KEEPKINGONTHEEDGE), "SH_DONTLETKINGMOVE");
    // A fresh record relaxes the extended edge only, so the strict edge's text keeps no
    // relaxation parts.
    p.info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = 1;
    p.info.m_shEdgeD = 1;
    EXPECT_EQ(desc(B::SH_KEEPKINGONTHEEDGE), "SH_DONTLETKINGMOVE");
    p.info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = 0;
    p.info.m_shEdgeD = 0;
    p.info.m_bKeepKingOnEdgeAlmostStrict = 1;
    EXPECT_EQ(desc(B::SH_KEEPKINGONTHEEDGE), "SH_DONTLETKINGMOVE(excptns)");
    p.info.m_bSkipPassiveWhiteMoves = 1;
    EXPECT_EQ(desc(B::SH_SKIPWORSTWHITEMOVES), "SH_SKIPPASSIVEWHITEMOVES");

    // Parameter texts.
    p.info.m_nDLFUCount = 2;
    p.info.m_arDLFUSquares[0] = Sq("c6");
    p.info.m_arDLFUSquares[1] = Sq("f7");
    p.info.m_bDLFUEff = 1;
    p.info.m_nFFMLevel = 5;
    p.info.m_cFFMOtherHeuristics = 1;
    p.info.m_cKingNearCornerDistance = -1;
    EXPECT_EQ(desc(B::SH_DONTLETFIGUREUNBLOCK | B::SH_FINDFORCEDMATE | B::SH_KEEPKINGNEARCORNER),
              "SH_DONTLETFIGUREUNBLOCK(EFF,C6,F7), SH_FINDFORCEDMATE(#2-WithOtherHeuristics), "
              "SH_KEEPKINGNEARCORNER(1M)");
    // The edge texts: the relaxation parts of the extended edge stand in the edge's text with
    // its "strict" part but not its "incl.corner".
    p.info.m_bKeepKingOnEdgeStrict = 0;
    p.info.m_bInclCorner = 1;
    p.info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = 2;
    p.info.m_arEdgeParams[RELAX_EDGE_COUNT_PAWNS] = 0;
    p.info.m_arEdgeParams[RELAX_EDGE_ON_ADVANCED_PAWN] = 1;
    p.info.m_shEdgeD = 3;
    p.info.m_shEdgeM = 5;
    p.info.m_bExtEdgeStrict = 1;
    p.info.m_arEdgeParams[RELAX_EXT_EDGE_ONLY] = 0;
    EXPECT_EQ(desc(B::SH_KEEPKINGONTHEEDGE | B::SH_KEEPKINGWITHINEXTEDGE),
              "SH_KEEPKINGONTHEEDGE(incl.corner,C2f,A,D3,M5,strict), "
              "SH_KEEPKINGWITHINEXTEDGE(C2f,A,D3,M5,incl.corner,strict)");
    p.info.m_arEdgeParams[RELAX_EXT_EDGE_ONLY] = 1;
    EXPECT_EQ(desc(B::SH_KEEPKINGONTHEEDGE), "SH_KEEPKINGONTHEEDGE(incl.corner)");
    EXPECT_EQ(B::SingleHeuristicToString(0x100, nullptr), std::string("..."));
    EXPECT_EQ(B::SingleHeuristicToString(3, nullptr), std::string("..."));

    // The quick-mode suffix: ", " and then " QuickMode", so two blanks stand before the word.
    p.node.m_byMode = 1;
    p.problem.m_bSafeMode = 0;
    EXPECT_EQ(desc(B::SH_ZUGZWANG), "SH_ZUGZWANG,  QuickMode");
    p.info.m_nDLFUParam = 0;
    EXPECT_EQ(desc(B::SH_ZUGZWANG), "SH_ZUGZWANG,  QuickMode (CannotApplyDLFUDynamically)");
}

// --- The blocked-figure list and the probes ------------------------------------------------

TEST(BlockedFigureList, EntriesAddedDuringTheSearch)
{
    // The rook a2 moves twice on the line; listing it at a4 traces its origin back to a2.
    TPosition p("4k3/8/8/8/8/8/r7/4K3 w - - 0 1", 7);
    p.node.m_nSpecialHeuristics = 0;
    TChessboard& n1 = Play(p.node, "Ke1-d1");
    TChessboard& n2 = Play(n1, "Ra2-a3");
    TChessboard& n3 = Play(n2, "Kd1-e1");
    TChessboard& n4 = Play(n3, "Ra3-a4");
    EXPECT_EQ((n4.TryAddToDLFU<true, true>((char)Sq("a4"))), 0);
    EXPECT_TRUE(n4.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK);
    EXPECT_EQ(p.info.m_nDLFUCount, 1);
    EXPECT_EQ(p.info.m_arDLFUSquares[0], Sq("a4"));
    EXPECT_EQ(p.info.m_arDLFUOrigSquares[0], Sq("a2"));
    EXPECT_EQ(n4.m_arDLFUSquares[0], Sq("a4"));
    EXPECT_EQ(p.info.m_bDLFUFromRoot, 0);
    EXPECT_EQ(n4.m_nHeuristicsParams, n4.CalcHeuristicsParams<false>());

    // The same square again: refused, nothing changes.
    const uint32_t params = n4.m_nHeuristicsParams;
    EXPECT_EQ((n4.TryAddToDLFU<true, true>((char)Sq("a4"))), -1);
    EXPECT_EQ(p.info.m_nDLFUCount, 1);
    EXPECT_EQ(n4.m_nHeuristicsParams, params);

    // A full list refuses a ninth entry, but the rule is switched on all the same and the
    // parameters word follows the new word.
    n4.m_nSpecialHeuristics = 0;
    p.info.m_nDLFUCount = 8;
    EXPECT_EQ((n4.TryAddToDLFU<true, true>((char)Sq("e8"))), -1);
    EXPECT_TRUE(n4.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK);
    EXPECT_EQ(n4.m_nHeuristicsParams, n4.CalcHeuristicsParams<false>());
}

// A queen Black has just promoted counts as a pawn: below the root, with the rule already on,
// she is refused unless pawns may be listed; when the rule is switched on by the call, pawns
// become allowed and she is listed.
TEST(BlockedFigureList, PromotedQueenCountsAsAPawn)
{
    struct TCase {
        const char* name;
        bool ruleOn;
        unsigned char pawnsAllowed;
        int index;
        unsigned char pawnsAfter;
    } const cases[] = {
        {"rule on, pawns not allowed", true, 0, -1, 0},
        {"rule on, pawns allowed", true, 1, 0, 1},
        {"rule switched on by the call", false, 0, 0, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p("4k3/8/8/8/8/8/1p6/4K3 w - - 0 1", 7);
        p.node.m_nSpecialHeuristics = c.ruleOn ? (uint32_t)B::SH_DONTLETFIGUREUNBLOCK : 0u;
        p.info.m_nDLFUCount = 0;
        p.info.m_bDLFUInclPawns = c.pawnsAllowed;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard& n1 = Play(p.node, "Ke1-d2");
        TChessboard& n2 = Play(n1, "b2-b1Q");
        EXPECT_EQ((n2.TryAddToDLFU<true, true>((char)Sq("b1"))), c.index);
        EXPECT_EQ(p.info.m_bDLFUInclPawns, c.pawnsAfter);
        EXPECT_TRUE(n2.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK);
        EXPECT_EQ(p.info.m_nDLFUCount, c.index < 0 ? 0 : 1);
        if (c.index >= 0) {
            EXPECT_EQ(p.info.m_arDLFUOrigSquares[0], Sq("b2"));
        }
        EXPECT_EQ(n2.m_nHeuristicsParams, n2.CalcHeuristicsParams<false>());
    }
}

// One relaxation step on the listed figures of the node (the parameters word made to match
// them) that may shrink the list and is told to take the figure on `square` off first.
void ShrinkOff(TPosition& p, const char* square)
{
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    p.info.m_bMayShrinkDLFU = 1;
    p.info.m_setBlockedFiguresA.Clear();
    p.info.m_setBlockedFiguresA.Insert((unsigned char)Sq(square));
    EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), 1);
}

// The relaxation's shrink takes the knight a8 off the list by swapping it behind the bishop
// c8 and lowering the count; the slot it leaves above the count is 255 in the node and in both
// thread lists, as every unused slot of the list. The knight is no longer guarded: listing it
// again is accepted and takes that slot over.
TEST(BlockedFigureList, FigureTheShrinkTookOffCanBeListedAgain)
{
    TPosition p("n1b1k3/8/8/8/8/8/8/R3K2R w - - 0 1", 9);
    p.node.m_nSpecialHeuristics = B::SH_DONTLETFIGUREUNBLOCK;
    p.info.m_nDLFUCount = 2;
    p.info.m_arDLFUSquares[0] = p.info.m_arDLFUOrigSquares[0] = p.node.m_arDLFUSquares[0] = Sq("a8");
    p.info.m_arDLFUSquares[1] = p.info.m_arDLFUOrigSquares[1] = p.node.m_arDLFUSquares[1] = Sq("c8");
    ShrinkOff(p, "a8");
    ASSERT_EQ(p.info.m_nDLFUCount, 1);
    EXPECT_EQ(p.node.m_arDLFUSquares[0], Sq("c8"));
    EXPECT_EQ(p.info.m_arDLFUSquares[0], Sq("c8"));
    EXPECT_EQ(p.info.m_arDLFUOrigSquares[0], Sq("c8"));
    EXPECT_EQ(p.node.m_arDLFUSquares[1], 255);
    EXPECT_EQ(p.info.m_arDLFUSquares[1], 255);
    EXPECT_EQ(p.info.m_arDLFUOrigSquares[1], 255);

    EXPECT_EQ((p.node.TryAddToDLFU<true, true>((char)Sq("a8"))), 1);
    EXPECT_EQ(p.info.m_nDLFUCount, 2);
    EXPECT_EQ(p.info.m_arDLFUSquares[1], Sq("a8"));
    EXPECT_EQ(p.node.m_nHeuristicsParams, p.node.CalcHeuristicsParams<false>());
    // Listed now, it is refused a second time.
    EXPECT_EQ((p.node.TryAddToDLFU<true, true>((char)Sq("a8"))), -1);
}

// The node's eight squares decide whether a figure is listed already, not only those below the
// thread's count: the thread lists the bishop c8 alone, while the node (copied, say, before the
// thread's list was cut back) still keeps the knight a8 in its second or its last slot. The
// knight is refused and nothing changes.
TEST(BlockedFigureList, FigureOnAnyOfTheNodesSquaresIsRefused)
{
    for (int slot : {1, 7}) {
        SCOPED_TRACE(slot);
        TPosition p("n1b1k3/8/8/8/8/8/8/R3K2R w - - 0 1", 9);
        p.node.m_nSpecialHeuristics = B::SH_DONTLETFIGUREUNBLOCK;
        p.info.m_nDLFUCount = 1;
        p.info.m_arDLFUSquares[0] = p.info.m_arDLFUOrigSquares[0] = p.node.m_arDLFUSquares[0] = Sq("c8");
        p.node.m_arDLFUSquares[slot] = Sq("a8");
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        const TChessboard before = p.node;
        EXPECT_EQ((p.node.TryAddToDLFU<true, true>((char)Sq("a8"))), -1);
        EXPECT_EQ(p.info.m_nDLFUCount, 1);
        EXPECT_EQ(std::memcmp(&before, &p.node, sizeof before), 0);
    }
}

// A figure the shrink took off counts as free for the tests that read all eight of the node's
// squares. The list holds the knight a8, the bishop h1 and a figure already captured on the
// line (its node square 255); the shrink takes the knight off, leaving two entries. Black's
// figures are then the listed bishop, the rook g8 beside the king and the knight: the rook is
// not the only black figure outside the list next to the king, the knight is one too.
TEST(BlockedFigureList, FigureTheShrinkTookOffIsNoLongerListed)
{
    TPosition p("n5rk/8/8/8/8/8/8/K6b w - - 0 1", 9);
    p.node.m_nSpecialHeuristics = B::SH_DONTLETFIGUREUNBLOCK;
    p.info.m_nDLFUCount = 3;
    const char* listed[] = {"a8", "h1", "c3"};
    for (int i = 0; i < 3; ++i) p.info.m_arDLFUSquares[i] = p.info.m_arDLFUOrigSquares[i] = (unsigned char)Sq(listed[i]);
    p.node.m_arDLFUSquares[0] = Sq("a8");
    p.node.m_arDLFUSquares[1] = Sq("h1");
    p.node.m_arDLFUSquares[2] = 255;
    ShrinkOff(p, "a8");
    ASSERT_EQ(p.info.m_nDLFUCount, 2);
    EXPECT_EQ(std::count(p.node.m_arDLFUSquares, p.node.m_arDLFUSquares + 8, (unsigned char)Sq("a8")), 0);
    EXPECT_FALSE(p.node.IsTheOnlyBlackNonDLFUARookAdjacentToBlackKing());
}

// A probe that runs its search records the depth it searched; the mark shows whether it did.
constexpr unsigned char kNotSearched = 77;

// The black king e8 on its edge, White to move with seven plies: Black's king steps off the edge
// at once, so the edge heuristic is doubtful.
const char* kKingLeavesTheEdge = "4k3/4r3/8/8/8/8/8/4K2R w - - 0 1";

// With 25 plies left a miniature pawn race is probed 6 plies deep; eight men, one of them a pawn
// held by the no-advance mark, are no miniature: a lone white figure against Black's pawns is
// probed 10 deep.
TEST(BlockedFigureList, AHeldPawnIsOneOfTheMenOfAPawnRace)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* held;
        unsigned char depth;
    } const cases[] = {
        {"seven men", "7k/PP4pp/8/8/8/8/8/2K4R w - - 0 1", nullptr, 6},
        {"eight men", "7k/PP3ppp/8/8/8/8/8/2K4R w - - 0 1", nullptr, 10},
        {"eight men, one held", "7k/PP3ppp/8/8/8/8/8/2K4R w - - 0 1", "f7", 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 25);
        if (c.held) p.node = HoldBlackPawn(p.node, c.held);
        p.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE;
        const uint32_t params = p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TMaintainabilityCache cache;
        p.node.DoesHeuristicsLookMaintainable(&cache, 0);
        EXPECT_EQ((cache.m_map[{B::SH_KEEPKINGONTHEEDGE, params}].second), c.depth);
    }
}

TEST(BlockedFigureList, ProbesUseTheirCacheAndLeaveNothingBehind)
{
    TPosition p(kKingLeavesTheEdge, 7);
    p.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    const uint32_t params = p.node.m_nHeuristicsParams;
    TMaintainabilityCache cache;

    // A stored answer at depth 6 settles a probe of depth 4 (the longer depth is 4 too), the
    // stored maintainable one against what the search would find.
    for (bool doubtful : {false, true}) {
        SCOPED_TRACE(doubtful);
        p.info.m_chMaintainTestMode = kNotSearched;
        cache.m_map[{B::SH_KEEPKINGONTHEEDGE, params}] = {doubtful, 6};
        EXPECT_EQ(p.node.DoesHeuristicsLookMaintainable(&cache, 4), !doubtful);
        EXPECT_EQ(p.info.m_chMaintainTestMode, kNotSearched);
    }
    // Without an entry the probe searches and keeps its answer.
    cache.m_map.clear();
    p.info.m_chMaintainTestMode = kNotSearched;
    EXPECT_FALSE(p.node.DoesHeuristicsLookMaintainable(&cache, 4));
    EXPECT_EQ(p.info.m_chMaintainTestMode, 4);
    EXPECT_EQ((cache.m_map[{B::SH_KEEPKINGONTHEEDGE, params}]), std::make_pair(true, (unsigned char)4));
    // A stored doubtful answer of a shallower probe does not settle a deeper one.
    cache.m_map[{B::SH_KEEPKINGONTHEEDGE, params}] = {false, 2};
    EXPECT_FALSE(p.node.DoesHeuristicsLookMaintainable(&cache, 4));
    EXPECT_EQ((cache.m_map[{B::SH_KEEPKINGONTHEEDGE, params}]), std::make_pair(true, (unsigned char)4));

    // A trial word and a subset of the list: the node, the list and the problem come back.
    p.info.m_nDLFUCount = 2;
    p.info.m_arDLFUSquares[0] = p.node.m_arDLFUSquares[0] = Sq("e7");
    p.info.m_arDLFUSquares[1] = p.node.m_arDLFUSquares[1] = Sq("e8");
    p.info.m_bKeepKingOnEdgeStrict = 1;
    p.info.m_bKeepKingOnEdgeAlmostStrict = 1;
    p.node.m_byFlags = 2;
    p.problem.m_bSafeMode = 0;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    const TChessboard before = p.node;
    const std::vector<unsigned char> listBefore(p.info.m_arDLFUSquares, p.info.m_arDLFUSquares + 8);
    auto unchanged = [&] {
        EXPECT_EQ(std::memcmp(&before, &p.node, sizeof before), 0);
        EXPECT_EQ(p.problem.m_bSafeMode, 0);
        EXPECT_EQ(p.info.m_nDLFUCount, 2);
        EXPECT_EQ(std::vector<unsigned char>(p.info.m_arDLFUSquares, p.info.m_arDLFUSquares + 8),
                  listBefore);
        EXPECT_EQ(p.info.m_nAllowExcTestNesting, 0);
        EXPECT_EQ(p.info.m_nDroppedDLFUMajors, 0);
    };
    p.info.m_chMaintainTestMode = kNotSearched;
    EXPECT_FALSE(p.node.DoDLFUsLookMaintainable(0x7, B::SH_KEEPKINGONTHEEDGE, &cache));  // 3 bits, 2 entries
    EXPECT_EQ(p.info.m_chMaintainTestMode, kNotSearched);
    EXPECT_FALSE(p.node.DoDLFUsLookMaintainable(0x2, B::SH_KEEPKINGONTHEEDGE, nullptr));
    EXPECT_NE(p.info.m_chMaintainTestMode, kNotSearched);
    unchanged();
    EXPECT_FALSE(p.node.DoesHeuristicsLookMaintainable(B::SH_KEEPKINGONTHEEDGE, &cache, 4));
    unchanged();
}

// The word a probe searched with: the key of the one entry it left in its cache.
uint32_t ProbedWord(const TMaintainabilityCache& cache)
{
    EXPECT_EQ(cache.m_map.size(), 1u);
    return cache.m_map.empty() ? 0u : cache.m_map.begin()->first.first;
}

// A trial of the edge heuristic keeps the key white figure of the node's word, except at the
// root of a sweeping-rook zugzwang (a lone rook on the first rank, White's pawn stuck), whose
// rook must be free to sweep.
TEST(BlockedFigureList, TrialOfTheEdgeKeepsTheKeyFigure)
{
    struct TCase {
        const char* name;
        int plies, taskPlies;
        uint32_t probed;
    } const cases[] = {
        {"root of a sweeping-rook task", 15, 0, B::SH_KEEPKINGONTHEEDGE},
        {"below the root", 15, 17, B::SH_KEEPKINGONTHEEDGE | B::SH_KEYWHITEFIGURE},
        {"task too short to sweep", 13, 0, B::SH_KEEPKINGONTHEEDGE | B::SH_KEYWHITEFIGURE},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p("7k/6pp/8/8/1p6/1P2K3/8/R7 w - - 0 1", c.plies, c.taskPlies);
        p.node.m_nSpecialHeuristics = B::SH_KEYWHITEFIGURE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TMaintainabilityCache cache;
        p.node.DoesHeuristicsLookMaintainable(B::SH_KEEPKINGONTHEEDGE, &cache, 4);
        EXPECT_EQ(ProbedWord(cache), c.probed);
        EXPECT_EQ(p.node.m_nSpecialHeuristics, (uint32_t)B::SH_KEYWHITEFIGURE);
    }
}

// A probe of the strict edge with exceptions puts back the deferred-check mark its search
// leaves; other probes keep what their search wrote. Under the custom forced-mate pass the
// strict edge is judged as the plain one, and with deferred checks and the relaxation on
// captures set, the lone king's step off the edge is granted an exception of D moves where
// the probe's search orders Black's replies (the question hands the reply over): the reply is
// marked, and making it writes the mark: Black's six plies left, less two per move.
TEST(BlockedFigureList, ProbeOfTheEdgeWithExceptionsRestoresTheDeferredCheck)
{
    struct TCase {
        unsigned char allowExc;
        uint16_t deferMoves;
        uint16_t after;
    } const cases[] = {
        {1, 1, 7},  // put back
        {0, 1, 4},  // the search's mark stays
        {0, 0, 7},  // no exception to grant
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.allowExc << " " << c.deferMoves);
        TPosition p("4k3/8/8/8/8/8/8/RR2K3 w - - 0 1", 7);
        p.info.m_bKeepKingOnEdgeStrict = 1;
        p.info.m_bKeepKingOnEdgeAlmostStrict = c.allowExc;
        p.info.m_bFFMWithOtherHeuristics = 1;
        p.info.m_shEdgeD = c.deferMoves;
        p.info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = 1;
        p.info.m_arEdgeParams[RELAX_EXT_EDGE_ONLY] = 0;
        p.info.m_shEdgeM = 7;
        p.node.DoesHeuristicsLookMaintainable(B::SH_KEEPKINGONTHEEDGE | B::SH_FINDFORCEDMATE, nullptr, 4);
        EXPECT_EQ(p.info.m_shEdgeM, c.after);
    }
}

// --- Pruning -------------------------------------------------------------------------------

TEST(HeuristicsPruning, StrictAssertBlackKingSurrounded)
{
    struct TCase {
        const char* fen;
        const char* move;
        bool violated;
    } const cases[] = {
        {"4k3/8/8/8/8/8/K7/R7 w - - 0 1", "Ra1-b1", true},   // d7, e7, f7 and the edge free
        {"7k/7p/8/8/8/8/K7/R7 w - - 0 1", "Ra1-b1", false},  // g8, g7 free
        {"7k/8/8/8/8/8/K7/R7 w - - 0 1", "Ra1-b1", false},   // g7, and g8 and h7 on the edge once
        {"8/8/8/4k3/8/4N3/8/K3R3 w - - 0 1", "Ne3-g4", true},  // double check, five free
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 7);
        p.node.m_nSpecialHeuristics = B::SH_ASSERTBLACKKINGSURROUNDED;
        p.node.m_byMode = 1;
        p.info.m_bAssertSurroundedParam = 1;
        TChessboard& child = Play(p.node, c.move);
        EXPECT_EQ(child.VerifySpecialHeuristics<false>(), c.violated);
    }
    // The search asks only for the heuristics of this mask; losing figures is judged elsewhere.
    EXPECT_EQ(B::SH_VERIFIED_AFTER_WHITE_MOVE, 0x20808a6u);
}

// The plain rule: a quiet move that leaves the king its room breaks it, one that takes room
// away does not; a check by a piece other than a queen must leave at most three squares; the
// capture of Black's last queen is never judged.
TEST(HeuristicsPruning, PlainAssertBlackKingSurrounded)
{
    struct TCase {
        const char* fen;
        const char* move;
        bool miniature;
        bool violated;
    } const cases[] = {
        {"8/8/8/4k3/8/8/8/KQ6 w - - 0 1", "Ka1-a2", false, true},    // six squares, as before
        {"8/8/8/4k3/8/8/8/KQ6 w - - 0 1", "Qb1-b6", false, false},   // four squares, from six
        {"8/8/8/4k3/8/8/8/K6R w - - 0 1", "Rh1-h5", false, true},    // a rook's check, room left
        {"8/8/8/4k3/8/8/8/KQ5q w - - 0 1", "Qb1:h1", false, false},  // Black's last queen taken
        {"8/8/8/4k3/8/8/8/KQ6 w - - 0 1", "Ka1-a2", true, true},     // the miniature count
        {"7k/8/5K2/8/8/8/8/Q7 w - - 0 1", "Qa1-a2", true, false},   // one square left
        {"8/8/8/4k3/8/4N3/8/K3R3 w - - 0 1", "Ne3-g4", false, false},  // double check
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        TPosition p(c.fen, 7);
        p.node.m_nSpecialHeuristics = B::SH_ASSERTBLACKKINGSURROUNDED;
        p.node.m_byMode = 1;
        p.info.m_bAssertSurroundedParam = 0;
        if (c.miniature) p.node.m_wState |= 0x0002;
        TChessboard& child = Play(p.node, c.move);
        EXPECT_EQ(child.VerifySpecialHeuristics<false>(), c.violated);
    }
}

// The sweeping rook: a capture Black can take back is violated at once; a figure won for good
// while the black king still has room ends the pattern in that node only.
TEST(HeuristicsPruning, SweepingRookCaptures)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool violated;
        bool patternKept;
    } const cases[] = {
        {"pawn taken under the guard of b6", "7k/8/1p6/2p5/8/8/6b1/K1R5 w - - 0 1", true, true},
        {"knight won for good", "7k/8/8/2n5/8/8/6b1/K1R5 w - - 0 1", false, false},
        {"knight taken back", "7k/8/1p6/2n5/8/8/6b1/K1R5 w - - 0 1", true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        p.node.m_nSpecialHeuristics = B::SH_SWEEPINGWHITEROOK;
        p.node.m_byMode = 1;
        TChessboard& child = Play(p.node, "Rc1:c5");
        EXPECT_EQ(child.VerifySpecialHeuristics<false>(), c.violated);
        EXPECT_EQ((child.m_nSpecialHeuristics & B::SH_SWEEPINGWHITEROOK) != 0, c.patternKept);
        EXPECT_EQ(p.node.m_nSpecialHeuristics, (uint32_t)B::SH_SWEEPINGWHITEROOK);
    }
}

// A quiet move of the sweeping rook onto the black king's rank, above Black's pawns, with a mate
// in one behind it (Ne5-f7 when Black passes): inside a quicker-mate probe the threat lets it
// through, in the search itself the pawns alone judge it.
TEST(HeuristicsPruning, QuietSweepingRookMoveAboveThePawns)
{
    for (bool quicker : {false, true}) {
        SCOPED_TRACE(quicker ? "quicker-mate probe" : "search");
        TPosition p("R5nk/6pp/8/4N3/8/8/8/2K5 w - - 0 1", 9);
        p.node.m_nSpecialHeuristics = B::SH_SWEEPINGWHITEROOK;
        p.node.m_byMode = 1;
        p.info.m_nQuickerMateNesting = quicker ? 1 : 0;
        TChessboard& child = Play(p.node, "Ra8-d8");
        EXPECT_EQ(child.VerifySpecialHeuristics<false>(), !quicker);
        EXPECT_TRUE(child.m_nSpecialHeuristics & B::SH_SWEEPINGWHITEROOK);
    }
}

// Under the strict promoted-queen rule a marked move of a black queen breaks it when the queen
// was promoted on the line, but not when the promotion only replaced the queen White had just
// taken after a quiet black move; after a black capture the replacement counts as promoted.
TEST(HeuristicsPruning, PromotedQueenThatReplacesTheLostQueen)
{
    struct TCase {
        const char* blackFirst;
        bool violated;
    } const cases[] = {
        {"h7-h6", false},
        {"h7:g6", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.blackFirst);
        TPosition p("7k/7p/6P1/8/3q4/8/1p5K/3R4 w - - 0 1", 13);
        p.node.m_nSpecialHeuristics = B::SH_DONTLETPROMOTEDQUEENMOVE;
        p.node.m_byMode = 1;
        p.info.m_bDontLetPromotedStrict = 1;
        TChessboard& n1 = Play(p.node, "Rd1-d2");
        TChessboard& n2 = Play(n1, c.blackFirst);
        TChessboard& n3 = Play(n2, "Rd2:d4");
        TChessboard& n4 = Play(n3, "b2-b1Q");
        TChessboard& n5 = Play(n4, "Rd4-d5");
        TChessboard& n6 = Play(n5, "Qb1-b5");
        n6.m_lastMove.promotion |= 0x80;
        TChessboard& n7 = Play(n6, "Kh2-h3");
        EXPECT_EQ(n7.VerifySpecialHeuristics<false>(), c.violated);
    }
}

// A black reply marked for verification that took a white figure is noted in the node when
// figures may not be lost; the test itself gives no verdict for it.
TEST(HeuristicsPruning, MarkedReplyThatTookAFigure)
{
    for (bool marked : {false, true}) {
        SCOPED_TRACE(marked);
        TPosition p("4k3/8/8/8/8/8/rN6/4K3 w - - 0 1", 9);
        p.node.m_nSpecialHeuristics = B::SH_DONTLOSEANYFIGURES | B::SH_KEEPKINGONTHEEDGE;
        p.node.m_byMode = 1;
        TChessboard& n1 = Play(p.node, "Ke1-f1");
        TChessboard& n2 = Play(n1, "Ra2:b2");
        if (marked) n2.m_lastMove.promotion |= 0x80;
        TChessboard& n3 = Play(n2, "Kf1-g1");
        EXPECT_FALSE(n3.VerifySpecialHeuristics<false>());
        EXPECT_EQ((n3.m_wState2 & 0x2000) != 0, marked);
    }
}

// Putting the blocked-figure rule back in force needs a listed figure beside the square of
// Black's last move on its own line, and every listed figure still on its square: one that
// has moved on the line says no, even when another one qualifies.
TEST(HeuristicsPruning, BlockedFigureRuleBackInForce)
{
    // Black: Ra8 shut in by a7 and its king, Bf8 by e7 and g7; both listed.
    struct TCase {
        const char* name;
        std::vector<const char*> line;
        bool recommended;
    } const cases[] = {
        {"king beside the rook", {"Ke1-d1", "Kc8-b8"}, true},
        {"the bishop got out first", {"Ke1-d1", "g7-g6", "Kd1-e1", "Bf8-g7", "Ke1-d1", "Kc8-b8"}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p("r1k2b2/pp2p1p1/8/8/8/8/8/4K3 w - - 0 1", 9);
        p.node.m_nSpecialHeuristics = B::SH_DONTLETFIGUREUNBLOCK;
        p.info.m_nDLFUCount = 2;
        p.info.m_arDLFUSquares[0] = p.info.m_arDLFUOrigSquares[0] = p.node.m_arDLFUSquares[0] = Sq("a8");
        p.info.m_arDLFUSquares[1] = p.info.m_arDLFUOrigSquares[1] = p.node.m_arDLFUSquares[1] = Sq("f8");
        TChessboard* node = &p.node;
        for (const char* move : c.line) node = &Play(*node, move);
        EXPECT_EQ(node->IsDLFUFallbackRecommended(), c.recommended);
        // The node's squares of the list follow the line up to the first figure that moved.
        EXPECT_EQ(node->m_arDLFUSquares[0], Sq("a8"));
        EXPECT_EQ(node->m_arDLFUSquares[1], Sq(c.recommended ? "f8" : "g7"));
    }
}

// The two measures the plain rule reads: a loose black piece next to its king, and a white
// pawn that promotes safely.
TEST(HeuristicsPruning, LooseNeighboursAndSafePromotions)
{
    struct TCase {
        const char* fen;
        bool capturable, promotable;
    } const cases[] = {
        {"6k1/5n2/4K3/7B/8/8/8/8 w - - 0 1", true, false},   // the king next to the knight
        {"6k1/5n2/8/7B/8/8/8/K7 w - - 0 1", false, false},   // one attacker, the king recaptures
        {"6k1/5n2/8/7B/8/8/8/K4R2 w - - 0 1", true, false},  // two attackers
        {"4b1k1/5n2/8/7B/8/8/8/K4R2 w - - 0 1", false, false},  // the bishop defends it
        {"8/1P6/8/8/8/8/8/k6K w - - 0 1", false, true},
        {"7r/1P6/8/8/8/8/8/k6K w - - 0 1", false, false},   // the rook guards b8
        {"8/kP6/8/8/8/8/8/7K w - - 0 1", false, false},     // the king next to b8
        {"r1n5/1P6/8/8/8/8/8/k6K w - - 0 1", false, true},   // b8 guarded, b7:a8 safe
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 7);
        EXPECT_EQ(p.node.SafelyCapturableBlackFigureInBlackKingsNeighborhood<true>(), c.capturable);
        EXPECT_EQ(p.node.WhiteHaveSafelyPromotablePawn(), c.promotable);
    }
}

// --- Relaxation ----------------------------------------------------------------------------

// The time of every relaxation step as the first thread to reach it stored it in the problem:
// the time-dependent step reads it in place of the clock.
void StepsReachedAt(TProblem& problem, uint64_t ms)
{
    for (auto& t : problem.m_arRelaxationTimes) t.store(ms);
}

TEST(Relaxation, PlainStepsAndTheirCount)
{
    TPosition p("4k3/8/8/8/8/8/8/R3K2R w - - 0 1", 9);
    auto relax = [&](uint32_t word) {
        p.node.m_nSpecialHeuristics = word;
        return p.node.TryRelaxSpecialHeuristics();
    };
    EXPECT_EQ(relax(B::SH_ZUGZWANG), 0);
    EXPECT_EQ(p.node.m_nSpecialHeuristics, 0u);
    EXPECT_EQ(relax(B::SH_KEYWHITEFIGURE), 1);
    EXPECT_EQ(p.node.m_nSpecialHeuristics, 0u);
    EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), 0);

    // Relaxation switched off empties the word at once.
    p.info.m_bRelaxAllowed = 0;
    EXPECT_EQ(relax(B::SH_KEEPKINGONTHEEDGE), 0);
    EXPECT_EQ(p.node.m_nSpecialHeuristics, 0u);
    EXPECT_EQ(p.node.m_nHeuristicsParams, 0u);
    p.info.m_bRelaxAllowed = 1;

    // Four heuristics relax in three counted steps; nothing is left behind.
    p.node.m_nSpecialHeuristics = B::SH_SWEEPINGWHITEROOK | B::SH_ZUGZWANG |
                                  B::SH_ONECOLORPLAYPOSSIBLE | B::SH_KEEPKINGNEARCORNER;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    const TChessboard node = p.node;
    auto state = std::make_unique<TThreadInfoState>(p.info);
    EXPECT_EQ(p.node.GetTotalRelaxationCount(false), std::make_pair(3, 0));
    EXPECT_EQ(std::memcmp(&node, &p.node, sizeof node), 0);
    EXPECT_EQ(std::memcmp(state.get(), static_cast<TThreadInfoState*>(&p.info), sizeof *state), 0);
}

// The blocked-figure rule and the surrounded king each loosen before they go: first the rule
// changes its effect, then the strict surrounded king becomes the plain one, and only then does
// the surrounded king leave the word; the rule stays.
TEST(Relaxation, BlockedFigureRuleAndSurroundedKingLoosenBeforeTheyGo)
{
    TPosition p("nk6/8/8/8/8/8/8/R3K2R w - - 0 1", 9);
    const uint32_t both = B::SH_ASSERTBLACKKINGSURROUNDED | B::SH_DONTLETFIGUREUNBLOCK;
    p.node.m_nSpecialHeuristics = both;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    p.info.m_bMayShrinkDLFU = 0;
    p.info.m_bAssertSurroundedParam = 1;
    p.info.m_bDLFUEff = 0;
    p.info.m_nDLFUCount = 1;
    p.info.m_arDLFUSquares[0] = p.info.m_arDLFUOrigSquares[0] = p.node.m_arDLFUSquares[0] = Sq("a8");
    struct TStep {
        uint32_t word;
        int effective, strict;
    } const steps[] = {
        {both, 1, 1},
        {both, 1, 0},
        {B::SH_DONTLETFIGUREUNBLOCK, 1, 0},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(&step - steps);
        EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), 1);
        EXPECT_EQ(p.node.m_nSpecialHeuristics, step.word);
        EXPECT_EQ(p.info.m_bDLFUEff, step.effective);
        EXPECT_EQ(p.info.m_bAssertSurroundedParam, step.strict);
    }
}

TEST(Relaxation, ForcedMateLevels)
{
    // Two white rooks: neither the single-queen jump nor the queen's refusal applies.
    TPosition p("4k3/8/8/8/8/8/8/R3K2R w - - 0 1", 9);
    p.node.m_nSpecialHeuristics = B::SH_FINDFORCEDMATE;
    p.info.m_nFFMLevel = p.info.m_nFFMBaseLevel = 2;
    p.info.m_nFFMExtraLevels = 3;
    for (int level : {3, 4, 5}) {
        EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), 1);
        EXPECT_EQ(p.info.m_nFFMLevel, level);
    }
}

// The strict edge heuristic (the black king may not move at all) with `extra` heuristics, as
// the relaxation finds it at the start of the steps that weaken it.
void StrictEdge(TPosition& p, uint32_t extra = 0)
{
    p.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE | extra;
    p.info.m_bKeepKingOnEdgeStrict = 1;
    p.info.m_bKeepKingOnEdgeAlmostStrict = 0;
    p.info.m_bMayShrinkDLFU = 0;
}

// A pass run with the blocked-figure rule suspended is followed by a step that puts the rule
// back first and cannot suspend it again: the strict edge then loses its strictness instead.
// One white figure against three listed black figures suspends the rule.
TEST(Relaxation, SuspendedBlockedFigureRuleComesBackOnce)
{
    TPosition p("kbn5/n7/8/8/8/8/8/6QK w - - 0 1", 9);
    StrictEdge(p, B::SH_DONTLETFIGUREUNBLOCK);
    p.info.m_nDLFUCount = 3;
    for (int i = 0; i < 3; ++i)
        p.info.m_arDLFUSquares[i] = p.info.m_arDLFUOrigSquares[i] = p.node.m_arDLFUSquares[i] =
            Sq(i == 0 ? "b8" : i == 1 ? "c8" : "a7");
    EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), 1);
    EXPECT_EQ(p.node.m_nSpecialHeuristics, (uint32_t)B::SH_KEEPKINGONTHEEDGE);
    EXPECT_EQ(p.info.m_bDLFUSuspended, 1);
    EXPECT_EQ(p.info.m_bKeepKingOnEdgeAlmostStrict, 0);

    EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), 1);
    EXPECT_EQ(p.node.m_nSpecialHeuristics, (uint32_t)(B::SH_KEEPKINGONTHEEDGE | B::SH_DONTLETFIGUREUNBLOCK));
    EXPECT_EQ(p.info.m_bDLFUSuspended, 0);
    EXPECT_EQ(p.info.m_bKeepKingOnEdgeAlmostStrict, 1);  // the king's corner is shut but for b7
    EXPECT_EQ(p.node.m_nHeuristicsParams, p.node.CalcHeuristicsParams<false>());
}

// With two white figures the rule is suspended when both press on the black king's
// neighbourhood, a listed figure stands away from the king, Black has nothing that can move
// and White has a quiet move: everything black on a8-b8 and h8 is walled in by rammed pawns.
// With the knight away from the king's neighbourhood the strict edge loses its strictness
// instead (the king's corner is shut but for b7).
TEST(Relaxation, BlockedFigureRuleSuspendedWhileWhitePressesTheKing)
{
    struct TCase {
        const char* fen;
        bool suspended;
    } const cases[] = {
        {"kb5n/p1p2p2/P1PN1Pp1/6P1/8/8/4K3/1R6 w - - 0 1", true},
        {"kb5n/p1p2p2/P1P2Pp1/6P1/8/8/3NK3/1R6 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        StrictEdge(p, B::SH_DONTLETFIGUREUNBLOCK);
        p.info.m_nDLFUCount = 2;
        p.info.m_arDLFUSquares[0] = p.info.m_arDLFUOrigSquares[0] = p.node.m_arDLFUSquares[0] = Sq("b8");
        p.info.m_arDLFUSquares[1] = p.info.m_arDLFUOrigSquares[1] = p.node.m_arDLFUSquares[1] = Sq("h8");
        EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), 1);
        EXPECT_EQ(p.info.m_bDLFUSuspended, c.suspended);
        EXPECT_EQ((p.node.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK) == 0, c.suspended);
        EXPECT_EQ(p.info.m_bKeepKingOnEdgeAlmostStrict, c.suspended ? 0 : 1);
    }
}

// The exchange of the blocked-figure rule and the key figure alternates: a call with the rule
// on puts the key figure in its place and ends; the next puts the rule back, clears the flag
// and goes on with the ordinary steps in the same call.
TEST(Relaxation, BlockedFigureRuleAndKeyFigureTakeTurns)
{
    TPosition p("4k3/8/8/8/8/8/8/R3K2R w - - 0 1", 9);
    p.node.m_nSpecialHeuristics = B::SH_DONTLETFIGUREUNBLOCK | B::SH_ZUGZWANG;
    p.info.m_bSwapDLFUWithKeyWhiteFigure = 1;
    EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), 1);
    EXPECT_EQ(p.node.m_nSpecialHeuristics, (uint32_t)(B::SH_KEYWHITEFIGURE | B::SH_ZUGZWANG));
    EXPECT_EQ(p.info.m_bSwapDLFUWithKeyWhiteFigure, 1);
    EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), 1);
    EXPECT_EQ(p.node.m_nSpecialHeuristics, (uint32_t)B::SH_DONTLETFIGUREUNBLOCK);  // zugzwang went too
    EXPECT_EQ(p.info.m_bSwapDLFUWithKeyWhiteFigure, 0);
    EXPECT_EQ(p.node.m_nHeuristicsParams, p.node.CalcHeuristicsParams<false>());
}

// Once the allowed raises are used, the forced-mate step goes on with its later rules: a
// rook ending of a short task moves from "#2" to "#2+", and then, with the pass slow, the
// heuristic goes. A lone queen against a king on the edge whose figures are all blocked
// skips "#1+".
TEST(Relaxation, ForcedMateLevelsAfterTheRaises)
{
    struct TCase {
        const char* name;
        const char* fen;
        std::vector<int> levels;  // after each call; 0: the heuristic went (result 0)
    } const cases[] = {
        {"two rooks", "4k3/8/8/8/8/8/8/R3K2R w - - 0 1", {3, 4, 5, 6, 0}},
        {"lone queen, king on the edge", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", {3, 5, 0}},
        // A seventh-rank pawn the king takes on its promotion square is no sure promotion; a
        // free one keeps "#1+".
        {"lone queen, pawn stopped", "8/kP6/8/8/8/8/8/3QK3 w - - 0 1", {3, 5, 0}},
        {"lone queen, pawn promotes", "7k/1P6/8/8/8/8/8/3QK3 w - - 0 1", {3, 4, 5, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        p.node.m_nSpecialHeuristics = B::SH_FINDFORCEDMATE;
        p.info.m_nFFMLevel = p.info.m_nFFMBaseLevel = 2;
        p.info.m_nFFMExtraLevels = 3;
        p.info.m_nRootBlockedBlackFigures = 0;
        p.problem.m_nStartTimeMs = 10000;
        p.problem.m_nPassStartTimeMs = 20000;
        StepsReachedAt(p.problem, 25000);  // a pass of five seconds: no time-dependent step
        for (size_t i = 0; i < c.levels.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), c.levels[i] ? 1 : 0);
            if (c.levels[i]) {
                EXPECT_EQ(p.info.m_nFFMLevel, c.levels[i]);
            } else {
                EXPECT_EQ(p.node.m_nSpecialHeuristics, 0u);
            }
        }
    }
}

// A fast pass at "CheckOnly" jumps to "#1+" only without a white queen; with one the forced
// mate goes instead. At "#1" a queen matters only when she can check safely while White
// already threatens mate (Ra7 and Rh8 here): the pass was then not short of depth.
TEST(Relaxation, FastPassAtTheFirstLevel)
{
    struct TCase {
        const char* fen;
        int level;
        unsigned char result;
        int after;  // 0: the heuristic went
    } const cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", 2, 0xFF, 4},
        {"4k3/8/8/8/8/8/8/R2QK2R w - - 0 1", 2, 1, 0},
        {"4k3/8/8/8/8/8/8/R2QK2R w - - 0 1", 3, 1, 0},
        {"6bk/6pp/8/8/8/8/8/R2QK2R w - - 0 1", 3, 0xFF, 4},  // no queen check at all
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " level " + std::to_string(c.level));
        TPosition p(c.fen, 9);
        p.node.m_nSpecialHeuristics = B::SH_FINDFORCEDMATE | B::SH_KEEPKINGONTHEEDGE;
        p.info.m_nFFMLevel = p.info.m_nFFMBaseLevel = (uint8_t)c.level;
        p.info.m_nFFMExtraLevels = 0;
        p.problem.m_nStartTimeMs = 10000;
        p.problem.m_nPassStartTimeMs = 20000;
        StepsReachedAt(p.problem, 20700);
        EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), c.result);
        EXPECT_EQ((p.node.m_nSpecialHeuristics & B::SH_FINDFORCEDMATE) != 0, c.after != 0);
        if (c.after) {
            EXPECT_EQ(p.info.m_nFFMLevel, c.after);
        }
    }
}

// A forced-mate pass that ran with the other heuristics and used up its raises turns into the
// partial mode when the choice of the forced-mate pass still wants one: the level and raises
// of the choice's code, the heuristic kept. When the choice says no, or the pass already ran
// without (or partially with) the other heuristics, the forced-mate heuristic goes.
TEST(Relaxation, ForcedMatePassWithOtherHeuristicsTurnsPartial)
{
    struct TCase {
        const char* name;
        const char* fen;  // the choice answers 3 (level 2, three raises) or 0
        signed char mode;
        signed char modeAfter;
        int level, raises;  // level 0: the heuristic went
    } const cases[] = {
        {"with others, the choice wants it", "rb2k1n1/7p/8/8/8/8/8/2B1KBN1 w - - 0 1", 1, -1, 2, 3},
        {"with others, the choice says no", "7k/8/8/8/8/8/8/KQ6 w - - 0 1", 1, 1, 0, 0},
        {"without the others", "rb2k1n1/7p/8/8/8/8/8/2B1KBN1 w - - 0 1", 0, 0, 0, 0},
        {"already partial", "rb2k1n1/7p/8/8/8/8/8/2B1KBN1 w - - 0 1", -1, -1, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        p.node.m_nSpecialHeuristics = B::SH_FINDFORCEDMATE | B::SH_ZUGZWANG;
        p.info.m_nFFMLevel = 4;
        p.info.m_nFFMBaseLevel = 3;
        p.info.m_nFFMExtraLevels = 1;  // the raises are used up
        p.info.m_cFFMOtherHeuristics = c.mode;
        p.info.m_nRootBlockedBlackFigures = 0;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        p.problem.m_nStartTimeMs = 10000;
        p.problem.m_nPassStartTimeMs = 20000;
        StepsReachedAt(p.problem, 25000);  // a slow pass: no time-dependent step
        EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), 1);
        EXPECT_EQ(p.info.m_cFFMOtherHeuristics, c.modeAfter);
        EXPECT_EQ((p.node.m_nSpecialHeuristics & B::SH_FINDFORCEDMATE) != 0, c.level != 0);
        if (c.level) {
            EXPECT_EQ(p.info.m_nFFMLevel, c.level);
            EXPECT_EQ(p.info.m_nFFMBaseLevel, c.level);
            EXPECT_EQ(p.info.m_nFFMExtraLevels, c.raises);
        }
        EXPECT_EQ(p.node.m_nHeuristicsParams, p.node.CalcHeuristicsParams<false>());
    }
}

// A fast pass is refused its extra level when the listed black figures beside the king that
// guard it are worth so much that Black would be behind without them: the rook g8 is; the rook
// h2 guards h8 down the file from afar and does not count.
TEST(Relaxation, FastPassWeighsOnlyListedGuardsBesideTheKing)
{
    struct TCase {
        const char* fen;
        const char* listed;
        unsigned char result;
    } const cases[] = {
        {"6rk/8/8/8/8/8/8/R3K1R1 w - - 0 1", "g8", 1},
        {"7k/8/8/8/8/8/7r/R3K1R1 w - - 0 1", "h2", 0xFF},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        p.node.m_nSpecialHeuristics = B::SH_FINDFORCEDMATE | B::SH_DONTLETFIGUREUNBLOCK;
        p.info.m_nFFMLevel = p.info.m_nFFMBaseLevel = 3;
        p.info.m_nFFMExtraLevels = 0;
        p.info.m_nDLFUCount = 1;
        p.info.m_arDLFUSquares[0] = p.info.m_arDLFUOrigSquares[0] = p.node.m_arDLFUSquares[0] = Sq(c.listed);
        p.problem.m_nStartTimeMs = 10000;
        p.problem.m_nPassStartTimeMs = 20000;
        StepsReachedAt(p.problem, 20700);
        EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), c.result);
        EXPECT_EQ((p.node.m_nSpecialHeuristics & B::SH_FINDFORCEDMATE) != 0, c.result == 0xFF);
    }
}

// A node with Black to move relaxes its parent and takes the parent's new word with its own
// parameters word; nothing else of it changes.
TEST(Relaxation, BlackToMoveTakesTheParentsStep)
{
    TPosition p("4k3/8/8/8/8/8/8/R3K2R w - - 0 1", 9);
    p.node.m_nSpecialHeuristics = B::SH_ZUGZWANG | B::SH_KEEPKINGNEARCORNER;
    p.info.m_cKingNearCornerDistance = 2;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    TChessboard& child = Play(p.node, "Ra1-a7");
    const TChessboard before = child;
    EXPECT_EQ(child.TryRelaxSpecialHeuristics(), 1);
    EXPECT_EQ(p.node.m_nSpecialHeuristics, (uint32_t)B::SH_KEEPKINGNEARCORNER);
    EXPECT_EQ(child.m_nSpecialHeuristics, (uint32_t)B::SH_KEEPKINGNEARCORNER);
    EXPECT_EQ(child.m_nHeuristicsParams, child.CalcHeuristicsParams<false>());
    TChessboard expected = before;
    expected.m_nSpecialHeuristics = child.m_nSpecialHeuristics;
    expected.m_nHeuristicsParams = child.m_nHeuristicsParams;
    EXPECT_EQ(std::memcmp(&expected, &child, sizeof child), 0);
}

// Against a bare king, not losing figures gives way to the surrounded-king step while no
// white pawn counts as advanced; a pawn about to promote ends it at once.
TEST(Relaxation, NotLosingFiguresAgainstTheBareKing)
{
    struct TCase {
        const char* fen;
        uint32_t after;
    } const cases[] = {
        {"7k/1P6/8/8/8/8/8/KB6 w - - 0 1", B::SH_ASSERTBLACKKINGSURROUNDED},  // b7: b8 is free
        {"7k/8/8/8/8/8/1P6/KB6 w - - 0 1", B::SH_DONTLOSEANYFIGURES},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        p.node.m_wState |= 0x0400;  // the bare king of the set-up
        p.node.m_nSpecialHeuristics = B::SH_DONTLOSEANYFIGURES | B::SH_ASSERTBLACKKINGSURROUNDED;
        p.info.m_bAssertSurroundedParam = 0;
        EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), 1);
        EXPECT_EQ(p.node.m_nSpecialHeuristics, c.after);
    }
}

// The blocked-figure rule stays while the king is kept near the edge only when nothing of
// Black can get going: here the bishop c8 is shut in by b7 and d7, and d7 may still step
// forward, so the rule goes before the extended edge does.
TEST(Relaxation, BlockedFigureRuleGoesWhileAPawnOfTheWallCanMove)
{
    struct TCase {
        const char* fen;
        uint32_t after;
    } const cases[] = {
        {"2b4k/1p1p4/8/8/8/8/8/K1N5 w - - 0 1", B::SH_KEEPKINGWITHINEXTEDGE},
        {"2b4k/1p1p4/1P1P4/8/8/8/8/K1N5 w - - 0 1", B::SH_DONTLETFIGUREUNBLOCK},  // the wall is rammed
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        p.node.m_nSpecialHeuristics = B::SH_DONTLETFIGUREUNBLOCK | B::SH_KEEPKINGWITHINEXTEDGE;
        p.info.m_bExtEdgeStrict = 0;
        p.info.m_bMayShrinkDLFU = 0;
        p.info.m_nDLFUCount = 1;
        p.info.m_bDLFUEff = 1;
        p.info.m_arDLFUSquares[0] = p.info.m_arDLFUOrigSquares[0] = p.node.m_arDLFUSquares[0] = Sq("c8");
        EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), 1);
        EXPECT_EQ(p.node.m_nSpecialHeuristics & ~(uint32_t)B::SH_ASSERTBLACKKINGSURROUNDED, c.after);
    }
}

// The extended edge goes; the surrounded-king heuristic follows it for a queen against a king
// on the second ring among its pawns, White's king held on b1 by a defended pawn (also by a
// pinned defender), but not when a black figure can still move.
TEST(Relaxation, ExtendedEdgeGivesWayToTheSurroundedKing)
{
    struct TCase {
        const char* fen;
        uint32_t after;
    } const cases[] = {
        {"8/8/5p1p/6k1/6p1/2p3P1/1p6/1K1Q4 w - - 0 1", B::SH_ASSERTBLACKKINGSURROUNDED},
        {"n7/8/5p1p/6k1/6p1/2p3P1/1p6/1K1Q4 w - - 0 1", 0},  // the knight a8 can move
        // b2 is held by the bishop e5, which the queen pins to its king.
        {"8/8/5p1p/3Qb1k1/6p1/6P1/1p6/1K6 w - - 0 1", B::SH_ASSERTBLACKKINGSURROUNDED},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        p.node.m_nSpecialHeuristics = B::SH_KEEPKINGWITHINEXTEDGE;
        p.info.m_bExtEdgeStrict = 0;
        EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), c.after ? 1 : 0);
        EXPECT_EQ(p.node.m_nSpecialHeuristics, c.after);
    }
}

// The edge heuristic becomes the extended edge, and the corner region counts as edge when the
// black king has little room two squares out: here against a black queen White is not ahead
// and the king has five flights, but every square of its second ring is taken, and white pawns
// close d3, c4 and d4.
TEST(Relaxation, CornerRegionOfTheExtendedEdge)
{
    TPosition p("8/8/8/7q/8/1PP5/1k2P3/3R1K2 w - - 0 1", 9);
    p.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE;
    p.info.m_bKeepKingOnEdgeStrict = 0;
    p.info.m_bEdgeHeuristicSuitable = 0;
    p.info.m_bInclCorner = 0;
    EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), 1);
    EXPECT_TRUE(p.node.m_nSpecialHeuristics & B::SH_KEEPKINGWITHINEXTEDGE);
    EXPECT_EQ(p.info.m_bInclCorner, 1);
}

// One relaxation step from the strict edge: whether the king may now move by exceptions, and
// whether it is still kept from moving at all.
void ExpectStrictEdgeStep(const char* fen, unsigned char exceptions, unsigned char dontLetMove)
{
    SCOPED_TRACE(fen);
    TPosition p(fen, 9);
    StrictEdge(p);
    EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), 1);
    EXPECT_EQ(p.info.m_bKeepKingOnEdgeAlmostStrict, exceptions);
    EXPECT_EQ(p.info.m_bKeepKingOnEdgeStrict, dontLetMove);
}

// The strict edge with a lone bishop against Black's stronger, walled-in force lets the king
// out only by exceptions, unless a white pawn promotes at once: c7 takes the rook on d8
// (blocked in front by the knight); with the rook on e8 it cannot.
TEST(Relaxation, StrictEdgeKeptUnlessAPawnPromotesAtOnce)
{
    struct TCase {
        const char* fen;
        unsigned char exceptions;  // the king may move when White forces it straight back
        unsigned char dontLetMove;
    } const cases[] = {
        {"kbnr4/2P5/BP6/8/8/8/8/7K w - - 0 1", 0, 0},
        {"kbn1r3/2P5/BP6/8/8/8/8/7K w - - 0 1", 1, 1},
    };
    for (const TCase& c : cases) ExpectStrictEdgeStep(c.fen, c.exceptions, c.dontLetMove);
}

// The strict edge first allows exceptions (the king may move when White forces it straight
// back) where White's queen has two safe checks while two white figures press on the king's
// neighbourhood, or where a lone queen faces a king without a flight square and nothing else
// black; without the rook's pressure the king on the edge is simply let move.
TEST(Relaxation, StrictEdgeAllowsExceptionsForAQueenWithSafeChecks)
{
    struct TCase {
        const char* fen;
        unsigned char exceptions, dontLetMove;
    } const cases[] = {
        {"4k3/8/8/8/8/8/8/K2Q1R2 w - - 0 1", 1, 1},  // Qa4+, Qe2+, Qh5+; the rook on f7-f8
        {"7k/5K2/8/8/8/8/8/1Q6 w - - 0 1", 1, 1},    // the lone queen
        {"4k3/8/8/8/8/8/8/K2Q3R w - - 0 1", 0, 0},
    };
    for (const TCase& c : cases) ExpectStrictEdgeStep(c.fen, c.exceptions, c.dontLetMove);
}

// The later shapes of the strict edge that allow exceptions, each beside a position one
// condition short of it (the king on the edge is then simply let move).
TEST(Relaxation, StrictEdgeExceptionsForRooksBesideAndAroundTheKing)
{
    struct TCase {
        const char* fen;
        unsigned char exceptions, dontLetMove;
    } const cases[] = {
        // Black's only mover is the rook d8 beside the king; White's queen checks safely (Qe6+)
        // while only her and White's king can move (the bishop a1 and the pawn b2 are shut in).
        {"3rk3/8/2K2Q2/8/8/1p6/1P6/B7 w - - 0 1", 1, 1},
        {"3rk3/8/2K2Q2/8/8/1p6/1P5P/B7 w - - 0 1", 0, 0},  // h2 is a third white mover
        // The rook g1 presses on g7 and g8, the rest of the corner is shut and Black has only
        // the pawn h7 to move.
        {"b6k/1p5p/1P6/8/8/8/8/1NB1K1R1 w - - 0 1", 1, 1},
        {"b6k/1p1pp2p/1P6/8/8/8/8/1NB1K1R1 w - - 0 1", 0, 0},  // d7 and e7 can move too
        // Two rooks and a bishop against a king on e8 in a crowd of its own men, none of which
        // can move.
        {"3bkb1R/2prprp1/2PpPpP1/3P1P2/8/8/8/RB5K w - - 0 1", 1, 1},
        {"3bkb1R/2prprp1/2PpPpP1/3P1P2/8/8/8/R6K w - - 0 1", 0, 0},  // the rooks alone
    };
    for (const TCase& c : cases) ExpectStrictEdgeStep(c.fen, c.exceptions, c.dontLetMove);
}

// Three minor figures against a king walled in on the edge: the edge heuristic still suits
// when a black pawn promotes at once and safely (the pass would otherwise miss that defence);
// a promotion square White guards does not count, and the surrounded-king heuristic takes over.
TEST(Relaxation, EdgeHeuristicKeptForASafeBlackPromotion)
{
    struct TCase {
        const char* fen;
        bool edgeKept;
    } const cases[] = {
        {"n6k/6p1/5N2/8/2B5/3B4/1p6/4K3 w - - 0 1", false},  // the bishop d3 guards b1
        {"n6k/6p1/5N2/4B3/2B5/8/1p6/4K3 w - - 0 1", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        StrictEdge(p);
        p.info.m_bEdgeHeuristicSuitable = 0;
        p.info.m_nRootMovableBlackPieces = 2;
        EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), 1);
        EXPECT_EQ(p.info.m_bEdgeHeuristicSuitable, c.edgeKept ? 1 : 0);
        EXPECT_EQ(p.node.m_nSpecialHeuristics,
                  c.edgeKept ? (uint32_t)B::SH_KEEPKINGONTHEEDGE : (uint32_t)B::SH_ASSERTBLACKKINGSURROUNDED);
    }
}

// A cornered king against four white figures: a rook that holds the file beside the king makes
// the surrounded-king heuristic unsuitable only when Black cannot take it (the bishop d6 takes
// g3, not g2); otherwise the strict edge becomes the surrounded king.
TEST(Relaxation, SurroundedKingUnsuitableOnlyForARookHoldingItsLineSafely)
{
    struct TCase {
        const char* fen;
        uint32_t after;
    } const cases[] = {
        {"7k/8/3b4/8/8/6R1/8/KBNN4 w - - 0 1", B::SH_ASSERTBLACKKINGSURROUNDED},
        {"7k/8/3b4/8/8/8/6R1/KBNN4 w - - 0 1", B::SH_KEEPKINGONTHEEDGE},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        StrictEdge(p);
        p.info.m_bEdgeHeuristicSuitable = 0;
        p.info.m_nRootMovableBlackPieces = 2;
        EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), 1);
        EXPECT_EQ(p.info.m_bKeepKingOnEdgeStrict, 0);
        EXPECT_EQ(p.node.m_nSpecialHeuristics, c.after);
    }
}

// When the edge heuristic goes, a king on the edge is kept within the extended edge when White
// has figures or a sure promotion, counted with a sixth-rank pawn even where Black could then
// check (the knight d4 can reach b3 or c2); a seventh-rank pawn the king stops does not count.
// In a miniature only a promotion sure in the stricter form keeps the extended edge; otherwise
// the two bishops make the king surrounded.
TEST(Relaxation, EdgeRemovalAsksForASurePromotion)
{
    struct TCase {
        const char* fen;
        bool miniature;
        uint32_t after;
    } const cases[] = {
        {"8/8/4P3/8/8/8/8/K6k w - - 0 1", false, B::SH_KEEPKINGWITHINEXTEDGE},
        {"8/8/4P3/8/3n4/8/8/K6k w - - 0 1", false, B::SH_KEEPKINGWITHINEXTEDGE},
        {"8/kP6/8/8/8/8/8/7K w - - 0 1", false, 0},
        {"7k/1P3K2/8/8/8/8/8/2BB4 w - - 0 1", true, B::SH_KEEPKINGWITHINEXTEDGE},
        {"3r3k/1P3K2/8/8/8/8/8/2BB4 w - - 0 1", true, B::SH_ASSERTBLACKKINGSURROUNDED},  // the rook d8 guards b8
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        if (c.miniature) p.node.m_wState |= 0x0002;
        p.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE;
        p.info.m_bKeepKingOnEdgeStrict = 0;
        p.info.m_bEdgeHeuristicSuitable = 0;
        EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), c.after ? 1 : 0);
        EXPECT_EQ(p.node.m_nSpecialHeuristics, c.after);
    }
}

// Narrowing the blocked-figure list to its heavy figures needs a black queen and a black minor
// figure on the listed squares: a white knight that took the listed knight does not count, and
// the rule goes instead.
TEST(Relaxation, NarrowingToHeavyFiguresCountsOnlyBlackFigures)
{
    struct TCase {
        const char* fen;
        unsigned char result;
        uint32_t after;
    } const cases[] = {
        {"3q3k/8/2n5/8/8/8/8/4K3 w - - 0 1", 1, B::SH_DONTLETFIGUREUNBLOCK},
        {"3q3k/8/2N5/8/8/8/8/4K3 w - - 0 1", 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        p.node.m_nSpecialHeuristics = B::SH_DONTLETFIGUREUNBLOCK;
        p.info.m_bMayShrinkDLFU = 0;
        p.info.m_bDLFUEff = 1;
        p.info.m_nDLFUCount = 2;
        p.info.m_arDLFUSquares[0] = p.info.m_arDLFUOrigSquares[0] = p.node.m_arDLFUSquares[0] = Sq("c6");
        p.info.m_arDLFUSquares[1] = p.info.m_arDLFUOrigSquares[1] = p.node.m_arDLFUSquares[1] = Sq("d8");
        EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), c.result);
        EXPECT_EQ(p.node.m_nSpecialHeuristics, c.after);
        if (c.result) {
            EXPECT_EQ(p.info.m_nDLFUCount, 1);
            EXPECT_EQ(p.node.m_arDLFUSquares[0], Sq("d8"));
        }
    }
}

TEST(Relaxation, TimeDependentStepReadsTheClock)
{
    const std::filesystem::path log = std::filesystem::temp_directory_path() / "tarnwick_relax_test.log";
    std::filesystem::remove(log);
    const std::wstring savedLog = g_sChessGUILogFileName;
    g_sChessGUILogFileName = log.wstring();
    struct TCase {
        uint64_t passMs;
        unsigned char result;
        int level;  // after the step; 0: the forced-mate heuristic went
        const char* logged;
    } const cases[] = {
        {950, 0xFF, 4, "(additional relaxation accepted)"},
        {1000, 1, 0, "(additional relaxation refused)"},
        {700, 0xFF, 4, nullptr},
        {1100, 1, 0, "(additional relaxation refused)"},
        {1300, 1, 0, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.passMs);
        std::filesystem::remove(log);
        TPosition p("4k3/8/8/8/8/8/8/R3K2R w - - 0 1", 9);
        p.node.m_nSpecialHeuristics = B::SH_FINDFORCEDMATE | B::SH_KEEPKINGONTHEEDGE;
        p.info.m_nFFMLevel = p.info.m_nFFMBaseLevel = 3;
        p.info.m_nFFMExtraLevels = 0;
        p.problem.m_nStartTimeMs = 10000;
        p.problem.m_nPassStartTimeMs = 20000;
        StepsReachedAt(p.problem, 20000 + c.passMs);
        EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), c.result);
        if (c.level) {
            EXPECT_EQ(p.info.m_nFFMLevel, c.level);
        }
        EXPECT_EQ((p.node.m_nSpecialHeuristics & B::SH_FINDFORCEDMATE) != 0, c.level != 0);
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        if (c.logged) {
            EXPECT_NE(text.str().find(c.logged), std::string::npos) << text.str();
        } else {
            EXPECT_EQ(text.str(), "");
        }
    }
    std::filesystem::remove(log);
    g_sChessGUILogFileName = savedLog;
}

// The first thread to reach a step reads the steady clock and fixes the step's time for the
// others: a pass begun just now is fast, one begun five seconds ago is not.
TEST(Relaxation, FirstThreadAtAStepFixesItsTimeFromTheClock)
{
    for (const uint64_t passMs : {0, 5000}) {
        SCOPED_TRACE(passMs);
        TPosition p("4k3/8/8/8/8/8/8/R3K2R w - - 0 1", 9);
        p.node.m_nSpecialHeuristics = B::SH_FINDFORCEDMATE | B::SH_KEEPKINGONTHEEDGE;
        p.info.m_nFFMLevel = p.info.m_nFFMBaseLevel = 3;
        p.info.m_nFFMExtraLevels = 0;
        const uint64_t before = RelaxationClockMs();
        p.problem.m_nStartTimeMs = (int64_t)before;
        p.problem.m_nPassStartTimeMs = (int64_t)(before - passMs);
        EXPECT_EQ(p.node.TryRelaxSpecialHeuristics(), passMs ? 1 : 0xFF);
        const uint64_t after = RelaxationClockMs();
        int fixed = 0;
        for (const auto& t : p.problem.m_arRelaxationTimes) {
            if (!t.load()) continue;
            ++fixed;
            EXPECT_GE(t.load(), before);
            EXPECT_LE(t.load(), after);
        }
        EXPECT_EQ(fixed, 1);
    }
}

// Counting the relaxation steps leaves the node, the thread record and the problem as they
// were (the problem's step times and safe mode included), also when memory runs out on the way
// (the steps write to the program log).
TEST(Relaxation, CountingLeavesTheProblemAloneAlsoWhenItFails)
{
    SKIP_WITHOUT_ALLOCATION_FAULTS();
    const std::filesystem::path log = std::filesystem::temp_directory_path() / "tarnwick_relax_count_test.log";
    const std::wstring savedLog = g_sChessGUILogFileName;
    g_sChessGUILogFileName = log.wstring();
    struct TCounted {
        TPosition p{"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", 9};
        TChessboard node;
        std::unique_ptr<TThreadInfoState> state;
        TCounted()
        {
            p.node.m_nSpecialHeuristics = B::SH_FINDFORCEDMATE | B::SH_SEASNAKE;
            p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
            p.info.m_nFFMLevel = p.info.m_nFFMBaseLevel = 3;
            p.problem.m_bSafeMode = 0;
            // A pass begun 850 ms ago: fast, and near enough the limit for the steps to log it.
            const uint64_t now = RelaxationClockMs();
            p.problem.m_nStartTimeMs = (int64_t)now;
            p.problem.m_nPassStartTimeMs = (int64_t)(now - 850);
            node = p.node;
            state = std::make_unique<TThreadInfoState>(p.info);
        }
        void ExpectUnchanged() const
        {
            EXPECT_EQ(std::memcmp(&node, &p.node, sizeof node), 0);
            EXPECT_EQ(std::memcmp(state.get(), static_cast<const TThreadInfoState*>(&p.info), sizeof *state), 0);
            EXPECT_EQ(p.problem.m_bSafeMode, 0);  // the sea snake's safe mode
            for (int i = 0; i < 256; ++i) EXPECT_EQ(p.problem.m_arRelaxationTimes[i].load(), 0u);
        }
    };
    {
        TCounted c;
        EXPECT_EQ(c.p.node.GetTotalRelaxationCount(false), std::make_pair(3, 2));
        c.ExpectUnchanged();
    }
    const unsigned long passedOn = test_support::FailEachAllocation(
        [] { return std::make_unique<TCounted>(); },
        [](TCounted& c) { c.p.node.GetTotalRelaxationCount(false); },
        [](TCounted& c) { c.ExpectUnchanged(); });
    EXPECT_GT(passedOn, 0u);
    std::filesystem::remove(log);
    g_sChessGUILogFileName = savedLog;
}

// The parameters of the blocked-figure rule count Black's figures on the thread's root board;
// a problem solved without the global registers counts them on the topmost node of the line
// instead, as an auxiliary mate does. Here the root board has a black bishop on d1 more.
TEST(HeuristicsParams, BlockedFigureRuleCountsOnTheTopmostNodeWithoutGlobalRegisters)
{
    TPosition p("nk6/8/8/8/8/8/8/R3K2R w - - 0 1", 9);
    p.node.m_nSpecialHeuristics = B::SH_DONTLETFIGUREUNBLOCK;
    p.info.m_nDLFUCount = 1;
    p.info.m_arDLFUSquares[0] = p.info.m_arDLFUOrigSquares[0] = p.node.m_arDLFUSquares[0] = Sq("a8");
    TChessboard reference = p.node;
    reference.m_arBoard[Sq("d1")] = BB;
    ++reference.m_arPieceCount[B::PC_BB];
    const auto params = [&](const TChessboard* root, unsigned char noGlobal, unsigned char aux) {
        p.info.m_pSearchRootBoard = const_cast<TChessboard*>(root);
        p.problem.m_bNoGlobalRegisters = noGlobal;
        p.problem.m_bAuxMate = aux;
        return p.node.CalcHeuristicsParams<false>();
    };
    const uint32_t onTheNode = params(&p.node, 0, 0);
    EXPECT_NE(params(&reference, 0, 0), onTheNode);
    EXPECT_EQ(params(&reference, 1, 0), onTheNode);
    EXPECT_EQ(params(&reference, 0, 1), onTheNode);
    params(&p.node, 0, 0);
}

// --- Predefined tokens -----------------------------------------------------------------------

std::vector<std::wstring>* s_pShown = nullptr;
const TGuiServiceBackend s_recordingBackend = MessageBoxBackend(
    [](unsigned long, const std::wstring& text, const std::wstring&, int) -> int {
        s_pShown->push_back(text);
        return IDOK;
    });

TEST(PredefinedTokens, AppliedInOrderUntilOneFails)
{
    std::vector<std::wstring> shown;
    s_pShown = &shown;
    InstallGuiServiceBackend(&s_recordingBackend);
    g_nGuiThreadId = std::this_thread::get_id();
    struct TCase {
        std::set<std::string> tokens;
        std::vector<const char*> entries;
        int16_t depth;
        bool safeMode;
        const wchar_t* message;
    } const cases[] = {
        {{"DLFU(h1,d5,e7)"}, {"d5", "h1", "e7"}, -1, false, nullptr},
        {{"DLFU(h1,h1)"}, {"h1"}, -1, false, nullptr},
        {{"DLFU(h1"}, {}, -1, false, nullptr},
        // A list may end on a separator; a malformed square says where it broke, and a line
        // feed is no separator.
        {{"DLFU(h1, )"}, {"h1"}, -1, false, nullptr},
        {{"DLFU(h9)", "SafeMode"}, {}, -1, false,
         L"Error occurred in ApplyPredefinedAdditionalHeuristics() : Invalid square description at index 1: h9"},
        {{"DLFU(h1\nd5)"}, {}, -1, false,
         L"Error occurred in ApplyPredefinedAdditionalHeuristics() : Invalid square description at index 3: h1\nd5"},
        {{"DLFU(e7,x1)"}, {}, -1, false,
         L"Error occurred in ApplyPredefinedAdditionalHeuristics() : Invalid square description at index 4: e7,x1"},
        {{"LFQMDepth(#3)", "safemode"}, {}, 5, true, nullptr},
        {{"LFQMDepth(0)"}, {}, -1, false, nullptr},
    };
    for (const TCase& c : cases) {
        TPosition p("4k3/4b3/8/3p4/8/8/8/K6r w - - 0 1", 7);
        p.problem.m_bSafeMode = 0;
        p.problem.m_shLookForQuickerMateDepth = -1;
        shown.clear();
        g_mapPredefinedAdditionalHeuristics.clear();
        g_mapPredefinedAdditionalHeuristics[p.node.GetFENCode(true)] = c.tokens;
        p.node.ApplyPredefinedAdditionalHeuristics();
        std::vector<std::string> entries;
        for (int i = 0; i < p.info.m_nDLFUCount; ++i) {
            const unsigned char sq = p.info.m_arDLFUSquares[i];
            entries.push_back({(char)('a' + (sq & 7)), (char)('1' + (sq >> 3))});
        }
        EXPECT_EQ(entries, std::vector<std::string>(c.entries.begin(), c.entries.end()));
        EXPECT_EQ(p.problem.m_shLookForQuickerMateDepth, c.depth);
        EXPECT_EQ(p.problem.m_bSafeMode != 0, c.safeMode);
        if (c.message) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0], c.message);
        } else {
            EXPECT_TRUE(shown.empty());
        }
    }
    g_mapPredefinedAdditionalHeuristics.clear();
    InstallGuiServiceBackend(nullptr);
    g_nGuiThreadId = std::thread::id();
}

// The tokens that set the edge forms, the forced-mate level and the depths: tokens apply in
// the order of their texts, so of "AssertBKS" and "ExtEdge" the extended edge stays; a level
// out of range keeps the level and makes it the base; a token that is no token does nothing.
TEST(PredefinedTokens, EdgeFormsLevelsAndDepths)
{
    struct TCase {
        const char* name;
        std::set<std::string> tokens;
        uint32_t edge;  // the edge bits of the word afterwards
        uint8_t strict;
        int ffmLevel, ffmBase;  // -1: no forced-mate token
        int16_t depth, syzygy;  // the quicker-mate depth starts at 3
        bool safeMode;
    } const cases[] = {
        {"strict surrounded king", {"AssertBKS(STRICT)"}, B::SH_ASSERTBLACKKINGSURROUNDED, 1, -1, -1, 3, 0, false},
        {"surrounded king", {"AssertBKS(7)"}, B::SH_ASSERTBLACKKINGSURROUNDED, 0, -1, -1, 3, 0, false},
        {"extended edge after the surrounded king", {"AssertBKS(strict)", "ExtEdge"}, B::SH_KEEPKINGWITHINEXTEDGE, 1,
         -1, -1, 3, 0, false},
        {"the king may not move", {"DontLetKingMove"}, B::SH_KEEPKINGONTHEEDGE, 0, -1, -1, 3, 0, false},
        {"mate in five", {"FFM(#5)"}, B::SH_KEEPKINGONTHEEDGE, 0, 9, 9, 3, 0, false},
        {"a level out of range", {"FFM(7)"}, B::SH_KEEPKINGONTHEEDGE, 0, 4, 4, 3, 0, false},
        {"no mate depth", {"LFQMDepth(#0)", "SyzygyLevels(0)"}, B::SH_KEEPKINGONTHEEDGE, 0, -1, -1, -1, 0, false},
        {"depths", {"LFQMDepth( 7)", "SyzygyLevels(5)"}, B::SH_KEEPKINGONTHEEDGE, 0, -1, -1, 7, 5, false},
        // Depths beyond 16 bits leave their tokens out, never wrapped.
        {"the deepest depths", {"LFQMDepth(#16384)", "SyzygyLevels(32767)"}, B::SH_KEEPKINGONTHEEDGE, 0, -1, -1,
         32767, 32767, false},
        {"depths out of range", {"LFQMDepth(#40000)", "SyzygyLevels(65541)"}, B::SH_KEEPKINGONTHEEDGE, 0, -1, -1, 3,
         0, false},
        {"depths of twenty digits", {"LFQMDepth(#99999999999999999999)", "SyzygyLevels(99999999999999999999)"},
         B::SH_KEEPKINGONTHEEDGE, 0, -1, -1, 3, 0, false},
        {"a plain depth out of range", {"LFQMDepth(32768)"}, B::SH_KEEPKINGONTHEEDGE, 0, -1, -1, 3, 0, false},
        {"safe mode with more after it", {"SafeModeX"}, B::SH_KEEPKINGONTHEEDGE, 0, -1, -1, 3, 0, false},
        {"safe mode", {"safeMODE"}, B::SH_KEEPKINGONTHEEDGE, 0, -1, -1, 3, 0, true},
    };
    const char* fen = "4k3/4b3/8/3p4/8/8/8/K6r w - - 0 1";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(fen, 7);
        p.problem.m_bSafeMode = 0;
        p.problem.m_shLookForQuickerMateDepth = 3;
        p.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE;
        p.info.m_bKeepKingOnEdgeStrict = 0;
        p.info.m_bAssertSurroundedParam = 0;
        p.info.m_nFFMLevel = 4;
        p.info.m_nFFMBaseLevel = 2;
        p.info.m_nFFMExtraLevels = 2;
        p.info.m_bFFMWithOtherHeuristics = 1;
        g_mapPredefinedAdditionalHeuristics.clear();
        g_mapPredefinedAdditionalHeuristics[p.node.GetFENCode(true)] = c.tokens;
        p.node.ApplyPredefinedAdditionalHeuristics();
        const uint32_t edgeBits =
            B::SH_ASSERTBLACKKINGSURROUNDED | B::SH_KEEPKINGWITHINEXTEDGE | B::SH_KEEPKINGONTHEEDGE;
        EXPECT_EQ(p.node.m_nSpecialHeuristics & edgeBits, c.edge);
        EXPECT_EQ(p.info.m_bAssertSurroundedParam, c.strict);
        EXPECT_EQ(p.info.m_bKeepKingOnEdgeStrict, c.tokens.count("DontLetKingMove") ? 1 : 0);
        const bool ffm = c.ffmLevel >= 0;
        EXPECT_EQ((p.node.m_nSpecialHeuristics & B::SH_FINDFORCEDMATE) != 0, ffm);
        if (ffm) {
            EXPECT_EQ(p.info.m_nFFMLevel, c.ffmLevel);
            EXPECT_EQ(p.info.m_nFFMBaseLevel, c.ffmBase);
            EXPECT_EQ(p.info.m_nFFMExtraLevels, 0);
            EXPECT_EQ(p.info.m_bFFMWithOtherHeuristics, 0);
            EXPECT_EQ(p.info.m_cFFMOtherHeuristics, -1);
        }
        EXPECT_EQ(p.problem.m_shLookForQuickerMateDepth, c.depth);
        EXPECT_EQ(p.problem.m_shSyzygyLevels, c.syzygy);
        EXPECT_EQ(p.problem.m_bSafeMode != 0, c.safeMode);
    }
    // A position without an entry keeps everything.
    TPosition p(fen, 7);
    p.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE;
    g_mapPredefinedAdditionalHeuristics.clear();
    g_mapPredefinedAdditionalHeuristics["8/8/8/8/8/8/8/K6k"] = {"SafeMode", "ExtEdge"};
    const TChessboard before = p.node;
    p.node.ApplyPredefinedAdditionalHeuristics();
    EXPECT_EQ(p.node.m_nSpecialHeuristics, before.m_nSpecialHeuristics);
    EXPECT_EQ(p.info.m_nDLFUCount, 0);
    g_mapPredefinedAdditionalHeuristics.clear();
}

// "!DLFU" switches the blocked-figure rule off and leaves its list; the promoted-queen rule is
// set by its token and cleared by the token with " NO" in it.
TEST(PredefinedTokens, RuleSwitches)
{
    struct TCase {
        const char* token;
        bool promotedQueenBefore;
        bool blockedFigures, promotedQueen;
    } const cases[] = {
        {"!DLFU", false, false, false},
        {"DontLetPromotedQueenMove", false, true, true},
        {"DontLetPromotedQueenMove NO", true, true, false},
    };
    const char* fen = "4k3/4b3/8/3p4/8/8/8/K6r w - - 0 1";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.token);
        TPosition p(fen, 7);
        p.node.m_nSpecialHeuristics =
            B::SH_KEEPKINGONTHEEDGE | (c.promotedQueenBefore ? (uint32_t)B::SH_DONTLETPROMOTEDQUEENMOVE : 0u);
        ASSERT_EQ((p.node.TryAddToDLFU<true, false>((char)Sq("e7"))), 0);
        g_mapPredefinedAdditionalHeuristics.clear();
        g_mapPredefinedAdditionalHeuristics[p.node.GetFENCode(true)] = {c.token};
        p.node.ApplyPredefinedAdditionalHeuristics();
        EXPECT_EQ((p.node.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK) != 0, c.blockedFigures);
        EXPECT_EQ((p.node.m_nSpecialHeuristics & B::SH_DONTLETPROMOTEDQUEENMOVE) != 0, c.promotedQueen);
        EXPECT_EQ(p.info.m_nDLFUCount, 1);
        EXPECT_TRUE(p.node.m_nSpecialHeuristics & B::SH_KEEPKINGONTHEEDGE);
    }
    g_mapPredefinedAdditionalHeuristics.clear();
}

// --- The solver under heuristics -------------------------------------------------------------

// Whatever heuristics the passes start with, the key set after all passes is the one the
// problem has.
TEST(HeuristicsSoundness, KeySetsAfterAllPassesAreThoseWithoutHeuristics)
{
    struct TSetting {
        const char* name;
        uint32_t word;
        void (*set)(TThreadInfo&);
    } const settings[] = {
        {"strict edge and main diagonal", B::SH_KEEPKINGONTHEEDGE | B::SH_DONTLEAVEMAINDIAGONAL,
         [](TThreadInfo& i) { i.m_bKeepKingOnEdgeStrict = 1; }},
        {"strict surrounded king", B::SH_ASSERTBLACKKINGSURROUNDED, [](TThreadInfo& i) { i.m_bAssertSurroundedParam = 1; }},
        {"sweeping rook and zugzwang", B::SH_SWEEPINGWHITEROOK | B::SH_ZUGZWANG, [](TThreadInfo&) {}},
    };
    for (const auto& problem : test_support::KeyedProblems()) {
        if (problem.moves > 3) continue;
        for (const TSetting& s : settings) {
            SCOPED_TRACE(std::string(problem.name) + ", " + s.name);
            TProblem pr;
            ASSERT_TRUE(test_support::SetUpMateProblem(pr, problem.fen, problem.moves));
            TChessboard& root = *pr.GetChessboard();
            const int plies = 2 * problem.moves - 1;
            root.PrepareFindMate(plies, false, nullptr);
            pr.m_nSolutionMode = SM_ALL_SOLUTIONS;
            root.m_nSpecialHeuristics = s.word;
            s.set(root.GetThreadInfo());
            root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();
            const TChessboard position = root;
            TMoves<TMove> solutions;
            root.FindMate<false>(plies, &solutions, false, false, true, false, false, 1);
            std::set<std::string> keys;
            for (const TMove& move : solutions) keys.insert(test_support::KeyMoveText(position, move));
            EXPECT_EQ(keys, problem.keys);
        }
    }
}

}  // namespace
