// Black's pawns seen from White's side: which are unprotected, which White attacks and can
// really take, whether taking an advanced pawn can wait, and what the white queen does
// against a dangerous pawn.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// Scans the board by square number, rank times eight plus file, so a black pawn steps from s to s
// - 8 and a lower number means nearer to promotion. The member functions walk squares 8 to 55 or a
// given set, and combine attack lists, king distances and pins into sets, counts or a yes or no.
// The pawn helpers at the top feed the count of capturable pawns, where a pin decides whether a
// pawn or its defender can really act. Some tests lift a piece off the shared board for one scope
// so that lines through its square open, and the capture trial plays on a child copy. Results are
// therefore tied to the position as it stands during the call.
inline bool PawnProtected(const TChessboard& b, int sq)
{
    return b.BlackPawnAttacks((char)(sq & 7), (char)(sq >> 3));
}

// Whether a pin against the black king forbids the pawn's move from `from` to `to`.
bool PawnMovePinned(const TChessboard& b, int from, int to)
{
    const int f = from & 7, r = from >> 3, kf = b.m_posBlackKing.x, kr = b.m_posBlackKing.y;
    if (!AreAligned(f, r, kf, kr)) return false;
    // A move along the line through the king keeps the pawn between king and pinner, so the pin
    // does not forbid it.
    if (OnLineThrough(Sq(kf, kr), f - kf, r - kr, to)) return false;
    // On an edge square a line from the king that does not run along that edge ends at the pawn.
    // No square is left behind it for a pinning piece, so the full pin test can be skipped.
    if (g_arDistFromEdge64[from] == 0 && !ShareEdgeLine(f, r, kf, kr)) return false;
    return b.InternalIsBlackPinned((char)f, (char)r, (char)(to & 7), (char)(to >> 3));
}

// Whether a black pawn move skips the pin test: on the king's file with the square in front
// empty, or diagonally in front of the king on the edge file or with a white piece beyond. A
// pawn held by the no-advance mark skips it only on the diagonal, where it takes the piece
// beyond: on the king's file it has no push that the pin would leave it, so a pin there holds.
bool PawnFreeOfPin(const TChessboard& b, int s)
{
    const int k = b.BlackKingSquare(), kf = k & 7;
    if (b.m_arBoard[s] == BP && (s & 7) == kf && s >= 8 && !b.m_arBoard[s - 8]) return true;
    for (int d : {-9, -7}) {
        // The file checks stop the offsets from wrapping round the board: from file 0, minus 9
        // would land on file 7 two ranks lower.
        if ((d == -9 && kf == 0) || (d == -7 && kf == 7) || s != k + d) continue;
        const int beyond = s + d;
        if ((s & 7) == 0 || (s & 7) == 7) return true;
        // Taking on the square beyond stays on the king's diagonal. With the king on 36 and the
        // pawn on 27, a white piece on 18 can be taken without opening the line.
        if (beyond >= 0 && (b.m_arBoard[beyond] & WHITE)) return true;
    }
    return false;
}

// The resources of a capturable pawn low on the board: a capture, a safe step, a defender. A
// pawn held by the no-advance mark has no step (the move maker refuses it).
bool PawnHasResource(const TChessboard& b, int s)
{
    const int f = s & 7;
    for (int d : {-9, -7}) {
        if ((d == -9 && f == 0) || (d == -7 && f == 7) || s + d < 0) continue;
        if ((b.m_arBoard[s + d] & WHITE) && !PawnMovePinned(b, s, s + d)) return true;
    }
    if (b.m_arBoard[s] == BP && s >= 8 && !b.m_arBoard[s - 8] && !PawnMovePinned(b, s, s - 8)) {
        // The pawn is lifted before its target is tested, so that lines running through its
        // present square count for both sides. The step is good enough when White does not attack
        // the square or Black guards it.
        TLiftedByte lifted(b, s);
        const char x = (char)((s - 8) & 7), y = (char)((s - 8) >> 3);
        if (!b.IsSquareAttackedByWhite_DontUsePositions<true>(x, y) || b.IsSquareAttackedByBlack<true>(x, y))
            return true;
    }
    for (int q = 0; q < 64; ++q) {
        const unsigned char p = b.m_arBoard[q];
        if (q == s || !(p & BLACK)) continue;
        // A pinned piece is no defender. The king is exempt from the test, and so is a pawn whose
        // pin would still leave it a move by the rule in PawnFreeOfPin.
        if (p != BK && !(IsBlackPawnCode(p) && PawnFreeOfPin(b, q)) &&
            b.IsBlackFigureAbsolutelyPinned((char)(q & 7), (char)(q >> 3)))
            continue;
        if (b.CanBlackPieceAttack<false, false, false>((unsigned char)q, (unsigned char)s, nullptr)) return true;
    }
    return false;
}

}  // namespace

