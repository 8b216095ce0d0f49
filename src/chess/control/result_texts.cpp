/*
 * Builds the wording shown and logged when a solving job ends, from key moves, a board and the
 * problem's settings. ResultLine is the main path: it obtains one mate flag per move, has
 * GetMovesDescription write the moves with marks and mate kinds, then adds the solving time and a
 * threat text its caller supplies. StoredSolutionLine reuses that move list but shows a storage
 * date instead of a time. Moves are worded from the position before they are played, so the board
 * handed in must be that position. Language choice goes through LangText and reads a global at
 * each call.
 */
#include "chess/control/result_texts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "chess/board/core/chessboard.h"
#include "chess/problems/problem.h"
#include "chess/problems/solve.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/gui_service.h"
#include "chess/util/program_log.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

namespace {

// The board must still be in the position before the move: the moving piece is read from the from
// square, and an occupied target square is what marks a capture.
std::string MoveText(const TChessboard& board, const TMove& move)
{
    char text[16];
    const unsigned char piece = board.m_arBoard[move.from];
    move.GetMoveDescription(text, piece, board.m_arBoard[move.to] != 0);
    return text;
}

// The mark of White's move on the board: "+" check, "++" double check, "x" mate, "="
// stalemate, nothing otherwise (or for an illegal move).
const wchar_t* MoveMark(const TChessboard& board, TMove move)
{
    switch (board.IsWhiteMoveCheck<true>(move)) {
    case 1: return L"+";
    case 2: return L"++";
    case 3: return L"x";
    case -1: return L"=";
    default: return L"";
    }
}

}  // namespace

const wchar_t* LangText(const wchar_t* polish, const wchar_t* english, const wchar_t* ukrainian)
{
    // Language 0 is Polish and 2 is Ukrainian; 1 and any other value fall through to English.
    return g_lCurrentLanguage == 0 ? polish : g_lCurrentLanguage == 2 ? ukrainian : english;
}

std::wstring GetMovesDescription(const TMoves<TMove>& moves, const unsigned char* mateFlags,
                                 const TChessboard* board, bool addNoSolution)
{
    // The displayed board is loaded once, so the whole list is worded against one board even if
    // another one is displayed meanwhile.
    if (!board) board = g_pCurrentChessboard.load();
    std::wstring text;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (i) text += L", ";
        if (!board) continue;
        text += string2wstring(MoveText(*board, moves[i]));
        text += MoveMark(*board, moves[i]);
        // The flags run parallel to the moves, so a non-null array needs at least moves.size()
        // entries. A zero flag adds nothing.
        if (mateFlags && mateFlags[i]) text += GetMateDescription(mateFlags[i]);
    }
    if (addNoSolution && moves.empty())
        text = LangText(L"brak rozwiązania", L"no solution", L"немає розв'язку");
    return text;
}

// The larger the time, the fewer decimals. 12345 ms gives 12 seconds, a rest of 345 and two
// digits, so 345 is cut to 34 and the text is " (12.34 sec.)".
std::wstring SolvingTimeText(uint64_t ms)
{
    const uint64_t seconds = ms / 1000;
    const uint64_t part = ms % 1000;
    const int digits = ms < 1000 ? 3 : ms < 60000 ? 2 : ms < 600000 ? 1 : 0;
    uint64_t fraction = part;
    // Integer division cuts instead of rounding: 59999 ms shows as 59.99 and never as 60.
    for (int i = digits; i < 3; ++i) fraction /= 10;
    std::wstring text = L" (" + std::to_wstring(seconds);
    // A fraction that is zero after the cut is dropped with its point: 12005 ms keeps two digits,
    // 005 becomes 0, and the text is " (12 sec.)".
    if (digits > 0 && fraction != 0) {
        std::wstring f = std::to_wstring(fraction);
        // Leading zeros lost in the number are put back: 5 ms has three digits and becomes
        // "0.005". The fraction has at most that many digits, so the unsigned subtraction cannot
        // wrap.
        text += L"." + std::wstring(digits - f.size(), L'0') + f;
    }
    return text + L" sec.)";
}

