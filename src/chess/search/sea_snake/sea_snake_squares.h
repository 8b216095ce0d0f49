#pragma once
// Where the white king may stand in one family of sea-snake positions: its availability per
// square, the length of its shortest walk from each square to the approach square with the
// first step of that walk, the squares it can reach, and the squares from which it may go on
// only in given directions. Squares are bytes 0 to 63 (rank * 8 + file); -1 means none.

#include <cstring>
#include <map>

#include "chess/board/core/square_set.h"
#include "chess/registers/temporary/register_lock.h"

// The squares on which the white king may stand only if its next step goes to one of the
// squares of the square's set. Readers take the lock; a copy gets a fresh lock.
class TMapForcedDirections {
public:
    std::map<signed char, TCustomSetOfSquares<23>> m_mapDirections;
    mutable CLockData m_lockData;

    TMapForcedDirections() = default;
    TMapForcedDirections(const TMapForcedDirections& source)
    {
        TRegisterReadLock lock(source.m_lockData);
        m_mapDirections = source.m_mapDirections;
    }
    TMapForcedDirections& operator=(const TMapForcedDirections& source)
    {
        if (this == &source) return *this;
        TRegisterReadLock read(source.m_lockData);
        TRegisterWriteLock write(m_lockData);
        m_mapDirections = source.m_mapDirections;
        return *this;
    }
};

struct TSeaSnakeAvailableSquares {
    // 0 the king may not stand there; 1 it may; 2 it may and the square belongs to a
    // tempo-losing triangle; -1 only after it has taken every black pawn attacking the square.
    signed char m_arAvailable[64];
    // The length of the king's shortest walk to the approach square, both ends counted (1 on
    // the approach square); -1 unknown.
    signed char m_arDistance[64];
    // The first step of that walk (the approach square on itself); -1 unknown.
    signed char m_arNextSquare[64];
    // Every square the king reaches from the squares the record was filled for, in the order
    // found.
    TCustomSetOfSquares<64> m_setWhiteKingRange;
    // Filled with at most 8 plies left, so its walks may have been cut short.
    bool m_bProvisional;
    TMapForcedDirections m_mapForcedDirections;

    TSeaSnakeAvailableSquares()
    {
        std::memset(m_arAvailable, -1, sizeof m_arAvailable);
        std::memset(m_arDistance, -1, sizeof m_arDistance);
        std::memset(m_arNextSquare, -1, sizeof m_arNextSquare);
        m_setWhiteKingRange.m_nCount = 0;
        m_bProvisional = false;
    }
    // Copies read the source under its forced directions' lock; the new lock starts free.
    TSeaSnakeAvailableSquares(const TSeaSnakeAvailableSquares& source)
    {
        TRegisterReadLock lock(source.m_mapForcedDirections.m_lockData);
        CopyFields(source);
        m_mapForcedDirections.m_mapDirections = source.m_mapForcedDirections.m_mapDirections;
    }
    // Assignment also holds its own lock as writer, so no reader sees half a record.
    TSeaSnakeAvailableSquares& operator=(const TSeaSnakeAvailableSquares& source)
    {
        if (this == &source) return *this;
        TRegisterReadLock read(source.m_mapForcedDirections.m_lockData);
        TRegisterWriteLock write(m_mapForcedDirections.m_lockData);
        CopyFields(source);
        m_mapForcedDirections.m_mapDirections = source.m_mapForcedDirections.m_mapDirections;
        return *this;
    }

private:
    void CopyFields(const TSeaSnakeAvailableSquares& source)
    {
        std::memcpy(m_arAvailable, source.m_arAvailable, sizeof m_arAvailable);
        std::memcpy(m_arDistance, source.m_arDistance, sizeof m_arDistance);
        std::memcpy(m_arNextSquare, source.m_arNextSquare, sizeof m_arNextSquare);
        m_setWhiteKingRange = source.m_setWhiteKingRange;
        m_bProvisional = source.m_bProvisional;
    }
};
