// Quicker mates: whether White, to move, mates within fewer plies than the node has left. The
// white level of the mate search runs on the unchanged position with the remaining plies
// lowered to 1, 3, 5, ... up to a bound, so a short mate costs a short search. While a step
// runs, the thread record says by how much the depth was shortened and how much longer a
// register mate may be and still count (the register allowance).
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/core/captured_piece.h"
#include "chess/board/core/static_tables.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"

using namespace mate_search;
using namespace short_mates;

namespace {

constexpr uint32_t EDGE_HEURISTICS = TChessboard::SH_KEEPKINGONTHEEDGE | TChessboard::SH_KEEPKINGWITHINEXTEDGE |
                                     TChessboard::SH_DONTLETFIGUREUNBLOCK |
                                     TChessboard::SH_ASSERTBLACKKINGSURROUNDED;

unsigned WhiteFigures(const TChessboard& n)
{
    return n.m_arPieceCount[TChessboard::PC_WQ] + n.m_arPieceCount[TChessboard::PC_WR] +
           n.m_arPieceCount[TChessboard::PC_WB] + n.m_arPieceCount[TChessboard::PC_WN];
}

unsigned BlackFigures(const TChessboard& n)
{
    return n.m_arPieceCount[TChessboard::PC_BQ] + n.m_arPieceCount[TChessboard::PC_BR] +
           n.m_arPieceCount[TChessboard::PC_BB] + n.m_arPieceCount[TChessboard::PC_BN];
}

unsigned MenOnBoard(const TChessboard& n)
{
    unsigned men = 0;
    for (int s = 0; s < 64; ++s) men += n.m_arBoard[s] != 0;
    return men;
}

bool WhitePawnOnSeventh(const TChessboard& n)
{
    for (int s = 48; s < 56; ++s)
        if (n.m_arBoard[s] == WP) return true;
    return false;
}

// The white figures (queens, rooks, bishops, knights) that are blocked.
unsigned BlockedWhiteFigures(const TChessboard& n)
{
    unsigned blocked = 0;
    for (unsigned char s = 0; s < 64; ++s) {
        const unsigned char piece = n.m_arBoard[s];
        if ((piece & WHITE) && (piece & PT_MASK) != PT_KING && (piece & PT_MASK) != PT_PAWN)
            blocked += n.IsWhiteFigureBlocked<true>((char)s);
    }
    return blocked;
}

// Whether White's move into the parent captured the black queen, and that queen was not a pawn
// promoted during the line: the capture square is followed back through the earlier black
// moves of the line (every other ancestor), taking a move's start square whenever it ended on
// the tracked square, so that a queen promoted elsewhere that walked to the capture square is
// still found; a start square that held a black pawn marks a promoted queen. A queen that
// walked to the capture square after promoting counts as promoted all the same: taking it only
// wins back what the promotion gave Black, wherever it is taken, while the longer bound is for
// winning a queen Black had from the start (the same walk as the forced-mate search's). The
// line ends at the task's root, unless the search starts from a position reached by moves on
// the board: those moves are then part of the line.
bool CapturedAnOriginalQueen(const TChessboard& node)
{
    const TChessboard* parent = node.m_pParent;
    if (!parent || !parent->m_pParent) return false;
    const TChessboard* before = parent->m_pParent;  // White to move before the capture
    const TMove capture = parent->m_lastMove;
    if (before->m_arBoard[capture.to] != BQ) return false;
    const bool movesAbove = node.m_pProblem && node.m_pProblem->m_bAuxMate;
    // The capture was White's first move of the task: nothing to follow.
    if (node.m_nTaskPlies - node.m_nPliesLeft < 3 && !(movesAbove && before->m_pParent)) return true;
    unsigned char tracked = capture.to;
    for (const TChessboard* b = before; b && b->m_pParent; b = b->m_pParent->m_pParent) {
        if (b->m_nPliesLeft == b->m_nTaskPlies && !movesAbove) break;
        const TMove black = b->m_lastMove;  // Black's move into b
        if (black.from == black.to || black.to != tracked) continue;
        // A pawn that may only capture still promotes by a capture.
        if (IsBlackPawnCode(b->m_pParent->m_arBoard[black.from])) return false;
        tracked = black.from;
        if (!b->m_pParent->m_pParent) break;
    }
    return true;
}

// Puts the thread's quicker-mate bookkeeping, the node and the problem's node counters back on
// every way out of a quicker-mate search, the unwinding of a stop or (depth, code) pair
// included: a stale allowance would let an ancestor accept register mates that are too long.
class TQuickerMateScope {
public:
    TQuickerMateScope(TChessboard& node, bool secondCounter)
        : m_node(node),
          m_info(node.GetThreadInfo()),
          m_problem(*node.m_pProblem),
          m_plies(node.m_nPliesLeft),
          m_shortening(m_info.m_shQuickerMateDepth),
          m_allowance(m_info.m_shQuickerMateFound),
          m_allowanceUsed(m_info.m_bQuickerMateShorter),
          m_ownNodes{m_info.m_arOwnNodes[0], m_info.m_arOwnNodes[1]},
          m_secondCounter(secondCounter)
    {
        ++m_info.m_nQuickerMateNesting;
    }
    ~TQuickerMateScope()
    {
        if (m_stepRunning) m_node = m_saved;
        m_node.m_nPliesLeft = m_plies;
        // This call's own nodes leave the problem's counters, and what other threads added
        // stays: putting a counter back to its value at entry would also wipe out the nodes the
        // problem's other search threads counted meanwhile, and the node count the solve reports
        // would fall short of the nodes it searched.
        m_problem.m_nNodesTotal.fetch_sub(m_info.m_arOwnNodes[0] - m_ownNodes[0]);
        m_info.m_arOwnNodes[0] = m_ownNodes[0];
        if (m_secondCounter) {
            m_problem.m_nNodesAnalyzed.fetch_sub(m_info.m_arOwnNodes[1] - m_ownNodes[1]);
            m_info.m_arOwnNodes[1] = m_ownNodes[1];
        }
        const bool outermost = m_info.m_nQuickerMateNesting == 1;
        m_info.m_shQuickerMateDepth = outermost ? 0 : m_shortening;
        m_info.m_shQuickerMateFound = outermost ? 0 : m_allowance;
        // Granting its allowance, the outermost search clears the mark of a mate taken under
        // one so that its own stores follow its own allowance; on the way out it gives back a
        // mark that stood before. A caller that runs several such searches in turn and asks
        // the mark afterwards (the unbounded search's probes, one search after each of Black's
        // answers) would otherwise see only the last one's, and store as proved within its
        // plies a mate that an earlier search took from the register under its allowance.
        if (outermost) m_info.m_bQuickerMateShorter = (uint8_t)(m_info.m_bQuickerMateShorter | m_allowanceUsed);
        // With the outermost search its start node goes: the slot is reused by the search
        // that goes on, and a thread record copied for another thread would point into this
        // thread's stack.
        if (outermost) m_info.m_pQuickerMateRoot = nullptr;
        --m_info.m_nQuickerMateNesting;
    }
    TQuickerMateScope(const TQuickerMateScope&) = delete;
    TQuickerMateScope& operator=(const TQuickerMateScope&) = delete;

