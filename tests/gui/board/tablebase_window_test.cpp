// The online tablebase asked from the window, against the local HTTPS server: a pasted
// position, the position after a move made on the board and the position left by position
// setting are each asked once, and their answers appear in the position details when they
// arrive; a look-up that failed is asked again once another problem was shown; a problem shown
// again is answered from its cache file.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "board/board_app_support.h"
#include "chess/control/engine_jobs.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/clipboard_commands.h"
#include "chess/gui/variant_commands.h"
#include "chess/online/lichess_client.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"
#include "online/support/local_https_server.h"
#include "support/dialog_answerer.h"
#include "support/offline_tablebase.h"

namespace {

using namespace board_test;

// Five men, White to move: Ka1, Qb1, Pb2 against Kd5, Rf1, and its tablebase key (the FEN
// code with full-move number 64, blanks written as '_').
const char* const kPasted = "8/8/8/3k4/8/8/1P6/KQ3r2 w - - 0 1";
const char* const kPastedKey = "8/8/8/3k4/8/8/1P6/KQ3r2_w_-_-_0_64";
// The service's answers as it writes them: White's two moves, then Black's one.
const char* const kWhiteAnswer =
    R"({"dtz":7,"dtm":7,"category":"win","moves":[{"uci":"b1d3","san":"Qd3+","dtz":-6,"dtm":-6,"category":"loss"},)"
    R"({"uci":"b2b4","san":"b4","dtz":0,"dtm":null,"category":"draw"}]})";
const char* const kBlackAnswer =
    R"({"dtz":-5,"dtm":-5,"category":"loss","moves":[{"uci":"d5c6","san":"Kc6","dtz":4,"dtm":4,"category":"win"}]})";

// The moves the position details list, in their order on the panel.
std::vector<std::string> DetailRows()
{
    std::vector<std::pair<int, std::string>> rows;
    for (const auto& [rect, move] : g_mapPosDetailsByGlobalReg) rows.emplace_back(rect.top, move.m_strDescription);
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> moves;
    for (const auto& row : rows) moves.push_back(row.second);
    return moves;
}

// Serves the window, without repainting it, until the details list the moves.
bool DetailsShow(const std::vector<std::string>& moves)
{
    return PumpUntil([&] { return DetailRows() == moves; }, std::chrono::seconds(10));
}

// The window's service layer, with the actions posted to the GUI thread counted, and the
// canvas refreshes those actions make.
const TGuiServiceBackend* s_pWindowBackend = nullptr;
std::atomic<int> s_nActionsPosted{0};
int s_nActionRefreshes = 0;  // GUI thread
bool s_bInAction = false;    // GUI thread
bool CountingPostAction(std::function<void()> action)
{
    ++s_nActionsPosted;
    return s_pWindowBackend->PostAction([action = std::move(action)] {
        s_bInAction = true;
        action();
        s_bInAction = false;
    });
}
void CountingRefreshCanvas(bool erase)
{
    if (s_bInAction) ++s_nActionRefreshes;
    s_pWindowBackend->RefreshCanvas(erase);
}

// The client points at the local server, with an empty map, cache files kept in the working
// directory and the position details shown.
class TablebaseWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(g_strBoardTestDir + "/SavedTmpSyzygyData");
        TChessboard::s_liChess.Connect(Server().Host().c_str());
        TChessboard::CLiChess::ClearLichessCache();
        g_nOptionLichessLevels = 1;
        g_bPositionDetails = true;
        m_bShowMainVariant = g_bOptionShowMainVariant;
    }
    void TearDown() override
    {
        PumpUntil([] { return g_bLiChessCallPending.load() == 0; }, std::chrono::seconds(5));
        TChessboard::s_liChess.Connect(test_support::OFFLINE_TABLEBASE_HOST);
        TChessboard::CLiChess::ClearLichessCache();
        g_bPositionDetails = false;
        g_bForceLock = true;
        g_bOptionShowMainVariant = m_bShowMainVariant;
    }
    static const TLocalHttpsServer& Server() { return TLocalHttpsServer::Get(); }
    // Opens a file of one problem, the position after the rook went to f2, whose main variant
    // is Qb1-d3 Kd5-c6, with the option that plays it on showing the problem off, and waits
    // until its look-ups are done.
    static void OpenAProblemWithAMainVariant()
    {
        const std::string file = g_strBoardTestDir + "/variant.cp";
        std::ofstream(file) << "UTF-8\n\n1 #3\n//!VARIANTS\n//!{Main variant} Qb1-d3 Kd5-c6\n//!ENDVARIANTS\n"
                               "{\n\tFEN: 8/8/8/3k4/8/8/1P3r2/KQ6\n}\n";
        g_bOptionShowMainVariant = false;
        {
            TDialogAnswerer answerer({{"*", wxID_NO}});
            OpenProblems(string2wstring(file).c_str(), false);
            Serve();
        }
        PumpUntil([] { return g_bLiChessCallPending.load() == 0; }, std::chrono::seconds(5));
    }
    // Waits until the server has served `count` look-ups in all, then a little longer, so
    // that one more look-up would be seen.
    static int RequestsAfterWaitingFor(int count)
    {
        PumpUntil([count] { return Server().RequestCount() >= count; }, std::chrono::seconds(10));
        Serve(300);
        return Server().RequestCount();
    }

    bool m_bShowMainVariant = false;
};

