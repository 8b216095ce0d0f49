// How many black figures are not blocked, judged from the blocked-figure analysis of the root:
// at the root its stored counts, below it the root's blocked and the kept-blocked figures
// tested again where they stand now.
#include "chess/board/core/chessboard.h"

#include <vector>

#include "chess/search/threads/thread_info.h"

namespace {

enum EKind { KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT };

constexpr unsigned char kKindCode[4] = {BQ, BR, BB, BN};
constexpr int kKindCount[4] = {TChessboard::PC_BQ, TChessboard::PC_BR, TChessboard::PC_BB,
                               TChessboard::PC_BN};

// The square a piece standing on `square` at the root stands on now, following the moves played
// since the root; -1 when a move took it.
int SquareNow(const std::vector<TMove>& moves, int square)
{
    for (const TMove& m : moves) {
        if (m.from == m.to) continue;  // a null move
        if (m.from == square) square = m.to;
        else if (m.to == square) return -1;
    }
    return square;
}

// The figures of the kind that are still blocked on the node, out of those the search keeps
// blocked and those the root's analysis found blocked. The root's counts include the second
// kind (a shut-in rook the candidate rules leave off when Black has a free rook), so leaving
// them out here would call them free one ply below the root although nothing has moved.
int StillBlocked(const TChessboard& node, const TThreadInfo& info, const TChessboard& root,
                 int kind)
{
    std::vector<TMove> moves;
    for (const TChessboard* b = &node; b && b != &root && !b->IsRoot() && b->m_pParent;
         b = b->m_pParent)
        moves.insert(moves.begin(), b->m_lastMove);
    TCustomSetOfSquares<24> squares{};
    for (int i = 0; i < info.m_nDLFUCount && i < 8; ++i)
        if (info.m_arDLFUSquares[i] < 64) squares.Insert(info.m_arDLFUSquares[i]);
    for (int i = 0; i < info.m_setBlockedSquares.Size(); ++i) squares.Insert(info.m_setBlockedSquares[i]);
    int blocked = 0;
    for (int i = 0; i < squares.Size(); ++i) {
        const int listed = squares[i];
        if (root.m_arBoard[listed] != kKindCode[kind]) continue;
        const int s = SquareNow(moves, listed);
        if (s < 0 || node.m_arBoard[s] != kKindCode[kind]) continue;
        const char f = (char)(s & 7), r = (char)(s >> 3);
        TCustomSetOfSquares<23> figures{}, guards{};
        unsigned char exits = 0;
        bool still = false;
        switch (kind) {
            case KIND_QUEEN: still = node.IsBlackQueenBlockedEffectively(f, r, figures, guards); break;
            case KIND_ROOK: still = node.IsBlackRookBlockedEffectively(f, r, exits, guards); break;
            case KIND_BISHOP:
                still = node.IsBlackBishopBlockedEffectively(f, r, exits, guards, true);
                break;
            default: still = node.IsBlackKnightBlocked<0>(f, r, true); break;
        }
        blocked += still;
    }
    return blocked;
}

// The figures of the kind that are not blocked.
int Unblocked(const TChessboard& node, int kind)
{
    const int count = node.m_arPieceCount[kKindCount[kind]];
    const TChessboard* root = node.GetRootChessboard();
    if (!count || !node.m_pStack || !root) return count;
    const TThreadInfo& info = node.GetThreadInfo();
    const int stored = info.m_arBlockedBlackFigures[kind];
    if (stored <= 0) return count;
    const int blocked = node.IsRoot() ? stored : StillBlocked(node, info, *root, kind);
    return std::max(0, count - blocked);
}

}  // namespace

unsigned char TChessboard::GetUnblockedBlackQueens() const
{
    return (unsigned char)Unblocked(*this, KIND_QUEEN);
}

unsigned char TChessboard::GetUnblockedBlackRooks() const
{
    return (unsigned char)Unblocked(*this, KIND_ROOK);
}

unsigned char TChessboard::GetUnblockedBlackBishops() const
{
    return (unsigned char)Unblocked(*this, KIND_BISHOP);
}

unsigned char TChessboard::GetUnblockedBlackMajorFigures() const
{
    return (unsigned char)(Unblocked(*this, KIND_QUEEN) + Unblocked(*this, KIND_ROOK));
}

unsigned char TChessboard::GetUnblockedBlackFigures() const
{
    int n = 0;
    for (int kind = KIND_QUEEN; kind <= KIND_KNIGHT; ++kind) n += Unblocked(*this, kind);
    return (unsigned char)n;
}
