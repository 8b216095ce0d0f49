#pragma once
// The criteria that rank one black answer: what the frame of Black's reply ordering hands them
// (the node's facts, the cost levels, the answer on its child) and what they hand back (the two
// accumulators and an early verdict on the whole node).

#include <cstdint>

#include "chess/board/core/chessboard.h"
#include "chess/search/black_ordering/black_ordering_summary.h"

// The cost levels of the criteria, one per call: every criterion, the reduced set (fewer than 14
// plies left, or a nested search), the minimal set (fewer than 8) and the light ordering, which
// skips what the reduced and minimal sets skip and a fixed subset more.
constexpr int kBlackLevelFull = 0;
constexpr int kBlackLevelReduced = 1;
constexpr int kBlackLevelMinimal = 2;
// The light ordering (mode 2) ranks every answer as the minimal set does, whatever the plies
// left, and keeps of the criteria only these, in their minimal forms: the checking answer's own
// value; the moved piece's attack on White's queen or rook, a pin of a white piece while material
// is balanced and a piece that leaves the first rank in front of a black pawn; the rules of the
// surrounded-king, sea-snake and sweeping-rook heuristics and of the diagonal-bound piece; the
// capture prices and the capture rules (balanced game, an attacker of the king's field removed,
// a captured pawn, White with pawns only, major figures, figures taken without counterplay) and
// promotions; the approach to the black king, the king's pawn race, edge rules and edge value and
// the lone white pawn; the pawn's advance, its run to promote, its leaving the king, the double
// step, the long diagonal and the answer after a white king move; the bishop's key diagonal, its
// capture and its first contact with a white piece under state bit 4, and the diagonal of a
// cornered white knight; the rook's nearness to the black king, key line and mobility; the grip
// of a rook (beside a black queen) or a queen on the kings' fields; the moved piece's safe check;
// the discovered attack on White's queen, the single white pawn and the held advanced pawn; the
// heuristics-free capture of a major figure and the checks after the answer. It serves the
// searches that visit many black nodes with few plies left and need only a usable order (the
// mate-in-three and mate-in-four finders, the forced return, the white level below the
// best-defence search): the criteria are those of the other levels, cut to what such a node can
// afford, so that the orders of the levels agree.
constexpr int kBlackLevelLight = 3;

// What the criteria know about the call, kept across the answers of one call.
struct TBlackCriteriaCall {
    TLazyBlackOrderingSummary& summary;
    bool reduced;             // fewer than 14 plies left, or inside a nested search
    bool minimal;             // fewer than 8 plies left, or inside a nested search
    bool light;               // the light ordering: a fixed subset of the criteria
    bool bestDefence;         // refutations are recorded and the ranking goes on
    bool otherHeuristics;     // the heuristics other than the forced-mate search take part
    uint32_t fullWord;        // the heuristics word before a forced-mate-only reduction
    bool repetitionHint;      // a repeated position refutes nothing here (RepetitionIsHint)
    bool secondPass = false;  // the answers of one piece are ranked a second time
    bool noSafeWhiteCheck = false;  // an answer left White no safe check beside a sure promotion
    // The last from-square whose attacked state was computed, and that state.
    unsigned char attackedFrom = 255;
    bool attackedFromState = false;
    // The squares beside the kings that a piece attacks from a square in the node, per square
    // (255 not computed yet).
    unsigned char aroundWhiteKing[64] = {};
    unsigned char aroundBlackKing[64] = {};
    char checkOutCache[2] = {-1, -1};  // the queen-near-king flags of the check-out test
    // The last from-square whose rook room in the node was counted, and that count.
    unsigned char rookRoomFrom = 255;
    unsigned char rookRoom = 0;
    // Whether the black piece on `checkFrom` has a safe check in the node (255: not asked yet).
    unsigned char checkFrom = 255;
    bool checkBefore = false;
    int nodeFlight = -1;  // the black king's flight squares in the node; -1 not counted
    // The most valuable white figure Black can win in the node (-1 none, -2 not computed yet).
    signed char nodeWinnable = -2;
    // Whether a black rook or queen can take with check and for nothing in the node (-1 not
    // computed yet).
    signed char nodeMajorCheckCapture = -1;
    // The node's kings, the squares a king step from each, whether the kings stand two steps
    // apart or nearer, each side's figures and the first squares of a white queen and rook (255
    // none): the same for every answer (SetNode).
    unsigned char whiteKing = 0;
    unsigned char blackKing = 0;
    uint64_t besideWhiteKing = 0;
    uint64_t besideBlackKing = 0;
    bool kingsNear = false;
    int whiteFigures = 0;
    int blackFigures = 0;
    unsigned char firstWhiteQueen = 255;
    unsigned char firstWhiteRook = 255;
    void SetNode(const TChessboard& node);
};

// One answer on its child: the accumulators and what the criteria found out on the way.
struct TBlackAnswerTerms {
    TChessboard* child;
    TMove answer;
    short major = 0;
    short minor = 0;
    int childFlight = -1;  // the black king's flight squares after the answer; -1 not counted
    bool extEdgeChanged = false;  // the king's distance to the extended centre is in play
};

// The price of giving up a piece of strength s (0 to 5): 4s, or the graded 0, 2, 6, 10, 18, 19
// while Black leads in material.
int BlackCapturePrice(int strength, bool lead);

// The line from the black bishop, rook or queen that has just moved (on the child, White to
// move) through the first white figure it meets to the white piece standing behind that
// figure: 0 no such line; 1 the front figure can step aside without being en prise and leaves
// the piece behind it attacked; 2 the front figure is held there (pinned to its king, or
// without a safe move) and Black wins it (it is undefended or worth more than the moved
// piece). A front figure that can take the moved piece along the line makes no line, and the
// pinned neighbour of White's king that Black attacks a second time is ranked by its own test.
int BlackLineThroughWhiteFigure(const TChessboard& child);

// The first square in square order of a white queen or rook (`piece`) on the child of an answer
// to `to`, from the node's first one (`nodeFirst`, 255 none): Black's answer takes at most the
// white piece on its target square and brings none, so the node's first one stays first unless
// the answer took it. The same as FirstSquareOf on the child.
[[gnu::always_inline]] inline unsigned char ChildFirstSquareOf(const TChessboard& child, unsigned char piece,
                                                             unsigned char nodeFirst, unsigned char to)
{
    if (nodeFirst < 64 && nodeFirst != to && child.m_arPieceCount[TChessboard::PieceCountIndex(piece)])
        return nodeFirst;
    return FirstSquareOf(child, piece);
}

// Sentinel of the criteria: no verdict, the answer is ranked by its two terms.
constexpr int kBlackAnswerRanked = -1000;
