// The kings against Black's most advanced pawns: can the black king still reach them, does it
// stand by its leading pawn with the white king far away, can it support a pawn about to
// promote, can the white king take or approach a pawn in time.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// The first black pawn above p in square order, or -1. Here and below the black pawns the kings
// deal with are pawns of either kind: one held by the no-advance mark stands, guards, promotes
// by a capture and is taken as a plain pawn is. Only the tests of a pawn's run down its file
// (to the square in front of it on the first rank) keep to the plain pawn, which alone walks.
int NextBlackPawn(const TChessboard& b, int p)
{
    for (int s = p + 1; s < 56; ++s)
        if (IsBlackPawnCode(b.m_arBoard[s])) return s;
    return -1;
}

// A white queen on the pawn's file below it.
bool WhiteQueenBelow(const TChessboard& b, int pawn)
{
    for (int s = pawn - 8; s >= 0; s -= 8)
        if (b.m_arBoard[s] == WQ) return true;
    return false;
}

}  // namespace

template <bool bReserved, bool bFillPath>
signed char TChessboard::IsBlackKingCutOffFromHisMostAdvancedPawns(
    const TCustomSetOfSquares<23>& pawns, signed char* walk) const
{
    static_assert(bReserved, "only the form over the given pawns exists");
    const unsigned char* c = m_arPieceCount;
    if (c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] || c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] > 1) return 0;
    if (!pawns.Size()) return 1;
    int sum = 0, largest = 0, counted = 0;
    for (int i = 0; i < pawns.Size(); ++i) {
        const int p = pawns[i];
        if (!IsBlackPawnCode(m_arBoard[p])) continue;
        signed char attacked[64], memo[64], path[64];
        std::memset(attacked, -1, sizeof attacked);
        std::memset(memo, -1, sizeof memo);
        path[0] = (signed char)BlackKingSquare();
        const signed char steps = IsThereBlackKingSafePathInternal<false>(1, path, (char)BlackKingSquare(),
                                                                         (char)p, attacked, memo);
        // A walk cut short by a stop is no verdict: the neutral answer, nothing cut off.
        if (steps == KING_PATH_STOPPED) return 0;
        if (steps < 0) return 1;
        sum += steps;
        largest = std::max<int>(largest, steps);
        ++counted;
        if (bFillPath && walk) std::memcpy(walk, path, (size_t)steps + 1);
    }
    if (!counted) return 1;
    const int average = sum / counted;
    if (average > 5 || (average == 5 && largest > 7)) return -1;
    return 0;
}

template <bool Reserved>
signed char
TChessboard::IsBlackKingSureToBeCutOffFromHisMostAdvancedPawnsIfTakeOffTheOnlyWhiteFigure(
    const TCustomSetOfSquares<23>& pawns, const signed char* walk)
{
    static_assert(Reserved, "only the form over the given pawns exists");
    const int wk = WhiteKingSquare(), start = (unsigned char)walk[0], first = (unsigned char)walk[1];
    if (KingDistance(wk, first) != 2) return 0;
    TCustomSetOfSquares<23> between;
    GetSquaresInBetween((unsigned char)wk, (unsigned char)first, between);
    for (int i = 0; i < between.Size(); ++i) {
        const int v = between[i];
        if (IsSquareAttackedByBlack<true>((char)(v & 7), (char)(v >> 3))) continue;
        signed char answer;
        {
            TSavedNode saved(*this);
            // The black king back on the walk's start, the white king on v.
            const int bk = BlackKingSquare();
            m_arBoard[bk] = 0;
            m_arBoard[start] = BK;
            m_posBlackKing.x = (signed char)(start & 7);
            m_posBlackKing.y = (signed char)(start >> 3);
            if (m_arBoard[v]) TakePieceOff((char)v, m_arBoard[v]);
            m_arBoard[wk] = 0;
            m_arBoard[v] = WK;
            m_posWhiteKing.x = (signed char)(v & 7);
            m_posWhiteKing.y = (signed char)(v >> 3);
            const unsigned char* c = m_arPieceCount;
            if (c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] == 1) {
                int figure = 0;
                while (figure < 64 && !(m_arBoard[figure] >= WB && (m_arBoard[figure] & WHITE))) ++figure;
                if (figure < 64) TakePieceOff((char)figure, m_arBoard[figure]);
            }
            answer = IsBlackKingCutOffFromHisMostAdvancedPawns<true, false>(pawns, nullptr);
        }
        if (answer) return 1;
    }
    return 0;
}

