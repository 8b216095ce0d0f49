// The window's layout as a user sees it, in each interface language: every dialog opens with
// its controls side by side (none over another, none outside the dialog) and each label shown
// whole (its best size fits the room it got); the main window resizes to the common screen
// sizes with the board and the right-hand panel inside it, and the board drawn and clicked at
// the size the window gives it; a long line of moves is drawn in cells that grow with the room
// beside the board, readable and clicked there, with its buttons beside the moves, over no move
// and no other button. A picture of each dialog and window size is kept in the build tree.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/hyperlink.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/wx.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/gui/about_dialog.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/canvas.h"
#include "chess/gui/clipboard_commands.h"
#include "chess/gui/dialog_texts.h"
#include "chess/gui/frame.h"
#include "chess/gui/heuristics_dialog.h"
#include "chess/gui/options_dialog.h"
#include "chess/gui/search_dialog.h"
#include "chess/gui/small_dialogs.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/problems/search_problems.h"
#include "chess/util/ui_texts.h"
#include "support/canvas_input.h"
#include "support/dialog_answerer.h"
#include "support/pump.h"
#include "support/shown_position.h"

// The run's own temporary directory, the working directory of the application it starts.
extern std::string g_strAppTestDir;

namespace {

const char* LanguageName(int64_t language)
{
    return language == 0 ? "pl" : language == 2 ? "uk" : "en";
}

// The controls of a window that a user sees, at any depth.
void CollectShown(wxWindow* window, std::vector<wxWindow*>& controls)
{
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel()) continue;
        controls.push_back(child);
        CollectShown(child, controls);
    }
}

bool IsWithin(const wxWindow* inner, const wxWindow* outer)
{
    for (const wxWindow* w = inner->GetParent(); w; w = w->GetParent())
        if (w == outer) return true;
    return false;
}

// The rectangle of a control in its top-level window's client coordinates, summed up from the
// positions within each parent (a group box's own screen position is not reliable).
wxRect RectInWindow(const wxWindow* control)
{
    wxPoint at = control->GetPosition();
    for (const wxWindow* parent = control->GetParent(); parent && !parent->IsTopLevel();
         parent = parent->GetParent())
        at += parent->GetPosition() + parent->GetClientAreaOrigin();
    return wxRect(at, control->GetSize());
}

std::string Describe(const wxWindow* window)
{
    std::ostringstream text;
    const wxRect r = RectInWindow(window);
    text << wxString(window->GetClassInfo()->GetClassName()).utf8_string() << " \""
         << window->GetLabel().utf8_string() << "\" at (" << r.x << ", " << r.y << ") " << r.width
         << "x" << r.height;
    return text.str();
}

// The faults of a laid-out window: a control outside the client area, two controls over each
// other (a group box may only hold controls whole), a label whose text needs more room than
// its control has.
std::vector<std::string> LayoutFaults(wxWindow& window)
{
    std::vector<std::string> faults;
    std::vector<wxWindow*> controls;
    CollectShown(&window, controls);
    const wxRect client(wxPoint(0, 0), window.GetClientSize());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        wxWindow* a = controls[i];
        const wxRect ra = RectInWindow(a);
        if (!client.Contains(ra)) faults.push_back("outside the dialog: " + Describe(a));
        const bool label = dynamic_cast<wxStaticText*>(a) || dynamic_cast<wxCheckBox*>(a) ||
                           dynamic_cast<wxRadioButton*>(a) || dynamic_cast<wxButton*>(a) ||
                           dynamic_cast<wxHyperlinkCtrl*>(a) || dynamic_cast<wxStaticBox*>(a);
        const wxSize best = a->GetBestSize(), size = a->GetSize();
        if (label && (best.x > size.x || best.y > size.y))
            faults.push_back("cut (needs " + std::to_string(best.x) + "x" + std::to_string(best.y) +
                             "): " + Describe(a));
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            wxWindow* b = controls[j];
            if (IsWithin(a, b) || IsWithin(b, a)) continue;
            const wxRect rb = RectInWindow(b);
            if (!ra.Intersects(rb)) continue;
            const bool boxA = dynamic_cast<wxStaticBox*>(a) != nullptr,
                       boxB = dynamic_cast<wxStaticBox*>(b) != nullptr;
            if ((boxA && !boxB && ra.Contains(rb)) || (boxB && !boxA && rb.Contains(ra))) continue;
            faults.push_back("over each other: " + Describe(a) + " and " + Describe(b));
        }
    }
    return faults;
}

