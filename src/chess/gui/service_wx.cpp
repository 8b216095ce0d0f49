#include "chess/gui/service_wx.h"

#include <wx/clipbrd.h>
#include <wx/cursor.h>
#include <wx/dc.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/statusbr.h>
#include <wx/utils.h>
#include <wx/wx.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "chess/problems/problem_services.h"
#include "chess/util/gui_service.h"

wxCursor g_prevCursor;
bool g_bPrevCursorFilled = false;

int RefreshCommandEventType = 0;
int DisplayMsgBoxEventType = 0;
int StartSolvingTimerEventType = 0;
int ChangeTitleEventType = 0;
int ChangeStatusTextEventType = 0;
int AppendToStatusTextEventType = 0;
int CopyToClipboardEventType = 0;

// The layer's maps are written with the toolkit's values; these keep them honest.
static_assert(wxOK == 4 && wxYES == 2 && wxNO == 8 && wxCANCEL == 16);
static_assert(wxICON_INFORMATION == 0x800 && wxICON_EXCLAMATION == 0x100 &&
              wxICON_QUESTION == 0x400 && wxICON_HAND == 0x200);
static_assert(wxID_OK == 5100 && wxID_CANCEL == 5101 && wxID_APPLY == 5102 && wxID_YES == 5103 &&
              wxID_NO == 5104);

