#pragma once
// Variants: named lines of play stored with a problem, each move with its text and a comment.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "chess/board/core/move.h"

class TChessboard;

// One move of a variant: the move, its long-notation text (without check or mate marks) and
// the user's comment.
struct TMoveWithDescriptionAndComment : TMoveWithDescription {
    std::wstring m_wstrComment;  // empty when there is none

    TMoveWithDescriptionAndComment() = default;
    TMoveWithDescriptionAndComment(const TMove& move, std::string description,
                                   std::wstring comment)
        : TMoveWithDescription(move, std::move(description)),
          m_wstrComment(SanitizeComment(std::move(comment)))
    {
    }

    // A comment is written between "[" and "]" on one line: "]", CR and LF would end it early,
    // so they are removed.
    static std::wstring SanitizeComment(std::wstring comment);
    void SetComment(std::wstring comment) { m_wstrComment = SanitizeComment(std::move(comment)); }
};

// Main-variant names indexed by the UI language (Polish, English, Ukrainian).
extern const wchar_t* const wszMainVariant[3];

// A named line of play; index 0 is White's first move.
class TVariant {
public:
    std::wstring m_wstrName;
    std::vector<TMoveWithDescriptionAndComment> m_vecMoves;

    TVariant() = default;
    explicit TVariant(std::wstring name) : m_wstrName(SanitizeName(std::move(name))) {}

    // Names and moves compared by squares, promotion type and comments.
    bool operator==(const TVariant& other) const;
    // Variants are ordered by name alone.
    bool operator<(const TVariant& other) const { return m_wstrName < other.m_wstrName; }

    // A name is written between "{" and "}" on one line: "}", CR and LF are removed.
    static std::wstring SanitizeName(std::wstring name);
    void SetName(std::wstring name) { m_wstrName = SanitizeName(std::move(name)); }

    // Mirrors the line between the a-file and the h-file; a castling move has no mirror image,
    // so the variant is cut there and the result is false.
    bool MakeMirror();

    static std::wstring CurrentLangIfMainVariant(const std::wstring& name);
    static std::wstring EnglishIfMainVariant(const std::wstring& name);

    // The variant as text. withNumbers 0 gives the plain form of problem files, which FromString
    // reads back; non-zero the numbered display form. nameMode: negative no name, 0 the stored
    // name, positive the main variant under its English name. With a board each move is played
    // to add check, mate and stalemate marks (and the short notation when asked).
    std::wstring ToString(bool withComments, signed char nameMode, signed char withNumbers,
                          const TVariant* branchBase, const TVariant* previous,
                          const TChessboard* board, bool shortNotation) const;

    // Reads the next move token of the plain form and its comment; false at the end of the text
    // or of the line, with the cursor left there.
    bool GetMoveDescAndComment(const wchar_t*& cursor, std::wstring& description,
                               std::wstring& comment) const;

    // Puts "k. " before the description of White's k-th move; a description that begins with
    // a digit from 1 to 9 keeps its own number and does not advance the count.
    void AddMoveNumbers();
    // The line played from `board` as an indication list ("1.Kd4-e5; 2.Nf6-g8+"): White's
    // moves with their numbers and a "+" for a check; the text ends where a move cannot be
    // made or no ply is left.
    std::string ToSortIndications(const TChessboard& board) const;

    // Fills the variant from its plain form; name and moves change only when the whole text was
    // read. Errors of the move reader pass through.
    void FromString(const std::wstring& text, bool translateMainName);
};

// Orders sets of variant pointers by the variants' names: two variants of one name are one
// element.
struct VariantComparer {
    bool operator()(const TVariant* a, const TVariant* b) const { return a->m_wstrName < b->m_wstrName; }
};
using TVariantSet = std::set<TVariant*, VariantComparer>;

// Two variants with the same descriptions (and comments, and names, when asked).
bool AreVariantsTheSame(const TVariant& a, const TVariant& b, bool compareComments,
                        bool compareNames);

// The stored variants of a problem by name.
class TVariants : public std::map<std::wstring, TVariant> {
public:
    // The main variant in any language, or end(); language receives the language found.
    iterator GetMainVariant(long& language);
    // Renames the main variant to the name of the given language.
    void SetLanguage(long language);
    // The "//!VARIANTS" block of a problem's text; empty when there are no variants.
    std::wstring ToString(bool withComments, bool englishMainName) const;
};
