// Short mates: the queen-mate lookup table, the mate in one against a plain make-and-test
// oracle, the mates in two, three and four on the solver's problems, and the mates the
// registers prove without a search.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/support/legal_moves.h"
#include "board/support/placement_board.h"
#include "board/support/placement_text.h"
#include "chess/registers/global/global_register.h"
#include "chess/registers/temporary/aggregated_register.h"
#include "chess/search/short_mates/queen_mate_lookup.h"
#include "chess/search/short_mates/register_proofs.h"
#include "chess/search/short_mates/short_mates_impl.h"
#include "chess/util/options.h"
#include "registers/support/global_register_test_support.h"
#include "search/support/keyed_problems.h"
#include "search/support/mate_problem.h"
#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::PlainMatedAfterEveryDefence;
using short_mate_support::PlainMatesInOne;
using short_mate_support::PlainMatesWithin;
using short_mate_support::Play;
using short_mate_support::PlayablePositions;
using short_mate_support::TPosition;

// Asks every instance of the mate in one and compares it with the oracle; the node must be
// byte for byte the same after every call.
void ExpectMateInOneAgrees(TChessboard& node, TMove* list, const std::string& where)
{
    SCOPED_TRACE(where);
    const std::set<TMove> expected = PlainMatesInOne(node);
    unsigned char before[sizeof(TChessboard)];
    std::memcpy(before, &node, sizeof before);
    auto unchanged = [&] { return std::memcmp(before, &node, sizeof before) == 0; };

    EXPECT_EQ((node.FindMoveThatMates<0, 0, true>() != 0), !expected.empty());
    EXPECT_TRUE(unchanged());
    EXPECT_EQ((node.FindMoveThatMates<-1, 0, true>() != 0), !expected.empty());
    EXPECT_TRUE(unchanged());
    TThreadInfo& info = node.GetThreadInfo();
    info.m_quickMateMove = TMove{};
    if (node.FindMoveThatMates<1, 0, true>()) {
        EXPECT_TRUE(expected.count(info.m_quickMateMove));
    }
    EXPECT_TRUE(unchanged());
    const unsigned char count = node.FindMoveThatMates<2, 0, true>();
    EXPECT_TRUE(unchanged());
    std::set<TMove> listed;
    for (unsigned char i = 0; i < count; ++i)
        listed.insert(TMove{list[i].from, list[i].to, list[i].PromotionType(), 0});
    EXPECT_EQ(count, listed.size()) << "a mating move listed twice";
    EXPECT_EQ(listed, expected);
}

TEST(QueenMateLookup, TableMatchesItsGeometry)
{
    unsigned none = 0, aligned = 0, other = 0, length = 0, largest = 0;
    for (int k = 0; k < 64; ++k)
        for (int q = 0; q < 64; ++q) {
            const uint16_t entry = g_arMateWithQueenLookupIdx[k * 64 + q];
            const int df = std::abs((k & 7) - (q & 7)), dr = std::abs((k >> 3) - (q >> 3));
            if (df < 2 && dr < 2) {
                EXPECT_EQ(entry, QUEEN_LOOKUP_NONE);
                ++none;
                continue;
            }
            const bool onLine = df == 0 || dr == 0 || df == dr;
            EXPECT_EQ((entry & QUEEN_LOOKUP_ALIGNED) != 0, onLine) << k << " " << q;
            ++(onLine ? aligned : other);
            const unsigned offset = entry & 0x7FFF, count = g_arMateWithQueenLookup[offset];
            length = std::max(length, offset + 1 + count);
            largest = std::max(largest, count);
        }
    EXPECT_EQ(none, 484u);
    EXPECT_EQ(aligned, 1036u);
    EXPECT_EQ(other, 2576u);
    EXPECT_EQ(length, QUEEN_LOOKUP_BYTES);
    EXPECT_EQ(largest, 12u);

    auto record = [](int king, int queen) {
        const uint16_t entry = g_arMateWithQueenLookupIdx[king * 64 + queen];
        const unsigned char* r = g_arMateWithQueenLookup + (entry & 0x7FFF);
        return std::vector<int>(r, r + 1 + r[0]);
    };
    const int A1 = 0, C1 = 2, D1 = 3, E1 = 4, E8 = 60, H8 = 63;
    EXPECT_EQ(record(D1, E8), (std::vector<int>{0x06, 0x73, 0x18, 0x7B, 0x4C, 0x04, 0x67}));
    EXPECT_EQ(g_arMateWithQueenLookupIdx[D1 * 64 + E8] & QUEEN_LOOKUP_ALIGNED, 0);
    EXPECT_EQ(record(H8, A1), (std::vector<int>{0x02, 0x78, 0x47}));
    EXPECT_EQ(g_arMateWithQueenLookupIdx[H8 * 64 + A1] & QUEEN_LOOKUP_ALIGNED, QUEEN_LOOKUP_ALIGNED);
    // Aligned on the first rank: a3 and b2 each start a ray, c3 follows b2.
    EXPECT_EQ(record(C1, A1), (std::vector<int>{0x03, 0x40 + 16, 0x40 + 9, 18}));
    EXPECT_EQ(g_arMateWithQueenLookupIdx[E1 * 64 + D1], QUEEN_LOOKUP_NONE);
}

