#include "chess/util/gui_service.h"

#include <chrono>
#include <condition_variable>
#include <cwchar>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>

#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

// Set as the program begins to close (defined with the problem services).
extern std::atomic<bool> g_bClosingApp;

std::atomic<std::thread::id> g_nGuiThreadId{};
std::atomic<unsigned long> hMainWindow{0};
std::wstring programName = L"Tarnwick";
std::wstring prevProgressInfo;
// Guards prevProgressInfo: the GUI thread writes it, an engine thread restoring the status bar
// reads it.
static std::mutex s_prevProgressInfoMutex;
void (*g_pfnSolvingTimerRequest)(int problemId, bool start) = nullptr;
void (*g_pfnShortenLinks)(std::vector<Three<std::wstring, std::string, std::wstring>>& links, std::wstring& text, bool mild) = nullptr;
void (*g_pfnPaintLock)(bool lock) = nullptr;
bool (*g_pfnUpdateLinks)(std::vector<Three<std::wstring, std::string, std::wstring>>& links, const std::wstring& oldText,
                         const std::wstring& newText, bool shortened) = nullptr;

namespace {

// One message-box request; it lives on its poster's stack until its answer is in.
struct TMsgBoxRequest {
    std::wstring m_sText;
    std::wstring m_sCaption;
    int m_nType;
    int m_nResult = IDCANCEL;
    bool m_bDone = false;
};

std::mutex s_mtxService;  // guards the backend pointer and the message-box queue
std::condition_variable s_cvAnswered;
const TGuiServiceBackend* s_pBackend = nullptr;
std::deque<TMsgBoxRequest*> s_queMsgBoxRequests;
bool s_bServingMsgBoxes = false;  // GUI thread only

std::mutex s_mtxStartupMessages;
std::vector<TQueuedMessage> s_vecStartupMessages;

// Status texts posted from other threads carry the epoch they were posted in; one served in a
// later epoch is dropped (ForgetPendingProgressInfo).
std::atomic<int> s_nStatusTextEpoch{0};

// The problems whose solving timer was last asked to run.
std::mutex s_mtxSolvingTimers;
std::set<int> s_setSolvingTimersOn;

const TGuiServiceBackend* Backend()
{
    std::lock_guard lock(s_mtxService);
    return s_pBackend;
}

bool Post(EGuiRequest kind, const std::wstring& text, int number = 0)
{
    const TGuiServiceBackend* backend = Backend();
    return backend != nullptr && backend->Post(kind, text, number);
}

void Complete(TMsgBoxRequest* request, int result)
{
    request->m_nResult = result;
    request->m_bDone = true;
}

// Shows the queued message boxes one after the other. A request that arrives while a box is
// open (its event is handled inside the box's modal loop) waits for the outer loop here.
void ServeMessageBoxRequests()
{
    if (s_bServingMsgBoxes) return;
    s_bServingMsgBoxes = true;
    for (;;) {
        TMsgBoxRequest* request;
        const TGuiServiceBackend* backend;
        {
            std::lock_guard lock(s_mtxService);
            if (s_queMsgBoxRequests.empty()) break;
            request = s_queMsgBoxRequests.front();
            s_queMsgBoxRequests.pop_front();
            backend = s_pBackend;
        }
        int result = IDCANCEL;
        try {
            if (backend != nullptr)
                result = backend->ShowMessageBox(hMainWindow, request->m_sText, request->m_sCaption,
                                                 request->m_nType);
        } catch (...) {
            result = IDCANCEL;
        }
        {
            std::lock_guard lock(s_mtxService);
            Complete(request, result);
        }
        s_cvAnswered.notify_all();
    }
    s_bServingMsgBoxes = false;
}

void SetStatusText(const std::wstring& text)
{
    const TGuiServiceBackend* backend = Backend();
    if (backend != nullptr && backend->HasFrame()) backend->SetStatusText(text);
}

void AppendStatusText(const std::wstring& text)
{
    const TGuiServiceBackend* backend = Backend();
    if (backend == nullptr || !backend->HasFrame()) return;
    std::wstring before = backend->GetStatusText();
    {
        std::lock_guard<std::mutex> lock(s_prevProgressInfoMutex);
        prevProgressInfo = before;
    }
    backend->SetStatusText(before + text);
}

}  // namespace

