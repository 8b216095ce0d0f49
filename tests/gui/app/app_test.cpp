// The application as a user meets it, in one run: it starts in an empty directory, creates
// its default problem file, refuses to close while starting, solves a problem on an engine
// thread when the Solve command arrives, stops a long solve, and quits by its Exit command.

#include <gtest/gtest.h>
#include <wx/hyperlink.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "chess/board/notation/move_clipboard.h"
#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/util/cpu_count.h"
#include "chess/gui/about_dialog.h"
#include "chess/gui/app.h"
#include "chess/gui/bitmaps.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/canvas.h"
#include "chess/gui/clipboard_commands.h"
#include "chess/gui/database_lookup.h"
#include "chess/gui/description_links.h"
#include "chess/gui/dialog_fields.h"
#include "chess/gui/description_row.h"
#include "chess/gui/frame.h"
#include "chess/gui/dialog_texts.h"
#include "chess/gui/heuristics_dialog.h"
#include "chess/gui/options_dialog.h"
#include "chess/gui/precalc_commands.h"
#include "chess/gui/script_runner.h"
#include "chess/gui/search_dialog.h"
#include "chess/gui/small_dialogs.h"
#include "chess/registers/temporary/tmpreg_commands.h"
#include "chess/problems/search_problems.h"
#include "chess/gui/variant_commands.h"
#include "chess/online/lichess_client.h"
#include "chess/problems/predefined_settings.h"
#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/registers/global/global_register.h"
#include "registers/support/global_register_test_support.h"
#include "chess/problems/problems.h"
#include "chess/problems/solve.h"
#include "chess/util/gui_service.h"
#include "chess/util/memory_info.h"
#include "chess/util/options.h"
#include "chess/util/ui_texts.h"
#include "chess/util/string_utils.h"
#include "search/support/mate_problem.h"
#include "support/canvas_input.h"
#include "support/dialog_answerer.h"
#include "support/fake_opener.h"
#include "support/machine_ram.h"
#include "support/offline_tablebase.h"
#include "support/pump.h"
#include "support/shown_position.h"

extern std::string g_strAppTestDir;

namespace {

std::string ReadText(const std::string& name)
{
    std::ifstream in(g_strAppTestDir + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Message texts as UTF-8, for readable comparisons.
std::vector<std::string> Texts(const std::vector<wxString>& messages)
{
    std::vector<std::string> texts;
    for (const wxString& message : messages) texts.push_back(message.utf8_string());
    return texts;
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

// Before the end of start-up only the start-up screen shows: every child control is hidden.
TEST(Application, CanvasControlsStayHiddenUntilStartUpEnds)
{
    MyCanvas* canvas = g_pMyCanvas;
    ASSERT_NE(canvas, nullptr);
    ASSERT_FALSE(g_bAppInitialized);
    std::size_t children = 0;
    for (const wxWindow* child : canvas->GetChildren()) {
        ++children;
        EXPECT_FALSE(child->IsShown()) << child->GetId();
    }
    EXPECT_EQ(children, 29u);
    EXPECT_EQ(startRect.right, 0);  // no full paint yet
}

TEST(Application, StartsInAnEmptyDirectory)
{
    MyFrame* frame = g_pMyFrame;
    ASSERT_NE(frame, nullptr);
    // A close request while starting is refused, one that cannot be vetoed too: the problem
    // file is still being read. The close event is served within Close(), so the start-up
    // state is read just before it (pumping afterwards may outlast the start-up on a busy
    // machine).
    EXPECT_FALSE(g_bAppInitialized);
    frame->Close(false);
    EXPECT_FALSE(g_bAppInitialized);
    frame->Close(true);
    EXPECT_FALSE(g_bClosingApp);
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    ASSERT_EQ(g_pMyFrame.load(), frame);

    ASSERT_TRUE(PumpUntil([] { return g_bAppInitialized && StatusText().rfind(L"Num. of problems in this file: 1", 0) == 0; },
                          std::chrono::seconds(20)))
        << wxString(StatusText());
    // Start-up leaves the title as the canvas set it: the program and its version.
    EXPECT_EQ(frame->GetTitle(), "Tarnwick 9.3");
    EXPECT_NE(frame->GetMenuBar(), nullptr);
    EXPECT_NE(ReadText("myChessProblems.cp").find("White: Ke1"), std::string::npos);
    EXPECT_NE(ReadText("ravivOvE.log").find("Program opened (TWK)"), std::string::npos);
    ASSERT_NE(GetCurrentProblem(), nullptr);
    EXPECT_EQ(GetCurrentProblem()->m_nId, 1);
    // The status names the number of problems and where the sample compositions are; the first
    // problem is the first one viewed.
    EXPECT_EQ(StatusText(), L"Num. of problems in this file: 1\nYou can find sample compositions in file "
                            L"sample_problems.cp (Ctrl+O or from menu: File->Open file...)");
    EXPECT_EQ(g_vecNavigationHistory, (std::vector<int>{1}));
    EXPECT_EQ(g_lNavigationHistoryCurrentPos, 0);
}

TEST(Application, SolvesTheCurrentProblemOnAnEngineThread)
{
    g_nAnimationStepMs = 50;
    ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);  // a #2 whose key is Rc3-c8
    PostCommand(ID_PROBLEM_SOLVE);
    ASSERT_TRUE(PumpUntil([] { return JobDone() && StatusText().rfind(L"Rc3-c8", 0) == 0; }, std::chrono::seconds(30)))
        << wxString(StatusText());
    const std::string log = ReadText("ravivOvE.log");
    const std::size_t at = log.find("7k/6n1/7K/8/8/2R5/8/3B4 #2: Engine has completed: Rc3-c8");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find(" sec.)", at), std::string::npos);
    // After the animation the rook stands on c8.
    ASSERT_TRUE(PumpUntil([] { return g_pCurrentChessboard.load() && g_pCurrentChessboard.load()->m_arBoard[58] == WR; }));
    EXPECT_FALSE(g_bAnimatingMove);
}

// A key taken back and found again by the next solve is made once: it leaves the redo list, so
// the moves panel does not show it a second time and Redo has nothing stale to play.
TEST(Application, SolvingAgainAfterATakeBackLeavesNoStaleRedoMove)
{
    const int id = GetCurrentProblem()->m_nId;
    ASSERT_TRUE(MoveBack(true, false));
    ASSERT_EQ(g_mapMovedBack[id].size(), 1u);
    PostCommand(ID_PROBLEM_SOLVE);
    ASSERT_TRUE(PumpUntil([] { return JobDone() && !g_bAnimatingMove && g_pCurrentChessboard.load()->m_arBoard[58] == WR; },
                          std::chrono::seconds(30)));
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(g_mapMovedBack[id].empty());
    EXPECT_FALSE(RedoMove(false, true));
    EXPECT_EQ(g_pCurrentChessboard.load()->m_pParent, GetCurrentProblem()->GetChessboard());
}

// Pixels darker than mid-grey in a rectangle of the canvas as the X server shows it.
int DarkPixelsOnScreen(int x, int y, int width, int height)
{
    const wxPoint at = g_pMyCanvas.load()->ClientToScreen(wxPoint(x, y));
    wxBitmap bitmap(width, height, 24);
    {
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, width, height, &screen, at.x, at.y);
    }
    const wxImage image = bitmap.ConvertToImage();
    int dark = 0;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            dark += image.GetRed(i, j) + image.GetGreen(i, j) + image.GetBlue(i, j) < 3 * 128;
    return dark;
}

// Whole-window repaints that an engine thread asks for once its job no longer counts as
// running or finalizing: while it does, every paint leaves the moves panel out.
std::atomic<int> s_nRepaintsAfterTheJob{0};
const TGuiServiceBackend* s_pRealBackend = nullptr;

bool PostCountingRepaints(EGuiRequest kind, const std::wstring& text, int number)
{
    if (kind == EGuiRequest::Refresh && (text.empty() || text == L"erase") && !IsGuiThread() &&
        !g_bIsCurrentProblemRunningOrFinalizing)
        ++s_nRepaintsAfterTheJob;
    return s_pRealBackend->Post(kind, text, number);
}

// The moves panel is painted after every solve by the solve's own repaint: the marks of its
// last paint are reset before each solve and no test repaint is asked for. The repaint is
// asked for after the job has finished, which the virtual display's own repaints would hide.
TEST(Application, MovesPanelShowsTheKeyAfterEverySolve)
{
    s_pRealBackend = GetGuiServiceBackend();
    ASSERT_NE(s_pRealBackend, nullptr);
    TGuiServiceBackend counting = *s_pRealBackend;
    counting.Post = PostCountingRepaints;
    InstallGuiServiceBackend(&counting);
    struct TRestore {
        ~TRestore() { InstallGuiServiceBackend(s_pRealBackend); }
    } restore;
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        MoveBackAll(true, true);
        PumpUntil([] { return false; }, std::chrono::milliseconds(20));
        g_nMovesPanelLastRowFilled = g_nMovesPanelLastColumnFilled = -7;
        s_nRepaintsAfterTheJob = 0;
        PostCommand(ID_PROBLEM_SOLVE);
        ASSERT_TRUE(PumpUntil([] { return JobDone() && !g_bAnimatingMove && g_pCurrentChessboard.load()->m_arBoard[58] == WR; },
                              std::chrono::seconds(30)));
        EXPECT_GE(s_nRepaintsAfterTheJob.load(), 1);
        PumpUntil([] { return false; }, std::chrono::milliseconds(100));
        g_pMyCanvas.load()->Update();
        EXPECT_EQ(g_nMovesPanelLastRowFilled, 0);
        EXPECT_EQ(g_nMovesPanelLastColumnFilled, 0);
        // On the screen, the key's cell of the panel holds its text.
        EXPECT_GT(DarkPixelsOnScreen(475, 140, 80, 25), 20);
        EXPECT_LT(DarkPixelsOnScreen(475, 190, 80, 25), 5) << "a row below the key is empty";
    }
}

TEST(Application, StopEndsALongSolve)
{
    TProblem& problem = ShowPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 8);
    PostCommand(ID_PROBLEM_SOLVE);
    ASSERT_TRUE(PumpUntil([&problem] { return problem.m_bInSolve != 0; }, std::chrono::seconds(5)));
    PostCommand(ID_STOP_SOLVING);
    ASSERT_TRUE(PumpUntil([] { return JobDone() && !IsProblemBeingStopped(1); }, std::chrono::seconds(20)));
    EXPECT_FALSE(IsAnyProblemRunning());
    EXPECT_EQ(ReadText("ravivOvE.log").find("Engine stopped"), std::string::npos);
}

// --- The board canvas, driven with the mouse ---

// The canvas as it paints now, taken with a memory device context.
wxImage CanvasPicture()
{
    wxBitmap bitmap(640, 560, 24);
    {
        wxMemoryDC dc(bitmap);
        g_pMyCanvas.load()->Draw(dc);
    }
    return bitmap.ConvertToImage();
}

// Whether the picture holds the bitmap at (x, y), pixel for pixel.
bool ShowsBitmapAt(const wxImage& picture, int x, int y, const wxBitmap* bitmap)
{
    if (!bitmap || !bitmap->IsOk()) return false;
    const wxImage expected = bitmap->ConvertToImage();
    for (int j = 0; j < expected.GetHeight(); ++j)
        for (int i = 0; i < expected.GetWidth(); ++i)
            if (picture.GetRed(x + i, y + j) != expected.GetRed(i, j) ||
                picture.GetGreen(x + i, y + j) != expected.GetGreen(i, j) ||
                picture.GetBlue(x + i, y + j) != expected.GetBlue(i, j))
                return false;
    return true;
}

// --- The menu bar ---

// The menus as the program's command table names them: title, then per item the identifier
// and the label with its mnemonic and accelerator (identifier 0: a separator).
struct TExpectedMenu {
    const char* m_szTitle;
    std::vector<std::pair<int, const char*>> m_vecItems;
};
const std::vector<TExpectedMenu> kExpectedMenus = {
    {"&File", {
        {6100, "New file"},
        {6101, "Open default file (myChessProblems.cp)"},
        {6102, "Open sample compositions (&sample_problems.cp)"},
        {6103, "Open file with chess problems (.cp) ...\tCtrl+O"},
        {6104, "Save changes\tCtrl+S"},
        {6105, "Save as..."},
        {0, ""},
        {5006, "E&xit\tAlt-X"},
    }},
    {"&Position", {
        {6200, "Copy\tCtrl+C"},
        {6201, "Copy without variants"},
        {6202, "Copy without variants or tags"},
        {6203, "Copy FEN code of position"},
        {6204, "Copy full FEN code of position"},
        {6205, "Paste (position/FEN/moves)\tCtrl+V"},
        {6206, "Paste as mirror"},
        {6207, "Bulk paste"},
        {6208, "Bulk paste of prized compositions"},
        {0, ""},
        {6210, "Rotate position 90'"},
        {6211, "Swap black and white"},
        {6212, "Shift position left\tCtrl+L"},
        {6213, "Shift position right\tCtrl+R"},
        {6214, "Shift position up\tCtrl+U"},
        {6215, "Shift position down\tCtrl+D"},
        {0, ""},
        {6220, "Copy moves - short notation"},
        {6221, "Copy moves - full notation"},
        {6222, "Copy variants - short notation"},
        {6223, "Copy variants - full notation"},
        {0, ""},
        {6224, "Switch on/off position setting mode"},
        {6225, "Increase stipulation (#n) - click arrow up"},
        {6226, "Decrease stipulation (#n) - click arrow down"},
        {6227, "Increase stipulation (#n) by 10 - right click arrow up"},
        {6228, "Decrease stipulation (#n) by 10 - right click arrow down"},
        {0, ""},
        {6230, "Undo last change\tCtrl+Z"},
        {6231, "Redo last change\tCtrl+Y"},
        {0, ""},
        {6240, "Find position in PDB database (in default browser)"},
        {6241, "Find position in Meson database (in default browser)"},
    }},
    {"P&roblem", {
        {6300, "Solve\tF5"},
        {6301, "Find all solutions (right click on Start button)\tShift+F5"},
        {6302, "Solve and show the whole main variant (middle click)\tAlt+F5"},
        {6307, "Find best defence for &black\tF5"},
        {6308, "Find best defence for black - more &thorough search - right click on Start"},
        {6303, "Stop solving"},
        {6304, "Pause solving"},
        {6306, "Resume solving"},
        {6319, "Show settings of current analysis"},
        {0, ""},
        {6310, "Solve in hybrid brute force (when 1 solution expected)"},
        {6311, "Solve in brute force (when expected no solution)"},
        {0, ""},
        {6320, "Move back"},
        {6321, "Redo move"},
        {6322, "Add/edit comment to last move (right mouse click)"},
        {0, ""},
        {6330, "Next problem"},
        {6331, "Previous problem"},
        {6332, "New problem\tCtrl+N"},
        {6333, "Go to the first problem\tCtrl+Home"},
        {6334, "Go to the last problem\tCtrl+End"},
        {0, ""},
        {6335, "Go to previously viewed problem (Ctrl Minus)\tCtrl--"},
        {6336, "Return (Ctrl Plus)\tCtrl-+"},
        {0, ""},
        {6340, "Add tag to the problem...\tCtrl+T"},
        {6341, "Remove tag from current problem...\tCtrl+Shift+T"},
        {6342, "Append set of tags from other .cp file..."},
        {0, ""},
        {6345, "Find problem...\tCtrl+F"},
        {6346, "Find next\tF3"},
        {6347, "Find previous\tShift+F3"},
        {6348, "Go to problem number...\tCtrl+G"},
        {6350, "Find similar positions"},
    }},
    {"&Variant", {
        {6500, "Save moves as main variant"},
        {6501, "Save moves as variant..."},
        {0, ""},
        {6502, "Show main variant"},
        {6503, "Show variant..."},
        {0, ""},
        {6504, "Animate main variant"},
        {6505, "Animate variant..."},
        {6506, "Stop variant animation"},
        {0, ""},
        {6507, "Remove variant..."},
        {6508, "Rename current variant..."},
    }},
    {"&Advanced", {
        {6601, "Select heuristics and find solution (Ctrl + Start button)"},
        {6602, "Select heuristics and find all solutions (Ctrl + right click on Start button)"},
        {6603, "Sort indications..."},
        {0, ""},
        {6616, "Options"},
        {0, ""},
        {6606, "Display current status of temporary register (hash table)"},
        {6608, "Save temporary register of current problem"},
        {6609, "Save temporary register of current problem as..."},
        {6610, "Read temporary register of current problem from default file"},
        {6611, "Read temporary register from file..."},
        {6612, "Clear temporary register of current problem"},
        {0, ""},
        {6613, "Save temporary register (solution hash table) and pin the saved .tmpReg to this problem (it will be auto-loaded)"},
        {6614, "Unpin .tmpReg file from the problem"},
        {0, ""},
        {6615, "Display &id of current position and copy it to clipboard"},
        {0, ""},
        {6604, "Run regression test (solve all problems in the current file)"},
        {6605, "Run quick regression test (solve single problem for no longer than 64 sec.)"},
        {6617, "Rn script .tws"},
        {0, ""},
        {6607, "Display current status of global register (precalculated data in memory)"},
        {6618, "Show max #n for positions of this type + next position\tCtrl+M"},
        {6619, "Show max #n for positions of this type - previous position\tCtrl+Shift+M"},
        {6620, "Information about position (from global register)\tCtrl+I"},
        {6623, "Paste position of this type by index"},
        {6621, "Next position of this type\tShift+Ctrl+N"},
        {6622, "Previous position of this type\tShift+Ctrl+P"},
        {0, ""},
        {6625, "Check if FEN codes from selected file (any text format) exist in the current file..."},
    }},
    {"&Help", {
        {6800, "Open manual (quick start)"},
        {6801, "Open readme.txt"},
        {6802, "Open Frequently Asked Questions"},
        {6803, "Open hints for efficient usage"},
        {6804, "Open Solution Modes help page"},
        {6805, "&About\tCtrl-A"},
    }},
};

bool IsMenuItemEnabled(int id)
{
    wxMenuBar* bar = g_pMyFrame.load()->GetMenuBar();
    return bar && bar->FindItem(id) && bar->IsEnabled(id);
}

TEST(Application, MenuBarHoldsEveryCommandWithItsLabelAndAccelerator)
{
    wxMenuBar* bar = g_pMyFrame.load()->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), kExpectedMenus.size());
    std::set<int> ids;
    for (std::size_t m = 0; m < kExpectedMenus.size(); ++m) {
        const TExpectedMenu& expected = kExpectedMenus[m];
        SCOPED_TRACE(expected.m_szTitle);
        EXPECT_EQ(bar->GetMenuLabel(m), expected.m_szTitle);
        const wxMenuItemList& items = bar->GetMenu(m)->GetMenuItems();
        ASSERT_EQ(items.size(), expected.m_vecItems.size());
        std::size_t i = 0;
        for (const wxMenuItem* item : items) {
            const auto& [id, label] = expected.m_vecItems[i++];
            SCOPED_TRACE(label);
            if (id == 0) {
                EXPECT_TRUE(item->IsSeparator());
                continue;
            }
            EXPECT_EQ(item->GetId(), id);
            EXPECT_TRUE(ids.insert(id).second) << "identifier used twice";
            EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
            const wxString text = wxString::FromUTF8(label);
            EXPECT_EQ(item->GetItemLabel().BeforeFirst('\t'), text.BeforeFirst('\t'));
            std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
            if (!text.Contains("\t")) {
                EXPECT_EQ(accel, nullptr);
                continue;
            }
            wxAcceleratorEntry expectedAccel;
            ASSERT_TRUE(expectedAccel.FromString(text.AfterFirst('\t'))) << text.AfterFirst('\t');
            ASSERT_NE(accel, nullptr);
            EXPECT_EQ(accel->GetFlags(), expectedAccel.GetFlags());
            EXPECT_EQ(accel->GetKeyCode(), expectedAccel.GetKeyCode());
        }
    }
    EXPECT_EQ(bar->GetHelpString(ID_EXIT), "Quit this program");
    EXPECT_EQ(bar->GetHelpString(ID_PROBLEM_SOLVE), "Solve current problem (find single solution)");
    EXPECT_EQ(bar->GetHelpString(ID_COPY), "");
}

// Idle: the start commands are enabled and the job commands disabled; running, the reverse; a
// paused job can be resumed but not paused again.
TEST(Application, MenuStateFollowsTheSolvingJob)
{
    TProblem& problem = ShowPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 8);
    // No question about another thread count: on a machine with few cores the long solve
    // would otherwise wait for an answer this test does not give.
    problem.m_bFixedThreadCount = 1;
    UpdateMenuVisibility();
    Serve(50);
    for (int id : {ID_PROBLEM_SOLVE, ID_PROBLEM_SOLVE_ALL_SOLUTIONS, ID_TEMP_REG_CLEAR})
        EXPECT_TRUE(IsMenuItemEnabled(id)) << id;
    for (int id : {ID_STOP_SOLVING, ID_PAUSE_SOLVING, ID_CONTINUE_SOLVING, ID_BLACK_DEFENCE, ID_MOVE_BACK, ID_REDO_MOVE})
        EXPECT_FALSE(IsMenuItemEnabled(id)) << id;
    // Always enabled, whatever the state.
    for (int id : {ID_COPY, ID_PASTE, ID_NEXT_PROBLEM, ID_EXIT, ID_OPTIONS}) EXPECT_TRUE(IsMenuItemEnabled(id)) << id;

    PostCommand(ID_PROBLEM_SOLVE);
    ASSERT_TRUE(PumpUntil([&problem] { return problem.m_bInSolve != 0; }, std::chrono::seconds(5)));
    Serve(100);
    EXPECT_FALSE(IsMenuItemEnabled(ID_PROBLEM_SOLVE));
    EXPECT_FALSE(IsMenuItemEnabled(ID_PROBLEM_SOLVE_ALL_SOLUTIONS));
    EXPECT_FALSE(IsMenuItemEnabled(ID_TEMP_REG_CLEAR));
    EXPECT_FALSE(IsMenuItemEnabled(ID_TEMP_REG_SAVE));
    EXPECT_TRUE(IsMenuItemEnabled(ID_STOP_SOLVING));
    EXPECT_TRUE(IsMenuItemEnabled(ID_PAUSE_SOLVING));
    EXPECT_FALSE(IsMenuItemEnabled(ID_CONTINUE_SOLVING));

    PostCommand(ID_PAUSE_SOLVING);
    ASSERT_TRUE(PumpUntil([] { return IsMenuItemEnabled(ID_CONTINUE_SOLVING); }));
    EXPECT_FALSE(IsMenuItemEnabled(ID_PAUSE_SOLVING));
    EXPECT_TRUE(IsMenuItemEnabled(ID_STOP_SOLVING));
    // Saving the register is allowed while paused; reading and clearing it are not.
    EXPECT_TRUE(IsMenuItemEnabled(ID_TEMP_REG_SAVE));
    EXPECT_FALSE(IsMenuItemEnabled(ID_TEMP_REG_READ));

    PostCommand(ID_STOP_SOLVING);
    ASSERT_TRUE(PumpUntil([] { return JobDone() && !IsProblemBeingStopped(1); }, std::chrono::seconds(20)));
    Serve(100);
    EXPECT_TRUE(IsMenuItemEnabled(ID_PROBLEM_SOLVE));
    EXPECT_FALSE(IsMenuItemEnabled(ID_STOP_SOLVING));

    // After White's move Black is to move: the best-defence commands take the place of the
    // start commands, and the moves made can be taken back and copied.
    ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    ASSERT_TRUE(MakeMoveOnShownBoard(TMove{18, 58, 0, 0}, true));
    UpdateMenuVisibility();
    Serve(50);
    EXPECT_FALSE(IsMenuItemEnabled(ID_PROBLEM_SOLVE));
    EXPECT_FALSE(IsMenuItemEnabled(ID_PROBLEM_SOLVE_ALL_SOLUTIONS));
    EXPECT_TRUE(IsMenuItemEnabled(ID_BLACK_DEFENCE));
    EXPECT_TRUE(IsMenuItemEnabled(ID_BLACK_DEFENCE_THOROUGH));
    EXPECT_TRUE(IsMenuItemEnabled(ID_MOVE_BACK));
    EXPECT_TRUE(IsMenuItemEnabled(ID_COPY_MOVES_FULL));
    EXPECT_FALSE(IsMenuItemEnabled(ID_SOLVE_IN_BRUTE_FORCE));
    MoveBackAll(true, true);
}

// Repaints the canvas and serves the events, so that the hit rectangles are current.
void Repaint()
{
    g_pMyCanvas.load()->Refresh(true);
    Serve();
}

// A key pressed in an editor, as the toolkit delivers it.
void PressKey(wxWindow* editor, int code)
{
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = code;
    key.SetEventObject(editor);
    editor->GetEventHandler()->ProcessEvent(key);
    Serve(60);
}

// The options dialog shows the options; a refused field leaves every option as it was before
// the check (with the field's message), an accepted form is applied at once.
TEST(Application, OptionsDialogChecksAndAppliesTheFields)
{
    const uint64_t threads = g_nThreads, precalcQuota = g_nMaxMemForPrecalculatedData, maxMB = g_nSolutionDetailsMaxMB;
    const uint8_t levels = g_nOptionMultithreadingLevels, precalc = g_nMaxMemRatioForPrecalculatedData,
                  tempReg = g_nMaxMemRatioPerProblem;
    const int16_t scheduler = g_nOptionSchedulerLevels, lichess = g_nOptionLichessLevels;
    const uint16_t detailsMoves = g_nSolutionDetailsMoves;
    const uint32_t perProblem = g_ulMaxMemPerProblemMBs;
    auto ram = std::make_unique<test_support::TMachineRAM>(16ull << 30);
    {
        OptionsDlg dialog(g_pMyFrame.load());
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(dialog.m_pThreads->GetValue(), wxString::Format("%lu", static_cast<unsigned long>(threads)));
        // The help names the sample file that the program offers.
        EXPECT_NE(dialog.m_pSchedulerLevels->GetToolTipText().find("of sample_problems.cp"), wxString::npos);
        // The global rules' help ends where it was written, this build knowing of no maker's site.
        EXPECT_TRUE(dialog.m_pGlobalRulesYes->GetToolTipText().EndsWith("when looking for #7 or less."));
        {
            // With a maker's server in the options it points there.
            g_sMessageServerHost = "maker.example.org";
            OptionsDlg named(g_pMyFrame.load());
            ASSERT_TRUE(named.Create());
            g_sMessageServerHost.clear();
            EXPECT_TRUE(named.m_pGlobalRulesNo->GetToolTipText().EndsWith(
                "when looking for #7 or less. More details can be found on the web site https://maker.example.org."));
        }
        // The memory beside a percentage follows the typing.
        for (const auto& [typed, shown] : {std::pair<const char*, const char*>{"50", "8.0 GB"}, {"3", "491 MB"}, {"x", "0 MB"}}) {
            dialog.m_pTempRegRatio->SetValue(typed);
            EXPECT_EQ(dialog.m_pTempRegSize->GetLabel(), shown);
        }
        struct Refusal {
            wxTextCtrl* field;
            const char* text;
            std::wstring message;
        };
        const Refusal refusals[] = {
            {dialog.m_pPrecalcRatio, "101", L"Improper value in field with memory ratio for precalculated data."},
            {dialog.m_pTempRegRatio, " 20", L"Improper value in field with memory ratio for temporary data."},
            {dialog.m_pSchedulerLevels, "x", L"Invalid number of scheduler levels (min=0, max=9)."},
            {dialog.m_pLichessLevels, "256", std::wstring(LangOptionsDlgIncorrectSyzygyLevels()) + L"255)."},
            {dialog.m_pLevels, "3", L"Too many threads and/or multithreading levels."},
            {dialog.m_pAutoSaveMinutes, "00", L"Invalid settings for auto save"},
        };
        // Valid values in every field before the one refused, so that each step runs.
        dialog.m_pPrecalcRatio->SetValue("10");
        dialog.m_pTempRegRatio->SetValue("20");
        dialog.m_pSchedulerLevels->SetValue(" 7 ");
        dialog.m_pLichessLevels->SetValue("-1");
        dialog.m_pThreads->SetValue("100");
        dialog.m_pLevels->SetValue("2");
        dialog.m_pAutoSaveMinutes->SetValue("0");
        for (const Refusal& refusal : refusals) {
            SCOPED_TRACE(refusal.text);
            const wxString good = refusal.field->GetValue();
            refusal.field->SetValue(refusal.text);
            TDialogAnswerer answerer({{refusal.message, wxID_OK}});
            bool threadsChanged = true;
            EXPECT_FALSE(dialog.VerifyOptions(threadsChanged));
            EXPECT_EQ(answerer.m_nAnswered, 1);
            EXPECT_EQ(g_nThreads, threads);
            EXPECT_EQ(g_nMaxMemRatioForPrecalculatedData, precalc);
            EXPECT_EQ(g_nMaxMemRatioPerProblem, tempReg);
            EXPECT_EQ(g_nOptionSchedulerLevels, scheduler);
            EXPECT_EQ(g_nOptionLichessLevels.load(), lichess);
            refusal.field->SetValue(good);
        }
        // Accepted: 100 threads are 64, on two levels; zeros of the solution details take
        // their defaults.
        dialog.m_pSolutionDetailsMoves->SetValue("0");
        dialog.m_pSolutionDetailsMaxMB->SetValue("0");
        TDialogAnswerer answerer({});
        bool threadsChanged = false;
        EXPECT_TRUE(dialog.VerifyOptions(threadsChanged));
        EXPECT_TRUE(threadsChanged);
        EXPECT_EQ(g_nThreads, 64u);
        EXPECT_EQ(g_nOptionMultithreadingLevels, 2);
        EXPECT_EQ(g_nOptionSchedulerLevels, 7);
        EXPECT_EQ(g_nOptionLichessLevels.load(), -1);
        EXPECT_EQ(g_nMaxMemForPrecalculatedData, (16ull << 30) / 10);
        EXPECT_EQ(g_ulMaxMemPerProblemMBs, 16u * 1024 * 20 / 100);
        EXPECT_EQ(g_nSolutionDetailsMoves, 10);
        EXPECT_EQ(g_nSolutionDetailsMaxMB, 1u);
    }
    g_nThreads = threads;
    g_nOptionMultithreadingLevels = levels;
    g_nMaxMemRatioForPrecalculatedData = precalc;
    g_nMaxMemForPrecalculatedData = precalcQuota;
    g_nMaxMemRatioPerProblem = tempReg;
    g_nOptionSchedulerLevels = scheduler;
    g_nOptionLichessLevels = lichess;
    g_nSolutionDetailsMoves = detailsMoves;
    g_nSolutionDetailsMaxMB = maxMB;
    ram.reset();
    g_ulMaxMemPerProblemMBs = perProblem;
    problemsToSolve.UpdateMemSettings();
}

