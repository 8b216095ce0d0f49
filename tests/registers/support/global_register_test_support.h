#pragma once
// Working directories and a published registry for the global-register tests.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "chess/registers/global/global_register.h"
#include "chess/registers/global/global_registers.h"
#include "chess/registers/global/position_type.h"
#include "chess/util/ini_file.h"
#include "chess/util/memory_info.h"
#include "chess/util/options.h"

namespace test_support {

// The code of a position-type text: the nibbles of its letters, times two.
inline uint64_t TypeCode(const std::string& text)
{
    uint64_t v = 0;
    for (char c : text) v = 16 * v + (uint64_t)(std::strchr(g_arGlobalRegisterPiecesChars, c) - g_arGlobalRegisterPiecesChars) + 1;
    return 2 * v;
}

// A fresh directory, entered for the scope and made the program's current directory (which
// the data files' names start from), with a registry published through g_globalRegisters and
// the register options at their defaults (quota 20% of RAM).
class TRegisterWorkDir {
public:
    explicit TRegisterWorkDir(bool withPrecalc = true)
    {
        std::random_device rd;
        m_dir = std::filesystem::temp_directory_path() /
                ("tarnwick-globreg-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_dir);
        if (withPrecalc) std::filesystem::create_directories(m_dir / "Precalc");
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_dir);
        m_sCurrentDir = m_dir.wstring() + L"/";
        m_pSavedCurrentDir = g_wszCurrentDir.exchange(m_sCurrentDir.c_str());
        m_savedRatio = g_nMaxMemRatioForPrecalculatedData;
        m_savedQuota = g_nMaxMemForPrecalculatedData;
        m_savedForceDisk = g_bGlobalRegisterForceDiskAccess;
        m_savedPacked = g_bOptionUseDataPackedForRandomAccess;
        g_nMaxMemRatioForPrecalculatedData = 20;
        g_nMaxMemForPrecalculatedData = GetRAMAvailableToApp() / 5;
        m_savedRegistry = g_globalRegisters;
        g_globalRegisters = &m_registry;
    }
    ~TRegisterWorkDir()
    {
        m_registry.clear(false, 0);
        g_globalRegisters = m_savedRegistry;
        g_nMaxMemRatioForPrecalculatedData = m_savedRatio;
        g_nMaxMemForPrecalculatedData = m_savedQuota;
        g_bGlobalRegisterForceDiskAccess = m_savedForceDisk;
        g_bOptionUseDataPackedForRandomAccess = m_savedPacked;
        g_wszCurrentDir.store(m_pSavedCurrentDir);
        std::error_code ec;
        std::filesystem::current_path(m_previous, ec);
        std::filesystem::remove_all(m_dir, ec);
    }
    TRegisterWorkDir(const TRegisterWorkDir&) = delete;
    TRegisterWorkDir& operator=(const TRegisterWorkDir&) = delete;

    static void WriteFile(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        std::ofstream out(name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    }
    static std::vector<unsigned char> ReadFile(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }
    // Installs a register of the type whose data are all zero (it knows no mate anywhere) in
    // the registry, unpinned.
    void InstallRegisterWithoutMates(const std::string& type)
    {
        auto* reg = new TGlobalRegister(TypeCode(type));
        reg->m_pData = static_cast<unsigned char*>(std::calloc(reg->GetDataSize(), 1));
        reg->m_nDataBytes = reg->GetDataSize();
        m_registry.InstallRegister(reg);
        m_registry.ReleasePin(reg);
    }

private:
    // Declared before the registry: a loader thread that the registry joins may still read it.
    std::wstring m_sCurrentDir;
    const wchar_t* m_pSavedCurrentDir = nullptr;

public:
    TGlobalRegisters m_registry;

private:
    std::filesystem::path m_dir, m_previous;
    uint8_t m_savedRatio;
    uint64_t m_savedQuota;
    bool m_savedForceDisk;
    uint8_t m_savedPacked;
    TGlobalRegisters* m_savedRegistry;
};

}  // namespace test_support
