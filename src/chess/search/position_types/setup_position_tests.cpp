// Board predicates the automatic choice of heuristics asks about the root position: how much
// room the black king has, which pieces stand around the two kings, and the pawn patterns
// that make some heuristics pay. They read the board only; the few that lift a piece off for a
// question put it back before they answer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"

namespace {

using TB = TChessboard;

// The piece on (file, rank), 0 off the board.
unsigned char PieceAt(const TB& b, int file, int rank)
{
    return OnBoard(file, rank) ? b.m_arBoard[Sq(file, rank)] : 0;
}

// Empties one square of the board for the span of a question and puts the piece back.
class TLiftedPiece {
public:
    TLiftedPiece(const TB& b, int square)
        : m_p(const_cast<unsigned char*>(b.m_arBoard) + square), m_saved(*m_p)
    {
        *m_p = 0;
    }
    ~TLiftedPiece() { *m_p = m_saved; }
    TLiftedPiece(const TLiftedPiece&) = delete;
    TLiftedPiece& operator=(const TLiftedPiece&) = delete;

private:
    unsigned char* m_p;
    unsigned char m_saved;
};

// Attacker lists hold at most one entry per piece of a side.
constexpr int ATTACKER_LIST_SIZE = 32;

unsigned char WhiteAttackersAll(const TB& b, int square, unsigned char* out)
{
    return b.IsSquareAttackedByWhite3<TB::INCL_KING, TB::INCL_PINNED, TB::ALL_ATTACKERS, TB::INCL_BATTERIES>(
        (char)(square & 7), (char)(square >> 3), out);
}

unsigned char BlackDefendersAll(const TB& b, int square, unsigned char* out)
{
    return b.IsSquareAttackedByBlack3<TB::INCL_KING, TB::INCL_PINNED, TB::ALL_ATTACKERS, TB::INCL_BATTERIES>(
        (char)(square & 7), (char)(square >> 3), out);
}

}  // namespace

bool TChessboard::IsThereSQMSquareAwayFromWhiteKing(uint32_t targets) const
{
    if (targets == 255) return false;
    const int wk = WhiteKingSquare();
    for (int k = 0; k < 4; ++k) {
        const unsigned char sq = (unsigned char)(targets >> (8 * k));
        if (sq == 255) return false;
        if (KingDistance(sq, wk) > 2) return true;
    }
    return false;
}

bool TChessboard::IsBlackKingBlockedAsIfOnEdge() const
{
    const int bk = BlackKingSquare();
    if (g_arDistFromEdge64[bk] == 0) return false;
    const int bkf = m_posBlackKing.x, bkr = m_posBlackKing.y;
    // b[dx + 1][dy + 1]: the neighbour holds a black piece that counts as blocked. The king is
    // off the edge, so every neighbour is on the board.
    int b[3][3] = {};
    int t = 0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx == 0 && dy == 0) continue;
            const int sq = Sq(bkf + dx, bkr + dy);
            b[dx + 1][dy + 1] = (m_arBoard[sq] & BLACK) && IsSquareBlocked4Black((char)sq) ? 1 : 0;
            t += b[dx + 1][dy + 1];
        }
    if (t <= 4) return false;
    const int u = 8 - t;
    const int left = b[0][0] + b[0][1] + b[0][2];
    const int below = b[0][0] + b[2][0] + b[1][0];
    const int above = b[0][2] + b[2][2] + b[1][2];
    const int right = b[2][1] + b[2][0] + b[2][2];
    return left == u || below == u || above == u || right == u;
}

