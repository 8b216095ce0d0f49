// Whether the piece that has just moved hangs, judged by counting attackers and defenders of
// its square and comparing piece values, without playing the exchange out.
#include "chess/board/core/chessboard.h"

#include "chess/board/tactics/tactics_impl.h"

namespace {

// The value of the most (Most) or least valuable entry of a list that is not pinned (+64);
// entries behind another piece (+128) count. The earliest of equal values is taken; -1 when
// no entry qualifies.
int PickValue(const TChessboard& b, const unsigned char* list, int n, bool most)
{
    int best = -1;
    for (int i = 0; i < n; ++i) {
        if (list[i] & TB::ATTACKER_PINNED) continue;
        const int v = ValueOf(b.m_arBoard[list[i] & TB::ATTACKER_SQUARE]);
        if (best < 0 || (most ? v > best : v < best)) best = v;
    }
    return best;
}

// The en-prise count for the piece of the side `white` standing on t, which has just moved
// there and taken `captured` (0 for nothing).
template <bool White>
bool CountsEnPrise(const TChessboard& b, int t, unsigned char captured)
{
    const char f = (char)(t & 7), r = (char)(t >> 3);
    const unsigned char piece = b.m_arBoard[t];
    // A king never hangs.
    if ((piece & PT_MASK) == PT_KING) return false;
    // It took something worth as much (a black piece) or more (a white piece).
    const int value = ValueOf(piece);
    if (captured && (White ? ValueOf(captured) > value : ValueOf(captured) >= value)) return false;
    // The enemy's attackers, the king counted, pinned ones left out.
    unsigned char a[32], d[32];
    const int na =
        White ? b.IsSquareAttackedByBlack3<TB::INCL_KING, TB::EXCL_PINNED, TB::ALL_ATTACKERS,
                                           TB::EXCL_BATTERIES>(f, r, a)
              : b.IsSquareAttackedByWhite3<TB::INCL_KING, TB::EXCL_PINNED, TB::ALL_ATTACKERS,
                                           TB::EXCL_BATTERIES>(f, r, a);
    if (na == 0) return false;
    // A cheaper attacker wins it.
    for (int i = 0; i < na; ++i)
        if (ValueOf(b.m_arBoard[a[i] & TB::ATTACKER_SQUARE]) < value) return true;
    // The defenders; a lone attacker is kept off by the own king next to the square, and
    //    against the enemy king pinned defenders count too.
    int nd;
    if (na == 1) {
        const TPos ownKing = White ? b.m_posWhiteKing : b.m_posBlackKing;
        if (KingDistance(ownKing, t) == 1) return false;
        const unsigned char enemyKing = White ? BK : WK;
        if (b.m_arBoard[a[0] & TB::ATTACKER_SQUARE] == enemyKing)
            nd = White ? b.IsSquareAttackedByWhite3<TB::EXCL_KING, TB::INCL_PINNED,
                                                    TB::ALL_ATTACKERS, TB::INCL_BATTERIES>(f, r, d)
                       : b.IsSquareAttackedByBlack3<TB::EXCL_KING, TB::INCL_PINNED,
                                                    TB::ALL_ATTACKERS, TB::INCL_BATTERIES>(f, r, d);
        else
            nd = White ? b.IsSquareAttackedByWhite3<TB::EXCL_KING, TB::EXCL_PINNED,
                                                    TB::ALL_ATTACKERS, TB::INCL_BATTERIES>(f, r, d)
                       : b.IsSquareAttackedByBlack3<TB::EXCL_KING, TB::EXCL_PINNED,
                                                    TB::ALL_ATTACKERS, TB::INCL_BATTERIES>(f, r, d);
    } else {
        nd = White ? b.IsSquareAttackedByWhite3<TB::EXCL_KING, TB::EXCL_PINNED, TB::ALL_ATTACKERS,
                                                TB::INCL_BATTERIES>(f, r, d)
                   : b.IsSquareAttackedByBlack3<TB::EXCL_KING, TB::EXCL_PINNED, TB::ALL_ATTACKERS,
                                                TB::INCL_BATTERIES>(f, r, d);
    }
    if (nd == 0) return true;
    if (nd >= na) return false;
    // More attackers than defenders: the dearest attacker against the cheapest defender.
    const int attacker = PickValue(b, a, na, true);
    const int defender = PickValue(b, d, nd, false);
    return defender < 0 || attacker <= defender;
}

}  // namespace