TEST(MateInOne, ListsEveryMatingMoveOnce)
{
    struct TCase {
        const char* name;
        const char* fen;
        std::set<std::string> mates;
    } const cases[] = {
        {"queen_and_rook_promotions", "k7/2P5/1K6/8/8/8/8/8 w - - 0 1", {"c7-c8Q", "c7-c8R"}},
        {"castling_and_rook_move", "4rkr1/4p1p1/8/8/8/8/8/4K2R w K - 0 1", {"0-0", "Rh1-f1"}},
        {"no_castling_right", "4rkr1/4p1p1/8/8/8/8/8/4K2R w - - 0 1", {"Rh1-f1"}},
        {"en_passant_unmasks_the_bishop", "6bk/7p/8/3pP3/8/8/8/B1K5 w - d6 0 1", {"e5:d6"}},
        {"en_passant_opens_the_file", "2rkr3/4p3/8/1NpP4/8/8/8/1K1R4 w - c6 0 1", {"d5:c6"}},
        {"smothered_in_the_middle", "6K1/8/2ppp3/2pkp3/2ppp1N1/8/8/8 w - - 0 1", {"Ng4-f6"}},
        // The king walled in by its own men, the check from a square not next to it.
        {"smothered_by_a_capture", "6rk/5ppp/8/4N3/8/8/8/K7 w - - 0 1", {"Ne5:f7"}},
        // Qc1-c8 would leave no answer, but the queen is pinned to its king.
        {"pinned_queen", "7k/6pp/8/8/8/8/8/K1Q4r w - - 0 1", {}},
        // The knight mates directly and by uncovering the rook: listed once.
        {"knight_checks_twice", "6bk/6p1/8/8/7N/8/8/K6R w - - 0 1", {"Nh4-g6"}},
        // White in check: only the capture of the checker mates.
        {"capture_of_the_checker", "k3r3/pp6/8/7Q/8/8/8/4K3 w - - 0 1", {"Qh5:e8"}},
        // The king masks the rook's rank: every step off it uncovers mate, the steps along it
        // keep it masked. In check from the pinned knight the same steps are evasions that
        // mate; the bishop's capture of the knight checks without mate.
        {"king_steps_off_the_rank", "R2K3k/6pp/8/8/8/8/8/8 w - - 0 1",
         {"Kd8-c7", "Kd8-d7", "Kd8-e7"}},
        {"king_in_check_steps_off_the_rank", "R3K2k/6np/8/8/8/8/8/B7 w - - 0 1",
         {"Ke8-d7", "Ke8-e7", "Ke8-f7"}},
        {"pawn_and_king_without_room", "8/8/8/3k4/8/2P5/8/4K3 w - - 0 1", {}},
        // The king's last free squares are taken by the mating move itself: the pawn that
        // uncovers the bishop now guards f8; the knight's check guards f7; the rook guards
        // f8 and, through the king, h8.
        {"uncovering_pawn_guards_the_flight", "6kb/6pp/4P3/8/8/8/B7/K7 w - - 0 1", {"e6-e7"}},
        {"checking_knight_guards_the_flight", "3rkb2/3pr3/8/1N6/8/8/8/7K w - - 0 1", {"Nb5-d6"}},
        {"back_rank", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", {"Ra1-a8"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 1);
        const unsigned char count = p.node.FindMoveThatMates<2, 0, true>();
        std::set<std::string> listed;
        for (unsigned char i = 0; i < count; ++i) listed.insert(p.Text(p.list[i]));
        EXPECT_EQ(count, c.mates.size());
        EXPECT_EQ(listed, c.mates);
        ExpectMateInOneAgrees(p.node, p.list, c.fen);
    }
}

// The oracle over a few thousand random positions, then over every White node of small trees
// with castling, en passant and promotions, where the nodes have parents.
TEST(MateInOne, AgreesWithThePlainMateInOne)
{
    int positions = 0, withMate = 0;
    for (const std::string& fen : PlayablePositions(5000, 2211, 1)) {
        TPosition p(fen, 1);
        ++positions;
        withMate += !PlainMatesInOne(p.node).empty();
        ExpectMateInOneAgrees(p.node, p.list, fen);
    }
    EXPECT_GT(positions, 3000);
    EXPECT_GT(withMate, 50);

    const char* trees[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1",
        "r3k2r/1b4P1/8/8/8/8/1B4p1/R3K2R w KQkq - 0 1",
    };
    for (const char* fen : trees) {
        TPosition p(fen, 5);
        TChessboard* stack = p.node.m_pStack->m_pBoards;
        TMove first[256], second[256];
        const int n1 = LegalMoves(p.node, first);
        for (int i = 0; i < n1; ++i) {
            TChessboard& after = stack[p.node.m_nPliesLeft];
            after = p.node;
            after.m_pParent = &p.node;
            TMove m1 = first[i];
            ASSERT_TRUE((after.MakeWhiteMove<1, false, false>(m1)));
            const int n2 = LegalMoves(after, second);
            for (int j = 0; j < n2; ++j) {
                TChessboard& white = stack[after.m_nPliesLeft];
                white = after;
                white.m_pParent = &after;
                TMove m2 = second[j];
                ASSERT_EQ((white.MakeBlackMove<1, false, false>(m2, false)), 1);
                ExpectMateInOneAgrees(white, p.list, std::string(fen) + " after " +
                                                        p.Text(first[i]));
            }
        }
    }
}

// The white figure list keeps the square of a captured last piece in its slot, and the white
// piece that retakes there then moves: the tests on the board must move that piece's own slot,
// as the move maker does, not the dead piece's. The queen on the stale knight slot mates. The
// bishop on the stale rook slot guards d7 from f5 but not after Bf5-g6+, which is no mate.
TEST(MateInOne, AgreesWhenAFigureSlotOutlivesItsPiece)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* moves[4];
        int deadCount, deadSlot, liveSlot, square;
        bool mates;
    } const cases[] = {
        {"queen_on_the_stale_knight_slot", "7k/p5pp/8/8/r2N4/8/8/1K1Q4 w - - 0 1",
         {"Qd1-d2", "Ra4:d4", "Qd2:d4", "a7-a6"}, TChessboard::PC_WN, TChessboard::WFS_KNIGHT,
         TChessboard::WFS_QUEEN, 27, true},
        {"bishop_on_the_stale_rook_slot", "3rkb2/p3p3/4p3/6N1/8/3B4/8/5R1K w - - 0 1",
         {"Rf1-f5", "e6:f5", "Bd3:f5", "a7-a6"}, TChessboard::PC_WR, TChessboard::WFS_ROOK,
         TChessboard::WFS_BISHOP, 37, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 5);
        TChessboard* node = &p.node;
        for (const char* move : c.moves) node = &Play(*node, move);
        ASSERT_TRUE(node->m_bWhiteFigureSquaresValid);
        ASSERT_EQ(node->m_arPieceCount[c.deadCount], 0);
        ASSERT_EQ(node->m_arWhiteFigureSquares[c.deadSlot], c.square);
        ASSERT_EQ(node->m_arWhiteFigureSquares[c.liveSlot], c.square);
        EXPECT_EQ(PlainMatesInOne(*node).empty(), !c.mates);
        ExpectMateInOneAgrees(*node, p.list, c.fen);
    }
}

// The mates in two of the solver's problems: the recording instance leaves the key in the
// mating-move slot; a position without a mate in two stores its verdict.
TEST(MateInTwo, LeavesTheKeyInTheSlot)
{
    struct TCase {
        const char* fen;
        const char* key;  // null: no mate in two
    } const cases[] = {
        {"8/3K4/k7/3p4/8/8/1Q6/8 w - - 0 1", "Kd7-c6"},
        {"7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", "Rc3-c8"},
        {"8/k1P5/2K5/8/8/8/8/8 w - - 0 1", "c7-c8R"},
        {"8/8/8/8/2k5/8/8/R6K w - - 0 1", nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 3, 7);
        p.info.m_quickMateMove = TMove{};
        const unsigned char r = p.node.__FindMoveThatMatesInTwoMoves<1, 0, 0, false>();
        EXPECT_EQ(r, c.key ? 1 : 0);
        if (c.key) {
            EXPECT_EQ(p.Text(p.info.m_quickMateMove), c.key);
        }
        EXPECT_EQ((p.node.__FindMoveThatMatesInTwoMoves<-1, 0, 0, false>()), r);
        // The verdict is in the register for three plies.
        TChessboard& n = p.node;
        const char stored = p.problem.m_tempRegister.TTemporaryChessboardRegister<false>::IsMate(
            3, n.m_arBoard, TRegisterCombinedMap::GetHash(n.m_arBoard));
        EXPECT_EQ(stored, c.key ? 1 : 0);
    }
}

