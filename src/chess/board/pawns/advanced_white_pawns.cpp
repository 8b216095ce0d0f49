// White's pawns on their way up: whether one counts as advanced, which black pawns stand in
// its way, whether its path is free now or after a capture, which one is the most advanced,
// and how many can move.
#include "chess/board/core/chessboard.h"

#include <algorithm>

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// A black pawn of either kind on (x, y): a pawn held by the no-advance mark stands in a white
// pawn's way and guards its path as a plain one does.
bool HasBlackPawn(const TChessboard& b, int x, int y)
{
    return OnBoard(x, y) && IsBlackPawnCode(b.m_arBoard[Sq(x, y)]);
}

int WhiteFigures(const TChessboard& b)
{
    const unsigned char* c = b.m_arPieceCount;
    return c[TB::PC_WQ] + c[TB::PC_WR] + c[TB::PC_WB] + c[TB::PC_WN];
}

int BlackFigures(const TChessboard& b)
{
    const unsigned char* c = b.m_arPieceCount;
    return c[TB::PC_BQ] + c[TB::PC_BR] + c[TB::PC_BB] + c[TB::PC_BN];
}

// Whether Black could take on (x, y) were the white pawn on `pawn` gone. Its leaving shows in
// the black king's check state: a line it uncovers on the king leaves only the king's own
// captures, and a check it gave itself ends, so every black piece may take again.
bool BlackTakesWithoutPawn(const TChessboard& b, int pawn, int x, int y)
{
    TTakenOffWithChecks off(b, pawn);
    return b.CouldBlackCapture<false, 0, false>((char)x, (char)y);
}

}  // namespace

template <unsigned char nUnblockedBlackFiguresAllowed>
bool TChessboard::CanWhitePawnBeConsideredAdvanced(char square) const
{
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    const int W = (m_nPliesLeft + 1) / 2;
    const int bkf = m_posBlackKing.x, bkr = m_posBlackKing.y;
    // A pawn on the seventh rank with a free promotion square or an undefended piece to take.
    if (r == 6) {
        if (!m_arBoard[Sq(f, 7)] && !IsSquareAttackedByBlack<true>((char)f, 7)) return true;
        for (int g : {f - 1, f + 1})
            if (g >= 0 && g < 8 && IsBlackPiece(m_arBoard[Sq(g, 7)]) &&
                !IsSquareAttackedByBlack<true>((char)g, 7))
                return true;
    }
    // The race against the moves left.
    if (GetUnblockedBlackFigures() <= nUnblockedBlackFiguresAllowed &&
        !AreThereCollidingBlackPawns((char)f, (char)r)) {
        if (bkr < r) {
            if (7 - r <= W) return true;
        } else if (WhiteFigures(*this) && 2 * W / 3 > KingDistance(m_posWhiteKing, s)) {
            const int moves = (bkr > r && std::abs(bkf - f) <= 1) ? (m_nPliesLeft + 1) / 4 : W;
            if (7 - r <= moves) return true;
        }
    }
    // Black's figures.
    const unsigned char* c = m_arPieceCount;
    if (c[PC_BQ] || c[PC_BR] || c[PC_BB] || c[PC_BN] > 1) return false;
    // How high the pawn must stand.
    int t = 7 - W / 2;
    if (t < 0 || W >= 127) t = 0;
    const int threshold = (std::abs(bkf - f) <= 1 && bkr > r) ? t + 1 : t;
    if (r < threshold) return false;
    if (!AreThereCollidingBlackPawns((char)f, (char)r)) return true;
    // Black pawns in the way: White needs figures against a bare pawn army.
    if (WhiteFigures(*this) < 2 || BlackFigures(*this) || r < t + 2) return false;
    if (f >= 2 && f <= 5 && HowManyCollidingBlackPawns((char)f, (char)r) < 2) return true;
    const int others = c[PC_WR] + c[PC_WQ] + c[PC_WN];
    if (others >= 2) return true;
    if (!others) return false;
    // One of them and bishops: two of different colours suffice. The figure list's bishop
    // slots when it is valid, else the board's bishops in square order.
    int bishop = -1;
    if (m_bWhiteFigureSquaresValid) {
        if (c[PC_WB]) bishop = m_arWhiteFigureSquares[WFS_BISHOP];
        if (c[PC_WB] >= 2 && SquareColor(m_arWhiteFigureSquares[WFS_BISHOP + 1]) != SquareColor(bishop)) return true;
    } else {
        for (int x = 0; x < 64; ++x) {
            if (m_arBoard[x] != WB) continue;
            if (bishop < 0) bishop = x;
            else if (SquareColor(x) != SquareColor(bishop)) return true;
        }
    }
    if (bishop < 0) return false;
    // The bishop must be able to reach every colliding pawn.
    for (int x = Sq(0, r); x < 64; ++x)
        if (IsBlackPawnCode(m_arBoard[x]) && std::abs((x & 7) - f) <= 1 &&
            SquareColor(x) != SquareColor(bishop))
            return false;
    return true;
}