    // A step keeps the node's copy from before it and puts it back when it ends, also when
    // it unwinds.
    void BeginStep()
    {
        m_saved = m_node;
        m_stepRunning = true;
    }
    void EndStep()
    {
        m_node = m_saved;
        m_stepRunning = false;
    }

private:
    TChessboard& m_node;
    TThreadInfo& m_info;
    TProblem& m_problem;
    const uint16_t m_plies;
    const uint16_t m_shortening, m_allowance;
    const uint8_t m_allowanceUsed;
    const uint64_t m_ownNodes[2];
    const bool m_secondCounter;
    TChessboard m_saved{};
    bool m_stepRunning = false;
};

// Lowers the nesting count for the dual-zugzwang test and clears the shortening and the
// allowance; puts all three back also when the test unwinds.
class TDualZugzwangScope {
public:
    explicit TDualZugzwangScope(TThreadInfo& info)
        : m_info(info), m_shortening(info.m_shQuickerMateDepth), m_allowance(info.m_shQuickerMateFound)
    {
        --m_info.m_nQuickerMateNesting;
        m_info.m_shQuickerMateDepth = 0;
        m_info.m_shQuickerMateFound = 0;
    }
    ~TDualZugzwangScope()
    {
        m_info.m_shQuickerMateDepth = m_shortening;
        m_info.m_shQuickerMateFound = m_allowance;
        ++m_info.m_nQuickerMateNesting;
    }
    TDualZugzwangScope(const TDualZugzwangScope&) = delete;
    TDualZugzwangScope& operator=(const TDualZugzwangScope&) = delete;

private:
    TThreadInfo& m_info;
    const uint16_t m_shortening, m_allowance;
};

}  // namespace

uint16_t TChessboard::QuickerMateAllowance(uint16_t R, uint16_t B, uint16_t i, uint16_t current, bool mayGrant)
{
    const uint16_t d = (uint16_t)((R - i) / 2);
    // Granted three moves short of the bound when enough depth was cut off, then following
    // the depth of the later steps.
    if (i + 6 == B) return R - i >= 15 && mayGrant ? d : current;
    if (i + 6 > B && current) return d;
    return current;
}

