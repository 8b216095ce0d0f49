// Tests of Black's reply ordering about one answer: the rook's reach and the undefended minor
// pieces it hits, white pieces near the black king, knight forks, the white figure behind a
// checked king, the figures the black king attacks, whether a queen check may lead to a short
// mate, and what a king move does to the squares around it and to Black's passed pawns.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "chess/board/core/board_masks.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

using B = TChessboard;

// Squares are numbered rank * 8 + file, so the low three bits are the file and the rest is the
// rank: square 35 is file 3, rank 4.
constexpr char F(int sq) { return (char)(sq & 7); }
constexpr char R(int sq) { return (char)(sq >> 3); }

// The position of a line in this table is the ray index d that kRookRays, kRayShift and kRayUp
// share, so the four entries can only be reordered together with those tables.
constexpr int kLines[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// The squares beyond each square along the four lines of kLines, up to the board's edge, and
// how many they are.
struct TRookRays {
    uint64_t of[64][4];
    unsigned char length[64][4];
};
constexpr TRookRays kRookRays = [] {
    // The masks and lengths have to start at zero, since the loop below only ORs bits in and
    // counts up. From square 0, ray 0 collects squares 1 to 7 with length 7, while ray 1 leaves
    // the board at once and stays empty with length 0.
    TRookRays t{};
    for (int sq = 0; sq < 64; ++sq)
        for (int d = 0; d < 4; ++d)
            for (int f = (sq & 7) + kLines[d][0], r = (sq >> 3) + kLines[d][1];
                 f >= 0 && f < 8 && r >= 0 && r < 8; f += kLines[d][0], r += kLines[d][1]) {
                t.of[sq][d] |= 1ull << (r * 8 + f);
                ++t.length[sq][d];
            }
    return t;
}();

// The shift that turns a square difference along each line of kLines into steps.
constexpr int kRayShift[4] = {0, 0, 3, 3};

// Whether the rays of kLines run up the board (their first piece is the lowest square).
constexpr bool kRayUp[4] = {true, false, true, false};

// The first of the pieces `blockers` on ray d of a square.
int FirstOnRay(int d, uint64_t blockers)
{
    // The mask must hold at least one piece: with none the result would be 64 on an upward ray and
    // -1 on a downward one, and the callers use it as a board index. On a downward ray from square
    // 40 with pieces on 8 and 24 the highest bit, 24, is the nearest piece.
    return kRayUp[d] ? std::countr_zero(blockers) : 63 - std::countl_zero(blockers);
}

bool IsWhiteFigureCode(unsigned char p)
{
    // This rests on the numeric order of the type codes: any white type whose code lies below
    // PT_BISHOP is not a figure here. Renumbering the types would change what the knight fork,
    // king attack and checked king tests count.
    return (p & WHITE) && (p & PT_MASK) >= PT_BISHOP;
}

int SignOf(int v) { return (v > 0) - (v < 0); }

// A side's material from the node's piece counts, which leave out a pawn held by the no-advance
// mark.
int SideMaterial9(const TChessboard& b, int colour)
{
    // The colour, 0 for White and 1 for Black, is added to the index of White's counter, so each
    // black counter must directly follow its white one. A queen, a rook and two pawns give 9 + 5 +
    // 2 = 16.
    const unsigned char* c = b.m_arPieceCount;
    return 9 * c[B::PC_WQ + colour] + 5 * c[B::PC_WR + colour] +
           3 * (c[B::PC_WB + colour] + c[B::PC_WN + colour]) + c[B::PC_WP + colour];
}

// The three-files run of a pawn is blocked by a white king, a white pawn or a black pawn, one
// held by the no-advance mark too: it stands in the way for good.
bool PawnRunBlocked(const TChessboard& b, int square, bool white)
{
    // The run covers the pawn's own file and its neighbours, clipped at the board's edge. For a
    // white pawn on square 28 (file 4, rank 3) these are files 3 to 5 on ranks 4 to 6. The white
    // run stops at rank 6, so a white king on the last rank does not block it, while the black run
    // goes down to rank 0. The black king never blocks either run.
    const int f = square & 7, r = square >> 3;
    for (int x = std::max(0, f - 1); x <= std::min(7, f + 1); ++x) {
        if (white) {
            for (int y = r + 1; y <= 6; ++y) {
                const unsigned char p = b.m_arBoard[y * 8 + x];
                if (p == WK || p == WP || IsBlackPawnCode(p)) return true;
            }
        } else {
            for (int y = r - 1; y >= 0; --y) {
                const unsigned char p = b.m_arBoard[y * 8 + x];
                if (p == WK || p == WP || IsBlackPawnCode(p)) return true;
            }
        }
    }
    return false;
}

// The effective size of an attacker list: pinned entries, and entries standing behind one,
// do not count. The size is a byte, as the guard test below compares it: a list whose chained
// pinned entries take off more than it holds wraps round to a large size. The test only orders
// Black's answers, so such a size moves an answer in the order and decides nothing.
unsigned char EffectiveCount(const unsigned char* list, int n)
{
    int count = n;
    bool carry = false;
    for (int i = 0; i < n; ++i) {
        // Bit 128 of an entry ties the next entry to it, and bit 64 marks it as pinned. For two
        // entries of which the first has both bits, the first takes the count from 2 to 1 and sets
        // carry, and the second, tied to it, takes it to 0.
        const bool d = i > 0 && (list[i - 1] & 128) && carry;
        if (d) --count;
        if (list[i] & 64) {
            --count;
            carry = (list[i] & 128) || d;
        } else {
            // An entry that is itself only discounted for standing behind a pinned one passes the
            // discount on, so a longer chain is discounted to its end as long as its links carry
            // bit 128.
            carry = d;
        }
    }
    // With a pinned and linked first entry and a pinned second one, the count goes 2, 1, 0, -1,
    // and the cast returns 255.
    return (unsigned char)count;
}

bool InSet(const TCustomSetOfSquares<23>& set, int square)
{
    for (int i = 0; i < set.Size(); ++i)
        if (set[i] == square) return true;
    return false;
}

}  // namespace

