// The single-queen-mate search: White moves only its queen (or, before the queen exists, any
// piece), Black only its king (and its pawns while no target square is fixed); both sides'
// moves are ordered by their distance to the target square of the current stage, and a black
// king too far from the target for the plies left cuts the line as undecided.
#include <algorithm>
#include <cstdlib>

#include "chess/board/core/square_geometry.h"
#include "chess/problems/problem.h"
#include "chess/search/heuristics/pattern_search_stops.h"
#include "chess/search/heuristics/special_heuristics.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/thread_info.h"

namespace {

using B = TChessboard;
using namespace mate_search;

constexpr unsigned char NO_TARGET = 255;

int Sign(int x) { return (x > 0) - (x < 0); }

unsigned char StageTarget(const B::TThreadInfo& info)
{
    return info.m_nSingleQueenMateMode < 4 ? info.m_arSingleQueenMateTargets[info.m_nSingleQueenMateMode] : NO_TARGET;
}

// File and rank of a target; no target counts as file 7, rank 31.
void TargetPoint(unsigned char target, int& f, int& r)
{
    f = target == NO_TARGET ? 7 : FileOf(target);
    r = target == NO_TARGET ? 31 : RankOf(target);
}

// Black's move made on a copy of the node in its child slot (or in `local`): the move maker's
// answer (0 illegal, -1 no mate possible after it).
signed char BlackMoveOnCopy(const TChessboard& n, TMove move, TChessboard& local, TChessboard*& child)
{
    child = n.MakeChildCopy(local);
    move.promotion &= 0x1F;
    return child->MakeBlackMove<0, false, false>(move, false);
}

bool AttackedByWhite(const TChessboard& n, int sq) { return n.IsSquareAttackedByWhite<true>((char)FileOf(sq), (char)RankOf(sq)); }

// The corner the king is driven to while the targets are open: the nearest one around which
// Black can capture nowhere, or none (-1).
int OpenCorner(const TChessboard& n)
{
    const int bk = n.BlackKingSquare();
    int best = -1, bestDistance = 99;
    for (const int corner : {0, 56, 63, 7}) {
        bool free = true;
        for (int f = FileOf(corner) - 2; f <= FileOf(corner) + 2 && free; ++f)
            for (int r = RankOf(corner) - 2; r <= RankOf(corner) + 2 && free; ++r)
                if (OnBoard(f, r) && n.CouldBlackCapture<false, 0, false>((char)f, (char)r)) free = false;
        if (free && KingDistance(corner, bk) < bestDistance) best = corner, bestDistance = KingDistance(corner, bk);
    }
    return best;
}

}  // namespace

