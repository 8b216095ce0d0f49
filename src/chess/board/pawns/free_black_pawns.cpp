// Free black pawns: whether a black pawn can run to promotion past White's pieces, the pawns
// that a single white figure holds, and whether the last move opened a pawn's path.
#include "chess/board/core/chessboard.h"

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// Whether the corridor of file f (f and its neighbours) on ranks 0 to top holds the white
// king, a white pawn or a black pawn, one held by the no-advance mark as well: it stands in the
// way as a plain pawn does.
bool CorridorHoldsPawnOrWhiteKing(const TChessboard& b, int f, int top)
{
    for (int g = f - 1; g <= f + 1; ++g) {
        if (g < 0 || g > 7) continue;
        for (int k = 0; k <= top; ++k) {
            const unsigned char p = b.m_arBoard[Sq(g, k)];
            if (p == WK || p == WP || IsBlackPawnCode(p)) return true;
        }
    }
    return false;
}

// Sets the flag when one white figure alone holds the pawn's path square (f, p): nothing below
// it in the corridor that would hold the pawn anyway.
void MarkHeldByOneFigure(const TChessboard& b, bool* flag, int f, int p)
{
    if (flag && (p == 0 || !CorridorHoldsPawnOrWhiteKing(b, f, p - 1))) *flag = true;
}

// A white piece on the promotion square in front of a pawn on the second rank: whether Black
// wins it back so that the pawn still gets through.
bool BlockerFalls(const TChessboard& b, int f)
{
    const int square = Sq(f, 0);
    const bool kingNear = KingDistance(b.m_posBlackKing, square) == 1;
    const bool attacked = (kingNear && !b.IsSquareAttackedByWhite<true>((char)f, 0)) ||
                          b.IsSquareAttackedByBlack<false>((char)f, 0);
    if (!attacked) return false;
    const bool pawnSafe = KingDistance(b.m_posBlackKing, Sq(f, 1)) == 1 ||
                          b.IsSquareAttackedByBlack<false>((char)f, 1) ||
                          !b.IsSquareAttackedByWhite<true>((char)f, 1);
    if (!pawnSafe) return false;
    if (b.IsSquareAttackedByWhite<true>((char)f, 0)) return false;
    TMove moves[kSideMoves];
    const int n = b.CanWhiteAttack<true, TB::INCL_KING, false, false>((char)f, 0, moves);
    for (int i = 0; i < n; ++i)
        if (moves[i].from != square) return false;
    return true;
}

}  // namespace

template <bool bReportCapturable, bool bNested>
signed char TChessboard::IsBlackPawnFree2(char file, char rank, bool* pbHeldByOneFigure) const
{
    const int f = file, r = rank, sq = Sq(f, r);
    signed char result = 1;
    // A pawn held by the no-advance mark never steps straight on, so its file is no way to
    // promotion: walked as a plain pawn's it would be reported running where it cannot move.
    // It promotes only by a capture from the second rank, with Black to move.
    const bool runs = m_arBoard[sq] != (BP | BLACK_PAWN_NO_ADVANCE);
    if (!runs && (IsWhiteToMove() || r != 1)) return 0;
    if (!IsWhiteToMove()) {
        // Black to move: a capture onto a square from which the pawn runs on, and that
        // White does not cover, frees it at once.
        for (int s = f - 1; s <= f + 1; s += 2) {
            if (s < 0 || s > 7 || !(m_arBoard[Sq(s, r - 1)] & WHITE)) continue;
            if (r != 1 && !IsBlackPawnFree2<bReportCapturable, true>((char)s, (char)(r - 1),
                                                                      nullptr))
                continue;
            TLiftedByte lifted(*this, sq);
            if (!IsSquareAttackedByWhite_DontUsePositions<true>((char)s, (char)(r - 1))) return 1;
        }
        if (!runs) return 0;
    } else {
        // White to move: can White take the pawn now?
        const auto capturable = [&]() -> bool {
            if constexpr (!bReportCapturable) return false;
            result = -2;
            return true;
        };
        bool decided = false;
        if (KingDistance(m_posWhiteKing, sq) == 1) {
            bool defended;
            {
                TLiftedByte king(*this, WhiteKingSquare());
                defended = IsSquareAttackedByBlack<true>(file, rank);
            }
            if (!defended) {
                if (!capturable()) return 0;
                decided = true;
            }
        }
        if (!decided && WhitePawnAttacks(file, rank)) {
            if (!capturable()) return 0;
            decided = true;
        }
        if (!decided) {
            unsigned char list[32];
            const int n = IsSquareAttackedByWhite3<EXCL_KING, INCL_PINNED, ONE_IS_ENOUGH,
                                                   INCL_BATTERIES>(file, rank, list);
            if (n && list[0] < ATTACKER_PINNED) {
                const int figures = m_arPieceCount[PC_WQ] + m_arPieceCount[PC_WR] +
                                    m_arPieceCount[PC_WB] + m_arPieceCount[PC_WN];
                if (m_arBoard[sq] != BP || figures != 1) {
                    if (!capturable()) return 0;
                } else if (BlackPawnAttacks(file, rank) || KingDistance(m_posBlackKing, sq) == 1) {
                    result = -1;
                } else if (CanWhiteCaptureWithoutBeingDrawnAwayFromDefence((char)list[0],
                                                                           (char)sq)) {
                    if (!capturable()) return 0;
                } else {
                    result = -1;
                }
            }
        }
    }
    // The path down the file.
    const bool figureLoss = WillFigureLossBeHighForWhite();
    for (int p = r - 1; p >= 0; --p) {
        const int t = Sq(f, p);
        const unsigned char piece = m_arBoard[t];
        if (piece & WHITE) {
            // A white piece in the way.
            if (!figureLoss) return 0;
            if (r == 1 && p == 0 && BlockerFalls(*this, f)) return -1;
            if (piece != WK && piece != WP && !IsSquareAttackedByWhite<true>((char)f, (char)p))
                MarkHeldByOneFigure(*this, pbHeldByOneFigure, f, p);
            return 0;
        }
        // A black pawn in the way, held or not, stays there unless it captures.
        if (IsBlackPawnCode(piece)) return 0;
        unsigned char list[32];
        if (!figureLoss) {
            if (IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                    (char)f, (char)p, list))
                return 0;
        } else {
            const int n = IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS,
                                                   EXCL_BATTERIES>((char)f, (char)p, list);
            for (int i = 0; i < n; ++i)
                if (m_arBoard[list[i] & ATTACKER_SQUARE] == WP) return 0;
            if (n) {
                result = -1;
                if (!IsSquareAttackedByBlack<false>((char)f, (char)p)) {
                    if (n > 1) return 0;
                    const bool kingEscorts = KingDistance(m_posBlackKing, t) <= 1 &&
                                             KingDistance(m_posWhiteKing, t) >= 2;
                    if (!kingEscorts) {
                        MarkHeldByOneFigure(*this, pbHeldByOneFigure, f, p);
                        return 0;
                    }
                }
            }
        }
        if (KingDistance(m_posWhiteKing, t) == 1 && !IsSquareAttackedByBlack<true>((char)f, (char)p))
            return 0;
    }
    return result;
}

