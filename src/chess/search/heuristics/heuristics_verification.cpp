// The special heuristics inside the search tree: the pruning test run on the node a candidate
// White move makes, and the recommendations to put a stricter heuristic (the strict edge, the
// blocked-figure list) back in force for the rest of a line; the recording of the zugzwang
// main square and the bishop-block refutation of the zugzwang triangles; and two small tests
// of the doubtful-mate verification (a promoted queen's exception, the almost-strict edge's
// acceptance of a capture probe).
//
// Pruning only ever drops White moves, so a heuristic can make the search miss a mate in a
// pass but never prove one that is not there.
#include <algorithm>
#include <cstdlib>

#include "chess/board/core/chessboard.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/thread_info.h"

namespace {

bool OnDiagonal(int a, int b)
{
    return a != b && std::abs(FileOf(a) - FileOf(b)) == std::abs(RankOf(a) - RankOf(b));
}

bool IsBlackFigure(unsigned char code)
{
    if (!(code & BLACK)) return false;
    const unsigned char t = code & PT_MASK;
    return t == PT_QUEEN || t == PT_ROOK || t == PT_BISHOP || t == PT_KNIGHT;
}

// The first black pawn in square order, or -1.
int FirstBlackPawn(const TChessboard& b)
{
    for (int sq = 0; sq < 64; ++sq)
        if ((b.m_arBoard[sq] & BLACK) && (b.m_arBoard[sq] & PT_MASK) == PT_PAWN) return sq;
    return -1;
}

// Whether White has a mate in one after Black passes in the node (the null-move copy).
bool WhiteMatesAfterBlackPass(const TChessboard& node)
{
    TChessboard local;
    TChessboard* copy = node.MakeChildCopy(local);
    const unsigned char king = node.BlackKingSquare();
    copy->m_lastMove = TMove{king, king, 0, 0};
    --copy->m_nPliesLeft;
    if (copy->m_pStack && copy->m_nPliesLeft < TChessboard::TChessboardStack::SLOTS)
        copy->GetThreadInfo().m_arRepetitionDepth[copy->m_nPliesLeft] = 0;
    return copy->FindMoveThatMates<0, 0, true>() != 0;
}

// The pruning rules of the sweeping white rook: violated, or the pattern is over in this node
// (the bit is cleared), or nothing to say.
bool SweepingRookViolated(TChessboard& node)
{
    const TThreadInfo& info = node.GetThreadInfo();
    const unsigned char t = node.m_lastMove.to, f = node.m_lastMove.from;
    const int king = node.BlackKingSquare();
    const TChessboard* parent = node.m_pParent;
    const bool inQuicker = info.m_nQuickerMateNesting != 0;
    bool switchOff = false;

    if (node.m_arBoard[t] == WR && RankOf(t) != 0 && parent) {
        if ((inQuicker && !ShareEdgeLine(f, king)) ||
            (RankOf(f) != 0 && !ShareEdgeLine(f, king) && ShareEdgeLine(t, king)) ||
            node.m_chBlackKingChecker != NO_SQUARE) {
            switchOff = true;
        }
        // A black piece pinned by the rook along its rank ends the pattern.
        if (!switchOff && node.WhiteRookAttacksBlackPinnedFigureInSWR((signed char)t) != 0) switchOff = true;
        if (!switchOff) {
            const unsigned char captured = parent->m_arBoard[t];
            bool attackTests = false;
            if (!captured) {
                // A quiet rook move may rise above the black pawns only inside a quicker-mate
                // probe, onto the king's rank, safely and with a check or a mate in one behind
                // it; every other quiet move is judged by the pawns alone.
                bool pawnTest = true;
                if (RankOf(t) == RankOf(king) && !node.IsEnPrise<0>() && inQuicker &&
                    (node.m_chBlackKingChecker != NO_SQUARE || WhiteMatesAfterBlackPass(node))) {
                    attackTests = true;
                    pawnTest = false;
                }
                if (pawnTest) {
                    const int pawn = FirstBlackPawn(node);
                    if (pawn >= 0 && RankOf(pawn) <= RankOf(t)) return true;
                    attackTests = true;
                }
            } else {
                attackTests = true;
            }
            if (attackTests) {
                unsigned char out[16];
                if (node.IsSquareAttackedByBlack3<TChessboard::EXCL_KING, TChessboard::EXCL_PINNED,
                                                  TChessboard::ONE_IS_ENOUGH,
                                                  TChessboard::EXCL_BATTERIES>(
                        (char)FileOf(t), (char)RankOf(t), out))
                    return true;
                if (KingDistance(t, king) == 1 &&
                    !node.IsSquareAttackedByWhite<true>((char)FileOf(t), (char)RankOf(t)))
                    return true;
            }
            if (captured && (captured & BLACK) && (captured & PT_MASK) == PT_PAWN) {
                const int pawn = FirstBlackPawn(node);
                if (pawn >= 0 && pawn < 16 && !WhiteMatesAfterBlackPass(node)) return true;
            }
        }
    }

    // The pattern is over once White won a black figure that Black cannot win back while its
    // king still has room.
    if (parent && IsBlackFigure(parent->m_arBoard[t])) {
        const TChessboard* grand = parent->m_pParent;
        const bool lateCapture =
            RankOf(t) != 0 ||
            (grand && (parent->m_lastMove.to != t ||
                       (info.m_nSortWhiteMovesNesting == 0 &&
                        !(parent->m_lastMove.promotion & PT_MASK))));
        if (lateCapture &&
            node.AnyFreeAround<true, true>((unsigned char)FileOf(king), (unsigned char)RankOf(king)) &&
            !node.CouldBlackCapture<false, 0, false>((char)FileOf(t), (char)RankOf(t)))
            node.m_nSpecialHeuristics &= ~(uint32_t)TChessboard::SH_SWEEPINGWHITEROOK;
    }
    return false;
}

// Black queens of the search's root position.
int RootBlackQueens(const TChessboard& node)
{
    const TChessboard* root = node.m_pStack ? node.GetThreadInfo().m_pSearchRootBoard : nullptr;
    if (!root) {
        root = &node;
        while (root->m_pParent) root = root->m_pParent;
    }
    return root->m_arPieceCount[TChessboard::PC_BQ];
}

// Whether White's move took a black queen, or (after a black check) White's move before it
// did: the king's room then matters less than the material won.
bool QueenCaptureException(const TChessboard& node)
{
    const unsigned char* c = node.m_arPieceCount;
    if (!c[TChessboard::PC_WQ] || c[TChessboard::PC_BQ]) return false;
    const TChessboard* parent = node.m_pParent;
    if (parent->m_arBoard[node.m_lastMove.to] == BQ) return true;
    const TChessboard* grand = parent->m_pParent;
    return grand && grand->m_pParent && parent->m_chWhiteKingChecker != NO_SQUARE &&
           !grand->m_lastMove.IsNull() && grand->m_pParent->m_arBoard[grand->m_lastMove.to] == BQ;
}

// The miniature form: the plain count, or with enough white material the edge-once count.
bool MiniatureKingTooFree(const TChessboard& node, unsigned char limit)
{
    const unsigned char* c = node.m_arPieceCount;
    const int majors = c[TChessboard::PC_WQ] + c[TChessboard::PC_WR];
    const int figures = majors + c[TChessboard::PC_WB] + c[TChessboard::PC_WN];
    const int near = KingDistance(node.BlackKingSquare(), node.WhiteKingSquare()) < 4 ? 1 : 0;
    if (majors == 0 || figures + near < 3) return node.FreeAroundBlackKingMoreThan<false>(limit);
    return node.FreeAroundBlackKingMoreThan<true>(limit);
}

// The plain (not strict) assert-black-king-surrounded rule on the node after White's move:
// true when the black king has more room than the rule allows and White's move did not win
// it back in another way.
bool BlackKingTooFree(const TChessboard& node)
{
    const unsigned char* c = node.m_arPieceCount;
    const int king = node.BlackKingSquare();
    const int figures =
        c[TChessboard::PC_WQ] + c[TChessboard::PC_WR] + c[TChessboard::PC_WB] + c[TChessboard::PC_WN];
    const bool miniature = node.m_wState & 0x0002;

    if (node.m_chBlackKingChecker != NO_SQUARE) {
        // A single check.
        const unsigned char limit = node.ModifyFreeSquaresLimit(3);
        if (miniature) return MiniatureKingTooFree(node, limit);
        const unsigned char n = node.HowManyFreeAroundBlackKingExt<false, false>(limit, -2);
        if (n <= limit || QueenCaptureException(node)) return false;
        const int checker = node.m_chBlackKingChecker;
        const TChessboard* grand = node.m_pParent->m_pParent;
        if (checker == node.m_lastMove.to && node.m_arBoard[checker] == WQ &&
            RankOf(node.m_lastMove.from) == 7 && grand && grand->m_pParent &&
            (grand->m_lastMove.promotion & PT_MASK) == PT_QUEEN &&
            grand->m_pParent->m_arBoard[grand->m_lastMove.from] == WP)
            return false;  // the fresh queen returning from the eighth rank
        return node.m_arBoard[checker] != WQ || figures + (OnEdge(king) ? 1 : 0) < 4;
    }

    unsigned char limit = node.ModifyFreeSquaresLimit(2);
    if (miniature) return MiniatureKingTooFree(node, limit);
    if (c[TChessboard::PC_BQ] + c[TChessboard::PC_BR] + c[TChessboard::PC_BB] + c[TChessboard::PC_BN] ==
            0 &&
        figures >= 3)
        limit += IsBlackPawnCode(node.m_pParent->m_arBoard[node.m_lastMove.to]) ? 2 : 1;
    // Promotion allowance: White's reserve of queens, or a queen it can make safely.
    const int majorUnits = c[TChessboard::PC_WQ] + (c[TChessboard::PC_WR] ? 1 : 0);
    const signed char allowance = majorUnits >= 2   ? 1
                                  : majorUnits == 1 ? (node.WhiteHaveSafelyPromotablePawn() ? 1 : 0)
                                                    : 0;
    const unsigned char n = node.HowManyFreeAroundBlackKingExt<false, false>(limit, allowance);
    if (n <= limit || QueenCaptureException(node)) return false;

    // A rook about to close the king's line next to the edge.
    if (limit <= 2 && n - limit <= 1 && c[TChessboard::PC_WR] && DistanceFromEdge(king) == 1) {
        int rook = -1;
        if (node.m_bWhiteFigureSquaresValid) {
            for (int i = 0; i < c[TChessboard::PC_WR] && i < 2 && rook < 0; ++i) {
                const unsigned char sq = node.m_arWhiteFigureSquares[TChessboard::WFS_ROOK + i];
                if (sq < 64 && node.CanWhiteRookAttackBlackKing<true>((char)sq)) rook = sq;
            }
        } else {
            for (int sq = 0; sq < 64 && rook < 0; ++sq)
                if (node.m_arBoard[sq] == WR && node.CanWhiteRookAttackBlackKing<true>((char)sq))
                    rook = sq;
        }
        if (rook >= 0 && node.HowManyFreeAroundBlackKingInCenter16<1>() == 0) return false;
    }

    // The king had more room before White's move: the move tightened the net.
    if (n < node.m_pParent->GetFreeAroundBlackKing(nullptr)) return false;
    return !(c[TChessboard::PC_WQ] && DistanceFromEdge(king) <= 1 &&
             node.SafelyCapturableBlackFigureInBlackKingsNeighborhood<true>() &&
             node.HowManyFreeAroundBlackKingExt<false, true>(limit, allowance) <= limit);
}

}  // namespace

