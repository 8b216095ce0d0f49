#include "chess/gui/clipboard_commands.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "chess/board/core/chess_exception.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/notation/move_readers.h"
#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/control/reached_positions.h"
#include "chess/control/result_texts.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/precalc_commands.h"
#include "chess/gui/problem_descriptions.h"
#include "chess/gui/variant_commands.h"
#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/problems/problems.h"
#include "chess/problems/solve.h"
#include "chess/problems/search_problems.h"
#include "chess/util/gui_service.h"
#include "chess/util/memory_info.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

namespace {

// Blanks, tabs and line ends around a pasted text belong to no reading.
template <class TString>
TString TrimSpace(const TString& text)
{
    const auto blank = [](auto c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

void InformationBox(const wchar_t* text)
{
    MessageBoxWxW(hMainWindow, text, LangInformationCaption(), MB_ICONINFORMATION);
}

bool AskOkCancel(const wchar_t* text)
{
    return MessageBoxWxW(hMainWindow, text, LangQuestionCaption(), MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

const wchar_t* LangAnalysisPendingPositionCannotBeModified()
{
    return LangText(L"Analiza problemu w toku - pozycja nie może być zmieniona",
                    L"Analysis pending - position cannot be modified", L"Аналіз очікується - позицію неможливо змінити");
}

// The check mark of the side to move after the move that reached the node; at the end of a
// line that is not being solved, "x" when that side is mated.
std::string CheckMark(const TChessboard& node, bool testMate)
{
    const unsigned char checker = node.IsWhiteToMove() ? node.m_chWhiteKingChecker : node.m_chBlackKingChecker;
    if (checker == NO_SQUARE) return "";
    if (testMate && node.IsMate(true)) return "x";
    return checker == 64 ? "++" : "+";
}

// The placement-shape test of a FEN code from the given offset: exactly seven slashes, one
// white and one black king, and 64 squares.
// What the FEN-shape test counts over a run of slashes, ASCII letters and digits 1-9.
struct TFENShapeCounts {
    int slashes = 0, letters = 0, whiteKings = 0, blackKings = 0, digits = 0;

    // Counts the character with the sign given; false (nothing counted) for one that ends a run.
    bool Count(char c, int sign)
    {
        if (c == '/')
            slashes += sign;
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            letters += sign, whiteKings += sign * (c == 'K'), blackKings += sign * (c == 'k');
        else if (c >= '1' && c <= '9')
            digits += sign * (c - '0');
        else
            return false;
        return true;
    }
    bool Holds() const { return slashes == 7 && whiteKings == 1 && blackKings == 1 && letters + digits == 64; }
};

// The counts of the run that starts at the offset; the run ends at the offset returned.
std::size_t CountFENRun(const std::string& text, std::size_t from, TFENShapeCounts& counts)
{
    counts = {};
    while (from < text.size() && counts.Count(text[from], 1)) ++from;
    return from;
}

bool HasFENShape(const std::string& text, std::size_t from)
{
    TFENShapeCounts counts;
    CountFENRun(text, from, counts);
    return counts.Holds();
}

std::string ExceptionText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::string& text) {
        return text;
    } catch (const std::wstring& text) {
        return wstring2string(text);
    } catch (const ChessException& e) {
        return e.what();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "";
    }
}

// What a failed paste undoes: the redo list, the undo entry, the board with the moves made.
struct TPasteState {
    TProblem* m_pProblem;
    std::string m_sMovesMade;
    TMoves<TMoveWithDescription> m_redo;

    void Undo() const
    {
        g_mapMovedBack[m_pProblem->m_nId] = m_redo;
        PopFromUndoStack();
        // The moves made are a line from the starting board and are played again from there: a
        // move list that failed while it was read leaves the board shown where the moves made
        // had brought it, and the line played from that board would be another one.
        if (g_pCurrentChessboard.load() != m_pProblem->GetChessboard())
            UpdateCurrentChessboard(m_pProblem->GetChessboard(), false, false);
        TryMakeMovesOnProgramBoard(m_sMovesMade);
        InvalidateMainWindow(true);
    }
};

// Before a paste changes the starting board: the moves made are saved, position-setting mode
// is left, an undo entry of the board is pushed and the redo list is kept.
TPasteState BeginPaste(TProblem* problem)
{
    TPasteState state{problem, MovesMadeAsString(false, nullptr), {}};
    if (!g_bForceLock && g_pCurrentChessboard.load() == problem->GetChessboard()) StartStopSetPosition();
    AddToUndoStack(problem->GetChessboard(), true, nullptr, nullptr);
    state.m_redo = g_mapMovedBack[problem->m_nId];
    return state;
}

// "Operation failed:" with the error (and " or " the move error); the text is built again when
// memory runs out.
void ReportPasteFailure(const std::string& error, const std::string& moveError)
{
    const std::wstring text = RetryOnBadAlloc([&] {
        std::wstring built = std::wstring(LangOperationFailed()) + L":\n" + string2wstring(error);
        if (!moveError.empty()) built += L" or " + string2wstring(moveError);
        return built;
    });
    MessageBoxWxW(hMainWindow, text.c_str(), LangInformationCaption(), MB_ICONEXCLAMATION);
}

// The known tags that the problem has not got yet; true when the paste ended here.
bool PasteTags(TProblem& problem, const std::wstring& wide)
{
    std::set<std::wstring> found;
    FindKeywords(TrimSpace(wide), found);
    std::vector<std::wstring> added;
    for (const std::wstring& tag : found)
        if (!problem.m_setKeywords.count(tag)) added.push_back(tag);
    if (added.empty()) {
        UpdateProgressInfo(L"");
        InvalidateMainWindow(true);
        return false;
    }
    std::wstring names;
    for (const std::wstring& tag : added) names += (names.empty() ? L"" : L", ") + tag;
    const std::wstring question =
        std::wstring(added.size() == 1 ? LangText(L"Czy chcesz dodać etykietę '", L"Do you want to add tag/label '",
                                                  L"Ви хочете додати тег/мітку '")
                                       : LangText(L"Czy chcesz dodać etykiety '", L"Do you want to add tags/labels '",
                                                  L"Ви хочете додати теги/мітки '")) +
        names + L"' ?";
    if (AskOkCancel(question.c_str())) {
        for (const std::wstring& tag : added) problem.m_setKeywords.insert(tag);
        UpdateMenuVisibility();
        UpdateProgressInfo(added.size() == 1 ? LangText(L"Etykieta dodana.", L"Label added.", L"Мітку додано.")
                                             : LangText(L"Etykiety dodane.", L"Labels added.", L"Мітки додано."));
    } else {
        PopFromUndoStack();
        UpdateProgressInfo(L"");
    }
    InvalidateMainWindow(true);
    return true;
}

}  // namespace

// --- Clipboard layer ---

std::wstring GetStringFromClipboard(bool reportFailure)
{
    std::string text;
    if (!GetTextFromClipboard(text)) {
        if (reportFailure)
            InformationBox(LangText(L"Operacja wklejania nie powiodła się", L"Paste operation failed",
                                    L"Операція вставки не вдалася"));
        return L"";
    }
    return string2wstring(text);
}

void CopyTextToClipboard(const std::wstring& text)
{
    CopyTextToClipboard(wstring2string(text));
}

// --- Copy commands ---

void CopyChessboardToClipboard(const TChessboard* board, bool withVariants, bool withTags)
{
    TProblem* problem = GetCurrentProblem();
    // The text carries the current problem's number: a board of another problem (or none) is
    // not copied under it.
    if (!board || !problem || board->m_pProblem != problem) return;
    if (board != problem->GetChessboard() &&
        !AskOkCancel(LangText(L"Bieżąca pozycja nie jest pozycją startową problemu.\nCzy chcesz kontynuować?",
                              L"Current position is not a starting position of the problem.\nDo you want to continue?",
                              L"Поточна позиція не є початковою позицією проблеми.\nВи хочете продовжити?")))
        return;
    if (!board->IsComparable() &&
        !AskOkCancel(LangText(L"Bieżąca pozycja traktowana niezależnie może być interpretowana inaczej niż pozycja "
                              L"oryginalna/startowa (roszady i/lub bicie w przelocie)\nCzy chcesz kontynuować?",
                              L"Current position treated independently can be interpreted in another way than the "
                              L"original/starting position (castling and/or en-passant issues)\nDo you want to continue?",
                              L"Поточна позиція, розглянута окремо, може тлумачитися інакше, ніж початкова позиція "
                              L"(рокіровка та/або взяття на проході)\nВи хочете продовжити?")))
        return;
    CopyTextToClipboard(std::to_wstring(problem->m_nId) + L" " + board->ToString(withVariants, true, withTags));
}

void CopyFENCodeToClipboard(bool positionOnly)
{
    if (const TChessboard* board = g_pCurrentChessboard.load()) CopyTextToClipboard(board->GetFENCode(positionOnly));
}

std::string MovesMadeAsString(bool shortNotation, const TChessboard* board)
{
    bool running;
    if (!board) {
        if (IsCurrentProblemRunning()) return "";
        board = g_pCurrentChessboard.load();
        running = false;
    } else {
        running = board->m_pProblem && IsProblemRunning(board->m_pProblem->m_nId, false);
    }
    std::vector<const TChessboard*> line;
    for (const TChessboard* node = board; node && node->m_pParent; node = node->m_pParent) line.push_back(node);
    std::string text;
    // A move that cannot be written or judged (its mate test included) ends the text there:
    // what was written is the answer.
    try {
        for (std::size_t i = 0; i < line.size(); ++i) {
            const TChessboard& node = *line[line.size() - 1 - i];
            const TChessboard& parent = *node.m_pParent;
            if (i % 2 == 0) text += std::to_string(i / 2 + 1) + ". ";
            char description[32] = {};
            if (shortNotation) {
                node.GetMoveShortDesc(description);
            } else {
                const TMove& move = node.m_lastMove;
                const unsigned char piece = parent.m_arBoard[move.from];
                const bool capture =
                    (move.from != move.to && parent.m_arBoard[move.to] != 0) ||
                    ((piece & PT_MASK) == PT_PAWN && (move.from & 7) != (move.to & 7) &&
                     parent.m_arBoard[move.to] == 0);
                move.GetMoveDescription(description, piece, capture);
            }
            text += description;
            text += CheckMark(node, i + 1 == line.size() && !running);
            text += ' ';
        }
    } catch (...) {
    }
    return text;
}

bool CopyMovesToClipboard(bool shortNotation)
{
    if (IsCurrentProblemRunning()) return false;
    CopyTextToClipboard(MovesMadeAsString(shortNotation, nullptr));
    return true;
}

std::wstring GetVariantsAsString(TProblem* problem, int commentsMode, bool shortNotation)
{
    if (!problem) return L"";
    bool comments = commentsMode == 1;
    if (commentsMode > 1) {
        bool any = false;
        for (const auto& [name, variant] : problem->m_variants)
            for (const TMoveWithDescriptionAndComment& move : variant.m_vecMoves) any = any || !move.m_wstrComment.empty();
        if (any) {
            const int answer = MessageBoxWxW(hMainWindow,
                                             LangText(L"Czy chcesz dołączyć komentarze?", L"Do you want to include comments?",
                                                      L"Ви хочете включити коментарі?"),
                                             LangQuestionCaption(), MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDCANCEL) return L"";
            comments = answer == IDYES;
        }
    }
    const bool running = IsProblemRunning(problem->m_nId, false);
    std::string movesMade;
    const TChessboard* board = nullptr;
    if (!running) {
        movesMade = MovesMadeAsString(false, g_pCurrentChessboard.load());
        MoveBackAll(false, true);
        board = problem->GetChessboard();
    }
    const std::wstring mainName = wszMainVariant[(uint64_t)g_lCurrentLanguage <= 2 ? g_lCurrentLanguage : 1];
    std::wstring text;
    // A variant that cannot be written ends the text there; the moves made are made again in
    // any case, so that the board shows what it showed before.
    try {
        const auto main = problem->m_variants.find(mainName);
        if (main == problem->m_variants.end()) {
            const TVariant* previous = nullptr;
            for (const auto& [name, variant] : problem->m_variants) {
                text += variant.ToString(comments, -1, 1, nullptr, previous, board, shortNotation) +
                        L"\n";
                previous = &variant;
            }
        } else {
            const TVariant& mainVariant = main->second;
            text += mainVariant.ToString(comments, -1, 1, nullptr, nullptr, board, shortNotation) +
                    L"\n";
            // The other variants grouped by how long they follow the main variant, longest first.
            std::map<std::size_t, std::vector<const TVariant*>, std::greater<>> groups;
            for (const auto& [name, variant] : problem->m_variants) {
                if (&variant == &mainVariant) continue;
                std::size_t common = 0;
                const std::size_t shorter =
                    std::min(variant.m_vecMoves.size(), mainVariant.m_vecMoves.size());
                while (common < shorter) {
                    const auto& a = variant.m_vecMoves[common];
                    const auto& b = mainVariant.m_vecMoves[common];
                    if (a.from != b.from || a.to != b.to ||
                        (a.promotion & 0x1F) != (b.promotion & 0x1F) ||
                        a.m_wstrComment != b.m_wstrComment)
                        break;
                    ++common;
                }
                groups[common].push_back(&variant);
            }
            const TVariant* previous = &mainVariant;
            for (const auto& [common, variants] : groups)
                for (const TVariant* variant : variants) {
                    text += variant->ToString(comments, -1, 1, &mainVariant, previous, board,
                                              shortNotation) +
                            L"\n";
                    previous = variant;
                }
        }
    } catch (...) {
    }
    TryMakeMovesOnProgramBoard(movesMade);
    return text;
}

void CopyVariantsToClipboard(bool shortNotation)
{
    CopyTextToClipboard(GetVariantsAsString(GetCurrentProblem(), 2, shortNotation));
}

void TryMakeMovesOnProgramBoard(const std::string& moves)
{
    TProblem* problem = GetCurrentProblem();
    TChessboard* current = g_pCurrentChessboard.load();
    if (moves.empty() || !problem || !current) return;
    TChessboard* reached = current->MakeMoves<true>(SkipMoveNumbers<true, true, true, true>(moves).c_str(),
                                                    UpdateRedoStatus, SaveRedoStatus, RestoreRedoStatus);
    if (!reached) return;
    UpdateCurrentChessboard(reached, false, false);
    RearrangeMultilineProgressInfo();
    BoardInfo2ProgressInfo(reached);
    InvalidateMainWindow(true);
    UpdateMenuVisibility();
    CheckPositionInLichessDatabase(reached);
}

// --- Paste ---

std::wstring ChangeFigureCodesToLetters(std::wstring text)
{
    for (wchar_t& c : text) {
        switch (c) {
            case L'\u2654': c = L'K'; break;
            case L'\u2655': c = L'Q'; break;
            case L'\u2656': c = L'R'; break;
            case L'\u2657': c = L'B'; break;
            case L'\u2658': c = L'N'; break;
            case L'\u00D7': c = L':'; break;
            default: break;
        }
    }
    return text;
}

int64_t DoesItSeemToContainFEN(const std::string& text, bool prefixMode)
{
    if (HasFENShape(text, 0)) return -1;
    if (prefixMode) return text.rfind("FEN: ", 0) == 0 && HasFENShape(text, 5) ? 5 : 0;
    if (text.size() <= 14) return 0;
    // Every offset inside one run shares the run's end: the counts from the next offset are
    // those from this one less its character, so the text is read once however long its runs.
    TFENShapeCounts counts;
    std::size_t runEnd = 0;
    for (std::size_t m = 1; m <= text.size() - 15; ++m) {
        if (m < runEnd)
            counts.Count(text[m - 1], -1);
        else
            runEnd = CountFENRun(text, m, counts);
        if (counts.Holds()) return static_cast<int64_t>(m);
    }
    return 0;
}

void FindKeywords(const std::wstring& text, std::set<std::wstring>& keywords)
{
    keywords.clear();
    const std::set<std::wstring> known = GetKeywordsCopy();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(L',', start);
        if (comma == std::wstring::npos) comma = text.size();
        const std::wstring item = TrimSpace(text.substr(start, comma - start));
        if (!item.empty() && known.count(item)) keywords.insert(item);
        start = comma + 1;
    }
}

namespace {

// Whether the text is meant as a problem of a problem file: an optional number, then "#n",
// "s#n" or an options line, and a braced body.
bool LooksLikeProblemFileText(const std::string& text)
{
    const std::size_t digits = text.find_first_not_of("0123456789");
    if (digits == std::string::npos || text.find('{', digits) == std::string::npos) return false;
    const std::size_t at = text.find_first_not_of(" \t", digits);
    if (at == std::string::npos) return false;
    if (text.compare(at, 1, "#") == 0 || text.compare(at, 2, "s#") == 0) return true;
    // A number and an options word on its line (a problem without stipulation).
    return digits > 0 && at > digits && std::isalpha((unsigned char)text[at]);
}

// The reader's error with the line of the text at which it stopped (counted from 1).
std::string WithRefusedLine(std::string error, const std::string& text, std::size_t stoppedAt)
{
    stoppedAt = std::min(stoppedAt, text.size());
    // A place at the end of a line belongs to that line.
    std::size_t lineStart = text.rfind('\n', stoppedAt > 0 ? stoppedAt - 1 : 0);
    lineStart = lineStart == std::string::npos || lineStart >= stoppedAt ? 0 : lineStart + 1;
    const std::size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
    const auto line = 1 + std::count(text.begin(), text.begin() + (std::ptrdiff_t)lineStart, '\n');
    return error + "\nLine " + std::to_string(line) + " not taken: " +
           TrimSpace(text.substr(lineStart, lineEnd - lineStart));
}

// Reads the text with the problem-file reader, so that every problem text a file may hold
// pastes with the same fields: on success the problem takes all that the text defines (its
// number and a pinned register excepted; a pasted text names no file that is then read), the
// description is returned and true. A text the reader refuses, or does not take whole, throws
// the reader's error with the line at which it stopped.
bool ReadProblemFileText(TProblem& problem, const std::string& clip, std::wstring& description)
{
    std::string text;
    for (std::size_t i = 0; i < clip.size(); ++i)
        if (!(clip[i] == '\r' && i + 1 < clip.size() && clip[i + 1] == '\n')) text += clip[i];
    // The reader starts at the problem's number; a text without one gets a number that stands
    // on its first line, so that the lines keep their numbers.
    const bool numbered = text.find_first_not_of("0123456789") > 0;
    std::string buffer = numbered ? text : "0 " + text;
    const std::size_t shift = buffer.size() - text.size();
    TProblem read(nullptr);
    std::map<int, std::set<std::string>> defaults;
    char* stoppedAt = nullptr;
    char* end = nullptr;
    try {
        end = read.FromBuffer(buffer.data(), true, defaults, &stoppedAt);
    } catch (...) {
        std::string error = ExceptionText(std::current_exception());
        if (!numbered && error.rfind("Error parsing problem 0: ", 0) == 0) error.erase(0, 25);
        if (!stoppedAt) throw error;
        const std::size_t at = (std::size_t)(stoppedAt - buffer.data());
        throw WithRefusedLine(error, text, at > shift ? at - shift : 0);
    }
    bool whole = false;
    try {
        whole = TProblem::IsEOF(end);
    } catch (...) {
    }
    if (!whole)
        throw WithRefusedLine("More than one problem text", text, (std::size_t)(end - buffer.data()) - shift + 1);
    // The position, as the board text reader sets it up.
    TChessboard* start = problem.GetChessboard();
    const TChessboard& board = *read.GetChessboard();
    std::string refusal;
    if (!start->FromFEN(board.GetFENCode(true).c_str(), nullptr, nullptr, false, &refusal))
        throw refusal.empty() ? std::string("Invalid chessboard definition") : refusal;
    start->m_nPliesLeft = board.m_nPliesLeft;
    start->m_nTaskPlies = board.m_nTaskPlies;
    problem.m_solvedProblemsRegister.UpdateMainBoard(start->m_arBoard, nullptr);
    // What the file's text defines.
    problem.m_nType = read.m_nType;
    problem.m_nHalfMoves = read.m_nHalfMoves;
    problem.m_nOrigHalfMoves = read.m_nOrigHalfMoves;
    problem.m_nOptions = read.m_nOptions;
    problem.m_nSortIndicationsFromVariants = read.m_nSortIndicationsFromVariants;
    problem.m_bStopRelaxHeuristicsOnFirstSolution = read.m_bStopRelaxHeuristicsOnFirstSolution;
    problem.m_nOptThreads = read.m_nOptThreads;
    problem.m_nOptMultithreadingLevels = read.m_nOptMultithreadingLevels;
    problem.m_shOptSchedulerLevels = read.m_shOptSchedulerLevels;
    problem.m_nOptLichessLevels = read.m_nOptLichessLevels;
    problem.m_nOptGlobRegMB = read.m_nOptGlobRegMB;
    problem.m_nGuiCheckDepth = read.m_nGuiCheckDepth;
    problem.m_setRequires = read.m_setRequires;
    problem.m_setAllSolutionsRequires = read.m_setAllSolutionsRequires;
    problem.m_variantLookForBestDefencesAfter = read.m_variantLookForBestDefencesAfter;
    problem.m_expectedBestDefences = read.m_expectedBestDefences;
    problem.m_mapHardcodedHeuristics = read.m_mapHardcodedHeuristics;
    problem.m_setKeywords = read.m_setKeywords;
    problem.SetLanguageForKeywords(problem_text::Language());
    problem.m_variants = read.m_variants;
    problem.m_variants.SetLanguage((long)problem_text::Language());
    problem.m_sortIndications = read.m_sortIndications;
    problem.m_answer = read.m_answer;
    problem.m_expectedSortWhiteMoves = read.m_expectedSortWhiteMoves;
    problem.m_vecMovesFromFile = read.m_vecMovesFromFile;
    problem.__PlayMovesFromFile();
    description = read.m_wstrDescription;
    return true;
}

// The note after a FEN code whose castling or en-passant field the position does not keep: the
// general rule first, then, field by field, what the code gave and what the position was given
// instead (the rule alone does not tell which of the code's rights were dropped or added).
std::wstring FenFieldsNote(const std::string& fen, const TChessboard& position, bool castling, bool enPassant)
{
    // The field of a FEN code after n blanks, "-" when it has none.
    const auto field = [](const std::string& code, std::size_t n) {
        std::size_t at = 0;
        for (std::size_t i = 0; i < n && at != std::string::npos; ++i) {
            at = code.find(' ', at);
            if (at != std::string::npos) at = code.find_first_not_of(' ', at);
        }
        return at == std::string::npos ? std::wstring(L"-") : string2wstring(code.substr(at, code.find(' ', at) - at));
    };
    std::wstring note = LangText(
        L"Uwaga: Program nie uwzględnia dodatkowych informacji o roszadzie ani biciu w przelocie (problemy są "
        L"rozwiązywane w standardowy sposób: wszystkie dostępne roszady są traktowane jako możliwe; bicie w "
        L"przelocie nie jest możliwe w pierwszym ruchu)",
        L"Note: Program does not consider additional information about castling or en passant (problems are "
        L"solved in a standard way: all available castlings are treated as possible; en passant is not possible "
        L"in the first move)",
        L"Примітка: програма не враховує додаткову інформацію про рокіровку чи взяття на проході (задачі "
        L"розв'язуються стандартно: усі доступні рокіровки вважаються можливими; взяття на проході неможливе "
        L"першим ходом)");
    if (castling) {
        // The rights the position holds are those its own FEN code names.
        note += L"\n\n";
        const std::wstring given = field(fen, 2);
        const std::wstring rights = field(position.GetFENCode(false), 2);
        note += LangText(L"Uwaga: pole roszady kodu FEN (\"", L"Note: the castling field of the FEN code (\"",
                         L"Примітка: поле рокіровки коду FEN (\"") +
                given +
                LangText(L"\") nie jest uwzględniane: roszada jest możliwa zawsze, gdy król i wieża stoją na "
                         L"swoich polach wyjściowych, więc pozycja otrzymała prawa do roszady ",
                         L"\") is not kept: castling counts as possible wherever the king and the rook stand on "
                         L"their starting squares, so the position was given the castling rights ",
                         L"\") не враховується: рокіровка можлива завжди, коли король і тура стоять на своїх "
                         L"початкових полях, тому позиція отримала права на рокіровку ") +
                rights + L".";
    }
    if (enPassant) {
        const std::wstring given = field(fen, 3);
        note += L"\n\n";
        note += LangText(L"Uwaga: pole bicia w przelocie kodu FEN (\"", L"Note: the en-passant field of the FEN code (\"",
                         L"Примітка: поле взяття на проході коду FEN (\"") +
                given +
                LangText(L"\") nie jest uwzględniane: bicie w przelocie nie jest możliwe w pierwszym ruchu.",
                         L"\") is not kept: en passant is not possible in the first move.",
                         L"\") не враховується: взяття на проході неможливе першим ходом.");
    }
    return note;
}

}  // namespace

void PasteChessboardFromClipboard(TProblem* problem, bool asMirror)
{
    if (!problem) return;
    if (IsCurrentProblemRunning() || g_bVariantAnimationPending != 0 || g_bShowWholeSolution != 0) {
        InformationBox(LangAnalysisPendingPositionCannotBeModified());
        return;
    }
    const TPasteState state = BeginPaste(problem);
    TChessboard* start = problem->GetChessboard();
    // A clipboard that cannot be opened, or one without text, changes nothing.
    std::string clip;
    if (!GetTextFromClipboard(clip) || clip.empty()) {
        InformationBox(LangOperationFailed());
        PopFromUndoStack();
        return;
    }
    // Every clipboard text is Unicode here: the toolkit's text object converts a program's
    // legacy (non-Unicode) text into the same string, so there is no narrow code-page text that
    // the figurine swap, the description reader or the tag reader below could misread, and
    // gating them on the offered format would only refuse those readings for the same
    // characters copied from an older program.
    const std::wstring wide = string2wstring(clip);
    const std::string text = TrimSpace(wstring2string(ChangeFigureCodesToLetters(wide)));
    std::string moveError;
    bool castling = false, enPassant = false, problemText = false;
    std::string fenRead;  // the FEN code read, when the paste was one
    std::wstring description;
    try {
        // A move list from the shown position (marks alone are no moves).
        const std::string moves = SkipMoveNumbers<true, true, true, true>(text);
        TChessboard* shown = g_pCurrentChessboard.load();
        TChessboard* reached = nullptr;
        // The move error is this reading's own: a list not tried leaves none (the last error
        // of an earlier paste is no reason of this one).
        if (shown && !TrimSpace(moves).empty()) {
            reached = shown->MakeMoves<true>(moves.c_str(), UpdateRedoStatus, SaveRedoStatus, RestoreRedoStatus);
            if (!reached) moveError = g_sMakeMovesLastErrMsg;
        }
        if (reached) {
            UpdateCurrentChessboard(reached, false, false);
        } else {
            // Every further reading writes into the starting board.
            g_mapMovedBack[problem->m_nId].clear();
            if (g_pCurrentChessboard.load() != start) UpdateCurrentChessboard(start, false, false);
            // A placement whose position is refused is no other kind of text: the paste ends
            // with the reason.
            std::string refusal;
            bool read = start->FromFEN(text.c_str(), &castling, &enPassant, false, &refusal);
            if (read) fenRead = text;
            if (!read && refusal.empty()) {
                const std::string withSlashes = TryCreateFENAddingSlashes(text);
                read = !withSlashes.empty() && start->FromFEN(withSlashes.c_str(), &castling, &enPassant, false, &refusal);
            }
            if (!refusal.empty()) throw ChessException(refusal);
            if (!read) read = start->FromChessboardId(text.c_str());
            std::exception_ptr textError;
            bool problemFileTextRefused = false;
            if (!read) {
                try {
                    std::string body = text;
                    const std::size_t hash = body.find(" #");
                    if (hash != std::string::npos && hash > 0 &&
                        body.find_first_not_of("0123456789") == hash)
                        body.erase(0, hash + 1);
                    // A pinned register file named by the pasted text is not taken: the text
                    // would name a file that is then read. The problem keeps its own pin.
                    const std::wstring pinned = problem->m_wstrPinnedTmpReg;
                    const auto pinnedSize = problem->m_nPinnedTmpRegSize;
                    description = start->FromString(body, true);
                    problem->m_wstrPinnedTmpReg = pinned;
                    problem->m_nPinnedTmpRegSize = pinnedSize;
                    read = problemText = true;
                } catch (...) {
                    textError = std::current_exception();
                }
            }
            // A problem of a problem file (with options, answers or moves) that the board text
            // does not hold; one the reader refuses ends the paste with the line refused.
            if (!read && LooksLikeProblemFileText(text)) {
                try {
                    read = problemText = ReadProblemFileText(*problem, text, description);
                } catch (...) {
                    textError = std::current_exception();
                    problemFileTextRefused = true;
                }
            }
            if (problemFileTextRefused) std::rethrow_exception(textError);
            // A problem description counts only with its position: one without a FEN is no
            // valid description (an empty FEN makes it invalid), and applying its other lines
            // alone (a year, a stipulation, names in a form the reader does not take) would
            // replace the problem's description with a part of the pasted one and leave the
            // board as it was, as if the paste had worked. Such a text may still be a list of
            // tags (a tag ending in a number reads as a database id); when it is none, the paste
            // fails like any other text that no reading takes: nothing is applied and the
            // failure box gives the problem text's error.
            if (!read) {
                ProblemInfo info;
                if (FromProblemDesc(wide, info) && !info.m_strFEN.empty()) {
                    ApplyProblemInfo(*start, info);
                    read = true;
                }
            }
            if (!read) {
                if (PasteTags(*problem, wide)) return;
                std::rethrow_exception(textError);
            }
            if (asMirror) {
                if (!start->MakeMirror())
                    InformationBox(LangText(L"Uwaga: w pozycji lustrzanej zmieniają się możliwości roszady",
                                            L"Note: in the mirror position possibilities of castling are changed",
                                            L"Примітка: у дзеркальній позиції змінюються можливості рокіровки"));
                if (problemText && !problem->m_variants.empty()) {
                    bool allMirrored = true;
                    for (auto& [name, variant] : problem->m_variants) allMirrored = variant.MakeMirror() && allMirrored;
                    if (!allMirrored)
                        InformationBox(LangText(L"Niektóre warianty tej pozycji nie zostały poprawnie odbite (roszada)",
                                                L"Some variants that position contains were not rotated properly "
                                                L"(castling)",
                                                L"Деякі варіанти цієї позиції не були правильно відображені (рокіровка)"));
                    if (g_bOptionShowMainVariant) ShowMainVariant(false, true, true);
                }
            }
            if (!description.empty()) {
                if (!asMirror)
                    problem->SetDescription(description);
                else if (description.rfind(L"Mirror: ", 0) == 0)
                    problem->SetDescription(description.substr(8));
                else
                    problem->SetDescription(L"Mirror: " + description);
            }
            // The position read is shown with its king information; the paste's last step
            // asks the tablebase about it, once everything of the paste is in place.
            UpdateCurrentChessboard(start, false, true);
            start->FillKingInfo<false, false>(false);
        }
    } catch (...) {
        // Any exception, not only the readers' texts and chess errors: another kind (an
        // allocation failure) would skip the undo below and reach the menu handler with the
        // undo entry pushed, the redo list emptied and the starting board perhaps half rewritten.
        const std::string error = ExceptionText(std::current_exception());
        state.Undo();
        ReportPasteFailure(error, moveError);
        return;
    }
    g_bForceLock = false;
    RearrangeMultilineProgressInfo();
    BoardInfo2ProgressInfo(g_pCurrentChessboard.load());
    InvalidateMainWindow(true);
    UpdateMenuVisibility();
    CheckPositionInLichessDatabase(g_pCurrentChessboard.load());
    if (castling || enPassant) InformationBox(FenFieldsNote(fenRead, *start, castling, enPassant).c_str());
}

// --- Bulk paste ---

std::vector<std::wstring> SplitStringByStr(const std::wstring& text, const std::wstring& separator)
{
    std::vector<std::wstring> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::wstring::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

std::vector<std::wstring> BulkDivide(const std::wstring& text, int& format)
{
    format = 0;
    std::vector<std::wstring> pieces = SplitStringByStr(text, L">>");
    if (pieces.size() > 1) return pieces;
    pieces = SplitStringByStr(text, L"\\begin{diagram}");
    if (pieces.size() >= 2) {
        format = 2;
        return pieces;
    }
    pieces = SplitStringByStr(text, L"---\n");
    if (pieces.size() >= 2) {
        format = 1;
        return pieces;
    }
    pieces = SplitStringByStr(text, L" - P");
    for (std::size_t i = 1; i < pieces.size(); ++i) pieces[i] = L"P" + pieces[i];
    return pieces;
}

namespace {

// Solves the current problem in brute force, stopping at a second key; the keys found. The
// solve is a batch run, which prepares the problem and empties its solutions list itself: no
// candidate asks anything, and the window is told through the problem's board-changed
// notification. A solve that fails found nothing either way (neither a key nor that there is
// none): its failure goes on to the caller once the solve has ended.
std::vector<TMove> SolveCandidate(TProblem& problem)
{
    problem.m_nOptions |= PO_STOPONDUAL;
    uint64_t time = 0;
    std::exception_ptr failure;
    try {
        problem.SolveBruteForce(0, &time, false, nullptr, nullptr, 0, false, nullptr, nullptr,
                                nullptr, nullptr);
    } catch (...) {
        failure = std::current_exception();
        problem.m_solutions.clear();
    }
    problem.m_nOptions &= ~PO_STOPONDUAL;
    // Whatever the solve started on the window (an engine job, a solution move shown) ends
    // before the next candidate is set up.
    HandlePendingMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    while (g_bEngineThreadProcRunning || EngineThreadProc_AuxMate_pending.load() != 0 ||
           AnimateSolutionMove_pending.load() != 0) {
        HandlePendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    while (IsCurrentProblemRunning()) HandlePendingMessages();
    if (failure) std::rethrow_exception(failure);
    return problem.m_solutions;
}

}  // namespace

void BulkPasteFromClipboard(TProblem* problem, bool prizedOnly)
{
    if (!problem) return;
    const bool wasPending = g_bBulkPastePending;
    g_bBulkPastePending = true;
    struct TRestore {
        bool m_bValue;
        ~TRestore() { g_bBulkPastePending = m_bValue; }
    } restore{wasPending};
    if (IsCurrentProblemRunning() || g_bVariantAnimationPending != 0 || g_bShowWholeSolution != 0) {
        InformationBox(LangAnalysisPendingPositionCannotBeModified());
        return;
    }
    if (problem->m_nId != GetLastProblemId() &&
        MessageBoxWxW(hMainWindow,
                      L"The current problem is not the last one in the file (typically it should be the last one for "
                      L"bulk paste).\n\nDo you want to continue?",
                      LangQuestionCaption(), MB_YESNO) != IDYES)
        return;
    const TPasteState state = BeginPaste(problem);
    TChessboard* start = problem->GetChessboard();
    std::string clip;
    // A clipboard that cannot be opened leaves no undo entry.
    if (!GetTextFromClipboard(clip)) {
        InformationBox(LangOperationFailed());
        PopFromUndoStack();
        return;
    }
    // An empty text ends the command; one of blanks only is a text that cannot be divided.
    if (clip.empty()) return;
    const std::wstring text = TrimSpace(string2wstring(clip));
    // Every candidate tried is applied to the current problem: its board, stipulation,
    // description and tags (an award place replaces the prize tags) come back when none is kept.
    const TChessboard savedBoard = *start;
    const uint16_t savedPlies = problem->m_nHalfMoves;
    const std::wstring savedDescription = problem->m_wstrDescription;
    const std::set<std::wstring> savedTags = problem->m_setKeywords;
    int format = 0;
    std::vector<std::wstring> pieces;
    for (const std::wstring& piece : BulkDivide(text, format))
        if (DoesItSeemToContainFEN(wstring2string(piece), false) != 0 ||
            (piece.find(L"white: [") != std::wstring::npos && piece.find(L"black: [") != std::wstring::npos))
            pieces.push_back(piece);
    if (pieces.size() < 2) {
        InformationBox(L"Couldn't divide given input or FEN codes not found - try using regular copy-paste");
        return;
    }
    std::wstring question = L"Bulk copy/paste is an operation that adds new problems with single solution with "
                            L"stipulation not higher than #" +
                            std::to_wstring(g_nMaxStipulationForBulkInsert) + L"\n(number of candidate problems to verify: " +
                            std::to_wstring(pieces.size()) +
                            L")\n\nThe updated file is then saved without a prior query (if needed, make a copy now).\nDo "
                            L"you want to continue?";
    if (format == 1)
        question += L"\n\n(BTW: .olv data format detected - note that .olv format does not contain yacpdb own id)";
    if (MessageBoxWxW(hMainWindow, question.c_str(), LangInformationCaption(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    UpdateProgressInfo(L"Bulk paste pending... please wait...");
    InvalidateMainWindow(true);
    HandlePendingMessages();
    std::vector<std::pair<ProblemInfo, TVariant>> accepted;
    try {
        for (const std::wstring& piece : pieces) {
            ProblemInfo info;
            bool valid = FromProblemDesc(piece, info) && !info.m_strFEN.empty();
            // The first problem of the file with the same placement decides: only the current
            // problem itself may hold it.
            for (const auto& [id, other] : problemsToSolve.m_mapProblems)
                if (valid && other &&
                    other->GetChessboard()->GetFENCode(true) == info.m_strFEN.substr(0, info.m_strFEN.find(' '))) {
                    valid = other == problem;
                    break;
                }
            if (format == 1 && info.m_wstrSourceId.empty()) info.m_wstrSourceId = L"yacpdb";
            // A candidate without a stipulation is skipped: it would be solved at whatever
            // stipulation the current problem holds (perhaps the one lowered for the previous
            // candidate's shorter mate) and stored without one, so verified and kept would differ.
            if (!valid || info.m_nStipulation < 1 || info.m_nStipulation > g_nMaxStipulationForBulkInsert) continue;
            if (prizedOnly && info.m_nAwardPlace == 0 && !info.m_bOtherAward) continue;
            MoveBackAll(true, true);
            // A candidate whose position is refused is no candidate.
            try {
                ApplyProblemInfo(*start, info);
            } catch (const ChessException&) {
                continue;
            } catch (const std::string&) {
                continue;
            }
            bool kingsFine = false;
            try {
                kingsFine = start->FillKingInfo<false, true>(false) && start->m_chBlackKingChecker == NO_SQUARE;
            } catch (const ChessException&) {
                kingsFine = false;
            }
            if (!kingsFine) continue;
            const std::vector<TMove> keys = SolveCandidate(*problem);
            if (keys.size() != 1) continue;
            TVariant variant(wszMainVariant[(uint64_t)g_lCurrentLanguage <= 2 ? g_lCurrentLanguage : 1]);
            TMoveWithDescriptionAndComment key;
            static_cast<TMove&>(key) = keys[0];
            const unsigned char mover = start->m_arBoard[keys[0].from];
            const bool capture = start->m_arBoard[keys[0].to] != 0 ||
                                 ((mover & PT_MASK) == PT_PAWN && (keys[0].from & 7) != (keys[0].to & 7));
            char description[32] = {};
            keys[0].GetMoveDescription(description, mover, capture);
            key.m_strDescription = description;
            variant.m_vecMoves.push_back(key);
            accepted.emplace_back(info, variant);
            // A shorter mate drops the candidate again.
            if (info.m_nStipulation >= 2) {
                const auto shorter = static_cast<uint16_t>((((start->m_nTaskPlies - 1) & ~1) - 1));
                problem->SetStipulationPlies(shorter);
                start->m_nPliesLeft = start->m_nTaskPlies = shorter;
                if (!SolveCandidate(*problem).empty()) accepted.pop_back();
            }
        }
        MoveBackAll(true, true);
        if (accepted.empty()) {
            *start = savedBoard;
            problem->SetStipulationPlies(savedPlies);
            problem->SetDescription(savedDescription);
            problem->m_setKeywords = savedTags;
            InformationBox(L"No matching new problem with single solution has been found");
        } else {
            std::size_t added = 0;
            for (TProblem* current = GetCurrentProblem(); added < accepted.size();) {
                ApplyProblemInfo(*current->GetChessboard(), accepted[added].first);
                current->m_variants.emplace(accepted[added].second.m_wstrName, accepted[added].second);
                if (++added == accepted.size()) break;
                NavigateToNewProblem(true);
                // No new problem (the file has no number left for one): the rest would be
                // written over the problem just filled.
                if (GetCurrentProblem() == current) break;
                current = GetCurrentProblem();
            }
            // A duplicate position the user chose not to save ends the save as a success, as
            // any such save does: the problems were added to the open file (unsaved), and the
            // count says so. Any other save the user declined (the save dialog cancelled, a file
            // read with errors not to be saved over) is no write error either, and no success:
            // the command ends without a word, the problems left in the open file unsaved.
            if (SaveProblems())
                InformationBox((std::to_wstring(added) + L" new problem(s) added.").c_str());
            else if (!WasLastSaveDeclined())
                MessageBoxWxW(hMainWindow, LangText(L"Błąd zapisu do pliku", L"Error writing to file", L"Помилка запису у файл"),
                              LangErrorCaption(), MB_ICONEXCLAMATION);
        }
    } catch (...) {
        // Any exception, not only the readers' texts and chess errors: another kind (an
        // allocation failure in a candidate's solve) would leave the problem holding the
        // candidate's position, perhaps with its stipulation lowered, and the undo entry pushed.
        const std::string error = ExceptionText(std::current_exception());
        // The starting board held the candidate being tried (with its stipulation lowered in
        // the check for a shorter mate): the problem gets its own back.
        MoveBackAll(true, true);
        *start = savedBoard;
        problem->SetStipulationPlies(savedPlies);
        problem->SetDescription(savedDescription);
        problem->m_setKeywords = savedTags;
        state.Undo();
        ReportPasteFailure(error, "");
    }
    UpdateProgressInfo(L"");
    InvalidateMainWindow(true);
    // The menus were last updated for a candidate on the board (its moves taken back, its
    // solve); they now follow the problem as the command leaves it (restored, or filled and
    // saved).
    UpdateMenuVisibility();
}
