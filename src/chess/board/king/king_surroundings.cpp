// Where the black king can go from its square: stepping off the edge or towards the centre,
// being driven back by a check, approaching a square, taking the opposition under check, and
// the king's way to the extended centre. With them the new attacks one white move brings onto
// the squares around the black king, and the squares the king loses to one piece.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/hypothetical_move.h"
#include "chess/board/king/neighbours_impl.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// A square the black king may stand on: on the board and without a black piece.
inline bool FreeForKing(const TChessboard& b, int f, int r)
{
    return OnBoard(f, r) && !(b.m_arBoard[Sq(f, r)] & BLACK);
}

// Whether White attacks (f, r) with the black king lifted off its square.
inline bool AttackedWithKingLifted(const TChessboard& b, int f, int r)
{
    TLiftedByte lifted(b, b.BlackKingSquare());
    return b.IsSquareAttackedByWhite_DontUsePositions<true>((char)f, (char)r);
}

inline bool WhiteAttacks(const TChessboard& b, int f, int r)
{
    return b.IsSquareAttackedByWhite<true>((char)f, (char)r);
}

// The king's neighbours in the order file -1, 0, +1 and, within a file, rank -1, 0, +1.
template <class TVisit>
bool AnyNeighbour(int kf, int kr, TVisit visit)
{
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr)
            if ((df || dr) && OnBoard(kf + df, kr + dr) && visit(kf + df, kr + dr)) return true;
    return false;
}

}  // namespace

template <bool bNoCheckTests>
bool TChessboard::BlackKingMustRecede() const
{
    const int king = BlackKingSquare(), kf = king & 7, kr = king >> 3;
    // In check, with no capture and no interposition.
    if constexpr (!bNoCheckTests) {
        const unsigned char checker = m_chBlackKingChecker;
        if (checker == NO_SQUARE) return false;
        if (checker < 64) {
            const int c = checker;
            if (CouldBlackCapture<false, 0, false>((char)(c & 7), (char)(c >> 3))) return false;
            const int df = std::abs((c & 7) - kf), dr = std::abs((c >> 3) - kr);
            if (std::max(df, dr) >= 2 && df * dr != 2) {
                const int step = board_lines::StepTowards(king, c);
                for (int s = king + step; s != c; s += step) {
                    TPos who[16];
                    if (WhoIsSquareApproachableBy_Black<true, true, true>((char)(s & 7), (char)(s >> 3), who))
                        return false;
                }
            }
        }
    }
    // A safe step down or sideways. Both tests judge the king on its new square, so its old
    // square is empty for both: a queen's line to the mating square can run through it.
    static constexpr int steps[5][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}};
    TLiftedByte lifted(*this, king);
    for (const auto& d : steps) {
        const int f = kf + d[0], r = kr + d[1];
        if (!FreeForKing(*this, f, r)) continue;
        if (IsSquareAttackedByWhite_DontUsePositions<true>((char)f, (char)r)) continue;
        if (!IsObviousMateInWhQPosTypeAfterBlackKingRecedesTo((char)f, (char)r)) return false;
    }
    return true;
}

bool TChessboard::BlackKingMustGoAwayFromWhenChecked(char square) const
{
    const int s = (unsigned char)square;
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    return !AnyNeighbour(kf, kr, [&](int f, int r) {
        return KingDistance(Sq(f, r), s) <= 1 && FreeForKing(*this, f, r) && !AttackedWithKingLifted(*this, f, r);
    });
}

template <bool RoomNeeded>
bool TChessboard::CanBlackKingApproachNotSurrounded(char square) const
{
    static_assert(RoomNeeded, "only the plain form exists");
    const int s = (unsigned char)square, king = BlackKingSquare();
    const int d = KingDistance(king, s);
    if (d >= 3) return false;
    if (d <= 1) return true;
    TCustomSetOfSquares<23> between{};
    GetSquaresInBetween((unsigned char)king, (unsigned char)s, between);
    for (int i = 0; i < between.Size(); ++i) {
        const int t = between[i];
        if (m_arBoard[t] & BLACK) continue;
        if (HowManyFreeAround<false>((unsigned char)(t & 7), (unsigned char)(t >> 3)) > 1) return true;
    }
    return false;
}