// Returns the smallest distance key from the white king to a pawn it inserts, or 127 when there is
// none. The set is added to, not cleared, and out is written only when a pawn is found, so the
// caller must give it a starting value.
template <bool Reserved>
char TChessboard::FillUndefendedBlackPawns(TCustomSetOfSquares<64>& set, char* out) const
{
    static_assert(Reserved, "only the full form exists");
    int result = 127;
    // Black's pawns of either kind here and below: a pawn held by the no-advance mark stands,
    // guards and is won as a plain pawn is.
    for (int s = 8; s < 56; ++s) {
        // A pawn beside its own king counts as guarded, just like one covered by another pawn.
        // Guards by other black pieces are not looked at here.
        if (!IsBlackPawnCode(m_arBoard[s]) || PawnProtected(*this, s) || KingDistance(s, BlackKingSquare()) <= 1)
            continue;
        set.Insert((unsigned char)s);
        const int key = KingDistanceKey(s, WhiteKingSquare());
        // The strict comparison keeps the first pawn among equals, so the result and the black
        // king's key in out describe the same pawn.
        if (key < result) {
            result = key;
            if (out) *out = (char)KingDistanceKey(s, BlackKingSquare());
        }
    }
    return (char)result;
}

// Differs from the black version in more than colour: it returns the largest key, that of the pawn
// farthest from its own king, starting from -1, and it does not leave out pawns beside the white
// king.
template <bool Reserved>
char TChessboard::FillUndefendedWhitePawns(TCustomSetOfSquares<64>& set) const
{
    static_assert(Reserved, "only the full form exists");
    int result = -1;
    for (int s = 8; s < 56; ++s) {
        if (m_arBoard[s] != WP || WhitePawnAttacks((char)(s & 7), (char)(s >> 3))) continue;
        set.Insert((unsigned char)s);
        result = std::max(result, KingDistanceKey(s, WhiteKingSquare()));
    }
    return (char)result;
}

// Sorts pawns without any black guard by whether their way to the first rank is obstructed. Both
// sets are added to without clearing, and a full set of 23 takes no more.
void TChessboard::FindUndefendedBlackPawns(TCustomSetOfSquares<23>& barred,
                                           TCustomSetOfSquares<23>& open) const
{
    for (int s = 8; s < 56; ++s) {
        if (!IsBlackPawnCode(m_arBoard[s]) || IsSquareAttackedByBlack<true>((char)(s & 7), (char)(s >> 3))) continue;
        const int f = s & 7;
        bool isBarred = false;
        for (int t = s - 8; t >= 0 && !isBarred; t -= 8) {
            const unsigned char p = m_arBoard[t];
            const int r = t >> 3;
            unsigned char list[32];
            // A white king or a black pawn on the file does not bar the way, but any other piece
            // does. A white pawn beside square t guards the rank above it, so the walk starting at
            // s - 8 also finds one attacking the pawn itself: for a pawn on 35, t is 27 and a
            // white pawn on 26 hits 35.
            isBarred = (p && p != WK && !IsBlackPawnCode(p)) ||
                       (f > 0 && m_arBoard[Sq(f - 1, r)] == WP) || (f < 7 && m_arBoard[Sq(f + 1, r)] == WP) ||
                       IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                           (char)f, (char)r, list) != 0;
        }
        if (isBarred) {
            if (barred.Size() < 23) barred.Insert((unsigned char)s);
        } else if (open.Size() < 23) {
            open.Insert((unsigned char)s);
        }
    }
}

