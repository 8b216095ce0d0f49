// Black promotions judged on the node a black move produced: whether the move enabled a pawn
// on the second rank to promote, whether a check lets it promote with the tempo, whether a
// promotion just made throws the new piece away, and whether a black figure was born from a
// promotion during the search.
#include "chess/board/core/chessboard.h"

#include <cstdlib>
#include <optional>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"

namespace {

constexpr unsigned char kQueenPromotion = 12;

inline TMove MoveOf(int from, int to, unsigned char promotion = 0)
{
    return TMove{(unsigned char)from, (unsigned char)to, promotion, 0};
}

// A move onto the first or last rank by a pawn promotes to a queen.
inline unsigned char PromotionFor(unsigned char piece, int to)
{
    const int rank = to >> 3;
    return (piece & PT_MASK) == PT_PAWN && (rank == 0 || rank == 7) ? kQueenPromotion : 0;
}

inline bool BlackAttacksWithKing(const TChessboard& b, int sq)
{
    return b.IsSquareAttackedByBlack<true>((char)(sq & 7), (char)(sq >> 3));
}

}  // namespace

char TChessboard::DoesItEnableBlackPromotion(char pawn) const
{
    const int s = (unsigned char)pawn, f = s & 7, e = s - 8;
    const TChessboard* parent = m_pParent;
    if (m_arBoard[e]) return 0;
    if (m_lastMove.to == s) return 0;
    if (!parent) return 0;
    // White in check by one piece: a capture of the checker that still covers the square.
    if (m_chWhiteKingChecker < 64 && m_lastMove.from != e) {
        // The captures are played in the node-stack slot below this node; what the slot held
        // comes back when the tries end, also when a stop unwinds through them.
        std::optional<TSavedNode> slot;
        if (m_pStack) slot.emplace(m_pStack->m_pBoards[m_nPliesLeft]);
        unsigned char capturers[16];
        const unsigned char n = CanWhiteCapture<false>((char)(m_chWhiteKingChecker & 7),
                                                       (char)(m_chWhiteKingChecker >> 3), capturers);
        for (int i = 0; i < n; ++i) {
            const int from = capturers[i] & 0x3F;
            TChessboard local;
            TChessboard* child = MakeChildCopy(local);
            TMove capture = MoveOf(from, m_chWhiteKingChecker, PromotionFor(m_arBoard[from], m_chWhiteKingChecker));
            if (!child->MakeWhiteMove<0, false, false>(capture)) continue;
            bool covers;
            {
                TTakenOffWithChecks off(*child, s);
                covers = child->CouldWhiteCapture((char)f, 0);
            }
            if (covers) return 0;
        }
    }
    // Before Black's move White covered the promotion square. The pawn is taken off with the
    // check states brought up to date here and below: a line its leaving opens onto a king
    // decides which captures count. Whether Black was in check is the position's own state.
    {
        const bool blackWasChecked = parent->m_chBlackKingChecker != NO_SQUARE;
        TTakenOffWithChecks off(*parent, s);
        if (!blackWasChecked) {
            if (!parent->CouldWhiteCapture((char)f, 0)) return 0;
        } else {
            unsigned char list[32];
            if (!parent->IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                    (char)f, 0, list)) {
                if (KingDistance(parent->WhiteKingSquare(), e) != 1) return 0;
                if (BlackAttacksWithKing(*parent, e)) return 0;
            }
        }
        // Black could already take on the promotion square.
        if (parent->CouldBlackCapture<false, 0, false>((char)f, 0)) return 0;
    }
    bool blackRetakes;
    {
        TTakenOffWithChecks off(*this, s);
        blackRetakes = CouldBlackCapture<false, 0, false>((char)f, 0);
    }
    const bool whiteTakesPawn = CouldWhiteCapture((char)f, 1);
    if (whiteTakesPawn && !blackRetakes) return 0;
    if (CanWhiteCaptureSafely<false>((char)f, 1)) return 0;
    if (CouldWhiteCapture((char)f, 0) && !CouldBlackCapture<false, 0, false>((char)f, 0)) return 0;
    if (whiteTakesPawn) return 1;
    {
        TTakenOffWithChecks off(*this, s);
        if (CouldWhiteCapture((char)f, 0)) return 1;
    }
    if (m_chWhiteKingChecker != NO_SQUARE) return 2;
    if (WillBlackMoveBeDiscoveredCheck<false>(MoveOf(s, e, kQueenPromotion))) return 2;
    TTakenOff off(*this, s);
    return CanWhiteSafelyAttack<true>((char)f, 0) ? 1 : 2;
}

// The promotion the move enabled is the push onto the empty square in front: a plain pawn's
// move, for a pawn held by the no-advance mark never steps straight on.
unsigned short TChessboard::DoesItEnableBlackPromotion() const
{
    char best = 0;
    int square = 255;
    for (int s = 8; s < 16; ++s) {
        if (m_arBoard[s] != BP) continue;
        const char code = DoesItEnableBlackPromotion((char)s);
        if (code > best) {
            best = code;
            square = s;
        }
    }
    return (unsigned short)((unsigned char)best | (square << 8));
}

