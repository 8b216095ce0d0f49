// Blocked black figures: the plain grade, the effective grade with its guard sets, the easy
// unblocking of a blocked figure, and whether every black piece but the king is blocked.
#include <gtest/gtest.h>

#include <cstring>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

// The four instances, each checked to hand the blocking set back unchanged.
struct TAllBlocked {
    bool ignorePawns, stoppedPawns, pawnsForGood, forcedMate;
};

TAllBlocked AllBlocked(const TChessboard& b)
{
    TCustomSetOfSquares<23> set{};
    set.Insert(SquareOf("e4"));
    set.Insert(SquareOf("a1"));
    const TCustomSetOfSquares<23> before = set;
    TAllBlocked r{};
    r.ignorePawns = Intact(b, [&] { return b.AreAllBlackPiecesButKingBlocked<0, false>(set); });
    r.stoppedPawns = Intact(b, [&] { return b.AreAllBlackPiecesButKingBlocked<1, false>(set); });
    r.pawnsForGood = Intact(b, [&] { return b.AreAllBlackPiecesButKingBlocked<-1, false>(set); });
    r.forcedMate = Intact(b, [&] { return b.AreAllBlackPiecesButKingBlocked<0, true>(set); });
    EXPECT_EQ(0, std::memcmp(&before, &set, sizeof set)) << "the blocking set changed";
    return r;
}