uint16_t TChessboard::QuickerMateBound(int mode, bool& endAtOnce) const
{
    const TProblem& problem = *m_pProblem;
    const TThreadInfo& info = GetThreadInfo();
    const uint32_t sh = m_nSpecialHeuristics;
    const uint16_t R = m_nPliesLeft;
    endAtOnce = false;
    uint16_t B;
    // The best-defence search without its quick rule, and the user's depth.
    if (mode != 0 && !problem.m_bFindBestDefenceQuick) return std::min<uint16_t>((uint16_t)(R - 2), R);
    if (problem.m_shLookForQuickerMateDepth >= 0)
        return std::min<uint16_t>((uint16_t)problem.m_shLookForQuickerMateDepth, R);
    // One move less than the node has, at most 13.
    const bool sweeping = (sh & SH_SWEEPINGWHITEROOK) && m_posBlackKing.y != 0 && info.m_nQuickerMateNesting == 1;
    B = std::min<uint16_t>(sweeping ? R : (uint16_t)(R - 1), 13);
    // Cap at 11.
    const unsigned wq = m_arPieceCount[PC_WQ], figures = WhiteFigures(*this);
    bool cap;
    if (sh == 0 || (m_wState & 0x20) || (wq >= 2 && figures > 2))
        cap = true;
    else if ((sh & EDGE_HEURISTICS) || R >= m_nTaskPlies - 4)
        cap = false;
    else if (!wq)
        cap = true;
    else if (figures == 1)
        // A lone queen does not mate without its king: the king's walk decides how soon a mate
        // can come, while the queen crosses the board in one move. Measured from the queen,
        // the cap would cut the search short where the king stands ready and leave it long
        // where the king is still far away.
        cap = KingDistance(WhiteKingSquare(), BlackKingSquare()) >= 4 && !AnyWhitePawnsInBlackKingsNeighbourhood();
    else
        cap = false;
    if (cap) B = std::min<uint16_t>(B, 11);
    // Zugzwang, one-colour play and the sweeping rook.
    if (sh & (SH_ZUGZWANG | SH_ONECOLORPLAYPOSSIBLE | SH_SWEEPINGWHITEROOK)) {
        if ((sh & SH_ONECOLORPLAYPOSSIBLE) || (m_wState & 0x80)) {
            const uint16_t h = B / 2;
            B = (B > 9 || h + 3 >= R) ? (uint16_t)(h + 1) : (uint16_t)(h + 3);
        }
        if ((sh & (SH_ZUGZWANG | SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED)) ==
            SH_ZUGZWANG)
            B = std::min<uint16_t>(B, 11);
        if (sh & SH_SWEEPINGWHITEROOK) B = std::min<uint16_t>(B, 9);
    }
    if (m_wState2 & 0x200) B = std::min<uint16_t>(B, 11);
    if (m_wState2 & 0x4) {
        if (!(sh & SH_ZUGZWANG)) {
            B = std::min<uint16_t>(B, info.m_shHowManyAnswersDepth);
        } else if (R == m_nTaskPlies - 2 && IsMoveByBlackPawnBlockedForZugzwang()) {
            endAtOnce = true;
            return 0;
        }
    }
    // Many queens on a thin board.
    if (wq >= 3 && MenOnBoard(*this) < 16) B = std::min<uint16_t>(B, 9);
    // After the capture of Black's last queen, one that was not promoted during the line.
    const TChessboard* parent = m_pParent;
    if (parent && !m_arPieceCount[PC_BQ] && R + 1 >= 2 * B && CapturedAnOriginalQueen(*this) &&
        (sh & EDGE_HEURISTICS) && wq && (figures == 2 || figures == 3)) {
        B = (uint16_t)(B + 6);
        while (B > R && B >= 2) B = (uint16_t)(B - 2);
    }
    // After a queen promotion with a pawn still on the seventh rank and few free figures.
    if (parent && parent->m_pParent && (m_pParent->m_lastMove.promotion & PT_MASK) == PT_QUEEN &&
        (parent->m_pParent->m_arBoard[parent->m_lastMove.from] & PT_MASK) == PT_PAWN && B <= 13 &&
        WhitePawnOnSeventh(*this) && figures - BlockedWhiteFigures(*this) < 2)
        B = (uint16_t)(B + 2);
    // A queen without edge heuristics near the full depth.
    if (!(sh & EDGE_HEURISTICS) && B >= 13 && !(sh & (SH_SEASNAKE | SH_FINDFORCEDMATE | SH_DONTLETFIGUREUNBLOCK)) &&
        R - B <= 4 && wq)
        B = (uint16_t)(B - 2);
    return std::min<uint16_t>(B, R);
}

