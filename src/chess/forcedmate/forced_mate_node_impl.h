#pragma once
// The forced-mate search node: one template for every level, register mode, quicker-mate depth
// class, other-heuristics mode, queen-move depth cap and move-logging switch, and the
// after-first-move entry node (AfterFirstMove). Included only by the instance files of this directory.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <optional>
#include <type_traits>
#include <utility>

#include "chess/forcedmate/ffm_instance_table.h"
#include "chess/forcedmate/ffm_split.h"
#include "chess/forcedmate/forcedmate_impl.h"
#include "chess/forcedmate/long_repetition.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/level_threads.h"
#include "chess/search/threads/shared_move_list.h"

namespace forced_mate {

// A stop (level 3) for this thread or all, confirmed under the spin byte.
inline bool StopAimedHere(const TChessboard& node) { return node.IsStopThread(); }

inline void SleepTenMs()
{
    timespec left{0, 10'000'000};
    while (nanosleep(&left, &left) == -1 && errno == EINTR) {
    }
}

// Places the one-colour marker (the black bishop that one-colour play took off) on the node's
// own board for a register call and empties its square again, at the latest when the guard
// ends. Not ready when the node's colour class has no empty square for it.
class TOneColourMarker {
public:
    explicit TOneColourMarker(TChessboard& node)
        : m_board(node.m_arBoard), m_nSquare(TChessboard::OneColourMarkerSquare(node.m_arBoard, node.m_byFlags))
    {
        if (m_nSquare >= 0 && m_nSquare < 64) m_board[m_nSquare] = BB;
    }
    ~TOneColourMarker() { Remove(); }
    TOneColourMarker(const TOneColourMarker&) = delete;
    TOneColourMarker& operator=(const TOneColourMarker&) = delete;
    bool Ready() const { return m_nSquare < 64; }
    void Remove()
    {
        if (m_nSquare >= 0 && m_nSquare < 64) m_board[m_nSquare] = 0;
        m_nSquare = -1;
    }

private:
    unsigned char* m_board;
    int m_nSquare;
};

// Puts a value back on every way out of a scope, an unwinding included.
template <class TValue>
struct TRestore {
    TValue& ref;
    TValue saved;
    explicit TRestore(TValue& r) : ref(r), saved(r) {}
    ~TRestore() { ref = saved; }
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;
};

// The heuristics word of the quicker-mate probes for the other-heuristics mode
// VerifyHeuristics, with the edge heuristic eased in mode -1; the node's word, parameters and
// the strict flag come back when the guard ends.
template <signed char VerifyHeuristics>
class TProbeWord {
public:
    explicit TProbeWord(TChessboard& node)
        : m_node(node), m_word(node.m_nSpecialHeuristics), m_params(node.m_nHeuristicsParams),
          m_strict(node.GetThreadInfo().m_bKeepKingOnEdgeStrict)
    {
        TThreadInfo& info = node.GetThreadInfo();
        uint32_t w = 0;
        if constexpr (VerifyHeuristics != 0) {
            w = m_word & ~(uint32_t)TChessboard::SH_FINDFORCEDMATE;
            // The run-twice flag, not the preliminary one: the preliminary pass already runs on
            // a word with this bit cleared (PrepareWordForPreliminaryFFM), so under its flag the
            // removal would almost never find the bit to take out.
            if (info.m_bFFMWithOtherHeuristics) w &= ~(uint32_t)TChessboard::SH_ASSERTBLACKKINGSURROUNDED;
        }
        if constexpr (VerifyHeuristics == -1) {
            if (w & TChessboard::SH_KEEPKINGONTHEEDGE) {
                const int q = node.m_arPieceCount[TChessboard::PC_WQ], r = node.m_arPieceCount[TChessboard::PC_WR],
                          b = node.m_arPieceCount[TChessboard::PC_WB], k = node.m_arPieceCount[TChessboard::PC_WN];
                bool surround = false;
                if (info.m_bKeepKingOnEdgeStrict) {
                    info.m_bKeepKingOnEdgeStrict = 0;
                    surround = q == 1 && b == 1 && q + r + b + k == 2;
                } else {
                    surround = q == 0 && r <= 1 && r + b + k >= 4 &&
                               KingDistance(node.WhiteKingSquare(), node.BlackKingSquare()) >= 3;
                }
                if (surround)
                    w = (w & ~(uint32_t)TChessboard::SH_KEEPKINGONTHEEDGE) | TChessboard::SH_ASSERTBLACKKINGSURROUNDED;
            }
        }
        node.m_nSpecialHeuristics = w;
        node.m_nHeuristicsParams = node.CalcHeuristicsParams<false>();
    }
    ~TProbeWord()
    {
        m_node.m_nSpecialHeuristics = m_word;
        m_node.m_nHeuristicsParams = m_params;
        m_node.GetThreadInfo().m_bKeepKingOnEdgeStrict = m_strict;
    }
    TProbeWord(const TProbeWord&) = delete;
    TProbeWord& operator=(const TProbeWord&) = delete;

private:
    TChessboard& m_node;
    uint32_t m_word, m_params;
    uint8_t m_strict;
};

// Whether White's last move captured a black queen that did not come from a promotion in the
// line. The capture square is followed back over Black's moves, from the last one upwards: a
// move that ended on the tracked square moved the queen there, so its start square is tracked
// from then on, and a start square that held a black pawn marks a queen promoted in the line,
// however many moves it made after its promotion. The level-2 search this gates is for a
// position whose type changed with the loss of Black's queen; a queen promoted in the line was
// not in the position the heuristics were chosen for, and taking it changes no type. Following
// the queen only one move back would make the verdict hang on how often it moved: a promoted
// queen that moved twice would pass for Black's own queen and start a whole level-2 search at
// every such node. The quicker-mate bound follows a captured queen back the same way, and one
// test serves the search with and without the moves log, so that a log never changes which
// nodes get the level-2 search.
inline bool TookUnpromotedQueen(const TChessboard& node)
{
    if (!node.m_pParent || !node.m_pParent->m_pParent) return false;
    const TChessboard* gp = node.m_pParent->m_pParent;
    unsigned char tracked = node.m_pParent->m_lastMove.to;
    if (gp->m_arBoard[tracked] != BQ) return false;
    if (node.m_nTaskPlies - node.m_nPliesLeft < 3) return true;
    if (gp->m_nPliesLeft == node.m_nTaskPlies && !(gp->m_pParent && node.m_pProblem->m_bAuxMate)) return true;
    for (const TChessboard* p = gp; p && p->m_pParent; p = p->m_pParent->m_pParent) {
        const TMove black = p->m_lastMove;  // Black's move into p
        if (black.from == black.to || black.to != tracked) continue;
        if (IsBlackPawnCode(p->m_pParent->m_arBoard[black.from])) return false;
        tracked = black.from;
    }
    return true;
}

// The budget after White's queen move under the queen-move depth cap: at most 4 moves while
// Black has fewer than three figures off the edge that the DLFU list does not hold.
inline unsigned short QueenCappedBudget(const TChessboard& node, const TChessboard& child, unsigned short n)
{
    const unsigned short next = (unsigned short)(n - 1);
    if (child.m_arBoard[child.m_lastMove.to] != WQ) return next;
    TCustomSetOfSquares<64> set;
    set.m_nCount = 0;
    node.AddAllBlackFigures<true>(set);
    int m = set.m_nCount;
    const TThreadInfo& info = node.GetThreadInfo();
    if (info.m_nDLFUCount && m)
        for (int i = 0; i < info.m_nDLFUCount && i < 8; ++i)
            for (int s = 0; s < set.m_nCount; ++s)
                if (set.m_arSquares[s] == node.m_arDLFUSquares[i]) {
                    --m;
                    break;
                }
    return m < 3 && next > 4 ? 4 : next;
}

// The fallbacks of a reply that held after a capture of a black figure (a code of 0x84 or
// above: a bishop, rook, queen or knight, or a pawn held by the no-advance mark), when Black is
// left with at most one immobile figure and White has a queen or rook: the full white search on the
// grandchild without the forced-mate heuristic, then once more with the edge heuristics traded
// for the queen-saving ones and Black's first figure kept blocked. True when one refutes the
// reply (White mates). A search its thread left for a next-move request is no verdict: the
// answer is then false, the second search is not run, and the thread's mark tells the caller.
template <bool WithMoveLog>
bool FFMFallbackRefutes(const TChessboard& node, const TChessboard& child, TChessboard& grand, const TMove& candidate,
                        uint16_t R)
{
    // The capture of a figure by its code, 0x84 and above, as the rule is written: the code of a
    // pawn held by the no-advance mark (0xA2) is among them, so the capture of such a pawn opens
    // the fallback searches below as a figure's does.
    if (grand.m_nPliesLeft < 2 || node.m_arBoard[candidate.to] < BB) return false;
    const bool queenGone = node.m_arBoard[candidate.to] == BQ && !child.m_arPieceCount[TChessboard::PC_BQ];
    if (!queenGone && BlackFigures(child)) {
        TCustomSetOfSquares<23> none;
        none.m_nCount = 0;
        if (!child.AreAllBlackPiecesButKingBlocked<0, true>(none)) return false;
    }
    if (!grand.m_arPieceCount[TChessboard::PC_WQ] && !grand.m_arPieceCount[TChessboard::PC_WR]) return false;
    if (WhiteFigures(grand) + (KingDistance(grand.WhiteKingSquare(), grand.BlackKingSquare()) < 4) < 3)
        return false;
    const int black = BlackFigures(grand);
    if (black >= 2) return false;
    // With one figure left every black square of a figure's code or above is asked, so a
    // no-advance pawn (0xA2) on a lower square cannot stand in for the figure, and the board
    // alone answers: a pinned figure with a free square counts as able to move.
    if (black == 1)
        for (int sq = 0; sq < 64; ++sq)
            if (grand.m_arBoard[sq] >= BB &&
                grand.CanBlackFigureMove<false, false, false>((char)(sq & 7), (char)(sq >> 3)))
                return false;
    grand.m_nSpecialHeuristics &= ~(uint32_t)TChessboard::SH_FINDFORCEDMATE;
    if (grand.m_arPieceCount[TChessboard::PC_WQ] + grand.m_arPieceCount[TChessboard::PC_WR] >= 2 && R >= 14)
        grand.m_nSpecialHeuristics |= TChessboard::SH_SKIPWORSTWHITEMOVES;
    grand.m_nHeuristicsParams = grand.CalcHeuristicsParams<false>();
    const bool mated = grand.FindMate_WhiteMoves<WithMoveLog, 0, false>(true) > 0;
    if (mate_search::LeftForNextMove(grand.GetThreadInfo())) return false;
    if (mated) return true;
    constexpr uint32_t edge = TChessboard::SH_KEEPKINGONTHEEDGE | TChessboard::SH_KEEPKINGWITHINEXTEDGE |
                              TChessboard::SH_ASSERTBLACKKINGSURROUNDED;
    if (!(grand.m_nSpecialHeuristics & edge)) return false;
    grand.m_nSpecialHeuristics &= ~edge;
    grand.m_nSpecialHeuristics |= TChessboard::SH_SAVEQUEENROOK | TChessboard::SH_DONTLETPROMOTEDFIGUREMOVE;
    // Black's first figure joins the kept-blocked lists for this search only: its entry goes
    // again afterwards (the later entries move down one place), and the thread's record of
    // where and how the rule came on (pawns included, from the root, the starting plies) is
    // put back. Adding the entry switches the rule on here when it was off and rewrites that
    // record; left behind, it would key the parameters of the thread's later nodes that hold
    // the rule by a start no node made, and its pawn mark would let a later addition take in a
    // pawn that the rule of those nodes keeps out.
    // The entry is taken out here rather than by the set-up's removal, which also switches the
    // rule off in the node with its last entry and recomputes the node's parameters: this node
    // holds a word rewritten for the fallback searches alone, and once they are over its slot
    // is made afresh for the next reply, so only the thread's list, which the thread's later
    // nodes share, has to come back as it was.
    TThreadInfo& info = grand.GetThreadInfo();
    TRestore<uint8_t> inclPawns(info.m_bDLFUInclPawns), fromRoot(info.m_bDLFUFromRoot);
    TRestore<uint16_t> startPlies(info.m_shDLFUDynamicStartPlies);
    const unsigned char first = grand.GetFirstBlackFigure();
    struct TAddedEntry {
        TThreadInfo& info;
        TChessboard& node;
        int index;
        ~TAddedEntry()
        {
            if (index < 0) return;
            const int n = std::min<int>(info.m_nDLFUCount, 8);
            for (int i = index; i + 1 < n; ++i) {
                info.m_arDLFUSquares[i] = info.m_arDLFUSquares[i + 1];
                info.m_arDLFUOrigSquares[i] = info.m_arDLFUOrigSquares[i + 1];
                node.m_arDLFUSquares[i] = node.m_arDLFUSquares[i + 1];
            }
            // The freed slot reads empty, as every slot above the count does.
            if (n > 0) {
                info.m_arDLFUSquares[n - 1] = info.m_arDLFUOrigSquares[n - 1] = 255;
                node.m_arDLFUSquares[n - 1] = 255;
            }
            --info.m_nDLFUCount;
        }
    } added{info, grand, black && first < 64 ? grand.TryAddToDLFU<true, false>((char)first) : -1};
    grand.m_nHeuristicsParams = grand.CalcHeuristicsParams<false>();
    return grand.FindMate_WhiteMoves<WithMoveLog, 0, false>(true) > 0 &&
           !mate_search::LeftForNextMove(info);
}

// Candidates of the node at level FFMLevel (capped at 9); the entry node takes the key-move form.
template <bool AfterFirstMove, unsigned char FFMLevel, signed char VerifyHeuristics>
unsigned char FFMCandidatesAt(const TChessboard& node, TMove* moves, TMove* key, bool longRep)
{
    constexpr unsigned char Lx = FFMLevel > 9 ? 9 : FFMLevel;
    return node.FindMovesForFindForcedMate<AfterFirstMove, Lx, VerifyHeuristics == 1, AfterFirstMove, false>(moves, key,
                                                                                                             longRep);
}

}  // namespace forced_mate

