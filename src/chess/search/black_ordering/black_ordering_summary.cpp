// The node facts of Black's reply ordering: figures left undefended or under attack, the black
// king's room, free pawns, material, White's promotions and checks, and the look-aheads the
// criteria share.
#include "chess/search/black_ordering/black_ordering_summary.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/threads/thread_info.h"


using B = TChessboard;

// From the node's piece counts, which leave out a pawn held by the no-advance mark.
int SideMaterial(const TChessboard& node, int colour)
{
    const unsigned char* c = node.m_arPieceCount;
    return (unsigned char)c[B::PC_WP + colour] + (unsigned char)(5 * c[B::PC_WR + colour]) +
           (unsigned char)(9 * c[B::PC_WQ + colour]) + (unsigned char)(3 * c[B::PC_WB + colour]) +
           (unsigned char)(3 * c[B::PC_WN + colour]);
}

int BlackKingEdgeValue(const TChessboard& node, unsigned char king)
{
    const int e = g_arDistFromEdge64[king];
    if (e > 0) return 1 - e;
    const bool corner = InCorner(king & 7, king >> 3);
    if (node.m_wState & 0x8) return corner ? 3 : 1;
    if (node.m_wState & 0x2) return corner ? 20 : 12;
    return corner ? 8 : 4;
}

int PawnRaceDistance(const TChessboard& node, unsigned char king)
{
    int pawn = -1;
    for (int sq = 63; sq >= 0 && pawn < 0; --sq)
        if (node.m_arBoard[sq] == WP) pawn = sq;
    if (pawn < 0) return 0;
    const int pf = pawn & 7, pr = pawn >> 3;
    const int kf = king & 7, kr = king >> 3;
    if (pr > kr) return 12 * (pr - kr);
    if (pf == kf) return pr == kr ? -1 : 0;
    const int df = std::abs(pf - kf);
    if (kr >= 6 && df == 1) return 0;
    return std::max(df, 7 - kr) + df;
}

namespace {

// The state of Black's only figure: 2 when it is lost (attacked and undefended far from its
// king or by two white pieces, or unattacked but next to the white king and away from its own),
// 1 when it is attacked, else 0.
unsigned char LoneFigureState(const TChessboard& node)
{
    unsigned char s = FirstSquareOf(node, BR);
    if (s == 255) s = FirstSquareOf(node, BB);
    if (s == 255) s = FirstSquareOf(node, BN);
    if (s == 255) s = FirstSquareOf(node, BQ);
    if (s == 255) return 0;
    const char f = (char)(s & 7), r = (char)(s >> 3);
    unsigned char list[16];
    const bool w = node.IsSquareAttackedByWhite3<B::EXCL_KING, B::EXCL_PINNED, B::ONE_IS_ENOUGH,
                                                 B::EXCL_BATTERIES>(f, r, list) != 0;
    const bool b = node.IsSquareAttackedByBlack3<B::EXCL_KING, B::EXCL_PINNED, B::ONE_IS_ENOUGH,
                                                 B::EXCL_BATTERIES>(f, r, list) != 0;
    const int fromKing = KingDistance(s, node.BlackKingSquare());
    if (!b) {
        if (w && (fromKing > 1 ||
                  node.IsSquareAttackedByWhite3<B::INCL_KING, B::EXCL_PINNED, B::ALL_ATTACKERS,
                                                B::INCL_BATTERIES>(f, r, list) >= 2))
            return 2;
        if (!w && KingDistance(s, node.WhiteKingSquare()) == 1 && fromKing > 1) return 2;
    }
    return w ? 1 : 0;
}

// The black queen that holds the centre alone, or the first black queen when Black has few
// heavy pieces and White enough attackers; 255 otherwise.
unsigned char ActiveBlackQueen(const TChessboard& node, int whiteFigures, int blackFigures)
{
    const unsigned char* c = node.m_arPieceCount;
    int holders = 0;
    unsigned char holder = 255;
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned char piece = node.m_arBoard[sq];
        const unsigned char type = piece & PT_MASK;
        if (!(piece & BLACK) || type == PT_PAWN || type == PT_KING) continue;
        if (node.AttacksCenter<true>((char)sq)) {
            ++holders;
            holder = (unsigned char)sq;
        }
    }
    unsigned char result = holders == 1 && node.m_arBoard[holder] == BQ ? holder : 255;
    const int minors = c[B::PC_WB] + c[B::PC_WN];
    if (c[B::PC_BQ] + c[B::PC_BR] <= 1 && blackFigures <= 3 &&
        (c[B::PC_WQ] || c[B::PC_WR] || minors >= 3))
        result = FirstSquareOf(node, BQ);
    (void)whiteFigures;
    return result;
}

