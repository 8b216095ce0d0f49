// Candidate lists of the forced-mate search: the level-0 list with the user's indicated move,
// the captures by two queens, the capacity bound, the existence form, and the tests of the
// line (solved ancestor, starting position repeated with a pawn captured).

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "chess/search/white_ordering/sort_indications.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::TPosition;

std::string Texts(const TPosition& p, const TMove* moves, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? " " : "") + p.Text(moves[i]);
    return out;
}

// An indication in the solve's working list (the user's list alone is not what the search
// reads: the solve fills the working list from it, the variants and the predefined settings).
void Indicate(TProblem& problem, const char* text)
{
    TSortIndication s;
    s.FromString(text);
    problem.m_sortIndications2.Add(s);
}

// Level 0 lists checks only; the user's indicated move joins once, and never inside a
// quicker-mate probe.
TEST(ForcedMateCandidates, LevelZeroChecksAndTheIndicatedMove)
{
    TMove list[TChessboard::FFM_LIST_CAPACITY];
    {
        TPosition p("7k/8/8/8/8/8/7P/K7 w - - 0 1", 3);
        EXPECT_EQ((p.node.FindMovesForFindForcedMate<false, 0, false, false, false>(list, nullptr, false)), 0);
        Indicate(p.problem, "1.h2-h3");
        const int n = p.node.FindMovesForFindForcedMate<false, 0, false, false, false>(list, nullptr, false);
        EXPECT_EQ(Texts(p, list, n), "h2-h3");
        p.info.m_nQuickerMateNesting = 1;
        EXPECT_EQ((p.node.FindMovesForFindForcedMate<false, 0, false, false, false>(list, nullptr, false)), 0);
        p.info.m_nQuickerMateNesting = 0;
    }
    for (const char* text : {"1.h3", "1.:h3", "1.Ph3"}) {
        // An indication without a from square names no move the list could take.
        SCOPED_TRACE(text);
        TPosition p("7k/8/8/8/8/8/7P/K7 w - - 0 1", 3);
        Indicate(p.problem, text);
        EXPECT_EQ((p.node.FindMovesForFindForcedMate<false, 0, false, false, false>(list, nullptr, false)), 0);
    }
    {
        // An indicated check that is listed already is not listed twice.
        TPosition p("7k/8/8/8/8/8/8/KR6 w - - 0 1", 3);
        Indicate(p.problem, "1.Rb1-b8");
        const int n = p.node.FindMovesForFindForcedMate<false, 0, false, false, false>(list, nullptr, false);
        EXPECT_EQ(Texts(p, list, n), "Rb1-b8 Rb1-h1");
    }
}

// With two white queens every level lists the quiet capture of the black queen; with one it
// does not.
TEST(ForcedMateCandidates, CapturesOfTheQueenNeedTwoQueens)
{
    TMove list[TChessboard::FFM_LIST_CAPACITY];
    TPosition two("7k/8/8/8/2q5/8/8/KQQ5 w - - 0 1", 3);
    const int n = two.node.FindMovesForFindForcedMate<false, 0, false, false, false>(list, nullptr, false);
    EXPECT_NE(Texts(two, list, n).find("Qc1:c4"), std::string::npos) << Texts(two, list, n);
    TPosition one("7k/8/8/8/2q5/8/8/K1Q5 w - - 0 1", 3);
    const int m = one.node.FindMovesForFindForcedMate<false, 0, false, false, false>(list, nullptr, false);
    EXPECT_EQ(Texts(one, list, m).find("Qc1:c4"), std::string::npos) << Texts(one, list, m);
}

// From level 5 on the list takes the captures of a black figure that guards the black king's
// neighbourhood, as long as the thread's switch for them (the heuristics dialog's "add
// captures") is on.
TEST(ForcedMateCandidates, CapturesNearTheBlackKingFollowTheirSwitch)
{
    TMove list[TChessboard::FFM_LIST_CAPACITY];
    TPosition p("7k/8/5n2/3N4/8/8/8/K7 w - - 0 1", 5);
    ASSERT_EQ(p.info.m_nFFMWidth, 1);
    int n = p.node.FindMovesForFindForcedMate<false, 5, false, false, false>(list, nullptr, false);
    EXPECT_NE(Texts(p, list, n).find("Nd5:f6"), std::string::npos) << Texts(p, list, n);
    p.info.m_nFFMWidth = 0;
    n = p.node.FindMovesForFindForcedMate<false, 5, false, false, false>(list, nullptr, false);
    EXPECT_EQ(Texts(p, list, n).find("Nd5:f6"), std::string::npos) << Texts(p, list, n);
}

