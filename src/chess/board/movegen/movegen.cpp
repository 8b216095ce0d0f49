// Per-piece move generators: the moves of one piece of a node, pseudo-legal, in the fixed
// orders the rest of the core relies on (rays, jumps and steps in a set order; promotions as
// queen, rook, bishop, knight).
#include "chess/board/core/chessboard.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/core/board_masks.h"

namespace {

inline void SetMove(TMove& move, int from, int to)
{
    move.from = (unsigned char)from;
    move.to = (unsigned char)to;
    move.promotion = 0;
}

// The rays of the line pieces from every square, nearest square first: rays 0-3 of the rook
// (up, down, right, left), 4-7 of the bishop (up right, up left, down right, down left).
struct TRayTables {
    unsigned char length[64][8];
    unsigned char squares[64][8][8];
};

constexpr int kRayFile[8] = {0, 0, 1, -1, 1, -1, 1, -1};
constexpr int kRayRank[8] = {1, -1, 0, 0, 1, 1, -1, -1};
constexpr int ROOK_RAYS = 0, BISHOP_RAYS = 4;

constexpr TRayTables MakeRayTables()
{
    TRayTables t{};
    for (int sq = 0; sq < 64; ++sq)
        for (int i = 0; i < 8; ++i) {
            int n = 0;
            for (int f = (sq & 7) + kRayFile[i], r = (sq >> 3) + kRayRank[i]; OnBoard(f, r);
                 f += kRayFile[i], r += kRayRank[i])
                t.squares[sq][i][n++] = (unsigned char)Sq(f, r);
            t.length[sq][i] = (unsigned char)n;
        }
    return t;
}

constexpr TRayTables kRays = MakeRayTables();

// The from and to squares of a move as two bytes, from first, as they stand in a move: the
// entries of the move tables below, written to a move with one store.
struct TMoveSquares {
    unsigned char from, to;
};

static_assert(offsetof(TMove, to) == offsetof(TMove, from) + 1);

inline void SetMoveSquares(TMove& move, const TMoveSquares& squares)
{
    std::memcpy(&move.from, &squares, sizeof squares);
    move.promotion = 0;
}

// The moves along each ray of a line piece, nearest square first, in the order of the ray
// tables; every ray ends with a move onto the piece's own square. That square holds the moving
// piece, so it stops the walk as an own piece does and no length is counted.
struct TRayMoveTables {
    TMoveSquares moves[64][8][8];
};

constexpr TRayMoveTables MakeRayMoveTables()
{
    TRayMoveTables t{};
    for (int sq = 0; sq < 64; ++sq)
        for (int i = 0; i < 8; ++i) {
            const int n = kRays.length[sq][i];
            for (int k = 0; k < n; ++k)
                t.moves[sq][i][k] = {(unsigned char)sq, kRays.squares[sq][i][k]};
            t.moves[sq][i][n] = {(unsigned char)sq, (unsigned char)sq};
        }
    return t;
}

constexpr TRayMoveTables kRayMoves = MakeRayMoveTables();

// The moves of a line piece of the colour White standing on sq along its rays firstRay ...
// endRay - 1 (0-4 for a rook, 4-8 for a bishop, 0-8 for a queen: the rook's rays, then the
// bishop's), nearest square first: each ray runs up to an own piece, its own square at the
// latest, or through the first enemy piece. With bCapturesOnly only that capture is written.
template <bool White, bool bCapturesOnly>
unsigned char RayMoves(const unsigned char* board, int sq, int firstRay, int endRay, TMove* moves)
{
    constexpr unsigned char own = White ? WHITE : BLACK;
    TMove* out = moves;
    for (int i = firstRay; i < endRay; ++i)
        for (const TMoveSquares* m = kRayMoves.moves[sq][i];; ++m) {
            const unsigned char p = board[m->to];
            if (p) {
                if (!(p & own)) SetMoveSquares(*out++, *m);
                break;
            }
            if (!bCapturesOnly) SetMoveSquares(*out++, *m);
        }
    return (unsigned char)(out - moves);
}

constexpr int kKingFile[8] = {0, -1, 1, 0, -1, 1, -1, 1};
constexpr int kKingRank[8] = {-1, -1, -1, 1, 1, 1, 0, 0};

// The squares a knight or king reaches from each square, in the order of its jump or step
// table above with the squares off the board left out.
struct TJumpTable {
    unsigned char count[64];
    unsigned char to[64][8];
};

constexpr TJumpTable MakeJumpTable(const int (&files)[8], const int (&ranks)[8])
{
    TJumpTable t{};
    for (int sq = 0; sq < 64; ++sq) {
        int n = 0;
        for (int i = 0; i < 8; ++i) {
            const int f = (sq & 7) + files[i], r = (sq >> 3) + ranks[i];
            if (OnBoard(f, r)) t.to[sq][n++] = (unsigned char)Sq(f, r);
        }
        t.count[sq] = (unsigned char)n;
    }
    return t;
}

constexpr TJumpTable kKnightJumpList = MakeJumpTable(kKnightFile, kKnightRank);
constexpr TJumpTable kKingSteps = MakeJumpTable(kKingFile, kKingRank);

// A jump table's targets as move bytes from their square, in the same order.
struct TJumpMoveTable {
    unsigned char count[64];
    TMoveSquares moves[64][8];
};

constexpr TJumpMoveTable MakeJumpMoveTable(const TJumpTable& jumps)
{
    TJumpMoveTable t{};
    for (int sq = 0; sq < 64; ++sq) {
        t.count[sq] = jumps.count[sq];
        for (int i = 0; i < jumps.count[sq]; ++i)
            t.moves[sq][i] = {(unsigned char)sq, jumps.to[sq][i]};
    }
    return t;
}

constexpr TJumpMoveTable kKnightJumpMoves = MakeJumpMoveTable(kKnightJumpList);
constexpr TJumpMoveTable kKingStepMoves = MakeJumpMoveTable(kKingSteps);

// The moves of a piece of the colour White from sq by the table's jumps onto squares without
// an own piece, or with bCapturesOnly onto the squares of enemy pieces.
template <bool White, bool bCapturesOnly>
inline unsigned char JumpMoves(const unsigned char* board, const TJumpMoveTable& table, int sq,
                               TMove* moves)
{
    constexpr unsigned char own = White ? WHITE : BLACK, enemy = White ? BLACK : WHITE;
    TMove* out = moves;
    for (const TMoveSquares *m = table.moves[sq], *end = m + table.count[sq]; m != end; ++m) {
        const unsigned char p = board[m->to];
        if (bCapturesOnly ? !(p & enemy) : (p & own) != 0) continue;
        SetMoveSquares(*out++, *m);
    }
    return (unsigned char)(out - moves);
}

// Knight jumps of the colour White from sq onto squares not holding an own piece, or with
// bCapturesOnly onto enemy pieces. Out of line, so that the per-square switch hands every piece
// on to its generator without saving registers.
template <bool White, bool bCapturesOnly>
[[gnu::noinline]] unsigned char KnightMoves(const unsigned char* board, int sq, TMove* moves)
{
    return JumpMoves<White, bCapturesOnly>(board, kKnightJumpMoves, sq, moves);
}

// Whether a target can uncover a check on the king (kf, kr) for a king or pawn leaving its
// square (f, r): off the king's file and rank when the mover shares one of them, else off
// the diagonals through the king.
inline bool KeepsForCheck(int f, int r, int kf, int kr, int tf, int tr)
{
    if (f == kf || r == kr) return tf != kf && tr != kr;
    return std::abs(tf - kf) != std::abs(tr - kr);
}

// Castling moves of the colour White for its king on its start square: the squares between
// king and rook empty, both rights kept, no check, and the king's passage not attacked.
template <bool White>
unsigned char CastlingMoves(const TChessboard& b, TMove* moves)
{
    constexpr int base = White ? 0 : 56;
    constexpr unsigned char king = White ? WK : BK, rook = White ? WR : BR;
    const unsigned char* board = b.m_arBoard;
    const unsigned char checker = White ? b.m_chWhiteKingChecker : b.m_chBlackKingChecker;
    if (board[base + 4] != king || checker != NO_SQUARE) return 0;
    // The king's right, which walks the line of play, is asked once and only when a side's
    // board squares allow castling.
    signed char kingRight = -1;
    auto kingKeptRight = [&] {
        if (kingRight < 0) kingRight = b.HasKeptCastlingRight(base + 4) ? 1 : 0;
        return kingRight == 1;
    };
    // Kingside: f and g empty, the rook on h; rights of rook and king. Queenside: b, c and d
    // empty, the rook on a.
    const bool kingside = board[base + 5] == 0 && board[base + 6] == 0 && board[base + 7] == rook &&
                          b.HasKeptCastlingRight(base + 7) && kingKeptRight();
    const bool queenside = board[base + 3] == 0 && board[base + 2] == 0 && board[base + 1] == 0 &&
                           board[base] == rook && b.HasKeptCastlingRight(base) && kingKeptRight();
    if (!kingside && !queenside) return 0;
    // The king's passage must not be attacked: f and g, or d and c (b may be), asked together.
    constexpr uint64_t kKingsidePassage = 3ull << (base + 5),
                       kQueensidePassage = 3ull << (base + 2);
    const uint64_t passage =
        (kingside ? kKingsidePassage : 0) | (queenside ? kQueensidePassage : 0);
    const uint64_t attacked =
        White ? b.SquaresAttackedByBlack(passage) : b.SquaresAttackedByWhite(passage);
    unsigned char n = 0;
    if (kingside && !(attacked & kKingsidePassage)) SetMove(moves[n++], base + 4, base + 6);
    if (queenside && !(attacked & kQueensidePassage)) SetMove(moves[n++], base + 4, base + 2);
    return n;
}

// The black king's steps from sq, then its castling moves.
unsigned char BlackKingStepsAndCastling(const TChessboard& b, int sq, TMove* moves)
{
    const unsigned char n = JumpMoves<false, false>(b.m_arBoard, kKingStepMoves, sq, moves);
    if (sq != 60) return n;
    return (unsigned char)(n + CastlingMoves<false>(b, moves + n));
}

// King steps and castling of the colour White.
template <bool White, bool bCapturesOnly, bool bForChecks>
unsigned char KingMoves(const TChessboard& b, int f, int r, TMove* moves)
{
    if constexpr (!White && !bCapturesOnly && !bForChecks)
        return BlackKingStepsAndCastling(b, Sq(f, r), moves);
    const unsigned char* board = b.m_arBoard;
    const unsigned char own = White ? WHITE : BLACK;
    const unsigned char enemy = White ? BLACK : WHITE;
    const TPos& enemyKing = White ? b.m_posBlackKing : b.m_posWhiteKing;
    const int sq = Sq(f, r);
    unsigned char n = 0;
    if constexpr (!bForChecks) {
        n = JumpMoves<White, bCapturesOnly>(board, kKingStepMoves, sq, moves);
    } else {
        for (int i = 0, count = kKingSteps.count[sq]; i < count; ++i) {
            const int t = kKingSteps.to[sq][i];
            const unsigned char p = board[t];
            if (bCapturesOnly ? !(p & enemy) : (p & own) != 0) continue;
            if (!KeepsForCheck(f, r, enemyKing.x, enemyKing.y, t & 7, t >> 3)) continue;
            SetMove(moves[n++], sq, t);
        }
    }
    if (bCapturesOnly) return n;

    constexpr int home = White ? 4 : 60;
    if (sq != home) return n;
    if (bForChecks) {
        // Castling can only check along the first rank, with the enemy king on it and
        // nothing between that king and the castling king.
        const int rank = White ? 0 : 7;
        if (enemyKing.y != rank || !IsPathClear(board, enemyKing.x, rank, f, r)) return n;
    }
    n += CastlingMoves<White>(b, moves + n);
    return n;
}

// The four promotions of a pawn move, queen first.
inline unsigned char AddPromotions(TMove* moves, int from, int to)
{
    static constexpr unsigned char kTypes[4] = {PT_QUEEN, PT_ROOK, PT_BISHOP, PT_KNIGHT};
    for (int i = 0; i < 4; ++i) {
        moves[i].from = (unsigned char)from;
        moves[i].to = (unsigned char)to;
        moves[i].promotion = kTypes[i];
    }
    return 4;
}

// A pawn move onto `to`, or its four promotions when `to` is on the last rank.
inline unsigned char AddPawnMove(TMove* moves, int from, int to)
{
    if (to >= 56 || to < 8) return AddPromotions(moves, from, to);
    SetMove(*moves, from, to);
    return 1;
}

// The moves of a pawn of the colour White on (f, r) while its king is not in check, when every
// move counts (not only the checking ones): the push and the double push, then the capture
// and the en-passant capture towards the a-file, then those towards the h-file. EnPassantRank
// tells that the pawn stands where it may capture en passant; only then are the line's last
// moves asked.
template <bool White, bool bCapturesOnly, bool EnPassantRank>
unsigned char PawnSteps(const TChessboard& b, int f, int r, TMove* moves)
{
    constexpr int up = White ? 8 : -8;
    constexpr unsigned char enemy = White ? BLACK : WHITE;
    const unsigned char* board = b.m_arBoard;
    const int s = Sq(f, r);
    auto justStepped = [&b](int square) {
        return White ? b.HasBlackPawnJustDoubleStepped((unsigned char)square)
                     : b.HasWhitePawnJustDoubleStepped((unsigned char)square);
    };
    TMove* out = moves;
    // A black pawn with the no-advance bit only captures (the move maker refuses its pushes).
    if (!bCapturesOnly && board[s + up] == 0 && (White || board[s] == BP)) {
        out += AddPawnMove(out, s, s + up);
        if (r == (White ? 1 : 6) && board[s + 2 * up] == 0) SetMove(*out++, s, s + 2 * up);
    }
    if (f > 0) {
        if (board[s + up - 1] & enemy) out += AddPawnMove(out, s, s + up - 1);
        if (EnPassantRank && justStepped(s - 1)) SetMove(*out++, s, s + up - 1);
    }
    if (f < 7) {
        if (board[s + up + 1] & enemy) out += AddPawnMove(out, s, s + up + 1);
        if (EnPassantRank && justStepped(s + 1)) SetMove(*out++, s, s + up + 1);
    }
    return (unsigned char)(out - moves);
}

template <bool White, bool bCapturesOnly>
[[gnu::noinline]] unsigned char PawnStepsOnEnPassantRank(const TChessboard& b, int f, int r,
                                                         TMove* moves)
{
    return PawnSteps<White, bCapturesOnly, true>(b, f, r, moves);
}

// The pawn's moves with its king not in check; off the en-passant rank without a call.
template <bool White, bool bCapturesOnly>
unsigned char PawnMovesOutOfCheck(const TChessboard& b, int f, int r, TMove* moves)
{
    if (r == (White ? 4 : 3)) return PawnStepsOnEnPassantRank<White, bCapturesOnly>(b, f, r, moves);
    return PawnSteps<White, bCapturesOnly, false>(b, f, r, moves);
}

// The moves of a black pawn on (f, r) that answer a single check on its king, or (bForChecks)
// those that can give check. Kept out of line so that the common case, a pawn of a king not in
// check, is handed on without saving registers.
template <bool bForChecks>
[[gnu::noinline]] unsigned char BlackPawnMovesRestricted(const TChessboard& b, char file, char rank,
                                                         TMove* moves)
{
    const unsigned char* board = b.m_arBoard;
    const int c = b.m_chBlackKingChecker;
    const int f = file, r = rank, s = Sq(f, r);
    const int kf = b.m_posWhiteKing.x, kr = b.m_posWhiteKing.y;
    const unsigned char blackKing = b.BlackKingSquare();
    // The black king's check state restricts every move: interpositions, capture of the
    // checker, en passant of a checking pawn.
    auto answers = [&](int to, bool capture, bool enPassant) {
        if (c == NO_SQUARE) return true;
        if (enPassant) return c == to + 8;
        if (capture) return c == to;
        return TChessboard::IsSquareBetween((unsigned char)to, (unsigned char)c, blackKing);
    };
    auto keep = [&](int to) {
        if (!bForChecks) return true;
        if (f == kf) return (to & 7) != f;
        return KeepsForCheck(f, r, kf, kr, to & 7, to >> 3);
    };
    unsigned char n = 0;
    if (board[s - 8] == 0 && board[s] == BP) {
        if (answers(s - 8, false, false) && keep(s - 8)) n += AddPawnMove(moves + n, s, s - 8);
        if (r == 6 && board[s - 16] == 0 && answers(s - 16, false, false) && keep(s - 16))
            SetMove(moves[n++], s, s - 16);
    }
    if (f > 0) {
        if ((board[s - 9] & WHITE) && answers(s - 9, true, false) && keep(s - 9))
            n += AddPawnMove(moves + n, s, s - 9);
        if (r == 3 && b.HasWhitePawnJustDoubleStepped(s - 1) && answers(s - 9, false, true) &&
            keep(s - 9))
            SetMove(moves[n++], s, s - 9);
    }
    if (f < 7) {
        if ((board[s - 7] & WHITE) && answers(s - 7, true, false) && keep(s - 7))
            n += AddPawnMove(moves + n, s, s - 7);
        if (r == 3 && b.HasWhitePawnJustDoubleStepped(s + 1) && answers(s - 7, false, true) &&
            keep(s - 7))
            SetMove(moves[n++], s, s - 7);
    }
    return n;
}

}  // namespace