namespace {

// The rook's room on the square: along each ray, the empty squares up to the first piece, and
// that piece when it is not Black's. The rays up the board meet their first piece at the
// lowest square, those down the board at the highest. With `LooseMinor` the walk also tells
// (bit 0x100) whether one of those first pieces is a white knight or bishop that no white
// piece defends, asked only while White has such a piece.
template <bool LooseMinor>
unsigned RookRoomWalk(const TChessboard& node, unsigned char square)
{
    // Both masks are built once and serve all four rays, so each ray costs one AND and one bit
    // scan instead of a walk over squares.
    const uint64_t occupied = SquaresWithAnyBit(node.m_arBoard, 0xFF);
    const uint64_t black = SquaresWithAnyBit(node.m_arBoard, BLACK);
    const bool minors = LooseMinor && (node.m_arPieceCount[TChessboard::PC_WN] ||
                                       node.m_arPieceCount[TChessboard::PC_WB]);
    unsigned count = 0;
    bool loose = false;
    for (int d = 0; d < 4; ++d) {
        const uint64_t blockers = kRookRays.of[square][d] & occupied;
        if (!blockers) {
            // With nothing in the way the whole ray is free, and FirstOnRay must not be asked, as
            // it needs a piece to find.
            count += kRookRays.length[square][d];
            continue;
        }
        // The empty squares before the first piece: its distance in steps less one.
        const int first = FirstOnRay(d, blockers);
        // A rook on 0 with a white knight on 3 gets 3 - 1 = 2 empty squares plus 1 for the knight;
        // a black piece on 3 would leave 2. Along a file the difference is a multiple of 8, so a
        // piece on 24 is also 24 >> 3 = 3 steps away.
        count += (unsigned)((std::abs(first - square) >> kRayShift[d]) - 1 + !((black >> first) & 1));
        // One loose minor settles the flag, so the costly attack test is not run for the remaining
        // rays, while the count still goes on.
        if (minors && !loose) {
            const unsigned char p = node.m_arBoard[first];
            loose = (p == WN || p == WB) &&
                    !node.IsSquareAttackedByWhite<true>(F(first), R(first));
        }
    }
    // A rook reaches at most 14 squares, so the count fits in the low byte and can't run into the
    // flag at 0x100.
    return (count & 0xFF) | (loose ? 0x100u : 0u);
}

}  // namespace

// Uses the walk without its search for loose minors, so no attack test is run and the cast to a
// byte drops nothing.
unsigned char TChessboard::FreeAroundBlackRook(unsigned char square) const
{
    return (unsigned char)RookRoomWalk<false>(*this, square);
}

// Answers the same question as bit 0x100 of BlackRookRoomAndLooseMinor but stops at the first hit
// and counts no room. A change to what makes a minor piece loose has to be made in both places.
bool TChessboard::DoesBlackRookAttackUndefendedMinorPieces(unsigned char square) const
{
    if (!m_arPieceCount[PC_WN] && !m_arPieceCount[PC_WB]) return false;
    // The first piece along each ray, from the square masks.
    const uint64_t occupied = SquaresWithAnyBit(m_arBoard, 0xFF);
    for (int d = 0; d < 4; ++d) {
        const uint64_t blockers = kRookRays.of[square][d] & occupied;
        if (!blockers) continue;
        const int first = FirstOnRay(d, blockers);
        const unsigned char p = m_arBoard[first];
        if ((p == WN || p == WB) && !IsSquareAttackedByWhite<true>(F(first), R(first))) return true;
    }
    return false;
}

// Gives both answers from one walk: a caller masks with 0xFF for the room and tests 0x100 for the
// loose minor.
unsigned TChessboard::BlackRookRoomAndLooseMinor(unsigned char square) const
{
    return RookRoomWalk<true>(*this, square);
}

// Reads the type of the piece from the board, so the piece must already stand on the square. The
// white king counts as a white piece here, and near means at most two king steps from the black
// king.
bool TChessboard::AttacksWhitePieceNearBlackKing(unsigned char square) const
{
    const unsigned char king = BlackKingSquare();
    const auto near = [&](int sq) {
        const unsigned char p = m_arBoard[sq];
        return (p & WHITE) && KingDistance(sq, king) <= 2;
    };
    const unsigned char kind = m_arBoard[square] & PT_MASK;
    const int f = F(square), r = R(square);
    if (kind == PT_KING) return false;
    if (kind == PT_KNIGHT) {
        static constexpr int jumps[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2},
                                            {1, -2},  {1, 2},  {2, -1},  {2, 1}};
        for (const auto& j : jumps)
            if (OnBoard(f + j[0], r + j[1]) && near(Sq(f + j[0], r + j[1]))) return true;
        return false;
    }
    // Pawns are looked at one rank down, the way black pawns capture, so the answer is meant for a
    // black piece.
    if (kind == PT_PAWN)
        return (OnBoard(f - 1, r - 1) && near(Sq(f - 1, r - 1))) ||
               (OnBoard(f + 1, r - 1) && near(Sq(f + 1, r - 1)));
    // Only a black piece or the edge ends this walk. A white piece more than two steps from the
    // black king is walked past, and the squares behind it are still looked at.
    const auto scan = [&](int df, int dr) {
        for (int x = f + df, y = r + dr; OnBoard(x, y); x += df, y += dr) {
            const unsigned char p = m_arBoard[Sq(x, y)];
            if (p & BLACK) return false;
            if (near(Sq(x, y))) return true;
        }
        return false;
    };
    // The line types are tested by bits, so a type that carries both bits tries all eight
    // directions.
    if ((kind & PT_ROOK) && (scan(-1, 0) || scan(1, 0) || scan(0, -1) || scan(0, 1))) return true;
    if ((kind & PT_BISHOP) && (scan(-1, -1) || scan(-1, 1) || scan(1, -1) || scan(1, 1))) return true;
    return false;
}

// Counts the white figures a knight on the square could take, leaving out jumps that a pin to the
// black king forbids. The pin test is run only for jumps that hit a figure, and only where a pin
// is possible at all.
template <bool Reserved>
unsigned char TChessboard::HowManyWhiteFiguresInKnightDiff(char square) const
{
    const unsigned char king = BlackKingSquare();
    const int f = F(square), r = R(square);
    // A piece that shares no file, rank or diagonal with its king cannot be pinned, which lets
    // most squares skip the pin test.
    const bool aligned = FileOf(king) == f || RankOf(king) == r ||
                         std::abs(FileOf(king) - f) == std::abs(RankOf(king) - r);
    // A pinning piece has to stand beyond the pinned one as seen from the king. For a piece on the
    // edge that place is off the board, unless the king is on the same edge line: with the king on
    // 28 and the piece on 4 nothing can stand behind it.
    const bool edgeOk = !OnEdge(square) || ShareEdgeLine(square, king);
    static constexpr int jumps[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2},
                                        {1, -2},  {1, 2},  {2, -1},  {2, 1}};
    unsigned char count = 0;
    for (const auto& j : jumps) {
        const int x = f + j[0], y = r + j[1];
        if (!OnBoard(x, y) || !IsWhiteFigureCode(m_arBoard[Sq(x, y)])) continue;
        if (aligned && edgeOk && InternalIsBlackPinned((char)f, (char)r, (char)x, (char)y)) continue;
        ++count;
    }
    return count;
}
// The template bodies stand in this source file, so a form used elsewhere has to be instantiated
// here; a call with another argument would not link.
template unsigned char TChessboard::HowManyWhiteFiguresInKnightDiff<true>(char) const;

