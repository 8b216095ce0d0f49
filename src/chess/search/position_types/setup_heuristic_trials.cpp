// Choices of the automatic set-up that try something before they decide: the edge
// heuristic's maintainability in its strict and almost-strict forms, the custom forced-mate
// pass and the strict form of assert-black-king-surrounded. A probe switches its heuristics on
// for the span of the test only; trial moves are made on the node stack's copies.
#include "chess/search/position_types/setup_heuristic_trials.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/core/static_tables.h"
#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/heuristics/special_heuristics.h"
#include "chess/search/threads/thread_info.h"

namespace {

using B = TChessboard;

int WhiteFigures(const unsigned char* c) { return c[B::PC_WQ] + c[B::PC_WR] + c[B::PC_WB] + c[B::PC_WN]; }

// The black pieces within `reach` files and ranks of the square, the square itself counted
// when it holds one.
int BlackPiecesAround(const TChessboard& b, int square, int reach)
{
    const int f0 = FileOf(square), r0 = RankOf(square);
    int n = 0;
    for (int f = std::max(0, f0 - reach); f <= std::min(7, f0 + reach); ++f)
        for (int r = std::max(0, r0 - reach); r <= std::min(7, r0 + reach); ++r)
            n += (b.m_arBoard[r * 8 + f] & BLACK) != 0;
    return n;
}

// The black pawns on the squares from..to, a pawn held by the no-advance mark among them: it
// promotes by a capture, so near the first rank it is the threat these tests weigh as the
// plain pawn is.
int BlackPawnsOn(const TChessboard& b, int from, int to)
{
    int n = 0;
    for (int sq = from; sq <= to; ++sq) n += IsBlackPawnCode(b.m_arBoard[sq]);
    return n;
}

// With one flight square: whether White has a safe check that takes it and leaves Black a
// single defence that ends next to the black king. With Black to move the checks are White's
// after Black's pass: Black passes first and each check is then played once by the white move
// maker, since a white move played by the black move maker would leave a corrupt node.
bool SafeCheckWithSingleDefenceNextToKing(const TChessboard& b)
{
    TMove checks[mate_search::MOVE_LIST_CAPACITY + 1];
    const unsigned char n = b.CanWhiteSafelyCheck<false, true, false, (char)-1, false, false, false>(NO_SQUARE, checks);
    if (!n) return false;
    const TChessboard* from = &b;
    TChessboard passLocal;
    if (!b.IsWhiteToMove()) {
        TChessboard* pass = b.MakeChildCopy(passLocal);
        const unsigned char king = b.BlackKingSquare();
        TMove null{king, king, 0, 0};
        if (pass->MakeBlackMove<0, false, false>(null, false) <= 0) return false;
        from = pass;
    }
    const int bk = from->BlackKingSquare();
    for (unsigned char i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* child = from->MakeChildCopy(local);
        TMove check = checks[i];
        if (!child->MakeWhiteMove<0, false, false>(check)) continue;
        if (child->GetFreeAroundBlackKing(nullptr)) continue;
        TMove defence{};
        if (child->IsSingleDefence<0, 0, true>(defence, -1) != 1) continue;
        if (KingDistance(defence.to, bk) == 1) return true;
    }
    return false;
}

}  // namespace

TEdgeTrial::TEdgeTrial(TChessboard& node, uint8_t strict, uint8_t allowExc, bool nest)
    : TEdgeTrial(node, strict, allowExc, nest, node.m_nSpecialHeuristics)
{
}

