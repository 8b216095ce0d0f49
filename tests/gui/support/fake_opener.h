#pragma once
// A fake desktop opener for the window tests: a script named xdg-open in a folder of its own,
// put first on PATH, that records its arguments in a file and ends with a chosen exit status
// (or, holding, stays until it is released, as a viewer that xdg-open waits for does); or, with
// no script, a PATH on which there is no opener at all. The PATH is restored, and a holding
// opener released, when the object goes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/pump.h"

class TFakeOpener {
public:
    enum EKind { kRecords, kNone, kHolds };
    // The opener's folder and its record are made below `directory`.
    TFakeOpener(const std::string& directory, EKind kind, int exitStatus = 0)
        : m_sPath(std::getenv("PATH") ? std::getenv("PATH") : ""),
          m_sRecord(directory + "/opener_argument.txt"),
          m_sRelease(directory + "/opener_release"),
          m_bHolds(kind == kHolds)
    {
        const std::string bin = directory + (kind == kNone    ? "/no_opener"
                                             : kind == kHolds ? "/holding_opener"
                                                              : "/opener_" + std::to_string(exitStatus));
        std::filesystem::create_directories(bin);
        std::filesystem::remove(m_sRelease);
        if (kind != kNone) {
            std::ofstream(bin + "/xdg-open")
                << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << m_sRecord << ".tmp\"\nmv \""
                << m_sRecord << ".tmp\" \"" << m_sRecord << "\"\n"
                << (kind == kHolds ? "while [ ! -e \"" + m_sRelease + "\" ]; do sleep 0.05; done\n" : "")
                << "exit " << exitStatus << "\n";
            std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
        }
        setenv("PATH", (kind == kNone ? bin : bin + ":" + m_sPath).c_str(), 1);
    }
    ~TFakeOpener()
    {
        if (m_bHolds) Release();
        setenv("PATH", m_sPath.c_str(), 1);
    }
    TFakeOpener(const TFakeOpener&) = delete;
    TFakeOpener& operator=(const TFakeOpener&) = delete;

    // The arguments of the opener's next run, one a line (waits for it a few seconds);
    // "(nothing)" when it did not run.
    std::string Opened() const
    {
        if (!PumpUntil([this] { return std::filesystem::exists(m_sRecord); },
                       std::chrono::seconds(5)))
            return "(nothing)";
        std::ifstream in(m_sRecord);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        std::filesystem::remove(m_sRecord);
        return text;
    }
    // Whether the opener has run since its last record was read.
    bool HasRun() const { return std::filesystem::exists(m_sRecord); }
    // Lets a holding opener end.
    void Release() const { std::ofstream{m_sRelease}; }

private:
    const std::string m_sPath;
    const std::string m_sRecord;
    const std::string m_sRelease;
    const bool m_bHolds;
};
