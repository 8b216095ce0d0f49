// Black pieces that stop a white pawn: a black figure covering the pawn's way while Black
// covers its other ways, the black king beside one or two seventh-rank pawns, black knights and
// bishops that reach the pawn's path in time, and a black rook or queen that can settle on the
// empty eighth rank.
#include "chess/board/core/chessboard.h"

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// Whether the figure on g attacks the target (as the sole black guard with Sole).
template <bool Sole>
bool FigureAttacks(const TChessboard& b, int target, int g)
{
    return b.IsSquareAttackedBy<TB::EXCL_PINNED, Sole, TB::INCL_KING, TB::EXCL_PINNED,
                                TB::EXCL_BATTERIES>((unsigned char)target, (unsigned char)g);
}

// Whether Black could take on the square with the pawn on p taken off.
bool BlackCovers(const TChessboard& b, int p, int square)
{
    // The pawn stays off only while this object lives, so the test has to run before the function
    // returns.
    TTakenOffWithChecks off(b, p);
    return b.CouldBlackCapture<false, 0, false>((char)(square & 7), (char)(square >> 3));
}

// The white pawn's push to the eighth rank from (x, 6) allowed by a pin.
bool PushAllowed(const TChessboard& b, int x)
{
    return !IsWhiteMoveStoppedByPin(b, x, 6, x, 7);
}

}  // namespace

// Looks for a white pawn on the sixth or seventh rank that the figure on the given square holds
// back. The result is 0 for none, otherwise 1 or, with the trailing switches on, the pawn's
// square. That square is at least 48, so a non-zero result means success in both forms.
template <bool bCountBlocking, bool bSeventhSole, bool bSoleGuard, bool bReturnPawnSquare>
char TChessboard::BlackFigurePreventsWhitePromo(char square) const
{
    static_assert(bSeventhSole == bSoleGuard && bSoleGuard == bReturnPawnSquare,
                  "the trailing switches go together");
    if (!m_arPieceCount[PC_WP]) return 0;
    const int g = (unsigned char)square;
    // Index 40 is a6 and 48 is a7, so the sole-guard form looks at seventh-rank pawns only.
    for (int p = bSeventhSole ? 48 : 40; p < 64; ++p) {
        if (m_arBoard[p] != WP) continue;
        const int f = p & 7, r = p >> 3;
        const char result = bSeventhSole ? (char)p : 1;
        const auto attacks = [&](int target) {
            // The pawn is lifted so that it does not shut the line it leaves. A rook on e2 behind
            // a pawn on e7 (52) bears on e8 (60) only once 52 is empty.
            TLiftedByte lifted(*this, p);
            return FigureAttacks<bSeventhSole>(*this, target, g);
        };
        const bool canCapture = CanWhitePawnCapture<true, false>((unsigned char)p);
        // A figure standing in front of a pawn that has nothing to take.
        if (bCountBlocking && (g == p + 8 || (r == 5 && g == p + 16)) &&
            !WhitePawnAttacks((char)(g & 7), (char)(g >> 3)) && !canCapture)
            return result;
        // With no capture open to it the pawn can only push, so covering one empty square on its
        // way is enough.
        if (!canCapture) {
            // The push squares.
            if (m_arBoard[p + 8]) continue;
            if (attacks(p + 8)) return result;
            if (r == 5 && !m_arBoard[p + 16] && attacks(p + 16)) return result;
            continue;
        }
        // The pawn could take: the figure must cover one way while Black covers the others.
        const int left = f && (m_arBoard[p + 7] & BLACK) ? p + 7 : -1;
        // The file tests stop the offsets from wrapping: from h7 (55) + 9 is 64, off the board,
        // and from a7 (48) + 7 is 55, which is h7.
        const int right = f != 7 && (m_arBoard[p + 9] & BLACK) ? p + 9 : -1;
        // An occupied push square counts as covered, since the pawn cannot go there.
        const auto pushCovered = [&] { return m_arBoard[p + 8] || BlackCovers(*this, p, p + 8); };
        // A figure standing on the capture square is what the pawn would take, so it is not
        // counted as that square's guard.
        if (left >= 0 && left != g && attacks(left) &&
            (right < 0 || BlackCovers(*this, p, right)) && pushCovered())
            return result;
        if (right >= 0 && right != g && attacks(right)) {
            // An uncovered capture on the left lets this pawn get away, so the search moves on to
            // the next pawn.
            if (left >= 0 && !BlackCovers(*this, p, left)) continue;
            if (pushCovered()) return result;
        }
    }
    return 0;
}

// True when the king, on the seventh rank beside a white pawn, is what holds that pawn's empty
// promotion square: White does not guard it, no other black cover is found, and the pawn would be
// free to push.
bool TChessboard::BlackKingPreventsPromo() const
{
    const int kf = m_posBlackKing.x;
    if (m_posBlackKing.y != 6) return false;
    for (int x = kf - 1; x <= kf + 1; x += 2) {
        if (x < 0 || x > 7 || m_arBoard[Sq(x, 6)] != WP || m_arBoard[Sq(x, 7)]) continue;
        if (IsSquareAttackedByWhite<true>((char)x, 7) || IsSquareAttackedByBlack<false>((char)x, 7))
            continue;
        if (PushAllowed(*this, x)) return true;
    }
    return false;
}

