// Black's reply ordering with its criteria: the numbers the criteria work with, the instances
// (logging, without the other heuristics, the light ordering, best-defence recording) and the
// rule that the criteria change the order of the search but never its solutions.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chess/search/black_ordering/black_criteria.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/util/options.h"
#include "search/support/ordering_node.h"
#include "support/squares.h"

namespace {

using test_support::SquareMove;
using TNode = test_support::TOrderingNode;

// Black's legal replies of a node, as the search generates them.
std::vector<TMove> Replies(TChessboard& node)
{
    std::vector<TMove> moves(320);
    moves.resize(mate_search::GenerateBlackMoves(node, moves.data()));
    return moves;
}

// Visits the node of the placement (Black to move, 20 plies) and every node one black and one
// white move below it; false once a visit has failed a test.
template <class Visit>
bool VisitTwoPliesDown(const char* placement, Visit&& visit)
{
    TNode t(placement, 20);
    visit(t.node);
    for (TMove answer : Replies(t.node)) {
        TChessboard local;
        TChessboard* child = t.node.MakeChildCopy(local);
        if (child->MakeBlackMove<0, false, false>(answer, false) <= 0) continue;
        std::vector<TMove> white(320);
        white.resize(mate_search::GenerateWhiteMoves(*child, white.data()));
        for (TMove reply : white) {
            TChessboard local2;
            TChessboard* grandchild = child->MakeChildCopy(local2);
            if (!grandchild->MakeWhiteMove<0, false, false>(reply)) continue;
            visit(*grandchild);
            if (::testing::Test::HasFailure()) return false;
        }
    }
    return true;
}

// The rankings of a sorted reply list, keyed by the move, for comparing two calls.
std::vector<std::pair<TMove, signed char>> Ranked(const std::vector<TMove>& moves, int kept)
{
    std::vector<std::pair<TMove, signed char>> out;
    for (int i = 0; i < kept; ++i) out.push_back({moves[(size_t)i], moves[(size_t)i].ranking});
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

template <bool log, int mode, bool other>
int Sort(TChessboard& node, std::vector<TMove>& moves)
{
    bool dropped = false;
    return node.SortBlackMoves<log, mode, other>((int)moves.size(), moves.data(), dropped);
}

// The criteria's own numbers: the capture prices, a rook's reach, the centre, a passed pawn's
// weight, and the small king and rook tests.
TEST(BlackCriteria, Numbers)
{
    // A queen (strength 4) costs 16 without Black's material lead and 18 with it; a rook 12
    // and 10; the balanced-game addition is twice the strength.
    struct TPrice {
        int strength;
        bool lead;
        int price;
    } const prices[] = {{4, false, 16}, {4, true, 18}, {3, false, 12}, {3, true, 10},
                        {1, true, 2},   {5, true, 19}, {0, false, 0}};
    for (const TPrice& p : prices) EXPECT_EQ(BlackCapturePrice(p.strength, p.lead), p.price) << p.strength;

    {
        TNode t("8/8/8/8/3r4/8/8/k6K", 20);
        EXPECT_EQ(t.node.FreeAroundBlackRook(Sq("d4")), 14);
        EXPECT_FALSE(t.node.DoesBlackRookAttackUndefendedMinorPieces(Sq("d4")));
    }
    {
        // The first piece on the file is a defended knight; the bishop behind it does not count.
        TNode defended("8/8/8/8/3r4/8/3N4/k2BB1K1", 20);
        EXPECT_FALSE(defended.node.DoesBlackRookAttackUndefendedMinorPieces(Sq("d4")));
        TNode loose("8/8/8/8/3r2B1/8/8/k6K", 20);
        EXPECT_TRUE(loose.node.DoesBlackRookAttackUndefendedMinorPieces(Sq("d4")));
        // Own pieces end the line uncounted; a white piece at its end counts.
        EXPECT_EQ(loose.node.FreeAroundBlackRook(Sq("d4")), 13);
    }
    {
        struct TCentre {
            const char* placement;
            const char* square;
            bool expected;
        } const centre[] = {{"k7/8/8/8/8/2n5/8/7K", "c3", true},
                            {"k7/8/8/8/8/8/1n6/7K", "b2", false},
                            {"k7/8/8/8/n7/8/8/7K", "a4", false}};
        for (const TCentre& c : centre) {
            TNode t(c.placement, 20);
            EXPECT_EQ(t.node.AttacksCenter<true>((char)Sq(c.square)), c.expected) << c.square;
        }
    }
    EXPECT_EQ(TChessboard::GetMulForStatusOfBlackPawns(1), 8);
    EXPECT_EQ(TChessboard::GetMulForStatusOfBlackPawns(6), 1);
}

// The white figure behind a checked king, and the figures next to the black king.
TEST(BlackCriteria, KingTests)
{
    {
        // A rook check on the file with the white queen behind the king wins the queen.
        TNode t("k7/8/8/8/4r3/8/4K3/4Q3", 19);
        EXPECT_EQ(t.node.IsWhiteFigureBehindCheckedKing<true>(), (char)Sq("e1"));
        // White's only rook behind the king counts even when defended.
        TNode only("k7/8/8/8/4r3/8/4K3/3NR3", 19);
        EXPECT_EQ(only.node.IsWhiteFigureBehindCheckedKing<true>(), (char)Sq("e1"));
        // A knight check has no line.
        TNode knight("k7/8/8/8/8/3n4/4K3/4Q3", 19);
        EXPECT_EQ(knight.node.IsWhiteFigureBehindCheckedKing<true>(), (char)-1);
    }
    {
        TNode one("8/8/8/8/3k4/3N4/8/7K", 20);
        EXPECT_EQ(one.node.FiguresAttackedByBlackKing<130>(), 1);
        // Two figures next to the king, one undefended and the other defended only by it.
        TNode two("8/8/8/8/3k4/2NB4/8/7K", 20);
        EXPECT_EQ(two.node.FiguresAttackedByBlackKing<130>(), 0x202);
    }
}

// The line from the moved bishop, rook or queen through a white figure to the piece behind it.
TEST(BlackCriteria, LineThroughAWhiteFigure)
{
    struct TCase {
        const char* placement;  // Black to move
        const char* from;
        const char* to;
        int line;
    } const cases[] = {
        // The undefended knight pinned to its king falls.
        {"4k3/4b3/8/8/8/2N5/8/4K3", "e7", "b4", 2},
        // Defended by a pawn, the pinned knight is worth less than the bishop: only a skewer.
        {"4k3/4b3/8/8/8/2N5/1P6/4K3", "e7", "b4", 1},
        // A free knight steps aside and leaves the rook behind it attacked.
        {"2b1k3/8/8/3N4/8/5R2/8/4K3", "c8", "b7", 1},
        // The rook in front takes the moved rook along the file.
        {"4k2r/8/8/3R4/8/8/8/3QK3", "h8", "d8", 0},
        // Nothing behind the knight.
        {"4k3/4b3/8/8/8/2N5/8/7K", "e7", "b4", 0},
        // A knight's move makes no line.
        {"4k3/8/2n5/8/8/2N5/8/4K3", "c6", "b4", 0},
    };
    for (const TCase& c : cases) {
        TNode t(c.placement, 20);
        TChessboard* child = test_support::AfterBlackMove(t, c.from, c.to);
        EXPECT_EQ(BlackLineThroughWhiteFigure(*child), c.line) << c.placement << " " << c.to;
    }
}

// The first white queen and rook on an answer's position follow from the node's: the same square
// as a fresh scan of the board after every legal answer, two plies deep from positions where
// Black takes first and second queens and rooks and promotes with a capture.
TEST(BlackCriteria, ChildsFirstQueenAndRookFromTheNodes)
{
    const char* const placements[] = {"r3k2r/1P6/8/2qQ4/8/8/3R1Qp1/R3K2R", "1n2k3/P7/8/8/4Q3/3b4/8/R2QK2R",
                                      "4k3/8/8/8/8/8/8/4K3", "r1b1k2r/8/1Q6/1R5q/8/8/Q7/3RK3"};
    int compared = 0;
    const auto compare = [&compared](TChessboard& node) {
        std::vector<TMove> replies = Replies(node);
        const unsigned char queen = FirstSquareOf(node, WQ), rook = FirstSquareOf(node, WR);
        for (TMove answer : replies) {
            TChessboard local;
            TChessboard* child = node.MakeChildCopy(local);
            if (child->MakeBlackMove<0, false, false>(answer, false) <= 0) continue;
            EXPECT_EQ(ChildFirstSquareOf(*child, WQ, queen, answer.to), FirstSquareOf(*child, WQ));
            EXPECT_EQ(ChildFirstSquareOf(*child, WR, rook, answer.to), FirstSquareOf(*child, WR));
            ++compared;
        }
    };
    for (const char* placement : placements) {
        SCOPED_TRACE(placement);
        // And after each answer and each of White's replies to it.
        if (!VisitTwoPliesDown(placement, compare)) return;
    }
    EXPECT_GT(compared, 10000);
}

// A king stepping from distance 3 to distance 1 of a lone nearly free pawn on the second rank:
// the minor term falls by (0 - 16) / 4 - (8 - 0) / 2 = 8, by 12 when the king also stands
// next to the promotion square.
TEST(BlackCriteria, KingEscortsPassedPawn)
{
    struct TCase {
        const char* after;
        int minor;
    } const cases[] = {{"8/8/8/8/8/1k6/p7/7K", -8}, {"8/8/8/8/8/8/p7/1k5K", -12}};
    for (const TCase& c : cases) {
        TNode before("8/8/8/8/3k4/8/p7/7K", 20);
        TNode after(c.after, 19);
        TCustomSetOfSquares<23> nearly, free;
        nearly.Clear();
        free.Clear();
        nearly.Insert(Sq("a2"));
        short major = 0, minor = 0;
        const bool reduced = false, unused = false;
        before.node.SortBlackMoves_CheckBlackPawnsThatNeedAssistance<short>(&after.node, major, minor, nearly, free,
                                                                            reduced, unused, true);
        EXPECT_EQ(minor, c.minor) << c.after;
        EXPECT_EQ(major, 0);
    }
}

// The squares around a king step. Kd4 newly attacks White's undefended leading pawn c4: when
// the pawn can step on to c5 where Black cannot take it, the attack is worth little (minor -1);
// when the bishop e7 would take it there, the pawn is caught (major -1). The king steps from
// e2 beside its pawn d4, which the queen a4 attacks and nothing else guards, onto the square in
// front of it, the queen holding d1: quietly it stands in the pawn's way (minor +2); taking the
// knight there it comes from two squares away to a hanging pawn (major -1). Against a rook a4
// the pawn runs on under the king's cover, free though contested: a free pawn that stays free
// costs the step nothing, and one missing from the free set that the step leaves free brings
// it forward (minor -4).
TEST(BlackCriteria, KingStepAmongPawns)
{
    struct TCase {
        const char* placement;
        const char* from;
        const char* to;
        unsigned char captured;
        const char* leadingPawn;
        const char* freePawn;  // in the free set of the node before the step
        int major, minor;
    } const cases[] = {{"8/8/8/8/2P1k3/8/8/7K", "e4", "d4", 0, "c4", nullptr, 0, -1},
                       {"8/4b3/8/8/2P1k3/8/8/7K", "e4", "d4", 0, "c4", nullptr, -1, 0},
                       {"7K/8/8/8/Q2p4/8/4k3/8", "e2", "d3", 0, nullptr, nullptr, 0, 2},
                       {"7K/8/8/8/Q2p4/3N4/4k3/8", "e2", "d3", 2, nullptr, nullptr, -1, 0},
                       {"7K/8/8/8/R2p4/8/4k3/8", "e2", "e3", 0, nullptr, "d4", 0, 0},
                       {"7K/8/8/8/R2p4/8/4k3/8", "e2", "d3", 0, nullptr, nullptr, 0, -4}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.placement << " K" << c.to);
        TNode t(c.placement, 20);
        TChessboard* after = test_support::AfterBlackMove(t, c.from, c.to);
        TCustomSetOfSquares<23> free, nearly;
        free.Clear();
        nearly.Clear();
        if (c.freePawn) {
            free.Insert((unsigned char)Sq(c.freePawn));
            const int p = Sq(c.freePawn);
            EXPECT_EQ((after->IsBlackPawnFree2<false, false>((char)(p & 7), (char)(p >> 3), nullptr)), -1);
        }
        short major = 0, minor = 0;
        unsigned char captured = c.captured;
        char lastMinor = 0;
        const bool sure = false, reduced = false;
        const unsigned char flights = 5;
        const char pawn = c.leadingPawn ? (char)Sq(c.leadingPawn) : (char)-1;
        t.node.SortBlackMoves_CheckSquaresAttackedByBlackKing<short>(after, major, minor, free, nearly, captured, sure,
                                                                     lastMinor, reduced, flights, flights, pawn);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
    }
}

// The criteria change the ranking but neither the kept answers nor any verdict; with logging
// under the custom-logging option the ranking is that of the plain instance.
TEST(BlackCriteria, InstancesRankAlike)
{
    const char* const placements[] = {"r3k3/8/8/8/8/8/8/R3K2Q", "8/8/8/2k5/8/1Q6/8/K7",
                                      "4k3/3ppp2/8/8/8/8/8/R3K2R"};
    const uint8_t custom = g_bCustomLogging;
    g_bCustomLogging = 1;
    for (const char* placement : placements) {
        SCOPED_TRACE(placement);
        TNode plain(placement, 20);
        std::vector<TMove> a = Replies(plain.node), b = a;
        const int ka = Sort<false, 0, true>(plain.node, a);
        const int kb = Sort<true, 0, true>(plain.node, b);
        ASSERT_EQ(ka, kb);
        ASSERT_GT(ka, 0);
        EXPECT_EQ(Ranked(a, ka), Ranked(b, kb));
    }
    g_bCustomLogging = custom;
}

// Without the other heuristics the node carries the forced-mate heuristic alone during the
// call (the answers' positions inherit it) and its own word afterwards, whatever the result.
TEST(BlackCriteria, ForcedMateOnlyWordDuringTheCall)
{
    const uint32_t word = TChessboard::SH_FINDFORCEDMATE | TChessboard::SH_KEEPKINGONTHEEDGE;
    const char* const placements[] = {"r3k3/8/8/8/8/8/8/R3K2Q", "k7/8/1K6/8/8/8/8/1R6"};
    for (const char* placement : placements) {
        SCOPED_TRACE(placement);
        TNode t(placement, 20);
        t.node.m_nSpecialHeuristics = word;
        t.node.m_nHeuristicsParams = t.node.CalcHeuristicsParams<false>();
        const uint32_t params = t.node.m_nHeuristicsParams;
        std::vector<TMove> moves = Replies(t.node);
        Sort<false, 0, false>(t.node, moves);
        EXPECT_EQ(t.node.m_nSpecialHeuristics, word);
        EXPECT_EQ(t.node.m_nHeuristicsParams, params);
        const TChessboard& trial = t.node.m_pStack->m_pBoards[t.node.m_nPliesLeft];
        EXPECT_EQ(trial.m_nSpecialHeuristics, (uint32_t)TChessboard::SH_FINDFORCEDMATE);
        // No moves at all: the same restore.
        bool dropped = false;
        EXPECT_EQ((t.node.SortBlackMoves<false, 0, false>(0, moves.data(), dropped)), 0);
        EXPECT_EQ(t.node.m_nSpecialHeuristics, word);
    }
}

// The light ordering ranks an answer that mates White like any other (in the best-defence
// engine's last pass, where no doubtful-mate test runs); the full ordering decides the node by
// it. A further heuristic bit the light ordering never reads changes no ranking.
TEST(BlackCriteria, LightOrdering)
{
    const char* const mate = "r5k1/8/8/8/8/8/5PPP/6K1";
    {
        TNode t(mate, 20);
        std::vector<TMove> moves = Replies(t.node);
        EXPECT_EQ((Sort<false, 0, true>(t.node, moves)), -2);
    }
    {
        TNode t(mate, 20);
        t.node.m_byMode = 2;
        std::vector<TMove> moves = Replies(t.node);
        const int kept = Sort<false, 2, true>(t.node, moves);
        ASSERT_GT(kept, 0);
        const auto ra1 = std::find(moves.begin(), moves.begin() + kept, SquareMove("a8", "a1"));
        ASSERT_NE(ra1, moves.begin() + kept);
        EXPECT_NE(ra1->ranking, 127);
    }
    const char* const placements[] = {mate, "4k3/3ppp2/8/8/8/8/8/R3K2R", "r3k3/8/8/8/8/8/8/R3K2Q"};
    for (const char* placement : placements) {
        SCOPED_TRACE(placement);
        TNode a(placement, 20), b(placement, 20);
        a.node.m_byMode = b.node.m_byMode = 2;
        a.node.m_nSpecialHeuristics = TChessboard::SH_SWEEPINGWHITEROOK;
        b.node.m_nSpecialHeuristics = TChessboard::SH_SWEEPINGWHITEROOK | TChessboard::SH_DONTLETFIGUREUNBLOCK;
        std::vector<TMove> ma = Replies(a.node), mb = Replies(b.node);
        const int ka = Sort<false, 2, true>(a.node, ma), kb = Sort<false, 2, true>(b.node, mb);
        ASSERT_EQ(ka, kb);
        EXPECT_EQ(Ranked(ma, ka), Ranked(mb, kb));
    }
}

// An answer after which the global rules leave White no mate (Kd5-e5: the light bishop never
// checks the king, Black keeps two figures and two pawns) ends the node at once with no mate,
// in the best-defence ordering too, and is not recorded as a found defence.
TEST(BlackCriteria, AnswerThatLeavesNoMateByTheRules)
{
    const char* const placement = "1n5r/pp6/8/3k4/8/8/8/KB6";
    TNode plain(placement, 10);
    std::vector<TMove> moves = Replies(plain.node);
    EXPECT_EQ((Sort<false, 0, true>(plain.node, moves)), -2);

    TNode best(placement, 10);
    best.node.m_byMode = 1;
    moves = Replies(best.node);
    EXPECT_EQ((Sort<false, 1, true>(best.node, moves)), -2);
    EXPECT_TRUE(best.problem.m_vecBlacksAnswers.empty());
}

std::vector<TMove> s_reported;
void NoteReported(TMove move, const char*, int32_t, const wchar_t*) { s_reported.push_back(move); }

// The best-defence ordering records a mating answer and goes on: one list entry, a callback
// at each of its refutation points (no legal reply, no escape from the mate, the doubtful-mate
// test's mate), and the kept count as result.
TEST(BlackCriteria, BestDefenceRecording)
{
    // Ra1 mates: White has no legal reply, and the check leaves no escape from the mate.
    TNode t("r6k/8/8/8/8/8/5PPP/6K1", 20);
    t.node.m_byMode = 1;
    t.problem.m_pfnBlackMoveCallback = NoteReported;
    s_reported.clear();
    std::vector<TMove> moves = Replies(t.node);
    const int kept = Sort<false, 1, true>(t.node, moves);
    EXPECT_GT(kept, 0);
    const TMove mate = SquareMove("a8", "a1");
    ASSERT_EQ(t.problem.m_vecBlacksAnswers.size(), 1u);
    EXPECT_EQ(t.problem.m_vecBlacksAnswers[0].move, mate);
    EXPECT_FALSE(t.problem.m_vecBlacksAnswers[0].byStatistics);
    EXPECT_EQ(std::count(s_reported.begin(), s_reported.end(), mate), 3);

    // With a heuristic in force the mode-1 node records nothing, yet still ranks the mate.
    TNode h("r6k/8/8/8/8/8/5PPP/6K1", 20);
    h.node.m_byMode = 1;
    h.node.m_nSpecialHeuristics = TChessboard::SH_KEEPKINGONTHEEDGE;
    std::vector<TMove> again = Replies(h.node);
    EXPECT_GT((Sort<false, 1, true>(h.node, again)), 0);
    EXPECT_TRUE(h.problem.m_vecBlacksAnswers.empty());

    // An answer put at the head stands first, once, with its flag beside it.
    const TMove other = SquareMove("a8", "a2");
    t.problem.InsertBlacksAnswerFirst(other);
    t.problem.InsertBlacksAnswerFirst(mate);
    ASSERT_EQ(t.problem.m_vecBlacksAnswers.size(), 2u);
    EXPECT_EQ(t.problem.m_vecBlacksAnswers[0].move, other);
    EXPECT_FALSE(t.problem.m_vecBlacksAnswers[0].byStatistics);
    EXPECT_EQ(t.problem.m_vecBlacksAnswers[1].move, mate);
}

// A temporary-register verdict ends the best-defence ordering too: the answer whose position
// the register knows as no mate stands first in the list, once, beside its flag.
TEST(BlackCriteria, BestDefenceRegisterVerdict)
{
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed);
        TNode t("k7/8/8/8/8/8/8/3R2K1", 20);
        TNode after("1k6/8/8/8/8/8/8/3R2K1", 19);
        t.problem.m_tempRegister.SetBucketCount(16384);
        t.problem.m_tempRegister.Insert<true>(19, after.node.m_arBoard, false);
        t.node.m_byMode = 1;
        const TMove answer = SquareMove("a8", "b8"), earlier = SquareMove("a8", "b7");
        t.problem.AddBlacksAnswer(earlier, true);
        if (listed) t.problem.AddBlacksAnswer(answer, false);
        std::vector<TMove> moves = Replies(t.node);
        EXPECT_EQ((Sort<false, 1, true>(t.node, moves)), -2);
        ASSERT_EQ(t.problem.m_vecBlacksAnswers.size(), 2u);
        EXPECT_EQ(t.problem.m_vecBlacksAnswers[listed ? 1 : 0].move, answer);
        EXPECT_EQ(t.problem.m_vecBlacksAnswers[listed ? 0 : 1].move, earlier);
        EXPECT_TRUE(t.problem.m_vecBlacksAnswers[listed ? 0 : 1].byStatistics);
    }
}

