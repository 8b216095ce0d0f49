// Runs every test of this executable in a fresh temporary working directory, because the
// ini, log and file functions work relative to the current directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TTempWorkDir : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarnwick-util-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_dir);
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_previous);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

private:
    std::filesystem::path m_dir, m_previous;
};

const auto* const s_env = ::testing::AddGlobalTestEnvironment(new TTempWorkDir);

}  // namespace
