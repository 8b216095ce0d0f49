#pragma once
// GUI-service layer: the one road by which code on any thread reaches the window system.
//
// Every thread-aware operation compares the calling thread with g_nGuiThreadId. On the GUI
// thread it acts at once through the installed backend (the toolkit adapter); on any other
// thread it posts a request that the GUI thread serves later, in posting order. Only message
// boxes wait for an answer: each request carries its own answer slot and completion, so any
// number of workers may ask at once; the GUI thread shows their boxes one after the other.
// The requests are queued, not handed over through one shared slot polled by the worker, so
// that the requests still waiting when the window goes can be answered (IDCANCEL) and a post
// that is refused can be taken back (PostMsgBoxEventAndWait says why).
//
// This file and its .cpp know no toolkit: the adapter fills a TGuiServiceBackend and routes
// the requests it receives back into ServeGuiRequest.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class TChessboard;

// Window-style message-box type flags: buttons in bits 0-2, icon in bits 4-6.
enum : int {
    MB_OK = 0,
    MB_OKCANCEL = 1,
    MB_YESNOCANCEL = 3,
    MB_YESNO = 4,
    MB_ICONHAND = 16,
    MB_ICONQUESTION = 32,
    MB_ICONEXCLAMATION = 48,
    MB_ICONINFORMATION = 64,
};
// Window-style message-box results.
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// A rectangle in window pixels, right and bottom inclusive.
struct RECT {
    int32_t left, top, right, bottom;
};

// The kinds of request posted to the GUI thread (one custom event type each).
enum class EGuiRequest : int {
    Refresh,             // canvas: "erase", "" or "x,y,w,h"
    DisplayMsgBox,       // canvas: serve the queued message-box requests
    StartSolvingTimer,   // canvas: "start" or "stop", number = problem id
    ChangeTitle,         // frame: the title
    ChangeStatusText,    // frame: status-bar field 0
    AppendToStatusText,  // frame: appended to status-bar field 0
    CopyToClipboard,     // frame: the text to put on the clipboard
};

// What the toolkit adapter provides. Post, HasFrame and HasCanvas may be called on any
// thread; the rest only on the GUI thread.
struct TGuiServiceBackend {
    // Queues a request for the GUI thread; false when its target window does not exist.
    bool (*Post)(EGuiRequest kind, const std::wstring& text, int number);
    bool (*HasFrame)();
    bool (*HasCanvas)();
    // Shows a modal message box over the window of the handle; returns a window-style result.
    int (*ShowMessageBox)(unsigned long parent, const std::wstring& text,
                          const std::wstring& caption, int type);
    void (*RefreshCanvas)(bool erase);
    void (*RefreshRect)(unsigned long window, int x, int y, int width, int height, bool erase);
    std::wstring (*GetStatusText)();
    void (*SetStatusText)(const std::wstring& text);
    void (*SetTitle)(const std::wstring& title);
    // Lets the toolkit process pending events once, user input to other windows blocked.
    void (*SafeYield)();
    bool (*SetClipboardText)(const std::string& text);
    bool (*GetClipboardText)(std::string& text);
    // Queues an action for the GUI thread, behind the requests posted before it; false when
    // the frame does not exist.
    bool (*PostAction)(std::function<void()> action);
};

// Installs the adapter (GUI thread, at start-up). Null uninstalls it: message-box requests
// still waiting are answered with IDCANCEL; later posts are dropped, and a message box asked
// for later, on any thread, raises std::runtime_error "Canvas not available".
void InstallGuiServiceBackend(const TGuiServiceBackend* backend);
// The adapter installed now (null when none).
const TGuiServiceBackend* GetGuiServiceBackend();

extern std::atomic<std::thread::id> g_nGuiThreadId;
// The main frame as a window handle; 0 names the main window too.
extern std::atomic<unsigned long> hMainWindow;
// Base window title, replaced by titles set from other threads ("Tarnwick" at start).
extern std::wstring programName;
// Status-bar text as it was before the last append (written by the GUI thread under a lock
// that RestorePreviousProgressInfo takes too).
extern std::wstring prevProgressInfo;
// Called on the GUI thread for StartSolvingTimer requests; installed by the board canvas.
extern void (*g_pfnSolvingTimerRequest)(int problemId, bool start);

bool IsGuiThread();

// Serves one request on the GUI thread; the adapter calls it for every event it receives.
void ServeGuiRequest(EGuiRequest kind, const std::wstring& text, int number);
// Reads "x,y,w,h" (w and h not negative); false for any other text.
bool ParseRefreshRect(const std::wstring& text, int& x, int& y, int& width, int& height);

// Thread-aware operations.
void InvalidateMainWindow(bool erase);
bool _InvalidateRect(unsigned long window, const RECT* rect, bool erase);
void UpdateProgressInfo(const wchar_t* text);
void AppendToProgressInfo(const wchar_t* text);
void RestorePreviousProgressInfo();
// Status texts posted by other threads and not yet shown are dropped when they are served: the
// window's content they spoke of has gone (another problem file is opened), and the text the
// window sets for what replaces it stays.
void ForgetPendingProgressInfo();
void SetTitleFromAnyThread(const std::wstring& title);
void _SetWindowText(unsigned long window, const wchar_t* text);       // null text: logic_error
bool ChangeWindowCaption(unsigned long window, const wchar_t* text);  // null text: logic_error
// Shows a message box and returns IDOK, IDCANCEL, IDYES or IDNO. From another thread the
// caller waits for its own answer; without a canvas that raises std::runtime_error
// "Canvas not available".
int MessageBoxWxW(unsigned long parent, const wchar_t* text, const wchar_t* caption, int type);
int MessageBoxWxW(unsigned long parent, const char* text, const char* caption, int type);
int PostMsgBoxEventAndWait(unsigned long parent, const std::wstring& text,
                           const std::wstring& caption, int type);
