// The trial searches of the automatic set-up: the black king's two flight squares against the
// white king's approach, the sweeping white bishop, a quick mate without Black's lowest pawn, a
// quiet threat that keeps the king shut in, and the key-square trial along the moves White's
// ordering keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "board/support/placement_board.h"
#include "chess/search/threads/thread_info.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::TPosition;
using B = TChessboard;

bool SameBytes(const TChessboard& a, const TChessboard& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Runs a query on a node and fails the current test when the query left the node changed.
template <class TQuery>
auto Intact(TChessboard& node, TQuery query)
{
    const TChessboard before = node;
    auto result = query();
    EXPECT_TRUE(SameBytes(before, node)) << "the query changed the node";
    return result;
}

// A position, its remaining plies and the answer a query should give there.
struct TAnswerCase {
    const char* name;
    const char* fen;
    int plies;
    bool expected;
};

// Asks the query on each position and checks the answer and that the node stayed as it was.
template <class TQuery>
void ExpectAnswers(std::initializer_list<TAnswerCase> cases, TQuery query)
{
    for (const TAnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, c.plies);
        EXPECT_EQ(Intact(p.node, [&] { return query(p.node); }), c.expected);
    }
}

// Whether every thread-record field the key-square trial may change is as it was.
struct TBlockedFigureState {
    uint8_t setByOrdering, count, keySquare;
    std::vector<unsigned char> listed, origins;
    explicit TBlockedFigureState(const TThreadInfo& i)
        : setByOrdering(i.m_bDLFUSetByOrdering),
          count(i.m_nDLFUCount),
          keySquare(i.m_chKeySquare),
          listed(std::begin(i.m_arDLFUSquares), std::end(i.m_arDLFUSquares)),
          origins(std::begin(i.m_arDLFUOrigSquares), std::end(i.m_arDLFUOrigSquares))
    {
    }
    bool operator==(const TBlockedFigureState& o) const
    {
        return setByOrdering == o.setByOrdering && count == o.count && keySquare == o.keySquare &&
               listed == o.listed && origins == o.origins;
    }
};

TEST(SetupTrialSearches, TwoFlightSquaresAfterTheWhiteKingsApproach)
{
    ExpectAnswers(
        {
            // d8 and f8 stay free whatever step the king on e5 takes.
            {"no step reaches them", "4k3/8/8/4K3/8/8/8/8 w - - 0 1", 9, true},
            // A black pawn right in front of the white king answers false at once.
            {"pawn in front of the king", "4k3/8/4p3/4K3/8/8/8/8 w - - 0 1", 9, false},
            // Kb6-c7 takes d8: only f8 is left (the rook holds the seventh rank).
            {"the step to c7 takes d8", "4k3/R7/1K6/8/8/8/8/8 w - - 0 1", 9, false},
            // The knight could check the king on c7 (Nd5 or Ne6), so that step is not safe.
            {"the step to c7 is not safe", "4k3/R7/1K6/8/5n2/8/8/8 w - - 0 1", 9, true},
            // Every step of the king is guarded: there is no safe approach.
            {"no safe step", "4k3/8/8/8/8/8/r7/K1r5 w - - 0 1", 9, true},
        },
        [](TChessboard& node) {
            return node.TwoNonAdjacentSquaresFreeAroundBlackKingAfterWhiteKingApproachesSafely();
        });
}

