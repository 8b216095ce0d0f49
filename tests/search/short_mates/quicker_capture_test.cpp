// The quicker capture: whether White wins material within a few plies against every defence,
// Black's best immediate capture counted against the gain, and the ordering of Black's moves
// that puts the most valuable captures and checks first.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "board/support/placement_board.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::Play;
using short_mate_support::TPosition;

// Bc3xe5 wins the queen (9), but the knight on f4 takes the rook on h3 at once (5): the gain
// counts against a target of 4 and not against one of 5.
TEST(QuickerCapture, BlacksAnswerCountsAgainstTheGain)
{
    constexpr const char* fen = "6k1/8/8/4q3/5n2/2B4R/8/7K w - - 0 1";
    struct TCase {
        short target;
        unsigned char found;
    } const cases[] = {{4, 1}, {5, 0}, {9, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.target);
        TPosition p(fen, 9);
        TMove list[256];
        EXPECT_EQ((p.node.LookForQuickerCapture<0, 3, false, false>(1, c.target, 0, list, -1)), c.found);
        if (c.found) {
            EXPECT_EQ(p.Text(list[0]), "Bc3:e5");
        }
        EXPECT_EQ((p.node.LookForQuickerCapture<0, 3, false, false>(1, c.target, 0, nullptr, -1)), c.found ? 1 : 0);
    }
}

// Rg1xg5 wins the knight (3). Black can then push b2-b1=Q: the bishop on d3 takes the queen
// and the knight on d2 takes back, a promotion worth 3 - 1 = 2 to Black, which counts against
// the gain like an immediate capture.
TEST(QuickerCapture, BlacksExchangeOnThePromotionSquareCountsAgainstTheGain)
{
    constexpr const char* fen = "4k3/8/8/6n1/8/3B4/1p1n4/6RK w - - 0 1";
    TPosition premise(fen, 9);
    const TChessboard& after = Play(premise.node, "Rg1:g5");
    EXPECT_EQ(after.CanBlackPromoteSafely<true>(), 2);
    EXPECT_EQ(after.CanBlackPromoteSafely<false>(), 0);
    struct TCase {
        short target;
        unsigned char found;
    } const cases[] = {{1, 1}, {3, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.target);
        TPosition p(fen, 9);
        EXPECT_EQ((p.node.LookForQuickerCapture<0, 3, false, false>(1, c.target, 0, nullptr, -1)), c.found);
    }
}

// A pawn taken en passant leaves the board from a square its taker does not land on, and counts
// as a pawn taken wherever a capture counts.
TEST(QuickerCapture, APawnTakenEnPassantCountsAPawn)
{
    // White's gain: e5xd6 takes the pawn on d5, enough for a target of 1 and not for one of 2;
    // with two more black pawns below it on the d-file the pawn is one of a far tripled group,
    // whose capture does not count while the balance stays at 1.
    struct TCase {
        const char* what;
        const char* fen;
        short target;
        unsigned char found;
    } const gains[] = {
        {"a pawn gained", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 1, 1},
        {"not two", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 2, 0},
        {"one of a far tripled group", "4k3/8/8/3pP3/3p4/3p4/8/4K3 w - d6 0 1", 1, 0},
    };
    for (const TCase& c : gains) {
        SCOPED_TRACE(c.what);
        TPosition p(c.fen, 9);
        TMove list[256];
        EXPECT_EQ((p.node.LookForQuickerCapture<0, 3, false, false>(1, c.target, 0, list, -1)),
                  c.found);
        if (c.found) {
            EXPECT_EQ(p.Text(list[0]), "e5:d6");
        }
    }
    // Black's loss: after e2-e4 the knight on d8, pinned by the rook, falls to Ra8xd8 whatever
    // Black plays, but d4xe3 en passant takes a pawn back first: White wins 3 against every
    // other reply and only 2 against that one.
    struct TLoss {
        short target;
        unsigned char found;
    } const losses[] = {{2, 1}, {3, 0}};
    for (const TLoss& c : losses) {
        SCOPED_TRACE(c.target);
        TPosition p("R2n3k/8/8/8/3p4/8/4P3/1K6 w - - 0 1", 9);
        const TChessboard& black = Play(p.node, "e2-e4");
        EXPECT_EQ((black.LookForQuickerCapture<0, 3, false, false>(2, c.target, 0, nullptr, -1)), c.found);
    }
}

