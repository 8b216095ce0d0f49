// Pawn races: free white pawns, the kings against Black's advanced pawns, the sure capture of
// a black pawn by one white piece, and Black's pawns under White's attack.
#include <gtest/gtest.h>

#include <cstring>

#include "board/support/fen_node.h"
#include "board/support/held_pawn_cases.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"
#include "chess/registers/temporary/aggregated_register.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/options.h"

namespace {

using B = TChessboard;

TEST(FreeWhitePawns, BlackKingPathAndFigures)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* pawn;
        bool free;
    } const cases[] = {
        {"king outside the square, way open", "k7/8/8/4P3/8/8/8/K7 w - - 0 1", "e5", true},
        {"black pawn beside the way", "k7/3p4/8/4P3/8/8/8/K7 w - - 0 1", "e5", false},
        {"a white knight on the way does not stop it", "k7/8/4N3/4P3/8/8/8/K7 w - - 0 1", "e5", true},
        {"a white pawn on the way does", "k7/4P3/8/4P3/8/8/8/K7 w - - 0 1", "e5", false},
        {"king inside the square next to the file", "5k2/8/8/4P3/8/8/8/K7 w - - 0 1", "e5", false},
        // b8 is inside the square; the rook on d1, guarded by the king, keeps the black king
        // off the d-file.
        {"king inside the square, cut off by a rook", "1k6/8/8/4P3/8/8/2K5/3R4 w - - 0 1", "e5", true},
        {"the same with the rook loose on d1", "1k6/8/8/4P3/8/8/8/K2R4 w - - 0 1", "e5", false},
        {"king inside the square, not cut off", "1k6/8/8/4P3/8/8/8/K7 w - - 0 1", "e5", false},
        {"a black figure", "k7/8/8/4P3/8/8/8/K5n1 w - - 0 1", "e5", false},
        {"a lone bishop that reaches the way", "k7/8/8/1b2P3/8/8/8/K7 w - - 0 1", "e5", false},
        {"a lone dark bishop against the last step", "k7/4P3/8/8/8/8/8/b6K w - - 0 1", "e7", true},
        {"a bishop with another figure", "k7/4P3/8/8/8/8/n7/b6K w - - 0 1", "e7", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(b, [&] { return b.IsWhitePawnFree(Square(c.pawn) & 7, Square(c.pawn) >> 3); }), c.free);
    }
}

TEST(FreeWhitePawns, FiguresKeptBlockedAreTolerated)
{
    TLineOfPlay line("kr6/pp6/8/4P3/8/8/8/K7 w - - 0 1");
    TChessboard& root = line.Root();
    EXPECT_FALSE(root.IsWhitePawnFree(4, 4));
    root.GetThreadInfo().m_nDLFUCount = 1;
    root.GetThreadInfo().m_arDLFUSquares[0] = root.m_arDLFUSquares[0] = Square("b8");
    root.m_nSpecialHeuristics |= B::SH_DONTLETFIGUREUNBLOCK;
    EXPECT_TRUE(root.IsWhitePawnFree(4, 4));
}

TEST(FreeWhitePawns, QuickTestsInTime)
{
    // With one ply left only a pawn on the seventh rank is in time; figures do not count.
    EXPECT_TRUE((NodeFromFen("k7/4P3/8/8/8/8/8/K5q1 w - - 0 1").IsThereFreeWhitePawn<true, true>()));
    EXPECT_FALSE((NodeFromFen("k7/8/8/8/8/8/4P3/K7 w - - 0 1").IsThereFreeWhitePawn<true, true>()));
    EXPECT_FALSE((NodeFromFen("k7/8/3p4/8/8/8/4P3/K7 w - - 0 1").IsThereFreeWhitePawn<true, true>()));
    // With the black pawn on d7 taken off the e5 pawn runs (twenty plies left).
    TLineOfPlay line("k7/3p4/8/4P3/8/8/8/K7 w - - 0 1", 21);
    TChessboard& root = line.Root();
    EXPECT_FALSE(root.IsWhitePawnFree(4, 4));
    EXPECT_TRUE((Intact(root, [&] { return root.IsThereFreeWhitePawnIfTakeOff<true, false>((char)Square("d7")); })));
    EXPECT_FALSE((root.IsThereFreeWhitePawnIfTakeOff<true, false>((char)Square("a1"))));
}