// The set-up's flag for two flight squares apart: with the kings three squares apart and no
// black figure it takes the answer of the approach test.
TEST(SetupTrialSearches, TwoFlightSquaresFlagOfTheSetUp)
{
    struct TCase {
        const char* fen;
        uint8_t flag;
    } const cases[] = {
        {"4k3/8/8/4K3/8/8/8/8 w - - 0 1", 1},
        {"4k3/R7/1K6/8/8/8/8/8 w - - 0 1", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        const std::map<int, std::vector<TMove>> none;
        p.node.GetPositionType(0, none);
        EXPECT_EQ(p.info.m_bTwoNonAdjacentFree, c.flag);
    }
}

TEST(SetupTrialSearches, SweepingWhiteBishop)
{
    // The bishop on d3 takes on c2, e2 and f5 whichever of the pawns on c3, e3 and f6 steps.
    constexpr const char* sweep = "K7/8/5p1k/8/8/2pBp3/8/8 w - - 0 1";
    ExpectAnswers(
        {
            {"three pawns step into the bishop", sweep, 17, true},
            {"too short a task", sweep, 15, false},
            {"two pawns", "K7/8/7k/8/8/2pBp3/8/8 w - - 0 1", 17, false},
            // The rook pins f6 along its king's rank: two steps are left.
            {"a pinned pawn does not count", "K7/8/R4p1k/8/8/2pBp3/8/8 w - - 0 1", 17, false},
            {"the same rook without the pin", "K7/R7/5p1k/8/8/2pBp3/8/8 w - - 0 1", 17, true},
            // A blocked pawn neither counts nor spoils it.
            {"a blocked pawn", "K7/8/5p1k/8/6p1/2pBp1P1/6P1/8 w - - 0 1", 17, true},
            // With e5 three pawns step beside the pinned one; a white piece diagonally below the
            // pinned pawn (which cannot take it) spoils the sweep.
            {"three steps besides a pinned pawn", "K7/8/R4p1k/4p3/8/2pBp3/8/8 w - - 0 1", 17, true},
            {"a white piece diagonally below a pawn", "K7/8/R4p1k/4p1N1/8/2pBp3/8/8 w - - 0 1", 17,
             false},
            // The black king on d1 guards c2 and e2.
            {"steps the king guards", "K7/8/5p2/8/8/2pBp3/8/3k4 w - - 0 1", 17, false},
        },
        [](TChessboard& node) { return node.ShouldUseSweepingWhiteBishopSortIndication(); });

    // A pawn held by the no-advance mark does not step into the bishop: with f6 held, c3 and
    // e3 are the only steps (a7 is blocked), though three plain pawns are left.
    constexpr const char* blocked = "K7/p7/P4p1k/8/8/2pBp3/8/8 w - - 0 1";
    TPosition plain(blocked, 17);
    EXPECT_TRUE(plain.node.ShouldUseSweepingWhiteBishopSortIndication());
    TPosition held(blocked, 17);
    held.node = HoldBlackPawn(held.node, "f6");
    EXPECT_FALSE(held.node.ShouldUseSweepingWhiteBishopSortIndication());
}

TEST(SetupTrialSearches, QuickMateWithoutTheLowestBlackPawn)
{
    ExpectAnswers(
        {
            // Without b2, Rb8 mates.
            {"the pawn stops a back-rank mate", "6k1/5ppp/8/8/8/8/1p6/1R4K1 w - - 0 1", 15, true},
            {"too short a task", "6k1/5ppp/8/8/8/8/1p6/1R4K1 w - - 0 1", 13, false},
            {"the lowest pawn on the third rank", "6k1/5ppp/8/8/8/1p6/8/1R4K1 w - - 0 1", 15,
             false},
            {"two pawns on the second rank", "6k1/5ppp/8/8/8/8/1p1p4/1R4K1 w - - 0 1", 15, false},
            // Without b2, Ra1 would mate, but the pawn stands next to its king.
            {"the pawn beside its king", "8/8/8/8/8/k1K5/1p6/7R w - - 0 1", 15, false},
            // Without b2 the rook would check the king with White to move; the mate finders would
            // still report a mate there.
            {"the pawn shields its king", "1k6/8/2K5/8/8/8/1p6/1R1Q4 w - - 0 1", 15, false},
            // No mate in three even without the pawn.
            {"no mate without it", "6k1/5ppp/8/8/8/8/1p6/6K1 w - - 0 1", 15, false},
        },
        [](TChessboard& node) { return node.IsQuickMateWithoutMostAdvancedBlackPawn(); });
}

TEST(SetupTrialSearches, QuietThreatThatKeepsTheKingShutIn)
{
    ExpectAnswers(
        {
            // Bc4 takes g8 from the king and leaves Ra8 mate in hand.
            {"the bishop shuts the king in", "7k/6pp/8/8/8/3B4/8/R5K1 w - - 0 1", 9, true},
            {"no room for the threat", "7k/6pp/8/8/8/3B4/8/R5K1 w - - 0 1", 1, false},
            // The pawn on b5 would take the bishop on c4.
            {"the shutting move lands en prise", "7k/6pp/8/1p6/8/3B4/8/R5K1 w - - 0 1", 9, false},
            // f8 and h8 stay open after every quiet move; only checks take them.
            {"the king keeps a flight square", "6k1/5ppp/8/8/8/8/R7/6K1 w - - 0 1", 9, false},
        },
        [](TChessboard& node) {
            return node.IsThereADirectThreatThatKeepsBlackKingBlocked<true>();
        });
}

// The root of the pass with special heuristics, with no heuristic on and the thread's
// blocked-figure list empty.
void PrepareTrialRoot(TPosition& p)
{
    p.node.m_byMode = 1;
    p.node.m_wState2 |= 0x4;
    p.node.m_nSpecialHeuristics = 0;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    p.info.m_bDLFUSetByOrdering = 0;
    p.info.m_nDLFUCount = 0;
    std::fill(std::begin(p.info.m_arDLFUSquares), std::end(p.info.m_arDLFUSquares),
              (unsigned char)255);
    p.info.m_chKeySquare = 255;
}

// A position of the key-square trial, the depth it is asked at and its answer.
struct TTrialCase {
    const char* name;
    const char* fen;
    short depth;
    bool expected;
};

// Asks the trial at the top of each position (25 plies) and checks its answer, and that the
// board, the thread's switch flag and its blocked-figure list are as they were.
void ExpectTrialAnswers(std::initializer_list<TTrialCase> cases)
{
    for (const TTrialCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 25);
        PrepareTrialRoot(p);
        const TBlockedFigureState before(p.info);
        EXPECT_EQ(Intact(p.node, [&] { return p.node.WouldKeySquareHeuristicsBeSet(c.depth, true); }),
                  c.expected);
        EXPECT_TRUE(TBlockedFigureState(p.info) == before);
    }
}

