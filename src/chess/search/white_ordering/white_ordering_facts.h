#pragma once
// The position facts that the criteria of White's ordering share at one node: counted or
// tested once per call, and only when some criterion first asks for them, so that a node
// whose criteria never ask pays nothing.

#include <cstdint>

#include "chess/board/core/chessboard.h"

// A short list of White's moves found by a look-ahead.
struct TMoveList {
    TMove moves[256];
    int count = 0;
    // Whether the list holds the move (from, to and promotion type).
    bool Contains(const TMove& move) const;
};

// The queen ending's facts of a node: the advanced black pawn the queen watches (255 none),
// whether no black piece but the king defends it, whether nothing of Black's attacks it at all,
// whether White wins it for sure, and whether the queen already stands on its holding square
// (also outside the queen-ending type); the pattern of the blocked edge pawns.
struct TQueenTypeFacts {
    unsigned char pawn = NO_SQUARE;
    bool undefended = false;
    // Nothing of Black's attacks the pawn, the king included: the criteria on the square in
    // front of the pawn read this one, the queen's own rules against the pawn `undefended`.
    bool unattacked = false;
    bool sureWin = false;
    bool optimal = false;
    bool blockedEdgePawns = false;
    // With 17 plies left and Black's minor figure a bishop: the moves it needs to reach its
    // king's neighbourhood with the white queen lifted (255 cannot); `loneBishopMade` false and
    // 255 otherwise.
    bool loneBishopMade = false;
    unsigned char loneBishop = 255;
    // Without the advanced pawn and white pawns: Black's lone pawn on its second rank when Black
    // defends it (255 none).
    unsigned char defendedRank1Pawn = NO_SQUARE;
    // The black king's room: the smaller of the files and ranks it can walk to (17 plies left),
    // else its edge distance + 1.
    int area = 0;
};

// The pawn analysis of the capture-black-pawns type at a node: the listed and the extended
// advanced black pawns, White's attacks on them (AreBlackPawnsAttackedAndCapturable), whether
// White's only figure takes care of the free pawns, and which advanced pawns it is sure to win.
struct TCaptureTypeData {
    TCustomSetOfSquares<23> listed{}, advanced{};
    unsigned char attackers = 0, attacked = 0, capturable = 0, nearDistance = 8, anyDistance = 8, lowAttacked = 0,
                  lowCapturable = 0, unprotectable = 0;
    // The file between two advanced pawns a lone rook holds apart (0 none).
    unsigned char twoPawnsFile = 0;
    bool figuresTakeCare = false;
    // Black's lone pawn on its second rank that Black defends, with no advanced pawn named and
    // no white pawn (255 none).
    unsigned char secondRankTarget = NO_SQUARE;
    bool sureCapture[64] = {};
};

// Black's undefended pawns (FindUndefendedBlackPawns: `a` barred, `b` open) with the first
// squares of the white king's safe paths to them (-1 none), a second path's first square when
// the first holds another black piece, the pawns of `a` that help block a black figure, and
// whether there are two or more.
struct TKingPawnPaths {
    TCustomSetOfSquares<23> a{}, b{}, blocking{};
    signed char first[64];
    signed char second[64];
    bool many = false;
};

class TWhiteOrderingFacts {
public:
    // The facts of `node`, White to move. The node must stay as it is while the facts are read.
    explicit TWhiteOrderingFacts(const TChessboard& node) : m_node(node) {}
    TWhiteOrderingFacts(const TWhiteOrderingFacts&) = delete;
    TWhiteOrderingFacts& operator=(const TWhiteOrderingFacts&) = delete;

    // White's (Black's) queens, rooks, bishops and knights.
    int WhiteFigures() const;
    int BlackFigures() const;

    // The queen ending (IsWhiteQueenPositionType): 1, 0 or -1.
    signed char QueenType() const;
    // The queen ending (positive type) without white pawns; and with Black having no figure
    // either.
    bool QueenWithoutPawns() const;
    bool QueenAgainstKingAndPawns() const;
    // White must go for Black's pawns: 1 with no free white pawn, -1 with one, 0 not this type.
    signed char CaptureBlackPawnsType() const;
    // A safe capture of Black's single figure leads into that type.
    bool CaptureBlackPawnsAfterSomeMove() const;
    // The queen-against-pinned-bishop zugzwang type.
    bool QueenVsBishopZugzwang() const;
    // Whether the free-white-pawn reduction to a precalculated register is worth asking after
    // White's moves: only in the capture type with a free white pawn.
    bool ReductionCheck() const;

    // White's most advanced pawn; 255 without white pawns.
    unsigned char MostAdvancedWhitePawn() const;
    // Black's free pawn (255 none) and whether White's figures can stop it (false without one).
    unsigned char FreeBlackPawn() const;
    bool FiguresStopFreeBlackPawn() const;
    // White's only figure surely takes Black's free pawn, one of the advanced black pawns.
    bool FreePawnSurelyCaptured() const;

