// The description's text where a global register already knows the mates: a mate shorter than
// the line that the register proves ends its line with the register's mark, unless the option
// asks for such mates to be developed.
#include <initializer_list>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "chess/problems/problem.h"
#include "chess/problems/solution_description.h"
#include "chess/registers/global/global_register.h"
#include "chess/registers/global/global_registers.h"
#include "chess/registers/global/position_type.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/thread_info.h"
#include "board/support/placement_board.h"
#include "chess/online/lichess_client.h"
#include "chess/util/options.h"
#include "registers/support/global_register_test_support.h"
#include "search/support/mate_problem.h"
#include "support/offline_tablebase.h"
#include "support/squares.h"

namespace {

using test_support::TRegisterWorkDir;
using test_support::TypeCode;

TEST(SolutionDescriptionRegisters, ShortMateKnownToTheGlobalRegisterEndsItsLineUnlessTheOptionDevelopsIt)
{
    TRegisterWorkDir dir;
    {
        TProblem maker;
        TGlobalRegister reg(TypeCode("R"));
        ASSERT_EQ(reg.GenerateLevels(maker, 2, nullptr, false), 1);
    }
    // King and rook against king, a mate in four set as a mate in seven: after 1. Ra4-a5 Kg2-f2
    // White mates in five with six moves left.
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 7));
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(13, false, nullptr);
    auto reg = root.ShouldUseGlobalRegister<1, true>();
    ASSERT_TRUE(reg);
    TMoves<TMove> keys;
    keys.push_back(TMove{24, 32, 0, 0});  // Ra4-a5

    const std::string marked = problem.PrepareSolutionDescription(keys);
    EXPECT_EQ(marked.rfind("1. Ra4-a5 Kg2-f2 2. Ra5-e5 (#5)\n", 0), 0u) << marked;

    g_bSolutionDetailsSkipShortMatesFromGlobReg = false;
    const std::string developed = problem.PrepareSolutionDescription(keys);
    g_bSolutionDetailsSkipShortMatesFromGlobReg = true;
    EXPECT_EQ(developed.rfind("1. Ra4-a5 Kg2-f2 2. Ra5-e5 Kf2-g2 3. ", 0), 0u) << developed;
    EXPECT_EQ(developed.find("(#5)"), std::string::npos) << developed;
    EXPECT_NE(developed.find("x ideal mate"), std::string::npos) << developed;
}

// Two plies from the end the description's register look-up answers from the temporary
// register only inside a quicker-mate search with an extension, as the look-up does.
TEST(SolutionDescriptionRegisters, TwoPliesFromTheEndOnlyAnExtendedQuickerMateSearchAsksTheTemporaryRegister)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 6));
    TChessboard& node = *problem.GetChessboard();
    problem.m_tempRegister.UpdateMemSettings();
    problem.m_tempRegister.SetBucketCount(1024);
    node.m_nPliesLeft = 2;
    problem.m_tempRegister.Insert<true>(2, node.m_arBoard, true);
    TThreadInfo& info = node.GetThreadInfo();
    struct {
        const char* name;
        uint8_t nesting;
        uint16_t extension;
        short answer;
        bool fromTemp;
    } const cases[] = {
        {"outside a quicker-mate search", 0, 0, -1, false},
        {"a quicker-mate search without an extension", 1, 0, -1, false},
        {"a quicker-mate search with an extension", 1, 1, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        info.m_nQuickerMateNesting = c.nesting;
        info.m_shQuickerMateFound = c.extension;
        bool fromTemp = !c.fromTemp;
        EXPECT_EQ((node.IsMateByRegisters<1, false, false, false>(&fromTemp)), c.answer);
        EXPECT_EQ(fromTemp, c.fromTemp);
    }
    info.m_nQuickerMateNesting = 0;
    info.m_shQuickerMateFound = 0;
}

