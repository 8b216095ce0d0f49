#include <gtest/gtest.h>

#include <thread>

#include "chess/online/http_connect.h"
#include "chess/online/startup_message.h"
#include "chess/util/gui_service.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"
#include "online/support/local_https_server.h"
#include "util/support/message_box_backend.h"

namespace {

std::vector<std::pair<std::wstring, std::wstring>> s_vecShown;
int RecordBox(unsigned long, const std::wstring& text, const std::wstring& caption, int type)
{
    EXPECT_EQ(type, MB_OK | MB_ICONINFORMATION);
    s_vecShown.emplace_back(text, caption);
    return IDOK;
}
const TGuiServiceBackend s_recordingBackend = MessageBoxBackend(RecordBox);

class StartupMessage : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_vecShown.clear();
        InstallGuiServiceBackend(&s_recordingBackend);
        g_nGuiThreadId = std::this_thread::get_id();
    }
    void TearDown() override
    {
        InstallGuiServiceBackend(nullptr);
        g_nGuiThreadId = std::thread::id();
    }
};

// Each start shows the next message due, fetched from the server, and remembers its id.
TEST_F(StartupMessage, OneNewMessagePerStartFromTheServer)
{
    const TLocalHttpsServer& server = TLocalHttpsServer::Get();
    server.SetConfig("// 9;*;x;a comment, never shown\n"
                     "4;*;x;old\n"
                     "  6 ; 9.3 ; x ; Cześć\r\n"
                     "\n"
                     "7;any;x;seven\n");
    SetLastProcessedMsgId(5);
    HTTPConnect connection(server.Host().c_str());
    TarnwickInit(connection);
    ASSERT_EQ(s_vecShown.size(), 1u);
    EXPECT_EQ(s_vecShown[0].first, string2wstring("Cześć"));
    EXPECT_EQ(s_vecShown[0].second, L"Message received from " + string2wstring(server.Host()));
    EXPECT_EQ(GetLastProcessedMsgId(), 6u);

    TarnwickInit(connection);
    ASSERT_EQ(s_vecShown.size(), 2u);
    EXPECT_EQ(s_vecShown[1].first, L"seven");
    EXPECT_EQ(GetLastProcessedMsgId(), 7u);

    TarnwickInit(connection);
    EXPECT_EQ(s_vecShown.size(), 2u);

    // The start-up asks the host the options name.
    server.SetConfig("8;*;x;eight\n");
    g_sMessageServerHost = server.Host();
    TarnwickInit();
    ASSERT_EQ(s_vecShown.size(), 3u);
    EXPECT_EQ(s_vecShown[2].first, L"eight");
    EXPECT_EQ(GetLastProcessedMsgId(), 8u);

    // No server configured, or no answer: nothing is shown or stored.
    g_sMessageServerHost.clear();
    TarnwickInit();
    HTTPConnect down("127.0.0.1:9");
    TarnwickInit(down);
    EXPECT_EQ(s_vecShown.size(), 3u);
    EXPECT_EQ(GetLastProcessedMsgId(), 8u);
}

// Which lines are due: the id above the last one, the version rule covering 9.3.0, four fields.
TEST_F(StartupMessage, VersionRulesAndLineShapes)
{
    const struct {
        const char* line;
        unsigned long shown;
    } cases[] = {
        {"6;9.3;x;text", 6},   {"6;9.2.9;x;text", 0}, {"6;10.0;x;text", 6}, {"6;9;x;text", 0},
        {"6;9.3.0;x;text", 6}, {"6;9.4;x;text", 6},   {"6;ALL;x;text", 6},  {"6;*;x;text", 6},
        {"6;Any;x;text", 6},   {"6;9.3.0.1;x;t", 0},  {"5;*;x;text", 0},    {"x;*;x;text", 0},
        {"6;*;x;", 0},         {"6;*;text", 0},       {"6;*;x;text;more", 0}, {"6;*;x;text;", 6},
        // Ids of ten digits and more are ids; one beyond the range of the stored number is none.
        {"4294967296;*;x;t", 4294967296ul}, {"12345678901;*;x;t", 12345678901ul},
        {"123456789012345678901234;*;x;t", 0}, {"6;10000000000.0;x;t", 6},
    };
    for (const auto& c : cases) EXPECT_EQ(ProcessMsg(c.line, 5, "host"), c.shown) << c.line;
    EXPECT_TRUE(IsCurrentVersionBelowOrEqualTo(9, 3, 0));
    EXPECT_FALSE(IsCurrentVersionBelowOrEqualTo(9, 2, 9));
    EXPECT_TRUE(IsCurrentVersionBelowOrEqualTo(10, 0, 0));
}

}  // namespace
