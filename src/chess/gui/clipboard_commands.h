#pragma once
// The clipboard commands of the main window: the copy commands (problem text, FEN, moves made,
// stored variants) and the paste of a position or a problem, with the small text tests that
// paste shares with the readers of problem descriptions from other sources. GUI thread only.
//
// Pasted text is outside input: it is only ever read as chess text. Nothing in it names a file
// that is opened or a command that is run, and a paste that cannot be read changes nothing.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class TChessboard;
class TProblem;

// The clipboard's text; empty when there is none. With reportFailure a clipboard that cannot
// be opened is reported as "Paste operation failed".
std::wstring GetStringFromClipboard(bool reportFailure);
void CopyTextToClipboard(const std::wstring& text);

// The problem text of the board: the problem's id, a blank and the board text (asks first when
// the board is not the starting position or its castling and en-passant rights cannot be told
// from the squares).
void CopyChessboardToClipboard(const TChessboard* board, bool withVariants, bool withTags);
// The FEN code of the shown board: its placement field alone or the whole code.
void CopyFENCodeToClipboard(bool positionOnly);
// The moves leading from the root to the board (the shown board when null): "1. e2-e4 e7-e5 "
// with check marks and, at the end of the line, "x" for mate. Empty while the problem runs.
std::string MovesMadeAsString(bool shortNotation, const TChessboard* board);
bool CopyMovesToClipboard(bool shortNotation);
// The stored variants, one per line, the main variant first and the others where they branch
// off it. commentsMode 0 or 1 includes comments or not; above 1 asks when there are comments.
std::wstring GetVariantsAsString(TProblem* problem, int commentsMode, bool shortNotation);
void CopyVariantsToClipboard(bool shortNotation);
// Replays a move list on the current problem's shown board; nothing changes when it fails.
void TryMakeMovesOnProgramBoard(const std::string& moves);

// Reads the clipboard into the current problem: a move list from the shown position, a FEN code
// (also without slashes), a position id, a problem text, a problem description from a problem
// database, or known tags, in that order. asMirror mirrors the position between the a- and the
// h-file. Refused while the problem is being solved or a variant is shown.
void PasteChessboardFromClipboard(TProblem* problem, bool asMirror);

// Appends the problems of a long text of problem descriptions copied from a problem database
// that have exactly one key and no shorter mate, up to the bulk-insert stipulation (prizedOnly:
// prize winners only), to the open file, which is then saved.
void BulkPasteFromClipboard(TProblem* problem, bool prizedOnly);
// The candidate pieces of a bulk text and its format: 0 plain, 1 ".olv", 2 diagram.
std::vector<std::wstring> BulkDivide(const std::wstring& text, int& format);
// The pieces between the separators (an empty last piece when the text ends with one).
std::vector<std::wstring> SplitStringByStr(const std::wstring& text, const std::wstring& separator);

// -1 when the text starts with a FEN placement field; with prefixMode 5 when it starts with
// "FEN: " and a placement; otherwise the first offset from 1 on where a placement starts; 0
// when there is none.
int64_t DoesItSeemToContainFEN(const std::string& text, bool prefixMode);
// The comma-separated items of the text that are known tags.
void FindKeywords(const std::wstring& text, std::set<std::wstring>& keywords);
// White figurine symbols as piece letters, the multiplication sign as ":".
std::wstring ChangeFigureCodesToLetters(std::wstring text);
