// The small tests the special heuristics run inside the search: the recording of the zugzwang
// main square, the bishop block in the zugzwang triangles (also as a refutation of the
// single-defence test), the exception a white promotion gives a promoted black queen, and the
// acceptance test of the almost-strict edge's quicker-capture probe.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "board/support/placement_board.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/thread_info.h"
#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::Play;
using short_mate_support::TPosition;
using B = TChessboard;

// A lone queen that lands three squares off the black king on its diagonal, with the black
// rook pinned next to the king and the square behind the rook empty, is the zugzwang main
// square, recorded once with the plies left; any missing condition records nothing.
TEST(ZugzwangMainSquare, RecordedForTheQueenHoldingTheRookOnTheDiagonal)
{
    struct TCase {
        const char* name;
        const char* fen;
        std::function<void(TPosition&)> set;
        bool recorded;
    };
    const auto none = [](TPosition&) {};
    const TCase cases[] = {
        {"queen e5, rook g7, king h8", "7k/6r1/7K/8/8/8/8/4Q3 w - - 0 1", none, true},
        {"Black takes the queen", "7k/6r1/3p3K/8/8/8/8/4Q3 w - - 0 1", none, false},
        {"a white rook besides the queen", "7k/6r1/7K/8/8/8/8/R3Q3 w - - 0 1", none, false},
        {"the rook not beside the king", "7k/8/5rPK/8/8/8/8/4Q3 w - - 0 1", none, false},
        {"the square behind the rook taken", "7k/6r1/5p1K/8/8/8/8/4Q3 w - - 0 1", none, false},
        {"kings three apart", "7k/6r1/8/7K/8/8/8/4Q3 w - - 0 1", none, false},
        {"blocked-pawns level running", "7k/6r1/7K/8/8/8/8/4Q3 w - - 0 1",
         [](TPosition& p) { p.node.m_nSpecialHeuristics |= B::SH_USEBLOCKBLACKPAWNSLEVEL; }, false},
        {"a square already recorded", "7k/6r1/7K/8/8/8/8/4Q3 w - - 0 1",
         [](TPosition& p) { p.info.m_cLastZugzwangSquare = (signed char)Sq("c3"); }, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        c.set(p);
        const signed char before = p.info.m_cLastZugzwangSquare;
        TChessboard& child = Play(p.node, "Qe1-e5");
        const unsigned char answer = child.TryFillLastZugzwangMainSquare();
        if (c.recorded) {
            EXPECT_EQ(answer, Sq("e5"));
            EXPECT_EQ(p.info.m_cLastZugzwangSquare, (signed char)Sq("e5"));
            EXPECT_EQ(p.info.m_shLastZugzwangPly, child.m_nPliesLeft);
        } else {
            EXPECT_EQ(p.info.m_cLastZugzwangSquare, before);
        }
    }
}

// After Kh5-g6+ (the queen on h3 uncovers its check) Black can go to g8 or block with the
// bishop on h4. With the zugzwang main square recorded the block is no defence: White checks
// safely and mates after every answer; without the record both replies stand.
TEST(ZugzwangMainSquare, BishopBlockRefutedByASafeCheckThatMates)
{
    TPosition p("3b3k/8/8/7K/P7/7Q/8/1r6 w - - 0 1", 9);
    TChessboard& black = Play(p.node, "Kh5-g6");
    for (bool recorded : {false, true}) {
        SCOPED_TRACE(recorded);
        p.info.m_cLastZugzwangSquare = recorded ? (signed char)Sq("d5") : -1;
        TChessboard& block = Play(black, "Bd8-h4");
        EXPECT_FALSE((block.FindMoveThatMates<0, 0, true>()));
        EXPECT_EQ(block.IsBlockByBishopInZugzwangTrianglesWithShortMate(), recorded);
        EXPECT_FALSE(Play(black, "Kh8-g8").IsBlockByBishopInZugzwangTrianglesWithShortMate());
        // The single-defence test at the levels that know no mate in two.
        TMove defence{};
        EXPECT_EQ((black.IsSingleDefence<0, -1, true>(defence, -1)), recorded ? 1 : 0);
        if (recorded) {
            EXPECT_EQ(p.Text(defence), "Kh8-g8");
        }
        EXPECT_EQ((black.IsSingleDefence<0, 0, true>(defence, -1)), recorded ? 1 : 0);
    }
    // One ply left: no mate can follow the check.
    p.info.m_cLastZugzwangSquare = (signed char)Sq("d5");
    TChessboard& block = Play(black, "Bd8-h4");
    block.m_nPliesLeft = 1;
    EXPECT_FALSE(block.IsBlockByBishopInZugzwangTrianglesWithShortMate());
}

// The promoted queen is excused by White's promotion chances except in queen-against-queen
// shapes with pawns where the black king has some room: one flight square while the white
// king is in check, two while the kings are more than three apart or White is in check, or
// more than two.
TEST(PromotedQueenRule, ExceptionForWhitePromotionChances)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool exception;
        const char* held = nullptr;  // a pawn held by the no-advance mark: Black's pawn too
    } const cases[] = {
        {"a white rook besides the queen", "k7/p6Q/8/8/8/8/8/K3R2q w - - 0 1", true},
        {"no black pawn", "k7/7Q/8/8/8/8/7q/K7 w - - 0 1", true},
        {"no flight square", "k7/p7/1Q6/8/8/8/7q/K7 w - - 0 1", true},
        {"one flight square", "k7/p6Q/8/8/8/8/7q/K7 w - - 0 1", true},
        {"one flight square, White in check", "k7/p6Q/8/8/8/8/8/K6q w - - 0 1", false},
        {"the same with the pawn held", "k7/p6Q/8/8/8/8/8/K6q w - - 0 1", false, "a7"},
        {"two flight squares, kings three apart", "k7/p7/8/1K6/8/7Q/8/7q w - - 0 1", true},
        {"two flight squares, kings four apart", "k7/p7/8/8/1K6/7Q/8/7q w - - 0 1", false},
        {"a lone pawn, kings far apart", "k7/p7/8/8/8/8/1P5q/K7 w - - 0 1", false},
        {"a roomy king", "8/8/8/4k3/8/8/p7/K2Q3q w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        if (c.held) p.node = HoldBlackPawn(p.node, c.held);
        EXPECT_EQ(p.node.CanBeExceptionFromDLPFMDueToWhitePromotion(), c.exception);
    }
}

