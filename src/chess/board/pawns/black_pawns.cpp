// Black pawn moves, counts and lookups: how many moves Black's pawns have, whether one can move
// or come to attack a square, how many stand near promotion, where the first one stands, and
// whether a white king move would let one run.
#include "chess/board/core/chessboard.h"

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// Whether the black pawn on (f, r) may step to (tf, tr) as far as a pin goes. The pin is asked
// about only for a step that leaves the pawn's line with its king: a push along the king's
// file needs no test, a capture off that file does, and a capture of the pinner along the pin
// line stays legal. Skipping the test for every pawn on the king's file would count the
// illegal captures of a pawn pinned there.
bool PawnMayGo(const TChessboard& b, int f, int r, int tf, int tr)
{
    return !IsBlackMoveStoppedByPin(b, f, r, tf, tr);
}

// Whether a white piece stands on the square (g, k), g possibly off the board.
bool WhiteOn(const TChessboard& b, int g, int k)
{
    return OnBoard(g, k) && (b.m_arBoard[Sq(g, k)] & WHITE);
}

bool EmptyOrWhiteKing(unsigned char p)
{
    return !p || p == WK;
}

// Puts the white king on `square` for the span of a question (no check on it), then back.
class TWhiteKingMovedTo {
public:
    TWhiteKingMovedTo(const TChessboard& node, int square)
        : m_b(const_cast<TChessboard&>(node)), m_square(square), m_old(node.m_arBoard[square]),
          m_home(node.m_posWhiteKing), m_checker(node.m_chWhiteKingChecker)
    {
        m_b.m_arBoard[square] = WK;
        m_b.m_arBoard[m_home.ToSquare()] = 0;
        m_b.m_posWhiteKing = TPos::FromSquare((unsigned char)square);
        m_b.m_chWhiteKingChecker = NO_SQUARE;
    }
    ~TWhiteKingMovedTo()
    {
        m_b.m_arBoard[m_square] = m_old;
        m_b.m_arBoard[m_home.ToSquare()] = WK;
        m_b.m_posWhiteKing = m_home;
        m_b.m_chWhiteKingChecker = m_checker;
    }
    TWhiteKingMovedTo(const TWhiteKingMovedTo&) = delete;
    TWhiteKingMovedTo& operator=(const TWhiteKingMovedTo&) = delete;

private:
    TChessboard& m_b;
    int m_square;
    unsigned char m_old;
    TPos m_home;
    unsigned char m_checker;
};

}  // namespace

// A pawn held by the no-advance mark has its captures alone: the move maker refuses its push,
// so the pushes of this and the tests below are those of a plain pawn, and a held pawn is
// counted or found by its captures.
unsigned char TChessboard::HowManyPossibleMovesByBlackPawn(char file, char rank) const
{
    const int f = file, r = rank;
    int n = 0;
    if (m_arBoard[Sq(f, r)] != (BP | BLACK_PAWN_NO_ADVANCE) && !m_arBoard[Sq(f, r - 1)] &&
        PawnMayGo(*this, f, r, f, r - 1))
        n += r == 1 ? 4 : r == 6 ? 1 + !m_arBoard[Sq(f, 4)] : 1;
    for (int g = f - 1; g <= f + 1; g += 2)
        if (WhiteOn(*this, g, r - 1) && PawnMayGo(*this, f, r, g, r - 1)) n += r == 1 ? 4 : 1;
    return (unsigned char)n;
}

unsigned char TChessboard::HowManyPossibleMovesByBlackPawns() const
{
    if (m_chBlackKingChecker == NO_SQUARE) {
        int n = 0;
        for (int s = 8; s < 56; ++s)
            if (IsBlackPawnCode(m_arBoard[s])) n += HowManyPossibleMovesByBlackPawn((char)(s & 7), (char)(s >> 3));
        return (unsigned char)n;
    }
    if (m_chBlackKingChecker >= 64) return 0;
    TMove moves[kSideMoves];
    const int count = FilterOutIllegalBlackMoves<false>(moves, FindMoves4BlackWhenChecked(moves));
    int n = 0;
    for (int i = 0; i < count; ++i) n += IsBlackPawnCode(m_arBoard[moves[i].from]);
    return (unsigned char)n;
}

