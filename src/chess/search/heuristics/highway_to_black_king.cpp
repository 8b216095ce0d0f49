// The white king's highway to the black king: in a position where Black is nearly blocked,
// the white king walks along a shortest path of safe squares to the black king while White's
// other pieces keep Black tied up. Whether the highway applies (also after a chain of forcing
// moves that leave Black a single defence) and the king's next square on it.
#include "chess/board/core/chessboard.h"
#include "chess/board/core/square_geometry.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/thread_info.h"

namespace {

using B = TChessboard;

// The black moves after which a black piece would attack the square, without the black
// king's moves next to the square (the king cannot step beside the white king there).
unsigned char BlackAttacksOnKingSquare(const TChessboard& n, int sq, TMove* moves)
{
    const unsigned char count =
        n.CanBlackAttack<B::FILL_MOVES, 2, true, true, false>((char)FileOf(sq), (char)RankOf(sq), moves, -1);
    const unsigned char king = n.BlackKingSquare();
    unsigned char kept = 0;
    for (unsigned char i = 0; i < count; ++i)
        if (moves[i].from != king || KingDistance(moves[i].to, sq) > 1) moves[kept++] = moves[i];
    return kept;
}

}  // namespace

bool TChessboard::IsItPromotionSquareThatRequiresWhiteSupport(char square) const
{
    if (square < 56 || square > 63 || m_arBoard[(int)square] || m_arBoard[square - 8] != WP) return false;
    const char f = (char)FileOf(square), r = (char)RankOf(square);
    unsigned char attackers[16];
    bool guarded;
    {
        TLiftedByte lifted(*this, square - 8);
        guarded = IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(f, r, attackers) != 0;
        if (guarded) return false;
        return IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(f, r, attackers) == 1;
    }
}

template <unsigned char Variant>
signed char TChessboard::GetNextSquareForWhiteKingInHighwayToBlack() const
{
    static_assert(Variant <= 2, "variants 0, 1 and 2");
    if constexpr (Variant == 2) {
        const signed char first = GetNextSquareForWhiteKingInHighwayToBlack<1>();
        if (first >= 0) return first;
    }
    const TThreadInfo& info = GetThreadInfo();
    const int wk = WhiteKingSquare(), bk = BlackKingSquare();
    signed char map[64];
    TMove moves[256];
    for (int s = 0; s < 64; ++s) {
        const unsigned char piece = m_arBoard[s];
        if ((piece & WHITE) && s != wk) map[s] = 0;
        else if (s == bk) map[s] = 1;
        else if (info.m_setHighwayExcludedSquares.Contains((unsigned char)s)) map[s] = 0;
        else if (!IsSquareAttackedByBlack<false>((char)FileOf(s), (char)RankOf(s))) map[s] = 1;
        else map[s] = IsItPromotionSquareThatRequiresWhiteSupport((char)s) ? 1 : 0;
        if constexpr (Variant >= 1) {
            if (map[s] && s != bk) {
                const unsigned char n = BlackAttacksOnKingSquare(*this, s, moves);
                if (n && !(Variant == 2 && AreAllMovesByPieceThatPreventsWhitePromotion<true>(moves, n))) map[s] = 0;
            }
        }
    }
    signed char path[64];
    const int length = (unsigned char)FindSeaSnakeShortestPathToTarget<false>(
        (unsigned char)FileOf(wk), (unsigned char)RankOf(wk), (unsigned char)FileOf(bk), (unsigned char)RankOf(bk), map,
        path, 0, nullptr, (signed char)-1);
    if (length < 2 || length == 255) return -1;
    return path[1];
}

template signed char TChessboard::GetNextSquareForWhiteKingInHighwayToBlack<0>() const;
template signed char TChessboard::GetNextSquareForWhiteKingInHighwayToBlack<1>() const;
template signed char TChessboard::GetNextSquareForWhiteKingInHighwayToBlack<2>() const;

