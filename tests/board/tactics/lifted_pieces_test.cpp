// The guards that lift or move a piece for the span of one question leave the node byte for
// byte as it was: board, piece counts, king squares, the white figure list slot for slot with
// its valid flag, and the check bytes. A guard that put a figure back into another slot would
// make the next question on the node meet the figures in another order.
#include <gtest/gtest.h>

#include <optional>

#include "board/support/fen_node.h"
#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/tactics_impl.h"
#include "support/squares.h"

namespace {

enum class EGuard { TakenOff, TakenOffWithChecks, MovePiece, LiftedByte, ClearedSquare, Hypothetical };

struct TGuardCase {
    const char* name;
    EGuard guard;
    const char* fen;
    const char* from;
    const char* to = nullptr;       // a move's destination
    unsigned char promotion = 0;    // a move's promotion type
};

TEST(LiftedPieces, TheNodeIsAsItWasAfterEveryGuard)
{
    const TGuardCase cases[] = {
        {"the first of two rooks taken off", EGuard::TakenOff, "4k3/8/8/8/8/8/8/R3K2R w", "a1"},
        {"the first of two bishops taken off", EGuard::TakenOff, "4k3/8/8/8/8/8/8/2B1KB2 w", "c1"},
        {"a black knight taken off", EGuard::TakenOff, "4k3/8/8/3n4/8/8/8/1N2K1N1 w", "d5"},
        // Lifting e2 opens the e-file onto the white king: the check byte changes meanwhile.
        {"the first rook, shielding its king, taken off with checks", EGuard::TakenOffWithChecks,
         "4r2k/7R/8/8/8/8/4R3/4K3 w", "e2"},
        {"the first of two knights moved", EGuard::MovePiece, "4k3/8/8/8/8/8/8/1N2K1N1 w", "b1",
         "c3"},
        {"a black bishop taking the first of two rooks", EGuard::MovePiece,
         "4k3/8/8/8/8/8/1b6/R3K2R b", "b2", "a1"},
        {"the black king taking the first of two knights", EGuard::MovePiece,
         "8/8/8/8/8/8/1k6/2N1K1N1 b", "b2", "c1"},
        {"a white king step", EGuard::MovePiece, "4k3/8/8/8/8/8/8/R3K2R w", "e1", "f2"},
        {"a promotion to a queen taking a rook", EGuard::MovePiece, "r3k3/1P6/8/8/8/8/8/4K2R w",
         "b7", "a8"},
        {"a promotion to a third rook (the list invalid meanwhile)", EGuard::MovePiece,
         "4k3/1P6/8/8/8/8/8/R3K2R w", "b7", "b8", PT_ROOK},
        {"a rook's byte lifted", EGuard::LiftedByte, "4k3/8/8/8/8/8/8/R3K2R w", "a1"},
        {"a bishop's square cleared", EGuard::ClearedSquare, "4k3/8/8/8/8/8/8/2B1KB2 w", "c1"},
        {"a rook's move played in place", EGuard::Hypothetical, "4k3/8/8/8/8/8/8/R3K2R w", "a1",
         "a8"},
    };
    for (const TGuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard node = NodeFromFen(c.fen);
        const TChessboard before = node;
        const unsigned char from = Sq(c.from), to = c.to ? Sq(c.to) : 0;
        {
            std::optional<TTakenOff> off;
            std::optional<TTakenOffWithChecks> offWithChecks;
            std::optional<TChessboard::TMovePieceAndRestore<true>> moved;
            std::optional<TLiftedByte> byte;
            std::optional<board_lines::TClearedSquare> cleared;
            std::optional<THypotheticalMove> played;
            switch (c.guard) {
            case EGuard::TakenOff: off.emplace(node, from); break;
            case EGuard::TakenOffWithChecks:
                offWithChecks.emplace(node, from);
                EXPECT_NE(node.m_chWhiteKingChecker, before.m_chWhiteKingChecker);
                break;
            case EGuard::MovePiece: moved.emplace(node, from, to, c.promotion); break;
            case EGuard::LiftedByte: byte.emplace(node, from); break;
            case EGuard::ClearedSquare: cleared.emplace(node.m_arBoard, from); break;
            case EGuard::Hypothetical: played.emplace(node, TMove{from, to, 0, 0}); break;
            }
            EXPECT_FALSE(SameBytes(node, before)) << "the guard changed nothing meanwhile";
        }
        EXPECT_TRUE(SameBytes(node, before));
    }
}

}  // namespace
