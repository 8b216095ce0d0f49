#include "chess/gui/about_dialog.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wx.h>

#include <cwctype>

#include "chess/control/engine_jobs.h"
#include "chess/gui/canvas.h"
#include "chess/gui/position_commands.h"
#include "chess/util/gui_service.h"
#include "chess/util/ui_texts.h"

namespace {

constexpr int kOK = 5100;
constexpr int kCancel = 5101;
// An address within the toolkit's own site is shown under the toolkit's name.
constexpr const wchar_t* kToolkitDomain = L"wxwidgets.org";

bool IsAddress(const std::wstring& part)
{
    std::wstring upper = part.substr(0, 8);
    for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
    return upper.rfind(L"HTTPS://", 0) == 0 || upper.rfind(L"HTTP://", 0) == 0;
}

}  // namespace

std::vector<std::wstring> FindLinks(const std::wstring& text)
{
    std::wstring upper = text;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
    std::vector<std::wstring> parts;
    std::size_t p = 0;
    do {
        const std::size_t address = std::min(upper.find(L"HTTPS://", p), upper.find(L"HTTP://", p));
        std::size_t end;
        if (address == p)
            end = std::min(text.find(L' ', p), text.find(L'\n', p));
        else
            end = address;
        if (end == std::wstring::npos) end = text.size();
        parts.push_back(text.substr(p, end - p));
        p = end;
    } while (p < text.size());
    return parts;
}

AboutDlg::AboutDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "About", wxDefaultPosition, wxSize(704, 550), wxDEFAULT_DIALOG_STYLE, "dialog")
{
    ++g_nOpenDialogsCount;
    SetBackgroundColour(wxColour(173, 216, 230));
    Bind(wxEVT_PAINT, &AboutDlg::OnPaint, this);
    Bind(wxEVT_CHAR_HOOK, &AboutDlg::OnChar, this);
}

AboutDlg::~AboutDlg() { --g_nOpenDialogsCount; }

bool AboutDlg::Create()
{
    try {
        const std::vector<std::wstring> parts = FindLinks(GetAbout());
        MyCanvas* canvas = g_pMyCanvas;
        const int bw = canvas && canvas->BackgroundBitmap() ? canvas->BackgroundBitmap()->GetWidth() : 0;
        SetForegroundColour(wxColour(96, 96, 255));
        SetFont(wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
        // The text runs in lines beside the picture; a web address starts a line of its own,
        // except the toolkit's, which follows the text before it. Like the other dialogs
        // (dialog_fields.h), the box is laid out by sizers and fits itself to its contents
        // instead of placing its controls at fixed points of a fixed size: GTK's link is a button
        // that needs more room than its label's text, so a link sized to the text is clipped,
        // and GTK's texts are taller than fixed places allow for, so fixed places would overlap.
        auto* lines = new wxBoxSizer(wxVERTICAL);
        wxBoxSizer* line = nullptr;
        auto newLine = [&] {
            line = new wxBoxSizer(wxHORIZONTAL);
            lines->Add(line, 0, wxBOTTOM, 3);
        };
        for (const std::wstring& part : parts) {
            if (IsAddress(part)) {
                const bool toolkit = part.find(kToolkitDomain) != std::wstring::npos;
                if (!line || !toolkit) newLine();
                auto* link = new wxHyperlinkCtrl(this, wxID_ANY, toolkit ? wxString("wxWidgets") : wxString(part), part,
                                                 wxDefaultPosition, wxDefaultSize,
                                                 wxHL_CONTEXTMENU | wxHL_ALIGN_LEFT | wxBORDER_NONE, "hyperlink");
                m_vecControls.push_back(link);
                line->Add(link, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, toolkit ? 0 : 3);
                continue;
            }
            std::vector<std::wstring> texts;
            for (std::size_t at = 0; at < part.size();) {
                const std::size_t end = part.find(L'\n', at);
                texts.push_back(part.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at));
                at = end == std::wstring::npos ? part.size() : end + 1;
            }
            for (std::size_t i = 0; i < texts.size(); ++i) {
                if (!line || i > 0) newLine();
                auto* text = new wxStaticText(this, wxID_ANY, texts[i], wxDefaultPosition, wxDefaultSize, 0, "staticText");
                text->Wrap(312);
                m_vecControls.push_back(text);
                line->Add(text, 0, wxALIGN_CENTER_VERTICAL);
            }
        }
        m_pCloseButton = new wxButton(this, wxID_ANY, "Close", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                      "button");
        auto* beside = new wxBoxSizer(wxHORIZONTAL);
        const wxBitmap* picture = canvas ? canvas->BackgroundBitmap() : nullptr;
        beside->Add(bw + 5, picture ? picture->GetHeight() : 0);
        beside->Add(lines, 0, wxTOP | wxRIGHT, 5);
        auto* all = new wxBoxSizer(wxVERTICAL);
        all->Add(beside, 1);
        all->Add(m_pCloseButton, 0, wxALIGN_RIGHT | wxALL, 10);
        SetSizerAndFit(all);
        m_pCloseButton->Bind(wxEVT_BUTTON, &AboutDlg::OnClose, this);
        Refresh();
        return true;
    } catch (...) {
        MessageBoxWxW(hMainWindow, L"An error occurred.", LangInformationCaption(), MB_ICONINFORMATION);
        return false;
    }
}

void AboutDlg::Draw(wxDC& dc)
{
    MyCanvas* canvas = g_pMyCanvas;
    if (canvas && canvas->BackgroundBitmap()) dc.DrawBitmap(*canvas->BackgroundBitmap(), 0, 0, false);
}

void AboutDlg::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    PrepareDC(dc);
    Draw(dc);
}

void AboutDlg::OnChar(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_RETURN)
        EndModal(kOK);
    else if (event.GetKeyCode() == WXK_ESCAPE)
        EndModal(kCancel);
    else
        event.Skip();
}

void AboutDlg::OnClose(wxCommandEvent&) { EndModal(kOK); }
