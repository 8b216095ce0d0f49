#pragma once
// The stages of the automatic set-up's main path (positions of more than seven men): the
// choices that follow from material, the late choices that read the root's reply counts, and
// the closing adjustments. Used by the set-up and its tests only.

#include <cstdint>
#include <map>
#include <vector>

#include "chess/board/core/chessboard.h"

struct TMaintainabilityCache;

// The measurements of the root that every stage reads.
struct TSetUpRoot {
    int WQ, BQ, WR, BR, WB, BB, WN, BN, WP, BP;
    int figsW, majorsW, qc, WQx, figsWx, majorsWx;  // the x forms leave a lost queen out
    bool promoSure;
    int free;       // flight squares of the black king
    int W, B;       // material
    int kd;         // distance of the kings
    int nonPawn, total, whiteNonPawn, whitePawns, blackNonPawn;
    int nb8;        // black pieces next to the black king
    bool keep;      // the global-register flag was set on entry
    bool sqmAway;

    static TSetUpRoot Measure(const TChessboard& b, int qc, bool promoSure, bool keep, bool sqmAway);
};

// What the stages hand on to each other.
struct TSetUpState {
    uint16_t res = 0;        // position-type flags of the main path
    bool analysed = false;   // the miniature analysis ran
    bool havePromo = false;  // White has to promote
    bool dontLoseSet = false;
    bool sea = false;
};

// The material-driven choices: DLFU, the capture relaxation of a queen against a rook, the
// forced-mate pass, save-queen/rook, the promoted black pieces, don't-recede and the promoted
// queen's checks.
void ChooseByMaterial(TChessboard& b, const TSetUpRoot& r, TSetUpState& s, TMaintainabilityCache* cache);

// The late choices; false when the reply-count map is empty, which ends the set-up (the
// problem's hard-coded heuristics are applied and the parameters word is set).
bool MakeLateChoices(TChessboard& b, const TSetUpRoot& r, TSetUpState& s,
                     const std::map<int, std::vector<TMove>>& replyCounts, TMaintainabilityCache* cache);

// The closing adjustments of the main path.
void MakeClosingAdjustments(TChessboard& b, const TSetUpRoot& r, TSetUpState& s, TMaintainabilityCache* cache);
