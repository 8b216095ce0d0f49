/*
 * Builds two modal dialogs by hand, runs them and carries their results back to the program
 * through globals. Each launcher puts its dialog on the stack, calls Create to build the controls
 * and shows it only if that succeeded. The buttons and the Enter and Escape keys all end in OnOK
 * or in EndModal with the cancel code. The sort-indications dialog reads and rewrites the problem
 * of the board held in a global, while the register dialog writes its size and compression globals
 * only once the size has been accepted.
 */
#include "chess/gui/small_dialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <cstdlib>
#include <string>

#include "chess/board/core/chessboard.h"
#include "chess/control/engine_jobs.h"
#include "chess/control/result_texts.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/dialog_fields.h"
#include "chess/gui/frame.h"
#include "chess/problems/problem.h"
#include "chess/registers/temporary/tmpreg_commands.h"
#include "chess/util/gui_service.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

// Set by ShowSortIndicationsDialog before the dialog exists, then read by both Create and OnOK, so
// the text shown and the text stored belong to the same board.
TChessboard* g_pChessboardForSortIndicationsDlg = nullptr;

namespace {

// Private end codes of both dialogs. Callers compare with kOK alone, so any other result of
// ShowModal counts as not confirmed.
constexpr int kOK = 5100;
constexpr int kCancel = 5101;

// Enter runs the dialog's OK, Escape cancels, any other key goes on to the control.
template <class TDialog>
void DialogKey(TDialog& dialog, wxKeyEvent& event)
{
    // The key hook runs before the focused control gets the key, so Enter confirms whichever
    // control has the focus. Without the Skip below, typing would never reach the text field.
    if (event.GetKeyCode() == WXK_RETURN)
        dialog.OnOK();
    else if (event.GetKeyCode() == WXK_ESCAPE)
        dialog.EndModal(kCancel);
    else
        event.Skip();
}

}  // namespace

SortIndDlg::SortIndDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Sort indications", wxDefaultPosition, wxSize(440, 330), wxDEFAULT_DIALOG_STYLE)
{
    // Paired with the decrement in the destructor, so the count also returns to its old value when
    // Create fails and the dialog is never shown.
    ++g_nOpenDialogsCount;
    Bind(wxEVT_CHAR_HOOK, &SortIndDlg::OnChar, this);
}

SortIndDlg::~SortIndDlg() { --g_nOpenDialogsCount; }

// Must succeed before the dialog is shown, because OnOK reads m_pText, which is null until then.
// The controls have the dialog as parent and are destroyed with it, also when an exception stops
// the building halfway.
bool SortIndDlg::Create()
{
    try {
        SetFont(wxFont(9, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString));
        const TChessboard* board = g_pChessboardForSortIndicationsDlg;
        // Without a board or a problem the field starts empty, and OnOK then ends as a cancel.
        const std::string text =
            board && board->m_pProblem ? board->m_pProblem->m_sortIndications.ToString() : std::string();
        m_pText = new wxTextCtrl(this, wxID_ANY, wxString(text), wxDefaultPosition, wxSize(340, 21));
        m_pSyntax = new wxStaticText(this, wxID_ANY, "Syntax: [ ~ ] [n.] [F] sqrFrom [| - | : | > ] sqrTo [ + | * ]");
        auto* all = new wxBoxSizer(wxVERTICAL);
        all->Add(m_pText, 0, wxEXPAND | wxBOTTOM, 10);
        all->Add(m_pSyntax, 0, wxBOTTOM, 22);
        for (const char* line : {"Moves should be separated with a comma or semicolon.",
                                 "  ~ means a suggestion to sort this move as the worst",
                                 "  * only if this piece cannot be captured after the move",
                                 "  > means a move that is not a capture ('-' is for any move)",
                                 "  n is an optional move number"})
            all->Add(new wxStaticText(this, wxID_ANY, line), 0, wxBOTTOM, 4);
        m_pOK = new wxButton(this, wxID_ANY, "OK");
        m_pCancel = new wxButton(this, wxID_ANY, "Cancel");
        all->Add(MakeDialogRow({m_pOK, m_pCancel}, 20), 0, wxTOP, 10);
        auto* margins = new wxBoxSizer(wxVERTICAL);
        margins->Add(all, 0, wxALL, 20);
        // Fits the window to its contents, replacing the size passed to the constructor.
        SetSizerAndFit(margins);
        // OnOK has two overloads, so the cast selects the one that takes the button event.
        m_pOK->Bind(wxEVT_BUTTON, static_cast<void (SortIndDlg::*)(wxCommandEvent&)>(&SortIndDlg::OnOK), this);
        m_pCancel->Bind(wxEVT_BUTTON, &SortIndDlg::OnCancel, this);
        return true;
    } catch (...) {
        return false;
    }
}

