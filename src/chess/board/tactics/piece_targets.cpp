// What one piece attacks (the enemy or own pieces it hits, the strongest of them, the squares
// it controls) and square control near the kings.
#include "chess/board/core/chessboard.h"

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// Answers what a piece hits and who controls the squares around the kings, reading the board
// without changing it. The listing functions share one walk over the attacked squares, which
// passes each target to a filter by colour and piece type and then to a pin test; the strongest
// figure is picked from such a list. The set of controlled squares has its own walk, because it
// also needs the empty squares along a ray. The king questions at the end combine attacker lists
// with distances to the two kings. In lists, a value below ATTACKER_PINNED is a plain square, and
// higher ones carry a mark.
constexpr int kRookRays[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr int kBishopRays[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr int kKingSteps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                  {0, 1},   {1, -1}, {1, 0},  {1, 1}};

// Visits the squares the piece on `square` attacks, in the fixed order: rook rays, bishop
// rays (a queen does both), pawn captures, knight jumps, else the eight king steps. On rays
// only the first occupied square is visited; visit(target, ray) gets the ray index (0..7) or
// -1 for a pawn capture, -2 for a knight jump, -3 for a king step.
template <class Visit>
void VisitAttackedPieces(const TChessboard& b, int square, Visit visit)
{
    const unsigned char p = b.m_arBoard[square];
    const int f = square & 7, r = square >> 3;
    if (p & (PT_ROOK | PT_BISHOP)) {
        if (p & PT_ROOK)
            for (int i = 0; i < 4; ++i) {
                const int s = FirstOccupied(b.m_arBoard, f, r, kRookRays[i][0], kRookRays[i][1]);
                if (s >= 0) visit(s, i);
            }
        if (p & PT_BISHOP)
            for (int i = 0; i < 4; ++i) {
                const int s =
                    FirstOccupied(b.m_arBoard, f, r, kBishopRays[i][0], kBishopRays[i][1]);
                if (s >= 0) visit(s, 4 + i);
            }
        return;
    }
    if (board_lines::IsPawn(p)) {
        // Any pawn code other than WP captures down the board, so a marked black pawn needs no
        // case of its own.
        const int dr = p == WP ? 1 : -1;
        for (const int df : {-1, 1})
            if (OnBoard(f + df, r + dr)) visit(Sq(f + df, r + dr), -1);
        return;
    }
    if (p & PT_KNIGHT) {
        const signed char* diffs = KnightDiffs(square);
        for (int i = 0, n = KnightJumpCount(square); i < n; ++i) visit(square + diffs[i], -2);
        return;
    }
    // Whatever is neither slider, pawn nor knight is taken for a king, so the square asked about
    // must hold a piece. As with pawns and knights, empty targets are visited too and left for the
    // visitor to drop.
    for (const auto& d : kKingSteps)
        if (OnBoard(f + d[0], r + d[1])) visit(Sq(f + d[0], r + d[1]), -3);
}

// Lists the hits of the piece on `square` among the pieces `isHit` accepts, +64 where the
// attacker is pinned for that capture.
template <class IsHit>
unsigned char ListAttacked(const TChessboard& b, int square, unsigned char* out, IsHit isHit)
{
    int n = 0;
    // Minus one means not asked yet. A pinned knight cannot stay on its pin line with any jump, so
    // one answer serves all its targets and is fetched only once a hit is found.
    int knightPinned = -1;
    const unsigned char p = b.m_arBoard[square];
    const int f = square & 7, r = square >> 3;
    VisitAttackedPieces(b, square, [&](int s, int kind) {
        if (!isHit(b.m_arBoard[s])) return;
        bool pinned = false;
        // Sliders and pawns are asked target by target, since a pinned one may still capture along
        // the pin line. King steps match neither branch and are listed unmarked, even when the
        // target is defended.
        if (kind >= -1) {
            pinned = b.IsPinned((char)f, (char)r, (char)(s & 7), (char)(s >> 3));
        } else if (kind == -2) {
            if (knightPinned < 0)
                knightPinned = (p & WHITE) ? b.IsWhiteFigureAbsolutelyPinned<false>((char)f, (char)r)
                                           : b.IsBlackFigureAbsolutelyPinned((char)f, (char)r);
            pinned = knightPinned != 0;
        }
        // A hit on square 35 is stored as 35, or as 99 when the attacker is pinned for it, so the
        // mark must be taken off before the entry is used as a board index.
        out[n++] = (unsigned char)(s + (pinned ? TB::ATTACKER_PINNED : 0));
    });
    return (unsigned char)n;
}

}  // namespace

