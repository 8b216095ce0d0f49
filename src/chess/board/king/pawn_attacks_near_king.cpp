// White pawns and minor pieces near the black king: a white pawn that alone holds a square next
// to the king, a pawn move that takes such a square for good, a white piece that can come to
// attack the king's neighbourhood, and the white figures that attack it.
#include "chess/board/core/chessboard.h"

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// After the pawn's move to d: the square held by the pawn alone, the black king left with at
// most `flightLimit` flight squares, and the pawn safe from capture.
bool PawnMoveTakesSquare(const TChessboard& b, const TMove& move, int flightLimit)
{
    const int d = move.to;
    return b.WhitePawnExclusivelyAttacksBlackKingsNeighborhoodIfMove<false, true>(
               (char)(d & 7), (char)(d >> 3), move) &&
           b.HowManyFreeAroundBlackKingIfMove(move) <= flightLimit &&
           !b.CanBlackCaptureIfMove<0, false, false>((char)d, move);
}

// A pawn move that checks: the king kept to `flightLimit` flight squares and the pawn safe.
bool CheckingPawnMoveHolds(const TChessboard& b, const TMove& move, int flightLimit)
{
    return b.HowManyFreeAroundBlackKingIfMove(move) <= flightLimit &&
           !b.CanBlackCaptureIfMove<0, false, false>((char)move.to, move);
}

// The pawn move to (x, y) succeeds: by the check shortcut when the pawn checks from there,
// else by the pawn condition.
bool PawnMoveSucceeds(const TChessboard& b, int from, int x, int y, bool checks, int flightLimit)
{
    const TMove move{(unsigned char)from, (unsigned char)Sq(x, y), 0, 0};
    if (checks && CheckingPawnMoveHolds(b, move, flightLimit)) return true;
    return PawnMoveTakesSquare(b, move, flightLimit);
}

}  // namespace

template <bool Rank, bool NoKing>
bool TChessboard::WhitePawnExclusivelyAttacksBlackKingsNeighborhood(char file, char rank) const
{
    const int f = file, r = rank, kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    if (kr < r || kr > r + 2 || std::abs(kf - f) > 2) return false;
    int candidates[2], n = 0;
    if (f == kf) {
        if (f > 0) candidates[n++] = f - 1;
        if (f < 7) candidates[n++] = f + 1;
    } else {
        candidates[n++] = f + (kf > f ? 1 : -1);
    }
    const int pawn = Sq(f, r);
    for (int i = 0; i < n; ++i) {
        const int x = candidates[i], y = r + 1, c = Sq(x, y);
        if (m_arBoard[c] & BLACK) continue;
        bool covered;
        {
            TLiftedByte lifted(*this, pawn);
            covered = NoKing ? IsSquareAttackedByWhite_DontUsePositions<false>((char)x, (char)y)
                             : IsSquareAttackedByWhite_DontUsePositions<true>((char)x, (char)y);
        }
        if (covered) continue;
        if (!NoKing || KingDistance(m_posWhiteKing, c) != 1) return true;
        if (m_arBoard[Sq(x, r)] == WP && BlackPawnAttacks((char)x, (char)y)) return true;
    }
    // The king on the pawn's attack rank, off its file.
    return Rank && f != kf && kr == r + 1;
}

template <bool Rank, bool NoKing>
bool TChessboard::WhitePawnExclusivelyAttacksBlackKingsNeighborhoodIfMove(char file, char rank,
                                                                          const TMove& move) const
{
    THypotheticalMove played(*this, move);
    return played.Board().WhitePawnExclusivelyAttacksBlackKingsNeighborhood<Rank, NoKing>(file,
                                                                                           rank);
}