// Both neighbours of the king must be white pawns able to push. An edge king has only one
// neighbour and is refused first, which also keeps the file indexes below within the board.
bool TChessboard::BlackKingPreventsTwoPromos() const
{
    const int kf = m_posBlackKing.x;
    if (m_posBlackKing.y != 6 || kf == 0 || kf == 7) return false;
    for (int x = kf - 1; x <= kf + 1; x += 2)
        if (m_arBoard[Sq(x, 6)] != WP || m_arBoard[Sq(x, 7)] || !PushAllowed(*this, x)) return false;
    // A black piece straight ahead of the king could be taken by either pawn, giving them another
    // way to promote.
    if (m_arBoard[Sq(kf, 7)] & BLACK) return false;
    for (int x = kf - 1; x <= kf + 1; x += 2) {
        TLiftedByte lifted(*this, Sq(x, 6));
        // Other black cover of either square means the king is not the one doing the work. The
        // pawn is lifted first so that cover from behind it on the file is seen.
        if (IsSquareAttackedByBlack<false>((char)x, 7)) return false;
    }
    return true;
}

// Searches knight jumps depth first. Each deeper step moves the pawn up one rank and passes the
// square just left as excluded, so the knight does not jump straight back. The search ends at rank
// index 7, which bounds its depth.
template <bool bRecursiveStep>
bool TChessboard::CanBlackKnightPreventPromotion(char knight, char, char, char pawnFile,
                                                 char pawnRank, char excluded) const
{
    const int k = (unsigned char)knight, pf = pawnFile, pr = pawnRank;
    const int pawn = Sq(pf, pr);
    if (!bRecursiveStep && k == pawn) return false;
    const int d0 = KingDistance(k, pawn);
    const int group = g_arKnightGroup[k];
    for (int i = 0; i < g_arKnightGroupLen[group]; ++i) {
        const int w = k + g_arKnightGroupDiffs[group][i];
        // Jumps that take the knight further from the pawn are dropped. A negative excluded value
        // matches no square, so it rules nothing out.
        if ((m_arBoard[w] & BLACK) || w == (signed char)excluded || KingDistance(w, pawn) > d0)
            continue;
        const char wf = (char)(w & 7), wr = (char)(w >> 3);
        if (IsSquareAttackedByWhite<true>(wf, wr)) {
            // A square White attacks is usable only if Black guards it without the knight, which
            // would have left k by then.
            TLiftedByte lifted(*this, k);
            if (!IsSquareAttackedByBlack<true>(wf, wr)) continue;
        }
        const int df = std::abs(pf - wf);
        bool stops = false;
        if (df <= 2) {
            if (pr != 6) {
                // On a neighbouring file the useful ranks depend on the pawn. Against a pawn on e5
                // (rank index 4), a knight on d4 or d8 hits e6 and one on d5 hits e7, while on d6
                // the pawn could take it.
                if (df == 1)
                    stops = pr == 4   ? (wr == 3 || wr == 4 || wr == 7)
                            : pr == 5 ? (wr == 4 || wr == 5)
                                      : (wr != pr + 1 && wr >= pr - 1);
                else
                    stops = wr >= pr;
            } else {
                // With the pawn one step from promoting, the knight must stand on the pawn or its
                // promotion square, or hit the latter: against e7, from d6, f6, c7 or g7.
                stops = (df == 0 && wr >= 6) || (df == 1 && wr == 5) || (df == 2 && wr == 6);
            }
        }
        if (stops) return true;
        if (pr != 7 && CanBlackKnightPreventPromotion<true>((char)w, pawnFile, pawnRank, pawnFile,
                                                            (char)(pr + 1), (char)k))
            return true;
    }
    return false;
}