template <bool log>
bool TChessboard::VerifySpecialHeuristics()
{
    if (!m_pParent || !m_pStack) return false;
    TThreadInfo& info = GetThreadInfo();
    const unsigned char* c = m_arPieceCount;
    const unsigned char t = m_lastMove.to, f = m_lastMove.from;
    const int king = BlackKingSquare();

    // Sweeping white rook.
    if ((m_nSpecialHeuristics & SH_SWEEPINGWHITEROOK) &&
        (c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] > 0 ||
         c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] == 0) &&
        SweepingRookViolated(*this)) {
        if constexpr (log) info.m_nLogHeuristic = (int32_t)SH_SWEEPINGWHITEROOK;
        return true;
    }

    // Assert black king surrounded. Its strict form allows at most two flight squares,
    // those on the edge counting once in all ("max 2 free sqrs"), whatever checks the king;
    // the plain form never judges a double check.
    if ((m_nSpecialHeuristics & SH_ASSERTBLACKKINGSURROUNDED) &&
        !((m_nSpecialHeuristics & SH_FINDFORCEDMATE) && info.m_bFFMWithOtherHeuristics) &&
        (info.m_bAssertSurroundedParam || m_chBlackKingChecker != 64)) {
        const bool violated = info.m_bAssertSurroundedParam ? FreeAroundBlackKingMoreThan<true>(2)
                                                      : BlackKingTooFree(*this);
        if (violated) {
            if constexpr (log) info.m_nLogHeuristic = (int32_t)SH_ASSERTBLACKKINGSURROUNDED;
            return true;
        }
    }

    // The strict edge with the main diagonal: a bishop leaving the black king's diagonal.
    if ((m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE) &&
        (m_nSpecialHeuristics & SH_DONTLEAVEMAINDIAGONAL) && info.m_bKeepKingOnEdgeStrict &&
        m_arBoard[t] == WB && OnDiagonal(f, king) && !OnDiagonal(t, king)) {
        if constexpr (log) info.m_nLogHeuristic = (int32_t)SH_DONTLEAVEMAINDIAGONAL;
        return true;
    }

    // A marked black reply.
    const TChessboard* parent = m_pParent;
    const TChessboard* grand = parent->m_pParent;
    if (grand && (parent->m_lastMove.promotion & 0x80)) {
        const TMove& reply = parent->m_lastMove;
        if (info.m_bDontLetPromotedStrict) {
            if (m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK)
                for (int i = 0; i < info.m_nDLFUCount && i < 8; ++i)
                    if (m_arDLFUSquares[i] != 255 &&
                        m_arDLFUSquares[i] != info.m_arDLFUSquares[i]) {
                        if constexpr (log)
                            info.m_nLogHeuristic = (int32_t)SH_DONTLETFIGUREUNBLOCK;
                        return true;
                    }
            if ((m_wState2 & 3) && !reply.IsNull()) {
                const unsigned char mover = parent->m_arBoard[reply.to];
                const unsigned char before = grand->m_arBoard[reply.from];
                const bool wasPawnMove = (before & PT_MASK) == PT_PAWN;
                const bool promoted =
                    !wasPawnMove && parent->IsItPromotedBlackFigure<true, -1>((char)reply.to);
                const bool recaptured = t == reply.to;
                if ((m_nSpecialHeuristics & SH_DONTLETPROMOTEDQUEENMOVE) && mover == BQ &&
                    !wasPawnMove &&
                    (!RootBlackQueens(*this) || promoted) && !recaptured) {
                    if constexpr (log) info.m_nLogHeuristic = (int32_t)SH_DONTLETPROMOTEDQUEENMOVE;
                    return true;
                }
                if ((m_nSpecialHeuristics & SH_DONTLETPROMOTEDFIGUREMOVE) && mover != BK &&
                    !wasPawnMove && promoted && !recaptured) {
                    if constexpr (log)
                        info.m_nLogHeuristic = (int32_t)SH_DONTLETPROMOTEDFIGUREMOVE;
                    return true;
                }
            }
        }
        if ((m_nSpecialHeuristics & SH_DONTLOSEANYFIGURES) && !reply.IsNull()) {
            const unsigned char taken = grand->m_arBoard[reply.to];
            if ((taken & WHITE) && (taken & PT_MASK) != PT_PAWN && (taken & PT_MASK) != PT_KING)
                m_wState2 |= 0x2000;
        }
    }
    return false;
}