signed char TChessboard::SortWhiteMoves_SingleQueenMate(unsigned char count, TMove* moves, unsigned char target)
{
    TChessboard& n = *this;
    const B::TThreadInfo& info = n.GetThreadInfo();
    const unsigned char* c = n.m_arPieceCount;
    const int bk = n.BlackKingSquare(), kf = FileOf(bk), kr = RankOf(bk);
    if (c[B::PC_WQ] == 1 && info.m_cSingleQueenMateState != 0) {
        const int corner = OpenCorner(n);
        const int sf = corner < 0 ? 7 : FileOf(corner), sr = corner < 0 ? -1 : RankOf(corner);
        static constexpr int kAround[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};
        for (unsigned char i = 0; i < count; ++i) {
            TChessboard local;
            TChessboard* child = WhiteMoveOnCopy(n, moves[i], local);
            if (!child) {
                moves[i].ranking = 127;
                continue;
            }
            const int to = moves[i].to;
            if (KingDistance(to, bk) <= 1 && !AttackedByWhite(*child, to)) {
                moves[i].ranking = 126;
                continue;
            }
            int worst = -128;
            for (const auto& d : kAround) {
                const int f = kf + d[0], r = kr + d[1];
                if (!OnBoard(f, r) || AttackedByWhite(*child, Sq(f, r))) continue;
                worst = std::max(worst, std::abs(f - sf) + std::abs(r - sr));
            }
            moves[i].ranking = (signed char)worst;
        }
    } else if (c[B::PC_WQ] == 1) {
        if (bk == target && n.FindMoveThatMates<0, 0, true>()) return 1;
        const int tf = FileOf(target), tr = RankOf(target);
        const int sx = Sign(kf - tf), sy = Sign(kr - tr), dx = std::abs(kf - tf), dy = std::abs(kr - tr);
        const int bxRaw = kf + sx, byRaw = kr + sy;
        const bool fileOff = bxRaw < 0 || bxRaw > 7, rankOff = byRaw < 0 || byRaw > 7;
        const int bx = std::clamp(bxRaw, 0, 7), by = std::clamp(byRaw, 0, 7);
        const int q = n.WhiteQueenSquare();
        bool stepAttacked = false;
        if (q >= 0) {
            n.TakePieceOff((char)q, WQ);
            stepAttacked = AttackedByWhite(n, Sq(bx, by));
            n.RestorePiece((char)q, WQ);
        }
        const int wf = dy > dx ? 1 : 2, wr = dy > dx ? 2 : 1;
        for (unsigned char i = 0; i < count; ++i) {
            const int qf = FileOf(moves[i].to), qr = RankOf(moves[i].to);
            const int I = std::abs(qf - bx), K = std::abs(qr - by);
            const int L = 4 * std::max(I, K) + wf * I + wr * K;
            int score = L == 0 && !stepAttacked ? 30 : L;
            if (!(qf == kf && fileOff) && Sign(qf - kf) != sx) score += sx != 0 ? 15 : 1;
            if (!(qr == kr && rankOff) && Sign(qr - kr) != sy) score += sy != 0 ? 15 : 1;
            if ((qf == kf && !fileOff) || (qr == kr && !rankOff)) score += 15;
            moves[i].ranking = (signed char)std::min(score, 127);
        }
    } else if (c[B::PC_WP] > 0) {
        for (unsigned char i = 0; i < count; ++i) {
            const bool pawn = n.m_arBoard[moves[i].from] == WP;
            moves[i].ranking = (signed char)(!pawn ? 32 : moves[i].to >= moves[i].from + 15 ? 0 : 1);
        }
    } else {
        return 0;
    }
    // By the signed ranking; the stable sort keeps equal rankings in generation order, so the
    // order of ties does not depend on the library's sort.
    std::stable_sort(moves, moves + count, TMove::rankingComparerNew);
    return 0;
}

short TChessboard::SortBlackMoves_SingleQueenMate(unsigned char count, TMove* moves, unsigned char target)
{
    TChessboard& n = *this;
    const B::TThreadInfo& info = n.GetThreadInfo();
    const unsigned char* c = n.m_arPieceCount;
    if (c[B::PC_WQ] != 1 && c[B::PC_WP] == 0) return -1;
    int tf, tr;
    TargetPoint(target, tf, tr);
    short legal = 0;
    for (unsigned char i = 0; i < count; ++i) {
        TChessboard local;
        TChessboard* child = nullptr;
        const signed char made = BlackMoveOnCopy(n, moves[i], local, child);
        if (made < 0) return -1;
        if (made == 0) {
            moves[i].ranking = (signed char)255;
            continue;
        }
        if (child->CheckPositionRepetition()) return -1;
        const unsigned char piece = n.m_arBoard[moves[i].from];
        if (piece != BK && !(IsBlackPawnCode(piece) && info.m_cSingleQueenMateState != 0)) return -1;
        const int df = std::abs(FileOf(moves[i].to) - tf), dr = std::abs(RankOf(moves[i].to) - tr);
        moves[i].ranking = (signed char)(unsigned char)(254 - (8 * (df + dr) + std::max(df, dr)));
        ++legal;
    }
    // Ascending by the unsigned ranking byte (the order of TMove::answerComparer), illegal
    // moves (255) last; stable, so equal rankings stay in generation order.
    std::stable_sort(moves, moves + count, [](const TMove& a, const TMove& b) {
        return (unsigned char)a.ranking < (unsigned char)b.ranking;
    });
    return legal;
}

namespace {

// A pawn held by the no-advance mark moves only by its capture of a white pawn.
bool AnyBlackPawnCanMove(const TChessboard& n)
{
    for (int sq = 8; sq < 64; ++sq) {
        if (!IsBlackPawnCode(n.m_arBoard[sq])) continue;
        if (!n.m_arBoard[sq - 8] && !IsHeldBlackPawnCode(n.m_arBoard[sq])) return true;
        if (RankOf(sq) > 1)
            for (const int df : {-1, 1})
                if (OnBoard(FileOf(sq) + df, RankOf(sq) - 1) && n.m_arBoard[sq - 8 + df] == WP) return true;
    }
    return false;
}

// The root's moves are shared out between the key-move workers by their index.
bool IsOwnRootMove(const TThreadInfo& info, unsigned char index)
{
    const unsigned workers = info.m_nThreadsPerLevel;
    return workers <= 1 || index % workers == (unsigned)info.m_shThreadId;
}

}  // namespace

