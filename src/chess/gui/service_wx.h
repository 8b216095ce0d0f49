#pragma once
// The toolkit side of the GUI-service layer (chess/util/gui_service.h): it turns the
// layer's requests into custom command events served on the GUI thread, and performs them
// with the toolkit there (message dialogs, status bar, title, canvas refresh, clipboard).

class wxFrame;
class wxWindow;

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
// answered with cancel and later requests are dropped.
void UninstallGuiService();
