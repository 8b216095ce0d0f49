#pragma once
// Private helpers shared by the attacking-move queries of both sides: the line pieces' moves
// that come to attack a square, castling that brings a rook onto a line, and promoted figures.
// Included only by black_attacks.cpp and white_attacks.cpp, after tactics_impl.h.

#include "chess/board/tactics/tactics_impl.h"

namespace {

constexpr int kQueenDirections[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                        {0, 1},   {1, -1}, {1, 0},  {1, 1}};

template <bool White>
bool PinnedFor(const TChessboard& b, int from, int to)
{
    return White ? WhitePinnedFor(b, from, to) : BlackPinnedFor(b, from, to);
}

template <bool White>
constexpr unsigned char Own()
{
    return White ? WHITE : BLACK;
}

// Bishop (four diagonal directions) or queen (eight directions): every square the piece can
// reach from which it attacks x over a clear line (x itself included). The piece still
// stands on s during the line tests.
template <bool White, bool Fill>
bool SlideToAttack(const TChessboard& b, int s, int x, const int (*dirs)[2], int dirCount,
                   THits<Fill>& hits)
{
    const int sf = s & 7, sr = s >> 3;
    for (int i = 0; i < dirCount; ++i) {
        const int df = dirs[i][0], dr = dirs[i][1];
        if (!OnBoard(sf + df, sr + dr) || PinnedFor<White>(b, s, Sq(sf + df, sr + dr))) continue;
        for (int f = sf + df, r = sr + dr; OnBoard(f, r); f += df, r += dr) {
            const int y = Sq(f, r);
            const unsigned char p = b.m_arBoard[y];
            if (p & Own<White>()) break;
            const bool attacks = dirCount == 8 ? SeesAlong(b.m_arBoard, y, x)
                                               : SeesDiagonal(b.m_arBoard, y, x);
            if (attacks && hits.Hit(s, y)) return true;
            if (p) break;
        }
    }
    return false;
}

// Rook: off the target's lines, the two corners (its own rank first); on a line with the
// target, only the capture of a single enemy piece standing between.
template <bool White, bool Fill>
bool RookToAttack(const TChessboard& b, int s, int x, THits<Fill>& hits)
{
    const int sf = s & 7, sr = s >> 3, xf = x & 7, xr = x >> 3;
    const unsigned char* board = b.m_arBoard;
    if (sf != xf && sr != xr) {
        for (const int c : {Sq(xf, sr), Sq(sf, xr)}) {
            if ((board[c] & Own<White>()) || PinnedFor<White>(b, s, c)) continue;
            if (!IsPathClear(board, sf, sr, c & 7, c >> 3) ||
                !IsPathClear(board, c & 7, c >> 3, xf, xr))
                continue;
            if (hits.Hit(s, c)) return true;
        }
        return false;
    }
    const int step = Sgn(xf - sf) + 8 * Sgn(xr - sr);
    int between = -1;
    for (int y = s + step; y != x; y += step) {
        if (!board[y]) continue;
        if (between >= 0) return false;
        between = y;
    }
    if (between < 0 || !(board[between] & (White ? BLACK : WHITE))) return false;
    return !PinnedFor<White>(b, s, between) && hits.Hit(s, between);
}

// Castling on the king side (or queen side) after which x is attacked: the rook's way from
// its new square to x is walked with only the king's home square emptied. Where the way meets
// the king's castled square the king stands between, and x is attacked only when the king
// itself stands next to it (h8 after O-O, b8 after O-O-O): the rook's line stops at the king,
// so a8 after O-O-O is not attacked although its way from d8 would be clear without the king.
template <bool White>
bool CastlingAttacks(const TChessboard& b, int x, bool kingSide)
{
    const int base = White ? 0 : 56;
    const int xf = x & 7, xr = x >> 3;
    const int rookTo = base + (kingSide ? 5 : 3), kingTo = base + (kingSide ? 6 : 2);
    const int rook = base + (kingSide ? 7 : 0), king = base + 4;
    if (xr != (base >> 3) && xf != (rookTo & 7)) return false;
    const unsigned char* board = b.m_arBoard;
    if (board[rook] != (White ? WR : BR)) return false;
    for (int s = kingSide ? king + 1 : rook + 1; s < (kingSide ? rook : king); ++s)
        if (board[s]) return false;
    if (!b.HasKeptCastlingRight((unsigned char)rook) || !b.HasKeptCastlingRight((unsigned char)king))
        return false;
    for (const int s : {rookTo, kingTo}) {
        const char f = (char)(s & 7), r = (char)(s >> 3);
        if (White ? b.IsSquareAttackedByBlack<true>(f, r) : b.IsSquareAttackedByWhite<true>(f, r))
            return false;
    }
    if (x == rookTo) return true;
    const int step = Sgn(xf - (rookTo & 7)) + 8 * Sgn(xr - (rookTo >> 3));
    for (int s = rookTo + step; s != x; s += step) {
        if (s == kingTo) return KingDistance(kingTo, x) == 1;
        if (s != king && board[s]) return false;
    }
    return true;
}

// The figures a pawn on p promoting on q would attack x with: a knight for a jump, queen and
// rook for a file or rank, queen and bishop for a diagonal, judged with the pawn lifted.
// Fill writes those promotions and returns their number; otherwise 1 or 0.
template <bool Fill>
unsigned char PromotedFigureAttacks(const TChessboard& b, int p, int q, int x, TMove* out)
{
    if (IsKnightJump(q, x)) {
        if constexpr (Fill) PutMove(out, p, q, PT_KNIGHT);
        return 1;
    }
    const int qf = q & 7, qr = q >> 3, xf = x & 7, xr = x >> 3;
    const bool straight = qf == xf || qr == xr;
    if (!straight && !IsDiagonal(qf, qr, xf, xr)) return 0;
    bool clear;
    {
        TLiftedByte lifted(b, p);
        clear = IsPathClear(b.m_arBoard, qf, qr, xf, xr);
    }
    if (!clear) return 0;
    if constexpr (!Fill) return 1;
    PutMove(out, p, q, PT_QUEEN);
    PutMove(out + 1, p, q, straight ? PT_ROOK : PT_BISHOP);
    return 2;
}

}  // namespace

