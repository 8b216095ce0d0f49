#include "chess/gui/variant_commands.h"

#include <wx/app.h>
#include <wx/evtloop.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "chess/board/core/chessboard.h"
#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/control/result_texts.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/canvas.h"
#include "chess/gui/service_wx.h"
#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/problems/problems.h"
#include "chess/util/gui_service.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

TVariantSet g_setBranchJustClickedAllVariants;

namespace {

// The board node of the branch mark clicked last, and of the click before; the variants that
// passed the mark; the variants of a branch already shown, so that clicks cycle through them.
const TChessboard* g_pBranchJustClickedChessboard = nullptr;
TVariantSet g_setBranchJustClicked;
const TChessboard* g_pPrevBranchClickedChessboard = nullptr;
TVariantSet g_setPrevBranchClickedAllVariants;
bool s_bBranchClickedBefore = false;

// The variants of a branch already shown, ordered by name.
class SetVariantsAlreadyShown : public TVariantSet {
public:
    // Drops every variant that is not one of the current problem's.
    void validate_set()
    {
        for (auto it = begin(); it != end();) it = IsIn(*it) ? std::next(it) : erase(it);
    }
    // Whether the variant is one of the current problem's (pointers of other problems, or of
    // variants removed since, are never followed).
    static bool IsIn(const TVariant* variant)
    {
        TProblem* problem = GetCurrentProblem();
        if (!problem || !variant) return false;
        for (auto& entry : problem->m_variants)
            if (&entry.second == variant) return true;
        return false;
    }
};
SetVariantsAlreadyShown g_setVariantsAlreadyShown;

// Whether a stored move can be played on the board: its piece, of the type its text names,
// stands on its from-square for the side to move, and no own piece, pin or piece in the way
// stops it.
bool IsStoredMovePlayable(TChessboard& board, const TMoveWithDescription& move)
{
    TMoveWithDescription checked = move;
    return board.FillKingInfo<false, false>(false) && board.CheckStoredMoveValidity(checked);
}

// The box for a stored move that cannot be played (none while an undo or redo replays the
// variant); checked: the move passed the check of the stored move and could not be made.
void ShowInvalidStoredMove(const TMoveWithDescription& move, bool checked)
{
    const std::wstring text = std::wstring(LangText(L"Posunięcie ", L"Move ", L"хід ")) +
                              string2wstring(move.m_strDescription) +
                              LangText(L" w zapisanym wariancie jest niepoprawne", L" in the stored variant is invalid",
                                       checked ? L" у збереженому варіанті недійсний" : L" у збереженому варіанті невірно");
    if (!g_bUndoPending && !g_bRedoPending)
        MessageBoxWxW(hMainWindow, text.c_str(), LangInformationCaption(), MB_ICONINFORMATION);
}

// Displays of a variant begun so far: a display held while the animation is paused learns by
// it that another one began meanwhile.
unsigned s_nVariantDisplays = 0;

// Whether the problem is still in the open file under its id.
bool IsStillInFile(const TProblem* problem, int id)
{
    const auto& map = problemsToSolve.m_mapProblems;
    const auto it = map.find(id);
    return it != map.end() && it->second == problem;
}

// Whether it is also still the current one.
bool IsStillShown(const TProblem* problem, int id) { return IsStillInFile(problem, id) && GetCurrentProblem() == problem; }

// Holds a display of a variant while the variant animation is paused, serving the window's
// events, until the animation is resumed or stopped. False when the display is to end at once:
// the program closes, the problem is no longer the current one or left the file, or another
// display began meanwhile and now owns the board. The events served may do any of these, and
// the moves left would then be made on a board that is not this display's.
bool HoldWhileAnimationPaused(const TProblem* problem, int id, unsigned display)
{
    const auto goesOn = [problem, id, display] {
        return !g_bClosingApp && s_nVariantDisplays == display && IsStillShown(problem, id);
    };
    while (g_bVariantAnimationPending.load() >= 2 && !g_bStopAnimateVariant && goesOn()) {
        // The yield of the active event loop: a display begun while events are being served
        // (a click taken inside another wait) is held too, where the toolkit's safe yield does
        // nothing and the resume would never arrive.
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_ALL);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return goesOn();
}

}  // namespace

