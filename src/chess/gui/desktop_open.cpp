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
    // An opener that starts says nothing: the status bar keeps what it held (the last solve's
    // result line, say). Only an opener that cannot be started is reported, since nothing else
    // would ever show: without xdg-open a help command or a look-up does nothing at all.
    // The opener's exit status is not examined. Under a desktop that xdg-open does not know (a
    // bare window manager) it runs the browser itself and waits for it; a browser that ends
    // badly, perhaps hours after the page opened, makes it try the next browsers and then give
    // up with the same status (3) as when nothing could be opened at all, so a report of that
    // status could be false. Its end is still collected aside (no finished child is left).
    int error = 0;
    if (LaunchDesktopOpener(target, false, &error)) return true;
    ShowInStatusBar(OpenerCannotStartText(string2wstring(target), error));
    return false;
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
