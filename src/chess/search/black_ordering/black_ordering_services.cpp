// Services of Black's reply ordering: the key white figure's square in a node, the look-ahead
// whether White can be kept from safe checks, the crazy-rook re-ranking, whether the extra-deep
// doubtful search is worth running, the surrounded-king look-ahead, the black king as the lone
// guard of a figure, a piece's hold on the centre and Black's short capture sequences.
#include <algorithm>
#include <cstdlib>

#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"
#include "chess/search/threads/thread_info.h"

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

// Walks from the black king's neighbour towards `key` along the step (df, dr) to the edge. Up
// to the pinned figure white pieces are passed over and any other black piece ends the walk;
// after it the first piece of the key type ends the walk with its square. 255 when none.
unsigned char WalkToKeyFigure(const TChessboard& node, int df, int dr, unsigned char pinnedA,
                              unsigned char pinnedB, unsigned char keyType)
{
    int f = node.m_posBlackKing.x + df, r = node.m_posBlackKing.y + dr;
    bool pinnedSeen = false;
    for (; OnBoard(f, r); f += df, r += dr) {
        const unsigned char piece = node.m_arBoard[r * 8 + f];
        if (!piece) continue;
        if (!pinnedSeen) {
            if (piece & WHITE) continue;
            if (piece != pinnedA && piece != pinnedB) return 255;
            pinnedSeen = true;
        } else if (piece == keyType) {
            return (unsigned char)(r * 8 + f);
        }
    }
    return 255;
}

}  // namespace

uint16_t TChessboard::__GetKeyWhiteFigure() const
{
    const TThreadInfo& info = GetThreadInfo();
    const int key = (unsigned char)info.m_cKeyWhiteFigure;
    const int king = BlackKingSquare();
    if (key >= 64 || key == king) return 255;
    const bool alongLine = info.m_bKeyWhiteFigurePinned != 0;
    const int df = (key & 7) - (king & 7), dr = (key >> 3) - (king >> 3);
    // A rook on the king's file or rank pins a bishop or knight; a bishop on a diagonal through
    // the king pins a rook or knight.
    if (df == 0 || dr == 0) {
        if (!alongLine) return 255;
        return WalkToKeyFigure(*this, Sign(df), Sign(dr), BB, BN, WR);
    }
    if (std::abs(df) == std::abs(dr)) {
        if (alongLine) return 255;
        return WalkToKeyFigure(*this, Sign(df), Sign(dr), BR, BN, WB);
    }
    // The king stepped off the rook's line: the rook still counts while it stands where it
    // was recorded, the king came from its file or rank, and White has a check that forces
    // the king straight back.
    if (!alongLine || m_arBoard[key] != WR || !m_pParent) return 255;
    const int from = m_lastMove.from;
    if (m_lastMove.to != king || from == king) return 255;
    if ((from & 7) != (key & 7) && (from >> 3) != (key >> 3)) return 255;
    TMove back;
    if (!FindMoves4WhiteThatForceMoveBack<-1, 1, true, true>(&back)) return 255;
    return (uint16_t)(0x100 | key);
}

