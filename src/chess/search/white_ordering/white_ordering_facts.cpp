// The shared position facts of White's ordering, each computed on its first read.
#include "chess/search/white_ordering/white_ordering_facts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/threads/thread_info.h"
#include "chess/search/white_ordering/criteria_support.h"

// Gives a fact's value, running compute just on the first read: the fact's bit in m_known tells
// whether the slot is filled. A kept value answers for the position as it stood at that first
// read, so the node must hold the same position for as long as the facts are used. Computes read
// other facts and so nest. That works while no fact reads itself, directly or through others,
// since its bit is still clear then and the recursion would not end. A new fact needs a bit and a
// slot of its own.
template <class TValue, class Compute>
const TValue& TWhiteOrderingFacts::Memo(uint64_t fact, TValue& slot, Compute compute) const
{
    if (!(m_known & fact)) {
        TNextSlotsKept kept(m_node);
        slot = compute();
        // Set after the value is stored, and or-ed in, so the bits that nested reads added during
        // compute stay.
        m_known |= fact;
    }
    return slot;
}

// Queens, rooks, bishops and knights; the king and pawns are left out. Four counter reads are
// cheap enough to repeat, so the sum has no fact bit.
int TWhiteOrderingFacts::WhiteFigures() const
{
    const unsigned char* c = m_node.m_arPieceCount;
    return c[TChessboard::PC_WQ] + c[TChessboard::PC_WR] + c[TChessboard::PC_WB] + c[TChessboard::PC_WN];
}

int TWhiteOrderingFacts::BlackFigures() const
{
    const unsigned char* c = m_node.m_arPieceCount;
    return c[TChessboard::PC_BQ] + c[TChessboard::PC_BR] + c[TChessboard::PC_BB] + c[TChessboard::PC_BN];
}

// Readers here take a value above 0 as the type holding; 0 and negative values both count as not
// holding.
signed char TWhiteOrderingFacts::QueenType() const
{
    return Memo(F_QUEEN_TYPE, m_chQueenType, [this] { return m_node.IsWhiteQueenPositionType(); });
}

// The pawn count comes first, so a node with a counted white pawn never pays for the type.
bool TWhiteOrderingFacts::QueenWithoutPawns() const
{
    return !m_node.m_arPieceCount[TChessboard::PC_WP] && QueenType() > 0;
}

bool TWhiteOrderingFacts::QueenAgainstKingAndPawns() const
{
    return BlackFigures() == 0 && QueenWithoutPawns();
}

// The sign carries the answer: ReductionCheck goes on when it is below 0, while CaptureTypeData
// looks for the two-pawn rook case when it is above 0.
signed char TWhiteOrderingFacts::CaptureBlackPawnsType() const
{
    return Memo(F_CAPTURE_TYPE, m_chCaptureType, [this] { return m_node.IsCaptureBlackPawnsPosType(-1); });
}

bool TWhiteOrderingFacts::CaptureBlackPawnsAfterSomeMove() const
{
    return Memo(F_AFTER_SOME_MOVE, m_bAfterSomeMove,
                [this] { return m_node.IsCaptureBlackPawnsPosTypeAfterSomeMove(); });
}

// The basic check gates the second test, which runs when the first one passes.
bool TWhiteOrderingFacts::QueenVsBishopZugzwang() const
{
    return Memo(F_ZUGZWANG, m_bZugzwang, [this] {
        return m_node.IsWhiteQueenVsBlackBishopZugwangPosTypeBasicCheck() &&
               m_node.InternalIsWhiteQueenVsBlackBishopZugwangPosType();
    });
}

bool TWhiteOrderingFacts::ReductionCheck() const
{
    return Memo(F_REDUCTION, m_bReduction, [this] {
        return CaptureBlackPawnsType() < 0 && m_node.ShouldCheckReductionToGlobReg_FreeWhitePawn();
    });
}

unsigned char TWhiteOrderingFacts::MostAdvancedWhitePawn() const
{
    return Memo(F_ADVANCED_PAWN, m_cAdvancedPawn,
                [this] { return (unsigned char)m_node.GetMostAdvancedWhitePawn<true>(); });
}

// A value of 64 or more means that there is no such pawn, and readers must test for it before
// using the value as a square.
unsigned char TWhiteOrderingFacts::FreeBlackPawn() const
{
    return Memo(F_FREE_BLACK_PAWN, m_cFreeBlackPawn, [this] { return m_node.GetFreeBlackPawn(); });
}

// False also covers the case of no free pawn, so it does not by itself say that a pawn gets
// through.
bool TWhiteOrderingFacts::FiguresStopFreeBlackPawn() const
{
    return Memo(F_STOPPABLE, m_bStoppable, [this] {
        const unsigned char pawn = FreeBlackPawn();
        return pawn < 64 && m_node.CanWhiteFiguresStopBlackPawn<false>((char)pawn);
    });
}

