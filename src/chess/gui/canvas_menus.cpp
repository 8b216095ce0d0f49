// The menus of the moves panel: a move's comment (with its in-place editor), the variant
// commands of the save-variant button (with the variants combo for a name), and the variants
// through a branch mark.
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/wx.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "chess/control/engine_jobs.h"
#include "chess/control/result_texts.h"
#include "chess/gui/bitmaps.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/canvas.h"
#include "chess/gui/description_links.h"
#include "chess/gui/description_row.h"
#include "chess/gui/frame.h"
#include "chess/gui/menu_commands.h"
#include "chess/gui/variant_commands.h"
#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/problems/problems.h"
#include "chess/util/gui_service.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

void (*g_pfnCloseVariantsCombo)() = nullptr;

namespace {

enum : int {
    ID_FIRST_BRANCH_ITEM = 7001,
    ID_LAST_BRANCH_ITEM = 7194,
};

// An item of a context menu, under the label of its command.
void AppendCommand(wxMenu& menu, int id)
{
    menu.Append(id, wxString::FromUTF8(ContextMenuLabel(id)), "");
}

// The move the open comment editor edits, kept by what names it: the open file, the problem,
// the variant's name, the move's place in the variant and the move itself. While the editor is
// open the variant can be removed, renamed or saved over, an undo can replace the problem's
// variants, another problem or file can be shown, and another move menu can aim
// g_pMoveBeingCommented elsewhere; a pointer kept from the opening would then be freed or
// name another move. Return looks the move up again and drops the text when it is gone.
struct TCommentedMove {
    uint64_t m_nFile = 0;
    int m_nProblemId = 0;
    std::wstring m_wstrVariant;
    std::size_t m_nIndex = 0;
    TMove m_move{};
};
TCommentedMove s_commentedMove;

// The key of a stored move of the current problem; false when the move is none of its
// variants' moves (the addresses are compared, nothing is read through the pointer).
bool KeyOfCommentedMove(const TMoveWithDescriptionAndComment* move, TCommentedMove& key)
{
    TProblem* problem = GetCurrentProblem();
    if (!problem || !move) return false;
    for (auto& [name, variant] : problem->m_variants)
        for (std::size_t i = 0; i < variant.m_vecMoves.size(); ++i)
            if (&variant.m_vecMoves[i] == move) {
                key = {g_idxOpenedFile.load(), problem->m_nId, name, i, *move};
                return true;
            }
    return false;
}

// The stored move the key names in the current problem now, or null.
TMoveWithDescriptionAndComment* FindCommentedMove(const TCommentedMove& key)
{
    TProblem* problem = GetCurrentProblem();
    if (!problem || problem->m_nId != key.m_nProblemId || g_idxOpenedFile.load() != key.m_nFile) return nullptr;
    const auto variant = problem->m_variants.find(key.m_wstrVariant);
    if (variant == problem->m_variants.end() || key.m_nIndex >= variant->second.m_vecMoves.size()) return nullptr;
    TMoveWithDescriptionAndComment& move = variant->second.m_vecMoves[key.m_nIndex];
    return static_cast<const TMove&>(move) == key.m_move ? &move : nullptr;
}

}  // namespace

void MyFrame::OnBranchContextMenu(wxCommandEvent& event)
{
    HandleBranchContextMenu(static_cast<unsigned long>(event.GetId() - ID_FIRST_BRANCH_ITEM));
}

void MyCanvas::BindMenuCommands()
{
    // The context menus' own commands are the frame's (GetContextMenuCommands); the branch
    // items, whose number changes with each menu, are bound once for the whole range the
    // menu can use.
    if (m_pFrame)
        m_pFrame->Bind(wxEVT_MENU, &MyFrame::OnBranchContextMenu, m_pFrame, ID_FIRST_BRANCH_ITEM,
                       ID_LAST_BRANCH_ITEM);
    g_pfnCloseVariantsCombo = [] {
        if (MyCanvas* canvas = g_pMyCanvas) canvas->CloseVariantsCombo();
    };
}

// --- A move's comment ---

