#pragma once
// Services the problem module takes from its neighbours: the UI language, the message channel,
// explicit text conversions and the board operations it needs. Private to src/chess/problems.

#include <atomic>
#include <string>

#include "chess/board/core/move.h"
#include "chess/util/options.h"
#include "chess/util/ui_texts.h"

class TChessboard;

// Set while the application closes: boards are then left to the end of the process.
extern std::atomic<bool> g_bClosingApp;

namespace problem_text {

// UTF-8 to wide text; invalid UTF-8 throws std::range_error.
std::wstring FromUtf8(const std::string& text);
std::string ToUtf8(const std::wstring& text);
// Narrow text of a file without the UTF-8 marker: every byte is one character (ISO 8859-1),
// so ASCII reads unchanged whatever the process locale.
std::wstring FromLatin1(const std::string& text);
// Language index clamped to 0..2 (values above 2 count as English).
unsigned long Language();
// Text of a three-language table.
template <class TText>
TText ByLanguage(TText polish, TText english, TText ukrainian)
{
    unsigned long l = Language();
    return l == 0 ? polish : l == 2 ? ukrainian : english;
}

}  // namespace problem_text

// Where the problem module shows its warnings and questions: the hook when one is installed
// (tests), else the window's message box; without a window, warnings go to the standard error
// stream and questions get "No".
struct TProblemMessages {
    // Window-style type flags (48 warning, 36 yes/no question); returns 6 yes, 7 no, else 1.
    int (*m_pfnMessageBox)(unsigned long owner, const std::wstring& text,
                           const std::wstring& caption, unsigned int type) = nullptr;
};
extern TProblemMessages g_problemMessages;
int ProblemMessageBox(unsigned long owner, const std::wstring& text, const std::wstring& caption,
                      unsigned int type);

namespace problem_board {

// Default node state of a board made by the problem module (squares empty, no kings placed).
void InitNode(TChessboard& board);
// Sets the 64 squares from a FEN placement field and rebuilds the derived fields; false when
// the text is no placement (an impossible position is taken all the same).
bool SetPlacement(TChessboard& board, const std::string& fen);
// The placement field of the 64 squares.
std::string GetPlacement(const unsigned char* squares);
// Rebuilds king squares, check state and piece counts; throws ChessException for a position
// that cannot be a problem when throwing is true, else returns false.
bool FillKingInfo(TChessboard& board, bool throwing);

}  // namespace problem_board
