#pragma once
// TProblem: one chess problem: its position, stipulation and everything kept with it.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "chess/board/core/chessboard.h"
#include "chess/problems/variant.h"
#include "chess/registers/temporary/aggregated_register.h"
#include "chess/search/sea_snake/sea_snake_cache.h"
#include "chess/search/threads/additional_threads.h"
#include "chess/search/white_ordering/sort_indications.h"

class TProblems;
struct TSolutionAdditionalInfo;

// Where a running problem publishes each key move found, for the window's preview.
struct TSolutionSlot {
    std::atomic<unsigned char> m_nWriteIndex{0};
    std::atomic<unsigned char> m_nPublished{0};
    std::atomic<unsigned char> m_nFlag{0};
    unsigned char m_nReserved = 0;
    TMove m_arMoves[255];
};
static_assert(sizeof(TSolutionSlot) == 1024);
struct TSolutionSlots {
    TSolutionSlot m_arSlots[4];
    uint64_t m_nCounter = 0;
};
extern TSolutionSlots g_solutionSlots;

// Position after a key move registered as a zugzwang, with its squares.
using TZugzwangPositions = std::map<TMove, std::pair<TChessboard, TCustomSetOfSquares<23>>>;

// Problem kinds (m_nType).
enum : unsigned char { PROBLEM_MATE = 1, PROBLEM_SELFMATE = 2, PROBLEM_NO_STIPULATION = 4 };

// Option bits of m_nOptions, set by the keywords of a problem file's header and by the body.
enum : uint32_t {
    PO_NOMIRROR = 1u << 0,
    PO_ALLSOLUTIONS = 1u << 1,
    PO_HASANSWER = 1u << 2,
    PO_STOPONDUAL = 1u << 3,
    PO_STOPON3SOL = 1u << 4,
    PO_USEMAINVARIANTASSORTINDICATIONS = 1u << 5,
    PO_NOGLOBREG = 1u << 6,
    PO_SAFEMODE = 1u << 7,
    PO_MIRRORONLY = 1u << 8,
    PO_EXPECTEDSORTWHITEMOVES = 1u << 9,
    PO_EXPECTEDSORTWHITEMOVESONLY = 1u << 10,
    PO_GUICHECKBESTDEFENCE = 1u << 11,
    PO_GUICHECK = 1u << 12,
    PO_REQUIRESSYZYGY = 1u << 13,
    PO_ALLSOLUTIONSREQUIRESSYZYGY = 1u << 14,
    PO_STOPON4SOL = 1u << 15,
    PO_HYBRIDBRUTEFORCE = 1u << 16,
    PO_BRUTEFORCE = 1u << 17,
    PO_USEVARIANTSASSORTINDICATIONS = 1u << 18,
    PO_DONTRELAXHEURISTICS = 1u << 19,
    PO_DONTRUNPASSTWO = 1u << 20,
    // Its own bit: stopping after the fourth solution and using the predefined settings are
    // two different orders.
    PO_USEPREDEFINEDSETTINGS = 1u << 21,
};

// Bits of m_nSolutionMode.
enum ESolutionMode : unsigned char {
    SM_ONE_SOLUTION = 1,
    SM_ALL_SOLUTIONS = 2,
    SM_MULTITHREADED = 4,
    SM_KEEP = 8,
};

// The id under which a scratch problem stays in the collection; it is never written to a file.
constexpr int32_t RESERVED_PROBLEM_ID = 2147483647;

// Problems read from a file share this node until they are shown (lazy board creation).
extern TChessboard* g_pChessboardForLazyBoardCreation;
// The board the window shows; replaced by an atomic exchange.
extern std::atomic<TChessboard*> g_pCurrentChessboard;
// Counts the finished search threads of every problem.
extern std::recursive_mutex g_csIncThreadsCompleted;
extern std::recursive_mutex g_csSetHeuristicsWhenMateFound;
extern std::recursive_mutex g_csPartialSolutionFound;
// Every tag seen since the current problem file was opened. Readers and the board-text
// reader on any thread change it: go through the functions below, which hold g_csKeywords.
extern std::set<std::wstring> g_setKeywords;
extern std::recursive_mutex g_csKeywords;
void AddKeyword(const std::wstring& tag);
void RemoveKeyword(const std::wstring& tag);
void ClearKeywords();
bool IsKeyword(const std::wstring& tag);
std::set<std::wstring> GetKeywordsCopy();
// Number of set bits of every byte value.
extern unsigned char g_arBitCount[256];
extern bool g_bBitCountInitialized;
// Set while the search dialog looks through problem files: the temporary registers of the
// problems solved meanwhile get the smallest tables.
extern std::atomic<bool> g_bSearchProblemsPending;
// The collection read last and the count of successful reads.
extern TProblems* g_pProblemsToSolve;
extern std::atomic<uint64_t> g_idxOpenedFile;

// Debugging switches: the raw debug checker (on by default) and fast debugging (off by
// default); the white-ordering probe turns them around while it runs.
extern std::atomic<bool> g_bIsRawDebugCheckerActive;
extern std::atomic<bool> g_bFastDebugging;