namespace {

// Whether the side has a line piece of the line's kind behind s (looking away from x) on
// their common file or rank (Straight) or diagonal, with a clear path from s to x; sets the
// line's direction.
template <bool White>
bool LineBehind(const TChessboard& b, int s, int x, bool straight, int& dx, int& dy)
{
    const int sf = s & 7, sr = s >> 3, xf = x & 7, xr = x >> 3;
    if (straight ? (sf != xf && sr != xr) : !IsDiagonal(sf, sr, xf, xr)) return false;
    const int side = White ? 0 : 1;
    const int kind = (straight ? TB::PC_WR : TB::PC_WB) + side;
    if (!b.m_arPieceCount[TB::PC_WQ + side] && !b.m_arPieceCount[kind]) return false;
    if (!IsPathClear(b.m_arBoard, sf, sr, xf, xr)) return false;
    dx = Sgn(xf - sf);
    dy = Sgn(xr - sr);
    const int behind = FirstOccupied(b.m_arBoard, sf, sr, -dx, -dy);
    if (behind < 0) return false;
    const unsigned char p = b.m_arBoard[behind];
    if constexpr (White) return straight ? IsWhiteRookLike(p) : IsWhiteBishopLike(p);
    else return straight ? IsBlackRookLike(p) : IsBlackBishopLike(p);
}

// The uncovering step of a king, pawn or knight: its generated moves that are legal (a king's
// destination judged with the king lifted) and get out of the way. On a file or rank the move
// must leave the line; on a diagonal it must not stop between its square and x, nor step back
// along it (the piece then still stands between the line piece behind it and x). Taking x
// itself along the diagonal is left out too: the piece would stand on x, not attack it, as
// with a pawn's or knight's own move onto x.
template <bool White, bool Fill, class Generate>
bool GeneralDiscovery(const TChessboard& b, int s, int x, THits<Fill>& hits, Generate generate)
{
    int dx, dy;
    const bool straight = LineBehind<White>(b, s, x, true, dx, dy);
    if (!straight && !LineBehind<White>(b, s, x, false, dx, dy)) return false;
    TMove moves[32];
    const int n = generate(s, moves, false);
    const bool king = b.m_arBoard[s] == (White ? WK : BK);
    for (int i = 0; i < n; ++i) {
        const int to = moves[i].to;
        if (OnLineThrough(s, dx, dy, to)) continue;
        bool legal;
        if (king) {
            TLiftedByte lifted(b, s);
            const char tf = (char)(to & 7), tr = (char)(to >> 3);
            legal = White ? !b.IsSquareAttackedByBlack<true>(tf, tr)
                          : !b.IsSquareAttackedByWhite_DontUsePositions<true>(tf, tr);
        } else if ((b.m_arBoard[s] & PT_MASK) == PT_PAWN && ((s ^ to) & 7) && !b.m_arBoard[to]) {
            // En passant: the pin test does not see the rank both pawns leave.
            legal = White ? !b.IsWhiteEnPassantSelfDiscover<true>(moves[i])
                          : !b.IsBlackEnPassantSelfDiscover<true>(moves[i]);
        } else {
            legal = !PinnedFor<White>(b, s, to);
        }
        if (legal && hits.HitWhole(moves[i])) return true;
    }
    return false;
}

// The uncovering step of a bishop on a file or rank (StraightLine) or of a rook on a
// diagonal: every own move leaves the line. A direction whose first step is illegal gives
// nothing; the others are walked to the edge, stopping before an own piece and after an
// enemy one, so that a safe square further along is tried as well.
template <bool White, bool Fill>
bool OwnMovesUncover(const TChessboard& b, int s, int x, bool straightLine, const int (*dirs)[2],
                     THits<Fill>& hits)
{
    int dx, dy;
    if (!LineBehind<White>(b, s, x, straightLine, dx, dy)) return false;
    const int sf = s & 7, sr = s >> 3;
    for (int i = 0; i < 4; ++i) {
        const int df = dirs[i][0], dr = dirs[i][1];
        if (!OnBoard(sf + df, sr + dr) || PinnedFor<White>(b, s, Sq(sf + df, sr + dr))) continue;
        for (int f = sf + df, r = sr + dr; OnBoard(f, r); f += df, r += dr) {
            const unsigned char p = b.m_arBoard[Sq(f, r)];
            if (p & Own<White>()) break;
            if (hits.Hit(s, Sq(f, r))) return true;
            if (p) break;
        }
    }
    return false;
}

}  // namespace

