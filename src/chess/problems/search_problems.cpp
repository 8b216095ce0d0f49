// The problem search: the remembered criteria, the search state and the engine that matches
// the problems of the open file against the criteria.
#include "chess/problems/search_problems.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cwctype>
#include <map>
#include <memory>
#include <stdexcept>

#include <re2/re2.h>

#include "chess/board/core/chessboard_id.h"
#include "chess/board/core/static_tables.h"
#include "chess/control/engine_jobs.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/problems/solve.h"
#include "chess/registers/global/global_registers.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/gui_service.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

// Walks the open file's problems in one or two passes, collects the ids that meet a criteria
// record and leaves them in the shared searchInfo with one text line per criterion used.
// SearchProblem sets up the options, logs and error handling around one TProblemSearch, whose Run
// classifies the search text, then puts each problem through Accepts. Accepts makes the plain
// tests first and leaves the heuristic analysis, which works on the problem's own board, for last.
// The caller must set g_bSearchProblemsPending beforehand, because entries reached while it is
// clear are skipped. The remembered criteria are separate globals that reach a search only through
// FromRemembered.
std::wstring sLastSearchString;
bool bLastTimeCaseSensitiveChecked = false;
bool bLastTimeRegexpChecked = false;
int16_t nLastTimeMateFrom = 1, nLastTimeMateTo = 300;
uint8_t nLastTimePiecesFrom = 3, nLastTimePiecesTo = 64;
uint8_t nLastTimeWhitePiecesFrom = 2, nLastTimeWhitePiecesTo = 63;
uint8_t nLastTimeBlackPiecesFrom = 1, nLastTimeBlackPiecesTo = 63;
uint8_t nLastTimeFiguresFrom = 2, nLastTimeFiguresTo = 64;
uint8_t nLastTimeWhiteFiguresFrom = 1, nLastTimeWhiteFiguresTo = 63;
uint8_t nLastTimeBlackFiguresFrom = 1, nLastTimeBlackFiguresTo = 63;
uint8_t nLastTimeMajorFiguresFrom = 0, nLastTimeMajorFiguresTo = 62;
uint8_t nLastTimeWhiteMajorFiguresFrom = 0, nLastTimeWhiteMajorFiguresTo = 62;
uint8_t nLastTimeBlackMajorFiguresFrom = 0, nLastTimeBlackMajorFiguresTo = 62;
uint8_t nLastTimePawnsFrom = 0, nLastTimePawnsTo = 62;
uint8_t nLastTimeWhitePawnsFrom = 0, nLastTimeWhitePawnsTo = 62;
uint8_t nLastTimeBlackPawnsFrom = 0, nLastTimeBlackPawnsTo = 62;
bool bLastTimeBlackKingOnEdgeOnly = false;
bool bLastTimeUnsolvedProblemsOnly = false;
std::string sLastSearchByFENCode;
std::set<std::wstring> g_setLastTimeTags;
bool bLastTimeWithForcedSafeModeOnly = false;

TSearchInfo searchInfo;
void (*g_pSearchCompleteCallback)() = nullptr;
void (*g_pfnSearchProgress)(double, uint32_t) = nullptr;
void (*g_pfnForgetMovesTakenBack)(int) = nullptr;

