// The problem's cache of sea-snake king records: key normalisation, look-up with extension,
// insertion. Every version of a record stays in place until the cache is emptied, so pointers
// handed out remain valid and complete while other threads extend or replace the record.

#include "chess/search/sea_snake/sea_snake_cache.h"

#include <cstring>

#include "chess/board/core/chessboard.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/sea_snake/sea_snake_walk_impl.h"
#include "chess/search/threads/thread_info.h"

using namespace sea_snake;

std::recursive_mutex csMapOfSeaSnakeAvailableSquares;

TMapOfSeaSnakeAvailableSquares::TMapOfSeaSnakeAvailableSquares(const TMapOfSeaSnakeAvailableSquares& source)
{
    std::lock_guard<std::recursive_mutex> lock(csMapOfSeaSnakeAvailableSquares);
    m_map = source.m_map;
}

TMapOfSeaSnakeAvailableSquares& TMapOfSeaSnakeAvailableSquares::operator=(
    const TMapOfSeaSnakeAvailableSquares& source)
{
    if (this == &source) return *this;
    std::lock_guard<std::recursive_mutex> lock(csMapOfSeaSnakeAvailableSquares);
    m_map = source.m_map;
    return *this;
}

void TMapOfSeaSnakeAvailableSquares::clear()
{
    std::lock_guard<std::recursive_mutex> lock(csMapOfSeaSnakeAvailableSquares);
    m_map.clear();
}

bool TMapOfSeaSnakeAvailableSquares::empty() const
{
    std::lock_guard<std::recursive_mutex> lock(csMapOfSeaSnakeAvailableSquares);
    return m_map.empty();
}

std::size_t TMapOfSeaSnakeAvailableSquares::size() const
{
    std::lock_guard<std::recursive_mutex> lock(csMapOfSeaSnakeAvailableSquares);
    return m_map.size();
}

namespace {

// The first of the 64 board bytes holding the piece code C, or null; the scan is unrolled.
template <unsigned char Code>
unsigned char* __memchr64(void* board)
{
    unsigned char* bytes = static_cast<unsigned char*>(board);
#pragma GCC unroll 64
    for (int i = 0; i < 64; ++i)
        if (bytes[i] == Code) return bytes + i;
    return nullptr;
}

// The thread's sea-snake record, or null for a board without a thread.
const TChessboard::TSeaSnakeInfo* ThreadSeaSnakeInfo(const TChessboard* board)
{
    return board->m_pStack ? &board->GetThreadInfo().m_seaSnakeInfo : nullptr;
}

// Whether a black piece on neighbour n of centre x, with the other pendulum square y, is held
// like a pendulum: diagonally next to x on y's file or rank (bishop or queen), or straight next
// to x off y's line (rook or queen).
bool IsHalfBlockedNeighbour(unsigned char code, int n, int x, int y)
{
    if (!(code & BLACK)) return false;
    const int nf = n & 7, nr = n >> 3, xf = x & 7, xr = x >> 3, yf = y & 7, yr = y >> 3;
    const bool diagonal = (code & PT_MASK & PT_BISHOP) != 0, straight = (code & PT_MASK & PT_ROOK) != 0;
    if (nf != xf && nr != xr) return diagonal && (nf == yf || nr == yr);
    if (nr == xr) return straight && xr != yr && nf != yf;
    return straight && xf != yf && nr != yr;
}

}  // namespace

bool TMapOfSeaSnakeAvailableSquares::RemoveWhiteKingAndHalfBlocked(TChessboardRegisterItem__<true>& key,
                                                                   signed char a, signed char b,
                                                                   const TChessboard* board)
{
    static_assert(WK == 65);
    if (unsigned char* king = __memchr64<WK>(key.m_arBoard)) *king = 0;
    // The pendulum piece where the thread's record says it swings.
    const TChessboard::TSeaSnakeInfo* info = ThreadSeaSnakeInfo(board);
    if (info && info->m_cPendulumSquare2 != -1) {
        const unsigned char piece = static_cast<unsigned char>(info->m_cPendulumPiece);
        const int two = info->m_cPendulumSquare2, one = info->m_cPendulumSquare1;
        int square;
        if (IsSquare(two) && board->m_arBoard[two] == piece)
            square = two;
        else if (IsSquare(one) && board->m_arBoard[one] == piece)
            square = one;
        else
            square = board->TryGetTriangularPendulumPos<true>(*info);
        if (!IsSquare(square)) return false;
        key.m_arBoard[square] = 0;
        return true;
    }
    // Before the pendulum is known: a black piece on a or b, else a half-blocked one next to
    // them (no square outside the board is read).
    for (int square : {static_cast<int>(a), static_cast<int>(b)}) {
        if (!IsSquare(square)) continue;
        const unsigned char code = key.m_arBoard[square];
        if ((code & BLACK) && (code & PT_MASK) != PT_PAWN) {
            key.m_arBoard[square] = 0;
            return true;
        }
    }
    if (!IsSquare(a) || !IsSquare(b)) return false;
    for (const auto& [x, y] : {std::pair<int, int>{b, a}, std::pair<int, int>{a, b}})
        for (const auto& [df, dr] : kNeighbourOrder) {
            if (!OnBoard((x & 7) + df, (x >> 3) + dr)) continue;
            const int n = x + dr * 8 + df;
            if (IsHalfBlockedNeighbour(key.m_arBoard[n], n, x, y)) {
                key.m_arBoard[n] = 0;
                return true;
            }
        }
    return false;
}

