// Captures and quiet moves that threaten mate in one, captures of Black's last queen, safe
// captures that threaten mate, and the stalemate test after a capture.
#include "chess/forcedmate/forcedmate_impl.h"

using namespace forced_mate;
using namespace board_lines;

namespace {

// The mate-threat test: Black passes after the move and White mates in one. The child needs
// two plies, not just the one the generators' own test of the node leaves it: after a move
// from a node with two plies left, Black's pass would leave none, White's mate would be made
// on a node without plies and its unsigned ply count would wrap (indexing the node stack far
// past its end); a threat there could never be carried out anyway.
bool ThreatensMateInOne(const TChessboard& child)
{
    return child.m_nPliesLeft >= 2 && BlackPass(child)->FindMoveThatMates<0, 0, true>() != 0;
}

bool AttackedByBlack(const TChessboard& b, int sq)
{
    return b.IsSquareAttackedByBlack<true>((char)(sq & 7), (char)(sq >> 3));
}

}  // namespace

template <bool bReserved1, bool bExistenceOnly, bool bSkipThreatTest, signed char chTargetFilter,
          unsigned char nReserved5>
unsigned char TChessboard::AppendCaptureMovesThatThreatMate(unsigned char n, TMove* moves, unsigned char capacity) const
{
    if (m_nPliesLeft < 2) return n;
    TMove captures[SIDE_MOVES];
    int total = 0;
    for (int sq = 0; sq < 64 && total < SIDE_MOVES - 27; ++sq)
        if (m_arBoard[sq] & WHITE) total += FindMoves4WhiteByIndex<true, false>((unsigned char)sq, captures + total);
    const unsigned char present = n;
    for (int i = 0; i < total && n < capacity; ++i) {
        TMove m = captures[i];
        if (present && InList(moves, present, m)) continue;
        if constexpr (chTargetFilter == 5) {
            const bool queen = m_arBoard[m.to] == BQ;
            const bool checker = m_chWhiteKingChecker < 64 && m.to == m_chWhiteKingChecker;
            if (!queen && !checker) continue;
        }
        TChessboard* child = TryWhiteMove(*this, m);
        if (!child || child->m_chBlackKingChecker != NO_SQUARE) continue;
        if constexpr (!bSkipThreatTest) {
            if (!IsPawn(child->m_arBoard[m.to]) && AttackedByBlack(*child, m.to)) continue;
            if (!ThreatensMateInOne(*child)) continue;
        }
        moves[n++] = m;
        if constexpr (bExistenceOnly) return n;
    }
    return n;
}

namespace {

// The quiet moves (to empty squares) of White's pieces of one code, in square order, that give
// no check and threaten mate in one; `keep` filters each move on the child after it. With
// `first` the call ends at the first move appended.
template <bool first, class Keep>
unsigned char AppendQuietMateThreats(const TChessboard& node, unsigned char code, unsigned char n, TMove* moves,
                                     unsigned char capacity, Keep keep)
{
    if (node.m_nPliesLeft < 2) return n;
    for (int sq = 0; sq < 64; ++sq) {
        if (node.m_arBoard[sq] != code) continue;
        TMove list[27];
        const int k = node.FindMoves4WhiteByIndex<false, false>((unsigned char)sq, list);
        for (int i = 0; i < k; ++i) {
            if (n >= capacity) return n;
            TMove m = list[i];
            if (node.m_arBoard[m.to]) continue;
            TChessboard* child = TryWhiteMove(node, m);
            if (!child || !keep(*child, m) || child->m_chBlackKingChecker != NO_SQUARE || !ThreatensMateInOne(*child))
                continue;
            moves[n++] = m;
            if constexpr (first) return n;
        }
    }
    return n;
}

}  // namespace

template <bool bReserved1, bool bExistenceOnly>
unsigned char TChessboard::AppendSafeMovesByBishopsThatThreatMate(unsigned char n, TMove* moves,
                                                                  unsigned char capacity) const
{
    // The bishop must stand where Black cannot attack it; moves listed already are not skipped.
    return AppendQuietMateThreats<bExistenceOnly>(
        *this, WB, n, moves, capacity,
        [](const TChessboard& child, const TMove& m) { return !AttackedByBlack(child, m.to); });
}

template <bool bReserved1, bool bExistenceOnly>
unsigned char TChessboard::AppendMovesByPawnThatThreatMate(unsigned char n, TMove* moves, unsigned char capacity) const
{
    // The pawn's new square is not tested; moves listed at the call are skipped.
    const unsigned char present = n;
    return AppendQuietMateThreats<bExistenceOnly>(
        *this, WP, n, moves, capacity,
        [&](const TChessboard&, const TMove& m) { return !present || !InList(moves, present, m); });
}

