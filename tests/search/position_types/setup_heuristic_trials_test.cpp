// The set-up's trials of the edge heuristic (what each probe tries, and that the node, its
// record and its problem come back, also when the probe throws), the custom forced-mate pass,
// the strict surrounded-king form, and the two pawn predicates of the miniature analysis.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "board/support/placement_board.h"
#include "chess/search/position_types/setup_heuristic_trials.h"
#include "chess/search/heuristics/special_heuristics.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/options.h"
#include "search/support/allocation_faults.h"
#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::TPosition;
using B = TChessboard;

// The node, the edge settings of its record and the problem's safe mode as a trial found them.
struct TSnapshot {
    explicit TSnapshot(const TPosition& p)
        : node(p.node),
          strict(p.info.m_bKeepKingOnEdgeStrict),
          allowExc(p.info.m_bKeepKingOnEdgeAlmostStrict),
          square(p.info.m_cAlmostStrictSquare),
          ply(p.info.m_shAlmostStrictPly),
          nesting(p.info.m_nAllowExcTestNesting),
          safeMode(p.problem.m_bSafeMode)
    {
    }
    void ExpectSame(const TPosition& p) const
    {
        EXPECT_EQ(std::memcmp(&node, &p.node, sizeof node), 0);
        EXPECT_EQ(p.info.m_bKeepKingOnEdgeStrict, strict);
        EXPECT_EQ(p.info.m_bKeepKingOnEdgeAlmostStrict, allowExc);
        EXPECT_EQ(p.info.m_cAlmostStrictSquare, square);
        EXPECT_EQ(p.info.m_shAlmostStrictPly, ply);
        EXPECT_EQ(p.info.m_nAllowExcTestNesting, nesting);
        EXPECT_EQ(p.problem.m_bSafeMode, safeMode);
    }
    TChessboard node;
    uint8_t strict, allowExc, square;
    uint16_t ply;
    uint8_t nesting;
    unsigned char safeMode;
};

// A position prepared for the edge trials: quick mode, the plain edge on, the strict flags off.
void PrepareEdge(TPosition& p, uint32_t word)
{
    p.node.m_nSpecialHeuristics = word;
    p.info.m_bKeepKingOnEdgeStrict = 0;
    p.info.m_bKeepKingOnEdgeAlmostStrict = 0;
    p.info.m_cAlmostStrictSquare = 255;
    p.info.m_shAlmostStrictPly = 0;
    p.problem.m_bSafeMode = 0;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
}

// The parameters word of the node's word with the edge flags as given: what a probe of that
// setting keys its cache with.
uint32_t ParamsWith(TPosition& p, uint32_t word, uint8_t strict, uint8_t allowExc)
{
    const uint32_t savedWord = p.node.m_nSpecialHeuristics;
    const uint8_t savedStrict = p.info.m_bKeepKingOnEdgeStrict, savedAllowExc = p.info.m_bKeepKingOnEdgeAlmostStrict;
    p.node.m_nSpecialHeuristics = word;
    p.info.m_bKeepKingOnEdgeStrict = strict;
    p.info.m_bKeepKingOnEdgeAlmostStrict = allowExc;
    const uint32_t params = p.node.CalcHeuristicsParams<false>();
    p.node.m_nSpecialHeuristics = savedWord;
    p.info.m_bKeepKingOnEdgeStrict = savedStrict;
    p.info.m_bKeepKingOnEdgeAlmostStrict = savedAllowExc;
    return params;
}

// The probe a cache recorded for the setting, or null.
const std::pair<bool, unsigned char>* Probed(const TMaintainabilityCache& cache, uint32_t word, uint32_t params)
{
    const auto it = cache.m_map.find({word, params});
    return it == cache.m_map.end() ? nullptr : &it->second;
}

