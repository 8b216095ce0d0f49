// The root examination that forces safe mode where quick mode could lose the solution: the
// blocked king and its pendulum, the extra blocked-figure entry for an outweighed White, the
// few-movers tests with the bishop duel, and the further forcing conditions.
#include <gtest/gtest.h>

#include <algorithm>

#include "chess/search/heuristics/special_heuristics.h"
#include "chess/search/threads/thread_info.h"
#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::TPosition;
using B = TChessboard;

// The position in quick mode with 13 plies left (the fewest the examination looks at).
struct TQuick : TPosition {
    explicit TQuick(const char* fen, int taskPlies = 0) : TPosition(fen, 13, taskPlies)
    {
        problem.m_bSafeMode = 0;
    }
    bool Force(TMaintainabilityCache* cache = nullptr)
    {
        return node.ForceSafeModeIfNecessary(false, cache);
    }
    bool Safe() const { return problem.m_bSafeMode != 0; }
    // Black's figures on the squares as the blocked-figure list, the rule switched on.
    void List(std::initializer_list<const char*> squares)
    {
        node.m_nSpecialHeuristics |= B::SH_DONTLETFIGUREUNBLOCK;
        info.m_nDLFUCount = 0;
        for (const char* s : squares) {
            const int i = info.m_nDLFUCount++;
            node.m_arDLFUSquares[i] = info.m_arDLFUSquares[i] =
                info.m_arDLFUOrigSquares[i] = Sq(s);
        }
    }
};

// Whether White's pieces but the king only hold Black shut, asked of the position as the
// examination asks it (the blocked-figure rule set aside).
bool Blockade(const char* fen)
{
    TQuick p(fen);
    return p.node.AllWhitePiecesButKingSeemToBeBlockingIfTakeOffDLFU();
}

// The black king h2 has one flight, h1, from which its only way is back; its square is held by
// the pawn g3 and nothing else of Black's can move. Only a blockade both with the king swung to
// h1 and in the real position marks the position as sea-snake-like: with the bishop c8 the
// king on h2 is held (h3 is the bishop's alone) but on h1 the bishop is free to move. The king
// stands on h2 again afterwards, and the state words are unchanged.
TEST(ForcedSafeMode, PendulumKing)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* swung;  // the king on h1
        bool blockadeSwung;
        bool seaSnakeLike;
    } const cases[] = {
        {"a blockade wherever the king stands", "8/8/5p2/5P2/8/6p1/6Pk/5K2 w - - 0 1",
         "8/8/5p2/5P2/8/6p1/6P1/5K1k w - - 0 1", true, true},
        {"no blockade once the king swung", "2B5/8/8/8/8/6p1/6Nk/5K2 w - - 0 1",
         "2B5/8/8/8/8/6p1/6N1/5K1k w - - 0 1", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Blockade(c.fen));
        EXPECT_EQ(Blockade(c.swung), c.blockadeSwung);
        TQuick p(c.fen);
        p.node.m_nSpecialHeuristics = B::SH_DONTLETFIGUREUNBLOCK;
        const uint16_t state = p.node.m_wState, state2 = p.node.m_wState2;
        EXPECT_EQ(p.Force(), c.seaSnakeLike);
        EXPECT_EQ(p.info.m_bSeaSnakeLikePosition, c.seaSnakeLike);
        EXPECT_EQ(p.Safe(), c.seaSnakeLike);
        EXPECT_EQ(p.node.BlackKingSquare(), Sq("h2"));
        EXPECT_EQ(p.node.m_arBoard[Sq("h2")], BK);
        EXPECT_EQ(p.node.m_arBoard[Sq("h1")], 0);
        EXPECT_EQ(p.node.m_wState, state);
        EXPECT_EQ(p.node.m_wState2, state2);
        // The rule set aside for the questions is back; the king has its flight, so the edge
        // rule is not tightened.
        EXPECT_EQ(p.node.m_nSpecialHeuristics, (uint32_t)B::SH_DONTLETFIGUREUNBLOCK);
    }
}

