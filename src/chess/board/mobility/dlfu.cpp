// The figures the search keeps blocked (DLFU figures): whether a listed figure has got free in
// a node, whether the last move opened a way for one, and the supporting mobility tests.
#include "chess/board/core/chessboard.h"

#include <cstdlib>

#include "chess/board/mobility/blocking_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/threads/thread_info.h"

namespace {

constexpr unsigned char kNone = 0xFF;

// A square on the board that holds no black piece.
inline bool Usable(const TChessboard& b, int f, int r)
{
    return OnBoard(f, r) && !IsBlackPiece(b.m_arBoard[Sq(f, r)]);
}

// The DLFU count of the thread (0 for a node without a stack).
inline int DLFUCount(const TChessboard& b)
{
    return b.m_pStack ? b.GetThreadInfo().m_nDLFUCount : 0;
}

}  // namespace

template <bool Reserved>
bool TChessboard::IsItFreeDLFU(char square) const
{
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    // Only black figures are judged: a white figure on a listed square (the listed figure
    // taken there) is no figure kept blocked, and it is never free.
    if (!IsBlackPiece(m_arBoard[s])) return false;
    const unsigned char type = m_arBoard[s] & PT_MASK;
    if (type == PT_KNIGHT) {
        int open = 0;
        for (int i = 0; i < 8; ++i)
            open += Usable(*this, f + g_arKnightDiffsX[i], r + g_arKnightDiffsY[i]);
        return open >= 2;
    }
    if (type != PT_BISHOP && type != PT_ROOK && type != PT_QUEEN) return false;
    int open = 0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            if (!dx && !dy) continue;
            if ((dx && dy) ? !(type & PT_BISHOP) : !(type & PT_ROOK)) continue;
            open += OnBoard(f + 2 * dx, r + 2 * dy) && !m_arBoard[Sq(f + dx, r + dy)] &&
                    !m_arBoard[Sq(f + 2 * dx, r + 2 * dy)];
        }
    return open >= 2;
}

template <unsigned char Mode>
bool TChessboard::IsNowDLFUFree(unsigned char i)
{
    static_assert(Mode == 2, "only the full test exists");
    if (!m_pStack || i >= 8) return false;
    const unsigned char s = m_arDLFUSquares[i];
    const unsigned char listed = GetThreadInfo().m_arDLFUSquares[i];
    // Taken away: free only when a stronger figure got out.
    if (s == kNone) return CanStrongerDLFUBeFreed<false>(i);
    // A quiet step next to its listed square does not free it.
    const bool captured = m_pParent && m_pParent->m_arBoard[m_lastMove.to] != 0;
    const bool nullMove = m_lastMove.from == m_lastMove.to;
    if (KingDistance(s, listed) <= 1 && (!captured || nullMove))
        return m_chWhiteKingChecker != NO_SQUARE && CanStrongerDLFUBeFreed<true>(i);
    if (!CanWhiteCaptureSafely<false>((char)(s & 7), (char)(s >> 3))) return true;
    return CanStrongerDLFUBeFreed<true>(i);
}

template <bool OrEqual>
bool TChessboard::CanStrongerDLFUBeFreed(unsigned char i)
{
    const int n = DLFUCount(*this);
    if (n <= 1 || i >= 8) return false;
    const TThreadInfo& info = GetThreadInfo();
    const unsigned char s = m_arDLFUSquares[i];
    const unsigned char listed = info.m_arDLFUSquares[i];
    const TChessboard* root = GetRootChessboard();
    const int v = s != kNone ? ValueOf(m_arBoard[s]) : (root ? ValueOf(root->m_arBoard[listed]) : 0);
    const int near = s != kNone ? s : listed;
    for (int j = 0; j < n && j < 8; ++j) {
        const unsigned char t = m_arDLFUSquares[j];
        if (j == i || t == kNone) continue;
        const int w = ValueOf(m_arBoard[t]);
        if (OrEqual ? w < v : w <= v) continue;
        if (KingDistance(t, near) > 2) continue;
        if (IsDLFUUnblockedByLastMove((unsigned char)j, i)) return true;
    }
    return false;
}