// A black pawn held by the no-advance mark is a black pawn to the far tripled group and to the
// acceptance that skips far black pawns, though the piece counts leave it out.
TEST(QuickerCapture, AHeldBlackPawnIsABlackPawn)
{
    // Ba2xd5 takes the top pawn of the d-file, the one gain White has: a pawn of a far tripled
    // group does not count while the balance stays at 1, whichever of its pawns is held.
    struct TCase {
        const char* what;
        const char* fen;
        const char* held;
        unsigned char found;
    } const tripled[] = {
        {"a doubled pair", "4k3/8/8/3p4/3p4/8/B7/4K3 w - - 0 1", nullptr, 1},
        {"a tripled group", "4k3/8/8/3p4/3p4/3p4/B7/4K3 w - - 0 1", nullptr, 0},
        {"the pawn taken held", "4k3/8/8/3p4/3p4/3p4/B7/4K3 w - - 0 1", "d5", 0},
        {"a pawn below it held", "4k3/8/8/3p4/3p4/3p4/B7/4K3 w - - 0 1", "d4", 0},
    };
    for (const TCase& c : tripled) {
        SCOPED_TRACE(c.what);
        TPosition p(c.fen, 9);
        if (c.held) p.node = HoldBlackPawn(p.node, c.held);
        EXPECT_EQ((p.node.LookForQuickerCapture<0, 3, false, false>(1, 1, 0, nullptr, -1)), c.found);
    }

    TPosition p("7k/8/8/8/3p4/8/8/3R3K w - - 0 1", 9);
    p.node = HoldBlackPawn(p.node, "d4");
    p.info.m_shQuickerCaptureDepth = p.node.m_nPliesLeft;
    EXPECT_TRUE(TChessboard::FunctionForLookForQuickerCaptureSkipFarBlackPawns(&Play(p.node, "Rd1:d4")));
}