// Finds a white figure that falls once the checked king steps out of the line, and returns its
// square, or -1 when there is none or taking it brings nothing.
template <bool Reserved>
char TChessboard::IsWhiteFigureBehindCheckedKing() const
{
    if (m_chWhiteKingChecker == NO_SQUARE) return -1;
    // The value 64 is not a board square; in that case the piece that has just moved is taken as
    // the checker.
    const unsigned char checker = m_chWhiteKingChecker == 64 ? m_lastMove.to : m_chWhiteKingChecker;
    const unsigned char c = m_arBoard[checker];
    const unsigned char ct = c & PT_MASK;
    if (ct != PT_BISHOP && ct != PT_ROOK && ct != PT_QUEEN) return -1;
    const unsigned char wk = WhiteKingSquare();
    // The step points from the checker through the king, and the walk starts on the king's far
    // side. With a checker on 4 and the king on 28 the step is one rank up and the first square
    // looked at is 36.
    const int df = SignOf(FileOf(wk) - FileOf(checker)), dr = SignOf(RankOf(wk) - RankOf(checker));
    int x = FileOf(wk) + df, y = RankOf(wk) + dr;
    while (OnBoard(x, y) && !m_arBoard[Sq(x, y)]) x += df, y += dr;
    if (!OnBoard(x, y)) return -1;
    const int sq = Sq(x, y);
    const unsigned char fig = m_arBoard[sq];
    if (!IsWhiteFigureCode(fig)) return -1;
    const int fv = s_arFigureValues[fig & PT_MASK], cv = s_arFigureValues[ct];
    // A figure worth more than the checker is a gain even if White takes back, so its defence is
    // not asked for.
    if (fv > cv) return (char)sq;
    if (fv == cv) {
        const unsigned char* n = m_arPieceCount;
        const unsigned char ft = fig & PT_MASK;
        // An even exchange also counts when it removes the last figure of its weight: a lone minor
        // piece with no queen or rook left, the only rook with no queen left, or the only queen.
        // Otherwise an equal or cheaper figure counts only when it is undefended.
        const bool last = ((ft == PT_BISHOP || ft == PT_KNIGHT) && !n[PC_WQ] && !n[PC_WR] &&
                           n[PC_WB] + n[PC_WN] == 1) ||
                          (ft == PT_ROOK && !n[PC_WQ] && n[PC_WR] == 1) || (ft == PT_QUEEN && n[PC_WQ] == 1);
        if (last) return (char)sq;
    }
    return IsSquareAttackedByWhite<true>((char)x, (char)y) ? (char)-1 : (char)sq;
}
template char TChessboard::IsWhiteFigureBehindCheckedKing<true>() const;

