// Finding the black figures to keep blocked, switching the blocked-figure rule on for a node
// from the thread's list and its candidates, pruning knights from a list, and the small tests
// of which squares keep a listed figure shut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"
#include "chess/search/threads/thread_info.h"

namespace {

using B = TChessboard;

std::string ListText(const unsigned char* list, int n)
{
    return SquaresText(list, n);
}

TEST(BlockedFigureAnalysis, NoBlackFiguresGiveAnEmptyList)
{
    TLineOfPlay line("8/pp6/8/8/8/8/8/K6k w - - 0 1");
    unsigned char list[8];
    std::memset(list, 0xAB, sizeof list);
    EXPECT_EQ(line.Root().FindBlockedBlackFigures(list, true), 0);
    for (unsigned char s : list) EXPECT_EQ(s, 0);
    const TThreadInfo& info = line.Root().GetThreadInfo();
    EXPECT_EQ(info.m_bRootBlockedAnalysis, 1);
    EXPECT_EQ(info.m_setBlockedSquares.m_nCount, 0);
    EXPECT_EQ(info.m_nRootUnblockedBlackFigures, 0);
}

TEST(BlockedFigureAnalysis, WalledInBackRankAndTheRootCounts)
{
    // The back rank is shut by its own pawns; the two knights on the seventh rank can jump.
    TLineOfPlay line("rbbqkbbr/pnpppnpp/8/8/8/8/8/7K w - - 0 1");
    TChessboard& root = line.Root();
    unsigned char list[8];
    const unsigned char n = Intact(root, [&] { return root.FindBlockedBlackFigures(list, false); });
    EXPECT_EQ(ListText(list, n), "a8 b8 c8 d8 f8 g8 h8");
    const TThreadInfo& info = root.GetThreadInfo();
    EXPECT_EQ(info.m_arBlockedBlackFigures[0], 1);  // queens
    EXPECT_EQ(info.m_arBlockedBlackFigures[1], 2);  // rooks
    EXPECT_EQ(info.m_arBlockedBlackFigures[2], 4);  // bishops
    EXPECT_EQ(info.m_arBlockedBlackFigures[3], 0);  // knights
    EXPECT_EQ(info.m_nRootBlockedBlackFigures, 7);
    EXPECT_EQ(info.m_nRootUnblockedBlackFigures, 2);
    EXPECT_EQ(info.m_setBlockedSquares.m_nCount, 7);
    EXPECT_EQ(info.m_setAdditionalDLFU.m_nCount, 0);

    // Below the root the analysis answers again but leaves the root's counts alone.
    ASSERT_TRUE(line.Play("Kh1-g1"));
    ASSERT_TRUE(line.Play("-"));
    TChessboard& below = line.Node();
    EXPECT_EQ(below.FindBlockedBlackFigures(list, false), 7);
    EXPECT_EQ(info.m_setBlockedSquares.m_nCount, 7);
    EXPECT_EQ(info.m_nRootUnblockedBlackFigures, 2);
}

// The root's analysis feeds the kept list; one ply later White has taken the kept rook on a8.
// The count follows the capture at once: the taken rook is gone, the one on h8 is still shut in.
TEST(BlockedFigureAnalysis, ACapturedKeptRookLeavesTheUnblockedCountAtOnce)
{
    TLineOfPlay line("rbbqkbbr/pnpppnpp/1N6/8/8/8/8/7K w - - 0 1");
    TChessboard& root = line.Root();
    unsigned char list[8];
    const unsigned char n = root.FindBlockedBlackFigures(list, false);
    ASSERT_EQ(ListText(list, n), "a8 b8 c8 d8 f8 g8 h8");
    EXPECT_EQ(root.GetThreadInfo().m_arBlockedBlackFigures[1], 2);
    SetBlockedFigureList(root, {"a8", "b8", "c8", "d8", "f8", "g8", "h8"});
    EXPECT_EQ(root.GetUnblockedBlackRooks(), 0);
    EXPECT_EQ(root.GetUnblockedBlackFigures(), 2);  // the two knights

    ASSERT_TRUE(line.Play(Square("b6"), Square("a8")));
    ASSERT_FALSE(line.Node().IsWhiteToMove());
    EXPECT_EQ(line.Node().m_arPieceCount[TChessboard::PC_BR], 1);
    EXPECT_EQ(line.Node().GetUnblockedBlackRooks(), 0);
    EXPECT_EQ(line.Node().GetUnblockedBlackMajorFigures(), 0);
    EXPECT_EQ(line.Node().GetUnblockedBlackFigures(), 2);
}

// With the d4 rook free the candidate rules leave the shut-in a8 rook off the list (no blocked
// rook or queen stands beside it), yet the root counts it blocked. The tests that ask which
// black figures are blocked must see it too: the squares blocked for Black at the root, and the
// counters one ply below, with nothing moved near it. An analysis below the root (the reply
// counting runs one) must leave the root's blocked figures as they were.
TEST(BlockedFigureAnalysis, AShutInRookLeftOffTheListStaysBlockedBelowTheRoot)
{
    TLineOfPlay line("rbbqkbb1/pnpppnpp/1N6/8/3r4/8/8/7K w - - 0 1");
    TChessboard& root = line.Root();
    unsigned char list[8];
    const unsigned char n = root.FindBlockedBlackFigures(list, false);
    ASSERT_EQ(ListText(list, n), "b8 c8 d8");
    const TThreadInfo& info = root.GetThreadInfo();
    EXPECT_EQ(info.m_arBlockedBlackFigures[1], 1);
    const TCustomSetOfSquares<16> rootBlocked = info.m_setBlockedSquares;
    EXPECT_TRUE(rootBlocked.Contains(Square("a8")));
    SetBlockedFigureList(root, {"b8", "c8", "d8"});
    EXPECT_EQ(root.GetUnblockedBlackRooks(), 1);
    // The squares blocked for Black are the root's blocked figures, listed or not.
    EXPECT_TRUE(root.IsSquareBlocked4Black((char)Square("a8")));
    EXPECT_FALSE(root.IsSquareBlocked4Black((char)Square("d4")));

    ASSERT_TRUE(line.Play("Kh1-g1"));
    EXPECT_EQ(line.Node().GetUnblockedBlackRooks(), 1);
    EXPECT_EQ(line.Node().GetUnblockedBlackMajorFigures(), 1);
    EXPECT_TRUE(line.Node().CanBlackPawnUnblockBlackFigure());  // a7-a6 lets the rook out

    ASSERT_TRUE(line.Play("Rd4-d5"));
    ASSERT_TRUE(line.Play(Square("b6"), Square("a8")));
    EXPECT_EQ(line.Node().GetUnblockedBlackRooks(), 1);  // the a8 rook is gone, the d5 one is free
    line.Node().FindBlockedBlackFigures(list, false);
    EXPECT_EQ(SquaresText(info.m_setBlockedSquares.m_arSquares, info.m_setBlockedSquares.m_nCount),
              SquaresText(rootBlocked.m_arSquares, rootBlocked.m_nCount));
}

// Black in check: a pawn that could step aside still frees the blocked figure next to it,
// although its push does not answer the check.
TEST(BlockedFigureAnalysis, APawnInCheckStillUnblocksItsNeighbour)
{
    TLineOfPlay line("rn2k3/p7/8/8/8/8/6K1/7R w - - 0 1");
    TChessboard& root = line.Root();
    unsigned char list[8];
    root.FindBlockedBlackFigures(list, false);
    ASSERT_TRUE(root.GetThreadInfo().m_setBlockedSquares.Contains(Square("a8")));
    SetBlockedFigureList(root, {"a8"});
    ASSERT_TRUE(line.Play("Rh1-e1"));
    ASSERT_NE(line.Node().m_chBlackKingChecker, NO_SQUARE);
    EXPECT_TRUE(line.Node().CanBlackPawnUnblockBlackFigure());  // a7-a6
}

// A black pawn held by the no-advance mark frees the blocked rook beside it by a capture,
// never by a push, and it does so whether or not a plain pawn stands elsewhere on the board.
TEST(BlockedFigureAnalysis, AHeldPawnUnblocksOnlyByACapture)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool held, expected;
    } const cases[] = {
        {"a plain pawn pushes", "rn2k3/p7/8/8/8/8/6K1/8 b - - 0 1", false, true},
        {"a held pawn does not push", "rn2k3/p7/8/8/8/8/6K1/8 b - - 0 1", true, false},
        {"a held pawn captures, no other pawn", "rn2k3/p7/1P6/8/8/8/6K1/8 b - - 0 1", true, true},
        {"a held pawn captures, a plain pawn elsewhere", "rn2k3/p6p/1P6/8/8/8/6K1/8 b - - 0 1",
         true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        TChessboard& root = line.Root();
        if (c.held) root = HoldBlackPawn(root, "a7");
        TThreadInfo& info = root.GetThreadInfo();
        info.m_setBlockedSquares.Clear();
        info.m_setBlockedSquares.Insert((unsigned char)Square("a8"));
        SetBlockedFigureList(root, {"a8"});
        EXPECT_EQ(Intact(root, [&] { return root.CanBlackPawnUnblockBlackFigure(); }), c.expected);
    }
}

