#pragma once
// Mates built as sea snakes: Black's king is walled in, its pawns are stopped (the a-pawn has
// one step left), and the pendulum swings between two squares while White's king walks to the
// approach square next to pendulum square 1. Key moves as the search without heuristics
// proves them.

#include "chess/board/core/chess_types.h"

namespace sea_snake_test {

struct TSnakeMate {
    const char* fen;
    int moves;
    unsigned char pendulum;  // the pendulum's piece code
    const char* square2;     // where it stands, or the square beside the approach square when
                             // the completion swaps the two
    const char* square1;     // the other pendulum square
    const char* approach;
    const char* turnBack;
    const char* keys;        // sorted, separated by spaces
    bool cheaper;            // the heuristic saves nodes
};

inline constexpr TSnakeMate kSnakeMates[] = {
    // The bishop g8 swings to f7 (e8 is the knight's); the white king walks to e7.
    {"6bk/7p/4pNpP/4P1P1/p2K4/8/P7/8 w - - 0 1", 10, BB, "g8", "f7", "e7", "d7", "Kd4-c5", true},
    // The rook g8 swings to f8 (its bishop e8 is walled in by its pawns); the white king walks
    // to e7 by c8 and d8, the knight takes the bishop. Dearer with the heuristic (66,737 nodes
    // against 52,435 by the brute-force pass): the rook can take the knight on g7, an answer
    // that makes the sea-snake pass doubtful at its first black node, so that pass ends after
    // 506 nodes and the edge passes that follow it carry the cost (48,198 and 12,188 nodes).
    {"3Kb1rk/3p1pNp/3P1PpP/6P1/p7/8/P7/8 w - - 0 1", 9, BR, "g8", "f8", "e7", "c8", "Ng7:e8", false},
    // The rook g8 swings to f8 again, behind the same walled-in bishop; the key g4-g5 takes
    // away the black pawns' captures on g4, after which the rook is Black's only mobile man.
    // Dearer with the set-up since Black's reply ordering ranks queen answers and check blocks:
    // 611,952 nodes against 514,502 by the brute-force pass, which gains more from that
    // ordering (before it, 613,305 against 744,994). The sea-snake pass ends doubtful early;
    // the relaxed passes that follow carry the cost.
    {"4b1rk/3p1pnp/3PpP1N/1P2Pp1p/5PPP/8/7P/2K5 w - - 0 1", 8, BR, "g8", "f8", "e7", "c8", "g4-g5", false},
    // The queen g8 swings to f8 (e7 below it is covered by the pawns, d6 by c5); on f8 it
    // checks the king on e7, so the king steps there while the queen stands on g8, or White
    // waits. Dearer with the heuristic: White does not cover f8, and a queen that swings to
    // a square White leaves alone makes the sea-snake pass doubtful at its first black node.
    {"3Kb1qk/3p1pNp/3P1PpP/2P3P1/p7/8/P7/8 w - - 0 1", 10, BQ, "g8", "f8", "e7", "c8", "Kd8-e7 Ng7:e8 a2-a3", false},
    // The queen swings between g8 and f8, both covered by White (Nh6, Bd6) and guarded by the
    // black king, so no swing lands on a square White leaves alone. Once the white king stands
    // on e7 with the queen on g8 and Black to move, Qf8+ is forced and Bd6:f8 mates; the king
    // walks there from b4, and a2-a3 takes away Black's spare pawn move. About as dear as the
    // brute-force pass (70,781,428 nodes against 68,365,301) with today's reply ordering.
    {"4b1qb/3p1pkp/3B1RpN/2P3P1/pK6/8/P7/8 w - - 0 1", 8, BQ, "f8", "g8", "e7", "c8", "Kb4-c4 a2-a3", false},
};

}  // namespace sea_snake_test
