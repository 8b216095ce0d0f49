// White's captures: the most valuable black figure White can take, safe capturers of a
// square, pawn captures, captures after a piece has been shifted and safe captures that
// survive every black move.
#include "chess/board/core/chessboard.h"

#include <cstring>

#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// A black figure by its code, 0x84 or above: a bishop, rook, queen or knight, and also a black
// pawn held by the no-advance mark (0xA2). The held pawn is taken in as one more black piece
// White can win: its value is read as a pawn's, so it never outbids a real figure, and a
// safe capture of it is a safe capture all the same.
bool IsBlackFigure(unsigned char p)
{
    return p >= BB;
}

// Whether the white king could take on the square: next to it and, lifted, not stepping into
// an attack.
bool WhiteKingTakes(const TChessboard& b, int square)
{
    if (KingDistance(b.m_posWhiteKing, square) != 1) return false;
    TLiftedByte king(b, b.WhiteKingSquare());
    return !b.IsSquareAttackedByBlack<true>((char)(square & 7), (char)(square >> 3));
}

// Whether a black piece other than the king attacks the square (pinned ones left out).
bool BlackPieceAttacks(const TChessboard& b, int square)
{
    unsigned char list[32];
    return b.IsSquareAttackedByBlack3<TB::EXCL_KING, TB::EXCL_PINNED, TB::ONE_IS_ENOUGH,
                                      TB::EXCL_BATTERIES>((char)(square & 7),
                                                          (char)(square >> 3), list) != 0;
}

// The square a capturer of the target lands on: a white pawn beside it takes en passant.
int Destination(const TChessboard& b, int capturer, int target)
{
    return b.m_arBoard[capturer] == WP && (capturer >> 3) == (target >> 3) ? target + 8 : target;
}

}  // namespace

template <bool Reserved>
unsigned char TChessboard::CanWhiteCapture() const
{
    // In check: the king's captures, and the single checker when someone can take it.
    if (IsWhiteToMove() && m_chWhiteKingChecker != NO_SQUARE) {
        const unsigned char v = GetMaxValueCapturableByWhiteKing();
        if (m_chWhiteKingChecker == 64) return v;
        const int c = m_chWhiteKingChecker;
        const unsigned char checker = ValueOf(m_arBoard[c]);
        return checker > v && CouldWhiteCapture((char)(c & 7), (char)(c >> 3)) ? checker : v;
    }
    // Otherwise the most valuable black figure within reach.
    unsigned char best = 0;
    for (int s = 0; s < 64; ++s)
        if (IsBlackFigure(m_arBoard[s]) && ValueOf(m_arBoard[s]) > best &&
            CouldWhiteCapture((char)(s & 7), (char)(s >> 3)))
            best = ValueOf(m_arBoard[s]);
    return best;
}

unsigned char TChessboard::GetMaxValueCapturableByWhiteKing() const
{
    const int kf = m_posWhiteKing.x, kr = m_posWhiteKing.y;
    TLiftedByte king(*this, WhiteKingSquare());
    unsigned char best = 0;
    for (int f = kf - 1; f <= kf + 1; ++f)
        for (int r = kr - 1; r <= kr + 1; ++r) {
            if ((f == kf && r == kr) || !OnBoard(f, r)) continue;
            const unsigned char p = m_arBoard[Sq(f, r)];
            if (!(p & BLACK) || ValueOf(p) <= best) continue;
            if (!IsSquareAttackedByBlack<true>((char)f, (char)r)) best = ValueOf(p);
        }
    return best;
}

template <bool bFirstOnly>
unsigned char TChessboard::CanWhiteCaptureSafely(char file, char rank, unsigned char* out) const
{
    const int t = Sq(file, rank);
    // In check from elsewhere only the king may take.
    if (m_chWhiteKingChecker != NO_SQUARE && m_chWhiteKingChecker != t) {
        if (!WhiteKingTakes(*this, t)) return 0;
        out[0] = WhiteKingSquare();
        return 1;
    }
    // Each legal capturer, judged on its landing square.
    const int n = CanWhiteCapture<true>(file, rank, out);
    int safe = 0;
    for (int i = 0; i < n; ++i) {
        const int u = out[i] & ATTACKER_SQUARE, d = Destination(*this, u, t);
        const char df = (char)(d & 7), dr = (char)(d >> 3);
        bool ok;
        if (WouldWhiteMoveBeDiscoveredCheck((signed char)u, (signed char)d)) {
            // Black must answer the check: only its king next to the square can take.
            ok = true;
            if (KingDistance(m_posBlackKing, d) == 1) {
                TLiftedByte lifted(*this, u);
                ok = IsSquareAttackedByWhite_DontUsePositions<true>(df, dr);
            }
        } else {
            bool attacked;
            {
                TLiftedByte lifted(*this, u);
                if (d != t) {
                    TLiftedByte captured(*this, t);
                    attacked = BlackPieceAttacks(*this, d);
                } else {
                    attacked = BlackPieceAttacks(*this, d);
                }
            }
            unsigned char white[32];
            ok = !attacked &&
                 (KingDistance(m_posBlackKing, d) > 1 ||
                  IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                      df, dr, white) >= 2);
        }
        if (!ok) continue;
        out[safe++] = (unsigned char)u;
        if constexpr (bFirstOnly) return 1;
    }
    return (unsigned char)safe;
}

TMove TChessboard::WhiteCaptureMove(unsigned char capturer, unsigned char target) const
{
    const int d = Destination(*this, capturer, target);
    const bool promotes = m_arBoard[capturer] == WP && (d >> 3) == 7;
    return TMove{capturer, (unsigned char)d, (unsigned char)(promotes ? PT_QUEEN : 0), 0};
}