void InstallGuiServiceBackend(const TGuiServiceBackend* backend)
{
    {
        std::lock_guard lock(s_mtxService);
        s_pBackend = backend;
        if (backend == nullptr) {
            for (TMsgBoxRequest* request : s_queMsgBoxRequests) Complete(request, IDCANCEL);
            s_queMsgBoxRequests.clear();
        }
    }
    s_cvAnswered.notify_all();
}

const TGuiServiceBackend* GetGuiServiceBackend()
{
    return Backend();
}

bool IsGuiThread()
{
    return g_nGuiThreadId.load() == std::this_thread::get_id();
}

bool ParseRefreshRect(const std::wstring& text, int& x, int& y, int& width, int& height)
{
    int values[4];
    const wchar_t* p = text.c_str();
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && *p++ != L',') return false;
        wchar_t* end;
        const long value = std::wcstol(p, &end, 10);
        if (end == p) return false;
        values[i] = (int)value;
        p = end;
    }
    if (*p != L'\0' || values[2] < 0 || values[3] < 0) return false;
    x = values[0], y = values[1], width = values[2], height = values[3];
    return true;
}

namespace {

// The title posted from another thread: it becomes the base of later titles too.
void OnCommandChangeTitle(const TGuiServiceBackend& backend, const std::wstring& title)
{
    programName = title;
    if (backend.HasFrame()) backend.SetTitle(title);
}

// Status texts posted from another thread; one posted before the pending texts were forgotten
// (an older epoch, ForgetPendingProgressInfo) is dropped.
void OnCommandChangeStatusText(const std::wstring& text, int epoch)
{
    if (epoch == s_nStatusTextEpoch.load()) SetStatusText(text);
}

void OnCommandAppendToStatusText(const std::wstring& text, int epoch)
{
    if (epoch == s_nStatusTextEpoch.load()) AppendStatusText(text);
}

}  // namespace

void ServeGuiRequest(EGuiRequest kind, const std::wstring& text, int number)
{
    const TGuiServiceBackend* backend = Backend();
    if (backend == nullptr) return;
    switch (kind) {
        case EGuiRequest::Refresh: {
            // The empty text asks for the same whole repaint as "erase": a whole repaint erases
            // the background on the GUI thread too, whatever its caller's flag, so the window
            // looks the same whichever thread asked. So does a text that is no rectangle, such
            // as four integers whose width or height is negative: that size names no area, and
            // repainting the whole canvas never leaves out what the caller meant to repaint.
            int x, y, width, height;
            if (!backend->HasCanvas()) break;
            if (ParseRefreshRect(text, x, y, width, height))
                backend->RefreshRect(hMainWindow, x, y, width, height, false);
            else
                backend->RefreshCanvas(true);
            break;
        }
        case EGuiRequest::DisplayMsgBox:
            ServeMessageBoxRequests();
            break;
        case EGuiRequest::StartSolvingTimer:
            if (g_pfnSolvingTimerRequest != nullptr)
                g_pfnSolvingTimerRequest(number, text == L"start");
            break;
        case EGuiRequest::ChangeTitle:
            OnCommandChangeTitle(*backend, text);
            break;
        case EGuiRequest::ChangeStatusText:
            OnCommandChangeStatusText(text, number);
            break;
        case EGuiRequest::AppendToStatusText:
            OnCommandAppendToStatusText(text, number);
            break;
        case EGuiRequest::CopyToClipboard:
            CopyTextToClipboard(wstring2string(text));
            break;
    }
}

void InvalidateMainWindow(bool erase)
{
    if (!IsGuiThread()) {
        Post(EGuiRequest::Refresh, erase ? L"erase" : L"");
        return;
    }
    const TGuiServiceBackend* backend = Backend();
    if (backend != nullptr && backend->HasCanvas()) backend->RefreshCanvas(true);
}

bool _InvalidateRect(unsigned long window, const RECT* rect, bool erase)
{
    const int x = rect->left, y = rect->top;
    const int width = rect->right - rect->left + 1, height = rect->bottom - rect->top + 1;
    const TGuiServiceBackend* backend = Backend();
    if (backend == nullptr) return true;
    if (IsGuiThread()) {
        backend->RefreshRect(window, x, y, width, height, erase);
    } else if (backend->HasCanvas()) {
        backend->Post(EGuiRequest::Refresh,
                      std::to_wstring(x) + L"," + std::to_wstring(y) + L"," +
                          std::to_wstring(width) + L"," + std::to_wstring(height),
                      0);
    }
    return true;
}