template <int mode, int maxPlies, bool deepen, bool keepBook>
bool TChessboard::LookForQuickerMate()
{
    static_assert(mode >= 0 && mode <= 2);
    TThreadInfo& info = GetThreadInfo();
    TProblem& problem = *m_pProblem;
    // An unbounded search does nothing inside a doubtful search.
    if constexpr (maxPlies == -1)
        if (info.m_nQuickerMateDoubtfulNesting) return false;
    const uint16_t R = m_nPliesLeft;
    bool found = false;
    uint16_t B = 0;
    {
        // The call is counted; everything comes back on the way out.
        TQuickerMateScope scope(*this, mode == 2);
        // The bound.
        if constexpr (maxPlies == -1) {
            bool endAtOnce = false;
            B = QuickerMateBound(mode, endAtOnce);
            if (endAtOnce) return false;
        } else if constexpr (mode == 2) {
            B = problem.m_bFindBestDefenceQuick ? (uint16_t)maxPlies : (uint16_t)(R - 2);
            B = std::min(B, R);
        } else {
            B = std::min<uint16_t>(R, (uint16_t)maxPlies);
        }
        // Whether the dual-zugzwang test may be tried once.
        bool zugzwangTried = true;
        if constexpr (keepBook)
            zugzwangTried = m_byMode > 1 || m_chWhiteKingChecker != NO_SQUARE ||
                            info.m_bDualZugzwangCheck || R < ((m_wState & 0x2) ? 14 : 12) ||
                            (m_nSpecialHeuristics & SH_SWEEPINGWHITEROOK);
        // The outermost search of the thread.
        const bool outermost = info.m_nQuickerMateNesting == 1;
        if (outermost) {
            info.m_shQuickerMateDepth = 0;
            info.m_shQuickerMateFound = 0;
            info.m_shQuickerMateStartPly = R;
            info.m_pQuickerMateRoot = this;
        }
        // The steps, shallowest first.
        for (uint16_t i = deepen ? 1 : B; B && i <= B && !found; i = (uint16_t)(i + 2)) {
            // A stop for this thread or all ends the deepening.
            if (problem.m_nStopLevel.load(std::memory_order_relaxed) == 3 && IsStopThread()) break;
            // The dual-zugzwang test, once.
            if (keepBook && !zugzwangTried && m_bWhiteFigureSquaresValid && (i >= R / 3 || i + 1 >= B) &&
                !info.m_nDoubtfulNesting) {
                zugzwangTried = true;
                TDualZugzwangScope zugzwang(info);
                if (IsItDualZugzwang<mode>(nullptr)) {
                    found = true;
                    break;
                }
            }
            // The copy, and the bookkeeping of the shortened depth.
            scope.BeginStep();
            const uint16_t d = (uint16_t)((R - i) / 2);
            if constexpr (keepBook) {
                if (outermost) {
                    info.m_shQuickerMateDepth = d;
                    // Under the lone-figure rule (White's ordering at a root rich in white
                    // figures sets it for its look-aheads) only one white figure against none
                    // earns the allowance.
                    const bool mayGrant =
                        !(m_wState & 0x800) && (!info.m_bLFQMLoneFigureRule ||
                                                (WhiteFigures(*this) == 1 && BlackFigures(*this) == 0));
                    const uint16_t allowance = QuickerMateAllowance(R, B, i, info.m_shQuickerMateFound, mayGrant);
                    if (allowance && !info.m_shQuickerMateFound) info.m_bQuickerMateShorter = 0;
                    info.m_shQuickerMateFound = allowance;
                } else {
                    info.m_shQuickerMateDepth = (uint16_t)(info.m_shQuickerMateDepth + d);
                    if (info.m_shQuickerMateFound) info.m_shQuickerMateFound = (uint16_t)(info.m_shQuickerMateFound + d);
                }
            }
            // The white level at depth i, then the node back.
            RepetitionMark(info, i) = RepetitionMark(info, R);
            m_nPliesLeft = i;
            const signed char result = FindMate_WhiteMoves<false, mode, false>(true);
            scope.EndStep();
            // A nested search takes its shortening back.
            if constexpr (keepBook) {
                if (!outermost) {
                    if (info.m_shQuickerMateFound) info.m_shQuickerMateFound = (uint16_t)(info.m_shQuickerMateFound - d);
                    if (info.m_shQuickerMateDepth)
                        info.m_shQuickerMateDepth = (uint16_t)(info.m_shQuickerMateDepth - d);
                }
            }
            found = result > 0;
            if (!deepen) break;
        }
    }
    // The further probes of the unbounded search of the normal mode, outside the nesting.
    if constexpr (mode == 0 && maxPlies == -1)
        if (!found) return QuickerMateProbes(B);
    return found;
}

template <int mode, bool Reserved>
bool TChessboard::LookForQuickerMateDispatcher(uint16_t plies)
{
    switch (plies) {
        case 0xFFFF: return LookForQuickerMate<mode, -1, true, true>();
        case 0: return false;
        case 1:
        case 2: return FindMoveThatMates<0, 0, true>() != 0;
        case 3:
        case 4: return LookForQuickerMate<mode, 3, true, true>();
        case 5:
        case 6: return LookForQuickerMate<mode, 5, true, true>();
        case 7:
        case 8: return LookForQuickerMate<mode, 7, true, true>();
        case 9:
        case 10: return LookForQuickerMate<mode, 9, true, true>();
        case 11:
        case 12: return LookForQuickerMate<mode, 11, true, true>();
        case 13:
        case 14: return LookForQuickerMate<mode, 13, true, true>();
        case 15:
        case 16: return LookForQuickerMate<mode, 15, true, true>();
        case 17:
        case 18: return LookForQuickerMate<mode, 17, true, true>();
        default: return false;
    }
}

template <int mode, int maxPlies, bool deepen, bool keepBook>
bool TChessboard::LookForQuickerMateAfterAnyBlackResponse() const
{
    TMove replies[MOVE_LIST_CAPACITY + 1];
    unsigned char n = GenerateReplies(*this, replies);
    n = FilterOutIllegalBlackMoves<false>(replies, n);
    if (!n) return m_chBlackKingChecker != NO_SQUARE;
    return SweepBlackReplies(*this, replies, n, [](TChessboard& next, int) {
               const bool mated = next.m_nPliesLeft < 2
                                      ? next.FindMoveThatMates<0, 0, true>() != 0
                                      : next.LookForQuickerMate<mode, maxPlies, deepen, keepBook>();
               return !mated;
           }) == TReplySweep::Exhausted;
}