template <bool afterMove>
bool TChessboard::IsDLKOOBStrictHeuristicsFallbackRecommended() const
{
    if (!m_pStack || !GetThreadInfo().m_bStrictFallbackAllowed || !m_pParent) return false;
    const unsigned char* c = m_arPieceCount;
    const int king = BlackKingSquare();
    auto material = [&](const TChessboard& n) {
        const unsigned char* k = n.m_arPieceCount;
        if (k[PC_WQ] || k[PC_BQ] || k[PC_WR] || k[PC_BR]) return false;
        const bool blackBishop = k[PC_BB] == 1 && k[PC_BN] == 0;
        const bool oneColour = k[PC_BB] == 0 && k[PC_BN] == 0 &&
                               (n.m_nSpecialHeuristics & SH_ONECOLORPLAYPOSSIBLE) &&
                               (n.m_byFlags & 3);
        if (!blackBishop && !oneColour) return false;
        if (k[PC_WB] > 1 || !n.m_bWhiteFigureSquaresValid) return false;
        if (k[PC_WB] == 1 && k[PC_BB] == 1) {
            int wb = -1, bb = -1;
            for (int sq = 0; sq < 64; ++sq) {
                if (n.m_arBoard[sq] == WB) wb = sq;
                if (n.m_arBoard[sq] == BB) bb = sq;
            }
            if (wb < 0 || bb < 0 || SquareColor(wb) == SquareColor(bb)) return false;
        }
        return true;
    };
    const bool noFlight =
        !AnyFreeAround<true, true>((unsigned char)FileOf(king), (unsigned char)RankOf(king));
    if constexpr (!afterMove) {
        const unsigned char t = m_lastMove.to, f = m_lastMove.from;
        return t == king && !OnEdge(f) && OnEdge(t) && material(*this) && noFlight;
    } else {
        const TChessboard* parent = m_pParent;
        if (!parent->m_pParent || parent->m_lastMove.to != king || OnEdge(parent->m_lastMove.from))
            return false;
        const int wk = WhiteKingSquare();
        const int wkBefore = parent->WhiteKingSquare();
        if (RankOf(wk) == 0 && wk + 8 < 64 && IsBlackPawnCode(m_arBoard[wk + 8]) &&
            KingDistance(wk, king) == 2 && KingDistance(wkBefore, king) >= 3 && noFlight)
            return true;
        (void)c;
        // The material the king move was made with: White's move since may have taken a
        // black figure or spoiled the figure list.
        return OnEdge(king) && material(*parent) && noFlight;
    }
}

