// White's move maker as the search uses it: the state-word bookkeeping of promotions and
// captures, the upkeep of the blocked figures and the key square, and the refusals of
// captures after which White can no longer mate.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

// Makes White's move on a copy of the line's node with the search's maker (or, with
// `search` false, the maker of moves outside the search); the copy is left in `slot`.
bool MakeWhite(TLineOfPlay& line, TChessboard& slot, const char* from, const char* to, bool search,
               unsigned char promotion = 0)
{
    slot = line.Node();
    slot.m_pParent = &line.Node();
    TMove move{Square(from), Square(to), promotion, 0};
    return search ? slot.MakeWhiteMove<0, false, false>(move) : slot.MakeWhiteMove<1, false, false>(move);
}

TEST(WhiteMoveRules, CapturedBlockedFigureFreesItsSlot)
{
    TLineOfPlay line("1rb1k3/1p6/8/8/6B1/8/8/4K2R w - - 0 1");
    TChessboard& root = line.Root();
    SetBlockedFigureList(root, {"b8", "c8"});
    root.m_nSpecialHeuristics |= TChessboard::SH_DONTLETFIGUREUNBLOCK;
    ASSERT_TRUE(line.Play("Bg4-c8"));
    EXPECT_EQ(line.Node().m_arDLFUSquares[0], Square("b8"));
    EXPECT_EQ(line.Node().m_arDLFUSquares[1], 255) << "the bishop taken on c8 no longer counts";

    // Without the rule the list is left alone.
    TLineOfPlay off("1rb1k3/1p6/8/8/6B1/8/8/4K2R w - - 0 1");
    SetBlockedFigureList(off.Root(), {"b8", "c8"});
    ASSERT_TRUE(off.Play("Bg4-c8"));
    EXPECT_EQ(off.Node().m_arDLFUSquares[1], Square("c8"));
}

// The key-square rule gives way when White takes a black rook or queen next to the key square.
TEST(WhiteMoveRules, TakingAHeavyPieceNextToTheKeySquareDropsTheRule)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* move;
        bool dropped;
    } const cases[] = {
        {"rook next to the key square", "3r2k1/8/8/8/8/8/8/3RK3 w - - 0 1", "Rd1-d8", true},
        {"queen next to the key square", "3q2k1/8/8/8/8/8/8/3RK3 w - - 0 1", "Rd1-d8", true},
        {"a knight there", "3n2k1/8/8/8/8/8/8/3RK3 w - - 0 1", "Rd1-d8", false},
        {"a rook two squares away", "6k1/8/8/3r4/8/8/8/3RK3 w - - 0 1", "Rd1-d5", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        TChessboard& root = line.Root();
        root.m_nSpecialHeuristics |= TChessboard::SH_KEYSQUARE;
        root.m_wState2 |= 0x4000;
        root.GetThreadInfo().m_chKeySquare = Square("d7");
        ASSERT_TRUE(line.Play(c.move));
        const TChessboard& node = line.Node();
        EXPECT_EQ((node.m_nSpecialHeuristics & TChessboard::SH_KEYSQUARE) == 0, c.dropped);
        EXPECT_EQ((node.m_wState2 & 0x4000) == 0, c.dropped);
        EXPECT_EQ(root.m_nSpecialHeuristics & TChessboard::SH_KEYSQUARE, TChessboard::SH_KEYSQUARE)
            << "the parent keeps the rule for the sibling moves";
    }
}

// A promotion marks the line: a new queen says so in the second state word; a new queen or
// rook, or a minor piece once White no longer depends on promoting, clears the must-promote flag.
TEST(WhiteMoveRules, PromotionFlags)
{
    struct TCase {
        const char* name;
        const char* fen;
        unsigned char type;  // of the piece that a7-a8 promotes to
        bool mustPromote;
        bool queenPromoted;
    } const cases[] = {
        {"queen", "4k3/P7/8/8/8/8/P7/4K3 w - - 0 1", PT_QUEEN, false, true},
        {"rook", "4k3/P7/8/8/8/8/P7/4K3 w - - 0 1", PT_ROOK, false, false},
        {"knight, White still has to promote", "4k3/P7/8/8/8/8/P7/4K3 w - - 0 1", PT_KNIGHT, true, false},
        {"knight beside a knight", "4k3/P7/8/8/8/8/P7/N3K3 w - - 0 1", PT_KNIGHT, false, false},
        {"bishop, the last pawn gone", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", PT_BISHOP, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool search : {true, false}) {
            TLineOfPlay line(c.fen);
            line.Root().m_wState |= 0x0008;
            TChessboard node;
            ASSERT_TRUE(MakeWhite(line, node, "a7", "a8", search, c.type));
            EXPECT_EQ((node.m_wState & 0x0008) != 0, c.mustPromote);
            EXPECT_EQ((node.m_wState2 & 0x0080) != 0, c.queenPromoted);
        }
    }
}

