// Repeated positions along the line of play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/support/legal_moves.h"
#include "board/support/line_of_play.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/repetition_line.h"
#include "chess/problems/problem.h"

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

// The repetition test as a plain walk: back one ply at a time while the move can be taken back
// (not a pawn move, onto an empty square or the null move), every second board from four plies
// back compared in full, Black's castling rights told apart, the first match deciding.
uint16_t RepetitionByPlainWalk(const TChessboard& node)
{
    const auto rights = [](const TChessboard& b) {
        if (b.m_arBoard[60] != BK || !b.HasKeptCastlingRight(60)) return 0;
        return (b.m_arBoard[63] == BR && b.HasKeptCastlingRight(63) ? 1 : 0) |
               (b.m_arBoard[56] == BR && b.HasKeptCastlingRight(56) ? 2 : 0);
    };
    const TChessboard* earlier = &node;
    for (int plies = 1;; ++plies) {
        const TChessboard* parent = earlier->m_pParent;
        if (!parent) return 0;
        const TMove& move = earlier->m_lastMove;
        if ((earlier->m_arBoard[move.to] & PT_MASK) == PT_PAWN) return 0;
        if (move.from != move.to && parent->m_arBoard[move.to] != 0) return 0;
        earlier = parent;
        if (plies < 4 || plies % 2) continue;
        if (std::memcmp(earlier->m_arBoard, node.m_arBoard, sizeof node.m_arBoard) != 0) continue;
        if (rights(node) != rights(*earlier)) continue;
        if (earlier->IsWhiteToMove() != node.IsWhiteToMove()) return 0;
        if (earlier->m_nPliesLeft > node.m_pProblem->m_nHalfMoves) return 0;
        return earlier->m_nPliesLeft;
    }
}

// The shape of a set of random lines: how many, of how many plies at most, from a root with how
// many plies left, how often a side takes back its own last move (all but one in `takeBackOdds`
// times, when it can), every how many lines the problem starts two plies below the root, and
// the seed.
struct TWalks {
    int lines;
    int plies;
    uint16_t rootPlies;
    unsigned takeBackOdds;
    int laterStartEvery;
    unsigned seed;
};

// Random lines from the positions in turn that often step back and forth, with captures, pawn
// moves, castling and Black's passes: `atNode(node, moves, n)` sees every node with its legal
// moves before the line goes on, `reached(node)` every node the line reaches. A fatal failure in
// either ends the walks.
template <class AtNode, class Reached>
void WalkBackAndForth(const std::vector<const char*>& fens, const TWalks& shape, AtNode atNode, Reached reached)
{
    std::mt19937 random(shape.seed);
    for (int walk = 0; walk < shape.lines; ++walk) {
        const char* fen = fens[(size_t)walk % fens.size()];
        TLineOfPlay line(fen, shape.rootPlies);
        if (walk % shape.laterStartEvery == 5) line.Problem().SetStipulationPlies(line.Root().m_nPliesLeft - 2);
        for (int ply = 0; ply < shape.plies; ++ply) {
            SCOPED_TRACE(std::string(fen) + " line " + std::to_string(walk) + " ply " + std::to_string(ply));
            TChessboard& node = line.Node();
            TMove moves[256];
            const int n = LegalMoves(node, moves);
            if (n == 0) break;
            atNode(node, moves, n);
            if (::testing::Test::HasFatalFailure()) return;
            // Mostly the move that takes back the side's own last move, when there is one.
            const TChessboard* before = node.m_pParent;
            int pick = (int)(random() % (unsigned)n);
            if (before && before->m_pParent && random() % shape.takeBackOdds != 0) {
                const TMove& own = before->m_lastMove;
                for (int i = 0; i < n; ++i)
                    if (moves[i].from == own.to && moves[i].to == own.from) pick = i;
            }
            const bool pass =
                !node.IsWhiteToMove() && node.m_chBlackKingChecker == NO_SQUARE && random() % 9 == 0;
            const bool made = pass ? line.Play("-")
                                   : line.Play(moves[pick].from, moves[pick].to, moves[pick].promotion);
            if (!made) break;
            reached(line.Node());
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

// On random lines that often step back and forth (with captures, pawn moves, castling, Black's
// passes and a problem that starts below the root), the repetition test answers as the plain
// walk at every node, and finds repetitions at four plies back and further.
TEST(Repetition, AgreesWithThePlainWalkOnRandomLines)
{
    const std::vector<const char*> fens = {
        "r3k2r/8/8/8/8/8/8/R3K2R w",
        "4k3/1p6/8/2n5/8/3B4/6P1/R3K3 w",
        "r3k3/8/2q5/8/8/5N2/8/1R2K2R b",
        "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w",
    };
    int nodes = 0, nearest = 0, further = 0;
    WalkBackAndForth(
        fens, TWalks{2000, 18, 20, 3, 8, 20261228}, [](const TChessboard&, const TMove*, int) {},
        [&](const TChessboard& child) {
            const uint16_t expected = RepetitionByPlainWalk(child);
            ASSERT_EQ(child.CheckPositionRepetition(), expected) << child.GetFENCode(false);
            ++nodes;
            if (expected == child.m_nPliesLeft + 4) ++nearest;
            else if (expected) ++further;
        });
    EXPECT_GT(nodes, 20000);
    EXPECT_GT(nearest, 4000);
    EXPECT_GT(further, 40);
}

// The children's test of one node answers as the plain walk for each child, at every node of
// random lines long enough to run past the earlier boards the line keeps (children whose own
// move cannot be taken back and Black's pass among them), and a board that is no child of the
// node gets its own answer.
TEST(Repetition, ChildrenOfOneNodeAnswerAsThePlainWalk)
{
    const std::vector<const char*> fens = {
        "r3k2r/8/8/8/8/8/8/R3K2R w",
        "4k3/1p6/8/2n5/8/3B4/6P1/R3K3 w",
        "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w",
    };
    int children = 0, repeated = 0, beyondKept = 0;
    const auto atNode = [&](const TChessboard& node, const TMove* legal, int n) {
        const bool white = node.IsWhiteToMove();
        TMove moves[257];
        std::copy(legal, legal + n, moves);
        // Black's pass as one more child.
        if (!white && node.m_chBlackKingChecker == NO_SQUARE) {
            const unsigned char bk = node.BlackKingSquare();
            moves[n++] = TMove{bk, bk, 0, 0};
        }
        repetition::TLine lineOfNode(node);
        for (int i = 0; i < n; ++i) {
            TChessboard child = node;
            child.m_pParent = const_cast<TChessboard*>(&node);
            TMove move = moves[i];
            const bool made = white ? child.MakeWhiteMove<1, false, false>(move)
                                    : child.MakeBlackMove<1, false, false>(move, false) > 0;
            if (!made) continue;
            const uint16_t expected = RepetitionByPlainWalk(child);
            ASSERT_EQ(lineOfNode.Check(child), expected) << child.GetFENCode(false);
            ++children;
            if (expected) ++repeated;
            if (expected > child.m_nPliesLeft + 34) ++beyondKept;
        }
        if (node.m_pParent) {
            ASSERT_EQ(lineOfNode.Check(*node.m_pParent), RepetitionByPlainWalk(*node.m_pParent));
        }
    };
    WalkBackAndForth(fens, TWalks{300, 64, 80, 5, 6, 20261229}, atNode, [](const TChessboard&) {});
    EXPECT_GT(children, 200000);
    EXPECT_GT(repeated, 8000);
    EXPECT_GT(beyondKept, 20);
}

}  // namespace
