#include "chess/online/lichess_client.h"

#include "chess/online/online_settings.h"

// Constructed during start-up with the tablebase host; it makes no request until asked.
TChessboard::CLiChess TChessboard::s_liChess(TABLEBASE_HOST);

// Until the tablebase client is built, no lookup is ever started and no cache exists: the
// callers see a position that is not eligible and go on without the tablebase.
bool TChessboard::CLiChess::ReadLichessCache(unsigned long, const TChessboard*, bool) { return false; }

template <bool bAsync>
signed char TChessboard::CheckPositionInLichessDatabase(void (*)(const char*, char)) const
{
    return 0;
}

template signed char TChessboard::CheckPositionInLichessDatabase<true>(void (*)(const char*, char)) const;
template signed char TChessboard::CheckPositionInLichessDatabase<false>(void (*)(const char*, char)) const;
