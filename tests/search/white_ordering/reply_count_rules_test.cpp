// The last rules of a move's value in the reply-count pass, each on a small fixture: the value
// a the earlier rules left goes in, the rule's change comes out.

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/thread_info.h"
#include "chess/search/white_ordering/reply_count_impl.h"
#include "chess/search/white_ordering/white_ordering_facts.h"
#include "search/support/ordering_node.h"
#include "support/squares.h"

namespace {

using test_support::SquareMove;
using TNode = test_support::TOrderingNode;
using B = TChessboard;

struct TRuleInput {
    TChessboard& node;
    TChessboard::THowManyAnswersInfo& rec;
    TReplyCountFacts& facts;
    TReplyCountCall& call;
    TCountVerdict& verdict;
};
using TSetUp = std::function<void(TRuleInput&)>;

enum class ERules { Lines, Threats };

// The value `a` after the rule group for `move` on the placement (White to move, 13 plies
// left); `before` changes the node before its facts are taken, `setUp` the inputs after.
int Value(ERules group, const char* placement, TMove move, int a, uint32_t heuristics,
          const TSetUp& before = nullptr, const TSetUp& setUp = nullptr)
{
    TNode t(placement, 13);
    t.node.m_nSpecialHeuristics = heuristics;
    TChessboard::THowManyAnswersInfo rec(move);
    TReplyCountFacts f;
    TReplyCountCall call;
    TCountVerdict verdict;
    TRuleInput in{t.node, rec, f, call, verdict};
    if (before) before(in);
    const TWhiteOrderingFacts facts(t.node);
    f = ReplyCountFacts(t.node, &move, 1, facts);
    TChessboard local;
    TChessboard* after = t.node.MakeChildCopy(local);
    TMove made = move;
    const bool legal = after->MakeWhiteMove<0, false, false>(made);
    EXPECT_TRUE(legal);
    rec.m_pAfterMove = after;
    if (setUp) setUp(in);
    if (group == ERules::Lines) {
        ApplyLineRules(t.node, move, rec, a, verdict.figures, verdict.pawns, f, facts);
    } else {
        const bool kept = ApplyThreatRules(t.node, move, rec, a, f, facts, call, verdict);
        EXPECT_TRUE(kept);
    }
    return a;
}

TMove PromotionMove(const char* from, const char* to, unsigned char type)
{
    TMove move = SquareMove(from, to);
    move.promotion = type;
    return move;
}

// The two rooks' lines beside the black king a2: b3 closes the first rank from b1, and the file
// line needs a second rook, here b5 closing the a-file from a5. With only h5 beside it no rook
// is left for the a-file: b3 cannot close both lines.
TEST(ReplyCountRules, TwoRookLinesNeedTwoRooks)
{
    const struct {
        const char* placement;
        bool status;
    } cases[] = {
        {"7K/8/4n3/1R6/8/1R6/k7/7B", true},
        {"7K/8/4n3/7R/8/1R6/k7/7B", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placement);
        TNode t(c.placement, 13);
        TReplyCountFacts f;
        EXPECT_EQ(ReadTwoRookStatus(t.node, f), c.status);
        if (c.status) {
            EXPECT_EQ(f.hLine, 0);
            EXPECT_EQ(f.vLine, 0);
        }
    }
}

TEST(ReplyCountRules, LinesOfRooksPawnsAndTheWatchedDiagonal)
{
    const auto blockedPawns = [](TRuleInput& in) { in.node.m_wState |= 0x4000; };
    const auto watch = [](const char* square) {
        return [square](TRuleInput& in) {
            in.node.GetThreadInfo().m_cMainDiagonalSquare =
                (unsigned char)((square[0] - 'a') + 8 * (square[1] - '1'));
        };
    };
    struct TCase {
        const char* name;
        const char* placement;
        TMove move;
        int a;
        uint32_t heuristics;
        TSetUp before;
        int expected;
    } const cases[] = {
        // Two rooks at the extended edge: the king on h5, far rooks on a1 and c2.
        {"rook_comes_near_the_king", "8/8/8/7k/8/8/2R5/R6K", SquareMove("a1", "a5"), 6,
         B::SH_KEEPKINGWITHINEXTEDGE, nullptr, 12},
        {"rooks_joined_far_away", "8/8/8/7k/8/8/2R5/R6K", SquareMove("c2", "c1"), 6,
         B::SH_KEEPKINGWITHINEXTEDGE, nullptr, 3},
        {"no_edge_rule", "8/8/8/7k/8/8/2R5/R6K", SquareMove("a1", "a5"), 6, 0, nullptr, 6},
        // Blocked black pawns: an underpromotion halves the value, a queen keeps it.
        {"rook_promotion", "k7/4P3/8/8/8/8/8/7K", PromotionMove("e7", "e8", PT_ROOK), 9, 0,
         blockedPawns, 4},
        {"queen_promotion", "k7/4P3/8/8/8/8/8/7K", PromotionMove("e7", "e8", PT_QUEEN), 9, 0,
         blockedPawns, 9},
        // The bishop on c6 watched on its diagonal with the king on a8: the knight leaving e4
        // frees e4, f3, g2 and h1 (room 2 -> 6); a knight onto e4 takes four squares away.
        {"diagonal_opened", "k7/8/2b5/8/4N3/8/8/6K1", SquareMove("e4", "g3"), 5,
         B::SH_DONTLEAVEMAINDIAGONAL, watch("c6"), 4 + 244},
        {"diagonal_closed", "k7/8/2b5/6N1/8/8/8/6K1", SquareMove("g5", "e4"), 5,
         B::SH_DONTLEAVEMAINDIAGONAL, watch("c6"), 2},
        {"diagonal_unchanged", "k7/8/2b5/8/4N3/8/8/6K1", SquareMove("g1", "g2"), 5,
         B::SH_DONTLEAVEMAINDIAGONAL, watch("c6"), 14},
        {"watched_piece_taken", "k7/8/8/3b4/5N2/8/8/1R4K1", SquareMove("f4", "d5"), 5,
         B::SH_DONTLEAVEMAINDIAGONAL, watch("d5"), 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Value(ERules::Lines, c.placement, c.move, c.a, c.heuristics, c.before), c.expected);
    }
}

TEST(ReplyCountRules, ThreatsMultipliersHighwayAndCheckOuts)
{
    const auto deepCheckFailed = [](TRuleInput& in) {
        in.verdict.deepKnown = true;
        in.verdict.deepCheck = false;
    };
    const auto multipliers = [](TRuleInput& in) {
        in.rec.m_bQueenChaserImproved = true;
        in.rec.m_cEscapingBlockedFigures = 2;
    };
    const auto highway = [](TRuleInput& in) {
        in.node.m_wState2 |= 0x4000;
        in.call.highwaySquare = 10;  // c2
    };
    const auto noHighwaySquare = [](TRuleInput& in) {
        in.node.m_wState2 |= 0x4000;
        in.call.highwaySquare = -1;
    };
    const auto checkOut = [](TRuleInput& in) {
        in.facts.checkOut[0] = SquareMove("c1", "c7");
        in.facts.checkOutCount = 1;
    };
    struct TCase {
        const char* name;
        const char* placement;
        TMove move;
        int a;
        TSetUp setUp;
        int expected;
    } const cases[] = {
        {"nothing_applies", "k7/8/1K6/8/8/8/8/2R5", SquareMove("c1", "c2"), 5, nullptr, 5},
        {"failed_deep_check", "k7/8/1K6/8/8/8/8/2R5", SquareMove("c1", "c2"), 5, deepCheckFailed, 12},
        {"failed_deep_check_negative", "k7/8/1K6/8/8/8/8/2R5", SquareMove("c1", "c2"), -3, deepCheckFailed, -8},
        {"multipliers", "k7/8/1K6/8/8/8/8/2R5", SquareMove("c1", "c2"), 5, multipliers, 30},
        {"king_onto_the_highway", "k7/8/8/8/8/8/8/2R1K3", SquareMove("e1", "d2"), 5, highway, 6},
        {"king_steps_onto_its_square", "k7/8/8/8/8/8/8/1KR5", SquareMove("b1", "c2"), 5, highway, 0},
        {"no_highway_square_quiet", "k7/8/8/8/8/8/8/1KR5", SquareMove("c1", "c2"), 5, noHighwaySquare, 10},
        {"listed_check_out", "k7/8/1K6/8/8/8/8/2R5", SquareMove("c1", "c7"), 5, checkOut, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Value(ERules::Threats, c.placement, c.move, c.a, 0, nullptr, c.setUp), c.expected);
    }
}

// Ra1xa5 among Black's many pawns opens both of the rook's lines (the first rank was shut by
// the king, the a-file by the twice defended bishop) and walks into the king's zone: the value
// is halved unless the count found the taken bishop blocked and meaningless, which it asks only
// while Black keeps figure answers.
TEST(ReplyCountRules, RookOntoAFreerLine)
{
    const auto manyPawns = [](TRuleInput& in) { in.node.m_wState |= 0x20; };
    const auto foundBlocked = [](TRuleInput& in) { in.verdict.blockedCapture = true; };
    const char* placement = "7r/5ppp/1p6/bk6/1p6/8/8/R3K3";
    EXPECT_EQ(Value(ERules::Threats, placement, SquareMove("a1", "a5"), 8, 0, manyPawns), 4);
    EXPECT_EQ(Value(ERules::Threats, placement, SquareMove("a1", "a5"), 8, 0, manyPawns, foundBlocked), 8);
}

// A pawn's double step beside the piece that gives Black's last answer, while the move is
// forcing: halved when the pawn beside the origin has its two squares in front free once the
// answer is played. The pawn d4 that takes e3 en passant frees d4 and leaves d3 empty; the same
// pawn stepping to d3 stands in front of the pawn d2 instead; without the pawn d2 nothing.
TEST(ReplyCountRules, PawnDoubleStepBesideTheAnswer)
{
    const auto answer = [](const char* to) {
        return [to](TRuleInput& in) {
            in.verdict.forcing = true;
            in.rec.m_lastAnswer = SquareMove("d4", to);  // from d4, beside e4
        };
    };
    EXPECT_EQ(Value(ERules::Threats, "k7/8/8/8/3p4/8/3PP3/7K", SquareMove("e2", "e4"), 8, 0, nullptr, answer("e3")), 4);
    EXPECT_EQ(Value(ERules::Threats, "k7/8/8/8/3p4/8/3PP3/7K", SquareMove("e2", "e4"), 8, 0, nullptr, answer("d3")), 8);
    EXPECT_EQ(Value(ERules::Threats, "k7/8/8/8/3p4/8/4P3/7K", SquareMove("e2", "e4"), 8, 0, nullptr, answer("e3")), 8);
}

// The white king's walk under "Are kings near?": its steps and next square, none when one-colour
// play keeps the king off the black king's colour; a move that shortens the walk comes earlier,
// one that keeps it comes later, a capture is doubled.
TEST(ReplyCountRules, KingsNearWalk)
{
    TNode open("7k/8/8/8/8/8/8/K1R5", 13);
    EXPECT_EQ(open.node.GetNextSquareForWhiteKingInSHAreKingsNear(), (7 << 8) | 9);  // a1-b2 ... h8
    TNode light("7k/8/8/8/8/8/8/K1R5", 13);
    light.node.m_nSpecialHeuristics = B::SH_ONECOLORPLAYPOSSIBLE;
    light.node.m_byFlags |= 1;  // the light squares only: h8 is dark
    EXPECT_EQ(light.node.GetNextSquareForWhiteKingInSHAreKingsNear(), 0xFFFF);
    // White in check along the first rank, its king walled in but for e1 behind it: e1 stays
    // forbidden although the walk first asks, for a1, whether the king's move would set the
    // pawn on h3 free (a question that moves the king there and back).
    TNode checked("8/8/8/7k/8/7p/2PPP3/r2K2B1", 13);
    EXPECT_EQ(checked.node.GetNextSquareForWhiteKingInSHAreKingsNear(), 0xFFFF);
    // Light squares only, the black king on e8 kept there strictly: the bishop b3 alone covers
    // f7. A king on d5 or c4 would shut its diagonal and open f7; a king on e6 shuts it too but
    // covers f7 itself, so the walk e4-f5-e6-f7/d7-e8 stays open (every other crossing of the
    // bishop's diagonal is closed).
    TNode edge("4k3/8/6N1/8/4K3/1B6/8/3R4", 13);
    edge.node.m_nSpecialHeuristics = B::SH_ONECOLORPLAYPOSSIBLE | B::SH_KEEPKINGONTHEEDGE;
    edge.node.m_byFlags |= 1;
    edge.node.GetThreadInfo().m_bKeepKingOnEdgeStrict = 1;
    EXPECT_EQ(edge.node.GetNextSquareForWhiteKingInSHAreKingsNear(), (4 << 8) | Sq("f5"));

    constexpr uint32_t near = B::SH_AREKINGSNEAR | B::SH_ONECOLORPLAYPOSSIBLE;
    EXPECT_EQ(Value(ERules::Threats, "7k/8/8/8/8/8/8/K1R5", SquareMove("a1", "b2"), 5, near), 4 * 5 / 2);
    EXPECT_EQ(Value(ERules::Threats, "7k/8/8/8/8/8/8/K1R5", SquareMove("c1", "c2"), 5, near), 4 * 5);
    EXPECT_EQ(Value(ERules::Threats, "7k/8/8/2p5/8/8/8/K1R5", SquareMove("c1", "c5"), 5, near), 2 * 5);
}

// Under the zugzwang triangles (bit 9 of the state word) with the mutual-zugzwang square e8: a
// quiet queen move onto one of its lines that threatens mate (Qb7) while the black king stays on
// the edge is halved; without the bit, off the square's lines, or without a square nothing.
TEST(ReplyCountRules, MutualZugzwangSquareLine)
{
    const auto square = [](int q, bool bit) {
        return [q, bit](TRuleInput& in) {
            in.node.GetThreadInfo().m_cLastZugzwangSquare = (signed char)q;
            if (bit) in.node.m_wState |= 0x200;
        };
    };
    struct TCase {
        const char* name;
        TMove move;
        TSetUp before;
        int expected;
    } const cases[] = {
        {"threat_on_the_line", SquareMove("d3", "b5"), square(60, true), 8},
        {"no_state_bit", SquareMove("d3", "b5"), square(60, false), 16},
        {"off_the_lines", SquareMove("d3", "b3"), square(60, true), 16},
        {"no_square", SquareMove("d3", "b5"), square(-1, true), 16},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Value(ERules::Threats, "k7/2K5/8/8/8/3Q4/8/8", c.move, 16, 0, c.before), c.expected);
    }
}

