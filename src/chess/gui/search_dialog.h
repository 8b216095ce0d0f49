#pragma once
// The problem search from the window: the modal "Find" dialog that fills the remembered
// criteria and runs the search (a search by heuristics over six or more problems on a thread
// of its own, with progress and Cancel), the result shown and walked with F3 / Shift+F3, and
// the search for positions similar to the one on the board.

#include <wx/dialog.h>

#include <atomic>
#include <cstdint>
#include <thread>

class wxButton;
class wxCheckBox;
class wxComboBox;
class wxKeyEvent;
class wxSizer;
class wxStaticText;
class wxTextCtrl;

extern int SearchProgressCallbackEventType;
extern int SearchProgressOKEventType;
extern int SearchCompleteEventType;

class SearchProblemsDlg : public wxDialog {
public:
    explicit SearchProblemsDlg(wxWindow* parent);
    ~SearchProblemsDlg() override;

    bool Create();

    void OnChar(wxKeyEvent& event);
    void OnOK();
    void OnOKEvent(wxCommandEvent& event);
    void OnReset(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    // Progress of the search (any thread): the status text on the GUI thread, else posted.
    void ProgressCallback(double fraction, uint32_t found);
    void OnProgressCallbackEvent(wxCommandEvent& event);
    // The end of a background search (search thread): posts the completion event.
    void SearchCompleteCallback();
    void OnSearchCompleteEvent(wxCommandEvent& event);

    // Makers of the controls, placed by the dialog's sizers: a label, a "from ... to ..." pair
    // of fields (returned as its row), a tags combo.
    wxStaticText* AddStaticText(const char* text);
    wxSizer* AddFromTo(wxTextCtrl*& from, wxTextCtrl*& to, const char* fromText, const char* toText);
    wxComboBox* AddTagsCombo(const wchar_t* selected);

    int m_nFromToWidth = 35;
    int m_nTextWidth = 410;
    wxStaticText* m_pSearchLabel = nullptr;
    wxTextCtrl* m_pSearchText = nullptr;
    wxCheckBox *m_pCaseSensitive = nullptr, *m_pRegexp = nullptr;
    wxTextCtrl *m_pMateFrom = nullptr, *m_pMateTo = nullptr, *m_pPiecesFrom = nullptr, *m_pPiecesTo = nullptr,
               *m_pWhitePiecesFrom = nullptr, *m_pWhitePiecesTo = nullptr, *m_pBlackPiecesFrom = nullptr,
               *m_pBlackPiecesTo = nullptr, *m_pFiguresFrom = nullptr, *m_pFiguresTo = nullptr,
               *m_pWhiteFiguresFrom = nullptr, *m_pWhiteFiguresTo = nullptr, *m_pBlackFiguresFrom = nullptr,
               *m_pBlackFiguresTo = nullptr, *m_pMajorFiguresFrom = nullptr, *m_pMajorFiguresTo = nullptr,
               *m_pWhiteMajorFiguresFrom = nullptr, *m_pWhiteMajorFiguresTo = nullptr,
               *m_pBlackMajorFiguresFrom = nullptr, *m_pBlackMajorFiguresTo = nullptr, *m_pPawnsFrom = nullptr,
               *m_pPawnsTo = nullptr, *m_pWhitePawnsFrom = nullptr, *m_pWhitePawnsTo = nullptr,
               *m_pBlackPawnsFrom = nullptr, *m_pBlackPawnsTo = nullptr;
    wxCheckBox *m_pBlackKingOnEdgeOnly = nullptr, *m_pUnsolvedOnly = nullptr;
    wxTextCtrl* m_pFENCode = nullptr;
    wxComboBox *m_pTag1 = nullptr, *m_pTag2 = nullptr;
    wxCheckBox* m_pIncludingRelaxed = nullptr;
    wxComboBox* m_pHeuristics = nullptr;
    wxCheckBox* m_pForcedSafeModeOnly = nullptr;
    wxButton *m_pReset = nullptr, *m_pOK = nullptr, *m_pCancel = nullptr;
    wxStaticText* m_pStatus = nullptr;

    std::atomic<double> m_dProgress{0};
    std::atomic<uint32_t> m_nFound{0};
    std::thread m_thread;
    std::atomic<unsigned char> m_bStopRequested{0};

private:
    void Build();
    // Reads the fields into the remembered criteria and starts the search; false when a field
    // was refused (after its message).
    bool ReadAndSearch();
};

extern std::atomic<SearchProblemsDlg*> g_pCurSearchProblemsDlg;
// Forwards the end of a background search to the open dialog.
void SearchCompleteCallback();

// The frame's commands: the dialog, then the first match; the next and the previous match.
void OnFindProblem();
bool UseSearchInfo(bool first, bool previous, bool similar);
// Positions similar to the current board (a copy shifted or mirrored, a few squares changed).
void FindSimilarProblems();
