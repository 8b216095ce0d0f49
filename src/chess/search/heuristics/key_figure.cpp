// The key white figure: a white rook on a file or rank through the black king that pins a
// black bishop or knight, or a white bishop on a diagonal that pins a black rook or knight,
// keeps that figure dead while it stays on its line. Here: whether a candidate is worth
// keeping, where the figure stands in a node, which white moves keep it on its line, and the
// white moves that force Black to take its last move back (which also let the rook keep its
// role while the black king has stepped off its line).
#include <cstdlib>
#include <optional>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"
#include "chess/search/threads/thread_info.h"

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

// Room for the moves of one side in any position.
constexpr int kMoves = 320;

// Whether the black attackers of a square, all of them pinned or behind another attacker,
// leave it open: the first pinned attacker that is no battery and stands on a diagonal with
// the black king must be pinned by a white bishop.
bool AttackersLeaveSquareOpen(const TChessboard& b, const unsigned char* list, int n)
{
    for (int i = 0; i < n; ++i)
        if (!(list[i] & (TChessboard::ATTACKER_PINNED | TChessboard::ATTACKER_BATTERY))) return false;
    const int king = b.BlackKingSquare();
    for (int i = 0; i < n; ++i) {
        if ((list[i] & TChessboard::ATTACKER_BATTERY) || !(list[i] & TChessboard::ATTACKER_PINNED)) continue;
        const int sq = list[i] & TChessboard::ATTACKER_SQUARE;
        if (!board_lines::OnDiagonal(sq, king) || sq == king) continue;
        const int beyond = board_lines::FirstPieceBeyond(b.m_arBoard, king, sq);
        return beyond >= 0 && b.m_arBoard[beyond] == WB;
    }
    return false;
}

// Saves the two node-stack slots where the children and grandchildren of a node are built
// and puts them back when it goes out of scope.
class TSavedSlots {
public:
    explicit TSavedSlots(const TChessboard& node)
    {
        if (!node.m_pStack) return;
        for (int i = 0; i < 2; ++i) {
            const int slot = (int)node.m_nPliesLeft - i;
            if (slot < 0 || slot >= TChessboard::TChessboardStack::SLOTS) continue;
            m_pSlots[i] = &node.m_pStack->m_pBoards[slot];
            m_saved[i] = *m_pSlots[i];
        }
    }
    ~TSavedSlots()
    {
        for (int i = 0; i < 2; ++i)
            if (m_pSlots[i]) *m_pSlots[i] = m_saved[i];
    }
    TSavedSlots(const TSavedSlots&) = delete;
    TSavedSlots& operator=(const TSavedSlots&) = delete;

private:
    TChessboard* m_pSlots[2] = {nullptr, nullptr};
    TChessboard m_saved[2];
};

}  // namespace

bool TChessboard::CanWhiteRookAttack(signed char rookFile, signed char rookRank, signed char target) const
{
    const int rook = rookRank * 8 + rookFile;
    const int tf = target & 7, tr = target >> 3;
    const int corners[2] = {tr * 8 + rookFile, rookRank * 8 + tf};
    const unsigned char checker = m_chWhiteKingChecker;
    const int wk = WhiteKingSquare();
    for (const int c : corners) {
        // A corner holding a white piece (the rook's own square too) never serves.
        if (m_arBoard[c] & WHITE) continue;
        // Clear lines from the rook to the corner and from the corner to the target.
        if (!board_lines::EmptyBetween(m_arBoard, c, target) || !board_lines::EmptyBetween(m_arBoard, rook, c)) continue;
        // The move must answer a check, if there is one; a double check leaves no rook move.
        if (checker != NO_SQUARE) {
            if (checker >= 64) continue;
            if (c != checker && !IsSquareBetween((unsigned char)c, (unsigned char)wk, checker)) continue;
        }
        // A pinned rook keeps to its pin line.
        if (WhitePinnedFor(*this, rook, c)) continue;
        // Black may not take the rook on the corner.
        if (CouldBlackCaptureIfMove<false, 0, false>((char)c, TMove{(unsigned char)rook, (unsigned char)c, 0, 0}))
            continue;
        return true;
    }
    return false;
}

