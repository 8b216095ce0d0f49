// The black pawns that can move without letting White mate sooner: the set against the plain
// oracle on reproducible random positions, and the heuristics word the call may set.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "board/support/placement_board.h"
#include "search/support/keyed_problems.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::PlainMatesWithin;
using short_mate_support::Play;
using short_mate_support::PlayablePositions;
using short_mate_support::TPosition;

// Black to move: a pawn belongs to the set when one of its legal moves leaves White no plain
// mate within the remaining plies (at most eleven). The positions after the first moves of
// the published mates in two and three, whose keys leave every pawn move mated, and of
// reproducible random positions with a mate in three to look for.
TEST(BlackPawnsThatCanMove, EqualThePawnsWithAMoveThatAvoidsTheQuickerMate)
{
    struct TStart {
        std::string fen;
        int plies;
        std::set<std::string> keys;
    };
    std::vector<TStart> positions;
    for (const test_support::TKeyedProblem& c : test_support::KeyedProblems())
        if (c.moves >= 2 && c.moves <= 3) positions.push_back({c.fen, 2 * c.moves - 1, c.keys});
    for (const std::string& fen : PlayablePositions(80, 5701, 5)) positions.push_back({fen, 5, {}});
    int kept = 0, mated = 0;
    for (const TStart& start : positions) {
        TPosition p(start.fen, start.plies);
        TMove first[256];
        const int n = LegalMoves(p.node, first);
        std::set<std::string> tried(start.keys);
        for (int i = 0; i < n && i < 6; ++i) tried.insert(p.Text(first[i]));
        for (const std::string& move : tried) {
            SCOPED_TRACE(start.fen + " " + move);
            TChessboard& black = Play(p.node, move);
            const int left = black.m_nPliesLeft - 1 < 11 ? black.m_nPliesLeft - 1 : 11;
            std::set<int> expected, movable;
            TMove replies[256];
            const int m = LegalMoves(black, replies);
            for (int j = 0; j < m; ++j) {
                if (!IsBlackPawnCode(black.m_arBoard[replies[j].from])) continue;
                movable.insert(replies[j].from);
                TChessboard next = black;
                next.m_pParent = &black;
                TMove reply = replies[j];
                const signed char made = next.MakeBlackMove<1, false, false>(reply, false);
                if (made < 0 || (made > 0 && !PlainMatesWithin(next, (left + 1) / 2))) expected.insert(replies[j].from);
            }
            kept += (int)expected.size();
            mated += (int)(movable.size() - expected.size());
            const TCustomSetOfSquares<23> pawns = black.FindBlackPawnsThatCanMove(false);
            EXPECT_EQ(std::set<int>(pawns.m_arSquares, pawns.m_arSquares + pawns.m_nCount), expected);
        }
    }
    // Pawns that keep a move and pawns whose every move is mated both occur.
    EXPECT_GT(kept, 20);
    EXPECT_GT(mated, 1);
}

// A black pawn held by the no-advance mark is one of the pawns looked at, with its captures
// and never a push, also when it is Black's only pawn: taking the knight on e3 leaves White
// nothing to mate with, and with nothing to take the held pawn has no move.
TEST(BlackPawnsThatCanMove, AHeldPawnMovesByItsCaptures)
{
    struct TCase {
        const char* name;
        const char* fen;
        std::set<int> expected;
    } const cases[] = {
        {"a knight to take", "k7/8/8/8/3p4/4N3/8/K7 w - - 0 1", {27}},
        {"nothing to take", "k7/8/8/8/3p4/8/8/KN6 w - - 0 1", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 5);
        TChessboard& black = Play(p.node, "Ka1-a2");
        black = HoldBlackPawn(black, "d4");
        const TCustomSetOfSquares<23> pawns = black.FindBlackPawnsThatCanMove(false);
        EXPECT_EQ(std::set<int>(pawns.m_arSquares, pawns.m_arSquares + pawns.m_nCount), c.expected);
    }
}

// With its flag the call first sets the surrounded-king rule alone when the black king has at
// most one flight square and White at least two figures, and no rule otherwise; the
// parameters follow the word.
TEST(BlackPawnsThatCanMove, SetsTheHeuristicsWordFirst)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* move;
        bool surrounded;
    } const cases[] = {
        {"a cornered king against two figures", "k7/p7/2K5/8/8/8/8/1R1B4 w - - 0 1", "Bd1-e2", true},
        {"a cornered king against one figure", "k7/p7/2K5/8/8/8/8/1R6 w - - 0 1", "Rb1-b2", false},
        {"a free king against two figures", "8/p7/8/3k4/8/8/8/KR1B4 w - - 0 1", "Bd1-e2", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 5);
        TChessboard& black = Play(p.node, c.move);
        black.m_nSpecialHeuristics = TChessboard::SH_KEEPKINGONTHEEDGE;
        black.FindBlackPawnsThatCanMove(true);
        EXPECT_EQ(black.m_nSpecialHeuristics, c.surrounded ? (uint32_t)TChessboard::SH_ASSERTBLACKKINGSURROUNDED : 0u);
        EXPECT_EQ(black.m_nHeuristicsParams, black.CalcHeuristicsParams<false>());
    }
}

}  // namespace