// The lone rook on the first rank holds the black king on the edge, but not in place: the
// strict form is doubtful, the plain edge holds.
TEST(EdgeTrials, EdgeFormProbedAsAskedAndPutBack)
{
    struct TCase {
        bool strict, allowExc, promotedQueen;
        bool maintainable;
    } const cases[] = {{true, false, false, false}, {true, true, true, false}, {false, false, true, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.strict) + std::to_string(c.allowExc) + std::to_string(c.promotedQueen));
        TPosition p("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 25);
        PrepareEdge(p, B::SH_KEEPKINGONTHEEDGE | B::SH_DONTLETFIGUREUNBLOCK);
        const TSnapshot before(p);
        const uint32_t word = B::SH_KEEPKINGONTHEEDGE | (c.promotedQueen ? B::SH_DONTLETPROMOTEDQUEENMOVE : 0u);
        TMaintainabilityCache cache;
        EXPECT_EQ(p.node.DoesDontLetKingOutOfEdgeLookMaintainable(c.strict, c.allowExc, c.promotedQueen, &cache),
                  c.maintainable);
        EXPECT_EQ(cache.m_map.size(), 1u);
        EXPECT_NE(Probed(cache, word, ParamsWith(p, word, c.strict, c.allowExc)), nullptr);
        before.ExpectSame(p);
    }
}

// The almost-strict edge: the probe tries the edge (with the blocked-figure rule when that rule
// is on and holds by itself) in its strict form with exceptions; it looks eight plies deep
// when a white rook or queen has a safe check, else six.
TEST(EdgeTrials, AlmostStrictProbe)
{
    struct TCase {
        const char* name;
        const char* fen;
        uint32_t word;
        std::vector<const char*> listed;
        unsigned char depth;
        uint32_t probed;
        bool maintainable;
    } const cases[] = {
        {"rook with a safe check", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", B::SH_KEEPKINGONTHEEDGE, {}, 8,
         B::SH_KEEPKINGONTHEEDGE, false},
        // Rd8+ is taken by the king: no safe check.
        {"rook without a safe check", "4k3/8/8/8/8/8/8/3RK3 w - - 0 1", B::SH_KEEPKINGONTHEEDGE, {}, 6,
         B::SH_KEEPKINGONTHEEDGE, false},
        {"no rook or queen", "4k3/8/8/8/8/8/8/3BK3 w - - 0 1", B::SH_KEEPKINGONTHEEDGE, {}, 6, B::SH_KEEPKINGONTHEEDGE,
         false},
        {"the queen holds the king", "4k3/8/4K3/8/8/8/8/Q7 w - - 0 1", B::SH_KEEPKINGONTHEEDGE, {}, 8,
         B::SH_KEEPKINGONTHEEDGE, true},
        {"the blocked-figure rule holds", "b3k3/1p6/1P6/8/8/8/8/R3K3 w - - 0 1",
         B::SH_KEEPKINGONTHEEDGE | B::SH_DONTLETFIGUREUNBLOCK, {"a8"}, 8,
         B::SH_KEEPKINGONTHEEDGE | B::SH_DONTLETFIGUREUNBLOCK, false},
        {"the blocked-figure rule is doubtful", "4k1n1/8/8/8/8/8/8/R3K3 w - - 0 1",
         B::SH_KEEPKINGONTHEEDGE | B::SH_DONTLETFIGUREUNBLOCK, {"g8"}, 8, B::SH_KEEPKINGONTHEEDGE, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 25);
        p.info.m_nDLFUCount = 0;
        for (const char* sq : c.listed) {
            const int i = p.info.m_nDLFUCount++;
            p.node.m_arDLFUSquares[i] = p.info.m_arDLFUSquares[i] = p.info.m_arDLFUOrigSquares[i] = Sq(sq);
        }
        PrepareEdge(p, c.word);
        const TSnapshot before(p);
        TMaintainabilityCache cache;
        EXPECT_EQ(p.node.DoesAlmostStrictLookMaintainable(&cache), c.maintainable);
        const auto* seen = Probed(cache, c.probed, ParamsWith(p, c.probed, 1, 1));
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->second, c.depth);
        EXPECT_EQ(seen->first, !c.maintainable);
        before.ExpectSame(p);
    }
}