void MyCanvas::DisplayMoveContextMenu(int row, int column, wxPoint point)
{
    if (row > g_nMovesPanelLastRowFilled || (row == g_nMovesPanelLastRowFilled && column > g_nMovesPanelLastColumnFilled))
        return;
    TProblem* problem = GetCurrentProblem();
    const TChessboard* board = g_pCurrentChessboard.load();
    if (!problem || !board) return;
    TMoves<TMoveWithDescription>& list = g_mapMovedBack[problem->m_nId];
    TVariant* best = nullptr;
    const short nMain = problem->HowManyMovesAreConsistentWithMainVariant(board, list);
    const short nAny = problem->HowManyMovesAreConsistentWithAnyVariant(board, list, &best);
    const short index = static_cast<short>(GetMoveIndexByRowAndCol(row, column));
    TVariant* main = const_cast<TVariant*>(problem->GetMainVariant());
    if (index >= 0 && index < nMain && main) {
        g_pMoveBeingCommented = &main->m_vecMoves[static_cast<std::size_t>(index)];
    } else if (index >= 0 && index < nAny && best) {
        g_pMoveBeingCommented = &best->m_vecMoves[static_cast<std::size_t>(index)];
    } else {
        MessageBoxWxW(hMainWindow, LangCommentsCanBeAddedToMovesFromVariants(), LangInformationCaption(),
                      MB_ICONINFORMATION);
        return;
    }
    wxMenu menu;
    AppendCommand(menu, ID_COMMENT_MOVE);
    PopupMenu(&menu, point);
}

void StartEditMoveComment()
{
    if (!g_pMoveBeingCommented) return;
    if (MyCanvas* canvas = g_pMyCanvas) canvas->OnContextMenuAddOrEditComment();
}

void MyCanvas::OnContextMenuAddOrEditComment()
{
    if (!g_pMoveBeingCommented || m_pCommentEdit) return;
    // A move that no variant of the current problem holds any more opens nothing.
    if (!KeyOfCommentedMove(g_pMoveBeingCommented, s_commentedMove)) {
        g_pMoveBeingCommented = nullptr;
        return;
    }
    // Below the board, as wide as the board and the panel beside it.
    const TCanvasGeometry at = CanvasGeometry();
    m_pCommentEdit = new wxTextCtrl(this, wxID_ANY, g_pMoveBeingCommented->m_wstrComment, wxPoint(60, at.Y(483)),
                                    wxSize(at.X(560), 25), wxTE_PROCESS_ENTER);
    m_pCommentEdit->Bind(wxEVT_KEY_DOWN, &MyCanvas::OnPressingKeys, this);
    m_pCommentEdit->SetFocus();
    m_pCommentEdit->SetInsertionPointEnd();
}

void MyCanvas::CommentEditKey(bool commit)
{
    if (!m_pCommentEdit) return;
    TMoveWithDescriptionAndComment* move = commit ? FindCommentedMove(s_commentedMove) : nullptr;
    if (move) {
        AddToUndoStack(GetCurrentProblem()->GetChessboard(), true, nullptr, nullptr);
        move->SetComment(m_pCommentEdit->GetValue().ToStdWstring());
    }
    CloseEditorLater(m_pCommentEdit);
}

// --- Variant commands and the variants combo ---

void MyCanvas::DisplayVariantsContextMenu(wxPoint point)
{
    TProblem* problem = GetCurrentProblem();
    if (!problem) return;
    wxMenu menu;
    // 0 a separator.
    const std::initializer_list<int> items = {ID_SAVE_MAIN_VARIANT,    ID_SAVE_VARIANT_AS,  0,
                                              ID_SHOW_MAIN_VARIANT,    ID_SHOW_VARIANT,     0,
                                              ID_ANIMATE_MAIN_VARIANT, ID_ANIMATE_VARIANT,  ID_STOP_ANIMATING_VARIANT,
                                              0,                       ID_RENAME_VARIANT,   ID_REMOVE_VARIANT};
    for (const int id : items) {
        if (id == 0)
            menu.AppendSeparator();
        else
            AppendCommand(menu, id);
    }
    const bool save = IsSaveVariantEnabled();
    menu.Enable(ID_SAVE_MAIN_VARIANT, save);
    menu.Enable(ID_SAVE_VARIANT_AS, save);
    menu.Enable(ID_SHOW_MAIN_VARIANT, problem->GetMainVariant() != nullptr);
    menu.Enable(ID_ANIMATE_MAIN_VARIANT, problem->GetMainVariant() != nullptr);
    menu.Enable(ID_SHOW_VARIANT, !problem->m_variants.empty());
    menu.Enable(ID_ANIMATE_VARIANT, !problem->m_variants.empty());
    menu.Enable(ID_STOP_ANIMATING_VARIANT, g_bVariantAnimationPending != 0);
    if (problem->m_variants.empty() || g_bVariantAnimationPending) {
        menu.Enable(ID_RENAME_VARIANT, false);
        menu.Enable(ID_REMOVE_VARIANT, false);
    } else {
        menu.Enable(ID_RENAME_VARIANT, IsVariantRenameEnabled(problem));
    }
    PopupMenu(&menu, point);
}