// Returns two counts in one value: the low byte holds the white figures next to the black king,
// the high byte those the king could win one after another.
template <unsigned char Reserved>
unsigned short TChessboard::FiguresAttackedByBlackKing() const
{
    static constexpr int dx[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    static constexpr int dy[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    unsigned char figures[8];
    int n = 0;
    for (int i = 0; i < 8; ++i)
        if (OnBoard(kf + dx[i], kr + dy[i]) && IsWhiteFigureCode(m_arBoard[Sq(kf + dx[i], kr + dy[i])]))
            figures[n++] = (unsigned char)Sq(kf + dx[i], kr + dy[i]);
    // With at most one figure the defence is not looked into and the high byte stays 0, even if
    // that lone figure is undefended. A caller may read the high byte only when the low one is 2
    // or more.
    if (n <= 1) return (unsigned short)n;
    unsigned char defenders[8][16];
    unsigned char counts[8];
    bool capturable[8] = {};
    int size = 0;
    for (int i = 0; i < n; ++i) {
        counts[i] = IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
            F(figures[i]), R(figures[i]), defenders[i]);
        if (counts[i] == 0) capturable[i] = true, ++size;
    }
    // The spreading below needs an undefended figure to start from and a defended one to reach;
    // otherwise the count is already final.
    if (size > 0 && size < n) {
        // A figure whose only defender is capturable becomes capturable itself. If A is
        // undefended, only A defends B and only B defends C, the size grows from 1 to 3 and the
        // result is 0x303. Passes repeat until one adds nothing, since a late figure may unlock
        // one earlier in the list.
        for (bool added = true; added;) {
            added = false;
            for (int i = 0; i < n; ++i) {
                if (capturable[i] || counts[i] != 1) continue;
                for (int j = 0; j < n; ++j)
                    if (capturable[j] && defenders[i][0] == figures[j]) {
                        capturable[i] = true;
                        ++size;
                        added = true;
                        break;
                    }
            }
        }
    }
    return (unsigned short)(n | (size << 8));
}
template unsigned short TChessboard::FiguresAttackedByBlackKing<130>() const;

// Filters positions where White is in check and Black's queen has just moved, so that the search
// for a short mate is spent only where the king is hemmed in. The answer is a hint to look further
// and proves no mate.
bool TChessboard::ShouldVerifyShortMateForBlack() const
{
    if (m_chWhiteKingChecker == NO_SQUARE) return false;
    const unsigned char q = m_lastMove.to;
    if (m_arBoard[q] != BQ || CouldWhiteCapture(F(q), R(q))) return false;
    const unsigned char wk = WhiteKingSquare();
    // This is the square next to the king on the queen's side: for a king on 4 and a queen on 36
    // it is 12. A queen beside the king stands on it herself. Each coordinate moves towards the
    // queen's, so the square is always on the board.
    const int sf = FileOf(wk) + SignOf(FileOf(q) - FileOf(wk)), sr = RankOf(wk) + SignOf(RankOf(q) - RankOf(wk));
    {
        // With the king off the board, only a guard by another white piece is found, and such a
        // guard ends the test.
        TLiftedByte lifted(*this, wk);
        if (IsSquareAttackedByWhite_DontUsePositions<false>((char)sf, (char)sr)) return false;
    }
    {
        // The queen is taken off so that the square must be backed by some other black piece,
        // which keeps the king from taking there.
        TLiftedByte lifted(*this, q);
        if (!IsSquareAttackedByBlack<true>((char)sf, (char)sr)) return false;
    }
    if (m_chWhiteKingChecker == 64) return true;
    const unsigned char checker = m_chWhiteKingChecker;
    const int cdx = std::abs(FileOf(checker) - FileOf(wk)), cdy = std::abs(RankOf(checker) - RankOf(wk));
    // A check from the next square or by a knight's jump, one step one way and two the other,
    // leaves no square between to step into, so there is no interposition to look for.
    if (std::max(cdx, cdy) == 1 || (cdx + cdy == 3 && cdx && cdy)) return true;
    const int df = SignOf(FileOf(checker) - FileOf(wk)), dr = SignOf(RankOf(checker) - RankOf(wk));
    TPos reach[16];
    // Every square between king and checker is tried, and one white piece able to step in is
    // enough to drop the idea. The loop ends only on the checker, so it relies on the checker
    // standing on a line with the king, the contact and knight cases having returned above.
    for (int x = FileOf(wk) + df, y = RankOf(wk) + dr; Sq(x, y) != checker; x += df, y += dr)
        if (WhoIsSquareApproachableBy_White<true, true, true>((char)x, (char)y, reach)) return false;
    return true;
}

// Called on the node before the king's move, with the node after it in `after`. Each of the eight
// offsets is used twice: around the new square for what the king now attacks or supports, and
// around the old one for what it has stopped guarding. Amounts subtracted from the two
// accumulators speak for the move, amounts added speak against it.
template <class TAccumulator>
void TChessboard::SortBlackMoves_CheckSquaresAttackedByBlackKing(
    TChessboard* after, TAccumulator& major, TAccumulator& minor,
    TCustomSetOfSquares<23>& freePawns, TCustomSetOfSquares<23>& nearlyFree,
    unsigned char& capturedStrength, const bool& surePromotion, char& lastMinor,
    const bool& reduced, const unsigned char& before, const unsigned char& flightAfter,
    const char& advancedPawn)
{
    (void)nearlyFree;
    const unsigned char from = after->m_lastMove.from, to = after->m_lastMove.to;
    // These are the counts before the move; where a capture by the king matters, the code reads
    // the counts of `after` instead.
    const unsigned char* c = m_arPieceCount;
    const int whiteMaterial = SideMaterial9(*this, 0), blackMaterial = SideMaterial9(*this, 1);
    // The earlier amount is withdrawn at most once: it is held by reference and set to 0, so
    // neither a second pawn in this loop nor the caller can take it off again.
    const auto takeBack = [&]() {
        if (lastMinor > 0) {
            minor -= lastMinor;
            lastMinor = 0;
        }
    };
    int mobile = -1;  // Black's mobile material, counted when first needed
    // Pawns count 1 each, and figures that are pinned or blocked count nothing. The sum needs a
    // walk over the whole board, so it is kept for the other offsets; it depends only on this node
    // and can't go stale meanwhile.
    const auto mobileMaterial = [&]() {
        if (mobile < 0) {
            mobile = 0;
            for (int sq = 0; sq < 64; ++sq) {
                const unsigned char p = m_arBoard[sq];
                if (!(p & BLACK) || p == BK) continue;
                if ((p & PT_MASK) == PT_PAWN) ++mobile;
                else if (!IsBlackFigureAbsolutelyPinned(F(sq), R(sq)) &&
                         !IsBlackFigureAbsolutelyBlocked<false>(F(sq), R(sq)))
                    mobile += s_arFigureValues[p & PT_MASK];
            }
        }
        return mobile;
    };
    // True when White has at most one figure left after the move, or exactly two that are neither
    // queen nor rook. Sure promotions then earn more below.
    const bool figureCondition =
        after->m_arPieceCount[PC_WQ] + after->m_arPieceCount[PC_WR] + after->m_arPieceCount[PC_WB] +
                after->m_arPieceCount[PC_WN] <=
            1 ||
        (after->m_arPieceCount[PC_WQ] + after->m_arPieceCount[PC_WR] + after->m_arPieceCount[PC_WB] +
                 after->m_arPieceCount[PC_WN] ==
             2 &&
         !after->m_arPieceCount[PC_WQ] && !after->m_arPieceCount[PC_WR]);

    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            if (!dx && !dy) continue;
            // The square next to the king's new square.
            const int sf = FileOf(to) + dx, sr = RankOf(to) + dy;
            if (OnBoard(sf, sr)) {
                const int s = Sq(sf, sr);
                const unsigned char p = m_arBoard[s];
                // A distance of 2 or more from the old square means that the king attacks this
                // piece only now. The piece must also be undefended after the move and, unless
                // `reduced` is set, not already have a good capture or be takeable by another
                // black piece.
                if ((p & WHITE) && p != WK && KingDistance(s, from) >= 2 &&
                    !after->IsSquareAttackedByWhite<true>((char)sf, (char)sr) &&
                    (reduced || (!CanWhitePieceCaptureAdvantageously<false>((char)s) &&
                                 !CanBlackCaptureSafely((char)sf, (char)sr)))) {
                    bool done = false;
                    if (p == WP && (c[PC_BQ] || c[PC_BR] || c[PC_BB] + c[PC_BN] >= 2 || freePawns.Size() ||
                                    nearlyFree.Size())) {
                        // A pawn that can't run, or a pawn of a side at least 9 points behind, is
                        // a small prize, so it is credited in minor. `done` then keeps it out of
                        // the larger credit for figures below.
                        if (PawnRunBlocked(*this, s, true) || whiteMaterial + 9 <= blackMaterial) {
                            --minor;
                            done = true;
                        } else {
                            bool take;
                            {
                                // The pawn is lifted to ask whether Black could take on its
                                // promotion square once it has left its place. If so, the pawn is
                                // no urgent danger and winning it again counts only in minor.
                                TTakenOffWithChecks off(*this, s);
                                take = CouldBlackCapture<false, 0, false>((char)sf, 7);
                            }
                            if (take) {
                                --minor;
                                done = true;
                            }
                        }
                    }
                    // The attack is worth less when the pawn can simply step out of it. On the
                    // white king's own file the push stays on the line of any pin, so the pin test
                    // is needed only when the files differ.
                    if (!done && s == advancedPawn && sr < 7 && !m_arBoard[s + 8] &&
                        !CanWhitePawnCapture<true, true>((unsigned char)s) &&
                        (sf == m_posWhiteKing.x || !InternalIsWhitePinned((char)sf, (char)sr, (char)sf, (char)(sr + 1)))) {
                        // A push to the last rank has to carry its promotion piece: from 48 the
                        // target is 56 on rank 7, so the move is tested as a queen promotion.
                        const TMove push{(unsigned char)s, (unsigned char)(s + 8),
                                         (unsigned char)(sr + 1 == 7 ? PT_QUEEN : 0), 0};
                        if (!CouldBlackCaptureIfMove<false, 0, false>((char)(s + 8), push)) {
                            --minor;
                            done = true;
                        }
                    }
                    if (!done) {
                        if ((m_nSpecialHeuristics & SH_FINDFORCEDMATE) && m_byMode < 2) --major;
                        else if (flightAfter > before) --major;
                        else if (before + mobileMaterial() < flightAfter + 3 * whiteMaterial / 2) --major;
                        else if (after->CanWhitePieceCheck<true, false, true>((unsigned char)s) ||
                                 (after->m_arPieceCount[PC_BR] + after->m_arPieceCount[PC_BQ] >= 2 &&
                                  !after->m_arPieceCount[PC_WR] && !after->m_arPieceCount[PC_WQ] && before >= 3))
                            minor -= 2;
                        else
                            --major;
                    }
                } else if (IsBlackPawnCode(p)) {
                    // A pawn held by the no-advance mark is one of the king's pawns here, but
                    // it never steps forward: a king in front of it is in no way, and cover of
                    // the square in front of it helps no step.
                    const bool held = IsHeldBlackPawnCode(p);
                    const bool isFree = InSet(freePawns, s);
                    // A pawn that gets through only thanks to Black's cover is still free.
                    const bool freeNow = after->IsBlackPawnFree2<false, false>((char)sf, (char)sr, nullptr) != 0;
                    // A step down the king's own file never leaves the line of a pin along it, so
                    // only a king on another file needs the test. The board is a parameter because
                    // the king's move may make or release the pin.
                    const auto pinned = [&](const TChessboard& b) {
                        return sf != b.m_posBlackKing.x &&
                               b.InternalIsBlackPinned((char)sf, (char)sr, (char)sf, (char)(sr - 1));
                    };
                    if (isFree) {
                        if (!freeNow) {
                            // The king's own step has cost the pawn its freedom. The charge is 4,
                            // but only 1 while White still has a rook or queen.
                            minor += after->m_arPieceCount[PC_WR] || after->m_arPieceCount[PC_WQ] ? 1 : 4;
                        } else if (!pinned(*this)) {
                            // The answer is read as a signed byte, so 0 and every value from 128
                            // up pass as promotion not prevented.
                            if (sr == 1 && !reduced && !pinned(*after) &&
                                (signed char)after->CanWhitePreventPromotion((char)sf, 1) <= 0)
                                --major;
                        } else if (!pinned(*after)) {
                            // The step has released a pinned free pawn. The credit is 2, rises to
                            // 3 if the king touches the square in front, and to 4 if it touches
                            // the whole path. With the king on 19, a pawn on 26 has 18 and 10
                            // covered but not 2, which gives 3; with the king on 11, a pawn on 18
                            // has both 10 and 2 covered, which gives 4.
                            int k = 2;
                            if (KingDistance(to, s - 8) == 1) {
                                k = 4;
                                for (int y = sr - 2; y >= 0 && k == 4; --y)
                                    if (KingDistance(to, Sq(sf, y)) > 1) k = 3;
                            }
                            minor -= (TAccumulator)k;
                            if (sr == 1 && !reduced) {
                                if ((signed char)after->CanWhitePreventPromotion((char)sf, 1) <= 0) {
                                    if (figureCondition) {
                                        major -= 2;
                                        takeBack();
                                    } else {
                                        --major;
                                    }
                                }
                                const unsigned char* ac = after->m_arPieceCount;
                                // On rank 0 the square number equals the file, so sf stands for
                                // the promotion square here. The case is a lone white queen
                                // against pawns, with the black king beside that square and the
                                // white king at least two steps from the pawn.
                                if (!ac[PC_BQ] && !ac[PC_BR] && !ac[PC_BB] && !ac[PC_BN] && ac[PC_WQ] == 1 &&
                                    !ac[PC_WR] && !ac[PC_WB] && !ac[PC_WN] && !ac[PC_WP] &&
                                    KingDistance(to, sf) == 1 && KingDistance(after->WhiteKingSquare(), s) >= 2)
                                    minor -= 2;
                            }
                        }
                    } else if (!freeNow) {
                        // A quiet step in front of the pawn stands in its way; a capture there
                        // is weighed as any other step beside it.
                        if (to == s - 8 && !m_arBoard[to]) {
                            // The king blocks its own pawn. This costs something only if the pawn
                            // could otherwise run: it is not held, no pawn or white king blocks
                            // its three files, and the figure loss test on the new node holds.
                            if (!held && after->WillFigureLossBeHighForWhite() && !PawnRunBlocked(*after, s, false))
                                minor += 2;
                        } else if (KingDistance(from, s) >= 2 && after->WillFigureLossBeHighForWhite() &&
                                   !PawnRunBlocked(*after, s, false)) {
                            if (after->IsSquareAttackedByWhite<true>((char)sf, (char)sr) &&
                                !after->IsSquareAttackedByBlack<false>((char)sf, (char)sr)) {
                                --major;
                            } else if (sr > 0 && !held) {
                                // The king's help counts here when White attacks the next square
                                // or has a piece there other than king or queen, and Black has no
                                // cover of it by the other test. The king should also be level
                                // with the pawn or ahead of it, unless one of the other two
                                // conditions stands in for that.
                                const unsigned char front = after->m_arBoard[s - 8];
                                if ((after->IsSquareAttackedByWhite<true>((char)sf, (char)(sr - 1)) ||
                                     ((front & WHITE) && front != WK && front != WQ)) &&
                                    (RankOf(to) <= sr || reduced || after->CanBlackKingGoSouth<false>()) &&
                                    !after->IsSquareAttackedByBlack<false>((char)sf, (char)(sr - 1)))
                                    minor -= 3;
                            }
                        }
                    } else {
                        bool lower = false;
                        // Black pawns run towards rank 0, so a lower rank means an older free pawn
                        // is already further on. The new one then earns 1 instead of 4 while White
                        // has a rook or queen.
                        for (int i = 0; i < freePawns.Size() && !lower; ++i) lower = R(freePawns[i]) < sr;
                        if ((after->m_arPieceCount[PC_WR] || after->m_arPieceCount[PC_WQ]) &&
                            (!after->WillFigureLossBeHighForWhite() || lower))
                            --minor;
                        else
                            minor -= 4;
                        // A pawn that has only now become free and stands one step from promotion
                        // earns one point more in major than one that was free before.
                        if (sr == 1 && !reduced && (signed char)after->CanWhitePreventPromotion((char)sf, 1) <= 0) {
                            if (figureCondition) {
                                major -= 3;
                                takeBack();
                            } else {
                                major -= 2;
                            }
                        }
                    }
                }
            }
            // The square next to the king's old square, no longer guarded.
            if (capturedStrength > 1) continue;
            // This half has to come after the first, because its `continue` statements end the
            // whole offset. It is skipped when the king has captured something of strength above
            // 1.
            const int tf = FileOf(from) + dx, tr = RankOf(from) + dy;
            if (!OnBoard(tf, tr)) continue;
            const int t = Sq(tf, tr);
            const unsigned char q = m_arBoard[t];
            // Pieces still next to the king's new square keep their guard, so only those two or
            // more steps from it have lost anything.
            if (!(q & BLACK) || (q & PT_MASK) == PT_PAWN || q == BK || KingDistance(t, to) < 2) continue;
            unsigned char attackers[16], defenders[16];
            const int na = after->IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                (char)tf, (char)tr, attackers);
            if (!na) continue;
            const int nd = after->IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
                (char)tf, (char)tr, defenders);
            // The piece is held to be in danger when more attackers than defenders remain after
            // pins are discounted. Two attackers, one of them pinned, against one free defender
            // gives 1 > 1, and nothing is added.
            if (EffectiveCount(attackers, na) > (nd ? EffectiveCount(defenders, nd) : 0)) {
                const unsigned char type = q & PT_MASK;
                // With all queens and rooks gone and no sure promotion, a bishop or knight is
                // charged a fixed 3 instead of its table strength.
                const bool three = (type == PT_BISHOP || type == PT_KNIGHT) && !c[PC_WQ] && !c[PC_BQ] &&
                                   !c[PC_WR] && !c[PC_BR] && !surePromotion;
                major += (TAccumulator)(three ? 3 : s_arFigureStrength[type]);
            }
        }
}
template void TChessboard::SortBlackMoves_CheckSquaresAttackedByBlackKing<short>(
    TChessboard*, short&, short&, TCustomSetOfSquares<23>&, TCustomSetOfSquares<23>&, unsigned char&,
    const bool&, char&, const bool&, const unsigned char&, const unsigned char&, const char&);

