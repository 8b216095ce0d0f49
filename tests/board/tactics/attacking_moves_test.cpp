// Moves that come to attack a square (one piece or a whole side, safe ones), leaving a line and
// interposing; castling rooks judged with the king on its castled square; and a sweep over the
// published perft positions checking that every listed move is legal and attacks its target.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/support/line_of_play.h"
#include "board/support/move_cases.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/hypothetical_move.h"

namespace {

std::string BlackPiece(const TChessboard& b, const char* from, const char* target)
{
    TMove moves[64];
    const int n = b.CanBlackPieceAttack<true, true, false>(SquareOf(from), SquareOf(target), moves);
    const int answer =
        b.CanBlackPieceAttack<false, false, false>(SquareOf(from), SquareOf(target), nullptr);
    EXPECT_EQ(answer, n ? 1 : 0);
    return MovesText(b, moves, n);
}

std::string WhitePiece(const TChessboard& b, const char* from, const char* target)
{
    TMove moves[64];
    const unsigned char f = SquareOf(from), t = SquareOf(target);
    const int n = b.CanWhitePieceAttack<true, false>((char)(f & 7), (char)(f >> 3), (char)(t & 7),
                                                     (char)(t >> 3), moves);
    const int answer = b.CanWhitePieceAttack<false, false>((char)(f & 7), (char)(f >> 3),
                                                           (char)(t & 7), (char)(t >> 3), nullptr);
    EXPECT_EQ(answer, n ? 1 : 0);
    return MovesText(b, moves, n);
}

struct TAttackingPieceCase {
    const char* name;
    const char* placement;
    const char* from;
    const char* target;
    const char* expected;
};

TEST(AttackingMoves, BlackPieceByGeometry)
{
    const TAttackingPieceCase cases[] = {
        {"a bishop walks to the squares that see the target", "2b1k3/8/8/8/8/8/8/K7", "c8", "e4",
         "Bc8-b7 Bc8-f5"},
        {"a bishop already attacking moves along its line and onto the target",
         "4k3/1b6/8/8/8/8/8/K7", "b7", "e4", "Bb7-c6 Bb7-d5 Bb7-e4 Bb7-f3 Bb7-g2 Bb7-h1"},
        {"a bishop defending a piece does not attack through it", "4k3/8/8/4n3/3b4/8/8/K7", "d4",
         "e5", ""},
        {"a rook's two corners, its rank first", "r7/8/8/3k4/8/4K3/8/8", "a8", "h1",
         "Ra8-h8 Ra8-a1"},
        {"a rook takes the single white piece between", "4k3/8/8/8/8/N7/8/r3K3", "a1", "a5",
         "Ra1:a3"},
        {"a rook behind its own piece gains nothing", "4k3/8/8/8/8/n7/8/r3K3", "a1", "a5", ""},
        {"a pawn's double step", "4k3/4p3/8/8/8/8/8/K7", "e7", "d4", "e7-e5"},
        {"a pawn's single step", "4k3/4p3/8/8/8/8/8/K7", "e7", "d5", "e7-e6"},
        {"no promotion onto the target itself", "4k3/8/8/8/8/8/1p6/7K", "b2", "b1", ""},
        {"a promoted knight", "4k3/8/8/8/8/8/3p4/K7", "d2", "c3", "d2-d1N"},
        {"a promoted queen or rook on the file", "4k3/8/8/8/8/8/3p4/K7", "d2", "d5",
         "d2-d1Q d2-d1R"},
        {"a promoted queen or bishop on the diagonal", "4k3/8/8/8/8/8/3p4/7K", "d2", "a4",
         "d2-d1Q d2-d1B"},
        {"a pinned knight has no move", "4k3/8/8/4n3/8/8/8/K3R3", "e5", "e1", ""},
        {"a free knight", "4k3/8/8/4n3/8/8/8/K7", "e5", "e1", "Ne5-d3 Ne5-f3"},
        {"a king whose way is covered", "8/8/8/8/1k6/8/8/K1R5", "b4", "d2", ""},
        {"a king stepping next to the target", "8/8/8/8/1k6/8/8/K7", "b4", "d2", "Kb4-c3"},
    };
    for (const TAttackingPieceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement, false);
        const TChessboard before = b;
        EXPECT_EQ(BlackPiece(b, c.from, c.target), c.expected);
        EXPECT_EQ(std::memcmp(&before, &b, sizeof b), 0);
    }
}

