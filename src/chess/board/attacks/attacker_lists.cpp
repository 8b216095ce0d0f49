// Attacker lists: the pieces of one side that attack a square, in a fixed order, each
// marked when it is pinned for a move onto the square or attacks through another piece of
// its side.

#include "chess/board/core/chessboard.h"

#include <cstdlib>

#include "chess/board/attacks/board_lines_impl.h"

namespace {

using namespace board_lines;

// Colour-dependent constants of the scan.
template <bool White>
struct TSide {
    static constexpr unsigned char colour = White ? 0x40 : 0x80;
    static constexpr unsigned char diagMask = colour | 0x04;
    static constexpr unsigned char lineMask = colour | 0x08;
    static constexpr int pawnDy = White ? -1 : 1;  // where the side's pawns stand, seen from T
    static constexpr unsigned char PC(unsigned char whiteIndex)
    {
        return (unsigned char)(whiteIndex + (White ? 0 : 1));
    }
};

// Whether the attacker on sq is pinned to its own king for a move onto (tf, tr): aligned
// with the king, the target off the king's line through it, the edge pre-check passed, and
// the pin walk reporting a pinner.
template <bool White>
bool IsPinnedForTarget(const TChessboard& b, int sq, int tf, int tr)
{
    const TPos king = White ? b.m_posWhiteKing : b.m_posBlackKing;
    int f = sq & 7, r = sq >> 3;
    int dfk = f - king.x, drk = r - king.y;
    if (dfk != 0 && drk != 0 && std::abs(dfk) != std::abs(drk)) return false;
    if (drk * (f - tf) == dfk * (r - tr)) return false;
    if (OnEdge(f, r)) {
        bool sharedEdge = ShareEdgeLine(f, r, king.x, king.y);
        if (!sharedEdge) return false;
    }
    return White ? b.InternalIsWhitePinned((char)f, (char)r, (char)tf, (char)tr)
                 : b.InternalIsBlackPinned((char)f, (char)r, (char)tf, (char)tr);
}

// Builds one attacker list; the options are fixed per instance.
template <bool White, TChessboard::EInclKing InclKing, TChessboard::EInclPinned InclPinned,
          TChessboard::EOneIsEnough OneIsEnough, TChessboard::EInclBatteries InclBatteries>
class TAttackerScan {
public:
    TAttackerScan(const TChessboard& board, int f, int r, unsigned char* out)
        : m_b(board), m_f(f), m_r(r), m_out(out)
    {
    }

