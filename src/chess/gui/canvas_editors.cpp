// The in-place editors of the board canvas: the problem number (go to another problem), the
// tags combo (add or delete a tag of the problem) and the description (edited in place of its
// label). Escape and Return reach them through MyCanvas::OnPressingKeys.
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/wx.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <vector>
#include <string>

#include "chess/control/engine_jobs.h"
#include "chess/control/result_texts.h"
#include "chess/gui/bitmaps.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/canvas.h"
#include "chess/gui/description_links.h"
#include "chess/gui/description_row.h"
#include "chess/gui/menu_commands.h"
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

void MyCanvas::OnProbNumClicked(wxMouseEvent&)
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
    // Problem ids are 32-bit: a longer number names none (cut to 32 bits it would name one).
    if (number < INT_MIN || number > INT_MAX) return;
    const int id = static_cast<int>(number);
    if (!problemsToSolve.m_mapProblems.count(id)) return;
    const TProblem* current = GetCurrentProblem();
    if (!current || current->m_nId != id) NavigateBetweenProblems(id, true, true, true);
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
    const wxPoint at(CanvasGeometry().X(430), m_pTags->GetPosition().y + m_pTags->GetSize().y);
    const int width = PositionSettingPictureWidth() + 20;
    m_pTagsCombo = new wxComboBox(this, wxID_ANY, forDeletion ? kTagsToDelete : kTagsToAdd, at,
                                  wxSize(width, m_pTags->GetSize().y), 0, nullptr, wxTE_PROCESS_ENTER);
    if (m_pFont) m_pTagsCombo->SetFont(*m_pFont);
    g_bTagsComboForDeletion = forDeletion;
    if (forDeletion) {
        for (const std::wstring& tag : problem->m_setKeywords) m_pTagsCombo->Append(tag);
    } else {
        for (const std::wstring& tag : GetKeywordsCopy())
            if (!problem->m_setKeywords.count(tag)) m_pTagsCombo->Append(tag);
    }
    m_pTagsCombo->Bind(wxEVT_KEY_DOWN, &MyCanvas::OnPressingKeys, this);
    m_pTagsCombo->Bind(wxEVT_COMBOBOX, &MyCanvas::OnTagSelected, this);
    FocusAtEnd(m_pTagsCombo);
    // The paint hides the variant buttons and the info button while the combo is open: the
    // canvas is drawn again now.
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
        if (!IsKeyword(tag)) {
            const std::wstring question = L"Are you sure you want to create a new tag:\n" + tag;
            if (MessageBoxWxW(hMainWindow, question.c_str(), LangQuestionCaption(), MB_YESNO | MB_ICONQUESTION) != IDYES)
                return;
            AddKeyword(tag);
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
    // The undo entry updated the menus before the tag changed: "Save changes" follows the
    // problem's changed state, which only the changed tags make.
    UpdateMenuVisibility();
}

// --- Description ---

void MyCanvas::OpenDescEdit()
{
    // The editor starts from the description as it is now: an undo or a paste may have changed
    // it since the editor was last filled.
    if (const TProblem* problem = GetCurrentProblem()) m_pDescEdit->ChangeValue(problem->m_wstrDescription);
    m_bDescEditMode = true;
    m_pDescEdit->SetSize(m_pDesc->GetSize().x + 8, m_pDescEdit->GetSize().y);
    m_pDescEdit->Enable();
    m_pDescEdit->SetEditable(true);
    m_pDesc->Hide();
    m_pDescEdit->SetFocus();
    m_pDescEdit->Show();
}

void MyCanvas::DisplayDescEdit() { OpenDescEdit(); }

int MyCanvas::DescPieceOf(const wxMouseEvent& event, int& xInPiece) const
{
    if (!m_pDesc) return -1;
    // A piece with a window of its own reports its own coordinates; a press that the toolkit
    // gives to the canvas has canvas coordinates.
    const int own = m_pDesc->IndexOf(event.GetEventObject());
    if (own >= 0) {
        xInPiece = event.GetX();
        return own;
    }
    if (event.GetEventObject() != this) return -1;
    const int hit = m_pDesc->HitTest(event.GetX(), event.GetY());
    if (hit >= 0) xInPiece = event.GetX() - (*m_pDesc)[static_cast<std::size_t>(hit)]->GetPosition().x;
    return hit;
}

void MyCanvas::OnDescClicked(wxMouseEvent& event)
{
    int x = 0;
    const int index = DescPieceOf(event, x);
    if (m_bDescEditMode || index < 0) return;
    const std::size_t i = static_cast<std::size_t>(index);
    // A link opens in the browser.
    const std::string address = m_pDesc->LinkOf(i);
    if (!address.empty()) {
        OpenLink(address);
        return;
    }
    // Plain text: the editor, the caret before the first character of the clicked piece that
    // starts at or right of the click. The characters are measured in the clicked piece itself:
    // the editor's text begins with the pieces before it, so its own character places would put
    // the caret at a character of another piece.
    const std::size_t before = m_pDesc->LengthBefore(i);
    OpenDescEdit();
    const wxStaticText* piece = (*m_pDesc)[i];
    const wxString text = piece->GetLabelText();
    long caret = static_cast<long>(m_pDescEdit->GetValue().length());
    for (std::size_t j = 0; j <= text.length(); ++j)
        if (piece->GetTextExtent(text.Left(j)).x >= x) {
            caret = static_cast<long>(before + j);
            break;
        }
    m_pDescEdit->SetInsertionPoint(caret);
}