bool TChessboard::IsDLFUFallbackRecommended()
{
    if (!m_pStack) return false;
    TThreadInfo& info = GetThreadInfo();
    const int count = std::min<int>(info.m_nDLFUCount, 8);
    if (count == 0) return false;

    // A listed figure whose line reaches the square Black's last move ended on.
    const int t = m_lastMove.to;
    bool near = false;
    for (int i = 0; i < count && !near; ++i) {
        const int s = info.m_arDLFUSquares[i];
        if (s > 63 || KingDistance(s, t) != 1) continue;
        const unsigned char type = m_arBoard[s] & PT_MASK;
        const int d = std::abs(t - s);
        near = type == PT_QUEEN || (type == PT_ROOK && (d == 1 || d == 8)) ||
               (type == PT_BISHOP && (d == 7 || d == 9));
    }
    if (!near) return false;

    // The listed figures' squares in this node, followed from the root along the line.
    const TChessboard* line[TChessboardStack::SLOTS];
    int depth = 0;
    for (const TChessboard* n = this; n->m_pParent && depth < TChessboardStack::SLOTS;
         n = n->m_pParent)
        line[depth++] = n;
    for (int i = 0; i < count; ++i) {
        int s = info.m_arDLFUSquares[i];
        for (int k = depth - 1; k >= 0 && s != 255; --k) {
            const TMove& m = line[k]->m_lastMove;
            if (m.IsNull()) continue;
            if (m.from == s) s = m.to;
            else if (m.to == s) s = 255;
        }
        m_arDLFUSquares[i] = (unsigned char)s;
        if (s != info.m_arDLFUSquares[i]) return false;
    }

    // Every listed figure still blocked.
    for (int i = 0; i < count; ++i) {
        const int s = m_arDLFUSquares[i];
        const unsigned char type = m_arBoard[s] & PT_MASK;
        const char fl = (char)FileOf(s), rk = (char)RankOf(s);
        auto orthogonalClosed = [&] {
            static const int df[4] = {1, -1, 0, 0}, dr[4] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k) {
                const int x = fl + df[k], y = rk + dr[k];
                if (!OnBoard(x, y)) continue;
                if (!(m_arBoard[y * 8 + x] & BLACK)) return false;
            }
            return true;
        };
        unsigned char exits = 0;
        TCustomSetOfSquares<23> guards{};
        if (type == PT_BISHOP) {
            if (!IsBlackBishopBlocked(fl, rk, exits, guards, true, true, false, true)) return false;
        } else if (type == PT_ROOK) {
            if (!orthogonalClosed()) return false;
        } else if (type == PT_QUEEN) {
            if (!IsBlackBishopBlocked(fl, rk, exits, guards, true, true, false, false) ||
                !orthogonalClosed())
                return false;
        } else if (type == PT_KNIGHT) {
            static const int jf[8] = {1, 2, 2, 1, -1, -2, -2, -1}, jr[8] = {2, 1, -1, -2, -2, -1, 1, 2};
            for (int k = 0; k < 8; ++k) {
                const int x = fl + jf[k], y = rk + jr[k];
                if (!OnBoard(x, y)) continue;
                if (!(m_arBoard[y * 8 + x] & BLACK)) return false;
            }
        }
    }
    return true;
}

