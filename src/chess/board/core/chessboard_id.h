#pragma once
// TChessboardId: a compact, exact id of a piece placement, with a text form of six bits per
// character.
//
// The bit string walks a1, b1, ..., h8: an empty square is one 0 bit, an occupied square a 1
// bit followed by the 4-bit short code of its piece, least significant bit first. The text form
// names files on disk, so the layout, the short codes and the alphabet must never change.
// Errors are thrown as narrow strings.

#include <array>
#include <cstdint>
#include <string>

class TChessboardId {
public:
    static constexpr int MAX_BITS = 320;

    TChessboardId() = default;
    explicit TChessboardId(const unsigned char* board) { UpdateBoard(board); }

    // Clears the id and encodes a 64-byte board.
    void UpdateBoard(const unsigned char* board);
    // Appends one bit; throws "Exception in TChessboardId" when all 320 bits are in use.
    void SetBit(bool bit);
    // Piece code <-> 4-bit short code; unknown values throw "Unknown figure code" and
    // "Unknown figure short code".
    static unsigned char Code2ShortCode(unsigned char code);
    static unsigned char ShortCode2Code(unsigned char shortCode);
    // Text form: six bits per character from '0'-'9', 'a'-'z', 'A'-'Z', '(' and ')'.
    std::string ToString6() const;
    // The text form into a buffer of at least MAX_TEXT6 + 1 characters, terminated; returns its
    // length. For writers that format without allocating.
    static constexpr int MAX_TEXT6 = (MAX_BITS + 5) / 6;
    int ToString6(char* text) const;
    // Replaces the id by the bits of a text form; false for a character outside the alphabet or
    // a text of more than 320 bits.
    bool FromString6(const char* text);
    // Files of the solved-problems store: "./SolvedProblemsDB/" + text + "." + the case
    // pattern of its letters + ".cspdb" (solved subproblems) or ".cpdb" (the solved problem).
    std::string GetSubproblemDBFilename() const;
    std::string GetProblemDBFilename() const;
    // The tablebase cache file of the problem whose own position this is:
    // "./SavedTmpSyzygyData/" + text + "." + the case pattern + ".lichess".
    std::string GetLichessCacheFileName() const;
    // The 64 piece codes the bits describe; throws "Wrong chessboard id" when they run out.
    std::array<unsigned char, 64> GetBoard() const;

    int16_t m_nBitCount = 0;
    unsigned char m_arBits[MAX_BITS / 8] = {};

private:
    bool GetBit(int pos) const { return (m_arBits[pos >> 3] >> (pos & 7)) & 1; }
    void Clear();
};
static_assert(sizeof(TChessboardId) == 42);
