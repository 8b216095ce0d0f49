// What the problem keeps for the mate search: node statistics per heuristics key, Black's
// answers with the statistics' mark, the heuristics in force when a mate was found and the
// parent-thread table.

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/locale_setup.h"
#include "chess/util/options.h"

namespace {

using B = TChessboard;

TEST(ProblemSearchFields, NodeStatisticsCreditTheCounters)
{
    TProblem problem;
    unsigned char board[64] = {};
    board[4] = WK;
    board[60] = BK;
    // Unknown position: nothing credited.
    EXPECT_FALSE(problem.UpdateNodesAnalyzed<0>(9, board, 0, 0));
    problem.RegisterNodesAnalyzed(9, board, 4, 7, 120);
    // Another heuristics key does not know it.
    EXPECT_FALSE(problem.UpdateNodesAnalyzed<0>(9, board, 0, 0));
    EXPECT_TRUE(problem.UpdateNodesAnalyzed<0>(9, board, 4, 7));
    EXPECT_EQ(problem.m_nNodesTotal.load(), 120u);
    EXPECT_EQ(problem.m_nNodesAnalyzed.load(), 0u);
    EXPECT_TRUE(problem.UpdateNodesAnalyzed<2>(9, board, 4, 7));
    EXPECT_EQ(problem.m_nNodesTotal.load(), 240u);
    EXPECT_EQ(problem.m_nNodesAnalyzed.load(), 120u);
}

TEST(ProblemSearchFields, BlacksAnswersAddedByStatisticsAreMarked)
{
    TProblem problem;
    const TMove plain{52, 44, 0, 0}, counted{51, 43, 0, 0}, other{50, 42, 0, 0};
    problem.AddBlacksAnswer(plain, false);
    problem.AddBlacksAnswer(counted, true);
    problem.AddBlacksAnswer(counted, true);
    problem.AddBlacksAnswer(plain, true);  // a cleared mark is never set again
    EXPECT_FALSE(problem.IsBlacksAnswerAddedByCallFromMovesWithStatisticsDestructor(plain, true));
    EXPECT_FALSE(problem.IsBlacksAnswerAddedByCallFromMovesWithStatisticsDestructor(other, true));
    EXPECT_TRUE(problem.IsBlacksAnswerAddedByCallFromMovesWithStatisticsDestructor(counted, false));
    EXPECT_EQ(problem.m_vecBlacksAnswers.size(), 2u);
    EXPECT_TRUE(problem.IsBlacksAnswerAddedByCallFromMovesWithStatisticsDestructor(counted, true));
    ASSERT_EQ(problem.m_vecBlacksAnswers.size(), 1u);
    EXPECT_EQ(problem.m_vecBlacksAnswers[0].move, plain);

    // Found again by the search itself: the answer keeps its place and loses its mark.
    problem.AddBlacksAnswer(counted, true);
    problem.AddBlacksAnswer(counted, false);
    EXPECT_FALSE(problem.IsBlacksAnswerAddedByCallFromMovesWithStatisticsDestructor(counted, false));
    ASSERT_EQ(problem.m_vecBlacksAnswers.size(), 2u);
    EXPECT_EQ(problem.m_vecBlacksAnswers[1].move, counted);
    EXPECT_FALSE(problem.m_vecBlacksAnswers[1].byStatistics);
}

// A record made in a search from a reached position gives way to one of an ordinary solve,
// never the other way round; a record of the same origin is replaced for another position.
TEST(ProblemSearchFields, HeuristicsWhenMateFound)
{
    TProblem problem;
    TChessboard& board = *problem.GetChessboard();
    board.m_nSpecialHeuristics = TChessboard::SH_KEEPKINGONTHEEDGE;
    problem.m_bSearchFromReachedPosition = 1;
    problem.SetHeuristicsWhenMateFound(&board);
    EXPECT_EQ(problem.m_heuristicsWhenMateFound.m_cOrigin, -1);
    EXPECT_EQ(problem.m_heuristicsWhenMateFound.m_nHeuristics, TChessboard::SH_KEEPKINGONTHEEDGE);

    problem.m_bSearchFromReachedPosition = 0;
    board.m_nSpecialHeuristics = TChessboard::SH_AREKINGSNEAR;
    problem.SetHeuristicsWhenMateFound(&board);
    EXPECT_EQ(problem.m_heuristicsWhenMateFound.m_cOrigin, 1);
    EXPECT_EQ(problem.m_heuristicsWhenMateFound.m_nHeuristics, TChessboard::SH_AREKINGSNEAR);

    problem.m_bSearchFromReachedPosition = 1;
    board.m_nSpecialHeuristics = 0;
    problem.SetHeuristicsWhenMateFound(&board);
    EXPECT_EQ(problem.m_heuristicsWhenMateFound.m_nHeuristics, TChessboard::SH_AREKINGSNEAR);
}

// The kept heuristics go back into a board reached from the problem's position: a kept black
// figure that moved is followed to its square, a captured one is gone, the thread record keeps
// the root's squares, the problem gets its safe mode and quicker-mate depth back. A record of
// another position applies nothing but the problem's safe mode and quicker-mate depth.
TEST(ProblemSearchFields, HeuristicsRestoredOnAReachedBoard)
{
    constexpr unsigned char C6 = 42, F7 = 53, B4 = 25, F1 = 5, A1 = 0, B1 = 1;
    TProblem problem("7k/5b2/2n5/8/8/8/8/K4R2 w - - 0 1", 4);
    TChessboard& root = *problem.GetChessboard();
    TThreadInfo& info = root.GetThreadInfo();
    EXPECT_FALSE(problem.RestoreHeuristicsWhenMateFound(&root));  // nothing kept yet

    root.m_nSpecialHeuristics = TChessboard::SH_DONTLETFIGUREUNBLOCK | TChessboard::SH_KEYWHITEFIGURE;
    root.m_nHeuristicsParams = 77;
    info.m_nDLFUCount = 2;
    info.m_arDLFUSquares[0] = info.m_arDLFUOrigSquares[0] = C6;
    info.m_arDLFUSquares[1] = info.m_arDLFUOrigSquares[1] = F7;
    info.m_cKeyWhiteFigure = F1;
    info.m_bKeepKingOnEdgeStrict = 1;
    problem.m_bSafeMode = 1;
    problem.m_nKeyLine = 3;
    problem.m_shLookForQuickerMateDepth = 5;
    problem.SetHeuristicsWhenMateFound(&root);

    // Kb1 Nb4 2. Rxf7: the record goes back into the node after the capture.
    TChessboard a, b, c;
    TChessboard* n1 = root.MakeChildCopy(a);
    TMove m1{A1, B1, 0, 0}, m2{C6, B4, 0, 0}, m3{F1, F7, 0, 0};
    ASSERT_TRUE((n1->MakeWhiteMove<0, false, false>(m1)));
    TChessboard* n2 = n1->MakeChildCopy(b);
    ASSERT_EQ((n2->MakeBlackMove<0, false, false>(m2, false)), 1);
    TChessboard* n3 = n2->MakeChildCopy(c);
    ASSERT_TRUE((n3->MakeWhiteMove<0, false, false>(m3)));

    std::memset(n3->m_arDLFUSquares, 0, 8);
    n3->m_nSpecialHeuristics = 0;
    n3->m_nHeuristicsParams = 0;
    info.m_nDLFUCount = 0;
    info.m_arDLFUSquares[0] = info.m_arDLFUSquares[1] = 255;
    info.m_bKeepKingOnEdgeStrict = 0;
    problem.m_bSafeMode = 0;
    problem.m_nKeyLine = 255;
    problem.m_shLookForQuickerMateDepth = -1;
    EXPECT_TRUE(problem.RestoreHeuristicsWhenMateFound(n3));
    EXPECT_EQ(n3->m_nSpecialHeuristics,
              (uint32_t)(TChessboard::SH_DONTLETFIGUREUNBLOCK | TChessboard::SH_KEYWHITEFIGURE));
    EXPECT_EQ(n3->m_nHeuristicsParams, 77u);  // taken as stored, not recomputed
    EXPECT_EQ(n3->m_arDLFUSquares[0], B4);
    EXPECT_EQ(n3->m_arDLFUSquares[1], 255);
    for (unsigned i = 2; i < 8; ++i) EXPECT_EQ(n3->m_arDLFUSquares[i], 255);
    EXPECT_EQ(info.m_nDLFUCount, 2);
    EXPECT_EQ(info.m_arDLFUSquares[0], C6);
    EXPECT_EQ(info.m_arDLFUSquares[1], F7);
    EXPECT_EQ(info.m_bKeepKingOnEdgeStrict, 1);
    EXPECT_EQ(info.m_bKeyWhiteFigurePinned, 0);  // no rook on f1 any more
    EXPECT_EQ(problem.m_bSafeMode, 1);
    EXPECT_EQ(problem.m_nKeyLine, 3);
    EXPECT_EQ(problem.m_shLookForQuickerMateDepth, 5);
    // On the root the key figure is the rook on f1; the kept squares are taken as saved.
    EXPECT_TRUE(problem.m_heuristicsWhenMateFound.Restore(root));
    EXPECT_EQ(info.m_bKeyWhiteFigurePinned, 1);
    EXPECT_EQ(root.m_arDLFUSquares[0], C6);

    // A record of another position: refused, the board untouched, the safe mode written.
    TSpecialHeuristicsBackup other = problem.m_heuristicsWhenMateFound;
    other.m_arBoard[C6] = 0;
    other.m_bSafeMode = 0;
    n3->m_nSpecialHeuristics = 0;
    problem.m_shLookForQuickerMateDepth = -1;
    EXPECT_FALSE(other.Restore(*n3));
    EXPECT_EQ(n3->m_nSpecialHeuristics, 0u);
    EXPECT_EQ(problem.m_bSafeMode, 0);
    EXPECT_EQ(problem.m_shLookForQuickerMateDepth, 5);
    // The problem's restore says so: its callers choose heuristics of their own then.
    problem.m_heuristicsWhenMateFound = other;
    EXPECT_FALSE(problem.RestoreHeuristicsWhenMateFound(n3));
    EXPECT_EQ(n3->m_nSpecialHeuristics, 0u);
}

// Records compare by the heuristics word, the safe mode and the parameters of the heuristics in
// force; the position, the origin, the parameters word and the kept squares take no part. The
// key white figure's square counts for AreEqual only, mirrored when asked.
TEST(ProblemSearchFields, HeuristicsRecordsCompareByTheHeuristicsInForce)
{
    TSpecialHeuristicsBackup a;
    a.m_cOrigin = 1;
    a.m_nHeuristics = B::SH_DONTLETFIGUREUNBLOCK | B::SH_KEYWHITEFIGURE | B::SH_FINDFORCEDMATE;
    a.m_nDLFUCount = 2;
    a.m_arDLFUSquares[0] = 42;
    a.m_nKeyWhiteFigureSquare = 28;  // e4
    a.m_nFFMLevel = 5;
    TSpecialHeuristicsBackup b = a;
    b.m_cOrigin = -1;
    b.m_arBoard[0] = WR;
    b.m_nHeuristicsParams = 99;
    b.m_arDLFUSquares[0] = 43;
    b.m_bEdgeStrict = 1;             // its heuristic is not in force
    b.m_cCornerDistance = 3;         // nor this one's
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a.AreEqual(b, false));
    b.m_nKeyWhiteFigureSquare = 27;  // d4
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a.AreEqual(b, false));
    EXPECT_TRUE(a.AreEqual(b, true));

    struct TCase {
        const char* name;
        void (*change)(TSpecialHeuristicsBackup&);
    } const differences[] = {
        {"word", [](TSpecialHeuristicsBackup& r) { r.m_nHeuristics |= B::SH_ZUGZWANG; }},
        {"safe mode", [](TSpecialHeuristicsBackup& r) { r.m_bSafeMode = 1; }},
        {"DLFU count", [](TSpecialHeuristicsBackup& r) { r.m_nDLFUCount = 3; }},
        {"forced-mate level", [](TSpecialHeuristicsBackup& r) { r.m_nFFMLevel = 6; }},
        {"forced-mate other heuristics", [](TSpecialHeuristicsBackup& r) { r.m_cFFMOtherHeuristics = 1; }},
        {"forced-mate king-area captures", [](TSpecialHeuristicsBackup& r) { r.m_nFFMWidth = 1; }},
    };
    for (const TCase& c : differences) {
        SCOPED_TRACE(c.name);
        TSpecialHeuristicsBackup d = a;
        c.change(d);
        EXPECT_FALSE(a == d);
    }

    // The edge rule: captured pawns count only when captures relax it.
    TSpecialHeuristicsBackup e;
    e.m_nHeuristics = B::SH_KEEPKINGONTHEEDGE;
    TSpecialHeuristicsBackup f = e;
    f.m_bRelaxEdgeCountPawns = 1;
    EXPECT_TRUE(e == f);
    e.m_nRelaxEdgeOnCaptures = f.m_nRelaxEdgeOnCaptures = 2;
    EXPECT_FALSE(e == f);
    f = e;
    f.m_shEdgeD = 1;
    EXPECT_FALSE(e == f);
}