// Taking a figure on the square where a black pawn promoted takes that promotion back from the
// line's count of black promotions; a figure that was never a pawn does not.
TEST(WhiteMoveRules, CapturingAPromotedPieceLowersTheBlackPromotionCount)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* black;
        int before;
        int after;
    } const cases[] = {
        {"the promoted queen", "4k3/8/8/8/8/8/p7/1R2K3 w - - 0 1", "a2-a1Q", 1, 0},
        {"the promoted queen, a second promotion counted", "4k3/8/8/8/8/8/p7/1R2K3 w - - 0 1", "a2-a1Q", 2, 1},
        {"a rook that came from a7", "4k3/r7/8/8/8/8/8/1R2K3 w - - 0 1", "Ra7-a1", 1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        ASSERT_TRUE(line.Play("Ke1-f2"));
        ASSERT_TRUE(line.Play(c.black));
        TChessboard& node = line.Node();
        node.m_wState2 = (uint16_t)((node.m_wState2 & ~3) | c.before);
        ASSERT_TRUE(line.Play("Rb1-a1"));
        EXPECT_EQ(line.Node().m_wState2 & 3, c.after);
    }
}

// Bishops of one colour never mate a bare king: the search's makers (also the one that only
// looks at the position after the move) refuse the capture that leaves White with them; the
// maker of moves outside the search makes it and flags the bare king, as it does for bishops
// on both colours. A black pawn held by the no-advance mark, which the counts leave out, still
// leaves the king more than bare.
TEST(WhiteMoveRules, CaptureLeavingOnlyBishops)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool searchMakes;
        const char* held = nullptr;
    } const cases[] = {
        {"one bishop", "4k3/8/8/8/8/8/3r4/2B1K3 w - - 0 1", false},
        {"two bishops on dark squares", "4k3/8/8/8/8/4B3/3r4/2B1K3 w - - 0 1", false},
        {"three bishops on dark squares (no figure list)", "4k3/8/8/8/8/4B3/3r4/2B1K1B1 w - - 0 1", false},
        {"bishops on both colours", "4k3/8/8/8/8/8/3r4/2B1KB2 w - - 0 1", true},
        {"three bishops on both colours (no figure list)", "4k3/8/8/8/8/4B3/3r4/2B1KB2 w - - 0 1", true},
        {"a knight beside the bishop", "4k3/8/8/8/8/8/3r4/2B1K1N1 w - - 0 1", true},
        {"a black pawn left", "4k3/p7/8/8/8/8/3r4/2B1K3 w - - 0 1", true},
        {"a held black pawn left", "4k3/p7/8/8/8/8/3r4/2B1K3 w - - 0 1", true, "a7"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool bare = !strchr(c.fen, 'p');
        TLineOfPlay line(c.fen);
        if (c.held) line.Root() = HoldBlackPawn(line.Root(), c.held);
        TChessboard slot;
        ASSERT_EQ(MakeWhite(line, slot, "c1", "d2", true), c.searchMakes);
        if (c.searchMakes) {
            EXPECT_EQ((slot.m_wState & 0x0400) != 0, bare);
        }
        slot = line.Node();
        slot.m_pParent = &line.Node();
        TMove move{Square("c1"), Square("d2"), 0, 0};
        EXPECT_EQ((slot.MakeWhiteMove<0, false, true>(move)), c.searchMakes) << "looking only";
        ASSERT_TRUE(MakeWhite(line, slot, "c1", "d2", false));
        EXPECT_EQ((slot.m_wState & 0x0400) != 0, bare) << "outside the search";
    }
}