void MyCanvas::CreateVariantsCombo()
{
    if (m_pVariantsCombo) return;
    const TProblem* problem = GetCurrentProblem();
    if (!problem) return;
    const wxPoint at(CanvasGeometry().X(430), m_pMainVariant->GetPosition().y + m_pMainVariant->GetSize().y);
    const int width = PositionSettingPictureWidth() + 20;
    m_pVariantsCombo = new wxComboBox(this, wxID_ANY, "Select/enter name", at, wxSize(width, m_pTags->GetSize().y), 0,
                                      nullptr, wxTE_PROCESS_ENTER);
    if (m_pFont) m_pVariantsCombo->SetFont(*m_pFont);
    const std::wstring main = wszMainVariant[problem_text::Language()];
    if (g_nVariantsComboMode == 0) m_pVariantsCombo->Append(main);
    for (const auto& entry : problem->m_variants)
        if (g_nVariantsComboMode != 0 || entry.first != main) m_pVariantsCombo->Append(entry.first);
    if (g_nVariantsComboMode == 4 && g_pVariantToBeRenamed) m_pVariantsCombo->SetValue(g_pVariantToBeRenamed->m_wstrName);
    m_pVariantsCombo->Bind(wxEVT_KEY_DOWN, &MyCanvas::OnPressingKeys, this);
    m_pVariantsCombo->Bind(wxEVT_COMBOBOX, &MyCanvas::OnVariantSelected, this);
    FocusAtEnd(m_pVariantsCombo);
    // The paint hides the info button while the combo is open: the canvas is drawn again now.
    Refresh(false);
}

void MyCanvas::OnVariantSelected(wxCommandEvent& event)
{
    FocusAtEnd(m_pVariantsCombo);
    event.Skip();
}

void MyCanvas::CloseVariantsCombo() { CloseEditorLater(m_pVariantsCombo); }

void MyCanvas::VariantsComboKey(bool commit)
{
    if (!m_pVariantsCombo) return;
    if (!commit) {
        CloseVariantsCombo();
        return;
    }
    std::wstring name = m_pVariantsCombo->GetValue().ToStdWstring();
    const std::size_t first = name.find_first_not_of(L' ');
    if (first == std::wstring::npos) return;
    name = name.substr(first, name.find_last_not_of(L' ') - first + 1);
    OnVariantsComboItemSelected(name);
}

// --- The variants through a branch mark ---

void MyCanvas::OnBranchRightClicked(wxPoint point, unsigned short moveIndex)
{
    g_vecBranchesContextMenu.clear();
    g_vecBranchesContextMenuMoves.clear();
    wxMenu menu;
    std::map<std::string, std::vector<std::wstring>> byLabel;
    int id = ID_FIRST_BRANCH_ITEM;
    for (TVariant* v : g_setBranchJustClickedAllVariants) {
        if (moveIndex >= v->m_vecMoves.size()) continue;
        std::string label = std::to_string(moveIndex / 2 + 1) + (moveIndex % 2 == 0 ? ". " : "...") +
                            v->m_vecMoves[moveIndex].m_strDescription;
        menu.Append(id, wxString(L"Variant " + v->m_wstrName + L" (") + wxString::FromUTF8(label.c_str()) + " etc.)", "");
        g_vecBranchesContextMenu.push_back(v->m_wstrName);
        g_vecBranchesContextMenuMoves.push_back("");
        byLabel[label].push_back(v->m_wstrName);
        if (id++ == 7099) break;
    }
    const int n = id - ID_FIRST_BRANCH_ITEM;
    if (n + static_cast<int>(byLabel.size()) <= 98) {
        // The labels ordered by the names of their variants.
        std::vector<std::pair<std::wstring, std::string>> order;
        for (const auto& [label, names] : byLabel) {
            std::wstring joined;
            for (const std::wstring& name : names) joined += (joined.empty() ? L"" : L", ") + name;
            order.emplace_back(joined, label);
        }
        std::sort(order.begin(), order.end());
        menu.AppendSeparator();
        for (const auto& entry : order)
            for (const std::wstring& name : byLabel[entry.second]) {
                menu.Append(id++, wxString::FromUTF8(entry.second.c_str()) + wxString(L" (" + name + L")"), "");
                g_vecBranchesContextMenu.push_back(name);
                g_vecBranchesContextMenuMoves.push_back(entry.second);
            }
    }
    PopupMenu(&menu, point);
}
