// The pictures of the program that ship with it, taken from its own window: the README's
// picture of the window with a solved sample problem, and the quick-start picture that
// Help > Open manual (quick start) opens, the same window with its parts named. Each run
// walks the first steps the pictures show (open the sample compositions, go to the last
// problem, F5, the key on the board and in the status bar); with TARNWICK_SCREENSHOT_DIR set
// it writes window.png and help.png there (scripts/pictures.sh puts them into the checkout).

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "chess/control/engine_jobs.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/canvas.h"
#include "chess/gui/description_row.h"
#include "chess/gui/frame.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/util/gui_service.h"
#include "support/dialog_answerer.h"
#include "support/pump.h"

extern std::string g_strAppTestDir;

namespace {

std::wstring StatusText()
{
    MyFrame* frame = g_pMyFrame;
    return frame && frame->GetStatusBar() ? frame->GetStatusBar()->GetStatusText(0).ToStdWstring()
                                          : L"";
}

void Serve(int ms = 150)
{
    PumpUntil([] { return false; }, std::chrono::milliseconds(ms));
}

bool JobDone()
{
    return !IsAnyProblemRunning() && !g_bIsCurrentProblemRunningOrFinalizing &&
           !g_bEngineThreadProcRunning;
}

// A key pressed and released through the X server, with the main window in front.
void PressKeyInWindow(int code, int modifiers = wxMOD_NONE)
{
    g_pMyFrame.load()->Raise();
    g_pMyCanvas.load()->SetFocus();
    Serve(100);
    wxUIActionSimulator simulator;
    simulator.Char(code, modifiers);
    Serve(100);
}

// The X server's picture of the main window (ImageMagick's import; the toolkit's screen
// device keeps showing its first picture), or an empty image.
wxImage WindowPicture()
{
    MyFrame* frame = g_pMyFrame;
    frame->Raise();
    frame->Refresh();
    frame->Update();
    Serve(300);
    const wxRect r = frame->GetScreenRect();
    const std::string path = g_strAppTestDir + "/window_shot.png";
    const wxString command =
        wxString::Format("import -window root -crop %dx%d+%d+%d ", r.width, r.height, r.x, r.y) +
        wxString::FromUTF8(path);
    // The window stays enabled while import runs: a disabled window is drawn in greys.
    if (wxExecute(command, wxEXEC_SYNC | wxEXEC_NODISABLE) != 0) return wxImage();
    wxImage picture;
    picture.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
    return picture;
}

void KeepPicture(const wxImage& picture, const std::string& name)
{
    const char* directory = std::getenv("TARNWICK_SCREENSHOT_DIR");
    if (!directory) return;
    const std::string path = std::string(directory) + "/" + name;
    EXPECT_TRUE(picture.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG)) << path;
    std::printf("Picture: %s\n", path.c_str());
}

// The window picture of the last solve, for the pictures made from it.
wxImage s_window;

// A part of the window, the place of its number badge in the window picture's pixels, and
// what the legend says of it.
struct TPart {
    wxPoint m_badge;
    wxString m_sText;
};

// A control or a hit rectangle of the canvas (right and bottom inclusive) in the window
// picture's pixels.
wxRect InPicture(const wxWindow* control)
{
    return wxRect(control->GetScreenPosition() - g_pMyFrame.load()->GetScreenPosition(),
                  control->GetSize());
}

wxRect InPicture(const GUIRect& r)
{
    const wxPoint origin =
        g_pMyCanvas.load()->GetScreenPosition() - g_pMyFrame.load()->GetScreenPosition();
    return wxRect(origin.x + r.left, origin.y + r.top, r.right - r.left + 1, r.bottom - r.top + 1);
}

// Badge places beside a part.
wxPoint RightOf(const wxRect& r)
{
    return wxPoint(r.GetRight() + 14, r.y + r.height / 2);
}
wxPoint TopRight(const wxRect& r)
{
    return wxPoint(r.GetRight() - 2, r.y + 2);
}
wxPoint Below(const wxRect& r)
{
    return wxPoint(r.x + r.width / 2, r.GetBottom() + 6);
}