// A black pawn held by the no-advance mark attacks by its captures alone: none of its
// pushes is offered, straight on, double or promoting, whatever the line behind it; the same
// placements with a plain pawn give the pushes.
TEST(AttackingMoves, HeldBlackPawnOffersOnlyCaptures)
{
    const struct {
        const char* name;
        const char* placement;
        const char* pawn;
        const char* target;
        const char* plain;
        const char* held;
    } cases[] = {
        {"the single push", "4k3/4p3/8/8/8/8/8/K7", "e7", "d5", "e7-e6", ""},
        {"the double push", "4k3/4p3/8/8/8/8/8/K7", "e7", "d4", "e7-e5", ""},
        {"the promotion push", "4k3/8/8/8/8/8/4p3/7K", "e2", "a5", "e2-e1Q e2-e1B", ""},
        {"the promotion capture stays", "4k3/8/8/8/8/8/4p3/3R3K", "e2", "c3",
         "e2-e1Q e2-e1B e2:d1N", "e2:d1N"},
        {"the capture towards the target stays", "4k3/4p3/3N4/8/8/8/8/K7", "e7", "c5", "e7:d6",
         "e7:d6"},
        {"uncovering the rook by a push off the rank", "k7/8/8/r1p4K/3N4/8/8/8", "c5", "h5",
         "c5-c4 c5:d4", "c5:d4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard plain = PlacementBoard(c.placement, false);
        EXPECT_EQ(BlackPiece(plain, c.pawn, c.target), c.plain);
        EXPECT_EQ(BlackPiece(HoldBlackPawn(plain, c.pawn), c.pawn, c.target), c.held);
    }
}

TEST(AttackingMoves, BlackDiscoveredAttacks)
{
    // A king between its bishop and the target still blocks the line after a step back along
    // the diagonal; a step off it uncovers the bishop.
    const TChessboard king = PlacementBoard("b7/8/2k5/8/8/8/8/K7", false);
    const std::string kingMoves = BlackPiece(king, "c6", "e4");
    EXPECT_EQ(kingMoves.find("Kc6-b7"), std::string::npos) << kingMoves;
    EXPECT_NE(kingMoves.find("Kc6-c7"), std::string::npos) << kingMoves;
    EXPECT_EQ(kingMoves.substr(0, 6), "Kc6-d5");
    // Taking the target along the diagonal is no uncovering: the king would stand on e4.
    const TChessboard capture = PlacementBoard("8/7b/8/5k2/4N3/8/8/K7", false);
    const std::string captureMoves = BlackPiece(capture, "f5", "e4");
    EXPECT_EQ(captureMoves.find("Kf5:e4"), std::string::npos) << captureMoves;
    EXPECT_EQ(captureMoves.find("Kf5-g6"), std::string::npos) << captureMoves;
    EXPECT_NE(captureMoves.find("Kf5-e6"), std::string::npos) << captureMoves;

    // A bishop between a rook and the target walks each diagonal ray to its end, on a file as
    // on a rank; a rook on the diagonal likewise, after the corners of its own step.
    const char* bishopRays =
        "Bd4-c3 Bd4-b2 Bd4-a1 Bd4-c5 Bd4-b6 Bd4-a7 Bd4-e3 Bd4-f2 Bd4-g1 Bd4-e5 Bd4-f6 Bd4-g7 "
        "Bd4-h8";
    const TChessboard bishop = PlacementBoard("k2r4/8/8/8/3b4/8/8/7K", false);
    EXPECT_EQ(BlackPiece(bishop, "d4", "d1"), bishopRays);
    const TChessboard onRank = PlacementBoard("k7/8/8/7K/r2b4/8/8/8", false);
    EXPECT_EQ(BlackPiece(onRank, "d4", "g4"), bishopRays);
    const TChessboard rook = PlacementBoard("k7/8/8/8/3r4/8/8/b6K", false);
    EXPECT_EQ(BlackPiece(rook, "d4", "g7"),
              "Rd4-g4 Rd4-d7 Rd4-c4 Rd4-b4 Rd4-a4 Rd4-e4 Rd4-f4 Rd4-g4 Rd4-h4 Rd4-d3 Rd4-d2 "
              "Rd4-d1 Rd4-d5 Rd4-d6 Rd4-d7 Rd4-d8");
    // The bishop c5 between the rook a5 and g5: White's rooks take e3, e7 and each first
    // step, so only a square further along (a3, a7, f2, f8) attacks g5 safely.
    const TChessboard walk = PlacementBoard("7k/8/8/r1b5/8/8/8/1R1RR2K", false);
    const int safe =
        walk.CanBlackAttack<TChessboard::ANSWER_ONLY, 0, false, true, true>(6, 4, nullptr, -1);
    EXPECT_EQ(safe, 1);
    // A knight between the rook and the target: jumps attacking d2 come twice.
    const TChessboard knight = PlacementBoard("3r3k/8/8/8/3n4/8/8/K7", false);
    const std::string knightMoves = BlackPiece(knight, "d4", "d2");
    EXPECT_EQ(knightMoves.substr(0, 13), "Nd4-b3 Nd4-f3");

    // En passant that would open the fourth rank to the white rook is not a legal uncovering.
    const TChessboard pinned = AfterDoubleStep("8/5r2/8/8/1R2Pp1k/8/8/K7", "e2", "e4");
    EXPECT_EQ(BlackPiece(pinned, "f4", "f1"), "");
    const TChessboard free = AfterDoubleStep("8/5r2/8/8/4Pp1k/8/8/K7", "e2", "e4");
    EXPECT_EQ(BlackPiece(free, "f4", "f1"), "f4-e3");
}

// White's uncovering moves: a bishop or rook walks each ray to its end, and a piece on the
// diagonal does not take the target, on which it would stand instead of attacking it.
TEST(AttackingMoves, WhiteDiscoveredAttacks)
{
    // The bishop c4 between the rook a4 and g4: e2 and e6 attack g4 along a diagonal, then
    // every bishop move uncovers the rook. Black's rooks take e2, e6 and each first step; a2,
    // a6, f1 and f7 further along are safe.
    const TChessboard walk = PlacementBoard("1r1rr2k/8/8/8/R1B5/8/8/7K", true);
    EXPECT_EQ(WhitePiece(walk, "c4", "g4"),
              "Bc4-e2 Bc4-e6 Bc4-b3 Bc4-a2 Bc4-b5 Bc4-a6 Bc4-d3 Bc4-e2 Bc4-f1 Bc4-d5 Bc4-e6 "
              "Bc4-f7 Bc4-g8");
    EXPECT_TRUE(walk.CanWhiteSafelyAttack<true>(6, 3));
    // The rays stop after a black piece and before a white one.
    const TChessboard stops = PlacementBoard("k7/8/8/1n6/R1B5/3P4/8/7K", true);
    EXPECT_EQ(WhitePiece(stops, "c4", "g4"),
              "Bc4-e6 Bc4-b3 Bc4-a2 Bc4:b5 Bc4-d5 Bc4-e6 Bc4-f7 Bc4-g8");
    // A rook on the diagonal between its bishop and the target, after its corners.
    const TChessboard rook = PlacementBoard("k7/8/8/8/3R4/8/8/B6K", true);
    EXPECT_EQ(WhitePiece(rook, "d4", "g7"),
              "Rd4-g4 Rd4-d7 Rd4-c4 Rd4-b4 Rd4-a4 Rd4-e4 Rd4-f4 Rd4-g4 Rd4-h4 Rd4-d3 Rd4-d2 "
              "Rd4-d1 Rd4-d5 Rd4-d6 Rd4-d7 Rd4-d8");
    // The king f4 between the bishop h2 and the knight e5: its steps off the diagonal, not
    // the capture of the knight.
    const TChessboard king = PlacementBoard("k7/8/8/4n3/5K2/8/7B/8", true);
    const std::string kingMoves = WhitePiece(king, "f4", "e5");
    EXPECT_EQ(kingMoves.find("Kf4:e5"), std::string::npos) << kingMoves;
    EXPECT_NE(kingMoves.find("Kf4-f5"), std::string::npos) << kingMoves;
    EXPECT_EQ(kingMoves.find("Kf4-g3"), std::string::npos) << kingMoves;
}

TEST(AttackingMoves, InCheckOnlyLegalMovesThatAttack)
{
    // Black in check from the pawn on g3: the king's step along the h-file keeps blocking the
    // rook on h5, so it does not attack h1; taking the pawn leaves the file and does.
    TLineOfPlay line("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w");
    ASSERT_TRUE(line.Play("g2-g3"));
    const std::string moves = BlackPiece(line.Node(), "h4", "h1");
    EXPECT_EQ(moves.find("Kh4-h3"), std::string::npos) << moves;
    EXPECT_NE(moves.find("Kh4:g3"), std::string::npos) << moves;
    // White in check: a knight jump that answers the check and attacks the target.
    const TChessboard white = PlacementBoard("4r2k/8/8/8/8/8/8/4K1N1", true);
    EXPECT_EQ(WhitePiece(white, "g1", "f4"), "Ng1-e2");
}

TEST(AttackingMoves, WhitePieceByGeometry)
{
    const TAttackingPieceCase cases[] = {
        {"a rook's two corners", "8/8/2k5/8/3K4/8/8/R7", "a1", "h8", "Ra1-h1 Ra1-a8"},
        {"a rook already attacking along a clear file gains nothing", "4k3/8/8/8/8/8/8/R3K3", "a1",
         "a5", ""},
        {"a knight never jumps onto the target", "4k3/8/8/8/8/2N5/8/4K3", "c3", "d5", ""},
        {"a knight's jump to a square attacking the target", "4k3/8/8/8/8/8/8/1N2K3", "b1", "d5",
         "Nb1-c3"},
        {"a pawn's double step", "4k3/8/8/8/8/8/2P5/4K3", "c2", "d5", "c2-c4"},
        {"a promotion push", "k7/3P4/8/8/8/8/8/4K3", "d7", "a5", "d7-d8Q d7-d8B"},
        {"no promotion onto the target", "k7/3P4/8/8/8/8/8/4K3", "d7", "d8", ""},
        {"the king's common neighbours not attacked by Black", "4k3/8/8/8/8/2r5/8/4K3", "e1", "e3",
         "Ke1-d2 Ke1-e2 Ke1-f2"},
        {"a knight in front of its rook leaves the file", "4k3/8/8/8/8/8/4N3/4RK2", "e2", "e7",
         "Ne2-d4 Ne2-c1 Ne2-c3 Ne2-f4 Ne2-g1 Ne2-g3"},
    };
    for (const TAttackingPieceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement, true);
        const TChessboard before = b;
        EXPECT_EQ(WhitePiece(b, c.from, c.target), c.expected);
        EXPECT_EQ(std::memcmp(&before, &b, sizeof b), 0);
    }
}