unsigned char TChessboard::TryFillLastZugzwangMainSquare()
{
    if (!m_pStack || !m_pParent) return 0;
    TThreadInfo& info = GetThreadInfo();
    const unsigned char* c = m_arPieceCount;
    const int t = m_lastMove.to, king = BlackKingSquare();
    if (KingDistance(king, WhiteKingSquare()) != 2 || m_chBlackKingChecker != NO_SQUARE) return 0;
    if ((m_nSpecialHeuristics & SH_USEBLOCKBLACKPAWNSLEVEL) || info.m_cLastZugzwangSquare >= 0) return 0;
    // A lone white queen three squares off the king on its diagonal, against a lone rook.
    if (t > 63 || m_arBoard[t] != WQ || !OnDiagonal(t, king) || KingDistance(t, king) != 3) return 0;
    if (c[PC_WQ] != 1 || c[PC_WR] || c[PC_WB] || c[PC_WN]) return 0;
    if (c[PC_BR] != 1 || c[PC_BQ] || c[PC_BB] || c[PC_BN]) return 0;
    // The rook stands next to the king on the queen's diagonal, the square beyond it is empty.
    const int step = (FileOf(t) > FileOf(king) ? 1 : -1) + (RankOf(t) > RankOf(king) ? 8 : -8);
    if (m_arBoard[king + step] != BR || m_arBoard[king + 2 * step]) return 0;
    if (CouldBlackCapture<false, 0, false>((char)FileOf(t), (char)RankOf(t))) return 0;
    // Black to move here: the safe check is asked after Black passes.
    if (!CanWhiteSafelyCheck<false, false, false, 1, false, false, false>((unsigned char)t, nullptr)) return 0;
    info.m_cLastZugzwangSquare = (signed char)t;
    info.m_shLastZugzwangPly = m_nPliesLeft;
    return (unsigned char)t;
}

