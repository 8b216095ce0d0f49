// The automatic set-up of the heuristics at the root: the flags of the miniature and of the
// main path, the heuristics chosen for small positions, the forced safe mode, the queen test
// it measures with, and the solver's key sets with the set-up choosing the heuristics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/support/placement_board.h"
#include "chess/problems/solve.h"
#include "chess/registers/global/global_registers.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/options.h"
#include "search/support/brute_force_mate.h"
#include "search/support/keyed_problems.h"
#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::TPosition;
using B = TChessboard;

// The set-up as the root ordering runs it: one root move with a reply count (an empty map
// ends the main path early).
uint16_t RunSetUp(TPosition& p)
{
    const std::map<int, std::vector<TMove>> counts{{10, {TMove{}}}};
    return p.node.GetPositionType(0, counts);
}

// Seven men take the miniature path, eight the main path; both keep the global-register flag
// they found and set the three-moves-to-mate rule. Only the miniature marks the thread record,
// whose mark holds back the thread requests.
TEST(PositionTypeSetUp, MiniatureFlagAndWhatEveryRunKeeps)
{
    struct TCase {
        const char* fen;
        bool miniature;
    } const cases[] = {
        {"7k/6p1/8/8/8/8/5PPP/4R1K1 w - - 0 1", true},
        {"7k/5pp1/8/8/8/8/5PPP/4R1K1 w - - 0 1", false},
        {"8/8/8/8/R5K1/8/6k1/8 w - - 0 1", true},
    };
    for (const TCase& c : cases) {
        for (bool globalRegister : {false, true}) {
            SCOPED_TRACE(std::string(c.fen) + (globalRegister ? ", global-register flag" : ""));
            TPosition p(c.fen, 9);
            p.node.m_wState = globalRegister ? 0x0800 : 0;
            const uint16_t flags = RunSetUp(p);
            EXPECT_EQ((flags & 0x0002) != 0, c.miniature);
            EXPECT_EQ(p.info.m_bMiniature != 0, c.miniature);
            EXPECT_EQ((flags & 0x0800) != 0, globalRegister);
            EXPECT_TRUE(p.node.m_nSpecialHeuristics & B::SH_3MOVESTOMATE);
            EXPECT_EQ(p.node.m_nHeuristicsParams, p.node.CalcHeuristicsParams<false>());
        }
    }
}

// Without the quick-mode option every problem runs in safe mode; with it, the problem's own
// safe-mode bit decides (nothing in these positions forces it).
TEST(PositionTypeSetUp, SafeModeStartsFromTheOptions)
{
    const bool option = g_bOptionAddRepPosToRegister;
    for (bool quickMode : {false, true}) {
        for (bool problemSafe : {false, true}) {
            SCOPED_TRACE(std::to_string(quickMode) + std::to_string(problemSafe));
            g_bOptionAddRepPosToRegister = quickMode;
            TPosition p("7k/5pp1/8/8/8/8/5PPP/4R1K1 w - - 0 1", 9);
            p.problem.m_nOptions = problemSafe ? (uint32_t)PO_SAFEMODE : 0u;
            RunSetUp(p);
            EXPECT_EQ(p.problem.m_bSafeMode != 0, !quickMode || problemSafe);
        }
    }
    g_bOptionAddRepPosToRegister = option;
}

// The brute-force run, whose published settings ask for no special heuristics, keeps none and
// searches in the mode without them; the settings of the hybrid run's first phase leave the
// heuristics to the set-up.
TEST(PositionTypeSetUp, BruteForcePassEndsWithoutHeuristics)
{
    for (const signed char noHeuristics : {1, -1}) {
        SCOPED_TRACE(int(noHeuristics));
        TPosition p("k7/1p6/8/8/4B3/8/8/2B1K3 w - - 0 1", 11);
        TSolveSettingsOverride settings;
        settings.m_nNoHeuristics = noHeuristics;
        p.problem.m_pSolveParams = &settings;
        RunSetUp(p);
        p.problem.m_pSolveParams = nullptr;
        if (noHeuristics > 0) {
            EXPECT_EQ(p.node.m_nSpecialHeuristics, 0u);
            EXPECT_EQ(p.node.m_nHeuristicsParams, 0u);
            EXPECT_EQ(p.node.m_byMode, 2);
        } else {
            EXPECT_NE(p.node.m_nSpecialHeuristics, 0u);
            EXPECT_EQ(p.node.m_nHeuristicsParams, p.node.CalcHeuristicsParams<false>());
            EXPECT_NE(p.node.m_byMode, 2);
        }
    }
}

// The choices of the miniature analysis for a few kinds of small positions.
TEST(PositionTypeSetUp, MiniatureHeuristics)
{
    struct TCase {
        const char* name;
        const char* fen;
        int plies;
        uint32_t set, clear;
        void (*check)(const TPosition&);
    } const cases[] = {
        {"rook against a bishop", "4k3/8/8/8/8/3b4/8/R3K3 w - - 0 1", 9, 0, B::SH_CAPTUREKNIGHT,
         [](const TPosition& p) {
             EXPECT_EQ(p.info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES], 1);
             EXPECT_EQ(p.info.m_shEdgeD, 1);
         }},
        {"rook against a knight, the king with room", "4k3/8/8/8/8/3n4/8/R3K3 w - - 0 1", 11,
         B::SH_CAPTUREKNIGHT | B::SH_KEEPKINGWITHINEXTEDGE, B::SH_KEEPKINGONTHEEDGE,
         [](const TPosition& p) {
             EXPECT_EQ(p.info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES], 1);
             EXPECT_EQ(p.info.m_shEdgeD, 3);
         }},
        {"cornered king, bishop on the long diagonal", "k7/1p6/8/8/4B3/8/8/2B1K3 w - - 0 1", 11,
         B::SH_KEEPKINGONTHEEDGE | B::SH_DONTLEAVEMAINDIAGONAL, 0,
         [](const TPosition& p) {
             EXPECT_EQ(p.info.m_bKeepKingOnEdgeStrict, 1);
             EXPECT_EQ(p.info.m_cMainDiagonalSquare, NO_SQUARE);
         }},
        {"two knights keep every black figure blocked", "r3k3/8/2b5/8/8/8/8/1NN1K3 w - - 0 1", 11,
         B::SH_DONTLETFIGUREUNBLOCK, B::SH_KEEPKINGONTHEEDGE | B::SH_KEEPKINGWITHINEXTEDGE,
         [](const TPosition& p) {
             std::set<unsigned char> listed(p.info.m_arDLFUSquares,
                                            p.info.m_arDLFUSquares + p.info.m_nDLFUCount);
             EXPECT_EQ(listed, (std::set<unsigned char>{Sq("a8"), Sq("c6")}));
             for (unsigned char sq : listed)
                 EXPECT_NE(std::find(p.node.m_arDLFUSquares, p.node.m_arDLFUSquares + 8, sq),
                           p.node.m_arDLFUSquares + 8);
         }},
        // With fewer than 11 plies the rule is still off when the figures are listed: the
        // bishop the blocked-figure analysis found is listed once, in the node too.
        {"two knights, few plies: the analysed list gives way", "4k2b/6p1/8/8/8/8/8/1NN1K3 w - - 0 1", 9,
         B::SH_DONTLETFIGUREUNBLOCK, 0,
         [](const TPosition& p) {
             EXPECT_EQ(p.info.m_nDLFUCount, 1);
             EXPECT_EQ(p.info.m_arDLFUSquares[0], Sq("h8"));
             EXPECT_EQ(p.node.m_arDLFUSquares[0], Sq("h8"));
         }},
        {"few plies: no promoted-piece rule", "4k3/8/8/8/8/8/p7/2Q1K3 w - - 0 1", 9, 0,
         B::SH_DONTLETPROMOTEDQUEENMOVE | B::SH_DONTLETPROMOTEDFIGUREMOVE, nullptr},
        // Queen and bishop against the bare king on the edge: the queen is to be kept unless a
        // white pawn stands within the plies' reach of promotion (at most seven ranks back).
        {"a pawn seven ranks back, 15 plies", "4k3/8/8/8/8/8/P7/2B1KQ2 w - - 0 1", 15, 0, B::SH_SAVEQUEENROOK,
         nullptr},
        {"a pawn seven ranks back, 9 plies", "4k3/8/8/8/8/8/P7/2B1KQ2 w - - 0 1", 9, B::SH_SAVEQUEENROOK, 0,
         nullptr},
        // The lone bishop gives the promoted-figure rule, the black pawn far from the central
        // king the promoted-queen rule; of the two only the figure rule stays.
        {"both promoted-piece rules", "8/8/8/3k4/8/8/p7/2B1K3 w - - 0 1", 13,
         B::SH_DONTLETPROMOTEDFIGUREMOVE, B::SH_DONTLETPROMOTEDQUEENMOVE, nullptr},
        // A free black queen may not check twice in a row against queen, rook and pawn; the
        // rule goes again when Black's queen and knight are too light to count.
        {"the queen may not check twice", "4k3/8/8/8/8/8/1q5P/QR2K3 w - - 0 1", 15,
         B::SH_DONTLETBLACKQUEENCHECKTWICE, 0, nullptr},
        {"queen and knight outweighed", "4k3/8/8/8/8/2n5/1q5P/QR2K3 w - - 0 1", 15, 0,
         B::SH_DONTLETBLACKQUEENCHECKTWICE, nullptr},
        // A queen walled in by her own king and pawns is blocked: the blocked-figure analysis the
        // set-up itself runs counts her, so no free queen is left to check.
        {"a blocked queen may not check twice", "qk6/pp6/8/8/8/8/8/QR2K3 w - - 0 1", 15, 0,
         B::SH_DONTLETBLACKQUEENCHECKTWICE, [](const TPosition& p) {
             EXPECT_EQ(p.info.m_arBlockedBlackFigures[0], 1);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, c.plies);
        const uint16_t flags = RunSetUp(p);
        EXPECT_TRUE(flags & 0x0002);
        EXPECT_EQ(p.node.m_nSpecialHeuristics & c.set, c.set);
        EXPECT_EQ(p.node.m_nSpecialHeuristics & c.clear, 0u);
        EXPECT_EQ(p.node.m_nHeuristicsParams, p.node.CalcHeuristicsParams<false>());
        if (c.check) c.check(p);
    }
}