template <bool root>
signed char TChessboard::SingleQueenMate_WhiteMoves()
{
    TThreadInfo& info = GetThreadInfo();
    TProblem& problem = *m_pProblem;
    // Global register, unless the problem keeps the global registers out.
    if (!problem.m_bNoGlobalRegisters)
        if (const signed char known = GlobalRegisterWhiteNodeAnswer(); known >= 0) return known;
    // Targets still open.
    if (info.m_cSingleQueenMateState != 0) {
        if (m_pParent) {
            const unsigned char p = m_arBoard[m_lastMove.to];
            if ((p & BLACK) && p != BK && !IsBlackPawnCode(p)) return 0;
        }
        if (!AnyBlackPawnCanMove(*this)) {
            const uint32_t word = FindSingleQueenMateTargetSquares();
            if (word == 255) {
                // The stage is folded into the parameters word: it follows the stage at once.
                info.m_nSingleQueenMateMode = 0;
                info.m_cSingleQueenMateState = 1;
                m_nHeuristicsParams = CalcHeuristicsParams<false>();
                return 0;
            }
            info.m_cSingleQueenMateState = 0;
            for (int k = 0; k < 4; ++k) info.m_arSingleQueenMateTargets[k] = (unsigned char)(word >> (8 * k));
            bool found = false, undecided = false;
            for (unsigned char k = 0; k < 4 && !found && info.m_arSingleQueenMateTargets[k] != NO_TARGET; ++k) {
                info.m_nSingleQueenMateMode = k;
                m_nHeuristicsParams = CalcHeuristicsParams<false>();
                const signed char r = SingleQueenMate_WhiteMoves<root>();
                found = r == 1;
                undecided |= r == -1;
            }
            std::fill(info.m_arSingleQueenMateTargets, info.m_arSingleQueenMateTargets + 4, NO_TARGET);
            info.m_nSingleQueenMateMode = 0;
            info.m_cSingleQueenMateState = 1;
            m_nHeuristicsParams = CalcHeuristicsParams<false>();
            return found ? 1 : undecided ? -1 : 0;
        }
    }
    // Temporary register.
    const bool extended = info.m_nQuickerMateNesting != 0 && info.m_shQuickerMateFound != 0;
    if (m_nPliesLeft != m_nTaskPlies && m_nTaskPlies >= 10 && (m_nPliesLeft > 2 || extended) && IsComparable()) {
        const signed char known = TempRegWhiteNodeAnswer(*this);
        if (known == -1 && m_byMode != 2) return -1;
        if (known == 0) return 0;
        if (known >= 1) return 1;
    }
    if (m_nPliesLeft == 1) {
        problem.m_nNodesTotal.fetch_add(1);
        problem.m_nLeavesVisited.fetch_add(1);
        return FindMoveThatMates<0, 0, true>() ? 1 : 0;
    }
    const int queen = WhiteQueenSquare();
    if (queen < 0 && m_arPieceCount[PC_WP] == 0) return -1;
    // Progress point.
    if (m_nPliesLeft % 16 == 9) {
        if (const auto progress = ProgressCallbackFor(m_pProblem)) {
            progress(this, nullptr);
            info.m_ulLastTimeMs = NowMs();
        }
    }
    // White's moves: the queen's, or every piece's before the queen exists.
    TMove moves[MOVE_LIST_CAPACITY + 1];
    unsigned char count;
    if (queen >= 0)
        count = FindMoves4WhiteByIndex<false, false>((unsigned char)queen, moves);
    else
        count = GenerateWhiteMoves(*this, moves);
    if (SortWhiteMoves_SingleQueenMate(count, moves, StageTarget(info)) == 1) return 1;
    info.m_arMoveCount[m_nPliesLeft] = count;
    info.m_arMoveList[m_nPliesLeft] = moves;
    bool undecided = false;
    const bool stopOnFirst = !(problem.m_nSolutionMode & SM_ALL_SOLUTIONS);
    for (unsigned char i = 0; i < count; ++i) {
        if constexpr (root) {
            if (!IsOwnRootMove(info, i)) continue;
            if (std::find(info.m_solutionMoves.begin(), info.m_solutionMoves.end(), moves[i]) != info.m_solutionMoves.end())
                continue;
        }
        if (!ServePatternSearchStopBlock(*this, moves, count, i)) return 0;
        TChessboard local;
        TChessboard* child = WhiteMoveOnCopy(*this, moves[i], local);
        if (!child) continue;
        info.m_arCurMoveIndex[m_nPliesLeft] = info.m_arCurMoveIndex2[m_nPliesLeft] = i;
        const signed char r = child->SingleQueenMate_BlackMoves();
        if (r == -1) undecided = true;
        if (r != 1) continue;
        // A mate accepted thanks to a quicker-mate extension is stored at the depth the
        // extension allows.
        TempRegInsertMate<3>(*this, (uint16_t)(m_nPliesLeft + (info.m_bQuickerMateShorter ? 2 * info.m_shQuickerMateFound : 0)));
        if constexpr (!root) return 1;
        if (m_nPliesLeft != m_nTaskPlies) return 1;
        TMove key = moves[i];
        key.promotion &= 0x1F;
        info.m_solutionMoves.push_back(key);
        if (stopOnFirst) return 1;
    }
    if (m_nPliesLeft == m_nTaskPlies) return !info.m_solutionMoves.empty() ? 1 : undecided ? -1 : 0;
    if constexpr (root) return undecided ? -1 : 0;
    // Only the queen's moves were tried (and a line whose premises Black broke ended as an
    // escape): a failure proves no "no mate" for the position, so it is kept under the
    // search's own heuristics key, never in the main table that every later search trusts.
    if ((m_nSpecialHeuristics || (m_byMode <= 1 && !problem.m_bSafeMode)) && m_nPliesLeft >= 3 &&
        m_nTaskPlies >= 7 && StopLevelFor(problem, info.m_shThreadId) < 2 && SchedulerState(info) <= 1 &&
        !info.m_bNoDoubtfulStoreA && !info.m_chSubSearchState && IsComparable())
        TempRegInsertDoubtful<3>(*this, m_nPliesLeft);
    return undecided ? -1 : 0;
}

