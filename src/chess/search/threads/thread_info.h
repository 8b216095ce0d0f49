#pragma once
// The per-thread node stack and the thread's search record.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "chess/board/core/chessboard.h"
#include "chess/search/sea_snake/sea_snake_records.h"

// The bytes of TThreadInfoState::m_arEdgeParams, the parameters of the edge rules' dynamic
// relaxation.
enum EEdgeParam : uint8_t {
    // The edge rules relax once White has captured this many black figures; 0 off ("C" and the
    // number in the rules' text).
    RELAX_EDGE_ON_CAPTURES = 0,
    // Captured pawns count too (the text adds "f" after the number when it is clear).
    RELAX_EDGE_COUNT_PAWNS = 1,
    // The relaxation applies to the extended-edge rule only.
    RELAX_EXT_EDGE_ONLY = 2,
    // The edge rules relax once White has an advanced pawn ("A" in the text).
    RELAX_EDGE_ON_ADVANCED_PAWN = 3,
    // The user's choices for the dynamic relaxation: skip the deferred check when the material
    // balance cannot change, and let the program relax the rules by itself. Kept with the
    // heuristics in force when a mate was found; the search itself does not consult them.
    SKIP_DEFER_IF_NO_BALANCE_CHANGE = 4,
    AUTO_DYN_RELAX = 5,
    EDGE_PARAMS = 6
};

// Plain part of the thread's search record: every field here is copied byte for byte when
// the record is copied for a new thread (the per-ply move-list pointers excepted, which a copy
// clears). Containers and the mutex live in TThreadInfo itself.
struct TThreadInfoState {
    static constexpr int PLIES = 600;

    // Roots.
    TChessboard* m_pThreadRootBoard;  // the node this stack was copied for: the thread's own root
    // The root node of the search; the castling rules compare king and rook squares with it
    // (also known as the thread's root chessboard, or the root board of the search).
    TChessboard* m_pSearchRootBoard;

    // Thread identity and the key move.
    int16_t m_shThreadId;           // addressed by the problem's stop block (the thread number)
    uint8_t m_nThreadsPerLevel;
    TMove m_keyMove;                // the key move this thread searches

    // The zugzwang-triangle reference, one 72-byte block: the squares the white queen may
    // stand on (the triangle's main square, its two corners, the queen's own square; the first
    // 255 when there is no triangle), the squares a black rook may stand on (the rook's, then
    // the two corners of the rook-king rectangle), one more than the plies of the pass probe
    // that proved the zugzwang, and the position White returns to. The plies and the position
    // mean something only while m_bZTPositionSet is set; m_bDualZugzwangCheck is set while the
    // dual-zugzwang test runs its search with the triangles.
    struct TZugzwangRecord {
        unsigned char m_arQueenSquares[4];
        unsigned char m_arRookSquares[3];
        uint8_t m_nPassPlies;
        unsigned char m_arPosition[64];
    };
    TZugzwangRecord m_zugzwangRecord;
    uint8_t m_bDualZugzwangCheck;
    uint8_t m_bZTPositionSet;
    // The mating move a white node searched under SH_ZUGZWANGTRIANGLES found last, and that
    // node: a mate proven without a recorded move (a register's answer, a split, an ordering's
    // proof) leaves both as a node below wrote them, so the move is the node's own only while
    // the recorder is the node.
    TMove m_lastResultMove;
    const TChessboard* m_pLastResultNode;
    // Whether the mate found last (after a black promotion) went to the promotion square, that
    // is took the promoted piece: the black level then counts the other promotions of that
    // pawn move as mated too. Every black promotion clears it.
    uint8_t m_bLastResultOnLastSquare;

    // The plies left of the node a dual-zugzwang probe searches (-1 none), the level that
    // SH_USEBLOCKBLACKPAWNSLEVEL names; while a probe runs the white level spreads no work over
    // threads and no second dual-zugzwang test starts.
    int16_t m_shBlockBlackPawnsLevel;

