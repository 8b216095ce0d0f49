/*
 * Draws random placements from a seeded generator, placing both kings first and then a random
 * number of other pieces.
 */
#include "board/support/random_positions.h"

#include <random>

#include "board/support/placement_text.h"

std::vector<std::string> RandomPlacements(int count, int pieces, unsigned seed)
{
    // The mt19937 sequence is fixed by the standard, and plain remainders keep the draws
    // independent of the library's distributions.
    std::mt19937 rng(seed);
    static const char kLetters[] = "QRBNPPPqrbnppp";
    std::vector<std::string> result;
    for (int n = 0; n < count; ++n) {
        char board[64] = {};
        auto freeSquare = [&](bool pawn) {
            // Draws until a square fits, so the kings and extra pieces must leave room on the
            // board; pawns need squares 8 to 55.
            for (;;) {
                const int s = (int)(rng() % 64);
                if (!board[s] && (!pawn || (s >= 8 && s < 56))) return s;
            }
        };
        board[freeSquare(false)] = 'K';
        board[freeSquare(false)] = 'k';
        // Gives 0 to pieces extra men, both ends included.
        const int extra = (int)(rng() % (pieces + 1));
        for (int i = 0; i < extra; ++i) {
            const char letter = kLetters[rng() % (sizeof kLetters - 1)];
            board[freeSquare(letter == 'P' || letter == 'p')] = letter;
        }
        result.push_back(PlacementText(board));
    }
    return result;
}