// The root counts White's blocked figures: the knight on a1 is not stuck, but both its jump
// squares are held by black pawns.
TEST(BlockedFigureAnalysis, TheRootCountsWhitesBlockedFigures)
{
    TLineOfPlay line("k7/pp6/8/8/2p5/3p4/8/N6K w - - 0 1");
    unsigned char list[8];
    line.Root().FindBlockedBlackFigures(list, false);
    EXPECT_EQ(line.Root().GetThreadInfo().m_nBlockedWhiteFigures, 1);
}

// A bishop beside its king in the corner with one square to go, next to the king: blocked,
// unless the white king stands three steps from it, when only the king's approach decides.
TEST(BlockedFigureAnalysis, TheCornerBishopRuleGivesWayToTheKingsApproach)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool marked;
    } const cases[] = {
        {"the white king far away", "6bk/5p2/8/8/8/8/8/K7 w - - 0 1", true},
        {"the white king three steps away", "6bk/5p2/3K4/8/8/8/8/8 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        unsigned char list[8];
        const unsigned char n = line.Root().FindBlockedBlackFigures(list, false);
        EXPECT_EQ(line.Root().GetThreadInfo().m_setBlockedSquares.Contains(Square("g8")), c.marked)
            << ListText(list, n);
    }
}

// The rook on g8 is shut in and the knight on f8 stands in its way; every knight move lets
// Ng5-f7 mate, yet the knight can move, and as Black's only other figure it is not kept
// blocked. It stays recorded in the rook's way all the same, and so among the figures that
// depend on a blocked one. A pawn held by the no-advance mark on g7 also stands in the rook's
// way and cannot move, but it is a pawn, not a figure in anyone's way.
TEST(BlockedFigureAnalysis, AFigureInABlockedOnesWayThatCanMoveStaysRecorded)
{
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held pawn on g7" : "plain pawn on g7");
        TLineOfPlay line("5nrk/6pp/8/6N1/8/8/8/KQ6 w - - 0 1");
        TChessboard& root = line.Root();
        if (held) root = HoldBlackPawn(root, "g7");
        unsigned char list[8];
        const unsigned char n = root.FindBlockedBlackFigures(list, false);
        EXPECT_EQ(ListText(list, n), "g8");
        const TCustomSetOfSquares<23>& dependent = root.GetThreadInfo().m_setBlockedFiguresB;
        EXPECT_EQ(SquaresText(dependent.m_arSquares, dependent.m_nCount), "f8");
    }
}