    // Analysis of the root position and the special heuristics' bookkeeping.
    // 1: the search may add blocked figures to SH_DONTLETFIGUREUNBLOCK's list as it goes
    // (the dynamic form); folded into the parameters word.
    uint8_t m_nDLFUParam;
    uint8_t m_nDLFUCount;
    uint8_t m_bDLFURelaxed;
    unsigned char m_arDLFUSquares[8];
    unsigned char m_arDLFUOrigSquares[8];
    uint8_t m_cMateInTwoHint;
    uint16_t m_shDoubtfulPly;
    uint8_t m_bDLFUFlag;
    // Four flags of the root analysis that nothing sets or reads (Init clears them): the
    // key-square trial, the blocked-figure and miniature analyses and the relaxation keep what
    // they record in fields named for it (m_bDLFUSetByOrdering, m_bRootBlockedAnalysis,
    // m_bBlockedSecondPass, m_bMiniatureEdgeCase, m_bDLFURelaxed and their neighbours).
    uint8_t m_bKeySquareSet;
    uint8_t m_arKeySquareFlags[3];
    uint8_t m_bDLFUMaintainable;
    uint8_t m_bDLFUOnPawn;
    uint8_t m_bDLFUUseOrig;
    uint16_t m_shDLFUPly;
    uint8_t m_arMiniatureFlags[4];
    uint8_t m_nMaintainabilityChecks;
    uint8_t m_bDLFUApplied;
    // The blocked-figure entry whose freedom the tolerant mate in two watches (-1 none).
    signed char m_chDLFUIndexUnderTest;
    signed char m_arBlockedBlackFigures[4];  // queens, rooks, bishops, knights; -1 not counted
    uint8_t m_cPromotedQueenParam;
    uint8_t m_arPositionTypeResults[3];
    // The squares of the black figures the blocked-figure analysis found blocked at the root.
    // Only the analysis at the root writes them (with the per-kind counts above): below the
    // root they stay the reference of the counters of unblocked figures and of the
    // figure-unblocking tests.
    TCustomSetOfSquares<16> m_setBlockedSquares;
    uint8_t m_nBlockedSquaresExtra;
    // The dependent figures: the squares (up to 23, no duplicates) of the black figures that
    // stand in the way of a blocked black figure and that the candidate list keeps anyway,
    // because they are not on it or the figure they stand in the way of is. The board code's
    // dependent-figure step of the blocked-figure analysis (board/mobility/
    // find_blocked_figures.cpp) appends them at every call, reading the set's size to keep
    // within 23; the constructor empties the set and so does the root ordering before each
    // analysis it runs, and no other code reads it.
    TCustomSetOfSquares<23> m_setBlockedFiguresB;
    // Further results of the blocked-figure analysis: the white figures found blocked at the
    // root, the black bishop the white king's approach blocks (255 none), whether the
    // analysis' second pass gave candidates, and whether an analysis ran at the root.
    uint8_t m_nBlockedWhiteFigures;
    unsigned char m_cKingBlockedBishop;
    uint8_t m_bBlockedSecondPass;
    uint8_t m_bRootBlockedAnalysis;
    // The black bishops and knights among the listed DLFU figures.
    uint8_t m_nDLFUMinorFigures;
    uint16_t m_arPositionTypeValues[3];
    uint8_t m_bAlmostStrictStartChanged;
    signed char m_cSafeModeParam;
    uint8_t m_bMiniature;
    uint8_t m_cEdgeParam;
    // SH_KEEPKINGONTHEEDGE in its strict form: the black king may not move (edge parameter 1).
    uint8_t m_bKeepKingOnEdgeStrict;
    // The almost-strict form: the strict rule's exceptions (edge parameter 2).
    uint8_t m_bKeepKingOnEdgeAlmostStrict;
    uint8_t m_cAlmostStrictSquare;
    uint16_t m_shAlmostStrictPly;
    uint8_t m_bExtEdgeStrict;
    uint8_t m_bAssertSurroundedParam;
    signed char m_cKingNearCornerDistance;
    uint8_t m_bTopLevelSortHint;
    uint8_t m_bSkipPassiveWhiteMoves;
    uint8_t m_cKeyDiagonalParam;
    signed char m_cKeyWhiteFigure;    // square of the key white figure
    uint8_t m_cKeyWhiteFigure2;        // the black figure the key white figure pins; 255 none
    uint8_t m_cKeyWhiteFigureSort;
    uint8_t m_bKeyWhiteFigurePinned;  // 1 it pins along a file or rank, 0 along a diagonal
    uint8_t m_bKeyWhiteFigureTestRunning;  // the black-move maker's force-back test is running
    uint8_t m_bRelaxed;
    uint8_t m_bRelaxed2;
    signed char m_cPromotedQueenCheck;
    unsigned char m_arFreeAroundBlackKing[8];
    uint8_t m_nFreeAroundBlackKing;
    uint16_t m_shHowManyAnswersDepth;
    uint16_t m_shQuickerMateDoubtfulDepth;
    uint8_t m_bPromotedQueenTrigger;
    uint16_t m_arSortWhiteMovesCounters[2];
    uint8_t m_bDefaultHeuristicsFound;
    // Further black figures that may be kept blocked (the candidates added when the rule is
    // switched on), and whether Black still has unblocked pawns while there are candidates.
    TCustomSetOfSquares<23> m_setAdditionalDLFU;
    uint8_t m_bAdditionalDLFUActive;
    TCustomSetOfSquares<64> m_setHighwayExcluded;