// The row about another instance shows 0 as "No", 2 as "Yes" and every other value as the
// status-bar note, and the check stores 0, 2 and 1 for those choices: a value that the
// dialog shows as the note is kept as 1 by OK without a change.
TEST(Application, OptionsDialogShowsAndStoresHowAnotherInstanceIsTold)
{
    ASSERT_TRUE(WaitForStartUp());
    const uint8_t saved = g_bWarnAboutSecondInstanceOfProgram;
    const uint64_t threads = g_nThreads;
    const uint8_t levels = g_nOptionMultithreadingLevels;
    const auto verify = [](OptionsDlg& dialog) {
        TDialogAnswerer answerer({{"*", wxID_OK}});
        bool threadsChanged = false;
        EXPECT_TRUE(dialog.VerifyOptions(threadsChanged));
        for (const wxString& message : answerer.m_vecMessages) ADD_FAILURE() << message;
    };
    const struct {
        uint8_t option;
        bool no, yes, note;
        uint8_t stored;
    } cases[] = {{0, true, false, false, 0},
                 {1, false, false, true, 1},
                 {2, false, true, false, 2},
                 {3, false, false, true, 1},
                 {255, false, false, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.option));
        g_bWarnAboutSecondInstanceOfProgram = c.option;
        OptionsDlg dialog(g_pMyFrame.load());
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(dialog.m_pWarnStatusBar->GetLabel(), "Only info is status bar");
        EXPECT_EQ(dialog.m_pWarnNo->GetValue(), c.no);
        EXPECT_EQ(dialog.m_pWarnYes->GetValue(), c.yes);
        EXPECT_EQ(dialog.m_pWarnStatusBar->GetValue(), c.note);
        verify(dialog);
        EXPECT_EQ(g_bWarnAboutSecondInstanceOfProgram, c.stored);
    }
    // Each choice stores its own value, whatever the dialog showed first.
    g_bWarnAboutSecondInstanceOfProgram = 3;
    OptionsDlg dialog(g_pMyFrame.load());
    ASSERT_TRUE(dialog.Create());
    for (const auto& [choice, stored] :
         {std::pair{dialog.m_pWarnNo, 0}, {dialog.m_pWarnYes, 2}, {dialog.m_pWarnStatusBar, 1}}) {
        SCOPED_TRACE(stored);
        choice->SetValue(true);
        verify(dialog);
        EXPECT_EQ(g_bWarnAboutSecondInstanceOfProgram, stored);
    }
    g_bWarnAboutSecondInstanceOfProgram = saved;
    g_nThreads = threads;
    g_nOptionMultithreadingLevels = levels;
}

// The options button opens the dialog modally; Escape closes it without a change.
TEST(Application, OptionsButtonOpensTheDialogAndEscapeClosesIt)
{
    struct TCloser : wxTimer {
        int m_nSeen = 0;
        void Notify() override
        {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<OptionsDlg*>(window); dialog && dialog->IsModal()) {
                    ++m_nSeen;
                    wxKeyEvent key(wxEVT_CHAR_HOOK);
                    key.m_keyCode = WXK_ESCAPE;
                    dialog->GetEventHandler()->ProcessEvent(key);
                }
        }
    } closer;
    closer.Start(100);
    const uint64_t threads = g_nThreads;
    ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    g_bForceLock = true;
    Repaint();
    Click(optionsRect.left + 5, optionsRect.top + 5);
    EXPECT_EQ(closer.m_nSeen, 1);
    EXPECT_EQ(g_nOpenDialogsCount.load(), 0);
    EXPECT_EQ(g_nThreads, threads);
}

TEST(Application, BoardIsPaintedFromTheSquarePictures)
{
    // Every code has its square on a light and on a dark square, 50 x 50.
    ASSERT_EQ(whiteSquareBitmaps.size(), 13u);
    ASSERT_EQ(blackSquareBitmaps.size(), 13u);
    for (auto* map : {&whiteSquareBitmaps, &blackSquareBitmaps})
        for (const auto& [code, bitmap] : *map) {
            ASSERT_NE(bitmap, nullptr) << int(code);
            EXPECT_EQ(bitmap->GetWidth(), 50);
            EXPECT_EQ(bitmap->GetHeight(), 50);
        }
    EXPECT_EQ(whiteSquareBitmaps.count(0xA2), 0u);
    for (const TInterfaceBitmap& entry : g_arInterfaceBitmaps) EXPECT_TRUE(*entry.m_ppBitmap && (*entry.m_ppBitmap)->IsOk()) << entry.m_szFileName;
    EXPECT_EQ(MyApp::AddBmpExtension("WF"), L"WF.bmp");

    // a1, c3, h6 and h8 are dark squares, d1 a light one.
    ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    g_bForceLock = true;
    Repaint();
    const wxImage picture = CanvasPicture();
    if (const char* path = std::getenv("TARNWICK_CANVAS_PICTURE")) picture.SaveFile(path, wxBITMAP_TYPE_PNG);
    EXPECT_TRUE(ShowsBitmapAt(picture, 0, 390, blackSquareBitmaps[0]));
    EXPECT_TRUE(ShowsBitmapAt(picture, 350, 40, blackSquareBitmaps[BK]));
    EXPECT_TRUE(ShowsBitmapAt(picture, 100, 290, blackSquareBitmaps[WR]));
    EXPECT_TRUE(ShowsBitmapAt(picture, 150, 390, whiteSquareBitmaps[WB]));
    EXPECT_TRUE(ShowsBitmapAt(picture, 350, 140, blackSquareBitmaps[WK]));
    EXPECT_FALSE(ShowsBitmapAt(picture, 100, 290, blackSquareBitmaps[0]));
    // After start-up the buttons show and their hit rectangles are known.
    EXPECT_TRUE(g_pMyCanvas.load()->m_pNext->IsShown());
    EXPECT_EQ(startRect.left, 0);
    EXPECT_EQ(startRect.top, 473);
}

TEST(Application, StartButtonSolvesAndTheStopButtonShowsTheTime)
{
    MyCanvas* canvas = g_pMyCanvas;
    ShowPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 8);
    g_bForceLock = true;
    Repaint();
    ASSERT_TRUE(canvas->m_pStart->IsShown());
    g_bUseBook = true;
    Click(20, 480);
    EXPECT_FALSE(g_bUseBook);
    ASSERT_TRUE(PumpUntil([] { return StatusText().rfind(L"0:01", 0) == 0; }, std::chrono::seconds(10))) << wxString(StatusText());
    ASSERT_TRUE(PumpUntil([] { return StatusText().rfind(L"0:02", 0) == 0; }, std::chrono::seconds(10))) << wxString(StatusText());
    Repaint();
    EXPECT_TRUE(canvas->m_pStop->IsShown());
    EXPECT_FALSE(canvas->m_pStart->IsShown());
    Click(20, 480);  // the stop button in the same place
    ASSERT_TRUE(PumpUntil([] { return JobDone() && !IsProblemBeingStopped(1); }, std::chrono::seconds(20)));
    // The status names the stop before the time.
    EXPECT_EQ(StatusText().rfind(L"Search stopped (", 0), 0u) << wxString(StatusText());
    EXPECT_NE(StatusText().find(L" sec.)"), std::wstring::npos);

    // A mate in two: the key move is played on the board and listed in the moves panel.
    g_nAnimationStepMs = 50;
    ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    g_bForceLock = true;
    Repaint();
    Click(20, 480);
    ASSERT_TRUE(PumpUntil([] { return JobDone() && StatusText().rfind(L"Rc3-c8", 0) == 0 && !g_bAnimatingMove &&
                                      g_pCurrentChessboard.load()->m_arBoard[58] == WR; },
                          std::chrono::seconds(30)))
        << wxString(StatusText());
    Repaint();
    EXPECT_TRUE(canvas->m_pStart->IsShown());
    EXPECT_EQ(g_nMovesPanelLastRowFilled, 0);
    EXPECT_EQ(g_nMovesPanelLastColumnFilled, 0);
    // The panel's first cell carries the move's text in black.
    const wxImage picture = CanvasPicture();
    int dark = 0;
    for (int y = 140; y < 160; ++y)
        for (int x = 475; x < 540; ++x) dark += picture.GetRed(x, y) < 80 && picture.GetGreen(x, y) < 80;
    EXPECT_GT(dark, 20);
}

TEST(Application, MovesAreDraggedTakenBackAndRedone)
{
    TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    TChessboard* own = problem.GetChessboard();
    g_bForceLock = true;
    g_mapMovedBack.clear();
    Repaint();
    ASSERT_TRUE(IsLocked());
    // Rook c3 to d4 is illegal: the target is framed red while dragging, and nothing changes.
    Drag({{125, 315}, {150, 290}, {175, 265}}, false);
    EXPECT_EQ(g_bDragAndDrop, 18);
    EXPECT_EQ(g_nMarkedSquare2, 27);
    EXPECT_TRUE(g_bMarkedSquareWarningColor);
    // The frames are red (the device context may smooth their edges a little).
    const wxImage picture = CanvasPicture();
    for (const wxPoint& p : {wxPoint(151, 260), wxPoint(175, 241), wxPoint(198, 270)}) {
        SCOPED_TRACE(p.x);
        EXPECT_GT(picture.GetRed(p.x, p.y), 200);
        EXPECT_LT(picture.GetGreen(p.x, p.y), 60);
        EXPECT_LT(picture.GetBlue(p.x, p.y), 60);
    }
    wxUIActionSimulator().MouseUp();
    Serve();
    EXPECT_EQ(g_pCurrentChessboard.load(), own);
    EXPECT_EQ(g_bDragAndDrop, -1);

    // Rook c3 to c8 is legal: made and listed.
    Drag({{125, 315}, {125, 200}, {125, 65}});
    ASSERT_NE(g_pCurrentChessboard.load(), own);
    EXPECT_EQ(g_pCurrentChessboard.load()->m_arBoard[58], WR);
    Repaint();
    EXPECT_EQ(g_nMovesPanelLastColumnFilled, 0);
    // The back button takes it back; redo makes it again.
    Click(440, 115);
    EXPECT_EQ(g_pCurrentChessboard.load(), own);
    EXPECT_EQ(g_mapMovedBack[problem.m_nId].size(), 1u);
    Repaint();
    Click(475, 115);
    EXPECT_EQ(g_pCurrentChessboard.load()->m_arBoard[58], WR);
    EXPECT_TRUE(g_mapMovedBack[problem.m_nId].empty());
}

// A drag released on a button ends there: the start button starts the solve, and a later
// release on the board (the press is refused while the problem runs) makes no move from the
// old origin. A drag still held when a solve starts ends without a move at its release.
TEST(Application, ADragReleasedOnAButtonEndsWithoutAMove)
{
    TProblem& problem = ShowPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 8);
    TChessboard* own = problem.GetChessboard();
    g_bForceLock = true;
    g_mapMovedBack.clear();
    Repaint();
    Drag({{225, 365}, {150, 420}, {20, 480}});  // e2, then the start button
    ASSERT_TRUE(PumpUntil([&problem] { return problem.m_bInSolve != 0; }, std::chrono::seconds(5)));
    EXPECT_EQ(g_bDragAndDrop, -1);
    EXPECT_EQ(g_nMarkedSquare.load(), 255);
    Click(225, 265);  // e4
    EXPECT_EQ(g_pCurrentChessboard.load(), own);
    EXPECT_EQ(own->m_arBoard[12], WP);
    // A drag begun before the solve, released on e4 while it runs.
    g_bDragAndDrop = 12;
    g_nMarkedSquare = 12;
    Click(225, 265);
    EXPECT_EQ(g_pCurrentChessboard.load(), own);
    EXPECT_EQ(g_bDragAndDrop, -1);
    EXPECT_EQ(g_nMarkedSquare.load(), 255);
    PostCommand(ID_STOP_SOLVING);
    ASSERT_TRUE(PumpUntil([] { return JobDone() && !IsProblemBeingStopped(1); }, std::chrono::seconds(20)));
    // A release dropped while a move is animated ends the drag too.
    g_bDragAndDrop = 12;
    g_nMarkedSquare = 12;
    g_bAnimatingMove = true;
    Click(225, 265);
    g_bAnimatingMove = false;
    EXPECT_EQ(g_bDragAndDrop, -1);
    EXPECT_EQ(g_pCurrentChessboard.load(), own);
}

// Pixels of the picture's rectangle close to the colour (text is drawn smoothed, so only the
// cores of the strokes have the colour itself).
int PixelsOfColour(const wxImage& picture, wxRect area, const wxColour& colour)
{
    int count = 0;
    for (int y = area.GetTop(); y <= area.GetBottom(); ++y)
        for (int x = area.GetLeft(); x <= area.GetRight(); ++x)
            count += std::abs(picture.GetRed(x, y) - colour.Red()) <= 8 &&
                     std::abs(picture.GetGreen(x, y) - colour.Green()) <= 8 &&
                     std::abs(picture.GetBlue(x, y) - colour.Blue()) <= 8;
    return count;
}

// The position of a mate in two with two stored variants, shown.
TProblem& ShowPositionWithTwoVariants()
{
    TProblem& problem = PutPositionWithTwoVariants();
    Repaint();
    return problem;
}

// The moves panel follows the stored variants: a move of the main variant is dark green with
// its comment's icon and the main-variant button; taken back it waits in light green; where
// the variants continue differently a branch mark records the continuations.
// A move of Black after which White cannot mate any more is refused with a message: here Black
// takes White's last piece, or the lone pawn is too far from promoting in the one ply left.
// The board stays as it was and the piece stays in hand for another drop.
TEST(Application, BlacksMoveThatMakesMateImpossibleIsRefused)
{
    const struct {
        const char* fen;
        int moves;
        wxPoint white[3], black[3];
        unsigned char whiteTo, blackFrom;
    } cases[] = {
        // Rook g1 to g7, then the black king takes it.
        {"7k/8/8/8/8/8/8/K5R1 w - - 0 1", 3, {{325, 415}, {325, 300}, {325, 115}}, {{375, 65}, {350, 90}, {325, 115}}, 54, 63},
        // Pawn a2 to a3, then the black king steps from h8 to g8.
        {"7k/8/8/8/8/8/P7/K7 w - - 0 1", 2, {{25, 365}, {25, 340}, {25, 315}}, {{375, 65}, {350, 65}, {325, 65}}, 16, 63},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        ShowPosition(c.fen, c.moves);
        g_bForceLock = true;
        g_mapMovedBack.clear();
        Repaint();
        Drag({c.white[0], c.white[1], c.white[2]});
        TChessboard* afterWhite = g_pCurrentChessboard.load();
        ASSERT_FALSE(afterWhite->IsWhiteToMove());
        ASSERT_NE(afterWhite->m_arBoard[c.whiteTo], 0);
        Repaint();
        TDialogAnswerer answerer(
            {{L"Engine refuses to make this move.\nIt makes mating black king impossible...", wxID_OK}});
        Drag({c.black[0], c.black[1], c.black[2]});
        EXPECT_EQ(answerer.m_nAnswered, 1);
        EXPECT_EQ(g_pCurrentChessboard.load(), afterWhite);
        EXPECT_EQ(g_bDragAndDrop, c.blackFrom);
        wxUIActionSimulator().MouseUp();
        Serve();
        EXPECT_EQ(g_pCurrentChessboard.load(), afterWhite);
    }
}

// After Black's move, with no precalculated data and no mate in one, the status tells what the
// problem's temporary register knows of the position.
TEST(Application, StatusAfterBlacksMoveFallsBackOnTheTemporaryRegister)
{
    TProblem& problem = ShowPosition("7k/8/8/8/8/8/8/K5R1 w - - 0 1", 4);
    TChessboard* own = problem.GetChessboard();
    problem.m_tempRegister.UpdateMemSettings();
    problem.m_tempRegister.Init(1024, false);
    // The position after Rg1-g2 Kh8-h7 is known as a mate within three plies.
    TChessboard afterWhite = *own, afterBlack;
    afterWhite.m_pParent = own;
    TMove rook{6, 14, 0, 0}, king{63, 55, 0, 0};
    ASSERT_TRUE((afterWhite.MakeWhiteMove<1, false, false>(rook)));
    afterBlack = afterWhite;
    afterBlack.m_pParent = &afterWhite;
    ASSERT_GE((afterBlack.MakeBlackMove<1, false, false>(king, false)), 1);
    problem.m_tempRegister.Insert<false>(3, &afterBlack, true);
    g_bForceLock = true;
    g_mapMovedBack.clear();
    Repaint();
    Drag({{325, 415}, {325, 390}, {325, 365}});
    Repaint();
    Drag({{375, 65}, {375, 90}, {375, 115}});
    EXPECT_EQ(g_pCurrentChessboard.load()->m_arBoard[55], BK);
    EXPECT_EQ(StatusText(), L"Temp.reg.: #2 (or less) in the current position");
    // Rg2-g3, then back to Black's move by its cell of the moves panel: the register's
    // knowledge of the position reached is shown again.
    Drag({{325, 365}, {325, 340}, {325, 315}});
    ASSERT_EQ(g_pCurrentChessboard.load()->m_arBoard[22], WR);
    Repaint();
    Click(580, 150);
    ASSERT_EQ(g_pCurrentChessboard.load()->m_arBoard[14], WR);
    EXPECT_EQ(StatusText(), L"Temp.reg.: #2 (or less) in the current position");
    // Emptied, the register knows nothing and the status stays empty.
    Click(440, 115);
    problem.m_tempRegister.clear(0);
    Repaint();
    Drag({{375, 65}, {375, 90}, {375, 115}});
    EXPECT_EQ(g_pCurrentChessboard.load()->m_arBoard[55], BK);
    EXPECT_EQ(StatusText(), L"");

    // A position the register knows nothing of, one move before mates it proves (here mates
    // in one): Rg2-g1 Kh7-h8 leaves 1.Kf7 and 2.Rh1 mate, which the status names as a bound
    // (the proof of Black's answers counts each as a mate in at most two).
    ShowPosition("8/p6k/5K2/8/8/8/P5R1/8 w - - 0 1", 6);
    problem.m_tempRegister.clear(0);
    g_mapMovedBack.clear();
    for (const auto& [from, to] : {std::pair{14, 6}, std::pair{55, 63}}) {
        g_bDragAndDrop = static_cast<signed char>(from);
        MakeMoveMadeByUser(static_cast<unsigned short>((to & 7) * 50 + 25),
                           static_cast<unsigned short>(440 - (to >> 3) * 50 - 25));
        g_bDragAndDrop = -1;
        ASSERT_NE(g_pCurrentChessboard.load()->m_arBoard[to], 0);
    }
    int bound = 0;
    EXPECT_EQ(std::swscanf(StatusText().c_str(), L"Temp.reg.: #%d (or less) in the current position", &bound), 1)
        << wxString(StatusText());
    EXPECT_GE(bound, 2);
    EXPECT_LE(bound, 4);
    MoveBackAll(true, true);
}

TEST(Application, MovesPanelFollowsTheStoredVariants)
{
    TProblem& problem = ShowPositionWithTwoVariants();
    const std::wstring main = wszMainVariant[problem_text::Language()];
    MyCanvas* canvas = g_pMyCanvas;
    // No move made: one mark after the empty line, with both continuations.
    ASSERT_EQ(g_mapVariantContinuation.size(), 1u);
    EXPECT_EQ(g_mapVariantContinuation.begin()->second.size(), 2u);
    EXPECT_EQ(g_mapBranchRectChessboard.begin()->second, nullptr);
    EXPECT_TRUE(canvas->m_pBranch->IsShown());
    EXPECT_TRUE(canvas->m_pSaveVariantGray->IsShown());
    EXPECT_EQ(canvas->m_pInfo->GetPosition(), wxPoint(608, 165));

    Drag({{125, 315}, {125, 200}, {125, 65}});  // Rc3-c8
    Repaint();
    EXPECT_TRUE(canvas->m_pMainVariant->IsShown());
    EXPECT_FALSE(canvas->m_pSaveVariant->IsShown());
    ASSERT_EQ(canvas->m_mapCommentCtrls.size(), 1u);
    MyStaticBitmap* icon = canvas->m_mapCommentCtrls.begin()->second;
    EXPECT_TRUE(icon->IsShown());
    EXPECT_EQ(icon->GetPosition(), wxPoint(457, 140));
    EXPECT_EQ(icon->GetToolTipText(), "the key");
    const wxRect firstCell(475, 140, 75, 20);
    EXPECT_GT(PixelsOfColour(CanvasPicture(), firstCell, wxColour(0, 64, 0)), 10);

    const std::size_t children = canvas->GetChildren().size();
    Click(440, 115);  // back: the move waits for redo
    Repaint();
    // The icon is dropped by the next paint and deleted by the one after it.
    EXPECT_TRUE(canvas->m_mapCommentCtrls.empty());
    CanvasPicture();
    EXPECT_EQ(canvas->GetChildren().size(), children - 1);
    EXPECT_GT(PixelsOfColour(CanvasPicture(), firstCell, wxColour(166, 240, 166)), 10);
    // The next move to redo carries the mark of the continuations.
    ASSERT_EQ(g_mapVariantContinuation.size(), 1u);
    EXPECT_EQ(g_mapVariantContinuation.begin()->second.size(), 2u);

    // A move of no variant is black, and the buttons offer to save it.
    AddVariant(problem, main, L"Bd1-e2");
    problem.m_variants.erase(L"try");
    Click(475, 115);  // redo
    Repaint();
    EXPECT_TRUE(canvas->m_pSaveVariant->IsShown());
    EXPECT_TRUE(g_mapBranchRect.size() == 1 && g_mapBranchRect.begin()->second.size() == 1);
    EXPECT_EQ(PixelsOfColour(CanvasPicture(), firstCell, wxColour(0, 64, 0)), 0);
    MoveBackAll(true, true);
    problem.m_variants.clear();
}

// A click on a branch mark plays the next variant that leaves the line there; the save-variant
// button stores the moves made as the main variant, asking before it replaces another.
TEST(Application, BranchMarksPlayTheVariantsAndTheMovesBecomeTheMainVariant)
{
    TProblem& problem = ShowPositionWithTwoVariants();
    const std::wstring main = wszMainVariant[problem_text::Language()];
    auto clickMark = [] {
        ASSERT_EQ(g_mapBranchRect.size(), 1u);
        const GUIRect mark = g_mapBranchRect.begin()->first;
        Click(mark.left + 3, mark.top + 3);
        Repaint();
    };
    // The mark after the empty line offers both continuations: the first by name is played.
    clickMark();
    EXPECT_EQ(g_pCurrentChessboard.load()->m_arBoard[58], WR);
    EXPECT_EQ(StatusText(), main);
    // Rc3-c8 is marked: the other variant leaves the line there.
    clickMark();
    EXPECT_EQ(g_pCurrentChessboard.load()->m_arBoard[21], WB);
    EXPECT_EQ(StatusText(), L"try");
    // The moves made replace the main variant when the user agrees.
    MyCanvas* canvas = g_pMyCanvas;
    ASSERT_TRUE(canvas->m_pSaveVariant->IsShown());
    {
        TDialogAnswerer answerer(
            {{wxString(L"Variant \"") + main + L"\" already exists. Do you want to overwrite it?\n", wxID_YES}});
        Click(saveVariantRect.left + 5, saveVariantRect.top + 5);
        EXPECT_EQ(answerer.m_nAnswered, 1);
    }
    ASSERT_EQ(problem.m_variants.at(main).m_vecMoves.size(), 1u);
    EXPECT_EQ(problem.m_variants.at(main).m_vecMoves[0].m_strDescription, "Bd1-f3");
    Repaint();
    EXPECT_TRUE(canvas->m_pMainVariant->IsShown());
    MoveBackAll(true, true);
    problem.m_variants.clear();
}

// With a register for the position, the switch above the panel shows the position details:
// every White move with its verdict, and a click on a line plays its move. After Black's
// answer the status tells the register's mate length.
TEST(Application, PositionDetailsListTheRegistersVerdictsAndPlayTheirMoves)
{
    std::filesystem::create_directories(g_strAppTestDir + "/Precalc");
    {
        TProblem scratch;
        TGlobalRegister generated(test_support::TypeCode("R"));
        ASSERT_EQ(generated.GenerateLevels(scratch, 2, nullptr, false), 1);
    }
    TProblem& problem = ShowPosition("8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 4);
    g_bForceLock = true;
    g_bPositionDetails = false;
    g_mapMovedBack.clear();
    ASSERT_TRUE(PumpUntil([] {
        Repaint();
        return g_rectPositionDetails.right != 0;
    }, std::chrono::seconds(20)));
    Click(570, 60);  // the details side of the switch
    EXPECT_TRUE(g_bPositionDetails);
    Repaint();
    // One line per White move, as the register values them.
    std::map<uint16_t, std::set<TMoveWithDescription>> details;
    problem.GetChessboard()->GetPositionDetailsByGlobalReg(nullptr, details);
    std::size_t moves = 0;
    for (const auto& entry : details) moves += entry.second.size();
    ASSERT_GT(moves, 10u);
    EXPECT_EQ(g_mapPosDetailsByGlobalReg.size(), moves);
    EXPECT_FALSE(g_pMyCanvas.load()->m_pInfo->IsShown());
    // The first line is the first move of the lowest key; a click plays it.
    const auto first = g_mapPosDetailsByGlobalReg.begin();
    EXPECT_EQ(first->first.left, 440);
    EXPECT_EQ(first->first.top, 140);
    const TMove played = first->second;
    EXPECT_EQ(played, static_cast<const TMove&>(*details.begin()->second.begin()));
    Click(450, 145);
    EXPECT_EQ(g_pCurrentChessboard.load()->m_lastMove, played);
    // Back to the start; Ra4-a1, then Black's Kg2-f2: the register tells the mate length.
    g_bPositionDetails = false;
    MoveBackAll(true, true);
    g_bDragAndDrop = 24;
    MakeMoveMadeByUser(25, 415);
    g_bDragAndDrop = 14;
    MakeMoveMadeByUser(275, 365);
    g_bDragAndDrop = -1;
    ASSERT_EQ(g_pCurrentChessboard.load()->m_arBoard[13], BK);
    const std::wstring status = StatusText();
    EXPECT_EQ(status.rfind(L"#", 0), 0u) << wxString(status);
    EXPECT_NE(status.find(L" in current position"), std::wstring::npos) << wxString(status);
    MoveBackAll(true, true);
}

// Without a register for the position, the panel lists the online tablebase's cached answer:
// a mate with its length, a win of unknown length and a draw, White's keys in ascending order;
// a click on a line plays its move.
TEST(Application, PositionDetailsListTheTablebasesCachedAnswerWhenNoRegisterCoversThePosition)
{
    TProblem& problem = ShowPosition("8/8/8/8/8/2k5/8/KBN5 w - - 0 1", 3);
    g_bForceLock = true;
    g_bPositionDetails = false;
    g_mapMovedBack.clear();
    TChessboard::CLiChess::CLiChessPosDetails answer;
    answer.result = 1;
    answer.moveCount = 3;
    // The verdicts for Black after the move: mated in five plies, a loss of unknown length, a draw.
    answer.moves = {{1, 10, 0, 0, -1, -5, 255}, {0, 8, 0, 0, -1, -32768, 255}, {2, 19, 0, 0, 0, 0, 255}};
    test_support::StoreTablebaseAnswer(problem.GetChessboard(), answer);
    ASSERT_TRUE(PumpUntil([] {
        Repaint();
        return g_rectPositionDetails.right != 0;
    }, std::chrono::seconds(20)));
    Click(570, 60);
    EXPECT_TRUE(g_bPositionDetails);
    Repaint();
    std::vector<std::pair<int, std::string>> rows;
    for (const auto& [rect, move] : g_mapPosDetailsByGlobalReg) rows.emplace_back(rect.top, move.m_strDescription);
    std::sort(rows.begin(), rows.end());
    const std::vector<std::pair<int, std::string>> expected = {{140, "Bb1-c2"}, {156, "Ka1-a2"}, {172, "Nc1-d3"}};
    EXPECT_EQ(rows, expected);
    Click(450, 161);
    EXPECT_EQ(g_pCurrentChessboard.load()->m_lastMove, (TMove{0, 8, 0, 0}));
    g_bPositionDetails = false;
    MoveBackAll(true, true);
    TChessboard::CLiChess::ClearLichessCache();
}

// A tablebase look-up that failed (no connection) leaves only its placeholder: no details are
// offered for the position, so the switch above the panel stays away and the panel keeps the
// moves made so far, also when the details side was chosen before.
TEST(Application, AFailedTablebaseLookUpOffersNoPositionDetails)
{
    TProblem& problem = ShowPosition("8/8/8/8/8/2k5/8/KBN5 w - - 0 1", 3);
    g_bForceLock = true;
    g_mapMovedBack.clear();
    TChessboard::CLiChess::CLiChessPosDetails placeholder;
    placeholder.moveCount = -1;
    test_support::StoreTablebaseAnswer(problem.GetChessboard(), placeholder);
    for (const bool detailsChosen : {false, true}) {
        SCOPED_TRACE(detailsChosen);
        g_bPositionDetails = detailsChosen;
        Repaint();
        EXPECT_EQ(g_rectPositionDetails.right, 0);
        EXPECT_EQ(g_rectMovesMadeSoFar.right, 0);
        EXPECT_TRUE(g_mapPosDetailsByGlobalReg.empty());
    }
    // The answer that a later look-up brings offers them again.
    TChessboard::CLiChess::CLiChessPosDetails answer;
    answer.result = 1;
    answer.moveCount = 1;
    answer.moves = {{1, 10, 0, 0, -1, -5, 255}};
    test_support::StoreTablebaseAnswer(problem.GetChessboard(), answer);
    Repaint();
    EXPECT_NE(g_rectPositionDetails.right, 0);
    EXPECT_EQ(g_mapPosDetailsByGlobalReg.size(), 1u);
    g_bPositionDetails = false;
    TChessboard::CLiChess::ClearLichessCache();
}

// Ready-made settings known for the position are shown by a green right and bottom edge of
// the board when the option asks for it.
TEST(Application, KnownCompositionsGetAGreenEdge)
{
    ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    g_bForceLock = true;
    const uint8_t option = g_bUsePredefinedIndications;
    g_mapPredefinedAdditionalHeuristics["7k/6n1/7K/8/8/2R5/8/3B4"].insert("SafeMode");
    for (const uint8_t value : {uint8_t(1), uint8_t(2)}) {
        g_bUsePredefinedIndications = value;
        const wxImage picture = CanvasPicture();
        const bool green = value == 2;
        for (const wxPoint& p : {wxPoint(399, 200), wxPoint(200, 439)}) {
            SCOPED_TRACE(p.x);
            EXPECT_EQ(picture.GetRed(p.x, p.y) == 0 && picture.GetGreen(p.x, p.y) == 128 && picture.GetBlue(p.x, p.y) == 0,
                      green);
        }
    }
    g_mapPredefinedAdditionalHeuristics.clear();
    g_bUsePredefinedIndications = option;
}

// A redo list longer than the panel loses its furthest moves, and the last Black cell drawn
// says so.
// The same option shows the description of such a composition in green, else in black.
TEST(Application, KnownCompositionsHaveAGreenDescription)
{
    ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    g_bForceLock = true;
    const uint8_t option = g_bUsePredefinedIndications;
    g_mapPredefinedAdditionalHeuristics["7k/6n1/7K/8/8/2R5/8/3B4"].insert("SafeMode");
    for (const uint8_t value : {uint8_t(1), uint8_t(2), uint8_t(0)}) {
        SCOPED_TRACE(value);
        g_bUsePredefinedIndications = value;
        Repaint();
        EXPECT_EQ((*g_pMyCanvas.load()->m_pDesc)[0]->GetForegroundColour(),
                  value == 2 ? wxColour(0, 128, 0) : wxColour(0, 0, 0));
    }
    g_mapPredefinedAdditionalHeuristics.clear();
    g_bUsePredefinedIndications = option;
}

TEST(Application, ALongRedoListLosesItsFurthestMoves)
{
    TProblem& problem = ShowPosition("7k/8/8/8/8/8/8/K7 w - - 0 1", 30);
    g_bForceLock = true;
    g_mapMovedBack.clear();
    // 46 king moves to redo (a1-a2, h8-h7, a2-a1, h7-h8, ...), the first to redo last.
    const TMoveWithDescription cycle[] = {{TMove{0, 8, 0, 0}, "Ka1-a2"}, {TMove{63, 55, 0, 0}, "Kh8-h7"},
                                          {TMove{8, 0, 0, 0}, "Ka2-a1"}, {TMove{55, 63, 0, 0}, "Kh7-h8"}};
    for (int i = 45; i >= 0; --i) g_mapMovedBack[problem.m_nId].push_back(cycle[i % 4]);
    Repaint();
    EXPECT_EQ(g_nMovesPanelPerRow, 16);
    EXPECT_EQ(g_nMovesPanelMovedBackDisplayed, 42);
    EXPECT_EQ(g_nMovesPanelLastRowFilled, 20);
    EXPECT_EQ(g_nMovesPanelLastColumnFilled, 1);
    // A click on the last cell redoes every move shown.
    Click(560, 140 + 20 * 16 + 5);
    EXPECT_EQ(g_mapMovedBack[problem.m_nId].size(), 4u);
    EXPECT_EQ(g_pCurrentChessboard.load()->m_nTaskPlies - g_pCurrentChessboard.load()->m_nPliesLeft, 42);
    MoveBackAll(true, true);
}

// A problem without stipulation is played against the engine: a move made by hand is
// answered a moment later by the engine's start on the new position (which reports in the
// status bar), not at once.
TEST(Application, AProblemWithoutStipulationAnswersAMoveByStartingTheEngine)
{
    TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 3);
    g_bForceLock = true;
    problem.m_nType = PROBLEM_NO_STIPULATION;
    g_bDragAndDrop = 18;
    MakeMoveMadeByUser(125, 215);  // Rc3-c5
    g_bDragAndDrop = -1;
    ASSERT_EQ(g_pCurrentChessboard.load()->m_arBoard[34], WR);
    const std::wstring afterMove = StatusText();
    // The engine starts 200 ms after the move: the window is served past that moment before
    // the job is awaited, or the start would come during the next test, on its problem.
    Serve(400);
    EXPECT_TRUE(PumpUntil([&afterMove] { return StatusText() != afterMove; }, std::chrono::seconds(5)));
    EXPECT_TRUE(PumpUntil([] { return JobDone(); }, std::chrono::seconds(20)));
    problem.m_nType = PROBLEM_MATE;
    MoveBackAll(true, true);
}

