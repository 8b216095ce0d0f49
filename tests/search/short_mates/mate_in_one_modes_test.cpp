// The mate in one under the one-colour modes and the move maker's restrictions, against the
// moves as the move maker makes them: every legal White move made on a copy by the finder's
// own move maker in the node's mode, a mate where the copy's black king is in check and Black
// has no legal reply. The finder's shortcuts (the material prefilter, the flight test, the test
// of a quiet move in place) must give the same verdicts as the moves made.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/support/legal_moves.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "search/support/one_colour_mates.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::RandomPositions;
using short_mate_support::SetsUp;
using short_mate_support::TPosition;
using namespace one_colour_mates;

// Every instance of the finder against the moves made; the node must be byte for byte the same
// after every call.
void ExpectFinderAgreesWithMoveMaker(TChessboard& node, TMove* list, const std::string& where)
{
    SCOPED_TRACE(where);
    const std::set<TMove> plain = MatesAsMade<true>(node);
    unsigned char before[sizeof(TChessboard)];
    std::memcpy(before, &node, sizeof before);
    auto unchanged = [&] { return std::memcmp(before, &node, sizeof before) == 0; };
    TThreadInfo& info = node.GetThreadInfo();

    EXPECT_EQ((node.FindMoveThatMates<0, 0, true>() != 0), !plain.empty());
    EXPECT_TRUE(unchanged());
    EXPECT_EQ((node.FindMoveThatMates<-1, 0, true>() != 0), !plain.empty());
    EXPECT_TRUE(unchanged());
    info.m_quickMateMove = TMove{};
    if (node.FindMoveThatMates<1, 0, true>()) {
        EXPECT_TRUE(plain.count(Plain(info.m_quickMateMove)));
    }
    EXPECT_TRUE(unchanged());
    const unsigned char count = node.FindMoveThatMates<2, 0, true>();
    EXPECT_TRUE(unchanged());
    std::set<TMove> listed;
    for (unsigned char i = 0; i < count; ++i) listed.insert(Plain(list[i]));
    EXPECT_EQ(listed, plain);

    // The extended forms find every mate of the full move maker, and a mate they claim beyond
    // those is a move after which every answer allows a mate in one.
    const std::set<TMove> full = MatesAsMade<false>(node);
    const bool one = node.FindMoveThatMates<0, 1, true>() != 0;
    EXPECT_TRUE(unchanged());
    info.m_quickMateMove = TMove{};
    const bool oneRecorded = node.FindMoveThatMates<1, 1, true>() != 0;
    EXPECT_TRUE(unchanged());
    const TMove recorded = Plain(info.m_quickMateMove);
    const bool three = node.FindMoveThatMates<0, 3, true>() != 0;
    EXPECT_TRUE(unchanged());
    EXPECT_EQ(one, oneRecorded);
    if (!full.empty()) {
        EXPECT_TRUE(one);
        EXPECT_TRUE(three);
    }
    if (oneRecorded && !full.count(recorded)) {
        EXPECT_TRUE(MatesAfterEveryAnswer(node, recorded));
    }
    if (three && full.empty()) {
        EXPECT_TRUE(AnyMatesAfterEveryAnswer(node));
    }
}