void FillThreatInfo(std::wstring& text,
                    const std::map<int16_t, std::vector<TMoveWithDescription>>& threats,
                    bool withSeparator)
{
    // The map is ordered by its key, so the shortest threats come first.
    for (const auto& [depth, moves] : threats) {
        bool first = true;
        for (const TMoveWithDescription& move : moves) {
            // The separator and the word for a threat are written only while the text is empty,
            // hence once per text. A caller that passes text already filled gets the moves without
            // that lead-in.
            if (text.empty()) {
                if (withSeparator) text += L"; ";
                text += LangText(L"groźba: ", L"threat: ", L"загроза: ");
            }
            if (!first) text += L", ";
            first = false;
            text += string2wstring(move.m_strDescription);
        }
        // Depth counts plies, and the halves round down: depth 3 gives 3 / 2 + 1 = 2, shown as
        // "(#2)".
        text += L" (#" + std::to_wstring(depth / 2 + 1) + L")";
    }
}

void WriteLogForPosition(const TChessboard& board, const char* format, const std::string& text,
                         char logMode)
{
    char placement[100];
    GetFENCodeFromBoard(placement, board.m_arBoard);
    const char* mode = logMode == 3 ? " (HybridBruteForce) "
                       : logMode == 2 ? " (BruteForce) "
                       : logMode == 1 ? " (AllSolutions) "
                                      : "";
    // Plies left become a mate length in the same way: 5 plies left are logged as "#3".
    std::string message = std::string(placement) + " #" + std::to_string(board.m_nPliesLeft / 2 + 1) +
                          mode + ": ";
    // The format holds one "%s", where the text goes; the text itself is never a format.
    const std::string f = format;
    // The placeholder is replaced by hand. A format without one is logged as it stands and the
    // text is left out.
    const std::size_t at = f.find("%s");
    message += at == std::string::npos ? f : f.substr(0, at) + text + f.substr(at + 2);
    // The log writes its own line end: a format that ends a line itself would leave an empty
    // line after the entry.
    if (!message.empty() && message.back() == '\n') message.pop_back();
    // The finished message goes in as an argument, so a percent sign in a problem's description is
    // not read as a conversion.
    WriteLog("%s", message.c_str());
}

char LogModeOf(const TProblem& problem, bool bruteForcePass)
{
    // Hybrid is tested first because its pass is a brute-force pass too and would otherwise be
    // reported as mode 2. The hybrid setting alone, without the pass having run, does not give 3.
    if (bruteForcePass && problem.m_nHybridBruteForce) return 3;
    if (bruteForcePass) return 2;
    return (problem.m_nSolutionMode & SM_ALL_SOLUTIONS) ? 1 : 0;
}

unsigned char VerifyIfMateAfter(const TChessboard& board, TMove move)
{
    TChessboard local;
    TChessboard* child = board.MakeChildCopy(local);
    const bool made = board.m_nPliesLeft == 1 ? child->MakeWhiteMove<1, false, true>(move)
                                              : child->MakeWhiteMove<1, false, false>(move);
    // A refused move returns 0 without asking for mate, since the child would not hold the
    // position after it.
    return made ? child->IsMate(true) : 0;
}

std::vector<unsigned char> MateFlagsOf(const TMoves<TMove>& moves, const TChessboard& board)
{
    // One entry per move in the same order, which is what GetMovesDescription relies on when it
    // indexes the flags.
    std::vector<unsigned char> flags(moves.size(), 0);
    for (std::size_t i = 0; i < moves.size(); ++i) flags[i] = VerifyIfMateAfter(board, moves[i]);
    return flags;
}

std::wstring ThreatText(const TMoves<TMove>& moves, TChessboard& board)
{
    std::wstring text;
    if (moves.empty()) return text;
    std::map<int16_t, std::vector<TMoveWithDescription>> threats;
    // Only the first key move is examined, so further solutions get no threat text. The limit of 7
    // plies matches a mate in four: 7 / 2 + 1 = 4.
    board.FindDirectThreatAfter(moves[0], 7, threats);
    if (!threats.empty()) FillThreatInfo(text, threats, true);
    return text;
}

