// The stages of Black's best defence on a node with Black to move: the only escaping answer,
// the defence that leaves White the fewest mating moves, the elimination by growing mate
// depths, the global registers without data, and the texts of the last move.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "chess/board/core/chessboard.h"
#include "chess/problems/problem.h"
#include "chess/registers/global/global_register.h"
#include "registers/support/global_register_test_support.h"
#include "board/support/legal_moves.h"
#include "search/support/brute_force_mate.h"
#include "search/support/mate_problem.h"
#include "search/support/prepared_node.h"

namespace {

using test_support::PreparedRoot;

constexpr unsigned char SquareAt(char file, int rank)
{
    return (unsigned char)((rank - 1) * 8 + (file - 'a'));
}

// A mate in three whose only key is Kc3-b3: after it Kb1-a1 is mated at once by Rc2-c1 and
// b5-b4 is the one defence that holds out to the end.
constexpr const char* kKingKeyFen = "8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1";
const TMove kKey{SquareAt('c', 3), SquareAt('b', 3), 0, 0};
const TMove kPawnDefence{SquareAt('b', 5), SquareAt('b', 4), 0, 0};

// The node after White's first move, in the root's stack.
TChessboard* AfterWhiteMove(TChessboard& root, TMove move)
{
    TChessboard local;
    TChessboard* child = root.MakeChildCopy(local);
    EXPECT_NE(child, &local);
    EXPECT_TRUE((child->MakeWhiteMove<1, false, false>(move)));
    return child;
}

TEST(BestDefence, TheOneAnswerThatEscapesAQuickMateIsFound)
{
    TProblem problem;
    TChessboard& root = PreparedRoot(problem, kKingKeyFen, 5);
    TChessboard* node = AfterWhiteMove(root, kKey);
    TMove answer{0, 0, 0, 0};
    ASSERT_TRUE(node->IsQuickMateAfterAllBlackMovesButOne(answer));
    EXPECT_EQ(answer, kPawnDefence);

    // After a wrong first move the king escapes in more than one way.
    TProblem other;
    TChessboard& otherRoot = PreparedRoot(other, kKingKeyFen, 5);
    TChessboard* wrong = AfterWhiteMove(otherRoot, TMove{SquareAt('c', 2), SquareAt('h', 2), 0, 0});
    EXPECT_FALSE(wrong->IsQuickMateAfterAllBlackMovesButOne(answer));
}

TEST(BestDefence, LongestDefenceLeavesWhiteTheFewestMatingMoves)
{
    TProblem problem;
    TChessboard& root = PreparedRoot(problem, kKingKeyFen, 5);
    TChessboard* node = AfterWhiteMove(root, kKey);
    const unsigned char mode = problem.m_nSolutionMode;
    std::vector<std::pair<TMoveWithDescription, bool>> list;
    const TMove best = node->FindBestBlackDefenceBeforeFinalMatingMove(3, nullptr, &list);
    EXPECT_EQ(best, kPawnDefence);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].first.m_strDescription, "b5-b4");
    EXPECT_FALSE(list[0].second);
    // The problem's fields are as they were.
    EXPECT_EQ(problem.m_bBestDefenceFlag, 0);
    EXPECT_EQ(problem.m_nSolutionMode, mode);
}

// The node after White's move named by its long-notation text.
TChessboard* AfterWhiteMove(TChessboard& root, const std::string& text)
{
    TMove moves[256];
    const int n = LegalMoves(root, moves);
    for (int i = 0; i < n; ++i)
        if (test_support::KeyMoveText(root, moves[i]) == text) return AfterWhiteMove(root, moves[i]);
    ADD_FAILURE() << "no move " << text;
    return nullptr;
}