// Black's promoted queen steps to c2 while White's pawn on a7 promotes at once: the king has
// two flight squares three squares from the white king, so the move is excused on the plain
// path. A promotion already sure at the root, or the strict path, leaves the question to the
// king's room, which makes the move a real defence.
TEST(PromotedQueenRule, WhitePromotionAtHandExcusesTheQueen)
{
    struct TCase {
        const char* name;
        bool sureAtRoot, strict, triggers;
    } const cases[] = {
        {"plain path", false, false, false},
        {"promotion sure at the root", true, false, true},
        {"strict path", false, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p("7k/P6p/8/8/4K3/8/8/2q5 w - - 0 1", 9);
        p.info.m_nRootUnblockedBlackFigures = 0;
        p.info.m_bRootWhitePromotionSure = c.sureAtRoot;
        p.info.m_bDontLetPromotedStrict = c.strict;
        TChessboard& node = Play(Play(p.node, "Ke4-e5"), "Qc1-c2");
        EXPECT_EQ(node.ShouldTriggerDontLetPromotedQueenMove(nullptr), c.triggers);
    }
}

// Black's queen steps to e4 against a king on the h-file with room to move. When White has
// just promoted a queen (on its last move or two moves before) and has a safe check with it,
// a quicker-mate search decides, and inside the doubtful search the move counts as no real
// defence at once; an old queen, a promotion sure at the root or a king off the edge leave
// the question to the series of safe checks, which finds no mate here. Black's a7 pawn keeps
// the new queen from counting as a promotion at hand that excuses the move; without it the
// queen does.
TEST(PromotedQueenRule, FreshWhiteQueenWithASafeCheck)
{
    struct TCase {
        const char* name;
        const char* fen;
        std::vector<const char*> line;
        bool nested, sureAtRoot, triggers;
    } const cases[] = {
        {"fresh queen, inside the doubtful search", "8/pP6/8/7k/8/8/4q3/K7 w - - 0 1",
         {"b7-b8Q", "Qe2-e4"}, true, false, false},
        {"fresh queen, outside it", "8/pP6/8/7k/8/8/4q3/K7 w - - 0 1", {"b7-b8Q", "Qe2-e4"}, false, false, true},
        {"promoted two moves before", "8/pP6/8/7k/8/8/4q3/K7 w - - 0 1",
         {"b7-b8Q", "Qe2-e3", "Ka1-a2", "Qe3-e4"}, true, false, false},
        {"promotion sure at the root", "8/pP6/8/7k/8/8/4q3/K7 w - - 0 1",
         {"b7-b8Q", "Qe2-e4"}, true, true, true},
        {"an old queen", "1Q6/p7/8/7k/8/8/4q3/K7 w - - 0 1", {"Ka1-b1", "Qe2-e4"}, true, false, true},
        {"the new queen itself the promotion at hand, Black without pawns", "8/1P6/8/7k/8/8/4q3/K7 w - - 0 1",
         {"b7-b8Q", "Qe2-e4"}, false, false, false},
        {"king off the edge", "8/pP6/8/6k1/8/8/4q3/K7 w - - 0 1", {"b7-b8Q", "Qe2-e4"}, true, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 11);
        p.info.m_nRootUnblockedBlackFigures = 0;
        p.info.m_bRootWhitePromotionSure = c.sureAtRoot;
        TChessboard* node = &p.node;
        for (const char* move : c.line) node = &Play(*node, move);
        p.info.m_nQuickerMateDoubtfulNesting = c.nested;
        EXPECT_EQ(node->ShouldTriggerDontLetPromotedQueenMove(nullptr), c.triggers);
        p.info.m_nQuickerMateDoubtfulNesting = 0;
    }
}

// The queen takes the rook on c3 that Black's bishop pins against the white king; the knight
// can take the queen back. The strict rule of the sweeping white rook marks the move for the
// capture and calls it no defence, as the plain rule does without a mark; the strict option of
// the heuristic itself leaves the capture of a pinned rook to the later tests.
TEST(PromotedQueenRule, CaptureOfAPinnedRookThatWhiteTakesBack)
{
    struct TCase {
        const char* name;
        bool strictFlag, sweepingRook;
        bool triggers, marked;
    } const cases[] = {
        {"plain path", false, false, false, false},
        {"strict for the sweeping rook", false, true, false, true},
        {"strict option", true, false, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p("2q4k/8/8/4b3/8/2R5/7P/K2N4 w - - 0 1", 9);
        p.info.m_bDontLetPromotedStrict = c.strictFlag;
        p.info.m_nOriginalSHWord = c.sweepingRook ? (uint32_t)B::SH_SWEEPINGWHITEROOK : 0u;
        TChessboard& node = Play(Play(p.node, "h2-h3"), "Qc8:c3");
        TMove move = node.m_lastMove;
        EXPECT_EQ(node.ShouldTriggerDontLetPromotedQueenMove(&move), c.triggers);
        EXPECT_EQ((move.promotion & 0x80) != 0, c.marked);
    }
}

// Black's queen steps to e8 with three plies left: White, not in check, mates in two only with
// a quiet rook move, while the strict path asks the mate in two among checks, king steps and
// captures. So the cornered king's queen move counts as a real defence.
TEST(PromotedQueenRule, StrictPathNearTheEndAsksOnlyForcingMatesInTwo)
{
    TPosition p("7k/1R6/8/3R3q/3R4/K7/8/8 w - - 0 1", 4);
    p.info.m_bDontLetPromotedStrict = 1;
    TChessboard& node = Play(p.node, "Qh5-e8");
    ASSERT_EQ(node.m_nPliesLeft, 3);
    EXPECT_TRUE((node.__FindMoveThatMatesInTwoMoves<-1, 0, 0, false>()));
    EXPECT_TRUE(node.ShouldTriggerDontLetPromotedQueenMove(nullptr));
}

// On the strict path a queen that steps where White takes it, without taking a heavy piece,
// is marked for the capture and is no real defence, even with the black king's room.
TEST(PromotedQueenRule, StrictPathMarksAQueenLeftEnPrise)
{
    TPosition p("8/1P6/8/7k/8/8/4q3/K7 w - - 0 1", 11);
    p.info.m_bDontLetPromotedStrict = 1;
    TChessboard& black = Play(p.node, "b7-b8Q");
    for (const char* reply : {"Qe2-e5", "Qe2-e4"}) {
        SCOPED_TRACE(reply);
        TChessboard& node = Play(black, reply);
        TMove move = node.m_lastMove;
        const bool enPrise = std::string(reply) == "Qe2-e5";
        EXPECT_EQ(node.ShouldTriggerDontLetPromotedQueenMove(&move), !enPrise);
        EXPECT_EQ((move.promotion & 0x80) != 0, enPrise);
    }
}

// After g6-g7+ the black king steps from h8 to h7, where it has no free square: the almost-strict
// edge rule starts from h8 now, with the node's plies. A white figure, or two flight squares
// apart at the root, leave the recorded start square as it was.
TEST(AlmostStrictEdge, StartSquareMovesWithTheCheckedKing)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool twoFlightSquares, moved;
    } const cases[] = {
        {"pawns only", "7k/5K2/6P1/6P1/8/8/8/8 w - - 0 1", false, true},
        {"two flight squares at the root", "7k/5K2/6P1/6P1/8/8/8/8 w - - 0 1", true, false},
        {"a white knight", "7k/5K2/6P1/6P1/8/8/8/N7 w - - 0 1", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        p.info.m_bTwoNonAdjacentFree = c.twoFlightSquares;
        p.info.m_cAlmostStrictSquare = 255;
        p.info.m_shAlmostStrictPly = 0;
        TChessboard& node = Play(Play(p.node, "g6-g7"), "Kh8-h7");
        EXPECT_EQ(node.TryChangeStartSquareForAlmostStrict(), c.moved);
        EXPECT_EQ(p.info.m_cAlmostStrictSquare, c.moved ? Sq("h8") : 255);
        EXPECT_EQ(p.info.m_shAlmostStrictPly, c.moved ? node.m_nPliesLeft : 0);
    }
}

// The acceptance test of the almost-strict edge's capture probe: three white figures bearing
// on the black king's field and no black figure able to move.
TEST(AlmostStrictEdge, AcceptanceTestOfTheCaptureProbe)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool good;
    } const cases[] = {
        {"rook, bishop and knight, no black figure", "7k/8/5N2/8/8/3B4/8/K5R1 w - - 0 1", true},
        {"only rook and bishop", "7k/8/8/8/8/3B4/8/K5R1 w - - 0 1", false},
        {"a free black rook", "7k/8/5N2/r7/8/3B4/8/K5R1 w - - 0 1", false},
        {"a shut-in black bishop", "6bk/5p1p/5N2/8/8/3B4/8/K5R1 w - - 0 1", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        EXPECT_EQ(B::IsPositionGoodForWhiteAfterAlmostStrict(&p.node), c.good);
    }
}