// Inside a deep black-move ordering a small position takes its global register, loaded for it
// when need be, and the register answers only where the position may use the precalculated
// data: with one-colour play allowed it is taken and gives no answer, without it gives its
// mate (king and rook against king, a mate in four).
TEST(SolutionDescriptionRegisters, ASmallPositionInADeepBlackOrderingTakesItsRegisterAndAnswersWhereItMayUseIt)
{
    TRegisterWorkDir dir;
    {
        TProblem maker;
        TGlobalRegister reg(TypeCode("R"));
        ASSERT_EQ(reg.GenerateLevels(maker, 2, nullptr, false), 1);
    }
    const auto loaded = [] {
        std::lock_guard<std::recursive_mutex> lock(g_globalRegisters->m_csRegisters);
        for (const auto& entry : g_globalRegisters->m_mapRegisters)
            if (entry.second) return true;
        return false;
    };
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 7));
    TChessboard& node = *problem.GetChessboard();
    node.m_wState &= (uint16_t)~0x800;
    TChessboard outer = node;
    outer.m_nPliesLeft = 16;
    TThreadInfo& info = node.GetThreadInfo();
    info.m_nSortBlackMovesNesting = 1;
    info.m_pSortBlackMovesOuterBoard = &outer;
    ASSERT_FALSE(loaded());
    bool fromTemp = true;
    node.m_byFlags = (unsigned char)((node.m_byFlags & ~3) | 1);
    EXPECT_EQ((node.IsMateByRegisters<1, false, false, false>(&fromTemp)), -1);
    EXPECT_FALSE(fromTemp);
    EXPECT_TRUE(loaded());
    node.m_byFlags = (unsigned char)(node.m_byFlags & ~3);
    EXPECT_EQ((node.IsMateByRegisters<1, false, false, false>(&fromTemp)), 7);
    EXPECT_FALSE(fromTemp);
    info.m_nSortBlackMovesNesting = 0;
    info.m_pSortBlackMovesOuterBoard = nullptr;
}

// A root that a generated single-queen-mate register covers is described under the
// single-queen-mate heuristic, as the search that proved it ran; a root no such register covers
// keeps its heuristics.
TEST(SolutionDescriptionRegisters, RootOfASingleQueenMateRegisterIsMarkedWithItsHeuristic)
{
    // Rooks and bishops of Black walled in on the king's side, the white king held below g6,
    // the queen and the black king free.
    const char* walledIn = "k4brr/4p1pb/4P1p1/6K1/8/8/5Q2/8 w - - 0 1";
    for (const bool generated : {false, true}) {
        SCOPED_TRACE(generated ? "with the register" : "without it");
        TRegisterWorkDir dir;
        std::filesystem::create_directories("CustomPrecalc");
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, walledIn, 7));
        TChessboard& root = *problem.GetChessboard();
        root.PrepareFindMate(13, false, nullptr);
        if (generated) {
            TCustomSetOfSquares<64> blocked, capturable;
            root.GetSQMSetBlockedPieces(blocked, capturable);
            TGlobalRegister maker(Chessboard2PositionType_SQM(root, blocked, capturable), root, blocked, false);
            ASSERT_EQ(maker.GenerateWithBlockedPieces(problem, 0, blocked, capturable, nullptr), 1);
            ASSERT_NE(maker.m_sPosType.find('+'), std::string::npos);
            // The solve that proved the mate has loaded the register: a waiting look-up.
            TChessboard probe = root;
            ASSERT_TRUE((probe.ShouldUseGlobalRegister<1, true>()));
        }
        root.m_nSpecialHeuristics = 0;
        root.m_nHeuristicsParams = 0;
        const std::string text = problem.PrepareSolutionDescription(TMoves<TMove>());
        EXPECT_EQ(text, "");
        EXPECT_EQ((root.m_nSpecialHeuristics & TChessboard::SH_SINGLEQUEENMATE) != 0, generated);
        EXPECT_EQ(root.m_nHeuristicsParams, root.CalcHeuristicsParams<false>());
    }
}