TEST_F(TablebaseWindow, PastedMovedAndSetUpPositionsAreEachAskedOnce)
{
    // Position setting moves the rook to f2; then Qb1-d3+ is made.
    Server().SetAnswer(kPastedKey, kWhiteAnswer);
    Server().SetAnswer("8/8/8/3k4/8/8/1P3r2/KQ6_w_-_-_0_64", kWhiteAnswer);
    Server().SetAnswer("8/8/8/3k4/8/3Q4/1P3r2/K7_b_-_-_0_64", kBlackAnswer);
    ShowPosition("4k3/8/8/8/8/8/8/4K3 w - - 0 1", 3);  // two men: no look-up
    Serve();

    // The paste leaves position setting on; the details show once it is left.
    const int before = Server().RequestCount();
    PasteText(kPasted);
    ASSERT_EQ(ShownPlacement(), "8/8/8/3k4/8/8/1P6/KQ3r2");
    EXPECT_EQ(RequestsAfterWaitingFor(before + 1), before + 1);
    ASSERT_FALSE(IsLocked());
    const auto pasted = TChessboard::CLiChess::TryGetLichessPosDetails(g_pCurrentChessboard.load());
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->moveCount, 2);

    // Position setting: the rook goes to f2, and leaving it asks about the new position.
    Drag({SquarePoint("f1"), SquarePoint("f2")});
    ASSERT_EQ(ShownPlacement(), "8/8/8/3k4/8/8/1P3r2/KQ6");
    EXPECT_EQ(Server().RequestCount(), before + 1);
    Click(410, 450);  // the hand
    ASSERT_TRUE(IsLocked());
    EXPECT_TRUE(DetailsShow({"Qb1-d3", "b2-b4"})) << ::testing::PrintToString(DetailRows());
    EXPECT_EQ(RequestsAfterWaitingFor(before + 2), before + 2);

    // A move made on the board.
    Drag({SquarePoint("b1"), SquarePoint("c2"), SquarePoint("d3")});
    ASSERT_EQ(ShownPlacement(), "8/8/8/3k4/8/3Q4/1P3r2/K7");
    EXPECT_TRUE(DetailsShow({"Kd5-c6"})) << ::testing::PrintToString(DetailRows());
    EXPECT_EQ(RequestsAfterWaitingFor(before + 3), before + 3);
    MoveBackAll(true, true);
}