bool TChessboard::AreThereCollidingBlackPawns(char file, char rank) const
{
    if (rank >= 6) return false;
    for (int y = rank + 1; y <= 6; ++y)
        for (int x = file - 1; x <= file + 1; ++x)
            if (HasBlackPawn(*this, x, y)) return true;
    return false;
}

char TChessboard::HowManyCollidingBlackPawns(char file, char rank) const
{
    if (rank + 1 > 6) return 0;
    int n = 0;
    for (int y = rank + 1; y <= 6; ++y) {
        n += HasBlackPawn(*this, file, y);
        if (y >= rank + 2) n += HasBlackPawn(*this, file - 1, y) + HasBlackPawn(*this, file + 1, y);
    }
    return (char)n;
}

template <bool Reserved>
bool TChessboard::WouldAnyBlackPawnBeCollidingWhitePawnIfTakeOff(char pawn, char square) const
{
    const int w = (unsigned char)pawn, f = w & 7, r = w >> 3;
    if (w >= 48) return true;
    // Only board bytes are read below, so lifting the byte answers as taking the piece off
    // with its bookkeeping would.
    TLiftedByte lifted(*this, (unsigned char)square);
    for (int y = r + 1; y <= 6; ++y) {
        const unsigned char p = m_arBoard[Sq(f, y)];
        if (p == WP || IsBlackPawnCode(p)) return false;
        if (HasBlackPawn(*this, f - 1, y) || HasBlackPawn(*this, f + 1, y)) return false;
    }
    return true;
}

template <bool Reserved>
char TChessboard::GetMostAdvancedWhitePawn() const
{
    if (!m_arPieceCount[PC_WP]) return (char)255;
    unsigned char pawns[23];
    int n = 0;
    for (int s = 8; s < 56 && n < 23; ++s)
        if (m_arBoard[s] == WP) pawns[n++] = (unsigned char)s;
    if (n == 0) return (char)255;
    if (n == 1) return (char)pawns[0];
    // A pawn on its starting rank is as far as one on the next rank.
    auto rankClass = [](int s) { return std::max(2, s >> 3); };
    const int top = rankClass(pawns[n - 1]);
    // The candidate's obstacles on its way up.
    auto score = [&](int s) {
        const int f = s & 7, r = s >> 3;
        int v = 0;
        for (int y = r + 1; y <= 7; ++y)
            if (IsSquareAttackedByBlack<false>((char)f, (char)y) ||
                (KingDistance(m_posBlackKing, Sq(f, y)) <= 1 &&
                 !IsSquareAttackedByWhite<true>((char)f, (char)y)))
                v += 4;
        for (int y = r + 1; y <= 7; ++y) {
            const unsigned char p = m_arBoard[Sq(f, y)];
            v += IsWhitePiece(p) ? 1 : IsBlackPiece(p) ? 2 : 0;
        }
        return v;
    };
    // The highest square wins ties.
    int best = pawns[n - 1], bestScore = score(best);
    for (int i = n - 2; i >= 0 && rankClass(pawns[i]) == top; --i) {
        const int v = score(pawns[i]);
        if (v < bestScore) {
            best = pawns[i];
            bestScore = v;
        }
    }
    return (char)best;
}

