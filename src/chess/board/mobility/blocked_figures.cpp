// Blocked black figures: a knight, bishop, rook or queen that cannot leave its square because
// the squares next to it in its directions are closed, and whether every black piece but the
// king is so held.
#include "chess/board/core/chessboard.h"

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/threads/thread_info.h"

namespace {

// Whether a square next to a figure is closed: off the board, or holding a black piece (the
// black king only when it counts as a blocker).
inline bool Closed(const TChessboard& b, int x, int y, bool kingBlocks)
{
    // The bounds test has to come first, because callers pass neighbours such as file -1 and only
    // squares on the board may be indexed. Callers rely on this too: after a false answer they
    // read the square without testing it again.
    if (!OnBoard(x, y)) return true;
    const unsigned char p = b.m_arBoard[Sq(x, y)];
    return IsBlackPiece(p) && (kingBlocks || p != BK);
}

// Whether the white pawn next to a black bishop closes the square: the bishop could not take
// it without loss.
bool WhitePawnCloses(const TChessboard& b, int x, int y)
{
    unsigned char white[32], black[32];
    const char f = (char)x, r = (char)y;
    const int nw = b.IsSquareAttackedByWhite3<TB::INCL_KING, TB::INCL_PINNED, TB::ALL_ATTACKERS,
                                              TB::INCL_BATTERIES>(f, r, white);
    const int nb = b.IsSquareAttackedByBlack3<TB::INCL_KING, TB::INCL_PINNED, TB::ALL_ATTACKERS,
                                              TB::INCL_BATTERIES>(f, r, black);
    // From here the first test that applies decides, so the order is a ranking. Three black
    // attackers, or a black pawn guarding the square, leave it open even when a white pawn guards
    // it as well.
    if (nb >= 3) return false;
    // A black pawn guards from one rank higher. With the white pawn on e4 (x 4, y 3), a black pawn
    // on d5 or f5 means the bishop's capture is backed up, so the square stays open.
    if (y <= 5)
        for (int dx = -1; dx <= 1; dx += 2)
            if (OnBoard(x + dx, y + 1) && (b.m_arBoard[Sq(x + dx, y + 1)] & (BLACK | PT_MASK)) == BP)
                return false;
    // A white pawn guards from one rank lower, and since none can stand on rank index 0, the look
    // starts at y 2.
    if (y >= 2)
        for (int dx = -1; dx <= 1; dx += 2)
            if (OnBoard(x + dx, y - 1) && b.m_arBoard[Sq(x + dx, y - 1)] == WP) return true;
    // Without pawn guards the number of white attackers decides: two or more close the square and
    // none opens it. A lone attacker closes it only if Black does not attack that attacker's own
    // square.
    if (nw >= 2) return true;
    if (nw == 0) return false;
    const int d = white[0] & TB::ATTACKER_SQUARE;
    return !b.IsSquareAttackedByBlack<true>((char)(d & 7), (char)(d >> 3));
}

}  // namespace

