#pragma once
// MyApp: the application object. It runs in a UTF-8 locale (refusing to start without one),
// installs the GUI-service layer and opens the main window.

#include <wx/app.h>

#include <atomic>
#include <string>

class MyApp : public wxApp {
public:
    MyApp();
    bool OnInit() override;
    int OnExit() override;
    // Logs an exception that reached the event loop and goes on.
    bool OnExceptionInMainLoop() override;

    std::wstring m_sResourcesDir;
    // The UTF-8 locale the program runs in; empty when the machine has none.
    std::string m_strLocale;
};

extern std::atomic<MyApp*> g_pMyApp;
