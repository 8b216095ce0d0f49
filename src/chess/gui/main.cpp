// The process entry point: the toolkit's main loop with the application object.
#include <wx/log.h>
#include <wx/wx.h>

#include "chess/gui/app.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv)
{
    wxDisableAsserts();
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}
