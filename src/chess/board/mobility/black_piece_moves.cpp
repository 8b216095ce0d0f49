// Moves of one black piece: whether it has a move that leaves White without a mate in one
// (after optional en-prise tests), and which squares it can legally reach.
#include "chess/board/core/chessboard.h"

#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/null_move_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// Whether the move takes something: onto an occupied square, or a pawn changing its file.
inline bool IsCaptureMove(const TChessboard& b, const TMove& m)
{
    return b.m_arBoard[m.to] != 0 ||
           ((b.m_arBoard[m.from] & PT_MASK) == PT_PAWN && (m.from & 7) != (m.to & 7));
}

// The extra tests of a made black move, by level: the moved piece not purely en prise, the
// only black queen not won on a diagonal the move opened, and (from level 2) the moved piece
// not en prise. Level 65 spares pawns the two en-prise tests.
template <unsigned char Level>
bool PassesEnPriseTests(const TChessboard& child, const TMove& m, bool pawn)
{
    if constexpr (Level == 0) {
        return true;
    } else {
        const bool spared = Level == 65 && pawn;
        if (!spared && child.IsPureEnPrise()) return false;
        if (child.m_arPieceCount[TB::PC_BQ] == 1) {
            const unsigned char* q = memchr64<false>(child.m_arBoard, BQ);
            if (q) {
                const int s = (int)(q - child.m_arBoard);
                const int df = std::abs((s & 7) - (m.from & 7)), dr = std::abs((s >> 3) - (m.from >> 3));
                if (df == dr && child.CanWhiteCaptureSafely<false>((char)(s & 7), (char)(s >> 3)))
                    return false;
            }
        }
        if (Level >= 2 && !spared && child.IsEnPrise<1>()) return false;
        return true;
    }
}

// Level 130 judges as level 2, but a failed test is forgiven when the black king keeps a move
// after any white move.
template <unsigned char Level>
bool PassesTestsOfLevel(const TChessboard& child, const TMove& m, bool pawn)
{
    if constexpr (Level == 130) {
        return PassesEnPriseTests<2>(child, m, pawn) ||
               child.CanBlackKingMoveAfterAnyWhiteMove<true>();
    } else {
        return PassesEnPriseTests<Level>(child, m, pawn);
    }
}

}  // namespace

template <bool bPawnPushFilter, bool bWhiteToMove, unsigned char nEnPriseLevel, bool bCountMoves,
          char chMateMode>
unsigned char TChessboard::CanBlackPieceMoveWithoutImmediateMate(char square,
                                                                 bool capturesOnly) const
{
    static_assert(nEnPriseLevel <= 2 || nEnPriseLevel == 65 || nEnPriseLevel == 130,
                  "the en-prise levels are 0, 1, 2, 65 and 130");
    static_assert(chMateMode == 0 || chMateMode == 1, "the mate-in-one finder has two modes");
    const int s = (unsigned char)square;
    // White to move: White passes, or every legal answer to its check must leave the piece a
    // move.
    if constexpr (bWhiteToMove) {
        if (IsWhiteToMove()) {
            if (m_chWhiteKingChecker == NO_SQUARE) {
                TChessboard local;
                const TChessboard* pushed = PushWhiteNullMove(*this, local);
                return pushed->CanBlackPieceMoveWithoutImmediateMate<
                    bPawnPushFilter, false, nEnPriseLevel, bCountMoves, chMateMode>(square,
                                                                                    capturesOnly);
            }
            TMove evasions[250];
            const int n = FindMoves4WhiteWhenChecked(evasions);
            const bool stopped =
                AnyWhiteMovePicked(*this, evasions, n, [&](TChessboard& child, int i) {
                    return evasions[i].to == s ||
                           !child.CanBlackPieceMoveWithoutImmediateMate<
                               bPawnPushFilter, false, nEnPriseLevel, bCountMoves, chMateMode>(
                               square, capturesOnly);
                });
            return stopped ? 0 : 1;
        }
    }
    // The piece's moves, captures only when asked.
    TMove moves[32];
    const int n = FindMoves4BlackByIndex<false>((unsigned char)s, moves);
    const bool pawn = (m_arBoard[s] & PT_MASK) == PT_PAWN;
    unsigned char accepted = 0;
    // Each move made on the next slot.
    for (int i = 0; i < n; ++i) {
        const TMove m = moves[i];
        if (capturesOnly && !IsCaptureMove(*this, m)) continue;
        TChessboard local;
        TChessboard* child;
        const signed char made = TryBlackMove(*this, m, local, child);
        if (made == 0) continue;
        if (made > 0) {
            if (!PassesTestsOfLevel<nEnPriseLevel>(*child, m, pawn)) continue;
            if (child->FindMoveThatMates<0, chMateMode, true>()) continue;
            // A pawn push into a white pawn's attack that White then holds twice.
            if (bPawnPushFilter && pawn && (m.from & 7) == (m.to & 7)) {
                const char tf = (char)(m.to & 7), tr = (char)(m.to >> 3);
                unsigned char list[32];
                if (WhitePawnAttacks(tf, tr) &&
                    child->IsSquareAttackedByWhite3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS,
                                                    INCL_BATTERIES>(tf, tr, list) >= 2 &&
                    !child->IsSquareAttackedByBlack<false>(tf, tr))
                    continue;
            }
        }
        if (!bCountMoves) return 1;
        ++accepted;
    }
    return accepted;
}