TEST(FreeWhitePawns, AfterBlacksMoves)
{
    // Mated: nothing to answer; stalemated: no free pawn either.
    TLineOfPlay mated("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 9);
    EXPECT_TRUE((mated.Root().IsThereFreeWhitePawnAfterAnyBlackMove<true, false, true, true, true>()));
    TLineOfPlay stalemated("7k/8/6QK/8/8/8/8/8 b - - 0 1", 9);
    EXPECT_FALSE((stalemated.Root().IsThereFreeWhitePawnAfterAnyBlackMove<true, false, true, true, true>()));
    // The a6 pawn runs whatever the far king does; a black pawn on b7 stops that.
    TLineOfPlay runs("7k/8/P7/8/8/8/8/K7 b - - 0 1", 9);
    EXPECT_TRUE((runs.Root().IsThereFreeWhitePawnAfterAnyBlackMove<true, false, true, true, true>()));
    EXPECT_TRUE((runs.Root().WillWhiteHaveFreePawn<false>(-1)));
    TLineOfPlay held("7k/1p6/P7/8/8/8/8/K7 b - - 0 1", 9);
    EXPECT_FALSE((held.Root().WillWhiteHaveFreePawn<false>(-1)));
    // No black move goes to e4: nothing to answer.
    EXPECT_TRUE((held.Root().WillWhiteHaveFreePawn<true>((char)Square("e4"))));
}

// After White's rook took a black pawn on the a-file, Black's only move g4-g3 leaves no free
// pawn, and the white pawn below g3 sends the test to the rook and queen moves that cut the
// black king off from the a-file: three queens and two rooks have more than 64 of them, and
// each one is tried (none frees the g2 pawn behind g3).
TEST(FreeWhitePawns, EveryCuttingMoveOfManyQueensAndRooksIsTried)
{
    const char* fen = "7k/p4K2/3Q2P1/8/2Q3p1/4Q3/6P1/R2R4 w - - 0 1";
    TLineOfPlay line(fen, 5), after(fen, 5);
    ASSERT_TRUE(line.Play(Square("a1"), Square("a7")));
    TChessboard& node = line.Node();
    ASSERT_TRUE(after.Play(Square("a1"), Square("a7")) && after.Play(Square("g4"), Square("g3")));
    TMove cuts[320];
    EXPECT_GT(after.Node().FindMoves4WhiteThatCutOffBlackKingFromVLine<true>(0, cuts), 64);
    EXPECT_TRUE(Intact(node, [&] { return node.IsThereFreeWhitePawnAfterAnyBlackMove<true, false, true, true, true>(); }));
}

// The ordering's form counts the king's way against the rank the pawn started from and knows
// no allowance for figures kept blocked.
TEST(FreeWhitePawns, AgainstAReferenceRank)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* pawn;
        int referenceRank;
        bool free;
    } const cases[] = {
        {"king outside the square", "k7/8/8/4P3/8/8/8/4K3 w - - 0 1", "e5", 4, true},
        // A single step counts from the rank before it, a double step from one rank on.
        {"a single step counts from the rank before it", "k7/8/8/4P3/8/8/8/4K3 w - - 0 1", "e5",
         3, false},
        {"a double step counts one rank on", "8/8/8/4P3/8/k7/8/4K3 w - - 0 1", "e5", 2, true},
        {"three ranks back count two", "8/8/8/4P3/8/k7/8/4K3 w - - 0 1", "e5", 1, false},
        {"king inside the square, no rook", "1k6/8/8/4P3/8/8/8/4K3 w - - 0 1", "e5", 4, false},
        {"king inside the square, three files off, a rook", "1k6/8/8/4P3/8/8/8/R3K3 w - - 0 1",
         "e5", 4, true},
        {"king inside the square, two files off, a rook", "2k5/8/8/4P3/8/8/8/R3K3 w - - 0 1",
         "e5", 4, false},
        {"king inside the square next to the file, a queen", "3k4/8/8/4P3/8/8/8/Q3K3 w - - 0 1",
         "e5", 4, true},
        {"king on the diagonal to e8, even race", "8/8/8/1k2P3/8/8/8/4K3 w - - 0 1", "e5", 4,
         true},
        {"king on the diagonal, ahead of the pawn", "8/8/8/1k6/4P3/8/8/4K3 w - - 0 1", "e4", 3,
         false},
        // A black pawn on c6 between the king and e8 costs a step, unless it can move on.
        {"the pawn on the king's diagonal is stuck", "8/2p5/2p5/1k6/3PP3/8/8/4K3 w - - 0 1",
         "e4", 3, true},
        {"the pawn on the king's diagonal may move", "8/8/2p5/1k6/3PP3/8/8/4K3 w - - 0 1", "e4",
         3, false},
        {"a lone bishop that cannot reach the way", "k7/4P3/8/8/8/8/8/b3K3 w - - 0 1", "e7", 6,
         true},
        {"a bishop with a knight", "k7/4P3/8/8/8/8/n7/b3K3 w - - 0 1", "e7", 6, false},
        {"a far knight", "k7/4P3/8/8/8/8/8/n3K3 w - - 0 1", "e7", 6, true},
        {"a knight and the square in front taken", "k3N3/4P3/8/8/8/8/8/n3K3 w - - 0 1", "e7", 6,
         false},
        {"a knight that covers e8", "k7/4P3/3n4/8/8/8/8/4K3 w - - 0 1", "e7", 6, false},
        {"a black pawn beside the way", "k7/3p4/8/4P3/8/8/8/4K3 w - - 0 1", "e5", 4, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        const unsigned char s = Square(c.pawn);
        EXPECT_EQ(Intact(b, [&] {
                      return b.IsWhitePawnFree(0, (unsigned char)c.referenceRank, s & 7, s >> 3);
                  }),
                  c.free);
    }
}