// One answer's outcome under the criteria: the verdict, both terms and what they noted.
struct TAnswerOutcome {
    int verdict;
    short major, minor;
    int childFlight;
    bool extEdgeChanged;
    bool operator==(const TAnswerOutcome&) const = default;
};

// Every answer of the node ranked at one cost level in one pass, the way the ordering calls the
// criteria; `wordGate` picks the entry to the heuristics word's criteria (both rank alike).
template <int level, bool wordGate>
std::vector<TAnswerOutcome> RankAll(TChessboard& node, const std::vector<TMove>& replies, bool otherHeuristics,
                                    uint32_t fullWord)
{
    constexpr bool reduced = level >= kBlackLevelReduced, minimal = level >= kBlackLevelMinimal;
    constexpr bool light = level == kBlackLevelLight;
    TLazyBlackOrderingSummary summary(node, reduced || light, minimal || light, light);
    TBlackCriteriaCall call{summary, reduced, minimal, light, false, otherHeuristics, fullWord, false};
    call.SetNode(node);
    std::fill(std::begin(call.aroundWhiteKing), std::end(call.aroundWhiteKing), 255);
    std::fill(std::begin(call.aroundBlackKing), std::end(call.aroundBlackKing), 255);
    std::vector<TAnswerOutcome> out;
    for (TMove answer : replies) {
        TChessboard local;
        TChessboard* child = node.MakeChildCopy(local);
        if (child->MakeBlackMove<0, false, false>(answer, false) <= 0) continue;
        TBlackAnswerTerms terms{child, answer};
        const int verdict = node.RankBlackAnswer<level, wordGate>(call, terms);
        out.push_back({verdict, terms.major, terms.minor, terms.childFlight, terms.extEdgeChanged});
    }
    return out;
}