// A record saved and restored carries every setting of the thread record it names, not only a
// few: the forced-mate cycle, the edge relaxations, the loss rule.
TEST(ProblemSearchFields, HeuristicsRecordCarriesTheThreadSettings)
{
    TProblem problem("7k/8/8/8/8/8/8/K4R2 w - - 0 1", 3);
    TChessboard& root = *problem.GetChessboard();
    TThreadInfo& info = root.GetThreadInfo();
    info.m_nFFMLevel = 7;
    info.m_nFFMBaseLevel = 5;
    info.m_nFFMExtraLevels = 2;
    info.m_bFFMWithOtherHeuristics = 1;
    info.m_bFFMExtraBit = 1;
    info.m_nSavedSHWord = 0x1234;
    info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = 3;
    info.m_shEdgeD = 2;
    info.m_bInclCorner = 1;
    info.m_nDontLoseFiguresMode = 2;
    info.m_bDontLoseFiguresExtra = 1;
    info.m_bDontLetPromotedStrict = 1;
    info.m_bStrictFallbackAllowed = 1;
    info.m_arEdgeParams[SKIP_DEFER_IF_NO_BALANCE_CHANGE] = 1;
    info.m_arEdgeParams[AUTO_DYN_RELAX] = 0;
    info.m_nFFMWidth = 0;
    TSpecialHeuristicsBackup kept;
    kept.Save(root, false);
    info.m_nFFMLevel = info.m_nFFMBaseLevel = info.m_nFFMExtraLevels = 0;
    info.m_bFFMWithOtherHeuristics = info.m_bFFMExtraBit = 0;
    info.m_nSavedSHWord = 0;
    info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = 0;
    info.m_shEdgeD = 0;
    info.m_bInclCorner = info.m_nDontLoseFiguresMode = info.m_bDontLetPromotedStrict = 0;
    info.m_bDontLoseFiguresExtra = 0;
    info.m_bStrictFallbackAllowed = 0;
    info.m_arEdgeParams[SKIP_DEFER_IF_NO_BALANCE_CHANGE] = 0;
    info.m_arEdgeParams[AUTO_DYN_RELAX] = info.m_nFFMWidth = 1;
    ASSERT_TRUE(kept.Restore(root));
    EXPECT_EQ(info.m_nFFMLevel, 7);
    EXPECT_EQ(info.m_nFFMBaseLevel, 5);
    EXPECT_EQ(info.m_nFFMExtraLevels, 2);
    EXPECT_EQ(info.m_bFFMWithOtherHeuristics, 1);
    EXPECT_EQ(info.m_bFFMExtraBit, 1);
    EXPECT_EQ(info.m_nSavedSHWord, 0x1234u);
    EXPECT_EQ(info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES], 3);
    EXPECT_EQ(info.m_shEdgeD, 2);
    EXPECT_EQ(info.m_bInclCorner, 1);
    EXPECT_EQ(info.m_nDontLoseFiguresMode, 2);
    EXPECT_EQ(info.m_bDontLoseFiguresExtra, 1);
    EXPECT_EQ(info.m_bDontLetPromotedStrict, 1);
    EXPECT_EQ(info.m_bStrictFallbackAllowed, 1);
    EXPECT_EQ(info.m_arEdgeParams[SKIP_DEFER_IF_NO_BALANCE_CHANGE], 1);
    EXPECT_EQ(info.m_arEdgeParams[AUTO_DYN_RELAX], 0);
    EXPECT_EQ(info.m_nFFMWidth, 0);
}