// The rule that keeps a free black queen from checking twice wants a pawn on the board; a
// black pawn held by the no-advance mark is one, though it has no piece count.
TEST(PositionTypeSetUp, AHeldPawnIsAPawnForTheQueenChecksRule)
{
    const struct TCase {
        const char* name;
        const char* held;
        bool rule;
    } cases[] = {
        {"no pawn at all", nullptr, false},
        {"a held pawn only", "h7", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.held ? "4k3/7p/8/8/8/8/1q6/QR2K3 w - - 0 1" : "4k3/8/8/8/8/8/1q6/QR2K3 w - - 0 1", 15);
        if (c.held) p.node = HoldBlackPawn(p.node, c.held);
        p.node.AnalyzeMiniature(true, false, nullptr);
        EXPECT_EQ((p.node.m_nSpecialHeuristics & B::SH_DONTLETBLACKQUEENCHECKTWICE) != 0, c.rule);
    }
}

// A black pawn held by the no-advance mark may still promote by a capture, so it may be the
// lowest black pawn the promoted-piece rule measures, also when it is Black's only pawn.
TEST(PositionTypeSetUp, AHeldPawnMayBeThePromotedPieceRulesLowestPawn)
{
    // With eleven plies the h7 pawn is too far from promoting for the rule; a pawn on a2 is
    // near enough, held or not, and alone as well.
    struct TCase {
        const char* name;
        const char* fen;
        bool held, rule;
    } const cases[] = {
        {"a far pawn only", "8/7p/8/3k4/8/8/8/2B1K3 w - - 0 1", false, false},
        {"a held pawn lowest", "8/7p/8/3k4/8/8/p7/2B1K3 w - - 0 1", true, true},
        {"a held pawn alone", "8/8/8/3k4/8/8/p7/2B1K3 w - - 0 1", true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 11);
        if (c.held) p.node = HoldBlackPawn(p.node, "a2");
        RunSetUp(p);
        EXPECT_EQ((p.node.m_nSpecialHeuristics & B::SH_DONTLETPROMOTEDFIGUREMOVE) != 0, c.rule);
    }
}

// King and two knights with the blocked-figure rule still off: the analysed list gives way to
// Black's figures, and the thread's slots above the new list are empty whatever an earlier,
// longer list left there (the analysis has run, so nothing else rewrites them).
TEST(PositionTypeSetUp, TwoKnightsListLeavesNoOldSquaresBehind)
{
    TPosition p("4k2b/6p1/8/8/8/8/8/1NN1K3 w - - 0 1", 9);
    p.info.m_bRootBlockedAnalysis = 1;
    std::memset(p.info.m_arDLFUSquares, 44, 8);  // e6, an earlier list's
    std::memset(p.info.m_arDLFUOrigSquares, 44, 8);
    p.info.m_arDLFUSquares[0] = p.info.m_arDLFUOrigSquares[0] = Sq("h8");
    p.info.m_nDLFUCount = 1;
    RunSetUp(p);
    ASSERT_TRUE(p.node.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK);
    ASSERT_EQ(p.info.m_nDLFUCount, 1);
    EXPECT_EQ(p.info.m_arDLFUSquares[0], Sq("h8"));
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(p.node.m_arDLFUSquares[i], 255) << "slot " << i;
        EXPECT_EQ(p.info.m_arDLFUSquares[i], 255) << "slot " << i;
        EXPECT_EQ(p.info.m_arDLFUOrigSquares[i], 255) << "slot " << i;
    }
}