// Castling brings a rook onto a line to the target; where the castled king stands on that
// line it attacks the square next to it (h8, b8) itself and blocks the rook from the corner
// beyond (a8).
TEST(AttackingMoves, CastlingRookLines)
{
    struct TCase {
        const char* target;
        const char* expected;
    };
    struct TSide {
        const char* fen;
        bool white;
        TCase cases[3];
    };
    const TSide sides[] = {
        {"4k2r/8/8/8/8/8/8/4K3 b", false, {{"f3", "0-0"}, {"h8", "0-0"}, {"f8", "0-0"}}},
        {"r3k3/8/8/8/8/8/8/4K3 b", false, {{"d5", "0-0-0"}, {"a8", ""}, {"b8", "0-0-0"}}},
        {"4k3/8/8/8/8/8/8/4K2R w", true, {{"f5", "0-0"}, {"h1", "0-0"}, {"f1", "0-0"}}},
        {"4k3/8/8/8/8/8/8/R3K3 w", true, {{"d4", "0-0-0"}, {"a1", ""}, {"b1", "0-0-0"}}},
    };
    for (const TSide& side : sides) {
        TLineOfPlay line(side.fen);
        for (const TCase& c : side.cases) {
            SCOPED_TRACE(std::string(side.fen) + " " + c.target);
            EXPECT_EQ(side.white ? WhitePiece(line.Node(), "e1", c.target)
                                 : BlackPiece(line.Node(), "e8", c.target),
                      c.expected);
        }
    }
    // With both rooks home, d8 is reached by the short castling (through the emptied e8) and
    // by the long one: both are listed. The king's steps off the rank uncover the rook behind
    // it.
    TLineOfPlay both("r3k2r/8/8/8/8/8/8/4K3 b");
    EXPECT_EQ(BlackPiece(both.Node(), "e8", "d8"), "0-0 0-0-0 Ke8-e7 Ke8-d7 Ke8-f7");
    TLineOfPlay white("4k3/8/8/8/8/8/8/R3K2R w");
    EXPECT_EQ(WhitePiece(white.Node(), "e1", "d1"), "0-0 0-0-0 Ke1-e2 Ke1-d2 Ke1-f2");
    // A rook that has moved away and back has lost its right.
    TLineOfPlay moved("4k2r/8/8/8/8/8/8/4K3 b");
    ASSERT_TRUE(moved.Play("Rh8-h7") && moved.Play("Ke1-d1") && moved.Play("Rh7-h8") &&
                moved.Play("Kd1-e1"));
    EXPECT_EQ(BlackPiece(moved.Node(), "e8", "f3"), "");
    TLineOfPlay fresh("4k2r/8/8/8/8/8/8/4K3 b");
    EXPECT_EQ(BlackPiece(fresh.Node(), "e8", "f3"), "0-0");
}

