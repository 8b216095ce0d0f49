#pragma once
// The facts about a black node that Black's reply ordering computes once before it ranks the
// answers, and that its criteria read for every answer.

#include <bit>
#include <cstdint>
#include <optional>

#include "chess/board/core/board_masks.h"
#include "chess/board/core/chessboard.h"

struct TBlackOrderingSummary {
    // Every fact starts at its value below but the list of quicker captures, which is read only
    // up to its count and so is not cleared (the ordering makes one summary per call).
    TBlackOrderingSummary() {}

    // --- Once per call -----------------------------------------------------------------------
    unsigned char m_nUndefended = 0;  // undefended black figures, listed with their flags
    unsigned char m_arUndefended[16] = {};
    unsigned char m_arUndefendedFlags[16] = {};
    int m_nWhiteFigures = 0;  // queens, rooks, bishops and knights
    int m_nBlackFigures = 0;
    signed char m_chExtCentreDistance = 0;  // the black king's walk to the centre, capped at 6
    unsigned char m_cSurePromotion = 255;   // the pawn that promotes surely; 255 none
    bool m_bSurePromotion = false;
    unsigned char m_nFreeSquares = 0;  // the black king's flight squares
    bool m_bBlackMaterialLead = false;
    unsigned char m_cLoneFigureState = 0;  // 0, 1 attacked, 2 lost
    unsigned char m_cMostValuableAttacked = 255;
    bool m_bKingDefendsFigure = false;
    bool m_bHighFigureLoss = false;
    TCustomSetOfSquares<23> m_freePawns{};
    TCustomSetOfSquares<23> m_heldPawns{};  // pawns one white figure holds
    unsigned char m_arPawnCaptureInfo[64] = {};
    bool m_bFreePawnScan = false;
    bool m_bFreePawn = false;
    unsigned char m_cActiveQueen = 255;
    unsigned char m_arSafeForks[64] = {};  // 0xFE untested; else the forking square or -1

    // --- At the start of each pass -----------------------------------------------------------
    unsigned char m_cAdvancedWhitePawn = 255;
    bool m_bAdvancedPawnAttacked = false;
    bool m_bAdvancedPawnFrontAttacked = false;
    int m_nEdgeValue = 0;
    int m_nWhiteLineFigures = 0;              // queens, rooks and bishops
    unsigned char m_cPromotingWhitePawn = 0;  // a seventh-rank pawn that promotes at once; 0 none
    bool m_bMaterialBalance = false;
    unsigned char m_cDiagonalBoundPiece = 255;
    unsigned char m_cQuickerCapture = 0;  // Black's moves that win White's only figure, listed
    TMove m_arQuickerCaptures[256];
    int m_nPawnRaceDistance = 0;
    bool m_bLastMajorCapturable = false;
    unsigned char m_cCaptureCheckSquare = 255;  // White takes with a safe check there; 255 none
    bool m_bLoneMajorCapturable = false;
    bool m_bBlackSafeCheck = false;
    bool m_bDiscoveredAttack = false;
    unsigned char m_nKingFieldAttackers = 255;  // read through KingFieldAttackers; 255 not counted
    bool m_bKingReachesSafeArea = false;
    unsigned char m_arCaches[3][64] = {};
};

// A side's material (colour 0 White, 1 Black): P + 5R + 9Q + 3B + 3N, each product in the
// counts' own 8-bit arithmetic.
int SideMaterial(const TChessboard& node, int colour);
// The first square in square order holding `piece`; 255 when none. A counted kind with none
// left is on no square; otherwise the board's bytes are compared sixteen at a time.
inline unsigned char FirstSquareOf(const TChessboard& node, unsigned char piece)
{
    const int counted = TChessboard::PieceCountIndex(piece);
    if (counted >= 0 && node.m_arPieceCount[counted] == 0) return 255;
    const uint64_t squares = SquaresWithCode(node.m_arBoard, 0xFF, piece);
    return squares ? (unsigned char)std::countr_zero(squares) : 255;
}
// How the black king on `king` stands to the edge: 1 - its distance from the edge off the edge;
// on it 4 (8 in a corner), 12 (20) while the line of play drives it to the edge (state bit 1),
// 1 (3) in a pawn ending (state bit 3).
int BlackKingEdgeValue(const TChessboard& node, unsigned char king);
// The race of White's most advanced pawn against a black king on `king`.
int PawnRaceDistance(const TChessboard& node, unsigned char king);

// The white figures that attack the black king's field, counted on the first read of a pass.
unsigned char KingFieldAttackers(const TChessboard& node, TBlackOrderingSummary& summary);
// Fills the facts of the first group (reduced and minimal are the frame's cost levels). The
// light ordering (which ranks as the minimal level) reads neither the undefended black figures
// nor the safe-fork map: they are left out, at their start values.
void FillBlackOrderingSummary(const TChessboard& node, TBlackOrderingSummary& summary, bool reduced,
                              bool minimal, bool light = false);
// Fills the facts of the second group, at the start of each pass.
void FillBlackOrderingPassSummary(const TChessboard& node, TBlackOrderingSummary& summary,
                                  bool reduced, bool minimal);

// The node summary as the ordering keeps it: nothing is computed until a criterion first reads
// it, so black nodes whose criteria never look at a fact pay nothing. The first group is filled
// once per call; the second once per pass, on its first read after NewPass.
class TLazyBlackOrderingSummary {
public:
    TLazyBlackOrderingSummary(const TChessboard& node, bool reduced, bool minimal, bool light = false)
        : m_node(node), m_bReduced(reduced), m_bMinimal(minimal), m_bLight(light)
    {
    }
    // The first group's facts.
    TBlackOrderingSummary& Call()
    {
        if (!m_summary) {
            m_summary.emplace();
            FillBlackOrderingSummary(m_node, *m_summary, m_bReduced, m_bMinimal, m_bLight);
        }
        return *m_summary;
    }
    // Both groups' facts; the second group reads the first, so that one is filled first.
    TBlackOrderingSummary& Pass()
    {
        if (m_pPass) return *m_pPass;
        TBlackOrderingSummary& s = Call();
        FillBlackOrderingPassSummary(m_node, s, m_bReduced, m_bMinimal);
        m_pPass = &s;
        return s;
    }
    // A new pass begins: its facts (and the criteria's caches among them) are filled afresh.
    void NewPass() { m_pPass = nullptr; }

private:
    const TChessboard& m_node;
    const bool m_bReduced;
    const bool m_bMinimal;
    const bool m_bLight;
    std::optional<TBlackOrderingSummary> m_summary;
    TBlackOrderingSummary* m_pPass = nullptr;  // the summary once this pass's facts are filled
};
