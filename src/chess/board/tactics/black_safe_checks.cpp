// Black's safe checks (checks after which White cannot take the checking piece, judged by
// moves played in place), a black rook's second check, a black piece interposing against a
// check of its own king, and a black pawn's safe fork.
#include "chess/board/core/chessboard.h"

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// Whether a checking move of Black is safe: White cannot take the checker (for a double check,
// the moved piece), with the white king taking only where Black does not defend.
bool BlackCheckIsSafe(const TChessboard& b, const TMove& m, int checker)
{
    unsigned char list[32];
    const TPos wk = b.m_posWhiteKing;
    const int x = checker == 64 ? m.to : checker;
    const char f = (char)(x & 7), r = (char)(x >> 3);
    if (checker != 64 &&
        b.IsSquareAttackedByWhite3_IfMove<TChessboard::EXCL_KING, TChessboard::EXCL_PINNED, TChessboard::ONE_IS_ENOUGH,
                                          TChessboard::EXCL_BATTERIES>(f, r, list, m))
        return false;
    return KingDistance(wk, x) > 1 ||
           b.IsSquareAttackedByBlack3IfMove<TChessboard::INCL_KING, TChessboard::INCL_PINNED, TChessboard::ONE_IS_ENOUGH,
                                            TChessboard::EXCL_BATTERIES>(f, r, list, m) != 0;
}

}  // namespace

template <bool Count, char SetMode, bool NextToKing, bool Reserved>
unsigned char TChessboard::CanBlackSafelyCheck(TCustomSetOfSquares<23>* set, char square) const
{
    if constexpr (SetMode == 3) set->Clear();
    // White to move and in check: Black has just checked.
    if (IsWhiteToMove() && m_chWhiteKingChecker != NO_SQUARE) return 1;
    // Black's legal checking moves.
    TMove moves[kSideMoves];
    int n = square < 0 ? FindMovesThatCheck4Black<true>(moves)
                       : (int)(FindMovesThatCheck4Black<true>(moves, (unsigned char)square) - moves);
    n = FilterOutIllegalBlackMoves<false>(moves, (unsigned char)(n < 255 ? n : 255));
    const int wk = WhiteKingSquare();
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const TMove& m = moves[i];
        const bool nextToKing = KingDistance(m.to, wk) == 1;
        if (NextToKing && !nextToKing) continue;
        // A move that leaves the white king out of check after all has no checker to judge:
        // its empty check state (255) would be read as a square.
        const unsigned char checker = GetWhiteKingCheckerIfMove(m);
        if (checker == NO_SQUARE || !BlackCheckIsSafe(*this, m, checker)) continue;
        if constexpr (!Count) return 1;
        ++count;
        if constexpr (SetMode == 3) {
            // Queens and promoting pawns that check safely next to the white king; a pawn held
            // by the no-advance mark promotes by its capture as any black pawn.
            const unsigned char piece = m_arBoard[m.from];
            if (nextToKing && (piece == BQ || (IsBlackPawnCode(piece) && (m.from >> 3) == 1)) &&
                (checker == m.to ||
                 IsSquareAttackedByBlackIfMoveAndTakeOff<true>((char)(m.to & 7), (char)(m.to >> 3), m,
                                                               (unsigned char)wk)))
                set->Insert(m.from);
        }
    }
    return (unsigned char)count;
}

bool TChessboard::CanBlackSafelyCheckIfMove(TMove move) const
{
    THypotheticalMove played(*this, move);
    return played.Board().CanBlackSafelyCheck<false, 0, false, true>(nullptr, -1) != 0;
}

