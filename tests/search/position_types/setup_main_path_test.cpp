// The automatic set-up's main path (more than seven men): the choices by material, the late
// choices that read the root's reply counts and the closing adjustments.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "chess/search/threads/thread_info.h"
#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::TPosition;
using B = TChessboard;
using TCounts = std::map<int, std::vector<TMove>>;

// Keys of a reply-count map, one move each.
TCounts Counts(std::initializer_list<int> keys)
{
    TCounts counts;
    for (const int key : keys) counts[key].push_back(TMove{});
    return counts;
}

// An empty map ends the set-up after the reply counts are read: the problem's hard-coded
// heuristics and the parameters word are set, the global-register flag is not kept.
TEST(SetUpMainPath, EmptyReplyCountMapEndsTheSetUpEarly)
{
    TPosition p("7k/5pp1/8/8/8/8/5PPP/4R1K1 w - - 0 1", 9);
    p.node.m_wState = 0x0800;
    const uint16_t early = p.node.GetPositionType(0, TCounts{});
    EXPECT_EQ(early & 0x0800, 0);
    EXPECT_EQ(p.node.m_nHeuristicsParams, p.node.CalcHeuristicsParams<false>());
    TPosition q("7k/5pp1/8/8/8/8/5PPP/4R1K1 w - - 0 1", 9);
    q.node.m_wState = 0x0800;
    EXPECT_NE(q.node.GetPositionType(0, Counts({10})) & 0x0800, 0);
}

// Flag 0x0001: some root moves have at most a fifth of the largest reply count.
TEST(SetUpMainPath, FewRepliesFlagCountsUpToAFifthOfTheLargestKey)
{
    struct TCase {
        std::initializer_list<int> keys;
        bool flag;
    } const cases[] = {
        {{0, 4}, true},    // 4 / 5 = 0: key 0 counts
        {{1, 4}, false},   // key 1 does not
        {{2, 10}, true},   // 10 / 5 = 2: keys 0 to 2
        {{3, 10}, false},
    };
    for (const auto& c : cases) {
        TPosition p("7k/5pp1/8/8/8/8/5PPP/4R1K1 w - - 0 1", 9);
        EXPECT_EQ((p.node.GetPositionType(0, Counts(c.keys)) & 0x0001) != 0, c.flag);
    }
}

// A lone white queen against a rook, alone or with minor pieces: the edge heuristics give
// way to captures, one step more per black minor piece.
TEST(SetUpMainPath, QueenAgainstRookRelaxesTheEdgeOnCaptures)
{
    struct TCase {
        const char* fen;
        int relax;
    } const cases[] = {
        {"4k3/ppppr3/8/8/8/8/8/3QK3 w - - 0 1", 1},
        {"4k3/ppppr1b1/8/8/8/8/8/3QK3 w - - 0 1", 2},
        {"4k3/ppppr1bn/8/8/8/8/8/3QK3 w - - 0 1", 3},
        {"q3k3/ppppr1b1/8/8/8/8/8/3QK3 w - - 0 1", 0},  // a black queen too
        {"4k3/ppppr3/8/8/8/8/8/R2QK3 w - - 0 1", 0},    // a white rook beside the queen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        p.node.GetPositionType(0, Counts({10}));
        EXPECT_EQ(p.info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES], c.relax);
    }
}

// A lone free black queen, no other black figure and no white rook or queen: the edge gives
// way to captures, also when the user gave the list of figures kept blocked, so that no
// analysis counted the blocked ones.
TEST(SetUpMainPath, LoneFreeBlackQueenRelaxesTheEdgeAlsoWithTheUsersBlockedList)
{
    for (const bool usersList : {false, true}) {
        SCOPED_TRACE(usersList);
        TPosition p("k7/pp6/8/8/8/8/5PPP/qN3BK1 w - - 0 1", 9);
        if (usersList) {
            p.info.m_nDLFUCount = 1;
            p.info.m_arDLFUSquares[0] = (unsigned char)Sq("b7");
        }
        p.node.GetPositionType(0, Counts({10}));
        EXPECT_TRUE(p.node.m_nSpecialHeuristics & (B::SH_KEEPKINGONTHEEDGE | B::SH_KEEPKINGWITHINEXTEDGE));
        EXPECT_EQ(p.info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES], 1);
        EXPECT_EQ(p.info.m_arEdgeParams[RELAX_EXT_EDGE_ONLY], 0);
    }
}

