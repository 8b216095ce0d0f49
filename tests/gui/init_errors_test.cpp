// The errors of the pictures' loading at start-up: reported once, to the toolkit's error log
// (whose window target shows them in a box), and taken from the queue.

#include <gtest/gtest.h>
#include <wx/log.h>

#include <string>
#include <vector>

#include "chess/gui/app.h"

namespace {

// Records what reaches the log, with its level.
class TRecordingLog : public wxLog {
public:
    std::vector<std::pair<wxLogLevel, wxString>> m_vecRecords;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        m_vecRecords.emplace_back(level, message);
    }
};

TEST(InitializationErrors, AreLoggedAsOneErrorAndLeaveTheQueue)
{
    TRecordingLog log;
    wxLog* previous = wxLog::SetActiveTarget(&log);
    g_vecPendingMsgs = {L"Error loading resource: /nowhere/a.bmp", L"Error loading resource: /nowhere/b.bmp"};
    ReportInitializationErrors();
    wxLog::SetActiveTarget(previous);
    ASSERT_EQ(log.m_vecRecords.size(), 1u);
    EXPECT_EQ(log.m_vecRecords[0].first, wxLOG_Error);
    EXPECT_EQ(log.m_vecRecords[0].second,
              "Error(s) in initialization:\n\tError loading resource: /nowhere/a.bmp\n\tError loading resource: "
              "/nowhere/b.bmp\n");
    EXPECT_TRUE(g_vecPendingMsgs.empty());
}

}  // namespace
