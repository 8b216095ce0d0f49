// Legality without making moves: filters that compact a pseudo-legal list to the legal moves,
// single-move verdicts for a side not in check, and geometry checks for moves that come from
// outside the generators.
#include "chess/board/core/chessboard.h"

#include <cstdint>
#include <cstdlib>

#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/core/board_masks.h"
#include "chess/search/threads/thread_info.h"

namespace {

template <bool White>
bool AttackedByEnemy(const TChessboard& b, int sq)
{
    return White ? b.IsSquareAttackedByBlack<true>((char)(sq & 7), (char)(sq >> 3))
                 : b.IsSquareAttackedByWhite<true>((char)(sq & 7), (char)(sq >> 3));
}

template <bool White>
bool PinnedFor(const TChessboard& b, int from, int to)
{
    return White ? b.IsPinned((char)(from & 7), (char)(from >> 3), (char)(to & 7), (char)(to >> 3))
                 : b.IsBlackPinned((char)(from & 7), (char)(from >> 3), (char)(to & 7),
                                   (char)(to >> 3));
}

template <bool White>
bool EnPassantUncovers(const TChessboard& b, const TMove& move)
{
    return White ? b.IsWhiteEnPassantSelfDiscover<false>(move)
                 : b.IsBlackEnPassantSelfDiscover<false>(move);
}

// Whether the move is an en-passant capture of the side's pawn: a pawn changing file onto a
// square that holds no enemy piece.
template <bool White>
bool IsEnPassantMove(const TChessboard& b, const TMove& move)
{
    const unsigned char p = b.m_arBoard[move.from];
    const bool pawn = White ? p == WP : (p & 0xDF) == BP;
    return pawn && (move.from & 7) != (move.to & 7) &&
           !(b.m_arBoard[move.to] & (White ? BLACK : WHITE));
}

// What a filter asks about the king's neighbourhood, each asked at most once: the enemy's
// attacks on a square (a king step and a castling move over the same square share the
// answer) and the castling right of the king's square (both castling moves need it). The
// first square is asked on its own; at the second one among the king's steps and the squares
// two files beside it, the attacks on all of those not yet asked are found together.
template <bool White>
class TKingFacts {
public:
    TKingFacts(const TChessboard& b, int ks) : m_b(b), m_king(ks) {}
    bool Attacked(int sq)
    {
        const uint64_t bit = 1ull << sq;
        if (!(m_asked & bit)) {
            const uint64_t rest = m_asked ? Near() & ~m_asked : 0;
            if (rest & bit) {
                m_asked |= rest;
                m_attacked |=
                    White ? m_b.SquaresAttackedByBlack(rest) : m_b.SquaresAttackedByWhite(rest);
            } else {
                m_asked |= bit;
                if (AttackedByEnemy<White>(m_b, sq)) m_attacked |= bit;
            }
        }
        return (m_attacked & bit) != 0;
    }
    bool KeptRight(unsigned char sq)
    {
        if (sq != m_rightSquare) {
            m_rightSquare = sq;
            m_right = m_b.HasKeptCastlingRight(sq);
        }
        return m_right;
    }

private:
    uint64_t Near() const
    {
        uint64_t near = kKingStepMasks.squares[m_king];
        if ((m_king & 7) >= 2) near |= 1ull << (m_king - 2);
        if ((m_king & 7) <= 5) near |= 1ull << (m_king + 2);
        return near;
    }

