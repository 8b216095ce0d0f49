#pragma once
// Sets up a mate problem from a FEN code for the solver tests and the solve tool: the side to
// move must be White; castling rights the code denies go into the problem's moved-pieces
// record and an en-passant square into the problem's en-passant square.

#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "chess/board/core/chessboard.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/options.h"
#include "../../support/offline_tablebase.h"

namespace test_support {

inline std::vector<std::string> FenFields(const std::string& fen)
{
    std::vector<std::string> fields;
    for (size_t pos = 0; pos < fen.size();) {
        size_t end = fen.find(' ', pos);
        if (end == std::string::npos) end = fen.size();
        if (end > pos) fields.push_back(fen.substr(pos, end - pos));
        pos = end + 1;
    }
    return fields;
}

// Places the position of `fen` on the problem's board for a mate in `moves`; false when the
// code is refused or Black is to move, with the reason in `refusal` when it is given.
// PrepareFindMate is left to the caller.
inline bool SetUpMateProblem(TProblem& problem, const std::string& fen, int moves, std::string* refusal = nullptr)
{
    KeepTablebaseOffline();
    // The register's room follows the memory option, which the application reads at start.
    if (g_ulMaxMemPerProblemMBs == 0) g_ulMaxMemPerProblemMBs = 256;
    problem.m_tempRegister.UpdateMemSettings();
    const std::vector<std::string> fields = FenFields(fen);
    if (fields.size() > 1 && fields[1] != "w") {
        if (refusal) *refusal = "White must be to move";
        return false;
    }
    TChessboard& root = *problem.GetChessboard();
    const uint16_t plies = (uint16_t)(2 * moves - 1);
    problem.m_nHalfMoves = problem.m_nOrigHalfMoves = plies;
    root.m_nPliesLeft = root.m_nTaskPlies = plies;
    if (!root.FromFEN(fen.c_str(), nullptr, nullptr, false, refusal)) {
        if (refusal && refusal->empty()) *refusal = "invalid FEN code";
        return false;
    }
    root.m_pProblem = &problem;

    const std::string rights = fields.size() > 2 ? fields[2] : "-";
    struct TSide { unsigned char king, code, rook; char kingside, queenside; };
    static constexpr TSide kSides[2] = {{4, WK, WR, 'K', 'Q'}, {60, BK, BR, 'k', 'q'}};
    problem.m_nMovedPieces = 0;
    auto add = [&problem](unsigned char sq) {
        if (problem.m_nMovedPieces < 6) problem.m_arMovedPieces[problem.m_nMovedPieces++] = sq;
    };
    for (const TSide& side : kSides) {
        if (root.m_arBoard[side.king] != side.code) continue;
        const bool ks = rights.find(side.kingside) != std::string::npos;
        const bool qs = rights.find(side.queenside) != std::string::npos;
        if (!ks && !qs) add(side.king);
        if (!ks && root.m_arBoard[side.king + 3] == side.rook) add(side.king + 3);
        if (!qs && root.m_arBoard[side.king - 4] == side.rook) add(side.king - 4);
    }
    const std::string ep = fields.size() > 3 ? fields[3] : "-";
    problem.m_nEnPassantSquare = NO_SQUARE;
    if (ep.size() == 2 && ep[0] >= 'a' && ep[0] <= 'h' && ep[1] == '6') {
        const int target = 40 + (ep[0] - 'a');
        if (root.m_arBoard[target - 8] == BP) problem.m_nEnPassantSquare = (unsigned char)(target - 8);
    }
    return true;
}

// The long-notation text of a key move in the problem's position.
inline std::string KeyMoveText(const TChessboard& root, const TMove& move)
{
    char text[16];
    const unsigned char piece = root.m_arBoard[move.from];
    const bool enPassant = (piece & PT_MASK) == PT_PAWN && (move.from & 7) != (move.to & 7);
    move.GetMoveDescription(text, piece, root.m_arBoard[move.to] != 0 || enPassant);
    return text;
}

// Posts a next-move request (re-queue setting 1) for the node `depth` plies from the end,
// addressed to all threads; the request in force comes back once it is served.
inline bool PlaceNextMoveRequest(TProblem& problem, uint16_t depth)
{
    return problem.PostNextMoveRequest(TProblem::ALL_THREADS, depth, 1);
}

// Prepares the problem's board for a mate in `moves` and returns the texts of the key moves
// the search finds (every one in all-solutions mode).
// `setUp` runs on the prepared root before the search (heuristics, thread-record settings);
// `stopBeforePassTwo` is handed to the search.
inline std::set<std::string> FindKeyMoves(TProblem& problem, int moves,
                                          unsigned char mode = SM_ALL_SOLUTIONS,
                                          void (*setUp)(TChessboard&, const void*) = nullptr,
                                          const void* context = nullptr,
                                          bool stopBeforePassTwo = false)
{
    TChessboard& root = *problem.GetChessboard();
    const int plies = 2 * moves - 1;
    root.PrepareFindMate(plies, false, nullptr);
    problem.m_nSolutionMode = mode;
    if (setUp) setUp(root, context);
    const TChessboard position = root;
    TMoves<TMove> solutions;
    root.FindMate<false>(plies, &solutions, stopBeforePassTwo, false, true, false, false, 1);
    std::set<std::string> keys;
    for (const TMove& move : solutions) keys.insert(KeyMoveText(position, move));
    return keys;
}

}  // namespace test_support