// Positions made for the suspected paths, each under the setting named; `mates` is the move
// maker's verdict.
TEST(MateInOneModes, AgreesWithTheMoveMakerOnTheCutOffBishopAndTheRestrictedSquares)
{
    struct TCase {
        const char* name;
        const char* fen;
        TSetting setting;
        bool mates;
    } const cases[] = {
        // The cut-off bishop on g4 shields g7 from the rook on g1; lifted, Re8 mates.
        {"lifted_bishop_opens_the_guard_of_the_flight", "7k/7p/8/8/6b1/8/8/K3R1R1 w - - 0 1",
         {3, true, {}, {}, false}, true},
        {"bishop_on_the_board_shields_the_flight", "7k/7p/8/8/6b1/8/8/K3R1R1 w - - 0 1",
         {3, false, {}, {}, false}, false},
        // The cut-off bishop on h7 takes the king's last square; lifted, h7 is a flight.
        {"lifted_bishop_frees_a_flight", "6rk/6pb/8/6N1/8/8/8/6K1 w - - 0 1",
         {3, true, {}, {}, false}, false},
        {"smothered_with_the_bishop_on_the_board", "6rk/6pb/8/6N1/8/8/8/6K1 w - - 0 1",
         {3, false, {}, {}, false}, true},
        // Nf7 goes to a light square: refused in the dark-squares mode and into a wall.
        {"knight_onto_a_light_square_in_the_light_mode", "6rk/6pp/8/6N1/8/8/8/6K1 w - - 0 1",
         {1, false, {}, {}, false}, true},
        {"knight_onto_a_light_square_in_the_dark_mode", "6rk/6pp/8/6N1/8/8/8/6K1 w - - 0 1",
         {2, false, {}, {}, false}, false},
        {"knight_into_the_wall_of_the_cut_off_bishop", "6rk/6pp/8/6N1/8/8/8/6K1 w - - 0 1",
         {3, false, {53}, {}, false}, false},
        {"knight_into_the_area_of_the_cut_off_bishop", "6rk/6pp/8/6N1/8/8/8/6K1 w - - 0 1",
         {3, false, {}, {53}, false}, false},
        // Ra8 onto a light square, through the area on d8 (a rook of a promotion in the dark
        // mode, or a rook's way in the third mode).
        {"rook_onto_a_light_square_in_the_dark_mode", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
         {2, false, {}, {}, false}, false},
        {"rook_through_the_area_of_the_cut_off_bishop", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
         {3, false, {}, {24}, false}, false},
        {"rook_in_the_light_mode", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1",
         {1, false, {}, {}, false}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 3, c.setting.firstMove ? 0 : 5);
        Apply(p, p.node, c.setting);
        EXPECT_EQ(MatesAsMade<true>(p.node).empty(), !c.mates);
        ExpectFinderAgreesWithMoveMaker(p.node, p.list, c.fen);
    }
}

// Random positions with few men, a black bishop added to half of them, under every mode: at the
// root (the third mode's first move) and two plies down, where the line has a parent and a
// grandparent (so that the third mode's rule on a moved wall pawn applies), with random walls
// and areas and with the single-queen-mate heuristic.
TEST(MateInOneModes, AgreesWithTheMoveMakerOnRandomPositions)
{
    std::mt19937 random(4711);
    int asked = 0, mated = 0;
    const std::vector<std::string> fens = RandomPositions(1000, 97);
    for (size_t i = 0; i < fens.size(); ++i) {
        std::string fen = fens[i];
        if (i & 1) fen = WithBlackBishop(fen, random);
        if (!SetsUp(fen, 5)) continue;
        for (unsigned char mode = 0; mode < 4; ++mode) {
            TSetting s = RandomSetting(mode, true, random);
            // At the root.
            {
                TPosition p(fen, 3);
                Apply(p, p.node, s);
                ExpectFinderAgreesWithMoveMaker(p.node, p.list, fen + " mode " + std::to_string(mode));
                ++asked;
                mated += !MatesAsMade<true>(p.node).empty();
            }
            // Two plies down, the mode set on the root (the first move lifts the bishop in the
            // third mode) or on the node asked.
            TPosition p(fen, 5);
            const bool atRoot = random() & 1;
            if (atRoot) Apply(p, p.node, s);
            TMove first;
            TChessboard* down = TwoPliesDown(p, random, first);
            if (!down) continue;
            TChessboard& node = *down;
            if (!atRoot) Apply(p, node, s);
            ExpectFinderAgreesWithMoveMaker(node, p.list, fen + " mode " + std::to_string(mode) +
                                                              " after " + p.Text(first));
            ++asked;
            mated += !MatesAsMade<true>(node).empty();
        }
    }
    EXPECT_GT(asked, 4000);
    EXPECT_GT(mated, 50);
}

