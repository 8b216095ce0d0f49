// How far White is from a new queen: every white pawn's road to the eighth rank with a move
// charged for each obstacle, whether the black king stands on such a road, and whether White
// needs a new queen to mate at all.
#include "chess/board/core/chessboard.h"

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// Whether a pawn's square holds a black pawn anywhere on file g between ranks lo and hi, one
// held by the no-advance mark as well: it shuts the white pawn's file as a plain one does.
bool BlackPawnOnFile(const TChessboard& b, int g, int lo, int hi)
{
    if (g < 0 || g > 7) return false;
    for (int k = lo; k <= hi; ++k)
        if (IsBlackPawnCode(b.m_arBoard[Sq(g, k)])) return true;
    return false;
}

// The black pieces that could take on (g, k) (no king, no pinned piece, no battery), with the
// black king added when it stands next to the square and White does not cover the square once
// the king has left its own. Returns the single piece, or -1 when there are none or several.
int SingleBlackTaker(const TChessboard& b, int g, int k)
{
    unsigned char list[32];
    int n = b.IsSquareAttackedByBlack3<TB::EXCL_KING, TB::EXCL_PINNED, TB::ALL_ATTACKERS,
                                       TB::EXCL_BATTERIES>((char)g, (char)k, list);
    const int t = Sq(g, k);
    if (KingDistance(b.m_posBlackKing, t) == 1) {
        TLiftedByte king(b, b.BlackKingSquare());
        if (!b.IsSquareAttackedByWhite_DontUsePositions<true>((char)g, (char)k))
            list[n++] = b.BlackKingSquare();
    }
    return n == 1 && list[0] < 128 ? list[0] : -1;
}

// The cost of the pawn on (f, r) going to promotion by way of file g (g != f: a capture onto
// (g, r + 1) first). `discovered` leaves the first square untested: the first move checks.
int PathCost(const TChessboard& b, int f, int r, int g, bool discovered)
{
    const int pawn = Sq(f, r);
    int cost = g == f && b.m_arBoard[Sq(f, r + 1)] ? 1 : 0;
    int single = -1;
    if (!discovered) {
        bool takes;
        {
            TTakenOffWithChecks off(b, pawn);
            takes = b.CouldBlackCapture<false, 0, false>((char)g, (char)(r + 1));
        }
        if (takes) {
            ++cost;
            TTakenOff off(b, pawn);
            single = SingleBlackTaker(b, g, r + 1);
        }
    }
    if (r < 6) {
        for (int k = r + 2; k <= 7; ++k) {
            if (b.m_arBoard[Sq(g, k)] & WHITE) {
                ++cost;
                continue;
            }
            if (!b.CouldBlackCapture<false, 0, false>((char)g, (char)k)) continue;
            // The piece that already guards the first square costs nothing more here.
            if (single >= 0 && SingleBlackTaker(b, g, k) == single) continue;
            ++cost;
        }
    }
    return cost;
}

// Whether the white pawn on (f, 6) can promote on this move: the push, else a capture.
bool CanPromoteNow(const TChessboard& b, int f)
{
    if (!b.m_arBoard[Sq(f, 7)] && !IsWhiteMoveStoppedByPin(b, f, 6, f, 7)) return true;
    for (int side = -1; side <= 1; side += 2) {
        const int g = f + side;
        if (g < 0 || g > 7) continue;
        if ((b.m_arBoard[Sq(g, 7)] & BLACK) && !IsWhiteMoveStoppedByPin(b, f, 6, g, 7)) return true;
    }
    return false;
}

