// Check and mate classification of moves and nodes, whether a node may ask the global
// registers, and whether the temporary register alone knows a node as mated.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "board/support/placement_board.h"
#include "chess/registers/temporary/aggregated_register.h"
#include "chess/util/options.h"
#include "search/support/mate_problem.h"

namespace {

// A problem whose board is the position of `fen` with `plies` left (odd: White to move).
struct TClassifiedNode {
    TProblem problem;
    TChessboard& node;

    TClassifiedNode(const char* fen, int plies) : node(*problem.GetChessboard())
    {
        node.m_nPliesLeft = node.m_nTaskPlies = (uint16_t)plies;
        EXPECT_TRUE(node.FromFEN(fen, nullptr, nullptr, false)) << fen;
        node.m_pProblem = &problem;
        node.FillKingInfo<true, false>(false);
        node.GetThreadInfo().m_pSearchRootBoard = &node;
    }
    TMove Move(const char* text) const
    {
        TMove move;
        move.FromString(text, node.IsWhiteToMove());
        return move;
    }
};

TEST(MateClassification, MovesAndNodes)
{
    struct TCase {
        const char* name;
        const char* fen;
        int plies;
        const char* move;
        unsigned char check;  // IsCheck<true, true>
        char whiteCheck;      // IsWhiteMoveCheck<true>, White's moves only
    } const cases[] = {
        {"quiet_move", "k7/8/1K6/8/8/8/8/7R w - - 0 1", 3, "Rh1-h2", 0, 0},
        {"check_with_an_answer", "k7/8/2K5/8/8/8/8/7R w - - 0 1", 3, "Rh1-h8", 1, 1},
        // Every white piece takes part and every flight square is covered once: 2 + 3.
        {"ideal_mate", "k7/8/1K6/8/8/8/8/7R w - - 0 1", 3, "Rh1-h8", 5, 3},
        {"mate", "k7/8/1KN5/8/8/8/8/7R w - - 0 1", 3, "Rh1-h8", 3, 3},
        {"double_check", "1k6/8/8/8/1N6/8/8/KR6 w - - 0 1", 3, "Nb4-c6", 1, 2},
        {"stalemate", "k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", 3, "Qc1-c7", 0, -1},
        {"king_into_check", "k7/8/1K6/8/8/8/8/7R w - - 0 1", 3, "Kb6-b7", 0, 0},
        {"black_mates_white", "7K/5k2/8/8/8/8/8/6r1 b - - 0 1", 4, "Rg1-h1", 3, 0},
        {"black_checks", "7K/8/5k2/8/8/8/8/6r1 b - - 0 1", 4, "Rg1-h1", 1, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TClassifiedNode n(c.fen, c.plies);
        unsigned char before[sizeof(TChessboard)];
        std::memcpy(before, &n.node, sizeof before);
        EXPECT_EQ((n.node.IsCheck<true, true>(n.Move(c.move))), c.check);
        if (n.node.IsWhiteToMove()) {
            TMove move = n.Move(c.move);
            EXPECT_EQ(n.node.IsWhiteMoveCheck<true>(move), c.whiteCheck);
        }
        EXPECT_EQ(std::memcmp(before, &n.node, sizeof before), 0);
    }

    struct TMateCase {
        const char* fen;
        int plies;
        unsigned char mate;
    } const mates[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 2, 1},  // Black mated
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 2, 0},  // Black stalemated
        {"7K/5k2/8/8/8/8/8/7r w - - 0 1", 3, 1},   // White mated
        {"7K/8/5k2/8/8/8/8/7r w - - 0 1", 3, 0},   // White in check with a way out
    };
    for (const TMateCase& c : mates) {
        SCOPED_TRACE(c.fen);
        TClassifiedNode n(c.fen, c.plies);
        EXPECT_EQ(n.node.IsMate(false), c.mate);
        EXPECT_EQ(n.node.IsMate(true), c.mate);
    }
}