    // Gates of the doubtful store: doubtful results are not stored while the first is set, and
    // only while the sub-search state (0 to 2) is 0.
    uint8_t m_bNoDoubtfulStoreA;
    uint8_t m_chSubSearchState;
    // Set while the position classification chooses the heuristics at the root: its trial
    // searches store no doubtful verdicts (see TChessboard::GetPositionType).
    uint8_t m_bClassifyingPosition;

    // Nesting of the auxiliary searches.
    uint8_t m_nDoubtfulNesting;
    uint8_t m_nQuickerMateNesting;       // nesting of the quicker-mate search
    TChessboard* m_pQuickerMateRoot;     // the node of the outermost open quicker-mate search
    // The moves by which the open quicker-mate searches shortened the depth searched below.
    uint16_t m_shQuickerMateDepth;
    // The extension in plies/2 that the running quicker-mate search allows beyond a node's own
    // depth; near the leaves the temporary register is consulted only while it is not 0.
    uint16_t m_shQuickerMateFound;
    uint8_t m_bQuickerMateShorter;  // the white level accepted a mate thanks to the extension
    // Arms the stricter extension rule of the quicker-mate search: while it is set, the
    // outermost quicker-mate search grants an extension only to a node with exactly one white
    // figure and no black figure. White's ordering sets it for the span of its ranking at the
    // problem's root when White has more than two figures (LoneFigureRuleAt), and the search's
    // start clears it; elsewhere the extension follows the general rule.
    uint8_t m_bLFQMLoneFigureRule;
    uint16_t m_shQuickerMateStartPly;  // remaining plies of the outermost quicker-mate search's node
    // A quicker-mate search runs and accepts mates from a global register beyond a node's depth.
    bool QuickerMateAcceptsRegisterMatesBeyondDepth() const { return m_nQuickerMateNesting != 0 && m_shQuickerMateFound != 0; }
    // The nodes this thread added to the problem's two node counters (total, analysed).
    uint64_t m_arOwnNodes[2];
    uint8_t m_nQuickerMateDoubtfulNesting;
    TChessboard* m_pQuickerMateDoubtfulRoot;
    // Nesting of the white-move orderings (the root ordering included) and of the black-move
    // orderings, which search positions of their own.
    uint8_t m_nSortWhiteMovesNesting;
    uint8_t m_nSortBlackMovesNesting;
    TChessboard* m_pSortBlackMovesOuterBoard;  // the node of the outermost black-move ordering
    uint8_t m_nTopLevelOrderingNesting;  // the root ordering's share of the white-move nesting
    uint8_t m_bWhiteOrderingByAnswers;  // the white-move ordering ranks by reply counts
    uint8_t m_bSortIndicationsOff;      // the orderings ignore the sort indications

