// The position types White's ordering asks about a node (going for Black's pawns, the
// rook-and-pawn reduction, the queen against a pinned bishop) and the shared facts of one
// ordering call, worked out on first read.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/support/placement_board.h"
#include "chess/search/threads/thread_info.h"
#include "chess/search/white_ordering/white_ordering_facts.h"
#include "search/support/ordering_node.h"
#include "support/squares.h"

namespace {

using TNode = test_support::TOrderingNode;

TCustomSetOfSquares<23> FactSquares(std::initializer_list<const char*> names)
{
    TCustomSetOfSquares<23> set{};
    set.Clear();
    for (const char* name : names) set.Insert(Sq(name));
    return set;
}

TEST(PawnCaptureTypes, BlackWithOnlyPawnsAgainstFewWhiteFigures)
{
    struct TCase {
        const char* name;
        const char* placement;
        int mode0;       // IsCaptureBlackPawnsPosType(0)
        int freePawn;    // IsCaptureBlackPawnsPosType(-1)
        bool afterMove;  // IsCaptureBlackPawnsPosTypeAfterSomeMove
    } const cases[] = {
        // The king shut in on b1 beside its a2 pawn, b2 empty, the h2 pawn runs.
        {"queen, king shut in beside one pawn", "4K3/8/8/8/8/2Q5/p6p/1k6", 1, 1, false},
        {"queen, king shut in between two pawns", "4K3/8/8/8/8/2Q5/p1p4p/1k6", 0, 0, false},
        {"queen and rook are too much", "8/8/4k3/8/8/2p5/8/QR4K1", 0, 0, false},
        // A free white pawn turns the type into -1 when asked with a negative mode.
        {"rook against a running pawn", "8/8/4k3/8/8/2p5/8/R5K1", 1, 1, false},
        {"the same with a free white h-pawn", "8/8/4k3/8/7P/2p5/8/R5K1", 1, -1, false},
        // The rook takes the knight on a5 safely, and the rest is the type.
        {"a knight the rook can take", "8/8/8/n3k3/8/2p5/8/R5K1", 0, 0, true},
        {"a defended knight", "8/8/8/n7/1k6/2p5/8/R5K1", 0, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 19);
        EXPECT_EQ((int)t.node.IsCaptureBlackPawnsPosType(0), c.mode0);
        EXPECT_EQ((int)t.node.IsCaptureBlackPawnsPosType(-1), c.freePawn);
        EXPECT_EQ(t.node.IsCaptureBlackPawnsPosTypeAfterSomeMove(), c.afterMove);
    }
}

// Close to White's pawns, or with the kings two apart and two white figures at the king's
// field, the black king needs two free squares for the type; elsewhere one is enough. The a3
// pawn runs in every case.
TEST(PawnCaptureTypes, RoomTheBlackKingNeeds)
{
    struct TCase {
        const char* name;
        const char* placement;
        int type;
    } const cases[] = {
        {"three white pawns near the king, one free square", "6N1/8/1N1pkp2/8/3PPP2/p7/8/7K", 0},
        {"one of the pawns far away", "6N1/8/1N1pkp2/8/3PP2P/p7/8/7K", 1},
        {"kings two apart, pawn below, two knights", "6N1/8/1N1pk3/8/3PK3/p7/8/8", 0},
        {"the white king a step further back", "6N1/8/1N1pk3/8/3P4/p3K3/8/8", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 19);
        EXPECT_EQ((int)t.node.IsCaptureBlackPawnsPosType(0), c.type);
    }
}

TEST(PawnCaptureTypes, LoneRookAgainstTwoSecondRankPawns)
{
    struct TCase {
        const char* name;
        std::initializer_list<const char*> pawns;
        int file;
    } const cases[] = {
        {"b2 and f2: file d", {"b2", "f2"}, 3},
        {"b2 and g2 are five files apart", {"b2", "g2"}, 0},
        {"a further pawn beside b2's file", {"b2", "f2", "c3"}, 0},
        {"a further pawn on the fifth rank does not matter", {"b2", "f2", "c5"}, 3},
        {"a single pawn", {"b2"}, 0},
    };
    TNode t("4k3/8/8/2p5/8/2p5/1p3p2/R6K", 19);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((int)t.node.IsCaptureTwoAdvancedBlackPawnsWithRookPosType(FactSquares(c.pawns)),
                  c.file);
    }
    TNode high("4k3/8/8/8/8/8/1p3p2/3R3K", 19);
    EXPECT_EQ(
        (int)high.node.IsCaptureTwoAdvancedBlackPawnsWithRookPosType(FactSquares({"b2", "f2"})), 3);
    TNode raised("4k3/8/8/8/8/R7/1p3p2/7K", 19);
    EXPECT_EQ(
        (int)raised.node.IsCaptureTwoAdvancedBlackPawnsWithRookPosType(FactSquares({"b2", "f2"})),
        0);
    // A white pawn with no black pawn ahead of it on its own or a neighbouring file.
    TNode runner("4k3/8/8/8/7P/8/1p3p2/R6K", 19);
    EXPECT_EQ(
        (int)runner.node.IsCaptureTwoAdvancedBlackPawnsWithRookPosType(FactSquares({"b2", "f2"})),
        0);
}