    unsigned char Run()
    {
        using S = TSide<White>;
        const unsigned char* cnt = m_b.m_arPieceCount;
        // King.
        if (InclKing) {
            const TPos king = White ? m_b.m_posWhiteKing : m_b.m_posBlackKing;
            if (std::abs(king.x - m_f) <= 1 && std::abs(king.y - m_r) <= 1) {
                m_out[m_n++] = king.ToSquare();
                if (OneIsEnough) return 1;
            }
        }
        // Pawns, each followed by the bishops and queens behind it. White's are skipped when
        // it has none. Black's two squares are looked at whatever its pawn count says: the
        // count leaves out a pawn held by the no-advance mark, which attacks and defends as a
        // pawn does, and reading the two squares costs less than asking the board whether such
        // a pawn stands anywhere.
        int pawnRank = m_r + S::pawnDy;
        if (pawnRank >= 1 && pawnRank <= 6 && (!White || cnt[TChessboard::PC_WP])) {
            for (int dx : {-1, 1}) {
                int pf = m_f + dx;
                if (pf < 0 || pf > 7) continue;
                int sq = pawnRank * 8 + pf;
                unsigned char p = m_b.m_arBoard[sq];
                if (!(White ? p == 0x42 : IsBlackPawnCode(p))) continue;
                if (!Append(sq, false)) continue;
                if (m_done) return m_n;
                if (InclBatteries &&
                    (cnt[S::PC(TChessboard::PC_WQ)] + cnt[S::PC(TChessboard::PC_WB)]))
                    Ray(pf, pawnRank, dx, S::pawnDy, S::diagMask, true);
                if (m_done) return m_n;
            }
        }
        // Knights.
        if (cnt[S::PC(TChessboard::PC_WN)]) {
            if (White && m_b.m_bWhiteFigureSquaresValid) {
                int slots = cnt[TChessboard::PC_WN] >= 2 ? 2 : 1;
                for (int i = 0; i < slots; ++i) {
                    int sq = m_b.m_arWhiteFigureSquares[TChessboard::WFS_KNIGHT + i];
                    if (sq < 64 && KnightDistance(sq, m_r * 8 + m_f)) {
                        Append(sq, false);
                        if (m_done) return m_n;
                    }
                }
            } else {
                const signed char* diffs = KnightDiffs(m_r * 8 + m_f);
                const int n = KnightJumpCount(m_r * 8 + m_f);
                for (int i = 0; i < n; ++i) {
                    const int sq = m_r * 8 + m_f + diffs[i];
                    if (m_b.m_arBoard[sq] != (S::colour | 0x10)) continue;
                    Append(sq, false);
                    if (m_done) return m_n;
                }
            }
        }
        // Diagonals; Black walks its upper rays first.
        if (cnt[S::PC(TChessboard::PC_WQ)] + cnt[S::PC(TChessboard::PC_WB)]) {
            static constexpr int kWhite[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
            static constexpr int kBlack[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
            for (const auto& d : White ? kWhite : kBlack) {
                Ray(m_f, m_r, d[0], d[1], S::diagMask, false);
                if (m_done) return m_n;
            }
        }
        // Files and ranks.
        if (cnt[S::PC(TChessboard::PC_WQ)] + cnt[S::PC(TChessboard::PC_WR)]) {
            static constexpr int kLines[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
            for (const auto& d : kLines) {
                Ray(m_f, m_r, d[0], d[1], S::lineMask, false);
                if (m_done) return m_n;
            }
        }
        return OneIsEnough ? 0 : m_n;
    }

private:
    // Appends an attacker other than the king; false when it is pinned and left out.
    bool Append(int sq, bool battery)
    {
        bool pinned = IsPinnedForTarget<White>(m_b, sq, m_f, m_r);
        if (pinned && !InclPinned) return false;
        unsigned char entry = (unsigned char)(sq + (pinned ? 64 : 0));
        if (OneIsEnough) {
            m_out[0] = entry;
            m_n = 1;
            m_done = true;
            return true;
        }
        m_out[m_n++] = (unsigned char)(entry + (battery ? 128 : 0));
        return true;
    }

    // Walks from (f, r) in the direction (dx, dy). Pieces matching the mask are attackers;
    // with batteries the walk goes on behind them. `behind` marks every find as a battery
    // (the walk behind a pawn).
    void Ray(int f, int r, int dx, int dy, unsigned char mask, bool behind)
    {
        for (f += dx, r += dy; OnBoard(f, r); f += dx, r += dy) {
            unsigned char p = m_b.m_arBoard[r * 8 + f];
            if (!p) continue;
            if (!HasMask(p, mask)) return;
            if (!Append(r * 8 + f, behind)) return;
            if (m_done || !InclBatteries) return;
            behind = true;
        }
    }

    const TChessboard& m_b;
    int m_f, m_r;
    unsigned char* m_out;
    unsigned char m_n = 0;
    bool m_done = false;
};

}  // namespace

template <TChessboard::EInclKing InclKing, TChessboard::EInclPinned InclPinned,
          TChessboard::EOneIsEnough OneIsEnough, TChessboard::EInclBatteries InclBatteries>
unsigned char TChessboard::IsSquareAttackedByWhite3(char file, char rank, unsigned char* out) const
{
    return TAttackerScan<true, InclKing, InclPinned, OneIsEnough, InclBatteries>(*this, file, rank,
                                                                                 out)
        .Run();
}

template <TChessboard::EInclKing InclKing, TChessboard::EInclPinned InclPinned,
          TChessboard::EOneIsEnough OneIsEnough, TChessboard::EInclBatteries InclBatteries>
unsigned char TChessboard::IsSquareAttackedByBlack3(char file, char rank, unsigned char* out) const
{
    return TAttackerScan<false, InclKing, InclPinned, OneIsEnough, InclBatteries>(*this, file, rank,
                                                                                  out)
        .Run();
}

// The option sets the system uses, (InclKing, InclPinned, OneIsEnough, InclBatteries), for
// both sides.
#define ATTACKER_LIST_INSTANCES(FN)                                                \
    template unsigned char                                                         \
    TChessboard::FN<TChessboard::EInclKing(1), TChessboard::EInclPinned(1),        \
                    TChessboard::EOneIsEnough(0), TChessboard::EInclBatteries(1)>( \
        char, char, unsigned char*) const;                                         \
    template unsigned char                                                         \
    TChessboard::FN<TChessboard::EInclKing(1), TChessboard::EInclPinned(1),        \
                    TChessboard::EOneIsEnough(0), TChessboard::EInclBatteries(0)>( \
        char, char, unsigned char*) const;                                         \
    template unsigned char                                                         \
    TChessboard::FN<TChessboard::EInclKing(1), TChessboard::EInclPinned(1),        \
                    TChessboard::EOneIsEnough(1), TChessboard::EInclBatteries(0)>( \
        char, char, unsigned char*) const;                                         \
    template unsigned char                                                         \
    TChessboard::FN<TChessboard::EInclKing(1), TChessboard::EInclPinned(0),        \
                    TChessboard::EOneIsEnough(0), TChessboard::EInclBatteries(1)>( \
        char, char, unsigned char*) const;                                         \
    template unsigned char                                                         \
    TChessboard::FN<TChessboard::EInclKing(1), TChessboard::EInclPinned(0),        \
                    TChessboard::EOneIsEnough(0), TChessboard::EInclBatteries(0)>( \
        char, char, unsigned char*) const;                                         \
    template unsigned char                                                         \
    TChessboard::FN<TChessboard::EInclKing(1), TChessboard::EInclPinned(0),        \
                    TChessboard::EOneIsEnough(1), TChessboard::EInclBatteries(0)>( \
        char, char, unsigned char*) const;                                         \
    template unsigned char                                                         \
    TChessboard::FN<TChessboard::EInclKing(0), TChessboard::EInclPinned(1),        \
                    TChessboard::EOneIsEnough(0), TChessboard::EInclBatteries(1)>( \
        char, char, unsigned char*) const;                                         \
    template unsigned char                                                         \
    TChessboard::FN<TChessboard::EInclKing(0), TChessboard::EInclPinned(1),        \
                    TChessboard::EOneIsEnough(0), TChessboard::EInclBatteries(0)>( \
        char, char, unsigned char*) const;                                         \
    template unsigned char                                                         \
    TChessboard::FN<TChessboard::EInclKing(0), TChessboard::EInclPinned(1),        \
                    TChessboard::EOneIsEnough(1), TChessboard::EInclBatteries(0)>( \
        char, char, unsigned char*) const;                                         \
    template unsigned char                                                         \
    TChessboard::FN<TChessboard::EInclKing(0), TChessboard::EInclPinned(1),        \
                    TChessboard::EOneIsEnough(1), TChessboard::EInclBatteries(1)>( \
        char, char, unsigned char*) const;                                         \
    template unsigned char                                                         \
    TChessboard::FN<TChessboard::EInclKing(0), TChessboard::EInclPinned(0),        \
                    TChessboard::EOneIsEnough(0), TChessboard::EInclBatteries(1)>( \
        char, char, unsigned char*) const;                                         \
    template unsigned char                                                         \
    TChessboard::FN<TChessboard::EInclKing(0), TChessboard::EInclPinned(0),        \
                    TChessboard::EOneIsEnough(0), TChessboard::EInclBatteries(0)>( \
        char, char, unsigned char*) const;                                         \
    template unsigned char                                                         \
    TChessboard::FN<TChessboard::EInclKing(0), TChessboard::EInclPinned(0),        \
                    TChessboard::EOneIsEnough(1), TChessboard::EInclBatteries(0)>( \
        char, char, unsigned char*) const;

ATTACKER_LIST_INSTANCES(IsSquareAttackedByWhite3)
ATTACKER_LIST_INSTANCES(IsSquareAttackedByBlack3)
#undef ATTACKER_LIST_INSTANCES