// The weight grows as a black pawn nears rank 0: 8 on rank 1, 4 on rank 2, then 2 and 1. Ranks 0
// and 7 give 0, which also keeps the table index in range.
unsigned char TChessboard::GetMulForStatusOfBlackPawns(unsigned char rank)
{
    static constexpr unsigned char arMulForStatusOfBlackPawns[6] = {8, 4, 2, 2, 1, 1};
    return rank >= 1 && rank <= 6 ? arMulForStatusOfBlackPawns[rank - 1] : 0;
}

// Compares how well the king stands to its passed and nearly passed pawns before and after the
// move, and credits coming closer. If the king has not moved, the differences are 0 and only the
// bonus for two nearly free pawns can remain.
template <class TAccumulator>
void TChessboard::SortBlackMoves_CheckBlackPawnsThatNeedAssistance(
    TChessboard* after, TAccumulator& major, TAccumulator& minor,
    const TCustomSetOfSquares<23>& nearlyFree, const TCustomSetOfSquares<23>& freePawns,
    const bool& reduced, const bool& Reserved, bool figureLossHigh)
{
    (void)Reserved;
    if (reduced || !figureLossHigh) return;
    const unsigned char* c = m_arPieceCount;
    // With a queen or rook and at least three figures, Black may have enough force without the
    // king. If the figures able to move add up to more than 10, the king's walk to the pawns earns
    // nothing.
    if ((c[PC_BQ] || c[PC_BR]) && c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] >= 3) {
        int total = 0;
        for (int sq = 0; sq < 64; ++sq) {
            const unsigned char p = m_arBoard[sq];
            if (!(p & BLACK) || p == BK || (p & PT_MASK) == PT_PAWN) continue;
            if (!IsBlackFigureAbsolutelyPinned(F(sq), R(sq)) && !IsBlackFigureAbsolutelyBlocked<false>(F(sq), R(sq)))
                total += s_arFigureValues[p & PT_MASK];
        }
        if (total > 10) return;
    }
    struct TSums {
        unsigned char far = 0, near = 0, escort = 0;
    };
    // Each pawn is weighted by its rank and adds either to `far`, by the steps beyond the first,
    // or to `near`. `escort` adds the weight again for each of the next two squares the king also
    // touches; the tests against 8 and 16 keep those squares on the board.
    const auto sums = [](const TCustomSetOfSquares<23>& set, int king) {
        TSums s;
        for (int i = 0; i < set.Size(); ++i) {
            const int p = set[i];
            const unsigned char w = GetMulForStatusOfBlackPawns((unsigned char)(p >> 3));
            const int d = KingDistance(p, king);
            if (d >= 2) s.far = (unsigned char)(s.far + (d - 1) * w);
            if (d == 1) {
                s.near = (unsigned char)(s.near + w);
                if (p >= 8 && KingDistance(p - 8, king) == 1) s.escort = (unsigned char)(s.escort + w);
                if (p >= 16 && KingDistance(p - 16, king) == 1) s.escort = (unsigned char)(s.escort + w);
            }
        }
        return s;
    };
    const int k1 = BlackKingSquare(), k2 = after->BlackKingSquare();
    if (nearlyFree.Size()) {
        const TSums a = sums(nearlyFree, k1), b = sums(nearlyFree, k2);
        // For a pawn on 18 (weight 4) and a king going from 36 to 27, far falls from 4 to 0, near
        // rises from 0 to 4 and escort stays 0, so minor changes by -4/4 - 4/2 = -3. Each quotient
        // is cut towards zero, so small differences vanish.
        minor += (TAccumulator)(((int)b.far - (int)a.far) / 4 - ((int)b.near - (int)a.near) / 2 -
                                ((int)b.escort - (int)a.escort) / 2);
    }
    if (nearlyFree.Size() >= 2) {
        int count = 0;
        for (int i = 0; i < nearlyFree.Size(); ++i)
            count += nearlyFree[i] <= 16 && nearlyFree[i] >= 8 && KingDistance(nearlyFree[i] - 8, k2) <= 2;
        if (count >= 2) major -= 2;
    }
    if (freePawns.Size()) {
        // The divisor doubles when White has no rook or queen, which halves the weight of the
        // king's help. In the example above a free pawn gives -4/8 - 4/4 = -1 with divisor 4, and
        // 0 with divisor 8.
        const int D = !c[PC_WR] && !c[PC_WQ] ? 8 : 4;
        const TSums a = sums(freePawns, k1), b = sums(freePawns, k2);
        minor +=
            (TAccumulator)(((int)b.far - (int)a.far) / (2 * D) - ((int)b.near - (int)a.near) / D -
                           ((int)b.escort - (int)a.escort) / D);
    }
}
template void TChessboard::SortBlackMoves_CheckBlackPawnsThatNeedAssistance<short>(
    TChessboard*, short&, short&, const TCustomSetOfSquares<23>&, const TCustomSetOfSquares<23>&, const bool&,
    const bool&, bool);

