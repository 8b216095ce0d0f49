#include "chess/util/ui_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class UiTexts : public ::testing::Test {
protected:
    void TearDown() override { g_lCurrentLanguage = 1; }
    static std::wstring In(int64_t language, const wchar_t* (*text)())
    {
        g_lCurrentLanguage = language;
        return text();
    }
};

TEST_F(UiTexts, QuotedEntriesIncludingTheirTrailingBlanks)
{
    const struct {
        const wchar_t* (*text)();
        const wchar_t* pol;
        const wchar_t* eng;
        const wchar_t* ukr;
    } cases[] = {
        {LangNo, L"Nie", L"No", L"Ні   "},
        {LangYesAndOpenFile, L"Tak i otwórz plik", L"Yes and open file",
         L"Так, і відкрити файл                  "},
        {LangCancel, L"&Anuluj", L"&Cancel", L"Анулювати"},
        {LangErrImproperFENCode, L"Nieprawidłowy kod FEN.", L"Improper FEN code.",
         L"Недійсний код FEN."},
        {LangOptionsDlgRepeteadPositionsYes, L"Tak (quick mode)", L"Yes (quick mode)",
         L"Так (quick mode)     "},
        {LangWarningCaption, L"Ostrzeżenie", L"Warning", L"Увага"},
        {LangErrorCaption, L"Błąd", L"Error", L"Помилка"},
        {LangCommentsCanBeAddedToMovesFromVariants,
         L"Możliwe jest dodawanie komentarzy tylko do ruchów będących częścią wariantu (użyj prawego klawisza "
         L"myszy na ikonie po prawej stronie panelu ruchów, aby wyświelić menu kontekstowe wariantów).",
         L"You can add comments only to moves that belong to a variant (right click on the icon right to the "
         L"moves panel to open variants context menu)",
         L"Ви можете додавати коментарі лише до ходів, які належать до варіанта (клацніть правою кнопкою миші "
         L"на значку праворуч від панелі рухів, щоб відкрити контекстне меню варіантів)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.eng)));
        EXPECT_EQ(In(0, c.text), c.pol);
        EXPECT_EQ(In(1, c.text), c.eng);
        EXPECT_EQ(In(2, c.text), c.ukr);
        EXPECT_EQ(In(3, c.text), c.eng);
        EXPECT_EQ(In(-1, c.text), c.eng);
    }
}

TEST_F(UiTexts, CallerCompletedTextsAndEmbeddedAddress)
{
    EXPECT_TRUE(In(1, LangOptionsDlgInvalidSchedulerLevels).ends_with(L"max="));
    EXPECT_TRUE(In(1, LangOptionsDlgIncorrectSyzygyLevels).ends_with(L"(min=-1, max="));
    EXPECT_TRUE(In(1, LangErrInvalidRegExp).ends_with(L"details:\n"));
    EXPECT_NE(In(1, LangOptionsDlgNumOfMoveLevelsFromSyzygy).find(L"from tablebase.lichess.ovh ("),
              std::wstring::npos);
    EXPECT_NE(In(1, LangPositionSettingMode).find(L"the \"hand\" tool"), std::wstring::npos);
}

}  // namespace
