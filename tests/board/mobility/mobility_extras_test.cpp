// The black queen's room by directions and a black pawn's safety, the white king closing in on
// the black king, White's mobility counts with the en-prise test of a pawn that just moved,
// and the search for further black figures to keep blocked.
#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"
#include "chess/search/threads/thread_info.h"

namespace {

using B = TChessboard;

TEST(QueenRoom, OpenDirections)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* queen;
        int open;
    } const cases[] = {
        {"shut in by its own pieces", "7k/8/8/2ppp3/2pqp3/2ppp3/8/K7 w - - 0 1", "d4", 0},
        {"alone in the centre", "7k/8/8/8/3q4/8/8/K7 w - - 0 1", "d4", 8},
        {"in the corner with its own pieces around", "qb5k/pp6/8/8/8/8/8/K7 w - - 0 1", "a8", 0},
        // Along the eighth rank the queen could only take the rook on h8: closed while the
        // other rook guards it, open when the rook hangs.
        {"a guarded rook at the end of the way", "q6R/pp6/8/8/8/3k4/8/K6R w - - 0 1", "a8", 0},
        {"a loose rook at the end of the way", "q6R/pp6/8/8/8/3k4/8/K7 w - - 0 1", "a8", 1},
        // The queen on g4 is pinned to its king by the rook on g8, so with it on its square
        // nothing of Black's takes the knight on h5; only once it is lifted does the bishop on
        // f3 reach h5 through g4. The free square h4 leads nowhere: its way on is judged with
        // the queen on g4, as for any neighbour, and every other direction is shut.
        {"a way on that opens only with the queen lifted", "K5R1/8/5N2/5p1N/5pq1/5b1p/5p2/6k1 w - - 0 1", "g4", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ((Intact(b, [&] { return b.HowManyOpenDirectionsForBlackQueen<false>((char)Square(c.queen), {0, 0}); })),
                  c.open);
    }
}

TEST(QueenRoom, PawnSafety)
{
    // Defended by a bishop on the rank above it only: not supported, not safe.
    EXPECT_FALSE(NodeFromFen("7k/8/8/3b4/4p3/8/8/K7 w - - 0 1").IsBlackPawnSafe(4, 3));
    // Defended by a pawn, attacked only by a knight pinned along the file by a black rook.
    EXPECT_TRUE(NodeFromFen("5r1k/8/8/3p4/4p3/8/5N2/5K2 w - - 0 1").IsBlackPawnSafe(4, 3));
    // The same knight free to take.
    EXPECT_FALSE(NodeFromFen("7k/8/8/3p4/4p3/8/5N2/K7 w - - 0 1").IsBlackPawnSafe(4, 3));
}

TEST(ClosingIn, WhiteKingSteps)
{
    // Kings two or four squares apart: no step is even looked at.
    TChessboard two = NodeFromFen("k7/8/2K5/8/8/8/8/8 w - - 0 1");
    EXPECT_FALSE((two.CanWhiteKingMakeBlackKingSurrounded<true, true>()));
    TChessboard four = NodeFromFen("k7/8/8/8/4K3/8/8/8 w - - 0 1");
    EXPECT_FALSE((four.CanWhiteKingMakeBlackKingSurrounded<true, true>()));
    // a8 with the white king on d6 and a rook on the b-file: Kd6-c7 leaves no flight square.
    TLineOfPlay line("k7/8/3K4/8/8/8/8/1R6 w - - 0 1");
    TChessboard& root = line.Root();
    EXPECT_TRUE((Intact(root, [&] { return root.CanWhiteKingMakeBlackKingSurrounded<true, true>(); })));

    // The white king on h1: g1, g2 and h2 all attacked, or g1 free.
    EXPECT_FALSE(NodeFromFen("6rk/8/8/8/8/8/r7/7K w - - 0 1").CanWhiteKingGetOutOfEdge());
    EXPECT_TRUE(NodeFromFen("7k/8/8/8/8/8/r7/7K w - - 0 1").CanWhiteKingGetOutOfEdge());

    // A piece no square next to which is two steps from the white king.
    EXPECT_EQ((NodeFromFen("b6k/8/8/8/8/8/8/7K w - - 0 1").CanWhiteKingGetNearer<true, true>((char)Square("a8"))), -1);
}