// Scans the board and stops at the first black piece that is free. PawnMode 0 skips pawns, 1 asks
// whether they are stopped now, and -1 asks whether they are stopped for good. EasyUnblock also
// rejects a blocked bishop, rook or queen that could easily be released. A board with no black
// piece but the king gives true.
template <signed char PawnMode, bool EasyUnblock>
bool TChessboard::AreAllBlackPiecesButKingBlocked(TCustomSetOfSquares<23>& set) const
{
    static_assert(PawnMode >= -1 && PawnMode <= 1, "pawns ignored, stopped, or stopped for good");
    TCustomSetOfSquares<23> queens{};
    for (int s = 0; s < 64; ++s) {
        const unsigned char p = m_arBoard[s];
        if (!IsBlackPiece(p) || p == BK) continue;
        const char f = (char)(s & 7), r = (char)(s >> 3);
        unsigned char exits;
        bool blocked;
        switch (p & PT_MASK) {
        case PT_PAWN:
            if constexpr (PawnMode == 0) {
                continue;
            } else if constexpr (PawnMode == 1) {
                // A pawn held by the no-advance mark never steps on, so an empty front square
                // frees it no more than a taken one: it is stopped unless it has a white piece
                // to take.
                const unsigned char front = r > 0 ? m_arBoard[s - 8] : (unsigned char)BK;
                // On the lowest rank the front square is taken as BK, so a plain pawn there counts
                // as free, just like one facing an empty square or its own king, who can step
                // aside.
                if (p == BP && (!front || front == BK)) return false;
                for (int dx = -1; dx <= 1; dx += 2)
                    if (OnBoard(f + dx, r - 1) && IsWhitePiece(m_arBoard[Sq(f + dx, r - 1)]))
                        return false;
                continue;
            } else {
                if (!IsBlackPawnBlockedUltimatelyInSQM<false, false>(f, r)) return false;
                continue;
            }
        case PT_BISHOP:
            // White pawns are passed as open here, so a bishop with one beside it is free whatever
            // the capture would cost. IsBlackFigureBlocked passes the opposite and lets
            // WhitePawnCloses decide.
            blocked = IsBlackBishopBlocked(f, r, exits, set, false, true, false, true);
            break;
        case PT_ROOK:
            // Gives the same answer as IsBlackRookBlocked with kingBlocks and effective both
            // false, but needs neither exits nor guards.
            blocked = Closed(*this, f - 1, r, false) && Closed(*this, f + 1, r, false) &&
                      Closed(*this, f, r - 1, false) && Closed(*this, f, r + 1, false);
            break;
        case PT_QUEEN:
            blocked = IsBlackQueenBlocked(f, r, queens, set, false, false);
            break;
        case PT_KNIGHT:
            if (!IsBlackKnightBlocked<0>(f, r, false)) return false;
            continue;
        default:
            continue;
        }
        // Only bishops, rooks and queens get here by break. Pawns and knights have already gone on
        // to the next square, so they never meet the easy-unblock test.
        if (!blocked) return false;
        if (EasyUnblock && CanBlackBlockedFigureBeEasilyUnblocked((char)s)) return false;
    }
    return true;
}

// Picks the test by the exact piece on the square; a pawn, a king, a white piece or an empty
// square gives false. The sets are scratch and are dropped on return, and effective has no
// influence on a knight.
bool TChessboard::IsBlackFigureBlocked(char square, bool kingBlocks, bool effective) const
{
    const int s = (unsigned char)square;
    const char f = (char)(s & 7), r = (char)(s >> 3);
    unsigned char exits;
    TCustomSetOfSquares<23> figures{}, guards{};
    switch (m_arBoard[s]) {
    case BB: return IsBlackBishopBlocked(f, r, exits, guards, kingBlocks, false, effective, true);
    case BR: return IsBlackRookBlocked(f, r, exits, guards, kingBlocks, effective);
    case BQ: return IsBlackQueenBlocked(f, r, figures, guards, kingBlocks, effective);
    case BN: return IsBlackKnightBlocked<0>(f, r, kingBlocks);
    default: return false;
    }
}

bool TChessboard::IsBlackRookBlocked(char file, char rank, unsigned char& exits,
                                     TCustomSetOfSquares<23>& guards, bool kingBlocks,
                                     bool effective) const
{
    exits = 1;
    // The effective test may add to guards before a later side turns out to be open, so the entry
    // value is kept and put back on failure. A caller gathering guards over several figures then
    // keeps only those of blocked ones.
    const TCustomSetOfSquares<23> saved = guards;
    const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& st : steps) {
        if (Closed(*this, file + st[0], rank + st[1], kingBlocks)) continue;
        // Without effective, one open side is enough to free the rook. With it, an open side is
        // tolerated as long as the deeper test still calls the rook blocked.
        if (!effective || !IsBlackRookBlockedEffectively(file, rank, exits, guards)) {
            guards = saved;
            return false;
        }
    }
    return true;
}

bool TChessboard::IsBlackQueenBlocked(char file, char rank, TCustomSetOfSquares<23>& figures,
                                      TCustomSetOfSquares<23>& guards, bool kingBlocks,
                                      bool effective) const
{
    // The queen enters figures before any side is looked at, so the effective test already finds
    // her there. Unlike guards, figures is not restored when the answer is false.
    figures.Insert((unsigned char)Sq(file, rank));
    const TCustomSetOfSquares<23> saved = guards;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            if ((!dx && !dy) || Closed(*this, file + dx, rank + dy, kingBlocks)) continue;
            if (!effective || !IsBlackQueenBlockedEffectively(file, rank, figures, guards)) {
                guards = saved;
                return false;
            }
        }
    return true;
}