// Nine queens and pawns of one side are fine; ten give the note, printed without a window
// (the solve goes on) and asked with one (No stops it). Ten cannot come from play: the board
// refuses them, and only a problem file's FEN section puts them on the board all the same.
TEST(ProblemSearchFields, PiecesLimit)
{
    TProblem nine("k7/8/8/8/8/Q7/PPPPPPPP/K7 w - - 0 1", 2);
    TProblem ten("k7/8/8/8/8/8/8/K7 w - - 0 1", 2);
    ASSERT_TRUE(problem_board::SetPlacement(*ten.GetChessboard(), "k7/8/8/8/8/QP6/PPPPPPPP/K7"));
    g_problemMessages.m_pfnMessageBox = [](unsigned long, const std::wstring& text, const std::wstring&,
                                           unsigned int type) {
        EXPECT_EQ(type, 36u);
        EXPECT_NE(text.find(L"Do you want to continue anyway?"), std::wstring::npos);
        return 7;
    };
    const int64_t language = g_lCurrentLanguage;
    g_lCurrentLanguage = 1;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(nine.CheckPiecesLimit(0));
    EXPECT_TRUE(nine.CheckPiecesLimit(1));
    EXPECT_TRUE(ten.CheckPiecesLimit(0));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("\nNote: There are more than 9 queens and pawns of the same color.", 0), 0u) << printed;
    EXPECT_FALSE(ten.CheckPiecesLimit(1));
    // In the program's UTF-8 locale a note outside ASCII is printed whole, as UTF-8.
    ASSERT_FALSE(SelectUtf8Locale().empty());
    g_lCurrentLanguage = 0;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ten.CheckPiecesLimit(0));
    const std::string polish = testing::internal::GetCapturedStdout();
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(polish.rfind("\nUwaga: Na szachownicy znajduje się więcej niż 9 hetmanów", 0), 0u) << polish;
    EXPECT_NE(polish.find("nieprzewidywalne.\n"), std::string::npos) << polish;
    g_problemMessages.m_pfnMessageBox = nullptr;
    g_lCurrentLanguage = language;
}

