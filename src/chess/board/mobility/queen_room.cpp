// The black queen's and rook's room by directions, whether a nearly shut-in black rook suits
// the blocked-figure rule, and whether a black pawn is safe from White's minor pieces and pawns.
#include "chess/board/core/chessboard.h"

#include <algorithm>

#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// The piece code of White's cheapest attacker of the square (king, pinned pieces and
// batteries left out; the first of equal values), 0 when none.
unsigned char CheapestWhiteAttacker(const TChessboard& b, int sq)
{
    unsigned char list[32];
    const int n = b.IsSquareAttackedByWhite3<TB::EXCL_KING, TB::EXCL_PINNED, TB::ALL_ATTACKERS,
                                             TB::EXCL_BATTERIES>((char)(sq & 7), (char)(sq >> 3), list);
    int cheapest = -1;
    for (int i = 0; i < n; ++i) {
        if (list[i] > 63) continue;
        if (cheapest < 0 || ValueOf(b.m_arBoard[list[i]]) < ValueOf(b.m_arBoard[cheapest])) cheapest = list[i];
    }
    return cheapest >= 0 ? b.m_arBoard[cheapest] : 0;
}

bool CheapestWhiteAttackerIsQueen(const TChessboard& b, int sq)
{
    return CheapestWhiteAttacker(b, sq) == WQ;
}

// Whether the black queen (lifted off `queen` by the caller for the board tests) could stand
// on the square: White does not attack it, or Black defends it and White's cheapest attacker
// is the white queen (taking there costs White the queen). The attacker list is asked with
// the queen on its square.
bool SafeForQueen(const TChessboard& b, int queen, int sq)
{
    const char f = (char)(sq & 7), r = (char)(sq >> 3);
    bool attacked, defended;
    auto ask = [&] {
        attacked = b.IsSquareAttackedByWhite_DontUsePositions<true>(f, r);
        defended = b.IsSquareAttackedByBlack<false>(f, r);
    };
    if (b.m_arBoard[queen] == BQ) {
        TLiftedByte lifted(b, queen);
        ask();
    } else {
        ask();  // the onward test asks from a square the queen does not stand on
    }
    if (!attacked) return true;
    return defended && CheapestWhiteAttackerIsQueen(b, sq);
}

// The onward test's look along (df, dr) from q, the square the queen is supposed to stand on
// (whatever stands on q is lifted for the attack tests). A white piece right next to q is
// taken when no white pawn guards it and White does not guard it or Black attacks it too;
// the queen cannot pass it. Beyond an empty first square, the first square the queen could
// stand on (the white queen, a square White does not attack, or one Black defends where
// taking costs White the queen) opens the direction; a black piece, the edge or a white
// piece that cannot be taken so closes it.
bool OnwardOpen(const TChessboard& b, int q, int df, int dr)
{
    const int x = (q & 7) + df, y = (q >> 3) + dr;
    const unsigned char p = b.m_arBoard[Sq(x, y)];
    if (p == WQ) return true;
    if (p & WHITE) {
        if (b.WhitePawnAttacks((char)x, (char)y)) return false;
        TLiftedByte lifted(b, q);
        unsigned char list[32];
        return !b.IsSquareAttackedByWhite_DontUsePositions<true>((char)x, (char)y) ||
               b.IsSquareAttackedByBlack3<TB::INCL_KING, TB::EXCL_PINNED, TB::ONE_IS_ENOUGH,
                                          TB::EXCL_BATTERIES>((char)x, (char)y, list) != 0;
    }
    for (int wx = x + df, wy = y + dr; OnBoard(wx, wy); wx += df, wy += dr) {
        const unsigned char w = b.m_arBoard[Sq(wx, wy)];
        if (w & BLACK) return false;
        if (w == WQ) return true;
        bool attacked, defended;
        {
            TLiftedByte lifted(b, q);
            attacked = b.IsSquareAttackedByWhite_DontUsePositions<true>((char)wx, (char)wy);
            defended = b.IsSquareAttackedByBlack<false>((char)wx, (char)wy);
        }
        if (!attacked) return true;
        if (defended && CheapestWhiteAttackerIsQueen(b, Sq(wx, wy))) return true;
        if (w) return false;
    }
    return false;
}

}  // namespace

