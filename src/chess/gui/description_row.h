#pragma once
// The problem description at the top of the canvas as a row of static texts, one per segment
// of the text: plain pieces in black (or the problem's colour), link pieces in blue with a
// blue line under them. Which parts are links is decided by the link recognition.

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <mutex>
#include <string>
#include <vector>

#include "chess/util/gui_service.h"

class wxDC;
class wxStaticText;
class wxWindow;

// The segments of the description shown on the canvas (GUI thread), and their guard: a mutex
// serves as the guard, since every user runs on the GUI thread and none waits long.
extern std::vector<Three<std::wstring, std::string, std::wstring>> vecDescAndLink;
extern std::mutex csVecDescAndLink;
// The address of the link under the last right press in the description.
extern std::string g_sLastLinkRightClicked;

// Rebuilds vecDescAndLink for a text: database references first, then web addresses; a text
// with neither is one plain segment.
void FillVecDescAndLink(const std::wstring& text);
// The text with every "&" doubled, so that a menu shows it literally.
std::string EscapeAmpersands(const std::string& text);

class wxStaticTextVector {
public:
    // The row starts with the canvas's description label, which gets the description's
    // tooltip at once, as every later piece does when it is made.
    explicit wxStaticTextVector(wxStaticText* first);

    // Makes the pieces show the text's segments side by side, each as wide as its text; new
    // pieces are created with the first one's parent and bound by bindPiece. The widths are
    // measured with the pieces' own font, not the paint's device context, because the pieces
    // show the text in that font.
    template <class TBind>
    void SetLabelText(const std::wstring& text, TBind bindPiece)
    {
        FillVecDescAndLink(text);
        Relabel(bindPiece);
    }
    // The same for the segments vecDescAndLink holds now (filled by FillVecDescAndLink).
    template <class TBind>
    void ShowSegments(TBind bindPiece)
    {
        Relabel(bindPiece);
    }
    // The first piece moves to the point, every further one follows its predecessor.
    void SetPosition(wxPoint point);
    // Plain pieces take the colour; link pieces stay blue.
    void SetPlainColour(const wxColour& colour);
    void DrawLinkUnderscores(wxDC& dc) const;

    void Show(bool show = true);
    void Hide() { Show(false); }
    bool IsShown() const;
    wxPoint GetPosition() const;
    // The width of all pieces together and the first one's height.
    wxSize GetSize() const;
    // The piece that contains the point of the parent's coordinates, or -1.
    int HitTest(int x, int y) const;
    // The index of the window among the pieces, or -1.
    int IndexOf(const wxObject* window) const;
    std::size_t size() const { return m_pieces.size(); }
    wxStaticText* operator[](std::size_t i) const { return m_pieces[i]; }
    // The text of the pieces before the piece i.
    std::size_t LengthBefore(std::size_t i) const;
    // The address of piece i's segment; empty for plain text.
    std::string LinkOf(std::size_t i) const;

private:
    template <class TBind>
    void Relabel(TBind bindPiece)
    {
        while (m_pieces.size() < vecDescAndLink.size()) m_pieces.push_back(bindPiece(NewPiece()));
        Update();
    }
    wxStaticText* NewPiece();
    // Drops pieces beyond the segments and gives every piece its segment's text, size and look.
    void Update();

    std::vector<wxStaticText*> m_pieces;
    wxColour m_plainColour{0, 0, 0};
};