// Below the root of a single-queen-mate register the walk looks positions up by their blocked
// structure, as a search from a reached position does under that heuristic: where the register
// decides (here: no mate within the line, the white king being held on g5 by the pawn it
// blocks) no search runs, and the temporary register stays empty.
TEST(SolutionDescriptionRegisters, NodesBelowARootOfASingleQueenMateRegisterAreLookedUpInIt)
{
    TRegisterWorkDir dir;
    std::filesystem::create_directories("CustomPrecalc");
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "k4brr/4p1pb/4P1p1/6K1/8/8/5Q2/8 w - - 0 1", 7));
    problem.m_nSolutionDetailsMoves = 2;
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(13, false, nullptr);
    TCustomSetOfSquares<64> blocked, capturable;
    root.GetSQMSetBlockedPieces(blocked, capturable);
    TGlobalRegister maker(Chessboard2PositionType_SQM(root, blocked, capturable), root, blocked, false);
    ASSERT_EQ(maker.GenerateWithBlockedPieces(problem, 0, blocked, capturable, nullptr), 1);
    TChessboard probe = root;
    ASSERT_TRUE((probe.ShouldUseGlobalRegister<1, true>()));
    TMoves<TMove> keys;
    keys.push_back(TMove{Sq("f2"), Sq("f3"), 0, 0});
    problem.ResetProgressCounters();
    EXPECT_EQ(problem.PrepareSolutionDescription(keys), "1. Qf2-f3 Ka8-a7\n1. ...Ka8-b8\n");
    EXPECT_EQ(problem.m_tempRegister.GetElementsCount(), 0u);
    EXPECT_EQ(problem.m_nNodesTotal.load(), 0u) << "no search ran";
}

// A white node deep enough for the walk's own search (15 plies left) that no register answers:
// the search runs beside the thread's board stack and the walk goes on to the next defence.
TEST(SolutionDescriptionSearch, ADeepNodeNoRegisterAnswersIsSearchedAndTheWalkGoesOn)
{
    TRegisterWorkDir dir;
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/8/8/4k3/8/8/8/R3K3 w - - 0 1", 9));
    problem.GetChessboard()->PrepareFindMate(17, false, nullptr);
    problem.m_nSolutionDetailsMoves = 2;
    TMoves<TMove> keys;
    keys.push_back(TMove{0, 24, 0, 0});  // Ra1-a4
    const std::string text = problem.PrepareSolutionDescription(keys);
    EXPECT_EQ(text.rfind("1. Ra1-a4 Ke5-e6\n", 0), 0u) << text;
    for (const char* defence : {"Ke5-d6", "Ke5-f6", "Ke5-d5", "Ke5-f5"})
        EXPECT_NE(text.find(std::string("1. ...") + defence), std::string::npos) << defence << "\n" << text;
}

// Sets the problem up with a small temporary register of its own.
bool SetUpWithRegister(TProblem& problem, const char* fen, int moves)
{
    if (!test_support::SetUpMateProblem(problem, fen, moves)) return false;
    problem.m_tempRegister.UpdateMemSettings();
    problem.m_tempRegister.SetBucketCount(1024);
    return true;
}

// Records in the problem's temporary register a mate in `depth` plies after every legal reply
// to each of the given white moves from `node`.
void RecordMatesAfterEveryReply(TProblem& problem, TChessboard& node, std::initializer_list<TMove> whites, int depth)
{
    for (const TMove white : whites) {
        TChessboard childLocal;
        TChessboard* child = node.MakeChildCopy(childLocal);
        TMove made = white;
        ASSERT_TRUE((child->MakeWhiteMove<1, false, false>(made)));
        TMove replies[mate_search::MOVE_LIST_CAPACITY];
        unsigned char n = mate_search::GenerateBlackMoves(*child, replies);
        n = child->FilterOutIllegalBlackMoves<false>(replies, n);
        ASSERT_GT(n, 0);
        for (unsigned char j = 0; j < n; ++j) {
            TChessboard answerLocal;
            TChessboard* answer = child->MakeChildCopy(answerLocal);
            ASSERT_NE((answer->MakeBlackMove<1, false, false>(replies[j], false)), 0);
            problem.m_tempRegister.Insert<true>(depth, answer->m_arBoard, true);
        }
    }
}

