// Free white pawns: a white pawn Black can no longer stop, and the quick tests of a free pawn
// in time with the plies left.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/threads/thread_info.h"

namespace {

// A white pawn on rank r promotes in time when the moves left reach the eighth rank.
inline bool InTime(const TChessboard& b, int rank)
{
    return b.m_nPliesLeft / 2 + 1 >= 7 - rank;
}

// Whether no black pawn stands in the corridor of the file on ranks from..6. The black pawns
// here and in the way below are pawns of either kind: one held by the no-advance mark stands
// in the white pawn's way and guards its path as a plain one does.
bool CorridorFree(const TChessboard& b, int file, int from)
{
    for (int y = from; y <= 6; ++y)
        for (int x = std::max(0, file - 1); x <= std::min(7, file + 1); ++x)
            if (IsBlackPawnCode(b.m_arBoard[Sq(x, y)])) return false;
    return true;
}

// The way of the white pawn on (f, r): no black piece and no white pawn on its file ahead, no
// black pawn beside it on any rank ahead (white figures on the way do not count).
bool WayAheadOpen(const TChessboard& b, int f, int r)
{
    for (int y = r + 1; y <= 7; ++y) {
        const unsigned char p = b.m_arBoard[Sq(f, y)];
        if ((p & BLACK) || p == WP) return false;
        for (int x : {f - 1, f + 1})
            if (x >= 0 && x <= 7 && IsBlackPawnCode(b.m_arBoard[Sq(x, y)])) return false;
    }
    return true;
}

}  // namespace

bool TChessboard::IsWhitePawnFree(unsigned char file, unsigned char rank) const
{
    const unsigned char* c = m_arPieceCount;
    // Black's figures: all kept blocked, or nothing.
    const int figures = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
    if (figures > 0) {
        const bool tolerated = (m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) && m_pStack &&
                               GetThreadInfo().m_nDLFUCount >= figures;
        if (!tolerated) {
            // Otherwise only a lone bishop that cannot reach the pawn's way leaves it free.
            if (figures != 1 || c[PC_BB] != 1) return false;
            int bishop = 0;
            while (m_arBoard[bishop] != BB) ++bishop;
            if (CanBlackBishopStopWhitePawn((char)bishop, (char)file, (char)rank)) return false;
        }
    }
    // The black king and the pawn's square.
    const int f = file, r = rank;
    const int dK = KingDistance(BlackKingSquare(), Sq(f, 7)), dP = 7 - r;
    if (dK <= dP) {
        if (std::abs(m_posBlackKing.x - f) <= 1) return false;
        TCustomSetOfSquares<64> reach{};
        GetFreeSquaresForBlackKing(reach);
        for (int i = 0; i < reach.Size(); ++i)
            if ((reach[i] & 7) == f) return false;
    }
    return WayAheadOpen(*this, f, r);
}

template <bool Reserved1, bool Reserved2>
bool TChessboard::IsThereFreeWhitePawn() const
{
    static_assert(Reserved1 && Reserved2, "only the pawns-only form exists");
    for (int s = 8; s < 56; ++s)
        if (m_arBoard[s] == WP && CorridorFree(*this, s & 7, (s >> 3) + 1) && InTime(*this, s >> 3))
            return true;
    return false;
}

template <bool Reserved1, bool Reserved2>
bool TChessboard::IsThereFreeWhitePawnIfTakeOff(char square) const
{
    static_assert(Reserved1 && !Reserved2, "only the basic form exists");
    TChessboard& node = const_cast<TChessboard&>(*this);
    const unsigned char code = m_arBoard[(unsigned char)square];
    if (code) node.TakePieceOff(square, code);
    bool found = false;
    for (int s = 8; s < 56 && !found && m_arPieceCount[PC_WP]; ++s)
        found = m_arBoard[s] == WP && IsWhitePawnFree((unsigned char)(s & 7), (unsigned char)(s >> 3)) &&
                InTime(*this, s >> 3);
    if (code) node.RestorePiece(square, code);
    return found;
}

