#include "chess/gui/board_commands.h"
#include "chess/gui/precalc_commands.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <deque>
#include <set>

#include "chess/board/core/chess_exception.h"
#include "chess/board/core/chessboard.h"
#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/control/regression_tests.h"
#include "chess/control/result_texts.h"
#include "chess/gui/canvas.h"
#include "chess/gui/script_runner.h"
#include "chess/gui/search_dialog.h"
#include "chess/gui/service_wx.h"
#include "chess/gui/variant_commands.h"
#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/problems/problems.h"
#include "chess/problems/search_problems.h"
#include "chess/problems/solve.h"
#include "chess/util/ini_file.h"
#include "chess/registers/global/global_register.h"
#include "chess/registers/global/global_registers.h"
#include "chess/registers/temporary/bucket_pools.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/gui_service.h"
#include "chess/util/options.h"
#include "chess/util/program_log.h"
#include "chess/util/scoped_value.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

std::map<int, TMoves<TMoveWithDescription>> g_mapMovedBack;
std::map<int, TMoves<TMoveWithDescription>> g_savedMapMovedBack;
std::vector<int> g_vecNavigationHistory;
long g_lNavigationHistoryCurrentPos = -1;
namespace {
std::wstring progressInfoToSetAfterNavigate;
}  // namespace

std::wstring& GetProgressInfoToSetAfterNavigate() { return progressInfoToSetAfterNavigate; }

std::wstring GetAndEmptyProgressInfoToSetAfterNavigate()
{
    std::wstring text;
    text.swap(progressInfoToSetAfterNavigate);
    return text;
}
void (*g_pfnRunLater)(int milliseconds, void (*action)()) = nullptr;

namespace {

// --- Undo snapshots ---

// One snapshot of a problem's editable parts; never the moves made on the board.
struct TUndoInfo {
    uint16_t m_nStipulation = 0;  // half-moves, made odd
    unsigned char m_arSquares[64] = {};
    std::wstring m_sDescription;
    TVariants m_variants;
    std::set<std::wstring> m_setTags;
    TSortIndications m_sortIndications;
};

std::deque<TUndoInfo> s_vecUndoStack;
std::deque<TUndoInfo> s_vecRedoStack;

// --- The backup of the current problem, against which IsDirty compares ---

uint16_t nMoves_CPB = 0;                   // the stipulation in full moves
int nType_CPB = -1;                        // the problem's kind; -1 for a new problem
std::wstring sDesc_CPB;                    // the description
unsigned char arBoard_CPB[64] = {};        // the own board's squares
unsigned char arCurrentBoard_CPB[64] = {};  // the current board's squares (no stipulation only)
std::set<std::wstring> tags_CPB;
TVariants variants_CPB;
TSortIndications sortIndications_CPB;
std::wstring tmpRegFilename_CPB;           // the pinned temporary-register file
bool bLast_CPB = false;                    // appended by the user and never kept

// One navigation at a time. Every navigation runs on the GUI thread, so the flag needs no
// mutex: a navigation asked for while another waits in a dialog or for an animation finds it
// set and returns.
bool g_bNavigatePending = false;
// Set when the last save was declined by the user (not a failure to report); the second when
// what was declined was saving a position that the file already holds.
bool s_bSaveDeclined = false;


// Whether White's move stalemates Black (a mate-in-n problem's position only). Black's legal
// replies decide it in one test: Black without check and without a legal move. Asking the
// king's flight squares and then each black figure and pawn whether it can move gives that
// answer only where every one of those tests honours pins and en passant exactly, and the
// piece tests have forms that leave pins out; the legal-move test has nothing to get wrong.
bool IsStalemateAfter(const TChessboard& board, TMove move)
{
    if (!board.IsWhiteToMove() || !board.m_pProblem || board.m_pProblem->m_nType != PROBLEM_MATE) return false;
    try {
        return board.IsWhiteMoveCheck<true>(move) == -1;
    } catch (...) {
        return false;
    }
}

}  // namespace

namespace {

// After White's move on the node: the mates White threatens if Black passed, within up to seven
// plies, searched without heuristics (the node keeps the cleared heuristics word). Empty when
// there is none.
std::wstring ThreatTextAfterWhiteMove(TChessboard& node)
{
    std::wstring text;
    try {
        node.m_nSpecialHeuristics = 0;
        node.m_nHeuristicsParams = node.CalcHeuristicsParams<false>();
        std::map<int16_t, std::vector<TMoveWithDescription>> threats;
        node.FindDirectThreatAfterPass(7, threats);
        if (!threats.empty()) FillThreatInfo(text, threats, false);
    } catch (...) {
        // A position the analysis cannot handle gets no text.
        text.clear();
    }
    return text;
}

// Makes the move on a copy of the shown board in the next stack slot, with the move makers of
// the mode: 1 for moves made on the board (by hand, replayed, animated), 2 for the moves of a
// stored variant being shown, which leave out Black's material-change tests and the
// global-register checks. The copy, or null when the move is refused.
template <unsigned char Mode>
TChessboard* MakeMoveOnCopyOfShownBoard(const TChessboard& shown, TChessboard& local, TMove move)
{
    TChessboard* copy = shown.MakeChildCopy(local);
    if (copy == &local) return nullptr;
    bool made;
    if (shown.IsWhiteToMove())
        made = copy->MakeWhiteMove<Mode, false, false>(move);
    else
        made = copy->MakeBlackMove<Mode, false, false>(move, false) >= 1;
    if (!made) return nullptr;
    // Every move made on the board clears the single-reply mark, not only one made with the
    // mouse: a solve can leave the mark on the own board, and each copy inherits it. A position
    // reached by redo, by a move of the position details or of a stored variant is the same
    // position as one reached with the mouse, and the engines that solve it read the mark
    // (the mate search of a reached position leaves a depth out where it is set), so keeping
    // it there would make the same position searched otherwise by how the user reached it.
    copy->m_wState2 &= static_cast<uint16_t>(~4u);
    return copy;
}

}  // namespace

// Plays the move on a copy of the shown board; the copy becomes the shown board. False when
// the move is refused (the shown board stays). text, when given, gets what White's move in a
// mate-in-n problem means: "Stalemate" when it stalemates Black, else the threat it makes when
// plies remain ("threat: Ra2-a8 (#1)"), else it stays empty.
bool MakeMoveOnShownBoard(TMove move, bool skipAnalysis, std::wstring* text)
{
    TChessboard* shown = g_pCurrentChessboard.load();
    if (!shown || shown->m_nPliesLeft == 0) return false;
    const bool stalemate = text && IsStalemateAfter(*shown, move);
    const bool white = shown->IsWhiteToMove();
    TChessboard local;
    TChessboard* copy = MakeMoveOnCopyOfShownBoard<1>(*shown, local, move);
    if (!copy) return false;
    std::wstring threat;
    if (text && white && !stalemate && copy->m_pProblem && copy->m_pProblem->m_nType == PROBLEM_MATE)
        threat = ThreatTextAfterWhiteMove(*copy);
    UpdateCurrentChessboard(copy, false, skipAnalysis);
    if (stalemate)
        *text = LangText(L"Pat", L"Stalemate", L"Патова ситуація");
    else if (text)
        *text = threat;
    return true;
}

bool MakeStoredVariantMoveOnShownBoard(TMove move, bool skipAnalysis)
{
    TChessboard* shown = g_pCurrentChessboard.load();
    if (!shown || shown->m_nPliesLeft == 0) return false;
    TChessboard local;
    TChessboard* copy = MakeMoveOnCopyOfShownBoard<2>(*shown, local, move);
    if (!copy) return false;
    UpdateCurrentChessboard(copy, false, skipAnalysis);
    return true;
}

