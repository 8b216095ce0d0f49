// Safe checks: White's checks after which Black cannot take the checking piece, the test for a
// single such check that leaves Black one way out, and the short mate that follows it. Every
// move is tried on a copy; the capture test lifts the checking piece off the node itself and
// puts it back, so the node is as it was when a test returns.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/king/neighbours_impl.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"

namespace {

// Whether Black could take on `to` once the piece on `from` is lifted (the check states follow
// the emptied square). The piece is lifted in place and put back with both check states.
bool BlackTakesAfterLifting(const TChessboard& node, int from, int to)
{
    const TTakenOffWithChecks lifted(node, from);
    return node.CouldBlackCapture<false, 0, false>((char)(to & 7), (char)(to >> 3));
}

// Whether `piece` (White's) standing on `to` checks the black king, judged on the board as it
// is: every square between `to` and the king must be empty.
bool ChecksFrom(const TChessboard& node, unsigned char piece, int to)
{
    const int bk = node.BlackKingSquare();
    const int df = (bk & 7) - (to & 7), dr = (bk >> 3) - (to >> 3);
    const unsigned char type = piece & PT_MASK;
    if (type == PT_PAWN) return dr == 1 && std::abs(df) == 1;
    if (type == PT_KNIGHT) return std::abs(df * dr) == 2;
    const bool diagonal = df != 0 && std::abs(df) == std::abs(dr);
    const bool straight = (df == 0) != (dr == 0);
    const bool fits = (diagonal && (type & PT_BISHOP)) || (straight && (type & PT_ROOK) == PT_ROOK);
    if (!fits) return false;
    const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
    for (int s = to + sr * 8 + sf; s != bk; s += sr * 8 + sf)
        if (node.m_arBoard[s]) return false;
    return true;
}

// Whether the line from the white king through `from` goes on beyond `from`: `from` is off the
// edge, or both stand on the same border file or rank.
bool LineGoesOnBeyond(int king, int from)
{
    if (g_arDistFromEdge64[from] != 0) return true;
    if (g_arDistFromEdge64[king] != 0) return false;
    return ShareEdgeLine(king, from);
}

bool Aligned(int a, int b)
{
    const int df = std::abs((a & 7) - (b & 7)), dr = std::abs((a >> 3) - (b >> 3));
    return (a != b) && (df == 0 || dr == 0 || df == dr);
}

bool Collinear(int a, int b, int c)
{
    return ((b & 7) - (a & 7)) * ((c >> 3) - (a >> 3)) == ((c & 7) - (a & 7)) * ((b >> 3) - (a >> 3));
}

// The black king's free squares with the king lifted (the thread's list filled as the count
// fills it); `first` receives the first of them in the count's order.
unsigned char FreeSquaresOfLiftedKing(const TChessboard& node, int& first)
{
    TChessboard scratch = node;
    const int bk = scratch.BlackKingSquare();
    scratch.TakePieceOff((char)bk, BK);
    const unsigned char n = scratch.HowManyFreeAroundBlackKing_Ineff_Fill();
    first = -1;
    ForEachNeighbour(bk & 7, bk >> 3, [&](int x, int y) {
        if (!OpenAndUnattacked(scratch, x, y)) return false;
        first = Sq(x, y);
        return true;
    });
    return n;
}

bool IsLinePiece(unsigned char piece)
{
    const unsigned char type = piece & PT_MASK;
    return type == PT_BISHOP || type == PT_ROOK || type == PT_QUEEN;
}

}  // namespace

template <unsigned char Limit, bool Store>
unsigned char TChessboard::HowManySafeChecks(TMove* out) const
{
    static_assert(Limit >= 1, "at least one check is counted");
    unsigned char counted = 0;
    const auto count = [&](const TMove& m) {
        if constexpr (Store) out[counted] = m;
        return ++counted >= Limit;
    };
    const int bk = BlackKingSquare();
    TMove moves[mate_search::MOVE_LIST_CAPACITY + 1];

    if (m_chWhiteKingChecker != NO_SQUARE) {
        // White in check: the evasions that check.
        const unsigned char n = FindMoves4WhiteWhenChecked(moves);
        for (unsigned char i = 0; i < n; ++i) {
            const TMove& m = moves[i];
            if (WillWhiteMoveBeDiscoveredCheck<false>(m)) {
                TChessboard local;
                TChessboard* child = MakeChildCopy(local);
                TMove made = m;
                if (!child->MakeWhiteMove<0, false, false>(made)) continue;
                if (KingDistance(m.to, bk) > 1 ||
                    child->IsSquareAttackedByWhite<true>((char)(m.to & 7), (char)(m.to >> 3))) {
                    if (count(m)) return counted;
                }
                continue;
            }
            if (m_arBoard[m.from] == WK) continue;
            if (BlackTakesAfterLifting(*this, m.from, m.to)) continue;
            const unsigned char piece = m.PromotionType() && m_arBoard[m.from] == WP
                                            ? (unsigned char)(m.PromotionType() | WHITE)
                                            : m_arBoard[m.from];
            if (ChecksFrom(*this, piece, m.to) && count(m)) return counted;
        }
        return counted;
    }

    // Not in check: every white piece's checking moves, in square order.
    TMove* end = moves;
    for (unsigned char s = 0; s < 64; ++s)
        if (m_arBoard[s] & WHITE) end = FindMovesThatCheck<true>(end, s);
    const int n = (int)(end - moves);
    const int wk = WhiteKingSquare();
    for (int i = 0; i < n; ++i) {
        const TMove& m = moves[i];
        const unsigned char d = (unsigned char)WillWhiteMoveBeDiscoveredCheck<true>(m);
        const unsigned char piece = m_arBoard[m.from];
        // Every pawn move to an empty square, the en-passant capture included: its check is
        // judged on the copy, without the pawn it takes.
        const bool push = piece == WP && !m_arBoard[m.to];
        const bool castling = piece == WK && KingDistance(m.from, m.to) > 1;
        if (d < 64 || push || castling) {
            TChessboard local;
            TChessboard* child = MakeChildCopy(local);
            TMove made = m;
            if (!child->MakeWhiteMove<0, false, false>(made)) continue;
            if (KingDistance(m.to, bk) <= 1 &&
                !child->IsSquareAttackedByWhite<true>((char)(m.to & 7), (char)(m.to >> 3)))
                continue;
            const unsigned char checker = child->m_chBlackKingChecker;
            bool safe;
            if (checker == 64)
                safe = !(d < 64 && KingDistance(d, bk) <= 1 &&
                         !child->IsSquareAttackedByWhite<true>((char)(d & 7), (char)(d >> 3)));
            else
                safe = checker < 64 &&
                       !child->CouldBlackCapture<false, 0, false>((char)(checker & 7), (char)(checker >> 3));
            if (safe && count(m)) return counted;
            continue;
        }
        // A direct check by a piece, or a pawn's capture: a pinned piece may not leave its line.
        if (Aligned(wk, m.from) && LineGoesOnBeyond(wk, m.from) && !Collinear(wk, m.from, m.to) &&
            InternalIsWhitePinned((char)(m.from & 7), (char)(m.from >> 3), 0, 0))
            continue;
        if (BlackTakesAfterLifting(*this, m.from, m.to)) continue;
        if (count(m)) return counted;
    }
    return counted;
}

