// Rules of the canvas that need no window: hit rectangles and the start-up text.

#include <gtest/gtest.h>

#include "chess/gui/canvas.h"
#include "chess/util/ui_texts.h"

namespace {

// A rectangle's last column is outside, its bottom row inside.
TEST(CanvasRules, HitRectanglesExcludeTheirLastColumnAndIncludeTheirBottomRow)
{
    const GUIRect rect{10, 20, 49, 59};
    struct Case {
        int x, y;
        bool inside;
    };
    const Case cases[] = {{10, 20, true}, {48, 59, true}, {49, 40, false}, {30, 60, false}, {9, 40, false}, {30, 19, false}};
    for (const Case& c : cases) EXPECT_EQ(rect.Contains(c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_FALSE(GUIRect().Contains(0, 0));  // a rectangle before the first paint
    // Ordered by left, right, top, bottom.
    EXPECT_TRUE((GUIRect{0, 9, 5, 0} < GUIRect{0, 0, 6, 0}));
    EXPECT_TRUE((GUIRect{0, 0, 5, 0} < GUIRect{1, 0, 0, 0}));
}

TEST(CanvasRules, StartUpTextFollowsTheLanguage)
{
    const int64_t language = g_lCurrentLanguage;
    const std::pair<int64_t, const wchar_t*> cases[] = {
        {0, L"Inicjalizacja... "}, {1, L"Initialization... "}, {2, L"Ініціалізація... "}, {3, L"Initialization... "}};
    for (const auto& [code, text] : cases) {
        g_lCurrentLanguage = code;
        EXPECT_EQ(GetInitializationWString(), text);
    }
    g_lCurrentLanguage = language;
}

}  // namespace