namespace {

// What a global register says of the position after Black's move: "No mate in this
// position" or the mate length; answered is false when no register covers the position (more
// than five men besides the kings in a position the search's set-up found not to be of the
// single-queen-mate type, a castling or en-passant right alive, no data), and an empty text
// with answered true means the register knows no mate length for it.
std::wstring GlobalRegisterTextAfterBlackMove(const TChessboard& board, bool& answered)
{
    answered = false;
    TGlobalRegisters* registry = g_globalRegisters;
    if (!registry || !board.CanUseGlobalRegister()) return L"";
    unsigned men = 0;
    for (unsigned char count : board.m_arPieceCount) men += count;
    const bool notSingleQueenMate = !board.m_pStack || board.m_pStack->m_threadInfo.m_cSingleQueenMateState == -1;
    if (men == 0 || (men > 5 && notSingleQueenMate)) return L"";
    TGlobalRegister* reg = registry->GetRegister<1, true, true, false>(board);
    if (!reg || reg == GR_REGISTER_BEING_LOADED) return L"";
    short value = -1;
    try {
        value = reg->IsMate(board);
    } catch (...) {
        registry->ReleasePin(reg);
        return L"";
    }
    // Giving the pin back records the use for the registers' eviction.
    registry->ReleasePin(reg);
    answered = true;
    if (value == 0)
        return LangText(L"Brak mata w bieżącej pozycji", L"No mate in this position", L"На поточній позиції немає мата ");
    if (value < 0) return L"";
    const wchar_t* format = LangText(L"#%d w bieżącej pozycji", L"#%d in current position", L"#%d на поточній позиції");
    wchar_t text[96];
    std::swprintf(text, std::size(text), format, value / 2 + 1);
    return text;
}

// The text of a move made on the board (coreText: what playing the move found, such as a
// stalemate or a threat): after White's move a mate is named by its kind and the last move of
// the stipulation without a mate lists Black's answers; after Black's move there is none.
std::wstring TextOfMoveMade(const TChessboard& board, const std::wstring& coreText)
{
    if (!coreText.empty() || board.IsWhiteToMove()) return coreText;
    try {
        const unsigned char mate = board.IsMate(true);
        return mate ? GetMateDescription(mate) : board.FillBlackRefutationsOnLastMove();
    } catch (...) {
        // A position the analysis cannot handle gets no text.
    }
    return L"";
}

// The status text after a move made by hand: the text of the move made, and after Black's
// move what is known of White's mate.
std::wstring TextAfterMove(const TChessboard& board, const std::wstring& coreText)
{
    if (!coreText.empty() || !board.IsWhiteToMove()) return TextOfMoveMade(board, coreText);
    try {
        // After Black's move: what the precalculated data know of the position, else a mate
        // in one, else what the temporary register knows.
        bool answered = false;
        const std::wstring registerText = GlobalRegisterTextAfterBlackMove(board, answered);
        if (answered) return registerText;
        if (board.m_nPliesLeft >= 1 && board.FindMoveThatMates<0, 0, true>() != 0)
            return LangText(L"#1 w bieżącej pozycji", L"#1 in current position", L"#1 на поточній позиції");
        return TempRegToProgressInfo(board, L"");
    } catch (...) {
        // A position the analysis cannot handle gets no text.
    }
    return L"";
}

void CopySnapshot(TUndoInfo& info, const TChessboard& board)
{
    const TProblem* problem = board.m_pProblem;
    std::memcpy(info.m_arSquares, board.m_arBoard, 64);
    if (!problem) return;
    info.m_nStipulation = static_cast<uint16_t>(((problem->m_nHalfMoves + 1) & ~1) - 1);
    info.m_sDescription = problem->m_wstrDescription;
    info.m_variants = problem->m_variants;
    info.m_setTags = problem->m_setKeywords;
    info.m_sortIndications = problem->m_sortIndications;
}

// The dirty test compares what the file would hold: names, move texts and comments.
bool SameVariantTexts(const TVariants& a, const TVariants& b)
{
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->first != j->first || !AreVariantsTheSame(i->second, j->second, true, true)) return false;
    return true;
}

// Undo and redo compare the moves themselves (squares, promotion) and their comments: a move
// written another way is the same move, and its variant no change that would take back the
// moves made on the board or empty the redo list of moves.
bool EqualVariants(const TVariants& a, const TVariants& b)
{
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->first != j->first || !(i->second == j->second)) return false;
    return true;
}

bool SameSortIndications(const TSortIndications& a, const TSortIndications& b)
{
    return !(a != b);
}

// With the option "ShowMainVariant" on, the main variant of the problem just shown is played
// and taken back, so that it waits in the redo list (nothing when moves were made).
void ShowMainVariantOfShownProblem(bool clearStatus)
{
    // A problem shown while its job runs in the background is left as its job has it: its main
    // variant would be played into the stack slots of its search (ShowVariant refuses it too),
    // and the king information of its shown node is the job's.
    if (IsCurrentProblemRunning()) return;
    TChessboard* shown = g_pCurrentChessboard.load();
    // The test of the shown position uses the member that leaves a node's capture counters
    // (flag bits 2 to 5) alone below the root. The shown board may be one reached by moves
    // made on the board, and clearing them there would forget the captures of the line that
    // led to it, as the board switch and redo would not; on the problem's own board, which has
    // no parent, both members do the same.
    if (g_bOptionShowMainVariant && shown && shown->FillKingInfo<false, false>(false))
        ShowMainVariant(false, true, clearStatus);
}

// Shows the current problem's board: its current board when it has one, else its own board
// prepared for the search. A current board reached by moves (a file's "Moves:" section, moves
// made before) is shown as it is: the preparation sets a board's plies to the whole task, which
// on such a board would undo the count of the moves that led to it.
void ShowCurrentProblemBoard()
{
    TProblem* problem = GetCurrentProblem();
    if (!problem) {
        g_pCurrentChessboard = nullptr;
        return;
    }
    TChessboard* own = problem->GetChessboard();
    if (problem->m_pCurrentChessboard && problem->m_pCurrentChessboard != own) {
        UpdateCurrentChessboard(problem->m_pCurrentChessboard, false, false);
        return;
    }
    if (problem->m_nType != PROBLEM_NO_STIPULATION) {
        try {
            own->PrepareFindMate(problem->m_nHalfMoves, true, nullptr);
        } catch (...) {
            // The position is shown as it is; solving reports what is wrong with it.
        }
    }
    UpdateCurrentChessboard(own, false, false);
}

}  // namespace

// --- Moves on the board ---

namespace {

// Whether Black's legal move leaves a position in which White trivially cannot mate, tried on a
// copy of the board: the search's test, which also counts White's pawns that are too far from
// promoting in the plies left.
bool BlackMoveLeavesNoMate(const TChessboard& board, TMove move)
{
    TChessboard copy = board;
    copy.m_pParent = const_cast<TChessboard*>(&board);
    if (copy.MakeBlackMove<1, false, false>(move, false) < 1) return false;
    return copy.IsTrivialPosWithoutMateAfterMakeBlackMove<true>() < 0;
}

}  // namespace

bool MakeMoveMadeByUser(unsigned short x, unsigned short y)
{
    TChessboard* shown = g_pCurrentChessboard.load();
    const signed char from = g_bDragAndDrop;
    if (!shown || from < 0) return true;
    // The target square, at the board's present square size.
    const TCanvasGeometry at = CanvasGeometry();
    const int file = at.FileAt(x);
    const int rank = at.RankAt(y);
    const unsigned char to = static_cast<unsigned char>(rank * 8 + file);
    if (to == from) return true;
    // A pawn reaching the last rank promotes to the piece of the quarter it was dropped in.
    TMove move{static_cast<unsigned char>(from), to, 0, 0};
    if ((shown->m_arBoard[from] & PT_MASK) == PT_PAWN && (rank == 0 || rank == 7)) {
        const int half = at.square / 2;
        // The board's right edge counts as the h-file but lies where a ninth square's left
        // half would begin, so it is a drop on the left half.
        const bool left = (x - at.SquareLeft(file)) % at.square < half;
        const bool upper = (at.Bottom() - y) - at.square * rank >= half;
        move.promotion = upper ? (left ? PT_QUEEN : PT_ROOK) : (left ? PT_BISHOP : PT_KNIGHT);
    }
    // The starting position is checked before its first move.
    if (shown->IsRoot() && shown->m_pParent == nullptr) {
        try {
            shown->FillKingInfo<true, true>(false);
        } catch (const ChessException& e) {
            UpdateProgressInfo((LangText(L"Niepoprawna pozycja: ", L"Invalid position: ", L"Неправильне положення: ") +
                                string2wstring(e.what()))
                                   .c_str());
            return true;
        } catch (...) {
            UpdateProgressInfo(LangText(L"Niepoprawna pozycja", L"Invalid position", L"Неправильне положення"));
            return true;
        }
        if (shown->m_chBlackKingChecker != 255) {
            UpdateProgressInfo(LangText(
                L"Niepoprawna pozycja: Czarny król nie może być szachowany w pozycji startowej.",
                L"Invalid position: Black king cannot be checked in starting position.",
                L"Неправильна позиція: Чорний король може не перебувати під шахом із вихідної позиції."));
            return true;
        }
    }
    // An illegal move is dropped silently.
    if (!shown->IsMoveValid(move)) return true;
    // The engine refuses a move of Black after which White has no mating material left (a
    // capture of White's last piece): the problem could not go on from there.
    if (!shown->IsWhiteToMove() && BlackMoveLeavesNoMate(*shown, move)) {
        MessageBoxWxW(hMainWindow, L"Engine refuses to make this move.\nIt makes mating black king impossible...",
                      LangInformationCaption(), MB_ICONINFORMATION);
        return false;
    }
    std::wstring coreText;
    if (!MakeMoveOnShownBoard(move, false, &coreText)) return true;
    UpdateRedoStatus(move, -1);
    UpdateProgressInfo(TextAfterMove(*g_pCurrentChessboard.load(), coreText).c_str());
    InvalidateMainWindow(false);
    UpdateMenuVisibility();
    // A problem without stipulation is played against the engine: it answers the move by
    // solving the new position a moment later (the board is repainted first).
    const TChessboard* now = g_pCurrentChessboard.load();
    if (now && now->m_pProblem && now->m_pProblem->m_nType == PROBLEM_NO_STIPULATION && g_pfnRunLater)
        g_pfnRunLater(200, [] { SolveCurrentProblem(false, 0); });
    return true;
}

