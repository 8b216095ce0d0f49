#pragma once
// Two small modal dialogs: the problem's sort indications as one line of text ("OK" replaces
// them, as one undo step; a malformed line keeps the dialog open with the parser's message),
// and the size and compression of a temporary register about to be saved (asked afresh each
// time: an empty size and no compression). GUI thread only.

#include <wx/dialog.h>

#include <cstdint>

class TChessboard;
class wxButton;
class wxCheckBox;
class wxKeyEvent;
class wxStaticText;
class wxTextCtrl;

// The board whose problem's sort indications the dialog edits.
extern TChessboard* g_pChessboardForSortIndicationsDlg;

class SortIndDlg : public wxDialog {
public:
    explicit SortIndDlg(wxWindow* parent);
    ~SortIndDlg() override;
    bool Create();
    void OnOK();
    void OnOK(wxCommandEvent&) { OnOK(); }
    void OnCancel(wxCommandEvent& event);
    void OnChar(wxKeyEvent& event);

    wxTextCtrl* m_pText = nullptr;
    wxStaticText* m_pSyntax = nullptr;
    wxButton *m_pOK = nullptr, *m_pCancel = nullptr;
};

// Opens the sort-indications dialog on the board shown in the main window.
void ShowSortIndicationsDialog();

class SaveTmpRegDlg : public wxDialog {
public:
    explicit SaveTmpRegDlg(wxWindow* parent);
    ~SaveTmpRegDlg() override;
    bool Create();
    void OnOK();
    void OnOK(wxCommandEvent&) { OnOK(); }
    void OnCancel(wxCommandEvent& event);
    void OnChar(wxKeyEvent& event);

    wxTextCtrl* m_pSize = nullptr;
    wxCheckBox* m_pCompress = nullptr;
    wxButton *m_pOK = nullptr, *m_pCancel = nullptr;
};

// True for a size of at least 1 MB; otherwise "Invalid value" and false.
bool ValidateSaveTmpRegDlg(int sizeMB);
// Asks for the expected size and the compression: 1 (IDOK) confirmed, with both stored in
// g_lSaveTmpRegisterSizeMB and g_bSaveTmpRegisterCompress; 2 (IDCANCEL) otherwise.
int SaveTmpRegisterDlgBox();
