// Editing the board from the window: a piece dragged from the palette lands where the button is
// released, one dragged off the board leaves it with the arrow cursor after; a shift that
// would push pieces off the board is refused with a message; with the
// option "Always display main variant when navigating to a problem" on, the main variant waits
// in the redo list of a problem that is opened, navigated to or left by position setting, and
// again after an undo or a redo.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "board/board_app_support.h"
#include "chess/control/engine_jobs.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/service_wx.h"
#include "chess/gui/variant_commands.h"
#include "chess/problems/problem_services.h"
#include "chess/problems/variant.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"
#include "support/dialog_answerer.h"

namespace {

using namespace board_test;

// The hand button: position setting on or off.
void ClickTheHand()
{
    Click(410, 450);
}

TEST(BoardEditing, APieceDraggedFromThePaletteLandsWhereItIsReleased)
{
    TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    MoveBackAll(true, true);
    Serve();
    ClickTheHand();
    ASSERT_FALSE(IsLocked());
    Serve();
    Click(470, 50);  // the white queen, by a click
    ASSERT_EQ(selectedPiece, WQ);
    const unsigned char* squares = problem.GetChessboard()->m_arBoard;
    // The black knight (fifth column, lower row) dragged to e4 and to a1.
    Drag({wxPoint(574, 80), wxPoint(400, 200), SquarePoint("e4")});
    EXPECT_EQ(squares[28], BN);
    EXPECT_EQ(selectedPiece, BN);
    Drag({wxPoint(510, 52), wxPoint(300, 300), SquarePoint("a1")});  // the white rook
    EXPECT_EQ(squares[0], WR);
    EXPECT_EQ(problem.GetChessboard()->GetFENCode(true), "7k/6n1/7K/8/4n3/2R5/8/R2B4");
    // A piece dragged on the board: the cursor before the drag is kept while it runs and comes
    // back at the drop.
    Drag({SquarePoint("a1"), SquarePoint("a2"), SquarePoint("b1")}, false);
    EXPECT_TRUE(IsPrevCursorFilled());
    wxUIActionSimulator().MouseUp();
    Serve();
    EXPECT_FALSE(IsPrevCursorFilled());
    EXPECT_EQ(problem.GetChessboard()->GetFENCode(true), "7k/6n1/7K/8/4n3/2R5/8/1R1B4");
    ClickTheHand();
}

// A piece dragged off the board in position setting leaves it with one undo entry, and the
// cursor is the arrow afterwards, whatever cursor the window showed when the drag began.
TEST(BoardEditing, APieceDraggedOffTheBoardLeavesItAndTheCursorIsTheArrow)
{
    TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    MoveBackAll(true, true);
    Serve();
    ClickTheHand();
    ASSERT_FALSE(IsLocked());
    Serve();
    const std::size_t undo = GetUndoStackSize();
    MyFrame* frame = g_pMyFrame;
    frame->SetCursor(wxCursor(wxCURSOR_HAND));
    Drag({SquarePoint("c3"), wxPoint(200, 300), wxPoint(200, 470)});
    EXPECT_EQ(problem.GetChessboard()->GetFENCode(true), "7k/6n1/7K/8/8/8/8/3B4");
    EXPECT_EQ(GetUndoStackSize(), undo + 1);
    EXPECT_TRUE(frame->GetCursor().IsSameAs(*wxSTANDARD_CURSOR));
    ClickTheHand();
}

// Each shift of the position: the placement it leaves, or, when a piece stands on the edge the
// position moves towards, the same placement and the message.
TEST(BoardEditing, AShiftThatWouldPushPiecesOffTheBoardIsRefusedWithAMessage)
{
    const wxString refusal = "Shifting the position would push pieces off the board - the position stays as it is.";
    struct TCase {
        int command;
        const char* before;
        const char* after;  // null: refused
    } const cases[] = {
        {ID_SHIFT_POS_UP, "7k/6n1/7K/8/8/2R5/8/3B4", nullptr},
        {ID_SHIFT_POS_DOWN, "7k/6n1/7K/8/8/2R5/8/3B4", nullptr},
        {ID_SHIFT_POS_RIGHT, "7k/6n1/7K/8/8/2R5/8/3B4", nullptr},
        {ID_SHIFT_POS_LEFT, "7k/6n1/7K/8/8/2R5/8/3B4", "6k1/5n2/6K1/8/8/1R6/8/2B5"},
        {ID_SHIFT_POS_LEFT, "8/6k1/8/5K2/8/R7/8/8", nullptr},
        {ID_SHIFT_POS_UP, "8/6k1/8/5K2/8/R7/8/8", "6k1/8/5K2/8/R7/8/8/8"},
        {ID_SHIFT_POS_DOWN, "8/6k1/8/5K2/8/R7/8/8", "8/8/6k1/8/5K2/8/R7/8"},
        {ID_SHIFT_POS_RIGHT, "8/6k1/8/5K2/8/R7/8/8", "8/7k/8/6K1/8/1R6/8/8"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " " + std::to_string(c.command));
        ShowPosition((std::string(c.before) + " w - - 0 1").c_str(), 2);
        MoveBackAll(true, true);
        TDialogAnswerer answerer({{refusal, wxID_OK}});
        PostCommand(c.command);
        Serve(200);
        EXPECT_EQ(ShownPlacement(), c.after ? c.after : c.before);
        EXPECT_EQ(answerer.m_nAnswered, c.after ? 0 : 1);
    }
}

// The first problem has a main variant, the second none.
TEST(BoardEditing, TheMainVariantWaitsInTheRedoListWhenTheOptionIsOn)
{
    const std::string file = g_strBoardTestDir + "/variants.cp";
    std::ofstream(file) << "UTF-8\n\n1 #3\n//!VARIANTS\n//!{Main variant} Kc3-b3 Kb1-a1 Rc2-c1\n//!ENDVARIANTS\n"
                           "{\n\tFEN: 8/8/8/1p6/8/2K5/2R5/1k6\n}\n\n"
                           "2 #2\n{\n\tFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n}\n";
    const bool option = g_bOptionShowMainVariant;
    auto open = [&file] {
        TDialogAnswerer answerer({{"*", wxID_NO}});
        OpenProblems(string2wstring(file).c_str(), false);
        Serve();
    };
    auto redoList = [] { return g_mapMovedBack[GetCurrentProblem()->m_nId].size(); };
    auto navigateAwayAndBack = [] {
        NavigateBetweenProblems(1, false, true, true);
        NavigateBetweenProblems(-1, false, true, true);
        Serve();
    };

    g_bOptionShowMainVariant = false;
    open();
    ASSERT_EQ(GetCurrentProblem()->m_nId, 1);
    EXPECT_EQ(redoList(), 0u);
    navigateAwayAndBack();
    EXPECT_EQ(redoList(), 0u);
    // Position setting left.
    ClickTheHand();
    ASSERT_FALSE(IsLocked());
    g_bOptionShowMainVariant = true;
    ClickTheHand();
    ASSERT_TRUE(IsLocked());
    EXPECT_EQ(redoList(), 3u);
    EXPECT_EQ(g_pCurrentChessboard.load(), GetCurrentProblem()->GetChessboard());
    // Navigation.
    MoveBackAll(true, true);
    navigateAwayAndBack();
    EXPECT_EQ(redoList(), 3u);
    EXPECT_TRUE(RedoMove(false, true));
    EXPECT_EQ(g_pCurrentChessboard.load()->m_lastMove, (TMove{18, 17, 0, 0}));  // Kc3-b3
    // Opening the file.
    open();
    ASSERT_EQ(GetCurrentProblem()->m_nId, 1);
    EXPECT_EQ(redoList(), 3u);
    g_bOptionShowMainVariant = option;
}

// With the option on, an undo or redo puts the main variant back in the redo list: after the
// removal of a variant is undone and redone (the variants change), and after an undo that took
// no moves back. A stored main variant that cannot be played is left silently while an undo
// runs.
TEST(BoardEditing, UndoAndRedoPutTheMainVariantBackInTheRedoList)
{
    const bool option = g_bOptionShowMainVariant;
    g_bOptionShowMainVariant = true;
    auto redoList = [] { return g_mapMovedBack[GetCurrentProblem()->m_nId].size(); };
    // The removal of a variant through the variants combo; the question is answered Yes, and
    // any other box is recorded.
    TDialogAnswerer answerer({{"Do you really want to delete variant*", wxID_YES}});
    answerer.m_bCloseUnexpected = true;
    auto removeVariant = [&answerer](const wchar_t* name) {
        const int answered = answerer.m_nAnswered;
        PostCommand(ID_REMOVE_VARIANT_MENU);
        Serve();
        MyCanvas* canvas = g_pMyCanvas;
        ASSERT_NE(canvas->m_pVariantsCombo, nullptr);
        canvas->m_pVariantsCombo->SetValue(name);
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = WXK_RETURN;
        key.SetEventObject(canvas->m_pVariantsCombo);
        canvas->m_pVariantsCombo->GetEventHandler()->ProcessEvent(key);
        Serve();
        EXPECT_EQ(answerer.m_nAnswered, answered + 1);
    };
    const std::wstring mainName = wszMainVariant[problem_text::Language()];
    for (const wchar_t* moves : {L"Kc3-b3 Kb1-a1 Rc2-c1", L"Kc3-c5 Kb1-a1 Rc2-c1"}) {
        const bool playable = moves[4] == L'b';
        SCOPED_TRACE(playable ? "a main variant that plays" : "a main variant whose first move is illegal");
        TProblem& problem = ShowPosition("8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 3);
        TVariant main;
        main.FromString(L"{" + mainName + L"} " + moves, false);
        problem.m_variants[mainName] = main;
        MoveBackAll(true, true);
        ClearUndoStack();
        Serve();
        removeVariant(mainName.c_str());
        ASSERT_TRUE(problem.m_variants.empty());
        EXPECT_EQ(redoList(), 0u);
        PostCommand(ID_UNDO);
        Serve();
        ASSERT_EQ(problem.m_variants.size(), 1u);
        EXPECT_EQ(redoList(), playable ? 3u : 0u);
        EXPECT_EQ(g_pCurrentChessboard.load(), problem.GetChessboard());
        PostCommand(ID_REDO);
        Serve();
        EXPECT_TRUE(problem.m_variants.empty());
        PostCommand(ID_UNDO);
        Serve();
        // A change of the description alone, undone with no moves made: the main variant is
        // loaded again.
        MoveBackAll(true, true);
        AddToUndoStack(problem.GetChessboard(), true, nullptr, nullptr);
        problem.m_wstrDescription = L"changed";
        PostCommand(ID_UNDO);
        Serve();
        EXPECT_NE(problem.m_wstrDescription, L"changed");
        EXPECT_EQ(redoList(), playable ? 3u : 0u);
        EXPECT_TRUE(answerer.m_vecUnexpected.empty()) << answerer.m_vecUnexpected.front();
        EXPECT_FALSE(g_bUndoPending || g_bRedoPending);
    }
    MoveBackAll(true, true);
    GetCurrentProblem()->m_variants.clear();
    g_bOptionShowMainVariant = option;
}

// A stored variant is played without the heuristics a solve left on the problem's own board:
// the positions shown carry none, and the own board has its word and parameters back after the
// display.
TEST(BoardEditing, AVariantIsShownWithoutTheHeuristicsOfTheOwnBoard)
{
    TProblem& problem = ShowPosition("8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 3);
    TVariant line(L"line");
    line.FromString(L"{line} Kc3-b3 Kb1-a1 Rc2-c1", false);
    problem.m_variants[L"line"] = line;
    MoveBackAll(true, true);
    TChessboard* own = problem.GetChessboard();
    own->m_nSpecialHeuristics = TChessboard::SH_KEEPKINGONTHEEDGE | TChessboard::SH_KEYWHITEFIGURE;
    own->m_nHeuristicsParams = 0x1234;
    ASSERT_TRUE(ShowVariant(problem.m_variants.at(L"line"), false, true));
    const TChessboard* shown = g_pCurrentChessboard.load();
    EXPECT_EQ(shown->m_nPliesLeft, 2);
    for (const TChessboard* node = shown; node != own; node = node->m_pParent) {
        EXPECT_EQ(node->m_nSpecialHeuristics, 0u);
        EXPECT_EQ(node->m_nHeuristicsParams, 0u);
    }
    EXPECT_EQ(own->m_nSpecialHeuristics, TChessboard::SH_KEEPKINGONTHEEDGE | TChessboard::SH_KEYWHITEFIGURE);
    EXPECT_EQ(own->m_nHeuristicsParams, 0x1234u);
    MoveBackAll(true, true);
    own->m_nSpecialHeuristics = 0;
    own->m_nHeuristicsParams = 0;
    problem.m_variants.clear();
}

// A stored variant is shown with the move makers of a shown line, which leave out the tests
// that follow Black's captures: after Black takes White's last knight (White keeps its king,
// the dark bishop and the a-pawn), the position reached by hand carries the edge-pawn-and-wrong-
// bishop mark of the search, the same position reached by showing the variant does not.
TEST(BoardEditing, AShownVariantLeavesOutTheTestsAfterBlacksCaptures)
{
    constexpr uint16_t EDGE_PAWN_WRONG_BISHOP = 0x0800;
    TProblem& problem = ShowPosition("7k/8/5n2/3N4/8/8/P7/2B3K1 w - - 0 1", 3);
    TVariant line(L"line");
    line.FromString(L"{line} Kg1-g2 Nf6xd5", false);
    problem.m_variants[L"line"] = line;
    MoveBackAll(true, true);
    ASSERT_TRUE(MakeMoveOnShownBoard(TMove{6, 14, 0, 0}, true));    // Kg1-g2
    ASSERT_TRUE(MakeMoveOnShownBoard(TMove{45, 35, 0, 0}, false));  // Nf6xd5
    const TChessboard byHand = *g_pCurrentChessboard.load();
    EXPECT_TRUE(byHand.m_wState2 & EDGE_PAWN_WRONG_BISHOP);
    ASSERT_TRUE(ShowVariant(problem.m_variants.at(L"line"), false, true));
    const TChessboard* shown = g_pCurrentChessboard.load();
    EXPECT_EQ(shown->m_nPliesLeft, 3);
    EXPECT_EQ(std::memcmp(shown->m_arBoard, byHand.m_arBoard, sizeof byHand.m_arBoard), 0);
    EXPECT_FALSE(shown->m_wState2 & EDGE_PAWN_WRONG_BISHOP);
    MoveBackAll(true, true);
    problem.m_variants.clear();
}

}  // namespace
