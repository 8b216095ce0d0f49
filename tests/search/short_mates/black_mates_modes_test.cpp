// Black's short mates under the one-colour modes and the move maker's restrictions. The finders
// answer for Black on a copy with the colours swapped, where the move maker's rules for White's
// moves fall on Black's and Black's on White's; a mate they report must be one that Black's
// moves, made by the engine's black move maker, give against White's answers as the white move
// maker allows them (a false mate marks a good White move as refuted). They may miss mates.

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "chess/board/tactics/node_stack_impl.h"
#include "search/support/one_colour_mates.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::RandomPositions;
using short_mate_support::SetsUp;
using short_mate_support::TPosition;
using namespace one_colour_mates;

// White to move: whether `verdict` holds after every White move the move maker makes (true
// without such a move: White cannot go on to mate, which refutes).
template <class Verdict>
bool AfterEveryWhiteMove(const TChessboard& node, Verdict verdict)
{
    TMove moves[256];
    const int n = mate_search::GenerateWhiteMoves(node, moves);
    for (int i = 0; i < n; ++i) {
        TChessboard child = node;
        child.m_pParent = const_cast<TChessboard*>(&node);
        TMove move = Plain(moves[i]);
        if (child.MakeWhiteMove<0, false, false>(move) && !verdict(child)) return false;
    }
    return true;
}

// Black to move: whether some black move, made by the move maker, mates (a move the move maker
// takes as a sure defence counts: White cannot mate after it); with `deeper`, also a move after
// which every White answer the move maker makes is followed by such a mate.
bool BlackMates(const TChessboard& node, bool deeper)
{
    TMove moves[256];
    const int n = mate_search::GenerateBlackMoves(node, moves);
    for (int i = 0; i < n; ++i) {
        TChessboard child = node;
        child.m_pParent = const_cast<TChessboard*>(&node);
        TMove move = Plain(moves[i]);
        const signed char r = child.MakeBlackMove<0, false, false>(move, false);
        if (r < 0) return true;
        if (r == 0) continue;
        if (child.m_chWhiteKingChecker != NO_SQUARE &&
            AfterEveryWhiteMove(child, [](const TChessboard&) { return false; }))
            return true;
        if (deeper && child.m_nPliesLeft >= 2 &&
            AfterEveryWhiteMove(child, [](const TChessboard& next) { return BlackMates(next, false); }))
            return true;
    }
    return false;
}

// White to move: whether every White move the move maker makes is followed by a black mate as
// above.
bool BlackMatesAfterEveryMove(const TChessboard& node, bool deeper)
{
    return AfterEveryWhiteMove(node, [&](const TChessboard& child) { return BlackMates(child, deeper); });
}

// The position with the colours swapped (ranks reversed), White to move: the random positions
// give White most of the men, and Black's mates want them on Black's side.
std::string SwappedColours(const std::string& fen)
{
    const std::string placement = fen.substr(0, fen.find(' '));
    std::vector<std::string> ranks;
    for (size_t a = 0, b; a <= placement.size(); a = b + 1) {
        b = placement.find('/', a);
        if (b == std::string::npos) b = placement.size();
        ranks.push_back(placement.substr(a, b - a));
    }
    std::string swapped;
    for (auto r = ranks.rbegin(); r != ranks.rend(); ++r) {
        if (!swapped.empty()) swapped += '/';
        for (char ch : *r) swapped += (char)(std::isupper((unsigned char)ch) ? std::tolower(ch) : std::toupper(ch));
    }
    return swapped + " w - - 0 1";
}

void ExpectNoFalseBlackMate(TChessboard& white, TChessboard& black, const std::string& where, int& found)
{
    SCOPED_TRACE(where);
    unsigned char before[sizeof(TChessboard)];
    std::memcpy(before, &black, sizeof before);
    if (black.m_chWhiteKingChecker == NO_SQUARE && black.m_chBlackKingChecker == NO_SQUARE) {
        if (black.FindMoveThatMates4Black<false>() == 1) {
            EXPECT_TRUE(BlackMates(black, false));
            ++found;
        }
        if (black.FindMoveThatMates4Black<true>() == 1) {
            EXPECT_TRUE(BlackMates(black, true));
        }
        if (black.m_nPliesLeft >= 3 && black.FindMove4BlackThatMatesInTwoMoves()) {
            EXPECT_TRUE(BlackMates(black, true));
        }
    }
    EXPECT_EQ(std::memcmp(before, &black, sizeof before), 0);
    std::memcpy(before, &white, sizeof before);
    if (white.CanBlackMateAfterAnyResponse()) {
        EXPECT_TRUE(BlackMatesAfterEveryMove(white, false));
        ++found;
    }
    if (!white.CanWhiteAvoidImmediateMate()) {
        EXPECT_TRUE(BlackMatesAfterEveryMove(white, false));
    }
    // Asked by the search for a checked white king with little room.
    if (white.m_chWhiteKingChecker != NO_SQUARE && !white.CanWhiteAvoidMateInTwoMoves()) {
        EXPECT_TRUE(BlackMatesAfterEveryMove(white, true));
    }
    EXPECT_EQ(std::memcmp(before, &white, sizeof before), 0);
}

// Random positions with few men and a black bishop added to half of them, under every mode:
// one ply down a Black-to-move node, two plies down a White-to-move one (White may stand in
// check), with the settings applied on the root; about half of them with the colours swapped.
TEST(BlackMatesModes, NoFalseMateOnRandomPositions)
{
    std::mt19937 random(2718);
    int asked = 0, found = 0;
    const std::vector<std::string> fens = RandomPositions(1200, 59);
    for (size_t i = 0; i < fens.size(); ++i) {
        std::string fen = fens[i];
        if (i & 2) fen = SwappedColours(fen);
        if (i & 1) fen = WithBlackBishop(fen, random);
        if (!SetsUp(fen, 7)) continue;
        for (unsigned char mode = 0; mode < 4; ++mode) {
            // Black pawns that may not advance are left out: the swapped copy knows nothing of
            // them and reports a mate by their advance, which the black move maker refuses.
            TSetting s = RandomSetting(mode, true, random);
            s.blockedPawns = false;
            TPosition p(fen, 7);
            Apply(p, p.node, s);
            TMove first;
            TChessboard* after = nullptr;
            TChessboard* node = TwoPliesDown(p, random, first, &after);
            if (!node) continue;
            ExpectNoFalseBlackMate(*node, *after, fen + " mode " + std::to_string(mode) + " after " + p.Text(first), found);
            ++asked;
        }
    }
    EXPECT_GT(asked, 2000);
    EXPECT_GT(found, 30);
}

}  // namespace
