#include "chess/gui/canvas.h"

#include <wx/dcbuffer.h>
#include <wx/wx.h>

#include <cstring>

#include "chess/board/chessboard.h"
#include "chess/board/letters.h"
#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/problems/problem.h"
#include "chess/util/gui_service.h"

std::atomic<MyCanvas*> g_pMyCanvas{nullptr};
std::atomic<bool> g_bSolvingTimerOn{false};

namespace {

constexpr int kSquare = 48;
constexpr int kLeft = 8;
constexpr int kTop = 38;

// The canvas's solving-timer requests, served on the GUI thread.
void SolvingTimerRequest(int problemId, bool start);

}  // namespace

void UpdateMainWindowCaption()
{
    SetTitleFromAnyThread(L"Tarnwick " + std::to_wstring(9) + L"." + std::to_wstring(3));
}

MyCanvas::MyCanvas(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &MyCanvas::OnPaint, this);
    g_pMyCanvas = this;
    g_pfnSolvingTimerRequest = SolvingTimerRequest;
    UpdateMainWindowCaption();
}

MyCanvas::~MyCanvas()
{
    g_pfnSolvingTimerRequest = nullptr;
    for (auto& entry : m_mapSolvingTimer) entry.second->Stop();
    g_pMyCanvas = nullptr;
}

void MyCanvas::OnAppInitComplete(wxCommandEvent&)
{
    Show();
    Refresh();
}

void MyCanvas::OnPaint(wxPaintEvent&)
{
    g_bWMPaintPending = true;
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // The squares are copied once: an engine may publish another board meanwhile.
    unsigned char squares[64] = {};
    if (const TChessboard* board = g_pCurrentChessboard.load())
        std::memcpy(squares, board->m_arBoard, sizeof squares);
    const unsigned char marked = g_nMarkedSquare;
    dc.SetFont(wxFontInfo(22).Bold());
    for (int square = 0; square < 64; ++square) {
        const int file = square & 7, rank = square >> 3;
        const wxRect rect(kLeft + file * kSquare, kTop + (7 - rank) * kSquare, kSquare, kSquare);
        const bool light = ((file + rank) & 1) != 0;
        wxColour colour = light ? wxColour(240, 217, 181) : wxColour(181, 136, 99);
        if (square == marked) colour = wxColour(120, 180, 90);
        dc.SetBrush(wxBrush(colour));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(rect);
        const unsigned char code = squares[square];
        if (!code) continue;
        const char letter = static_cast<char>(std::toupper(FigureLetterForGenerator(code)));
        dc.SetTextForeground((code & WHITE) ? *wxWHITE : *wxBLACK);
        const wxString text(letter);
        const wxSize extent = dc.GetTextExtent(text);
        dc.DrawText(text, rect.x + (kSquare - extent.x) / 2, rect.y + (kSquare - extent.y) / 2);
    }
    g_bWMPaintPending = false;
}

void MyCanvas::OnSolvingTimer(int problemId)
{
    AddSolutionTimeSecond(problemId);
    const TProblem* problem = GetCurrentProblem();
    if (!problem || problem->m_nId != problemId) return;
    float progress = 0;
    const uint32_t bits = problem->m_nProgress.load();
    std::memcpy(&progress, &bits, sizeof progress);
    std::wstring text = SolutionTimeToText(GetSolutionTime(problemId), progress);
    const std::wstring preview = GetSolutionsPreview(problemId);
    if (!preview.empty()) text += L"  " + preview;
    UpdateProgressInfo(text.c_str());
}

void MyCanvas::ServeSolvingTimer(int problemId, bool start)
{
    std::unique_ptr<wxTimer>& timer = m_mapSolvingTimer[problemId];
    if (start) {
        if (!timer) {
            timer = std::make_unique<wxTimer>();
            timer->Bind(wxEVT_TIMER, [this, problemId](wxTimerEvent&) { OnSolvingTimer(problemId); });
        }
        timer->Start(1000);
    } else if (timer) {
        timer->Stop();
    }
    bool any = false;
    for (const auto& entry : m_mapSolvingTimer) any = any || (entry.second && entry.second->IsRunning());
    g_bSolvingTimerOn = any;
}

namespace {

void SolvingTimerRequest(int problemId, bool start)
{
    if (MyCanvas* canvas = g_pMyCanvas) canvas->ServeSolvingTimer(problemId, start);
}

}  // namespace