bool MoveBack(bool clearStatus, bool skipAnalysis)
{
    TProblem* problem = GetCurrentProblem();
    TChessboard* shown = g_pCurrentChessboard.load();
    if (!problem || !shown || !shown->m_pParent || shown == problem->GetChessboard()) return false;
    g_mapMovedBack[problem->m_nId].push_back(shown->GetMoveWithDescription());
    TChessboard* parent = shown->m_pParent;
    if (parent == problem->GetChessboard()) g_bForceLock = true;
    UpdateCurrentChessboard(parent, false, skipAnalysis);
    if (clearStatus) UpdateProgressInfo(L"");
    InvalidateMainWindow(false);
    UpdateMenuVisibility();
    return true;
}

bool RedoMove(bool skipAnalysis, bool silent)
{
    TProblem* problem = GetCurrentProblem();
    TChessboard* shown = g_pCurrentChessboard.load();
    if (!problem || !shown) return false;
    TMoves<TMoveWithDescription>& list = g_mapMovedBack[problem->m_nId];
    if (list.empty()) return false;
    if (shown->m_nPliesLeft == 0) {
        if (!silent)
            MessageBoxWxW(hMainWindow, L"No more moves can be made within the current stipulation.",
                          LangInformationCaption(), MB_ICONINFORMATION);
        return false;
    }
    const TMove move = list[list.size() - 1];
    std::wstring coreText;
    // The shown node's capture counters (flag bits 2 to 5) stay as the moves made on the board
    // left them, as they stay when the user makes the move by hand: a rebuild that cleared them
    // on this node, which has a parent once a move has been made, would give the redone line
    // another capture record than the same moves dragged, and a search from its end could then
    // judge the line's captures otherwise.
    if (!shown->FillKingInfo<false, false>(false) || !shown->IsMoveValid(move) ||
        !MakeMoveOnShownBoard(move, skipAnalysis, &coreText)) {
        if (!silent)
            MessageBoxWxW(hMainWindow, LangText(L"Nieprawidłowe posunięcie", L"Illegal move", L"Незаконний хід"),
                          LangInformationCaption(), MB_ICONINFORMATION);
        return false;
    }
    list.m_vMoves.pop_back();
    UpdateProgressInfo(TextOfMoveMade(*g_pCurrentChessboard.load(), coreText).c_str());
    InvalidateMainWindow(false);
    UpdateMenuVisibility();
    return true;
}

bool OnMoveFromPositionDetailsClicked(unsigned short x, unsigned short y)
{
    TMoveWithDescription move;
    bool hit = false;
    {
        std::lock_guard<std::mutex> lock(csWMPaint);
        for (const auto& [rect, listed] : g_mapPosDetailsByGlobalReg)
            if (rect.Contains(x, y)) {
                move = listed;
                hit = true;
                break;
            }
    }
    TChessboard* shown = g_pCurrentChessboard.load();
    if (!hit || !shown) return false;
    if (shown->m_nPliesLeft == 0) {
        wchar_t text[160];
        std::swprintf(text, std::size(text),
                      LangText(L"Nie można wykonanać więcej ruchów - problem ma ustawiony warunek #%d",
                               L"No more moves can be made because of stipulation #%d",
                               L"Більше жодних ходів робити не можна - проблема має умову #%d"),
                      shown->m_nTaskPlies / 2 + 1);
        UpdateProgressInfo(text);
        InvalidateMainWindow(false);
        return false;
    }
    std::wstring coreText;
    if (!shown->IsMoveValid(move) || !MakeMoveOnShownBoard(move, false, &coreText)) return false;
    UpdateRedoStatus(move, -1);
    UpdateProgressInfo(coreText.c_str());
    InvalidateMainWindow(false);
    UpdateMenuVisibility();
    return true;
}

int MoveBackAll(bool emptyRedoList, bool clearStatus)
{
    int count = 0;
    while (true) {
        const TChessboard* shown = g_pCurrentChessboard.load();
        const bool last = shown && shown->m_pParent && shown->m_pParent->m_pParent == nullptr;
        if (!MoveBack(clearStatus, !last)) break;
        ++count;
    }
    if (emptyRedoList)
        if (const TProblem* problem = GetCurrentProblem()) g_mapMovedBack[problem->m_nId].clear();
    return count;
}

void MoveBackSomeMoves()
{
    if (IsCurrentProblemRunning()) return;
    for (int i = 0; i < 10; ++i) {
        const TChessboard* shown = g_pCurrentChessboard.load();
        const bool last = i == 9 || !shown || !shown->m_pParent || !shown->m_pParent->m_pParent;
        if (!MoveBack(true, !last)) break;
    }
}

void RedoSomeMoves()
{
    if (IsCurrentProblemRunning()) return;
    const TProblem* problem = GetCurrentProblem();
    if (!problem) return;
    const std::size_t steps = std::min<std::size_t>(10, g_mapMovedBack[problem->m_nId].size());
    for (std::size_t i = 0; i < steps; ++i)
        if (!RedoMove(i + 1 < steps, i > 0)) break;
}

void UpdateRedoStatus(TMove move, int id)
{
    if (id == -1) {
        const TProblem* problem = GetCurrentProblem();
        if (!problem) return;
        id = problem->m_nId;
    }
    TMoves<TMoveWithDescription>& list = g_mapMovedBack[id];
    if (!list.empty() && static_cast<const TMove&>(list[list.size() - 1]) == move)
        list.m_vMoves.pop_back();
    else
        list.clear();
}

void SaveRedoStatus() { g_savedMapMovedBack = g_mapMovedBack; }

void RestoreRedoStatus() { g_mapMovedBack = g_savedMapMovedBack; }