// The black piece the don't-leave-the-main-diagonal rule follows, carried along the moves from
// the root to the node; kept only while it stands on a diagonal through the black king.
unsigned char DiagonalBoundPiece(const TChessboard& node, unsigned char start)
{
    std::vector<const TChessboard*> line;
    for (const TChessboard* n = &node; n->m_pParent; n = n->m_pParent) line.push_back(n);
    unsigned char square = start;
    for (auto it = line.rbegin(); it != line.rend() && square != 255; ++it) {
        const TMove move = (*it)->m_lastMove;
        if (move.IsNull()) continue;
        if (move.from == square)
            square = move.to;
        else if (move.to == square)
            square = 255;
    }
    if (square == 255) return 255;
    const int king = node.BlackKingSquare();
    const int df = std::abs((square & 7) - (king & 7)), dr = std::abs((square >> 3) - (king >> 3));
    return df == dr ? square : 255;
}

}  // namespace

void FillBlackOrderingSummary(const TChessboard& node, TBlackOrderingSummary& s, bool reduced,
                              bool minimal, bool light)
{
    // Filled on the first read, inside the loop over the answers: the answer's position stands
    // on the slot where the facts' look-aheads try their moves.
    TNextSlotsKept kept(node);
    const unsigned char* c = node.m_arPieceCount;
    const uint32_t word = node.m_nSpecialHeuristics;
    const bool forcedMate = (word & B::SH_FINDFORCEDMATE) != 0;

    // Undefended black figures, far from the leaves only.
    const unsigned limit =
        (word & (B::SH_KEEPKINGONTHEEDGE | B::SH_FINDFORCEDMATE | B::SH_ASSERTBLACKKINGSURROUNDED))
            ? 33
            : 19;
    s.m_nUndefended = !light && node.m_nPliesLeft > limit
                          ? node.FindUndefendedBlackFigures<B::ALL_ATTACKERS>(s.m_arUndefended,
                                                                              s.m_arUndefendedFlags)
                          : 0;
    s.m_nWhiteFigures = c[B::PC_WQ] + c[B::PC_WR] + c[B::PC_WB] + c[B::PC_WN];
    s.m_nBlackFigures = c[B::PC_BQ] + c[B::PC_BR] + c[B::PC_BB] + c[B::PC_BN];

    // The black king's walk to the extended centre.
    s.m_chExtCentreDistance = 0;
    if (!reduced && (word & B::SH_KEEPKINGWITHINEXTEDGE)) {
        signed char attacked[64], dist[64];
        std::memset(attacked, -1, sizeof attacked);
        std::memset(dist, -1, sizeof dist);  // -1: distance not known yet
        const unsigned char king = node.BlackKingSquare();
        signed char d;
        {
            TLiftedByte lifted(node, king);
            d = node.FindBlackKingsDistanceToExtCenter<6, true>((char)king, attacked, dist, 0);
        }
        s.m_chExtCentreDistance = d < 7 ? d : 6;
    }

    s.m_cSurePromotion = minimal ? 255 : node.IsBlackPromotionSure();
    s.m_bSurePromotion = s.m_cSurePromotion < 128;
    s.m_nFreeSquares = minimal ? 0 : node.GetFreeAroundBlackKing(nullptr);

    s.m_bBlackMaterialLead = false;
    if (!minimal && s.m_nFreeSquares >= 2 && !forcedMate) {
        const int white = SideMaterial(node, 0), black = SideMaterial(node, 1);
        s.m_bBlackMaterialLead = word == 0 ? black >= white * 4 / 3 : black >= white * 3 / 2;
    }

    s.m_cLoneFigureState =
        s.m_nBlackFigures == 1 && !s.m_bSurePromotion && !reduced ? LoneFigureState(node) : 0;
    s.m_cMostValuableAttacked =
        !reduced && !s.m_bSurePromotion && s.m_nBlackFigures != 1 && s.m_nFreeSquares >= 4
            ? node.GetPosOfTheMostValuableBlackFigureUnderAttack()
            : 255;
    s.m_bKingDefendsFigure = !reduced && node.BlackKingDefendsFigure();
    // Read only beside free pawns and by king answers, neither of which is looked at in the
    // minimal ordering or the forced-mate search.
    s.m_bHighFigureLoss = !minimal && !forcedMate && node.WillFigureLossBeHighForWhite();

    // Free black pawns; the scan of the free pawns White can take runs only when a figure loss
    // would cost White dearly.
    s.m_freePawns.Clear();
    s.m_heldPawns.Clear();
    std::memset(s.m_arPawnCaptureInfo, 0, sizeof s.m_arPawnCaptureInfo);
    s.m_bFreePawnScan = false;
    if (!minimal && !forcedMate) {
        if (!reduced && s.m_nWhiteFigures < 3) {
            node.FindFreeBlackPawns<true, true, unsigned char>(s.m_freePawns, s.m_arPawnCaptureInfo,
                                                               s.m_heldPawns);
            if (s.m_freePawns.Size() > 0 && s.m_bHighFigureLoss) {
                for (unsigned char& e : s.m_arPawnCaptureInfo)
                    if (e == 1) e = 0;
                s.m_bFreePawnScan = true;
            }
        } else {
            node.FindFreeBlackPawns<false, true, unsigned char>(
                s.m_freePawns, s.m_arPawnCaptureInfo, s.m_heldPawns);
        }
    }
    s.m_bFreePawn = (s.m_freePawns.Size() > 0 || s.m_heldPawns.Size() > 0) && s.m_bHighFigureLoss;

    s.m_cActiveQueen = minimal || !c[B::PC_BQ]
                           ? 255
                           : ActiveBlackQueen(node, s.m_nWhiteFigures, s.m_nBlackFigures);

    // Safe forks of black pieces, far enough from the leaves.
    if (!light && node.m_nPliesLeft >= 19) {
        std::memset(s.m_arSafeForks, 0xFE, sizeof s.m_arSafeForks);
        bool pawnOnSeventh = false;
        for (int sq = 48; sq < 56; ++sq) pawnOnSeventh |= node.m_arBoard[sq] == WP;
        if (s.m_nWhiteFigures <= 2 && !pawnOnSeventh)
            for (int sq = 0; sq < 64; ++sq)
                if (node.m_arBoard[sq] & BLACK)
                    s.m_arSafeForks[sq] =
                        (unsigned char)node.IsSafeForkByBlackPiecePossible<true>((signed char)sq);
    }
}

