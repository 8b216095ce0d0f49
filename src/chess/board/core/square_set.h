#pragma once
// TCustomSetOfSquares: Capacity square bytes followed by a one-byte count, in insertion order.

#include <cstdint>
#include <string>

#include "chess/board/core/square_geometry.h"

template <int Capacity>
struct TCustomSetOfSquares {
    unsigned char m_arSquares[Capacity];
    unsigned char m_nCount;

    void Clear() { m_nCount = 0; }
    bool Contains(unsigned char sq) const {
        for (int i = 0; i < m_nCount; ++i)
            if (m_arSquares[i] == sq) return true;
        return false;
    }
    // Appends the square unless it is already present; the caller keeps within Capacity.
    void Insert(unsigned char sq) {
        if (!Contains(sq)) m_arSquares[m_nCount++] = sq;
    }
    int Size() const { return m_nCount; }
    // Inserts every square of the set into an ordered set of square bytes.
    template <class TStdSet>
    void FillStdSet(TStdSet& out) const {
        for (int i = 0; i < m_nCount; ++i) out.insert(m_arSquares[i]);
    }
    unsigned char operator[](int i) const { return m_arSquares[i]; }

    // Replaces the contents with the squares a text lists, such as "h1,d5 e7": blanks, tabs
    // and commas separate them, a file letter (either case) and a rank digit make a square, a
    // square listed twice is kept once. A malformed square throws a text that gives the index
    // of the character after the square's first one, and the whole text.
    void ParseSetOfSquares(const char* text)
        requires(Capacity >= 64)
    {
        Clear();
        for (const char* p = text; *p; ++p) {
            if (*p == ' ' || *p == '\t' || *p == ',') continue;
            const char file = (char)(*p | 0x20), rank = p[1];
            if (file < 'a' || file > 'h' || rank < '1' || rank > '8')
                throw "Invalid square description at index " + std::to_string(p - text + 1) + ": " + text;
            Insert((unsigned char)((file - 'a') + 8 * (rank - '1')));
            ++p;
        }
    }

    // Reorders the set by king distance to q, then by the sum of the coordinate distances;
    // stable otherwise.
    void sortByNearestTo(unsigned char q) {
        // Counting sort over the 127 possible keys keeps equal keys in set order.
        unsigned char keys[Capacity];
        int countPerKey[128] = {};
        for (int i = 0; i < m_nCount; ++i) {
            keys[i] = (unsigned char)KingDistanceKey(m_arSquares[i], q);
            ++countPerKey[keys[i]];
        }
        int start[128];
        for (int k = 0, pos = 0; k < 128; ++k) {
            start[k] = pos;
            pos += countPerKey[k];
        }
        unsigned char sorted[Capacity];
        for (int i = 0; i < m_nCount; ++i) sorted[start[keys[i]]++] = m_arSquares[i];
        for (int i = 0; i < m_nCount; ++i) m_arSquares[i] = sorted[i];
    }
};
