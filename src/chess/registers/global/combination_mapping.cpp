#include "chess/registers/global/combination_mapping.h"

template <unsigned nValues, unsigned nPieces, typename TElement, unsigned nOffset>
CMappingCombinationIndexIntoSet<nValues, nPieces, TElement,
                                nOffset>::CMappingCombinationIndexIntoSet()
{
    InitNumOfComb();
    m_nCount = m_arBinomial[nValues][nPieces];
    m_vecCombinations.resize((size_t)(m_nCount * nPieces));
    // Counts the tuple (0, 1, ..., nPieces - 1) up in lexicographic order.
    unsigned char tuple[nPieces];
    for (unsigned i = 0; i < nPieces; ++i) tuple[i] = (unsigned char)i;
    for (uint64_t r = 0; r < m_nCount; ++r) {
        for (unsigned i = 0; i < nPieces; ++i)
            m_vecCombinations[(size_t)(r * nPieces + i)] = tuple[i];
        int j = (int)nPieces - 1;
        while (j >= 0 && tuple[j] == nValues - nPieces + (unsigned)j) --j;
        if (j < 0) break;
        ++tuple[j];
        for (unsigned i = (unsigned)j + 1; i < nPieces; ++i)
            tuple[i] = (unsigned char)(tuple[i - 1] + 1);
    }
    m_pCombinations = reinterpret_cast<const unsigned char*>(m_vecCombinations.data());
}

template <unsigned nValues, unsigned nPieces, typename TElement, unsigned nOffset>
void CMappingCombinationIndexIntoSet<nValues, nPieces, TElement, nOffset>::InitNumOfComb()
{
    for (unsigned a = 0; a <= nValues; ++a)
        for (unsigned b = 0; b <= nPieces; ++b)
            m_arBinomial[a][b] = b == 0 ? 1 : a == 0 ? 0 : m_arBinomial[a - 1][b - 1] + m_arBinomial[a - 1][b];
}

template <unsigned nValues, unsigned nPieces, typename TElement, unsigned nOffset>
uint64_t CMappingCombinationIndexIntoSet<nValues, nPieces, TElement, nOffset>::__IndexFromPositions(
    const unsigned char* squares) const
{
    return __IndexFromPosition(squares, nValues, nPieces, 0, nOffset);
}

// The tuples that share the first i values and have a smaller value than v at position i are
// counted, then the rest is ranked among the values above v. The values range up to
// top = nOffset + nValues - 1 at every position, so the tuples with w (lowest <= w < v) at
// position i number C(top - w, k - 1) each, whose sum is C(top + 1 - lowest, k) -
// C(top + 1 - v, k): two table reads per position, on the lookups' path.
template <unsigned nValues, unsigned nPieces, typename TElement, unsigned nOffset>
uint64_t CMappingCombinationIndexIntoSet<nValues, nPieces, TElement, nOffset>::__IndexFromPosition(
    const unsigned char* squares, unsigned n, unsigned k, unsigned at, unsigned lowest) const
{
    if (k == 0) return 0;
    const unsigned v = squares[at];
    constexpr unsigned end = nOffset + nValues;  // one past the top value
    const uint64_t rank = m_arBinomial[end - lowest][k] - m_arBinomial[end - v][k];
    return rank + __IndexFromPosition(squares, lowest + n - 1 - v, k - 1, at + 1, v + 1);
}

CMappingCombinationIndexIntoSetBase* NewCombinationMapping(unsigned k, bool bPawn)
{
    switch (k * 2 + (bPawn ? 1 : 0)) {
        case 5: return new CMappingCombinationIndexIntoSet<48, 2, unsigned char, 8>;
        case 4: return new CMappingCombinationIndexIntoSet<64, 2, unsigned char, 0>;
        case 7: return new CMappingCombinationIndexIntoSet<48, 3, unsigned char, 8>;
        case 6: return new CMappingCombinationIndexIntoSet<64, 3, unsigned char, 0>;
        case 9: return new CMappingCombinationIndexIntoSet<48, 4, unsigned char, 8>;
        case 8: return new CMappingCombinationIndexIntoSet<64, 4, unsigned char, 0>;
        case 11: return new CMappingCombinationIndexIntoSet<48, 5, unsigned char, 8>;
        case 10: return new CMappingCombinationIndexIntoSet<64, 5, unsigned char, 0>;
        default: return nullptr;
    }
}