bool ChangeStipulation(signed char delta)
{
    TProblem* problem = GetCurrentProblem();
    if (!problem) return false;
    if (IsCurrentProblemRunning()) {
        MessageBoxWxW(hMainWindow,
                      LangText(L"Zmiana warunku ilości posunięć (dłogości analizy dwu/trzy/wielochodówki) jest obecnie "
                               L"niedostępna.\n\nPrzejdź w tryb ustawiania pozycji (narzędzie 'rączka' po prawej dolnej "
                               L"stronie szachownicy - dostępne, gdy nie trwa analiza pozycji)",
                               L"Tool to change stipulation (length of analysis) is currently unavailable.\n\nSwitch to "
                               L"position setting mode (tool 'hand' in right bottom of chessboard - it is available when "
                               L"position analysis is not pending)",
                               L"Інструмент для зміни умови (довжини аналізу) наразі недоступний.\n\nПерейти в режим "
                               L"налаштування позиції (інструмент «рука» в правій нижній частині шахової дошки – він "
                               L"доступний, коли аналіз позиції не очікується)"),
                      LangInformationCaption(), MB_ICONINFORMATION);
        return false;
    }
    const bool movesMade = g_pCurrentChessboard.load() != problem->GetChessboard();
    if (movesMade && delta < 1 &&
        MessageBoxWxW(hMainWindow,
                      LangText(L"Czy na pewno chcesz zmienić warunek #n?", L"Are you sure you want to change stipulation?",
                               L"Ви впевнені, що хочете змінити умову #n?"),
                      LangQuestionCaption(), 33) != IDOK)
        return false;
    // The moves made are taken back (into the redo list) and replayed one by one as far as the
    // new stipulation allows, each replayed move leaving the redo list again; the moves that no
    // longer fit wait there. (A replay of the whole line as a text would be all or nothing and
    // put back none of the moves when the last no longer fits.)
    std::vector<TMove> moves;
    for (const TChessboard* node = g_pCurrentChessboard.load(); node && node->m_pParent; node = node->m_pParent)
        moves.insert(moves.begin(), node->m_lastMove);
    if (movesMade) MoveBackAll(false, false);
    AddToUndoStack(problem->GetChessboard(), true, nullptr, nullptr);
    problem->AddMove(delta);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const TChessboard* shown = g_pCurrentChessboard.load();
        if (!shown || !shown->IsMoveValid(moves[i]) || !MakeMoveOnShownBoard(moves[i], i + 1 < moves.size())) break;
        UpdateRedoStatus(moves[i], -1);
    }
    InvalidateMainWindow(true);
    UpdateMenuVisibility();
    return true;
}

// --- Undo stack ---

void AddToUndoStack(const TChessboard* board, bool clearRedo, const std::wstring* description,
                    const TVariants* variants)
{
    if (clearRedo) s_vecRedoStack.clear();
    try {
        if (board) {
            TUndoInfo info;
            CopySnapshot(info, *board);
            if (description)
                info.m_sDescription = *description;
            else if (variants)
                info.m_variants = *variants;
            s_vecUndoStack.push_back(std::move(info));
        }
    } catch (...) {
        // Without memory for the copy there is simply no snapshot.
    }
    UpdateMenuVisibility();
}

void PopFromUndoStack()
{
    if (!s_vecUndoStack.empty()) s_vecUndoStack.pop_back();
    UpdateMenuVisibility();
}

void ClearUndoStack()
{
    s_vecUndoStack.clear();
    s_vecRedoStack.clear();
}

std::size_t GetUndoStackSize() { return s_vecUndoStack.size(); }
bool IsUndoStackEmpty() { return s_vecUndoStack.empty(); }
bool IsRedoStackEmpty() { return s_vecRedoStack.empty(); }

template <bool redo>
bool OnlyDescAndOrTagsDifferOnTopOfUndoStack()
{
    const std::deque<TUndoInfo>& stack = redo ? s_vecRedoStack : s_vecUndoStack;
    const TProblem* problem = GetCurrentProblem();
    if (stack.empty() || !problem) return false;
    const TUndoInfo& top = stack.back();
    if (top.m_nStipulation / 2 + 1 != (problem->m_nHalfMoves + 1) / 2) return false;
    if (std::memcmp(top.m_arSquares, problem->GetChessboard()->m_arBoard, 64) != 0) return false;
    if (top.m_sDescription == problem->m_wstrDescription && top.m_setTags == problem->m_setKeywords) return false;
    return EqualVariants(top.m_variants, problem->m_variants);
}
template bool OnlyDescAndOrTagsDifferOnTopOfUndoStack<false>();
template bool OnlyDescAndOrTagsDifferOnTopOfUndoStack<true>();

bool g_bUndoPending = false;
bool g_bRedoPending = false;

namespace {

// Set while a snapshot is applied: an undo or redo asked for meanwhile does nothing. A message
// box opened while a snapshot is applied runs the window's event loop, where a second Undo or
// Redo can be delivered. Applied in the middle of the first, it would save the half-restored
// problem as the present state on the other stack and apply the same top snapshot again (the
// first has not taken it off yet); the first would then finish by taking off the snapshot
// below its own, which would be lost, and the two stacks would no longer undo each other.
bool s_bApplyingSnapshot = false;

// Applies the top snapshot of `from` to the current problem after saving the present state on
// `to` (the common part of undo and redo).
void ApplyTopSnapshot(std::deque<TUndoInfo>& from, std::deque<TUndoInfo>& to, bool redo)
{
    TProblem* problem = GetCurrentProblem();
    if (from.empty() || !problem || s_bApplyingSnapshot) return;
    const bool running = IsCurrentProblemRunning();
    if (running && !(redo ? OnlyDescAndOrTagsDifferOnTopOfUndoStack<true>() : OnlyDescAndOrTagsDifferOnTopOfUndoStack<false>()))
        return;
    s_bApplyingSnapshot = true;
    TChessboard* own = problem->GetChessboard();
    try {
        TUndoInfo present;
        CopySnapshot(present, *own);
        to.push_back(std::move(present));
    } catch (...) {
        // Without memory for the copy the change cannot be redone, but it is still undone.
    }
    const TUndoInfo top = from.back();
    // The moves made are taken back; the redo list survives only a change that keeps the
    // position and the variants.
    const bool sameVariants = EqualVariants(top.m_variants, problem->m_variants);
    int movesTakenBack = 0;
    if (!running) {
        const bool sameSquares = std::memcmp(top.m_arSquares, own->m_arBoard, 64) == 0;
        movesTakenBack = MoveBackAll(!sameSquares || !sameVariants, false);
        problem->SetStipulationPlies(static_cast<uint16_t>(top.m_nStipulation | 1));
        own->m_nPliesLeft = own->m_nTaskPlies = problem->m_nHalfMoves;
        std::memcpy(own->m_arBoard, top.m_arSquares, 64);
        own->FillKingInfo<false, true>(false);
    }
    problem->m_wstrDescription = top.m_sDescription;
    problem->m_setKeywords = top.m_setTags;
    problem->m_sortIndications = top.m_sortIndications;
    // With the option "ShowMainVariant" on, the main variant waits in the redo list again:
    // after a change of the variants, and after a change that took no moves back. Not while
    // the problem is being solved: its moves would be made in the node stack the search uses.
    if (!sameVariants) {
        problem->m_variants = top.m_variants;
        if (!running) ShowMainVariantOfShownProblem(true);
    }
    from.pop_back();
    for (int i = 0; i < movesTakenBack; ++i)
        if (!RedoMove(true, true)) break;
    if (movesTakenBack == 0 && sameVariants && !running) ShowMainVariantOfShownProblem(true);
    UpdateProgressInfo(L"");
    UpdateMenuVisibility();
    InvalidateMainWindow(true);
    s_bApplyingSnapshot = false;
}

}  // namespace

void UndoLastChange()
{
    const TScopedValue<bool> pending(g_bUndoPending, true);
    ApplyTopSnapshot(s_vecUndoStack, s_vecRedoStack, false);
}

void RedoLastChange()
{
    const TScopedValue<bool> pending(g_bRedoPending, true);
    ApplyTopSnapshot(s_vecRedoStack, s_vecUndoStack, true);
}

// --- The open file ---

bool IsDirty()
{
    TProblem* problem = GetCurrentProblem();
    if (!problem) return false;
    if (nMoves_CPB != (problem->m_nHalfMoves + 1) / 2) return true;
    if (nType_CPB != problem->m_nType) return true;
    if (sDesc_CPB != problem->m_wstrDescription) return true;
    if (std::memcmp(arBoard_CPB, problem->GetChessboard()->m_arBoard, 64) != 0) return true;
    if (problem->m_nType == PROBLEM_NO_STIPULATION && problem->m_pCurrentChessboard &&
        std::memcmp(arCurrentBoard_CPB, problem->m_pCurrentChessboard->m_arBoard, 64) != 0)
        return true;
    if (!SameSortIndications(sortIndications_CPB, problem->m_sortIndications)) return true;
    if (tmpRegFilename_CPB != problem->m_wstrPinnedTmpReg) return true;
    if (!SameVariantTexts(variants_CPB, problem->m_variants)) return true;
    return tags_CPB != problem->m_setKeywords;
}

