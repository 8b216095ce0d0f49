// Problems turned on the board. Mirrored between the a-file and the h-file, a problem without
// castling is the same problem, so the mate search must find exactly the mirrored key moves;
// shifted by whole files or a rank where nothing of the play meets the board's edge, it must
// find exactly the shifted keys.

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "search/support/brute_force_mate.h"
#include "search/support/keyed_problems.h"
#include "search/support/mate_problem.h"

namespace {

// Long-form move texts with every square moved: files by df and ranks by dr, or files mirrored.
std::set<std::string> MovedTexts(const std::set<std::string>& texts, int df, int dr, bool mirror)
{
    std::set<std::string> moved;
    for (std::string text : texts) {
        for (char& c : text) {
            if (c >= 'a' && c <= 'h')
                c = mirror ? (char)('a' + 'h' - c) : (char)(c + df);
            else if (c >= '1' && c <= '8')
                c = (char)(c + dr);
        }
        moved.insert(text);
    }
    return moved;
}

const test_support::TKeyedProblem& KeyedProblem(const std::string& name)
{
    for (const test_support::TKeyedProblem& p : test_support::KeyedProblems())
        if (name == p.name) return p;
    throw std::runtime_error("no problem " + name);
}

TEST(TransformedProblems, TheMirroredProblemHasTheMirroredKeys)
{
    int mirrored = 0;
    for (const test_support::TKeyedProblem& c : test_support::KeyedProblems()) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, c.moves));
        // Castling has no mirror image; the mirror says when it could be at stake.
        if (!problem.GetChessboard()->MakeMirror()) continue;
        ++mirrored;
        EXPECT_EQ(test_support::FindKeyMoves(problem, c.moves), MovedTexts(c.keys, 0, 0, true));
    }
    EXPECT_GE(mirrored, 10);
}

// Mirror symmetry over many positions, solved or not: neither side of the board may be searched
// differently from the other.
TEST(TransformedProblems, RandomPositionsAndTheirMirrorImagesHaveMirroredKeys)
{
    int compared = 0, solved = 0;
    for (const int moves : {2, 3}) {
        SCOPED_TRACE(moves);
        for (const std::string& fen : RandomMatePositions(moves == 2 ? 400 : 150, 5, 2024 + moves)) {
            SCOPED_TRACE(fen);
            TProblem problem, mirror;
            ASSERT_TRUE(test_support::SetUpMateProblem(problem, fen, moves));
            ASSERT_TRUE(test_support::SetUpMateProblem(mirror, fen, moves));
            if (!mirror.GetChessboard()->MakeMirror()) continue;
            const std::set<std::string> keys = test_support::FindKeyMoves(problem, moves);
            EXPECT_EQ(test_support::FindKeyMoves(mirror, moves), MovedTexts(keys, 0, 0, true));
            ++compared;
            solved += !keys.empty();
        }
    }
    // Enough of the positions are solved for the comparison to mean something.
    EXPECT_GT(compared, 450);
    EXPECT_GT(solved, 40);
}

// Shifted the way the position editor shifts a problem (the problem's own transform, which
// also moves the problem's en-passant square along the rank).
TEST(TransformedProblems, AShiftedProblemHasTheShiftedKeys)
{
    const struct {
        const char* name;
        std::vector<signed char> shifts;
    } cases[] = {
        {"smothered_in_the_middle", {-2, -1, 1, -8}},
        {"back_rank_away_from_the_corner", {1, 2, 3}},
        {"en_passant_opens_the_file", {-1, 1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test_support::TKeyedProblem& p = KeyedProblem(c.name);
        for (const signed char shift : c.shifts) {
            SCOPED_TRACE((int)shift);
            TProblem problem;
            ASSERT_TRUE(test_support::SetUpMateProblem(problem, p.fen, p.moves));
            problem.MovePosition(shift);
            const int df = shift == 8 || shift == -8 ? 0 : shift, dr = shift / 8;
            EXPECT_EQ(test_support::FindKeyMoves(problem, p.moves), MovedTexts(p.keys, df, dr, false));
        }
    }
}

}  // namespace
