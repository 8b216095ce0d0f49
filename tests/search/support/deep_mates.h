#pragma once
// Mates in five and six with few men and their complete key sets, for the agreement tests of
// the mate search with the temporary register in use. Each key set comes from the published
// list of engine-verified mates (with an independent solver's key sets) or from the
// tests' minimax solver with its table (BruteForceKeyMovesWithTable); the slow tests check
// every key set with that solver. Each case takes a few seconds at most in the dev build.

#include <set>
#include <string>

namespace test_support {

struct TDeepMate {
    const char* name;
    const char* fen;
    int moves;
    std::set<std::string> keys;  // long notation
};

inline const TDeepMate kDeepMates[] = {
    // From the list of engine-verified mates the benchmarks use (matetrack lines 232, 450, 369).
    {"knight_and_bishops_against_pawn", "8/8/2K1k1B1/5N2/8/1p6/1B6/8 w - - 0 1", 5, {"Nf5-d6"}},
    {"bishop_and_knight_against_pawns", "8/6pN/4p1p1/4p1Pk/8/B3P1K1/8/8 w - - 0 1", 6, {"Ba3-d6"}},
    {"knight_bishop_and_pawns", "4k3/8/4K3/8/4N3/4B3/3P1P2/8 w - - 0 1", 6, {"Be3-c5"}},
    // Two rooks against the king (and a pawn), checked by the minimax solver.
    {"two_rooks_king_on_d5_in_five", "8/8/8/3k4/8/8/8/R3K2R w - - 0 1", 5, {"Ra1-a5", "Rh1-h5"}},
    {"two_rooks_king_on_b4_in_five", "8/8/8/8/1k6/8/8/R3K2R w - - 0 1", 5, {"Ra1-c1", "Rh1-h5"}},
    {"two_rooks_king_on_d5_in_six", "8/8/8/3k4/8/8/8/R3K2R w - - 0 1", 6,
     {"Ke1-d1", "Ke1-d2", "Ke1-e2", "Ke1-f2", "Ra1-a2", "Ra1-a3", "Ra1-a4", "Ra1-a5", "Ra1-a6",
      "Ra1-a7", "Ra1-a8", "Ra1-c1", "Rh1-h2", "Rh1-h3", "Rh1-h4", "Rh1-h5", "Rh1-h6", "Rh1-h7",
      "Rh1-h8"}},
    {"two_rooks_king_on_c3_in_six", "8/8/8/8/8/2k5/8/R3K2R w - - 0 1", 6,
     {"Ke1-d1", "Ke1-e2", "Ke1-f2", "Ra1-a2", "Ra1-a4", "Ra1-a5", "Ra1-a6", "Ra1-a7", "Ra1-a8",
      "Ra1-b1", "Ra1-c1", "Ra1-d1", "Rh1-g1", "Rh1-h2", "Rh1-h3", "Rh1-h4", "Rh1-h5", "Rh1-h6",
      "Rh1-h7", "Rh1-h8"}},
    {"two_rooks_against_king_and_pawn_in_six", "8/p7/8/8/3k4/8/8/R3K2R w - - 0 1", 6,
     {"Ra1-a5", "Ra1:a7", "Rh1-h5"}},
};

}  // namespace test_support