TEST(MateInThreeAndFour, SolverProblems)
{
    struct TCase {
        const char* fen;
        int moves;
        bool three, four;
    } const cases[] = {
        {"8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 3, true, true},
        {"8/8/8/8/8/8/k7/2K2R2 w - - 0 1", 3, true, true},
        {"8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 4, false, true},
        {"8/8/8/8/2k5/8/8/R6K w - - 0 1", 4, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition three(c.fen, 5, 2 * c.moves - 1);
        EXPECT_EQ(three.node.FindMoveThatMatesInThreeMoves<false>(), c.three);
        EXPECT_EQ(three.node.FindMoveThatMatesInThreeMoves<true>(), c.three);
        TPosition four(c.fen, 7);
        EXPECT_EQ((four.node.FindMoveThatMatesInFourMoves<false, false>()), c.four);
        EXPECT_EQ((four.node.FindMoveThatMatesInFourMoves<false, true>()), c.four);
        // A second ask is answered by the register (the task is long enough to look it up).
        TPosition again(c.fen, 7, 11);
        EXPECT_EQ((again.node.FindMoveThatMatesInFourMoves<false, false>()), c.four);
        EXPECT_EQ((again.node.FindMoveThatMatesInFourMoves<false, false>()), c.four);
        EXPECT_EQ((signed char)(again.node.IsMateByTempReg<false, 0, true, false>(7)), c.four ? 1 : 0);
    }
}

// The register-proven move search on short mates alone: no answer needs the register when
// every black answer allows a mate in two.
TEST(RegisterMates, ShortMatesProveTheKey)
{
    const char* fen = "8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1";  // #3, Kc3-b3
    TPosition p(fen, 5, 11);
    // Mates in one after Black's answers do not prove any move, and the register is empty.
    EXPECT_TRUE((p.node.FindMoveThatMatesByTempReg<true, 1, false, false, false, false>(
                     nullptr, nullptr, 0))
                    .IsNull());
    // Mates in two after every answer prove the key, and fill the register on the way.
    const TMove move = p.node.FindMoveThatMatesByTempReg<true, 2, false, false, false, false>(
        nullptr, nullptr, 0);
    EXPECT_EQ(p.Text(move), "Kc3-b3");
    // Now the register's answers alone prove it, with the length of the mate.
    EXPECT_EQ(p.Text(p.node.FindMoveThatMatesByTempReg<true, 1, false, false, false, false>(
                  nullptr, nullptr, 0)),
              "Kc3-b3");
    unsigned char count = 0;
    const TChessboard::TMoveWithDepth best =
        p.node.FindMoveThatMatesByTempReg<true, 2, false, true, false, false>(p.list, &count, 0);
    EXPECT_EQ(p.Text(best.move), "Kc3-b3");
    EXPECT_EQ(count, 1);
    EXPECT_EQ(best.depth, 5);
    // The node itself is not known as a mate, so the form that asks first finds nothing.
    EXPECT_TRUE((p.node.FindMoveThatMatesByTempReg<false, 1, true, true, false, false>(
                     nullptr, nullptr, 0))
                    .move.IsNull());

    // A task shorter than ten plies is never asked.
    TPosition shortTask(fen, 5);
    const TChessboard::TMoveWithDepth none =
        shortTask.node.FindMoveThatMatesByTempReg<true, 2, false, true, false, false>(nullptr, nullptr, 0);
    EXPECT_TRUE(none.move.IsNull());
    EXPECT_EQ(none.depth, 0xFFFF);
}

// Stores every black answer after White's `text` as mated within `stored` plies; the
// positions after the answers have two plies fewer than the node.
void StoreAnswersMated(TPosition& p, const char* text, uint16_t stored)
{
    TMove moves[256];
    const int count = LegalMoves(p.node, moves);
    TMove move{};
    for (int i = 0; i < count; ++i)
        if (p.Text(moves[i]) == text) move = moves[i];
    ASSERT_FALSE(move.IsNull()) << text;
    TChessboard child = p.node;
    child.m_pParent = &p.node;
    ASSERT_TRUE((child.MakeWhiteMove<1, false, false>(move)));
    TMove answers[256];
    const int n = LegalMoves(child, answers);
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; ++i) {
        TChessboard after = child;
        after.m_pParent = &child;
        ASSERT_GT((after.MakeBlackMove<1, false, false>(answers[i], false)), 0);
        ASSERT_EQ(after.m_nPliesLeft, p.node.m_nPliesLeft - 2);
        ASSERT_TRUE((after.InsertMate<0, false>(stored)));
    }
}

// A generated king-and-rook register proves the mate in four of Ra4-f4 (a published
// problem): every answer leaves a mate in three, five plies, and the key is scored at the true
// seven plies, not two longer.
TEST(RegisterMates, GlobalRegisterLengthIsTheMatesOwn)
{
    test_support::TRegisterWorkDir dir;
    {
        TProblem maker;
        TGlobalRegister reg(test_support::TypeCode("R"));
        ASSERT_EQ(reg.GenerateLevels(maker, 2, nullptr, false), 1);
    }
    TPosition p("8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 13, 13);
    const TChessboard::TMoveWithDepth best =
        p.node.FindMoveThatMatesByTempReg<true, 1, false, true, true, false>(nullptr, nullptr, 0);
    EXPECT_EQ(p.Text(best.move), "Ra4-f4");
    EXPECT_EQ(best.depth, 7);
    TChessboard& afterKey = Play(p.node, "Ra4-f4");
    EXPECT_EQ((afterKey.IsMateByRegistersAfterAllBlackAnswers<1, false, false, true, false, true>(0)), 5);
}

// After a white move the positions behind Black's answers are judged by the plies left there,
// two fewer than the node's: an answer stored as a mate within the node's own plies proves
// nothing, one stored within the plies left after the answer proves the move.
TEST(RegisterMates, AnswersAreJudgedTwoPliesDeeper)
{
    const char* fen = "8/8/8/3k4/8/8/8/R5K1 w - - 0 1";  // no mate within seven plies
    for (const uint16_t stored : {7, 5}) {
        SCOPED_TRACE(stored);
        TPosition p(fen, 7, 11);
        StoreAnswersMated(p, "Ra1-a5", stored);
        const TMove found = p.node.FindMoveThatMatesByTempReg<true, 1, false, false, false, false>(
            nullptr, nullptr, 0);
        if (stored == 7)
            EXPECT_TRUE(found.IsNull()) << p.Text(found);
        else
            EXPECT_EQ(p.Text(found), "Ra1-a5");
    }
}

// Two white moves proven by the register, one mate shorter than the other: the form with the
// mate length returns the shorter move with its own length, whichever comes first in the
// generated list and whether or not the proven moves are listed.
TEST(RegisterMates, TheShortestProvenMoveComesWithItsOwnLength)
{
    const char* fen = "8/8/8/3k4/8/8/8/R5K1 w - - 0 1";
    struct TCase {
        uint16_t a5, d1;  // plies stored behind Ra1-a5 and behind Ra1-d1
        const char* shorter;
    } const cases[] = {{5, 3, "Ra1-d1"}, {3, 5, "Ra1-a5"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.shorter);
        TPosition p(fen, 7, 11);
        StoreAnswersMated(p, "Ra1-a5", c.a5);
        StoreAnswersMated(p, "Ra1-d1", c.d1);
        unsigned char count = 0;
        const TChessboard::TMoveWithDepth listed =
            p.node.FindMoveThatMatesByTempReg<true, 1, true, true, false, false>(p.list, &count, 0);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(p.Text(listed.move), c.shorter);
        EXPECT_EQ(listed.depth, 5);
        const TChessboard::TMoveWithDepth alone =
            p.node.FindMoveThatMatesByTempReg<true, 1, true, true, false, false>(nullptr, nullptr, 0);
        EXPECT_EQ(p.Text(alone.move), c.shorter);
        EXPECT_EQ(alone.depth, 5);
    }
}

// Of several moves that mate at once, the form with the mate length keeps the last one found,
// with or without the list of proven moves: Ra1-a8 and Rb1-b8 both mate, the rook on a1 is
// asked first, and nothing else is proven by an empty register.
TEST(RegisterMates, TheLastOfSeveralMatesAtOnceIsKept)
{
    TPosition p("7k/8/6K1/8/8/8/8/RR6 w - - 0 1", 7, 11);
    unsigned char count = 0;
    const TChessboard::TMoveWithDepth listed =
        p.node.FindMoveThatMatesByTempReg<true, 0, false, true, false, false>(p.list, &count, 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(p.Text(p.list[0]), "Ra1-a8");
    EXPECT_EQ(p.Text(listed.move), "Rb1-b8");
    EXPECT_EQ(listed.depth, 1);
    const TChessboard::TMoveWithDepth alone =
        p.node.FindMoveThatMatesByTempReg<true, 0, false, true, false, false>(nullptr, nullptr, 0);
    EXPECT_EQ(p.Text(alone.move), "Rb1-b8");
    EXPECT_EQ(alone.depth, 1);
}

// The sweep that asks only for a proof ends at the first answer left open: on every node it
// must prove exactly what the full sweep proves, with the same length, and the register-proven
// move search that uses it must pick the move the full sweep picks. The register is filled
// first by the level-2 search, whose mates in two store mates and refutations, so the nodes
// below hold proven, open and refuted answers in every order.
TEST(RegisterMates, ProofSweepProvesWhatTheFullSweepProves)
{
    std::vector<std::string> fens;
    for (const test_support::TKeyedProblem& c : test_support::KeyedProblems())
        if (c.moves >= 2 && c.moves <= 4) fens.push_back(c.fen);
    for (const std::string& fen : PlayablePositions(160, 4127, 5)) fens.push_back(fen);
    int nodes = 0, proven = 0, open = 0, refuted = 0, moves = 0, provenMoves = 0;
    auto compare = [&](const TChessboard& black) {
        ++nodes;
        const int16_t full = black.IsMateByRegistersAfterAllBlackAnswers<1, true, false, false, false, false>(0);
        proven += full > 0;
        open += full == -1;
        refuted += full == 0;
        const int16_t proof = short_mates::ProvenByRegistersAfterAllBlackAnswers<1, true, false, false, false>(black, 0);
        EXPECT_EQ(proof > 0 ? proof : 0, full > 0 ? full : 0);
        EXPECT_GE(proof, -1);
        const int16_t fullLength = black.IsMateByRegistersAfterAllBlackAnswers<1, false, true, true, false, false>(0);
        const int16_t proofLength = short_mates::ProvenByRegistersAfterAllBlackAnswers<1, false, true, true, false>(black, 0);
        EXPECT_EQ(proofLength > 0 ? proofLength : 0, fullLength > 0 ? fullLength : 0);
        const int16_t plain = black.IsMateByRegistersAfterAllBlackAnswers<0, false, false, false, false, false>(0);
        const int16_t plainProof = short_mates::ProvenByRegistersAfterAllBlackAnswers<0, false, false, false, false>(black, 0);
        EXPECT_EQ(plainProof > 0, plain > 0);
    };
    // The first white move the full sweep proves, as the register-proven move search picks it.
    auto firstProven = [](const TChessboard& white) {
        TMove list[256];
        const int n = LegalMoves(white, list);
        for (int i = 0; i < n; ++i) {
            TChessboard child = white;
            child.m_pParent = const_cast<TChessboard*>(&white);
            TMove move = list[i];
            if (!child.MakeWhiteMove<0, false, false>(move)) continue;
            if (child.m_chBlackKingChecker != NO_SQUARE && !child.FindOneValidMove4BlackWhenChecked())
                return list[i];
            if (child.IsMateByRegistersAfterAllBlackAnswers<1, false, false, false, false, false>(
                    (uint16_t)(white.m_nPliesLeft - 2)) > 0)
                return list[i];
        }
        return TMove{0, 0, 0, 0};
    };
    // The move made in the node's child slot of the stack, as the search makes it; null when
    // the move maker refuses it (its search rules refuse some legal moves).
    auto play = [](TChessboard& node, TMove move) -> TChessboard* {
        TChessboard& child = node.m_pStack->m_pBoards[node.m_nPliesLeft];
        child = node;
        child.m_pParent = &node;
        const bool made = node.IsWhiteToMove() ? child.MakeWhiteMove<0, false, false>(move)
                                               : child.MakeBlackMove<0, false, false>(move, false) > 0;
        return made ? &child : nullptr;
    };
    for (const std::string& fen : fens) {
        SCOPED_TRACE(fen);
        TPosition p(fen, 7, 11);
        p.node.FindMoveThatMatesByTempReg<true, 2, false, true, false, false>(nullptr, nullptr, 0);
        TMove whites[256];
        const int nw = LegalMoves(p.node, whites);
        for (int i = 0; i < nw; ++i) {
            TChessboard* black = play(p.node, whites[i]);
            if (!black) continue;
            compare(*black);
            TMove blacks[256];
            const int nb = LegalMoves(*black, blacks);
            for (int j = 0; j < nb && j < 6; ++j) {
                TChessboard* white = play(*black, blacks[j]);
                if (!white) continue;
                const TMove expected = firstProven(*white);
                const TMove found =
                    white->FindMoveThatMatesByTempReg<true, 1, false, false, false, false>(nullptr, nullptr, 0);
                ++moves;
                provenMoves += !found.IsNull();
                EXPECT_EQ(found.from, expected.from);
                EXPECT_EQ(found.to, expected.to);
                TMove replies[256];
                const int nr = LegalMoves(*white, replies);
                for (int k = 0; k < nr && k < 4; ++k)
                    if (TChessboard* next = play(*white, replies[k])) compare(*next);
            }
        }
    }
    EXPECT_GT(proven, 50);
    EXPECT_GT(open, 50);
    EXPECT_GT(refuted, 50);
    EXPECT_GT(moves, 500);
    EXPECT_GT(provenMoves, 50);
}

TEST(RegisterMates, BlackWithoutAnswers)
{
    struct TCase {
        const char* fen;
        int16_t result;
    } const cases[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 1},  // mated
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},  // stalemated
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TProblem problem;
        TChessboard& node = *problem.GetChessboard();
        node.m_nPliesLeft = node.m_nTaskPlies = 10;
        ASSERT_TRUE(node.FromFEN(c.fen, nullptr, nullptr, false));
        node.m_pProblem = &problem;
        node.FillKingInfo<true, false>(false);
        EXPECT_EQ((node.IsMateByRegistersAfterAllBlackAnswers<0, false, false, false, false, false>(0)),
                  c.result);
        EXPECT_EQ((node.IsMateByRegistersAfterAllBlackAnswers<2, false, false, true, false, false>(0)),
                  c.result);
    }
}

// The node counter of the problem being solved, read when a key move is reported.
TProblem* s_pCounted = nullptr;
std::vector<uint64_t> s_nodesAtReport;

void NoteNodesAtReport(TMove, const char*, int32_t, const wchar_t*)
{
    s_nodesAtReport.push_back(s_pCounted->m_nNodesTotal.load());
}

// The quick pass proves the keys of mates in two to four by the short mates alone: each key
// is reported before the full search has counted a node, while a solve that starts with the
// full search counts nodes before its first key. Both find the same keys.
TEST(MateSearchRoot, QuickPassSettlesShortMatesWithoutNodes)
{
    for (const test_support::TKeyedProblem& c : test_support::KeyedProblems()) {
        if (c.moves < 2 || c.keys.empty()) continue;
        SCOPED_TRACE(c.name);
        for (int quick = 0; quick < 2; ++quick) {
            TProblem problem;
            ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, c.moves));
            TChessboard& root = *problem.GetChessboard();
            const int plies = 2 * c.moves - 1;
            root.PrepareFindMate(plies, false, nullptr);
            problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
            problem.m_pfnPartialSolutionCallback = NoteNodesAtReport;
            s_pCounted = &problem;
            s_nodesAtReport.clear();
            const TChessboard position = root;
            // Clearing the register at entry makes the root start with the full search.
            g_bClearRegisterOnStartSolving = !quick;
            TMoves<TMove> solutions;
            root.FindMate<false>(plies, &solutions, false, false, true, false, false, 1);
            g_bClearRegisterOnStartSolving = false;
            std::set<std::string> keys;
            for (const TMove& move : solutions) keys.insert(test_support::KeyMoveText(position, move));
            EXPECT_EQ(keys, c.keys);
            ASSERT_EQ(s_nodesAtReport.size(), c.keys.size());
            if (quick)
                EXPECT_EQ(s_nodesAtReport.back(), 0u);
            else
                EXPECT_GT(s_nodesAtReport.front(), 0u);
        }
    }
}