std::wstring ResultLine(const TMoves<TMove>& moves, const TChessboard& board, uint64_t ms,
                        bool stopped, const std::wstring& threat)
{
    const std::vector<unsigned char> flags = MateFlagsOf(moves, board);
    // A stop before any key move was found says so: the time alone would not tell.
    const std::wstring stoppedWord =
        stopped && moves.empty() ? LangText(L"Przerwano poszukiwanie", L"Search stopped", L"Пошук зупинено") : L"";
    // "No solution" is allowed only for a run that was not stopped, because an interrupted search
    // has not shown that none exists. A stopped run that did find moves lists them without the
    // word for the stop.
    return stoppedWord + GetMovesDescription(moves, flags.data(), &board, !stopped) + SolvingTimeText(ms) + threat;
}

std::wstring StoredSolutionLine(const TMoves<TMove>& moves, const TChessboard& board, int64_t date, int64_t time,
                               int64_t revision, const std::wstring& threat)
{
    // Keeps the last two decimal digits, padded with a zero. For date 20240131, date / 100 is
    // 202401 and yields "01", and the date itself yields "31"; for time 90500, 9 yields "09" and
    // 905 yields "05".
    auto two = [](int64_t value) {
        const std::wstring digits = std::to_wstring(value % 100);
        return digits.size() < 2 ? L"0" + digits : digits;
    };
    // No mate flags are passed, so the mate kinds are missing here, while the check and mate marks
    // still come from the board.
    std::wstring text = GetMovesDescription(moves, nullptr, &board, true) + L" (" + std::to_wstring(date / 10000) +
                        L"-" + two(date / 100) + L"-" + two(date) + L", " + two(time / 10000) + L":" +
                        two(time / 100);
    // Added before the closing bracket, so the version stands inside it after the time.
    if (revision != PROGRAM_REVISION) text += L", version: " + std::to_wstring(revision);
    return text + L")" + threat;
}

std::wstring NoSolutionText(const TProblem& problem)
{
    const TChessboard* board = problem.GetChessboard();
    std::wstring text = LangText(L"Nie znaleziono rozwiązań dla #", L"Not found any solutions for #",
                                   L"Не знайдено розв'язків для #") +
                        std::to_wstring(board->m_nPliesLeft / 2 + 1);
    bool note = false;
    auto addNote = [&](const wchar_t* line) {
        // The heading is written before the first note only; the flag is captured by reference, so
        // it lasts across calls.
        if (!note) text += L"\n\nNote:\n";
        note = true;
        text += line;
    };
    // Switched off by the problem's options or in the heuristics dialog, which writes the root
    // search state of the problem's board.
    const TThreadInfo* root = board->m_pStack ? &board->GetThreadInfo() : nullptr;
    // Either source is enough: the problem's option bit, or the root search state, which is
    // consulted only when the board has a stack.
    if ((problem.m_nOptions & PO_DONTRELAXHEURISTICS) || (root && !root->m_bRelaxAllowed))
        addNote(L"\t* there was only one pass with heuristcs (relaxation of heuristics was switched "
                L"off by user's request)\n");
    if ((problem.m_nOptions & PO_DONTRUNPASSTWO) || (root && !root->m_bPassTwoAllowed))
        addNote(L"\t* pass without heuristics has been skipped (on user's request)\n");
    // This note carries its own heading and does not go through addNote, so it can follow the list
    // above.
    if (problem.m_nOptions & PO_EXPECTEDSORTWHITEMOVESONLY)
        text += L"\n\nNote: ExpectedSortWhiteMovesOnly is on.";
    return text;
}