template <signed char Side>
bool TChessboard::IsEnPrise() const
{
    static_assert(Side >= -1 && Side <= 1, "a side, or -1 for the side that has just moved");
    // Without a parent nothing tells what the move took: no verdict.
    if (!m_pParent) return false;
    const int t = m_lastMove.to;
    const unsigned char captured = m_pParent->m_arBoard[t];
    const bool black = Side == 1 || (Side == -1 && IsWhiteToMove());
    return black ? CountsEnPrise<false>(*this, t, captured) : CountsEnPrise<true>(*this, t, captured);
}

template <bool Reserved>
bool TChessboard::IsObviousEnPrise() const
{
    static_assert(Reserved, "only the plain form exists");
    const int t = m_lastMove.to;
    const unsigned char piece = m_arBoard[t];
    if (piece == WK || piece == WP || !m_pParent) return false;
    // Enough white force to give a piece.
    const unsigned char* c = m_arPieceCount;
    if (c[PC_WQ] + c[PC_WR] >= 2 && c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] >= 4) return false;
    // It took a figure, or a pawn next to the black king.
    const unsigned char captured = m_pParent->m_arBoard[t];
    if (captured & (PT_BISHOP | PT_ROOK | PT_KNIGHT)) return false;
    if (captured && m_lastMove.from != m_lastMove.to && KingDistance(m_posBlackKing, t) == 1)
        return false;
    return CouldBlackCapture<false, 0, false>((char)(t & 7), (char)(t >> 3));
}

bool TChessboard::IsBlackQueenEnPrise() const
{
    const int t = m_lastMove.to;
    const char f = (char)(t & 7), r = (char)(t >> 3);
    if (WhitePawnAttacks(f, r)) return true;
    // White's cheapest usable attacker.
    unsigned char a[32], d[32];
    const int na =
        IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(f, r, a);
    int attacker = -1;
    for (int i = 0; i < na; ++i)
        if (a[i] < ATTACKER_PINNED &&
            (attacker < 0 || ValueOf(m_arBoard[a[i]]) < ValueOf(m_arBoard[attacker])))
            attacker = a[i];
    if (attacker < 0) return false;
    if (ValueOf(m_arBoard[attacker]) < 9) return true;
    const int nd =
        IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(f, r, d);
    if (nd == 0) return true;
    int defender = -1;
    for (int i = 0; i < nd; ++i)
        if (d[i] < ATTACKER_PINNED &&
            (defender < 0 || ValueOf(m_arBoard[d[i]]) < ValueOf(m_arBoard[defender])))
            defender = d[i];
    if (defender >= 0) return m_arBoard[defender] == BK && nd < na;
    return m_arBoard[attacker] == WQ;
}

bool TChessboard::WouldWhiteMoveBeEnPrise(char file, char rank, char toFile, char toRank) const
{
    switch (m_arBoard[Sq(file, rank)]) {
    case WP: return WouldWhitePawnMoveBeEnPrise(file, rank, toFile, toRank);
    case WB:
    case WN: return WouldWhiteBishopMoveBeEnPrise(file, rank, toFile, toRank);
    case WR: return WouldWhiteRookMoveBeEnPrise(file, rank, toFile, toRank);
    case WQ: return WouldWhiteQueenMoveBeEnPrise(file, rank, toFile, toRank);
    default: return false;
    }
}

template bool TChessboard::IsEnPrise<-1>() const;
template bool TChessboard::IsEnPrise<0>() const;
template bool TChessboard::IsEnPrise<1>() const;
template bool TChessboard::IsObviousEnPrise<true>() const;
