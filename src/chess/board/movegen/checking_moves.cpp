// Checking moves: the moves of one piece (or of Black's whole side) that give check, found
// from the geometry of each piece kind and from the lines a piece may uncover, without making
// a move. The mate search and the tactical tests look at these first.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/attacks/board_lines_impl.h"

namespace {

using namespace board_lines;

// Whether every square strictly between the aligned squares a and b is empty, the square
// `skip` counted as empty (a pawn's square when the piece it becomes is judged).
bool EmptyBetweenBut(const unsigned char* board, int a, int b, int skip)
{
    const int step = StepTowards(a, b);
    for (int s = a + step; s != b; s += step)
        if (s != skip && board[s]) return false;
    return true;
}

// Whether the two squares share a line of the kinds allowed with every square between empty
// but `skip`.
bool OpenLine(const unsigned char* board, int a, int b, bool straight, bool diagonal, int skip)
{
    if (!Aligned(a, b)) return false;
    const bool onDiagonal = OnDiagonal(a, b);
    if (onDiagonal ? !diagonal : !straight) return false;
    return EmptyBetweenBut(board, a, b, skip);
}

// Copies from, to and promotion byte; the ranking byte of the slot stays as it was.
inline void CopyMove(TMove& to, const TMove& from)
{
    to.from = from.from;
    to.to = from.to;
    to.promotion = from.promotion;
}

// The checking moves of one piece of the side White (true) or Black. The side's king is the
// "own" king, the king to be checked the "enemy" one. Black's moves are White's with the ranks
// mirrored: pawns and castling look from Black's first rank, and where White's order takes one
// rank direction before the other (the bishop's two walks towards the king's file, the knight's
// two squares when it stands on the king's rank), Black's takes the mirrored direction first,
// so that the bishop's and knight's checks of a position and of its colour-mirrored twin come
// in the same order. Files are not mirrored, so the a-side comes first for both sides, and the
// queen's rays keep White's order.
template <bool White, bool Exact>
class TCheckFinder {
public:
    TCheckFinder(const TChessboard& b, TMove* out) : m_b(b), m_board(b.m_arBoard), m_p(out)
    {
        const TPos& k = White ? b.m_posBlackKing : b.m_posWhiteKing;
        m_kf = k.x;
        m_kr = k.y;
        m_ks = Sq(m_kf, m_kr);
    }

    TMove* Find(int s)
    {
        const unsigned char piece = m_board[s];
        if (!(piece & kOwn)) return m_p;
        // Direct checks.
        TMove* const direct = m_p;
        switch (piece & PT_MASK) {
            case PT_KING:
                KingChecks(s);
                break;
            case PT_PAWN:
                PawnChecks(s);
                break;
            case PT_BISHOP:
                BishopChecks(s);
                break;
            case PT_ROOK:
                RookChecks(s);
                break;
            case PT_QUEEN:
                QueenChecks(s);
                break;
            case PT_KNIGHT:
                KnightChecks(s);
                break;
            default:
                break;
        }
        // Discovered checks; a queen on an open line would already give check.
        if ((piece & PT_MASK) != PT_QUEEN) DiscoveredChecks(s, direct);
        return m_p;
    }

    // Whether the piece on s may have a checking move: false only where Find lists none. A
    // piece on a line through the enemy king may uncover it (a queen there may take the
    // blocker); off such lines only a move of the piece's own kind can check: castling from
    // the king's first square, a pawn's en passant, push, double push or promotion from the
    // ranks they start on, a bishop on the king's colour, a knight sharing a jump square with
    // the king, and any rook or queen.
    bool MayCheck(int s) const
    {
        static_assert(White, "the pre-test follows White's lists");
        if (Aligned(s, m_ks)) return true;
        const int r = s >> 3;
        switch (m_board[s] & PT_MASK) {
            case PT_KING:
                return s == kBase + 4;
            case PT_PAWN:
                return r == 4 || r == 6 || m_kr == r + 2 || (r == 1 && m_kr == 4);
            case PT_BISHOP:
                return SquareColor(s) == SquareColor(m_ks);
            case PT_KNIGHT:
                return (kKnightJumps.squares[s] & kKnightJumps.squares[m_ks]) != 0;
            case PT_ROOK:
            case PT_QUEEN:
                return true;
            default:
                return false;
        }
    }

private:
    static constexpr unsigned char kOwn = White ? WHITE : BLACK;
    static constexpr unsigned char kEnemy = White ? BLACK : WHITE;
    static constexpr int kUp = White ? 8 : -8;  // a pawn's step forward
    static constexpr int kRankUp = White ? 1 : -1;  // one rank towards the side's last rank
    static constexpr int kBase = White ? 0 : 56;