unsigned char KingFieldAttackers(const TChessboard& node, TBlackOrderingSummary& s)
{
    if (s.m_nKingFieldAttackers == 255)
        s.m_nKingFieldAttackers =
            node.WhiteFiguresAttackingBlackKingNeighbourhood<true, false, B::INCL_PINNED>(nullptr);
    return s.m_nKingFieldAttackers;
}

void FillBlackOrderingPassSummary(const TChessboard& node, TBlackOrderingSummary& s, bool reduced,
                                  bool minimal)
{
    // As the first group's facts, with the answer's position kept.
    TNextSlotsKept kept(node);
    const unsigned char* c = node.m_arPieceCount;
    const uint32_t word = node.m_nSpecialHeuristics;
    const bool forcedMate = (word & B::SH_FINDFORCEDMATE) != 0;
    const bool inCheck = node.m_chBlackKingChecker != NO_SQUARE;
    const unsigned char king = node.BlackKingSquare();
    const int kf = king & 7, kr = king >> 3;

    // White's most advanced pawn, when White has little else.
    s.m_cAdvancedWhitePawn = 255;
    s.m_bAdvancedPawnAttacked = s.m_bAdvancedPawnFrontAttacked = false;
    if ((node.m_wState & 0x8) || s.m_nWhiteFigures == 0 ||
        (s.m_nWhiteFigures == 1 && !c[B::PC_WQ] && !c[B::PC_WR] &&
         (minimal || s.m_nFreeSquares >= 4))) {
        const unsigned char pawn = (unsigned char)node.GetMostAdvancedWhitePawn<true>();
        s.m_cAdvancedWhitePawn = pawn;
        if (pawn < 64) {
            const char f = (char)(pawn & 7), r = (char)(pawn >> 3);
            s.m_bAdvancedPawnAttacked = node.IsSquareAttackedByBlack<true>(f, r);
            s.m_bAdvancedPawnFrontAttacked =
                r < 7 && node.IsSquareAttackedByBlack<true>(f, (char)(r + 1));
        }
    }

    s.m_nEdgeValue = BlackKingEdgeValue(node, king);

    s.m_nWhiteLineFigures = c[B::PC_WQ] + c[B::PC_WR] + c[B::PC_WB];
    s.m_cPromotingWhitePawn = 0;
    for (int sq = 48; sq < 56; ++sq)
        if (node.m_arBoard[sq] == WP &&
            node.CanWhitePromoteImmediately<true, false, false>((char)sq)) {
            s.m_cPromotingWhitePawn = (unsigned char)sq;
            break;
        }

    // Whether Black's material weighs against White's.
    const int white = SideMaterial(node, 0), black = SideMaterial(node, 1);
    const int extra =
        !c[B::PC_WQ] && c[B::PC_WR] < 2 && c[B::PC_BQ] >= 2 &&
                (minimal || node.AnyFreeAround<true, true>((unsigned char)kf, (unsigned char)kr))
            ? 1
            : 0;
    s.m_bMaterialBalance =
        (node.m_wState & 0x100) || black + extra >= 2 * white - 2 ||
        (s.m_nFreeSquares >= 2 && g_arDistFromEdge64[king] >= 2 && 2 * black > 3 * white &&
         !minimal && !c[B::PC_WQ] && c[B::PC_WQ] + c[B::PC_WR] <= 1 && s.m_nWhiteFigures <= 3 &&
         c[B::PC_BQ] + c[B::PC_BR] >= 2);

    const TThreadInfo& info = node.GetThreadInfo();
    s.m_cDiagonalBoundPiece =
        (word & B::SH_DONTLEAVEMAINDIAGONAL) && info.m_cMainDiagonalSquare < 64
            ? DiagonalBoundPiece(node, info.m_cMainDiagonalSquare)
            : 255;

    // Black's short capture sequence against White's only figure.
    s.m_cQuickerCapture = 0;
    if (!reduced && s.m_nWhiteFigures == 1) {
        unsigned char figure = 255;
        for (int sq = 0; sq < 64 && figure == 255; ++sq) {
            const unsigned char p = node.m_arBoard[sq];
            if (p == WQ || p == WR || p == WB || p == WN) figure = (unsigned char)sq;
        }
        if (!node.CouldBlackCapture<false, 0, false>((char)(figure & 7), (char)(figure >> 3)) &&
            (c[B::PC_BQ] || c[B::PC_BR] || !c[B::PC_WP])) {
            const short target = (short)(s_arFigureValues[node.m_arBoard[figure] & PT_MASK] - 1);
            s.m_cQuickerCapture =
                node.LookForQuickerCaptureForBlack(3, target, 0, s.m_arQuickerCaptures, nullptr);
        }
    }

    s.m_nPawnRaceDistance = (node.m_wState2 & 0x800) ? PawnRaceDistance(node, node.BlackKingSquare()) : 0;
    s.m_bLastMajorCapturable =
        !minimal && !forcedMate && inCheck && node.CanLastWhiteMajorFigureBeCaptured<true, true>();
    s.m_cCaptureCheckSquare = 255;
    if (!inCheck && !reduced) {
        const signed char square = node.CanWhiteSafelyCheckWithCapture<true>();
        if (square >= 0) s.m_cCaptureCheckSquare = (unsigned char)square;
    }
    s.m_bLoneMajorCapturable = false;
    if (!minimal && c[B::PC_WQ] + c[B::PC_WR] == 1) {
        unsigned char major = FirstSquareOf(node, WQ);
        if (major == 255) major = FirstSquareOf(node, WR);
        s.m_bLoneMajorCapturable =
            node.CouldBlackCapture<false, 0, false>((char)(major & 7), (char)(major >> 3));
    }
    s.m_bBlackSafeCheck =
        !minimal && node.CanBlackSafelyCheck<false, 0, false, true>(nullptr, -1) != 0;
    s.m_bDiscoveredAttack =
        !reduced && node.IsDiscoveredAttackByWhiteOnPosPossible<true, true>((char)king);
    s.m_nKingFieldAttackers = 255;
    s.m_bKingReachesSafeArea =
        !reduced && s.m_nFreeSquares <= 2 &&
        node.CanBlackKingApproachSafeArea<true>((char)KingFieldAttackers(node, s));
    std::memset(s.m_arCaches, 255, sizeof s.m_arCaches);
}