void BackupCurrentProblem(bool newProblem)
{
    if (newProblem) {
        nMoves_CPB = 0;
        nType_CPB = -1;
        sDesc_CPB = L"New Problem";
        bLast_CPB = true;
        tags_CPB.clear();
        variants_CPB.clear();
        sortIndications_CPB = TSortIndications();
        tmpRegFilename_CPB.clear();
        return;
    }
    TProblem* problem = GetCurrentProblem();
    if (!problem) return;
    nMoves_CPB = static_cast<uint16_t>((problem->m_nHalfMoves + 1) / 2);
    nType_CPB = problem->m_nType;
    sDesc_CPB = problem->m_wstrDescription;
    std::memcpy(arBoard_CPB, problem->GetChessboard()->m_arBoard, 64);
    tags_CPB = problem->m_setKeywords;
    variants_CPB = problem->m_variants;
    sortIndications_CPB = problem->m_sortIndications;
    tmpRegFilename_CPB = problem->m_wstrPinnedTmpReg;
    bLast_CPB = false;
    if (problem->m_nType == PROBLEM_NO_STIPULATION && problem->m_pCurrentChessboard)
        std::memcpy(arCurrentBoard_CPB, problem->m_pCurrentChessboard->m_arBoard, 64);
}

namespace {

// The save dialog's answer, or the given name.
std::wstring NameOrSaveDialog(const wchar_t* name)
{
    return name ? std::wstring(name) : _GetSaveFileName(L"cp");
}

void ShowWriteError()
{
    MessageBoxWxW(hMainWindow, LangText(L"Błąd zapisu do pliku", L"Error writing to file", L"Помилка запису у файл"),
                  LangErrorCaption(), MB_ICONEXCLAMATION);
}

// A duplicate position is saved only when the user agrees; false when the user declines.
bool ConfirmUniquePosition()
{
    const TProblem* problem = GetCurrentProblem();
    if (!problem) return true;
    const std::wstring other = problemsToSolve.IsProblemUnique(problem->m_nId);
    if (other.empty()) return true;
    const std::wstring text =
        LangText(L"Identyczna pozycja już istnieje w tym pliku jako następujący problem:\n",
                 L"The same position already exists in this file as the following problem:\n",
                 L"Така сама позиція вже існує в цьому файлі, як і така проблема:\n") +
        other +
        LangText(L"\n\nCzy mimo to chcesz zapisać zmiany?", L"\n\nDo you want to save changes anyway?",
                 L"\n\nВи все одно хочете зберегти зміни? ");
    return MessageBoxWxW(hMainWindow, text.c_str(), LangQuestionCaption(), 36) != IDNO;
}

// The file the user has agreed to save over although it was read with errors.
std::wstring s_sAgreedToSaveOverReadErrors;

// Saving over a file that was read with errors asks first, once per opened file: the file may
// hold more than the program could read.
bool ConfirmSaveOverReadErrors()
{
    const std::wstring& name = problemsToSolve.m_wstrFileName;
    if (!problemsToSolve.WasReadWithErrors() || name != problemsToSolve.m_wstrReadFileName ||
        name == s_sAgreedToSaveOverReadErrors)
        return true;
    const std::wstring text =
        LangText(L"Plik ", L"The file ", L"Файл ") + name +
        LangText(L" został odczytany z błędami.\nCzy mimo to chcesz go zapisać?",
                 L" was read with errors.\nDo you want to save over it anyway?",
                 L" прочитано з помилками.\nВсе одно зберегти його?");
    if (MessageBoxWxW(hMainWindow, text.c_str(), LangQuestionCaption(), 36) == IDNO) {
        s_bSaveDeclined = true;
        return false;
    }
    s_sAgreedToSaveOverReadErrors = name;
    return true;
}

// A name chosen in the save dialog that names an existing file is taken only when the user
// agrees to replace that file.
bool ConfirmReplacingExistingFile(const std::wstring& name)
{
    if (name == problemsToSolve.m_wstrFileName || !std::filesystem::exists(std::filesystem::path(name)))
        return true;
    const std::wstring text = LangText(L"Plik ", L"File ", L"Файл ") + name +
                              LangText(L" już istnieje.\nCzy chcesz go zastąpić?",
                                       L" already exists.\nDo you want to replace it?",
                                       L" вже існує.\nЗамінити його?");
    return MessageBoxWxW(hMainWindow, text.c_str(), LangQuestionCaption(), 36) != IDNO;
}

// Writes every problem through the safe writer (the old file kept as .BAK, replaced only when
// complete) and takes a new backup of the current problem.
bool WriteOpenFile()
{
    if (!ConfirmSaveOverReadErrors()) return false;
    try {
        TProblem::SaveProblems(problemsToSolve.m_wstrFileName, problemsToSolve, true);
    } catch (...) {
        ShowWriteError();
        return false;
    }
    BackupCurrentProblem(false);
    InvalidateMainWindow(false);
    UpdateMenuVisibility();
    return true;
}

// Saving under a new name; the duplicate question is asked once, by whichever command began.
// A duplicate the user does not want saved is written nowhere, and the save counts as done as
// in SaveProblems: the open file takes the new name all the same.
bool SaveUnderNewName(const wchar_t* given, bool askDuplicate)
{
    const std::wstring name = NameOrSaveDialog(given);
    if (name.empty() || (!given && !ConfirmReplacingExistingFile(name))) {
        s_bSaveDeclined = true;
        return false;
    }
    problemsToSolve.SetFilename(name.c_str());
    if ((!askDuplicate || ConfirmUniquePosition()) && !WriteOpenFile()) return false;
    SetTitleFromAnyThread(programName + L" - " + name);
    return true;
}

}  // namespace

bool SaveProblems()
{
    s_bSaveDeclined = false;
    try {
        // A duplicate position the user does not want saved ends the save as done, with nothing
        // written: the command that asked for the save goes on, and the problem keeps its
        // changes unsaved (it stays changed against its backup).
        if (!ConfirmUniquePosition()) return true;
    } catch (...) {
        ShowWriteError();
        return false;
    }
    // A file never saved needs a name first.
    if (problemsToSolve.m_wstrFileName.empty()) return SaveUnderNewName(nullptr, false);
    return WriteOpenFile();
}

bool WasLastSaveDeclined() { return s_bSaveDeclined; }

bool SaveProblemsAs(const wchar_t* name)
{
    s_bSaveDeclined = false;
    try {
        return SaveUnderNewName(name, true);
    } catch (...) {
        ShowWriteError();
        return false;
    }
}

bool RestoreCurrentProblemBackup()
{
    TProblem* problem = GetCurrentProblem();
    if (!problem) return false;
    // A solve of the problem is stopped and its job's use of the problem waited for first (the
    // window served meanwhile). The search runs on the problem's own board and the ending job
    // writes its plies and result there: restored under it, the thrown-away position came back
    // when the search ended. Freed under a running job, an appended problem would be gone from
    // the list every later stop goes through, and that job would run on for good.
    StopSolvingCurrentProblemAndWait();
    if (bLast_CPB) {
        // An appended problem that was never kept leaves the file.
        const int id = problem->m_nId;
        while (g_csProblemsToSolve.exchange(true)) {
        }
        problemsToSolve.m_mapProblems.erase(id);
        g_csProblemsToSolve = false;
        RemoveProblemFromNavigationHistory(id);
        const auto lastProblem = GetLastProblem();
        const int last = lastProblem == problemsToSolve.m_mapProblems.end() ? -1 : lastProblem->first;
        SetCurrentProblem(last < 0 ? 0 : last);
        // The snapshots were the removed problem's: undone on the one shown now, they would
        // overwrite it.
        ClearUndoStack();
        ShowCurrentProblemBoard();
        BackupCurrentProblem(false);
        if (last >= 0) AddToNavigationHistory(last);
        delete problem;
        UpdateMenuVisibility();
        return true;
    }
    problem->m_nType = static_cast<unsigned char>(nType_CPB);
    problem->SetStipulationPlies(static_cast<uint16_t>(2 * nMoves_CPB - 1));
    problem->m_wstrDescription = sDesc_CPB;
    problem->m_setKeywords = tags_CPB;
    problem->m_variants = variants_CPB;
    problem->m_sortIndications = sortIndications_CPB;
    problem->m_wstrPinnedTmpReg = tmpRegFilename_CPB;
    TChessboard* own = problem->GetChessboard();
    std::memcpy(own->m_arBoard, arBoard_CPB, 64);
    own->m_nPliesLeft = own->m_nTaskPlies = problem->m_nHalfMoves;
    own->FillKingInfo<false, false>(false);
    if (g_pCurrentChessboard.load() != own) UpdateCurrentChessboard(own, false, false);
    return false;
}