void TChessboard::GetUndefendedBlackPawnsThatBlockFreePawns(TCustomSetOfSquares<23>& set) const
{
    set.Clear();
    // Starting at 16 keeps s - 16 on the board.
    for (int s = 16; s < 56; ++s) {
        if (!IsBlackPawnCode(m_arBoard[s])) continue;
        // The white pawn straight in front, or two squares in front over an empty square.
        int w = -1;
        if (m_arBoard[s - 8] == WP) w = s - 8;
        else if (!m_arBoard[s - 8] && m_arBoard[s - 16] == WP) w = s - 16;
        if (w < 0 || IsSquareAttackedByBlack<true>((char)(s & 7), (char)(s >> 3))) continue;
        if (WouldAnyBlackPawnBeCollidingWhitePawnIfTakeOff<true>((char)w, (char)s))
            set.Insert((unsigned char)s);
    }
}

// Returns the sum of attackers over the examined pawns, so one piece hitting two pawns counts
// twice. A rook attacking two pawns, with the white king beside one of them, gives 3. The Low
// counters cover squares below 24.
unsigned char TChessboard::AreBlackPawnsAttackedAndCapturable(
    unsigned char& nAttacked, unsigned char& nCapturable, unsigned char& nNearestAwayFromKing,
    unsigned char& nNearest, unsigned char& nAttackedLow, unsigned char& nCapturableLow,
    unsigned char& nCapturableLowHelpless, const TCustomSetOfSquares<23>* pawns, char) const
{
    nAttacked = nCapturable = nAttackedLow = nCapturableLow = nCapturableLowHelpless = 0;
    // King distances on the board reach at most 7, so 8 left in these outputs means that no pawn
    // qualified.
    nNearestAwayFromKing = nNearest = 8;
    unsigned char squares[64];
    int count = 0;
    if (pawns) {
        for (int i = 0; i < pawns->Size(); ++i)
            if (IsBlackPawnCode(m_arBoard[(*pawns)[i]])) squares[count++] = (*pawns)[i];
    } else {
        for (int s = 8; s < 56; ++s)
            if (IsBlackPawnCode(m_arBoard[s])) squares[count++] = (unsigned char)s;
    }
    unsigned int total = 0;
    const int wk = WhiteKingSquare(), bk = BlackKingSquare();
    for (int i = 0; i < count; ++i) {
        const int s = squares[i], f = s & 7;
        unsigned char list[32];
        int k = IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ALL_ATTACKERS, EXCL_BATTERIES>(
            (char)f, (char)(s >> 3), list);
        // The attack list leaves the king out, so he is added by distance afterwards. He becomes
        // the first attacker only when the list is empty, which gives the single-attacker test
        // below the right capturing piece.
        const int first = k ? list[0] : wk;
        if (KingDistance(wk, s) == 1) ++k;
        const bool protectedPawn = PawnProtected(*this, s);
        if (k > 0) {
            ++nAttacked;
            if (s < 24) ++nAttackedLow;
            const bool pawnBehind = (f > 0 && m_arBoard[s - 9] == WP) || (f < 7 && m_arBoard[s - 7] == WP);
            bool capturable = true;
            // Above the second rank, a white pawn that can take settles the matter even if the
            // target is guarded. Otherwise a guarding pawn rules the capture out, and a lone
            // attacker must also face no king beside the pawn and let no other pawn through. With
            // two or more attackers those last two tests are skipped.
            if (s < 16 || !pawnBehind)
                capturable = !(protectedPawn ||
                               (k == 1 && (KingDistance(bk, s) == 1 ||
                                           !CanWhiteCaptureWithoutLettingAnyPawnGetPromoted((char)first, (char)s))));
            if (capturable) {
                ++nCapturable;
                if (s < 24) {
                    ++nCapturableLow;
                    if (!PawnHasResource(*this, s)) ++nCapturableLowHelpless;
                }
            }
        }
        const int d = KingDistance(wk, s);
        // Distances are taken for pawns that are not attacked too. This one also leaves out pawns
        // the black king stands beside.
        if (d < nNearestAwayFromKing && !protectedPawn && KingDistance(bk, s) > 1) nNearestAwayFromKing = (unsigned char)d;
        if (d < nNearest && !protectedPawn) nNearest = (unsigned char)d;
        total += (unsigned int)k;
    }
    return (unsigned char)total;
}