bool TChessboard::IsWhitePawnFree(unsigned char, unsigned char referenceRank, unsigned char file,
                                  unsigned char rank) const
{
    const unsigned char* c = m_arPieceCount;
    const int f = file, r = rank;
    // Black's figures, without any allowance for listed blocked figures.
    if (c[PC_BQ] + c[PC_BR] + c[PC_BB]) {
        if (c[PC_BQ] || c[PC_BR] || c[PC_BN] || c[PC_BB] != 1) return false;
        int bishop = 0;
        while (m_arBoard[bishop] != BB) ++bishop;
        if (CanBlackBishopStopWhitePawn((char)bishop, (char)f, (char)r)) return false;
    } else if (c[PC_BN]) {
        if (r >= 7 || m_arBoard[Sq(f, r + 1)]) return false;
        for (int s = 0; s < 64; ++s)
            if (m_arBoard[s] == BN &&
                CanBlackKnightPreventPromotion<false>((char)s, (char)f, (char)r, (char)f, (char)(r + 1), -1))
                return false;
    }
    // The black king against the pawn counted from the reference rank.
    const int q = referenceRank;
    const int h = r - q > 1 ? q + 1 : q;
    const int dP = std::abs(h - 7);
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    const int dK = KingDistance(BlackKingSquare(), Sq(f, 7));
    const bool diagonal = std::abs(kf - f) == std::abs(kr - 7);
    if (!diagonal && dK <= dP) {
        if (!c[PC_WQ] && (std::abs(kf - f) <= 2 || !c[PC_WR])) return false;
    } else if (diagonal && dK <= dP) {
        int sum = 0;
        const int sx = Sgn(f - kf);
        for (int x = kf + sx, y = kr + 1; y < 7 && x != f; x += sx, ++y) sum += (m_arBoard[Sq(x, y)] & BLACK) != 0;
        if (dK + sum < dP) return false;
        if (sum == 1 && dK + sum == dP) {
            int pawn = -1;
            for (int x = kf + sx, y = kr + 1; y <= 6 && OnBoard(x, y); x += sx, ++y)
                if (IsBlackPawnCode(m_arBoard[Sq(x, y)])) {
                    pawn = Sq(x, y);
                    break;
                }
            // The pawn on the king's way steps out of it only by a push: a pawn held by the
            // no-advance mark stays, as a pawn with a black piece below it does.
            if (pawn >= 0 && m_arBoard[pawn] == BP && !(m_arBoard[pawn - 8] & BLACK)) {
                const int pf = pawn & 7, pr = pawn >> 3;
                if (pr != 5 || !WhitePawnAttacks((char)pf, (char)(pr - 1))) return false;
                if (!IsBlackPawnCode(m_arBoard[Sq(pf, 6)]) && !IsSquareAttackedByWhite<true>((char)pf, (char)pr))
                    return false;
            }
        }
    }
    return WayAheadOpen(*this, f, r);
}

namespace {

// A white pawn that is free and promotes in time.
bool AnyFreePawnInTime(const TChessboard& b)
{
    for (int s = 8; s < 56; ++s)
        if (b.m_arBoard[s] == WP && b.IsWhitePawnFree((unsigned char)(s & 7), (unsigned char)(s >> 3)) &&
            InTime(b, s >> 3))
            return true;
    return false;
}

}  // namespace

template <bool Reserved1, bool Reserved2, bool Reserved3, bool Reserved4, bool Reserved5>
bool TChessboard::IsThereFreeWhitePawnAfterAnyBlackMove() const
{
    static_assert(Reserved1 && !Reserved2 && Reserved3 && Reserved4 && Reserved5,
                  "only the form with the cutting rook moves exists");
    TMove moves[kSideMoves];
    const int n = BlackMovesForReplies(*this, moves);
    const bool checked = m_chBlackKingChecker != NO_SQUARE;
    if (!n) return checked;
    // White's previous move took a black pawn: its square and whether it did.
    const bool tookPawn = m_pParent && !m_lastMove.IsNull() && IsBlackPawnCode(m_pParent->m_arBoard[m_lastMove.to]);
    int examined = 0;
    for (int i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove move = moves[i];
        const signed char made = child->MakeBlackMove<0, false, false>(move, false);
        if (!made) continue;
        if (made < 0 || IsWhiteFigureCode(m_arBoard[moves[i].to])) return false;
        ++examined;
        // A black figure left en prise.
        if (IsBlackFigureCode(child->m_arBoard[moves[i].to]) && child->IsEnPrise<1>()) continue;
        if (AnyFreePawnInTime(*child)) continue;
        // A rook or queen that cuts the black king off from the file of the pawn below.
        const int t = moves[i].to;
        int below = -1;
        for (int y = (t >> 3) - 1; y >= 0; --y)
            if (m_arBoard[Sq(t & 7, y)]) {
                below = Sq(t & 7, y);
                break;
            }
        if (child->m_nPliesLeft < 3 || !tookPawn || below < 0 || m_arBoard[below] != WP ||
            std::abs((m_lastMove.to & 7) - m_posBlackKing.x) < 2)
            return false;
        // Room for every move: the list holds each cutting move of every white queen and rook.
        TMove cuts[kSideMoves];
        // Cut off from the file of White's previous target, the file the distance test above
        // measured.
        const unsigned char k =
            child->FindMoves4WhiteThatCutOffBlackKingFromVLine<true>((unsigned char)(m_lastMove.to & 7), cuts);
        for (int j = 0; j < k; ++j) {
            TChessboard& node = *child;
            const unsigned char mover = node.m_arBoard[cuts[j].from], taken = node.m_arBoard[cuts[j].to];
            if (taken) node.TakePieceOff((char)cuts[j].to, taken);
            node.TakePieceOff((char)cuts[j].from, mover);
            node.RestorePiece((char)cuts[j].to, mover);
            const bool free = node.IsWhitePawnFree((unsigned char)(below & 7), (unsigned char)(below >> 3));
            node.TakePieceOff((char)cuts[j].to, mover);
            node.RestorePiece((char)cuts[j].from, mover);
            if (taken) node.RestorePiece((char)cuts[j].to, taken);
            if (free) return true;
        }
    }
    return examined ? true : checked;
}

