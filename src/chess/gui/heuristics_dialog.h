#pragma once
// The modal "Heuristics selection" dialog: the special heuristics a search is about to run
// with, their parameters and the settings of the search's thread record and of the problem
// that go with them. The search asks for it at the root; "&OK" and Enter read every control
// back into the dialog board (each group written as soon as it is read, the first refused
// field leaving the dialog open); "&Cancel", Escape and the close box answer no. GUI thread
// only.

#include <wx/dialog.h>

#include <cstdint>

class TChessboard;
class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxFlexGridSizer;
class wxKeyEvent;
class wxRadioButton;
class wxSizer;
class wxStaticText;
class wxTextCtrl;

// Reads the controls of the dialog passed as an integer into the board.
bool FillHeuristicsFromDlgControls(TChessboard* board, unsigned long dialog);

class HeurSelDlg : public wxDialog {
public:
    explicit HeurSelDlg(wxWindow* parent);
    ~HeurSelDlg() override;

    // Builds every control from the dialog board; false (after a message) when that failed.
    bool Create();
    // Reads the controls into the board, its thread record and its problem; false after the
    // message of the first refusal, with the groups read before it written.
    bool FillHeuristicsFromDlgControls(TChessboard* board);

    void OnChar(wxKeyEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnShow(wxCommandEvent& event);
    void OnSortIndications(wxCommandEvent& event);
    // What the "Sort indications..." button does, without an event; nothing calls it.
    void DisplaySortIndicationsDlg();

    // Black king, material and blocking.
    wxCheckBox *m_pKingMove = nullptr, *m_pAllowExc = nullptr, *m_pKingEdge = nullptr, *m_pInclB2B7 = nullptr,
               *m_pExtEdge = nullptr, *m_pMoveUnlessOnEdge = nullptr, *m_pNearCorner = nullptr,
               *m_pSurrounded = nullptr, *m_pSurroundedStrict = nullptr, *m_pSweepingRook = nullptr,
               *m_pCaptureKnight = nullptr, *m_pDontRecede = nullptr, *m_pKingsNear = nullptr,
               *m_pSaveQueen = nullptr, *m_pDontLose = nullptr, *m_pInclPawns = nullptr,
               *m_pInclPromotablePawns = nullptr, *m_pMainDiagonal = nullptr, *m_pPromoted = nullptr,
               *m_pPromotedStrict = nullptr, *m_pQueenCheckTwice = nullptr, *m_pUnblock = nullptr,
               *m_pUnblockDynamic = nullptr;
    wxTextCtrl *m_pCornerDistance = nullptr, *m_pMainDiagonalPiece = nullptr;
    wxTextCtrl* m_arUnblockSquares[8] = {};
    wxRadioButton *m_pCornerSquares = nullptr, *m_pCornerMoves = nullptr, *m_pPromotedQueen = nullptr,
                  *m_pPromotedAny = nullptr;
    // Dynamic relaxation of the edge heuristics.
    wxCheckBox *m_pOnAdvancedPawn = nullptr, *m_pAlsoPawns = nullptr, *m_pExtEdgeOnly = nullptr,
               *m_pSkipDefer = nullptr, *m_pAutoDynRelax = nullptr;
    wxTextCtrl *m_pFiguresToCapture = nullptr, *m_pDeferMoves = nullptr;
    // Position, square and sea-snake heuristics.
    wxCheckBox *m_pReduceToGlobReg = nullptr, *m_pThreeMoves = nullptr, *m_pSingleQueenMate = nullptr,
               *m_pOneColour = nullptr, *m_pKeyWhiteFigure = nullptr, *m_pKeyLine = nullptr,
               *m_pKeyDiagonal = nullptr, *m_pZugzwang = nullptr, *m_pSkipPassive = nullptr, *m_pSkipWorst = nullptr,
               *m_pSeaSnake = nullptr;
    wxTextCtrl *m_pKeyWhiteFigureSquare = nullptr, *m_pKeyLineFile = nullptr, *m_pKeyDiagonal1 = nullptr,
               *m_pKeyDiagonal2 = nullptr, *m_pZugzwangMoves = nullptr, *m_pApproach = nullptr,
               *m_pTurnBack = nullptr, *m_pPendulum1 = nullptr, *m_pPendulum2 = nullptr, *m_pOnlyAfter = nullptr;
    wxStaticText *m_pSingleQueenMateSquares = nullptr, *m_pQuickMode = nullptr;
    // Forced mate.
    wxCheckBox *m_pFFM = nullptr, *m_pFFMAddCaptures = nullptr, *m_pFFMTwice = nullptr;
    wxRadioButton* m_arFFMLevels[8] = {};
    wxRadioButton *m_pFFMNo = nullptr, *m_pFFMYes = nullptr, *m_pFFMPartially = nullptr,
                  *m_pFFMPartiallyInitial = nullptr;
    wxTextCtrl* m_pFFMRelax = nullptr;
    // The right-hand column.
    wxCheckBox *m_pLetRelax = nullptr, *m_pPassTwo = nullptr, *m_pFallback = nullptr;
    wxTextCtrl* m_pDepth = nullptr;
    wxButton *m_pShow = nullptr, *m_pSortIndications = nullptr, *m_pOK = nullptr, *m_pCancel = nullptr;

private:
    void Build();
    // Each part creates its controls and places them: the black-king rows in their column,
    // the rows below in the two-column grid; the groups and the right-hand column come back
    // as sizers.
    void BuildKingRows(uint32_t word, wxBoxSizer& kingRows, wxFlexGridSizer& grid);
    void BuildPositionRows(uint32_t word, wxFlexGridSizer& grid);
    wxSizer* BuildForcedMateGroup(uint32_t word);
    wxSizer* BuildDynamicRelaxationBox();
    wxSizer* BuildRightColumn();
    // "&OK" and Enter: a successful reading closes the dialog.
    void Confirm();
};
