// Linked into every test program: the tablebase client is kept off the network before the
// first test runs.
#include <gtest/gtest.h>

#include "support/offline_tablebase.h"

namespace {

class TOfflineTablebase : public ::testing::Environment {
public:
    void SetUp() override { test_support::KeepTablebaseOffline(); }
};

const bool s_bInstalled = (::testing::AddGlobalTestEnvironment(new TOfflineTablebase), true);

}  // namespace