// Holds for a free pawn that is among the advanced ones and that White's one figure is sure to
// take. The two early tests stay outside the memo, since both are cheap to repeat.
bool TWhiteOrderingFacts::FreePawnSurelyCaptured() const
{
    const unsigned char pawn = FreeBlackPawn();
    if (pawn >= 64 || WhiteFigures() != 1) return false;
    return Memo(F_FREE_PAWN_CAPTURED, m_bFreePawnCaptured, [this, pawn] {
        TCustomSetOfSquares<23> listed = white_criteria::ListedBlackPawns(*this), advanced{};
        advanced.Clear();
        m_node.GetExtendedSetOfAdvancedBlackPawns(listed, advanced);
        if (!advanced.Contains(pawn)) return false;
        int figure = -1;
        // With a figure count of one, the first white piece that is neither king nor pawn is the
        // figure meant.
        for (int sq = 0; sq < 64 && figure < 0; ++sq) {
            const unsigned char p = m_node.m_arBoard[sq];
            if ((p & WHITE) && p != WK && p != WP) figure = sq;
        }
        return figure >= 0 && m_node.IsBlackPawnSureToBeCapturedBy((char)pawn, (char)figure, 3);
    });
}

int TWhiteOrderingFacts::KingsDistance() const
{
    return KingDistance(m_node.WhiteKingSquare(), m_node.BlackKingSquare());
}

// Adds the file and rank differences, so a diagonal step counts two: squares 0 and 18 differ by 2
// files and 2 ranks, which gives 4. Do not swap it with KingsDistance, whose scale differs.
int TWhiteOrderingFacts::KingsWalkingDistance() const
{
    const int w = m_node.WhiteKingSquare(), b = m_node.BlackKingSquare();
    return std::abs((w & 7) - (b & 7)) + std::abs((w >> 3) - (b >> 3));
}

// Spreads distances out from the black king's square and reads the one at White's king. 255 stands
// for no answer: fewer than 17 plies, a king the spread did not reach, or a distance of 0 or 1.
unsigned char WhiteKingApproach(const TChessboard& b, uint16_t plies)
{
    if (plies < 17) return 255;
    const int wk = b.WhiteKingSquare(), bk = b.BlackKingSquare();
    signed char map[64];
    std::memset(map, -1, sizeof map);
    // The black king's square is the seed with distance 0, and it must be in the frontier as well
    // as in the map. The other squares hold -1, which marks them as not reached.
    map[bk] = 0;
    TCustomSetOfSquares<64> frontier{};
    frontier.Clear();
    frontier.Insert((unsigned char)bk);
    {
        // The white king is lifted for the spread alone; the inner block ends the lift before the
        // result is read.
        TLiftedByte lifted(b, wk);
        b.FillDistanceToReachForWhiteKing(map, frontier);
    }
    // A mapped distance of 7 gives 5, and a distance of 2 gives 0. The -1 of a square not reached
    // falls under the first case, so it becomes 255 and does not wrap.
    return map[wk] <= 1 ? 255 : (unsigned char)(map[wk] - 2);
}

unsigned char TWhiteOrderingFacts::KingApproach() const
{
    return Memo(F_APPROACH, m_cApproach, [this] { return WhiteKingApproach(m_node, m_node.m_nPliesLeft); });
}

// -1 when either of the two heuristic bits is missing.
signed char TWhiteOrderingFacts::KingWalk() const
{
    return Memo(F_KING_WALK, m_chKingWalk, [this] {
        constexpr uint32_t both = TChessboard::SH_AREKINGSNEAR | TChessboard::SH_ONECOLORPLAYPOSSIBLE;
        if ((m_node.m_nSpecialHeuristics & both) != both) return (signed char)-1;
        // The called method packs two values into its result. This fact keeps the part above the
        // low eight bits, so 0x0312 would give 3.
        return (signed char)(m_node.GetNextSquareForWhiteKingInSHAreKingsNear() >> 8);
    });
}