bool TChessboard::LookForQuickerWhiteCannotSafelyCheck(unsigned char depth) const
{
    TMove moves[mate_search::MOVE_LIST_CAPACITY + 2];
    if (!IsWhiteToMove()) {
        // Black: one answer after which White stays without a safe check is enough.
        const int n = short_mates::GenerateReplies(*this, moves);
        bool anyLegal = false;
        if (SweepBlackReplies(*this, moves, n, [&](TChessboard& child, int) {
                anyLegal = true;
                return depth > 1 &&
                       child.LookForQuickerWhiteCannotSafelyCheck((unsigned char)(depth - 1));
            }) != TReplySweep::Exhausted)
            return true;
        return !anyLegal && m_chBlackKingChecker == NO_SQUARE;
    }
    if (depth <= 1) return CanWhiteSafelyCheck<false, true, false, 1, false, true, false>(255, nullptr) == 0;

    // White: every checking move must be harmless, or lead to a position where Black keeps
    // White without a safe check.
    TMove* end = moves;
    for (unsigned char s = 0; s < 64; ++s)
        if (m_arBoard[s] & WHITE) end = FindMovesThatCheck<true>(end, s);
    const unsigned char bk = BlackKingSquare();
    // A check that does harm: one after which Black is left without the answer.
    const auto harmful = [&](TChessboard& child, int i) {
        const unsigned char checker = child.m_chBlackKingChecker;
        const unsigned char to = moves[i].to;
        const char tf = (char)(to & 7), tr = (char)(to >> 3);
        if (checker == NO_SQUARE) {
            if (!child.LookForQuickerWhiteCannotSafelyCheck((unsigned char)(depth - 1)))
                return true;
        } else if (checker == to) {
            if (!child.CouldBlackCapture<false, 0, false>(tf, tr)) return true;
        } else if (checker == 64) {
            if (KingDistance(to, bk) >= 2) return true;
            if (child.IsSquareAttackedByWhite<true>(tf, tr)) return true;
        } else if (!child.CouldBlackCapture<false, 0, false>((char)(checker & 7),
                                                             (char)(checker >> 3))) {
            if (KingDistance(to, bk) >= 2) return true;
            TLiftedByte king(child, bk);
            if (child.IsSquareAttackedByWhite_DontUsePositions<true>(tf, tr)) return true;
        }
        return false;
    };
    return !AnyWhiteMovePicked(*this, moves, (int)(end - moves), harmful);
}

void TChessboard::UpdateSortBlackMovesCrazyRook(TMove* moves, int count) const
{
    if (count <= 0) return;
    const int kf = m_posWhiteKing.x, kr = m_posWhiteKing.y;
    const unsigned char from = moves[0].from;
    // The passes: the king's distance from the edge by file (beside on its rank) and by rank
    // (beside on its file), nearer the edge weighing more.
    struct TPass {
        bool byFile;
        int edgeDistance;
        int change;
    };
    static constexpr TPass passes[] = {{true, 0, 18}, {false, 0, 18}, {true, 1, 9},
                                       {false, 1, 9}, {true, 2, 5},  {false, 2, 5}};
    const auto lower = [](TMove& move, int change) {
        const int r = move.ranking - change;
        move.ranking = (signed char)(r < -128 ? -128 : r);
    };
    bool changed = false;
    for (const TPass& pass : passes) {
        if (LineDistanceFromEdge(pass.byFile ? kf : kr) != pass.edgeDistance) continue;
        for (int i = 0; i < count; ++i) {
            TMove& move = moves[i];
            if (move.ranking == 127 || move.from != from) continue;
            const int tf = move.to & 7, tr = move.to >> 3;
            const bool beside = pass.byFile ? tr == kr && std::abs(tf - kf) == 1
                                            : tf == kf && std::abs(tr - kr) == 1;
            if (!beside) continue;
            lower(move, pass.change);
            changed = true;
        }
    }
    if (!changed) {
        for (int i = 0; i < count; ++i) {
            TMove& move = moves[i];
            if (move.ranking == 127 || move.from != from) continue;
            const int tf = move.to & 7, tr = move.to >> 3;
            if ((tf == kf || tr == kr) && KingDistance(move.to, WhiteKingSquare()) == 1) {
                lower(move, 4);
                changed = true;
            }
        }
    }
    if (changed) std::qsort(moves, (size_t)count, sizeof(TMove), TMove::rankingComparer);
}

