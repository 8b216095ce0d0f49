#pragma once
// Problem descriptions copied from public problem databases and web pages: the LaTeX export of
// the PDB of Die Schwalbe, the YAML-like entries of YACPDB, or the plain text of a page that
// shows a problem. They are read into a ProblemInfo and applied to the problem being edited.
//
// The reader and ProblemInfo are free functions and a struct of the window's paste commands,
// not members of TChessboard: they read with the paste's FEN scan (DoesItSeemToContainFEN of
// clipboard_commands.h), and only the paste and the bulk paste use them, while TChessboard's
// members belong to the engine library, which this folder is not part of.

#include <cstdint>
#include <string>

class TChessboard;

struct ProblemInfo {
    std::string m_strFEN;         // the position, or only its placement field
    std::wstring m_wstrAuthors;   // "First Surname", joined by ", "
    int32_t m_nYear = 0;
    int16_t m_nAwardPlace = 0;    // 1, 2 or 3 for a first, second or third prize or place
    uint8_t m_bOtherAward = 0;    // an award without a recognised place
    std::wstring m_wstrSourceId;  // "P1234567", "Y123", "M45", "A67", joined by ", "
    int32_t m_nStipulation = 0;   // n of mate in n
};

// Reads a description; true when the text was recognised as one (the fields may hold what was
// found even when not).
bool FromProblemDesc(const std::wstring& text, ProblemInfo& info);
// Applies the information to the board and its problem: the position, stipulation, description
// line and award tag. A position that cannot be taken changes nothing: its reason is thrown (a
// ChessException for a position refused, a narrow text for a code that is no placement).
void ApplyProblemInfo(TChessboard& board, const ProblemInfo& info);

// The short form of a database link line ("PDB: P123" -> "P123", "Meson: 45" -> "M45",
// "Albrecht: 67" -> "A67"); false for other lines.
bool IsForeignLink(const std::wstring& line, std::wstring& link);
// The placement field of two piece lists ("Ke1, Qd1, e2" and "Ke8"); "" when a word is bad.
std::string PiecesToFEN(const std::string& white, const std::string& black);
// With List, an author list of ";"-separated names written surname first, each in first-name
// order (AuthorNameFirst of sort_keys.h), joined with ", "; without it one name.
template <bool List>
std::wstring AuthorNameFirst(const std::wstring& names);
// The identifier a first line ends with: "P123" as it stands, digits as "Y" and the number, a
// Meson line with a position code in brackets as "M" and its number; "" otherwise.
std::wstring TryParseAsProblemId(const std::wstring& line);