bool ShowVariant(TVariant& variant, bool backToStart, bool clearStatus, bool holdWhileAnimationPaused)
{
    TProblem* problem = GetCurrentProblem();
    if (!problem) return false;
    const int id = problem->m_nId;
    // A problem whose job runs shows no variant, as it takes no moves back and redoes none:
    // taking the moves back and making the variant's moves writes the board-stack slots from
    // the problem's starting position down, the slots in which its search (a solve's copy of the
    // own board, a best-defence or mate search's copy of the shown node) makes its own moves, so
    // the search's nodes and the parent chain its repetition tests walk would change under it.
    if (IsProblemRunning(id, false)) return false;
    const unsigned display = ++s_nVariantDisplays;
    // The boards passed on the way start no tablebase look-ups.
    struct TPendingDisplay {
        TPendingDisplay() { ++g_bShowingVariantPending; }
        ~TPendingDisplay() { --g_bShowingVariantPending; }
    } pending;
    // A copy: taking the moves back may not touch the variant, but its owner may change it.
    const std::vector<TMoveWithDescriptionAndComment> moves = variant.m_vecMoves;
    if (clearStatus) UpdateProgressInfo(L"");
    MoveBackAll(true, true);
    // The moves are made without the heuristics a solve left on the own board; its word and
    // parameters are put back on every way out, unless the problem left the file while the
    // display was held (the window's events served meanwhile may close the file or the
    // program).
    TChessboard* own = problem->GetChessboard();
    struct TRestoreHeuristics {
        TProblem* problem;
        int id;
        TChessboard* own;
        uint32_t word, params;
        ~TRestoreHeuristics()
        {
            if (g_bClosingApp || !IsStillInFile(problem, id) || problem->GetChessboard() != own) return;
            own->m_nSpecialHeuristics = word;
            own->m_nHeuristicsParams = params;
        }
    } heuristics{problem, id, own, own->m_nSpecialHeuristics, own->m_nHeuristicsParams};
    own->m_nSpecialHeuristics = 0;
    own->m_nHeuristicsParams = 0;
    for (std::size_t k = 0; k < moves.size(); ++k) {
        TChessboard* shown = g_pCurrentChessboard.load();
        if (!shown) return false;
        if (shown->m_nPliesLeft == 0) {
            const std::wstring text =
                std::wstring(LangText(L"Zapisany wariant jest za długi: ", L"The stored variant is too long: ",
                                      L"Збережений варіант задовгий: ")) +
                std::to_wstring((moves.size() + 1) / 2) + LangText(L"-posunięciowy", L" moves", L" ходів");
            UpdateProgressInfo(text.c_str());
            break;
        }
        const TMove move = moves[k];
        const bool valid = IsStoredMovePlayable(*shown, moves[k]);
        if (!valid || !shown->IsMoveValid(move) || !MakeStoredVariantMoveOnShownBoard(move, k + 1 < moves.size())) {
            ShowInvalidStoredMove(moves[k], valid);
            MoveBackAll(false, false);
            return false;
        }
        // While the animation is paused the board stays at this move until Resume or Stop, as
        // the animation's own moves do. The animation's load of its variant is not held: the
        // animation waits before its first move by itself, and its thread waits for that load,
        // so a close served while the load was held could never join the thread.
        if (holdWhileAnimationPaused && g_bVariantAnimationPending.load() >= 2) {
            InvalidateMainWindow(false);
            if (!HoldWhileAnimationPaused(problem, id, display)) return false;
        }
    }
    if (backToStart) MoveBackAll(false, false);
    UpdateMenuVisibility();
    InvalidateMainWindow(false);
    return true;
}