bool TChessboard::AreThereManyBlackPiecesInclAroundKing(bool alsoByOccupancy) const
{
    // A pawn held by the no-advance mark has no piece count, yet it is one of Black's pieces
    // here as it is in the scan of the king's area below.
    const int blackPieces = m_arPieceCount[PC_BR] + m_arPieceCount[PC_BQ] + m_arPieceCount[PC_BB] +
                            m_arPieceCount[PC_BN] + m_arPieceCount[PC_BP] + HeldBlackPawnCount();
    if (blackPieces < 9) return false;
    const int bkf = m_posBlackKing.x, bkr = m_posBlackKing.y;
    int occupied = 0, near = 0, black = 0, far = 0, held = 0;
    int left = 0, right = 0, below = 0, above = 0;
    unsigned char attackers[ATTACKER_LIST_SIZE] = {}, defenders[ATTACKER_LIST_SIZE] = {};
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy) {
            if ((dx == 0 && dy == 0) || !OnBoard(bkf + dx, bkr + dy)) continue;
            const int sq = Sq(bkf + dx, bkr + dy);
            const unsigned char code = m_arBoard[sq];
            if (!code) continue;
            const bool ring = std::abs(dx) <= 1 && std::abs(dy) <= 1;
            ++occupied;
            if (ring) ++near;
            if (!(code & BLACK)) continue;
            ++black;
            if (ring) {
                // A ring piece White can win counts nowhere but in black.
                const int w = WhiteAttackersAll(*this, sq, attackers);
                const int d = BlackDefendersAll(*this, sq, defenders);
                if (w >= 2 && d < w) continue;
                ++held;
            } else {
                ++far;
            }
            if (dx < 0) ++left;
            if (dx > 0) ++right;
            if (dy < 0) ++below;
            if (dy > 0) ++above;
        }
    const int sides = (left != 0) + (right != 0) + (below != 0) + (above != 0);
    if (far >= 2 && held >= 2 && sides > 2) return true;
    return alsoByOccupancy && occupied > 6 && black > 2 && near > 1;
}

template <bool Reserved>
TCustomSetOfSquares<23> TChessboard::GetAttackedWhitePiecesSurroundingBlackKing(bool firstOnly) const
{
    static_assert(Reserved, "the only form");
    TCustomSetOfSquares<23> result{};
    const int bk = BlackKingSquare();
    const int bkf = m_posBlackKing.x, bkr = m_posBlackKing.y;
    unsigned char attackers[ATTACKER_LIST_SIZE] = {}, defenders[ATTACKER_LIST_SIZE] = {};
    for (int i = 0; i < 8; ++i) {
        const int f = bkf + g_arNeighbourhoodDiffsX[i], r = bkr + g_arNeighbourhoodDiffsY[i];
        if (!OnBoard(f, r)) continue;
        if (WhiteAttackersAll(*this, Sq(f, r), attackers) != 1) continue;
        const int a = attackers[0] & ATTACKER_SQUARE;
        // Black pieces attacking the white piece directly and free to take it.
        const int n = BlackDefendersAll(*this, a, defenders);
        int d = 0;
        for (int k = 0; k < n; ++k)
            if (defenders[k] < 64) ++d;
        if (KingDistance(a, bk) > 1) {
            if (d == 0) continue;
        } else if (IsSquareAttackedByWhite<true>((char)(a & 7), (char)(a >> 3))) {
            if (d < 2) continue;
        }
        // A queen that can give a safe check is not driven away by the attack.
        if (m_arBoard[a] == WQ &&
            CanWhiteSafelyCheck<false, false, false, (char)1, false, true, false>((unsigned char)a, nullptr))
            continue;
        result.Insert((unsigned char)a);
        if (firstOnly) break;
    }
    return result;
}

bool TChessboard::WhiteDefendedPawnInBlackKingNeighbourhood() const
{
    const int bkf = m_posBlackKing.x, bkr = m_posBlackKing.y;
    for (int i = 0; i < 8; ++i) {
        const int f = bkf + g_arNeighbourhoodDiffsX[i], r = bkr + g_arNeighbourhoodDiffsY[i];
        if (r < 2 || PieceAt(*this, f, r) != WP) continue;
        if (PieceAt(*this, f - 1, r - 1) == WP || PieceAt(*this, f + 1, r - 1) == WP) return true;
    }
    return false;
}

