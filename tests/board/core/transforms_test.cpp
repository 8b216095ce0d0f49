// Transformations of the whole position: colour swap, mirror, shift and quarter turn.

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "board/support/fen_node.h"
#include "board/support/line_of_play.h"
#include "board/support/perft_tree.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/chessboard_id.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"

namespace {

struct TPerftCase {
    const char* name;
    const char* fen;  // White to move
    int depth;
    uint64_t nodes;  // published count
};

// The five standard perft positions with their published counts.
const TPerftCase kPerft[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
    {"endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238},
    {"promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
    {"checks", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
};

// The nodes agree in every byte after the 64 squares.
bool SameBeyondSquares(const TChessboard& a, const TChessboard& b)
{
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    const auto* pb = reinterpret_cast<const unsigned char*>(&b);
    return std::memcmp(pa + 64, pb + 64, sizeof(TChessboard) - 64) == 0;
}

// Whether the white pawn's moves, as the generator lists them, include the capture.
bool PawnCanTake(const TChessboard& node, const char* from, const char* to)
{
    TMove moves[32];
    const int n = node.FindMoves4WhiteByIndex<false, false>(Square(from), moves);
    for (int i = 0; i < n; ++i)
        if (moves[i].to == Square(to)) return true;
    return false;
}

// The colour-swapped position with Black to move has the published tree of the original.
TEST(BoardTransforms, ColourSwapKeepsPublishedPerftCounts)
{
    for (const TPerftCase& c : kPerft) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        TChessboard& root = *problem.GetChessboard();
        root.m_nPliesLeft = root.m_nTaskPlies = (uint16_t)(2 * c.depth + 2);
        auto stack = MakeChessboardStack(&root);
        root.m_pStack = stack.get();
        ASSERT_TRUE(root.FromFEN(c.fen, nullptr, nullptr, false));
        root.SwapBlackAndWhite();
        root.FillKingInfo<true, true>(true);
        ASSERT_FALSE(root.IsWhiteToMove());
        EXPECT_EQ(WalkPerftTree(root, c.depth, [](TChessboard&, const TMove*, int) {}), c.nodes);
    }
}

// Four quarter turns, two mirrors and two colour swaps give every byte of the node back.
TEST(BoardTransforms, RepeatedTransformsAreTheIdentity)
{
    const char* extra[] = {
        "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",  // castling at stake: the mirror reports false
        "8/8/3p4/1Pp4r/1K5k/1R3p2/4P1P1/8 w - - 0 3",
    };
    std::vector<const char*> fens;
    for (const TPerftCase& c : kPerft) fens.push_back(c.fen);
    fens.insert(fens.end(), std::begin(extra), std::end(extra));
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        const TChessboard original = NodeFromFen(fen);
        TChessboard node = original;
        for (int i = 0; i < 4; ++i) {
            node.Rotate90();
            EXPECT_TRUE(SameBeyondSquares(node, original))
                << "a quarter turn changed more than the squares";
            EXPECT_EQ(std::memcmp(node.m_arBoard, original.m_arBoard, 64) == 0, i == 3);
        }
        EXPECT_TRUE(SameBytes(node, original));
        node.SwapBlackAndWhite();
        node.SwapBlackAndWhite();
        EXPECT_TRUE(SameBytes(node, original));
        const bool first = node.MakeMirror();
        EXPECT_EQ(node.MakeMirror(), first) << "the mirror image answers the same";
        EXPECT_TRUE(SameBytes(node, original));
        EXPECT_EQ(node.GetFENCode(false), original.GetFENCode(false));
    }
}

// Known placements after each transform; the derived fields of the mirror follow the squares.
TEST(BoardTransforms, PlacementsAfterEachTransform)
{
    TChessboard node = NodeFromFen("k7/8/8/8/8/8/8/R5NK w - - 0 1");
    node.Rotate90();  // a8 -> h8, a1 -> a8, g1 -> a2, h1 -> a1
    EXPECT_EQ(node.GetFENCode(true), "R6k/8/8/8/8/8/N7/K7");
    node.SwapBlackAndWhite();
    EXPECT_EQ(node.GetFENCode(true), "k7/n7/8/8/8/8/8/r6K");

    node = NodeFromFen("r3k2r/p6p/8/8/3Pp3/8/8/4K1NR w Kkq - 0 1");
    EXPECT_FALSE(node.MakeMirror());
    EXPECT_EQ(node.GetFENCode(true), "r2k3r/p6p/8/8/3pP3/8/8/RN1K4");
    EXPECT_EQ(node.WhiteKingSquare(), 3);
    EXPECT_EQ(node.BlackKingSquare(), 59);

    // A black pawn that may not advance keeps its extra bit through the colour swap.
    TChessboard marked = EmptyNode();
    marked.m_arBoard[52] = 0xA2;
    marked.m_arBoard[3] = WQ;
    marked.SwapBlackAndWhite();
    EXPECT_EQ(marked.m_arBoard[12], 0x62);
    EXPECT_EQ(marked.m_arBoard[59], BQ);
    marked.SwapBlackAndWhite();
    EXPECT_EQ(marked.m_arBoard[52], 0xA2);
    EXPECT_EQ(marked.m_arBoard[3], WQ);
}

TEST(BoardTransforms, MirrorResultNamesPositionsWhereCastlingIsAtStake)
{
    const struct {
        const char* placement;
        bool result;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R", false},  // white king at home, rook on h1
        {"4k3/8/8/8/8/8/8/R2K4", false},  // mirror image of e1 and h1
        {"4k3/8/8/8/8/8/8/4K3", true},    // no rook, black king without rook
        {"4k3/8/8/8/8/8/R7/4K3", true},   // rook off the corner
        {"r2k4/8/8/8/8/8/8/6K1", false},  // black king on d8 with a rook on a8
        {"4k2r/8/8/8/8/8/8/6K1", false},
        {"6k1/7r/8/8/8/8/8/R5K1", true},  // no king on its home squares
        {"4k2r/8/8/8/8/8/8/4K3", false},  // white king at home alone, black castling at stake
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placement);
        TChessboard node = NodeFromFen(c.placement);
        EXPECT_EQ(node.MakeMirror(), c.result);
    }
}

// Shifts lose the pieces pushed over the edge; values outside -8..8 change nothing.
TEST(BoardTransforms, ShiftsByFilesAndRanks)
{
    const char* start = "k6q/8/8/3p4/8/8/8/R6K";
    const struct {
        signed char n;
        const char* placement;
    } cases[] = {
        {1, "1k6/8/8/4p3/8/8/8/1R6"},
        {-1, "6q1/8/8/2p5/8/8/8/6K1"},
        {3, "3k4/8/8/6p1/8/8/8/3R4"},
        {-7, "q7/8/8/8/8/8/8/K7"},
        {8, "8/8/3p4/8/8/8/R6K/8"},
        {-8, "8/k6q/8/8/3p4/8/8/8"},
        {0, start},
        {9, start},
        {-9, start},
        {127, start},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.n));
        TChessboard node = SquaresFromFen(start);
        const TChessboard before = node;
        node.MovePosition(c.n);
        EXPECT_EQ(node.GetFENCode(true), c.placement);
        EXPECT_TRUE(SameBeyondSquares(node, before));
    }
    TChessboard node = SquaresFromFen(start);
    node.MovePosition(1);
    node.MovePosition(-1);
    EXPECT_EQ(node.GetFENCode(true), "k7/8/8/3p4/8/8/8/R7");
}