// The words of a text in lines no wider than `width` pixels.
std::vector<wxString> Wrapped(wxGraphicsContext& gc, const wxString& text, double width)
{
    std::vector<wxString> lines;
    wxString line;
    for (const wxString& word : wxSplit(text, ' ', '\0')) {
        const wxString longer = line.empty() ? word : line + " " + word;
        double w = 0, h = 0;
        gc.GetTextExtent(longer, &w, &h);
        if (w > width && !line.empty()) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void DrawBadge(wxGraphicsContext& gc, double x, double y, int number)
{
    gc.SetPen(wxPen(*wxWHITE, 2));
    gc.SetBrush(wxBrush(wxColour(200, 40, 40)));
    gc.DrawEllipse(x - 10, y - 10, 20, 20);
    gc.SetFont(wxFontInfo(9).Bold(), *wxWHITE);
    const wxString text = wxString::Format("%d", number);
    double w = 0, h = 0;
    gc.GetTextExtent(text, &w, &h);
    gc.DrawText(text, x - w / 2, y - h / 2);
}

// The window picture with a numbered badge on each part and, beside it, the legend of the
// numbers.
wxImage NamedParts(const wxImage& window, const std::vector<TPart>& parts)
{
    const int top = 52, margin = 16, legend = 440;
    // The legend's lines first, to know the picture's height.
    std::vector<std::vector<wxString>> entries;
    double line = 0, legendHeight = 0;
    {
        wxBitmap scratch(8, 8, 24);
        wxMemoryDC measure(scratch);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(measure));
        gc->SetFont(wxFontInfo(10), *wxBLACK);
        double w = 0;
        gc->GetTextExtent("Ag", &w, &line);
        for (const TPart& part : parts) {
            entries.push_back(Wrapped(*gc, part.m_sText, legend - 2 * margin - 30));
            legendHeight += entries.back().size() * line + 8;
        }
    }
    const double left = margin + window.GetWidth() + margin + 12;
    const wxSize size(
        margin + window.GetWidth() + margin + legend,
        top + std::max<int>(window.GetHeight(), static_cast<int>(legendHeight)) + margin);
    wxBitmap bitmap(size, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(250, 247, 238)));
    dc.Clear();
    dc.DrawBitmap(wxBitmap(window), margin, top);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    gc->SetPen(wxPen(wxColour(150, 150, 150), 1));
    gc->SetBrush(*wxTRANSPARENT_BRUSH);
    gc->DrawRectangle(margin - 1, top - 1, window.GetWidth() + 1, window.GetHeight() + 1);
    gc->SetFont(wxFontInfo(15).Bold(), wxColour(40, 40, 40));
    gc->DrawText("Tarnwick: the main window and its parts", margin, 14);
    double y = top;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const int number = static_cast<int>(k + 1);
        DrawBadge(*gc, margin + parts[k].m_badge.x, top + parts[k].m_badge.y, number);
        DrawBadge(*gc, left, y + line / 2 + 1, number);
        gc->SetFont(wxFontInfo(10), wxColour(20, 20, 20));
        for (std::size_t n = 0; n < entries[k].size(); ++n)
            gc->DrawText(entries[k][n], left + 18, y + n * line);
        y += entries[k].size() * line + 8;
    }
    gc.reset();
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

TEST(Pictures, StartsInAnEmptyDirectory)
{
    ASSERT_TRUE(PumpUntil(
        [] { return g_bAppInitialized && g_pMyFrame.load() && g_pMyFrame.load()->GetMenuBar(); },
        std::chrono::seconds(20)));
    ASSERT_NE(GetCurrentProblem(), nullptr);
}

// The first steps of the README: the sample compositions open, Ctrl+End goes to the last
// problem (the queen's swing, a mate in four), F5 solves it: the key is played on the board and
// stands in the moves panel and, with the threat, in the status bar.
TEST(Pictures, TheSolvedSampleProblem)
{
    std::filesystem::copy_file(std::string(TARNWICK_SOURCE_DIR) + "/sample_problems.cp",
                               g_strAppTestDir + "/sample_problems.cp");
    {
        TDialogAnswerer answerer({{"*", wxID_NO}});
        wxQueueEvent(g_pMyFrame.load(), new wxCommandEvent(wxEVT_MENU, ID_FILE_OPEN_SAMPLE));
        ASSERT_TRUE(PumpUntil(
            [] { return problemsToSolve.m_wstrFileName == GetSampleProblemsFilename(); }));
        Serve(200);
    }
    PressKeyInWindow(WXK_END, wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([] { return GetCurrentProblem() && GetCurrentProblem()->m_nId == 10; }));
    EXPECT_EQ(GetCurrentProblem()->GetChessboard()->GetFENCode(true),
              "Q7/2p1K3/1pPp1p2/1p1PbR2/1B3pP1/1P1pkP2/3R4/8");
    PressKeyInWindow(WXK_F5);
    ASSERT_TRUE(PumpUntil([] { return StatusText().rfind(L"Qa8-h8 (", 0) == 0 && JobDone(); },
                          std::chrono::seconds(60)))
        << wxString(StatusText());
    EXPECT_NE(StatusText().find(L"; threat: "), std::wstring::npos) << wxString(StatusText());
    const TChessboard* shown = g_pCurrentChessboard.load();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->m_arBoard[63], WHITE | PT_QUEEN);  // h8
    EXPECT_EQ(shown->m_arBoard[56], 0);                 // a8
    Serve(300);
    s_window = WindowPicture();
    ASSERT_TRUE(s_window.IsOk());
    EXPECT_EQ(s_window.GetSize(), g_pMyFrame.load()->GetSize());
    KeepPicture(s_window, "window.png");
}