// The miniature analysis alone, step by step: the flag of a king White's major pieces can
// drive, the rule against losing figures with two minor pieces (two knights only where no
// black figure can be won at once) and with rook and two bishops against more, the choices for
// a king far from the edge (long tasks only), the surrounded king, the closing swaps and the
// promoted-queen rule dropped where White's queen outweighs Black.
TEST(PositionTypeSetUp, MiniatureAnalysisStepByStep)
{
    struct TCase {
        const char* name;
        const char* fen;
        int plies;
        uint32_t set, clear;
        uint16_t flagsSet, flagsClear;
        uint8_t rootBlockedQueens = 0;
    } const cases[] = {
        {"bare king off the centre before a rook", "8/8/1k6/8/8/8/8/R3K3 w - - 0 1", 9, 0, 0, 0x0004, 0},
        {"the same with a white bishop", "8/8/1k6/8/8/8/8/R1B1K3 w - - 0 1", 9, 0, 0, 0, 0x0004},
        {"the edge with room against rook and bishop", "7k/8/8/8/8/8/8/R1B1K3 w - - 0 1", 9, 0, 0, 0x0004, 0},
        {"two bishops against a knight", "4k3/8/8/n7/8/8/8/2B1KB2 w - - 0 1", 9, B::SH_DONTLOSEANYFIGURES, 0,
         0x0004, 0},
        {"two bishops, the king among its knights", "3nkn2/8/8/8/8/8/8/2B1KB2 w - - 0 1", 9, 0,
         B::SH_DONTLOSEANYFIGURES, 0, 0},
        {"two knights, the bishop can be won", "4k3/8/8/8/8/3b4/1N6/4K1N1 w - - 0 1", 9, 0,
         B::SH_DONTLOSEANYFIGURES, 0x0004, 0},
        {"two knights, the bishop out of reach", "4k3/8/1b6/8/8/8/1N6/4K1N1 w - - 0 1", 9,
         B::SH_DONTLOSEANYFIGURES, 0, 0x0004, 0},
        {"rook and two bishops against queen and rook", "k7/8/8/7q/8/8/7r/2BRKB2 w - - 0 1", 9,
         B::SH_DONTLOSEANYFIGURES, 0, 0, 0},
        {"the same, a black rook near its king", "k7/2r5/8/7q/8/8/8/2BRKB2 w - - 0 1", 9, 0,
         B::SH_DONTLOSEANYFIGURES, 0, 0},
        {"central king, a bishop, kings two apart", "8/8/8/4k3/8/4K3/8/2B5 w - - 0 1", 11,
         B::SH_DONTLOSEANYFIGURES | B::SH_DONTRECEDEBLACKKING, 0, 0, 0},
        {"the same in a short task", "8/8/8/4k3/8/4K3/8/2B5 w - - 0 1", 9, 0,
         B::SH_DONTLOSEANYFIGURES | B::SH_DONTRECEDEBLACKKING, 0, 0},
        {"kings three apart", "8/8/8/4k3/8/8/4K3/2B5 w - - 0 1", 11, B::SH_DONTLOSEANYFIGURES,
         B::SH_DONTRECEDEBLACKKING, 0, 0},
        {"a rook against a knight: keep the rook", "8/8/8/4k3/8/6n1/8/R3K3 w - - 0 1", 11, B::SH_SAVEQUEENROOK,
         B::SH_DONTLOSEANYFIGURES, 0, 0},
        {"king shut in by its pawns and three figures", "8/8/8/2ppp3/2pkp3/R7/8/N1B4K w - - 0 1", 9,
         B::SH_ASSERTBLACKKINGSURROUNDED, 0, 0, 0},
        {"the same with two figures far away", "8/8/8/2ppp3/2pkp3/R7/8/2B4K w - - 0 1", 9, 0,
         B::SH_ASSERTBLACKKINGSURROUNDED, 0, 0},
        {"a king next to the edge before a rook", "8/6k1/8/8/8/8/8/R3K3 w - - 0 1", 9, B::SH_KEEPKINGWITHINEXTEDGE,
         0, 0, 0},
        {"the same before a bishop", "8/6k1/8/8/8/8/8/1B2K3 w - - 0 1", 9, 0, B::SH_KEEPKINGWITHINEXTEDGE, 0, 0},
        {"a queen against a pawn", "4k3/8/8/8/8/8/p7/Q3K3 w - - 0 1", 11, B::SH_KEEPKINGONTHEEDGE,
         B::SH_DONTLETPROMOTEDQUEENMOVE, 0, 0},
        {"a queen against two rooks and a pawn", "r3k2r/8/8/8/8/8/p7/Q3K3 w - - 0 1", 11,
         B::SH_KEEPKINGONTHEEDGE | B::SH_DONTLETPROMOTEDQUEENMOVE, 0, 0, 0},
        {"two white figures against a free black queen", "4k3/3q4/8/8/8/8/7P/QR2K3 w - - 0 1", 9,
         B::SH_DONTLETBLACKQUEENCHECKTWICE, 0, 0, 0},
        {"the black queen blocked at the root", "4k3/3q4/8/8/8/8/7P/QR2K3 w - - 0 1", 9, 0,
         B::SH_DONTLETBLACKQUEENCHECKTWICE, 0, 0, 1},
        {"a lone queen is to be kept", "4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", 9, B::SH_SAVEQUEENROOK, 0, 0, 0},
        {"a queen with a pawn on the sixth rank", "4k3/8/P7/8/8/8/8/Q3K3 w - - 0 1", 9, 0, B::SH_SAVEQUEENROOK,
         0, 0},
        // Rook and bishop surround the king among its rooks; without a pawn on the board the
        // kings are kept near instead.
        // Three minor pieces against a bare king on the edge: the kings are kept near, and with
        // black pawns around the king only when the edge rule does not look maintainable.
        {"three minor pieces, nothing of Black near", "4k3/8/8/8/8/8/p7/1BBNK3 w - - 0 1", 11, B::SH_AREKINGSNEAR, 0,
         0, 0},
        {"three minor pieces, black pawns near", "4k3/3ppp2/8/8/8/8/8/1BBNK3 w - - 0 1", 11, B::SH_KEEPKINGONTHEEDGE,
         B::SH_AREKINGSNEAR, 0, 0},
        {"rook and bishop, no pawn: kings near", "8/8/8/2rrr3/2rkr3/R7/1K6/2B5 w - - 0 1", 9, B::SH_AREKINGSNEAR,
         B::SH_ASSERTBLACKKINGSURROUNDED, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, c.plies);
        // A count of blocked queens is the root analysis' own: it has run, and its count stays.
        if (c.rootBlockedQueens) {
            p.info.m_arBlockedBlackFigures[0] = (signed char)c.rootBlockedQueens;
            p.info.m_bRootBlockedAnalysis = 1;
        }
        const unsigned char safeMode = p.problem.m_bSafeMode;
        const uint16_t flags = p.node.AnalyzeMiniature(true, false, nullptr);
        EXPECT_EQ(p.problem.m_bSafeMode, safeMode);
        EXPECT_EQ(p.info.m_nAllowExcTestNesting, 0);
        EXPECT_EQ(flags & c.flagsSet, c.flagsSet);
        EXPECT_EQ(flags & c.flagsClear, 0);
        EXPECT_EQ(p.node.m_nSpecialHeuristics & c.set, c.set);
        EXPECT_EQ(p.node.m_nSpecialHeuristics & c.clear, 0u);
        EXPECT_EQ(p.node.m_nHeuristicsParams, p.node.CalcHeuristicsParams<false>());
    }

    // A king on the edge is a miniature's edge case with at most one major piece on the board,
    // or with White's king and one bishop or pawn.
    struct TEdgeCase {
        const char* fen;
        uint8_t expected;
    } const edgeCases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 1},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/Q3K2Q w - - 0 1", 0},
        {"r3k2r/8/8/8/8/8/P7/4K3 w - - 0 1", 1},
        {"r3k2r/8/8/8/8/8/8/1N2K3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/r7/B3K3 w - - 0 1", 1},
        {"8/4k3/8/8/8/8/8/R3K3 w - - 0 1", 0},
    };
    for (const TEdgeCase& c : edgeCases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        p.node.AnalyzeMiniature(true, false, nullptr);
        EXPECT_EQ(p.info.m_bMiniatureEdgeCase, c.expected);
    }

    // The men counted are those of the position the search was prepared from (the problem's
    // own, when the search starts from a position reached by moves), not the analysed board's:
    // a lone rook is no edge case of a problem that began with eight black pawns; a rook
    // and a bishop against a rook are one where White began with the king and the bishop alone.
    struct TPreparedCase {
        const char* fen;
        const char* prepared;
        uint8_t expected;
    } const preparedCases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "4k3/pppppppp/8/8/8/8/8/R3K3 w - - 0 1", 0},
        {"r3k3/8/8/8/8/8/8/B3K2R w - - 0 1", "r3k3/8/8/8/8/8/8/B3K3 w - - 0 1", 1},
        {"r3k3/8/8/8/8/8/8/B3K2R w - - 0 1", "r3k3/8/8/8/8/8/8/B3K2R w - - 0 1", 0},
    };
    for (const TPreparedCase& c : preparedCases) {
        SCOPED_TRACE(std::string(c.fen) + " from " + c.prepared);
        TPosition p(c.fen, 9);
        TPosition from(c.prepared, 9);
        p.node.PrepareFindMate(9, false, &from.node);
        p.node.AnalyzeMiniature(true, false, nullptr);
        EXPECT_EQ(p.info.m_bMiniatureEdgeCase, c.expected);
    }

    // The board carries the miniature flag only from the miniature path; the result always
    // does, and the register flag only when asked to keep it.
    for (bool miniature : {false, true}) {
        for (bool keep : {false, true}) {
            SCOPED_TRACE(std::to_string(miniature) + std::to_string(keep));
            TPosition p("7k/8/8/8/8/8/8/R3K3 w - - 0 1", 9);
            const uint16_t state = p.node.m_wState;
            const uint16_t flags = p.node.AnalyzeMiniature(miniature, keep, nullptr);
            EXPECT_TRUE(flags & 0x0002);
            EXPECT_EQ((flags & 0x0800) != 0, keep);
            EXPECT_EQ(p.node.m_wState, miniature ? (uint16_t)(state | 0x0002) : state);
        }
    }
}