template <bool Reserved1, bool Reserved2>
bool TChessboard::CanBlackMovePawn() const
{
    static_assert(Reserved1 && Reserved2, "only the plain form exists");
    for (int s = 8; s < 56; ++s) {
        if (!IsBlackPawnCode(m_arBoard[s])) continue;
        const int f = s & 7, r = s >> 3;
        if (m_arBoard[s] == BP && !m_arBoard[s - 8] && PawnMayGo(*this, f, r, f, r - 1)) {
            bool attacked;
            {
                TLiftedByte lifted(*this, s);
                attacked = IsSquareAttackedByWhite_DontUsePositions<true>((char)f, (char)(r - 1));
            }
            if (!attacked || IsSquareAttackedByBlack<true>((char)f, (char)(r - 1))) return true;
        }
        for (int g = f - 1; g <= f + 1; g += 2)
            if (WhiteOn(*this, g, r - 1) && PawnMayGo(*this, f, r, g, r - 1)) return true;
    }
    return false;
}

// By a push or a double step: a plain pawn's moves only.
bool TChessboard::CanBlackPawnAttack(char square) const
{
    const int t = (unsigned char)square;
    if (t > 39) return false;
    const int f = t & 7, d = t >> 3;
    for (int g = f - 1; g <= f + 1; g += 2) {
        if (g < 0 || g > 7) continue;
        if (m_arBoard[Sq(g, d + 2)] == BP && !m_arBoard[Sq(g, d + 1)] &&
            PawnMayGo(*this, g, d + 2, g, d + 1))
            return true;
    }
    if (d == 3) {
        for (int g = f - 1; g <= f + 1; g += 2) {
            if (g < 0 || g > 7) continue;
            if (m_arBoard[Sq(g, 6)] == BP && !m_arBoard[Sq(g, 5)] && !m_arBoard[Sq(g, 4)] &&
                PawnMayGo(*this, g, 6, g, 4))
                return true;
        }
    }
    return false;
}

bool TChessboard::ThreeMovableBlackPawnsInARow(char file) const
{
    const int g = file;
    for (int k = 1; k <= 4; ++k) {
        if (m_arBoard[Sq(g, k)] != BP || m_arBoard[Sq(g, k - 1)]) continue;
        if (WhiteOn(*this, g - 1, k - 1) || WhiteOn(*this, g + 1, k - 1)) continue;
        int above = 0;
        // The lowest pawn must push, so it is a plain one; the pawns above it are counted of
        // either kind, as the black pawns standing on the file.
        for (int q = k + 1; q <= 6; ++q) {
            const unsigned char p = m_arBoard[Sq(g, q)];
            if (p == WP) break;
            above += IsBlackPawnCode(p);
        }
        if (above >= 2) return true;
    }
    return false;
}

bool TChessboard::ThreeMovableBlackPawnsInARow() const
{
    for (int g = 0; g < 8; ++g)
        if (ThreeMovableBlackPawnsInARow((char)g)) return true;
    return false;
}

template <bool bReserved, bool bHeldByWhite, bool bKingBlocks>
unsigned char TChessboard::HowManyBlackPawnsBeforePromotion() const
{
    static_assert(bReserved && bHeldByWhite == bKingBlocks, "the two forms in use");
    int n = 0;
    for (int s = 8; s < 16; ++s) {
        if (!IsBlackPawnCode(m_arBoard[s])) continue;
        const int f = s & 7;
        if constexpr (bHeldByWhite) {
            if (IsSquareAttackedByWhite<true>((char)f, 0) && !IsSquareAttackedByBlack<false>((char)f, 0))
                continue;
        }
        const unsigned char front = m_arBoard[f];
        const bool push = m_arBoard[s] == BP && (!front || (!bKingBlocks && front == BK));
        if (push || WhiteOn(*this, f - 1, 0) || WhiteOn(*this, f + 1, 0)) ++n;
    }
    return (unsigned char)n;
}