template <bool bCapturesOnly, bool Reserved>
unsigned char TChessboard::FindMoves4WhiteByIndex(unsigned char square, TMove* moves) const
{
    const char f = (char)(square & 7), r = (char)(square >> 3);
    switch (m_arBoard[square]) {
        case WK:
            return FindMovesWhiteKing<bCapturesOnly, false>(f, r, moves);
        case WP:
            return FindMovesWhitePawn<bCapturesOnly, false, false>(f, r, moves);
        case WB:
            return RayMoves<true, bCapturesOnly>(m_arBoard, square, BISHOP_RAYS, BISHOP_RAYS + 4,
                                                moves);
        case WR:
            return RayMoves<true, bCapturesOnly>(m_arBoard, square, ROOK_RAYS, ROOK_RAYS + 4, moves);
        case WN:
            return KnightMoves<true, bCapturesOnly>(m_arBoard, square, moves);
        case WQ:
            return RayMoves<true, bCapturesOnly>(m_arBoard, square, ROOK_RAYS, BISHOP_RAYS + 4,
                                                moves);
        default:
            return 0;
    }
}

template <bool Reserved>
unsigned char TChessboard::FindMoves4BlackByIndex(unsigned char square, TMove* moves) const
{
    switch (m_arBoard[square]) {
        case BK:
            return BlackKingStepsAndCastling(*this, square, moves);
        case BP:
        // A pawn held by the no-advance mark is generated as a pawn: the move maker refuses
        // only its pushes (the generator lists none), and its captures are legal moves. Left
        // out of the dispatch it would have no moves at all, and the search would take a
        // position whose one defence is that capture for a mate or a stalemate.
        case BP | BLACK_PAWN_NO_ADVANCE:
            return FindMovesBlackPawn<false>((char)(square & 7), (char)(square >> 3), moves);
        case BB:
            return RayMoves<false, false>(m_arBoard, square, BISHOP_RAYS, BISHOP_RAYS + 4, moves);
        case BR:
            return RayMoves<false, false>(m_arBoard, square, ROOK_RAYS, ROOK_RAYS + 4, moves);
        case BN:
            return KnightMoves<false, false>(m_arBoard, square, moves);
        case BQ:
            return RayMoves<false, false>(m_arBoard, square, ROOK_RAYS, BISHOP_RAYS + 4, moves);
        default:
            return 0;
    }
}