bool TChessboard::CanTwoMajorFiguresAttack(signed char file, signed char rank) const
{
    const int target = rank * 8 + file;
    int n = 0;
    for (int sq = 0; sq < 64; ++sq) {
        if (m_arBoard[sq] != WR) continue;
        const bool sameLine = FileOf(sq) == file || RankOf(sq) == rank;
        if (sameLine && board_lines::EmptyBetween(m_arBoard, sq, target))
            ++n;
        else if (CanWhiteRookAttack((signed char)FileOf(sq), (signed char)RankOf(sq), (signed char)target))
            ++n;
    }
    return m_arPieceCount[PC_WQ] + n >= 2;
}

bool TChessboard::ShouldSetKeyWhiteFigure(signed char figure, signed char pinned) const
{
    const int f = (unsigned char)figure, p = (unsigned char)pinned;
    const bool sameRank = RankOf(f) == RankOf(p), sameFile = FileOf(f) == FileOf(p);
    // A rook's pin: two major figures next to the black king may do the job instead.
    if ((sameRank || sameFile) && m_arPieceCount[PC_WR] + m_arPieceCount[PC_WQ] >= 2) {
        const int bk = BlackKingSquare();
        for (const int d : {-1, 1}) {
            int sf, sr;
            if (sameRank) {
                sf = FileOf(bk);
                sr = RankOf(p) + d;
            } else {
                sf = FileOf(p) + d;
                sr = RankOf(bk);
            }
            if (!OnBoard(sf, sr)) continue;
            unsigned char list[32];
            const unsigned char n = IsSquareAttackedByBlack3<EXCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                (char)sf, (char)sr, list);
            const bool open = n == 0 || AttackersLeaveSquareOpen(*this, list, n);
            if (open && CanTwoMajorFiguresAttack((signed char)sf, (signed char)sr)) return false;
        }
    }
    // The figure must not be lost to a capture that leaves White without a mate in one.
    return !CanBlackCaptureWithoutImmediateMate<true>((char)FileOf(f), (char)RankOf(f));
}

bool TChessboard::IsWhiteMoveCompliantWithKeyWhiteFigureHeuristics(signed char figure, const TMove& move) const
{
    const int f = (unsigned char)figure;
    if (move.from != f || f >= 64) return true;
    const TThreadInfo& info = GetThreadInfo();
    const int bk = BlackKingSquare();
    const int df = FileOf(bk) - FileOf(f), dr = RankOf(bk) - RankOf(f);
    const bool rook = info.m_bKeyWhiteFigurePinned == 1;
    const bool onLine = rook ? (df == 0 || dr == 0) : (df != 0 && std::abs(df) == std::abs(dr));
    if (!onLine || f == bk) return true;
    // The figure slides along its line (towards the king or away from it).
    const int sf = Sign(df), sr = Sign(dr);
    const int mf = Sign(FileOf(move.to) - FileOf(f)), mr = Sign(RankOf(move.to) - RankOf(f));
    if ((sf != 0 || mf == 0) && (sr != 0 || mr == 0) && mr * sf == mf * sr) return true;
    // It leaves the line: another piece of its kind must stay on the ray behind the king.
    const unsigned char other = rook ? WR : WB;
    int count = 0;
    for (int x = FileOf(bk) - sf, y = RankOf(bk) - sr; OnBoard(x, y); x -= sf, y -= sr) {
        const unsigned char piece = m_arBoard[y * 8 + x];
        if (piece == other || piece == WQ) ++count;
    }
    return count >= 2;
}

