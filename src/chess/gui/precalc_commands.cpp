#include "chess/gui/precalc_commands.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <map>
#include <set>

#include "chess/control/engine_jobs.h"
#include "chess/control/result_texts.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/clipboard_commands.h"
#include "chess/problems/problem.h"
#include "chess/registers/temporary/aggregated_register.h"
#include "chess/registers/global/global_registers.h"
#include "chess/util/gui_service.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

namespace {

// A register of the registry with its use counted; the use is given back on destruction.
using TRegisterUse = TChessboard::TGlobalRegisterPtr<true, true, true>;

TRegisterUse RegisterOf(const TChessboard& board)
{
    TGlobalRegisters* registry = g_globalRegisters;
    if (!registry) return TRegisterUse();
    TGlobalRegister* reg = registry->GetRegister<1, true, true, false>(board);
    return TRegisterUse(reg == GR_REGISTER_BEING_LOADED ? nullptr : reg);
}

uint64_t IndexOf(const TGlobalRegister& reg, const TChessboard& board)
{
    return reg.m_bPawns || reg.m_bXType ? reg.GetIndexToData<true, true, false>(board)
                                        : reg.GetIndexToData<true, false, false>(board);
}

// The board the user steps to carries its white figure list. A register with blocked pieces
// (a single-queen-mate type the window may reach) has an index layout of its own, which only
// the blocked decoding reads: the figure-list decoding would place the pieces wrongly.
bool PositionOfIndex(const TGlobalRegister& reg, uint64_t index, TChessboard& board)
{
    if (!reg.m_setBlockedSquares.empty()) return reg.GetPositionFromIndexWithBlockedPieces(index, board);
    return reg.m_bPawns || reg.m_bXType ? reg.GetPositionFromIndex<false, 1, true>(index, board)
                                        : reg.GetPositionFromIndex<false, 1, false>(index, board);
}

void Inform(const wchar_t* text)
{
    MessageBoxWxW(hMainWindow, text, LangInformationCaption(), MB_ICONINFORMATION);
}

const wchar_t* NoInfoBeforeBlacksMove()
{
    return LangText(L"Brak informacji o pozycjach przed ruchem czarnych",
                    L"No information about positions before Black's move",
                    L"Немає інформації про позиції до ходу чорних");
}

const wchar_t* NoInfoOfThisType()
{
    return LangText(L"Brak informacji o pozycjach tego typu", L"No information about positions of this type",
                    L"Інформації про цей вид позиції немає");
}

const wchar_t* NoCheckmate()
{
    return LangText(L"Brak mata w tej pozycji", L"No checkmate in this position", L"Без мата в цій позиції");
}

// The walk through the longest mates of one register, kept between the commands.
struct TMaxMateWalk {
    std::set<uint64_t> m_setVisited;
    std::set<uint64_t>::iterator m_it = m_setVisited.end();
    const TGlobalRegister* m_pRegister = nullptr;
    long long m_nPosition = 0;

    void Restart(const TGlobalRegister* reg)
    {
        m_setVisited.clear();
        m_it = m_setVisited.end();
        m_nPosition = 0;
        m_pRegister = reg;
    }
};

TMaxMateWalk s_maxMateWalk;

}  // namespace

void BoardInfo2ProgressInfo(TChessboard* board)
{
    if (!board) return;
    // A position the palette left invalid (a king missing) is only counted.
    const bool valid = board->FillKingInfo<false, false>(false);
    short answer = -1;
    if (valid && board->m_chBlackKingChecker == 255) {
        UpdateProgressInfo(LangText(L"Odczyt danych prekalkulowanych dla tego typu pozycji...",
                                    L"Reading precalculated data...", L"Читання попередньо обчислених даних..."));
        InvalidateMainWindow(false);
        try {
            auto reg = board->ShouldUseGlobalRegister<1, true>();
            if (reg && (board->m_wState & 0x800) && board->CanUseGlobalRegister()) answer = reg->IsMate(*board);
        } catch (...) {
            // Data that cannot be read give no answer.
        }
        UpdateProgressInfo(L"");
        InvalidateMainWindow(false);
    }
    int white = 0, black = 0;
    for (unsigned char code : board->m_arBoard) {
        if (code & WHITE) ++white;
        if (code & BLACK) ++black;
    }
    std::wstring text = std::to_wstring(white) + L"+" + std::to_wstring(black);
    // The register answers -1 for a position it has not determined (not read, or not held): no
    // claim at all, where the plies-to-moves arithmetic would show a false "#1".
    if (answer >= 0) text += L"  DB: " + (answer == 0 ? std::wstring(NoCheckmate()) : L"#" + std::to_wstring(answer / 2 + 1));
    UpdateProgressInfo(text.c_str());
}

