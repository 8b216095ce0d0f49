#pragma once
// MyApp: the application object. It runs in a UTF-8 locale (refusing to start without one),
// installs the GUI-service layer and opens the main window.

#include <wx/app.h>

#include <atomic>
#include <deque>
#include <string>
#include <vector>

class wxBitmap;

// The program has no command-line options of its own: the toolkit's command-line handlers are
// not overridden.
class MyApp : public wxApp {
public:
    MyApp();
    bool OnInit() override;
    int OnExit() override;
    // Shows the text of an exception that reached the event loop, with the caption "An error
    // occurred", and goes on.
    bool OnExceptionInMainLoop() override;

    // The canvas pictures (bitmaps.h): the 26 square pictures, then the 32 interface pictures
    // in their table order; true when every one loaded.
    bool LoadImages();
    bool LoadFigureBitmaps();
    // Loads a picture into a new bitmap stored through target: from its embedded text form
    // when chunks are given (an undecodable image gives an empty bitmap and still true), else
    // from the BMP file of that name in the resources directory ("Error loading resource: "
    // and the path queued on failure).
    bool LoadBitmap(wxBitmap** target, const std::wstring& fileName, const char** chunks, unsigned long chunkCount);
    bool LoadNamedBitmap(wxBitmap** target, const std::wstring& fileName);
    static std::wstring AddBmpExtension(const char* name);
    // Frees every picture; the square maps keep their keys with null bitmaps.
    static void DeleteBitmaps();

    std::wstring m_sResourcesDir;
    // The UTF-8 locale the program runs in; empty when the machine has none.
    std::string m_strLocale;
};

extern std::atomic<MyApp*> g_pMyApp;
// Errors of the pictures' loading, reported once by ReportInitializationErrors.
extern std::deque<std::wstring> g_vecPendingMsgs;
// "Error(s) in initialization:" and each queued error on a line of its own (a tab first),
// taken from the queue in order: written to the program log and to the toolkit's error log,
// whose window target shows it to the user in a box.
void ReportInitializationErrors();