// For the pawns of the two sets, first[pawn] is the opening step of the king's safe path to it and
// second[pawn] an opening step that avoids the first one. Both are indexed by the pawn's square,
// and -1 means no path or not asked.
const TKingPawnPaths& TWhiteOrderingFacts::UndefendedPawnPaths() const
{
    return Memo(F_PAWN_PATHS, m_pawnPaths, [this] {
        TKingPawnPaths r;
        std::fill(r.first, r.first + 64, (signed char)-1);
        std::fill(r.second, r.second + 64, (signed char)-1);
        r.a.Clear();
        r.b.Clear();
        r.blocking.Clear();
        m_node.FindUndefendedBlackPawns(r.a, r.b);
        const int king = m_node.WhiteKingSquare();
        // The first step of the king's safe path to the pawn, with `barred` kept off the path.
        // The search that completes the path to the pawn, as the ordering's king-march
        // criteria ask it. The form that stops at a square already known to lead to the pawn
        // would find the same walk and first step here: each question starts from fresh
        // arrays, and a square becomes known to lead there only when the walk through it has
        // succeeded, which ends the search at once.
        const auto firstStep = [this, king](int pawn, int barred) {
            signed char attacked[64], memo[64], path[66];
            std::fill(attacked, attacked + 64, (signed char)-1);
            std::fill(memo, memo + 64, (signed char)-1);
            std::fill(path, path + 66, (signed char)-1);
            // Barring works by entering the square as already attacked, so the path search has to
            // go round it.
            if (barred >= 0) attacked[barred] = 1;
            // The path starts with the king's own square, so the first step is found at index 1.
            path[0] = (signed char)king;
            return m_node.IsThereWhiteKingSafePathInternal<true>(1, path, (char)king, (char)pawn, attacked, memo) == 1
                       ? path[1]
                       : (signed char)-1;
        };
        for (const TCustomSetOfSquares<23>* set : {&r.a, &r.b})
            for (int i = 0; i < set->Size(); ++i) {
                const int pawn = (*set)[i];
                // A pawn listed in both sets is not searched again once it has a step.
                if (r.first[pawn] >= 0) continue;
                const signed char step = firstStep(pawn, -1);
                if (step < 0) continue;
                r.first[pawn] = step;
                // A second way is looked for when the first step would take some other black piece
                // on the way. If the step lands on the pawn itself, the walk is already done and
                // second stays -1.
                if ((m_node.m_arBoard[step] & BLACK) && step != pawn) r.second[pawn] = firstStep(pawn, step);
            }
        for (int i = 0; i < r.a.Size(); ++i)
            if (m_node.BlackPawnHelpsBlockingBlackFigure((char)r.a[i])) r.blocking.Insert(r.a[i]);
        // The two sizes are added, so two pawns in one set count the same as one pawn in either.
        r.many = r.a.Size() + r.b.Size() >= 2;
        return r;
    });
}

// Applies when at least one of the two low flag bits is set, and is false otherwise. Black pawns
// count as targets as well as figures; the king does not.
bool TWhiteOrderingFacts::SafeCaptureInOneColourPlay() const
{
    return Memo(F_ONE_COLOUR_CAPTURE, m_bOneColourCapture, [this] {
        if (!(m_node.m_byFlags & 3)) return false;
        for (int sq = 0; sq < 64; ++sq)
            if ((m_node.m_arBoard[sq] & BLACK) && m_node.m_arBoard[sq] != BK &&
                m_node.CanWhiteCaptureSafely<true>((char)(sq & 7), (char)(sq >> 3)))
                return true;
        return false;
    });
}

unsigned char TWhiteOrderingFacts::SingleBlocker() const
{
    return Memo(F_BLOCKER, m_cBlocker,
                [this] { return m_node.GetSingleUndefendedBlackPieceThatPreventsWhitePromo(); });
}

const TCustomSetOfSquares<23>& TWhiteOrderingFacts::BlockingPawns() const
{
    return Memo(F_BLOCKING_PAWNS, m_blockingPawns, [this] {
        TCustomSetOfSquares<23> pawns{};
        m_node.GetUndefendedBlackPawnsThatBlockFreePawns(pawns);
        return pawns;
    });
}

unsigned char TWhiteOrderingFacts::ThreatenedWhiteFigure() const
{
    return Memo(F_THREAT, m_cThreatened, [this] {
        return (unsigned char)m_node.GetMostValuableCapturableWhiteFigure<false, false>(nullptr);
    });
}

// The value of the white figure under threat, looked up by its piece type without the colour bits,
// or 0 when none can be taken.
unsigned char TWhiteOrderingFacts::ThreatBefore() const
{
    const unsigned char square = ThreatenedWhiteFigure();
    return square < 64 ? s_arFigureValues[m_node.m_arBoard[square] & PT_MASK] : 0;
}

bool TWhiteOrderingFacts::PromotionSureNow() const
{
    return Memo(F_SURE_NOW, m_bSureNow, [this] { return m_node.IsWhitePromotionSure_Internal<false>(); });
}

// Wider than PromotionSureNow: it also accepts a free white pawn that has enough moves left to
// walk to the last rank.
bool TWhiteOrderingFacts::PromotionSure() const
{
    return Memo(F_SURE, m_bSure, [this] {
        if (PromotionSureNow()) return true;
        // With 6 plies left White has 6 / 2 + 1 = 4 moves. A pawn on square 24, row 3, needs 7 - 3
        // = 4 and passes, while one on row 2 needs 5 and fails. A pawn on row 1 is charged 6, with
        // no credit for a double step.
        const int moves = m_node.m_nPliesLeft / 2 + 1;
        for (int sq = 8; sq < 56; ++sq)
            if (m_node.m_arBoard[sq] == WP && moves >= 7 - (sq >> 3) &&
                m_node.IsWhitePawnFree((unsigned char)(sq & 7), (unsigned char)(sq >> 3)))
                return true;
        return false;
    });
}

// Asks the narrower PromotionSureNow, not PromotionSure, and just when neither side has a figure.
bool TWhiteOrderingFacts::PromotionMoreThanSure() const
{
    return Memo(F_MORE_THAN_SURE, m_bMoreThanSure, [this] {
        return WhiteFigures() == 0 && BlackFigures() == 0 && PromotionSureNow() &&
               m_node.IsWhitePromotionMoreThanSure<false>();
    });
}

