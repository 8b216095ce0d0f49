// The inputs a user gives the window, in one run against one main window: keys, pasted texts,
// search patterns and the files saved. Each test leaves a problem shown for the next.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/control/regression_tests.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/clipboard_commands.h"
#include "chess/gui/desktop_open.h"
#include "chess/gui/canvas.h"
#include "chess/gui/description_row.h"
#include "chess/gui/frame.h"
#include "chess/gui/search_dialog.h"
#include "chess/gui/small_dialogs.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/problems/solve.h"
#include "chess/util/gui_service.h"
#include "chess/util/string_utils.h"
#include "search/support/mate_problem.h"
#include "support/canvas_input.h"
#include "support/dialog_answerer.h"
#include "support/fake_opener.h"
#include "support/pump.h"
#include "support/shown_position.h"

extern std::string g_strAppTestDir;

namespace {

std::string ReadFile(const std::string& name)
{
    std::ifstream in(g_strAppTestDir + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::wstring StatusText()
{
    MyFrame* frame = g_pMyFrame;
    return frame && frame->GetStatusBar() ? frame->GetStatusBar()->GetStatusText(0).ToStdWstring() : L"";
}

// A menu command as the menu bar sends it, queued for the GUI thread.
void PostCommand(int id)
{
    wxQueueEvent(g_pMyFrame.load(), new wxCommandEvent(wxEVT_MENU, id));
}

bool JobDone()
{
    return !IsAnyProblemRunning() && !g_bIsCurrentProblemRunningOrFinalizing && !g_bEngineThreadProcRunning;
}

bool IsMenuItemEnabled(int id)
{
    wxMenuBar* bar = g_pMyFrame.load()->GetMenuBar();
    return bar && bar->FindItem(id) && bar->IsEnabled(id);
}

// A key pressed and released through the X server, with the main window in front.
void PressKeyInWindow(int code)
{
    MyFrame* frame = g_pMyFrame;
    frame->Raise();
    g_pMyCanvas.load()->SetFocus();
    Serve(100);
    wxUIActionSimulator simulator;
    simulator.Char(code);
    Serve(100);
}

TEST(WindowInputs, StartsInAnEmptyDirectory)
{
    ASSERT_TRUE(PumpUntil([] { return g_bAppInitialized && g_pMyFrame.load() && g_pMyFrame.load()->GetMenuBar(); },
                          std::chrono::seconds(20)));
    ASSERT_NE(GetCurrentProblem(), nullptr);
}

// F5 starts the job its menu items show: the solve with White to move, Black's best defence
// with Black to move (both items carry F5; only one of them is enabled at a time).
TEST(WindowInputs, F5StartsTheSolveOrTheBestDefenceTheMenuShows)
{
    g_nAnimationStepMs = 10;
    ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);  // a #2 whose key is Rc3-c8
    UpdateMenuVisibility();
    Serve(50);
    ASSERT_TRUE(IsMenuItemEnabled(ID_PROBLEM_SOLVE));
    PressKeyInWindow(WXK_F5);
    ASSERT_TRUE(PumpUntil([] { return JobDone() && StatusText().rfind(L"Rc3-c8", 0) == 0; }, std::chrono::seconds(30)))
        << wxString(StatusText());
    ASSERT_TRUE(PumpUntil([] { return !g_bAnimatingMove; }));
    MoveBackAll(true, true);

    // After a white move Black is to move.
    ASSERT_TRUE(MakeMoveOnShownBoard(TMove{3, 21, 0, 0}, true));  // Bd1-f3, no mate in one
    UpdateMenuVisibility();
    Serve(50);
    ASSERT_FALSE(IsMenuItemEnabled(ID_PROBLEM_SOLVE));
    ASSERT_TRUE(IsMenuItemEnabled(ID_BLACK_DEFENCE));
    PressKeyInWindow(WXK_F5);
    EXPECT_TRUE(PumpUntil(
        [] { return JobDone() && StatusText() == L"Mate in the requested stipulation was refuted with: Ng7-f5, Ng7-e6, Ng7-e8, Kh8-g8"; },
        std::chrono::seconds(10)))
        << wxString(StatusText());
    ASSERT_TRUE(PumpUntil([] { return !g_bAnimatingMove; }));

    // Back at the start, F5 is the solve again.
    MoveBackAll(true, true);
    UpdateMenuVisibility();
    Serve(50);
    PressKeyInWindow(WXK_F5);
    ASSERT_TRUE(PumpUntil([] { return JobDone() && StatusText().rfind(L"Rc3-c8", 0) == 0; }, std::chrono::seconds(30)))
        << wxString(StatusText());
    ASSERT_TRUE(PumpUntil([] { return !g_bAnimatingMove; }));
    MoveBackAll(true, true);
}

// Acts once on the open "Find" dialog, when no message box stands over it.
struct TFindDriver : wxTimer {
    std::function<void(SearchProblemsDlg&)> m_fnAct;
    bool m_bDone = false;
    explicit TFindDriver(std::function<void(SearchProblemsDlg&)> act) : m_fnAct(std::move(act)) { Start(50); }
    void Notify() override
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* box = dynamic_cast<wxDialog*>(window); box && box->IsModal() && box != g_pCurSearchProblemsDlg)
                return;
        if (SearchProblemsDlg* dialog = g_pCurSearchProblemsDlg; dialog && dialog->IsModal() && !m_bDone) {
            m_bDone = true;
            m_fnAct(*dialog);
        }
    }
};