bool TChessboard::IsItReplacementOfPinnedInKeyWhiteFigure() const
{
    if (!(m_nSpecialHeuristics & SH_KEYWHITEFIGURE) || m_chWhiteKingChecker != NO_SQUARE || !m_pStack) return false;
    const TThreadInfo& info = GetThreadInfo();
    const int f = __GetKeyWhiteFigure() & 0xFF;
    const int p = info.m_cKeyWhiteFigure2;
    if (f >= 64 || p >= 64) return false;
    if (!(m_arBoard[p] & BLACK) || m_arBoard[p] == BK) return false;
    if (!m_pParent) return false;
    const int lf = m_lastMove.from, lt = m_lastMove.to;

    // Black's defenders of the pinned figure before its last move.
    TChessboard before = *m_pParent;
    unsigned char list[32];
    int defenders = before.IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
        (char)FileOf(p), (char)RankOf(p), list);
    bool listed = defenders == 1 && list[0] == lf;
    if (KingDistance(before.BlackKingSquare(), p) == 1) {
        TLiftedByte lifted(before, lf);
        if (!before.IsSquareAttackedByWhite_DontUsePositions<true>((char)FileOf(p), (char)RankOf(p))) {
            ++defenders;
            listed = false;
        }
    }
    if (defenders != 1 || !listed) return false;

    // The defender now stands on the key line between the key figure and the king, as the
    // only piece between the pinned figure and the king (not between the key figure and the
    // pinned figure, where it would only screen the pin).
    const int bk = BlackKingSquare();
    if (!IsSquareBetween((unsigned char)lt, (unsigned char)f, (unsigned char)bk)) return false;
    if (!board_lines::Aligned(p, bk)) return false;
    const int step = board_lines::StepTowards(p, bk);
    bool defenderBetween = false;
    for (int sq = p + step; sq != bk; sq += step) {
        if (!m_arBoard[sq]) continue;
        if (sq != lt) return false;
        defenderBetween = true;
    }
    if (!defenderBetween) return false;
    return !IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>((unsigned char)f,
                                                                                         (unsigned char)lt);
}

// Modes of the force-back search. A white candidate W counts when every legal black reply
// takes Black's last move back (without repeating the position, when asked), or returns
// another piece to the vacated square while no black figure has a move that avoids a quick
// mate, or else satisfies the mode: -1 nothing more; -2 White mates in one; 1 White mates in
// one or two; 4 the same or in four; 2 the quicker-mate search, bounded as the search bounds
// it after a black reply, finds a mate. Negative modes try
// White's checks, positive ones all of White's moves.
template <signed char mode, unsigned char firstOnly, bool keepNodeSlots, bool repetitionCheck>
unsigned char TChessboard::FindMoves4WhiteThatForceMoveBack(TMove* out) const
{
    // The candidates.
    TMove candidates[kMoves];
    int count = 0;
    if constexpr (mode < 0) {
        count = (int)(FindWhiteMovesThatCheck(candidates) - candidates);
    } else {
        count = mate_search::GenerateWhiteMoves(*this, candidates);
    }
    if (count == 0) return 0;

    // The two slots below the node may hold nodes in use.
    std::optional<TSavedSlots> saved;
    if constexpr (keepNodeSlots) saved.emplace(*this);

    const int lf = m_lastMove.from, lt = m_lastMove.to;
    unsigned char found = 0;
    // White's move on the child slot.
    const bool first = AnyWhiteMovePicked(*this, candidates, count, [&](TChessboard& child, int i) {
        // Black's replies: a sure defence, or a reply White does not answer, refutes.
        TMove replies[kMoves];
        const int n = short_mates::GenerateReplies(child, replies);
        const auto refutes = [&](TChessboard& grand, int j) {
            const TMove& r = replies[j];
            if (r.from == lt && r.to == lf) {
                // Black takes its move back.
                if constexpr (repetitionCheck) return grand.CheckPositionRepetition() != 0;
                return false;
            }
            if (r.to == lf && r.from != r.to && grand.m_nPliesLeft > 1) {
                // Another piece returns to the vacated square: fine when Black is left with
                // no figure move that avoids a quick mate.
                const bool deeper =
                    (grand.m_nSpecialHeuristics & SH_SEASNAKE) && grand.m_nPliesLeft >= 4;
                const signed char movers =
                    deeper
                        ? grand.HowManyBlackFiguresCanMove<true, 1, 2, false, 0, false, false, 0>()
                        : grand.HowManyBlackFiguresCanMove<true, 1, 1, false, 0, false, false, 0>();
                if (movers == 0) return false;
            }
            if constexpr (mode == -1) {
                return true;
            } else if constexpr (mode == -2) {
                return grand.FindMoveThatMates<0, 0, true>() == 0;
            } else if constexpr (mode == 1 || mode == 4) {
                bool accepted = short_mates::MateInTwoWithinThreePlies(grand);
                if constexpr (mode == 4) {
                    if (!accepted) accepted = grand.FindMoveThatMatesInFourMoves<false, false>();
                }
                return !accepted;
            } else {
                return !grand.LookForQuickerMate<0, -1, true, true>();
            }
        };
        if (SweepBlackReplies(child, replies, n, refutes) != TReplySweep::Exhausted) return false;

        // A force-back move.
        if constexpr (firstOnly != 0) {
            *out = candidates[i];
            return true;
        } else {
            out[found++] = candidates[i];
            return false;
        }
    });
    return first ? 1 : found;
}