void FillVariant(TVariant& variant, bool takeComments)
{
    TProblem* problem = GetCurrentProblem();
    const TChessboard* current = g_pCurrentChessboard.load();
    if (!problem || !current) return;
    std::vector<TMoveWithDescription> line;
    for (const TChessboard* node = current; node && node->m_pParent; node = node->m_pParent)
        line.push_back(node->GetMoveWithDescription());
    short nMain = 0, nAny = 0;
    TVariant* best = nullptr;
    const TVariant* main = problem->GetMainVariant();
    if (takeComments) {
        TMoves<TMoveWithDescription> none;
        nMain = problem->HowManyMovesAreConsistentWithMainVariant(current, none);
        nAny = problem->HowManyMovesAreConsistentWithAnyVariant(current, none, &best);
    }
    std::size_t k = 0;
    for (auto it = line.rbegin(); it != line.rend(); ++it, ++k) {
        std::wstring comment;
        if (takeComments && main && static_cast<short>(k) < nMain && k < main->m_vecMoves.size())
            comment = main->m_vecMoves[k].m_wstrComment;
        else if (takeComments && best && static_cast<short>(k) < nAny && k < best->m_vecMoves.size())
            comment = best->m_vecMoves[k].m_wstrComment;
        variant.m_vecMoves.emplace_back(*it, it->m_strDescription, comment);
    }
}