// A picture of the screen area of a window, saved under the build tree. The X server's own
// picture is taken (ImageMagick's import): the toolkit's screen device keeps showing its first
// picture.
void KeepPicture(wxWindow& window, const std::string& name)
{
    const char* directory = std::getenv("TARNWICK_SCREENSHOT_DIR");
    if (!directory) return;
    window.Update();
    const wxRect r = window.GetScreenRect();
    const std::string path = std::string(directory) + "/" + name + ".png";
    const wxString crop = wxString::Format("%dx%d+%d+%d", r.width, r.height, r.x, r.y);
    const wxString command = "import -window root -crop " + crop + " " + wxString::FromUTF8(path);
    EXPECT_EQ(wxExecute(command, wxEXEC_SYNC), 0) << command;
}

// Checks a dialog once its modal loop runs (the toolkit paints it there), keeps its picture
// and closes it.
struct TModalCheck : wxTimer {
    TModalCheck(wxDialog& dialog, std::string name) : m_dialog(dialog), m_strName(std::move(name))
    {
    }
    void Notify() override
    {
        if (!m_dialog.IsModal()) return;
        Stop();
        for (const std::string& fault : LayoutFaults(m_dialog)) ADD_FAILURE() << fault;
        // The dialog fits the smallest common screen.
        EXPECT_LE(m_dialog.GetSize().x, 1366);
        EXPECT_LE(m_dialog.GetSize().y, 740);
        KeepPicture(m_dialog, m_strName);
        m_bChecked = true;
        m_dialog.EndModal(5101);
    }
    wxDialog& m_dialog;
    std::string m_strName;
    bool m_bChecked = false;
};

// Builds a dialog in each language and checks it as it shows.
template <class TDialog>
void CheckDialogInEveryLanguage(const std::string& name, const std::function<void()>& prepare = {})
{
    const int64_t language = g_lCurrentLanguage;
    for (const int64_t id : {int64_t(0), int64_t(1), int64_t(2)}) {
        SCOPED_TRACE(LanguageName(id));
        g_lCurrentLanguage = id;
        if (prepare) prepare();
        {
            TDialog dialog(g_pMyFrame.load());
            ASSERT_TRUE(dialog.Create());
            TModalCheck check(dialog, "layout_" + name + "_" + LanguageName(id));
            check.Start(700);
            dialog.ShowModal();
            EXPECT_TRUE(check.m_bChecked);
        }
        Serve(100);
    }
    g_lCurrentLanguage = language;
}

TEST(WindowLayout, StartsUp)
{
    ASSERT_TRUE(PumpUntil([] { return g_bAppInitialized.load() && GetCurrentProblem() != nullptr; },
                          std::chrono::seconds(20)));
    Serve(300);
}

TEST(WindowLayout, HeuristicsDialog)
{
    TProblem& problem = ShowPosition("k7/8/2K5/8/8/8/p7/b6R w - - 0 1", 4);
    CheckDialogInEveryLanguage<HeurSelDlg>("heuristics", [&problem] {
        g_pChessboardForHeurSelDialogBox = problem.GetChessboard();
        g_nMovesForHeurSelDialogBox = 0;
        g_pMovesForHeurSelDialogBox = nullptr;
    });
}

TEST(WindowLayout, FindDialog)
{
    CheckDialogInEveryLanguage<SearchProblemsDlg>("find");
}

TEST(WindowLayout, OptionsDialog)
{
    CheckDialogInEveryLanguage<OptionsDlg>("options");
}

TEST(WindowLayout, SortIndicationsDialog)
{
    TProblem& problem = ShowPosition("k7/8/2K5/8/8/8/p7/b6R w - - 0 1", 4);
    CheckDialogInEveryLanguage<SortIndDlg>("sort_indications", [&problem] {
        g_pChessboardForSortIndicationsDlg = problem.GetChessboard();
    });
}

TEST(WindowLayout, SaveTemporaryRegisterDialog)
{
    CheckDialogInEveryLanguage<SaveTmpRegDlg>("save_tmpreg");
}

TEST(WindowLayout, AboutBox)
{
    CheckDialogInEveryLanguage<AboutDlg>("about");
}