// Position setting entered from the Problem menu: a move taken back can no longer be made
// again (Redo is off); a problem without stipulation asks first and, on OK, edits the position
// its moves reached, while Cancel keeps the moves made and the position locked.
TEST(Application, EnteringPositionSettingForgetsTheMovesTakenBackAndAsksWithoutAStipulation)
{
    TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    g_bForceLock = true;
    g_mapMovedBack.clear();
    ASSERT_TRUE(MakeMoveOnShownBoard(TMove{18, 58, 0, 0}, true));  // Rc3-c8
    ASSERT_TRUE(MoveBack(true, true));
    UpdateMenuVisibility();
    Serve(50);
    ASSERT_TRUE(IsMenuItemEnabled(ID_REDO_MOVE));
    PostCommand(ID_SWITCH_POS_SETTING_MODE);
    Serve(100);
    EXPECT_FALSE(IsLocked());
    EXPECT_TRUE(g_mapMovedBack[problem.m_nId].empty());
    EXPECT_FALSE(IsMenuItemEnabled(ID_REDO_MOVE));
    PostCommand(ID_SWITCH_POS_SETTING_MODE);
    Serve(100);
    ASSERT_TRUE(IsLocked());

    problem.m_nType = PROBLEM_NO_STIPULATION;
    ASSERT_TRUE(MakeMoveOnShownBoard(TMove{3, 12, 0, 0}, true));    // Bd1-e2
    ASSERT_TRUE(MakeMoveOnShownBoard(TMove{54, 39, 0, 0}, true));   // Ng7-h5
    const TChessboard* reached = g_pCurrentChessboard.load();
    const std::string question =
        "Do you really want to start editting current position?\n(all the moves made so far will be lost in such case)";
    for (const int answer : {wxID_CANCEL, wxID_OK}) {
        TDialogAnswerer answerer({{question, answer}});
        PostCommand(ID_SWITCH_POS_SETTING_MODE);
        ASSERT_TRUE(PumpUntil([&answerer] { return answerer.m_nAnswered == 1; }));
        EXPECT_EQ(answerer.m_vecCaptions[0], "Question");
        Serve(100);
        if (answer == wxID_CANCEL) {
            EXPECT_EQ(g_pCurrentChessboard.load(), reached);
            EXPECT_TRUE(IsLocked());
        }
    }
    const TChessboard* own = problem.GetChessboard();
    EXPECT_EQ(g_pCurrentChessboard.load(), own);
    EXPECT_FALSE(IsLocked());
    EXPECT_EQ(own->m_arBoard[12], WB);
    EXPECT_EQ(own->m_arBoard[39], BN);
    EXPECT_EQ(own->m_arBoard[3], 0);
    problem.m_nType = PROBLEM_MATE;
    PostCommand(ID_SWITCH_POS_SETTING_MODE);
    Serve(100);
    EXPECT_TRUE(IsLocked());
}

// A command of the canvas's menus, as the chosen item sends it.
void MenuCommand(int id)
{
    wxCommandEvent command(wxEVT_MENU, id);
    g_pMyCanvas.load()->GetEventHandler()->ProcessEvent(command);
    Serve(60);
}

// A variant move's comment is edited in place (Escape keeps it, Return stores the text with
// an undo entry); an item of the branch menu shows its variant up to the labelled move.
TEST(Application, CommentsAndBranchMenuItemsWorkOnTheStoredVariants)
{
    TProblem& problem = ShowPositionWithTwoVariants();
    MyCanvas* canvas = g_pMyCanvas;
    TMoveWithDescriptionAndComment& key = problem.m_variants.at(wszMainVariant[problem_text::Language()]).m_vecMoves[0];
    g_pMoveBeingCommented = &key;
    MenuCommand(6910);
    ASSERT_NE(canvas->m_pCommentEdit, nullptr);
    EXPECT_EQ(canvas->m_pCommentEdit->GetValue(), "the key");
    canvas->m_pCommentEdit->ChangeValue("typed");
    PressKey(canvas->m_pCommentEdit, WXK_ESCAPE);
    EXPECT_EQ(canvas->m_pCommentEdit, nullptr);
    EXPECT_EQ(key.m_wstrComment, L"the key");
    MenuCommand(6910);
    ASSERT_NE(canvas->m_pCommentEdit, nullptr);
    canvas->m_pCommentEdit->ChangeValue("a new comment");
    const std::size_t undo = GetUndoStackSize();
    PressKey(canvas->m_pCommentEdit, WXK_RETURN);
    EXPECT_EQ(key.m_wstrComment, L"a new comment");
    EXPECT_EQ(GetUndoStackSize(), undo + 1);

    // The open editor keeps the move it opened on: a move menu aimed at another move meanwhile
    // changes nothing of it.
    TMoveWithDescriptionAndComment& tryMove = problem.m_variants.at(L"try").m_vecMoves[0];
    g_pMoveBeingCommented = &tryMove;
    MenuCommand(6910);
    ASSERT_NE(canvas->m_pCommentEdit, nullptr);
    g_pMoveBeingCommented = &key;
    canvas->m_pCommentEdit->ChangeValue("for the try");
    PressKey(canvas->m_pCommentEdit, WXK_RETURN);
    EXPECT_EQ(tryMove.m_wstrComment, L"for the try");
    EXPECT_EQ(key.m_wstrComment, L"a new comment");
    // The variant removed while the editor is open, and one of the same name with another
    // move stored: Return writes nowhere and records no undo entry.
    g_pMoveBeingCommented = &tryMove;
    MenuCommand(6910);
    ASSERT_NE(canvas->m_pCommentEdit, nullptr);
    MenuCommand(6928);  // Remove variant...
    ASSERT_NE(canvas->m_pVariantsCombo, nullptr);
    {
        TDialogAnswerer answerer({{L"Do you really want to delete variant \"try\"?", wxID_YES}});
        canvas->m_pVariantsCombo->SetValue("try");
        PressKey(canvas->m_pVariantsCombo, WXK_RETURN);
        EXPECT_EQ(answerer.m_nAnswered, 1);
    }
    ASSERT_EQ(problem.m_variants.count(L"try"), 0u);
    AddVariant(problem, L"try", L"Rc3-c7");
    canvas->m_pCommentEdit->ChangeValue("lost");
    const std::size_t afterRemoval = GetUndoStackSize();
    PressKey(canvas->m_pCommentEdit, WXK_RETURN);
    EXPECT_EQ(canvas->m_pCommentEdit, nullptr);
    EXPECT_EQ(GetUndoStackSize(), afterRemoval);
    EXPECT_EQ(problem.m_variants.at(L"try").m_vecMoves[0].m_wstrComment, L"");
    EXPECT_EQ(problem.m_variants.at(wszMainVariant[problem_text::Language()]).m_vecMoves[0].m_wstrComment,
              L"a new comment");

    // "1...Ng7-e8" of the variant "long": its three moves are played, then the board goes
    // back to just after Black's first move.
    AddVariant(problem, L"long", L"Rc3-c8 Ng7-e8 Bd1-f3");
    g_vecBranchesContextMenu = {L"long"};
    g_vecBranchesContextMenuMoves = {"1...Ng7-e8"};
    MenuCommand(7001);  // the first item, as the canvas's popup menu sends it
    const TChessboard* shown = g_pCurrentChessboard.load();
    EXPECT_EQ(shown->m_arBoard[60], BN);
    EXPECT_EQ(shown->m_arBoard[3], WB);
    EXPECT_EQ(shown->m_nTaskPlies - shown->m_nPliesLeft, 2);
    EXPECT_EQ(g_mapMovedBack[problem.m_nId].size(), 1u);
    EXPECT_EQ(StatusText(), L"long");
    MoveBackAll(true, true);
    problem.m_variants.clear();
}

// The tags and variants combos are as wide as the position-setting picture and 20 pixels more,
// also when that picture did not load: they then take the width of the program's own picture.
TEST(Application, CombosKeepTheirWidthWithoutThePositionSettingPicture)
{
    ShowPositionWithTwoVariants();
    MyCanvas* canvas = g_pMyCanvas;
    ASSERT_TRUE(g_pBmpPositionSettingMode && g_pBmpPositionSettingMode->IsOk());
    const int expected = g_pBmpPositionSettingMode->GetWidth() + 20;
    wxBitmap* const picture = g_pBmpPositionSettingMode;
    for (wxBitmap* shown : {picture, static_cast<wxBitmap*>(nullptr)}) {
        SCOPED_TRACE(shown ? "with the picture" : "without it");
        g_pBmpPositionSettingMode = shown;
        MenuCommand(6923);  // Show variant...
        ASSERT_NE(canvas->m_pVariantsCombo, nullptr);
        EXPECT_EQ(canvas->m_pVariantsCombo->GetSize().x, expected);
        PressKey(canvas->m_pVariantsCombo, WXK_ESCAPE);
        Serve();
        canvas->CreateTagsCombo(false);
        ASSERT_NE(canvas->m_pTagsCombo, nullptr);
        EXPECT_EQ(canvas->m_pTagsCombo->GetSize().x, expected);
        PressKey(canvas->m_pTagsCombo, WXK_ESCAPE);
        Serve();
    }
    g_pBmpPositionSettingMode = picture;
    EXPECT_EQ(canvas->m_pVariantsCombo, nullptr);
    EXPECT_EQ(canvas->m_pTagsCombo, nullptr);
}

// The variant animation plays a variant move by move on its own thread, from the starting
// position to its end, and stops at once on request; while it runs a second start is ignored.
TEST(Application, VariantAnimationPlaysMoveByMoveAndStopsOnRequest)
{
    TProblem& problem = ShowPositionWithTwoVariants();
    MyCanvas* canvas = g_pMyCanvas;
    AddVariant(problem, L"long", L"Rc3-c8 Ng7-e8 Bd1-f3");
    const unsigned stepMs = g_nAnimationStepMs;
    g_nAnimationStepMs = 20;
    const auto finished = [] { return g_bVariantAnimationPending == 0 && !g_bAnimatingMove; };

    // "Animate variant...": the combo names the variant, the animation plays all its moves.
    MenuCommand(6925);
    ASSERT_NE(canvas->m_pVariantsCombo, nullptr);
    EXPECT_EQ(canvas->m_pVariantsCombo->GetFont().GetPointSize(), 8);
    canvas->m_pVariantsCombo->SetValue("long");
    PressKey(canvas->m_pVariantsCombo, WXK_RETURN);
    EXPECT_EQ(canvas->m_pVariantsCombo, nullptr);
    EXPECT_NE(g_bVariantAnimationPending, 0);
    ASSERT_TRUE(PumpUntil(finished));
    const TChessboard* shown = g_pCurrentChessboard.load();
    EXPECT_EQ(shown->m_arBoard[60], BN);
    EXPECT_EQ(shown->m_arBoard[21], WB);
    EXPECT_EQ(shown->m_nTaskPlies - shown->m_nPliesLeft, 3);
    EXPECT_TRUE(g_mapMovedBack[problem.m_nId].empty());
    EXPECT_EQ(g_nMarkedSquare, 255);

    // "Animate main variant" starts again from the starting position.
    MenuCommand(6924);
    ASSERT_TRUE(PumpUntil(finished));
    shown = g_pCurrentChessboard.load();
    EXPECT_EQ(shown->m_arBoard[58], WR);
    EXPECT_EQ(shown->m_nTaskPlies - shown->m_nPliesLeft, 1);

    // A slow animation: a second start changes nothing, the stop item ends it before its first
    // move, which then waits for redo.
    // This one starts from the menu bar, whose variant commands wait while it runs.
    // Its move is counted as a move being animated, which an engine's start waits for.
    g_nAnimationStepMs = 5000;
    PostCommand(6504);
    ASSERT_TRUE(PumpUntil([] { return g_bAnimatingMove.load(); }));
    EXPECT_EQ(AnimateSolutionMove_pending, 1u);
    wxMenuBar* bar = g_pMyFrame.load()->GetMenuBar();
    EXPECT_TRUE(bar->IsEnabled(6506));
    EXPECT_FALSE(bar->IsEnabled(6504));
    EXPECT_FALSE(bar->IsEnabled(6505));
    g_pVariantToAnimate = &problem.m_variants.at(L"long");
    MenuCommand(6924);
    MenuCommand(6926);
    ASSERT_TRUE(PumpUntil(finished));
    EXPECT_EQ(AnimateSolutionMove_pending, 0u);
    shown = g_pCurrentChessboard.load();
    EXPECT_EQ(shown, problem.GetChessboard());
    EXPECT_EQ(g_mapMovedBack[problem.m_nId].size(), 1u);
    Serve();
    EXPECT_FALSE(bar->IsEnabled(6506));
    EXPECT_TRUE(bar->IsEnabled(6504));
    // With no moves made no variant can be renamed: the menu bar's command says so.
    {
        TDialogAnswerer answerer({{L"Cannot rename current variant: moves made on chessboard don't belong to a variant "
                                   L"that can be renamed.",
                                   wxID_OK}});
        PostCommand(6508);
        Serve();
        EXPECT_EQ(answerer.m_nAnswered, 1);
    }

    g_nAnimationStepMs = stepMs;
    g_pVariantToAnimate = nullptr;
    MoveBackAll(true, true);
    problem.m_variants.clear();
}

// The animation is one display: its moves are made without the heuristics word a solve may
// have left on the own board, which gets it back when the animation ends.
TEST(Application, VariantAnimationMakesItsMovesWithoutTheOwnBoardsHeuristics)
{
    TProblem& problem = ShowPositionWithTwoVariants();
    AddVariant(problem, L"long", L"Rc3-c8 Ng7-e8 Bd1-f3");
    const unsigned stepMs = g_nAnimationStepMs;
    g_nAnimationStepMs = 20;
    TChessboard* own = problem.GetChessboard();
    own->m_nSpecialHeuristics = TChessboard::SH_AREKINGSNEAR | TChessboard::SH_DONTLEAVEMAINDIAGONAL;
    own->m_nHeuristicsParams = 0x55;
    g_pVariantToAnimate = &problem.m_variants.at(L"long");
    StartAnimateVariantThreadProc();
    ASSERT_TRUE(PumpUntil([] { return g_bVariantAnimationPending == 0 && !g_bAnimatingMove; }));
    const TChessboard* shown = g_pCurrentChessboard.load();
    EXPECT_EQ(shown->m_nTaskPlies - shown->m_nPliesLeft, 3);
    EXPECT_EQ(shown->m_arBoard[21], WB);
    for (const TChessboard* node = shown; node != own; node = node->m_pParent) {
        EXPECT_EQ(node->m_nSpecialHeuristics, 0u);
        EXPECT_EQ(node->m_nHeuristicsParams, 0u);
    }
    EXPECT_EQ(own->m_nSpecialHeuristics, TChessboard::SH_AREKINGSNEAR | TChessboard::SH_DONTLEAVEMAINDIAGONAL);
    EXPECT_EQ(own->m_nHeuristicsParams, 0x55u);
    own->m_nSpecialHeuristics = own->m_nHeuristicsParams = 0;
    g_nAnimationStepMs = stepMs;
    g_pVariantToAnimate = nullptr;
    MoveBackAll(true, true);
    problem.m_variants.clear();
}

