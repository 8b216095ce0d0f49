// White's safe checks: checks after which Black cannot take the moved piece nor, for a check
// given by one uncovered line piece, that piece. Interpositions and king flights are not
// looked at. The candidates come from the checking-move generator; each is judged either on a
// child in the node stack or by moves played in place on the node itself.
#include "chess/board/core/chessboard.h"

#include <cassert>

#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// Appends White's checking moves of the piece on one square, or of every white piece from a1
// to h8, and returns their number (at most 255, the most a legality filter takes).
template <bool AllPieces>
int WhiteCheckingMoves(const TChessboard& b, unsigned char square, TMove* moves)
{
    if constexpr (AllPieces) return AllWhiteCheckingMoves(b, moves);
    TMove* end = moves;
    if (square < 64 && (b.m_arBoard[square] & WHITE)) end = b.FindMovesThatCheck<true>(end, square);
    const int n = (int)(end - moves);
    assert(n <= kSideMoves);
    return n;
}

inline bool IsKingStep(const TChessboard& b, const TMove& m)
{
    return m.from == b.WhiteKingSquare() && KingDistance(m.from, m.to) == 1;
}

// Whether a move of the prepared list may give check: it uncovers one, or the piece that will
// stand on the target (a promotion's new piece) checks from there with the origin emptied.
bool MayCheck(const TChessboard& b, const TMove& m)
{
    if (b.WillWhiteMoveBeDiscoveredCheck<false>(m)) return true;
    const unsigned char type = m.promotion & PT_MASK;
    const unsigned char piece = type ? (unsigned char)(WHITE | type) : b.m_arBoard[m.from];
    return b.WouldBeCheckWithWhitePieceOnIfTakeOff((signed char)m.to, piece, (signed char)m.from);
}

// Whether a checking move is safe, judged on a child made in the node stack: Black cannot take
// the moved piece, and in a check by another (uncovered) piece alone, cannot take that one.
// -1 when the move is refused, is no check after all or repeats the line (Repetition). A move
// of the prepared list need not check, and without a check the child's empty check state
// (255) would be read below as the square of an uncovered checker.
template <bool Repetition>
int SafeOnChild(const TChessboard& b, TMove move)
{
    TChessboard local;
    TChessboard* child = b.MakeChildCopy(local);
    if (!child->MakeWhiteMove<0, false, false>(move)) return -1;
    const unsigned char checker = child->m_chBlackKingChecker;
    if (checker == NO_SQUARE) return -1;
    if constexpr (Repetition)
        if (child->CheckPositionRepetition()) return -1;
    const int to = move.to;
    if (child->CouldBlackCapture<false, 0, false>((char)(to & 7), (char)(to >> 3))) return 0;
    if (checker == 64 || checker == to) return 1;
    return !child->CouldBlackCapture<false, 0, false>((char)(checker & 7), (char)(checker >> 3));
}

// The same judged by moves played in place on the node (the move is legal).
bool SafeOnNode(const TChessboard& b, const TMove& move)
{
    if (b.CouldBlackCaptureIfMove<false, 0, false>((char)move.to, move)) return false;
    if (!b.WouldWhiteMoveBeDiscoveredCheck((signed char)move.from, (signed char)move.to))
        return true;
    if (b.IsSquareAttackedByIfMove<TChessboard::INCL_PINNED>(b.BlackKingSquare(), move.to, move))
        return true;
    const char uncovered = b.WillWhiteMoveBeDiscoveredCheck<true>(move);
    return !b.CouldBlackCaptureIfMove<false, 0, false>(uncovered, move);
}

}  // namespace

template <bool OnNode, bool AllPieces, bool Prepared, char Mode, bool Reserved1,
          bool Repetition, bool Reserved2>