// The moves the white pawn on (f, r) needs to promote.
unsigned PawnCount(const TChessboard& b, int f, int r)
{
    // A capture that Black cannot answer by taking the pawn, onto a file that is open
    // ahead, is the pawn's safe capture.
    bool safeCapture = false;
    for (int side = -1; side <= 1 && !safeCapture; side += 2) {
        const int g = f + side;
        if (g < 0 || g > 7 || !(b.m_arBoard[Sq(g, r + 1)] & BLACK)) continue;
        if (r != 6) {
            bool open = !b.m_arBoard[Sq(g, 7)];
            for (int k = r + 2; k <= 6 && open; ++k) open = !b.m_arBoard[Sq(g, k)];
            if (!open) continue;
        }
        if (IsWhiteMoveStoppedByPin(b, f, r, g, r + 1)) continue;
        if (b.CouldBlackCapture<false, 0, false>((char)g, (char)(r + 1))) continue;
        safeCapture = true;
    }
    if (safeCapture && r != 1) return (unsigned)(7 - r);

    // The base count: one move a rank, the double step from the second rank.
    const unsigned base = r == 1 ? 5u : (unsigned)(7 - r);
    unsigned extra;
    // A black pawn ahead on the file with none beside it to take: two moves round it.
    const int v = r == 6 ? 6 : r + 1;
    if (BlackPawnOnFile(b, f, v, 6) && !BlackPawnOnFile(b, f - 1, v, 6) &&
        !BlackPawnOnFile(b, f + 1, v, 6)) {
        extra = 2;
    } else {
        // The cheapest of the pawn's roads: straight on, or after a capture.
        const int pawn = Sq(f, r);
        bool discovered = false;
        if (!b.m_arBoard[Sq(f, r + 1)])
            discovered = b.WouldWhiteMoveBeDiscoveredCheck((signed char)pawn,
                                                           (signed char)Sq(f, r + 1));
        for (int side = -1; side <= 1 && !discovered; side += 2) {
            const int g = f + side;
            if (g >= 0 && g <= 7 && (b.m_arBoard[Sq(g, r + 1)] & BLACK))
                discovered = b.WouldWhiteMoveBeDiscoveredCheck((signed char)pawn,
                                                               (signed char)Sq(g, r + 1));
        }
        extra = 6;
        for (int g = f - 1; g <= f + 1; ++g) {
            if (g < 0 || g > 7) continue;
            if (g != f && !(b.m_arBoard[Sq(g, r + 1)] & BLACK)) continue;
            const unsigned c = (unsigned)PathCost(b, f, r, g, discovered);
            if (c < extra) extra = c;
        }
    }
    unsigned count = base + extra;
    // One move left with White to move: only if the promotion is legal now.
    if (count == 1 && b.IsWhiteToMove() && !CanPromoteNow(b, f)) count = 2;
    if (safeCapture && count > 5) count = 5;
    return count;
}

// Whether the black king stands on file g with nothing between it and rank `from` of that file.
bool BlackKingOnOpenFile(const TChessboard& b, int g, int from)
{
    if (b.m_posBlackKing.x != g) return false;
    const int kr = b.m_posBlackKing.y;
    const int lo = from < kr ? from : kr, hi = from < kr ? kr : from;
    for (int k = lo + 1; k < hi; ++k)
        if (b.m_arBoard[Sq(g, k)]) return false;
    return true;
}

}  // namespace

uint16_t TChessboard::HowManyMovesToWhitePromo() const
{
    if (!m_arPieceCount[PC_WP]) return 0xFFFF;
    unsigned best = 0xFFFF;
    for (int s = 8; s < 56; ++s) {
        if (m_arBoard[s] != WP) continue;
        const unsigned count = PawnCount(*this, s & 7, s >> 3);
        if (count < best) best = count;
    }
    return (uint16_t)best;
}

