#include "chess/online/startup_message.h"

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "chess/online/http_connect.h"
#include "chess/online/online_settings.h"
#include "chess/util/gui_service.h"
#include "chess/util/ini_file.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"

namespace {

constexpr int VERSION_MAJOR = 9, VERSION_MINOR = 3, VERSION_PATCH = 0;

std::atomic<bool> mtxGetSetLastProcessedMsgId{false};

struct TMsgIdLock {
    TMsgIdLock()
    {
        while (mtxGetSetLastProcessedMsgId.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
    }
    ~TMsgIdLock() { mtxGetSetLastProcessedMsgId.store(false, std::memory_order_release); }
};

// Blanks, tabs and carriage returns at both ends removed.
std::string TrimBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// A decimal number, or -1 for anything else.
long Decimal(const std::string& text)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::strtol(text.c_str(), nullptr, 10);
}

unsigned long ReadLastProcessedMsgId()
{
    wchar_t buffer[32];
    GetPrivateProfileString(L"chess", L"LastProcessedMsgId", L"0", buffer, 32, GetIniFileName().c_str());
    return std::wcstoul(buffer, nullptr, 10);
}

}  // namespace

bool IsCurrentVersionBelowOrEqualTo(int major, int minor, int patch)
{
    if (major != VERSION_MAJOR) return major > VERSION_MAJOR;
    if (minor != VERSION_MINOR) return minor > VERSION_MINOR;
    return patch >= VERSION_PATCH;
}

unsigned long GetLastProcessedMsgId()
{
    TMsgIdLock lock;
    return ReadLastProcessedMsgId();
}

void SetLastProcessedMsgId(unsigned long id)
{
    TMsgIdLock lock;
    WritePrivateProfileString(L"chess", L"LastProcessedMsgId", std::to_wstring(id), GetIniFileName());
}

unsigned long ProcessMsg(const std::string& line, unsigned long lastId, const std::string& host)
{
    // An empty last field ends the line with three fields.
    std::vector<std::string> fields = Split(line, ';');
    if (fields.size() == 5 && TrimBlanks(fields[4]).empty() && !line.empty() && line.back() == ';')
        fields.pop_back();
    if (fields.size() != 4) return 0;
    for (std::string& field : fields) field = TrimBlanks(field);
    if (fields[3].empty()) return 0;

    const long id = std::max(0L, Decimal(fields[0]));
    if ((unsigned long)id <= lastId) return 0;

    std::string rule = fields[1];
    for (char& c : rule)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    if (rule != "*" && rule != "ANY" && rule != "ALL") {
        const std::vector<std::string> parts = Split(rule, '.');
        if (parts.size() != 2 && parts.size() != 3) return 0;
        const long major = Decimal(parts[0]), minor = Decimal(parts[1]),
                   patch = parts.size() == 3 ? Decimal(parts[2]) : 0;
        if (major < 0 || minor < 0 || patch < 0) return 0;
        if (!IsCurrentVersionBelowOrEqualTo((int)major, (int)minor, (int)patch)) return 0;
    }
    const std::wstring text = string2wstring(fields[3]), caption = L"Message received from " + string2wstring(host);
    try {
        MessageBoxWxW(0, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
    } catch (const std::exception&) {
        // No window yet: the message waits until the window can show it.
        QueueStartupMessage(text, caption, MB_OK | MB_ICONINFORMATION);
    }
    return (unsigned long)id;
}

void ProcessConfig(const std::string& text, bool onlyFirst, const std::string& host)
{
    const unsigned long lastId = GetLastProcessedMsgId();
    for (const std::string& raw : Split(text, '\n')) {
        const std::string line = TrimBlanks(raw);
        if (line.empty() || line.compare(0, 2, "//") == 0) continue;
        const unsigned long id = ProcessMsg(line, lastId, host);
        if (id == 0) continue;
        SetLastProcessedMsgId(id);
        if (onlyFirst) return;
    }
}

void TarnwickInit(HTTPConnect& server)
{
    if (server.GetHost().empty()) return;
    ProcessConfig(server.GetHTMLPage("cfg/config.cfg"), true, server.GetHost());
}

void TarnwickInit()
{
    HTTPConnect server(g_sMessageServerHost.c_str());
    TarnwickInit(server);
}
