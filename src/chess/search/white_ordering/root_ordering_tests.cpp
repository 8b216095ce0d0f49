// What the root ordering asks about a key move or the root: an interference on the crossing
// square of two black line pieces, the pressure on the black king's wide neighbourhood, the
// moves that threaten mate at once, black pawns that can never move to the first rank, and the
// online tablebase's verdicts on White's moves.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/forcedmate/forcedmate_impl.h"

namespace {

// Whether the black piece is a line piece of the direction (file step, rank step).
bool IsBlackLinePiece(unsigned char piece, int df, int dr)
{
    const unsigned char bits = (df != 0 && dr != 0) ? PT_BISHOP : PT_ROOK;
    return (piece & BLACK) && (piece & bits);
}

// The squares at most two files and two ranks from (kf, kr), the centre excluded, on the board.
template <class TVisit>
void ForWideNeighbourhood(int kf, int kr, TVisit&& f)
{
    for (int dr = -2; dr <= 2; ++dr)
        for (int df = -2; df <= 2; ++df) {
            const int x = kf + df, y = kr + dr;
            if ((df || dr) && OnBoard(x, y)) f((char)x, (char)y);
        }
}

}  // namespace

bool TChessboard::DoesItLookLikePlachuttaBlocking(TMove move) const
{
    const int t = move.to;
    if (m_arBoard[t] & BLACK) return false;
    const int tf = t & 7, tr = t >> 3;
    int recorded[8] = {};
    int n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            // The neighbour on the other side must exist: the line goes through the square.
            const int of = tf - df, orr = tr - dr;
            if (!OnBoard(of, orr)) continue;
            int f = tf + df, r = tr + dr;
            while (OnBoard(f, r) && !m_arBoard[r * 8 + f]) f += df, r += dr;
            if (!OnBoard(f, r)) continue;
            if (IsBlackLinePiece(m_arBoard[r * 8 + f], df, dr)) recorded[n++] = orr * 8 + of;
        }
    if (n < 2) return false;
    if (n >= 3) return true;
    // Two pieces on one line through the square, one on each side, do not cross there.
    return recorded[0] + recorded[1] != 2 * t;
}

bool TChessboard::DoesItTryToUsePlachuttaBlocking(TMove move, unsigned char s) const
{
    const int t = move.to;
    if (t == s || s >= 64) return false;
    const int df = (s & 7) - (t & 7), dr = (s >> 3) - (t >> 3);
    if (df && dr && std::abs(df) != std::abs(dr)) return false;
    const int sf = df > 0 ? 1 : df < 0 ? -1 : 0, sr = dr > 0 ? 1 : dr < 0 ? -1 : 0;
    // The squares between the destination and s are empty.
    for (int f = (t & 7) + sf, r = (t >> 3) + sr; r * 8 + f != (int)s; f += sf, r += sr)
        if (m_arBoard[r * 8 + f]) return false;
    // Beyond s, away from the destination, the first piece is a black line piece of the line.
    for (int f = (s & 7) + sf, r = (s >> 3) + sr; OnBoard(f, r); f += sf, r += sr)
        if (m_arBoard[r * 8 + f]) return IsBlackLinePiece(m_arBoard[r * 8 + f], sf, sr);
    return false;
}

bool TChessboard::DoesItDrawKnightToEdge(char square) const
{
    const int q = (unsigned char)square;
    if (q >= 64 || g_arDistFromEdge64[q]) return false;
    unsigned char attackers[32];
    const int n = IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
        (char)(q & 7), (char)(q >> 3), attackers);
    bool knight = false;
    for (int i = 0; i < n; ++i) {
        const unsigned char piece = m_arBoard[attackers[i] & ATTACKER_SQUARE];
        if (piece == BN) knight = true;
        else if (piece != BK) return false;
    }
    if (!knight) return false;
    if (KingDistance(q, BlackKingSquare()) > 1) return true;
    return IsSquareAttackedByWhite<true>((char)(q & 7), (char)(q >> 3));
}

template <bool bWide, bool bCountBatteries, bool bCountPawns>
unsigned char TChessboard::SquaresControlledByBlackInBlackKingsNeighborhood() const
{
    unsigned char sum = 0;
    unsigned char list[32];
    auto count = [&](char f, char r) {
        const unsigned char n =
            IsSquareAttackedByBlack3<EInclKing(0), EInclPinned(0), EOneIsEnough(0),
                                     EInclBatteries(bCountBatteries ? 1 : 0)>(f, r, list);
        sum = (unsigned char)(sum + n);
        if constexpr (!bCountPawns)
            for (unsigned char i = 0; i < n; ++i)
                if (IsBlackPawnCode(m_arBoard[list[i] & ATTACKER_SQUARE])) --sum;
    };
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    if constexpr (bWide) {
        ForWideNeighbourhood(kf, kr, count);
    } else {
        for (int dr = -1; dr <= 1; ++dr)
            for (int df = -1; df <= 1; ++df) {
                const int x = kf + df, y = kr + dr;
                if ((df || dr) && OnBoard(x, y)) count((char)x, (char)y);
            }
    }
    return sum;
}

template <bool bWide>
unsigned char TChessboard::SquaresControlledByWhiteInBlackKingsNeighborhood() const
{
    static_assert(bWide);
    unsigned char sum = 0;
    unsigned char list[32];
    ForWideNeighbourhood(m_posBlackKing.x, m_posBlackKing.y, [&](char f, char r) {
        sum = (unsigned char)(sum + IsSquareAttackedByWhite3<EInclKing(0), EInclPinned(0), EOneIsEnough(0),
                                                             EInclBatteries(1)>(f, r, list));
    });
    return sum;
}

