#pragma once
// The modal "About" box: the canvas background picture on the left, the about text to its
// right, each web address as a link that opens in the browser, and a "Close" button.

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxButton;
class wxDC;
class wxKeyEvent;
class wxPaintEvent;

// The text split into alternating plain parts and web addresses ("http://", "https://", any
// letter case, up to the next blank or newline).
std::vector<std::wstring> FindLinks(const std::wstring& text);

class AboutDlg : public wxDialog {
public:
    explicit AboutDlg(wxWindow* parent);
    ~AboutDlg() override;
    bool Create();
    void Draw(wxDC& dc);
    void OnPaint(wxPaintEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnClose(wxCommandEvent& event);

    std::vector<wxWindow*> m_vecControls;
    wxButton* m_pCloseButton = nullptr;
};