TEST(FreeWhitePawns, AfterAWhiteCapture)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        bool free;
    } const cases[] = {
        {"taking the only black figure frees the h-pawn", "8/8/8/7P/8/2n5/k7/4K3 w - - 0 1", "c3",
         true},
        {"a second knight still stands", "8/8/8/7P/2n5/2n5/k7/4K3 w - - 0 1", "c3", false},
        // The d4 pawn takes on e5: the new e-pawn and the h-pawn are free whatever Black does.
        {"a pawn's capture is played out", "8/8/8/4n2P/3P4/8/k7/4K3 w - - 0 1", "e5", true},
        // After dxe5 the king steps to f7, inside the squares of both pawns.
        {"a pawn's capture that the king answers", "6k1/8/8/4n2P/3P4/8/8/4K3 w - - 0 1", "e5",
         false},
        // Taking the checking queen also ends the check: b8=Q, guarded by the knight, is sure.
        {"taking the queen that checks", "8/kP1N4/8/8/7q/8/8/7K w - - 0 1", "h4", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen, 21);
        TChessboard& root = line.Root();
        EXPECT_EQ(Intact(root, [&] {
                      return root.WhiteHaveFreePawnAfterWhiteCaptureOn<true>((char)Square(c.square));
                  }),
                  c.free);
    }
}

TEST(FreeWhitePawns, BlackPawnAgainstTheWhitePawnsRace)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* blackPawn;
        bool nearer;
    } const cases[] = {
        {"no white pawn", "7k/8/8/8/p7/8/8/7K w - - 0 1", "a4", true},
        {"a free white pawn one rank further", "8/8/7P/8/p7/8/k7/7K w - - 0 1", "a4", false},
        {"a white pawn held by a black pawn does not race", "8/7p/7P/8/p7/8/k7/7K w - - 0 1", "a4",
         true},
        {"a white pawn behind the black pawn's rank", "8/8/8/8/p7/7P/k7/7K w - - 0 1", "a4", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(b, [&] {
                      return b.IsFreeBlackPawnNearerPromoThanWhitePawns((char)Square(c.blackPawn));
                  }),
                  c.nearer);
    }
}

