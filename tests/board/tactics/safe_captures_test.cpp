// Safe and advantageous captures, pieces left en prise by the last move, and safe moves of a
// white piece.
#include <gtest/gtest.h>

#include <cstring>

#include "board/support/line_of_play.h"
#include "board/support/move_cases.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

// Asks for the white piece that wins material on `target`. Left at NO_SQUARE, `capturer` lets any
// white piece qualify; a square there limits the question to the piece on it.
int SafeAdvantageous(const TChessboard& b, const char* target, unsigned char capturer = NO_SQUARE)
{
    const signed char s =
        b.__CanWhiteAdvantageouslyCapture<false>(FileChar(target), RankChar(target), capturer);
    // The result comes back signed. Going through unsigned char before it widens to int keeps it
    // comparable with SquareOf and NO_SQUARE: a result of -1 would become 255, not stay negative.
    return (unsigned char)s;
}

TEST(SafeCaptures, WhiteCapturerThatWinsMaterial)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* target;
        const char* expected;  // capturer, or nullptr for none
    };
    // By the usual values the rook battery loses on d6: it takes a bishop (3) and a pawn (1) for a
    // rook (5). The bishop on f6 is pinned along the sixth rank, yet it still keeps the king off
    // e5. On d5 the black king may not retake, because the rook on d2 covers the square once the
    // d3 rook has moved up.
    const TCase cases[] = {
        {"a knight takes an undefended rook", "4k3/8/8/3r4/8/2N5/8/7K", "d5", "c3"},
        {"a rook with a battery behind it against a pawn-defended bishop",
         "4k3/4p3/3b4/8/8/8/3R4/3R3K", "d6", nullptr},
        {"knight and bishop against a knight defended by a rook: the knight, listed first",
         "k3r3/8/8/4n3/2N5/2B5/8/7K", "e5", "c4"},
        {"the king alone against a pawn defended by a pinned bishop", "8/8/R4b1k/4p3/4K3/8/8/8",
         "e5", nullptr},
        {"the king alone against an undefended pawn", "8/8/7k/4p3/4K3/8/8/8", "e5", "e4"},
        {"in double check the king takes what it can, whatever its value",
         "k3r3/8/8/8/8/3n4/8/3bK3", "d1", "e1"},
        {"in double check nothing two steps away", "k3r3/8/8/8/8/3n4/8/3bK3", "d3", nullptr},
        {"defended by the king alone, a battery behind the capturer",
         "8/8/3k4/3p4/8/3R4/3R4/3R3K", "d5", "d3"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        EXPECT_EQ(SafeAdvantageous(b, c.target), c.expected ? SquareOf(c.expected) : NO_SQUARE);
    }
    // A given capturer is judged alone.
    const TChessboard b = PlacementBoard("4k3/8/8/3r4/8/2N5/8/3R3K");
    // Both pieces can take the undefended rook, so each call must return the square it was given
    // and not the piece that a free choice would prefer.
    EXPECT_EQ(SafeAdvantageous(b, "d5", SquareOf("d1")), SquareOf("d1"));
    EXPECT_EQ(SafeAdvantageous(b, "d5", SquareOf("c3")), SquareOf("c3"));
}

TEST(SafeCaptures, SweepingRookTakesAlone)
{
    TChessboard both = PlacementBoard("7k/8/8/Q2p4/8/8/8/3R3K");
    // Setting this bit takes the queen out of the question: on d5 the rook is the answer, the
    // queen on a5 asked by itself gives NO_SQUARE, and without the rook nothing takes the pawn.
    // The `queen` board is asked before and after the bit is set, so the bit alone accounts for
    // the change.
    both.m_nSpecialHeuristics |= 0x2;
    EXPECT_EQ(SafeAdvantageous(both, "d5"), SquareOf("d1"));
    EXPECT_EQ(SafeAdvantageous(both, "d5", SquareOf("a5")), NO_SQUARE);
    TChessboard queen = PlacementBoard("7k/8/8/Q2p4/8/8/8/7K");
    EXPECT_EQ(SafeAdvantageous(queen, "d5"), SquareOf("a5"));
    queen.m_nSpecialHeuristics |= 0x2;
    EXPECT_EQ(SafeAdvantageous(queen, "d5"), NO_SQUARE);
}

