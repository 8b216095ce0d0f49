// Moves of one white piece, or of any white piece, after which White attacks a square; safe
// attacks, and white pawns that can safely come to attack a square off a given line.
#include "chess/board/core/chessboard.h"

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/board/tactics/tactics_lines.h"

// Answers whether one White move can bring an attack onto a given square, as a plain yes or no or
// as a list of moves or landing squares. CanWhiteAttack scans the board and hands the white pieces
// to CanWhitePieceAttack, which relies on generated moves; CanWhiteSafelyAttack then tests each
// listed landing square for a black capture. The pawn, knight, bishop and king queries work from
// board geometry instead. Variants that assume a move or a removed piece build that position with
// scoped objects and put the plain query to it, so the lifetime of those objects decides which
// position a test sees. Squares run from 0 to 63, file in the low three bits and rank above them.
template <bool Fill, bool Reserved>
unsigned char TChessboard::CanWhitePieceAttack(char file, char rank, char targetFile,
                                               char targetRank, TMove* out) const
{
    // The shared helper calls this back for the moves of a square. The unnamed bool belongs to the
    // callback's signature and has no effect here.
    auto generate = [this](int square, TMove* moves, bool) {
        return FindMoves4WhiteByIndex<false, false>((unsigned char)square, moves);
    };
    return PieceAttackMoves<true, Fill>(*this, Sq(file, rank), Sq(targetFile, targetRank), out,
                                        generate);
}

template <bool Fill>
unsigned char TChessboard::CanPromotedWhiteFigureAttack(char pawnFile, char pawnRank,
                                                        char promFile, char promRank, char file,
                                                        char rank, TMove* out) const
{
    return PromotedFigureAttacks<Fill>(*this, Sq(pawnFile, pawnRank), Sq(promFile, promRank),
                                       Sq(file, rank), out);
}

// With Fill the result is the number of moves written to `out`; without it the scan stops at the
// first piece that can attack and returns 1, and `out` is not used, so it may be null. EXCL_KING
// leaves the white king out of the scan.
template <bool Fill, TChessboard::EInclKing InclKing, bool Reserved1, bool Reserved2>
unsigned char TChessboard::CanWhiteAttack(char file, char rank, TMove* out) const
{
    const int target = Sq(file, rank);
    int n = 0;
    for (int q = 0; q < 64; ++q) {
        // A white piece standing on the target itself is skipped, since it would have to leave the
        // square it is meant to attack.
        if (q == target || !(m_arBoard[q] & WHITE)) continue;
        if (InclKing == EXCL_KING && m_arBoard[q] == WK) continue;
        if (!WhitePieceMayMove(*this, q)) continue;
        // Each piece writes its moves right behind those of the pieces before it, so the list has
        // no gaps and `n` is both the count and the next free slot.
        const int count = CanWhitePieceAttack<Fill, false>((char)(q & 7), (char)(q >> 3), file,
                                                           rank, Fill ? out + n : nullptr);
        if constexpr (!Fill) {
            if (count) return 1;
        } else {
            n += count;
        }
    }
    return (unsigned char)n;
}

// True as soon as one attacking move, king moves included, lands where Black could not capture. An
// empty move list gives false.
template <bool Reserved>
bool TChessboard::CanWhiteSafelyAttack(char file, char rank) const
{
    TMove moves[250];
    const int n = CanWhiteAttack<true, INCL_KING, false, false>(file, rank, moves);
    for (int i = 0; i < n; ++i) {
        // The mover leaves its origin before the test, so a black line running through that square
        // counts against the landing square. The object lives for one pass of the loop, because
        // the next move has to be judged with this piece back in place.
        TTakenOffWithChecks lifted(*this, moves[i].from);
        const int to = moves[i].to;
        if (!CouldBlackCapture<false, (char)0, false>((char)(to & 7), (char)(to >> 3)))
            return true;
    }
    return false;
}