    // Scheduler cuts, zugzwang return and further heuristic parameters.
    signed char m_cLastZugzwangSquare;
    uint16_t m_shLastZugzwangPly;
    signed char m_cZugzwangReturnSquare;
    // The square of the lone unprotected black pawn that attacks the zugzwang main square (0
    // none), and the first white move of the last successful fastest-return or rook-capture
    // search (read only after a success).
    signed char m_chZugzwangLonePawn;
    TMove m_moveZugzwangReturn;
    uint8_t m_nSaveQueenRookParam;
    uint16_t m_shSaveQueenRookValue;
    uint8_t m_bWhiteRookCaptured;
    // The deferred check of the edge rules (m_shEdgeD 0: none): a broken edge rule is judged
    // m_shEdgeD moves later, at m_shEdgeM plies left (set where the rule broke).
    uint16_t m_shEdgeD;
    uint16_t m_shEdgeM;
    // The pawn-only exception of the edge rules: Black without figures gets the exception of
    // m_shEdgeD moves only while White has a pawn that many ranks from the eighth.
    // Nothing sets it today: it stays cleared, and the exception is granted as before.
    uint8_t m_bPawnOnlyException;
    // The edge rules' dynamic relaxation, one block of six bytes indexed by EEdgeParam (Init:
    // 0, 0, 1, 0, 1, 1); saved with the heuristics.
    uint8_t m_arEdgeParams[EDGE_PARAMS];
    uint8_t m_bInclCorner;
    uint8_t m_nDontLoseFiguresMode;
    // The figures White may lose before the rule against losing figures judges a loss (the root
    // analysis grants one where Black is bound to win White's queen); saved with the heuristics.
    uint8_t m_bDontLoseFiguresExtra;
    // Set while the knight hunt at the root runs (folded into the heuristic parameters, so
    // that the hunt's register entries are kept apart from the mate search's).
    uint8_t m_bCaptureKnightParam;
    uint8_t m_bCaptureKnightDoubtful;
    // The depth of the running knight hunt: the root's remaining plies less the depth, and the
    // depth itself (both 0 while no hunt runs).
    uint16_t m_shCaptureKnightPlyBase;
    uint16_t m_shCaptureKnightDepth;
    // The stalemate position type the root analysis recognised: the piece code of White's only
    // movable piece (0 none; a white bishop lets the white ordering prepare its move), and the
    // blocked-figure count at that time (a changed list makes the prepared move void).
    unsigned char m_chStalemateSquarePiece;
    uint8_t m_nStalemateDLFUCount;

    // Per-ply tables, indexed by plies left.
    unsigned char m_arCurMoveIndex[PLIES];   // index of the move being searched, as shown
    unsigned char m_arCurMoveIndex2[PLIES];  // index of that move in the node's move list
    unsigned char m_arMoveCount[PLIES];
    TMove* m_arMoveList[PLIES];              // the node's move list; a copy of the record clears it

    // Records kept by the move makers along the line (three captures per side).
    unsigned char m_arCapturedByWhite[3];
    unsigned char m_arCaptureSquaresByWhite[3];
    unsigned char m_arCapturedByBlack[3];
    unsigned char m_arCaptureSquaresByBlack[3];
    // Per plies left: the highest plies-left value of an earlier position that a repeated line
    // below the node went back to (0 none); every move and pass made clears the entry of its ply.
    // Unsigned: an entry is 0, a ply count or a ply count with its lowest bit set, never
    // negative, and the level threads and the scheduler publish their entries in unsigned
    // 16-bit copies that the spawner merges by the larger one, a comparison kept of one kind.
    uint16_t m_arRepetitionDepth[PLIES];

    // Pass control, thread tree, single queen mate and forced-mate parameters.
    uint8_t m_bRelaxAllowed;
    uint8_t m_bStrictFallbackAllowed;
    uint8_t m_nStrictFallbackNesting;
    uint8_t m_bPassTwoAllowed;
    TMove m_quickMateMove;          // the mating move a recording short-mate finder found
    TMove* m_pMateInOneList;        // where the listing mate-in-one finder appends its moves
    uint16_t m_shScheduledDepth;
    TChessboard::TThreadInfo* m_pParentThreadInfo;
    TChessboard* m_pParentBoards;
    uint8_t m_bScheduledCopy;
    uint8_t m_bScheduledCopy2;
    uint8_t m_bWhiteMovesFlag;
    uint8_t m_nRelaxationPass;
    uint8_t m_bPrepared;
    // The white piece whose loss the last en-prise estimate of a white move reported, when
    // it is not the piece that moved; 255 otherwise.
    unsigned char m_cLastEnPriseSquare;
    unsigned char m_arSingleQueenMateTargets[4];
    signed char m_cSingleQueenMateState;
    TCustomSetOfSquares<64> m_setRegisterSquaresA;  // also the global register's first set
    TCustomSetOfSquares<64> m_setRegisterSquaresB;
    uint8_t m_cMainDiagonalSquare;
    uint8_t m_nFFMLevel;
    uint8_t m_bFFMParam;
    // Nothing sets or reads it (Init clears it): the partial mode that the forced-mate choice
    // sets is m_cFFMOtherHeuristics -1, and the pass with the other heuristics that the set-up's
    // trial chooses is m_bFFMWithOtherHeuristics, with its allowance m_nFFMCustomRelaxations.
    uint8_t m_bFFMPartiallyWithOther;
    TMove m_keyMoveFFM;
    uint8_t m_nFFMWidth;  // forced-mate candidates include captures next to the black king
    signed char m_cFFMOtherHeuristics;
    // The forced-mate pass runs with the other heuristics first (text "-Custom").
    uint8_t m_bFFMWithOtherHeuristics;
    uint8_t m_bPromotedQueenParam;
    uint32_t m_nOriginalSHWord;
    uint8_t m_nRelaxCounter;
    TCustomSetOfSquares<23> m_setMiniatureSquares;
    TCustomSetOfSquares<64> m_setMiniatureSquares64;
    uint8_t m_bTopLevelSorted;  // the root ordering is running
    uint8_t m_bNoExtraChecks;
    uint8_t m_bRegisterRootSet;
    TChessboard* m_pRegisterRoot;
    uint8_t m_nHandOverCount;
    TMove* m_pHandOverMoves;
    void* m_pSharedCandidates;
    uint8_t m_bPositionTypeFlag;
    uint8_t m_cLastMovableBlackFigure;
    uint8_t m_nHandOverMode;
    uint8_t m_arPositionTypeFlags[2];
    bool (*m_pfnQuickerCaptureTest)(TChessboard*);
    uint8_t m_cQuickerCaptureSquare;
    uint16_t m_shQuickerCaptureDepth;
    int32_t m_nLogHeuristic;