// The square of a black knight or, with no knight on the board, of a bishop; the lowest square
// wins. A bishop as the answer therefore means that Black has no knight, which QueenFacts and
// BlockerHunt build on. A black pawn that can promote at once hides the figure altogether.
unsigned char TWhiteOrderingFacts::BlackMinorFigure() const
{
    return Memo(F_MINOR, m_cMinorFigure, [this]() -> unsigned char {
        for (int sq = 8; sq < 16; ++sq)
            if (IsBlackPawnCode(m_node.m_arBoard[sq]) && m_node.CanBlackPromoteImmediately<true, false>((unsigned char)sq))
                return NO_SQUARE;
        for (const unsigned char piece : {(unsigned char)BN, (unsigned char)BB})
            for (int sq = 0; sq < 64; ++sq)
                if (m_node.m_arBoard[sq] == piece) return (unsigned char)sq;
        return NO_SQUARE;
    });
}

// True when promotion is sure already, or when it would be sure or a white pawn would be free with
// Black's minor figure off the board. The second part needs the queen type and such a figure.
bool TWhiteOrderingFacts::PromotionWithoutFigure() const
{
    return Memo(F_WITHOUT_FIGURE, m_bWithoutFigure, [this] {
        if (PromotionSure()) return true;
        const unsigned char minor = BlackMinorFigure();
        if (QueenType() <= 0 || minor >= 64) return false;
        return m_node.IsWhitePromotionSureIfTakeOff((char)minor) ||
               m_node.IsThereFreeWhitePawnIfTakeOff<true, false>((char)minor);
    });
}

// Does not apply while either of the two low flag bits is set, the reverse of
// SafeCaptureInOneColourPlay.
bool TWhiteOrderingFacts::AdvantageousCapture() const
{
    return Memo(F_ADVANTAGEOUS, m_bAdvantageous, [this] {
        return !(m_node.m_byFlags & 3) && m_node.CanWhiteCaptureAdvantageouslyBlackFigure<true>();
    });
}

// If several pawns could promote at once, the one on the lowest square is given.
unsigned char TWhiteOrderingFacts::PromotablePawn() const
{
    return Memo(F_PROMOTABLE, m_cPromotable, [this]() -> unsigned char {
        for (int sq = 48; sq < 56; ++sq)
            if (m_node.m_arBoard[sq] == WP && m_node.CanWhitePromoteImmediately<true, false, false>((char)sq))
                return (unsigned char)sq;
        return NO_SQUARE;
    });
}

// The king and pawns are skipped, so the count runs from 0 up to the number of white figures.
int CountBlockedWhiteFigures(const TChessboard& node)
{
    int n = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned char p = node.m_arBoard[sq];
        if ((p & WHITE) && p != WK && p != WP && node.IsWhiteFigureBlocked((char)sq)) ++n;
    }
    return n;
}

int TWhiteOrderingFacts::BlockedWhiteFigures() const
{
    return Memo(F_BLOCKED, m_nBlocked, [this] { return CountBlockedWhiteFigures(m_node); });
}

const TWhiteOrderingFacts::TPawnSets& TWhiteOrderingFacts::PawnSets() const
{
    return Memo(F_PAWN_SETS, m_pawnSets, [this] {
        TPawnSets sets;
        sets.free.Clear();
        sets.held.Clear();
        // Without the capture bytes, whatever White's material: the first switch only writes,
        // beside each free pawn, whether White can take it (safely), and this ordering reads
        // the two sets alone. The sets and so the order come out the same, without a capture
        // test per free pawn or an array to write the bytes into.
        m_node.FindFreeBlackPawns<false, true, unsigned char>(sets.free, nullptr, sets.held);
        return sets;
    });
}

// This set and the held one come from a single search under one fact bit, so reading either fills
// both. The reference points into the kept pair.
const TCustomSetOfSquares<23>& TWhiteOrderingFacts::FreeBlackPawns() const
{
    return PawnSets().free;
}

const TCustomSetOfSquares<23>& TWhiteOrderingFacts::BlackPawnsHeldByOneFigure() const
{
    return PawnSets().held;
}

bool TWhiteOrderingFacts::KingVsPawnsType() const
{
    return Memo(F_KING_VS_PAWNS, m_bKingVsPawns, [this] { return m_node.IsWhiteKingVsBlackPawnsPosType(); });
}