TMove QueenKey() { return TMove{Sq("b6"), Sq("b7"), 0, 0}; }

// Queen and king against king set up as a mate in `moves`, described two moves deep: `node`
// becomes the position after 1. Qb6-b7 Kh8-g8 (the only reply), made in `locals`.
void SetUpQueenLine(TProblem& problem, int moves, TChessboard (&locals)[2], TChessboard*& node)
{
    ASSERT_TRUE(SetUpWithRegister(problem, "7k/8/1QK5/8/8/8/8/8 w - - 0 1", moves));
    problem.m_nSolutionDetailsMoves = 2;
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(2 * moves - 1, false, nullptr);
    TChessboard* afterKey = root.MakeChildCopy(locals[0]);
    TMove key = QueenKey();
    ASSERT_TRUE((afterKey->MakeWhiteMove<1, false, false>(key)));
    TChessboard* reached = afterKey->MakeChildCopy(locals[1]);
    TMove reply{Sq("h8"), Sq("g8"), 0, 0};
    ASSERT_NE((reached->MakeBlackMove<1, false, false>(reply, false)), 0);
    node = reached;
}

// A continuation the registers prove whose try finds a quicker mate stands with its mark, once,
// and the node goes on with its other continuations. Queen and king against king: after 1. Qb6-b7
// Kh8-g8 (the only reply) White mates in four with Kc6-d5 or Kc6-d6 and in no fewer, and in
// five or six with Qb7-e7; the temporary register holds every reply to Kc6-d5 and to Qb7-e7 as
// a mate.
TEST(SolutionDescriptionContinuations, AShortMateOfOneContinuationLeavesTheOthersToBeWritten)
{
    TRegisterWorkDir dir;
    TProblem problem;
    TChessboard locals[2];
    TChessboard* node = nullptr;
    SetUpQueenLine(problem, 7, locals, node);
    ASSERT_NE(node, nullptr);
    RecordMatesAfterEveryReply(problem, *node, {TMove{Sq("c6"), Sq("d5"), 0, 0}, TMove{Sq("b7"), Sq("e7"), 0, 0}}, 9);
    TMoves<TMove> keys;
    keys.push_back(QueenKey());
    // The king's moves come first: the short mate, then the queen's continuation, which the
    // walk develops no further than its second move here.
    EXPECT_EQ(problem.PrepareSolutionDescription(keys), "1. Qb6-b7 Kh8-g8 2. Kc6-d5 (#4)\n\t 2. Qb7-e7\n");
}

// A white node whose short search wrote its mates ends there, also when the last move tried
// does not mate: the continuations after it would write the same mates again. Queen and king
// against king, five plies from the end of a mate in six: Ke5-e6 and Qg4-g7 mate in three, no
// move mates in two, and the temporary register knows both mates.
TEST(SolutionDescriptionContinuations, MatesOfTheShortSearchAreWrittenOnceWhenTheLastMoveTriedDoesNotMate)
{
    TRegisterWorkDir dir;
    TProblem problem;
    ASSERT_TRUE(SetUpWithRegister(problem, "4k3/8/8/4K3/6Q1/8/8/8 w - - 0 1", 6));
    problem.m_nSolutionDetailsMoves = 4;
    TChessboard& node = *problem.GetChessboard();
    node.m_nPliesLeft = 5;
    problem.m_tempRegister.Insert<true>(5, node.m_arBoard, true);
    RecordMatesAfterEveryReply(problem, node, {TMove{Sq("e5"), Sq("e6"), 0, 0}, TMove{Sq("g4"), Sq("g7"), 0, 0}}, 3);
    std::string text;
    problem.PrepareSolutionDescription(&node, text);
    // The walk develops the mates no further than the fourth move here.
    EXPECT_EQ(text, " 4. Qg4-g7\n\t\t\t\t\t 4. Ke5-e6");
}

