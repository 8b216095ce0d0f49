#pragma once
// TCustomSetOfSquares: Capacity square bytes followed by a one-byte count, in insertion order.

#include <cstdint>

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