TEST(FreeWhitePawns, EquallyAdvancedPawnFartherFromTheKing)
{
    const TChessboard b = NodeFromFen("8/8/8/k1P3P1/8/8/8/7K w - - 0 1");
    EXPECT_TRUE(b.IsThereEquallyAdvancedFreeWhitePawnFurtherFromBlackKing((char)Square("c5")));
    EXPECT_FALSE(b.IsThereEquallyAdvancedFreeWhitePawnFurtherFromBlackKing((char)Square("g5")));
    // Promotion squares equally far from the king: neither is preferred.
    const TChessboard even = NodeFromFen("8/8/8/2P3P1/8/8/8/k6K w - - 0 1");
    EXPECT_FALSE(even.IsThereEquallyAdvancedFreeWhitePawnFurtherFromBlackKing((char)Square("c5")));
}

TEST(KingsAndPawns, AdvancedPawnsByTheBlackKing)
{
    const TChessboard none = NodeFromFen("8/8/8/8/8/3k4/8/K7 w - - 0 1");
    EXPECT_EQ((unsigned char)none.GetPromotableBlackPawnNearBlackKing(), 255);
    EXPECT_EQ(none.BlackKingsDistanceToBlackPawnBeforePromo(), 8);
    EXPECT_FALSE(none.IsBlackKingNearAdvancedBlackPawn());

    const TChessboard near = NodeFromFen("8/8/8/8/8/3k4/2p5/7K w - - 0 1");
    EXPECT_EQ(near.GetPromotableBlackPawnNearBlackKing(), (char)Square("c2"));
    EXPECT_EQ(near.BlackKingsDistanceToBlackPawnBeforePromo(), 1);
    EXPECT_TRUE(near.IsBlackKingNearAdvancedBlackPawn());
    EXPECT_TRUE(near.BlackPawnBeforePromoBeforeWhiteKing() == false);  // the white king on rank 1
    EXPECT_TRUE(NodeFromFen("8/8/8/8/3K4/6k1/2p5/8 w - - 0 1").BlackPawnBeforePromoBeforeWhiteKing());
    EXPECT_FALSE(NodeFromFen("8/8/8/8/7K/3k4/2p5/8 w - - 0 1").BlackPawnBeforePromoBeforeWhiteKing());
    // A king on the fifth rank is too far up.
    EXPECT_FALSE(NodeFromFen("8/8/8/3k4/8/8/2p5/7K w - - 0 1").IsBlackKingNearAdvancedBlackPawn());
    EXPECT_TRUE((near.CanBlackKingAssistItsPromotablePawn<false>()));
}

TEST(KingsAndPawns, BlackKingByItsLeadingPawn)
{
    // The king next to c3, the white king five squares away.
    const TChessboard far = NodeFromFen("7K/8/8/8/3k4/2p5/8/8 w - - 0 1");
    EXPECT_TRUE((far.BlackKingNearItsMostAdvancedPawnWhileWhiteKingFarAway<false, false, false, 0, false>()));
    EXPECT_TRUE((far.BlackKingNearItsMostAdvancedPawnWhileWhiteKingFarAway<true, false, false, 0, false>()));
    // Not in check: the king need not recede.
    EXPECT_FALSE((far.BlackKingNearItsMostAdvancedPawnWhileWhiteKingFarAway<false, false, false, 6, true>()));
    // Two pawns side by side on the leading rank.
    const TChessboard pair = NodeFromFen("7K/8/8/8/3k4/2pp4/8/8 w - - 0 1");
    EXPECT_FALSE((pair.BlackKingNearItsMostAdvancedPawnWhileWhiteKingFarAway<false, false, false, 0, false>()));
    // The white king near: four squares.
    EXPECT_FALSE((NodeFromFen("8/6K1/8/8/3k4/2p5/8/8 w - - 0 1")
                      .BlackKingNearItsMostAdvancedPawnWhileWhiteKingFarAway<false, false, false, 0, false>()));

    // The white king takes the pawn next to it unless it is protected.
    EXPECT_TRUE(NodeFromFen("7k/8/8/8/8/2p5/3K4/8 w - - 0 1").CanWhiteKingCapturePawnNotFurtherTo((char)Square("c3")));
    EXPECT_FALSE(NodeFromFen("7k/8/8/8/1p6/2p5/3K4/8 w - - 0 1").CanWhiteKingCapturePawnNotFurtherTo((char)Square("c3")));
}

