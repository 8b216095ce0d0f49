// The order of White's moves in the sea-snake manoeuvre. Each move gets a signed ranking (lower
// is tried first): the king's step that keeps the walk on track or goes for a black pawn it
// can take on the way comes first, then white pawn moves and captures of black pawns, then the
// king's steps by their distance to the target (weight 8) and to the approach square
// (weight 1). The list keeps its length and is sorted in place.
//
// Two forms exist: the current one, used while the pendulum could be taken on its approachable
// square and for White's forcing moves back, and the older one with fewer pawn-detour tests.

#include <algorithm>

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/sea_snake/sea_snake_cache.h"
#include "chess/search/sea_snake/sea_snake_ordering_impl.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/sea_snake/sea_snake_walk_impl.h"
#include "chess/search/threads/thread_info.h"

using namespace sea_snake;

namespace {

// A black figure taken on a pendulum square: any black code above the king's and pawn's, but
// a pawn held by the no-advance mark, whose code lies above them too, is a pawn, and its
// capture is ranked as a pawn's, not as the pendulum's.
bool IsBlackFigureCode(unsigned char code)
{
    return (code & BLACK) && code > 0x83 && !IsHeldBlackPawnCode(code);
}

// Whether a black pawn taken on x guards b: b lies diagonally below it.
bool GuardsSquare(int x, int b)
{
    return (b == x - 9 && (x & 7) != 0) || (b == x - 7 && (x & 7) != 7);
}

// Going down the file from the square below `square` over black pawns, the first other square
// is empty or holds the white king.
bool OpenBelow(const TChessboard& node, int square)
{
    for (int s = square - 8; s >= 0; s -= 8) {
        const unsigned char code = node.m_arBoard[s];
        if (IsBlackPawnCode(code)) continue;
        return code == 0 || code == WK;
    }
    return false;
}

// The white move made on a copy in the node's child slot; null when it is illegal or the node
// has no ply left (its child would have fewer than no plies, which no search node may have).
TChessboard* MoveOnCopy(const TChessboard& node, TMove move, TChessboard& local)
{
    if (node.m_nPliesLeft == 0) return nullptr;
    TChessboard* child = node.MakeChildCopy(local);
    return child->MakeWhiteMove<0, false, false>(move) ? child : nullptr;
}

// The king's walk length, 255 for none (also for a walk cut short by a stop, whose answer is
// dropped anyway).
unsigned char KingPath(const TChessboard& node, int from, int to, const signed char* table)
{
    const unsigned char length = node.IsTherePathBetween(static_cast<char>(from & 7), static_cast<char>(from >> 3),
                                                         static_cast<char>(to & 7), static_cast<char>(to >> 3), table);
    return length;
}

// The values of the preparation, computed once per call.
struct TPreparation {
    int equivalent = -1;
    int pawn = 255;       // nearest capturable movable black pawn, 255 none
    int pawnWay = 127;    // the king's way to it
    int turnBack = -1;    // 2 * pessimistic distance to the turn-back square + 1, as a signed byte
    bool chain = false;   // the pawn chain flag
};

template <bool Legacy>
class TSeaSnakeSorter {
public:
    TSeaSnakeSorter(const TChessboard& node, signed char a, signed char b, signed char c, const signed char* table)
        : m_node(node), m_a(a), m_b(b), m_c(c), m_table(table), m_info(node.GetThreadInfo().m_seaSnakeInfo)
    {
    }

    unsigned char Sort(unsigned char count, TMove* moves)
    {
        Prepare();
        for (unsigned char i = 0; i < count; ++i) moves[i].ranking = static_cast<signed char>(Rank(moves[i]));
        // Captures of counting black pawns by white pieces come just before the best move.
        if (m_marked && count) {
            int best = 127;
            for (unsigned char i = 0; i < count; ++i) best = std::min<int>(best, moves[i].ranking);
            const signed char value = static_cast<signed char>(best == -128 ? -128 : best - 1);
            for (unsigned char i = 0; i < count; ++i)
                if (IsBlackPawnCode(m_node.m_arBoard[moves[i].to]) && moves[i].from != m_node.WhiteKingSquare())
                    moves[i].ranking = value;
        }
        std::stable_sort(moves, moves + count, TMove::rankingComparerNew);
        // Among the leading equals, a move after which Black can check goes one back.
        if (count >= 2 && moves[0].ranking == moves[1].ranking) {
            unsigned char k = 2;
            while (k < count && moves[k].ranking == moves[0].ranking) ++k;
            for (unsigned char i = 0; i < k; ++i) {
                TChessboard local;
                const TChessboard* child = MoveOnCopy(m_node, moves[i], local);
                if (child && child->CanBlackCheck()) moves[i].ranking = static_cast<signed char>(moves[i].ranking + 1);
            }
            std::stable_sort(moves, moves + k, TMove::rankingComparerNew);
        }
        return count;
    }

private:
    static constexpr int kBest = Legacy ? -128 : -127;