char TChessboard::CanBlackRookCheckAgain(char rookFile, char rookRank, char file, char rank) const
{
    const int rook = Sq(rookFile, rookRank), king = Sq(file, rank);
    // Whether the rook would be good on x: White does not take it there for free.
    auto good = [&](int x) {
        unsigned char white[32], black[32];
        const char xf = (char)(x & 7), xr = (char)(x >> 3);
        const int w = IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
            xf, xr, white);
        const int bl = IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
            xf, xr, black);
        if (w == 0 || w < bl - 1) return true;
        if (w == 1 && (white[0] & ATTACKER_SQUARE) == WhiteKingSquare() && w < bl) return true;
        // A lone rook against the king on the edge: the king's capture may leave a mate. A
        // pawn held by the no-advance mark, which the pawn count leaves out, is a black pawn
        // beside the rook all the same.
        const int bk = BlackKingSquare(), wk = WhiteKingSquare();
        if (g_arDistFromEdge64[bk] != 0 || w != 1 || KingDistance(wk, x) != 1 || HasAnyBlackPawn() ||
            m_arPieceCount[PC_BQ] || m_arPieceCount[PC_BB] || m_arPieceCount[PC_BN])
            return false;
        TSavedNode saved(*this);
        TChessboard& b = saved.Board();
        b.TakePieceOff((char)wk, WK);
        b.TakePieceOff((char)rook, b.m_arBoard[rook]);
        b.m_arBoard[x] = 0;
        b.RestorePiece((char)x, WK);
        b.m_bWhiteFigureSquaresValid = 0;
        return !b.AnyFreeAround<true, true>((unsigned char)(bk & 7), (unsigned char)(bk >> 3));
    };
    auto reachable = [&](int x) {
        if (x == king || (m_arBoard[x] & BLACK)) return false;
        return IsPathClear(m_arBoard, rook & 7, rook >> 3, x & 7, x >> 3) &&
               IsPathClear(m_arBoard, x & 7, x >> 3, king & 7, king >> 3);
    };
    char count = 0;
    const int c1 = Sq(rookFile, rank), c2 = Sq(file, rookRank);
    if (c1 != rook && reachable(c1) && good(c1)) ++count;
    if (c2 == rook || !reachable(c2)) return count;
    if (good(c2)) ++count;
    return count;
}

template <bool Reserved>
bool TChessboard::CanBlackBlockCheck(char square) const
{
    // A single check by a line piece at a distance.
    const int c = m_chBlackKingChecker, k = BlackKingSquare(), s = (unsigned char)square;
    if (c >= 64) return false;
    const int df = std::abs((c & 7) - (k & 7)), dr = std::abs((c >> 3) - (k >> 3));
    if ((df <= 1 && dr <= 1) || df * dr == 2) return false;
    const unsigned char piece = m_arBoard[s];
    if (!(piece & BLACK) || piece == BK) return false;
    // The squares between, from the king outwards.
    const int step = Sgn((c & 7) - (k & 7)) + 8 * Sgn((c >> 3) - (k >> 3));
    for (int x = k + step; x != c; x += step) {
        bool reaches;
        // A pawn blocks by its push or double step alone, so a pawn held by the no-advance
        // mark, which never steps straight on, blocks nothing.
        if (IsBlackPawnCode(piece))
            reaches = piece == BP &&
                      (x == s - 8 || ((s >> 3) == 6 && x == s - 16 && !m_arBoard[s - 8]));
        else
            reaches = IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>(
                (unsigned char)x, (unsigned char)s);
        if (reaches && !BlackPinnedFor(*this, s, x)) return true;
    }
    return false;
}

signed char TChessboard::IsSafeForkByBlackPawnPossible(char square) const
{
    const int p = (unsigned char)square, r = p >> 3;
    if (p > 63 || (m_arBoard[p] & (BLACK | PT_MASK)) != BP || r == 0) return -1;
    // The pawn's legal destinations: pushes (none in check, none for a pawn that may not
    //    advance), then captures (of the checker only in check).
    unsigned char dests[4];
    const int n = FindPossibleMovesForBlackPawn((char)p, dests);
    const int wk = WhiteKingSquare();
    for (int i = 0; i < n; ++i) {
        const int d = dests[i], df = d & 7;
        // The white figures the pawn would attack from d (none from the last rank).
        int j = 0;
        if (d >= 8) {
            if (df > 0 && (m_arBoard[d - 9] & 0x5C) > 0x43) ++j;
            if (df < 7 && (m_arBoard[d - 7] & 0x5C) > 0x43) ++j;
        }
        if (!j) continue;
        // A fork of two figures, or of a figure and the king.
        const bool checks = (d >> 3) == (wk >> 3) + 1 && std::abs(df - (wk & 7)) == 1;
        if (!checks && j < 2 && !WouldBlackMoveBeDiscoveredCheck((char)p, (char)d)) continue;
        // Safe: White cannot take the pawn there, or Black takes back.
        const TMove move{(unsigned char)p, (unsigned char)d, 0, 0};
        if (!CouldWhiteCaptureIfMove((char)d, move) ||
            CouldBlackCaptureIfMove<false, 0, false>((char)d, move))
            return (signed char)d;
    }
    return -1;
}

template unsigned char TChessboard::CanBlackSafelyCheck<false, 0, false, true>(TCustomSetOfSquares<23>*,
                                                                              char) const;
template unsigned char TChessboard::CanBlackSafelyCheck<true, 0, false, true>(TCustomSetOfSquares<23>*,
                                                                             char) const;
template unsigned char TChessboard::CanBlackSafelyCheck<true, 3, false, true>(TCustomSetOfSquares<23>*,
                                                                             char) const;
template unsigned char TChessboard::CanBlackSafelyCheck<false, 0, true, true>(TCustomSetOfSquares<23>*,
                                                                             char) const;