    // Sea-snake configuration this thread's search applies, its completion and the sets the
    // blocked-piece analysis fills (none values: see ClearSeaSnakeRecords).
    TChessboard::TSeaSnakeInfo m_seaSnakeInfo;
    TChessboard::TSeaSnakeInfoEx m_seaSnakeInfoEx;
    TCustomSetOfSquares<64> m_seaSnakeDoomedFigures;   // black figures whose every move allows a mate
    TCustomSetOfSquares<23> m_seaSnakeMatingPieces;     // white pieces that keep black pieces blocked
    TCustomSetOfSquares<23> m_seaSnakeRecordedWhitePawns;
    TCustomSetOfSquares<23> m_seaSnakePawnMateSquares;  // mating squares with a white pawn below
    TCustomSetOfSquares<23> m_seaSnakeBishopBlockingPawns;
    TCustomSetOfSquares<23> m_seaSnakeFreeBlackPieces;  // not strictly blocked but tolerated
    TCustomSetOfSquares<23> m_seaSnakeReleasedPawns;    // white pieces a capture released in the line
    bool m_bSeaSnakeEnabled;           // the heuristic may be detected and used
    bool m_bSeaSnakeInfoGiven;         // the user gave the squares without only-after moves: no detection of the pendulum
    bool m_bSeaSnakeCompletionFailed;  // a candidate whose completion found no approach square
    bool m_bSeaSnakeLikePosition;      // all white pieces but the king only block
    bool m_bPendulumCanCheck;          // a white pawn move lets the pendulum give check
    signed char m_cSeaSnakeTurnBackMode;  // 0 to 2
    // The white king's target the sea-snake generation chose at each White node of the line,
    // by remaining plies / 2.
    unsigned char m_arSeaSnakeTargets[300];

    // Moves log, timing and the stop bookkeeping of the thread.
    uint8_t m_bLogMoves;
    std::FILE* m_pMovesLog;
    // Set only in the record that opened m_pMovesLog: copies share the handle but never close it.
    uint8_t m_bMovesLogOwner;
    int32_t m_nMovesLogThreadId;
    uint64_t m_ulLastTimeMs;
    uint8_t m_bHeuristicsChecked;
    uint16_t m_shBlackDefencePly;
    uint64_t m_ulCheckTimeMs;
    uint8_t m_bCountedAsMainThread;
    uint8_t m_bHeuristicsChecked2;
    int16_t m_shUnwindDepth;     // plies left of the node a pending unwind must reach
    signed char m_cUnwindCode;   // the code that unwind carries; -2 none
    // The plies left of the node a next-move request was aimed at, once this thread left a
    // subtree for it (0 none): the answer the left subtree gives is no verdict. Nothing is
    // stored while it is set, and the node at that depth (or the first one above it that the
    // search returns to) clears it when it serves the request or searches the move again.
    uint16_t m_nLeftForNextMoveDepth;
    uint8_t m_bQueenCheckFlag;

