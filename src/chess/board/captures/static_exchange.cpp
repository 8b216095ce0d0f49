// Static exchange on a square and White's expected loss after a white move: the move
// orderings rank White's moves by what they put at risk.
#include "chess/board/captures/exchange.h"

#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/threads/thread_info.h"

int TExchange::PickCheapest(const unsigned char* list, int count) const
{
    int best = -1;
    for (int i = 0; i < count; ++i) {
        if (list[i] >= TB::ATTACKER_PINNED) continue;
        if (best < 0 || ValueOf(m_pBoard[list[i]]) < ValueOf(m_pBoard[list[best]])) best = i;
    }
    return best;
}

void TExchange::RemoveEntry(unsigned char* list, uint8_t& count, int i)
{
    if (i + 1 < count) list[i + 1] &= (unsigned char)~TB::ATTACKER_BATTERY;
    for (int j = i + 1; j < count; ++j) list[j - 1] = list[j];
    --count;
}

uint8_t TExchange::GetExchangeResult_WhiteMoves(uint8_t value)
{
    const int v = value;
    // Nobody to take, or nobody to take back.
    if (m_nWhiteAttackers == 0) return 0;
    if (m_nBlackAttackers == 0) return value;
    // White's capturer; the king may not take a defended piece.
    const int w = PickCheapest(m_arWhiteAttackers, m_nWhiteAttackers);
    if (w < 0 || ValueOf(m_pBoard[m_arWhiteAttackers[w]]) == 10) return 0;
    const int wValue = ValueOf(m_pBoard[m_arWhiteAttackers[w]]);
    RemoveEntry(m_arWhiteAttackers, m_nWhiteAttackers, w);
    // White's last capturer is taken back whatever Black's entries are.
    if (m_nWhiteAttackers == 0) return (uint8_t)(v > wValue ? v - wValue : 0);
    // Black's recapturer; the king may not take back while White has more.
    const int b = PickCheapest(m_arBlackAttackers, m_nBlackAttackers);
    if (b < 0 || ValueOf(m_pBoard[m_arBlackAttackers[b]]) == 10) return value;
    const int bValue = ValueOf(m_pBoard[m_arBlackAttackers[b]]);
    RemoveEntry(m_arBlackAttackers, m_nBlackAttackers, b);
    // Black's gain is what it wins back less what White then wins in turn.
    const int further = GetExchangeResult_WhiteMoves((uint8_t)bValue);
    const int blackGain = wValue > further ? wValue - further : 0;
    return (uint8_t)(v > blackGain ? v - blackGain : 0);
}

namespace {

void SetEnPriseSquare(const TChessboard& b, unsigned char square)
{
    if (b.m_pStack) b.GetThreadInfo().m_cLastEnPriseSquare = square;
}

// A black knight a jump away from the square that is free to take on it.
bool UnpinnedBlackKnightAttacks(const TChessboard& b, int square)
{
    if (!b.m_arPieceCount[TB::PC_BN]) return false;
    const int f = square & 7, r = square >> 3;
    for (int i = 0; i < 8; ++i) {
        const int nf = f + g_arKnightDiffsX[i], nr = r + g_arKnightDiffsY[i];
        if (!OnBoard(nf, nr) || b.m_arBoard[Sq(nf, nr)] != BN) continue;
        if (!b.IsBlackFigureAbsolutelyPinned((char)nf, (char)nr)) return true;
    }
    return false;
}

template <TB::EInclKing InclKing, TB::EInclPinned InclPinned, TB::EOneIsEnough OneIsEnough,
          TB::EInclBatteries InclBatteries>
int BlackList(const TChessboard& b, int square, unsigned char* out)
{
    return b.IsSquareAttackedByBlack3<InclKing, InclPinned, OneIsEnough, InclBatteries>(
        (char)(square & 7), (char)(square >> 3), out);
}
template <TB::EInclKing InclKing, TB::EInclPinned InclPinned, TB::EOneIsEnough OneIsEnough,
          TB::EInclBatteries InclBatteries>
int WhiteList(const TChessboard& b, int square, unsigned char* out)
{
    return b.IsSquareAttackedByWhite3<InclKing, InclPinned, OneIsEnough, InclBatteries>(
        (char)(square & 7), (char)(square >> 3), out);
}

}  // namespace