bool TChessboard::IsBlockByBishopInZugzwangTrianglesWithShortMate() const
{
    if (m_nPliesLeft <= 1 || !m_pParent || !m_pStack) return false;
    const unsigned char* c = m_arPieceCount;
    const int t = m_lastMove.to, king = BlackKingSquare();
    if (t > 63 || m_arBoard[t] != BB) return false;
    if (c[PC_WQ] != 1 || c[PC_BR] < 1) return false;
    if (KingDistance(king, WhiteKingSquare()) != 2 || !OnEdge(king)) return false;
    if (!m_lastMove.IsNull() && m_pParent->m_arBoard[t]) return false;
    if (GetThreadInfo().m_cLastZugzwangSquare < 0) return false;
    // A check or mate threat Black cannot answer by taking the piece, after which every
    // defence allows a mate at once.
    TMove moves[mate_search::MOVE_LIST_CAPACITY + 1];
    const unsigned char n =
        AppendMovesThatThreatMateOrCheck<0, false, false, 0, false, 0>(0, moves, mate_search::MOVE_LIST_CAPACITY);
    const auto kept = [&](int i) {
        return !CanBlackCaptureIfMove<0, false, false>((char)moves[i].to, moves[i]);
    };
    return AnyWhiteMovePicked(
        *this, moves, n,
        [](TChessboard& child, int) { return child.IsImmediateMateAfterAnyDefence(); }, kept);
}

