#include "chess/gui/desktop_open.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "chess/control/result_texts.h"
#include "chess/problems/problem_services.h"
#include "chess/util/desktop_opener.h"
#include "chess/util/gui_service.h"
#include "chess/util/ini_file.h"
#include "chess/util/string_utils.h"

namespace {

void ShowInStatusBar(const std::wstring& text)
{
    UpdateProgressInfo(text.c_str());
}

}  // namespace

bool OpenInDesktop(const std::string& target)
{
    const std::wstring shown = string2wstring(target);
    // The opener's end is reported from the thread that waits for it; the text is made and
    // shown on the GUI thread.
    const auto onEnd = [shown](int status) {
        if (status == 0 || g_bClosingApp) return;
        PostToGuiThread([shown, status] {
            if (!g_bClosingApp) ShowInStatusBar(OpenerFailedText(shown, status));
        });
    };
    int error = 0;
    if (!LaunchDesktopOpener(target, false, &error, onEnd)) {
        ShowInStatusBar(OpenerCannotStartText(shown, error));
        return false;
    }
    ShowInStatusBar(LangText(L"Otwieranie w domyślnym programie pulpitu: ",
                             L"Opening in the desktop's default program: ",
                             L"Відкриття у типовій програмі робочого столу: ") +
                    shown);
    return true;
}

bool OpenFileInDesktop(const std::string& path, const std::string& target)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        const std::string whole =
            path.empty() || path[0] == '/' ? path : CurrentDirectoryPath() + path;
        ShowInStatusBar(LangText(L"Nie można otworzyć (nie ma takiego pliku): ",
                                 L"Cannot open (no such file): ",
                                 L"Неможливо відкрити (такого файлу немає): ") +
                        string2wstring(whole));
        return false;
    }
    return OpenInDesktop(target);
}

std::string CurrentDirectoryPath()
{
    std::string directory;
    if (const wchar_t* current = g_wszCurrentDir.load()) {
        directory = wstring2string(current);
    } else {
        std::error_code error;
        directory = std::filesystem::current_path(error).string();
    }
    if (directory.empty() || directory.back() != '/') directory += '/';
    return directory;
}

std::string FileAddressOf(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string address = "file://";
    for (const unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("-._~/", c) != nullptr) {
            address += static_cast<char>(c);
        } else {
            address += '%';
            address += kHex[c >> 4];
            address += kHex[c & 15];
        }
    }
    return address;
}

std::string LocalPathOfFileAddress(const std::string& address)
{
    static const std::string kScheme = "file://";
    if (address.compare(0, kScheme.size(), kScheme) != 0) return "";
    const auto hex = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    std::string path;
    for (std::size_t k = kScheme.size(); k < address.size(); ++k) {
        if (address[k] == '%' && k + 2 < address.size() && hex(address[k + 1]) >= 0 &&
            hex(address[k + 2]) >= 0) {
            path += static_cast<char>(hex(address[k + 1]) * 16 + hex(address[k + 2]));
            k += 2;
        } else {
            path += address[k];
        }
    }
    return path;
}
