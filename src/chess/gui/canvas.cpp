#include "chess/gui/canvas.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/wx.h>

#include <cstring>
#include <string>
#include <vector>

#include "chess/board/core/chessboard.h"
#include "chess/board/notation/letters.h"
#include "chess/online/lichess_client.h"
#include "chess/util/cpu_count.h"
#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/gui/app.h"
#include "chess/gui/bitmaps.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/precalc_commands.h"
#include "chess/gui/script_runner.h"
#include "chess/gui/service_wx.h"
#include "chess/gui/description_links.h"
#include "chess/gui/description_row.h"
#include "chess/gui/description_shortening.h"
#include "chess/gui/frame.h"
#include "chess/gui/options_dialog.h"
#include "chess/gui/variant_commands.h"
#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/problems/problems.h"
#include "chess/problems/solve.h"
#include "chess/registers/global/global_register.h"
#include "chess/registers/global/global_registers.h"
#include "chess/util/gui_service.h"
#include "chess/util/memory_info.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

std::atomic<MyCanvas*> g_pMyCanvas{nullptr};
std::atomic<bool> g_bSolvingTimerOn{false};
std::mutex csWMPaint;
bool g_bPositionDetails = false;
bool g_bIsCursorHand = false;
signed char g_bDragAndDrop = -1;
unsigned char g_nMarkedSquare2 = 255;
bool g_bMarkedSquareWarningColor = false;
bool g_bDisplayPromotionSelection = false;
unsigned char selectedPiece = 0;
GUIRect startRect, leftRect, rightRect, upDownRect, backRect, redoRect, tagsRect, optionsRect, threadsRect,
    saveRect, unlockRect, allPiecesRect, saveVariantRect, infoRect, tempRegSizeRect;
GUIRect g_rectMovesMadeSoFar, g_rectPositionDetails;
std::map<GUIRect, TVariantSet> g_mapBranchRect, g_mapBranchRectAllVariants;
std::map<GUIRect, const TChessboard*> g_mapBranchRectChessboard;
std::map<GUIRect, std::map<std::string, TVariantSet>> g_mapVariantContinuation;
int16_t g_nMovesPanelPerRow = 25;
int16_t g_nMovesPanelLastRowFilled = 0;
int16_t g_nMovesPanelLastColumnFilled = -1;
uint16_t g_nMovesPanelMovedBackDisplayed = 0;
uint16_t g_nMovesOmittedInWmPaint = 0;

std::map<GUIRect, TMoveWithDescription> g_mapPosDetailsByGlobalReg;

namespace {

// The square size and the rank labels' width of the last layout.
std::atomic<int> s_nSquare{50};
std::atomic<int> s_nLabels{20};
// The moves panel's column width and font size of the last layout.
std::atomic<int> s_nColumn{80};
std::atomic<int> s_nFont{10};

constexpr int g_nIdButtonAllPieces = 6027;

// The tablebase's answer as the panel's result map: its win key 32767 becomes 32766 and its
// draw key 0 becomes 32767; every other key stays.
void TablebaseDetails(const TChessboard& board, const TChessboard::CLiChess::CLiChessPosDetails& answer,
                      std::map<uint16_t, std::set<TMoveWithDescription>>& results)
{
    std::map<uint16_t, std::map<TMoveWithDescription, unsigned char>> translated;
    TChessboard::CLiChess::TranslateLiChessPosDetails(&answer, translated, &board);
    for (const auto& [key, moves] : translated) {
        const uint16_t to = key == 32767 ? 32766 : key == 0 ? 32767 : key;
        for (const auto& entry : moves) results[to].insert(entry.first);
    }
}

// The outcome text and colour of a tablebase key: a win, a loss, no answer, a mate in
// key / 2 + 1 moves (green when it fits the plies left), a draw, or a loss at a distance.
void TablebaseOutcome(uint16_t key, int pliesLeft, std::string& outcome, wxColour& colour)
{
    if (key == 32766) {
        outcome = "Win";
        colour = wxColour(42, 171, 10);
    } else if (key == 32769) {
        outcome = "Lose";
        colour = wxColour(255, 0, 0);
    } else if (key == 32768) {
        outcome = "n.a.";
        colour = *wxBLACK;
    } else if (key >= 1 && key <= 32765) {
        outcome = "#" + std::to_string(key / 2 + 1);
        colour = key > pliesLeft ? wxColour(51, 63, 138) : wxColour(42, 171, 10);
    } else if (key == 32767) {
        outcome = "Draw";
        colour = wxColour(255, 105, 0);
    } else {
        // A loss: the key is the negated distance in plies.
        outcome = "L#" + std::to_string((-(int)(int16_t)key) / 2 + 1);
        colour = wxColour(255, 0, 0);
    }
}

// A node whose kings, check fields and piece counts are in range (the precalculated data are
// asked only about such a node).
bool IsWellFormedNode(const TChessboard& node)
{
    const auto onBoard = [](const TPos& p) { return p.x >= 0 && p.x < 8 && p.y >= 0 && p.y < 8; };
    if (!onBoard(node.m_posWhiteKing) || !onBoard(node.m_posBlackKing)) return false;
    for (unsigned char checker : {node.m_chWhiteKingChecker, node.m_chBlackKingChecker})
        if (checker != NO_SQUARE && checker > 64) return false;
    unsigned total = 0;
    for (unsigned char count : node.m_arPieceCount) {
        if (count > 10) return false;
        total += count;
    }
    return total <= 30;
}
// Paints running now (a paint may nest); g_bWMPaintPending tells other threads that one runs.
int s_nPaintDepth = 0;
const wxColour kStartupBackground(195, 227, 235);
const wxColour kGreenFrame(34, 204, 34);

const wchar_t* const kStartTooltip =
    L"Start/stop (right click: find all solutions/pause; +Ctrl: display heuristics selection dialog)";
const wchar_t* const kUpDownTooltip =
    L"Click at the top/bottom to increase/decrease number of moves (stipulation) in pos.setting mode";
const wchar_t* const kTagsTooltip = L"Click to add a tag to the problem (right click to remove)";
const wchar_t* const kThreadsTooltip =
    L"Click at the bottom/top of icon to decrease/increase number of engine threads (applies to 1st move)";
const wchar_t* const kSaveVariantTooltip = L"Mark as main variant (right click: display context menu)";
const wchar_t* const kPaletteTooltip =
    L"In the position setting mode (see tool Hand) drag pieces onto chessboard (or click'n'click)";
// The width the top row's right-hand places are counted from.
constexpr int g_nMainWindowWidth = 640;

const wchar_t* const szButtonInfoMsg =
    L"Press the right mouse button on the move to add a comment to this move (avail. only if the move is a "
    L"part of a variant). Press the left mouse button to make this move on the chessboard.";

// The canvas's solving-timer requests, served on the GUI thread.
void SolvingTimerRequest(int problemId, bool start)
{
    if (MyCanvas* canvas = g_pMyCanvas) canvas->OnCommandStartSolvingTimer(problemId, start);
}

// Runs an action on the GUI thread after a delay, through a one-shot timer that deletes itself.
void RunLater(int milliseconds, void (*action)())
{
    auto* timer = new wxTimer();
    timer->Bind(wxEVT_TIMER, [timer, action](wxTimerEvent&) {
        // The timer is deleted once its own event is over; the action may run a modal loop.
        if (wxTheApp) wxTheApp->CallAfter([timer] { delete timer; });
        action();
    });
    timer->StartOnce(milliseconds);
}

// The hit rectangle of a control: its own last column and row are inside.
GUIRect RectOf(const wxWindow* control)
{
    GUIRect rect;
    if (!control) return rect;
    const wxPoint p = control->GetPosition();
    const wxSize s = control->GetSize();
    rect.left = p.x;
    rect.top = p.y;
    rect.right = s.x > 0 ? p.x + s.x - 1 : p.x;
    rect.bottom = s.y > 0 ? p.y + s.y - 1 : p.y;
    return rect;
}

// The palette column of a piece type.
int PieceToColumn(unsigned char piece)
{
    switch (piece & PT_MASK) {
        case PT_KING: return 0;
        case PT_QUEEN: return 32;
        case PT_ROOK: return 64;
        case PT_BISHOP: return 96;
        case PT_KNIGHT: return 128;
        case PT_PAWN: return 160;
        default: throw std::runtime_error("Unknown figure code passed to PieceToColumn.");
    }
}

// The piece code a board byte is drawn as: a flagged black pawn as a black pawn, other flagged
// or unknown codes as an empty square.
unsigned char DrawnCode(unsigned char code)
{
    if (!IsFigureValid(code)) return 0;
    if (IsHeldBlackPawnCode(code)) return BP;
    if (code & 0x20) return 0;
    return whiteSquareBitmaps.count(code) ? code : 0;
}

bool InBoardArea(int x, int y) { return CanvasGeometry().InBoard(x, y); }

bool InMovesPanel(int x, int y)
{
    return CanvasGeometry().InMoves(x, y, g_nMovesPanelPerRow);
}

unsigned char SquareAt(int x, int y) { return CanvasGeometry().SquareAt(x, y); }

void SetCursorOfFrame(const wxCursor& cursor)
{
    if (MyFrame* frame = g_pMyFrame) frame->SetCursor(cursor);
}

void EndDrag()
{
    g_bDragAndDrop = -1;
    g_nMarkedSquare = 255;
    g_nMarkedSquare2 = 255;
    SetMouseCursor(*wxSTANDARD_CURSOR);
    InvalidateMainWindow(false);
}

// Position setting: a release or a click on a square.
void TryPutOnBoard(char file, char rank)
{
    TChessboard* board = g_pCurrentChessboard.load();
    if (!board) return;
    const unsigned char square = static_cast<unsigned char>(rank * 8 + file);
    const signed char dragged = g_bDragAndDrop;
    bool moved = false;
    // A dragged piece replaces whatever stands on the target.
    if (dragged >= 0) {
        if (square != dragged) {
            AddToUndoStack(board, true, nullptr, nullptr);
            board->m_arBoard[square] = board->m_arBoard[dragged];
            board->m_arBoard[dragged] = 0;
            moved = true;
        }
        g_bDragAndDrop = -1;
        g_nMarkedSquare = 255;
        g_nMarkedSquare2 = 255;
        // The cursor shown before the drag comes back.
        if (IsPrevCursorFilled()) {
            RestoreMouseCursor();
            ClearPrevCursor();
        }
        if (moved) {
            BoardInfo2ProgressInfo(board);
            InvalidateMainWindow(false);
            UpdateMenuVisibility();
            return;
        }
    }
    // A click: an empty square takes the palette piece, an occupied one becomes the palette
    // piece when none is chosen yet.
    if (board->m_arBoard[square] == 0) {
        if (selectedPiece == 0) return;
        AddToUndoStack(board, true, nullptr, nullptr);
        board->m_arBoard[square] = selectedPiece;
        BoardInfo2ProgressInfo(board);
    } else if (selectedPiece == 0) {
        AddToUndoStack(board, true, nullptr, nullptr);
        selectedPiece = board->m_arBoard[square];
    }
    InvalidateMainWindow(false);
    // As after a moved piece: the undo entry updated the menus before the square changed, and
    // "Save changes" follows the changed state that the placed piece makes.
    UpdateMenuVisibility();
}

// Position setting: a dragged piece released off the board leaves it.
void TryDragNDropOut()
{
    TChessboard* board = g_pCurrentChessboard.load();
    if (board && g_bDragAndDrop >= 0) board->m_arBoard[static_cast<unsigned char>(g_bDragAndDrop)] = 0;
    if (IsPrevCursorFilled()) RestoreMouseCursor();
    BoardInfo2ProgressInfo(board);
    InvalidateMainWindow(false);
    g_bDragAndDrop = -1;
}

// Drag feedback: the target under the pointer, framed red when the move there is illegal,
// with the promotion choice when it is a legal promotion.
void MakeMoveByUserPending(unsigned short x, unsigned short y)
{
    const TChessboard* board = g_pCurrentChessboard.load();
    if (!board) return;
    const unsigned char old = g_nMarkedSquare2;
    if (!InBoardArea(x, y)) {
        if (old != 255) {
            g_nMarkedSquare2 = 255;
            g_bDisplayPromotionSelection = false;
            InvalidateSquare(static_cast<char>(old & 7), static_cast<char>(old >> 3));
        }
        return;
    }
    const unsigned char target = SquareAt(x, y);
    if (target == old) return;
    g_bDisplayPromotionSelection = false;
    g_nMarkedSquare2 = target;
    const unsigned char from = g_nMarkedSquare;
    const bool locked = IsLocked();
    if (!locked || target == from) {
        g_bMarkedSquareWarningColor = false;
    } else {
        TMove move{from, target, 0, 0};
        const int rank = target >> 3;
        if ((board->m_arBoard[from] & PT_MASK) == PT_PAWN && (rank == 0 || rank == 7)) move.promotion = PT_QUEEN;
        const bool valid = board->IsMoveValid(move);
        g_bMarkedSquareWarningColor = !valid;
        if (valid && move.promotion) g_bDisplayPromotionSelection = true;
    }
    InvalidateSquare(static_cast<char>(target & 7), static_cast<char>(target >> 3));
    if (old != 255) InvalidateSquare(static_cast<char>(old & 7), static_cast<char>(old >> 3));
    if (locked && from != 255) InvalidateSquare(static_cast<char>(from & 7), static_cast<char>(from >> 3));
}

}  // namespace