// The miniature flags that read where pawns and bishops stand: bishops of opposite colours
// (one-colour play possible), a pair of black pawns on adjacent files with no white pawn near
// and nothing of White's below them; a pawn held by the no-advance mark is one of the pair.
TEST(PositionTypeSetUp, MiniatureFlagsFromPawnsAndBishops)
{
    struct TCase {
        const char* name;
        const char* fen;
        uint16_t flags;
        uint32_t word;
        int duoFile;
        const char* held = nullptr;
    } const cases[] = {
        {"opposite bishops", "4k3/8/8/3b4/8/8/8/2B1K3 w - - 0 1", 0x0010, B::SH_ONECOLORPLAYPOSSIBLE, -1},
        {"bishops of one colour", "4k3/8/8/4b3/8/8/8/2B1K3 w - - 0 1", 0, 0, -1},
        {"a black pawn pair", "4k3/8/8/8/8/2pp4/8/4K2B w - - 0 1", 0x0040, 0, 2},
        {"the bishop below the pair", "4k3/8/8/8/8/2pp4/8/2B1K3 w - - 0 1", 0, 0, -1},
        {"a pair with a held pawn", "4k3/8/8/8/8/2pp4/8/4K2B w - - 0 1", 0x0040, 0, 2, "d3"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 13);
        if (c.held) p.node = HoldBlackPawn(p.node, c.held);
        p.info.m_chBlackPawnDuoFile = 255;
        const uint16_t flags = RunSetUp(p);
        EXPECT_EQ(flags & 0x0050, c.flags);
        EXPECT_EQ(p.node.m_nSpecialHeuristics & B::SH_ONECOLORPLAYPOSSIBLE, c.word);
        EXPECT_EQ(p.info.m_chBlackPawnDuoFile, c.duoFile < 0 ? 255 : c.duoFile);
    }
}

// The edge rule of a long task is kept in its strictest form that its probes find
// maintainable: the king may not move (the white king opposite holds it), then may not move
// save the exceptions (a queen on the first rank), then the plain edge (a rook on the first
// rank, the king free to step down), then the extended edge (a rook in front of the king);
// a lone bishop keeps none.
TEST(PositionTypeSetUp, EdgeFormsTriedStrictestFirst)
{
    constexpr unsigned char kNotProbed = 77;
    struct TCase {
        const char* name;
        const char* fen;
        uint32_t edge;
        uint8_t dontLetKingMove, allowExc, strictNotMaintainable;
    } const cases[] = {
        {"the king may not move", "4k3/8/4K3/8/8/8/8/R7 w - - 0 1", B::SH_KEEPKINGONTHEEDGE, 1, 0, 0},
        {"save the exceptions", "4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", B::SH_KEEPKINGONTHEEDGE, 1, 1, 0},
        {"the plain edge", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", B::SH_KEEPKINGONTHEEDGE, 0, 0, 1},
        {"the extended edge", "4k3/8/8/8/8/8/8/3RK3 w - - 0 1", B::SH_KEEPKINGWITHINEXTEDGE, 0, 0, 1},
        {"no edge", "4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", 0, 0, 0, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 25);
        p.info.m_chMaintainTestMode = kNotProbed;
        RunSetUp(p);
        EXPECT_NE(p.info.m_chMaintainTestMode, kNotProbed);
        EXPECT_EQ(p.node.m_nSpecialHeuristics & (B::SH_KEEPKINGONTHEEDGE | B::SH_KEEPKINGWITHINEXTEDGE), c.edge);
        EXPECT_EQ(p.info.m_bKeepKingOnEdgeStrict, c.dontLetKingMove);
        EXPECT_EQ(p.info.m_bKeepKingOnEdgeAlmostStrict, c.allowExc);
        EXPECT_EQ(p.info.m_bStrictEdgeNotMaintainable, c.strictNotMaintainable);
        EXPECT_EQ(p.info.m_nAllowExcTestNesting, 0);
        EXPECT_EQ(p.node.m_nHeuristicsParams, p.node.CalcHeuristicsParams<false>());
    }
}

// A lone black bishop walled in by black pawns that each stand on a white pawn: one-colour play
// is possible, with the walls and the bishop's area recorded. Two free squares on the bishop's
// diagonals are too few; a wall pawn that can advance is no wall. Pawns held by the no-advance
// mark wall the bishop in as plain ones do.
TEST(PositionTypeSetUp, WalledInBlackBishop)
{
    struct TCase {
        const char* name;
        const char* fen;
        int walls, area;  // 0: no one-colour play
        std::vector<const char*> held = {};
    } const cases[] = {
        {"walled in", "8/8/3b4/p1p1p1p1/P1P1P1P1/8/8/K6k w - - 0 1", 4, 12},
        {"two free diagonal squares", "8/b7/8/p1p1p1p1/P1P1P1P1/8/8/K6k w - - 0 1", 0, 0},
        {"a pawn that can advance", "8/8/3b4/p1p1p1p1/P1P1P3/8/8/K6k w - - 0 1", 0, 0},
        {"walled in by held pawns", "8/8/3b4/p1p1p1p1/P1P1P1P1/8/8/K6k w - - 0 1", 4, 12, {"c5", "e5"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 13);
        for (const char* sq : c.held) p.node = HoldBlackPawn(p.node, sq);
        p.node.AnalyzeMiniature(false, false, nullptr);
        EXPECT_EQ((p.node.m_nSpecialHeuristics & B::SH_ONECOLORPLAYPOSSIBLE) != 0, c.walls > 0);
        EXPECT_EQ(p.info.m_setSeparatedBishopPawns.Size(), c.walls);
        EXPECT_EQ(p.info.m_setSeparatedBishopArea.Size(), c.area);
    }
}

// Black's bare king in the set-up's flags, on the miniature path and on the main path: a pawn
// held by the no-advance mark has no piece count, but the king beside it is not bare.
TEST(PositionTypeSetUp, AHeldPawnLeavesTheBlackKingNotBare)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* held;
        bool bare;
    } const cases[] = {
        {"miniature, the bare king", "8/8/8/3k4/8/8/8/2B1K3 w - - 0 1", nullptr, true},
        {"miniature, a held pawn", "8/8/8/3k4/8/8/p7/2B1K3 w - - 0 1", "a2", false},
        {"main path, the bare king", "8/8/8/3k4/8/8/5PPP/R1B1K1N1 w - - 0 1", nullptr, true},
        {"main path, a held pawn", "8/8/8/3k4/8/8/p4PPP/R1B1K1N1 w - - 0 1", "a2", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 13);
        if (c.held) p.node = HoldBlackPawn(p.node, c.held);
        EXPECT_EQ((RunSetUp(p) & 0x0400) != 0, c.bare);
    }
}