TEST(PawnCaptureTypes, RookAndPawnAgainstSpreadSecondRankPawns)
{
    struct TCase {
        const char* name;
        const char* placement;
        bool check;
    } const cases[] = {
        {"a3 counts with c2", "4k3/8/8/8/7P/p7/2p5/R5K1", true},
        {"a4 does not", "4k3/8/8/p7/7P/8/2p5/R5K1", false},
        {"b2 and c2 are neighbours", "4k3/8/8/8/7P/8/1pp5/R5K1", false},
        {"the rook off the first rank", "4k3/8/8/8/7P/p7/R1p5/6K1", false},
        {"a pawn guards the rook", "4k3/8/8/8/7P/8/1p1p4/2R3K1", false},
        {"a second white pawn", "4k3/8/8/8/6PP/p7/2p5/R5K1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 19);
        EXPECT_EQ(t.node.ShouldCheckReductionToGlobReg_FreeWhitePawn(), c.check);
    }
}

// Black pawns held by the no-advance mark are black pawns to these types: they stand beside the
// shut-in king, face a white pawn, count among the rook's pawns and the spread second-rank
// pawns. Each case gives the answer with the pawn plain and with it held.
TEST(PawnCaptureTypes, PawnsHeldByTheNoAdvanceMark)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* held;
        int (*query)(TChessboard&);
        int answer;
    } const cases[] = {
        {"queen, king shut in beside a held pawn", "4K3/8/8/8/8/2Q5/p6p/1k6", "a2",
         [](TChessboard& n) { return (int)n.IsCaptureBlackPawnsPosType(0); }, 1},
        {"a held pawn faces the white pawn", "4k3/8/7p/8/7P/8/1p3p2/R6K", "h6",
         [](TChessboard& n) {
             return (int)n.IsCaptureTwoAdvancedBlackPawnsWithRookPosType(FactSquares({"b2", "f2"}));
         },
         3},
        {"a held a3 counts with c2", "4k3/8/8/8/7P/p7/2p5/R5K1", "a3",
         [](TChessboard& n) { return (int)n.ShouldCheckReductionToGlobReg_FreeWhitePawn(); }, 1},
        {"a held pawn makes the doubled pair", "8/8/3k4/8/8/1p6/1p3p2/1R5K", "b3",
         [](TChessboard& n) { return (int)n.IsWhiteRookVsBlackPawnsPosType(nullptr); }, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode plain(c.placement, 19);
        EXPECT_EQ(c.query(plain.node), c.answer) << "plain";
        TNode held(c.placement, 19);
        held.node = HoldBlackPawn(held.node, c.held);
        EXPECT_EQ(c.query(held.node), c.answer) << "held";
    }
}

