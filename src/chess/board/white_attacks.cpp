// Moves of one white piece, or of any white piece, after which White attacks a square; safe
// attacks, and white pawns that can safely come to attack a square off a given line.
#include "chess/board/chessboard.h"

#include "chess/board/hypothetical_move.h"
#include "chess/board/tactics_impl.h"
#include "chess/board/tactics_lines.h"

namespace {

// Steps as {file, rank}. The case for a bishop or rook passes its own table here to the helpers,
// and the 4 given to SlideToAttack with kDiagonals is the table's length.
constexpr int kDiagonals[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr int kStraights[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

}  // namespace

// Fill chooses the kind of answer. With it, the moves go to out and the result is their number,
// which CanWhiteAttack relies on to place the next piece's moves. Without it, the first hit
// returns 1 and out may be null. When White is in check every legal move of the piece is tried;
// otherwise geometry picks the candidate squares.
template <bool Fill, bool Second>
unsigned char TChessboard::CanWhitePieceAttack(char file, char rank, char targetFile,
                                               char targetRank, TMove* out) const
{
    THits<Fill> hits{out};
    const int s = Sq(file, rank), x = Sq(targetFile, targetRank);
    const int sf = file, sr = rank, xf = targetFile, xr = targetRank;

    // In check: the piece's legal moves, each tried on the node.
    if (m_chWhiteKingChecker != NO_SQUARE) {
        TMove moves[32];
        int n = FindMoves4WhiteByIndex<false, false>((unsigned char)s, moves);
        // Generated moves may leave the king in check, so they are filtered before one can count
        // as a hit.
        n = FilterOutIllegalWhiteMoves(moves, (unsigned char)n);
        for (int i = 0; i < n; ++i) {
            const TMove& m = moves[i];
            // A piece that lands on x does not attack x itself, so the question becomes whether
            // another white piece covers x after the move.
            const bool hit = m.to == x ? IsSquareAttackedByWhiteIfMove<true>(targetFile,
                                                                            targetRank, m)
                                       : MoveAttacksAfter<true>(*this, m, x);
            if (hit && hits.HitWhole(m)) return 1;
        }
        return hits.Result();
    }

    auto genMoves = [this](int square, TMove* moves) {
        return FindMoves4WhiteByIndex<false, false>((unsigned char)square, moves);
    };
    switch (m_arBoard[s]) {
    case WK:
        // One king step brings x into reach only from distance two: from e1, the target e3 is
        // attacked from d2, e2 or f2. The step must also avoid white pieces and squares Black
        // attacks.
        if (KingDistance(s, x) == 2) {
            TCustomSetOfSquares<23> common;
            GetSquaresInBetween((unsigned char)s, (unsigned char)x, common);
            for (int i = 0; i < common.Size(); ++i) {
                const int y = common[i];
                if ((m_arBoard[y] & WHITE) ||
                    IsSquareAttackedByBlack<true>((char)(y & 7), (char)(y >> 3)))
                    continue;
                if (hits.Hit(s, y)) return 1;
            }
        }
        // Square 4 is e1. Castling is recorded as the king's move to 6 (g1) or 2 (c1), although
        // the rook may be the piece that then attacks x.
        if (s == 4) {
            if (CastlingAttacks<true>(*this, x, true) && hits.Hit(4, 6)) return 1;
            if (CastlingAttacks<true>(*this, x, false) && hits.Hit(4, 2)) return 1;
        }
        if (GeneralDiscovery<true>(*this, s, x, hits, genMoves)) return 1;
        break;
    case WP: {
        bool doublePush = false;
        // After its move a pawn stands on the third rank or higher, so it attacks the fourth rank
        // (xr 3) at the lowest. A capture shifts it one file and its attack one more, hence at
        // most two files.
        if (xr >= 3 && std::abs(xf - sf) <= 2) {
            const int d = std::abs(xf - sf);
            auto tryMove = [&](int y, bool needsBlack) {
                if (needsBlack ? !(m_arBoard[y] & BLACK) : m_arBoard[y] != 0) return false;
                return !WhitePinnedFor(*this, s, y) && hits.Hit(s, y);
            };
            // A capture towards the target: for b2 and d4 the pawn must take on c3, file (1 + 3) /
            // 2 = 2, rank index 1 + 1 = 2.
            if (d == 2 && xr == sr + 2) {
                if (tryMove(Sq((sf + xf) / 2, sr + 1), true)) return 1;
            } else if (d == 1 && xr == sr + 2) {
                // A single push: e2-e3 attacks d4 and f4.
                if (tryMove(s + 8, false)) return 1;
            } else if (d == 1 && sr == 1 && xr == 4) {
                doublePush = true;
                // e2-e4 attacks d5 and f5. The square passed over must be empty too; tryMove
                // checks only the landing square.
                if (!m_arBoard[s + 8] && tryMove(s + 16, false)) return 1;
            } else if (d == 0 && xr == sr + 2) {
                // With the target two squares straight ahead, a capture to either side attacks it:
                // for e2 and e4 that is d3 (s + 7) or f3 (s + 9). The file tests stop the index
                // from wrapping round the board edge.
                if (sf > 0 && tryMove(s + 7, true)) return 1;
                if (sf < 7 && tryMove(s + 9, true)) return 1;
            }
        }
        // The branches above need xr == sr + 2 or a pawn on its starting rank, so a pawn about to
        // promote is handled only here, where the new piece's attack counts.
        if (sr == 6 && !doublePush) {
            const int candidates[3] = {s + 8, sf > 0 ? s + 7 : -1, sf < 7 ? s + 9 : -1};
            for (int i = 0; i < 3; ++i) {
                const int q = candidates[i];
                // -1 marks a capture off the board, and a piece promoted on x itself would not be
                // attacking x.
                if (q < 0 || q == x) continue;
                if (i == 0 ? m_arBoard[q] != 0 : !(m_arBoard[q] & BLACK)) continue;
                if (WhitePinnedFor(*this, s, q)) continue;
                if (hits.Added(CanPromotedWhiteFigureAttack<Fill>(
                        (char)sf, (char)sr, (char)(q & 7), (char)7, (char)xf, (char)xr,
                        hits.Next())))
                    return 1;
            }
        }
        if (GeneralDiscovery<true>(*this, s, x, hits, genMoves)) return 1;
        break;
    }
    case WB:
        if (SlideToAttack<true>(*this, s, x, kDiagonals, 4, hits)) return 1;
        if (OwnMovesUncover<true>(*this, s, x, true, kDiagonals, hits)) return 1;
        break;
    case WR:
        if (RookToAttack<true>(*this, s, x, hits)) return 1;
        if (OwnMovesUncover<true>(*this, s, x, false, kStraights, hits)) return 1;
        break;
    case WQ:
        // No search for uncovered lines is needed: where a line piece behind the queen would reach
        // x through her square, she already attacks x along that line.
        if (SlideToAttack<true>(*this, s, x, kQueenDirections, 8, hits)) return 1;
        break;
    case WN: {
        const signed char* diffs = KnightDiffs(s);
        for (int i = 0, n = KnightJumpCount(s); i < n; ++i) {
            const int y = s + diffs[i];
            // The landing square must itself be a knight's jump from x: from g1 with target e5, f3
            // qualifies while e2 and h3 do not.
            if (!IsKnightJump(y, x) || (m_arBoard[y] & WHITE) || WhitePinnedFor(*this, s, y))
                continue;
            if (hits.Hit(s, y)) return 1;
        }
        if (GeneralDiscovery<true>(*this, s, x, hits, genMoves)) return 1;
        break;
    }
    default: break;
    }
    return hits.Result();
}

template <bool Fill>
unsigned char TChessboard::CanPromotedWhiteFigureAttack(char pawnFile, char pawnRank,
                                                        char promFile, char promRank, char file,
                                                        char rank, TMove* out) const
{
    return PromotedFigureAttacks<Fill>(*this, Sq(pawnFile, pawnRank), Sq(promFile, promRank),
                                       Sq(file, rank), out);
}

namespace {

// The pin pre-filter of the side-wide query: a pawn able to move along its king's line is
// examined untested; any other piece pinned so that it cannot move at all is left out.
bool WhitePieceMayMove(const TChessboard& b, int q)
{
    const unsigned char p = b.m_arBoard[q];
    if (p == WK) return true;
    const int f = q & 7, r = q >> 3, kf = b.m_posWhiteKing.x, kr = b.m_posWhiteKing.y;
    if (p == WP) {
        // A push stays on the king's file, so a pin along that file cannot forbid it.
        if (f == kf && r < 7 && !b.m_arBoard[q + 8]) return true;
        // For a pawn diagonally next to the king, look one square further on: with king e1 and
        // pawn f2 that is g3. A black piece there might be the pinning one, which the pawn may
        // take. If the square is off the board, as with king g1 and pawn h2, nothing can pin from
        // there.
        if (r == kr + 1 && std::abs(f - kf) == 1) {
            const int bf = f + (f - kf), br = r + 1;
            if (!OnBoard(bf, br) || (b.m_arBoard[Sq(bf, br)] & BLACK)) return true;
        }
        return !b.IsWhiteFigureAbsolutelyPinned<true>((char)f, (char)r);
    }
    return !b.IsWhiteFigureAbsolutelyPinned<false>((char)f, (char)r);
}

}  // namespace

// Asks CanWhitePieceAttack for each white piece except one standing on the target. With Fill the
// result is the total number of moves, and out must have room for them all; without it the search
// stops at the first piece that can attack.
template <bool Fill, TChessboard::EInclKing K, bool Third, bool Fourth>
unsigned char TChessboard::CanWhiteAttack(char file, char rank, TMove* out) const
{
    const int target = Sq(file, rank);
    int n = 0;
    for (int q = 0; q < 64; ++q) {
        if (q == target || !(m_arBoard[q] & WHITE)) continue;
        if (K == EXCL_KING && m_arBoard[q] == WK) continue;
        if (!WhitePieceMayMove(*this, q)) continue;
        // Each piece writes behind the moves already found: after counts of 2 and 3 the next one
        // starts at out + 5.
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

// Collects the attacking moves and accepts the first whose landing square Black could not capture
// on. The square tested is where the moved piece lands, even if the attack comes from a piece
// behind it.
template <bool B>
bool TChessboard::CanWhiteSafelyAttack(char file, char rank) const
{
    TMove moves[250];
    const int n = CanWhiteAttack<true, INCL_KING, false, false>(file, rank, moves);
    for (int i = 0; i < n; ++i) {
        // With the piece still on its old square, a black line through that square would look
        // closed: a rook going from e4 to e2 is open to a rook on e8 only once e4 is empty.
        TTakenOffWithChecks lifted(*this, moves[i].from);
        const int to = moves[i].to;
        if (!CouldBlackCapture<false, (char)0, false>((char)(to & 7), (char)(to >> 3)))
            return true;
    }
    return false;
}

template <bool B>
bool TChessboard::CanWhiteSafelyAttackIfTakeOffAndMove(char file, char rank,
                                                       unsigned char takeOff, TMove& move) const
{
    // The piece comes off before the move is played, so the move is set up on the reduced board.
    // Destruction runs in reverse order, the move first.
    TTakenOff taken(*this, takeOff);
    THypotheticalMove played(*this, move);
    return played.Board().CanWhiteSafelyAttack<true>(file, rank);
}

// Looks at the two squares d from which a white pawn would attack the target, for e5 these are d4
// and f4, and asks whether a pawn can arrive there by push, double push or capture. A d between a
// and b is rejected.
template <bool B>
bool TChessboard::CanWhitePawnAttackNotBetween(unsigned char target, unsigned char a,
                                               unsigned char b) const
{
    // A pawn that has just moved attacks the fourth rank at the lowest. This also keeps d - 8 on
    // the board.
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
        const int d = Sq(dfile, y - 1);
        const bool offLine = !IsSquareBetween((unsigned char)d, a, b);
        // A push onto d.
        const int below = d - 8;
        if (m_arBoard[below] == WP && !m_arBoard[d] && !WhitePinnedFor(*this, below, d) &&
            offLine && safeAfter(below, d))
            return true;
        // A double push onto d.
        if (y == 4) {
            // A double push ends on the fourth rank, so it can only serve a target on the fifth, y
            // == 4.
            const int start = Sq(dfile, 1);
            if (m_arBoard[start] == WP && !m_arBoard[Sq(dfile, 2)] && !m_arBoard[d] &&
                !WhitePinnedFor(*this, start, d) && offLine && safeAfter(start, d))
                return true;
        }
        // A capture onto d.
        if ((m_arBoard[d] & BLACK) && offLine && WhitePawnAttacks((char)dfile, (char)(y - 1))) {
            // When one of two pawns captures on d, the other still covers it, so safeAfter is not
            // asked.
            if (TwoWhitePawnsAttack<true>((char)dfile, (char)(y - 1))) return true;
            const unsigned char pawn = GetWhitePawnThatAttacks((char)dfile, (char)(y - 1));
            // A value of 64 or more is not a square and must not reach safeAfter.
            if (pawn < 64 && safeAfter(pawn, d)) return true;
        }
    }
    return false;
}

template <bool B>
bool TChessboard::CanWhitePawnAttackNotBetweenIfMove(unsigned char target, unsigned char a,
                                                     unsigned char b, TMove move) const
{
    // The question goes to played.Board(), since the move must count for both the pawns and
    // Black's captures.
    THypotheticalMove played(*this, move);
    return played.Board().CanWhitePawnAttackNotBetween<true>(target, a, b);
}

// The template bodies live in this source file, so other sources can link only to the combinations
// listed here. A new one needs its own line.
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