// The plain mate in two against the plain search over every legal move on random positions:
// a black reply it misses shows as a false mate.
TEST(MateInTwo, AgreesWithThePlainSearch)
{
    int positions = 0, mates = 0;
    for (const std::string& fen : PlayablePositions(700, 7311, 3)) {
        SCOPED_TRACE(fen);
        ++positions;
        TPosition p(fen, 3);
        const bool expected = PlainMatesWithin(p.node, 2);
        mates += expected;
        EXPECT_EQ((p.node.__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0), expected);
    }
    EXPECT_GT(positions, 400);
    EXPECT_GT(mates, 20);
}

// The mate in two with other first moves or a forcing second move, over random positions:
// the restricted candidate sets find only mates in two, the forcing second moves find every
// mate in two and otherwise only mates in three; the extended forms find some the plain one
// does not.
TEST(MateInTwo, VariantsStayWithinTheirHorizon)
{
    int positions = 0, beyondTwo = 0, restricted = 0;
    for (const std::string& fen : PlayablePositions(700, 5150, 5)) {
        SCOPED_TRACE(fen);
        ++positions;
        TPosition p(fen, 5);
        unsigned char before[sizeof(TChessboard)];
        std::memcpy(before, &p.node, sizeof before);
        const bool plain = p.node.__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0;
        const bool restrictedSets[] = {
            p.node.__FindMoveThatMatesInTwoMoves<0, 1, 0, false>() != 0,
            p.node.__FindMoveThatMatesInTwoMoves<0, 2, 0, false>() != 0,
            p.node.__FindMoveThatMatesInTwoMoves<0, -1, 0, false>() != 0,
            p.node.__FindMoveThatMatesInTwoMoves<0, -2, 0, false>() != 0,
        };
        for (bool r : restrictedSets) {
            if (r) {
                EXPECT_TRUE(plain);
            }
            restricted += r;
        }
        const bool forcing[] = {
            p.node.__FindMoveThatMatesInTwoMoves<0, 0, 1, false>() != 0,
            p.node.__FindMoveThatMatesInTwoMoves<0, 0, 2, false>() != 0,
        };
        // The form that follows interjections finds every mate in two; without a watched
        // blocked figure the tolerant forms are the plain ones.
        if (plain) {
            EXPECT_NE((p.node.__FindMoveThatMatesInTwoMoves<0, 0, 3, false>()), 0);
        }
        bool partial = false;
        EXPECT_EQ((p.node.FindMoveThatMatesInTwoMovesWrapper<0, 0, 128>(partial, -1)), plain);
        EXPECT_FALSE(partial);
        EXPECT_EQ(std::memcmp(before, &p.node, sizeof before), 0);
        for (bool f : forcing) {
            if (plain) {
                EXPECT_TRUE(f);
            }
            if (f && !plain) {
                ++beyondTwo;
                EXPECT_TRUE(PlainMatesWithin(p.node, 3));
            }
        }
    }
    EXPECT_GT(positions, 400);
    EXPECT_GT(restricted, 20);
    EXPECT_GT(beyondTwo, 3);
}

