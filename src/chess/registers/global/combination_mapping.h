#pragma once
// Combination index mapping: the squares of k identical pieces (a run of equal letters in a
// position-type text) stored as one number, the rank of their square set among all sets of
// k squares in lexicographic order, instead of one digit per piece. This removes the
// permutations of identical pieces from a register's data.

#include <cstddef>
#include <cstdint>
#include <vector>

// What a register sees of a mapper.
class CMappingCombinationIndexIntoSetBase {
public:
    virtual ~CMappingCombinationIndexIntoSetBase() = default;
    // C(nValues, nPieces).
    virtual uint64_t GetNumberOfCombinations() const = 0;
    // The nPieces ascending values (square minus offset) of the combination with that rank; the
    // caller keeps index below GetNumberOfCombinations().
    virtual const unsigned char* __PositionsFromIndex(uint64_t index) const = 0;
    // The rank of nPieces board squares in ascending order (for pawns 8 to 55).
    virtual uint64_t __IndexFromPositions(const unsigned char* squares) const = 0;
};

// nValues values (64 for figures, 48 for pawns), nPieces pieces (2 to 5), values stored as
// TElement, and the offset subtracted from a square to give its value (8 for pawns: a2..h7
// become 0..47).
template <unsigned nValues, unsigned nPieces, typename TElement, unsigned nOffset>
class CMappingCombinationIndexIntoSet : public CMappingCombinationIndexIntoSetBase {
public:
    static_assert(nPieces >= 2 && nPieces <= 5 && nValues >= nPieces);
    // Fills the combination table and the rank table; throws std::bad_alloc.
    CMappingCombinationIndexIntoSet();

    uint64_t GetNumberOfCombinations() const override { return m_nCount; }
    const unsigned char* __PositionsFromIndex(uint64_t index) const override
    {
        return m_pCombinations + nPieces * index;
    }
    uint64_t __IndexFromPositions(const unsigned char* squares) const override;

    const unsigned char* m_pCombinations;
    unsigned char m_nCombinationSize = nPieces;

private:
    // Ranks the k ascending values squares[at..at+k-1] lying in lowest..lowest+n-1.
    uint64_t __IndexFromPosition(const unsigned char* squares, unsigned n, unsigned k,
                                 unsigned at, unsigned lowest) const;
    void InitNumOfComb();

    uint64_t m_nCount;
    std::vector<TElement> m_vecCombinations;
    // m_arBinomial[a][b] = C(a, b) for a <= nValues, b <= nPieces.
    uint64_t m_arBinomial[nValues + 1][nPieces + 1];
};

// A new mapper for a run of k letters, pawns or figures; null for k outside 2..5.
CMappingCombinationIndexIntoSetBase* NewCombinationMapping(unsigned k, bool bPawn);
