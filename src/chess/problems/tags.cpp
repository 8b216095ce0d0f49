// Tags of problems: the translation table of known theme tags and the texts made from tags.
#include "chess/problems/problem.h"

#include <array>
#include <vector>

#include "chess/problems/problem_services.h"
#include "chess/problems/tags.h"

// Polish, English and Ukrainian text of every known tag; the Ukrainian column is filled from
// the English one by InitializeSetsTags.
std::vector<std::array<std::wstring, 3>> g_vecTagTranslation = {
    {L"roszada", L"castling", L""},
    {L"długa roszada", L"castling long", L""},
    {L"krótka roszada", L"castling short", L""},
    {L"klatka", L"skittles setup", L""},
    {L"wąż morski", L"sea snake", L""},
    {L"unikanie pata", L"stalemate avoidance", L""},
    {L"zagrożenie patem", L"stalemate avoidance", L""},
    {L"wahadło", L"pendulum", L""},
    {L"promocja na gońca", L"underpromotion to Bishop", L""},
    {L"promocja na skoczka", L"underpromotion to Knight", L""},
    {L"promocja na wieżę", L"underpromotion to Rook", L""},
    {L"wielokrotna promocja na gońca", L"underpromotion to Bishop (multiple)", L""},
    {L"wielokrotna promocja na skoczka", L"underpromotion to Knight (multiple)", L""},
    {L"wielokrotna promocja na skoczka w obronie", L"underpromotion to Black Knight (multiple)", L""},
    {L"wielokrotna promocja na wieżę", L"underpromotion to Rook (multiple)", L""},
    {L"wielokrotna promocja na wieżę w obronie", L"underpromotion to Black Rook (multiple)", L""},
    {L"wielokrotna promocja na hetmana", L"promotion to Queen (multiple)", L""},
    {L"wielokrotna promocja na hetmana w obronie", L"promotion to Black Queen (multiple)", L""},
    {L"podwójny szach", L"double check", L""},
    {L"poświęcenie dużej ilości materiału", L"considerable sacrifice", L""},
    {L"symetryczna pozycja", L"symmetrical position", L""},
    {L"mat idealny", L"ideal mate", L""},
    {L"mat wzorowy", L"model mate", L""},
    {L"wściekła wieża", L"Siegfried (Rook)", L""},
    {L"wściekła dama", L"Siegfried (Queen)", L""},
    {L"wściekły goniec", L"Siegfried (Bishop)", L""},
    {L"mat Beniowskiego", L"smothered mate", L""},
    {L"obustronny zugzwang", L"dual zugzwang", L""},
    {L"mat pionkiem", L"pawn mate", L""},
    {L"cyfry/litery", L"scaccografia/letters/digits", L""},
    {L"nieprawidłowa pozycja", L"illegal position", L""},
    {L"wędrówka hetmana", L"staircase", L""},
    {L"przesłona Plachuty", L"Plachutta", L""},
    {L"przesłona (Plachuty/Nowotnego etc.)", L"Plachutta/Novotny", L""},
    {L"przesłona+kontrprzesłona", L"Plachutta/Novotny blocking + counterblocking", L""},
    {L"kontrprzesłona", L"counterblocking (Plachutta/Novotny)", L""},
    {L"ruchy jednym pionkiem", L"one pawn's moves", L""},
    {L"figury z promocji na szachownicy", L"promoted material on board", L""},
    {L"bicie w przelocie", L"en passant", L""},
    {L"marsz pionka", L"the pawn's march", L""},
    {L"przeryw", L"pawn break", L""},
    {L"nieoczekiwana zmiana miejsc", L"change of places", L""},
    {L"totalna bierność :)", L"total passivity", L""},
    {L"Feniks", L"Phoenix", L""},
    {L"ulubione", L"favourites", L""},
    {L"wędrówka po diagonali", L"moves on diagonal", L""},
    {L"zamurowanie", L"bricking up", L""},
    {L"zamurowanie figury", L"bricking up a figure", L""},
    {L"wędrówka króla", L"King's walk", L""},
    {L"odciągnięcie", L"pulling away", L""},
    {L"zderoszowanie", L"decastling", L""},
};

