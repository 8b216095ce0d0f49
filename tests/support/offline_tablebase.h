#pragma once
// Tests, test tools and benchmarks never reach the online tablebase: its client is pointed at a
// closed port on this machine, so every lookup is refused at once and the search goes on
// without an answer. A test that needs answers points the client at its own local server.

#include "chess/online/lichess_client.h"

namespace test_support {

inline constexpr const char* OFFLINE_TABLEBASE_HOST = "127.0.0.1:9";

inline void KeepTablebaseOffline()
{
    static const bool s_bDone = TChessboard::s_liChess.Connect(OFFLINE_TABLEBASE_HOST);
    (void)s_bDone;
}

}  // namespace test_support
