// What the window tells the user, against the real window: a pasted position that the board
// refuses is refused with the board's reason, whichever form it was pasted in.

#include <gtest/gtest.h>
#include <wx/generic/msgdlgg.h>
#include <wx/statusbr.h>
#include <wx/wx.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/gui/app.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/clipboard_commands.h"
#include "chess/gui/frame.h"
#include "chess/gui/heuristics_dialog.h"
#include "chess/gui/menu_commands.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/problems/solve.h"
#include "chess/util/cpu_count.h"
#include "chess/util/gui_service.h"
#include "chess/util/string_utils.h"
#include "support/app_helpers.h"
#include "support/dialog_answerer.h"
#include "support/pump.h"
#include "support/shown_position.h"

extern std::string g_strAppTestDir;

namespace {

using namespace std::chrono_literals;

// Three black bishops beside eight black pawns, White to move: no game reaches it.
constexpr const char* kThreeBishops = "1nbqkbnr/bppppppp/p7/8/8/8/8/4K3";
constexpr const char* kPromotedReason = "More promoted pieces of one colour than pawns missing.";

void Serve(std::chrono::milliseconds time) { PumpUntil([] { return false; }, time); }

void PasteText(const std::string& text)
{
    CopyTextToClipboard(text);
    std::string now;
    ASSERT_TRUE(PumpUntil([&] { return GetTextFromClipboard(now) && now == text; }));
    PostCommand(ID_PASTE);
    Serve(150ms);
}

std::string ShownPlacement() { return g_pCurrentChessboard.load()->GetFENCode(true); }

TEST(Messages, StartsInAnEmptyDirectory)
{
    ASSERT_TRUE(PumpUntil([] { return g_bAppInitialized && GetCurrentProblem() != nullptr; }, 20s));
    g_nAnimationStepMs = 50;
}

// A position the board refuses, pasted as a FEN code, as a placement without slashes, as a
// problem of a problem file and as a problem database's text: each time the box gives the
// board's reason, and the problem keeps its position.
TEST(Messages, APastedPositionIsRefusedWithTheBoardsReason)
{
    ShowPosition("7k/6n1/7K/8/8/2R5/8/3B4 w - - 0 1", 2);
    g_bForceLock = true;
    std::string withoutSlashes;
    for (char c : std::string(kThreeBishops))
        if (c != '/') withoutSlashes += c;
    for (const std::string& text : {std::string(kThreeBishops) + " w - - 0 1", withoutSlashes,
                                    "5 #1\n{\n\tFEN: " + std::string(kThreeBishops) + "\n\tAnswer: Ke1-d1\n}",
                                    "123456\nJan Kowalski\n#2\nFEN: " + std::string(kThreeBishops) + "\n"}) {
        SCOPED_TRACE(text);
        TDialogAnswerer answerer({{"*", wxID_OK}});
        PasteText(text);
        ASSERT_TRUE(PumpUntil([&answerer] { return answerer.m_nAnswered == 1; }));
        EXPECT_EQ(answerer.m_vecMessages[0], wxString("Operation failed:\n") + kPromotedReason);
        EXPECT_EQ(ShownPlacement(), "7k/6n1/7K/8/8/2R5/8/3B4");
    }
}

}  // namespace