int PostMsgBoxEventAndWait(unsigned long parent, const char* text, const char* caption, int type);
void StartSolvingTimer(int problemId, bool start);  // always posted
// Whether the problem's solving timer was last asked to run (any thread).
bool IsSolvingTimerOn(int problemId);
// Runs the action on the GUI thread: at once when called there, else queued for it behind the
// requests posted before; dropped when there is no window to serve it. For work on what only
// the GUI thread may touch (the shown board, the toolkit's objects).
void PostToGuiThread(std::function<void()> action);
// Runs the action on the GUI thread and waits for it (at once when called there). False when
// it was not run: `abandon` answered true, the program began to close or the window service
// went, before the GUI thread took the action up, or there is no window to run it. An action
// once begun is finished.
bool RunOnGuiThreadAndWait(std::function<void()> action, const std::function<bool()>& abandon);
// Puts UTF-8 text on the clipboard (through the GUI thread when called elsewhere); when that
// fails the user is told "Operation failed".
void CopyTextToClipboard(const std::string& text);
// The clipboard's text up to its first NUL (GUI thread); empty when the clipboard holds no
// text; false when the clipboard cannot be opened.
bool GetTextFromClipboard(std::string& text);

// GUI thread: lets queued events (message-box requests included) be served inside a wait
// loop. Other threads: returns at once.
void HandlePendingMessages();
void HandlePendingMessages(void*);
void HandlePendingMessages(unsigned long window);  // does nothing

// Start-up messages wait here until the window can show them.
struct TQueuedMessage {
    std::wstring m_sText;
    std::wstring m_sCaption;
    int m_nType;
};
void QueueStartupMessage(const std::wstring& text, const std::wstring& caption, int type);
// Takes the queued messages out of the queue, oldest first.
std::vector<TQueuedMessage> TakeQueuedStartupMessages();
// Shows the queued messages, oldest first, and empties the queue.
void ShowQueuedStartupMessages();

// Posts a whole-canvas refresh every intervalMs until *stop is set; a non-positive interval
// returns at once.
void CanvasRefreshThread(int intervalMs, const std::atomic<bool>* stop);

// Window-style type -> toolkit message-dialog style, and toolkit result -> window-style result.
long winTypeToWxType(int type);
int wxResToWinRes(int toolkitResult);

// Three values of any types. A segment of a text that may carry a link is a
// Three<std::wstring, std::string, std::wstring>: display text, link target (empty for plain
// text) and the display text as it was before it was shortened.
template <class A, class B, class C>
struct Three {
    A first;
    B second;
    C third;
    Three(const A& a, const B& b, const C& c) : first(a), second(b), third(c) {}
};
// The canvas's link routines, used by ShrinkToFit when it is given segments; installed by
// the board canvas. ShortenLinks rebuilds the text from shortened segments (mild form first);
// UpdateLinks brings the segments in line with a text cut from oldText to newText.
// The canvas's paint lock, taken (true) and released (false); installed by the canvas, which
// holds it while it draws. Absent, there is nothing to lock.
extern void (*g_pfnPaintLock)(bool lock);
// Holds the paint lock for its life: a move made on a node the canvas may be drawing (a copy
// in the shown node's stack, a problem's own board) is not seen half made. Nothing that waits
// for the GUI thread may run while it is held.
class TPaintLock {
public:
    TPaintLock()
    {
        if (auto* lock = g_pfnPaintLock) lock(true);
        m_bLocked = g_pfnPaintLock != nullptr;
    }
    ~TPaintLock()
    {
        if (m_bLocked && g_pfnPaintLock) g_pfnPaintLock(false);
    }
    TPaintLock(const TPaintLock&) = delete;
    TPaintLock& operator=(const TPaintLock&) = delete;

private:
    bool m_bLocked = false;
};
extern void (*g_pfnShortenLinks)(std::vector<Three<std::wstring, std::string, std::wstring>>& links, std::wstring& text, bool mild);
extern bool (*g_pfnUpdateLinks)(std::vector<Three<std::wstring, std::string, std::wstring>>& links, const std::wstring& oldText,
                                const std::wstring& newText, bool shortened);
// Fits a text into maxWidth pixels as measured by width(): shortens its links first, then
// cuts it (ceil(excess / 7) characters per step, never below 6) and appends "...". A text of
// fewer than 7 characters is never cut.
std::wstring ShrinkToFit(const std::wstring& text,
                         const std::function<int(const std::wstring&)>& width, short maxWidth,
                         std::vector<Three<std::wstring, std::string, std::wstring>>* links);
// The path chosen in a save dialog with "." + ext appended unless it already ends so.
std::wstring WithSaveExtension(const std::wstring& path, const std::wstring& ext);

// Operations that have nothing to show on this platform.
void StartAnimatingIcon(char state);
void ProgressCallbackGUI(TChessboard* board, TChessboard* root);
void RepaintProgressInfo(TChessboard* board);
void PaintTimeInfo(unsigned elapsed);
void RearrangeMultilineProgressInfo();
bool SwitchMultilineProgressInfoOnOff(bool on);