// Knights alone mate only a king already caught: the search refuses the captures that leave
// White with them and the king free. A black pawn, held by the no-advance mark or not, may
// block the king's flight and lets the capture stand.
TEST(WhiteMoveRules, CaptureLeavingOnlyKnights)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        uint16_t plies;
        bool searchMakes;
        const char* held = nullptr;
    } const cases[] = {
        {"one knight against the bare king", "4k3/8/8/8/8/8/1r6/3N3K w - - 0 1", "d1", "b2", 9, false},
        {"one knight, the last ply", "4k3/8/8/8/8/8/1r6/3N3K w - - 0 1", "d1", "b2", 1, true},
        {"two knights, the king mated in the corner", "7k/5K2/5Nr1/4N3/8/8/8/8 w - - 0 1", "e5", "g6", 9, true},
        {"two knights, a flight left", "7k/5K2/6r1/4N3/8/8/8/1N6 w - - 0 1", "e5", "g6", 9, false},
        {"black queen, the cornered king not in check", "kq6/8/8/8/8/8/1r6/3N3K w - - 0 1", "d1", "b2", 9, false},
        {"black bishop left", "kb6/8/8/8/8/8/1r6/3N3K w - - 0 1", "d1", "b2", 9, true},
        {"a black pawn left", "4k3/p7/8/8/8/8/1r6/3N3K w - - 0 1", "d1", "b2", 9, true},
        {"a held black pawn left", "4k3/p7/8/8/8/8/1r6/3N3K w - - 0 1", "d1", "b2", 9, true, "a7"},
        // Made with no plies left, the move computes no check: the mate is not refused.
        {"two knights mating with no ply left", "7k/5K2/5Nr1/4N3/8/8/8/8 w - - 0 1", "e5", "g6", 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen, c.plies);
        if (c.plies == 0) line.Root().m_nPliesLeft = 0;
        if (c.held) line.Root() = HoldBlackPawn(line.Root(), c.held);
        TChessboard slot;
        EXPECT_EQ(MakeWhite(line, slot, c.from, c.to, true), c.searchMakes);
        EXPECT_TRUE(MakeWhite(line, slot, c.from, c.to, false)) << "outside the search";
    }
}

// The flag of an edge pawn whose promotion square the bishops cannot cover.
TEST(WhiteMoveRules, EdgePawnWithTheWrongBishopFlag)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* move;
        bool before;
        bool after;
    } const cases[] = {
        {"pawn takes onto the h-file, light bishop", "4k3/8/8/7n/6P1/8/8/4KB2 w - - 0 1", "g4-h5", false, true},
        {"pawn takes onto the h-file, dark bishop", "4k3/8/8/7n/6P1/8/8/2B1K3 w - - 0 1", "g4-h5", false, false},
        {"pawn takes onto the h-file, a knight too", "4k3/8/8/7n/6P1/8/8/4KBN1 w - - 0 1", "g4-h5", false, false},
        {"pawn takes off the edge", "4k3/8/8/6n1/7P/8/8/4KB2 w - - 0 1", "h4-g5", true, false},
        {"bishop takes, a-pawn", "4k3/8/8/6n1/8/8/P7/2B1K3 w - - 0 1", "Bc1-g5", false, true},
        {"bishop takes, pawns on two files", "4k3/8/8/6n1/8/8/P6P/2B1K3 w - - 0 1", "Bc1-g5", false, false},
        {"promotion to a second bishop", "4k3/1P6/8/8/8/8/7P/4KB2 w - - 0 1", "b7-b8B", true, false},
        {"promotion, one bishop and a pawn stay", "4k3/1P6/8/8/8/8/7P/4KB2 w - - 0 1", "b7-b8Q", true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        if (c.before) line.Root().m_wState2 |= 0x0800;
        // The same move in a stored variant being shown keeps the flag alike.
        std::string text = c.move;
        if (text[0] >= 'A' && text[0] <= 'Z') text.erase(0, 1);
        const unsigned char type = text.size() < 6 ? 0 : text[5] == 'B' ? PT_BISHOP : PT_QUEEN;
        TChessboard shown = line.Root();
        shown.m_pParent = &line.Root();
        TMove move{Square(text.c_str()), Square(text.c_str() + 3), type, 0};
        ASSERT_TRUE((shown.MakeWhiteMove<2, false, false>(move)));
        EXPECT_EQ((shown.m_wState2 & 0x0800) != 0, c.after) << "in a variant shown";
        ASSERT_TRUE(line.Play(c.move));
        EXPECT_EQ((line.Node().m_wState2 & 0x0800) != 0, c.after);
    }
}