bool SentinelCaptureTest(TChessboard*) { return false; }

// Under the almost-strict edge a promotion by another black piece is doubtful unless White
// wins the new piece within three plies and keeps the king held: here the king takes the
// queen on b1 (or, after a capture, on c1) and rook, bishop and knight keep the field of the
// king on h8. A pawn held by the no-advance mark promotes by its capture as a plain pawn does.
// With fewer than five plies left the probe is not asked. The thread's acceptance test is back
// afterwards.
TEST(AlmostStrictEdge, PromotionWonBackByTheCaptureProbe)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* white;
        const char* promotion;
        bool held;
    } const cases[] = {
        {"a pawn's push", "7k/8/5N2/8/8/3B4/1p1K4/6R1 w - - 0 1", "Kd2-c2", "b2-b1Q", false},
        {"a pawn's capture", "7k/8/5N2/8/8/3B4/1p1K4/2N3R1 w - - 0 1", "Kd2-d1", "b2:c1Q", false},
        {"a held pawn's capture", "7k/8/5N2/8/8/3B4/1p1K4/2N3R1 w - - 0 1", "Kd2-d1", "b2:c1Q", true},
    };
    for (const TCase& c : cases) {
        for (int plies : {7, 5}) {
            SCOPED_TRACE(std::string(c.name) + ", plies " + std::to_string(plies));
            TPosition p(c.fen, plies, plies + 2);
            if (c.held) p.node = HoldBlackPawn(p.node, "b2");
            p.info.m_bKeepKingOnEdgeStrict = p.info.m_bKeepKingOnEdgeAlmostStrict = 1;
            p.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE;
            p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
            p.info.m_pfnQuickerCaptureTest = &SentinelCaptureTest;
            TChessboard& node = Play(Play(p.node, c.white), c.promotion);
            TMove reply = node.m_lastMove;
            EXPECT_EQ((node.IsMateDoubtful<true, false>(&reply)), plies == 7 ? 0 : 1);
            EXPECT_EQ(p.info.m_pfnQuickerCaptureTest, &SentinelCaptureTest);
        }
    }
}