// A branch mark clicked while the variant animation is paused shows its variant as far as its
// first move and holds the board there, as the paused animation holds its own board, until the
// animation is stopped; then the rest of the variant is made. The animation's own stop item and
// the stop of everything both end the hold. A move to another problem meanwhile ends the display
// at once: nothing more is made, on either problem's board.
TEST(Application, AVariantShownWhileTheAnimationIsPausedWaitsForTheStop)
{
    const auto finished = [] {
        return g_bVariantAnimationPending == 0 && !g_bAnimatingMove && g_bShowingVariantPending == 0;
    };
    const int navigate = 0;
    for (const int action : {static_cast<int>(ID_STOP_ANIMATING_VARIANT), static_cast<int>(ID_STOP_SOLVING), navigate}) {
        SCOPED_TRACE(action);
        TProblem& problem = ShowPositionWithTwoVariants();
        const std::wstring main = wszMainVariant[problem_text::Language()];
        AddVariant(problem, main, L"Rc3-c8 Ng7-e8");
        BackupCurrentProblem(false);
        // Another problem of the file, for the move to it.
        const int otherId = problemsToSolve.m_mapProblems.rbegin()->first + 1;
        TProblem* other = new TProblem("4k3/8/8/8/8/8/8/R3K3", 2);
        other->m_nId = otherId;
        problemsToSolve.m_mapProblems[otherId] = other;
        ForgetBranchClicks();
        // The animation of "try", paused before it starts: it loads its variant, which waits
        // for redo, and then waits before its first move.
        g_pVariantToAnimate = &problem.m_variants.at(L"try");
        StartAnimateVariantThreadProc();
        PauseSolvingCurrentProblem(false);
        ASSERT_EQ(g_bVariantAnimationPending, 2);
        ASSERT_TRUE(PumpUntil([&problem] {
            return g_mapMovedBack[problem.m_nId].size() == 1 && g_bShowingVariantPending == 0;
        }));
        Repaint();
        ASSERT_FALSE(g_mapBranchRect.empty());
        const GUIRect mark = g_mapBranchRect.begin()->first;

        // The user, played by a watcher: once the board has stayed at the variant's first move
        // for a while with the display still under way, the animation is stopped or another
        // problem is shown.
        TDialogAnswerer answerer({});
        answerer.m_bCloseUnexpected = true;
        std::atomic<bool> held{false}, done{false};
        std::thread watcher([&held, &done, action, otherId] {
            auto since = std::chrono::steady_clock::now();
            bool atFirstMove = false;
            while (!done) {
                const TChessboard* shown = g_pCurrentChessboard.load();
                const bool now = g_bShowingVariantPending.load() > 0 && shown &&
                                 shown->m_nTaskPlies - shown->m_nPliesLeft == 1;
                if (now && !atFirstMove) since = std::chrono::steady_clock::now();
                atFirstMove = now;
                if (atFirstMove && std::chrono::steady_clock::now() - since > std::chrono::milliseconds(300)) {
                    held = true;
                    if (action != navigate) {
                        wxQueueEvent(g_pMyCanvas.load(), new wxCommandEvent(wxEVT_MENU, action));
                        return;
                    }
                    wxTheApp->CallAfter([otherId] { NavigateBetweenProblems(otherId, true, true, true); });
                    // A display that went on holding after the move would wait for the stop.
                    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                    while (g_bShowingVariantPending.load() > 0 && std::chrono::steady_clock::now() < limit)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    if (g_bShowingVariantPending.load() > 0)
                        wxQueueEvent(g_pMyCanvas.load(), new wxCommandEvent(wxEVT_MENU, ID_STOP_ANIMATING_VARIANT));
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        Click(mark.left + 3, mark.top + 3);
        PumpUntil([&held] { return held.load() && g_bShowingVariantPending == 0; }, std::chrono::seconds(5));
        done = true;
        watcher.join();
        EXPECT_TRUE(held) << "the board did not wait at the first move";
        if (!held || action == navigate) MenuCommand(ID_STOP_ANIMATING_VARIANT);
        ASSERT_TRUE(PumpUntil(finished));
        EXPECT_TRUE(answerer.m_vecUnexpected.empty()) << answerer.m_vecUnexpected.front();
        const TChessboard* shown = problem.GetCurrentChessboard();
        if (action == navigate) {
            // The other problem is shown as it was; the variant stopped at its first move.
            EXPECT_EQ(GetCurrentProblem(), other);
            EXPECT_EQ(g_pCurrentChessboard.load(), other->GetChessboard());
            EXPECT_EQ(shown->m_nTaskPlies - shown->m_nPliesLeft, 1);
            NavigateBetweenProblems(problem.m_nId, true, true, true);
            ASSERT_EQ(GetCurrentProblem(), &problem);
        } else {
            // The whole variant once the hold ended: the rook checks on c8, the knight covers
            // on e8.
            EXPECT_EQ(shown->m_nTaskPlies - shown->m_nPliesLeft, 2);
            EXPECT_EQ(shown->m_arBoard[58], WR);
            EXPECT_EQ(shown->m_arBoard[60], BN);
            EXPECT_EQ(StatusText(), main);
        }

        g_pVariantToAnimate = nullptr;
        problemsToSolve.m_mapProblems.erase(otherId);
        delete other;
        MoveBackAll(true, true);
        problem.m_variants.clear();
        BackupCurrentProblem(false);
    }
}

// A stored move is played only by the piece its text names: after an edit put a rook where
// the variant's queen stood, the rook's move of the same squares is refused.
TEST(Application, StoredMoveOfAPieceNoLongerThereIsRefused)
{
    const struct {
        long language;
        const wchar_t* message;
    } cases[] = {{1, L"Move Qd1-d4 in the stored variant is invalid"},
                 {2, L"хід Qd1-d4 у збереженому варіанті невірно"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3Q4 w - - 0 1", 2);
        g_bForceLock = true;
        g_mapMovedBack.clear();
        AddVariant(problem, L"queen", L"Qd1-d4");
        problem.GetChessboard()->m_arBoard[3] = WR;
        g_lCurrentLanguage = c.language;
        TDialogAnswerer answerer({{c.message, wxID_OK}});
        EXPECT_FALSE(ShowVariant(problem.m_variants.at(L"queen"), false, true));
        g_lCurrentLanguage = 1;
        EXPECT_EQ(answerer.m_nAnswered, 1);
        EXPECT_EQ(g_pCurrentChessboard.load(), problem.GetChessboard());
        EXPECT_EQ(problem.GetChessboard()->m_arBoard[3], WR);
        problem.m_variants.clear();
    }
}

// The variant commands of the save-variant button: "Save variant as..." opens the combo with
// the main-variant name first; Return stores the moves under the typed name; "Remove
// variant..." deletes one after a question. A right press on a move of no variant explains
// that only variant moves take comments.
TEST(Application, VariantCommandsWorkThroughTheVariantsCombo)
{
    TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    g_bForceLock = true;
    g_mapMovedBack.clear();
    problem.m_variants.clear();
    MyCanvas* canvas = g_pMyCanvas;
    Drag({{125, 315}, {125, 200}, {125, 65}});  // Rc3-c8
    Repaint();
    {
        TDialogAnswerer answerer({{L"You can add comments only to moves that belong to a variant (right click on the "
                                   L"icon right to the moves panel to open variants context menu)",
                                   wxID_OK}});
        Click(500, 150, wxMOUSE_BTN_RIGHT);
        EXPECT_EQ(answerer.m_nAnswered, 1);
    }
    MenuCommand(6921);  // Save variant as...
    ASSERT_NE(canvas->m_pVariantsCombo, nullptr);
    EXPECT_EQ(canvas->m_pVariantsCombo->GetString(0), wxString(wszMainVariant[problem_text::Language()]));
    canvas->m_pVariantsCombo->SetValue(" {key} line ");
    PressKey(canvas->m_pVariantsCombo, WXK_RETURN);
    EXPECT_EQ(canvas->m_pVariantsCombo, nullptr);
    ASSERT_EQ(problem.m_variants.count(L"key line"), 1u);
    EXPECT_EQ(problem.m_variants.at(L"key line").m_vecMoves.size(), 1u);
    MenuCommand(6928);  // Remove variant...
    ASSERT_NE(canvas->m_pVariantsCombo, nullptr);
    {
        TDialogAnswerer answerer({{L"Do you really want to delete variant \"key line\"?", wxID_YES}});
        canvas->m_pVariantsCombo->SetValue("key line");
        PressKey(canvas->m_pVariantsCombo, WXK_RETURN);
        EXPECT_EQ(answerer.m_nAnswered, 1);
    }
    EXPECT_TRUE(problem.m_variants.empty());
    MoveBackAll(true, true);
}

// The commands of the canvas's context menus are the main frame's commands: sent to the frame,
// where the menu bar's commands go and where a popup's command comes on to from the canvas,
// each does what its item does.
TEST(Application, TheContextMenusCommandsAreTheMainFramesCommands)
{
    TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    g_bForceLock = true;
    g_mapMovedBack.clear();
    problem.m_variants.clear();
    MyCanvas* canvas = g_pMyCanvas;
    const auto frameCommand = [](int id) {
        wxCommandEvent command(wxEVT_MENU, id);
        g_pMyFrame.load()->GetEventHandler()->ProcessEvent(command);
        Serve(60);
    };
    Drag({{125, 315}, {125, 200}, {125, 65}});  // Rc3-c8
    Repaint();
    const std::wstring main = wszMainVariant[problem_text::Language()];
    frameCommand(6920);  // Save as main variant
    ASSERT_EQ(problem.m_variants.count(main), 1u);
    // The menu finds the variant to rename when it is shown; sent without the menu, the rename
    // command would name the one an earlier menu found, perhaps in variants long removed.
    IsVariantRenameEnabled(&problem);
    for (const auto& [id, mode] : {std::pair{6921, 0}, std::pair{6923, 1}, std::pair{6925, 2}, std::pair{6928, 3},
                                   std::pair{6927, 4}}) {
        SCOPED_TRACE(id);
        frameCommand(id);
        ASSERT_NE(canvas->m_pVariantsCombo, nullptr);
        EXPECT_EQ(g_nVariantsComboMode, mode);
        PressKey(canvas->m_pVariantsCombo, WXK_ESCAPE);
    }
    g_pMoveBeingCommented = &problem.m_variants.at(main).m_vecMoves[0];
    frameCommand(6910);  // Add/edit comment
    ASSERT_NE(canvas->m_pCommentEdit, nullptr);
    PressKey(canvas->m_pCommentEdit, WXK_ESCAPE);
    frameCommand(6902);  // Edit problem description
    EXPECT_TRUE(canvas->m_bDescEditMode);
    PressKey(canvas->m_pDescEdit, WXK_ESCAPE);
    g_sLastLinkRightClicked = "https://www.yacpdb.org/?id=7";
    frameCommand(6901);  // Copy address
    std::string copied;
    EXPECT_TRUE(PumpUntil([&copied] { return GetTextFromClipboard(copied) && copied == "https://www.yacpdb.org/?id=7"; }));
    MoveBackAll(true, true);
    problem.m_variants.clear();
}

// The items of the popup menu that `open` shows on the canvas, each label with its enabled
// state ("-" a separator); the menu is closed by an Escape through the X server.
std::vector<std::pair<wxString, bool>> PopupItems(const std::function<void()>& open)
{
    std::vector<std::pair<wxString, bool>> items;
    MyCanvas* canvas = g_pMyCanvas;
    bool opened = false;
    const auto onOpen = [&](wxMenuEvent& event) {
        if (wxMenu* menu = event.GetMenu(); menu && !opened) {
            for (const wxMenuItem* item : menu->GetMenuItems())
                items.emplace_back(item->IsSeparator() ? wxString("-") : item->GetItemLabel(),
                                   !item->IsSeparator() && item->IsEnabled());
            opened = true;
            canvas->CallAfter([] { wxUIActionSimulator().Char(WXK_ESCAPE); });
        }
        event.Skip();
    };
    canvas->Bind(wxEVT_MENU_OPEN, onOpen);
    open();
    Serve(60);
    canvas->Unbind(wxEVT_MENU_OPEN, onOpen);
    EXPECT_TRUE(opened);
    return items;
}

std::vector<wxString> EnabledLabels(const std::vector<std::pair<wxString, bool>>& items)
{
    std::vector<wxString> labels;
    for (const auto& [label, enabled] : items)
        if (enabled) labels.push_back(label);
    return labels;
}

// The save-variant button's menu enables what the variants and the moves made allow; an open
// variants combo keeps its items for the next command; the branch menu lists the variants through the branch, then, when the menu has room, one item
// per variant under each distinct move.
TEST(Application, VariantAndBranchMenusFollowTheStoredVariants)
{
    TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    g_bForceLock = true;
    g_mapMovedBack.clear();
    problem.m_variants.clear();
    Repaint();
    const auto variantsMenu = [] {
        return PopupItems([] { Click((saveVariantRect.left + saveVariantRect.right) / 2,
                                     (saveVariantRect.top + saveVariantRect.bottom) / 2, wxMOUSE_BTN_RIGHT); });
    };
    const std::vector<std::pair<wxString, bool>> none = variantsMenu();
    ASSERT_EQ(none.size(), 12u);
    EXPECT_EQ(none[0].first, "Save as &main variant");
    EXPECT_EQ(none[2].first, "-");
    EXPECT_EQ(none[11].first, "Remove variant...");
    EXPECT_TRUE(EnabledLabels(none).empty());
    Drag({{125, 315}, {125, 200}, {125, 65}});  // Rc3-c8
    Repaint();
    EXPECT_EQ(EnabledLabels(variantsMenu()), (std::vector<wxString>{"Save as &main variant", "Save variant &as..."}));
    // A second command while the combo is open keeps its items and changes only its action;
    // Return on the untouched text saves under that text.
    MyCanvas* canvas = g_pMyCanvas;
    AddVariant(problem, L"try", L"Bd1-f3");
    MenuCommand(6921);
    ASSERT_NE(canvas->m_pVariantsCombo, nullptr);
    wxComboBox* combo = canvas->m_pVariantsCombo;
    EXPECT_EQ(combo->GetCount(), 2u);
    MenuCommand(6923);
    EXPECT_EQ(canvas->m_pVariantsCombo, combo);
    EXPECT_EQ(combo->GetCount(), 2u);
    EXPECT_EQ(g_nVariantsComboMode, 1);
    PressKey(combo, WXK_ESCAPE);
    MenuCommand(6921);
    ASSERT_NE(canvas->m_pVariantsCombo, nullptr);
    EXPECT_EQ(canvas->m_pVariantsCombo->GetValue(), "Select/enter name");
    PressKey(canvas->m_pVariantsCombo, WXK_RETURN);
    EXPECT_EQ(canvas->m_pVariantsCombo, nullptr);
    EXPECT_EQ(problem.m_variants.count(L"Select/enter name"), 1u);
    problem.m_variants.clear();
    MoveBackAll(true, true);
    AddVariant(problem, wszMainVariant[problem_text::Language()], L"Rc3-c8");
    AddVariant(problem, L"try", L"Bd1-f3");
    Repaint();
    EXPECT_EQ(EnabledLabels(variantsMenu()),
              (std::vector<wxString>{"&Show main variant", "Show variant...", "&Animate main variant (move by move)",
                                     "Animate variant...", "Remove variant..."}));

    // Three variants playing three different first moves.
    problem.m_variants.clear();
    AddVariant(problem, L"a", L"Rc3-c8");
    AddVariant(problem, L"b", L"Bd1-f3");
    AddVariant(problem, L"c", L"Rc3-c7");
    g_setBranchJustClickedAllVariants.clear();
    for (auto& entry : problem.m_variants) g_setBranchJustClickedAllVariants.insert(&entry.second);
    const std::vector<std::pair<wxString, bool>> three = PopupItems([canvas] { canvas->OnBranchRightClicked(wxPoint(500, 150), 0); });
    std::vector<wxString> labels;
    for (const auto& item : three) labels.push_back(item.first);
    EXPECT_EQ(labels, (std::vector<wxString>{"Variant a (1. Rc3-c8 etc.)", "Variant b (1. Bd1-f3 etc.)",
                                             "Variant c (1. Rc3-c7 etc.)", "-", "1. Rc3-c8 (a)", "1. Bd1-f3 (b)",
                                             "1. Rc3-c7 (c)"}));
    EXPECT_EQ(g_vecBranchesContextMenu, (std::vector<std::wstring>{L"a", L"b", L"c", L"a", L"b", L"c"}));
    EXPECT_EQ(g_vecBranchesContextMenuMoves, (std::vector<std::string>{"", "", "", "1. Rc3-c8", "1. Bd1-f3", "1. Rc3-c7"}));

    // Black's move of a variant is labelled "1..." with no blank.
    problem.m_variants.clear();
    AddVariant(problem, L"a", L"Rc3-c8 Ng7-e8");
    g_setBranchJustClickedAllVariants = {&problem.m_variants.at(L"a")};
    PopupItems([canvas] { canvas->OnBranchRightClicked(wxPoint(500, 150), 1); });
    EXPECT_EQ(g_vecBranchesContextMenuMoves, (std::vector<std::string>{"", "1...Ng7-e8"}));

    // Sixty variants over forty different moves: no room for the second section (60 + 40 > 98).
    problem.m_variants.clear();
    std::set<std::string> distinct;
    for (int i = 0; i < 60; ++i) {
        // The rook to one of forty squares (a1 to h5), each played by one or two variants.
        const int square = i % 40;
        const std::string move = std::string("Rc3-") + static_cast<char>('a' + square % 8) + static_cast<char>('1' + square / 8);
        AddVariant(problem, L"v" + std::to_wstring(100 + i), string2wstring(move));
        distinct.insert(move);
    }
    ASSERT_EQ(distinct.size(), 40u);
    g_setBranchJustClickedAllVariants.clear();
    for (auto& entry : problem.m_variants) g_setBranchJustClickedAllVariants.insert(&entry.second);
    const std::vector<std::pair<wxString, bool>> sixty = PopupItems([canvas] { canvas->OnBranchRightClicked(wxPoint(500, 150), 0); });
    EXPECT_EQ(sixty.size(), 60u);
    EXPECT_EQ(std::count_if(sixty.begin(), sixty.end(), [](const auto& item) { return item.first == "-"; }), 0);
    EXPECT_EQ(g_vecBranchesContextMenu.size(), 60u);
    problem.m_variants.clear();
    g_setBranchJustClickedAllVariants.clear();
}

// A replay that fails puts every problem's redo list back as it was saved.
TEST(Application, RedoListsAreSavedAndRestoredTogether)
{
    g_mapMovedBack.clear();
    const TMove c8{18, 58, 0, 0};
    const TMove d5{3, 35, 0, 0};
    g_mapMovedBack[1].push_back(TMoveWithDescription(d5, "Bd1-d5"));
    g_mapMovedBack[1].push_back(TMoveWithDescription(c8, "Rc3-c8"));
    g_mapMovedBack[7].push_back(TMoveWithDescription(d5, "Bd1-d5"));
    SaveRedoStatus();
    UpdateRedoStatus(c8, 1);  // the next redo move: only it goes
    EXPECT_EQ(g_mapMovedBack[1].size(), 1u);
    UpdateRedoStatus(c8, 7);  // another move: the whole list goes
    EXPECT_TRUE(g_mapMovedBack[7].empty());
    RestoreRedoStatus();
    ASSERT_EQ(g_mapMovedBack[1].size(), 2u);
    EXPECT_EQ(static_cast<const TMove&>(g_mapMovedBack[1][1]), c8);
    EXPECT_EQ(g_mapMovedBack[7].size(), 1u);
    g_mapMovedBack.clear();
}

TEST(Application, PositionIsSetWithThePaletteAndSaved)
{
    TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    g_bForceLock = true;
    Repaint();
    Click(410, 450);  // the hand: position setting
    ASSERT_FALSE(IsLocked());
    Repaint();
    const std::size_t undo = GetUndoStackSize();
    Click(470, 50);
    EXPECT_EQ(selectedPiece, WQ);
    // The palette's help stays away while its piece goes to the board (it would cover the
    // squares next to the palette and take their click), and comes back once the pointer left.
    MyCanvas* canvas = g_pMyCanvas;
    EXPECT_EQ(canvas->m_pAllPieces->GetToolTip(), nullptr);
    unsigned char* squares = problem.GetChessboard()->m_arBoard;
    Click(325, 55);  // g8
    EXPECT_EQ(squares[62], WQ);
    ASSERT_NE(canvas->m_pAllPieces->GetToolTip(), nullptr);
    EXPECT_EQ(canvas->m_pAllPieces->GetToolTipText().find("In the position setting mode"), 0u);
    Click(325, 55, wxMOUSE_BTN_RIGHT);
    EXPECT_EQ(squares[62], 0);
    Click(470, 50);
    Click(225, 265);  // e4
    EXPECT_EQ(squares[28], WQ);
    Click(225, 265, wxMOUSE_BTN_RIGHT);
    EXPECT_EQ(squares[28], 0);
    EXPECT_EQ(GetUndoStackSize(), undo + 4);
    Click(225, 265);
    EXPECT_EQ(squares[28], WQ);

    const std::string before = ReadText("myChessProblems.cp");
    Repaint();
    ASSERT_TRUE(g_pMyCanvas.load()->m_pSave->IsShown());
    Click(600, 110);
    const std::string after = ReadText("myChessProblems.cp");
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("FEN: 7k/6n1/7K/8/4Q3/2R5/8/3B4\n"), std::string::npos) << after;
    EXPECT_EQ(ReadText("myChessProblems.cp.BAK"), before);
    EXPECT_FALSE(IsDirty());
    Click(410, 450);  // position setting ends
    EXPECT_TRUE(IsLocked());
}

TEST(Application, ThreadsButtonKeepsTheTotalBelowItsLimit)
{
    ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    g_bForceLock = true;
    Repaint();
    const uint64_t threads = g_nThreads;
    const uint8_t levels = g_nOptionMultithreadingLevels;
    g_nOptionMultithreadingLevels = 3;
    g_nThreads = 30;
    Click(574, 106);  // upper half: 31 + 31^2 + 31^3 = 30783 fits
    EXPECT_EQ(g_nThreads, 31u);
    Click(574, 106);  // 32^3 = 32768 does not
    EXPECT_EQ(g_nThreads, 31u);
    Click(574, 129);  // lower half
    EXPECT_EQ(g_nThreads, 30u);
    g_nThreads = threads;
    g_nOptionMultithreadingLevels = levels;
}

TEST(Application, ArrowsStepThroughTheProblemsOfTheFile)
{
    {
        std::ofstream out(g_strAppTestDir + "/three.cp");
        out << "UTF-8\n"
               "1 #2\n{\n\tDescription: first\n\tFEN: 4k3/8/8/8/8/8/8/3QK3\n}\n"
               "2 #3\n{\n\tDescription: second\n\tFEN: 4k3/8/8/8/8/8/8/4K2R\n}\n"
               "3 #4\n{\n\tDescription: third\n\tFEN: 4k3/8/8/8/8/8/8/4KB2\n}\n";
    }
    SetCurrentProblem(0);
    g_pCurrentChessboard = nullptr;
    problemsToSolve.Clear();
    TProblem::ReadProblems(string2wstring(g_strAppTestDir + "/three.cp"), problemsToSolve, g_csProblemsToSolve, false, true);
    ASSERT_EQ(problemsToSolve.m_mapProblems.size(), 3u);
    SetCurrentProblem(1);
    UpdateCurrentChessboard(GetCurrentProblem()->GetChessboard(), false, false);
    BackupCurrentProblem(false);
    g_bForceLock = true;
    Repaint();
    MyCanvas* canvas = g_pMyCanvas;
    EXPECT_EQ(canvas->m_pProbNum->GetLabel(), "1.");

    struct Step {
        int x;
        int id;
        const wchar_t* status;
    };
    const Step steps[] = {{610, 2, L"to the second"}, {610, 3, L"to the third"}, {10, 2, L"back"}, {10, 1, L"first"},
                          {10, 3, L"wrapped"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.id);
        GetProgressInfoToSetAfterNavigate() = step.status;
        Click(step.x, 12);
        ASSERT_NE(GetCurrentProblem(), nullptr);
        EXPECT_EQ(GetCurrentProblem()->m_nId, step.id);
        EXPECT_EQ(StatusText(), step.status);
        Repaint();
        EXPECT_EQ(canvas->m_pProbNum->GetLabel(), wxString::Format("%d.", step.id));
        EXPECT_EQ(g_pCurrentChessboard.load(), GetCurrentProblem()->GetChessboard());
        // Navigation leaves the title alone.
        EXPECT_EQ(g_pMyFrame.load()->GetTitle(), "Tarnwick 9.3");
    }
    // A navigation to the problem shown (a search whose first match it is) shows the text left
    // for it, and leaves nothing for the next navigation.
    GetProgressInfoToSetAfterNavigate() = L"found the shown one";
    NavigateBetweenProblems(3, true, true, false);
    EXPECT_EQ(StatusText(), L"found the shown one");
    EXPECT_TRUE(GetProgressInfoToSetAfterNavigate().empty());
    // Next on the last problem, answered Yes: the new problem shows the text left for the
    // navigation, once. "No" to keeping it takes the arrow back to the last problem.
    TDialogAnswerer answerer({{L"This is the last problem.\nDo you want to create a new one?", wxID_YES},
                              {L"There are changes in the current problem.\nDo you want to save them?", wxID_NO}});
    GetProgressInfoToSetAfterNavigate() = L"to a new one";
    Click(610, 12);
    ASSERT_EQ(GetCurrentProblem()->m_nId, 4);
    EXPECT_EQ(StatusText(), L"to a new one");
    EXPECT_TRUE(GetProgressInfoToSetAfterNavigate().empty());
    // A piece placed on the new problem, which is then thrown away: its undo snapshot goes
    // with it, and the problem shown after it keeps its position.
    AddToUndoStack(GetCurrentProblem()->GetChessboard(), true, nullptr, nullptr);
    GetCurrentProblem()->GetChessboard()->m_arBoard[27] = WQ;
    Click(10, 12);
    ASSERT_EQ(GetCurrentProblem()->m_nId, 3);
    EXPECT_EQ(problemsToSolve.m_mapProblems.size(), 3u);
    EXPECT_EQ(answerer.m_nAnswered, 2);
    EXPECT_TRUE(IsUndoStackEmpty());
    EXPECT_FALSE(IsMenuItemEnabled(ID_UNDO));
    unsigned char before[64];
    std::memcpy(before, GetCurrentProblem()->GetChessboard()->m_arBoard, 64);
    UndoLastChange();
    EXPECT_EQ(std::memcmp(before, GetCurrentProblem()->GetChessboard()->m_arBoard, 64), 0);
    EXPECT_FALSE(IsDirty());
}


// The file's last problem has the largest number a problem can have: a new problem after it
// would get the internal scratch problem's number, which is never shown nor saved, so none is
// added, by Next nor by New problem.
TEST(Application, NoNewProblemAfterTheLargestNumber)
{
    constexpr int kLargest = RESERVED_PROBLEM_ID - 1;
    auto* last = new TProblem(nullptr);
    last->m_nId = kLargest;
    last->SetKings();
    problemsToSolve.m_mapProblems[kLargest] = last;
    SetCurrentProblem(kLargest);
    UpdateCurrentChessboard(last->GetChessboard(), false, false);
    BackupCurrentProblem(false);
    g_bForceLock = true;
    const wxString refused = wxString::Format(
        "No new problem can be added: %d is the largest number a problem can have.", kLargest);
    TDialogAnswerer answerer({{L"This is the last problem.\nDo you want to create a new one?", wxID_YES},
                              {refused, wxID_OK}});
    answerer.m_bCloseUnexpected = true;
    Click(610, 12);
    NavigateToNewProblem(false);
    EXPECT_EQ(answerer.m_nAnswered, 3);
    EXPECT_TRUE(answerer.m_vecUnexpected.empty()) << answerer.m_vecUnexpected[0];
    EXPECT_EQ(GetCurrentProblem(), last);
    EXPECT_EQ(problemsToSolve.m_mapProblems.count(RESERVED_PROBLEM_ID), 0u);
    EXPECT_EQ(problemsToSolve.m_mapProblems.size(), 4u);
    problemsToSolve.m_mapProblems.erase(kLargest);
    delete last;
    SetCurrentProblem(3);
    UpdateCurrentChessboard(GetCurrentProblem()->GetChessboard(), false, false);
    BackupCurrentProblem(false);
}

// A save of a position the file holds already, declined: nothing is written and the save counts
// as done, so a close or a navigation that asked for it goes on, the problem still changed.
TEST(Application, DuplicatePositionDeclinedWritesNothingAndCountsAsDone)
{
    // The open file is three.cp; problem 3 gets the position of problem 1.
    ASSERT_EQ(GetCurrentProblem()->m_nId, 3);
    TProblem* first = problemsToSolve.m_mapProblems[1];
    unsigned char* squares = GetCurrentProblem()->GetChessboard()->m_arBoard;
    unsigned char original[64];
    std::memcpy(original, squares, 64);
    std::memcpy(squares, first->GetChessboard()->m_arBoard, 64);
    ASSERT_TRUE(IsDirty());
    const std::string before = ReadText("three.cp");
    const wxString duplicate = wxString(L"The same position already exists in this file as the following problem:\n") +
                               problemsToSolve.IsProblemUnique(3) + L"\n\nDo you want to save changes anyway?";
    const wxString keep = L"There are changes in the current problem.\nDo you want to save them?";
    TDialogAnswerer answerer({{duplicate, wxID_NO}, {keep, wxID_YES}});
    EXPECT_TRUE(SaveProblems());
    EXPECT_EQ(ReadText("three.cp"), before);
    EXPECT_TRUE(IsDirty());
    // A close or a navigation asking to save goes on, and the changes stay, unsaved.
    EXPECT_EQ(AskIfSaveChanges(false), 0);
    EXPECT_TRUE(IsDirty());
    EXPECT_EQ(answerer.m_nAnswered, 3);
    EXPECT_EQ(ReadText("three.cp"), before);
    // A new problem appended with the save made without a question: the declined save is no
    // error, problem 3 keeps its change unsaved and the new problem follows it.
    answerer.Stop();
    {
        TDialogAnswerer declined({{duplicate, wxID_NO}});
        declined.m_bCloseUnexpected = true;
        NavigateToNewProblem(true);
        EXPECT_EQ(declined.m_nAnswered, 1);
        EXPECT_TRUE(declined.m_vecUnexpected.empty()) << declined.m_vecUnexpected[0];
        ASSERT_EQ(GetCurrentProblem()->m_nId, 4);
        EXPECT_EQ(std::memcmp(squares, first->GetChessboard()->m_arBoard, 64), 0);
        EXPECT_EQ(ReadText("three.cp"), before);
    }
    {
        // The new problem is thrown away again.
        TDialogAnswerer discard({{keep, wxID_NO}});
        NavigateBetweenProblems(3, true, true, true);
        ASSERT_EQ(GetCurrentProblem()->m_nId, 3);
        EXPECT_EQ(problemsToSolve.m_mapProblems.count(4), 0u);
    }
    std::memcpy(squares, original, 64);
    BackupCurrentProblem(false);
}

TEST(Application, PromotionPieceFollowsTheQuarterOfTheDrop)
{
    TProblem& problem = ShowPosition("4k3/1P5P/8/8/8/8/8/K7 w - - 0 1", 2);
    g_bForceLock = true;
    struct Case {
        int x, y;
        unsigned char piece;
    };
    // b8 spans x 50..99 and y 40..89; b7 is square 49, b8 square 57. The board's right edge
    // x = 400 is the left half of h8 (h7 is square 55, h8 square 63).
    const Case cases[] = {{60, 50, WQ}, {90, 50, WR}, {60, 80, WB}, {90, 80, WN}, {400, 45, WQ}, {400, 85, WB},
                          {399, 45, WR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        SCOPED_TRACE(int(c.piece));
        UpdateCurrentChessboard(problem.GetChessboard(), false, false);
        const int from = c.x < 100 ? 49 : 55;
        g_bDragAndDrop = static_cast<signed char>(from);
        EXPECT_TRUE(MakeMoveMadeByUser(static_cast<unsigned short>(c.x), static_cast<unsigned short>(c.y)));
        EXPECT_EQ(g_pCurrentChessboard.load()->m_arBoard[from + 8], c.piece);
    }
    g_bDragAndDrop = -1;
    UpdateCurrentChessboard(problem.GetChessboard(), false, false);
}

// What the status bar says after a White move made by hand.
TEST(Application, StatusAfterAWhiteMoveNamesStalemateThreatsAndBlacksAnswers)
{
    struct Case {
        const char* fen;
        int moves;
        unsigned char from, to;
        const wchar_t* status;
        long language = 1;
    };
    const Case cases[] = {
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", 2, 2, 50, L"Stalemate"},                          // Qc1-c7
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", 1, 2, 7, L"Last move, no mate. Defence: Ka8-b8"},  // Qc1-h1+
        {"k7/8/1K6/8/3n4/8/8/2Q5 w - - 0 1", 1, 2, 7,
         L"Last move, no mate. Defences: Ka8-b8, Nd4-c6, Nd4-f3"},
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", 1, 2, 7, L"Ostatni ruch, brak mata. Obrona: Ka8-b8", 0},
        {"k7/8/1K6/8/3n4/8/8/2Q5 w - - 0 1", 1, 2, 7,
         L"Ostatni ruch, brak mata. Obrony: Ka8-b8, Nd4-c6, Nd4-f3", 0},
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", 1, 2, 7, L"Останній хід, без мату. Оборони: Ka8-b8", 2},
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", 1, 2, 20, L"Last move, no mate. "},  // Qc1-e3, no check
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", 1, 2, 58, L""},                       // Qc1-c8 mates
        // A quiet move with plies left names the mate it threatens.
        {"7k/6pp/8/8/8/8/8/R5K1 w - - 0 1", 2, 0, 8, L"threat: Ra2-a8 (#1)"},   // Ra1-a2
        {"7k/6pp/8/8/8/8/8/R5K1 w - - 0 1", 3, 0, 8, L"threat: Ra2-a8 (#1)"},
        {"7k/8/8/8/8/8/8/R5K1 w - - 0 1", 2, 0, 8, L""},                         // no threat
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ShowPosition(c.fen, c.moves);
        g_bDragAndDrop = static_cast<signed char>(c.from);
        g_lCurrentLanguage = c.language;
        MakeMoveMadeByUser(static_cast<unsigned short>((c.to & 7) * 50 + 25),
                           static_cast<unsigned short>(440 - (c.to >> 3) * 50 - 25));
        g_lCurrentLanguage = 1;
        g_bDragAndDrop = -1;
        ASSERT_NE(g_pCurrentChessboard.load()->m_arBoard[c.to], 0);
        EXPECT_EQ(StatusText(), c.status);
    }
    MoveBackAll(true, true);
}

// Redo shows the text of the move it makes, as a move made by hand after White's move; after
// Black's move it shows nothing, although a move made by hand there names White's mate.
TEST(Application, RedoOfABlacksMoveShowsNoText)
{
    ShowPosition("k7/8/1K6/8/8/8/8/7R w - - 0 1", 2);
    const struct {
        signed char from;
        unsigned char to;
    } moves[] = {{7, 15}, {56, 57}};  // Rh1-h2 Ka8-b8, then Rh2-h8 mates
    for (const auto& move : moves) {
        g_bDragAndDrop = move.from;
        MakeMoveMadeByUser(static_cast<unsigned short>((move.to & 7) * 50 + 25),
                           static_cast<unsigned short>(440 - (move.to >> 3) * 50 - 25));
    }
    g_bDragAndDrop = -1;
    ASSERT_EQ(g_pCurrentChessboard.load()->m_arBoard[57], BK);
    ASSERT_FALSE(StatusText().empty());
    ASSERT_EQ(MoveBackAll(false, true), 2);
    ASSERT_TRUE(RedoMove(false, true));
    ASSERT_TRUE(RedoMove(false, true));
    EXPECT_EQ(g_pCurrentChessboard.load()->m_arBoard[57], BK);
    EXPECT_EQ(StatusText(), L"");
    MoveBackAll(true, true);
}

// The marks of the moves panel after a White move: mate and stalemate only at the end of the line.
TEST(Application, MovesPanelMarksMateAndStalemateAtTheEndOfTheLine)
{
    struct Case {
        const char* fen;
        unsigned char from, to;
        const char* last;
        const char* inside;
    };
    const Case cases[] = {
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", 2, 50, "=", ""},      // Qc1-c7 stalemates
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", 2, 58, "x", "+"},     // Qc1-c8 mates
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", 2, 7, "+", "+"},      // Qc1-h1 checks
        {"k7/8/1K6/8/8/8/8/2Q5 w - - 0 1", 2, 20, "", ""},       // Qc1-e3
        {"k7/8/8/8/B7/8/8/R6K w - - 0 1", 24, 42, "++", "++"},  // Ba4-c6 checks and uncovers the rook
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        ShowPosition(c.fen, 2);
        g_bDragAndDrop = static_cast<signed char>(c.from);
        MakeMoveMadeByUser(static_cast<unsigned short>((c.to & 7) * 50 + 25),
                           static_cast<unsigned short>(440 - (c.to >> 3) * 50 - 25));
        g_bDragAndDrop = -1;
        const TChessboard* node = g_pCurrentChessboard.load();
        ASSERT_EQ(node->m_lastMove.to, c.to);
        EXPECT_EQ(MovesPanelMarks(*node, true), c.last);
        EXPECT_EQ(MovesPanelMarks(*node, false), c.inside);
    }
    MoveBackAll(true, true);
}

TEST(Application, MovesPanelCellTakesTheBoardToItsMove)
{
    TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 3);
    g_bForceLock = true;
    g_mapMovedBack.clear();
    Repaint();
    // Rc3-c7, then Black's knight g7-e6: two cells of the first row.
    Drag({{125, 315}, {125, 115}});
    Drag({{325, 115}, {225, 165}});
    ASSERT_EQ(g_pCurrentChessboard.load()->m_nPliesLeft, 3);
    Repaint();
    EXPECT_EQ(g_nMovesPanelLastRowFilled, 0);
    EXPECT_EQ(g_nMovesPanelLastColumnFilled, 1);
    Click(500, 150);  // White's move
    EXPECT_EQ(g_pCurrentChessboard.load()->m_nPliesLeft, 4);
    EXPECT_EQ(g_mapMovedBack[problem.m_nId].size(), 1u);
    Repaint();
    Click(580, 150);  // the taken-back move, shown after it
    EXPECT_EQ(g_pCurrentChessboard.load()->m_nPliesLeft, 3);
    MoveBackAll(true, true);
}

// --- The clipboard ---

// Puts the text on the clipboard and pastes it with the menu command.
void PasteText(const std::string& text, int command = ID_PASTE)
{
    CopyTextToClipboard(text);
    std::string now;
    ASSERT_TRUE(PumpUntil([&] { return GetTextFromClipboard(now) && now == text; }));
    PostCommand(command);
    Serve(150);
}

std::string ShownPlacement()
{
    return g_pCurrentChessboard.load()->GetFENCode(true);
}

// Each reading of a paste in its turn: a FEN code, the placement without slashes, a move list
// from the shown position, a problem text with its number, and problem descriptions from a
// problem database (the PDB's export and the line form with an id, author, year, award, "#n"
// and a FEN).
TEST(Application, PasteReadsPositionsMovesProblemTextsAndDatabaseTexts)
{
    TProblem& problem = ShowPosition("4k3/8/4K3/8/8/8/8/R7 w - - 0 1", 2);
    g_bForceLock = true;
    MoveBackAll(true, true);
    TDialogAnswerer unexpected({{"*", wxID_OK}});

    PasteText("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1");
    EXPECT_EQ(ShownPlacement(), "7k/6n1/7K/8/8/2R5/8/3B4");
    EXPECT_EQ(g_pCurrentChessboard.load(), problem.GetChessboard());

    PasteText("k782K588887R");
    EXPECT_EQ(ShownPlacement(), "k7/8/2K5/8/8/8/8/7R");

    problem.SetStipulationPlies(5);
    problem.GetChessboard()->m_nPliesLeft = problem.GetChessboard()->m_nTaskPlies = 5;
    UpdateCurrentChessboard(problem.GetChessboard(), false, false);
    PasteText("1. Kc6-b6 Ka8-b8 2. Rh1-h8");
    EXPECT_EQ(ShownPlacement(), "1k5R/8/1K6/8/8/8/8/8");
    EXPECT_EQ(g_pCurrentChessboard.load()->m_nPliesLeft, 2);
    EXPECT_EQ(MovesMadeAsString(false, nullptr), "1. Kc6-b6 Ka8-b8 2. Rh1-h8x ");
    EXPECT_EQ(MovesMadeAsString(true, nullptr), "1. Kb6 Kb8 2. Rh8x ");
    MoveBackAll(true, true);

    PasteText("17 #2\n//#TAGS\n//#2nd prize\n{  Description: Pasted\n  FEN: 7k/6n1/7K/8/8/2R5/8/3B4\n}");
    EXPECT_EQ(ShownPlacement(), "7k/6n1/7K/8/8/2R5/8/3B4");
    EXPECT_EQ(problem.m_wstrDescription, L"Pasted");
    EXPECT_EQ(problem.m_setKeywords, std::set<std::wstring>{L"2nd prize"});

    PasteText("% PDB-ID: P1234567\n%\\fen{k7/8/2K5/8/8/8/8/7R}\n\\author{Kowalski, Jan; Nowak, Anna}\n"
              "\\year{1950}\n\\award{1. Preis}\n\\stip{\\#3}\n");
    EXPECT_EQ(ShownPlacement(), "k7/8/2K5/8/8/8/8/7R");
    EXPECT_EQ(problem.m_wstrDescription, L"Jan Kowalski, Anna Nowak, 1950, P1234567");
    EXPECT_EQ(problem.m_setKeywords, std::set<std::wstring>{L"1st prize"});
    EXPECT_EQ(problem.m_nHalfMoves, 5);

    PasteText("123456\nJan Kowalski\nDie Schwalbe 1961\n2nd Prize\n#2\nFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n");
    EXPECT_EQ(ShownPlacement(), "7k/6n1/7K/8/8/2R5/8/3B4");
    EXPECT_EQ(problem.m_wstrDescription, L"Jan Kowalski, 1961, Y123456");
    EXPECT_EQ(problem.m_setKeywords, std::set<std::wstring>{L"2nd prize"});
    EXPECT_EQ(problem.m_nHalfMoves, 3);
    for (const wxString& message : unexpected.m_vecMessages) ADD_FAILURE() << message;
}

// Kh6 Rc3 Bd1 against Kh8 Ng7 in the given number of moves, described "Kept", with 1. Rc3-c8+
// made on the board and the undo stack empty: what a paste that changes nothing leaves.
TProblem& ShowPositionWithACheckMade(int moves)
{
    TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", moves);
    g_bForceLock = true;
    MoveBackAll(true, true);
    ClearUndoStack();
    problem.SetDescription(L"Kept");
    EXPECT_TRUE(MakeMoveOnShownBoard(TMove{18, 58, 0, 0}, true));
    return problem;
}

// A text that no reading understands changes nothing: the box says "Operation failed", the
// undo entry of the paste is popped and the board keeps the moves made. Nothing in a pasted
// problem text names a file that is then read: its pinned register line is not taken.
TEST(Application, APasteThatCannotBeReadChangesNothing)
{
    TProblem& problem = ShowPositionWithACheckMade(2);
    ASSERT_FALSE(HasFailure());
    const TChessboard* before = g_pCurrentChessboard.load();
    // Unknown words, an illegal move, a placement cut short, one without slashes with a rank of
    // nine squares, a broken problem text, blanks (a text, which no reading takes).
    for (const char* text : {"hello world", "1. Ke1-e2", "rnbqkbnr/pppppppp/8/8", "k7p2K5888887R", "#x {", " \t "}) {
        SCOPED_TRACE(text);
        TDialogAnswerer answerer({{"Operation failed:\n*", wxID_OK}});
        PasteText(text);
        ASSERT_TRUE(PumpUntil([&answerer] { return answerer.m_nAnswered == 1; }));
        Serve(50);
        EXPECT_EQ(answerer.m_vecStyles[0] & wxICON_MASK, wxICON_EXCLAMATION);
        EXPECT_EQ(GetUndoStackSize(), 0u);
        EXPECT_EQ(ShownPlacement(), "2R4k/6n1/7K/8/8/8/8/3B4");
        EXPECT_EQ(MovesMadeAsString(false, nullptr), "1. Rc3-c8+ ");
        EXPECT_EQ(problem.m_wstrDescription, L"Kept");
    }
    (void)before;
    MoveBackAll(true, true);
    // Only a move list that was tried adds its error: marks alone pasted after a list that
    // failed add none.
    ShowPosition("7k/8/8/8/8/8/8/7K w - - 0 1", 1);
    for (const auto& [text, moveError] : {std::pair{"1. Kh1-g1 Kh8-g8", true}, std::pair{"!!", false}}) {
        SCOPED_TRACE(text);
        TDialogAnswerer answerer({{"Operation failed:\n*", wxID_OK}});
        PasteText(text);
        ASSERT_TRUE(PumpUntil([&answerer] { return answerer.m_nAnswered == 1; }));
        EXPECT_EQ(answerer.m_vecMessages[0].Contains(" or Stipulation too low to make all the moves"), moveError)
            << answerer.m_vecMessages[0];
        EXPECT_EQ(answerer.m_vecMessages[0].Contains(" or "), moveError) << answerer.m_vecMessages[0];
    }

    PasteText("#2\n//@tmpreg=100,pasted.tmpReg\n{  Description: Pinned\n  FEN: 7k/6n1/7K/8/8/2R5/8/3B4\n}");
    EXPECT_EQ(problem.m_wstrDescription, L"Pinned");
    EXPECT_TRUE(problem.m_wstrPinnedTmpReg.empty());
}

// A problem description from which no position is read (its pieces given in a form the reader
// does not take) changes nothing, neither the board with its moves nor the description nor
// the stipulation, and the paste fails with the box of a text that no reading takes, which
// gives the problem text's error; the same problem as a YACPDB entry, whose piece lists the
// reader takes, is read whole. A text of known tags, one of them ending in a number as a
// database id does, still offers the tags.
TEST(Application, APastedDescriptionWithoutAPositionChangesNothing)
{
    TProblem& problem = ShowPositionWithACheckMade(3);
    ASSERT_FALSE(HasFailure());
    for (const char* text : {"Samuel Loyd\nChess Monthly 1858\nWhite: Kh6 Rc3 Bd1\nBlack: Kh8 Ng7\n#2\n",
                             "123456\nJan Kowalski\nDie Schwalbe 1961\n#2\n"}) {
        SCOPED_TRACE(text);
        UpdateProgressInfo(L"");
        TDialogAnswerer answerer({{"*", wxID_OK}});
        PasteText(text);
        ASSERT_TRUE(PumpUntil([&answerer] { return answerer.m_nAnswered == 1; }));
        Serve(100);
        EXPECT_EQ(answerer.m_vecMessages[0].utf8_string(),
                  "Operation failed:\nInvalid chessboard definition");
        EXPECT_EQ(answerer.m_vecStyles[0] & wxICON_MASK, wxICON_EXCLAMATION);
        EXPECT_EQ(GetUndoStackSize(), 0u);
        EXPECT_EQ(ShownPlacement(), "2R4k/6n1/7K/8/8/8/8/3B4");
        EXPECT_EQ(MovesMadeAsString(false, nullptr), "1. Rc3-c8+ ");
        EXPECT_EQ(problem.m_wstrDescription, L"Kept");
        EXPECT_EQ(problem.m_nHalfMoves, 5);
    }
    MoveBackAll(true, true);

    auto unexpected = std::make_unique<TDialogAnswerer>(std::map<wxString, int>{{"*", wxID_OK}});
    PasteText("---\nauthors:\n  - Loyd, Samuel\nsource:\n  name: Chess Monthly\n  date: 1858\nalgebraic:\n"
              "  white: [Kh6, Rc3, Bd1]\n  black: [Kh8, Ng7]\nstipulation: \"#2\"\n");
    EXPECT_EQ(ShownPlacement(), "7k/6n1/7K/8/8/2R5/8/3B4");
    EXPECT_EQ(problem.m_wstrDescription, L"Samuel Loyd, 1858");
    EXPECT_EQ(problem.m_nHalfMoves, 3);
    for (const wxString& message : unexpected->m_vecMessages) ADD_FAILURE() << message;
    unexpected.reset();

    const std::set<std::wstring> known = g_setKeywords;
    g_setKeywords.insert({L"miniature", L"Tourney 1999"});
    problem.m_setKeywords.clear();
    {
        TDialogAnswerer answerer({{"Do you want to add tags/labels 'Tourney 1999, miniature' ?", wxID_OK}});
        PasteText("miniature, Tourney 1999");
        ASSERT_TRUE(PumpUntil([&answerer] { return answerer.m_nAnswered == 1; }));
        Serve(50);
    }
    EXPECT_EQ(problem.m_setKeywords, (std::set<std::wstring>{L"miniature", L"Tourney 1999"}));
    EXPECT_EQ(problem.m_wstrDescription, L"Samuel Loyd, 1858");
    g_setKeywords = known;
    problem.m_setKeywords.clear();
}

// Copy gives the problem text of the system's own form, and pasting it back into a new
// problem gives the same problem.
TEST(Application, CopyGivesTheProblemTextAndPastingItBackGivesTheSameProblem)
{
    TProblem& problem = ShowPositionWithTwoVariants();
    problem.SetDescription(L"Round trip");
    problem.m_setKeywords = {L"2nd prize"};
    PostCommand(ID_COPY);
    std::string copied;
    const std::string expected = std::to_string(problem.m_nId) +
                                 " #2\n//#TAGS\n//#2nd prize\n//!VARIANTS\n//!{Main variant} Rc3-c8[the key]\n"
                                 "//!{try} Bd1-f3\n//!ENDVARIANTS\n{  Description: Round trip\n  FEN: "
                                 "7k/6n1/7K/8/8/2R5/8/3B4\n}";
    ASSERT_TRUE(PumpUntil([&] { return GetTextFromClipboard(copied) && copied.find("Round trip") != std::string::npos; }));
    EXPECT_EQ(copied, expected);
    const TVariants variants = problem.m_variants;

    ShowPosition("4k3/8/4K3/8/8/8/8/R7 w - - 0 1", 3);
    problem.m_variants.clear();
    problem.m_setKeywords.clear();
    problem.SetDescription(L"");
    PasteText(copied);
    EXPECT_EQ(ShownPlacement(), "7k/6n1/7K/8/8/2R5/8/3B4");
    EXPECT_EQ(problem.m_nHalfMoves, 3);
    EXPECT_EQ(problem.m_wstrDescription, L"Round trip");
    EXPECT_EQ(problem.m_setKeywords, std::set<std::wstring>{L"2nd prize"});
    EXPECT_TRUE(problem.m_variants == variants);
    // The FEN commands copy the placement and the whole code.
    PostCommand(ID_COPY_FEN);
    EXPECT_TRUE(PumpUntil([&] { return GetTextFromClipboard(copied) && copied == "7k/6n1/7K/8/8/2R5/8/3B4"; }));
    PostCommand(ID_COPY_FULL_FEN);
    EXPECT_TRUE(PumpUntil([&] { return GetTextFromClipboard(copied) && copied == "7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1"; }))
        << copied;
}

// The line of play that a search thread hands to the clipboard on request is the moves text
// of the line as the moves panel writes it: numbered, with the en-passant capture and the check.
TEST(Application, LineOfPlayFromASearchThreadGoesToTheClipboard)
{
    ASSERT_NE(g_pfnCopyMoveLineToClipboard, nullptr) << "the window installs the hook";
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "8/3pk3/8/4P3/8/8/8/K7 w - - 0 1", 3));
    TChessboard* node = problem.GetChessboard();
    node->PrepareFindMate(5, true, nullptr);
    TChessboard slots[3];
    const char* moves[] = {"a1-a2", "d7-d5", "e5-d6"};
    for (int i = 0; i < 3; ++i) {
        node = node->MakeChildCopy(slots[i]);
        TMove move;
        move.FromString(moves[i], i % 2 == 0);
        const bool made = i % 2 == 0 ? node->MakeWhiteMove<1, false, false>(move)
                                     : node->MakeBlackMove<1, false, false>(move, false) == 1;
        ASSERT_TRUE(made) << moves[i];
    }
    CopyTextToClipboard(std::string("nothing yet"));
    std::thread([node] { g_pfnCopyMoveLineToClipboard(*node); }).join();
    std::string copied;
    EXPECT_TRUE(PumpUntil([&] { return GetTextFromClipboard(copied) && copied != "nothing yet"; }));
    EXPECT_EQ(copied, "1. Ka1-a2 d7-d5 2. e5:d6+ ");
}

// "Copy variants" over a stored variant whose move text is no UTF-8 (the last one written):
// the variants written before it are copied, and the board shows the move made before the
// command again.
TEST(Application, CopyVariantsKeepsWhatItWroteAndTheMovesMade)
{
    TProblem& problem = ShowPositionWithTwoVariants();
    TDialogAnswerer answerer({{L"Do you want to include comments?", wxID_NO}});
    const std::wstring whole = GetVariantsAsString(&problem, 0, false);
    ASSERT_NE(whole.find(L"Bd1-f3"), std::wstring::npos) << wxString(whole);
    TVariant broken(L"zz broken");
    broken.m_vecMoves.push_back(problem.m_variants.at(L"try").m_vecMoves[0]);
    broken.m_vecMoves[0].to = 12;  // Bd1-e2, a move of its own
    broken.m_vecMoves[0].m_strDescription = "\xff";
    problem.m_variants[broken.m_wstrName] = broken;
    Drag({{125, 315}, {125, 190}, {125, 65}});  // Rc3-c8
    ASSERT_EQ(g_pCurrentChessboard.load()->m_arBoard[58], WR);
    CopyTextToClipboard(std::string("nothing yet"));
    PostCommand(ID_COPY_VARIANTS_FULL);
    std::string copied;
    ASSERT_TRUE(PumpUntil([&] { return GetTextFromClipboard(copied) && copied != "nothing yet"; })) << copied;
    EXPECT_EQ(string2wstring(copied), whole);
    EXPECT_EQ(g_pCurrentChessboard.load()->m_arBoard[58], WR);
    EXPECT_NE(g_pCurrentChessboard.load(), problem.GetChessboard());
    EXPECT_EQ(answerer.m_nAnswered, 1);
    MoveBackAll(true, true);
    problem.m_variants.erase(broken.m_wstrName);
}

// --- The precalculated data ---

// Answers every message box with OK while a command runs and returns the messages shown.
std::vector<wxString> MessagesOfCommand(int id, std::size_t expected = 1)
{
    TDialogAnswerer answerer({{"*", wxID_OK}});
    PostCommand(id);
    EXPECT_TRUE(PumpUntil([&] { return answerer.m_vecMessages.size() >= expected; })) << id;
    Serve(30);
    return answerer.m_vecMessages;
}

// The register of king and rook against king (generated by the position-details test): the
// status text after a position is set, the information, step and paste-by-index commands,
// the walk through the longest mates, which for this ending are mates in 16, and the
// position-id command.
TEST(Application, RegisterCommandsTellAndWalkThePositionsOfTheType)
{
    TProblem& problem = ShowPosition("7R/8/8/8/8/8/k1K5/8 w - - 0 1", 4);
    g_bForceLock = true;
    MoveBackAll(true, true);
    TChessboard* board = problem.GetChessboard();
    BoardInfo2ProgressInfo(board);
    EXPECT_EQ(StatusText(), L"2+1  DB: #1");
    for (int id : {ID_DISPLAY_GLOBAL_REG_STATUS, ID_SHOW_NEXT_MAX_HASH_N, ID_DISPLAY_INFO_FROM_GLOB_REG,
                   ID_PASTE_POS_INDEX, ID_NEXT_PRECALC_POS, ID_PREVIOUS_PRECALC_POS})
        EXPECT_TRUE(IsMenuItemEnabled(id)) << id;

    PostCommand(ID_DISPLAY_INFO_FROM_GLOB_REG);
    Serve(50);
    const std::wstring info = StatusText();
    const std::wstring prefix = L"#1 (index of this position: ";
    ASSERT_EQ(info.rfind(prefix, 0), 0u) << wxString(info);
    const std::string index = wstring2string(info.substr(prefix.size(), info.size() - prefix.size() - 1));
    const std::string start = ShownPlacement();

    // A step forward leaves the position, a step back returns to it (its index holds it: the
    // white king stands in the corner triangle, so the position is its own folded image), and
    // the index pasted surrounded by blanks sets it again.
    PostCommand(ID_NEXT_PRECALC_POS);
    Serve(50);
    EXPECT_NE(ShownPlacement(), start);
    EXPECT_NE(StatusText().find(L"(index of this position: "), std::wstring::npos);
    PostCommand(ID_PREVIOUS_PRECALC_POS);
    Serve(50);
    EXPECT_EQ(ShownPlacement(), start);
    PostCommand(ID_NEXT_PRECALC_POS);
    Serve(50);
    PasteText("  " + index + " ", ID_PASTE_POS_INDEX);
    EXPECT_EQ(ShownPlacement(), start);
    for (const std::string& text : {index + "a", std::string("   "), std::string("18446744073709551616")}) {
        SCOPED_TRACE(text);
        CopyTextToClipboard(text);
        std::string now;
        ASSERT_TRUE(PumpUntil([&] { return GetTextFromClipboard(now) && now == text; }));
        EXPECT_EQ(MessagesOfCommand(ID_PASTE_POS_INDEX),
                  std::vector<wxString>{"Expected an integer number (position index)"});
        EXPECT_EQ(ShownPlacement(), start);
    }

    // The registers in memory, one line each.
    const std::vector<wxString> status = MessagesOfCommand(ID_DISPLAY_GLOBAL_REG_STATUS);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_TRUE(status[0].StartsWith("Current size of global register in memory: ")) << status[0];
    EXPECT_TRUE(status[0].Contains(" MB\n\nDetails:\n")) << status[0];
    // The register of this test, given back after each command: its last access, in seconds.
    EXPECT_TRUE(std::regex_search(status[0].ToStdString(), std::regex("\n\\S+ [0-9]+ MB LastAccess [0-9]+ sec\\(s\\)\\. ago\n")))
        << status[0];

    // The longest mates: forward twice, back once; the position number follows.
    PostCommand(ID_SHOW_NEXT_MAX_HASH_N);
    Serve(200);
    EXPECT_EQ(StatusText().rfind(L"#16 (1/", 0), 0u) << wxString(StatusText());
    const TChessboard* shown = g_pCurrentChessboard.load();
    EXPECT_EQ(shown, problem.GetChessboard());
    PostCommand(ID_SHOW_NEXT_MAX_HASH_N);
    Serve(50);
    EXPECT_EQ(StatusText().rfind(L"#16 (2/", 0), 0u) << wxString(StatusText());
    const std::string second = ShownPlacement();
    PostCommand(ID_SHOW_PREV_MAX_HASH_N);
    Serve(50);
    EXPECT_EQ(StatusText().rfind(L"#16 (1/", 0), 0u) << wxString(StatusText());
    EXPECT_NE(ShownPlacement(), second);
    BoardInfo2ProgressInfo(g_pCurrentChessboard.load());
    EXPECT_EQ(StatusText(), L"2+1  DB: #16");
    // Forward to the last of them: then the walk asks whether to start again; No keeps the
    // last position, Yes starts from the first one.
    const std::wstring question = L"No more such positions. Restart search from beginning?";
    std::wstring last;
    {
        TDialogAnswerer answerer({{question, wxID_NO}});
        for (int i = 0; i < 3000 && answerer.m_nAnswered == 0; ++i) {
            last = StatusText();
            g_pMyFrame.load()->OnShowNextMaxHashN(false);
        }
        ASSERT_EQ(answerer.m_nAnswered, 1);
    }
    EXPECT_EQ(StatusText(), last);
    const std::size_t slash = last.find(L'/');
    ASSERT_NE(slash, std::wstring::npos);
    EXPECT_EQ(last.substr(5, slash - 5), last.substr(slash + 1, last.size() - slash - 2)) << wxString(last);
    {
        TDialogAnswerer answerer({{question, wxID_YES}});
        g_pMyFrame.load()->OnShowNextMaxHashN(false);
        EXPECT_EQ(answerer.m_nAnswered, 1);
    }
    EXPECT_EQ(StatusText().rfind(L"#16 (1/", 0), 0u) << wxString(StatusText());

    // After a move: Black to move, and no longer the starting position.
    ShowPosition("7R/8/8/8/8/8/k1K5/8 w - - 0 1", 4);
    MoveBackAll(true, true);
    TryMakeMovesOnProgramBoard("1. Rh8-h7");
    ASSERT_FALSE(g_pCurrentChessboard.load()->IsWhiteToMove());
    EXPECT_EQ(MessagesOfCommand(ID_DISPLAY_INFO_FROM_GLOB_REG),
              std::vector<wxString>{"No information about positions before Black's move"});
    // A step shows the step's message, then the information command's.
    EXPECT_EQ(MessagesOfCommand(ID_NEXT_PRECALC_POS, 2),
              (std::vector<wxString>{"No info about positions before Black's move",
                                     "No information about positions before Black's move"}));
    EXPECT_EQ(MessagesOfCommand(ID_SHOW_NEXT_MAX_HASH_N),
              std::vector<wxString>{"This functionality is available only at the starting position of a problem."});
    MoveBackAll(true, true);

    // A type without a register.
    ShowPosition("6k1/8/6K1/8/8/8/8/Q7 w - - 0 1", 4);
    MoveBackAll(true, true);
    EXPECT_EQ(MessagesOfCommand(ID_DISPLAY_INFO_FROM_GLOB_REG),
              std::vector<wxString>{"No information about positions of this type"});
    EXPECT_EQ(MessagesOfCommand(ID_NEXT_PRECALC_POS, 2),
              (std::vector<wxString>{"No info on positions of this type", "No information about positions of this type"}));
    BoardInfo2ProgressInfo(problem.GetChessboard());
    EXPECT_EQ(StatusText(), L"2+1");
    // The messages follow the window's language.
    const std::pair<int64_t, const wchar_t*> languages[] = {{0, L"Brak informacji o pozycjach tego typu"},
                                                            {2, L"Інформації про цей вид позиції немає"}};
    for (const auto& [language, text] : languages) {
        g_lCurrentLanguage = language;
        EXPECT_EQ(MessagesOfCommand(ID_DISPLAY_INFO_FROM_GLOB_REG), std::vector<wxString>{wxString(text)});
    }
    g_lCurrentLanguage = 1;

    // The position's id: shown and copied, with its file-name form and the FEN placement.
    for (const auto& [language, label] : {std::pair<int64_t, std::string>{1, "as a unique file name"},
                                          std::pair<int64_t, std::string>{0, "jako unikalna nazwa pliku"}}) {
        g_lCurrentLanguage = language;
        const std::vector<wxString> id = MessagesOfCommand(ID_DISPLAY_POSITION_ID);
        ASSERT_EQ(id.size(), 1u);
        const std::string text = id[0].ToStdString(wxConvUTF8);
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(text, parts, std::regex(" Id: (\\S+)\n Id \\(" + label + "\\): (\\S+)\\.(\\S+)\n FEN code: "
                                                                  "6k1/8/6K1/8/8/8/8/Q7")))
            << text;
        EXPECT_EQ(parts[1].str(), parts[2].str());
        std::string copied;
        EXPECT_TRUE(PumpUntil([&] { return GetTextFromClipboard(copied) && copied == text; })) << copied;
    }
    g_lCurrentLanguage = 1;
}

// The moves made become the main variant by the menu command; saving writes the variants
// block with the main variant under its English name, while in memory it carries the name of
// the window's language.
TEST(Application, MainVariantIsSavedInTheFileAndNamedInTheWindowsLanguage)
{
    for (int64_t language : {1, 0}) {
        SCOPED_TRACE(language);
        g_lCurrentLanguage = language;
        TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
        g_bForceLock = true;
        MoveBackAll(true, true);
        problem.m_variants.clear();
        ASSERT_TRUE(MakeMoveOnShownBoard(TMove{18, 58, 0, 0}, true));
        UpdateMenuVisibility();
        Serve(50);
        ASSERT_TRUE(IsMenuItemEnabled(ID_SAVE_AS_MAIN_VARIANT));
        PostCommand(ID_SAVE_AS_MAIN_VARIANT);
        Serve(100);
        ASSERT_EQ(problem.m_variants.size(), 1u);
        EXPECT_EQ(problem.m_variants.begin()->first, language == 0 ? L"Wariant główny" : L"Main variant");
        EXPECT_TRUE(IsMenuItemEnabled(ID_SHOW_MAIN_VARIANT_MENU));
        MoveBackAll(true, true);
        TDialogAnswerer answerer({{"*", wxID_YES}});
        PostCommand(ID_FILE_SAVE);
        ASSERT_TRUE(PumpUntil([] { return !IsDirty(); }));
        std::ifstream in(wstring2string(problemsToSolve.m_wstrFileName));
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string file = bytes.str();
        const std::size_t block = file.find("//!VARIANTS\n//!{Main variant} Rc3-c8");
        ASSERT_NE(block, std::string::npos) << file;
        EXPECT_NE(file.find("\n//!ENDVARIANTS\n", block), std::string::npos);
        EXPECT_EQ(file.find("Wariant"), std::string::npos);
    }
    g_lCurrentLanguage = 1;
}

// The whole starting position is shifted, rotated or swapped from the Position menu, with an
// undo entry; after moves the user confirms, and while a job runs the position stays.
TEST(Application, PositionCommandsChangeTheStartingPositionWithUndo)
{
    TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    g_bForceLock = true;
    MoveBackAll(true, true);
    ClearUndoStack();
    PostCommand(ID_SHIFT_POS_LEFT);
    Serve(50);
    EXPECT_EQ(ShownPlacement(), "6k1/5n2/6K1/8/8/1R6/8/2B5");
    PostCommand(ID_SHIFT_POS_LEFT);
    Serve(50);
    EXPECT_EQ(ShownPlacement(), "5k2/4n3/5K2/8/8/R7/8/1B6");
    PostCommand(ID_UNDO);
    PostCommand(ID_UNDO);
    Serve(100);
    EXPECT_EQ(ShownPlacement(), "7k/6n1/7K/8/8/2R5/8/3B4");

    ASSERT_TRUE(MakeMoveOnShownBoard(TMove{18, 58, 0, 0}, true));
    ASSERT_TRUE(MoveBack(true, false));
    ASSERT_TRUE(MakeMoveOnShownBoard(TMove{3, 21, 0, 0}, true));  // Bd1-f3, with Rc3-c8 kept for redo
    {
        TDialogAnswerer answerer(
            {{"Operation will be performed on a starting position of the problem. Do you want to continue?", wxID_OK}});
        PostCommand(ID_SWAP_BLACK_AND_WHITE);
        ASSERT_TRUE(PumpUntil([&answerer] { return answerer.m_nAnswered == 1; }));
        Serve(50);
    }
    EXPECT_EQ(g_pCurrentChessboard.load(), problem.GetChessboard());
    EXPECT_EQ(ShownPlacement(), "3b4/8/2r5/8/8/7k/6N1/7K");
    EXPECT_TRUE(g_mapMovedBack[problem.m_nId].empty());
    EXPECT_EQ(problem.m_wstrDescription.rfind(L"B&Wh.swapped: ", 0), 0u);
    PostCommand(ID_UNDO);
    Serve(100);
    EXPECT_EQ(ShownPlacement(), "7k/6n1/7K/8/8/2R5/8/3B4");

    ShowPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 8);
    // With a thread count of its own the solve never asks for more threads: on a slow machine
    // that question opened inside the refusal's dialog below, and the two nested dialogs held
    // the window for good (also with the question answered).
    problem.m_nOptThreads = 1;
    PostCommand(ID_PROBLEM_SOLVE);
    ASSERT_TRUE(PumpUntil([&problem] { return problem.m_bInSolve != 0; }, std::chrono::seconds(5)));
    {
        TDialogAnswerer answerer({{"Analysis pending - position modification is not possible", wxID_OK}});
        PostCommand(ID_ROTATE_90);
        ASSERT_TRUE(PumpUntil([&answerer] { return answerer.m_nAnswered == 1; }));
    }
    EXPECT_EQ(ShownPlacement(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR");
    PostCommand(ID_STOP_SOLVING);
    ASSERT_TRUE(PumpUntil([] { return JobDone() && !IsProblemBeingStopped(1); }, std::chrono::seconds(20)));
    problem.m_nOptThreads = -1;
}

// The dialog fields: a square as "e4", "E4" or "Ne4", an optional empty field, and moves read
// in the dialog's position; every bad field gives one message and its code.
TEST(Application, DialogFieldsReadSquaresAndMoves)
{
    TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    TDialogAnswerer answerer({{"Invalid piece (Key square)", wxID_OK}, {"Invalid move: \n*", wxID_OK}});
    for (const char* text : {"e4", "E4", "Ne4"}) EXPECT_EQ(GetDialogField(text, "Key square", false), 28) << text;
    EXPECT_EQ(GetDialogField("", "Key square", true), 255);
    Serve(100);
    EXPECT_EQ(answerer.m_nAnswered, 0);
    for (const char* text : {"e9", "i1", "e", ""}) EXPECT_EQ(GetDialogField(text, "Key square", false), 254) << text;
    ASSERT_TRUE(PumpUntil([&answerer] { return answerer.m_nAnswered == 4; }));

    TMoves<TMove> moves;
    EXPECT_EQ(GetDialogMove("Rc3-c8  Bd1-f3", *problem.GetChessboard(), "Only after", moves, false, true), 2);
    EXPECT_EQ(moves[1], (TMove{3, 21, 0, 0}));
    EXPECT_EQ(GetDialogMove("", *problem.GetChessboard(), "Only after", moves, true, true), -1);
    moves.clear();
    EXPECT_EQ(GetDialogMove("Rc3-c8 Rc3-d4", *problem.GetChessboard(), "Only after", moves, false, true), -2);
    EXPECT_EQ(moves.size(), 1u);
    ASSERT_TRUE(PumpUntil([&answerer] { return answerer.m_nAnswered == 5; }));
    EXPECT_EQ(answerer.m_vecMessages.back(), "Invalid move: \nOnly after\"");
}

// The messages follow the window's language; the menu bar stays English in every language.
TEST(Application, MessagesFollowTheLanguageAndTheMenusStayEnglish)
{
    ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    g_bForceLock = true;
    MoveBackAll(true, true);
    const std::vector<std::pair<int64_t, const char*>> languages = {
        {0, "Operacja nie powiodła się:\n*"}, {1, "Operation failed:\n*"}, {2, "Операція не вдалася:\n*"}};
    for (const auto& [language, failed] : languages) {
        SCOPED_TRACE(language);
        g_lCurrentLanguage = language;
        TDialogAnswerer answerer({{wxString::FromUTF8(failed), wxID_OK}});
        PasteText("no position here");
        ASSERT_TRUE(PumpUntil([&answerer] { return answerer.m_nAnswered == 1; }));
        EXPECT_EQ(g_pMyFrame.load()->GetMenuBar()->GetMenuLabel(1), "&Position");
        EXPECT_EQ(g_pMyFrame.load()->GetMenuBar()->GetLabel(ID_PASTE), "Paste (position/FEN/moves)\tCtrl+V");
    }
    g_lCurrentLanguage = 1;
}

// A picture of the window with the Position menu open, kept in the build tree for the record.
TEST(Application, ScreenshotWithTheMenuOpen)
{
    ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    Repaint();
    MyFrame* frame = g_pMyFrame;
    bool opened = false;
    const auto onOpen = [&opened](wxMenuEvent& event) {
        opened = true;
        event.Skip();
    };
    frame->Bind(wxEVT_MENU_OPEN, onOpen);
    wxUIActionSimulator simulator;
    frame->Raise();
    Serve(200);
    // The Position menu's title, right of "File" on the bar.
    const wxPoint bar = frame->GetScreenPosition() + frame->GetClientAreaOrigin();
    simulator.MouseMove(bar.x + 60, bar.y - 12);
    simulator.MouseClick();
    PumpUntil([&opened] { return opened; }, std::chrono::seconds(3));
    Serve(400);
    wxScreenDC screen;
    const wxSize size = wxGetDisplaySize();
    wxBitmap shot(size.x, size.y, 24);
    {
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
    }
    simulator.Char(WXK_ESCAPE);
    Serve(200);
    frame->Unbind(wxEVT_MENU_OPEN, onOpen);
    EXPECT_TRUE(opened);
    if (const char* directory = std::getenv("TARNWICK_SCREENSHOT_DIR")) {
        const std::string path = std::string(directory) + "/window_with_menu_open.png";
        EXPECT_TRUE(shot.ConvertToImage().SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
        std::printf("Screenshot: %s\n", path.c_str());
    }
}

// Paste as mirror mirrors the position between the a- and the h-file and marks the
// description, and a second mirrored paste of the same text takes the mark off again; a text
// of known tags asks to add those the problem lacks.
TEST(Application, PasteAsMirrorAndPastedTags)
{
    TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    g_bForceLock = true;
    MoveBackAll(true, true);
    const std::string text = "#2\n{  Description: Mirror: Twice\n  FEN: 7k/6n1/7K/8/8/2R5/8/3B4\n}";
    PasteText(text, ID_PASTE_AS_MIRROR);
    EXPECT_EQ(ShownPlacement(), "k7/1n6/K7/8/8/5R2/8/4B3");
    EXPECT_EQ(problem.m_wstrDescription, L"Twice");
    PasteText("#2\n{  Description: Twice\n  FEN: 7k/6n1/7K/8/8/2R5/8/3B4\n}", ID_PASTE_AS_MIRROR);
    EXPECT_EQ(problem.m_wstrDescription, L"Mirror: Twice");

    const std::set<std::wstring> known = g_setKeywords;
    g_setKeywords.insert({L"miniature", L"zugzwang"});
    problem.m_setKeywords = {L"miniature"};
    const std::size_t undo = GetUndoStackSize();
    {
        TDialogAnswerer answerer({{"Do you want to add tag/label 'zugzwang' ?", wxID_OK}});
        PasteText("miniature, zugzwang, unknown");
        ASSERT_TRUE(PumpUntil([&answerer] { return answerer.m_nAnswered == 1; }));
        Serve(50);
    }
    EXPECT_EQ(problem.m_setKeywords, (std::set<std::wstring>{L"miniature", L"zugzwang"}));
    EXPECT_EQ(StatusText(), L"Label added.");
    EXPECT_EQ(GetUndoStackSize(), undo + 1);
    {
        TDialogAnswerer answerer({{"Operation failed:\n*", wxID_OK}});
        PasteText("zugzwang");  // nothing new: the problem-text error, and no undo entry
        ASSERT_TRUE(PumpUntil([&answerer] { return answerer.m_nAnswered == 1; }));
        Serve(50);
    }
    EXPECT_EQ(GetUndoStackSize(), undo + 1);

    // The tag names of another file's tag blocks become known.
    // A "//#TAGS" line inside a block is the tag "TAGS".
    std::ofstream(g_strAppTestDir + "/tags.cp") << "UTF-8\n\n1 #2\n//#TAGS\n//#ładna\n//#TAGS\n//#Meredith\n{\n\tFEN: "
                                                   "k7/8/2K5/8/8/8/8/7R\n}\n//# not a tag block\n";
    AppendTagsFrom(string2wstring(g_strAppTestDir + "/tags.cp").c_str());
    EXPECT_TRUE(g_setKeywords.count(L"ładna"));
    EXPECT_TRUE(g_setKeywords.count(L"TAGS"));
    EXPECT_TRUE(g_setKeywords.count(L"Meredith"));
    EXPECT_FALSE(g_setKeywords.count(L" not a tag block"));
    // A line longer than the reader's 65,534 bytes is read in pieces: its first piece gives a
    // tag, and the second, which is no "//#" line, ends the block.
    std::ofstream(g_strAppTestDir + "/long.cp") << "UTF-8\n//#TAGS\n//#" << std::string(70000, 'x')
                                                 << "\n//#after the long one\n";
    AppendTagsFrom(string2wstring(g_strAppTestDir + "/long.cp").c_str());
    EXPECT_TRUE(g_setKeywords.count(std::wstring(65534 - 3, L'x')));
    EXPECT_FALSE(g_setKeywords.count(L"after the long one"));
    g_setKeywords = known;
    problem.m_setKeywords.clear();
}

TEST(Application, UndoAndRedoOfPositionEdits)
{
    TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    ClearUndoStack();
    g_bForceLock = true;
    Repaint();
    Click(410, 450);  // position setting
    ASSERT_FALSE(IsLocked());
    selectedPiece = BN;
    Repaint();
    unsigned char* squares = problem.GetChessboard()->m_arBoard;
    Click(25, 415);  // a1 takes a black knight
    ASSERT_EQ(squares[0], BN);
    problem.m_wstrDescription = L"edited";
    AddToUndoStack(problem.GetChessboard(), true, nullptr, nullptr);
    problem.m_wstrDescription = L"edited twice";
    UndoLastChange();
    EXPECT_EQ(problem.m_wstrDescription, L"edited");
    EXPECT_EQ(squares[0], BN);
    UndoLastChange();
    EXPECT_EQ(squares[0], 0);
    EXPECT_TRUE(IsUndoStackEmpty());
    UndoLastChange();  // nothing left: nothing happens
    EXPECT_EQ(squares[0], 0);
    RedoLastChange();
    EXPECT_EQ(squares[0], BN);
    // A new change makes redo unavailable.
    AddToUndoStack(problem.GetChessboard(), true, nullptr, nullptr);
    EXPECT_TRUE(IsRedoStackEmpty());
    Click(410, 450);
}

// A stored variant whose move is only written another way (the same squares, the same comment)
// is no change of the variants: undoing a description edit keeps the moves made on the board and
// the redo list of moves, and while the problem is being solved the undo counts as one of the
// description alone.
TEST(Application, UndoTakesAVariantWrittenAnotherWayAsTheSame)
{
    TProblem& problem = PutPositionWithTwoVariants();
    ClearUndoStack();
    Repaint();
    const int id = problem.m_nId;
    const std::wstring main = wszMainVariant[problem_text::Language()];
    TVariants before = problem.m_variants;
    ASSERT_EQ(before.at(main).m_vecMoves.at(0).m_strDescription, "Rc3-c8");
    before.at(main).m_vecMoves[0].m_strDescription = "Rc8";
    problem.m_wstrDescription = L"as it was";
    AddToUndoStack(problem.GetChessboard(), true, nullptr, &before);
    problem.m_wstrDescription = L"edited";
    Drag({{175, 415}, {275, 315}});  // Bd1-f3
    Drag({{325, 115}, {225, 165}});  // Ng7-e6
    ASSERT_EQ(g_pCurrentChessboard.load()->m_nPliesLeft, 1);
    ASSERT_TRUE(MoveBack(true, true));
    ASSERT_EQ(g_mapMovedBack[id].size(), 1u);
    EXPECT_TRUE(OnlyDescAndOrTagsDifferOnTopOfUndoStack<false>());

    UndoLastChange();
    EXPECT_EQ(problem.m_wstrDescription, L"as it was");
    const TChessboard* shown = g_pCurrentChessboard.load();
    EXPECT_EQ(shown->m_nPliesLeft, 2);
    EXPECT_EQ(shown->m_lastMove, (TMove{3, 21, 0, 0}));  // Bd1-f3 stays on the board
    ASSERT_EQ(g_mapMovedBack[id].size(), 1u);
    EXPECT_EQ(g_mapMovedBack[id][0], (TMove{54, 44, 0, 0}));  // Ng7-e6 is still to redo
    EXPECT_EQ(problem.m_variants.at(main).m_vecMoves.at(0).m_strDescription, "Rc3-c8");
    MoveBackAll(true, true);
    problem.m_variants.clear();
    ClearUndoStack();
}

TEST(Application, StipulationButtonLengthensAndShortensTheTask)
{
    TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    g_bForceLock = true;
    Repaint();
    Click(410, 450);  // position setting shows the stipulation button
    ASSERT_FALSE(IsLocked());
    Repaint();
    ASSERT_TRUE(g_pMyCanvas.load()->m_pUpDown->IsShown());
    struct Step {
        bool upper;
        int button;
        int plies;
    };
    const Step steps[] = {{true, wxMOUSE_BTN_LEFT, 5}, {false, wxMOUSE_BTN_LEFT, 3}, {true, wxMOUSE_BTN_RIGHT, 23},
                          {false, wxMOUSE_BTN_RIGHT, 3}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.plies);
        const GUIRect rect = upDownRect;
        Click(rect.left + 4, step.upper ? rect.top + 3 : rect.bottom - 3, step.button);
        EXPECT_EQ(problem.m_nHalfMoves, step.plies);
        EXPECT_EQ(problem.GetChessboard()->m_nTaskPlies, step.plies);
        Repaint();
    }
    Click(410, 450);
    EXPECT_TRUE(IsLocked());

    // With moves made, the menu's "Decrease stipulation" asks first and replays the moves that
    // still fit; the redo list keeps only those that no longer do.
    ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 3);
    g_bForceLock = true;
    g_mapMovedBack.clear();
    Repaint();
    Drag({{125, 315}, {125, 115}});  // Rc3-c7
    Drag({{325, 115}, {225, 165}});  // Ng7-e6
    Drag({{125, 115}, {125, 65}});   // Rc7-c8+
    ASSERT_EQ(g_pCurrentChessboard.load()->m_nPliesLeft, 2);
    TDialogAnswerer answerer({{L"Are you sure you want to change stipulation?", wxID_OK}});
    const struct {
        int plies;
        std::size_t made, redo;
    } lowered[] = {{3, 3, 0}, {1, 1, 2}};
    for (const auto& step : lowered) {
        SCOPED_TRACE(step.plies);
        PostCommand(ID_DEC_STIPULATION);
        Serve();
        const TChessboard* shown = g_pCurrentChessboard.load();
        EXPECT_EQ(problem.m_nHalfMoves, step.plies);
        EXPECT_EQ(static_cast<std::size_t>(shown->m_nTaskPlies - shown->m_nPliesLeft), step.made);
        const TMoves<TMoveWithDescription>& redo = g_mapMovedBack[problem.m_nId];
        ASSERT_EQ(redo.size(), step.redo);
        // The next move to redo is Black's knight move, the first that no longer fits.
        if (step.redo) {
            EXPECT_EQ(redo[redo.size() - 1].from, 54);
        }
    }
    EXPECT_EQ(answerer.m_nAnswered, 2);
    MoveBackAll(true, true);
}

// The problem number, the tags and the description are edited in place: Return carries the
// change out, Escape drops it, keypad Enter does nothing.
TEST(Application, InPlaceEditorsAnswerReturnAndEscape)
{
    MyCanvas* canvas = g_pMyCanvas;
    ASSERT_EQ(GetCurrentProblem()->m_nId, 3);
    g_bForceLock = true;
    Repaint();
    // The number: a click on it opens the editor; "2x" goes to problem 2 (the changes of
    // problem 3 are dropped), an unknown number keeps the editor open, Escape closes it.
    Click(canvas->m_pProbNum->GetPosition().x + 3, 12);
    ASSERT_TRUE(canvas->m_bProbNumEditMode);
    EXPECT_EQ(canvas->m_pProbNumEdit->GetValue(), "3");
    EXPECT_FALSE(canvas->m_pStipulation->IsShown());
    canvas->m_pProbNumEdit->ChangeValue("2x");
    PressKey(canvas->m_pProbNumEdit, WXK_NUMPAD_ENTER);
    EXPECT_TRUE(canvas->m_bProbNumEditMode);
    {
        TDialogAnswerer answerer({{L"There are changes in the current problem.\nDo you want to save them?", wxID_NO}});
        PressKey(canvas->m_pProbNumEdit, WXK_RETURN);
    }
    EXPECT_EQ(GetCurrentProblem()->m_nId, 2);
    EXPECT_FALSE(canvas->m_bProbNumEditMode);
    canvas->OnProbNumClicked();
    // Neither an unknown number nor one beyond the ids' 32 bits (which would wrap onto 1
    // and 2) names a problem.
    for (const char* unknown : {"9", "4294967297", "-4294967294"}) {
        SCOPED_TRACE(unknown);
        canvas->m_pProbNumEdit->ChangeValue(unknown);
        PressKey(canvas->m_pProbNumEdit, WXK_RETURN);
        EXPECT_TRUE(canvas->m_bProbNumEditMode);
        EXPECT_EQ(GetCurrentProblem()->m_nId, 2);
    }
    PressKey(canvas->m_pProbNumEdit, WXK_ESCAPE);
    EXPECT_FALSE(canvas->m_bProbNumEditMode);
    EXPECT_TRUE(canvas->m_pStipulation->IsShown());
    EXPECT_EQ(GetCurrentProblem()->m_nId, 2);

    // Tags: the adding combo lists the file's tags the problem lacks; a new tag is created
    // after a question and stored without its blanks.
    TProblem& problem = *GetCurrentProblem();
    const std::set<std::wstring> fileTags = g_setKeywords, problemTags = problem.m_setKeywords;
    g_setKeywords = {L"alpha", L"beta"};
    problem.m_setKeywords = {L"alpha"};
    Repaint();
    Click(tagsRect.left + 5, tagsRect.top + 5);
    ASSERT_NE(canvas->m_pTagsCombo, nullptr);
    EXPECT_EQ(canvas->m_pTagsCombo->GetCount(), 1u);
    EXPECT_EQ(canvas->m_pTagsCombo->GetString(0), "beta");
    {
        TDialogAnswerer answerer({{L"Are you sure you want to create a new tag:\ngamma", wxID_YES}});
        canvas->m_pTagsCombo->SetValue("  gamma ");
        PressKey(canvas->m_pTagsCombo, WXK_RETURN);
        EXPECT_EQ(answerer.m_nAnswered, 1);
    }
    EXPECT_EQ(canvas->m_pTagsCombo, nullptr);
    EXPECT_EQ(problem.m_setKeywords, (std::set<std::wstring>{L"alpha", L"gamma"}));
    EXPECT_TRUE(g_setKeywords.count(L"gamma"));
    // The deleting combo lists the problem's tags; a tag it lacks is refused, Escape closes.
    Click(tagsRect.left + 5, tagsRect.top + 5, wxMOUSE_BTN_RIGHT);
    ASSERT_NE(canvas->m_pTagsCombo, nullptr);
    EXPECT_EQ(canvas->m_pTagsCombo->GetCount(), 2u);
    {
        TDialogAnswerer answerer({{L"Select a valid tag to delete from the list", wxID_OK}});
        canvas->m_pTagsCombo->SetValue("beta");
        PressKey(canvas->m_pTagsCombo, WXK_RETURN);
        EXPECT_EQ(answerer.m_nAnswered, 1);
    }
    ASSERT_NE(canvas->m_pTagsCombo, nullptr);
    PressKey(canvas->m_pTagsCombo, WXK_ESCAPE);
    EXPECT_EQ(canvas->m_pTagsCombo, nullptr);
    g_setKeywords = fileTags;
    problem.m_setKeywords = problemTags;

    // The description: Escape drops the typing, Return stores it with an undo entry.
    const std::wstring description = problem.m_wstrDescription;
    Repaint();
    Click(canvas->m_pDesc->GetPosition().x + 2, canvas->m_pDesc->GetPosition().y + 5);
    ASSERT_TRUE(canvas->m_bDescEditMode);
    EXPECT_TRUE(canvas->m_pDescEdit->IsShown());
    EXPECT_FALSE(canvas->m_pDesc->IsShown());
    canvas->m_pDescEdit->ChangeValue("typed");
    PressKey(canvas->m_pDescEdit, WXK_ESCAPE);
    EXPECT_FALSE(canvas->m_bDescEditMode);
    EXPECT_EQ(problem.m_wstrDescription, description);
    EXPECT_EQ(canvas->m_pDescEdit->GetValue(), wxString(description));
    canvas->DisplayDescEdit();
    canvas->m_pDescEdit->ChangeValue("a new description");
    const std::size_t undo = GetUndoStackSize();
    PressKey(canvas->m_pDescEdit, WXK_RETURN);
    EXPECT_EQ(problem.m_wstrDescription, L"a new description");
    EXPECT_EQ(GetUndoStackSize(), undo + 1);
    // Undo and redo from the menu.
    Serve(50);
    ASSERT_TRUE(IsMenuItemEnabled(ID_UNDO));
    PostCommand(ID_UNDO);
    Serve(50);
    EXPECT_EQ(problem.m_wstrDescription, description);
    ASSERT_TRUE(IsMenuItemEnabled(ID_REDO));
    PostCommand(ID_REDO);
    Serve(50);
    EXPECT_EQ(problem.m_wstrDescription, L"a new description");
    PostCommand(ID_UNDO);
    Serve(50);
    EXPECT_EQ(problem.m_wstrDescription, description);
    // The menu's tag command opens the adding combo.
    PostCommand(ID_ADD_TAG);
    Serve(50);
    ASSERT_NE(canvas->m_pTagsCombo, nullptr);
    PressKey(canvas->m_pTagsCombo, WXK_ESCAPE);
    EXPECT_EQ(canvas->m_pTagsCombo, nullptr);

    // An empty description (a problem made in the window) still has a row to click on, across
    // the space between the stipulation buttons and the next-problem arrow.
    problem.m_wstrDescription.clear();
    Repaint();
    const int left = canvas->m_pUpDown->GetPosition().x + canvas->m_pUpDown->GetSize().x;
    const int right = canvas->m_pNext->GetPosition().x;
    for (const int x : {left + 3, (left + right) / 2, right - 3}) {
        SCOPED_TRACE(x);
        Click(x, canvas->m_pDesc->GetPosition().y + 5);
        ASSERT_TRUE(canvas->m_bDescEditMode);
        PressKey(canvas->m_pDescEdit, WXK_ESCAPE);
        EXPECT_FALSE(canvas->m_bDescEditMode);
        Repaint();
    }
    problem.m_wstrDescription = description;
}

// The editors' edges: the tags button of a problem without tags opens nothing; the adding
// combo's untouched text is offered as a new tag, and a refusal keeps the combo open; a left
// click replaces a deleting combo by an adding one and then keeps it; Return in the
// description editor without changes still records an undo step, and a repaint while typing
// keeps the typed text; an empty comment clears the move's comment.
TEST(Application, EditorsKeepTheirTextAndAskBeforeChangingTags)
{
    MyCanvas* canvas = g_pMyCanvas;
    TProblem& problem = *GetCurrentProblem();
    const std::set<std::wstring> fileTags = g_setKeywords, problemTags = problem.m_setKeywords;
    g_setKeywords = {L"alpha"};
    problem.m_setKeywords.clear();
    Repaint();
    {
        TDialogAnswerer answerer({{L"No tags are assigned to this problem yet.", wxID_OK}});
        Click(tagsRect.left + 5, tagsRect.top + 5, wxMOUSE_BTN_RIGHT);
        EXPECT_EQ(answerer.m_nAnswered, 1);
    }
    EXPECT_EQ(canvas->m_pTagsCombo, nullptr);
    Click(tagsRect.left + 5, tagsRect.top + 5);
    ASSERT_NE(canvas->m_pTagsCombo, nullptr);
    EXPECT_EQ(canvas->m_pTagsCombo->GetValue(), "Select or enter tag/label to add");
    {
        TDialogAnswerer answerer({{L"Are you sure you want to create a new tag:\nSelect or enter tag/label to add", wxID_NO}});
        PressKey(canvas->m_pTagsCombo, WXK_RETURN);
        EXPECT_EQ(answerer.m_nAnswered, 1);
    }
    ASSERT_NE(canvas->m_pTagsCombo, nullptr);
    EXPECT_TRUE(problem.m_setKeywords.empty());
    EXPECT_EQ(g_setKeywords, std::set<std::wstring>{L"alpha"});
    canvas->m_pTagsCombo->SetValue("alpha");
    PressKey(canvas->m_pTagsCombo, WXK_RETURN);  // a known tag: no question
    EXPECT_EQ(canvas->m_pTagsCombo, nullptr);
    EXPECT_EQ(problem.m_setKeywords, std::set<std::wstring>{L"alpha"});
    Repaint();
    Click(tagsRect.left + 5, tagsRect.top + 5, wxMOUSE_BTN_RIGHT);
    ASSERT_NE(canvas->m_pTagsCombo, nullptr);
    EXPECT_TRUE(g_bTagsComboForDeletion);
    EXPECT_EQ(canvas->m_pTagsCombo->GetValue(), "Select or enter tag/label to delete");
    Click(tagsRect.left + 5, tagsRect.top + 5);
    ASSERT_NE(canvas->m_pTagsCombo, nullptr);
    EXPECT_FALSE(g_bTagsComboForDeletion);
    wxComboBox* adding = canvas->m_pTagsCombo;
    adding->SetValue("typed");
    Click(tagsRect.left + 5, tagsRect.top + 5);
    EXPECT_EQ(canvas->m_pTagsCombo, adding);
    EXPECT_EQ(adding->GetValue(), "typed");
    PressKey(adding, WXK_ESCAPE);
    EXPECT_EQ(canvas->m_pTagsCombo, nullptr);
    g_setKeywords = fileTags;
    problem.m_setKeywords = problemTags;

    const std::wstring description = problem.m_wstrDescription;
    canvas->DisplayDescEdit();
    ASSERT_TRUE(canvas->m_bDescEditMode);
    canvas->m_pDescEdit->ChangeValue("being typed");
    Repaint();
    EXPECT_EQ(canvas->m_pDescEdit->GetValue(), "being typed");
    canvas->m_pDescEdit->ChangeValue(description);
    std::size_t undo = GetUndoStackSize();
    PressKey(canvas->m_pDescEdit, WXK_RETURN);
    EXPECT_FALSE(canvas->m_bDescEditMode);
    EXPECT_EQ(problem.m_wstrDescription, description);
    EXPECT_EQ(GetUndoStackSize(), undo + 1);

    TProblem& withVariants = ShowPositionWithTwoVariants();
    TMoveWithDescriptionAndComment& key =
        withVariants.m_variants.at(wszMainVariant[problem_text::Language()]).m_vecMoves[0];
    g_pMoveBeingCommented = &key;
    MenuCommand(6910);
    ASSERT_NE(canvas->m_pCommentEdit, nullptr);
    canvas->m_pCommentEdit->ChangeValue("");
    undo = GetUndoStackSize();
    PressKey(canvas->m_pCommentEdit, WXK_RETURN);
    EXPECT_EQ(key.m_wstrComment, L"");
    EXPECT_EQ(GetUndoStackSize(), undo + 1);
    g_pMoveBeingCommented = nullptr;
    withVariants.m_variants.clear();
}

// The description shows its references as blue link pieces between plain ones; a click on a
// link hands its address to the desktop's opener (a fake one here, first on PATH), a click on
// plain text edits; the link menu's commands open, copy and edit.
TEST(Application, DescriptionLinksOpenThroughTheDesktopOpener)
{
    TProblem& problem = ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    MyCanvas* canvas = g_pMyCanvas;
    const std::wstring description = problem.m_wstrDescription;
    const std::string record = g_strAppTestDir + "/opened.txt";
    const std::string bin = g_strAppTestDir + "/bin";
    std::filesystem::create_directories(bin);
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << record << ".tmp\"\nmv \"" << record
                                     << ".tmp\" \"" << record << "\"\n";
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    const auto opened = [&record] {
        if (!PumpUntil([&record] { return std::filesystem::exists(record); })) return std::string();
        const std::string text = ReadText("opened.txt");
        std::filesystem::remove(record);
        return text;
    };

    problem.m_wstrDescription = L"Smith, see P1234 & Y5";
    Repaint();
    wxStaticTextVector& row = *canvas->m_pDesc;
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[1]->GetLabelText(), "P1234");
    EXPECT_EQ(row[2]->GetLabelText(), " & ");  // the ampersand shows as itself
    EXPECT_EQ(row[1]->GetForegroundColour(), wxColour(0, 0, 255));
    EXPECT_EQ(row[2]->GetForegroundColour(), wxColour(0, 0, 0));
    EXPECT_EQ(row[2]->GetPosition().x, row[1]->GetPosition().x + row[1]->GetSize().x);

    // The hand over a link, then a click opens it.
    wxUIActionSimulator simulator;
    const wxRect link = row[1]->GetRect();
    PointerTo(simulator, link.x + link.width / 2, link.y + link.height / 2);
    EXPECT_TRUE(g_bIsCursorHand);
    Click(link.x + link.width / 2, link.y + link.height / 2);
    EXPECT_FALSE(canvas->m_bDescEditMode);
    EXPECT_EQ(opened(), "https://pdb.dieschwalbe.de/search.jsp?expression=PROBID='P1234'\n");

    // "see P1234567": the opener gets exactly one argument, the database's search address;
    // "p123" is no link.
    problem.m_wstrDescription = L"see P1234567";
    Repaint();
    ASSERT_EQ(row.size(), 2u);
    const wxRect longLink = row[1]->GetRect();
    Click(longLink.x + longLink.width / 2, longLink.y + longLink.height / 2);
    EXPECT_EQ(opened(), "https://pdb.dieschwalbe.de/search.jsp?expression=PROBID='P1234567'\n");
    problem.m_wstrDescription = L"see p123";
    Repaint();
    EXPECT_EQ(row.size(), 1u);
    problem.m_wstrDescription = L"Smith, see P1234 & Y5";
    Repaint();

    // A click on plain text edits; the caret goes into the clicked piece.
    const wxRect plain = row[2]->GetRect();
    Click(plain.x + plain.width - 1, plain.y + plain.height / 2);
    ASSERT_TRUE(canvas->m_bDescEditMode);
    EXPECT_GE(canvas->m_pDescEdit->GetInsertionPoint(), 16);
    PressKey(canvas->m_pDescEdit, WXK_ESCAPE);
    EXPECT_FALSE(canvas->m_bDescEditMode);

    // The link menu's commands.
    g_sLastLinkRightClicked = "https://www.yacpdb.org/?id=5";
    MenuCommand(6900);
    EXPECT_EQ(opened(), "https://www.yacpdb.org/?id=5\n");
    MenuCommand(6901);
    std::string copied;
    EXPECT_TRUE(PumpUntil([&copied] { return GetTextFromClipboard(copied) && copied == "https://www.yacpdb.org/?id=5"; }));
    MenuCommand(6902);
    EXPECT_TRUE(canvas->m_bDescEditMode);
    PressKey(canvas->m_pDescEdit, WXK_ESCAPE);

    // Without references the description is one plain piece again.
    problem.m_wstrDescription = description;
    Repaint();
    EXPECT_EQ(canvas->m_pDesc->size(), 1u);
    setenv("PATH", path.c_str(), 1);
}

