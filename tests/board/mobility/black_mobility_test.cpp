// Black's mobility: one piece's moves without an immediate mate, the counts of movable pieces
// and figures (with White's pass first when White is to move), Black's single move, and the
// tests that watch the figures kept blocked.
#include <cstring>
#include <initializer_list>

#include <gtest/gtest.h>

#include "board/support/fen_node.h"
#include "board/support/intact_query.h"
#include "board/support/line_of_play.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"
#include "chess/search/threads/thread_info.h"

namespace {

unsigned char AllPieces(const TChessboard& b)
{
    return Intact(b, [&] {
        return b.HowManyBlackPiecesCanMove<false, false, false, 0, 0, false>(true, nullptr);
    });
}

TEST(BlackMobility, SingleMove)
{
    struct TCase {
        const char* name;
        const char* fen;
        int plain, noMoveIsSingle;
    };
    const TCase cases[] = {
        {"mate", "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 1, 1},
        {"stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0, 1},
        {"one king move", "7k/8/5QK1/8/8/8/8/8 b - - 0 1", 1, 1},
        {"two pawn moves, the king on the edge without a square",
         "7k/5K2/5N2/8/8/p1p5/8/8 b - - 0 1", 2, 2},
        {"two moves of which one is the king's", "7k/8/5K2/8/8/p7/8/6R1 b - - 0 1", 0, 0},
        {"many moves", "7k/ppp5/8/8/8/8/8/K7 b - - 0 1", 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessboard b = NodeFromFen(c.fen);
        EXPECT_EQ((Intact(b, [&] { return b.BlackHaveSingleMove<true, false>(); })), c.plain);
        EXPECT_EQ((b.BlackHaveSingleMove<true, true>()), c.noMoveIsSingle);
    }
}

TEST(BlackMobility, PieceCountsAndTheStopCount)
{
    // Three movable pawns: the stop count 2 returns 2 with the first two in the set.
    const TChessboard three = NodeFromFen("7k/ppp5/8/8/8/8/8/K7 b - - 0 1");
    TCustomSetOfSquares<23> set{};
    EXPECT_EQ((Intact(three, [&] {
                  return three.HowManyBlackPiecesCanMove<false, true, false, 0, 2, false>(true, &set);
              })),
              2);
    ASSERT_EQ(set.Size(), 2);
    EXPECT_EQ(set[0], SquareOf("a7"));
    EXPECT_EQ(set[1], SquareOf("b7"));
    EXPECT_EQ(AllPieces(three), 3);
    EXPECT_EQ((three.HowManyBlackPiecesCanMove<false, false, false, 0, 1, false>(true, nullptr)), 1);
    const TChessboard one = NodeFromFen("7k/p7/8/8/8/8/8/K7 b - - 0 1");
    set.Clear();
    EXPECT_EQ((one.HowManyBlackPiecesCanMove<false, true, false, 0, 2, false>(true, &set)), 1);
    ASSERT_EQ(set.Size(), 1);
    EXPECT_EQ(set[0], SquareOf("a7"));

    // Pawn moves left out: a pawn that can only advance does not count, one that can take does.
    const TChessboard pawns = NodeFromFen("7k/p7/8/8/8/2p5/1P6/K7 b - - 0 1");
    EXPECT_EQ((pawns.HowManyBlackPiecesCanMove<false, false, false, 0, 0, false>(false, nullptr)), 1);
    EXPECT_EQ(AllPieces(pawns), 2);
}

TEST(BlackMobility, WhiteToMovePassesFirst)
{
    const char* placements[] = {"7k/ppp5/8/8/8/8/8/K7", "r6k/p7/8/3n4/8/2p5/1P6/K7",
                                "7k/8/8/8/8/2p5/1P6/K7"};
    for (const char* placement : placements) {
        SCOPED_TRACE(placement);
        const TChessboard white = PlacementBoard(placement, true);
        const TChessboard black = PlacementBoard(placement, false);
        EXPECT_EQ(AllPieces(white), AllPieces(black));
        EXPECT_EQ((white.HowManyBlackFiguresCanMove<true, 1, 0, false, 0, false, false, 0>()),
                  (black.HowManyBlackFiguresCanMove<true, 1, 0, false, 0, false, false, 0>()));
    }
    // White in check from a knight pinned to its king: it counts, as it could take the king.
    const TChessboard checked = NodeFromFen("8/8/8/1k6/8/1n6/8/KR6 w - - 0 1");
    EXPECT_EQ(AllPieces(checked), 1);
    const TChessboard blackToMove = PlacementBoard("8/8/8/1k6/8/1n6/8/KR6", false);
    EXPECT_EQ(AllPieces(blackToMove), 0);
}

TEST(BlackMobility, MovesWithoutImmediateMate)
{
    // Every black move allows Rb8 mate; a rook on a2 gives Black a way out.
    TChessboard lost = NodeFromFen("7k/p7/6K1/8/8/8/8/1R6 b - - 0 1");
    TChessboard saved = NodeFromFen("7k/p7/6K1/8/8/8/r7/1R6 b - - 0 1");
    EXPECT_EQ((Intact(lost, [&] {
                  return lost.HowManyBlackPiecesCanMove<true, false, false, 1, 1, true>(true, nullptr);
              })),
              0);
    EXPECT_EQ((saved.HowManyBlackPiecesCanMove<true, false, false, 1, 1, true>(true, nullptr)), 1);
    EXPECT_EQ((lost.HowManyBlackFiguresCanMove<true, 1, 0, false, 0, false, false, 0>()), 1);
    EXPECT_EQ((Intact(lost, [&] { return lost.HowManyBlackFiguresCanMove<true, 1, 1, false, 0, false, false, 0>(); })),
              0);
    EXPECT_EQ((saved.HowManyBlackFiguresCanMove<true, 1, 1, false, 0, false, false, 0>()), 1);
    // Two plies left: after Black's move the mate-in-two test is a mate in one.
    lost.m_nPliesLeft = lost.m_nTaskPlies = 2;
    EXPECT_EQ((lost.HowManyBlackFiguresCanMove<true, 1, 2, false, 0, false, false, 0>()), 0);

    // One piece: the pawn's moves all allow mate, the king's too.
    EXPECT_EQ((lost.CanBlackPieceMoveWithoutImmediateMate<false, false, 0, false, 0>(
                  SquareChar("a7"), false)),
              0);
    EXPECT_GE((saved.CanBlackPieceMoveWithoutImmediateMate<false, true, 1, true, 0>(
                  SquareChar("a2"), false)),
              2);
    EXPECT_EQ((saved.CanBlackPieceMoveWithoutImmediateMate<false, false, 0, false, 0>(
                  SquareChar("h8"), false)),
              0);
    EXPECT_EQ((saved.CanBlackPieceMoveWithoutImmediateMate<false, false, 0, false, 0>(
                  SquareChar("e4"), false)),
              0);

    // White to move and mated: every piece counts as movable; an only evasion that takes the
    // piece leaves it nothing.
    const TChessboard mated = NodeFromFen("8/8/8/8/8/1k6/1q6/K7 w - - 0 1");
    EXPECT_EQ((mated.CanBlackPieceMoveWithoutImmediateMate<false, true, 0, false, 0>(
                  SquareChar("b2"), false)),
              1);
    const TChessboard taken = NodeFromFen("5R2/8/k7/8/8/8/5nPP/6RK w - - 0 1");
    EXPECT_EQ(
        (Intact(taken,
                [&] {
                    return taken.CanBlackPieceMoveWithoutImmediateMate<false, true, 0, false, 0>(
                        SquareChar("f2"), false);
                })),
        0);
    EXPECT_EQ(taken.GetSquaresAvailableForBlack(SquareChar("a6")).Size(), 5);

    // Squares available: a rook's legal targets.
    const TChessboard rook = NodeFromFen("7k/8/8/8/8/8/7K/r7 b - - 0 1");
    const TCustomSetOfSquares<64> squares = rook.GetSquaresAvailableForBlack(SquareChar("a1"));
    EXPECT_EQ(squares.Size(), 14);
}

TEST(BlackMobility, FiguresKeptBlocked)
{
    TLineOfPlay line("r6k/p7/8/8/8/8/8/K7 b - - 0 1");
    TChessboard& root = line.Root();
    TThreadInfo& info = root.GetThreadInfo();
    std::memset(root.m_arDLFUSquares, 0xFF, sizeof root.m_arDLFUSquares);
    root.m_arDLFUSquares[0] = SquareOf("a8");
    info.m_nDLFUCount = 1;
    info.m_arDLFUSquares[0] = SquareOf("a8");
    // The rook may not move while kept blocked, unless also listed as an additional figure.
    root.m_nSpecialHeuristics |= 0x80;
    EXPECT_EQ((Intact(root, [&] { return root.HowManyBlackFiguresCanMoveWithoutImmediatemateMateAndEnPrise<false, 0, false, true>(); })),
              0);
    info.m_setAdditionalDLFU.Insert(SquareOf("a8"));
    EXPECT_EQ((root.HowManyBlackFiguresCanMoveWithoutImmediatemateMateAndEnPrise<false, 0, false, true>()), 1);
    root.m_nSpecialHeuristics &= ~0x80u;
    // Outside a search no list of additional figures can let the kept rook move.
    TChessboard alone = NodeFromFen("r6k/p7/8/8/8/8/8/K7 b - - 0 1");
    std::memset(alone.m_arDLFUSquares, 0xFF, sizeof alone.m_arDLFUSquares);
    alone.m_arDLFUSquares[0] = SquareOf("a8");
    alone.m_nSpecialHeuristics |= 0x80;
    EXPECT_EQ((alone.HowManyBlackFiguresCanMoveWithoutImmediatemateMateAndEnPrise<false, 0, false, true>()), 0);
    // A single kept figure: no stronger one to free.
    EXPECT_FALSE(root.CanStrongerDLFUBeFreed<true>(0));
    EXPECT_FALSE(root.IsTheOnlyBlackNonDLFUARookAdjacentToBlackKing());

    // The pawn's step frees the rook behind it.
    ASSERT_TRUE(line.Play(SquareOf("a7"), SquareOf("a6")));
    TChessboard& after = line.Node();
    EXPECT_TRUE(after.IsDLFUUnblockedByLastMove(0, 0));
    info.m_bDLFURelaxed = 1;
    EXPECT_TRUE(after.IsDLFUUnblockedByLastMove(0, 0));  // a7, then sideways to b7
    info.m_bDLFURelaxed = 0;

    TLineOfPlay boxed("r6k/pb6/8/8/8/8/8/K7 b - - 0 1");
    TChessboard& broot = boxed.Root();
    std::memset(broot.m_arDLFUSquares, 0xFF, sizeof broot.m_arDLFUSquares);
    broot.m_arDLFUSquares[0] = SquareOf("a8");
    TThreadInfo& binfo = broot.GetThreadInfo();
    binfo.m_nDLFUCount = 1;
    binfo.m_arDLFUSquares[0] = SquareOf("a8");
    binfo.m_bDLFURelaxed = 1;
    ASSERT_TRUE(boxed.Play(SquareOf("a7"), SquareOf("a6")));
    EXPECT_FALSE(boxed.Node().IsDLFUUnblockedByLastMove(0, 0));  // a7 leads nowhere

    // Free figures: a rook needs two open directions (two empty squares each), one long open
    // file is not enough; a knight with two jumps onto white pieces is free.
    const struct {
        const char* placement;
        bool free;
    } rooks[] = {{"rb5k/p7/8/8/8/8/8/K7", false},  // no open direction
                 {"rb5k/8/8/8/8/8/8/K7", false},   // the a-file only
                 {"r6k/8/8/8/8/8/8/K7", true}};    // the a-file and the eighth rank
    for (const auto& c : rooks) {
        SCOPED_TRACE(c.placement);
        const TChessboard rook = PlacementBoard(c.placement);
        EXPECT_EQ(rook.IsItFreeDLFU<false>(SquareChar("a8")), c.free);
        EXPECT_EQ(rook.IsItFreeDLFU<true>(SquareChar("a8")), c.free);
    }
    const TChessboard knight = PlacementBoard("n6k/2P5/1P6/8/8/8/8/K7");
    EXPECT_TRUE(knight.IsItFreeDLFU<true>(SquareChar("a8")));
    EXPECT_FALSE(PlacementBoard("n6k/2p5/1P6/8/8/8/8/K7").IsItFreeDLFU<true>(SquareChar("a8")));
    // A white figure on the square, with all the room a black one would need, is never free.
    for (const char* placement :
         {"R6k/8/8/8/8/8/8/K7", "N6k/8/8/8/8/8/8/K7", "7k/8/8/3Q4/8/8/8/K7"}) {
        SCOPED_TRACE(placement);
        const TChessboard white = PlacementBoard(placement);
        const char square = SquareChar(placement[0] == '7' ? "d5" : "a8");
        EXPECT_FALSE(white.IsItFreeDLFU<false>(square));
        EXPECT_FALSE(white.IsItFreeDLFU<true>(square));
    }
}

TEST(BlackMobility, OnlyTheRookNextToTheKingIsFree)
{
    struct TCase {
        const char* fen;
        int kept;
        bool expected;
        const char* held = nullptr;  // a pawn held by the no-advance mark: no figure, listed or not
    };
    const TCase cases[] = {{"6rk/8/8/8/8/8/8/K6b b - - 0 1", 1, true},
                           {"6rk/6n1/8/8/8/8/8/K6b b - - 0 1", 2, false},
                           {"6rk/8/8/8/8/8/p7/K6b b - - 0 1", 1, true, "a2"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TLineOfPlay line(c.fen);
        TChessboard& root = line.Root();
        if (c.held) root = HoldBlackPawn(root, c.held);
        std::memset(root.m_arDLFUSquares, 0xFF, sizeof root.m_arDLFUSquares);
        root.m_arDLFUSquares[0] = SquareOf("h1");
        root.GetThreadInfo().m_nDLFUCount = (uint8_t)c.kept;
        EXPECT_EQ(root.IsTheOnlyBlackNonDLFUARookAdjacentToBlackKing(), c.expected);
    }
}

TEST(BlackMobility, FiguresPinnedByTheKeyWhiteFigure)
{
    struct TCase {
        const char* fen;
        const char* key;
        bool alongLine;
        const char* figure;
        bool expected;
    };
    const TCase cases[] = {
        // On the key rook's file between it and the king: a bishop or knight cannot move along
        // the file, a rook can.
        {"4k3/8/8/8/4b3/8/8/K3R3 b - - 0 1", "e1", true, "e4", true},
        {"4k3/8/8/8/4n3/8/8/K3R3 b - - 0 1", "e1", true, "e4", true},
        {"4k3/8/8/8/4r3/8/8/K3R3 b - - 0 1", "e1", true, "e4", false},
        {"4k3/8/8/8/7b/8/8/K3R3 b - - 0 1", "e1", true, "h4", false},
        // On the key bishop's diagonal: a rook or knight is held, a bishop is not.
        {"7k/8/8/8/3r4/8/8/B6K b - - 0 1", "a1", false, "d4", true},
        {"7k/8/8/8/3n4/8/8/B6K b - - 0 1", "a1", false, "d4", true},
        {"7k/8/8/8/3b4/8/8/B6K b - - 0 1", "a1", false, "d4", false},
        // The knight on the diagonal does not count for a key that works along a line.
        {"7k/8/8/8/3n4/8/8/B6K b - - 0 1", "a1", true, "d4", false},
        // No key figure (255): nothing is pinned, also on the h-file above a king on it.
        {"8/8/8/8/7b/8/8/K6k b - - 0 1", nullptr, true, "h4", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TLineOfPlay line(c.fen);
        TChessboard& node = line.Root();
        TThreadInfo& info = node.GetThreadInfo();
        info.m_cKeyWhiteFigure = c.key ? (signed char)SquareOf(c.key) : (signed char)-1;
        info.m_bKeyWhiteFigurePinned = c.alongLine;
        const int s = SquareOf(c.figure);
        EXPECT_FALSE(node.IsPinnedByKeyWhiteFigure((char)(s & 7), (char)(s >> 3)));
        node.m_nSpecialHeuristics |= TChessboard::SH_KEYWHITEFIGURE;
        EXPECT_EQ(Intact(node, [&] { return node.IsPinnedByKeyWhiteFigure((char)(s & 7), (char)(s >> 3)); }),
                  c.expected);
    }
}

// The figure counts with a mate-in-one test in the three en-prise modes: plain, with half
// figures (and the safe-promotion test), without half figures.
struct TEnPriseModeCase {
    const char* fen;
    int plain, halfFigures, noHalfFigures;
};

void ExpectCountsByEnPriseMode(std::initializer_list<TEnPriseModeCase> cases)
{
    for (const TEnPriseModeCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TLineOfPlay line(c.fen, 10);
        const TChessboard& b = line.Root();
        EXPECT_EQ((b.HowManyBlackFiguresCanMove<false, 127, 1, false, 0, false, false, 0>()), c.plain);
        EXPECT_EQ((b.HowManyBlackFiguresCanMove<false, 127, 1, false, 1, true, false, 0>()),
                  c.halfFigures);
        EXPECT_EQ((b.HowManyBlackFiguresCanMove<false, 127, 1, false, 2, false, false, 0>()),
                  c.noHalfFigures);
    }
}

TEST(BlackMobility, FiguresWhoseOnlyMovesHang)
{
    // Each knight in a corner has two jumps, both onto a bishop's diagonal.
    ExpectCountsByEnPriseMode({
        {"n7/8/8/B7/4k3/8/8/K7 b - - 0 1", 1, 0, 0},
        {"n6n/8/8/B6B/4k3/8/8/K7 b - - 0 1", 2, 1, 0},
        {"n6n/8/8/B6B/4k2B/8/8/K6n b - - 0 1", 3, 2, 0},
    });
    // The blocked filter passes over a figure listed as blocked.
    TLineOfPlay line("n6n/8/8/B6B/4k2B/8/8/K6n b - - 0 1", 10);
    const TChessboard& b = line.Root();
    const int all = b.HowManyBlackFiguresCanMove<true, 127, 1, false, 0, false, false, 2>();
    b.GetThreadInfo().m_setBlockedSquares.Insert(Square("a8"));
    EXPECT_EQ((b.HowManyBlackFiguresCanMove<true, 127, 1, false, 0, false, false, 2>()), all - 1);
    EXPECT_TRUE(b.IsSquareBlocked4Black((char)Square("a8")));
    EXPECT_FALSE(b.IsSquareBlocked4Black((char)Square("h8")));
}

// The blocked filter passes over a figure kept blocked unless it is also a candidate for
// being kept blocked; a node without a thread record has no candidates.
TEST(BlackMobility, BlockedFilterPassesOverFiguresKeptBlocked)
{
    const char* const placement = "r6k/8/8/8/8/8/8/K5n1";
    auto count = [](const TChessboard& b) {
        return Intact(b, [&] { return b.HowManyBlackFiguresCanMove<true, 127, 1, false, 0, false, false, 2>(); });
    };
    auto keepRook = [](TChessboard& b) {
        std::memset(b.m_arDLFUSquares, 0xFF, sizeof b.m_arDLFUSquares);
        b.m_arDLFUSquares[0] = SquareOf("a8");
        b.m_nSpecialHeuristics |= TChessboard::SH_DONTLETFIGUREUNBLOCK;
    };
    TChessboard alone = PlacementBoard(placement, false);
    ASSERT_EQ(alone.m_pStack, nullptr);
    // The filter passes over the king too (its own square ends the chain of a square blocked
    // for Black), so the rook and the knight are counted.
    EXPECT_EQ(count(alone), 2);
    keepRook(alone);
    EXPECT_EQ(count(alone), 1);

    TLineOfPlay line("r6k/8/8/8/8/8/8/K5n1 b - - 0 1");
    TChessboard& root = line.Root();
    keepRook(root);
    root.GetThreadInfo().m_setAdditionalDLFU.Clear();
    EXPECT_EQ(count(root), 1);
    root.GetThreadInfo().m_setAdditionalDLFU.Insert(SquareOf("a8"));
    EXPECT_EQ(count(root), 2);
}

// A black pawn whose forward chain of pawns ends on its own king is blocked; a pawn of the
// chain that could take a white piece frees it. A piece other than a pawn or the king ends
// the chain unblocked.
TEST(BlackMobility, PawnChainsThatEndOnTheKing)
{
    struct TCase {
        const char* fen;
        bool blocked;
    } const cases[] = {
        {"8/8/8/8/4p3/4p3/4k3/K7 b - - 0 1", true},
        {"8/8/8/8/4p3/4p3/4k3/K4N2 b - - 0 1", true},   // f1 is no capture of e3
        {"8/8/8/8/4p3/4p3/4kN2/K7 b - - 0 1", false},   // e3 can take on f2
        {"8/8/8/8/4p3/4n3/4k3/K7 b - - 0 1", false},    // the chain ends on a knight
        {"8/8/8/8/4p3/8/4k3/K7 b - - 0 1", false},      // an empty square in front
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TLineOfPlay line(c.fen, 10);
        EXPECT_EQ(line.Root().IsSquareBlocked4Black((char)Square("e4")), c.blocked);
    }
}

// A move that ends the line as a sure defence: each knight's only move takes White's last
// piece, the queen on g6, and leaves the white king alone. Mode 0 counts the figure, mode 1
// makes it a half figure (the first half figure is not counted), mode 2 leaves it out; taken
// as an ordinary move, the capture would count in every mode.
TEST(BlackMobility, SureDefenceMoves)
{
    ExpectCountsByEnPriseMode({
        {"k6n/5p1p/6Q1/8/8/2K5/8/8 b - - 0 1", 1, 0, 0},
        {"k4n1n/3p1p1p/4p1Q1/8/8/2K5/8/8 b - - 0 1", 2, 1, 0},
    });
}

TEST(BlackMobility, EnPriseLevelsOfOnePiece)
{
    // The pawn's only move e5-e4 walks into the rook's line: level 2 refuses it, level 65
    // spares pawns.
    TLineOfPlay pawnLine("7k/8/8/4p3/R7/8/8/4K3 b - - 0 1", 10);
    const TChessboard& pawn = pawnLine.Root();
    EXPECT_EQ((pawn.CanBlackPieceMoveWithoutImmediateMate<false, false, 2, false, 0>(
                  SquareChar("e5"), false)),
              0);
    EXPECT_EQ(
        (Intact(pawn,
                [&] {
                    return pawn.CanBlackPieceMoveWithoutImmediateMate<false, false, 65, false, 0>(
                        SquareChar("e5"), false);
                })),
        1);
    // The knight's only move a1-c2 (b3 is its own rook's) hangs it: level 65 refuses a knight;
    // level 130 forgives it because the black king in the centre keeps a move after every
    // white answer.
    TLineOfPlay line("8/8/8/3k4/8/1r6/8/n1R1K3 b - - 0 1", 10);
    const TChessboard& knight = line.Root();
    EXPECT_EQ((knight.CanBlackPieceMoveWithoutImmediateMate<false, false, 0, false, 0>(
                  SquareChar("a1"), false)),
              1);
    EXPECT_EQ((knight.CanBlackPieceMoveWithoutImmediateMate<false, false, 65, false, 0>(
                  SquareChar("a1"), false)),
              0);
    EXPECT_EQ((knight.CanBlackPieceMoveWithoutImmediateMate<false, false, 2, false, 0>(
                  SquareChar("a1"), false)),
              0);
    EXPECT_EQ(
        (Intact(knight,
                [&] {
                    return knight.CanBlackPieceMoveWithoutImmediateMate<true, false, 130, false, 0>(
                        SquareChar("a1"), false);
                })),
        1);
    // The piece counts pass the level on: the rook and the king at level 2, the knight too
    // at 130.
    TCustomSetOfSquares<23> set{};
    EXPECT_EQ((knight.HowManyBlackPiecesCanMove<true, true, true, 2, 0, true>(false, &set)), 2);
    ASSERT_EQ(set.Size(), 2);
    EXPECT_EQ(set[0], SquareOf("b3"));
    EXPECT_EQ(set[1], SquareOf("d5"));
    EXPECT_EQ((knight.HowManyBlackPiecesCanMove<true, false, true, 130, 0, true>(false, nullptr)), 3);
}

TEST(BlackMobility, PieceCountAfterWhitesBestMove)
{
    // White has no legal move: Black's figures (and pawns when their pushes count) + 1.
    TLineOfPlay stalemated("k7/7p/8/8/8/8/2q5/K7 w - - 0 1", 9);
    const TChessboard& s = stalemated.Root();
    EXPECT_EQ((Intact(s, [&] { return s.HowManyBlackPiecesCanMoveAfterBestWhiteMove<true, true, 130, false, true>(false, false); })),
              2);
    EXPECT_EQ((s.HowManyBlackPiecesCanMoveAfterBestWhiteMove<true, true, 130, false, true>(true, false)), 3);
    // Ra8 mates: Black in check with nothing counted gives 0.
    TLineOfPlay mate("7k/8/6K1/8/8/8/8/R7 w - - 0 1", 9);
    EXPECT_EQ((mate.Root().HowManyBlackPiecesCanMoveAfterBestWhiteMove<true, true, 130, false, true>(true, false)), 0);
    // Without checks: the black pawn's push keeps one piece counted after every white move.
    TLineOfPlay quiet("7k/8/8/8/8/p7/8/2K5 w - - 0 1", 9);
    EXPECT_EQ((quiet.Root().HowManyBlackPiecesCanMoveAfterBestWhiteMove<true, true, 130, false, true>(true, true)),
              2);
}

}  // namespace