// The node after White's move and Black's reply from the position, built in the stack slots
// as the search builds them.
TChessboard& AfterWhiteAndBlack(TPosition& p, const char* white, const char* whiteTo,
                                const char* black, const char* blackTo)
{
    TChessboard* stack = p.node.m_pStack->m_pBoards;
    TChessboard& afterWhite = stack[p.node.m_nPliesLeft];
    afterWhite = p.node;
    afterWhite.m_pParent = &p.node;
    TMove first{Sq(white), Sq(whiteTo), 0, 0};
    EXPECT_TRUE((afterWhite.MakeWhiteMove<1, false, false>(first)));
    TChessboard& afterBlack = stack[afterWhite.m_nPliesLeft];
    afterBlack = afterWhite;
    afterBlack.m_pParent = &afterWhite;
    TMove reply{Sq(black), Sq(blackTo), 0, 0};
    EXPECT_EQ((afterBlack.MakeBlackMove<1, false, false>(reply, false)), 1);
    return afterBlack;
}

// A safe capture of the black piece that has just moved is listed when, with Black passing,
// White then mates at once, also when that piece gave check: after the capture and the pass
// White is out of check. (The pass kept the node's check, so the mate in one was asked as if
// White's own rook on the checker's square still gave check, and Qb8 was never tried.)
TEST(SafeCaptures, OfACheckingPieceAreListedWhenAPassWouldLetWhiteMate)
{
    TPosition p("1b5k/6pp/8/8/8/K7/7P/1Q1R4 w - - 0 1", 5);
    TChessboard& black = AfterWhiteAndBlack(p, "h2", "h3", "b8", "d6");
    ASSERT_EQ(black.m_chWhiteKingChecker, Sq("d6"));
    TMove captures[32];
    ASSERT_EQ(black.AppendSafeCapturesOfLastMovingPiece<true>(captures), 1);
    EXPECT_EQ(captures[0].from, Sq("d1"));
    EXPECT_EQ(captures[0].to, Sq("d6"));
}