template <bool bFillCaptureInfo, bool bReportCapturable, class TCaptureInfo>
void TChessboard::FindFreeBlackPawns(TCustomSetOfSquares<23>& setFree, TCaptureInfo* arCaptureInfo,
                                     TCustomSetOfSquares<23>& setHeldByOneFigure) const
{
    for (int s = 8; s < 56; ++s) {
        if (!IsBlackPawnCode(m_arBoard[s])) continue;
        const char f = (char)(s & 7), r = (char)(s >> 3);
        bool held = false;
        if (IsBlackPawnFree2<bReportCapturable, false>(f, r, &held)) {
            if constexpr (bFillCaptureInfo) {
                TCaptureInfo info = 0;
                if (CouldWhiteCapture(f, r)) info = CanWhiteCaptureSafely<false>(f, r) ? 2 : 1;
                arCaptureInfo[setFree.Size()] = info;
            }
            setFree.Insert((unsigned char)s);
        } else if (held) {
            setHeldByOneFigure.Insert((unsigned char)s);
        }
    }
}

void TChessboard::GetMostAdvancedFreeBlackPawns(TCustomSetOfSquares<23>& out) const
{
    TCustomSetOfSquares<23> free, held;
    free.Clear();
    held.Clear();
    unsigned char info[23] = {};
    FindFreeBlackPawns<true, true, unsigned char>(free, info, held);
    int lowest = 8;
    for (int i = 0; i < free.Size(); ++i)
        if (!info[i] && (free[i] >> 3) < lowest) lowest = free[i] >> 3;
    for (int i = 0; i < free.Size(); ++i)
        if (!info[i] && (free[i] >> 3) == lowest) out.Insert(free[i]);
}

bool TChessboard::DoesItMakeFreePathForBlackPawn(char square) const
{
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    for (int p = r - 1; p >= 0; --p)
        if (m_arBoard[Sq(f, p)]) return false;
    if (CouldWhiteCapture((char)f, (char)r) && !CouldBlackCapture<false, 0, false>((char)f, (char)r))
        return false;
    const TChessboard* parent = m_pParent;
    if (!parent) return false;
    for (int p = r - 1; p >= 0; --p) {
        bool whiteNow, blackNow, whiteBefore, blackBefore;
        {
            TTakenOffWithChecks off(*this, s);
            whiteNow = CouldWhiteCapture((char)f, (char)p);
            blackNow = CouldBlackCapture<false, 0, false>((char)f, (char)p);
        }
        if (parent->m_arBoard[s]) {
            TTakenOffWithChecks off(*parent, s);
            whiteBefore = parent->CouldWhiteCapture((char)f, (char)p);
            blackBefore = parent->CouldBlackCapture<false, 0, false>((char)f, (char)p);
        } else {
            whiteBefore = parent->CouldWhiteCapture((char)f, (char)p);
            blackBefore = parent->CouldBlackCapture<false, 0, false>((char)f, (char)p);
        }
        if (!whiteNow && whiteBefore) return true;
        if (whiteNow && !blackBefore && blackNow) return true;
    }
    return false;
}