template <bool bKingCannotTake, bool bQueenInFront, bool bSecondPawnBack, char chReserved,
          bool bMustRecede>
bool TChessboard::BlackKingNearItsMostAdvancedPawnWhileWhiteKingFarAway() const
{
    const unsigned char first = GetFirstBlackPawn();
    if (first == 255) return false;
    const int a = first;
    const int next = NextBlackPawn(*this, a);
    if (KingDistance(BlackKingSquare(), a) != 1) return false;
    if (KingDistance(WhiteKingSquare(), a) < 5) return false;
    if (next == a + 1 && (next >> 3) == (a >> 3)) return false;
    if constexpr (bMustRecede) {
        if (BlackKingSquare() == a - 8 || m_chBlackKingChecker == NO_SQUARE) return false;
        return BlackKingMustRecedeOrLeave<true, true>((char)a);
    }
    if constexpr (bQueenInFront) {
        if (bSecondPawnBack && (next < 32)) return false;
        if (!m_arPieceCount[PC_WQ]) return false;
        if (WhiteQueenBelow(*this, a)) return true;
        return next >= 0 && (next >> 3) == (a >> 3) && WhiteQueenBelow(*this, next);
    }
    if constexpr (bKingCannotTake) return !CanWhiteKingCapturePawnNotFurtherTo((char)a);
    return true;
}

bool TChessboard::CanWhiteKingCapturePawnNotFurtherTo(char pawn) const
{
    if (!HasAnyBlackPawn()) return false;
    const int p = (unsigned char)pawn, wk = WhiteKingSquare();
    const int own = KingDistance(wk, p);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const int x = m_posWhiteKing.x + dx, y = m_posWhiteKing.y + dy;
            if ((!dx && !dy) || !OnBoard(x, y) || !IsBlackPawnCode(m_arBoard[Sq(x, y)])) continue;
            if (KingDistance(Sq(x, y), p) > own) continue;
            TLiftedByte lifted(*this, wk);
            if (!IsSquareAttackedByBlack<true>((char)x, (char)y)) return true;
        }
    return false;
}

template <bool Reserved>
bool TChessboard::CanWhiteKingApproachBlackPawn(char pawn, unsigned char moves) const
{
    static_assert(Reserved, "only the full form exists");
    const int p = (unsigned char)pawn, wk = WhiteKingSquare();
    const int h = KingDistance(wk, p);
    if (moves + 1 < h) return false;
    auto inFrontOrBeside = [&](int s) { return s == p - 8 || (s >> 3 == p >> 3 && std::abs(s - p) == 1); };
    if (h <= 1) {
        if (inFrontOrBeside(wk)) return true;
        // Behind the pawn or diagonally behind it the king must still step round; with no
        // move left it cannot (searching on would count the moves below zero).
        if (!moves) return false;
    }
    if (moves != 1 && m_nPliesLeft != 1) {
        TMove list[kSideMoves];
        const int n = WhiteMovesForReplies(*this, list);
        return AnyWhiteMovePicked(*this, list, n, [&](TChessboard& child, int) {
            return child.CanWhiteKingApproachBlackPawnAfterAnyBlackResponse<true>(
                pawn, (unsigned char)(moves - 1));
        });
    }
    if (h != 2) return false;
    TCustomSetOfSquares<23> between;
    GetSquaresInBetween((unsigned char)wk, (unsigned char)p, between);
    for (int i = 0; i < between.Size(); ++i) {
        const int x = between[i];
        if (!inFrontOrBeside(x) || (m_arBoard[x] & WHITE)) continue;
        TLiftedByte lifted(*this, wk);
        if (!IsSquareAttackedByBlack<true>((char)(x & 7), (char)(x >> 3))) return true;
    }
    return false;
}

