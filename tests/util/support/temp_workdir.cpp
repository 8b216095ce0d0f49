// Runs the tests of this executable in a temporary working directory, because the ini, log
// and file functions work relative to the current directory. The directory is made once per
// process (the current directory is taken once) and emptied before every test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class TTempWorkDir : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramStart(const ::testing::UnitTest&) override
    {
        std::string pattern = (fs::temp_directory_path() / "tarnwick-util-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        m_dir = pattern;
        m_previous = fs::current_path();
        fs::current_path(m_dir);
    }
    void OnTestStart(const ::testing::TestInfo&) override
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(m_dir))
            fs::remove_all(entry.path());
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override
    {
        fs::current_path(m_previous);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

private:
    fs::path m_dir, m_previous;
};

// The listener list owns the listener.
const bool s_bInstalled =
    (::testing::UnitTest::GetInstance()->listeners().Append(new TTempWorkDir), true);

}  // namespace