namespace {

// Whether the side's legal move (tried while its king is in check) leaves x attacked by the
// moved piece or by a line piece it uncovers. The uncovering test of the move alone takes
// the piece to leave the line; a piece that lands between the uncovered line piece and x
// still blocks it, and then only its own attack counts.
template <bool White>
bool MoveAttacksAfter(const TChessboard& b, const TMove& m, int x)
{
    if (!(White ? b.WillWhiteMoveBeAttackOn<true>(m, (signed char)x)
                : b.WillBlackMoveBeAttackOn<true>(m, (signed char)x)))
        return false;
    const int f = m.from, t = m.to;
    const int ff = f & 7, fr = f >> 3, xf = x & 7, xr = x >> 3;
    if ((b.m_arBoard[f] & PT_MASK) == PT_KING && std::abs((t & 7) - ff) == 2) return true;
    if (f == x || !AreAligned(ff, fr, xf, xr)) return true;
    const int dx = Sgn(xf - ff), dy = Sgn(xr - fr);
    if (!OnLineThrough(f, dx, dy, t)) return true;
    const int l = FirstOccupied(b.m_arBoard, ff, fr, -dx, -dy);
    if (l < 0 || !TChessboard::IsSquareBetween((unsigned char)t, (unsigned char)l, (unsigned char)x))
        return true;
    return b.IsSquareAttackedByIfMove<TB::INCL_PINNED>((unsigned char)x, (unsigned char)t, m);
}

}  // namespace