template <bool bOnward>
unsigned char TChessboard::HowManyOpenDirectionsForBlackQueen(char square,
                                                              std::pair<char, char> dir) const
{
    const int q = (unsigned char)square, qf = q & 7, qr = q >> 3;
    int open = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            const int x = qf + df, y = qr + dr;
            if (!OnBoard(x, y) || (m_arBoard[Sq(x, y)] & BLACK)) continue;
            if constexpr (bOnward) {
                // A further way from here, other than back and forth along dir.
                if ((df == dir.first && dr == dir.second) || (df == -dir.first && dr == -dir.second))
                    continue;
                open += OnwardOpen(*this, q, df, dr);
                continue;
            } else {
                const int n = Sq(x, y);
                const unsigned char p = m_arBoard[n];
                auto onward = [&] {
                    return HowManyOpenDirectionsForBlackQueen<true>((char)n, {(char)-df, (char)-dr}) != 0;
                };
                // A safe neighbour with a way on, or the white queen.
                if (SafeForQueen(*this, q, n) && onward()) {
                    ++open;
                    continue;
                }
                if (p == WQ) {
                    ++open;
                    continue;
                }
                // Another white piece: closed when a white pawn or an undefended guard holds it.
                if (p & WHITE) {
                    if (WhitePawnAttacks((char)x, (char)y)) continue;
                    bool defended, attacked;
                    unsigned char list[32];
                    {
                        TLiftedByte lifted(*this, q);
                        defended = IsSquareAttackedByWhite_DontUsePositions<true>((char)x, (char)y);
                        attacked = IsSquareAttackedByBlack3<INCL_KING, EXCL_PINNED, ONE_IS_ENOUGH,
                                                            EXCL_BATTERIES>((char)x, (char)y, list) != 0;
                    }
                    if (defended && !attacked) continue;
                }
                // Slide on beyond the neighbour.
                bool found = false;
                for (int wx = x + df, wy = y + dr; OnBoard(wx, wy) && !found; wx += df, wy += dr) {
                    const unsigned char w = m_arBoard[Sq(wx, wy)];
                    if (w & BLACK) break;
                    if (w == WQ || SafeForQueen(*this, q, Sq(wx, wy))) found = true;
                    else if (w) break;
                }
                // No last chance for a neighbour White does not attack, with a way on from it:
                // such a neighbour is safe for the queen, so the first test above has already
                // asked its way on, with the queen on its square, and found none. Asking again
                // with the queen lifted would let lines through the queen's square (a black
                // piece behind a pinned queen) open a direction that the first test shut for the
                // same neighbour.
                open += found;
            }
        }
    return (unsigned char)open;
}

bool TChessboard::IsBlackPawnSafe(char file, char rank) const
{
    // Support by a black pawn or a bishop behind.
    bool supported = BlackPawnAttacks(file, rank);
    for (int dx : {-1, 1}) {
        const int x = file + dx, y = rank - 1;
        supported = supported || (OnBoard(x, y) && m_arBoard[Sq(x, y)] == BB);
    }
    if (!supported) return false;
    // White pawns and bishops.
    if (WhitePawnAttacks(file, rank) || WhiteBishopAttacksExt(file, rank)) return false;
    // Knights not pinned off the capture.
    if (!m_arPieceCount[PC_WN]) return true;
    const int s = Sq(file, rank), kf = m_posWhiteKing.x, kr = m_posWhiteKing.y;
    for (int i = 0; i < 8; ++i) {
        const int x = file + g_arKnightDiffsX[i], y = rank + g_arKnightDiffsY[i];
        if (!OnBoard(x, y) || m_arBoard[Sq(x, y)] != WN) continue;
        bool free = !AreAligned(x, y, kf, kr);
        if (!free && g_arDistFromEdge64[Sq(x, y)] == 0) {
            const bool sameEdge = ShareEdgeLine(x, y, kf, kr);
            free = !sameEdge;
        }
        free = free || OnLineThrough(Sq(kf, kr), x - kf, y - kr, s) ||
               !InternalIsWhitePinned((char)x, (char)y, file, rank);
        if (free) return false;
    }
    return true;
}

namespace {

constexpr int kRookSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

// The attack tests of the rook's room, asked with the black rook on `rook` lifted (when it
// stands there).
struct TRookLookout {
    const TChessboard& b;
    int rook;

