// Leaving a line and interposing: a black piece's legal moves off a line through it, the
// moves that put a piece between two squares (Black's listed or counted, either side's safe
// ones), and whether Black can block a new white attack with a piece White cannot win.
#include "chess/board/core/chessboard.h"

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// Directions with the file step outer and the rank step inner.
constexpr int kDirections[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                   {0, 1},   {1, -1}, {1, 0},  {1, 1}};

bool IsAlong(int df, int dr, int dx, int dy)
{
    return (df == dx && dr == dy) || (df == -dx && dr == -dy);
}

// The interposing move of a piece from `from` onto s: a pawn reaching the last rank is taken
// to promote to a queen.
TMove InterposingMove(const TChessboard& b, int from, int s)
{
    const bool pawn = (b.m_arBoard[from] & PT_MASK) == PT_PAWN;
    const int rank = s >> 3;
    return TMove{(unsigned char)from, (unsigned char)s,
                 (unsigned char)(pawn && (rank == 0 || rank == 7) ? PT_QUEEN : 0), 0};
}

// Whether a side's king may step to s: no own piece there and no enemy attack with the king
// lifted off its square.
template <bool White>
bool KingMayGo(const TChessboard& b, int king, int s)
{
    if (b.m_arBoard[s] & (White ? WHITE : BLACK)) return false;
    TLiftedByte lifted(b, king);
    const char f = (char)(s & 7), r = (char)(s >> 3);
    return White ? !b.IsSquareAttackedByBlack<true>(f, r)
                 : !b.IsSquareAttackedByWhite_DontUsePositions<true>(f, r);
}

// Whether an interposition of the side's move on s holds: the enemy does not attack s after
// it, or the side still covers s, or s is next to the own king (as it stood before the move)
// and the enemy has fewer than two attackers there.
// With NotEnPrise, the white mover kept by its side's defence must also not be en prise on s.
template <bool White, bool NotEnPrise = false>
bool InterpositionHolds(const TChessboard& b, const TMove& move)
{
    const int s = move.to;
    const char f = (char)(s & 7), r = (char)(s >> 3);
    const TPos king = White ? b.m_posWhiteKing : b.m_posBlackKing;
    // Asked before the move is played on the node: the piece still stands on its square.
    const bool enPrise =
        NotEnPrise && b.WouldWhiteMoveBeEnPrise((char)(move.from & 7), (char)(move.from >> 3), f, r);
    THypotheticalMove played(b, move);
    const TChessboard& after = played.Board();
    if (White ? !after.IsSquareAttackedByBlack<true>(f, r) : !after.IsSquareAttackedByWhite<true>(f, r))
        return true;
    if (White ? after.IsSquareAttackedByWhite<false>(f, r) : after.IsSquareAttackedByBlack<false>(f, r)) {
        if (!enPrise) return true;
    }
    if (KingDistance(king, s) > 1) return false;
    unsigned char list[32];
    const int n = White ? after.IsSquareAttackedByBlack3<TB::INCL_KING, TB::INCL_PINNED,
                                                         TB::ALL_ATTACKERS, TB::INCL_BATTERIES>(
                              f, r, list)
                        : after.IsSquareAttackedByWhite3<TB::INCL_KING, TB::INCL_PINNED,
                                                         TB::ALL_ATTACKERS, TB::INCL_BATTERIES>(
                              f, r, list);
    return n < 2;
}

}  // namespace