// The failed look-up's placeholder goes when another problem is shown: back on the problem,
// the position is asked again and answered; the answer went to the problem's cache file, which
// answers the next time without the server.
TEST_F(TablebaseWindow, AFailedLookUpIsAskedAgainAfterAnotherProblemAndTheCacheFileAnswersLater)
{
    // Not the position of the test before, whose answer the problem's cache file holds.
    const std::string key = "8/8/8/4k3/8/8/1P6/KQ3r2_w_-_-_0_64";
    Server().SetAnswer(key, "");
    const std::string file = g_strBoardTestDir + "/two.cp";
    std::ofstream(file) << "UTF-8\n\n1 #3\n{\n\tFEN: 8/8/8/4k3/8/8/1P6/KQ3r2\n}\n\n"
                           "2 #2\n{\n\tFEN: 4k3/8/8/8/8/8/8/4K3\n}\n";
    int requests = Server().RequestCount();
    {
        TDialogAnswerer answerer({{"*", wxID_NO}});
        OpenProblems(string2wstring(file).c_str(), false);
        Serve();
    }
    ASSERT_EQ(GetCurrentProblem()->m_nId, 1);
    EXPECT_EQ(RequestsAfterWaitingFor(requests + 1), requests + 1);
    const auto failed = TChessboard::CLiChess::TryGetLichessPosDetails(g_pCurrentChessboard.load());
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->moveCount, -1);
    EXPECT_TRUE(DetailRows().empty());

    Server().SetAnswer(key, kWhiteAnswer);
    NavigateBetweenProblems(1, false, true, true);
    NavigateBetweenProblems(-1, false, true, true);
    ASSERT_EQ(GetCurrentProblem()->m_nId, 1);
    g_bPositionDetails = true;  // navigation switches the details off
    EXPECT_EQ(RequestsAfterWaitingFor(requests + 2), requests + 2);
    EXPECT_TRUE(DetailsShow({"Qb1-d3", "b2-b4"})) << ::testing::PrintToString(DetailRows());

    Server().SetAnswer(key, "");
    NavigateBetweenProblems(1, false, true, true);
    NavigateBetweenProblems(-1, false, true, true);
    g_bPositionDetails = true;
    InvalidateMainWindow(true);
    EXPECT_TRUE(DetailsShow({"Qb1-d3", "b2-b4"})) << ::testing::PrintToString(DetailRows());
    EXPECT_EQ(RequestsAfterWaitingFor(requests + 2), requests + 2);
}

// The positions a variant passes through while it is shown are not asked about.
TEST_F(TablebaseWindow, AVariantShownAsksAboutNoneOfItsPositions)
{
    OpenAProblemWithAMainVariant();
    const int requests = RequestsAfterWaitingFor(0);
    ShowMainVariant(true, true, true);
    ASSERT_EQ(g_mapMovedBack[GetCurrentProblem()->m_nId].size(), 2u);
    EXPECT_EQ(RequestsAfterWaitingFor(requests), requests);
}

// A variant shown to its end leaves a position nobody asked about; copying the variants takes
// the moves back and makes them again, and the position they reach is asked then.
TEST_F(TablebaseWindow, MovesMadeAgainAfterCopyingTheVariantsAskAboutThePositionReached)
{
    OpenAProblemWithAMainVariant();
    ShowMainVariant(true, false, true);
    const TChessboard* end = g_pCurrentChessboard.load();
    ASSERT_EQ(ShownPlacement(), "8/8/2k5/8/8/3Q4/1P3r2/K7");
    EXPECT_EQ(TChessboard::CLiChess::TryGetLichessPosDetails(end), nullptr);
    Server().SetAnswer(TablebaseKey(*end),
                       R"({"dtm":5,"category":"win","moves":[{"uci":"d3d5","san":"Qd5+","dtz":-4,"dtm":-4,"category":"loss"}]})");

    CopyVariantsToClipboard(false);
    ASSERT_EQ(ShownPlacement(), "8/8/2k5/8/8/3Q4/1P3r2/K7");
    EXPECT_TRUE(DetailsShow({"Qd3-d5"})) << ::testing::PrintToString(DetailRows());
    MoveBackAll(true, true);
}