template <unsigned char nEnPriseLevel>
bool TChessboard::CanBlackPawnAdjacentToBlackKingMoveWithoutImmediateMate() const
{
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const int x = kf + dx, y = kr + dy;
            if ((!dx && !dy) || !OnBoard(x, y)) continue;
            const unsigned char p = m_arBoard[Sq(x, y)];
            if (!(p & BLACK) || (p & PT_MASK) != PT_PAWN) continue;
            if (CanBlackPieceMoveWithoutImmediateMate<false, true, nEnPriseLevel, false, 0>(
                    (char)Sq(x, y), false))
                return true;
        }
    return false;
}

TCustomSetOfSquares<64> TChessboard::GetSquaresAvailableForBlack(char square) const
{
    TCustomSetOfSquares<64> set{};
    if (IsWhiteToMove()) {
        TChessboard local;
        // White passes.
        if (m_chWhiteKingChecker == NO_SQUARE)
            return PushWhiteNullMove(*this, local)->GetSquaresAvailableForBlack(square);
        // In check: after White's first legal evasion.
        TMove evasions[250];
        const int n = FindMoves4WhiteWhenChecked(evasions);
        AnyWhiteMovePicked(*this, evasions, n, [&](TChessboard& child, int) {
            set = child.GetSquaresAvailableForBlack(square);
            return true;
        });
        return set;
    }
    // The targets of the piece's moves that can be made.
    TMove moves[32];
    const int n = FindMoves4BlackByIndex<false>((unsigned char)square, moves);
    for (int i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* child;
        if (TryBlackMove(*this, moves[i], local, child) != 0) set.Insert(moves[i].to);
    }
    return set;
}

bool TChessboard::CanWhiteForcePosWhenOnlyBlackKingCanMoveWithoutQuickMate(TMove& rMove) const
{
    // No move of White's would be followed by a move of Black's.
    if (m_nPliesLeft <= 1) return false;
    // White's moves: the evasions in check, else every piece's moves from a1 upwards.
    TMove moves[250];
    int n = 0;
    if (m_chWhiteKingChecker != NO_SQUARE) {
        n = FindMoves4WhiteWhenChecked(moves);
    } else {
        for (unsigned char s = 0; s < 64; ++s)
            if (m_arBoard[s] & WHITE) n += FindMoves4WhiteByIndex<false, false>(s, moves + n);
    }
    // After the move Black has no defence, or only a king move, or (in check) a single
    // defence after which White can go on the same way.
    return AnyWhiteMovePicked(*this, moves, n, [&](TChessboard& child, int i) {
        TMove defence{};
        bool found = false;
        if (child.m_chBlackKingChecker == NO_SQUARE) {
            const unsigned char r = child.IsSingleDefence<0, 2, true>(defence, -1);
            found = r == 2 || (r == 1 && defence.from == child.BlackKingSquare());
        } else {
            const unsigned char r = child.IsSingleDefence<0, 1, true>(defence, -1);
            if (r == 2) {
                found = true;
            } else if (r == 1) {
                TChessboard nextLocal;
                TChessboard* next = child.MakeChildCopy(nextLocal);
                TMove reply = defence;
                found = next->MakeBlackMove<0, false, false>(reply, false) > 0 &&
                        next->CheckPositionRepetition() == 0 &&
                        next->CanWhiteForcePosWhenOnlyBlackKingCanMoveWithoutQuickMate(rMove);
            }
        }
        if (found) rMove = moves[i];
        return found;
    });
}

template unsigned char TChessboard::CanBlackPieceMoveWithoutImmediateMate<false, true, 0, false, 0>(
    char, bool) const;
template unsigned char TChessboard::CanBlackPieceMoveWithoutImmediateMate<false, false, 0, false, 0>(
    char, bool) const;
template unsigned char TChessboard::CanBlackPieceMoveWithoutImmediateMate<false, false, 1, false, 0>(
    char, bool) const;
template unsigned char TChessboard::CanBlackPieceMoveWithoutImmediateMate<false, true, 65, false, 0>(
    char, bool) const;
template unsigned char TChessboard::CanBlackPieceMoveWithoutImmediateMate<false, true, 1, true, 0>(
    char, bool) const;
template unsigned char TChessboard::CanBlackPieceMoveWithoutImmediateMate<true, false, 2, false, 0>(
    char, bool) const;
template unsigned char TChessboard::CanBlackPieceMoveWithoutImmediateMate<false, false, 2, false, 0>(
    char, bool) const;
template unsigned char TChessboard::CanBlackPieceMoveWithoutImmediateMate<false, true, 0, false, 1>(
    char, bool) const;
template unsigned char TChessboard::CanBlackPieceMoveWithoutImmediateMate<false, false, 0, false, 1>(
    char, bool) const;
template unsigned char TChessboard::CanBlackPieceMoveWithoutImmediateMate<false, false, 65, false, 0>(
    char, bool) const;
template unsigned char TChessboard::CanBlackPieceMoveWithoutImmediateMate<false, false, 1, true, 0>(
    char, bool) const;
template unsigned char TChessboard::CanBlackPieceMoveWithoutImmediateMate<true, false, 130, false, 0>(
    char, bool) const;
template unsigned char TChessboard::CanBlackPieceMoveWithoutImmediateMate<true, false, 1, false, 0>(
    char, bool) const;
template bool TChessboard::CanBlackPawnAdjacentToBlackKingMoveWithoutImmediateMate<0>() const;
template bool TChessboard::CanBlackPawnAdjacentToBlackKingMoveWithoutImmediateMate<65>() const;