bool TChessboard::ShouldRunExtraDeepLFQMDInSBM(unsigned char captureMode) const
{
    const TThreadInfo& info = GetThreadInfo();
    // Not near the leaves, not inside White's ordering, not under the heuristics whose
    // lines the doubtful search cannot follow.
    constexpr uint32_t excluded = SH_SWEEPINGWHITEROOK | SH_ONECOLORPLAYPOSSIBLE |
                                  SH_ZUGZWANGTRIANGLES | SH_USEBLOCKBLACKPAWNSLEVEL | SH_SEASNAKE;
    if (m_nPliesLeft < 14 || info.m_nSortWhiteMovesNesting || (m_nSpecialHeuristics & excluded))
        return false;
    if ((m_nSpecialHeuristics & SH_FINDFORCEDMATE) && !info.m_bFFMExtraBit &&
        info.m_cFFMOtherHeuristics <= 0 && !info.m_bFFMWithOtherHeuristics)
        return false;
    // Early in the task with little heavy material.
    const unsigned char* c = m_arPieceCount;
    const int blackHeavy = c[PC_BQ] + c[PC_BR];
    const int minors = c[PC_WB] + c[PC_WN] + c[PC_BB] + c[PC_BN];
    if (m_nTaskPlies - m_nPliesLeft <= 8 && !c[PC_WQ] && !c[PC_WR] &&
        (blackHeavy == 0 || (blackHeavy == 1 && minors < 7)))
        return true;
    // Black just captured or promoted, or captured two moves ago and was checked after it.
    const TChessboard* p1 = m_pParent;
    if (!p1) return false;
    if (p1->_IsCapture(captureMode)) return true;
    const TChessboard* p2 = p1->m_pParent;
    if (!p2) return false;
    if (p1->m_lastMove.PromotionType()) return true;
    const TChessboard* p3 = p2->m_pParent;
    if (!p3) return false;
    return p3->_IsCapture(captureMode) && p2->m_chBlackKingChecker != NO_SQUARE;
}

bool TChessboard::IsAssertBKSLikelyToTriggerSoon(unsigned char moves, char file, char rank) const
{
    for (int f = file - 1; f <= file + 1; ++f)
        for (int r = rank - 1; r <= rank + 1; ++r) {
            if (!OnBoard(f, r) || (f == file && r == rank)) continue;
            if (IsSquareAttackedByWhite<true>((char)f, (char)r)) continue;
            if (moves <= 1) {
                if (HowManyFreeAround<false>((unsigned char)f, (unsigned char)r) > 3) return true;
            } else if (IsAssertBKSLikelyToTriggerSoon((unsigned char)(moves - 1), (char)f, (char)r)) {
                return true;
            }
        }
    return false;
}

bool TChessboard::BlackKingDefendsFigure() const
{
    static constexpr int steps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                        {0, 1},   {1, -1}, {1, 0},  {1, 1}};
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    for (const auto& step : steps) {
        const int f = kf + step[0], r = kr + step[1];
        if (!OnBoard(f, r)) continue;
        const unsigned char piece = m_arBoard[r * 8 + f];
        const unsigned char type = piece & PT_MASK;
        if (!(piece & BLACK) || type == PT_PAWN || type == PT_KING) continue;
        if (!CouldWhiteCapture((char)f, (char)r)) continue;
        unsigned char list[16];
        if (IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                (char)f, (char)r, list))
            continue;
        if (IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                (char)f, (char)r, list) == 1)
            return true;
    }
    return false;
}

template <bool Reserved>
bool TChessboard::AttacksCenter(char square) const
{
    const unsigned char piece = m_arBoard[(unsigned char)square];
    const unsigned char type = piece & PT_MASK;
    const int f = square & 7, r = square >> 3;
    const int ring = std::max(g_arDistanceToCenter[f], g_arDistanceToCenter[r]);
    if (ring <= 1) {
        switch (type) {
        case PT_PAWN: return (piece & WHITE) ? r == 2 || r == 3 : r == 4 || r == 5;
        case PT_ROOK: return !(g_arDistanceFromEdge[f] == 2 && g_arDistanceFromEdge[r] == 2);
        default: return true;
        }
    }
    switch (type) {
    case PT_BISHOP:
    case PT_QUEEN: {
        static constexpr unsigned char centre[4] = {4 + 3 * 8, 4 + 4 * 8, 3 + 3 * 8, 3 + 4 * 8};
        for (unsigned char target : centre)
            if (IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>(
                    target, (unsigned char)square))
                return true;
        return false;
    }
    case PT_ROOK: {
        // The way to the nearer central square of its file (d, e) or rank (4, 5) must be open.
        const auto open = [this](int f0, int r0, int df, int dr, int steps) {
            for (int i = 1; i <= steps; ++i)
                if (m_arBoard[(r0 + i * dr) * 8 + f0 + i * df]) return false;
            return true;
        };
        if (f == 3 || f == 4) {
            if (r >= 6) return open(f, r, 0, -1, r - 5);
            if (r <= 1) return open(f, r, 0, 1, 2 - r);
        }
        if (r == 3 || r == 4) {
            if (f >= 6) return open(f, r, -1, 0, f - 5);
            if (f <= 1) return open(f, r, 1, 0, 2 - f);
        }
        return false;
    }
    case PT_KNIGHT:
        return ring == 2 && square != 9 && square != 14 && square != 49 && square != 54;
    default: return false;
    }
}

