/*
 * Tests the pin queries in two ways: against a reference that plays a move on a copied board and
 * looks for a newly exposed king, and with tables for cases that need a chosen position. The
 * queries answer different questions. Some ask whether one given move exposes the king, others
 * whether a piece is pinned at all, whether the pin costs it moves, or whether it leaves none. A
 * piece can be pinned by one measure and not by another, so the tables for each must be read
 * apart. A missing pinner is 255.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "board/support/brute_force_attacks.h"
#include "board/support/placement_board.h"
#include "board/support/random_positions.h"
#include "chess/board/core/chessboard.h"

namespace {

// The enemy line piece that attacks the king of the piece on from once that piece stands on
// to instead, and did not attack it before; -1 when the move exposes nothing.
int ExposedBy(const TChessboard& b, int from, int to)
{
    const unsigned char p = b.m_arBoard[from];
    const unsigned char enemy = (p & WHITE) ? BLACK : WHITE;
    // The king's square is read before the move, so this works only for pieces other than kings.
    const int king = (p & WHITE) ? b.WhiteKingSquare() : b.BlackKingSquare();
    // Only the board array of the copy is changed below; its other members still describe the
    // position before the move.
    TChessboard after = b;
    after.m_arBoard[from] = 0;
    after.m_arBoard[to] = p;
    for (int s = 0; s < 64; ++s) {
        const unsigned char x = after.m_arBoard[s];
        // Type bits can occur together in one code, so a rook or bishop bit is not enough: a code
        // that has the knight bit as well is passed over.
        if (!(x & enemy) || !(x & (PT_ROOK | PT_BISHOP)) || (x & PT_KNIGHT)) continue;
        // Testing both boards leaves out a piece that already gave check before the move. A square
        // lies on at most one line through the king, so vacating it opens the way for one piece at
        // most.
        if (BruteForcePieceAttacks(after, s, king) && !BruteForcePieceAttacks(b, s, king)) return s;
    }
    return -1;
}

// A target on the line through the piece and its king that no move along that line reaches
// (behind the king, or past the first piece beyond): the pin test need not answer for it.
bool IsUnreachableAlongItsKingLine(const TChessboard& b, int from, int to)
{
    const int king = (b.m_arBoard[from] & WHITE) ? b.WhiteKingSquare() : b.BlackKingSquare();
    if (king == from) return false;  // a placement without that side's king
    const int kf = king % 8, kr = king / 8, f = from % 8, r = from / 8, tf = to % 8, tr = to / 8;
    const bool aligned = f == kf || r == kr || std::abs(f - kf) == std::abs(r - kr);
    // Equal cross products mean that the target is on the line through king and piece. With the
    // king on e1, the piece on e4 and the target e8 both sides are 0. For the target f6 they are
    // -3 and 0, so the pin test does have to answer.
    if (!aligned || (r - kr) * (f - tf) != (f - kf) * (r - tr)) return false;
    const int df = (tf > f) - (tf < f), dr = (tr > r) - (tr < r);
    // The walk looks at the squares strictly between piece and target. The king counts as a
    // blocker too, which covers targets behind it; an occupied target with a clear way remains
    // reachable.
    for (int x = f + df, y = r + dr; x != tf || y != tr; x += df, y += dr)
        if (b.m_arBoard[y * 8 + x]) return true;
    return false;
}

// For every piece but the kings and every target square: the pin test of a move agrees with
// playing the move and looking for a newly exposed king, and the pinning piece is the one
// exposed.
TEST(Pins, AgreeWithPlayingTheMove)
{
    std::vector<std::string> placements = RandomPlacements(1000, 24, 7);
    placements.push_back("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R");
    placements.push_back("R3n2k/8/8/q1P1K2r/8/8/2b5/4r3");  // pins along every kind of line
    // Counts the pinned pieces met, so that the test cannot pass on placements that hold hardly a
    // pin.
    int pinsSeen = 0;
    for (const std::string& placement : placements) {
        const TChessboard b = PlacementBoard(placement);
        for (int from = 0; from < 64; ++from) {
            const unsigned char p = b.m_arBoard[from];
            if (!p || (p & PT_MASK) == PT_KING) continue;
            const char f = (char)(from & 7), r = (char)(from >> 3);
            bool pinnedSomewhere = false;
            int pinner = -1;
            for (int to = 0; to < 64; ++to) {
                // A king's square is no possible target, and putting the piece there would wipe
                // that king off the copied board.
                if (to == from || (b.m_arBoard[to] & PT_MASK) == PT_KING) continue;
                if (IsUnreachableAlongItsKingLine(b, from, to)) continue;
                SCOPED_TRACE(placement + " " + std::to_string(from) + "->" + std::to_string(to));
                const int exposed = ExposedBy(b, from, to);
                const char tf = (char)(to & 7), tr = (char)(to >> 3);
                ASSERT_EQ(b.IsPinned(f, r, tf, tr), exposed >= 0);
                // The form that is given the piece code must agree with the one that reads it from
                // the board.
                ASSERT_EQ(b.IsPinned(f, r, tf, tr, p), exposed >= 0);
                if (p & BLACK) {
                    ASSERT_EQ(b.IsBlackPinned(f, r, tf, tr), exposed >= 0);
                }
                if (exposed >= 0) {
                    pinnedSomewhere = true;
                    // It may be set again for many targets, but with the same square each time,
                    // because the piece shares just one line with its king.
                    pinner = exposed;
                }
            }
            SCOPED_TRACE(placement + " piece " + std::to_string(from));
            // With 0, 0 as the last two arguments the answer is whether the piece is pinned at
            // all, so it is compared with the result over all targets tried.
            const bool walk = (p & WHITE) ? b.InternalIsWhitePinned(f, r, 0, 0)
                                          : b.InternalIsBlackPinned(f, r, 0, 0);
            ASSERT_EQ(walk, pinnedSomewhere);
            if (pinnedSomewhere) {
                // The pinner is asked for only where the reference found one. IsPinnedBy must then
                // confirm the same pair.
                ASSERT_EQ(b.GetPinningPieceOf((unsigned char)from), pinner);
                ASSERT_TRUE(b.IsPinnedBy((unsigned char)from, (unsigned char)pinner));
                ++pinsSeen;
            }
            if (p == BN) {
                ASSERT_EQ(b.IsKnightPinned<BN>((unsigned char)from), pinnedSomewhere);
            }
        }
    }
    EXPECT_GT(pinsSeen, 40);
}

struct TPinCase {
    const char* name;
    const char* placement;
    const char* square;
    const char* target;
    bool expected;
};

TEST(Pins, PinTestForAMove)
{
    // The black rook's rows show that the target matters: from e5, both e3 and the capture on e1
    // stay on the file, while a5 opens it. In the last row the bishop stands on the diagonal
    // e8-h5, but the board ends behind it, so the queen on h1 has no line through it.
    const TPinCase cases[] = {
        {"knight pinned on the file", "4r2k/8/8/8/4N3/8/8/4K3", "e4", "f6", true},
        {"a black pawn beyond the knight decides", "4r2k/8/4p3/8/4N3/8/8/4K3", "e4", "f6", false},
        {"own pawn between king and knight", "4r2k/8/8/8/4N3/8/4P3/4K3", "e4", "f6", false},
        {"no black rook or queen: no file pin", "4b2k/8/8/8/4N3/8/8/4K3", "e4", "f6", false},
        {"black rook moves along the pin", "4k3/8/8/4r3/8/8/8/K3R3", "e5", "e3", false},
        {"black rook captures the pinner", "4k3/8/8/4r3/8/8/8/K3R3", "e5", "e1", false},
        {"black rook leaves the pin", "4k3/8/8/4r3/8/8/8/K3R3", "e5", "a5", true},
        {"edge file shared with the king", "k7/8/8/b7/8/8/8/R3K3", "a5", "b6", true},
        {"edge square with nothing beyond", "4k3/8/8/7b/8/8/8/4K2Q", "h5", "g6", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        const unsigned char s = SquareOf(c.square), t = SquareOf(c.target);
        EXPECT_EQ(b.IsPinned((char)(s & 7), (char)(s >> 3), (char)(t & 7), (char)(t >> 3)),
                  c.expected);
    }

    // A piece not yet on the board: the five-argument form takes its colour from the code.
    const TChessboard b = PlacementBoard("4r2k/8/8/8/8/8/8/4K3");
    // The square e4 is empty, so the colour can come only from the code. A white knight there
    // would shield e1 from the rook on e8, while a black one has its king on h8 and is free to go
    // to f6.
    EXPECT_TRUE(b.IsPinned(4, 3, 5, 5, WN));
    EXPECT_FALSE(b.IsPinned(4, 3, 5, 5, BN));
    EXPECT_TRUE(b.InternalIsWhitePinned(4, 3, 0, 0));
}

// En passant: the captured pawn leaves the rank of the capturing pawn.
TEST(Pins, PinnedOnceASquareIsEmptied)
{
    TChessboard b = PlacementBoard("4k3/8/8/K2Pp2r/8/8/8/8");
    const TChessboard before = b;
    // The pawn takes from d5 to e6 and e5 is emptied, so the rook on h5 sees the king on a5. The
    // plain test below keeps the pawn on e5, which still blocks the rank.
    EXPECT_TRUE(b.IsWhitePinnedIfTakeOff(3, 4, 4, 5, SquareOf("e5")));
    EXPECT_FALSE(b.IsPinned(3, 4, 4, 5));
    EXPECT_FALSE(b.IsWhitePinnedIfTakeOff(3, 4, 4, 5, SquareOf("c1")));  // an empty square
    // The board is not const here, so the bytes are compared to show that both calls left the
    // piece on e5 in place.
    EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0);

    b = PlacementBoard("8/8/8/8/R2Pp2k/8/8/4K3");
    // The same with colours swapped: e4 takes on d3, d4 is emptied, and the rook on a4 sees the
    // king on h4.
    EXPECT_TRUE(b.IsBlackPinnedIfTakeOff(4, 3, 3, 2, SquareOf("d4")));
    // With the rook gone there is nothing left to pin, whatever the pawn does.
    EXPECT_FALSE(b.IsBlackPinnedIfTakeOff(4, 3, 3, 2, SquareOf("a4")));  // the pinner itself
}

TEST(Pins, PinningPieceAndPinnedBy)
{
    // Not aligned with its king, or a line that ends at the board's edge: no pinner.
    TChessboard b = PlacementBoard("4k3/8/8/8/8/2N5/8/4K3");
    // Seen from e1 the diagonal runs over d2 and c3 to b4 and a5. Both squares beyond the knight
    // are empty, so no pinner is found.
    EXPECT_EQ(b.GetPinningPieceOf(SquareOf("c3")), 255);
    b = PlacementBoard("4k3/8/8/8/8/8/8/3NK3");
    EXPECT_EQ(b.GetPinningPieceOf(SquareOf("d1")), 255);

    // IsPinnedBy asks only for clear lines, not for the candidate's kind.
    b = PlacementBoard("4k3/8/8/8/4b3/8/4N3/4K3");
    // A bishop cannot attack along a file, yet the answer is true, because only the lines are
    // looked at. Callers must know already that the candidate is a line piece of the right kind.
    EXPECT_TRUE(b.IsPinnedBy(SquareOf("e2"), SquareOf("e4")));
    EXPECT_FALSE(b.IsPinnedBy(SquareOf("e2"), SquareOf("b4")));  // not aligned
    b = PlacementBoard("4k3/8/8/8/4b3/4P3/4N3/4K3");
    EXPECT_FALSE(b.IsPinnedBy(SquareOf("e2"), SquareOf("e4")));  // e3 blocks
}

struct TSquarePairCase {
    const char* name;
    const char* placement;
    const char* piece;
    const char* pinner;
    bool expected;
};

TEST(Pins, BlackPinnedByAWhiteLinePiece)
{
    // True means that the pin costs the piece a move it would otherwise have; false does not mean
    // that it may go anywhere. The rook on d7 facing d1 gives false, though leaving the file would
    // expose d8. For pawns the position decides: on c4, pinned along the rank, the answer is true
    // while c3 is free and false once a pawn blocks it. A pawn that can take its pinner also gives
    // false.
    const TSquarePairCase cases[] = {
        {"knight between queen and king on a file", "3k4/3n4/8/8/8/8/8/3Q2K1", "d7", "d1", true},
        {"bishop on a diagonal moves along it", "7k/6b1/8/8/8/8/1Q6/K7", "g7", "b2", false},
        {"knight on a diagonal pinned by a bishop", "7k/6n1/8/8/8/8/1B6/K7", "g7", "b2", true},
        {"rook on a file moves along it", "3k4/3r4/8/8/8/8/8/3R2K1", "d7", "d1", false},
        {"pawn that captures the bishop", "8/7k/6p1/5B2/8/8/8/K7", "g6", "f5", false},
        {"pawn that can push loses the push", "8/7k/6p1/8/8/3B4/8/K7", "g6", "d3", true},
        {"pawn on its file with nothing to capture", "6k1/6p1/8/8/8/8/8/K5R1", "g7", "g1", false},
        {"pawn on its file with a capture", "6k1/6p1/5N2/8/8/8/8/K5R1", "g7", "g1", true},
        {"pawn on the rank that cannot move", "8/8/8/r7/R1p1k3/2P5/8/K7", "c4", "a4", false},
        {"pawn on the rank that can push", "8/8/8/8/R1p1k3/8/8/K7", "c4", "a4", true},
        {"a piece between pinner and pawn", "3k4/8/3n4/8/3N4/8/8/3Q2K1", "d6", "d1", false},
        {"a knight does not pin", "3k4/3n4/8/8/8/8/8/3N2K1", "d7", "d1", false},
        {"something other than the king beyond", "3b4/3n4/8/8/8/8/8/3Q2Kk", "d7", "d1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        const unsigned char s = SquareOf(c.piece), q = SquareOf(c.pinner);
        EXPECT_EQ(b.IsBlackPinnedBy((char)(s & 7), (char)(s >> 3), (char)(q & 7), (char)(q >> 3)),
                  c.expected);
    }
}

struct TAbsoluteCase {
    const char* name;
    const char* placement;
    const char* square;
    bool expected;
};

TEST(Pins, AbsolutePins)
{
    // Absolute means that the pinned piece has no move left along the line. A rook keeps moves on
    // a file but not against a bishop on b5. The pawn on e7 can push towards a rook on e1, but not
    // when the pinner stands right in front of it on e6. In the second row the queen is on d1, and
    // the diagonal from e8 through d7 holds no white piece, so there is no pin.
    const TAbsoluteCase black[] = {
        {"rook pinned on a file", "4k3/4r3/8/8/8/8/8/K3R3", "e7", false},
        {"rook pinned on a diagonal", "4k3/3r4/8/8/8/8/8/K2Q4", "d7", false},
        {"rook pinned by a bishop", "4k3/3r4/8/1B6/8/8/8/K7", "d7", true},
        {"pawn on its file can push", "4k3/4p3/8/8/8/8/8/K3R3", "e7", false},
        {"pawn on its file blocked by the pinner", "4k3/4p3/4R3/8/8/8/8/K7", "e7", true},
        {"pawn on a diagonal", "4k3/3p4/8/1B6/8/8/8/K7", "d7", true},
        {"not aligned", "4k3/8/3n4/8/8/8/8/K3R3", "d6", false},
    };
    for (const auto& c : black) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        const unsigned char s = SquareOf(c.square);
        EXPECT_EQ(b.IsBlackFigureAbsolutelyPinned((char)(s & 7), (char)(s >> 3)), c.expected);
    }

    // The kind of line decides again: on the file the bishop is stuck and the queen is not, while
    // on the diagonal the knight is stuck and the bishop can move or take on c3.
    const TAbsoluteCase white[] = {
        {"bishop pinned on a file", "k3r3/8/8/8/8/8/4B3/4K3", "e2", true},
        {"queen pinned on a file", "k3r3/8/8/8/8/8/4Q3/4K3", "e2", false},
        {"knight pinned on a diagonal", "k7/8/8/8/8/2b5/3N4/4K3", "d2", true},
        {"bishop pinned on a diagonal", "k7/8/8/8/8/2b5/3B4/4K3", "d2", false},
    };
    for (const auto& c : white) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        const unsigned char s = SquareOf(c.square);
        // Both template settings must give the same answer on these boards.
        EXPECT_EQ(b.IsWhiteFigureAbsolutelyPinned<false>((char)(s & 7), (char)(s >> 3)),
                  c.expected);
        EXPECT_EQ(b.IsWhiteFigureAbsolutelyPinned<true>((char)(s & 7), (char)(s >> 3)), c.expected);
    }
}

TEST(Pins, AbsolutelyPinnedWhiteFiguresAreAppendedOnce)
{
    // Knight d2 and bishop e2 pinned; the set keeps its squares and gains only e2.
    for (bool validList : {true, false}) {
        SCOPED_TRACE(validList ? "figure list" : "board scan");
        TChessboard b = PlacementBoard("k3r3/8/8/8/8/2b5/3NB3/4K3");
        // Clearing the flag makes the function find the figures without the stored list, so both
        // ways are tested on one position.
        b.m_bWhiteFigureSquaresValid = validList;
        TCustomSetOfSquares<23> set{};
        // The knight on d2 is pinned from c3, so the function would find it again; putting it in
        // first shows that no duplicate is added. The entry a1 is an empty square and shows that
        // earlier contents are kept.
        set.Insert(SquareOf("d2"));
        set.Insert(SquareOf("a1"));
        b.GetWhiteFiguresAbsolutelyPinned(set);
        ASSERT_EQ(set.Size(), 3);
        // Old entries keep their places, and the new square goes to the end.
        EXPECT_EQ(set[0], SquareOf("d2"));
        EXPECT_EQ(set[1], SquareOf("a1"));
        EXPECT_EQ(set[2], SquareOf("e2"));
    }
}

TEST(Pins, RookPinningPatterns)
{
    // The question is asked from the rook's square. Exactly one black piece may stand between it
    // and the king, and it must lose something by the pin: a knight does, a rook that can move
    // along the file does not. For a pawn on e7 it takes a capture, such as the knight on d6,
    // since its push stays on the file.
    const TAbsoluteCase cases[] = {
        {"rook next to the king", "4k3/4R3/8/8/8/8/8/K7", "e7", false},
        {"one knight between", "4k3/4n3/8/8/8/8/8/K3R3", "e1", true},
        {"knight and bishop between", "4k3/4n3/4b3/8/8/8/8/K3R3", "e1", false},
        {"a white piece between", "4k3/4N3/8/8/8/8/8/K3R3", "e1", false},
        {"a black rook between", "4k3/4r3/8/8/8/8/8/K3R3", "e1", false},
        {"pawn on the file without a capture", "4k3/4p3/8/8/8/8/8/K3R3", "e1", false},
        {"pawn on the file with a capture", "4k3/4p3/3N4/8/8/8/8/K3R3", "e1", true},
        {"pawn on the rank that can push", "8/8/8/8/R1p1k3/8/8/K7", "a4", true},
        {"not on a line with the king", "4k3/8/8/8/8/8/8/K2R4", "d1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        const unsigned char s = SquareOf(c.square);
        EXPECT_EQ(b.IsWhiteRookPinning((char)(s & 7), (char)(s >> 3)), c.expected);
    }
}

// A black pawn held by the no-advance mark has no push, so a pin takes a move from it only
// where it has a capture; on its file it is absolutely pinned whatever stands below it.
TEST(Pins, AHeldPawnLosesOnlyItsCapturesToAPin)
{
    struct {
        const char* name;
        const char* placement;
        const char* pawn;
        const char* pinner;
        // The columns give the answer for an ordinary pawn and for the same pawn once marked. They
        // part where the push was all the pin took away: on g6, pinned from d3, the ordinary pawn
        // loses g5 and the marked one has nothing to lose. A knight on h5 gives both a capture
        // that the pin forbids.
        bool plain, held;
    } const byPinner[] = {
        {"diagonal, free square below", "8/7k/6p1/8/8/3B4/8/K7", "g6", "d3", true, false},
        {"diagonal, a capture off the line", "8/7k/6p1/7N/8/3B4/8/K7", "g6", "d3", true, true},
        {"diagonal, the pinner taken", "8/7k/6p1/5B2/8/8/8/K7", "g6", "f5", false, false},
        {"file, a capture", "6k1/6p1/5N2/8/8/8/8/K5R1", "g7", "g1", true, true},
        {"file, nothing to take", "6k1/6p1/8/8/8/8/8/K5R1", "g7", "g1", false, false},
        {"rank, free square below", "8/8/8/8/R1p1k3/8/8/K7", "c4", "a4", true, false},
        {"rank, a capture", "8/8/8/8/R1p1k3/1N6/8/K7", "c4", "a4", true, true},
    };
    for (const auto& c : byPinner) {
        SCOPED_TRACE(c.name);
        const TChessboard plain = PlacementBoard(c.placement);
        // The marked pawn is on a board of its own, so the plain one stays available for
        // comparison.
        const TChessboard held = HoldBlackPawn(plain, c.pawn);
        const unsigned char s = SquareOf(c.pawn), q = SquareOf(c.pinner);
        const char f = (char)(s & 7), r = (char)(s >> 3), qf = (char)(q & 7), qr = (char)(q >> 3);
        EXPECT_EQ(plain.IsBlackPinnedBy(f, r, qf, qr), c.plain);
        EXPECT_EQ(held.IsBlackPinnedBy(f, r, qf, qr), c.held);
        // Where the pinner is a rook, the question is also put from the rook's side. The two
        // functions have to agree, so a change to the pawn rules in one must be made in the other.
        if (plain.m_arBoard[q] == WR) {
            EXPECT_EQ(plain.IsWhiteRookPinning(qf, qr), c.plain);
            EXPECT_EQ(held.IsWhiteRookPinning(qf, qr), c.held);
        }
    }
    const TChessboard plain = PlacementBoard("4k3/4p3/8/8/8/8/8/K3R3");
    const TChessboard held = HoldBlackPawn(plain, "e7");
    EXPECT_FALSE(plain.IsBlackFigureAbsolutelyPinned(FileChar("e7"), RankChar("e7")));
    // The push to e6 along the file was the pawn's way out. Without it the pin is absolute,
    // although no piece stands in front of the pawn.
    EXPECT_TRUE(held.IsBlackFigureAbsolutelyPinned(FileChar("e7"), RankChar("e7")));
}

TEST(Pins, WhiteKingCanUnpin)
{
    // Looking out from the king, a white piece with a black line piece of the fitting kind
    // somewhere behind it is enough. Black pieces before or after the white one do not end the
    // search: on the diagonal from a1, the knights on b2 and f6 are passed over and the queen on
    // g7 still counts behind the pawn on c3. The kind matters, as a rook on g7 cannot pin along
    // that diagonal.
    const TAbsoluteCase cases[] = {
        {"white piece with a black rook behind", "4k3/4r3/8/8/8/8/4N3/4K3", "e1", true},
        {"black pieces before the white one are passed over", "k7/8/8/8/3q4/2B5/1b6/K7", "a1",
         true},
        {"nothing behind the white piece", "k7/8/8/8/8/2B5/1b6/K7", "a1", false},
        {"whatever stands behind the white piece", "k7/6q1/5n2/8/8/2P5/1n6/K7", "a1", true},
        {"rook on a diagonal does not count", "k7/6r1/8/8/8/8/1N6/K7", "a1", false},
        {"nothing on the rays", "k7/8/8/8/8/8/8/K7", "a1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlacementBoard(c.placement).CanWhiteKingUnpinSomePiece(), c.expected);
    }
}

}  // namespace