TEST(QueenBishopZugzwang, ShapeAndStuckBlackForces)
{
    struct TCase {
        const char* name;
        const char* placement;
        bool shape;
        bool zugzwang;
    } const cases[] = {
        {"bishop pinned on a2, far h-pawn", "8/7p/8/8/Q7/8/b7/k1K5", true, true},
        {"the outer of two bishops can move", "8/8/8/Q7/b7/8/b7/k1K5", true, false},
        {"a pawn between queen and bishop", "8/8/8/Q7/8/p7/b7/k1K5", false, false},
        {"the nearest bishop not beside the king", "8/8/8/Q7/b7/8/8/k1K5", false, false},
        {"kings three apart", "8/8/8/Q7/8/8/b7/k2K4", false, false},
        {"a white pawn", "8/8/8/Q7/8/8/b6P/k1K5", false, false},
        {"a free pawn next to the queen's file", "8/8/8/1p6/Q7/8/b7/k1K5", true, false},
        {"a free pawn beside the white king's file", "8/3p4/8/8/Q7/8/b7/k1K5", true, false},
        {"a pawn held by the white king is passed over", "8/8/8/8/Q7/8/b1p5/k1K5", true, true},
        {"the black king can step to b1", "8/8/8/Q7/8/2K5/b7/k7", true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 19);
        const bool shape = t.node.IsWhiteQueenVsBlackBishopZugwangPosTypeBasicCheck();
        EXPECT_EQ(shape, c.shape);
        EXPECT_EQ(shape && t.node.InternalIsWhiteQueenVsBlackBishopZugwangPosType(), c.zugzwang);
    }
    // A pawn held by the no-advance mark is the lowest of its file and never steps: the pawn
    // behind it is stuck, and so is the held pawn.
    TNode held("8/1p6/8/1p6/Q7/8/b7/k1K5", 19);
    held.node = HoldBlackPawn(held.node, "b5");
    EXPECT_TRUE(held.node.InternalIsWhiteQueenVsBlackBishopZugwangPosType());
    // The queen right above the king gives check: Black to move.
    TNode check("7b/8/8/8/8/8/Q7/k1K5", 18);
    EXPECT_FALSE(check.node.IsWhiteQueenVsBlackBishopZugwangPosTypeBasicCheck());
}

}  // namespace