    // The special heuristics' parameters that the parameters word folds, besides those above.
    uint8_t m_bDLFUEff;                 // the blocked-figure rule judged in its effective form
    uint8_t m_bDLFUInclPawns;           // the blocked-figure list may hold (former) black pawns
    uint8_t m_bDLFUFromRoot;            // the list was set before the search
    uint16_t m_shDLFUDynamicStartPlies; // plies left where the search switched the rule on
    uint8_t m_nDroppedDLFUMajors;       // rooks and queens left out by a subset probe
    uint8_t m_nDLFUCountBeforeShrink;
    uint8_t m_bMayShrinkDLFU;
    uint8_t m_bDLFUSetByOrdering;       // the white-move ordering switched the rule on
    uint8_t m_nDLFUApplyCount;
    uint8_t m_bDLFUSuspended;           // the rule is off for one pass; the next step restores it
    uint8_t m_bSwapDLFUWithKeyWhiteFigure;
    // Rooks the blocked-figure analysis kept because they stand next to a blocked figure. The
    // constructor empties the set and so does the root ordering before each analysis it runs;
    // Init leaves it. Its one reader, the relaxation that takes these rooks out of the
    // blocked-figure list, runs only while m_bMayShrinkDLFU is set, which Init clears and only
    // the set-up after the root ordering's analysis sets: the set it reads is always that
    // analysis', also in the search from a reached position under restored heuristics, where
    // the root ordering leaves the set alone and the rule never shrinks.
    TCustomSetOfSquares<23> m_setBlockedFiguresA;
    TCustomSetOfSquares<23> m_setDLFUReleasedWithAssertBKS;
    // The move maker's relaxation of the edge rules: after White captures a figure
    // (m_bRelaxOnCapture, with m_bRelaxEdge for the edge and surrounded-king rules and
    // m_bRelaxEdgeNearKings for a lone queen near the kings), and after a checking queen
    // promotion unless m_bNoQueenPromotionRelax is set.
    uint8_t m_bRelaxOnCapture;
    uint8_t m_bRelaxEdge;
    uint8_t m_bRelaxEdgeNearKings;
    uint8_t m_bNoQueenPromotionRelax;
    // Two further conditions of the black move maker's single-queen-mate set-up: it runs only
    // while both are 0.
    uint8_t m_bSingleQueenMateBlocked1;
    uint8_t m_bSingleQueenMateBlocked2;
    uint8_t m_chKeySquare;
    // Stage of the single-queen mate, 0 to 3: the target square the search works on. Set by
    // the key-move worker and the verification before each stage is searched; folded into the
    // parameters word so register entries of different stages never mix.
    uint8_t m_nSingleQueenMateMode;
    uint8_t m_bDontLetPromotedStrict;
    uint8_t m_bFFMExtraBit;
    uint32_t m_nSavedSHWord;
    uint8_t m_nFFMBaseLevel;
    uint8_t m_nFFMExtraLevels;
    // The level raises the forced-mate pass with the other heuristics may make. The count is
    // also the record's pass-with-heuristics mark, with no flag of its own: the set-up's trial
    // that chooses that pass writes it, the forced-mate choice leaves the edge rule alone while
    // it is not 0 (a pass given no raises counts there as none), and the relaxation reads it as
    // the number of raises; one byte serves all three, where a flag beside it could only come
    // to disagree with it.
    uint8_t m_nFFMCustomRelaxations;
    uint8_t m_nRelaxationSteps;         // relaxation steps made at White-to-move roots
    uint8_t m_bStrictEdgeWithFlight;
    uint8_t m_bEdgeHeuristicSuitable;
    uint8_t m_bRelaxDLPQMFirst;
    uint8_t m_bStrictEdgeNotMaintainable;
    // The move of the sweeping white rook from its first rank that the sweeping-rook heuristic
    // recorded (from, to; all 0: none). Reply counting notes the refuted answers after which
    // that way stays open.
    TMove m_sweepingRookMove;
    // The square set of the last zugzwang-triangles record (its squares are the reference's).
    TCustomSetOfSquares<23> m_setZugzwangTriangles;
    TCustomSetOfSquares<23> m_setSeaSnakeUndefendedUnmovable;
    // Root facts of the automatic set-up used by the relaxation.
    uint8_t m_nRootUnblockedBlackFigures;
    uint8_t m_nRootBlockedBlackFigures;
    uint8_t m_nRootMovableBlackPieces;
    // The maintainability probes.
    uint8_t m_chMaintainTestMode;       // depth of the last probe
    uint8_t m_bMaintainableAtLongerDepth;
    uint8_t m_nAllowExcTestNesting;
    // The automatic set-up's record of the root position (GetPositionType).
    uint8_t m_nRootBlackMajors;         // black rooks and queens
    uint8_t m_nRootWhiteMajors;         // white rooks and queens
    uint8_t m_nRootWhiteMinors;         // white bishops and knights
    uint8_t m_bRootWhitePromotionSure;
    uint8_t m_bRootWhiteQueenToBeCaptured;
    uint8_t m_nRootBlockedWhiteFigures;
    uint8_t m_bTwoNonAdjacentFree;      // the black king has two flight squares apart
    uint16_t m_shRootWhiteMaterial;
    uint16_t m_shRootBlackMaterial;
    uint16_t m_shRootWhitePawnsOn7th;
    uint8_t m_chBlackPawnDuoFile;       // left file of a pair of passed black pawns; 255 none
    uint8_t m_bMiniatureEdgeCase;
    uint8_t m_bSweepingWhiteBishopSortInd;  // the set-up chose the sweeping white bishop's order
    uint8_t m_bDefaultHeuristicsRun;    // the set-up runs for the default-heuristics command
    // The black pawns that wall in a separated black bishop, and the squares it reaches.
    TCustomSetOfSquares<23> m_setSeparatedBishopPawns;
    TCustomSetOfSquares<64> m_setSeparatedBishopArea;
    // Single queen mate: pieces fixed for good and undefended black pawns.
    TCustomSetOfSquares<64> m_setSQMFixedPieces;
    TCustomSetOfSquares<64> m_setSQMUndefendedPawns;