// One answer of the node of `placement` (Black to move with `plies` left), ranked at one cost
// level after `set` has prepared the node.
template <int level, class Set>
TAnswerOutcome RankOne(const char* placement, uint16_t plies, const char* from, const char* to, Set&& set)
{
    TNode t(placement, plies);
    set(t.node);
    const std::vector<TAnswerOutcome> out =
        RankAll<level, true>(t.node, {SquareMove(from, to)}, true, t.node.m_nSpecialHeuristics);
    EXPECT_EQ(out.size(), 1u) << placement;
    return out.empty() ? TAnswerOutcome{} : out[0];
}

// The king steps from d3 to c2 beside its pawn b2, which the white king a2 holds: the step
// covers the pawn and its promotion square, White (without figures) cannot stop it any more, so
// the step is pressed forward (major -3) and the minor amount the step's edge value added is
// taken back. Without heuristics that value, 1 for a step towards the edge, was added and goes
// again; under the surrounded-king rule a step off the edge earns it nothing, and nothing is
// taken back for it (the minor term is not lowered by an amount never added).
TEST(BlackCriteria, KingStepTakesBackOnlyTheEdgeValueItWasGiven)
{
    const struct {
        uint32_t word;
        short major, minor;
    } cases[] = {{0, -7, -14}, {TChessboard::SH_ASSERTBLACKKINGSURROUNDED, -7, -9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const TAnswerOutcome o = RankOne<kBlackLevelFull>("8/8/8/8/8/3k4/Kp6/8", 20, "d3", "c2", [&](TChessboard& n) {
            n.m_nSpecialHeuristics = c.word;
            n.m_nHeuristicsParams = n.CalcHeuristicsParams<false>();
        });
        EXPECT_EQ(o.verdict, kBlackAnswerRanked);
        EXPECT_EQ(o.major, c.major);
        EXPECT_EQ(o.minor, c.minor);
    }
}

// The pawn d4 steps to d3 beside its king e2. Against the knight a1 it runs through unopposed
// (free, 1); against the rook a1 or h1, or the bishop b1, each covering d1, it gets through only
// because its king holds d1 (free though contested, -1). Either way the advance of a pawn free
// in the answer's position is pressed forward alike.
TEST(BlackCriteria, AdvanceOfAFreePawnCountsAContestedOneAlike)
{
    const struct {
        const char* placement;
        signed char free;
    } cases[] = {{"7K/8/8/8/3p4/8/4k3/N7", 1},
                 {"7K/8/8/8/3p4/8/4k3/R7", -1},
                 {"7K/8/8/8/3p4/8/4k3/7R", -1},
                 {"7K/8/8/8/3p4/8/4k3/1B6", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placement);
        {
            TNode t(c.placement, 20);
            const TChessboard* after = test_support::AfterBlackMove(t, "d4", "d3");
            EXPECT_EQ((after->IsBlackPawnFree2<false, false>(3, 2, nullptr)), c.free);
        }
        const TAnswerOutcome o = RankOne<kBlackLevelFull>(c.placement, 20, "d4", "d3", [](TChessboard&) {});
        EXPECT_EQ(o.verdict, kBlackAnswerRanked);
        EXPECT_EQ(o.major, 0);
        EXPECT_EQ(o.minor, -2);
    }
}

// Each answer is judged on its own position: the node's facts, worked out when the first answer
// of a pass reads them, and the node's test whether a pawn on the seventh rank promotes at once
// (asked for an answer that takes it) try their moves on the slot where the answer's position
// stands, and leave it as the move made it. Every answer at every cost level, at the nodes two
// plies below positions with checks, captures of seventh-rank pawns and promotions.
TEST(BlackCriteria, AnswersPositionKeptThroughTheCriteria)
{
    const char* const placements[] = {"1k6/1R6/8/N7/8/3K4/n5p1/8", "4k3/1P1r4/5n2/8/8/2N5/4P3/4K2R",
                                      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8"};
    int answers = 0;
    const auto kept = [&](TChessboard& node) {
        const std::vector<TMove> replies = Replies(node);
        const auto level = [&]<int cost>() {
            TLazyBlackOrderingSummary summary(node, cost >= kBlackLevelReduced, cost >= kBlackLevelMinimal);
            TBlackCriteriaCall call{summary, cost >= kBlackLevelReduced, cost >= kBlackLevelMinimal,
                                    cost == kBlackLevelLight, false, true, node.m_nSpecialHeuristics, false};
            call.SetNode(node);
            std::fill(std::begin(call.aroundWhiteKing), std::end(call.aroundWhiteKing), 255);
            std::fill(std::begin(call.aroundBlackKing), std::end(call.aroundBlackKing), 255);
            for (TMove answer : replies) {
                TChessboard local;
                TChessboard* child = node.MakeChildCopy(local);
                if (child->MakeBlackMove<0, false, false>(answer, false) <= 0) continue;
                const TChessboard made = *child;
                TBlackAnswerTerms terms{child, answer};
                node.RankBlackAnswer<cost, true>(call, terms);
                ASSERT_TRUE(std::equal(std::begin(made.m_arBoard), std::end(made.m_arBoard), child->m_arBoard) &&
                            made.m_lastMove == child->m_lastMove && made.m_nPliesLeft == child->m_nPliesLeft)
                    << node.GetFENCode(false) << " answer " << (int)answer.from << "-" << (int)answer.to
                    << " level " << cost;
                ++answers;
            }
        };
        level.template operator()<kBlackLevelFull>();
        level.template operator()<kBlackLevelReduced>();
        level.template operator()<kBlackLevelMinimal>();
        level.template operator()<kBlackLevelLight>();
    };
    for (const char* placement : placements) {
        SCOPED_TRACE(placement);
        if (!VisitTwoPliesDown(placement, kept)) return;
    }
    EXPECT_GT(answers, 1000);
}

// Below the full level the criteria of the heuristics word are entered only for a word with a
// bit they read there: every answer ranks as when they are entered for any word but 0, at each
// level below the full one, for each bit they read, a bit they do not and the forced-mate-only
// word of a search whose full word keeps figures blocked (White's pieces listed as blocked), at
// the nodes two plies below positions with checks, captures, promotions and pawn play.
TEST(BlackCriteria, WordCriteriaEnteredOnlyForTheBitsTheyRead)
{
    using B = TChessboard;
    struct TWord {
        uint32_t word;
        bool otherHeuristics;
        uint32_t fullWord;
    } const words[] = {
        {B::SH_DONTLETFIGUREUNBLOCK, true, 0},
        {B::SH_KEYSQUARE, true, 0},
        {B::SH_ASSERTBLACKKINGSURROUNDED | B::SH_DONTLOSEANYFIGURES, true, 0},
        {B::SH_SEASNAKE, true, 0},
        {B::SH_SWEEPINGWHITEROOK, true, 0},
        {B::SH_KEEPKINGONTHEEDGE, true, 0},
        {B::SH_FINDFORCEDMATE, false, B::SH_FINDFORCEDMATE | B::SH_DONTLETFIGUREUNBLOCK},
    };
    const char* const placements[] = {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R",
                                      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8", "4k3/3ppp2/8/8/8/8/1p4p1/R3K2R",
                                      "1k6/1R6/8/N7/8/3K4/n5p1/8"};
    int answers = 0;
    const auto compare = [&](TChessboard& node) {
        const std::vector<TMove> replies = Replies(node);
        for (const TWord& w : words) {
            node.m_nSpecialHeuristics = w.word;
            // Keeping figures blocked: White's first eight pieces but the king count as blocked.
            TThreadInfo& info = node.GetThreadInfo();
            std::fill(std::begin(node.m_arDLFUSquares), std::end(node.m_arDLFUSquares), (unsigned char)255);
            info.m_nDLFUCount = 0;
            if ((w.word | w.fullWord) & B::SH_DONTLETFIGUREUNBLOCK)
                for (int sq = 0; sq < 64 && info.m_nDLFUCount < 8; ++sq)
                    if ((node.m_arBoard[sq] & WHITE) && node.m_arBoard[sq] != WK) {
                        const int k = info.m_nDLFUCount++;
                        info.m_arDLFUSquares[k] = info.m_arDLFUOrigSquares[k] = node.m_arDLFUSquares[k] =
                            (unsigned char)sq;
                    }
            const auto same = [&]<int level>() {
                const auto gated = RankAll<level, true>(node, replies, w.otherHeuristics, w.fullWord);
                const auto entered = RankAll<level, false>(node, replies, w.otherHeuristics, w.fullWord);
                EXPECT_EQ(gated, entered) << node.GetFENCode(false) << " word " << w.word << " level " << level;
                answers += (int)gated.size();
            };
            same.template operator()<kBlackLevelReduced>();
            same.template operator()<kBlackLevelMinimal>();
            same.template operator()<kBlackLevelLight>();
        }
        node.m_nSpecialHeuristics = 0;
        std::fill(std::begin(node.m_arDLFUSquares), std::end(node.m_arDLFUSquares), (unsigned char)255);
        node.GetThreadInfo().m_nDLFUCount = 0;
    };
    for (const char* placement : placements) {
        SCOPED_TRACE(placement);
        if (!VisitTwoPliesDown(placement, compare)) return;
    }
    EXPECT_GT(answers, 100000);
}

// The rook's room and loose-minor test from one walk of its lines give what the two separate
// tests give, on every square of the nodes two plies below positions with knights and bishops
// of both colours, some defended and some not.
TEST(BlackCriteria, RookRoomAndLooseMinorInOneWalk)
{
    const char* const placements[] = {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R",
                                      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1",
                                      "3r4/1k6/8/2N1r1B1/8/3n4/1B6/4K2R"};
    int compared = 0;
    const auto compare = [&compared](TChessboard& node) {
        for (unsigned char sq = 0; sq < 64; ++sq) {
            const unsigned lines = node.BlackRookRoomAndLooseMinor(sq);
            EXPECT_EQ(lines & 0xFF, node.FreeAroundBlackRook(sq)) << node.GetFENCode(false) << " " << (int)sq;
            EXPECT_EQ((lines & 0x100) != 0, node.DoesBlackRookAttackUndefendedMinorPieces(sq))
                << node.GetFENCode(false) << " " << (int)sq;
            EXPECT_EQ(lines >> 9, 0u);
            compared += (lines & 0x100) != 0;
        }
    };
    for (const char* placement : placements) {
        SCOPED_TRACE(placement);
        if (!VisitTwoPliesDown(placement, compare)) return;
    }
    // Squares whose lines end on a loose minor piece are among them.
    EXPECT_GT(compared, 1000);
}

// Black's pass in one-colour play is weighed as a king's move onto its own square, by the
// rules for any answer and by those for king answers. Leaving White's king hemmed in on the edge
// it comes a point earlier, as a moved piece would: the king f2 takes g1 and g2 from the king h1,
// the bishop b8 takes h2; three steps away (e2) the king takes nothing. Beside the loose knight
// d2 it keeps the king's attack on White's few figures, weighed by the knight's strength (3, with
// no queen or rook on the board) off the major term; away from the knight (e5) nothing. As a
// king answer it is weighed by White's safe checks after it: none (the a-pawn and the king
// check nothing) takes 3 off the major term, the knight's two (c4 and f3 for the king e3, c4
// and f3 for e5) add 2. Under the key square a king answer, the pass too, comes 6 points earlier.
TEST(BlackCriteria, BlackPasses)
{
    struct TCase {
        const char* placement;
        const char* king;
        uint32_t word;
        int major, minor;
    } const cases[] = {
        {"1b6/8/8/8/8/8/P4k2/7K", "f2", 0, -3, -1},
        {"1b6/8/8/8/8/8/P3k3/7K", "e2", 0, -3, 0},
        {"8/8/8/8/8/4k3/3N4/7K", "e3", 0, -3 + 2, 0},
        {"8/8/8/4k3/8/8/3N4/7K", "e5", 0, 2, 0},
        {"1b6/8/8/8/8/8/P3k3/7K", "e2", TChessboard::SH_KEYSQUARE, -3, -6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.placement);
        const auto pass = [&c](TChessboard& node) {
            node.m_byFlags |= 1;
            node.m_nSpecialHeuristics = c.word;
        };
        const TAnswerOutcome o = RankOne<kBlackLevelFull>(c.placement, 20, c.king, c.king, pass);
        EXPECT_EQ(o.major, c.major);
        EXPECT_EQ(o.minor, c.minor);
    }
}

// Under the sweeping rook every answer that lands on the black king's file or rank with open
// squares between comes later, a pawn's capture among them; a pawn's quiet step is weighed by
// its own rule instead. The squares between are those of the position before the answer: the
// rook e5 sliding down its king's file to e2 left a piece between.
TEST(BlackCriteria, SweepingRookPawnCaptureOntoTheKingsLine)
{
    struct TCase {
        const char* placement;
        const char* from;
        const char* to;
        int major;
    } const cases[] = {
        {"4k3/8/8/3p4/4N3/8/8/R6K", "d5", "e4", 3},
        {"6k1/8/8/3p4/4N3/8/8/R6K", "d5", "e4", 0},
        {"4k3/8/8/4r3/8/8/8/R6K", "e5", "e2", 0},
    };
    const auto sweeping = [](TChessboard& node) {
        node.m_nSpecialHeuristics = TChessboard::SH_SWEEPINGWHITEROOK;
        node.m_nHeuristicsParams = node.CalcHeuristicsParams<false>();
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.placement);
        EXPECT_EQ((RankOne<kBlackLevelFull>(c.placement, 20, c.from, c.to, sweeping).major), c.major);
    }
}

}  // namespace