template <bool Fill>
unsigned char TChessboard::CanBlackPieceLeaveLineOrDiag(char file, char rank, char dx, char dy,
                                                        TMove* out) const
{
    THits<Fill> hits{out};
    const int p = Sq(file, rank);
    switch (m_arBoard[p]) {
    case BK:
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if ((df == 0 && dr == 0) || IsAlong(df, dr, dx, dy)) continue;
                if (!OnBoard(file + df, rank + dr)) continue;
                const int s = Sq(file + df, rank + dr);
                if (KingMayGo<false>(*this, p, s) && hits.Hit(p, s)) return 1;
            }
        break;
    // A pawn held by the no-advance mark leaves the line by its captures as the plain pawn
    // does; it has no push (the move maker refuses it). Passed over as an unknown code, its
    // capture off the line and the discovered check that capture opens would be missed.
    case BP:
    case BP | BLACK_PAWN_NO_ADVANCE: {
        if (rank == 0) break;
        if (m_arBoard[p] == BP && dx != 0 && !m_arBoard[p - 8] && !BlackPinnedFor(*this, p, p - 8) &&
            hits.Hit(p, p - 8))
            return 1;
        for (const int df : {-1, 1}) {
            if (!OnBoard(file + df, rank - 1) || IsAlong(df, -1, dx, dy)) continue;
            const int s = p - 8 + df;
            if ((m_arBoard[s] & WHITE) && !BlackPinnedFor(*this, p, s) && hits.Hit(p, s)) return 1;
        }
        break;
    }
    case BB:
    case BR:
    case BQ: {
        const unsigned char piece = m_arBoard[p];
        for (const auto& d : kDirections) {
            const bool diagonal = d[0] != 0 && d[1] != 0;
            if (diagonal ? !(piece & PT_BISHOP) : !(piece & PT_ROOK)) continue;
            if (IsAlong(d[0], d[1], dx, dy) || !OnBoard(file + d[0], rank + d[1])) continue;
            if (BlackPinnedFor(*this, p, Sq(file + d[0], rank + d[1]))) continue;
            for (int f = file + d[0], r = rank + d[1]; OnBoard(f, r); f += d[0], r += d[1]) {
                const unsigned char q = m_arBoard[Sq(f, r)];
                if (q & BLACK) break;
                if (hits.Hit(p, Sq(f, r))) return 1;
                if (q) break;
            }
        }
        break;
    }
    case BN: {
        if (IsBlackFigureAbsolutelyPinned(file, rank)) return 0;
        if constexpr (Fill) return FindMoves4BlackByIndex<true>((unsigned char)p, out);
        return CanBlackKnightMove<true, false>(file, rank) ? 1 : 0;
    }
    default: break;
    }
    return hits.Result();
}

template <bool bSafeOnly, bool Fill, bool bApproachVariant>
unsigned char TChessboard::CanBlackMoveInBetween(char a, char b, TMove* out) const
{
    int n = 0;
    // Notes a black interposing move: writes it when listing; true when a safe one ends the
    // query.
    auto take = [&](const TMove& move, bool whole) {
        if constexpr (bSafeOnly) {
            return InterpositionHolds<false>(*this, move);
        } else {
            if constexpr (Fill) {
                if (whole) out[n] = move;
                else PutMove(out + n, move.from, move.to, move.promotion);
            }
            ++n;
            return false;
        }
    };
    const unsigned char ua = (unsigned char)a, ub = (unsigned char)b;
    if (m_chBlackKingChecker != NO_SQUARE) {
        TMove moves[250];
        const int count = FindMoves4BlackWhenChecked(moves);
        for (int i = 0; i < count; ++i) {
            const TMove& m = moves[i];
            if (!IsSquareBetween(m.to, ua, ub)) continue;
            const bool allowed = m_arBoard[m.from] == BK ? KingMayGo<false>(*this, m.from, m.to)
                                                         : !BlackPinnedFor(*this, m.from, m.to);
            if (allowed && take(m, true)) return 1;
        }
        return (unsigned char)n;
    }
    const int step = Sgn((ub & 7) - (ua & 7)) + 8 * Sgn((ub >> 3) - (ua >> 3));
    for (int s = ua + step; s != ub && step != 0; s += step) {
        TPos pieces[16];
        for (TPos& pos : pieces) pos = TPos{-1, -1};
        const int count = WhoIsSquareApproachableBy_Black<true, bApproachVariant, true>(
            (char)(s & 7), (char)(s >> 3), pieces);
        for (int i = 0; i < count; ++i) {
            const int from = pieces[i].ToSquare();
            if (m_arBoard[from] == BP && s < 8) {
                // A listed promotion comes once per piece type; a count takes it once.
                if constexpr (bSafeOnly || !Fill) {
                    if (take(InterposingMove(*this, from, s), false)) return 1;
                } else {
                    for (const unsigned char promotion : {PT_QUEEN, PT_ROOK, PT_BISHOP, PT_KNIGHT})
                        take(TMove{(unsigned char)from, (unsigned char)s, promotion, 0}, false);
                }
            } else if (take(InterposingMove(*this, from, s), false)) {
                return 1;
            }
        }
    }
    return (unsigned char)n;
}

template <bool SafeOnly, bool Fill>
unsigned char TChessboard::CanBlackMoveInBetweenIfMove(char a, char b, char from, char to,
                                                       TMove* out) const
{
    const unsigned char ufrom = (unsigned char)from, uto = (unsigned char)to;
    const bool castling = (m_arBoard[ufrom] & PT_MASK) == PT_KING &&
                          std::abs((ufrom & 7) - (uto & 7)) == 2;
    const TMove move = InterposingMove(*this, ufrom, uto);
    THypotheticalMove played(*this, move);
    TChessboard& after = played.Board();
    after.m_lastMove.promotion = castling ? PT_QUEEN : 0;
    return after.CanBlackMoveInBetween<SafeOnly, Fill, false>(a, b, out);
}

