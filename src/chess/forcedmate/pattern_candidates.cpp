// Pattern candidates of the forced-mate search: the rear piece of an attacked battery, captures
// of figures guarding the black king's neighbourhood, and interferences on line crossings.
#include "chess/forcedmate/forcedmate_impl.h"

#include "chess/board/tactics/tactics_impl.h"

using namespace forced_mate;
using namespace board_lines;

namespace {

// Tests geometry only: the colour bits are masked off and pieces standing between a and b are
// ignored, so callers must check the path themselves. From square 0 to square 63 the line is a
// diagonal, so a bishop or queen passes and a rook does not.
bool MovesAlong(unsigned char piece, int a, int b)
{
    const unsigned char t = piece & PT_MASK;
    if (!Aligned(a, b)) return false;
    return OnDiagonal(a, b) ? (t == PT_BISHOP || t == PT_QUEEN) : (t == PT_ROOK || t == PT_QUEEN);
}

bool IsLinePiece(unsigned char p)
{
    const unsigned char t = p & PT_MASK;
    return t == PT_BISHOP || t == PT_ROOK || t == PT_QUEEN;
}

}  // namespace

// Finds a white line piece with exactly one piece, a white one, between it and the black king, and
// moves it along that same line when Black could capture it where it stands. The battery thus
// stays aimed at the king. Returns the new list length, or n unchanged while White is in check.
unsigned char TChessboard::AppendMovesByAttackedDiscoveredCheckerer(unsigned char n, TMove* moves,
                                                                   unsigned char capacity) const
{
    if (m_chWhiteKingChecker != NO_SQUARE) return n;
    // The rooks, the bishops, then the queens (from the white figure list while it is valid).
    unsigned char pieces[30];
    int k = 0;
    const unsigned char kinds[3] = {WR, WB, WQ};
    // Three kinds with a limit of 10 each fit the 30 entries.
    for (unsigned char kind : kinds) k += WhiteSquaresOf(*this, kind, pieces + k, 10);
    const int king = BlackKingSquare();
    const unsigned char present = n;
    for (int i = 0; i < k; ++i) {
        const int r = pieces[i];
        if (!MovesAlong(m_arBoard[r], r, king)) continue;
        const int step = StepTowards(r, king);
        int front = -1, between = 0;
        // This walk ends only because MovesAlong has already proved that r and the king share a
        // line.
        for (int s = r + step; s != king; s += step)
            if (m_arBoard[s]) {
                ++between;
                front = s;
            }
        if (between != 1 || !(m_arBoard[front] & WHITE)) continue;
        if (!CouldBlackCapture<false, 0, false>((char)(r & 7), (char)(r >> 3))) continue;
        // From the square behind the front piece away from the king, over the rear piece's own
        // square, to the next piece or the edge.
        for (int f = (front & 7) - Sgn((king & 7) - (front & 7)), rk = (front >> 3) - Sgn((king >> 3) - (front >> 3));
             OnBoard(f, rk); f -= Sgn((king & 7) - (front & 7)), rk -= Sgn((king >> 3) - (front >> 3))) {
            const int s = rk * 8 + f;
            // The rear piece still stands on the board, so its own square must be skipped before
            // the occupied test would end the walk. With the king on 60, the front piece on 28 and
            // the rear piece on 12, the walk visits 20, skips 12 and goes on to 4.
            if (s == r) continue;
            if (m_arBoard[s]) break;
            if (CouldBlackCapture<false, 0, false>((char)f, (char)rk)) continue;
            const TMove m{(unsigned char)r, (unsigned char)s, 0, 0};
            if (present && InList(moves, present, m)) continue;
            if (!Push(moves, n, capacity, m)) return n;
        }
    }
    return n;
}