template <bool bCapturesOnly, bool Reserved>
unsigned char TChessboard::FindMovesWhiteRook(unsigned char square, TMove* moves) const
{
    return RayMoves<true, bCapturesOnly>(m_arBoard, square, ROOK_RAYS, ROOK_RAYS + 4, moves);
}

template <bool bCapturesOnly, bool Reserved>
unsigned char TChessboard::FindMovesWhiteBishop(unsigned char square, TMove* moves) const
{
    return RayMoves<true, bCapturesOnly>(m_arBoard, square, BISHOP_RAYS, BISHOP_RAYS + 4, moves);
}

template <bool bCapturesOnly, bool Reserved>
unsigned char TChessboard::FindMovesWhiteKnight(char file, char rank, TMove* moves) const
{
    return KnightMoves<true, bCapturesOnly>(m_arBoard, Sq(file, rank), moves);
}

template <bool bCapturesOnly, bool bForChecks>
unsigned char TChessboard::FindMovesWhiteKing(char file, char rank, TMove* moves) const
{
    return KingMoves<true, bCapturesOnly, bForChecks>(*this, file, rank, moves);
}

unsigned char TChessboard::FindMovesBlackRook(unsigned char square, TMove* moves) const
{
    return RayMoves<false, false>(m_arBoard, square, ROOK_RAYS, ROOK_RAYS + 4, moves);
}

