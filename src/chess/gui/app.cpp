#include "chess/gui/app.h"

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/wx.h>

#include "chess/gui/frame.h"
#include "chess/gui/service_wx.h"
#include "chess/util/files.h"
#include "chess/util/gui_service.h"
#include "chess/util/locale_setup.h"
#include "chess/util/program_log.h"
#include "chess/util/string_utils.h"

std::atomic<MyApp*> g_pMyApp{nullptr};
std::deque<std::wstring> g_vecPendingMsgs;

void ReportInitializationErrors()
{
    std::wstring text = L"Error(s) in initialization:\n";
    while (!g_vecPendingMsgs.empty()) {
        text += L"\t" + g_vecPendingMsgs.front() + L"\n";
        g_vecPendingMsgs.pop_front();
    }
    WriteLog("%s", wstring2string(text).c_str());
    // The toolkit's window log shows it in a box once the event loop runs.
    wxLogError("%s", wxString(text));
}

MyApp::MyApp()
{
    m_strLocale = SelectUtf8Locale();
    g_pMyApp = this;
    try {
        m_sResourcesDir = GetResourcesDirectory();
    } catch (...) {
        // Without a readable working directory the images come from the program itself.
    }
}

bool MyApp::OnInit()
{
    if (!wxApp::OnInit()) return false;
    // The toolkit sets the locale of the environment while it starts: the UTF-8 one is chosen
    // again, and without any the program refuses to start rather than lose non-ASCII texts.
    m_strLocale = SelectUtf8Locale();
    if (m_strLocale.empty()) {
        wxMessageBox("Tarnwick needs a UTF-8 locale (en_US.UTF-8 or C.UTF-8), and this machine has "
                     "none.\nTexts outside ASCII could not be read or saved.",
                     "An error occurred", wxOK | wxICON_EXCLAMATION);
        return false;
    }
    wxImage::AddHandler(new wxPNGHandler);
    InstallGuiService();
    // The pictures come first: the canvas draws nothing without them. A failure is logged
    // and the program goes on with what did load.
    if (!LoadImages()) ReportInitializationErrors();
    auto* frame = new MyFrame("Tarnwick");
    frame->Show(true);
    return true;
}

int MyApp::OnExit()
{
    UninstallGuiService();
    DeleteBitmaps();
    return 0;
}

bool MyApp::OnExceptionInMainLoop()
{
    // A failure that no command caught: its text is shown as the commands show the failures
    // they catch, a message thrown as a narrow or a wide text included (file and format errors
    // are thrown so, and a refused position or move gives its reason); a failure without a
    // text is an unknown error. The box comes once the event that failed has been left (it may
    // have been a paint), and the program goes on.
    std::wstring text;
    try {
        throw;
    } catch (const std::wstring& message) {
        text = message;
    } catch (const std::string& message) {
        text = string2wstring(message);
    } catch (const wchar_t* message) {
        if (message) text = message;
    } catch (const char* message) {
        if (message) text = string2wstring(message);
    } catch (const std::exception& e) {
        text = string2wstring(e.what());
    } catch (...) {
    }
    if (text.empty()) text = L"Unknown error";
    CallAfter([text] {
        try {
            MessageBoxWxW(hMainWindow, text.c_str(), L"An error occurred", MB_ICONEXCLAMATION);
        } catch (...) {
            // No window to show it in any more: the toolkit's log shows it.
            wxLogError("%s", wxString(text));
        }
    });
    return true;
}
