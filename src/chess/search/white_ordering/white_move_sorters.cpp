// White-side tests of the criteria: how freely a rook holds its lines, and the scores of the
// position in which White's rook holds the first rank between two advanced black pawns.
#include <cstdlib>

#include "chess/board/core/chessboard.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

bool IsWhiteHeavy(unsigned char piece) { return piece == WR || piece == WQ; }
bool IsBlackHeavy(unsigned char piece) { return piece == BR || piece == BQ; }

// Whether the partner on (pf, pr) reaches the black king's zone: next to the king, or along
// its file (rank) over empty squares to within one rank (file) of the king.
bool ReachesKingZone(const TChessboard& node, int pf, int pr)
{
    const int kf = node.m_posBlackKing.x, kr = node.m_posBlackKing.y;
    if (std::abs(pf - kf) <= 1 && std::abs(pr - kr) <= 1) return true;
    if (std::abs(pf - kf) <= 1) {
        const int step = kr > pr ? 1 : -1;
        for (int y = pr + step; y >= 0 && y < 8; y += step) {
            // The distance test comes before the occupancy test, so a piece standing on the zone
            // square itself does not block. With the black king on e8 and the partner on d1, d2 to
            // d6 must be empty, while d7 may be occupied.
            if (std::abs(y - kr) <= 1) return true;
            if (node.m_arBoard[y * 8 + pf]) return false;
        }
        return false;
    }
    if (std::abs(pr - kr) <= 1) {
        const int step = kf > pf ? 1 : -1;
        for (int x = pf + step; x >= 0 && x < 8; x += step) {
            if (std::abs(x - kf) <= 1) return true;
            if (node.m_arBoard[pr * 8 + x]) return false;
        }
    }
    return false;
}

// Whether a black rook or queen on the rook's line does not spoil it: Black is in check, or it
// is pinned to its king off the king's line and off the edge, or White attacks it with the
// rook lifted.
bool BlackHeavyAccepted(const TChessboard& node, int file, int rank, bool kingOnLine, int rookSquare)
{
    if (node.m_chBlackKingChecker != NO_SQUARE) return true;
    if (node.InternalIsBlackPinned((char)file, (char)rank, 0, 0) && !kingOnLine &&
        !OnEdge(file, rank))
        return true;
    // Lifting the rook takes its own attack along the line out of the answer, so another white
    // piece has to attack the black one.
    TLiftedByte rook(node, rookSquare);
    return node.IsSquareAttackedByWhite_DontUsePositions<true>((char)file, (char)rank);
}

}  // namespace