// While all of White's pieces but the king only block: a capture comes earlier by 8, a move onto
// a square a black pawn attacks later by 8.
TEST(ReplyCountRules, BlockingPositionCapturesAndPawnSquares)
{
    const auto blocking = [](TRuleInput& in) { in.node.GetThreadInfo().m_bSeaSnakeLikePosition = true; };
    struct TCase {
        const char* name;
        const char* placement;
        TMove move;
        TSetUp before;
        int expected;
    } const cases[] = {
        {"capture", "k7/8/8/8/1b6/8/8/1R2K3", SquareMove("b1", "b4"), blocking, 16},
        {"capture_not_blocking", "k7/8/8/8/1b6/8/8/1R2K3", SquareMove("b1", "b4"), nullptr, 16 * 8},
        {"square_a_pawn_attacks", "k7/8/8/2p5/8/8/8/1R2K3", SquareMove("b1", "b4"), blocking, 8 * 16 * 8},
        {"quiet_square", "k7/8/8/8/8/8/8/1R2K3", SquareMove("b1", "b4"), blocking, 16 * 8},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Value(ERules::Threats, c.placement, c.move, 16 * 8, 0, c.before), c.expected);
    }
    // The move back to the zugzwang comes earlier by 2.
    const auto returning = [](TRuleInput& in) { in.facts.seaSnakeReturn = SquareMove("b1", "b4"); };
    EXPECT_EQ(Value(ERules::Threats, "k7/8/8/8/8/8/8/1R2K3", SquareMove("b1", "b4"), 16, 0, blocking, returning), 8);
    EXPECT_EQ(Value(ERules::Threats, "k7/8/8/8/8/8/8/1R2K3", SquareMove("b1", "b5"), 16, 0, blocking, returning), 16);
}

