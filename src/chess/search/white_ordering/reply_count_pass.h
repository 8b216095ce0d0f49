#pragma once
// The reply-count pass of White's ordering at a search node: each move is valued by the
// answers it leaves Black, weighted by kind, and the moves are sorted by that value (unsigned,
// lower first). Included only by the ordering's frame and its tests.

#include "chess/board/core/chessboard.h"

class TSortIndications;
class TWhiteOrderingFacts;
struct TMoveList;

// The tablebase value of the move in the list (from, to and promotion type); 255 when it is
// not there.
unsigned char TablebaseValue(const TMoveList& list, const TMove& move);

// What the frame of White's ordering prepared for the pass.
struct TReplyCountCall {
    unsigned char keyFigure = 255;       // the key white figure's square, 255 none
    bool keyFigureAttacked = false;      // Black attacks it
    TMove stalemateMove{0, 0, 0, 0};     // the stalemate-type move, all zero none
    const TSortIndications* indications = nullptr;
    bool useIndications = false;         // the sort indications apply at this node
    int16_t moveNumber = 0;              // the node's move number for the indications
    bool preferredTable = false;         // the problem's table of preferred moves is read
    int base = 0;                        // the indication base
    bool skipPassive = false;            // passive moves are dropped
    bool checkRepetition = false;        // a repeating move is a verdict
    signed char highwaySquare = -1;      // the white king's next square on its highway, -1 none
    TMove highwayReopening{0, 0, 0, 0};  // without one: the move that reopens the highway
    // When the online tablebase was read: the moves with their tablebase values in the ranking
    // byte (255 none); null otherwise.
    const TMoveList* tablebase = nullptr;
};

// Ranks the node's moves by the answers they leave; returns false when the node is handed to
// the criteria pass (a long flat list at the root of a thin position whose first move does not
// check), else true with the number of moves to search in `result`. `fewReplies` counts the
// moves that leave Black at most one answer.
bool RankByReplyCount(TChessboard& node, int count, TMove* moves, const TReplyCountCall& call,
                      const TWhiteOrderingFacts& facts, unsigned char& fewReplies, int& result);

// The value of a promotion to `type` with value `v`: an idle one (Black can take the new piece,
// or it neither checks nor can check from its square) comes later by one unless it is a queen,
// and an idle queen is divided by 3 when it is White's only queen promotion and need not wait
// (`queenDue`);
// an active one is divided (a queen by 3, a rook to 3/4, a minor piece to 7/8), an
// underpromotion kept below 8 by one.
int PromotionValue(int v, unsigned char type, bool idle, bool queenDue = false);

// The leading moves of a sorted list that are counted again: the run of moves tied with the
// first, when it holds six or more moves ranked 5 or more; 0 otherwise.
int TiedForSecondCount(const TMove* moves, int kept);

// Whether the problem's table of preferred moves names the move at the node.
bool IsPreferredMove(const TChessboard& node, const TMove& move);
