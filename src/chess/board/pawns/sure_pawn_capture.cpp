// Whether one white piece surely catches one black pawn within three plies whatever Black
// does, and whether White's king and its one figure can share two free black pawns.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// The white pieces that bear on the square, king, pinned pieces and batteries included.
int WhiteBearers(const TChessboard& b, int sq)
{
    unsigned char list[32];
    return b.IsSquareAttackedByWhite3<TB::INCL_KING, TB::INCL_PINNED, TB::ALL_ATTACKERS, TB::INCL_BATTERIES>(
        (char)(sq & 7), (char)(sq >> 3), list);
}

// The pin test for the white piece on w taking on p.
bool CaptureKeepsKingSafe(const TChessboard& b, int w, int p)
{
    const int wf = w & 7, wr = w >> 3, pf = p & 7, pr = p >> 3;
    const int kf = b.m_posWhiteKing.x, kr = b.m_posWhiteKing.y;
    if (!AreAligned(wf, wr, kf, kr)) return true;
    if (g_arDistFromEdge64[w] == 0) {
        const bool sameEdge = ShareEdgeLine(wf, wr, kf, kr);
        if (!sameEdge) return true;
    }
    if ((wf - pf) * (wr - kr) == (wr - pr) * (wf - kf)) return true;
    return !b.InternalIsWhitePinned((char)wf, (char)wr, (char)pf, (char)pr);
}

// The final capture at the last ply, judged by geometry and attack counts.
bool FinalCapture(const TChessboard& b, int p, int w)
{
    if (b.IsSquareAttackedByBlack<false>((char)(p & 7), (char)(p >> 3))) return false;
    if (KingDistance(p, b.BlackKingSquare()) == 1 && WhiteBearers(b, p) < 2) return false;
    const int df = (p & 7) - (w & 7), dr = (p >> 3) - (w >> 3);
    const unsigned char piece = b.m_arBoard[w];
    const bool diagonal = df && std::abs(df) == std::abs(dr), straight = (df == 0) != (dr == 0);
    switch (piece) {
    case WP: return df == 0 && dr == 1;
    case WB: return diagonal && IsPathClear(b.m_arBoard, w & 7, w >> 3, p & 7, p >> 3) && CaptureKeepsKingSafe(b, w, p);
    case WR: return straight && IsPathClear(b.m_arBoard, w & 7, w >> 3, p & 7, p >> 3) && CaptureKeepsKingSafe(b, w, p);
    case WQ:
        return (diagonal || straight) && IsPathClear(b.m_arBoard, w & 7, w >> 3, p & 7, p >> 3) &&
               CaptureKeepsKingSafe(b, w, p);
    case WN: return IsKnightJump(w, p) && !b.IsWhiteFigureAbsolutelyPinned<false>((char)(w & 7), (char)(w >> 3));
    default: return false;
    }
}

}  // namespace