// The heuristics in force when a mate was found: the heuristics word and parameters of the
// board, the heuristic settings of its thread record and those the problem keeps, with the
// position they were found on. A plain record, copied whole.
struct TSpecialHeuristicsBackup {
    unsigned char m_arBoard[64] = {};
    // 0 empty; +1 saved by an ordinary solve; -1 saved in a search from a position reached by
    // moves on the board.
    signed char m_cOrigin = 0;
    uint32_t m_nHeuristics = 0;
    uint32_t m_nHeuristicsParams = 0;
    uint8_t m_bEdgeStrict = 0;
    uint8_t m_bEdgeExceptions = 0;
    uint8_t m_bSurroundedStrict = 0;
    signed char m_cCornerDistance = 0;
    uint8_t m_nDLFUCount = 0;
    unsigned char m_arDLFUSquares[8] = {};
    unsigned char m_arDLFUOrigins[8] = {};
    uint8_t m_bDLFUInclPawns = 0;
    uint8_t m_bDLFUFromRoot = 0;
    unsigned char m_nKeyWhiteFigureSquare = 255;
    unsigned char m_nKeyLine = 255;
    uint16_t m_nKeyDiagonal = 65535;
    uint16_t m_shEdgeD = 0;
    uint16_t m_shEdgeM = 0;
    uint16_t m_shSaveQueenRookValue = 0;
    uint8_t m_bWhiteRookCaptured = 0;
    uint8_t m_nRelaxEdgeOnCaptures = 0;
    uint8_t m_bRelaxEdgeCountPawns = 0;
    uint8_t m_bRelaxEdgeOnAdvancedPawn = 0;
    uint8_t m_bRelaxExtEdgeOnly = 0;
    uint8_t m_bSkipDeferIfNoBalanceChange = 0;
    uint8_t m_bAutoDynRelax = 0;
    uint8_t m_bInclCorner = 0;
    uint8_t m_nDontLoseFiguresMode = 0;
    uint8_t m_bDontLoseFiguresExtra = 0;
    uint8_t m_bRelaxAllowed = 0;
    uint8_t m_bStrictFallbackAllowed = 0;
    uint8_t m_bRunPassWithoutHeuristics = 0;
    uint8_t m_nDLFUParam = 0;
    uint8_t m_bDontLetPromotedStrict = 0;
    uint8_t m_nFFMLevel = 0;
    uint8_t m_nFFMExtraLevels = 0;
    // The level raises of the forced-mate pass with the other heuristics go with that pass's
    // flag (m_bFFMWithOtherHeuristics): with the flag set the relaxation takes its raises from
    // this count, and the forced-mate choice leaves the edge rule alone while it is not 0. A
    // restore that brought the flag back without it would run the pass with whatever count the
    // restoring thread held (0 after its Init): no raises and the edge rule adjusted, another
    // search than the one that found the mate. So it is saved, restored and compared with the
    // flag.
    uint8_t m_nFFMCustomRelaxations = 0;
    uint8_t m_nFFMBaseLevel = 0;
    uint8_t m_nFFMWidth = 0;
    signed char m_cFFMOtherHeuristics = 0;
    uint8_t m_bFFMWithOtherHeuristics = 0;
    uint8_t m_bFFMExtraBit = 0;
    uint32_t m_nSavedSHWord = 0;
    uint8_t m_nRootBlockedBlackFigures = 0;
    uint8_t m_cMainDiagonalSquare = 255;
    uint8_t m_cKeyWhiteFigure2 = 255;
    uint8_t m_nSaveQueenRookParam = 0;
    signed char m_cSafeModeParam = -1;
    uint8_t m_bSkipPassive = 0;
    // The problem's safe mode, forced on among others where White's pieces but the king only
    // block. The thread record's mark of such a position (m_bSeaSnakeLikePosition), which the
    // set-up raises together with that safe mode, is not kept: the record holds the heuristics
    // and their settings, and the mark is what the position analysis found on the position it
    // analysed. Each search from the problem's root clears the mark and the root's set-up
    // raises it again where it finds such a position; the solution description reads it on the
    // stack of the solve it describes, as the solve left it, and the search for Black's best
    // defence as the stack's last search left it. The mate search from a position reached on
    // the board clears the mark as it starts and, restoring this record, skips the set-up: it
    // runs with the safe mode kept and the mark cleared, so its White moves are ordered
    // without the blocking position's preferences. It finds the same mates, if later.
    uint8_t m_bSafeMode = 0;
    // The problem's depth for the quicker-mate search (m_shLookForQuickerMateDepth).
    int16_t m_shLFQMDepthForPassTwo = -1;

    // Overwrites every field from the board, its thread record and its problem.
    void Save(const TChessboard& board, bool fromReachedPosition);
    // Puts the record back into the board, its thread record and its problem. False for an
    // empty record, and for a record of another initial position than the problem's (only the
    // problem's safe mode and quicker-mate depth are written then). The board's kept squares
    // follow the figures along the moves from the root to the board.
    bool Restore(TChessboard& board) const;
    // The same heuristics word and safe mode, and the same parameters of each heuristic in
    // force; the position, the origin and the parameters word take no part.
    bool operator==(const TSpecialHeuristicsBackup& other) const;
    // Equal, and with the key white figure in force on the same square (mirrored: on the
    // mirror image of the other's square).
    bool AreEqual(const TSpecialHeuristicsBackup& other, bool mirrored) const;
};

class TProblem {
public:
    // Creates a problem on the given board, which it then owns (unless it is the shared
    // placeholder); with a null board the problem gets a node of its own.
    explicit TProblem(TChessboard* board = nullptr);
    // A mate-in-n problem on a board of its own holding the FEN placement.
    TProblem(const char* fen, uint16_t fullMoves);
    // A scratch copy, on a board of its own or on the given board.
    explicit TProblem(const TProblem& source, TChessboard* board = nullptr);
    ~TProblem();
    TProblem& operator=(const TProblem&) = delete;

    void CopyFieldsFrom(const TProblem& source, TChessboard* board);
    void InitByFENAndStipulation(const char* fen, uint16_t fullMoves);

    // Own board and current board; a problem still on the placeholder binds it first.
    TChessboard* GetChessboard() const;
    TChessboard* GetCurrentChessboard();
    void SavePositionForLazyBoardCreation();
    bool LazyChessboardCreation();
    bool HasOwnBoard() const
    {
        return m_pChessboard && m_pChessboard != g_pChessboardForLazyBoardCreation;
    }

    void SetKings();
    void AddMove(int fullMoves);
    // A new plain board node with a node stack of its own, holding the position of a board
    // text; the caller owns it. Errors of the board-text reader pass through.
    static TChessboard* CreateChessboard(const char* text);
    void IncThreadsCompleted();
    bool GetDisableScheduler(const TChessboard* board) const;

    bool IsMovedPiece(unsigned char square) const
    {
        for (int i = 0; i < m_nMovedPieces; ++i)
            if (m_arMovedPieces[i] == square) return true;
        return false;
    }
    void SetStipulationPlies(uint16_t plies) { m_nHalfMoves = m_nOrigHalfMoves = plies; }

