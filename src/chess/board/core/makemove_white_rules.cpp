// The workers of White's move-making rules: state-word bookkeeping of promotions and captures,
// the blocked-figure and key-square upkeep after a capture, and the refusals of captures that
// leave White without any way to mate.
#include "chess/board/core/makemove_white_rules.h"

#include <cstdlib>

#include "chess/board/core/static_tables.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"

namespace {

constexpr uint16_t WHITE_MUST_PROMOTE = 0x0008;       // of m_wState
constexpr uint16_t BLACK_PROMOTIONS = 0x0003;         // of m_wState2: count of black promotions
constexpr uint16_t EDGE_PAWN_WRONG_BISHOP = 0x0800;   // of m_wState2
constexpr uint16_t KEY_SQUARE_ACTIVE = 0x4000;        // of m_wState2

// Bit 0 set: a white bishop stands on a square of colour 0; bit 1: on one of colour 1.
int WhiteBishopColours(const TChessboard& b)
{
    int colours = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (b.m_arBoard[sq] == WB) colours |= 1 << SquareColor(sq);
    return colours;
}

bool IsBlackPawn(unsigned char code) { return (code & ~BLACK_PAWN_NO_ADVANCE) == BP; }

// Whether the black king is checked, has no free neighbour and cannot take the single checker.
bool BlackKingCaughtUncapturably(const TChessboard& b, bool checkerMayBeTaken)
{
    const unsigned char checker = b.m_chBlackKingChecker;
    if (checker == NO_SQUARE) return false;
    if (b.AnyFreeAround<true, true>(b.m_posBlackKing.x, b.m_posBlackKing.y)) return false;
    if (checkerMayBeTaken || checker >= 64) return true;
    return !b.CouldBlackCapture<false, 0, false>((char)FileOf(checker), (char)RankOf(checker));
}

}  // namespace

void MarkWhitePromotion(TChessboard& b, unsigned char type)
{
    if (type == PT_QUEEN || type == PT_ROOK || !b.DoWhiteHaveToPromote())
        b.m_wState &= (uint16_t)~WHITE_MUST_PROMOTE;
}

void TraceCapturedBlackPromotion(TChessboard& b, unsigned char square)
{
    const int count = b.m_wState2 & BLACK_PROMOTIONS;
    if (count != 1 && count != 2) return;
    const TChessboard* parent = b.m_pParent;
    if (!parent) return;
    const bool reachedByMoves = b.m_pProblem && b.m_pProblem->m_bSearchFromReachedPosition;
    if (parent->IsRoot() && !(parent->m_pParent && reachedByMoves)) return;
    // Black's moves of the line, the latest first: the parent's move, then every second one.
    for (const TChessboard* n = parent; n && n->m_pParent; n = n->m_pParent->m_pParent) {
        const TMove& black = n->m_lastMove;
        if (black.to == square && IsBlackPawn(n->m_pParent->m_arBoard[black.from])) {
            b.m_wState2 = (uint16_t)(b.m_wState2 - 1);
            return;
        }
    }
}

void UpdateEdgePawnFlagAfterWhiteCapture(TChessboard& b, unsigned char to, bool pawnMoved)
{
    const unsigned char* c = b.m_arPieceCount;
    const int file = FileOf(to);
    if (pawnMoved && (b.m_wState2 & EDGE_PAWN_WRONG_BISHOP) && file != 0 && file != 7) {
        b.m_wState2 &= (uint16_t)~EDGE_PAWN_WRONG_BISHOP;
        return;
    }
    if (c[TChessboard::PC_WQ] || c[TChessboard::PC_WR] || c[TChessboard::PC_WN] || !c[TChessboard::PC_WB])
        return;
    int pawnFile = file;
    if (pawnMoved) {
        if (file != 0 && file != 7) return;
    } else {
        if (!c[TChessboard::PC_WP]) return;
        int first = 0;
        while (b.m_arBoard[first] != WP) ++first;
        pawnFile = FileOf(first);
    }
    const int colours = WhiteBishopColours(b);
    if (colours == 3) return;
    const int bishopColour = colours == 2 ? 1 : 0;
    if (bishopColour == SquareColor(56 + pawnFile)) return;
    if (pawnFile != 0 && pawnFile != 7) return;
    for (int sq = 0; sq < 64; ++sq)
        if (b.m_arBoard[sq] == WP && FileOf(sq) != pawnFile) return;
    b.m_wState2 |= EDGE_PAWN_WRONG_BISHOP;
}

void ReleaseCapturedBlockedFigure(TChessboard& b, unsigned char square, unsigned char captured)
{
    if (b.m_nSpecialHeuristics & TChessboard::SH_DONTLETFIGUREUNBLOCK)
        for (unsigned char& slot : b.m_arDLFUSquares)
            if (slot == square) {
                slot = 255;
                break;
            }
    if (!(b.m_nSpecialHeuristics & TChessboard::SH_KEYSQUARE) || !b.m_pStack) return;
    const unsigned char type = captured & PT_MASK;
    if (type != PT_ROOK && type != PT_QUEEN) return;
    const unsigned char key = b.GetThreadInfo().m_chKeySquare;
    if (key >= 64 || KingDistance(square, key) != 1) return;
    b.m_nSpecialHeuristics &= ~(uint32_t)TChessboard::SH_KEYSQUARE;
    b.m_wState2 &= (uint16_t)~KEY_SQUARE_ACTIVE;
    b.m_nHeuristicsParams = b.CalcHeuristicsParams<false>();
}

bool KnightsOnlyCannotMate(const TChessboard& b)
{
    const unsigned char* c = b.m_arPieceCount;
    if (b.m_nPliesLeft < 2 || b.m_nPliesLeft == 65535) return false;
    if (c[TChessboard::PC_WP] || c[TChessboard::PC_BP] || c[TChessboard::PC_WQ] || c[TChessboard::PC_WR] ||
        c[TChessboard::PC_WB] || c[TChessboard::PC_WN] > 2)
        return false;
    const int king = b.BlackKingSquare();
    if (c[TChessboard::PC_BB] || c[TChessboard::PC_BN]) return false;
    if (!c[TChessboard::PC_BQ] && !c[TChessboard::PC_BR]) {
        if (c[TChessboard::PC_WN] == 1) return true;
        if (c[TChessboard::PC_WN] == 2) return !(OnEdge(king) && BlackKingCaughtUncapturably(b, true));
        return false;
    }
    if (!c[TChessboard::PC_BR]) {
        if (InCorner(king)) return b.m_chBlackKingChecker == NO_SQUARE;
        return !BlackKingCaughtUncapturably(b, false);
    }
    if (InCorner(king) && !b.AnyFreeAround<true, true>(b.m_posBlackKing.x, b.m_posBlackKing.y)) return false;
    return !BlackKingCaughtUncapturably(b, false);
}

void ClearEdgePawnFlagAfterPromotion(TChessboard& b)
{
    if ((b.m_wState2 & EDGE_PAWN_WRONG_BISHOP) &&
        (b.m_arPieceCount[TChessboard::PC_WB] != 1 || !b.m_arPieceCount[TChessboard::PC_WP]))
        b.m_wState2 &= (uint16_t)~EDGE_PAWN_WRONG_BISHOP;
}
