// Self-uncovering tests used while moves are made and filtered, the discovered-check test of
// a black move, and the lists of pieces that can move onto a square.
#include "chess/board/core/chessboard.h"

#include <cstdlib>

#include "chess/board/attacks/attacker_candidates_impl.h"
#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/core/board_masks.h"

namespace {

// Whether the first piece beyond (f, r), walking away from (kf, kr), is a line piece of the
// enemy kind for that line; White selects the white pieces as the enemy.
template <bool EnemyWhite>
bool EnemyLinePieceBeyond(const unsigned char* board, int kf, int kr, int f, int r)
{
    const int df = Sgn(f - kf), dr = Sgn(r - kr);
    const int s = FirstOccupied(board, f, r, df, dr);
    if (s < 0) return false;
    const bool diagonal = df != 0 && dr != 0;
    if (EnemyWhite) return diagonal ? IsWhiteBishopLike(board[s]) : IsWhiteRookLike(board[s]);
    return diagonal ? IsBlackBishopLike(board[s]) : IsBlackRookLike(board[s]);
}

// The self-uncover test for the king on (kf, kr) through the emptied square (f, r); the
// enemy's queen, rook and bishop counts gate the walk.
template <bool EnemyWhite>
bool SelfUncover(const TChessboard& b, int kf, int kr, int f, int r)
{
    if (!AreAligned(kf, kr, f, r) || (kf == f && kr == r)) return false;
    const int c = EnemyWhite ? 0 : 1;
    const int queens = b.m_arPieceCount[TChessboard::PC_WQ + c];
    const bool diagonal = kf != f && kr != r;
    if (diagonal ? queens + b.m_arPieceCount[TChessboard::PC_WB + c] == 0
                 : queens + b.m_arPieceCount[TChessboard::PC_WR + c] == 0)
        return false;
    if (!IsPathClear(b.m_arBoard, kf, kr, f, r)) return false;
    return EnemyLinePieceBeyond<EnemyWhite>(b.m_arBoard, kf, kr, f, r);
}

// En-passant self-discovery of the side White (true) or Black: F the capturing pawn, C the
// captured pawn, both on the capture rank; K the own king.
template <bool White, bool WithPin>
bool EnPassantSelfDiscover(const TChessboard& b, const TMove& move)
{
    const int from = move.from, ff = from & 7, fr = from >> 3;
    const int cf = move.to & 7, cr = fr;  // the captured pawn: the target's file, the from rank
    const TPos& king = White ? b.m_posWhiteKing : b.m_posBlackKing;
    const int kf = king.x, kr = king.y;
    constexpr bool EnemyWhite = !White;
    // The capturing pawn pinned for its own move.
    if (WithPin && b.IsPinned((char)ff, (char)fr, (char)(move.to & 7), (char)(move.to >> 3)))
        return true;
    // The captured pawn's square on a diagonal through the king: that line decides.
    if (IsDiagonal(kf, kr, cf, cr)) {
        if (!IsPathClear(b.m_arBoard, kf, kr, cf, cr)) return false;
        return EnemyLinePieceBeyond<EnemyWhite>(b.m_arBoard, kf, kr, cf, cr);
    }
    // The king on the capture rank: both pawns leave it.
    if (kr == cr) {
        unsigned char* board = const_cast<unsigned char*>(b.m_arBoard);
        const unsigned char pawn = board[from];
        board[from] = 0;
        const bool open = IsPathClear(board, kf, kr, cf, cr) &&
                          EnemyLinePieceBeyond<EnemyWhite>(board, kf, kr, cf, cr);
        board[from] = pawn;
        return open;
    }
    return false;
}

// Pin test of a candidate of the side White (true) for its move onto (tf, tr).
template <bool White>
bool IsCandidatePinned(const TChessboard& b, int f, int r, int tf, int tr)
{
    return White ? b.IsPinned((char)f, (char)r, (char)tf, (char)tr)
                 : b.IsBlackPinned((char)f, (char)r, (char)tf, (char)tr);
}

// Collects the candidates of WhoIsSquareApproachableBy_*: the pin test on each, the early
// stop for one-is-enough, and the entry written.
template <bool White, bool SkipPinned, bool OneIsEnough>
struct TApproachList {
    const TChessboard& b;
    int tf, tr;
    TPos* out;
    unsigned char n = 0;