// Checked on the third rank, the black king must leave its pawns when every square of the
// second and third ranks around it is covered and it cannot take the checker.
TEST(KingsAndPawns, BlackKingMustLeaveHisAdvancedPawns)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool leaves;
    } const cases[] = {
        {"the rooks cover both ranks", "7K/8/8/8/8/R2k4/7R/8 b - - 0 1", true},
        {"the second rank is open", "7K/8/8/8/8/R2k4/8/8 b - - 0 1", false},
        {"the knight takes the checker", "7K/8/8/1n6/8/R2k4/7R/8 b - - 0 1", false},
        {"no check", "7K/8/8/8/8/3k4/7R/R7 b - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ(Intact(b, [&] { return b.BlackKingMustLeaveHisAdvancedPawns(); }), c.leaves);
    }
}

TEST(KingsAndPawns, CutOffFromThePawns)
{
    TLineOfPlay line("8/8/8/8/8/2p5/8/K5k1 w - - 0 1");
    TChessboard& root = line.Root();
    TCustomSetOfSquares<23> pawns{};
    EXPECT_EQ((root.IsBlackKingCutOffFromHisMostAdvancedPawns<true, false>(pawns, nullptr)), 1);
    pawns.Insert(Square("c3"));
    signed char walk[64];
    // g1 to next to c3: three steps.
    EXPECT_EQ((root.IsBlackKingCutOffFromHisMostAdvancedPawns<true, true>(pawns, walk)), 0);
    EXPECT_EQ(walk[0], (signed char)Square("g1"));
    // A black figure, or two white ones: no answer.
    TLineOfPlay figure("8/8/8/8/8/2p5/8/K5kn w - - 0 1");
    EXPECT_EQ((figure.Root().IsBlackKingCutOffFromHisMostAdvancedPawns<true, false>(pawns, nullptr)), 0);
}

// A stop for the thread cuts the king's walk short: that is no verdict, and the answer is the
// neutral one (not cut off). While the stop is pending the register takes nothing that the
// search above might conclude; once it is lifted it stores again.
TEST(KingsAndPawns, AStoppedWalkIsNoVerdict)
{
    TCustomSetOfSquares<23> pawns{};
    pawns.Insert(Square("c3"));
    TLineOfPlay walled("8/8/8/8/8/2p5/8/K5k1 w - - 0 1", 11);
    TChessboard& root = walled.Root();
    TProblem& problem = walled.Problem();
    if (g_ulMaxMemPerProblemMBs == 0) g_ulMaxMemPerProblemMBs = 64;
    problem.m_tempRegister.UpdateMemSettings();
    problem.m_tempRegister.SetBucketCount(16384);
    problem.m_shStopThread = TProblem::ALL_THREADS;
    problem.m_nStopLevel = 3;
    EXPECT_EQ((root.IsBlackKingCutOffFromHisMostAdvancedPawns<true, false>(pawns, nullptr)), 0);
    EXPECT_EQ(problem.m_tempRegister.GetElementsCount(), 0u);
    root.InsertMate<0, false>(11);
    EXPECT_EQ(problem.m_tempRegister.GetElementsCount(), 0u);
    problem.m_nStopLevel = 0;
    root.InsertMate<0, false>(11);
    EXPECT_EQ(problem.m_tempRegister.GetElementsCount(), 1u);
}

TEST(KingsAndPawns, WhiteKingApproachesAPawn)
{
    // One move left: the king on e2, two squares from c3, steps beside it to d3 (d2 is neither
    // in front of it nor beside it).
    TLineOfPlay line("7k/8/8/8/8/2p5/4K3/8 w - - 0 1", 21);
    TChessboard& root = line.Root();
    EXPECT_TRUE((Intact(root, [&] { return root.CanWhiteKingApproachBlackPawn<true>((char)Square("c3"), 1); })));
    EXPECT_FALSE((root.CanWhiteKingApproachBlackPawn<true>((char)Square("c3"), 0)));
    EXPECT_FALSE((root.CanWhiteKingApproachBlackPawn<true>((char)Square("a6"), 1)));
    // Next to the pawn but behind it: Kd5-c4 or Kd5-e4 puts the king beside it whatever Black
    // replies; with no move left the king stays behind.
    TLineOfPlay behind("7k/8/8/3K4/3p4/8/8/8 w - - 0 1", 21);
    EXPECT_TRUE((Intact(behind.Root(), [&] { return behind.Root().CanWhiteKingApproachBlackPawn<true>((char)Square("d4"), 2); })));
    EXPECT_FALSE((behind.Root().CanWhiteKingApproachBlackPawn<true>((char)Square("d4"), 0)));
}