TEST(BlockedFigureAnalysis, WhichSquaresAMarkedFigureWouldUse)
{
    const TChessboard b = NodeFromFen("7k/8/8/3n4/2b1r3/8/8/K7 w - - 0 1");
    bool marks[64] = {};
    marks[Square("d5")] = true;  // the knight
    struct TCase {
        const char* square;
        bool blocks;
    } const nextToKnight[] = {{"e4", false}, {"c4", false}, {"e3", true}, {"c3", true}, {"b6", true}};
    for (const TCase& c : nextToKnight) {
        SCOPED_TRACE(c.square);
        EXPECT_EQ(b.DoesItBlockAnother((char)(Square(c.square) & 7), (char)(Square(c.square) >> 3), marks),
                  c.blocks);
    }
    // A marked rook blocks by its lines, a marked bishop by its diagonals.
    bool rook[64] = {}, bishop[64] = {};
    rook[Square("e4")] = bishop[Square("c4")] = true;
    EXPECT_TRUE(b.DoesItBlockAnother(4, 4, rook));    // e5 above the rook
    EXPECT_FALSE(b.DoesItBlockAnother(3, 4, rook));   // d5 diagonal to it
    EXPECT_TRUE(b.DoesItBlockAnother(3, 4, bishop));  // d5 diagonal to the bishop
    EXPECT_FALSE(b.DoesItBlockAnother(2, 4, bishop)); // c5 above it

    // A marked piece at least as valuable that reaches the square in one step: the knight on
    // d5 reaches the bishop on e3 (3 against 3), not the rook on c3 (3 against 5).
    TChessboard jumps = NodeFromFen("7k/8/8/3n4/8/2r1b3/8/K7 w - - 0 1");
    bool knight[64] = {};
    knight[Square("d5")] = true;
    EXPECT_TRUE(jumps.IsAdjacentToBlockedFigure<1>((char)Square("e3"), knight));
    EXPECT_FALSE(jumps.IsAdjacentToBlockedFigure<1>((char)Square("c3"), knight));
    // A marked bishop next to the knight on d5: at least as valuable, diagonally next to it.
    bool bishop2[64] = {};
    bishop2[Square("c4")] = true;
    TChessboard m = b;
    EXPECT_TRUE(m.IsAdjacentToBlockedFigure<1>((char)Square("d5"), bishop2));
    EXPECT_FALSE(m.IsAdjacentToBlockedFigure<1>((char)Square("e4"), bishop2));
}