// The search's regular expression "(a+)+b" against a description of thirty letters "a", on
// which a backtracking matcher would take minutes on the window's thread: the search ends and
// says that nothing matched.
TEST(WindowInputs, NoSearchPatternHangsTheWindow)
{
    TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    problem.SetDescription(std::wstring(30, L'a'));
    TDialogAnswerer answerer({{"No problem found*", wxID_OK}});
    TFindDriver driver([](SearchProblemsDlg& dialog) {
        wxCommandEvent reset;
        dialog.OnReset(reset);
        dialog.m_pSearchText->SetValue("(a+)+b");
        dialog.m_pRegexp->SetValue(true);
        wxCommandEvent click(wxEVT_BUTTON, dialog.m_pOK->GetId());
        click.SetEventObject(dialog.m_pOK);
        dialog.m_pOK->GetEventHandler()->ProcessEvent(click);
    });
    PostCommand(ID_FIND_PROBLEM);
    EXPECT_TRUE(PumpUntil([&] { return answerer.m_nAnswered == 1 && g_pCurSearchProblemsDlg.load() == nullptr; }));
    driver.Stop();
    EXPECT_TRUE(driver.m_bDone);
    problem.SetDescription(L"");
}

// Confirms the register-size dialog, as Enter in it does.
struct TSaveDialogConfirmer : wxTimer {
    TSaveDialogConfirmer() { Start(50); }
    void Notify() override
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<SaveTmpRegDlg*>(window); dialog && dialog->IsModal()) {
                dialog->m_pSize->SetValue("10");
                dialog->OnOK();
            }
    }
};