namespace {

constexpr int kDiagonalSteps[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr int kStraightSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

// The moves of the side's piece on s after which the side attacks x (see CanWhitePieceAttack
// and CanBlackPieceAttack). `generate(square, moves, inCheck)` writes the piece's pseudo-legal
// moves, for the in-check step or for the uncovering step.
template <bool White, bool Fill, class Generate>
unsigned char PieceAttackMoves(const TChessboard& b, int s, int x, TMove* out, Generate generate)
{
    THits<Fill> hits{out};
    const int sf = s & 7, sr = s >> 3, xf = x & 7, xr = x >> 3;
    const unsigned char* board = b.m_arBoard;

    // In check: the piece's legal moves, each tried on the node.
    if ((White ? b.m_chWhiteKingChecker : b.m_chBlackKingChecker) != NO_SQUARE) {
        TMove moves[32];
        int n = generate(s, moves, true);
        n = White ? b.FilterOutIllegalWhiteMoves(moves, (unsigned char)n)
                  : b.FilterOutIllegalBlackMoves<true>(moves, (unsigned char)n);
        for (int i = 0; i < n; ++i) {
            const TMove& m = moves[i];
            const bool hit =
                m.to == x ? (White ? b.IsSquareAttackedByWhiteIfMove<true>((char)xf, (char)xr, m)
                                   : b.IsSquareAttackedByBlackIfMove<true>((char)xf, (char)xr, m))
                          : MoveAttacksAfter<White>(b, m, x);
            if (hit && hits.HitWhole(m)) return 1;
        }
        return hits.Result();
    }

    const unsigned char piece = board[s];
    if (!(piece & Own<White>())) return 0;
    const int forward = White ? 8 : -8;
    switch (piece & PT_MASK) {
    case PT_KING: {
        if (KingDistance(s, x) == 2) {
            TCustomSetOfSquares<23> common;
            TChessboard::GetSquaresInBetween((unsigned char)s, (unsigned char)x, common);
            for (int i = 0; i < common.Size(); ++i) {
                const int y = common[i];
                const char yf = (char)(y & 7), yr = (char)(y >> 3);
                if ((board[y] & Own<White>()) || (White ? b.IsSquareAttackedByBlack<true>(yf, yr)
                                                        : b.IsSquareAttackedByWhite<true>(yf, yr)))
                    continue;
                if (hits.Hit(s, y)) return 1;
            }
        }
        const int home = White ? 4 : 60;
        if (s == home) {
            // Both castlings are listed when both attack the target (a square of the back
            // rank): a caller of the list judges every listed move on its own, whether White
            // takes on arrival or whether it attacks a second square too, and the two castlings
            // leave king and rook on other squares (g- and f-file against c- and d-file). With
            // Black's Ke8, Ra8, Rh8 and a knight on b7, both castlings attack h8 (the king from
            // g8, the rook from d8), and only the long one's king on c8 also covers b7: the test
            // of two squares keeps the long castling, and would find nothing had it been listed
            // only when the short one fails. Asked for one answer, the short castling's hit
            // returns first anyway.
            if (CastlingAttacks<White>(b, x, true) && hits.Hit(s, s + 2)) return 1;
            if (CastlingAttacks<White>(b, x, false) && hits.Hit(s, s - 2)) return 1;
        }
        break;
    }
    case PT_PAWN: {
        // The pawn's own step; ahead of it the target must lie two ranks on (three for a
        // double step).
        const int ahead = White ? xr - sr : sr - xr;
        const int d = std::abs(xf - sf);
        const int startRank = White ? 1 : 6, lastRank = White ? 7 : 0;
        // A black pawn held by the no-advance mark never steps straight on, so its push, its
        // double push and its promotion push are no moves to offer: the move maker refuses
        // them, and a listed one would count an attack Black cannot make. Its captures stay.
        const bool pushes = White || !(piece & BLACK_PAWN_NO_ADVANCE);
        auto tryMove = [&](int y, bool capture) {
            if (capture ? !(board[y] & Own<!White>()) : (board[y] != 0 || !pushes)) return false;
            return !PinnedFor<White>(b, s, y) && hits.Hit(s, y);
        };
        if (White ? xr >= 3 : x < 40) {
            if (d == 2 && ahead == 2) {
                if (tryMove(Sq((sf + xf) / 2, sr + (White ? 1 : -1)), true)) return 1;
            } else if (d == 1 && ahead == 2) {
                if (tryMove(s + forward, false)) return 1;
            } else if (d == 1 && sr == startRank && ahead == 3) {
                if (!board[s + forward] && tryMove(s + 2 * forward, false)) return 1;
            } else if (d == 0 && ahead == 2) {
                if (sf > 0 && tryMove(s + forward - 1, true)) return 1;
                if (sf < 7 && tryMove(s + forward + 1, true)) return 1;
            }
        }
        if (sr + forward / 8 == lastRank) {
            const int q0 = s + forward;
            const int candidates[3] = {q0, sf > 0 ? q0 - 1 : -1, sf < 7 ? q0 + 1 : -1};
            for (int i = 0; i < 3; ++i) {
                const int q = candidates[i];
                if (q < 0 || q == x) continue;
                if (i == 0 ? (board[q] != 0 || !pushes) : !(board[q] & Own<!White>())) continue;
                if (PinnedFor<White>(b, s, q)) continue;
                const char pf = (char)sf, pr = (char)sr, qf = (char)(q & 7), qr = (char)(q >> 3);
                unsigned char promoted;
                if constexpr (White)
                    promoted = b.CanPromotedWhiteFigureAttack<Fill>(pf, pr, qf, qr, (char)xf, (char)xr, hits.Next());
                else
                    promoted = b.CanPromotedBlackFigureAttack<Fill>(pf, pr, qf, qr, (char)xf, (char)xr, hits.Next());
                if (hits.Added(promoted)) return 1;
            }
        }
        break;
    }
    case PT_BISHOP:
        if (SlideToAttack<White>(b, s, x, kDiagonalSteps, 4, hits)) return 1;
        if (OwnMovesUncover<White>(b, s, x, true, kDiagonalSteps, hits)) return 1;
        return hits.Result();
    case PT_ROOK:
        if (RookToAttack<White>(b, s, x, hits)) return 1;
        if (OwnMovesUncover<White>(b, s, x, false, kStraightSteps, hits)) return 1;
        return hits.Result();
    case PT_QUEEN:
        if (SlideToAttack<White>(b, s, x, kQueenDirections, 8, hits)) return 1;
        return hits.Result();
    case PT_KNIGHT: {
        const signed char* diffs = KnightDiffs(s);
        for (int i = 0, n = KnightJumpCount(s); i < n; ++i) {
            const int y = s + diffs[i];
            if (!IsKnightJump(y, x) || (board[y] & Own<White>()) || PinnedFor<White>(b, s, y))
                continue;
            if (hits.Hit(s, y)) return 1;
        }
        break;
    }
    default: return 0;
    }
    // King, pawn and knight: moves that uncover a line piece behind them. In fill mode every
    // piece but the queen takes this step, also one that has qualified by its own moves (for
    // the bishop and the rook above too): the safe-attack queries filter the list afterwards,
    // and a piece whose own attacking moves are all unsafe would otherwise lose a safe
    // discovered attack, so that a safe attack there would be denied. A move that qualifies both
    // ways is listed twice; every caller looks for one move of the list that passes its own
    // test, so a repeat only repeats that test.
    if (GeneralDiscovery<White>(b, s, x, hits, generate)) return 1;
    return hits.Result();
}

}  // namespace