// Asks whether White can first win Black's single remaining figure and still deal with the pawn on
// move.to. The black king must be at least three steps from that pawn, and the figure must have no
// pawn guard.
bool TChessboard::CanCaptureOfAdvancedBlackPawnBePostponedBecauseOfAnotherCapture(TMove move) const
{
    const int t = move.to, tf = t & 7;
    const unsigned char* c = m_arPieceCount;
    if (KingDistance(t, BlackKingSquare()) < 3 || c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] != 1) return false;
    for (int d : {-9, -7}) {
        if ((d == -9 && tf == 0) || (d == -7 && tf == 7) || t + d < 0 || t + d == move.from) continue;
        // A white piece diagonally in front of the pawn gives it a capture to escape by, so
        // waiting fails. The piece that would make the capture is not counted.
        if (m_arBoard[t + d] & WHITE) return false;
    }
    const int h = GetFirstBlackFigure();
    if (h >= 64 || PawnProtected(*this, h)) return false;
    unsigned char list[32];
    const int n = IsSquareAttackedByWhite3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(
        (char)(h & 7), (char)(h >> 3), list);
    if (!n) return false;
    // Plays the capture on a child copy, where an illegal one is refused. It passes when the black
    // king is then more than three steps from the pawn or White still attacks it, and Black cannot
    // defend it.
    auto tryCapture = [&](int from) {
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove capture{(unsigned char)from, (unsigned char)h,
                      (unsigned char)(m_arBoard[from] == WP && (h >> 3) == 7 ? PT_QUEEN : 0), 0};
        if (!child->MakeWhiteMove<0, false, false>(capture)) return false;
        unsigned char l2[32];
        const bool reach = KingDistance(child->BlackKingSquare(), t) > 3 ||
                           child->IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                               (char)(t & 7), (char)(t >> 3), l2) != 0;
        return reach && !child->CanBlackDefend<true>((char)t);
    };
    // A lone attacker would be retaken by a king beside the figure. With more attackers that bars
    // only the white king as the capturer, since another piece has support.
    if (n == 1) {
        if (list[0] > 63 || KingDistance(h, BlackKingSquare()) == 1) return false;
        return tryCapture(list[0]);
    }
    for (int i = 0; i < n; ++i) {
        // Entries above 63 are not plain squares and must not index the board.
        if (list[i] > 63) continue;
        if (m_arBoard[list[i]] == WK && KingDistance(h, BlackKingSquare()) == 1) continue;
        if (tryCapture(list[i])) return true;
    }
    return false;
}

bool TChessboard::CanWhiteSafelyCaptureBlackPawnNearBlackKingFarFromWhiteKing(char limit) const
{
    if (!HasAnyBlackPawn() || limit < 1) return false;
    // The limit is a rank index capped at 6. A limit of 3 gives last = 31, so squares 8 to 31 are
    // searched.
    const int last = std::min<int>(limit, 6) * 8 + 7;
    for (int s = 8; s <= last; ++s)
        if (IsBlackPawnCode(m_arBoard[s]) && KingDistance(s, BlackKingSquare()) == 2 &&
            KingDistance(s, WhiteKingSquare()) > 2 && CanWhiteCaptureSafely<false>((char)(s & 7), (char)(s >> 3)))
            return true;
    return false;
}

bool TChessboard::WhiteQueenAttacksUndefendedBlackPawnOnHorizLine(char queen, char rank) const
{
    const int q = (unsigned char)queen, qf = q & 7, qr = q >> 3;
    for (int f = 0; f < 8; ++f) {
        const int s = Sq(f, rank);
        if (!IsBlackPawnCode(m_arBoard[s]) || !AreAligned(qf, qr, f, rank) || s == q) continue;
        if (!IsPathClear(m_arBoard, qf, qr, f, rank)) continue;
        // With the queen's square emptied, a guard behind her is seen. For a queen on 26 and a
        // pawn on 28, a black rook on 24 defends the pawn once 26 is lifted.
        TLiftedByte lifted(*this, q);
        if (!IsSquareAttackedByBlack<true>((char)f, rank)) return true;
    }
    return false;
}

