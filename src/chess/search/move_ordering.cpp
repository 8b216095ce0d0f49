// Ordering of White's candidates and Black's replies. Until the rankings are built every list
// keeps the generator's order and nothing is dropped or proven, which leaves every verdict to
// the search.
#include "chess/board/chessboard.h"

unsigned char TChessboard::SortWhiteMoves(int count, TMove*, int& mate, unsigned char& best,
                                          bool, bool* dropDLFU)
{
    mate = 0;
    best = 0;
    if (dropDLFU) *dropDLFU = false;
    return (unsigned char)count;
}

unsigned char TChessboard::SortWhiteMoves_TopLevel(int count, TMove*, int& mates)
{
    mates = 0;
    return (unsigned char)count;
}

unsigned char TChessboard::SortWhiteMovesInLFQMD(int count, TMove*) { return (unsigned char)count; }

bool TChessboard::IsWhiteMovePassive(const TMove&) const { return false; }

// The replies the black level makes from an ordered list are known to be legal, so the
// ordering keeps only legal ones.
template <bool log, int mode, bool mainSearch>
int TChessboard::SortBlackMoves(int count, TMove* moves, bool& dropped)
{
    dropped = false;
    return FilterOutIllegalBlackMoves<false>(moves, (unsigned char)count);
}

template int TChessboard::SortBlackMoves<false, 0, true>(int, TMove*, bool&);
template int TChessboard::SortBlackMoves<true, 0, true>(int, TMove*, bool&);
template int TChessboard::SortBlackMoves<false, 1, true>(int, TMove*, bool&);
template int TChessboard::SortBlackMoves<true, 1, true>(int, TMove*, bool&);
template int TChessboard::SortBlackMoves<false, 2, true>(int, TMove*, bool&);
template int TChessboard::SortBlackMoves<false, 2, false>(int, TMove*, bool&);
template int TChessboard::SortBlackMoves<true, 2, true>(int, TMove*, bool&);