namespace {

// The twelve remembered count ranges beside the criteria fields they fill.
struct TRememberedRange {
    // Each row ties a pair of remembered globals to the matching pair of criteria fields, so that
    // one table serves both directions: resetting the globals and filling a record. A range
    // without a row here would be neither reset nor passed on.
    uint8_t *from, *to;
    uint8_t TSearchCriteria::*criteriaFrom;
    uint8_t TSearchCriteria::*criteriaTo;
};
using C = TSearchCriteria;
const TRememberedRange kRememberedRanges[] = {
    {&nLastTimePiecesFrom, &nLastTimePiecesTo, &C::nPiecesFrom, &C::nPiecesTo},
    {&nLastTimeFiguresFrom, &nLastTimeFiguresTo, &C::nFiguresFrom, &C::nFiguresTo},
    {&nLastTimeWhitePiecesFrom, &nLastTimeWhitePiecesTo, &C::nWhitePiecesFrom, &C::nWhitePiecesTo},
    {&nLastTimeBlackPiecesFrom, &nLastTimeBlackPiecesTo, &C::nBlackPiecesFrom, &C::nBlackPiecesTo},
    {&nLastTimeWhiteFiguresFrom, &nLastTimeWhiteFiguresTo, &C::nWhiteFiguresFrom, &C::nWhiteFiguresTo},
    {&nLastTimeBlackFiguresFrom, &nLastTimeBlackFiguresTo, &C::nBlackFiguresFrom, &C::nBlackFiguresTo},
    {&nLastTimeMajorFiguresFrom, &nLastTimeMajorFiguresTo, &C::nMajorFiguresFrom, &C::nMajorFiguresTo},
    {&nLastTimeWhiteMajorFiguresFrom, &nLastTimeWhiteMajorFiguresTo, &C::nWhiteMajorFiguresFrom,
     &C::nWhiteMajorFiguresTo},
    {&nLastTimeBlackMajorFiguresFrom, &nLastTimeBlackMajorFiguresTo, &C::nBlackMajorFiguresFrom,
     &C::nBlackMajorFiguresTo},
    {&nLastTimePawnsFrom, &nLastTimePawnsTo, &C::nPawnsFrom, &C::nPawnsTo},
    {&nLastTimeWhitePawnsFrom, &nLastTimeWhitePawnsTo, &C::nWhitePawnsFrom, &C::nWhitePawnsTo},
    {&nLastTimeBlackPawnsFrom, &nLastTimeBlackPawnsTo, &C::nBlackPawnsFrom, &C::nBlackPawnsTo},
};

}  // namespace

void ResetSearchDlgVariables()
{
    // The defaults come from the member initialisers of TSearchCriteria. The globals' own start
    // values repeat those numbers, so a changed default has to be changed in both places, or a
    // reset would give other values than a fresh start.
    const TSearchCriteria defaults;
    sLastSearchString.clear();
    sLastSearchByFENCode.clear();
    bLastTimeCaseSensitiveChecked = bLastTimeRegexpChecked = false;
    bLastTimeBlackKingOnEdgeOnly = bLastTimeUnsolvedProblemsOnly = bLastTimeWithForcedSafeModeOnly = false;
    nLastTimeMateFrom = defaults.nMateFrom, nLastTimeMateTo = defaults.nMateTo;
    for (const TRememberedRange& r : kRememberedRanges) {
        *r.from = defaults.*r.criteriaFrom;
        *r.to = defaults.*r.criteriaTo;
    }
}

TSearchCriteria TSearchCriteria::FromRemembered()
{
    // The heuristic fields, bIncludingRelaxed and bSimilarPositions have no remembered global and
    // keep their initialisers here. A caller that wants them sets them on the returned record.
    TSearchCriteria c;
    c.sSearchText = sLastSearchString;
    c.bCaseSensitive = bLastTimeCaseSensitiveChecked;
    c.bRegexp = bLastTimeRegexpChecked;
    c.nMateFrom = nLastTimeMateFrom, c.nMateTo = nLastTimeMateTo;
    for (const TRememberedRange& r : kRememberedRanges) {
        c.*r.criteriaFrom = *r.from;
        c.*r.criteriaTo = *r.to;
    }
    c.bBlackKingOnEdgeOnly = bLastTimeBlackKingOnEdgeOnly;
    c.bUnsolvedOnly = bLastTimeUnsolvedProblemsOnly;
    c.sFENCode = sLastSearchByFENCode;
    c.setTags = g_setLastTimeTags;
    c.bForcedSafeModeOnly = bLastTimeWithForcedSafeModeOnly;
    return c;
}

void TSearchInfo::Clear()
{
    m_setProblemIds.clear();
    // Clearing the set invalidates an iterator to any of its elements, so the current position
    // moves to end() at once.
    m_itCurrent = m_setProblemIds.end();
    m_nSimilarState = 0;
    m_sError.clear();
}

void SearchProblemsCallback(double fraction, uint32_t found)
{
    // The pointer is read once into a local, so the test and the call use the same receiver.
    if (auto* receiver = g_pfnSearchProgress) receiver(fraction, found);
}

// Counts squares per rank and in total while copying. For "7k888888K7" the 7 and the k fill the
// first rank, each 8 fills one more, and K7 fills the last, which gives "7k/8/8/8/8/8/8/K7". A
// text that already has slashes yields "", since '/' is neither a digit from 1 to 8 nor a piece
// letter.
std::string TryCreateFENAddingSlashes(const std::string& text)
{
    if (text.empty()) return "";
    int total = 0, rank = 0;
    std::string placement;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        int squares;
        if (c >= '1' && c <= '8') {
            squares = c - '0';
        } else if (std::string("KQRBNPkqrbnp").find(c) != std::string::npos) {
            squares = 1;
        } else {
            return "";
        }
        total += squares;
        rank += squares;
        // A digit may not run over the end of a rank: "54" makes 9 squares and is refused. The
        // total catches characters that follow a complete board.
        if (total > 64 || rank > 8) return "";
        placement += c;
        // No slash goes after the last character, and the rank then keeps its 8, which the final
        // test relies on.
        if (rank == 8 && i + 1 < text.size()) {
            placement += '/';
            rank = 0;
        }
    }
    return total == 64 && rank == 8 ? placement : "";
}

