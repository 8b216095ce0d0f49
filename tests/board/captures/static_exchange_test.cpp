// Static exchange on a square and White's expected loss after a white move.
#include <gtest/gtest.h>

#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "board/support/unchanged_node.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/captures/exchange.h"
#include "chess/search/threads/thread_info.h"

namespace {

// Checks exchange values at two levels. The first test feeds handmade attacker lists straight to
// TExchange; the second plays a white move on a real board and asks for White's expected loss,
// once with an even trade counted as a loss and once without. The last test looks at a black
// king's capture and what it leaves hanging, before the move and again after it. Results are in
// pawn units, with 3 for a knight or bishop, 5 for a rook and 9 for a queen.
constexpr unsigned char PINNED = TChessboard::ATTACKER_PINNED;
// Both flags are or-ed onto a square number in a single attacker byte: 3 | BATTERY is the rook on
// d1 standing behind the queen on d4.
constexpr unsigned char BATTERY = TChessboard::ATTACKER_BATTERY;

TEST(StaticExchange, ListsPlayedOut)
{
    struct TCase {
        const char* name;
        const char* placement;
        std::vector<unsigned char> white, black;
        int value, expected;
    };
    // Squares: d4 = 27, d1 = 3, d8 = 59, e2 = 12, c3 = 18, f6 = 45, e4 = 28.
    const TCase cases[] = {
        {"the queen must go first; the rook behind her then takes back",
         "3r3k/8/8/3n4/3Q4/8/8/3R3K", {27, 3 | BATTERY}, {59}, 3, 0},
        {"nobody takes back, even with White's only capturer pinned",
         "7k/8/8/3n4/3Q4/8/8/7K", {27 | PINNED}, {}, 3, 3},
        {"the white king may not take a piece Black covers, however pinned the cover",
         "7k/8/5b2/3n4/4K3/8/8/8", {28}, {45 | PINNED}, 3, 0},
        {"White's last capturer is taken back by a pinned piece too",
         "7k/8/5b2/3n4/8/2N5/8/7K", {18}, {45 | PINNED}, 3, 0},
        {"a pawn for a knight, then a bishop takes back", "7k/8/5b2/3n4/8/8/4P3/7K", {12},
         {45}, 3, 2},
        {"nobody to take", "7k/8/8/3n4/8/8/8/7K", {}, {45}, 3, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        TExchange x{b.m_arBoard, {}, 0, {}, 0};
        // The counts start at zero and serve as the write index, so the attackers keep the order
        // of the row.
        for (unsigned char e : c.white) x.m_arWhiteAttackers[x.m_nWhiteAttackers++] = e;
        for (unsigned char e : c.black) x.m_arBlackAttackers[x.m_nBlackAttackers++] = e;
        EXPECT_EQ(x.GetExchangeResult_WhiteMoves((uint8_t)c.value), c.expected);
    }
}

TEST(StaticExchange, WhitesExpectedLossAfterItsMove)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* move;
        int evenIsLoss, evenIsNoLoss;
        const char* enPriseSquare;  // nullptr: 255
    };
    // In the second row Bxe3, dxe3, Rxe3 costs White 3 + 1 and wins 3, a loss of 1 under either
    // setting. The rook on h8 costs 5 less the knight on f6 that the bishop then takes, 2 in all.
    // The defended queen on d4 costs 9 - 5 = 4.
    const TCase cases[] = {
        {"a knight for a bishop, the pawn taking back", "k7/8/8/2b5/8/8/3P2N1/4K3 w - - 0 1",
         "Ng2-e3", 2, 0, nullptr},
        {"the same with a rook behind: a bishop and a pawn for the knight",
         "k3r3/8/8/2b5/8/8/3P2N1/4K3 w - - 0 1", "Ng2-e3", 1, 1, nullptr},
        {"a rook the black king takes, leaving its knight hanging",
         "8/6k1/5n2/8/8/8/PB6/4K2R w - - 0 1", "Rh1-h8", 2, 2, nullptr},
        {"the same capture reaching a bishop against a knight, a sure defence: the whole rook",
         "8/6k1/5n2/8/8/8/1B6/4K2R w - - 0 1", "Rh1-h8", 5, 5, nullptr},
        {"the rook behind the lone attacker defends", "3R3k/3r4/8/R7/8/8/8/4K3 w - - 0 1",
         "Ra5-d5", 0, 0, nullptr},
        {"a rook left to the lone attacker", "7k/3r4/8/R7/8/8/8/4K3 w - - 0 1", "Ra5-d5", 5, 5,
         nullptr},
        {"the only queen attacked by a pawn after a quiet knight move",
         "k7/8/8/4p3/2NQ4/8/8/4K3 w - - 0 1", "Nc4-a3", 9, 9, "d4"},
        {"the same knight move with check", "k7/8/8/4p3/2NQ4/8/8/4K3 w - - 0 1", "Nc4-b6", 0, 0,
         nullptr},
        {"a queen attacked by a rook and defended", "3r3k/8/8/8/Q7/8/3R4/4K3 w - - 0 1",
         "Qa4-d4", 4, 4, nullptr},
        {"a queen attacked by an undefended rook", "3r3k/8/8/8/Q7/8/8/4K3 w - - 0 1", "Qa4-d4",
         9, 9, nullptr},
        {"a discovered check, the knight next to the king, no heavy pieces",
         "6k1/8/4N3/8/8/8/B7/4K3 w - - 0 1", "Ne6-f8", 3, 3, nullptr},
        {"the same with a rook on the board: the knight's strength",
         "6k1/8/4N3/8/8/8/B7/R3K3 w - - 0 1", "Ne6-f8", 2, 2, nullptr},
        {"a double step beside a pawn pinned on its file", "3k4/8/8/8/3p4/8/4P3/3RK3 w - - 0 1",
         "e2-e4", 0, 0, nullptr},
        {"a double step taken en passant", "3k4/8/8/8/3p4/8/4P3/4K2R w - - 0 1", "e2-e4", 1, 1,
         nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        ASSERT_TRUE(line.Play(c.move));
        const TChessboard& node = line.Node();
        EXPECT_EQ(Unchanged(node, [](const TChessboard& b) { return b.IsWhiteEnPrise(true); }),
                  c.evenIsLoss);
        // Read between the two queries, so that it is checked against the first one before the
        // second runs.
        EXPECT_EQ(node.GetThreadInfo().m_cLastEnPriseSquare,
                  c.enPriseSquare ? Square(c.enPriseSquare) : NO_SQUARE);
        EXPECT_EQ(Unchanged(node, [](const TChessboard& b) { return b.IsWhiteEnPrise(false); }),
                  c.evenIsNoLoss);
    }
}

TEST(StaticExchange, KingStepToTheEdgeLeavesFiguresBehind)
{
    // Kg7xh8 leaves the knight on f6 to the bishop; with a rook on a6 the knight stays covered.
    TLineOfPlay hanging("7R/6k1/5n2/8/8/8/PB6/4K3 b - - 0 1");
    // File and rank count from zero, so (7, 7) is h8 and (6, 4) further down is g5. This query is
    // asked before the capture is played; the one after Play has to give the same 3.
    EXPECT_EQ(hanging.Node().DoesBlackCaptureLeaveUndefended(7, 7), 3);
    ASSERT_TRUE(hanging.Play("Kg7-h8"));
    EXPECT_EQ(hanging.Node().DoesBlackMoveLeaveUndefended(), 3);
    TLineOfPlay covered("7R/6k1/r4n2/8/8/8/PB6/4K3 b - - 0 1");
    EXPECT_EQ(covered.Node().DoesBlackCaptureLeaveUndefended(7, 7), 0);
    // Without the pawn the capture leaves a bishop against a knight, a sure defence: the
    // hanging knight wins White nothing back.
    TLineOfPlay drawn("7R/6k1/5n2/8/8/8/1B6/4K3 b - - 0 1");
    EXPECT_EQ(drawn.Node().DoesBlackCaptureLeaveUndefended(7, 7), 0);
    // Not an edge square.
    TLineOfPlay inner("8/6k1/5n2/6R1/8/8/1B6/4K3 b - - 0 1");
    EXPECT_EQ(inner.Node().DoesBlackCaptureLeaveUndefended(6, 4), 0);
}

}  // namespace