template <bool OnlyMovesToSquare>
bool TChessboard::WillWhiteHaveFreePawn(char square) const
{
    TMove moves[kSideMoves];
    const int n = BlackMovesForReplies(*this, moves);
    // Every reply asked about must leave White a pawn that promotes surely or runs free in time.
    const auto noFreePawn = [](TChessboard& child, int) {
        return !child.m_arPieceCount[PC_WP] ||
               (!child.IsWhitePromotionSure_Internal<false>() && !AnyFreePawnInTime(child));
    };
    const auto asked = [&](int i) {
        return !OnlyMovesToSquare || moves[i].to == (unsigned char)square;
    };
    return SweepBlackReplies(*this, moves, n, noFreePawn, asked) == TReplySweep::Exhausted;
}

template <bool Reserved>
bool TChessboard::WhiteHaveFreePawnAfterWhiteCaptureOn(char square) const
{
    static_assert(Reserved, "only the plain form exists");
    const int s = (unsigned char)square;
    // Take it for real when a pawn takes or a king's line runs through the square.
    if (WhitePawnAttacks((char)(s & 7), (char)(s >> 3)) || AnyKingUnderCheckIfTakeOff((signed char)s)) {
        TMove moves[64];
        const unsigned char n = FindMoves4WhiteOn<true, false>((signed char)s, moves);
        return AnyWhiteMovePicked(*this, moves, n, [](TChessboard& child, int) {
            return child.WillWhiteHaveFreePawn<false>(-1);
        });
    }
    // Otherwise the piece is only taken off; a check it gave ends with it (the refresh puts
    // the king out of a check by the emptied square).
    TTakenOffWithChecks off(*this, s);
    return IsWhitePromotionSure_Internal<false>() || AnyFreePawnInTime(*this);
}

bool TChessboard::IsThereEquallyAdvancedFreeWhitePawnFurtherFromBlackKing(char pawn) const
{
    if (m_arPieceCount[PC_WP] == 1) return false;
    const int p = (unsigned char)pawn, f = p & 7, r = p >> 3;
    const int king = BlackKingSquare();
    const int mine = KingDistance(king, Sq(f, 7));
    for (int g = 0; g < 8; ++g)
        if (g != f && m_arBoard[Sq(g, r)] == WP && KingDistance(king, Sq(g, 7)) > mine &&
            IsWhitePawnFree((unsigned char)g, (unsigned char)r))
            return true;
    return false;
}

bool TChessboard::IsFreeBlackPawnNearerPromoThanWhitePawns(char pawn) const
{
    const int T = 7 - ((unsigned char)pawn >> 3);
    const unsigned char* c = m_arPieceCount;
    for (int s = T * 8; s < 56; ++s) {
        if (m_arBoard[s] != WP || !IsWhitePawnFree((unsigned char)(s & 7), (unsigned char)(s >> 3))) continue;
        if ((s >> 3) > T) return false;
        // Its next move, a capture before the push.
        const int f = s & 7;
        int to = -1;
        if (f > 0 && (m_arBoard[s + 7] & BLACK)) to = s + 7;
        else if (f < 7 && (m_arBoard[s + 9] & BLACK)) to = s + 9;
        else if (!m_arBoard[s + 8]) to = s + 8;
        if (to >= 0 && CanPawnGoToPromoAndPreventPromo((char)s, (char)to)) return false;
        if (c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] && CanWhiteFiguresStopBlackPawn<false>(pawn)) return false;
    }
    return true;
}

template bool TChessboard::IsThereFreeWhitePawnAfterAnyBlackMove<true, false, true, true, true>() const;
template bool TChessboard::WillWhiteHaveFreePawn<true>(char) const;
template bool TChessboard::WillWhiteHaveFreePawn<false>(char) const;
template bool TChessboard::WhiteHaveFreePawnAfterWhiteCaptureOn<true>(char) const;
template bool TChessboard::IsThereFreeWhitePawn<true, true>() const;
template bool TChessboard::IsThereFreeWhitePawnIfTakeOff<true, false>(char) const;