namespace {

TEST(WhiteOrderingFacts, FactsOfSmallPositions)
{
    constexpr unsigned char NONE = 255;
    struct TCase {
        const char* name;
        const char* placement;
        int whiteFigures, blackFigures;
        int queenType;
        bool queenWithoutPawns, queenAgainstPawns;
        int captureType;
        bool afterSomeMove, zugzwang, reduction;
        unsigned char advancedPawn, freeBlackPawn;
        bool stoppable;
        int kingsDistance, kingsWalk;
        unsigned char singleBlocker;
        std::initializer_list<const char*> blockingPawns;
        unsigned char threatened;
        int threatValue;
    } const cases[] = {
        {"queen against pawns", "4K3/8/8/8/8/2Q5/p6p/1k6", 1, 0, 1, true, true, 1, false, false,
         false, NONE, Sq("a2"), false, 7, 10, NONE, {}, NONE, 0},
        {"rook and free pawn against spread pawns", "4k3/8/8/8/7P/p7/2p5/R5K1", 1, 0, 0, false,
         false, -1, false, false, true, Sq("h4"), Sq("c2"), true, 7, 9, NONE, {}, NONE, 0},
        {"a knight the rook can take", "8/8/8/n3k3/8/2p5/8/R5K1", 1, 1, 0, false, false, 0, true,
         false, false, NONE, Sq("c3"), true, 4, 6, NONE, {}, NONE, 0},
        {"queen against a pinned bishop", "8/7p/8/8/Q7/8/b7/k1K5", 1, 1, 0, false, false, 0,
         false, true, false, NONE, NONE, false, 2, 2, NONE, {}, NONE, 0},
        {"a pawn blocked by an undefended pawn, a bishop en prise", "8/8/1p6/1P6/4B3/8/8/K3r1k1",
         1, 1, 0, false, false, 0, false, false, false, Sq("b5"), NONE, false, 6, 6, NONE,
         {"b6"}, Sq("e4"), 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 19);
        const TWhiteOrderingFacts facts(t.node);
        EXPECT_EQ(facts.WhiteFigures(), c.whiteFigures);
        EXPECT_EQ(facts.BlackFigures(), c.blackFigures);
        EXPECT_EQ((int)facts.QueenType(), c.queenType);
        EXPECT_EQ(facts.QueenWithoutPawns(), c.queenWithoutPawns);
        EXPECT_EQ(facts.QueenAgainstKingAndPawns(), c.queenAgainstPawns);
        EXPECT_EQ((int)facts.CaptureBlackPawnsType(), c.captureType);
        EXPECT_EQ(facts.CaptureBlackPawnsAfterSomeMove(), c.afterSomeMove);
        EXPECT_EQ(facts.QueenVsBishopZugzwang(), c.zugzwang);
        EXPECT_EQ(facts.ReductionCheck(), c.reduction);
        EXPECT_EQ(facts.MostAdvancedWhitePawn(), c.advancedPawn);
        EXPECT_EQ(facts.FreeBlackPawn(), c.freeBlackPawn);
        EXPECT_EQ(facts.FiguresStopFreeBlackPawn(), c.stoppable);
        EXPECT_EQ(facts.WhiteKing(), t.node.WhiteKingSquare());
        EXPECT_EQ(facts.KingsDistance(), c.kingsDistance);
        EXPECT_EQ(facts.KingsWalkingDistance(), c.kingsWalk);
        EXPECT_EQ(facts.SingleBlocker(), c.singleBlocker);
        const TCustomSetOfSquares<23>& blocking = facts.BlockingPawns();
        EXPECT_EQ(blocking.Size(), (int)c.blockingPawns.size());
        for (const char* pawn : c.blockingPawns) EXPECT_TRUE(blocking.Contains(Sq(pawn))) << pawn;
        EXPECT_EQ(facts.ThreatenedWhiteFigure(), c.threatened);
        EXPECT_EQ((int)facts.ThreatBefore(), c.threatValue);
    }
}

// The king approach: the white king's steps to the black king less two, counted only with 17
// or more plies to go.
TEST(WhiteOrderingFacts, KingApproach)
{
    struct TCase {
        const char* name;
        const char* placement;
        uint16_t plies;
        unsigned char approach;
    } const cases[] = {
        {"seven steps apart", "7k/8/8/8/8/8/8/K7", 19, 5},
        {"too few plies", "7k/8/8/8/8/8/8/K7", 15, 255},
        {"kings two apart", "7k/8/5K2/8/8/8/8/8", 19, 0},
        {"a rook on the diagonal makes the walk longer", "7k/8/8/8/8/8/1R6/K7", 19, 6},
        {"the king shut in by its own pieces", "7k/8/8/8/8/8/PP6/KB6", 19, 255},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, c.plies);
        EXPECT_EQ(TWhiteOrderingFacts(t.node).KingApproach(), c.approach);
    }
}

// A fact first read inside the move loop may try moves on the node's next stack slot, where
// the loop's child stands; the child must come back as it was. Facts are worked out once.
TEST(WhiteOrderingFacts, ReadingAFactKeepsTheLoopsChildAndIsDoneOnce)
{
    TNode t("8/8/8/n3k3/8/2p5/8/R5K1", 19);
    TChessboard local;
    TChessboard* child = t.node.MakeChildCopy(local);
    TMove move = test_support::SquareMove("g1", "h1");
    ASSERT_TRUE((child->MakeWhiteMove<0, false, false>(move)));
    unsigned char before[sizeof(TChessboard)];
    std::memcpy(before, static_cast<const void*>(child), sizeof before);

    const TWhiteOrderingFacts facts(t.node);
    EXPECT_TRUE(facts.CaptureBlackPawnsAfterSomeMove());
    EXPECT_EQ(std::memcmp(before, static_cast<const void*>(child), sizeof before), 0);

    // Once known, a fact keeps its value for the call.
    EXPECT_EQ(facts.FreeBlackPawn(), Sq("c3"));
    t.node.m_arBoard[Sq("c3")] = 0;
    EXPECT_EQ(facts.FreeBlackPawn(), Sq("c3"));
}

}  // namespace