    template <class TQuery>
    auto Lifted(TQuery f) const
    {
        if (rook >= 0 && rook < 64 && b.m_arBoard[rook] == BR) {
            TLiftedByte lifted(b, rook);
            return f();
        }
        return f();
    }
    bool WhiteControls(int x, int y) const
    {
        return Lifted([&] { return b.IsSquareAttackedByWhite_DontUsePositions<true>((char)x, (char)y); });
    }
    bool BlackHolds(int x, int y) const
    {
        return Lifted([&] { return b.IsSquareAttackedByBlack<false>((char)x, (char)y); });
    }
    bool BlackHoldsWithKing(int x, int y) const
    {
        unsigned char list[32];
        return Lifted([&] {
            return b.IsSquareAttackedByBlack3<TB::INCL_KING, TB::EXCL_PINNED, TB::ONE_IS_ENOUGH,
                                              TB::EXCL_BATTERIES>((char)x, (char)y, list) != 0;
        });
    }
    // A white piece on (x, y) other than a rook, queen or knight bars the way when a white pawn
    // guards it, or White guards it and Black cannot take it back.
    bool WhitePieceBars(int x, int y) const
    {
        return b.WhitePawnAttacks((char)x, (char)y) || (WhiteControls(x, y) && !BlackHoldsWithKing(x, y));
    }
    // Whether the square past (x, y) in the direction is on the board and free of black pieces.
    bool RoomBeyond(int x, int y, int df, int dr) const
    {
        return OnBoard(x + df, y + dr) && !(b.m_arBoard[Sq(x + df, y + dr)] & BLACK);
    }
};

}  // namespace

template <bool Onward>
unsigned char TChessboard::HowManyOpenDirectionsForBlackRook(char square, std::pair<char, char> dir) const
{
    const int q = (unsigned char)square, qf = q & 7, qr = q >> 3;
    // The rook stands on square itself, or, onward, on the square dir leads back to.
    const int rook = Onward && OnBoard(qf + dir.first, qr + dir.second) ? Sq(qf + dir.first, qr + dir.second) : q;
    const TRookLookout look{*this, rook};
    int open = 0;
    for (const auto& step : kRookSteps) {
        const int df = step[0], dr = step[1];
        if constexpr (Onward)
            if (df == dir.first && dr == dir.second) continue;
        const int x = qf + df, y = qr + dr;
        if (!OnBoard(x, y)) continue;
        const int n = Sq(x, y);
        const unsigned char p = m_arBoard[n];
        if (p & BLACK) continue;
        const bool majorOrKnight = p == WR || p == WQ || p == WN;
        if constexpr (Onward) {
            if (majorOrKnight) ++open;
            else if (!(p & WHITE) || !look.WhitePieceBars(x, y)) open += look.RoomBeyond(x, y, df, dr);
        } else {
            auto onward = [&] {
                return HowManyOpenDirectionsForBlackRook<true>((char)n, {(char)-df, (char)-dr}) != 0;
            };
            // A first square the rook can stand on, with a way on from there.
            bool safe = !look.WhiteControls(x, y);
            if (!safe && look.BlackHolds(x, y)) {
                const unsigned char c = CheapestWhiteAttacker(*this, n);
                safe = c == WR || c == WQ;
            }
            if (safe && onward()) {
                ++open;
                continue;
            }
            // Taking a white rook, queen or knight opens the way; another white piece may bar it.
            if (majorOrKnight) {
                ++open;
                continue;
            }
            if ((p & WHITE) && look.WhitePieceBars(x, y)) continue;
            // Room past the first square, or an unguarded first square with a way on.
            if (look.RoomBeyond(x, y, df, dr) || (!look.WhiteControls(x, y) && onward())) ++open;
        }
    }
    return (unsigned char)open;
}

bool TChessboard::DoesBlackRookLookSuitableForDynamicDLFU(char square) const
{
    const int s = (unsigned char)square;
    if (!HowManyAdjacentBlackFigures(square) || HowManyOpenDirectionsForBlackRook<false>(square, {0, 0}) != 1)
        return false;
    TCustomSetOfSquares<23> majors{};
    if (m_arPieceCount[PC_BR] + m_arPieceCount[PC_BQ] < 3 ||
        GetBlackFiguresInNeighborhood<0, false, true>((char)(s & 7), (char)(s >> 3), majors) != 0)
        return true;
    // Black's other rooks and queens must not be much freer.
    int free = 0;
    for (int i = 0; i < 64; ++i) {
        if (m_arBoard[i] == BQ) free += HowManyOpenDirectionsForBlackQueen<false>((char)i, {0, 0}) > 1;
        else if (m_arBoard[i] == BR) free += HowManyOpenDirectionsForBlackRook<false>((char)i, {0, 0}) > 1;
    }
    return free < 2;
}

template unsigned char TChessboard::HowManyOpenDirectionsForBlackRook<false>(char, std::pair<char, char>) const;
template unsigned char TChessboard::HowManyOpenDirectionsForBlackRook<true>(char, std::pair<char, char>) const;
template unsigned char TChessboard::HowManyOpenDirectionsForBlackQueen<false>(char, std::pair<char, char>) const;
template unsigned char TChessboard::HowManyOpenDirectionsForBlackQueen<true>(char, std::pair<char, char>) const;
