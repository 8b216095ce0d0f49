#include "search/support/brute_force_mate.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <random>
#include <unordered_map>

#include "board/support/legal_moves.h"
#include "board/support/placement_text.h"
#include "chess/board/core/chess_exception.h"
#include "search/support/mate_problem.h"

namespace {

// The move made on a fresh copy of the node; a legal move the maker refuses ends the run, as
// every answer after it would be wrong.
void MakeMove(const TChessboard& node, const TMove& move, TChessboard& child)
{
    child = node;
    child.m_pParent = const_cast<TChessboard*>(&node);
    TMove copy = move;
    const bool made = node.IsWhiteToMove() ? child.MakeWhiteMove<1, false, false>(copy)
                                           : child.MakeBlackMove<1, false, false>(copy, false) > 0;
    if (!made) std::abort();
}

// Check by an attack on the black king's square, not by the node's check-state byte.
bool BlackInCheck(const TChessboard& node)
{
    return node.IsSquareAttackedByWhite<true>(node.m_posBlackKing.x, node.m_posBlackKing.y);
}

bool WhiteMatesWithin(const TChessboard& node, int moves);

// Whether White's `move` mates at once, or leaves Black a move and meets every Black move with
// a mate in at most `moves` - 1, as `matesWithin` (node, moves) tells.
template <class TMatesWithin>
bool MoveForcesMateBy(const TChessboard& node, const TMove& move, int moves, TMatesWithin&& matesWithin)
{
    TChessboard child;
    MakeMove(node, move, child);
    TMove replies[256];
    const int n = LegalMoves(child, replies);
    if (n == 0) return BlackInCheck(child);
    if (moves == 1) return false;
    for (int i = 0; i < n; ++i) {
        TChessboard grandchild;
        MakeMove(child, replies[i], grandchild);
        if (!matesWithin(grandchild, moves - 1)) return false;
    }
    return true;
}

bool MoveForcesMate(const TChessboard& node, const TMove& move, int moves)
{
    return MoveForcesMateBy(node, move, moves, WhiteMatesWithin);
}

bool WhiteMatesWithin(const TChessboard& node, int moves)
{
    TMove candidates[256];
    const int n = LegalMoves(node, candidates);
    for (int i = 0; i < n; ++i)
        if (MoveForcesMate(node, candidates[i], moves)) return true;
    return false;
}

// The minimax of WhiteMatesWithin with a table of settled positions (White to move): the
// squares and the square of a black pawn that just made a double step (an en-passant chance).
class TSettledPositions {
public:
    bool MoveForcesMate(const TChessboard& node, const TMove& move, int moves)
    {
        return MoveForcesMateBy(node, move, moves,
                                [this](const TChessboard& next, int left) { return MatesWithin(next, left); });
    }

    // White to move: the fewest moves, up to `moves`, in which White mates (0: none).
    int MateLength(const TChessboard& node, int moves)
    {
        for (int depth = 1; depth <= moves; ++depth)
            if (MatesWithin(node, depth)) return depth;
        return 0;
    }

private:
    using TKey = std::array<unsigned char, 65>;
    struct TKeyHash {
        size_t operator()(const TKey& key) const
        {
            uint64_t h = 1469598103934665603ull;
            for (unsigned char byte : key) h = (h ^ byte) * 1099511628211ull;
            return (size_t)h;
        }
    };
    // Mate within `mates` moves is proven, within `fails` moves disproven (0: nothing known).
    struct TSettled {
        unsigned char mates = 255, fails = 0;
    };

    static TKey KeyOf(const TChessboard& node)
    {
        TKey key;
        std::memcpy(key.data(), node.m_arBoard, 64);
        const TMove& last = node.m_lastMove;
        const bool doubleStep = (node.m_arBoard[last.to] & PT_MASK) == PT_PAWN &&
                                (last.from > last.to ? last.from - last.to : last.to - last.from) == 16;
        key[64] = doubleStep ? last.to : 255;
        return key;
    }

    // White to move: a mate in at most `moves`, the shorter mates tried first.
    bool MatesWithin(const TChessboard& node, int moves)
    {
        const TKey key = KeyOf(node);
        TSettled known = m_table[key];
        if (moves >= known.mates) return true;
        if (moves <= known.fails) return false;
        TMove candidates[256];
        const int n = LegalMoves(node, candidates);
        for (int depth = known.fails + 1; depth <= moves; ++depth) {
            for (int i = 0; i < n; ++i) {
                if (MoveForcesMate(node, candidates[i], depth)) {
                    m_table[key].mates = (unsigned char)depth;
                    return true;
                }
            }
            m_table[key].fails = (unsigned char)depth;
        }
        return false;
    }

