#pragma once
// A fixture that runs each test in a fresh working directory of its own (the moves logs and
// "PoorSWM.log" are written to the working directory), and the lines of such a file.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

class TOwnDirectoryTest : public ::testing::Test {
protected:
    // `prefix` names the directory (the process id follows it).
    explicit TOwnDirectoryTest(std::string prefix) : m_prefix(std::move(prefix)) {}

    void SetUp() override
    {
        namespace fs = std::filesystem;
        m_previous = fs::current_path();
        m_dir = fs::temp_directory_path() / (m_prefix + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_dir);
    }

    static std::vector<std::string> Lines(const std::filesystem::path& file)
    {
        std::vector<std::string> lines;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::filesystem::path m_previous, m_dir;

private:
    std::string m_prefix;
};

}  // namespace test_support