// True when Black's free pawn runs and White has neither a piece nor a pawn in time for it. A
// white queen, rook or bishop rules the race out, which leaves the king, knights and pawns to
// check.
bool TWhiteOrderingFacts::FarFreePawnRace() const
{
    return Memo(F_RACE, m_bRace, [this] {
        const unsigned char pawn = FreeBlackPawn();
        const unsigned char* c = m_node.m_arPieceCount;
        if (pawn >= 64 || c[TChessboard::PC_WQ] || c[TChessboard::PC_WR] || c[TChessboard::PC_WB]) return false;
        // For a pawn on square 25, row 3, the limit is 3 + 1 = 4, so White's king must be at least
        // 5 away.
        if (KingDistance(m_node.WhiteKingSquare(), pawn) <= (pawn >> 3) + 1) return false;
        if (!m_node.IsFreeBlackPawnNearerPromoThanWhitePawns((char)pawn)) return false;
        // One well-placed knight is enough to call the race off.
        for (int sq = 0; sq < 64; ++sq)
            if (m_node.m_arBoard[sq] == WN &&
                m_node.IsWhiteKnightLocatedProperlyToDealWithBlackPawns((char)sq, (char)pawn, FreeBlackPawns(),
                                                                        BlackPawnsHeldByOneFigure()))
                return false;
        return true;
    });
}

// True when White should go after undefended black pawns that block its own free pawns: the queen
// type holds, promotion is not yet sure, the kings are far apart, none of the blockers can be
// taken at once and no black bishop can come back to its king.
bool TWhiteOrderingFacts::BlockerHunt() const
{
    return Memo(F_BLOCKER_HUNT, m_bBlockerHunt, [this] {
        // The 255 of WhiteKingApproach passes this test as a long approach, so a search with fewer
        // than 17 plies is not stopped here but goes on to the blockers.
        if (QueenType() <= 0 || PromotionSure() || KingApproach() < 5) return false;
        const TCustomSetOfSquares<23>& blocking = BlockingPawns();
        if (!blocking.Size()) return false;
        for (int i = 0; i < blocking.Size(); ++i)
            if (m_node.CouldWhiteCapture((char)(blocking[i] & 7), (char)(blocking[i] >> 3))) return false;
        // No black bishop on its way to its king's neighbourhood.
        const unsigned char minor = BlackMinorFigure();
        // Without a bishop to worry about, or with too few plies for the count, the hunt is on. A
        // knight found by BlackMinorFigure ends here too.
        if (m_node.m_nPliesLeft < 17 || minor >= 64 || m_node.m_arBoard[minor] != BB) return true;
        int queen = -1;
        for (int sq = 0; sq < 64 && queen < 0; ++sq)
            if (m_node.m_arBoard[sq] == WQ) queen = sq;
        // 255 is read as the bishop having no way there. The same question is asked below with the
        // white queen lifted, so that her present square does not decide it.
        if (queen < 0) return m_node.HowManyMovesToReachBlackKingsNeighborhoodForBlackBishop<2>((char)minor) == 255;
        TLiftedByte lifted(m_node, queen);
        return m_node.HowManyMovesToReachBlackKingsNeighborhoodForBlackBishop<2>((char)minor) == 255;
    });
}

// Finds one undefended black figure away from its king that White, without pawns, can go after.
// White must have exactly one figure, or two that are both bishops or knights; a rook and a
// knight, for example, do not qualify.
unsigned char TWhiteOrderingFacts::LoneFigure() const
{
    return Memo(F_LONE, m_cLone, [this]() -> unsigned char {
        const unsigned char* c = m_node.m_arPieceCount;
        using B = TChessboard;
        if (c[B::PC_WP] || BlackFigures() == 0) return NO_SQUARE;
        const int white = WhiteFigures();
        if (white != 1 && !(white == 2 && c[B::PC_WB] + c[B::PC_WN] == 2)) return NO_SQUARE;
        const int bk = m_node.BlackKingSquare();
        const int f = bk & 7, r = bk >> 3;
        // A black king in a corner with a black piece on a neighbouring square gives no answer,
        // whichever figure stands alone.
        if ((f == 0 || f == 7) && (r == 0 || r == 7)) {
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    const int nf = f + df, nr = r + dr;
                    if ((df || dr) && nf >= 0 && nf < 8 && nr >= 0 && nr < 8 && (m_node.m_arBoard[nr * 8 + nf] & BLACK))
                        return NO_SQUARE;
                }
        }
        int figure = -1;
        // Bishop, knight, rook, queen: the first kind present supplies the candidate, from its
        // lowest square. If that one fails the test below, the search ends without trying another.
        for (const unsigned char piece : {(unsigned char)BB, (unsigned char)BN, (unsigned char)BR, (unsigned char)BQ}) {
            for (int sq = 0; sq < 64 && figure < 0; ++sq)
                if (m_node.m_arBoard[sq] == piece) figure = sq;
            if (figure >= 0) break;
        }
        // Black attacking its own figure's square means that the figure is defended. A figure next
        // to the king is refused as well.
        if (figure < 0 || KingDistance(figure, bk) < 2 ||
            m_node.IsSquareAttackedByBlack<true>((char)(figure & 7), (char)(figure >> 3)))
            return NO_SQUARE;
        return (unsigned char)figure;
    });
}