// The forced-mate pass is chosen only with at least 11 plies left.
TEST(SetUpMainPath, NoForcedMatePassBelowElevenPlies)
{
    const char* fen = "6bk/6pp/8/8/8/8/PPP5/KBBNN3 w - - 0 1";
    TPosition shallow(fen, 9);
    shallow.node.GetPositionType(0, Counts({10}));
    EXPECT_FALSE(shallow.node.m_nSpecialHeuristics & B::SH_FINDFORCEDMATE);
    TPosition deep(fen, 13);
    deep.node.GetPositionType(0, Counts({10}));
    EXPECT_TRUE(deep.node.m_nSpecialHeuristics & B::SH_FINDFORCEDMATE);
}

// Single-coloured bishops against an edge pawn keep the king near its corner, the farther
// from it the farther it stands.
TEST(SetUpMainPath, BishopsAgainstAnEdgePawnBoundTheKingsDistanceFromTheCorner)
{
    struct TCase {
        const char* king;
        int distance;
    } const cases[] = {{"h8", 1}, {"g8", 2}, {"f8", 3}, {"g7", 3}, {"e8", 3}, {"e7", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.king);
        std::string rank8 = "8", rank7 = "p7";
        const int file = c.king[0] - 'a';
        const std::string row = std::string(file ? std::to_string(file) : "") + "k" + (file < 7 ? std::to_string(7 - file) : "");
        if (c.king[1] == '8') rank8 = row;
        else rank7 = "p" + std::string(file > 1 ? std::to_string(file - 1) : "") + "k" + (file < 7 ? std::to_string(7 - file) : "");
        TPosition p(rank8 + "/" + rank7 + "/p7/8/8/8/8/1BKB1B1B w - - 0 1", 9);
        p.node.GetPositionType(0, Counts({10}));
        EXPECT_EQ(p.info.m_cKingNearCornerDistance, c.distance);
        EXPECT_TRUE(p.node.m_nSpecialHeuristics & B::SH_KEEPKINGNEARCORNER);
        EXPECT_FALSE(p.node.m_nSpecialHeuristics & B::SH_KEEPKINGONTHEEDGE);
    }
}
}  // namespace

namespace {

// Bishops of one colour against the pawns of an edge file: the king is kept near its corner,
// one square for a king in the corner, two next to it, three for a distance sum of 2 or 3,
// the sum plus one beyond.
TEST(SetUpMainPath, SingleColouredBishopsKeepTheKingNearItsCorner)
{
    struct TCase {
        const char* fen;
        int dist;
    } const cases[] = {
        {"7k/p7/p7/p7/p7/3B4/8/KB6 w - - 0 1", 1},
        {"6k1/p7/p7/p7/p7/3B4/8/KB6 w - - 0 1", 2},
        {"8/p5k1/p7/p7/p7/3B4/8/KB6 w - - 0 1", 3},
        {"8/p4k2/p7/p7/p7/3B4/8/KB6 w - - 0 1", 3},
        {"8/p7/p4k2/p7/p7/3B4/8/KB6 w - - 0 1", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        ASSERT_TRUE(p.node.IsSingleColoredBishopsVsEdgePawnPosType());
        p.node.GetPositionType(0, Counts({10}));
        EXPECT_EQ(p.info.m_cKingNearCornerDistance, c.dist);
        EXPECT_TRUE(p.node.m_nSpecialHeuristics & B::SH_KEEPKINGNEARCORNER);
    }
}

}  // namespace
