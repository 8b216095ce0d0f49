// Closing the window while a new problem, never saved, is being solved: the user is asked
// about the problem's changes and then about the pending search. "No" discards the problem
// and "Yes" saves it, and either way the window ends within seconds with no search left
// running; "Cancel" keeps the window and the solve.

#include <gtest/gtest.h>
#include <wx/wx.h>

#include <algorithm>
#include <string>

#include "chess/control/engine_jobs.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/clipboard_commands.h"
#include "chess/gui/frame.h"
#include "chess/gui/menu_commands.h"
#include "chess/problems/problem.h"
#include "chess/util/gui_service.h"
#include "support/app_helpers.h"
#include "support/dialog_answerer.h"
#include "support/pump.h"

extern std::string g_strSaveAnswer;

namespace {

// The position after 1.e4 e5 2.Nf3 Nc6 3.Bc4 Nf6 as a mate in eight: a search of minutes.
const char* const kLongProblemFen = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R";

const wchar_t* const kSaveQuestion = L"There are changes in the current problem.\nDo you want to save them?";

TEST(CloseWhileANewProblemIsSolved, EndsOrStaysAsTheAnswerSays)
{
    // The solve of a new problem may ask to take another number of threads: a user agrees.
    TDialogAnswerer answerer({{L"Engine wants to force a different number of threads*", wxID_YES}});
    answerer.m_bCloseUnexpected = true;
    ASSERT_TRUE(PumpUntil([] { return g_bAppInitialized && g_pMyFrame.load() && GetCurrentProblem(); },
                          std::chrono::seconds(30)));
    const int firstId = GetCurrentProblem()->m_nId;
    PostCommand(ID_NEW_PROBLEM);
    ASSERT_TRUE(PumpUntil([firstId] { return GetCurrentProblem() && GetCurrentProblem()->m_nId != firstId; }));
    const int newId = GetCurrentProblem()->m_nId;
    CopyTextToClipboard(Problem(newId, 8, "a long one", kLongProblemFen));
    PostCommand(ID_PASTE);
    ASSERT_TRUE(PumpUntil([] {
        const TProblem* shown = GetCurrentProblem();
        return shown && shown->m_nHalfMoves == 15 && shown->GetChessboard()->m_arBoard[26] != 0;
    }));
    PostCommand(ID_PROBLEM_SOLVE);
    ASSERT_TRUE(PumpUntil([] { return IsCurrentProblemRunning(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(answerer.m_vecUnexpected.empty()) << answerer.m_vecUnexpected.front();

    const int answer = g_strSaveAnswer == "yes" ? wxID_YES : g_strSaveAnswer == "no" ? wxID_NO : wxID_CANCEL;
    MyFrame* frame = g_pMyFrame;
    {
        answerer.m_mapAnswers[kSaveQuestion] = answer;
        answerer.m_mapAnswers[L"Search for solution is pending for*"] = wxID_YES;
        PostCommand(ID_EXIT);
        if (answer == wxID_CANCEL) {
            ASSERT_TRUE(PumpUntil([&answerer] {
                return std::count(answerer.m_vecMessages.begin(), answerer.m_vecMessages.end(), kSaveQuestion) == 1;
            }));
            PumpUntil([] { return false; }, std::chrono::milliseconds(500));
            EXPECT_EQ(g_pMyFrame.load(), frame);
            EXPECT_TRUE(IsCurrentProblemRunning());
            EXPECT_EQ(GetCurrentProblem()->m_nId, newId);
        } else {
            ASSERT_TRUE(PumpUntil([] { return g_pMyFrame.load() == nullptr; }, std::chrono::seconds(30)))
                << "the window did not end";
            EXPECT_FALSE(IsAnyProblemRunning());
            EXPECT_EQ(EngineThreadCount(), 0u);
            // The new problem is in the file only when it was saved.
            const bool saved = ReadText("myChessProblems.cp").find(kLongProblemFen) != std::string::npos;
            EXPECT_EQ(saved, answer == wxID_YES);
        }
        EXPECT_TRUE(answerer.m_vecUnexpected.empty()) << answerer.m_vecUnexpected.front();
    }
    if (answer != wxID_CANCEL) return;
    // The kept window is closed after all, its solve stopped first.
    PostCommand(ID_STOP_SOLVING);
    ASSERT_TRUE(PumpUntil([] { return JobDone(); }, std::chrono::seconds(30)));
    answerer.m_mapAnswers[kSaveQuestion] = wxID_NO;
    PostCommand(ID_EXIT);
    ASSERT_TRUE(PumpUntil([] { return g_pMyFrame.load() == nullptr; }, std::chrono::seconds(30)));
}

}  // namespace
