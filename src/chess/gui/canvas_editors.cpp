// The in-place editors of the board canvas: the problem number (go to another problem), the
// tags combo (add or delete a tag of the problem) and the description (edited in place of its
// label). Escape and Return reach them through MyCanvas::OnPressingKeys.
#include <wx/combobox.h>
#include <wx/wx.h>

#include <cstdlib>
#include <string>

#include "chess/control/engine_jobs.h"
#include "chess/control/result_texts.h"
#include "chess/gui/bitmaps.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/canvas.h"
#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/problems/problems.h"
#include "chess/util/gui_service.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

bool g_bTagsComboForDeletion = false;

namespace {

const wchar_t* const kTagsToDelete = L"Select or enter tag/label to delete";
const wchar_t* const kTagsToAdd = L"Select or enter tag/label to add";

std::wstring TrimBlanks(const std::wstring& text)
{
    const std::size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos) return L"";
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

}  // namespace

// --- Problem number ---

void MyCanvas::OnProbNumClicked()
{
    if (m_bProbNumEditMode) return;
    try {
        std::string number = m_pProbNum->GetLabel().ToStdString();
        if (!number.empty() && number.back() == '.') number.pop_back();
        m_pProbNumEdit->ChangeValue(number);
        m_pProbNumEdit->SetSize(m_pProbNum->GetSize().x + 48, m_pProbNumEdit->GetSize().y);
        m_pProbNumEdit->Enable();
        m_pProbNumEdit->SetEditable(true);
        m_pProbNum->Hide();
        m_pProbNumEdit->SetFocus();
        m_pProbNumEdit->Show();
        m_pUpDown->Hide();
        m_pUpDownGray->Hide();
        m_pStipulation->Hide();
        m_bProbNumEditMode = true;
    } catch (...) {
        // The editor stays as far as it got.
    }
}

void MyCanvas::OnProbNumClickedByMouse(wxMouseEvent&)
{
    // The press is used up here: it does not reach the canvas.
    if (!m_bProbNumEditMode) OnProbNumClicked();
}

void MyCanvas::CloseProbNumEdit()
{
    m_bProbNumEditMode = false;
    m_pProbNum->Show();
    m_pProbNumEdit->Hide();
    m_pUpDown->Show();
    m_pUpDownGray->Show();
    m_pStipulation->Show();
    Refresh(false);
}

void MyCanvas::ProbNumEditReturn()
{
    // Read as strtol does: blanks, a sign, digits; anything else ends the number.
    const std::string text = m_pProbNumEdit->GetValue().ToStdString();
    const long number = std::strtol(text.c_str(), nullptr, 10);
    if (!problemsToSolve.m_mapProblems.count(static_cast<int>(number))) return;
    const TProblem* current = GetCurrentProblem();
    if (!current || current->m_nId != number) NavigateBetweenProblems(number, true, true, true);
    CloseProbNumEdit();
}

// --- Tags ---

void MyCanvas::CreateTagsCombo(bool forDeletion)
{
    if (m_pTagsCombo) {
        if (g_bTagsComboForDeletion == forDeletion) return;
        m_pTagsCombo->Destroy();
        m_pTagsCombo = nullptr;
    }
    const TProblem* problem = GetCurrentProblem();
    if (!problem) return;
    const wxPoint at(430, m_pTags->GetPosition().y + m_pTags->GetSize().y);
    const int width =
        (g_pBmpPositionSettingMode && g_pBmpPositionSettingMode->IsOk() ? g_pBmpPositionSettingMode->GetWidth() : 180) + 20;
    m_pTagsCombo = new wxComboBox(this, wxID_ANY, forDeletion ? kTagsToDelete : kTagsToAdd, at,
                                  wxSize(width, m_pTags->GetSize().y), 0, nullptr, wxTE_PROCESS_ENTER);
    m_pTagsCombo->SetFont(wxFontInfo(8));
    g_bTagsComboForDeletion = forDeletion;
    if (forDeletion) {
        for (const std::wstring& tag : problem->m_setKeywords) m_pTagsCombo->Append(tag);
    } else {
        for (const std::wstring& tag : g_setKeywords)
            if (!problem->m_setKeywords.count(tag)) m_pTagsCombo->Append(tag);
    }
    m_pTagsCombo->Bind(wxEVT_KEY_DOWN, &MyCanvas::OnPressingKeys, this);
    m_pTagsCombo->Bind(wxEVT_COMBOBOX, &MyCanvas::OnTagSelected, this);
    FocusAtEnd(m_pTagsCombo);
    Refresh(false);
}

void MyCanvas::OnTagsClicked(wxMouseEvent&) { CreateTagsCombo(false); }

void MyCanvas::OnTagsRightClicked(wxMouseEvent&)
{
    const TProblem* problem = GetCurrentProblem();
    if (problem && !problem->m_setKeywords.empty())
        CreateTagsCombo(true);
    else
        MessageBoxWxW(hMainWindow, L"No tags are assigned to this problem yet.", LangInformationCaption(),
                      MB_ICONINFORMATION);
}

void MyCanvas::OnTagSelected(wxCommandEvent& event)
{
    FocusAtEnd(m_pTagsCombo);
    event.Skip();
}

void MyCanvas::CloseTagsCombo() { CloseEditorLater(m_pTagsCombo); }

