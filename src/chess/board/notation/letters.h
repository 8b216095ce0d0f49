#pragma once
// Piece letters: the English letters written in FEN codes and move texts, and the English and
// Polish letters read from them.
//
// The readers that fail throw a narrow string: "Unknown figure letter: " and the letter.

#include <array>

// Piece code of every byte read as a letter, and letter of every piece code. Both hold their
// values from the start (so that other start-up code may use them) and InitLetterToPiece
// writes them again during the chess core's start-up.
extern std::array<unsigned char, 256> g_arLetterToPiece;
extern std::array<char, 256> g_arPieceToLetter;
extern bool g_bLetterToPieceInitialized;
// The piece that the letters X and x stand for in position-type texts (0 at start-up).
extern unsigned char g_nCurrentXFigure;

// Letter of a piece type: K, B, R, Q, N; a blank for the pawn, 'E' for anything else.
char FigureLetter(unsigned char type);
char _FigureLetter(unsigned char type);
// Letter of a piece code as in FEN placements: upper case White, lower case Black, with the
// pawn; 'E' / 'e' for a code without a piece.
char __FigureLetterForGenerator(unsigned char code);
inline char FigureLetterForGenerator(unsigned char code)
{
    return g_arPieceToLetter[code];
}
// Piece code of an English letter (upper case White, lower case Black), 0 for other characters.
unsigned char __LetterToPiece(char c);
bool InitLetterToPiece();
// Value of a piece by its type: king 10, pawn 1, bishop 3, rook 5, queen 9, knight 3, else 0.
unsigned char __GetFigureValue(unsigned char code);
// Piece type of an English or Polish letter in either case.
unsigned char FromFigureLetter(char c);
// As FromFigureLetter, and also the upper-case letters D (queen), L (bishop) and T (rook).
unsigned char FromFigureLetterExt(char c);
// The canonical English letter of any letter FromFigureLetterExt accepts.
char ConvertToCanonicalFigureLetter(char c, bool throwIfUnknown);
bool IsValidFigure(unsigned char code, bool emptyIsValid, bool colourlessIsValid);
bool IsFigureValid(unsigned char code);