void SortIndDlg::OnOK()
{
    const std::string text = Trim(std::string(m_pText->GetValue().mb_str(wxConvLibc)));
    TChessboard* board = g_pChessboardForSortIndicationsDlg;
    TProblem* problem = board ? board->m_pProblem : nullptr;
    if (!problem) {
        EndModal(kCancel);
        return;
    }
    TProblem* current = GetCurrentProblem();
    // The undo step has to be taken before the parser changes the indications. Both handlers below
    // pop it again, so a rejected line leaves no empty step in the undo history.
    AddToUndoStack(current ? current->GetChessboard() : board, true, nullptr, nullptr);
    try {
        problem->m_sortIndications.FromString(text);
    } catch (const std::string& message) {
        PopFromUndoStack();
        MessageBoxWxW(hMainWindow, string2wstring(message).c_str(), LangInformationCaption(), MB_ICONINFORMATION);
        return;
    } catch (const std::wstring& message) {
        PopFromUndoStack();
        MessageBoxWxW(hMainWindow, message.c_str(), LangInformationCaption(), MB_ICONINFORMATION);
        return;
    }
    EndModal(kOK);
}

void SortIndDlg::OnCancel(wxCommandEvent&) { EndModal(kCancel); }

void SortIndDlg::OnChar(wxKeyEvent& event) { DialogKey(*this, event); }

void ShowSortIndicationsDialog()
{
    // Has to come before Create, which fills the text field from this board.
    g_pChessboardForSortIndicationsDlg = g_pCurrentChessboard;
    SortIndDlg dialog(g_pMyFrame.load());
    if (dialog.Create()) dialog.ShowModal();
}

SaveTmpRegDlg::SaveTmpRegDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Save temporary register data to disk", wxDefaultPosition, wxSize(280, 220),
               wxDEFAULT_DIALOG_STYLE)
{
    ++g_nOpenDialogsCount;
    Bind(wxEVT_CHAR_HOOK, &SaveTmpRegDlg::OnChar, this);
}

SaveTmpRegDlg::~SaveTmpRegDlg() { --g_nOpenDialogsCount; }

bool SaveTmpRegDlg::Create()
{
    try {
        // Every use asks afresh: an empty size field and the box not ticked, whatever an
        // earlier save confirmed.
        auto* label = new wxStaticText(this, wxID_ANY, "Expected max.file size:");
        m_pSize = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(80, 21));
        auto* megabytes = new wxStaticText(this, wxID_ANY, "MB");
        m_pCompress = new wxCheckBox(this, wxID_ANY, "Compress data");
        m_pOK = new wxButton(this, wxID_ANY, "OK");
        m_pCancel = new wxButton(this, wxID_ANY, "Cancel");
        auto* all = new wxBoxSizer(wxVERTICAL);
        all->Add(label, 0, wxBOTTOM, 4);
        all->Add(MakeDialogRow({m_pSize, megabytes}, 10), 0, wxBOTTOM, 10);
        all->Add(m_pCompress, 0, wxBOTTOM, 10);
        all->Add(MakeDialogRow({m_pOK, m_pCancel}, 15));
        auto* margins = new wxBoxSizer(wxVERTICAL);
        margins->Add(all, 0, wxALL, 20);
        SetSizerAndFit(margins);
        m_pOK->Bind(wxEVT_BUTTON, static_cast<void (SaveTmpRegDlg::*)(wxCommandEvent&)>(&SaveTmpRegDlg::OnOK), this);
        m_pCancel->Bind(wxEVT_BUTTON, &SaveTmpRegDlg::OnCancel, this);
        return true;
    } catch (...) {
        return false;
    }
}

// Zero and negative sizes are refused with a message; 1 is the smallest size accepted.
bool ValidateSaveTmpRegDlg(int sizeMB)
{
    if (sizeMB >= 1) return true;
    MessageBoxWxW(hMainWindow, LangText(L"Niepoprawna wartość", L"Invalid value", L"Недійсне значення"),
                  LangInformationCaption(), MB_ICONINFORMATION);
    return false;
}

// An empty field or text without leading digits reads as 0 and is refused, while "12abc" gives 12.
// Where long has 32 bits, strtol itself stops at the largest value, so the result is the same.
void SaveTmpRegDlg::OnOK()
{
    // A decimal number from the start of the text; digits followed by letters read as the digits.
    const long size = std::strtol(m_pSize->GetValue().ToStdString().c_str(), nullptr, 10);
    // The size is kept in 32 bits: a larger number becomes the largest that fits rather than
    // its low 32 bits, which would let "4294967297" pass as 1 MB and "5000000000" as
    // 705,032,704 MB; a number below the range stays too small and is refused.
    const int clamped = size > INT32_MAX ? INT32_MAX : size < INT32_MIN ? INT32_MIN : static_cast<int>(size);
    // A refused size leaves the dialog open and both globals as they were.
    if (!ValidateSaveTmpRegDlg(clamped)) return;
    g_lSaveTmpRegisterSizeMB = clamped;
    g_bSaveTmpRegisterCompress = m_pCompress->GetValue();
    EndModal(kOK);
}

void SaveTmpRegDlg::OnCancel(wxCommandEvent&) { EndModal(kCancel); }

void SaveTmpRegDlg::OnChar(wxKeyEvent& event) { DialogKey(*this, event); }

// Translates the dialog's own end code into IDOK or IDCANCEL; a dialog that could not be built is
// reported as cancelled.
int SaveTmpRegisterDlgBox()
{
    SaveTmpRegDlg dialog(g_pMyFrame.load());
    if (!dialog.Create()) return IDCANCEL;
    return dialog.ShowModal() == kOK ? IDOK : IDCANCEL;
}