TEST(SafeCaptures, AfterHypotheticalMoves)
{
    const TChessboard b = PlacementBoard("4k3/8/8/3r4/8/8/8/1N5K");
    const TChessboard before = b;
    EXPECT_FALSE(
        b.CanWhiteAdvantageouslyCaptureIfMove(FileChar("d5"), RankChar("d5"), MoveOf("b1", "a3")));
    EXPECT_TRUE(
        b.CanWhiteAdvantageouslyCaptureIfMove(FileChar("d5"), RankChar("d5"), MoveOf("b1", "c3")));
    // The target is the square the rook stands on after the first move, d4, not d5 where the board
    // has it. From c2 the knight reaches d4, from a3 it does not.
    EXPECT_TRUE(b.CanWhiteAdvantageouslyCaptureIfMove2(FileChar("d4"), RankChar("d4"),
                                                       MoveOf("d5", "d4"), MoveOf("b1", "c2")));
    EXPECT_FALSE(b.CanWhiteAdvantageouslyCaptureIfMove2(FileChar("d4"), RankChar("d4"),
                                                        MoveOf("d5", "d4"), MoveOf("b1", "a3")));
    // The methods are const, but the comparison covers every byte of the board, so a trial move
    // left partly in place in any field would show here.
    EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0);
}

TEST(SafeCaptures, WhiteKeepsTheCapturer)
{
    struct TCase {
        const char* name;
        // The row holds a whole board because an en passant case depends on the double step just
        // made, which a bare placement cannot express.
        TChessboard board;
        const char* target;
        bool expected;
    };
    // En passant lands on d6 although the target named is d5, so the defenders that count are
    // those of d6. There the king on c7 could retake, unless the rook on h6 guards the square.
    // When the knight leaves e4 for c5, the rook on e1 gives check, and the bishop on a7 has no
    // time to retake; without that rook it does.
    const TCase cases[] = {
        {"en passant onto a square only the black king covers, a rook defending it",
         AfterDoubleStep("8/2k5/7R/3pP3/8/8/8/7K", "d7", "d5"), "d5", true},
        {"en passant onto a square the black king takes back",
         AfterDoubleStep("8/2k5/8/3pP3/8/8/8/7K", "d7", "d5"), "d5", false},
        {"a single capturer uncovering check ignores the defenders",
         PlacementBoard("4k3/b7/8/2r5/4N3/8/8/4R2K"), "c5", true},
        {"a single capturer taken back", PlacementBoard("4k3/b7/8/2r5/4N3/8/8/7K"), "c5", false},
        {"the king takes an undefended piece", PlacementBoard("4k3/8/8/8/8/8/5n2/4K3"), "f2",
         true},
        {"two capturers, one not taken back", PlacementBoard("4k3/8/8/8/3b4/1N2P3/8/K7"), "d4",
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.board.CanWhiteCaptureSafely<false>(FileChar(c.target), RankChar(c.target)),
                  c.expected);
    }
}