bool TChessboard::IsDLFUUnblockedByLastMove(unsigned char j, unsigned char i)
{
    if (!m_pStack || i >= 8 || j >= 8) return false;
    const unsigned char t = m_arDLFUSquares[j];
    if (t == kNone) return false;
    const TThreadInfo& info = GetThreadInfo();
    const unsigned char piece = m_arBoard[t];
    const int lj = info.m_arDLFUSquares[j], li = info.m_arDLFUSquares[i];
    const int tf = t & 7, tr = t >> 3;
    int h = m_lastMove.from;
    for (int pass = 0; pass < 2; ++pass) {
        const int hf = h & 7, hr = h >> 3;
        // A knight with the vacated square a jump away.
        if ((piece & PT_MASK) == PT_KNIGHT) {
            if (IsKnightJump(t, h) && !IsBlackFigureAbsolutelyPinned((char)tf, (char)tr)) return true;
        } else {
            // A line piece towards the vacated square.
            const bool straight = (piece & PT_ROOK) && h != t && (hf == tf || hr == tr);
            const bool diagonal = (piece & PT_BISHOP) && IsDiagonal(tf, tr, hf, hr);
            if (straight || diagonal) {
                const int sx = Sgn(hf - tf), sy = Sgn(hr - tr);
                if (!IsBlackMoveStoppedByPin(*this, tf, tr, tf + sx, tr + sy)) {
                    if (info.m_bDLFURelaxed) {
                        int reached = -1;
                        for (int x = tf + sx, y = tr + sy; OnBoard(x, y); x += sx, y += sy) {
                            const unsigned char p = m_arBoard[Sq(x, y)];
                            if (IsBlackPiece(p)) break;
                            const int d = KingDistance(Sq(x, y), lj);
                            if (d > 1) return true;
                            if (d == 1) reached = Sq(x, y);
                            if (p) break;
                        }
                        if (reached >= 0 &&
                            AreThereOpenDirectionsForDLFUFromPos((unsigned char)lj,
                                                                 (unsigned char)reached, piece,
                                                                 (signed char)sx, (signed char)sy))
                            return true;
                    } else if (Usable(*this, tf + sx, tr + sy)) {
                        return true;
                    }
                }
            }
        }
        // A second pass through the listed square of figure i.
        if (t == li || t == h || h == li) return false;
        h = li;
    }
    return false;
}

bool TChessboard::AreThereOpenDirectionsForDLFUFromPos(unsigned char listed, unsigned char reached,
                                                       unsigned char piece, signed char sx,
                                                       signed char sy)
{
    const int df = reached & 7, dr = reached >> 3;
    switch (piece & PT_MASK) {
    case PT_BISHOP:
        return Usable(*this, df - sx, dr + sy) || Usable(*this, df + sx, dr - sy);
    case PT_ROOK:
        if (sy) return Usable(*this, df - 1, dr) || Usable(*this, df + 1, dr);
        return Usable(*this, df, dr - 1) || Usable(*this, df, dr + 1);
    case PT_QUEEN:
        for (int x = -1; x <= 1; ++x)
            for (int y = -1; y <= 1; ++y) {
                if ((!x && !y) || !OnBoard(df + x, dr + y)) continue;
                if (IsBlackPiece(m_arBoard[Sq(df + x, dr + y)])) {
                    if (Usable(*this, df + 2 * x, dr + 2 * y)) return true;
                } else if (KingDistance(Sq(df + x, dr + y), listed) > 1) {
                    return true;
                }
            }
        return false;
    default:
        return false;
    }
}

bool TChessboard::IsTheOnlyBlackNonDLFUARookAdjacentToBlackKing() const
{
    const unsigned char* c = m_arPieceCount;
    if (c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] != DLFUCount(*this) + 1) return false;
    for (int s = 0; s < 64; ++s) {
        // The figures by their kind: a pawn held by the no-advance mark has a code above the
        // figures' lowest, but it is neither a listed figure nor a rook, and taking it in would
        // answer false whenever one stands on the board, though the count above counts figures
        // only.
        if (!IsBlackFigureCode(m_arBoard[s])) continue;
        bool listed = false;
        for (unsigned char sq : m_arDLFUSquares) listed = listed || sq == s;
        if (listed) continue;
        if (m_arBoard[s] != BR || KingDistance(s, BlackKingSquare()) > 1) return false;
    }
    return true;
}

bool TChessboard::IsPinnedByKeyWhiteFigure(char file, char rank) const
{
    // The key square lives in the thread record, which a node outside a search (without a
    // node stack) does not have.
    if (!(m_nSpecialHeuristics & SH_KEYWHITEFIGURE) || !m_pStack) return false;
    const TThreadInfo& info = GetThreadInfo();
    const int key = (unsigned char)info.m_cKeyWhiteFigure;
    // 255 while no key figure has been found or after it was dropped: read as a square it
    // would stand on the h-file, and a figure on the h-file above a king on that file would
    // pass for pinned by a figure that is not there.
    if (key >= 64) return false;
    const bool alongLine = info.m_bKeyWhiteFigurePinned != 0;
    const int s = Sq(file, rank), king = BlackKingSquare();
    const int df = std::abs(file - (king & 7)), dr = std::abs(rank - (king >> 3));
    const bool onLine = (df == 0 || dr == 0) && IsSquareBetween((unsigned char)s, (unsigned char)key,
                                                                (unsigned char)king);
    const bool onDiagonal =
        df == dr && IsSquareBetween((unsigned char)s, (unsigned char)key, (unsigned char)king);
    switch (m_arBoard[s] & PT_MASK) {
    case PT_BISHOP: return alongLine && onLine;
    case PT_ROOK: return !alongLine && onDiagonal;
    case PT_KNIGHT: return alongLine ? onLine : onDiagonal;
    default: return false;
    }
}

template bool TChessboard::IsItFreeDLFU<false>(char) const;
template bool TChessboard::IsItFreeDLFU<true>(char) const;
template bool TChessboard::IsNowDLFUFree<2>(unsigned char);
template bool TChessboard::CanStrongerDLFUBeFreed<false>(unsigned char);
template bool TChessboard::CanStrongerDLFUBeFreed<true>(unsigned char);
