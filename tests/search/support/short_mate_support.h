#pragma once
// Positions and plain oracles for the short-mate and quicker-mate tests: a problem whose board
// is the position with its own node stack, moves played by their text, reproducible random
// positions, and mates found by making every legal move (no ordering, register or heuristic).

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/support/legal_moves.h"
#include "board/support/placement_text.h"
#include "chess/registers/temporary/aggregated_register.h"
#include "chess/util/options.h"
#include "search/support/mate_problem.h"

namespace short_mate_support {

// A problem whose own board is the position, White to move with `plies` left, as the root of
// a search with a sized temporary register. `taskPlies` (0: the same) is the whole task.
struct TPosition {
    TProblem problem;
    TChessboard& node;
    TThreadInfo& info;
    TMove list[256];

    TPosition(const std::string& fen, int plies, int taskPlies = 0)
        : node(*problem.GetChessboard()), info(problem.GetChessboard()->GetThreadInfo())
    {
        g_ulMaxMemPerProblemMBs = 64;
        problem.m_tempRegister.UpdateMemSettings();
        problem.m_tempRegister.Init(1024, false);
        EXPECT_TRUE(test_support::SetUpMateProblem(problem, fen, (plies + 1) / 2)) << fen;
        node.PrepareFindMate(plies, false, nullptr);
        if (taskPlies) node.m_nTaskPlies = (uint16_t)taskPlies;
        info.m_pSearchRootBoard = &node;
        info.m_pMateInOneList = list;
    }
    std::string Text(const TMove& move) const { return test_support::KeyMoveText(node, move); }
};

// The plain mate in one: every legal White move made on a copy and Black's replies counted.
inline std::set<TMove> PlainMatesInOne(const TChessboard& node)
{
    TMove moves[256];
    const int n = LegalMoves(node, moves);
    std::set<TMove> mates;
    for (int i = 0; i < n; ++i) {
        TChessboard child = node;
        child.m_pParent = const_cast<TChessboard*>(&node);
        TMove move = moves[i];
        if (!child.MakeWhiteMove<1, false, false>(move)) continue;
        if (child.m_chBlackKingChecker != NO_SQUARE && !child.FindOneValidMove4BlackWhenChecked())
            mates.insert(TMove{moves[i].from, moves[i].to, (unsigned char)(moves[i].promotion & 0x1F), 0});
    }
    return mates;
}

// An empty board (64 letters, see PlacementText) with the two kings on random squares that do
// not touch.
inline void PlaceKings(char* board, std::mt19937& random)
{
    std::memset(board, 0, 64);
    const int wk = (int)(random() % 64);
    int bk;
    do bk = (int)(random() % 64);
    while (std::abs((wk & 7) - (bk & 7)) < 2 && std::abs((wk >> 3) - (bk >> 3)) < 2);
    board[wk] = 'K';
    board[bk] = 'k';
}

// Puts the man on a random square unless the square is taken or the man is a pawn on the
// first or last rank.
inline void PlaceMan(char* board, char piece, std::mt19937& random)
{
    const int sq = (int)(random() % 64);
    const bool pawn = piece == 'P' || piece == 'p';
    if (board[sq] || (pawn && (sq < 8 || sq >= 56))) return;
    board[sq] = piece;
}

// Reproducible legal positions with White to move: both kings and up to eight further men of
// either colour; White may be in check, Black not.
inline std::vector<std::string> RandomPositions(int count, unsigned seed)
{
    static const char kWhite[] = "QRRBBNNPPPPP", kBlack[] = "qrbnpppp";
    std::mt19937 random(seed);
    std::vector<std::string> fens;
    while ((int)fens.size() < count) {
        char board[64];
        PlaceKings(board, random);
        const int men = 1 + (int)(random() % 8);
        for (int i = 0; i < men; ++i) {
            const bool white = random() % 3 != 0;
            PlaceMan(board, white ? kWhite[random() % 12] : kBlack[random() % 8], random);
        }
        fens.push_back(PlacementText(board) + " w - - 0 1");
    }
    return fens;
}

// Whether the position sets up as a mate problem with `plies` left.
inline bool SetsUp(const std::string& fen, int plies)
{
    TProblem probe;
    if (!test_support::SetUpMateProblem(probe, fen, (plies + 1) / 2)) return false;
    try {
        probe.GetChessboard()->PrepareFindMate(plies, false, nullptr);
    } catch (const ChessException&) {
        return false;
    }
    return true;
}

// The random positions (as above) that set up as a mate problem with `plies` left.
inline std::vector<std::string> PlayablePositions(int count, unsigned seed, int plies)
{
    std::vector<std::string> playable;
    for (const std::string& fen : RandomPositions(count, seed))
        if (SetsUp(fen, plies)) playable.push_back(fen);
    return playable;
}

// Plays the legal move with the given text on the node; the child is made in the node's child
// slot of the stack.
// With `made` given, the move maker's answer is stored there (1 made, 0 refused, -1 a sure
// defence) instead of being expected to be a plain success; Mode selects the move makers.
template <unsigned char Mode = 1>
inline TChessboard& Play(TChessboard& node, const std::string& text, int* made = nullptr)
{
    TMove moves[256];
    const int n = LegalMoves(node, moves);
    for (int i = 0; i < n; ++i) {
        if (test_support::KeyMoveText(node, moves[i]) != text) continue;
        TChessboard& child = node.m_pStack->m_pBoards[node.m_nPliesLeft];
        child = node;
        child.m_pParent = &node;
        TMove move = moves[i];
        const int result = node.IsWhiteToMove() ? (child.MakeWhiteMove<Mode, false, false>(move) ? 1 : 0)
                                                : child.MakeBlackMove<Mode, false, false>(move, false);
        if (made)
            *made = result;
        else
            EXPECT_TRUE(result > 0) << text;
        return child;
    }
    ADD_FAILURE() << "no legal move " << text;
    if (made) *made = 0;
    return node;
}

// The plain oracle: whether White, to move, mates within `moves` moves, every legal move made
// on a copy and every legal reply answered.
inline bool PlainMatesWithin(const TChessboard& node, int moves);

// Black to move: whether every legal black move leaves White a plain mate within `moves`;
// without a legal move, whether Black is mated.
inline bool PlainMatedAfterEveryDefence(const TChessboard& node, int moves)
{
    TMove replies[256];
    const int n = LegalMoves(node, replies);
    if (n == 0) return node.m_chBlackKingChecker != NO_SQUARE;
    for (int i = 0; i < n; ++i) {
        TChessboard next = node;
        next.m_pParent = const_cast<TChessboard*>(&node);
        TMove reply = replies[i];
        if (next.MakeBlackMove<1, false, false>(reply, false) <= 0 || !PlainMatesWithin(next, moves))
            return false;
    }
    return true;
}

inline bool PlainMatesWithin(const TChessboard& node, int moves)
{
    if (moves == 1) return !PlainMatesInOne(node).empty();
    TMove first[256];
    const int n = LegalMoves(node, first);
    for (int i = 0; i < n; ++i) {
        TChessboard after = node;
        after.m_pParent = const_cast<TChessboard*>(&node);
        TMove move = first[i];
        if (after.MakeWhiteMove<1, false, false>(move) && PlainMatedAfterEveryDefence(after, moves - 1))
            return true;
    }
    return false;
}

}  // namespace short_mate_support