    // Stop block (requests from the window and between the search threads).
    unsigned char TrySetStopThread(unsigned char level, int16_t thread);
    bool ForceSetStopThreadUnlessStop(unsigned char level, int16_t thread);
    bool ForceSetStopThreadUnlessFullStop(unsigned char level, int16_t thread);
    void PauseAllThreads();
    void UnpauseAllThreads();
    void StopAllThreads();
    bool ClearThreadStop(int16_t thread);
    bool SetThreadStopThread(int16_t thread);
    // Asks `thread` (ALL_THREADS: every thread) to give up the move it searches at the node
    // `depth` plies from the end, or, with kind 255, to copy its line of moves down to that
    // node; the kind also says what becomes of the interrupted move (0 dropped, 1 swapped
    // with the next one, others moved to the end of the list). The request in force is saved,
    // and the thread that serves the new one puts it back. False, and nothing changes, under a
    // stop of all threads or while another such request is pending.
    bool PostNextMoveRequest(int16_t thread, uint16_t depth, uint8_t kind);
    // Ends such a request while it is still in force, putting back the request it replaced;
    // a request that replaced it meanwhile (a pause, a stop) stands. True when it ended it.
    bool PutBackReplacedRequest();
    // The stop block of a search that begins: no request, or the user's pause of the job when
    // one is requested (m_bPauseRequested), which the fresh block would otherwise wipe.
    void ResetStopBlock();

    // --- The temporary register as the mate search prepares it ---
    // Slots of the register's tables for a task of `taskPlies`: 16,384 for short tasks (and
    // while the search dialog runs), 524,288 up to 22 plies or with at most 8 GiB per problem,
    // 4,194,304 beyond.
    static uint32_t TempRegisterBucketCount(uint16_t taskPlies);

    // Root tablebase lookups of long problems: the problems waiting for an answer, guarded by
    // the spin flag. A problem leaves the list when the answer for its position arrives
    // (LiChessCallDone, the completion callback of the lookup) or when it is destroyed.
    static std::deque<TProblem*> s_deqWaitingForLichess;
    static std::atomic<bool> s_mtxWaitingForLichess;
    static void LiChessCallDone(const char* key, char result);
    static void LeaveLichessWaitingList(const TProblem* problem);
    // Root lookups started for this problem and not answered yet.
    std::atomic<uint16_t> m_nLichessPending{0};
    // Records the board's squares as solved with a mate within `halfMoves` plies; the same
    // squares with another bound form another entry. The only way entries are added.
    void AddToSolvedPositions(const TChessboard* board, uint16_t halfMoves);
    // Enters the positions the problem has recorded as solved into its temporary register as
    // mates, each through a scratch copy of the node that carries its squares, so that the
    // register applies its rule for nodes searched under heuristics.
    void AddSolvedPositionsToGlobReg(TChessboard* node);

    // The heuristics of a board on which a mate was found replace the problem's record when
    // it is empty, when it came from a search from a reached position and this one does not,
    // or when it belongs to another position of the same origin.
    void SetHeuristicsWhenMateFound(TChessboard* board);
    // Applies the kept record to the board; true when it was applied, false when the problem
    // keeps none or the record belongs to another position (nothing applied then).
    bool RestoreHeuristicsWhenMateFound(TChessboard* board);
    // Applies the heuristics the problem prescribes for itself (m_mapHardcodedHeuristics) to
    // the board: "OFF" clears a bit, any other value sets it, an edge form set drops its
    // rivals, a blocked-figure value becomes the list; recomputes the parameters word.
    void ApplyHardcodedHeuristics(TChessboard* board) const;
    // Keeps the three king-restriction heuristics apart: adding one of them clears the other
    // two and recomputes the parameters word; any other bit changes nothing.
    static void CheckCoherencyOfHeuristicsWhenAdded(TChessboard* board, uint32_t added);
    // The heuristics word the search chooses for the problem's position, found on a scratch
    // copy of the problem; 0 when that fails. With a thread record (a TThreadInfo) whose key
    // white figure is not set yet, the copy's key white figure is copied into it.
    uint32_t GetInitialHeuristics(void* threadInfo) const;
    // Records a relaxation of the heuristics that adds a pass of its own (by time).
    void AddTimeDependentRelaxation(uint32_t heuristics, uint32_t params);
    // Whether the zugzwang heuristic registered the position after the key move, or any
    // position after a null move.
    bool IsInMapZugzwangPositions(const TMove& key) const;
    bool AreThereZugzwangPositionsAfterFakeMove() const;
    // Registers the position after the white move (the board itself for a null move) with its
    // square set as a zugzwang, replacing an earlier entry of the move.
    void RegisterZugzwangPosition(TChessboard* board, TMove move, TCustomSetOfSquares<23>& squares);
    // Compares the ordered key moves with the problem's expected order (with a board: the
    // moves ordered again by the general white-move ordering on it); the first expected move
    // that differs is marked (64 added to its squares) and the problem's threads are stopped.
    // With the expected-order-only option the threads are stopped in any case.
    void VerifyExpectedSortWhiteMoves(TMove* moves, int count, TChessboard* board);
    // The report of the first marked expected move ("ExpectedSortWhiteMoves failed: move " and
    // its position from 1), its mark removed; empty when no move is marked.
    std::string WasSortWhiteMovesAsExpected();
    // --- Probes of the move orderings on one position outside a search (no caller in the
    // application; for looking at an ordering by hand) ---
    // Orders Black's answers after White's pass in the position of the FEN (a temporary
    // problem of halfMoves / 2 + 1 moves) on a copy of its board; with finalPass the copy is
    // in the mode of the final pass without heuristics. Nothing when White is in check; the
    // move and the bool before finalPass are not used.
    static void TestSBM(const char* fen, uint16_t halfMoves, TMove move, bool unused,
                        bool finalPass);
    // A copy of the board in its node-stack slot, linked to the board.
    static TChessboard* TestBindNewBoard(TChessboard* board);
    // The problem's current board, created from the saved squares while the problem is still
    // on the shared placeholder, with its king information.
    static TChessboard* TestSBMExtIntro(TProblem* problem);
    // White passes on the board, and Black's answers are ordered there: what SortBlackMoves
    // returns. The move is not used.
    static int TestSBMExtOutro(TChessboard* board, TMove move);
    // The problem's temporary register sized as for a solve and its current board prepared
    // (king information, heuristic parameters).
    static TChessboard* TestSWMIntro(TProblem* problem);
    // White's moves on the board, after the line of moves when one is given, as the white
    // ordering keeps and orders them (empty when the line cannot be played); runs with the
    // raw debug checker off and fast debugging on, and leaves the checker on and fast
    // debugging off.
    static TMoves<TMove> TestSWMOutro(TChessboard* board, const char* moves);

