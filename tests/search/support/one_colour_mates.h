#pragma once
// Mates under the one-colour modes and the move maker's other restrictions as the search sees
// them: White's moves as its white level generates them, Black's legal replies and the pass of
// one-colour play, every move made on a copy by the engine's move maker. The settings under
// which a node is asked (mode, walls and area of the cut-off bishop, the single-queen-mate
// heuristic, blocked black pawns) are applied to a position of the short-mate support.

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/support/legal_moves.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "search/support/short_mate_support.h"

namespace one_colour_mates {

inline TMove Plain(const TMove& move)
{
    return TMove{move.from, move.to, (unsigned char)(move.promotion & 0x1F), 0};
}

// The mating moves: White's moves made by the light move maker of the plain finder or the full
// one of the extended finders, which refuse the illegal ones, and Black's legal replies.
template <bool Light>
std::set<TMove> MatesAsMade(const TChessboard& node)
{
    TMove moves[256], replies[256];
    const int n = mate_search::GenerateWhiteMoves(node, moves);
    std::set<TMove> mates;
    for (int i = 0; i < n; ++i) {
        TChessboard child = node;
        child.m_pParent = const_cast<TChessboard*>(&node);
        TMove move = Plain(moves[i]);
        if (!child.MakeWhiteMove<0, false, Light>(move)) continue;
        if (child.m_chBlackKingChecker != NO_SQUARE && LegalMoves(child, replies) == 0)
            mates.insert(Plain(moves[i]));
    }
    return mates;
}

// Whether the move, made by the full move maker, mates or is followed, after every black answer
// (the pass of one-colour play included), by a position where `answered` holds; an answer the
// move maker takes as a sure defence refutes.
template <class Answered>
bool EveryAnswerAfter(const TChessboard& node, const TMove& move, Answered answered)
{
    TChessboard child = node;
    child.m_pParent = const_cast<TChessboard*>(&node);
    TMove made = move;
    if (!child.MakeWhiteMove<0, false, false>(made)) return false;
    TMove replies[257];
    int n = LegalMoves(child, replies);
    if (child.m_chBlackKingChecker == NO_SQUARE && (child.m_byFlags & 3))
        replies[n++] = TMove{child.BlackKingSquare(), child.BlackKingSquare(), 0, 0};
    if (n == 0) return child.m_chBlackKingChecker != NO_SQUARE;
    for (int i = 0; i < n; ++i) {
        TChessboard next = child;
        next.m_pParent = &child;
        TMove reply = replies[i];
        const signed char r = next.MakeBlackMove<0, false, false>(reply, false);
        if (r < 0) return false;
        if (r > 0 && !answered(next)) return false;
    }
    return true;
}

// Whether the move mates or leaves a mate in one after every black answer.
inline bool MatesAfterEveryAnswer(const TChessboard& node, const TMove& move)
{
    return EveryAnswerAfter(node, move, [](const TChessboard& next) { return !MatesAsMade<true>(next).empty(); });
}

// The first moves of White's mates in at most two moves.
inline std::set<TMove> MatesInTwoAsMade(const TChessboard& node)
{
    TMove moves[256];
    const int n = mate_search::GenerateWhiteMoves(node, moves);
    std::set<TMove> keys;
    for (int i = 0; i < n; ++i)
        if (MatesAfterEveryAnswer(node, Plain(moves[i]))) keys.insert(Plain(moves[i]));
    return keys;
}

inline bool AnyMatesAfterEveryAnswer(const TChessboard& node) { return !MatesInTwoAsMade(node).empty(); }

// The settings under which a node is asked: the one-colour mode, whether the node is the first
// of its line (where the third mode lifts the cut-off bishop), the squares of that mode's walls
// and area, the single-queen-mate heuristic with the white king's square fixed, and black
// pawns that may capture but not advance.
struct TSetting {
    unsigned char mode;
    bool firstMove;
    std::vector<unsigned char> walls, area;
    bool singleQueenMate, blockedPawns = false;
};

inline void Apply(short_mate_support::TPosition& p, TChessboard& node, const TSetting& s)
{
    node.m_byFlags = (unsigned char)((node.m_byFlags & ~3u) | s.mode);
    p.info.m_setSeparatedBishopPawns.Clear();
    p.info.m_setSeparatedBishopArea.Clear();
    for (unsigned char sq : s.walls) p.info.m_setSeparatedBishopPawns.Insert(sq);
    for (unsigned char sq : s.area) p.info.m_setSeparatedBishopArea.Insert(sq);
    p.info.m_setSQMFixedPieces.Clear();
    if (s.singleQueenMate) {
        node.m_nSpecialHeuristics |= TChessboard::SH_SINGLEQUEENMATE;
        p.info.m_setSQMFixedPieces.Insert(node.m_posWhiteKing.ToSquare());
    }
    if (s.blockedPawns)
        for (unsigned char& code : node.m_arBoard)
            if (code == BP) code |= BLACK_PAWN_NO_ADVANCE;
}

// A setting of the given mode drawn at random: the single-queen-mate heuristic and blocked
// black pawns each in one case of four, and in the third mode up to three squares of walls and
// area.
inline TSetting RandomSetting(unsigned char mode, bool firstMove, std::mt19937& random)
{
    TSetting s{mode, firstMove, {}, {}, (random() % 4) == 0, (random() % 4) == 0};
    if (mode == 3)
        for (int k = (int)(random() % 4); k > 0; --k)
            (k & 1 ? s.walls : s.area).push_back((unsigned char)(random() % 64));
    return s;
}

// The position with a black bishop added on the first empty square from a random one (the
// bishop the third mode cuts off).
inline std::string WithBlackBishop(const std::string& fen, std::mt19937& random)
{
    const std::string placement = fen.substr(0, fen.find(' '));
    char board[64];
    std::memset(board, 0, sizeof board);
    for (int r = 7, f = 0, k = 0; k < (int)placement.size(); ++k) {
        const char ch = placement[k];
        if (ch == '/') { --r; f = 0; }
        else if (ch >= '1' && ch <= '8') f += ch - '0';
        else board[r * 8 + f++] = ch;
    }
    int sq = (int)(random() % 64);
    while (board[sq]) sq = (sq + 1) % 64;
    board[sq] = 'b';
    return PlacementText(board) + " w - - 0 1";
}

// A random White move and a random black answer from the root of the position, made in the
// stack slots below it so that the line has a parent and a grandparent: the node two plies
// down, or null when a side has no move or the move maker refuses one. `first` is White's
// move, `after` the node between.
inline TChessboard* TwoPliesDown(short_mate_support::TPosition& p, std::mt19937& random, TMove& first,
                                 TChessboard** after = nullptr)
{
    TMove moves[256];
    const int n1 = LegalMoves(p.node, moves);
    if (n1 == 0) return nullptr;
    const int plies = p.node.m_nPliesLeft;
    TChessboard& between = p.node.m_pStack->m_pBoards[plies];
    between = p.node;
    between.m_pParent = &p.node;
    first = Plain(moves[random() % n1]);
    TMove move = first;
    if (!between.MakeWhiteMove<1, false, false>(move)) return nullptr;
    if (after) *after = &between;
    const int n2 = LegalMoves(between, moves);
    if (n2 == 0) return nullptr;
    TChessboard& node = p.node.m_pStack->m_pBoards[plies - 1];
    node = between;
    node.m_pParent = &between;
    TMove reply = Plain(moves[random() % n2]);
    if (node.MakeBlackMove<1, false, false>(reply, false) != 1) return nullptr;
    return &node;
}

}  // namespace one_colour_mates