TEST(BlockedFigures, AllBlackPiecesButTheKing)
{
    struct TCase {
        const char* name;
        const char* placement;
        TAllBlocked expected;
    };
    const TCase cases[] = {
        {"only the black king", "k7/8/8/8/8/8/8/7K", {true, true, true, true}},
        {"a rook whose only open neighbour is its king", "rb6/k7/8/8/8/8/8/7K",
         {false, false, false, false}},
        {"a pawn with its king in front", "8/3p4/3k4/8/8/8/8/7K", {true, false, false, true}},
        {"a pawn with a knight to take", "k7/8/8/3p4/2NP4/8/8/7K", {true, false, false, true}},
        {"a pawn stopped, but not for good", "k7/8/8/3p4/3P4/8/8/7K", {true, true, false, true}},
        {"a pawn stopped for good by the white king", "k7/8/8/3p4/3P4/3K4/8/8",
         {true, true, true, true}},
        {"a bishop hemmed in by a pawn that cannot move", "7b/6p1/6P1/8/8/8/8/k6K",
         {true, true, false, true}},
        {"the same pawn free to push frees the bishop", "7b/6p1/8/8/8/8/8/k6K",
         {true, false, false, false}},
        {"a knight in the corner behind its pawns", "n6k/2p5/1p6/8/8/8/8/7K",
         {true, false, false, true}},
        {"a knight with a jump", "n6k/2p5/8/8/8/8/8/7K", {false, false, false, false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TAllBlocked got = AllBlocked(PlacementBoard(c.placement));
        EXPECT_EQ(got.ignorePawns, c.expected.ignorePawns);
        EXPECT_EQ(got.stoppedPawns, c.expected.stoppedPawns);
        EXPECT_EQ(got.pawnsForGood, c.expected.pawnsForGood);
        EXPECT_EQ(got.forcedMate, c.expected.forcedMate);
    }
}

// A black pawn held by the no-advance mark is stopped for the pawn mode of stopped pawns
// whatever stands in front of it: only a white piece to take frees it.
TEST(BlockedFigures, AHeldPawnIsStoppedUnlessItCanTake)
{
    struct {
        const char* name;
        const char* placement;
        const char* pawn;
        bool plain, held;
    } const cases[] = {
        {"an empty square in front", "k7/8/8/3p4/8/8/8/7K", "d5", false, true},
        {"its king in front", "8/3p4/3k4/8/8/8/8/7K", "d7", false, true},
        {"a knight to take", "k7/8/8/3p4/2N5/8/8/7K", "d5", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard plain = PlacementBoard(c.placement);
        EXPECT_EQ(AllBlocked(plain).stoppedPawns, c.plain);
        EXPECT_EQ(AllBlocked(HoldBlackPawn(plain, c.pawn)).stoppedPawns, c.held);
    }
}

TEST(BlockedFigures, SingleFigures)
{
    // The rook next to its king: blocked only when the king counts as a blocker.
    const TChessboard rook = PlacementBoard("rb6/k7/8/8/8/8/8/7K");
    EXPECT_TRUE(
        Intact(rook, [&] { return rook.IsBlackFigureBlocked(SquareChar("a8"), true, false); }));
    EXPECT_FALSE(rook.IsBlackFigureBlocked(SquareChar("a8"), false, false));
    EXPECT_FALSE(
        rook.IsBlackFigureBlocked(SquareChar("a7"), true, false));  // the king is no figure

    // A bishop in the corner has one diagonal neighbour.
    const TChessboard corner = PlacementBoard("7k/8/8/8/8/8/1p6/b6K");
    EXPECT_TRUE(corner.IsBlackFigureBlocked(SquareChar("a1"), false, false));

    // Almost blocked rooks.
    EXPECT_TRUE(PlacementBoard("rb5k/8/p7/8/8/8/8/7K")
                    .IsBlackRookAlmostBlocked(FileChar("a8"), RankChar("a8")));
    EXPECT_FALSE(PlacementBoard("r1b4k/8/p7/8/8/8/8/7K")
                     .IsBlackRookAlmostBlocked(FileChar("a8"), RankChar("a8")));
    EXPECT_FALSE(PlacementBoard("rN5k/p7/8/8/8/8/8/7K")
                     .IsBlackRookAlmostBlocked(FileChar("a8"), RankChar("a8")));

    // A queen with no safe square: only a pawn-guarded square and a pawn-guarded pawn.
    const TChessboard queen = PlacementBoard("qr5k/p7/2P5/3P4/8/8/8/K7");
    EXPECT_TRUE(Intact(queen, [&] { return queen.IsBlackQueenBlocked<true>(SquareChar("a8")); }));
    const TChessboard knight = PlacementBoard("qr5k/p7/P1N5/8/8/8/8/K7");
    EXPECT_FALSE(knight.IsBlackQueenBlocked<true>(SquareChar("a8")));
    const TChessboard guarded = PlacementBoard("qr5k/p7/P1N4R/8/8/8/8/K7");
    EXPECT_TRUE(guarded.IsBlackQueenBlocked<true>(SquareChar("a8")));
}

// No move at all: a rook or queen is closed in by its own pieces (a rook beside it closed in
// as well), a pawn is stopped. A pawn held by the no-advance mark (on d4) never pushes, so only
// a white piece to take frees it.
TEST(BlockedFigures, AbsolutelyBlocked)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* square;
        bool held;
        bool expected;
    } const cases[] = {
        {"two rooks closed in together", "rrb4k/pp6/8/8/8/8/8/7K", "a8", false, true},
        {"the rook beside it has room", "rr5k/pp6/8/8/8/8/8/7K", "a8", false, false},
        {"a queen open on a diagonal", "qn5k/p7/8/8/8/8/8/7K", "a8", false, false},
        {"a queen closed on both", "qn5k/pp6/8/8/8/8/8/7K", "a8", false, true},
        {"a pawn stopped", "7k/8/8/8/3p4/3P4/8/7K", "d4", false, true},
        {"a pawn free to push", "7k/8/8/8/3p4/8/8/7K", "d4", false, false},
        {"a held pawn with nothing to take", "7k/8/8/8/3p4/8/8/7K", "d4", true, true},
        {"a held pawn with a knight to take", "7k/8/8/8/3p4/4N3/8/7K", "d4", true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard b = PlacementBoard(c.placement);
        if (c.held) b = HoldBlackPawn(b, c.square);
        EXPECT_EQ(b.IsBlackFigureAbsolutelyBlocked<false>(FileChar(c.square), RankChar(c.square)),
                  c.expected);
    }
}

TEST(BlockedFigures, GoodSquaresAndGuards)
{
    TCustomSetOfSquares<23> guards{};
    bool single = false;
    // A knight's square defended only by the rook that would go there: bad, no guard noted.
    const TChessboard rook = PlacementBoard("3r3k/8/8/8/5N2/8/8/K7");
    EXPECT_FALSE(Intact(rook, [&] {
        return rook.IsSquareGoodForBlocked<false, false>(
            FileChar("d5"), RankChar("d5"), FileChar("d8"), RankChar("d8"), single, guards);
    }));
    EXPECT_TRUE(single);
    EXPECT_EQ(guards.Size(), 0);
    // Nobody defends it: the knight is the guard.
    const TChessboard alone = PlacementBoard("7k/8/8/8/5N2/8/8/K7");
    EXPECT_FALSE((alone.IsSquareGoodForBlocked<false, false>(
        FileChar("d5"), RankChar("d5"), FileChar("d8"), RankChar("d8"), single, guards)));
    ASSERT_EQ(guards.Size(), 1);
    EXPECT_EQ(guards[0], SquareOf("f4"));
    // A pawn's square is bad whatever defends it; the pawn is noted once.
    guards.Clear();
    const TChessboard pawn = PlacementBoard("3r3k/8/8/8/2P5/8/8/K7");
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE((pawn.IsSquareGoodForBlocked<false, false>(
            FileChar("d5"), RankChar("d5"), FileChar("d8"), RankChar("d8"), single, guards)));
    ASSERT_EQ(guards.Size(), 1);
    EXPECT_EQ(guards[0], SquareOf("c4"));
    // Nobody attacks it: good.
    EXPECT_TRUE((rook.IsSquareGoodForBlocked<false, false>(
        FileChar("a5"), RankChar("a5"), FileChar("d8"), RankChar("d8"), single, guards)));
}

// The plain and the full (real-escape) forms of the square test and of the rook's move-away
// walk, on positions where they part: a square that only White's king holds (the full form
// leaves the king out), squares from which White mates quickly once the rook stands there
// (the full form asks), and a walk that meets a pawn-guarded white pawn before it gets away
// (the plain walk gives the guard set back, the full one keeps the guard it met).
TEST(BlockedFigures, PlainAndFullFormsOfTheEscapeTests)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* target;  // nullptr: the rook's move-away walk from `from`
        const char* from;
        const char* rook;
        bool plain;
        const char* plainGuards;
        bool full;
        const char* fullGuards;
    };
    const TCase cases[] = {
        // White's king alone holds c8, which only the rook itself defends; e8 no black piece.
        {"king's square, walk", "r2n3k/p2K2pp/8/8/8/8/8/8 w - - 0 1", nullptr, "a8", "a8", false, "", true, ""},
        {"king's square, undefended", "r2n3k/p2K2pp/8/8/8/8/8/8 w - - 0 1", "e8", nullptr, "a8", false, "d7", true,
         ""},
        // The rook's only way off the back rank is down the e-file, and from every square there
        // White mates in two (Rxd8+ Re8 Rxe8#).
        {"quick mate, walk", "3br1k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1", nullptr, "e8", "e8", true, "", false, ""},
        {"quick mate, square", "3br1k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1", "e5", nullptr, "e8", true, "", false, ""},
        // Along the rank the rook first meets b5, guarded by the pawn a4, then gets away to f5.
        {"white pawn on the line", "7k/8/8/1P1r4/P7/8/8/7K w - - 0 1", nullptr, "d5", "d5", true, "", true, "a4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool full : {false, true}) {
            TLineOfPlay line(c.fen);
            const TChessboard& b = line.Root();
            TCustomSetOfSquares<23> guards{};
            bool single = false;
            const char rf = FileChar(c.rook), rr = RankChar(c.rook);
            const bool answer = Intact(b, [&] {
                if (c.target) {
                    const char tf = FileChar(c.target), tr = RankChar(c.target);
                    return full ? b.IsSquareGoodForBlocked<true, true>(tf, tr, rf, rr, single, guards)
                                : b.IsSquareGoodForBlocked<false, false>(tf, tr, rf, rr, single, guards);
                }
                const char ff = FileChar(c.from), fr = RankChar(c.from);
                return full ? b.CanBlackRookMoveAway<true>(ff, fr, rf, rr, false, guards)
                            : b.CanBlackRookMoveAway<false>(ff, fr, rf, rr, false, guards);
            });
            EXPECT_EQ(answer, full ? c.full : c.plain) << (full ? "full" : "plain");
            EXPECT_EQ(SquaresText(guards.m_arSquares, guards.m_nCount), full ? c.fullGuards : c.plainGuards)
                << (full ? "full" : "plain");
        }
    }
}