bool TChessboard::CanThisMoveEnableBlackPromotionWithTempo(char pawn) const
{
    const int s = (unsigned char)pawn;
    if (m_chWhiteKingChecker == NO_SQUARE || s == 255 || s > 15) return false;
    const int f = s & 7;
    // The promotion target: the square in front, or a white piece the pawn takes. A pawn held
    // by the no-advance mark never steps straight on, so only a capture promotes it; with the
    // square in front as its target it would be given a promotion it cannot make.
    int e = f;
    if ((m_arBoard[e] & WHITE) || IsHeldBlackPawnCode(m_arBoard[s])) {
        if (f > 0 && (m_arBoard[e - 1] & WHITE)) e = e - 1;
        else if (f < 7 && (m_arBoard[e + 1] & WHITE)) e = e + 1;
        else return false;
    }
    const int wk = WhiteKingSquare();
    // The white king on a line with the target.
    if ((wk & 7) == (e & 7) || (wk >> 3) == 0 || board_lines::OnDiagonal(wk, e)) return false;
    if (KingDistance(wk, s) == 1 && !BlackAttacksWithKing(*this, s)) return false;
    // The checking piece's line through the target.
    const int last = m_lastMove.to;
    if (!board_lines::Aligned(last, e)) return false;
    if (KingDistance(last, e) <= 1) {
        TLiftedByte lifted(*this, s);
        if (!BlackAttacksWithKing(*this, e)) return false;
    }
    if (KingDistance(wk, e) > 2) return true;
    TCustomSetOfSquares<23> between{};
    GetSquaresInBetween((unsigned char)wk, (unsigned char)e, between);
    for (int i = 0; i < between.Size(); ++i)
        if (!BlackAttacksWithKing(*this, between[i])) return false;
    return true;
}

template <bool Reserved>
bool TChessboard::IsBlackPromoPureEnPrise() const
{
    static_assert(Reserved, "only the plain form exists");
    if (!IsPureEnPrise()) return false;
    const TChessboard* parent = m_pParent;
    if (!parent) return false;
    if (parent->m_chBlackKingChecker != NO_SQUARE) return true;
    const int x = m_lastMove.to;
    unsigned char attackers[32];
    const unsigned char n = IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
        (char)(x & 7), (char)(x >> 3), attackers);
    if (!n) return false;
    // Black could have taken an attacker safely instead.
    for (int i = 0; i < n; ++i) {
        const int a = attackers[i] & ATTACKER_SQUARE;
        unsigned char takers[33];
        unsigned char k = parent->IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
            (char)(a & 7), (char)(a >> 3), takers);
        const int bk = parent->BlackKingSquare();
        if (KingDistance(bk, a) == 1) {
            TLiftedByte lifted(*parent, bk);
            if (!parent->IsSquareAttackedByWhite_DontUsePositions<true>((char)(a & 7), (char)(a >> 3)))
                takers[k++] = (unsigned char)bk;
        }
        for (int j = 0; j < k; ++j) {
            const int b = takers[j] & ATTACKER_SQUARE;
            const TMove take = MoveOf(b, a, PromotionFor(parent->m_arBoard[b], a));
            if (!parent->CouldWhiteCaptureIfMove((char)a, take) &&
                !parent->CouldWhiteCaptureIfMove((char)m_lastMove.from, take))
                return true;
        }
    }
    return false;
}

template <bool bQueenLossException, signed char nLookBack>
bool TChessboard::IsItPromotedBlackFigure(char square) const
{
    // At the root only when the search started from moves made on the board.
    if (m_nPliesLeft == m_nTaskPlies && !(m_pParent && m_pProblem && m_pProblem->m_bAuxMate)) return false;
    int x = (unsigned char)square;
    const TChessboard* k = this;
    for (int steps = 0;; ++steps) {
        if (!k || !k->m_pParent) return false;
        if (nLookBack >= 0 && steps > nLookBack + 1) return false;
        if (k->m_lastMove.to == x && !k->m_lastMove.IsNull()) {
            x = k->m_lastMove.from;
            if (IsBlackPawnCode(k->m_pParent->m_arBoard[x])) {
                if constexpr (bQueenLossException) {
                    // A promotion that only replaces a queen Black has just lost by a capture.
                    const TChessboard* a = k->m_pParent;
                    const TChessboard* bq = a->m_pParent;
                    if (bq && (bq->m_arBoard[a->m_lastMove.to] & PT_QUEEN) == PT_QUEEN && bq->m_pParent) {
                        const TChessboard* c = bq->m_pParent;
                        const TMove& m = bq->m_lastMove;
                        if (m.from == m.to || !c->m_arBoard[m.to]) return false;
                    }
                }
                return true;
            }
        }
        // Two plies up.
        k = k->m_pParent ? k->m_pParent->m_pParent : nullptr;
    }
}

template bool TChessboard::IsBlackPromoPureEnPrise<true>() const;
template bool TChessboard::IsItPromotedBlackFigure<false, 5>(char) const;
template bool TChessboard::IsItPromotedBlackFigure<true, -1>(char) const;
