// The black king's confinement chosen by the set-up's main path, and the key white figure
// and shoot-out patterns it asks.
#include <gtest/gtest.h>

#include <cstring>

#include "chess/search/position_types/setup_main_path.h"
#include "chess/search/threads/thread_info.h"
#include "board/support/placement_board.h"
#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::TPosition;
using B = TChessboard;

uint32_t Confine(TPosition& p, uint32_t start)
{
    p.node.m_nSpecialHeuristics = start;
    const TSetUpRoot root = TSetUpRoot::Measure(p.node, 0, false, false, false);
    TSetUpState state;
    ChooseConfinement(p.node, root, state, nullptr);
    return p.node.m_nSpecialHeuristics;
}

// The confinement chosen from an empty word for the board of the FEN at nine plies, its black
// pawn on `held` (when given) held by the no-advance mark.
uint32_t ConfineWithHeldPawn(const char* fen, const char* held)
{
    TPosition p(fen, 9);
    if (held) p.node = HoldBlackPawn(p.node, held);
    return Confine(p, 0);
}

// A king on the edge is kept there and the surrounded-king and extended-edge rules go, unless
// three white heavy pieces already bear on its neighbourhood.
TEST(SetUpConfinement, KingOnTheEdgeIsKeptThereUnlessHeavyPiecesBearOnIt)
{
    const uint32_t others = B::SH_ASSERTBLACKKINGSURROUNDED | B::SH_KEEPKINGWITHINEXTEDGE;
    TPosition edge("3k4/8/3K4/8/8/8/8/R7 w - - 0 1", 9);
    const uint32_t w = Confine(edge, others);
    EXPECT_TRUE(w & B::SH_KEEPKINGONTHEEDGE);
    EXPECT_FALSE(w & others);

    TPosition heavy("3k4/8/8/8/8/8/8/RRQ1K3 w - - 0 1", 9);
    EXPECT_FALSE(Confine(heavy, 0) & B::SH_KEEPKINGONTHEEDGE);
}

// The key white figure: a rook on the king's file pinning a bishop, one white knight between
// them allowed, two not; a knight pinned on a diagonal is not taken while a black rook is free.
// A rook works along its line, a bishop along a diagonal: the record says which.
TEST(SetUpConfinement, KeyWhiteFigurePinsAFigureOnTheKingsLine)
{
    struct TCase {
        const char* fen;
        bool key;
        int figure;
        int onLine;
    } const cases[] = {
        {"4k3/8/4b3/8/8/4N3/8/K3R3 w - - 0 1", true, 4, 1},
        {"4k3/8/4b3/8/4N3/4N3/8/K3R3 w - - 0 1", false, 0, 0},
        {"4k3/8/4b3/p7/8/4N3/8/K3R3 w - - 0 1", true, 4, 1},
        {"r3k3/3n4/8/8/8/8/8/K5B1 w - - 0 1", false, 0, 0},
        {"4k3/3r4/8/8/B7/8/8/K7 w - - 0 1", true, 24, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        p.node.m_nSpecialHeuristics = 0;
        p.info.m_bKeyWhiteFigurePinned = 1 - c.onLine;
        EXPECT_EQ(p.node.DetectKeyWhiteFigure(), c.key);
        EXPECT_EQ((p.node.m_nSpecialHeuristics & B::SH_KEYWHITEFIGURE) != 0, c.key);
        if (!c.key) continue;
        EXPECT_EQ(p.info.m_cKeyWhiteFigure, c.figure);
        EXPECT_EQ(p.info.m_bKeyWhiteFigurePinned, c.onLine);
    }
}

// The key white figure is not looked for when the black king has no flight square and Black
// has fewer than three pieces, the king included; here the rook would pin the bishop on h6
// against the king in the corner. A king and bishop alone are too few; a pawn on g7 makes
// three, held by the no-advance mark or not.
TEST(SetUpConfinement, KeyWhiteFigureWaitsForThreeBlackPiecesAHeldPawnAmongThem)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* held;
        bool key;
    } const cases[] = {
        {"king and bishop", "7k/5K2/7b/6N1/8/8/8/7R w - - 0 1", nullptr, false},
        {"and a pawn", "7k/5Kp1/7b/6N1/8/8/8/7R w - - 0 1", nullptr, true},
        {"and a held pawn", "7k/5Kp1/7b/6N1/8/8/8/7R w - - 0 1", "g7", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((ConfineWithHeldPawn(c.fen, c.held) & B::SH_KEYWHITEFIGURE) != 0, c.key);
    }
}

// A king off the edge that two white minor figures confine sets the promoted-queen rule when
// Black has a pawn that may promote, one held by the no-advance mark too (it promotes by a
// capture); without a black pawn it stays off.
TEST(SetUpConfinement, APawnThatMayPromoteSetsThePromotedQueenRule)
{
    const struct {
        const char* name;
        const char* fen;
        const char* held;
        bool rule;
    } cases[] = {
        {"no pawn", "8/8/3k4/8/8/8/8/1B2K1N1 w - - 0 1", nullptr, false},
        {"a pawn", "8/8/3k4/8/8/2p5/8/1B2K1N1 w - - 0 1", nullptr, true},
        {"a held pawn", "8/8/3k4/8/8/2p5/8/1B2K1N1 w - - 0 1", "c3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((ConfineWithHeldPawn(c.fen, c.held) & B::SH_DONTLETPROMOTEDQUEENMOVE) != 0, c.rule);
    }
}

// The shoot-out: White takes the black queen with its only capturer and the pawn takes the
// rook back; the node keeps its heuristics word. Without the queen to win there is none.
TEST(SetUpConfinement, ShootOutPlaysTheExchange)
{
    TPosition p("6k1/5ppp/8/4p3/3q4/8/3R4/2B1K3 w - - 0 1", 9);
    p.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE;
    const TChessboard* after = p.node.IsShootOutPosition();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->m_arBoard[27], BP);
    EXPECT_EQ(after->m_arPieceCount[B::PC_BQ], 0);
    EXPECT_EQ(after->m_arPieceCount[B::PC_WR], 0);
    EXPECT_EQ(p.node.m_nSpecialHeuristics, (uint32_t)B::SH_KEEPKINGONTHEEDGE);

    TPosition none("6k1/5ppp/8/4p3/3r4/8/3R4/2B1K3 w - - 0 1", 9);
    EXPECT_EQ(none.node.IsShootOutPosition(), nullptr);
}