TEST(QuickerCapture, CompletionRules)
{
    struct TCase {
        const char* what;
        const char* fen;
        unsigned char rule0, rule1;
    } const cases[] = {
        // Rxg5 takes the knight; Black keeps its bishop: only the plain rule counts it.
        {"a knight while a bishop stays", "6k1/8/8/6n1/8/8/b7/6RK w - - 0 1", 1, 0},
        // The rook takes Black's last figure.
        {"the last figure", "6k1/8/8/6n1/8/8/8/6RK w - - 0 1", 1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TPosition p(c.fen, 9);
        EXPECT_EQ((p.node.LookForQuickerCapture<0, 3, false, false>(1, 3, 0, nullptr, -1)), c.rule0);
        EXPECT_EQ((p.node.LookForQuickerCapture<1, 1, false, false>(1, 3, 0, nullptr, -1)), c.rule1);
    }
    // A mate at the last ply counts though it wins nothing.
    TPosition mate("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 9);
    EXPECT_EQ((mate.node.LookForQuickerCapture<0, 3, false, false>(1, 3, 0, nullptr, -1)), 1);
}

// Black to move: Rd8xd4 takes the queen (-9), Rb1xg1+ takes a rook with check (-7), Ng4-f2+ and
// Rd8-h8+ are quiet checks (-2); every other move is quiet (0).
TEST(QuickerCapture, BlackMovesOrderedByWhatTheyTakeAndChecks)
{
    TPosition p("k2r4/8/8/8/3Q2n1/8/6K1/1r4R1 w - - 0 1", 9);
    TChessboard& black = Play(p.node, "Kg2-h1");
    TMove moves[256];
    unsigned char n = mate_search::GenerateBlackMoves(black, moves);
    n = black.SortBlackMovesInLFQC<false>(n, moves);
    ASSERT_GE(n, 5);
    EXPECT_EQ(test_support::KeyMoveText(black, moves[0]), "Rd8:d4");
    EXPECT_EQ(moves[0].ranking, -9);
    EXPECT_EQ(test_support::KeyMoveText(black, moves[1]), "Rb1:g1");
    EXPECT_EQ(moves[1].ranking, -7);
    const std::set<std::string> checks = {test_support::KeyMoveText(black, moves[2]),
                                          test_support::KeyMoveText(black, moves[3])};
    EXPECT_EQ(checks, (std::set<std::string>{"Ng4-f2", "Rd8-h8"}));
    EXPECT_EQ(moves[2].ranking, -2);
    EXPECT_EQ(moves[3].ranking, -2);
    for (int i = 4; i < n; ++i) EXPECT_EQ(moves[i].ranking, 0);
}

// Black to move after a white waiting move. The rook on c6 is pinned against a8: every king
// move loses it to Be4xc6. Only d7-d5 shuts the diagonal; that pawn, en prise and attacking the
// bishop, gets the two plies longer second try (Bxd5, then Bxc6) when plies remain for it.
// White's h3 pawn keeps the bishop's last capture one the search makes.
TEST(QuickerCapture, AfterEveryBlackReply)
{
    struct TCase {
        const char* what;
        const char* fen;
        int plies;
        unsigned char found;
    } const cases[] = {
        {"the pinned rook falls after every king move", "k7/8/2r5/8/4B3/7P/7K/8 w - - 0 1", 5, 1},
        {"d7-d5 holds within one ply", "k7/3p4/2r5/8/4B3/7P/7K/8 w - - 0 1", 5, 0},
        {"the second try takes the pawn and then the rook", "k7/3p4/2r5/8/4B3/7P/7K/8 w - - 0 1",
         9, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TPosition p(c.fen, c.plies);
        const TChessboard& black = Play(p.node, "Kh2-h1");
        EXPECT_EQ((black.LookForQuickerCaptureAfterAnyBlackResponse<0, 3, true>(1, 2, -1)), c.found);
    }
}

// The acceptance functions judge the line below the capture search's root: a black pawn taken
// below the sixth rank, and the tracked piece taken while no pawn beside the black king moved.
TEST(QuickerCapture, AcceptanceOfTheLineBelowTheRoot)
{
    using TB = TChessboard;
    struct TCase {
        const char* what;
        const char* fen;
        std::vector<std::string> line;
        bool farPawnsSkipped;
    } const pawnCases[] = {
        {"a pawn on the fourth rank", "7k/8/8/8/3p4/8/8/3R3K w - - 0 1", {"Rd1:d4"}, true},
        {"a pawn on the sixth rank", "7k/8/3p4/8/8/8/8/3R3K w - - 0 1", {"Rd1:d6"}, false},
        {"a knight", "7k/8/8/8/3n4/8/8/3R3K w - - 0 1", {"Rd1:d4"}, false},
        {"an earlier capture in the line counts", "7k/8/3p4/8/3p4/8/8/3R3K w - - 0 1",
         {"Rd1:d4", "Kh8-g8", "Rd4:d6"}, true},
        // The pawn stood on d5, on the fifth rank, though its taker lands on d6.
        {"a pawn taken en passant", "7k/3p4/8/4P3/8/8/8/3R3K w - - 0 1", {"Rd1-c1", "d7-d5", "e5:d6"},
         true},
    };
    for (const TCase& c : pawnCases) {
        SCOPED_TRACE(c.what);
        TPosition p(c.fen, 9);
        p.info.m_shQuickerCaptureDepth = p.node.m_nPliesLeft;
        TChessboard* node = &p.node;
        for (const std::string& move : c.line) node = &Play(*node, move);
        EXPECT_EQ(TB::FunctionForLookForQuickerCaptureSkipFarBlackPawns(node), c.farPawnsSkipped);
        // The same capture made above the root is not looked at.
        p.info.m_shQuickerCaptureDepth = node->m_nPliesLeft;
        EXPECT_FALSE(TB::FunctionForLookForQuickerCaptureSkipFarBlackPawns(node));
    }

    struct TTracked {
        const char* what;
        const char* tracked;
        std::vector<std::string> line;
        bool accepted;
        const char* fen = "6k1/6pp/8/8/3n4/8/8/3R3K w - - 0 1";
    } const trackedCases[] = {
        {"the knight taken where it stands", "d4", {"Rd1:d4"}, true},
        {"the knight followed to b5", "d4", {"Rd1-b1", "Nd4-b5", "Rb1:b5"}, true},
        {"another piece taken", "g7", {"Rd1:d4"}, false},
        {"a pawn beside the king moved first", "d4", {"Kh1-g1", "g7-g6", "Rd1:d4"}, false},
        // The pawn followed to d5 is taken from d6, beside the square it stands on.
        {"a pawn taken en passant", "d7", {"Rd1-c1", "d7-d5", "e5:d6"}, true,
         "6k1/3p2pp/8/4P3/8/8/8/3R3K w - - 0 1"},
    };
    for (const TTracked& c : trackedCases) {
        SCOPED_TRACE(c.what);
        TPosition p(c.fen, 9);
        p.info.m_shQuickerCaptureDepth = p.node.m_nPliesLeft;
        p.info.m_cQuickerCaptureSquare = (uint8_t)((c.tracked[0] - 'a') + 8 * (c.tracked[1] - '1'));
        TChessboard* node = &p.node;
        for (const std::string& move : c.line) node = &Play(*node, move);
        EXPECT_EQ(TB::FunctionForLookForQuickerCaptureOfWithoutLettingAdvance(node), c.accepted);
    }

    // The knight taken at the line's first move stays taken however long the line goes on: 70
    // king moves after the capture.
    TPosition p("7k/8/8/8/3n4/8/8/3R3K w - - 0 1", 75);
    p.info.m_shQuickerCaptureDepth = p.node.m_nPliesLeft;
    p.info.m_cQuickerCaptureSquare = 27;  // d4
    TChessboard* node = &Play(p.node, "Rd1:d4");
    const char* const shuffle[] = {"Kh8-g8", "Kh1-g1", "Kg8-h8", "Kg1-h1"};
    for (int i = 0; i < 70; ++i) node = &Play(*node, shuffle[i % 4]);
    EXPECT_TRUE(TB::FunctionForLookForQuickerCaptureOfWithoutLettingAdvance(node));
}

// The quicker safe promotion: a pawn that can promote safely at once needs no first move; a rook
// guarding the promotion square is taken (Be5xh8), after which Black has no figure left.
TEST(QuickerSafePromotion, FirstMovesThatSecureThePromotion)
{
    TPosition ready("7k/2P5/8/8/8/8/8/K7 w - - 0 1", 15);
    TMove list[256];
    EXPECT_EQ((ready.node.LookForQuickerSafePromotion<true, true>(9, list, 0)), 0);
    EXPECT_EQ((ready.node.LookForQuickerSafePromotion<true, true>(9, nullptr, 0)), 1);

    // Be5xh8 is listed twice, as the capture of the promotion square's one guard and as a safe
    // capture of a figure, and each listing that reaches the promotion is appended.
    TPosition guarded("7r/2P5/8/k3B3/8/8/8/K7 w - - 0 1", 15);
    const unsigned char n = guarded.node.LookForQuickerSafePromotion<true, true>(9, list, 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(guarded.Text(list[0]), "Be5:h8");
    EXPECT_EQ(guarded.Text(list[1]), "Be5:h8");
    // One ply is not enough to take the rook and promote.
    EXPECT_EQ((guarded.node.LookForQuickerSafePromotion<true, true>(1, list, 0)), 0);
}

// White three up wins the last unit back when Black has no figure and a pawn to lose, a pawn
// held by the no-advance mark as well as a plain one: Rd1xd4 reaches four before any promotion.
TEST(QuickerSafePromotion, APawnWonBackCompletesTheLead)
{
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held);
        TPosition p("7k/8/8/8/3p4/8/8/3R3K w - - 0 1", 9);
        if (held) p.node = HoldBlackPawn(p.node, "d4");
        EXPECT_EQ((p.node.LookForQuickerSafePromotion<true, true>(3, nullptr, 3)), 1);
    }
}

// Black to move with White four up and Black's figures gone or boxed in: a check onto an empty
// square by light material against a white king with room is taken as answered, a check that
// brings Black a queen or a rook is followed. Followed, these checks leave White in check with
// no ply left for a promotion: the reply holds.
TEST(QuickerSafePromotion, QuietChecksAreNotFollowed)
{
    struct TCase {
        const char* what;
        const char* fen;
        const char* whiteMove;
        unsigned char answered;
    } const cases[] = {
        // b2-b1 uncovers the bishop on a1 against the king on e5; Black's king and bishop have
        // no other move. The new bishop and knight check quietly; the new queen and rook are
        // figures Black had not had before the reply.
        {"promotions uncovering a check", "7k/8/5N2/4K3/8/8/1p4R1/b7 w - - 0 1", "Rg2-g1", 0},
        // After d2-d4 either black pawn takes en passant with check from d3: a move onto an
        // empty square, the pawn it takes stood beside it.
        {"checks taking en passant", "7k/8/8/8/2p1p3/8/3PK3/R7 w - - 0 1", "d2-d4", 1},
        // Be5+ against the king on g3: f3, g4 and h4 are its flights; h2, behind it on the
        // bishop's diagonal, looks free only while the king stands in the way. Three flights
        // are too few: the check is followed. Black's other moves leave a7-a8 safe.
        {"a check with three flights and the square behind the king",
         "7b/P7/8/8/1R1p4/3P2KP/p4PP1/k7 w - - 0 1", "Rb4-b3", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TPosition p(c.fen, 9);
        const TChessboard& black = Play(p.node, c.whiteMove);
        EXPECT_EQ((black.LookForQuickerSafePromotion<true, true>(2, nullptr, 4)), c.answered);
    }
}

// A position that can be typed in, with the material a game allows (six white pawns on the
// seventh rank, two of White's queens promoted), whose candidates overflow a list of 255 moves:
// the black rook on h8 is the one guard of every promotion square, no white piece can take it,
// and each pawn lists again the 44 White moves that would attack it, 264 in all. The search
// keeps to the list and finds, among others, the queen promotions on a8, b8, c8, e8 and f8
// (candidates of the first pawn's share); a count that ran past the list would wrap and lose
// them.
TEST(QuickerSafePromotion, CandidatesBeyondTheListAreLeftOut)
{
    TPosition p("7r/PPPPPP2/4Q3/6Q1/kN3Q2/2R5/1B3B1N/3K3R w - - 0 1", 15);
    TMove list[256];
    const unsigned char n = p.node.LookForQuickerSafePromotion<true, true>(3, list, 0);
    std::set<std::string> found;
    for (unsigned char i = 0; i < n; ++i) found.insert(p.Text(list[i]));
    for (const char* promotion : {"a7-a8Q", "b7-b8Q", "c7-c8Q", "e7-e8Q", "f7-f8Q"}) {
        EXPECT_TRUE(found.count(promotion)) << promotion;
    }
    EXPECT_EQ((p.node.LookForQuickerSafePromotion<true, true>(3, nullptr, 0)), 1);
}

}  // namespace