std::wstring TrimIfValidFEN(const std::wstring& text)
{
    // Text with no blank at either end returns before any conversion. Blanks around text that is
    // not a FEN code are kept, because TextMatches looks for the search text with its blanks
    // included.
    if (text.empty() || (text.front() != L' ' && text.back() != L' ')) return text;
    const std::wstring trimmed = Trim(text, L' ');
    return TChessboard::IsValidYACPDBCode(wstring2string(trimmed)) ? trimmed : text;
}

namespace {

// A search text that does not compile as a regular expression; its text says what is wrong.
struct TIllegalPattern : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const wchar_t* PickText(const wchar_t* polish, const wchar_t* english, const wchar_t* ukrainian)
{
    return g_lCurrentLanguage == 0 ? polish : g_lCurrentLanguage == 2 ? ukrainian : english;
}

std::wstring Upper(std::wstring text)
{
    // Works one wchar_t at a time by the rules of the current C locale, so the length never
    // changes. For a comparison that ignores case, both the search text and the description must
    // go through it.
    for (wchar_t& c : text) c = (wchar_t)std::towupper((wint_t)c);
    return text;
}

// One count range with its description line.
struct TRange {
    // The widest values are the bounds at which a range excludes nothing. Describe leaves such a
    // range out, and Accepts uses them to decide whether it has to count the men at all.
    uint8_t from, to, widestFrom, widestTo;
    const wchar_t* line;
};

// The twelve counts of a position, in the order of the ranges.
std::array<unsigned, 12> CountMen(const TChessboard& board)
{
    // Only totals and White's share are counted; Black's numbers follow by subtraction. With White
    // K, Q, P and Black K, P there are 3 figures and 2 pawns, 2 and 1 of them white, so Black has
    // 3 - 2 + 2 - 1 = 2 pieces.
    unsigned figures = 0, pawns = 0, whiteFigures = 0, whitePawns = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned char code = board.m_arBoard[sq];
        if (code == 0) continue;
        const bool pawn = (code & PT_PAWN) != 0, white = (code & WHITE) != 0;
        pawns += pawn;
        figures += !pawn;
        whitePawns += pawn && white;
        whiteFigures += !pawn && white;
    }
    // Queens and rooks come from the board's own piece counters, not from the squares walked
    // above, so these three counts are only as current as m_arPieceCount.
    const auto& n = board.m_arPieceCount;
    const unsigned whiteMajor = n[TChessboard::PC_WQ] + n[TChessboard::PC_WR];
    const unsigned blackMajor = n[TChessboard::PC_BQ] + n[TChessboard::PC_BR];
    // Accepts compares these values with m_arRanges by index, so the order here and the order of
    // the table in Run must change together.
    return {figures + pawns,
            figures,
            whiteFigures + whitePawns,
            figures - whiteFigures + pawns - whitePawns,
            whiteFigures,
            figures - whiteFigures,
            whiteMajor + blackMajor,
            whiteMajor,
            blackMajor,
            pawns,
            whitePawns,
            pawns - whitePawns};
}

// The search of one call, with its working data.
class TProblemSearch {
public:
    // Only a reference to the criteria is kept, so the record has to outlive the search object.
    explicit TProblemSearch(const TSearchCriteria& c) : m_c(c) {}

    void Run();

private:
    void ClassifyText();
    void Describe();
    bool Accepts(int id, TProblem& problem, unsigned tolerance, std::string& logText);
    bool TextMatches(const TChessboard& board, const TProblem& problem, unsigned tolerance) const;
    bool AnalyseHeuristics(int id, TProblem& problem, std::string& logText);

