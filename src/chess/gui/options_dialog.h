#pragma once
// The modal "Options" dialog: the engine and program options with their current values, a
// live memory size beside the two RAM percentages, and English tooltips. "&OK" and Enter check
// the fields in a fixed order and apply them at once; "&Save settings" also writes them to
// options.ini; "&Cancel" and Escape change nothing. A refused field leaves the dialog open with
// every option as it was.

#include <wx/dialog.h>

#include <cstdint>
#include <string>

#include "chess/problems/solution_description.h"

class wxButton;
class wxCheckBox;
class wxKeyEvent;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

// The size limit of the solution details in MB (g_nSolutionDetailsMaxMB, with the description's
// settings) is not saved: it lasts until the program ends.

// The memory for a percentage of the RAM (-1: the current limit), as "512 MB" or "15.6 GB".
std::string GetDescriptionForMemForTempRegData(long percent);
std::string GetDescriptionForMemForPrecalcData(long percent);
// The per-problem memory limit from the percentage; when it changed, every loaded problem's
// temporary register takes it.
void ApplyNewMaxMemRatioPerProblem();

class OptionsDlg : public wxDialog {
public:
    explicit OptionsDlg(wxWindow* parent);
    ~OptionsDlg() override;

    // Builds the controls; false (after a message) when that failed.
    bool Create();
    // Reads, checks and applies every field; false after the message of the first field
    // refused, with the options put back. threadsChanged: the thread count or the levels
    // changed.
    bool VerifyOptions(bool& threadsChanged);

    void OnChar(wxKeyEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClickSaveSettings(wxCommandEvent& event);
    // The typed percentage's memory size beside its field.
    void OnTextEnter(wxCommandEvent& event);

    wxTextCtrl *m_pThreads = nullptr, *m_pLevels = nullptr, *m_pTempRegRatio = nullptr, *m_pSchedulerLevels = nullptr,
               *m_pPrecalcRatio = nullptr, *m_pLichessLevels = nullptr, *m_pAutoSaveMinutes = nullptr,
               *m_pAutoSaveMB = nullptr, *m_pSolutionDetailsMoves = nullptr, *m_pSolutionDetailsMaxMB = nullptr;
    wxStaticText *m_pTempRegSize = nullptr, *m_pPrecalcSize = nullptr;
    wxRadioButton *m_pQuickMode = nullptr, *m_pSafeMode = nullptr, *m_pMainVariantNo = nullptr,
                  *m_pMainVariantYes = nullptr, *m_pMainVariantAll = nullptr, *m_pWarnNo = nullptr, *m_pWarnYes = nullptr,
                  *m_pWarnStatusBar = nullptr, *m_pPredefinedNo = nullptr, *m_pPredefinedYes = nullptr,
                  *m_pPredefinedMark = nullptr, *m_pGlobalRulesNo = nullptr, *m_pGlobalRulesYes = nullptr,
                  *m_pDetailsNo = nullptr, *m_pDetailsYes = nullptr, *m_pDetailsOpen = nullptr;
    wxCheckBox *m_pCustomScheduler = nullptr, *m_pClearOnStart = nullptr, *m_pPromptHeuristics = nullptr,
               *m_pShowMainVariant = nullptr, *m_pLogMoves = nullptr;
    wxButton *m_pSave = nullptr, *m_pOK = nullptr, *m_pCancel = nullptr;

private:
    void Build();
    // "&OK" and Enter: a successful check closes the dialog.
    void Confirm();
};