namespace {

std::atomic<wxEvtHandler*> s_pDispatcher{nullptr};
std::atomic<bool> s_bHasFrame{false};
std::atomic<bool> s_bHasCanvas{false};
wxFrame* s_pFrame = nullptr;    // GUI thread only
wxWindow* s_pCanvas = nullptr;  // GUI thread only

int EventTypeOf(EGuiRequest kind)
{
    switch (kind) {
        case EGuiRequest::Refresh:
            return RefreshCommandEventType;
        case EGuiRequest::DisplayMsgBox:
            return DisplayMsgBoxEventType;
        case EGuiRequest::StartSolvingTimer:
            return StartSolvingTimerEventType;
        case EGuiRequest::ChangeTitle:
            return ChangeTitleEventType;
        case EGuiRequest::ChangeStatusText:
            return ChangeStatusTextEventType;
        case EGuiRequest::AppendToStatusText:
            return AppendToStatusTextEventType;
        case EGuiRequest::CopyToClipboard:
            return CopyToClipboardEventType;
    }
    return 0;
}

bool TargetsCanvas(EGuiRequest kind)
{
    return kind == EGuiRequest::Refresh || kind == EGuiRequest::DisplayMsgBox ||
           kind == EGuiRequest::StartSolvingTimer;
}

bool Post(EGuiRequest kind, const std::wstring& text, int number)
{
    wxEvtHandler* dispatcher = s_pDispatcher.load();
    if (dispatcher == nullptr || !(TargetsCanvas(kind) ? s_bHasCanvas : s_bHasFrame).load())
        return false;
    auto* event = new wxCommandEvent(EventTypeOf(kind), 0);
    event->SetString(wxString(text));  // a string of this thread's own, handed over whole
    event->SetInt(number);
    wxQueueEvent(dispatcher, event);
    return true;
}

// The action runs on the GUI thread when the service's handler serves its queue, in order with
// the requests posted before it.
bool PostAction(std::function<void()> action)
{
    wxEvtHandler* dispatcher = s_pDispatcher.load();
    if (dispatcher == nullptr || !s_bHasFrame.load()) return false;
    dispatcher->CallAfter(std::move(action));
    return true;
}

// The generic message dialog lays out each line of its text as one line, however long: a
// note of a few sentences would give a box wider than the window, or than the screen. This one
// wraps the lines to the width of the window it belongs to (the main window when it has no
// owner), within the screen.
class TWrappingMessageDialog : public wxGenericMessageDialog {
public:
    TWrappingMessageDialog(wxWindow* owner, const wxString& text, const wxString& caption, long style)
        : wxGenericMessageDialog(owner, text, caption, style), m_pOwner(owner)
    {
    }

protected:
    // Called while the dialog builds itself, after the lines of text are made and before the
    // dialog takes its size from them.
    void AddMessageDialogDetails(wxSizer*) override
    {
        const wxWindow* window = m_pOwner ? wxGetTopLevelParent(m_pOwner) : nullptr;
        int width = window ? window->GetSize().x : 740;
        const int screen = wxGetDisplaySize().x;
        if (screen > 0) width = std::min(width, screen);
        // The icon and the margins take about this much of the box.
        width = std::max(width - 160, 320);
        for (wxWindow* child : GetChildren())
            if (auto* line = dynamic_cast<wxStaticText*>(child)) line->Wrap(width);
    }

private:
    wxWindow* m_pOwner;
};

int ShowMessageBox(unsigned long parent, const std::wstring& text, const std::wstring& caption,
                   int type)
{
    wxWindow* owner = parent != 0 ? reinterpret_cast<wxWindow*>(parent) : s_pFrame;
    // The generic dialog is a toolkit window like any other, so it behaves the same under
    // every desktop and can be driven by the GUI tests.
    TWrappingMessageDialog dialog(owner, wxString(text), wxString(caption), winTypeToWxType(type));
    return wxResToWinRes(dialog.ShowModal());
}

void RefreshCanvas(bool erase)
{
    if (s_pCanvas != nullptr) s_pCanvas->Refresh(erase);
}

void RefreshRect(unsigned long, int x, int y, int width, int height, bool erase)
{
    if (s_pCanvas != nullptr) s_pCanvas->RefreshRect(wxRect(x, y, width, height), erase);
}

std::wstring GetStatusText()
{
    wxStatusBar* bar = s_pFrame != nullptr ? s_pFrame->GetStatusBar() : nullptr;
    return bar != nullptr ? bar->GetStatusText(0).ToStdWstring() : std::wstring();
}

void SetStatusText(const std::wstring& text)
{
    if (s_pFrame != nullptr && s_pFrame->GetStatusBar() != nullptr)
        s_pFrame->SetStatusText(wxString(text), 0);
}

void SetTitle(const std::wstring& title)
{
    if (s_pFrame != nullptr) s_pFrame->SetTitle(wxString(title));
}

void SafeYield()
{
    if (wxTheApp != nullptr && s_pFrame != nullptr) wxTheApp->SafeYield(s_pFrame, true);
}

bool SetClipboardText(const std::string& text)
{
    wxClipboardLocker locker;
    if (!locker) return false;
    return wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
}

bool GetClipboardText(std::string& text)
{
    text.clear();
    wxClipboardLocker locker;
    if (!locker) return false;
    // Only a clipboard that cannot be opened fails: one that holds no text, or none that can be
    // read, gives an empty text, which each reader answers in its own way.
    wxTextDataObject data;
    if (!(wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT)) ||
        !wxTheClipboard->GetData(data))
        return true;
    const wxString value = data.GetText();  // the buffer below may point into it
    const wxScopedCharBuffer utf8 = value.ToUTF8();
    text.assign(utf8.data(), utf8.length());
    // The text ends at its first NUL: what stands behind one is no text a reader is to see.
    text.resize(std::min(text.find('\0'), text.size()));
    return true;
}

const TGuiServiceBackend s_backend = {
    Post,
    [] { return s_bHasFrame.load(); },
    [] { return s_bHasCanvas.load(); },
    ShowMessageBox,
    RefreshCanvas,
    RefreshRect,
    GetStatusText,
    SetStatusText,
    SetTitle,
    SafeYield,
    SetClipboardText,
    GetClipboardText,
    PostAction,
};

void BindRequest(wxEvtHandler* dispatcher, int eventType, EGuiRequest kind)
{
    dispatcher->Bind(wxEventTypeTag<wxCommandEvent>(eventType), [kind](wxCommandEvent& event) {
        ServeGuiRequest(kind, event.GetString().ToStdWstring(), event.GetInt());
    });
}

}  // namespace