TEdgeTrial::TEdgeTrial(TChessboard& node, uint8_t strict, uint8_t allowExc, bool nest, uint32_t word)
    : m_node(node),
      m_info(node.GetThreadInfo()),
      m_word(node.m_nSpecialHeuristics),
      m_strict(m_info.m_bKeepKingOnEdgeStrict),
      m_allowExc(m_info.m_bKeepKingOnEdgeAlmostStrict),
      m_almostStrictSquare(m_info.m_cAlmostStrictSquare),
      m_almostStrictPly(m_info.m_shAlmostStrictPly),
      m_safe(node.m_pProblem ? node.m_pProblem->m_bSafeMode.load() : 0),
      m_nest(nest)
{
    m_node.m_nSpecialHeuristics = word;
    m_info.m_bKeepKingOnEdgeStrict = strict;
    m_info.m_bKeepKingOnEdgeAlmostStrict = allowExc;
    m_node.m_nHeuristicsParams = m_node.CalcHeuristicsParams<false>();
    if (m_node.m_pProblem) m_node.m_pProblem->m_bSafeMode = 1;
    if (m_nest) ++m_info.m_nAllowExcTestNesting;
}

TEdgeTrial::~TEdgeTrial()
{
    if (m_nest) --m_info.m_nAllowExcTestNesting;
    if (m_node.m_pProblem) m_node.m_pProblem->m_bSafeMode = m_safe;
    m_info.m_bKeepKingOnEdgeStrict = m_strict;
    m_info.m_bKeepKingOnEdgeAlmostStrict = m_allowExc;
    m_info.m_cAlmostStrictSquare = m_almostStrictSquare;
    m_info.m_shAlmostStrictPly = m_almostStrictPly;
    m_node.m_nSpecialHeuristics = m_word;
    m_node.m_nHeuristicsParams = m_node.CalcHeuristicsParams<false>();
}

bool TChessboard::DoesDontLetKingOutOfEdgeLookMaintainable(bool strict, bool allowExc, bool withPromotedQueen,
                                                           TMaintainabilityCache* cache)
{
    TEdgeTrial trial(*this, strict, allowExc, allowExc);
    return DoesHeuristicsLookMaintainable(
        B::SH_KEEPKINGONTHEEDGE | (withPromotedQueen ? B::SH_DONTLETPROMOTEDQUEENMOVE : 0u), cache, 0);
}

bool TChessboard::DoesAlmostStrictLookMaintainable(TMaintainabilityCache* cache)
{
    const unsigned char* c = m_arPieceCount;
    // A white queen or rook with a safe check makes the probe look further.
    unsigned char depth = 6;
    if (c[PC_WR] + c[PC_WQ] >= 1) {
        char majors[20];
        const unsigned char n = GetWhiteQueensAndRooks<(char)-1>(majors);
        for (unsigned char i = 0; i < n && depth == 6; ++i) {
            const unsigned char sq = (unsigned char)majors[i];
            if (sq < 64 && CanWhiteSafelyCheck<false, false, false, (char)1, false, true, false>(sq, nullptr))
                depth = 8;
        }
    }
    // The blocked-figure rule joins the edge when it is on and holds by itself. Its probe
    //    may move the almost-strict start too: the outer guard keeps what was found.
    TThreadInfo& info = GetThreadInfo();
    TEdgeTrial keep(*this, info.m_bKeepKingOnEdgeStrict, info.m_bKeepKingOnEdgeAlmostStrict, false);
    uint32_t word = SH_KEEPKINGONTHEEDGE;
    if ((m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) &&
        DoesHeuristicsLookMaintainable(SH_DONTLETFIGUREUNBLOCK, cache, depth))
        word |= SH_DONTLETFIGUREUNBLOCK;
    // The almost-strict edge in safe mode, as a test of the strict rule's exceptions.
    TEdgeTrial trial(*this, 1, 1, true, word);
    return DoesHeuristicsLookMaintainable(cache, depth);
}

