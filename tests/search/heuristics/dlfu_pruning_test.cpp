// Pruning the list of blocked black figures by maintainability: entries whose blockade White
// cannot keep are taken off, the lone extra rook that the strict edge rule holds is dropped,
// and a candidate list is pruned without touching the node.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "chess/search/heuristics/special_heuristics.h"
#include "chess/search/threads/thread_info.h"
#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::TPosition;
using B = TChessboard;

// Lists the figures on the squares, from the root.
void List(TPosition& p, std::vector<const char*> squares)
{
    p.node.m_nSpecialHeuristics |= B::SH_DONTLETFIGUREUNBLOCK;
    p.info.m_nDLFUCount = (uint8_t)squares.size();
    for (int i = 0; i < 8; ++i) {
        const unsigned char sq = i < (int)squares.size() ? Sq(squares[i]) : (unsigned char)255;
        p.node.m_arDLFUSquares[i] = p.info.m_arDLFUSquares[i] = p.info.m_arDLFUOrigSquares[i] = sq;
    }
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
}

std::vector<unsigned char> Listed(const TPosition& p)
{
    return std::vector<unsigned char>(p.info.m_arDLFUSquares, p.info.m_arDLFUSquares + p.info.m_nDLFUCount);
}

std::vector<unsigned char> DlfuSquares(std::vector<const char*> names)
{
    std::vector<unsigned char> out;
    for (const char* n : names) out.push_back(Sq(n));
    return out;
}

// Black's rooks and queen's knight on their first rank against a white rook: White's rook
// keeps the a8 rook and the b8 knight in, while the g8 knight and the h8 rook get out at once.
const char* kFigures = "rn2k1nr/8/8/8/8/8/8/R3K3 w - - 0 1";
// A bishop walled in behind its pawn and a knight boxed in beside its king.
const char* kWalledIn = "b5nk/1p4pp/1P6/8/8/8/8/R3K3 w - - 0 1";