TEST(SafeCaptures, BlackKeepsTheCapturer)
{
    struct TCase {
        const char* name;
        const char* placement;
        const char* target;
        bool expected;
    };
    // The knight on d6 gives check but does not cover f8, so the king may take the bishop. A rook
    // on f1 sees f8 along the open file and makes that capture illegal.
    const TCase cases[] = {
        {"in check from a knight, the king takes an undefended bishop", "4kB2/8/3N4/8/8/8/8/K7",
         "f8", true},
        {"in check from a knight, the bishop is defended", "4kB2/8/3N4/8/8/8/8/K4R2", "f8", false},
        {"a rook takes an undefended knight", "4k3/8/8/8/r2N4/8/8/7K", "d4", true},
        {"a rook takes a knight defended by a pawn", "4k3/8/8/8/r2N4/4P3/8/7K", "d4", false},
        {"a single taker next to the white king only", "1r2k3/8/8/8/8/8/1N6/K7", "b2", false},
        {"a pinned taker does not count", "4k3/8/8/8/8/8/4r3/K3R2N", "h2", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlacementBoard(c.placement, false)
                      .CanBlackCaptureSafely(FileChar(c.target), RankChar(c.target)),
                  c.expected);
    }
}

TEST(EnPrise, PieceLeftByTheLastMove)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* move;
        bool expected;
    };
    // The first and last rows end with the same black rook on d2 beside the same king; having
    // captured a knight on the way makes the last one false. A bishop pinned on f4 still defends
    // d2 against the king. A white knight on e5 that a pawn attacks is not en prise once a rook
    // defends it, whereas a black knight on d4 attacked by the c3 pawn is, even with its own pawn
    // on e5 behind it.
    const TCase cases[] = {
        {"a rook next to the white king, undefended", "8/8/8/8/7k/8/7r/4K3 b", "Rh2-d2", true},
        {"defended by a pinned bishop", "8/8/8/8/R4b1k/8/7r/4K3 b", "Rh2-d2", false},
        {"a knight onto a pawn's square, defended by a rook", "4k3/8/3p4/8/8/5N2/8/4R2K w",
         "Nf3-e5", false},
        {"a knight onto a pawn's square, undefended", "4k3/8/3p4/8/8/5N2/8/7K w", "Nf3-e5", true},
        {"a knight onto a square a free pawn attacks", "4k3/8/8/4pn2/8/2P5/8/4K3 b", "Nf5-d4",
         true},
        {"defended only by the queen, attacked by rook and bishop", "3q3k/8/1n6/8/8/8/B7/3R2K1 b",
         "Nb6-d5", true},
        {"defended only by the queen, attacked by two rooks", "3q3k/8/1n6/R7/8/8/8/3R2K1 b",
         "Nb6-d5", false},
        {"a capture is never en prise", "8/8/8/8/7k/8/3N3r/4K3 b", "Rh2-d2", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        // A move that cannot be played ends the whole test here, since the verdict below would
        // otherwise concern the wrong position.
        ASSERT_TRUE(line.Play(c.move));
        const TChessboard before = line.Node();
        EXPECT_EQ(line.Node().IsPureEnPrise(), c.expected);
        EXPECT_EQ(std::memcmp(&before, &line.Node(), sizeof before), 0);
    }
}

// A pawn held by the no-advance mark that has just taken en passant stands where the parent
// held nothing, as a plain pawn there would: it is a pawn, not a figure a white pawn takes for
// nothing, and the black pawn beside it covers it.
TEST(EnPrise, AHeldPawnAfterItsEnPassantCaptureIsJudgedAsAPawn)
{
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held pawn" : "plain pawn");
        TLineOfPlay line("4k3/8/8/8/2p1p3/8/3PP3/4K3 w");
        // The mark goes on the root before any move is played, so that the pawn carries it through
        // both moves to d3.
        if (held) line.Root() = HoldBlackPawn(line.Root(), "e4");
        ASSERT_TRUE(line.Play("d2-d4"));
        ASSERT_TRUE(line.Play("e4-d3"));
        // The mark is a bit added to the piece code, so a held pawn does not compare equal to
        // plain BP; code that looks for pawns has to allow for it.
        EXPECT_EQ(line.Node().m_arBoard[Square("d3")], held ? (BP | BLACK_PAWN_NO_ADVANCE) : BP);
        EXPECT_FALSE(line.Node().IsPureEnPrise());
    }
}