// A pawn held by the no-advance mark has no piece count, but it is one of the men on the board:
// eight men, one of them held, are too many for a miniature; and in the miniature analysis a
// queen and bishop that leave the king no flight square with five men on the board (the held
// pawn d5 among them) keep it surrounded, as they do beside a plain pawn and not with four.
TEST(PositionTypeSetUp, AHeldPawnIsOneOfTheMen)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* held;
        bool miniature, surrounded;
    } const cases[] = {
        {"seven men", "7k/6p1/8/8/8/8/5PPP/4R1K1 w - - 0 1", nullptr, true, false},
        {"eight men, one held", "7k/5pp1/8/8/8/8/5PPP/4R1K1 w - - 0 1", "f7", false, false},
        {"queen and bishop, four men", "8/1Q6/3k4/8/3K2B1/8/8/8 w - - 0 1", nullptr, true, false},
        {"queen and bishop, a plain pawn", "8/1Q6/3k4/3p4/3K2B1/8/8/8 w - - 0 1", nullptr, true, true},
        {"queen and bishop, a held pawn", "8/1Q6/3k4/3p4/3K2B1/8/8/8 w - - 0 1", "d5", true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        if (c.held) p.node = HoldBlackPawn(p.node, c.held);
        EXPECT_EQ((RunSetUp(p) & 0x0002) != 0, c.miniature);
        EXPECT_EQ((p.node.m_nSpecialHeuristics & B::SH_ASSERTBLACKKINGSURROUNDED) != 0, c.surrounded);
    }
}

// A sweeping white bishop (the pawns c3, e3 and f6 can only step into it) lists all of Black's
// pieces as blocked figures, by their codes from 0x84 up first, in square order: the pawn held
// on g7 (0xA2), which never steps, comes with the bishop h8, ahead of the plain pawns.
TEST(PositionTypeSetUp, SweepingBishopListsBlackPiecesByTheirCodes)
{
    TPosition p("K6b/6p1/5p1k/8/8/2pBp3/P7/8 w - - 0 1", 17);
    p.node = HoldBlackPawn(p.node, "g7");
    RunSetUp(p);
    ASSERT_EQ(p.info.m_bSweepingWhiteBishopSortInd, 1);
    const unsigned char* listed = p.info.m_arDLFUSquares;
    const unsigned char* end = listed + p.info.m_nDLFUCount;
    const auto at = [&](const char* square) { return std::find(listed, end, Sq(square)) - listed; };
    ASSERT_LT(at("c3"), p.info.m_nDLFUCount);
    EXPECT_LT(at("h8"), at("c3"));
    EXPECT_LT(at("g7"), at("c3"));
}

// The measurements of every run (main path here, eight men or more), in quick mode.
struct TQuickModeOption {
    const bool was = g_bOptionAddRepPosToRegister;
    TQuickModeOption() { g_bOptionAddRepPosToRegister = true; }
    ~TQuickModeOption() { g_bOptionAddRepPosToRegister = was; }
};

// A black bishop on the long diagonal of the cornered king, in front of White's bishop g2:
// every capture of it stalemates Black, so the king is kept on its diagonal and safe mode is
// forced. When one capture (the bishop g8's, uncovering the rook h8) gives check, nothing is
// set.
TEST(PositionTypeSetUp, PinnedBishopOnTheLongDiagonal)
{
    TQuickModeOption quick;
    struct TCase {
        const char* name;
        const char* fen;
        bool kept;
    } const cases[] = {
        {"every capture stalemates", "k7/1NK5/1P6/3b3p/7P/8/6B1/8 w - - 0 1", true},
        {"a capture gives check", "k5BR/1NK5/1P6/3b3p/7P/8/6B1/8 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 13);
        RunSetUp(p);
        EXPECT_EQ((p.node.m_nSpecialHeuristics & B::SH_DONTLEAVEMAINDIAGONAL) != 0, c.kept);
        EXPECT_EQ(p.info.m_cMainDiagonalSquare, c.kept ? Sq("d5") : NO_SQUARE);
        EXPECT_EQ(p.problem.m_bSafeMode != 0, c.kept);
    }
}

// A lone queen against king and pawns only: where the black king has a single-queen-mate square
// (g8 or h8 behind its pawns) more than two squares from the white king, the kings are not
// kept near; with the white king beside those squares they have none, and the rule stays.
TEST(PositionTypeSetUp, LoneQueenWithAMateSquareAwayFromTheWhiteKing)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool kingsNear;
        std::vector<const char*> held = {};
    } const cases[] = {
        {"the white king far away", "7k/6pp/8/8/8/8/8/K2Q4 w - - 0 1", false},
        {"the white king beside g8", "7k/5Kpp/8/8/8/8/8/3Q4 w - - 0 1", true},
        {"a black knight besides the pawns", "7k/6pp/8/8/8/8/8/K2Q2n1 w - - 0 1", true},
        // Pawns held by the no-advance mark have no piece count but are Black's pawns.
        {"the pawns held", "7k/6pp/8/8/8/8/8/K2Q4 w - - 0 1", false, {"g7", "h7"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 13);
        for (const char* sq : c.held) p.node = HoldBlackPawn(p.node, sq);
        EXPECT_TRUE(RunSetUp(p) & 0x0002);
        EXPECT_EQ((p.node.m_nSpecialHeuristics & B::SH_AREKINGSNEAR) != 0, c.kingsNear);
    }
}

// Every run starts from a fresh thread record: what an earlier problem left in the edge
// flags, the forced-mate mode, the sea-snake record, turn-back maps and only-after moves, the
// last zugzwang square, the black-pawns level, the relaxation's pending exchange and
// suspension, the scheduler cuts, the black ordering's key-figure square and the stalemate type
// is gone; the sea snake's second moves stay until a new choice replaces them.
TEST(PositionTypeSetUp, EveryRunStartsFromAFreshRecord)
{
    TPosition p("7k/5pp1/8/8/8/8/5PPP/4R1K1 w - - 0 1", 9);
    p.info.m_bKeepKingOnEdgeStrict = 0;
    p.info.m_bKeepKingOnEdgeAlmostStrict = 1;
    p.info.m_bAssertSurroundedParam = 1;
    p.info.m_cFFMOtherHeuristics = 1;
    p.info.m_cMainDiagonalSquare = Sq("d5");
    p.info.m_nSaveQueenRookParam = 0;
    p.info.m_cSingleQueenMateState = 0;
    p.info.m_seaSnakeInfo.m_cPendulumSquare2 = (signed char)Sq("c3");
    p.info.m_seaSnakeInfoEx.m_cPathLength = 5;
    p.info.m_bSeaSnakeInfoGiven = true;
    p.info.m_chStalemateSquarePiece = WB;
    p.info.m_nStalemateDLFUCount = 2;
    p.problem.m_seaSnakeOnlyAfter.insert(TMove{(unsigned char)Sq("e1"), (unsigned char)Sq("e2"), 0, 0});
    p.problem.m_seaSnakeTurnBackMaps[(char)Sq("e1")][(char)Sq("e2")].Insert((unsigned char)Sq("e3"));
    p.problem.m_seaSnakeSecondMoves.insert(TMove{(unsigned char)Sq("g1"), (unsigned char)Sq("f1"), 0, 0});
    // The move list of an earlier run at a ply this run's searches never reach.
    TMove earlier[4] = {};
    constexpr int far = 500;
    p.info.m_arMoveCount[far] = 4;
    p.info.m_arMoveList[far] = earlier;
    p.info.m_bSweepingWhiteBishopSortInd = 1;
    p.info.m_bNoDoubtfulStoreA = 1;
    p.info.m_chSubSearchState = 2;
    p.info.m_cLastZugzwangSquare = (signed char)Sq("e5");
    p.info.m_shLastZugzwangPly = 7;
    p.info.m_shBlockBlackPawnsLevel = 5;
    p.info.m_bSwapDLFUWithKeyWhiteFigure = 1;
    p.info.m_bDLFUSuspended = 1;
    p.info.m_nSchedulerCuts = 2;
    p.info.m_cKeyWhiteFigureSort = (uint8_t)Sq("e1");
    RunSetUp(p);
    EXPECT_EQ(p.info.m_cLastZugzwangSquare, -1);
    EXPECT_EQ(p.info.m_shLastZugzwangPly, 0);
    EXPECT_EQ(p.info.m_shBlockBlackPawnsLevel, -1);
    EXPECT_EQ(p.info.m_bSwapDLFUWithKeyWhiteFigure, 0);
    EXPECT_EQ(p.info.m_bDLFUSuspended, 0);
    EXPECT_EQ(p.info.m_nSchedulerCuts, 0);
    EXPECT_EQ(p.info.m_cKeyWhiteFigureSort, 255);
    EXPECT_EQ(p.info.m_arMoveCount[far], 0);
    EXPECT_EQ(p.info.m_arMoveList[far], nullptr);
    EXPECT_EQ(p.info.m_bSweepingWhiteBishopSortInd, 0);
    EXPECT_EQ(p.info.m_bNoDoubtfulStoreA, 0);
    EXPECT_EQ(p.info.m_chSubSearchState, 0);
    EXPECT_FALSE(p.info.m_bSeaSnakeInfoGiven);
    EXPECT_TRUE(p.problem.m_seaSnakeOnlyAfter.empty());
    EXPECT_TRUE(p.problem.m_seaSnakeTurnBackMaps.empty());
    EXPECT_EQ(p.problem.m_seaSnakeSecondMoves.size(), 1u);
    // The edge flags are the confinement's choice, as on a record that never held anything.
    TPosition fresh("7k/5pp1/8/8/8/8/5PPP/4R1K1 w - - 0 1", 9);
    RunSetUp(fresh);
    EXPECT_EQ(p.info.m_bKeepKingOnEdgeStrict, fresh.info.m_bKeepKingOnEdgeStrict);
    EXPECT_EQ(p.info.m_bKeepKingOnEdgeAlmostStrict, fresh.info.m_bKeepKingOnEdgeAlmostStrict);
    EXPECT_EQ(p.info.m_bAssertSurroundedParam, 0);
    EXPECT_EQ(p.info.m_cFFMOtherHeuristics, -1);
    EXPECT_EQ(p.info.m_cMainDiagonalSquare, NO_SQUARE);
    EXPECT_EQ(p.info.m_nSaveQueenRookParam, 1);
    EXPECT_EQ(p.info.m_cSingleQueenMateState, -1);
    EXPECT_FALSE(p.info.m_seaSnakeInfo.IsSeaSnake());
    EXPECT_EQ(p.info.m_seaSnakeInfoEx.m_cPathLength, TChessboard::TSeaSnakeInfoEx::None().m_cPathLength);
    EXPECT_EQ(p.info.m_chStalemateSquarePiece, 0);
    EXPECT_EQ(p.info.m_nStalemateDLFUCount, 0);
}