// Every entry or a single one: the unmaintainable ones go, the rest move down with their
// root squares, and the rule goes off with the last entry.
TEST(BlockedFigurePruning, UnmaintainableEntriesAreRemoved)
{
    struct TCase {
        const char* name;
        const char* fen;
        std::vector<const char*> listed;
        signed char index;
        unsigned char removed;
        std::vector<const char*> left;
    } const cases[] = {
        {"all entries, one bad", kFigures, {"g8", "b8"}, -1, 1, {"b8"}},
        {"all entries, all bad", kFigures, {"g8", "h8"}, -1, 2, {}},
        {"all entries, none bad", kWalledIn, {"a8", "g8"}, -1, 0, {"a8", "g8"}},
        {"one entry, bad", kFigures, {"g8", "b8", "a8"}, 0, 1, {"b8", "a8"}},
        {"one entry, kept", kFigures, {"b8", "g8", "a8"}, 0, 0, {"b8", "g8", "a8"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 25);
        List(p, c.listed);
        EXPECT_EQ(p.node.RemoveDLFUIfNotMaintainable<true>(c.index, nullptr), c.removed);
        const std::vector<unsigned char> left = DlfuSquares(c.left);
        EXPECT_EQ(Listed(p), left);
        EXPECT_EQ(std::vector<unsigned char>(p.node.m_arDLFUSquares, p.node.m_arDLFUSquares + left.size()), left);
        EXPECT_EQ(std::vector<unsigned char>(p.info.m_arDLFUOrigSquares, p.info.m_arDLFUOrigSquares + left.size()),
                  left);
        for (size_t i = left.size(); i < c.listed.size(); ++i) EXPECT_EQ(p.node.m_arDLFUSquares[i], 255);
        EXPECT_EQ((p.node.m_nSpecialHeuristics & B::SH_DONTLETFIGUREUNBLOCK) != 0, !left.empty());
        EXPECT_EQ(p.node.m_nHeuristicsParams, p.node.CalcHeuristicsParams<false>());
    }
    TPosition p(kFigures, 25);
    p.info.m_nDLFUCount = 0;
    EXPECT_EQ(p.node.RemoveDLFUIfNotMaintainable<true>(-1, nullptr), 0);
}

// The lone extra rook is dropped when the strict edge rule holds its king, whose flight
// squares all lie off the edge, and every black figure is listed.
TEST(BlockedFigurePruning, LoneExtraRookOfTheStrictEdge)
{
    struct TCase {
        const char* name;
        const char* fen;
        unsigned char index;
        std::vector<const char*> additional;
        bool strict;
        bool removed;
    } const cases[] = {
        {"the rook", "3rkn2/8/8/8/8/8/8/K7 w - - 0 1", 0, {"d8"}, true, true},
        {"the knight's entry", "3rkn2/8/8/8/8/8/8/K7 w - - 0 1", 1, {"d8"}, true, false},
        {"two extra figures", "3rkn2/8/8/8/8/8/8/K7 w - - 0 1", 0, {"d8", "f8"}, true, false},
        {"edge not strict", "3rkn2/8/8/8/8/8/8/K7 w - - 0 1", 0, {"d8"}, false, false},
        {"a flight on the edge", "3rk1n1/8/8/8/8/8/8/K7 w - - 0 1", 0, {"d8"}, true, false},
        {"a bishop extra", "3bkn2/8/8/8/8/8/8/K7 w - - 0 1", 0, {"d8"}, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 25);
        const unsigned char knight = p.node.m_arBoard[Sq("f8")] ? Sq("f8") : Sq("g8");
        List(p, {"d8", knight == Sq("f8") ? "f8" : "g8"});
        p.node.m_nSpecialHeuristics |= B::SH_KEEPKINGONTHEEDGE;
        p.info.m_bKeepKingOnEdgeStrict = c.strict;
        p.info.m_setAdditionalDLFU.Clear();
        for (const char* sq : c.additional) p.info.m_setAdditionalDLFU.Insert(Sq(sq));
        EXPECT_EQ(p.node.RemoveDLFUIfSpecialCase(c.index), c.removed);
        EXPECT_EQ(p.info.m_nDLFUCount, c.removed ? 1 : 2);
        if (c.removed) {
            EXPECT_EQ(p.node.m_arDLFUSquares[0], knight);
        }
    }
    // The walk over every entry counts the special case too: with a probe cache that finds every
    // list maintainable, only the special case removes the rook.
    auto strictEdgeWithTheRookExtra = [](TPosition& p) {
        List(p, {"d8", "f8"});
        p.node.m_nSpecialHeuristics |= B::SH_KEEPKINGONTHEEDGE;
        p.info.m_bKeepKingOnEdgeStrict = 1;
        p.info.m_setAdditionalDLFU.Clear();
        p.info.m_setAdditionalDLFU.Insert(Sq("d8"));
    };
    TMaintainabilityCache cache;
    {
        TPosition p("3rkn2/8/8/8/8/8/8/K7 w - - 0 1", 25);
        strictEdgeWithTheRookExtra(p);
        p.node.RemoveDLFUIfNotMaintainable<true>(-1, &cache);
        ASSERT_FALSE(cache.m_map.empty());
        for (auto& entry : cache.m_map) entry.second = {false, 255};
    }
    TPosition p("3rkn2/8/8/8/8/8/8/K7 w - - 0 1", 25);
    strictEdgeWithTheRookExtra(p);
    EXPECT_EQ(p.node.RemoveDLFUIfNotMaintainable<true>(-1, &cache), 1);
    EXPECT_EQ(Listed(p), DlfuSquares({"f8"}));
}

// A candidate list is pruned in place; the node's list, words and root squares are left as
// they were.
TEST(BlockedFigurePruning, CandidateListPrunedWithoutTouchingTheNode)
{
    struct TCase {
        const char* name;
        const char* fen;
        std::vector<const char*> candidates;
        std::vector<const char*> left;
    } const cases[] = {
        {"a bad figure", kFigures, {"g8", "b8"}, {"b8"}},
        {"two bad figures", kFigures, {"g8", "h8", "a8"}, {"a8"}},
        {"a single candidate", kFigures, {"g8"}, {"g8"}},
        {"a rook and a knight kept together", kFigures, {"a8", "b8"}, {"a8", "b8"}},
        {"nothing bad", kWalledIn, {"a8", "g8"}, {"a8", "g8"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 25);
        List(p, {"h8"});
        p.info.m_arDLFUOrigSquares[0] = Sq("h7");
        const TChessboard before = p.node;
        const uint8_t count = p.info.m_nDLFUCount;
        unsigned char squares[8];
        std::memset(squares, 255, 8);
        for (size_t i = 0; i < c.candidates.size(); ++i) squares[i] = Sq(c.candidates[i]);
        unsigned char n = (unsigned char)c.candidates.size();
        p.node.TryRemoveNonMaintainableDLFU(squares, n, nullptr);
        EXPECT_EQ(std::vector<unsigned char>(squares, squares + n), DlfuSquares(c.left));
        for (int i = n; i < (int)c.candidates.size(); ++i) EXPECT_EQ(squares[i], 255);
        EXPECT_EQ(p.node.m_nSpecialHeuristics, before.m_nSpecialHeuristics);
        EXPECT_EQ(p.node.m_nHeuristicsParams, before.m_nHeuristicsParams);
        EXPECT_EQ(std::memcmp(p.node.m_arDLFUSquares, before.m_arDLFUSquares, 8), 0);
        EXPECT_EQ(p.info.m_nDLFUCount, count);
        EXPECT_EQ(p.info.m_arDLFUSquares[0], Sq("h8"));
        EXPECT_EQ(p.info.m_arDLFUOrigSquares[0], Sq("h7"));
    }
}

// A rook and a lighter figure that White can keep blocked one at a time but not together: the
// lighter one goes. The probe cache remembers the pair's probe as doubtful; each figure alone
// holds. The pairs are asked only when no figure goes by itself: the h8 rook gets out at once,
// judged from its own square also when it is probed alone from the third place of the list.
TEST(BlockedFigurePruning, PairThatCannotBeKeptTogetherLosesTheLighterFigure)
{
    struct TCase {
        const char* name;
        std::vector<const char*> candidates;
        unsigned char pairMask;
        std::vector<const char*> left;
    } const cases[] = {
        {"rook and knight only together", {"a8", "b8"}, 0x3, {"a8"}},
        {"knight and rook, the knight first", {"b8", "a8"}, 0x3, {"a8"}},
        {"a free rook goes before the pair", {"a8", "b8", "h8"}, 0x3, {"a8", "b8"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMaintainabilityCache cache;
        {
            TPosition p(kFigures, 25);
            List(p, c.candidates);
            p.node.DoDLFUsLookMaintainable(c.pairMask, 0, &cache);
            ASSERT_EQ(cache.m_map.size(), 1u);
            cache.m_map.begin()->second = {true, 255};
        }
        TPosition p(kFigures, 25);
        List(p, {"h8"});
        unsigned char squares[8];
        std::memset(squares, 255, 8);
        for (size_t i = 0; i < c.candidates.size(); ++i) squares[i] = Sq(c.candidates[i]);
        unsigned char n = (unsigned char)c.candidates.size();
        p.node.TryRemoveNonMaintainableDLFU(squares, n, &cache);
        EXPECT_EQ(std::vector<unsigned char>(squares, squares + n), DlfuSquares(c.left));
    }
}

}  // namespace