// The labels of a window's controls, at any depth, as they read.
std::set<std::wstring> Labels(wxWindow& window)
{
    std::set<std::wstring> labels;
    for (wxWindow* child : window.GetChildren()) {
        labels.insert(child->GetLabel().ToStdWstring());
        labels.merge(Labels(*child));
    }
    return labels;
}

// The dialogs' texts in each language: a text the program has in three languages shows in the
// chosen one, and the texts it has in English only read the same in every language. Each case
// names the dialog and the text in Polish, English and Ukrainian (the blanks after some
// Ukrainian texts are theirs).
TEST(WindowLayout, DialogTextsFollowTheLanguageWhereTheyHaveThree)
{
    TProblem& problem = ShowPosition("k7/8/2K5/8/8/8/p7/b6R w - - 0 1", 4);
    g_pChessboardForHeurSelDialogBox = problem.GetChessboard();
    g_nMovesForHeurSelDialogBox = 0;
    g_pMovesForHeurSelDialogBox = nullptr;
    g_pChessboardForSortIndicationsDlg = problem.GetChessboard();
    const auto labelsOf = [](auto* dialog) {
        std::unique_ptr<std::remove_pointer_t<decltype(dialog)>> owner(dialog);
        EXPECT_TRUE(dialog->Create());
        return Labels(*dialog);
    };
    using TLabels = std::function<std::set<std::wstring>()>;
    const std::map<std::string, TLabels> dialogs = {
        {"options", [&] { return labelsOf(new OptionsDlg(g_pMyFrame.load())); }},
        {"find", [&] { return labelsOf(new SearchProblemsDlg(g_pMyFrame.load())); }},
        {"heuristics", [&] { return labelsOf(new HeurSelDlg(g_pMyFrame.load())); }},
        {"sort indications", [&] { return labelsOf(new SortIndDlg(g_pMyFrame.load())); }},
        {"save register", [&] { return labelsOf(new SaveTmpRegDlg(g_pMyFrame.load())); }},
    };
    const struct {
        const char* dialog;
        const wchar_t* text[3];
    } cases[] = {
        {"options", {L"Tak (quick mode)", L"Yes (quick mode)", L"Так (quick mode)     "}},
        {"options", {L"Nie", L"No", L"Ні   "}},
        {"options",
         {L"Tak i otwórz plik", L"Yes and open file", L"Так, і відкрити файл                  "}},
        {"options", {L"Custom scheduler", L"Custom scheduler", L"Custom scheduler"}},
        {"options",
         {L"Only info is status bar", L"Only info is status bar", L"Only info is status bar"}},
        {"options", {L"min.;  file size:", L"min.;  file size:", L"min.;  file size:"}},
        {"options", {L"&Save settings", L"&Save settings", L"&Save settings"}},
        {"find", {L"Case sensitive", L"Case sensitive", L"Case sensitive"}},
        {"find", {L"Search by FEN code:", L"Search by FEN code:", L"Search by FEN code:"}},
        {"heuristics", {L"Let relax heuristics", L"Let relax heuristics", L"Let relax heuristics"}},
        {"heuristics", {L"Sort indications...", L"Sort indications...", L"Sort indications..."}},
        {"sort indications",
         {L"Moves should be separated with a comma or semicolon.",
          L"Moves should be separated with a comma or semicolon.",
          L"Moves should be separated with a comma or semicolon."}},
        {"save register", {L"Compress data", L"Compress data", L"Compress data"}},
        {"save register",
         {L"Expected max.file size:", L"Expected max.file size:", L"Expected max.file size:"}},
    };
    const int64_t language = g_lCurrentLanguage;
    for (const int64_t id : {int64_t(0), int64_t(1), int64_t(2)}) {
        SCOPED_TRACE(LanguageName(id));
        g_lCurrentLanguage = id;
        std::map<std::string, std::set<std::wstring>> shown;
        for (const auto& [name, labels] : dialogs) shown[name] = labels();
        for (const auto& c : cases)
            EXPECT_TRUE(shown[c.dialog].count(c.text[id]))
                << c.dialog << ": " << wxString(c.text[id]);
        // The dialogs' checks answer in the language, under its caption.
        TDialogAnswerer answerer({{"*", wxID_OK}});
        EXPECT_FALSE(ValidateSaveTmpRegDlg(0));
        {
            SearchProblemsDlg find(g_pMyFrame.load());
            ASSERT_TRUE(find.Create());
            find.m_pFENCode->SetValue("not a position");
            wxCommandEvent ok;
            find.OnOKEvent(ok);
            // A code the board reads but refuses (no black king) gets the same one line.
            find.m_pFENCode->SetValue("8/8/8/8/8/8/8/K7 w - - 0 1");
            find.OnOKEvent(ok);
        }
        ResetSearchDlgVariables();
        const wchar_t* const invalid[] = {L"Niepoprawna wartość", L"Invalid value",
                                          L"Недійсне значення"};
        const wchar_t* const fen[] = {L"Nieprawidłowy kod FEN.", L"Improper FEN code.",
                                      L"Недійсний код FEN."};
        const wchar_t* const caption[] = {L"Informacja", L"Information", L"Інформація"};
        ASSERT_EQ(answerer.m_vecMessages.size(), 3u);
        EXPECT_EQ(answerer.m_vecMessages[0], invalid[id]);
        EXPECT_EQ(answerer.m_vecMessages[1], fen[id]);
        EXPECT_EQ(answerer.m_vecMessages[2], fen[id]);
        EXPECT_EQ(answerer.m_vecCaptions, std::vector<wxString>(3, caption[id]));
    }
    g_lCurrentLanguage = language;
}