// The sample compositions after their keys, the length given as the mate after Black's
// shortest answer (as when the search recorded that answer): the defences named are the ones
// after which White needs the most moves, as the plain minimax solver counts them; the ranking
// by growing mate depths names one of them as well. Sample 10, after Qa8-h8: Be5-d4 is mated in
// two more moves (Qh8-h2), Ke3-d4 and Be5-c3 in three. A problem that asks to stop at its
// second solution names the same defences: the measurement's searches count every mating first
// move after an answer, and neither stop the problem's search nor enter its solutions.
TEST(BestDefence, LongestDefenceHoldsOutBeyondTheLengthItIsGiven)
{
    const struct {
        const char* fen;
        int moves;
        const char* key;
    } samples[] = {
        {"8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 3, "Kc3-b3"},
        {"8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 4, "Ra4-f4"},
        {"k7/n1RN4/8/1B6/K7/4n3/8/8 w - - 0 1", 4, "Bb5-a6"},
        {"6rb/n7/4Np2/1b1P4/1pp3p1/4k2p/4N3/1B2KR2 w - - 0 1", 4, "Ne2-d4"},
        {"1B5b/1p1N4/1Pp5/2P3p1/K1pk3p/2N5/2nP1p2/1b3B2 w - - 0 1", 4, "Nd7-f8"},
        {"8/3p4/1p1N1pK1/kBnppPp1/n1PB4/P1R3P1/2N5/8 w - - 0 1", 4, "Nc2-a1"},
        {"Q7/2p1K3/1pPp1p2/1p1PbR2/1B3pP1/1P1pkP2/3R4/8 w - - 0 1", 4, "Qa8-h8"},
    };
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.fen);
        const std::map<std::string, int> lengths = BruteForceDefenceLengths(sample.fen, sample.key, sample.moves);
        int shortest = sample.moves, longest = 0;
        for (const auto& [answer, length] : lengths) {
            ASSERT_GT(length, 0) << answer;
            shortest = std::min(shortest, length);
            longest = std::max(longest, length);
        }
        ASSERT_LT(shortest, longest);

        for (const uint32_t options : {0u, (uint32_t)PO_STOPONDUAL}) {
            SCOPED_TRACE(options);
            TProblem problem;
            TChessboard& root = PreparedRoot(problem, sample.fen, 2 * sample.moves - 1);
            problem.m_nOptions |= options;
            TChessboard* node = AfterWhiteMove(root, std::string(sample.key));
            ASSERT_NE(node, nullptr);
            const TMove key = node->m_lastMove;
            problem.m_solutions.assign(1, key);
            std::vector<std::pair<TMoveWithDescription, bool>> list;
            TMove best{0, 0, 0, 0};
            EXPECT_NO_THROW(best = node->FindBestBlackDefenceBeforeFinalMatingMove((unsigned short)(2 * shortest - 1),
                                                                                   nullptr, &list));
            EXPECT_EQ(problem.m_nStopLevel.load(), 0);
            EXPECT_EQ(problem.m_solutions, std::vector<TMove>(1, key));
            EXPECT_EQ(problem.m_nOptions & PO_STOPONDUAL, options);
            EXPECT_FALSE(best.IsNull());
            if (!best.IsNull()) EXPECT_EQ(lengths.at(test_support::KeyMoveText(*node, best)), longest);
            EXPECT_FALSE(list.empty());
            for (const auto& [answer, flag] : list)
                EXPECT_EQ(lengths.at(answer.m_strDescription), longest) << answer.m_strDescription;
            // The ranking by growing depths ends on a longest defence too: its last depth mates
            // after every answer left, and those stay.
            const TMove ranked = node->GetBestBlackAnswer(0);
            EXPECT_EQ(lengths.at(test_support::KeyMoveText(*node, ranked)), longest);
        }
    }
}

TEST(BestDefence, StopDuringTheLongestDefenceThrowsAndRestoresTheProblem)
{
    TProblem problem;
    TChessboard& root = PreparedRoot(problem, kKingKeyFen, 5);
    TChessboard* node = AfterWhiteMove(root, kKey);
    problem.m_nStopLevel = 3;
    // A stop before the first sweep gives the null move at once.
    EXPECT_TRUE(node->FindBestBlackDefenceBeforeFinalMatingMove(3, nullptr, nullptr).IsNull());
    EXPECT_EQ(problem.m_bBestDefenceFlag, 0);
}