// Captures and the threats they remove. The queen takes the rook d5 with check: the rook with
// the pawn d4 threatened the knight c5, which only the pawn wins (the rook alone would lose the
// exchange), and White in check can no longer take it; the capture is weighed one point
// earlier for it, and one more since the knight, which hung before it, hangs no longer. (The
// queen also walks nearer the white king, one point, and keeps a safe
// check after winning the rook with White low on material: three points of the major term for
// the rook; Black staying ahead adds nothing, since the rook was White's only major.) The knight takes a pawn in a balanced game without white figures and stands en
// prise to the pawn e3: the balanced game's second count of the capture goes, as it would stay
// only for a captured figure.
TEST(BlackCriteria, CapturesWeighedByWhatTheyTakeAndRemove)
{
    struct TCase {
        const char* placement;
        const char* from;
        const char* to;
        int ranking;
    } const cases[] = {
        {"7k/5q2/1p6/2nR4/3P4/8/6K1/8", "f7", "d5", -74},
        {"7k/7p/2n5/8/3P4/4P3/8/7K", "c6", "d4", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.placement);
        TNode t(c.placement, 20);
        std::vector<TMove> moves = Replies(t.node);
        const int kept = Sort<false, 0, true>(t.node, moves);
        const TMove wanted = SquareMove(c.from, c.to);
        int ranking = 1000;
        for (int i = 0; i < kept; ++i)
            if (moves[(size_t)i].from == wanted.from && moves[(size_t)i].to == wanted.to) ranking = moves[(size_t)i].ranking;
        EXPECT_EQ(ranking, c.ranking);
    }
}