bool TChessboard::IsAdvancedWhitePawnWithFreePathToPromo(char file, char rank) const
{
    const int f = file, r = rank, s = Sq(f, r);
    if (r < 5) return false;
    // The pin test is asked only for a step that leaves the pawn's line with its king, so the
    // capture of an adjacent pinner along the pin diagonal stays allowed; a test that ignored
    // the step would forbid it.
    auto allowed = [&](int x, int y) { return !IsWhiteMoveStoppedByPin(*this, f, r, x, y); };
    auto safe = [&](int x, int y) { return !BlackTakesWithoutPawn(*this, s, x, y); };
    auto blackOn = [&](int x, int y) { return OnBoard(x, y) && IsBlackPiece(m_arBoard[Sq(x, y)]); };
    if (r == 6) {
        if (!m_arBoard[Sq(f, 7)] && allowed(f, 7) && safe(f, 7)) return true;
        if (blackOn(f - 1, 7) && allowed(f - 1, 7) && safe(f - 1, 7)) return true;
        return blackOn(f + 1, 7) && allowed(f + 1, 7) && safe(f + 1, 7);
    }
    if (!m_arBoard[Sq(f, 6)] && !m_arBoard[Sq(f, 7)] && allowed(f, 6) && safe(f, 6) && safe(f, 7))
        return true;
    if (blackOn(f - 1, 6) && allowed(f - 1, 6) && !m_arBoard[Sq(f - 1, 7)] && safe(f - 1, 6) &&
        safe(f - 1, 7) && !IsWhitePawnOnSixthLineADefender(file))
        return true;
    return blackOn(f + 1, 6) && allowed(f + 1, 6) && !m_arBoard[Sq(f + 1, 7)] &&
           safe(f + 1, 6) && safe(f + 1, 7);
}

bool TChessboard::IsWhitePawnOnSixthLineADefender(char file) const
{
    const int f = file;
    for (int g : {f - 1, f + 1}) {
        if (g < 0 || g > 7 || m_arBoard[Sq(g, 6)] != WP || BlackKingSquare() != Sq(g, 7)) continue;
        bool onlyGuard, freesPromotion;
        {
            TLiftedByte lifted(*this, Sq(f, 5));
            onlyGuard = !IsSquareAttackedByWhite_DontUsePositions<true>((char)g, 6);
        }
        {
            TLiftedByte lifted(*this, Sq(g, 6));
            freesPromotion = !IsSquareAttackedByWhite_DontUsePositions<true>((char)f, 7);
        }
        if (onlyGuard && freesPromotion) return true;
    }
    return false;
}

bool TChessboard::WhitePawnHasFreePathToPromo(char square) const
{
    const int f = (unsigned char)square & 7, r = (unsigned char)square >> 3;
    for (int y = r + 1; y <= 7; ++y) {
        const unsigned char p = m_arBoard[Sq(f, y)];
        if (IsBlackPiece(p) || p == WP) return false;
        if (HasBlackPawn(*this, f - 1, y) || HasBlackPawn(*this, f + 1, y)) return false;
        if (IsSquareAttackedByBlack<true>((char)f, (char)y)) return false;
    }
    return true;
}

bool TChessboard::WhitePawnWouldHaveFreePathToPromoIfCapture(char pawn, char capture) const
{
    const int w = (unsigned char)pawn, c = (unsigned char)capture, f = w & 7, r = w >> 3;
    if (w > 55) return false;
    int met = 0;
    // Each obstacle must stand on the capture square.
    auto obstacle = [&](int s) {
        ++met;
        return s == c;
    };
    for (int y = r + 1; y <= 7; ++y) {
        const unsigned char p = m_arBoard[Sq(f, y)];
        if ((IsBlackPiece(p) || p == WP) && !obstacle(Sq(f, y))) return false;
        for (int x : {f - 1, f + 1})
            if (HasBlackPawn(*this, x, y) && !obstacle(Sq(x, y))) return false;
        unsigned char list[32];
        const int n = IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
            (char)f, (char)y, list);
        if (n > 1) return false;
        if (n == 1 && !obstacle(list[0] & ATTACKER_SQUARE)) return false;
    }
    return met > 0;
}

unsigned char TChessboard::HowManyWhitePawnsCanMove() const
{
    if (!m_arPieceCount[PC_WP]) return 0;
    int n = 0;
    for (int s = 8; s < 56; ++s) {
        if (m_arBoard[s] != WP) continue;
        const int f = s & 7, r = s >> 3;
        bool moves = !m_arBoard[Sq(f, r + 1)] && !IsWhiteMoveStoppedByPin(*this, f, r, f, r + 1);
        for (int x : {f - 1, f + 1}) {
            if (moves || x < 0 || x > 7) continue;
            const unsigned char p = m_arBoard[Sq(x, r + 1)];
            moves = IsBlackPiece(p) && p != BK && !IsWhiteMoveStoppedByPin(*this, f, r, x, r + 1);
        }
        n += moves;
    }
    return (unsigned char)n;
}

template bool TChessboard::CanWhitePawnBeConsideredAdvanced<0>(char) const;
template bool TChessboard::CanWhitePawnBeConsideredAdvanced<1>(char) const;
template bool TChessboard::WouldAnyBlackPawnBeCollidingWhitePawnIfTakeOff<true>(char, char) const;
template char TChessboard::GetMostAdvancedWhitePawn<true>() const;