TEST(Application, CloseAsksToSaveAChangedProblemAndACancelKeepsTheWindow)
{
    MyFrame* frame = g_pMyFrame;
    TProblem* problem = GetCurrentProblem();
    ASSERT_NE(problem, nullptr);
    problem->m_wstrDescription += L" changed";
    ASSERT_TRUE(IsDirty());
    const std::string before = ReadText("three.cp");
    {
        TDialogAnswerer answerer({{L"There are changes in the current problem.\nDo you want to save them?", wxID_CANCEL}});
        PostCommand(ID_EXIT);
        ASSERT_TRUE(PumpUntil([&answerer] { return answerer.m_nAnswered == 1; }, std::chrono::seconds(10)));
        Serve();
    }
    EXPECT_EQ(g_pMyFrame.load(), frame);
    EXPECT_TRUE(IsDirty());
    EXPECT_EQ(ReadText("three.cp"), before);
    BackupCurrentProblem(false);  // the change is kept as it is: the exit that follows asks nothing
}

// The dirty test compares the stored variants as the file would hold them: a move of a variant
// written another way, or commented otherwise, makes the problem dirty; a move whose squares
// changed under the same text does not (the file holds the text, and reads it back as before).
TEST(Application, AVariantIsChangedWhenTheFileWouldHoldOtherTexts)
{
    TProblem* problem = GetCurrentProblem();
    ASSERT_NE(problem, nullptr);
    ASSERT_FALSE(IsDirty());
    const TVariants saved = problem->m_variants;
    const struct {
        const char* name;
        void (*change)(TMoveWithDescriptionAndComment&);
        bool dirty;
    } cases[] = {
        {"text", [](TMoveWithDescriptionAndComment& move) { move.m_strDescription = "Ra1-a8+"; }, true},
        {"comment", [](TMoveWithDescriptionAndComment& move) { move.m_wstrComment = L"!"; }, true},
        {"squares", [](TMoveWithDescriptionAndComment& move) { move.to = 48; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TVariant variant(L"dirty test");
        TMoveWithDescriptionAndComment move;
        static_cast<TMove&>(move) = TMove{0, 56, 0, 0};
        move.m_strDescription = "Ra1-a8";
        variant.m_vecMoves.push_back(move);
        problem->m_variants = saved;
        problem->m_variants.emplace(variant.m_wstrName, variant);
        BackupCurrentProblem(false);
        ASSERT_FALSE(IsDirty());
        c.change(problem->m_variants.at(variant.m_wstrName).m_vecMoves[0]);
        EXPECT_EQ(IsDirty(), c.dirty);
    }
    problem->m_variants = saved;
    BackupCurrentProblem(false);
}

// Opening, saving under a new name and stepping back and forth through the problems viewed.
TEST(Application, FilesAreOpenedSavedAsAndTheViewedProblemsRemembered)
{
    const std::wstring three = string2wstring(g_strAppTestDir + "/three.cp");
    const std::wstring missing = string2wstring(g_strAppTestDir + "/missing.cp");
    {
        // A name that does not exist changes nothing.
        TDialogAnswerer answerer({{wxString(L"The file does not exist:\n") + missing, wxID_OK}});
        OpenProblems(missing.c_str(), false);
        EXPECT_EQ(answerer.m_nAnswered, 1);
        EXPECT_EQ(problemsToSolve.m_wstrFileName, three);
    }
    OpenProblems(three.c_str(), false);
    ASSERT_NE(GetCurrentProblem(), nullptr);
    EXPECT_EQ(GetCurrentProblem()->m_nId, 1);
    EXPECT_EQ(StatusText(), L"The opened file contains 3 chess problem(s)\nYou can find sample compositions in file "
                            L"sample_problems.cp (Ctrl+O or from menu: File->Open file...)");
    EXPECT_EQ(g_pMyFrame.load()->GetTitle().ToStdWstring(), programName + L" - " + three);
    EXPECT_FALSE(IsDirty());

    // The problem the file opens with is no entry of the history: there is nothing to go back
    // to yet. Then viewed 2, 3; back twice, which ends at 2, the first entry; on to 3 again;
    // back to 2 and "previous" to 1: the forward part (3) is cut.
    EXPECT_TRUE(g_vecNavigationHistory.empty());
    EXPECT_EQ(g_lNavigationHistoryCurrentPos, -1);
    EXPECT_FALSE(IsMenuItemEnabled(ID_PREVIOUSLY_VIEWED_PROBLEM));
    GoToPreviouslyViewedProblem();
    EXPECT_EQ(GetCurrentProblem()->m_nId, 1);
    NavigateBetweenProblems(1, false, true, true);
    NavigateBetweenProblems(1, false, true, true);
    EXPECT_EQ(g_vecNavigationHistory, (std::vector<int>{2, 3}));
    GoToPreviouslyViewedProblem();
    GoToPreviouslyViewedProblem();  // nothing before the first
    EXPECT_EQ(GetCurrentProblem()->m_nId, 2);
    ReturnToNextViewedProblem();
    EXPECT_EQ(GetCurrentProblem()->m_nId, 3);
    GoToPreviouslyViewedProblem();
    NavigateBetweenProblems(-1, false, true, true);
    EXPECT_EQ(GetCurrentProblem()->m_nId, 1);
    EXPECT_EQ(g_vecNavigationHistory, (std::vector<int>{2, 1}));
    EXPECT_EQ(g_lNavigationHistoryCurrentPos, 1);
    NavigateBetweenProblems(1, false, true, true);

    // A problem appended with "next" and then discarded leaves the file and the history.
    NavigateBetweenProblems(1, false, true, true);
    {
        TDialogAnswerer answerer({{L"This is the last problem.\nDo you want to create a new one?", wxID_YES}});
        NavigateBetweenProblems(1, false, true, true);
        EXPECT_EQ(answerer.m_nAnswered, 1);
    }
    ASSERT_EQ(GetCurrentProblem()->m_nId, 4);
    EXPECT_TRUE(IsDirty());
    {
        TDialogAnswerer answerer({{L"There are changes in the current problem.\nDo you want to save them?", wxID_NO}});
        EXPECT_EQ(AskIfSaveChanges(false), -1);
    }
    EXPECT_EQ(GetCurrentProblem()->m_nId, 3);
    EXPECT_EQ(problemsToSolve.m_mapProblems.count(4), 0u);
    EXPECT_EQ(g_vecNavigationHistory, (std::vector<int>{2, 1, 2, 3, 3}));

    // Save as: the new file holds the change, the old one stays, the title follows.
    const std::string before = ReadText("three.cp");
    GetCurrentProblem()->m_wstrDescription = L"third, saved elsewhere";
    const std::wstring copy = string2wstring(g_strAppTestDir + "/copy.cp");
    ASSERT_TRUE(SaveProblemsAs(copy.c_str()));
    EXPECT_EQ(problemsToSolve.m_wstrFileName, copy);
    EXPECT_EQ(g_pMyFrame.load()->GetTitle().ToStdWstring(), programName + L" - " + copy);
    EXPECT_NE(ReadText("copy.cp").find("third, saved elsewhere"), std::string::npos);
    EXPECT_EQ(ReadText("three.cp"), before);
    EXPECT_FALSE(IsDirty());

    // A file whose only problem cannot be read opens with one empty problem and its name; the
    // message names the problem, and a save asks first and writes the faulty text back.
    const std::string brokenText = "UTF-8\n1 #2\n{\n\tFEN: 4k3/8/8/8/8/8/8/4KQQQQQQQQQQQQ\n}\n";
    {
        std::ofstream out(g_strAppTestDir + "/broken.cp");
        out << brokenText;
    }
    const std::wstring broken = string2wstring(g_strAppTestDir + "/broken.cp");
    wxString error;
    {
        TProblems probe;
        std::atomic<bool> lock{false};
        TProblem::ReadProblems(broken, probe, lock, false, false);
        error = probe.ReadErrorsMessage();
    }
    ASSERT_NE(error.find("Error parsing problem 1: Improper FEN code"), wxString::npos) << error;
    {
        TDialogAnswerer answerer({{error, wxID_OK}});
        OpenProblems(broken.c_str(), false);
        EXPECT_EQ(answerer.m_nAnswered, 1);
    }
    ASSERT_EQ(problemsToSolve.m_mapProblems.size(), 1u);
    EXPECT_EQ(GetCurrentProblem()->m_nId, 1);
    EXPECT_EQ(problemsToSolve.m_wstrFileName, broken);
    EXPECT_EQ(ReadText("broken.cp"), brokenText);
    const wxString question = L"The file " + broken + L" was read with errors.\nDo you want to save over it anyway?";
    {
        TDialogAnswerer answerer({{question, wxID_NO}});
        EXPECT_FALSE(SaveProblems());
        EXPECT_EQ(answerer.m_nAnswered, 1);
        EXPECT_EQ(ReadText("broken.cp"), brokenText);
    }
    {
        TDialogAnswerer answerer({{question, wxID_YES}});
        EXPECT_TRUE(SaveProblems());
        EXPECT_TRUE(SaveProblems());  // asked once per opened file
        EXPECT_EQ(answerer.m_nAnswered, 1);
    }
    EXPECT_NE(ReadText("broken.cp").find("1 #2\n{\n\tFEN: 4k3/8/8/8/8/8/8/4KQQQQQQQQQQQQ\n}"), std::string::npos);
    EXPECT_EQ(ReadText("broken.cp.BAK"), brokenText);
    EXPECT_FALSE(IsDirty());
}

// A file that cannot be read (here a folder, which opens but gives no bytes) is reported in
// the reader's own words; one empty problem and no file name are left.
TEST(Application, AFileThatCannotBeReadIsReportedInTheReadersWords)
{
    const std::string folder = g_strAppTestDir + "/folder.cp";
    std::filesystem::create_directories(folder);
    {
        const std::wstring message = string2wstring("Error reading file.\nwhen loading file " + folder);
        TDialogAnswerer answerer({{message, wxID_OK}});
        OpenProblems(string2wstring(folder).c_str(), false);
        EXPECT_EQ(answerer.m_nAnswered, 1);
        EXPECT_EQ(answerer.m_vecCaptions, (std::vector<wxString>{"An error occurred"}));
    }
    ASSERT_EQ(problemsToSolve.m_mapProblems.size(), 1u);
    EXPECT_EQ(problemsToSolve.m_wstrFileName, L"");
    EXPECT_EQ(StatusText(), L"Error opening file");
    EXPECT_FALSE(IsDirty());
}

// A new file under the name of an existing one: the user who keeps the old file gets it opened,
// the one who replaces it gets the new file's one empty problem.
TEST(Application, ANewFileOverAnExistingOneIsOpenedAsTheUserDecides)
{
    const std::string text = "UTF-8\n1 #2\n{\n\tFEN: 4k3/8/8/8/8/8/8/3QK3\n}\n2 #2\n{\n\tFEN: 4k3/8/8/8/8/8/8/4K2R\n}\n";
    {
        std::ofstream out(g_strAppTestDir + "/kept.cp");
        out << text;
    }
    const std::wstring kept = string2wstring(g_strAppTestDir + "/kept.cp");
    const wxString question = L"File " + kept + L" already exists.\nDo you want to replace it with a new file?";
    {
        TDialogAnswerer answerer({{question, wxID_NO}});
        OpenProblems(kept.c_str(), true);
        EXPECT_EQ(answerer.m_nAnswered, 1);
    }
    EXPECT_EQ(ReadText("kept.cp"), text);
    EXPECT_EQ(problemsToSolve.m_mapProblems.size(), 2u);
    EXPECT_EQ(problemsToSolve.m_wstrFileName, kept);
    {
        TDialogAnswerer answerer({{question, wxID_YES}});
        OpenProblems(kept.c_str(), true);
        EXPECT_EQ(answerer.m_nAnswered, 1);
    }
    EXPECT_EQ(ReadText("kept.cp").rfind("UTF-8\n1 #2\n", 0), 0u);
    ASSERT_EQ(problemsToSolve.m_mapProblems.size(), 1u);
    EXPECT_EQ(problemsToSolve.m_mapProblems.begin()->first, 1);
    EXPECT_EQ(problemsToSolve.m_wstrFileName, kept);
}

// Leaving a problem that is not running gives its temporary data back: the proven positions
// of its register, its node counts per position and its thread table.
TEST(Application, LeavingAProblemGivesItsTemporaryDataBack)
{
    {
        std::ofstream out(g_strAppTestDir + "/two.cp");
        out << "UTF-8\n"
               "1 #2\n{\n\tDescription: first\n\tFEN: 4k3/8/8/8/8/8/8/3QK3\n}\n"
               "2 #3\n{\n\tDescription: second\n\tFEN: 4k3/8/8/8/8/8/8/4K2R\n}\n";
    }
    SetCurrentProblem(0);
    g_pCurrentChessboard = nullptr;
    problemsToSolve.Clear();
    TProblem::ReadProblems(string2wstring(g_strAppTestDir + "/two.cp"), problemsToSolve, g_csProblemsToSolve, false, true);
    ASSERT_EQ(problemsToSolve.m_mapProblems.size(), 2u);
    SetCurrentProblem(1);
    TProblem& first = *GetCurrentProblem();
    UpdateCurrentChessboard(first.GetChessboard(), false, false);
    BackupCurrentProblem(false);
    TChessboard& board = *first.GetChessboard();
    first.m_tempRegister.UpdateMemSettings();
    first.m_tempRegister.Init(1024, false);
    board.m_nPliesLeft = board.m_nTaskPlies = 7;
    ASSERT_TRUE((board.InsertMate<2, false>(7)));
    const auto stored = [&]() {
        return (int)first.m_tempRegister.IsMate(7, board.m_arBoard, board.m_nSpecialHeuristics, board.m_nHeuristicsParams);
    };
    ASSERT_EQ(stored(), 1);
    first.m_mapNodesAnalyzed[1][TChessboardRegisterItem__<true>{}] = 12345;
    first.m_pParentThreadOf = new int16_t[8]();
    g_bForceLock = true;
    Repaint();
    GetProgressInfoToSetAfterNavigate() = L"next";
    Click(610, 12);
    ASSERT_EQ(GetCurrentProblem()->m_nId, 2);
    EXPECT_NE(stored(), 1);
    EXPECT_TRUE(first.m_mapNodesAnalyzed.empty());
    EXPECT_EQ(first.m_pParentThreadOf, nullptr);
    EXPECT_EQ(StatusText(), L"next");
}

// "Save settings" checks the fields, applies them, writes them to options.ini and closes the
// dialog.
TEST(Application, SaveSettingsWritesTheOptionsFile)
{
    const int16_t scheduler = g_nOptionSchedulerLevels;
    const uint8_t tempReg = g_nMaxMemRatioPerProblem;
    // Each press of the options button: the fields typed, then "&Save settings"; a refusal
    // leaves the dialog open, and Escape closes it.
    struct TSaver : wxTimer {
        const char* m_szTempReg = "20";
        int m_nSeen = 0;
        bool m_bStayedOpen = false;
        void Notify() override
        {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<OptionsDlg*>(window); dialog && dialog->IsModal() && !m_nSeen) {
                    ++m_nSeen;
                    dialog->m_pSchedulerLevels->SetValue("5");
                    dialog->m_pTempRegRatio->SetValue(m_szTempReg);
                    wxCommandEvent click(wxEVT_BUTTON, dialog->m_pSave->GetId());
                    click.SetEventObject(dialog->m_pSave);
                    dialog->m_pSave->GetEventHandler()->ProcessEvent(click);
                    m_bStayedOpen = dialog->IsModal();
                    if (m_bStayedOpen) {
                        wxKeyEvent key(wxEVT_CHAR_HOOK);
                        key.m_keyCode = WXK_ESCAPE;
                        dialog->GetEventHandler()->ProcessEvent(key);
                    }
                }
        }
    };
    {
        TSaver saver;
        saver.Start(100);
        g_bForceLock = true;
        Repaint();
        Click(optionsRect.left + 5, optionsRect.top + 5);
        EXPECT_EQ(saver.m_nSeen, 1);
        EXPECT_FALSE(saver.m_bStayedOpen);
    }
    EXPECT_EQ(g_nOpenDialogsCount.load(), 0);
    EXPECT_EQ(g_nOptionSchedulerLevels, 5);
    // The file keeps the levels as the reader expects them, one below the count, and the
    // writer's other keys; the writer keeps the file it replaced as the backup (it writes every
    // key at once, so the copy is the file before the save).
    const std::string saved = ReadText("options.ini"), backup = ReadText("options.ini.BAK");
    EXPECT_NE(saved.find("SchedulerLevels=4"), std::string::npos) << saved;
    EXPECT_NE(saved.find("MaxMemRatioForTempReg=20"), std::string::npos) << saved;
    EXPECT_NE(backup.find("[chess]"), std::string::npos);

    // An improper memory ratio: the message, the dialog stays open, and nothing is written.
    {
        TDialogAnswerer answerer({{"*", wxID_OK}});
        TSaver saver;
        saver.m_szTempReg = "101";
        saver.Start(100);
        g_bForceLock = true;
        Repaint();
        Click(optionsRect.left + 5, optionsRect.top + 5);
        EXPECT_EQ(saver.m_nSeen, 1);
        EXPECT_TRUE(saver.m_bStayedOpen);
        EXPECT_EQ(Texts(answerer.m_vecMessages), std::vector<std::string>{"Improper value in field with memory ratio for temporary data."});
    }
    EXPECT_EQ(ReadText("options.ini"), saved);
    EXPECT_EQ(ReadText("options.ini.BAK"), backup);
    g_nOptionSchedulerLevels = scheduler;
    g_nMaxMemRatioPerProblem = tempReg;
}

// The last problem of the file becomes the current one, once the start-up has ended; a change
// that an earlier test left on the current problem is discarded, not asked about.
void GoToTheLastProblem()
{
    ASSERT_TRUE(WaitForStartUp());
    TDialogAnswerer discard({{"There are changes in the current problem.*", wxID_NO}});
    NavigateBetweenProblems(GetLastProblemId(), true, true, true);
}

// Bulk paste: of four candidates a #2 with one key and a #1 are kept; a #2 with two keys and a
// #2 that mates in one are dropped. The first replaces the current problem, the second is
// appended, and the file is saved. (Each description follows a ">>"; its first line is the
// database's identifier line.) Any other message box is answered, so that the test fails
// instead of waiting for it.
TEST(Application, BulkPasteKeepsTheProblemsWithOneKeyAndNoShorterMate)
{
    GoToTheLastProblem();
    TProblem* problem = GetCurrentProblem();
    ASSERT_NE(problem, nullptr);
    ShowPosition("4k3/8/4K3/8/8/8/8/R7 w - - 0 1", 2);
    const std::size_t before = problemsToSolve.m_mapProblems.size();
    const std::string text =
        ">>\nFEN: 7k/6n1/7K/8/8/2R5/8/3B4\n#2\n1950\n>>\nFEN: k7/8/2K5/8/8/8/8/7R\n#2\n1951\n>>\n"
        "FEN: k7/8/1K6/8/8/8/8/7R\n#2\n1952\n>>\nFEN: k7/8/1K6/8/8/8/8/7R\n#1\n1953\n";
    CopyTextToClipboard(text);
    std::string now;
    ASSERT_TRUE(PumpUntil([&] { return GetTextFromClipboard(now) && now == text; }));
    TDialogAnswerer answerer({{"Bulk copy/paste is an operation that adds new problems*", wxID_OK},
                              {"2 new problem(s) added.", wxID_OK},
                              {"There are changes in the current problem.*", wxID_YES},
                              {"The same position already exists*", wxID_YES},
                              {"*", wxID_OK}});
    PostCommand(ID_BULK_PASTE);
    ASSERT_TRUE(PumpUntil([&answerer] { return answerer.m_nAnswered >= 2 && !g_bBulkPastePending; },
                          std::chrono::seconds(60)));
    std::string shown;
    for (const wxString& message : answerer.m_vecMessages) shown += message.ToStdString() + " | ";
    EXPECT_EQ(answerer.m_vecMessages.back(), "2 new problem(s) added.") << shown;
    // The question before the paste is an OK/Cancel question with the question icon.
    ASSERT_TRUE(answerer.m_vecMessages[0].StartsWith("Bulk copy/paste is an operation")) << shown;
    EXPECT_EQ(answerer.m_vecStyles[0] & (wxOK | wxCANCEL | wxICON_QUESTION), wxOK | wxCANCEL | wxICON_QUESTION);
    ASSERT_EQ(problemsToSolve.m_mapProblems.size(), before + 1);
    const TProblem* first = problemsToSolve.m_mapProblems.at(problem->m_nId);
    const TProblem* second = problemsToSolve.m_mapProblems.at(GetLastProblemId());
    EXPECT_EQ(first->GetChessboard()->GetFENCode(true), "7k/6n1/7K/8/8/2R5/8/3B4");
    EXPECT_EQ(first->m_wstrDescription, L"1950");
    EXPECT_EQ(second->GetChessboard()->GetFENCode(true), "k7/8/1K6/8/8/8/8/7R");
    EXPECT_EQ(second->m_nHalfMoves, 1);
    ASSERT_EQ(first->m_variants.size(), 1u);
    EXPECT_EQ(first->m_variants.begin()->second.m_vecMoves[0].m_strDescription, "Rc3-c8");
    EXPECT_FALSE(IsDirty());
}

// Bulk paste that keeps no candidate leaves the current problem as it was, its tags too,
// although each candidate was tried on it: two #1 prize winners with two mating moves each,
// two correct #2 without their stipulation (never solved at the current problem's), a text
// of blanks (which cannot be divided).
TEST(Application, BulkPasteThatKeepsNoCandidateLeavesTheProblemAsItWas)
{
    const std::string prizedWithTwoMates =
        ">>\nFEN: k7/8/1K6/8/8/8/8/6RR\n1st Prize\n#1\n1970\n>>\nFEN: k7/8/1K6/8/8/8/8/6RR\n1st Prize\n#1\n1971\n";
    const std::string withoutStipulation =
        ">>\nFEN: k7/1n6/K7/8/8/5R2/8/4B3\n1960\n>>\nFEN: k7/1n6/K7/8/8/5R2/8/4B3\n1961\n";
    const char* const noMatch = "No matching new problem with single solution has been found";
    const char* const cannotDivide =
        "Couldn't divide given input or FEN codes not found - try using regular copy-paste";
    const struct {
        std::string text;
        std::set<std::wstring> tags;
        const char* last;
    } cases[] = {{prizedWithTwoMates, {}, noMatch},
                 {prizedWithTwoMates, {L"2nd prize"}, noMatch},
                 {withoutStipulation, {}, noMatch},
                 {"   ", {}, cannotDivide}};
    GoToTheLastProblem();
    TProblem* problem = GetCurrentProblem();
    ASSERT_NE(problem, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ShowPosition("4k3/8/4K3/8/8/8/8/R7 w - - 0 1", 2);
        problem->m_setKeywords = c.tags;
        const std::size_t before = problemsToSolve.m_mapProblems.size();
        CopyTextToClipboard(c.text);
        std::string now;
        ASSERT_TRUE(PumpUntil([&] { return GetTextFromClipboard(now) && now == c.text; }));
        TDialogAnswerer answerer({{"Bulk copy/paste is an operation that adds new problems*", wxID_OK},
                                  {c.last, wxID_OK},
                                  {"*", wxID_OK}});
        PostCommand(ID_BULK_PASTE);
        ASSERT_TRUE(PumpUntil([&] { return !answerer.m_vecMessages.empty() && answerer.m_vecMessages.back() == c.last && !g_bBulkPastePending; },
                              std::chrono::seconds(60)));
        EXPECT_EQ(problemsToSolve.m_mapProblems.size(), before);
        EXPECT_EQ(problem->GetChessboard()->GetFENCode(true), "4k3/8/4K3/8/8/8/8/R7");
        EXPECT_EQ(problem->m_nHalfMoves, 3);
        EXPECT_EQ(problem->m_setKeywords, c.tags);
    }
    problem->m_setKeywords.clear();
    RestoreCurrentProblemBackup();
}

// Bulk paste whose save the user declines: two copies of one #1 are both kept (the file holds
// neither), so the save finds the second a duplicate of the first and asks; "No" leaves both
// problems in the open file, unsaved, and no write error is reported: the save of a duplicate
// declined counts as done, and the box counts the problems added.
TEST(Application, BulkPasteWhoseSaveIsDeclinedReportsNoWriteError)
{
    GoToTheLastProblem();
    ASSERT_NE(GetCurrentProblem(), nullptr);
    ShowPosition("4k3/8/4K3/8/8/8/8/R7 w - - 0 1", 2);
    const std::size_t before = problemsToSolve.m_mapProblems.size();
    const std::string file = wstring2string(problemsToSolve.m_wstrFileName);
    ASSERT_FALSE(file.empty());
    const std::string saved = ReadText(std::filesystem::path(file).filename().string());
    const std::string text = ">>\nFEN: k7/8/1K6/8/8/8/8/7R\n#1\n1953\n>>\nFEN: k7/8/1K6/8/8/8/8/7R\n#1\n1954\n";
    CopyTextToClipboard(text);
    std::string now;
    ASSERT_TRUE(PumpUntil([&] { return GetTextFromClipboard(now) && now == text; }));
    TDialogAnswerer answerer({{"Bulk copy/paste is an operation that adds new problems*", wxID_OK},
                              {"The same position already exists*", wxID_NO},
                              {"*", wxID_OK}});
    PostCommand(ID_BULK_PASTE);
    ASSERT_TRUE(PumpUntil([&answerer] { return answerer.m_nAnswered >= 3 && !g_bBulkPastePending; },
                          std::chrono::seconds(60)));
    Serve(100);
    std::vector<std::string> shown;
    for (const wxString& message : answerer.m_vecMessages) shown.push_back(message.ToStdString());
    // The question before the paste, the duplicate question and the count, no error.
    ASSERT_EQ(shown.size(), 3u) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown[1].rfind("The same position already exists", 0), 0u) << shown[1];
    EXPECT_EQ(shown[2], "2 new problem(s) added.");
    EXPECT_EQ(problemsToSolve.m_mapProblems.size(), before + 1);
    EXPECT_EQ(GetCurrentProblem()->GetChessboard()->GetFENCode(true), "k7/8/1K6/8/8/8/8/7R");
    EXPECT_TRUE(IsDirty());
    EXPECT_EQ(ReadText(std::filesystem::path(file).filename().string()), saved);
    // The problem appended goes again.
    RestoreCurrentProblemBackup();
    EXPECT_EQ(problemsToSolve.m_mapProblems.size(), before);
}

