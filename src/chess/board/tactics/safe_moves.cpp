// Safe moves of a white piece: whether it has a legal move to a square where Black cannot win
// it, in and out of check, and whether one move of a queen, rook, bishop or pawn would leave
// it en prise.
#include "chess/board/core/chessboard.h"

#include "chess/board/tactics/tactics_impl.h"

namespace {

constexpr int kDirections[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1},
                                   {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

enum ESquareVerdict { SAFE, UNSAFE_STOP, UNSAFE_GO_ON };

// The value of the cheapest unmarked entry of an attacker list (the earliest among equals).
int CheapestValue(const TChessboard& b, const unsigned char* list, int n)
{
    int best = -1;
    for (int i = 0; i < n; ++i)
        if (list[i] < TB::ATTACKER_PINNED) {
            const int v = ValueOf(b.m_arBoard[list[i]]);
            if (best < 0 || v < best) best = v;
        }
    return best;
}

// Judges the white figure `piece` (already lifted off its square, or standing there when
// liftForDefence asks for it to be lifted while White's defenders are counted) going to y.
ESquareVerdict JudgeSquare(const TChessboard& b, unsigned char piece, int from, int y,
                           bool liftForDefence)
{
    const char yf = (char)(y & 7), yr = (char)(y >> 3);
    const int valueC = ValueOf(b.m_arBoard[y]);
    if (b.BlackPawnAttacks(yf, yr)) return UNSAFE_STOP;
    unsigned char black[32], white[32];
    const int n = b.IsSquareAttackedByBlack3<TB::EXCL_KING, TB::EXCL_PINNED, TB::ALL_ATTACKERS,
                                             TB::EXCL_BATTERIES>(yf, yr, black);
    const bool a = KingDistance(b.m_posBlackKing, y) == 1;
    if (n == 0 && !a) return SAFE;
    int m;
    if (liftForDefence) {
        TTakenOff lifted(b, from);
        m = b.IsSquareAttackedByWhite3<TB::EXCL_KING, TB::EXCL_PINNED, TB::ALL_ATTACKERS,
                                       TB::EXCL_BATTERIES>(yf, yr, white);
    } else {
        m = b.IsSquareAttackedByWhite3<TB::EXCL_KING, TB::EXCL_PINNED, TB::ALL_ATTACKERS,
                                       TB::EXCL_BATTERIES>(yf, yr, white);
    }
    const bool d = KingDistance(b.m_posWhiteKing, y) == 1;
    if (m == 0 && !d) return UNSAFE_STOP;
    if (n == 0 && m >= 1) return SAFE;
    const int w = m ? CheapestValue(b, white, m) : ValueOf(WK);
    const int bl = n ? CheapestValue(b, black, n) : ValueOf(BK);
    if (w + ValueOf(piece) < valueC + bl) return SAFE;
    return b.m_arBoard[y] ? UNSAFE_STOP : UNSAFE_GO_ON;
}

// Whether a capture of the black piece c by the white figure `piece` is good at once. A
// bishop or knight wins at once against a black figure by its type bits: a pawn held by the
// no-advance mark has a code above the lowest figure's, yet it is a pawn, and taken for a
// figure its capture would count as safe even on a square a black pawn covers.
bool WinsAtOnce(unsigned char piece, unsigned char c)
{
    switch (piece) {
    case WQ: return c == BQ;
    case WR: return (c & 0x88) == 0x88;
    default: return (c & (PT_BISHOP | PT_ROOK | PT_KNIGHT)) != 0;  // bishop, knight
    }
}

// Rook, bishop and queen: walk the allowed directions away from x.
bool SliderHasSafeMove(const TChessboard& b, int x)
{
    const unsigned char piece = b.m_arBoard[x];
    const int f = x & 7, r = x >> 3;
    const int first = piece == WB ? 4 : 0, last = piece == WR ? 4 : 8;
    bool allowed[8] = {};
    for (int i = first; i < last; ++i) {
        const int nf = f + kDirections[i][0], nr = r + kDirections[i][1];
        allowed[i] = OnBoard(nf, nr) && !WhitePinnedFor(b, x, Sq(nf, nr));
    }
    TTakenOff lifted(b, x);
    for (int i = first; i < last; ++i) {
        if (!allowed[i]) continue;
        for (int nf = f + kDirections[i][0], nr = r + kDirections[i][1]; OnBoard(nf, nr);
             nf += kDirections[i][0], nr += kDirections[i][1]) {
            const int y = Sq(nf, nr);
            const unsigned char c = b.m_arBoard[y];
            if (c & WHITE) break;
            if (c && WinsAtOnce(piece, c)) return true;
            const ESquareVerdict v = JudgeSquare(b, piece, x, y, false);
            if (v == SAFE) return true;
            if (v == UNSAFE_STOP || c) break;
        }
    }
    return false;
}

bool KnightHasSafeMove(const TChessboard& b, int x)
{
    const signed char* diffs = KnightDiffs(x);
    for (int i = 0, n = KnightJumpCount(x); i < n; ++i) {
        const int y = x + diffs[i];
        const unsigned char c = b.m_arBoard[y];
        if ((c & WHITE) || WhitePinnedFor(b, x, y)) continue;
        if (c && WinsAtOnce(WN, c)) return true;
        if (JudgeSquare(b, WN, x, y, true) == SAFE) return true;
    }
    return false;
}

bool PawnHasSafeMove(const TChessboard& b, int x)
{
    const int f = x & 7, r = x >> 3;
    if (r >= 7) return false;
    for (const int df : {-1, 1}) {
        const int y = Sq(f + df, r + 1);
        if (OnBoard(f + df, r + 1) && (b.m_arBoard[y] & BLACK) && !WhitePinnedFor(b, x, y))
            return true;
    }
    const int push = x + 8;
    if (!b.m_arBoard[push] && !WhitePinnedFor(b, x, push)) {
        const char pf = (char)(push & 7), pr = (char)(push >> 3);
        unsigned char black[32], white[32];
        int n, m;
        {
            TTakenOff lifted(b, x);
            n = b.IsSquareAttackedByBlack3<TB::INCL_KING, TB::EXCL_PINNED, TB::ALL_ATTACKERS,
                                           TB::INCL_BATTERIES>(pf, pr, black);
            m = b.IsSquareAttackedByWhite3<TB::INCL_KING, TB::EXCL_PINNED, TB::ALL_ATTACKERS,
                                           TB::INCL_BATTERIES>(pf, pr, white);
        }
        if (n == 0) return true;
        if (m != 0) {
            if (n == 1) return true;
            const int w = CheapestValue(b, white, m), bl = CheapestValue(b, black, n);
            if (w >= 0 && bl >= 0 && w + ValueOf(WP) < bl) return true;
        }
    }
    if (r == 4) {
        for (const int df : {-1, 1}) {
            if (!OnBoard(f + df, r)) continue;
            const int beside = Sq(f + df, r);
            // The pawn that has just stepped twice is a plain one: a pawn held by the
            // no-advance mark never steps.
            if (b.m_arBoard[beside] != BP || b.m_lastMove.to != beside ||
                b.m_lastMove.from != Sq(f + df, 6))
                continue;
            const int dest = Sq(f + df, 5);
            const TMove move{(unsigned char)x, (unsigned char)dest, 0, 1};
            if (!WhitePinnedFor(b, x, dest) && !b.IsWhiteEnPassantSelfDiscover<false>(move))
                return true;
        }
    }
    return false;
}

// Whether Black cannot take back on `square` once the white piece on `from` has left.
bool NoRecapture(const TChessboard& b, int from, int square)
{
    TTakenOffWithChecks lifted(b, from);
    return !b.CouldBlackCapture<false, (char)0, false>((char)(square & 7), (char)(square >> 3));
}

// Whether the piece on x reaches y as it moves (pawn pushes for interposing, captures for
// taking the checker).
bool Reaches(const TChessboard& b, int x, int y, bool capture)
{
    const unsigned char p = b.m_arBoard[x];
    const int f = x & 7, r = x >> 3, tf = y & 7, tr = y >> 3;
    switch (p) {
    case WP:
        if (capture) return tr == r + 1 && std::abs(tf - f) == 1;
        return tf == f && (tr == r + 1 || (r == 1 && tr == 3 && !b.m_arBoard[Sq(f, 2)]));
    case WN: return IsKnightJump(x, y);
    case WB: return x != y && SeesDiagonal(b.m_arBoard, x, y);
    case WR: return x != y && SeesStraight(b.m_arBoard, x, y);
    case WQ: return x != y && SeesAlong(b.m_arBoard, x, y);
    default: return false;
    }
}

}  // namespace

bool TChessboard::CanWhitePieceMoveWithoutEnPrise(unsigned char square) const
{
    if (m_chWhiteKingChecker == 64) return false;
    if (m_chWhiteKingChecker != NO_SQUARE) return CanWhitePieceMoveWithoutEnPriseWhenChecked(square);
    switch (m_arBoard[square]) {
    case WR:
    case WB:
    case WQ: return SliderHasSafeMove(*this, square);
    case WN: return KnightHasSafeMove(*this, square);
    case WP: return PawnHasSafeMove(*this, square);
    default: return false;
    }
}

bool TChessboard::CanWhitePieceMoveWithoutEnPriseWhenChecked(unsigned char square) const
{
    const unsigned char p = m_arBoard[square];
    if (p != WP && p != WN && p != WB && p != WR && p != WQ) return false;
    const int k = m_chWhiteKingChecker;
    if (k >= 64) return false;
    const unsigned char q = m_arBoard[k];
    // Taking the checker.
    if (Reaches(*this, square, k, true) && !WhitePinnedFor(*this, square, k)) {
        bool good;
        switch (p) {
        case WP: good = true; break;
        case WN:
        case WB:
            // A black figure is worth the capture at once. A pawn held by the no-advance mark
            // has a code above the figures' lowest, yet it is a pawn, taken only where Black
            // cannot take back.
            good = (q > 0x83 && !IsHeldBlackPawnCode(q)) ||
                   ((q & PT_MASK) == PT_PAWN && NoRecapture(*this, square, k));
            break;
        case WR: good = (q & 0x88) == 0x88 || NoRecapture(*this, square, k); break;
        default: good = q == BQ || NoRecapture(*this, square, k); break;
        }
        if (good) return true;
    }
    // Interposing against a line piece that is not next to the king.
    if (!(q & (PT_BISHOP | PT_ROOK)) || KingDistance(m_posWhiteKing, k) <= 1) return false;
    if (p == WQ && q != BQ) return false;
    const int king = WhiteKingSquare();
    const int step = Sgn((king & 7) - (k & 7)) + 8 * Sgn((king >> 3) - (k >> 3));
    const char f = (char)(square & 7), r = (char)(square >> 3);
    for (int s = k + step; s != king; s += step) {
        if (!Reaches(*this, square, s, false) || WhitePinnedFor(*this, square, s)) continue;
        const char sf = (char)(s & 7), sr = (char)(s >> 3);
        bool enPrise;
        switch (p) {
        case WP: enPrise = WouldWhitePawnMoveBeEnPrise(f, r, sf, sr); break;
        case WR: enPrise = WouldWhiteRookMoveBeEnPrise(f, r, sf, sr); break;
        case WQ: enPrise = WouldWhiteQueenMoveBeEnPrise(f, r, sf, sr); break;
        default: enPrise = WouldWhiteBishopMoveBeEnPrise(f, r, sf, sr); break;
        }
        if (!enPrise) return true;
    }
    return false;
}

namespace {

// The per-type en-prise test: which black attackers need the recapture test is given by
// `needsRecapture`; `discovered` enables the discovered-check shortcut.
template <class NeedsRecapture>
bool WouldMoveBeEnPrise(const TChessboard& b, int from, int to, bool discovered,
                        NeedsRecapture needsRecapture)
{
    const char tf = (char)(to & 7), tr = (char)(to >> 3);
    if (discovered && b.WouldWhiteMoveBeDiscoveredCheck((signed char)from, (signed char)to)) {
        if (KingDistance(b.m_posBlackKing, to) != 1) return false;
        TLiftedByte lifted(b, from);
        return !b.IsSquareAttackedByWhite_DontUsePositions<true>(tf, tr);
    }
    unsigned char list[32];
    int n;
    {
        TTakenOff lifted(b, from);
        n = b.IsSquareAttackedByBlack3<TB::INCL_KING, TB::EXCL_PINNED, TB::ALL_ATTACKERS,
                                       TB::EXCL_BATTERIES>(tf, tr, list);
    }
    for (int i = 0; i < n; ++i) {
        const int s = list[i];
        const unsigned char attacker = b.m_arBoard[s];
        if (attacker == BK) {
            TTakenOff lifted(b, from);
            if (!b.IsSquareAttackedByWhite<true>(tf, tr)) return true;
            continue;
        }
        if (!needsRecapture(attacker)) return true;
        TChessboard& node = const_cast<TChessboard&>(b);
        const unsigned char white = node.m_chWhiteKingChecker, black = node.m_chBlackKingChecker;
        TTakenOff piece(b, from);
        TTakenOff taker(b, s);
        node.UpdateKingCheckedFlagsAfterTakeOff((char)from);
        node.m_chWhiteKingChecker = NO_SQUARE;
        const bool retake = b.CouldWhiteCapture(tf, tr);
        node.m_chWhiteKingChecker = white;
        node.m_chBlackKingChecker = black;
        if (!retake) return true;
    }
    return false;
}

}  // namespace

bool TChessboard::WouldWhiteQueenMoveBeEnPrise(char fromFile, char fromRank, char toFile,
                                               char toRank) const
{
    return WouldMoveBeEnPrise(*this, Sq(fromFile, fromRank), Sq(toFile, toRank), false,
                              [](unsigned char a) { return a == BQ; });
}

bool TChessboard::WouldWhiteRookMoveBeEnPrise(char fromFile, char fromRank, char toFile,
                                              char toRank) const
{
    return WouldMoveBeEnPrise(*this, Sq(fromFile, fromRank), Sq(toFile, toRank), true,
                              [](unsigned char a) { return (a & PT_ROOK) != 0; });
}

bool TChessboard::WouldWhiteBishopMoveBeEnPrise(char fromFile, char fromRank, char toFile,
                                                char toRank) const
{
    return WouldMoveBeEnPrise(*this, Sq(fromFile, fromRank), Sq(toFile, toRank), true,
                              [](unsigned char a) { return (a & PT_MASK) != PT_PAWN; });
}

bool TChessboard::WouldWhitePawnMoveBeEnPrise(char fromFile, char fromRank, char toFile,
                                              char toRank) const
{
    return WouldMoveBeEnPrise(*this, Sq(fromFile, fromRank), Sq(toFile, toRank), true,
                              [](unsigned char) { return true; });
}