template <bool InclCaptures>
bool TChessboard::CanBlackKingApproachSafeArea(char attackersNow) const
{
    static_assert(InclCaptures, "only the plain form exists");
    const int king = BlackKingSquare(), kf = king & 7, kr = king >> 3;
    return AnyNeighbour(kf, kr, [&](int f, int r) {
        if (!FreeForKing(*this, f, r) || AttackedWithKingLifted(*this, f, r)) return false;
        const int n = Sq(f, r);
        const TMove step{(unsigned char)king, (unsigned char)n, 0, 0};
        // Taking a white figure; a capture that leaves little room is judged by the
        //    second test too.
        if (m_arBoard[n] > WP && (m_arBoard[n] & WHITE) && HowManyFreeAroundBlackKingIfMove(step) > 1) return true;
        // Away from White's pressure into more room.
        const int after = WhiteFiguresAttackingBlackKingNeighbourhoodIfMove<true, false, INCL_PINNED>(step);
        return (signed char)attackersNow - after >= 2 && MaxAdjacentFreeAroundForBlackIfMove<true, true>((char)n, step) > 4;
    });
}

namespace {

// The neighbours in the order (-1,-1), (-1,0), (-1,+1), (0,+1), (+1,+1), (+1,0), (+1,-1),
// (0,-1): the first one at least `minimum` from the edge that White does not attack.
bool EscapeTo(const TChessboard& b, int minimum)
{
    static constexpr int ring[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};
    const int kf = b.m_posBlackKing.x, kr = b.m_posBlackKing.y;
    for (const auto& d : ring) {
        const int f = kf + d[0], r = kr + d[1];
        if (!OnBoard(f, r) || g_arDistFromEdge64[Sq(f, r)] < minimum) continue;
        if (!WhiteAttacks(b, f, r)) return true;
    }
    return false;
}

}  // namespace

bool TChessboard::CanBlackKingEscapeFromEdge() const
{
    return EscapeTo(*this, 1);
}

bool TChessboard::CanBlackKingEscapeFromSubEdge() const
{
    return EscapeTo(*this, 2);
}

bool TChessboard::CanBlackKingImprovePosition() const
{
    const int king = BlackKingSquare(), kf = king & 7, kr = king >> 3;
    return AnyNeighbour(kf, kr, [&](int f, int r) {
        const int n = Sq(f, r);
        if (m_arBoard[n] & BLACK) return false;
        if (AttackedWithKingLifted(*this, f, r)) return false;
        return (m_arBoard[n] & WHITE) || (!m_arBoard[n] && g_arDistFromEdge64[n] > g_arDistFromEdge64[king]);
    });
}

bool TChessboard::CanBlackKingTakeAdvantageousOppositionDuringCheckout(char checkSquare) const
{
    const int c = (unsigned char)checkSquare;
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y, wf = m_posWhiteKing.x, wr = m_posWhiteKing.y;
    const int D = KingDistance(wf, wr, kf, kr);
    if (D > 3) return false;
    // The opposition square.
    int tf, tr;
    if (D == 2) {
        if (std::abs(wf - kf) == 1) tf = wf, tr = kr;
        else if (std::abs(wr - kr) == 1) tf = kf, tr = wr;
        else return false;
    } else if (D == 3) {
        if (std::abs(wf - kf) >= 2 && std::abs(wr - kr) <= 1) tf = wf + 2 * Sgn(kf - wf), tr = wr;
        else if (std::abs(wf - kf) <= 1) tf = wf, tr = wr + 2 * Sgn(kr - wr);
        else return false;
    } else {
        return false;
    }
    if (!OnBoard(tf, tr)) return false;
    const int T = Sq(tf, tr);
    // The checking piece covers T.
    if (board_lines::Aligned(c, T) && board_lines::EmptyBetween(m_arBoard, c, T)) return false;
    // A pawn wall on the white king's rank, low on the board: black pawns of either kind, one
    // held by the no-advance mark standing and guarding as a pawn does.
    if (tr != wr || tr > 3) return false;
    if ((tf + wf) % 2) return false;
    const int M = Sq((tf + wf) / 2, tr);
    if (M + 16 >= 64 || !IsBlackPawnCode(m_arBoard[M]) || !IsBlackPawnCode(m_arBoard[M + 16]) ||
        m_arBoard[M + 8])
        return false;
    // No white queen can take T under attack and keep the check square.
    TLiftedByte lifted(*this, BlackKingSquare());
    unsigned char queens[10];
    int nq = 0;
    if (m_bWhiteFigureSquaresValid) {
        if (m_arPieceCount[PC_WQ]) queens[nq++] = m_arWhiteFigureSquares[WFS_QUEEN];
    } else {
        nq = WhiteSquaresOf(*this, WQ, queens);
    }
    for (int i = 0; i < nq; ++i)
        if (CanWhiteQueenSafelyAttackKeepingAttackOn((signed char)queens[i], (signed char)T, (signed char)c))
            return false;
    return true;
}