TEST(SurePawnCapture, ByTheWhiteKing)
{
    // The king next to an unprotected pawn takes it.
    TLineOfPlay next("7k/8/8/3p4/4K3/8/8/8 w - - 0 1", 21);
    EXPECT_TRUE(next.Root().IsBlackPawnSureToBeCapturedBy((char)Square("d5"), (char)Square("e4"), 3));
    // Two squares away: f4-e5 (e4 is covered by the pawn), and the pawn is caught whatever Black
    // plays; with the last ply only the king cannot get there.
    TLineOfPlay two("7k/8/8/3p4/5K2/8/8/8 w - - 0 1", 21);
    TChessboard& root = two.Root();
    EXPECT_TRUE((Intact(root, [&] { return root.IsBlackPawnSureToBeCapturedBy((char)Square("d5"), (char)Square("f4"), 3); })));
    EXPECT_FALSE(root.IsBlackPawnSureToBeCapturedBy((char)Square("d5"), (char)Square("f4"), 1));
    // A protected pawn is not taken.
    TLineOfPlay guarded("7k/8/2p5/3p4/4K3/8/8/8 w - - 0 1", 21);
    EXPECT_FALSE(guarded.Root().IsBlackPawnSureToBeCapturedBy((char)Square("d5"), (char)Square("e4"), 3));
}

TEST(SurePawnCapture, LastPlyPawnsAndStalemate)
{
    // A white pawn right behind the black pawn catches it at the last ply; one diagonally behind
    // does not.
    EXPECT_TRUE(NodeFromFen("7k/8/8/4p3/4P3/8/8/K7 w - - 0 1").IsBlackPawnSureToBeCapturedBy((char)Square("e5"), (char)Square("e4"), 1));
    EXPECT_FALSE(NodeFromFen("7k/8/8/4p3/3P4/8/8/K7 w - - 0 1").IsBlackPawnSureToBeCapturedBy((char)Square("e5"), (char)Square("d4"), 1));
    // Black to move without any move (stalemated): nothing can save the pawn.
    TLineOfPlay stale("k7/P7/1K6/8/8/8/3p4/3R4 b - - 0 1", 20);
    EXPECT_TRUE(stale.Root().IsBlackPawnSureToBeCapturedBy((char)Square("d2"), (char)Square("d1"), 2));
    // Three free pawns in the set: not shared out.
    TCustomSetOfSquares<23> three{};
    for (const char* s : {"a4", "d4", "h4"}) three.Insert(Square(s));
    EXPECT_FALSE(NodeFromFen("7k/8/8/8/p2p3p/8/8/K2R4 w - - 0 1").EveryWhiteFigureTakesCareAboutFreeBlackPawn(three));
    // The king takes h4; d2 falls to the knight on b3, never to the light-squared bishop. The
    // figure list names the bishop; without a valid list the first white figure on the board,
    // the knight, counts.
    TCustomSetOfSquares<23> two{};
    for (const char* s : {"h4", "d2"}) two.Insert(Square(s));
    TLineOfPlay shared("8/7B/k7/8/6Kp/1N6/3p4/8 w - - 0 1", 21);
    EXPECT_FALSE(shared.Root().EveryWhiteFigureTakesCareAboutFreeBlackPawn(two));
    shared.Root().m_bWhiteFigureSquaresValid = 0;
    EXPECT_TRUE(shared.Root().EveryWhiteFigureTakesCareAboutFreeBlackPawn(two));
}