bool AddVariant(TVariant& variant)
{
    TProblem* problem = GetCurrentProblem();
    if (!problem) return false;
    const auto it = problem->m_variants.find(variant.m_wstrName);
    if (it != problem->m_variants.end()) {
        if (it->second == variant) return false;
        const std::wstring question =
            std::wstring(LangText(L"Wariant \"", L"Variant \"", L"Варіант \"")) + variant.m_wstrName +
            LangText(L"\" już istnieje. Czy chcesz go nadpisać?\n",
                     L"\" already exists. Do you want to overwrite it?\n",
                     L"\" вже існує. Ви хочете перезаписати його?\n");
        if (MessageBoxWxW(hMainWindow, question.c_str(), LangQuestionCaption(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    AddToUndoStack(problem->GetChessboard(), true, nullptr, nullptr);
    problem->m_variants[variant.m_wstrName] = variant;
    return true;
}

void SaveAsMainVariant()
{
    TVariant variant(wszMainVariant[problem_text::Language()]);
    FillVariant(variant, true);
    if (!variant.m_vecMoves.empty() && AddVariant(variant)) {
        UpdateMenuVisibility();
        InvalidateMainWindow(false);
    }
}

bool IsSaveVariantEnabled()
{
    const TProblem* problem = GetCurrentProblem();
    const TChessboard* current = g_pCurrentChessboard.load();
    return problem && current && current != problem->GetChessboard() && !g_bVariantAnimationPending;
}

bool IsBranchClicked(unsigned short x, unsigned short y, TVariantSet& variants)
{
    std::lock_guard<std::mutex> lock(csWMPaint);
    for (const auto& [rect, clicked] : g_mapBranchRect) {
        if (!rect.Contains(x, y)) continue;
        const auto& continuations = g_mapVariantContinuation[rect];
        if (continuations.size() < 2) {
            g_pBranchJustClickedChessboard = g_mapBranchRectChessboard[rect];
            g_setBranchJustClicked = clicked;
            // Only the variants that reach the clicked half-move count as passing there.
            const int index = GetMoveIndex(x, y);
            g_setBranchJustClickedAllVariants.clear();
            for (TVariant* v : g_mapBranchRectAllVariants[rect])
                if (static_cast<int>(v->m_vecMoves.size()) > index) g_setBranchJustClickedAllVariants.insert(v);
        } else {
            g_pBranchJustClickedChessboard = nullptr;
            g_setBranchJustClicked.clear();
            for (const auto& entry : continuations) g_setBranchJustClicked.insert(entry.second.begin(), entry.second.end());
            g_setBranchJustClickedAllVariants = g_setBranchJustClicked;
        }
        variants = g_setBranchJustClicked;
        return true;
    }
    return false;
}

TVariant* GetNextVariant(const TVariantSet& variants)
{
    g_setVariantsAlreadyShown.validate_set();
    if (variants.empty()) return nullptr;
    TVariant* next = nullptr;
    for (TVariant* v : variants) {
        bool shown = g_setVariantsAlreadyShown.count(v) != 0;
        for (const TVariant* s : g_setVariantsAlreadyShown)
            shown = shown || AreVariantsTheSame(*v, *s, true, false);
        if (!shown) {
            next = v;
            break;
        }
    }
    if (!next) {
        g_setVariantsAlreadyShown.clear();
        next = *variants.begin();
    }
    if (SetVariantsAlreadyShown::IsIn(next)) g_setVariantsAlreadyShown.insert(next);
    return next;
}

void OnBranchClicked(const TVariantSet& variants)
{
    g_setVariantsAlreadyShown.validate_set();
    TVariant* chosen = nullptr;
    if (s_bBranchClickedBefore && g_pPrevBranchClickedChessboard == g_pBranchJustClickedChessboard &&
        g_setPrevBranchClickedAllVariants.size() == g_setBranchJustClickedAllVariants.size()) {
        chosen = GetNextVariant(variants);
    } else {
        if (g_pPrevBranchClickedChessboard != g_pBranchJustClickedChessboard) g_setVariantsAlreadyShown.clear();
        // The variant followed so far counts as shown: the first click shows another one.
        if (!g_pPrevBranchClickedChessboard)
            for (TVariant* v : g_setBranchJustClickedAllVariants)
                if (!variants.count(v)) {
                    if (SetVariantsAlreadyShown::IsIn(v)) g_setVariantsAlreadyShown.insert(v);
                    break;
                }
        if (!variants.empty()) chosen = *variants.begin();
        if (chosen && SetVariantsAlreadyShown::IsIn(chosen)) g_setVariantsAlreadyShown.insert(chosen);
        g_pPrevBranchClickedChessboard = g_pBranchJustClickedChessboard;
        g_setPrevBranchClickedAllVariants = g_setBranchJustClickedAllVariants;
        s_bBranchClickedBefore = true;
    }
    if (!chosen || !SetVariantsAlreadyShown::IsIn(chosen)) return;
    const std::wstring name = chosen->m_wstrName;
    if (ShowVariant(*chosen, false, true)) UpdateProgressInfo(name.c_str());
}

void ForgetBranchClicks()
{
    g_pBranchJustClickedChessboard = g_pPrevBranchClickedChessboard = nullptr;
    g_setBranchJustClicked.clear();
    g_setBranchJustClickedAllVariants.clear();
    g_setPrevBranchClickedAllVariants.clear();
    g_setVariantsAlreadyShown.clear();
    s_bBranchClickedBefore = false;
}

// --- Variant commands of the menus and the combo box ---

unsigned char g_nVariantsComboMode = 0;
TVariant* g_pVariantToBeRenamed = nullptr;
TMoveWithDescriptionAndComment* g_pMoveBeingCommented = nullptr;
std::vector<std::wstring> g_vecBranchesContextMenu;
std::vector<std::string> g_vecBranchesContextMenuMoves;

void ShowMainVariant(bool force, bool backToStart, bool clearStatus)
{
    TProblem* problem = GetCurrentProblem();
    const TChessboard* current = g_pCurrentChessboard.load();
    if (!problem || !current) return;
    if (!force && (current != problem->GetChessboard() || !g_mapMovedBack[problem->m_nId].empty())) return;
    if (TVariant* main = const_cast<TVariant*>(problem->GetMainVariant())) ShowVariant(*main, backToStart, clearStatus);
}

bool IsVariantRenameEnabled(TProblem* problem)
{
    g_pVariantToBeRenamed = nullptr;
    const TChessboard* current = g_pCurrentChessboard.load();
    if (!problem || !current) return false;
    TMoves<TMoveWithDescription>& list = g_mapMovedBack[problem->m_nId];
    const short nMain = problem->HowManyMovesAreConsistentWithMainVariant(current, list);
    const short nAny = problem->HowManyMovesAreConsistentWithAnyVariant(current, list, &g_pVariantToBeRenamed);
    return nAny > nMain;
}

void OnVariantsComboItemSelected(const std::wstring& typed)
{
    TProblem* problem = GetCurrentProblem();
    if (!problem) return;
    auto trim = [](std::wstring text) {
        const std::size_t first = text.find_first_not_of(L' ');
        if (first == std::wstring::npos) return std::wstring();
        return text.substr(first, text.find_last_not_of(L' ') - first + 1);
    };
    std::wstring name = typed;
    for (wchar_t brace : {L'}', L'{'}) name.erase(std::remove(name.begin(), name.end(), brace), name.end());
    name = trim(name);
    bool close = true;
    try {
        switch (g_nVariantsComboMode) {
            case 0: {
                TVariant variant(name);
                FillVariant(variant, true);
                close = AddVariant(variant);
                break;
            }
            case 1: {
                const auto it = problem->m_variants.find(name);
                if (it != problem->m_variants.end()) {
                    if (g_pfnCloseVariantsCombo) g_pfnCloseVariantsCombo();
                    ShowVariant(it->second, true, true);
                }
                break;
            }
            case 2: {
                const auto it = problem->m_variants.find(name);
                if (it != problem->m_variants.end()) {
                    if (g_pfnCloseVariantsCombo) g_pfnCloseVariantsCombo();
                    InvalidateMainWindow(false);
                    UpdateMenuVisibility();
                    g_pVariantToAnimate = &it->second;
                    g_bStopAnimateVariant = false;
                    StartAnimateVariantThreadProc();
                }
                break;
            }
            case 3: {
                auto it = problem->m_variants.find(name);
                if (it == problem->m_variants.end()) it = problem->m_variants.find(trim(typed));
                if (it == problem->m_variants.end()) {
                    MessageBoxWxW(hMainWindow, L"An error occurred", LangInformationCaption(), MB_ICONINFORMATION);
                    break;
                }
                const std::wstring question =
                    std::wstring(LangText(L"Czy na pewno chcesz usunąć wariant \"", L"Do you really want to delete variant \"",
                                          L"Ви дійсно хочете видалити варіант \"")) +
                    it->first + L"\"?";
                if (MessageBoxWxW(hMainWindow, question.c_str(), LangQuestionCaption(), MB_YESNO | MB_ICONQUESTION) == IDYES) {
                    AddToUndoStack(problem->GetChessboard(), true, nullptr, nullptr);
                    problem->m_variants.erase(it);
                }
                break;
            }
            case 4: {
                if (!g_pVariantToBeRenamed || !SetVariantsAlreadyShown::IsIn(g_pVariantToBeRenamed)) break;
                const std::wstring old = g_pVariantToBeRenamed->m_wstrName;
                if (old == name) break;
                if (problem->m_variants.count(name)) {
                    const std::wstring text =
                        std::wstring(LangText(L"Nie można zmienić nazwy wariantu \"", L"Cannot rename variant \"",
                                              L"Неможливо перейменувати варіант \"")) +
                        old + LangText(L"\" na \"", L"\" to \"", L"\n на \"") + name +
                        LangText(L"\" (wariant o tej nazwie już istnieje)", L"\" (such variant already exists)",
                                 L"\" (такий варіант вже є)");
                    MessageBoxWxW(hMainWindow, text.c_str(), LangInformationCaption(), MB_ICONINFORMATION);
                    break;
                }
                AddToUndoStack(problem->GetChessboard(), true, nullptr, nullptr);
                TVariant renamed = *g_pVariantToBeRenamed;
                renamed.SetName(name);
                problem->m_variants.erase(old);
                g_pVariantToBeRenamed = nullptr;
                problem->m_variants[renamed.m_wstrName] = renamed;
                break;
            }
            default: break;
        }
    } catch (...) {
        MessageBoxWxW(hMainWindow, L"An error occurred.", LangInformationCaption(), MB_ICONINFORMATION);
    }
    if (!close) return;
    if (g_pfnCloseVariantsCombo) g_pfnCloseVariantsCombo();
    InvalidateMainWindow(false);
    UpdateMenuVisibility();
}

void HandleBranchContextMenu(unsigned long index)
{
    if (index >= g_vecBranchesContextMenu.size() || g_vecBranchesContextMenu[index].empty()) return;
    TProblem* problem = GetCurrentProblem();
    if (!problem) return;
    const std::wstring name = g_vecBranchesContextMenu[index];
    const auto it = problem->m_variants.find(name);
    if (it == problem->m_variants.end()) return;
    if (!ShowVariant(it->second, false, true)) return;
    const std::string label = index < g_vecBranchesContextMenuMoves.size() ? g_vecBranchesContextMenuMoves[index] : "";
    if (!label.empty()) {
        // "N. move" is White's N-th move, "N...move" Black's: back to just after it.
        const int number = std::atoi(label.c_str());
        const bool black = label.find("...") != std::string::npos;
        const TChessboard* shown = g_pCurrentChessboard.load();
        const int total = shown ? shown->m_nTaskPlies : 0;
        const int target = black ? total - 2 * number : total - 2 * number + 1;
        while ((shown = g_pCurrentChessboard.load()) && shown->m_nPliesLeft < target && MoveBack(false, true)) {
        }
    }
    UpdateProgressInfo(name.c_str());
    InvalidateMainWindow(false);
}

// --- Animation of a stored variant ---

TVariant* g_pVariantToAnimate = nullptr;

namespace {

std::thread g_thrAnimateVariant;

// Sleeps the step time in short slices; false when the animation is to end meanwhile.
bool AnimationPause(unsigned ms)
{
    for (unsigned slept = 0; slept < ms; slept += 10) {
        if (g_bStopAnimateVariant || g_bClosingApp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !g_bStopAnimateVariant && !g_bClosingApp;
}

// Waits while the animation is paused; false when it is to end.
bool WaitWhilePaused()
{
    while (g_bVariantAnimationPending.load() >= 2)
        if (!AnimationPause(50)) return false;
    return !g_bStopAnimateVariant && !g_bClosingApp;
}

// The body of the animation thread: the variant's moves from the problem's starting position,
// each marked on its from-square, then made on the shown board and marked on its to-square.
// Each move is checked and made on the GUI thread, on the board shown at that moment, and only
// while this problem is still shown, as the animation of an engine's move (AnimateSolutionMove)
// makes its one move; the variant's moves come with their own pause, stop and length checks.
// Each move is counted in AnimateSolutionMove_pending all the same, as that function counts its
// own, so that whatever waits for a move being animated (an engine worker's start, the
// regression walk, the batch solve) waits for this one.
void AnimateVariantMoves(TVariant variant, int problemId)
{
    const auto sameProblem = [problemId] {
        const TProblem* problem = GetCurrentProblem();
        return problem && problem->m_nId == problemId;
    };
    bool loaded = false;
    // The animation is one display: from the load to the last move the own board holds no
    // heuristics word (a solve may have left one, and the moves would be made under it); its
    // word and parameters come back when the animation ends.
    TChessboard* own = nullptr;
    uint32_t savedWord = 0, savedParams = 0;
    // The variant is loaded first, so that the moves wait for redo from the start.
    RunOnGuiThreadAndWait(
        [&] {
            if (!sameProblem()) return;
            own = GetCurrentProblem()->GetChessboard();
            savedWord = own->m_nSpecialHeuristics;
            savedParams = own->m_nHeuristicsParams;
            own->m_nSpecialHeuristics = own->m_nHeuristicsParams = 0;
            loaded = ShowVariant(variant, true, true, false);
        },
        [] { return g_bStopAnimateVariant.load(); });
    struct TRestoreHeuristics {
        TChessboard*& own;
        int problemId;
        uint32_t& word;
        uint32_t& params;
        ~TRestoreHeuristics()
        {
            if (!own) return;
            // Only to a problem still in the file (one removed meanwhile has its board no more)
            // and not being solved (its search has set the word it needs).
            RunOnGuiThreadAndWait(
                [this] {
                    const auto& map = problemsToSolve.m_mapProblems;
                    const auto it = map.find(problemId);
                    if (it == map.end() || !it->second || it->second->GetChessboard() != own ||
                        IsProblemRunning(problemId, false))
                        return;
                    own->m_nSpecialHeuristics = word;
                    own->m_nHeuristicsParams = params;
                },
                [] { return g_bClosingApp.load(); });
        }
    } restore{own, problemId, savedWord, savedParams};
    const unsigned stepMs = g_bRegressionTestsPending ? 100 : g_nAnimationStepMs.load();
    for (std::size_t k = 0; loaded && k < variant.m_vecMoves.size(); ++k) {
        if (!WaitWhilePaused()) break;
        // From the from-square's mark to the end of the rest after the move.
        struct TCountedMove {
            TCountedMove() { ++AnimateSolutionMove_pending; }
            ~TCountedMove() { --AnimateSolutionMove_pending; }
            TCountedMove(const TCountedMove&) = delete;
            TCountedMove& operator=(const TCountedMove&) = delete;
        } counted;
        const TMove move = variant.m_vecMoves[k];
        // The from-square first.
        bool playable = false;
        RunOnGuiThreadAndWait([&] {
            const TChessboard* shown = g_pCurrentChessboard.load();
            playable = sameProblem() && shown && shown->m_nPliesLeft > 0;
            if (shown && playable) {
                g_bAnimatingMove = true;
                g_nMarkedSquare = move.from;
                InvalidateMainWindow(false);
            } else if (shown && sameProblem()) {
                const std::wstring text =
                    std::wstring(LangText(L"Zapisany wariant jest za długi: ", L"The stored variant is too long: ",
                                          L"Збережений варіант задовгий: ")) +
                    std::to_wstring((variant.m_vecMoves.size() + 1) / 2) +
                    LangText(L"-posunięciowy", L" moves", L" ходів");
                UpdateProgressInfo(text.c_str());
            }
        }, [] { return g_bStopAnimateVariant.load(); });
        if (!playable) break;
        const bool goOn = AnimationPause(stepMs);
        // The move, made on the shown board; the redo list loses the move it held for it.
        bool made = false;
        RunOnGuiThreadAndWait([&] {
            g_nMarkedSquare = move.to;
            TChessboard* shown = g_pCurrentChessboard.load();
            if (goOn && sameProblem() && shown) {
                const bool valid = IsStoredMovePlayable(*shown, variant.m_vecMoves[k]);
                made = valid && shown->IsMoveValid(move) && MakeMoveOnShownBoard(move, k + 1 < variant.m_vecMoves.size());
                if (made)
                    UpdateRedoStatus(move, problemId);
                else
                    ShowInvalidStoredMove(variant.m_vecMoves[k], valid);
            }
            g_bAnimatingMove = false;
            InvalidateMainWindow(false);
            UpdateMenuVisibility();
        }, [] { return g_bStopAnimateVariant.load(); });
        g_bAnimatingMove = false;
        const bool rested = made && AnimationPause(stepMs);
        if (g_nMarkedSquare == move.to) g_nMarkedSquare = 255;
        InvalidateMainWindow(false);
        if (!rested) break;
    }
    g_nMarkedSquare = 255;
    g_bAnimatingMove = false;
}

// The animation thread's frame: plays the variant, then clears the pending mark whatever the
// playing ended with.
void RunAnimationThread(const TVariant& variant, int problemId)
{
    try {
        AnimateVariantMoves(variant, problemId);
    } catch (...) {
        // The animation ends; the board stays where the last move left it.
    }
    g_bVariantAnimationPending = 0;
    UpdateMenuVisibility();
    InvalidateMainWindow(false);
}

// The thread bodies of "Animate variant..." and "Animate main variant".
void AnimateVariantThreadProc(TVariant variant, int problemId) { RunAnimationThread(variant, problemId); }
void AnimateMainVariantThreadProc(TVariant variant, int problemId) { RunAnimationThread(variant, problemId); }

void StartAnimation(const TVariant* variant, void (*threadProc)(TVariant, int))
{
    if (g_bVariantAnimationPending) return;
    if (g_thrAnimateVariant.joinable()) g_thrAnimateVariant.join();
    const TProblem* problem = GetCurrentProblem();
    if (!variant || !problem) return;
    // The animation makes the variant's moves in the stack slots that a running job's search
    // uses, as a variant shown would (ShowVariant): refused for a problem that runs.
    if (IsProblemRunning(problem->m_nId, false)) return;
    g_bStopAnimateVariant = false;
    // Pending from the start, so that a second command cannot start a second thread.
    g_bVariantAnimationPending = 1;
    UpdateMenuVisibility();
    InvalidateMainWindow(false);
    // The thread plays its own copy: the variant may be renamed or removed meanwhile.
    g_thrAnimateVariant = std::thread(threadProc, *variant, problem->m_nId);
}

}  // namespace

void StartAnimateVariantThreadProc()
{
    if (!SetVariantsAlreadyShown::IsIn(g_pVariantToAnimate)) return;
    StartAnimation(g_pVariantToAnimate, AnimateVariantThreadProc);
}

void StartAnimateMainVariantThreadProc()
{
    const TProblem* problem = GetCurrentProblem();
    if (problem) StartAnimation(problem->GetMainVariant(), AnimateMainVariantThreadProc);
}

void StopAndJoinVariantAnimation()
{
    if (g_bVariantAnimationPending) g_bStopAnimateVariant = true;
    if (g_thrAnimateVariant.joinable()) g_thrAnimateVariant.join();
}