template <bool Reserved>
unsigned char TChessboard::BlackPawnsNearPromotion(bool wide) const
{
    static_assert(Reserved, "only the plain form exists");
    int n = 0;
    if (wide) {
        for (int s = 8; s < 24; ++s) n += IsBlackPawnCode(m_arBoard[s]);
        return (unsigned char)n;
    }
    // The pushes onto the first rank: a plain pawn's.
    for (int s = 8; s < 16; ++s) {
        const int f = s & 7;
        if (m_arBoard[s] != BP || m_arBoard[f] || !PawnMayGo(*this, f, 1, f, 0)) continue;
        TTakenOffWithChecks off(*this, s);
        if (!CouldWhiteCapture((char)f, 0)) ++n;
    }
    return (unsigned char)n;
}

unsigned char TChessboard::BlackPawnsInFirstHalfOfChessboard() const
{
    int n = 0;
    for (int s = 8; s < 32; ++s) n += IsBlackPawnCode(m_arBoard[s]);
    return (unsigned char)n;
}

unsigned char TChessboard::GetFirstBlackPawn() const
{
    for (int s = 8; s < 56; ++s)
        if (IsBlackPawnCode(m_arBoard[s])) return (unsigned char)s;
    return 255;
}

bool TChessboard::AnyBlackPawnsOnColumn(char file, char rankLimit) const
{
    const int g = file, q = rankLimit;
    for (int k = 0; k <= 6; ++k) {
        if (!IsBlackPawnCode(m_arBoard[Sq(g, k)])) continue;
        if (q < 0 || k > q) return true;
        if (k == 0 || m_arBoard[Sq(g, k - 1)] != WP) return true;
    }
    return false;
}

void TChessboard::GetExtendedSetOfAdvancedBlackPawns(const TCustomSetOfSquares<23>& in,
                                                     TCustomSetOfSquares<23>& out) const
{
    for (int i = 0; i < in.Size(); ++i)
        if (IsBlackPawnCode(m_arBoard[in[i]])) out.Insert(in[i]);
    for (int s = 8; s < 56; ++s) {
        if (!IsBlackPawnCode(m_arBoard[s])) continue;
        const int f = s & 7, r = s >> 3;
        bool held = false;
        for (int g = f - 1; g <= f + 1 && !held; ++g)
            for (int k = 0; k < r && !held; ++k) held = OnBoard(g, k) && m_arBoard[Sq(g, k)] == WP;
        if (!held) out.Insert((unsigned char)s);
    }
}

bool TChessboard::WouldAnyBlackPawnBecomeFreeIfMoveWhiteKing(char square) const
{
    const int s = (unsigned char)square;
    const bool stays = s == WhiteKingSquare();
    // The pawns whose way down the file is open: a plain pawn's way, for a held pawn never
    // walks it.
    for (int p = 8; p < 24; ++p) {
        if (m_arBoard[p] != BP) continue;
        const int f = p & 7, r = p >> 3;
        const int f1 = p - 8, f2 = r == 2 ? p - 16 : -1;
        if (!EmptyOrWhiteKing(m_arBoard[f1]) || (f2 >= 0 && !EmptyOrWhiteKing(m_arBoard[f2])))
            continue;
        const auto attacked = [&](int q) {
            return IsSquareAttackedByWhite<true>((char)(q & 7), (char)(q >> 3));
        };
        const auto reachable = [&](int q) {
            return CanWhiteAttack<false, INCL_KING, false, false>((char)(q & 7), (char)(q >> 3),
                                                                  nullptr) != 0;
        };
        if (!stays) {
            if (!attacked(f1)) continue;
            TWhiteKingMovedTo moved(*this, s);
            if (attacked(f1)) continue;
            if (f2 >= 0 && (attacked(f2) || reachable(f2))) continue;
            return true;
        }
        bool heldWithoutKing;
        {
            TLiftedByte lifted(*this, s);
            heldWithoutKing = IsSquareAttackedByWhite_DontUsePositions<true>((char)f, (char)(r - 1));
        }
        if (!heldWithoutKing) continue;
        if (f2 >= 0 && attacked(f2)) continue;
        if (attacked(f1)) continue;
        if (f2 >= 0 && reachable(f2)) continue;
        return true;
    }
    return false;
}

template bool TChessboard::CanBlackMovePawn<true, true>() const;
template unsigned char TChessboard::HowManyBlackPawnsBeforePromotion<true, true, true>() const;
template unsigned char TChessboard::HowManyBlackPawnsBeforePromotion<true, false, false>() const;
template unsigned char TChessboard::BlackPawnsNearPromotion<true>(bool) const;