    // Credits the nodes that the search of a position took, when the statistics of the
    // heuristics key hold it: to the first node counter (mode 0) or to both (modes 1 and 2).
    // False when the position is unknown (it is then searched again) and when the look-up
    // fails.
    template <int mode>
    bool UpdateNodesAnalyzed(uint16_t Reserved, const unsigned char* board, uint32_t heuristics,
                             uint32_t params);
    // Records the nodes that the search of a position took under a heuristics key.
    void RegisterNodesAnalyzed(uint16_t plies, const unsigned char* board, uint32_t heuristics,
                               uint32_t params, uint64_t nodes);
    // Records `parent` as the search thread that started `child` (ids 0 to 32,767).
    void SetParentThreadOf(int16_t parent, int16_t child);
    // Black's answers of the best-defence search, each with the mark of the move statistics
    // that added it.
    void AddBlacksAnswer(const TMove& move, bool byStatistics);
    // Whether the answer is in the list with the statistics' mark; with `remove` such an
    // answer leaves the list.
    bool IsBlacksAnswerAddedByCallFromMovesWithStatisticsDestructor(const TMove& move,
                                                                    bool remove);
    // Puts the answer first in the list (flag clear) unless the list holds it already.
    void InsertBlacksAnswerFirst(const TMove& move);
    // Lists the answer (flag clear) and tells the window's black-move callback, if any, with
    // the answer's text (`piece` moves; `capture`: the target is occupied; a pawn's change of
    // file onto an empty square is written as the capture en passant it is).
    void ReportBlacksAnswer(const TMove& move, unsigned char piece, bool capture);

    // Records a proven key move once in m_solutions and stops all threads when the problem
    // asks to stop at the second, third or fourth solution.
    void PartialSolutionFound(TMove move);
    // Whether a search that has proven `count` key moves stops there: the problem asks to stop
    // at the second, third or fourth solution, and the search is the problem's own (a nested
    // search of all solutions counts every key move).
    bool StopOnSolutionCount(std::size_t count) const;

    // Tags.
    static std::wstring TranslateTag(unsigned long from, const std::wstring& tag,
                                     unsigned long to);
    void SetLanguageForKeywords(unsigned long language);
    std::wstring GetKeywords() const;
    std::wstring GetCommaSeparatedKeywords() const;
    // Tags are stored one per line: CR and LF are removed.
    static std::wstring SanitizeTag(std::wstring tag);
    // The description is one line of the file: CR and LF become blanks.
    static std::wstring SanitizeDescription(std::wstring description);
    void SetDescription(std::wstring description)
    {
        m_wstrDescription = SanitizeDescription(std::move(description));
    }

    // Problem-file lexer and parser.
    static std::string _GetLexem(char** cursor, bool required, bool keepSpecialLines);
    static std::string GetLexem(char** cursor, bool required, bool keepSpecialLines);
    static std::string GetAlphanum(char** cursor);
    static char* OmitWhiteSpaces(char* position, bool required);
    static bool IsEOF(char* position);
    static bool IsFirstLexemClosingCurlyBracket(const char* position);
    static std::string GetFEN(char** cursor, bool required);
    static bool ReadMove(char*& cursor, TMove& move, bool whiteToMove);
    static bool ReadDefault(char*& cursor, std::map<int, std::set<std::string>>& defaults);
    void ApplyOption(const std::string& option);
    void ApplyOptions(const std::set<std::string>& options);
    // Reads one problem of a problem file at the text and returns the place behind it; on a
    // failure the place the reader had reached is left in stoppedAt when one is given.
    char* FromBuffer(char* text, bool utf8, std::map<int, std::set<std::string>>& defaults,
                     char** stoppedAt = nullptr);
    // Plays the moves of a "Moves:" section on the own board's node stack; the last node
    // becomes the current board.
    void __PlayMovesFromFile();
    // A "//@tmpreg=" file name is accepted only as a plain name inside SavedTmpRegisterData/.
    static bool IsAcceptablePinnedRegisterName(const std::wstring& name);
    // Splits a "//@tmpreg=N,name" line into its size limit in MB and the raw name after the
    // comma; false when the line pins nothing (no comma, or a size of 0).
    static bool SplitPinnedRegisterLine(const std::string& line, int32_t& size,
                                        std::string& name);

    // Whole problem files. A read throws only when the file cannot be opened or read; a
    // problem that cannot be parsed is reported in the collection's read errors and kept as
    // text, and the problems around it are read.
    static void ReadProblems(const std::wstring& fileName, TProblems& problems,
                             std::atomic<bool>& lock, bool createIfMissing,
                             bool recordFileName);
    static void SaveProblems(const std::wstring& fileName, const TProblems& problems,
                             bool makeBackup);
    static bool CreateEmptyProblemFile(const std::wstring& fileName, unsigned long ownerWindow,
                                       unsigned char questionMode);
    static void AdjustFileNameInCommentCompatibilityMode(std::wstring& fileName,
                                                         bool compatibilityFile);
    std::wstring GetProblemTypeDescription() const;
    static std::string ToString(int value);

    // Position transforms and descriptions. The transforms rebuild the board's derived fields
    // and bind the solved-problems store to the new squares; the en-passant square moves with a
    // shift along its rank and is dropped otherwise.
    void SwapBlackAndWhite();
    void MovePosition(signed char step);
    void Rotate90();
    std::string GetPositionDescription(unsigned char colourMask) const;