const TSeaSnakeAvailableSquares* TMapOfSeaSnakeAvailableSquares::Find(const TChessboard* board, signed char a,
                                                                      signed char b)
{
    TChessboardRegisterItem__<true> key;
    std::memcpy(key.m_arBoard, board->m_arBoard, 64);
    RemoveWhiteKingAndHalfBlocked(key, a, b, board);
    std::lock_guard<std::recursive_mutex> lock(csMapOfSeaSnakeAvailableSquares);
    const auto it = m_map.find(key);
    if (it == m_map.end()) return nullptr;
    std::deque<TSeaSnakeAvailableSquares>& versions = it->second;
    if (versions.back().m_setWhiteKingRange.Contains(board->WhiteKingSquare())) return &versions.back();
    // The king stands outside the range: a new version extended for its square is published;
    // readers of the old one keep a complete record.
    TSeaSnakeAvailableSquares extended = versions.back();
    const TChessboard::TSeaSnakeInfo* info = ThreadSeaSnakeInfo(board);
    // The walks try the king's safer first steps on the board's next slots of the node stack,
    // after a pass of Black's that clears the repetition mark of its ply. Those slots hold the
    // caller's line (the position after an answer being ranked, the node that asks about its
    // parent or grandparent), so the look-up gives them and the mark back as it found them.
    const TNextSlotsKept slots(*board);
    const TRepetitionMarkKept mark(*board);
    // A walk cut short by a stop leaves the extension incomplete: it is dropped, and the
    // caller is told that there is no record for the king's square. Kept, it would mark the
    // king's region as covered with distances missing, which no later look-up fills in, and a
    // stop aimed at this thread alone leaves the other threads to steer their kings by it.
    if (!board->FillTurnBackSquaresAndDistances(extended, info ? info->m_cApproachSquare : -1)) return nullptr;
    versions.push_back(extended);
    return &versions.back();
}

template <bool Replace>
void TMapOfSeaSnakeAvailableSquares::Insert(const TChessboard* board, const signed char* available, signed char a,
                                            signed char b, signed char approach, const TMapForcedDirections& forced)
{
    TChessboardRegisterItem__<true> key;
    std::memcpy(key.m_arBoard, board->m_arBoard, 64);
    RemoveWhiteKingAndHalfBlocked(key, a, b, board);
    if (!Replace) {
        std::lock_guard<std::recursive_mutex> lock(csMapOfSeaSnakeAvailableSquares);
        const auto it = m_map.find(key);
        if (it != m_map.end() && !it->second.back().m_bProvisional) return;
    }
    // Filled outside the lock: no other thread sees the fresh record yet.
    TSeaSnakeAvailableSquares fresh;
    std::memcpy(fresh.m_arAvailable, available, sizeof fresh.m_arAvailable);
    fresh.m_mapForcedDirections = forced;
    // A record whose walks a stop cut short is never stored as if it were complete: its region
    // would count as covered for good, with the distances the stop left out, for every thread
    // of the problem, also those the stop was not aimed at.
    if (!board->FillTurnBackSquaresAndDistances(fresh, approach)) return;
    fresh.m_bProvisional = board->m_nPliesLeft <= 8;
    // The later of two threads storing under one key wins.
    std::lock_guard<std::recursive_mutex> lock(csMapOfSeaSnakeAvailableSquares);
    m_map[key].push_back(fresh);
}
template void TMapOfSeaSnakeAvailableSquares::Insert<false>(const TChessboard*, const signed char*, signed char,
                                                            signed char, signed char, const TMapForcedDirections&);
template void TMapOfSeaSnakeAvailableSquares::Insert<true>(const TChessboard*, const signed char*, signed char,
                                                           signed char, signed char, const TMapForcedDirections&);