void UpdateMainWindowCaption()
{
    // The caption with the version is the base of every title: the file commands put the name
    // of the open file after it. Left as the bare product name, the title of a window with a
    // file open would no longer say which version of the program reads and writes that file.
    programName = L"Tarnwick " + std::to_wstring(9) + L"." + std::to_wstring(3);
    SetTitleFromAnyThread(programName);
}

std::wstring GetInitializationWString()
{
    switch (g_lCurrentLanguage) {
        case 0: return L"Inicjalizacja... ";
        case 2: return L"Ініціалізація... ";
        default: return L"Initialization... ";
    }
}

TCanvasGeometry CanvasGeometry()
{
    return TCanvasGeometry{s_nSquare.load(), s_nLabels.load(), s_nColumn.load(), s_nFont.load()};
}

int TCanvasGeometry::SquareFor(int width, int height, int labels, int below)
{
    int square = 50;
    for (;;) {
        const TCanvasGeometry next{square + 1, labels};
        if (next.Width() > width || next.Bottom() + next.Labels() + below > height) break;
        ++square;
    }
    return square;
}

int TCanvasGeometry::ColumnFor(int width, int buttons) const
{
    // The rows' height is compared unrounded: the rows of a wider column whose height rounds
    // down to the same pixels would still end lower.
    TCanvasGeometry next = *this;
    for (next.column = 81;; ++next.column)
        if (21 * 16 * next.column > 80 * (Y(476) - kMovesTop) ||
            next.MovesLeft() + next.Panel(195) + buttons > width)
            return next.column - 1;
}

void InvalidateSquare(char file, char rank)
{
    const TCanvasGeometry at = CanvasGeometry();
    const int left = at.SquareLeft(file), top = at.SquareTop(rank);
    const RECT rect{left, top, left + at.square, top + at.square};
    _InvalidateRect(hMainWindow, &rect, false);
}

// --- MyStaticBitmap ---

MyStaticBitmap::MyStaticBitmap(MyCanvas* canvas, int id, const wxBitmap& bitmap, const wxPoint& pos)
    : wxGenericStaticBitmap(canvas, id, bitmap, pos, wxDefaultSize, 0, "staticBitmap"), m_pCanvas(canvas), m_nId(id)
{
    Bind(wxEVT_LEFT_UP, &MyStaticBitmap::OnMouseUp, this);
    Bind(wxEVT_MIDDLE_UP, &MyStaticBitmap::OnMMouseUp, this);
    Bind(wxEVT_RIGHT_DOWN, &MyStaticBitmap::OnRMouseDown, this);
    if (id == g_nIdButtonAllPieces) {
        Bind(wxEVT_LEFT_DOWN, &MyStaticBitmap::OnMouseDown, this);
        Bind(wxEVT_PAINT, &MyStaticBitmap::OnPaint, this);
        // The help comes back once the pointer has left the palette (a click takes it away).
        Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
            if (!GetToolTip()) SetToolTip(kPaletteTooltip);
            event.Skip();
        });
    }
}

void MyStaticBitmap::ToCanvas(wxMouseEvent& event) const
{
    event.m_x += GetPosition().x;
    event.m_y += GetPosition().y;
}

void MyStaticBitmap::OnMouseDown(wxMouseEvent& event)
{
    ToCanvas(event);
    if (g_bAppInitialized && !g_bAnimatingMove) m_pCanvas->OnPaletteClicked(event.GetX(), event.GetY());
}

void MyStaticBitmap::OnMouseUp(wxMouseEvent& event)
{
    ToCanvas(event);
    m_pCanvas->OnMouseUp(event);
}

void MyStaticBitmap::OnMMouseUp(wxMouseEvent& event)
{
    ToCanvas(event);
    m_pCanvas->OnMMouseUp(event);
}

void MyStaticBitmap::OnRMouseDown(wxMouseEvent& event)
{
    ToCanvas(event);
    m_pCanvas->OnRMouseDown(event);
}

// The palette frames its selected piece in green.
void MyStaticBitmap::OnPaint(wxPaintEvent& event)
{
    if (selectedPiece == 0) {
        event.Skip();
        return;
    }
    wxPaintDC dc(this);
    dc.DrawBitmap(GetBitmap(), 0, 0, false);
    const int c = PieceToColumn(selectedPiece);
    const int r = (selectedPiece & BLACK) ? 27 : 0;
    dc.SetPen(wxPen(kGreenFrame, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(c, r, 33, 29);
    dc.DrawRectangle(c + 1, r + 1, 31, 27);
}

// --- MyCanvas: construction ---

MyCanvas::MyCanvas(MyFrame* frame)
    : wxScrolled<wxPanel>(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL, "panel"),
      m_pFrame(frame)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    g_pMyCanvas.exchange(this);
    wxBitmap* background = nullptr;
    if (MyApp* app = g_pMyApp) app->LoadNamedBitmap(&background, L"Tarnwick_sand_blue_small.bmp");
    m_pBackgroundBitmap.reset(background);
    m_pFont = std::make_unique<wxFont>(wxFontInfo(8));
    Bind(wxEVT_PAINT, &MyCanvas::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &MyCanvas::OnMouseDown, this);
    Bind(wxEVT_LEFT_UP, &MyCanvas::OnMouseUp, this);
    Bind(wxEVT_MOTION, &MyCanvas::OnMouseMove, this);
    Bind(wxEVT_RIGHT_DOWN, &MyCanvas::OnRMouseDown, this);
    Bind(wxEVT_MIDDLE_UP, &MyCanvas::OnMMouseUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &MyCanvas::OnMouseCaptureLost, this);
    Bind(wxEVT_SET_CURSOR, &MyCanvas::OnSetCursor, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Relayout();
        event.Skip();
    });
    g_pfnSolvingTimerRequest = SolvingTimerRequest;
    g_pfnPaintLock = [](bool lock) {
        if (lock) csWMPaint.lock();
        else csWMPaint.unlock();
    };
    g_pfnRunLater = RunLater;
    BindMenuCommands();
    g_pfnShortenLinks = ShortenLinks;
    g_pfnUpdateLinks = UpdateLinks;
    Init();
}

MyCanvas::~MyCanvas()
{
    g_pfnSolvingTimerRequest = nullptr;
    g_pfnPaintLock = nullptr;
    g_pfnRunLater = nullptr;
    g_pfnCloseVariantsCombo = nullptr;
    for (auto& entry : m_mapSolvingTimer) entry.second->Stop();
    delete m_pDesc;  // the row only; its pieces are children of the canvas
    g_pMyCanvas = nullptr;
}

MyStaticBitmap* MyCanvas::AddChildBmpWithTooltip(int id, wxBitmap* bitmap, wxPoint pos, const wxString& tooltip)
{
    auto* control = new MyStaticBitmap(this, id, bitmap ? *bitmap : wxBitmap(), pos);
    control->SetToolTip(tooltip);
    return control;
}