// The set-up's trial searches run under settings of the thread record that the choice is
// still changing, which the heuristics key of a register entry does not hold: while it runs,
// no doubtful verdict goes into the temporary register, and the gate is open again afterwards.
// Both positions leave doubtful entries behind when the trials may store them (the first is a
// published mate in six).
TEST(PositionTypeSetUp, TheTrialSearchesStoreNoDoubtfulVerdicts)
{
    for (const char* fen :
         {"8/6pN/4p1p1/4p1Pk/8/B3P1K1/8/8 w - - 0 1", "3R4/8/5R1K/4P3/P7/6p1/8/1B5k w - - 0 1"}) {
        SCOPED_TRACE(fen);
        TPosition p(fen, 13);
        RunSetUp(p);
        EXPECT_EQ(p.problem.m_tempRegister.GetDoubtfulElementsCount(), 0u);
        EXPECT_EQ(p.info.m_bClassifyingPosition, 0);
    }
}

// The wrong-bishop flag of the second state word: a lone edge pawn whose promotion square
// White's bishop does not cover. An earlier run's flag does not survive a right bishop or a
// pawn off the edge.
TEST(PositionTypeSetUp, WrongBishopFlag)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool wrong;
    } const cases[] = {
        {"dark bishop, a-pawn", "7k/8/8/8/P7/8/8/2B1K3 w - - 0 1", true},
        {"light bishop, a-pawn", "7k/8/8/8/P7/8/8/1B2K3 w - - 0 1", false},
        {"light bishop, h-pawn", "k7/8/8/8/7P/8/8/1B2K3 w - - 0 1", true},
        {"dark bishop, b-pawn", "7k/8/8/8/1P6/8/8/2B1K3 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        p.node.m_wState2 |= 0x0800;
        RunSetUp(p);
        EXPECT_EQ((p.node.m_wState2 & 0x0800) != 0, c.wrong);
    }
}

// The word starts as the reduction to a global-register position for a lone white queen
// against rook, pawns and a bishop (or two knights with 51 plies or more) around a king on the
// edge. A lone white piece otherwise makes the run end in safe mode; the reduction keeps quick
// mode.
TEST(PositionTypeSetUp, ReductionWordAndTheLoneWhitePiece)
{
    TQuickModeOption quick;
    struct TCase {
        const char* name;
        const char* fen;
        int plies;
        bool reduction, safe;
        std::vector<const char*> held = {};
    } const cases[] = {
        {"queen against rook and bishop", "r3k3/pppb4/8/8/8/8/8/3QK3 w - - 0 1", 13, true, false},
        // Pawns held by the no-advance mark have no piece count but are Black's pawns.
        {"the pawns held", "r3k3/pppb4/8/8/8/8/8/3QK3 w - - 0 1", 13, true, false, {"a7", "b7", "c7"}},
        {"two knights, 51 plies", "r3k3/pppn1n2/8/8/8/8/8/3QK3 w - - 0 1", 51, true, false},
        {"two knights, 49 plies", "r3k3/pppn1n2/8/8/8/8/8/3QK3 w - - 0 1", 49, false, true},
        {"the king off the edge", "r7/pppb4/4k3/8/8/8/8/3QK3 w - - 0 1", 13, false, true},
        {"a lone white pawn", "4k3/pppp3p/8/8/8/8/4P3/4K3 w - - 0 1", 13, false, true},
        {"two white pieces", "r3k3/pppb4/8/8/8/8/7P/3QK3 w - - 0 1", 13, false, false},
        // The miniature path runs the safe-mode examination too: a bishop against a knight is
        // solved in safe mode from 13 plies on; a bishop against a bishop, or fewer plies,
        // stays quick.
        {"bishop against knight", "4k3/8/3n4/8/8/8/PP6/2B1K3 w - - 0 1", 13, false, true},
        {"bishop against knight, 11 plies", "4k3/8/3n4/8/8/8/PP6/2B1K3 w - - 0 1", 11, false, false},
        {"bishop against bishop", "4k3/8/3b4/8/8/8/PP6/2B1K3 w - - 0 1", 13, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, c.plies);
        for (const char* sq : c.held) p.node = HoldBlackPawn(p.node, sq);
        RunSetUp(p);
        EXPECT_EQ((p.node.m_nSpecialHeuristics & B::SH_REDUCTIONTOGLOBREGPOS) != 0, c.reduction);
        EXPECT_EQ(p.problem.m_bSafeMode != 0, c.safe);
    }
}