// The doubtful search asks the pruning test only in the pass with special heuristics and only
// for the heuristics it judges, as the mate search does: a marked black reply that took a
// white figure is noted in White's next node only then.
TEST(DoubtfulSearch, PruningTestOnlyForTheJudgedHeuristics)
{
    struct TCase {
        const char* name;
        uint32_t word;
        unsigned char mode;
        bool noted;
    } const cases[] = {
        {"only not losing figures", B::SH_DONTLOSEANYFIGURES, 1, false},
        {"with the edge heuristic", B::SH_DONTLOSEANYFIGURES | B::SH_KEEPKINGONTHEEDGE, 1, true},
        {"the quick pass", B::SH_DONTLOSEANYFIGURES | B::SH_KEEPKINGONTHEEDGE, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p("k7/8/8/8/8/n7/7P/1N4K1 w - - 0 1", 5);
        p.node.m_nSpecialHeuristics = c.word;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        p.node.m_byMode = c.mode;
        TChessboard& white = Play(Play(p.node, "Kg1-h1"), "Na3:b1");
        white.m_lastMove.promotion |= 0x80;
        white.FindDoubtful_WhiteMoves(1);
        // Every White move here is legal; the last one tried stays in its stack slot.
        const TChessboard& child = white.m_pStack->m_pBoards[white.m_nPliesLeft];
        EXPECT_EQ(child.m_pParent, &white);
        EXPECT_EQ((child.m_wState2 & 0x2000) != 0, c.noted);
    }
}

// Throws an unwinding addressed far above at the first progress point (nine plies) reached
// while the strict edge fallback runs; progress points outside it pass.
void UnwindInsideTheStrictFallback(TChessboard* node, TChessboard*)
{
    if (node->m_nPliesLeft != 9) return;
    if (node->GetThreadInfo().m_nStrictFallbackNesting == 0) return;
    throw TDepthAndCode{99, 1};
}

// Nh4-f5+ drives the black king from g7 into the corner, where the knights and the pawn take
// every square: the strict edge is recommended with Black's single bishop and no white bishop
// or one of the other colour, and not with bishops of one colour, a rook, or the fallback off.
TEST(StrictEdgeFallback, RecommendedAfterTheKingsStepOntoTheEdge)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool enabled;
        bool recommended;
    } const cases[] = {
        {"knights and a pawn", "8/4N1k1/6P1/8/7N/8/b7/2K5 w - - 0 1", true, true},
        {"fallback off", "8/4N1k1/6P1/8/7N/8/b7/2K5 w - - 0 1", false, false},
        {"white bishop of the other colour", "8/4N1k1/6P1/8/7N/8/b7/2K1B3 w - - 0 1", true, true},
        {"white bishop of the same colour", "8/4N1k1/6P1/8/7N/8/b7/2KB4 w - - 0 1", true, false},
        {"white rook", "8/4N1k1/6P1/8/7N/8/b7/R1K5 w - - 0 1", true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 19);
        p.node.m_byMode = 1;
        p.info.m_bStrictFallbackAllowed = c.enabled;
        TChessboard& node = Play(Play(p.node, "Nh4-f5"), "Kg7-h8");
        EXPECT_EQ(node.IsDLKOOBStrictHeuristicsFallbackRecommended<false>(), c.recommended);
    }
}