TEST(BlackPawnsAttacked, UndefendedPawnsAndTheirKeys)
{
    TCustomSetOfSquares<64> set{};
    char out = 99;
    // The pawn next to its king never enters the set.
    const TChessboard near = NodeFromFen("8/8/8/8/8/3k4/2p5/7K w - - 0 1");
    EXPECT_EQ((near.FillUndefendedBlackPawns<true>(set, &out)), 127);
    EXPECT_EQ(set.Size(), 0);
    EXPECT_EQ(out, 99);
    // a5 from h1: distance 7, files 7, ranks 4: key 7 * 16 + 11.
    const TChessboard far = NodeFromFen("7k/8/8/p7/8/8/8/7K w - - 0 1");
    EXPECT_EQ((far.FillUndefendedBlackPawns<true>(set, &out)), 7 * 16 + 11);
    EXPECT_EQ(set.Size(), 1);
    EXPECT_EQ(out, (char)(7 * 16 + 10));
    TCustomSetOfSquares<64> white{};
    EXPECT_EQ((far.FillUndefendedWhitePawns<true>(white)), -1);

    // d3's way down meets only the white king: open; d5's way crosses d4, which the rook on
    // a4 watches.
    TCustomSetOfSquares<23> barred{}, open{};
    NodeFromFen("7k/8/8/3p4/R7/3p4/3K4/8 w - - 0 1").FindUndefendedBlackPawns(barred, open);
    EXPECT_EQ(SquaresText(barred.m_arSquares, barred.Size()), "d5");
    EXPECT_EQ(SquaresText(open.m_arSquares, open.Size()), "d3");
}

TEST(BlackPawnsAttacked, UndefendedPawnsThatHoldUpAWhitePawn)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* pawns;
    } const cases[] = {
        {"straight in front, and two squares in front over an empty square",
         "4k3/8/p7/7p/P6P/8/8/4K3 w - - 0 1", "h5 a6"},
        {"guarded by the black king", "8/8/8/3kp3/4P3/8/8/4K3 w - - 0 1", ""},
        {"guarded by a black pawn", "4k3/8/3p4/4p3/4P3/8/8/4K3 w - - 0 1", ""},
        {"a black pawn beside the way still holds the white pawn",
         "4k3/3p4/8/4p3/4P3/8/8/4K3 w - - 0 1", ""},
        {"a white pawn further up holds it anyway", "4k3/8/4P3/4p3/4P3/8/8/4K3 w - - 0 1", ""},
        {"two squares in front over an empty square", "4k3/8/8/4p3/8/4P3/8/4K3 w - - 0 1", "e5"},
        {"three squares in front is too far", "4k3/8/8/4p3/8/8/4P3/4K3 w - - 0 1", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = NodeFromFen(c.fen);
        TCustomSetOfSquares<23> set{};
        set.Insert(Square("a1"));  // emptied first
        Intact(b, [&] {
            b.GetUndefendedBlackPawnsThatBlockFreePawns(set);
            return 0;
        });
        EXPECT_EQ(SquaresText(set.m_arSquares, set.Size()), c.pawns);
    }
}

TEST(BlackPawnsAttacked, CountsAndQueenTests)
{
    unsigned char a, c, nearAway, nearest, low, capLow, helpless;
    TCustomSetOfSquares<23> noPawns{};
    noPawns.Insert(Square("e4"));
    const TChessboard b = NodeFromFen("7k/8/8/8/4N3/8/8/K7 w - - 0 1");
    EXPECT_EQ(b.AreBlackPawnsAttackedAndCapturable(a, c, nearAway, nearest, low, capLow, helpless, &noPawns, 0), 0);
    EXPECT_EQ(a + c + low + capLow + helpless, 0);
    EXPECT_EQ(nearAway, 8);
    EXPECT_EQ(nearest, 8);
    EXPECT_FALSE(b.CanWhiteSafelyCaptureBlackPawnNearBlackKingFarFromWhiteKing(0));
    // Two pawns side by side on the leading rank: the queen cannot hold them.
    EXPECT_FALSE(NodeFromFen("7k/8/8/8/8/2pp4/8/K2Q4 w - - 0 1").WhiteQueenControlsMostAdvancedBlackPawnsPath((char)Square("d1")));
    // One pawn whose way the queen sees: c2 is watched from the second rank.
    EXPECT_TRUE(NodeFromFen("7k/8/8/8/8/2p5/7Q/K7 w - - 0 1").WhiteQueenControlsMostAdvancedBlackPawnsPath((char)Square("h2")));
}