// Every request event is bound to one handler object of its own, not to the frame or the
// canvas: it outlives both windows, so an event still queued when a window goes never reaches
// a destroyed window, and the toolkit-free core serves every request in one place
// (ServeGuiRequest).
void InstallGuiService()
{
    if (s_pDispatcher.load() != nullptr) return;
    g_nGuiThreadId = std::this_thread::get_id();
    const struct {
        int* type;
        EGuiRequest kind;
    } requests[] = {
        {&RefreshCommandEventType, EGuiRequest::Refresh},
        {&DisplayMsgBoxEventType, EGuiRequest::DisplayMsgBox},
        {&StartSolvingTimerEventType, EGuiRequest::StartSolvingTimer},
        {&ChangeTitleEventType, EGuiRequest::ChangeTitle},
        {&ChangeStatusTextEventType, EGuiRequest::ChangeStatusText},
        {&AppendToStatusTextEventType, EGuiRequest::AppendToStatusText},
        {&CopyToClipboardEventType, EGuiRequest::CopyToClipboard},
    };
    auto* dispatcher = new wxEvtHandler;
    for (const auto& request : requests) {
        if (*request.type == 0) *request.type = wxNewEventType();
        BindRequest(dispatcher, *request.type, request.kind);
    }
    InstallGuiServiceBackend(&s_backend);
    s_pDispatcher = dispatcher;
}

void SetGuiServiceWindows(wxFrame* frame, wxWindow* canvas)
{
    s_pFrame = frame;
    s_pCanvas = canvas;
    hMainWindow = reinterpret_cast<unsigned long>(frame);
    s_bHasFrame = frame != nullptr;
    s_bHasCanvas = canvas != nullptr;
}

void UninstallGuiService()
{
    SetGuiServiceWindows(nullptr, nullptr);
    InstallGuiServiceBackend(nullptr);
    delete s_pDispatcher.exchange(nullptr);
}

// The dialog's title and filter texts are built whole, with no buffer of fixed length: an
// extension long enough to fill one would cut the filter's "|*.ext" pattern, or leave the
// filter empty, and the dialog would list the wrong files or none.
std::wstring _GetSaveFileName(const wchar_t* ext)
{
    wxFileDialog dialog(s_pFrame, wxString::Format(L"Save .%ls file", ext), wxEmptyString,
                        wxEmptyString, wxString::Format(L"%ls files (*.%ls)|*.%ls", ext, ext, ext),
                        wxFD_SAVE);
    if (dialog.ShowModal() == wxID_CANCEL) return {};
    return WithSaveExtension(dialog.GetPath().ToStdWstring(), ext);
}

// Its texts are built whole, as the save dialog's are.
std::wstring _GetOpenFileName(const wchar_t* ext, const wchar_t*)
{
    wxFileDialog dialog(s_pFrame, wxString::Format(L"Open .%ls file", ext), wxEmptyString,
                        wxEmptyString, wxString::Format(L"%ls files (*.%ls)|*.%ls", ext, ext, ext),
                        wxFD_OPEN);
    if (dialog.ShowModal() == wxID_CANCEL) return {};
    return dialog.GetPath().ToStdWstring();
}

wxCursor* SetCursor(wxCursor* cursor)
{
    if (s_pFrame != nullptr) {
        const wxCursor& current = s_pFrame->GetCursor();
        if (&current != &g_prevCursor) g_prevCursor = current;
        s_pFrame->SetCursor(*cursor);
    }
    return &g_prevCursor;
}

wxCursor SetMouseCursor(const wxCursor& cursor)
{
    wxCursor newCursor = cursor;
    SetCursor(&newCursor);
    g_bPrevCursorFilled = true;
    return g_prevCursor;
}

void RestoreMouseCursor()
{
    if (g_bPrevCursorFilled && s_pFrame != nullptr) s_pFrame->SetCursor(g_prevCursor);
}

bool IsPrevCursorFilled()
{
    return g_bPrevCursorFilled;
}

void ClearPrevCursor()
{
    g_bPrevCursorFilled = false;
}

std::pair<int, int> GetTextExtent(wxDC& dc, const std::wstring& text)
{
    const wxSize size = dc.GetTextExtent(wxString(text));
    return {size.GetWidth(), size.GetHeight()};
}

std::wstring ShrinkToFit(const std::wstring& text, wxDC& dc, short maxWidth,
                         std::vector<Three<std::wstring, std::string, std::wstring>>* links)
{
    return ShrinkToFit(
        text, [&dc](const std::wstring& part) { return GetTextExtent(dc, part).first; }, maxWidth,
        links);
}

