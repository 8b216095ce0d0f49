// Move checks outside the move makers: check states after pieces moved or lifted by hand,
// moves given from outside the search, stored variant moves, captures, self-uncovering and
// the pieces that can move onto a square.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "board/support/line_of_play.h"
#include "board/support/perft_tree.h"
#include "board/support/placement_board.h"
#include "board/support/random_positions.h"
#include "chess/board/core/chessboard.h"

namespace {

// Plays the move by hand: the piece is moved and nothing else is updated.
void MoveByHand(TChessboard& node, const char* from, const char* to)
{
    node.m_arBoard[Square(to)] = node.m_arBoard[Square(from)];
    node.m_arBoard[Square(from)] = 0;
}

TEST(CheckStateUpdates, AfterAMoveMadeByHand)
{
    struct TCase {
        const char* to;
        unsigned char state;
    };
    // A white rook on d5 stands between the black king on a8 and the white bishop on g2.
    const TCase cases[] = {{"d1", Square("g2")}, {"d8", 64}, {"d6", Square("g2")}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.to);
        TLineOfPlay line("k7/8/8/3R4/8/8/6B1/4K3 w");
        TChessboard node = line.Node();
        MoveByHand(node, "d5", c.to);
        node.UpdateKingCheckedAfterMove(TMove{Square("d5"), Square(c.to), 0, 0}, (char)-1);
        EXPECT_EQ(node.m_chBlackKingChecker, c.state);
        EXPECT_EQ(node.m_chWhiteKingChecker, NO_SQUARE);
    }
    // A bishop retreating along its line with check is one checker, not two.
    TLineOfPlay bishop("k7/8/8/3B4/8/8/8/4K3 w");
    TChessboard retreat = bishop.Node();
    MoveByHand(retreat, "d5", "e4");
    retreat.UpdateKingCheckedAfterMove(TMove{Square("d5"), Square("e4"), 0, 0}, (char)-1);
    EXPECT_EQ(retreat.m_chBlackKingChecker, Square("e4"));
    // An en-passant capture by hand opens the fifth rank through the captured pawn's square.
    TLineOfPlay ep("8/8/8/k2pP2R/8/8/8/4K3 w");
    TChessboard node = ep.Node();
    MoveByHand(node, "e5", "d6");
    node.m_arBoard[Square("d5")] = 0;
    node.UpdateKingCheckedAfterMove(TMove{Square("e5"), Square("d6"), 0, 1}, (char)Square("d5"));
    EXPECT_EQ(node.m_chBlackKingChecker, Square("h5"));
}

TEST(CheckStateUpdates, AfterAPieceIsLifted)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* lifted;
        unsigned char before;
        unsigned char after;
    };
    const TCase cases[] = {
        {"the only piece between rook and king", "4r1k1/8/8/8/4N3/8/8/4K3 w", "e4", 255,
         Square("e8")},
        {"the lifted piece was the checker", "4r1k1/8/8/8/4r3/8/8/4K3 w", "e4", Square("e4"),
         Square("e8")},
        {"another piece gives check", "4r1k1/8/8/8/4N3/3n4/8/4K3 w", "e4", Square("d3"), 64},
        {"the lifted checker uncovers nothing", "6k1/8/8/8/4r3/8/8/4K3 w", "e4", Square("e4"), 255},
        {"a lifted knight that checked", "6k1/8/8/8/8/3n4/8/4K3 w", "d3", Square("d3"), 255},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        TChessboard node = line.Node();
        ASSERT_EQ(node.m_chWhiteKingChecker, c.before);
        const int lifted = Square(c.lifted);
        node.m_arBoard[lifted] = 0;
        node.UpdateKingCheckedFlagsAfterTakeOff((char)lifted);
        EXPECT_EQ(node.m_chWhiteKingChecker, c.after);
        EXPECT_EQ(node.m_chBlackKingChecker, NO_SQUARE);
    }
}