// After White's next move the material test reads the node of the king's step: the strict
// edge is recommended when Black stepped into the corner with its bishop alone, and not when
// it stepped there with a knight as well, even though White's move took the knight.
TEST(StrictEdgeFallback, AfterWhitesMoveTheKingsStepDecides)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* white;
        bool recommended;
    } const cases[] = {
        {"bishop alone", "4K3/6k1/6P1/8/8/8/8/N1b5 w - - 0 1", "Ke8-f7", true},
        {"knight taken after the step", "4K3/5nk1/6P1/8/8/8/8/N1b5 w - - 0 1", "Ke8:f7", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 19);
        p.node.m_byMode = 1;
        p.info.m_bStrictFallbackAllowed = 1;
        TChessboard& white = Play(Play(p.node, "Na1-b3"), "Kg7-h8");
        EXPECT_EQ(Play(white, c.white).IsDLKOOBStrictHeuristicsFallbackRecommended<true>(), c.recommended);
    }
}

// The black king has just stepped from g7 into the corner; Ke8-f7 takes its last squares, so
// Black's replies are searched first with the strict edge heuristic. An unwinding to a
// position solved meanwhile that passes through that search leaves the thread's strict flag
// and its fallback count as they were.
TEST(StrictEdgeFallback, UnwindingPutsTheStrictFlagBack)
{
    TPosition p("4K3/6k1/6P1/8/8/8/8/N1b5 w - - 0 1", 19);
    p.node.m_byMode = 1;
    p.info.m_bStrictFallbackAllowed = 1;
    p.info.m_bKeepKingOnEdgeStrict = 0;
    TChessboard& white = Play(Play(p.node, "Na1-b3"), "Kg7-h8");
    ASSERT_TRUE(Play(white, "Ke8-f7").IsDLKOOBStrictHeuristicsFallbackRecommended<true>());
    auto* saved = TChessboard::ProgressCallback;
    TChessboard::ProgressCallback = UnwindInsideTheStrictFallback;
    bool unwound = false;
    try {
        white.FindMate_WhiteMoves<false, 0, false>(false);
    } catch (const TDepthAndCode& pair) {
        unwound = pair.first == 99;
    }
    TChessboard::ProgressCallback = saved;
    EXPECT_TRUE(unwound);
    EXPECT_EQ(p.info.m_bKeepKingOnEdgeStrict, 0);
    EXPECT_EQ(p.info.m_nStrictFallbackNesting, 0);
}

}  // namespace