// The colour of the attacker is not checked: asked about a white piece, this lists the white
// pieces it covers. With FiguresOnly, pawns and the king are left out.
template <bool FiguresOnly>
unsigned char TChessboard::GetWhitePiecesAttackedBy(unsigned char square,
                                                    unsigned char* out) const
{
    return ListAttacked(*this, square, out, [](unsigned char p) {
        return (p & WHITE) && (!FiguresOnly || (p & (PT_BISHOP | PT_ROOK | PT_KNIGHT)));
    });
}

// Black's figures are asked by their type bits, not by a code of 0x84 or more: a pawn held by
// the no-advance mark (0xA2) has such a code but is a pawn, and listed as a figure it would be
// the strongest figure hit or an undefended figure where only a pawn stands.
template <bool FiguresOnly>
unsigned char TChessboard::GetBlackPiecesAttackedBy(unsigned char square,
                                                    unsigned char* out) const
{
    return ListAttacked(*this, square, out, [](unsigned char p) {
        return (p & BLACK) && (!FiguresOnly || (p & (PT_BISHOP | PT_ROOK | PT_KNIGHT)));
    });
}

// Picks the most valuable enemy figure that the piece is free to capture, or NO_SQUARE when there
// is none. Whether that figure is defended plays no part.
template <bool Reserved>
unsigned char TChessboard::GetStrongestFigureAttackedBy(unsigned char square) const
{
    // Eight entries are enough: a queen has eight rays with one hit on each, and a knight or king
    // has at most eight targets.
    unsigned char list[8];
    const int n = (m_arBoard[square] & BLACK) ? GetWhitePiecesAttackedBy<true>(square, list)
                                              : GetBlackPiecesAttackedBy<true>(square, list);
    int best = NO_SQUARE, bestValue = -1;
    for (int i = 0; i < n; ++i) {
        if (list[i] & ATTACKER_PINNED) continue;
        const int value = ValueOf(m_arBoard[list[i]]);
        // The strict comparison keeps the first of equal values, so the visiting order decides: of
        // two knights hit by a rook, the one on the lower-file side is returned before one on the
        // higher-file side.
        if (value > bestValue) {
            bestValue = value;
            best = list[i];
        }
    }
    return (unsigned char)best;
}

// Collects control rather than moves: empty squares count, and so does the first piece on a ray,
// whatever its colour. Pinned pieces contribute only what their pin line allows.
template <bool Reserved>
void TChessboard::GetSquaresAttackedBy(unsigned char square, TCustomSetOfSquares<23>& set) const
{
    set.Clear();
    auto add = [&](int s) {
        // A queen in the middle of an open board reaches up to 27 squares, more than the set's 23,
        // so the surplus is dropped here. Straight lines are walked first, which means the squares
        // left out are diagonal ones.
        if (set.m_nCount < 23) set.Insert((unsigned char)s);
    };
    const unsigned char p = m_arBoard[square];
    const int f = square & 7, r = square >> 3;
    auto walk = [&](int df, int dr) {
        for (int x = f + df, y = r + dr; OnBoard(x, y); x += df, y += dr) {
            add(Sq(x, y));
            if (m_arBoard[Sq(x, y)]) break;
        }
    };
    if (p & (PT_ROOK | PT_BISHOP)) {
        if (p & PT_ROOK) {
            // A rank (file) is skipped whole when the piece may not move along it.
            const int sideFile = f > 0 ? f - 1 : f + 1, sideRank = r > 0 ? r - 1 : r + 1;
            // One neighbour stands for both directions, because a pin along the rank permits both
            // and any other pin forbids both. On file 0 the neighbour is file 1, which keeps the
            // tested square on the board.
            if (!IsPinned((char)f, (char)r, (char)sideFile, (char)r)) {
                walk(-1, 0);
                walk(1, 0);
            }
            if (!IsPinned((char)f, (char)r, (char)f, (char)sideRank)) {
                walk(0, -1);
                walk(0, 1);
            }
        }
        if (p & PT_BISHOP)
            for (const auto& d : kBishopRays) {
                if (!OnBoard(f + d[0], r + d[1])) continue;
                if (IsPinned((char)f, (char)r, (char)(f + d[0]), (char)(r + d[1]), p)) continue;
                walk(d[0], d[1]);
            }
        return;
    }
    if (board_lines::IsPawn(p)) {
        const int dr = p == WP ? 1 : -1;
        for (const int df : {-1, 1})
            if (OnBoard(f + df, r + dr) &&
                !IsPinned((char)f, (char)r, (char)(f + df), (char)(r + dr)))
                add(Sq(f + df, r + dr));
        return;
    }
    if (p & PT_KNIGHT) {
        const bool pinned = (p & WHITE) ? IsWhiteFigureAbsolutelyPinned<false>((char)f, (char)r)
                                        : IsBlackFigureAbsolutelyPinned((char)f, (char)r);
        // A pinned knight leaves the set empty, as no jump keeps it on the line.
        if (pinned) return;
        const signed char* diffs = KnightDiffs(square);
        for (int i = 0, n = KnightJumpCount(square); i < n; ++i) add(square + diffs[i]);
        return;
    }
    for (const auto& d : kKingSteps)
        if (OnBoard(f + d[0], r + d[1])) add(Sq(f + d[0], r + d[1]));
}