    const TChessboard& m_b;
    const int m_king;
    uint64_t m_asked = 0, m_attacked = 0;
    int m_rightSquare = -1;
    bool m_right = false;
};

// Whether the king of the side may castle with the move (king two files along its rank): the
// target and the square passed are not attacked (target first) and king and rook have kept
// their rights.
template <bool White>
bool CastlingStaysLegal(const TChessboard& b, const TMove& move, TKingFacts<White>& king)
{
    const int from = move.from, to = move.to;
    const int step = to > from ? 1 : -1;
    if (king.Attacked(to) || king.Attacked(from + step)) return false;
    const unsigned char corner = (unsigned char)((from & ~7) + (step > 0 ? 7 : 0));
    return king.KeptRight((unsigned char)from) && b.HasKeptCastlingRight(corner);
}

// The pieces of the side White (true) or Black that stand pinned against their king: the
// first piece on a ray from the king, with an enemy line piece of the ray's kind the next
// piece beyond it.
// Black's pinned pieces from the white figure list: only a listed line piece that shares a
// line of its kind with the black king can pin, and the walk goes along that line alone.
uint64_t BlackPiecesPinnedByListedFigures(const TChessboard& b)
{
    const unsigned char* board = b.m_arBoard;
    const unsigned char* slots = b.m_arWhiteFigureSquares;
    const unsigned char* c = b.m_arPieceCount;
    const int ks = b.BlackKingSquare();
    uint64_t pinned = 0;
    auto pinnedBy = [&](int pinner, unsigned char kinds) {
        if (!(LineKind(ks, pinner) & kinds)) return;
        const int step = LineStep(ks, pinner);
        int x = ks + step;
        while (x != pinner && !board[x]) x += step;
        if (x == pinner || !(board[x] & BLACK)) return;
        int y = x + step;
        while (y != pinner && !board[y]) y += step;
        if (y == pinner) pinned |= 1ull << x;
    };
    if (c[TChessboard::PC_WQ]) pinnedBy(slots[TChessboard::WFS_QUEEN], LK_STRAIGHT | LK_DIAGONAL);
    for (int i = 0, n = c[TChessboard::PC_WR] < 2 ? c[TChessboard::PC_WR] : 2; i < n; ++i)
        pinnedBy(slots[TChessboard::WFS_ROOK + i], LK_STRAIGHT);
    for (int i = 0, n = c[TChessboard::PC_WB] < 2 ? c[TChessboard::PC_WB] : 2; i < n; ++i)
        pinnedBy(slots[TChessboard::WFS_BISHOP + i], LK_DIAGONAL);
    return pinned;
}

template <bool White>
uint64_t PinnedPieces(const TChessboard& b)
{
    if constexpr (!White)
        if (b.m_bWhiteFigureSquaresValid) return BlackPiecesPinnedByListedFigures(b);
    constexpr int enemy = White ? 1 : 0;
    const unsigned char* board = b.m_arBoard;
    const unsigned char* c = b.m_arPieceCount;
    const int ks = (White ? b.m_posWhiteKing : b.m_posBlackKing).ToSquare();
    const bool straight = c[TChessboard::PC_WQ + enemy] + c[TChessboard::PC_WR + enemy] != 0;
    const bool diagonal = c[TChessboard::PC_WQ + enemy] + c[TChessboard::PC_WB + enemy] != 0;
    if (!straight && !diagonal) return 0;
    // The nearest piece on each ray from the king and the one beyond it, found on the
    // occupancy mask: rays 0-3 are the diagonal ones, 4-7 the straight ones.
    const uint64_t occupied = SquaresWithAnyBit(board, 0xFF);
    uint64_t pinned = 0;
    for (int d = diagonal ? 0 : 4, last = straight ? 8 : 4; d < last; ++d) {
        const bool diagonalRay = d < 4;
        const int first = FirstOnRay(occupied, ks, d);
        if (first < 0 || !(board[first] & (White ? WHITE : BLACK))) continue;
        const int beyond = FirstOnRay(occupied, first, d);
        if (beyond < 0) continue;
        const unsigned char p = board[beyond];
        const bool pins = White ? (diagonalRay ? IsBlackBishopLike(p) : IsBlackRookLike(p))
                                : (diagonalRay ? IsWhiteBishopLike(p) : IsWhiteRookLike(p));
        if (pins) pinned |= 1ull << first;
    }
    return pinned;
}

// The legality filter of the side White (true) or Black.
template <bool White>
unsigned char Filter(const TChessboard& b, TMove* moves, unsigned char count)
{
    const TPos& king = White ? b.m_posWhiteKing : b.m_posBlackKing;
    const int ks = king.ToSquare();
    const int c = White ? b.m_chWhiteKingChecker : b.m_chBlackKingChecker;
    // The legal moves are compacted in place: the n-th kept move is never behind the one read.
    TMove* kept = moves;
    unsigned char n = 0;

    if (c != NO_SQUARE) {
        unsigned char* board = const_cast<unsigned char*>(b.m_arBoard);
        for (int i = 0; i < count; ++i) {
            const TMove& m = moves[i];
            // King moves: the target safe with the king lifted.
            if (m.from == ks) {
                const unsigned char code = board[ks];
                board[ks] = 0;
                const int tf = m.to & 7, tr = m.to >> 3;
                const bool attacked =
                    White ? b.IsSquareAttackedByBlack<true>((char)tf, (char)tr)
                          : b.IsSquareAttackedByWhite_DontUsePositions<true>((char)tf, (char)tr);
                board[ks] = code;
                if (!attacked) kept[n++] = m;
                continue;
            }
            // Only the king answers a double check; 3. pinned pieces stay put.
            if (c == 64 || PinnedFor<White>(b, m.from, m.to)) continue;
            // Capture of the checker or a move onto the line between it and the king.
            if (m.to == c ||
                TChessboard::IsSquareBetween(m.to, (unsigned char)c, (unsigned char)ks)) {
                kept[n++] = m;
                continue;
            }
            // En passant of the checking pawn.
            const bool justStepped = White ? (c >> 3) == 4 && m.to == c + 8 &&
                                                 b.HasBlackPawnJustDoubleStepped((unsigned char)c)
                                           : (c >> 3) == 3 && m.to + 8 == c &&
                                                 b.HasWhitePawnJustDoubleStepped((unsigned char)c);
            if (justStepped && IsEnPassantMove<White>(b, m) && b.m_arBoard[m.to] == 0 &&
                !EnPassantUncovers<White>(b, m))
                kept[n++] = m;
        }
    } else {
        const bool sqmRule = White && (b.m_nSpecialHeuristics & TChessboard::SH_SINGLEQUEENMATE) && b.m_pStack &&
                             b.m_pStack->m_threadInfo.m_setSQMFixedPieces.m_nCount;
        // The pins are found once for the node; a pinned piece may move only along its pin,
        // away from or towards the king on the same ray.
        const uint64_t pinned = PinnedPieces<White>(b);
        auto leavesPin = [&](const TMove& m) {
            return ((pinned >> m.from) & 1) && LineStep(ks, m.to) != LineStep(ks, m.from);
        };
        // Only the moves of the king, of a pinned piece and of a pawn (en passant) can be
        // refused; the moves of the other pieces are kept without a look.
        const uint64_t pawns =
            White ? SquaresWithCode(b.m_arBoard, 0xFF, WP) : SquaresWithCode(b.m_arBoard, 0xDF, BP);
        const uint64_t looked = pinned | pawns | 1ull << ks;
        TKingFacts<White> kingFacts(b, ks);
        TMove* out = moves;
        for (const TMove* in = moves, *end = moves + count; in != end; ++in) {
            const TMove& m = *in;
            if (!((looked >> m.from) & 1)) {
                *out++ = m;
                continue;
            }
            if (m.from == ks) {
                const int fileChange = std::abs((m.to & 7) - (m.from & 7));
                if (fileChange <= 1) {
                    // A king step onto a square the enemy does not attack.
                    if (kingFacts.Attacked(m.to)) continue;
                    if (sqmRule && b.m_pStack->m_threadInfo.m_setSQMFixedPieces.Contains(
                                       (unsigned char)ks))
                        continue;
                } else if (!CastlingStaysLegal<White>(b, m, kingFacts)) {
                    // Castling.
                    continue;
                }
                *out++ = m;
                continue;
            }
            if (leavesPin(m)) continue;
            // En passant also must not open a line through the captured pawn or the rank.
            if (IsEnPassantMove<White>(b, m) && EnPassantUncovers<White>(b, m)) continue;
            // Any other move that no pin forbids.
            *out++ = m;
        }
        n = (unsigned char)(out - moves);
    }
    return n;
}

}  // namespace