uint8_t TChessboard::IsWhiteEnPrise(bool evenExchangeIsLoss) const
{
    const int to = m_lastMove.to, f = to & 7, r = to >> 3;
    const unsigned char piece = m_arBoard[to];
    // Settling a loss x: White's queen or rook lost elsewhere counts when it is worth more.
    auto settle = [&](int x) -> uint8_t {
        const uint8_t elsewhere = DoesWhiteMoveLeaveUndefended();
        if ((signed char)elsewhere > (signed char)x) return elsewhere;
        SetEnPriseSquare(*this, NO_SQUARE);
        return (uint8_t)x;
    };
    // A double check leaves Black no time to take anything.
    SetEnPriseSquare(*this, NO_SQUARE);
    if (m_chBlackKingChecker == 64) return 0;
    // A discovered check: only the black king can take the moved piece.
    if (m_chBlackKingChecker != NO_SQUARE && m_chBlackKingChecker != to) {
        if (KingDistance(m_posBlackKing, to) != 1 ||
            IsSquareAttackedByWhite<true>((char)f, (char)r))
            return 0;
        const unsigned char type = piece & PT_MASK;
        const unsigned char* c = m_arPieceCount;
        const bool noHeavy = !c[PC_WQ] && !c[PC_BQ] && !c[PC_WR] && !c[PC_BR];
        if ((type == PT_KNIGHT || type == PT_BISHOP) && noHeavy) return 3;
        return s_arFigureStrength[type];
    }
    const unsigned char* c = m_arPieceCount;
    const bool promoted = (m_lastMove.promotion & PT_MASK) != 0;
    bool heavy = piece == WQ && !promoted;
    // A promotion while both sides have little left: the new figure must be defended.
    if (promoted) {
        const int whiteCount = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN];
        const int blackCount = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
        if ((whiteCount <= 1 && !c[PC_WP]) || blackCount != 1) {
            heavy = true;
        } else {
            unsigned char black[TExchange::LIST_ROOM], white[TExchange::LIST_ROOM];
            const int n = BlackList<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                *this, to, black);
            if (n == 0) return DoesWhiteMoveLeaveUndefended();
            const int m =
                n == 1 ? WhiteList<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(*this, to,
                                                                                       white)
                       : WhiteList<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                             *this, to, white);
            return m ? DoesWhiteMoveLeaveUndefended() : 9;
        }
    }
    // A queen (or a promoted figure judged like one).
    if (heavy) {
        if (BlackPawnAttacks((char)f, (char)r)) return 9;
        if (UnpinnedBlackKnightAttacks(*this, to)) return 9;
        if (BlackBishopAttacks<true>((char)f, (char)r)) return 9;
        if (BlackRookAttacks<true>((char)f, (char)r)) {
            if (!IsSquareAttackedByWhite<true>((char)f, (char)r)) return 9;
            return settle(4);
        }
        if (BlackQueenAttacks<true>((char)f, (char)r)) {
            unsigned char white[TExchange::LIST_ROOM], black[TExchange::LIST_ROOM];
            if (!WhiteList<INCL_KING, INCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(*this, to, white))
                return 9;
            const int n = BlackList<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                *this, to, black);
            if (n >= 2 && m_arBoard[white[0] & ATTACKER_SQUARE] == WQ) return 9;
        }
        if (KingDistance(m_posBlackKing, to) <= 1 &&
            !IsSquareAttackedByWhite<true>((char)f, (char)r))
            return 9;
        return 0;
    }
    // A pawn: outnumbered, or taken en passant after its double step.
    if (piece == WP) {
        unsigned char black[TExchange::LIST_ROOM], white[TExchange::LIST_ROOM];
        const int n =
            BlackList<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(*this, to, black);
        const int m =
            n ? WhiteList<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(*this, to, white)
              : 0;
        if (n > 0 && m == 0) return settle(1);
        if (m == 1 && n >= 2) {
            TExchange x{m_arBoard, {}, 0, {}, 0};
            const int cheapest = x.PickCheapest(black, n);
            if (cheapest >= 0 && IsBlackPawnCode(m_arBoard[black[cheapest]])) return settle(1);
        }
        if (to - m_lastMove.from == 16) {
            const int pass = to - 8;
            for (int side = -1; side <= 1; side += 2) {
                const int nf = f + side;
                if (!OnBoard(nf, r) || !IsBlackPawnCode(m_arBoard[Sq(nf, r)])) continue;
                if (BlackPinnedFor(*this, Sq(nf, r), pass)) continue;
                if (!IsSquareAttackedByWhite<true>((char)f, (char)(r - 1))) return settle(1);
            }
        }
        return DoesWhiteMoveLeaveUndefended();
    }
    // A rook: cheap attackers win it outright, else it must be defended.
    if (piece == WR) {
        if (BlackPawnAttacks((char)f, (char)r)) return settle(5);
        if (UnpinnedBlackKnightAttacks(*this, to) || BlackBishopAttacks<true>((char)f, (char)r))
            return settle(2);
        unsigned char black[TExchange::LIST_ROOM];
        const int n =
            BlackList<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(*this, to, black);
        if (n == 0) return DoesWhiteMoveLeaveUndefended();
        bool defended;
        if (n == 1) {
            // A white piece behind the lone attacker on its line defends after the capture.
            TLiftedByte lifted(*this, black[0] & ATTACKER_SQUARE);
            defended = IsSquareAttackedByWhite_DontUsePositions<true>((char)f, (char)r);
        } else {
            defended = IsSquareAttackedByWhite<true>((char)f, (char)r);
        }
        if (defended) return DoesWhiteMoveLeaveUndefended();
        return settle(5 - DoesBlackCaptureLeaveUndefended((signed char)f, (signed char)r));
    }
    // A knight, bishop or king: the exchange on its square.
    if (BlackPawnAttacks((char)f, (char)r)) return settle(3);
    TExchange x{m_arBoard, {}, 0, {}, 0};
    x.m_nBlackAttackers = (uint8_t)BlackList<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
        *this, to, x.m_arBlackAttackers);
    if (x.m_nBlackAttackers == 0) return DoesWhiteMoveLeaveUndefended();
    x.m_nWhiteAttackers = (uint8_t)WhiteList<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
        *this, to, x.m_arWhiteAttackers);
    if (x.m_nWhiteAttackers == 0) return settle(3);
    const int v = ValueOf(piece);
    const int first = x.PickCheapest(x.m_arBlackAttackers, x.m_nBlackAttackers);
    if (first < 0 || m_arBoard[x.m_arBlackAttackers[first]] == BK) return settle(0);
    const int firstValue = ValueOf(m_arBoard[x.m_arBlackAttackers[first]]);
    TExchange::RemoveEntry(x.m_arBlackAttackers, x.m_nBlackAttackers, first);
    const int g = x.GetExchangeResult_WhiteMoves((uint8_t)firstValue);
    int loss = v > g ? v - g : 0;
    if (v == g && evenExchangeIsLoss) loss = v - 1;
    return settle(loss);
}