// The black moves that come to attack two squares judge every listed castling on its own:
// with Ke8, Ra8, Rh8 and a knight on b7 both castlings attack h8 (the king from g8, the rook
// from d8), and only the long one's king on c8 also covers b7. Whichever square is named
// first, the long castling is kept, and nothing else does both.
TEST(AttackingMoves, CastlingThatAttacksTwoSquares)
{
    TLineOfPlay line("r3k2r/1n6/8/8/8/8/8/4K3 b");
    const TChessboard& node = line.Node();
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "b7 first" : "h8 first");
        const signed char h8 = (signed char)SquareOf("h8"), b7 = (signed char)SquareOf("b7");
        TMove moves[250];
        const int n = swapped ? node.CanBlackAttackBoth<true>(b7, h8, moves)
                              : node.CanBlackAttackBoth<true>(h8, b7, moves);
        EXPECT_EQ(MovesText(node, moves, n), "0-0-0");
    }
}

TEST(AttackingMoves, WholeSides)
{
    TMove moves[250];
    auto listed = [&](const TChessboard& b, int n) { return MovesText(b, moves, n); };
    // The safety filter: a destination a free white knight covers is dropped even when Black
    // defends it; one only a pinned white piece covers stays; next to the white king only a
    // square Black covers stays.
    const TChessboard safe = PlacementBoard("7K/8/7k/r7/8/1N6/8/8", false);
    EXPECT_EQ(listed(safe, safe.CanBlackAttack<TChessboard::FILL_MOVES, 1, true, false, false>(
                               3, 0, moves, -1)),
              "Ra5-d5 Ra5-a1");
    const int n = safe.CanBlackAttack<TChessboard::FILL_MOVES, 0, true, true, true>(3, 0, moves, -1);
    EXPECT_EQ(listed(safe, n), "Ra5-d5");
    // Next to the white king a move stays only when Black covers its destination.
    const TChessboard king = PlacementBoard("8/8/8/8/8/7k/r7/5K2", false);
    EXPECT_EQ(listed(king, king.CanBlackAttack<TChessboard::FILL_MOVES, 0, true, true, true>(
                               4, 0, moves, -1)),
              "Ra2-a1");
    const TChessboard covered = PlacementBoard("8/8/8/8/8/2n4k/r7/5K2", false);
    EXPECT_EQ(listed(covered, covered.CanBlackAttack<TChessboard::FILL_MOVES, 0, true, true, true>(
                                  4, 0, moves, -1)),
              "Ra2-e2 Ra2-a1");
    EXPECT_EQ((safe.CanBlackAttack<TChessboard::ANSWER_ONLY, 0, true, false, false>(3, 0, nullptr,
                                                                                    -1)),
              1);
    // The excluded square and the piece on the target.
    const TChessboard rook = PlacementBoard("4k3/8/8/8/8/8/8/K2r4", false);
    EXPECT_EQ((rook.CanBlackAttack<TChessboard::ANSWER_ONLY, 0, true, false, false>(3, 0, nullptr,
                                                                                    -1)),
              0);
    EXPECT_EQ((rook.CanBlackAttack<TChessboard::ANSWER_ONLY, 0, false, false, false>(3, 0, nullptr,
                                                                                     -1)),
              1);
    const TChessboard knight = PlacementBoard("4k3/8/8/8/8/2n5/8/K7", false);
    EXPECT_EQ((knight.CanBlackAttack<TChessboard::ANSWER_ONLY, 0, true, false, false>(
                  3, 1, nullptr, -1)),
              1);
    EXPECT_EQ((knight.CanBlackAttack<TChessboard::ANSWER_ONLY, 0, true, false, false>(
                  3, 1, nullptr, (signed char)SquareOf("c3"))),
              0);
    // Mode 2 leaves out a bishop that already attacks the target.
    const TChessboard bishop = PlacementBoard("7k/8/8/8/8/8/6b1/K7", false);
    EXPECT_EQ((bishop.CanBlackAttack<TChessboard::FILL_MOVES, 2, true, true, false>(3, 4, moves,
                                                                                     -1)),
              0);
    EXPECT_GT((bishop.CanBlackAttack<TChessboard::FILL_MOVES, 1, true, false, false>(3, 4, moves,
                                                                                      -1)),
              0);

    // After a white move that checks, the black pieces answer the check: only the knight's
    // interposition comes to attack b7. The node is put back as it was.
    const TChessboard checked = PlacementBoard("4k3/8/2n5/8/8/8/8/R3K3", true);
    const TChessboard before = checked;
    const int answers = checked.CanBlackAttackIfMove<TChessboard::FILL_MOVES, 1, true, false, false,
                                                     false>(SquareOf("b7"), (signed char)SquareOf("a1"),
                                                            (signed char)SquareOf("a8"), moves);
    EXPECT_EQ(listed(checked, answers), "Nc6-d8");
    EXPECT_EQ(std::memcmp(&before, &checked, sizeof before), 0);
    // White's en-passant capture exd6 checks the king on c7: the rook may not leave for h8 to
    // attack h2, and no answer to the check attacks it. A quiet king move lets the rook go.
    const TChessboard passant = PlacementBoard("r7/2k5/8/3pP3/8/8/8/4K3", true);
    auto rookComes = [&](const char* from, const char* to) {
        return passant.CanBlackAttackIfMove<TChessboard::ANSWER_ONLY, 0, true, true, false, false>(
            SquareOf("h2"), (signed char)SquareOf(from), (signed char)SquareOf(to), nullptr);
    };
    EXPECT_EQ(rookComes("e5", "d6"), 0);
    EXPECT_EQ(rookComes("e1", "f1"), 1);

    // White: only the king can come to attack c3.
    const TChessboard white = PlacementBoard("7k/8/8/8/8/8/8/K7", true);
    EXPECT_EQ((white.CanWhiteAttack<false, TChessboard::EXCL_KING, false, false>(2, 2, nullptr)),
              0);
    EXPECT_EQ((white.CanWhiteAttack<false, TChessboard::INCL_KING, false, false>(2, 2, nullptr)),
              1);
    EXPECT_TRUE(white.CanWhiteSafelyAttack<true>(2, 2));
    const TChessboard cut = PlacementBoard("7k/8/8/8/8/8/7r/K7", true);
    EXPECT_FALSE(cut.CanWhiteSafelyAttack<true>(2, 2));
}