// Under the forced-mate search at level 2 a capture that removes the white piece threatening a
// black figure is weighed only when the search takes captures next to the black king among its
// candidates, and only for a figure within three squares of the king: the bishop taking the rook
// that hangs the knight e7 comes earlier for it, the one taking the rook that hangs the knight
// c4, four squares from the king, does not.
TEST(BlackCriteria, ForcedMateWeighsThreatsRemovedNearTheKing)
{
    struct TCase {
        const char* placement;
        const char* from;
        const char* to;
        bool weighed;
    } const cases[] = {{"6k1/4n3/8/1b6/8/8/4R3/Q6K", "b5", "e2", true},
                       {"6k1/8/8/8/2n1R3/7K/8/Qb6", "b1", "e4", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.placement);
        short minor[2] = {0, 0};
        for (int width = 0; width < 2; ++width)
            minor[width] = RankOne<kBlackLevelFull>(c.placement, 14, c.from, c.to, [width](TChessboard& node) {
                               node.m_nSpecialHeuristics = TChessboard::SH_FINDFORCEDMATE;
                               node.m_nHeuristicsParams = node.CalcHeuristicsParams<false>();
                               node.GetThreadInfo().m_nFFMLevel = 2;
                               node.GetThreadInfo().m_nFFMWidth = (uint8_t)width;
                           }).minor;
        if (c.weighed) EXPECT_LT(minor[1], minor[0]);
        else EXPECT_EQ(minor[1], minor[0]);
    }
}