template <TChessboard::EInclBatteries InclBatteries>
unsigned char TChessboard::BlackMajorFiguresAttackingWhiteKingsNeighborhood() const
{
    const int wkf = m_posWhiteKing.x, wkr = m_posWhiteKing.y;
    uint64_t rooks = 0;
    unsigned char list[ATTACKER_LIST_SIZE] = {};
    for (int i = 0; i < 8; ++i) {
        const int f = wkf + g_arNeighbourhoodDiffsX[i], r = wkr + g_arNeighbourhoodDiffsY[i];
        if (!OnBoard(f, r)) continue;
        const int n =
            IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, InclBatteries>(
                (char)f, (char)r, list);
        for (int k = 0; k < n; ++k) {
            const int sq = list[k] & ATTACKER_SQUARE;
            if (m_arBoard[sq] == BR) rooks |= uint64_t{1} << sq;
        }
    }
    int count = 0;
    for (; rooks; rooks &= rooks - 1) ++count;
    return (unsigned char)count;
}

template <unsigned char Code>
bool TChessboard::DoesRookAttack(char square) const
{
    const int f0 = (unsigned char)square & 7, r0 = (unsigned char)square >> 3;
    static constexpr int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& d : dirs) {
        for (int f = f0 + d[0], r = r0 + d[1]; OnBoard(f, r); f += d[0], r += d[1]) {
            const unsigned char code = m_arBoard[Sq(f, r)];
            if (!code) continue;
            if (code == Code) return true;
            break;
        }
    }
    return false;
}

template <bool Reserved>
unsigned char TChessboard::WhiteRooksAttackBlackKingNeighborhood() const
{
    static_assert(!Reserved, "the only form");
    const int bkf = m_posBlackKing.x, bkr = m_posBlackKing.y;
    int count = 0;
    for (int i = 0; i < 8; ++i) {
        const int f = bkf + g_arNeighbourhoodDiffsX[i], r = bkr + g_arNeighbourhoodDiffsY[i];
        if (OnBoard(f, r) && DoesRookAttack<WR>((char)Sq(f, r))) ++count;
    }
    return (unsigned char)count;
}

bool TChessboard::IsBishopLikeAttackOnBlackKing() const
{
    unsigned char squares[64];
    int n = 0;
    if (m_bWhiteFigureSquaresValid) {
        if (m_arPieceCount[PC_WQ] >= 1) squares[n++] = m_arWhiteFigureSquares[WFS_QUEEN];
        const int bishops = std::min<int>(m_arPieceCount[PC_WB], 2);
        for (int k = 0; k < bishops; ++k) squares[n++] = m_arWhiteFigureSquares[WFS_BISHOP + k];
    } else {
        for (int sq = 0; sq < 64; ++sq)
            if (m_arBoard[sq] == WQ || m_arBoard[sq] == WB) squares[n++] = (unsigned char)sq;
    }
    const int bkf = m_posBlackKing.x, bkr = m_posBlackKing.y;
    for (int k = 0; k < n; ++k) {
        if (squares[k] >= 64) continue;
        const int df = std::abs((squares[k] & 7) - bkf), dr = std::abs((squares[k] >> 3) - bkr);
        if (df == dr && df != 0) return true;
    }
    return false;
}