// --- Square control near the kings ------------------------------------------------------

template <bool Reserved>
unsigned char TChessboard::AreSquaresAttackedByWhiteAndNotByBlack(char firstFile, char firstRank,
                                                                  char lastFile,
                                                                  char lastRank) const
{
    // One qualifying square in the rectangle, both corners included, is enough for 1; the squares
    // are not required to qualify together. A rectangle whose last file or rank lies before its
    // first gives 0.
    for (int f = firstFile; f <= lastFile; ++f)
        for (int r = firstRank; r <= lastRank; ++r) {
            if (IsSquareAttackedByBlack<false>((char)f, (char)r)) continue;
            const int s = Sq(f, r);
            const int dB = KingDistance(m_posBlackKing, s), dW = KingDistance(m_posWhiteKing, s);
            // Here the black king could take a lone attacker, so a second one must back it up, and
            // at least one must be free to capture. With the list {12, 83}, 83 being square 19
            // marked as pinned, the answer is 1; with {12} alone the square is passed over.
            if (dB <= 1 && dW >= 2) {
                unsigned char list[32];
                const int n = IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS,
                                                       INCL_BATTERIES>((char)f, (char)r, list);
                if (n < 2) continue;
                for (int i = 0; i < n; ++i)
                    if (list[i] < ATTACKER_PINNED) return 1;
            } else if (dB >= 2 && dW <= 1) {
                // The white king controls the square by itself and the black king is too far away
                // to contest it.
                return 1;
            } else if (IsSquareAttackedByWhite_DontUsePositions<false>((char)f, (char)r)) {
                // Reached when the square is near both kings or near neither; any attack this test
                // finds is then enough.
                return 1;
            }
        }
    return 0;
}

