#pragma once
// The node facts of the reply-count pass of White's ordering and the rule groups that finish a
// move's value after its count. Included only by the pass and its tests.

#include "chess/board/core/chessboard.h"
#include "chess/search/white_ordering/reply_count_pass.h"

class TWhiteOrderingFacts;

// The facts of the node the pass reads for every move.
struct TReplyCountFacts {
    bool sweepingRook = false;
    bool quick = false;
    bool countPinned = false;
    bool noteSafeCheckingAnswers = false;
    bool safeCheck = false;
    signed char promotablePawn = -1;
    int16_t kingArea = 0;
    bool kingOnEdge = false;
    bool crowded = false;
    int boxScore = 0;
    int freeSquares = 0;
    int whiteMaterial = 0;
    int blackDoubleMaterial = 0;
    bool loneBlackFigure = false;
    int pinnedCount = 0;
    int lowestBlackPawn = -1;
    // White's previous move bore the root's blocking-sacrifice mark and Black took on its square.
    bool interferenceTaken = false;
    bool previousMoveForcing = false;
    int baseAttacks = 0;
    // The king-zone attacks (variant 2 next to the edge).
    int kingZoneAttacks = 0;
    // The watched black piece's square on a diagonal with the black king (-1 none) and the
    // empty squares of that diagonal around it.
    int diagonalTarget = -1;
    int diagonalRoom = 0;
    // The squares of two white rooks that swapped their lines (-1 none).
    int swapA = -1, swapB = -1;
    // The sweeping rook: how many capturable pawns it can attack, and whether Black has an
    // undefended figure.
    int sweepPawnAttacks = 0;
    bool undefendedBlackFigure = false;
    // The two rooks against a minor piece on the edge: the lines they hold and the minor
    // piece's status; `twoRookStatus` says whether it is set.
    bool twoRookStatus = false;
    signed char hLine = -1, vLine = -1;
    int status = 0;
    // The steps of the white king's walk under "Are kings near?" (-1 none).
    signed char kingWalk = -1;
    // White's only queen promotion of the list (`singleQueenPromotion`) and whether it should
    // wait: 0 no, 1 yes, 64 + the square of a white figure that should check first.
    bool singleQueenPromotion = false;
    signed char postponeCode = 0;
    // While the thread has a zugzwang main square: whether Black has a rook, whether White
    // wins that rook by force (`rookCapture`), and the first move of the forced win or else
    // of the quickest return to the main square (null none).
    bool blackRook = false;
    bool rookCapture = false;
    TMove zugzwangMove{0, 0, 0, 0};
    // The move that returns to the zugzwang while White's pieces only block (null none).
    TMove seaSnakeReturn{0, 0, 0, 0};
    // White's check-outs that win the most vulnerable black figure, every one the test lists:
    // it counts them in a byte (a pin and at most one per checking move), so 256 hold them all.
    TMove checkOut[256];
    int checkOutCount = 0;
};

// The facts of the node, computed once before the loop.
TReplyCountFacts ReplyCountFacts(TChessboard& node, const TMove* moves, int count, const TWhiteOrderingFacts& facts);

// The zugzwang facts of `f` at `node` (White to move), with the small searches that find the
// forced win of Black's rook or the quickest return to the thread's zugzwang main square; also
// writes the thread's lone-pawn square of the main square.
void FindZugzwangReturn(TChessboard& node, TReplyCountFacts& f);

// The empty squares of the diagonal through `target` and the black king: towards the king up
// to the first occupied square, and away from it up to the first occupied square or the edge.
int DiagonalRoomAround(const TChessboard& b, int target);

// The material and king conditions of the two-rook status: White two rooks, no queen and one
// bishop or knight against one black bishop or knight, the black king on the edge (both of its
// edge distances at most 1); with `bNoChecks`, neither king in check either.
template <bool bNoChecks>
bool TwoRookMaterial(const TChessboard& node);
// Whether the lines the two rooks hold next to the black king (GetHLineForPSMA,
// GetVLineForPSMA) are both edge lines; fills the status fields of `f` when they are.
bool ReadTwoRookStatus(const TChessboard& b, TReplyCountFacts& f);

// The rules on lines after the corrections by piece and capture: the two rooks at the
// extended edge, the sweeping rook, rooks by blocked pawns, the watched diagonal, the queen or
// rook saved, the two-rook status. `figures` and `pawns` are the move's figure and pawn
// answers. True when the value is final (the queen or rook saved): the later rules are skipped.
bool ApplyLineRules(const TChessboard& node, const TMove& move, const TChessboard::THowManyAnswersInfo& rec,
                    int& a, int figures, int pawns, const TReplyCountFacts& f, const TWhiteOrderingFacts& facts);

// What the count said of a move that the last rules read.
struct TCountVerdict {
    bool forcing = false;    // at most one answer, or a king answer that can be forced
    bool deepKnown = false;  // the deep safe check was asked
    bool deepCheck = true;   // and its answer
    bool queenCheck = false; // a queen check that stays safe after Black's only answer
    bool boxed = false;      // every answer leaves the black king without a free square
    // The captured piece was found blocked and meaningless (asked only while figure answers
    // remain).
    bool blockedCapture = false;
    int figures = 0;
    int pawns = 0;
};

// The last rules of a move's value: a new two-rook status (false: the pass starts again),
// threats behind quiet moves, the pressure on the black king's zone, forks with check, the
// multipliers of the count, the highway, the check-outs.
bool ApplyThreatRules(TChessboard& node, const TMove& move, const TChessboard::THowManyAnswersInfo& rec, int& a,
                      TReplyCountFacts& f, const TWhiteOrderingFacts& facts, const TReplyCountCall& call,
                      const TCountVerdict& verdict);

// The white king's shuffles while White's pieces only block, for the king move `w2` at `node`
// valued `a`: a step back after a step back is put off, a lone step back and a return to the
// square of two moves before are brought forward, and a king that walked a triangle back next to
// its earlier target is put off (all only while no black pawn moved in Black's last two moves).
int KingShuffleValue(const TChessboard& node, const TMove& w2, int a);

// The largest number of free squares around the black king over Black's legal answers on
// `after` (Black to move; its null move included when Black may pass); -1 when an answer proves
// a verdict, 0 also when no answer is left: 0 means the king is boxed whatever Black plays.
int LargestFlightCountAfterAnswers(const TChessboard& after);

// The squares of the ray from `t` away from the black king's square (each coordinate moved off
// the edge) that Black does not attack, black pawns Black leaves undefended aside.
int QueenRayLength(const TChessboard& node, int t);

// A quiet move (no check) of White's lone rook, White without pawns, in a problem that starts
// with a white rook, against black figures of which two are free, or one while the move takes
// nothing or a pawn: with no figure answer left the search is to test repetitions.
bool LoneRookFacesFreeFigures(const TChessboard& node, const TMove& move, bool check);