template <bool bReserved1>
unsigned char TChessboard::AppendCapturesOfTheLastBlackQueen(unsigned char n, TMove* moves,
                                                             unsigned char capacity) const
{
    if (m_arPieceCount[PC_BQ] != 1 || m_arPieceCount[PC_BR] != 0) return n;
    const unsigned char* q = memchr64<false>(m_arBoard, BQ);
    if (!q) return n;
    TMove found[SIDE_MOVES];
    const char target = (char)(q - m_arBoard);
    const int k = m_bWhiteFigureSquaresValid ? FindCaptureMoves4White<false, true>(found, target)
                                             : FindCaptureMoves4White<false, false>(found, target);
    const unsigned char present = n;
    for (int i = 0; i < k; ++i) {
        if (present && InList(moves, present, found[i])) continue;
        if (!Push(moves, n, capacity, found[i])) break;
    }
    return n;
}

template <unsigned char nThreatLevel, bool bReserved2>
unsigned char TChessboard::AppendMovesThatCaptureSafelyAndThreatMateOrCheck(signed char square, unsigned char n,
                                                                            TMove* moves, unsigned char capacity) const
{
    const int t = (unsigned char)square;
    if (m_chWhiteKingChecker != NO_SQUARE && m_chWhiteKingChecker != t) return n;
    unsigned char attackers[16];
    const int a = IsSquareAttackedByWhite3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
        (char)(t & 7), (char)(t >> 3), attackers);
    const unsigned char present = n;
    for (int i = 0; i < a && n < capacity; ++i) {
        const int from = attackers[i] & ATTACKER_SQUARE;
        const unsigned char piece = m_arBoard[from];
        TMove m{(unsigned char)from, (unsigned char)t, (unsigned char)(piece == WP && t >= 56 ? PT_QUEEN : 0), 0};
        if (present && InList(moves, present, m)) continue;
        TChessboard* child = TryWhiteMove(*this, m);
        if (!child) continue;
        if (piece != WK && piece != WP && child->CouldBlackCapture<false, 0, false>((char)(t & 7), (char)(t >> 3)))
            continue;
        if (child->IsItADirectThreat<nThreatLevel, false>()) moves[n++] = m;
    }
    return n;
}

bool TChessboard::IsStaleMateAfterCaptureOn(signed char square) const
{
    TMove list[SIDE_MOVES];
    const int k = FindMoves4WhiteOn<true, false>(square, list);
    for (int i = 0; i < k; ++i) {
        TMove m = list[i];
        TChessboard* child = TryWhiteMove(*this, m);
        if (!child) continue;
        if (child->m_chBlackKingChecker != NO_SQUARE) return false;
        const int king = child->BlackKingSquare();
        if (child->AnyFreeAround<true, true>((unsigned char)(king & 7), (unsigned char)(king >> 3))) return false;
        for (int sq = 0; sq < 64; ++sq) {
            const unsigned char p = child->m_arBoard[sq];
            if (!(p & BLACK) || p == BK) continue;
            const bool moves = (p & PT_MASK) == PT_PAWN
                                   ? child->CanBlackPawnMove((char)sq)
                                   : child->CanBlackFigureMove<false, false, false>((char)(sq & 7), (char)(sq >> 3));
            if (moves) return false;
        }
    }
    return true;
}

template unsigned char TChessboard::AppendCaptureMovesThatThreatMate<true, false, false, 0, 0>(unsigned char, TMove*,
                                                                                              unsigned char) const;
template unsigned char TChessboard::AppendCaptureMovesThatThreatMate<true, true, false, 0, 0>(unsigned char, TMove*,
                                                                                             unsigned char) const;
template unsigned char TChessboard::AppendCaptureMovesThatThreatMate<true, false, true, 5, 5>(unsigned char, TMove*,
                                                                                             unsigned char) const;
template unsigned char TChessboard::AppendCaptureMovesThatThreatMate<true, true, true, 5, 5>(unsigned char, TMove*,
                                                                                            unsigned char) const;
template unsigned char TChessboard::AppendCaptureMovesThatThreatMate<false, false, true, -1, 0>(unsigned char, TMove*,
                                                                                               unsigned char) const;
template unsigned char TChessboard::AppendSafeMovesByBishopsThatThreatMate<true, false>(unsigned char, TMove*,
                                                                                       unsigned char) const;
template unsigned char TChessboard::AppendSafeMovesByBishopsThatThreatMate<true, true>(unsigned char, TMove*,
                                                                                      unsigned char) const;
template unsigned char TChessboard::AppendMovesByPawnThatThreatMate<true, false>(unsigned char, TMove*,
                                                                                unsigned char) const;
template unsigned char TChessboard::AppendMovesByPawnThatThreatMate<true, true>(unsigned char, TMove*,
                                                                               unsigned char) const;
template unsigned char TChessboard::AppendCapturesOfTheLastBlackQueen<true>(unsigned char, TMove*, unsigned char) const;
template unsigned char TChessboard::AppendMovesThatCaptureSafelyAndThreatMateOrCheck<2, true>(signed char, unsigned char,
                                                                                             TMove*, unsigned char) const;