TEST(WhiteMobility, CountsWithAndWithoutPawns)
{
    // The king boxed in by its pawns and the bishop on h7: only pawns could move.
    const TChessboard boxed = NodeFromFen("7k/7b/8/8/8/8/PP6/K7 w - - 0 1");
    TCustomSetOfSquares<64> set{};
    EXPECT_EQ((Intact(boxed, [&] {
                  return boxed.HowManyWhitePiecesCanMove<false, false, false, false, false, false>(false, &set);
              })),
              0);
    EXPECT_EQ((boxed.HowManyWhitePiecesCanMove<false, false, false, false, false, false>(true, &set)), 2);
    EXPECT_EQ(SquaresText(set.m_arSquares, set.Size()), "a2 b2");
    // With Black to move the count follows Black's pass.
    TLineOfPlay black("7k/7b/8/8/8/8/PP6/K7 b - - 0 1");
    EXPECT_EQ((black.Root().HowManyWhitePiecesCanMove<false, false, false, false, false, false>(true, nullptr)), 2);

    // In check: counted after the king's first step, its new square given back as the old.
    TLineOfPlay check("7k/8/8/8/8/8/6N1/K6r w - - 0 1");
    TCustomSetOfSquares<64> after{};
    const unsigned char n =
        check.Root().HowManyWhitePiecesCanMove<true, false, false, true, false, true>(false, &after);
    EXPECT_EQ(n, 2);
    EXPECT_TRUE(after.Contains(Square("a1")));
    EXPECT_TRUE(after.Contains(Square("g2")));
}

TEST(WhiteMobility, PawnEnPriseAfterItsMove)
{
    // A double step past the d4 pawn that White cannot cover on e3.
    TLineOfPlay line("4k3/8/8/8/3p4/8/4P3/7K w - - 0 1");
    ASSERT_TRUE(line.Play("e2-e4"));
    EXPECT_TRUE(line.Node().IsWhitePawnEnPrise());
    // A capture is never en prise here.
    TLineOfPlay take("4k3/8/8/3p4/4P3/8/8/7K w - - 0 1");
    ASSERT_TRUE(take.Play("e4-d5"));
    EXPECT_FALSE(take.Node().IsWhitePawnEnPrise());
    // Past two black pawns, White covering e3 with the knight: en prise all the same, a pawn
    // held by the no-advance mark taking en passant as a plain pawn does.
    for (const bool holds : {false, true}) {
        SCOPED_TRACE(holds ? "held pawn" : "plain pawns");
        TLineOfPlay both("4k3/8/8/8/3p1p2/8/4P1N1/7K w - - 0 1");
        if (holds) both.Root() = HoldBlackPawn(both.Root(), "d4");
        ASSERT_TRUE(both.Play("e2-e4"));
        EXPECT_TRUE(both.Node().IsWhitePawnEnPrise());
    }
    // Far from Black's pieces: not en prise.
    TLineOfPlay quiet("4k3/8/8/8/8/8/P7/7K w - - 0 1");
    ASSERT_TRUE(quiet.Play("a2-a3"));
    EXPECT_FALSE(quiet.Node().IsWhitePawnEnPrise());
}

// The squares of the white pieces that count on the position, with the black figure on c2
// listed as one to keep blocked; with or without the rules for blocked figures.
TCustomSetOfSquares<64> CountedWithC2Listed(const char* fen, bool blockedRules)
{
    TLineOfPlay line(fen);
    TChessboard& root = line.Root();
    TThreadInfo& info = root.GetThreadInfo();
    info.m_nDLFUCount = 1;
    info.m_arDLFUSquares[0] = root.m_arDLFUSquares[0] = Square("c2");
    root.m_nSpecialHeuristics |= B::SH_DONTLETFIGUREUNBLOCK;
    TCustomSetOfSquares<64> set{};
    if (blockedRules)
        root.HowManyWhitePiecesCanMove<false, false, true, false, false, false>(false, &set);
    else
        root.HowManyWhitePiecesCanMove<false, false, false, false, false, false>(false, &set);
    return set;
}

TEST(WhiteMobility, APieceThatOnlyTakesAListedFigureDoesNotCount)
{
    // The knight on a1 can only take the rook on c2, which is listed, cannot move and is
    // defended by the pawn on d3.
    const char* rook = "7k/8/8/8/8/1Ppp4/1prp4/N1b4K w - - 0 1";
    EXPECT_TRUE(CountedWithC2Listed(rook, false).Contains(Square("a1")));
    EXPECT_FALSE(CountedWithC2Listed(rook, true).Contains(Square("a1")));
    // A listed knight on c2 with free jumps can move, even while its king is in check and
    // none of its jumps would answer the check: the knight on a1 counts.
    EXPECT_TRUE(CountedWithC2Listed("7k/8/8/8/8/1Ppp4/1pnp3R/N1b4K b - - 0 1", true).Contains(Square("a1")));
}

TEST(AdditionalBlockedFigures, LoneQueenAgainstRooksAtTheKing)
{
    // The rook on h7 next to the king is the one unblocked black figure; the queen can check
    // safely on a8.
    TLineOfPlay line("7k/6pr/8/8/8/8/8/Q5K1 w - - 0 1");
    TChessboard& root = line.Root();
    TThreadInfo& info = root.GetThreadInfo();
    info.m_nRootUnblockedBlackFigures = 1;
    info.m_setBlockedSquares.Clear();
    EXPECT_EQ(root.GetFreeAroundBlackKing(nullptr), 1);
    root.DetectAdditionalBlackFiguresToBeTreatedAsDLFU(nullptr, 0, -1, -1, -1);
    EXPECT_EQ(SquaresText(info.m_setAdditionalDLFU.m_arSquares, info.m_setAdditionalDLFU.Size()), "h7");
    // The pawn on g7, pinned by the queen, still stands unblocked in front.
    EXPECT_EQ(info.m_bAdditionalDLFUActive, 1);
    // Listed as blocked already: not a candidate.
    info.m_setBlockedSquares.Insert(Square("h7"));
    root.DetectAdditionalBlackFiguresToBeTreatedAsDLFU(nullptr, 0, -1, -1, -1);
    EXPECT_EQ(info.m_setAdditionalDLFU.Size(), 0);
}