template bool TChessboard::AttacksCenter<true>(char) const;

namespace {

// The value of what the move takes in `node`: the piece on its target square, or the pawn a
// pawn takes en passant, changing its file onto an empty square; 0 for a quiet move and a pass.
int CapturedValue(const TChessboard& node, const TMove& move)
{
    if (move.IsNull()) return 0;
    const unsigned char taken = node.m_arBoard[move.to];
    if (taken) return s_arFigureValues[taken & PT_MASK];
    const bool pawn = (node.m_arBoard[move.from] & PT_MASK) == PT_PAWN;
    return pawn && (move.from & 7) != (move.to & 7) ? s_arFigureValues[PT_PAWN] : 0;
}

}  // namespace

unsigned char TChessboard::LookForQuickerCaptureForBlack(unsigned char depth, short target,
                                                         short balance, TMove* out,
                                                         unsigned char* /*Reserved*/) const
{
    TMove moves[mate_search::MOVE_LIST_CAPACITY + 2];
    if (depth % 2 == 0) {
        // White: every legal reply must leave Black its gain.
        const int n = mate_search::GenerateWhiteMoves(*this, moves);
        const bool kept = !AnyWhiteMovePicked(*this, moves, n, [&](TChessboard& child, int i) {
            const unsigned char promoted = moves[i].PromotionType();
            const short next = (short)(balance - CapturedValue(*this, moves[i]) -
                                       (promoted ? s_arFigureValues[promoted] - 1 : 0));
            return !child.LookForQuickerCaptureForBlack((unsigned char)(depth - 1), target, next,
                                                        nullptr, nullptr);
        });
        return kept ? 1 : 0;
    }
    // Black: one move that keeps the gain is enough (with a buffer every such move is listed).
    const int n = short_mates::GenerateReplies(*this, moves);
    bool anyLegal = false;
    unsigned char found = 0;
    for (int i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove made = moves[i];
        const int taken = CapturedValue(*this, moves[i]);
        const signed char result = child->MakeBlackMove<0, false, false>(made, false);
        if (result == 0) continue;
        anyLegal = true;
        if (result < 0) {
            if (out) out[0] = moves[i];
            return 1;
        }
        const unsigned char promoted = moves[i].PromotionType();
        const short next = (short)(balance + taken +
                                   (promoted ? s_arFigureValues[promoted] - 2 : 0));
        bool success = false;
        if (next >= target) {
            const int loss = std::max<int>(child->CanWhiteCapture<true>(),
                                           child->CanWhitePromoteSafely<true>());
            success = next - loss >= target && !child->FindMoveThatMates<0, 1, true>();
        }
        if (!success && depth >= 2)
            success = child->LookForQuickerCaptureForBlack((unsigned char)(depth - 1), target, next,
                                                           nullptr, nullptr) != 0;
        if (!success) continue;
        if (!out) return 1;
        out[found++] = moves[i];
    }
    if (!anyLegal) return m_chBlackKingChecker == NO_SQUARE ? 1 : 0;
    return found;
}
