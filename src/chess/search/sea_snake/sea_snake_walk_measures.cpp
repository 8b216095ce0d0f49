// Measures of the white king's walk that the sea-snake move ordering rests on: a step as good
// as a given one, the nearest black pawn worth fetching, the worst walk to a turn-back square
// over one black pawn advance, the length of a detour to a pawn and on, whether the king can
// be trapped on a square, and whether a square stays usable after the pendulum swings.
//
// Probes that change the node (a pawn moved down, a piece lifted, the king shifted, a bit of
// the heuristics word cleared) work on the node itself and put every byte back before they
// return; the moves they try are made on copies in the node stack's free slots.

#include <algorithm>
#include <stdexcept>

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/null_move_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/sea_snake/sea_snake_cache.h"
#include "chess/search/sea_snake/sea_snake_moves_impl.h"
#include "chess/search/sea_snake/sea_snake_ordering_impl.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/sea_snake/sea_snake_walk_impl.h"
#include "chess/search/threads/thread_info.h"

using namespace sea_snake;

namespace {

constexpr signed char kNoPath = -1;

// The sea-snake path length from `from` to `to` over `table` (both ends counted), negative
// when there is none; `path` receives the path (path[0] = from).
int SnakePathLength(const TChessboard& b, int from, int to, const signed char* table, const TMapForcedDirections* forced,
                    signed char* path)
{
    return b.FindSeaSnakeShortestPathToTarget<false>(
        static_cast<unsigned char>(from & 7), static_cast<unsigned char>(from >> 3), static_cast<unsigned char>(to & 7),
        static_cast<unsigned char>(to >> 3), table, path, 0, forced, kNoPath);
}

// The smallest j in 1 .. n - 1 for which a turn-back square is reached from `square` by
// j - 1 steps; 0 when none.
int FirstTurnBackDepth(const TChessboard& b, int n, signed char square, const TSeaSnakeAvailableSquares* record,
                       signed char origin, signed char* found)
{
    for (int j = 1; j < n; ++j) {
        const TCustomSetOfSquares<64> scratch{};
        const signed char tb = b.FindTurnBackSquare(static_cast<uint16_t>(j), square, record, scratch, origin, nullptr);
        if (tb != -1) {
            if (found) *found = tb;
            return j;
        }
    }
    return 0;
}

int TurnBackHorizon(const TChessboard& b) { return std::min(b.m_nPliesLeft / 2 + 1, 32); }

}  // namespace

namespace sea_snake {

bool IsMovableBlackPawn(const TChessboard& b, int square)
{
    if (!IsSquare(square) || !IsBlackPawnCode(b.m_arBoard[square])) return false;
    for (int s = square - 8; s >= 0; s -= 8) {
        const unsigned char code = b.m_arBoard[s];
        if (IsBlackPawnCode(code)) continue;
        return code == 0 || code == WK;
    }
    return false;
}

bool IsTrapExposedBlackPawn(const TChessboard& b, int file, int rank)
{
    bool another = false;
    for (int r = rank + 2; r <= 6 && !another; ++r) another = IsBlackPawnCode(b.m_arBoard[r * 8 + file]);
    return another && b.CanWhiteKingBeCaughtOnAnIsland(static_cast<signed char>(file), static_cast<signed char>(rank));
}

const TSeaSnakeAvailableSquares* CurrentSeaSnakeRecord(const TChessboard& b)
{
    if (!b.m_pProblem || !b.m_pStack) return nullptr;
    const TChessboard::TSeaSnakeInfo& info = b.GetThreadInfo().m_seaSnakeInfo;
    return b.m_pProblem->m_seaSnakeAvailableSquares.Find(&b, info.m_cPendulumSquare2, info.m_cPendulumSquare1);
}

}  // namespace sea_snake

