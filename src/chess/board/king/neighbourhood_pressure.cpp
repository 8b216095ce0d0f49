// White's pressure on the squares next to the black king: the white pieces that attack them,
// the sum of their attacks, a score of attacks against Black's defence, and whether a move
// uncovers a white line piece's line onto the king's box.
#include "chess/board/core/chessboard.h"

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// Calls visit(file, rank) for the black king's neighbours: file offset -1, 0, +1, within each
// rank offset -1, 0, +1, squares off the board left out.
template <class Visit>
void ForEachNeighbour(const TChessboard& b, Visit visit)
{
    const int kf = b.m_posBlackKing.x, kr = b.m_posBlackKing.y;
    for (int f = kf - 1; f <= kf + 1; ++f)
        for (int r = kr - 1; r <= kr + 1; ++r)
            if ((f != kf || r != kr) && OnBoard(f, r)) visit(f, r);
}

// Enters the white pieces attacking the black king's neighbours into the set, after the white
// king when it is asked for and stands at most two squares away; a square the set holds
// already is not entered again.
template <bool bInclWhiteKing, bool bInclPawns, TChessboard::EInclPinned InclPinned>
void EnterWhiteAttackersOfNeighbourhood(const TChessboard& b, TCustomSetOfSquares<23>& pieces)
{
    if (bInclWhiteKing && KingDistance(b.m_posWhiteKing, b.BlackKingSquare()) <= 2)
        pieces.Insert(b.WhiteKingSquare());
    ForEachNeighbour(b, [&](int f, int r) {
        unsigned char list[32];
        const int n = b.IsSquareAttackedByWhite3<TChessboard::EXCL_KING, InclPinned,
                                                 TChessboard::ALL_ATTACKERS, TChessboard::EXCL_BATTERIES>(
            (char)f, (char)r, list);
        for (int i = 0; i < n; ++i) {
            const unsigned char s = list[i] & TChessboard::ATTACKER_SQUARE;
            if (!bInclPawns && b.m_arBoard[s] == WP) continue;
            pieces.Insert(s);
        }
    });
}

}  // namespace

template <bool bInclWhiteKing, bool bInclPawns, TChessboard::EInclPinned InclPinned>
unsigned char TChessboard::WhiteFiguresAttackingBlackKingNeighbourhood(
    TCustomSetOfSquares<23>* set) const
{
    TCustomSetOfSquares<23> local;
    TCustomSetOfSquares<23>& pieces = set ? *set : local;
    pieces.Clear();
    EnterWhiteAttackersOfNeighbourhood<bInclWhiteKing, bInclPawns, InclPinned>(*this, pieces);
    return pieces.m_nCount;
}

template <bool bInclWhiteKing, bool bInclPawns, unsigned char InclPinned>
unsigned char TChessboard::WhiteFiguresAttackingBlackKingNeighbourhood(TCustomSetOfSquares<23>& set) const
{
    EnterWhiteAttackersOfNeighbourhood<bInclWhiteKing, bInclPawns, (EInclPinned)InclPinned>(*this, set);
    return set.m_nCount;
}

template <bool bInclWhiteKing, bool bInclPawns, TChessboard::EInclPinned InclPinned>
unsigned char TChessboard::WhiteFiguresAttackingBlackKingNeighbourhoodIfMove(TMove move) const
{
    THypotheticalMove played(*this, move);
    return played.Board()
        .WhiteFiguresAttackingBlackKingNeighbourhood<bInclWhiteKing, bInclPawns, InclPinned>(nullptr);
}

template <TChessboard::EInclPinned InclPinned, TChessboard::EInclBatteries InclBatteries,
          char cEdgeRule>
unsigned char TChessboard::HowManyAttacksInBlackKingNeighborhood() const
{
    unsigned char sum = 0;
    ForEachNeighbour(*this, [&](int f, int r) {
        unsigned char list[32];
        int n = IsSquareAttackedByWhite3<INCL_KING, InclPinned, ALL_ATTACKERS, InclBatteries>(
            (char)f, (char)r, list);
        if (cEdgeRule == 2 && n == 1 && OnEdge(f, r)) n = 0;
        sum = (unsigned char)(sum + n);
    });
    return sum;
}