// A first-rank bishop shut in by its own pawns is only the fallback key pin, pawns held by the
// no-advance mark or not: the rook pinning the knight later in the scan is taken instead.
TEST(SetUpConfinement, BishopShutInByHeldPawnsIsTheFallbackPin)
{
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held pawns" : "plain pawns");
        TPosition p("7R/8/8/7n/K7/8/2p1p1p1/R2b3k w - - 0 1", 9);
        if (held) p.node = HoldBlackPawn(HoldBlackPawn(p.node, "c2"), "e2");
        p.node.m_nSpecialHeuristics = 0;
        ASSERT_TRUE(p.node.DetectKeyWhiteFigure());
        EXPECT_EQ(p.info.m_cKeyWhiteFigure, Sq("h8"));
    }
}

}  // namespace

namespace {

// After the shoot-out exchange the bishop shut in by its own pawn stays blocked: the set-up
// keeps it on the blocked-figure list of the root. The list it writes keeps its unused slots
// empty, also where an earlier, longer list left squares in the thread's slots.
TEST(SetUpConfinement, BlockedFiguresOfTheShootOutPositionAreKeptBlocked)
{
    TPosition p("6kb/5ppp/8/4p3/3q4/8/3R4/2B1K3 w - - 0 1", 9);
    ASSERT_NE(p.node.IsShootOutPosition(), nullptr);
    // The root's analysis has run and left no entry: the squares stay for the shoot-out's list.
    p.info.m_bRootBlockedAnalysis = 1;
    p.info.m_nDLFUCount = 0;
    std::memset(p.info.m_arDLFUSquares, 44, 8);  // e6, an earlier list's
    std::memset(p.info.m_arDLFUOrigSquares, 44, 8);
    p.node.GetPositionType(0, {{10, {TMove{}}}});
    EXPECT_TRUE(p.node.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK);
    bool listed = false;
    for (int i = 0; i < p.info.m_nDLFUCount; ++i) listed |= p.node.m_arDLFUSquares[i] == 63;
    EXPECT_TRUE(listed);
    for (int i = p.info.m_nDLFUCount; i < 8; ++i) {
        EXPECT_EQ(p.node.m_arDLFUSquares[i], 255) << "slot " << i;
        EXPECT_EQ(p.info.m_arDLFUSquares[i], 255) << "slot " << i;
        EXPECT_EQ(p.info.m_arDLFUOrigSquares[i], 255) << "slot " << i;
    }
}

// The key white figure's late choice keeps the black figures it finds blocked: the bishop on h8
// shut in by its pawn on g7 is the rule's list alone, the slots above it empty in the node and
// in both thread lists, whatever an earlier, longer list left there.
TEST(SetUpConfinement, KeyWhiteFigureKeepsTheBlockedFiguresBlocked)
{
    TPosition p("4k2b/6pp/8/8/8/4N3/8/K3R3 w - - 0 1", 9);
    p.node.m_nSpecialHeuristics = B::SH_KEYWHITEFIGURE;
    p.info.m_cKeyWhiteFigure = 4;
    p.info.m_nDLFUCount = 0;
    std::memset(p.info.m_arDLFUSquares, 44, 8);  // e6, from an earlier list
    std::memset(p.info.m_arDLFUOrigSquares, 44, 8);
    const TSetUpRoot root = TSetUpRoot::Measure(p.node, 0, false, false, false);
    TSetUpState state;
    MakeLateChoices(p.node, root, state, {{10, {TMove{}}}}, nullptr);
    ASSERT_TRUE(p.node.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK);
    ASSERT_EQ(p.info.m_nDLFUCount, 1);
    EXPECT_EQ(p.node.m_arDLFUSquares[0], 63);
    EXPECT_EQ(p.info.m_arDLFUSquares[0], 63);
    EXPECT_EQ(p.info.m_arDLFUOrigSquares[0], 63);
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(p.node.m_arDLFUSquares[i], 255) << "slot " << i;
        EXPECT_EQ(p.info.m_arDLFUSquares[i], 255) << "slot " << i;
        EXPECT_EQ(p.info.m_arDLFUOrigSquares[i], 255) << "slot " << i;
    }
}

// A king without flight squares off the edge, its field held by five white pieces, four of
// them on lines, two of them knights: the edge heuristic in its strict form, whether the queen
// bears on the field from the corner h8 or from g7 on the same diagonal.
TEST(SetUpConfinement, AttackerInTheCornerCountsAsAnyOther)
{
    for (const char* fen : {"7Q/5N2/8/3k4/B7/1N6/8/2R1R2K w - - 0 1", "8/5NQ1/8/3k4/B7/1N6/8/2R1R2K w - - 0 1"}) {
        SCOPED_TRACE(fen);
        TPosition p(fen, 7);
        EXPECT_EQ(Confine(p, 0), B::SH_KEEPKINGONTHEEDGE);
        EXPECT_EQ(p.info.m_bKeepKingOnEdgeStrict, 1);
    }
}

}  // namespace