    // The white king's square, its king distance and its file-plus-rank distance to the black
    // king.
    unsigned char WhiteKing() const { return m_node.WhiteKingSquare(); }
    int KingsDistance() const;
    int KingsWalkingDistance() const;
    // The king approach: the white king's path to the black king (the king itself lifted) less
    // two; 255 when the path is shorter than two steps, there is none, or fewer than 17 plies
    // remain.
    unsigned char KingApproach() const;
    // Under "Are kings near?" with one-colour play possible: the steps of the white king's walk
    // (GetNextSquareForWhiteKingInSHAreKingsNear), -1 without a path or without the two rules.
    signed char KingWalk() const;
    // In one-colour play: White can take some black piece other than the king safely.
    bool SafeCaptureInOneColourPlay() const;
    // The white king's paths to Black's undefended pawns.
    const TKingPawnPaths& UndefendedPawnPaths() const;

    // The single undefended black piece that keeps a white pawn from promoting (255 none, 0
    // when some promotion square has no black guard at all).
    unsigned char SingleBlocker() const;
    // The undefended black pawns that block free white pawns.
    const TCustomSetOfSquares<23>& BlockingPawns() const;
    // The most valuable white figure Black can capture (255 none) and its value (0 none).
    unsigned char ThreatenedWhiteFigure() const;
    unsigned char ThreatBefore() const;

    // White's promotion is sure now (IsWhitePromotionSure_Internal); and sure, counting also a
    // free white pawn that reaches its last rank within the remaining moves.
    bool PromotionSureNow() const;
    bool PromotionSure() const;
    // Without figures on either side and with the promotion sure now: sure beyond doubt.
    bool PromotionMoreThanSure() const;
    // Black's minor figure: the first knight, else the first bishop (255 none, or when a black
    // pawn on the second rank can promote at once).
    unsigned char BlackMinorFigure() const;
    // The promotion is sure, or in the queen ending it becomes so (or a white pawn free)
    // without Black's minor figure.
    bool PromotionWithoutFigure() const;
    // White can win a black figure with profit (never in one-colour play).
    bool AdvantageousCapture() const;
    // The first white pawn on the seventh rank that promotes at once (255 none).
    unsigned char PromotablePawn() const;
    // The number of White's blocked figures.
    int BlockedWhiteFigures() const;
    // In the queen ending with the promotion not sure and the king far: the blocking pawns are
    // worth hunting, none of them can be taken now and no black bishop is on its way.
    bool BlockerHunt() const;
    // Black's lone figure against White's one figure (or two minor ones) without pawns: the
    // first bishop, else knight, rook, queen, two or more from its king and undefended (255
    // none); and whether White attacks it already.
    unsigned char LoneFigure() const;
    bool LoneFigureAttacked() const;
    // The quick look-aheads of the call: White's first moves that reach a safe promotion
    // within nine plies (from fifteen plies left, not in one-colour play), and those that win
    // a figure within five (from thirteen, with a black queen or rook or two black figures).
    const TMoveList& SafePromotions() const;
    const TMoveList& FigureCaptures() const;
    // After White's queen promotion just played: 1 when a capture is found within three plies,
    // else 3 (the depth the capture after any answer is looked for).
    int QuickerCaptureFirst() const;
    // Black's free pawns, and the pawns only one white figure holds (FindFreeBlackPawns).
    const TCustomSetOfSquares<23>& FreeBlackPawns() const;
    const TCustomSetOfSquares<23>& BlackPawnsHeldByOneFigure() const;
    // The queen ending's facts (all clear outside the positive queen type).
    const TQueenTypeFacts& QueenFacts() const;
    // The probe moves: White's first moves that win a black pawn within five plies, from
    // thirteen plies left, without black figures and not in one-colour play.
    const TMoveList& ProbeMoves() const;
    // The quick captures of the queen ending without white pawns: White's first moves that win
    // the black pawn closest to promotion within five plies without letting a pawn beside the
    // black king advance (16 plies left at least).
    const TMoveList& QuickCaptures() const;
    // The pawn analysis of the capture-black-pawns type (meaningful in that type only).
    const TCaptureTypeData& CaptureTypeData() const;
    // The white king alone must walk to the black king, everything else frozen.
    bool KingVsPawnsType() const;
    // Black's free pawn outruns White: no white queen, rook or bishop, the white king too far,
    // no free white pawn ahead of it and no white knight placed against it.
    bool FarFreePawnRace() const;

private:
    // The facts known so far, one bit each.
    enum : uint64_t {
        F_QUEEN_TYPE = 1ull << 0,
        F_CAPTURE_TYPE = 1ull << 1,
        F_AFTER_SOME_MOVE = 1ull << 2,
        F_ZUGZWANG = 1ull << 3,
        F_REDUCTION = 1ull << 4,
        F_ADVANCED_PAWN = 1ull << 5,
        F_FREE_BLACK_PAWN = 1ull << 6,
        F_STOPPABLE = 1ull << 7,
        F_APPROACH = 1ull << 8,
        F_BLOCKER = 1ull << 9,
        F_BLOCKING_PAWNS = 1ull << 10,
        F_THREAT = 1ull << 11,
        F_SURE_NOW = 1ull << 12,
        F_SURE = 1ull << 13,
        F_MORE_THAN_SURE = 1ull << 14,
        F_MINOR = 1ull << 15,
        F_WITHOUT_FIGURE = 1ull << 16,
        F_ADVANTAGEOUS = 1ull << 17,
        F_PROMOTABLE = 1ull << 18,
        F_BLOCKED = 1ull << 19,
        F_PAWN_SETS = 1ull << 20,
        F_KING_VS_PAWNS = 1ull << 21,
        F_RACE = 1ull << 22,
        F_BLOCKER_HUNT = 1ull << 23,
        F_LONE = 1ull << 24,
        F_SAFE_PROMOTIONS = 1ull << 25,
        F_FIGURE_CAPTURES = 1ull << 26,
        F_CAPTURE_FIRST = 1ull << 27,
        F_KING_WALK = 1ull << 28,
        F_ONE_COLOUR_CAPTURE = 1ull << 29,
        F_PAWN_PATHS = 1ull << 30,
        F_QUEEN_FACTS = 1ull << 31,
        F_PROBES = 1ull << 32,
        F_CAPTURE_DATA = 1ull << 33,
        F_QUICK_CAPTURES = 1ull << 34,
        F_FREE_PAWN_CAPTURED = 1ull << 35,
    };
    struct TPawnSets {
        TCustomSetOfSquares<23> free{}, held{};
    };
    const TPawnSets& PawnSets() const;
    // The fact's value, computed on first use with the node's next two stack slots (the move
    // loop's child and its second trial position) kept as they were.
    template <class TValue, class Compute>
    const TValue& Memo(uint64_t fact, TValue& slot, Compute compute) const;