    // --- the record ---
    unsigned char m_nType = PROBLEM_MATE;
    int32_t m_nId = 0;
    // The stipulation in half-moves (m_nHalfMoves), and its second copy: the stipulation as the
    // header gave it, which a "Moves:" section does not change (m_nOrigHalfMoves).
    uint16_t m_nHalfMoves = 3;
    uint16_t m_nOrigHalfMoves = 3;
    TChessboard* m_pChessboard = nullptr;
    TChessboard* m_pCurrentChessboard = nullptr;
    unsigned char m_nThreads = 1;
    unsigned char m_nMultithreadingLevels = 0;
    // The thread count the problem had before the engine last forced another one (an accepted
    // thread request), 0 while none was forced since its thread count was set.
    unsigned char m_nOrigThreads = 0;
    // That count while the problem runs with two threads or more; 0 when none was forced, and
    // on one thread.
    unsigned GetOrigNumOfThreads() const { return m_nThreads < 2 ? 0 : m_nOrigThreads; }
    // Exporting a solution is not offered: the call does nothing.
    void ExportSolution() {}
    std::atomic<unsigned char> m_nThreadsCompleted{0};
    std::vector<TMove> m_answer;
    // Moves of a "Moves:" section, from the own board to the current board as read; kept so
    // that a problem shown later, and the file written again, keep them.
    std::vector<TMove> m_vecMovesFromFile;
    std::vector<TMove> m_expectedSortWhiteMoves;
    unsigned char m_bMirrored = 0;
    // Set by the regression test for the length of its mirror pass (the solving driver clears
    // the mirrored-state byte when the solve begins).
    unsigned char m_bMirrorRun = 0;
    uint32_t m_nOptions = 0;
    signed char m_nOptThreads = -1;
    signed char m_nOptMultithreadingLevels = -1;
    int16_t m_shOptSchedulerLevels = -1;
    int16_t m_nOptLichessLevels = -1;
    int32_t m_nOptGlobRegMB = -1;
    unsigned char m_bStopRelaxHeuristicsOnFirstSolution = 0;
    std::wstring m_wstrDescription;
    unsigned char m_nRequestedSolutionMode = 0;
    unsigned char m_nRequestedThreads = 0;
    // Set by a key-move worker that found a solution under STOPRELAXHEURISTICSONFIRSTSOLUTION.
    std::atomic<unsigned char> m_bStopRelaxingHeuristics{0};
    // Black's answers of the best-defence search, each with its flag (added by the move
    // statistics) in one entry, so that no insertion can part an answer from its flag.
    struct TBlacksAnswer {
        TMove move;
        bool byStatistics;
    };
    std::vector<TBlacksAnswer> m_vecBlacksAnswers;
    std::map<TMove, int64_t> m_mapBlacksAnswerNodes;
    uint16_t m_nGuiCheckDepth = 0;
    std::atomic<int64_t> m_nStartTimeMs{0};  // start of the solve; read by the search threads
    void* m_pSolveParams = nullptr;
    // Search-thread ids have a place in the parent table from 0 to 32,767.
    static constexpr int PARENT_THREAD_TABLE_SIZE = 32768;
    int16_t* m_pParentThreadOf = nullptr;
    // Ids of the level threads spawned beyond the planned numbering.
    TAdditionalThreads m_additionalThreads;
    std::vector<TMove> m_solutions;
    // Set for the span of a nested search of all solutions (the best-defence measurements): its
    // key moves are the answers' mating moves, not the problem's solutions, so the search
    // neither stops at the problem's solution count nor touches m_solutions. The option bits
    // stay as they are, since the window may write them to the problem's file meanwhile.
    unsigned char m_bNestedAllSolutions = 0;
    FILE* m_pMovesLogFile = nullptr;
    std::set<std::pair<std::vector<unsigned char>, uint16_t>> m_setSolvedPositions;
    // Boards that forcing lines after at least two key moves reach (the root ordering fills
    // it; reply counting at White's second move reports a single answer leading there).
    std::set<TChessboardRegisterItem__<true>> m_setForcingBoards;
    std::map<uint32_t, std::string> m_mapHardcodedHeuristics;
    std::set<std::string> m_setRequires;
    std::set<std::string> m_setAllSolutionsRequires;
    std::atomic<unsigned char> m_nDisableScheduler{0};
    void* m_pSolutionSlot = nullptr;
    unsigned char m_arSavedPosition[64] = {};
    uint16_t m_nSolutionDetailsMoves = 0;
    std::atomic<uint64_t> m_nKeyMovesSearched{0};
    std::atomic<uint64_t> m_nRelaxationPasses{0};
    // No search or job sets this byte, and only a copy of the problem reads it: whether a
    // search of the problem runs is told by m_bIdle and m_bRunStarted.
    unsigned char m_bSearchStartFlag = 0;
    std::atomic<uint32_t> m_nProgress{0};
    std::set<std::pair<uint32_t, uint32_t>> m_setTimeDependentRelaxations;
    std::recursive_mutex m_csTimeDependentRelaxations;
    uint32_t m_nHeuristicsOnStart = 0;
    uint32_t m_nHeuristicsOnStartSelectedByUser = 0;
    std::string m_strHeuristicsOnStart;
    // Nothing writes or reads this value: the root ordering records the heuristics it chose
    // and those the user confirmed in m_nHeuristicsOnStart and m_nHeuristicsOnStartSelectedByUser.
    uint32_t m_nSortValue = 0;
    // Written by the root ordering: the description of the heuristics the user confirmed in
    // this solve; while it is set the root does not ask again (emptied when a solve is
    // prepared, and when the search runs again after the thread-count question).
    std::string m_strSortText;
    signed char m_nHybridBruteForce = 0;
    unsigned char m_bBruteForce = 0;
    unsigned char m_bBruteForcePass = 0;
    // Set once by the key-move pool when it hands out the last key move of the final pass and
    // switches the scheduler off for it (m_nDisableScheduler 2); cleared at the pool's start.
    std::atomic<unsigned char> m_bSchedulerSwitched{0};
    // Set when a pass without special heuristics has begun: the key-move pool then makes that
    // switch whatever the thread state says.
    std::atomic<unsigned char> m_bForceSchedulerSwitch{0};
    // Positions of the run found solved meanwhile that made a thread abandon its subtree (the
    // mate search and the forced-mate search count them; the engine jobs and the solving driver
    // set the count back to 0).
    std::atomic<uint64_t> m_nPositionsSearched{0};
    // Square of a pawn that has just made a double step in the start position, 255 for none.
    unsigned char m_nEnPassantSquare = 255;
    // Squares of kings and rooks that moved before the problem's position (no castling right).
    unsigned char m_nMovedPieces = 0;
    unsigned char m_arMovedPieces[6] = {255, 255, 255, 255, 255, 255};
    TVariants m_variants;
    std::atomic<unsigned char> m_bStopRequested{0};  // set by the window and the time limit
    // Set by the solving driver when a run starts and cleared when the problem's board is
    // shown; the run flag is cleared when a run starts. The window may show a problem while its
    // job's thread starts the run, so the two writes of the started byte meet: it is atomic.
    std::atomic<unsigned char> m_bRunStarted{0};
    unsigned char m_bRunFlag = 0;