template unsigned char TChessboard::FindMoves4WhiteThatForceMoveBack<-1, 1, true, true>(TMove*) const;
template unsigned char TChessboard::FindMoves4WhiteThatForceMoveBack<-1, 1, false, true>(TMove*) const;
template unsigned char TChessboard::FindMoves4WhiteThatForceMoveBack<-1, 0, false, true>(TMove*) const;
template unsigned char TChessboard::FindMoves4WhiteThatForceMoveBack<-2, 1, false, true>(TMove*) const;
template unsigned char TChessboard::FindMoves4WhiteThatForceMoveBack<1, 0, false, true>(TMove*) const;
template unsigned char TChessboard::FindMoves4WhiteThatForceMoveBack<2, 0, false, true>(TMove*) const;
template unsigned char TChessboard::FindMoves4WhiteThatForceMoveBack<4, 1, false, false>(TMove*) const;

bool TChessboard::CanWhitePieceReturnForcingBlackMoveBackAfter(signed char from, signed char to,
                                                               signed char leftOut) const
{
    TChessboard localChild;
    TChessboard* child = MakeChildCopy(localChild);
    TMove w{(unsigned char)from, (unsigned char)to, 0, 0};
    if (!child->MakeWhiteMove<0, false, false>(w)) return false;
    TMove replies[kMoves];
    const int n = short_mates::GenerateReplies(*child, replies);
    // Every reply but the pawn moves and those of the piece left out: a quiet one after which
    // White forces the move back.
    const auto asked = [&](int j) {
        const TMove& r = replies[j];
        return (child->m_arBoard[r.from] & (BLACK | PT_MASK)) != BP &&
               r.from != (unsigned char)leftOut;
    };
    const auto fails = [&](TChessboard& grand, int j) {
        const TMove& r = replies[j];
        if (r.from != r.to && child->m_arBoard[r.to]) return true;
        TMove back;
        return !grand.FindMoves4WhiteThatForceMoveBack<4, 1, false, false>(&back);
    };
    return SweepBlackReplies(*child, replies, n, fails, asked) == TReplySweep::Exhausted;
}

void TChessboard::DropKeyWhiteFigureIfKingLeftLine(const TMove& move)
{
    if (!m_pStack) return;
    TThreadInfo& info = GetThreadInfo();
    const int key = (unsigned char)info.m_cKeyWhiteFigure;
    if (info.m_bKeyWhiteFigureTestRunning || key >= 64) return;
    // The guard keeps the test's own black moves from asking again.
    info.m_bKeyWhiteFigureTestRunning = 1;
    struct TGuard {
        TThreadInfo& info;
        ~TGuard() { info.m_bKeyWhiteFigureTestRunning = 0; }
    } guard{info};
    const int bk = BlackKingSquare();
    const int df = FileOf(bk) - FileOf(key), dr = RankOf(bk) - RankOf(key);
    const bool onLine = info.m_bKeyWhiteFigurePinned == 1 ? (df == 0 || dr == 0) : std::abs(df) == std::abs(dr);
    if (onLine) return;
    // The king's move is still being made: White's answers are looked for on the position it
    // leaves, with the move stored, White's check state, Black's turn over and the black king
    // out of check. The plies go back up afterwards, for the move maker to lower them itself.
    m_lastMove = move;
    DoesThisBlackMoveCheck();
    --m_nPliesLeft;
    m_chBlackKingChecker = NO_SQUARE;
    TMove back;
    if (m_nPliesLeft < 3 || !FindMoves4WhiteThatForceMoveBack<-1, 1, true, true>(&back)) {
        m_nSpecialHeuristics &= ~(uint32_t)SH_KEYWHITEFIGURE;
        m_nHeuristicsParams = CalcHeuristicsParams<true>();
    }
    ++m_nPliesLeft;
}
