/*
 * Checks the conversions between piece codes and letters in both directions, and the tests for
 * valid codes and piece values. Writing has two alphabets, one for display and one for the
 * generator, while reading also takes Polish and, in some functions, German letters.
 */
#include <gtest/gtest.h>

#include <string>

#include "chess/board/notation/letters.h"

namespace {

// The two alphabets differ: code 0x41 is E for display but K for the generator, where E and e
// stand for codes 0 and 0x80.
TEST(Letters, WrittenLetters)
{
    EXPECT_EQ(FigureLetter(2), ' ');
    EXPECT_EQ(FigureLetter(0x41), 'E');
    EXPECT_EQ(FigureLetter(16), 'N');
    EXPECT_EQ(__FigureLetterForGenerator(0x41), 'K');
    EXPECT_EQ(__FigureLetterForGenerator(0x82), 'p');
    EXPECT_EQ(__FigureLetterForGenerator(0), 'E');
    EXPECT_EQ(__FigureLetterForGenerator(0x80), 'e');
    // The counter is an int because an unsigned char would wrap at 255 and never end the loop.
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(FigureLetterForGenerator((unsigned char)code),
                  __FigureLetterForGenerator((unsigned char)code));
    EXPECT_TRUE(g_bLetterToPieceInitialized);
}

TEST(Letters, ReadLetters)
{
    EXPECT_EQ(__LetterToPiece('x'), 0);
    EXPECT_EQ(g_arLetterToPiece[0xE9], 0);
    EXPECT_EQ(g_arLetterToPiece['q'], 0x8C);
    EXPECT_EQ(FromFigureLetter('s'), 16);
    EXPECT_EQ(FromFigureLetter('W'), 8);
    EXPECT_EQ(FromFigureLetterExt('D'), 12);
    EXPECT_EQ(FromFigureLetterExt('T'), 8);
    // D is refused here, though FromFigureLetterExt reads it as 12.
    for (char c : {'D', 'x', '-'}) {
        SCOPED_TRACE(c);
        try {
            FromFigureLetter(c);
            ADD_FAILURE();
        } catch (const std::string& e) {
            EXPECT_EQ(e, std::string("Unknown figure letter: ") + c);
        }
    }
    EXPECT_THROW(FromFigureLetterExt('d'), std::string);
    EXPECT_EQ(ConvertToCanonicalFigureLetter('w', false), 'R');
    EXPECT_EQ(ConvertToCanonicalFigureLetter('L', false), 'B');
    EXPECT_EQ(ConvertToCanonicalFigureLetter('p', false), 'P');
    EXPECT_EQ(ConvertToCanonicalFigureLetter('-', false), '-');
    // The flag decides what an unknown letter does: false returns it unchanged, true throws.
    EXPECT_THROW(ConvertToCanonicalFigureLetter('-', true), std::string);
}

TEST(Letters, CodeTests)
{
    EXPECT_TRUE(IsValidFigure(0xC4, false, false));
    EXPECT_TRUE(IsValidFigure(0x04, false, true));
    EXPECT_FALSE(IsValidFigure(0x04, false, false));
    EXPECT_TRUE(IsValidFigure(0, true, false));
    // IsValidFigure accepts this same code above, so the two tests are not interchangeable.
    EXPECT_FALSE(IsFigureValid(0xC4));
    EXPECT_TRUE(IsFigureValid(0xA2));
    EXPECT_TRUE(IsFigureValid(0x50));
    EXPECT_FALSE(IsFigureValid(0x43));
    EXPECT_EQ(__GetFigureValue(0x8C), 9);
    EXPECT_EQ(__GetFigureValue(0x43), 0);
    EXPECT_EQ(__GetFigureValue(0x5F), 0);
}

}  // namespace