    // Stop block: one pending request (level and addressed thread) guarded by a byte spin flag.
    // Levels: 0 run, 1 pause, 2 next move (or copy the line, kind 255), 3 stop. The level is
    // read without the flag as a fast pre-test; every change is made under the flag. Every
    // search thread reads the level at every node: the block starts a cache line of its own,
    // which no often written member shares.
    static constexpr int16_t ALL_THREADS = -1;
    alignas(64) std::atomic<uint8_t> m_csStop{0};
    std::atomic<uint8_t> m_nStopLevel{0};
    std::atomic<int16_t> m_shStopThread{ALL_THREADS};
    // The request a next-move or copy request replaced (PostNextMoveRequest saves it): the
    // thread that serves the request, or the first to find it expired, puts it back, so that a
    // pause or a stop aimed at another thread holds again as it was.
    uint8_t m_nSavedStopLevel = 0;
    int16_t m_shSavedStopThread = ALL_THREADS;
    uint16_t m_nRequestDepth = 0;  // plies left at which a next-move request is served
    uint8_t m_nRequestKind = 0;    // 255: copy the line of moves to the clipboard
    uint64_t m_nRequestTime = 0;   // system clock, whole seconds
    // The user paused the problem's job (all threads) and has not resumed or stopped it: a
    // search of the job that begins meanwhile (the job's own, just started, or one of its
    // later passes and depths) starts paused. Set by the pause; cleared by the resume, the
    // stop and the job's end.
    std::atomic<uint8_t> m_bPauseRequested{0};

    // A waiting thread yields between tries: every search thread polls the stop request
    // under this flag, and with more threads than processors a pure spin would burn the
    // waiters' time slices while the holder is descheduled.
    void LockStop()
    {
        while (m_csStop.exchange(1, std::memory_order_acquire) & 1) std::this_thread::yield();
    }
    void UnlockStop() { m_csStop.store(0, std::memory_order_release); }

    // Every search thread adds its nodes to the first counter: it has a cache line of its
    // own, away from the stop block above and from the second counter, which only the
    // best-defence modes change but every white node reads. The leaves counter, beside it,
    // counts the mate-in-one leaves of the single-queen-mate search, raised with the first.
    alignas(64) std::atomic<uint64_t> m_nNodesTotal{0};
    std::atomic<uint64_t> m_nLeavesVisited{0};
    alignas(64) std::atomic<uint64_t> m_nNodesAnalyzed{0};
    // An engine job starts its search with these counters at 0.
    void ResetProgressCounters()
    {
        m_nNodesAnalyzed = 0;
        m_nNodesTotal = 0;
        m_nLeavesVisited = 0;
        m_nPositionsSearched = 0;
    }
    uint64_t m_arNodesAtLevelStart[300] = {};
    uint64_t m_arNodesAtLevelEnd[300] = {};
    uint16_t m_nWhiteMaterial = 0;
    uint16_t m_nBlackMaterial = 0;
    unsigned char m_nSolutionMode = SM_ONE_SOLUTION;
    unsigned char m_nKeyLine = 255;
    uint16_t m_nKeyDiagonal = 65535;
    // No run writes this value and the root search reads none from it (a copy of the problem
    // takes it along): the solving driver hands the search what a run asks through the call's
    // arguments and the published settings (m_pSolveParams), and takes the call's result.
    int32_t m_nRunResult = 0;
    // The counts of the position the search starts from (the problem's own when the search
    // runs from a position reached in a line), kings among the pieces other than pawns: 0 both
    // colours' pieces, 1 their pawns, 2 and 3 White's pieces and pawns, 4 and 5 Black's, 6 all
    // men, 7 White's men, 8 Black's men, 9 Black's queens.
    unsigned char m_arHeuristicBytes[10] = {};
    // Short-mate checks of the solution description open on this problem.
    unsigned char m_nShortMateVerifyDepth = 0;
    // Safe mode: positions reached by repetition are not entered into the register, and the
    // search books its failures exactly. The one notion of safe mode the search reads.
    // Written by the relaxation and the set-up while other threads search: atomic.
    std::atomic<unsigned char> m_bSafeMode{0};
    // The time each relaxation step was first reached in a solve (steady clock, milliseconds;
    // older than the solve's start: not reached in this solve). The first thread to reach a
    // step fixes its time.
    std::atomic<uint64_t> m_arRelaxationTimes[256] = {};
    // The temporary register of proven positions (its problem pointer is set by the constructors).
    TAggregatedTemporaryChessboardRegister m_tempRegister;
    // The solved-problems store, bound to the problem's position: its main board identifies the
    // problem.
    TChessboardRegister<false> m_solvedProblemsRegister;
    // The scheduler's slice tables hold nine levels: every source of the count (the program's
    // options, the problem file, a run's override) is kept within them.
    static constexpr int MAX_SCHEDULER_LEVELS = 9;
    static unsigned char SchedulerLevelsInRange(int levels)
    {
        return static_cast<unsigned char>(levels < 0 ? 0 : levels > MAX_SCHEDULER_LEVELS ? MAX_SCHEDULER_LEVELS : levels);
    }
    unsigned char m_nSchedulerLevels = 0;
    unsigned char m_bCustomScheduler = 0;
    unsigned char m_bBestDefenceFlag = 0;
    unsigned char m_bPreparingDescription = 0;
    // While a solution description is prepared: the tablebase levels its walk works with (the
    // option raised to the description's depth); INT16_MIN otherwise. Read by the look-ups that
    // the window starts for this problem's boards, on other threads.
    std::atomic<int16_t> m_nDescriptionLichessLevels{INT16_MIN};
    unsigned char m_bAuxMate = 0;
    // Set when the search does not consult the global registers.
    unsigned char m_bNoGlobalRegisters = 0;
    // Set by the engine thread while the depths of a search from a reached position are
    // searched; the last depth clears it.
    unsigned char m_bAuxMateProgress = 0;
    // Set by the engine thread when the search from a reached position starts with the
    // heuristics of an earlier mate restored: the root ordering keeps them, and the blocked-
    // figure analysis they were chosen with, instead of choosing afresh.
    unsigned char m_bKeepBlockedFigures = 0;
    // Set while an engine thread searches a mate from a position reached by moves on the board.
    unsigned char m_bSearchFromReachedPosition = 0;