// --- The problem search ---

// Acts on the open "Find" dialog at each tick of the timer, until the action says it is done.
struct TFindDriver : wxTimer {
    std::function<bool(SearchProblemsDlg&)> m_fnAct;
    bool m_bDone = false, m_bSeen = false;
    int m_nQuietTicks = 0;
    explicit TFindDriver(std::function<bool(SearchProblemsDlg&)> act) : m_fnAct(std::move(act)) { Start(50); }
    void Notify() override
    {
        // A message box over the dialog runs its own loop: the dialog is left alone until that
        // loop has surely returned (ending the dialog's loop from inside it would end the box's).
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* box = dynamic_cast<wxDialog*>(window); box && box->IsModal() && box != g_pCurSearchProblemsDlg) {
                m_nQuietTicks = 0;
                return;
            }
        if (++m_nQuietTicks < 3) return;
        if (SearchProblemsDlg* dialog = g_pCurSearchProblemsDlg; dialog && dialog->IsModal()) {
            m_bSeen = true;
            if (!m_bDone) m_bDone = m_fnAct(*dialog);
        }
    }
};

void ClickButton(wxButton* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// Runs the Find command with the driver and waits until the dialog has gone.
void RunFind(TFindDriver& driver)
{
    PostCommand(ID_FIND_PROBLEM);
    // The modal dialog runs inside the pump until it closes.
    ASSERT_TRUE(PumpUntil([&] { return driver.m_bSeen && g_pCurSearchProblemsDlg.load() == nullptr; },
                          std::chrono::seconds(60)));
    driver.Stop();
    EXPECT_EQ(g_nOpenDialogsCount.load(), 0);
}

TEST(Application, FindDialogSearchesTheFileAndF3WalksTheMatches)
{
    ASSERT_TRUE(WaitForStartUp());
    {
        std::ofstream out(g_strAppTestDir + "/search.cp");
        out << "UTF-8\n"
               "1 #2\n{\n\tDescription: rook mate\n\tFEN: 4k3/8/8/8/8/8/8/R3K3\n}\n"
               "2 #3\n{\n\tDescription: knight\n\tFEN: 4k3/8/8/8/8/3n4/8/R3K3\n}\n"
               "3 #2\n{\n\tDescription: queen\n\tFEN: 4k3/8/8/8/8/8/8/3QK3\n}\n"
               "4 #2\n{\n\tDescription: two rooks\n\tFEN: 4k3/8/8/8/8/8/8/R3K2R\n}\n"
               "5 #4\n{\n\tDescription: bishop\n\tFEN: 4k3/8/8/8/8/8/8/4KB2\n}\n"
               "6 #2\n{\n\tDescription: the first one a file further\n\tFEN: 5k2/8/8/8/8/8/8/1R3K2\n}\n";
    }
    {
        TDialogAnswerer answerer({{"*", wxID_NO}});
        OpenProblems(string2wstring(g_strAppTestDir + "/search.cp").c_str(), false);
    }
    ASSERT_EQ(problemsToSolve.m_mapProblems.size(), 6u);
    NavigateBetweenProblems(5, true, true, true);

    // Mate in two: every #2 of the file, the first shown, F3 and Shift+F3 walk them in order.
    {
        TFindDriver driver([](SearchProblemsDlg& dialog) {
            dialog.m_pMateFrom->SetValue("2");
            dialog.m_pMateTo->SetValue("2abc");  // the number at the start counts
            ClickButton(dialog.m_pOK);
            return true;
        });
        RunFind(driver);
    }
    EXPECT_EQ(searchInfo.m_setProblemIds, (std::set<int32_t>{1, 3, 4, 6}));
    EXPECT_EQ(ReadText("SearchProblems.log"), "1\n3\n4\n6\n");
    EXPECT_EQ(GetCurrentProblem()->m_nId, 1);
    EXPECT_EQ(StatusText(),
              L"Found problems that match criteria: 4 (use F3/Shift+F3 to navigate to next/previous matching problem)");
    EXPECT_TRUE(g_pMyFrame.load()->GetMenuBar()->IsEnabled(ID_FIND_NEXT));
    std::vector<int> walked;
    for (int step = 0; step < 3; ++step) {
        PostCommand(ID_FIND_NEXT);
        Serve(100);
        walked.push_back(GetCurrentProblem()->m_nId);
    }
    EXPECT_EQ(walked, (std::vector<int>{3, 4, 6}));
    EXPECT_EQ(StatusText(), L"Problem 4 of 4 that match criteria");
    {
        // Past the last match: the message says that none follows and how many there are, with
        // the criteria that were used.
        TDialogAnswerer answerer({{"*", wxID_OK}});
        PostCommand(ID_FIND_NEXT);
        ASSERT_TRUE(PumpUntil([&] { return answerer.m_nAnswered == 1; }));
        EXPECT_EQ(answerer.m_vecMessages[0], "No problem found that matches search criteria\n(none after the current "
                                             "problem; all matches found: 4)\n\nSearch by stipulation (num.of moves) "
                                             ": from #2 to #2\n");
    }
    PostCommand(ID_FIND_PREVIOUS);
    Serve(100);
    EXPECT_EQ(GetCurrentProblem()->m_nId, 4);
    EXPECT_EQ(StatusText(), L"Problem 3 of 4 that match criteria");
    {
        // Before the first match the same, the other way.
        NavigateBetweenProblems(1, true, true, true);
        TDialogAnswerer answerer({{"*", wxID_OK}});
        PostCommand(ID_FIND_PREVIOUS);
        ASSERT_TRUE(PumpUntil([&] { return answerer.m_nAnswered == 1; }));
        EXPECT_TRUE(answerer.m_vecMessages[0].StartsWith("No problem found that matches search criteria\n(none "
                                                         "before the current problem; all matches found: 4)\n\n"))
            << answerer.m_vecMessages[0];
        EXPECT_EQ(GetCurrentProblem()->m_nId, 1);
    }

    // A refused field keeps the dialog open with the rows before it remembered.
    {
        TDialogAnswerer answerer({{"Improper number of pieces on chessboard.", wxID_OK}});
        int step = 0;
        TFindDriver driver([&](SearchProblemsDlg& dialog) {
            if (step == 0) {
                EXPECT_EQ(dialog.m_pMateFrom->GetValue(), "2");
                dialog.m_pMateTo->SetValue("3");
                dialog.m_pPiecesTo->SetValue("65");
                ClickButton(dialog.m_pOK);
            } else if (answerer.m_nAnswered == 1) {
                EXPECT_TRUE(dialog.IsModal());
                EXPECT_EQ(nLastTimeMateTo, 3);
                dialog.m_pMateTo->SetValue("2");
                dialog.m_pPiecesTo->SetValue("");
                ClickButton(dialog.m_pOK);
                return true;
            }
            ++step;
            return false;
        });
        RunFind(driver);
        EXPECT_EQ(answerer.m_nAnswered, 1);
    }
    EXPECT_EQ(nLastTimeMateTo, 2);

    // "knight (" as a regular expression: one message, what is wrong with the pattern, and no
    // matches; the dialog has closed and keeps the pattern for the next Find.
    {
        TDialogAnswerer answerer({{"*", wxID_OK}});
        TFindDriver driver([](SearchProblemsDlg& dialog) {
            wxCommandEvent reset;
            dialog.OnReset(reset);
            dialog.m_pSearchText->SetValue("knight (");
            dialog.m_pRegexp->SetValue(true);
            ClickButton(dialog.m_pOK);
            return true;
        });
        RunFind(driver);
        ASSERT_EQ(answerer.m_vecMessages.size(), 1u);
        EXPECT_EQ(answerer.m_vecMessages[0], "Illegal regular expression.\n\nError details:\nmissing ): knight (");
    }
    EXPECT_EQ(sLastSearchString, L"knight (");
    EXPECT_TRUE(searchInfo.m_setProblemIds.empty());
    EXPECT_FALSE(g_pMyFrame.load()->GetMenuBar()->IsEnabled(ID_FIND_NEXT));

    // A search by heuristic while a problem is being solved is refused.
    {
        SetRunning(true, 999);
        TDialogAnswerer answerer({{LangErrCannotSearchByHeurAsSolvingIsPending(), wxID_OK}});
        int step = 0;
        TFindDriver driver([&](SearchProblemsDlg& dialog) {
            if (step++ == 0) {
                dialog.m_pRegexp->SetValue(false);
                dialog.m_pSearchText->SetValue("");
                dialog.m_pHeuristics->SetValue("sh_captureknight");
                ClickButton(dialog.m_pOK);
            } else if (answerer.m_nAnswered == 1) {
                EXPECT_TRUE(dialog.IsModal());
                dialog.m_pHeuristics->SetValue("");
                ClickButton(dialog.m_pOK);
                return true;
            }
            return false;
        });
        RunFind(driver);
        SetRunning(false, 999);
        EXPECT_EQ(answerer.m_nAnswered, 1);
    }

    // Similar to the first problem: its position a file further on and the two with one man
    // more (three men allow one difference); the position itself is not.
    NavigateBetweenProblems(1, true, true, true);
    PostCommand(ID_FIND_SIMILAR_POSITIONS);
    Serve(200);
    EXPECT_EQ(searchInfo.m_setProblemIds, (std::set<int32_t>{2, 4, 6}));
    EXPECT_EQ(GetCurrentProblem()->m_nId, 2);
    EXPECT_EQ(StatusText(),
              L"Found similar problems: 3 (use F3/Shift+F3 to navigate to next/previous matching problem)");
}

// A search by heuristic over a larger file runs on its own thread: the dialog shows the
// progress, Cancel stops the search, and the matches found so far are shown.
TEST(Application, SearchByHeuristicRunsInTheBackgroundAndCancelStopsIt)
{
    // Enough problems that the search is still running when the dialog's progress is first
    // seen, also when the window's thread gets little of a loaded machine's time.
    constexpr int kProblems = 4000;
    {
        std::ofstream out(g_strAppTestDir + "/knights.cp");
        out << "UTF-8\n";
        for (int id = 1; id <= kProblems; ++id)
            out << id << " #7\n{\n\tDescription: knight " << id << "\n\tFEN: 4k3/8/8/8/8/3n4/8/R3K3\n}\n";
    }
    {
        TDialogAnswerer answerer({{"*", wxID_NO}});
        OpenProblems(string2wstring(g_strAppTestDir + "/knights.cp").c_str(), false);
    }
    ASSERT_EQ(problemsToSolve.m_mapProblems.size(), (size_t)kProblems);
    TDialogAnswerer answerer({{LangWrnSearchByHeurIsTimeConsuming(), wxID_OK}});
    int step = 0;
    bool threadSeen = false;
    wxString progress;
    TFindDriver driver([&](SearchProblemsDlg& dialog) {
        if (step == 0) {
            wxCommandEvent reset;
            dialog.OnReset(reset);
            dialog.m_pHeuristics->SetValue("SH_CAPTUREKNIGHT");
            ClickButton(dialog.m_pOK);
            ++step;
        } else if (step == 1 && dialog.m_thread.joinable() && !dialog.m_pStatus->GetLabel().empty()) {
            threadSeen = true;
            progress = dialog.m_pStatus->GetLabel();
            EXPECT_FALSE(dialog.m_pOK->IsEnabled());
            ClickButton(dialog.m_pCancel);
            ClickButton(dialog.m_pCancel);  // a second Cancel while stopping does nothing
            ++step;
        }
        return false;
    });
    RunFind(driver);
    EXPECT_TRUE(threadSeen);
    EXPECT_TRUE(progress.StartsWith("Problems found: ")) << progress;
    EXPECT_FALSE(g_bSearchProblemsPending);
    const size_t found = searchInfo.m_setProblemIds.size();
    EXPECT_GE(found, 10u);
    EXPECT_LT(found, (size_t)kProblems);
    EXPECT_EQ(GetCurrentProblem()->m_nId, 1);
}

// A script opens a file, runs the regression test into its log, removes the problems that
// also mate one move sooner and saves the file; comment lines are left alone, and a name
// outside the working folder stops the script with a message: the lines after it do not run.
TEST(Application, ScriptRunsItsLinesInOrder)
{
    {
        std::ofstream out(g_strAppTestDir + "/script.cp");
        out << "UTF-8\n"
               "1 #2\n{\n\tDescription: mates at once\n\tFEN: 4k3/8/4K3/8/8/8/8/7Q\n}\n"
               "2 #2\n{\n\tDescription: a true two-mover\n\tFEN: k7/8/2K5/8/8/8/8/1R6\n}\n"
               "3 #2\n{\n\tDescription: also at once\n\tFEN: k7/8/1K6/8/8/8/8/7R\n}\n";
        std::ofstream script(g_strAppTestDir + "/nightly.tws");
        script << "// the nightly run\n; a comment\n1 open(knights.cp)\n"
                  "  open(script.cp)\n"
                  "RUNREGTEST(withMirror) > nightly.log\n"
                  "VERIFYSHORTMATE(REMOVE)\n"
                  "open(../script.cp)\nopen(" << g_strAppTestDir << "/search.cp)\n";
    }
    TDialogAnswerer answerer({{"*", wxID_NO}, {"The script stopped at \"open(../script.cp)\"*", wxID_OK}});
    RunTWScript(string2wstring(g_strAppTestDir + "/nightly.tws"));
    ASSERT_TRUE(PumpUntil(
        [&answerer] {
            return !bThreadTWScriptRunning && StatusText() == L"Script complete." && !answerer.m_vecMessages.empty() &&
                   answerer.m_vecMessages.back().StartsWith("The script stopped at");
        },
        std::chrono::seconds(120)));
    JoinTWScriptThread();
    EXPECT_EQ(problemsToSolve.m_wstrFileName, string2wstring(g_strAppTestDir + "/script.cp"));
    EXPECT_FALSE(ReadText("nightly.log").empty());
    EXPECT_EQ(ReadText("ShortMate.log"), "1\n3\n");
    EXPECT_EQ(problemsToSolve.m_mapProblems.size(), 1u);
    const std::string saved = ReadText("script.cp");
    EXPECT_NE(saved.find("a true two-mover"), std::string::npos);
    EXPECT_EQ(saved.find("mates at once"), std::string::npos);
    EXPECT_EQ(GetCurrentProblem()->m_nId, 2);
}

// Acts once on the first modal dialog of type T.
template <class T>
struct TModalActor : wxTimer {
    explicit TModalActor(std::function<void(T&)> act) : m_act(std::move(act)) { Start(100); }
    void Notify() override
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<T*>(window); dialog && dialog->IsModal() && !m_nSeen) {
                ++m_nSeen;
                m_act(*dialog);
            }
    }
    std::function<void(T&)> m_act;
    int m_nSeen = 0;
    bool m_bStayedOpen = false;
};

