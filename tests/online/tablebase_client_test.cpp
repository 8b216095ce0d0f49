#include <gtest/gtest.h>

#include "chess/online/lichess_client.h"
#include "chess/online/online_settings.h"

namespace {

// The one tablebase client exists from start-up, bound to the configured host.
TEST(TablebaseClient, ConstructedWithTheHostSetting)
{
    EXPECT_EQ(TChessboard::s_liChess.GetHost(), TABLEBASE_HOST);
    HTTPConnect other("example.invalid");
    EXPECT_EQ(other.GetHost(), "example.invalid");
}

}  // namespace
