// The fastest return to the zugzwang main square and the forced capture of Black's only rook.
#include <gtest/gtest.h>

#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::Play;
using short_mate_support::TPosition;

bool SameMove(const TMove& a, const TMove& b) { return a.from == b.from && a.to == b.to && a.promotion == b.promotion; }

TEST(FastestReturnToZugzwang, KingBackOnTheMainSquareWithBlackInZugzwang)
{
    // After Kf7 the black king has no step and the h-pawn only walks down; from g6 the black
    // king would have g8.
    struct TCase {
        const char* name;
        signed char mainSquare;
        bool found;
    } const cases[] = {
        {"the main square f7", (signed char)Sq("f7"), true},
        {"the main square g6", (signed char)Sq("g6"), false},
        {"no main square", -1, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p("7k/7p/5K2/8/8/8/8/8 w - - 0 1", 7);
        p.info.m_cLastZugzwangSquare = c.mainSquare;
        p.info.m_moveZugzwangReturn = TMove{0, 0, 0, 0};
        EXPECT_EQ((p.node.FindFastestReturnToZugzwang<true, false, false>(1)), c.found);
        if (c.found) {
            EXPECT_TRUE(SameMove(p.info.m_moveZugzwangReturn, TMove{Sq("f6"), Sq("f7"), 0, 0}));
        }
    }
}

TEST(FastestReturnToZugzwang, MateInOneSucceedsWithoutStoringAMove)
{
    const TMove marker{Sq("b2"), Sq("b3"), 0, 0};
    for (signed char mainSquare : {(signed char)Sq("a1"), (signed char)-1}) {
        TPosition p("7k/8/6K1/8/8/8/8/R7 w - - 0 1", 7);
        p.info.m_cLastZugzwangSquare = mainSquare;
        p.info.m_moveZugzwangReturn = marker;
        EXPECT_EQ((p.node.FindFastestReturnToZugzwang<true, false, false>(2)), mainSquare >= 0);
        EXPECT_EQ((p.node.FindFastestReturnToZugzwang<true, true, false>(2)), mainSquare >= 0);
        EXPECT_EQ((p.node.FindFastestReturnToZugzwang<true, false, true>(4)), mainSquare >= 0);
        EXPECT_TRUE(SameMove(p.info.m_moveZugzwangReturn, marker));
    }
}

// White's king has come back to c6, the main square; Black's only move is Kb8-a8. A black move
// is harmless when White then mates in one, or in two starting with a check: here only the
// quiet Kc6-b6 mates in two (Rh7-h8 next), so the return does not hold Black.
TEST(ReturnToZugzwang, AMateInTwoCountsOnlyWhenItStartsWithACheck)
{
    TPosition p("1k6/7R/3KB3/8/8/8/8/8 w - - 0 1", 5);
    p.info.m_cLastZugzwangSquare = (signed char)Sq("c6");
    TChessboard local, replyLocal;
    TChessboard* node = p.node.MakeChildCopy(local);
    TMove back{Sq("d6"), Sq("c6"), 0, 0};
    ASSERT_TRUE((node->MakeWhiteMove<0, false, false>(back)));
    TChessboard* reply = node->MakeChildCopy(replyLocal);
    TMove only{Sq("b8"), Sq("a8"), 0, 0};
    ASSERT_EQ((reply->MakeBlackMove<0, false, false>(only, false)), 1);
    ASSERT_FALSE((reply->FindMoveThatMates<0, 0, true>()));
    ASSERT_TRUE((reply->__FindMoveThatMatesInTwoMoves<0, 0, 0, false>()));
    ASSERT_FALSE((reply->__FindMoveThatMatesInTwoMoves<0, 1, 0, false>()));
    EXPECT_FALSE(node->IsReturnToZugzwang());
}

// Two white queens against a black pawn on b2: b2-b1=Q loses the new queen to the bishop on d3,
// and the knight's recapture on b1 does not bring Black level with two queens, so the position
// counts as good as the return. A queen that stays on b1 would match them.
TEST(ReturnToZugzwang, TwoQueensCountUnlessBlackPromotesAQueenThatStays)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool equivalent;
    } const cases[] = {
        {"the new queen falls, the knight takes back", "k7/8/8/7Q/8/3B3Q/1p1n4/7K w - - 0 1", true},
        {"nothing covers b1", "k7/8/8/7Q/8/7Q/1p1n4/7K w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 5);
        EXPECT_EQ(Play(p.node, "Qh5-h4").IsReturnToZugzwangEquivalent(), c.equivalent);
    }
}

TEST(ForceCaptureBlackRook, ChecksAndThreatsThatWinTheRook)
{
    struct TCase {
        const char* name;
        const char* fen;
        uint16_t n;
        bool forced;
    } const cases[] = {
        {"no black rook left", "6k1/8/8/8/8/8/8/2KQ4 w - - 0 1", 1, true},
        {"a black queen", "q5k1/8/8/8/8/8/8/2KQ4 w - - 0 1", 1, false},
        {"two black rooks", "r5kr/8/8/8/8/8/8/2KQ4 w - - 0 1", 1, false},
        {"the rook out of reach at once", "r5k1/8/8/8/8/8/8/2KQ4 w - - 0 1", 1, false},
        // Qd5+ forks the king on g8 and the rook on a8.
        {"a forking check", "r5k1/8/8/8/8/8/8/2KQ4 w - - 0 1", 2, true},
        {"no white queen", "r5k1/8/8/8/8/8/8/2KR4 w - - 0 1", 2, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 7);
        p.info.m_cLastZugzwangSquare = (signed char)Sq("d5");
        p.info.m_moveZugzwangReturn = TMove{0, 0, 0, 0};
        EXPECT_EQ(p.node.FindForceCaptureBlackRook<true>(c.n), c.forced);
        if (c.forced && c.n == 2) {
            EXPECT_TRUE(SameMove(p.info.m_moveZugzwangReturn, TMove{Sq("d1"), Sq("d5"), 0, 0}));
        }
    }
}

TEST(FastestReturnToZugzwang, WhiteRankingKeepsEveryLegalMoveInFront)
{
    // The rook on a2 takes b2, c2 and d2 from the white king.
    TPosition p("r5k1/8/8/8/8/8/r7/2KQ4 w - - 0 1", 7);
    TMove moves[256];
    unsigned char n = 0;
    for (unsigned char sq = 0; sq < 64; ++sq)
        if (p.node.m_arBoard[sq] & WHITE) n += p.node.FindMoves4WhiteByIndex<false, false>(sq, moves + n);
    TMove legal[256];
    const int expected = LegalMoves(p.node, legal);
    const unsigned char count = p.node.SortWhiteMovesFFRTZ(moves, n);
    ASSERT_EQ(count, expected);
    ASSERT_LT(count, n);
    for (unsigned char i = 0; i < n; ++i) EXPECT_EQ(moves[i].ranking == 127, i >= count) << i;
    for (unsigned char i = 1; i < count; ++i) EXPECT_LE(moves[i - 1].ranking, moves[i].ranking);
}

}  // namespace