// Runs on the node after Black's move and needs its parent. It goes through the listed squares,
// judges whether each figure can still be lost, and returns the largest penalty found rather than
// their sum, or 0 if none is in danger.
unsigned char TChessboard::UpdateRankingByStillUndefendedFigures(unsigned char count, unsigned char* squares,
                                                                 bool* flags, bool surePromotion, bool graded,
                                                                 bool Reserved)
{
    (void)Reserved;
    static constexpr unsigned char kGraded[6] = {0, 2, 6, 10, 18, 19};
    const TChessboard& old = *m_pParent;
    const unsigned char from = m_lastMove.from, to = m_lastMove.to;
    const unsigned char moved = m_arBoard[to];
    const bool noMajors = !m_arPieceCount[PC_WQ] && !m_arPieceCount[PC_BQ] && !m_arPieceCount[PC_WR] &&
                          !m_arPieceCount[PC_BR];
    const auto penalty = [&](unsigned char piece) {
        const unsigned char type = piece & PT_MASK;
        int s = s_arFigureStrength[type];
        if ((type == PT_BISHOP || type == PT_KNIGHT) && noMajors && !surePromotion) s = 3;
        // A strength of 3 gives 10 on the graded scale and 4 * 3 = 12 on the plain one. The cap at
        // 5 keeps a larger strength inside the table.
        return (unsigned char)(graded ? kGraded[std::min(s, 5)] : 4 * s);
    };
    const bool kingMoved = moved == BK;
    unsigned char worst = 0;
    for (int i = 0; i < count; ++i) {
        // If the listed figure is the one that moved, it is judged on its new square, unless it
        // has just taken something worth at least as much, in which case its own loss is paid for.
        unsigned char sq = squares[i];
        if (sq == from) {
            const unsigned char taken = old.m_arBoard[to];
            if (taken && s_arFigureValues[taken & PT_MASK] >= s_arFigureValues[old.m_arBoard[from] & PT_MASK])
                continue;
            sq = to;
        }
        const unsigned char piece = m_arBoard[sq];
        if (!(piece & BLACK) || piece == BK) continue;
        const char f = F(sq), r = R(sq);
        const bool isMoved = sq == to;
        unsigned char list[16], defenders[16];
        // White has to answer the check first, so only a figure the checked king can take at once
        // is at risk.
        if (m_chWhiteKingChecker != NO_SQUARE) {
            if (KingDistance(sq, WhiteKingSquare()) != 1) continue;
            bool covered;
            {
                // The king would leave its square when it captures, so it is lifted to find
                // defenders whose line runs through it.
                TLiftedByte lifted(*this, WhiteKingSquare());
                covered = IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                              f, r, defenders) != 0;
            }
            if (!covered) worst = std::max(worst, penalty(piece));
            continue;
        }
        // For a flagged entry only cheap attackers matter: a pawn, or against the queen a figure
        // of value below 6. Defenders are not counted, because taking back would not make up the
        // difference.
        if (flags[i]) {
            if (WhitePawnAttacks(f, r)) {
                worst = std::max(worst, penalty(piece));
            } else if (piece == BQ) {
                const int n = IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(f, r, list);
                for (int k = 0; k < n; ++k)
                    if (s_arFigureValues[m_arBoard[list[k] & 63] & PT_MASK] < 6) {
                        worst = std::max<unsigned char>(worst, graded ? 18 : 20);
                        break;
                    }
            }
            continue;
        }
        const int w = IsSquareAttackedByWhite3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(f, r, list);
        if (w == 0) continue;
        // Whether the moved piece bears on the figure's square and may take there.
        const auto movedDefends = [&]() {
            // Tells whether the piece that has just moved counts among the defenders. It is called
            // again with the attacker lifted, so it has to read the board as it stands at the time
            // of the call.
            return !isMoved && !kingMoved &&
                   IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>(sq, to) &&
                   !InternalIsBlackPinned(F(to), R(to), f, r);
        };
        if (w == 1) {
            const unsigned char a = list[0] & 63;
            bool goOn = false;
            if (a == WhiteKingSquare()) {
                TLiftedByte lifted(*this, a);
                // If the white king is the only attacker and Black covers the square, the busy
                // test is skipped and the count of defenders below settles the case.
                goOn = IsSquareAttackedByBlack<true>(f, r);
            }
            // An only attacker that is tied to another task can't take, so the figure is left out.
            if (!goOn && IsWhitePieceTooBusyToCapture((char)a, (char)sq)) continue;
            // With the attacker lifted: the defenders, and whether the moved piece bears on
            // the square (the attacker may stand between them).
            int b;
            bool defends;
            {
                TLiftedByte lifted(*this, a);
                b = IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(f, r, defenders);
                defends = movedDefends();
            }
            if (kingMoved || isMoved) {
                if (b == 0) worst = std::max(worst, penalty(piece));
            } else if (defends) {
                // A moved piece that is itself en prise is not relied on as a defender. If it is
                // the only one, b is 1 and the figure still counts as undefended; otherwise b must
                // be 0 for that.
                if (b == (IsPureEnPrise() ? 1 : 0)) worst = std::max(worst, penalty(piece));
            } else if (b == 0) {
                worst = std::max(worst, penalty(piece));
            }
            continue;
        }
        int b = IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(f, r, defenders);
        if (movedDefends() && IsPureEnPrise()) {
            if (b == 0) {
                worst = std::max(worst, penalty(piece));
                continue;
            }
            // The moved piece is removed and the others close up, so that defenders[0] is a real
            // defender when one is left: from the moved piece and another one, the other moves to
            // the front and b becomes 1.
            int k = 0;
            for (int j = 0; j < b; ++j)
                if ((defenders[j] & 63) != to) defenders[k++] = defenders[j];
            b = std::max(0, b - 1);
        }
        if (b == 0) {
            worst = std::max(worst, penalty(piece));
        } else if (b == 1) {
            // Against two or more attackers a single defender is not enough if it is the king,
            // which can't take back on a square still attacked, or if it is worth more than the
            // cheapest attacker. With a defender of value 5 against attackers of 3 and 5 the
            // penalty applies. Two or more defenders are accepted without further counting.
            const unsigned char d = m_arBoard[defenders[0] & 63];
            int cheapest = 100;
            for (int j = 0; j < w; ++j)
                cheapest = std::min<int>(cheapest, s_arFigureValues[m_arBoard[list[j] & 63] & PT_MASK]);
            if (d == BK || s_arFigureValues[d & PT_MASK] > cheapest) worst = std::max(worst, penalty(piece));
        }
    }
    return worst;
}