signed char TChessboard::LookForEquivalentBestSquare(signed char c, signed char a, signed char b,
                                                     const signed char* table) const
{
    const int king = WhiteKingSquare();
    // A target of none has no distance from C or from the king, so no square can serve the
    // way to it as C does.
    if (a == b || c == -1 || b == -1 || !IsSquare(a) || !IsSquare(c) || !IsSquare(b)) return -1;
    if (KingDistance(c, a) != 1 || KingDistance(king, a) != 2) return -1;
    // In each file of the box around A its lowest available square; the right-most hit.
    const int af = a & 7, ar = a >> 3;
    int q = -1;
    for (int f = std::max(af - 1, 0); f <= std::min(af + 1, 7); ++f)
        for (int r = std::max(ar - 1, 0); r <= std::min(ar + 1, 7); ++r) {
            const int s = r * 8 + f;
            if (s == a || s == c || table[s] <= 0) continue;
            q = s;
            break;
        }
    if (q < 0) return -1;
    // A neighbour of the king as far from B as C is, in the box spanning A and Q.
    const int f0 = std::max(std::min(af, q & 7) - 1, 0), f1 = std::min(std::max(af, q & 7) + 1, 7);
    const int r0 = std::max(std::min(ar, q >> 3) - 1, 0), r1 = std::min(std::max(ar, q >> 3) + 1, 7);
    for (int f = f0; f <= f1; ++f)
        for (int r = r0; r <= r1; ++r) {
            const int z = r * 8 + f;
            if (table[z] > 0 && KingDistance(z, king) == 1 && z != c && KingDistance(z, b) == KingDistance(c, b))
                return static_cast<signed char>(z);
        }
    return -1;
}

uint16_t TChessboard::GetNearestCapturableMovableBlackPawn(signed char kingFile, signed char kingRank) const
{
    constexpr uint16_t kNone = (127 << 8) | 255;
    const TSeaSnakeAvailableSquares* record = CurrentSeaSnakeRecord(*this);
    if (!record) return kNone;
    const int kf = kingFile, kr = kingRank;
    // Ring by ring, file by file upwards.
    for (int n = 1; n <= 5; ++n)
        for (int f = std::max(kf - n, 0); f <= std::min(kf + n, 7); ++f) {
            const bool side = f == kf - n || f == kf + n;
            for (int r = side ? std::max(kr - n, 0) : kr - n; r <= (side ? std::min(kr + n, 7) : kr + n);
                 r += side ? 1 : 2 * n) {
                if (r < 0 || r > 7) continue;
                const int s = r * 8 + f;
                if (!IsMovableBlackPawn(*this, s) || record->m_arAvailable[s] <= 0 || IsTrapExposedBlackPawn(*this, f, r))
                    continue;
                if (n == 1) return static_cast<uint16_t>((1 << 8) | s);
                const unsigned char length = IsTherePathBetween(static_cast<char>(kf), static_cast<char>(kr),
                                                                static_cast<char>(f), static_cast<char>(r),
                                                                record->m_arAvailable);
                // No walk, or one cut short by a stop (its answer is dropped anyway).
                if (length == 255) continue;
                return static_cast<uint16_t>((length << 8) | s);
            }
        }
    return kNone;
}

unsigned char TChessboard::GetPessimisticDistanceToTurnBackSquare(signed char square) const
{
    unsigned char result = 255;
    if (!IsSquare(square) || !m_pStack) return result;
    const signed char approach = GetThreadInfo().m_seaSnakeInfo.m_cApproachSquare;
    // Each black pawn that can step down, one at a time; a pawn held by the no-advance mark
    // never steps down, so its advance is no case of the worst one.
    for (int x = 8; x <= 55; ++x) {
        if (!IsBlackPawnCode(m_arBoard[x]) || IsHeldBlackPawnCode(m_arBoard[x]) || m_arBoard[x - 8] != 0) continue;
        TSavedNode saved(*this);
        TChessboard& b = saved.Board();
        b.m_arBoard[x - 8] = b.m_arBoard[x];
        b.m_arBoard[x] = 0;
        const TSeaSnakeAvailableSquares* record = CurrentSeaSnakeRecord(b);
        if (!record) continue;
        signed char turnBack = -1;
        if (!FirstTurnBackDepth(b, TurnBackHorizon(b), approach, record, approach, &turnBack)) continue;
        signed char path[64];
        const int p = SnakePathLength(b, square, turnBack, record->m_arAvailable, &record->m_mapForcedDirections, path);
        if (result == 255) {
            if (p > 0) result = static_cast<unsigned char>(p - 1);
        } else if (p > 0) {
            result = static_cast<unsigned char>(std::max<int>(static_cast<signed char>(result), p - 1));
        } else {
            result = 254;
        }
    }
    return result;
}