TEST(BlockedFigureAnalysis, PawnColumnBesideABlockedFigure)
{
    // Walking up from c2 the pawns c3 and c4 are looked at: c4 has a black rook beside it.
    EXPECT_TRUE(NodeFromFen("7k/8/8/8/2pr4/2p5/8/K7 w - - 0 1").BlackPawnHelpsBlockingBlackFigure((char)Square("c2")));
    // A black knight a jump away from c3.
    EXPECT_TRUE(NodeFromFen("7k/8/8/8/8/2p5/8/1n5K w - - 0 1").BlackPawnHelpsBlockingBlackFigure((char)Square("c2")));
    // A bishop on a line neighbour of the pawn does not help it.
    EXPECT_FALSE(NodeFromFen("7k/8/8/8/8/2pb4/8/K7 w - - 0 1").BlackPawnHelpsBlockingBlackFigure((char)Square("c2")));
    // No pawn right above: nothing to look at.
    EXPECT_FALSE(NodeFromFen("7k/8/8/8/2pr4/8/8/K7 w - - 0 1").BlackPawnHelpsBlockingBlackFigure((char)Square("c2")));
    // A pawn held by the no-advance mark stands in the column as a plain pawn does.
    EXPECT_TRUE(HoldBlackPawn(NodeFromFen("7k/8/8/8/2pr4/2p5/8/K7 w - - 0 1"), "c3")
                    .BlackPawnHelpsBlockingBlackFigure((char)Square("c2")));
}

TEST(BlockedFigureAnalysis, BishopDistancesStopWhereWhiteHolds)
{
    // The bishop on a8: b7 is safe, c6 is attacked by the pawn on b5 and gets a distance but
    // is not walked on from, so d5 and beyond stay unreached.
    const TChessboard b = NodeFromFen("b6k/8/8/1P6/8/8/8/K7 w - - 0 1");
    signed char distance[64];
    std::fill(distance, distance + 64, (signed char)-1);
    TCustomSetOfSquares<64> frontier{};
    frontier.Insert(Square("a8"));
    distance[Square("a8")] = 0;
    b.FillDistanceToReachForBlackBishop<1>(distance, frontier, (char)Square("a8"));
    EXPECT_EQ(distance[Square("b7")], 1);
    EXPECT_EQ(distance[Square("c6")], 1);
    EXPECT_EQ(distance[Square("d5")], 1);  // the walk itself runs on past c6
    EXPECT_EQ(distance[Square("a6")], 2);  // from b7, and held by the pawn too
    // d7 would be 2 from c6; it is reached only from c8 or e6.
    EXPECT_EQ(distance[Square("d7")], 3);
    EXPECT_EQ(frontier.Size(), 0);

    // A walk from a1 reaches the bishop's own square on c3 and goes on from there one step
    // later: d4 is two moves away.
    const TChessboard own = NodeFromFen("k7/8/8/8/8/2b5/8/7K w - - 0 1");
    std::fill(distance, distance + 64, (signed char)-1);
    frontier.Insert(Square("a1"));
    distance[Square("a1")] = 0;
    own.FillDistanceToReachForBlackBishop<1>(distance, frontier, (char)Square("c3"));
    EXPECT_EQ(distance[Square("c3")], 1);
    EXPECT_EQ(distance[Square("d4")], 2);
}