    // The bytes other threads write while this thread searches (a scheduler, a spawner, the
    // threads this one started, the owner of a trial search). Every access from another
    // thread goes through std::atomic_ref, and so does every copy of the record
    // (CopyThreadInfoState): they stand together at the end so that the rest is copied as one
    // block. Keep them here, one byte each.
    // The scheduler's control state for this thread: 0 run, 1 paused, 2 or more cut (the
    // thread's subtree is abandoned).
    uint8_t m_nSchedulerState;
    uint8_t m_nSchedulerCuts;  // raised each time a time-slice scheduler stops this thread's slots
    // Non-zero once this thread's search was interrupted or cut (a self stop, a forced-mate
    // stop); while it is set nothing is stored in the temporary register.
    uint8_t m_nStopReason;
    uint8_t m_bLeftMainThreads;  // taken and reset by atomic exchange
    // Set when the search read m_bDLFUEff since the root's pass began (also by the threads that
    // record's searches started): a pass that never read it runs the same for either value.
    uint8_t m_bDLFUEffRead;
    // Set in a worker copy of the queen-check trial search to stop it.
    uint8_t m_bEasyMultithreadingStop;
    // Set by a level-thread spawner in the last of its threads that still searches: that
    // thread may split a deep node once more; the companion byte is claimed by an atomic
    // exchange for that split and cleared after it.
    uint8_t m_bExtraThreadAllowed;
    uint8_t m_bExtraThreadTaken;
};
static_assert(sizeof(TThreadInfoState::TZugzwangRecord) == 72);
static_assert(std::is_trivially_copyable_v<TThreadInfoState>);
static_assert(std::is_standard_layout_v<TThreadInfoState>);

// Copies a thread record's plain part byte for byte, padding included, as a memcpy would, but
// reads and writes the bytes other threads write (the last block of the record) atomically:
// the source may be a record whose thread is searching, or whose scheduler or spawner is
// writing it, and the destination may be a record assigned back while in use.
void CopyThreadInfoState(TThreadInfoState& to, const TThreadInfoState& from);

// The thread's search record. Each search thread owns one, behind its node stack; every node
// reaches it through its stack link.
struct TChessboard::TThreadInfo : TThreadInfoState {
    std::vector<TMove> m_solutionMoves;  // key moves proved by the single-queen-mate search
    unsigned char m_bSolutionMovesFlag = 0;
    std::map<uint16_t, TChessboard::TScheduler*> m_mapSchedulers;  // by plies left
    // Guards m_mapSchedulers, also while a copy of the record reads it; never copied.
    mutable std::recursive_mutex m_csThreadInfo;
    std::vector<std::pair<unsigned char, TCustomSetOfSquares<23>>> m_seaSnakeKingPath;

    TThreadInfo();
    // Copies the containers and the plain block; the copy gets its own mutex, no move lists,
    // and does not own the moves log.
    TThreadInfo(const TThreadInfo& other);
    TThreadInfo& operator=(const TThreadInfo& other);
    ~TThreadInfo();

