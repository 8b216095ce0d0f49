#include <gtest/gtest.h>

#include <string>

#include "board/support/fen_node.h"
#include "chess/board/core/chessboard.h"

namespace {

// The throwing rebuild's message for a position, or "" when it is accepted; the quiet rebuild
// must agree.
std::string Refusal(TChessboard node)
{
    TChessboard quiet = node;
    const bool accepted = quiet.FillKingInfo<false, true>(true);
    try {
        node.FillKingInfo<true, true>(true);
        EXPECT_TRUE(accepted);
        return "";
    } catch (const ChessException& e) {
        EXPECT_FALSE(accepted);
        return e.m_sMessage;
    }
}

TEST(KingInfo, ValidationTexts)
{
    const std::string pawns = "Pawns cannot occupy 1st nor 8th line of the chessboard.";
    const std::string kings = "Illegal number of kings.";
    const std::string both = "Both kings attacked.";
    const std::string men = "Too many pieces of one colour (at most 16 are allowed).";
    const std::string manyPawns = "Too many pawns of one colour (at most 8 are allowed).";
    const std::string promoted = "More promoted pieces of one colour than pawns missing.";
    struct {
        const char* placement;
        std::string message;
    } const cases[] = {
        {"4k3/8/8/8/8/8/8/4K3", ""},
        {"P3k3/8/8/8/8/8/8/4K3", pawns},
        {"4k3/8/8/8/8/8/8/p3K3", pawns},
        {"P7/8/8/8/8/8/8/8", pawns},  // found during the walk, before the kings are counted
        {"8/8/8/8/8/8/8/4K3", kings},
        {"4k3/8/8/8/8/8/8/3KK3", kings},
        {"3k4/8/8/8/8/8/8/3RK2r", both},
        {"8/8/8/3kK3/8/8/8/8", both},  // adjacent kings
        {"3k4/8/8/8/8/8/8/3RK3", ""},
        {"4k3/8/8/8/8/8/PPPPPPPP/NNBQKBRR", ""},  // sixteen men
        {"4k3/8/8/8/8/N7/PPPPPPPP/NNBQKBRR", men},
        {"4k3/8/8/8/8/P7/PPPPPPPP/4K3", manyPawns},
        {"QQ2k3/8/8/8/8/8/PPPPPPPP/4K3", promoted},  // a second queen, no pawn missing
        {"QQ2k3/8/8/8/8/8/PPPPPPP1/4K3", ""},        // one pawn missing
        {"4k3/8/8/8/8/8/nnnppppp/4K3", ""},          // three knights, three pawns gone
        {"4k3/8/8/8/8/8/nnnppppp/4K2p", pawns},
        {"4k3/8/8/8/8/8/nnnppppp/4K2n", ""},
        {"4k3/8/8/8/8/nn6/nnnppppp/4K3", ""},  // five knights, three pawns gone
        {"4k3/8/8/8/8/nnn5/nnnppppp/4K3", promoted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placement);
        EXPECT_EQ(Refusal(EmptyNode()), kings);
        TChessboard node = EmptyNode();
        node.FromFEN(c.placement, nullptr, nullptr, true);
        EXPECT_EQ(Refusal(node), c.message);
    }
}

// A black pawn held by the no-advance mark (0xA2) is refused on the first and last ranks as a
// plain pawn is, and elsewhere it stands uncounted by the piece counts but within the limit of
// eight pawns.
TEST(KingInfo, AHeldPawnIsAPawnOnTheBoardButNotInTheCounts)
{
    const std::string pawns = "Pawns cannot occupy 1st nor 8th line of the chessboard.";
    const std::string manyPawns = "Too many pawns of one colour (at most 8 are allowed).";
    struct {
        const char* placement;
        const char* held;
        std::string message;
        int counted;  // black pawns in the piece counts of an accepted position
    } const cases[] = {
        {"4k3/8/8/8/8/8/8/4K3", "a1", pawns, 0},
        {"4k3/8/8/8/8/8/8/4K3", "h8", pawns, 0},
        {"4k3/8/8/8/8/8/8/4K3", "d4", "", 0},
        {"4k3/8/8/8/8/8/pppppppp/4K3", "d4", manyPawns, 0},
        {"4k3/8/8/8/8/8/ppppppp1/4K3", "d4", "", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.placement) + " held " + c.held);
        TChessboard node = NodeFromFen(c.placement);
        const int sq = (c.held[1] - '1') * 8 + (c.held[0] - 'a');
        node.m_arBoard[sq] = BP | BLACK_PAWN_NO_ADVANCE;
        EXPECT_EQ(Refusal(node), c.message);
        if (c.message.empty()) {
            ASSERT_TRUE((node.FillKingInfo<false, true>(true)));
            EXPECT_EQ(node.m_arPieceCount[TChessboard::PC_BP], c.counted);
        }
    }
}

