#pragma once
// The problem search of the open problem file: the criteria remembered between searches, the
// result of the last search (searchInfo), the engine SearchProblem that matches every problem
// against the criteria, and the analysis by the automatic heuristic set-up that a search for a
// heuristic runs on each problem that passed every other test.

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Remembered criteria (GUI thread only); the defaults are the values at start and the values an
// empty dialog field stands for.
extern std::wstring sLastSearchString;
extern bool bLastTimeCaseSensitiveChecked;
extern bool bLastTimeRegexpChecked;
extern int16_t nLastTimeMateFrom, nLastTimeMateTo;
extern uint8_t nLastTimePiecesFrom, nLastTimePiecesTo;
extern uint8_t nLastTimeWhitePiecesFrom, nLastTimeWhitePiecesTo;
extern uint8_t nLastTimeBlackPiecesFrom, nLastTimeBlackPiecesTo;
extern uint8_t nLastTimeFiguresFrom, nLastTimeFiguresTo;
extern uint8_t nLastTimeWhiteFiguresFrom, nLastTimeWhiteFiguresTo;
extern uint8_t nLastTimeBlackFiguresFrom, nLastTimeBlackFiguresTo;
extern uint8_t nLastTimeMajorFiguresFrom, nLastTimeMajorFiguresTo;
extern uint8_t nLastTimeWhiteMajorFiguresFrom, nLastTimeWhiteMajorFiguresTo;
extern uint8_t nLastTimeBlackMajorFiguresFrom, nLastTimeBlackMajorFiguresTo;
extern uint8_t nLastTimePawnsFrom, nLastTimePawnsTo;
extern uint8_t nLastTimeWhitePawnsFrom, nLastTimeWhitePawnsTo;
extern uint8_t nLastTimeBlackPawnsFrom, nLastTimeBlackPawnsTo;
extern bool bLastTimeBlackKingOnEdgeOnly;
extern bool bLastTimeUnsolvedProblemsOnly;
extern std::string sLastSearchByFENCode;
extern std::set<std::wstring> g_setLastTimeTags;
extern bool bLastTimeWithForcedSafeModeOnly;

// Every remembered criterion back to its default; the remembered tags stay.
void ResetSearchDlgVariables();

// What one search looks for. The twelve count ranges are closed ranges counted on the problem's
// own position; pieces are all men, figures all men but pawns, major figures queens and rooks.
// The members are the search's parameters in their order, in one record instead of forty
// arguments; the flag every caller passed as false and nothing read is left out.
struct TSearchCriteria {
    std::wstring sSearchText;  // a FEN placement, a position id or a text of the descriptions
    bool bCaseSensitive = false;
    bool bRegexp = false;
    int16_t nMateFrom = 1, nMateTo = 300;  // the stipulation in moves
    uint8_t nPiecesFrom = 3, nPiecesTo = 64;
    uint8_t nFiguresFrom = 2, nFiguresTo = 64;
    uint8_t nWhitePiecesFrom = 2, nWhitePiecesTo = 63;
    uint8_t nBlackPiecesFrom = 1, nBlackPiecesTo = 63;
    uint8_t nWhiteFiguresFrom = 1, nWhiteFiguresTo = 63;
    uint8_t nBlackFiguresFrom = 1, nBlackFiguresTo = 63;
    uint8_t nMajorFiguresFrom = 0, nMajorFiguresTo = 62;
    uint8_t nWhiteMajorFiguresFrom = 0, nWhiteMajorFiguresTo = 62;
    uint8_t nBlackMajorFiguresFrom = 0, nBlackMajorFiguresTo = 62;
    uint8_t nPawnsFrom = 0, nPawnsTo = 62;
    uint8_t nWhitePawnsFrom = 0, nWhitePawnsTo = 62;
    uint8_t nBlackPawnsFrom = 0, nBlackPawnsTo = 62;
    bool bBlackKingOnEdgeOnly = false;
    bool bUnsolvedOnly = false;
    std::string sFENCode;           // exact placement; empty: no criterion
    std::set<std::wstring> setTags;  // every one must be carried
    uint32_t nHeuristic = 0;        // the one heuristic bit searched for; 0: none
    signed char cFFMMode = 0;       // with the forced-mate bit: 0 without, 1 with, -1 partially with others
    signed char cKingMoveMode = 0;  // with the edge bit: 1 king may not move, 2 with exceptions
    bool bIncludingRelaxed = false;
    bool bForcedSafeModeOnly = false;
    bool bSimilarPositions = false;

    // The criteria remembered from the dialog (heuristic fields as given).
    static TSearchCriteria FromRemembered();
};

// The result of the last search.
struct TSearchInfo {
    std::set<int32_t> m_setProblemIds;
    std::set<int32_t>::iterator m_itCurrent = m_setProblemIds.end();
    std::vector<std::wstring> m_vecCriteria;  // one line per criterion the last search used
    uint64_t m_nIndex = 0;                    // position among the matches reached last
    uint8_t m_nSimilarState = 0;  // 0 exact, 1 only similar and not reported yet, 2 reported
    std::wstring m_sError;        // the last search failed with this text

    TSearchInfo() = default;
    TSearchInfo(const TSearchInfo&) = delete;
    TSearchInfo& operator=(const TSearchInfo&) = delete;
    // The matches, the similar state and the error go; the criteria lines and the index stay.
    void Clear();
};
extern TSearchInfo searchInfo;

// g_bSearchProblemsPending (solve.h) is set by the caller while a search runs; clearing it makes
// the engine skip every further problem.
// Called as the engine's very last step (also after a failure), or null.
extern void (*g_pSearchCompleteCallback)();
// The engine's progress report (fraction of the list, matches so far) and the completion
// report; the dialog installs the receivers, without one both do nothing.
extern void (*g_pfnSearchProgress)(double fraction, uint32_t found);
void SearchProblemsCallback(double fraction, uint32_t found);

// Log files of the search, in the working folder.
constexpr const char* kSearchProblemsLog = "SearchProblems.log";
constexpr const char* kSearchHeuristicsLog = "SearchHeuristics.log";

// Matches every problem of problemsToSolve against the criteria and leaves the result in
// searchInfo; lets no exception escape (a failure shows "An error occurred during search.",
// except a pattern that does not compile: it shows nothing and leaves its error in
// searchInfo.m_sError for the caller to show).
void SearchProblem(const TSearchCriteria& criteria);

// The automatic heuristic set-up on a problem of the open file: the word W and the SafeMode
// flag, {0, false} when the id holds no problem; the forced-mate and king-move modes come back
// in the two out parameters.
std::pair<unsigned int, bool> FindDefaultHeuristics(long problemId, signed char& ffmWithOtherHeuristics,
                                                   signed char& dontLetKingMoveMode, bool clearRegisters);
// Empties a problem's list of moves taken back (installed by the window, which keeps it).
extern void (*g_pfnForgetMovesTakenBack)(int problemId);
// One relaxation step on the problem's board: the relaxed word in the low 32 bits and bit 32 for a
// time-dependent step; 0 when no step is left, and then the forced-mate mode is left as it was.
uint64_t TryRelaxSpecialHeuristics(long problemId, signed char& ffmWithOtherHeuristics);

// The text trimmed of blanks when it begins or ends with one and the trimmed text is a valid
// FEN code; otherwise the text as it is.
std::wstring TrimIfValidFEN(const std::wstring& text);
// A placement written without "/" (eight squares a rank) with the slashes put in; "" otherwise.
std::string TryCreateFENAddingSlashes(const std::string& text);