template <bool Reserved>
bool TChessboard::CanWhiteKingApproachBlackPawnAfterAnyBlackResponse(char pawn,
                                                                     unsigned char moves) const
{
    static_assert(Reserved, "only the full form exists");
    TMove list[kSideMoves];
    const int n = BlackMovesForReplies(*this, list);
    bool any = false;
    // A reply White cannot meet: a promotion White cannot take safely, or any other after which
    // the white king cannot approach.
    const TReplySweep sweep = SweepBlackReplies(*this, list, n, [&](TChessboard& child, int i) {
        any = true;
        const int to = list[i].to;
        if (IsBlackPawnCode(m_arBoard[list[i].from]) && to < 8)
            return !child.CanWhiteCaptureSafely<false>((char)(to & 7), (char)(to >> 3));
        return !child.CanWhiteKingApproachBlackPawn<true>(pawn, moves);
    });
    if (sweep != TReplySweep::Exhausted) return false;
    return any || m_chBlackKingChecker != NO_SQUARE;
}

template <bool WithPawns>
bool TChessboard::CanBlackKingAssistItsPromotablePawn() const
{
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y, king = BlackKingSquare();
    if (kr > 2) return false;
    TLiftedByte lifted(*this, king);
    // The pawn's run to the square in front of it: a plain pawn's.
    for (int s = 8; s < 16; ++s) {
        if (m_arBoard[s] != BP) continue;
        const int f = s & 7, z = f;
        if (WithPawns && (BlackPawnAttacks((char)f, 0) || BlackPawnAttacks((char)f, 1))) return true;
        if (KingDistance(king, z) > 2) continue;
        for (int side : {-1, 1}) {
            if ((side < 0 && f == 0) || (side > 0 && f == 7)) continue;
            const int besidePawn = s + side, besideZ = z + side;
            if (king == besidePawn || king == besideZ) return true;
            for (int t : {besidePawn, besideZ})
                if (KingDistance(FileOf(t), RankOf(t), kf, kr) == 1 &&
                    !IsSquareAttackedByWhite_DontUsePositions<true>((char)(t & 7), (char)(t >> 3)))
                    return true;
        }
    }
    return false;
}

char TChessboard::GetPromotableBlackPawnNearBlackKing() const
{
    for (int s = 8; s < 16; ++s)
        if (IsBlackPawnCode(m_arBoard[s]) && KingDistance(s, BlackKingSquare()) <= 2) return (char)s;
    return (char)255;
}

unsigned char TChessboard::BlackKingsDistanceToBlackPawnBeforePromo() const
{
    int best = 8;
    for (int s = 8; s < 16; ++s)
        if (IsBlackPawnCode(m_arBoard[s])) best = std::min(best, KingDistance(s, BlackKingSquare()));
    return (unsigned char)best;
}

bool TChessboard::BlackPawnBeforePromoBeforeWhiteKing() const
{
    const int wf = m_posWhiteKing.x, wr = m_posWhiteKing.y;
    if (wr == 0) return false;
    // The white king too far from the square in front of the pawn: a plain pawn's run.
    for (int s = 8; s < 16; ++s)
        if (m_arBoard[s] == BP && std::abs((s & 7) - wf) < wr) return true;
    return false;
}

bool TChessboard::BlackKingMustLeaveHisAdvancedPawns() const
{
    const int checker = (unsigned char)m_chBlackKingChecker;
    if (checker == NO_SQUARE || m_posBlackKing.y != 2) return false;
    if (checker < 64 && CouldBlackCapture<false, 0, false>((char)(checker & 7), (char)(checker >> 3)))
        return false;
    TLiftedByte lifted(*this, BlackKingSquare());
    bool stays = false;
    for (int dx = -1; dx <= 1 && !stays; ++dx)
        for (int dy = -1; dy <= 0 && !stays; ++dy) {
            const int x = m_posBlackKing.x + dx, y = m_posBlackKing.y + dy;
            if ((!dx && !dy) || !OnBoard(x, y) || (m_arBoard[Sq(x, y)] & BLACK)) continue;
            stays = !IsSquareAttackedByWhite_DontUsePositions<true>((char)x, (char)y);
        }
    return !stays;
}