bool TChessboard::IsBlackPawnSureToBeCapturedBy(char pawn, char piece, signed char depth) const
{
    const int p = (unsigned char)pawn, w = (unsigned char)piece;
    if (depth <= 0) return false;  // no answer is defined below the last ply
    // Black to move: every reply must leave the capture sure.
    if (!IsWhiteToMove()) {
        // A black pawn of either kind: one held by the no-advance mark is taken as a plain
        // pawn is, and its replies are its captures.
        if (!IsBlackPawnCode(m_arBoard[p])) return false;
        TMove moves[kSideMoves];
        const int n = BlackMovesForReplies(*this, moves);
        return SweepBlackReplies(*this, moves, n, [&](TChessboard& child, int i) {
                   if (moves[i].to == w || !m_arBoard[w]) return true;
                   const int next = moves[i].from == p ? moves[i].to : p;
                   return !child.IsBlackPawnSureToBeCapturedBy((char)next, (char)w,
                                                               (signed char)(depth - 1));
               }) == TReplySweep::Exhausted;
    }
    const unsigned char code = m_arBoard[w];
    // The white king walks to the pawn.
    if (code == WK) {
        if (KingDistance(w, p) == 1) {
            TLiftedByte lifted(*this, w);
            return !IsSquareAttackedByBlack<true>((char)(p & 7), (char)(p >> 3));
        }
        if (depth == 1 || KingDistance(w, p) > 2) return false;
        TCustomSetOfSquares<23> between;
        GetSquaresInBetween((unsigned char)w, (unsigned char)p, between);
        for (int i = 0; i < between.Size(); ++i) {
            const int x = between[i];
            if (m_arBoard[x] & WHITE) continue;
            {
                TLiftedByte lifted(*this, w);
                if (IsSquareAttackedByBlack<true>((char)(x & 7), (char)(x >> 3))) continue;
            }
            TChessboard local;
            TChessboard* child = MakeChildCopy(local);
            TMove step{(unsigned char)w, (unsigned char)x, 0, 0};
            if (child->MakeWhiteMove<0, false, false>(step) &&
                child->IsBlackPawnSureToBeCapturedBy(pawn, (char)x, (signed char)(depth - 1)))
                return true;
        }
        return false;
    }
    // En passant right after Black's double step.
    const int pf = p & 7;
    if (code == WP && (p >> 3) == 4 && ((w == p - 1 && pf > 0) || (w == p + 1 && pf < 7)) && m_pParent &&
        m_lastMove.from == p + 16 && m_lastMove.to == p) {
        const int wf = w & 7, wr = w >> 3, kf = m_posWhiteKing.x, kr = m_posWhiteKing.y;
        bool pinned = false;
        if (AreAligned(wf, wr, kf, kr) && !OnLineThrough(Sq(kf, kr), wf - kf, wr - kr, p + 8)) {
            const bool edgeFree = g_arDistFromEdge64[w] == 0 &&
                                  !ShareEdgeLine(wf, wr, kf, kr);
            pinned = !edgeFree && InternalIsWhitePinned((char)wf, (char)wr, (char)pf, 5);
        }
        if (!pinned) {
            TChessboard local;
            TChessboard* child = MakeChildCopy(local);
            TMove ep{(unsigned char)w, (unsigned char)(p + 8), 0, 0};
            if (child->MakeWhiteMove<0, false, false>(ep)) return true;
        }
    }
    // Any piece.
    if (depth == 1) return FinalCapture(*this, p, w);
    TMove moves[kSideMoves];
    int n = 0;
    if (depth == 2) {
        unsigned char capturers[32];
        const int k = CanWhiteCapture<false>((char)(p & 7), (char)(p >> 3), capturers);
        if (std::find(capturers, capturers + k, (unsigned char)w) != capturers + k) {
            if (IsSquareAttackedByBlack<false>((char)(p & 7), (char)(p >> 3))) return false;
            if (KingDistance(p, BlackKingSquare()) != 1) return true;
            return WhiteBearers(*this, p) >= 2;
        }
        n = CanWhitePieceAttack<true, false>((char)(w & 7), (char)(w >> 3), (char)(p & 7), (char)(p >> 3), moves);
        if (!n) return false;
    } else {
        n = WhiteMovesForReplies(*this, moves);
        if (!n) return false;
    }
    // The piece's moves: a safe capture of the pawn, or a step after which the capture stays sure.
    const auto captures = [&](TChessboard& child, int i) {
        if (moves[i].to == p)
            return !child.CouldBlackCapture<false, 0, false>((char)(p & 7), (char)(p >> 3));
        return child.IsBlackPawnSureToBeCapturedBy(pawn, (char)moves[i].to,
                                                   (signed char)(depth - 1));
    };
    return AnyWhiteMovePicked(*this, moves, n, captures, [&](int i) { return moves[i].from == w; });
}

bool TChessboard::EveryWhiteFigureTakesCareAboutFreeBlackPawn(const TCustomSetOfSquares<23>& pawns) const
{
    if (pawns.Size() < 2) return false;
    int count = 0;
    for (int i = 0; i < pawns.Size(); ++i) count += IsBlackPawnCode(m_arBoard[pawns[i]]);
    if (count != 2) return false;
    // White's figure: from the figure list the queen, else the first rook, bishop or knight;
    // without a valid list the first white figure in square order.
    int figure = -1;
    if (m_bWhiteFigureSquaresValid) {
        const unsigned char* c = m_arPieceCount;
        if (c[PC_WQ]) figure = m_arWhiteFigureSquares[WFS_QUEEN];
        else if (c[PC_WR]) figure = m_arWhiteFigureSquares[WFS_ROOK];
        else if (c[PC_WB]) figure = m_arWhiteFigureSquares[WFS_BISHOP];
        else if (c[PC_WN]) figure = m_arWhiteFigureSquares[WFS_KNIGHT];
    } else {
        for (int s = 0; s < 64 && figure < 0; ++s)
            if ((m_arBoard[s] & WHITE) && m_arBoard[s] >= WB) figure = s;
    }
    const signed char depth = IsWhiteToMove() ? 3 : 2;
    bool kingHas = false, figureHas = false;
    const int wk = WhiteKingSquare();
    for (int i = 0; i < pawns.Size(); ++i) {
        const int p = pawns[i];
        if (!IsBlackPawnCode(m_arBoard[p])) continue;
        if (!kingHas && KingDistance(p, wk) <= 2 && IsBlackPawnSureToBeCapturedBy((char)p, (char)wk, depth)) {
            kingHas = true;
        } else if (!figureHas && figure >= 0 && IsBlackPawnSureToBeCapturedBy((char)p, (char)figure, depth)) {
            figureHas = true;
        } else {
            return false;
        }
    }
    return true;
}