namespace {

// Whether the black piece on (f, r), sharing a line with its king other than the king's file,
// is pinned for the step to (f, toRank).
bool PinnedOffItsFile(const TChessboard& b, int f, int r, int toRank)
{
    const int kf = b.m_posBlackKing.x, kr = b.m_posBlackKing.y;
    if (f == kf || !AreAligned(f, r, kf, kr)) return false;
    return b.InternalIsBlackPinned((char)f, (char)r, (char)f, (char)toRank);
}

// Whether a white figure on the square, standing on the path file or attacking one of its
// squares on ranks top down to 0, is blocked for good and so holds the pawn's way.
bool BlockedFigureHoldsPath(const TChessboard& b, int s, int pathFile, int top)
{
    if (!IsWhiteFigureCode(b.m_arBoard[s])) return false;
    bool holds = (s & 7) == pathFile;
    for (int k = top; k >= 0 && !holds; --k)
        holds = b.IsSquareAttackedBy<TB::INCL_PINNED, false, TB::INCL_KING, TB::EXCL_PINNED,
                                     TB::EXCL_BATTERIES>((unsigned char)Sq(pathFile, k),
                                                         (unsigned char)s);
    return holds && b.IsWhiteFigureBlocked<true>((char)s);
}

// Whether the way of a pawn on rank fromRank stepping onto the path file is held: a white king
// or pawn in the path's corridor on ranks fromRank - 2 down to 0, or a blocked white figure
// holding the path there. From the second rank only the white king next to the promotion
// square counts.
bool PathHeld(const TChessboard& b, int pathFile, int fromRank)
{
    if (fromRank == 1) return KingDistance(b.m_posWhiteKing, Sq(pathFile, 0)) < 2;
    const int top = fromRank - 2;
    for (int g = pathFile - 1; g <= pathFile + 1; ++g) {
        if (g < 0 || g > 7) continue;
        for (int k = top; k >= 0; --k) {
            const int s = Sq(g, k);
            const unsigned char p = b.m_arBoard[s];
            if (p == WK || p == WP || BlockedFigureHoldsPath(b, s, pathFile, top)) return true;
        }
    }
    return false;
}

}  // namespace

unsigned char TChessboard::GetFreeBlackPawn() const
{
    // Only a plain pawn runs: a pawn held by the no-advance mark never steps straight on, and
    // its captures here are of a white pawn on a rank above the first, after which it would
    // still not walk down its new file.
    for (int s = 8; s < 32; ++s) {
        if (m_arBoard[s] != BP) continue;
        const int f = s & 7, r = s >> 3;
        // A pawn pinned against its step is left out.
        if (PinnedOffItsFile(*this, f, r, r - 1)) continue;
        // The push: the pawn's own way from the square in front on.
        if (!PathHeld(*this, f, r)) return (unsigned char)s;
        // A capture of a white pawn onto a free way White does not cover.
        for (int g : {f - 1, f + 1}) {
            if (g < 0 || g > 7 || m_arBoard[Sq(g, r - 1)] != WP) continue;
            if (!PathHeld(*this, g, r) && !IsSquareAttackedByWhite<true>((char)g, (char)(r - 1)))
                return (unsigned char)s;
        }
    }
    return 255;
}

template <bool Reserved>
bool TChessboard::IsBlackPawnFree(unsigned char file, unsigned char rank) const
{
    const int f = file, r = rank;
    if (r == 0) return KingDistance(m_posWhiteKing, Sq(f, 0)) >= 2;
    for (int p = r - 1; p >= 0; --p) {
        // A black piece in the way that a pin keeps there.
        const unsigned char own = m_arBoard[Sq(f, p)];
        if (IsBlackPiece(own) && own != BK && PinnedOffItsFile(*this, f, p, p + 1)) return false;
        for (int g = f - 1; g <= f + 1; ++g) {
            if (g < 0 || g > 7) continue;
            const int s = Sq(g, p);
            const unsigned char piece = m_arBoard[s];
            if (piece == WK || piece == WP) return false;
            // Blocked white figures on the path or guarding it; free ones may leave.
            if (BlockedFigureHoldsPath(*this, s, f, r - 1)) return false;
        }
    }
    return true;
}

template bool TChessboard::IsBlackPawnFree<true>(unsigned char, unsigned char) const;
template signed char TChessboard::IsBlackPawnFree2<false, false>(char, char, bool*) const;
template signed char TChessboard::IsBlackPawnFree2<true, false>(char, char, bool*) const;
template void TChessboard::FindFreeBlackPawns<false, true, unsigned char>(
    TCustomSetOfSquares<23>&, unsigned char*, TCustomSetOfSquares<23>&) const;
template void TChessboard::FindFreeBlackPawns<true, true, unsigned char>(
    TCustomSetOfSquares<23>&, unsigned char*, TCustomSetOfSquares<23>&) const;