TEST(AttackingMoves, WhitePawnOffALine)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* target;
        const char* a;
        const char* b;
        bool expected;
    };
    const TCase cases[] = {
        {"a push next to the target", "k7/8/8/8/8/2P5/8/7K", "d5", "a1", "a2", true},
        {"the push lands between the line squares", "k7/8/8/8/8/2P5/8/7K", "d5", "a4", "h4",
         false},
        {"a double step", "k7/8/8/8/8/8/2P5/7K", "d5", "a1", "a2", true},
        {"a push onto a square Black takes", "k7/8/8/1p6/8/2P5/8/7K", "d5", "a1", "a2", false},
        {"too low a target", "k7/8/8/8/8/8/2P5/7K", "d3", "a1", "a2", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement, true);
        EXPECT_EQ(b.CanWhitePawnAttackNotBetween<true>(SquareOf(c.target), SquareOf(c.a),
                                                       SquareOf(c.b)),
                  c.expected);
    }
}

TEST(Interposing, LeavingALine)
{
    TMove moves[64];
    // A king on a rank line never counts its steps along the rank.
    const TChessboard king = PlacementBoard("8/8/8/8/3k4/8/8/K7", false);
    EXPECT_EQ(MovesText(king, moves, king.CanBlackPieceLeaveLineOrDiag<true>(3, 3, 1, 0, moves)),
              "Kd4-c3 Kd4-c5 Kd4-d3 Kd4-d5 Kd4-e3 Kd4-e5");
    // A pawn on a file line leaves it only by capturing.
    const TChessboard pawn = PlacementBoard("7k/8/8/3p4/2N5/8/8/K7", false);
    EXPECT_EQ(MovesText(pawn, moves, pawn.CanBlackPieceLeaveLineOrDiag<true>(3, 4, 0, 1, moves)),
              "d5:c4");
    EXPECT_EQ(MovesText(pawn, moves, pawn.CanBlackPieceLeaveLineOrDiag<true>(3, 4, 1, 1, moves)),
              "d5-d4");
    EXPECT_EQ(pawn.CanBlackPieceLeaveLineOrDiag<false>(3, 4, -1, 1, nullptr), 1);
    // A pinned knight cannot leave any line.
    const TChessboard knight = PlacementBoard("4k3/8/8/4n3/8/8/8/K3R3", false);
    EXPECT_EQ(knight.CanBlackPieceLeaveLineOrDiag<false>(4, 4, 1, 0, nullptr), 0);
    EXPECT_EQ(knight.CanBlackPieceLeaveLineOrDiag<true>(4, 4, 1, 0, moves), 0);
}