// The positions the reply counting proved go into the temporary register as mates within their
// bound, every time they are handed over; the set itself stays.
TEST(ProblemSearchFields, SolvedPositionsEnterTheTemporaryRegister)
{
    TProblem problem("7k/8/6K1/8/8/8/8/R7 w - - 0 1", 8);
    if (g_ulMaxMemPerProblemMBs == 0) g_ulMaxMemPerProblemMBs = 256;
    problem.m_tempRegister.UpdateMemSettings();
    problem.m_tempRegister.SetBucketCount(16384);
    TChessboard& root = *problem.GetChessboard();
    problem.AddToSolvedPositions(&root, 11);
    const auto code = [&](uint16_t d) { return (int)(unsigned char)problem.m_tempRegister.IsMate(d, root.m_arBoard, 0, 0); };
    EXPECT_EQ(code(11), 0xFE);  // nothing usable
    problem.AddSolvedPositionsToGlobReg(&root);
    EXPECT_EQ(code(11), 1);
    EXPECT_EQ(code(9), 0xFE);
    EXPECT_EQ(problem.m_setSolvedPositions.size(), 1u);
}

// A no-mate already known for a solved position, as deep as its mate, is lowered below the
// mate when the node is searched without heuristics and kept under heuristics (here safe
// mode), where the register leaves such entries as they are.
TEST(ProblemSearchFields, SolvedPositionsMeetTheRegistersRuleForHeuristicNodes)
{
    if (g_ulMaxMemPerProblemMBs == 0) g_ulMaxMemPerProblemMBs = 256;
    for (const bool safeMode : {false, true}) {
        SCOPED_TRACE(safeMode ? "safe mode" : "plain search");
        TProblem problem("7k/8/6K1/8/8/8/8/R7 w - - 0 1", 8);
        problem.m_bSafeMode = safeMode;
        problem.m_tempRegister.UpdateMemSettings();
        problem.m_tempRegister.SetBucketCount(16384);
        TChessboard& root = *problem.GetChessboard();
        problem.m_tempRegister.Insert<true>(11, root.m_arBoard, false);
        problem.AddToSolvedPositions(&root, 11);
        problem.AddSolvedPositionsToGlobReg(&root);
        const auto code = [&](uint16_t d) { return (int)(unsigned char)problem.m_tempRegister.IsMate(d, root.m_arBoard, 0, 0); };
        // Kept, the no-mate still answers within 11 and 10 plies; lowered to 9, the mate
        // answers within 11 and nothing is known within 10.
        EXPECT_EQ(code(11), safeMode ? 0 : 1);
        EXPECT_EQ(code(10), safeMode ? 0 : 0xFE);
    }
}