TEST(MoveChecks, MovesFromOutsideTheSearch)
{
    TLineOfPlay line("4k3/1P6/8/8/8/8/4P3/4K3 w");
    TChessboard& node = line.Node();
    EXPECT_TRUE(node.IsMoveValid(TMove{Square("e2"), Square("e4"), 0, 0}));
    EXPECT_TRUE(node.IsMoveValid(TMove{Square("b7"), Square("b8"), PT_KNIGHT, 0}));
    EXPECT_FALSE(node.IsMoveValid(TMove{Square("e2"), Square("e5"), 0, 0})) << "not generated";
    EXPECT_FALSE(node.IsMoveValid(TMove{Square("b7"), Square("b8"), PT_PAWN, 0})) << "no such type";
    EXPECT_FALSE(node.IsMoveValid(TMove{Square("e8"), Square("e7"), 0, 0})) << "Black's piece";
    EXPECT_FALSE(node.IsMoveValid(TMove{Square("e1"), Square("e1"), 0, 0}));
    TLineOfPlay pinned("4r1k1/8/8/8/8/8/4N3/4K3 w");
    EXPECT_FALSE(pinned.Node().IsMoveValid(TMove{Square("e2"), Square("c3"), 0, 0}));
}

TEST(MoveChecks, StoredVariantMoves)
{
    struct TCase {
        const char* text;
        const char* from;
        const char* to;
        bool valid;
    };
    TLineOfPlay line("4r1k1/8/8/8/8/2N5/4N3/R3K3 w");
    const TCase cases[] = {
        {"Nc3-d5", "c3", "d5", true},  {"Ne2-d4", "e2", "d4", false},  // pinned
        {"Ra1-a8", "a1", "a8", true},  {"Ra1-e1", "a1", "e1", false},  // own piece on the target
        {"Qa1-a4", "a1", "a4", false},                                 // a rook is no queen
        {"0-0-0", "e1", "c1", true},   {"Nh3-g5", "h3", "g5", false},  // nothing there
        {"e2-e4", "e2", "e4", false},                                  // a knight is no pawn
        {"Ra1-a9", "a1", "72", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        const unsigned char to = c.to[1] == '2' && c.to[0] == '7' ? 72 : Square(c.to);
        TMoveWithDescription move(TMove{Square(c.from), to, 0, 0}, c.text);
        EXPECT_EQ(line.Node().CheckStoredMoveValidity(move), c.valid);
    }
}

TEST(MoveChecks, CapturesInTheirThreeSenses)
{
    TLineOfPlay pawn("4k3/8/8/3p4/4P3/8/8/4K3 w");
    ASSERT_TRUE(pawn.Play("e4-d5"));
    EXPECT_FALSE(pawn.Node()._IsCapture(0));
    EXPECT_TRUE(pawn.Node()._IsCapture(1));
    EXPECT_FALSE(pawn.Node()._IsCapture(2)) << "far from White's king";

    TLineOfPlay near("8/8/8/3pk3/4P3/3K4/8/8 w");
    ASSERT_TRUE(near.Play("e4-d5"));
    EXPECT_TRUE(near.Node()._IsCapture(2)) << "beside the white king, which can still move";

    TLineOfPlay figure("4k3/8/8/3n4/4P3/8/8/4K3 w");
    ASSERT_TRUE(figure.Play("e4-d5"));
    EXPECT_TRUE(figure.Node()._IsCapture(0));
    EXPECT_TRUE(figure.Node()._IsCapture(2));

    TLineOfPlay quiet("4k3/8/8/8/4P3/8/8/4K3 w");
    ASSERT_TRUE(quiet.Play("e4-e5"));
    EXPECT_FALSE(quiet.Node()._IsCapture(1));
}

TEST(MoveChecks, WhiteMovesJudgedWithoutMakingThem)
{
    TLineOfPlay line("5rk1/8/8/b7/8/8/3B4/4K2R w");
    TChessboard& node = line.Node();
    TMove rook{Square("h1"), Square("h5"), 0, 0}, kingToF2{Square("e1"), Square("f2"), 0, 0};
    EXPECT_TRUE(node.WasWhiteMovePossible(&node, rook));
    EXPECT_FALSE(node.WasWhiteMovePossible(&node, kingToF2)) << "attacked by the rook on f8";
    EXPECT_TRUE(node.WouldWhiteMoveBeValid((char)Square("d2"), (char)Square("c3")))
        << "along the pin";
    EXPECT_FALSE(node.WouldWhiteMoveBeValid((char)Square("d2"), (char)Square("e3")));
    EXPECT_FALSE(node.WouldWhiteMoveBeValid((char)Square("h1"), (char)Square("e1")));

    TLineOfPlay black("4k3/8/8/8/8/8/8/R3K3 b");
    TMove step{Square("e8"), Square("d8"), 0, 0}, away{Square("e8"), Square("e7"), 0, 0};
    EXPECT_TRUE(black.Node().IsBlackMoveValidWhenNotChecked(away));
    TLineOfPlay covered("4k3/8/8/8/8/8/8/3RK3 b");
    EXPECT_FALSE(covered.Node().IsBlackMoveValidWhenNotChecked(step));
}

TEST(SelfUncover, LinesOpenedThroughAVacatedSquare)
{
    TLineOfPlay line("4k3/8/8/8/8/8/8/4K3 w");
    TChessboard node = line.Node();
    node.m_arBoard[Square("e5")] = BR;
    node.m_arBoard[Square("h4")] = BB;
    node.m_arPieceCount[TChessboard::PC_BR] = 1;
    node.m_arPieceCount[TChessboard::PC_BB] = 1;
    EXPECT_TRUE(node.IsWhiteSelfUncover(4, 2)) << "e3 on the file to the rook";
    EXPECT_TRUE(node.IsWhiteSelfUncover(6, 2)) << "g3 on the diagonal to the bishop";
    EXPECT_FALSE(node.IsWhiteSelfUncover(3, 1)) << "d2: nothing beyond";
    node.m_arBoard[Square("e5")] = BB;
    node.m_arPieceCount[TChessboard::PC_BR] = 0;
    node.m_arPieceCount[TChessboard::PC_BB] = 2;
    EXPECT_FALSE(node.IsWhiteSelfUncover(4, 2)) << "a bishop does not move along the file";
}

// Every square of every node of the perft trees and of a few positions where each slot of
// the white figure list stands behind a black piece on a line to the black king: the square
// emptied uncovers the black king alike with the white figure list read and switched off.
TEST(SelfUncover, TheBlackKingsLinesWithAndWithoutTheFigureList)
{
    int withList = 0;
    const TPerftVisitor check = [&withList](TChessboard& node, const TMove*, int) {
        TChessboard unlisted = node;
        unlisted.m_bWhiteFigureSquaresValid = 0;
        withList += node.m_bWhiteFigureSquaresValid;
        for (int s = 0; s < 64; ++s)
            ASSERT_EQ(node.IsBlackSelfUncover((char)(s & 7), (char)(s >> 3)),
                      unlisted.IsBlackSelfUncover((char)(s & 7), (char)(s >> 3)))
                << "square " << s;
    };
    WalkPerftPositions(check);
    WalkTreesFrom(
        {
            "4k3/8/8/8/4n3/8/8/4Q1K1 b - - 0 1",   // the queen along a file
            "7k/8/8/8/3n4/8/8/Q5K1 b - - 0 1",     // the queen along a diagonal
            "4k3/8/8/8/4n3/8/4R3/R5K1 b - - 0 1",  // the second rook
            "7k/8/8/8/3n4/8/1B6/1B4K1 b - - 0 1",  // the second bishop
        },
        3, check);
    EXPECT_GT(withList, 1000);
}

TEST(SelfUncover, EnPassantCaptures)
{
    // The white king on a5 faces the rook on h5 once both pawns have left the rank.
    TLineOfPlay rank("7k/4p3/8/K2P3r/8/8/8/8 b");
    ASSERT_TRUE(rank.Play("e7-e5"));
    const TMove capture{Square("d5"), Square("e6"), 0, 0};
    EXPECT_TRUE(rank.Node().IsWhiteEnPassantSelfDiscover<false>(capture));
    TLineOfPlay blocked("7k/4p3/8/K2P2nr/8/8/8/8 b");
    ASSERT_TRUE(blocked.Play("e7-e5"));
    EXPECT_FALSE(blocked.Node().IsWhiteEnPassantSelfDiscover<false>(capture));
    // A pawn pinned on a diagonal: only the variant with the pin test sees it.
    TLineOfPlay pin("7b/3p4/8/4P3/8/8/1K6/7k b");
    ASSERT_TRUE(pin.Play("d7-d5"));
    const TMove pinned{Square("e5"), Square("d6"), 0, 0};
    EXPECT_TRUE(pin.Node().IsWhiteEnPassantSelfDiscover<true>(pinned));
    EXPECT_FALSE(pin.Node().IsWhiteEnPassantSelfDiscover<false>(pinned));
}

TEST(SelfUncover, DiscoveredCheckOfABlackMove)
{
    TLineOfPlay line("4k3/8/8/8/4r3/4n3/8/4K3 b");
    const TChessboard& node = line.Node();
    EXPECT_TRUE(node.WouldBlackMoveBeDiscoveredCheck((char)Square("e3"), (char)Square("c2")));
    TLineOfPlay file("4k3/8/8/8/4r3/4p3/8/4K3 b");
    EXPECT_FALSE(
        file.Node().WouldBlackMoveBeDiscoveredCheck((char)Square("e3"), (char)Square("e2")));
    // En passant: both pawns leave the fourth rank between the white king and a black rook.
    TLineOfPlay ep("7k/8/8/8/r3p2K/8/3P4/8 w");
    ASSERT_TRUE(ep.Play("d2-d4"));
    EXPECT_TRUE(ep.Node().WouldBlackMoveBeDiscoveredCheck((char)Square("e4"), (char)Square("d3")));
}

// The pieces of a side that can move onto a square, pins ignored, in the order of the search:
// the pawn push, the knights in ascending order of their squares, then the first piece on each
// diagonal (up right, down right, up left, down left) and on the file and rank (down, up, left,
// right) when it moves along that line.
std::vector<int> PlainMovers(const TChessboard& b, int t, bool white)
{
    std::vector<int> movers;
    const int tf = t & 7, tr = t >> 3;
    const unsigned char colour = white ? WHITE : BLACK;
    const int dir = white ? -1 : 1;
    const auto pawnOn = [&](int f, int r) {
        return r >= 0 && r < 8 && (b.m_arBoard[f + 8 * r] & (colour | PT_MASK)) == (colour | PT_PAWN);
    };
    if (white ? tr >= 2 : tr <= 5) {
        if (pawnOn(tf, tr + dir)) {
            movers.push_back(tf + 8 * (tr + dir));
        } else if (tr == (white ? 3 : 4) && !b.m_arBoard[tf + 8 * (tr + dir)] && pawnOn(tf, tr + 2 * dir)) {
            movers.push_back(tf + 8 * (tr + 2 * dir));
        }
    }
    for (int s = 0; s < 64; ++s)
        if (b.m_arBoard[s] == (colour | PT_KNIGHT) && std::abs((s & 7) - tf) * std::abs((s >> 3) - tr) == 2)
            movers.push_back(s);
    const int steps[8][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (int i = 0; i < 8; ++i) {
        for (int f = tf + steps[i][0], r = tr + steps[i][1]; f >= 0 && f < 8 && r >= 0 && r < 8;
             f += steps[i][0], r += steps[i][1]) {
            const unsigned char p = b.m_arBoard[f + 8 * r];
            if (!p) continue;
            const unsigned char kind = i < 4 ? PT_BISHOP : PT_ROOK;
            if ((p & colour) && (p & PT_MASK) != PT_KING && (p & kind)) movers.push_back(f + 8 * r);
            break;
        }
    }
    return movers;
}

// Every square of random positions and of every node of the perft trees: the movers of Black,
// and of White with its figure list switched off, in the order of a plain walk.
TEST(Approach, MoversOntoEverySquareInTheirOrder)
{
    const auto check = [](const TChessboard& node) {
        TChessboard b = node;
        b.m_bWhiteFigureSquaresValid = 0;
        TPos list[32];
        for (int t = 0; t < 64; ++t) {
            for (const bool white : {false, true}) {
                const int n = white ? b.WhoIsSquareApproachableBy_White<false, false, true>((char)(t & 7), (char)(t >> 3), list)
                                    : b.WhoIsSquareApproachableBy_Black<false, false, true>((char)(t & 7), (char)(t >> 3), list);
                std::vector<int> got;
                for (int i = 0; i < n; ++i) got.push_back(list[i].ToSquare());
                ASSERT_EQ(got, PlainMovers(b, t, white)) << "square " << t << (white ? " white" : " black");
            }
        }
    };
    for (const std::string& placement : RandomPlacements(300, 24, 20261231)) {
        SCOPED_TRACE(placement);
        check(PlacementBoard(placement));
        if (HasFatalFailure()) return;
    }
    WalkPerftPositions([&check](TChessboard& node, const TMove*, int) { check(node); });
}

// The lists that leave pinned pieces out, against the legal moves of the perft trees: with the
// side to move not in check, a piece of the plain list may go to an empty square exactly when
// it has a legal move there, and the one-is-enough form names the first such piece. Black's
// lists find their bishops and queens with the diagonal finders and a knight with the knight
// finder, White's test every candidate itself; both must leave out just the pinned pieces.
TEST(Approach, PinnedMoversAreLeftOutAsTheLegalMovesSay)
{
    int leftOut[2] = {0, 0};
    WalkPerftPositions([&leftOut](TChessboard& node, const TMove* moves, int count) {
        const bool white = node.IsWhiteToMove();
        if ((white ? node.m_chWhiteKingChecker : node.m_chBlackKingChecker) != NO_SQUARE) return;
        TChessboard b = node;
        b.m_bWhiteFigureSquaresValid = 0;
        TPos list[32];
        for (int t = 0; t < 64; ++t) {
            if (b.m_arBoard[t]) continue;
            std::vector<int> legal;
            for (const int s : PlainMovers(b, t, white))
                for (int i = 0; i < count; ++i)
                    if (moves[i].from == s && moves[i].to == t) {
                        legal.push_back(s);
                        break;
                    }
            const char f = (char)(t & 7), r = (char)(t >> 3);
            const int n = white ? b.WhoIsSquareApproachableBy_White<true, false, true>(f, r, list)
                                : b.WhoIsSquareApproachableBy_Black<true, false, true>(f, r, list);
            std::vector<int> got;
            for (int i = 0; i < n; ++i) got.push_back(list[i].ToSquare());
            ASSERT_EQ(got, legal) << "square " << t;
            const int one = white ? b.WhoIsSquareApproachableBy_White<true, true, true>(f, r, list)
                                  : b.WhoIsSquareApproachableBy_Black<true, true, true>(f, r, list);
            ASSERT_EQ(one, legal.empty() ? 0 : 1) << "square " << t;
            if (one) {
                ASSERT_EQ(list[0].ToSquare(), legal[0]) << "square " << t;
            }
            leftOut[white] += (int)(PlainMovers(b, t, white).size() - legal.size());
        }
    });
    EXPECT_GT(leftOut[0], 0) << "no pinned black piece met";
    EXPECT_GT(leftOut[1], 0) << "no pinned white piece met";
}

TEST(Approach, PiecesThatCanMoveOntoASquare)
{
    TPos list[17];
    // A rook pinned on its king's file may move along it, not off it.
    TLineOfPlay line("4r1k1/8/8/8/4R3/8/2N5/4K3 w");
    TChessboard& node = line.Node();
    EXPECT_EQ((node.WhoIsSquareApproachableBy_White<true, true, true>(4, 4, list)), 1)
        << "the rook along its pin line";
    EXPECT_EQ((node.WhoIsSquareApproachableBy_White<false, false, true>(3, 3, list)), 2);
    ASSERT_EQ((node.WhoIsSquareApproachableBy_White<true, false, true>(3, 3, list)), 1)
        << "the rook leaving its pin line";
    EXPECT_EQ(list[0].ToSquare(), Square("c2"));
    // Pawn pushes, including the double step over an empty square, for Black.
    TLineOfPlay black("4k3/3p4/8/8/8/8/8/4K3 b");
    EXPECT_EQ((black.Node().WhoIsSquareApproachableBy_Black<false, false, true>(3, 4, list)), 1);
    EXPECT_EQ(list[0].ToSquare(), Square("d7"));
    EXPECT_EQ((black.Node().WhoIsSquareApproachableBy_Black<false, false, true>(3, 3, list)), 0);
    // A black knight pinned on its king's file comes first among the movers onto d4, and the
    // lists that leave pinned pieces out name the rook behind it instead.
    TLineOfPlay knight("3rk3/8/4n3/8/8/8/8/4R1K1 b");
    EXPECT_EQ((knight.Node().WhoIsSquareApproachableBy_Black<false, false, true>(3, 3, list)), 2);
    EXPECT_EQ(list[0].ToSquare(), Square("e6"));
    for (const bool one : {true, false}) {
        SCOPED_TRACE(one ? "one is enough" : "all");
        const int n = one ? knight.Node().WhoIsSquareApproachableBy_Black<true, true, true>(3, 3, list)
                          : knight.Node().WhoIsSquareApproachableBy_Black<true, false, true>(3, 3, list);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(list[0].ToSquare(), Square("d8"));
    }
}

}  // namespace