// Three queens with checks and threats everywhere: the widest level stays within the list's
// room; the existence form at level 2 stops with the checks.
TEST(ForcedMateCandidates, ListsStayWithinTheirRoom)
{
    TMove list[TChessboard::FFM_LIST_CAPACITY + 8];
    std::memset(list, 0xA5, sizeof list);
    TPosition p("k7/8/8/8/6Q1/1Q6/3Q4/7K w - - 0 1", 5);
    const int n = p.node.FindMovesForFindForcedMate<false, 9, true, false, false>(list, nullptr, true);
    EXPECT_GT(n, 20);
    EXPECT_LE(n, TChessboard::FFM_LIST_CAPACITY);
    for (int i = TChessboard::FFM_LIST_CAPACITY; i < TChessboard::FFM_LIST_CAPACITY + 8; ++i)
        EXPECT_EQ(list[i].from, 0xA5) << i;

    TMove checks[TChessboard::FFM_LIST_CAPACITY], exist[TChessboard::FFM_LIST_CAPACITY];
    TPosition q("6k1/5ppp/8/8/8/8/1B6/R5K1 w - - 0 1", 5);
    const int c = q.node.FindMovesForFindForcedMate<false, 0, false, false, false>(checks, nullptr, false);
    const int e = q.node.FindMovesForFindForcedMate<false, 2, false, false, true>(exist, nullptr, false);
    ASSERT_GT(c, 0);
    EXPECT_EQ(Texts(q, exist, e), Texts(q, checks, c));
}

// The checks of the levels up to 2, in the full and in the existence form, are exactly the
// legal White moves that give check, found by making every legal move: the rook pinned on the
// e-file has a check on h2 that it may not give.
TEST(ForcedMateCandidates, ChecksOfTheFirstLevelsAreTheLegalChecks)
{
    const char* fens[] = {"7k/4r3/8/8/8/8/4R3/1Q2K3 w - - 0 1", "6k1/5ppp/8/8/8/8/1B6/R5K1 w - - 0 1"};
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        TPosition p(fen, 5);
        std::set<std::string> legal;
        TMove moves[256];
        const int count = LegalMoves(p.node, moves);
        for (int i = 0; i < count; ++i) {
            TChessboard child = p.node;
            child.m_pParent = &p.node;
            TMove move = moves[i];
            if (child.MakeWhiteMove<1, false, false>(move) && child.m_chBlackKingChecker != NO_SQUARE)
                legal.insert(p.Text(moves[i]));
        }
        ASSERT_FALSE(legal.empty());
        TMove list[TChessboard::FFM_LIST_CAPACITY];
        auto listed = [&](int n) {
            std::set<std::string> texts;
            for (int i = 0; i < n; ++i) texts.insert(p.Text(list[i]));
            return texts;
        };
        EXPECT_EQ(listed(p.node.FindMovesForFindForcedMate<false, 0, false, false, false>(list, nullptr, false)),
                  legal);
        EXPECT_EQ(listed(p.node.FindMovesForFindForcedMate<false, 2, false, false, true>(list, nullptr, false)),
                  legal);
    }
}

// A generator asked with a nearly full list appends only up to the list's capacity.
TEST(ForcedMateCandidates, GeneratorsStopAtTheCapacity)
{
    TMove list[8];
    std::memset(list, 0, sizeof list);
    TPosition p("k7/8/8/8/6Q1/1Q6/3Q4/7K w - - 0 1", 5);
    const unsigned char n = p.node.AppendMovesThatThreatMateOrCheck<0, true, true, 0, false, 0>(0, list, 5);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(list[5].from, 0);
}

// A pawn capture may leave the black king one flight square only when the capturing figure
// now keeps a black pawn from promoting: the knight on d3 attacks c1, but where Black's bishop
// covers c1 too the knight does not hold the pawn, and the capture is no squeeze.
TEST(ForcedMateCandidates, PawnCaptureSqueezesOnlyWhenItHoldsAPromotion)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool listed;
    } const cases[] = {
        {"promotion_square_held", "7k/5K2/8/8/5N2/3p3B/2p5/8 w - - 0 1", true},
        {"black_bishop_covers_it", "7k/5K2/8/8/5N2/b2p3B/2p5/8 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 5);
        TMove list[TChessboard::FFM_LIST_CAPACITY];
        const int n = p.node.AppendMovesThatThreatMateOrCheck<0, false, false, 0, false, 0>(
            0, list, TChessboard::FFM_LIST_CAPACITY);
        EXPECT_EQ(Texts(p, list, n).find("Nf4:d3") != std::string::npos, c.listed) << Texts(p, list, n);
    }
}