// The guard keeps what it found also when it is nested in a probe of another form.
TEST(EdgeTrials, NestedGuardsComeBackInOrder)
{
    TPosition p("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 25);
    PrepareEdge(p, B::SH_KEEPKINGONTHEEDGE);
    const TSnapshot before(p);
    {
        TEdgeTrial outer(p.node, 1, 1, true);
        EXPECT_EQ(p.info.m_nAllowExcTestNesting, 1);
        {
            TEdgeTrial inner(p.node, 0, 1, true, B::SH_KEEPKINGWITHINEXTEDGE);
            EXPECT_EQ(p.node.m_nSpecialHeuristics, (uint32_t)B::SH_KEEPKINGWITHINEXTEDGE);
            EXPECT_EQ(p.info.m_nAllowExcTestNesting, 2);
            EXPECT_EQ(p.node.m_nHeuristicsParams, p.node.CalcHeuristicsParams<false>());
        }
        EXPECT_EQ(p.info.m_bKeepKingOnEdgeStrict, 1);
        EXPECT_EQ(p.node.m_nSpecialHeuristics, (uint32_t)B::SH_KEEPKINGONTHEEDGE);
        EXPECT_EQ(p.problem.m_bSafeMode, 1);
    }
    before.ExpectSame(p);
}

// The set-up's edge choice with memory running out at any one allocation on the way (the
// probes' cache among them): whether the set-up gets over it or gives up, the problem is left in
// the mode it was in (quick mode here), no exception test is counted and the parameters are those
// of the word.
TEST(EdgeTrials, NoMemoryInTheSetUpLeavesNoSafeMode)
{
    SKIP_WITHOUT_ALLOCATION_FAULTS();
    const bool option = g_bOptionAddRepPosToRegister;
    g_bOptionAddRepPosToRegister = true;
    const std::map<int, std::vector<TMove>> none;
    const unsigned long passedOn = test_support::FailEachAllocation(
        [] {
            auto p = std::make_unique<TPosition>("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 25);
            p->problem.m_nOptions = 0;
            return p;
        },
        [&](TPosition& p) { p.node.GetPositionType(0, none); },
        [](TPosition& p) {
            EXPECT_EQ(p.problem.m_bSafeMode, 0);
            EXPECT_EQ(p.info.m_nAllowExcTestNesting, 0);
            EXPECT_EQ(p.node.m_nHeuristicsParams, p.node.CalcHeuristicsParams<false>());
        });
    EXPECT_GT(passedOn, 0u);
    g_bOptionAddRepPosToRegister = option;
}

// --- The custom forced-mate pass -----------------------------------------------------------

TEST(CustomForcedMatePass, SetWhereThePlainPassIsTooNarrow)
{
    constexpr uint32_t EDGE = B::SH_KEEPKINGONTHEEDGE, DLPQM = B::SH_DONTLETPROMOTEDQUEENMOVE,
                       DLPFM = B::SH_DONTLETPROMOTEDFIGUREMOVE, QCT = B::SH_DONTLETBLACKQUEENCHECKTWICE;
    // The edge form: the black king on e8, White's king three squares away with a rook; the
    // black pawns a3, b3 and c3 stand on the second and third ranks.
    const char* edge = "4k3/8/8/4K3/8/ppp5/8/R7 w - - 0 1";
    // The promotion form: three black pawns on the second rank, the black king with one flight.
    const char* queenStuck = "7k/6pp/8/8/2K5/1n6/PP2ppp1/QB6 w - - 0 1";  // the knight attacks it
    struct TCase {
        const char* name;
        const char* fen;
        uint32_t word;
        uint8_t extraLevels;
        uint16_t blackMaterial;
        uint8_t custom, relaxations;
        const char* held = nullptr;  // a pawn held by the no-advance mark, which counts as a pawn
    } const cases[] = {
        {"edge, no promoted-piece rule", edge, EDGE, 2, 30, 1, 2},
        {"edge, promoted queen, enough black material", edge, EDGE | DLPQM, 2, 25, 1, 3},
        {"edge, promoted figure, too little material", edge, EDGE | DLPFM, 2, 24, 1, 2},
        {"edge, promoted queen, many raises", edge, EDGE | DLPQM, 4, 30, 1, 4},
        {"edge, two pawns low", "4k3/8/8/4K3/8/pp6/8/R7 w - - 0 1", EDGE | DLPQM, 2, 30, 1, 2},
        {"edge, kings four apart", "4k3/8/8/8/4K3/ppp5/8/R7 w - - 0 1", EDGE, 2, 30, 0, 0},
        {"edge, three white figures", "4k3/8/8/4K3/8/ppp5/8/RBN5 w - - 0 1", EDGE, 2, 30, 0, 0},
        {"edge rule off", edge, DLPQM, 2, 30, 0, 0},
        {"promotion, no white queen", "7k/6pp/8/8/2K5/8/4ppp1/R7 w - - 0 1", QCT | DLPQM, 1, 30, 1, 1},
        {"promotion, the queen attacked and stuck", queenStuck, QCT | DLPFM, 2, 30, 1, 2},
        {"promotion, the queen free", "7k/6pp/8/8/2K5/8/4ppp1/Q7 w - - 0 1", QCT | DLPQM, 1, 30, 0, 0},
        {"promotion, no queen-check rule", "7k/6pp/8/8/2K5/8/4ppp1/R7 w - - 0 1", DLPQM, 1, 30, 0, 0},
        {"promotion, two pawns on the second rank", "7k/6pp/8/8/2K5/8/4pp2/R7 w - - 0 1", QCT | DLPQM, 1, 30, 0, 0},
        {"promotion, two flight squares", "7k/7p/8/8/2K5/8/4ppp1/R7 w - - 0 1", QCT | DLPQM, 1, 30, 0, 0},
        {"edge, one of the low pawns held", edge, EDGE | DLPQM, 2, 25, 1, 3, "b3"},
        {"promotion, one of the pawns held", "7k/6pp/8/8/2K5/8/4ppp1/R7 w - - 0 1", QCT | DLPQM, 1, 30, 1, 1,
         "f2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 31);
        if (c.held) p.node = HoldBlackPawn(p.node, c.held);
        p.node.m_nSpecialHeuristics = c.word | B::SH_FINDFORCEDMATE;
        p.info.m_bFFMWithOtherHeuristics = 0;
        p.info.m_nFFMCustomRelaxations = 0;
        p.info.m_nFFMExtraLevels = c.extraLevels;
        p.info.m_shRootBlackMaterial = c.blackMaterial;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        p.node.TryUsePassWithHeuristicsInFFM();
        EXPECT_EQ(p.info.m_bFFMWithOtherHeuristics, c.custom);
        EXPECT_EQ(p.info.m_nFFMCustomRelaxations, c.relaxations);
        EXPECT_EQ(p.node.m_nSpecialHeuristics, c.word | B::SH_FINDFORCEDMATE);
        EXPECT_EQ(p.node.m_nHeuristicsParams, p.node.CalcHeuristicsParams<false>());
    }
}

// --- The strict form of assert-black-king-surrounded ----------------------------------------

TEST(StrictSurroundedKing, ChosenByFlightSquaresAndCrowding)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool strict;
    } const cases[] = {
        {"many flight squares", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false},
        // One flight (g8): Ra8+ leaves the single defence Bg8, next to the king (Be8 Rxe8#).
        {"a safe check, defence next to the king", "7k/5bpp/8/8/8/8/8/R1K5 w - - 0 1", true},
        // Ra8+ Bf8 (or Bd8) is met by mate: no single defence, and the crowd is too thin.
        {"a safe check without a single defence", "7k/4b1pp/8/8/8/8/8/R1K5 w - - 0 1", false},
        // No flight off the edge: four black pawns beside the king, five neighbours covered.
        {"crowded king, three white figures", "7B/8/3ppp2/3pk3/R7/8/8/K4R2 w - - 0 1", true},
        {"crowded king, two figures and room beyond", "8/8/3ppp2/3pk1P1/R7/8/8/K4R2 w - - 0 1", false},
        // On the edge: three black neighbours, three white figures on the ring, little room
        // two squares away.
        {"cornered king", "5rnk/5ppp/8/5N2/3B4/8/8/K6R w - - 0 1", true},
        {"cornered king, two figures", "5rnk/5ppp/8/8/3B4/8/8/K6R w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 15);
        p.info.m_bAssertSurroundedParam = 0;
        const TChessboard before = p.node;
        EXPECT_EQ(p.node.TrySetAssertBksStrict(), c.strict);
        EXPECT_EQ(p.info.m_bAssertSurroundedParam, c.strict ? 1 : 0);
        EXPECT_EQ(std::memcmp(&before, &p.node, sizeof before), 0);
    }
}

// --- Pawn predicates of the miniature analysis ----------------------------------------------

TEST(MiniaturePawnTests, UndefendedBlackPawnNextToTheWhiteKing)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool undefended;
        const char* held = nullptr;
    } const cases[] = {
        {"lone pawn", "4k3/8/8/8/8/3p4/4K3/8 w - - 0 1", true},
        {"lone held pawn", "4k3/8/8/8/8/3p4/4K3/8 w - - 0 1", true, "d3"},
        {"defended by a pawn", "4k3/8/8/8/2p5/3p4/4K3/8 w - - 0 1", false},
        {"defended by the black king", "8/8/8/8/2k5/3p4/4K3/8 w - - 0 1", false},
        // The bishop defends d3 through the white king's square.
        {"defended behind the white king", "4k3/8/8/8/8/3p4/4K3/5b2 w - - 0 1", false},
        {"pawn two squares away", "4k3/8/8/8/3p4/8/4K3/8 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 11);
        if (c.held) p.node = HoldBlackPawn(p.node, c.held);
        const TChessboard before = p.node;
        EXPECT_EQ(p.node.UndefendedBlackPawnsInWhiteKingsNeighborhood(), c.undefended);
        EXPECT_EQ(std::memcmp(&before, &p.node, sizeof before), 0);
    }
}

// An advanced white pawn clears the flag when it runs on by itself: far from the black king's
// file, past the king, or level with it two files away on the seventh rank or with the square
// in front between them covered twice.
TEST(MiniaturePawnTests, AdvancedWhitePawnsAndWhetherTheyStayNearTheKing)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool advanced;
        unsigned char out;  // 7: left alone
    } const cases[] = {
        {"no white pawn", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", false, 7},
        {"pawn not advanced", "4k3/8/8/8/8/8/P7/K7 w - - 0 1", false, 1},
        {"below the king on its file", "4k3/8/8/4P3/8/8/8/K7 w - - 0 1", true, 1},
        {"far from the king's file", "4k3/8/8/P7/8/8/8/K7 w - - 0 1", true, 0},
        {"past the king", "8/8/4P3/3k4/8/8/8/K7 w - - 0 1", true, 0},
        {"level, next file", "8/3Pk3/8/8/8/8/8/K7 w - - 0 1", true, 1},
        {"level, two files away, seventh rank", "8/2P1k3/8/8/8/8/8/K7 w - - 0 1", true, 0},
        {"level, two files away, the square between covered once", "8/8/8/2P1k3/8/8/8/K7 w - - 0 1", true, 1},
        {"level, two files away, the square between covered twice", "8/2K5/8/2P1k3/8/8/8/8 w - - 0 1", true, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 15);
        unsigned char out = 7;
        EXPECT_EQ(p.node.AreThereAdvancedWhitePawns<0>(&out), c.advanced);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(p.node.AreThereAdvancedWhitePawns<0>(nullptr), c.advanced);
    }
}