TEST(PositionTypeSetUp, WhiteQueenToBeCaptured)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool captured, exchange;
    } const cases[] = {
        {"no queen", "4k3/8/8/8/3r4/8/8/4K3 w - - 0 1", false, false},
        {"attacked, with room to flee", "4k3/8/8/8/3r4/8/3Q4/4K3 w - - 0 1", false, false},
        {"trapped in the corner", "k7/8/1n6/8/r7/8/1P6/QB2K3 w - - 0 1", true, false},
        {"the checking rook takes it, defended", "k7/8/3p4/4r2Q/8/8/8/4K3 w - - 0 1", true, true},
        {"the checker is undefended", "k7/8/8/4r2Q/8/8/8/4K3 w - - 0 1", false, false},
        // Qh1 on the rook's rank, h2 and f3 white: g2 is her only square off the rank.
        {"one square off the rook's rank", "k7/8/8/8/8/1n2KP2/7P/r6Q w - - 0 1", false, false},
        {"that square guarded", "k7/8/8/8/8/1n2KP1b/7P/r6Q w - - 0 1", true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        bool exchange = !c.exchange;
        EXPECT_EQ(p.node.IsWhiteQueenToBeCaptured<false>(exchange), c.captured);
        EXPECT_EQ(exchange, c.exchange);
    }
}

TEST(PositionTypeSetUp, ShouldWatchMaterial)
{
    struct TCase {
        const char* fen;
        bool watch;
        const char* held = nullptr;  // a black pawn held by the no-advance mark
    } const cases[] = {
        {"4k3/pppp4/8/8/8/8/PPPP4/2B1K3 w - - 0 1", true},   // one white figure
        {"r3k3/pppp4/8/8/8/8/PPPP4/2BBK3 w - - 0 1", true},  // two bishops
        {"4k3/pppp4/8/8/8/8/PPPP4/R2QK3 w - - 0 1", false},  // queen and rook with pawns
        {"4k3/8/8/8/8/8/8/RN2K3 w - - 0 1", true},           // two figures, no pawns
        // Three minor pieces against Black's figures far from its king, with fewer than three
        // white pawns in front of it; four black pieces near the king, or three white pawns
        // on the king's sixth rank, and the pawns stop it.
        {"rrq4k/8/6PP/8/8/8/8/1NB1KB2 w - - 0 1", true},
        {"rrq4k/8/5PPP/8/8/8/8/1NB1KB2 w - - 0 1", false},
        {"5r1k/5rqb/8/8/8/8/PPP5/1NB1KB2 w - - 0 1", false},
        // Without pawns, three minor pieces against Black without bishops and knights.
        {"r3k3/8/8/8/8/8/8/BNN1K3 w - - 0 1", true},
        {"4k1n1/8/8/8/8/8/8/BNN1K3 w - - 0 1", false},
        // A held pawn is a pawn on the board though it has no piece count: with it Black has
        // a pawn, and neither pawnless rule applies.
        {"4k3/p7/8/8/8/8/8/RN2K3 w - - 0 1", false, "a7"},
        {"r3k3/p7/8/8/8/8/8/BNN1K3 w - - 0 1", false, "a7"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        if (c.held) p.node = HoldBlackPawn(p.node, c.held);
        EXPECT_EQ(p.node.ShouldWatchMaterial(), c.watch);
    }
}

TEST(PositionTypeSetUp, ForcedSafeMode)
{
    struct TCase {
        const char* name;
        const char* fen;
        int plies;
        uint32_t word;
        bool forced;
        const char* held = nullptr;
    } const cases[] = {
        {"bishop against knight", "4k3/8/3n4/8/8/8/PP6/2B1K3 w - - 0 1", 13, 0, true},
        {"bishop against knight, 11 plies", "4k3/8/3n4/8/8/8/PP6/2B1K3 w - - 0 1", 11, 0, false},
        {"bishop against bishop", "4k3/8/3b4/8/8/8/PP6/2B1K3 w - - 0 1", 13, 0, false},
        {"a rook against queen and rook", "4k3/8/3r4/8/8/8/8/R2QK3 w - - 0 1", 13, 0, true},
        // A pawn held by the no-advance mark has no piece count, but Black with it has a pawn.
        {"a rook and a held pawn against queen and rook", "4k3/p7/3r4/8/8/8/8/R2QK3 w - - 0 1", 13, 0, false, "a7"},
        {"a lone pawn", "4k3/8/3r4/8/8/8/P7/4K3 w - - 0 1", 13, 0, false},
        {"the sweeping rook", "4k3/pp6/8/8/8/8/PP6/R3K3 w - - 0 1", 13, B::SH_SWEEPINGWHITEROOK, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, c.plies);
        if (c.held) p.node = HoldBlackPawn(p.node, c.held);
        p.problem.m_bSafeMode = 0;
        p.node.m_nSpecialHeuristics = c.word;
        EXPECT_EQ(p.node.ForceSafeModeIfNecessary(false, nullptr), c.forced);
        EXPECT_EQ(p.problem.m_bSafeMode != 0, c.forced);
    }
    // A sea snake whose pendulum has undefended unmovable pieces to lean on stays quick.
    TPosition p("4k3/8/3n4/8/8/8/PP6/2B1K3 w - - 0 1", 13);
    p.problem.m_bSafeMode = 0;
    p.node.m_nSpecialHeuristics = B::SH_SEASNAKE;
    p.info.m_setSeaSnakeUndefendedUnmovable.Insert(Sq("d6"));
    EXPECT_FALSE(p.node.ForceSafeModeIfNecessary(false, nullptr));
    EXPECT_EQ(p.problem.m_bSafeMode, 0);
}

// Positions whose few movers make quick mode risky: Black's last free figure beside blocked
// ones (the others join the blocked list), and the key white figure among White's movers.
TEST(PositionTypeSetUp, ForcedSafeModeByTheMovers)
{
    {
        // Black's only movable figure is the rook d4; the bishop a8 joins the listed g8.
        TPosition p("b5bk/1p3ppp/8/8/3r4/8/8/1N2K3 w - - 0 1", 13);
        p.problem.m_bSafeMode = 0;
        p.node.m_nSpecialHeuristics = B::SH_DONTLETFIGUREUNBLOCK;
        p.info.m_nDLFUCount = 1;
        p.node.m_arDLFUSquares[0] = p.info.m_arDLFUSquares[0] = p.info.m_arDLFUOrigSquares[0] = Sq("g8");
        EXPECT_TRUE(p.node.ForceSafeModeIfNecessary(false, nullptr));
        EXPECT_EQ(p.info.m_nDLFUCount, 2);
        EXPECT_EQ(p.node.m_arDLFUSquares[1], Sq("a8"));
        EXPECT_EQ(p.node.m_nHeuristicsParams, p.node.CalcHeuristicsParams<false>());
    }
    struct TCase {
        const char* name;
        const char* fen;
        uint32_t word;
        bool forced;
    } const cases[] = {
        // White in check: only the key-figure test decides; besides the key rook c1 only the
        // king moves.
        {"in check, key figure", "k6r/p7/P7/8/8/8/8/2R4K w - - 0 1", B::SH_KEYWHITEFIGURE, true},
        {"in check, no key figure", "k6r/p7/P7/8/8/8/8/2R4K w - - 0 1", 0, false},
        {"in check, a knight moves too", "k6r/p7/P7/8/8/8/4N3/2R4K w - - 0 1", B::SH_KEYWHITEFIGURE, false},
        // Black's only mover a knight, White's a bishop: no bishop duel to rely on.
        {"knight against the lone moving bishop", "6bk/5p1p/5P1P/8/8/1p1n4/1P6/KB6 w - - 0 1", 0, true},
        {"a rook among White's movers", "6bk/5p1p/5P1P/8/8/1p1n4/1P6/KR6 w - - 0 1", 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 13);
        p.problem.m_bSafeMode = 0;
        p.node.m_nSpecialHeuristics = c.word;
        p.info.m_cKeyWhiteFigure = (signed char)Sq("c1");
        EXPECT_EQ(p.node.ForceSafeModeIfNecessary(false, nullptr), c.forced);
        EXPECT_EQ(p.problem.m_bSafeMode != 0, c.forced);
    }
}

// Whether Black's queen may be kept from checking twice in a row: the static answers.
TEST(PositionTypeSetUp, QueenCheckingTwiceRule)
{
    struct TCase {
        const char* name;
        const char* fen;
        int plies;
        unsigned char expected;
    } const cases[] = {
        {"no black queen", "4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", 21, 0},
        {"queen and rook outweighed", "r3k3/8/8/8/8/8/1q6/QR2KR2 w - - 0 1", 21, 0},
        {"a short task", "4k3/8/8/8/8/8/1q6/QR2KR2 w - - 0 1", 15, 1},
        {"a king with room", "8/8/3k4/8/8/8/1q6/QR2K3 w - - 0 1", 21, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, c.plies);
        EXPECT_EQ(p.node.CanEnableDontLetBlackQueenCheckTwice(), c.expected);
    }
}

// The default-heuristics command: the word the set-up chooses and the safe mode, the register
// sized for the task, the global registers emptied of the types that failed to load as well;
// nothing for a position with Black in check.
TEST(PositionTypeSetUp, DefaultHeuristics)
{
    TGlobalRegisters registry;
    TGlobalRegisters* const published = g_globalRegisters;
    g_globalRegisters = &registry;
    const uint64_t failed = 2 * 0x1234;  // a type no one looks up here
    struct TCase {
        int plies;
        uint32_t buckets;
    } const cases[] = {{13, 16384}, {29, 524288}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.plies);
        registry.m_mapRegisters[failed] = nullptr;
        TPosition p("4k3/8/8/8/8/3n4/8/R3K3 w - - 0 1", c.plies);
        // The current board was a node of the stack, reached by a move made on the board: the
        // run points it back at the board and tells the window.
        TChessboard local;
        TChessboard* reached = p.node.MakeChildCopy(local);
        p.problem.m_pCurrentChessboard = reached;
        static int s_nToldWindow;
        s_nToldWindow = 0;
        p.problem.m_pfnBoardChangedCallback = [](TProblem*, unsigned char) { ++s_nToldWindow; };
        const std::pair<uint32_t, bool> found = p.node.FindDefaultHeuristics<true>(true);
        EXPECT_EQ(p.problem.m_pCurrentChessboard, &p.node);
        EXPECT_EQ(s_nToldWindow, 1);
        EXPECT_EQ(found.first, p.node.m_nSpecialHeuristics);
        EXPECT_TRUE(found.first & B::SH_3MOVESTOMATE);
        EXPECT_TRUE(found.first & B::SH_CAPTUREKNIGHT);
        EXPECT_EQ(found.second, p.problem.m_bSafeMode != 0);
        EXPECT_EQ(p.problem.m_tempRegister.m_nSubregisterBuckets, c.buckets);
        EXPECT_EQ(p.info.m_bDefaultHeuristicsRun, 0);
        EXPECT_FALSE(registry.IsKnown(failed));
    }
    g_globalRegisters = published;
    // Long tasks get the largest register only with more than 8192 MB allowed per problem.
    const uint32_t memory = g_ulMaxMemPerProblemMBs;
    EXPECT_EQ(TProblem::TempRegisterBucketCount(14), 16384u);
    g_ulMaxMemPerProblemMBs = 8193;
    EXPECT_EQ(TProblem::TempRegisterBucketCount(30), 4194304u);
    g_ulMaxMemPerProblemMBs = 8192;
    EXPECT_EQ(TProblem::TempRegisterBucketCount(30), 524288u);
    g_ulMaxMemPerProblemMBs = memory;
    TPosition checked("4k3/8/8/8/8/3n4/8/R3K3 w - - 0 1", 13);
    checked.node.m_chBlackKingChecker = Sq("a8");
    EXPECT_EQ(checked.node.FindDefaultHeuristics<true>(false), (std::pair<uint32_t, bool>(0, false)));
}

