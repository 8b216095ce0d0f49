// Rules of the canvas that need no window: hit rectangles and the start-up text.

#include <gtest/gtest.h>

#include <cstring>

#include "chess/board/core/chessboard.h"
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

// A global register's verdict in the position details. A no-mate key reads "No #" when the
// look-up failed and Black has men besides the king, pawns that may not advance among them;
// a mate is green when it fits the plies left.
TEST(CanvasRules, RegisterVerdictsOfThePositionDetails)
{
    const wxColour green(42, 171, 10), blue(51, 63, 138), orange(255, 105, 0), red(255, 0, 0);
    struct Case {
        short key;
        bool ok;
        unsigned char blackMan;  // beside the king on h8; 0 none
        int plies;
        const char* outcome;
        wxColour colour;
    };
    const Case cases[] = {
        {0, false, BP | BLACK_PAWN_NO_ADVANCE, 3, "No #", orange},
        {32767, false, BN, 3, "No #", orange},
        {0, false, 0, 3, "Draw", orange},
        {0, true, BP | BLACK_PAWN_NO_ADVANCE, 3, "Draw", orange},
        {2, true, 0, 3, "#2", green},
        {2, true, 0, 2, "#2", blue},
        {-2, true, 0, 3, "L#2", red},
        {-32768, true, 0, 3, "n.a.", *wxBLACK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        SCOPED_TRACE(c.key);
        TChessboard board;
        std::memset(board.m_arBoard, 0, sizeof board.m_arBoard);
        std::memset(board.m_arPieceCount, 0, sizeof board.m_arPieceCount);
        board.m_arBoard[63] = BK;
        board.m_arBoard[0] = WK;
        board.m_arBoard[8] = WR;
        board.m_arBoard[48] = c.blackMan;
        if (c.blackMan == BN) board.m_arPieceCount[TChessboard::PC_BN] = 1;
        board.m_nPliesLeft = static_cast<decltype(board.m_nPliesLeft)>(c.plies);
        std::string outcome;
        wxColour colour;
        RegisterOutcome(c.key, c.ok, board, outcome, colour);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(colour, c.colour);
    }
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
