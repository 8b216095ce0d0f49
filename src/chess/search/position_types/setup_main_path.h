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
    bool open = true;  // the king's confinement is still undecided
    bool f = false;    // the king has fewer than two flight squares (after the confinement)
    // Maintainability verdicts of the edge forms, each tested at most once per run: 255 open,
    // 0 not maintainable, 1 maintainable, 2 (strict form only) maintainable by the
    // almost-strict test.
    uint8_t strictEdgeVerdict = 255;  // the king may not move, with the strict rule's exceptions
    uint8_t edgeVerdict = 255;        // the king may not move
    uint8_t plainEdgeVerdict = 255;   // the king may move along the edge
};

// The material-driven choices: DLFU, the capture relaxation of a queen against a rook, the
// forced-mate pass, save-queen/rook, the promoted black pieces, don't-recede and the promoted
// queen's checks.
void ChooseByMaterial(TChessboard& b, const TSetUpRoot& r, TSetUpState& s, TMaintainabilityCache* cache);

// The black king's confinement: the edge in its strict and loose forms, the extended edge,
// the surrounded king, don't lose any figures and the key white figure.
void ChooseConfinement(TChessboard& b, const TSetUpRoot& r, TSetUpState& s, TMaintainabilityCache* cache);

// The late choices; false when the reply-count map is empty, which ends the set-up (the
// problem's hard-coded heuristics are applied and the parameters word is set).
bool MakeLateChoices(TChessboard& b, const TSetUpRoot& r, TSetUpState& s,
                     const std::map<int, std::vector<TMove>>& replyCounts, TMaintainabilityCache* cache);

// The closing adjustments of the main path.
void MakeClosingAdjustments(TChessboard& b, const TSetUpRoot& r, TSetUpState& s, TMaintainabilityCache* cache);

namespace setup_path {

// The white pawns on the files within `files` of the black king's and on the ranks from
// max(r - below, 1) to min(r + 1, 6), r being the black king's rank.
int WhitePawnsNearBlackKing(const TChessboard& b, int files, int below);
// The black pieces (king included) within `radius` files and ranks of the black king.
int BlackPiecesAround(const TChessboard& b, int radius);
// The black pawns within `radius` files and ranks of the black king.
int BlackPawnsAround(const TChessboard& b, int radius);
// Takes entry n off the blocked-figure list of the node and the thread record: the later
// entries move down in all three lists, the freed last slot becomes 255, the rule goes off
// with the last entry and the parameters word follows.
void RemoveDLFUEntry(TChessboard& b, int n);
// Empties the thread's blocked-figure slots above the count: 255 in both thread lists.
void ClearUnusedDLFUSlots(TChessboard::TThreadInfo& info);
// The blocked figures on `squares` (the first eight of n) become the thread's list, its slots
// above the count empty, and the rule goes on with the list mirrored into the node.
void SetDLFUList(TChessboard& b, const unsigned char* squares, int n);
// Whether the strict edge (with the strict rule's exceptions when allowExc) looks maintainable;
// the node comes back as it was.
bool EdgeTest(TChessboard& b, uint8_t allowExc, TMaintainabilityCache* cache);
// The same through the verdict byte of the form in force, each form tested once per run; the
// strict flag is left set.
bool CachedEdgeTest(TChessboard& b, TSetUpState& s, TMaintainabilityCache* cache);

}  // namespace setup_path