// The set-up folds the blocked-figure list's parameters from the board it analyses, also when
// the thread's search root is another board (the dialog asks for the defaults of its own
// board): the root then follows the analysed board.
TEST(PositionTypeSetUp, ParametersFoldedFromTheAnalysedBoard)
{
    const char* fen = "r3k3/8/2b5/8/8/8/8/1NN1K3 w - - 0 1";
    TPosition own(fen, 11);
    RunSetUp(own);
    ASSERT_TRUE(own.node.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK);

    TPosition elsewhere("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", 11);
    TPosition p(fen, 11);
    p.info.m_pSearchRootBoard = &elsewhere.node;
    const std::pair<uint32_t, bool> found = p.node.FindDefaultHeuristics<true>(false);
    EXPECT_EQ(found.first, own.node.m_nSpecialHeuristics);
    EXPECT_EQ(p.info.m_pSearchRootBoard, &p.node);
    EXPECT_EQ(p.node.m_nHeuristicsParams, own.node.m_nHeuristicsParams);
}

// End to end: with the set-up choosing the heuristics of mates in four, the key set
// after all passes is the one the search finds in a pass without any heuristic.
TEST(PositionTypeSetUp, KeySetsAfterAllPassesEqualThoseWithoutHeuristics)
{
    auto keys = [](const std::string& fen, int moves, bool bruteForce) {
        TProblem problem;
        EXPECT_TRUE(test_support::SetUpMateProblem(problem, fen, moves));
        problem.m_bBruteForcePass = bruteForce;
        return test_support::FindKeyMoves(problem, moves, SM_ALL_SOLUTIONS);
    };
    std::vector<std::string> fens = {"8/8/8/8/R5K1/8/6k1/8 w - - 0 1", "k7/1p6/8/8/4B3/8/8/2B1K3 w - - 0 1",
                                     "4k3/8/8/8/8/3n4/8/R3K3 w - - 0 1"};
    for (const std::string& fen : RandomMatePositions(40, 3, 2712)) fens.push_back(fen);
    int solved = 0;
    for (const std::string& fen : fens) {
        for (int moves : {4}) {
            SCOPED_TRACE(fen + ", #" + std::to_string(moves));
            const std::set<std::string> plain = keys(fen, moves, true);
            EXPECT_EQ(keys(fen, moves, false), plain);
            solved += !plain.empty();
        }
    }
    EXPECT_GE(solved, 8);
}

}  // namespace

// The blocked-figure list the set-up starts from is the analysis' own: a list left on the
// thread without an analysis does not stand in for one.
TEST(PositionTypeSetUp, ALeftoverBlockedListDoesNotReplaceTheAnalysis)
{
    const char* fen = "r3k2b/6p1/8/8/8/8/5PPP/3R2K1 w - - 0 1";
    TPosition fresh(fen, 9);
    RunSetUp(fresh);
    TPosition stale(fen, 9);
    stale.info.m_bRootBlockedAnalysis = 0;
    stale.info.m_nDLFUCount = 1;
    stale.info.m_arDLFUSquares[0] = stale.info.m_arDLFUOrigSquares[0] = Sq("g7");
    RunSetUp(stale);
    ASSERT_EQ(stale.info.m_nDLFUCount, fresh.info.m_nDLFUCount);
    EXPECT_TRUE(std::equal(stale.info.m_arDLFUSquares, stale.info.m_arDLFUSquares + 8, fresh.info.m_arDLFUSquares));
}

// King and two knights: Black's figures are kept blocked in square order, also off the root,
// where the analysis' list (here the shut-in bishop h8 alone) is not marked as the root's.
TEST(PositionTypeSetUp, TwoKnightsListTheFiguresInSquareOrderOnAndOffTheRoot)
{
    for (const int task : {9, 11}) {
        SCOPED_TRACE(task);
        TPosition p("r3k2b/6p1/8/8/8/8/8/1NN1K3 w - - 0 1", 9, task);
        RunSetUp(p);
        ASSERT_TRUE(p.node.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK);
        ASSERT_EQ(p.info.m_nDLFUCount, 2);
        EXPECT_EQ(p.info.m_arDLFUSquares[0], Sq("a8"));
        EXPECT_EQ(p.info.m_arDLFUSquares[1], Sq("h8"));
    }
}