// Follows the queen's lines to their full length rather than looking only at her neighbours. She
// is blocked if every square she can reach is covered by a white pawn, or is attacked by White and
// has no other black defender.
template <bool SafeSquaresOnly>
bool TChessboard::IsBlackQueenBlocked(char square) const
{
    static_assert(SafeSquaresOnly, "only the safe-square form exists");
    const int q = (unsigned char)square, qf = q & 7, qr = q >> 3;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            if (!dx && !dy) continue;
            for (int x = qf + dx, y = qr + dy; OnBoard(x, y); x += dx, y += dy) {
                const unsigned char p = m_arBoard[Sq(x, y)];
                if (IsBlackPiece(p)) break;
                // A square covered by a white pawn is ruled out at once, even if a white piece
                // stands there to be taken; the value of that piece is not weighed.
                if (!WhitePawnAttacks((char)x, (char)y)) {
                    if (!IsSquareAttackedByWhite<true>((char)x, (char)y)) return false;
                    // The queen must be off her square while Black's attackers are sought, or she
                    // would count as the defender of her own target. The inner scope ends the lift
                    // before the next square is examined.
                    TLiftedByte lifted(*this, q);
                    if (IsSquareAttackedByBlack<true>((char)x, (char)y)) return false;
                }
                if (p) break;
            }
        }
    return true;
}

bool TChessboard::IsBlackBishopBlocked(char file, char rank, unsigned char& exits,
                                       TCustomSetOfSquares<23>& guards, bool kingBlocks,
                                       bool pawnsOpen, bool effective, bool capture) const
{
    exits = 1;
    const int steps[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& st : steps) {
        const int x = file + st[0], y = rank + st[1];
        if (Closed(*this, x, y, kingBlocks)) continue;
        // Reading the square is valid only because Closed has already turned away everything off
        // the board.
        if (!pawnsOpen && m_arBoard[Sq(x, y)] == WP && WhitePawnCloses(*this, x, y)) continue;
        if (!effective || !IsBlackBishopBlockedEffectively(file, rank, exits, guards, capture))
            return false;
    }
    return true;
}

template <unsigned char Level>
bool TChessboard::IsBlackKnightBlocked(char file, char rank, bool kingBlocks) const
{
    static_assert(Level <= 2, "knights are judged at levels 0 to 2");
    const int from = Sq(file, rank);
    for (int i = 0; i < 8; ++i) {
        const int x = file + g_arKnightDiffsX[i], y = rank + g_arKnightDiffsY[i];
        // A knight on a8 has just b6 and c7 on the board, so black pieces on both block it at any
        // level. If the piece on c7 is the king, it is blocked only when kingBlocks is true.
        if (Closed(*this, x, y, kingBlocks)) continue;
        // An open square: the black king's square (it steps away) frees the knight at every
        // level; an empty or white square only when the level does not close it.
        if (m_arBoard[Sq(x, y)] == BK) return false;
        // Level 0 lets any open square free the knight, level 1 needs one that no white pawn
        // attacks, and level 2 needs one the knight can go to safely or with a recapture.
        if constexpr (Level == 0) return false;
        else if constexpr (Level == 1) {
            if (!WhitePawnAttacks((char)x, (char)y)) return false;
        } else {
            if (CanBlackMoveSafelyOrWithRecapture((char)from, (char)Sq(x, y))) return false;
        }
    }
    return true;
}

template <unsigned char Level, bool KingBlocks>
bool TChessboard::IsBlackKnightBlocked(char file, char rank) const
{
    return IsBlackKnightBlocked<Level>(file, rank, KingBlocks);
}

// File and rank name the bishop's square after the move, so if the bishop itself moves they must
// be its target square.
bool TChessboard::IsBlackBishopBlockedIfMove(TMove move, char file, char rank,
                                             unsigned char& exits, TCustomSetOfSquares<23>& guards,
                                             bool kingBlocks, bool pawnsOpen, bool effective,
                                             bool capture) const
{
    THypotheticalMove played(*this, move);
    return played.Board().IsBlackBishopBlocked(file, rank, exits, guards, kingBlocks, pawnsOpen,
                                               effective, capture);
}

// True when no white piece stands beside the rook and at most one neighbour is empty, with the
// square behind it closed as well. A rook on a8 with black pieces on a7 and c8 and an empty b8
// passes; emptying a7 too fails on the second count. A fully enclosed rook also passes.
bool TChessboard::IsBlackRookAlmostBlocked(char file, char rank) const
{
    const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    int empty = 0;
    for (const auto& st : steps) {
        const int x = file + st[0], y = rank + st[1];
        if (!OnBoard(x, y)) continue;
        const unsigned char p = m_arBoard[Sq(x, y)];
        if (IsWhitePiece(p)) return false;
        if (p) continue;
        if (++empty > 1) return false;
        const int bx = x + st[0], by = y + st[1];
        if (OnBoard(bx, by) && !IsBlackPiece(m_arBoard[Sq(bx, by)])) return false;
    }
    return true;
}

