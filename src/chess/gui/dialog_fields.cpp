/*
 * Reads squares and moves out of dialog text and measures or lines up the controls of a dialog.
 * The overloads that take a control fetch its trimmed text through ControlText and pass it to the
 * string overloads, which parse it and show the message for bad input themselves. A caller that
 * gets 254 or -2 therefore only has to stop.
 */
#include "chess/gui/dialog_fields.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <cctype>
#include <vector>

#include "chess/board/core/chessboard.h"
#include "chess/control/result_texts.h"
#include "chess/util/gui_service.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

namespace {

// A null control reads as empty text, so mayBeEmpty decides about it just as about a blank field.
std::string ControlText(const wxTextCtrl* control)
{
    return control ? Trim(std::string(control->GetValue().mb_str(wxConvLibc))) : std::string();
}

void InvalidMove(const char* label)
{
    const std::wstring text = std::wstring(LangText(L"Nieprawidłowe posunięcie: \n", L"Invalid move: \n",
                                                    L"Недійсний хід: \n")) +
                              string2wstring(label) + L"\"";
    MessageBoxWxW(hMainWindow, text.c_str(), LangInformationCaption(), MB_ICONINFORMATION);
}

}  // namespace

unsigned char GetDialogField(const std::string& typed, const char* label, bool mayBeEmpty)
{
    std::string text = typed;
    // With three characters the first is dropped unchecked, so "Ne4" is read as "e4".
    if (text.size() == 3) text.erase(0, 1);
    if (text.size() == 2) {
        const char file = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        const char rank = text[1];
        // Squares run from 0 (a1) to 63 (h8), clear of the special values 254 and 255; "e4" gives
        // 3 * 8 + 4 = 28.
        if (file >= 'A' && file <= 'H' && rank >= '1' && rank <= '8')
            return static_cast<unsigned char>((rank - '1') * 8 + (file - 'A'));
    }
    if (text.empty() && mayBeEmpty) return 255;
    MessageBoxWxW(hMainWindow, (L"Invalid piece (" + string2wstring(label) + L")").c_str(), LangInformationCaption(),
                  MB_ICONINFORMATION);
    return 254;
}

unsigned char GetDialogField(const wxTextCtrl* control, const char* label, bool mayBeEmpty)
{
    return GetDialogField(ControlText(control), label, mayBeEmpty);
}

// Moves are appended, so the count returned includes those the list held before the call. After -2
// the moves read ahead of the bad word are still in the list.
int16_t GetDialogMove(const std::string& text, const TChessboard& board, const char* label, TMoves<TMove>& moves,
                      bool mayBeEmpty, bool several)
{
    if (text.empty()) {
        if (mayBeEmpty) return -1;
        InvalidMove(label);
        return -2;
    }
    std::vector<std::string> words;
    if (several) {
        std::size_t at = 0;
        while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
            const std::size_t end = text.find(' ', at);
            words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end;
        }
    } else {
        words.push_back(text);
    }
    try {
        for (std::string& word : words) {
            std::vector<char> buffer(word.begin(), word.end());
            buffer.push_back('\0');
            const TMove move = board.GetMoveFromString(buffer.data(), true);
            // The throw ends in the handler below, so an illegal move and one the parser throws on
            // give the same message.
            if (!board.IsMoveValid(move)) throw std::string("Illegal move");
            moves.push_back(move);
        }
    } catch (...) {
        InvalidMove(label);
        return -2;
    }
    return static_cast<int16_t>(moves.size());
}

int16_t GetDialogMove(const wxTextCtrl* control, const TChessboard& board, const char* label, TMoves<TMove>& moves,
                      bool mayBeEmpty, bool several)
{
    return GetDialogMove(ControlText(control), board, label, moves, mayBeEmpty, several);
}

int GetRightSide(const wxWindow* control)
{
    return control->GetPosition().x + control->GetSize().x;
}

int GetBottomSide(const wxWindow* control)
{
    return control->GetPosition().y + control->GetSize().y;
}

wxBoxSizer* MakeDialogRow(std::initializer_list<wxWindow*> controls, int gap)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* control : controls) {
        if (!control) continue;
        // The gap goes in only before a later control, so a skipped null leaves no double gap: a,
        // null, b becomes a, 4 pixels, b.
        if (!row->IsEmpty()) row->AddSpacer(gap);
        row->Add(control, 0, wxALIGN_CENTER_VERTICAL);
    }
    return row;
}