void Repaint()
{
    g_pMyCanvas.load()->Refresh(true);
    Serve(150);
    g_pMyCanvas.load()->Update();
    Serve(50);
}

// The main window given a new size, served until the X server has applied it: the canvas then
// fills the frame's client area and keeps its size for a while (a frame's size is set at once,
// the canvas follows when the server's configure event arrives, late on a loaded machine), and
// the canvas is repainted at that size.
void ResizeFrame(const wxSize& size)
{
    MyFrame* frame = g_pMyFrame;
    MyCanvas* canvas = g_pMyCanvas;
    frame->SetSize(size);
    wxSize last;
    auto stableSince = std::chrono::steady_clock::now();
    PumpUntil(
        [&] {
            const wxSize now = canvas->GetSize();
            if (now != last || now != frame->GetClientSize()) {
                last = now;
                stableSince = std::chrono::steady_clock::now();
                return false;
            }
            return std::chrono::steady_clock::now() - stableSince > std::chrono::milliseconds(300);
        },
        std::chrono::seconds(20));
    Repaint();
}

// The main window resized to the common screens: it takes the size, the canvas fills its
// client area, and the board, the right-hand panel and every control shown lie inside it; it
// cannot be made smaller than a 1366 x 768 screen allows, and no smaller than its controls.
TEST(WindowLayout, MainWindowResizesToTheCommonScreens)
{
    MyFrame* frame = g_pMyFrame;
    MyCanvas* canvas = g_pMyCanvas;
    ShowPosition("k7/8/2K5/8/8/8/p7/b6R w - - 0 1", 4);
    EXPECT_TRUE(frame->HasFlag(wxRESIZE_BORDER));
    EXPECT_LE(frame->GetMinSize().x, 1366);
    EXPECT_LE(frame->GetMinSize().y, 740);
    for (const wxSize& size : {wxSize(1366, 768), wxSize(1920, 1080), wxSize(1024, 740)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        ResizeFrame(size);
        EXPECT_EQ(frame->GetSize(), size);
        EXPECT_EQ(canvas->GetSize(), frame->GetClientSize());
        const wxRect client(canvas->GetClientSize());
        // The board with its labels, the panel and its switch.
        EXPECT_TRUE(client.Contains(wxRect(0, 40, 420, 420)));
        EXPECT_TRUE(client.Contains(wxRect(429, 40, 196, 420)));
        for (wxWindow* child : canvas->GetChildren()) {
            if (!child->IsShown()) continue;
            EXPECT_TRUE(client.Contains(child->GetRect())) << Describe(child);
        }
        KeepPicture(*frame,
                    "layout_frame_" + std::to_string(size.x) + "x" + std::to_string(size.y));
    }
    // Smaller than its controls, the window keeps its minimum.
    ResizeFrame(wxSize(300, 300));
    EXPECT_GE(frame->GetClientSize().x, 640);
    EXPECT_GE(frame->GetClientSize().y, 500);
    ResizeFrame(wxSize(1366, 768));
}

// The X server's picture of the canvas (what the user sees), read back.
wxImage CanvasPicture()
{
    MyCanvas* canvas = g_pMyCanvas;
    canvas->Update();
    const wxRect r(canvas->GetScreenPosition(), canvas->GetClientSize());
    // In this run's own directory: a fixed name in /tmp would be shared with any other run of
    // these tests on the machine, which could overwrite or remove it before it is read.
    const std::string path = g_strAppTestDir + "/canvas_picture.png";
    const wxString command =
        wxString::Format("import -window root -crop %dx%d+%d+%d ", r.width, r.height, r.x, r.y) +
        wxString::FromUTF8(path);
    EXPECT_EQ(wxExecute(command, wxEXEC_SYNC), 0) << command;
    wxImage image;
    EXPECT_TRUE(image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
    std::remove(path.c_str());
    return image;
}

// The colour of an empty board square at a pixel: 'l' light, 'd' dark, '-' anything else.
char SquareShade(const wxImage& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) return '-';
    const auto near = [&](int r, int g, int b) {
        return std::abs(image.GetRed(x, y) - r) < 12 && std::abs(image.GetGreen(x, y) - g) < 12 &&
               std::abs(image.GetBlue(x, y) - b) < 12;
    };
    return near(240, 217, 181) ? 'l' : near(181, 136, 99) ? 'd' : '-';
}

// The lengths of the runs of square colours met from a point in a direction, up to the first
// pixel that is no square colour; each run has to alternate with the one before.
std::vector<int> ShadeRuns(const wxImage& image, wxPoint from, wxPoint step)
{
    std::vector<int> runs;
    char last = '-';
    for (wxPoint at = from;; at += step) {
        const char shade = SquareShade(image, at.x, at.y);
        if (shade == '-') break;
        if (shade == last)
            ++runs.back();
        else
            runs.push_back(1);
        last = shade;
    }
    return runs;
}

// The board drawn on the screen for each window size: the side of its squares measured on the
// X server's picture, along the empty a-file and the eighth rank, grows with the window and
// shrinks back with it; the board with its labels, the panel and every control lie inside the
// window, no control covers the board or another (the info button stands under the star at
// the problem's own position); a drag between drawn squares makes that move (a pawn's
// promotion takes the piece of the quarter it is released on) and a click on a drawn square
// in position setting puts the palette's piece there.
TEST(WindowLayout, TheBoardFollowsTheWindowsSizeAndItsSquaresTakeTheClicks)
{
    MyFrame* frame = g_pMyFrame;
    MyCanvas* canvas = g_pMyCanvas;
    std::vector<int> measured;
    // The smallest window (its minimum size), the two common screens, and the smallest again.
    for (const wxSize& size :
         {wxSize(300, 300), wxSize(1366, 768), wxSize(1920, 1080), wxSize(300, 300)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        ResizeFrame(size);
        g_bForceLock = true;
        TProblem& problem = ShowPosition("7k/3P4/8/8/8/8/8/1R4K1 w - - 0 1", 3);
        MoveBackAll(true, true);
        Repaint();
        Serve(200);
        const wxImage picture = CanvasPicture();
        ASSERT_TRUE(picture.IsOk());
        // Down the a-file from the board's top (y = 40): eight squares of one side each.
        const std::vector<int> down = ShadeRuns(picture, wxPoint(3, 40), wxPoint(0, 1));
        ASSERT_EQ(down.size(), 8u) << testing::PrintToString(down);
        const int side = down[0];
        for (int run : down) EXPECT_EQ(run, side) << testing::PrintToString(down);
        // Along the eighth rank, a8 to g8 (the black king stands on h8).
        const std::vector<int> across = ShadeRuns(picture, wxPoint(0, 42), wxPoint(1, 0));
        ASSERT_GE(across.size(), 7u) << testing::PrintToString(across);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(across[static_cast<std::size_t>(i)], side);
        measured.push_back(side);
        const wxRect client(canvas->GetClientSize());
        const wxRect board(0, 40, 8 * side, 8 * side);
        // The board and its labels (as thick as they are at 50-pixel squares, scaled).
        const int labels = (20 * side + 25) / 50;
        EXPECT_TRUE(client.Contains(wxRect(0, 40, 8 * side + labels, 8 * side + labels)));
        for (wxWindow* child : canvas->GetChildren()) {
            if (!child->IsShown()) continue;
            EXPECT_TRUE(client.Contains(child->GetRect())) << Describe(child);
            EXPECT_FALSE(child->GetRect().Intersects(board)) << Describe(child);
            for (wxWindow* other : canvas->GetChildren()) {
                if (other == child || !other->IsShown()) continue;
                EXPECT_FALSE(child->GetRect().Intersects(other->GetRect()))
                    << Describe(child) << " and " << Describe(other);
            }
        }
        KeepPicture(*frame, "layout_board_" + std::to_string(side));
        const auto centre = [&](int file, int rank) {
            return wxPoint(side * file + side / 2, 40 + side * (7 - rank) + side / 2);
        };
        // The rook's move b1-b7 dragged over the drawn squares.
        Drag({centre(1, 0), centre(1, 3), centre(1, 6)});
        const TChessboard* shown = g_pCurrentChessboard.load();
        EXPECT_EQ(shown->m_arBoard[49], WR);
        EXPECT_EQ(shown->m_arBoard[1], 0);
        MoveBackAll(true, true);
        // The pawn's d7-d8 released on the lower right quarter of the drawn d8: the knight of
        // the promotion choice.
        Drag({centre(3, 6), wxPoint(3 * side + 3 * side / 4, 40 + 3 * side / 4)});
        EXPECT_EQ(g_pCurrentChessboard.load()->m_arBoard[59], WN);
        MoveBackAll(true, true);
        // Position setting: the white queen from the palette, a click on the drawn e4 and one
        // on the bottom-left pixel of the drawn g7.
        g_bForceLock = false;
        Repaint();
        ASSERT_FALSE(IsLocked());
        ASSERT_TRUE(canvas->m_pAllPieces->IsShown());
        const wxRect palette = canvas->m_pAllPieces->GetRect();
        Click(palette.x + 48, palette.y + 12);
        ASSERT_EQ(selectedPiece, WQ);
        Click(centre(4, 3).x, centre(4, 3).y);
        Click(6 * side + 1, 40 + 2 * side - 1);
        const unsigned char* squares = problem.GetChessboard()->m_arBoard;
        EXPECT_EQ(squares[28], WQ);
        EXPECT_EQ(squares[54], WQ);
        EXPECT_EQ(problem.GetChessboard()->GetFENCode(true), "7k/3P2Q1/8/8/4Q3/8/8/1R4K1");
        selectedPiece = 0;
    }
    ASSERT_EQ(measured.size(), 4u);
    EXPECT_EQ(measured[0], 50);
    EXPECT_GE(measured[1], 65);
    EXPECT_GE(measured[2], 100);
    EXPECT_EQ(measured[3], 50);
    ResizeFrame(wxSize(1366, 768));
}

// A line of text drawn in the right-hand panel, as the X server shows it: its top and bottom
// rows and the runs of text along it (a gap wider than half the line's height parts two runs).
struct TTextLine {
    int top = 0, bottom = 0;
    std::vector<wxRect> runs;
};

// The moves made are drawn black, dark green or dark blue, the moves taken back light grey
// (186); the buttons' glyphs are coloured and lighter, their frames bluish grey.
bool IsTextPixel(const wxImage& image, int x, int y)
{
    const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
    const int high = std::max({r, g, b});
    return high < 80 || (high < 200 && high - std::min({r, g, b}) < 24);
}

// The lines of text right of x = left, from the panel's top (y = 140) down.
std::vector<TTextLine> TextLines(const wxImage& image, int left)
{
    std::vector<TTextLine> lines;
    bool inLine = false;
    for (int y = 140; y < image.GetHeight(); ++y) {
        bool text = false;
        for (int x = left; x < image.GetWidth() && !text; ++x) text = IsTextPixel(image, x, y);
        if (text && !inLine) lines.push_back({y, y, {}});
        if (text) lines.back().bottom = y;
        inLine = text;
    }
    for (TTextLine& line : lines) {
        const int height = line.bottom - line.top + 1, gap = std::max(3, height / 2);
        int first = -1, last = -1;
        for (int x = left; x <= image.GetWidth(); ++x) {
            bool text = false;
            for (int y = line.top; x < image.GetWidth() && y <= line.bottom && !text; ++y)
                text = IsTextPixel(image, x, y);
            if (x < image.GetWidth() && !text) continue;
            if (last >= 0 && (x == image.GetWidth() || x - last > gap)) {
                line.runs.emplace_back(first, line.top, last - first + 1, height);
                first = -1;
            }
            if (x == image.GetWidth()) break;
            if (first < 0) first = x;
            last = x;
        }
    }
    return lines;
}

std::string Show(const std::vector<TTextLine>& lines)
{
    std::ostringstream text;
    for (const TTextLine& line : lines) {
        text << line.top << "-" << line.bottom << ":";
        for (const wxRect& run : line.runs) text << " " << run.x << "+" << run.width;
        text << "\n";
    }
    return text.str();
}

// The buttons shown on the canvas stand apart from each other and from every piece of text
// of the panel.
void CheckButtonsApart(const std::vector<TTextLine>& lines)
{
    MyCanvas* canvas = g_pMyCanvas;
    std::vector<wxWindow*> shown;
    for (wxWindow* child : canvas->GetChildren())
        if (child->IsShown()) shown.push_back(child);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(wxRect(canvas->GetClientSize()).Contains(shown[i]->GetRect()))
            << Describe(shown[i]);
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->GetRect().Intersects(shown[j]->GetRect()))
                << Describe(shown[i]) << " and " << Describe(shown[j]);
        for (const TTextLine& line : lines)
            for (const wxRect& run : line.runs)
                EXPECT_FALSE(shown[i]->GetRect().Intersects(run))
                    << Describe(shown[i]) << " over the text at (" << run.x << ", " << run.y << ")";
    }
}