template <int mode, int maxPlies, bool keepBook, int variant>
bool TChessboard::LookForQuickerMateAfter(TMove& move) const
{
    TChessboard local;
    TChessboard* after = MakeChildCopy(local);
    TMove made = move;
    if (!after->MakeWhiteMove<0, false, false>(made)) return false;
    TMove replies[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateReplies(*after, replies);
    bool anyMade = false;
    const auto escapes = [&](TChessboard& next, int) {
        anyMade = true;
        const TMove reply = next.m_lastMove;  // the reply as made
        bool mated;
        if (variant == 1 && (reply.promotion & PT_MASK) && reply.from != reply.to) {
            // After a black promotion the edge and promoted-piece rules give way to the
            // surrounded-king rule for the search below.
            const uint32_t sh = next.m_nSpecialHeuristics, params = next.m_nHeuristicsParams;
            next.m_nSpecialHeuristics &=
                ~(uint32_t)(SH_KEEPKINGONTHEEDGE | SH_DONTLETPROMOTEDQUEENMOVE |
                            SH_DONTLETPROMOTEDFIGUREMOVE);
            next.m_nSpecialHeuristics |= SH_ASSERTBLACKKINGSURROUNDED;
            next.m_nHeuristicsParams = next.CalcHeuristicsParams<false>();
            mated = next.LookForQuickerMate<0, 13, true, true>();
            next.m_nSpecialHeuristics = sh;
            next.m_nHeuristicsParams = params;
        } else {
            mated = next.LookForQuickerMate<0, 13, true, true>();
        }
        return !mated;
    };
    if (SweepBlackReplies(*after, replies, n, escapes) != TReplySweep::Exhausted) return false;
    return anyMade || after->m_chBlackKingChecker != NO_SQUARE;
}

template <int mode, int maxPlies, bool keepBook>
bool TChessboard::LookForQuickerMateAfterWhiteKingGoesInOpposition() const
{
    const int wk = WhiteKingSquare(), bk = BlackKingSquare();
    if (KingDistance(wk, bk) > 3) return false;
    TMove moves[16];
    const unsigned char n = FindMoves4WhiteByIndex<false, false>((unsigned char)wk, moves);
    for (unsigned char i = 0; i < n; ++i) {
        const int t = moves[i].to;
        const int df = std::abs((t & 7) - (bk & 7)), dr = std::abs((t >> 3) - (bk >> 3));
        if (!((df == 0 && dr == 2) || (dr == 0 && df == 2))) continue;
        if (LookForQuickerMateAfter<0, 13, true, 0>(moves[i])) return true;
    }
    return false;
}

namespace {

// Stores the node as a mate found by a probe within `plies`. A probe's searches that accepted a
// register mate only thanks to the register allowance proved no more than a mate within the
// depth the node really has: its own plies, plus twice the allowance of a quicker-mate search
// the node lies in (which the searches inside the probes add to theirs). That is what is stored
// then. The probe's plies, or the node's own plies alone inside such a search, would name a
// shorter mate than was proved, and a later search that took it from the register would report
// a mate nobody proved.
bool StoreProbeMate(TChessboard& node, uint16_t plies, bool allowanceUsed)
{
    const uint16_t held =
        (uint16_t)(node.m_nPliesLeft + 2 * node.GetThreadInfo().m_shQuickerMateFound);
    node.InsertMate<16, false>(allowanceUsed ? held : plies);
    return true;
}

// Clears the thread's allowance-used flag for the probes and reports whether they set it; the
// flag the caller had stays set.
class TAllowanceWatch {
public:
    explicit TAllowanceWatch(TThreadInfo& info) : m_info(info), m_before(info.m_bQuickerMateShorter)
    {
        info.m_bQuickerMateShorter = 0;
    }
    ~TAllowanceWatch() { m_info.m_bQuickerMateShorter = (uint8_t)(m_info.m_bQuickerMateShorter | m_before); }
    bool Used() const { return m_info.m_bQuickerMateShorter != 0; }
    TAllowanceWatch(const TAllowanceWatch&) = delete;
    TAllowanceWatch& operator=(const TAllowanceWatch&) = delete;

private:
    TThreadInfo& m_info;
    const uint8_t m_before;
};

// The smaller of the numbers of distinct files and distinct ranks among the squares.
unsigned LinesOf(const TCustomSetOfSquares<64>& squares)
{
    unsigned files = 0, ranks = 0;
    for (int i = 0; i < squares.Size(); ++i) {
        files |= 1u << (squares[i] & 7);
        ranks |= 1u << (squares[i] >> 3);
    }
    return (unsigned)std::min(__builtin_popcount(files), __builtin_popcount(ranks));
}

// Whether the white move leaves Black only king moves that go nearer the edge or give the king
// no more lines of freedom than `lines` (no legal reply passes).
bool OnlyConfiningKingReplies(const TChessboard& after, unsigned lines)
{
    TMove replies[MOVE_LIST_CAPACITY + 1];
    unsigned char n = GenerateReplies(after, replies);
    n = after.FilterOutIllegalBlackMoves<false>(replies, n);
    const int k = after.BlackKingSquare();
    bool nearer = true, narrow = true;
    for (unsigned char i = 0; i < n; ++i) {
        if (replies[i].from != k || replies[i].to == k) return false;
        nearer = nearer && g_arDistFromEdge64[replies[i].to] < g_arDistFromEdge64[k];
        narrow = narrow && after.GetLinesOfFreedomOfBlackKingIfMove((char)replies[i].from, (char)replies[i].to) <= lines;
    }
    return nearer || narrow;
}

// Whether one of White's last three moves of the line took a black queen.
bool QueenTakenLately(const TChessboard& n)
{
    const TChessboard* child = &n;
    for (int k = 0; k < 3; ++k) {
        const TChessboard* parent = child->m_pParent;  // reached by White's move
        if (!parent || !parent->m_pParent) return false;
        if (parent->m_pParent->m_arBoard[parent->m_lastMove.to] == BQ && parent->m_lastMove.from != parent->m_lastMove.to)
            return true;
        child = parent->m_pParent;
    }
    return false;
}

}  // namespace

bool TChessboard::QuickerMateProbes(uint16_t B)
{
    const uint16_t R = m_nPliesLeft;
    TThreadInfo& info = GetThreadInfo();
    TAllowanceWatch allowance(info);
    const unsigned figures = WhiteFigures(*this);
    // Promotion: with a bound of at most 13 and a long way to go, a promotion after which
    // every reply allows a quicker mate of 13 plies mates within 15.
    if (B <= 13 && R >= 23 && figures <= 2 && MenOnBoard(*this) >= 8 && WhitePawnOnSeventh(*this)) {
        TMove moves[64];
        const unsigned char n = FindMoves4WhiteThatPromote<true>(moves);
        for (unsigned char i = 0; i < n; ++i)
            if (LookForQuickerMateAfter<0, 13, true, 0>(moves[i])) return StoreProbeMate(*this, 15, allowance.Used());
    }
    const int wk = WhiteKingSquare(), bk = BlackKingSquare();
    // Opposition of the kings with a lone queen.
    if (B == 13 && R >= 16 && KingDistance(wk, bk) == 2 && m_chWhiteKingChecker == NO_SQUARE &&
        IsWhiteQueenPositionType() != 0) {
        int middle = -1;
        if ((wk & 7) == (bk & 7) || (wk >> 3) == (bk >> 3)) middle = (wk + bk) / 2;
        TCustomSetOfSquares<64> free{};
        GetFreeSquaresForBlackKing(free);
        const unsigned lines = LinesOf(free);
        TMove moves[MOVE_LIST_CAPACITY + 1];
        const unsigned char n = GenerateWhiteMoves(*this, moves);
        for (unsigned char i = 0; i < n; ++i) {
            TChessboard local;
            TChessboard* after = MakeChildCopy(local);
            TMove move = moves[i];
            if (!after->MakeWhiteMove<0, false, false>(move)) continue;
            const bool toMiddle = m_arBoard[moves[i].from] == WQ && moves[i].to == middle;
            if (!toMiddle && !OnlyConfiningKingReplies(*after, lines)) continue;
            if (LookForQuickerMateAfter<0, 13, true, 0>(moves[i])) return StoreProbeMate(*this, 15, allowance.Used());
            if (!toMiddle || R <= 17) continue;
            // The queen's check from between the kings, then the white king into opposition.
            after = MakeChildCopy(local);
            move = moves[i];
            if (!after->MakeWhiteMove<0, false, false>(move) || after->m_chBlackKingChecker != middle) continue;
            TMove replies[MOVE_LIST_CAPACITY + 1];
            unsigned char r = GenerateReplies(*after, replies);
            r = after->FilterOutIllegalBlackMoves<false>(replies, r);
            const bool all =
                SweepBlackReplies(*after, replies, r, [](TChessboard& next, int) {
                    return !next.LookForQuickerMateAfterWhiteKingGoesInOpposition<0, 13, true>();
                }) == TReplySweep::Exhausted;
            if (all) return StoreProbeMate(*this, 17, allowance.Used());
        }
    }
    // Threats and checks, and safe captures that threaten.
    if (B == 13 && R >= 18) {
        TMove moves[MOVE_LIST_CAPACITY + 1];
        unsigned char n = AppendMovesThatThreatMateOrCheck<0, true, false, 0, false, 0>(0, moves, MOVE_LIST_CAPACITY);
        if (R >= 22) {
            int target = -1;
            if (m_arPieceCount[PC_BQ] == 1) {
                for (int s = 0; s < 64; ++s)
                    if (m_arBoard[s] == BQ) target = s;
            } else if (!m_arPieceCount[PC_BQ] && m_pParent && m_lastMove.PromotionType() &&
                       m_lastMove.from != m_lastMove.to) {
                target = m_lastMove.to;
            }
            if (target >= 0)
                n = AppendMovesThatCaptureSafelyAndThreatMateOrCheck<2, true>((signed char)target, n, moves,
                                                                             MOVE_LIST_CAPACITY);
        }
        const bool queenTaken = QueenTakenLately(*this);
        bool fewFree = false;
        if (queenTaken) {
            if (figures < 3) {
                fewFree = true;
            } else if (figures == 3) {
                for (int s = 0; s < 64 && !fewFree; ++s) {
                    const unsigned char piece = m_arBoard[s];
                    if ((piece & WHITE) && (piece & PT_MASK) != PT_KING && (piece & PT_MASK) != PT_PAWN)
                        fewFree = IsWhiteFigureBlocked((char)s);
                }
                fewFree = fewFree || AnyWhiteFiguresBlockingPromotionOfBlackPawns<true>();
            }
        }
        const bool cornered = !BlackFigures(*this) && g_arDistFromEdge64[bk] == 0 &&
                              InCorner(bk) &&
                              !AnyFreeAround<true, true>((unsigned char)m_posBlackKing.x, (unsigned char)m_posBlackKing.y);
        // The position the two pieces of a capture are compared with is the search's root, also
        // in a level thread, whose own start node lies deeper in the line. The test asks whether
        // both have stood untouched since the problem's position (the moved-pieces record covers
        // the time before it, the line's moves the time since): compared with a level thread's
        // start it would ask about the part of the line below the split only, and the probe's
        // verdict on a node would depend on which thread searches it.
        const TChessboard* start = info.m_pSearchRootBoard;
        for (unsigned char i = 0; i < n; ++i) {
            const TMove candidate = moves[i];
            // Black's single answer, then a quicker mate of 15 plies.
            if (fewFree && R >= 24 && !cornered) {
                TChessboard local;
                TChessboard* after = MakeChildCopy(local);
                TMove move = candidate;
                if (after->MakeWhiteMove<0, false, false>(move)) {
                    TMove replies[MOVE_LIST_CAPACITY + 1];
                    unsigned char r = GenerateReplies(*after, replies);
                    r = after->FilterOutIllegalBlackMoves<false>(replies, r);
                    if (r == 1) {
                        TChessboard local2;
                        TChessboard* next = after->MakeChildCopy(local2);
                        if (next->MakeBlackMove<0, false, false>(replies[0], true) > 0 &&
                            next->LookForQuickerMate<0, 15, true, true>())
                            return StoreProbeMate(*this, 17, allowance.Used());
                    }
                }
            }
            // Captures only, a pawn's capture en passant among them: its pawn stands beside
            // the square the capture lands on.
            const int to = candidate.to, from = candidate.from;
            const int square = CapturedSquare(*this, candidate);
            const unsigned char taken = square >= 0 ? m_arBoard[square] : 0;
            if (!(taken & BLACK)) continue;
            const bool onlyQueen = taken == BQ && m_arPieceCount[PC_BQ] == 1;
            TChessboard local;
            TChessboard* after = MakeChildCopy(local);
            TMove move = candidate;
            if (!after->MakeWhiteMove<0, false, false>(move)) continue;
            const unsigned char mover = after->m_arBoard[to];
            if ((mover & WHITE) && (mover & PT_MASK) != PT_KING && (mover & PT_MASK) != PT_PAWN &&
                after->CouldBlackCapture<false, 0, false>((char)(to & 7), (char)(to >> 3)))
                continue;
            if (start && start->m_arBoard[square] == taken && start->m_arBoard[from] == m_arBoard[from] &&
                !m_pProblem->IsMovedPiece((unsigned char)square) && !m_pProblem->IsMovedPiece((unsigned char)from) &&
                NoMoveOfChainEndedOn((unsigned char)square) && NoMoveOfChainEndedOn((unsigned char)from) &&
                !start->CouldBlackCapture<false, 0, false>((char)(to & 7), (char)(to >> 3)))
                continue;
            // A king with (almost) no room after the capture may use the unbounded search.
            bool quick = false;
            if (R >= 22 && figures <= 3) {
                const bool justPromoted = m_pParent && m_lastMove.PromotionType() && m_lastMove.to == to;
                const unsigned limit = onlyQueen || queenTaken || justPromoted ? 1 : 0;
                quick = after->GetFreeAroundBlackKing(nullptr) <= limit;
            }
            // Every reply.
            TMove replies[MOVE_LIST_CAPACITY + 1];
            const unsigned char r = GenerateReplies(*after, replies);
            bool made = false;
            const bool all = SweepBlackReplies(*after, replies, r, [&](TChessboard& next, int) {
                                 made = true;
                                 return quick ? !next.LookForQuickerMate<0, -1, true, true>()
                                              : !next.LookForQuickerMate<0, 13, true, true>();
                             }) == TReplySweep::Exhausted;
            if (!all) continue;
            if (!made && after->m_chBlackKingChecker == NO_SQUARE) continue;
            if (quick) return true;
            return StoreProbeMate(*this, 15, allowance.Used());
        }
    }
    // A lone black rook whose capture stalemates: a capture next to the king it does not
    // guard, with the strict edge rule lifted.
    if (m_arPieceCount[PC_WQ] >= 2 && R > 3 && (m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE) &&
        info.m_bKeepKingOnEdgeStrict && !info.m_bKeepKingOnEdgeAlmostStrict && m_arPieceCount[PC_BR] == 1 &&
        !m_arPieceCount[PC_BQ] && !m_arPieceCount[PC_BB] && !m_arPieceCount[PC_BN] &&
        !AnyFreeAround<true, true>((unsigned char)m_posBlackKing.x, (unsigned char)m_posBlackKing.y)) {
        int rook = -1;
        for (int s = 0; s < 64; ++s)
            if (m_arBoard[s] == BR) rook = s;
        unsigned char capturers[16];
        const unsigned char c = CanWhiteCaptureSafely<false>((char)(rook & 7), (char)(rook >> 3), capturers);
        if (!c || CanWhiteCaptureWithCheck<false>((signed char)rook, nullptr)) return false;
        TChessboard lifted = *this;
        lifted.m_arBoard[rook] = 0;
        --lifted.m_arPieceCount[PC_BR];
        if (lifted.HowManyBlackPiecesCanMove<false, false, false, 0, 1, true>(true, nullptr)) return false;
        for (unsigned char i = 0; i < c; ++i) {
            const int sq = capturers[i] & ATTACKER_SQUARE;
            const bool promotes = m_arBoard[sq] == WP && rook >= 56;
            if (!IsStaleMateIfMove(TMove{(unsigned char)sq, (unsigned char)rook,
                                         (unsigned char)(promotes ? PT_QUEEN : 0), 0}))
                return false;
        }
        TMove captures[MOVE_LIST_CAPACITY + 1];
        const unsigned char k = FindMovesThatCaptureInBKNeighborhood(captures);
        const auto rookUnguarded = [&](int i) {
            TChessboard scratch = *this;
            scratch.m_arBoard[captures[i].from] = 0;
            return !scratch.IsSquareAttackedBy<EInclPinned(1), false, EInclKing(1), EInclPinned(0),
                                               EInclBatteries(0)>(captures[i].to,
                                                                  (unsigned char)rook);
        };
        const auto mates = [](TChessboard& after, int) {
            after.m_nSpecialHeuristics &= ~(uint32_t)SH_KEEPKINGONTHEEDGE;
            after.m_nHeuristicsParams = after.CalcHeuristicsParams<false>();
            return after.LookForQuickerMateAfterAnyBlackResponse<0, -1, true, true>();
        };
        if (AnyWhiteMovePicked(*this, captures, k, mates, rookUnguarded)) return true;
    }
    return false;
}

uint16_t TChessboard::GetLFQMDepthForPassTwo() const
{
    const uint16_t U = (uint16_t)m_pProblem->m_shLookForQuickerMateDepth;
    const uint16_t R = m_nPliesLeft;
    // The user's depth beyond a mate in two (or not set).
    if (U > 3) return U;
    unsigned char grid[9];
    const unsigned f = GetFreeAroundBlackKing(grid);
    const unsigned q = m_arPieceCount[PC_WQ];
    // A line White can open onto the black king's square counts only when the line piece it
    // uncovers is safe: Black cannot take it, or the uncovering move can block the capture.
    const auto canUncoverOnKing = [this] {
        return IsDiscoveredAttackByWhiteOnPosPossible<true, false>((char)BlackKingSquare());
    };
    // Short remaining depths: a mate in two or three when the black king has little room.
    if (R <= 13) {
        if (R < 4) return 0;
        const unsigned d = canUncoverOnKing() ? 1 : 0;
        if (d + (q >= 1 ? 1 : 0) < f) return 0;
        return q + d > 1 ? 5 : 3;
    }
    if (R <= 18) return U;
    // Long remaining depths: the user's depth unless White presses on a king without room.
    if (f > 1) return U;
    const unsigned w = WhiteFiguresAttackingBlackKingNeighbourhood<false, false, EXCL_PINNED>(nullptr);
    if (f + 5 > w) {
        if (f + 5 - w > 2) return U;
        if (!canUncoverOnKing()) return U;
    }
    if (FindMoveThatMates<0, 0, true>()) return 1;
    if (CanWhiteThreatMate<1, false, false>()) return 13;
    return (uint16_t)std::min<int>(2 * ((int)w - (int)f) - 3, 13);
}

// The bounded, unbounded and companion searches the callers use.
template bool TChessboard::LookForQuickerMate<0, 3, true, true>();
template bool TChessboard::LookForQuickerMate<0, 5, true, true>();
template bool TChessboard::LookForQuickerMate<0, 7, true, true>();
template bool TChessboard::LookForQuickerMate<0, 9, true, true>();
template bool TChessboard::LookForQuickerMate<0, 11, true, true>();
template bool TChessboard::LookForQuickerMate<0, 13, true, true>();
template bool TChessboard::LookForQuickerMate<0, 15, true, true>();
template bool TChessboard::LookForQuickerMate<0, 17, true, true>();
template bool TChessboard::LookForQuickerMate<0, 19, true, true>();
template bool TChessboard::LookForQuickerMate<0, 32767, true, true>();
template bool TChessboard::LookForQuickerMate<0, -1, true, true>();
template bool TChessboard::LookForQuickerMate<0, 9, false, true>();
template bool TChessboard::LookForQuickerMate<1, -1, true, true>();
template bool TChessboard::LookForQuickerMate<2, -1, true, true>();
template bool TChessboard::LookForQuickerMateDispatcher<0, true>(uint16_t);
template bool TChessboard::LookForQuickerMateDispatcher<2, true>(uint16_t);
template bool TChessboard::LookForQuickerMateAfterAnyBlackResponse<0, 3, true, false>() const;
template bool TChessboard::LookForQuickerMateAfterAnyBlackResponse<0, 5, true, false>() const;
template bool TChessboard::LookForQuickerMateAfterAnyBlackResponse<0, 7, true, false>() const;
template bool TChessboard::LookForQuickerMateAfterAnyBlackResponse<0, 9, true, false>() const;
template bool TChessboard::LookForQuickerMateAfterAnyBlackResponse<0, 11, true, false>() const;
template bool TChessboard::LookForQuickerMateAfterAnyBlackResponse<0, 13, true, false>() const;
template bool TChessboard::LookForQuickerMateAfterAnyBlackResponse<0, -1, true, true>() const;
template bool TChessboard::LookForQuickerMateAfter<0, 13, true, 0>(TMove&) const;
template bool TChessboard::LookForQuickerMateAfter<0, 13, true, 1>(TMove&) const;
template bool TChessboard::LookForQuickerMateAfterWhiteKingGoesInOpposition<0, 13, true>() const;