// The captures are those of the safe capturers, each taken once: a pawn taking on the eighth
// rank becomes a queen and nothing else (a queen that gives check is no capture of this list,
// even where a knight would have mated after the pass as well), a pawn beside a pawn that has
// just made its double step takes en passant. After every capture Black's pass lets Rh7 or
// Ra8 mate.
TEST(SafeCaptures, APawnTakesAsAQueenOrEnPassant)
{
    struct TCase {
        const char* fen;
        const char* white[2];
        const char* black[2];
        std::vector<std::string> expected;  // from, to and promotion letter (or '-')
    };
    const TCase cases[] = {
        {"8/1P2R3/8/8/4N3/r2P4/5K2/7k w - - 0 1", {"d3", "d4"}, {"a3", "a8"}, {"b7a8Q"}},
        {"8/1P2R3/8/8/8/r2P4/5K2/7k w - - 0 1", {"d3", "d4"}, {"a3", "a8"}, {}},
        {"7k/4p3/6K1/3P4/8/8/1P6/R7 w - - 0 1", {"b2", "b3"}, {"e7", "e5"}, {"d5e6-"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 5);
        TChessboard& black = AfterWhiteAndBlack(p, c.white[0], c.white[1], c.black[0], c.black[1]);
        TMove captures[32];
        const unsigned char n = black.AppendSafeCapturesOfLastMovingPiece<true>(captures);
        std::vector<std::string> listed;
        for (unsigned char i = 0; i < n; ++i) {
            const unsigned char promotion = captures[i].PromotionType();
            listed.push_back(SquareName(captures[i].from) + SquareName(captures[i].to) +
                             (promotion == PT_QUEEN ? 'Q' : promotion ? '?' : '-'));
        }
        EXPECT_EQ(listed, c.expected);
    }
}

// A mate that needs White's forcing second move is stored in the register as a mate within
// five plies: a later question about a mate within three plies must not be told yes.
TEST(MateInTwo, AForcingSecondMoveIsStoredAsAMateInFivePlies)
{
    int deeper = 0;
    for (const std::string& fen : PlayablePositions(700, 5150, 5)) {
        SCOPED_TRACE(fen);
        TPosition p(fen, 5, 11);
        if (!p.node.__FindMoveThatMatesInTwoMoves<0, 0, 1, false>() || PlainMatesWithin(p.node, 2))
            continue;
        ++deeper;
        EXPECT_NE((signed char)(p.node.IsMateByTempReg<false, 0, true, false>(3)), 1);
        EXPECT_EQ((signed char)(p.node.IsMateByTempReg<false, 0, true, false>(5)), 1);
    }
    EXPECT_GT(deeper, 3);
}

// A quiet queen promotion counts as White's forcing second move only on a square no black piece
// but the king attacks once the queen stands there: a line piece behind the pawn, which the
// pawn's move uncovers, counts.
TEST(MateInTwo, ASafeQueenPromotionIsJudgedWithTheQueenOnItsSquare)
{
    struct TCase {
        const char* name;
        const char* fen;
        TMove move;
        bool safe;
    } const cases[] = {
        {"capture, nothing attacks", "3n4/4P3/8/8/8/8/8/k6K w - - 0 1", TMove{52, 59, PT_QUEEN, 0}, true},
        {"capture, a bishop behind the pawn", "3n4/4P3/8/6b1/8/8/8/k6K w - - 0 1", TMove{52, 59, PT_QUEEN, 0}, false},
        {"step, a rook behind the pawn", "8/4P3/8/8/8/8/7K/k3r3 w - - 0 1", TMove{52, 60, PT_QUEEN, 0}, false},
        {"step, a rook that attacks already", "r7/4P3/8/8/8/8/7K/k7 w - - 0 1", TMove{52, 60, PT_QUEEN, 0}, false},
        {"a rook promotion", "8/4P3/8/8/8/8/7K/k7 w - - 0 1", TMove{52, 60, PT_ROOK, 0}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 3);
        TChessboard local;
        TChessboard* after = p.node.MakeChildCopy(local);
        TMove move = c.move;
        ASSERT_TRUE((after->MakeWhiteMove<0, false, false>(move)));
        EXPECT_EQ(short_mates::SafeQueenPromotion(p.node, *after), c.safe);
    }
}

// --- Mates after every defence, Black's short mates, the extended mate in one and the
// stalemate tests ---

// Every member of the family after every White move of random positions agrees with the
// plain oracle: a mate in one (two) after every defence.
TEST(AfterAnyDefence, AgreesWithThePlainOracle)
{
    int positions = 0, mateInOneAfterAll = 0, shortMateAfterAll = 0;
    for (const std::string& fen : PlayablePositions(400, 909, 5)) {
        TPosition p(fen, 5);
        const bool deep = positions++ < 60;
        TMove moves[256];
        const int n = LegalMoves(p.node, moves);
        for (int i = 0; i < n; ++i) {
            TChessboard& child = Play(p.node, p.Text(moves[i]));
            SCOPED_TRACE(fen + " after " + p.Text(moves[i]));
            const bool inOne = PlainMatedAfterEveryDefence(child, 1);
            mateInOneAfterAll += inOne;
            EXPECT_EQ(child.IsImmediateMateAfterAnyDefence(), inOne);
            EXPECT_EQ(child.IsImmediateMateAfterAnyAnswer(), inOne);
            EXPECT_EQ(child.IsImmediateMateAfterAnyBlackAnswer<0>(), inOne);
            if (!deep) continue;
            const bool inTwo = PlainMatedAfterEveryDefence(child, 2);
            shortMateAfterAll += inTwo;
            EXPECT_EQ(child.FindMoveThatMatesInTwoMovesAfterAnyDefence(), inTwo);
            EXPECT_EQ(child.IsImmediateMateAfterAnyBlackAnswer<1>(), inTwo);
            EXPECT_EQ(child.IsShortMateAfterAnyDefence<2>(), inTwo);
        }
    }
    EXPECT_GT(positions, 250);
    EXPECT_GT(mateInOneAfterAll, 20);
    EXPECT_GT(shortMateAfterAll, mateInOneAfterAll / 20);
}

TEST(AfterAnyDefence, BlackWithoutMoves)
{
    struct TCase {
        const char* fen;  // White to move; the move below leaves Black without a move
        const char* move;
        bool mated;
    } const cases[] = {
        {"7k/Q7/6K1/8/8/8/8/8 w - - 0 1", "Qa7-g7", true},
        {"7k/Q7/6K1/8/8/8/8/8 w - - 0 1", "Qa7-f7", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 9);
        TChessboard& child = Play(p.node, c.move);
        EXPECT_EQ(child.IsImmediateMateAfterAnyDefence(), c.mated);
        EXPECT_EQ(child.FindMoveThatMatesInTwoMovesAfterAnyDefence(), c.mated);
        EXPECT_EQ(child.FindMoveThatMatesInFourMovesAfterAnyDefence<false>(), c.mated);
        EXPECT_EQ(child.IsMateInFourMovesAfterAnyBlackAnswer(), c.mated);
    }
}

// Black's replies in the position with the most legal moves a position has (218, the composed
// record, here with the colours exchanged): with one-colour play allowed the pass is appended
// after every move, as the last entry, and the count still fits its byte.
TEST(BlackReplies, ThePassFollowsTheMostMovesAPositionHas)
{
    TPosition p("1k1bbnnK/1q4rP/3q4/q4q2/2q4r/4q3/1q4q1/3q4 w - - 0 1", 15);
    TChessboard black = p.node;
    black.m_nPliesLeft = 14;  // Black to move
    TMove moves[256];
    EXPECT_EQ(LegalMoves(black, moves), 218);
    const unsigned char generated = mate_search::GenerateBlackMoves(p.node, moves);
    p.node.m_byFlags |= 1;
    const unsigned char n = short_mates::GenerateReplies(p.node, moves);
    ASSERT_EQ(n, generated + 1);
    const unsigned char king = p.node.BlackKingSquare();
    EXPECT_EQ(moves[n - 1], (TMove{king, king, 0, 0}));
}

// Black's short mates on small positions: a black rook threatening mate on the first rank.
TEST(BlackShortMates, ThreatsOfTheBlackRook)
{
    const char* threat = "8/8/8/8/8/6k1/r7/7K w - - 0 1";   // only Kg1, then Ra1#
    const char* defended = "8/8/8/8/8/6k1/r7/R6K w - - 0 1";  // Ra1 takes care of it
    {
        TPosition p(threat, 5);
        unsigned char before[sizeof(TChessboard)];
        std::memcpy(before, &p.node, sizeof before);
        EXPECT_EQ(p.node.FindMoveThatMates4Black<false>(), 1);
        EXPECT_EQ(p.node.FindMoveThatMates4Black<true>(), 1);
        EXPECT_EQ(std::memcmp(before, &p.node, sizeof before), 0);
        EXPECT_FALSE(p.node.CanWhiteAvoidImmediateMate());
        EXPECT_FALSE(p.node.CanWhiteAvoidMateInTwoMoves());
        EXPECT_TRUE(p.node.CanBlackMateAfterAnyResponse());
        TChessboard& black = Play(p.node, "Kh1-g1");
        EXPECT_EQ(black.FindMoveThatMates4Black<false>(), 1);
        EXPECT_TRUE(black.FindMove4BlackThatMatesInTwoMoves());
        EXPECT_TRUE(black.CanBlackMate());
    }
    {
        TPosition p(defended, 5);
        EXPECT_EQ(p.node.FindMoveThatMates4Black<false>(), 1);
        EXPECT_TRUE(p.node.CanWhiteAvoidImmediateMate());
        EXPECT_TRUE(p.node.CanWhiteAvoidMateInTwoMoves());
        EXPECT_FALSE(p.node.CanBlackMateAfterAnyResponse());
        // After Ra1-b1 the rook checks only from h2, and the king steps to g1.
        TChessboard& black = Play(p.node, "Ra1-b1");
        EXPECT_EQ(black.FindMoveThatMates4Black<false>(), 0);
        EXPECT_FALSE(black.CanBlackMate());
        // A lone king mates nobody; the node keeps its heuristics.
        TPosition q(defended, 5);
        TChessboard& lone = Play(q.node, "Ra1:a2");
        const uint32_t sh = lone.m_nSpecialHeuristics;
        EXPECT_FALSE(lone.FindMove4BlackThatMatesInTwoMoves());
        EXPECT_EQ(lone.m_nSpecialHeuristics, sh);
        // Black in check answers the check first.
        TPosition r(defended, 5);
        EXPECT_EQ(Play(r.node, "Ra1-g1").FindMoveThatMates4Black<false>(), 0);
    }
    // White in check: the question has no answer.
    TPosition checked("8/8/8/8/8/6k1/8/r6K w - - 0 1", 5);
    EXPECT_EQ(checked.node.FindMoveThatMates4Black<false>(), -1);
    // White without a move: stalemated escapes, checkmated does not.
    EXPECT_FALSE(TPosition("8/8/8/8/8/1q6/8/K6k w - - 0 1", 5).node.CanBlackMateAfterAnyResponse());
    EXPECT_TRUE(TPosition("8/8/8/8/8/2k5/1q6/K7 w - - 0 1", 5).node.CanBlackMateAfterAnyResponse());
}

// Black's mate in two is the mate in two of the board with the colours swapped, White to move:
// like any mate in two it is kept in the register for that board, so that the same question,
// asked again, ends at the look-up.
TEST(BlackShortMates, MateInTwoIsKeptForTheSwappedBoard)
{
    TPosition p("8/8/8/8/8/6k1/r7/7K w - - 0 1", 9);
    TChessboard& black = Play(p.node, "Kh1-g1");
    TChessboard swapped = black;
    swapped.SwapBlackAndWhite();
    ASSERT_NE(p.problem.m_tempRegister.IsMate(3, swapped.m_arBoard, 0, 0), TR_MATE);
    EXPECT_TRUE(black.FindMove4BlackThatMatesInTwoMoves());
    EXPECT_EQ(p.problem.m_tempRegister.IsMate(3, swapped.m_arBoard, 0, 0), TR_MATE);
}

// The extended mate in one never claims more than a mate in two, always finds the mate in
// one, and with a single ply left is the plain mate in one; over random positions both
// extensions find mates the plain finder does not.
TEST(MateInOne, ExtensionsStayWithinTheMateInTwo)
{
    int positions = 0, extendedOne = 0, extendedThree = 0;
    for (const std::string& fen : PlayablePositions(1500, 4242, 3)) {
        SCOPED_TRACE(fen);
        ++positions;
        TPosition p(fen, 3);
        unsigned char before[sizeof(TChessboard)];
        std::memcpy(before, &p.node, sizeof before);
        const bool plain = p.node.FindMoveThatMates<0, 0, true>() != 0;
        const bool one = p.node.FindMoveThatMates<0, 1, true>() != 0;
        const bool three = p.node.FindMoveThatMates<0, 3, true>() != 0;
        EXPECT_EQ(std::memcmp(before, &p.node, sizeof before), 0);
        if (plain) {
            EXPECT_TRUE(one);
            EXPECT_TRUE(three);
            continue;
        }
        if (one || three) {
            EXPECT_TRUE(PlainMatesWithin(p.node, 2));
        }
        extendedOne += one;
        extendedThree += three;
        // The recording form leaves a move in the slot that mates in one or two.
        p.info.m_quickMateMove = TMove{};
        EXPECT_EQ((p.node.FindMoveThatMates<1, 1, true>() != 0), one);
        if (one) {
            TChessboard& child = Play(p.node, p.Text(p.info.m_quickMateMove));
            EXPECT_TRUE(PlainMatedAfterEveryDefence(child, 1));
        }
        TPosition single(fen, 1);
        EXPECT_EQ((single.node.FindMoveThatMates<0, 1, true>() != 0), plain);
        EXPECT_EQ((single.node.FindMoveThatMates<0, 3, true>() != 0), plain);
    }
    EXPECT_GT(positions, 900);
    EXPECT_GT(extendedOne, 5);
    EXPECT_GT(extendedThree, 0);
}

// White in check: the third extension also serves the evasions that check by promoting, by
// uncovering a line or with the pawn that takes en passant, as it serves those moves out of
// check, and a capture beside the black king that does not check. No evasion mates at once, but
// every defence allows a mate in one: the extended finder sees the mate in two with three plies
// left and nothing with one.
TEST(MateInOne, TheThirdExtensionServesCheckingEvasions)
{
    struct TCase {
        const char* name;
        const char* fen;
    } const cases[] = {
        // e7:f8Q+ takes the checking queen; Kh8-h7 is Black's only answer, and Qf8-g7 mates.
        {"promotion_taking_the_checker", "5q1k/4PK2/8/8/8/8/8/8 w - - 0 1"},
        // Pawn and knight check the king on e1 at once; a king step off the first rank
        // uncovers the rook on c1 against the king on h1.
        {"king_uncovering_a_rook", "8/8/8/7B/6N1/6R1/B1n2p2/2R1K2k w - - 0 1"},
        // d7-d5 checks the king on e4; e5:d6 takes that pawn en passant and checks with its own.
        {"en_passant_taking_the_checker", "8/p1k5/BR6/3pP3/Q3K3/8/8/8 w - d6 0 1"},
        // The capture extension: Rf7:b7 takes the checking pawn beside the black king without
        // check.
        {"quiet_capture_beside_the_king", "7R/1p3R2/k1K2P2/8/8/8/8/8 w - - 0 1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 3);
        ASSERT_NE(p.node.m_chWhiteKingChecker, NO_SQUARE);
        ASSERT_EQ((p.node.FindMoveThatMates<0, 0, true>()), 0);
        ASSERT_TRUE(PlainMatesWithin(p.node, 2));
        EXPECT_EQ((p.node.FindMoveThatMates<0, 3, true>()), 1);
        TPosition single(c.fen, 1);
        EXPECT_EQ((single.node.FindMoveThatMates<0, 3, true>()), 0);
    }
}

TEST(Stalemate, WhiteMovesThatStalemate)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool someMove;
    } const cases[] = {
        // Qc1-c7 takes b8 from the cornered king without check.
        {"cornered_king", "k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", true},
        // Only Qg1:h2 stalemates: the knight is Black's one mobile piece.
        {"capture_of_the_lone_knight", "k7/8/1K6/8/8/8/7n/6Q1 w - - 0 1", true},
        // Black's pawn can always move.
        {"free_pawn", "k7/8/1K6/8/8/p7/8/2Q5 w - - 0 1", false},
        {"king_in_the_open", "8/8/8/3k4/8/8/8/R3K3 w - - 0 1", false},
        // Rg1-g8 captures nothing and pins the bishop on c8, Black's last mobile piece, along
        // the eighth rank; nothing takes the bishop. Beside it a rook on b7 that the bishop on
        // e4 pins, whose captures check.
        {"pin_of_the_lone_bishop", "k1b5/p2N4/P7/8/8/8/8/4K1R1 w - - 0 1", true},
        {"pin_beside_a_pinned_rook", "k1b5/pr1N4/P7/8/4B3/8/8/4K1R1 w - - 0 1", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 5);
        unsigned char before[sizeof(TChessboard)];
        std::memcpy(before, &p.node, sizeof before);
        EXPECT_EQ(p.node.IsStaleMateAfterOneOfWhiteMoves(), c.someMove);
        EXPECT_EQ(std::memcmp(before, &p.node, sizeof before), 0);
    }
}