// Close to the leaves too (ten plies, the reduced cost level), a king step that makes the king
// the only guard of a figure that one white piece attacks (Kd5 for the knight c6 and the rook
// c1) comes a point earlier; with a second attacker (the bishop a8) the king's guard does not
// hold it, and the step gets nothing for it.
TEST(BlackCriteria, KingTakesUpGuardOfAFigureNearTheLeaves)
{
    const auto none = [](TChessboard&) {};
    const TAnswerOutcome alone = RankOne<kBlackLevelReduced>("8/8/2n5/4k3/8/8/8/2R4K", 10, "e5", "d5", none);
    const TAnswerOutcome two = RankOne<kBlackLevelReduced>("B7/8/2n5/4k3/8/8/8/2R4K", 10, "e5", "d5", none);
    EXPECT_EQ(alone.minor, two.minor - 1);
    EXPECT_EQ(alone.major, two.major);
}

// A rook check from beside the white king (Ra2-g2+) comes six points earlier only when White
// cannot meet it there: no other white piece takes the rook and Black covers it (the pawn h3),
// so the king cannot take it either. Undefended, the king simply takes it.
TEST(BlackCriteria, CheckBesideTheWhiteKing)
{
    const auto none = [](TChessboard&) {};
    const TAnswerOutcome alone = RankOne<kBlackLevelLight>("6k1/8/8/8/8/8/r7/6K1", 18, "a2", "g2", none);
    const TAnswerOutcome covered = RankOne<kBlackLevelLight>("6k1/8/8/8/8/7p/r7/6K1", 18, "a2", "g2", none);
    EXPECT_EQ(covered.minor, alone.minor - 6);
}

// The light ordering makes no square test for a promotion: a queen promoted on a square White
// holds (the knight d2 covers b1) pays the save-the-queen and promoted-queen penalties all the
// same (7 and 3 of the major term, White having fewer than three figures).
TEST(BlackCriteria, LightOrderingMakesNoSquareTestForAPromotion)
{
    const auto rank = [](const char* placement, uint16_t plies, const char* from, const char* to,
                         unsigned char promotion, uint32_t word) {
        TNode t(placement, plies);
        t.node.m_nSpecialHeuristics = word;
        TMove move = SquareMove(from, to);
        move.promotion = promotion;
        const std::vector<TAnswerOutcome> out = RankAll<kBlackLevelLight, true>(t.node, {move}, true, word);
        EXPECT_EQ(out.size(), 1u) << placement;
        return out.empty() ? TAnswerOutcome{} : out[0];
    };
    constexpr uint32_t promotedQueen = TChessboard::SH_SAVEQUEENROOK | TChessboard::SH_DONTLETPROMOTEDQUEENMOVE;
    const TAnswerOutcome bare = rank("k7/8/8/8/8/8/1p1N4/7K", 12, "b2", "b1", PT_QUEEN, 0);
    const TAnswerOutcome heuristics = rank("k7/8/8/8/8/8/1p1N4/7K", 12, "b2", "b1", PT_QUEEN, promotedQueen);
    EXPECT_EQ(heuristics.major, bare.major - 10) << "the square White holds spared the new queen";
}

// Runs `check` once for each cost level that ranks a promotion by the same rules.
template <class Check>
void AtEveryLevel(Check&& check)
{
    check.template operator()<kBlackLevelFull>();
    check.template operator()<kBlackLevelReduced>();
    check.template operator()<kBlackLevelLight>();
}

