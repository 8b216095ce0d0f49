// White's move maker as the search uses it: the state-word bookkeeping of promotions and
// captures, the upkeep of the blocked figures and the key square, and the refusals of
// captures after which White can no longer mate.
#include <gtest/gtest.h>

#include "board/support/line_of_play.h"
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

TEST(WhiteMoveRules, PromotionClearsTheMustPromoteFlag)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* move;
        bool mustPromote;
    } const cases[] = {
        {"queen", "4k3/P7/8/8/8/8/P7/4K3 w - - 0 1", "a7-a8Q", false},
        {"rook", "4k3/P7/8/8/8/8/P7/4K3 w - - 0 1", "a7-a8R", false},
        {"knight, White still has to promote", "4k3/P7/8/8/8/8/P7/4K3 w - - 0 1", "a7-a8N", true},
        {"knight beside a knight", "4k3/P7/8/8/8/8/P7/N3K3 w - - 0 1", "a7-a8N", false},
        {"bishop, the last pawn gone", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7-a8B", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        line.Root().m_wState |= 0x0008;
        ASSERT_TRUE(line.Play(c.move));
        EXPECT_EQ((line.Node().m_wState & 0x0008) != 0, c.mustPromote);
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

// Knights alone mate only a king already caught: the search refuses the captures that leave
// White with them and the king free.
TEST(WhiteMoveRules, CaptureLeavingOnlyKnights)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        uint16_t plies;
        bool searchMakes;
    } const cases[] = {
        {"one knight against the bare king", "4k3/8/8/8/8/8/1r6/3N3K w - - 0 1", "d1", "b2", 9, false},
        {"one knight, the last ply", "4k3/8/8/8/8/8/1r6/3N3K w - - 0 1", "d1", "b2", 1, true},
        {"two knights, the king mated in the corner", "7k/5K2/5Nr1/4N3/8/8/8/8 w - - 0 1", "e5", "g6", 9, true},
        {"two knights, a flight left", "7k/5K2/6r1/4N3/8/8/8/1N6 w - - 0 1", "e5", "g6", 9, false},
        {"black queen, the cornered king not in check", "kq6/8/8/8/8/8/1r6/3N3K w - - 0 1", "d1", "b2", 9, false},
        {"black bishop left", "kb6/8/8/8/8/8/1r6/3N3K w - - 0 1", "d1", "b2", 9, true},
        {"a black pawn left", "4k3/p7/8/8/8/8/1r6/3N3K w - - 0 1", "d1", "b2", 9, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen, c.plies);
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
        ASSERT_TRUE(line.Play(c.move));
        EXPECT_EQ((line.Node().m_wState2 & 0x0800) != 0, c.after);
    }
}

// In the single-queen mate the white king keeps to the squares the set-up chose for it.
TEST(WhiteMoveRules, SingleQueenMateKeepsTheKingOnItsSquares)
{
    TLineOfPlay line("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    TChessboard& root = line.Root();
    TCustomSetOfSquares<64>& squares = root.GetThreadInfo().m_setRegisterSquaresA;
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

}  // namespace