template <char Attacker>
bool TChessboard::CanBlackBlockAttackOnAfter(unsigned char square, TMove move) const
{
    const int attacker = Attacker == 0
                             ? (unsigned char)WillWhiteMoveBeDiscoveredAttackOn<true>(
                                   move, (signed char)square)
                             : move.to;
    if (attacker >= 64) return false;
    if (WillWhiteMoveCheck<true>(move)) return false;
    TMove blocks[250];
    const int n = CanBlackMoveInBetweenIfMove<false, true>((char)attacker, (char)square,
                                                           (char)move.from, (char)move.to, blocks);
    for (int i = 0; i < n; ++i) {
        const TMove& m = blocks[i];
        if (m.from == square) continue;
        const char tf = (char)(m.to & 7), tr = (char)(m.to >> 3);
        bool defended;
        {
            TLiftedByte lifted(*this, m.from);
            defended = IsSquareAttackedByBlack<true>(tf, tr);
        }
        if (!defended) continue;
        if (!IsSquareAttackedByWhite<true>(tf, tr)) return true;
        if (!CanWhiteAdvantageouslyCaptureIfMove2(tf, tr, move, m)) return true;
    }
    return false;
}

template <bool Reserved1, bool Reserved2, char nSafety, bool SkipOccupied>
unsigned char TChessboard::CanWhiteMoveInBetween(char a, char b, TMove*) const
{
    static_assert(nSafety == 1 || nSafety == 2, "safety 1: defended by White; 2: also not en prise");
    const unsigned char ua = (unsigned char)a, ub = (unsigned char)b;
    if (m_chWhiteKingChecker != NO_SQUARE) {
        TMove moves[250];
        const int count = FindMoves4WhiteWhenChecked(moves);
        for (int i = 0; i < count; ++i) {
            const TMove& m = moves[i];
            if (!IsSquareBetween(m.to, ua, ub)) continue;
            const bool allowed = m_arBoard[m.from] == WK ? KingMayGo<true>(*this, m.from, m.to)
                                                         : !WhitePinnedFor(*this, m.from, m.to);
            if (allowed && InterpositionHolds<true>(*this, m)) return 1;
        }
        return 0;
    }
    const int step = Sgn((ub & 7) - (ua & 7)) + 8 * Sgn((ub >> 3) - (ua >> 3));
    for (int s = ua + step; s != ub && step != 0; s += step) {
        if (SkipOccupied && (m_arBoard[s] & WHITE)) continue;
        TPos pieces[16];
        for (TPos& pos : pieces) pos = TPos{-1, -1};
        const int count = WhoIsSquareApproachableBy_White<true, true, true>(
            (char)(s & 7), (char)(s >> 3), pieces);
        for (int i = 0; i < count; ++i)
            if (InterpositionHolds<true, nSafety == 2>(*this,
                                                      InterposingMove(*this, pieces[i].ToSquare(), s)))
                return 1;
    }
    return 0;
}

template unsigned char TChessboard::CanBlackPieceLeaveLineOrDiag<false>(char, char, char, char,
                                                                       TMove*) const;
template unsigned char TChessboard::CanBlackPieceLeaveLineOrDiag<true>(char, char, char, char,
                                                                      TMove*) const;
template unsigned char TChessboard::CanBlackMoveInBetween<false, true, false>(char, char,
                                                                             TMove*) const;
template unsigned char TChessboard::CanBlackMoveInBetween<false, false, false>(char, char,
                                                                              TMove*) const;
template unsigned char TChessboard::CanBlackMoveInBetween<true, false, true>(char, char,
                                                                            TMove*) const;
template unsigned char TChessboard::CanBlackMoveInBetweenIfMove<false, true>(char, char, char,
                                                                            char, TMove*) const;
template bool TChessboard::CanBlackBlockAttackOnAfter<(char)0>(unsigned char, TMove) const;
template bool TChessboard::CanBlackBlockAttackOnAfter<(char)1>(unsigned char, TMove) const;
template unsigned char TChessboard::CanWhiteMoveInBetween<true, false, (char)1, false>(
    char, char, TMove*) const;
template unsigned char TChessboard::CanWhiteMoveInBetween<true, false, (char)1, true>(
    char, char, TMove*) const;
template unsigned char TChessboard::CanWhiteMoveInBetween<true, false, (char)2, true>(
    char, char, TMove*) const;