void MyCanvas::OnDescRightClicked(wxMouseEvent& event)
{
    int x = 0;
    const int index = DescPieceOf(event, x);
    if (m_bDescEditMode || index < 0) return;
    const std::string address = m_pDesc->LinkOf(static_cast<std::size_t>(index));
    if (address.empty()) return;
    g_sLastLinkRightClicked = address;
    const wxStaticText* piece = (*m_pDesc)[static_cast<std::size_t>(index)];
    wxMenu menu(wxString::FromUTF8(EscapeAmpersands(address).c_str()));
    for (const int id : std::initializer_list<int>{ID_OPEN_LINK, ID_COPY_LINK, ID_EDIT_DESCRIPTION})
        menu.Append(id, wxString::FromUTF8(ContextMenuLabel(id)), "");
    PopupMenu(&menu, wxPoint(piece->GetPosition().x + x, event.GetY() + (event.GetEventObject() == this ? 0 : piece->GetPosition().y)));
}

void MyCanvas::RefreshDescriptionRow(const TProblem& problem, int id, wxDC& dc)
{
    const std::wstring& description = problem.m_wstrDescription;
    // The editor keeps the text being typed while the same problem stays shown.
    if (id != m_nLastDrawnProblemId) m_pDescEdit->ChangeValue(description);
    // The space between the stipulation buttons and the next-problem arrow.
    const int left = m_pUpDown->GetPosition().x + m_pUpDown->GetSize().x;
    const int space = m_pNext->GetPosition().x - left;
    // Setting a label makes the toolkit lay the row out and paint the canvas again, and a long
    // text is slow to measure and cut: a row already fitted to the same text, room and edit
    // mode keeps its labels, so that a paint neither repeats that work nor asks for another
    // paint.
    TDescriptionFit& fit = m_descriptionFit;
    if (!fit.m_bValid || fit.m_nSpace != space || fit.m_bEditMode != m_bDescEditMode ||
        fit.m_wsText != description) {
        const auto bindPiece = [this](wxStaticText* piece) {
            piece->Bind(wxEVT_LEFT_DOWN, &MyCanvas::OnDescClicked, this);
            piece->Bind(wxEVT_RIGHT_DOWN, &MyCanvas::OnDescRightClicked, this);
            piece->Bind(wxEVT_MOTION, &MyCanvas::OnMouseMove, this);
            return piece;
        };
        // The segments of the whole text; a text too wide for the space is shortened (and
        // its links found again in the text as shown), and the pieces show what fits. A text
        // that is to be shortened is never given to the pieces whole: the toolkit would lay out
        // all of it for nothing. The pieces' own font measures, and a text is measured once.
        FillVecDescAndLink(description);
        const wxStaticText* first = (*m_pDesc)[0];
        std::wstring lastMeasured;
        int lastWidth = -1;
        const auto width = [first, &lastMeasured, &lastWidth](const std::wstring& text) {
            if (lastWidth < 0 || text != lastMeasured) {
                lastMeasured = text;
                lastWidth = first->GetTextExtent(text).x;
            }
            return lastWidth;
        };
        int shown = width(description);
        if (space < shown && !m_bDescEditMode) {
            std::vector<Three<std::wstring, std::string, std::wstring>> segments;
            {
                std::lock_guard<std::mutex> lock(csVecDescAndLink);
                segments = vecDescAndLink;
            }
            const std::wstring shortened =
                ShrinkToFit(description, width, static_cast<short>(std::clamp(space, -32768, 32767)), &segments);
            m_pDesc->SetLabelText(shortened, bindPiece);
            shown = width(shortened);
        } else {
            m_pDesc->ShowSegments(bindPiece);
        }
        // An empty description is one plain piece as wide as the space, so that a click on the
        // row still opens the editor.
        if (description.empty() && space > 0) {
            (*m_pDesc)[0]->SetSize(wxSize(space, first->GetTextExtent(L"X").y));
            shown = space;
        }
        fit = {true, description, space, m_bDescEditMode, shown};
    }
    // Centred in the space when it fits, else from its left edge.
    const int shown = fit.m_nShownWidth;
    const int x = space > shown ? left + (space - shown) / 2 : left;
    if (m_pDescEdit->GetPosition().x != x) m_pDescEdit->Move(x, m_pDescEdit->GetPosition().y);
    m_pDesc->SetPosition(m_pDescEdit->GetPosition());
    // A composition with predefined settings has its plain text in green when the option
    // marks such problems.
    const bool known = g_bUsePredefinedIndications >= 2 && problem.HasAnyPredefinedSettings();
    m_pDesc->SetPlainColour(known ? wxColour(0, 128, 0) : wxColour(0, 0, 0));
    if (!m_bDescEditMode) m_pDesc->DrawLinkUnderscores(dc);
}

void MyCanvas::CloseDescEdit(bool)
{
    if (!m_bDescEditMode) return;
    if (TProblem* problem = GetCurrentProblem()) problem->m_wstrDescription = m_pDescEdit->GetValue().ToStdWstring();
    m_bDescEditMode = false;
    m_pDescEdit->Hide();
    m_pDesc->Show();
}

void MyCanvas::DescEditKey(bool commit)
{
    TProblem* problem = GetCurrentProblem();
    if (!problem) return;
    if (commit) {
        const std::wstring old = problem->m_wstrDescription;
        AddToUndoStack(problem->GetChessboard(), true, &old, nullptr);
        m_bDescEditMode = false;
        m_pDesc->Show();
        m_pDescEdit->Hide();
        problem->m_wstrDescription = m_pDescEdit->GetValue().ToStdWstring();
        // The row is drawn again from the new text at once, and the menus follow it: the undo
        // entry updated them before the description changed ("Save changes" follows the
        // changed state).
        InvalidateMainWindow(false);
        UpdateMenuVisibility();
    } else {
        m_bDescEditMode = false;
        m_pDescEdit->ChangeValue(problem->m_wstrDescription);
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