// The single-defence form lists a quiet move that threatens mate and leaves Black one real
// defence also when only three plies are left: after Bg1-e3 only h7-h6 escapes Bd4 mate.
TEST(ForcedMateCandidates, SingleDefenceFormNearTheLeaves)
{
    TPosition p("7k/5K1p/8/7P/8/8/8/6B1 w - - 0 1", 3);
    TMove list[TChessboard::FFM_LIST_CAPACITY];
    const int n = p.node.AppendMovesThatThreatMateOrCheck<0, false, false, 0, false, 5>(
        0, list, TChessboard::FFM_LIST_CAPACITY);
    EXPECT_NE(Texts(p, list, n).find("Bg1-e3"), std::string::npos) << Texts(p, list, n);
}

// The solved-ancestor walk: nothing in the register, then a mate stored at the grandparent; the
// first node of the search is never reported.
TEST(ForcedMateLineTests, SolvedAncestor)
{
    TPosition p("7k/8/8/8/8/8/8/KR6 w - - 0 1", 11);
    const char* line[] = {"Rb1-b2", "Kh8-g8", "Rb2-b3", "Kg8-h8"};
    TChessboard* node = &p.node;
    TChessboard* boards = p.node.m_pStack->m_pBoards;
    for (const char* text : line) {
        TMove moves[256];
        const int n = LegalMoves(*node, moves);
        TChessboard* child = &boards[node->m_nPliesLeft];
        bool made = false;
        for (int i = 0; i < n && !made; ++i) {
            if (test_support::KeyMoveText(*node, moves[i]) != text) continue;
            *child = *node;
            child->m_pParent = node;
            made = node->IsWhiteToMove() ? child->MakeWhiteMove<0, false, false>(moves[i])
                                         : child->MakeBlackMove<0, false, false>(moves[i], false) > 0;
        }
        ASSERT_TRUE(made) << text;
        node = child;
    }
    ASSERT_EQ(node->m_nPliesLeft, 7);
    const uint32_t none = node->IsOldPosAlreadySolved();
    EXPECT_EQ(none & 0xFFFF, 0u);
    EXPECT_EQ((none >> 16) & 0xFF, 254u);
    // A mate at the root is never reported; at the grandparent it is.
    ASSERT_TRUE((p.node.InsertMate<2, false>(11)));
    EXPECT_EQ(node->IsOldPosAlreadySolved() & 0xFFFF, 0u);
    TChessboard* grand = node->m_pParent->m_pParent;
    ASSERT_TRUE((grand->InsertMate<2, false>(9)));
    const uint32_t found = node->IsOldPosAlreadySolved();
    EXPECT_EQ(found & 0xFFFF, 9u);
    EXPECT_EQ((found >> 16) & 0xFF, 1u);
}

// The starting position again, one black pawn captured: on the second rank wherever the black
// king stands, on the third only with the king next to it; other captures, a pawn held by the
// no-advance mark among them, do not count.
TEST(ForcedMateLineTests, StartingPositionWithOnePawnCaptured)
{
    struct TCase {
        const char* fen;
        unsigned char pawn;
        unsigned char flags;
        unsigned char captured;
        bool expected;
    } const cases[] = {
        {"7k/8/8/8/8/8/p7/4K3 w - - 0 1", 8, 0x10, BP, true},
        {"7k/8/8/8/8/p7/8/4K3 w - - 0 1", 16, 0x10, BP, false},
        {"8/8/8/1k6/8/p7/8/4K3 w - - 0 1", 16, 0x10, BP, false},
        {"8/8/8/8/1k6/p7/8/4K3 w - - 0 1", 16, 0x10, BP, true},
        {"7k/8/8/8/8/8/p7/4K3 w - - 0 1", 8, 0x20, BP, false},
        {"7k/8/8/8/8/8/p7/4K3 w - - 0 1", 8, 0x14, BP, false},
        {"7k/8/8/8/8/8/n7/4K3 w - - 0 1", 8, 0x10, BN, false},
        {"7k/8/8/8/8/8/p7/4K3 w - - 0 1", 8, 0x10, BP | BLACK_PAWN_NO_ADVANCE, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        SCOPED_TRACE((int)c.flags);
        TPosition p(c.fen, 21);
        TChessboard* node = &p.node.m_pStack->m_pBoards[14];
        *node = p.node;
        node->m_pParent = &p.node;
        node->m_nPliesLeft = 13;
        node->m_arBoard[c.pawn] = 0;
        node->m_byFlags = c.flags;
        p.info.m_arCapturedByWhite[0] = c.captured;
        p.info.m_arCaptureSquaresByWhite[0] = c.pawn;
        EXPECT_EQ((node->IsStartingPosRepWithOnePieceCaptured<6, true, true>()), c.expected);
    }
}

}  // namespace
