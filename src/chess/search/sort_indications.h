#pragma once
// TSortIndications: a problem's hints for the order in which the search tries White's moves.
//
// Least form: the indications are kept as the text of their "//@SortIndications: " line, so
// that problem files keep them unchanged through a read and a write. The records and their
// matching grow here with the white-move ordering.

#include <string>

struct TSortIndications {
    std::string m_strText;           // the indications in their text form, trimmed
    bool m_bUnnumbered = false;      // the indications carry no move numbers
    signed char m_chLetterMax = 0;   // highest letter used by lettered indications

    bool empty() const { return m_strText.empty(); }
    void clear() { m_strText.clear(); }

    // Replaces the indications by those of the text (without spaces at both ends).
    void FromString(const std::string& text);
    // The indications as text, read back by FromString.
    std::string ToString() const { return m_strText; }
    // Mirrors the indications with the board between the a-file and the h-file: the file of
    // every square changes (a and h, b and g, ...); pieces, marks and move numbers stay. A
    // castling indication becomes the king's move it stands for, mirrored ("0-0" gives d1>b1).
    void MakeMirror();
};