    const TChessboard& m_node;
    mutable uint64_t m_known = 0;
    mutable signed char m_chQueenType = 0;
    mutable signed char m_chCaptureType = 0;
    mutable bool m_bAfterSomeMove = false;
    mutable bool m_bZugzwang = false;
    mutable bool m_bReduction = false;
    mutable unsigned char m_cAdvancedPawn = NO_SQUARE;
    mutable unsigned char m_cFreeBlackPawn = NO_SQUARE;
    mutable bool m_bStoppable = false;
    mutable unsigned char m_cApproach = 255;
    mutable unsigned char m_cBlocker = NO_SQUARE;
    mutable TCustomSetOfSquares<23> m_blockingPawns{};
    mutable unsigned char m_cThreatened = NO_SQUARE;
    mutable bool m_bSureNow = false;
    mutable bool m_bSure = false;
    mutable bool m_bMoreThanSure = false;
    mutable unsigned char m_cMinorFigure = NO_SQUARE;
    mutable bool m_bWithoutFigure = false;
    mutable bool m_bAdvantageous = false;
    mutable unsigned char m_cPromotable = NO_SQUARE;
    mutable int m_nBlocked = 0;
    mutable TPawnSets m_pawnSets{};
    mutable bool m_bKingVsPawns = false;
    mutable bool m_bRace = false;
    mutable bool m_bBlockerHunt = false;
    mutable unsigned char m_cLone = NO_SQUARE;
    mutable TMoveList m_safePromotions{};
    mutable TMoveList m_figureCaptures{};
    mutable int m_nCaptureFirst = 3;
    mutable signed char m_chKingWalk = -1;
    mutable bool m_bOneColourCapture = false;
    mutable TKingPawnPaths m_pawnPaths{};
    mutable TQueenTypeFacts m_queenFacts{};
    mutable TMoveList m_probes{};
    mutable TCaptureTypeData m_captureData{};
    mutable TMoveList m_quickCaptures{};
    mutable bool m_bFreePawnCaptured = false;
};

// The white king's path to the black king on `b` (the white king lifted) less two; 255 when
// shorter, when there is none, or with fewer than 17 `plies` left at the node.
unsigned char WhiteKingApproach(const TChessboard& b, uint16_t plies);

// The smaller of the numbers of files and ranks among the squares the black king can walk to.
int BlackKingArea(const TChessboard& b);

// White's figures on `node` that IsWhiteFigureBlocked reports.
int CountBlockedWhiteFigures(const TChessboard& node);
