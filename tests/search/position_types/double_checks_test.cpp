// White's double checks that leave the black king at most two flight squares.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::TPosition;

// The qualifying moves as "from-to" texts, sorted.
std::string Found(TPosition& p, bool followUp)
{
    TMove out[64];
    const unsigned char n = followUp ? p.node.CanWhiteDoubleCheckExt<3, 3>(out)
                                      : p.node.CanWhiteDoubleCheckExt<3, 0>(out);
    std::set<std::string> moves;
    for (int i = 0; i < n; ++i) {
        std::string move;
        for (const unsigned char s : {out[i].from, out[i].to}) move += std::string{char('a' + (s & 7)), char('1' + (s >> 3))};
        moves.insert(move);
    }
    std::string text;
    for (const std::string& move : moves) text += (text.empty() ? "" : " ") + move;
    return text;
}

TEST(DoubleChecks, KnightUncoversTheRookAndBoxesTheKing)
{
    struct TCase {
        const char* fen;
        const char* moves;  // <3, 0>
    } const cases[] = {
        // Black's pawns take d7 and f7: both knight checks leave the king d8 and f8 at most.
        {"4k3/3p1p2/8/8/4N3/8/8/4R1K1 w - - 0 1", "e4d6 e4f6"},
        // Without them the king keeps three flight squares after either check.
        {"4k3/8/8/8/4N3/8/8/4R1K1 w - - 0 1", ""},
        // From e5 no knight move checks the king: nothing but single checks.
        {"4k3/3p1p2/8/4N3/8/8/8/4R1K1 w - - 0 1", ""},
        // A queen behind the knight does the same as the rook.
        {"4k3/3p1p2/8/8/4N3/8/8/4Q1K1 w - - 0 1", "e4d6 e4f6"},
        // The knight pinned against its own king by the bishop on b7 may not leave the diagonal.
        {"4k3/1b1p1p2/8/8/4N3/8/8/4R2K w - - 0 1", ""},
        {"4k3/3p1p2/8/8/4N3/8/8/4R2K w - - 0 1", "e4d6 e4f6"},
        // A bishop on the king's file counts only on a square of the king's colour.
        {"3nkn2/8/8/8/4B3/8/8/4R1K1 w - - 0 1", "e4c6 e4g6"},
        {"3nkn2/8/8/4B3/8/8/8/4R1K1 w - - 0 1", ""},
        // Knights and pawns only: no line piece to uncover.
        {"4k3/3p1p2/8/8/4N3/8/8/4N1K1 w - - 0 1", ""},
        // White in double check answers 0 at once.
        {"4k3/3p1p2/8/8/4N3/8/6r1/4R1Kb w - - 0 1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 5);
        EXPECT_EQ(Found(p, false), c.moves);
        EXPECT_EQ((p.node.CanWhiteDoubleCheckExt<3, 0>(nullptr)), *c.moves ? 1 : 0);
    }
}

// After Nf6+ the king keeps g7 and g6, but from g6 it would find room again: the follow-up
// test rejects the check that the plain test accepts.
TEST(DoubleChecks, FollowUpLooksAtTheKingsEscapes)
{
    TPosition p("8/7k/K7/6pN/8/8/8/7R w - - 0 1", 5);
    EXPECT_EQ(Found(p, false), "h5f6");
    EXPECT_EQ(Found(p, true), "");
    EXPECT_EQ((p.node.CanWhiteDoubleCheckExt<3, 3>(nullptr)), 0);
    TPosition boxed("4k3/3p1p2/8/8/4N3/8/8/4R1K1 w - - 0 1", 5);
    EXPECT_EQ(Found(boxed, true), "e4d6 e4f6");
}

// The figure list and the walk from the king find the same candidates.
TEST(DoubleChecks, FigureListAndRaysAgree)
{
    for (const char* fen : {"4k3/3p1p2/8/8/4N3/8/8/4Q1K1 w - - 0 1", "3nkn2/8/8/8/4B3/8/8/4R1K1 w - - 0 1",
                            "4k3/3p1p2/8/8/4N3/8/8/4R1K1 w - - 0 1"}) {
        SCOPED_TRACE(fen);
        TPosition p(fen, 5);
        ASSERT_TRUE(p.node.m_bWhiteFigureSquaresValid);
        const std::string withList = Found(p, false);
        p.node.m_bWhiteFigureSquaresValid = 0;
        EXPECT_EQ(Found(p, false), withList);
    }
}
}  // namespace
