/*
 * Shows a description as a row of static texts that mirrors the shared segment list, one piece per
 * segment. FillVecDescAndLink rebuilds the list, and Update then brings the pieces into line with
 * it by index: text, size, place, colour and tooltip. The other methods read the pieces or the
 * list under the same index, so the list has to be filled before the row is updated.
 */
#include "chess/gui/description_row.h"

#include <wx/dc.h>
#include <wx/stattext.h>

#include "chess/gui/description_links.h"

std::vector<Three<std::wstring, std::string, std::wstring>> vecDescAndLink;
std::mutex csVecDescAndLink;
std::string g_sLastLinkRightClicked;

namespace {

const wchar_t* const szDescTTEng =
    L"Description change. You can use links to Pdb/Yacpdb/Meson/Quillmark/Gameknot/chessStar, e.g. Y123";
const wchar_t* const szLinkTTEng = L"Click to open a webpage with problem description in the default browser";
const wxColour kLinkColour(0, 0, 255);

}  // namespace

void FillVecDescAndLink(const std::wstring& text)
{
    // The mutex is not recursive, so a caller must not hold it already.
    std::lock_guard<std::mutex> lock(csVecDescAndLink);
    vecDescAndLink.clear();
    if (!IdentifyYACPDBLink(text, vecDescAndLink)) IdentifyLink(text, vecDescAndLink);
    // Even an empty text leaves one segment, and Update relies on that when it reads the first
    // piece's segment.
    if (vecDescAndLink.empty()) vecDescAndLink.push_back({text, "", L""});
}

std::string EscapeAmpersands(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        escaped += c;
        if (c == '&') escaped += '&';
    }
    return escaped;
}

// The first piece must not be null and stays in the row for good, so m_pieces.front() is valid in
// the other methods.
wxStaticTextVector::wxStaticTextVector(wxStaticText* first) : m_pieces{first}
{
    first->SetToolTip(szDescTTEng);
}

wxStaticText* wxStaticTextVector::NewPiece()
{
    auto* piece = new wxStaticText(m_pieces.front()->GetParent(), wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0,
                                   "staticText");
    piece->SetToolTip(szDescTTEng);
    // A new static text is visible by default, so without this a hidden row would gain a visible
    // piece.
    piece->Show(m_pieces.front()->IsShown());
    return piece;
}

void wxStaticTextVector::Update()
{
    // The first piece survives whatever the list holds. Destroy removes the window itself, since
    // dropping the pointer alone would leave it on the parent.
    while (m_pieces.size() > vecDescAndLink.size() && m_pieces.size() > 1) {
        m_pieces.back()->Destroy();
        m_pieces.pop_back();
    }
    for (std::size_t i = 0; i < m_pieces.size(); ++i) {
        wxStaticText* piece = m_pieces[i];
        const Three<std::wstring, std::string, std::wstring>& segment = vecDescAndLink[i];
        // GetLabelText strips mnemonic marks, so a raw label "&AB" also reads as "AB"; the raw
        // label is therefore compared with the escaped text too.
        const wxString label(segment.first);
        // Plain label text: an ampersand shows as itself and is never a mnemonic.
        if (piece->GetLabelText() != label || piece->GetLabel() != wxControl::EscapeMnemonics(label))
            piece->SetLabelText(label);
        const wxSize extent = piece->GetTextExtent(label);
        if (piece->GetSize() != extent) piece->SetSize(extent);
        // Going from left to right matters, as each piece is placed from its predecessor's final
        // position: one at x 10 that is 50 wide puts the next at 60.
        if (i + 1 < m_pieces.size()) m_pieces[i + 1]->Move(piece->GetPosition().x + extent.x, piece->GetPosition().y);
        piece->SetBackgroundColour(*wxWHITE);
        const bool link = !segment.second.empty();
        const wxColour& colour = link ? kLinkColour : m_plainColour;
        if (piece->GetForegroundColour() != colour) piece->SetForegroundColour(colour);
        const wxString tip = link ? szLinkTTEng : szDescTTEng;
        if (piece->GetToolTipText() != tip) piece->SetToolTip(tip);
    }
}

void wxStaticTextVector::SetPosition(wxPoint point)
{
    for (wxStaticText* piece : m_pieces) {
        if (piece->GetPosition() != point) piece->Move(point);
        point.x += piece->GetSize().x;
    }
}

void wxStaticTextVector::SetPlainColour(const wxColour& colour)
{
    m_plainColour = colour;
    // A piece without a segment counts as plain. The colour is also kept for pieces that a later
    // Update makes or turns from link to plain.
    for (std::size_t i = 0; i < m_pieces.size(); ++i)
        if ((i >= vecDescAndLink.size() || vecDescAndLink[i].second.empty()) &&
            m_pieces[i]->GetForegroundColour() != colour)
            m_pieces[i]->SetForegroundColour(colour);
}

void wxStaticTextVector::DrawLinkUnderscores(wxDC& dc) const
{
    std::lock_guard<std::mutex> lock(csVecDescAndLink);
    dc.SetPen(wxPen(kLinkColour, 1, wxPENSTYLE_SOLID));
    for (std::size_t i = 0; i < m_pieces.size() && i < vecDescAndLink.size(); ++i) {
        if (vecDescAndLink[i].second.empty()) continue;
        const wxRect r = m_pieces[i]->GetRect();
        // A piece at y 4 with height 16 covers rows 4 to 19, so the line at 20 lies on the parent
        // just below it, and dc must use the parent's coordinates.
        dc.DrawLine(r.x, r.y + r.height, r.x + r.width, r.y + r.height);
    }
}

void wxStaticTextVector::Show(bool show)
{
    for (wxStaticText* piece : m_pieces) piece->Show(show);
}

bool wxStaticTextVector::IsShown() const { return m_pieces.front()->IsShown(); }

wxPoint wxStaticTextVector::GetPosition() const { return m_pieces.front()->GetPosition(); }

wxSize wxStaticTextVector::GetSize() const
{
    wxSize size(0, m_pieces.front()->GetSize().y);
    for (const wxStaticText* piece : m_pieces) size.x += piece->GetSize().x;
    return size;
}

int wxStaticTextVector::HitTest(int x, int y) const
{
    // Hidden pieces keep their rectangle, so visibility is tested as well.
    for (std::size_t i = 0; i < m_pieces.size(); ++i)
        if (m_pieces[i]->IsShown() && m_pieces[i]->GetRect().Contains(x, y)) return static_cast<int>(i);
    return -1;
}

int wxStaticTextVector::IndexOf(const wxObject* window) const
{
    for (std::size_t i = 0; i < m_pieces.size(); ++i)
        if (m_pieces[i] == window) return static_cast<int>(i);
    return -1;
}

std::size_t wxStaticTextVector::LengthBefore(std::size_t i) const
{
    std::size_t length = 0;
    // Measured on the label text and not the raw label, so an escaped ampersand counts once. An i
    // beyond the row gives the length of all pieces.
    for (std::size_t k = 0; k < i && k < m_pieces.size(); ++k) length += m_pieces[k]->GetLabelText().length();
    return length;
}

std::string wxStaticTextVector::LinkOf(std::size_t i) const
{
    std::lock_guard<std::mutex> lock(csVecDescAndLink);
    // Returns a copy made under the lock, which stays valid when the list is rebuilt.
    return i < vecDescAndLink.size() ? vecDescAndLink[i].second : std::string();
}
