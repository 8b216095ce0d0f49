// Variants: the plain text form of problem files, the display form, mirroring and the
// main-variant names of the three languages.
#include <gtest/gtest.h>

#include <cstring>

#include "chess/board/core/chess_exception.h"
#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/problems/variant.h"
#include "chess/search/threads/thread_info.h"

namespace {

// A text that cannot be read throws out of this helper, so the calling test fails there and does
// not go on with an empty variant.
TVariant Read(const std::wstring& text)
{
    TVariant v;
    v.FromString(text, false);
    return v;
}

TEST(Variant, PlainFormReadsBackIntoTheSameTextAndMoves)
{
    const std::wstring text = L"{Main variant} Qd1-d8[sacrifice] Kc7:d8 Bf4-g5";
    TVariant v = Read(text);
    EXPECT_EQ(v.m_wstrName, L"Main variant");
    ASSERT_EQ(v.m_vecMoves.size(), 3u);
    // Squares count from a1 = 0 along each rank, so d1 is 0 * 8 + 3 = 3 and d8 is 7 * 8 + 3 = 59.
    EXPECT_EQ(v.m_vecMoves[0].from, 3);   // d1
    EXPECT_EQ(v.m_vecMoves[0].to, 59);    // d8
    EXPECT_EQ(v.m_vecMoves[0].m_wstrComment, L"sacrifice");
    EXPECT_EQ(v.m_vecMoves[1].m_strDescription, "Kc7:d8");
    EXPECT_EQ(v.ToString(true, 1, 0, nullptr, nullptr, nullptr, false), text);
    // The comment printed after White's move breaks the pair, so Black's move needs its own "1.
    // ..."; in the next check, without comments, it simply follows.
    EXPECT_EQ(v.ToString(true, -1, 1, nullptr, nullptr, nullptr, false),
              L"1.Qd1-d8 (sacrifice) 1. ...Kc7:d8 2.Bf4-g5");
    EXPECT_EQ(v.ToString(false, -1, 1, nullptr, nullptr, nullptr, false),
              L"1.Qd1-d8 Kc7:d8 2.Bf4-g5");
    // With v given for comparison, the shared first move Qd1-d8 is left out. The text starts at
    // the first differing move, which is Black's, hence "1. ..." in front.
    TVariant branch = Read(L"Qd1-d8 Kc7-b6 Bf4-e3");
    EXPECT_EQ(branch.ToString(true, -1, 1, &v, nullptr, nullptr, false), L"1. ...Kc7-b6 2.Bf4-e3");
}

// With the problem's position each move is played: checks, mates and stalemates are marked,
// and the short notation is written when asked; after a move that cannot be played the rest
// is written as stored.
TEST(Variant, DisplayFormPlayedOnThePositionMarksChecksMatesAndStalemates)
{
    // The language is a global that other tests change too, so it is set here and not taken as
    // found.
    g_lCurrentLanguage = 1;
    // The marks are + for check, ++ for double check, x for mate and = for stalemate. In the
    // second case Kh8-h7 would stand next to the king on h6, so from there on even the short form
    // repeats the stored text and the last move gets no mark. In the third, the bishop checks from
    // c6 and uncovers the rook on e1.
    const struct {
        const char* fen;
        int moves;
        const wchar_t* variant;
        const wchar_t* longForm;
        const wchar_t* shortForm;
    } cases[] = {
        {"7k/6n1/7K/8/8/2R5/8/3B4", 2, L"Rc3-c8 Ng7-e8 Rc8:e8", L"1.Rc3-c8+ Ng7-e8 2.Rc8:e8x",
         L"1.Rc8+ Ne8 2.R:e8x"},
        {"7k/6n1/7K/8/8/2R5/8/3B4", 2, L"Rc3-c8 Kh8-h7 Rc8:e8", L"1.Rc3-c8+ Kh8-h7 2.Rc8:e8",
         L"1.Rc8+ Kh8-h7 2.Rc8:e8"},
        {"4k3/8/8/8/4B3/8/8/4R2K", 2, L"Be4-c6 Ke8-f7", L"1.Be4-c6++ Ke8-f7", L"1.Bc6++ Kf7"},
        {"k7/8/2Q5/8/8/8/8/7K", 2, L"Qc6-b6", L"1.Qc6-b6=", L"1.Qb6="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        TProblem problem(c.fen, (uint16_t)c.moves);
        const TChessboard* board = problem.GetChessboard();
        // The node that the problem's stack holds for the board's own number of plies left. Its
        // raw bytes are compared before and after, so a ToString that played its moves there would
        // be noticed.
        const TChessboard& slot = board->m_pStack->m_pBoards[board->m_nPliesLeft];
        unsigned char saved[sizeof(TChessboard)];
        std::memcpy(saved, &slot, sizeof saved);
        const TVariant v = Read(c.variant);
        EXPECT_EQ(v.ToString(false, -1, 1, nullptr, nullptr, board, false), c.longForm);
        EXPECT_EQ(v.ToString(false, -1, 1, nullptr, nullptr, board, true), c.shortForm);
        EXPECT_EQ(std::memcmp(saved, &slot, sizeof saved), 0) << "the problem's node stack is left alone";
    }
}

TEST(Variant, ReadingStripsMarksAndCastlesBySide)
{
    // The side follows from the place in the text: 0-0 is the second move, so it is Black's and
    // runs from 60 to 62, where White's would run from 4 to 6.
    TVariant v = Read(L"{x} e2-e4+ 0-0 Qd1-h5x");
    ASSERT_EQ(v.m_vecMoves.size(), 3u);
    EXPECT_EQ(v.m_vecMoves[0].m_strDescription, "e2-e4");
    EXPECT_EQ(v.m_vecMoves[1].from, 60);  // Black's castling: e8-g8
    EXPECT_EQ(v.m_vecMoves[1].to, 62);
    EXPECT_EQ(v.m_vecMoves[2].m_strDescription, "Qd1-h5");
}

TEST(Variant, AFailedReadLeavesTheVariantAsItWas)
{
    TVariant v = Read(L"{kept} e2-e4");
    // A good name and a good move come before the part that fails, so a read that wrote straight
    // into the variant would already have replaced the name. The count alone would not show it, as
    // both texts have one move.
    EXPECT_THROW(v.FromString(L"{new} e2-e4 [note]", false), ChessException);
    EXPECT_EQ(v.m_wstrName, L"kept");
    EXPECT_EQ(v.m_vecMoves.size(), 1u);
    // A "{" without a "}" after it opens no name: the text is read from its start, and what
    // follows the "}" before it is no move.
    EXPECT_THROW(v.FromString(L"}new{ e2-e4", false), ChessException);
    EXPECT_EQ(v.m_wstrName, L"kept");
    EXPECT_EQ(v.m_vecMoves.size(), 1u);
}

// Only a "{" with a "}" after it opens a name; any other brace is skipped like any other
// character between moves, as is any character outside ASCII, whatever its low byte.
TEST(Variant, CharactersBetweenMovesAreSkipped)
{
    // Cut down to one byte, U+0100 would become a null, U+010A a line feed and U+0145 the letter
    // E, so these cases fail if wide characters are narrowed before they are tested.
    const struct {
        const wchar_t* text;
        const wchar_t* name;
    } cases[] = {
        {L"} e2-e4 e7-e5", L""},           {L"{x}} e2-e4 e7-e5", L"x"},
        {L"} {x} e2-e4 e7-e5", L"x"},
        {L"{x} e2-e4 \u0100 e7-e5", L"x"}, {L"{x} e2-e4 \u010A e7-e5", L"x"},
        {L"{x} e2-e4 \u0145 e7-e5", L"x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(problem_text::ToUtf8(c.text));
        const TVariant v = Read(c.text);
        EXPECT_EQ(v.m_wstrName, c.name);
        ASSERT_EQ(v.m_vecMoves.size(), 2u);
        EXPECT_EQ(v.m_vecMoves[1].m_strDescription, "e7-e5");
    }
}

TEST(Variant, MirrorSwapsFilesAndStopsAtCastling)
{
    // File f becomes 7 - f and the rank stays, so e2 (12) turns into d2 (11). Castling has no
    // mirror image, as the king would start from the d-file: the moves before it are kept, the
    // rest is dropped and the result is false.
    const struct {
        const wchar_t* text;
        const char* mirrored;
        bool complete;
    } cases[] = {
        {L"e2-e4 e7-e5 Bf1-c4", "d2-d4 d7-d5 Bc1-f4", true},
        {L"e2-e4 e7-e5 0-0", "d2-d4 d7-d5", false},
        {L"a7-a8Q h2-h1N", "h7-h8Q a2-a1N", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(problem_text::ToUtf8(c.text));
        TVariant v = Read(c.text);
        EXPECT_EQ(v.MakeMirror(), c.complete);
        std::string descriptions;
        for (const auto& m : v.m_vecMoves) {
            descriptions += (descriptions.empty() ? "" : " ") + m.m_strDescription;
            // A move holds its squares apart from its text, so the mirrored text is read again to
            // prove that both were changed.
            TMove expected;
            expected.FromString(m.m_strDescription.c_str(), true);
            EXPECT_EQ(m.from, expected.from);
            EXPECT_EQ(m.to, expected.to);
        }
        EXPECT_EQ(descriptions, c.mirrored);
    }
}

TEST(Variant, EqualityByMovesOrByTexts)
{
    // Same name and same squares; only the piece letter is absent from the second text, which ==
    // does not mind.
    TVariant a = Read(L"{a} Ng1-f3 e7-e5");
    TVariant b = Read(L"{a} g1-f3 e7-e5");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(AreVariantsTheSame(a, b, true, true));
    // Here the move texts are equal and only the names differ, so the last flag decides whether
    // the name counts.
    TVariant c = Read(L"{c} Ng1-f3 e7-e5");
    EXPECT_TRUE(AreVariantsTheSame(a, c, true, false));
    EXPECT_FALSE(AreVariantsTheSame(a, c, true, true));
}

TEST(Variants, MainVariantFollowsTheLanguage)
{
    g_lCurrentLanguage = 2;
    TVariants vs;
    vs[L"Main variant"] = Read(L"{Main variant} e2-e4");
    vs[L"Wariant główny"] = Read(L"{Wariant główny} d2-d4");
    // The Polish entry supplies the Ukrainian one, as its d2-d4 shows below, and the entry under
    // the English name stays beside it. The key and m_wstrName must change together.
    vs.SetLanguage(2);
    EXPECT_EQ(vs.count(L"Main variant"), 1u);
    ASSERT_EQ(vs.count(L"Основний варіант"), 1u);
    EXPECT_EQ(vs[L"Основний варіант"].m_vecMoves[0].m_strDescription, "d2-d4");
    EXPECT_EQ(vs[L"Основний варіант"].m_wstrName, L"Основний варіант");
    EXPECT_EQ(TVariant::CurrentLangIfMainVariant(L"Wariant główny"), L"Основний варіант");
    EXPECT_EQ(TVariant::EnglishIfMainVariant(L"Основний варіант"), L"Main variant");
    g_lCurrentLanguage = 1;
    EXPECT_EQ(TVariants().ToString(true, true), L"");
}

}  // namespace