unsigned char TChessboard::CanWhiteSafelyCheck(unsigned char square, TMove* out) const
{
    static_assert(!Reserved1 && !Reserved2, "the fifth and seventh switches are off in every form");
    static_assert(!(OnNode && Repetition), "the repetition test needs the child node");
    static_assert(!Prepared || (AllPieces && !OnNode),
                  "the prepared list is read for all pieces and judged on children");
    // Black to move: White is asked after Black's null move. No pass is possible while
    //    Black is in check, and none with no ply left: the copy's count would wrap to 65535
    //    plies, and the checks judged on children would be made in that slot of the node
    //    stack, far past its end.
    if (!IsWhiteToMove()) {
        if (m_chBlackKingChecker != NO_SQUARE || m_nPliesLeft == 0) return 0;
        TChessboard local;
        TChessboard* copy = MakeChildCopy(local);
        PassTurn(*copy);
        return copy
            ->CanWhiteSafelyCheck<OnNode, AllPieces, Prepared, Mode, Reserved1, false, Reserved2>(
                square, out);
    }
    // The candidates: the prepared list of White's legal moves, read in place (so that the
    //    safe checks may be compacted into it), or the generated checks, legal ones only when
    //    they are judged on the node.
    TMove generated[kSideMoves];
    const TMove* moves = generated;
    int n = 0;
    if constexpr (Prepared) {
        moves = PreparedMoves(*this, n);
    } else {
        n = WhiteCheckingMoves<AllPieces>(*this, square, generated);
        if constexpr (OnNode) n = FilterOutIllegalWhiteMoves(generated, (unsigned char)n);
    }
    // Each candidate: a king step counts only when it uncovers a check; from the prepared
    //    list another move only when it uncovers one or its piece checks from the target.
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const TMove m = moves[i];
        if (IsKingStep(*this, m)) {
            if (!WillWhiteMoveBeDiscoveredCheck<false>(m)) continue;
        } else if (Prepared && m.from != WhiteKingSquare() && !MayCheck(*this, m)) {
            continue;
        }
        bool safe;
        if constexpr (OnNode)
            safe = SafeOnNode(*this, m);
        else
            safe = SafeOnChild<Repetition>(*this, m) > 0;
        if (!safe) continue;
        if constexpr (Mode == 1) return 1;
        if constexpr (Mode == -1) out[count] = m;
        ++count;
    }
    return (unsigned char)(Mode == 1 ? 0 : count);
}

unsigned char TChessboard::FindMovesThatCheckSafely(TMove* out) const
{
    constexpr int kRoom = 66;
    TMove moves[kSideMoves];
    const int n = WhiteCheckingMoves<true>(*this, 0, moves);
    int count = 0;
    // The checks Black cannot take back, until the room is full.
    AnyWhiteMovePicked(*this, moves, n, [&](TChessboard& child, int i) {
        const int to = moves[i].to;
        if (!child.CouldBlackCapture<false, 0, false>((char)(to & 7), (char)(to >> 3)))
            out[count++] = moves[i];
        return count == kRoom;
    });
    return (unsigned char)count;
}

TMove TChessboard::GetSafeCheckBy(char square) const
{
    const unsigned char s = (unsigned char)square;
    TMove moves[kSideMoves];
    if (s < 64 && (m_arBoard[s] & BLACK)) {
        const int n = (int)(FindMovesThatCheck4Black<true>(moves, s) - moves);
        const int legal = FilterOutIllegalBlackMoves<false>(moves, (unsigned char)n);
        for (int i = 0; i < legal; ++i)
            if (!CouldWhiteCaptureIfMove((char)moves[i].to, moves[i])) return moves[i];
    } else if (s < 64 && (m_arBoard[s] & WHITE)) {
        const int n = (int)(FindMovesThatCheck<true>(moves, s) - moves);
        const int legal = FilterOutIllegalWhiteMoves(moves, (unsigned char)n);
        for (int i = 0; i < legal; ++i)
            if (!CouldBlackCaptureIfMove<false, 0, false>((char)moves[i].to, moves[i]))
                return moves[i];
    }
    return TMove{0, 0, 0, 0};
}