TEST(Interposing, MovesBetweenTwoSquares)
{
    TMove moves[250];
    const TChessboard promotion = PlacementBoard("K6k/8/8/8/8/8/2p5/R6n", false);
    EXPECT_EQ(MovesText(promotion,
                        moves, promotion.CanBlackMoveInBetween<false, true, false>(0, 7, moves)),
              "c2-c1Q c2-c1R c2-c1B c2-c1N");
    EXPECT_EQ((promotion.CanBlackMoveInBetween<false, false, false>(0, 7, nullptr)), 1);
    // Adjacent squares have nothing between.
    EXPECT_EQ((promotion.CanBlackMoveInBetween<false, true, false>(0, 1, moves)), 0);

    // White interposes next to its king: once attacked it holds, twice not.
    const TChessboard once = PlacementBoard("4r2k/8/8/8/8/R7/3KN3/8", true);
    EXPECT_EQ((once.CanWhiteMoveInBetween<true, false, (char)1, false>(
                  (char)SquareOf("e8"), (char)SquareOf("e2"), nullptr)),
              1);
    const TChessboard twice = PlacementBoard("4r2k/8/8/5n2/8/R7/3KN3/8", true);
    EXPECT_EQ((twice.CanWhiteMoveInBetween<true, false, (char)1, false>(
                  (char)SquareOf("e8"), (char)SquareOf("e2"), nullptr)),
              0);

    // Black blocks the new attack of a white rook with a defended piece White cannot win.
    const TChessboard block = PlacementBoard("k7/8/8/7n/4q3/8/8/K6R", true);
    EXPECT_TRUE(block.CanBlackBlockAttackOnAfter<(char)1>(SquareOf("e4"), MoveOf("h1", "h4")));
    // A checking move gives Black no time.
    const TChessboard check = PlacementBoard("8/7k/8/8/4q3/8/8/K6R", true);
    EXPECT_FALSE(check.CanBlackBlockAttackOnAfter<(char)1>(SquareOf("e4"), MoveOf("h1", "h4")));
}

