// White's moves under the sea-snake heuristic: the depth gate, a mate proven on the way, the
// king's steps of the manoeuvre, and what the generator does when it gives the heuristic up.

#include <gtest/gtest.h>

#include "chess/board/tactics/node_stack_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/threads/thread_info.h"
#include "search/sea_snake/sea_snake_test_board.h"

namespace {

using sea_snake_test::Sq;
using sea_snake_test::TSnakeBoard;

unsigned char S(const char* name)
{
    return static_cast<unsigned char>(Sq(name));
}

// A configuration on empty squares: the pendulum is nowhere on the board.
void Configure(TSnakeBoard& b, const char* two, const char* one, const char* approach)
{
    TChessboard::TSeaSnakeInfo& info = b.Info().m_seaSnakeInfo;
    info.m_cPendulumSquare2 = static_cast<signed char>(Sq(two));
    info.m_cPendulumSquare1 = static_cast<signed char>(Sq(one));
    info.m_cApproachSquare = static_cast<signed char>(Sq(approach));
    info.m_cPendulumPiece = static_cast<signed char>(BB);
    b.board.m_nSpecialHeuristics |= TChessboard::SH_SEASNAKE;
}

// The node after one white move and Black's answer, in two local slots; null when either
// move cannot be made.
struct TTwoPlies {
    TChessboard l1, l2;
    TChessboard* Play(const TChessboard& from, TMove white, TMove black)
    {
        TChessboard* c1 = from.MakeChildCopy(l1);
        if (!c1->MakeWhiteMove<0, false, false>(white)) return nullptr;
        TChessboard* c2 = c1->MakeChildCopy(l2);
        return c2->MakeBlackMove<0, false, false>(black, false) > 0 ? c2 : nullptr;
    }
};

TEST(SeaSnakeMoves, NearTheHorizonEveryMoveIsTriedAndTheHeuristicStays)
{
    TSnakeBoard b("k7/p7/P7/4B3/8/8/8/4K3 w - - 0 1", 5);
    Configure(b, "g7", "h6", "g5");
    const uint32_t word = b.board.m_nSpecialHeuristics;
    TMove moves[kSideMoves], all[kSideMoves];
    const uint16_t r = b.board.FindSeaSnakeMoves(moves);
    EXPECT_EQ(r, mate_search::GenerateWhiteMoves(b.board, all));
    EXPECT_EQ(b.board.m_nSpecialHeuristics, word);
}

TEST(SeaSnakeMoves, AtTheRootTheKingWalks)
{
    // Black has no move at all; White's king is the walker.
    TSnakeBoard b("k7/p7/P7/4B3/8/8/8/4K3 w - - 0 1", 21);
    Configure(b, "g7", "h6", "g5");
    TMove moves[kSideMoves];
    const uint16_t r = b.board.FindSeaSnakeMoves(moves);
    EXPECT_EQ(r, 5);  // Kd1, Kd2, Ke2, Kf1, Kf2: the bishop's moves are left out
    for (int i = 0; i < (r & 0xFF); ++i) EXPECT_EQ(moves[i].from, S("e1"));
    EXPECT_TRUE(b.board.m_nSpecialHeuristics & TChessboard::SH_SEASNAKE);
    // The white pawns that only block keep their moves.
    TSnakeBoard p("k7/p7/P7/4B3/8/8/3P4/4K3 w - - 0 1", 21);
    Configure(p, "g7", "h6", "g5");
    auto& blocking = p.Info().m_seaSnakeInfoEx.m_blockingWhitePawns;
    blocking.m_nCount = 1;
    blocking.m_arSquares[0] = S("d1");  // the first pawn above d1 is the one on d2
    EXPECT_EQ(p.board.FindSeaSnakeMoves(moves), 4 + 2);
}

// An incomplete configuration, or a node below the first whose king record is missing, gives
// the heuristic up for the subtree; the parameters word then follows the new heuristics word.
TEST(SeaSnakeMoves, GivingUpRecomputesTheParameters)
{
    TSnakeBoard b("k7/p7/P7/4B3/8/8/8/4K3 w - - 0 1", 21);
    Configure(b, "g7", "h6", "g5");
    b.Info().m_seaSnakeInfo.m_cPendulumSquare1 = -1;
    b.board.m_nHeuristicsParams = 0xDEADBEEF;
    TMove moves[kSideMoves], all[kSideMoves];
    EXPECT_EQ(b.board.FindSeaSnakeMoves(moves), mate_search::GenerateWhiteMoves(b.board, all));
    EXPECT_FALSE(b.board.m_nSpecialHeuristics & TChessboard::SH_SEASNAKE);
    EXPECT_EQ(b.board.m_nHeuristicsParams, b.board.CalcHeuristicsParams<false>());
}

// Rb4-b3 a2-a1=Q: after Black's promotion White mates at once (Rb8#); the generator
// answers the mate (high byte 1) with one move, the mating move the short-mate test found.
TEST(SeaSnakeMoves, AMateAfterBlacksPromotionIsAnsweredAsProven)
{
    TSnakeBoard b("7k/8/6K1/8/1R6/8/p7/8 w - - 0 1", 9);
    Configure(b, "d5", "e5", "d4");
    TTwoPlies line;
    TChessboard* c2 = line.Play(b.board, TMove{S("b4"), S("b3"), 0, 0}, TMove{S("a2"), S("a1"), PT_QUEEN, 0});
    ASSERT_TRUE(c2);
    ASSERT_TRUE(c2->m_nSpecialHeuristics & TChessboard::SH_SEASNAKE);
    TMove moves[kSideMoves];
    const uint16_t r = c2->FindSeaSnakeMoves(moves);
    EXPECT_EQ(r >> 8, 1);
    EXPECT_EQ(r & 0xFF, 1);
    EXPECT_EQ(moves[0], b.Info().m_quickMateMove);
}

}  // namespace