template <TChessboard::EInclPinned InclPinned, TChessboard::EInclBatteries InclBatteries>
unsigned char TChessboard::HowManyAttacksInBlackKingNeighborhoodIfMove(TMove move) const
{
    THypotheticalMove played(*this, move);
    return played.Board().HowManyAttacksInBlackKingNeighborhood<InclPinned, InclBatteries, 0>();
}

short TChessboard::GetIndicatorOfBlackKingNeighborhood() const
{
    // White's safe checks as a start.
    int score = CanWhiteSafelyCheck<true, true, false, 0, false, false, false>(255, nullptr);
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    // The 5 x 5 box around the king, its centre left out.
    for (int f = kf - 2; f <= kf + 2; ++f)
        for (int r = kr - 2; r <= kr + 2; ++r) {
            if ((f == kf && r == kr) || !OnBoard(f, r)) continue;
            unsigned char white[32], black[32];
            if (KingDistance(Sq(f, r), Sq(kf, kr)) == 1) {
                // A neighbour: plain attackers weigh 2 (a queen 3), pinned or battery ones 1,
                //    and the same for Black's defenders against them.
                const int w =
                    IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                        (char)f, (char)r, white);
                const int d =
                    IsSquareAttackedByBlack3<EXCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                        (char)f, (char)r, black);
                for (int i = 0; i < w; ++i) {
                    if (white[i] >= 64)
                        score += 1;
                    else
                        score += m_arBoard[white[i]] == WQ ? 3 : 2;
                }
                if (!d && w >= 2 && (m_arBoard[Sq(f, r)] & BLACK)) score += 1;
                for (int i = 0; i < d; ++i) score -= black[i] >= 64 ? 1 : 2;
            } else {
                // Two squares away: plain counts.
                score +=
                    IsSquareAttackedByWhite3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                        (char)f, (char)r, white);
                score -=
                    IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                        (char)f, (char)r, black);
            }
        }
    return (short)score;
}

template <bool bRooksAndQueensOnly, bool OriginOnly>
bool TChessboard::WillMoveDiscoverAttackOnBKNeighborhood(TMove move) const
{
    const unsigned char* c = m_arPieceCount;
    // Nothing to uncover.
    if (!c[PC_WR] && !c[PC_WQ] && (bRooksAndQueensOnly || !c[PC_WB])) return false;
    const int o = move.from, of = o & 7, orr = o >> 3;
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    unsigned char pieces[16];
    // Whether the stretch from the line piece on s towards `end` (excluded) holds exactly
    // one piece, the white one on the origin.
    auto onlyTheMoverBetween = [&](int s, int end) {
        if (s == end) return false;
        const int step = Sgn((end & 7) - (s & 7)) + 8 * Sgn((end >> 3) - (s >> 3));
        int found = 0;
        for (int x = s + step; x != end; x += step)
            if (m_arBoard[x] && (++found > 1 || x != o || !(m_arBoard[x] & WHITE))) return false;
        return found == 1;
    };
    // A rook or queen on the origin's file, the origin next to the king's file.
    if (std::abs(of - kf) <= 1) {
        const int n = GetWhiteRooksAndQueensWithXCoord((char)of, pieces);
        for (int i = 0; i < n; ++i)
            if (pieces[i] != o && onlyTheMoverBetween(pieces[i], Sq(of, kr))) return true;
    }
    // The same along the origin's rank.
    if (std::abs(orr - kr) <= 1) {
        const int n = GetWhiteRooksAndQueensWithYCoord((char)orr, pieces);
        for (int i = 0; i < n; ++i)
            if (pieces[i] != o && onlyTheMoverBetween(pieces[i], Sq(kf, orr))) return true;
    }
    // A bishop or queen on a free diagonal with the origin: beyond the origin the diagonal
    //    must reach the king's box over empty squares.
    if (std::abs(std::abs(of - kf) - std::abs(orr - kr)) <= 1) {
        const int n = GetWhiteQueensAndBishopsOnDiagWith<true>((unsigned char)o, pieces);
        for (int i = 0; i < n; ++i) {
            if (bRooksAndQueensOnly && m_arBoard[pieces[i]] != WQ) continue;
            const int df = Sgn(of - (pieces[i] & 7)), dr = Sgn(orr - (pieces[i] >> 3));
            for (int f = of + df, r = orr + dr; OnBoard(f, r); f += df, r += dr) {
                if (std::abs(f - kf) <= 1 && std::abs(r - kr) <= 1) return true;
                if (m_arBoard[Sq(f, r)]) break;
            }
        }
    }
    return false;
}