// Builds a bit set in which the odd-placed bits describe the rank and the others the file: 1 and 2
// for a free line, 4 and 8 for a white rook or queen as partner on it, 16 and 32 for a cooperating
// partner that Black attacks, 64 and 128 for a cooperating partner that reaches the king's zone. A
// free rank with a cooperating, unattacked partner near the king gives 1 + 4 + 64 = 69. The
// partner bits are set only together with their line's free bit.
template <unsigned char Levels, bool Reserved>
unsigned char TChessboard::IsRookOnFreeLine(char file, char rank) const
{
    static_assert(Levels == 3 && Reserved, "only the two-line form exists");
    const int f = file, r = rank, rookSquare = r * 8 + f;
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    const auto cooperating = [&](int partner) {
        return AreRookLikePiecesCooperating((char)f, (char)r, (char)(partner & 7), (char)(partner >> 3));
    };
    unsigned char result = 0;
    unsigned char scratch[32];

    // The rank, files b to g.
    bool free = true;
    int partner = -1, blacks = 0;
    // The whole rank is scanned on both sides of the rook, not just up to the first piece. Pieces
    // on files a and h never spoil the line; they are looked at afterwards, and only as partners.
    for (int x = 1; x <= 6 && free; ++x) {
        if (x == f) continue;
        const int sq = r * 8 + x;
        const unsigned char p = m_arBoard[sq];
        if (!p) continue;
        if (IsWhiteHeavy(p)) {
            partner = sq;
        } else if (p & WHITE) {
            free = false;
        } else if (++blacks >= 2) {
            free = false;
        } else if (IsBlackHeavy(p)) {
            free = BlackHeavyAccepted(*this, x, r, kr == r, rookSquare);
        } else if (IsSquareAttackedByBlack<false>((char)x, (char)r)) {
            free = false;
        } else if (KingDistance(sq, kf + 8 * kr) == 1) {
            // This black piece passed the defence test above but stands beside its king, so it is
            // tolerated only if White attacks it without the rook's help.
            TLiftedByte rook(*this, rookSquare);
            free = IsSquareAttackedByWhite_DontUsePositions<true>((char)x, (char)r);
        }
    }
    if (free) {
        // An edge partner counts only when files b to g held none, and file a goes before file h.
        // The test on f keeps the rook from being taken as its own partner.
        if (partner < 0 && f != 0 && IsWhiteHeavy(m_arBoard[r * 8])) partner = r * 8;
        if (partner < 0 && f != 7 && IsWhiteHeavy(m_arBoard[r * 8 + 7])) partner = r * 8 + 7;
        result |= partner >= 0 ? 5 : 1;
        if (partner >= 0 && cooperating(partner)) {
            if (IsSquareAttackedByBlack<true>((char)(partner & 7), (char)(partner >> 3))) result |= 16;
            if (ReachesKingZone(*this, partner & 7, partner >> 3)) result |= 64;
        }
    }

    // The file, ranks 2 to 7.
    partner = -1;
    bool defendedOnce = false;
    for (int y = 1; y <= 6; ++y) {
        if (y == r) continue;
        const int sq = y * 8 + f;
        const unsigned char p = m_arBoard[sq];
        if (!p) continue;
        if (IsWhiteHeavy(p)) {
            partner = sq;
            continue;
        }
        // The returns in this loop keep the rank's bits and leave the file's unset. Unlike on the
        // rank, several black pieces may stand here, but once one with a single defender has been
        // met, the next black piece further up ends the test.
        if (p & WHITE) return result;
        if (defendedOnce) return result;
        if (IsBlackHeavy(p) && !BlackHeavyAccepted(*this, f, y, kf == f, rookSquare)) return result;
        // A full count is needed, because none, one and two defenders lead to different outcomes.
        const unsigned char defenders =
            IsSquareAttackedByBlack3<EInclKing(1), EInclPinned(0), EOneIsEnough(0), EInclBatteries(1)>(
                (char)f, (char)y, scratch);
        if (defenders >= 2) return result;
        defendedOnce = defenders == 1;
    }
    if (partner < 0 && r != 0 && IsWhiteHeavy(m_arBoard[f])) partner = f;
    if (partner < 0 && r != 7 && IsWhiteHeavy(m_arBoard[56 + f])) partner = 56 + f;
    // A piece defended once is acceptable only with a partner behind the rook's pressure. With the
    // rook on e3, an undefended pawn on e4, a pawn on e6 defended once and a second rook on e1,
    // the file is free and bits 2 and 8 are set.
    if (defendedOnce && partner < 0) return result;
    result |= 2;
    if (partner >= 0) {
        result |= 8;
        if (cooperating(partner)) {
            if (IsSquareAttackedByBlack<true>((char)(partner & 7), (char)(partner >> 3))) result |= 32;
            if (ReachesKingZone(*this, partner & 7, partner >> 3)) result |= 128;
        }
    }
    return result;
}

// The template's body is in this source file, so other files can link only to the form
// instantiated here.
template unsigned char TChessboard::IsRookOnFreeLine<3, true>(char, char) const;