// One answer of a placement (Black to move with `plies` left) ranked at one cost level, without
// heuristics.
template <int level>
TAnswerOutcome RankMove(const char* placement, uint16_t plies, const char* from, const char* to,
                        unsigned char promotion = 0)
{
    TNode t(placement, plies);
    TMove move = SquareMove(from, to);
    move.promotion = promotion;
    const std::vector<TAnswerOutcome> out = RankAll<level, true>(t.node, {move}, true, 0);
    EXPECT_EQ(out.size(), 1u) << placement << " " << from << to;
    return out.empty() ? TAnswerOutcome{} : out[0];
}

// A black promotion weighed at every level: a checking one counts the white king's room after
// the answer (b1=Q+ takes g1 from the king h1, which keeps two free squares, so at 14 plies, the
// rule's 13 reached, the minor term is two lower than at 12), and a minor piece promoted by
// taking White's last rook is weighed by the node's majors (a knight costs 2 + 4 * 2 of the minor
// term, a rook 2 + 4 * 3; the full level, which weighs the two new pieces by further criteria,
// is left out of that comparison).
TEST(BlackCriteria, PromotionsWeighedByTheKingsRoomAfterThemAndByTheNodesMajors)
{
    AtEveryLevel([]<int level>() {
        SCOPED_TRACE("level " + std::to_string(level));
        const auto rank = RankMove<level>;
        const TAnswerOutcome early = rank("k7/8/8/8/8/8/1p6/7K", 12, "b2", "b1", PT_QUEEN);
        const TAnswerOutcome late = rank("k7/8/8/8/8/8/1p6/7K", 14, "b2", "b1", PT_QUEEN);
        EXPECT_EQ(late.minor, early.minor - 2) << "the king's room was counted before the answer";

        if (level == kBlackLevelFull) return;
        const TAnswerOutcome knight = rank("3k4/8/8/8/4B3/5N1K/1p6/R7", 12, "b2", "a1", PT_KNIGHT);
        const TAnswerOutcome rook = rank("3k4/8/8/8/4B3/5N1K/1p6/R7", 12, "b2", "a1", PT_ROOK);
        EXPECT_EQ(knight.minor, rook.minor + 4) << "the knight counted 3, as after White's last major";
    });
}

// A check by a piece White takes for nothing costs, from 20 plies on, the checking piece's
// strength less 5 instead of 6: for b1=R+, which the rook a1 takes, the strength of the pawn
// that moved (1, so 4), not of the rook it became (3, so 2). At 18 plies the check costs 6.
TEST(BlackCriteria, AnEnPriseCheckingPromotionCostsThePawnItWas)
{
    AtEveryLevel([]<int level>() {
        SCOPED_TRACE("level " + std::to_string(level));
        const TAnswerOutcome near = RankMove<level>("7k/8/8/8/8/8/1p6/R6K", 18, "b2", "b1", PT_ROOK);
        const TAnswerOutcome far = RankMove<level>("7k/8/8/8/8/8/1p6/R6K", 20, "b2", "b1", PT_ROOK);
        EXPECT_EQ(far.minor - near.minor, 2);
        EXPECT_EQ(far.major, near.major);
    });
}

// In a balanced game (state bit 0x100) a capture counts twice, except a pawn taken while White
// keeps two rooks: the knight b5 taking the pawn c3 costs no more in the minor term than without
// the balance, the pawn d5 taking the knight e4 costs twice the knight's strength (2) more.
TEST(BlackCriteria, ABalancedGameCountsTwiceEveryCaptureButAPawnTakenFromAStrongWhite)
{
    AtEveryLevel([]<int level>() {
        SCOPED_TRACE("level " + std::to_string(level));
        const auto minorCost = [](const char* from, const char* to) {
            const char* placement = "7k/8/8/1n1p4/4N3/2P5/8/RR4K1";
            const TAnswerOutcome plain = RankMove<level>(placement, 12, from, to);
            TNode t(placement, 12);
            t.node.m_wState |= 0x100;
            const std::vector<TAnswerOutcome> out = RankAll<level, true>(t.node, {SquareMove(from, to)}, true, 0);
            EXPECT_EQ(out.size(), 1u);
            return out.empty() ? 0 : plain.minor - out[0].minor;
        };
        EXPECT_EQ(minorCost("b5", "c3"), 0) << "the pawn taken from two rooks";
        EXPECT_EQ(minorCost("d5", "e4"), 4) << "the knight taken by a pawn";
    });
}

// A captured pawn is pushed back by 3 in the minor term, unless state bit 0x2 is set, on any
// rank but the seventh: the knight taking the pawn c6 gains the 3 when the bit is cleared, the
// knight taking the pawn c7, which the bishop c8 keeps from promoting, gains nothing.
TEST(BlackCriteria, ACapturedSeventhRankPawnThatCannotPromoteIsNotPushedBack)
{
    AtEveryLevel([]<int level>() {
        SCOPED_TRACE("level " + std::to_string(level));
        const auto pushBack = [](const char* placement, const char* from, const char* to) {
            const auto withBit = [](TChessboard& node) { node.m_wState |= 0x2; };
            const auto withoutBit = [](TChessboard& node) { node.m_wState &= (uint16_t)~0x2; };
            return RankOne<level>(placement, 12, from, to, withoutBit).minor -
                   RankOne<level>(placement, 12, from, to, withBit).minor;
        };
        EXPECT_EQ(pushBack("8/2b4k/2P5/4n3/8/8/8/R6K", "e5", "c6"), 3) << "a pawn on the sixth rank";
        EXPECT_EQ(pushBack("2b5/2P4k/4n3/8/8/8/8/R6K", "e6", "c7"), 0) << "a pawn on the seventh rank";
    });
}

// A figure taken without counterplay comes earlier in the major term, with the surrounded-king
// heuristic by 5 more when White has at most three figures near the black king; both sides'
// figures are counted and weighed as they stood before the capture. The rook d8 takes the
// knight d6: in a balanced game (state bit 0x100) it gains the 5 from White's three figures, not
// from four, which the capture leaves at three; in a game that is not balanced Black's four
// figures (14) do not outweigh White's queen, knight and bishop (15), though they outweigh what
// the capture leaves of them, so the capture gains neither the knight's 2 nor the 5. The pawn
// b2 that takes the knight a1 and promotes leaves Black four figures, but Black had three
// before the capture, so that capture gains nothing either.
TEST(BlackCriteria, AFigureTakenWithoutCounterplayWeighsBothSidesBeforeTheCapture)
{
    AtEveryLevel([]<int level>() {
        SCOPED_TRACE("level " + std::to_string(level));
        struct TCase {
            const char* placement;
            uint16_t state;
            int gain;
            const char* from = "d8";
            const char* to = "d6";
            unsigned char promotion = 0;
        } const cases[] = {{"3r1k2/8/3N4/8/8/8/8/BB5K", 0x100, 5},
                           {"3r1k2/8/3N4/8/8/7N/8/BB5K", 0x100, 0},
                           {"1n1r1k1n/8/b2N4/8/8/8/8/1B4QK", 0, 0},
                           {"3r4/8/4bn2/8/7R/2k5/1p6/N6K", 0, 0, "b2", "a1", PT_QUEEN}};
        for (const TCase& c : cases) {
            const auto rank = [&c](uint32_t word) {
                TNode t(c.placement, 12);
                t.node.m_wState |= c.state;
                t.node.m_nSpecialHeuristics = word;
                TMove move = SquareMove(c.from, c.to);
                move.promotion = c.promotion;
                const std::vector<TAnswerOutcome> out = RankAll<level, true>(t.node, {move}, true, word);
                EXPECT_EQ(out.size(), 1u) << c.placement;
                return out.empty() ? 0 : out[0].major;
            };
            EXPECT_EQ(rank(0) - rank(TChessboard::SH_ASSERTBLACKKINGSURROUNDED), c.gain) << c.placement;
        }
    });
}