// The order of the two locals matters: the move is played on a position that already lacks the
// piece on `takeOff`, and being built last it is also undone first.
template <bool Reserved>
bool TChessboard::CanWhiteSafelyAttackIfTakeOffAndMove(char file, char rank, unsigned char takeOff,
                                                       TMove& move) const
{
    TTakenOff taken(*this, takeOff);
    THypotheticalMove played(*this, move);
    return played.Board().CanWhiteSafelyAttack<true>(file, rank);
}

// Looks for a pawn that can arrive on one of the two squares from which it would attack `target`,
// by a push, a double push or a capture. Arrival squares between `a` and `b` do not count.
template <bool Reserved>
bool TChessboard::CanWhitePawnAttackNotBetween(unsigned char target, unsigned char a,
                                               unsigned char b) const
{
    // Below rank index 3 no white pawn can newly arrive one rank under the target. The guard also
    // keeps `d - 8` from going negative further down.
    if (target < 24) return false;
    const int x = target & 7, y = target >> 3;
    // Black cannot capture on d once the pawn on `pawn` has left its square.
    auto safeAfter = [&](int pawn, int d) {
        TTakenOffWithChecks lifted(*this, pawn);
        return !CouldBlackCapture<false, (char)0, false>((char)(d & 7), (char)(d >> 3));
    };
    for (const int df : {-1, 1}) {
        const int dfile = x + df;
        if (dfile < 0 || dfile > 7) continue;
        // For target 36 (file 4, rank index 4) the arrival squares are 27 and 29. A pawn reaches
        // 27 by a push from 19 or a double push from 11.
        const int d = Sq(dfile, y - 1);
        const bool offLine = !IsSquareBetween((unsigned char)d, a, b);
        // A push onto d.
        const int below = d - 8;
        if (m_arBoard[below] == WP && !m_arBoard[d] && !WhitePinnedFor(*this, below, d) &&
            offLine && safeAfter(below, d))
            return true;
        // A double push onto d.
        if (y == 4) {
            // Rank index 3 is the only one a double push lands on, hence the condition that the
            // target is on rank index 4. Both the square passed over and `d` must be empty.
            const int start = Sq(dfile, 1);
            if (m_arBoard[start] == WP && !m_arBoard[Sq(dfile, 2)] && !m_arBoard[d] &&
                !WhitePinnedFor(*this, start, d) && offLine && safeAfter(start, d))
                return true;
        }
        // A capture onto d.
        if ((m_arBoard[d] & BLACK) && offLine && WhitePawnAttacks((char)dfile, (char)(y - 1))) {
            // Two pawns bearing on `d` settle the answer without safeAfter: when one captures
            // there, the other still bears on the square.
            if (TwoWhitePawnsAttack<true>((char)dfile, (char)(y - 1))) return true;
            const unsigned char pawn = GetWhitePawnThatAttacks((char)dfile, (char)(y - 1));
            // 64 (both pawns) or 255 (none) names no square: lifting it would write outside
            // the 64 board bytes.
            if (pawn < 64 && safeAfter(pawn, d)) return true;
        }
    }
    return false;
}

template <bool Reserved>
bool TChessboard::CanWhitePawnAttackNotBetweenIfMove(unsigned char target, unsigned char a,
                                                     unsigned char b, TMove move) const
{
    // `target`, `a` and `b` are read against the position after the move, not the current one.
    THypotheticalMove played(*this, move);
    return played.Board().CanWhitePawnAttackNotBetween<true>(target, a, b);
}

// The templates are defined in a source file, so other source files can link only to the
// combinations instantiated here. A new combination of arguments used elsewhere needs its own
// line.
template unsigned char TChessboard::CanWhitePieceAttack<true, false>(char, char, char, char,
                                                                    TMove*) const;
template unsigned char TChessboard::CanWhitePieceAttack<false, false>(char, char, char, char,
                                                                     TMove*) const;
template unsigned char TChessboard::CanPromotedWhiteFigureAttack<true>(char, char, char, char,
                                                                      char, char, TMove*) const;
template unsigned char TChessboard::CanPromotedWhiteFigureAttack<false>(char, char, char, char,
                                                                       char, char, TMove*) const;
template unsigned char TChessboard::CanWhiteAttack<true, TChessboard::INCL_KING, false, false>(
    char, char, TMove*) const;