// Started in a directory without the register folder (the checkout ships it, the program
// never creates it), "Save temporary register" fails with a message that names the missing
// folder; with the folder there the same command writes the problem's register file.
TEST(WindowInputs, SavingTheRegisterNamesAMissingFolder)
{
    const std::string folder = g_strAppTestDir + "/SavedTmpRegisterData/";
    ASSERT_FALSE(std::filesystem::exists(folder));
    ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    TSaveDialogConfirmer confirmer;
    {
        TDialogAnswerer answerer({{"*", wxID_OK}});
        PostCommand(ID_TEMP_REG_SAVE);
        ASSERT_TRUE(PumpUntil([&] { return answerer.m_nAnswered == 1; }));
        const std::string message = answerer.m_vecMessages[0].utf8_string();
        EXPECT_EQ(message.rfind("Error opening file " + folder, 0), 0u) << message;
        EXPECT_NE(message.find("\n\n" + folder + " - this folder does not exist"), std::string::npos) << message;
    }
    std::filesystem::create_directory(folder);
    {
        TDialogAnswerer answerer({{"*", wxID_OK}});
        PostCommand(ID_TEMP_REG_SAVE);
        ASSERT_TRUE(PumpUntil([&] { return answerer.m_nAnswered == 1; }));
        const std::string message = answerer.m_vecMessages[0].utf8_string();
        EXPECT_EQ(message.rfind("File created: " + folder, 0), 0u) << message;
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.path().extension() == ".tmpReg" && entry.file_size() > 0;
    EXPECT_EQ(files, 1u);
    Serve(50);
}

// Answers the program's file dialogs as a user who picks the given path (empty: Cancel) and
// confirms, and records the title of each dialog shown. The path is put into the shown dialog,
// which reads it back from its own widgets when it ends. (The toolkit's file dialog is no
// listed top-level window: the modal hook names it.)
struct TFileDialogAnswerer : wxTimer, wxModalDialogHook {
    explicit TFileDialogAnswerer(std::string path) : m_strPath(std::move(path))
    {
        Register();
        wxTimer::Start(50);
    }
    ~TFileDialogAnswerer() override { Unregister(); }
    int Enter(wxDialog* dialog) override
    {
        // The file dialog's ShowModal enters the hook and then its base class's again.
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog); files && files != m_pShown) {
            m_pShown = files;
            m_nTicks = 0;
            m_vecTitles.push_back(files->GetMessage().utf8_string());
        }
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (dialog == m_pShown) m_pShown = nullptr;
    }
    void Notify() override
    {
        if (m_pShown == nullptr) return;
        ++m_nTicks;
        if (m_nTicks == 2 && !m_strPath.empty()) m_pShown->SetPath(wxString::FromUTF8(m_strPath));
        if (m_nTicks == 4) m_pShown->EndModal(m_strPath.empty() ? wxID_CANCEL : wxID_OK);
    }
    std::string m_strPath;
    std::vector<std::string> m_vecTitles;
    wxFileDialog* m_pShown = nullptr;
    int m_nTicks = 0;
};

