/*
 * Translates between one-byte piece codes, bare piece types and letters, and checks whether a code
 * is well formed. Two 256-entry tables answer lookups in both directions; they are built at
 * compile time and can be rebuilt at run time. The piece that X stands for is shared state:
 * __LetterToPiece reads it on each call, while the letter table keeps the value it was built with
 * until InitLetterToPiece runs again.
 */
#include "chess/board/letters.h"

#include <string>

#include "chess/board/chess_types.h"
#include "chess/board/static_tables.h"

unsigned char g_nCurrentXFigure = 0;

namespace {

constexpr unsigned char LetterToPiece(char c, unsigned char xFigure)
{
    switch (c) {
        case 'K': return WK;
        case 'P': return WP;
        case 'B': return WB;
        case 'R': return WR;
        case 'Q': return WQ;
        case 'N': return WN;
        case 'k': return BK;
        case 'p': return BP;
        case 'b': return BB;
        case 'r': return BR;
        case 'q': return BQ;
        case 'n': return BN;
        case 'X': case 'x': return xFigure;
        default: return 0;
    }
}

// The colour bits are masked off to choose the letter, then black shifts it to lower case: 'K'
// (75) - 65 + 97 = 107, 'k'. A code with no known type gives 'E', or 'e' with the black bit set.
constexpr char LetterOfCode(unsigned char code)
{
    char letter = 'E';
    switch (code & 0x3F) {
        case PT_KING: letter = 'K'; break;
        case PT_PAWN: letter = 'P'; break;
        case PT_BISHOP: letter = 'B'; break;
        case PT_ROOK: letter = 'R'; break;
        case PT_QUEEN: letter = 'Q'; break;
        case PT_KNIGHT: letter = 'N'; break;
        default: break;
    }
    return (code & BLACK) ? (char)(letter - 'A' + 'a') : letter;
}

constexpr std::array<unsigned char, 256> MakeLetterToPiece(unsigned char xFigure)
{
    std::array<unsigned char, 256> table{};
    // Indexes 128 to 255 become negative chars, match no case and yield 0. A reader must convert
    // its char to unsigned char before indexing.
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
    return type == PT_KING || type == PT_PAWN || type == PT_BISHOP || type == PT_ROOK ||
           type == PT_QUEEN || type == PT_KNIGHT;
}

// Throws a plain std::string, so a handler for std::exception does not catch it.
[[noreturn]] void ThrowUnknownLetter(char c) { throw std::string("Unknown figure letter: ") + c; }

// Type of a letter of the readers, 0 when it is none.
unsigned char TypeOfLetter(char c, bool extended)
{
    switch (c) {
        case 'K': case 'k': return PT_KING;
        case 'P': case 'p': return PT_PAWN;
        case 'B': case 'b': case 'G': case 'g': return PT_BISHOP;
        case 'R': case 'r': case 'W': case 'w': return PT_ROOK;
        case 'Q': case 'q': case 'H': case 'h': return PT_QUEEN;
        case 'N': case 'n': case 'S': case 's': return PT_KNIGHT;
        // These three letters count in upper case only; 'd', 'l' and 't' stay unknown even in the
        // extended form.
        case 'D': return extended ? PT_QUEEN : 0;
        case 'L': return extended ? PT_BISHOP : 0;
        case 'T': return extended ? PT_ROOK : 0;
        default: return 0;
    }
}

}  // namespace

constinit std::array<unsigned char, 256> g_arLetterToPiece = MakeLetterToPiece(0);
constinit std::array<char, 256> g_arPieceToLetter = MakePieceToLetter();

// Expects a type without colour bits and gives a blank for a pawn, where LetterOfCode gives 'P'.
char FigureLetter(unsigned char type)
{
    switch (type) {
        case PT_KING: return 'K';
        case PT_PAWN: return ' ';
        case PT_BISHOP: return 'B';
        case PT_ROOK: return 'R';
        case PT_QUEEN: return 'Q';
        case PT_KNIGHT: return 'N';
        default: return 'E';
    }
}

char _FigureLetter(unsigned char type) { return FigureLetter(type); }

char __FigureLetterForGenerator(unsigned char code) { return LetterOfCode(code); }

unsigned char __LetterToPiece(char c) { return LetterToPiece(c, g_nCurrentXFigure); }

bool InitLetterToPiece()
{
    // Must run after each change of the X piece, or table lookups of 'X' and 'x' still give the
    // former one.
    g_arLetterToPiece = MakeLetterToPiece(g_nCurrentXFigure);
    g_arPieceToLetter = MakePieceToLetter();
    g_bLetterToPieceInitialized = true;
    return true;
}

unsigned char __GetFigureValue(unsigned char code)
{
    unsigned char type = code & PT_MASK;
    return type <= 16 ? s_arFigureValues[type] : 0;
}

unsigned char FromFigureLetter(char c)
{
    unsigned char type = TypeOfLetter(c, false);
    if (!type) ThrowUnknownLetter(c);
    return type;
}

unsigned char FromFigureLetterExt(char c)
{
    unsigned char type = TypeOfLetter(c, true);
    if (!type) ThrowUnknownLetter(c);
    return type;
}

char ConvertToCanonicalFigureLetter(char c, bool throwIfUnknown)
{
    unsigned char type = TypeOfLetter(c, true);
    // The pawn is handled apart because FigureLetter would return a blank. Colour is lost: 's' and
    // 'S' both become 'N'.
    if (type) return type == PT_PAWN ? 'P' : FigureLetter(type);
    if (throwIfUnknown) ThrowUnknownLetter(c);
    return c;
}

bool IsValidFigure(unsigned char code, bool emptyIsValid, bool colourlessIsValid)
{
    // Decided before the colour test, which would otherwise refuse the empty code as colourless.
    if (code == 0) return emptyIsValid;
    if ((code & 0xC0) == 0 && !colourlessIsValid) return false;
    return IsPieceType(code & PT_MASK);
}

bool IsFigureValid(unsigned char code)
{
    if (code == 0) return true;
    if (code < 0x40) return false;
    // Accepted by name, since the mark would remain after the colour is removed and the exact type
    // comparison would fail.
    if (code == (BP | BLACK_PAWN_NO_ADVANCE)) return true;
    unsigned char rest = (code & BLACK) ? (unsigned char)(code ^ BLACK) : (unsigned char)(code - WHITE);
    return IsPieceType(rest);
}