void PressKey(wxDialog& dialog, int code)
{
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = code;
    dialog.GetEventHandler()->ProcessEvent(key);
}

// A #4 whose key is Rh1:a1, with a black bishop on a1 blocking the pawn on a2 (the search
// asks for the heuristics from four moves on).
constexpr const char* kBlockedFen = "k7/8/2K5/8/8/8/p7/b6R w - - 0 1";
constexpr const wchar_t* kBlockedKey = L"Rh1:a1";

// Prompted for heuristics, the search shows the dialog: a bad square keeps it open with the
// reader's message; Enter with two blocked figures lets the search go on with them, and the
// key is found.
TEST(Application, HeuristicsDialogOnTheEnginesRequestGoesOnWithTheChosenHeuristics)
{
    const bool prompt = g_bOptionPromptHeuristicsSelection;
    g_bOptionPromptHeuristicsSelection = true;
    TProblem& problem = ShowPosition(kBlockedFen, 4);
    TDialogAnswerer answerer({{"*", wxID_OK}});
    TModalActor<HeurSelDlg> driver([&](HeurSelDlg& dialog) {
        dialog.m_pUnblock->SetValue(true);
        dialog.m_arUnblockSquares[0]->SetValue("A1");
        dialog.m_arUnblockSquares[1]->SetValue("x9");
        PressKey(dialog, WXK_RETURN);
        driver.m_bStayedOpen = dialog.IsModal();
        dialog.m_arUnblockSquares[1]->SetValue("pa2");
        PressKey(dialog, WXK_RETURN);
    });
    PostCommand(ID_PROBLEM_SOLVE);
    ASSERT_TRUE(PumpUntil([] { return JobDone() && StatusText().rfind(kBlockedKey, 0) == 0; }, std::chrono::seconds(30)))
        << wxString(StatusText());
    g_bOptionPromptHeuristicsSelection = prompt;
    EXPECT_EQ(driver.m_nSeen, 1);
    EXPECT_EQ(Texts(answerer.m_vecMessages), std::vector<std::string>{"Invalid piece (Figure not let unblock #2)"});
    EXPECT_TRUE(driver.m_bStayedOpen);
    EXPECT_EQ(g_nOpenDialogsCount.load(), 0);
    EXPECT_NE(problem.m_nHeuristicsOnStartSelectedByUser & TChessboard::SH_DONTLETFIGUREUNBLOCK, 0u);
    EXPECT_NE(problem.m_strSortText.find("A1,A2"), std::string::npos)
        << problem.m_strSortText;
}