    const TSearchCriteria& m_c;
    std::string m_sWorking;
    // The number of men in a FEN search text; it sets how many differences the second pass
    // tolerates.
    unsigned m_nLetters = 0;
    bool m_bFEN = false;
    bool m_bId = false;
    // Meaningful only while m_bId is true.
    std::array<unsigned char, 64> m_arIdBoard{};
    std::wstring m_sUpper;
    // Stays null unless a regular expression was asked for; TextMatches takes null to mean a plain
    // text search.
    std::unique_ptr<RE2> m_pRegex;
    std::vector<std::wstring> m_vecLines;
    std::set<int32_t> m_setMatches;
    uint32_t m_nVisited = 0;
    std::array<TRange, 12> m_arRanges{};
};

// Decides once, before the first problem, how the search text will be compared. A text can qualify
// in several ways, and TextMatches then takes the first that fits: placement, position id, regular
// expression, plain text.
void TProblemSearch::ClassifyText()
{
    m_sWorking = wstring2string(m_c.sSearchText);
    if (TChessboard::IsValidYACPDBCode(m_sWorking)) {
        m_sWorking = Trim(m_sWorking);
        // Keeps the part before the first blank, because TextMatches compares it with
        // GetFENCode(true). Without a blank, find returns npos and substr keeps the whole text.
        m_sWorking = m_sWorking.substr(0, m_sWorking.find(' '));
        m_bFEN = true;
    } else if (std::string slashed = TryCreateFENAddingSlashes(Trim(m_sWorking)); !slashed.empty()) {
        m_sWorking = slashed;
        m_bFEN = true;
    }
    // Digits and slashes do not count, so the sum is the number of men in the placement.
    if (m_bFEN)
        for (const char ch : m_sWorking) m_nLetters += std::isalpha((unsigned char)ch) != 0;
    // An exception from the id parser only means that the text is no id. It is caught here because
    // it would otherwise reach SearchProblem and end the whole search.
    try {
        TChessboardId id;
        if (id.FromString6(m_sWorking.c_str())) {
            m_arIdBoard = id.GetBoard();
            m_bId = true;
        }
    } catch (...) {
        m_bId = false;
    }
    if (!m_c.bCaseSensitive) m_sUpper = Upper(m_c.sSearchText);
    // The pattern is compiled even when the text is also a placement or an id, so one that does
    // not compile fails the search in any case.
    if (m_c.bRegexp) {
        // The matcher takes time linear in the description whatever the pattern, so that no
        // pattern can hang the search (a backtracking matcher takes exponential time on
        // "(a+)+b"); it folds the case of every letter, not only of ASCII ones.
        RE2::Options options;
        // A pattern error is reported through ok() and error(), so RE2 need not write it to its
        // own log as well.
        options.set_log_errors(false);
        options.set_case_sensitive(m_c.bCaseSensitive);
        m_pRegex = std::make_unique<RE2>(wstring2string(m_c.sSearchText), options);
        if (!m_pRegex->ok()) throw TIllegalPattern(m_pRegex->error());
    }
}

void TProblemSearch::Describe()
{
    const TSearchCriteria& c = m_c;
    if (!c.sSearchText.empty())
        m_vecLines.push_back(PickText(L"Poszukiwanie wg FEN lub z opisem zawierającym: ",
                                      L"Search for problems by FEN or with description containing: ",
                                      L"Пошук проблем за FEN або з описом, що містить: ") +
                             c.sSearchText);
    if (!c.setTags.empty())
        m_vecLines.push_back(PickText(L"Poszukiwanie problemów oznaczonych tagiem/etykietą: ",
                                      L"Search for problems tagged/labelled with: ",
                                      L"Пошук проблем, позначених тегами/мітками: ") +
                             ToWString(c.setTags, L","));
    if (!c.sFENCode.empty())
        m_vecLines.push_back(PickText(L"Poszukiwanie wg kodu FEN: ", L"Search by FEN code: ",
                                      L"Пошук за кодом ФЕН: ") +
                             string2wstring(c.sFENCode));
    // These bounds repeat the defaults of TSearchCriteria. Accepts tests the move range even when
    // no line is written, so a problem with a stipulation of 0 moves is refused by the default
    // range too.
    if (c.nMateFrom != 1 || c.nMateTo != 300)
        m_vecLines.push_back(PickText(L"Poszukiwanie wg warunku ilości posunięć: od #",
                                      L"Search by stipulation (num.of moves) : from #",
                                      L"Пошук за умовою (num.of ходів) : від #") +
                             ToWString(c.nMateFrom) + L" to #" + ToWString(c.nMateTo));
    if (c.bBlackKingOnEdgeOnly)
        m_vecLines.push_back(PickText(L"Tylko gdy czarny król na bandzie",
                                      L"Search positions when black king on edge only",
                                      L"Пошук позицій, коли чорний король знаходиться тільки на краю шахівниці"));
    if (c.bUnsolvedOnly)
        m_vecLines.push_back(L"Search for unsolved problems only (solved problems are marked with book(s) "
                             L"sign in the left bottom corner)");
    for (const TRange& r : m_arRanges)
        if (r.from != r.widestFrom || r.to != r.widestTo)
            m_vecLines.push_back(std::wstring(r.line) + ToWString(r.from) + L" to " + ToWString(r.to));
    if (c.nHeuristic) {
        std::wstring line = L"Search by the following heuristics:";
        for (int bit = 0; bit < 32; ++bit)
            if (c.nHeuristic & (1u << bit))
                line += L" " + string2wstring(TChessboard::SingleHeuristicToString(1u << bit, nullptr));
        m_vecLines.push_back(line);
    }
    if (c.bForcedSafeModeOnly) m_vecLines.push_back(L"Search positions with forced SafeMode only");
}