unsigned char TChessboard::FilterOutIllegalWhiteMoves(TMove* moves, unsigned char count) const
{
    return Filter<true>(*this, moves, count);
}

template <bool Reserved>
unsigned char TChessboard::FilterOutIllegalBlackMoves(TMove* moves, unsigned char count) const
{
    return Filter<false>(*this, moves, count);
}

template unsigned char TChessboard::FilterOutIllegalBlackMoves<false>(TMove*, unsigned char) const;
template unsigned char TChessboard::FilterOutIllegalBlackMoves<true>(TMove*, unsigned char) const;

bool TChessboard::IsBlackMoveValidWhenNotChecked(TMove& move) const
{
    const int df = std::abs((move.to & 7) - (move.from & 7));
    const int dr = std::abs((move.to >> 3) - (move.from >> 3));
    const bool king = move.from == BlackKingSquare();
    // A king step onto a square White does not attack.
    if (king && df <= 1 && dr <= 1) return !AttackedByEnemy<false>(*this, move.to);
    // Castling and en passant are made on the child to find out.
    if (king || IsEnPassantMove<false>(*this, move)) {
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        return child->MakeBlackMove<0, false, false>(move, false) != 0;
    }
    // Any other move that no pin forbids.
    return !PinnedFor<false>(*this, move.from, move.to);
}

template <bool Reserved>
signed char TChessboard::VerifyIfWhiteMoveIsLegalWhenNotChecked(TMove& move) const
{
    static_assert(!Reserved);
    const int df = std::abs((move.to & 7) - (move.from & 7));
    const int dr = std::abs((move.to >> 3) - (move.from >> 3));
    const bool king = move.from == WhiteKingSquare();
    if (king && df <= 1 && dr <= 1) return AttackedByEnemy<true>(*this, move.to) ? 0 : 1;
    if (king || IsEnPassantMove<true>(*this, move)) return -1;
    return PinnedFor<true>(*this, move.from, move.to) ? 0 : 1;
}

template signed char TChessboard::VerifyIfWhiteMoveIsLegalWhenNotChecked<false>(TMove&) const;