// Asks whether Black outnumbers a single white defender of b with pieces of the kind that move
// along the line from b to a. That line must be empty between the two squares, except that the
// white king may stand on it.
bool TChessboard::BlackHaveDoubleAttackOnThrough(unsigned char a, unsigned char b) const
{
    const int af = a & 7, ar = a >> 3, bf = b & 7, br = b >> 3;
    // A square and itself share no line: there would be no step to walk between them and no
    // kind of line, file or diagonal, by which to count Black's attackers.
    if (a == b || !AreAligned(af, ar, bf, br)) return false;
    // The step leads from b towards a: for b = 21 and a = 39 it is 1 + 8 = 9, so the walk looks at
    // 30 and stops at 39. Neither end square is examined.
    const int step = Sgn(af - bf) + 8 * Sgn(ar - br);
    int between = 0;
    for (int s = b + step; s != a; s += step)
        if (m_arBoard[s]) {
            if (m_arBoard[s] != WK || ++between > 1) return false;
        }
    unsigned char list[32];
    const int w = IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
        (char)bf, (char)br, list);
    const int k = KingDistance(m_posWhiteKing, b) == 1 ? 1 : 0;
    // Exactly one defender is required, either one entry in White's list or the adjacent king. An
    // uncovered square and one covered twice both give false.
    if (w + k != 1) return false;
    // A queen carries both bits and so fits either kind of line. The bit tells the kind of piece
    // only; it does not prove that an attacker stands on the line through a.
    const unsigned char lineBit = (af == bf || ar == br) ? PT_ROOK : PT_BISHOP;
    if (k == 1) {
        // With the king as sole defender, a second black attacker of any kind, even a pinned one
        // or the black king, is enough support, provided one free attacker is of the line's kind.
        const int n = IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ALL_ATTACKERS,
                                               INCL_BATTERIES>((char)bf, (char)br, list);
        if (n < 2) return false;
        for (int i = 0; i < n; ++i)
            if (list[i] < ATTACKER_PINNED && (m_arBoard[list[i]] & lineBit)) return true;
        return false;
    }
    const int n = IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
        (char)bf, (char)br, list);
    if (n < 2) return false;
    int direct = 0;
    bool behind = false;
    for (int i = 0; i < n; ++i) {
        // The mask strips the battery mark to get the square. Pinned pieces were excluded from
        // this list, so each entry is either direct or part of a battery.
        const bool onLine = (m_arBoard[list[i] & ATTACKER_SQUARE] & lineBit) != 0;
        if (list[i] < ATTACKER_PINNED) direct += onLine;
        else if (list[i] >= ATTACKER_BATTERY) behind |= onLine;
    }
    // Against a defending piece Black needs two line pieces: both attacking directly, or one
    // directly with another behind. Pieces that only stand behind others do not suffice.
    return direct >= 2 || (direct == 1 && behind);
}

// Grades a rook placed on the square, without checking what stands there: 2 when it is beside the
// king on his rank or file, 1 when it reaches a square next to him, else 0. The king's own square
// gives 0.
template <bool Reserved>
unsigned char TChessboard::DoesRookAttackAroundBlackKing(unsigned char square) const
{
    const int f = square & 7, r = square >> 3, kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    if ((r == kr && std::abs(f - kf) == 1) || (f == kf && std::abs(r - kr) == 1)) return 2;
    if (std::abs(f - kf) <= 1 && r != kr) {
        const int dr = Sgn(kr - r);
        for (int y = r + dr; y >= 0 && y < 8; y += dr) {
            // Nearness is tested before occupancy, so an occupied square beside the king still
            // counts as reached. With the king on file 4, rank 7 and the rook on file 3, rank 0,
            // ranks 1 to 5 must be empty and rank 6 gives 1.
            if (std::abs(y - kr) <= 1) return 1;
            if (m_arBoard[Sq(f, y)]) break;
        }
    }
    if (std::abs(r - kr) <= 1 && f != kf) {
        const int df = Sgn(kf - f);
        for (int x = f + df; x >= 0 && x < 8; x += df) {
            if (std::abs(x - kf) <= 1) return 1;
            if (m_arBoard[Sq(x, r)]) break;
        }
    }
    return 0;
}

// The template bodies live in this .cpp, so other source files can link only to the versions
// instantiated here; a call with another argument needs its own line.
template unsigned char TChessboard::GetWhitePiecesAttackedBy<true>(unsigned char,
                                                                  unsigned char*) const;
template unsigned char TChessboard::GetWhitePiecesAttackedBy<false>(unsigned char,
                                                                   unsigned char*) const;
template unsigned char TChessboard::GetBlackPiecesAttackedBy<true>(unsigned char,
                                                                  unsigned char*) const;
template unsigned char TChessboard::GetBlackPiecesAttackedBy<false>(unsigned char,
                                                                   unsigned char*) const;
template unsigned char TChessboard::GetStrongestFigureAttackedBy<true>(unsigned char) const;
template void TChessboard::GetSquaresAttackedBy<true>(unsigned char,
                                                      TCustomSetOfSquares<23>&) const;
template unsigned char TChessboard::AreSquaresAttackedByWhiteAndNotByBlack<true>(char, char, char,
                                                                                char) const;
template unsigned char TChessboard::DoesRookAttackAroundBlackKing<true>(unsigned char) const;