template <bool Reserved, unsigned char Conditions, unsigned char FlightLimit, bool DoubleStepOnly>
bool TChessboard::CanWhitePawnAttackBlackKingsNeighborhood(char file, char rank) const
{
    static_assert(Reserved && ((Conditions == 7 && FlightLimit == 1) ||
                             (Conditions == 0 && FlightLimit == 255 && !DoubleStepOnly)),
                  "the forms in use");
    const int f = file, r = rank, kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    const int pawn = Sq(f, r);
    const int checker = m_chWhiteKingChecker;
    if constexpr (Conditions == 0) {
        // The plain form: the pawn comes to bear on the king's area where Black cannot take it.
        if (checker == NO_SQUARE) {
            if (kr - r >= 1 && kr - r <= 3) {
                const int targets[3] = {f - 1, f + 1, f};
                for (int x : targets) {
                    if (x < 0 || x > 7) continue;
                    const int t = Sq(x, r + 1);
                    if (x != f ? !(m_arBoard[t] & BLACK) : m_arBoard[t] != 0) continue;
                    if (std::abs(x - kf) > 2 || IsWhiteMoveStoppedByPin(*this, f, r, x, r + 1)) continue;
                    const TMove move{(unsigned char)pawn, (unsigned char)t, 0, 0};
                    if (!CanBlackCaptureIfMove<0, false, false>((char)t, move)) return true;
                }
            }
            if (r == 1 && !m_arBoard[Sq(f, 2)] && !m_arBoard[Sq(f, 3)] && kr >= 3 && kr <= 5 &&
                std::abs(kf - f) <= 2 && !IsWhiteMoveStoppedByPin(*this, f, 1, f, 3)) {
                const TMove move{(unsigned char)pawn, (unsigned char)Sq(f, 3), 0, 0};
                if (!CanBlackCaptureIfMove<0, false, false>((char)Sq(f, 3), move) && !BlackPawnAttacks((char)f, 2))
                    return true;
            }
            return false;
        }
        if (checker >= 64) return false;
        const int cf = checker & 7, cr = checker >> 3;
        return std::abs(f - cf) == 1 && r + 1 == cr && std::abs(kf - cf) <= 2 && kr - 2 <= cr && cr <= kr &&
               !(std::abs(kf - cf) == 1 && kr == cr + 1) && !IsWhiteMoveStoppedByPin(*this, f, r, cf, cr);
    }
    if (checker == NO_SQUARE) {
        // One step: the captures, then the push.
        if (!DoubleStepOnly && kr - r >= 1 && kr - r <= 3) {
            const int targets[3] = {f - 1, f + 1, f};
            for (int x : targets) {
                if (x < 0 || x > 7) continue;
                const unsigned char there = m_arBoard[Sq(x, r + 1)];
                if (x != f ? !(there & BLACK) : there != 0) continue;
                if (std::abs(x - kf) > 2 || IsWhiteMoveStoppedByPin(*this, f, r, x, r + 1)) continue;
                const bool checks = kr == r + 2 && std::abs(x - kf) == 1;
                if (PawnMoveSucceeds(*this, pawn, x, r + 1, checks, FlightLimit)) return true;
            }
        }
        // The double step, which must leave no capture in passing.
        if (r == 1 && !m_arBoard[Sq(f, 2)] && !m_arBoard[Sq(f, 3)] && kr >= 3 && kr <= 5 &&
            std::abs(kf - f) <= 2) {
            if (IsWhiteMoveStoppedByPin(*this, f, 1, f, 3)) return false;
            const TMove move{(unsigned char)pawn, (unsigned char)Sq(f, 3), 0, 0};
            if (kr == 4 && std::abs(kf - f) == 1 && CheckingPawnMoveHolds(*this, move, FlightLimit)) return true;
            if (PawnMoveTakesSquare(*this, move, FlightLimit) && !BlackPawnAttacks((char)f, 2)) return true;
        }
        return false;
    }
    if (checker >= 64) return false;
    // In check: taking the checker from where the pawn bears on the king's area.
    const int cf = checker & 7, cr = checker >> 3;
    return std::abs(cf - f) == 1 && cr == r + 1 && std::abs(cf - kf) <= 2 &&
           std::abs(kr - (cr + 1)) <= 1 && !IsWhiteMoveStoppedByPin(*this, f, r, cf, cr);
}

template <bool NewSquaresOnly>
bool TChessboard::CanWhitePieceAttackBlackKingsNeighborhood(char square) const
{
    const int s = (unsigned char)square;
    if (m_arBoard[s] == WP && (s >> 3) >= m_posBlackKing.y) return false;
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const int x = kf + dx, y = kr + dy;
            if ((!dx && !dy) || !OnBoard(x, y)) continue;
            // With NewSquaresOnly only squares the piece does not attack yet, not its own.
            if constexpr (NewSquaresOnly) {
                if (Sq(x, y) == s ||
                    IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>(
                        (unsigned char)Sq(x, y), (unsigned char)s))
                    continue;
            }
            if (CanWhitePieceAttack<false, false>((char)(s & 7), (char)(s >> 3), (char)x, (char)y,
                                                  nullptr))
                return true;
        }
    return false;
}

namespace {

unsigned char CountAttackers(const TChessboard& b, unsigned char first, unsigned char second)
{
    unsigned char n = 0;
    for (unsigned char kind : {first, second})
        for (int s = 0; s < 64; ++s)
            if (b.m_arBoard[s] == kind && b.FigureAttacksBlackKingsNeighborhood((char)s)) ++n;
    return n;
}

}  // namespace

unsigned char TChessboard::WhiteMajorPiecesAttackingBlackKingsNeighbourhood() const
{
    return CountAttackers(*this, WQ, WR);
}

unsigned char TChessboard::WhiteMinorPiecesAttackingBlackKingsNeighbourhood() const
{
    return CountAttackers(*this, WB, WN);
}

template bool TChessboard::WhitePawnExclusivelyAttacksBlackKingsNeighborhood<false, false>(char,
                                                                                          char) const;
template bool TChessboard::WhitePawnExclusivelyAttacksBlackKingsNeighborhood<false, true>(char,
                                                                                         char) const;
template bool TChessboard::WhitePawnExclusivelyAttacksBlackKingsNeighborhood<true, true>(char,
                                                                                        char) const;
template bool TChessboard::WhitePawnExclusivelyAttacksBlackKingsNeighborhoodIfMove<false, true>(
    char, char, const TMove&) const;
template bool TChessboard::CanWhitePawnAttackBlackKingsNeighborhood<true, 7, 1, false>(char,
                                                                                      char) const;
template bool TChessboard::CanWhitePawnAttackBlackKingsNeighborhood<true, 7, 1, true>(char,
                                                                                     char) const;
template bool TChessboard::CanWhitePieceAttackBlackKingsNeighborhood<false>(char) const;
template bool TChessboard::CanWhitePieceAttackBlackKingsNeighborhood<true>(char) const;
template bool TChessboard::CanWhitePawnAttackBlackKingsNeighborhood<true, 0, 255, false>(char, char) const;