TEST(BlockedFigures, EffectivelyBlocked)
{
    TCustomSetOfSquares<23> guards{}, figures{};
    unsigned char exits = 0;
    // A bishop whose only exit is a white pawn defended by another pawn.
    const TChessboard bishop = PlacementBoard("b6k/1P6/2P5/8/8/8/8/K7");
    EXPECT_TRUE(Intact(bishop, [&] {
        return bishop.IsBlackBishopBlockedEffectively(FileChar("a8"), RankChar("a8"), exits, guards,
                                                      true);
    }));
    EXPECT_TRUE(guards.Contains(SquareOf("c6")));
    EXPECT_TRUE(bishop.IsBlackFigureBlocked(SquareChar("a8"), false, false));
    // A rook next to a white knight takes it.
    guards.Clear();
    const TChessboard rook = PlacementBoard("rN5k/p7/8/8/8/8/8/K7");
    EXPECT_FALSE(rook.IsBlackRookBlockedEffectively(FileChar("a8"), RankChar("a8"), exits, guards));
    // A rook whose file is open a long way is free; one whose only exit is covered by a
    // pawn is blocked effectively, though not plainly.
    const TChessboard open = PlacementBoard("rb5k/8/8/8/8/8/8/K7");
    EXPECT_FALSE(open.IsBlackFigureBlocked(SquareChar("a8"), false, true));
    const TChessboard covered = PlacementBoard("rb5k/8/pP6/8/8/8/8/K7");
    EXPECT_TRUE(covered.IsBlackFigureBlocked(SquareChar("a8"), false, true));
    EXPECT_FALSE(covered.IsBlackFigureBlocked(SquareChar("a8"), false, false));
    guards.Clear();
    EXPECT_TRUE(
        covered.IsBlackRookBlockedEffectively(FileChar("a8"), RankChar("a8"), exits, guards));
    EXPECT_TRUE(guards.Contains(SquareOf("b6")));
    // A queen in the same cage gets out over b7 and along the seventh rank.
    const TChessboard queen = PlacementBoard("qb5k/8/pP6/8/8/8/8/K7");
    EXPECT_FALSE(Intact(queen, [&] {
        return queen.IsBlackQueenBlockedEffectively(FileChar("a8"), RankChar("a8"), figures,
                                                    guards);
    }));
    EXPECT_TRUE(figures.Contains(SquareOf("a8")));
    EXPECT_TRUE(figures.Contains(SquareOf("b7")));
}

