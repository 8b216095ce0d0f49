// The sea-snake blockade: Black's blocked pieces and the pendulum, the per-piece tests, the
// white pieces that only block, the completion of the squares and the choice of the heuristic
// by the automatic set-up.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "chess/problems/problem.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/threads/thread_info.h"
#include "search/sea_snake/sea_snake_test_board.h"
#include "search/support/mate_problem.h"

namespace {

using sea_snake_test::Sq;
using sea_snake_test::TSnakeBoard;
using TSquares = TCustomSetOfSquares<23>;

// Black's king walled in on h8 by its own bishop and the white h-pawn; the bishop swings
// between g8 and f7 (its other ways are shut by its own pawns on e6 and g6), the a-pawn has one
// step left before the white pawn stops it, and White's pawns only block.
constexpr const char* kPendulumOnG8 = "6bk/7p/4p1pP/4P1P1/p7/8/P7/1K6 w - - 0 1";

// A record of the pendulum alone: its piece, standing on pendulum square 2, and its other
// square.
TChessboard::TSeaSnakeInfo Pendulum(const char* two, const char* one, unsigned char piece)
{
    TChessboard::TSeaSnakeInfo info = TChessboard::TSeaSnakeInfo::None();
    info.m_cPendulumSquare2 = (signed char)Sq(two);
    info.m_cPendulumSquare1 = (signed char)Sq(one);
    info.m_cPendulumPiece = (signed char)piece;
    return info;
}

struct TAnalysis {
    TSquares mating{}, doomed{}, protecting{}, captures{}, freeBlack{}, recorded{}, pawnMates{};
    signed char mode = 0;
    TChessboard::TSeaSnakeInfo Run(const TChessboard& b)
    {
        return b.__AreBlackPiecesBlockedForSeaSnake(9, mating, doomed, protecting, captures, freeBlack, recorded,
                                                   pawnMates, mode);
    }
};

TEST(SeaSnakeBlockade, TheBishopConfinedToTwoSquaresIsThePendulum)
{
    TSnakeBoard b(kPendulumOnG8, 15);
    unsigned char before[sizeof(TChessboard)];
    std::memcpy(before, &b.board, sizeof before);
    TAnalysis a;
    const TChessboard::TSeaSnakeInfo info = a.Run(b.board);
    EXPECT_EQ(std::memcmp(before, &b.board, sizeof before), 0);
    EXPECT_EQ(info.m_cPendulumSquare2, Sq("g8"));
    EXPECT_EQ(info.m_cPendulumSquare1, Sq("f7"));
    EXPECT_EQ((unsigned char)info.m_cPendulumPiece, BB);
    // The recorded white pawn is the one that stops the a-pawn.
    EXPECT_TRUE(a.recorded.Contains((unsigned char)Sq("a2")));

    // Black to move is judged after Black's pass; Black in check shows no pendulum.
    TSnakeBoard blackToMove("6bk/7p/4p1pP/4P1P1/p7/8/P7/1K6 b - - 0 1", 14);
    EXPECT_EQ(TAnalysis().Run(blackToMove.board).m_cPendulumSquare2, Sq("g8"));
    TSnakeBoard inCheck("6bk/5N1p/4p1pP/4P1P1/p7/8/P7/1K6 b - - 0 1", 14);
    TAnalysis checked;
    EXPECT_EQ(checked.Run(inCheck.board).m_cPendulumSquare2, -1);
    EXPECT_EQ(checked.freeBlack.m_nCount, 0);

    // A black king with a flight square, or a second line piece with two squares, is no blockade.
    EXPECT_EQ(TAnalysis().Run(TSnakeBoard("6bk/8/4p1pP/4P1P1/p7/8/P7/1K6 w - - 0 1", 15).board).m_cPendulumSquare2, -1);
    // Without the a-pawn Black would have no move but the pendulum's: no sea snake.
    TSnakeBoard lonely("6bk/7p/4p1pP/4P1P1/8/8/8/1K6 w - - 0 1", 15);
    EXPECT_EQ(TAnalysis().Run(lonely.board).m_cPendulumSquare2, Sq("g8"));
    TChessboard::TSeaSnakeInfoEx ex = TChessboard::TSeaSnakeInfoEx::None();
    std::vector<std::pair<unsigned char, TSquares>> path;
    EXPECT_FALSE(lonely.board.ShouldUseSeaSnake(ex, path).IsSeaSnake());
}

TEST(SeaSnakeBlockade, PieceTests)
{
    // A rook in the corner between black pieces is blocked with its own square as its area.
    TSnakeBoard corner("rn5k/p7/8/8/8/8/8/K7 w - - 0 1", 15);
    TSquares area{}, mating{}, protecting{}, doomed{};
    EXPECT_EQ(corner.board.IsBlackRookBlockedEx(0, 7, area, mating, protecting, doomed), 1);
    EXPECT_EQ(area.m_nCount, 1);
    // The coarse first-step test ignores pins.
    TSnakeBoard pinned("R5rk/8/8/8/8/8/8/K7 w - - 0 1", 15);
    EXPECT_TRUE(pinned.board.CanBlockedFigureMove((signed char)Sq("g8")));
    EXPECT_FALSE(corner.board.CanBlockedFigureMove((signed char)Sq("a7")));  // a pawn is no figure
    // The only blocker: a black pawn above it on an otherwise open file; a black rook below
    // spoils it.
    TSnakeBoard file("7k/4p3/8/8/4B3/8/8/K7 w - - 0 1", 15);
    EXPECT_TRUE(file.board.IsTheOnlyBlocker(4, 3));
    TSnakeBoard rookOnFile("7k/4p3/8/8/4B3/8/4r3/K7 w - - 0 1", 15);
    EXPECT_FALSE(rookOnFile.board.IsTheOnlyBlocker(4, 3));
    // The bishop stopping a promotion stands on the eighth rank.
    TSnakeBoard promotion("4b2k/4P3/8/8/8/8/8/K7 w - - 0 1", 15);
    EXPECT_EQ(promotion.board.IsBlackBishopThatPreventsPromotionInSeaSnake((signed char)Sq("e8")), Sq("e7"));
    TSnakeBoard low("7k/4P3/5b2/8/8/8/8/K7 w - - 0 1", 15);
    EXPECT_EQ(low.board.IsBlackBishopThatPreventsPromotionInSeaSnake((signed char)Sq("f6")), 0);
    // The white king steps away only when it is nearer than asked.
    TSnakeBoard kings("7k/8/8/8/3K4/8/8/8 w - - 0 1", 15);
    EXPECT_TRUE(kings.board.MoveWhiteKingInSeaSnakeAwayFrom<1>(2, 2));
    EXPECT_EQ(kings.board.WhiteKingSquare(), Sq("d4"));
    EXPECT_TRUE(kings.board.MoveWhiteKingInSeaSnakeAwayFrom<2>(2, 2));
    EXPECT_EQ(kings.board.WhiteKingSquare(), Sq("c5"));
    TSnakeBoard cornered("7k/8/8/8/8/8/8/K7 w - - 0 1", 15);
    EXPECT_FALSE(cornered.board.MoveWhiteKingInSeaSnakeAwayFrom<2>(1, 1));
    // The triangle square for the white king is looked for only with the kings near.
    EXPECT_EQ(TSnakeBoard("7k/8/8/8/8/8/8/K7 w - - 0 1", 15).board.ShiftWhiteKingToPotentialTurnBackSquare<2>(), -1);
}

// A bishop that covers a black piece on its own square: where the bishop steps away, White
// takes that piece safely and mates in four, so those squares are closed to the bishop, and the
// capturing piece is one of White's mating pieces (its manoeuvre is what the bishop prevents).
// The bishop a5 covers the pawn b4 (Qd4xb4 after Bb6 or Bc7) and keeps no other square; the
// bishop f5 covers the pawn d3 (c2xd3 after Bg4 or Bh3) and keeps g6 and e8 besides.
TEST(SeaSnakeBlockade, TheBishopsCoveredCaptureMakesItsCapturerAMatingPiece)
{
    struct TCase {
        const char* fen;
        const char *bishop, *capturer;
        bool blocked;
    } const cases[] = {
        {"8/8/2k5/b3p3/1p1Q4/6p1/3K4/4Q3 w - - 0 1", "a5", "d4", true},
        {"4R3/8/8/3Q1b2/7k/3pK3/2P5/8 w - - 0 1", "f5", "c2", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TSnakeBoard b(c.fen, 11);
        TSquares area{}, mating{}, protecting{}, captures{}, doomed{};
        const int bishop = Sq(c.bishop);
        EXPECT_EQ(b.board.IsBlackBishopBlockedForSeaSnake((signed char)(bishop & 7), (signed char)(bishop >> 3), area,
                                                          mating, protecting, captures, doomed),
                  c.blocked);
        ASSERT_EQ(mating.m_nCount, 1);
        EXPECT_EQ(mating[0], Sq(c.capturer));
    }
}

// The rook's effective test judges the squares along its lines as real escapes and keeps the
// guards it met: a back-rank rook whose every square down its file lets White mate in two
// (Rxd8+ Re8 Rxe8#) is held to its own square and f8; a rook that gets away along its rank
// after meeting a pawn-guarded white pawn leaves the guard in the protecting set.
TEST(SeaSnakeBlockade, TheRooksEffectiveTestAsksForRealEscapes)
{
    const auto names = [](const TSquares& set) {
        std::string text;
        for (int i = 0; i < set.m_nCount; ++i)
            text += std::string(text.empty() ? "" : " ") + (char)('a' + (set[i] & 7)) + (char)('1' + (set[i] >> 3));
        return text;
    };
    {
        TSnakeBoard backRank("3br1k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1", 15);
        TSquares area{}, mating{}, protecting{}, doomed{};
        EXPECT_TRUE(backRank.board.IsBlackRookBlockedEffectivelyEx(4, 7, area, mating, protecting, doomed));
        EXPECT_EQ(names(area), "e8 f8");
        EXPECT_EQ(names(protecting), "");
    }
    {
        TSnakeBoard rank("7k/8/8/1P1r4/P7/8/8/7K w - - 0 1", 15);
        TSquares area{}, mating{}, protecting{}, doomed{};
        EXPECT_FALSE(rank.board.IsBlackRookBlockedEffectivelyEx(3, 4, area, mating, protecting, doomed));
        EXPECT_EQ(names(area), "d5");
        EXPECT_EQ(names(protecting), "a4");
    }
}

TEST(SeaSnakeBlockade, BlackPawnTest)
{
    struct TCase {
        const char* fen;
        const char* pawn;
        bool proper;
        const char* recorded;  // the white pawn recorded, or null
    } cases[] = {
        {"7k/8/8/8/4p3/4P3/8/K7 w - - 0 1", "e4", true, "e3"},    // blocked by a white pawn
        {"7k/8/8/8/4p3/4N3/8/K7 w - - 0 1", "e4", true, nullptr},  // blocked by a figure
        {"7k/8/8/8/4p3/8/8/K7 w - - 0 1", "e4", false, nullptr},   // an open file
        {"7k/8/8/8/4p3/3N4/8/K7 w - - 0 1", "e4", false, nullptr}, // a knight it can take
        // The white pawn d4 in front, tested as a black pawn there: pinned to the black king d8
        // by the rook d1, that pawn could not take the knight c3 and would be stuck on the
        // rook. So d4 does not stop e5 and is not recorded, and the walk goes on down to the
        // rook d1, which e5 could take.
        {"3k4/8/5p2/4p3/3P4/2N5/8/3R3K w - - 0 1", "e5", false, nullptr},
    };
    for (const TCase& c : cases) {
        TSnakeBoard b(c.fen, 15);
        TSquares mating{}, recorded{};
        signed char rook = 0;
        const int s = Sq(c.pawn);
        EXPECT_EQ(b.board.IsBlackPawnLocatedProperlyForSeaSnake<false>((signed char)(s & 7), (signed char)(s >> 3), mating,
                                                                      recorded, rook, -1, false),
                  c.proper)
            << c.fen;
        EXPECT_EQ(rook, -1);
        if (c.recorded) EXPECT_TRUE(recorded.Contains((unsigned char)Sq(c.recorded))) << c.fen;
        else EXPECT_EQ(recorded.m_nCount, 0) << c.fen;
    }
}

// The whole applicability test on the pendulum position: the approach square next to pendulum
// square 1, a turn-back square and the king's path between them; the node is left as it was.
TEST(SeaSnakeBlockade, ShouldUseSeaSnakeCompletesTheConfiguration)
{
    TSnakeBoard b(kPendulumOnG8, 15);
    unsigned char before[sizeof(TChessboard)];
    std::memcpy(before, &b.board, sizeof before);
    TChessboard::TSeaSnakeInfoEx ex = TChessboard::TSeaSnakeInfoEx::None();
    std::vector<std::pair<unsigned char, TSquares>> path;
    const TChessboard::TSeaSnakeInfo info = b.board.ShouldUseSeaSnake(ex, path);
    EXPECT_EQ(std::memcmp(before, &b.board, sizeof before), 0);
    ASSERT_TRUE(info.IsSeaSnake());
    EXPECT_EQ(info.m_cPendulumSquare2, Sq("g8"));
    EXPECT_EQ(info.m_cPendulumSquare1, Sq("f7"));
    ASSERT_GE(info.m_cApproachSquare, 0);
    EXPECT_EQ(KingDistance(info.m_cApproachSquare, info.m_cPendulumSquare1), 1);
    ASSERT_GE(info.m_cTurnBackSquare, 0);
    ASSERT_GT(ex.m_cPathLength, 0);
    EXPECT_EQ(ex.m_pathMap[0], info.m_cTurnBackSquare);
    EXPECT_EQ(ex.m_pathMap[ex.m_cPathLength - 1], info.m_cApproachSquare);
    EXPECT_FALSE(b.Info().m_bSeaSnakeCompletionFailed);
}

// The second pendulum square: a queen tries every rook ray before any bishop ray, a white
// piece's square can be the answer, a black piece's cannot. With no second square the
// completion gives the configuration up and leaves the map uncomputed.
TEST(SeaSnakeBlockade, HalfBlockedSecondSquareAndACompletionWithoutIt)
{
    TSquares none{};
    TSnakeBoard white("k7/8/8/8/8/8/p7/qN5K w - - 0 1", 15);
    EXPECT_EQ(white.board.GetHalfBlockedSecondSquare((signed char)Sq("a1"), none, none), Sq("b1"));
    TSnakeBoard black("k7/8/8/8/8/8/p7/qn5K w - - 0 1", 15);
    EXPECT_EQ(black.board.GetHalfBlockedSecondSquare((signed char)Sq("a1"), none, none), Sq("b2"));
    // A capture-mate square is never the answer.
    TSquares captures{};
    captures.Insert((unsigned char)Sq("b2"));
    EXPECT_EQ(black.board.GetHalfBlockedSecondSquare((signed char)Sq("a1"), none, captures), Sq("c3"));

    TSnakeBoard shut("k7/8/8/8/8/8/pp6/qn5K w - - 0 1", 15);
    EXPECT_EQ(shut.board.GetHalfBlockedSecondSquare((signed char)Sq("a1"), none, none), -1);
    TChessboard::TSeaSnakeInfo info = TChessboard::TSeaSnakeInfo::None();
    info.m_cPendulumSquare2 = (signed char)Sq("a1");
    info.m_cPendulumPiece = (signed char)BQ;
    TMapForcedDirections directions;
    const TChessboard::TSeaSnakeInfoEx ex = shut.board.FillCompleteSeaSnakeInfo<2>(info, none, none, none, none, directions);
    EXPECT_EQ(info.m_cPendulumSquare2, -1);
    EXPECT_EQ(ex.m_availability[0], TChessboard::TSeaSnakeInfoEx::NOT_COMPUTED);
    EXPECT_EQ(ex.m_cPathLength, 0);
}

// The promotion probe: a safe queen counts, one Black can take does not; with no Black move
// at all only a mate counts.
TEST(SeaSnakeBlockade, QuickMateOrPromotionProbes)
{
    EXPECT_TRUE(TSnakeBoard("k7/4P3/8/8/8/8/8/K7 w - - 0 1", 15).board.IsQuickMateOrPromo<0>());
    EXPECT_FALSE(TSnakeBoard("5k2/4P3/8/8/8/8/8/K7 w - - 0 1", 15).board.IsQuickMateOrPromo<0>());
    EXPECT_FALSE(TSnakeBoard("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 14).board.IsQuickMateOrPromoAfterAnyDefence<3>());
    EXPECT_TRUE(TSnakeBoard("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 14).board.IsQuickMateOrPromoAfterAnyDefence<3>());
    // Every king move of Black is met by a queen on the eighth rank or a mate.
    EXPECT_TRUE(TSnakeBoard("8/1P6/8/8/8/8/8/k1K5 b - - 0 1", 14).board.IsQuickMateOrPromoAfterAnyDefence<0>());
}

// The automatic set-up chooses the sea snake on the pendulum position, and the solve finds
// what the search without heuristics finds.
TEST(SeaSnakeBlockade, TheSetUpChoosesTheSeaSnakeAndTheKeysHold)
{
    TSnakeBoard b(kPendulumOnG8, 15);
    b.board.GetPositionType(0, {{10, {TMove{}}}});
    EXPECT_TRUE(b.board.m_nSpecialHeuristics & TChessboard::SH_SEASNAKE);
    EXPECT_EQ(b.Info().m_seaSnakeInfo.m_cPendulumSquare2, Sq("g8"));
    // A later set-up of a position without the pattern keeps nothing of the analysis.
    TSnakeBoard plain("7k/8/8/8/8/8/8/K5R1 w - - 0 1", 15);
    plain.Info().m_seaSnakeFreeBlackPieces.Insert((unsigned char)Sq("a8"));
    plain.Info().m_seaSnakeMatingPieces.Insert((unsigned char)Sq("a8"));
    plain.Info().m_seaSnakeReleasedPawns.Insert((unsigned char)Sq("b2"));
    plain.Info().m_cSeaSnakeTurnBackMode = 2;
    plain.Info().m_bPendulumCanCheck = true;
    plain.board.GetPositionType(0, {{10, {TMove{}}}});
    EXPECT_FALSE(plain.board.m_nSpecialHeuristics & TChessboard::SH_SEASNAKE);
    EXPECT_EQ(plain.Info().m_seaSnakeFreeBlackPieces.m_nCount, 0);
    EXPECT_EQ(plain.Info().m_seaSnakeMatingPieces.m_nCount, 0);
    EXPECT_EQ(plain.Info().m_seaSnakeReleasedPawns.m_nCount, 0);
    EXPECT_EQ(plain.Info().m_cSeaSnakeTurnBackMode, 0);  // it raises the generator's depth gate
    EXPECT_FALSE(plain.Info().m_bPendulumCanCheck);

    for (const int moves : {8, 9}) {
        TProblem with, without;
        ASSERT_TRUE(test_support::SetUpMateProblem(with, kPendulumOnG8, moves));
        ASSERT_TRUE(test_support::SetUpMateProblem(without, kPendulumOnG8, moves));
        without.m_bBruteForcePass = true;
        EXPECT_EQ(test_support::FindKeyMoves(with, moves), test_support::FindKeyMoves(without, moves)) << moves;
    }
}

// Whether a black rook bars the white king's way to the pendulum a8: the king h8, walled in by
// its pawns on the seventh rank, gets out only along the eighth rank, then by c7 and b7. The
// rook c1 covers c7 and c8. With the pendulum's other square b8 the pendulum covers the eighth
// rank from both its squares, so the king has no way with the rook or without it: the rook
// bars nothing. With a7 as the other square the pendulum covers the rank from a8 only, the
// king gets out, and only the rook's file stops it. A rook on c8 stands on the pendulum's own
// line: lifted, it opens the eighth rank to the pendulum, and the same holds.
TEST(SeaSnakeBlockade, ARookBarsTheKingsWayOnlyWhereThePendulumLeavesOne)
{
    const struct {
        const char* fen;
        const char* rook;
        const char* other;
        bool bars;
    } cases[] = {
        {"r6K/3PPPPP/8/8/8/8/8/k1r5 w - - 0 1", "c1", "b8", false},
        {"r6K/3PPPPP/8/8/8/8/8/k1r5 w - - 0 1", "c1", "a7", true},
        {"r1r4K/3PPPPP/8/8/8/8/8/k7 w - - 0 1", "c8", "b8", false},
        {"r1r4K/3PPPPP/8/8/8/8/8/k7 w - - 0 1", "c8", "a7", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rook) + " " + c.other);
        TSnakeBoard b(c.fen, 21);
        EXPECT_EQ(b.board.DoesBlackRookBlockPathForWhiteKingTo((signed char)Sq(c.rook), (signed char)Sq("a8"),
                                                                (signed char)Sq(c.other)),
                  c.bars);
    }
}

// The bishop e5 keeps the rook g7 pinned against the king h8, which has no flight square, while
// the white king b1, shut off by its own pawns on the b-file, walks up the a-file to the
// pendulum a8. With a7 as the pendulum's other square the rook covers that file from both its
// squares and the bishop opens the king no way; with b8 it covers it from a8 only, and the
// bishop keeps the way open.
TEST(SeaSnakeBlockade, TheShieldingBishopOpensNoWayThePendulumCoversFromBothSquares)
{
    const struct {
        const char* other;
        bool shields;
    } cases[] = {{"a7", false}, {"b8", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.other);
        TSnakeBoard b("rN5k/1P4rp/1P5N/1P2B3/1P6/1P6/1P6/1K6 w - - 0 1", 21);
        TChessboard::TSeaSnakeInfo info = Pendulum("a8", c.other, BR);
        std::vector<std::pair<unsigned char, TSquares>> path;
        EXPECT_EQ(b.board.CanItShieldPathToPendulumForKingInPinnedBlackRookPosType((signed char)Sq("e5"), (signed char)Sq("g7"),
                                                                                    info, path),
                  c.shields);
    }
}

// The white king's square for a pendulum White can win: the bishop b6 cannot be taken where it
// stands, but on its other square a5, where it would take the knight, the rook a1 takes it, and
// from f6 (the nearest to the king e1 of the squares with a quick mate after every black
// answer) White mates at once. The node is left as it was.
TEST(SeaSnakeBlockade, VulnerablePendulumTakesWhatStandsOnItsOtherSquare)
{
    TSnakeBoard b("7k/8/1b6/N7/8/8/8/R3K3 w - - 0 1", 15);
    TChessboard::TSeaSnakeInfo info = Pendulum("b6", "a5", BB);
    unsigned char before[sizeof(TChessboard)];
    std::memcpy(before, &b.board, sizeof before);
    EXPECT_EQ(b.board.GetPosForWhiteKingIfVulnerablePendulum(info), Sq("f6"));
    EXPECT_EQ(std::memcmp(before, &b.board, sizeof before), 0);

    // The same squares once the bishop has taken the knight: the king's squares of the rook's
    // capture on a5, found file by file from a1, so that the nearest of several equally near
    // squares is the first on the lowest file.
    TSnakeBoard taken("7k/8/8/b7/8/8/8/R3K3 w - - 0 1", 15);
    TCustomSetOfSquares<64> squares{};
    taken.board.GetWhiteKingPosForFastMateAfter(squares, TMove{(unsigned char)Sq("a1"), (unsigned char)Sq("a5"), 0, 0});
    const int expected[] = {Sq("f6"), Sq("f7"), Sq("f8"), Sq("g6"), Sq("h6")};
    ASSERT_EQ(squares.m_nCount, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(squares[i], expected[i]) << i;
}

// The approach square beside a pendulum square that Black attacks: the rook c3 swings to its
// other square d3, taking the knight there, for the test again. The square it leaves is then
// empty, so the rook c1 reaches c4 up the file: c4 stays attacked and is no approach square.
// d4, which Black does not attack and whose pendulum square d3 no other black piece defends,
// is the answer for the king on d5; from b5 the king cannot cross the c-file, which the rooks
// cover from c2 to c8, and there is none. (A knight left on c3 would shut the file and give c4
// to either king.) The other black pieces are tolerated ones, so the king's squares are judged
// by Black's attacks alone.
TEST(SeaSnakeBlockade, ApproachSquareBesideAnAttackedPendulumSquare)
{
    const struct {
        const char* fen;
        int answer;
    } cases[] = {
        {"7k/8/8/3K4/8/2rN4/8/2r5 w - - 0 1", Sq("d4")},
        {"7k/8/8/1K6/8/2rN4/8/2r5 w - - 0 1", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TSnakeBoard b(c.fen, 15);
        b.Info().m_seaSnakeFreeBlackPieces.Insert((unsigned char)Sq("c1"));
        b.Info().m_seaSnakeFreeBlackPieces.Insert((unsigned char)Sq("h8"));
        TChessboard::TSeaSnakeInfo info = Pendulum("c3", "d3", BR);
        unsigned char before[sizeof(TChessboard)];
        std::memcpy(before, &b.board, sizeof before);
        EXPECT_EQ(b.board.GetApproachableNeighbour<2>(info.m_cPendulumSquare2, info.m_cPendulumSquare1, info),
                  c.answer);
        EXPECT_EQ(std::memcmp(before, &b.board, sizeof before), 0);
    }
}

// The white king's square for a pendulum that guards a figure next to the black king: only a
// black king that has no flight square even without the white king counts. With the king h8
// walled in by its bishop g8 and the white king g6, lifting the king frees g7 and h7: no square.
// With the pawns h7 (Black's) and f6 (White's) holding those squares instead, the bishop g8 is
// guarded by no black piece but the king and attacked by the rook a8 alone, and the first
// neighbour of g8 that Black does not attack, f8, is the answer. A figure guarded by a pawn
// counts when no black piece but the king defends the pawn: the knight g6 beside the king g7,
// guarded by the pawn f7 (its front square f6 taken, no white piece on its capture squares)
// and attacked by the bishop e4 alone, gives f5; a black bishop g8 guarding f7 as well gives
// no square. The node is left as it was.
TEST(SeaSnakeBlockade, DefendingPendulumAsksForFlightSquaresWithoutTheWhiteKing)
{
    const struct {
        const char* fen;
        int answer;
    } cases[] = {
        {"R5bk/8/6K1/8/8/8/8/8 w - - 0 1", -1},
        {"R5bk/7p/5P2/8/8/8/8/6K1 w - - 0 1", Sq("f8")},
        {"R7/5pk1/5pn1/8/4B3/8/8/1K5R w - - 0 1", Sq("f5")},
        {"R5b1/5pk1/5pn1/8/4B3/8/8/1K5R w - - 0 1", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TSnakeBoard b(c.fen, 15);
        TChessboard::TSeaSnakeInfo info = TChessboard::TSeaSnakeInfo::None();
        unsigned char before[sizeof(TChessboard)];
        std::memcpy(before, &b.board, sizeof before);
        EXPECT_EQ(b.board.GetPosForWhiteKingIfDefendingPendulum(info), c.answer);
        EXPECT_EQ(std::memcmp(before, &b.board, sizeof before), 0);
    }
}

}  // namespace