template <unsigned char MateMoves, bool WithHeuristics>
bool TChessboard::IsBlackKingForcedToMoveToEdge() const
{
    static_assert(MateMoves == 4 && WithHeuristics, "only the mate-in-four form exists");
    const unsigned char checker = m_chBlackKingChecker;
    if (checker == NO_SQUARE) return false;
    if (checker < 64 && CouldBlackCapture<false, 0, false>((char)(checker & 7), (char)(checker >> 3))) return false;
    TMove answers[kSideMoves];
    unsigned char n = FindMoves4BlackWhenChecked(answers);
    n = FilterOutIllegalBlackMoves<false>(answers, n);
    if (!n) return true;
    const int king = BlackKingSquare();
    const int edge = g_arDistFromEdge64[king];
    for (int i = 0; i < n; ++i) {
        if (answers[i].from != king) return false;
        if (g_arDistFromEdge64[answers[i].to] < edge) continue;
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove step = answers[i];
        const signed char made = child->MakeBlackMove<0, false, false>(step, false);
        if (!made) continue;
        if (made < 0 || !child->FindMoveThatMatesInFourMoves<true, false>()) return false;
    }
    return true;
}

template <bool OpensMajorLine>
bool TChessboard::CanWhitePawnCaptureInBlackKingsNeighborhood() const
{
    static_assert(OpensMajorLine, "only the plain form exists");
    const unsigned char* c = m_arPieceCount;
    if (!c[PC_WP] || !(c[PC_WR] + c[PC_WQ])) return false;
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    return AnyNeighbour(kf, kr, [&](int nf, int nr) {
        // A black piece next to the king that a white pawn can take.
        const int N = Sq(nf, nr);
        if (!(m_arBoard[N] & BLACK) || nr == 0 || !WhitePawnAttacks((char)nf, (char)nr)) return false;
        for (int pf : {nf - 1, nf + 1}) {
            if (pf < 0 || pf > 7) continue;
            const int P = Sq(pf, nr - 1);
            if (m_arBoard[P] != WP || IsWhiteMoveStoppedByPin(*this, pf, nr - 1, nf, nr)) continue;
            // A rook or queen behind the pawn whose line then reaches the king's box.
            unsigned char majors[16];
            const unsigned char n = GetWhiteMajorFiguresThatAttack((unsigned char)P, majors);
            TLiftedByte lifted(*this, P);
            for (int i = 0; i < n; ++i) {
                const int R = majors[i] & 0x3F, rf = R & 7, rr = R >> 3;
                const int pr = nr - 1;
                if (std::abs(rf - kf) <= 1 && rf == pf && std::min(rr, kr) < pr && pr < std::max(rr, kr) &&
                    board_lines::EmptyBetween(m_arBoard, R, Sq(rf, kr)))
                    return true;
                if (std::abs(rr - kr) <= 1 && rr == pr && std::min(rf, kf) < pf && pf < std::max(rf, kf) &&
                    board_lines::EmptyBetween(m_arBoard, R, Sq(kf, rr)))
                    return true;
            }
        }
        return false;
    });
}

template <bool OriginOnly>
bool TChessboard::WillMoveByDiscoverAttackOnBKNeighborhood(char square) const
{
    static_assert(OriginOnly, "only the plain form exists");
    const int s = (unsigned char)square, sf = s & 7, sr = s >> 3;
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    const unsigned char* c = m_arPieceCount;
    const unsigned char p = m_arBoard[s];
    // A line piece of White's other than this one could stand behind it.
    const int otherMajors = c[PC_WR] + c[PC_WQ] - ((p == WR || p == WQ) ? 1 : 0);
    const int otherDiagonals = c[PC_WB] + c[PC_WQ] - ((p == WB || p == WQ) ? 1 : 0);
    const bool lines = (std::abs(sf - kf) <= 1 || std::abs(sr - kr) <= 1) && otherMajors > 0;
    const bool diagonals = std::abs(std::abs(sf - kf) - std::abs(sr - kr)) <= 1 && otherDiagonals > 0;
    if (!lines && !diagonals) return false;
    // Only the origin of a legal move matters.
    const TMove move = FindOneValidWhiteMoveBy(square);
    return (move.from | move.to) != 0 && WillMoveDiscoverAttackOnBKNeighborhood<false, true>(move);
}