uint16_t TChessboard::HowManyMovesToWhitePromoAdjusted() const
{
    uint16_t n = HowManyMovesToWhitePromo();
    const unsigned char* c = m_arPieceCount;
    // Too far for the moves left, or promoting now.
    if (n > m_nPliesLeft / 2 + 1 || (n <= 1 && IsWhiteToMove())) return n;
    const unsigned char checker = m_chWhiteKingChecker;
    if (checker < 128) {
        // White must first answer a check, unless taking the checker also clears the way.
        const bool takenAway = checker < 64 && !IsBlackPawnCode(m_arBoard[checker]) &&
                               BlackFigurePreventsWhitePromo<false, false, false, false>((char)checker) &&
                               CouldWhiteCapture((char)(checker & 7), (char)(checker >> 3));
        if (!takenAway) ++n;
    } else if (!IsWhiteToMove()) {
        // Black to move can check first.
        if (CanBlackSafelyCheck<false, 0, false, true>(nullptr, -1)) ++n;
    } else {
        // White to move: the first black piece with a safe check, unless White has a
        //    stronger answer or Black has little else to move.
        for (int s = 0; s < 64; ++s) {
            if (!(m_arBoard[s] & BLACK)) continue;
            if (s >= 48 && WhitePawnAttacks((char)(s & 7), (char)(s >> 3))) continue;
            if (!CanBlackSafelyCheck<false, 0, false, true>(nullptr, (char)s)) continue;
            TCustomSetOfSquares<23> movable{};
            bool counts = !IsDualAttackOnBKNeighborhoodPossible<false, true>() &&
                          (!BlackKingPreventsPromo() ||
                           (!BlackKingPreventsTwoPromos() &&
                            CanBlackSafelyCheckAfterAnyMoveThatMakesWhitePromoNearBlackKingSafe() &&
                            !CanWhiteCheckEnablingPromo())) &&
                          !CanWhitePromoteWithCheckNoPureEnPrise();
            if (counts) {
                const unsigned char k =
                    HowManyBlackPiecesCanMove<false, true, false, 0, 2, false>(true, &movable);
                const unsigned char one = movable.m_arSquares[0];
                counts = k > 1 || (movable.Size() == 1 &&
                                   !CouldWhiteCapture((char)(one & 7), (char)(one >> 3)));
            }
            if (counts) ++n;
            break;
        }
    }
    // A black rook or queen that can settle on the empty eighth rank.
    if (CanBlackMajorPieceSafelyEnterEmptyEightLine<true>() && !BlackKingPreventsTwoPromos() &&
        !CanWhitePromoteWithCheckNoPureEnPrise())
        ++n;
    // Only a pawn against Black's figures, the black king in the play.
    if (c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] || !(c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN]))
        return n;
    if (g_arDistFromEdge64[BlackKingSquare()] == 0 && KingDistance(BlackKingSquare(), WhiteKingSquare()) < 4)
        return n;
    if (GetFreeAroundBlackKing(nullptr) < 2 || CanWhitePromoteSafelyWithCheck()) return n;
    // The first black figure that stops the pawn: taking it may promote with check.
    for (int s = 0; s < 64; ++s) {
        // A black figure: a pawn held by the no-advance mark has a code above the figures'
        // lowest, yet it is a pawn.
        if (m_arBoard[s] <= BB - 1 || IsHeldBlackPawnCode(m_arBoard[s]) ||
            !BlackFigurePreventsWhitePromo<false, false, false, false>((char)s))
            continue;
        if (CanWhitePromoteSafelyWithCheckIfCaptureBlackFigureThatPreventsWhitePromo((char)s)) return n;
        break;
    }
    // The black king by the promotion square, out of the white king's reach.
    unsigned char squares[8];
    const unsigned char k = BlackKingNearWhitePromoSquare<true>(squares);
    if (k == 0 || !CanWhiteKingAttackAnyOf(k, squares)) ++n;
    return n;
}

bool TChessboard::BlacKingOnLineOfWhitePawnThatIsNearPromo(uint16_t n) const
{
    if (m_posBlackKing.y == 7) return true;
    const int start = 56 - 8 * (int)n > 8 ? 56 - 8 * (int)n : 8;
    for (int s = start; s < 56; ++s) {
        if (m_arBoard[s] != WP) continue;
        const int f = s & 7, r = s >> 3;
        const unsigned m = r == 1 ? 5u : (unsigned)(7 - r);
        if ((m < n || !m_arBoard[Sq(f, r + 1)]) && BlackKingOnOpenFile(*this, f, r)) return true;
        for (int side = -1; side <= 1; side += 2) {
            const int g = f + side;
            if (g >= 0 && g <= 7 && (m_arBoard[Sq(g, r + 1)] & BLACK) &&
                BlackKingOnOpenFile(*this, g, r + 1))
                return true;
        }
    }
    return false;
}

bool TChessboard::DoWhiteHaveToPromote() const
{
    if (m_arPieceCount[PC_WQ] || m_arPieceCount[PC_WR] || !m_arPieceCount[PC_WP]) return false;
    if (m_arPieceCount[PC_WB] + m_arPieceCount[PC_WN] > 1) return false;
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    int c = 0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if ((dx || dy) && OnBoard(kf + dx, kr + dy) && (m_arBoard[Sq(kf + dx, kr + dy)] & BLACK))
                ++c;
    const bool corner = InCorner(kf, kr);
    return c < 2 && (c == 0 || !corner);
}