unsigned char TChessboard::FindMovesBlackBishop(unsigned char square, TMove* moves) const
{
    return RayMoves<false, false>(m_arBoard, square, BISHOP_RAYS, BISHOP_RAYS + 4, moves);
}

template <bool bForChecks>
unsigned char TChessboard::FindMovesBlackKnight(char file, char rank, TMove* moves) const
{
    if (!bForChecks) return KnightMoves<false, false>(m_arBoard, Sq(file, rank), moves);
    // Only jumps onto squares from which the knight attacks the white king.
    const int kf = m_posWhiteKing.x, kr = m_posWhiteKing.y;
    const int dist = std::abs(kf - file) + std::abs(kr - rank);
    if ((dist & 1) || dist > 6) return 0;
    TMove all[8];
    const unsigned char count = KnightMoves<false, false>(m_arBoard, Sq(file, rank), all);
    unsigned char n = 0;
    for (int i = 0; i < count; ++i) {
        const int tf = all[i].to & 7, tr = all[i].to >> 3;
        if (std::abs(tf - kf) * std::abs(tr - kr) == 2) SetMove(moves[n++], all[i].from, all[i].to);
    }
    return n;
}

template <bool bForChecks>
unsigned char TChessboard::FindMovesBlackKing(char file, char rank, TMove* moves) const
{
    return KingMoves<false, false, bForChecks>(*this, file, rank, moves);
}