template bool TChessboard::CanBlackBlockCheck<true>(char) const;

template <bool Reserved, bool PassFirst>
bool TChessboard::CanBlackSafelyCheckAfterAnyMoveByWhiteKing() const
{
    // With Black to move, Black passes first: never out of check, nor with no ply left, where
    // the pass would wrap the copy's count to 65535 plies and the white king's moves would be
    // made in that slot of the node stack, far past its end.
    if (PassFirst && !IsWhiteToMove()) {
        if (m_chBlackKingChecker != NO_SQUARE || m_nPliesLeft == 0) return false;
        TChessboard local;
        TChessboard* copy = MakeChildCopy(local);
        PassTurn(*copy);
        return copy->CanBlackSafelyCheckAfterAnyMoveByWhiteKing<Reserved, false>();
    }
    auto safeCheck = [](const TChessboard& b) {
        return b.CanBlackSafelyCheck<false, 0, false, true>(nullptr, -1) != 0;
    };
    // A safe check now.
    if (m_chWhiteKingChecker == NO_SQUARE && !safeCheck(*this)) return false;
    // And after every legal step of the white king.
    TMove moves[16];
    const int n = FindMoves4WhiteByIndex<false, false>(WhiteKingSquare(), moves);
    return !AnyWhiteMovePicked(*this, moves, n,
                               [&](TChessboard& child, int) { return !safeCheck(child); });
}

namespace {

// Whether some black figure of the node has a move that checks by itself. The figures are
// taken by their type, not by a code above the pawn's: a pawn held by the no-advance mark has a
// code above every figure's lowest, but it checks as a pawn does, and a plain pawn's check is no
// part of this question; counting the held one would make the same pawn check count or not by
// the mark alone.
bool BlackFigureCanCheck(const TChessboard& b)
{
    const unsigned char* c = b.m_arPieceCount;
    if (!c[TChessboard::PC_BQ] && !c[TChessboard::PC_BR] && !c[TChessboard::PC_BB] &&
        !c[TChessboard::PC_BN])
        return false;
    for (int s = 0; s < 64; ++s) {
        const unsigned char p = b.m_arBoard[s];
        const unsigned char type = p & PT_MASK;
        if ((p & BLACK) && (type == PT_BISHOP || type == PT_ROOK || type == PT_QUEEN || type == PT_KNIGHT) &&
            b.CanBlackPieceCheck<true, false>((char)s))
            return true;
    }
    return false;
}

}  // namespace

template <bool Reserved1, bool Reserved2>
bool TChessboard::IsCheckByBlackPossibleAfter(TMove move) const
{
    // With no ply left Black's move would wrap the child's count to 65535 plies, and the
    // position after it would be built in that slot of the node stack, far past its end.
    if (m_nPliesLeft == 0) return false;
    // The move on a child.
    TChessboard local;
    TChessboard* child = MakeChildCopy(local);
    if (IsWhiteToMove()) {
        if (!child->MakeWhiteMove<0, false, false>(move)) return false;
        // Black to move after it.
        return BlackFigureCanCheck(*child);
    }
    const signed char made = child->MakeBlackMove<0, false, false>(move, false);
    if (made == 0) return false;
    if (made < 0) return true;
    // White to move after Black's move.
    TChessboard next;
    TChessboard* after = child->MakeChildCopy(next);
    const unsigned char checker = child->m_chWhiteKingChecker;
    if (checker == NO_SQUARE) {
        PassTurn(*after);
        return BlackFigureCanCheck(*after);
    }
    // A checking pawn is a black pawn of either kind: a pawn held by the no-advance mark checks
    // after its capture and is as open to a white pawn's capture.
    if (checker == 64 || !IsBlackPawnCode(child->m_arBoard[checker]) ||
        !child->WhitePawnAttacks((char)(checker & 7), (char)(checker >> 3)))
        return true;
    // A white pawn takes the checking pawn: it stands on the king's rank on the far side.
    const int wk = child->WhiteKingSquare();
    const int pawn = Sq(2 * (checker & 7) - (wk & 7), wk >> 3);
    if (WhitePinnedFor(*child, pawn, checker)) return true;
    TMove capture{(unsigned char)pawn, (unsigned char)checker, 0, 0};
    after->MakeWhiteMove<0, false, false>(capture);
    return BlackFigureCanCheck(*after);
}

template bool TChessboard::CanBlackSafelyCheckAfterAnyMoveByWhiteKing<true, true>() const;
template bool TChessboard::CanBlackSafelyCheckAfterAnyMoveByWhiteKing<true, false>() const;
template bool TChessboard::IsCheckByBlackPossibleAfter<true, true>(TMove) const;