TEST(Stalemate, GivenMove)
{
    struct TCase {
        const char* fen;
        unsigned char from, to, promotion;
        bool stalemate;
        unsigned char oneColourFlags = 0;
    } const cases[] = {
        // g8 without a piece named becomes a queen, whose diagonal takes a2.
        {"8/6P1/8/8/8/8/2K5/k7 w - - 0 1", 54, 62, 0, true},
        {"8/6P1/8/8/8/8/2K5/k7 w - - 0 1", 54, 62, PT_ROOK, false},
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", 2, 50, 0, true},
        // A check is no stalemate.
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", 2, 58, 0, false},
        // Ra1-h1 pins the bishop on h7 against its king, which has no square left.
        {"7k/5K1b/8/8/8/8/8/R7 w - - 0 1", 0, 7, 0, true},
        // Under one-colour play Black may pass: no move stalemates, whether or not the colour
        // of the play allows the move (c7 is dark, a light-square mode refuses Qc1-c7).
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", 2, 50, 0, false, 1},
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", 2, 50, 0, false, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 5);
        p.node.m_byFlags = (unsigned char)((p.node.m_byFlags & ~3) | c.oneColourFlags);
        unsigned char before[sizeof(TChessboard)];
        std::memcpy(before, &p.node, sizeof before);
        EXPECT_EQ(p.node.IsStaleMateIfMove(TMove{c.from, c.to, c.promotion, 0}), c.stalemate);
        EXPECT_EQ(std::memcmp(before, &p.node, sizeof before), 0);
    }
}

}  // namespace
// The tolerant mate in two under the blocked-figure heuristic: with the rook on f5 watched, a
// quiet answer after which the rook is still held counts as answered (a partial mate); without
// a watched figure there is no mate in two. The watched entry is the one the blocked-figure
// test names in the thread record; the argument does not change it, and a negative argument
// does not turn the tolerance off.
TEST(ShortMates, TolerantMateInTwoWatchesTheBlockedFigure)
{
    struct TCase {
        signed char named;     // the entry the thread record names
        signed char argument;  // the entry passed to the wrapper
        bool found;
    } const cases[] = {{0, 0, true}, {0, -1, true}, {-1, 0, false}, {-1, -1, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "named " << (int)c.named << ", given " << (int)c.argument);
        TPosition p("7K/3k4/8/5r2/4Q3/8/8/8 w - - 0 1", 9);
        for (int j = 0; j < 8; ++j) p.node.m_arDLFUSquares[j] = p.info.m_arDLFUSquares[j] = 0xFF;
        p.node.m_arDLFUSquares[0] = p.info.m_arDLFUSquares[0] = 37;  // f5
        p.info.m_nDLFUCount = 1;
        p.info.m_chDLFUIndexUnderTest = c.named;
        bool partial = false;
        const bool found =
            p.node.FindMoveThatMatesInTwoMovesWrapper<0, 0, 128>(partial, c.argument);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(partial, c.found);
        EXPECT_EQ(p.info.m_chDLFUIndexUnderTest, c.named);
    }
}

