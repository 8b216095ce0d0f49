/*
 * Gives each test a directory of its own through mkdtemp and chdir, then returns to the old one
 * and deletes it, so files a test writes under relative paths go with it.
 */
#include "problems/support/problem_test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

void TempDirTest::SetUp()
{
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    m_strOldDir = buf;
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarnwick-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    m_strDir = tmpl;
    ASSERT_EQ(chdir(m_strDir.c_str()), 0);
}

void TempDirTest::TearDown()
{
    // Empty if SetUp stopped at getcwd; googletest still calls TearDown after a failed SetUp.
    if (!m_strOldDir.empty()) {
        EXPECT_EQ(chdir(m_strOldDir.c_str()), 0);
    }
    std::error_code ec;
    // Owner rights come back first, since a directory left read-only by a test could not be
    // emptied.
    std::filesystem::permissions(m_strDir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_strDir, ec);
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFileBytes(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

bool FileExistsAt(const std::string& path) { return std::filesystem::exists(path); }
