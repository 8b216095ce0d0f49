#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "board/support/brute_force_attacks.h"
#include "board/support/line_of_play.h"
#include "board/support/perft_tree.h"
#include "board/support/placement_board.h"
#include "board/support/random_positions.h"
#include "chess/board/core/chessboard.h"

namespace {

// Every square of many positions: each form of the test agrees with a plain count of the
// attackers, whether the white figure list is valid or not.
TEST(AttackTests, AgreeWithABruteForceScanOnEverySquare)
{
    std::vector<std::string> placements = RandomPlacements(300, 20, 20261217);
    placements.push_back("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R");
    placements.push_back("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
    placements.push_back("4k3/8/8/8/8/8/8/B1B1NNNK");  // bishops on one colour: list invalid
    int validLists = 0;
    for (const std::string& placement : placements) {
        const TChessboard b = PlacementBoard(placement);
        validLists += b.m_bWhiteFigureSquaresValid;
        for (int sq = 0; sq < 64; ++sq) {
            SCOPED_TRACE(placement + " square " + std::to_string(sq));
            const char f = (char)(sq & 7), r = (char)(sq >> 3);
            const bool white = BruteForceAttackerCount(b, sq, WHITE, false) != 0;
            const bool whiteOrKing =
                BruteForceAttackerCount(b, sq, WHITE, true) != 0 || sq == b.WhiteKingSquare();
            const bool black = BruteForceAttackerCount(b, sq, BLACK, false) != 0;
            const bool blackOrKing =
                BruteForceAttackerCount(b, sq, BLACK, true) != 0 || sq == b.BlackKingSquare();
            ASSERT_EQ(b.IsSquareAttackedByWhite<false>(f, r), white);
            ASSERT_EQ(b.IsSquareAttackedByWhite<true>(f, r), whiteOrKing);
            ASSERT_EQ(b.IsSquareAttackedByWhite_DontUsePositions<false>(f, r), white);
            ASSERT_EQ(b.IsSquareAttackedByWhite_DontUsePositions<true>(f, r), whiteOrKing);
            ASSERT_EQ(b.IsSquareAttackedByBlack<false>(f, r), black);
            ASSERT_EQ(b.IsSquareAttackedByBlack<true>(f, r), blackOrKing);
            const unsigned char whiteState = b.IsSquareAttackedByWhite2(f, r, nullptr, nullptr);
            const int whiteCount =
                BruteForceAttackerCount(b, sq, WHITE, true) + (sq == b.WhiteKingSquare() ? 1 : 0);
            ASSERT_EQ(whiteState, whiteCount == 0 ? 255 : whiteCount > 1 ? 64 : whiteState);
            ASSERT_EQ(whiteCount == 1, whiteState < 64);
        }
    }
    // Both paths of White's test were exercised.
    EXPECT_GT(validLists, 0);
    EXPECT_LT(validLists, (int)placements.size());
}

// The mask form against the test of each square: single squares, every king's neighbourhood
// and masks across the board's edges, whether the white figure list is valid or not.
TEST(AttackTests, AnySquareUnattackedAgreesWithTheSquareTest)
{
    std::vector<std::string> placements = RandomPlacements(300, 20, 20261228);
    placements.push_back("4k3/8/8/8/8/8/8/B1B1NNNK");  // list invalid
    placements.push_back("4k3/P6P/8/8/8/8/7P/P3K3");   // pawns on the edge files
    for (const std::string& placement : placements) {
        SCOPED_TRACE(placement);
        const TChessboard b = PlacementBoard(placement);
        uint64_t attacked = 0;
        for (int sq = 0; sq < 64; ++sq)
            if (b.IsSquareAttackedByWhite<true>((char)(sq & 7), (char)(sq >> 3))) attacked |= 1ull << sq;
        std::vector<uint64_t> masks = {0, ~0ull, 0x8181818181818181ull, 0xFF000000000000FFull};
        for (int sq = 0; sq < 64; ++sq) {
            masks.push_back(1ull << sq);
            uint64_t around = 0;
            for (int t = 0; t < 64; ++t)
                if (std::abs((t & 7) - (sq & 7)) <= 1 && std::abs((t >> 3) - (sq >> 3)) <= 1 && t != sq)
                    around |= 1ull << t;
            masks.push_back(around);
        }
        for (uint64_t mask : masks)
            ASSERT_EQ(b.IsAnySquareUnattackedByWhite(mask), (mask & ~attacked) != 0) << std::hex << mask;
    }
}

// The mask forms against the square tests of each side: every square of many positions asked
// as one mask and as masks of a few squares (a king's neighbourhood, the castling passages),
// whether the white figure list is valid or not, and every node of the perft trees.
TEST(AttackTests, SquaresAttackedAgreeWithTheSquareTests)
{
    auto check = [](const TChessboard& b) {
        uint64_t white = 0, black = 0;
        for (int sq = 0; sq < 64; ++sq) {
            const char f = (char)(sq & 7), r = (char)(sq >> 3);
            if (b.IsSquareAttackedByWhite<true>(f, r)) white |= 1ull << sq;
            if (b.IsSquareAttackedByBlack<true>(f, r)) black |= 1ull << sq;
        }
        std::vector<uint64_t> masks = {~0ull, 0x6Cull, 0x6C00000000000000ull};
        for (int sq = 0; sq < 64; sq += 9) masks.push_back(0x70507ull << sq >> 9);
        for (uint64_t mask : masks) {
            ASSERT_EQ(b.SquaresAttackedByWhite(mask), white & mask) << std::hex << mask;
            ASSERT_EQ(b.SquaresAttackedByBlack(mask), black & mask) << std::hex << mask;
        }
    };
    std::vector<std::string> placements = RandomPlacements(300, 20, 20261229);
    placements.push_back("4k3/8/8/8/8/8/8/B1B1NNNK");  // list invalid
    placements.push_back("4k3/P6P/8/8/8/8/7P/P3K3");   // pawns on the edge files
    placements.push_back("r3k2r/8/8/8/8/8/8/R3K2R");
    placements.push_back("pp2k1pp/8/8/8/8/8/8/PP2K1PP");  // pawns on their own first ranks
    for (const std::string& placement : placements) {
        SCOPED_TRACE(placement);
        check(PlacementBoard(placement));
        if (HasFatalFailure()) return;
    }
    WalkPerftPositions([&check](TChessboard& b, const TMove*, int) { check(b); });
}

// Every square of every node of the published perft trees walked one ply deeper than their
// listed depth (a few million squares of real play, with the white figure list kept by the
// move makers): each boolean form of the test agrees with the plain count of the attackers.
TEST(AttackTests, AgreeWithABruteForceScanOverThePerftTrees)
{
    uint64_t asked = 0;
    const TPerftVisitor visit = [&asked](TChessboard& b, const TMove*, int) {
        // The attackers of each square per side, with and without the king.
        int white[64] = {}, whiteKing[64] = {}, black[64] = {}, blackKing[64] = {};
        for (int from = 0; from < 64; ++from) {
            const unsigned char p = b.m_arBoard[from];
            if (!p) continue;
            const bool king = (p & PT_MASK) == PT_KING;
            for (int to = 0; to < 64; ++to) {
                if (!BruteForcePieceAttacks(b, from, to)) continue;
                if (p & WHITE) (king ? whiteKing : white)[to]++;
                else (king ? blackKing : black)[to]++;
            }
        }
        for (int sq = 0; sq < 64; ++sq) {
            const char f = (char)(sq & 7), r = (char)(sq >> 3);
            const bool byWhite = white[sq] != 0, byBlack = black[sq] != 0;
            const bool byWhiteOrKing = byWhite || whiteKing[sq] != 0 || sq == b.WhiteKingSquare();
            const bool byBlackOrKing = byBlack || blackKing[sq] != 0 || sq == b.BlackKingSquare();
            ASSERT_EQ(b.IsSquareAttackedByWhite<false>(f, r), byWhite) << sq;
            ASSERT_EQ(b.IsSquareAttackedByWhite<true>(f, r), byWhiteOrKing) << sq;
            ASSERT_EQ(b.IsSquareAttackedByWhite_DontUsePositions<false>(f, r), byWhite) << sq;
            ASSERT_EQ(b.IsSquareAttackedByBlack<false>(f, r), byBlack) << sq;
            ASSERT_EQ(b.IsSquareAttackedByBlack<true>(f, r), byBlackOrKing) << sq;
            ++asked;
        }
    };
    for (const TPerftPosition& p : PerftPositions()) {
        SCOPED_TRACE(p.fen);
        TLineOfPlay line(p.fen);
        WalkPerftTree(line.Root(), p.depth + 1, visit);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(asked, 2000000u);
}

struct TAttackCase {
    const char* name;
    const char* placement;
    const char* target;
    bool byWhite;  // the side asked about
    bool inclKing;
    bool expected;
};

// Whether some attacker of each side, its king left out, may capture on a square without
// leaving a pin: against every attacking piece found by the plain scan, each asked for its
// pin, on random positions (lists valid or not) and on every node of the perft trees.
TEST(AttackTests, UnpinnedAttackersAgreeWithABruteForceScan)
{
    auto check = [](const TChessboard& b) {
        for (int t = 0; t < 64; ++t) {
            const char f = (char)(t & 7), r = (char)(t >> 3);
            bool white = false, black = false;
            for (int s = 0; s < 64; ++s) {
                const unsigned char p = b.m_arBoard[s];
                if (!p || (p & PT_MASK) == PT_KING || !BruteForcePieceAttacks(b, s, t)) continue;
                const char sf = (char)(s & 7), sr = (char)(s >> 3);
                if (p & WHITE) white = white || !b.IsPinned(sf, sr, f, r);
                else black = black || !b.IsBlackPinned(sf, sr, f, r);
            }
            ASSERT_EQ(b.IsSquareAttackedByUnpinnedWhitePiece(f, r), white) << "square " << t;
            ASSERT_EQ(b.IsSquareAttackedByUnpinnedBlackPiece(f, r), black) << "square " << t;
        }
    };
    std::vector<std::string> placements = RandomPlacements(300, 20, 20261230);
    placements.push_back("4k3/8/8/8/8/8/8/B1B1NNNK");  // list invalid
    placements.push_back("4k3/4r3/8/4N3/2n5/3P4/8/4K3");  // a pinned knight next to free ones
    for (const std::string& placement : placements) {
        SCOPED_TRACE(placement);
        check(PlacementBoard(placement));
        if (HasFatalFailure()) return;
    }
    WalkPerftPositions([&check](TChessboard& b, const TMove*, int) { check(b); });
}

TEST(AttackTests, EdgeCases)
{
    const TAttackCase cases[] = {
        {"king next to the target", "4k3/8/8/8/8/8/8/4K3", "e2", true, true, true},
        {"king left out", "4k3/8/8/8/8/8/8/4K3", "e2", true, false, false},
        {"king's own square", "4k3/8/8/8/8/8/8/4K3", "e1", true, true, true},
        {"pawn on the seventh rank", "4k3/P7/8/8/8/8/8/4K3", "b8", true, false, true},
        {"pawn on the h-file, inside", "4k3/8/8/8/8/8/7P/4K3", "g3", true, false, true},
        {"pawn on the h-file does not wrap round", "4k3/8/8/8/8/8/7P/4K3", "a4", true, false,
         false},
        {"black pawn to the left", "4k3/1p6/8/8/8/8/8/4K3", "a6", false, false, true},
        {"black pawn to the right", "4k3/1p6/8/8/8/8/8/4K3", "c6", false, false, true},
        {"pinned rook still attacks", "4k3/8/8/8/1b6/8/3R4/4K3", "d7", true, false, true},
        {"queen blocked by a pawn", "3k4/8/8/3p4/8/8/8/3QK3", "d8", true, false, false},
        {"queen unblocked", "3k4/8/8/8/8/8/8/3QK3", "d8", true, false, true},
        {"corner: knight on b3", "4k3/8/8/8/8/1N6/8/4K3", "a1", true, false, true},
        {"corner: knight on c2", "4k3/8/8/8/8/8/2N5/4K3", "a1", true, false, true},
        {"corner: knight on c3", "4k3/8/8/8/8/2N5/8/4K3", "a1", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        const unsigned char t = SquareOf(c.target);
        const char f = (char)(t & 7), r = (char)(t >> 3);
        bool got;
        if (c.byWhite)
            got = c.inclKing ? b.IsSquareAttackedByWhite<true>(f, r)
                             : b.IsSquareAttackedByWhite<false>(f, r);
        else
            got = c.inclKing ? b.IsSquareAttackedByBlack<true>(f, r)
                             : b.IsSquareAttackedByBlack<false>(f, r);
        EXPECT_EQ(got, c.expected);
    }

    // A black pawn carrying the no-advance bit may still capture, so it attacks.
    const TChessboard b = HoldBlackPawn(PlacementBoard("4k3/1p6/8/8/8/8/8/4K3"), "b7");
    EXPECT_TRUE(b.IsSquareAttackedByBlack<false>(2, 5));
}

}  // namespace