template <bool Reserved>
bool TChessboard::IsKingSurroundedByWhiteKingAndPawnsPosType() const
{
    static_assert(Reserved, "the only form");
    const int bkf = m_posBlackKing.x, bkr = m_posBlackKing.y;
    const int wk = WhiteKingSquare();
    // The black king boxed in by pawns, the white king behind the pawn below it.
    if (bkr >= 2 && bkr <= 5 && bkf >= 1 && bkf <= 6 && PieceAt(*this, bkf, bkr - 1) == WP &&
        wk == Sq(bkf, bkr - 2) && PieceAt(*this, bkf - 1, bkr) == WP &&
        PieceAt(*this, bkf + 1, bkr) == WP && IsBlackPawnCode(PieceAt(*this, bkf - 1, bkr + 1)) &&
        IsBlackPawnCode(PieceAt(*this, bkf + 1, bkr + 1))) {
        bool boxed = true;
        for (int r = bkr + 1; r <= 6 && boxed; ++r)
            if (IsBlackPawnCode(PieceAt(*this, bkf, r))) boxed = false;
        // On the side files two away (those on the board) no black pawn may come down on the
        // pawn wall and no white pawn may stand below it.
        for (const int g : {bkf - 2, bkf + 2}) {
            if (!boxed || g < 0 || g > 7) continue;
            for (int r = bkr + 1; r <= 6; ++r)
                if (IsBlackPawnCode(PieceAt(*this, g, r))) boxed = false;
            for (int r = bkr; r >= 1; --r)
                if (PieceAt(*this, g, r) == WP) boxed = false;
        }
        if (boxed) return true;
    }
    // A white bishop beside the king, a black pawn (or the edge) on the other side; a later
    // candidate replaces an earlier one.
    int candidate = -1;
    if (PieceAt(*this, bkf - 1, bkr) == WB && (IsBlackPawnCode(PieceAt(*this, bkf + 1, bkr)) || bkf == 7))
        candidate = Sq(bkf - 1, bkr);
    if (PieceAt(*this, bkf + 1, bkr) == WB && (IsBlackPawnCode(PieceAt(*this, bkf - 1, bkr)) || bkf == 0))
        candidate = Sq(bkf + 1, bkr);
    if (PieceAt(*this, bkf, bkr - 1) == WB && (IsBlackPawnCode(PieceAt(*this, bkf, bkr + 1)) || bkr == 7))
        candidate = Sq(bkf, bkr - 1);
    if (PieceAt(*this, bkf, bkr + 1) == WB && (IsBlackPawnCode(PieceAt(*this, bkf, bkr - 1)) || bkr == 0))
        candidate = Sq(bkf, bkr + 1);
    return candidate >= 0 && KingDistance(candidate, wk) == 1 &&
           !CouldBlackCapture<false, (char)0, false>((char)(candidate & 7), (char)(candidate >> 3));
}

template <bool Reserved>
bool TChessboard::PairOfWhitePawnsInFrontOf(char file, char rank) const
{
    static_assert(Reserved, "the only form");
    const int f = file, r = rank - 2;
    if (rank <= 3 || PieceAt(*this, f, r) != WP) return false;
    const bool leftPawn = PieceAt(*this, f - 1, r) == WP, rightPawn = PieceAt(*this, f + 1, r) == WP;
    if (!leftPawn && !rightPawn) return false;
    unsigned char list[ATTACKER_LIST_SIZE] = {};
    const auto attacked = [&](int pf) {
        return IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>((char)pf, (char)r,
                                                                                             list) != 0;
    };
    if (attacked(f)) return false;
    if (leftPawn && !attacked(f - 1)) return true;
    return rightPawn && !attacked(f + 1);
}

bool TChessboard::WhiteMinorFiguresBlockingBlackPawnBeforePromo() const
{
    for (int f = 0; f < 8; ++f) {
        if (!IsBlackPawnCode(m_arBoard[Sq(f, 1)])) continue;
        const unsigned char blocker = m_arBoard[Sq(f, 0)];
        if (blocker != WN && blocker != WB) continue;
        if (IsBlackPawnCode(PieceAt(*this, f - 1, 1)) || IsBlackPawnCode(PieceAt(*this, f + 1, 1))) continue;
        for (int r = 2; r < 8; ++r) {
            const unsigned char code = m_arBoard[Sq(f, r)];
            if (!code) continue;
            if (code == BR || code == BQ) return true;
            break;
        }
    }
    return false;
}

