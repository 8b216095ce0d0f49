// The problem record: boards of its own made lazily, the stipulation, copies, the collection's
// look-ups and the position transforms.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/problems/problems.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/cpu_count.h"
#include "chess/util/options.h"
#include "problems/support/problem_test_support.h"

namespace {

TEST(ProblemRecord, NewProblemIsAMateInTwoOnItsOwnBoard)
{
    TProblem p;
    EXPECT_EQ(p.m_nHalfMoves, 3);
    EXPECT_EQ(p.GetChessboard()->m_nPliesLeft, 5);
    EXPECT_EQ(p.GetChessboard()->m_pProblem, &p);
    EXPECT_FALSE(p.LazyChessboardCreation());
    p.AddMove(-5);
    EXPECT_EQ(p.m_nHalfMoves, 1);
    p.AddMove(400);
    EXPECT_EQ(p.m_nHalfMoves, 599);
    EXPECT_EQ(p.GetChessboard()->m_nTaskPlies, 599);
}

TEST(ProblemRecord, FenConstructorAndCopy)
{
    TProblem p("k7/8/2K5/8/8/8/8/7R", 3);
    EXPECT_EQ(p.m_nHalfMoves, 5);
    EXPECT_EQ(p.m_nOrigHalfMoves, 255);
    EXPECT_EQ(p.m_nSolutionMode, 14);
    EXPECT_EQ(p.GetChessboard()->m_arBoard[7], WR);
    p.m_setKeywords.insert(L"t");
    TProblem copy(p);
    EXPECT_NE(copy.GetChessboard(), p.GetChessboard());
    EXPECT_EQ(std::memcmp(copy.GetChessboard()->m_arBoard, p.GetChessboard()->m_arBoard, 64), 0);
    EXPECT_EQ(copy.GetChessboard()->m_pProblem, &copy);
    EXPECT_EQ(copy.m_setKeywords, p.m_setKeywords);
}

// A copy searches the source's position: a king that counts as moved may not castle there
// either, and a pawn that has just made its double step may still be taken en passant.
TEST(ProblemRecord, ACopyKeepsTheCastlingAndEnPassantDataOfThePosition)
{
    const unsigned char d5 = 35;
    TProblem p("4k3/8/8/3pP3/8/8/8/4K2R", 2);
    p.m_nMovedPieces = 1;
    p.m_arMovedPieces[0] = 4;  // the white king on e1
    p.m_nEnPassantSquare = d5;
    p.GetChessboard()->FillKingInfo<false, true>(true);
    ASSERT_FALSE(p.GetChessboard()->IsWhiteCastlingPossible());
    ASSERT_TRUE(p.GetChessboard()->HasBlackPawnJustDoubleStepped(d5));
    TProblem copy(p);
    copy.GetChessboard()->FillKingInfo<false, true>(true);
    EXPECT_FALSE(copy.GetChessboard()->IsWhiteCastlingPossible());
    EXPECT_TRUE(copy.GetChessboard()->HasBlackPawnJustDoubleStepped(d5));
}

// A placement that the board refuses (two white kings, a pawn on the first rank) leaves the
// FEN problem's board empty; given again to a problem with a position and heuristics, it leaves
// that position and clears the heuristics.
TEST(ProblemRecord, AFenProblemOfARefusedPlacementKeepsTheBoardItHad)
{
    for (const char* refused : {"KK6/8/8/8/8/8/8/k7", "k7/8/8/8/8/8/8/K3P3"}) {
        SCOPED_TRACE(refused);
        TProblem p(refused, 2);
        const unsigned char empty[64] = {};
        EXPECT_EQ(std::memcmp(p.GetChessboard()->m_arBoard, empty, 64), 0);
        TProblem q("k7/8/2K5/8/8/8/8/7R", 3);
        q.GetChessboard()->m_nSpecialHeuristics = TChessboard::SH_ZUGZWANG;
        q.GetChessboard()->m_wState = 0x20;
        q.InitByFENAndStipulation(refused, 2);
        EXPECT_EQ(q.GetChessboard()->GetFENCode(true), "k7/8/2K5/8/8/8/8/7R");
        EXPECT_EQ(q.GetChessboard()->m_nSpecialHeuristics, 0u);
        EXPECT_EQ(q.GetChessboard()->m_wState, 0);
    }
}

// A copy made on a given board owns that board with its node stack, and frees both (a leak
// shows in the sanitizer builds).
TEST(ProblemRecord, ACopyOnAGivenBoardOwnsItsNodeStack)
{
    TProblem source("k7/8/2K5/8/8/8/8/7R", 3);
    TChessboard* board = TProblem::CreateChessboard("#2 {W: Kc6, Rh1 B: Ka8}");
    auto copy = std::make_unique<TProblem>(source, board);
    EXPECT_EQ(copy->GetChessboard(), board);
    EXPECT_EQ(board->m_pProblem, copy.get());
    copy.reset();
}

// The FEN constructor gives a small register; a copy sizes its register by its task and the
// memory allowed per problem, and starts in the modes of a new problem.
TEST(ProblemRecord, RegisterSizeAndModesOfTheFenProblemAndOfACopy)
{
    TProblem p("k7/8/2K5/8/8/8/8/7R", 12);
    EXPECT_EQ(p.m_tempRegister.m_nSubregisterBuckets, 16384u);
    EXPECT_EQ(p.m_tempRegister.m_table.m_nBuckets, 16384u);
    const uint32_t memory = g_ulMaxMemPerProblemMBs;
    const uint16_t detailsMoves = g_nSolutionDetailsMoves;
    g_nSolutionDetailsMoves = 7;
    const struct {
        uint16_t plies;
        uint32_t megabytes, buckets;
    } cases[] = {
        {14, 10000, 16384}, {20, 10000, 524288}, {23, 10000, 4194304}, {23, 8192, 524288}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plies);
        SCOPED_TRACE(c.megabytes);
        g_ulMaxMemPerProblemMBs = c.megabytes;
        p.GetChessboard()->m_nTaskPlies = c.plies;
        TProblem copy(p);
        EXPECT_EQ(copy.m_tempRegister.m_nSubregisterBuckets, c.buckets);
        EXPECT_EQ(copy.m_tempRegister.m_table.m_nBuckets, c.buckets);
        EXPECT_EQ(copy.m_nSolutionMode, GetCPUs(false, true) > 1 ? 5 : 1);
        EXPECT_EQ(copy.m_nSolutionDetailsMoves, 7);
    }
    g_nSolutionDetailsMoves = detailsMoves;
    g_ulMaxMemPerProblemMBs = memory;
}