void MyCanvas::TagsComboReturn()
{
    TProblem* problem = GetCurrentProblem();
    if (!problem || !m_pTagsCombo) return;
    const std::wstring tag = TrimBlanks(m_pTagsCombo->GetValue().ToStdWstring());
    if (tag.empty()) return;
    if (!g_bTagsComboForDeletion) {
        if (!g_setKeywords.count(tag)) {
            const std::wstring question = L"Are you sure you want to create a new tag:\n" + tag;
            if (MessageBoxWxW(hMainWindow, question.c_str(), LangQuestionCaption(), MB_YESNO | MB_ICONQUESTION) != IDYES)
                return;
            g_setKeywords.insert(tag);
        }
        AddToUndoStack(problem->GetChessboard(), true, nullptr, nullptr);
        problem->m_setKeywords.insert(tag);
    } else if (problem->m_setKeywords.count(tag)) {
        const std::wstring question = L"Are you sure you want to delete the following tag from this problem?\n" + tag;
        if (MessageBoxWxW(hMainWindow, question.c_str(), LangQuestionCaption(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        AddToUndoStack(problem->GetChessboard(), true, nullptr, nullptr);
        problem->m_setKeywords.erase(tag);
    } else {
        MessageBoxWxW(hMainWindow, L"Select a valid tag to delete from the list", LangInformationCaption(),
                      MB_ICONINFORMATION);
        return;
    }
    m_pTags->SetToolTip(wxString(problem->GetCommaSeparatedKeywords()));
    CloseTagsCombo();
    UpdateMenuVisibility();
}

// --- Description ---

void MyCanvas::OpenDescEdit()
{
    m_bDescEditMode = true;
    m_pDescEdit->SetSize(m_pDesc->GetSize().x + 8, m_pDescEdit->GetSize().y);
    m_pDescEdit->Enable();
    m_pDescEdit->SetEditable(true);
    m_pDesc->Hide();
    m_pDescEdit->SetFocus();
    m_pDescEdit->Show();
}

void MyCanvas::DisplayDescEdit() { OpenDescEdit(); }

void MyCanvas::OnDescClicked(wxMouseEvent& event)
{
    // The label reports its own coordinates; a press that the toolkit gives to the canvas has
    // canvas coordinates.
    const bool fromLabel = event.GetEventObject() == m_pDesc;
    if (m_bDescEditMode || (!fromLabel && event.GetEventObject() != this)) return;
    const int x = fromLabel ? event.GetX() : event.GetX() - m_pDesc->GetPosition().x;
    OpenDescEdit();
    // The caret goes before the first character that starts at or right of the click.
    const wxString text = m_pDesc->GetLabel();
    long caret = static_cast<long>(text.length());
    for (std::size_t j = 0; j <= text.length(); ++j)
        if (m_pDesc->GetTextExtent(text.Left(j)).x >= x) {
            caret = static_cast<long>(j);
            break;
        }
    m_pDescEdit->SetInsertionPoint(caret);
}

void MyCanvas::CloseDescEdit(bool)
{
    if (!m_bDescEditMode) return;
    if (TProblem* problem = GetCurrentProblem()) problem->m_wsDescription = m_pDescEdit->GetValue().ToStdWstring();
    m_bDescEditMode = false;
    m_pDescEdit->Hide();
    m_pDesc->Show();
}

void MyCanvas::DescEditKey(bool commit)
{
    TProblem* problem = GetCurrentProblem();
    if (!problem) return;
    if (commit) {
        const std::wstring old = problem->m_wsDescription;
        AddToUndoStack(problem->GetChessboard(), true, &old, nullptr);
        m_bDescEditMode = false;
        m_pDesc->Show();
        m_pDescEdit->Hide();
        problem->m_wsDescription = m_pDescEdit->GetValue().ToStdWstring();
        InvalidateMainWindow(false);
        UpdateMenuVisibility();
    } else {
        m_bDescEditMode = false;
        m_pDescEdit->ChangeValue(problem->m_wsDescription);
        m_pDesc->Show();
        m_pDescEdit->Hide();
        InvalidateMainWindow(true);
    }
}

// --- Keys ---

void MyCanvas::FocusAtEnd(wxComboBox* combo)
{
    if (!combo) return;
    combo->SetFocus();
    combo->SetInsertionPointEnd();
}

template <class TEditor>
void MyCanvas::CloseEditorLater(TEditor*& editor)
{
    if (!editor) return;
    // Closed from its own key handler: destroyed once that handler has returned.
    TEditor* closing = editor;
    editor = nullptr;
    closing->Hide();
    CallAfter([closing] { closing->Destroy(); });
    InvalidateMainWindow(false);
}
template void MyCanvas::CloseEditorLater(wxComboBox*& editor);
template void MyCanvas::CloseEditorLater(wxTextCtrl*& editor);

void MyCanvas::OnPressingKeys(wxKeyEvent& event)
{
    try {
        // Keypad Enter is another key code: only the main Return commits.
        const int code = event.GetKeyCode();
        if (code != WXK_ESCAPE && code != WXK_RETURN) {
            event.Skip();
            return;
        }
        const bool commit = code == WXK_RETURN;
        const wxObject* from = event.GetEventObject();
        if (from == m_pDescEdit) {
            DescEditKey(commit);
        } else if (from == m_pProbNumEdit) {
            if (commit)
                ProbNumEditReturn();
            else
                CloseProbNumEdit();
        } else if (m_pCommentEdit && from == m_pCommentEdit) {
            CommentEditKey(commit);
        } else if (m_pVariantsCombo && from == m_pVariantsCombo) {
            VariantsComboKey(commit);
        } else if (m_pTagsCombo && from == m_pTagsCombo) {
            if (commit)
                TagsComboReturn();
            else
                CloseTagsCombo();
        } else {
            event.Skip();
        }
    } catch (...) {
        // A failing key is dropped.
    }
}