template <bool Reserved, bool AlsoSixth>
unsigned char TChessboard::WhitePawnsNearPromotion() const
{
    static_assert(Reserved, "the only form");
    if (m_arPieceCount[PC_WP] == 0) return 0;
    int count = 0;
    for (int f = 0; f < 8; ++f) {
        if (m_arBoard[Sq(f, 6)] == WP &&
            (m_arBoard[Sq(f, 7)] == 0 || (PieceAt(*this, f - 1, 7) & BLACK) ||
             (PieceAt(*this, f + 1, 7) & BLACK)))
            ++count;
        if constexpr (AlsoSixth) {
            const int from = Sq(f, 5), step = Sq(f, 6), promo = Sq(f, 7);
            if (m_arBoard[from] != WP || m_arBoard[step] != 0 || m_arBoard[promo] != 0) continue;
            const TMove advance{(unsigned char)from, (unsigned char)step, 0, 0};
            if (CouldBlackCaptureIfMove<false, (char)0, false>((char)step, advance)) continue;
            const TLiftedPiece lifted(*this, from);
            if (!CouldBlackCapture<false, (char)0, false>((char)f, 7)) ++count;
        }
    }
    return (unsigned char)count;
}

namespace {

// A white knight's jump is closed when it leaves the board, lands on a white pawn that cannot
// move, or lands on a square that is no black figure and that a black pawn guards.
bool IsKnightJumpClosed(const TB& b, int file, int rank)
{
    if (!OnBoard(file, rank)) return true;
    const unsigned char code = b.m_arBoard[Sq(file, rank)];
    if (code == WP && (PieceAt(b, file, rank + 1) & BLACK) && !(PieceAt(b, file - 1, rank + 1) & BLACK) &&
        !(PieceAt(b, file + 1, rank + 1) & BLACK))
        return true;
    const bool blackFigure = code == BB || code == BR || code == BQ || code == BN;
    return !blackFigure && b.BlackPawnAttacks((char)file, (char)rank);
}

}  // namespace

bool TChessboard::ShouldUseFFMWithHeuristics(int16_t whiteMaterial, int16_t blackMaterial, unsigned char free) const
{
    if (whiteMaterial > blackMaterial || free > 3 || g_arDistFromEdge64[BlackKingSquare()] == 0) return false;
    const int figures =
        m_arPieceCount[PC_WQ] + m_arPieceCount[PC_WR] + m_arPieceCount[PC_WB] + m_arPieceCount[PC_WN];
    int blocked = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned char code = m_arBoard[sq];
        if ((code == WN && IsWhiteKnightBlocked<false>((char)sq)) ||
            (code == WR && IsWhiteRookBlocked<false>((char)sq)) ||
            (code == WB && IsWhiteBishopBlocked<false>((char)sq)))
            ++blocked;
    }
    if (figures - blocked > 2) return false;
    if (free >= 2) {
        // With room for the king, count the figures shut in even by the black pawns' guard.
        int shut = 0;
        for (int sq = 0; sq < 64; ++sq) {
            const unsigned char code = m_arBoard[sq];
            if (code == WN) {
                bool closed = true;
                for (int j = 0; j < 8 && closed; ++j)
                    closed = IsKnightJumpClosed(*this, (sq & 7) + g_arKnightDiffsX[j], (sq >> 3) + g_arKnightDiffsY[j]);
                if (closed) ++shut;
            } else if ((code == WR && IsWhiteRookBlocked<true>((char)sq)) ||
                       (code == WB && IsWhiteBishopBlocked<true>((char)sq))) {
                ++shut;
            }
        }
        const int kingsClose = KingDistance(WhiteKingSquare(), BlackKingSquare()) < 3 ? 1 : 0;
        if (figures + kingsClose - shut < 2) return false;
    }
    if (figures <= 1) {
        // With hardly a figure a white pawn must stand close to the black king.
        const int bkf = m_posBlackKing.x, bkr = m_posBlackKing.y;
        for (int f = std::max(bkf - 2, 0); f <= std::min(bkf + 2, 7); ++f)
            for (int r = std::max(bkr - 2, 1); r <= std::min(bkr + 1, 6); ++r)
                if (m_arBoard[Sq(f, r)] == WP) return true;
        return false;
    }
    return true;
}