// A stipulation the node stack cannot hold is refused with the position.
TEST(KingInfo, PlyFieldsMustFitTheNodeStack)
{
    const std::string message = "The stipulation must be a mate in 1 to 300 moves.";
    TChessboard node = NodeFromFen("4k3/8/8/8/8/8/8/4K3");
    node.m_nTaskPlies = node.m_nPliesLeft = TChessboard::MAX_TASK_PLIES;
    EXPECT_EQ(Refusal(node), "");
    node.m_nTaskPlies = node.m_nPliesLeft = TChessboard::MAX_TASK_PLIES + 1;
    EXPECT_EQ(Refusal(node), message);
    EXPECT_NO_THROW(TChessboard::CheckStipulationMoves(1));
    EXPECT_NO_THROW(TChessboard::CheckStipulationMoves(300));  // 599 plies
    for (int moves : {0, -1, 301, 1000}) {
        SCOPED_TRACE(moves);
        try {
            TChessboard::CheckStipulationMoves(moves);
            ADD_FAILURE();
        } catch (const ChessException& e) {
            EXPECT_EQ(e.m_sMessage, message);
        }
    }
    EXPECT_EQ(TChessboard::MAX_TASK_PLIES, 599);  // the last slot of the 600-node stack
}

TEST(KingInfo, DerivedFieldsOfTheKingsOnly)
{
    const TChessboard node = NodeFromFen("8/8/8/3k4/8/8/8/4K3");
    EXPECT_EQ(node.m_posWhiteKing, (TPos{4, 0}));
    EXPECT_EQ(node.m_posBlackKing, (TPos{3, 4}));
    EXPECT_EQ(node.m_chWhiteKingChecker, 255);
    EXPECT_EQ(node.m_chBlackKingChecker, 255);
    for (unsigned char count : node.m_arPieceCount) EXPECT_EQ(count, 0);
    for (unsigned char slot : node.m_arWhiteFigureSquares) EXPECT_EQ(slot, 255);
    EXPECT_EQ(node.m_bWhiteFigureSquaresValid, 1);
}

TEST(KingInfo, CheckStatesNameTheChecker)
{
    // Both kings in check is refused only after both check states have been written.
    TChessboard both = EmptyNode();
    both.FromFEN("3k4/8/8/8/8/8/8/3RK2r", nullptr, nullptr, true);
    EXPECT_FALSE((both.FillKingInfo<false, true>(false)));
    EXPECT_EQ(both.m_chWhiteKingChecker, 7);
    EXPECT_EQ(both.m_chBlackKingChecker, 3);
    const TChessboard single = NodeFromFen("4k3/8/8/8/8/8/8/4KR1r");  // black rook on h1
    EXPECT_EQ(single.m_chWhiteKingChecker, 255);
    const TChessboard checked = NodeFromFen("4k3/8/8/8/8/8/8/4K2r");
    EXPECT_EQ(checked.m_chWhiteKingChecker, 7);
    const TChessboard twice = NodeFromFen("4k3/8/8/1B6/8/8/8/4RK2");
    EXPECT_EQ(twice.m_chBlackKingChecker, 64);
}

TEST(KingInfo, WhiteFigureList)
{
    struct {
        const char* placement;
        unsigned char slots[7];  // R R B B N N Q
        unsigned char valid;
    } const cases[] = {
        {"4k3/8/8/8/8/8/8/Q2QK3", {255, 255, 255, 255, 255, 255, 0}, 0},
        {"4k3/8/8/8/8/8/8/2B1KB2", {255, 255, 2, 5, 255, 255, 255}, 1},
        {"4k3/8/8/8/8/8/8/2B1B1K1", {255, 255, 2, 255, 255, 255, 255}, 0},
        {"4k3/8/8/8/8/8/8/NNN1K3", {255, 255, 255, 255, 0, 1, 255}, 0},
        {"4k3/8/8/8/8/8/8/RR2K2R", {0, 1, 255, 255, 255, 255, 255}, 0},
        {"4k3/8/8/8/8/8/8/RNBQKBNR", {0, 7, 2, 5, 1, 6, 3}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placement);
        const TChessboard node = NodeFromFen(c.placement);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(node.m_arWhiteFigureSquares[i], c.slots[i]) << i;
        EXPECT_EQ(node.m_bWhiteFigureSquaresValid, c.valid);
    }
    const TChessboard queens = NodeFromFen("4k3/8/8/8/8/8/8/Q2QK3");
    EXPECT_EQ(queens.m_arPieceCount[TChessboard::PC_WQ], 2);
    const TChessboard black = NodeFromFen("q2qk3/8/8/8/8/8/8/4K3");
    EXPECT_EQ(black.m_arPieceCount[TChessboard::PC_BQ], 2);
    EXPECT_EQ(black.m_bWhiteFigureSquaresValid, 1);
}

// Capture counters restart at a node without parent, or on every node when asked; the
// heuristics word survives unless the caller clears it.
TEST(KingInfo, FlagsAndHeuristics)
{
    TChessboard parent = NodeFromFen("4k3/8/8/8/8/8/8/4K3");
    TChessboard node = parent;
    node.m_pParent = &parent;
    node.m_byFlags = 0xFF;
    node.m_nSpecialHeuristics = 0x200;
    node.m_wState = 0x400;
    ASSERT_TRUE((node.FillKingInfo<false, false>(false)));
    EXPECT_EQ(node.m_byFlags, 0xFF);
    EXPECT_EQ(node.m_nSpecialHeuristics, 0x200u);
    ASSERT_TRUE((node.FillKingInfo<false, true>(true)));
    EXPECT_EQ(node.m_byFlags, 0xC3);
    EXPECT_EQ(node.m_nSpecialHeuristics, 0u);
    EXPECT_EQ(node.m_wState, 0);
    node.m_pParent = nullptr;
    node.m_byFlags = 0xFF;
    ASSERT_TRUE((node.FillKingInfo<true, false>(false)));
    EXPECT_EQ(node.m_byFlags, 0xC3);
}

}  // namespace