template unsigned char TChessboard::CanWhiteAttack<false, TChessboard::INCL_KING, false, false>(
    char, char, TMove*) const;
template unsigned char TChessboard::CanWhiteAttack<false, TChessboard::EXCL_KING, false, false>(
    char, char, TMove*) const;
template bool TChessboard::CanWhiteSafelyAttack<true>(char, char) const;
template bool TChessboard::CanWhiteSafelyAttackIfTakeOffAndMove<true>(char, char, unsigned char,
                                                                     TMove&) const;
template bool TChessboard::CanWhitePawnAttackNotBetween<true>(unsigned char, unsigned char,
                                                             unsigned char) const;
template bool TChessboard::CanWhitePawnAttackNotBetweenIfMove<true>(unsigned char, unsigned char,
                                                                   unsigned char, TMove) const;

namespace {

// Legal for the single-piece approach queries: the pin test, and in check only the capture
// of the single checker.
bool WhiteMayGo(const TChessboard& b, int from, int to)
{
    // A checker value that is neither NO_SQUARE nor a board square equals no `to`, so every move
    // is then refused.
    if (b.m_chWhiteKingChecker != NO_SQUARE && b.m_chWhiteKingChecker != to) return false;
    return !WhitePinnedFor(b, from, to);
}

// Whether the white piece moved from -> to stands where Black cannot take it.
bool SafeAfterWhiteMove(const TChessboard& b, int from, int to)
{
    const TMove move{(unsigned char)from, (unsigned char)to, 0, 0};
    return !b.CanBlackCaptureIfMove<0, false, false>((char)to, move);
}

}  // namespace

// Writes the squares that are one jump from the knight and one jump from the target, and returns
// their number. A knight on 1 with target 28 has the candidates 11 and 18; its third jump, 16,
// does not attack 28. Occupation by White, pins, check and black captures then thin these out.
template <bool Reserved1, bool Reserved2, bool Reserved3>
unsigned char TChessboard::CanWhiteKnightAttack(signed char knight, signed char target,
                                                unsigned char* out) const
{
    static_assert(Reserved1 && !Reserved2 && Reserved3,
                  "only the safe listing of the squares exists");
    const int k = (unsigned char)knight, t = (unsigned char)target;
    const signed char* diffs = KnightDiffs(k);
    int n = 0;
    for (int i = 0; i < KnightJumpCount(k); ++i) {
        const int d = k + diffs[i];
        if (!IsKnightJump(d, t) || (m_arBoard[d] & WHITE) || !WhiteMayGo(*this, k, d)) continue;
        if (SafeAfterWhiteMove(*this, k, d)) out[n++] = (unsigned char)d;
    }
    return (unsigned char)n;
}