TEST(BlockedFigures, EasyUnblocking)
{
    // A rook whose only blocker is its king: freed exactly when the king can step.
    const TChessboard free = PlacementBoard("r7/k7/8/8/8/8/8/7K");
    EXPECT_TRUE(Intact(
        free, [&] { return free.CanBlackBlockedFigureBeEasilyUnblocked(SquareChar("a8")); }));
    const TChessboard boxed = PlacementBoard("r7/k7/7R/8/8/8/8/1R5K");
    EXPECT_FALSE(boxed.CanBlackBlockedFigureBeEasilyUnblocked(SquareChar("a8")));
    // A blocker is looked at only when the square beyond it is on the board.
    EXPECT_FALSE(PlacementBoard("8/1b6/p7/8/8/8/8/k6K")
                     .CanBlackBlockedFigureBeEasilyUnblocked(SquareChar("b7")));
    EXPECT_TRUE(PlacementBoard("8/2b5/1p6/8/8/8/8/k6K")
                    .CanBlackBlockedFigureBeEasilyUnblocked(SquareChar("c7")));
    // A pawn held by the no-advance mark frees the bishop only by a capture, never by a push.
    const TChessboard pawn = PlacementBoard("8/2b5/1p6/8/8/8/8/k6K");
    EXPECT_FALSE(
        HoldBlackPawn(pawn, "b6").CanBlackBlockedFigureBeEasilyUnblocked(SquareChar("c7")));
    const TChessboard capture = PlacementBoard("8/2b5/1p6/2N5/8/8/8/k6K");
    EXPECT_TRUE(
        HoldBlackPawn(capture, "b6").CanBlackBlockedFigureBeEasilyUnblocked(SquareChar("c7")));
    // A pinned knight never steps aside; a bishop pinned along its step still does.
    const TChessboard pinnedKnight = PlacementBoard("8/8/8/B7/8/2n5/3k4/7K");
    EXPECT_FALSE(
        pinnedKnight.CanBlackBlockedFigureBeEasilyUnblockedBy(SquareChar("b4"), SquareChar("c3")));
    const TChessboard pinnedBishop = PlacementBoard("8/8/8/B7/8/2b5/3k4/7K");
    EXPECT_TRUE(
        pinnedBishop.CanBlackBlockedFigureBeEasilyUnblockedBy(SquareChar("b4"), SquareChar("c3")));
}

}  // namespace
