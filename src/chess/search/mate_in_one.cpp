// Mate in one: every white move is made on a copy and the black king's answers are counted.
#include "chess/board/chessboard.h"

#include "chess/search/mate_search_impl.h"

using namespace mate_search;

// Tries White's moves in generator order and stops at the first that gives check and leaves Black
// no valid reply, so a 1 says that some mate exists, not how many.
template <signed char recordMode, signed char extensionMode, bool unused>
unsigned char TChessboard::FindMoveThatMates() const
{
    static_assert(extensionMode == 0 && recordMode >= -1 && recordMode <= 1,
                  "only the plain mate in one is built");
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateWhiteMoves(*this, moves);
    for (unsigned char i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove move = moves[i];
        if (!child->MakeWhiteMove<0, false, true>(move)) continue;
        if (child->m_chBlackKingChecker == NO_SQUARE || child->FindOneValidMove4BlackWhenChecked())
            continue;
        // Stores the list entry, not the copy handed to the move maker by reference. Without a
        // mate the thread's earlier value stays, so read it only after a 1.
        if constexpr (recordMode == 1) GetThreadInfo().m_quickMateMove = moves[i];
        return 1;
    }
    return 0;
}

template unsigned char TChessboard::FindMoveThatMates<0, 0, true>() const;
template unsigned char TChessboard::FindMoveThatMates<1, 0, true>() const;