// A white node nine plies from the end of the queen and king's mate in six (see the test above),
// where each move that mates the register proves or the short-mate tries find is written once:
// - the register proves Kc6-d5 and Kc6-d6, which mate in four: each with its mark (the register
//   knows the node as a mate of its line's length, so the continuations' second pass runs after
//   the first);
// - the register knows nothing: the short-mate tries over every move find the same two;
// - the register proves Kc6-c5 and Qb7-c7, which mate in five and no sooner: each is described
//   in full, as its line's length, once, although the register knows two mating moves and a try
//   of a longer mate would find it again.
TEST(SolutionDescriptionContinuations, EachMatingMoveIsWrittenOnceWithItsMarkOrItsLine)
{
    const TMove kd5{Sq("c6"), Sq("d5"), 0, 0}, kd6{Sq("c6"), Sq("d6"), 0, 0};
    const TMove kc5{Sq("c6"), Sq("c5"), 0, 0}, qc7{Sq("b7"), Sq("c7"), 0, 0};
    struct {
        const char* name;
        std::initializer_list<TMove> proven;
        const char* expected;
    } const cases[] = {
        {"the register proves two mates in four", {kd5, kd6}, "1. Qb6-b7 Kh8-g8 2. Kc6-d5 (#4)\n\t 2. Kc6-d6 (#4)\n"},
        {"the register knows nothing", {}, "1. Qb6-b7 Kh8-g8 2. Kc6-d5 (#4)\n\t 2. Kc6-d6 (#4)\n"},
        {"the register proves two mates in five", {kc5, qc7}, "1. Qb6-b7 Kh8-g8 2. Kc6-c5\n\t 2. Qb7-c7\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRegisterWorkDir dir;
        TProblem problem;
        TChessboard locals[2];
        TChessboard* node = nullptr;
        SetUpQueenLine(problem, 6, locals, node);
        ASSERT_NE(node, nullptr);
        if (c.proven.size() > 0) {
            problem.m_tempRegister.Insert<true>(9, node->m_arBoard, true);
            RecordMatesAfterEveryReply(problem, *node, c.proven, 7);
        }
        TMoves<TMove> keys;
        keys.push_back(QueenKey());
        EXPECT_EQ(problem.PrepareSolutionDescription(keys), c.expected);
    }
}

// The mating move a white node's mark names is one the temporary register itself proves, not
// one a short search finds on the way. Rook and king against king, a mate in three whose keys
// are Ka6-b6 and the rook's moves along the first rank; the register knows the node as a mate
// within nine plies and every reply to Ka6-b6 as a mate within five, and nothing about the
// rook's moves, which come first.
TEST(SolutionDescriptionRegisters, TheMarkNamesAMoveTheTemporaryRegisterProves)
{
    TRegisterWorkDir dir;
    TProblem problem;
    ASSERT_TRUE(SetUpWithRegister(problem, "k7/8/K7/8/8/8/8/1R6 w - - 0 1", 6));
    TChessboard& node = *problem.GetChessboard();
    node.PrepareFindMate(11, false, nullptr);
    problem.m_tempRegister.Insert<true>(9, node.m_arBoard, true);
    RecordMatesAfterEveryReply(problem, node, {TMove{Sq("a6"), Sq("b6"), 0, 0}}, 5);
    std::string text;
    problem.PrepareSolutionDescription(&node, text);
    EXPECT_EQ(text, " 1. Ka6-b6 (#4 or fewer)");
}

}  // namespace