bool TChessboard::IsMoveDirectionProper(const TMove& move) const
{
    const int from = move.from, to = move.to;
    // The null move belongs to one-colour play.
    if (from == to) return (m_byFlags & 3) != 0;
    const unsigned char piece = m_arBoard[from];
    const int ff = from & 7, fr = from >> 3, tf = to & 7, tr = to >> 3;
    const int df = tf - ff, dr = tr - fr;
    const bool white = (piece & WHITE) != 0;
    switch (piece & PT_MASK) {
        case PT_KING: {
            if (std::abs(df) <= 1 && std::abs(dr) <= 1) return true;
            const int base = white ? 0 : 56;
            const unsigned char rook = white ? WR : BR;
            if (from != base + 4 || dr != 0) return false;
            if (to == base + 2)
                return m_arBoard[base] == rook && !m_arBoard[base + 1] && !m_arBoard[base + 2] &&
                       !m_arBoard[base + 3];
            if (to == base + 6)
                return m_arBoard[base + 7] == rook && !m_arBoard[base + 5] && !m_arBoard[base + 6];
            return false;
        }
        case PT_PAWN: {
            // A pawn held by the no-advance mark (0xA2) moves as a black pawn but never straight
            // on: its captures fit it, its pushes do not, for the move maker refuses them.
            if (fr == 0 || fr == 7 || std::abs(df) > 1) return false;
            const int forward = white ? 1 : -1;
            const int startRank = white ? 1 : 6;
            if (df == 0) {
                if (IsHeldBlackPawnCode(piece)) return false;
                if (dr == forward) return m_arBoard[to] == 0;
                return dr == 2 * forward && fr == startRank && m_arBoard[to] == 0 &&
                       m_arBoard[from + 8 * forward] == 0;
            }
            if (dr != forward) return false;
            if (m_arBoard[to]) return true;
            // En passant: the enemy pawn that has just made its double step stands beside the
            // mover on the target's file.
            if (!m_pParent || fr != (white ? 4 : 3)) return false;
            const int victim = Sq(tf, fr);
            const unsigned char enemyPawn = white ? BP : WP;
            return (m_arBoard[victim] & 0xDF) == enemyPawn && m_lastMove.to == victim &&
                   m_lastMove.from == victim + 16 * forward;
        }
        case PT_BISHOP:
            return IsDiagonal(ff, fr, tf, tr) && IsPathClear(m_arBoard, ff, fr, tf, tr);
        case PT_ROOK:
            return (df == 0 || dr == 0) && IsPathClear(m_arBoard, ff, fr, tf, tr);
        case PT_QUEEN:
            return AreAligned(ff, fr, tf, tr) && IsPathClear(m_arBoard, ff, fr, tf, tr);
        case PT_KNIGHT:
            return std::abs(df * dr) == 2;
        default:
            return false;
    }
}

bool TChessboard::WasWhiteMovePossible(const TChessboard* board, TMove& move) const
{
    const unsigned char* sq = board->m_arBoard;
    const int from = move.from, to = move.to;
    // A white piece moving onto a square without one.
    if ((sq[to] & WHITE) || !(sq[from] & WHITE)) return false;
    const int ff = from & 7, fr = from >> 3, tf = to & 7, tr = to >> 3;
    // A free path along a shared line.
    if (AreAligned(ff, fr, tf, tr) && !IsPathClear(sq, ff, fr, tf, tr)) return false;
    // The king onto a square Black does not attack; 4. other pieces free of pins.
    if (sq[from] == WK) return !board->IsSquareAttackedByBlack<true>((char)tf, (char)tr);
    return !board->IsPinned((char)ff, (char)fr, (char)tf, (char)tr);
}

bool TChessboard::WouldWhiteMoveBeValid(char from, char to)
{
    const unsigned char piece = m_arBoard[(unsigned char)from];
    if (m_arBoard[(unsigned char)to] & WHITE) return false;
    const int ff = from & 7, fr = from >> 3, tf = to & 7, tr = to >> 3;
    const bool line = (ff == tf) != (fr == tr);
    const bool diagonal = IsDiagonal(ff, fr, tf, tr);
    switch (piece) {
        case WB:
        case WR:
        case WQ: {
            const bool fits = piece == WB ? diagonal : piece == WR ? line : line || diagonal;
            return fits && IsPathClear(m_arBoard, ff, fr, tf, tr) &&
                   !IsPinned((char)ff, (char)fr, (char)tf, (char)tr);
        }
        case WN:
            return std::abs((tf - ff) * (tr - fr)) == 2 &&
                   !IsWhiteFigureAbsolutelyPinned<false>((char)ff, (char)fr);
        default:
            return false;
    }
}
