#include "chess/online/startup_message.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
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

// A decimal number of digits only, as large as an unsigned long holds; false for any other
// text. A number beyond that range is no number either: taken at the largest value, it would
// be stored as the last message's id, and no later message could ever be shown.
bool Decimal(const std::string& text, unsigned long& value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    value = std::strtoul(text.c_str(), nullptr, 10);
    return errno != ERANGE;
}

// A part of a version rule: every number above the running version's parts compares alike,
// so one too large for an int stands at the largest int.
bool VersionPart(const std::string& text, int& part)
{
    unsigned long value = 0;
    if (!Decimal(text, value)) return false;
    part = (int)std::min<unsigned long>(value, INT_MAX);
    return true;
}

// Read as text and converted as an unsigned long, the width it is written with: the options'
// integer reader gives 32 signed bits, in which a stored id beyond them would come back cut or
// negative, and the messages after it would be shown again or never.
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

    unsigned long id = 0;
    if (!Decimal(fields[0], id)) id = 0;
    if (id <= lastId) return 0;

    std::string rule = fields[1];
    for (char& c : rule)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    if (rule != "*" && rule != "ANY" && rule != "ALL") {
        const std::vector<std::string> parts = Split(rule, '.');
        if (parts.size() != 2 && parts.size() != 3) return 0;
        int major = 0, minor = 0, patch = 0;
        if (!VersionPart(parts[0], major) || !VersionPart(parts[1], minor) ||
            (parts.size() == 3 && !VersionPart(parts[2], patch)))
            return 0;
        if (!IsCurrentVersionBelowOrEqualTo(major, minor, patch)) return 0;
    }
    const std::wstring text = string2wstring(fields[3]), caption = L"Message received from " + string2wstring(host);
    try {
        MessageBoxWxW(0, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
    } catch (const std::exception&) {
        // No window yet: the message waits until the window can show it.
        QueueStartupMessage(text, caption, MB_OK | MB_ICONINFORMATION);
    }
    return id;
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
    // Without a host the address names no server ("https:///cfg/config.cfg"): the request could
    // only fail, and a failed request shows and stores nothing, so none is made.
    if (server.GetHost().empty()) return;
    ProcessConfig(server.GetHTMLPage("cfg/config.cfg"), true, server.GetHost());
}

void TarnwickInit()
{
    HTTPConnect server(g_sMessageServerHost.c_str());
    TarnwickInit(server);
}