// Adds to the scores of one white move, where lower means earlier. The value m serves both as a
// board index and as a file number, so it must be a first-rank square, 0 to 7. Positions before
// the move come from this node, those after it from the child.
void TChessboard::SortWhiteMoves_CaptureTwoAdvancedBlackPawnsWithRookPosType(
    TChessboard* child, signed char& coarse, signed char& fine, const unsigned char& m,
    const TMove& move) const
{
    const int wkf = m_posWhiteKing.x, wkr = m_posWhiteKing.y;
    const int bkf = m_posBlackKing.x, bkr = m_posBlackKing.y;
    const int cwkf = child->m_posWhiteKing.x, cwkr = child->m_posWhiteKing.y;
    const int cbkf = child->m_posBlackKing.x;
    const int toFile = move.to & 7, toRank = move.to >> 3;
    const bool kingMove = m_arBoard[move.from] == WK;
    const bool rookMove = m_arBoard[move.from] == WR;
    // A null move has equal from and to squares and must not count as a capture of the piece
    // standing there.
    const bool capture = m_arBoard[move.to] && move.from != move.to;
    const bool rookOnR0 = child->m_arBoard[m] == WR;
    const int fm = m;
    // The sum is narrowed to a signed byte, so callers must leave room for it between -128 and
    // 127.
    const auto add = [](signed char& score, int delta) { score = (signed char)(score + delta); };

    // A. Quiet moves: the king's march between the pawns.
    if (!capture) {
        // Ranks count from 0, so this is a white king on the fifth rank against a black king on
        // the eighth. With rook e1 and kings e5 and e8, Ke5-e6 gets -5, as it takes the
        // opposition.
        if (wkr == 4 && bkr == 7) {
            if (rookOnR0 && wkf == fm) {
                if (kingMove && ((bkf == wkf && move.to == 5 * 8 + bkf) ||
                                 (std::abs(bkf - wkf) == 1 && toFile == bkf)))
                    add(coarse, -5);
            } else if (cwkr == 3 && cwkf != fm) {
                add(coarse, -5);
            }
        }
        if (wkr == 3 && wkf == fm) {
            if (rookOnR0) {
                if (bkr == 5 && std::abs(bkf - wkf) <= 1 && cwkf == bkf) {
                    // With rook d1, king d4 and the black king on e6, Kd4-e4 gets -5 and the
                    // diagonal step back Kd4-e3 gets -3. With the black king on d6, a quiet move
                    // that leaves king and rook in place also gets -5, while Kd4-d3 gets 1.
                    if (cwkr == bkr - 2)
                        add(coarse, -5);
                    else if (kingMove && cwkf == wkf && cwkr == wkr - 1)
                        add(coarse, 1);
                    else
                        add(coarse, -3);
                } else if ((bkr == 6 || bkr == 7) && kingMove &&
                           ((bkf == wkf && move.to == (bkr - 2) * 8 + bkf) ||
                            (std::abs(bkf - wkf) == 1 && toFile == bkf))) {
                    add(coarse, -5);
                }
            } else if (bkr == 5 && std::abs(bkf - wkf) == 1 && cwkf == wkf) {
                add(coarse, -5);
            }
        }
        if (wkr == 2) {
            if (cwkr == 1) {
                if (bkr == 3 || bkr == 4) add(coarse, 5);
            } else if (wkf != fm) {
                // Only a king step onto the rook's file gets here, so the rook was already away
                // from m before the move. For m = e1 and a black king on d5, Kd3-e3 leaves the
                // kings two ranks apart and earns -12.
                if (cwkf == fm && std::abs(bkf - fm) == 1 && !rookOnR0) add(coarse, cwkr == bkr - 2 ? -12 : -5);
            } else if (bkf == fm) {
                // The rook arrives behind its king while the kings face each other, as on e3 and
                // e5. The bonus depends on the child reporting no black pawn move; a spare pawn
                // move turns it into a small penalty.
                if (bkr == 4 && rookMove && move.to == fm)
                    add(coarse, child->CanBlackMovePawn<true, true>() ? 1 : -5);
                else if (bkr == 5 && rookOnR0 && kingMove && move.to == 3 * 8 + fm)
                    add(coarse, -5);
            } else if ((bkr == 4 || bkr == 5) && std::abs(bkf - fm) == 1 && rookOnR0 && kingMove &&
                       toFile == bkf && toRank <= 2) {
                add(coarse, -5);
            }
        }
    }

    // B. Every move.
    if (std::abs(fm - bkf) <= 1 && cwkr >= 2 && (cwkf == fm || cwkf == cbkf)) {
        if (cwkr == wkr - 1) {
            add(coarse, 1);
        } else if (bkr < wkr + 3 || (wkr < 4 && wkf == fm)) {
            // These terms add up, also with those of part A. With m = e1 empty and kings on e4 and
            // e6, the quiet Ra1-a2 collects -2, -2 and +3, so this block contributes -1.
            if (m_arBoard[m] != WR || bkf == fm) add(coarse, -2);
            if (cwkf == fm && cwkf == cbkf) add(coarse, -2);
            if (cwkf == fm && fm == bkf && cwkr == bkr - 2 && rookMove && move.from != m && move.to != m)
                add(coarse, 3);
        }
    }
    if (bkf == fm) {
        if (m_arBoard[m] == WR && move.from == m && !capture) add(coarse, 2);
    } else if (wkf == bkf && bkr - 3 < wkr && rookMove && move.to == m) {
        add(coarse, -3);
    }
    // The fine score grows with the number of files between the kings, which puts moves that leave
    // White's king far to the side later. For kings three files apart a quiet move adds 12, a
    // capture 6, and a capture above a white pawn on the same file 3.
    if (bkr < cwkr + 4 || (cwkr < 4 && cwkf == fm)) {
        const int d = std::abs(cwkf - bkf);
        if (!capture) {
            add(fine, 4 * d);
        } else if (toRank <= 1) {
            add(fine, 2 * d);
        } else {
            bool pawnBelow = false;
            for (int y = 1; y < toRank && !pawnBelow; ++y) pawnBelow = m_arBoard[y * 8 + toFile] == WP;
            add(fine, pawnBelow ? d : 2 * d);
        }
    }
}
