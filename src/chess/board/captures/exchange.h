#pragma once
// The static-exchange record: the attacker lists of both sides for one square, consumed as
// the exchange plays them out.

#include <cstdint>

struct TExchange {
    // Room of one side's list: more than the pieces of a side.
    static constexpr int LIST_ROOM = 35;

    const unsigned char* m_pBoard;  // the 64 square bytes of the node judged
    unsigned char m_arWhiteAttackers[LIST_ROOM];
    uint8_t m_nWhiteAttackers;
    unsigned char m_arBlackAttackers[LIST_ROOM];
    uint8_t m_nBlackAttackers;

    // White's net gain, from 0 up to `value`, when White starts capturing on the square that
    // holds a black piece of that value, both sides taking with their least valuable usable
    // piece first and each free to stop. Consumes the list entries it uses.
    uint8_t GetExchangeResult_WhiteMoves(uint8_t value);

    // The index of the least valuable usable entry (the earliest of equal values), or -1.
    int PickCheapest(const unsigned char* list, int count) const;
    // Removes entry i: the piece behind it on its line (a battery entry right after it) now
    // attacks directly.
    static void RemoveEntry(unsigned char* list, uint8_t& count, int i);
};