namespace {

// The check of a line piece on s uncovered by the one white piece between it and the black
// king stepping off the line.
bool UncoveredCheckBy(const TChessboard& b, int s)
{
    const unsigned char* board = b.m_arBoard;
    const int k = b.BlackKingSquare();
    const unsigned char p = board[s];
    const bool straight = (s & 7) == (k & 7) || (s >> 3) == (k >> 3);
    const bool diagonal = !straight && std::abs((s & 7) - (k & 7)) == std::abs((s >> 3) - (k >> 3));
    if (!((straight && (p & PT_ROOK)) || (diagonal && (p & PT_BISHOP))) ||
        (p & PT_MASK) == PT_KNIGHT || KingDistance(s, k) <= 1)
        return false;
    const int step = Sgn((s & 7) - (k & 7)) + 8 * Sgn((s >> 3) - (k >> 3));
    int between = -1;
    for (int x = k + step; x != s; x += step) {
        if (!board[x]) continue;
        if (between >= 0) return false;
        between = x;
    }
    if (between < 0 || !(board[between] & WHITE) || !b.CanWhitePieceMove((char)between))
        return false;
    const int bf = between & 7, br = between >> 3;
    const int dx = Sgn((s & 7) - (k & 7)), dy = Sgn((s >> 3) - (k >> 3));
    switch (board[between]) {
    case WK: {
        TLiftedByte lifted(b, between);
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if ((df == 0 && dr == 0) || (df == dx && dr == dy) || (df == -dx && dr == -dy) ||
                    !OnBoard(bf + df, br + dr))
                    continue;
                if (!b.IsSquareAttackedByBlack<true>((char)(bf + df), (char)(br + dr))) return true;
            }
        return false;
    }
    case WP:
        if (bf != (k & 7)) return true;
        for (int df = -1; df <= 1; df += 2) {
            const int t = between + 8 + df;
            if (bf + df >= 0 && bf + df <= 7 && (board[t] & BLACK) && !WhitePinnedFor(b, between, t))
                return true;
        }
        return false;
    default:
        return true;
    }
}

}  // namespace

template <bool Reserved, bool Uncover, bool Safe>
unsigned char TChessboard::CanWhitePieceCheck(unsigned char square) const
{
    // Black to move: White is asked after Black's null move, none while Black is in check
    // nor with no ply left (the copy's count would wrap to 65535 plies, and its checks would be
    // tried on children in that slot of the node stack, far past its end).
    if (!IsWhiteToMove()) {
        if (m_chBlackKingChecker != NO_SQUARE || m_nPliesLeft == 0) return 0;
        TChessboard local;
        TChessboard* copy = MakeChildCopy(local);
        PassTurn(*copy);
        return copy->CanWhitePieceCheck<Reserved, Uncover, Safe>(square);
    }
    // Only a white piece is asked about: the uncovering test below reads the line of any rook,
    // bishop or queen, and would take a black one's line to its own king, blocked by a white
    // piece that can move, for a check White gives.
    if (square > 63 || !(m_arBoard[square] & WHITE)) return 0;
    // The piece's own checks, played on a child.
    TMove moves[kSideMoves];
    const int n = WhiteCheckingMoves<false>(*this, square, moves);
    if (AnyWhiteMovePicked(*this, moves, n, [&](TChessboard& child, int i) {
            if (child.m_chBlackKingChecker == NO_SQUARE) return false;
            const int to = moves[i].to;
            return !Safe ||
                   !child.CouldBlackCapture<false, 0, false>((char)(to & 7), (char)(to >> 3));
        }))
        return 1;
    // A check by the piece that the one white piece in front of it uncovers.
    return Uncover && UncoveredCheckBy(*this, square) ? 1 : 0;
}

template unsigned char TChessboard::CanWhitePieceCheck<true, false, false>(unsigned char) const;
template unsigned char TChessboard::CanWhitePieceCheck<true, false, true>(unsigned char) const;
template unsigned char TChessboard::CanWhitePieceCheck<true, true, false>(unsigned char) const;

#define TARNWICK_SAFE_CHECK(O, A, M, R)                                                     \
    template unsigned char TChessboard::CanWhiteSafelyCheck<O, A, false, (char)(M), false, R, \
                                                            false>(unsigned char, TMove*) const;
TARNWICK_SAFE_CHECK(false, false, 1, true)
TARNWICK_SAFE_CHECK(false, false, -1, true)
TARNWICK_SAFE_CHECK(false, false, 1, false)
TARNWICK_SAFE_CHECK(false, false, -1, false)
TARNWICK_SAFE_CHECK(false, false, 0, false)
TARNWICK_SAFE_CHECK(true, false, 1, false)
TARNWICK_SAFE_CHECK(false, true, 1, true)
TARNWICK_SAFE_CHECK(false, true, -1, true)
TARNWICK_SAFE_CHECK(false, true, 1, false)
TARNWICK_SAFE_CHECK(false, true, -1, false)
TARNWICK_SAFE_CHECK(false, true, 0, false)
TARNWICK_SAFE_CHECK(true, true, 1, false)
TARNWICK_SAFE_CHECK(true, true, 0, false)
#undef TARNWICK_SAFE_CHECK
template unsigned char TChessboard::CanWhiteSafelyCheck<false, true, true, (char)1, false, false,
                                                        false>(unsigned char, TMove*) const;
