#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/support/attacker_list_options.h"
#include "board/support/brute_force_attacks.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

constexpr TListOptions ALL{true, true, false, true};       // king, pinned, batteries
constexpr TListOptions PLAIN{false, false, false, false};  // free direct attackers only

struct TListCase {
    const char* name;
    const char* placement;
    unsigned char side;
    const char* target;
    TListOptions options;
    const char* expected;
};

// Order, flags and options of the attacker lists on hand-built positions.
TEST(AttackerLists, OrderFlagsAndOptions)
{
    const char* pinnedQueen = "k7/6B1/r4Q1K/4B3/8/8/8/8";  // queen f6 pinned on the sixth rank
    const char* kingAndPinnedKnight = "k7/8/8/8/8/8/4qNK1/8";
    const char* pinnedPawnBattery = "k7/8/8/q2P3K/2Q5/8/8/8";
    const TListCase cases[] = {
        {"no attacker", "k7/8/8/8/8/8/8/7K", WHITE, "a1", ALL, ""},
        {"king first, then the pinned knight", kingAndPinnedKnight, WHITE, "h1", ALL, "g2 f2/p"},
        {"one is enough: the king wins",
         kingAndPinnedKnight,
         WHITE,
         "h1",
         {true, true, true, false},
         "g2"},
        {"one is enough may carry the pinned flag",
         kingAndPinnedKnight,
         WHITE,
         "h1",
         {false, true, true, false},
         "f2/p"},
        {"one is enough without pinned pieces",
         kingAndPinnedKnight,
         WHITE,
         "h1",
         {false, false, true, false},
         ""},
        {"battery through a pinned queen",
         pinnedQueen,
         WHITE,
         "d4",
         {false, true, false, true},
         "e5 f6/pb g7/b"},
        {"a left-out pinned queen hides what stands behind it",
         pinnedQueen,
         WHITE,
         "d4",
         {false, false, false, true},
         "e5"},
        {"without batteries only the front piece", pinnedQueen, WHITE, "d4", PLAIN, "e5"},
        {"queen behind a pinned pawn",
         pinnedPawnBattery,
         WHITE,
         "e6",
         {false, true, false, true},
         "d5/p c4/b"},
        {"pinned pawn left out with its battery",
         pinnedPawnBattery,
         WHITE,
         "e6",
         {false, false, false, true},
         ""},
        {"a pinned piece capturing along its pin line is free", "k6q/8/8/8/8/8/1B6/K7", WHITE, "h8",
         PLAIN, "b2"},
        {"white diagonals: down-right before up-left", "k7/8/1Q6/8/8/8/5B2/7K", WHITE, "d4", PLAIN,
         "f2 b6"},
        {"black diagonals: up-left before down-right", "k7/8/1q6/8/8/8/5b2/7K", BLACK, "d4", PLAIN,
         "b6 f2"},
        {"file battery in front-to-back order",
         "k7/8/8/8/8/3R4/3Q4/3R3K",
         WHITE,
         "d6",
         {false, false, false, true},
         "d3 d2/b d1/b"},
        {"file without batteries", "k7/8/8/8/8/3R4/3Q4/3R3K", WHITE, "d6", PLAIN, "d3"},
        {"rook behind a knight is no battery",
         "k7/8/8/8/8/3N4/8/3R3K",
         WHITE,
         "d6",
         {false, false, false, true},
         ""},
        {"bishop behind a pawn that does not attack the target",
         "k7/8/8/4B3/3P4/8/8/7K",
         WHITE,
         "c3",
         {false, false, false, true},
         ""},
        {"black pawn with a bishop behind it",
         "k7/6b1/5p2/8/8/8/8/7K",
         BLACK,
         "e5",
         {false, false, false, true},
         "f6 g7/b"},
        {"pawns do not wrap around the board's edge", "k7/8/8/8/8/1P6/7P/7K", WHITE, "a4", PLAIN,
         "b3"},
        {"no white pawn attacks the second rank", "k7/8/8/8/8/8/8/1P5K", WHITE, "a2", PLAIN, ""},
        {"the king on the target itself", "k7/8/8/8/8/8/8/7K", WHITE, "h1", ALL, "h1"},
        {"the king does not count without the option", "k7/8/8/8/8/8/8/7K", WHITE, "g1", PLAIN, ""},
        {"knights in ascending square order", "k7/8/8/8/8/2N1N3/8/7K", WHITE, "d5", PLAIN, "c3 e3"},
        {"black knights by their jumps", "k7/8/8/8/8/2n1n3/8/7K", BLACK, "d5", PLAIN, "c3 e3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        unsigned char list[32];
        std::memset(list, 0xEE, sizeof list);
        const int n = AttackerList(b, c.side, c.options, SquareOf(c.target), list);
        EXPECT_EQ(ListText(list, n), c.expected);
        for (int i = n; i < 32; ++i) ASSERT_EQ(list[i], 0xEE) << "written beyond the list";
    }
}

// With the white figure list valid, White's knights come in the order of its slots.
TEST(AttackerLists, WhiteKnightsFollowTheFigureList)
{
    TChessboard b = PlacementBoard("k7/8/8/8/8/2N1N3/8/7K");
    ASSERT_TRUE(b.m_bWhiteFigureSquaresValid);
    std::swap(b.m_arWhiteFigureSquares[TChessboard::WFS_KNIGHT],
              b.m_arWhiteFigureSquares[TChessboard::WFS_KNIGHT + 1]);
    unsigned char list[32];
    EXPECT_EQ(ListText(list, AttackerList(b, WHITE, PLAIN, SquareOf("d5"), list)), "e3 c3");
    b.m_bWhiteFigureSquaresValid = 0;
    EXPECT_EQ(ListText(list, AttackerList(b, WHITE, PLAIN, SquareOf("d5"), list)), "c3 e3");
}

// A black pawn held by the no-advance mark attacks and defends as a pawn does, also when it
// is Black's only pawn and so the pawn count, which leaves it out, is 0: in the attacker lists
// (with the bishop behind it as a battery), in the boolean attack tests and in the capture
// tests built on them.
TEST(AttackerLists, APawnHeldByTheNoAdvanceMarkAsBlacksOnlyPawn)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* held;
        const char* target;
        TListOptions options;
        const char* expected;
    };
    const TCase cases[] = {
        {"the pawn takes the rook in the corner", "k7/8/8/8/8/8/1p6/R5K1", "b2", "a1", PLAIN, "b2"},
        {"one is enough finds it",
         "k7/8/8/8/8/8/1p6/R5K1",
         "b2",
         "a1",
         {false, false, true, false},
         "b2"},
        {"a bishop behind it",
         "k7/6b1/5p2/8/8/8/8/7K",
         "f6",
         "e5",
         {false, false, false, true},
         "f6 g7/b"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = HoldBlackPawn(PlacementBoard(c.placement), c.held);
        ASSERT_EQ(b.m_arPieceCount[TChessboard::PC_BP], 0);
        unsigned char list[32];
        const unsigned char t = SquareOf(c.target);
        EXPECT_EQ(ListText(list, AttackerList(b, BLACK, c.options, t, list)), c.expected);
        const char f = (char)(t & 7), r = (char)(t >> 3);
        EXPECT_TRUE(b.IsSquareAttackedByBlack<true>(f, r));
        EXPECT_TRUE(b.BlackPawnAttacks(f, r));
        EXPECT_TRUE((b.CouldBlackCapture<false, 0, false>(f, r)));
    }
    // Black's pawn captures as a whole: the held pawn takes the rook.
    const TChessboard corner = HoldBlackPawn(PlacementBoard("k7/8/8/8/8/8/1p6/R5K1"), "b2");
    EXPECT_TRUE(corner.CanBlackPawnCapture());
}