TEST(ProblemRecord, BoardFromABoardText)
{
    TChessboard* board = TProblem::CreateChessboard("#2 {W: Kc6, Rh1 B: Ka8}");
    EXPECT_EQ(board->GetFENCode(true), "k7/8/2K5/8/8/8/8/7R");
    EXPECT_EQ(board->m_pProblem, nullptr);
    EXPECT_EQ(board->m_pStack->m_threadInfo.m_pSearchRootBoard, board);
    delete board->m_pStack;
    delete board;
}

class ProblemCollection : public TempDirTest {};

TEST_F(ProblemCollection, ProblemsReadFromAFileShareOneBoardUntilShown)
{
    WriteFileBytes("c.cp",
                   "3 #2 { FEN: k7/8/2K5/8/8/8/8/7R }\n"
                   "5 #3 { FEN: 7k/8/5K2/8/8/8/8/6R1 }\n"
                   "7 #4 { FEN: k7/8/2K5/8/8/8/8/7R }\n"
                   "9 #2 { FEN: k7/8/2K5/8/8/8/8/7R }\n");
    TProblems problems;
    std::atomic<bool> lock{false};
    TProblem::ReadProblems(L"c.cp", problems, lock, false, true);
    TProblem& a = *problems.m_mapProblems[3];
    TProblem& b = *problems.m_mapProblems[5];
    EXPECT_EQ(a.GetChessboard(), b.GetChessboard());
    EXPECT_EQ(a.GetChessboard()->m_arBoard[7], WR);
    EXPECT_EQ(a.GetChessboard()->m_nPliesLeft, 3);
    EXPECT_EQ(b.GetChessboard()->m_arBoard[6], WR);
    EXPECT_EQ(b.GetChessboard()->m_nPliesLeft, 5);
    EXPECT_EQ(b.GetChessboard()->m_pProblem, &b);

    EXPECT_EQ(problems.IsProblemUnique(5), L"");
    EXPECT_EQ(problems.IsProblemUnique(3), L"7. #4 ");
    EXPECT_EQ(problems.IsProblemUnique(7), L"3. #2 ");
    EXPECT_EQ(problems.DoesPositionExist(b.GetChessboard()->m_arBoard), 5);
    EXPECT_EQ(problems.FindByFEN("k7/8/2K5/8/8/8/8/7R"), &a);
    EXPECT_EQ(problems.GetProblemsByFEN().at("k7/8/2K5/8/8/8/8/7R"), problems.m_mapProblems[9]);

    // The multithreading levels come from the option as it stands when the problem gets its
    // own board: a problem read before the user changed the levels is searched with the new
    // ones, also by the searches that prepare no solve of their own.
    const uint8_t levels = g_nOptionMultithreadingLevels;
    g_nOptionMultithreadingLevels = (uint8_t)(levels + 2);
    ASSERT_TRUE(a.LazyChessboardCreation());
    EXPECT_EQ(a.m_nMultithreadingLevels, levels + 2);
    EXPECT_EQ(b.m_nMultithreadingLevels, levels);
    g_nOptionMultithreadingLevels = levels;
    EXPECT_NE(a.GetChessboard(), b.GetChessboard());
    EXPECT_EQ(a.GetChessboard()->m_arBoard[7], WR);
    // The board shown for the problem is its own board from then on, not the placeholder that
    // another problem holds meanwhile.
    EXPECT_EQ(a.GetCurrentChessboard(), a.GetChessboard());
    EXPECT_FALSE(a.LazyChessboardCreation());
    TProblems empty;
    EXPECT_EQ(empty.DoesPositionExist(a.GetChessboard()->m_arBoard), -1);
}