// A blockade of a king without a flight square: the black king may not move at all (the
// strict edge rule without exceptions) when White has no safe mate threat, or a single one
// that takes at least two more attacks off the king's neighbourhood; two threats or more, or
// one that frees the king's neighbourhood less, leave the rule as it was.
TEST(ForcedSafeMode, BlockadeOfAKingWithoutFlight)
{
    struct TCase {
        const char* name;
        const char* fen;
        int threats;  // White's safe mate threats, 2 standing for two or more
        bool strict;
    } const cases[] = {
        {"no threat", "7K/8/8/8/8/2NN4/8/kb6 w - - 0 1", 0, true},
        {"one threat that tightens the net", "3K4/8/2p5/1bP5/k7/2Q3n1/8/1N6 w - - 0 1", 1, true},
        {"one threat that loosens it", "4k3/b1K5/8/8/8/B7/n4R2/8 w - - 0 1", 1, false},
        {"several threats", "n7/p4Q2/P4K1k/8/8/8/8/8 w - - 0 1", 2, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Blockade(c.fen));
        TQuick p(c.fen);
        TMove threats[256];
        EXPECT_EQ(std::min<int>(p.node.CanWhiteSafelyThreatMate<1, false, false, 2, 0>(threats), 2), c.threats);
        p.info.m_bKeepKingOnEdgeStrict = 0;
        p.info.m_bKeepKingOnEdgeAlmostStrict = 1;
        EXPECT_TRUE(p.Force());
        EXPECT_TRUE(p.Safe());
        EXPECT_TRUE(p.info.m_bSeaSnakeLikePosition);
        EXPECT_EQ((p.node.m_nSpecialHeuristics & B::SH_KEEPKINGONTHEEDGE) != 0, c.strict);
        EXPECT_EQ(p.info.m_bKeepKingOnEdgeStrict, c.strict ? 1 : 0);
        EXPECT_EQ(p.info.m_bKeepKingOnEdgeAlmostStrict, c.strict ? 0 : 1);
        EXPECT_EQ(p.node.m_nHeuristicsParams, p.node.CalcHeuristicsParams<false>());
    }
}

