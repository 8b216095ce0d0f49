#pragma once
// The toolkit side of the GUI-service layer (chess/util/gui_service.h): it turns the
// layer's requests into custom command events served on the GUI thread, and performs them
// with the toolkit there (message dialogs, status bar, title, canvas refresh, clipboard).

#include <functional>
#include <string>
#include <utility>
#include <vector>

class wxCursor;
class wxDC;
class wxFrame;
class wxWindow;
template <class A, class B, class C>
struct Three;

// Custom command event types of the layer's requests, created by InstallGuiService. Posted
// requests are queued on the service's own event handler, which outlives the windows, and
// served there for the frame or the canvas that is current at that moment.
extern int RefreshCommandEventType;
extern int DisplayMsgBoxEventType;
extern int StartSolvingTimerEventType;
extern int ChangeTitleEventType;
extern int ChangeStatusTextEventType;
extern int AppendToStatusTextEventType;
extern int CopyToClipboardEventType;

// On the GUI thread, once the toolkit runs and before any other thread can post: records the
// GUI thread, creates the event types and installs the toolkit backend.
void InstallGuiService();
// Names the main frame and the board canvas (null when they go away); the frame becomes
// hMainWindow.
void SetGuiServiceWindows(wxFrame* frame, wxWindow* canvas);
// At shut-down, after the worker threads are joined: message boxes still waiting are
// answered with cancel; later posts are dropped, and a message box asked for later raises
// "Canvas not available" (MessageBoxWxW).
void UninstallGuiService();

// GUI-thread operations on the toolkit's own objects.

// Modal save dialog for files of the extension ("Save .ext file"); the chosen path with
// "." + ext appended when missing, or empty on cancel.
std::wstring _GetSaveFileName(const wchar_t* ext);
// Modal open dialog ("Open .ext file"); the chosen path, or empty on cancel. Reserved is not
// read.
std::wstring _GetOpenFileName(const wchar_t* ext, const wchar_t* Reserved);

// The main frame's cursor before a temporary one was set, and whether it is held.
extern wxCursor g_prevCursor;
extern bool g_bPrevCursorFilled;
// Saves the frame's cursor, sets the new one and returns a copy of the saved one.
wxCursor SetMouseCursor(const wxCursor& cursor);
// Saves and sets as SetMouseCursor without marking the saved cursor as held.
wxCursor* SetCursor(wxCursor* cursor);
void RestoreMouseCursor();
bool IsPrevCursorFilled();
void ClearPrevCursor();

// Width and height of the text in the device context's current font.
std::pair<int, int> GetTextExtent(wxDC& dc, const std::wstring& text);
// ShrinkToFit measured in the device context.
std::wstring ShrinkToFit(const std::wstring& text, wxDC& dc, short maxWidth,
                         std::vector<Three<std::wstring, std::string, std::wstring>>* links);