TEST(DontLetFigureUnblock, EmptyListLeavesTheRuleOff)
{
    TLineOfPlay line("r6k/8/8/8/8/8/8/K7 w - - 0 1");
    TChessboard& root = line.Root();
    root.GetThreadInfo().m_nDLFUCount = 0;
    root.GetThreadInfo().m_setAdditionalDLFU.Clear();
    std::memset(root.m_arDLFUSquares, 7, 8);
    root.ApplyDontLetFigureUnblock();
    EXPECT_FALSE(root.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK);
    for (unsigned char s : root.m_arDLFUSquares) EXPECT_EQ(s, 255);
    EXPECT_EQ(root.m_nHeuristicsParams, root.CalcHeuristicsParams<false>());
}

TEST(DontLetFigureUnblock, ListMirroredCandidatesAddedUpToEight)
{
    TLineOfPlay line("rnbqkbnr/pppppppp/8/8/8/8/8/4K3 w - - 0 1");
    TChessboard& root = line.Root();
    TThreadInfo& info = root.GetThreadInfo();
    SetBlockedFigureList(root, {"a8", "b8"});
    info.m_setAdditionalDLFU.Clear();
    root.ApplyDontLetFigureUnblock();
    EXPECT_TRUE(root.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK);
    EXPECT_EQ(ListText(root.m_arDLFUSquares, 2), "a8 b8");
    EXPECT_EQ(root.m_arDLFUSquares[2], 255);
    EXPECT_EQ(info.m_nDLFUMinorFigures, 1);
    EXPECT_EQ(info.m_bDLFUFromRoot, 1);
    EXPECT_EQ(root.m_nHeuristicsParams, root.CalcHeuristicsParams<false>());

    // Seven listed and three candidates (one already listed): the list fills to eight.
    SetBlockedFigureList(root, {"a8", "b8", "c8", "d8", "f8", "g8", "a7"});
    for (const char* s : {"b8", "h8", "b7", "c7"}) info.m_setAdditionalDLFU.Insert(Square(s));
    root.ApplyDontLetFigureUnblock();
    EXPECT_EQ(info.m_nDLFUCount, 8);
    EXPECT_EQ(root.m_arDLFUSquares[7], Square("h8"));
    EXPECT_EQ(info.m_arDLFUSquares[7], Square("h8"));
    EXPECT_EQ(info.m_arDLFUOrigSquares[7], Square("h8"));
    EXPECT_EQ(info.m_bDLFUInclPawns, 1);  // a7 is a pawn
}

// A single candidate that would leave Black no figure outside the list is added only when
// White cannot soon bring a new queen to bear, when the black king in a corner is in no danger
// from White's safe checks, or when Black has a pawn about to promote.
TEST(DontLetFigureUnblock, ASingleCandidateThatWouldListBlacksLastFigure)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* candidate;
        bool added;
    } const cases[] = {
        {"no white queen, no promotion", "nk6/ppp5/8/8/8/8/8/4K3 w - - 0 1", "a8", true},
        {"a white pawn promotes at once, king off the corner", "nk6/ppp1P3/8/8/8/8/8/4K3 w - - 0 1", "a8", false},
        {"a white pawn promotes at once, cornered king without flight", "kn6/pp2P3/8/8/8/8/8/4K3 w - - 0 1", "b8",
         true},
        {"cornered king without flight", "kn6/pp6/8/8/8/8/8/3QK3 w - - 0 1", "b8", true},
        {"cornered king without flight, though Nc7 checks safely", "kn6/pp6/8/3N4/8/8/8/3QK3 w - - 0 1", "b8", true},
        {"cornered king, White has no safe check", "k7/8/8/4n3/8/8/6PP/6KQ w - - 0 1", "e5", true},
        {"cornered king keeps a flight after every safe check", "k7/8/8/4n3/8/8/8/3QK3 w - - 0 1", "e5", true},
        {"a safe check takes the cornered king's last flight", "k7/8/1K6/8/7Q/8/8/4n3 w - - 0 1", "e1", false},
        {"the same with a black pawn about to promote", "k7/8/1K6/8/7Q/8/p7/4n3 w - - 0 1", "e1", true},
        {"king off the corner without flight", "nk6/ppp5/8/8/8/7Q/8/4K3 w - - 0 1", "a8", false},
        {"king off the corner, a black pawn about to promote", "nk6/ppp5/8/8/8/7Q/p7/4K3 w - - 0 1", "a8", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        TChessboard& root = line.Root();
        TThreadInfo& info = root.GetThreadInfo();
        info.m_nDLFUCount = 0;
        info.m_setAdditionalDLFU.Clear();
        info.m_setAdditionalDLFU.Insert(Square(c.candidate));
        root.ApplyDontLetFigureUnblock();
        EXPECT_EQ(info.m_nDLFUCount == 1, c.added);
        EXPECT_EQ(root.m_arDLFUSquares[0], c.added ? Square(c.candidate) : 255);
        EXPECT_EQ((root.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK) != 0, c.added);
    }
}