// Rooks and queens count up to three files and ranks from the king, bishops and knights only up to
// two. With the king on e8, a rook on b6 is considered but a knight there is not.
template <bool bReserved1, unsigned char nReserved2, bool bReserved3, bool bReserved4>
unsigned char TChessboard::AppendMovesThatCaptureFigureInBKNeighborhood(unsigned char n, TMove* moves,
                                                                        unsigned char capacity) const
{
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    for (int f = kf - 3; f <= kf + 3; ++f) {
        for (int r = kr - 3; r <= kr + 3; ++r) {
            if (!OnBoard(f, r) || (f == kf && r == kr)) continue;
            const int sq = r * 8 + f;
            const unsigned char p = m_arBoard[sq];
            const bool near2 = std::abs(f - kf) <= 2 && std::abs(r - kr) <= 2;
            if (!(p == BR || p == BQ || ((p == BB || p == BN) && near2))) continue;
            bool marked = false;
            // A figure that has just arrived by the last move gets a stricter test: at least five
            // plies must remain, and each capture is played in the child slot and must leave a
            // direct threat.
            if (m_pParent && m_lastMove.to == sq) {
                if (m_nPliesLeft < 5) continue;
                marked = true;
            }
            if (!BlackFigureAttacksBlackKingsNeighborhood<false, true>((char)f, (char)r) ||
                IsSquareAttackedByBlack<true>((char)f, (char)r))
                continue;
            TMove found[SIDE_MOVES];
            // The list's validity is known only at run time, while the generator takes it as a
            // template argument, hence the two calls.
            const int k = m_bWhiteFigureSquaresValid ? FindCaptureMoves4White<false, true>(found, (char)sq)
                                                     : FindCaptureMoves4White<false, false>(found, (char)sq);
            for (int i = 0; i < k; ++i) {
                TMove m = found[i];
                if (marked) {
                    TChessboard* child = TryWhiteMove(*this, m);
                    if (!child || !child->IsItADirectThreat<3, false>()) continue;
                }
                // Compares with the whole list, including moves added by this call.
                if (InList(moves, n, m)) continue;
                if (!Push(moves, n, capacity, m)) return n;
            }
        }
    }
    return n;
}

// Keeps legal moves to an empty square attacked by at least two black line pieces, if occupying it
// stops one of them from bearing on the king's neighbourhood.
unsigned char TChessboard::AppendMovesThatLookLikeNovotnyOrPlachuta(unsigned char n, TMove* moves,
                                                                   unsigned char capacity) const
{
    TMove list[SIDE_MOVES];
    int total = GenerateWhiteMoves(*this, list);
    total = FilterOutIllegalWhiteMoves(list, (unsigned char)total);
    const unsigned char present = n;
    // The bound on n protects the direct write below, which does not go through Push.
    for (int i = 0; i < total && n < capacity; ++i) {
        const TMove m = list[i];
        if ((present && InList(moves, present, m)) || m_arBoard[m.to]) continue;
        unsigned char attackers[16];
        const int a = IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
            (char)(m.to & 7), (char)(m.to >> 3), attackers);
        int lines = 0;
        // Entries carry more than the square, so they are masked first. A rook, a bishop and a
        // knight give two lines and pass; a rook and a knight give one and fail.
        for (int j = 0; j < a; ++j) lines += IsLinePiece(m_arBoard[attackers[j] & ATTACKER_SQUARE]);
        if (a < 2 || lines < 2) continue;
        for (int j = 0; j < a; ++j) {
            const int s = attackers[j] & ATTACKER_SQUARE;
            if (!IsLinePiece(m_arBoard[s])) continue;
            if (BlackFigureAttacksBlackKingsNeighborhood<false, false>((char)(s & 7), (char)(s >> 3)) &&
                !BlackFigureAttacksBlackKingsNeighborhoodIfMove<false, false>((char)(s & 7), (char)(s >> 3), m)) {
                moves[n++] = m;
                // One interrupted piece is enough, and stopping here keeps the move from being
                // added twice.
                break;
            }
        }
    }
    return n;
}

// The template body lives in this .cpp file, so other files can link only to the form instantiated
// here.
template unsigned char TChessboard::AppendMovesThatCaptureFigureInBKNeighborhood<true, 2, true, false>(
    unsigned char, TMove*, unsigned char) const;