signed char AskIfSaveChanges(bool noDiscard)
{
    if (!IsDirty()) return 0;
    // A script asks no one and drops nothing a user typed: its command does not go on over the
    // changes, which stay (the script's log says so).
    if (IsTWScriptCommandRunning()) {
        if (const TProblem* changed = GetCurrentProblem())
            WriteLog(
                "Script: %s",
                ("the changes of problem " + std::to_string(changed->m_nId) + " are kept").c_str());
        return 1;
    }
    // The mirror image a regression test solves is the test's own change, not the user's: the
    // test gives the problem its position back itself, so nothing is asked or discarded. (The
    // test itself never leaves a problem with changes of the user's; a user who moves on
    // during a test is asked as at any other time.)
    if (const TProblem* shown = GetCurrentProblem(); g_bRegressionTestsPending && shown && shown->m_bMirrorRun)
        return 0;
    const int answer = MessageBoxWxW(
        hMainWindow,
        LangText(L"Dokonałeś zmian w bieżącym problemie.\nCzy chcesz je zachować?",
                 L"There are changes in the current problem.\nDo you want to save them?",
                 L"У поточній проблемі є зміни.\nЗберегти їх?"),
        LangQuestionCaption(), noDiscard ? 33 : 35);
    if (answer == IDOK || answer == IDYES) {
        if (SaveProblems()) return 0;
        if (s_bSaveDeclined) return 1;
        MessageBoxWxW(hMainWindow, LangText(L"Błąd zapisu do pliku", L"Error saving to file", L"Помилка збереження у файл "),
                      LangErrorCaption(), MB_ICONEXCLAMATION);
        return 1;
    }
    if (answer == IDCANCEL) return 1;
    if (answer != IDNO) return 0;
    // Discarding: the problem gets its backup back.
    TProblem* problem = GetCurrentProblem();
    if (!problem) return 0;
    g_mapMovedBack[problem->m_nId].clear();
    const bool removed = RestoreCurrentProblemBackup();
    InvalidateMainWindow(true);
    return removed ? -1 : 0;
}

bool CanClose() { return AskIfSaveChanges(false) != 1 && CanClose_AskAboutPendingThreads(); }

namespace {

// While the current problem is being solved, asks whether to stop it; false when the user
// cancelled. noDiscard: the user keeps it running, so its changes may only be saved.
bool AskToStopRunningProblem(bool& noDiscard)
{
    if (!IsCurrentProblemRunning()) return true;
    const int answer = MessageBoxWxW(
        hMainWindow,
        LangText(L"Trwa poszukiwanie mata. Czy chcesz przerwać trwające zadanie?",
                 L"Search for mate pending. Do you want to stop this task?",
                 L"Пошук мату на розгляді. Ви хочете припинити це завдання?"),
        LangText(L"Nawigacja pomiędzy problemami", L"Navigation between problems", L"Навігація між проблемами"), 35);
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) StopSolvingCurrentProblem();
    noDiscard = answer == IDNO;
    return true;
}

// The problem being left gives its temporary data back; the global registers go too when
// nothing runs (waiting at most waitSeconds for registers being loaded, 0 without limit).
void ReleaseTemporaryData(TProblem& problem, unsigned waitSeconds, const std::wstring& statusAfter)
{
    UpdateProgressInfo(LangText(L"Usuwanie danych tymczasowych z pamięci...", L"Removing temporary data from memory...",
                                L"Видалення тимчасових даних з пам'яті..."));
    problem.m_tempRegister.clear(0);
    problem.ClearNodesAnalyzed();
    delete[] problem.m_pParentThreadOf;
    problem.m_pParentThreadOf = nullptr;
    if (!IsAnyProblemRunning() && g_globalRegisters) {
        std::lock_guard<std::mutex> lock(csWMPaint);
        g_globalRegisters->clear(false, waitSeconds);
    }
    ReleaseUnusedRegisterMemory();
    UpdateProgressInfo(statusAfter.c_str());
}

// The status text left for the next navigation is shown and emptied. An empty one is shown
// too: a change of problem must not leave the status text of the problem it left.
void ShowProgressInfoToSetAfterNavigate()
{
    UpdateProgressInfo(GetAndEmptyProgressInfoToSetAfterNavigate().c_str());
}