TEST(BestDefence, EliminationByMateDepthsKeepsTheLastSurvivor)
{
    TProblem problem;
    TChessboard& root = PreparedRoot(problem, kKingKeyFen, 5);
    TChessboard* node = AfterWhiteMove(root, kKey);
    EXPECT_EQ(node->GetBestBlackAnswer(0), kPawnDefence);

    // A single legal answer is returned without a search: after Rc3-c8+ only the knight
    // interposes.
    TProblem single;
    TChessboard& singleRoot = PreparedRoot(single, "7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 3);
    TChessboard* check =
        AfterWhiteMove(singleRoot, TMove{SquareAt('c', 3), SquareAt('c', 8), 0, 0});
    EXPECT_EQ(check->GetBestBlackAnswer(0), (TMove{SquareAt('g', 7), SquareAt('e', 8), 0, 0}));

    // Black's king on a8 cannot move, and either step of the h-pawn is mated at once by
    // Rc1-c8: the single step, tried first, goes, and the double step left is named without a
    // test of its own.
    TProblem tie;
    TChessboard& tieRoot = PreparedRoot(tie, "k7/3N3p/1K6/8/8/8/2R5/8 w - - 0 1", 3);
    TChessboard* pawn = AfterWhiteMove(tieRoot, TMove{SquareAt('c', 2), SquareAt('c', 1), 0, 0});
    EXPECT_EQ(pawn->GetBestBlackAnswer(0), (TMove{SquareAt('h', 7), SquareAt('h', 5), 0, 0}));
}

TEST(BestDefence, GlobalRegistersWithoutDataCannotTell)
{
    TProblem problem;
    TChessboard& root = PreparedRoot(problem, kKingKeyFen, 5);
    TChessboard* node = AfterWhiteMove(root, kKey);
    std::vector<TMoveWithDescription> out;
    EXPECT_EQ(node->FindBestBlackAnswerByGlobalRegister(out, true), -1);
    EXPECT_TRUE(out.empty());
}

// King and rook against the king, Black to move on e5 next to the undefended rook on d4, four
// plies left. Ke5:d4 escapes; the other king moves are mated, each beyond the plies left. With
// every answer asked for, the escape comes first and the long mates follow it.
TEST(BestDefence, GlobalRegistersListTheLongMatesBesideAnEscape)
{
    test_support::TRegisterWorkDir dir;
    {
        TProblem maker;
        TGlobalRegister reg(test_support::TypeCode("R"));
        ASSERT_EQ(reg.GenerateLevels(maker, 2, nullptr, false), 1);
    }
    TProblem problem;
    TChessboard& root = PreparedRoot(problem, "8/8/8/4k3/3R4/8/8/7K w - - 0 1", 5);
    TChessboard* node = AfterWhiteMove(root, TMove{SquareAt('h', 1), SquareAt('h', 2), 0, 0});
    ASSERT_EQ(node->m_nPliesLeft, 4);
    // The stage asks as the search does, which loads no register so near the end: the search
    // had it loaded.
    TGlobalRegister* loaded = g_globalRegisters->GetRegister<1, true, true, false>(root);
    ASSERT_NE(loaded, nullptr);
    g_globalRegisters->ReleasePin(loaded);
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all);
        std::vector<TMoveWithDescription> out;
        EXPECT_EQ(node->FindBestBlackAnswerByGlobalRegister(out, all), 0);
        std::vector<std::string> texts;
        for (const TMoveWithDescription& answer : out) texts.push_back(answer.m_strDescription);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0], "Ke5:d4");
        EXPECT_EQ(texts.size(), all ? 4u : 1u);
    }
}