// A white line piece aimed at the black king with one white man between, sometimes of the
// wrong kind for the line or with the man a line piece of the line's own kind, and random men
// around: positions full of discovered checks. The finder without a record finds the pieces
// that can uncover a line from masks of the board; the recording finder asks every white piece
// on a line with the king one by one. Both must agree with the moves made.
TEST(MateInOneModes, DiscoveredChecksAgreeWithThePieceByPieceScanAndTheMoveMaker)
{
    std::mt19937 random(20261229);
    static const int kFile[8] = {1, -1, 1, -1, 0, 0, -1, 1}, kRank[8] = {1, 1, -1, -1, 1, -1, 0, 0};
    static const char kFront[] = "NPBRKQ", kExtra[] = "QRBNPqrbnpp";
    int asked = 0, mated = 0;
    for (int round = 0; round < 20000; ++round) {
        char board[64];
        short_mate_support::PlaceKings(board, random);
        int king = 0;
        while (board[king] != 'k') ++king;
        const int d = (int)(random() % 8);
        int line[8], length = 0;
        for (int f = (king & 7) + kFile[d], r = (king >> 3) + kRank[d];
             f >= 0 && f < 8 && r >= 0 && r < 8; f += kFile[d], r += kRank[d])
            line[length++] = r * 8 + f;
        if (length < 2) continue;
        const int back = 1 + (int)(random() % (length - 1)), front = (int)(random() % back);
        if (board[line[back]] || board[line[front]]) continue;
        const bool diagonal = d < 4, wrongKind = random() % 6 == 0;
        board[line[back]] = random() % 3 == 0 ? 'Q' : (diagonal != wrongKind ? 'B' : 'R');
        const char man = kFront[random() % 6];
        if (man == 'K') {
            // The white king itself masks the line, away from the black king.
            if (front == 0) continue;
            for (int s = 0; s < 64; ++s)
                if (board[s] == 'K') board[s] = 0;
        }
        if (man == 'P' && (line[front] < 8 || line[front] >= 56)) continue;
        board[line[front]] = man;
        const int men = (int)(random() % 9);
        for (int i = 0; i < men; ++i)
            short_mate_support::PlaceMan(board, kExtra[random() % 11], random);
        const std::string fen = PlacementText(board) + " w - - 0 1";
        if (!SetsUp(fen, 3)) continue;
        TPosition p(fen, 3);
        const bool mates = !MatesAsMade<true>(p.node).empty();
        ASSERT_EQ((p.node.FindMoveThatMates<0, 0, true>() != 0), mates) << fen;
        ASSERT_EQ((p.node.FindMoveThatMates<-1, 0, true>() != 0), mates) << fen;
        ASSERT_EQ((p.node.FindMoveThatMates<1, 0, true>() != 0), mates) << fen;
        ++asked;
        mated += mates;
    }
    EXPECT_GT(asked, 4000);
    EXPECT_GT(mated, 200);
}

