// Black's checks by capture: a black rook or queen taking the white piece that stands first on
// a line from the white king, and the attack on a pinned white piece next to the white king
// that White cannot save.
#include "chess/board/core/chessboard.h"

#include "chess/board/tactics/tactics_impl.h"

template <bool Reserved>
bool TChessboard::CanBlackMajorFigureCaptureSafelyWithCheck() const
{
    // Only a black rook or queen takes with check along the line.
    if (!m_arPieceCount[PC_BR] && !m_arPieceCount[PC_BQ]) return false;
    const int k = WhiteKingSquare(), kf = k & 7, kr = k >> 3;
    // The capture on x, the first piece on a line from the white king.
    auto takes = [&](int x) {
        if (!(m_arBoard[x] & WHITE) || CouldWhiteCapture((char)(x & 7), (char)(x >> 3)))
            return false;
        if ((x & 7) == kf || (x >> 3) == kr) return CanBlackRookLikeCapture<true>((char)x);
        int queens = m_arPieceCount[PC_BQ];
        for (int q = 0; q < 64 && queens > 0; ++q)
            if (m_arBoard[q] == BQ) {
                --queens;
                if (CanBlackQueenCapture<true>((char)q, (char)x)) return true;
            }
        return false;
    };
    const unsigned char checker = m_chBlackKingChecker;
    // A double check leaves no time.
    if (checker == 64) return false;
    // In check only the checker may be taken.
    if (checker != NO_SQUARE) {
        const int c = checker;
        if (!AreAligned(kf, kr, c & 7, c >> 3) || !IsPathClear(m_arBoard, kf, kr, c & 7, c >> 3))
            return false;
        return takes(c);
    }
    // The first piece in each direction from the white king.
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            const int x = FirstOccupied(m_arBoard, kf, kr, df, dr);
            if (x >= 0 && takes(x)) return true;
        }
    return false;
}

template <TChessboard::EInclPawns InclPawns>
unsigned char TChessboard::GetWhitePiecesAroundWhiteKing(unsigned char* out) const
{
    static_assert(InclPawns == INCL_PAWNS, "the pawns are listed with the other pieces");
    const int kf = m_posWhiteKing.x, kr = m_posWhiteKing.y;
    int n = 0;
    for (int f = kf - 1; f <= kf + 1; ++f)
        for (int r = kr - 1; r <= kr + 1; ++r)
            if ((f != kf || r != kr) && OnBoard(f, r) && (m_arBoard[Sq(f, r)] & WHITE))
                out[n++] = (unsigned char)Sq(f, r);
    return (unsigned char)n;
}

namespace {

// A white pawn next to its king that can still move along the king's line, or take the black
// piece beyond it on the diagonal from the king, is not held by a pin.
bool PawnKeepsAMove(const TChessboard& b, int p)
{
    const int f = p & 7, r = p >> 3, kf = b.m_posWhiteKing.x, kr = b.m_posWhiteKing.y;
    if (r == 7 || r != kr + 1) return f == kf && r < 7 && !b.m_arBoard[p + 8];
    if (f == kf) return !b.m_arBoard[p + 8];
    const int bf = f + (f - kf), br = r + 1;
    return !OnBoard(bf, br) || (b.m_arBoard[Sq(bf, br)] & BLACK);
}

}  // namespace

template <TChessboard::EOnlyWhenCaptureWithCheck OnlyWhenCaptureWithCheck,
          TChessboard::EOnlyWhenWhiteCannotCheck OnlyWhenWhiteCannotCheck,
          TChessboard::EReturnStrength ReturnStrength>
unsigned char TChessboard::IsItAttackOnPinnedUndefendableWhiteKingAdjacentPiece() const
{
    static_assert(OnlyWhenWhiteCannotCheck == 2 && ReturnStrength == 1,
                  "only the value, and only when White has no safe check");
    const int mover = m_lastMove.to, k = WhiteKingSquare();
    unsigned char around[8];
    const int n = GetWhitePiecesAroundWhiteKing<INCL_PAWNS>(around);
    int best = 0;
    for (int i = 0; i < n; ++i) {
        const int p = around[i], pf = p & 7, pr = p >> 3;
        if (ValueOf(m_arBoard[p]) <= best) continue;
        // Held by a pin.
        if (m_arBoard[p] == WP) {
            if (PawnKeepsAMove(*this, p) ||
                !IsWhiteFigureAbsolutelyPinned<true>((char)pf, (char)pr))
                continue;
        } else if (!IsWhiteFigureAbsolutelyPinned<false>((char)pf, (char)pr)) {
            continue;
        }
        // Attacked by the piece that has just moved.
        if (!IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>(
                (unsigned char)p, (unsigned char)mover))
            continue;
        // Defended by nothing but the king; 4. attacked twice.
        unsigned char white[32], black[32];
        if (IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                (char)pf, (char)pr, white))
            continue;
        const int attackers = IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS,
                                                       INCL_BATTERIES>((char)pf, (char)pr, black);
        if (attackers < 2) continue;
        // The moved piece is not taken, and next to the white king it is covered.
        const char mf = (char)(mover & 7), mr = (char)(mover >> 3);
        if (IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(mf, mr,
                                                                                          white))
            continue;
        if (KingDistance(k, mover) == 1 &&
            !IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                mf, mr, white))
            continue;
        // A capture there that checks: along the king's file or rank by a rook or queen,
        //    along a diagonal by a bishop or queen.
        if constexpr (OnlyWhenCaptureWithCheck == 1) {
            const bool straight = pf == (k & 7) || pr == (k >> 3);
            bool checks = false;
            for (int j = 0; j < attackers && !checks; ++j) {
                if (black[j] >= ATTACKER_PINNED) continue;
                const unsigned char a = m_arBoard[black[j]];
                checks = straight ? IsBlackRookLike(a) : IsBlackBishopLike(a);
            }
            if (!checks) continue;
        }
        // Of two attackers, the other one stands where White cannot take it.
        if (attackers == 2) {
            const int other = (black[0] & ATTACKER_SQUARE) == mover ? black[1] & ATTACKER_SQUARE
                                                                    : black[0] & ATTACKER_SQUARE;
            if (IsSquareAttackedByWhite<true>((char)(other & 7), (char)(other >> 3))) continue;
        }
        // No other white piece comes to help, and White has no safe check.
        if (CanWhiteAttack<false, EXCL_KING, false, false>((char)pf, (char)pr, nullptr)) continue;
        if (CanWhiteSafelyCheck<false, true, false, 1, false, false, false>(255, nullptr)) continue;
        best = ValueOf(m_arBoard[p]);
    }
    return (unsigned char)best;
}

template bool TChessboard::CanBlackMajorFigureCaptureSafelyWithCheck<true>() const;
template unsigned char TChessboard::GetWhitePiecesAroundWhiteKing<TChessboard::INCL_PAWNS>(
    unsigned char*) const;
template unsigned char TChessboard::IsItAttackOnPinnedUndefendableWhiteKingAdjacentPiece<
    TChessboard::EOnlyWhenCaptureWithCheck(0), TChessboard::EOnlyWhenWhiteCannotCheck(2),
    TChessboard::EReturnStrength(1)>() const;
template unsigned char TChessboard::IsItAttackOnPinnedUndefendableWhiteKingAdjacentPiece<
    TChessboard::EOnlyWhenCaptureWithCheck(1), TChessboard::EOnlyWhenWhiteCannotCheck(2),
    TChessboard::EReturnStrength(1)>() const;
