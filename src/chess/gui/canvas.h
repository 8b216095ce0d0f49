#pragma once
// MyCanvas: the working surface of the main window. It paints the board from the square
// pictures, the problem number and stipulation, the moves panel and the right-hand areas,
// carries 23 bitmap buttons (MyStaticBitmap) at fixed places, and turns clicks, drags and
// releases into commands: solving, moves made and taken back, position setting with the piece
// palette, stepping between problems, saving. It also keeps one 1-second solving timer per
// running problem, which writes the solving time into the status bar.
//
// The layout is written in canvas pixels for squares of 50 x 50, with the board at (0, 40) to
// (399, 439), White's first rank at the bottom, and the right-hand panel from x = 429. The
// board grows with the window (TCanvasGeometry): its squares, pieces and coordinate labels are
// drawn larger, and everything right of the board and below it moves over by the room the
// board took.

#include <wx/generic/statbmpg.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "chess/board/core/move.h"
#include "chess/gui/canvas_geometry.h"
#include "chess/problems/variant.h"

class MyFrame;
class MyCanvas;
class TChessboard;
class TGlobalRegister;
class TProblem;
class wxCommandEvent;
class wxDC;
class wxPaintEvent;
class wxKeyEvent;
class wxMouseCaptureLostEvent;
class wxSetCursorEvent;
class wxStaticText;
class wxTextCtrl;
class wxComboBox;
class wxStaticTextVector;

// A rectangle in canvas pixels with inclusive right and bottom. A point lies in it when
// left <= x < right and top <= y <= bottom.
struct GUIRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;

    bool Contains(int x, int y) const { return left <= x && x < right && top <= y && y <= bottom; }
    bool operator<(const GUIRect& o) const
    {
        if (left != o.left) return left < o.left;
        if (right != o.right) return right < o.right;
        if (top != o.top) return top < o.top;
        return bottom < o.bottom;
    }
};

// A bitmap button of the canvas. Its mouse releases (left, middle) and right presses are
// handed to the canvas with the coordinates turned into canvas coordinates; it draws the
// palette selection itself when it is the palette. A left press on the palette chooses its
// piece at once, so that a drag to the board places it where the button is released.
// It derives from the generic bitmap control because GTK's native one has no window of its own
// and so gets neither mouse nor paint events; the control keeps the bitmap, so no copy of a
// bitmap bundle is kept here.
class MyStaticBitmap : public wxGenericStaticBitmap {
public:
    MyStaticBitmap(MyCanvas* canvas, int id, const wxBitmap& bitmap, const wxPoint& pos);

private:
    void OnMouseDown(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    void OnMMouseUp(wxMouseEvent& event);
    void OnRMouseDown(wxMouseEvent& event);
    void OnPaint(wxPaintEvent& event);
    void ToCanvas(wxMouseEvent& event) const;

    MyCanvas* m_pCanvas;
    int m_nId;
};

// The board canvas. At the window's opening size every place is the fixed one; the main window
// can be resized, and a larger one gives the board and the moves panel more room
// (canvas_geometry.h). Its events are bound in the constructor instead of a static event table;
// the worker threads' requests (solving timer, refresh, message boxes) come through the
// GUI-service dispatcher, which outlives the window.
class MyCanvas : public wxScrolled<wxPanel> {
public:
    explicit MyCanvas(MyFrame* frame);
    ~MyCanvas() override;
    // The board's background picture (the about box shows it too); null before it is made.
    const wxBitmap* BackgroundBitmap() const { return m_pBackgroundBitmap.get(); }

    // Creates the child controls, all hidden; once only.
    void Init();
    // Shows or hides every child control by the state of the problem and its job.
    void ShowControls(bool show);
    // The end of start-up: the controls show and the canvas repaints.
    void OnAppInitComplete(wxCommandEvent& event);
    // Starts or stops the 1-second solving timer of the problem (GUI thread).
    void OnCommandStartSolvingTimer(int problemId, bool start);
    // The whole paint (the start-up screen until the controls are shown).
    void Draw(wxDC& dc);