void UpdateProgressInfo(const wchar_t* text)
{
    const std::wstring value = text != nullptr ? text : L"";
    if (IsGuiThread())
        SetStatusText(value);
    else
        Post(EGuiRequest::ChangeStatusText, value, s_nStatusTextEpoch.load());
}

void AppendToProgressInfo(const wchar_t* text)
{
    const std::wstring value = text != nullptr ? text : L"";
    if (IsGuiThread())
        AppendStatusText(value);
    else
        Post(EGuiRequest::AppendToStatusText, value, s_nStatusTextEpoch.load());
    HandlePendingMessages();
}

void ForgetPendingProgressInfo()
{
    ++s_nStatusTextEpoch;
}

void RestorePreviousProgressInfo()
{
    std::wstring previous;
    {
        std::lock_guard<std::mutex> lock(s_prevProgressInfoMutex);
        previous = prevProgressInfo;
    }
    UpdateProgressInfo(previous.c_str());
}

void SetTitleFromAnyThread(const std::wstring& title)
{
    if (!IsGuiThread()) {
        Post(EGuiRequest::ChangeTitle, title);
        return;
    }
    const TGuiServiceBackend* backend = Backend();
    if (backend != nullptr && backend->HasFrame()) backend->SetTitle(title);
}

void _SetWindowText(unsigned long, const wchar_t* text)
{
    if (text == nullptr) throw std::logic_error("_SetWindowText: null text");
    SetTitleFromAnyThread(text);
}

bool ChangeWindowCaption(unsigned long window, const wchar_t* text)
{
    _SetWindowText(window, text);
    return true;
}

int MessageBoxWxW(unsigned long parent, const wchar_t* text, const wchar_t* caption, int type)
{
    const std::wstring textValue = text != nullptr ? text : L"";
    const std::wstring captionValue = caption != nullptr ? caption : L"";
    if (!IsGuiThread()) return PostMsgBoxEventAndWait(parent, textValue, captionValue, type);
    // The GUI thread is known only once the service is installed, so it meets no adapter only
    // after the service was uninstalled (the application's exit, with the windows gone): this
    // toolkit-free layer then has nothing to show a box with, and raises what a box asked for
    // from another thread without a window raises. Nothing asks for a box after the exit
    // today, and the callers that may run without a window (the registers, the codecs, the
    // tablebase client, the start-up message, the problem services) catch that error.
    const TGuiServiceBackend* backend = Backend();
    if (backend == nullptr) throw std::runtime_error("Canvas not available");
    return backend->ShowMessageBox(parent != 0 ? parent : hMainWindow.load(), textValue,
                                   captionValue, type);
}

int MessageBoxWxW(unsigned long parent, const char* text, const char* caption, int type)
{
    return MessageBoxWxW(parent, cstr2wstring(text).c_str(), cstr2wstring(caption).c_str(), type);
}

// The request is queued with its own text, caption and answer slot, and its poster sleeps on
// a condition variable until the answer is in, rather than one request at a time going
// through shared globals behind a spin flag while the poster polls every millisecond. For a
// user it comes to the same: the GUI thread shows the boxes one after the other, each
// poster gets its own answer. But no answer can be overwritten by the next request before its
// poster has read it (the GUI thread needs no handshake and never spins on a worker), a
// worker waiting for a box left open for minutes does not wake a thousand times a second,
// and a request is never waited for in vain: one whose post the adapter refuses (the window
// went after the check) is taken back and raises "Canvas not available", and those still
// queued when the service is uninstalled are answered IDCANCEL. A poster polling a shared
// slot for a dropped request would wait for ever, and so would whoever joins its thread.
int PostMsgBoxEventAndWait(unsigned long, const std::wstring& text, const std::wstring& caption,
                           int type)
{
    TMsgBoxRequest request{text, caption, type};
    const TGuiServiceBackend* backend;
    {
        std::lock_guard lock(s_mtxService);
        backend = s_pBackend;
        if (backend == nullptr || !backend->HasCanvas())
            throw std::runtime_error("Canvas not available");
        s_queMsgBoxRequests.push_back(&request);
    }
    const bool posted = backend->Post(EGuiRequest::DisplayMsgBox, L"", 0);
    std::unique_lock lock(s_mtxService);
    if (!posted && !request.m_bDone) {
        std::erase(s_queMsgBoxRequests, &request);
        throw std::runtime_error("Canvas not available");
    }
    s_cvAnswered.wait(lock, [&] { return request.m_bDone; });
    return request.m_nResult;
}

