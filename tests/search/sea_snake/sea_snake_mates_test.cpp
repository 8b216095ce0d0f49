// Positions built as sea snakes, with a bishop, a rook and a queen as the pendulum: the
// applicability test names the pendulum's squares and the approach square, and the automatic
// set-up chooses the heuristic without a blocked-figure rule that would hold the pendulum still.

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "chess/problems/problem.h"
#include "chess/search/position_types/setup_main_path.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/threads/thread_info.h"
#include "search/sea_snake/sea_snake_mate_positions.h"
#include "search/sea_snake/sea_snake_test_board.h"

namespace {

using sea_snake_test::Sq;
using sea_snake_test::TSnakeBoard;

TEST(SeaSnakeMates, ApplicabilityNamesThePendulumSquares)
{
    for (const sea_snake_test::TSnakeMate& c : sea_snake_test::kSnakeMates) {
        TSnakeBoard b(c.fen, 2 * c.moves - 1);
        TChessboard::TSeaSnakeInfoEx ex = TChessboard::TSeaSnakeInfoEx::None();
        std::vector<std::pair<unsigned char, TCustomSetOfSquares<23>>> path;
        const TChessboard::TSeaSnakeInfo info = b.board.ShouldUseSeaSnake(ex, path);
        ASSERT_TRUE(info.IsSeaSnake()) << c.fen;
        EXPECT_EQ((unsigned char)info.m_cPendulumPiece, c.pendulum) << c.fen;
        EXPECT_EQ(info.m_cPendulumSquare2, Sq(c.square2)) << c.fen;
        EXPECT_EQ(info.m_cPendulumSquare1, Sq(c.square1)) << c.fen;
        EXPECT_EQ(info.m_cApproachSquare, Sq(c.approach)) << c.fen;
        EXPECT_EQ(info.m_cTurnBackSquare, Sq(c.turnBack)) << c.fen;
        ASSERT_GT(ex.m_cPathLength, 0) << c.fen;
        EXPECT_EQ(ex.m_pathMap[ex.m_cPathLength - 1], info.m_cApproachSquare) << c.fen;
    }
}

// The set-up keeps black figures blocked on their squares, but the pendulum has to swing: no
// blocked-figure entry stays on a pendulum square, and the rule goes when that was its only
// entry (the bishop position's rule held only g8, which made every line of the sea-snake pass
// doubtful before it was searched). From an empty list (the node's slots 255, the thread's as
// a fresh record keeps them), every slot above the count is 255 in the node and in both thread
// lists afterwards, those the removed entries left included.
TEST(SeaSnakeMates, TheSetUpLetsThePendulumSwing)
{
    bool ruleDropped = false;
    for (const sea_snake_test::TSnakeMate& c : sea_snake_test::kSnakeMates) {
        TSnakeBoard b(c.fen, 2 * c.moves - 1);
        std::memset(b.board.m_arDLFUSquares, 255, 8);
        b.board.GetPositionType(0, {{10, {TMove{}}}});
        ASSERT_TRUE(b.board.m_nSpecialHeuristics & TChessboard::SH_SEASNAKE) << c.fen;
        const TChessboard::TSeaSnakeInfo& info = b.Info().m_seaSnakeInfo;
        EXPECT_EQ(info.m_cPendulumSquare2, Sq(c.square2)) << c.fen;
        EXPECT_EQ(info.m_cPendulumSquare1, Sq(c.square1)) << c.fen;
        // The heuristic's text names the approach and the turn-back square.
        std::string squares = std::string(c.approach) + "," + c.turnBack;
        for (char& ch : squares) ch = (char)std::toupper((unsigned char)ch);
        EXPECT_EQ(TChessboard::HeuristicParametersToString(TChessboard::SH_SEASNAKE, &b.board), squares) << c.fen;
        if (b.board.m_nSpecialHeuristics & TChessboard::SH_DONTLETFIGUREUNBLOCK)
            for (int i = 0; i < b.Info().m_nDLFUCount; ++i) {
                EXPECT_NE(b.board.m_arDLFUSquares[i], Sq(c.square2)) << c.fen;
                EXPECT_NE(b.board.m_arDLFUSquares[i], Sq(c.square1)) << c.fen;
            }
        else
            ruleDropped |= c.pendulum == BB;
        for (int i = b.Info().m_nDLFUCount; i < 8; ++i) {
            EXPECT_EQ(b.board.m_arDLFUSquares[i], 255) << c.fen << " slot " << i;
            EXPECT_EQ(b.Info().m_arDLFUSquares[i], 255) << c.fen << " slot " << i;
            EXPECT_EQ(b.Info().m_arDLFUOrigSquares[i], 255) << c.fen << " slot " << i;
        }
    }
    EXPECT_TRUE(ruleDropped);
}

// One knight move short of the bishop's sea snake (Nd7-f6 covers e8 and g8): the late choices
// find the sea snake after White's first move and let it take the confinement over. The black
// king has no flight square, so the surrounded king gives way to the edge without a king move
// of its own, and the forced-mate pass goes.
TEST(SeaSnakeMates, SeaSnakeAfterTheFirstMoveTakesTheConfinementOver)
{
    TSnakeBoard b("6bk/3N3p/4p1pP/4P1P1/p2K4/8/P7/8 w - - 0 1", 21);
    std::vector<std::pair<unsigned char, TCustomSetOfSquares<23>>> path;
    TChessboard::TSeaSnakeInfoEx ex = TChessboard::TSeaSnakeInfoEx::None();
    ASSERT_FALSE(b.board.ShouldUseSeaSnake(ex, path).IsSeaSnake());
    b.board.m_nSpecialHeuristics = TChessboard::SH_ASSERTBLACKKINGSURROUNDED | TChessboard::SH_FINDFORCEDMATE;
    b.Info().m_bFFMExtraBit = 1;
    const TSetUpRoot root = TSetUpRoot::Measure(b.board, 0, false, false, false);
    TSetUpState state;
    ASSERT_TRUE(MakeLateChoices(b.board, root, state, {{10, {TMove{}}}}, nullptr));
    EXPECT_TRUE(state.sea);
    EXPECT_EQ(b.problem.m_seaSnakeOnlyAfter.count(TMove{(unsigned char)Sq("d7"), (unsigned char)Sq("f6"), 0, 0}), 1u);
    const uint32_t h = b.board.m_nSpecialHeuristics;
    EXPECT_TRUE(h & TChessboard::SH_KEEPKINGONTHEEDGE) << std::hex << h;
    constexpr uint32_t gone = TChessboard::SH_ASSERTBLACKKINGSURROUNDED | TChessboard::SH_KEEPKINGWITHINEXTEDGE |
                              TChessboard::SH_FINDFORCEDMATE;
    EXPECT_FALSE(h & gone) << std::hex << h;
    EXPECT_EQ(b.Info().m_bKeepKingOnEdgeStrict, 1);
    EXPECT_EQ(b.Info().m_bKeepKingOnEdgeAlmostStrict, 0);
}

}  // namespace