// Every move listed by the attacking-move queries is legal and leaves its target attacked
// (or occupied by the moved piece); answer mode agrees with the list; the node is unchanged.
class TAttackSweep {
public:
    void Check(const TChessboard& node)
    {
        for (int s = 0; s < 64; ++s) {
            const unsigned char p = node.m_arBoard[s];
            if (!p) continue;
            for (int t = 0; t < 64; ++t)
                if (t != s) CheckPiece(node, s, t, (p & WHITE) != 0);
        }
    }
    int checked = 0;

private:
    void CheckPiece(const TChessboard& node, int s, int t, bool white)
    {
        const TChessboard before = node;
        TMove moves[64];
        int n, answer;
        const char sf = (char)(s & 7), sr = (char)(s >> 3), tf = (char)(t & 7),
                   tr = (char)(t >> 3);
        if (white) {
            n = node.CanWhitePieceAttack<true, false>(sf, sr, tf, tr, moves);
            answer = node.CanWhitePieceAttack<false, false>(sf, sr, tf, tr, nullptr);
        } else {
            n = node.CanBlackPieceAttack<true, false, false>((unsigned char)s, (unsigned char)t,
                                                             moves);
            answer = node.CanBlackPieceAttack<false, true, false>((unsigned char)s,
                                                                  (unsigned char)t, nullptr);
        }
        ASSERT_EQ(std::memcmp(&before, &node, sizeof node), 0) << node.GetFENCode(false);
        ASSERT_EQ(answer, n ? 1 : 0) << node.GetFENCode(false) << " " << s << " " << t;
        for (int i = 0; i < n; ++i) {
            ++checked;
            TChessboard after = node;
            MakeMoveInPlace(after, moves[i]);
            const TPos k = white ? after.m_posWhiteKing : after.m_posBlackKing;
            const bool exposed = white ? after.IsSquareAttackedByBlack<true>(k.x, k.y)
                                       : after.IsSquareAttackedByWhite_DontUsePositions<true>(k.x,
                                                                                         k.y);
            const bool attacked =
                moves[i].to == t ||
                (white ? after.IsSquareAttackedByWhite_DontUsePositions<true>(tf, tr)
                       : after.IsSquareAttackedByBlack<true>(tf, tr));
            ASSERT_FALSE(exposed) << node.GetFENCode(false) << " " << MovesText(node, moves + i, 1);
            ASSERT_TRUE(attacked) << node.GetFENCode(false) << " " << MovesText(node, moves + i, 1)
                                  << " target " << t;
        }
    }
};

TEST(AttackingMoves, SweepOverPerftPositions)
{
    const char* positions[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "r3k2r/p1ppqpb1/bn2pnp1/3P4/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    };
    TAttackSweep sweep;
    for (const char* fen : positions) {
        SCOPED_TRACE(fen);
        TLineOfPlay root(fen);
        sweep.Check(root.Node());
        if (HasFatalFailure()) return;
        TMove moves[256];
        TChessboard& node = root.Node();
        unsigned char n = 0;
        for (int sq = 0; sq < 64; ++sq) n += node.FindMoves4WhiteByIndex<false, false>(
                                                (unsigned char)sq, moves + n);
        n = node.FilterOutIllegalWhiteMoves(moves, n);
        for (int i = 0; i < n; ++i) {
            TLineOfPlay line(fen);
            ASSERT_TRUE(line.Play(moves[i].from, moves[i].to, moves[i].promotion));
            sweep.Check(line.Node());
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_GT(sweep.checked, 1000);
}

}  // namespace