unsigned char TChessboard::GetDistanceToCapturableMovableBlackPawnAndBackInclTurnBack(signed char from, signed char pawn,
                                                                                      signed char target) const
{
    if (!IsSquare(from) || !IsSquare(pawn) || !IsSquare(target) || !m_pProblem || !m_pStack) return 255;
    const TSeaSnakeAvailableSquares* first = CurrentSeaSnakeRecord(*this);
    if (!first) return 255;
    signed char path[64];
    const int e = SnakePathLength(*this, from, pawn, first->m_arAvailable, &first->m_mapForcedDirections, path);
    if (e <= 0) return 255;
    // The position once the pawn has gone.
    const TSeaSnakeAvailableSquares* second = nullptr;
    {
        TSavedNode saved(*this);
        TChessboard& b = saved.Board();
        // A pawn held by the no-advance mark does not step down while the king comes: it is
        // taken where it stands.
        if (b.m_arBoard[pawn - 8] == 0 && !IsHeldBlackPawnCode(b.m_arBoard[static_cast<unsigned char>(pawn)])) {
            if (pawn < 16) return 255;
            b.m_arBoard[pawn - 8] = b.m_arBoard[static_cast<unsigned char>(pawn)];
            b.m_arBoard[static_cast<unsigned char>(pawn)] = 0;
        } else {
            b.TakePieceOff(pawn, b.m_arBoard[static_cast<unsigned char>(pawn)]);
        }
        const TSeaSnakeInfo& info = GetThreadInfo().m_seaSnakeInfo;
        second = m_pProblem->m_seaSnakeAvailableSquares.FindOrRetrieve(&b, info.m_cPendulumSquare2,
                                                                       info.m_cPendulumSquare1);
    }
    if (!second) return 255;
    signed char onward[64];
    const int m = SnakePathLength(*this, pawn, target, second->m_arAvailable, &second->m_mapForcedDirections, onward);
    if (m <= 0 || e <= 2) return 255;
    // The cheapest turn-back detour from an inner square of the way to the pawn.
    const int n = TurnBackHorizon(*this);
    int result = 255;
    for (int i = 1; i <= e - 2; ++i) {
        const int j = FirstTurnBackDepth(*this, n, path[i], first, target, nullptr);
        if (j) result = std::min(result, e + m + 2 * j - 4);
    }
    return static_cast<unsigned char>(std::clamp(result, 0, 255));
}

bool TChessboard::CanWhiteKingBeCaughtOnAnIsland(signed char file, signed char rank) const
{
    const int square = rank * 8 + file;
    if (!IsSquare(square) || (m_arBoard[square] != 0 && !IsBlackPawnCode(m_arBoard[square])))
        throw std::runtime_error("Error in CanWhiteKingBeCaughtOnAnIsland");
    // Every change below is undone when the saved node goes out of scope.
    TSavedNode saved(*this);
    TChessboard& b = saved.Board();
    const TSeaSnakeInfo* info = m_pStack ? &GetThreadInfo().m_seaSnakeInfo : nullptr;
    // The pendulum off the board.
    if (info && (b.m_nSpecialHeuristics & SH_SEASNAKE)) {
        const unsigned char piece = static_cast<unsigned char>(info->m_cPendulumPiece);
        if ((piece & BLACK) && piece > 0x83) {
            for (const signed char p : {info->m_cPendulumSquare2, info->m_cPendulumSquare1})
                if (IsSquare(p) && b.m_arBoard[static_cast<unsigned char>(p)] == piece) {
                    b.TakePieceOff(p, piece);
                    break;
                }
        }
    }
    b.m_nSpecialHeuristics &= ~static_cast<uint32_t>(SH_DONTLETFIGUREUNBLOCK);
    b.m_nHeuristicsParams = b.CalcHeuristicsParams<false>();
    // The king on the square. A plain pawn there leaves the pawn count; one held by the
    // no-advance mark has no count to leave.
    if (b.m_arBoard[square] == BP && b.m_arPieceCount[PC_BP]) --b.m_arPieceCount[PC_BP];
    b.m_arBoard[b.WhiteKingSquare()] = 0;
    b.m_arBoard[square] = WK;
    b.m_posWhiteKing = TPos::FromSquare(static_cast<unsigned char>(square));
    if (b.IsSquareAttackedByBlack<true>(file, rank)) return true;
    // One black pawn move of the file above the square that cuts the king off. A pawn held by
    // the no-advance mark is listed too: the move maker refuses its step, so it cuts nothing.
    TMove steps[16];
    int count = 0;
    for (int s = rank + 1; s <= 7; ++s) {
        const int at = s * 8 + file;
        if (!IsBlackPawnCode(b.m_arBoard[at]) || b.m_arBoard[at - 8] != 0) continue;
        steps[count++] = TMove{static_cast<unsigned char>(at), static_cast<unsigned char>(at - 8), 0, 0};
        if (s == 6 && b.m_arBoard[4 * 8 + file] == 0)
            steps[count++] = TMove{static_cast<unsigned char>(at), static_cast<unsigned char>(4 * 8 + file), 0, 0};
    }
    const signed char approach = info ? info->m_cApproachSquare : -1;
    for (int i = 0; i < count; ++i) {
        // A node needs a ply for White's pass and one for Black's move.
        if (b.m_nPliesLeft < (b.IsWhiteToMove() ? 2 : 1)) break;
        TChessboard passLocal, childLocal;
        const TChessboard* before = b.IsWhiteToMove() ? PushWhiteNullMove(b, passLocal) : &b;
        TChessboard* child = nullptr;
        if (TryBlackMove(*before, steps[i], childLocal, child) <= 0) continue;
        // The child's record is built when the cache has none of its family yet.
        if (!child->m_pProblem || !child->m_pStack) continue;
        const TChessboard::TSeaSnakeInfo& own = child->GetThreadInfo().m_seaSnakeInfo;
        const TSeaSnakeAvailableSquares* record = child->m_pProblem->m_seaSnakeAvailableSquares.FindOrRetrieve(
            child, own.m_cPendulumSquare2, own.m_cPendulumSquare1);
        if (!record || approach == -1) continue;
        signed char path[64];
        if (SnakePathLength(*child, square, approach, record->m_arAvailable, &record->m_mapForcedDirections, path) <= 0)
            return true;
    }
    return false;
}