// With an empty temporary register the short-mate tests grade the answers: Kb1-a1 is mated in
// one, b5-b4 in two; the deeper class, cross-checked at the shallower depth, is the answer.
TEST(BestDefence, RegisterStageListsTheDeepestClassOfAnswers)
{
    TProblem problem;
    TChessboard& root = PreparedRoot(problem, kKingKeyFen, 5);
    TChessboard* node = AfterWhiteMove(root, kKey);
    TMoves<TMoveWithDescription> known;
    EXPECT_EQ(node->TryGetBestDefenceFromRegister(known, true), 1);
    ASSERT_EQ(known.size(), 1u);
    EXPECT_EQ(known[0].m_strDescription, "b5-b4");

    // A wrong first move: the answers that hold are not proven by anything known, the stage
    // stays undecided.
    TProblem other;
    TChessboard& otherRoot = PreparedRoot(other, kKingKeyFen, 5);
    TChessboard* wrong = AfterWhiteMove(otherRoot, TMove{SquareAt('c', 2), SquareAt('h', 2), 0, 0});
    EXPECT_EQ(wrong->TryGetBestDefenceFromRegister(known, false), 0xFE);
    EXPECT_TRUE(known.empty());
}

// After Ka4-b4 Black has two answers, Ka1-b1 and Ka1-b2, and White mates in three after each,
// in two after neither. The register knows the first as a mate within seven plies, the second
// not at all: the mate in three found after the first places it with the second, and both are
// the best defences. (Left at seven, the first would be the only deeper answer, and the cross
// check at five plies would drop it and leave the stage undecided.)
TEST(BestDefence, RegisterStageTakesAMateInThreeOverTheRegistersLongerMate)
{
    TProblem problem;
    TChessboard& root = PreparedRoot(problem, "8/P7/8/8/K7/8/p7/k1N1Q3 w - - 0 1", 11);
    TChessboard* node = AfterWhiteMove(root, TMove{SquareAt('a', 4), SquareAt('b', 4), 0, 0});
    TChessboard local;
    TChessboard* first = node->MakeChildCopy(local);
    TMove b1{SquareAt('a', 1), SquareAt('b', 1), 0, 0};
    ASSERT_GT((first->MakeBlackMove<0, false, false>(b1, false)), 0);
    problem.m_tempRegister.Insert<true>(7, first->m_arBoard, true);
    TMoves<TMoveWithDescription> best;
    EXPECT_EQ(node->TryGetBestDefenceFromRegister(best, true), 1);
    std::set<std::string> texts;
    for (const TMoveWithDescription& answer : best) texts.insert(answer.m_strDescription);
    EXPECT_EQ(texts, (std::set<std::string>{"Ka1-b1", "Ka1-b2"}));
}

TEST(BestDefence, LastMoveWithoutMateNamesTheEvasions)
{
    // #1 with Rc3-c8+: the knight interposes, the last move did not mate.
    TProblem problem;
    TChessboard& root = PreparedRoot(problem, "7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 1);
    TChessboard* check = AfterWhiteMove(root, TMove{SquareAt('c', 3), SquareAt('c', 8), 0, 0});
    EXPECT_EQ(check->FillBlackRefutationsOnLastMove(), L"Last move, no mate. Defence: Ng7-e8");

    TProblem quiet;
    TChessboard& quietRoot = PreparedRoot(quiet, "7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 1);
    TChessboard* waiting =
        AfterWhiteMove(quietRoot, TMove{SquareAt('c', 3), SquareAt('c', 4), 0, 0});
    EXPECT_EQ(waiting->FillBlackRefutationsOnLastMove(), L"Last move, no mate. ");
    EXPECT_EQ(root.FillBlackRefutationsOnLastMove(), L"");

    // #1 with d2-d4+: the king takes the pawn or steps aside, or the pawn on e4 takes it en
    // passant, written as a capture.
    TProblem passing;
    TChessboard& passingRoot = PreparedRoot(passing, "8/8/8/4k3/4p3/8/3P4/7K w - - 0 1", 1);
    TChessboard* doubleStep = AfterWhiteMove(passingRoot, TMove{SquareAt('d', 2), SquareAt('d', 4), 0, 0});
    EXPECT_EQ(doubleStep->FillBlackRefutationsOnLastMove(),
              L"Last move, no mate. Defences: Ke5:d4, Ke5-f4, Ke5-e6, Ke5-d6, Ke5-f6, Ke5-d5, Ke5-f5, e4:d3");
}

}  // namespace