// A position the rebuild refuses is not mirrored at all.
TEST(BoardTransforms, RefusedMirrorLeavesTheNodeAsItWas)
{
    const char* invalid[] = {
        "4k3/8/8/8/8/8/8/4K2P",   // pawn on the first rank
        "4k3/8/8/8/8/8/8/R7",     // no white king
        "R3k3/8/8/8/8/8/8/r3K3",  // both kings in check
    };
    for (const char* placement : invalid) {
        SCOPED_TRACE(placement);
        TProblem problem;
        problem.m_sortIndications.FromString("1.Ra1-a8");
        TChessboard& node = *problem.GetChessboard();
        ASSERT_TRUE(node.FromFEN(placement, nullptr, nullptr, true));
        const TChessboard before = node;
        EXPECT_THROW(node.MakeMirror(), ChessException);
        EXPECT_TRUE(SameBytes(node, before));
        EXPECT_EQ(problem.m_sortIndications.ToString(), "1.Ra1-a8");
    }
}

// The problem's store, sort indications and en-passant square follow its mirrored board; the
// written FEN code of the problem comes back whole after two mirrors.
TEST(BoardTransforms, MirroredProblemFollowsItsBoard)
{
    TProblem problem("8/8/3p4/1Pp4r/1K5k/1R3p2/4P1P1/8", 3);
    TChessboard& node = *problem.GetChessboard();
    ASSERT_EQ(node.m_pProblem, &problem);
    problem.m_nEnPassantSquare = 34;  // c5: the c-pawn has just made its double step
    problem.m_sortIndications.FromString("1.Kb4:c4, 2.b5:c6");
    auto& store = problem.m_solvedProblemsRegister;
    store.m_vecSolutions.push_back(TMove{1, 2, 0, 0});
    store[5];
    const std::string fen = node.GetFENCode(false);
    EXPECT_TRUE(PawnCanTake(node, "b5", "c6"));

    EXPECT_TRUE(node.MakeMirror());
    EXPECT_EQ(node.GetFENCode(true), "8/8/4p3/r4pP1/k5K1/2p3R1/1P1P4/8");
    EXPECT_EQ(problem.m_nEnPassantSquare, 37);
    EXPECT_TRUE(PawnCanTake(node, "g5", "f6"));
    EXPECT_FALSE(PawnCanTake(node, "g5", "h6"));
    EXPECT_EQ(problem.m_sortIndications.ToString(), "1.Kg4:f4; 2.g5:f6");
    EXPECT_EQ(std::memcmp(store.m_mainBoard, node.m_arBoard, 64), 0);
    EXPECT_EQ(store.m_id.ToString6(), TChessboardId(node.m_arBoard).ToString6());
    EXPECT_TRUE(store.empty());
    EXPECT_TRUE(store.m_vecSolutions.empty());
    EXPECT_EQ(store.UpdateMainBoard(node.m_arBoard, nullptr), 0);

    EXPECT_TRUE(node.MakeMirror());
    EXPECT_EQ(node.GetFENCode(false), fen);
    EXPECT_TRUE(PawnCanTake(node, "b5", "c6"));
    EXPECT_EQ(problem.m_sortIndications.ToString(), "1.Kb4:c4; 2.b5:c6");

    // Castling rights are not mirrored: they come back with the second mirror.
    TProblem start("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 2);
    TChessboard& board = *start.GetChessboard();
    const std::string startFen = board.GetFENCode(false);
    EXPECT_NE(startFen.find(" KQkq "), std::string::npos) << startFen;
    EXPECT_FALSE(board.MakeMirror());
    EXPECT_EQ(board.GetFENCode(true), "rnbkqbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBKQBNR");
    EXPECT_FALSE(board.MakeMirror());
    EXPECT_EQ(board.GetFENCode(false), startFen);
}

}  // namespace