bool TChessboard::ShouldUseHighwayToBlackKing(bool dlfuVariant) const
{
    const TThreadInfo& info = GetThreadInfo();
    const unsigned char* c = m_arPieceCount;
    // The cheap tests first.
    if (m_nPliesLeft < 10 || !(c[PC_BQ] + c[PC_BR])) return false;
    const bool dlfu = (m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) != 0;
    if (dlfuVariant && !dlfu) return false;
    if (m_chWhiteKingChecker != NO_SQUARE) return false;
    const int wk = WhiteKingSquare(), bk = BlackKingSquare();
    if (KingDistance(wk, bk) < 4) return false;
    if (!AnyFreeAround<true, true>((unsigned char)FileOf(bk), (unsigned char)RankOf(bk))) return false;
    TMove checks[256];
    if (!CanWhiteSafelyCheck<false, true, false, (char)-1, false, false, false>(255, checks)) return false;
    if (dlfu) {
        if (!info.m_nDLFUCount) return false;
        bool mobile = false;
        for (unsigned char i = 0; i < info.m_nDLFUCount && i < 8 && !mobile; ++i) {
            const unsigned char sq = m_arDLFUSquares[i];
            if (sq >= 128) continue;
            mobile = (m_arBoard[sq] & BLACK) && m_arBoard[sq] != BK &&
                     CanBlackFigureMove<false, false, false>((char)FileOf(sq), (char)RankOf(sq));
        }
        if (!mobile) return false;
    }
    // White may have at most two free figures.
    int blocked = 0;
    for (int s = 0; s < 64; ++s) {
        const unsigned char piece = m_arBoard[s];
        if ((piece == WN && IsWhiteKnightBlocked<false>((char)s)) || (piece == WR && IsWhiteRookBlocked<false>((char)s)) ||
            (piece == WB && IsWhiteBishopBlocked<false>((char)s)))
            ++blocked;
    }
    if (!blocked && AnyWhiteFiguresBlockingPromotionOfBlackPawns<true>()) blocked = 1;
    if ((unsigned char)(c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] - blocked) > 2) return false;
    if (HowManyBlackFiguresCanMoveWithoutImmediatemateMateAndEnPrise<true, 2, false, false>() > 1) return false;
    if (GetNextSquareForWhiteKingInHighwayToBlack<0>() < 0) return false;
    {
        TChessboard& self = const_cast<TChessboard&>(*this);
        --self.m_nPliesLeft;
        const bool blackChecks = CanBlackCheck();
        ++self.m_nPliesLeft;
        if (blackChecks) return false;
    }
    return !CanBlackPawnAdjacentToBlackKingMoveWithoutImmediateMate<0>();
}

bool TChessboard::ShouldUseHighwayToBlackKingAfterForcedMove(unsigned char depth) const
{
    if (m_nPliesLeft < 4) return false;
    TMove moves[256];
    unsigned char count = 0;
    if (depth > 1) {
        count = AppendMovesThatThreatMateOrCheck<0, false, false, 0, false, 0>(0, moves, 255);
    } else {
        TMove* end = moves;
        for (unsigned char sq = 0; sq < 64 && end - moves < 200; ++sq)
            if (m_arBoard[sq] & WHITE) end = FindMovesThatCheck<true>(end, sq);
        count = (unsigned char)(end - moves);
    }
    for (unsigned char i = 0; i < count; ++i) {
        TChessboard local;
        TChessboard* child = mate_search::WhiteMoveOnCopy(*this, moves[i], local);
        if (!child) continue;
        TMove defence{0, 0, 0, 0};
        const unsigned char single = depth > 1 ? child->IsSingleDefence<0, 1, false>(defence, -1)
                                               : child->IsSingleDefence<0, 0, false>(defence, -1);
        if (single != 1) continue;
        TChessboard local2;
        TChessboard* after = child->MakeChildCopy(local2);
        defence.promotion &= 0x1F;
        if (after->MakeBlackMove<0, false, false>(defence, false) <= 0) continue;
        if (after->ShouldUseHighwayToBlackKing(true)) return true;
        if (depth && after->ShouldUseHighwayToBlackKingAfterForcedMove((unsigned char)(depth - 1))) return true;
    }
    return false;
}

void TChessboard::FillSquaresExcludedFromPathInHighwayToBlackKing() {}
