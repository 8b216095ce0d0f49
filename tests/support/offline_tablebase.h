#pragma once
// Tests, test tools and benchmarks never reach the online tablebase: its client is pointed at a
// closed port on this machine, so every lookup is refused at once and the search goes on
// without an answer. A test that needs answers points the client at its own local server.

#include <memory>
#include <mutex>
#include <string>

#include "chess/online/lichess_client.h"

namespace test_support {

inline constexpr const char* OFFLINE_TABLEBASE_HOST = "127.0.0.1:9";

inline void KeepTablebaseOffline()
{
    static const bool s_bDone = TChessboard::s_liChess.Connect(OFFLINE_TABLEBASE_HOST);
    (void)s_bDone;
}

// Puts an answer of the tablebase into the answers' map under the node's position, as a
// lookup would store it (the key the node's own FEN with '_' for blanks), replacing an older one.
inline void StoreTablebaseAnswer(const TChessboard* board, const TChessboard::CLiChess::CLiChessPosDetails& details)
{
    std::string key = board->GetFENCode(false);
    for (char& c : key)
        if (c == ' ') c = '_';
    auto stored = std::make_shared<const TChessboard::CLiChess::CLiChessPosDetails>(details);
    std::lock_guard<std::recursive_mutex> lock(g_csMapLiChessPosDetails);
    g_mapLiChessPosDetails[key] = std::move(stored);
}

// A tablebase answer for White to move with the rook on a1 and the king on g6 (the black king
// on g8): a2 mates in 3 plies, a8 wins at once (no distance), f6 draws.
inline TChessboard::CLiChess::CLiChessPosDetails RookTablebaseAnswer()
{
    TChessboard::CLiChess::CLiChessPosDetails d;
    d.result = 1;
    d.dtm = 3;
    d.moveCount = 3;
    constexpr unsigned char a1 = 0, a2 = 8, a8 = 56, f6 = 45, g6 = 46;
    d.moves = {{a1, a2, 0, 0, -1, -2, 10}, {a1, a8, 0, 0, -1, 0, 0}, {g6, f6, 0, 0, 0, 0, 255}};
    return d;
}

}  // namespace test_support
