// What the window tells the user, against the real window: a pasted position that the board
// refuses is refused with the board's reason, whichever form it was pasted in; the note about
// a FEN code's castling field says what the position was given and fits the window; "Select
// heuristics and find solution" shows the dialog on mates in two and three as on longer ones; a
// paused solve says it is paused; the pastes with no text on the clipboard: the paste says it
// failed, the bulk paste and the paste by index end without a word; a file read with errors
// names the problem not read and the title keeps the version.

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/generic/msgdlgg.h>
#include <wx/statusbr.h>
#include <wx/wx.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "chess/board/core/chess_exception.h"
#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/gui/app.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/clipboard_commands.h"
#include "chess/gui/frame.h"
#include "chess/gui/heuristics_dialog.h"
#include "chess/gui/menu_commands.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/problems/solve.h"
#include "chess/util/cpu_count.h"
#include "chess/util/gui_service.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"
#include "support/app_helpers.h"
#include "support/dialog_answerer.h"
#include "support/fake_opener.h"
#include "support/modal_actor.h"
#include "support/pump.h"
#include "support/shown_position.h"

extern std::string g_strAppTestDir;

namespace {

using namespace std::chrono_literals;

// The opening position as a mate in eight: a solve that does not end by itself, so that it is
// still running when paused whatever the machine's speed.
constexpr const char* kEndlessFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Three black bishops beside eight black pawns, White to move: no game reaches it.
constexpr const char* kThreeBishops = "1nbqkbnr/bppppppp/p7/8/8/8/8/4K3";
constexpr const char* kPromotedReason = "More promoted pieces of one colour than pawns missing.";

void Serve(std::chrono::milliseconds time) { PumpUntil([] { return false; }, time); }

// Opens a problem file as the File menu does, the questions answered by the caller's answerer.
void Open(const std::string& name)
{
    OpenProblems(string2wstring(g_strAppTestDir + "/" + name).c_str(), false);
    Serve(100ms);
}

void PasteText(const std::string& text)
{
    CopyTextToClipboard(text);
    std::string now;
    ASSERT_TRUE(PumpUntil([&] { return GetTextFromClipboard(now) && now == text; }));
    PostCommand(ID_PASTE);
    Serve(150ms);
}

std::string ShownPlacement() { return g_pCurrentChessboard.load()->GetFENCode(true); }

TEST(Messages, StartsInAnEmptyDirectory)
{
    ASSERT_TRUE(PumpUntil([] { return g_bAppInitialized && GetCurrentProblem() != nullptr; }, 20s));
    g_nAnimationStepMs = 50;
}

// A position the board refuses, pasted as a FEN code, as a placement without slashes, as a
// problem of a problem file and as a problem database's text: each time the box gives the
// board's reason, and the problem keeps its position.
TEST(Messages, APastedPositionIsRefusedWithTheBoardsReason)
{
    ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    g_bForceLock = true;
    std::string withoutSlashes;
    for (char c : std::string(kThreeBishops))
        if (c != '/') withoutSlashes += c;
    for (const std::string& text : {std::string(kThreeBishops) + " w - - 0 1", withoutSlashes,
                                    "5 #1\n{\n\tFEN: " + std::string(kThreeBishops) + "\n\tAnswer: Ke1-d1\n}",
                                    "123456\nJan Kowalski\n#2\nFEN: " + std::string(kThreeBishops) + "\n"}) {
        SCOPED_TRACE(text);
        TDialogAnswerer answerer({{"*", wxID_OK}});
        PasteText(text);
        ASSERT_TRUE(PumpUntil([&answerer] { return answerer.m_nAnswered == 1; }));
        EXPECT_EQ(answerer.m_vecMessages[0], wxString("Operation failed:\n") + kPromotedReason);
        EXPECT_EQ(ShownPlacement(), "7k/6n1/7K/8/8/2R5/8/3B4");
    }
}

// After a FEN code whose castling field is "-", the note gives the rule for castling and en
// passant, then says that the position was given the rights its kings and rooks allow, naming
// them; the box is no wider than the window.
TEST(Messages, CastlingNoteSaysWhatThePositionWasGivenAndFitsTheWindow)
{
    ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    g_bForceLock = true;
    std::vector<wxString> notes;
    std::vector<int> widths;
    TModalActor<wxGenericMessageDialog> reader(
        [&](wxGenericMessageDialog& box) {
            notes.push_back(box.GetMessage());
            widths.push_back(box.GetSize().x);
            box.EndModal(wxID_OK);
        },
        true);
    PasteText("r3k3/8/8/8/4p3/8/8/R3K2R w - e3 0 1");
    ASSERT_TRUE(PumpUntil([&] { return !notes.empty(); }));
    EXPECT_EQ(ShownPlacement(), "r3k3/8/8/8/4p3/8/8/R3K2R");
    EXPECT_EQ(notes[0].utf8_string(),
              "Note: Program does not consider additional information about castling or en passant (problems are "
              "solved in a standard way: all available castlings are treated as possible; en passant is not possible "
              "in the first move)\n\nNote: the castling field of the FEN code (\"-\") is not kept: castling counts "
              "as possible wherever the king and the rook stand on their starting squares, so the position was given the castling rights "
              "KQq.\n\nNote: the en-passant field of the FEN code (\"e3\") is not kept: en passant is not possible "
              "in the first move.");
    EXPECT_LE(widths[0], g_pMyFrame.load()->GetSize().x);
    // A code that names the rights the position holds gets no note.
    PasteText("r3k3/8/8/8/8/8/8/R3K2R w KQq - 0 1");
    Serve(300ms);
    EXPECT_EQ(notes.size(), 1u);
}

// "Select heuristics and find solution" on a mate in two and a mate in three, on one thread and
// on two: the dialog shows each time, OK goes on to the key and Escape stops the problem. A
// plain solve afterwards asks nothing.
TEST(Messages, SelectHeuristicsShowsTheDialogOnMatesInTwoAndThree)
{
    const uint64_t threads = g_nThreads;
    struct {
        const char* fen;
        int moves;
        const wchar_t* key;
    } const cases[] = {{"7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2, L"Rc3-c8"}, {"8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 3, L"Kc3-b3"}};
    for (uint64_t count : {1, 2})
        for (const auto& c : cases)
            for (int key : {WXK_RETURN, WXK_ESCAPE}) {
                SCOPED_TRACE(std::string(c.fen) + " threads " + std::to_string(count) + (key == WXK_RETURN ? " OK" : " Escape"));
                g_nThreads = count;
                ShowPosition(c.fen, c.moves);
                UpdateProgressInfo(L"");
                TModalActor<HeurSelDlg> dialog([key](HeurSelDlg& shown) { PressKey(shown, key); });
                PostCommand(ID_SELECT_HEUR_AND_FIND_SOLUTION);
                ASSERT_TRUE(PumpUntil([&] { return dialog.m_nSeen == 1 && JobDone(); }, 30s)) << dialog.m_nSeen;
                Serve(200ms);
                if (key == WXK_RETURN)
                    EXPECT_EQ(StatusText().rfind(c.key, 0), 0u) << wxString(StatusText());
                else
                    EXPECT_EQ(StatusText().find(c.key), std::wstring::npos) << wxString(StatusText());
                EXPECT_FALSE(g_bOptionPromptHeuristicsSelectionTmpOverride);
            }
    ShowPosition(cases[0].fen, 2);
    TModalActor<HeurSelDlg> dialog([](HeurSelDlg& shown) { PressKey(shown, WXK_ESCAPE); });
    PostCommand(ID_PROBLEM_SOLVE);
    ASSERT_TRUE(PumpUntil([&] { return JobDone() && StatusText().rfind(L"Rc3-c8", 0) == 0; }, 30s));
    EXPECT_EQ(dialog.m_nSeen, 0);
    g_nThreads = threads;
}

// A paused solve shows its time with the word "paused"; resumed, the clock goes on without it.
TEST(Messages, APausedSolveSaysItIsPaused)
{
    ShowPosition(kEndlessFen, 8);
    TDialogAnswerer answerer({{"Brute force run is*", wxID_OK}});
    PostCommand(ID_SOLVE_IN_BRUTE_FORCE);
    ASSERT_TRUE(PumpUntil([] { return IsCurrentProblemRunning() && GetSolutionTime(GetCurrentProblem()->m_nId) >= 1; }, 20s));
    PostCommand(ID_PAUSE_SOLVING);
    ASSERT_TRUE(PumpUntil([] { return GetCurrentProblem()->m_nStopLevel.load() == 1; }));
    Serve(1500ms);
    const std::wstring paused = StatusText();
    EXPECT_NE(paused.find(L" (paused)"), std::wstring::npos) << wxString(paused);
    EXPECT_EQ(paused.find(L':'), paused.find_first_of(L"0123456789") + 1) << wxString(paused);
    PostCommand(ID_CONTINUE_SOLVING);
    Serve(1500ms);
    EXPECT_TRUE(IsCurrentProblemRunning());
    EXPECT_EQ(StatusText().find(L"paused"), std::wstring::npos) << wxString(StatusText());
    PostCommand(ID_STOP_SOLVING);
    ASSERT_TRUE(PumpUntil([] { return JobDone(); }, 30s));
}

// The pastes with no text on the clipboard (which opens, but holds none): the paste says that
// the operation failed and leaves no undo entry; the bulk paste and "Paste position of this
// type by index" end without a word, the undo entry they recorded kept, the board as it was.
TEST(Messages, ThePastesWithNoTextOnTheClipboard)
{
    ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    g_bForceLock = true;
    {
        wxClipboardLocker locker;
        ASSERT_FALSE(!locker);
        wxTheClipboard->Clear();
    }
    std::string now = "not read";
    ASSERT_TRUE(PumpUntil([&] { return GetTextFromClipboard(now) && now.empty(); }));
    const struct {
        int command;
        std::vector<wxString> messages;
        std::size_t undoEntries;
    } cases[] = {{ID_PASTE, {"Operation failed"}, 0}, {ID_BULK_PASTE, {}, 1}, {ID_PASTE_POS_INDEX, {}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ClearUndoStack();
        TDialogAnswerer answerer({{"The current problem is not the last one*", wxID_YES}, {"*", wxID_OK}});
        PostCommand(c.command);
        Serve(400ms);
        std::vector<wxString> messages;
        for (const wxString& message : answerer.m_vecMessages)
            if (!message.StartsWith("The current problem is not the last one")) messages.push_back(message);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(GetUndoStackSize(), c.undoEntries);
        EXPECT_EQ(ShownPlacement(), "7k/6n1/7K/8/8/2R5/8/3B4");
    }
    ClearUndoStack();
}

// A file with a description that is no UTF-8 text: the message names the problem not read and
// the file; the title keeps the program's version before the file's name.
TEST(Messages, AFileReadWithErrorsNamesTheProblemAndTheTitleKeepsTheVersion)
{
    WriteText("faulty.cp", "UTF-8\n" + Problem(1, 2, "fine", "7k/6n1/7K/8/8/2R5/8/3B4") +
                               Problem(2, 2, "not \xff UTF-8", "7k/6n1/7K/8/8/2R5/8/3B4") +
                               Problem(3, 2, "fine too", "k7/8/2K5/8/8/8/8/1R6"));
    TDialogAnswerer answerer({{"There are changes*", wxID_NO}, {"*", wxID_OK}});
    Open("faulty.cp");
    ASSERT_TRUE(PumpUntil([&answerer] { return !answerer.m_vecMessages.empty() && answerer.m_vecMessages.back().StartsWith("Error"); }));
    EXPECT_EQ(answerer.m_vecMessages.back().utf8_string(),
              "Error parsing problem 2: invalid UTF-8 text\nwhen loading file " + g_strAppTestDir +
                  "/faulty.cp\n\n2 problem(s) read. The text of what could not be read is kept: saving writes it "
                  "back unchanged.");
    EXPECT_EQ(g_pMyFrame.load()->GetTitle(), "Tarnwick 9.3 - " + g_strAppTestDir + "/faulty.cp");
}

// With "Create solution details" set to open the file, a solve from the window with no desktop
// opener installed says why SolutionDetails.log was not opened after its result in the status
// bar, naming the file in full, and in the program log. An opener that runs gets the file and
// leaves the result alone, whatever status it ends with (xdg-open may have run the viewer and
// failed only after the file was shown).
TEST(Messages, ASolutionDescriptionThatIsNotOpenedSaysWhyBesideTheResult)
{
    const uint8_t prepare = g_bPrepareSolutionDescription;
    g_bPrepareSolutionDescription = 2;
    const std::string file = g_strAppTestDir + "/SolutionDetails.log";
    const struct {
        TFakeOpener::EKind kind;
        int exitStatus;
        std::string reason;
    } cases[] = {
        {TFakeOpener::kNone, 0, "Cannot open (xdg-open is not installed, package xdg-utils): " + file},
        {TFakeOpener::kRecords, 3, ""},
        {TFakeOpener::kRecords, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const TFakeOpener opener(g_strAppTestDir, c.kind, c.exitStatus);
        ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
        UpdateProgressInfo(L"");
        const std::string logBefore = ReadText("ravivOvE.log");
        PostCommand(ID_PROBLEM_SOLVE);
        const auto status = [] { return wxString(StatusText()).utf8_string(); };
        // Done once the key move has been played: the job may not have begun when the
        // command has only been posted.
        ASSERT_TRUE(PumpUntil([] { return JobDone() && !g_bAnimatingMove && g_pCurrentChessboard.load()->m_arBoard[58] == WR; }, 30s));
        if (c.kind == TFakeOpener::kRecords) {
            EXPECT_EQ(opener.Opened(), "SolutionDetails.log\n");
        }
        if (c.reason.empty()) {
            Serve(300ms);
            EXPECT_EQ(status().rfind("Rc3-c8", 0), 0u) << status();
            EXPECT_EQ(status().find("open"), std::string::npos) << status();
            continue;
        }
        EXPECT_TRUE(PumpUntil([&] { return status().size() > c.reason.size() &&
                                           status().compare(status().size() - c.reason.size(), std::string::npos,
                                                            c.reason) == 0; },
                              10s))
            << status();
        EXPECT_EQ(status().rfind("Rc3-c8", 0), 0u) << status();
        EXPECT_NE(status().find(" sec.); " + c.reason), std::string::npos) << status();
        const std::string log = ReadText("ravivOvE.log");
        EXPECT_NE(log.find("Solution details: " + c.reason, logBefore.size()), std::string::npos)
            << log.substr(logBefore.size());
    }
    g_bPrepareSolutionDescription = prepare;
}

// A failure that no command catches reaches the toolkit's event dispatch, which hands it to the
// application: the box gives its text with the caption "An error occurred", whether it was
// thrown as a narrow text, a wide text, a text literal, a refused position or an internal error;
// one without a text is an unknown error. The program goes on: the next failure is shown too.
TEST(Messages, AFailureNoCommandCaughtShowsItsText)
{
    const struct {
        std::function<void()> raise;
        wxString text;
    } cases[] = {
        {[] { throw std::string("Improper FEN code: 8/8/x"); }, "Improper FEN code: 8/8/x"},
        {[] { throw std::wstring(L"Błąd otwarcia pliku a.cp"); }, wxString::FromUTF8("Błąd otwarcia pliku a.cp")},
        {[] { throw "a log format takes at most one %s"; }, "a log format takes at most one %s"},
        {[] { throw ChessException("Black king cannot be checked"); }, "Black king cannot be checked"},
        {[] { throw std::runtime_error("Cannot allocate memory"); }, "Cannot allocate memory"},
        {[] { throw 7; }, "Unknown error"},
    };
    const int id = wxNewId();
    std::function<void()> raise;
    const auto handler = [&raise](wxCommandEvent&) { raise(); };
    g_pMyFrame.load()->Bind(wxEVT_MENU, handler, id);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.utf8_string());
        TDialogAnswerer answerer({{"*", wxID_OK}});
        raise = c.raise;
        wxCommandEvent event(wxEVT_MENU, id);
        g_pMyFrame.load()->GetEventHandler()->SafelyProcessEvent(event);
        ASSERT_TRUE(PumpUntil([&answerer] { return answerer.m_nAnswered == 1; }));
        EXPECT_EQ(answerer.m_vecMessages[0], c.text);
        EXPECT_EQ(answerer.m_vecCaptions[0], "An error occurred");
        EXPECT_EQ(answerer.m_vecStyles[0] & wxICON_MASK, wxICON_EXCLAMATION);
    }
    EXPECT_TRUE(g_pMyFrame.load()->Unbind(wxEVT_MENU, handler, id));
}

}  // namespace