// True when the piece that has just moved was holding up a white pawn on rank 6, by standing in
// front of it or by guarding its promotion square, and no longer does so. It reads the position
// before the move from the parent.
template <bool Reserved>
bool TChessboard::BlackPieceNeglectedDefensiveTasks() const
{
    static_assert(Reserved, "only the form that reads the move from the node exists");
    if (!m_arPieceCount[PC_WP]) return false;
    const TChessboard& old = *m_pParent;
    const unsigned char from = m_lastMove.from, to = m_lastMove.to;
    const unsigned char moved = m_arBoard[to];
    if (R(from) == 7) {
        // The piece stood in front of a seventh-rank pawn and nothing else guards that square.
        if (m_arBoard[from - 8] != WP) return false;
        // A white pawn on a neighbouring file of rank 6 already bore on this square, so the piece
        // standing there was not what held the promotion up.
        if ((F(from) > 0 && m_arBoard[from - 9] == WP) || (F(from) < 7 && m_arBoard[from - 7] == WP)) return false;
        TLiftedByte lifted(*this, to);
        return !IsSquareAttackedByBlack<true>(F(from), R(from));
    }
    const unsigned char type = moved & PT_MASK;
    // These pieces could not have guarded a square on rank 7: black pawns capture downwards, a
    // king reaches one rank up and a knight two, so a knight needs at least rank 5.
    if (type == PT_PAWN || (type == PT_KING && R(from) <= 5) || (type == PT_KNIGHT && R(from) <= 4)) return false;
    for (unsigned char pawn = 48; pawn < 56; ++pawn) {
        if (m_arBoard[pawn] != WP) continue;
        const unsigned char promo = (unsigned char)(pawn + 8);
        // A black piece beside the promotion square lets the pawn promote by capturing it, so
        // guarding the square straight ahead was not decisive.
        if ((F(pawn) > 0 && (m_arBoard[promo - 1] & BLACK)) || (F(pawn) < 7 && (m_arBoard[promo + 1] & BLACK)))
            continue;
        if (!old.IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>(promo, from)) continue;
        // Nothing is neglected if the piece now stands on the promotion square or still bears on
        // it from its new place.
        if (to == promo || IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>(promo, to))
            continue;
        // The pawn will have left its square when it promotes, so it is lifted to let Black's
        // lines along the file reach the promotion square.
        TLiftedByte lifted(*this, pawn);
        if (!CouldBlackCapture<false, 0, false>(F(promo), R(promo))) return true;
    }
    return false;
}

