#include "chess/gui/desktop_open.h"

#include <cctype>
#include <cerrno>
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

std::wstring CannotStartText(const std::wstring& target, int error)
{
    if (error == ENOENT)
        return LangText(L"Nie można otworzyć ", L"Cannot open ", L"Неможливо відкрити ") + target +
               LangText(L": brak programu xdg-open, który otwiera pliki w programach pulpitu (pakiet xdg-utils).",
                        L": xdg-open, which opens files in the desktop's programs, is not installed (package "
                        L"xdg-utils).",
                        L": не встановлено xdg-open, що відкриває файли у програмах робочого столу (пакет "
                        L"xdg-utils).");
    return LangText(L"Nie można otworzyć ", L"Cannot open ", L"Неможливо відкрити ") + target +
           LangText(L": nie można uruchomić xdg-open (", L": xdg-open cannot be started (",
                    L": не вдається запустити xdg-open (") +
           string2wstring(std::strerror(error)) + L").";
}

}  // namespace

bool OpenInDesktop(const std::string& target)
{
    const std::wstring shown = string2wstring(target);
    // The texts are chosen here, on the GUI thread; the opener's end is reported from the
    // thread that waits for it, through the status bar's thread-aware update.
    std::wstring failed = LangText(L"xdg-open nie zdołał otworzyć ", L"xdg-open could not open ",
                                   L"xdg-open не зміг відкрити ") +
                          shown + LangText(L" (kod wyjścia ", L" (exit status ", L" (код виходу ");
    const auto onEnd = [failed = std::move(failed)](int status) {
        if (status == 0 || g_bClosingApp) return;
        ShowInStatusBar(failed + std::to_wstring(status) + L").");
    };
    int error = 0;
    if (!LaunchDesktopOpener(target, false, &error, onEnd)) {
        ShowInStatusBar(CannotStartText(shown, error));
        return false;
    }
    ShowInStatusBar(LangText(L"Otwieranie ", L"Opening ", L"Відкриття ") + shown +
                    LangText(L" w domyślnym programie pulpitu...", L" in the desktop's default program...",
                             L" у типовій програмі робочого столу..."));
    return true;
}

bool OpenFileInDesktop(const std::string& path, const std::string& target)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        const std::string whole = path.empty() || path[0] == '/' ? path : CurrentDirectoryPath() + path;
        ShowInStatusBar(LangText(L"Nie można otworzyć ", L"Cannot open ", L"Неможливо відкрити ") +
                        string2wstring(whole) +
                        LangText(L": nie ma takiego pliku.", L": there is no such file.", L": такого файлу немає."));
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
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string path;
    for (std::size_t k = kScheme.size(); k < address.size(); ++k) {
        if (address[k] == '%' && k + 2 < address.size() && hex(address[k + 1]) >= 0 && hex(address[k + 2]) >= 0) {
            path += static_cast<char>(hex(address[k + 1]) * 16 + hex(address[k + 2]));
            k += 2;
        } else {
            path += address[k];
        }
    }
    return path;
}