// In the single-queen mate the white king keeps to the squares the set-up chose for it.
TEST(WhiteMoveRules, SingleQueenMateKeepsTheKingOnItsSquares)
{
    TLineOfPlay line("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    TChessboard& root = line.Root();
    TCustomSetOfSquares<64>& squares = root.GetThreadInfo().m_setSQMFixedPieces;
    squares.Clear();
    TChessboard slot;
    root.m_nSpecialHeuristics |= TChessboard::SH_SINGLEQUEENMATE;
    EXPECT_TRUE(MakeWhite(line, slot, "e1", "e2", true)) << "an empty set holds nothing back";
    squares.Insert(Square("e1"));
    EXPECT_FALSE(MakeWhite(line, slot, "e1", "e2", true));
    EXPECT_TRUE(MakeWhite(line, slot, "d1", "d2", true)) << "the queen is free";
    EXPECT_TRUE(MakeWhite(line, slot, "e1", "e2", false)) << "outside the search";
    root.m_nSpecialHeuristics &= ~(uint32_t)TChessboard::SH_SINGLEQUEENMATE;
    EXPECT_TRUE(MakeWhite(line, slot, "e1", "e2", true)) << "the rule off";
}

// The line's forcing marker of the second state word survives only White's moves that the
// ordering marked as leaving Black at most one answer, in the search and outside it; a move made
// only to look at the position after it leaves the marker alone.
TEST(WhiteMoveRules, ForcingLineMarkerSurvivesOnlyMarkedMoves)
{
    struct TCase {
        const char* name;
        const char* from;
        const char* to;
        unsigned char promotion;
        bool search;
        bool kept;
    } const cases[] = {
        {"marked move", "d1", "d7", 0x80, true, true},
        {"unmarked move", "d1", "d7", 0, true, false},
        {"only the other ordering mark", "d1", "d7", 0x40, true, false},
        {"marked promotion", "a7", "a8", 0x80 | PT_QUEEN, true, true},
        {"unmarked promotion", "a7", "a8", PT_QUEEN, true, false},
        {"unmarked move outside the search", "d1", "d7", 0, false, false},
        {"marked move outside the search", "d1", "d7", 0x80, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line("4k3/P7/8/8/8/8/8/3QK3 w - - 0 1");
        line.Root().m_wState2 |= 0x4;
        TChessboard slot;
        ASSERT_TRUE(MakeWhite(line, slot, c.from, c.to, c.search, c.promotion));
        EXPECT_EQ((slot.m_wState2 & 0x4) != 0, c.kept);
        // A new queen also marks the line (PromotionFlags); no other bit changes.
        EXPECT_EQ(slot.m_wState2 & ~0x84, line.Root().m_wState2 & ~0x84) << "no other bit changes";
    }
    TLineOfPlay line("4k3/P7/8/8/8/8/8/3QK3 w - - 0 1");
    line.Root().m_wState2 |= 0x4;
    TChessboard look = line.Node();
    look.m_pParent = &line.Node();
    TMove move{Square("d1"), Square("d7"), 0, 0};
    ASSERT_TRUE((look.MakeWhiteMove<0, false, true>(move)));
    EXPECT_TRUE(look.m_wState2 & 0x4) << "a look-only move";
}

}  // namespace

namespace {

constexpr uint32_t kEdge = TChessboard::SH_KEEPKINGONTHEEDGE;
constexpr uint32_t kExtEdge = TChessboard::SH_KEEPKINGWITHINEXTEDGE;
constexpr uint32_t kSurrounded = TChessboard::SH_ASSERTBLACKKINGSURROUNDED;
constexpr uint32_t kSaveQueen = TChessboard::SH_SAVEQUEENROOK;
constexpr uint32_t kKnightHunt = TChessboard::SH_CAPTUREKNIGHT;

// The thread's switches of the move maker's relaxation: capture, edge, lone queen near the kings.
struct TRelaxSwitches {
    bool onCapture = true, edge = true, nearKings = false, edgeException = false;
};

}  // namespace

// After White takes a black figure, the edge and surrounded-king rules give way once Black is
// left without a figure (or with one minor piece against a queen) and White's heavy piece is
// safe; a lone heavy piece is then to be kept. A captured knight then ends the knight hunt. Many
// black pawns keep a rook's edge rules, a pawn held by the no-advance mark among them.
TEST(WhiteMoveRules, CaptureRelaxesTheEdgeRules)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* move;
        uint32_t word;
        TRelaxSwitches switches;
        uint32_t expected;
        const char* held = nullptr;
    } const cases[] = {
        {"queen takes the last rook", "7k/8/8/8/r7/8/8/3QK3 w - - 0 1", "Qd1-a4", kEdge, {}, kExtEdge | kSaveQueen},
        {"switched off", "7k/8/8/8/r7/8/8/3QK3 w - - 0 1", "Qd1-a4", kEdge, {false}, kEdge},
        {"edge switch off", "7k/8/8/8/r7/8/8/3QK3 w - - 0 1", "Qd1-a4", kEdge, {true, false}, kEdge},
        {"edge exception", "7k/8/8/8/r7/8/8/3QK3 w - - 0 1", "Qd1-a4", kEdge, {true, true, false, true}, kEdge},
        {"a pawn taken", "7k/8/8/8/p7/8/8/3QK3 w - - 0 1", "Qd1-a4", kEdge, {}, kEdge},
        {"a rook left", "r6k/8/8/8/r7/8/8/3QK3 w - - 0 1", "Qd1-a4", kEdge, {}, kEdge},
        {"the queen can be taken", "8/8/8/8/rk6/8/8/3QK3 w - - 0 1", "Qd1-a4", kEdge, {}, kEdge},
        {"a black pawn on its second rank", "7k/8/8/8/r7/8/7p/3QK3 w - - 0 1", "Qd1-a4", kEdge, {}, kEdge},
        {"a minor piece left against the queen", "7k/8/8/8/r7/8/8/b2QK3 w - - 0 1", "Qd1-a4", kEdge, {},
         kExtEdge | kSaveQueen},
        {"surrounded king, queen near the kings", "8/8/8/8/r7/2k5/8/3QK3 w - - 0 1", "Qd1-a4", kSurrounded,
         {true, true, true}, kSaveQueen},
        {"surrounded king, no near-kings switch", "8/8/8/8/r7/2k5/8/3QK3 w - - 0 1", "Qd1-a4", kSurrounded, {},
         kSurrounded},
        {"surrounded king, queen far from the kings", "7k/8/8/8/r7/8/8/3QK3 w - - 0 1", "Qd1-a4", kSurrounded,
         {true, true, true}, kSurrounded},
        {"rook against many pawns", "7k/5ppp/8/8/r7/8/8/R3K3 w - - 0 1", "Ra1-a4", kEdge, {true, true, true},
         kEdge},
        {"rook against two pawns", "7k/p6p/8/8/r7/8/8/R3K3 w - - 0 1", "Ra1-a4", kEdge, {}, kExtEdge | kSaveQueen},
        {"rook against four pawns far from the king", "7k/pppp4/8/8/r7/8/8/R3K3 w - - 0 1", "Ra1-a4", kEdge, {},
         kExtEdge | kSaveQueen},
        {"rook against five pawns far from the king, one held", "7k/ppppp3/8/8/r7/8/8/R3K3 w - - 0 1", "Ra1-a4",
         kEdge, {}, kEdge, "e7"},
        {"knight hunt ends", "7k/8/8/8/n7/8/8/3QK3 w - - 0 1", "Qd1-a4", kExtEdge | kKnightHunt, {}, 0},
        {"knight hunt, switch off", "7k/8/8/8/n7/8/8/3QK3 w - - 0 1", "Qd1-a4", kExtEdge | kKnightHunt, {false},
         kExtEdge | kKnightHunt},
        // The knight hunt looks at the rules as the relaxation left them: an edge rule that has
        // just given way no longer keeps it going, one that holds does.
        {"edge rule gives way, then the knight hunt ends", "7k/8/8/8/n7/8/8/3QK3 w - - 0 1", "Qd1-a4",
         kEdge | kKnightHunt, {}, kSaveQueen},
        {"surrounded king gives way, then the knight hunt ends", "8/8/8/8/n7/2k5/8/3QK3 w - - 0 1", "Qd1-a4",
         kSurrounded | kKnightHunt, {true, true, true}, kSaveQueen},
        {"edge rule kept, the knight hunt too", "7k/8/8/8/n7/8/8/3QK3 w - - 0 1", "Qd1-a4", kEdge | kKnightHunt,
         {true, false}, kEdge | kKnightHunt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        if (c.held) line.Root() = HoldBlackPawn(line.Root(), c.held);
        TChessboard& root = line.Root();
        TChessboard::TThreadInfo& info = root.GetThreadInfo();
        info.m_bRelaxOnCapture = c.switches.onCapture;
        info.m_bRelaxEdge = c.switches.edge;
        info.m_bRelaxEdgeNearKings = c.switches.nearKings;
        info.m_bKeepKingOnEdgeStrict = c.switches.edgeException;
        root.m_nSpecialHeuristics = c.word;
        root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();
        ASSERT_TRUE(line.Play(c.move));
        EXPECT_EQ(line.Node().m_nSpecialHeuristics, c.expected);
        EXPECT_EQ(line.Node().m_nHeuristicsParams, line.Node().CalcHeuristicsParams<false>());
        EXPECT_EQ(root.m_nSpecialHeuristics, c.word) << "the parent keeps its rules";
    }
    // The rules give way only with ten plies or more left after the capture; a capture made
    // with no plies left wraps the counter round to 65535, which counts as plenty.
    struct TPlies {
        uint16_t before;
        uint32_t expected;
    } const plies[] = {{11, kExtEdge | kSaveQueen}, {9, kEdge}, {0, kExtEdge | kSaveQueen}};
    for (const TPlies& p : plies) {
        SCOPED_TRACE(p.before);
        TLineOfPlay line("7k/8/8/8/r7/8/8/3QK3 w - - 0 1", p.before);
        TChessboard& root = line.Root();
        root.m_nPliesLeft = p.before;
        TChessboard::TThreadInfo& info = root.GetThreadInfo();
        info.m_bRelaxOnCapture = info.m_bRelaxEdge = true;
        info.m_bKeepKingOnEdgeStrict = false;
        root.m_nSpecialHeuristics = kEdge;
        root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();
        TChessboard slot;
        ASSERT_TRUE(MakeWhite(line, slot, "d1", "a4", false));
        EXPECT_EQ(slot.m_nSpecialHeuristics, p.expected);
    }
}