std::wstring SeveralSolutionsText(const TProblem& problem, std::size_t count)
{
    // The stop options are tested in a fixed order, dual first, then 3, then 4. The count appears
    // only when none of them is set.
    if (problem.m_nOptions & PO_STOPONDUAL)
        return LangText(L"Poszukiwanie rozwiązań zostało zatrzymane po wykryciu duala.",
                        L"Search for solutions has been stopped after detection of dual.",
                        L"Пошук розв'язків зупинено після виявлення дуалі.");
    if (problem.m_nOptions & PO_STOPON3SOL)
        return LangText(L"Poszukiwanie rozwiązań zostało zatrzymane po znalezieniu 3 rozwiązań",
                        L"Search for solutions has been stopped after finding 3 solutions",
                        L"Пошук розв'язків зупинено після знаходження 3 розв'язків");
    if (problem.m_nOptions & PO_STOPON4SOL)
        return LangText(L"Poszukiwanie rozwiązań zostało zatrzymane po znalezieniu 4 rozwiązań",
                        L"Search for solutions has been stopped after finding 4 solutions",
                        L"Пошук розв'язків зупинено після знаходження 4 розв'язків");
    return LangText(L"Znaleziono więcej niż jedno rozwiązanie: ", L"More than one solution found: ",
                    L"Знайдено більше одного розв'язку: ") +
           std::to_wstring(count);
}

void DisplaySolveThreadCompleteMsg(TProblem& problem, TMoves<TMove> moves, const TChessboard* board,
                                   bool bruteForcePass)
{
    const std::wstring id = std::to_wstring(problem.m_nId);
    const std::wstring caption =
        LangText(L"Wątek rozwiązujący problem ", L"Thread solving problem ", L"Потік, який розв'язує задачу ") + id +
        LangText(L" zakończył działanie sukcesem.", L" has completed successfully.", L" успішно завершено.");
    std::wstring text;
    if (moves.empty()) {
        text = LangText(L"Nie znaleziono rozwiązania problemu ", L"No solution found of the problem ",
                        L"Не знайдено розв'язку задачі ") +
               id + L". " + problem.m_wstrDescription;
    } else {
        // A board with a parent stands one move further on, so its parent is the position the key
        // moves start from. Without one, the problem's own board is used.
        const TChessboard& position = board && board->m_pParent ? *board->m_pParent : *problem.GetChessboard();
        text = std::to_wstring(moves.size()) + L" solution(s) found of the problem " + id + L". " +
               problem.m_wstrDescription + L": ";
        for (std::size_t i = 0; i < moves.size(); ++i)
            text += (i ? L", " : L"") + string2wstring(MoveText(position, moves[i]));
    }
    // A run that looked for one solution is logged as one for all solutions too.
    const char mode = bruteForcePass ? LogModeOf(problem, true) : 1;
    // The entry is written before the message box opens, and it names the problem's own board even
    // when the moves were worded from the parent.
    WriteLogForPosition(*problem.GetChessboard(), "Engine has completed: %s", wstring2string(text), mode);
    MessageBoxWxW(hMainWindow, text.c_str(), caption.c_str(), MB_ICONINFORMATION);
}

void DisplaySolveThreadCompleteErr(TProblem& problem, const std::wstring& error)
{
    const std::wstring id = std::to_wstring(problem.m_nId);
    const std::wstring caption = L"Thread solving problem " + id + L" completed with error.";
    const std::wstring text = L"Thread solving problem " + id + L". \"" + problem.m_wstrDescription +
                              L"\" completed with error:\n\n" + error;
    MessageBoxWxW(hMainWindow, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
}

void DisplaySolveThreadCompleteErr(TProblem& problem, const std::string& error)
{
    // The converted argument is a wide string, so this picks the overload above and does not call
    // itself.
    DisplaySolveThreadCompleteErr(problem, string2wstring(error));
}

std::wstring OpenerCannotStartText(const std::wstring& target, int startError)
{
    // ENOENT means the program was not found, so the text names the package to install. Any other
    // error shows the system's own wording for the number passed in, independent of what errno
    // holds by now.
    if (startError == ENOENT)
        return LangText(L"Nie można otworzyć (brak programu xdg-open, pakiet xdg-utils): ",
                        L"Cannot open (xdg-open is not installed, package xdg-utils): ",
                        L"Неможливо відкрити (не встановлено xdg-open, пакет xdg-utils): ") +
               target;
    return LangText(L"Nie można otworzyć (nie można uruchomić xdg-open: ",
                    L"Cannot open (xdg-open cannot be started: ",
                    L"Неможливо відкрити (не вдається запустити xdg-open: ") +
           string2wstring(std::strerror(startError)) + L"): " + target;
}
