// Recognition of the single-queen-mate position: a lone white queen drives the black king,
// whose other pieces are fixed for good, to a square where it mates from two squares away.
// The search that then drives the king works from the target squares chosen here.
#include <algorithm>
#include <cstdlib>

#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"
#include "chess/search/threads/thread_info.h"

namespace {

using B = TChessboard;

// Where the queen must stand to mate the king on the target square.
enum class EMatingLine { West, East, EitherOnRank, South, North, EitherOnFile, None };

// The queen's square as the white figure list records it (the board when the list is not
// valid); 255 when White has no queen.
unsigned char QueenSquare(const TChessboard& b)
{
    if (b.m_bWhiteFigureSquaresValid) return b.m_arWhiteFigureSquares[B::WFS_QUEEN];
    for (int sq = 0; sq < 64; ++sq)
        if (b.m_arBoard[sq] == WQ) return (unsigned char)sq;
    return 255;
}

}  // namespace

template <bool AnyDepth>
bool TChessboard::IsPositionTypeSQM()
{
    // A node without a thread record (a board shown, not searched) is classified without
    // recording the targets.
    TThreadInfo* info = m_pStack ? &GetThreadInfo() : nullptr;
    auto state = [info](signed char value) {
        if (info) info->m_cSingleQueenMateState = value;
    };
    // A black king in check with White to move is no position of the type.
    if (IsWhiteToMove() && m_chBlackKingChecker != NO_SQUARE) {
        state(-1);
        return false;
    }
    // The type with its target squares.
    if (ShouldUseSingleQueenMate<true, false>(false)) {
        const uint32_t targets = FindSingleQueenMateTargetSquares();
        if (info) {
            for (int k = 0; k < 4; ++k) info->m_arSingleQueenMateTargets[k] = (unsigned char)(targets >> (8 * k));
            info->m_solutionMoves.clear();
        }
        if (targets != 255) {
            m_nSpecialHeuristics |= SH_SINGLEQUEENMATE;
            state(0);
        }
    }
    if (m_nSpecialHeuristics & SH_SINGLEQUEENMATE) return true;
    // The type whose targets the search fixes later (the queen still to be made, or black
    // pawns that can still move).
    if (ShouldUseSingleQueenMate<true, AnyDepth>(true)) {
        if (info) info->m_solutionMoves.clear();
        m_nSpecialHeuristics |= SH_SINGLEQUEENMATE;
        state(1);
        return true;
    }
    state(-1);
    return false;
}
template bool TChessboard::IsPositionTypeSQM<false>();
template bool TChessboard::IsPositionTypeSQM<true>();

bool TChessboard::IsSingleQueenMateTargetSquare(char file, char rank) const
{
    const unsigned char queen = QueenSquare(*this);
    // Open for the king: on the board, no black piece but the king on it, and attacked by
    // nothing of White's but (at most) the queen.
    auto open = [&](int f, int r) {
        if (!OnBoard(f, r)) return false;
        const unsigned char code = m_arBoard[r * 8 + f];
        if ((code & BLACK) && code != BK) return false;
        unsigned char list[32];
        const int n = IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>((char)f, (char)r, list);
        return n == 0 || (n == 1 && list[0] == queen);
    };
    const int f = file, r = rank;
    if (!open(f, r)) return false;
    const bool w = open(f - 1, r), e = open(f + 1, r), n = open(f, r + 1), s = open(f, r - 1);
    const bool nw = open(f - 1, r + 1), ne = open(f + 1, r + 1), sw = open(f - 1, r - 1), se = open(f + 1, r - 1);
    // The one line the king can flee along, and the diagonal neighbours beside it.
    EMatingLine line = EMatingLine::None;
    if (w && !ne && !se && !n && !s && nw + sw < 2) line = nw != sw ? EMatingLine::West : EMatingLine::EitherOnRank;
    else if (e && !nw && !sw && !n && !s && ne + se < 2) line = ne != se ? EMatingLine::East : EMatingLine::EitherOnRank;
    else if (s && !nw && !ne && !w && !e && sw + se < 2) line = sw != se ? EMatingLine::South : EMatingLine::EitherOnFile;
    else if (n && !sw && !se && !w && !e && nw + ne < 2) line = nw != ne ? EMatingLine::North : EMatingLine::EitherOnFile;
    if (line == EMatingLine::None) return false;
    // The queen's squares in their order; the first no black piece but the king attacks.
    int tries[2][2];
    int count = 0;
    auto add = [&](int qf, int qr) {
        tries[count][0] = qf;
        tries[count][1] = qr;
        ++count;
    };
    switch (line) {
        case EMatingLine::West: add(f - 2, r); break;
        case EMatingLine::East: add(f + 2, r); break;
        case EMatingLine::EitherOnRank:
            if (f >= 2) add(f - 2, r);
            if (f <= 5) add(f + 2, r);
            break;
        case EMatingLine::South: add(f, r - 2); break;
        case EMatingLine::North: add(f, r + 2); break;
        case EMatingLine::EitherOnFile:
            if (r <= 5) add(f, r + 2);
            if (r >= 2) add(f, r - 2);
            break;
        case EMatingLine::None: break;
    }
    for (int i = 0; i < count; ++i) {
        const int qf = tries[i][0], qr = tries[i][1];
        if (!OnBoard(qf, qr)) return false;
        unsigned char list[32];
        if (!IsSquareAttackedByBlack3<EXCL_KING, INCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>((char)qf, (char)qr, list))
            return true;
    }
    return false;
}

int TChessboard::SingleQueenMate_CompareSquares(const void* a, const void* b)
{
    const int x = *static_cast<const unsigned char*>(a), y = *static_cast<const unsigned char*>(b);
    const bool cx = InCorner(x), cy = InCorner(y);
    if (cx || cy) return cx == cy ? 0 : cx ? 1 : -1;
    return (int)g_arDistFromEdge64[y] - (int)g_arDistFromEdge64[x];
}

uint32_t TChessboard::FindSingleQueenMateTargetSquares() const
{
    // File by file, rank 1 to 8 within a file.
    unsigned char found[64];
    int count = 0;
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r)
            if (IsSingleQueenMateTargetSquare((char)f, (char)r)) found[count++] = (unsigned char)(r * 8 + f);
    // Inner squares first, corners last; at most four kept.
    if (!count) return 255;
    std::qsort(found, (size_t)count, 1, &SingleQueenMate_CompareSquares);
    uint32_t word = 255;
    for (int i = 0; i < std::min(count, 4); ++i) word = (word << 8) | found[i];
    return word;
}

unsigned char TChessboard::GetFirstBlackPawnForSQM() const
{
    for (int f = 0; f < 8; ++f)
        for (int r = 6; r >= 1; --r)
            if (IsBlackPawnCode(m_arBoard[r * 8 + f])) return (unsigned char)(r * 8 + f);
    return 255;
}