template unsigned char TChessboard::WhiteFiguresAttackingBlackKingNeighbourhood<
    true, false, TChessboard::INCL_PINNED>(TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::WhiteFiguresAttackingBlackKingNeighbourhood<
    true, false, TChessboard::EXCL_PINNED>(TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::WhiteFiguresAttackingBlackKingNeighbourhood<
    true, true, TChessboard::INCL_PINNED>(TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::WhiteFiguresAttackingBlackKingNeighbourhood<
    false, true, TChessboard::EXCL_PINNED>(TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::WhiteFiguresAttackingBlackKingNeighbourhood<
    true, true, TChessboard::EXCL_PINNED>(TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::WhiteFiguresAttackingBlackKingNeighbourhood<
    false, false, TChessboard::EXCL_PINNED>(TCustomSetOfSquares<23>*) const;
template unsigned char TChessboard::WhiteFiguresAttackingBlackKingNeighbourhood<false, false, (unsigned char)0>(
    TCustomSetOfSquares<23>&) const;
template unsigned char TChessboard::WhiteFiguresAttackingBlackKingNeighbourhoodIfMove<
    true, false, TChessboard::INCL_PINNED>(TMove) const;
template unsigned char TChessboard::HowManyAttacksInBlackKingNeighborhood<
    TChessboard::EXCL_PINNED, TChessboard::INCL_BATTERIES, 0>() const;
template unsigned char TChessboard::HowManyAttacksInBlackKingNeighborhood<
    TChessboard::EXCL_PINNED, TChessboard::INCL_BATTERIES, 2>() const;
template unsigned char TChessboard::HowManyAttacksInBlackKingNeighborhood<
    TChessboard::INCL_PINNED, TChessboard::INCL_BATTERIES, 0>() const;
template unsigned char TChessboard::HowManyAttacksInBlackKingNeighborhood<
    TChessboard::EXCL_PINNED, TChessboard::EXCL_BATTERIES, 0>() const;
template unsigned char TChessboard::HowManyAttacksInBlackKingNeighborhoodIfMove<
    TChessboard::INCL_PINNED, TChessboard::INCL_BATTERIES>(TMove) const;
template bool TChessboard::WillMoveDiscoverAttackOnBKNeighborhood<false, true>(TMove) const;
template bool TChessboard::WillMoveDiscoverAttackOnBKNeighborhood<true, true>(TMove) const;

template <bool InclPawns>
bool TChessboard::SafelyCapturableBlackFigureInBlackKingsNeighborhood() const
{
    static_assert(InclPawns, "only the form that counts black pawns as figures is used");
    const int wk = WhiteKingSquare();
    unsigned char list[32];
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const int x = m_posBlackKing.x + dx, y = m_posBlackKing.y + dy;
            if ((!dx && !dy) || !OnBoard(x, y)) continue;
            const int s = y * 8 + x;
            if (!(m_arBoard[s] & BLACK)) continue;
            if (IsSquareAttackedByBlack<false>((char)x, (char)y)) continue;
            // Next to the white king the black king cannot take back: one white attacker is
            // enough. Elsewhere White needs a second attacker, one of them direct.
            if (KingDistance(wk, s) == 1) {
                if (IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                        (char)x, (char)y, list))
                    return true;
                continue;
            }
            const int n = IsSquareAttackedByWhite3<EXCL_KING, INCL_PINNED, ALL_ATTACKERS,
                                                   INCL_BATTERIES>((char)x, (char)y, list);
            if (n >= 2)
                for (int i = 0; i < n; ++i)
                    if (list[i] < 64) return true;
        }
    return false;
}

template bool TChessboard::SafelyCapturableBlackFigureInBlackKingsNeighborhood<true>() const;
