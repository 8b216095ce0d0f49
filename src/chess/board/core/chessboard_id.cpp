/*
 * Packs a board into a string of bits, turns the bits into text and back, and builds file names
 * from that text. An empty square takes one 0 bit; a piece takes a 1 bit and four bits of short
 * code, lowest first, so 32 pieces need 32 + 32 * 5 = 192 bits, or 32 characters. UpdateBoard and
 * ToString6 lead from board to text, FromString6 and GetBoard lead back. Failures are thrown as
 * std::string, except that FromString6 returns false.
 */
#include "chess/board/core/chessboard_id.h"

#include <cstring>

#include "chess/util/string_utils.h"

namespace {

// Piece codes by short code.
constexpr unsigned char kShortCodes[12] = {0x41, 0x81, 0x42, 0x82, 0x4C, 0x8C,
                                           0x48, 0x88, 0x44, 0x84, 0x50, 0x90};

// Must stay the inverse of FromAlphanum6, or text already stored under these names would decode to
// other boards. For example, 37 gives 'B', and 'B' gives 37.
char ToAlphanum6(unsigned value)
{
    if (value < 10) return (char)('0' + value);
    if (value < 36) return (char)('a' + value - 10);
    if (value < 62) return (char)('A' + value - 36);
    if (value == 62) return '(';
    if (value == 63) return ')';
    throw std::string("Error in ToAlphanum6");
}

// Value of a character of the text form, -1 for any other character.
int FromAlphanum6(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 36;
    if (c == '(') return 62;
    if (c == ')') return 63;
    return -1;
}

}  // namespace

void TChessboardId::Clear()
{
    m_nBitCount = 0;
    std::memset(m_arBits, 0, sizeof(m_arBits));
}

void TChessboardId::UpdateBoard(const unsigned char* board)
{
    Clear();
    for (int sq = 0; sq < 64; ++sq) {
        if (!board[sq]) {
            // Clear has already zeroed the bits, so moving the count on is enough to write a 0.
            ++m_nBitCount;
            continue;
        }
        // Codes outside the twelve throw here, a black pawn with the no-advance mark among them,
        // and leave the id partly filled.
        const unsigned char shortCode = Code2ShortCode(board[sq]);
        SetBit(true);
        for (int bit = 0; bit < 4; ++bit) SetBit((shortCode >> bit) & 1);
    }
}

void TChessboardId::SetBit(bool bit)
{
    if (m_nBitCount >= MAX_BITS) throw std::string("Exception in TChessboardId");
    // Bit 13, for instance, lands in byte 1 under the mask 1 << 5.
    const int pos = m_nBitCount++;
    if (bit)
        m_arBits[pos >> 3] |= (unsigned char)(1u << (pos & 7));
    else
        m_arBits[pos >> 3] &= (unsigned char)~(1u << (pos & 7));
}

unsigned char TChessboardId::Code2ShortCode(unsigned char code)
{
    for (unsigned char i = 0; i < 12; ++i)
        if (kShortCodes[i] == code) return i;
    throw std::string("Unknown figure code");
}

unsigned char TChessboardId::ShortCode2Code(unsigned char shortCode)
{
    // Four bits can also hold 12 to 15, which name no piece.
    if (shortCode >= 12) throw std::string("Unknown figure short code");
    return kShortCodes[shortCode];
}

// The caller's buffer must hold MAX_TEXT6 + 1 characters, the closing zero included.
int TChessboardId::ToString6(char* text) const
{
    int length = 0;
    for (int offset = 0; offset < m_nBitCount; offset += 6) {
        unsigned value = 0;
        // The last group may run past the bit count; those bits are still zero from Clear and pad
        // the character.
        for (int bit = 0; bit < 6 && offset + bit < MAX_BITS; ++bit)
            value |= (unsigned)GetBit(offset + bit) << bit;
        text[length++] = ToAlphanum6(value);
    }
    text[length] = 0;
    return length;
}

std::string TChessboardId::ToString6() const
{
    char text[MAX_TEXT6 + 1];
    const int length = ToString6(text);
    return std::string(text, (std::size_t)length);
}

// The bit count ends as a multiple of 6, so padding may follow the last square; GetBoard ignores
// it. After a false return the bits read so far remain.
bool TChessboardId::FromString6(const char* text)
{
    Clear();
    try {
        for (const char* p = text; *p; ++p) {
            const int value = FromAlphanum6(*p);
            if (value < 0) return false;
            for (int bit = 0; bit < 6; ++bit) SetBit((value >> bit) & 1);
        }
    } catch (const std::string&) {
        return false;
    }
    return true;
}

std::array<unsigned char, 64> TChessboardId::GetBoard() const
{
    std::array<unsigned char, 64> board{};
    int pos = 0;
    for (int sq = 0; sq < 64; ++sq) {
        // Text that ends before square 63 is refused, an empty one included.
        if (pos >= m_nBitCount) throw std::string("Wrong chessboard id");
        if (!GetBit(pos++)) continue;
        // A piece whose four code bits run past the bit count is refused rather than read with
        // zeros: such a text is cut short (the encoder always writes the whole code), and the
        // missing bits could have named another piece (a bishop cut to two code bits would
        // come back as a king).
        if (pos + 4 > m_nBitCount) throw std::string("Wrong chessboard id");
        unsigned char shortCode = 0;
        for (int bit = 0; bit < 4; ++bit) shortCode |= (unsigned char)(GetBit(pos++) << bit);
        board[sq] = ShortCode2Code(shortCode);
    }
    return board;
}

std::string TChessboardId::GetSubproblemDBFilename() const
{
    const std::string text = ToString6();
    return "./SolvedProblemsDB/" + text + "." + CaseBitsToString5(text) + ".cspdb";
}

std::string TChessboardId::GetLichessCacheFileName() const
{
    const std::string text = ToString6();
    return "./SavedTmpSyzygyData/" + text + "." + CaseBitsToString5(text) + ".lichess";
}

// Shares directory and stem with GetSubproblemDBFilename; only the extension keeps the two files
// apart.
std::string TChessboardId::GetProblemDBFilename() const
{
    const std::string text = ToString6();
    return "./SolvedProblemsDB/" + text + "." + CaseBitsToString5(text) + ".cpdb";
}