namespace {

// The white pawn on (f, r) protects a white pawn beside the king's file that attacks the
// king's area, with a white rook or queen first below it on its file.
bool ProtectsAttackingPawnWithMajorBehind(const TChessboard& b, int f, int r, int kf, int kr)
{
    if (r < kr - 3 || r > kr - 1 || r >= 7) return false;
    bool protects = false;
    for (int qf : {f - 1, f + 1})
        if (qf >= 0 && qf <= 7 && b.m_arBoard[Sq(qf, r + 1)] == WP && std::abs(qf - kf) <= 1) protects = true;
    if (!protects) return false;
    for (int y = r - 1; y >= 0; --y) {
        const unsigned char q = b.m_arBoard[Sq(f, y)];
        if (q) return q == WR || q == WQ;
    }
    return false;
}

}  // namespace

template <bool MajorBehind, bool AskBeforeBlackMove>
bool TChessboard::WhitePawnAttacksWhitePawnThatAttacksBlackKingNeighborhood(char square) const
{
    static_assert(MajorBehind && AskBeforeBlackMove, "only the plain form exists");
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    if (ProtectsAttackingPawnWithMajorBehind(*this, f, r, m_posBlackKing.x, m_posBlackKing.y)) return true;
    // After Black's move that came under the pawn's attack: asked before it.
    if (IsWhiteToMove() || !m_pParent || m_lastMove.to != s || r >= 7) return false;
    bool attacksFigure = false;
    for (int x : {f - 1, f + 1})
        if (x >= 0 && x <= 7 && IsBlackFigureCode(m_arBoard[Sq(x, r + 1)])) attacksFigure = true;
    if (!attacksFigure) return false;
    const int from = m_lastMove.from;
    const TChessboard& before = *m_pParent;
    return ProtectsAttackingPawnWithMajorBehind(before, from & 7, from >> 3, before.m_posBlackKing.x,
                                                before.m_posBlackKing.y);
}

bool TChessboard::AnyWhitePawnsInBlackKingsNeighbourhood() const
{
    return AnyNeighbour(m_posBlackKing.x, m_posBlackKing.y,
                        [&](int f, int r) { return m_arBoard[Sq(f, r)] == WP; });
}

template <bool FillList, unsigned char Mode>
unsigned char TChessboard::SquaresAroundAttackedByIfMove(char centre, char square, TMove move,
                                                         unsigned char*) const
{
    static_assert(!FillList && Mode == 2, "only the exclusive form exists");
    const int sq = (unsigned char)square;
    const bool captures = m_arBoard[move.to] != 0;
    // The piece's colour before the move: on its square, or on the move's origin when the
    // move brings it there.
    const bool black = (m_arBoard[sq == move.to ? move.from : sq] & BLACK) != 0;
    TCustomSetOfSquares<23> taken{};
    {
        THypotheticalMove played(*this, move);
        const TChessboard& after = played.Board();
        if (!captures)
            return black ? after.__SquaresAroundAttackedBy<true, false, 2>(centre, square, nullptr, nullptr)
                         : after.__SquaresAroundAttackedBy<false, false, 2>(centre, square, nullptr, nullptr);
        if (black) after.__SquaresAroundAttackedBy<true, false, 0>(centre, square, nullptr, &taken);
        else after.__SquaresAroundAttackedBy<false, false, 0>(centre, square, nullptr, &taken);
    }
    // A capture: only what the side did not cover before the move is new.
    unsigned char n = 0;
    for (int i = 0; i < taken.Size(); ++i) {
        const char tf = (char)(taken[i] & 7), tr = (char)(taken[i] >> 3);
        n += !(black ? IsSquareAttackedByBlack<true>(tf, tr) : IsSquareAttackedByWhite<true>(tf, tr));
    }
    return n;
}

template bool TChessboard::BlackKingMustRecede<false>() const;
template bool TChessboard::BlackKingMustRecede<true>() const;
template bool TChessboard::CanBlackKingApproachNotSurrounded<true>(char) const;
template bool TChessboard::CanBlackKingApproachSafeArea<true>(char) const;
template bool TChessboard::IsBlackKingForcedToMoveToEdge<4, true>() const;
template bool TChessboard::CanWhitePawnCaptureInBlackKingsNeighborhood<true>() const;
template bool TChessboard::WillMoveByDiscoverAttackOnBKNeighborhood<true>(char) const;
template bool TChessboard::WhitePawnAttacksWhitePawnThatAttacksBlackKingNeighborhood<true, true>(char) const;
template unsigned char TChessboard::SquaresAroundAttackedByIfMove<false, 2>(char, char, TMove,
                                                                           unsigned char*) const;