bool TChessboard::AnyAlmostBlockedBlackFiguresThatCanResultInDynamicDLFU() const
{
    if (m_arPieceCount[PC_BQ] + m_arPieceCount[PC_BR] == 0) return false;
    for (int i = 0; i < 64; ++i) {
        if (m_arBoard[i] != BQ || HowManyOpenDirectionsForBlackQueen<false>((char)i, {127, 127}) != 1) continue;
        // A white queen beside it that Black can take twice over would free it.
        const unsigned char w = WhiteQueenInNeighborhood((char)(i & 7), (char)(i >> 3));
        if (w == 255) return true;
        unsigned char list[32];
        if (IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                (char)(w & 7), (char)(w >> 3), list) < 2)
            return true;
    }
    for (int i = 0; i < 64; ++i)
        if (m_arBoard[i] == BR && DoesBlackRookLookSuitableForDynamicDLFU((char)i)) return true;
    return false;
}

bool TChessboard::ShouldUseSweepingWhiteRook() const
{
    if (m_nTaskPlies < 14) return false;
    // A white pawn is free when the square in front holds no pawn, or holds one and the pawn
    // can capture.
    for (int sq = 0; sq < 56; ++sq) {
        if (m_arBoard[sq] != WP) continue;
        const int f = sq & 7, r = sq >> 3;
        const unsigned char front = m_arBoard[sq + 8];
        if ((front & PT_MASK) != PT_PAWN) return false;
        if ((PieceAt(*this, f - 1, r + 1) & BLACK) || (PieceAt(*this, f + 1, r + 1) & BLACK)) return false;
    }
    const bool loneRook = m_arPieceCount[PC_WR] == 1 &&
                          m_arPieceCount[PC_WQ] + m_arPieceCount[PC_WB] + m_arPieceCount[PC_WN] == 0;
    if (!loneRook && !WhiteFiguresSetForSweepingWhiteRook()) return false;
    // Black's pawns are asked of the board: one held by the no-advance mark has no piece count,
    // but the rook can take it as any other.
    if (!HasAnyBlackPawn()) return false;
    if (m_posBlackKing.y != 0) {
        // The first rank is the rook's to sweep: nothing else may stand there.
        int firstRook = -1;
        for (int sq = 0; sq < 64 && firstRook < 0; ++sq)
            if (m_arBoard[sq] == WR) firstRook = sq;
        for (int sq = 0; sq < 8; ++sq)
            if (m_arBoard[sq] && sq != firstRook) return false;
    }
    return HowManyBlackFiguresCanMoveWithoutImmediatemateMateAndEnPrise<true, 2, false, false>() < 2;
}

bool TChessboard::TwoNonAdjacentSquaresFreeAroundBlackKingAfterWhiteKingApproachesSafely() const
{
    const int wk = WhiteKingSquare();
    const int wkf = m_posWhiteKing.x, wkr = m_posWhiteKing.y;
    // A black pawn right in front of the white king bars its way up.
    if (wkr != 7 && IsBlackPawnCode(PieceAt(*this, wkf, wkr + 1))) return false;
    for (int f = wkf - 1; f <= wkf + 1; ++f)
        for (int r = wkr - 1; r <= wkr + 1; ++r) {
            if (!OnBoard(f, r) || (m_arBoard[Sq(f, r)] & WHITE)) continue;
            const int sq = Sq(f, r);
            // A safe step: no black piece guards the square (seen with the king off its own
            // square, so that a line through it counts) and no black move attacks it afterwards.
            bool guarded;
            {
                const TLiftedPiece lifted(*this, wk);
                guarded = IsSquareAttackedByBlack<true>((char)f, (char)r);
            }
            if (guarded) continue;
            if (CanBlackAttackIfMove<ANSWER_ONLY, 0, true, true, false, false>((unsigned char)sq, (signed char)wk,
                                                                               (signed char)sq, nullptr))
                continue;
            if (!TwoNonAdjacentSquaresFreeAroundBlackKingIfMove(TMove{(unsigned char)wk, (unsigned char)sq, 0, 0}))
                return false;
        }
    return true;
}