namespace {

// Whether a recorded white pawn near the file of a capture now runs to promotion.
TEST(SeaSnakeMoves, AFreedWhitePawnEndsTheManoeuvre)
{
    struct TCase {
        const char* fen;
        const char* capture;
        bool free;
    } const cases[] = {
        {"k7/8/8/3P4/8/8/8/4K3 w - - 0 1", "e5", true},
        {"k7/8/8/3P4/8/8/8/4K3 w - - 0 1", "c5", true},
        {"k7/8/8/3P4/8/8/8/4K3 w - - 0 1", "f5", false},  // two files away
        {"k7/3n4/8/3P4/8/8/8/4K3 w - - 0 1", "e5", false},  // a black knight in the way
        {"k7/3K4/8/3P4/8/8/8/8 w - - 0 1", "e5", true},    // the white king may stand in the way
        // A black pawn on e7 takes the pawn once it stands on d6; on e6 it would face the
        // pawn's first step, which is not asked.
        {"k7/4p3/8/3P4/8/8/8/4K3 w - - 0 1", "e5", false},
        {"k7/8/4p3/3P4/8/8/8/4K3 w - - 0 1", "e5", true},
    };
    for (const TCase& c : cases) {
        TSnakeBoard b(c.fen, 21);
        b.Info().m_seaSnakeRecordedWhitePawns.Clear();
        b.Info().m_seaSnakeRecordedWhitePawns.Insert(S("d5"));
        EXPECT_EQ(b.board.AnyFreeWhitePawnsInSeaSnakeAfterCaptureOn(static_cast<signed char>(Sq(c.capture))), c.free)
            << c.fen << " " << c.capture;
    }
}

}  // namespace

namespace {

// 1. d2-d3 Bh8-g7: a white pawn move changes what the king's record rests on. The generator
// analyses the position afresh, stores its record and goes on with the king's steps; a node
// below the first without a record would give the heuristic up.
TEST(SeaSnakeMoves, AWhitePawnMoveRefreshesTheKingsRecord)
{
    TSnakeBoard b("k6b/p7/P7/8/8/8/3P4/4K3 w - - 0 1", 21);
    Configure(b, "h8", "g7", "f6");
    TTwoPlies line;
    TChessboard* c2 = line.Play(b.board, TMove{S("d2"), S("d3"), 0, 0}, TMove{S("h8"), S("g7"), 0, 0});
    ASSERT_TRUE(c2);
    ASSERT_TRUE(b.problem.m_seaSnakeAvailableSquares.empty());
    TMove moves[kSideMoves];
    const uint16_t r = c2->FindSeaSnakeMoves(moves);
    EXPECT_FALSE(b.problem.m_seaSnakeAvailableSquares.empty());
    EXPECT_TRUE(c2->m_nSpecialHeuristics & TChessboard::SH_SEASNAKE);
    EXPECT_EQ(r, 5);  // Kd1, Kd2, Ke2, Kf1, Kf2
    for (int i = 0; i < (r & 0xFF); ++i) EXPECT_EQ(moves[i].from, S("e1"));
}

}  // namespace

namespace {

// The pinned-rook walk: the king on a1 is on the path's first step, and the next step asks for
// the shielding bishop on one square. The bishop on c3 is pinned by the black bishop on f6: it
// may still go to d4 along the pin line, the single move of the walk, but not to b4.
TEST(SeaSnakeMoves, APinnedShieldingBishopStepsAlongItsPinLine)
{
    struct TCase {
        const char* square;
        bool single;
    } const cases[] = {{"d4", true}, {"b4", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.square);
        TSnakeBoard b("7k/7r/5b2/8/8/2B5/8/K7 w - - 0 1", 21);
        Configure(b, "d6", "c7", "b6");
        b.Info().m_seaSnakeInfo.m_cPinnedBlackRook = static_cast<signed char>(Sq("h7"));
        TCustomSetOfSquares<23> none{}, bishop{};
        bishop.Insert(S(c.square));
        b.Info().m_seaSnakeKingPath = {{S("a1"), none}, {S("b1"), bishop}, {S("c1"), none}};
        TMove moves[kSideMoves];
        const uint16_t r = b.board.FindSeaSnakeMoves(moves);
        const TMove step{S("c3"), S(c.square), 0, 0};
        EXPECT_EQ(r == 1 && moves[0] == step, c.single);
    }
}

}  // namespace