void MyCanvas::Init()
{
    if (m_nInitState != 0) return;
    UpdateMainWindowCaption();
    m_pProbNum = new wxStaticText(this, 6001, "Prob.num.", wxPoint(35, 5));
    m_pProbNum->SetBackgroundColour(*wxWHITE);
    m_pProbNum->SetToolTip("Click to select another problem from this file");
    m_pProbNumEdit = new wxTextCtrl(this, 6002, "Prob.num. edit", wxPoint(35, 5), wxDefaultSize, wxTE_PROCESS_ENTER);
    m_pStipulation = new wxStaticText(this, 6003, "Stipulation", wxPoint(55, 5));
    m_pStipulation->SetBackgroundColour(*wxWHITE);
    m_pDescEdit = new wxTextCtrl(this, 6004, "Description edit", wxPoint(100, 5), wxDefaultSize, wxTE_PROCESS_ENTER);
    m_pDesc = new wxStaticTextVector(new wxStaticText(this, 6005, "Description", wxPoint(100, 5)));
    m_pStart = AddChildBmpWithTooltip(6006, g_pBmpStart, wxPoint(0, 473), kStartTooltip);
    m_pStop = AddChildBmpWithTooltip(6007, g_pBmpStop, wxPoint(0, 473), kStartTooltip);
    m_pStopContinue = AddChildBmpWithTooltip(6008, g_pBmpStopContinue, wxPoint(0, 473), kStartTooltip);
    m_pPrev = AddChildBmpWithTooltip(6009, g_pBmpArrowPrev, wxPoint(0, 0), "Previous problem");
    m_pNext =
        AddChildBmpWithTooltip(6010, g_pBmpArrowNext, wxPoint(g_nMainWindowWidth - 45, 0), "Next problem");
    m_pUpDown = AddChildBmpWithTooltip(6011, g_pBmpUpDown, wxPoint(80, 0), kUpDownTooltip);
    m_pUpDownGray = AddChildBmpWithTooltip(6012, g_pBmpUpDownGray, wxPoint(80, 0), kUpDownTooltip);
    m_pBack = AddChildBmpWithTooltip(6013, g_pBmpBack, wxPoint(430, 105), "Move back (right click: move back a few moves)");
    m_pRedo = AddChildBmpWithTooltip(6014, g_pBmpRedo, wxPoint(463, 105), "Redo move (right click: redo a few moves)");
    m_pTags = AddChildBmpWithTooltip(6015, g_pBmpTags, wxPoint(498, 105), kTagsTooltip);
    m_pOptions = AddChildBmpWithTooltip(6016, g_pBmpOptions, wxPoint(532, 105), "Program options");
    m_pThreads = AddChildBmpWithTooltip(6017, g_pBmpThreads, wxPoint(562, 103), kThreadsTooltip);
    m_pSave = AddChildBmpWithTooltip(6018, g_pBmpSave, wxPoint(590, 100), "Save changes to file");
    m_pSaveGray = AddChildBmpWithTooltip(6019, g_pBmpSaveGray, wxPoint(590, 100), "Save changes to file");
    m_pHand = AddChildBmpWithTooltip(6020, g_pBmpHand, wxPoint(400, 440), "Start/stop position setting");
    m_pHandGray = AddChildBmpWithTooltip(6021, g_pBmpHandGray, wxPoint(400, 440), "Start/stop position setting");
    m_pInfo = AddChildBmpWithTooltip(6022, g_pBmpInfo, wxPoint(607, 141), szButtonInfoMsg);
    m_pSaveVariantGray = AddChildBmpWithTooltip(6023, g_pBmpSaveVariantGray, wxPoint(400, 440), kSaveVariantTooltip);
    m_pSaveVariant = AddChildBmpWithTooltip(6024, g_pBmpSaveVariant, wxPoint(400, 440), kSaveVariantTooltip);
    m_pMainVariant = AddChildBmpWithTooltip(6025, g_pBmpMainVariant, wxPoint(400, 440), kSaveVariantTooltip);
    m_pBranch = AddChildBmpWithTooltip(6026, g_pBmpBranchSmall, wxPoint(0, 0), LangRightClickForVariantsContextMenu());
    m_pAllPieces = AddChildBmpWithTooltip(g_nIdButtonAllPieces, g_pBmpAllPieces, wxPoint(430, 40), kPaletteTooltip);
    m_pAllPiecesGray = AddChildBmpWithTooltip(6028, g_pBmpAllPiecesGray, wxPoint(430, 40), kPaletteTooltip);
    const wxSize running(m_pBack->GetSize().x + m_pRedo->GetSize().x, m_pRedo->GetSize().y);
    m_pRunningInfo = new wxStaticText(this, 6029, "", wxPoint(430, 105), running);
    m_pRunningInfo->SetBackgroundColour(*wxWHITE);
    (*m_pDesc)[0]->Bind(wxEVT_LEFT_DOWN, &MyCanvas::OnDescClicked, this);
    (*m_pDesc)[0]->Bind(wxEVT_RIGHT_DOWN, &MyCanvas::OnDescRightClicked, this);
    (*m_pDesc)[0]->Bind(wxEVT_MOTION, &MyCanvas::OnMouseMove, this);
    m_pDescEdit->Bind(wxEVT_KEY_DOWN, &MyCanvas::OnPressingKeys, this);
    m_pProbNumEdit->Bind(wxEVT_KEY_DOWN, &MyCanvas::OnPressingKeys, this);
    m_pProbNum->Bind(wxEVT_LEFT_DOWN, static_cast<void (MyCanvas::*)(wxMouseEvent&)>(&MyCanvas::OnProbNumClicked),
                     this);
    m_pTags->Bind(wxEVT_LEFT_UP, &MyCanvas::OnTagsClicked, this);
    m_pTags->Bind(wxEVT_RIGHT_DOWN, &MyCanvas::OnTagsRightClicked, this);
    ShowControls(false);
    m_nInitState = 1;
    Relayout();
}

void MyCanvas::Relayout()
{
    if (m_nInitState == 0 || !m_pStart) return;
    const int labels = g_pBmpRowLabels && g_pBmpRowLabels->IsOk() ? g_pBmpRowLabels->GetWidth() : 20;
    // Below the labels: the start button and the register's size under it.
    const int below = 473 - 460 + m_pStart->GetSize().y + 16;
    const wxSize client = GetClientSize();
    const int square = TCanvasGeometry::SquareFor(client.x, client.y, labels, below);
    // The moves panel takes the room beside the board: the widest columns that fit, and a
    // font grown with them.
    TCanvasGeometry panel{square, labels};
    panel.column = panel.ColumnFor(client.x, 3 + m_pMainVariant->GetSize().x + 8);
    panel.font = panel.Panel(10);
    if (panel.font > 10) {
        // A wide move with its marks keeps the share of its cell that it has at 10 points in
        // 80-pixel columns.
        const auto extent = [this](int points) {
            const wxFont font(wxFontInfo(points).Bold());
            wxSize size;
            GetTextExtent("Qh8:a1++...", &size.x, &size.y, nullptr, nullptr, &font);
            return size;
        };
        const wxSize base = extent(10);
        for (; panel.font > 10; --panel.font) {
            const wxSize size = extent(panel.font);
            if (size.x * 80 <= base.x * panel.column && size.y * 16 <= base.y * panel.Panel(16))
                break;
        }
    }
    const bool changed = square != s_nSquare.load() || labels != s_nLabels.load() ||
                         panel.column != s_nColumn.load() || panel.font != s_nFont.load();
    s_nLabels = labels;
    s_nSquare = square;
    s_nColumn = panel.column;
    s_nFont = panel.font;
    const TCanvasGeometry at = CanvasGeometry();
    for (wxWindow* control : {static_cast<wxWindow*>(m_pStart), static_cast<wxWindow*>(m_pStop),
                              static_cast<wxWindow*>(m_pStopContinue)})
        control->Move(0, at.Y(473));
    m_pNext->Move(at.X(595), 0);
    m_pBack->Move(at.X(430), 105);
    m_pRedo->Move(at.X(463), 105);
    m_pTags->Move(at.X(498), 105);
    m_pOptions->Move(at.X(532), 105);
    m_pThreads->Move(at.X(562), 103);
    m_pSave->Move(at.X(590), 100);
    m_pSaveGray->Move(at.X(590), 100);
    m_pRunningInfo->Move(at.X(430), 105);
    m_pAllPieces->Move(at.X(430), 40);
    m_pAllPiecesGray->Move(at.X(430), 40);
    // The hand in the corner between the two rows of labels.
    m_pHand->Move(at.Side(), at.Bottom());
    m_pHandGray->Move(at.Side(), at.Bottom());
    if (m_pCommentEdit) m_pCommentEdit->Move(60, at.Y(483));
    if (changed) Refresh(false);
}

const wxBitmap* MyCanvas::ScaledPicture(const wxBitmap* picture, int width, int height)
{
    if (!picture || !picture->IsOk()) return nullptr;
    if (picture->GetWidth() == width && picture->GetHeight() == height) return picture;
    const int square = s_nSquare.load();
    if (square != m_nScaledSquare) {
        m_mapScaledPictures.clear();
        m_nScaledSquare = square;
    }
    wxBitmap& scaled = m_mapScaledPictures[picture];
    if (!scaled.IsOk() || scaled.GetWidth() != width || scaled.GetHeight() != height) {
        wxImage image = picture->ConvertToImage();
        image.Rescale(width, height, wxIMAGE_QUALITY_HIGH);
        scaled = wxBitmap(image);
    }
    return &scaled;
}

void MyCanvas::ShowControls(bool show)
{
    const bool locked = IsLocked();
    const bool dirty = IsDirty();
    const bool running = IsCurrentProblemRunning();
    const TProblem* problem = GetCurrentProblem();
    const bool paused = running && problem && problem->m_nStopLevel.load() == 1;
    const bool animating = g_bVariantAnimationPending != 0;
    // A regression test or a script between two solves of its own still shows Stop: the window
    // starts no solve beside a batch job (its log would take the user's verdicts), so Start
    // would do nothing, and a click on the button there ends the job (see the click handler).
    const bool batch = IsBatchJobRunning() && !paused;
    auto rule = [show](wxWindow* control, bool condition) {
        if (control) control->Show(show && condition);
    };
    rule(m_pProbNum, !m_bProbNumEditMode);
    rule(m_pStipulation, !m_bProbNumEditMode);
    rule(m_pProbNumEdit, m_bProbNumEditMode);
    if (m_pDesc) m_pDesc->Show(show && !m_bDescEditMode);
    rule(m_pDescEdit, m_bDescEditMode);
    rule(m_pStart, !animating && !running && !batch);
    rule(m_pStop, (running && !paused) || animating || batch);
    rule(m_pStopContinue, running && paused);
    rule(m_pPrev, true);
    rule(m_pNext, true);
    rule(m_pUpDown, !locked && !m_bProbNumEditMode);
    rule(m_pUpDownGray, locked && !m_bProbNumEditMode);
    rule(m_pRunningInfo, running);
    rule(m_pBack, !running);
    rule(m_pRedo, !running);
    rule(m_pTags, true);
    rule(m_pOptions, true);
    rule(m_pThreads, true);
    rule(m_pSave, dirty);
    rule(m_pSaveGray, !dirty);
    rule(m_pAllPieces, !locked);
    rule(m_pAllPiecesGray, locked);
    rule(m_pHand, !locked);
    rule(m_pHandGray, locked);
    rule(m_pInfo, locked);
    for (wxWindow* control : {static_cast<wxWindow*>(m_pSaveVariant), static_cast<wxWindow*>(m_pSaveVariantGray),
                              static_cast<wxWindow*>(m_pMainVariant), static_cast<wxWindow*>(m_pBranch)})
        rule(control, false);
    if (show && m_nInitState == 1) m_nInitState = 2;
}