bool TChessboard::CanBlackBishopStopWhitePawn(char bishop, char pawnFile, char pawnRank) const
{
    const int b = (unsigned char)bishop, bf = b & 7, br = b >> 3, pf = pawnFile, pr = pawnRank;
    if (IsWhiteToMove()) {
        // The pawn escapes by a capture Black cannot answer.
        for (int x = pf - 1; x <= pf + 1; x += 2) {
            // The rank test comes before the board access because pr + 1 would be off the board
            // for a pawn on the last rank.
            if (x < 0 || x > 7 || pr > 6 || !(m_arBoard[Sq(x, pr + 1)] & BLACK)) continue;
            if (!IsWhiteMoveStoppedByPin(*this, pf, pr, x, pr + 1) &&
                !IsSquareAttackedByBlack<true>((char)x, (char)(pr + 1)))
                return false;
        }
        const int promo = Sq(pf, 7);
        // Each path in this branch returns, and none looks at the bishop's square: any black means
        // of holding the promotion square counts.
        if (pr == 5) {
            if (m_arBoard[promo] || m_arBoard[Sq(pf, 6)] || BlackKingSquare() == promo) return true;
            if (IsSquareAttackedByBlack<false>((char)pf, 7)) return true;
            if (KingDistance(m_posBlackKing, promo) == 1 && !IsSquareAttackedByWhite<true>((char)pf, 7))
                return true;
            return CanBlackAttack<ANSWER_ONLY, 0, true, true, false>((char)pf, 7, nullptr, -1) != 0;
        }
        if (pr == 6) {
            // The pawn promotes on this move, so the bishop has no time to travel and must already
            // have a clear, unpinned diagonal to the square.
            if (m_arBoard[promo] || IsSquareAttackedByBlack<true>((char)pf, 7)) return true;
            return IsDiagonal(bf, br, pf, 7) && IsPathClear(m_arBoard, bf, br, pf, 7) &&
                   !IsBlackMoveStoppedByPin(*this, bf, br, pf, 7);
        }
    }
    // The race: the bishop's moves to the promotion square (or the one before it, on its
    // own colour) against the pawn's.
    if (bf == pf && br > pr) return true;
    // A bishop never changes colour, so the parity of file plus rank picks the target. Against an
    // e-pawn, a bishop from c1 (2 + 0, even) cannot reach e8 (4 + 7, odd) and aims at e7 (4 + 6).
    const int targetRank = ((bf + br) & 1) == ((pf + 7) & 1) ? 7 : 6;
    const int target = Sq(pf, targetRank);
    unsigned n = 0;
    if (b != target) {
        signed char map[64];
        for (signed char& m : map) m = -1;
        map[target] = 0;
        TCustomSetOfSquares<64> frontier;
        frontier.Clear();
        frontier.Insert((unsigned char)target);
        // Distances spread outwards from the target, and the bishop's count is then read at its
        // own square. An entry still at -1 becomes 255 in the cast and loses the race below.
        FillDistanceToReachForBlackBishop<1>(map, frontier, bishop);
        n = (unsigned char)map[b];
    }
    // For a pawn on e4 and target e8 the bishop has 7 - 3 = 4 moves if White is to move, and 5 if
    // Black is.
    return (int)n <= targetRank - pr + (IsWhiteToMove() ? 0 : 1);
}

template <bool Reserved>
bool TChessboard::CanBlackMajorPieceSafelyEnterEmptyEightLine() const
{
    static_assert(Reserved, "only the plain form exists");
    if (!m_arPieceCount[PC_BQ] && !m_arPieceCount[PC_BR]) return false;
    // Only b8 to g8 must be empty. The corners are left to the check on the target, which still
    // lets a white piece other than the king be captured there.
    for (int s = 57; s <= 62; ++s)
        if (m_arBoard[s]) return false;
    const auto enters = [&](int s, int x) {
        const int f = s & 7, r = s >> 3, target = Sq(x, 7);
        const unsigned char p = m_arBoard[target];
        if ((p & BLACK) || p == WK) return false;
        if (!IsPathClear(m_arBoard, f, r, x, 7) || IsBlackMoveStoppedByPin(*this, f, r, x, 7)) return false;
        // White's capture is judged as if the move had been made, since the piece's departure can
        // open or close lines.
        return !CouldWhiteCaptureIfMove((char)target,
                                        TMove{(unsigned char)s, (unsigned char)target, 0, 0});
    };
    for (unsigned char kind : {BR, BQ}) {
        for (int s = 0; s < 56; ++s) {
            if (m_arBoard[s] != kind) continue;
            const int f = s & 7, r = s >> 3;
            // With White to move, a piece that can be taken where it stands may never get to
            // enter.
            if (IsWhiteToMove() && CouldWhiteCapture((char)f, (char)r)) continue;
            if (enters(s, f)) return true;
            if (kind == BQ) {
                // A diagonal shifts one file per rank, so a queen on d5 (file 3, d = 3) reaches a8
                // and g8 besides d8.
                const int d = 7 - r;
                if (d <= f && enters(s, f - d)) return true;
                if (d <= 7 - f && enters(s, f + d)) return true;
            }
        }
    }
    return false;
}

// The template bodies live in this .cpp, so a switch combination used from another source file
// needs its own line here to link.
template char TChessboard::BlackFigurePreventsWhitePromo<false, false, false, false>(char) const;
template char TChessboard::BlackFigurePreventsWhitePromo<true, false, false, false>(char) const;
template char TChessboard::BlackFigurePreventsWhitePromo<false, true, true, true>(char) const;
template bool TChessboard::CanBlackKnightPreventPromotion<false>(char, char, char, char, char,
                                                                 char) const;
template bool TChessboard::CanBlackMajorPieceSafelyEnterEmptyEightLine<true>() const;