    void Prepare()
    {
        m_prep.equivalent = m_node.LookForEquivalentBestSquare(m_c, m_a, m_b, m_table);
        if constexpr (Legacy) return;
        const int king = m_node.WhiteKingSquare();
        const uint16_t nearest = m_node.GetNearestCapturableMovableBlackPawn(static_cast<signed char>(king & 7),
                                                                            static_cast<signed char>(king >> 3));
        m_prep.pawn = nearest & 0xFF;
        m_prep.pawnWay = nearest >> 8;
        if (m_a != -1)
            m_prep.turnBack = static_cast<signed char>(2 * m_node.GetPessimisticDistanceToTurnBackSquare(m_a) + 1);
        const int np = m_prep.pawn;
        if (np == 255 || np < 24)
            m_prep.chain = np != 255;
        else
            m_prep.chain = IsBlackPawnCode(m_node.m_arBoard[np - 16]) && m_node.m_arBoard[np - 24] != 0;
    }

    bool IsSecondTarget(int t) const { return t == m_c || t == m_prep.equivalent; }

    int Rank(const TMove& move)
    {
        const int t = move.to, f = move.from;
        const int king = m_node.WhiteKingSquare();
        const unsigned char mover = m_node.m_arBoard[f];
        const bool byKing = f == king;
        int key = KeyDistance(t, m_b) + 8 * KeyDistance(t, m_a);
        // The approach bonus.
        if (m_table[t] > 0) {
            const bool second = IsSecondTarget(t);
            if (second && (byKing || Legacy)) {
                const int dP = KingDistance(t, m_info.m_cPendulumSquare1);
                const bool close = dP < 2 || (dP == 2 && KingDistance(t, m_a) < 2);
                if (close) {
                    if constexpr (Legacy) return -128;
                    if (const int r = PawnDetour(f, dP)) return r;
                }
                key -= 90;
            } else {
                key -= 20;
            }
        }
        // Captures; a white pawn moving diagonally to an empty square takes en passant.
        int taken = t;
        if (mover == WP && (f & 7) != (t & 7) && m_node.m_arBoard[t] == 0) taken = m_node.m_lastMove.to;
        const unsigned char victim = IsSquare(taken) ? m_node.m_arBoard[taken] : 0;
        if (IsBlackFigureCode(victim) && (t == m_info.m_cPendulumSquare2 || t == m_info.m_cPendulumSquare1)) {
            key += IsSecondTarget(t) ? -10 : -80;
        } else if (IsBlackPawnCode(victim)) {
            const bool guards = GuardsSquare(taken, m_b);
            const bool counts = !(m_node.m_wState & TChessboard::SEASNAKE_STATE_RELEASED) || guards;
            if (counts && !byKing) {
                m_marked = true;
                key = 127;
            } else if (counts && m_table[t] != 0 && (OpenBelow(m_node, taken) || guards)) {
                key = kBest;
            }
        }
        // By mover.
        if (mover == WP) return kBest;
        if (!byKing) return FollowsWhiteMoves(f) ? (Legacy ? -125 : -124) : key;
        if (m_table[t] <= 0 || (Legacy ? key == -128 : key < -126)) return key;
        return PawnScan(move, key);
    }

    // The pawn-detour tests of a king step to C or E: -127, or 0 for none.
    int PawnDetour(int from, int dP)
    {
        if (m_prep.pawn == 255) return -127;
        int w = m_node.GetDistanceToCapturableMovableBlackPawnAndBackInclTurnBack(
            static_cast<signed char>(from), static_cast<signed char>(m_prep.pawn), m_a);
        w = w == 255 ? 127 : w + dP;
        if (!m_prep.chain) w -= 2;
        if (w >= dP + m_prep.turnBack) return -127;
        signed char path[64];
        const int length = m_node.FindSeaSnakeShortestPathToTarget<false>(
            static_cast<unsigned char>(from & 7), static_cast<unsigned char>(from >> 3),
            static_cast<unsigned char>(m_prep.pawn & 7), static_cast<unsigned char>(m_prep.pawn >> 3), m_table, path, 0,
            nullptr, -1);
        const int q = std::min(static_cast<int>(static_cast<unsigned char>(length)), 127);
        if (m_prep.pawnWay >= q) return -127;
        return 0;
    }