// In a balanced game (state bit 0x100) a pin of White's advanced pawn with a free path to its
// promotion square comes earlier in the major term, by 1 when White can attack the pinner: the
// bishop h5 to e8 pins the pawn c6 to the king a4, and the rook a1 can go to e1. The path is the
// one the pawn had before the pin; a knight on c8 blocks it and the pin gains nothing.
TEST(BlackCriteria, APinnedAdvancedPawnCountsByItsPathBeforeThePin)
{
    AtEveryLevel([]<int level>() {
        SCOPED_TRACE("level " + std::to_string(level));
        const auto major = [](const char* placement) {
            return RankOne<level>(placement, 12, "h5", "e8", [](TChessboard& node) { node.m_wState |= 0x100; })
                .major;
        };
        EXPECT_EQ(major("7k/8/2P5/7b/K7/8/8/R7") - major("2N4k/8/2P5/7b/K7/8/8/R7"), -1);
    });
}

// In the edge-pawn ending (second state word 0x800) a king step changes the major term by the
// change of its race against White's highest pawn. The king d6 takes that pawn on e5: it then
// stands on the pawn's square (-1) where it stood three away (3), so the step comes 4 earlier;
// measured against the pawn a2, which the capture leaves highest, it would come 5 later.
TEST(BlackCriteria, AKingThatTakesWhitesHighestPawnWinsTheRaceAgainstIt)
{
    AtEveryLevel([]<int level>() {
        SCOPED_TRACE("level " + std::to_string(level));
        const auto major = [](uint16_t state2) {
            return RankOne<level>("8/8/3k4/4P3/8/8/P7/7K", 12, "d6", "e5",
                                  [state2](TChessboard& node) { node.m_wState2 |= state2; })
                .major;
        };
        EXPECT_EQ(major(0x800) - major(0), -4);
    });
}

// The king d8 takes White's last figure along the edge, after which White must promote: the
// edge values of both squares are read on the node's scale, so the step adds nothing to the
// minor term, whether or not the node was already marked so (the mark changes that scale).
TEST(BlackCriteria, AKingCaptureAfterWhichWhiteMustPromoteKeepsTheNodesEdgeScale)
{
    const auto minor = [](uint16_t state) {
        TNode t("3kN3/8/8/8/P7/8/8/7K", 12);
        t.node.m_wState |= state;
        const std::vector<TAnswerOutcome> out =
            RankAll<kBlackLevelLight, true>(t.node, {SquareMove("d8", "e8")}, true, 0);
        EXPECT_EQ(out.size(), 1u);
        return out.empty() ? 0 : out[0].minor;
    };
    EXPECT_EQ(minor(0), minor(0x8));
}

// The pawn f3 steps to f2 with f1 watched by the bishop h3: a black rook behind it on the file
// (f5) holds the promotion square once the pawn has stepped on, so the run is pressed forward
// (minor term 6 lower, 1 back for the square White watches); a rook beside it (e5) does not,
// and the run adds nothing.
TEST(BlackCriteria, ARookBehindAPawnHoldsItsPromotionSquare)
{
    const auto run = []<int level>() {
        SCOPED_TRACE("level " + std::to_string(level));
        const TAnswerOutcome behind = RankMove<level>("7k/K7/8/5r2/8/5p1B/8/8", 12, "f3", "f2");
        const TAnswerOutcome beside = RankMove<level>("7k/K7/8/4r3/8/5p1B/8/8", 12, "f3", "f2");
        EXPECT_EQ(beside.minor - behind.minor, 5);
    };
    run.template operator()<kBlackLevelReduced>();
    run.template operator()<kBlackLevelLight>();
}

// With state bit 0x10 a bishop that comes into contact with White, where it had none, is
// pressed forward at every level: Bc8-e6 meets the pawn b3 (major term 1 lower), or 3 lower
// when the square in front of that pawn is taken.
TEST(BlackCriteria, ABishopThatComesIntoContactWithWhite)
{
    AtEveryLevel([]<int level>() {
        SCOPED_TRACE("level " + std::to_string(level));
        const auto contact = [](const char* placement) {
            const TAnswerOutcome plain = RankMove<level>(placement, 12, "c8", "e6");
            TNode t(placement, 12);
            t.node.m_wState |= 0x10;
            const std::vector<TAnswerOutcome> out = RankAll<level, true>(t.node, {SquareMove("c8", "e6")}, true, 0);
            EXPECT_EQ(out.size(), 1u);
            return out.empty() ? 0 : out[0].major - plain.major;
        };
        EXPECT_EQ(contact("k1b5/8/8/8/8/1P6/8/7K"), -1);
        EXPECT_EQ(contact("k1b5/8/8/8/1p6/1P6/8/7K"), -3);
    });
}

// The strict edge rule drops Black's only king step, Kh8-g8, as doubtful (Rc8 mates at once);
// the kept answers all move the rook a2, far from its king, so they are ranked a second time,
// and there every check (Ra6+, Rg2+) takes fifteen points of the major term.
TEST(BlackCriteria, KingStepDroppedAsDoubtfulLeavesTheRookToASecondPass)
{
    TNode t("7k/8/6K1/8/8/8/r7/2R5", 10);
    t.node.m_nSpecialHeuristics = TChessboard::SH_KEEPKINGONTHEEDGE;
    t.node.m_nHeuristicsParams = t.node.CalcHeuristicsParams<false>();
    t.node.GetThreadInfo().m_bKeepKingOnEdgeStrict = 1;
    std::vector<TMove> moves = Replies(t.node);
    bool dropped = false;
    const int kept = t.node.SortBlackMoves<false, 0, true>((int)moves.size(), moves.data(), dropped);
    EXPECT_TRUE(dropped);
    ASSERT_GT(kept, 0);
    int checks = 0;
    for (int i = 0; i < kept; ++i) {
        const TMove& m = moves[(size_t)i];
        SCOPED_TRACE(testing::Message() << (int)m.from << "-" << (int)m.to);
        EXPECT_EQ(m.from, Sq("a2"));
        const bool check = m == SquareMove("a2", "a6") || m == SquareMove("a2", "g2");
        checks += check;
        if (check) EXPECT_LE(m.ranking, -60);
        else EXPECT_GT(m.ranking, -60);
    }
    EXPECT_EQ(checks, 2);
}

// The black king in check with room to run (b8: a8 and c8 free, a7 and c7 taken by the rook),
// the pawn g2 promoting surely: an answer after which White has no safe check already weighs
// that (one point of the major term), so the look for answers that keep White from safe checks
// for three plies, which would bring them five more points forward, does not run.
TEST(BlackCriteria, NoSafeCheckCountedOnce)
{
    TNode t("1k6/1R6/8/N7/8/3K4/n5p1/8", 20);
    std::vector<TMove> moves = Replies(t.node);
    const int kept = Sort<false, 0, true>(t.node, moves);
    const std::vector<std::pair<TMove, signed char>> expected = {
        {SquareMove("b8", "a8"), -23},
        {SquareMove("b8", "c8"), -28},
    };
    EXPECT_EQ(Ranked(moves, kept), expected);
}