// The square is kept, but the attack test runs again on every call.
bool TWhiteOrderingFacts::LoneFigureAttacked() const
{
    const unsigned char lone = LoneFigure();
    return lone < 64 && m_node.IsSquareAttackedByWhite<true>((char)(lone & 7), (char)(lone >> 3));
}

bool TMoveList::Contains(const TMove& move) const
{
    for (int i = 0; i < count; ++i)
        if (moves[i] == move) return true;
    return false;
}

const TMoveList& TWhiteOrderingFacts::SafePromotions() const
{
    return Memo(F_SAFE_PROMOTIONS, m_safePromotions, [this] {
        TMoveList list;
        if (m_node.m_nPliesLeft >= 15 && !(m_node.m_byFlags & 3))
            list.count = m_node.LookForQuickerSafePromotion<true, true>(9, list.moves, 0);
        return list;
    });
}

// Needs at least 13 plies, neither low flag bit, and enough black material: a queen, a rook or two
// figures. A lone knight or bishop leaves the list as created.
const TMoveList& TWhiteOrderingFacts::FigureCaptures() const
{
    return Memo(F_FIGURE_CAPTURES, m_figureCaptures, [this] {
        TMoveList list;
        const unsigned char* c = m_node.m_arPieceCount;
        if (m_node.m_nPliesLeft >= 13 && !(m_node.m_byFlags & 3) &&
            (c[TChessboard::PC_BQ] || c[TChessboard::PC_BR] || BlackFigures() >= 2))
            list.count = m_node.LookForQuickerCapture<2, 1, false, false>(5, 10, 0, list.moves, -1);
        return list;
    });
}

// 1 when the capture search succeeds and 3 when it does not. No moves are wanted, hence the null
// list.
int TWhiteOrderingFacts::QuickerCaptureFirst() const
{
    return Memo(F_CAPTURE_FIRST, m_nCaptureFirst, [this] {
        return m_node.LookForQuickerCapture<0, 3, false, false>(3, 2, 0, nullptr, -1) ? 1 : 3;
    });
}

namespace {

}  // namespace

// The smaller of the numbers of different files and ranks among the king's free squares. Squares
// 0, 1, 2 and 8 cover 3 files and 2 ranks, which gives 2. No free square gives 0, and gaps do not
// count: files 0 and 2 alone make two.
int BlackKingArea(const TChessboard& b)
{
    TCustomSetOfSquares<64> squares{};
    b.GetFreeSquaresForBlackKing(squares);
    unsigned files = 0, ranks = 0;
    for (int i = 0; i < squares.Size(); ++i) {
        files |= 1u << (squares[i] & 7);
        ranks |= 1u << (squares[i] >> 3);
    }
    return std::min(__builtin_popcount(files), __builtin_popcount(ranks));
}

namespace {

// Black's pawns on the c or f file in front of a king on its first or third rank, with pawns
// on the nearer edge file that cannot move, and the white queen in the centre.
bool BlockedEdgePawns(const TChessboard& b)
{
    const int bk = b.BlackKingSquare(), f = bk & 7, r = bk >> 3;
    if ((f != 2 && f != 5) || (r != 0 && r != 2) || !IsBlackPawnCode(b.m_arBoard[8 + f])) return false;
    const int q = white_criteria::WhiteQueenOf(b);
    // The four centre squares; with the queen on any other square the pattern fails.
    if (q != 27 && q != 28 && q != 35 && q != 36) return false;
    const int edge = f == 2 ? 0 : 7;
    const auto pawn = [&](int rank) { return IsBlackPawnCode(b.m_arBoard[rank * 8 + edge]); };
    // With the king on 2, its pawn is on 10 and the edge pawns must be on 16 and 32. With the king
    // on 18, they must be on 24 and on 8 or 16.
    return r == 0 ? pawn(2) && pawn(4) : pawn(3) && (pawn(1) || pawn(2));
}

}  // namespace

namespace {

// Installs a quicker-capture filter in the node's thread with the target square and the node's
// remaining plies, and puts the old ones back when it goes.
class TQuickerCaptureFilter {
public:
    // The old values are saved in the initialiser list, before the body overwrites them. m_info
    // has to stay the first member, because members are set up in declaration order and the other
    // three read through it.
    TQuickerCaptureFilter(const TChessboard& node, bool (*test)(TChessboard*), unsigned char square)
        : m_info(node.GetThreadInfo()), m_test(m_info.m_pfnQuickerCaptureTest),
          m_square(m_info.m_cQuickerCaptureSquare), m_depth(m_info.m_shQuickerCaptureDepth)
    {
        m_info.m_pfnQuickerCaptureTest = test;
        m_info.m_cQuickerCaptureSquare = square;
        m_info.m_shQuickerCaptureDepth = node.m_nPliesLeft;
    }
    ~TQuickerCaptureFilter()
    {
        m_info.m_pfnQuickerCaptureTest = m_test;
        m_info.m_cQuickerCaptureSquare = m_square;
        m_info.m_shQuickerCaptureDepth = m_depth;
    }
    // A copy would put the old values back a second time, perhaps over a filter installed since.
    TQuickerCaptureFilter(const TQuickerCaptureFilter&) = delete;
    TQuickerCaptureFilter& operator=(const TQuickerCaptureFilter&) = delete;

private:
    TThreadInfo& m_info;
    bool (*m_test)(TChessboard*);
    uint8_t m_square;
    uint16_t m_depth;
};

}  // namespace

