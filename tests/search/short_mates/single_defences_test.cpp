// Single defences: the count of Black's replies that no short mate refutes, checked against a
// plain mate solver, and the search for a White move after which Black is left with king moves
// or nothing that stands up to a quick mate.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/support/legal_moves.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"
#include "search/support/brute_force_mate.h"
#include "search/support/mate_problem.h"

namespace {

// A problem whose board is the position, White to move with `plies` left.
struct TDefencePosition {
    TProblem problem;
    TChessboard& node;

    TDefencePosition(const std::string& fen, int plies) : node(*problem.GetChessboard())
    {
        EXPECT_TRUE(test_support::SetUpMateProblem(problem, fen, (plies + 1) / 2)) << fen;
        node.PrepareFindMate((uint16_t)plies, false, nullptr);
        node.GetThreadInfo().m_pSearchRootBoard = &node;
    }
};

// What the plain solver says of the single-defence test at level 1 on `black` (Black to
// move). A legal reply after which White mates in one or two moves is refuted; one after which
// White has no mate in three moves is a real defence; after a mate in exactly three moves the
// five-ply short mate may find it or not. `sure` counts the replies that are real defences for
// certain, `possible` those that may be (listed in `possibleDefences`); a sure defence of the
// move maker's sets `sureDefence`.
struct TLevelOneBounds {
    int sure = 0, possible = 0;
    bool sureDefence = false;
    std::vector<TMove> possibleDefences;
};

TLevelOneBounds LevelOneBounds(const TChessboard& black)
{
    TLevelOneBounds bounds;
    TMove replies[256];
    const int n = LegalMoves(black, replies);
    for (int i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* next = black.MakeChildCopy(local);
        TMove reply = replies[i];
        const signed char made = next->MakeBlackMove<0, false, false>(reply, false);
        if (made < 0) bounds.sureDefence = true;
        if (made <= 0) continue;
        const std::string fen = next->GetFENCode(false);
        if (!BruteForceKeyMoves(fen, 2).empty()) continue;
        bounds.possibleDefences.push_back(replies[i]);
        ++bounds.possible;
        bounds.sure += BruteForceKeyMoves(fen, 3).empty();
    }
    return bounds;
}

// The answer for a number of real defences.
unsigned char AnswerFor(int real, const TChessboard& black)
{
    TMove replies[256];
    if (real >= 2) return 0;
    if (real == 1) return 1;
    return LegalMoves(black, replies) > 0 || black.m_chBlackKingChecker != NO_SQUARE ? 2 : 0;
}

TEST(SingleDefences, LevelOneAgreesWithPlainSolver)
{
    int single = 0, none = 0, deeper = 0;
    for (const std::string& fen : RandomMatePositions(40, 3, 1717)) {
        TDefencePosition position(fen, 9);
        TMove moves[256];
        const int n = std::min(LegalMoves(position.node, moves), 8);
        for (int i = 0; i < n; ++i) {
            TChessboard local;
            TChessboard* black = position.node.MakeChildCopy(local);
            TMove move = moves[i];
            // The search's maker refuses captures after which White cannot mate (a lone
            // knight against the bare king); the search never reaches those positions.
            if (!black->MakeWhiteMove<0, false, false>(move)) {
                ASSERT_TRUE((position.node.MakeChildCopy(local)->MakeWhiteMove<1, false, false>(move)));
                continue;
            }
            const TChessboard before = *black;
            TMove defence{};
            const unsigned char r = black->IsSingleDefence<0, 1, true>(defence, -1);
            ASSERT_EQ(std::memcmp(&before, black, sizeof before), 0);
            const TLevelOneBounds bounds = LevelOneBounds(*black);
            SCOPED_TRACE(fen + " after " + test_support::KeyMoveText(position.node, moves[i]));
            bool fits = bounds.sureDefence && r == 0;
            for (int real = bounds.sure; !bounds.sureDefence && real <= bounds.possible; ++real)
                fits |= r == AnswerFor(real, *black);
            ASSERT_TRUE(fits) << "answer " << (int)r << ", real defences from " << bounds.sure << " to "
                              << bounds.possible;
            if (r == 1) {
                bool listed = false;
                for (const TMove& m : bounds.possibleDefences) listed |= m.from == defence.from && m.to == defence.to;
                EXPECT_TRUE(listed);
                ++single;
            }
            none += r == 2;
            // An answer that counts a reply the mate in three refutes.
            deeper += !bounds.sureDefence && r != AnswerFor(bounds.possible, *black);
        }
    }
    // The sample is only worth something when the answers occur, the five-ply mate among them.
    EXPECT_GT(single, 0);
    EXPECT_GT(none, 0);
    EXPECT_GT(deeper, 0);
}

TEST(SingleDefences, LevelsAndTheExcludedSquare)
{
    struct TCase {
        const char* name;
        const char* fen;  // White to move; the move below is played first
        const char* from;
        const char* to;
        signed char excluded;
        int level0, level1;
    };
    const TCase cases[] = {
        // Kg6 leaves Black a single king move, which nothing refutes.
        {"one king move", "7k/8/8/6K1/8/8/8/8 w - - 0 1", "g5", "g6", -1, 1, 1},
        {"the king move excluded", "7k/8/8/6K1/8/8/8/8 w - - 0 1", "g5", "g6", 62, 0, 0},
        // With a rook on a1 the king move allows Ra8 mate: refuted above level 0.
        {"refuted by a mate", "7k/8/8/6K1/8/8/8/R7 w - - 0 1", "g5", "g6", -1, 1, 2},
        // Mate and stalemate.
        {"mated", "7k/8/6K1/8/8/8/8/R7 w - - 0 1", "a1", "a8", -1, 2, 2},
        {"stalemated", "7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "f1", "f7", -1, 0, 0},
        // After Kb2 the two queens mate within five plies whatever the king on g1 does, some of
        // its steps only by a forcing second move: no real defence above level 0.
        {"refuted within five plies", "8/8/8/2Q5/1Q1P4/8/8/1K4k1 w - - 0 1", "b1", "b2", -1, 0, 2},
        // A king with room has no single defence; level 0 does not even look.
        {"room", "8/8/3k4/8/8/8/8/K6R w - - 0 1", "a1", "b1", -1, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDefencePosition position(c.fen, 9);
        TChessboard local;
        TChessboard* black = position.node.MakeChildCopy(local);
        TMove move{(unsigned char)((c.from[1] - '1') * 8 + c.from[0] - 'a'),
                   (unsigned char)((c.to[1] - '1') * 8 + c.to[0] - 'a'), 0, 0};
        ASSERT_TRUE((black->MakeWhiteMove<0, false, false>(move)));
        TMove defence{};
        EXPECT_EQ((black->IsSingleDefence<0, 0, true>(defence, c.excluded)), c.level0);
        EXPECT_EQ((black->IsSingleDefence<0, 1, true>(defence, c.excluded)), c.level1);
        EXPECT_EQ((black->IsSingleDefence<0, 2, true>(defence, c.excluded)), c.level1);
    }
    // A knight whose every move lands where the bishop wins it: no real defence when the
    // capture test is asked for (P 1), so the king's step is the single one.
    TDefencePosition position("7k/8/8/6K1/8/8/8/n2B4 w - - 0 1", 9);
    TChessboard local;
    TChessboard* black = position.node.MakeChildCopy(local);
    TMove move{38, 46, 0, 0};  // Kg5-g6
    ASSERT_TRUE((black->MakeWhiteMove<0, false, false>(move)));
    TMove defence{};
    EXPECT_EQ((black->IsSingleDefence<0, 1, false>(defence, -1)), 0);
    EXPECT_EQ((black->IsSingleDefence<1, 1, false>(defence, -1)), 1);
    EXPECT_EQ(defence.from, 63);
    EXPECT_EQ(defence.to, 62);

    // After Kb6 the black king is shut in and Black has two pawn steps. h4-h3 allows no mate in
    // one, but Rxh3 takes the pawn for nothing and Rh8 mates after e4-e3: with the capture test
    // (P 131) only e4-e3 stands at level -1.
    TDefencePosition corner("k7/8/8/1K2B3/4p2p/8/8/6NR w - - 0 1", 9);
    TChessboard cornerLocal;
    TChessboard* shut = corner.node.MakeChildCopy(cornerLocal);
    TMove kingStep{33, 41, 0, 0};  // Kb5-b6
    ASSERT_TRUE((shut->MakeWhiteMove<0, false, false>(kingStep)));
    const TChessboard before = *shut;
    EXPECT_EQ((shut->IsSingleDefence<0, -1, true>(defence, -1)), 0);
    EXPECT_EQ((shut->IsSingleDefence<131, -1, true>(defence, -1)), 1);
    EXPECT_EQ(std::memcmp(&before, shut, sizeof before), 0);
    EXPECT_EQ(defence.from, 28);
    EXPECT_EQ(defence.to, 20);
    const std::string afterH3 = "k7/8/1K6/4B3/4p3/7p/8/6NR w - - 0 1";
    EXPECT_TRUE(BruteForceKeyMoves(afterH3, 1).empty());
    EXPECT_EQ(BruteForceKeyMoves(afterH3, 2).count("Rh1:h3"), 1u);
}

// The single safe check: exactly one check Black cannot take, after which the black king has
// one way out at most (a free square or an interposition).
TEST(SingleDefences, TheSingleSafeCheck)
{
    const struct {
        const char* name;
        const char* fen;
        int safeChecks;
        const char* single;  // the check, or null
    } cases[] = {
        // Bd4+ leaves the king g8 alone.
        {"one check, one way out", "7k/8/6K1/8/8/4B3/8/8 w - - 0 1", 1, "Be3-d4"},
        // The rook adds Ra8+ and Rh1+.
        {"three checks", "7k/8/6K1/8/8/4B3/8/R7 w - - 0 1", 2, nullptr},
        // With the white king on e6, h7 stays open too.
        {"two ways out", "7k/8/4K3/8/8/4B3/8/8 w - - 0 1", 1, nullptr},
        // The knight takes on d4.
        {"the check is taken", "7k/8/2n3K1/8/8/4B3/8/8 w - - 0 1", 0, nullptr},
        // Rh1+: the bishop can come between on h3; from f6 the white king leaves g8 open too.
        {"one interposition, no flight square", "2b4k/5K2/8/8/8/8/8/R7 w - - 0 1", 1, "Ra1-h1"},
        {"one interposition and one flight square", "2b4k/8/5K2/8/8/8/8/R7 w - - 0 1", 1, nullptr},
        // e5:d6 en passant checks; with the pawn from d5 gone the rook guards d6.
        {"an en-passant check the rook guards", "8/4k3/8/3pP3/8/8/8/3R3K w - d6 0 1", 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDefencePosition position(c.fen, 5);
        const TChessboard before = position.node;
        TMove found[2];
        EXPECT_EQ((position.node.HowManySafeChecks<2, true>(found)), c.safeChecks);
        TMove check{};
        const bool single = position.node.IsSingleSafeCheck<2>(check);
        ASSERT_EQ(std::memcmp(&before, &position.node, sizeof before), 0);
        EXPECT_EQ(single, c.single != nullptr);
        if (single && c.single) {
            EXPECT_EQ(test_support::KeyMoveText(position.node, check), c.single);
        }
    }
    // Counting stops at the second safe check; the two kept come first in square order, the
    // rook's checks from a1 before the bishop's.
    TDefencePosition three("7k/8/6K1/8/8/4B3/8/R7 w - - 0 1", 5);
    TMove found[2];
    ASSERT_EQ((three.node.HowManySafeChecks<2, true>(found)), 2);
    EXPECT_EQ(found[0].from, 0);
    EXPECT_EQ(found[1].from, 0);
    EXPECT_NE(found[0].to, found[1].to);
}

TEST(SingleDefences, WhiteForcesAPositionWhereOnlyTheKingMoves)
{
    // Rxa8 mates: the first White move that leaves Black nothing.
    TDefencePosition rook("r6k/8/6K1/8/8/8/8/R7 w - - 0 1", 5);
    const TChessboard before = rook.node;
    TMove found{};
    ASSERT_TRUE(rook.node.CanWhiteForcePosWhenOnlyBlackKingCanMoveWithoutQuickMate(found));
    EXPECT_EQ(std::memcmp(&before, &rook.node, sizeof before), 0);
    EXPECT_EQ(test_support::KeyMoveText(rook.node, found), "Ra1:a8");

    // A free black rook far from any mate: no such move.
    TDefencePosition free("r6k/8/8/8/8/8/8/K7 w - - 0 1", 5);
    EXPECT_FALSE(free.node.CanWhiteForcePosWhenOnlyBlackKingCanMoveWithoutQuickMate(found));

    // One ply left: nothing is tried.
    TDefencePosition last("r6k/8/6K1/8/8/8/8/R7 w - - 0 1", 1);
    EXPECT_FALSE(last.node.CanWhiteForcePosWhenOnlyBlackKingCanMoveWithoutQuickMate(found));
}

// The series of checks (each safety rule, refutation level and fallback) and of quiet mate
// threats, each leaving Black a single defence: whenever one reports a mate within five plies
// (three for the short series), the plain solver finds a mate in three moves (two).
TEST(SingleDefences, SeriesReportOnlyTrueMates)
{
    using B = TChessboard;
    struct TSearch {
        const char* name;
        bool (*run)(const B&);
        int moves;
    } const searches[] = {
        {"checks, any", [](const B& b) { return b.FindMateAfterCheckingMovesWithSingleDefence<0, true, 0, 0>(5) != 0; }, 3},
        {"checks, safe", [](const B& b) { return b.FindMateAfterCheckingMovesWithSingleDefence<1, true, 0, 0>(5) != 0; }, 3},
        {"checks, sacrifices", [](const B& b) { return b.FindMateAfterCheckingMovesWithSingleDefence<2, true, 0, 0>(5) != 0; }, 3},
        {"checks, level -1", [](const B& b) { return b.FindMateAfterCheckingMovesWithSingleDefence<1, true, -1, 0>(5) != 0; }, 3},
        {"checks, level -1, short", [](const B& b) { return b.FindMateAfterCheckingMovesWithSingleDefence<1, true, -1, 0>(3) != 0; }, 2},
        {"checks, fallback", [](const B& b) { return b.FindMateAfterCheckingMovesWithSingleDefence<1, true, 0, -1>(5) != 0; }, 3},
        {"threats", [](const B& b) { return b.FindMateAfterMateThreatWithSingleDefence<false, true, true, true, 0>(5); }, 3},
        {"threats or checks", [](const B& b) { return b.FindMateAfterMateThreatWithSingleDefence<true, true, true, false, 131>(5); }, 3},
    };
    constexpr int kSearches = (int)(sizeof searches / sizeof searches[0]);
    int found[kSearches] = {};
    for (const std::string& fen : RandomMatePositions(150, 4, 4242)) {
        TDefencePosition position(fen, 5);
        for (int k = 0; k < kSearches; ++k) {
            const TChessboard before = position.node;
            const bool mate = searches[k].run(position.node);
            ASSERT_EQ(std::memcmp(&before, &position.node, sizeof before), 0);
            if (!mate) continue;
            ++found[k];
            EXPECT_FALSE(BruteForceKeyMoves(fen, searches[k].moves).empty()) << searches[k].name << ": " << fen;
        }
    }
    // The sample is only worth something when the searches find mates.
    for (int k = 0; k < kSearches; ++k) EXPECT_GT(found[k], 0) << searches[k].name;
}

// The single safe check followed by a mate in two: every mate it reports within five plies
// the plain solver confirms as a mate in three; it runs on a copy and finds something in a
// larger sample (the narrow pattern is rare among random positions).
TEST(SingleDefences, SingleSafeCheckThenMateInTwoReportsOnlyTrueMates)
{
    int found = 0;
    for (const std::string& fen : RandomMatePositions(3000, 5, 1)) {
        TDefencePosition position(fen, 5);
        const TChessboard before = position.node;
        const bool mate = position.node.FindMoveThatMatesInTwoMovesAfterSingleSafeCheckWithSingleDefence<0, -1, 0, 1>() != 0;
        ASSERT_EQ(std::memcmp(&before, &position.node, sizeof before), 0);
        if (!mate) continue;
        ++found;
        EXPECT_FALSE(BruteForceKeyMoves(fen, 3).empty()) << fen;
    }
    EXPECT_GT(found, 0);
    // Qf6-h4+ is the one safe check, the king's one step follows, and White mates within the
    // three plies left.
    TDefencePosition queens("8/p5b1/2Q2Q2/8/5K2/2P5/7k/8 w - - 0 1", 5);
    EXPECT_EQ((queens.node.FindMoveThatMatesInTwoMovesAfterSingleSafeCheckWithSingleDefence<0, -1, 0, 1>()), 1);
}

}  // namespace