// The boards of the placements, each followed, when it has black pawns, by the same board with
// every one of them held by the no-advance mark, so that Black's pawn count is 0 while its
// pawns still attack.
template <size_t N>
std::vector<std::pair<std::string, TChessboard>> PlainAndHeld(const char* (&placements)[N])
{
    std::vector<std::pair<std::string, TChessboard>> boards;
    for (const char* placement : placements) {
        const TChessboard plain = PlacementBoard(placement);
        boards.emplace_back(placement, plain);
        TChessboard held = plain;
        for (int s = 0; s < 64; ++s)
            if (held.m_arBoard[s] == BP)
                held =
                    HoldBlackPawn(held, std::string{(char)('a' + (s & 7)), (char)('1' + (s >> 3))});
        if (held.m_arPieceCount[TChessboard::PC_BP] != plain.m_arPieceCount[TChessboard::PC_BP])
            boards.emplace_back(std::string(placement) + ", every black pawn held", held);
    }
    return boards;
}

std::vector<int> ListedSquares(const unsigned char* list, int n, bool withBatteries)
{
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        if (withBatteries || !(list[i] & TChessboard::ATTACKER_BATTERY)) v.push_back(list[i]);
    return v;
}

// Every list agrees, square by square, with a plain count of attackers and with the pin
// test, and the option sets agree with each other.
TEST(AttackerLists, AgreeWithPlainAttacksAndPinsEverywhere)
{
    const char* placements[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1",
        "k7/6B1/r4Q1K/4B3/8/8/8/8",
        "q3k3/1b3r2/2P5/4N3/r1BRK2q/8/4Q3/b3r3",
        "4k3/3pqp2/4n3/1B5B/4R3/8/8/4K3",
    };
    for (const auto& [name, b] : PlainAndHeld(placements)) {
        SCOPED_TRACE(name);
        for (unsigned char side : {WHITE, BLACK}) {
            const int king = side == WHITE ? b.WhiteKingSquare() : b.BlackKingSquare();
            for (int t = 0; t < 64; ++t) {
                SCOPED_TRACE(t);
                unsigned char all[32], direct[32], free[32], one[32], freeBatteries[32];
                const int nAll = AttackerList(b, side, ALL, (unsigned char)t, all);
                const int nDirect =
                    AttackerList(b, side, {true, true, false, false}, (unsigned char)t, direct);
                const int nFree =
                    AttackerList(b, side, {true, false, false, false}, (unsigned char)t, free);
                const int nFreeB = AttackerList(b, side, {true, false, false, true},
                                                (unsigned char)t, freeBatteries);
                // The direct attackers are exactly the pieces that attack t by their moves,
                // flagged exactly when the pin test says so.
                std::vector<int> expected;
                for (int s = 0; s < 64; ++s) {
                    if (!(b.m_arBoard[s] & side)) continue;
                    if (s == king) {
                        if (std::abs((s & 7) - (t & 7)) <= 1 && std::abs((s >> 3) - (t >> 3)) <= 1)
                            expected.push_back(s);
                    } else if (BruteForcePieceAttacks(b, s, t)) {
                        expected.push_back(s | (b.IsPinned((char)(s & 7), (char)(s >> 3),
                                                           (char)(t & 7), (char)(t >> 3))
                                                    ? 64
                                                    : 0));
                    }
                }
                std::vector<int> got = ListedSquares(direct, nDirect, true);
                std::sort(got.begin(), got.end(), [](int x, int y) { return (x & 63) < (y & 63); });
                ASSERT_EQ(got, expected);
                // Without batteries the battery list shrinks to the direct list, in order.
                EXPECT_EQ(ListedSquares(all, nAll, false), ListedSquares(direct, nDirect, true));
                // Leaving pinned pieces out removes just them when there are no batteries.
                std::vector<int> unpinned;
                for (int e : ListedSquares(direct, nDirect, true))
                    if (!(e & 64)) unpinned.push_back(e);
                EXPECT_EQ(ListedSquares(free, nFree, true), unpinned);
                EXPECT_EQ(ListedSquares(freeBatteries, nFreeB, false), unpinned);
                // One is enough returns the first entry of the full list.
                const int nOne =
                    AttackerList(b, side, {true, true, true, false}, (unsigned char)t, one);
                ASSERT_EQ(nOne, nDirect ? 1 : 0);
                if (nOne) {
                    EXPECT_EQ(one[0], direct[0]);
                }
                const int nOneFree =
                    AttackerList(b, side, {true, false, true, false}, (unsigned char)t, one);
                ASSERT_EQ(nOneFree, nFree ? 1 : 0);
                if (nOneFree) {
                    EXPECT_EQ(one[0], free[0]);
                }
                // A battery piece attacks t once the pieces listed before it are gone.
                for (int i = 0; i < nAll; ++i) {
                    if (!(all[i] & TChessboard::ATTACKER_BATTERY)) continue;
                    TChessboard open = b;
                    for (int j = 0; j < i; ++j) open.m_arBoard[all[j] & 63] = 0;
                    EXPECT_TRUE(BruteForcePieceAttacks(open, all[i] & 63, t))
                        << ListText(all, nAll);
                }
            }
        }
    }
}

}  // namespace