// Thirty half-moves made on the board, read from the screen: the panel shows them in fifteen
// lines, each with its number, White's move and Black's apart from each other, in rows tall
// enough that the panel's 21 rows reach down beside the board, with text that grows with the
// rows; a click on a move goes to the position after it; the variant, info and branch buttons
// beside the line cover no text and no other button, wherever the current move stands.
void CheckALongLineOfMoves(const std::string& picture)
{
    MyCanvas* canvas = g_pMyCanvas;
    // The white king steps between a2 and b2, the black rook checks it from a8 and b8: the
    // checks make Black's column as wide as it gets.
    TProblem& problem = ShowPosition("1r5k/8/8/8/8/8/8/K7 w - - 0 1", 20);
    g_bForceLock = true;
    std::string line;
    const char* white[] = {"Kb2-a2", "", "Ka2-b2"};
    const char* black[] = {"", "Rb8-a8", "", "Ra8-b8"};
    for (int i = 0; i < 30; ++i) {
        if (i % 2 == 0) line += std::to_string(i / 2 + 1) + ". ";
        line += (i == 0 ? "Ka1-a2" : i % 2 == 0 ? white[i % 4] : black[i % 4]) + std::string(" ");
    }
    MoveBackAll(true, true);
    TryMakeMovesOnProgramBoard(line);
    Repaint();
    const int made = problem.m_nHalfMoves - problem.GetCurrentChessboard()->m_nPliesLeft;
    ASSERT_EQ(made, 30) << line;
    const TCanvasGeometry at = CanvasGeometry();
    const std::vector<TTextLine> lines = TextLines(CanvasPicture(), at.Side() + at.Labels() + 1);
    KeepPicture(*g_pMyFrame.load(), picture);
    ASSERT_EQ(lines.size(), 15u) << Show(lines);
    const int pitch = lines[1].top - lines[0].top;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "line " << i + 1 << "\n" << Show(lines));
        ASSERT_EQ(lines[i].runs.size(), 3u);
        if (i > 0) {
            EXPECT_NEAR(lines[i].top - lines[i - 1].top, pitch, 1);
        }
        EXPECT_GE(lines[i].bottom - lines[i].top + 1, 2 * pitch / 5);
        EXPECT_LT(lines[i].runs.back().GetRight(), canvas->GetClientSize().x);
    }
    // The panel's 21 rows reach at least 85% of the way down to the board's labels' bottom.
    EXPECT_GE(21 * pitch, 85 * (at.Bottom() + at.Labels() - 140) / 100) << Show(lines);
    CheckButtonsApart(lines);
    // Clicks on the middle of moves: White's first and Black's, the third half-move (the
    // current move then stands in the second row, beside the panel's top), two from the
    // middle, and the last.
    for (const int index : {0, 1, 2, 13, 16, 29}) {
        SCOPED_TRACE(testing::Message() << "half-move " << index + 1);
        const wxRect run = lines[static_cast<std::size_t>(index / 2)]
                               .runs[static_cast<std::size_t>(1 + index % 2)];
        Click(run.x + run.width / 2, run.y + run.height / 2);
        Repaint();
        EXPECT_EQ(problem.m_nHalfMoves - problem.GetCurrentChessboard()->m_nPliesLeft,
                  index + 1);
        // The moves after it are drawn again as moves to redo, without their marks.
        const std::vector<TTextLine> now = TextLines(CanvasPicture(), at.Side() + at.Labels() + 1);
        EXPECT_EQ(now.size(), 15u) << Show(now);
        CheckButtonsApart(now);
    }
    MoveBackAll(true, true);
    Repaint();
    CheckButtonsApart({});
    g_bForceLock = false;
}