void ShowGlobalRegisterStatus()
{
    TGlobalRegisters* registry = g_globalRegisters;
    if (!registry) return;
    std::wstring text = LangText(L"Bieżący rozmiar globalnego rejestru w pamięci: ",
                                 L"Current size of global register in memory: ",
                                 L"Поточний розмір глобального реєстру в пам'яті: ");
    text += std::to_wstring(registry->GetTotalSize<true>(0) >> 20) + L" MB";
    std::size_t pending = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(TGlobalRegisters::s_registersBeingLoadedCS);
        pending = TGlobalRegisters::s_setRegistersBeingLoaded.size();
    }
    if (pending != 0)
        text += LangText(L"\nŁadowanie ", L"\nLoading ", L"Завантаження ") + std::to_wstring(pending) +
                LangText(L" rejestru/ów w toku.", L" register(s) pending.", L"регістри/ів в очікуванні.");
    std::map<std::string, TRegisterDetailInfo> details;
    registry->GetRegisterDetailsByName(details);
    if (!details.empty()) text += LangText(L"\n\nSzczegóły:\n", L"\n\nDetails:\n", L"\n\nДеталі:\n");
    const uint64_t now = GlobalRegisterNowMs();
    bool withoutSize = false;
    for (const auto& [name, info] : details) {
        if (info.m_nSize == ~0ull) {
            withoutSize = true;
            continue;
        }
        text += string2wstring(name) + L" " + std::to_wstring(info.m_nSize / 1048576) + L" MB";
        if (info.m_nUseCount != 0) {
            text += L" AllocCount=" + std::to_wstring(info.m_nUseCount);
        } else {
            const double seconds = now >= info.m_nLastAccess ? (now - info.m_nLastAccess) / 1000.0 : 0.0;
            text += L" LastAccess " + std::to_wstring(std::llround(seconds)) + L" sec(s). ago";
        }
        text += L"\n";
    }
    if (withoutSize)
        for (const auto& [name, info] : details)
            if (info.m_nSize == ~0ull)
                text += string2wstring(name) + L" -" +
                        LangText(L" niedostępny/zbędny/za mało pamięci\n", L" unavailable/redundant/not enough memory\n",
                                 L" недоступний/надлишковий/недостатньо пам'яті\n");
    Inform(text.c_str());
}

void ChangePrecalcPos(int step)
{
    TChessboard* board = g_pCurrentChessboard.load();
    if (!board) return;
    if (!board->IsWhiteToMove()) {
        Inform(LangText(L"Brak informacji o pozycjach przed ruchem czarnych", L"No info about positions before Black's move",
                        L"Немає інформації про позиції до ходу чорних"));
        return;
    }
    TRegisterUse reg = RegisterOf(*board);
    if (!reg) {
        Inform(LangText(L"Brak informacji o pozycjach tego typu", L"No info on positions of this type",
                        L"Інформації про цей вид позиції немає"));
        return;
    }
    const uint64_t size = reg->GetDataSize();
    const uint64_t start = IndexOf(*reg.get(), *board);
    // A step below index 0 wraps to a huge value, which ends the walk as the data's end does.
    for (uint64_t index = start + static_cast<uint64_t>(static_cast<int64_t>(step)); index < size;
         index += static_cast<uint64_t>(static_cast<int64_t>(step)))
        if (PositionOfIndex(*reg.get(), index, *board)) break;
}

void ShowPrecalcInfo()
{
    TChessboard* board = g_pCurrentChessboard.load();
    if (!board) return;
    if (!board->IsWhiteToMove()) {
        Inform(NoInfoBeforeBlacksMove());
        return;
    }
    TRegisterUse reg = RegisterOf(*board);
    if (!reg) {
        Inform(NoInfoOfThisType());
        return;
    }
    const short answer = reg->IsMate(*board);
    std::wstring text;
    if (answer < 0)
        text = LangText(L"Brak danych o tej pozycji", L"No data on this position", L"Немає даних про цю позицію");
    else if (answer == 0)
        text = NoCheckmate();
    else
        text = L"#" + std::to_wstring(answer / 2 + 1);
    text += std::wstring(L" (") + LangText(L"indeks tej pozycji", L"index of this position", L"індекс цієїпозиції") +
            L": " + std::to_wstring(IndexOf(*reg.get(), *board)) + L")";
    UpdateProgressInfo(text.c_str());
    InvalidateMainWindow(false);
}

void PastePrecalcPosTypeByIndex(const std::string& text)
{
    TChessboard* board = g_pCurrentChessboard.load();
    if (!board) return;
    const std::size_t first = text.find_first_not_of(' ');
    const std::string digits = first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
    uint64_t index = 0;
    bool valid = !digits.empty();
    for (char c : digits) {
        const unsigned digit = static_cast<unsigned char>(c) - '0';
        if (digit > 9 || index > (~0ull - digit) / 10) {
            valid = false;
            break;
        }
        index = index * 10 + digit;
    }
    if (!valid) {
        Inform(LangText(L"Oczekiwana liczba całkowita (indeks pozycji)", L"Expected an integer number (position index)",
                        L"Очікується ціле число (індекс позиції)"));
        return;
    }
    TRegisterUse reg = RegisterOf(*board);
    if (!reg) {
        Inform(NoInfoOfThisType());
        return;
    }
    PositionOfIndex(*reg.get(), index, *board);
    InvalidateMainWindow(false);
}