// The kings' and White's tests against Black's pawns take a pawn held by the no-advance mark
// for a pawn, with the same answer as for a plain one: the white king takes it, it is
// undefended, attacked, and the pawn nearest its king; with no plain pawn left the tests that
// first ask whether Black has pawns still see it.
// The queen pins a pawn on the second rank next to its king only where the pin takes a move
// from it: its push, or a capture when the square in front is taken.
TEST(BlackPawnsAttacked, TheQueensPinOfAPawnBeforeItsPromotion)
{
    const auto pins = [](const TChessboard& b) {
        return (int)b.WhiteQueenPinsBlackPawnBeforePromo<true>((char)Square("f4"));
    };
    const THeldPawnCase cases[] = {
        // A held pawn has no push for the pin to take.
        {"the pawn could push", "7K/8/8/8/5Q2/8/3p4/2k5 w - - 0 1", "d2", pins, 1, 0},
        {"the pawn can neither push nor take", "7K/8/8/8/5Q2/8/3p4/2kB4 w - - 0 1", "d2", pins, 0, 0},
        {"the pawn could take the knight", "7K/8/8/8/5Q2/8/3p4/2kBN3 w - - 0 1", "d2", pins, 1, 1},
        {"the black rook takes the queen", "7K/8/8/8/5Q1r/8/3p4/2k5 w - - 0 1", "d2", pins, 0, 0},
    };
    ExpectPlainAndHeldAnswers(cases);
}

TEST(KingsAgainstAHeldPawn, ItIsOneOfBlacksPawns)
{
    // The low pawns White can take, times ten, and those of them without a resource.
    const auto lowCaptures = [](const TChessboard& b) {
        unsigned char a, c, nearAway, nearest, low, capLow, helpless;
        b.AreBlackPawnsAttackedAndCapturable(a, c, nearAway, nearest, low, capLow, helpless, nullptr, 0);
        return capLow * 10 + helpless;
    };
    const THeldPawnCase cases[] = {
        {"the white king takes it", "7k/8/8/8/8/2p5/3K4/8 w - - 0 1", "c3",
         [](const TChessboard& b) { return (int)b.CanWhiteKingCapturePawnNotFurtherTo((char)Square("c3")); }, 1, 1},
        {"an undefended pawn far from its king", "7k/8/8/p7/8/8/8/7K w - - 0 1", "a5",
         [](const TChessboard& b) {
             TCustomSetOfSquares<64> set{};
             return (int)b.FillUndefendedBlackPawns<true>(set, nullptr);
         },
         7 * 16 + 11, 7 * 16 + 11},
        {"the promotable pawn near its king", "8/8/8/8/8/3k4/1p6/7K w - - 0 1", "b2",
         [](const TChessboard& b) { return (int)(unsigned char)b.GetPromotableBlackPawnNearBlackKing(); },
         Square("b2"), Square("b2")},
        {"the king's distance to it", "8/8/8/8/8/3k4/1p6/7K w - - 0 1", "b2",
         [](const TChessboard& b) { return (int)b.BlackKingsDistanceToBlackPawnBeforePromo(); }, 2, 2},
        {"the king near its advanced pawn", "8/8/8/8/8/3k4/2p5/7K w - - 0 1", "c2",
         [](const TChessboard& b) { return (int)b.IsBlackKingNearAdvancedBlackPawn(); }, 1, 1},
        {"attacked by the rook", "7k/8/8/8/8/8/1p4R1/7K w - - 0 1", "b2",
         [](const TChessboard& b) {
             unsigned char a, c, nearAway, nearest, low, capLow, helpless;
             b.AreBlackPawnsAttackedAndCapturable(a, c, nearAway, nearest, low, capLow, helpless, nullptr, 0);
             return (int)a;
         },
         1, 1},
        // b1 is safe from the rook and the bishop, but only a plain pawn steps there.
        {"a low pawn's step out of the attack", "7K/8/7k/8/3B4/8/1p4R1/8 w - - 0 1", "b2",
         lowCaptures,
         10, 11},
        // d4 is pinned by the c3 bishop it can take, and from c3 it guards b2: b2 has a defender.
        {"a pawn diagonally in front of its king takes the pinner to guard a low pawn",
         "1R6/8/8/4k3/3p4/2B5/1p6/7K w - - 0 1", "d4",
         lowCaptures,
         10, 10},
    };
    ExpectPlainAndHeldAnswers(cases);
}

}  // namespace
