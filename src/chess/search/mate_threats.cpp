// White's mate threats: a move after which, if Black passed, White would mate at once, or a
// check every evasion of which is mated at once.
#include "chess/board/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/search/mate_search_impl.h"

using namespace mate_search;

namespace {

// Black passes on a copy of the node (Black to move) made in its child slot or in `local`.
TChessboard* BlackPassOn(const TChessboard& node, TChessboard& local)
{
    TChessboard* pass = node.MakeChildCopy(local);
    const unsigned char king = node.BlackKingSquare();
    TMove null{king, king, 0, 0};
    pass->MakeBlackMove<0, false, false>(null, true);
    return pass;
}

// Whether every legal evasion of the check in `after` is answered by a mate in one (none: mate).
bool EveryEvasionMatedAtOnce(const TChessboard& after)
{
    TMove evasions[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = after.FindMoves4BlackWhenChecked(evasions);
    for (unsigned char i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* next = after.MakeChildCopy(local);
        TMove evasion = evasions[i];
        const signed char made = next->MakeBlackMove<0, false, false>(evasion, false);
        if (made == 0) continue;
        if (made < 0 || !next->FindMoveThatMates<0, 0, true>()) return false;
    }
    return true;
}

}  // namespace

template <signed char E, bool Flag, bool M>
unsigned char TChessboard::CanWhiteThreatMate() const
{
    static_assert(!Flag, "only the forms with the flag off exist");
    if (m_nPliesLeft <= 1) return 0;
    if (M && FindMoveThatMates<0, 0, true>()) return 1;
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateWhiteMoves(*this, moves);
    for (unsigned char i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* after = MakeChildCopy(local);
        TMove move = moves[i];
        const unsigned char taken = m_arBoard[moves[i].to];
        if (!after->MakeWhiteMove<0, false, false>(move)) continue;
        if (after->m_chBlackKingChecker != NO_SQUARE) {
            if (EveryEvasionMatedAtOnce(*after)) return 1;
            continue;
        }
        TChessboard passLocal;
        if (!BlackPassOn(*after, passLocal)->FindMoveThatMates<0, 0, true>()) continue;
        // The filter on the threatening piece.
        if constexpr (E == 1) {
            if (after->IsObviousEnPrise<true>()) continue;
        } else if constexpr (E == 2) {
            const unsigned char kind = after->m_arBoard[moves[i].to] & PT_MASK;
            const unsigned char takenKind = taken & PT_MASK;
            const bool figureTaken = (taken & BLACK) && takenKind != PT_PAWN && takenKind != PT_KING;
            const bool pawnNearKing =
                taken == BP && std::max(std::abs((moves[i].to & 7) - after->m_posBlackKing.x),
                                        std::abs((moves[i].to >> 3) - after->m_posBlackKing.y)) == 1;
            if (kind != PT_KING && kind != PT_PAWN && !figureTaken && !pawnNearKing &&
                after->CouldBlackCapture<false, 0, false>((char)(moves[i].to & 7), (char)(moves[i].to >> 3)))
                continue;
        }
        return 1;
    }
    return 0;
}

template unsigned char TChessboard::CanWhiteThreatMate<0, false, false>() const;
template unsigned char TChessboard::CanWhiteThreatMate<1, false, false>() const;
template unsigned char TChessboard::CanWhiteThreatMate<1, false, true>() const;
template unsigned char TChessboard::CanWhiteThreatMate<2, false, false>() const;
