/*
 * Runs the GUI service against a real wxWidgets frame and panel, with the test thread acting as
 * the GUI thread. Every test gets a new pair of windows, registered with the service before its
 * body runs and taken out again afterwards. Calls come from the test thread or from workers, and
 * PumpUntil gives the event loop time until the awaited effect shows.
 */
#include "chess/gui/service_wx.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <future>
#include <map>

#include "chess/util/gui_service.h"
#include "support/dialog_answerer.h"
#include "support/pump.h"

namespace {

class GuiServiceWx : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "Tarnwick", wxDefaultPosition, wxSize(400, 300));
        m_pFrame->CreateStatusBar();
        m_pCanvas = new wxPanel(m_pFrame);
        // The paint DC is created although nothing is drawn: a paint handler without one can leave
        // the area invalid, and paint events would then repeat.
        m_pCanvas->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(m_pCanvas);
            ++m_nPaints;
        });
        m_pFrame->Show();
        SetGuiServiceWindows(m_pFrame, m_pCanvas);
        // The condition is never true, so this pumps for the whole 200 ms and the paints caused by
        // showing the frame come before the test body.
        PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    }
    void TearDown() override
    {
        // The service lets go of the windows before they die. Destroy() only schedules the frame's
        // deletion, which the pump below carries out while the fixture used by the paint handler
        // still exists.
        SetGuiServiceWindows(nullptr, nullptr);
        m_pFrame->Destroy();
        PumpUntil([] { return false; }, std::chrono::milliseconds(50));
    }
    wxFrame* m_pFrame = nullptr;
    wxPanel* m_pCanvas = nullptr;
    int m_nPaints = 0;
};

TEST_F(GuiServiceWx, WorkerSetsTitleStatusAndRefreshesTheCanvas)
{
    m_nPaints = 0;
    // join() blocks the GUI thread, so the four calls must return without waiting for it; their
    // effects are awaited by pumping afterwards.
    std::thread([] {
        SetTitleFromAnyThread(L"Tarnwick - zadania ąę.cp");
        UpdateProgressInfo(L"Rozwiązuję");
        AppendToProgressInfo(L" - Розв'язую");
        InvalidateMainWindow(false);
    }).join();
    EXPECT_TRUE(PumpUntil([&] {
        return m_pFrame->GetStatusBar()->GetStatusText(0) == L"Rozwiązuję - Розв'язую" &&
               m_nPaints > 0;
    }));
    EXPECT_EQ(m_pFrame->GetTitle(), L"Tarnwick - zadania ąę.cp");
    EXPECT_EQ(programName, L"Tarnwick - zadania ąę.cp");
    // Appended text reaches the status bar but not this stored text.
    EXPECT_EQ(prevProgressInfo, L"Rozwiązuję");
}

TEST_F(GuiServiceWx, TwoWorkersAskingAtOnceGetTheirOwnAnswersOneBoxAtATime)
{
    TDialogAnswerer answerer({{"first?", wxID_YES}, {"second?", wxID_NO}});
    auto first =
        std::async(std::launch::async, [] { return MessageBoxWxW(0, L"first?", L"Q", 35); });
    auto second =
        std::async(std::launch::async, [] { return MessageBoxWxW(0, "second?", "Q", 36); });
    // Polls with a zero timeout, because a blocking get() here would keep this thread from showing
    // the boxes the workers wait for.
    const bool answered = PumpUntil([&] {
        return first.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
               second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    // A failed ASSERT leaves the test, and the destructor of a std::async future waits for its
    // task, so a worker still waiting would hang it.
    if (!answered) UninstallGuiService();  // releases the workers so that the test ends
    ASSERT_TRUE(answered);
    EXPECT_EQ(first.get(), IDYES);
    EXPECT_EQ(second.get(), IDNO);
    EXPECT_EQ(answerer.m_nAnswered, 2);
    EXPECT_EQ(answerer.m_nMostOpenAtOnce, 1);
}

TEST_F(GuiServiceWx, BoxOnTheGuiThreadShowsTheTypesButtonsAndIcon)
{
    TDialogAnswerer answerer({{"cancel me", wxID_CANCEL}, {"only ok", wxID_OK}});
    EXPECT_EQ(MessageBoxWxW(0, L"cancel me", L"Pytanie", 35), IDCANCEL);
    EXPECT_EQ(MessageBoxWxW(0, L"only ok", L"Ostrzeżenie", 48), IDOK);
    ASSERT_EQ(answerer.m_vecStyles.size(), 2u);
    EXPECT_TRUE(answerer.m_vecStyles[0] & wxICON_QUESTION);
    EXPECT_TRUE(answerer.m_vecStyles[0] & wxCANCEL);
    EXPECT_TRUE(answerer.m_vecStyles[1] & wxICON_EXCLAMATION);
    EXPECT_FALSE(answerer.m_vecStyles[1] & (wxYES | wxCANCEL));
}

TEST_F(GuiServiceWx, ClipboardCarriesUtf8TextFromAnyThread)
{
    const std::string polish = "Zażółć gęślą jaźń";
    CopyTextToClipboard(polish);
    std::string text;
    ASSERT_TRUE(GetTextFromClipboard(text));
    EXPECT_EQ(text, polish);

    const std::string fen = "8/8/8/8/8/8/8/K6k w - - 0 1 Ґанок";
    std::thread([&] { CopyTextToClipboard(fen); }).join();
    // Until the worker's text arrives, a read may still give the Polish text, hence the comparison
    // inside the condition.
    EXPECT_TRUE(PumpUntil([&] { return GetTextFromClipboard(text) && text == fen; }));
}

}  // namespace

namespace {

TEST_F(GuiServiceWx, TemporaryCursorIsRestored)
{
    const wxCursor arrow(wxCURSOR_ARROW);
    // IsSameAs compares shared cursor data, so the frame's copy counts as the same cursor as
    // arrow.
    m_pFrame->SetCursor(arrow);
    const wxCursor saved = SetMouseCursor(wxCursor(wxCURSOR_HAND));
    EXPECT_TRUE(saved.IsSameAs(arrow));
    EXPECT_FALSE(m_pFrame->GetCursor().IsSameAs(arrow));
    EXPECT_TRUE(IsPrevCursorFilled());
    RestoreMouseCursor();
    EXPECT_TRUE(m_pFrame->GetCursor().IsSameAs(arrow));
    ClearPrevCursor();
    EXPECT_FALSE(IsPrevCursorFilled());
}

TEST_F(GuiServiceWx, TextIsShrunkToTheWidthInTheWindowFont)
{
    wxClientDC dc(m_pCanvas);
    const std::wstring text = L"Zadanie z opisem, który nie mieści się w wierszu";
    EXPECT_GT(GetTextExtent(dc, L"ab").first, GetTextExtent(dc, L"a").first);
    const std::wstring fitted = ShrinkToFit(text, dc, 120, nullptr);
    EXPECT_TRUE(fitted.ends_with(L"...")) << testing::PrintToString(fitted);
    EXPECT_LE(GetTextExtent(dc, fitted).first, 120);
    // Without its three dots the result must be an unchanged beginning of the text.
    EXPECT_TRUE(text.starts_with(fitted.substr(0, fitted.size() - 3)));
    EXPECT_EQ(ShrinkToFit(L"krótki", dc, 500, nullptr), L"krótki");
}

}  // namespace
