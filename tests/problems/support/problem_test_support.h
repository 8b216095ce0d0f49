#pragma once
// A fresh temporary working directory for each test, and small file helpers.

#include <gtest/gtest.h>

#include <string>

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string m_strOldDir;
    std::string m_strDir;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& content);
bool FileExistsAt(const std::string& path);