// Serves the window in 1 ms steps until no move animation runs.
void WaitForMoveAnimation()
{
    while (g_bAnimatingMove) {
        HandlePendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A new problem with the two kings under the id becomes current, in position-setting mode, with
// the backup of a new problem (so it is dirty at once) and empty undo stacks.
void AppendNewProblem(int id, bool addToHistory)
{
    // The largest id marks the internal scratch problem, which is never shown nor saved: a
    // problem given it would be lost with everything written into it.
    if (id == RESERVED_PROBLEM_ID) {
        MessageBoxWxW(hMainWindow,
                      (L"No new problem can be added: " + std::to_wstring(RESERVED_PROBLEM_ID - 1) +
                       L" is the largest number a problem can have.")
                          .c_str(),
                      LangInformationCaption(), MB_ICONINFORMATION);
        return;
    }
    auto* problem = new TProblem(nullptr);
    problem->m_nId = id;
    problem->SetKings();
    while (g_csProblemsToSolve.exchange(true)) {
    }
    problemsToSolve.m_mapProblems[problem->m_nId] = problem;
    g_csProblemsToSolve = false;
    SetCurrentProblem(problem->m_nId);
    ClearUndoStack();
    if (addToHistory) AddToNavigationHistory(problem->m_nId);
    UpdateCurrentChessboard(problem->GetChessboard(), false, false);
    g_bForceLock = false;
    BackupCurrentProblem(true);
    ForgetBranchClicks();
    InvalidateMainWindow(true);
    UpdateMenuVisibility();
}

}  // namespace

std::map<int, TProblem*>::iterator GetLastProblem()
{
    auto& map = problemsToSolve.m_mapProblems;
    auto last = map.end();
    for (auto it = map.begin(); it != map.end() && it->first != RESERVED_PROBLEM_ID; ++it) last = it;
    return last;
}

int GetLastProblemId()
{
    const auto& map = problemsToSolve.m_mapProblems;
    if (map.empty()) return -1;
    auto last = std::prev(map.end());
    if (last->first != RESERVED_PROBLEM_ID) return last->first;
    return last == map.begin() ? -1 : std::prev(last)->first;
}

std::wstring GetDefaultProgramFilename()
{
    const wchar_t* directory = g_wszCurrentDir.load();
    return std::wstring(directory ? directory : L"") + L"myChessProblems.cp";
}

std::wstring GetSampleProblemsFilename()
{
    const wchar_t* directory = g_wszCurrentDir.load();
    return std::wstring(directory ? directory : L"") + L"sample_problems.cp";
}

void NavigateToNewProblem(bool saveWithoutAsking)
{
    if (g_bNavigatePending) return;
    g_bNavigatePending = true;
    struct TPendingGuard {
        ~TPendingGuard() { g_bNavigatePending = false; }
    } guard;
    TProblem* current = GetCurrentProblem();
    bool noDiscard = false;
    if (current && !AskToStopRunningProblem(noDiscard)) return;
    if (current && !noDiscard && !IsCurrentProblemRunning()) ReleaseTemporaryData(*current, 0, L"");
    if (saveWithoutAsking) {
        // A save the user declined (no name chosen, a file read with errors not saved over) is
        // no failure either: the problem stays in the file with its changes, and the new one is
        // appended.
        if (IsDirty() && !g_bBulkPastePending && !SaveProblems() && !s_bSaveDeclined) {
            MessageBoxWxW(hMainWindow, LangText(L"Błąd zapisu do pliku", L"Error saving to file", L"Помилка збереження у файл "),
                          LangErrorCaption(), MB_ICONEXCLAMATION);
            return;
        }
    } else if (AskIfSaveChanges(noDiscard) != 0) {
        return;
    }
    WaitForMoveAnimation();
    AppendNewProblem(GetLastProblemId() + 1 > 0 ? GetLastProblemId() + 1 : 1, true);
}

void NavigateBetweenProblems(long n, bool byId, bool addToHistory, bool clearStatus)
{
    // One navigation at a time.
    if (g_bNavigatePending) return;
    g_bNavigatePending = true;
    struct TPendingGuard {
        ~TPendingGuard() { g_bNavigatePending = false; }
    } guard;
    g_bPositionDetails = false;
    TProblem* current = GetCurrentProblem();
    bool noDiscard = false;
    // A running problem is stopped first, when the user agrees.
    if (current && !AskToStopRunningProblem(noDiscard)) return;
    // The problem being left gives its temporary data back (unless it was left running).
    if (current && !noDiscard && !IsCurrentProblemRunning())
        ReleaseTemporaryData(*current, 250, progressInfoToSetAfterNavigate);
    // Changes of the problem being left are saved or discarded.
    g_bForceLock = true;
    const signed char saved = AskIfSaveChanges(noDiscard);
    if (saved == 1) return;
    if (saved == -1 && !(byId && problemsToSolve.m_mapProblems.count(static_cast<int>(n)))) return;
    // A move animation ends first, and the whole-solution display of the problem being left
    // ends with the change: a problem left running would otherwise hand its chain (and its
    // Stop and Resume) to the next problem, whose Start would then play its whole main line.
    WaitForMoveAnimation();
    g_bShowWholeSolution = 0;
    current = GetCurrentProblem();
    // The new current problem.
    auto& map = problemsToSolve.m_mapProblems;
    auto navigable = [&map](std::map<int, TProblem*>::iterator it) {
        return it != map.end() && it->first != RESERVED_PROBLEM_ID;
    };
    int target = current ? current->m_nId : 0;
    if (byId) {
        target = static_cast<int>(n);
    } else if (current) {
        auto it = map.find(current->m_nId);
        if (n < 0) {
            if (it == map.begin()) {
                // From the first problem to the last navigable one.
                if (const auto last = GetLastProblem(); last != map.end()) target = last->first;
            } else {
                target = std::prev(it)->first;
            }
        } else {
            auto next = std::next(it);
            if (navigable(next)) {
                target = next->first;
            } else if (MessageBoxWxW(hMainWindow,
                                     LangText(L"To ostatni problem szachowy na tej liście.\nCzy chcesz utworzyć nowy?",
                                              L"This is the last problem.\nDo you want to create a new one?",
                                              L"Це остання проблема.\nВи хочете створити нову?"),
                                     LangQuestionCaption(), 36) == IDYES) {
                AppendNewProblem(current->m_nId + 1, addToHistory);
                ShowProgressInfoToSetAfterNavigate();
                return;
            }
        }
    }
    if (current && target == current->m_nId) {
        // The problem stays, and so does its board (a search the user let run may be working
        // on it); the clicked branch is forgotten and the text left for this navigation,
        // shown by the clean-up, goes, so that the next navigation does not show it again.
        ForgetBranchClicks();
        GetAndEmptyProgressInfoToSetAfterNavigate();
        return;
    }
    if (!map.count(target)) return;
    SetCurrentProblem(target);
    ClearUndoStack();
    if (addToHistory) AddToNavigationHistory(target);
    ShowProgressInfoToSetAfterNavigate();
    BackupCurrentProblem(false);
    // Its board is shown.
    ShowCurrentProblemBoard();
    ShowMainVariantOfShownProblem(clearStatus);
    ForgetBranchClicks();
    InvalidateMainWindow(true);
    UpdateMenuVisibility();
}

// --- Navigation history ---

void ClearNavigationHistory()
{
    g_vecNavigationHistory.clear();
    g_lNavigationHistoryCurrentPos = -1;
}

void AddToNavigationHistory(int id)
{
    g_vecNavigationHistory.resize(static_cast<std::size_t>(g_lNavigationHistoryCurrentPos + 1), 0);
    g_vecNavigationHistory.push_back(id);
    g_lNavigationHistoryCurrentPos = static_cast<long>(g_vecNavigationHistory.size()) - 1;
}

void RemoveProblemFromNavigationHistory(int id)
{
    for (std::size_t i = g_vecNavigationHistory.size(); i-- > 0;) {
        if (g_vecNavigationHistory[i] != id) continue;
        g_vecNavigationHistory.erase(g_vecNavigationHistory.begin() + static_cast<std::ptrdiff_t>(i));
        if (static_cast<long>(i) <= g_lNavigationHistoryCurrentPos) --g_lNavigationHistoryCurrentPos;
    }
}

void GoToPreviouslyViewedProblem()
{
    if (g_lNavigationHistoryCurrentPos < 1) return;
    --g_lNavigationHistoryCurrentPos;
    NavigateBetweenProblems(g_vecNavigationHistory[static_cast<std::size_t>(g_lNavigationHistoryCurrentPos)], true, false,
                            true);
}

void ReturnToNextViewedProblem()
{
    if (g_lNavigationHistoryCurrentPos + 1 >= static_cast<long>(g_vecNavigationHistory.size())) return;
    ++g_lNavigationHistoryCurrentPos;
    NavigateBetweenProblems(g_vecNavigationHistory[static_cast<std::size_t>(g_lNavigationHistoryCurrentPos)], true, false,
                            true);
}

// --- Opening a file ---

std::wstring& AppendFindProblemsInfo(std::wstring& text, bool)
{
    if (problemsToSolve.m_mapProblems.size() < 10)
        text += LangText(L"\nPrzykładowe kompozycje możesz znaleźć w pliku sample_problems.cp (Ctrl+O lub z menu: "
                         L"Plik->Otwórz plik...)",
                         L"\nYou can find sample compositions in file sample_problems.cp (Ctrl+O or from menu: "
                         L"File->Open file...)",
                         L"\nВи можете знайти зразки композицій у файлі sample_problems.cp (Ctrl+O або з меню: "
                         L"Файл->Відкрити файл...)");
    else
        text += LangText(L"\nMożesz przeszukiwać zawartość pliku używając Ctrl+F lub z menu: Problem -> Znajdź problem",
                         L"\nYou can search the contents of the file using Ctrl+F or from menu: Problem -> Find problem",
                         L"\nВи можете шукати вміст файлу за допомогою Ctrl+F або з меню: Проблема -> Знайти "
                         L"проблему");
    return text;
}

std::wstring GetOpenedFileDescription()
{
    std::wstring text = LangText(L"Otwarty plik zawiera ", L"The opened file contains ", L"Відкритий файл містить ") +
                        std::to_wstring(problemsToSolve.m_mapProblems.size()) +
                        LangText(L" problem(ów) szachowy(ch)", L" chess problem(s)", L" шахові завдання ");
    return AppendFindProblemsInfo(text, false);
}

void AddProblemIfNone()
{
    if (!problemsToSolve.m_mapProblems.empty()) return;
    auto* problem = new TProblem(nullptr);
    problem->m_nId = 1;
    problem->SetKings();
    while (g_csProblemsToSolve.exchange(true)) {
    }
    problemsToSolve.m_mapProblems[1] = problem;
    g_csProblemsToSolve = false;
    // A file read with errors keeps its name: what could not be read is written back to it.
    if (!problemsToSolve.WasReadWithErrors()) problemsToSolve.SetFilename(L"");
    SetCurrentProblem(1);
    UpdateCurrentChessboard(problem->GetChessboard(), false, false);
    BackupCurrentProblem(false);
    g_bForceLock = false;
    InvalidateMainWindow(true);
}

void StopAndJoinProblemJobs()
{
    // Every job is told to stop: the regression test, the script (unless it is the caller),
    // the problem search, the solving jobs and the variant animation.
    const bool script = bThreadTWScriptRunning && !IsTWScriptCommandRunning();
    g_bRegressionTestsPending = false;
    if (script) StopTWScript();
    SearchProblemsDlg* search = g_pCurSearchProblemsDlg.load();
    if (search && search->m_thread.joinable()) {
        g_bSearchProblemsPending = false;
        search->m_thread.join();
    }
    StopAllThreads(false);
    // Their threads are waited for with the window served, as they may wait for it; a job
    // that a test or a script starts meanwhile is stopped in turn.
    while (IsRegressionTestsThreadRunning() || (script && bThreadTWScriptRunning) || IsAnyProblemRunning() ||
           g_bIsCurrentProblemRunningOrFinalizing) {
        for (auto& entry : problemsToSolve.m_mapProblems)
            if (entry.second && !entry.second->m_bIdle.load() && entry.second->m_nStopLevel.load() < 3) {
                entry.second->m_bStopRequested = 1;
                entry.second->StopAllThreads();
            }
        if (script) StopTWScript();
        HandlePendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    JoinRegressionTestsThread();
    if (script) JoinTWScriptThread();
    WaitForAllEngineThreads();
    StopAndJoinVariantAnimation();
}

namespace {

// Empties the open file's list; the shown board goes first, as it may belong to a problem.
void DropAllProblems()
{
    SetCurrentProblem(0);
    g_pCurrentChessboard = nullptr;
    while (g_csProblemsToSolve.exchange(true)) {
    }
    problemsToSolve.Clear();
    g_csProblemsToSolve = false;
}

// Stops every job after the user agreed; false when the user declined. A script's open is not
// asked about: its rule is to go on, and every job is stopped.
bool StopJobsForOpening()
{
    const bool busy = IsAnyProblemRunning() || g_bRegressionTestsPending || IsRegressionTestsThreadRunning() ||
                      (bThreadTWScriptRunning && !IsTWScriptCommandRunning());
    if (busy && !IsTWScriptCommandRunning() &&
        MessageBoxWxW(hMainWindow,
                      LangText(L"Trwające wątki poszukiwania mata zostaną zatrzymane.\nCzy chcesz kontynuować?",
                               L"All pending threads of mate search will be stopped.\nDo you want to continue?",
                               L"Усі незавершені ланцюжки пошуку мату будуть зупинені.\nПродовжити?"),
                      LangQuestionCaption(), 36) == IDNO)
        return false;
    StopAndJoinProblemJobs();
    return true;
}

// A message of opening a file: a box for the user; for a script's open, whom no one watches, a
// line of the program log.
void TellAboutOpening(const std::wstring& text, const wchar_t* caption, int type)
{
    if (IsTWScriptCommandRunning()) {
        WriteLog("Script: %s", wstring2string(text).c_str());
        return;
    }
    MessageBoxWxW(hMainWindow, text.c_str(), caption, type);
}

}  // namespace

std::optional<std::wstring> ProblemFileReadFailure()
{
    try {
        throw;
    } catch (const std::string& text) {
        return string2wstring(text);
    } catch (const std::wstring& text) {
        return text;
    } catch (const ChessException& e) {
        return string2wstring(e.what());
    } catch (...) {
        return std::nullopt;
    }
}

void OpenProblems(const wchar_t* given, bool newFile)
{
    // A name that does not exist changes nothing.
    if (given && !std::filesystem::exists(std::filesystem::path(given))) {
        TellAboutOpening(std::wstring(LangText(L"Plik o tej nazwie nie istnieje", L"The file does not exist",
                                               L"Файл не існує")) +
                             L":\n" + given,
                         LangErrorCaption(), MB_ICONINFORMATION);
        return;
    }
    // Running jobs stop and the current problem's changes are settled first.
    if (!StopJobsForOpening()) return;
    if (AskIfSaveChanges(false) != 0) return;
    const std::wstring name = given ? std::wstring(given) : newFile ? _GetSaveFileName(L"cp") : _GetOpenFileName(L"cp", nullptr);
    if (name.empty()) return;
    // The moves, edits and history of the old file go.
    g_mapMovedBack.clear();
    ClearNavigationHistory();
    ClearUndoStack();
    searchInfo.Clear();
    // A new file is written first. The file is opened whatever the writing gave: an existing
    // file the user chose to keep is opened as it is, and one that could not be written is
    // reported by the read below instead of ending the command without a word.
    if (newFile) TProblem::CreateEmptyProblemFile(name, hMainWindow, 1);
    SetTitleFromAnyThread(programName);
    // What the stopped jobs of the old file left for the status bar is not shown once the new
    // file is read (the window may serve it only after this open, when the open is served from
    // within a wait of the window's).
    ForgetPendingProgressInfo();
    UpdateProgressInfo(LangText(L"Otwieranie pliku...", L"Opening file...", L"Відкриття файлу..."));
    InvalidateMainWindow(true);
    HandlePendingMessages();
    DropAllProblems();
    ClearKeywords();
    s_sAgreedToSaveOverReadErrors.clear();
    std::wstring error;
    try {
        TProblem::ReadProblems(name, problemsToSolve, g_csProblemsToSolve, false, true);
    } catch (...) {
        error = ProblemFileReadFailure().value_or(L"An error occurred.");
    }
    if (!error.empty()) {
        // A file that cannot be read leaves one empty problem and no file name.
        DropAllProblems();
        AddProblemIfNone();
        TellAboutOpening(error, LangText(L"Wystąpił błąd", L"An error occurred", L"Сталась помилка"),
                         MB_ICONEXCLAMATION);
        UpdateProgressInfo(LangText(L"Błąd otwarcia pliku", L"Error opening file", L"Помилка відкриття файлу"));
        return;
    }
    const std::wstring readErrors = problemsToSolve.ReadErrorsMessage();
    // The first problem becomes current. The history of the new file starts with the first
    // problem the user goes on to: there is nothing viewed before the one the file opens with.
    if (!problemsToSolve.m_mapProblems.empty()) {
        SetCurrentProblem(problemsToSolve.m_mapProblems.begin()->first);
        BackupCurrentProblem(false);
        ShowCurrentProblemBoard();
        ShowMainVariantOfShownProblem(true);
    }
    SetTitleFromAnyThread(programName + L" - " + name);
    UpdateProgressInfo(GetOpenedFileDescription().c_str());
    InvalidateMainWindow(true);
    AddProblemIfNone();
    UpdateMenuVisibility();
    // What could not be read is told once the window shows what was read.
    if (!readErrors.empty())
        TellAboutOpening(readErrors, LangText(L"Wystąpił błąd", L"An error occurred", L"Сталась помилка"),
                         MB_ICONEXCLAMATION);
}

void CreateNewFile() { OpenProblems(nullptr, true); }

// --- Tag names of another file ---

void AppendTagsFrom(const wchar_t* name)
{
    const std::wstring file = name ? std::wstring(name) : _GetOpenFileName(L"cp", nullptr);
    if (file.empty()) return;
    std::ifstream in(std::filesystem::path(file), std::ios::binary);
    if (!in) {
        MessageBoxWxW(hMainWindow, LangText(L"Błąd odczytu pliku.", L"Error reading file.", L"Помилка читання файлу."),
                      LangInformationCaption(), MB_ICONINFORMATION);
        return;
    }
    try {
        // The file is read in pieces of at most this many bytes: a longer line is read as
        // several, each taken as a line of its own (so a tag block ends at the second piece).
        constexpr std::size_t kPiece = 65534;
        std::string whole;
        bool first = true, utf8 = false, inTags = false;
        while (std::getline(in, whole)) {
            for (std::size_t at = 0; at == 0 || at < whole.size(); at += kPiece) {
                std::string line = whole.substr(at, kPiece);
                if (first) {
                    const char* cursor = line.c_str();
                    utf8 = IsUTF8(cursor);
                    first = false;
                }
                // A file written with CR LF line ends gives its tags without the CR, which
                // would otherwise make each a tag of its own beside the same name from a file
                // with plain line ends.
                if (at + kPiece >= whole.size() && !line.empty() && line.back() == '\r') line.pop_back();
                // Inside a block every "//#" line is a tag, "//#TAGS" too, as the problem
                // reader takes it; only outside a block does that line open one.
                if (!inTags) {
                    inTags = line == "//#TAGS";
                    continue;
                }
                if (line.rfind("//#", 0) != 0) {
                    inTags = false;
                    continue;
                }
                const std::string tag = line.substr(3);
                AddKeyword(utf8 ? problem_text::FromUtf8(tag) : problem_text::FromLatin1(tag));
            }
        }
    } catch (...) {
        MessageBoxWxW(hMainWindow, L"An error occurred.", LangInformationCaption(), MB_ICONINFORMATION);
    }
}