    // The in-place editors. Escape and Return of every editor arrive at OnPressingKeys; other
    // keys go on to the editor.
    void OnPressingKeys(wxKeyEvent& event);
    // The problem-number editor in place of the number label; Return goes to the typed number.
    void OnProbNumClicked();
    void OnProbNumClicked(wxMouseEvent& event);
    // The tags combo under the tags button, for adding (false) or deleting (true) a tag.
    void CreateTagsCombo(bool forDeletion);
    void OnTagsClicked(wxMouseEvent& event);
    void OnTagsRightClicked(wxMouseEvent& event);
    void OnTagSelected(wxCommandEvent& event);
    // The description editor in place of the description: a click puts the caret at the
    // clicked character; Return stores the text with an undo entry, Escape drops it.
    void OnDescClicked(wxMouseEvent& event);
    // A right press on a link of the description: its menu (open, copy the address, edit).
    void OnDescRightClicked(wxMouseEvent& event);
    void DisplayDescEdit();
    // Leaves the description editor keeping the text (no undo entry), before another problem
    // is shown. Reserved is not read.
    void CloseDescEdit(bool Reserved);

    // The menus of the moves panel: a move's comment, the variant commands, the variants
    // through a branch mark (items 7001 and up).
    void DisplayMoveContextMenu(int row, int column, wxPoint point);
    void OnContextMenuAddOrEditComment();
    void DisplayVariantsContextMenu(wxPoint point);
    // The variants combo for g_nVariantsComboMode; an open combo stays as it is.
    void CreateVariantsCombo();
    void OnVariantSelected(wxCommandEvent& event);
    void CloseVariantsCombo();
    void OnBranchRightClicked(wxPoint point, unsigned short moveIndex);
    // The comment editor of a variant move, null while closed.
    wxTextCtrl* m_pCommentEdit = nullptr;