// Walks down the file to the square that would hold the pawn for good. Captured marks a recursive
// call for a pawn imagined on a square it has just taken on; each such call starts on a lower
// rank, so the recursion ends.
template <bool Reserved, bool Captured>
bool TChessboard::IsBlackPawnBlockedUltimatelyInSQM(char file, char rank) const
{
    static_assert(!Reserved, "only the plain form exists");
    if (Captured && rank == 0) return false;
    for (int y = rank - 1; y >= 0; --y) {
        // A white piece the pawn could take frees it unless the pawn is stuck there too.
        for (int dx = -1; dx <= 1; dx += 2) {
            const int x = file + dx;
            if (!OnBoard(x, y)) continue;
            const unsigned char p = m_arBoard[Sq(x, y)];
            if (IsWhitePiece(p) && p != WK &&
                !IsBlackPawnBlockedUltimatelyInSQM<false, true>((char)x, (char)y))
                return false;
        }
        // Captures onto this rank are tested first because the pawn could make them from the
        // square above even when its front is shut. Only the white king or a black piece other
        // than the king holds it; other white pieces and the black king may move off, so the walk
        // goes on. Reaching the last rank means it is free.
        const unsigned char front = m_arBoard[Sq(file, y)];
        if (front == WK || (IsBlackPiece(front) && front != BK)) return true;
    }
    return false;
}

bool TChessboard::IsSquareBlocked4Black(char square) const
{
    int s = (unsigned char)square;
    if (!(m_arBoard[s] & BLACK)) return false;
    // The black figures the root's blocked-figure analysis found blocked.
    const TCustomSetOfSquares<16>* blocked = m_pStack ? &GetThreadInfo().m_setBlockedSquares : nullptr;
    // Down the chain of black pawns that cannot capture to a blocked figure or the king.
    for (;;) {
        if (blocked && blocked->Contains((unsigned char)s)) return true;
        if ((m_arBoard[s] & PT_MASK) != PT_PAWN) break;
        const int f = s & 7;
        // The file tests keep captures from wrapping round the board edge. A pawn on e6 (44) looks
        // at d5 (35) and f5 (37), and a white piece on either breaks the chain.
        if ((f > 0 && s >= 9 && (m_arBoard[s - 9] & WHITE)) || (f < 7 && s >= 7 && (m_arBoard[s - 7] & WHITE)))
            return false;
        s -= 8;
        if (s < 0 || !(m_arBoard[s] & BLACK)) return false;
    }
    // The chain ended on a piece that is neither a pawn nor in the blocked set, so only the king
    // still holds it. Pawns on e6 and e5 above a king on e4 run 44, 36, 28 and give true.
    return m_arBoard[s] == BK;
}

// The template bodies live in this source file, so other source files can link only against the
// forms instantiated here. Using a new combination elsewhere needs another line in this list.
template bool TChessboard::AreAllBlackPiecesButKingBlocked<-1, false>(TCustomSetOfSquares<23>&) const;
template bool TChessboard::AreAllBlackPiecesButKingBlocked<0, false>(TCustomSetOfSquares<23>&) const;
template bool TChessboard::AreAllBlackPiecesButKingBlocked<0, true>(TCustomSetOfSquares<23>&) const;
template bool TChessboard::AreAllBlackPiecesButKingBlocked<1, false>(TCustomSetOfSquares<23>&) const;
template bool TChessboard::IsBlackQueenBlocked<true>(char) const;
template bool TChessboard::IsBlackKnightBlocked<0>(char, char, bool) const;
template bool TChessboard::IsBlackKnightBlocked<1>(char, char, bool) const;
template bool TChessboard::IsBlackKnightBlocked<2>(char, char, bool) const;
template bool TChessboard::IsBlackKnightBlocked<0, true>(char, char) const;
template bool TChessboard::IsBlackPawnBlockedUltimatelyInSQM<false, false>(char, char) const;
template bool TChessboard::IsBlackPawnBlockedUltimatelyInSQM<false, true>(char, char) const;