template <bool Reserved1, bool Reserved2, char Reserved3>
bool TChessboard::CanWhiteCaptureSafely() const
{
    static_assert(Reserved1 && Reserved2 && Reserved3 == 2,
                  "only the capture that leaves no white figure en prise");
    const int oneColour = m_byFlags & 3;
    for (int s = 0; s < 64; ++s) {
        if (!IsBlackFigure(m_arBoard[s])) continue;
        if ((oneColour == 1 || oneColour == 2) && SquareColor(s) != (oneColour & 1)) continue;
        unsigned char capturers[64];
        const int n = CanWhiteCaptureSafely<false>((char)(s & 7), (char)(s >> 3), capturers);
        for (int i = 0; i < n; ++i) {
            const int u = capturers[i];
            const TMove capture = WhiteCaptureMove((unsigned char)u, (unsigned char)s);
            bool good = true;
            for (int q = 0; q < 64 && good; ++q) {
                const unsigned char p = m_arBoard[q];
                if (q == u || !(p & WHITE) || p == WK || p == WP) continue;
                good = !CanBlackCaptureIfMove<0, false, false>((char)q, capture);
            }
            if (good) return true;
        }
    }
    return false;
}

template <bool Reserved, bool HonourCheck>
bool TChessboard::CanWhitePawnCapture(unsigned char square) const
{
    const int f = square & 7, r = square >> 3;
    if (r == 7) return false;
    auto takes = [&](int tf) {
        if (!OnBoard(tf, r + 1) || !(m_arBoard[Sq(tf, r + 1)] & BLACK)) return false;
        return !WhitePinnedFor(*this, square, Sq(tf, r + 1));
    };
    // In check only the checker may be taken.
    if (HonourCheck && m_chWhiteKingChecker != NO_SQUARE) {
        if (m_chWhiteKingChecker == 64) return false;
        const int c = m_chWhiteKingChecker;
        return (c >> 3) == r + 1 && std::abs((c & 7) - f) == 1 && takes(c & 7);
    }
    // Any black piece diagonally in front.
    return takes(f - 1) || takes(f + 1);
}

bool TChessboard::CanBeCapturedByWhitePawn(unsigned char square) const
{
    const int f = square & 7, r = square >> 3;
    // No white pawn takes on the first two ranks, nor elsewhere while another piece checks.
    if (r < 2) return false;
    if (m_chWhiteKingChecker != NO_SQUARE && m_chWhiteKingChecker != square) return false;
    // A pawn diagonally behind the square.
    for (int pf = f - 1; pf <= f + 1; pf += 2) {
        const int p = Sq(pf, r - 1);
        if (OnBoard(pf, r - 1) && m_arBoard[p] == WP && !WhitePinnedFor(*this, p, square))
            return true;
    }
    // En passant after the black pawn's double step.
    if (r == 4 && m_arBoard[square] == BP && m_pParent && m_lastMove.to == square &&
        m_lastMove.from == square + 16) {
        for (int pf = f - 1; pf <= f + 1; pf += 2) {
            const int p = Sq(pf, r);
            if (OnBoard(pf, r) && m_arBoard[p] == WP && !WhitePinnedFor(*this, p, square + 8))
                return true;
        }
    }
    return false;
}

unsigned char TChessboard::CanWhiteCaptureIfShift(char file, char rank, char from, char to) const
{
    TChessboard& b = const_cast<TChessboard&>(*this);
    unsigned char saved[sizeof(TChessboard)];
    std::memcpy(saved, this, sizeof(TChessboard));
    const unsigned char piece = m_arBoard[(unsigned char)from];
    if (m_arBoard[(unsigned char)to]) b.TakePieceOff(to, m_arBoard[(unsigned char)to]);
    b.TakePieceOff(from, piece);
    b.RestorePiece(to, piece);
    unsigned char result = 255;
    if (!IsSquareAttackedByBlack<false>(m_posWhiteKing.x, m_posWhiteKing.y) &&
        !IsSquareAttackedByWhite<true>(m_posBlackKing.x, m_posBlackKing.y))
        result = CouldWhiteCapture(file, rank) ? 1 : 0;
    std::memcpy(static_cast<void*>(&b), saved, sizeof(TChessboard));
    return result;
}

bool TChessboard::CanWhiteCaptureSafelyAfterAnyBlackMove(unsigned char square) const
{
    // Black's moves (the null move too while one-colour play is on).
    TMove moves[kSideMoves];
    const int n = BlackMovesForReplies(*this, moves);
    // After each, White must still take the piece safely.
    bool tried = false;
    const TReplySweep sweep = SweepBlackReplies(*this, moves, n, [&](TChessboard& child, int i) {
        tried = true;
        const int s = moves[i].from == square ? moves[i].to : square;
        return !child.CanWhiteCaptureSafely<false>((char)(s & 7), (char)(s >> 3));
    });
    if (sweep != TReplySweep::Exhausted) return false;
    // No legal move: mate keeps the answer, stalemate does not.
    return tried || m_chBlackKingChecker != NO_SQUARE;
}

template unsigned char TChessboard::CanWhiteCapture<true>() const;
template unsigned char TChessboard::CanWhiteCaptureSafely<false>(char, char, unsigned char*) const;
template unsigned char TChessboard::CanWhiteCaptureSafely<true>(char, char, unsigned char*) const;
template bool TChessboard::CanWhiteCaptureSafely<true, true, 2>() const;
template bool TChessboard::CanWhitePawnCapture<true, true>(unsigned char) const;
template bool TChessboard::CanWhitePawnCapture<true, false>(unsigned char) const;
