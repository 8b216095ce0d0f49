// The workers of White's move-making rules: state-word bookkeeping of promotions and captures,
// the blocked-figure and key-square upkeep after a capture, and the refusals of captures that
// leave White without any way to mate.
#include "chess/board/core/makemove_white_rules.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/core/static_tables.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"

namespace {

constexpr uint16_t WHITE_MUST_PROMOTE = 0x0008;       // of m_wState
constexpr uint16_t WHITE_QUEEN_PROMOTED = 0x0080;     // of m_wState2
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
    if (type == PT_QUEEN) b.m_wState2 |= WHITE_QUEEN_PROMOTED;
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
        if (black.to == square && IsBlackPawnCode(n->m_pParent->m_arBoard[black.from])) {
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
    // A move made with no plies left wraps the counter round to 65535 and leaves the black
    // king's check state uncomputed (it is still the one before the move): read here, it would
    // refuse the very capture that mates, so such a move is never refused.
    if (b.m_nPliesLeft < 2 || b.m_nPliesLeft == 65535) return false;
    // A pawn of either colour, one of Black's held by the no-advance mark too (the counts leave
    // it out): a black pawn can block the king's flight square a knight's mate needs.
    if (c[TChessboard::PC_WP] || c[TChessboard::PC_WQ] || c[TChessboard::PC_WR] ||
        c[TChessboard::PC_WB] || c[TChessboard::PC_WN] > 2 || b.HasAnyBlackPawn())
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

namespace {

constexpr uint32_t EDGE_RULES = TChessboard::SH_ASSERTBLACKKINGSURROUNDED | TChessboard::SH_KEEPKINGONTHEEDGE |
                                TChessboard::SH_KEEPKINGWITHINEXTEDGE;

// Whether Black can take one of White's queens, or (without queens) one of its rooks.
bool BlackCanTakeTheHeavyPiece(const TChessboard& b)
{
    const unsigned char code = b.m_arPieceCount[TChessboard::PC_WQ] ? WQ : WR;
    for (int sq = 0; sq < 64; ++sq)
        if (b.m_arBoard[sq] == code && b.CouldBlackCapture<false, 0, false>((char)(sq & 7), (char)(sq >> 3)))
            return true;
    return false;
}

// The black pawns within two files and two ranks of the black king.
int BlackPawnsNearBlackKing(const TChessboard& b)
{
    const int kf = b.m_posBlackKing.x, kr = b.m_posBlackKing.y;
    int n = 0;
    for (int f = std::max(0, kf - 2); f <= std::min(7, kf + 2); ++f)
        for (int r = std::max(0, kr - 2); r <= std::min(7, kr + 2); ++r) n += IsBlackPawnCode(b.m_arBoard[r * 8 + f]);
    return n;
}

// Whether the edge rules may be given up after a capture: White's heavy piece is safe and no
// black pawn stands on the first two ranks.
bool EdgeRulesMayGo(const TChessboard& b)
{
    if (BlackCanTakeTheHeavyPiece(b)) return false;
    for (int sq = 0; sq < 64; ++sq)
        if (IsBlackPawnCode(b.m_arBoard[sq])) return sq >= 16;
    return true;
}

// The edge or surrounded-king rule gives way after White took a black figure, when Black is
// left without a figure (or with one minor piece against a queen) and White's heavy piece is
// safe; a lone heavy piece is then to be kept.
void RelaxEdgeRuleAfterFigureCapture(TChessboard& b, const TThreadInfo& info)
{
    const unsigned char* c = b.m_arPieceCount;
    const uint32_t word = b.m_nSpecialHeuristics;
    const bool surrounded = word & TChessboard::SH_ASSERTBLACKKINGSURROUNDED;
    const bool edge = word & TChessboard::SH_KEEPKINGONTHEEDGE;
    if (!surrounded && !edge) return;
    const int wQ = c[TChessboard::PC_WQ], heavy = wQ + c[TChessboard::PC_WR];
    const int blackMinors = c[TChessboard::PC_BB] + c[TChessboard::PC_BN];
    const int blackFigureCount = c[TChessboard::PC_BQ] + c[TChessboard::PC_BR] + blackMinors;
    if (b.m_nPliesLeft < 10 || (edge && info.m_bKeepKingOnEdgeStrict) || !heavy ||
        !(blackFigureCount == 0 || (blackFigureCount == 1 && blackMinors == 1 && wQ)) || !info.m_bRelaxEdge)
        return;
    bool kingsTest = surrounded;
    // A pawn held by the no-advance mark stands and guards as any pawn, so it is one of the many
    // pawns that keep the edge rules, as it is in the count near the king; the piece count leaves
    // it out, so the board supplies it.
    if (!surrounded && !wQ)
        kingsTest =
            c[TChessboard::PC_BP] + b.HeldBlackPawnCount() > 4 || BlackPawnsNearBlackKing(b) >= 3;
    if (kingsTest) {
        if (!info.m_bRelaxEdgeNearKings) return;
        const int whiteFigureCount = heavy + c[TChessboard::PC_WB] + c[TChessboard::PC_WN];
        const bool near = wQ == 1 && whiteFigureCount == 1 && KingDistance(b.BlackKingSquare(), b.WhiteKingSquare()) <= 3;
        if (whiteFigureCount <= 1 && !near) return;
    }
    if (!EdgeRulesMayGo(b)) return;
    if (surrounded) {
        b.m_nSpecialHeuristics &= ~(uint32_t)TChessboard::SH_ASSERTBLACKKINGSURROUNDED;
    } else {
        b.m_nSpecialHeuristics &= ~(uint32_t)TChessboard::SH_KEEPKINGONTHEEDGE;
        b.m_nSpecialHeuristics |= TChessboard::SH_KEEPKINGWITHINEXTEDGE;
    }
    if (heavy == 1) b.m_nSpecialHeuristics |= TChessboard::SH_SAVEQUEENROOK;
    b.m_nHeuristicsParams = b.CalcHeuristicsParams<false>();
}

}  // namespace

void RelaxEdgeRulesAfterCapture(TChessboard& b, unsigned char captured)
{
    if ((captured & PT_MASK) == PT_PAWN || !b.m_pStack) return;
    const TThreadInfo& info = b.GetThreadInfo();
    if (!info.m_bRelaxOnCapture) return;
    RelaxEdgeRuleAfterFigureCapture(b, info);
    // A captured black knight ends the knight hunt and the extended edge that went with it once
    // neither the edge rule nor the surrounded-king rule holds the king, also when the
    // relaxation above has just given one of them up.
    const uint32_t word = b.m_nSpecialHeuristics;
    if (!(word & (TChessboard::SH_ASSERTBLACKKINGSURROUNDED | TChessboard::SH_KEEPKINGONTHEEDGE)) && captured == BN &&
        (word & TChessboard::SH_CAPTUREKNIGHT)) {
        b.m_nSpecialHeuristics &= ~(uint32_t)(TChessboard::SH_KEEPKINGWITHINEXTEDGE | TChessboard::SH_CAPTUREKNIGHT);
        b.m_nHeuristicsParams = b.CalcHeuristicsParams<false>();
    }
}

void RelaxEdgeRulesAfterQueenPromotion(TChessboard& b, const TMove& move)
{
    if ((move.promotion & PT_MASK) != PT_QUEEN || !b.m_pStack) return;
    const uint32_t word = b.m_nSpecialHeuristics;
    if (!(word & EDGE_RULES)) return;
    const TThreadInfo& info = b.GetThreadInfo();
    const bool onlyEdge = !(word & (TChessboard::SH_ASSERTBLACKKINGSURROUNDED | TChessboard::SH_KEEPKINGWITHINEXTEDGE));
    if ((onlyEdge && info.m_bKeepKingOnEdgeStrict) || info.m_bNoQueenPromotionRelax) return;
    const unsigned char* c = b.m_arPieceCount;
    if (c[TChessboard::PC_WQ] + c[TChessboard::PC_WR] + c[TChessboard::PC_WB] + c[TChessboard::PC_WN] < 2) return;
    // The new queen checks along the black king's file or rank, and Black cannot take it.
    const int king = b.BlackKingSquare();
    if (b.m_chBlackKingChecker != move.to || ((king & 7) != (move.to & 7) && (king >> 3) != (move.to >> 3)))
        return;
    if (b.CouldBlackCapture<false, 0, false>((char)(move.to & 7), (char)(move.to >> 3))) return;
    b.m_nSpecialHeuristics &= ~EDGE_RULES;
    b.m_nHeuristicsParams = b.CalcHeuristicsParams<false>();
}