    // --- The mate search's own fields ---
    // Heuristics the problem requires: a search whose root lacks one of them returns 127.
    uint32_t m_nRequiredHeuristics = 0;
    // Set when the root asked once to run the problem with more threads.
    unsigned char m_bThreadsRequested = 0;
    // Set when the key-move pool changed the thread count once for a run: the run's rerun keeps
    // it, the next run starts without it.
    unsigned char m_bThreadCountAdapted = 0;
    // Set when a key move was proven, while the switch that enables it is on.
    unsigned char m_bSolutionFound = 0;
    unsigned char m_bSolutionFoundEnabled = 0;
    // Key moves of the current search (the root's count).
    std::atomic<uint32_t> m_nKeyMoves{0};
    // When the key-move loop of the latest root started, a nested root's included (steady
    // clock, milliseconds); the threaded root of four plies or more writes it too.
    uint64_t m_nRootOrderingTimeMs = 0;
    // Which move the root searches after a next-move request: 0 the requested move, 1 the
    // following one, n > 1 the move n - 1 places further on.
    uint8_t m_nNextMoveStep = 1;
    TMove m_requestedMove{0, 0, 0, 0};
    // The heuristics in force when a mate was found.
    TSpecialHeuristicsBackup m_heuristicsWhenMateFound;
    // Nodes that the search of a position took, per heuristics key (parameters word in the
    // high half, heuristics word in the low half).
    std::map<uint64_t, std::map<TChessboardRegisterItem__<true>, uint64_t>> m_mapNodesAnalyzed;
    std::mutex m_csNodesAnalyzed;
    void ClearNodesAnalyzed()
    {
        std::lock_guard<std::mutex> lock(m_csNodesAnalyzed);
        m_mapNodesAnalyzed.clear();
    }
    unsigned char m_bFindBestDefenceQuick = 1;
    // The user's depth for the quicker-mate search in plies; negative when not set.
    int16_t m_shLookForQuickerMateDepth = -1;
    // The problem's own number of move levels answered by the online tablebase; 0 not set.
    int16_t m_shSyzygyLevels = 0;
    unsigned char m_nSortIndicationsFromVariants = 0;
    TVariant m_variantLookForBestDefencesAfter;
    std::vector<TMove> m_expectedBestDefences;
    std::map<char, std::map<char, TCustomSetOfSquares<23>>> m_seaSnakeTurnBackMaps;
    std::set<TMove> m_seaSnakeOnlyAfter;  // the only-after first moves
    // White's second moves after the one sea-snake first move, tried first at White's second
    // move; kept until the next search for them replaces them.
    std::set<TMove> m_seaSnakeSecondMoves;
    // Where the white king may stand, per family of sea-snake positions; emptied before every
    // solve.
    TMapOfSeaSnakeAvailableSquares m_seaSnakeAvailableSquares;
    std::set<std::wstring> m_setKeywords;
    TZugzwangPositions* m_pMapZugzwangPositions = nullptr;  // owned
    TSortIndications m_sortIndications;
    TSortIndications m_sortIndications2;
    // Temporary-register file pinned to the problem ("//@tmpreg=") and its size limit in MB.
    std::wstring m_wstrPinnedTmpReg;
    int32_t m_nPinnedTmpRegSize = 0;
    // Set while the solving driver runs a solve of the problem; the register's autosave runs
    // only then. A pinned register file is loaded quietly into the register then too (the
    // load takes the register's locks).
    std::atomic<bool> m_bInSolve{false};
    // Steady-clock milliseconds of the last autosave (the solving driver sets it when a solve
    // starts).
    std::atomic<int64_t> m_nLastAutoSaveMs{0};
    // Set when the solved-problems store was bound to a new position and its files are to be
    // read when the problem's board is shown.
    bool m_bLoadSolvedProblemsData = false;
    unsigned char m_arSortSquares[64] = {};
    signed char m_arSortSquareValues[64] = {};
    unsigned char m_nSortSquare = 255;
    uint64_t m_nRelaxTime = 0;
    uint64_t m_nRelaxTime2 = 0;
    uint64_t m_arRelaxationCounts[129] = {};
    void (*m_pfnPartialSolutionCallback)(TMove, const char*, int32_t, const wchar_t*) = nullptr;
    void (*m_pfnBlackMoveCallback)(TMove, const char*, int32_t, const wchar_t*) = nullptr;
    // Lets the user confirm or change the heuristics of the root (node, key-move count, key
    // moves); 1 when confirmed.
    int (*m_pfnHeuristicsDialogCallback)(TChessboard*, unsigned char, TMove*) = nullptr;
    void (*m_pfnBoardChangedCallback)(TProblem*, unsigned char) = nullptr;

    // --- The solving driver (solve.cpp) ---

    // Runs the search once over the problem's position and turns its outcome into the
    // problem's solution. A parent window of 0 is batch mode: no questions, and the verdict
    // line goes to the standard output.
    TMoves<TMove> Solve(unsigned long parentWindow, uint64_t* solvingTimeMs, bool useStoredAnswer,
                        TSolutionAdditionalInfo* additionalInfo, uint64_t* pausedTimeMs,
                        uint32_t requiredHeuristics, bool regressionRun,
                        bool (*verdictCallback)(int), bool* stoppedOnTimeout);
    // Solve for the exhaustive modes: brute force, or a run with heuristics for one solution
    // followed by the brute-force run for the others (hybrid).
    TMoves<TMove> SolveBruteForce(unsigned long parentWindow, uint64_t* solvingTimeMs,
                                  bool useStoredAnswer, TSolutionAdditionalInfo* additionalInfo,
                                  uint64_t* pausedTimeMs, uint32_t requiredHeuristics,
                                  bool regressionRun, bool (*verdictCallback)(int),
                                  bool* Reserved, int16_t* progressThread,
                                  void (*boardChanged)(int));
    // Fixes the run's solution mode, thread count and levels; returns the own board.
    TChessboard* PrepareSolve(unsigned char threadRequest);
    void ChangeMultithreading(unsigned char threads);
    void UpdateMultiSolution(bool allSolutions)
    {
        m_nSolutionMode = static_cast<unsigned char>((m_nSolutionMode & ~3) |
                                                     (allSolutions ? SM_ALL_SOLUTIONS : SM_ONE_SOLUTION));
    }
    // The stored variant named as the main variant in the current language, or null.
    const TVariant* GetMainVariant() const;

