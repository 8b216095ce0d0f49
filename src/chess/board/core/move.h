#pragma once
// TMove: four bytes: from, to, promotion byte, signed ranking; TMoves: a list of moves.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TMove {
    unsigned char from;
    unsigned char to;
    unsigned char promotion;  // piece type in the low five bits; marker bits 0x20 and 0x80
    signed char ranking;  // set by orderings (127 = dropped); the move makers store the en-passant
                          // flag here

    // Two moves are equal by from, to and the low five bits of the promotion byte.
    constexpr bool operator==(const TMove& o) const
    {
        return from == o.from && to == o.to && (promotion & 0x1F) == (o.promotion & 0x1F);
    }
    constexpr bool operator<(const TMove& o) const
    {
        if (from != o.from) return from < o.from;
        if (to != o.to) return to < o.to;
        return (promotion & 0x1F) < (o.promotion & 0x1F);
    }
    constexpr bool IsNull() const { return from == to; }

    // Comparers of the orderings by the ranking byte: rankingComparer (for qsort),
    // RankingComparerLess (the predicate of the white and black orderings' sort) and
    // rankingComparerNew read it as signed, answerComparer (for qsort) as unsigned 0 ... 255.
    static int rankingComparer(const void* a, const void* b)
    {
        return static_cast<const TMove*>(a)->ranking - static_cast<const TMove*>(b)->ranking;
    }
    static bool RankingComparerLess(const TMove& a, const TMove& b) { return a.ranking < b.ranking; }
    static bool rankingComparerNew(const TMove& a, const TMove& b) { return a.ranking < b.ranking; }
    static int answerComparer(const void* a, const void* b)
    {
        return (unsigned char)static_cast<const TMove*>(a)->ranking -
               (unsigned char)static_cast<const TMove*>(b)->ranking;
    }
    constexpr unsigned char PromotionType() const { return promotion & 0x1F; }

    // Reads the long form ("e2-e4", "Ng1-f3", "e7:d8Q", "0-0", "0-0-0") without looking at a
    // position; `white` selects the castling rank. Throws ChessException for a malformed text
    // and the narrow string "Unknown figure letter: X" for a bad promotion letter.
    void FromString(const char* text, bool white);
    // Writes the long form into buf (at least 8 bytes); `piece` is the code or type of the
    // moving piece, `capture` selects ':' over '-'. Returns buf.
    char* GetMoveDescription(char* buf, unsigned char piece, bool capture) const;
    // Debug text of the move into buf, or to standard output when buf is null; the optional
    // board (the position before the move) supplies letters and separator.
    void Dump(char* buf, const unsigned char* board = nullptr) const;
};
static_assert(sizeof(TMove) == 4);

// A move together with its text, ordered by the move alone.
struct TMoveWithDescription : TMove {
    std::string m_strDescription;  // the move's text

    TMoveWithDescription() : TMove{0, 0, 0, 0} {}
    TMoveWithDescription(const TMove& move, std::string description)
        : TMove(move), m_strDescription(std::move(description))
    {
    }
};

// A growable list of moves. While m_bUnique is set, push_back ignores a move equal to one
// already in the list.
template <class TMoveT>
class TMoves {
public:
    TMoves() = default;
    // Builds a list from a separated text of long-form moves (castling read for White).
    TMoves(const std::string& text, char separator);

    void push_back(const TMoveT& move)
    {
        if (m_bUnique)
            for (const TMoveT& m : m_vMoves)
                if (m == move) return;
        if (m_vMoves.size() == m_vMoves.capacity())
            m_vMoves.reserve(m_vMoves.empty() ? 1 : 2 * m_vMoves.size());
        m_vMoves.push_back(move);
    }
    std::size_t size() const { return m_vMoves.size(); }
    bool empty() const { return m_vMoves.empty(); }
    void clear() { m_vMoves.clear(); }
    TMoveT& operator[](std::size_t i) { return m_vMoves[i]; }
    const TMoveT& operator[](std::size_t i) const { return m_vMoves[i]; }
    auto begin() { return m_vMoves.begin(); }
    auto end() { return m_vMoves.end(); }
    auto begin() const { return m_vMoves.begin(); }
    auto end() const { return m_vMoves.end(); }

    // Numbered debug listing into buf, or to standard output when buf is null.
    void Dump(char* buf, bool newLines, const unsigned char* board = nullptr) const;

    std::vector<TMoveT> m_vMoves;
    bool m_bUnique = false;
};
