#include "chess/gui/about_dialog.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/hyperlink.h>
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
        const int x0 = bw + 5;
        int x = x0, y = 5;
        for (const std::wstring& part : parts) {
            wxWindow* previous = m_vecControls.empty() ? nullptr : m_vecControls.back();
            if (IsAddress(part)) {
                wxString label = part;
                if (part.find(kToolkitDomain) != std::wstring::npos) {
                    label = "wxWidgets";
                    x = previous ? previous->GetPosition().x + previous->GetSize().x + 1 : x0;
                    y -= 1;
                } else {
                    x = x0;
                    if (previous) y = previous->GetPosition().y + previous->GetSize().y + 3;
                }
                auto* link = new wxHyperlinkCtrl(this, wxID_ANY, label, part, wxPoint(x, y), GetTextExtent(label),
                                                 wxHL_CONTEXTMENU | wxHL_ALIGN_LEFT | wxBORDER_NONE, "hyperlink");
                m_vecControls.push_back(link);
                x = link->GetPosition().x + link->GetSize().x + 3;
                continue;
            }
            std::vector<std::wstring> lines;
            for (std::size_t at = 0; at < part.size();) {
                const std::size_t end = part.find(L'\n', at);
                lines.push_back(part.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at));
                at = end == std::wstring::npos ? part.size() : end + 1;
            }
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const bool last = i + 1 == lines.size();
                auto* line = new wxStaticText(this, wxID_ANY, lines[i], wxPoint(x, y),
                                              last ? wxDefaultSize : wxSize(312, -1), 0, "staticText");
                line->Wrap(312);
                m_vecControls.push_back(line);
                if (!last) {
                    y = line->GetPosition().y + line->GetSize().y + 3;
                    x = x0;
                }
            }
        }
        const wxSize client = GetClientSize();
        m_pCloseButton = new wxButton(this, wxID_ANY, "Close", wxPoint(client.x - 100, client.y - 35), wxDefaultSize, 0,
                                      wxDefaultValidator, "button");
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