template <bool WithMoveLog, bool Reserved1, short LookForQuickerMateDepth, bool RegisterMode,
          unsigned char FFMLevel, signed char VerifyHeuristics, bool Reserved2, bool ExtraStep,
          class TThreadSearch>
char TChessboard::FindForcedMate_MultiThread(unsigned char count, TMove* moves, unsigned short Reserved)
{
    static_assert(!Reserved1 && !Reserved2, "the second and seventh switches are off in every spawner");
    constexpr TFFMSwitches switches{
        WithMoveLog, LookForQuickerMateDepth, (signed char)(RegisterMode ? 1 : 0), FFMLevel, VerifyHeuristics, ExtraStep};
    if constexpr (std::is_same_v<TThreadSearch, TFFMNodeSearch>)
        return __FindForcedMateSplit(count, moves, switches);
    else
        return __FindForcedMateSplitWith<TThreadSearch>(count, moves, switches);
}

template <bool WithMoveLog, bool AfterFirstMove, short LookForQuickerMateDepth, signed char RegisterMode,
          unsigned char FFMLevel, signed char VerifyHeuristics, bool Reserved, bool ExtraStep>
bool TChessboard::FindForcedMate(unsigned short n)
{
    using namespace forced_mate;
    using namespace mate_search;
    static_assert(AfterFirstMove == Reserved, "the entry switch and its twin agree");
    static_assert(!(AfterFirstMove && ExtraStep), "the entry node never caps queen moves");
    // Only the classes the level threads' dispatch knows split: the threads of any other
    // class could not reach their node and would report a false "no mate". Besides the grid's
    // classes it knows the negative classes of the level-2 search that the queen-capture
    // fallback runs without logging, in register mode 1 and other-heuristics mode 0: their
    // threads run this very search on their share of the moves.
    constexpr bool kHasSplit = !AfterFirstMove && RegisterMode != -1;
    constexpr bool kNegativeLevel2 = (LookForQuickerMateDepth == -11 || LookForQuickerMateDepth == -32767) &&
                                     !WithMoveLog && RegisterMode == 1 && FFMLevel == 2 &&
                                     VerifyHeuristics == 0 && !ExtraStep;
    constexpr bool kSplits = kHasSplit && (LookForQuickerMateDepth == 9 || LookForQuickerMateDepth == 11 ||
                                           LookForQuickerMateDepth == 32767 || kNegativeLevel2);
    // The class of the nodes called after Black's replies and of the retry.
    constexpr short ReplyDepthClass =
        LookForQuickerMateDepth < 0 ? (short)-LookForQuickerMateDepth : LookForQuickerMateDepth;
    constexpr bool logs = WithMoveLog;
    TThreadInfo& info = GetThreadInfo();
    TProblem& problem = *m_pProblem;
    const uint16_t R = m_nPliesLeft, T = m_nTaskPlies;
    const int16_t self = info.m_shThreadId;
    const uint32_t entryWord = m_nSpecialHeuristics;

    // Hand-over: the first node of a split thread takes its candidates from the shared list
    // (mode 3 or more); modes 1 and 2 hand it a list of its own on the thread record.
    const uint8_t handOver = info.m_nHandOverMode;
    info.m_nHandOverMode = 0;
    TSharedCandidateMoves* shared =
        handOver >= 3 ? static_cast<TSharedCandidateMoves*>(info.m_pSharedCandidates) : nullptr;
    const TMove* handed = handOver == 1 || handOver == 2 ? info.m_pHandOverMoves : nullptr;
    const unsigned char handedCount = handed ? std::min(info.m_nHandOverCount, FFM_LIST_CAPACITY) : 0;
    TMove keyMove = info.m_keyMove;
    const uint16_t budget = (uint16_t)(2 * n - 1);
    const uint16_t d = std::min<uint16_t>(R, budget);
    // A mate proved while the quicker-mate search's extension let the white level accept a
    // longer one is stored that many plies longer, as the white level stores its own.
    const uint16_t e = info.m_bQuickerMateShorter ? (uint16_t)(2 * info.m_shQuickerMateFound) : 0;
    // The minimum is taken in 32 bits: with n = 32767 the budget t is 65533 plies, and t + e
    // in 16 bits would wrap (65533 + 4 is 1) and store a mate far shorter than the node's.
    const auto storedDepth = [&](uint16_t t) { return (uint16_t)std::min<unsigned>(R + e, t + e); };

    // Shallow end: a mate in one, or in two when three plies are allowed.
    if constexpr (!AfterFirstMove) {
        if (budget < 4 || R < 4) {
            const uint16_t m = std::min<uint16_t>(R, budget);
            bool found = FindMoveThatMates<0, 0, true>() != 0;
            if (!found && m == 3) {
                if (R == 3) {
                    found = __FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0;
                } else {
                    TChessboard* copy = ChildSlot(*this);
                    copy->m_nPliesLeft = 3;
                    copy->m_pParent = m_pParent;
                    found = copy->__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0;
                }
            }
            if constexpr (logs)
                if (LogsMoves<true>()) LogMoveResult(found ? 1 : (budget >= R ? 0 : -4));
            return found;
        }
    }

    bool restarted = false;
    for (;;) {
        // Register look-up: on entry in register mode 1, after a restart in every mode. A
        // restart looks up under the node's words as they are now (the first pass's ordering
        // may have changed them); the forced-mate test reads the word the node had on entry.
        if ((RegisterMode == 1 && !AfterFirstMove) || restarted) {
            if (T >= 10 && IsComparable()) {
                // The one-colour marker goes on the node's own board for the look-up, not on a copy
                // of its squares made at every look-up: nothing else reads the node meanwhile, and
                // the guard empties the square again on every way out.
                TOneColourMarker marker(*this);
                signed char code = -2;
                if (marker.Ready())
                    code = problem.m_tempRegister.IsMate(d, m_arBoard, m_nSpecialHeuristics, m_nHeuristicsParams);
                marker.Remove();
                const bool ffmWord = (entryWord & SH_FINDFORCEDMATE) != 0;
                if (code == 0) return false;
                if (code > 0) return true;
                if (code == -1) {
                    if (!(m_byMode >= 2 || (RegisterMode != 0 && !ffmWord))) return false;
                } else if (code != -2 && code != -3) {
                    if (RegisterMode == 0 || ffmWord) return false;
                }
            }
            // Old-position check: a solved ancestor ends the subtree by unwinding to it.
            if (R >= 15 && R + 2 < T && !info.m_nQuickerMateNesting && !info.m_nQuickerMateDoubtfulNesting &&
                !info.m_nDoubtfulNesting && !info.m_nSortWhiteMovesNesting && !problem.m_bBestDefenceFlag &&
                !problem.m_bPreparingDescription && !(m_nSpecialHeuristics & SH_USEBLOCKBLACKPAWNSLEVEL) &&
                !StopAimedHere(*this)) {
                const uint64_t now = NowMs();
                const uint64_t interval = T > 126 ? 300000 : 60000;
                if (now > info.m_ulCheckTimeMs + interval) {
                    const uint32_t found = IsOldPosAlreadySolved();
                    info.m_ulCheckTimeMs = now;
                    const int16_t P = (int16_t)(found & 0xFFFF);
                    const signed char code = (signed char)((found >> 16) & 0xFF);
                    // An ancestor the register knows only as doubtful (255) is unwound to in
                    // safe mode alone, as the white level's check does: there no position
                    // reached by a repetition is entered, so the mark is the ancestor's own
                    // failure. In quick mode every position reached after a repetition is
                    // marked doubtful, a failure of that one line, and the ancestor this thread
                    // still searches may yet mate (a flag that every solve sets would
                    // trust the mark in quick mode as well).
                    if (P > (int16_t)R && (code >= 0 || problem.m_bSafeMode)) {
                        if (!(P & 1) || P >= (int16_t)T) {
                            std::this_thread::yield();
                        } else {
                            problem.m_nPositionsSearched.fetch_add(1);
                            if (P - (int16_t)R <= 120) throw TDepthAndCode{P, code};
                            info.m_shUnwindDepth = P;
                            info.m_cUnwindCode = code;
                            for (;;) {
                                const unsigned char r = problem.TrySetStopThread(3, self);
                                if (r == 1) info.m_nStopReason = 2;
                                if (r || StopAimedHere(*this) || SchedulerState(info) > 1) break;
                            }
                        }
                    }
                }
            }
        }

        bool repThis = false, repGrand = false;
        if constexpr (!AfterFirstMove) {
            // Repetition tests.
            if (R >= 13) {
                repThis = IsStartingPosRepWithOnePieceCaptured<6, true, true>();
                if (!repThis && T - R >= 6 && m_pParent && m_pParent->m_pParent)
                    repGrand = m_pParent->m_pParent->IsStartingPosRepWithOnePieceCaptured<6, true, true>();
            }
            // Progress report.
            if constexpr (LookForQuickerMateDepth == 9 || LookForQuickerMateDepth == 7 ||
                          LookForQuickerMateDepth == 3) {
                if (R % 32 == 11 && (R == 11 || T - R >= 11)) {
                    if (const auto callback = ProgressCallbackFor(&problem)) {
                        callback(this, nullptr);
                        info.m_ulLastTimeMs = NowMs();
                    }
                }
            }
            // Quicker-mate probes under the probe word.
            if constexpr (LookForQuickerMateDepth > 0) {
                bool mate = false;
                uint16_t t = 0;
                {
                    TProbeWord<VerifyHeuristics> probe(*this);
                    if (LookForQuickerMateDepth == 32767 && problem.m_shLookForQuickerMateDepth >= 0) {
                        t = std::min<uint16_t>((uint16_t)problem.m_shLookForQuickerMateDepth, R);
                        mate = LookForQuickerMateDispatcher<0, true>(t);
                    } else if (budget <= 15) {
                        t = std::min<uint16_t>(std::min<uint16_t>(R, (uint16_t)(budget - 2)), 11);
                        mate = LookForQuickerMateDispatcher<0, true>(t);
                    } else if (R == 11) {
                        if (T >= 14) {
                            t = 11;
                            mate = LookForQuickerMate<0, 11, true, true>();
                        } else {
                            t = 9;
                            mate = LookForQuickerMate<0, 9, true, true>();
                        }
                    } else if (LookForQuickerMateDepth == 9 && R > 9) {
                        if (repThis || repGrand) {
                            t = 13;
                            mate = LookForQuickerMate<0, 13, true, true>();
                        } else if (!m_arPieceCount[PC_BQ] && R != T && m_pParent && m_pParent->m_pParent &&
                                   (m_pParent->m_pParent->m_arBoard[m_pParent->m_lastMove.to] & PT_MASK) == PT_QUEEN) {
                            t = 13;
                            mate = LookForQuickerMate<0, 13, true, true>();
                        } else if (m_chWhiteKingChecker != NO_SQUARE) {
                            const int c = m_chWhiteKingChecker;
                            if (c < 64 && m_arBoard[c] == BQ &&
                                __CanWhiteAdvantageouslyCapture<false>((char)(c & 7), (char)(c >> 3), 255) >= 0) {
                                t = 13;
                                mate = LookForQuickerMate<0, 13, true, true>();
                            } else {
                                t = 11;
                                mate = LookForQuickerMate<0, 11, true, true>();
                            }
                        } else if (R + 2 == T && m_pParent && m_pParent->m_arBoard[m_lastMove.from] == BK &&
                                   InCorner(m_lastMove.from) &&
                                   g_arDistFromEdge64[m_lastMove.to] != 0) {
                            t = 11;
                            mate = LookForQuickerMate<0, 11, true, true>();
                        } else {
                            t = 9;
                            mate = LookForQuickerMate<0, 9, true, true>();
                            if (!mate && R >= 16) {
                                t = 11;
                                mate = LookForQuickerMateOnlyAfterWhiteMajorFigureAttacksLineNearBlackKing<0, 9, true, true>();
                            }
                        }
                    } else {
                        constexpr int N = LookForQuickerMateDepth == 32767 ? 32767 : LookForQuickerMateDepth;
                        t = std::min<uint16_t>(R, (uint16_t)N);
                        mate = LookForQuickerMate<0, N, true, true>();
                    }
                }
                if (mate) {
                    if constexpr (RegisterMode != 0) InsertMate<2, false>(storedDepth(t));
                    return true;
                }
            }
        }

        // Long repetition (levels 0 to 2) or the queen-capture pre-check (levels 7 to 9).
        bool longRep = false;
        if constexpr (FFMLevel <= 2) longRep = IsLongRepetition(*this);
        if constexpr (FFMLevel >= 7) {
            if (TookUnpromotedQueen(*this) && info.m_bStrictFallbackAllowed) {
                constexpr short RetryDepthClass = AfterFirstMove ? LookForQuickerMateDepth : ReplyDepthClass;
                if (FindForcedMate<false, false, RetryDepthClass, RegisterMode, 2, VerifyHeuristics, false, false>(n))
                    return true;
            }
        }

        // Candidate white moves, the sort and the split.
        TMove list[FFM_LIST_CAPACITY];
        unsigned char count = 0, index = 0;
        if (shared) {
            count = shared->m_ucCount;
            std::memcpy(list, shared->m_arMoves, count * sizeof(TMove));
            index = TakeShared(*shared);
        } else if (handed) {
            count = handedCount;
            std::memcpy(list, handed, count * sizeof(TMove));
        } else {
            TMove scratch[1] = {{0, 0, 0, 0}};
            if constexpr (AfterFirstMove) {
                count = FFMCandidatesAt<true, FFMLevel, VerifyHeuristics>(*this, list, &keyMove, longRep);
            } else if (repThis) {
                count = FFMCandidatesAt<false, FFMLevel + 2, VerifyHeuristics>(*this, list, nullptr, longRep);
            } else if (repGrand) {
                count = FFMCandidatesAt<false, FFMLevel + 1, VerifyHeuristics>(*this, list, nullptr, longRep);
            } else {
                count = FFMCandidatesAt<false, FFMLevel, VerifyHeuristics>(*this, list, scratch, longRep);
            }
            // The doubtful line names the forced-mate heuristic as the reason (custom logging
            // writes no such line, and leaves the reason as it was).
            if constexpr (logs)
                if (!count && LogsMoves<true>()) info.m_nLogHeuristic = SH_FINDFORCEDMATE;
        }
        if constexpr (!AfterFirstMove && LookForQuickerMateDepth != 0) {
            // A shared list keeps its order: every thread of the split must give an index to
            // the same move, so each candidate is searched exactly once. An empty list has
            // nothing to order: the call would only adjust the node's heuristics words (after a
            // promotion, the blocked-figure rule), and the doubtful record of the node then
            // stays under the words it had on entry, the words its look-up uses next time.
            if (d >= 13 && count && !shared) {
                int mated = 0;
                unsigned char best = 0;
                count = SortWhiteMoves(count, list, mated, best, false, nullptr);
                if (mated) return true;
            }
        }
        if constexpr (kSplits) {
            if (n >= 16384 && (R >= 13 || ((R == 11 || R == 12) && (m_wState & 0x20))) &&
                (int)(T - R) / 2 <= (int)problem.m_nMultithreadingLevels - (problem.m_bAuxMate ? 0 : 1) &&
                !info.m_nQuickerMateNesting && !info.m_nQuickerMateDoubtfulNesting && count >= 2 && !handOver &&
                R != T && info.m_shBlockBlackPawnsLevel == (int16_t)0xFFFF && !(m_nSpecialHeuristics & SH_ZUGZWANGTRIANGLES) &&
                !info.m_nSortBlackMovesNesting && !info.m_nSortWhiteMovesNesting) {
                const char split =
                    FindForcedMate_MultiThread<WithMoveLog, AfterFirstMove, LookForQuickerMateDepth, RegisterMode == 1,
                                               FFMLevel, VerifyHeuristics, Reserved, ExtraStep>(count, list, n);
                // The spawner answers 1 (a thread mated), 0 (every thread failed) or 0x80 (no
                // thread started); it has no repetition result of its own, so a failed split is
                // always stored as a failure at the node's remaining plies.
                if ((unsigned char)split != 0x80) {
                    // A share left for a next-move request: the node leaves as its threads did,
                    // the thread's mark set for the nodes above, and stores nothing.
                    if (split == FFM_SPLIT_LEFT) {
                        LeaveForNextMove(*this);
                        return false;
                    }
                    // A split cut by a stop for this thread is no verdict, even where that stop
                    // was put back as an ancestor thread's: nothing is stored.
                    if (StopAimedHere(*this) || split == FFM_SPLIT_STOPPED) return (signed char)split > 0;
                    if ((signed char)split > 0) {
                        InsertMate<2, false>(R);
                        return true;
                    }
                    // Every thread failed: the node stays unproven at its remaining plies.
                    if (R >= 3 && T >= 7 && StopLevelFor(problem, self) < 2 && SchedulerState(info) <= 1 &&
                        !info.m_nSchedulerCuts && !info.m_nStopReason)
                        InsertMateDoubtful<2>(R);
                    return false;
                }
            }
        }
        if constexpr (!AfterFirstMove && LookForQuickerMateDepth != 0) {
            info.m_arMoveCount[R] = count;
            info.m_arMoveList[R] = list;
        }

        // The candidates one by one.
        unsigned char repetitions = 0;
        TChessboard* mating = nullptr;
        bool restart = false;
        // A candidate dropped on a next-move request: the node's failure is then unproven and
        // stored nowhere.
        bool requestDropped = false;
        // The index the loop goes on with in place of the next one, after a candidate whose
        // search the thread left for a next-move request.
        std::optional<unsigned char> resume;
        auto nextIndex = [&] {
            if (resume) return *std::exchange(resume, std::nullopt);
            return shared ? TakeShared(*shared) : (unsigned char)(index + 1);
        };
        for (; index < count && !mating && !restart; index = nextIndex()) {
            if constexpr (AfterFirstMove)
                if (!(list[index] == keyMove)) continue;
            // Request polling.
            for (;;) {
                if (!StopLevelFor(problem, self) && !SchedulerState(info)) break;
                if (StopAimedHere(*this)) {
                    // The thread's own stop is read once more, level and addressee together under
                    // the spin byte, before the unwinding is thrown and the stop cleared: a stop
                    // withdrawn since the first read, though it still names this thread, is no
                    // longer the thread's own, and a stop of all threads never unwinds.
                    if (info.m_nStopReason >= 2 && HoldsStopFor(problem, self) &&
                        info.m_shUnwindDepth - (int16_t)R <= 119) {
                        const TDepthAndCode pair{info.m_shUnwindDepth, info.m_cUnwindCode};
                        info.m_nStopReason = 0;
                        info.m_shUnwindDepth = 0;
                        info.m_cUnwindCode = -2;
                        problem.ClearThreadStop(TProblem::ALL_THREADS);
                        throw pair;
                    }
                    return false;
                }
                if (SchedulerState(info) > 1) return false;
                if (IsThreadNextMove()) {
                    const uint16_t requested = problem.m_nRequestDepth;
                    // A request for a node above: the node leaves, and the thread keeps the
                    // request's depth, so that every node on the way up takes the answer of
                    // the move it searched for no verdict. The answer is false also for the
                    // black node directly above: were it true, a node that read it would count
                    // a reply nobody searched whole as mated, and mate the candidate above it
                    // when that reply was its last.
                    // The entry node stands on the root's own board, at the root's plies: a
                    // request for those plies belongs to the caller that owns the key moves.
                    // Served here, it would be taken back and the only candidate, the key move,
                    // searched again, so the request would be lost; left with no verdict, the
                    // root's key-move loop serves it with its next key move (a key-move worker
                    // leaves the move open in its pool, takes the next one and serves the
                    // request at its loop's head).
                    if (requested > R || (AfterFirstMove && requested == R)) {
                        LeaveForNextMove(*this);
                        return false;
                    }
                    // The request's reorder mode postpones the candidate it interrupted.
                    const uint8_t mode = problem.m_nRequestKind;
                    // A list shared with the other threads of a split keeps its order: they
                    // take their indices from it, so a shifted copy here would skip one
                    // candidate and search another twice.
                    if (index > 0 && mode != 0 && !shared) {
                        DeferInterruptedMove(list, count, mode, index);
                        --index;
                        info.m_arMoveCount[R] = count;
                        info.m_arMoveList[R] = list;
                    }
                    if (!RearmSavedRequest(*this)) return false;
                    break;
                }
                SleepTenMs();
            }

            // White move.
            TMove candidate = list[index];
            TChessboard* child = ChildSlot(*this);
            if (!child->MakeWhiteMove<0, false, false>(candidate)) continue;
            const bool check = child->m_chBlackKingChecker != NO_SQUARE;
            if constexpr (FFMLevel == 0)
                if (!check) continue;
            if constexpr (!AfterFirstMove && LookForQuickerMateDepth != 0)
                info.m_arCurMoveIndex[R] = info.m_arCurMoveIndex2[R] = index;
            if constexpr (logs)
                if (LogsMoves<true>()) child->LogMove(candidate, true);
            if (child->CheckPositionRepetition()) {
                ++repetitions;
                continue;
            }
            TMove replies[SIDE_MOVES];
            int k = 0;
            // With no ply left for White after Black's reply only a mate counts.
            if (!child->m_nPliesLeft) {
                if (check && !child->FindOneValidMove4BlackWhenChecked()) mating = child;
                continue;
            }
            if (check) {
                if (!child->FindOneValidMove4BlackWhenChecked()) {
                    mating = child;
                    break;
                }
                k = child->FindMoves4BlackWhenChecked(replies);
            } else {
                k = GenerateBlackMoves(*child, replies);
                if (child->m_byFlags & 3) {
                    const unsigned char king = child->BlackKingSquare();
                    replies[k++] = TMove{king, king, 0, 0};
                }
            }
            bool dropped = false;
            if (k >= 2 && R >= 4) {
                const int r = child->SortBlackMoves<WithMoveLog, 0, VerifyHeuristics == 1>(k, replies, dropped);
                if (r == -3) ++repetitions;
                if (r < 0) continue;
                k = r;
            }
            if constexpr (LookForQuickerMateDepth != 0) {
                info.m_arMoveCount[R - 1] = (unsigned char)k;
                info.m_arMoveList[R - 1] = replies;
            }
            if (k == 0) {
                if (check || dropped) mating = child;
                continue;
            }

            // Black replies.
            bool fails = false;
            int made = 0;
            // The reply's search was left for a request aimed at this node or above.
            bool leftCandidate = false;
            for (int j = 0; j < k && !fails; ++j) {
                TChessboard* grand = ChildSlot(*child);
                TMove reply = replies[j];
                const signed char res = grand->MakeBlackMove<0, false, false>(reply, false);
                if (res < 0) {
                    fails = true;
                    break;
                }
                if (res == 0) continue;
                ++made;
                if constexpr (LookForQuickerMateDepth != 0)
                    info.m_arCurMoveIndex[R - 1] = info.m_arCurMoveIndex2[R - 1] = (unsigned char)j;
                if constexpr (logs)
                    if (LogsMoves<true>()) grand->LogMove(reply, true);
                unsigned short next = (unsigned short)(n - 1);
                if constexpr (ExtraStep) next = QueenCappedBudget(*this, *child, n);
                if (grand->CheckPositionRepetition()) {
                    fails = true;
                    break;
                }
                bool mates = false;
                try {
                    mates = grand->FindForcedMate<WithMoveLog, false, ReplyDepthClass, RegisterMode, FFMLevel,
                                                  VerifyHeuristics, false, ExtraStep>(next);
                    if constexpr (FFMLevel <= 2) {
                        if (!mates && longRep && !LeftForNextMove(info)) {
                            TRestore<uint8_t> level(info.m_nFFMLevel);
                            info.m_nFFMLevel = 3;
                            grand->m_nHeuristicsParams = grand->CalcHeuristicsParams<false>();
                            mates = grand->FindForcedMate<WithMoveLog, false, ReplyDepthClass, RegisterMode, 3,
                                                          VerifyHeuristics, false, ExtraStep>(next);
                        }
                    }
                } catch (const TDepthAndCode& pair) {
                    if (pair.first != (int16_t)R) throw;
                    restart = true;
                    break;
                }
                if (!LeftForNextMove(info)) {
                    if (IsNextMoveOnThisOrItsMTLThread() && problem.m_nRequestDepth < R)
                        problem.PutBackReplacedRequest();
                    // Fallbacks after a capture of a black figure, when Black is nearly stripped.
                    if (!mates)
                        mates =
                            FFMFallbackRefutes<WithMoveLog>(*this, *child, *grand, candidate, R);
                }
                // The thread left the reply's search, or a fallback's, for a next-move request:
                // its answer is no verdict. Gone meanwhile, the request leaves the reply to be
                // searched again; aimed at the black node, it is served there with that reply
                // (kind 1 swaps it with the next one, other kinds but 0 move it to the end, and
                // either way it is searched again, also when it was the last; kind 0 drops it,
                // and the candidate stays unproven); aimed higher, the candidate's node deals
                // with it.
                if (LeftForNextMove(info)) {
                    const ELeftMove left = AfterLeftMove(*child);
                    if (left == ELeftMove::Leave) {
                        leftCandidate = true;
                        break;
                    }
                    --made;
                    if (left == ELeftMove::Served) {
                        const uint8_t kind = problem.m_nRequestKind;
                        if (kind == 0) {
                            requestDropped = fails = true;
                        } else if (j + 1 < k) {
                            DeferInterruptedMove(replies, (unsigned)k, kind, (unsigned)(j + 1));
                        }
                        if (!RearmSavedRequest(*child)) return false;
                        if (fails) break;
                    }
                    --j;
                    continue;
                }
                if (!mates) fails = true;
            }
            if (restart) break;
            if (leftCandidate) {
                // As above, for the candidate: a request aimed above ends the node, one gone
                // leaves the candidate to be searched again, one for this node is served with
                // it. A shared list keeps its order, and the key move of an entry node is its
                // only candidate: both search the candidate again where it stands. An entry
                // node's plies are the root's, though: served here, a request for them would
                // only search the key move again and be lost, so the entry node leaves it, with
                // no verdict, to the caller that owns the key moves, as at its poll above.
                const ELeftMove left = AfterLeftMove(*this);
                if (left == ELeftMove::Leave) return false;
                if constexpr (AfterFirstMove)
                    if (left == ELeftMove::Served && problem.m_nRequestDepth == R) {
                        LeaveForNextMove(*this);
                        return false;
                    }
                if (left == ELeftMove::Served) {
                    const uint8_t kind = problem.m_nRequestKind;
                    if (kind == 0) {
                        requestDropped = true;
                    } else if (!shared && !AfterFirstMove && index + 1 < count) {
                        DeferInterruptedMove(list, count, kind, (unsigned)(index + 1));
                        info.m_arMoveCount[R] = count;
                        info.m_arMoveList[R] = list;
                    }
                    if (!RearmSavedRequest(*this)) return false;
                    if (kind == 0) continue;
                }
                resume = index;
                continue;
            }
            if (fails) continue;
            // No reply made and Black not in check is a stalemate only when the ordering dropped
            // none: a reply it dropped was a legal move it had already found refuted, so Black
            // had a move, and a node whose every reply was dropped or refuted is a mate.
            if (made == 0 && !check && !dropped && FFMLevel >= 1) continue;
            mating = child;
        }
        if (restart) {
            restarted = true;
            continue;
        }

        // Result store.
        if (mating) {
            if constexpr (RegisterMode != 0) InsertMate<2, false>(storedDepth(budget));
            if constexpr (logs)
                if (LogsMoves<true>()) mating->LogMoveResult(1);
            return true;
        }
        if constexpr (!AfterFirstMove && RegisterMode == 1) {
            if (!handOver && !repetitions && !requestDropped && !info.m_nDoubtfulNesting && T >= 7 && R >= 3 &&
                StopLevelFor(problem, self) < 2 && SchedulerState(info) <= 1 && !info.m_nSchedulerCuts &&
                !info.m_nStopReason && (m_nSpecialHeuristics & SH_FINDFORCEDMATE))
                InsertMateDoubtful<0>(d);
        }
        if constexpr (logs)
            if (LogsMoves<true>()) LogMoveResult(-1);
        return false;
    }
}

// Every node of the table is instantiated in exactly one instance file: the others only see
// these declarations, so a change to the node body rebuilds the instance files in parallel.
#define FFM_INSTANTIATE_NODE(A, S, C, L, D, F) \
    template bool TChessboard::FindForcedMate<A, false, S, C, L, D, false, F>(unsigned short);
#define FFM_INSTANTIATE_ENTRY(A, S, L, D) \
    template bool TChessboard::FindForcedMate<A, true, S, 1, L, D, true, false>(unsigned short);
#define FFM_EXTERN_NODE(A, S, C, L, D, F) extern FFM_INSTANTIATE_NODE(A, S, C, L, D, F)
#define FFM_EXTERN_ENTRY(A, S, L, D) extern FFM_INSTANTIATE_ENTRY(A, S, L, D)
FFM_GRID(FFM_EXTERN_NODE)
FFM_OFF_GRID_NODES(FFM_EXTERN_NODE)
FFM_ENTRIES(FFM_EXTERN_ENTRY)
#undef FFM_EXTERN_NODE
#undef FFM_EXTERN_ENTRY