bool TChessboard::WillSquareBeAvailableAfterPendulumMoves(signed char file, signed char rank) const
{
    if (!m_pStack) return true;
    const TSeaSnakeInfo& info = GetThreadInfo().m_seaSnakeInfo;
    const int square = rank * 8 + file;
    const int p = SeaSnakePendulumSquare(info);
    if (!IsSquare(p) || !IsSquare(square)) return true;
    const int two = info.m_cPendulumSquare2, one = info.m_cPendulumSquare1;
    if (!(m_arBoard[p] & BLACK) || (p != two && p != one)) return true;
    const int o = p == two ? one : two;
    if (!IsSquare(o) || (m_arBoard[o] & BLACK)) return true;
    if (KingDistance(p, o) > 1 && !LineBetweenEmpty(*this, p, o)) return true;
    // The swing.
    if (m_nPliesLeft == 0) return true;
    TChessboard swingLocal;
    TChessboard* swung = nullptr;
    const signed char made = TryBlackMove(*this, TMove{static_cast<unsigned char>(p), static_cast<unsigned char>(o), 0, 0},
                                          swingLocal, swung);
    if (made < 0) return false;
    if (made == 0) return true;
    if (swung->IsSquareAttackedByBlack<true>(file, rank)) return false;
    TMove attacks[64];
    const unsigned char n = swung->CanBlackPieceAttack<true, true, false>(static_cast<unsigned char>(o),
                                                                         static_cast<unsigned char>(square), attacks);
    if (n == 0) return true;
    // The king steps onto the square.
    if (swung->m_nPliesLeft == 0) return true;
    TChessboard stepLocal;
    TChessboard* stepped = swung->MakeChildCopy(stepLocal);
    TMove step{swung->WhiteKingSquare(), static_cast<unsigned char>(square), 0, 0};
    if (!stepped->MakeWhiteMove<0, false, false>(step)) return false;
    for (unsigned char i = 0; i < n && stepped->m_nPliesLeft > 0; ++i) {
        TChessboard replyLocal;
        TChessboard* reply = nullptr;
        const signed char r = TryBlackMove(*stepped, attacks[i], replyLocal, reply);
        if (r < 0) return false;
        if (r > 0 && !reply->IsQuickMateOrMoveBackNecessary<0>(attacks[i], nullptr, nullptr)) return false;
    }
    return true;
}
