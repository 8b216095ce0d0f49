#include "chess/gui/app.h"

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/wx.h>

#include "chess/gui/frame.h"
#include "chess/gui/service_wx.h"
#include "chess/util/files.h"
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
    try {
        throw;
    } catch (const std::exception& e) {
        wxLogError("%s", e.what());
    } catch (...) {
        wxLogError("Unknown error");
    }
    return true;
}