void TChessboard::TryUsePassWithHeuristicsInFFM()
{
    TThreadInfo& info = GetThreadInfo();
    const unsigned char* c = m_arPieceCount;
    const int bk = BlackKingSquare();
    const bool promoted = (m_nSpecialHeuristics & (SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE)) != 0;
    // The custom-pass flag is folded into the heuristic parameters, and whoever changes a
    // folded parameter stores the parameters anew in the same node: without that the root
    // would carry the parameters of the plain pass into the custom one, and the doubtful
    // registers, keyed by the heuristics and their parameters, would mix the two passes.
    auto setCustom = [&](uint8_t relaxations) {
        info.m_bFFMWithOtherHeuristics = 1;
        info.m_nFFMCustomRelaxations = relaxations;
        m_nHeuristicsParams = CalcHeuristicsParams<false>();
    };
    // The black king held on the edge by few white figures with the white king close by.
    if ((m_nSpecialHeuristics & SH_KEEPKINGONTHEEDGE) && g_arDistFromEdge64[bk] == 0 && WhiteFigures(c) <= 2 &&
        KingDistance(bk, WhiteKingSquare()) <= 3) {
        const bool moreRaises = promoted && info.m_nFFMExtraLevels <= 2 && info.m_shRootBlackMaterial >= 25 &&
                                BlackPawnsOn(*this, 8, 23) >= 3;
        setCustom(moreRaises ? 3 : info.m_nFFMExtraLevels);
        return;
    }
    // Black pawns about to promote under the queen-check and promoted-piece rules, the
    //    black king nearly shut in and no white queen that counts.
    if (!(m_nSpecialHeuristics & SH_DONTLETBLACKQUEENCHECKTWICE) || !promoted) return;
    if (BlackPawnsOn(*this, 8, 15) < 3 || IsWhitePromotionSure_Internal<false>()) return;
    if (GetFreeAroundBlackKing(nullptr) > 1) return;
    if (c[PC_WQ] == 1) {
        const int q = m_bWhiteFigureSquaresValid ? m_arWhiteFigureSquares[WFS_QUEEN] : -1;
        int queen = q >= 0 && q < 64 && m_arBoard[q] == WQ ? q : -1;
        for (int sq = 0; sq < 64 && queen < 0; ++sq)
            if (m_arBoard[sq] == WQ) queen = sq;
        if (queen < 0 || !IsSquareAttackedByBlack<false>((char)FileOf(queen), (char)RankOf(queen)) ||
            CanWhitePieceMoveWithoutEnPrise((unsigned char)queen))
            return;
    } else if (c[PC_WQ] != 0) {
        return;
    }
    setCustom(info.m_nFFMExtraLevels);
}

bool TChessboard::TrySetAssertBksStrict()
{
    const unsigned char* c = m_arPieceCount;
    const int bk = BlackKingSquare();
    const int figsW = WhiteFigures(c);
    auto success = [this] {
        GetThreadInfo().m_bAssertSurroundedParam = 1;
        return true;
    };
    const unsigned char fr = GetFreeAroundBlackKing(nullptr);
    if (fr >= 2) return false;
    if (fr == 1) {
        // A safe check that leaves a single defence next to the king.
        if (SafeCheckWithSingleDefenceNextToKing(*this)) return success();
    } else {
        // No flight square: Black's own pieces crowd the king and White covers its ring.
        const int n = BlackPiecesAround(*this, bk, 1) - 1;
        if (g_arDistFromEdge64[bk] != 0) {
            if (n >= 4 && HowManyAroundAttackedByWhite((char)FileOf(bk), (char)RankOf(bk)) >= 5 &&
                (figsW > 2 || HowManyFreeAroundBlackKingFurther<false>(2) <= 6))
                return success();
        } else if (n >= 3 && figsW >= 3 &&
                   WhiteFiguresAttackingBlackKingNeighbourhood<false, false, EXCL_PINNED>(nullptr) >= 3 &&
                   HowManyFreeAroundBlackKingFurther<false>(2) <= 2) {
            return success();
        }
    }
    // The common tests.
    if (BlackPiecesAround(*this, bk, 1) < 3 || BlackPiecesAround(*this, bk, 2) < 6) return false;
    if (AnySecondSquareAvailableForBlackKing()) return false;
    if (WhiteFiguresAttackingBlackKingNeighbourhood<true, true, EXCL_PINNED>(nullptr) < 7) return false;
    return success();
}
