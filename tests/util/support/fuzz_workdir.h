#pragma once
// What the libFuzzer targets share: a fresh temporary working directory, entered once per
// process (the problem, store, register, option and log files are relative to it), and the
// input written to a file there. The directory is made in memory (/dev/shm) where the machine
// has it, so that the files a target writes and reads for every input cost no disk work. The corpus lives elsewhere (the smoke run copies it to a
// temporary directory), so nothing a run writes lands in the source tree.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_support {

inline void EnterWorkDir()
{
    static const bool entered = [] {
        std::error_code probe;
        const std::filesystem::path memory = "/dev/shm";
        const std::filesystem::path parent =
            std::filesystem::is_directory(memory, probe) && access(memory.c_str(), W_OK) == 0
                ? memory
                : std::filesystem::temp_directory_path();
        std::string pattern = (parent / "tarnwick-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        static const std::filesystem::path dir = pattern;
        std::filesystem::current_path(dir);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
        return true;
    }();
    (void)entered;
}

inline void WriteInputFile(const std::filesystem::path& name, const uint8_t* data, size_t size)
{
    if (name.has_parent_path()) std::filesystem::create_directories(name.parent_path());
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}

}  // namespace fuzz_support