// Indexed like the table's columns: 0 Polish, 1 English, 2 Ukrainian. The sets are empty until
// InitializeSetsTags has run, and until then SetLanguageForKeywords recognizes no tag.
std::set<std::wstring> g_setsTags[3];

// The Ukrainian text is filled in before the row is inserted, so the empty placeholder never
// enters the third set. A second call changes nothing: filled columns are kept and the sets ignore
// duplicates.
void InitializeSetsTags()
{
    for (auto& row : g_vecTagTranslation) {
        if (row[2].empty()) row[2] = row[1];
        for (int l = 0; l < 3; ++l) g_setsTags[l].insert(row[l]);
    }
}

namespace {
// Any index above 2 falls back to English, including a negative number converted to unsigned long.
unsigned long ClampLanguage(unsigned long l) { return l > 2 ? 1 : l; }
}  // namespace

// Looks for an exact, case-sensitive match in the source column and returns the empty string for a
// tag that is not in the table.
std::wstring TProblem::TranslateTag(unsigned long from, const std::wstring& tag, unsigned long to)
{
    from = ClampLanguage(from);
    to = ClampLanguage(to);
    // The first matching row wins. "stalemate avoidance" stands in two rows, so from English to
    // Polish it gives "unikanie pata", and "zagrożenie patem" does not survive a round trip
    // through English.
    for (const auto& row : g_vecTagTranslation)
        if (row[from] == tag) return row[to];
    return L"";
}

// Replaces the known tags by their text in the given language; tags found in none of the other
// languages' sets stay as they are. Changes are collected first and applied afterwards, because
// erasing from m_setKeywords inside the loop over it would invalidate the iteration.
void TProblem::SetLanguageForKeywords(unsigned long language)
{
    language = ClampLanguage(language);
    std::set<std::wstring> additions, removals;
    for (const std::wstring& tag : m_setKeywords) {
        for (unsigned long source = 0; source < 3; ++source) {
            // A tag can match two sources, since the Ukrainian column may hold the English text.
            // Going to Polish, "pendulum" matches columns 1 and 2, and both give "wahadło", which
            // the additions set keeps once.
            if (source == language || !g_setsTags[source].count(tag)) continue;
            additions.insert(TranslateTag(source, tag, language));
            removals.insert(tag);
        }
    }
    // Removals must come before additions. Going from English to Ukrainian, "pendulum" translates
    // to itself and is in both sets; in the opposite order it would be added and then lost.
    for (const auto& tag : removals) {
        m_setKeywords.erase(tag);
        RemoveKeyword(tag);
    }
    for (const auto& tag : additions) {
        m_setKeywords.insert(tag);
        AddKeyword(tag);
    }
}

// Writes a header line and then one prefixed line per tag, in the set's sorted order. Without tags
// the result is empty, with no header. Tags are written as they are, so a line break inside one
// would split its line.
std::wstring TProblem::GetKeywords() const
{
    if (m_setKeywords.empty()) return L"";
    std::wstring text = L"//#TAGS\n";
    for (const auto& tag : m_setKeywords) text += L"//#" + tag + L"\n";
    return text;
}

std::wstring TProblem::GetCommaSeparatedKeywords() const
{
    std::wstring text;
    for (const auto& tag : m_setKeywords) {
        if (!text.empty()) text += L", ";
        text += tag;
    }
    return text;
}

// Line breaks are dropped, not replaced, so the text on both sides is joined: "a\r\nb" becomes
// "ab". This keeps a tag on the single line GetKeywords gives it.
std::wstring TProblem::SanitizeTag(std::wstring tag)
{
    std::erase_if(tag, [](wchar_t c) { return c == L'\r' || c == L'\n'; });
    return tag;
}

// Each line break character becomes one blank, so words stay apart and the length is unchanged;
// "\r\n" leaves two blanks.
std::wstring TProblem::SanitizeDescription(std::wstring description)
{
    for (wchar_t& c : description)
        if (c == L'\r' || c == L'\n') c = L' ';
    return description;
}