// Takes the lowest-numbered pawn as the most advanced. If others share its rank, the queen must
// hold the whole group from a rank in front; otherwise one controlled square on that pawn's path
// is enough. Without any black pawn the answer is true.
bool TChessboard::WhiteQueenControlsMostAdvancedBlackPawnsPath(char queen) const
{
    const int q = (unsigned char)queen, qf = q & 7, qr = q >> 3;
    int c = -1;
    for (int s = 8; s < 56 && c < 0; ++s)
        if (IsBlackPawnCode(m_arBoard[s])) c = s;
    if (c < 0) return true;
    int l = -1;
    for (int s = c + 1; s < 56 && l < 0; ++s)
        if (IsBlackPawnCode(m_arBoard[s])) l = s;
    const auto rowClear = [&](int toFile) {
        for (int x = std::min(qf, toFile) + 1; x < std::max(qf, toFile); ++x)
            if (m_arBoard[Sq(x, qr)]) return false;
        return true;
    };
    // Two pawns or more: a held pawn counts, which the pawn count leaves out.
    if (m_arPieceCount[PC_BP] + HeldBlackPawnCount() >= 2 && l >= 0 && (l >> 3) == (c >> 3)) {
        // Neighbouring pawns on one rank are refused at once, here and for each later pair in the
        // loop, which leaves m at the last pawn of the rank.
        if (l == c + 1) return false;
        int m = l;
        for (int s = l + 1; s < 56 && (s >> 3) == (c >> 3); ++s) {
            if (!IsBlackPawnCode(m_arBoard[s])) continue;
            if (s == m + 1) return false;
            m = s;
        }
        if (qr >= (l >> 3)) return false;
        // The queen needs an open row towards the outermost pawns' files, and being within one
        // file of them is near enough. For pawns on 33 and 37 and a queen on 19, squares 18 and 20
        // must be empty.
        if (std::abs(qf - (c & 7)) > 1 && !rowClear(c & 7)) return false;
        if (std::abs(qf - (m & 7)) <= 1) return true;
        return rowClear(m & 7);
    }
    for (int p = c - 8; p >= 0; p -= 8) {
        if (p == q) {
            // A queen standing on the path blocks it if Black cannot take her. If he can, squares
            // further down may still be controlled.
            if (!CouldBlackCapture<false, 0, false>((char)qf, (char)qr)) return true;
            continue;
        }
        if (!AreAligned(qf, qr, p & 7, p >> 3)) continue;
        // Lifting the pawn lets the queen act through its square from behind, and equally lets a
        // black piece behind it guard the path.
        TLiftedByte lifted(*this, c);
        if (IsPathClear(m_arBoard, qf, qr, p & 7, p >> 3) &&
            !IsSquareAttackedByBlack<true>((char)(p & 7), (char)(p >> 3)))
            return true;
    }
    return false;
}

template <bool Reserved>
bool TChessboard::WhiteQueenPinsBlackPawnBeforePromo(char queen) const
{
    static_assert(Reserved, "only the full form exists");
    const int q = (unsigned char)queen, qf = q & 7, qr = q >> 3;
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    // The alignment test must come first: the walk below ends only on reaching the king, which
    // needs a straight line.
    if (!AreAligned(qf, qr, kf, kr)) return false;
    const int dx = Sgn(kf - qf), dy = Sgn(kr - qr);
    int between = -1, pieces = 0;
    for (int x = qf + dx, y = qr + dy; x != kf || y != kr; x += dx, y += dy)
        if (m_arBoard[Sq(x, y)]) {
            ++pieces;
            between = Sq(x, y);
        }
    // Exactly one piece may stand between, and it must be black and on one of the two lowest
    // ranks. With the queen on 9, a pawn on 11 and the king on 12, the walk visits 10 and 11 and
    // leaves between at 11.
    if (pieces != 1 || !(m_arBoard[between] & BLACK) || (between >> 3) > 1) return false;
    if (!IsBlackPawnCode(m_arBoard[between]) || KingDistance(between, BlackKingSquare()) != 1) return false;
    const int f = between & 7;
    const bool capture = (f > 0 && between >= 9 && (m_arBoard[between - 9] & WHITE)) ||
                         (f < 7 && between >= 7 && (m_arBoard[between - 7] & WHITE));
    // The pin takes nothing from a pawn that can neither push nor capture; a pawn held by the
    // no-advance mark never pushes, whatever stands in front of it.
    const bool pushes = m_arBoard[between] == BP && between >= 8 && !m_arBoard[between - 8];
    if (!pushes && !capture) return false;
    return !CouldBlackCapture<false, 0, false>((char)qf, (char)qr);
}

// The template bodies live in this source file, so the forms used elsewhere must be instantiated
// here to link.
template char TChessboard::FillUndefendedBlackPawns<true>(TCustomSetOfSquares<64>&, char*) const;
template char TChessboard::FillUndefendedWhitePawns<true>(TCustomSetOfSquares<64>&) const;
template bool TChessboard::WhiteQueenPinsBlackPawnBeforePromo<true>(char) const;