// The miniature analysis with white pawns: the kings are brought near unless an advanced pawn
// runs on by itself, and a black king far from the edge is confined unless a pawn is advanced.
TEST(MiniaturePawnTests, WhitePawnsInTheMiniatureChoices)
{
    struct TCase {
        const char* name;
        const char* fen;
        int plies;
        uint32_t set, clear;
    } const cases[] = {
        {"advanced pawn below the king", "4k3/8/8/4P3/8/8/8/N3K3 w - - 0 1", 15, B::SH_AREKINGSNEAR, 0},
        {"advanced pawn past the king", "8/8/4P3/3k4/8/8/8/N3K3 w - - 0 1", 15, 0, B::SH_AREKINGSNEAR},
        // The king on e5 with a rook against it: the rook is to be kept, unless a pawn is
        // about to promote.
        {"a pawn far behind", "K7/8/8/4k3/8/8/7P/7R w - - 0 1", 11, B::SH_SAVEQUEENROOK, 0},
        {"a pawn about to promote", "K7/7P/8/4k3/8/8/8/7R w - - 0 1", 11, 0, B::SH_SAVEQUEENROOK},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, c.plies);
        const std::map<int, std::vector<TMove>> none;
        EXPECT_TRUE(p.node.GetPositionType(0, none) & 0x0002);
        EXPECT_EQ(p.node.m_nSpecialHeuristics & c.set, c.set);
        EXPECT_EQ(p.node.m_nSpecialHeuristics & c.clear, 0u);
    }
}

}  // namespace
