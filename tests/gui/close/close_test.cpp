// Closing the window while a new problem, never saved, is being solved: the user is asked
// about the problem's changes and then about the pending search. "No" discards the problem
// and "Yes" saves it, and either way the window ends within seconds with no search left
// running; "Cancel" keeps the window and the solve, even when the close cannot be vetoed.
//
// Closing while a changed problem of the file is being solved, another problem's search
// running too: "No" to the changes ends the search of the thrown-away position, and "No" to
// quitting keeps the window with the problem as the file has it, board, stipulation and
// copied text alike.

#include <gtest/gtest.h>
#include <wx/wx.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "chess/control/engine_jobs.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/clipboard_commands.h"
#include "chess/gui/frame.h"
#include "chess/gui/menu_commands.h"
#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/util/gui_service.h"
#include "chess/util/string_utils.h"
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
            // A close that cannot be vetoed keeps them as well when the user cancels.
            frame->Close(true);
            EXPECT_EQ(std::count(answerer.m_vecMessages.begin(), answerer.m_vecMessages.end(), kSaveQuestion), 2);
            PumpUntil([] { return false; }, std::chrono::milliseconds(500));
            EXPECT_FALSE(g_bClosingApp);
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

// The position after 1.d4 d5 2.c4 e6 3.Nc3 Nf6, as long a search as the one above.
const char* const kOtherLongFen = "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR";

TEST(CloseWhileAChangedProblemOfTheFileIsSolved, KeepsTheChangeDiscarded)
{
    TDialogAnswerer answerer({{L"Engine wants to force a different number of threads*", wxID_YES},
                              {L"Search for mate pending. Do you want to stop this task?", wxID_NO}});
    answerer.m_bCloseUnexpected = true;
    ASSERT_TRUE(PumpUntil([] { return g_bAppInitialized && g_pMyFrame.load() && GetCurrentProblem(); },
                          std::chrono::seconds(30)));
    // The starter problem's backup is taken once the window has shown it.
    ASSERT_TRUE(PumpUntil([] { return !IsDirty(); }));
    WriteText("two.cp", Problem(1, 8, "a long one", kLongProblemFen) + Problem(2, 2, "a short one", "7k/8/6K1/8/8/8/8/R7"));
    OpenProblems(string2wstring(g_strAppTestDir + "/two.cp").c_str(), false);
    ASSERT_TRUE(PumpUntil([] { return GetCurrentProblem() && GetCurrentProblem()->m_nId == 1; }));
    // The first problem is solved, and goes on while the second is shown.
    PostCommand(ID_PROBLEM_SOLVE);
    ASSERT_TRUE(PumpUntil([] { return IsCurrentProblemRunning(); }, std::chrono::seconds(10)))
        << wstring2string(StatusText());
    PostCommand(ID_NEXT_PROBLEM);
    ASSERT_TRUE(PumpUntil([] { return GetCurrentProblem()->m_nId == 2; }));
    ASSERT_TRUE(IsProblemRunning(1, false));
    TProblem* problem = GetCurrentProblem();
    unsigned char inFile[64];
    std::memcpy(inFile, problem->GetChessboard()->m_arBoard, 64);

    // The second gets another position and stipulation, and is solved.
    CopyTextToClipboard(Problem(2, 9, "a long one", kOtherLongFen));
    PostCommand(ID_PASTE);
    ASSERT_TRUE(PumpUntil([problem] { return problem->m_nHalfMoves == 17; }));
    ASSERT_TRUE(IsDirty());
    PostCommand(ID_PROBLEM_SOLVE);
    ASSERT_TRUE(PumpUntil([] { return IsProblemRunning(2, false); }, std::chrono::seconds(10)));

    // Closing: the change is thrown away, the window kept.
    answerer.m_mapAnswers[kSaveQuestion] = wxID_NO;
    answerer.m_mapAnswers[L"Search for solution is pending for*"] = wxID_NO;
    MyFrame* frame = g_pMyFrame;
    PostCommand(ID_EXIT);
    const auto asked = [&answerer](const wchar_t* start) {
        return std::any_of(answerer.m_vecMessages.begin(), answerer.m_vecMessages.end(),
                           [start](const wxString& message) { return message.StartsWith(start); });
    };
    ASSERT_TRUE(PumpUntil([&] { return asked(kSaveQuestion) && asked(L"Search for solution is pending for"); },
                          std::chrono::seconds(30)));
    // The search of the thrown-away position ended with it: only the first is pending.
    EXPECT_TRUE(asked(L"Search for solution is pending for 1 problem(s)."));
    EXPECT_FALSE(IsProblemRunning(2, false));
    // Stop leaves the problem as it is.
    PostCommand(ID_STOP_SOLVING);
    ASSERT_TRUE(PumpUntil([] { return !IsProblemRunning(2, false) && !IsProblemBeingStopped(2); },
                          std::chrono::seconds(30)));
    PumpUntil([] { return false; }, std::chrono::milliseconds(1000));
    EXPECT_EQ(g_pMyFrame.load(), frame);
    ASSERT_EQ(GetCurrentProblem(), problem);
    EXPECT_FALSE(IsDirty());
    const TChessboard* own = problem->GetChessboard();
    EXPECT_EQ(g_pCurrentChessboard.load(), own);
    EXPECT_EQ(std::memcmp(own->m_arBoard, inFile, 64), 0) << "the discarded position is back";
    EXPECT_EQ(problem->m_nHalfMoves, 3);
    EXPECT_EQ(own->m_nTaskPlies, 3);
    EXPECT_EQ(problem->GetProblemTypeDescription(), L"#2");
    PostCommand(ID_COPY);
    ASSERT_TRUE(PumpUntil([] { return GetStringFromClipboard(false).rfind(L"2 #2", 0) == 0; }))
        << wstring2string(GetStringFromClipboard(false));
    EXPECT_TRUE(answerer.m_vecUnexpected.empty()) << answerer.m_vecUnexpected.front();

    // The first problem's search ends with the window.
    answerer.m_mapAnswers[L"Search for solution is pending for*"] = wxID_YES;
    PostCommand(ID_EXIT);
    ASSERT_TRUE(PumpUntil([] { return g_pMyFrame.load() == nullptr; }, std::chrono::seconds(30)));
    EXPECT_FALSE(IsAnyProblemRunning());
    // Nothing was saved: the file holds the second problem as it was.
    EXPECT_EQ(ReadText("two.cp").find(kOtherLongFen), std::string::npos);
}

}  // namespace
