// perft: counts the leaf nodes of the move tree of a position to a given depth, walking the
// tree with the engine's own generators and move makers, and checks every node on the way.
//
//   perft [--divide] [--fast] [--bulk] "<FEN>" <depth>
//
// The last line of the output is the node count. --divide first lists every root move with
// the count below it. Unless --fast, every node is checked: the legality filter keeps exactly
// the moves the move maker accepts, the single-reply test agrees with the moves found when the
// side to move is in check, the castling and en-passant tests agree with the legal moves, and
// every child equals the same position rebuilt from its squares (king squares, piece counts,
// check states, white figure list). A failed check prints "error:" and no count.
//
// Side to move, castling and en passant come from the FEN fields:
//   - Black to move: the root gets an even number of plies left.
//   - A castling right missing from the field while king and rook stand at home: the rook's
//     square (both rooks' and the king's when the side has no right) goes into the problem's
//     moved-pieces record.
//   - An en-passant square with White to move: the problem's en-passant square (the square of
//     the pawn that has just made its double step), which the generators honour at the root.
//     With Black to move the root instead becomes the child of the position before White's
//     double step, which is made on the board, so that the last move carries it.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chess/board/core/board_masks.h"
#include "chess/board/core/chessboard.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"

namespace {

struct TOptions {
    bool divide = false;
    bool check = true;
    bool bulk = false;  // the last ply counted by the legality filter, its moves not made
};

[[noreturn]] void Fail(const TChessboard& node, const std::string& what)
{
    std::printf("error: %s in %s\n", what.c_str(), node.GetFENCode(false).c_str());
    std::exit(1);
}

std::string MoveText(const TChessboard& node, const TMove& move)
{
    char text[8];
    move.GetMoveDescription(text, node.m_arBoard[move.from], node.m_arBoard[move.to] != 0);
    return text;
}

// Pseudo-legal moves of the side to move, as the search gathers them.
unsigned char Generate(const TChessboard& node, TMove* moves)
{
    const bool white = node.IsWhiteToMove();
    if (white ? node.m_chWhiteKingChecker != NO_SQUARE : node.m_chBlackKingChecker != NO_SQUARE)
        return white ? node.FindMoves4WhiteWhenChecked(moves)
                     : node.FindMoves4BlackWhenChecked(moves);
    unsigned char n = 0;
    for (uint64_t own = SquaresWithAnyBit(node.m_arBoard, white ? WHITE : BLACK); own;) {
        const unsigned char sq = (unsigned char)PopLowestSquare(own);
        n += white ? node.FindMoves4WhiteByIndex<false, false>(sq, moves + n)
                   : node.FindMoves4BlackByIndex<false>(sq, moves + n);
    }
    return n;
}

bool Contains(const TMove* moves, int count, const TMove& move)
{
    for (int i = 0; i < count; ++i)
        if (moves[i] == move) return true;
    return false;
}

// The child equals the same squares rebuilt from scratch.
void CheckAgainstRebuild(const TChessboard& child)
{
    TChessboard rebuilt = child;
    if (!rebuilt.FillKingInfo<false, false>(false)) Fail(child, "position refused by the rebuild");
    if (!(rebuilt.m_posWhiteKing == child.m_posWhiteKing) ||
        !(rebuilt.m_posBlackKing == child.m_posBlackKing))
        Fail(child, "king square differs");
    if (std::memcmp(rebuilt.m_arPieceCount, child.m_arPieceCount, sizeof child.m_arPieceCount))
        Fail(child, "piece count differs");
    if (rebuilt.m_chWhiteKingChecker != child.m_chWhiteKingChecker ||
        rebuilt.m_chBlackKingChecker != child.m_chBlackKingChecker)
        Fail(child, "check state differs");
    if (!child.m_bWhiteFigureSquaresValid) return;
    // A valid incremental list holds the squares of each kind, in any order of its slots.
    if (!rebuilt.m_bWhiteFigureSquaresValid) Fail(child, "figure list valid only incrementally");
    static constexpr int kSlot[4] = {TChessboard::WFS_ROOK, TChessboard::WFS_BISHOP,
                                     TChessboard::WFS_KNIGHT, TChessboard::WFS_QUEEN};
    static constexpr int kCount[4] = {TChessboard::PC_WR, TChessboard::PC_WB, TChessboard::PC_WN,
                                      TChessboard::PC_WQ};
    for (int k = 0; k < 4; ++k) {
        const int n = child.m_arPieceCount[kCount[k]];
        for (int i = 0; i < n; ++i) {
            bool found = false;
            for (int j = 0; j < n; ++j)
                found |= child.m_arWhiteFigureSquares[kSlot[k] + i] ==
                         rebuilt.m_arWhiteFigureSquares[kSlot[k] + j];
            if (!found) Fail(child, "figure list differs");
        }
    }
}

// Checks on the node whose legal moves are `legal` (made successfully).
void CheckNode(TChessboard& node, TMove* pseudo, unsigned char count, const TMove* legal,
               int nLegal)
{
    const bool white = node.IsWhiteToMove();
    TMove filtered[256];
    std::memcpy(filtered, pseudo, count * sizeof(TMove));
    const int nFiltered = white ? node.FilterOutIllegalWhiteMoves(filtered, count)
                                : node.FilterOutIllegalBlackMoves<true>(filtered, count);
    if (nFiltered != nLegal)
        Fail(node, "legality filter keeps " + std::to_string(nFiltered) +
                       " moves, the move maker " + std::to_string(nLegal));
    for (int i = 0; i < nLegal; ++i)
        if (!Contains(filtered, nFiltered, legal[i]))
            Fail(node, "legality filter drops " + MoveText(node, legal[i]));

    const unsigned char checker = white ? node.m_chWhiteKingChecker : node.m_chBlackKingChecker;
    if (checker != NO_SQUARE) {
        const bool reply = white ? node.FindOneValidMove4WhiteWhenChecked<true>()
                                 : node.FindOneValidMove4BlackWhenChecked();
        if (reply != (nLegal > 0)) Fail(node, "single-reply test disagrees");
    }

    // Castling and en passant tests against the legal moves.
    const int base = white ? 0 : 56;
    unsigned char castling = 0;
    bool enPassant = false;
    for (int i = 0; i < nLegal; ++i) {
        const TMove& m = legal[i];
        if (m.from == base + 4 && (node.m_arBoard[m.from] & PT_MASK) == PT_KING) {
            if (m.to == base + 6) castling |= 1;
            if (m.to == base + 2) castling |= 2;
        }
        enPassant |= (node.m_arBoard[m.from] & PT_MASK) == PT_PAWN && (m.from & 7) != (m.to & 7) &&
                     node.m_arBoard[m.to] == 0;
    }
    if ((white ? node.IsWhiteCastlingPossible() : node.IsBlackCastlingPossible()) != castling)
        Fail(node, "castling test disagrees");
    if (node.m_pParent && node.IsEnPassantPossible() != enPassant)
        Fail(node, "en-passant test disagrees");
}

uint64_t Perft(TChessboard& node, int depth, const TOptions& options, bool root)
{
    TMove pseudo[256], legal[256];
    const unsigned char count = Generate(node, pseudo);
    const bool white = node.IsWhiteToMove();
    if (options.bulk && depth == 1 && !(root && options.divide))
        return white ? node.FilterOutIllegalWhiteMoves(pseudo, count)
                     : node.FilterOutIllegalBlackMoves<false>(pseudo, count);
    TChessboard& child = node.m_pStack->m_pBoards[node.m_nPliesLeft];
    uint64_t nodes = 0;
    int nLegal = 0;
    for (int i = 0; i < count; ++i) {
        child = node;
        child.m_pParent = &node;
        TMove move = pseudo[i];
        const bool made = white ? child.MakeWhiteMove<1, false, false>(move)
                                : child.MakeBlackMove<1, false, false>(move, false) > 0;
        if (!made) continue;
        legal[nLegal++] = pseudo[i];
        if (options.check) CheckAgainstRebuild(child);
        const uint64_t below = depth > 1 ? Perft(child, depth - 1, options, false) : 1;
        if (root && options.divide)
            std::printf("%s %llu\n", MoveText(node, pseudo[i]).c_str(), (unsigned long long)below);
        nodes += below;
    }
    if (options.check) CheckNode(node, pseudo, count, legal, nLegal);
    return nodes;
}

std::vector<std::string> Fields(const std::string& fen)
{
    std::vector<std::string> fields;
    for (size_t pos = 0; pos < fen.size();) {
        const size_t end = std::min(fen.find(' ', pos), fen.size());
        if (end > pos) fields.push_back(fen.substr(pos, end - pos));
        pos = end + 1;
    }
    return fields;
}

// Puts the squares of castling rights the FEN code denies into the moved-pieces record.
void RecordLostCastlingRights(TProblem& problem, const TChessboard& node, const std::string& rights)
{
    struct TSide {
        unsigned char king, code, rook;
        char kingside, queenside;
    };
    static constexpr TSide kSides[2] = {{4, WK, WR, 'K', 'Q'}, {60, BK, BR, 'k', 'q'}};
    for (const TSide& side : kSides) {
        if (node.m_arBoard[side.king] != side.code) continue;
        const bool ks = rights.find(side.kingside) != std::string::npos;
        const bool qs = rights.find(side.queenside) != std::string::npos;
        auto add = [&problem](unsigned char sq) {
            if (problem.m_nMovedPieces < 6)
                problem.m_arMovedPieces[problem.m_nMovedPieces++] = sq;
        };
        if (!ks && !qs) add(side.king);
        if (!ks && node.m_arBoard[side.king + 3] == side.rook) add(side.king + 3);
        if (!qs && node.m_arBoard[side.king - 4] == side.rook) add(side.king - 4);
    }
}

void Usage()
{
    std::printf(
        "usage: perft [--divide] [--fast] [--bulk] \"<FEN>\" <depth>\n"
        "  Prints the number of leaf nodes of the move tree as its last line.\n"
        "  --divide  first lists every root move with the count below it\n"
        "  --fast    skips the per-node checks (filter, single-reply, castling and\n"
        "            en-passant tests, rebuilt node); a failed check prints \"error:\"\n"
        "  The side to move sets the root's ply parity (odd for White, even for Black).\n"
        "  A castling right missing from the FEN while king and rook stand at home puts\n"
        "  their square into the problem's moved-pieces record.\n"
        "  En passant: with White to move the square of the pawn that has just made its\n"
        "  double step becomes the problem's en-passant square, which the generators\n"
        "  honour at the root; with Black to move the root becomes the child of the\n"
        "  position before White's double step, made on the board.\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv)
{
    TOptions options;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--divide"))
            options.divide = true;
        else if (!std::strcmp(argv[i], "--fast"))
            options.check = false;
        else if (!std::strcmp(argv[i], "--bulk"))
            options.check = false, options.bulk = true;
        else if (!std::strcmp(argv[i], "--help"))
            Usage();
        else
            args.push_back(argv[i]);
    }
    if (args.size() != 2) Usage();
    const int depth = std::atoi(args[1].c_str());
    if (depth < 1 || depth > 20) Usage();

    const std::vector<std::string> fields = Fields(args[0]);
    const bool white = fields.size() < 2 || fields[1] != "b";
    const std::string castling = fields.size() > 2 ? fields[2] : "-";
    const std::string enPassant = fields.size() > 3 ? fields[3] : "-";

    TProblem problem;
    TChessboard& root = *problem.GetChessboard();
    const uint16_t plies = (uint16_t)(2 * depth + (white ? 1 : 2));
    root.m_nPliesLeft = root.m_nTaskPlies = plies;
    auto stack = MakeChessboardStack(&root);
    root.m_pStack = stack.get();
    std::string refusal;
    if (!root.FromFEN(args[0].c_str(), nullptr, nullptr, false, &refusal)) {
        std::printf("error: %s\n", refusal.empty() ? "invalid FEN code" : refusal.c_str());
        return 1;
    }
    RecordLostCastlingRights(problem, root, castling);

    TChessboard* start = &root;
    if (enPassant.size() == 2 && enPassant[0] >= 'a' && enPassant[0] <= 'h') {
        const int target = (enPassant[1] - '1') * 8 + (enPassant[0] - 'a');
        if (white && target >= 40 && target < 48 && root.m_arBoard[target - 8] == BP) {
            problem.m_nEnPassantSquare = (unsigned char)(target - 8);
        } else if (!white && target >= 16 && target < 24 && root.m_arBoard[target + 8] == WP) {
            // Take the pawn back to its start square and make the double step on the board.
            root.m_arBoard[target + 8] = 0;
            root.m_arBoard[target - 8] = WP;
            root.m_nPliesLeft = root.m_nTaskPlies = (uint16_t)(plies + 1);
            if (!root.FillKingInfo<false, true>(true)) {
                std::printf("error: invalid position before the double step\n");
                return 1;
            }
            start = &stack->m_pBoards[root.m_nPliesLeft];
            *start = root;
            start->m_pParent = &root;
            TMove step{(unsigned char)(target - 8), (unsigned char)(target + 8), 0, 0};
            if (!start->MakeWhiteMove<1, false, false>(step)) {
                std::printf("error: the double step is illegal\n");
                return 1;
            }
        }
    }

    const uint64_t nodes = Perft(*start, depth, options, true);
    std::printf("%llu\n", (unsigned long long)nodes);
    return 0;
}