template <bool bQuietOnly, bool bSafeOnly>
unsigned char TChessboard::HowManyChecksAndDirectThreats(unsigned char count, TMove* moves) const
{
    unsigned char found = 0;
    // The moves are made with plain promotion bytes.
    VisitWhiteMoves<0, false, false, true>(*this, moves, count, [&](TChessboard& after, int) {
        if (after.m_chBlackKingChecker != NO_SQUARE) {
            if constexpr (!bQuietOnly) ++found;
            return;
        }
        if constexpr (bSafeOnly)
            if (after.IsEnPrise<0>()) return;
        // A mate in one after Black's pass is the first test of the direct threat.
        if (after.IsItADirectThreat<2, false>()) ++found;
    });
    return found;
}

namespace {

// The walk of IsItBlackPawnBlockedForZugzwang from a square the pawn stands on or reaches. A pawn
// held by the no-advance mark stays held after its captures and never steps forward: its walk
// follows the captures alone.
bool BlackPawnWalkEnds(const TChessboard& b, int square, bool held)
{
    if (square < 8) return false;
    const int front = square - 8, file = square & 7;
    if (!held && !b.m_arBoard[front] && !BlackPawnWalkEnds(b, front, false)) return false;
    if (file > 0 && (b.m_arBoard[square - 9] & WHITE) && !b.m_arBoard[square - 1] &&
        !BlackPawnWalkEnds(b, square - 9, held))
        return false;
    if (file == 7) return true;
    if ((b.m_arBoard[square - 7] & WHITE) && !b.m_arBoard[square + 1] && !BlackPawnWalkEnds(b, square - 7, held))
        return false;
    return true;
}

}  // namespace

bool TChessboard::IsItBlackPawnBlockedForZugzwang(signed char square, bool checkPawn) const
{
    if (square < 0 || square >= 64) return false;
    if (checkPawn && !IsBlackPawnCode(m_arBoard[square])) return false;
    return BlackPawnWalkEnds(*this, square, IsHeldBlackPawnCode(m_arBoard[square]));
}

template <bool bDtz>
int TChessboard::FilterOutNonWinningMoves(TMove* moves, int count, const TLiChessMoveMap& verdicts,
                                          int* quickerMates) const
{
    const unsigned r = m_nPliesLeft;
    if (quickerMates) *quickerMates = 0;
    // The candidates: mates within the remaining plies, wins of unknown length, unknown results.
    std::map<TMove, std::pair<unsigned short, unsigned char>> candidates;
    std::map<TMove, unsigned short> quicker;
    for (const auto& [key, group] : verdicts) {
        const bool mate = key >= 1 && key <= r;
        if (!mate && key != 0x7FFF && key != 0x8000) continue;
        for (const auto& [move, dtz] : group) {
            candidates.emplace(move, std::make_pair(key, dtz));
            if (quickerMates && key >= 1 && key < r && quicker.emplace(move, key).second) ++*quickerMates;
        }
    }
    if (candidates.empty()) return count;
    // The candidates to the front in their order, the others behind them in theirs.
    std::stable_partition(moves, moves + count, [&](const TMove& m) { return candidates.count(m) != 0; });
    int kept = 0;
    while (kept < count && candidates.count(moves[kept])) ++kept;
    if constexpr (bDtz)
        for (int i = 0; i < kept; ++i) moves[i].ranking = (signed char)candidates[moves[i]].second;
    // The quicker mates first, the quickest at the head.
    int q = 0;
    for (int i = 0; i < kept; ++i)
        if (quicker.count(moves[i])) std::swap(moves[q++], moves[i]);
    std::stable_sort(moves, moves + q,
                     [&](const TMove& a, const TMove& b) { return quicker[a] < quicker[b]; });
    if (q > 0) {
        const unsigned short key = quicker[moves[0]];
        moves[0].ranking = key <= 509 ? (signed char)(key / 2 + 1) : (signed char)255;
    }
    return kept;
}

int TChessboard::GetAnswerCountFromMap(const TMove& move, const std::map<int, std::vector<TMove>>& groups) const
{
    for (const auto& [key, members] : groups)
        for (const TMove& member : members)
            if (member == move) return key;
    throw std::string("Error in GetAnswerCountFromMap!");
}

template <bool Reserved>
int TChessboard::MergeMoves(TMove* moves, int count, const TMove* add, int n,
                            const std::map<int, std::vector<TMove>>* groups) const
{
    if (n <= 0) return count;
    // Only the moves that were there before the merge are looked through: two equal moves of
    // `add` that are both new are both appended.
    const int before = count;
    for (int i = 0; i < n; ++i) {
        TMove* written = std::find(moves, moves + before, add[i]);
        if (written == moves + before) written = &moves[count++];
        *written = add[i];
        if (groups) written->ranking = (signed char)GetAnswerCountFromMap(add[i], *groups);
    }
    return count;
}

template int TChessboard::MergeMoves<true>(TMove*, int, const TMove*, int,
                                           const std::map<int, std::vector<TMove>>*) const;
template unsigned char TChessboard::SquaresControlledByBlackInBlackKingsNeighborhood<true, true, true>() const;
template unsigned char TChessboard::SquaresControlledByBlackInBlackKingsNeighborhood<false, true, false>() const;
template unsigned char TChessboard::SquaresControlledByWhiteInBlackKingsNeighborhood<true>() const;
template unsigned char TChessboard::HowManyChecksAndDirectThreats<true, true>(unsigned char, TMove*) const;
template unsigned char TChessboard::HowManyChecksAndDirectThreats<false, false>(unsigned char, TMove*) const;
template int TChessboard::FilterOutNonWinningMoves<false>(TMove*, int, const TLiChessMoveMap&, int*) const;
template int TChessboard::FilterOutNonWinningMoves<true>(TMove*, int, const TLiChessMoveMap&, int*) const;