// Mated positions graded: every white piece takes part (2), an idle white pawn (1), a flight
// square covered twice or an idle knight (0).
TEST(MateClassification, ModelMateGrades)
{
    struct TCase {
        const char* fen;
        signed char grade;
    } const cases[] = {
        {"k6R/8/1K6/8/8/8/8/8 b - - 0 1", 2},
        {"k6R/8/1K6/8/8/8/7P/8 b - - 0 1", 1},
        {"k6R/8/1KN5/8/8/8/8/8 b - - 0 1", 0},
        {"k6R/8/1K6/8/8/8/8/N7 b - - 0 1", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TClassifiedNode n(c.fen, 2);
        ASSERT_NE(n.node.IsMate(false), 0);
        EXPECT_EQ(n.node.IsModelMate(), c.grade);
        EXPECT_EQ(n.node.IsMate(true), 1 + c.grade);
    }
}

// The global registers know no castling, en passant, one-colour play or black pawn held by the
// no-advance mark.
TEST(MateClassification, CanUseGlobalRegister)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool can;
        const char* held = nullptr;
    } const cases[] = {
        {"plain", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", true},
        {"white_may_castle", "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", false},
        {"black_may_castle", "r3k3/8/8/8/8/8/8/4K3 w q - 0 1", false},
        {"a_black_pawn", "4k3/8/8/8/8/p7/8/R3K3 w - - 0 1", true},
        {"a_held_black_pawn", "4k3/8/8/8/8/p7/8/R3K3 w - - 0 1", false, "a3"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, 2));
        TChessboard& node = *problem.GetChessboard();
        node.PrepareFindMate(3, false, nullptr);
        if (c.held) node = HoldBlackPawn(node, c.held);
        node.GetThreadInfo().m_pSearchRootBoard = &node;
        EXPECT_EQ(node.CanUseGlobalRegister(), c.can);
        node.m_byFlags |= 1;
        EXPECT_FALSE(node.CanUseGlobalRegister()) << "one-colour play";
    }

    // A king that reached e1 by a move of the line has no castling right: only Black's
    // rights and en passant decide.
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "4k3/8/8/8/8/8/3K4/R7 w Q - 0 1", 3));
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(5, false, nullptr);
    root.GetThreadInfo().m_pSearchRootBoard = &root;
    TChessboard& after = root.m_pStack->m_pBoards[root.m_nPliesLeft];
    after = root;
    after.m_pParent = &root;
    TMove kingBack{11, 4, 0, 0};
    ASSERT_TRUE((after.MakeWhiteMove<1, false, false>(kingBack)));
    EXPECT_TRUE(after.CanUseGlobalRegister());
}

// The material table of the position details: a black pawn held by the no-advance mark is one
// of Black's pieces and pawns, as a plain pawn is. Against a lone bishop it shuts its king in
// for the mate; against a lone knight the position is left to the search.
TEST(MateClassification, TrivialMaterialCountsAHeldBlackPawn)
{
    struct TCase {
        const char* fen;
        bool mates;             // the mate-in-one test answers
        unsigned char trivial;  // else the verdict
    } const cases[] = {
        {"7k/5K1p/8/8/8/8/8/2B5 w - - 0 1", true, 0},
        {"7k/5K1p/8/8/8/8/8/2N5 w - - 0 1", false, 0xFF},
    };
    for (const TCase& c : cases) {
        for (const bool held : {false, true}) {
            SCOPED_TRACE(std::string(c.fen) + (held ? ", h7 held" : ""));
            TClassifiedNode n(c.fen, 1);
            if (held) n.node = HoldBlackPawn(n.node, "h7");
            const unsigned char verdict = n.node.IsTrivialPositionAfterBlackMove();
            if (c.mates) {
                EXPECT_NE(verdict, 0);
                EXPECT_NE(verdict, 0xFF);
            } else {
                EXPECT_EQ(verdict, c.trivial);
            }
        }
    }
}

// A white move that lets Black take White's last figure (Bg8 Kxg8) is valued in the position
// details by whether Black then wins, read from the colour-swapped board. A black pawn held by
// the no-advance mark has no white counterpart, so the question stays open and the details
// claim no draw, as they do for a plain pawn, whose swapped material is no trivial draw.
TEST(MateClassification, PositionDetailsClaimNoDrawBesideAHeldBlackPawn)
{
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "h7 held" : "plain h7");
        TClassifiedNode n("7k/7p/5K2/8/2B5/8/8/8 w - - 0 1", 5);
        if (held) n.node = HoldBlackPawn(n.node, "h7");
        std::map<uint16_t, std::set<TMoveWithDescription>> details;
        EXPECT_EQ(n.node.GetPositionDetailsByGlobalReg(nullptr, details), 0);
        EXPECT_FALSE(details.empty());
    }
}

TEST(MateClassification, IsMateByRegister)
{
    const char* fen = "8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1";
    for (const int task : {5, 11}) {
        SCOPED_TRACE(task);
        TProblem problem;
        g_ulMaxMemPerProblemMBs = 64;
        problem.m_tempRegister.UpdateMemSettings();
        problem.m_tempRegister.Init(1024, false);
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, fen, 3));
        TChessboard& node = *problem.GetChessboard();
        node.PrepareFindMate(5, false, nullptr);
        node.m_nTaskPlies = (uint16_t)task;
        EXPECT_FALSE(node.IsMateByRegister<false>());
        ASSERT_TRUE(node.FindMoveThatMatesInThreeMoves<false>());
        // Stored by the three-move search; asked only in tasks of ten plies or more.
        EXPECT_EQ(node.IsMateByRegister<false>(), task >= 10);
    }
}

}  // namespace