template <bool bCapturesOnly, bool Reserved, bool bForChecks>
unsigned char TChessboard::FindMovesWhitePawn(char file, char rank, TMove* moves) const
{
    // A pawn answers a check on its king only by the moves that answer it.
    if (m_chWhiteKingChecker != NO_SQUARE)
        return FindMoves4WhitePawnWhenChecked<bCapturesOnly>(file, rank, moves);
    if constexpr (!bForChecks)
        return PawnMovesOutOfCheck<true, bCapturesOnly>(*this, file, rank, moves);

    const int f = file, r = rank, s = Sq(f, r);
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    // Check candidates: a push is dropped when the pawn stands on the black king's file;
    // otherwise targets must be able to uncover a check.
    auto keep = [&](int to) {
        if (!bForChecks) return true;
        if (f == kf) return (to & 7) != f;
        return KeepsForCheck(f, r, kf, kr, to & 7, to >> 3);
    };
    unsigned char n = 0;
    if (!bCapturesOnly) {
        // Push, and 3. double push.
        if (m_arBoard[s + 8] == 0) {
            if (keep(s + 8)) n += AddPawnMove(moves + n, s, s + 8);
            if (r == 1 && m_arBoard[s + 16] == 0 && keep(s + 16)) SetMove(moves[n++], s, s + 16);
        }
    }
    // Captures and en passant, towards the a-file first.
    if (f > 0) {
        if ((m_arBoard[s + 7] & BLACK) && keep(s + 7)) n += AddPawnMove(moves + n, s, s + 7);
        if (r == 4 && HasBlackPawnJustDoubleStepped(s - 1) && keep(s + 7))
            SetMove(moves[n++], s, s + 7);
    }
    if (f < 7) {
        if ((m_arBoard[s + 9] & BLACK) && keep(s + 9)) n += AddPawnMove(moves + n, s, s + 9);
        if (r == 4 && HasBlackPawnJustDoubleStepped(s + 1) && keep(s + 9))
            SetMove(moves[n++], s, s + 9);
    }
    return n;
}