// The same window with its parts numbered and named.
TEST(Pictures, TheQuickStartPictureNamesTheWindowsParts)
{
    ASSERT_TRUE(s_window.IsOk());
    MyCanvas* canvas = g_pMyCanvas;
    MyFrame* frame = g_pMyFrame;
    const TCanvasGeometry at = CanvasGeometry();
    const wxPoint origin = canvas->GetScreenPosition() - frame->GetScreenPosition();
    const wxRect menuBar(0, 0, 350, origin.y);
    const wxPoint moves =
        origin + wxPoint(at.MoveTextX(1) + 10, TCanvasGeometry::kMovesTop + at.RowHeight(1) / 2);
    const wxRect status = InPicture(frame->GetStatusBar());
    const std::vector<TPart> parts = {
        {RightOf(menuBar),
         "Menus: File, Position, Problem, Variant, Advanced, Help. Every command is there, with "
         "its key."},
        {TopRight(InPicture(leftRect)), "Previous problem of the file."},
        {Below(InPicture(canvas->m_pProbNum)),
         "Problem number: click it, type another number and press Enter to "
         "go there (Ctrl+G)."},
        {TopRight(InPicture(upDownRect)),
         "Stipulation: #4 is a mate in four moves. In position setting the arrows "
         "lengthen or shorten it (right click: by ten)."},
        {Below(InPicture((*canvas->m_pDesc)[0])),
         "Description: click it to edit it; problem numbers such as P1234 "
         "(PDB) or Y123 (YACPDB) in it become links."},
        {TopRight(InPicture(rightRect)), "Next problem."},
        {origin + wxPoint(at.SquareLeft(0) + at.square / 2, at.SquareTop(0) + at.square / 2),
         "Board: drag a piece to make a move. F5 then plays the answer: Black's best defence, or "
         "White's mate."},
        {RightOf(InPicture(startRect)),
         "Start (F5): solve the problem. Right click: find all solutions; with Ctrl: "
         "choose the heuristics first. While it solves: stop (right click: pause)."},
        {RightOf(InPicture(tempRegSizeRect)) + wxPoint(0, 6),
         "Positions the solver keeps for this problem (its "
         "temporary register)."},
        {RightOf(InPicture(unlockRect)), "Hand: position setting on or off."},
        {RightOf(InPicture(allPiecesRect)),
         "Pieces for position setting: drag one onto the board (or click it, "
         "then the square); a right click on the board removes a piece."},
        {TopRight(InPicture(backRect)),
         "Move back (right click: several moves); once a move is taken back the "
         "redo arrow stands beside it."},
        {TopRight(InPicture(tagsRect)),
         "Tags: click to add one to the problem, right click to remove one."},
        {TopRight(InPicture(optionsRect)), "Options."},
        {TopRight(InPicture(threadsRect)),
         "Engine threads (the large number; the small one: multithreading levels): "
         "click the top half for more, the bottom half for fewer."},
        {TopRight(InPicture(saveRect)),
         "Save the changes to the file (Ctrl+S); grey while there are none."},
        {moves, "Moves made and the solution played; click a move to go to its position."},
        {RightOf(InPicture(saveVariantRect)),
         "Save the moves as the problem's main variant (right click: the "
         "variants' menu)."},
        {wxPoint(status.GetRight() - 40, status.y + status.height / 2),
         "Status bar: the time and progress while "
         "it solves, then the key move, its "
         "solving time and the threat."},
    };
    const wxRect window(s_window.GetSize());
    for (const TPart& part : parts) EXPECT_TRUE(window.Contains(part.m_badge)) << part.m_sText;
    KeepPicture(NamedParts(s_window, parts), "help.png");
}

TEST(Pictures, QuitsByItsExitCommand)
{
    TDialogAnswerer answerer({{"*", wxID_NO}});
    wxQueueEvent(g_pMyFrame.load(), new wxCommandEvent(wxEVT_MENU, ID_EXIT));
    ASSERT_TRUE(PumpUntil([] { return g_pMyFrame.load() == nullptr; }, std::chrono::seconds(10)));
}

}  // namespace