namespace {

// The last white move lists every mate in one once, with its mark; a white node with more plies
// left that mates at once ends with one example. The knight on d8 masks the rook's check along
// the eighth rank: each of its four moves mates, and Nd8-f7 mates both by its own check and
// by the rook's.
TEST(SolutionDescriptionMates, EveryMateInOneIsListedOnceAndAnEarlierOneGivesAnExample)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "R2N3k/6pp/8/8/8/8/8/K7 w - - 0 1", 3));
    TChessboard& node = *problem.GetChessboard();
    node.PrepareFindMate(5, false, nullptr);
    node.m_nPliesLeft = 1;
    std::string last;
    EXPECT_EQ(problem.PrepareSolutionDescription(&node, last), 1);
    for (const char* mate : {"Nd8-b7", "Nd8-c6", "Nd8-e6", "Nd8-f7"}) {
        const std::size_t at = last.find(std::string(" 3. ") + mate + "x");
        ASSERT_NE(at, std::string::npos) << mate << "\n" << last;
        EXPECT_EQ(last.find(mate, at + 5), std::string::npos) << mate << "\n" << last;
    }
    EXPECT_EQ(std::count(last.begin(), last.end(), '.'), 4) << last;

    node.m_nPliesLeft = 5;
    std::string early;
    EXPECT_EQ(problem.PrepareSolutionDescription(&node, early), 1);
    EXPECT_EQ(early.rfind(" #1 e.g. Nd8-", 0), 0u) << early;
    EXPECT_EQ(early.back(), 'x') << early;
}

// A white node with two or more moves to spare that mates in two ends with one example first
// move, the one the two-move finder names. Rook and king against king, set as a mate in three:
// no move mates at once, and Kf6-f7 (Kh8-h7 Ra1-h1) and Kf6-g6 (Kh8-g8 Ra1-a8) mate in two; a
// rook move does not (the king escapes along the rank or file the rook left).
TEST(SolutionDescriptionMates, AnEarlierMateInTwoGivesAnExampleFirstMove)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "7k/8/5K2/8/8/8/8/R7 w - - 0 1", 3));
    TChessboard& node = *problem.GetChessboard();
    node.PrepareFindMate(5, false, nullptr);
    std::string text;
    EXPECT_EQ(problem.PrepareSolutionDescription(&node, text), 1);
    EXPECT_TRUE(text == " #2 e.g. Kf6-f7" || text == " #2 e.g. Kf6-g6") << text;
}

// The tablebase's answer sorts the description's moves only for a board of at most seven men,
// a black pawn held by the no-advance mark counted among them though it has no piece count.
// On seven men the answer's two wins are kept, on eight nothing is filtered. A board with a
// held pawn is never filtered: the answer stored under its key is that of the same position
// with a pawn that may push.
TEST(SolutionDescriptionTablebase, OnlyBoardsOfSevenMenAtMostAreFilteredAHeldPawnCounted)
{
    const int16_t levels = g_nOptionLichessLevels;
    g_nOptionLichessLevels = 1;
    const auto answer = test_support::RookTablebaseAnswer();
    const struct {
        const char* name;
        const char* fen;
        const char* held;
        int kept;
    } cases[] = {
        {"seven men", "6k1/3pp3/6K1/8/8/8/1PP5/R7 w - - 0 1", nullptr, 2},
        {"eight men", "6k1/3pp3/6K1/8/8/8/1PPP4/R7 w - - 0 1", nullptr, 4},
        {"eight men, a pawn held", "6k1/3pp3/6K1/8/8/8/1PPP4/R7 w - - 0 1", "d7", 4},
        {"seven men, a pawn held", "6k1/3pp3/6K1/8/8/8/1PP5/R7 w - - 0 1", "d7", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem;
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, c.fen, 2));
        TChessboard& node = *problem.GetChessboard();
        if (c.held) node = HoldBlackPawn(node, c.held);
        test_support::StoreTablebaseAnswer(&node, answer);
        TMove moves[] = {TMove{Sq("g6"), Sq("f6"), 0, 0}, TMove{Sq("a1"), Sq("a8"), 0, 0},
                         TMove{Sq("g6"), Sq("h6"), 0, 0}, TMove{Sq("a1"), Sq("a2"), 0, 0}};
        int quicker = -1;
        EXPECT_EQ(node.FilterOutNonWinningMovesBySyzygy<false>(moves, 4, &quicker), c.kept);
        TChessboard::CLiChess::ClearLichessCache();
    }
    g_nOptionLichessLevels = levels;
}

}  // namespace