template <bool bCapturesOnly>
unsigned char TChessboard::FindMoves4WhitePawnWhenChecked(char file, char rank, TMove* moves) const
{
    const int c = m_chWhiteKingChecker;
    // Only king moves answer a double check.
    if (c == 64) return 0;
    const int f = file, r = rank, s = Sq(f, r);
    const int cf = c & 7, cr = c >> 3;
    unsigned char n = 0;
    // Capture of the checking piece.
    if (cr == r + 1 && std::abs(cf - f) == 1 && !IsPinned(file, rank, (char)cf, (char)cr))
        n += AddPawnMove(moves + n, s, c);
    // Interposing push on the line from the checker to the king.
    const int kf = m_posWhiteKing.x, kr = m_posWhiteKing.y;
    if (!bCapturesOnly && (m_arBoard[c] & (PT_BISHOP | PT_ROOK)) && cf != kf &&
        m_arBoard[s + 8] == 0 && !IsPinned(file, rank, file, (char)(rank + 1))) {
        const int df = Sgn(kf - cf), dr = Sgn(kr - cr);
        for (int wf = cf + df, wr = cr + dr; wf != kf || wr != kr; wf += df, wr += dr) {
            if (wf != f) continue;
            if (wr == r + 1) return n + AddPawnMove(moves + n, s, s + 8);
            if (r == 1 && wr == 3 && m_arBoard[Sq(wf, wr)] == 0) {
                SetMove(moves[n++], s, s + 16);
                return n;
            }
            break;
        }
    }
    // En passant of a checking pawn that has just made its double step.
    if (r == 4 && cr == 4 && std::abs(cf - f) == 1 && HasBlackPawnJustDoubleStepped(c)) {
        unsigned char* board = const_cast<unsigned char*>(m_arBoard);
        const unsigned char pawn = board[c];
        board[c] = 0;
        const bool pinned = IsPinned(file, rank, (char)cf, (char)(cr + 1));
        board[c] = pawn;
        if (!pinned) SetMove(moves[n++], s, c + 8);
    }
    return n;
}

