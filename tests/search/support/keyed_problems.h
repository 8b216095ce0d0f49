#pragma once
// Problems with their complete key sets, each checked by an independent solver or by hand:
// shared by the tests of the mate search and of problems turned on the board.

#include <set>
#include <string>
#include <vector>

namespace test_support {

struct TKeyedProblem {
    const char* name;
    const char* fen;
    int moves;
    std::set<std::string> keys;  // long notation; empty: no solution
};

inline const std::vector<TKeyedProblem>& KeyedProblems()
{
    static const std::vector<TKeyedProblem> problems = {
        {"back_rank_mate", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, {"Ra1-a8"}},
        {"queen_and_rook_promotions", "k7/2P5/1K6/8/8/8/8/8 w - - 0 1", 1, {"c7-c8Q", "c7-c8R"}},
        {"castling_and_rook_move", "4rkr1/4p1p1/8/8/8/8/8/4K2R w K - 0 1", 1, {"0-0", "Rh1-f1"}},
        {"no_castling_right", "4rkr1/4p1p1/8/8/8/8/8/4K2R w - - 0 1", 1, {"Rh1-f1"}},
        {"quiet_king_key", "8/3K4/k7/3p4/8/8/1Q6/8 w - - 0 1", 2, {"Kd7-c6"}},
        {"rook_key_against_knight", "7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2, {"Rc3-c8"}},
        {"underpromotion_avoids_stalemate", "8/k1P5/2K5/8/8/8/8/8 w - - 0 1", 2, {"c7-c8R"}},
        {"king_and_rook_against_pawn", "8/8/8/1p6/8/2K5/2R5/1k6 w - - 0 1", 3, {"Kc3-b3"}},
        {"rook_cuts_the_king", "8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 4, {"Ra4-f4"}},
        {"lone_rook_too_slow", "8/8/8/8/2k5/8/8/R6K w - - 0 1", 2, {}},
        // Mates in one with an en-passant key: the capture unmasks a bishop, or a rook on the
        // file the capturing pawn leaves.
        {"en_passant_unmasks_the_bishop", "6bk/7p/8/3pP3/8/8/8/B1K5 w - d6 0 1", 1, {"e5:d6"}},
        {"en_passant_opens_the_file", "2rkr3/4p3/8/1NpP4/8/8/8/1K1R4 w - c6 0 1", 1, {"d5:c6"}},
        // A king walled in by its own pawns in the middle of the board; a back-rank mate away
        // from the corners.
        {"smothered_in_the_middle", "6K1/8/2ppp3/2pkp3/2ppp1N1/8/8/8 w - - 0 1", 1, {"Ng4-f6"}},
        {"back_rank_away_from_the_corner", "4k3/8/4K3/8/8/8/8/R7 w - - 0 1", 1, {"Ra1-a8"}},
    };
    return problems;
}

}  // namespace test_support