bool TProblemSearch::TextMatches(const TChessboard& board, const TProblem& problem, unsigned tolerance) const
{
    if (m_bFEN) {
        const std::string placement = board.GetFENCode(true);
        // The first pass comes with tolerance 0 and accepts only the identical placement. When
        // only similar positions are wanted it accepts nothing, which leaves the work to the
        // second pass.
        if (tolerance == 0) return !m_c.bSimilarPositions && placement == m_sWorking;
        if (board.GetNumOfDifferencesVsFENCode(m_sWorking.c_str(), true) > tolerance) return false;
        // In the tolerant pass a search for similar positions drops the identical placement, which
        // has 0 differences and would otherwise pass.
        return !m_c.bSimilarPositions || placement != m_sWorking;
    }
    if (m_bId) return std::equal(m_arIdBoard.begin(), m_arIdBoard.end(), board.m_arBoard);
    const std::wstring& description = problem.m_wstrDescription;
    // The description goes through the same conversion as the pattern, so both are in the same
    // encoding. PartialMatch accepts a match anywhere in the text.
    if (m_pRegex) return RE2::PartialMatch(wstring2string(description), *m_pRegex);
    if (m_c.bCaseSensitive) return description.find(m_c.sSearchText) != std::wstring::npos;
    return Upper(description).find(m_sUpper) != std::wstring::npos;
}

bool TProblemSearch::Accepts(int id, TProblem& problem, unsigned tolerance, std::string& logText)
{
    const TSearchCriteria& c = m_c;
    TChessboard* board = problem.GetChessboard();
    if (!board) return false;
    // When the problem hands out the shared lazily filled board, its king information is filled in
    // before the tests below use the black king's square.
    if (board == g_pChessboardForLazyBoardCreation) board->FillKingInfo<false, true>(true);
    if (!c.sSearchText.empty() && !TextMatches(*board, problem, tolerance)) return false;
    for (const std::wstring& tag : c.setTags)
        if (!problem.m_setKeywords.count(tag)) return false;
    if (!c.sFENCode.empty() && board->GetFENCode(true) != c.sFENCode) return false;
    // Half-moves are rounded up to full moves: 3 half-moves give (3 + 1) / 2 = 2, a mate in two.
    const int moves = (problem.m_nHalfMoves + 1) / 2;
    if (moves < c.nMateFrom || moves > c.nMateTo) return false;
    // The mask keeps the table index within 0 to 63 whatever the king square holds.
    if (c.bBlackKingOnEdgeOnly && g_arDistFromEdge64[board->BlackKingSquare() & 63] != 0) return false;
    // A problem counts as unsolved only if the solved flag is clear and no solution is stored.
    if (c.bUnsolvedOnly && (problem.m_bSolutionFound || !problem.m_solutions.empty())) return false;
    bool widest = true;
    // The men are counted only if at least one range is narrower than its widest form. The
    // comparison is not a test for equality, so a range wider than that also excludes nothing.
    for (const TRange& r : m_arRanges) widest = widest && r.from <= r.widestFrom && r.to >= r.widestTo;
    if (!widest) {
        const std::array<unsigned, 12> counts = CountMen(*board);
        for (size_t i = 0; i < counts.size(); ++i)
            if (counts[i] < m_arRanges[i].from || counts[i] > m_arRanges[i].to) return false;
    }
    if (c.nHeuristic || c.bForcedSafeModeOnly) return AnalyseHeuristics(id, problem, logText);
    return true;
}

