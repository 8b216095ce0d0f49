#pragma once
// The criteria of White's ordering at a search node: each group looks at one white move, tried
// on the child node, and moves its coarse score (weight 4) and fine score (weight 1); a lower
// score puts the move earlier. Included by the ordering's frame and by the criteria tests.

#include "chess/board/core/chessboard.h"

class TWhiteOrderingFacts;

// The two scores of one move and the values the criteria groups hand on to each other.
// The scores are held in full integers, not in the signed bytes the ranking is made of: one move
// may be demoted (or promoted) by many criteria at once, and a byte would wrap a score pushed past
// 127 round to -128, sending the move the criteria rank last to the front of the list (and the
// other way round). Held wide, the sums keep their sign, and the ranking's own bounds (-127 ...
// 125, WhiteRanking) hold the move at the end it was pushed to. A criterion whose own value is
// byte arithmetic (the king walk's step product) still computes that value in a byte.
struct TWhiteMoveScore {
    int coarse = 0;
    int fine = 0;
    // What Black can win after the move, the piece the move takes (0 none), what the capture
    // wins after the adjustments, and the balance risk - gain.
    int risk = 0;
    unsigned char captured = 0;
    int gain = 0;
    int balance = 0;
    // A pawn capture whose balance goes into the fine score.
    bool escape = false;
    bool check = false;
    // The check wins Black's undefended advanced pawn in the queen ending: the hold on the square
    // in front of Black's free pawn is not weighed against it.
    bool promotionStop = false;
    // The move is a promotion Black can only take into stalemate: the first pass of the loop
    // ends and every move is scored again in the second.
    bool endFirstPass = false;
};

// The call-wide context of the criteria: the node (White to move), its facts, and whether the
// move loop runs its second pass.
struct TWhiteCriteriaContext {
    const TChessboard& node;
    const TWhiteOrderingFacts& facts;
    bool secondPass = false;
    // The move the root's knight hunt found (null none).
    TMove knightHunt{0, 0, 0, 0};
};

// Material: promotions, Black's promotion with check, what the move wins and leaves en prise,
// the threats on White's figures it removes or creates, and the undefended black figures a
// check leaves. The first group; it fills the score's values for the later ones.
void ScoreMaterialBalance(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                          TWhiteMoveScore& score);

// Checks: one that nearly boxes the king in from two files away, a pawn's check that drives the
// king back in a pawn ending, a queen check a pawn covers in the queen ending; in the second
// pass of the loop every check comes earlier.
void ScoreChecks(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                 TWhiteMoveScore& score);

// The single black pieces: blocking pawns White can take, Black's lone figure, the knight
// hunt's move, the black king's edge against two white figures, the checker beside the king.
void ScoreHunts(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                TWhiteMoveScore& score);

// The criteria by moving piece: rook and queen lines, the leading pawn, then the branch of the
// piece (bishop or queen, knight, pawn, king).
void ScorePieceMove(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                    TWhiteMoveScore& score);

// The general tests after the piece branches: the white king's path under one-colour play, a
// pawn move that risks material, the black bishop's colour, the pair of passed black pawns,
// the leading pawn on the seventh rank and the leading pawn attacked.
void ScoreGeneralTests(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                       TWhiteMoveScore& score);

// What the checks of the queen ending found: not that ending or no pawn target there, a pawn
// target, or a check that wins the target's undefended pawn.
enum class EQueenEndingCheck { NoTarget, Target, PawnWon };

// The queen ending without white pawns, a move that gives check from `checker`: a check that
// wins Black's undefended advanced pawn, drives the king back from it, or from its pawns on the
// second rank.
EQueenEndingCheck ScoreQueenEndingChecks(const TWhiteCriteriaContext& context, const TChessboard& child,
                                         const TMove& move, int checker, TWhiteMoveScore& score);

// The queen ending: the queen's moves against Black's advanced pawn, a lone black knight or
// bishop, the black king's room and the queen on its holding square.
void ScoreQueenType(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                    TWhiteMoveScore& score);

// Two rooks holding the king within the extended edge, and Black's free pawn: White's means
// against its captures and advance, the white king in front of it, White's hold on the square
// in front of it on its second rank (the test that can end the first pass), the pawns one
// figure holds and the black king cut off from them.
void ScoreRooksAndFreePawn(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                           TWhiteMoveScore& score);

// The white king's march to Black's undefended pawns in the king-against-pawns ending, and the
// run of Black's free pawn after the move.
void ScoreKingAndFreePawnRun(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                             TWhiteMoveScore& score);

// The quicker wins the look-aheads found: a safe promotion, the capture of a figure, a capture
// after any answer. The last group.
void ScoreQuickerWins(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                      TWhiteMoveScore& score);

// Black with king and pawns only, White to win them: the queen against Black's pawns on their
// second rank, the weaknesses of Black's pawns after the move, a white figure left en prise, the
// sweeping rook's king, the king beside blocked pawns. Part of the quicker wins.
void ScoreCaptureBlackPawnsType(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                                TWhiteMoveScore& score);

// In the queen ending with 17 or more plies left, after a quiet move that does not take Black's
// minor figure, a bishop: the moves it needs to reach its king's neighbourhood on the child
// with the white queen lifted; 255 otherwise.
unsigned char BishopApproach(const TChessboard& node, const TChessboard& child, const TMove& move,
                             const TWhiteOrderingFacts& facts);

// Every criteria group, in order, on one move.
void ScoreWhiteMove(const TWhiteCriteriaContext& context, const TChessboard& child, const TMove& move,
                    TWhiteMoveScore& score);