// The key-square trial at the top: a mate in one answers at once; otherwise the trial runs with
// assert-black-king-surrounded on the board, and after it nothing is changed, whether or not
// the ordering of the trial's nodes switched the blocked-figure rule on.
// - The ordering never switches at the root itself.
// - Black's only move is Kh6-h7 (after Bd1-e2, say), which brings the king beside the bishop on
//   g8 and the rook on h8, both blocked: the ordering switches the rule on and makes h7, which
//   the rook guards, the key square.
TEST(SetupTrialSearches, KeySquareTrialLeavesNothingBehind)
{
    ExpectTrialAnswers({
        {"mate in one", "6k1/5ppp/8/8/8/8/R7/6K1 w - - 0 1", 5, true},
        {"depth 0", "5brk/4p1pp/8/8/2N5/p7/8/4K3 w - - 0 1", 0, false},
        {"the ordering switches the rule on", "6br/5p2/5P1k/5P2/5KP1/8/8/3B4 w - - 0 1", 1, true},
    });
}

}  // namespace

namespace {

// The answer at the top is the thread's switch flag once a line of the trial leads on.
// - The march: after g4-g5+ Black's only reply is Kh6-h7. No black figure has closed in on the
//   king, but the white king's march to it applies, so the ordering switches the rule on for the
//   rook on a8 and the bishop on b8, both blocked. With no key square (the rook does not guard
//   h7) the line leads on only where a further white move is tried: one move is not enough.
// - White as strong as Black in material: Kh6-h7 closes in on the blocked bishop and rook as in
//   the test above, but with an extra white bishop the rule stays off.
// - Nothing closed in: after g5-g6+ Black's only reply is Kh7-h8, beside the rook on g8 that
//   stood beside the king on h7 too, and the white king's march does not apply.
// - A line that mates (Kf7 and Rh1) is not enough: nothing was switched.
TEST(SetupTrialSearches, KeySquareTrialAnswersWhetherTheOrderingSwitched)
{
    constexpr const char* march = "rb6/ppp5/5P1k/5P1p/2B3PP/3K4/8/8 w - - 0 1";
    ExpectTrialAnswers({
        {"the march applies", march, 2, true},
        {"the march's line one move short", march, 1, false},
        {"White not behind in material", "6br/5p2/5P1k/5P2/5KP1/8/8/3BB3 w - - 0 1", 1, false},
        {"nothing closed in", "5br1/4p1pk/8/5PP1/8/8/8/K1B5 w - - 0 1", 1, false},
        {"a mate in two", "7k/8/5K2/8/8/8/8/R7 w - - 0 1", 1, false},
    });
}

}  // namespace