template unsigned char TChessboard::CanWhiteSafelyCheck<false, true, true, (char)-1, false, false,
                                                        false>(unsigned char, TMove*) const;

template <bool ReturnSquare>
signed char TChessboard::CanWhiteSafelyCheckWithCapture() const
{
    constexpr signed char none = ReturnSquare ? -1 : 0;
    // Black to move: White is asked after Black's null move, none while Black is in check nor
    // with no ply left, where no white move follows the pass (its count would wrap to 65535).
    const TChessboard* node = this;
    TChessboard local;
    if (!IsWhiteToMove()) {
        if (m_chBlackKingChecker != NO_SQUARE || m_nPliesLeft == 0) return none;
        TChessboard* copy = MakeChildCopy(local);
        PassTurn(*copy);
        node = copy;
    }
    // The black pieces by kind, each kind from a1 up, as many as the counts say. The pawns
    // are those of either kind: a pawn held by the no-advance mark is a pawn White may take,
    // and the pawn count, which leaves it out, is made up by the board's.
    const unsigned char kinds[5] = {BQ, BR, BB, BN, BP};
    const int counts[5] = {PC_BQ, PC_BR, PC_BB, PC_BN, PC_BP};
    for (int k = 0; k < 5; ++k) {
        const bool pawns = kinds[k] == BP;
        int left = node->m_arPieceCount[counts[k]] + (pawns ? node->HeldBlackPawnCount() : 0);
        for (int s = 0; s < 64 && left > 0; ++s) {
            if (pawns ? !IsBlackPawnCode(node->m_arBoard[s]) : node->m_arBoard[s] != kinds[k]) continue;
            --left;
            // A capture with check that keeps the capturing piece.
            if (node->CanWhiteCaptureSafely<true>((char)(s & 7), (char)(s >> 3)))
                return ReturnSquare ? (signed char)s : 1;
        }
    }
    return none;
}

template signed char TChessboard::CanWhiteSafelyCheckWithCapture<true>() const;
template signed char TChessboard::CanWhiteSafelyCheckWithCapture<false>() const;

template <bool Reserved1, bool Reserved2, bool Reserved3>
bool TChessboard::CanWhiteMinorFigureCheck() const
{
    // The uncovered line must be a rook's or a queen's.
    if (!m_arPieceCount[PC_WQ] && !m_arPieceCount[PC_WR]) return false;
    const unsigned char king = BlackKingSquare();
    // Each knight's, then each bishop's checking squares, tried for the line behind.
    for (const unsigned char code : {(unsigned char)WN, (unsigned char)WB}) {
        unsigned char figures[10];
        int count = 0;
        if (code == WB) {
            count = WhiteSquaresOf(*this, WB, figures);
        } else if (m_bWhiteFigureSquaresValid) {
            count = m_arPieceCount[PC_WN] < 2 ? m_arPieceCount[PC_WN] : 2;
            for (int i = 0; i < count; ++i) figures[i] = m_arWhiteFigureSquares[WFS_KNIGHT + i];
        } else {
            for (int s = 0; s < 64 && count < m_arPieceCount[PC_WN]; ++s)
                if (m_arBoard[s] == WN) figures[count++] = (unsigned char)s;
        }
        for (int i = 0; i < count; ++i) {
            unsigned char squares[8];
            const int n = code == WN
                              ? CanWhiteKnightAttack<true, false, true>((signed char)figures[i],
                                                                        (signed char)king, squares)
                              : CanWhiteBishopAttack<true, false, true>((signed char)figures[i],
                                                                        (signed char)king, squares);
            for (int j = 0; j < n; ++j) {
                const TMove move{figures[i], squares[j], 0, 0};
                if (WillMoveDiscoverAttackOnBKNeighborhood<true, true>(move)) return true;
            }
        }
    }
    return false;
}

template bool TChessboard::CanWhiteMinorFigureCheck<true, true, true>() const;