// Facts for the queen type, filled in stages. When the type does not hold, everything but the
// optimal mark keeps its initial value; when there is no single advanced pawn, the marks about
// that pawn do.
const TQueenTypeFacts& TWhiteOrderingFacts::QueenFacts() const
{
    return Memo(F_QUEEN_FACTS, m_queenFacts, [this] {
        TQueenTypeFacts q;
        const TChessboard& b = m_node;
        // The queen's hold is a fact of the queen against king and pawns whatever the type says:
        // the type is 0 when the black king is boxed in by its own pawns, and the queen can
        // still stand best against them.
        q.optimal = b.IsWhiteQueenPosOptimalInWQPosType();
        if (QueenType() <= 0) return q;
        const bool withoutPawns = !b.m_arPieceCount[TChessboard::PC_WP];
        q.blockedEdgePawns = withoutPawns && BlockedEdgePawns(b);
        // Counting the king's free squares is kept for searches of 17 plies or more; shorter ones
        // use the edge-distance table plus one.
        q.area = b.m_nPliesLeft >= 17 ? BlackKingArea(b) : g_arDistFromEdge64[b.BlackKingSquare()] + 1;
        const unsigned char minor = BlackMinorFigure();
        if (b.m_nPliesLeft >= 17 && minor < 64 && b.m_arBoard[minor] == BB) {
            // Tells readers that loneBishop was really computed, whatever its value.
            q.loneBishopMade = true;
            const int queen = white_criteria::WhiteQueenOf(b);
            if (queen < 0) {
                q.loneBishop = b.HowManyMovesToReachBlackKingsNeighborhoodForBlackBishop<2>((char)minor);
            } else {
                TLiftedByte lifted(b, queen);
                q.loneBishop = b.HowManyMovesToReachBlackKingsNeighborhoodForBlackBishop<2>((char)minor);
            }
        }
        q.pawn = b.IsWhiteQueenWithSingleAdvBlackPawn();
        if (q.pawn >= 64) {
            // Black's pawns of either kind: a pawn held by the no-advance mark, out of the
            // piece counts, stands alone on its second rank as a plain one does.
            if (withoutPawns && b.HasAnyBlackPawn()) {
                int lone = -1, onRank = 0;
                for (int sq = 8; sq < 16; ++sq)
                    if (IsBlackPawnCode(b.m_arBoard[sq])) {
                        lone = sq;
                        ++onRank;
                    }
                // The pawn must be the single one on row 1 and be defended by Black; with two
                // there, none is reported.
                if (onRank == 1 && b.IsSquareAttackedByBlack<true>((char)(lone & 7), 1))
                    q.defendedRank1Pawn = (unsigned char)lone;
            }
            return q;
        }
        const char f = (char)(q.pawn & 7), r = (char)(q.pawn >> 3);
        q.undefended = !b.IsSquareAttackedByBlack<false>(f, r);
        q.unattacked = !b.IsSquareAttackedByBlack<true>(f, r);
        const int queen = white_criteria::WhiteQueenOf(b);
        // A sure win needs an undefended pawn that White attacks and a queen not under attack by a
        // black pawn. With the black king next to the pawn, at least two white attackers are
        // needed, the king and batteries included.
        if (q.undefended && queen >= 0 && !b.BlackPawnAttacks((char)(queen & 7), (char)(queen >> 3)) &&
            b.IsSquareAttackedByWhite<true>(f, r)) {
            unsigned char attackers[32];
            q.sureWin = KingDistance(b.BlackKingSquare(), q.pawn) >= 2 ||
                        b.IsSquareAttackedByWhite3<TChessboard::INCL_KING, TChessboard::INCL_PINNED,
                                                   TChessboard::ALL_ATTACKERS, TChessboard::INCL_BATTERIES>(
                            f, r, attackers) >= 2;
        }
        return q;
    });
}

// Moves worth probing against a black side without figures. They come from one of two capture
// searches, the filtered one being for many advanced pawns.
const TMoveList& TWhiteOrderingFacts::ProbeMoves() const
{
    return Memo(F_PROBES, m_probes, [this] {
        TMoveList list;
        const TChessboard& b = m_node;
        if (b.m_nPliesLeft < 13 || (b.m_byFlags & 3) || BlackFigures()) return list;
        if (QueenWithoutPawns() && b.ManyAdvancedBlackPawnsInWhQPosType(2)) {
            // The filter must be a named local that outlives the search call: a temporary would
            // restore the old test before the search began.
            const TQuickerCaptureFilter filter(b, &TChessboard::FunctionForLookForQuickerCaptureSkipFarBlackPawns,
                                               NO_SQUARE);
            list.count = b.LookForQuickerCapture<2, 1, false, true>(5, 1, 0, list.moves, -1);
        } else {
            list.count = b.LookForQuickerCapture<2, 1, false, false>(5, 1, 0, list.moves, -1);
        }
        return list;
    });
}

