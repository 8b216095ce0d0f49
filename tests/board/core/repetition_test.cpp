// Repeated positions along the line of play.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "board/support/line_of_play.h"
#include "chess/board/core/chessboard.h"

namespace {

struct TRepetitionCase {
    const char* name;
    const char* fen;
    const char* moves;  // blank-separated
    int pliesBack;      // 0: no repetition; else the repeated node lies this many plies back
};

TEST(Repetition, RepeatedPositionsAlongTheLine)
{
    const TRepetitionCase cases[] = {
        {"three plies are not yet a repetition", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
         "Ng1-f3 Ng8-f6 Nf3-g1", 0},
        {"knight shuffle back to the start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
         "Ng1-f3 Ng8-f6 Nf3-g1 Nf6-g8", 4},
        {"the shuffle after pawn moves repeats the position after them",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", "e2-e4 e7-e5 Ng1-f3 Ng8-f6 Nf3-g1 Nf6-g8",
         4},
        {"after a pawn move only later positions can repeat",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
         "Ng1-f3 Ng8-f6 e2-e3 Nf6-g8 Nf3-g1 Ng8-f6 Ng1-f3 Nf6-g8", 4},
        {"the position a capture reached repeats", "4k2r/8/8/8/8/8/8/R3K3 w",
         "Ra1-a2 Rh8-h2 Ra2:h2 Ke8-d8 Rh2-h1 Kd8-e8 Rh1-h2", 4},
        {"a longer cycle", "4k3/8/8/8/8/8/8/R3K3 w", "Ra1-a2 Ke8-d8 Ra2-a3 Kd8-d7 Ra3-a1 Kd7-e8",
         6},
        {"Black's lost castling rights make it another position", "r3k2r/8/8/8/8/8/8/4K3 w",
         "Ke1-d1 Ke8-f8 Kd1-e1 Kf8-e8", 0},
        {"without castling rights on both sides it repeats", "r3k2r/8/8/8/8/8/8/4K3 w",
         "Ke1-d1 Ke8-f8 Kd1-e1 Kf8-e8 Ke1-d1 Ke8-f8 Kd1-e1 Kf8-e8", 4},
        {"null moves pass", "4k3/8/8/8/8/8/8/R3K3 w", "Ra1-a2 - Ra2-a1 -", 4},
    };
    for (const TRepetitionCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        std::istringstream moves(c.moves);
        for (std::string move; moves >> move;) ASSERT_TRUE(line.Play(move)) << move;
        const TChessboard& node = line.Node();
        EXPECT_EQ(node.CheckPositionRepetition(),
                  c.pliesBack ? node.m_nPliesLeft + c.pliesBack : 0);
    }
}

TEST(Repetition, PositionsBeforeTheProblemStartDoNotCount)
{
    TLineOfPlay line("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w");
    // The problem starts after the first two moves, made on the board.
    line.Problem().SetStipulationPlies(line.Root().m_nPliesLeft - 2);
    for (const char* move : {"Ng1-f3", "Ng8-f6", "Nf3-g1", "Nf6-g8"}) ASSERT_TRUE(line.Play(move));
    EXPECT_EQ(line.Node().CheckPositionRepetition(), 0);
}

}  // namespace
