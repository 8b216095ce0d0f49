// Attack questions about the position after a move, asked on the node itself: the move is
// played in place, the plain query runs, and the node is copied back.

#include "chess/board/core/chessboard.h"

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/hypothetical_move.h"

// Each question here takes the same path: a local THypotheticalMove plays the move on this very
// node, the query for an existing position runs on played.Board(), and leaving the function puts
// the node back. The methods are const to the caller, yet the node holds the later position while
// the query runs, so nothing else may read it meanwhile. Square arguments therefore refer to the
// board after the move.
template <bool InclKing>
bool TChessboard::IsSquareAttackedByWhiteIfMove(char file, char rank, const TMove& move) const
{
    // The object needs a name: a temporary would end with its own statement and take the move back
    // before the query ran. The return value is computed before played is destroyed, so it still
    // describes the moved position.
    THypotheticalMove played(*this, move);
    return played.Board().IsSquareAttackedByWhite<InclKing>(file, rank);
}

// The colour in the name is that of the attackers; which side makes the move is not checked here.
template <bool InclKing>
bool TChessboard::IsSquareAttackedByBlackIfMove(char file, char rank, const TMove& move) const
{
    THypotheticalMove played(*this, move);
    return played.Board().IsSquareAttackedByBlack<InclKing>(file, rank);
}

// The template bodies live in this source file, so other files can link only to the instances
// listed; a new argument value needs its own line.
template bool TChessboard::IsSquareAttackedByWhiteIfMove<true>(char, char, const TMove&) const;
template bool TChessboard::IsSquareAttackedByWhiteIfMove<false>(char, char, const TMove&) const;
template bool TChessboard::IsSquareAttackedByBlackIfMove<true>(char, char, const TMove&) const;
template bool TChessboard::IsSquareAttackedByBlackIfMove<false>(char, char, const TMove&) const;

// The attacker is named by its square after the move. For a knight going from 1 to 18, ask with
// attacker 18, since square 1 is empty by then.
template <TChessboard::EInclPinned Movement>
bool TChessboard::IsSquareAttackedByIfMove(unsigned char target, unsigned char attacker,
                                           TMove move) const
{
    THypotheticalMove played(*this, move);
    return played.Board()
        .IsSquareAttackedBy<Movement, false, EInclKing(1), EInclPinned(0), EInclBatteries(0)>(
            target, attacker);
}

// The move built from two squares promotes a pawn to a queen.
template <TChessboard::EInclPinned Movement>
bool TChessboard::IsSquareAttackedByIfMove(unsigned char target, unsigned char attacker,
                                           unsigned char from, unsigned char to) const
{
    const int toRank = to >> 3;
    // The pawn test reads the board before the move, while from is still occupied. Testing both
    // end ranks serves both colours: 52 to 60 gives rank 7 and a queen, 12 to 28 gives rank 3 and
    // promotion 0.
    const bool promotes = board_lines::IsPawn(m_arBoard[from]) && (toRank == 0 || toRank == 7);
    return IsSquareAttackedByIfMove<Movement>(
        target, attacker, TMove{from, to, (unsigned char)(promotes ? PT_QUEEN : 0), 0});
}

template bool TChessboard::IsSquareAttackedByIfMove<TChessboard::EInclPinned(1)>(unsigned char,
                                                                                 unsigned char,
                                                                                 TMove) const;
template bool TChessboard::IsSquareAttackedByIfMove<TChessboard::EInclPinned(1)>(
    unsigned char, unsigned char, unsigned char, unsigned char) const;

// The taken-off piece leaves the counts and the white figure list too, so the white query
// sees no trace of it.
template <bool InclKing>
bool TChessboard::IsSquareAttackedByWhiteIfMoveAndTakeOff(unsigned char target, const TMove& move,
                                                          unsigned char takeOff) const
{
    THypotheticalMove played(*this, move);
    TChessboard& b = played.Board();
    // The piece code is read after the move, so if takeOff equals move.to it is the moved piece
    // that goes, not the one it captured.
    b.TakePieceOff((signed char)takeOff, b.m_arBoard[takeOff]);
    return b.IsSquareAttackedByWhite<InclKing>((char)(target & 7), (char)(target >> 3));
}