// Several key-move threads may report the same relaxed pair; only a new pair is a new pass.
TEST(ProblemSearchFields, TimeDependentRelaxationCountsEachPairOnce)
{
    TProblem problem;
    const uint64_t before = problem.m_nRelaxationPasses.load();
    problem.AddTimeDependentRelaxation(0x40, 7);
    problem.AddTimeDependentRelaxation(0x40, 7);
    EXPECT_EQ(problem.m_nRelaxationPasses.load(), before + 1);
    problem.AddTimeDependentRelaxation(0x40, 8);
    EXPECT_EQ(problem.m_nRelaxationPasses.load(), before + 2);
    EXPECT_EQ(problem.m_setTimeDependentRelaxations.size(), 2u);
}

TEST(ProblemSearchFields, ParentThreadTable)
{
    TProblem problem;
    EXPECT_EQ(problem.m_pParentThreadOf, nullptr);
    problem.SetParentThreadOf(0, 5);
    problem.SetParentThreadOf(5, 32767);
    problem.SetParentThreadOf(3, -1);  // no place: nothing recorded
    ASSERT_NE(problem.m_pParentThreadOf, nullptr);
    EXPECT_EQ(problem.m_pParentThreadOf[5], 0);
    EXPECT_EQ(problem.m_pParentThreadOf[32767], 5);
    EXPECT_EQ(problem.m_pParentThreadOf[6], -1);
}

}  // namespace