// The limit as the program starts, taken before any test or the options change it.
const uint32_t s_initialMegabytesPerProblem = g_ulMaxMemPerProblemMBs;

TEST(ProblemCollectionMemory, BeforeTheOptionsAreReadAProblemTakes384Megabytes)
{
    EXPECT_EQ(s_initialMegabytesPerProblem, 384u);
    const uint32_t saved = g_ulMaxMemPerProblemMBs;
    g_ulMaxMemPerProblemMBs = s_initialMegabytesPerProblem;
    TProblem problem;
    EXPECT_EQ(problem.m_tempRegister.m_nMaxElements, 4322600u);
    g_ulMaxMemPerProblemMBs = saved;
}

TEST(ProblemCollectionMemory, EveryRegisterTakesThePerProblemLimit)
{
    const struct {
        uint32_t megabytes;
        uint64_t limit, budget;
        uint32_t elements;
    } cases[] = {
        {256, 268435456ull, 195957882ull, 2881733u},
        {2048, 2147483648ull, 1567663063ull, 23053868u},
        {4096, 2147483648ull, 1567663063ull, 23053868u},
    };
    uint32_t saved = g_ulMaxMemPerProblemMBs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.megabytes);
        TProblems problems;
        problems.m_mapProblems[1] = new TProblem;
        problems.m_mapProblems[2] = nullptr;
        g_ulMaxMemPerProblemMBs = c.megabytes;
        problems.UpdateMemSettings();
        const auto& reg = problems.m_mapProblems[1]->m_tempRegister;
        EXPECT_EQ(reg.m_nMaxMemBytes, c.limit);
        EXPECT_EQ(reg.m_nMemBudget, c.budget);
        EXPECT_EQ(reg.m_nMaxElements, c.elements);
    }
    g_ulMaxMemPerProblemMBs = saved;
}

TEST(ProblemTransforms, FourRotationsGiveTheDescriptionBack)
{
    TProblem p("k7/8/2K5/8/8/8/8/7R", 2);
    p.m_wstrDescription = L"study";
    const wchar_t* expected[] = {L"Rotated 90°: study", L"Rotated 180°: study",
                                 L"Rotated 270°: study", L"study"};
    for (const wchar_t* e : expected) {
        p.Rotate90();
        EXPECT_EQ(p.m_wstrDescription, e);
    }
    EXPECT_EQ(p.GetChessboard()->m_arBoard[7], WR);
    p.Rotate90();
    EXPECT_EQ(p.GetChessboard()->m_arBoard[0], WR);  // h1 goes to a1
    EXPECT_EQ(p.GetChessboard()->m_arBoard[63], BK); // a8 goes to h8
    p.SwapBlackAndWhite();
    EXPECT_EQ(p.GetPositionDescription(0xC0), "Kh1, Kf3, Ra8");
    p.SwapBlackAndWhite();
    p.MovePosition(1);  // the king on h8 is pushed off the board
    p.MovePosition(8);
    EXPECT_EQ(p.GetPositionDescription(0xC0), "Rb2, Kg7");

    const struct {
        const wchar_t* before;
        const wchar_t* after;
    } cases[] = {
        {L"Rotated 45°: x", L"Rotated 90°: Rotated 45°: x"},
        {L"Rotated 90° without colon", L"Rotated 90° without colon"},
        {L"see Rotated 90°: x", L"Rotated 90°: see Rotated 90°: x"},
    };
    for (const auto& c : cases) {
        p.m_wstrDescription = c.before;
        p.Rotate90();
        EXPECT_EQ(p.m_wstrDescription, c.after);
    }
    p.m_wstrDescription = L"d";
    p.SwapBlackAndWhite();
    p.SwapBlackAndWhite();
    EXPECT_EQ(p.m_wstrDescription, L"B&Wh.swapped: B&Wh.swapped: d");
}