// Whether a set-up's result is the heuristic searched for.
bool HeuristicMatches(const TSearchCriteria& c, uint32_t word, signed char ffm, signed char kingMode)
{
    if (!(c.nHeuristic & word)) return false;
    // The mode is compared only when the criterion is exactly this one bit. With any other
    // criterion a shared bit is enough.
    if (c.nHeuristic == TChessboard::SH_FINDFORCEDMATE && ffm != c.cFFMMode) return false;
    if (c.nHeuristic == TChessboard::SH_KEEPKINGONTHEEDGE && kingMode != c.cKingMoveMode) return false;
    return true;
}

bool TProblemSearch::AnalyseHeuristics(int id, TProblem& problem, std::string& logText)
{
    const TSearchCriteria& c = m_c;
    // The id is written and the file closed before the analysis starts, so the last line names the
    // problem being analysed even if the program ends during it.
    if (FILE* log = std::fopen(kSearchHeuristicsLog, "a")) {
        std::fprintf(log, "%d\n", id);
        std::fclose(log);
    }
    // Reports at counts of 11, 21 and so on, and only if that entry got as far as the analysis.
    // The map cannot be empty here, since this problem comes from it, so the division is defined.
    if (m_nVisited % 10 == 1)
        SearchProblemsCallback((double)m_nVisited / (double)problemsToSolve.m_mapProblems.size(),
                               (uint32_t)m_setMatches.size());
    const bool current = GetCurrentProblem() == &problem;
    signed char ffm = 0, kingMode = 0;
    // Clearing the registers is requested only when no heuristic is searched for, in which case no
    // relaxation steps follow, and only for a problem other than the current one.
    const auto [setUpWord, safeMode] = FindDefaultHeuristics(id, ffm, kingMode, !current && c.nHeuristic == 0);
    if (c.bForcedSafeModeOnly && !safeMode) return false;
    TChessboard& board = *problem.GetChessboard();
    uint32_t word = setUpWord;
    auto describe = [&] { return TChessboard::GetHeuristicsDesc(&board, true); };
    // The preliminary step may change the board's word, so it is read again before the first
    // comparison. The log text starts with this state, and each relaxation adds a line below it.
    if (c.bIncludingRelaxed) {
        if (board.PrepareWordForPreliminaryFFM()) word = board.m_nSpecialHeuristics;
        logText = "\t" + describe();
    }
    // With no heuristic to look for, the SafeMode test above was the only condition left, and it
    // has been met.
    if (c.nHeuristic == 0) return true;
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    // Both start times are set before the first relaxation step, since a step can depend on time.
    problem.m_nStartTimeMs = now;
    problem.m_nPassStartTimeMs = now;
    // The relaxation steps after the set-up, each appended to the log text.
    auto relax = [&](uint32_t& relaxed) {
        const uint64_t step = TryRelaxSpecialHeuristics(id, ffm);
        // The cast drops bit 32, the time-dependent mark. A result of 0x100000008 gives the word 8
        // and the note in the log; a word of 0 means that no step is left.
        relaxed = (uint32_t)step;
        if (!relaxed) return false;
        logText += "\n\t" + describe();
        if (step >> 32) logText += "* (time-dependent relaxation)";
        return true;
    };
    bool matched = HeuristicMatches(c, word, ffm, kingMode);
    if (!matched) {
        if (!c.bIncludingRelaxed) return false;
        while (!matched) {
            if (!relax(word)) return false;
            const TThreadInfo& info = board.GetThreadInfo();
            // A relaxation step hands back only the forced-mate mode, so the king mode is worked
            // out again here. It counts only while the relaxed word still holds the edge bit: 1
            // for strict, 2 for almost strict, otherwise 0.
            kingMode = (word & TChessboard::SH_KEEPKINGONTHEEDGE) && info.m_bKeepKingOnEdgeStrict
                           ? (signed char)(1 + info.m_bKeepKingOnEdgeAlmostStrict)
                           : 0;
            matched = HeuristicMatches(c, word, ffm, kingMode);
        }
    }
    // The match is already certain; the remaining steps run only to complete the log text. The
    // body is empty because relax does the work in the condition.
    if (c.bIncludingRelaxed)
        for (uint32_t more = 1; relax(more);) {
        }
    problem.m_tempRegister.clear(0);
    if (g_globalRegisters) g_globalRegisters->clear(false, 0);
    return true;
}