    // A figure that moved last, or any figure after two king moves in a row.
    bool FollowsWhiteMoves(int from) const
    {
        const TChessboard* parent = m_node.m_pParent;
        if (!parent) return false;
        const TMove previous = parent->m_lastMove;
        if (previous.to == from) return true;
        if (previous.to != parent->WhiteKingSquare()) return false;
        const TChessboard* up = parent->m_pParent ? parent->m_pParent->m_pParent : nullptr;
        return up && up->m_lastMove.to == up->WhiteKingSquare();
    }

    // The pawn scan of a king step onto an available square.
    int PawnScan(const TMove& move, int key)
    {
        const int t = move.to, tf = t & 7, tr = t >> 3;
        int best = 256;
        for (int f = std::max(tf - 5, 0); f <= std::min(tf + 5, 7); ++f)
            for (int r = std::max(tr - 5, 0); r <= std::min(tr + 5, 7); ++r) {
                const int y = r * 8 + f;
                if (y == t || !IsMovableBlackPawn(m_node, y) || m_table[y] <= 0 || IsTrapExposedBlackPawn(m_node, f, r))
                    continue;
                if (KingDistance(t, y) <= 1) {
                    TChessboard local;
                    const TChessboard* child = MoveOnCopy(m_node, move, local);
                    if (child && child->WillSquareBeAvailableAfterPendulumMoves(static_cast<signed char>(f),
                                                                                static_cast<signed char>(r))) {
                        if constexpr (!Legacy) return -125;
                        if (best == 256) return -126;
                        return best - 127;
                    }
                    continue;
                }
                const int a = KingPath(m_node, t, y, m_table);
                if (a == 255) continue;
                if (!Legacy && a >= KingPath(m_node, move.from, y, m_table)) continue;
                if (!Legacy && PawnCanAdvanceIntoReach(f, r)) return -128;
                best = std::min(best, a);
            }
        if (best == 256) return key;
        return best - (Legacy ? 127 : 126);
    }

    // The pawn on (f, r) can step down to a square the king may use and take it there.
    bool PawnCanAdvanceIntoReach(int f, int r) const
    {
        const int y = r * 8 + f, z = y - 8;
        // A pawn held by the no-advance mark never steps down, so it cannot come into reach.
        if (IsHeldBlackPawnCode(m_node.m_arBoard[y])) return false;
        if (r < 2 || m_node.m_arBoard[z] != 0 || !OpenBelow(m_node, z)) return false;
        bool available = false;
        {
            TSavedNode saved(m_node);
            TChessboard& b = saved.Board();
            b.m_arBoard[z] = b.m_arBoard[y];
            b.m_arBoard[y] = 0;
            const TSeaSnakeAvailableSquares* record = CurrentSeaSnakeRecord(b);
            available = record && record->m_arAvailable[z] > 0;
        }
        return available &&
               !m_node.CanWhiteKingBeCaughtOnAnIsland(static_cast<signed char>(f), static_cast<signed char>(r - 1));
    }

    const TChessboard& m_node;
    const signed char m_a, m_b, m_c;
    const signed char* m_table;
    const TChessboard::TSeaSnakeInfo& m_info;
    TPreparation m_prep;
    bool m_marked = false;
};

}  // namespace

unsigned char TChessboard::SortMovesForSeaSnake(unsigned char count, TMove* moves, signed char a, signed char b,
                                                signed char c, const signed char* table, signed char /*Reserved1*/, bool /*Reserved2*/) const
{
    // The ranking reads the thread's sea-snake squares and tries moves in the node stack's
    // slots, and every rule reads the king's table: a board outside a search, or a call
    // without a table, keeps the order it was given rather than read memory it does not have.
    if (!m_pStack || !table) return count;
    return TSeaSnakeSorter<false>(*this, a, b, c, table).Sort(count, moves);
}

unsigned char TChessboard::SortMovesForSeaSnake_Legacy(unsigned char count, TMove* moves, signed char a, signed char b,
                                                       signed char c, const signed char* table, signed char /*Reserved1*/,
                                                       bool /*Reserved2*/) const
{
    // As in SortMovesForSeaSnake.
    if (!m_pStack || !table) return count;
    return TSeaSnakeSorter<true>(*this, a, b, c, table).Sort(count, moves);
}