    static constexpr int Rel(int rank) { return White ? rank : 7 - rank; }

    bool Own(int sq) const { return (m_board[sq] & kOwn) != 0; }
    bool Enemy(int sq) const { return (m_board[sq] & kEnemy) != 0; }
    // Whether a piece on sq would see the enemy king along a line of the allowed kinds.
    bool SeesKing(int sq, bool straight, bool diagonal, int skip = -1) const
    {
        return OpenLine(m_board, sq, m_ks, straight, diagonal, skip);
    }

    void Add(int from, int to, unsigned char promotion = 0)
    {
        m_p->from = (unsigned char)from;
        m_p->to = (unsigned char)to;
        m_p->promotion = promotion;
        ++m_p;
    }

    // Castling whose rook checks along the f-file (kingside) or the d-file (queenside);
    // castling that checks along the first rank is a discovered check.
    void KingChecks(int s)
    {
        if (s != kBase + 4) return;
        const unsigned char rights =
            White ? m_b.IsWhiteCastlingPossible() : m_b.IsBlackCastlingPossible();
        if ((rights & 1) && m_kf == 5 && EmptyBetween(m_board, kBase + 5, m_ks)) Add(s, kBase + 6);
        if ((rights & 2) && m_kf == 3 && EmptyBetween(m_board, kBase + 3, m_ks)) Add(s, kBase + 2);
    }

    // The enemy pawn beside the pawn on s that may be taken en passant, or -1.
    int EnPassantVictim(int s) const
    {
        if (Rel(s >> 3) != 4) return -1;
        for (int side : {-1, 1}) {
            const int f = (s & 7) + side;
            if (f < 0 || f > 7) continue;
            if (White ? m_b.HasBlackPawnJustDoubleStepped((unsigned char)(s + side))
                      : m_b.HasWhitePawnJustDoubleStepped((unsigned char)(s + side)))
                return s + side;
        }
        return -1;
    }

    // Whether taking the pawn on victim en passant from s opens the enemy king's line through
    // the victim's square onto an own line piece; both pawns count as gone.
    bool EnPassantUncovers(int s, int victim) const
    {
        const int df = Sgn((victim & 7) - m_kf), dr = Sgn((victim >> 3) - m_kr);
        bool passed = false;
        for (int f = m_kf + df, r = m_kr + dr; OnBoard(f, r); f += df, r += dr) {
            const int x = Sq(f, r);
            if (x == victim) {
                passed = true;
                continue;
            }
            if (x == s || !m_board[x]) continue;
            return passed && HasMask(m_board[x], LineMask(kOwn, m_ks, victim));
        }
        return false;
    }