template <unsigned char Limit>
bool TChessboard::IsSingleSafeCheck(TMove& check) const
{
    TMove found[Limit];
    if (HowManySafeChecks<Limit, true>(found) != 1) return false;
    const TMove c = found[0];
    TChessboard local;
    TChessboard* child = MakeChildCopy(local);
    TMove made = c;
    if (!child->MakeWhiteMove<0, false, false>(made)) return false;
    // The black king's ways out: its free squares (one that held a white piece before the
    // check does not count as a way out here) ...
    int first = -1;
    const unsigned char a = FreeSquaresOfLiftedKing(*child, first);
    if (a > 1) return false;
    if (a == 1 && first >= 0 && (m_arBoard[first] & WHITE)) return false;
    // ... and the interpositions against a single line check.
    unsigned char b = 0;
    const unsigned char checker = child->m_chBlackKingChecker;
    if (checker < 64 && IsLinePiece(child->m_arBoard[checker])) {
        TMove between[mate_search::MOVE_LIST_CAPACITY + 1];
        b = child->CanBlackMoveInBetween<false, true, false>((char)checker, (char)child->BlackKingSquare(), between);
    }
    if (a + b > 1) return false;
    check = c;
    return true;
}

template <char Reserved1, char Reserved2, unsigned char Reserved3, char Reserved4>
signed char TChessboard::FindMoveThatMatesInTwoMovesAfterSingleSafeCheckWithSingleDefence() const
{
    static_assert(Reserved1 == 0 && Reserved2 == -1 && Reserved3 == 0 && Reserved4 == 1,
                  "the one form the single-defence tests use");
    // The one safe check.
    TMove c{};
    if (!IsSingleSafeCheck<2>(c)) return 0;
    TChessboard local;
    TChessboard* child = MakeChildCopy(local);
    TMove made = c;
    if (!child->MakeWhiteMove<0, false, false>(made)) return 0;
    // Black's one reply: the king's step to its one free square, or the one interposition.
    int first = -1;
    const unsigned char free = FreeSquaresOfLiftedKing(*child, first);
    const int bk = child->BlackKingSquare();
    TMove reply{};
    if (free > 1) return 0;
    if (free == 1) {
        if (first < 0) return 0;
        reply = TMove{(unsigned char)bk, (unsigned char)first, 0, 0};
    } else {
        const unsigned char checker = child->m_chBlackKingChecker;
        if (checker >= 64 || !IsLinePiece(child->m_arBoard[checker])) return 0;
        TMove between[mate_search::MOVE_LIST_CAPACITY + 1];
        if (child->CanBlackMoveInBetween<false, true, false>((char)checker, (char)bk, between) != 1) return 0;
        reply = between[0];
    }
    TChessboard nextLocal;
    TChessboard* next = child->MakeChildCopy(nextLocal);
    if (next->MakeBlackMove<0, false, false>(reply, false) <= 0) return 0;
    if (next->GetFreeAroundBlackKing(nullptr) > 1) return 0;
    // Mate within the plies left, at most three.
    const uint16_t r = next->m_nPliesLeft;
    if (r <= 1) return next->FindMoveThatMates<0, 0, true>() ? 1 : 0;
    if (r <= 3) return next->__FindMoveThatMatesInTwoMoves<0, -1, 0, false>() ? 1 : 0;
    // A copy with three plies left in the next slot; it keeps the reply's parent.
    TChessboard cappedLocal;
    TChessboard* capped = next->m_pStack ? &next->m_pStack->m_pBoards[r] : &cappedLocal;
    *capped = *next;
    capped->m_nPliesLeft = 3;
    return capped->__FindMoveThatMatesInTwoMoves<0, -1, 0, false>() ? 1 : 0;
}

template unsigned char TChessboard::HowManySafeChecks<2, true>(TMove*) const;
template bool TChessboard::IsSingleSafeCheck<2>(TMove&) const;
template signed char TChessboard::FindMoveThatMatesInTwoMovesAfterSingleSafeCheckWithSingleDefence<0, -1, 0, 1>() const;