TEST(EnPrise, BlockOfALineCheck)
{
    // The rook on a6 checks along the sixth rank, and the pawn on c6 shuts the line but can be
    // taken for nothing. With a knight on b8 the rook would be retaken.
    TLineOfPlay block("8/2p5/R6k/8/8/8/8/K7 b");
    ASSERT_TRUE(block.Play("c7-c6"));
    EXPECT_TRUE(block.Node().IsPureEnPriseBlockByBlack());

    TLineOfPlay defended("1n6/2p5/R6k/8/8/8/8/K7 b");
    ASSERT_TRUE(defended.Play("c7-c6"));
    EXPECT_FALSE(defended.Node().IsPureEnPriseBlockByBlack());

    // The king answers the check by stepping away, so no piece has been put in the line and there
    // is no block to judge.
    TLineOfPlay king("8/2p5/R6k/8/8/8/8/K7 b");
    ASSERT_TRUE(king.Play("Kh6-g5"));
    EXPECT_FALSE(king.Node().IsPureEnPriseBlockByBlack());

    // The rook on a5 gives no check, so the same pawn move is not a block.
    TLineOfPlay quiet("8/2p5/7k/R7/8/8/8/K7 b");
    ASSERT_TRUE(quiet.Play("c7-c6"));
    EXPECT_FALSE(quiet.Node().IsPureEnPriseBlockByBlack());
}