// After a black pawn's double step the details list White's en-passant capture as a capture
// ("e5:d6", the square it goes to is empty), from the service's answer and as the capture the
// board allows; b5xc6, which would leave White's king to the rook on its rank, is not listed.
TEST_F(TablebaseWindow, EnPassantCapturesAreWrittenAsCapturesAndOnlyWhenLegal)
{
    const struct {
        const char* fen;
        int moves;             // long enough that White's pawn can still promote and mate
        const char* white[2];  // White's move before the double step
        const char* black[2];
        const char* answered;
        const char* listed;    // a row the details must have, or null
        const char* unlisted;  // the start of rows they must not have
    } cases[] = {
        {"4k3/3p4/8/8/4P3/8/8/4K3 w - - 0 1", 3, {"e4", "e5"}, {"d7", "d5"}, "4k3/8/8/3pP3/8/8/8/4K3_w_-_-_0_64",
         "e5:d6", "e5-d6"},
        {"8/2p4k/8/1P5r/K7/8/8/8 w - - 0 1", 10, {"a4", "a5"}, {"c7", "c5"}, "8/7k/8/KPp4r/8/8/8/8_w_-_-_0_64", nullptr,
         "b5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        Server().SetAnswer(c.answered,
                           std::string(R"({"dtz":0,"dtm":null,"category":"draw","moves":[)") +
                               (c.listed ? R"({"uci":"e5d6","san":"exd6","dtz":0,"dtm":null,"category":"draw"},)" : "") +
                               R"({"uci":"a5a6","san":"Ka6","dtz":0,"dtm":null,"category":"draw"}]})");
        ShowPosition(c.fen, c.moves);
        Serve();
        Drag({SquarePoint(c.white[0]), SquarePoint(c.white[1])});
        Drag({SquarePoint(c.black[0]), SquarePoint(c.black[1])});
        ASSERT_EQ(TablebaseKey(*g_pCurrentChessboard.load()), c.answered);
        EXPECT_TRUE(PumpUntil([] { return !DetailRows().empty(); }, std::chrono::seconds(10)));
        const std::vector<std::string> rows = DetailRows();
        if (c.listed) EXPECT_TRUE(std::count(rows.begin(), rows.end(), c.listed)) << ::testing::PrintToString(rows);
        for (const std::string& row : rows) EXPECT_NE(row.rfind(c.unlisted, 0), 0u) << ::testing::PrintToString(rows);
        MoveBackAll(true, true);
    }
}

// An answer for the displayed position repaints the window, from the GUI thread; one for
// another position, or one that brought nothing new, does not.
TEST_F(TablebaseWindow, AnAnswerForTheShownPositionRepaintsTheWindow)
{
    ShowPosition(kPasted, 3);
    Serve();
    PumpUntil([] { return g_bLiChessCallPending.load() == 0; }, std::chrono::seconds(5));
    Serve();
    s_pWindowBackend = GetGuiServiceBackend();
    TGuiServiceBackend counting = *s_pWindowBackend;
    counting.PostAction = CountingPostAction;
    counting.RefreshCanvas = CountingRefreshCanvas;
    InstallGuiServiceBackend(&counting);
    const std::string shown = kPastedKey, other = "8/8/8/5k2/8/8/1P6/KQ3r2_w_-_-_0_64";
    struct TCase {
        std::string key;
        char result;
        bool repaints;
    };
    for (const TCase& c : {TCase{other, 1, false}, TCase{shown, 2, false}, TCase{shown, 0, false},
                           TCase{shown, 1, true}}) {
        SCOPED_TRACE(c.key + " " + std::to_string(c.result));
        s_nActionsPosted = 0;
        s_nActionRefreshes = 0;
        std::thread([&c] { LiChessCallDone(c.key.c_str(), c.result); }).join();
        PumpUntil([] { return s_nActionRefreshes > 0; }, std::chrono::milliseconds(300));
        EXPECT_EQ(s_nActionsPosted.load(), c.result == 1 ? 1 : 0);
        EXPECT_EQ(s_nActionRefreshes, c.repaints ? 1 : 0);
    }
    InstallGuiServiceBackend(s_pWindowBackend);
}

}  // namespace