// The black query reads only board bytes, the black king and Black's counts, so clearing
// the byte is enough; the whole node is restored anyway.
template <bool InclKing>
bool TChessboard::IsSquareAttackedByBlackIfMoveAndTakeOff(char file, char rank, TMove move,
                                                          unsigned char takeOff) const
{
    THypotheticalMove played(*this, move);
    TChessboard& b = played.Board();
    // Clearing has to follow the move: done first with takeOff equal to move.from, it would leave
    // no piece to move.
    b.m_arBoard[takeOff] = 0;
    return b.IsSquareAttackedByBlack<InclKing>(file, rank);
}

template bool TChessboard::IsSquareAttackedByWhiteIfMoveAndTakeOff<true>(unsigned char,
                                                                         const TMove&,
                                                                         unsigned char) const;
template bool TChessboard::IsSquareAttackedByBlackIfMoveAndTakeOff<true>(char, char, TMove,
                                                                         unsigned char) const;

// Whatever the query writes to out stays with the caller after the node is restored. The result is
// a full count only with OneIsEnough 0; with 1, test it just for being nonzero.
template <TChessboard::EInclKing InclKing, TChessboard::EInclPinned InclPinned,
          TChessboard::EOneIsEnough OneIsEnough, TChessboard::EInclBatteries InclBatteries>
unsigned char TChessboard::IsSquareAttackedByWhite3_IfMove(char file, char rank, unsigned char* out,
                                                           TMove move) const
{
    THypotheticalMove played(*this, move);
    return played.Board()
        .IsSquareAttackedByWhite3<InclKing, InclPinned, OneIsEnough, InclBatteries>(file, rank,
                                                                                    out);
}

template <TChessboard::EInclKing InclKing, TChessboard::EInclPinned InclPinned,
          TChessboard::EOneIsEnough OneIsEnough, TChessboard::EInclBatteries InclBatteries>
unsigned char TChessboard::IsSquareAttackedByBlack3IfMove(char file, char rank, unsigned char* out,
                                                          TMove move) const
{
    THypotheticalMove played(*this, move);
    return played.Board()
        .IsSquareAttackedByBlack3<InclKing, InclPinned, OneIsEnough, InclBatteries>(file, rank,
                                                                                    out);
}

// The four digits follow the template parameter order, so 1, 1, 0, 1 includes king, pinned pieces
// and batteries and does not stop at one attacker.
#define IF_MOVE_LIST_INSTANCE(FN, K, P, O, B)                                      \
    template unsigned char                                                         \
    TChessboard::FN<TChessboard::EInclKing(K), TChessboard::EInclPinned(P),        \
                    TChessboard::EOneIsEnough(O), TChessboard::EInclBatteries(B)>( \
        char, char, unsigned char*, TMove) const;
// The two colours have different sets, with only 1, 1, 0, 1 in both, so switching a call to the
// other colour may need a new line here.
IF_MOVE_LIST_INSTANCE(IsSquareAttackedByWhite3_IfMove, 0, 0, 1, 0)
IF_MOVE_LIST_INSTANCE(IsSquareAttackedByWhite3_IfMove, 1, 0, 1, 0)
IF_MOVE_LIST_INSTANCE(IsSquareAttackedByWhite3_IfMove, 1, 1, 0, 1)
IF_MOVE_LIST_INSTANCE(IsSquareAttackedByBlack3IfMove, 1, 1, 0, 1)
IF_MOVE_LIST_INSTANCE(IsSquareAttackedByBlack3IfMove, 1, 1, 1, 0)
IF_MOVE_LIST_INSTANCE(IsSquareAttackedByBlack3IfMove, 1, 0, 0, 0)
#undef IF_MOVE_LIST_INSTANCE
