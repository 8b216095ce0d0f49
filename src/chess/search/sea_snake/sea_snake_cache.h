#pragma once
// The problem's cache of where the white king may stand, one record per family of sea-snake
// positions: the board with the white king and the pendulum piece (or, before the pendulum is
// known, one half-blocked black piece) taken off. All search threads of the problem share it.
//
// A record handed out stays valid and never changes under its reader: extending a record (the
// white king turned up outside its range) or replacing it publishes a new version beside the
// old ones, and every version lives until the cache is emptied between solves.

#include <deque>
#include <map>
#include <mutex>

#include "chess/registers/temporary/register_keys.h"
#include "chess/search/sea_snake/sea_snake_squares.h"

class TChessboard;

// Guards the map structure of every problem's cache.
extern std::recursive_mutex csMapOfSeaSnakeAvailableSquares;

class TMapOfSeaSnakeAvailableSquares {
public:
    TMapOfSeaSnakeAvailableSquares() = default;
    TMapOfSeaSnakeAvailableSquares(const TMapOfSeaSnakeAvailableSquares& source);
    TMapOfSeaSnakeAvailableSquares& operator=(const TMapOfSeaSnakeAvailableSquares& source);

    // The record of the board's family, extended first for the white king's square when that
    // lies outside its range (with the thread's approach square); null when there is none or
    // when a stop request cut that extension short.
    // a and b are the pendulum squares the caller works with.
    const TSeaSnakeAvailableSquares* Find(const TChessboard* board, signed char a, signed char b);
    // As Find; without a record, runs the turn-back search for the thread's configuration
    // (under the cache's lock throughout) and stores its result. Null when the search finds
    // no turn-back square.
    const TSeaSnakeAvailableSquares* FindOrRetrieve(const TChessboard* board, signed char a, signed char b);
    // Builds a record from the availability bytes and the forced directions, fills it for the
    // board's white king and the approach square and stores it under the board's key.
    // Insert<false> leaves a record that is not provisional alone; Insert<true> always replaces.
    // A fill that a stop request cut short stores nothing.
    template <bool Replace>
    void Insert(const TChessboard* board, const signed char* available, signed char a, signed char b,
                signed char approach, const TMapForcedDirections& forced);
    // Normalises a key holding the board's squares: the white king and, as a rule, the pendulum
    // piece (or one half-blocked black piece next to a or b) taken off; true when a second
    // piece was taken off.
    static bool RemoveWhiteKingAndHalfBlocked(TChessboardRegisterItem__<true>& key, signed char a,
                                              signed char b, const TChessboard* board);

    void clear();
    bool empty() const;
    std::size_t size() const;

private:
    // Every version of a family's record, the current one last.
    std::map<TChessboardRegisterItem__<true>, std::deque<TSeaSnakeAvailableSquares>> m_map;
};
