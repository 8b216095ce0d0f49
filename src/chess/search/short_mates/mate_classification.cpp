// Check and mate classification of a move or a node, for the engine's jobs, the move
// descriptions and the solution description. Moves are played as moves outside the search.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"

using namespace mate_search;

template <bool Reserved1, bool Reserved2>
unsigned char TChessboard::IsCheck(const TMove& move) const
{
    static_assert(Reserved1 && Reserved2, "only the full classification is built");
    TChessboard local;
    TChessboard* child = MakeChildCopy(local);
    TMove made = move;
    bool inCheck, answered;
    if (IsWhiteToMove()) {
        if (!child->MakeWhiteMove<1, false, false>(made)) return 0;
        inCheck = child->m_chBlackKingChecker != NO_SQUARE;
        answered = inCheck && child->FindOneValidMove4BlackWhenChecked();
    } else {
        if (!child->MakeBlackMove<1, false, false>(made, false)) return 0;
        inCheck = child->m_chWhiteKingChecker != NO_SQUARE;
        answered = inCheck && child->FindOneValidMove4WhiteWhenChecked<true>();
    }
    if (!inCheck) return 0;
    if (answered) return 1;
    return (unsigned char)(child->IsMate(true) + 2);
}

template <bool Reserved>
char TChessboard::IsWhiteMoveCheck(TMove& move) const
{
    static_assert(Reserved, "only the full classification is built");
    TChessboard child = *this;
    child.m_pParent = const_cast<TChessboard*>(this);
    const bool legal = m_nPliesLeft == 1 ? child.MakeWhiteMove<1, false, true>(move)
                                         : child.MakeWhiteMove<1, false, false>(move);
    if (!legal) return 0;
    if (child.m_chBlackKingChecker != NO_SQUARE) {
        if (!child.FindOneValidMove4BlackWhenChecked()) return 3;
        return child.m_chBlackKingChecker == 64 ? 2 : 1;
    }
    // Without check: stalemate when Black has no legal move (a pass counts in one-colour play).
    if (child.m_byFlags & 3) return 0;
    TMove replies[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateBlackMoves(child, replies);
    return child.FilterOutIllegalBlackMoves<false>(replies, n) ? 0 : -1;
}

unsigned char TChessboard::IsMate(bool modelMate) const
{
    if (!IsWhiteToMove()) {
        if (m_chBlackKingChecker == NO_SQUARE || FindOneValidMove4BlackWhenChecked()) return 0;
        return (unsigned char)(modelMate ? 1 + IsModelMate() : 1);
    }
    if (m_chWhiteKingChecker == NO_SQUARE) return 0;
    TMove evasions[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = FindMoves4WhiteWhenChecked(evasions);
    const bool answered = AnyWhiteMovePicked<1, false, false>(
        *this, evasions, n, [](TChessboard&, int) { return true; });
    return answered ? 0 : 1;
}

namespace {

bool IsKnight(unsigned char piece) { return (piece & PT_MASK) == PT_KNIGHT; }

}  // namespace

signed char TChessboard::IsModelMate() const
{
    const int king = BlackKingSquare();
    const int checker = m_chBlackKingChecker;
    const bool doubleCheck = checker == 64;
    uint64_t active = 0;
    unsigned char attackers[64];

    // Every square of the king's box: its own square may be covered by the checkers, every
    // flight square by one white piece at most; a square a black piece takes is covered only
    // by a pin that is needed.
    for (int file = (king & 7) - 1; file <= (king & 7) + 1; ++file) {
        for (int rank = (king >> 3) - 1; rank <= (king >> 3) + 1; ++rank) {
            if (!OnBoard(file, rank)) continue;
            const int square = rank * 8 + file;
            unsigned char n;
            {
                TLiftedByte lifted(*this, king);
                n = IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                    (char)file, (char)rank, attackers);
            }
            if (square != king) {
                if (n >= 2) return 0;
                if (n == 1 && (m_arBoard[square] & BLACK)) {
                    const int pinner = attackers[0] & ATTACKER_SQUARE;
                    if (!IsBlackPinnedBy((char)file, (char)rank, (char)(pinner & 7), (char)(pinner >> 3))) return 0;
                    if (doubleCheck) return 0;
                    if (pinner != checker) {
                        // Without the pin the piece must be able to block the check, or the
                        // pin does nothing.
                        TTakenOff off(*this, pinner);
                        if (!CanBlackBlockCheck<true>((char)square)) return 0;
                    }
                }
            }
            for (unsigned char i = 0; i < n; ++i) active |= 1ull << (attackers[i] & ATTACKER_SQUARE);
        }
    }

    // Every white piece active: the highest grade. Idle line pieces and knights spoil a
    // double check; idle kings and pawns only lower the grade.
    uint64_t idle = 0;
    for (int square = 0; square < 64; ++square)
        if ((m_arBoard[square] & WHITE) && !(active & (1ull << square))) idle |= 1ull << square;
    if (idle == 0) return 2;
    bool idleKingOrPawn = false;
    for (int square = 0; square < 64; ++square) {
        if (!(idle & (1ull << square))) continue;
        const unsigned char type = m_arBoard[square] & PT_MASK;
        if (type == PT_KING || type == PT_PAWN) {
            idleKingOrPawn = true;
            continue;
        }
        if (doubleCheck || type == PT_KNIGHT) return 0;
        // An idle line piece counts only by a pin without which Black would parry the check.
        if (!DoesItPinBlackPiece_Internal<false, false>((char)square)) return 0;
        TTakenOff off(*this, square);
        bool needed = IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                          (char)(checker & 7), (char)(checker >> 3), attackers) != 0;
        if (!needed && KingDistance(checker, king) > 1 && !IsKnight(m_arBoard[checker])) {
            // A line check: Black may also interpose on a square between.
            const int df = ((king & 7) > (checker & 7)) - ((king & 7) < (checker & 7));
            const int dr = ((king >> 3) > (checker >> 3)) - ((king >> 3) < (checker >> 3));
            TPos approach[16];
            for (int s = checker + dr * 8 + df; !needed && s != king; s += dr * 8 + df)
                needed = WhoIsSquareApproachableBy_Black<true, true, true>((char)(s & 7), (char)(s >> 3), approach) != 0;
        }
        if (!needed) return 0;
    }
    return idleKingOrPawn ? 1 : 2;
}

template unsigned char TChessboard::IsCheck<true, true>(const TMove&) const;
template char TChessboard::IsWhiteMoveCheck<true>(TMove&) const;