    // Mouse input, in canvas coordinates (the buttons pass theirs on).
    void OnMouseDown(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnRMouseDown(wxMouseEvent& event);
    void OnMMouseUp(wxMouseEvent& event);
    // Nothing to do when the mouse capture is lost; the event is taken so the toolkit does not
    // complain about a capture nobody released.
    void OnMouseCaptureLost(wxMouseCaptureLostEvent& event);
    // The canvas sets the main frame's cursor itself; the event is taken without naming a
    // cursor, so the toolkit never changes it on its own.
    void OnSetCursor(wxSetCursorEvent& event);
    // A click or a press on the piece palette chooses the piece under the point (position
    // setting only).
    void OnPaletteClicked(int x, int y);

    // The child controls, by their ids 6001 to 6029.
    wxStaticText* m_pProbNum = nullptr;
    wxTextCtrl* m_pProbNumEdit = nullptr;
    wxStaticText* m_pStipulation = nullptr;
    wxTextCtrl* m_pDescEdit = nullptr;
    // The description's row of pieces, one per segment (the first is the label 6005).
    wxStaticTextVector* m_pDesc = nullptr;
    wxStaticText* m_pRunningInfo = nullptr;
    MyStaticBitmap *m_pStart = nullptr, *m_pStop = nullptr, *m_pStopContinue = nullptr, *m_pPrev = nullptr,
                   *m_pNext = nullptr, *m_pUpDown = nullptr, *m_pUpDownGray = nullptr, *m_pBack = nullptr,
                   *m_pRedo = nullptr, *m_pTags = nullptr, *m_pOptions = nullptr, *m_pThreads = nullptr,
                   *m_pSave = nullptr, *m_pSaveGray = nullptr, *m_pAllPieces = nullptr, *m_pAllPiecesGray = nullptr,
                   *m_pHand = nullptr, *m_pHandGray = nullptr, *m_pInfo = nullptr, *m_pMainVariant = nullptr,
                   *m_pSaveVariant = nullptr, *m_pSaveVariantGray = nullptr, *m_pBranch = nullptr;
    // 0 constructed, 1 controls created, 2 controls shown: only then is the full surface painted.
    char m_nInitState = 0;
    int m_nLastDrawnProblemId = -1;
    // What the description row was last fitted to: the text, the room between the buttons and
    // the edit mode, and the width the fitted row then took.
    struct TDescriptionFit {
        bool m_bValid = false;
        std::wstring m_wsText;
        int m_nSpace = 0;
        bool m_bEditMode = false;
        int m_nShownWidth = 0;
    } m_descriptionFit;
    bool m_bProbNumEditMode = false;
    bool m_bDescEditMode = false;
    // Comment icons of the moves panel by the plies left of the node the commented move
    // reached; icons dropped by a paint are deleted at the start of the next moves panel.
    std::map<unsigned short, MyStaticBitmap*> m_mapCommentCtrls;
    std::set<MyStaticBitmap*> m_setCommentCtrlsToDelete;
    // In-place combo boxes of tags and variant names, null while closed.
    wxComboBox* m_pTagsCombo = nullptr;
    wxComboBox* m_pVariantsCombo = nullptr;

    // Fits the board to the canvas's client size and moves the controls with it.
    void Relayout();

private:
    void OnPaint(wxPaintEvent& event);
    // A square's picture at the present square size (scaled once per size), null when the
    // picture is missing.
    const wxBitmap* ScaledPicture(const wxBitmap* picture, int width, int height);
    void OnTimer(int problemId);
    // A hidden bitmap button with its tooltip; returns the control, which the caller keeps.
    MyStaticBitmap* AddChildBmpWithTooltip(int id, wxBitmap* bitmap, wxPoint pos, const wxString& tooltip);
    // Redraws the threads button's number when the thread count, the levels or its state changed.
    void DrawThreadsNum();
    // The moves made from the problem's position and the moves taken back, with numbers.
    void DrawMoves(wxDC& dc, TProblem* problem, TChessboard* board);
    // Every move of the side to move with its outcome by the register: "#n" green when it fits
    // the plies left, blue when longer, "L#n" red, "Draw" or "No #" orange; each line a cell of
    // g_mapPosDetailsByGlobalReg.
    // The panel's moves with their outcomes from the register when one is given, else from the
    // tablebase's cached answer (its moves by result key, the panel's keys).
    void DrawPositionDetails(wxDC& dc, TChessboard* board, TGlobalRegister* reg,
                             const std::map<uint16_t, std::set<TMoveWithDescription>>* tablebase);
    // Hides and queues for deletion the comment icons that the last paint did not use.
    void RemoveUnusedCommentCtrls(const std::set<MyStaticBitmap*>& used);
    // Hides the variant buttons, the info and branch buttons and the comment icons.
    void HideVariantButtons();
    void DrawStartupScreen(wxDC& dc);
    void StartMakingMoveByUser(unsigned short x, unsigned short y);
    void OnStartButton(int button, int x, int y, bool ctrl);
    // The board part of a release: the end of a move by the user or a position-setting drop.
    void BoardRelease(int x, int y);

    void CloseProbNumEdit();
    void ProbNumEditReturn();
    void CloseTagsCombo();
    void TagsComboReturn();
    void OpenDescEdit();
    void DescEditKey(bool commit);
    // The description row of a full paint: labelled, fitted between the stipulation buttons
    // and the next-problem arrow, placed, coloured and underlined. The labels are set and the
    // text measured and fitted only when the text, the room or the edit mode changed since
    // the last fit; every other paint only places, colours and underlines the row.
    void RefreshDescriptionRow(const TProblem& problem, int id, wxDC& dc);
    // The piece of the description under a mouse event (from a piece or from the canvas) and
    // the event's x within that piece; -1 when none.
    int DescPieceOf(const wxMouseEvent& event, int& xInPiece) const;
    void CommentEditKey(bool commit);
    void VariantsComboKey(bool commit);
    void BindMenuCommands();
    // Focus to the combo, the caret to the end of its text.
    static void FocusAtEnd(wxComboBox* combo);
    // Hides an in-place editor, forgets it and destroys it once the current event is over.
    template <class TEditor>
    void CloseEditorLater(TEditor*& editor);

    std::unique_ptr<wxBitmap> m_pBackgroundBitmap;
    // The 8-point font of the variants and tags combos.
    std::unique_ptr<wxFont> m_pFont;
    // The pictures scaled to the present square size, by their source.
    std::map<const wxBitmap*, wxBitmap> m_mapScaledPictures;
    int m_nScaledSquare = 50;
    MyFrame* m_pFrame;
    // The one-second timer of each problem being solved, by id. The canvas owns them, so they
    // end with it; only the GUI thread touches the map (the engine threads' start and stop come
    // through the GUI-service dispatcher), so it needs no lock.
    std::map<int, std::unique_ptr<wxTimer>> m_mapSolvingTimer;
};

extern std::atomic<MyCanvas*> g_pMyCanvas;
// Solving timers running now (one per problem).
extern std::atomic<bool> g_bSolvingTimerOn;
// Sets the window title to "Tarnwick 9.3" from any thread.
void UpdateMainWindowCaption();
// The number of problems read that the start-up screen showed at its last paint.
extern std::atomic<std::size_t> g_nLastCountOnStartupScreen;

// Held by the full paint and by the mouse-motion handler.
extern std::mutex csWMPaint;
// The right-hand panel shows the position details instead of the moves.
extern bool g_bPositionDetails;
// The main frame shows the hand cursor, because the pointer is over a link of the description.
extern bool g_bIsCursorHand;
// Square whose piece is dragged now (-1 none), the target square under the pointer (255 none),
// the move to it is illegal (red frames), it is a legal promotion (the choice is shown).
extern signed char g_bDragAndDrop;
extern unsigned char g_nMarkedSquare2;
extern bool g_bMarkedSquareWarningColor;
extern bool g_bDisplayPromotionSelection;
// The palette piece of position setting (0 none).
extern unsigned char selectedPiece;

// The lines of the position details of the last paint and their moves.
extern std::map<GUIRect, TMoveWithDescription> g_mapPosDetailsByGlobalReg;
// The tags combo deletes (true) or adds (false) a tag.
extern bool g_bTagsComboForDeletion;
// Hit rectangles of the buttons, refreshed at every full paint (all zero before the first).
extern GUIRect startRect, leftRect, rightRect, upDownRect, backRect, redoRect, tagsRect, optionsRect,
    threadsRect, saveRect, unlockRect, allPiecesRect, saveVariantRect, infoRect, tempRegSizeRect;
extern GUIRect g_rectMovesMadeSoFar, g_rectPositionDetails;
// The branch marks of the last moves-panel paint: the variants that leave the line there, all
// variants that followed it up to there, the position the marked move was played from (null
// for a taken-back move and for the extra cell after the line), and the named continuations
// (the extra cell and the next move to redo only).
extern std::map<GUIRect, TVariantSet> g_mapBranchRect, g_mapBranchRectAllVariants;
extern std::map<GUIRect, const TChessboard*> g_mapBranchRectChessboard;
extern std::map<GUIRect, std::map<std::string, TVariantSet>> g_mapVariantContinuation;

// The moves panel of the last paint: row height, last filled row and column (-1: none), the
// taken-back moves shown and the full moves scrolled out above the first row.
extern int16_t g_nMovesPanelPerRow;
extern int16_t g_nMovesPanelLastRowFilled;
extern int16_t g_nMovesPanelLastColumnFilled;
extern uint16_t g_nMovesPanelMovedBackDisplayed;
extern uint16_t g_nMovesOmittedInWmPaint;
// The half-move index, counted from White's first move of the line shown, of the moves-panel
// cell under the point (x, y), or of the cell at (row, column) of the panel as painted last
// (column 0 White's half-move, 1 Black's); the full moves scrolled out above count too.
int GetMoveIndex(unsigned short x, unsigned short y);
int GetMoveIndexByRowAndCol(int row, int column);

// The threads button: one thread more (upper half) or fewer; only while the problem's own
// position with White to move is shown and nothing is solving. Reserved (the x of the click) is
// not read.
void OnThreadsRectClicked(int Reserved, int y);
// Repaints one board square (file, rank) without erasing, from any thread.
void InvalidateSquare(char file, char rank);
// "Initialization... " in the interface language.
std::wstring GetInitializationWString();
// Goes back or forward on the shown line to the half-move under the point of the moves panel.
void OnMovesPanelClicked(unsigned short x, unsigned short y);
// The marks after a move of the moves panel, from the position it reached: "+" check, "++"
// double check; at the end of the line (last) also "x" mate, replacing the check mark, and
// "=" stalemate.
std::string MovesPanelMarks(const TChessboard& node, bool last);
// The outcome text and colour that the position details give a move valued by a global
// register (key as a signed number; lookUpOk the look-up's own answer) in the position of
// `board`.
void RegisterOutcome(short key, bool lookUpOk, const TChessboard& board, std::string& outcome, wxColour& colour);