uint8_t TChessboard::DoesWhiteMoveLeaveUndefended() const
{
    // White's only queen, else (no queen) White's only rook.
    unsigned char code, value;
    if (m_arPieceCount[PC_WQ] == 1) {
        code = WQ;
        value = 9;
    } else if (m_arPieceCount[PC_WQ] == 0 && m_arPieceCount[PC_WR] == 1) {
        code = WR;
        value = 5;
    } else {
        return 0;
    }
    // Its square.
    unsigned char squares[2];
    if (!WhiteSquaresOf(*this, code, squares)) return 0;
    const int s = squares[0], f = s & 7, r = s >> 3;
    // It made the move, or Black must first answer a check by another piece.
    if (s == m_lastMove.to) return 0;
    if (m_chBlackKingChecker != NO_SQUARE && m_chBlackKingChecker != s) return 0;
    // A pawn wins it; anything else only when White does not defend it.
    bool lost = BlackPawnAttacks((char)f, (char)r);
    if (!lost) {
        unsigned char black[TExchange::LIST_ROOM];
        lost = BlackList<INCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(*this, s, black) &&
               !IsSquareAttackedByWhite<true>((char)f, (char)r);
    }
    if (!lost) return 0;
    SetEnPriseSquare(*this, (unsigned char)s);
    return value;
}

uint8_t TChessboard::DoesBlackCaptureLeaveUndefended(signed char file, signed char rank) const
{
    const int s = Sq(file, rank);
    // An edge square that only the black king can take on.
    if (g_arDistFromEdge64[s] != 0 || KingDistance(m_posBlackKing, s) > 1 ||
        IsSquareAttackedByBlack<false>(file, rank))
        return 0;
    // The king's capture on a copy.
    TChessboard local;
    TChessboard* child = MakeChildCopy(local);
    TMove capture{BlackKingSquare(), (unsigned char)s, 0, 0};
    // A refused capture, or one that reaches a sure defence, leaves White nothing to win back.
    if (child->MakeBlackMove<0, false, false>(capture, false) != 1) return 0;
    // What the king's step to the edge left behind.
    return child->DoesBlackMoveLeaveUndefended();
}

uint8_t TChessboard::DoesBlackMoveLeaveUndefended() const
{
    const int to = m_lastMove.to, from = m_lastMove.from;
    // A king step from an inner square to the edge.
    if (m_arBoard[to] != BK || g_arDistFromEdge64[to] != 0 || g_arDistFromEdge64[from] == 0)
        return 0;
    // The black figures that stood around the king's old square.
    TCustomSetOfSquares<23> around;
    GetBlackFiguresInNeighborhood<0, false, false>((char)(from & 7), (char)(from >> 3), around);
    // Those now out of the king's reach, attacked and defended by nobody else.
    int best = 0;
    for (int i = 0; i < around.Size(); ++i) {
        const int s = around[i];
        if (KingDistance(to, s) < 2) continue;
        if (!IsSquareAttackedByWhite<true>((char)(s & 7), (char)(s >> 3))) continue;
        if (IsSquareAttackedByBlack<false>((char)(s & 7), (char)(s >> 3))) continue;
        if (ValueOf(m_arBoard[s]) > best) best = ValueOf(m_arBoard[s]);
    }
    return (uint8_t)best;
}