// The long line of moves in the smallest window and on the two common screens (where the
// panel stands right of a larger board, with the room beside it).
TEST(WindowLayout, ALongLineOfMovesIsReadableClickableAndFillsThePanel)
{
    for (const wxSize& size : {wxSize(300, 300), wxSize(1366, 768), wxSize(1920, 1080)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        ResizeFrame(size);
        CheckALongLineOfMoves("layout_moves_panel_30_moves_" + std::to_string(size.x) + "x" +
                              std::to_string(size.y));
    }
    ResizeFrame(wxSize(1366, 768));
}

// Clicks the one branch mark of the panel.
void ClickTheBranchMark()
{
    ASSERT_EQ(g_mapBranchRect.size(), 1u);
    const GUIRect mark = g_mapBranchRect.begin()->first;
    Click((mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2);
    Repaint();
}

// On the common screens, a mate in two whose main variant is its key Rc3-c8 (with a comment)
// and whose variant "try" starts with Bd1-f3: the branch marks of the grown panel play the
// variants, and the comment icon, the branch button and the buttons beside the moves stand
// apart from the moves and from each other.
TEST(WindowLayout, TheGrownPanelsBranchMarksPlayTheVariantsBesideTheirMoves)
{
    for (const wxSize& size : {wxSize(1366, 768), wxSize(1920, 1080)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        ResizeFrame(size);
        TProblem& problem = PutPositionWithTwoVariants();
        Repaint();
        const TCanvasGeometry at = CanvasGeometry();
        ASSERT_GT(at.column, 80);
        MyCanvas* canvas = g_pMyCanvas;
        EXPECT_TRUE(canvas->m_pBranch->IsShown());
        CheckButtonsApart({});
        // The mark after the empty line plays the first continuation by name, the key.
        ClickTheBranchMark();
        EXPECT_EQ(g_pCurrentChessboard.load()->m_arBoard[58], WR);
        ASSERT_EQ(canvas->m_mapCommentCtrls.size(), 1u);
        EXPECT_TRUE(canvas->m_mapCommentCtrls.begin()->second->IsShown());
        EXPECT_TRUE(canvas->m_pBranch->IsShown());
        const std::vector<TTextLine> lines =
            TextLines(CanvasPicture(), at.Side() + at.Labels() + 1);
        ASSERT_EQ(lines.size(), 1u) << Show(lines);
        // The number and the key: the comment icon and the branch mark stand between them.
        ASSERT_EQ(lines[0].runs.size(), 2u) << Show(lines);
        CheckButtonsApart(lines);
        KeepPicture(*g_pMyFrame.load(), "layout_moves_panel_variants_" + std::to_string(size.x) +
                                            "x" + std::to_string(size.y));
        // The key is marked where the try leaves it: the mark plays the try.
        ClickTheBranchMark();
        EXPECT_EQ(g_pCurrentChessboard.load()->m_arBoard[21], WB);
        EXPECT_EQ(g_pCurrentChessboard.load()->m_arBoard[18], WR);
        MoveBackAll(true, true);
        problem.m_variants.clear();
        g_bForceLock = false;
    }
    ResizeFrame(wxSize(1366, 768));
}

TEST(WindowLayout, QuitsByItsExitCommand)
{
    // The problems the tests changed are not saved.
    TDialogAnswerer answerer({{"*", wxID_NO}});
    wxQueueEvent(g_pMyFrame.load(), new wxCommandEvent(wxEVT_MENU, ID_EXIT));
    ASSERT_TRUE(PumpUntil([] { return g_pMyFrame.load() == nullptr; }, std::chrono::seconds(10)));
}

}  // namespace