// The pawn that has just made a double step moves with a shift along its rank and keeps its
// en-passant right; pushed off the board, shifted to another rank, turned or recoloured it has
// none. The solved-problems store follows the new squares every time.
TEST(ProblemTransforms, TheEnPassantSquareAndTheStoreFollowTheBoard)
{
    const unsigned char c5 = 34, d5 = 35, a5 = 32;
    const struct {
        const char* name;
        unsigned char before;
        void (*transform)(TProblem&);
        unsigned char after;
    } cases[] = {
        {"right", c5, [](TProblem& p) { p.MovePosition(1); }, d5},
        {"left", c5, [](TProblem& p) { p.MovePosition(-2); }, a5},
        {"off the board", a5, [](TProblem& p) { p.MovePosition(-1); }, NO_SQUARE},
        {"up", c5, [](TProblem& p) { p.MovePosition(8); }, NO_SQUARE},
        {"none to move", NO_SQUARE, [](TProblem& p) { p.MovePosition(1); }, NO_SQUARE},
        {"rotated", c5, [](TProblem& p) { p.Rotate90(); }, NO_SQUARE},
        {"swapped", c5, [](TProblem& p) { p.SwapBlackAndWhite(); }, NO_SQUARE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem p("2rkr3/4p3/8/1NpP4/8/8/8/1K1R4", 1);
        p.m_nEnPassantSquare = c.before;
        c.transform(p);
        EXPECT_EQ((int)p.m_nEnPassantSquare, (int)c.after);
        EXPECT_EQ(std::memcmp(p.m_solvedProblemsRegister.m_mainBoard,
                              p.GetChessboard()->m_arBoard, 64),
                  0);
    }
}

TEST(ProblemTransforms, SquareListsOfHeuristicParameters)
{
    const struct {
        const char* text;
        int count;  // -1: refused
    } cases[] = {
        {"a1,c3", 2}, {"A1 c3", 2}, {"a1c3", 2}, {"a1 a1", 1}, {"", 0},
        {"a1 ", -1},  {"a1,", -1},  {"a1b", -1}, {"i9", -1},   {"a0", -1}, {"a1;b2", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.count < 0) {
            try {
                TChessboard::ParseSetOfSquares(c.text);
                ADD_FAILURE() << "accepted";
            } catch (const std::string& s) {
                EXPECT_EQ(s, std::string("Error in ParseSetOfSquares: ") + c.text);
            }
        } else {
            EXPECT_EQ(TChessboard::ParseSetOfSquares(c.text).m_nCount, c.count);
        }
    }
    auto set = TChessboard::ParseSetOfSquares("A1 c3");
    EXPECT_EQ(set[0], 0);
    EXPECT_EQ(set[1], 18);
}

TEST(ProblemTransforms, MateDescriptions)
{
    g_lCurrentLanguage = 1;
    EXPECT_EQ(GetMateDescription(1), L"");
    EXPECT_EQ(GetMateDescription(2), L" model mate");
    EXPECT_EQ(GetMateDescription(4), L" model mate");
    EXPECT_EQ(GetMateDescription(3), L" ideal mate");
    g_lCurrentLanguage = 0;
    EXPECT_EQ(GetMateDescription(3), L" mat idealny");
    g_lCurrentLanguage = 1;
}

TEST(ProblemLexer, SpecialLinesCommentsAndMoveNumbers)
{
    char text[] = "  /*/ x */ word_1^2 ; // comment\n//@other\n//@tmpreg=5,f  ";
    char* cur = text;
    EXPECT_EQ(TProblem::GetLexem(&cur, true, true), "x");  // "/*/" closes at once
    EXPECT_EQ(TProblem::GetLexem(&cur, true, true), "*");
    EXPECT_THROW(TProblem::GetLexem(&cur, true, true), std::string);  // the final '/'
    char text2[] = "word_1^2 ; // comment\n//@other\n//@tmpreg=5,f  ";
    cur = text2;
    EXPECT_EQ(TProblem::GetLexem(&cur, true, true), "word_1^2");
    EXPECT_EQ(TProblem::GetLexem(&cur, true, true), ";");
    EXPECT_TRUE(TProblem::IsEOF(cur));  // special lines count as comments there
    EXPECT_EQ(TProblem::GetLexem(&cur, true, true), "//@tmpreg=5,f");
    EXPECT_TRUE(TProblem::IsEOF(cur));
    EXPECT_EQ(TProblem::GetLexem(&cur, false, true), "");
    std::string skipped = SkipMoveNumbers<false, false, false, false>("1.e2-e4 e7-e5 2.0-0 0-0 3 Ng1-f3");
    EXPECT_EQ(skipped, "e2-e4 e7-e5 0-0 0-0 Ng1-f3");
}

}  // namespace
