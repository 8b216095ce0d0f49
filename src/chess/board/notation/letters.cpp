/*
 * Translates between piece codes and letters in both directions. LetterToPiece and LetterOfCode
 * are constexpr, so the same code fills the lookup tables at compile time and answers direct calls
 * at run time. The readers that also accept Polish letters search arrays that share one index with
 * kTypes, so a change of order must be made in all of them together. g_nCurrentXFigure is shared
 * state: __LetterToPiece sees a new value at once, the table only after InitLetterToPiece has run
 * again.
 */
#include "chess/board/notation/letters.h"

#include <string>

#include "chess/board/core/chess_types.h"
#include "chess/board/core/static_tables.h"

unsigned char g_nCurrentXFigure = 0;

namespace {

// The six piece types with their English letters, in one order.
constexpr unsigned char kTypes[6] = {PT_KING, PT_PAWN, PT_BISHOP, PT_ROOK, PT_QUEEN, PT_KNIGHT};
constexpr char kEnglish[6] = {'K', 'P', 'B', 'R', 'Q', 'N'};
// Polish letters of bishop, rook, queen and knight (goniec, wieża, hetman, skoczek), either case.
constexpr char kPolish[6] = {0, 0, 'G', 'W', 'H', 'S'};
// Further upper-case letters of the short-notation reader (dama, laufer, turm).
constexpr char kExtended[6] = {0, 0, 'L', 'T', 'D', 0};

constexpr char Lower(char c)
{
    // Meant for 'A' to 'Z' only; a zero entry of the letter arrays would come out as a blank.
    return (char)(c - 'A' + 'a');
}

constexpr unsigned char LetterToPiece(char c, unsigned char xFigure)
{
    if (c == 'X' || c == 'x') return xFigure;
    for (int i = 0; i < 6; ++i) {
        if (c == kEnglish[i]) return kTypes[i] | WHITE;
        if (c == Lower(kEnglish[i])) return kTypes[i] | BLACK;
    }
    return 0;
}

constexpr char LetterOfCode(unsigned char code)
{
    char letter = 'E';
    for (int i = 0; i < 6; ++i)
        if ((code & 0x3F) == kTypes[i]) letter = kEnglish[i];
    return (code & BLACK) ? Lower(letter) : letter;
}

constexpr std::array<unsigned char, 256> MakeLetterToPiece(unsigned char xFigure)
{
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = LetterToPiece((char)(signed char)i, xFigure);
    return table;
}

constexpr std::array<char, 256> MakePieceToLetter()
{
    std::array<char, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = LetterOfCode((unsigned char)i);
    return table;
}

bool IsPieceType(unsigned char type)
{
    for (unsigned char t : kTypes)
        if (type == t) return true;
    return false;
}

[[noreturn]] void ThrowUnknownLetter(char c)
{
    throw std::string("Unknown figure letter: ") + c;
}

// Type of a letter of the readers, 0 when it is none.
unsigned char TypeOfLetter(char c, bool extended)
{
    for (int i = 0; i < 6; ++i) {
        const char english = kEnglish[i], polish = kPolish[i];
        // The test for a zero entry comes first because Lower(0) is a blank: without it a blank
        // would be read as a king. The extended letters have no lower-case form here, so 'T' is a
        // rook but 't' is unknown.
        if (c == english || c == Lower(english) ||
            (polish && (c == polish || c == Lower(polish))) ||
            (extended && kExtended[i] && c == kExtended[i]))
            return kTypes[i];
    }
    return 0;
}

}  // namespace

constinit std::array<unsigned char, 256> g_arLetterToPiece = MakeLetterToPiece(0);
constinit std::array<char, 256> g_arPieceToLetter = MakePieceToLetter();

char FigureLetter(unsigned char type)
{
    if (type == PT_PAWN) return ' ';
    for (int i = 0; i < 6; ++i)
        if (type == kTypes[i]) return kEnglish[i];
    return 'E';
}

char _FigureLetter(unsigned char type)
{
    return FigureLetter(type);
}

char __FigureLetterForGenerator(unsigned char code)
{
    return LetterOfCode(code);
}

unsigned char __LetterToPiece(char c)
{
    return LetterToPiece(c, g_nCurrentXFigure);
}

bool InitLetterToPiece()
{
    g_arLetterToPiece = MakeLetterToPiece(g_nCurrentXFigure);
    g_arPieceToLetter = MakePieceToLetter();
    g_bLetterToPieceInitialized = true;
    return true;
}

unsigned char __GetFigureValue(unsigned char code)
{
    const unsigned char type = code & PT_MASK;
    // The bound keeps the index inside the value table, as a masked code can still be larger than
    // any piece type.
    return type <= 16 ? s_arFigureValues[type] : 0;
}

unsigned char FromFigureLetter(char c)
{
    const unsigned char type = TypeOfLetter(c, false);
    if (!type) ThrowUnknownLetter(c);
    return type;
}

unsigned char FromFigureLetterExt(char c)
{
    const unsigned char type = TypeOfLetter(c, true);
    if (!type) ThrowUnknownLetter(c);
    return type;
}

char ConvertToCanonicalFigureLetter(char c, bool throwIfUnknown)
{
    const unsigned char type = TypeOfLetter(c, true);
    // The pawn is handled apart because FigureLetter gives a blank for it. So 'H' becomes 'Q', 'T'
    // becomes 'R' and 'p' becomes 'P'.
    if (type) return type == PT_PAWN ? 'P' : FigureLetter(type);
    if (throwIfUnknown) ThrowUnknownLetter(c);
    return c;
}

bool IsValidFigure(unsigned char code, bool emptyIsValid, bool colourlessIsValid)
{
    if (code == 0) return emptyIsValid;
    if ((code & 0xC0) == 0 && !colourlessIsValid) return false;
    return IsPieceType(code & PT_MASK);
}

bool IsFigureValid(unsigned char code)
{
    if (code == 0) return true;
    if (code < 0x40) return false;
    if (IsHeldBlackPawnCode(code)) return true;
    // Only the colour is taken off and the rest is compared whole, so a leftover flag bit makes
    // the code invalid; IsValidFigure masks with PT_MASK first and is more lenient.
    const unsigned char rest =
        (code & BLACK) ? (unsigned char)(code ^ BLACK) : (unsigned char)(code - WHITE);
    return IsPieceType(rest);
}