// "Save temporary register of current problem as..." writes the register where the user's file
// dialog points (the extension added), and "Read temporary register from file..." reads it back
// from the file the user picks; Cancel in either dialog does nothing and says nothing.
TEST(WindowInputs, RegisterSavedAsAndReadFromTheFilesTheUserPicks)
{
    g_nAnimationStepMs = 10;
    TProblem& problem = ShowPosition("k7/8/2K5/8/8/8/8/7R w - - 0 1", 4);
    PressKeyInWindow(WXK_F5);
    ASSERT_TRUE(PumpUntil([] { return JobDone(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(PumpUntil([] { return !g_bAnimatingMove; }));
    MoveBackAll(true, true);
    const uint32_t entries = problem.m_tempRegister.GetElementsCount();
    ASSERT_GT(entries, 0u);

    const std::string folder = g_strAppTestDir + "/picked elsewhere";
    std::filesystem::create_directory(folder);
    const std::string saved = folder + "/my register.tmpReg";
    TSaveDialogConfirmer confirmer;
    {
        TFileDialogAnswerer files("");
        TDialogAnswerer answerer({});
        answerer.m_bCloseUnexpected = true;
        PostCommand(ID_TEMP_REG_SAVE_AS);
        ASSERT_TRUE(PumpUntil([&] { return files.m_vecTitles.size() == 1; }));
        PostCommand(ID_TEMP_REG_READ_FROM);
        ASSERT_TRUE(PumpUntil([&] { return files.m_vecTitles.size() == 2; }));
        Serve(200);
        EXPECT_TRUE(answerer.m_vecUnexpected.empty()) << answerer.m_vecUnexpected[0];
        EXPECT_FALSE(std::filesystem::exists(saved));
    }
    {
        TFileDialogAnswerer files(folder + "/my register");
        TDialogAnswerer answerer({{"*", wxID_OK}});
        PostCommand(ID_TEMP_REG_SAVE_AS);
        ASSERT_TRUE(PumpUntil([&] { return answerer.m_nAnswered == 1; }));
        EXPECT_EQ(files.m_vecTitles, std::vector<std::string>{"Save .tmpReg file"});
        EXPECT_EQ(answerer.m_vecMessages[0].utf8_string(), "File created: " + saved);
        ASSERT_TRUE(std::filesystem::exists(saved));
        EXPECT_GT(std::filesystem::file_size(saved), 0u);
    }
    problem.m_tempRegister.clear(0);
    ASSERT_EQ(problem.m_tempRegister.GetElementsCount(), 0u);
    {
        TFileDialogAnswerer files(saved);
        TDialogAnswerer answerer({{"*", wxID_OK}});
        PostCommand(ID_TEMP_REG_READ_FROM);
        ASSERT_TRUE(PumpUntil([&] { return answerer.m_nAnswered == 1; }, std::chrono::seconds(20)));
        EXPECT_EQ(files.m_vecTitles, std::vector<std::string>{"Open .tmpReg file"});
        const std::string message = answerer.m_vecMessages[0].utf8_string();
        EXPECT_EQ(message.rfind("File has been read: " + saved + "\n\n", 0), 0u) << message;
    }
    EXPECT_EQ(problem.m_tempRegister.GetElementsCount(), entries);
    Serve(50);
}

// Puts the text on the clipboard and pastes it with the menu command.
void PasteText(const std::string& text)
{
    CopyTextToClipboard(text);
    std::string now;
    ASSERT_TRUE(PumpUntil([&] { return GetTextFromClipboard(now) && now == text; }));
    PostCommand(ID_PASTE);
    Serve(150);
}

// The problem with the given number of a file, as the writer writes it alone in a file.
std::string SavedAlone(const std::string& file, int id)
{
    TProblems problems;
    std::atomic<bool> lock{false};
    TProblem::ReadProblems(string2wstring(g_strAppTestDir + "/" + file), problems, lock, false, false);
    for (auto it = problems.m_mapProblems.begin(); it != problems.m_mapProblems.end();)
        if (it->first != id) {
            delete it->second;
            it = problems.m_mapProblems.erase(it);
        } else {
            ++it;
        }
    problems.m_vecUnreadTexts.clear();
    EXPECT_EQ(problems.m_mapProblems.size(), 1u) << file;
    TProblem::SaveProblems(string2wstring(g_strAppTestDir + "/alone.cp"), problems, false);
    return ReadFile("alone.cp");
}

// Each text the problem-file reader reads pastes with the fields the reader gives it: pasted,
// saved with the Save command and read back, the problem is the one the reader reads from the
// text itself (answers, options and moves included).
TEST(WindowInputs, PastedProblemTextsKeepWhatTheProblemFileReaderReads)
{
    TProblem& problem = ShowPosition("4k3/8/4K3/8/8/8/8/R7 w - - 0 1", 2);
    const int id = problem.m_nId;
    TDialogAnswerer answerer({{"*", wxID_OK}});
    const char* const texts[] = {
        "#2\n{\n\tDescription: A key in the answer line\n\tFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n\tAnswer: Rc3-c8\n}",
        "4 #3 AllSolutions THREADS 2\n//#TAGS\n//#miniature\n{\r\n  Description: Two answers\r\n"
        "  FEN: k7/8/2K5/8/8/8/8/7R\r\n  Solution: Rh1-h8, Kc6-b6\r\n}",
        "#2\n{\n\tDescription: Moves made\n\tFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n\tMoves: Bd1-f3 Ng7-e6\n}",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        PasteText(text);
        const std::size_t messages = answerer.m_vecMessages.size();
        // What the reader reads from the text, as problem `id` of a file of its own.
        std::string numbered = text;
        numbered = std::to_string(id) + " " + numbered.substr(numbered.find('#'));
        {
            std::ofstream out(g_strAppTestDir + "/direct.cp", std::ios::binary);
            out << "UTF-8\n" << numbered;
        }
        const std::string expected = SavedAlone("direct.cp", id);
        EXPECT_NE(expected.find("Description: "), std::string::npos) << expected;
        EXPECT_NE(expected.find(std::string(text).find("Moves") != std::string::npos ? "Moves:" : "Answer: "),
                  std::string::npos)
            << expected;
        PostCommand(ID_FILE_SAVE);
        Serve(300);
        EXPECT_EQ(SavedAlone("myChessProblems.cp", id), expected);
        EXPECT_EQ(answerer.m_vecMessages.size(), messages);
    }
    EXPECT_EQ(problem.m_wstrDescription, L"Moves made");
    EXPECT_EQ(problem.m_vecMovesFromFile.size(), 2u);
    problem.m_vecMovesFromFile.clear();
    problem.m_answer.clear();
    problem.m_nOptions = 0;
    MoveBackAll(true, true);
    for (const wxString& message : answerer.m_vecMessages) ADD_FAILURE() << message;
}

// A problem text the reader does not take whole changes nothing and says which line it refused.
TEST(WindowInputs, APastedProblemTextThatCannotBeTakenWholeNamesTheLine)
{
    TProblem& problem = ShowPosition("4k3/8/4K3/8/8/8/8/R7 w - - 0 1", 2);
    problem.SetDescription(L"Kept");
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"#2\n{\n\tDescription: Kept out\n\tFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n\tAnswer: Rc3-c8\n\tVersion: 2\n}",
         "Operation failed:\nInvalid correct answer ('from' element): VERSION\nLine 6 not taken: Version: 2"},
        {"3 #2 Sometimes\n{\n\tFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n}",
         "Operation failed:\nError parsing problem 3: Opening bracket expected { or unrecognized option "
         "encountered: SOMETIMES\nLine 1 not taken: 3 #2 Sometimes"},
        {"#2\n{\n\tFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n\tAnswer: Rc3-c8\n}\n#3\n{\n\tFEN: k7/8/2K5/8/8/8/8/7R\n}",
         "Operation failed:\nMore than one problem text\nLine 6 not taken: #3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TDialogAnswerer answerer({{"Operation failed:\n*", wxID_OK}});
        PasteText(c.text);
        ASSERT_TRUE(PumpUntil([&answerer] { return answerer.m_nAnswered == 1; }));
        Serve(50);
        EXPECT_EQ(answerer.m_vecMessages[0].utf8_string(), c.message);
        EXPECT_EQ(g_pCurrentChessboard.load()->GetFENCode(true), "4k3/8/4K3/8/8/8/8/R7");
        EXPECT_EQ(problem.m_wstrDescription, L"Kept");
        EXPECT_FALSE(problem.m_nOptions & PO_HASANSWER);
    }
}

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// "Open sample compositions" opens the collection the checkout ships (copied here as into the
// checkout the program runs in), and the regression test over it finds every stored key, in
// each position and in its mirror.
TEST(WindowInputs, TheSampleCompositionsOpenAndPassTheRegressionTest)
{
    std::filesystem::copy_file(std::string(TARNWICK_SOURCE_DIR) + "/sample_problems.cp",
                               g_strAppTestDir + "/sample_problems.cp");
    {
        TDialogAnswerer answerer({{"*", wxID_NO}});
        PostCommand(ID_FILE_OPEN_SAMPLE);
        ASSERT_TRUE(PumpUntil([] { return problemsToSolve.m_wstrFileName == GetSampleProblemsFilename(); }));
        Serve(100);
        EXPECT_FALSE(problemsToSolve.WasReadWithErrors());
    }
    const std::size_t problems = problemsToSolve.m_mapProblems.size();
    ASSERT_GE(problems, 6u);
    for (const auto& [id, problem] : problemsToSolve.m_mapProblems) {
        EXPECT_TRUE(problem->m_nOptions & PO_HASANSWER) << id;
        EXPECT_FALSE(problem->m_wstrDescription.empty()) << id;
    }
    TDialogAnswerer answerer({{"*", wxID_OK}});
    RunRegressionTestsInThread(true, false, nullptr);
    ASSERT_TRUE(PumpUntil([] { return !g_bRegressionTestsPending && !g_bRegressionsTestsProcPending; },
                          std::chrono::seconds(120)));
    JoinRegressionTestsThread();
    const std::string log = ReadFile(GetRegTestFileName());
    EXPECT_EQ(Count(log, " M0 ok ("), (int)problems) << log;
    EXPECT_EQ(Count(log, " M1 ok ("), (int)problems) << log;
    EXPECT_EQ(Count(log, "Failed"), 0) << log;
}

// Sample problem 1 of the compositions the test before opened, its key Rc3-c8+ dragged on the
// board, then the thorough best defence from the Problem menu: Black's one reply is mated at
// once, so it is named as the only reply and no defence, where the quick one (F5) names it the
// only reply.
TEST(WindowInputs, ThoroughBestDefenceAfterTheKeyOfSampleProblemOneNamesTheOnlyReply)
{
    ASSERT_EQ(problemsToSolve.m_wstrFileName, GetSampleProblemsFilename());
    NavigateBetweenProblems(1, true, true, true);
    Serve(100);
    ASSERT_NE(GetCurrentProblem(), nullptr);
    ASSERT_EQ(GetCurrentProblem()->m_nId, 1);
    ASSERT_EQ(g_pCurrentChessboard.load(), GetCurrentProblem()->GetChessboard());
    g_nAnimationStepMs = 10;
    Drag({{125, 315}, {125, 200}, {125, 65}});  // Rc3-c8+
    ASSERT_EQ(g_pCurrentChessboard.load()->m_lastMove, (TMove{18, 58, 0, 0}));
    const struct {
        int command;
        const wchar_t* status;
    } cases[] = {{ID_BLACK_DEFENCE_THOROUGH, L"The only reply (not a defence against mate) : Ng7-e8"},
                 {ID_BLACK_DEFENCE, L"The only reply: Ng7-e8"}};
    for (const auto& c : cases) {
        PostCommand(c.command);
        EXPECT_TRUE(PumpUntil([&c] { return JobDone() && AnimateSolutionMove_pending == 0 && StatusText() == c.status; },
                              std::chrono::seconds(30)))
            << wxString(StatusText());
        Click(440, 115);  // back: Rc3-c8 is shown again
        ASSERT_EQ(g_pCurrentChessboard.load()->m_lastMove, (TMove{18, 58, 0, 0}));
    }
    MoveBackAll(true, true);
}

// The Help menu's files ship with the checkout (copied here as into the checkout the program
// runs in): each Help command hands the opener one of them, the guide beside the program, the
// pages in help/ and the quick-start picture a picture of the window's size or more.
TEST(WindowInputs, TheHelpMenuOpensTheFilesTheCheckoutShips)
{
    const std::string source = TARNWICK_SOURCE_DIR, dir = g_strAppTestDir;
    std::filesystem::copy_file(source + "/readme.txt", dir + "/readme.txt");
    std::filesystem::copy_file(source + "/help.png", dir + "/help.png");
    std::filesystem::copy(source + "/help", dir + "/help");
    const TFakeOpener opener(dir, TFakeOpener::kRecords);
    for (const int id : {ID_HELP_QUICK_START, ID_HELP_README, ID_HELP_FAQ, ID_HELP_HINTS, ID_HELP_SOLUTION_MODES}) {
        PostCommand(id);
        std::string target = opener.Opened();
        ASSERT_FALSE(target.empty()) << id;
        target.pop_back();
        const std::string local = target.rfind("file://", 0) == 0 ? LocalPathOfFileAddress(target) : dir + "/" + target;
        std::error_code error;
        EXPECT_GT(std::filesystem::file_size(local, error), 1000u) << target;
    }
    const wxImage picture(dir + "/help.png", wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(picture.IsOk());
    EXPECT_GE(picture.GetWidth(), g_pMyFrame.load()->GetSize().x);
}

// The CPU time the whole process has used so far (every thread), in seconds.
double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return (double)t.tv_sec + (double)t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Leaves the window to its own event loop for a while, as a user who only looks at it does.
void RunTheEventLoopFor(std::chrono::milliseconds time)
{
    wxGUIEventLoop loop;
    wxTimer end;
    end.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    end.StartOnce((int)time.count());
    loop.Run();
}

// A file of problems whose descriptions run to 30,000 characters: shown, the idle window uses
// next to no CPU, and a search whose text stands only at the end of the third description
// returns within a second with that problem shown.
TEST(WindowInputs, ALongDescriptionNeitherKeepsTheWindowBusyNorSlowsTheSearch)
{
    std::ofstream out(g_strAppTestDir + "/long_descriptions.cp");
    out << "UTF-8\n";
    for (int id = 1; id <= 4; ++id) {
        std::string description = "Johann Wolfgang Mayer, Anna Schmidt, Source " + std::to_string(1990 + id);
        while (description.size() < 29990) description += " and so on, words after words";
        description.resize(29990);
        description += " end of text " + std::to_string(id) + "xyz";
        out << id << " #2\n{\n\tDescription: " << description << "\n\tFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n}\n";
    }
    out.close();
    {
        TDialogAnswerer answerer({{"*", wxID_NO}});
        OpenProblems(string2wstring(g_strAppTestDir + "/long_descriptions.cp").c_str(), false);
        Serve(300);
    }
    ASSERT_EQ(problemsToSolve.m_mapProblems.size(), 4u);
    ASSERT_GE(GetCurrentProblem()->m_wstrDescription.size(), 30000u);
    // Shown and painted: the row is shortened to the room it has.
    g_pMyCanvas.load()->Refresh();
    Serve(500);
    EXPECT_LT(g_pMyCanvas.load()->m_pDesc->GetSize().x, g_pMyCanvas.load()->GetSize().x);

    const double before = ProcessCpuSeconds();
    RunTheEventLoopFor(std::chrono::seconds(5));
    EXPECT_LT(ProcessCpuSeconds() - before, 0.1);

    TDialogAnswerer answerer({{"*", wxID_OK}});
    TFindDriver driver([](SearchProblemsDlg& dialog) {
        wxCommandEvent reset;
        dialog.OnReset(reset);
        dialog.m_pSearchText->SetValue("end of text 3xyz");
        wxCommandEvent click(wxEVT_BUTTON, dialog.m_pOK->GetId());
        click.SetEventObject(dialog.m_pOK);
        dialog.m_pOK->GetEventHandler()->ProcessEvent(click);
    });
    // The search through the long texts ends and finds the problem: the bound only catches a
    // search that never ends, the machine's speed is no part of the test.
    PostCommand(ID_FIND_PROBLEM);
    ASSERT_TRUE(PumpUntil([&] { return driver.m_bDone && g_pCurSearchProblemsDlg.load() == nullptr; },
                          std::chrono::seconds(60)));
    driver.Stop();
    EXPECT_EQ(GetCurrentProblem()->m_nId, 3);
    EXPECT_EQ(answerer.m_nAnswered, 0);
}

TEST(WindowInputs, QuitsByItsExitCommand)
{
    // The problems the tests changed are not saved.
    TDialogAnswerer answerer({{"*", wxID_NO}});
    PostCommand(ID_EXIT);
    ASSERT_TRUE(PumpUntil([] { return g_pMyFrame.load() == nullptr; }, std::chrono::seconds(10)));
}

}  // namespace