// A new queen that checks along the black king's rank or file and cannot be taken ends the
// edge rules, when White has another figure beside it.
TEST(WhiteMoveRules, CheckingQueenPromotionEndsTheEdgeRules)
{
    const uint32_t all = kEdge | kExtEdge | kSurrounded;
    struct TCase {
        const char* name;
        const char* fen;
        const char* move;
        uint32_t word;
        bool noRelax, edgeException;
        uint32_t expected;
    } const cases[] = {
        {"check along the rank", "7k/P7/8/8/8/8/8/R3K3 w - - 0 1", "a7-a8Q", all, false, false, 0},
        {"only the edge rule", "7k/P7/8/8/8/8/8/R3K3 w - - 0 1", "a7-a8Q", kEdge, false, false, 0},
        {"only the edge rule with its exception", "7k/P7/8/8/8/8/8/R3K3 w - - 0 1", "a7-a8Q", kEdge, false, true,
         kEdge},
        {"switched off", "7k/P7/8/8/8/8/8/R3K3 w - - 0 1", "a7-a8Q", all, true, false, all},
        {"no other figure", "7k/P7/8/8/8/8/8/4K3 w - - 0 1", "a7-a8Q", all, false, false, all},
        {"a rook promotion", "7k/P7/8/8/8/8/8/R3K3 w - - 0 1", "a7-a8R", all, false, false, all},
        {"a diagonal check", "8/P7/8/8/8/8/6k1/R3K3 w - - 0 1", "a7-a8Q", all, false, false, all},
        {"no check", "8/P6k/8/8/8/8/8/R3K3 w - - 0 1", "a7-a8Q", all, false, false, all},
        {"the queen can be taken", "1k6/P7/8/8/8/8/8/4K2R w - - 0 1", "a7-a8Q", all, false, false, all},
        {"the queen covered by the rook", "1k6/P7/8/8/8/8/8/R3K3 w - - 0 1", "a7-a8Q", all, false, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        TChessboard& root = line.Root();
        root.GetThreadInfo().m_bNoQueenPromotionRelax = c.noRelax;
        root.GetThreadInfo().m_bKeepKingOnEdgeStrict = c.edgeException;
        root.m_nSpecialHeuristics = c.word;
        root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();
        ASSERT_TRUE(line.Play(c.move));
        EXPECT_EQ(line.Node().m_nSpecialHeuristics, c.expected);
        EXPECT_EQ(line.Node().m_nHeuristicsParams, line.Node().CalcHeuristicsParams<false>());
    }
}