const TCaptureTypeData& TWhiteOrderingFacts::CaptureTypeData() const
{
    return Memo(F_CAPTURE_DATA, m_captureData, [this] {
        TCaptureTypeData d;
        const TChessboard& b = m_node;
        d.listed = white_criteria::ListedBlackPawns(*this);
        d.advanced.Clear();
        // The advanced set is derived from the listed one, so listed has to be filled first.
        b.GetExtendedSetOfAdvancedBlackPawns(d.listed, d.advanced);
        // The attack search is narrowed to the listed pawns when one figure holds some pawn and
        // White has a queen. Otherwise the null pointer leaves it unrestricted.
        const bool restricted = BlackPawnsHeldByOneFigure().Size() && b.m_arPieceCount[TChessboard::PC_WQ];
        d.attackers = b.AreBlackPawnsAttackedAndCapturable(d.attacked, d.capturable, d.nearDistance, d.anyDistance,
                                                           d.lowAttacked, d.lowCapturable, d.unprotectable,
                                                           restricted ? &d.listed : nullptr, 0);
        d.twoPawnsFile = CaptureBlackPawnsType() > 0 ? b.IsCaptureTwoAdvancedBlackPawnsWithRookPosType(d.advanced) : 0;
        int first = -1, onSecond = 0;
        for (int sq = 8; sq < 56; ++sq)
            if (IsBlackPawnCode(b.m_arBoard[sq])) {
                if (first < 0) first = sq;
                onSecond += sq < 16;
            }
        // A target is named for exactly one black pawn on row 1, defended by Black, with no
        // counted white pawn and no single advanced pawn reported for the queen.
        if (first >= 8 && first < 16 && onSecond == 1 && !b.m_arPieceCount[TChessboard::PC_WP] &&
            b.IsWhiteQueenWithSingleAdvBlackPawn() >= 64 && b.IsSquareAttackedByBlack<true>((char)(first & 7), 1))
            d.secondRankTarget = (unsigned char)first;
        d.figuresTakeCare = b.EveryWhiteFigureTakesCareAboutFreeBlackPawn(FreeBlackPawns());
        if (WhiteFigures() == 1) {
            int figure = -1;
            for (int sq = 0; sq < 64 && figure < 0; ++sq) {
                const unsigned char piece = b.m_arBoard[sq];
                if ((piece & WHITE) && piece != WK && piece != WP) figure = sq;
            }
            // Entries are written for advanced pawns, and just when White has one figure; the
            // others keep their initial value. The question is the one FreePawnSurelyCaptured asks
            // for a single pawn.
            for (int i = 0; i < d.advanced.Size() && figure >= 0; ++i)
                d.sureCapture[d.advanced[i]] = b.IsBlackPawnSureToBeCapturedBy((char)d.advanced[i], (char)figure, 3);
        }
        return d;
    });
}

// Looks for captures of one chosen black pawn, with a filter set to its square. The list stays as
// created below 16 plies, without the queen type or when no target is found.
const TMoveList& TWhiteOrderingFacts::QuickCaptures() const
{
    return Memo(F_QUICK_CAPTURES, m_quickCaptures, [this] {
        TMoveList list;
        const TChessboard& b = m_node;
        if (!QueenWithoutPawns() || b.m_nPliesLeft < 16) return list;
        int target = -1;
        // QueenWithoutPawns has just shown that the type is above 0, so QueenFacts went past its
        // early return and the pawn field is filled.
        const unsigned char p = QueenFacts().pawn;
        if (p < 64) {
            // The single advanced pawn counts up to row 2: square 18 is taken, while 26 leaves no
            // target.
            if (p < 24) target = p;
        } else {
            int low = 0;
            for (int sq = 8; sq < 16; ++sq)
                if (IsBlackPawnCode(b.m_arBoard[sq])) {
                    target = sq;
                    ++low;
                }
            // No pawn on row 1 and more than one there both end without a target.
            if (low != 1) target = -1;
        }
        const int lowest = white_criteria::FirstBlackPawnOf(b);
        // A pawn on a lower row, next to Black's king, takes over as the target: with 18 chosen, a
        // pawn on 9 and the king on 1, the target becomes 9. A target already on row 1 cannot be
        // replaced, since no pawn stands on row 0.
        if (target >= 0 && lowest >= 0 && (lowest >> 3) < (target >> 3) &&
            KingDistance(lowest, b.BlackKingSquare()) == 1)
            target = lowest;
        if (target < 0) return list;
        const TQuickerCaptureFilter filter(b, &TChessboard::FunctionForLookForQuickerCaptureOfWithoutLettingAdvance,
                                           (unsigned char)target);
        list.count = b.LookForQuickerCapture<2, 1, false, true>(5, 1, 0, list.moves, -1);
        return list;
    });
}