// Appends the figures the moved piece used to defend and that White can now take without being
// retaken. Both arrays grow in step through `count`, so the caller has to leave room for up to
// eight more entries in each.
template <bool Reserved>
void TChessboard::AddBlackFiguresLeftUndefended(unsigned char* figures, unsigned char* capturers,
                                                unsigned char& count) const
{
    static_assert(Reserved, "only the form that reads the move from the node exists");
    const TChessboard& old = *m_pParent;
    unsigned char defended[8];
    const unsigned char n = old.GetBlackPiecesAttackedBy<true>(m_lastMove.from, defended);
    for (int i = 0; i < n; ++i) {
        const unsigned char sq = defended[i];
        if (sq > 63) continue;
        bool listed = false;
        // Entries are compared by their low six bits, the square, since the upper bits may carry
        // marks. A figure already in the list is not added twice.
        for (int k = 0; k < count && !listed; ++k) listed = (figures[k] & 63) == sq;
        // Only figures that bear on the squares around the white king are of interest; the rest
        // are passed over before the captures are worked out.
        if (listed || !BlackPieceAttacksWhiteKingsNeighborhood(F(sq), R(sq))) continue;
        unsigned char takers[16];
        const unsigned char t = CanWhiteCapture<false>(F(sq), R(sq), takers);
        for (int k = 0; k < t; ++k) {
            // The taker is lifted because it leaves its square by capturing, which may open a line
            // for Black. The first taker that can't be retaken is stored and ends the search, so
            // each figure is added once at most.
            TLiftedByte lifted(*this, takers[k] & 63);
            if (CouldBlackCapture<false, 0, false>(F(sq), R(sq))) continue;
            figures[count] = sq;
            capturers[count] = takers[k];
            ++count;
            break;
        }
    }
}

template bool TChessboard::BlackPieceNeglectedDefensiveTasks<true>() const;
template void TChessboard::AddBlackFiguresLeftUndefended<true>(unsigned char*, unsigned char*, unsigned char&) const;