// The white king's shuffles in a blocking position, read from White's last three moves: the
// moves of a line played from a root, White first, then the king move valued at 8.
TEST(ReplyCountRules, KingShufflesReadFromTheLine)
{
    const char* const kE1 = "7k/p7/8/8/8/8/8/R3K3";
    struct TCase {
        const char* name;
        const char* placement;
        std::vector<std::pair<const char*, const char*>> line;  // w-1, b, w0, b, w1, b
        TMove move;
        int expected;
    } const cases[] = {
        // Back after back (e1-e2, e2-d1, d1-d2): later by 4; with d1-e1 before it the king walks
        // the triangle d1-e1-e2-d1 and comes next to e2 again: later by 4 once more.
        {"back_after_back", kE1, {{"a1", "a2"}, {"h8", "g8"}, {"e1", "e2"}, {"g8", "h8"}, {"e2", "d1"}, {"h8", "g8"}},
         SquareMove("d1", "d2"), 32},
        {"triangle", "7k/p7/8/8/8/8/8/R2K4", {{"d1", "e1"}, {"h8", "g8"}, {"e1", "e2"}, {"g8", "h8"}, {"e2", "d1"}, {"h8", "g8"}},
         SquareMove("d1", "d2"), 128},
        // A single step back (e1-e2, e2-d1) after a rook move: earlier by 4.
        {"single_step_back", kE1, {{"a1", "a2"}, {"h8", "g8"}, {"a2", "a3"}, {"g8", "h8"}, {"e1", "e2"}, {"h8", "g8"}},
         SquareMove("e2", "d1"), 2},
        // Back to the square of two moves before (e1-e2-d1-e1): the back-after-back 4 undone.
        {"return_to_origin", kE1, {{"a1", "a2"}, {"h8", "g8"}, {"e1", "e2"}, {"g8", "h8"}, {"e2", "d1"}, {"h8", "g8"}},
         SquareMove("d1", "e1"), 8},
        // A black pawn moved in between: the history does not count.
        {"black_pawn_moved", kE1, {{"a1", "a2"}, {"h8", "g8"}, {"e1", "e2"}, {"a7", "a6"}, {"e2", "d1"}, {"g8", "h8"}},
         SquareMove("d1", "d2"), 8},
        {"no_step_back", kE1, {{"a1", "a2"}, {"h8", "g8"}, {"a2", "a3"}, {"g8", "h8"}, {"e1", "e2"}, {"h8", "g8"}},
         SquareMove("e2", "e3"), 8},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TNode t(c.placement, 19);
        TChessboard* node = &t.node;
        for (size_t i = 0; i < c.line.size(); ++i) {
            TChessboard local;
            TChessboard* child = node->MakeChildCopy(local);
            ASSERT_NE(child, &local);
            TMove m = SquareMove(c.line[i].first, c.line[i].second);
            if (i % 2 == 0) ASSERT_TRUE((child->MakeWhiteMove<0, false, false>(m)));
            else ASSERT_GT((child->MakeBlackMove<0, false, false>(m, false)), 0);
            node = child;
        }
        EXPECT_EQ(KingShuffleValue(*node, c.move, 8), c.expected);
    }
}

}  // namespace