    void PawnChecks(int s)
    {
        const int f = s & 7, r = s >> 3, dfKing = m_kf - f, ahead = s + kUp;
        const int victim = EnPassantVictim(s);
        // A black pawn held by the no-advance mark checks by its captures alone: the move maker
        // refuses its push, double push and promotion push, so none is a checking move.
        const bool pushes = White || !IsHeldBlackPawnCode(m_board[s]);
        // En passant that uncovers a check through the captured pawn's square.
        if (victim >= 0 && ((victim >> 3) == m_kr || OnDiagonal(victim, m_ks)) &&
            (!Exact || EnPassantUncovers(s, victim)))
            Add(s, victim + kUp);
        // The enemy king two ranks ahead: captures and pushes onto its attack squares.
        if (m_kr == r + 2 * (kUp / 8)) {
            bool pushed = false;
            if (dfKing == 0) {
                if (f > 0 && Enemy(ahead - 1)) Add(s, ahead - 1);
                if (f < 7 && Enemy(ahead + 1)) Add(s, ahead + 1);
            } else if (std::abs(dfKing) == 2) {
                if (Enemy(ahead + dfKing / 2)) Add(s, ahead + dfKing / 2);
            } else if (std::abs(dfKing) == 1 && pushes && !m_board[ahead]) {
                Add(s, ahead);
                pushed = true;
            }
            if (!pushed && victim >= 0 && (dfKing == 0 || dfKing == 2 * (victim - s)))
                Add(s, victim + kUp);
        }
        // Double push onto a square beside the enemy king's.
        if (pushes && Rel(r) == 1 && Rel(m_kr) == 4 && std::abs(dfKing) == 1 && !m_board[ahead] &&
            !m_board[ahead + kUp])
            Add(s, ahead + kUp);
        // Promotions: push, capture towards the h-file, capture towards the a-file.
        if (Rel(r) == 6) {
            if (pushes && !m_board[ahead]) Promotions(s, ahead);
            if (f < 7 && Enemy(ahead + 1)) Promotions(s, ahead + 1);
            if (f > 0 && Enemy(ahead - 1)) Promotions(s, ahead - 1);
        }
    }

    // The promotions of the pawn on s onto q that check; the pawn's own square no longer
    // blocks the new piece.
    void Promotions(int s, int q)
    {
        if (!Exact) {
            for (unsigned char type : {PT_QUEEN, PT_ROOK, PT_BISHOP, PT_KNIGHT}) Add(s, q, type);
            return;
        }
        if (SeesKing(q, true, false, s)) {
            Add(s, q, PT_QUEEN);
            Add(s, q, PT_ROOK);
        } else if (SeesKing(q, false, true, s)) {
            Add(s, q, PT_QUEEN);
            Add(s, q, PT_BISHOP);
        }
        if (KnightDistance(q, m_ks)) Add(s, q, PT_KNIGHT);
    }

    // A line piece already on the enemy king's line checks only by taking the enemy piece
    // that blocks it, when nothing else stands between.
    void BlockerCapture(int s)
    {
        const int x =
            FirstOccupied(m_board, s & 7, s >> 3, Sgn(m_kf - (s & 7)), Sgn(m_kr - (s >> 3)));
        if (x >= 0 && x != m_ks && Enemy(x) && EmptyBetween(m_board, x, m_ks)) Add(s, x);
    }

    void BishopChecks(int s)
    {
        if (SquareColor(s) != SquareColor(m_ks)) return;
        if (OnDiagonal(s, m_ks)) {
            BlockerCapture(s);
            return;
        }
        // Each of the bishop's diagonals crosses a diagonal of the king once, on the side of
        // the king's rank (or file, when that is nearer).
        const int f = s & 7, r = s >> 3;
        const int sf = Sgn(m_kf - f), sr = Sgn(m_kr - r);
        if (std::abs(m_kf - f) <= std::abs(m_kr - r)) {
            BishopRay(s, -1, sr);
            BishopRay(s, 1, sr);
        } else {
            BishopRay(s, sf, -kRankUp);
            BishopRay(s, sf, kRankUp);
        }
    }

    void BishopRay(int s, int df, int dr)
    {
        for (int f = (s & 7) + df, r = (s >> 3) + dr; OnBoard(f, r); f += df, r += dr) {
            const int x = Sq(f, r);
            if (Own(x)) return;
            if (OnDiagonal(x, m_ks)) {
                if (EmptyBetween(m_board, x, m_ks)) Add(s, x);
                return;
            }
            if (m_board[x]) return;
        }
    }