TEST(SafeMoves, WhitePieceWithASafeMove)
{
    struct TCase {
        const char* name;
        TChessboard board;
        const char* piece;
        bool expected;
    };
    // Safety weighs what is taken against what is lost. The rook may take a rook on a2 although
    // the b3 pawn retakes, but not a knight there. In the same way a rook may block on e2 with the
    // bishop on d1 behind it, since rook goes for rook, while a queen blocking there is lost for a
    // rook. For the pawn on e5 the push to e6 meets the f7 pawn, so taking on d6 is its one safe
    // move.
    const TCase cases[] = {
        {"a rook takes a rook at once", PlacementBoard("7k/8/8/8/8/1p6/r7/RB5K"), "a1", true},
        {"a rook's only move takes a pawn-defended knight",
         PlacementBoard("7k/8/8/8/8/1p6/n7/RB5K"), "a1", false},
        {"a queen's way is cut by a square a pawn covers",
         PlacementBoard("7k/8/8/8/8/1p6/1P6/QB5K"), "a1", false},
        {"a queen with an open file", PlacementBoard("7k/8/8/8/8/8/1P6/QB5K"), "a1", true},
        {"in check from a knight a bishop takes it", PlacementBoard("7k/8/8/8/8/3n4/8/1B2K3"),
         "b1", true},
        {"in check from a defended pawn the bishop cannot help",
         PlacementBoard("7k/8/8/8/8/2p5/3p4/2B1K3"), "c1", false},
        {"nor against a defended held pawn, which is no figure",
         HoldBlackPawn(PlacementBoard("7k/8/8/8/8/2p5/3p4/2B1K3"), "d2"), "c1", false},
        {"an undefended held pawn the bishop takes",
         HoldBlackPawn(PlacementBoard("7k/8/8/8/8/8/3p4/2B1K3"), "d2"), "c1", true},
        {"a knight's only capture takes a held pawn a black pawn covers, no figure",
         HoldBlackPawn(PlacementBoard("7k/8/8/8/2p5/1p6/2P5/N6K"), "b3"), "a1", false},
        {"a queen interposes only against a queen", PlacementBoard("7k/8/8/8/8/4r3/8/3QK3"), "d1",
         false},
        {"a queen takes an undefended checking rook", PlacementBoard("7k/8/8/8/8/Q3r3/8/4K3"),
         "a3", true},
        {"a queen takes a defended checking rook", PlacementBoard("7k/8/8/8/6n1/Q3r3/8/4K3"), "a3",
         false},
        {"a rook interposes against a rook, defended by the bishop",
         PlacementBoard("4r2k/8/8/8/8/8/R7/3BK3"), "a2", true},
        {"en passant saves a pawn whose push is unsafe",
         AfterDoubleStep("7k/5p2/8/3pP3/8/8/8/K7", "d7", "d5"), "e5", true},
        {"no double step, no en passant", PlacementBoard("7k/5p2/8/3pP3/8/8/8/K7"), "e5", false},
        {"double check leaves no piece a move", PlacementBoard("k3r3/8/8/8/8/3n4/Q7/4K3"), "a2",
         false},
        {"the king is not judged here", PlacementBoard("7k/8/8/8/8/8/8/K7"), "a1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard before = c.board;
        EXPECT_EQ(c.board.CanWhitePieceMoveWithoutEnPrise(SquareOf(c.piece)), c.expected);
        EXPECT_EQ(std::memcmp(&before, &c.board, sizeof before), 0);
    }
}

TEST(SafeMoves, OneMoveEnPrise)
{
    using TEnPrise = bool (TChessboard::*)(char, char, char, char) const;
    // Pointers to members let one table drive four methods. They must share this exact signature:
    // file and rank of the start, then file and rank of the goal.
    const TEnPrise rook = &TChessboard::WouldWhiteRookMoveBeEnPrise;
    const TEnPrise bishop = &TChessboard::WouldWhiteBishopMoveBeEnPrise;
    const TEnPrise queen = &TChessboard::WouldWhiteQueenMoveBeEnPrise;
    const TEnPrise pawn = &TChessboard::WouldWhitePawnMoveBeEnPrise;
    struct TCase {
        const char* name;
        const char* placement;
        TEnPrise test;
        const char* from;
        const char* to;
        bool expected;
    };
    // The same goal square is judged by who can take and what is left after a retake. A bishop on
    // e4 backed by the rook is lost to a pawn but not to a rook; a queen on d4 is lost to a rook
    // but not to a queen. In the first row the move off the long diagonal checks the king on g7,
    // so the black queen has no time to take on c5.
    const TCase cases[] = {
        {"the rook's move uncovers the bishop's check, the black king far from c5",
         "2q5/6k1/8/8/8/2R5/8/B6K", rook, "c3", "c5", false},
        {"the same without the bishop", "2q5/6k1/8/8/8/2R5/8/K7", rook, "c3", "c5", true},
        {"taken by the queen but retaken by the rook behind", "2q4k/8/8/8/8/2R5/8/K1R5", rook,
         "c3", "c5", false},
        {"a bishop attacked by a pawn is lost even when defended", "7k/8/8/3p4/8/8/2B5/K3R3",
         bishop, "c2", "e4", true},
        {"by a rook it is retaken", "7k/8/8/8/7r/8/2B5/K3R3", bishop, "c2", "e4", false},
        {"by a rook and undefended it is lost", "7k/8/8/8/7r/8/2B5/K7", bishop, "c2", "e4", true},
        {"a queen is lost to a rook even when defended", "7k/8/8/8/R6r/8/8/K2Q4", queen, "d1",
         "d4", true},
        {"to a queen it is retaken", "7k/8/8/8/R6q/8/8/K2Q4", queen, "d1", "d4", false},
        {"a pawn attacked by a pawn is retaken by a pawn", "7k/8/8/5p2/8/3PP3/8/K7", pawn, "e3",
         "e4", false},
        {"alone it is lost", "7k/8/8/5p2/8/4P3/8/K7", pawn, "e3", "e4", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        const unsigned char f = SquareOf(c.from), t = SquareOf(c.to);
        // The low three bits of a square are its file and the rest its rank, both from 0: counting
        // a1 as 0, c3 is 18, which gives 2 and 2. The brackets round b.*c.test are needed because
        // a call binds tighter than the .* operator.
        EXPECT_EQ((b.*c.test)((char)(f & 7), (char)(f >> 3), (char)(t & 7), (char)(t >> 3)),
                  c.expected);
    }
}

}  // namespace