void MyCanvas::OnAppInitComplete(wxCommandEvent&)
{
    Show();
    ShowControls(true);
    Refresh(true);
    UpdateMenuVisibility();
}

// --- Painting ---

void MyCanvas::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    DoPrepareDC(dc);
    Draw(dc);
}

std::atomic<std::size_t> g_nLastCountOnStartupScreen{0};

void MyCanvas::DrawStartupScreen(wxDC& dc)
{
    dc.SetBackground(wxBrush(kStartupBackground));
    dc.Clear();
    if (m_pBackgroundBitmap && m_pBackgroundBitmap->IsOk()) dc.DrawBitmap(*m_pBackgroundBitmap, 150, 35, false);
    if (g_bAppInitialized) return;
    while (g_csProblemsToSolve.exchange(true)) {
    }
    const std::size_t count = problemsToSolve.m_mapProblems.size();
    g_csProblemsToSolve = false;
    dc.SetFont(wxFontInfo(13));
    dc.SetTextForeground(*wxBLACK);
    dc.SetTextBackground(kStartupBackground);
    dc.DrawText(GetInitializationWString() + std::to_wstring(count) + L"...", 5, 5);
    g_nLastCountOnStartupScreen = count;
}

void MyCanvas::Draw(wxDC& dc)
{
    // Other threads wait while a paint runs.
    struct TPaintGuard {
        TPaintGuard() { g_bWMPaintPending = ++s_nPaintDepth > 0; }
        ~TPaintGuard() { g_bWMPaintPending = --s_nPaintDepth > 0; }
    } guard;
    // The start-up screen.
    if (m_nInitState < 2 || g_bClosingApp) {
        DrawStartupScreen(dc);
        return;
    }
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    std::lock_guard<std::mutex> lock(csWMPaint);
    const bool locked = IsLocked();
    const bool running = IsCurrentProblemRunning();
    TProblem* problem = GetCurrentProblem();
    const int id = problem ? problem->m_nId : -1;
    const bool paused = running && problem && problem->m_nStopLevel.load() == 1;
    // No wait while the problem runs: the engine thread that clears the flag may first wait for
    // this thread (a message box, the paint lock), and spinning under the paint lock would then
    // hold both threads.
    while (g_bPreparingChessboard && !running) std::this_thread::yield();
    // The board drawn is the problem's own current board, which a job sets before it publishes
    // the node; the look-ups below and the moves panel ask the published node. The two are
    // read as one pair, so that the board and the moves leading to it come from one node.
    const TShownBoards boards = ReadShownBoards(problem);
    TChessboard* shown = boards.m_pProblemBoard;
    TChessboard* current = boards.m_pDisplayed;
    if (!shown) shown = current;
    // No flag marks the span in which the current board is drawn: nothing in the program asks
    // whether such a paint is under way (the threads that wait for a paint read
    // g_bWMPaintPending), so a flag set and put back here would never be read.
    DrawThreadsNum();
    // The precalculated data for the position details: a register covering the position
    // (pinned for this paint, or the marker of one being loaded).
    TGlobalRegister* reg = nullptr;
    if (g_globalRegisters && !g_bRunning && current && IsWellFormedNode(*current)) {
        // The men by the piece counts, which leave out a black pawn held by the no-advance mark.
        // Leaving it out changes nothing: a count one short can only let a board past the gate,
        // and the register test below refuses every board with a held pawn.
        unsigned men = 2;
        for (unsigned char count : current->m_arPieceCount) men += count;
        // Below eight men, or of the single-queen-mate type, whose registers hold more men. The
        // type is asked of a copy without the stack: the test marks the word of the node it
        // asks and the thread record of its stack, which a paint must leave as they are.
        const auto singleQueenMate = [current] {
            TChessboard copy = *current;
            copy.m_pStack = nullptr;
            return copy.IsPositionTypeSQM<true>();
        };
        // Castling rights and en passant are in no register.
        if ((men < 8 || singleQueenMate()) && current->CanUseGlobalRegister()) {
            try {
                reg = g_bPositionDetails && locked ? g_globalRegisters->GetRegister<1, true, true, true>(*current)
                                                   : g_globalRegisters->GetRegister<2, true, true, true>(*current);
            } catch (...) {
                // The look-up allocates and may load the register's data, so it can throw; out
                // of here the throw would end the paint half done and come back with an error
                // box at each repaint. The panel is drawn without the register instead.
                reg = nullptr;
            }
        }
    }
    const bool realRegister = reg && reg != GR_REGISTER_BEING_LOADED;
    // The register's use ends with the paint, on every way out of it.
    struct TRegisterUse {
        TGlobalRegister* reg;
        ~TRegisterUse()
        {
            if (reg && g_globalRegisters) g_globalRegisters->ReleasePin(reg);
        }
    } registerUse{realRegister ? reg : nullptr};
    // The tablebase's cached answer where no register covers the position (no look-up from
    // the canvas).
    std::shared_ptr<const TChessboard::CLiChess::CLiChessPosDetails> tablebase;
    if (!reg && current && IsWellFormedNode(*current)) {
        // The men by the piece counts, a held black pawn left out as above, which changes
        // nothing here either: the cache gives no answer for a board with a held pawn.
        unsigned men = 2;
        for (unsigned char count : current->m_arPieceCount) men += count;
        if (men <= 7) tablebase = TChessboard::CLiChess::TryGetLichessPosDetails(current);
        // The placeholder of a look-up that runs or failed (no connection) holds no move: it
        // offers no details, so the switch does not lead to an empty panel.
        if (tablebase && tablebase->moveCount < 0) tablebase = nullptr;
    }
    const bool detailsAvailable = locked && (reg != nullptr || tablebase != nullptr);
    // The top row: number, stipulation and the stipulation buttons after it.
    if (problem) {
        const wxString number = wxString::Format("%d.", id);
        m_pProbNum->SetLabel(number);
        if (!m_bProbNumEditMode) m_pProbNumEdit->SetValue(number);
        m_pStipulation->SetLabel(problem->GetProblemTypeDescription());
        const int x = m_pProbNum->GetPosition().x;
        m_pStipulation->Move(x + m_pProbNum->GetSize().x + 5, 5);
        const wxPoint upDown(m_pStipulation->GetPosition().x + m_pStipulation->GetSize().x, 0);
        m_pUpDown->Move(upDown);
        m_pUpDownGray->Move(upDown);
        RefreshDescriptionRow(*problem, id, dc);
        const std::wstring tags = problem->GetCommaSeparatedKeywords();
        m_pTags->SetToolTip(tags.empty() ? wxString(kTagsTooltip) : wxString(kTagsTooltip) + "\n" + tags);
    }
    // The solving time, once a second has been counted (before that the status bar shows the
    // solve's start-up texts). A paused solve shows its standing clock with the word "paused"
    // also before its first second: paused, it has no start-up text left to show, and the
    // clock stands until it is resumed.
    if (running && problem && (GetSolutionTime(id) != 0 || paused)) {
        if (m_pFrame) m_pFrame->SetStatusText(SolutionTimeToText(GetSolutionTime(id), 0, paused), 0);
        m_pRunningInfo->SetLabel("");
        m_pRunningInfo->SetSize(0, 0);
    }
    // The board, with the frames of a drag or an animation, at the present square size; the
    // pictures and labels drawn for 50-pixel squares are scaled to it.
    const TCanvasGeometry at = CanvasGeometry();
    const int side = at.square;
    const auto scaled = [this, &at](const wxBitmap* picture) {
        if (!picture || !picture->IsOk()) return static_cast<const wxBitmap*>(nullptr);
        return ScaledPicture(picture, (picture->GetWidth() * at.square + 25) / 50,
                             (picture->GetHeight() * at.square + 25) / 50);
    };
    if (shown) {
        unsigned char squares[64];
        std::memcpy(squares, shown->m_arBoard, sizeof squares);
        const unsigned char marked = g_nMarkedSquare, marked2 = g_nMarkedSquare2;
        for (int file = 0; file < 8; ++file)
            for (int row = 0; row < 8; ++row) {
                const int rank = 7 - row;
                const int square = file + 8 * rank;
                const int x = at.SquareLeft(file), y = at.SquareTop(rank);
                auto& map = ((file + rank) & 1) ? whiteSquareBitmaps : blackSquareBitmaps;
                const auto it = map.find(DrawnCode(squares[square]));
                if (it != map.end())
                    if (const wxBitmap* picture = ScaledPicture(it->second, side, side))
                        dc.DrawBitmap(*picture, x, y, false);
                if (square != marked && square != marked2) continue;
                if (square == marked2 && g_bDisplayPromotionSelection) {
                    const wxBitmap* choice = scaled(rank == 0 ? g_pBmpBlackPromotion : g_pBmpWhitePromotion);
                    if (choice) dc.DrawBitmap(*choice, x, y, false);
                    continue;
                }
                const wxColour colour = !locked                      ? wxColour(128, 128, 255)
                                        : g_bMarkedSquareWarningColor ? wxColour(255, 0, 0)
                                                                      : kGreenFrame;
                dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
                dc.SetBrush(*wxTRANSPARENT_BRUSH);
                dc.DrawRectangle(x, y, side, side);
                dc.DrawRectangle(x + 1, y + 1, side - 2, side - 2);
                dc.DrawRectangle(x + 2, y + 2, side - 4, side - 4);
            }
    }
    // A green right and bottom edge: ready-made settings are known for the problem.
    if (problem && g_bUsePredefinedIndications >= 2 && problem->HasAnyPredefinedSettings()) {
        const wxColour green(0, 128, 0);
        dc.SetPen(wxPen(green, 1, wxPENSTYLE_SOLID));
        dc.SetBrush(wxBrush(green, wxBRUSHSTYLE_SOLID));
        dc.DrawRectangle(at.Side() - 2, 40, 2, at.Side());
        dc.DrawRectangle(0, at.Bottom() - 2, at.Side(), 2);
    }
    if (const wxBitmap* labels = scaled(g_pBmpColumnLabels)) dc.DrawBitmap(*labels, 0, at.Bottom(), false);
    if (const wxBitmap* labels = scaled(g_pBmpRowLabels)) dc.DrawBitmap(*labels, at.Side(), 40, false);
    // The buttons' visibility.
    const bool animating = g_bVariantAnimationPending != 0;
    const bool wholeSolution = g_bShowWholeSolution != 0;
    // A regression test or a script between two solves of its own still shows Stop: the window
    // starts no solve beside a batch job (its log would take the user's verdicts), so Start
    // would do nothing, and a click on the button there ends the job (see the click handler).
    const bool batch = IsBatchJobRunning() && !paused;
    m_pStart->Show(!animating && !running && !batch);
    m_pStop->Show((running && !paused) || animating || batch);
    m_pStopContinue->Show(running && paused);
    const bool dirty = IsDirty();
    m_pSave->Show(dirty);
    m_pSaveGray->Show(!dirty);
    m_pHand->Show(!locked);
    m_pHandGray->Show(locked);
    // The open number editor is wider than the number and covers the stipulation buttons'
    // place: they stay hidden until it closes, and the paint after that shows the one that fits
    // the mode.
    m_pUpDown->Show(!locked && !m_bProbNumEditMode);
    m_pUpDownGray->Show(locked && !m_bProbNumEditMode);
    m_pRunningInfo->Show(running);
    const bool movesMade = problem && current != problem->GetChessboard();
    m_pBack->Show(!running && movesMade && !wholeSolution && !animating);
    m_pRedo->Show(!running && problem && !g_mapMovedBack[id].empty() && !wholeSolution && !animating);
    m_pAllPieces->Show(!locked && !detailsAvailable);
    m_pAllPiecesGray->Show(locked && !detailsAvailable);
    // Hit rectangles and the palette selection.
    allPiecesRect = RectOf(m_pAllPieces);
    if (!locked && selectedPiece != 0) {
        const int c = PieceToColumn(selectedPiece);
        const bool black = (selectedPiece & BLACK) != 0;
        dc.SetPen(wxPen(kGreenFrame, 1, wxPENSTYLE_SOLID));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(at.X(c + 430), black ? 66 : 39, 33, 31);
        dc.DrawRectangle(at.X(c + 431), black ? 67 : 40, 31, 29);
    }
    leftRect = RectOf(m_pPrev);
    rightRect = RectOf(m_pNext);
    upDownRect = RectOf(m_pUpDown);
    startRect = RectOf(m_pStart);
    backRect = RectOf(m_pBack);
    redoRect = RectOf(m_pRedo);
    optionsRect = RectOf(m_pOptions);
    tagsRect = RectOf(m_pTags);
    threadsRect = RectOf(m_pThreads);
    saveRect = RectOf(m_pSave);
    unlockRect = RectOf(m_pHand);
    if (!locked && !running && g_pBmpPositionSettingMode && g_pBmpPositionSettingMode->IsOk())
        dc.DrawBitmap(*g_pBmpPositionSettingMode, at.X(435), 140, false);
    // The switch above the panel between the moves made and the position's details: drawn, and
    // its two halves made clickable, only where the locked position has details (a register's
    // or the tablebase's answer); elsewhere neither half answers a click.
    g_rectMovesMadeSoFar = GUIRect();
    g_rectPositionDetails = GUIRect();
    if (detailsAvailable) {
        dc.SetPen(*wxWHITE_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(at.X(429), 40, 195, 55);
        const wxBitmap* half = g_bPositionDetails ? g_pBmpPositionDetails : g_pBmpMovesMadeSoFar;
        if (half && half->IsOk()) dc.DrawBitmap(*half, at.X(430), 47, false);
        g_rectPositionDetails = {at.X(526), 40, at.X(622), 94};
        g_rectMovesMadeSoFar = {at.X(429), 40, at.X(525), 94};
    }
    g_mapBranchRect.clear();
    g_mapBranchRectAllVariants.clear();
    g_mapBranchRectChessboard.clear();
    g_mapVariantContinuation.clear();
    g_mapPosDetailsByGlobalReg.clear();
    g_nMovesOmittedInWmPaint = 0;
    // The moves panel while nothing is solving.
    const bool hideVariantButtons =
        running || g_bIsCurrentProblemRunningOrFinalizing || !locked || !problem || !current;
    if (!hideVariantButtons && g_bPositionDetails && (realRegister || tablebase)) {
        std::map<uint16_t, std::set<TMoveWithDescription>> tablebaseResults;
        if (!realRegister) TablebaseDetails(*current, *tablebase, tablebaseResults);
        DrawPositionDetails(dc, current, realRegister ? reg : nullptr, realRegister ? nullptr : &tablebaseResults);
        HideVariantButtons();
    } else if (!hideVariantButtons) {
        DrawMoves(dc, problem, current);
    } else {
        HideVariantButtons();
    }
    saveVariantRect = RectOf(m_pSaveVariant);
    infoRect = RectOf(m_pInfo);
    // The temporary register's size under the start button.
    if ((!running || g_bCleaningTempReg) && current) {
        const wxString text(current->FormatTempRegElemsCount());
        const wxSize extent = dc.GetTextExtent(text);
        const int yb = m_pStart->GetPosition().y + m_pStart->GetSize().y;
        tempRegSizeRect = {1, yb, std::max(extent.x, 2), yb + std::max(extent.y, 2) - 1};
        dc.SetFont(wxFontInfo(7));
        dc.SetTextForeground(wxColour(0, 128, 0));
        dc.DrawText(text, 1, yb);
    }
    m_nLastDrawnProblemId = id;
}

void MyCanvas::DrawThreadsNum()
{
    static int s_nLastGrey = -1;
    static uint64_t s_nLastLevels = ~0ull, s_nLastThreads = ~0ull;
    static const uint64_t s_nRedThreadsLimit = g_nTotalCPUs + g_nCPUs;
    const TProblem* problem = GetCurrentProblem();
    const TChessboard* current = g_pCurrentChessboard.load();
    const bool grey = IsCurrentProblemRunning() || !problem || current != problem->GetChessboard() || !current ||
                      (current->m_nPliesLeft & 1) == 0;
    if ((grey ? 1 : 0) == s_nLastGrey && g_nOptionMultithreadingLevels == s_nLastLevels && g_nThreads == s_nLastThreads)
        return;
    if (s_nPaintDepth != 1) return;
    s_nLastGrey = grey ? 1 : 0;
    s_nLastLevels = g_nOptionMultithreadingLevels;
    s_nLastThreads = g_nThreads;
    const wxBitmap* source = grey ? g_pBmpThreadsGray : g_pBmpThreads;
    if (!source || !source->IsOk()) return;
    wxBitmap copy = source->GetSubBitmap(wxRect(0, 0, source->GetWidth(), source->GetHeight()));
    const uint64_t total = NatPow(g_nThreads, g_nOptionMultithreadingLevels);
    const wxColour colour = total > s_nRedThreadsLimit ? wxColour(255, 0, 0)
                            : total > g_nCPUs          ? wxColour(219, 109, 34)
                                                       : wxColour(0, 255, 0);
    {
        wxMemoryDC dc(copy);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetTextForeground(colour);
        const wxString threads = wxString::Format("%lu", static_cast<unsigned long>(g_nThreads));
        const int w = dc.GetTextExtent(threads).x;
        dc.DrawText(threads, 12 - w / 2, 10);
        dc.SetFont(wxFontInfo(7));
        dc.DrawText(wxString::Format("%d", static_cast<int>(g_nOptionMultithreadingLevels)), 17 - w / 2, 2);
    }
    m_pThreads->SetBitmap(copy);
}

// The marks of a move in the panel. The mate test is the node's own (whether the side in check
// has any legal reply, which is what the evasion generators of either side answer when each
// reply is tried on a copy), and a stalemate after White's move is the classification of that
// move from the parent (-1: Black has no move, which is what the king's free squares and the
// figures' and pawns' moves answer one by one).
std::string MovesPanelMarks(const TChessboard& node, bool last)
{
    // The side to move now: its king's checker field marks a check.
    const unsigned char checker = node.IsWhiteToMove() ? node.m_chWhiteKingChecker : node.m_chBlackKingChecker;
    if (last) {
        try {
            if (checker != NO_SQUARE && node.IsMate(true)) return "x";
            TMove move = node.m_lastMove;
            if (checker == NO_SQUARE && !node.IsWhiteToMove() && node.m_pParent &&
                node.m_pParent->IsWhiteMoveCheck<true>(move) == -1)
                return "=";
        } catch (...) {
            // A position the tests cannot judge keeps the check marks alone.
        }
    }
    if (checker == 64) return "++";
    return checker != NO_SQUARE ? "+" : "";
}

void MyCanvas::RemoveUnusedCommentCtrls(const std::set<MyStaticBitmap*>& used)
{
    for (auto it = m_mapCommentCtrls.begin(); it != m_mapCommentCtrls.end();) {
        MyStaticBitmap* icon = it->second;
        if (icon && !used.count(icon)) {
            icon->Hide();
            m_setCommentCtrlsToDelete.insert(icon);
            it = m_mapCommentCtrls.erase(it);
        } else {
            ++it;
        }
    }
}

void MyCanvas::HideVariantButtons()
{
    for (wxWindow* control : {static_cast<wxWindow*>(m_pMainVariant), static_cast<wxWindow*>(m_pSaveVariant),
                              static_cast<wxWindow*>(m_pSaveVariantGray), static_cast<wxWindow*>(m_pInfo),
                              static_cast<wxWindow*>(m_pBranch)})
        if (control) control->Hide();
    for (auto& entry : m_mapCommentCtrls)
        if (entry.second) entry.second->Hide();
}

void MyCanvas::DrawMoves(wxDC& dc, TProblem* problem, TChessboard* board)
{
    // Icons that the previous paint stopped using.
    for (MyStaticBitmap* icon : m_setCommentCtrlsToDelete) icon->Destroy();
    m_setCommentCtrlsToDelete.clear();
    const bool locked = IsLocked();
    TMoves<TMoveWithDescription>& list = g_mapMovedBack[problem->m_nId];
    const int nBack = static_cast<int>(list.size());
    std::map<const TChessboard*, TVariantSet> branching, allVariants;
    std::map<std::string, TVariantSet> byName;
    TVariant* best = nullptr;
    int nMain = 0, nAny = 0;
    try {
        nMain = problem->HowManyMovesAreConsistentWithMainVariant(board, list);
        nAny = problem->HowManyMovesAreConsistentWithAnyVariant(board, list, &best);
        problem->GetVariantBranches(board, branching, allVariants, byName);
    } catch (...) {
        branching.clear();
        allVariants.clear();
        byName.clear();
        nMain = nAny = 0;
        best = nullptr;
    }
    const TVariant* main = problem->GetMainVariant();
    const int task = ((problem->m_nHalfMoves + 1) & ~1) - 1;
    const int left = board->m_nPliesLeft;
    const int total = board->m_nTaskPlies;
    int y = 141;
    // The panel's places move right with the board.
    const TCanvasGeometry at = CanvasGeometry();
    // The right edge of the widest move drawn: the buttons beside the moves stay right of it.
    int textRight = 0;
    if (locked && (byName.size() > 1 || task != left || nBack > 0)) {
        const int n = task - left + nBack;
        const int16_t perRow = static_cast<int16_t>(at.RowHeight(n));
        g_nMovesPanelPerRow = perRow;
        const int odd = (n != 0 && (left + nBack) % 2 == 0) ? 1 : 0;
        int cap = 42 - odd, skip = 0, shownBack = nBack, off = 0;
        // A redo list too long to show loses its furthest moves.
        if (nBack > 22 - odd && total - left + nBack > cap) {
            const int a = (total + nBack - left - cap - 1) / 2;
            const int b = (nBack - cap + 19) / 2;
            const int m = std::min(a, b);
            skip = odd ? 2 * m + 1 : 2 * m + 2;
            shownBack = nBack - skip;
            off = -skip;
            cap = 42;
        }
        const int first = std::max(n - cap, 0);
        if (n == 0) {
            g_nMovesPanelLastRowFilled = 0;
            g_nMovesPanelLastColumnFilled = -1;
        } else {
            g_nMovesPanelLastRowFilled = static_cast<int16_t>((n - 1 - first) / 2);
            g_nMovesPanelLastColumnFilled = static_cast<int16_t>((n - 1 - first) - 2 * g_nMovesPanelLastRowFilled);
        }
        g_nMovesPanelMovedBackDisplayed = static_cast<uint16_t>(shownBack);
        dc.SetFont(wxFontInfo(at.font).Bold());
        dc.SetTextBackground(*wxWHITE);
        const bool extraRow = byName.size() > 1 && nBack == 0;
        const TChessboard* node = board;
        int k = skip, backLeft = shownBack;
        bool ellipsisDone = false;
        int ycur = -1;
        std::set<MyStaticBitmap*> used;
        GUIRect lastBranch;
        bool anyBranch = false;
        // From the end of the line back to its first cell shown.
        for (int idx = extraRow ? n : n - 1; idx >= first; --idx) {
            const int row = (idx - first) / 2, column = (idx - first) % 2;
            const int cellY = at.RowTop(row, perRow);
            const int i = idx + off;
            const bool isExtra = extraRow && idx == n;
            bool isNextRedo = false;
            const TChessboard* itemNode = nullptr;
            std::string text;
            std::wstring comment;
            wxColour colour;
            if (isExtra) {
                colour = *wxBLACK;
            } else if (backLeft > 0) {
                text = list[static_cast<std::size_t>(k)].m_strDescription;
                isNextRedo = k == nBack - 1;
                ++k;
                --backLeft;
                colour = i < nMain ? wxColour(166, 240, 166) : i < nAny ? wxColour(166, 166, 240) : wxColour(186, 186, 186);
            } else {
                if (!node || !node->m_pParent) break;
                itemNode = node;
                const TChessboard* parent = node->m_pParent;
                const TMove& move = node->m_lastMove;
                const unsigned char piece = parent->m_arBoard[move.from];
                const bool capture = parent->m_arBoard[move.to] != 0 ||
                                     ((piece & PT_MASK) == PT_PAWN && (move.from & 7) != (move.to & 7));
                char buf[16] = {};
                move.GetMoveDescription(buf, piece, capture);
                text = std::string(buf) + MovesPanelMarks(*node, idx == n - 1 && !g_bRunning);
                colour = i < nMain ? wxColour(0, 64, 0) : i < nAny ? wxColour(0, 0, 64) : *wxBLACK;
                const int ply = node->m_nTaskPlies - node->m_nPliesLeft - 1;
                if (i < nMain && main && ply >= 0 && ply < static_cast<int>(main->m_vecMoves.size()))
                    comment = main->m_vecMoves[static_cast<std::size_t>(ply)].m_wstrComment;
                if (comment.empty() && i < nAny && best && ply >= 0 && ply < static_cast<int>(best->m_vecMoves.size()))
                    comment = best->m_vecMoves[static_cast<std::size_t>(ply)].m_wstrComment;
                node = parent;
            }
            if (column == 1 && !ellipsisDone && shownBack < nBack && !isExtra) {
                text += "...";
                ellipsisDone = true;
            }
            dc.SetTextForeground(colour);
            if (column == 0 && !isExtra)
                dc.DrawText(wxString::Format("%d.", i / 2 + 1), at.MovesLeft(), cellY);
            const int textX = at.MoveTextX(column);
            int x0 = textX;
            if (itemNode && !comment.empty()) {
                const unsigned short key = itemNode->m_nPliesLeft;
                MyStaticBitmap*& icon = m_mapCommentCtrls[key];
                const wxPoint place(at.CommentIconX(column), cellY);
                if (icon)
                    icon->Move(place);
                else
                    icon = new MyStaticBitmap(this, -1, g_pBmpCommentSmall ? *g_pBmpCommentSmall : wxBitmap(), place);
                icon->SetToolTip(wxString(comment));
                icon->Show();
                used.insert(icon);
                x0 = place.x;
            }
            if (!isExtra) {
                const wxString shown = wxString::FromUTF8(text.c_str());
                dc.DrawText(shown, textX, cellY);
                textRight = std::max(textRight, textX + dc.GetTextExtent(shown).x);
            }
            // A made move is marked when stored variants leave the line at the position it
            // was played from: they go another way there, and a click shows them. The branch
            // sets are kept under the position a move is played at, and a click on the mark
            // keeps the variants that have a move at this cell's place in the line. Looked up
            // under the position the move reaches, the mark would stand one move before the
            // branch, and variants that leave the line at its first move would get none.
            const TChessboard* playedFrom = itemNode ? itemNode->m_pParent : nullptr;
            const auto branchesHere = playedFrom ? branching.find(playedFrom) : branching.end();
            const bool mark = isExtra || (isNextRedo && byName.size() > 1) ||
                              (itemNode && branchesHere != branching.end() && !branchesHere->second.empty());
            if (mark) {
                if (g_pBmpBranchSmall && g_pBmpBranchSmall->IsOk())
                    dc.DrawBitmap(*g_pBmpBranchSmall, x0 - 14, cellY + 2, false);
                const GUIRect rect{x0 - 14, cellY + 2, x0 - 1, cellY + perRow - 1};
                g_mapBranchRect[rect] = playedFrom ? branching[playedFrom] : TVariantSet();
                // The extra cell and the next move to redo are played from the shown board.
                g_mapBranchRectAllVariants[rect] = allVariants[playedFrom ? playedFrom : board];
                g_mapBranchRectChessboard[rect] = playedFrom;
                g_mapVariantContinuation[rect] =
                    (isExtra || isNextRedo) ? byName : std::map<std::string, TVariantSet>();
                lastBranch = rect;
                anyBranch = true;
            }
            if (itemNode && ycur < 0) ycur = cellY + 1;
        }
        g_nMovesOmittedInWmPaint =
            node ? static_cast<uint16_t>((node->m_nTaskPlies - node->m_nPliesLeft) / 2) : uint16_t(0);
        RemoveUnusedCommentCtrls(used);
        if (anyBranch) {
            m_pBranch->Move(lastBranch.left, lastBranch.top);
            m_pBranch->Show();
        } else {
            m_pBranch->Hide();
        }
        y = ycur >= 0 ? ycur : 141;
    } else {
        // No cell is shown: a right press or a click in the panel's place finds no move there,
        // where the counts of an earlier paint would still name the cells of a line no longer
        // shown.
        g_nMovesPanelLastRowFilled = 0;
        g_nMovesPanelLastColumnFilled = -1;
        g_nMovesPanelMovedBackDisplayed = 0;
        m_pBranch->Hide();
    }
    // The variant buttons beside the current move.
    const int buttonsX = std::max(at.VariantButtonsX(), textRight + 3);
    m_pMainVariant->Move(buttonsX, y);
    m_pSaveVariant->Move(buttonsX, y);
    m_pSaveVariantGray->Move(buttonsX, y);
    const bool noTags = m_pTagsCombo == nullptr;
    const bool noMoves = problem->GetChessboard() == problem->GetCurrentChessboard();
    const bool isMain = !noMoves && problem->IsCurrentVariantMain();
    m_pSaveVariantGray->Show(noMoves && noTags);
    m_pMainVariant->Show(!noMoves && isMain && noTags);
    m_pSaveVariant->Show(!noMoves && !isMain && noTags);
    // The info button at the panel's top right, or just under the star when the star stands
    // there. The step down is the star's own height (the star and the "i" are pictures of the
    // same height): a smaller step would lay the "i" over the star's lower edge, and with the
    // star below the top by less than the button's height an "i" kept at the top would cover
    // the star's upper part.
    const int infoY = y < 141 + m_pInfo->GetSize().y ? y + m_pMainVariant->GetSize().y : 141;
    m_pInfo->Move(std::max(at.VariantButtonsX() + 1, textRight + 3), infoY);
    m_pInfo->Show(locked && !g_bPositionDetails && noTags && m_pVariantsCombo == nullptr);
}

void RegisterOutcome(short key, bool lookUpOk, const TChessboard& board, std::string& outcome, wxColour& colour)
{
    colour = *wxBLACK;
    if (key == -32768) {
        outcome = "n.a.";
    } else if (key < 0) {
        outcome = "L#" + std::to_string(-key);
        colour = wxColour(255, 0, 0);
    } else if (key == 0 || key == 32767) {
        // Black's men are read from the board itself: the piece counts leave out a black pawn
        // that may not advance, and Black keeps it beside the king.
        bool blackHasMen = false;
        for (const unsigned char code : board.m_arBoard)
            blackHasMen = blackHasMen || ((code & BLACK) && (code & PT_MASK) != PT_KING);
        outcome = !lookUpOk && blackHasMen ? "No #" : "Draw";
        colour = wxColour(255, 105, 0);
    } else {
        outcome = "#" + std::to_string(key);
        colour = 2 * key - 1 > board.m_nPliesLeft ? wxColour(51, 63, 138) : wxColour(42, 171, 10);
    }
}

void MyCanvas::DrawPositionDetails(wxDC& dc, TChessboard* board, TGlobalRegister* reg,
                                   const std::map<uint16_t, std::set<TMoveWithDescription>>* tablebase)
{
    std::map<uint16_t, std::set<TMoveWithDescription>> results;
    unsigned char drawOk = 0;
    const bool fromTablebase = !reg && tablebase;
    try {
        if (!fromTablebase)
            drawOk = board->GetPositionDetailsByGlobalReg(reg, results);
        else
            results = *tablebase;
    } catch (...) {
        // A look-up that throws (no memory for the map, a failed read of the register's data)
        // leaves the panel empty: out of here the throw would end the whole paint half done,
        // the rest of the board and its panels undrawn, and come back with an error box at
        // each repaint of the position. What it left in the map is no result: none is listed.
        results.clear();
    }
    dc.SetFont(wxFontInfo(10).Bold());
    dc.SetTextBackground(*wxWHITE);
    const int left = board->m_nPliesLeft;
    int i = 0;
    auto drawMove = [&](uint16_t key, const TMoveWithDescription& move) {
        std::string outcome;
        wxColour colour = *wxBLACK;
        if (fromTablebase)
            TablebaseOutcome(key, left, outcome, colour);
        else
            RegisterOutcome(static_cast<short>(key), drawOk != 0, *board, outcome, colour);
        const int x = CanvasGeometry().X(440) + 96 * (i / 21), y = 140 + 16 * (i % 21);
        dc.SetTextForeground(colour);
        dc.DrawText(wxString::FromUTF8((move.m_strDescription + " " + outcome).c_str()), x, y);
        g_mapPosDetailsByGlobalReg.emplace(GUIRect{x, y, x + 95, y + 15}, move);
        ++i;
    };
    // White to move: from the no-mate keys through the mates to the losses; Black: reversed.
    if (board->IsWhiteToMove()) {
        for (const auto& [key, moves] : results)
            for (const auto& move : moves) drawMove(key, move);
    } else {
        for (auto it = results.rbegin(); it != results.rend(); ++it)
            for (const auto& move : it->second) drawMove(it->first, move);
    }
    if (results.empty() && left <= 1) {
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(L"Last move - details\nunavailable", CanvasGeometry().X(440), 140);
    }
}

// --- Timers and refresh ---

void MyCanvas::OnTimer(int problemId)
{
    // A run that waits for the answer to its own question is not solving: the problem's clock
    // stands until the answer.
    const auto entry = problemsToSolve.m_mapProblems.find(problemId);
    if (entry != problemsToSolve.m_mapProblems.end() && entry->second && entry->second->IsPauseUnderWay())
        return;
    // A count that wrapped to 0 shows nothing.
    if (AddSolutionTimeSecond(problemId) == 0) return;
    const TProblem* problem = GetCurrentProblem();
    if (!problem || problem->m_nId != problemId) return;
    const TChessboard* own = problem->GetChessboard();
    const float progress = own ? (float)(own->GetProgress() * 100) : 0.0f;
    std::wstring text = SolutionTimeToText(GetSolutionTime(problemId), progress);
    const std::wstring preview = GetSolutionsPreview(problemId);
    if (!preview.empty()) text += L"; " + preview;
    UpdateProgressInfo(text.c_str());
}

void MyCanvas::OnCommandStartSolvingTimer(int problemId, bool start)
{
    std::unique_ptr<wxTimer>& timer = m_mapSolvingTimer[problemId];
    if (start) {
        if (!timer) {
            // Each timer is bound alone to its own problem's tick: one canvas-wide binding per
            // timer would run every binding on every tick, counting each problem's seconds as
            // often as there are timers.
            timer = std::make_unique<wxTimer>();
            timer->Bind(wxEVT_TIMER, [this, problemId](wxTimerEvent&) { OnTimer(problemId); });
        }
        timer->Start(1000);
    } else {
        if (timer) timer->Stop();
        m_mapSolvingTimer.erase(problemId);
    }
    g_bSolvingTimerOn = start;
    // The panel and the buttons follow the job's start and end.
    Refresh(false);
}

// --- Mouse input ---

void MyCanvas::StartMakingMoveByUser(unsigned short x, unsigned short y)
{
    const TChessboard* board = g_pCurrentChessboard.load();
    if (!board) return;
    const unsigned char square = SquareAt(x, y);
    const unsigned char piece = board->m_arBoard[square];
    const bool white = board->IsWhiteToMove();
    if (!((white && (piece & WHITE)) || (!white && (piece & BLACK)))) return;
    g_bDragAndDrop = static_cast<signed char>(square);
    g_nMarkedSquare = square;
    InvalidateSquare(static_cast<char>(square & 7), static_cast<char>(square >> 3));
    SetMouseCursor(wxCursor(wxCURSOR_SIZING));
}

void MyCanvas::OnMouseDown(wxMouseEvent& event)
{
    if (!g_bAppInitialized || g_bAnimatingMove) return;
    const int x = event.GetX(), y = event.GetY();
    // Labels that the toolkit draws on the canvas itself pass their presses to it.
    if (m_pProbNum->IsShown() && m_pProbNum->GetRect().Contains(x, y)) {
        OnProbNumClicked();
        return;
    }
    if (m_pDesc->HitTest(x, y) >= 0) {
        OnDescClicked(event);
        return;
    }
    if (!InBoardArea(x, y) || IsCurrentProblemRunning()) return;
    const TChessboard* board = g_pCurrentChessboard.load();
    if (!board) return;
    if (IsLocked()) {
        if (board->m_nPliesLeft != 0) StartMakingMoveByUser(static_cast<unsigned short>(x), static_cast<unsigned short>(y));
        return;
    }
    // Position setting: any piece may be picked up.
    const unsigned char square = SquareAt(x, y);
    if (board->m_arBoard[square] == 0) return;
    g_bDragAndDrop = static_cast<signed char>(square);
    g_nMarkedSquare = square;
    InvalidateSquare(static_cast<char>(square & 7), static_cast<char>(square >> 3));
    SetMouseCursor(wxCursor(wxCURSOR_SIZING));
}

void MyCanvas::OnMouseMove(wxMouseEvent& event)
{
    static bool s_bHandlingPending = false;
    // A motion that comes while the paint lock is held is dropped (the next one follows soon):
    // the lock is no recursive one, and a motion served inside a paint on this thread would
    // wait for itself.
    std::unique_lock<std::mutex> lock(csWMPaint, std::try_to_lock);
    if (!lock.owns_lock() || s_bHandlingPending) return;
    s_bHandlingPending = true;
    try {
        // The hand over a link of the description, the arrow elsewhere; not while a piece is
        // dragged, whose sizing cursor stays until the drop (the pointer may cross the
        // description on its way).
        int xInPiece = 0;
        const int piece = DescPieceOf(event, xInPiece);
        const bool overLink = piece >= 0 && !m_pDesc->LinkOf(static_cast<std::size_t>(piece)).empty();
        if (overLink != g_bIsCursorHand && g_bDragAndDrop < 0) {
            SetCursorOfFrame(overLink ? wxCursor(wxCURSOR_HAND) : *wxSTANDARD_CURSOR);
            g_bIsCursorHand = overLink;
        }
        // A drag goes on in canvas coordinates only: a motion reported by a description piece
        // carries the piece's own coordinates, which would name another square.
        if (g_bDragAndDrop >= 0 && event.GetEventObject() == this) {
            if (g_nMarkedSquare == 255) {
                g_bDragAndDrop = -1;
                g_nMarkedSquare2 = 255;
                InvalidateMainWindow(false);
            } else {
                SetCursorOfFrame(wxCursor(wxCURSOR_SIZING));
                MakeMoveByUserPending(static_cast<unsigned short>(event.GetX()), static_cast<unsigned short>(event.GetY()));
            }
        }
    } catch (...) {
        // A failed feedback step is dropped; the next motion tries again.
    }
    s_bHandlingPending = false;
}

void MyCanvas::OnStartButton(int button, int x, int y, bool ctrl)
{
    if (g_bStopPending) return;
    const bool running = IsCurrentProblemRunning();
    if (button == wxMOUSE_BTN_LEFT) g_bUseBook = x < 15 && y < CanvasGeometry().Y(487);
    if (running || g_bVariantAnimationPending || g_bShowWholeSolution) {
        StopOrContinueSolving(static_cast<uint16_t>(x));
        return;
    }
    // A regression test or a script between two solves of its own: the button is its Stop,
    // and nothing starts beside it.
    if (IsBatchJobRunning()) {
        g_bRegressionTestsPending = false;
        StopTWScript();
        return;
    }
    if (ctrl) g_bOptionPromptHeuristicsSelectionTmpOverride = true;
    g_bShowWholeSolution = button == wxMOUSE_BTN_MIDDLE ? 1 : 0;
    SolveCurrentProblem(IsShiftPressed(), 0);
}

void MyCanvas::OnMouseUp(wxMouseEvent& event)
{
    if (!g_bAppInitialized) return;
    const int x = event.GetX(), y = event.GetY();
    if (g_bAnimatingMove &&
        !(startRect.Contains(x, y) && (g_bVariantAnimationPending || g_bShowWholeSolution))) {
        // The release is dropped, and with it a drag that it ends: the animation changes the
        // board, and the drag's origin would be taken into the position it leaves.
        if (g_bDragAndDrop >= 0) EndDrag();
        return;
    }
    const bool ctrl = IsCtrlPressed() || event.ControlDown();
    // A drag ends with its release wherever it lands. A release taken by a button, the branch
    // marks or the switch ends it without a move (below); left pending, its origin would go on
    // into another position or a solve that the button started, and the next release on the
    // board, which is taken even while the problem runs, would make a move from it there.
    const bool dragging = g_bDragAndDrop >= 0;
    bool boardTakesIt = false;
    TVariantSet variants;
    // A button that is hidden (the back, redo, save, save-variant and info buttons are hidden
    // when they have nothing to do) takes no click: the release goes on to the tests below it,
    // so that a hidden save button saves nothing.
    if (!g_bPositionDetails && IsBranchClicked(static_cast<unsigned short>(x), static_cast<unsigned short>(y), variants)) {
        OnBranchClicked(variants);
    } else if (startRect.Contains(x, y)) {
        OnStartButton(wxMOUSE_BTN_LEFT, x, y, ctrl);
    } else if (leftRect.Contains(x, y)) {
        CloseDescEdit(true);
        NavigateBetweenProblems(-1, false, true, true);
    } else if (rightRect.Contains(x, y)) {
        CloseDescEdit(true);
        NavigateBetweenProblems(1, false, true, true);
    } else if (backRect.Contains(x, y) && m_pBack->IsShown()) {
        MoveBack(true, false);
    } else if (redoRect.Contains(x, y) && m_pRedo->IsShown()) {
        RedoMove(false, false);
    } else if (optionsRect.Contains(x, y)) {
        OptionsDlg dialog(g_pMyFrame.load());
        if (dialog.Create()) dialog.ShowModal();
    } else if (threadsRect.Contains(x, y)) {
        OnThreadsRectClicked(x, y);
    } else if (saveRect.Contains(x, y) && m_pSave->IsShown()) {
        SaveProblems();
    } else if (unlockRect.Contains(x, y)) {
        StartStopSetPosition();
        Refresh(true);
    } else if (g_rectPositionDetails.Contains(x, y)) {
        g_bPositionDetails = true;
        Refresh(true);
    } else if (g_rectMovesMadeSoFar.Contains(x, y)) {
        g_bPositionDetails = false;
        Refresh(true);
    } else if (allPiecesRect.Contains(x, y)) {
        OnPaletteClicked(x, y);
    } else if (upDownRect.Contains(x, y)) {
        ChangeStipulation(y <= upDownRect.top + (upDownRect.bottom - upDownRect.top) / 2 ? 1 : -1);
    } else if (InMovesPanel(x, y) && g_bDragAndDrop < 0 && !IsCurrentProblemRunning() && !g_bVariantAnimationPending &&
               (g_bPositionDetails || !g_bShowWholeSolution)) {
        if (g_bPositionDetails)
            OnMoveFromPositionDetailsClicked(static_cast<unsigned short>(x), static_cast<unsigned short>(y));
        else
            OnMovesPanelClicked(static_cast<unsigned short>(x), static_cast<unsigned short>(y));
    } else if (saveVariantRect.Contains(x, y) && m_pSaveVariant->IsShown()) {
        SaveAsMainVariant();
    } else if (infoRect.Contains(x, y) && m_pInfo->IsShown()) {
        MessageBoxWxW(hMainWindow,
                      (std::wstring(L"You can click (or right-click) any move that is displayed in the moves panel (on "
                                    L"the left of Info button)\n\n") +
                       szButtonInfoMsg)
                          .c_str(),
                      LangInformationCaption(), MB_ICONINFORMATION);
    } else {
        boardTakesIt = true;
        BoardRelease(x, y);
    }
    if (dragging && !boardTakesIt && g_bDragAndDrop >= 0) EndDrag();
}

void MyCanvas::OnPaletteClicked(int x, int y)
{
    // The palette: six columns of 32 pixels, White above, Black below.
    if (IsLocked()) return;
    static const unsigned char types[] = {PT_KING, PT_QUEEN, PT_ROOK, PT_BISHOP, PT_KNIGHT, PT_PAWN, PT_PAWN};
    const int column = (x - CanvasGeometry().X(430)) / 32;
    if (column < 0 || column > 6) return;
    selectedPiece = static_cast<unsigned char>((y < 68 ? WHITE : BLACK) | types[column]);
    // The help would cover the squares beside the palette and take the click meant for
    // them: it stays away until the pointer leaves the palette.
    m_pAllPieces->UnsetToolTip();
    Refresh(true);
}

void MyCanvas::BoardRelease(int x, int y)
{
    const bool locked = IsLocked();
    const bool running = IsCurrentProblemRunning();
    if (locked && g_bDragAndDrop >= 0) {
        // A drag still held when a solve began (from the keyboard or the menu) ends without a
        // move: the board shown is the running problem's, and no move is made on it.
        if (running) {
            EndDrag();
            return;
        }
        if (InBoardArea(x, y) && !MakeMoveMadeByUser(static_cast<unsigned short>(x), static_cast<unsigned short>(y)))
            return;
        EndDrag();
        return;
    }
    // Position setting on the board.
    const std::size_t undoSize = GetUndoStackSize();
    if (InBoardArea(x, y) && !running && !locked) {
        const unsigned char square = SquareAt(x, y);
        TryPutOnBoard(static_cast<char>(square & 7), static_cast<char>(square >> 3));
        SetCursorOfFrame(*wxSTANDARD_CURSOR);
        g_bDragAndDrop = -1;
        return;
    }
    if (g_bDragAndDrop < 0) return;
    // A piece dragged off the board in position setting leaves it, with one undo entry.
    g_nMarkedSquare = 255;
    if (running) {
        g_bDragAndDrop = -1;
        return;
    }
    if (GetUndoStackSize() == undoSize) AddToUndoStack(g_pCurrentChessboard.load(), true, nullptr, nullptr);
    TryDragNDropOut();
    SetCursorOfFrame(*wxSTANDARD_CURSOR);
}

void MyCanvas::OnMouseCaptureLost(wxMouseCaptureLostEvent&) {}

void MyCanvas::OnSetCursor(wxSetCursorEvent&) {}

namespace {

// The searches of the solution description run for the shown board's problem: a right press
// on the start button does not pause them.
bool IsShownProblemPreparingDescription()
{
    const TChessboard* shown = g_pCurrentChessboard.load();
    return shown && shown->m_pProblem && shown->m_pProblem->m_bPreparingDescription;
}

}  // namespace

void MyCanvas::OnRMouseDown(wxMouseEvent& event)
{
    static bool s_bHandlingPending = false;
    if (g_bAnimatingMove) return;
    const int x = event.GetX(), y = event.GetY();
    TVariantSet variants;
    if (m_pDesc->HitTest(x, y) >= 0) {
        OnDescRightClicked(event);
    } else if (IsBranchClicked(static_cast<unsigned short>(x), static_cast<unsigned short>(y), variants)) {
        const int index = GetMoveIndex(static_cast<unsigned short>(x), static_cast<unsigned short>(y));
        OnBranchRightClicked(event.GetPosition(), static_cast<unsigned short>(index));
    } else if (upDownRect.Contains(x, y)) {
        ChangeStipulation(y <= upDownRect.top + (upDownRect.bottom - upDownRect.top) / 2 ? 10 : -10);
    } else if (backRect.Contains(x, y) && m_pBack->IsShown()) {
        MoveBackSomeMoves();
    } else if (redoRect.Contains(x, y) && m_pRedo->IsShown()) {
        RedoSomeMoves();
    } else if (startRect.Contains(x, y)) {
        const bool ctrl = IsCtrlPressed() || event.ControlDown();
        if (!IsCurrentProblemRunning() && !g_bShowWholeSolution && !g_bVariantAnimationPending) {
            // A regression test or a script between two solves of its own: the engine refuses a
            // start from the window while it runs, so nothing is asked for (the Ctrl request of
            // the heuristics dialog would be left for the batch's next solve).
            if (IsBatchJobRunning()) return;
            if (ctrl) g_bOptionPromptHeuristicsSelectionTmpOverride = true;
            SolveCurrentProblem(true, 0);
        } else if (!s_bHandlingPending && !IsShownProblemPreparingDescription()) {
            s_bHandlingPending = true;
            PauseSolvingCurrentProblem(g_nProgressCallbackThread != -1 && ctrl);
            s_bHandlingPending = false;
        }
    } else if (InBoardArea(x, y)) {
        // Position setting: a right press removes the piece.
        TChessboard* board = g_pCurrentChessboard.load();
        if (!board || IsLocked() || IsCurrentProblemRunning()) return;
        const unsigned char square = SquareAt(x, y);
        if (board->m_arBoard[square] == 0) return;
        AddToUndoStack(board, true, nullptr, nullptr);
        board->m_arBoard[square] = 0;
        BoardInfo2ProgressInfo(board);
        InvalidateMainWindow(false);
        // As after a piece put on the board: the undo entry updated the menus before the square
        // was emptied, and "Save changes" follows the changed state that the removal makes.
        UpdateMenuVisibility();
    } else if (InMovesPanel(x, y) && !IsCurrentProblemRunning() && !g_bPositionDetails) {
        const TCanvasGeometry at = CanvasGeometry();
        DisplayMoveContextMenu(at.RowAt(y, g_nMovesPanelPerRow), at.ColumnAt(x),
                               event.GetPosition());
    } else if (saveVariantRect.Contains(x, y) &&
               (m_pSaveVariant->IsShown() || m_pSaveVariantGray->IsShown() || m_pMainVariant->IsShown())) {
        // The menu of the variant button that stands there (the save-variant button, its grey
        // form before any move, or the main-variant star). Where none is shown nothing opens:
        // the buttons are hidden while a problem runs, and the menu's commands would replay
        // variants into the board stack that its search is using.
        DisplayVariantsContextMenu(event.GetPosition());
    }
}

void MyCanvas::OnMMouseUp(wxMouseEvent& event)
{
    if (!g_bAppInitialized) return;
    if (startRect.Contains(event.GetX(), event.GetY()))
        OnStartButton(wxMOUSE_BTN_MIDDLE, event.GetX(), event.GetY(), IsCtrlPressed() || event.ControlDown());
}

void OnThreadsRectClicked(int, int y)
{
    const TProblem* problem = GetCurrentProblem();
    const TChessboard* shown = g_pCurrentChessboard.load();
    if (IsCurrentProblemRunning() || !problem || !shown || shown != problem->GetChessboard() ||
        (shown->m_nPliesLeft & 1) == 0)
        return;
    // One more thread only while every power of the sum fits 32767 and the sum 32766.
    const int mid = threadsRect.top + (threadsRect.bottom - threadsRect.top) / 2;
    uint64_t threads = g_nThreads;
    if (y < mid) {
        const uint64_t n = g_nThreads + 1;
        const unsigned levels = g_nOptionMultithreadingLevels < 2 ? 1 : g_nOptionMultithreadingLevels;
        uint64_t total = 0, power = 1;
        bool fits = true;
        for (unsigned k = 0; k < levels && fits; ++k) {
            power *= n;
            total += power;
            fits = power <= 32767 && total <= 32766;
        }
        if (fits) threads = n;
    } else {
        threads = g_nThreads - 1;
    }
    g_nThreads = std::clamp<uint64_t>(threads, 1, 32);
    const RECT rect{threadsRect.left, threadsRect.top, threadsRect.right, threadsRect.bottom};
    _InvalidateRect(hMainWindow, &rect, false);
}

int GetMoveIndex(unsigned short x, unsigned short y)
{
    const TCanvasGeometry at = CanvasGeometry();
    return GetMoveIndexByRowAndCol(at.RowAt(y, g_nMovesPanelPerRow), at.ColumnAt(x));
}

int GetMoveIndexByRowAndCol(int row, int column)
{
    return column + 2 * (row + g_nMovesOmittedInWmPaint);
}

void OnMovesPanelClicked(unsigned short x, unsigned short y)
{
    const TCanvasGeometry at = CanvasGeometry();
    const int row = at.RowAt(y, g_nMovesPanelPerRow);
    const int column = at.ColumnAt(x);
    const int cell = 2 * row + column;
    const int last = 2 * g_nMovesPanelLastRowFilled + g_nMovesPanelLastColumnFilled;
    if (cell > last) return;
    const int d = cell - last + g_nMovesPanelMovedBackDisplayed;
    for (int i = 0; i < d; ++i)
        if (!RedoMove(i + 1 < d, true)) break;
    for (int i = 0; i < -d; ++i)
        if (!MoveBack(true, i + 1 < -d)) break;
    // With White to move, what the temporary register knows of the position reached.
    if (const TChessboard* board = g_pCurrentChessboard.load(); board && board->IsWhiteToMove())
        UpdateProgressInfo(TempRegToProgressInfo(*board, L"").c_str());
}