bool TChessboard::ShouldUseSweepingWhiteBishopSortIndication() const
{
    // The plain pawns' count suffices: only a pawn that can step counts towards the answer
    // below, and a pawn held by the no-advance mark never steps.
    if (m_nPliesLeft < 16 || m_arPieceCount[PC_WB] == 0 || m_arPieceCount[PC_BP] < 3) return false;
    // Nothing of Black but its pawns may have a move that holds (the king not counted).
    if (HowManyBlackPiecesCanMove<true, false, false, 2, 1, false>(true, nullptr) != 0) return false;
    const int bkf = m_posBlackKing.x, bkr = m_posBlackKing.y;
    unsigned char list[ATTACKER_LIST_SIZE] = {};
    int count = 0;
    for (int sq = 8; sq < 56; ++sq) {
        if (!IsBlackPawnCode(m_arBoard[sq])) continue;
        const int f = sq & 7, r = sq >> 3;
        // A pawn held by the no-advance mark has no step to test: only its captures count.
        if (m_arBoard[sq - 8] == 0 && !IsHeldBlackPawnCode(m_arBoard[sq])) {
            // Only a pawn off the edge on a rank or diagonal of its king can be pinned for the
            // step (a pin along the file would not stop it).
            const bool inLine = r == bkr || std::abs(f - bkf) == std::abs(r - bkr);
            const bool pinned = g_arDistFromEdge64[sq] != 0 && inLine &&
                                InternalIsBlackPinned((char)f, (char)r, (char)f, (char)(r - 1));
            if (!pinned) {
                // The step must lead onto a square only a white bishop can take on, undefended.
                if (BlackPawnAttacks((char)f, (char)(r - 1))) return false;
                {
                    const TLiftedPiece lifted(*this, sq);
                    if (CouldBlackCapture<false, (char)0, false>((char)f, (char)(r - 1))) return false;
                }
                const int n = IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
                    (char)f, (char)(r - 1), list);
                bool bishop = false;
                for (int k = 0; k < n; ++k) bishop = bishop || m_arBoard[list[k] & ATTACKER_SQUARE] == WB;
                if (!bishop) return false;
                ++count;
            }
        }
        // A white piece the pawn could take would let it out of the sweep.
        if ((PieceAt(*this, f - 1, r - 1) & WHITE) || (PieceAt(*this, f + 1, r - 1) & WHITE)) return false;
    }
    return count > 2;
}

template TCustomSetOfSquares<23> TChessboard::GetAttackedWhitePiecesSurroundingBlackKing<true>(bool) const;
template unsigned char
TChessboard::BlackMajorFiguresAttackingWhiteKingsNeighborhood<TChessboard::INCL_BATTERIES>() const;
template unsigned char TChessboard::WhiteRooksAttackBlackKingNeighborhood<false>() const;
template bool TChessboard::DoesRookAttack<WR>(char) const;
template bool TChessboard::IsKingSurroundedByWhiteKingAndPawnsPosType<true>() const;
template bool TChessboard::PairOfWhitePawnsInFrontOf<true>(char, char) const;
template unsigned char TChessboard::WhitePawnsNearPromotion<true, false>() const;
template unsigned char TChessboard::WhitePawnsNearPromotion<true, true>() const;