bool TChessboard::IsBlackKingNearAdvancedBlackPawn() const
{
    if (m_posBlackKing.y > 3) return false;
    const int king = BlackKingSquare();
    for (int s = 8; s < 24; ++s) {
        if (!IsBlackPawnCode(m_arBoard[s])) continue;
        const int d = KingDistance(s, king);
        if (d == 1) return true;
        if (s < 16 && d == 2) {
            const char f = (char)(s & 7), r = (char)(s >> 3);
            if (IsSquareAttackedByBlack<true>(f, r) || !IsSquareAttackedByWhite<true>(f, r)) return true;
        }
    }
    return false;
}

// A pawn held by the no-advance mark advances by its captures and stands by the king as any
// black pawn does.
template <bool Reserved>
bool TChessboard::BlackPawnNearKingAdvancedSince(unsigned short plies) const
{
    static_assert(Reserved, "only the full form exists");
    if (!m_pParent || m_nPliesLeft == plies) return false;
    if (m_nPliesLeft < plies) {
        for (const TChessboard* n = this; n && n->m_pParent && n->m_nPliesLeft < plies; n = n->m_pParent) {
            if (!(n->m_nPliesLeft & 1)) continue;
            const int t = n->m_lastMove.to;
            if (IsBlackPawnCode(n->m_arBoard[t]) && IsBlackPawnCode(m_arBoard[t]) &&
                KingDistance(t, BlackKingSquare()) <= 2)
                return true;
        }
    }
    if (IsWhiteToMove() || m_posBlackKing.y > 1 || m_chBlackKingChecker != NO_SQUARE) return false;
    const int kf = m_posBlackKing.x;
    for (int x : {kf - 1, kf + 1}) {
        if (x < 0 || x > 7) continue;
        if (IsBlackPawnCode(m_arBoard[Sq(x, 1)]) || IsBlackPawnCode(m_arBoard[Sq(x, 2)]))
            if (KingDistance(WhiteKingSquare(), Sq(x, 1)) > 2) return true;
    }
    return false;
}

template signed char TChessboard::IsBlackKingCutOffFromHisMostAdvancedPawns<true, false>(
    const TCustomSetOfSquares<23>&, signed char*) const;
template signed char TChessboard::IsBlackKingCutOffFromHisMostAdvancedPawns<true, true>(
    const TCustomSetOfSquares<23>&, signed char*) const;
template signed char
TChessboard::IsBlackKingSureToBeCutOffFromHisMostAdvancedPawnsIfTakeOffTheOnlyWhiteFigure<true>(
    const TCustomSetOfSquares<23>&, const signed char*);
template bool TChessboard::BlackKingNearItsMostAdvancedPawnWhileWhiteKingFarAway<false, false, false, 0, false>() const;
template bool TChessboard::BlackKingNearItsMostAdvancedPawnWhileWhiteKingFarAway<false, false, false, 6, true>() const;
template bool TChessboard::BlackKingNearItsMostAdvancedPawnWhileWhiteKingFarAway<false, true, false, 0, false>() const;
template bool TChessboard::BlackKingNearItsMostAdvancedPawnWhileWhiteKingFarAway<false, true, true, 0, false>() const;
template bool TChessboard::BlackKingNearItsMostAdvancedPawnWhileWhiteKingFarAway<true, false, false, 0, false>() const;
template bool TChessboard::CanWhiteKingApproachBlackPawn<true>(char, unsigned char) const;
template bool TChessboard::CanWhiteKingApproachBlackPawnAfterAnyBlackResponse<true>(char, unsigned char) const;
template bool TChessboard::CanBlackKingAssistItsPromotablePawn<true>() const;
template bool TChessboard::CanBlackKingAssistItsPromotablePawn<false>() const;
template bool TChessboard::BlackPawnNearKingAdvancedSince<true>(unsigned short) const;