void TProblemSearch::Run()
{
    const TSearchCriteria& c = m_c;
    // The rows stand in the order of CountMen's result, and their widest bounds equal the defaults
    // of TSearchCriteria, so an untouched range is neither described nor counted.
    m_arRanges = {{{c.nPiecesFrom, c.nPiecesTo, 3, 64, L"Search by num.of pieces on board: from "},
                   {c.nFiguresFrom, c.nFiguresTo, 2, 64, L"Search by num.of figures on board: from "},
                   {c.nWhitePiecesFrom, c.nWhitePiecesTo, 2, 63, L"Search by num.of white pieces on board: from "},
                   {c.nBlackPiecesFrom, c.nBlackPiecesTo, 1, 63, L"Search by num.of black pieces on board: from "},
                   {c.nWhiteFiguresFrom, c.nWhiteFiguresTo, 1, 63, L"Search by num.of white figures on board: from "},
                   {c.nBlackFiguresFrom, c.nBlackFiguresTo, 1, 63, L"Search by num.of black figures on board: from "},
                   {c.nMajorFiguresFrom, c.nMajorFiguresTo, 0, 62, L"Search by num.of major figures on board: from "},
                   {c.nWhiteMajorFiguresFrom, c.nWhiteMajorFiguresTo, 0, 62,
                    L"Search by num.of white major figures on board: from "},
                   {c.nBlackMajorFiguresFrom, c.nBlackMajorFiguresTo, 0, 62,
                    L"Search by num.of black major figures on board: from "},
                   {c.nPawnsFrom, c.nPawnsTo, 0, 62, L"Search by num.of pawns on board: from "},
                   {c.nWhitePawnsFrom, c.nWhitePawnsTo, 0, 62, L"Search by num.of white pawns on board: from "},
                   {c.nBlackPawnsFrom, c.nBlackPawnsTo, 0, 62, L"Search by num.of black pawns on board: from "}}};
    // The log is emptied before the text is read, so that a search whose pattern does not
    // compile leaves no ids of an earlier search in it.
    std::unique_ptr<FILE, int (*)(FILE*)> log(std::fopen(kSearchProblemsLog, "w"), [](FILE* f) {
        return f ? std::fclose(f) : 0;
    });
    ClassifyText();
    if (c.bSimilarPositions)
        m_vecLines.push_back(PickText(L"Tylko podobne pozycje", L"Similar positions only", L"Тільки схожі позиції"));
    // One difference is always allowed, and one more for every five men: 4 men give 4 / 5 + 1 = 1,
    // 12 men give 12 / 5 + 1 = 3.
    const unsigned secondTolerance = m_nLetters / 5 + 1;

    bool fromTolerancePass = false;
    for (unsigned pass = 0; pass < 2; ++pass) {
        const unsigned tolerance = pass == 0 ? 0 : secondTolerance;
        bool describing = pass == 0;
        for (auto& [id, problem] : problemsToSolve.m_mapProblems) {
            // This id, the largest int value, ends the pass before the entry is counted, described
            // or matched.
            if (id == 0x7FFFFFFF) break;
            // The first entry is taken up twice: the first time only writes the description
            // lines. A search stopped before it took up that entry skips it like any other,
            // description included.
            ++m_nVisited;
            if (describing && g_bSearchProblemsPending) {
                Describe();
                ++m_nVisited;
            }
            describing = false;
            // After a stop the loop runs on without testing anything, so the matches found so far
            // are kept and still published below.
            if (!g_bSearchProblemsPending || !problem) continue;
            std::string logText;
            if (!Accepts(id, *problem, tolerance, logText)) continue;
            if (log) {
                std::fprintf(log.get(), "%d\n", id);
                if (!logText.empty()) std::fprintf(log.get(), "%s\n", logText.c_str());
                // Flushed after each match, so the file can be followed while the search runs.
                std::fflush(log.get());
            }
            m_setMatches.insert(id);
        }
        // The tolerant pass runs only for a placement that the first pass did not find, and never
        // for a heuristic search.
        if (pass == 1 || !m_setMatches.empty() || !m_bFEN || c.nHeuristic) break;
        fromTolerancePass = true;
    }
    fromTolerancePass = fromTolerancePass && !m_setMatches.empty();
    // The matches are moved first, and begin() is then taken from the set in searchInfo. Nothing
    // is published before this point, so an exception earlier in Run leaves no partial result.
    searchInfo.m_setProblemIds = std::move(m_setMatches);
    searchInfo.m_vecCriteria = std::move(m_vecLines);
    searchInfo.m_itCurrent = searchInfo.m_setProblemIds.begin();
    searchInfo.m_nIndex = 0;
    // The state is otherwise still 0 from the Clear in SearchProblem.
    if (fromTolerancePass) searchInfo.m_nSimilarState = 1;
}