// A black pawn that has just made its double step beside a white pawn on the fifth rank (the
// problem's en-passant square), White's line pieces and random men around: the captures en
// passant that uncover a line or check with the pawn. Every finder agrees with the moves made.
TEST(MateInOneModes, EnPassantMatesAgreeWithTheMoveMaker)
{
    std::mt19937 random(1229);
    static const char kExtra[] = "QRBNPqrbnpp";
    int asked = 0, enPassantMates = 0;
    for (int round = 0; round < 60000; ++round) {
        char board[64];
        short_mate_support::PlaceKings(board, random);
        const int file = (int)(random() % 8), side = file == 0 ? 1 : file == 7 ? -1 : random() % 2 ? 1 : -1;
        const int victim = 32 + file, capturer = victim + side;
        if (board[victim] || board[capturer] || board[victim + 8] || board[victim + 16]) continue;
        board[victim] = 'p';
        board[capturer] = 'P';
        // Half of the time the black king on the fifth rank beyond the victim and a white rook
        // or queen beyond the capturer: the capture opens the rank.
        if (random() % 2) {
            for (int s = 0; s < 64; ++s)
                if (board[s] == 'k') board[s] = 0;
            const int kingFile = (int)(random() % 8), rookFile = (int)(random() % 8);
            const int lo = std::min(victim, capturer) & 7, hi = std::max(victim, capturer) & 7;
            const bool kingLeft = random() % 2;
            const int k = kingLeft ? kingFile % (lo + 1) : hi + kingFile % (8 - hi);
            const int r = kingLeft ? hi + rookFile % (8 - hi) : rookFile % (lo + 1);
            if (k == lo || k == hi || r == lo || r == hi || board[32 + k] || board[32 + r]) continue;
            board[32 + k] = 'k';
            board[32 + r] = random() % 2 ? 'R' : 'Q';
            // Black men around the king take most of its squares.
            for (const int step : {-9, -8, -7, 7, 8, 9}) {
                const int q = 32 + k + step;
                if (std::abs((q & 7) - k) <= 1 && !board[q] && random() % 4) board[q] = 'p';
            }
        }
        const int men = (int)(random() % 4);
        for (int i = 0; i < men; ++i)
            short_mate_support::PlaceMan(board, kExtra[random() % 11], random);
        if (board[victim + 8] || board[victim + 16]) continue;
        const char epFile[2] = {(char)('a' + file), 0};
        const std::string fen = PlacementText(board) + " w - " + epFile + "6 0 1";
        if (!SetsUp(fen, 3)) continue;
        TPosition p(fen, 3);
        const std::set<TMove> mates = MatesAsMade<true>(p.node);
        ASSERT_EQ((p.node.FindMoveThatMates<0, 0, true>() != 0), !mates.empty()) << fen;
        ASSERT_EQ((p.node.FindMoveThatMates<-1, 0, true>() != 0), !mates.empty()) << fen;
        ASSERT_EQ((p.node.FindMoveThatMates<1, 0, true>() != 0), !mates.empty()) << fen;
        ++asked;
        for (const TMove& mate : mates) enPassantMates += mate.from == capturer && mate.to == victim + 8;
    }
    EXPECT_GT(asked, 20000);
    EXPECT_GT(enPassantMates, 30);
}

// The first move of a line in the third one-colour mode, where every White move is made: the
// third extension still serves promotions, castling, discovered checks and captures en passant
// that check with the pawn, as it serves them elsewhere. The cut-off bishop (on a1, h1 or, for
// the discovered check, on the line the king uncovers) is lifted by the move maker; none of
// these checks mates at once, and after each every defence allows a mate in one.
TEST(MateInOneModes, TheThirdExtensionServesTheFirstMoveOfTheThirdMode)
{
    struct TCase {
        const char* name;
        const char* fen;
    } const cases[] = {
        {"promotion", "6K1/P7/1p6/k7/7n/8/2Q5/7b w - - 0 1"},
        // White in check: e7:f8Q+ takes the checking queen.
        {"promotion_taking_the_checker", "5q1k/4PK2/8/8/8/8/8/b7 w - - 0 1"},
        {"castling", "3Q4/8/8/2R1N3/5k2/8/8/b3K2R w K - 0 1"},
        {"en_passant_checking_with_the_pawn", "8/4k3/2P5/3pP1N1/3Q2K1/8/8/b7 w - d6 0 1"},
        // White in check: e5:d6 takes the pawn whose double step checks.
        {"en_passant_taking_the_checker", "8/p1k5/BR6/3pP3/Q3K3/8/8/b7 w - d6 0 1"},
        // On the node's board the bishop on c2 stands between the white king and the black
        // one; lifted, a step of the white king uncovers the rook on f2.
        {"king_uncovering_a_rook", "8/6R1/8/8/7p/8/k1bK1R2/8 w - - 0 1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 3);
        Apply(p, p.node, TSetting{3, true, {}, {}, false});
        ASSERT_TRUE(MatesAsMade<false>(p.node).empty());
        ASSERT_TRUE(AnyMatesAfterEveryAnswer(p.node));
        EXPECT_EQ((p.node.FindMoveThatMates<0, 3, true>()), 1);
        TPosition single(c.fen, 1);
        Apply(single, single.node, TSetting{3, true, {}, {}, false});
        EXPECT_EQ((single.node.FindMoveThatMates<0, 3, true>()), 0);
    }
}

}  // namespace