signed char TChessboard::SingleQueenMate_BlackMoves()
{
    TChessboard& n = *this;
    B::TThreadInfo& info = n.GetThreadInfo();
    const unsigned char target = StageTarget(info);
    TMove moves[MOVE_LIST_CAPACITY + 1];
    unsigned char count = GenerateBlackMoves(n, moves);
    if (n.m_chBlackKingChecker == NO_SQUARE && (n.m_byFlags & 3)) {
        const unsigned char king = n.BlackKingSquare();
        moves[count++] = TMove{king, king, 0, 0};
    }
    if (n.m_nPliesLeft >= 4) {
        const short legal = SortBlackMoves_SingleQueenMate(count, moves, target);
        if (legal < 0) return 0;
        count = (unsigned char)legal;
    }
    info.m_arMoveCount[n.m_nPliesLeft] = count;
    info.m_arMoveList[n.m_nPliesLeft] = moves;
    int tf, tr;
    TargetPoint(target, tf, tr);
    bool anyLegal = false;
    for (unsigned char i = 0; i < count; ++i) {
        TChessboard local;
        TChessboard* child = nullptr;
        const signed char made = BlackMoveOnCopy(n, moves[i], local, child);
        if (made == 0) continue;
        if (made < 0) return 0;
        anyLegal = true;
        info.m_arCurMoveIndex[n.m_nPliesLeft] = info.m_arCurMoveIndex2[n.m_nPliesLeft] = i;
        if (target != NO_TARGET || info.m_cSingleQueenMateState == 0) {
            const int k = child->BlackKingSquare();
            if (std::max(std::abs(FileOf(k) - tf), std::abs(RankOf(k) - tr)) > child->m_nPliesLeft / 2) return -1;
        }
        const signed char r = child->SingleQueenMate_WhiteMoves<false>();
        if (r != 1) return r;
    }
    if (anyLegal) return 1;
    return n.m_chBlackKingChecker != NO_SQUARE ? 1 : 0;
}

template signed char TChessboard::SingleQueenMate_WhiteMoves<true>();
template signed char TChessboard::SingleQueenMate_WhiteMoves<false>();