// Writes at most two landing squares to `out` and returns how many. The candidates are computed
// from coordinates, so no bishop moves are generated.
template <bool Reserved1, bool Reserved2, bool Reserved3>
unsigned char TChessboard::CanWhiteBishopAttack(signed char bishop, signed char target,
                                                unsigned char* out) const
{
    static_assert(Reserved1 && !Reserved2 && Reserved3,
                  "only the safe listing of the squares exists");
    const int b = (unsigned char)bishop, t = (unsigned char)target;
    const int bf = b & 7, br = b >> 3, tf = t & 7, tr = t >> 3;
    // A bishop never reaches a square of the other colour.
    if (SquareColor(b) != SquareColor(t)) return 0;
    // On one diagonal: only the capture of the one black piece between them helps.
    if (IsDiagonal(bf, br, tf, tr)) {
        const int between = board_lines::OnlyPieceBetween(m_arBoard, t, b);
        if (between < 0 || !(m_arBoard[between] & BLACK)) return 0;
        if (!WhiteMayGo(*this, b, between) || !SafeAfterWhiteMove(*this, b, between)) return 0;
        out[0] = (unsigned char)between;
        return 1;
    }
    // The two squares where a diagonal of the bishop meets a diagonal of the target.
    int cand[2][2];
    // Equal square colours make the distance even, so the halves are exact. Bishop on 2 and target
    // on 34 give m = 4 and mid = 2, hence files 0 and 4 on rank index 2: squares 16 and 20.
    if (bf == tf) {
        const int m = std::abs(tr - br), mid = (br + tr) / 2;
        cand[0][0] = bf - m / 2, cand[0][1] = mid;
        cand[1][0] = bf + m / 2, cand[1][1] = mid;
    } else if (br == tr) {
        // The same construction turned by a quarter. Bishop on 2 and target on 6 give file 4 with
        // rank indexes -2 and 2; the first is off the board and is dropped later.
        const int l = std::abs(tf - bf), mid = (bf + tf) / 2;
        cand[0][0] = mid, cand[0][1] = br - l / 2;
        cand[1][0] = mid, cand[1][1] = br + l / 2;
    } else {
        // Ordering the two squares by file makes dx positive, so only the sign of dy remains to be
        // handled. Shared files, ranks and diagonals are already dealt with, so dy is not zero and
        // k is at least 1.
        const int lf = bf < tf ? bf : tf, lr = bf < tf ? br : tr;
        const int rf = bf < tf ? tf : bf, rr = bf < tf ? tr : br;
        const int dx = rf - lf, dy = rr - lr, sy = Sgn(dy);
        const int k = std::abs(std::abs(dx) - std::abs(dy)) / 2;
        // Wider than tall: the corners lie between the two files. Bishop (2,2) and target (6,4)
        // give k = 1 and the corners (3,1) and (5,5).
        if (std::abs(dy) < std::abs(dx)) {
            cand[0][0] = lf + k, cand[0][1] = lr - sy * k;
            cand[1][0] = rf - k, cand[1][1] = rr + sy * k;
        } else {
            // Taller than wide: the corners lie outside the two files. Bishop (2,2) and target
            // (4,6) give k = 1 and the corners (1,3) and (5,5).
            cand[0][0] = lf - k, cand[0][1] = lr + sy * k;
            cand[1][0] = rf + k, cand[1][1] = rr - sy * k;
        }
    }
    int n = 0;
    for (const auto& c : cand) {
        // This must come before Sq, because off-board coordinates would yield a wrong or negative
        // index into the board.
        if (!OnBoard(c[0], c[1])) continue;
        const int s = Sq(c[0], c[1]);
        if ((m_arBoard[s] & WHITE) || !IsDiagonal(bf, br, c[0], c[1]) ||
            !IsPathClear(m_arBoard, bf, br, c[0], c[1]))
            continue;
        if (WhiteMayGo(*this, b, s) && SafeAfterWhiteMove(*this, b, s)) out[n++] = (unsigned char)s;
    }
    return (unsigned char)n;
}

template unsigned char TChessboard::CanWhiteKnightAttack<true, false, true>(signed char,
                                                                           signed char,
                                                                           unsigned char*) const;
template unsigned char TChessboard::CanWhiteBishopAttack<true, false, true>(signed char,
                                                                           signed char,
                                                                           unsigned char*) const;

// True if one king step to a square Black does not attack brings the king next to any of the
// listed squares. A count of zero gives false.
bool TChessboard::CanWhiteKingAttackAnyOf(unsigned char count, const unsigned char* squares) const
{
    const int king = WhiteKingSquare();
    // With the king still on the board it would shield squares behind it: a black rook on 0
    // checking a king on 4 also covers 5, which shows only once 4 is empty.
    TLiftedByte lifted(*this, king);
    for (int i = 0; i < count; ++i) {
        // At distance 1 the king attacks the square already, and beyond 2 a single step cannot
        // bring it adjacent.
        if (KingDistance(king, squares[i]) != 2) continue;
        TCustomSetOfSquares<23> between;
        GetSquaresInBetween((unsigned char)king, squares[i], between);
        for (int j = 0; j < between.Size(); ++j) {
            const int s = between[j];
            // Only a white piece blocks the step. A black one may be captured, provided the attack
            // test finds its square uncovered.
            if (m_arBoard[s] & WHITE) continue;
            if (!IsSquareAttackedByBlack<true>((char)(s & 7), (char)(s >> 3))) return true;
        }
    }
    return false;
}
