#include "chess/online/lichess_client.h"

#include "chess/online/online_settings.h"

// Constructed during start-up with the tablebase host; it makes no request until asked.
TChessboard::CLiChess TChessboard::s_liChess(TABLEBASE_HOST);