    void RookChecks(int s)
    {
        const int f = s & 7, r = s >> 3;
        if (f == m_kf || r == m_kr) {
            BlockerCapture(s);
            return;
        }
        // The two corners of the rectangle spanned by rook and king.
        for (int corner : {Sq(f, m_kr), Sq(m_kf, r)})
            if (!Own(corner) && EmptyBetween(m_board, s, corner) &&
                EmptyBetween(m_board, corner, m_ks))
                Add(s, corner);
    }

    void QueenChecks(int s)
    {
        static constexpr int kFile[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
        static constexpr int kRank[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
        for (int i = 0; i < 8; ++i) {
            for (int f = (s & 7) + kFile[i], r = (s >> 3) + kRank[i]; OnBoard(f, r);
                 f += kFile[i], r += kRank[i]) {
                const int x = Sq(f, r);
                if (Own(x) || x == m_ks) break;
                if (SeesKing(x, true, true)) Add(s, x);
                if (m_board[x]) break;
            }
        }
    }

    // The squares a knight jump from both the knight and the enemy king, found from their
    // distances a (files) and b (ranks).
    void KnightChecks(int s)
    {
        const int f = s & 7, r = s >> 3;
        const int a = std::abs(m_kf - f), b = std::abs(m_kr - r);
        const int sf = Sgn(m_kf - f), sr = Sgn(m_kr - r);
        int target[2][2];
        int n = 0;
        auto push = [&](int tf, int tr) {
            target[n][0] = tf;
            target[n][1] = tr;
            ++n;
        };
        if (a + b == 6 && a * b > 5) {
            if (a <= 3 && b >= 3) push(f + sf, r + 2 * sr);  // (2,4) and (3,3)
            if (a >= 3 && b <= 3) push(f + 2 * sf, r + sr);  // (3,3) and (4,2)
        } else if (a + b == 4 && a != 2) {
            if (a == 0) {
                push(f + 1, r + 2 * sr);
                push(f - 1, r + 2 * sr);
            } else if (b == 0) {
                push(f + 2 * sf, r + kRankUp);
                push(f + 2 * sf, r - kRankUp);
            } else if (a == 1) {
                push(f + 2 * sf, r + sr);
                push(f - sf, r + 2 * sr);
            } else {
                push(f + 2 * sf, r - sr);
                push(f + sf, r + 2 * sr);
            }
        } else if (a + b == 2) {
            if (a == 0) {
                push(f + 2, r + sr);
                push(f - 2, r + sr);
            } else if (b == 0) {
                push(f + sf, r + 2 * kRankUp);
                push(f + sf, r - 2 * kRankUp);
            } else {
                push(f + 2 * sf, r - sr);
                push(f - sf, r + 2 * sr);
            }
        }
        for (int i = 0; i < n; ++i)
            if (OnBoard(target[i][0], target[i][1]) && !Own(Sq(target[i][0], target[i][1])))
                Add(s, Sq(target[i][0], target[i][1]));
    }

    // All moves of the piece on s for the discovered checks. On a rank the pawn's moves come
    // from the ordinary generator: each leaves the rank, and the check-candidate filter would
    // drop a capture onto the enemy king's file, which uncovers the rank all the same.
    unsigned char PieceMoves(int s, TMove* moves) const
    {
        const char f = (char)(s & 7), r = (char)(s >> 3);
        const bool exactPawn = Exact && r != m_kr;
        switch (m_board[s] & PT_MASK) {
            case PT_KING:
                if constexpr (White)
                    return m_b.FindMovesWhiteKing<false, Exact>(f, r, moves);
                else
                    return m_b.FindMovesBlackKing<true>(f, r, moves);
            case PT_PAWN:
                if constexpr (White)
                    return exactPawn ? m_b.FindMovesWhitePawn<false, false, true>(f, r, moves)
                                     : m_b.FindMovesWhitePawn<false, false, false>(f, r, moves);
                else
                    return exactPawn ? m_b.FindMovesBlackPawn<true>(f, r, moves)
                                     : m_b.FindMovesBlackPawn<false>(f, r, moves);
            case PT_BISHOP:
                if constexpr (White)
                    return m_b.FindMovesWhiteBishop<false, false>((unsigned char)s, moves);
                else
                    return m_b.FindMovesBlackBishop((unsigned char)s, moves);
            case PT_ROOK:
                if constexpr (White)
                    return m_b.FindMovesWhiteRook<false, false>((unsigned char)s, moves);
                else
                    return m_b.FindMovesBlackRook((unsigned char)s, moves);
            case PT_KNIGHT:
                if constexpr (White)
                    return m_b.FindMovesWhiteKnight<false, false>(f, r, moves);
                else
                    return m_b.FindMovesBlackKnight<false>(f, r, moves);
            default:
                return 0;
        }
    }

    // The piece on s stands between the enemy king and an own line piece: its moves off
    // the line. For White the king's and pawn's moves along the line are dropped (castling
    // excepted: it brings the rook onto the rank) and so is a move already listed as a direct
    // check (3.); Black keeps both, so a double check of Black is listed twice.
    void DiscoveredChecks(int s, TMove* direct)
    {
        if (!Aligned(s, m_ks) || !EmptyBetween(m_board, s, m_ks) ||
            LinePieceBeyond(m_board, m_ks, s, kOwn) < 0)
            return;
        TMove* const start = m_p;
        const unsigned char n = PieceMoves(s, start);
        if constexpr (!White) {
            m_p = start + n;
            return;
        }
        const unsigned char type = m_board[s] & PT_MASK;
        const bool kingOrPawn = type == PT_KING || type == PT_PAWN;
        for (const TMove* m = start; m != start + n; ++m) {
            const bool castling = type == PT_KING && std::abs((m->to & 7) - (s & 7)) == 2;
            if (kingOrPawn && !castling && StaysOnLine(s, m->to, m_ks)) continue;
            if (std::find(direct, start, *m) != start) continue;
            CopyMove(*m_p++, *m);
        }
    }

    const TChessboard& m_b;
    const unsigned char* m_board;
    TMove* m_p;
    int m_kf, m_kr, m_ks;
};

// Whether the black piece after its move from `from` to `to` (the promoted piece for a
// promotion) attacks the white king from `to`; the mover's own square counts as empty.
bool BlackMoveChecksDirectly(const TChessboard& b, const TMove& m)
{
    const unsigned char type =
        m.PromotionType() ? m.PromotionType() : b.m_arBoard[m.from] & PT_MASK;
    const int to = m.to, k = b.WhiteKingSquare();
    switch (type) {
        case PT_PAWN:
            return (k >> 3) + 1 == (to >> 3) && std::abs((k & 7) - (to & 7)) == 1;
        case PT_KNIGHT:
            return KnightDistance(to, k);
        case PT_BISHOP:
            return OpenLine(b.m_arBoard, to, k, false, true, m.from);
        case PT_ROOK:
            return OpenLine(b.m_arBoard, to, k, true, false, m.from);
        case PT_QUEEN:
            return OpenLine(b.m_arBoard, to, k, true, true, m.from);
        default:
            return false;
    }
}

}  // namespace

template <bool bExactChecks>
TMove* TChessboard::FindMovesThatCheck(TMove* out, unsigned char square) const
{
    return TCheckFinder<true, bExactChecks>(*this, out).Find(square);
}

TMove* TChessboard::FindWhiteMovesThatCheck(TMove* out) const
{
    TCheckFinder<true, true> finder(*this, out);
    TMove* end = out;
    for (uint64_t white = SquaresWithAnyBit(m_arBoard, WHITE); white;) {
        const int s = PopLowestSquare(white);
        if (finder.MayCheck(s)) end = finder.Find(s);
    }
    return end;
}

template <bool bExactChecks>
TMove* TChessboard::FindMovesThatCheck4Black(TMove* out, unsigned char square) const
{
    static_assert(bExactChecks, "Black's checking moves exist only as exact checks");
    return TCheckFinder<false, true>(*this, out).Find(square);
}

template <bool bExactChecks>
unsigned char TChessboard::FindMovesThatCheck4Black(TMove* out) const
{
    static_assert(bExactChecks, "Black's checking moves exist only as exact checks");
    // Not in check: every black piece in square order.
    if (m_chBlackKingChecker == NO_SQUARE) {
        TMove* p = out;
        for (int sq = 0; sq < 64; ++sq)
            if (m_arBoard[sq] & BLACK) p = FindMovesThatCheck4Black<true>(p, (unsigned char)sq);
        return (unsigned char)(p - out);
    }
    // In check: the evasions that uncover a check or check from their target square.
    const unsigned char n = FindMoves4BlackWhenChecked(out);
    unsigned char kept = 0;
    for (unsigned char i = 0; i < n; ++i) {
        const TMove m = out[i];
        if (WouldBlackMoveBeDiscoveredCheck((char)m.from, (char)m.to) ||
            BlackMoveChecksDirectly(*this, m))
            CopyMove(out[kept++], m);
    }
    return kept;
}

unsigned char TChessboard::AppendMovesByWhiteKingIntoBlackKingsNeighborhood(TMove* moves,
                                                                            unsigned char n) const
{
    TMove steps[16];
    const unsigned char count =
        FindMovesWhiteKing<false, false>(m_posWhiteKing.x, m_posWhiteKing.y, steps);
    const int blackKing = BlackKingSquare();
    unsigned char total = n;
    for (unsigned char i = 0; i < count; ++i)
        if (KingDistance(steps[i].to, blackKing) == 2 &&
            std::find(moves, moves + n, steps[i]) == moves + n)
            CopyMove(moves[total++], steps[i]);
    return total;
}

unsigned char TChessboard::AddMovesWithDiscoveredAttackOnSquareByWhiteKing(signed char file,
                                                                           signed char rank,
                                                                           TMove* out) const
{
    const int target = Sq(file, rank), king = WhiteKingSquare();
    if (!Aligned(target, king) || !EmptyBetween(m_arBoard, target, king)) return 0;
    if (LinePieceBeyond(m_arBoard, target, king, WHITE) < 0) return 0;
    return AddMovesByWhiteKingInDirectionOtherThan<true>(
        (signed char)Sgn(m_posWhiteKing.x - file), (signed char)Sgn(m_posWhiteKing.y - rank), out);
}

template <bool SafeOnly>
unsigned char TChessboard::AddMovesByWhiteKingInDirectionOtherThan(signed char dx, signed char dy,
                                                                   TMove* out) const
{
    static_assert(SafeOnly, "only the steps onto safe squares are listed");
    const int kf = m_posWhiteKing.x, kr = m_posWhiteKing.y, king = Sq(kf, kr);
    // The king is lifted so that it does not shield a square behind it from a line piece.
    TClearedSquare lifted(m_arBoard, king);
    unsigned char n = 0;
    for (int ox = -1; ox <= 1; ++ox) {
        for (int oy = -1; oy <= 1; ++oy) {
            if ((ox == 0 && oy == 0) || (ox == dx && oy == dy) || (ox == -dx && oy == -dy))
                continue;
            const int f = kf + ox, r = kr + oy;
            if (!OnBoard(f, r) || (m_arBoard[Sq(f, r)] & WHITE)) continue;
            if (IsSquareAttackedByBlack<true>((char)f, (char)r)) continue;
            out[n].from = (unsigned char)king;
            out[n].to = (unsigned char)Sq(f, r);
            out[n].promotion = 0;
            ++n;
        }
    }
    return n;
}

template TMove* TChessboard::FindMovesThatCheck<true>(TMove*, unsigned char) const;
template TMove* TChessboard::FindMovesThatCheck<false>(TMove*, unsigned char) const;
template TMove* TChessboard::FindMovesThatCheck4Black<true>(TMove*, unsigned char) const;
template unsigned char TChessboard::FindMovesThatCheck4Black<true>(TMove*) const;
template unsigned char TChessboard::AddMovesByWhiteKingInDirectionOtherThan<true>(signed char,
                                                                                  signed char,
                                                                                  TMove*) const;