void ShowPrecalcMaxMate(unsigned long window, bool previous)
{
    TChessboard* board = g_pCurrentChessboard.load();
    if (!board) return;
    TRegisterUse reg = RegisterOf(*board);
    if (!reg) {
        Inform(NoInfoOfThisType());
        return;
    }
    TMaxMateWalk& walk = s_maxMateWalk;
    if (reg.get() != walk.m_pRegister) {
        if (previous) return;
        walk.Restart(reg.get());
    } else if (!previous && !walk.m_setVisited.empty() && walk.m_it == walk.m_setVisited.end()) {
        if (MessageBoxWxW(window,
                          LangText(L"Nie ma więcej takich pozycji. Czy zacząć poszukiwanie od początku?",
                                   L"No more such positions. Restart search from beginning?",
                                   L"Більше таких посад немає. Відновити пошук з початку?"),
                          LangQuestionCaption(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        walk.Restart(reg.get());
    }
    // Backwards the register's own step stops at the first visited position (answer -1);
    // forwards it answers 0 when no entry is left whose position it could show (the set is
    // empty, or its last entries hold no mate in the data now): in neither case does it
    // change the board, and nothing is announced.
    uint64_t skipped = 0;
    const short mate = previous ? reg->GetPrevMaxMatePosition(*board, walk.m_setVisited, walk.m_it, nullptr, skipped)
                                : reg->GetNextMaxMatePosition(*board, walk.m_setVisited, walk.m_it, nullptr, skipped);
    if (mate <= 0) return;
    const long long moved = 1 + static_cast<long long>(skipped);
    walk.m_nPosition += previous ? -moved : moved;
    MoveBackAll(true, false);
    board = g_pCurrentChessboard.load();
    if (board) board->FillKingInfo<false, false>(false);
    wchar_t text[96];
    std::swprintf(text, std::size(text), L"#%d (%lld/%zu)", static_cast<int>(mate), walk.m_nPosition,
                  walk.m_setVisited.size());
    UpdateProgressInfo(text);
    InvalidateMainWindow(false);
}

// What the problem's temporary register knows of the position: the shortest mate it holds,
// else a proven absence of mate within the remaining plies, else `otherwise`.
std::wstring TempRegToProgressInfo(const TChessboard& board, const std::wstring& otherwise)
{
    TProblem* problem = board.m_pProblem;
    if (!problem) return otherwise;
    TAggregatedTemporaryChessboardRegister& reg = problem->m_tempRegister;
    try {
        // The table size of the problem's look-ups; tables of another size are rebuilt to
        // it with their entries (one that cannot be rebuilt keeps its slots).
        reg.SetBucketCount(TProblem::TempRegisterBucketCount(problem->m_nHalfMoves));
        const uint32_t heur = board.m_nSpecialHeuristics, params = board.m_nHeuristicsParams;
        int shortest = reg._IsMate(601, board.m_arBoard, heur, params);
        // Without an answer for the position itself (the register knows nothing of it, or
        // only that it is doubtful), a mate is looked up one move deeper: a White move after
        // which the register, a mate in one or two, or the precalculated data prove every
        // answer of Black mated. Not after a proof that there is no mate (0).
        if (shortest < 0 && board.IsWhiteToMove() && board.m_pStack) {
            const TChessboard::TMoveWithDepth found =
                board.FindMoveThatMatesByTempReg<true, 2, false, true, false, false>(nullptr, nullptr, 0);
            if (found.move.from != found.move.to) shortest = found.depth;
        }
        wchar_t text[160];
        if (shortest > 0) {
            std::swprintf(text, std::size(text),
                          LangText(L"Temp.reg.: #%d (lub mniej) w bieżącej pozycji",
                                   L"Temp.reg.: #%d (or less) in the current position",
                                   L"Temp.reg.: #%d (або менше) у поточній позиції"),
                          shortest / 2 + 1);
            return text;
        }
        if (reg.IsMate(board.m_nPliesLeft, board.m_arBoard, heur, params) == 0)
            return LangText(L"Temp.reg.: brak mata w bieżącej pozycji przy zadanym warunku #n",
                            L"Temp.reg.: no mate in the current position with the given stipulaton (#n)",
                            L"Temp.reg.: без мата в поточній позиції з заданою глибиною аналізу (#n)");
    } catch (...) {
        // Without memory for a table the register knows nothing.
    }
    return otherwise;
}

void StepPrecalcPosition(int step)
{
    if (TProblem* problem = GetCurrentProblem()) AddToUndoStack(problem->GetChessboard(), true, nullptr, nullptr);
    ChangePrecalcPos(step);
    InvalidateMainWindow(false);
    ShowPrecalcInfo();
}

void PastePrecalcPositionByIndexFromClipboard()
{
    if (TProblem* problem = GetCurrentProblem()) AddToUndoStack(problem->GetChessboard(), true, nullptr, nullptr);
    // A clipboard that cannot be opened is reported ("Paste operation failed").
    const std::string text = wstring2string(GetStringFromClipboard(true));
    if (!text.empty()) PastePrecalcPosTypeByIndex(text);
}