    // Resets the record for a new search. Unless bKeepRoots, the two root pointers are cleared.
    // Init<true> keeps the analysis of the root position (blocked-figure counts, key move,
    // position type results) and the user's choice of the sea snake; every caller but the
    // mate search from a reached position uses Init<false>. Both forget the sea snake's
    // squares and flags.
    template <bool bKeepRootAnalysis>
    void Init(bool bKeepRoots);

    // The per-ply move tables of a search (the two move indices at 255, the move counts at 0),
    // as a search of an engine's own starts with them.
    void ResetSearchTables();

    // Gives the sea-snake members their none values (no configuration, nothing computed,
    // empty sets, flags cleared, the heuristic allowed); the king's path is kept.
    void ClearSeaSnakeRecords();

    // Opens the thread's moves log for appending unless this thread already has it open; a
    // record copied from another thread opens a file of its own and leaves the inherited one.
    void OpenMovesLogger();

private:
    void __CopyFrom(const TThreadInfo& other);
    void __SetConstructorValues();
};
using TThreadInfo = TChessboard::TThreadInfo;

// The thread record whose progress the progress display reported last (null: none), with its
// spin byte: the record's destructor clears the pointer when it points to the record, so the
// display never reads a freed record.
extern std::atomic<TThreadInfo*> g_pLastProgressCallbackThreadInfo;
extern std::atomic<unsigned char> g_mtxLastProgressCallbackThreadInfo;
// Stores `info` (null to clear) under the spin byte.
void SetLastProgressCallbackThreadInfo(TThreadInfo* info);

// 600 node slots followed by the thread's TThreadInfo. The child of a node with
// m_nPliesLeft == n is built in slot n.
struct TChessboard::TChessboardStack {
    static constexpr int SLOTS = 600;

    // Creates a stack whose search root is the given node; the 600 slots are zero-filled.
    // Throws std::runtime_error "Cannot allocate memory" when the slots cannot be allocated.
    explicit TChessboardStack(TChessboard* root);
    ~TChessboardStack();
    TChessboardStack(const TChessboardStack&) = delete;
    TChessboardStack& operator=(const TChessboardStack&) = delete;

    // Makes the stack of a new thread whose root is newRoot: all nodes are copied and linked to
    // the new stack (their parent links are kept), the record is copied. The caller owns it.
    TChessboardStack* Copy(TChessboard* newRoot) const;
    // The two halves of Copy, for a stack made on one thread and filled on the thread that
    // uses it: a stack for newRoot whose slots hold whatever their array held (the caller
    // owns it), and the filling that makes it what Copy(newRoot) makes from `source`.
    static TChessboardStack* Unfilled(TChessboard* newRoot);
    void FillFrom(const TChessboardStack& source);

    TChessboard* m_pBoards;  // 600 nodes
    TThreadInfo m_threadInfo;
    // The prepared move list: White's legal moves of the position being judged, stored by
    // the move orderings for the checking-move questions that read their candidates from it.
    // The array belongs to the caller that filled it; a new or copied stack starts empty.
    TMove* m_pPreparedMoves = nullptr;
    unsigned char m_nPreparedMoves = 0;

private:
    // A stack whose slots the caller fills at once (their content is left as it is).
    struct TUnfilledSlots {};
    TChessboardStack(TChessboard* root, TUnfilledSlots);
};
// The slot arrays kept for the next node stacks, and the making of kept arrays (their pages
// brought in) until `n` are kept or `enough` is set: a thread that has nothing else to do
// readies the arrays of a solve's workers before they are made.
std::size_t KeptSlotArrays();
void PrepareSlotArrays(std::size_t n, const std::atomic<bool>& enough);
// Heap-allocates a stack.
std::unique_ptr<TChessboard::TChessboardStack> MakeChessboardStack(TChessboard* root);

inline TChessboard::TThreadInfo& TChessboard::GetThreadInfo() const
{
    return m_pStack->m_threadInfo;
}

// What TChessboard::MakeChildCopy does, written where the stack's layout is known, for the
// loops that copy a child for every move they try: there the copy costs no call.
[[gnu::always_inline]] inline TChessboard* MakeChildCopyInline(const TChessboard& node,
                                                               TChessboard& local)
{
    TChessboard* child = node.m_pStack ? &node.m_pStack->m_pBoards[node.m_nPliesLeft] : &local;
    *child = node;
    child->m_pParent = const_cast<TChessboard*>(&node);
    return child;
}