int PostMsgBoxEventAndWait(unsigned long parent, const char* text, const char* caption, int type)
{
    return PostMsgBoxEventAndWait(parent, cstr2wstring(text), cstr2wstring(caption), type);
}

void StartSolvingTimer(int problemId, bool start)
{
    {
        std::lock_guard lock(s_mtxSolvingTimers);
        if (start) s_setSolvingTimersOn.insert(problemId);
        else s_setSolvingTimersOn.erase(problemId);
    }
    Post(EGuiRequest::StartSolvingTimer, start ? L"start" : L"stop", problemId);
}

bool IsSolvingTimerOn(int problemId)
{
    std::lock_guard lock(s_mtxSolvingTimers);
    return s_setSolvingTimersOn.count(problemId) != 0;
}

void PostToGuiThread(std::function<void()> action)
{
    if (IsGuiThread()) {
        action();
        return;
    }
    const TGuiServiceBackend* backend = Backend();
    if (backend != nullptr && backend->PostAction != nullptr) backend->PostAction(std::move(action));
}

bool RunOnGuiThreadAndWait(std::function<void()> action, const std::function<bool()>& abandon)
{
    if (IsGuiThread()) {
        action();
        return true;
    }
    struct TCall {
        std::mutex m_mutex;
        std::condition_variable m_done;
        bool m_bStarted = false, m_bFinished = false, m_bCancelled = false;
    };
    auto call = std::make_shared<TCall>();
    const TGuiServiceBackend* backend = Backend();
    if (backend == nullptr || backend->PostAction == nullptr) return false;
    const bool posted = backend->PostAction([call, action = std::move(action)] {
        {
            std::lock_guard<std::mutex> lock(call->m_mutex);
            if (call->m_bCancelled) return;
            call->m_bStarted = true;
        }
        try {
            action();
        } catch (...) {
            // A failed action ends like a finished one; the caller checks what it needed.
        }
        std::lock_guard<std::mutex> lock(call->m_mutex);
        call->m_bFinished = true;
        call->m_done.notify_all();
    });
    if (!posted) return false;
    std::unique_lock<std::mutex> lock(call->m_mutex);
    while (!call->m_bFinished) {
        // Once the GUI thread runs the action it finishes it; before that a stop withdraws it.
        // So does the service's end: the actions still queued then are never served.
        if (!call->m_bStarted && (abandon() || g_bClosingApp || Backend() == nullptr)) {
            call->m_bCancelled = true;
            return false;
        }
        call->m_done.wait_for(lock, std::chrono::milliseconds(20));
    }
    return true;
}

void CopyTextToClipboard(const std::string& text)
{
    if (!IsGuiThread()) {
        Post(EGuiRequest::CopyToClipboard, string2wstring(text));
        return;
    }
    const TGuiServiceBackend* backend = Backend();
    if (backend != nullptr && backend->SetClipboardText(text)) return;
    MessageBoxWxW(hMainWindow, LangOperationFailed(), LangInformationCaption(), MB_ICONINFORMATION);
}

bool GetTextFromClipboard(std::string& text)
{
    const TGuiServiceBackend* backend = Backend();
    return IsGuiThread() && backend != nullptr && backend->GetClipboardText(text);
}

void HandlePendingMessages()
{
    if (!IsGuiThread()) return;
    const TGuiServiceBackend* backend = Backend();
    if (backend != nullptr && backend->HasFrame()) backend->SafeYield();
}

void HandlePendingMessages(void*)
{
    HandlePendingMessages();
}

void HandlePendingMessages(unsigned long) {}

void QueueStartupMessage(const std::wstring& text, const std::wstring& caption, int type)
{
    std::lock_guard lock(s_mtxStartupMessages);
    s_vecStartupMessages.push_back({text, caption, type});
}