// The SafeMode option for the length of a search, and the completion report at its end.
struct TSearchScope {
    // The old option value is saved in the initialiser list, before the body overwrites it.
    explicit TSearchScope(bool forceSafeMode) : m_bRestore(forceSafeMode), m_bSaved(g_bOptionAddRepPosToRegister)
    {
        if (forceSafeMode) g_bOptionAddRepPosToRegister = true;
    }
    ~TSearchScope()
    {
        if (IsGuiThread()) {
            if (g_pfnUpdateMenuVisibility) g_pfnUpdateMenuVisibility();
        }
        // The option is restored before the callback, so the receiver already sees the user's own
        // setting.
        if (m_bRestore) g_bOptionAddRepPosToRegister = m_bSaved;
        if (auto* done = g_pSearchCompleteCallback) done();
    }
    bool m_bRestore, m_bSaved;
};

}  // namespace

void SearchProblem(const TSearchCriteria& criteria)
{
    // Declared outside the try block, so its destructor runs after the handlers too. The
    // completion callback therefore finds m_sError set and comes after the message box.
    TSearchScope scope(criteria.bForcedSafeModeOnly);
    // AnalyseHeuristics only appends to this log, so it is emptied once for each search.
    if (FILE* f = std::fopen(kSearchHeuristicsLog, "w")) std::fclose(f);
    searchInfo.Clear();
    try {
        TProblemSearch(criteria).Run();
    } catch (const TIllegalPattern& pattern) {
        // The result says what was wrong with the pattern, where an empty result would tell of
        // problems that do not match it. That text is the one message of this failure: the
        // caller shows it once the search has ended. The general "An error occurred during
        // search." here, with no error left in the result, would be followed by the caller's
        // report of an empty result: the none-found message listing the criteria lines that a
        // failed search keeps from the search before it, a report of a search that never ran
        // and of criteria the user did not give this time.
        searchInfo.Clear();
        searchInfo.m_sError = std::wstring(LangErrInvalidRegExp()) + string2wstring(pattern.what());
    } catch (...) {
        searchInfo.Clear();
        MessageBoxWxW(hMainWindow, L"An error occurred during search.", LangInformationCaption(), 64);
    }
}

std::pair<unsigned int, bool> FindDefaultHeuristics(long problemId, signed char& ffmWithOtherHeuristics,
                                                   signed char& dontLetKingMoveMode, bool clearRegisters)
{
    auto it = problemsToSolve.m_mapProblems.find((int)problemId);
    // The out parameters are left untouched on this path, so a caller has to give them values
    // beforehand.
    if (it == problemsToSolve.m_mapProblems.end() || !it->second) return {0, false};
    if (g_pfnForgetMovesTakenBack) g_pfnForgetMovesTakenBack((int)problemId);
    TChessboard& board = *it->second->GetChessboard();
    const std::pair<uint32_t, bool> found = board.FindDefaultHeuristics<true>(clearRegisters);
    const TThreadInfo& info = board.GetThreadInfo();
    ffmWithOtherHeuristics = info.m_cFFMOtherHeuristics;
    // 0 means no strict edge rule, 1 the strict one and 2 the almost strict one, the same
    // numbering as cKingMoveMode.
    dontLetKingMoveMode = info.m_bKeepKingOnEdgeStrict ? (signed char)(1 + info.m_bKeepKingOnEdgeAlmostStrict) : 0;
    return found;
}

uint64_t TryRelaxSpecialHeuristics(long problemId, signed char& ffmWithOtherHeuristics)
{
    auto it = problemsToSolve.m_mapProblems.find((int)problemId);
    if (it == problemsToSolve.m_mapProblems.end() || !it->second) return 0;
    TChessboard& board = *it->second->GetChessboard();
    // The byte tells only whether a step was taken and of what kind; the relaxed word is read from
    // the board afterwards. A step of 0x81 sets bit 32 in the result, 0x01 does not.
    const unsigned char step = board.TryRelaxSpecialHeuristics();
    if (!step) return 0;
    ffmWithOtherHeuristics = board.GetThreadInfo().m_cFFMOtherHeuristics;
    // Bit 7 of the step marks a time-dependent relaxation.
    return board.m_nSpecialHeuristics | ((step & 0x80) ? (uint64_t)1 << 32 : 0);
}