    std::unordered_map<TKey, TSettled, TKeyHash> m_table;
};

bool Adjacent(int a, int b)
{
    return std::abs(a % 8 - b % 8) <= 1 && std::abs(a / 8 - b / 8) <= 1;
}

// Whether the position is refused: by the FEN reader, or by the problem when Black's king is
// in check with White to move.
bool Refused(const std::string& fen)
{
    TProblem problem;
    if (!test_support::SetUpMateProblem(problem, fen, 1)) return true;
    try {
        problem.GetChessboard()->PrepareFindMate(1, false, nullptr);
    } catch (const ChessException&) {
        return true;
    }
    return false;
}

// The problem of `fen` for the solver with a table, whose key knows no castling rights.
void SetUpTableProblem(TProblem& problem, const std::string& fen, int moves)
{
    const std::vector<std::string> fields = test_support::FenFields(fen);
    if (fields.size() > 2 && fields[2] != "-") std::abort();
    if (!test_support::SetUpMateProblem(problem, fen, moves)) std::abort();
}

}  // namespace

std::set<std::string> BruteForceKeyMoves(const std::string& fen, int moves)
{
    TProblem problem;
    if (!test_support::SetUpMateProblem(problem, fen, moves)) std::abort();
    const TChessboard& root = *problem.GetChessboard();
    TMove candidates[256];
    const int n = LegalMoves(root, candidates);
    std::set<std::string> keys;
    for (int i = 0; i < n; ++i)
        if (MoveForcesMate(root, candidates[i], moves))
            keys.insert(test_support::KeyMoveText(root, candidates[i]));
    return keys;
}

std::set<std::string> BruteForceKeyMovesWithTable(const std::string& fen, int moves)
{
    TProblem problem;
    SetUpTableProblem(problem, fen, moves);
    const TChessboard& root = *problem.GetChessboard();
    TMove candidates[256];
    const int n = LegalMoves(root, candidates);
    TSettledPositions table;
    std::set<std::string> keys;
    for (int i = 0; i < n; ++i)
        if (table.MoveForcesMate(root, candidates[i], moves))
            keys.insert(test_support::KeyMoveText(root, candidates[i]));
    return keys;
}

std::vector<std::string> RandomMatePositions(int count, int maxPieces, unsigned seed)
{
    std::mt19937 rng(seed);
    static const char kWhite[] = "QQRRRBBNNPPP";
    static const char kBlack[] = "ppppnbrq";
    std::vector<std::string> result;
    while ((int)result.size() < count) {
        char board[64] = {};
        auto freeSquare = [&](int low, int high) {
            for (;;) {
                const int s = low + (int)(rng() % (unsigned)(high - low));
                if (!board[s]) return s;
            }
        };
        const int whiteKing = freeSquare(0, 64);
        board[whiteKing] = 'K';
        // Every second black king stands on the edge, where most short mates happen.
        const bool edge = rng() % 2 == 0;
        int blackKing;
        do blackKing = freeSquare(0, 64);
        while (Adjacent(blackKing, whiteKing) || (edge && !OnEdge(blackKing)));
        board[blackKing] = 'k';
        // In every third position the pawns among the first two pieces stand one step from
        // promotion.
        const bool promoting = rng() % 3 == 0;
        const int extra = 1 + (int)(rng() % (unsigned)maxPieces);
        for (int i = 0; i < extra; ++i) {
            const bool black = i > 0 && rng() % 3 == 0;
            const char letter = black ? kBlack[rng() % (sizeof kBlack - 1)]
                                      : kWhite[rng() % (sizeof kWhite - 1)];
            int square;
            if (letter == 'P' && promoting && i < 2) square = freeSquare(48, 56);
            else if (letter == 'p' && promoting && i < 2) square = freeSquare(8, 16);
            else if (letter == 'P' || letter == 'p') square = freeSquare(8, 56);
            else square = freeSquare(0, 64);
            board[square] = letter;
        }
        const std::string fen = PlacementText(board) + " w - - 0 1";
        if (!Refused(fen)) result.push_back(fen);
    }
    return result;
}

std::map<std::string, int> BruteForceDefenceLengths(const std::string& fen, const std::string& key, int moves)
{
    TProblem problem;
    SetUpTableProblem(problem, fen, moves);
    const TChessboard& root = *problem.GetChessboard();
    TMove candidates[256];
    const int n = LegalMoves(root, candidates);
    std::map<std::string, int> lengths;
    for (int i = 0; i < n; ++i) {
        if (test_support::KeyMoveText(root, candidates[i]) != key) continue;
        TChessboard afterKey;
        MakeMove(root, candidates[i], afterKey);
        TMove replies[256];
        const int answers = LegalMoves(afterKey, replies);
        TSettledPositions table;
        for (int j = 0; j < answers; ++j) {
            TChessboard afterAnswer;
            MakeMove(afterKey, replies[j], afterAnswer);
            lengths[test_support::KeyMoveText(afterKey, replies[j])] = table.MateLength(afterAnswer, moves - 1);
        }
        return lengths;
    }
    std::abort();
}