std::vector<TQueuedMessage> TakeQueuedStartupMessages()
{
    std::lock_guard lock(s_mtxStartupMessages);
    return std::exchange(s_vecStartupMessages, {});
}

void ShowQueuedStartupMessages()
{
    for (const TQueuedMessage& message : TakeQueuedStartupMessages())
        MessageBoxWxW(hMainWindow, message.m_sText.c_str(), message.m_sCaption.c_str(),
                      message.m_nType);
}

void CanvasRefreshThread(int intervalMs, const std::atomic<bool>* stop)
{
    if (intervalMs <= 0) return;
    while (!stop->load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
        const TGuiServiceBackend* backend = Backend();
        if (!stop->load() && backend != nullptr && backend->HasCanvas())
            backend->Post(EGuiRequest::Refresh, L"", 0);
    }
}

long winTypeToWxType(int type)
{
    constexpr long OK = 4, YES = 2, NO = 8, CANCEL = 16;
    long style;
    switch (type & 7) {
        case 1:
            style = OK | CANCEL;
            break;
        case 2:
        case 3:
            style = YES | NO | CANCEL;
            break;
        case 4:
            style = YES | NO;
            break;
        default:
            style = OK;
            break;
    }
    if (type & 0x40)
        style |= 0x800;  // information
    else if ((type & 0x30) == 0x30)
        style |= 0x100;  // exclamation
    else if (type & 0x20)
        style |= 0x400;  // question
    else if (type & 0x10)
        style |= 0x200;  // error
    return style;
}

int wxResToWinRes(int toolkitResult)
{
    switch (toolkitResult) {
        case 5101:
            return IDCANCEL;
        case 5103:
            return IDYES;
        case 5104:
            return IDNO;
        default:
            return IDOK;  // OK (5100), apply (5102) and anything else
    }
}

std::wstring ShrinkToFit(const std::wstring& text,
                         const std::function<int(const std::wstring&)>& width, short maxWidth,
                         std::vector<Three<std::wstring, std::string, std::wstring>>* links)
{
    // A text that fits stays as it is.
    if (width(text) <= maxWidth) return text;
    // Shorter link texts first.
    std::wstring copy = text;
    const bool withLinks = links != nullptr && g_pfnShortenLinks != nullptr;
    if (withLinks) g_pfnShortenLinks(*links, copy, true);
    // When that was enough, the first segment may get its full text back.
    if (width(copy) <= maxWidth) {
        if (withLinks && copy.size() > 1 && copy[1] == L'.' && text.size() > 1 && text[1] != L'.' &&
            links->size() >= 2 && !(*links)[0].third.empty() &&
            copy.starts_with((*links)[0].first)) {
            const std::wstring candidate =
                (*links)[0].third + copy.substr((*links)[0].first.size());
            if (width(candidate) <= maxWidth) {
                (*links)[0].first = (*links)[0].third;
                return candidate;
            }
        }
        return copy;
    }
    // Cut the text, several characters per measurement.
    if (copy.size() < 7) return copy;
    size_t length = copy.size();
    std::wstring cut = copy;
    int excess = width(copy) - maxWidth;
    do {
        const size_t step = (size_t)(excess + 6) / 7;
        length = length > 6 + step ? length - step : 6;
        cut = copy.substr(0, length);
        excess = width(cut + L"...") - maxWidth;
    } while (excess > 0 && length >= 7);
    cut += L"...";
    // The segments follow the cut.
    if (links != nullptr && g_pfnUpdateLinks != nullptr) g_pfnUpdateLinks(*links, copy, cut, true);
    return cut;
}

std::wstring WithSaveExtension(const std::wstring& path, const std::wstring& ext)
{
    const std::wstring suffix = L"." + ext;
    return path.ends_with(suffix) ? path : path + suffix;
}

void StartAnimatingIcon(char) {}
void ProgressCallbackGUI(TChessboard*, TChessboard*) {}
void RepaintProgressInfo(TChessboard*) {}
void PaintTimeInfo(unsigned) {}
void RearrangeMultilineProgressInfo() {}

bool SwitchMultilineProgressInfoOnOff(bool)
{
    return false;
}