    // Adds the piece on (f, r); true when the caller may stop.
    bool Add(int f, int r)
    {
        if (SkipPinned && IsCandidatePinned<White>(b, f, r, tf, tr)) return false;
        return AddTested(f, r);
    }
    // Adds the piece on (f, r), which a finder has already tested for its pin.
    bool AddTested(int f, int r)
    {
        out[n++] = TPos{(signed char)f, (signed char)r};
        return OneIsEnough;
    }
};

// Black's line pieces for the lists that leave pinned pieces out: the four diagonal finders,
// each of which tests the bishop or queen it meets for its pin, then the first piece on each
// file and rank ray (down, up, left, right) with the pin test of the list.
template <bool OneIsEnough>
void BlackLinePiecesUnpinned(const TChessboard& b, int t, TApproachList<false, true, OneIsEnough>& list)
{
    const unsigned char* cnt = b.m_arPieceCount;
    if (cnt[TChessboard::PC_BQ] + cnt[TChessboard::PC_BB]) {
        const unsigned char found[4] = {
            b.PieceFoundInDirection<1, 1, BLACK | PT_BISHOP, true, true, true>((unsigned char)t),
            b.PieceFoundInDirection<1, -1, BLACK | PT_BISHOP, true, true, true>((unsigned char)t),
            b.PieceFoundInDirection<-1, 1, BLACK | PT_BISHOP, true, true, true>((unsigned char)t),
            b.PieceFoundInDirection<-1, -1, BLACK | PT_BISHOP, true, true, true>((unsigned char)t)};
        for (const unsigned char s : found)
            if (s != NO_SQUARE && list.AddTested(s & 7, s >> 3)) return;
    }
    if (cnt[TChessboard::PC_BQ] + cnt[TChessboard::PC_BR]) {
        static constexpr int kStraight[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
        for (const auto& d : kStraight) {
            const int s = FirstOccupied(b.m_arBoard, t & 7, t >> 3, d[0], d[1]);
            if (s >= 0 && IsBlackRookLike(b.m_arBoard[s]) && list.Add(s & 7, s >> 3)) return;
        }
    }
}

// Walks from the target towards the figure on sq along its line; true when it reaches it.
inline bool ReachesAlongLine(const unsigned char* board, int tf, int tr, int sq, bool rookMoves,
                             bool bishopMoves)
{
    const int f = sq & 7, r = sq >> 3;
    if (f == tf && r == tr) return false;
    const bool line = f == tf || r == tr;
    const bool diagonal = IsDiagonal(f, r, tf, tr);
    if (!(line && rookMoves) && !(diagonal && bishopMoves)) return false;
    return IsPathClear(board, tf, tr, f, r);
}

template <bool White, bool SkipPinned, bool OneIsEnough, bool InclPawns>
unsigned char Approach(const TChessboard& b, int tf, int tr, TPos* out)
{
    const unsigned char* board = b.m_arBoard;
    const int c = White ? 0 : 1;
    TApproachList<White, SkipPinned, OneIsEnough> list{b, tf, tr, out};

    // A pawn push or double step onto the square. Only a plain black pawn pushes: a pawn held
    // by the no-advance mark never steps straight on (the move maker refuses it), so the
    // plain pawn's code alone gives every black pawn that can come.
    if (InclPawns) {
        const unsigned char pawn = White ? WP : BP;
        const int dir = White ? -1 : 1;
        const int behind = tr + dir;
        if ((White ? tr >= 2 : tr <= 5) && board[Sq(tf, behind)] == pawn) {
            if (list.Add(tf, behind)) return list.n;
        } else if (tr == (White ? 3 : 4) && board[Sq(tf, behind)] == 0 &&
                   board[Sq(tf, behind + dir)] == pawn) {
            if (list.Add(tf, behind + dir)) return list.n;
        }
    }

    const bool useList = White && b.m_bWhiteFigureSquaresValid;
    // Knights.
    if (b.m_arPieceCount[TChessboard::PC_WN + c]) {
        if (useList) {
            for (int i = 0; i < b.m_arPieceCount[TChessboard::PC_WN] && i < 2; ++i) {
                const int sq = b.m_arWhiteFigureSquares[TChessboard::WFS_KNIGHT + i];
                const int df = std::abs((sq & 7) - tf), dr = std::abs((sq >> 3) - tr);
                if (df * dr == 2 && list.Add(sq & 7, sq >> 3)) return list.n;
            }
        } else if (!White && SkipPinned && OneIsEnough) {
            // The first black knight on the target's jumps that no pin holds.
            const unsigned char s = b.GetFirstKnightAttackingSquare<BN, true>((unsigned char)Sq(tf, tr));
            if (s != NO_SQUARE && list.AddTested(s & 7, s >> 3)) return list.n;
        } else {
            // The knights on the target's jumps, in ascending order as the jumps are listed.
            const unsigned char knight = White ? WN : BN;
            for (uint64_t on = SquaresWithCode(board, 0xFF, knight) & kKnightJumps.squares[Sq(tf, tr)]; on;) {
                const int sq = PopLowestSquare(on);
                if (list.Add(sq & 7, sq >> 3)) return list.n;
            }
        }
    }

    // Line pieces.
    if (useList) {
        const unsigned char* slots = b.m_arWhiteFigureSquares;
        if (b.m_arPieceCount[TChessboard::PC_WQ] &&
            ReachesAlongLine(board, tf, tr, slots[TChessboard::WFS_QUEEN], true, true) &&
            list.Add(slots[TChessboard::WFS_QUEEN] & 7, slots[TChessboard::WFS_QUEEN] >> 3))
            return list.n;
        for (int i = 0; i < b.m_arPieceCount[TChessboard::PC_WR] && i < 2; ++i) {
            const int sq = slots[TChessboard::WFS_ROOK + i];
            if (ReachesAlongLine(board, tf, tr, sq, true, false) && list.Add(sq & 7, sq >> 3))
                return list.n;
        }
        for (int i = 0; i < b.m_arPieceCount[TChessboard::PC_WB] && i < 2; ++i) {
            const int sq = slots[TChessboard::WFS_BISHOP + i];
            if (ReachesAlongLine(board, tf, tr, sq, false, true) && list.Add(sq & 7, sq >> 3))
                return list.n;
        }
        return list.n;
    }
    // The first piece on each ray from the target that moves along it.
    if constexpr (!White && SkipPinned) {
        BlackLinePiecesUnpinned(b, Sq(tf, tr), list);
    } else {
        VisitNearestLinePieces<White>(b, Sq(tf, tr), [&](int s) { return list.Add(s & 7, s >> 3); });
    }
    return list.n;
}

}  // namespace

bool TChessboard::IsWhiteSelfUncover(char file, char rank) const
{
    return SelfUncover<false>(*this, m_posWhiteKing.x, m_posWhiteKing.y, file, rank);
}

bool TChessboard::IsBlackSelfUncover(char file, char rank) const
{
    return SelfUncover<true>(*this, m_posBlackKing.x, m_posBlackKing.y, file, rank);
}

template <bool WithPin>
bool TChessboard::IsWhiteEnPassantSelfDiscover(const TMove& move) const
{
    return EnPassantSelfDiscover<true, WithPin>(*this, move);
}

template <bool WithPin>
bool TChessboard::IsBlackEnPassantSelfDiscover(const TMove& move) const
{
    return EnPassantSelfDiscover<false, WithPin>(*this, move);
}

template bool TChessboard::IsWhiteEnPassantSelfDiscover<false>(const TMove&) const;
template bool TChessboard::IsWhiteEnPassantSelfDiscover<true>(const TMove&) const;
template bool TChessboard::IsBlackEnPassantSelfDiscover<false>(const TMove&) const;
template bool TChessboard::IsBlackEnPassantSelfDiscover<true>(const TMove&) const;

bool TChessboard::WouldBlackMoveBeDiscoveredCheck(char from, char to) const
{
    const int ff = from & 7, fr = from >> 3, tf = to & 7, tr = to >> 3;
    // An en-passant capture also takes the captured pawn off the lines.
    if ((m_arBoard[(unsigned char)from] & 0xDF) == BP && ff != tf &&
        m_arBoard[(unsigned char)to] == 0)
        return DoesBlackEnPassantMakeCheck<true>(
            TMove{(unsigned char)from, (unsigned char)to, 0, 0});
    if (m_arPieceCount[PC_BQ] + m_arPieceCount[PC_BR] + m_arPieceCount[PC_BB] == 0) return false;
    const int kf = m_posWhiteKing.x, kr = m_posWhiteKing.y;
    if (!AreAligned(kf, kr, ff, fr) || (kf == ff && kr == fr)) return false;
    if (!IsPathClear(m_arBoard, kf, kr, ff, fr)) return false;
    // The piece stays on the line when it moves along the direction from the king.
    if (AreAligned(ff, fr, tf, tr) && !(ff == tf && fr == tr)) {
        const int mdf = Sgn(tf - ff), mdr = Sgn(tr - fr);
        const int kdf = Sgn(kf - ff), kdr = Sgn(kr - fr);
        if ((mdf == kdf && mdr == kdr) || (mdf == -kdf && mdr == -kdr)) return false;
    }
    return EnemyLinePieceBeyond<false>(m_arBoard, kf, kr, ff, fr);
}

template <bool SkipPinned, bool OneIsEnough, bool InclPawns>
unsigned char TChessboard::WhoIsSquareApproachableBy_White(char file, char rank, TPos* out) const
{
    return Approach<true, SkipPinned, OneIsEnough, InclPawns>(*this, file, rank, out);
}

template <bool SkipPinned, bool OneIsEnough, bool InclPawns>
unsigned char TChessboard::WhoIsSquareApproachableBy_Black(char file, char rank, TPos* out) const
{
    return Approach<false, SkipPinned, OneIsEnough, InclPawns>(*this, file, rank, out);
}

template unsigned char TChessboard::WhoIsSquareApproachableBy_White<false, false, true>(
    char, char, TPos*) const;
template unsigned char TChessboard::WhoIsSquareApproachableBy_White<true, true, true>(char, char,
                                                                                      TPos*) const;
template unsigned char TChessboard::WhoIsSquareApproachableBy_White<false, true, false>(
    char, char, TPos*) const;
template unsigned char TChessboard::WhoIsSquareApproachableBy_White<true, false, true>(char, char,
                                                                                       TPos*) const;
template unsigned char TChessboard::WhoIsSquareApproachableBy_Black<true, true, true>(char, char,
                                                                                      TPos*) const;
template unsigned char TChessboard::WhoIsSquareApproachableBy_Black<false, false, true>(
    char, char, TPos*) const;
template unsigned char TChessboard::WhoIsSquareApproachableBy_Black<true, false, true>(char, char,
                                                                                       TPos*) const;