bool TChessboard::CanBeExceptionFromDLPFMDueToWhitePromotion() const
{
    const unsigned char* c = m_arPieceCount;
    const int whiteMinorsAndRooks = c[PC_WR] + c[PC_WB] + c[PC_WN];
    const bool loneQueen = c[PC_WQ] == 1 && whiteMinorsAndRooks < c[PC_BQ] + c[PC_BR] && c[PC_WP] == 0;
    const bool lonePawn = c[PC_WP] == 1 && c[PC_WQ] + whiteMinorsAndRooks == 0;
    // Black's pawns from the board: one held by the no-advance mark has no piece count.
    if (!(loneQueen || lonePawn) || !c[PC_BQ] || !HasAnyBlackPawn()) return true;
    // Queen against queen and pawns: the exception holds only for a king without room, or
    // with one or two flight squares while the white king is safe (and, with two, near).
    const unsigned char free = GetFreeAroundBlackKing(nullptr);
    if (free == 0) return true;
    if (free > 2) return false;
    if (m_chWhiteKingChecker != NO_SQUARE) return false;
    return free == 1 || KingDistance(BlackKingSquare(), WhiteKingSquare()) <= 3;
}

bool TChessboard::IsPositionGoodForWhiteAfterAlmostStrict(TChessboard* board)
{
    return board->WhiteFiguresAttackingBlackKingNeighbourhood<false, false, EXCL_PINNED>(nullptr) >= 3 &&
           board->HowManyBlackFiguresCanMove<false, 1, 0, false, 0, false, false, 0>() <= 0;
}

template bool TChessboard::VerifySpecialHeuristics<false>();
template bool TChessboard::VerifySpecialHeuristics<true>();
template bool TChessboard::IsDLKOOBStrictHeuristicsFallbackRecommended<false>() const;
template bool TChessboard::IsDLKOOBStrictHeuristicsFallbackRecommended<true>() const;