TEST(AdditionalBlockedFigures, KnightOnTheEdgeKeptBlockedWhenItIsBlacksOnlyFigure)
{
    // Black's only figure, shut in on h8 by its own pawns.
    EXPECT_TRUE(NodeFromFen("7n/5p1k/6p1/8/8/8/8/K7 w - - 0 1").ShouldBlackKnightBeConsideredDLFUAnyway((char)Square("h8")));
    // Off the edge: never.
    EXPECT_FALSE(NodeFromFen("8/5p1k/6n1/8/8/8/8/K7 w - - 0 1").ShouldBlackKnightBeConsideredDLFUAnyway((char)Square("g6")));
    // A black pawn on the second rank spoils it, one held by the no-advance mark too: it
    // promotes by a capture.
    const TChessboard second = NodeFromFen("7n/5p1k/6p1/8/8/8/p7/7K w - - 0 1");
    EXPECT_FALSE(second.ShouldBlackKnightBeConsideredDLFUAnyway((char)Square("h8")));
    EXPECT_FALSE(HoldBlackPawn(second, "a2").ShouldBlackKnightBeConsideredDLFUAnyway((char)Square("h8")));
    // f7 is open now, but Bd1-b3 would make the knight's jump there a plain loss.
    EXPECT_TRUE(NodeFromFen("k6n/8/6p1/8/8/8/8/K2B4 w - - 0 1").ShouldBlackKnightBeConsideredDLFUAnyway((char)Square("h8")));
    EXPECT_FALSE(NodeFromFen("k6n/8/6p1/8/8/8/8/K7 w - - 0 1").ShouldBlackKnightBeConsideredDLFUAnyway((char)Square("h8")));
}

}  // namespace

namespace {

TEST(WhiteMobility, FigureMovesThatKeepTheMateSure)
{
    // Queen and king against the cornered king: a queen move leaves Black nothing to doubt.
    TLineOfPlay line("7k/5K2/8/8/8/8/8/3Q4 w - - 0 1", 9);
    TChessboard& root = line.Root();
    EXPECT_EQ((Intact(root, [&] { return root.HowManyWhiteFiguresCanMoveWithoutMateDoubtful<false, 1, true, true>(8); })),
              1);
    // The rook pinning the knight along the king's rank counts until it is the key figure, whose
    // moves are not asked; the king is left out in this form.
    TLineOfPlay pin("R5nk/5K2/8/8/8/8/8/8 w - - 0 1", 9);
    TChessboard& pinRoot = pin.Root();
    EXPECT_EQ((pinRoot.HowManyWhiteFiguresCanMoveWithoutMateDoubtful<false, 1, true, true>(8)), 1);
    pinRoot.GetThreadInfo().m_cKeyWhiteFigure = (signed char)Square("a8");
    pinRoot.GetThreadInfo().m_bKeyWhiteFigurePinned = 1;
    pinRoot.m_nSpecialHeuristics |= B::SH_KEYWHITEFIGURE;
    EXPECT_EQ((pinRoot.HowManyWhiteFiguresCanMoveWithoutMateDoubtful<false, 1, true, true>(8)), 0);
    // Pawns never count.
    TLineOfPlay pawns("7k/5K2/8/8/8/8/P7/8 w - - 0 1", 9);
    EXPECT_EQ((pawns.Root().HowManyWhiteFiguresCanMoveWithoutMateDoubtful<false, 1, true, true>(8)), 0);
}

TEST(WhiteMobility, BlockingTestWithTheBlockedFigureRuleSetAside)
{
    TLineOfPlay line("kr6/pp6/8/8/8/8/8/K2Q4 w - - 0 1");
    TChessboard& root = line.Root();
    SetBlockedFigureList(root, {"b8"});
    root.m_nSpecialHeuristics |= B::SH_DONTLETFIGUREUNBLOCK;
    const uint32_t word = root.m_nSpecialHeuristics, params = root.m_nHeuristicsParams;
    // No sea-snake blockade is recognised yet, so nothing only blocks; both words come back.
    EXPECT_FALSE(root.AllWhitePiecesButKingSeemToBeBlockingIfTakeOffDLFU());
    EXPECT_EQ(root.m_nSpecialHeuristics, word);
    EXPECT_EQ(root.m_nHeuristicsParams, params);
}

}  // namespace