// A second kept figure, the pawn on a5, that stands more than one square from the square it was
// listed on makes the wrapper run the plain mate in two, which finds nothing; one square away
// it leaves the tolerant form. Its square at the root is a5 either way and is not read. A
// caller that names no entry of its own (-1) does not forbid the tolerant form: the other
// figures' squares are then not compared.
TEST(ShortMates, TolerantMateInTwoNeedsTheOtherKeptFiguresNearTheirListedSquares)
{
    struct TCase {
        unsigned char listed;  // where the pawn was listed
        signed char given;     // the entry the caller names, -1 none
        bool found;
    } const cases[] = {{40 /* a6 */, 0, true}, {50 /* c7 */, 0, false}, {50 /* c7 */, -1, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.listed << " given " << (int)c.given);
        TPosition p("7K/3k4/8/p4r2/P3Q3/8/8/8 w - - 0 1", 9);
        const unsigned char node[8] = {37, 32, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // f5, a5
        std::memcpy(p.node.m_arDLFUSquares, node, 8);
        std::memcpy(p.info.m_arDLFUSquares, node, 8);
        std::memcpy(p.info.m_arDLFUOrigSquares, node, 8);
        p.info.m_arDLFUSquares[1] = c.listed;
        p.info.m_nDLFUCount = 2;
        p.info.m_chDLFUIndexUnderTest = 0;
        bool partial = false;
        EXPECT_EQ((p.node.FindMoveThatMatesInTwoMovesWrapper<0, 0, 128>(partial, c.given)), c.found);
        EXPECT_EQ(partial, c.found);
    }
}

// A deep black-move ordering waits for the global register of a position of at most six men,
// kings included; a pawn held by the no-advance mark is one of them although the piece counts
// leave it out. An ordering whose outermost node has fewer than 16 plies left waits for none.
TEST(RegisterMates, ADeepBlackOrderingWaitsForTheRegisterOfSixMenAHeldPawnAmongThem)
{
    struct TCase {
        const char* fen;
        const char* held;  // the black pawn held, or null
        uint16_t outerPlies;
        bool waits;
    } const cases[] = {
        {"8/ppp5/8/8/R5K1/8/6k1/8 w - - 0 1", nullptr, 16, true},
        {"8/ppp5/8/8/R5K1/8/6k1/8 w - - 0 1", nullptr, 15, false},
        {"8/pppp4/8/8/R5K1/8/6k1/8 w - - 0 1", "d7", 16, false},
        {"8/ppp5/8/8/R5K1/8/6k1/8 w - - 0 1", "c7", 16, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fen << " held " << (c.held ? c.held : "-") << " outer " << c.outerPlies);
        TPosition p(c.fen, 9);
        TChessboard outer = p.node;
        outer.m_nPliesLeft = c.outerPlies;
        const TChessboard node = c.held ? HoldBlackPawn(p.node, c.held) : p.node;
        p.info.m_nSortBlackMovesNesting = 1;
        p.info.m_pSortBlackMovesOuterBoard = &outer;
        EXPECT_EQ(short_mates::SmallPositionInDeepBlackOrdering(node), c.waits);
        p.info.m_nSortBlackMovesNesting = 0;
        p.info.m_pSortBlackMovesOuterBoard = nullptr;
    }
}
