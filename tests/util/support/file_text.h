#pragma once
// Small file helpers for the tests: whole-file text in and out, file modes and the umask.

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The permission bits of the file; -1 when it cannot be asked.
inline int ModeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (int)(st.st_mode & 07777) : -1;
}

// Sets the process's umask for its life.
class TScopedUmask {
public:
    explicit TScopedUmask(mode_t mask) : m_previous(umask(mask)) {}
    ~TScopedUmask() { umask(m_previous); }
    TScopedUmask(const TScopedUmask&) = delete;
    TScopedUmask& operator=(const TScopedUmask&) = delete;

private:
    mode_t m_previous;
};