// Black outweighs White; its only mover is the pawn b4, and White has a move after which Black
// can move nothing: the pawn joins the blocked list behind h7 and h8. With a probe cache, a
// list that stays maintainable keeps the pawn and tightens the edge rule to its
// allow-exception form; a list the cache remembers as doubtful drops the pawn again. Below the
// root a pawn joins only while the list may hold pawns.
TEST(ForcedSafeMode, ExtraBlockedEntryForAnOutweighedWhite)
{
    const char* fen = "6kq/p3K1pr/Pp4P1/1P2B3/1p5p/1PR2p1P/5P2/8 w - - 0 1";
    // The probes of a run that found the list maintainable, remembered as doubtful.
    TMaintainabilityCache doubtfulCache;
    {
        TQuick p(fen);
        p.List({"h7", "h8"});
        p.info.m_bKeepKingOnEdgeStrict = 0;
        p.Force(&doubtfulCache);
        ASSERT_FALSE(doubtfulCache.m_map.empty());
        for (auto& entry : doubtfulCache.m_map) entry.second.first = true;
    }
    struct TCase {
        const char* name;
        bool cache, doubtful, belowRoot;
        int entries;
        bool edge;
    } const cases[] = {
        {"no cache", false, false, false, 3, false},
        {"maintainable", true, false, false, 3, true},
        {"doubtful", true, true, false, 2, false},
        {"below the root", false, false, true, 2, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TQuick p(fen, c.belowRoot ? 15 : 0);
        p.List({"h7", "h8"});
        p.info.m_bKeepKingOnEdgeStrict = 0;
        TMaintainabilityCache cache = c.doubtful ? doubtfulCache : TMaintainabilityCache{};
        EXPECT_FALSE(p.Force(c.cache ? &cache : nullptr));
        EXPECT_FALSE(p.Safe());
        ASSERT_EQ(p.info.m_nDLFUCount, c.entries);
        EXPECT_EQ(p.node.m_arDLFUSquares[0], Sq("h7"));
        EXPECT_EQ(p.node.m_arDLFUSquares[1], Sq("h8"));
        if (c.entries == 3) {
            EXPECT_EQ(p.node.m_arDLFUSquares[2], Sq("b4"));
            EXPECT_EQ(p.info.m_arDLFUSquares[2], Sq("b4"));
            EXPECT_EQ(p.info.m_arDLFUOrigSquares[2], Sq("b4"));
            EXPECT_EQ(p.info.m_bDLFUInclPawns, 1);
        } else {
            EXPECT_EQ(p.node.m_arDLFUSquares[2], 255);
        }
        EXPECT_EQ((p.node.m_nSpecialHeuristics & B::SH_KEEPKINGONTHEEDGE) != 0, c.edge);
        EXPECT_EQ(p.info.m_bKeepKingOnEdgeStrict, c.edge ? 1 : 0);
        EXPECT_EQ(p.info.m_bKeepKingOnEdgeAlmostStrict, c.edge ? 1 : 0);
        EXPECT_EQ(p.node.m_nHeuristicsParams, p.node.CalcHeuristicsParams<false>());
    }
}

// Positions in which White and Black have at most two and one movers, and the later forcing
// conditions; each forcing position beside one that differs in the condition only.
TEST(ForcedSafeMode, FewMoversAndTheLaterConditions)
{
    struct TCase {
        const char* name;
        const char* fen;
        void (*setUp)(TQuick&);
        bool forced;
    } const cases[] = {
        // A black bishop marked as blocked once the white king approaches (marked by hand).
        {"a bishop blocked by the king's approach",
         "rb5k/p1p1pK2/P1P1P3/8/8/p1p1p3/P1P1P3/RB1B4 w - - 0 1",
         [](TQuick& p) { p.info.m_cKingBlockedBishop = Sq("b8"); }, true},
        {"no such bishop", "rb5k/p1p1pK2/P1P1P3/8/8/p1p1p3/P1P1P3/RB1B4 w - - 0 1", nullptr, false},
        // Black's only mover is the listed bishop f1; White moves the bishop g2 only, or
        // beside it the bishop a7 that pins the knight e3.
        {"a listed mover, one white mover", "8/8/8/8/8/6K1/6B1/5bk1 w - - 0 1",
         [](TQuick& p) { p.List({"f1"}); }, true},
        {"a listed mover, a pinning bishop", "8/B7/8/8/8/4n1K1/6B1/5bk1 w - - 0 1",
         [](TQuick& p) { p.List({"f1"}); }, true},
        {"the mover not listed", "8/B7/8/8/8/4n1K1/6B1/5bk1 w - - 0 1", nullptr, false},
        {"a listed mover, no pin", "4k1K1/8/8/8/3b2BB/p7/P7/8 w - - 0 1",
         [](TQuick& p) { p.List({"d4"}); }, false},
        // Black's only mover, the listed knight a1, is one a white pawn move may release.
        {"a listed mover a white pawn can release", "1RB5/P7/8/8/k4p2/3K1P2/8/n7 w - - 0 1",
         [](TQuick& p) { p.List({"a1"}); }, false},
        {"that mover not listed", "1RB5/P7/8/8/k4p2/3K1P2/8/n7 w - - 0 1", nullptr, true},
        // Only the kings move, each side has three walled-in figures, the black king one flight.
        {"the kings move among three figures each",
         "rb1b3k/p1p1pK2/P1P1P3/8/8/p1p1p3/P1P1P3/RB1B4 w - - 0 1", nullptr, true},
        {"Black with two figures", "rb5k/p1p1pK2/P1P1P3/8/8/p1p1p3/P1P1P3/RB1B4 w - - 0 1", nullptr,
         false},
        // A king on the edge without flight, attacked around by the knight, White weaker at
        // the root.
        {"an outweighed knight at the king", "6rk/6pp/5N2/8/8/8/8/2K5 w - - 0 1",
         [](TQuick& p) {
             p.info.m_shRootWhiteMaterial = 3;
             p.info.m_shRootBlackMaterial = 7;
         },
         true},
        {"the knight not outweighed", "6rk/6pp/5N2/8/8/8/8/2K5 w - - 0 1",
         [](TQuick& p) { p.info.m_shRootWhiteMaterial = p.info.m_shRootBlackMaterial = 7; }, false},
        // Besides the king Black's bishop can move only into a mate at once.
        {"the king moves, the bishop only into a mate", "5k2/5p1P/2b2P2/8/8/8/8/6K1 w - - 0 1",
         nullptr, true},
        // Seven listed figures, seven further ones to be treated as listed, queen and rook.
        {"seven listed and seven further figures", "krrbbnn1/7q/8/8/8/8/8/KQR5 w - - 0 1",
         [](TQuick& p) {
             p.List({"h7", "b8", "c8", "d8", "e8", "f8", "g8"});
             for (const char* s : {"h7", "b8", "c8", "d8", "e8", "f8", "g8"})
                 p.info.m_setAdditionalDLFU.Insert(Sq(s));
         },
         true},
        {"six further figures", "krrbbnn1/7q/8/8/8/8/8/KQR5 w - - 0 1",
         [](TQuick& p) {
             p.List({"h7", "b8", "c8", "d8", "e8", "f8", "g8"});
             for (const char* s : {"h7", "b8", "c8", "d8", "e8", "f8"})
                 p.info.m_setAdditionalDLFU.Insert(Sq(s));
         },
         false},
        // The king has flight squares and White mates in two unless Black checks.
        {"a mate in two", "4k3/8/5K2/8/8/8/8/6R1 w - - 0 1", nullptr, true},
        // A lone white knight against six black pieces that can move, four times outweighed;
        // a second white figure, or the blocked-figure rule in force, leaves it quick.
        {"a lone knight against a heavy army", "qrb2n1r/8/3k4/8/8/8/8/1N2K3 w - - 0 1", nullptr, true},
        {"knight and bishop against the army", "qrb2n1r/8/3k4/8/8/8/8/1NB1K3 w - - 0 1", nullptr, false},
        {"a lone knight, a figure listed", "qrb2n1r/8/3k4/8/8/8/8/1N2K3 w - - 0 1",
         [](TQuick& p) { p.List({"c8"}); }, false},
        // The white king cannot move; besides the key rook h8 White moves a bishop and a
        // knight, two movers and no rook, queen or king among them, against Black's king: the
        // duel test forces safe mode. Counted as a mover, the rook makes three.
        {"the key rook is no mover", "7R/8/8/8/7N/k7/2p5/K6B w - - 0 1",
         [](TQuick& p) {
             p.node.m_nSpecialHeuristics = B::SH_KEYWHITEFIGURE;
             p.info.m_cKeyWhiteFigure = (signed char)Sq("h8");
         },
         true},
        {"the rook without the key figure", "7R/8/8/8/7N/k7/2p5/K6B w - - 0 1", nullptr, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TQuick p(c.fen);
        if (c.setUp) c.setUp(p);
        EXPECT_EQ(p.Force(), c.forced);
        EXPECT_EQ(p.Safe(), c.forced);
    }
}

// The bishop duel: Black moves only its bishop, White a bishop and one more piece. When a move
// of White's first moving bishop can take the black king's last flight square, quick mode
// stays; when none can (the dark bishop c1 against the flight h7), safe mode is forced.
TEST(ForcedSafeMode, BishopDuelTrial)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool forced;
    } const cases[] = {
        {"the bishop g3 keeps h2 covered", "8/8/b7/4P3/8/6B1/1p3K2/7k w - - 0 1", false},
        {"the bishop g2 keeps h1 covered", "8/B7/8/8/8/4n1K1/6B1/5bk1 w - - 0 1", false},
        {"no dark bishop move covers h7", "7k/5B2/6pP/6P1/8/p7/P1b5/K1B5 w - - 0 1", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TQuick p(c.fen);
        EXPECT_EQ(p.Force(), c.forced);
        EXPECT_EQ(p.Safe(), c.forced);
    }
}

// The key rook d8 pins the knight f8 along the edge to the king h8, whose only mover is the
// king. With the edge rule on, safe mode is forced while at most one of White's other movers
// leaves the squares in front of the king alone: the bishop d3 covers h7 and only the king c1
// stands idle; a knight on d3 idles too. Without the edge rule nothing is forced.
TEST(ForcedSafeMode, KeyRookPinningAlongTheEdge)
{
    struct TCase {
        const char* name;
        const char* fen;
        uint32_t edge;
        bool forced;
    } const cases[] = {
        {"one idle mover", "3R1n1k/p7/P7/8/8/3B4/8/2K5 w - - 0 1", B::SH_KEEPKINGONTHEEDGE, true},
        {"two idle movers", "3R1n1k/p7/P7/8/8/3N4/8/2K5 w - - 0 1", B::SH_KEEPKINGONTHEEDGE, false},
        {"no edge rule", "3R1n1k/p7/P7/8/8/3B4/8/2K5 w - - 0 1", 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TQuick p(c.fen);
        p.node.m_nSpecialHeuristics = B::SH_KEYWHITEFIGURE | c.edge;
        p.info.m_cKeyWhiteFigure = (signed char)Sq("d8");
        p.info.m_cKeyWhiteFigure2 = (signed char)Sq("f8");
        p.info.m_bKeyWhiteFigurePinned = 1;
        EXPECT_EQ(p.Force(), c.forced);
        EXPECT_EQ(p.Safe(), c.forced);
    }
}

}  // namespace