TEST(DontLetFigureUnblock, AFigureThatMovedIsTracedToItsRootSquare)
{
    TLineOfPlay line("r3k3/8/8/8/8/8/8/4K3 w - - 0 1");
    ASSERT_TRUE(line.Play("Ke1-d1"));
    ASSERT_TRUE(line.Play("Ra8-a5"));
    ASSERT_TRUE(line.Play("Kd1-e1"));
    ASSERT_TRUE(line.Play("Ra5-b5"));
    TChessboard& node = line.Node();
    TThreadInfo& info = node.GetThreadInfo();
    info.m_nDLFUCount = 0;
    info.m_setAdditionalDLFU.Clear();
    info.m_setAdditionalDLFU.Insert(Square("b5"));
    node.ApplyDontLetFigureUnblock();
    ASSERT_EQ(info.m_nDLFUCount, 1);
    EXPECT_EQ(info.m_arDLFUSquares[0], Square("b5"));
    EXPECT_EQ(info.m_arDLFUOrigSquares[0], Square("a8"));
    EXPECT_EQ(info.m_bDLFUFromRoot, 0);
    EXPECT_EQ(info.m_shDLFUDynamicStartPlies, node.m_nPliesLeft);
}

TEST(DontLetFigureUnblock, KnightsLeaveOneAtATimeFarthestFirst)
{
    TLineOfPlay line("n3k2n/8/8/8/8/8/8/n3K3 w - - 0 1");
    TChessboard& root = line.Root();
    TThreadInfo& info = root.GetThreadInfo();
    SetBlockedFigureList(root, {"a8", "h8", "a1"});
    unsigned char count = info.m_nDLFUCount;
    // a1 is farthest from the king on e8.
    root.RemoveKnightsFromDLFU<true>(info.m_arDLFUSquares, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(ListText(info.m_arDLFUSquares, 2), "a8 h8");
    EXPECT_EQ(root.m_arDLFUSquares[1], Square("h8"));
    // The freed last slot is 255 in the node and in both thread lists, as every unused slot.
    EXPECT_EQ(root.m_arDLFUSquares[2], 255);
    EXPECT_EQ(info.m_arDLFUSquares[2], 255);
    EXPECT_EQ(info.m_arDLFUOrigSquares[2], 255);
    // Then a8, four files from the king, before h8, three files from it.
    root.RemoveKnightsFromDLFU<true>(info.m_arDLFUSquares, count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(info.m_arDLFUSquares[0], Square("h8"));
    EXPECT_EQ(info.m_arDLFUOrigSquares[0], Square("h8"));
    // A list of the caller's own without knights stays as it is.
    unsigned char own[2] = {Square("e8"), Square("e1")};
    unsigned char n = 2;
    root.RemoveKnightsFromDLFU<true>(own, n);
    EXPECT_EQ(n, 2);
}

TEST(DontLetFigureUnblock, SquaresThatKeepAListedFigureShut)
{
    TLineOfPlay line("r3k2n/8/8/8/8/8/8/4K3 w - - 0 1");
    TChessboard& root = line.Root();
    SetBlockedFigureList(root, {"a8", "h8"});
    struct TCase {
        const char* square;
        bool blocks;
    } const cases[] = {
        {"a7", true},   // below the rook
        {"b8", true},   // beside it
        {"b7", false},  // diagonal to the rook
        {"g6", true},   // a knight's jump from h8
        {"g7", false},  // next to the knight
        {"a8", false},  // the listed square itself
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.square);
        EXPECT_EQ(root.DoesItBlockBlockedBlackFigure((char)Square(c.square)), c.blocks);
    }
}

}  // namespace