    // --- Agreement of the line shown on the board with the stored variants ---
    // further: the moves beyond the node that can be replayed, stored last-first (its last
    // element is the move right after the node). Moves agree by squares and promotion type.
    // For the line of the node: per node at which the line leaves some variants, those variants
    // (branching) and the variants that followed the line up to there (alive); and, when the
    // variants that follow the whole line continue with at least two different moves, those
    // variants grouped by the text of their next move (byNextDescription, else empty).
    void GetVariantBranches(const TChessboard* node, std::map<const TChessboard*, TVariantSet>& branching,
                            std::map<const TChessboard*, TVariantSet>& alive,
                            std::map<std::string, TVariantSet>& byNextDescription);
    // How many half-moves of the line and then of further agree with the variant from its start
    // (a variant shorter than the line and matching it entirely counts its own length).
    short HowManyMovesAreConsistentWithVariant(const TChessboard* node, TMoves<TMoveWithDescription>& further,
                                               TVariant* variant);
    // The highest agreement over the variants; best (when given) gets the first variant that
    // reached it, and is left alone when none agrees with any move.
    short HowManyMovesAreConsistentWithAnyVariant(const TChessboard* node, TMoves<TMoveWithDescription>& further,
                                                  TVariant** best);
    short HowManyMovesAreConsistentWithMainVariant(const TChessboard* node, TMoves<TMoveWithDescription>& further);
    // Whether the moves made so far are exactly the main variant.
    bool IsCurrentVariantMain();
    // Whether ready-made settings are known for the problem's starting position.
    bool HasAnyPredefinedSettings() const;
    // Whether the global registers named in the Requires (AllSolutionsRequires) list are
    // available; true for an empty list.
    bool AreAllNecessaryGlobalRegistersAvailable() const;
    bool AreAllGlobalRegistersForAllSolutionsAvailable() const;
    // Adds the predefined sort indications of the starting position to the run's working
    // indications, the stored ones kept beside them; returns the number of lines of play added
    // as variants. A bad text is reported once and ends the work.
    long ApplyPredefinedSortIndications();
    // When a side has more than 9 queens and pawns together, asks whether to go on.
    bool CheckPiecesLimit(unsigned long parentWindow) const;
    // --- The solution description (solution_description.cpp) ---
    // The readable description of the solution below the key moves of the problem's position.
    std::string PrepareSolutionDescription(const TMoves<TMove>& keyMoves);
    // Describes the subtree below a node whose last move was just written: 0 a position repeats
    // (the caller cuts the text back), 1 described, 2 described and some branch ended early
    // with a short mate.
    char PrepareSolutionDescription(TChessboard* node, std::string& text);
    // Tests White's move from the node for a mate within `mode` further moves against every
    // defence and writes it; 0 not so, 1 written in full, 2 written with its mate mark.
    char VerifyShortMate(std::string& text, unsigned char& written, TChessboard* node, TMove move,
                         unsigned char mode);
    // A defence segment that began on its white move's line, as a line of its own.
    static std::string TrimMovesForRearrange(const std::string& segment);
    // The line from the root to the node being described, and the positions with White to move
    // whose continuation was written, with the line that led there.
    std::vector<TMove> m_vecDescriptionItems;
    std::unordered_map<std::string, std::vector<TMove>> m_mapDescriptionItems;

    // Appends the line to the regression-test log; a log that cannot be opened drops it.
    static void WriteToRegressionTestsLog(const std::string& line);
    // The console progress line, printed once a second while a batch run waits.
    void SolveTimerProc();

    // Run state of the solving driver. The idle flag is 1 while no search of the problem runs
    // (a solving job holds it at 0 from its start to its end); the stopped byte
    // (m_bStopRequested) is set by a user's stop and by the time limit.
    std::atomic<unsigned char> m_bIdle{1};
    std::atomic<unsigned char> m_bStoppedOnTimeout{0};
    unsigned char m_bFixedThreadCount = 0;
    unsigned char m_bAllSolutionsDescription = 0;
    uint64_t* m_pPausedTimeMs = nullptr;
    std::atomic<int64_t> m_nPassStartTimeMs{0};  // start of the pass; read by the search threads
    // Pauses of the whole problem, which are no solving time (the user's pauses, and the time
    // a run waits for the answer to its own question): when the pause under way began (0:
    // none) and the milliseconds of the pauses ended so far (it only grows).
    std::atomic<int64_t> m_nPauseStartMs{0};
    std::atomic<uint64_t> m_nPausedMs{0};
    // Marks the beginning (true) or the end of a pause of the whole problem; a second beginning
    // or end changes nothing.
    void NotePause(bool paused);
    // The milliseconds paused so far, the pause under way included.
    uint64_t PausedMsSoFar() const;
    // Whether a pause is under way (the user's pause, or a question the run waits on).
    bool IsPauseUnderWay() const { return m_nPauseStartMs.load() != 0; }
    // The node after the first key move of the last run (a slot of the own board's stack).
    TChessboard* m_pBoardAfterKeyMove = nullptr;
    // The refutation-search flag of a best-defence run: its preview names refutations.
    unsigned char m_bRefutationSearch = 0;

private:
    // The node stack made for the own board (the board may be pointed at another stack later).
    TChessboard::TChessboardStack* m_pOwnStack = nullptr;

    void __CreateOwnBoard();
    void __BindPlaceholder() const;
    void __FreeOwnBoard();
};

// A move list without its move numbers and, by the switches, with tabs and line breaks as
// blanks, without check and annotation marks and 'x', without "(...)" parts and without "...".
// Instances: <false, false, false, false>, <false, true, false, false>, <true, true, true, true>.
template <bool Blanks, bool Marks, bool Variations, bool Ellipsis>
std::string SkipMoveNumbers(const std::string& text);
// Localized suffix of a model mate (2) or an ideal mate (3); empty for 0 and 1.
std::wstring GetMateDescription(unsigned char mateKind);

// The placement text of 64 squares; returns its length.
int GetFENCodeFromBoard(char* buffer, const unsigned char* squares);

// The tablebase levels in force for a problem's searches and look-ups: LichessLevels, or the
// levels of the solution description being prepared for the problem when they are higher.
int16_t LichessLevelsInUse(const TProblem* problem);