// Escape in the dialog stops the problem: no key is reported.
TEST(Application, HeuristicsDialogCancelStopsTheProblem)
{
    const bool prompt = g_bOptionPromptHeuristicsSelection;
    g_bOptionPromptHeuristicsSelection = true;
    ShowPosition(kBlockedFen, 4);
    TModalActor<HeurSelDlg> driver([](HeurSelDlg& dialog) { PressKey(dialog, WXK_ESCAPE); });
    PostCommand(ID_PROBLEM_SOLVE);
    ASSERT_TRUE(PumpUntil([&] { return driver.m_nSeen == 1 && JobDone(); }, std::chrono::seconds(30)));
    g_bOptionPromptHeuristicsSelection = prompt;
    EXPECT_EQ(StatusText().rfind(kBlockedKey, 0), std::wstring::npos) << wxString(StatusText());
    EXPECT_EQ(g_nOpenDialogsCount.load(), 0);
}

// The reader of the dialog on the problem's own board: every refusal with its message (the
// dialog stays open), and the values stored by the accepted settings.
TEST(Application, HeuristicsDialogReadsAndChecksItsFields)
{
    TProblem& problem = ShowPosition(kBlockedFen, 4);
    TChessboard* board = problem.GetChessboard();
    TChessboard::TThreadInfo& info = board->GetThreadInfo();
    g_pChessboardForHeurSelDialogBox = board;
    g_nMovesForHeurSelDialogBox = 0;
    g_pMovesForHeurSelDialogBox = nullptr;
    struct TCase {
        const char* name;
        std::function<void(HeurSelDlg&)> set;
        std::wstring message;  // empty: accepted without a message
    };
    // The solve before left its own relaxation counts in the thread record.
    auto ClearCountFields = [](HeurSelDlg& d) {
        d.m_pFiguresToCapture->SetValue("0");
        d.m_pDeferMoves->SetValue("0");
    };
    auto levelThree = [](HeurSelDlg& d) {
        d.m_pFFM->SetValue(true);
        d.m_arFFMLevels[5]->SetValue(true);
    };
    const TCase cases[] = {
        {"nothing checked", [](HeurSelDlg&) {}, L""},
        {"allow exc alone", [](HeurSelDlg& d) { d.m_pAllowExc->SetValue(true); },
         L"Heuristics 'Don't let black king move' is off, while 'allow exc' is on.\nIt requires correction."},
        {"corner 6 squares", [](HeurSelDlg& d) { d.m_pNearCorner->SetValue(true); d.m_pCornerDistance->SetValue("6"); },
         L"Invalid maximum distance from corner in the parameter of heuristics 'Keep king near corner'"},
        {"corner 3 moves",
         [](HeurSelDlg& d) {
             d.m_pNearCorner->SetValue(true);
             d.m_pCornerDistance->SetValue("3");
             d.m_pCornerMoves->SetValue(true);
         },
         L"Invalid maximum distance from corner in the parameter of heuristics 'Keep king near corner'"},
        {"figures empty", [](HeurSelDlg& d) { d.m_pFiguresToCapture->SetValue(""); },
         L"Invalid number of figures to capture for relaxation of edge heuristics"},
        {"defer without a reason", [](HeurSelDlg& d) { d.m_pDeferMoves->SetValue("2"); },
         L"Defer check is meaningful only when 'on advanced pawn' or 'on figure captured' selected."},
        {"blocked field 1 empty", [](HeurSelDlg& d) { d.m_pUnblock->SetValue(true); },
         L"Invalid piece (Figure not let unblock #1)"},
        {"blocked white piece",
         [](HeurSelDlg& d) {
             d.m_pUnblock->SetValue(true);
             d.m_arUnblockSquares[0]->SetValue("c3");
         },
         L"Improper square: Figure not let unblock #1"},
        {"blocked twice",
         [](HeurSelDlg& d) {
             d.m_pUnblock->SetValue(true);
             d.m_arUnblockSquares[0]->SetValue("a1");
             d.m_arUnblockSquares[2]->SetValue("Ba1");
         },
         L"Duplicate square: Figure not let unblock #3"},
        {"key figure pins nothing",
         [](HeurSelDlg& d) {
             d.m_pKeyWhiteFigure->SetValue(true);
             d.m_pKeyWhiteFigureSquare->SetValue("Rh1");
         },
         L"Invalid key white figure (pinned piece not found)"},
        {"key figure black",
         [](HeurSelDlg& d) {
             d.m_pKeyWhiteFigure->SetValue(true);
             d.m_pKeyWhiteFigureSquare->SetValue("a2");
         },
         L"Invalid key white figure"},
        {"key line ee", [](HeurSelDlg& d) { d.m_pKeyLine->SetValue(true); d.m_pKeyLineFile->SetValue("ee"); },
         L"Invalid field Key line"},
        {"key diagonal c1 h5",
         [](HeurSelDlg& d) {
             d.m_pKeyDiagonal->SetValue(true);
             d.m_pKeyDiagonal1->SetValue("c1");
             d.m_pKeyDiagonal2->SetValue("h5");
         },
         L"Invalid field Key diagonal"},
        {"zugzwang illegal move",
         [](HeurSelDlg& d) {
             d.m_pZugzwang->SetValue(true);
             d.m_pZugzwangMoves->SetValue("Rc3-d4");
         },
         L"Invalid move for SH_ZUGZWANG"},
        {"sea snake with the forced mate",
         [](HeurSelDlg& d) {
             d.m_pSeaSnake->SetValue(true);
             d.m_pApproach->SetValue("e4");
             d.m_pPendulum1->SetValue("a1");
             d.m_pPendulum2->SetValue("b2");
             d.m_pFFM->SetValue(true);
         },
         L"FindForcedMate cannot be used together with SeaSnake."},
        {"forced mate #3 relaxed 3 times",
         [&](HeurSelDlg& d) {
             levelThree(d);
             d.m_pFFMRelax->SetValue("3");
         },
         L"Number of heuristics relaxations for FFM is too large (max = 2 => #5)"},
        {"forced mate relaxations 1a",
         [&](HeurSelDlg& d) {
             levelThree(d);
             d.m_pFFMRelax->SetValue("1a");
         },
         L"Invalid value in field with number of heuristics relaxations for FFM (FindForcedMate)"},
        // The count is the number its digits make, leading zeros and all.
        {"forced mate relaxations 000",
         [&](HeurSelDlg& d) {
             levelThree(d);
             d.m_pFFMRelax->SetValue("000");
         },
         L""},
        {"forced mate relaxations 002",
         [&](HeurSelDlg& d) {
             levelThree(d);
             d.m_pLetRelax->SetValue(true);
             d.m_pFFMRelax->SetValue("002");
         },
         L""},
        {"forced mate relaxed 003 times",
         [&](HeurSelDlg& d) {
             levelThree(d);
             d.m_pFFMRelax->SetValue("003");
         },
         L"Number of heuristics relaxations for FFM is too large (max = 2 => #5)"},
        {"forced mate relaxations beyond any count",
         [&](HeurSelDlg& d) {
             levelThree(d);
             d.m_pFFMRelax->SetValue("18446744073709551617");
         },
         L"Number of heuristics relaxations for FFM is too large (max = 2 => #5)"},
        {"depth 17", [](HeurSelDlg& d) { d.m_pDepth->SetValue("17"); },
         L"Value of depth for quicker mate is out of range."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        board->m_nSpecialHeuristics = 0;
        HeurSelDlg dialog(g_pMyFrame.load());
        ASSERT_TRUE(dialog.Create());
        ClearCountFields(dialog);
        c.set(dialog);
        TDialogAnswerer answerer({{"*", wxID_OK}});
        EXPECT_EQ(dialog.FillHeuristicsFromDlgControls(board), c.message.empty());
        EXPECT_EQ(Texts(answerer.m_vecMessages), c.message.empty() ? std::vector<std::string>{}
                                                                    : std::vector<std::string>{wxString(c.message).utf8_string()});
    }

    // Accepted settings and what they store.
    board->m_nSpecialHeuristics = 0;
    {
        HeurSelDlg dialog(g_pMyFrame.load());
        ASSERT_TRUE(dialog.Create());
        ClearCountFields(dialog);
        dialog.m_pNearCorner->SetValue(true);
        dialog.m_pCornerDistance->SetValue("2");
        dialog.m_pCornerMoves->SetValue(true);
        dialog.m_pUnblock->SetValue(true);
        dialog.m_arUnblockSquares[0]->SetValue("a2");
        dialog.m_arUnblockSquares[2]->SetValue("A1");
        dialog.m_pKeyLine->SetValue(true);
        dialog.m_pKeyLineFile->SetValue(" e ");
        dialog.m_pKeyDiagonal->SetValue(true);
        dialog.m_pKeyDiagonal1->SetValue("c1");
        dialog.m_pKeyDiagonal2->SetValue("h6");
        levelThree(dialog);
        dialog.m_pFFMRelax->SetValue("2");
        dialog.m_pLetRelax->SetValue(false);
        dialog.m_pDepth->SetValue("16");
        dialog.m_pSkipDefer->SetValue(true);
        dialog.m_pAutoDynRelax->SetValue(false);
        dialog.m_pFFMAddCaptures->SetValue(false);
        dialog.m_pFFMTwice->SetValue(true);
        board->m_byMode = 1;
        // The relaxation count without relaxation is a note, not a refusal.
        TDialogAnswerer answerer({{"*", wxID_OK}});
        EXPECT_TRUE(dialog.FillHeuristicsFromDlgControls(board));
        EXPECT_EQ(Texts(answerer.m_vecMessages),
                  std::vector<std::string>{
                      "Note: relaxation of heuristics is off, so setting for FFM (2 time(s)) will be ignored"});
    }
    const uint32_t expected = TChessboard::SH_KEEPKINGNEARCORNER | TChessboard::SH_DONTLETFIGUREUNBLOCK |
                              TChessboard::SH_KEYLINE | TChessboard::SH_KEYDIAGONAL | TChessboard::SH_FINDFORCEDMATE;
    EXPECT_EQ(board->m_nSpecialHeuristics, expected);
    EXPECT_EQ(info.m_cKingNearCornerDistance, -2);
    ASSERT_EQ(info.m_nDLFUCount, 2);
    EXPECT_EQ(info.m_arDLFUSquares[0], 8);  // a2, then a1, without the gap
    EXPECT_EQ(info.m_arDLFUSquares[1], 0);
    EXPECT_EQ(board->m_arDLFUSquares[1], 0);
    EXPECT_EQ(board->m_arDLFUSquares[2], 255);
    EXPECT_EQ(problem.m_nKeyLine, 4);
    EXPECT_EQ(problem.m_nKeyDiagonal, 2 + 256 * 47);
    EXPECT_EQ(info.m_nFFMLevel, 7);
    EXPECT_EQ(info.m_nFFMBaseLevel, 7);
    EXPECT_EQ(info.m_nFFMExtraLevels, 2);
    EXPECT_EQ(info.m_bFFMWithOtherHeuristics, 1);  // the cycle runs twice
    EXPECT_EQ(info.m_nFFMWidth, 0);   // no captures next to the black king
    EXPECT_EQ(info.m_arEdgeParams[SKIP_DEFER_IF_NO_BALANCE_CHANGE], 1);
    EXPECT_EQ(info.m_arEdgeParams[AUTO_DYN_RELAX], 0);
    EXPECT_EQ(board->m_byMode, 1);  // heuristics are left: the pass with them runs
    EXPECT_EQ(problem.m_shLookForQuickerMateDepth, 31);
    EXPECT_EQ(board->m_nHeuristicsParams, board->CalcHeuristicsParams<false>());

    // A new dialog shows what was stored.
    {
        HeurSelDlg dialog(g_pMyFrame.load());
        ASSERT_TRUE(dialog.Create());
        // Tab walks the black-king rows, the position rows, the forced-mate group, the dynamic
        // relaxation box and the right-hand column, in that order.
        const wxWindowList& children = dialog.GetChildren();
        const auto at = [&children](wxWindow* w) { return children.IndexOf(w); };
        EXPECT_LT(at(dialog.m_pKingMove), at(dialog.m_pZugzwang));
        EXPECT_LT(at(dialog.m_pZugzwang), at(dialog.m_pFFM->GetParent()));
        EXPECT_LT(at(dialog.m_pFFM->GetParent()), at(dialog.m_pFiguresToCapture->GetParent()));
        EXPECT_LT(at(dialog.m_pFiguresToCapture->GetParent()), at(dialog.m_pLetRelax));
        EXPECT_LT(at(dialog.m_pLetRelax), at(dialog.m_pCancel));
        EXPECT_EQ(dialog.m_pCornerDistance->GetValue(), "2");
        EXPECT_TRUE(dialog.m_pCornerMoves->GetValue());
        EXPECT_EQ(dialog.m_arUnblockSquares[0]->GetValue(), "A2");
        EXPECT_EQ(dialog.m_arUnblockSquares[1]->GetValue(), "A1");
        EXPECT_EQ(dialog.m_arUnblockSquares[2]->GetValue(), "");
        EXPECT_EQ(dialog.m_pKeyLineFile->GetValue(), "E");
        EXPECT_EQ(dialog.m_pKeyDiagonal1->GetValue(), "C1");
        EXPECT_EQ(dialog.m_pKeyDiagonal2->GetValue(), "H6");
        EXPECT_TRUE(dialog.m_arFFMLevels[5]->GetValue());
        EXPECT_EQ(dialog.m_pFFMRelax->GetValue(), "2");
        EXPECT_TRUE(dialog.m_pFFMTwice->GetValue());
        EXPECT_FALSE(dialog.m_pFFMAddCaptures->GetValue());
        EXPECT_TRUE(dialog.m_pSkipDefer->GetValue());
        EXPECT_FALSE(dialog.m_pAutoDynRelax->GetValue());
        EXPECT_EQ(dialog.m_pDepth->GetValue(), "16");
        EXPECT_EQ(dialog.m_pSingleQueenMateSquares, nullptr);
        EXPECT_NE(dialog.m_pFFM->GetToolTipText().find("mate threat are considered"), wxString::npos);
    }
    // With every heuristic unchecked the search goes on with its pass without heuristics; a
    // sea snake given without only-after moves applies from White's first move.
    {
        board->m_nSpecialHeuristics = 0;
        board->m_byMode = 1;
        HeurSelDlg dialog(g_pMyFrame.load());
        ASSERT_TRUE(dialog.Create());
        ClearCountFields(dialog);
        dialog.m_pFFM->SetValue(false);
        EXPECT_TRUE(dialog.FillHeuristicsFromDlgControls(board));
        EXPECT_EQ(board->m_nSpecialHeuristics, 0u);
        EXPECT_EQ(board->m_byMode, 2);
    }
    {
        board->m_nSpecialHeuristics = 0;
        board->m_byMode = 1;
        info.m_bSeaSnakeInfoGiven = false;
        HeurSelDlg dialog(g_pMyFrame.load());
        ASSERT_TRUE(dialog.Create());
        ClearCountFields(dialog);
        dialog.m_pSeaSnake->SetValue(true);
        dialog.m_pApproach->SetValue("e4");
        dialog.m_pPendulum1->SetValue("a1");
        dialog.m_pPendulum2->SetValue("b2");
        EXPECT_TRUE(dialog.FillHeuristicsFromDlgControls(board));
        EXPECT_NE(board->m_nSpecialHeuristics & TChessboard::SH_SEASNAKE, 0u);
        EXPECT_TRUE(info.m_bSeaSnakeInfoGiven);
        EXPECT_TRUE(problem.m_seaSnakeOnlyAfter.empty());
        EXPECT_EQ(board->m_byMode, 1);
    }
    // The zugzwang moves are separated by runs of blanks too.
    {
        board->m_nSpecialHeuristics = 0;
        HeurSelDlg dialog(g_pMyFrame.load());
        ASSERT_TRUE(dialog.Create());
        ClearCountFields(dialog);
        dialog.m_pZugzwang->SetValue(true);
        dialog.m_pZugzwangMoves->SetValue("  Rh1-h2   Kc6-d6 ");
        EXPECT_TRUE(dialog.FillHeuristicsFromDlgControls(board));
        ASSERT_NE(problem.m_pMapZugzwangPositions, nullptr);
        EXPECT_EQ(problem.m_pMapZugzwangPositions->size(), 2u);
        problem.m_pMapZugzwangPositions->clear();
    }
    // "Show" reads the fields and lists the passes the relaxation would run.
    {
        board->m_nSpecialHeuristics = 0;
        HeurSelDlg dialog(g_pMyFrame.load());
        ASSERT_TRUE(dialog.Create());
        ClearCountFields(dialog);
        dialog.m_pDepth->SetValue("");
        TDialogAnswerer answerer({{"*", wxID_OK}});
        auto show = [&dialog] {
            wxCommandEvent click(wxEVT_BUTTON, dialog.m_pShow->GetId());
            click.SetEventObject(dialog.m_pShow);
            dialog.m_pShow->GetEventHandler()->ProcessEvent(click);
        };
        show();
        dialog.m_pKingMove->SetValue(true);
        dialog.m_pSurrounded->SetValue(true);
        dialog.m_pLetRelax->SetValue(true);
        show();
        ASSERT_EQ(answerer.m_vecMessages.size(), 2u);
        EXPECT_EQ(answerer.m_vecMessages[0], "No heuristics selected.");
        EXPECT_TRUE(answerer.m_vecMessages[1].StartsWith("Pass 1: SH_")) << answerer.m_vecMessages[1];
        EXPECT_NE(answerer.m_vecMessages[1].Find("\n\nPass 1b: "), wxNOT_FOUND) << answerer.m_vecMessages[1];
        // The list itself reads the fields first: a field the reading refuses shows its
        // message and no list.
        answerer.m_vecMessages.clear();
        dialog.m_pNearCorner->SetValue(true);
        dialog.m_pCornerDistance->SetValue("6");
        ShowHeuristicsRelaxationOrder(board, reinterpret_cast<unsigned long>(&dialog));
        EXPECT_EQ(Texts(answerer.m_vecMessages),
                  std::vector<std::string>{
                      "Invalid maximum distance from corner in the parameter of heuristics 'Keep king near corner'"});
    }
    problem.m_shLookForQuickerMateDepth = -1;
    board->m_nSpecialHeuristics = 0;
    g_pChessboardForHeurSelDialogBox = nullptr;
}

// The sort-indications command edits the shown problem's indications as one undo step; a
// malformed line keeps the dialog open and changes nothing. OK stands left of Cancel.
TEST(Application, SortIndicationsDialogReplacesTheIndicationsAsOneUndoStep)
{
    TProblem& problem = ShowPosition(kBlockedFen, 4);
    problem.m_sortIndications.FromString("");
    const std::size_t undo = GetUndoStackSize();
    TDialogAnswerer answerer({{"*", wxID_OK}});
    TModalActor<SortIndDlg> actor([&](SortIndDlg& dialog) {
        EXPECT_LT(dialog.m_pOK->GetPosition().x, dialog.m_pCancel->GetPosition().x);
        EXPECT_EQ(dialog.m_pText->GetValue(), "");
        dialog.m_pText->SetValue("x9-h8");
        PressKey(dialog, WXK_RETURN);
        actor.m_bStayedOpen = dialog.IsModal();
        EXPECT_EQ(GetUndoStackSize(), undo);
        dialog.m_pText->SetValue("  h1-h8  ");
        PressKey(dialog, WXK_RETURN);
    });
    PostCommand(ID_SORT_INDICATIONS);
    ASSERT_TRUE(PumpUntil([&] { return actor.m_nSeen == 1 && g_nOpenDialogsCount.load() == 0; }));
    EXPECT_TRUE(actor.m_bStayedOpen);
    EXPECT_EQ(answerer.m_vecMessages.size(), 1u);
    EXPECT_FALSE(problem.m_sortIndications.ToString().empty());
    EXPECT_EQ(GetUndoStackSize(), undo + 1);
    problem.m_sortIndications.FromString("");
}

// Saving a register asks for its size and compression, the dialog opening with an empty field
// and the box not ticked every time, OK left of Cancel: OK at once and a size below 1 are
// refused, "12MB" is 12; Escape leaves the stored answers alone.
TEST(Application, SaveRegisterDialogAsksForTheSizeAndCompression)
{
    const int32_t size = g_lSaveTmpRegisterSizeMB;
    const bool compress = g_bSaveTmpRegisterCompress;
    ASSERT_EQ(size, 10);
    ASSERT_TRUE(compress);
    TDialogAnswerer answerer({{"*", wxID_OK}});
    {
        TModalActor<SaveTmpRegDlg> actor([&](SaveTmpRegDlg& dialog) {
            EXPECT_LT(dialog.m_pOK->GetPosition().x, dialog.m_pCancel->GetPosition().x);
            EXPECT_EQ(dialog.m_pSize->GetValue(), "");
            EXPECT_FALSE(dialog.m_pCompress->GetValue());
            PressKey(dialog, WXK_RETURN);
            bool open = dialog.IsModal();
            dialog.m_pSize->SetValue("0");
            PressKey(dialog, WXK_RETURN);
            open = open && dialog.IsModal();
            // Below the 32 bits of the size: still too small, not its low bits (which read 1).
            dialog.m_pSize->SetValue("-4294967295");
            PressKey(dialog, WXK_RETURN);
            actor.m_bStayedOpen = open && dialog.IsModal();
            dialog.m_pSize->SetValue("12MB");
            PressKey(dialog, WXK_RETURN);
        });
        EXPECT_EQ(SaveTmpRegisterDlgBox(), 1);
        EXPECT_TRUE(actor.m_bStayedOpen);
        EXPECT_EQ(Texts(answerer.m_vecMessages),
                  (std::vector<std::string>{"Invalid value", "Invalid value", "Invalid value"}));
        EXPECT_EQ(g_lSaveTmpRegisterSizeMB, 12);
        EXPECT_FALSE(g_bSaveTmpRegisterCompress);
    }
    {
        TModalActor<SaveTmpRegDlg> actor([&](SaveTmpRegDlg& dialog) {
            dialog.m_pSize->SetValue("256");
            dialog.m_pCompress->SetValue(true);
            PressKey(dialog, WXK_RETURN);
        });
        EXPECT_EQ(SaveTmpRegisterDlgBox(), 1);
        EXPECT_EQ(g_lSaveTmpRegisterSizeMB, 256);
        EXPECT_TRUE(g_bSaveTmpRegisterCompress);
    }
    {
        // Above the 32 bits of the size: the largest size, not its low bits (which read 1).
        TModalActor<SaveTmpRegDlg> actor([&](SaveTmpRegDlg& dialog) {
            dialog.m_pSize->SetValue("4294967297");
            dialog.m_pCompress->SetValue(true);
            PressKey(dialog, WXK_RETURN);
        });
        EXPECT_EQ(SaveTmpRegisterDlgBox(), 1);
        EXPECT_EQ(g_lSaveTmpRegisterSizeMB, 2147483647);
        g_lSaveTmpRegisterSizeMB = 256;
    }
    {
        // The answers of the save before are not shown; Escape answers 2 and keeps them.
        TModalActor<SaveTmpRegDlg> actor([&](SaveTmpRegDlg& dialog) {
            EXPECT_EQ(dialog.m_pSize->GetValue(), "");
            EXPECT_FALSE(dialog.m_pCompress->GetValue());
            dialog.m_pSize->SetValue("3");
            PressKey(dialog, WXK_ESCAPE);
        });
        EXPECT_EQ(SaveTmpRegisterDlgBox(), 2);
        EXPECT_EQ(g_lSaveTmpRegisterSizeMB, 256);
        EXPECT_TRUE(g_bSaveTmpRegisterCompress);
    }
    g_lSaveTmpRegisterSizeMB = size;
    g_bSaveTmpRegisterCompress = compress;
}

// The Help menu's files and pages and the look-up in the problem databases go through the
// desktop's opener, which gets exactly the target. The status bar names a missing file or an
// opener that is not installed; an opener that starts leaves the status bar as it was, whatever
// its exit status.
TEST(Application, HelpAndLookUpCommandsOpenTheirTargetOrSayWhyNot)
{
    const std::string dir = g_strAppTestDir;
    const std::string before = "Mate in 2 found";
    const auto status = [] { return wxString(StatusText()).utf8_string(); };
    const auto command = [&before](int id) {
        UpdateProgressInfo(string2wstring(before).c_str());
        MenuCommand(id);
    };
    struct TCase {
        int m_nId;
        std::string m_sFile, m_sTarget;
    };
    const std::string pages = "file://" + dir + "/help/";
    const TCase cases[] = {
        {ID_HELP_QUICK_START, "help.png", "help.png"},
        {ID_HELP_README, "readme.txt", "readme.txt"},
        {ID_HELP_FAQ, "help/faq.html", pages + "faq.html"},
        {ID_HELP_HINTS, "help/hints.html", pages + "hints.html"},
        {ID_HELP_SOLUTION_MODES, "help/solution_modes.html", pages + "solution_modes.html"},
    };
    std::filesystem::create_directories(dir + "/help");
    {
        const TFakeOpener opener(dir, TFakeOpener::kRecords);
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.m_sFile);
            command(c.m_nId);
            EXPECT_EQ(status(), "Cannot open (no such file): " + dir + "/" + c.m_sFile);
            EXPECT_FALSE(opener.HasRun());
            std::ofstream(dir + "/" + c.m_sFile) << "help\n";
            command(c.m_nId);
            EXPECT_EQ(opener.Opened(), c.m_sTarget + "\n");
            EXPECT_EQ(status(), before);
        }
    }
    {
        // The exit status of an opener that ran is not reported: xdg-open may have waited for the
        // browser and give its failure long after the page opened.
        const TFakeOpener opener(dir, TFakeOpener::kRecords, 3);
        command(ID_HELP_README);
        EXPECT_EQ(opener.Opened(), "readme.txt\n");
        EXPECT_FALSE(PumpUntil([&] { return status() != before; }, std::chrono::seconds(1))) << status();
    }
    ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    const std::string pdb = GetDatabaseSearchAddress(*g_pCurrentChessboard.load(), 'P');
    const std::string meson = GetDatabaseSearchAddress(*g_pCurrentChessboard.load(), 'M');
    {
        // No opener at all, for a help file, a help page and the look-up in a problem database.
        const TFakeOpener none(dir, TFakeOpener::kNone);
        const std::string notInstalled = "Cannot open (xdg-open is not installed, package xdg-utils): ";
        command(ID_HELP_README);
        EXPECT_EQ(status(), notInstalled + "readme.txt");
        command(ID_HELP_FAQ);
        EXPECT_EQ(status(), notInstalled + pages + "faq.html");
        command(ID_FIND_IN_PDB);
        EXPECT_EQ(status(), notInstalled + pdb);
    }
    {
        const TFakeOpener opener(dir, TFakeOpener::kRecords);
        command(ID_FIND_IN_MESON);
        EXPECT_EQ(opener.Opened(), meson + "\n");
        EXPECT_EQ(status(), before);
    }
    for (const TCase& c : cases) std::filesystem::remove(dir + "/" + c.m_sFile);
    std::filesystem::remove(dir + "/help");
    UpdateProgressInfo(L"");
}

// The Help menu's about command: the text beside the picture, the toolkit's address as a link
// under the toolkit's name; Escape closes the box.
TEST(Application, AboutBoxShowsTheTextWithItsLink)
{
    wxString linkLabel, linkAddress;
    int links = 0, texts = 0;
    TModalActor<AboutDlg> actor([&](AboutDlg& dialog) {
        for (wxWindow* control : dialog.m_vecControls) {
            if (auto* link = dynamic_cast<wxHyperlinkCtrl*>(control)) {
                ++links;
                linkLabel = link->GetLabel();
                linkAddress = link->GetURL();
            } else if (auto* text = dynamic_cast<wxStaticText*>(control)) {
                texts += text->GetLabel().StartsWith("Tarnwick");
            }
        }
        PressKey(dialog, WXK_ESCAPE);
    });
    PostCommand(ID_HELP_ABOUT);
    ASSERT_TRUE(PumpUntil([&] { return actor.m_nSeen == 1 && g_nOpenDialogsCount.load() == 0; }));
    EXPECT_EQ(links, 1);
    EXPECT_EQ(linkLabel, "wxWidgets");
    EXPECT_EQ(linkAddress, "https://www.wxwidgets.org");
    EXPECT_EQ(texts, 1);
}

TEST(Application, QuitsByItsExitCommand)
{
    // The problems the tests changed are not saved.
    TDialogAnswerer answerer({{"*", wxID_NO}});
    PostCommand(ID_EXIT);
    ASSERT_TRUE(PumpUntil([] { return g_pMyFrame.load() == nullptr; }, std::chrono::seconds(10)));
    EXPECT_TRUE(problemsToSolve.m_mapProblems.empty());
    EXPECT_EQ(EngineThreadCount(), 0u);
}

}  // namespace