template <bool bForChecks>
unsigned char TChessboard::FindMovesBlackPawn(char file, char rank, TMove* moves) const
{
    const int c = m_chBlackKingChecker;
    if (c == 64) return 0;
    if constexpr (!bForChecks)
        if (c == NO_SQUARE) return PawnMovesOutOfCheck<false, false>(*this, file, rank, moves);
    return BlackPawnMovesRestricted<bForChecks>(*this, file, rank, moves);
}

template unsigned char TChessboard::FindMoves4WhiteByIndex<false, false>(unsigned char,
                                                                         TMove*) const;
template unsigned char TChessboard::FindMoves4WhiteByIndex<false, true>(unsigned char,
                                                                        TMove*) const;
template unsigned char TChessboard::FindMoves4WhiteByIndex<true, false>(unsigned char,
                                                                        TMove*) const;
template unsigned char TChessboard::FindMoves4WhiteByIndex<true, true>(unsigned char, TMove*) const;
template unsigned char TChessboard::FindMoves4BlackByIndex<false>(unsigned char, TMove*) const;
template unsigned char TChessboard::FindMoves4BlackByIndex<true>(unsigned char, TMove*) const;
template unsigned char TChessboard::FindMovesWhiteRook<false, false>(unsigned char, TMove*) const;
template unsigned char TChessboard::FindMovesWhiteRook<true, false>(unsigned char, TMove*) const;
template unsigned char TChessboard::FindMovesWhiteBishop<false, false>(unsigned char, TMove*) const;
template unsigned char TChessboard::FindMovesWhiteBishop<true, false>(unsigned char, TMove*) const;
template unsigned char TChessboard::FindMovesWhiteKnight<false, false>(char, char, TMove*) const;
template unsigned char TChessboard::FindMovesWhiteKnight<true, false>(char, char, TMove*) const;
template unsigned char TChessboard::FindMovesWhiteKing<false, false>(char, char, TMove*) const;
template unsigned char TChessboard::FindMovesWhiteKing<false, true>(char, char, TMove*) const;
template unsigned char TChessboard::FindMovesWhiteKing<true, false>(char, char, TMove*) const;
template unsigned char TChessboard::FindMovesWhitePawn<false, false, false>(char, char,
                                                                            TMove*) const;
template unsigned char TChessboard::FindMovesWhitePawn<false, false, true>(char, char,
                                                                           TMove*) const;
template unsigned char TChessboard::FindMovesWhitePawn<true, false, false>(char, char,
                                                                           TMove*) const;
template unsigned char TChessboard::FindMoves4WhitePawnWhenChecked<false>(char, char, TMove*) const;
template unsigned char TChessboard::FindMoves4WhitePawnWhenChecked<true>(char, char, TMove*) const;
template unsigned char TChessboard::FindMovesBlackKnight<false>(char, char, TMove*) const;
template unsigned char TChessboard::FindMovesBlackKnight<true>(char, char, TMove*) const;
template unsigned char TChessboard::FindMovesBlackKing<false>(char, char, TMove*) const;
template unsigned char TChessboard::FindMovesBlackKing<true>(char, char, TMove*) const;
template unsigned char TChessboard::FindMovesBlackPawn<false>(char, char, TMove*) const;
template unsigned char TChessboard::FindMovesBlackPawn<true>(char, char, TMove*) const;
