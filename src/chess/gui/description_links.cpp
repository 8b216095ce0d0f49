/*
 * Finds database references and web addresses in a description, splits the text into plain and
 * link segments, and hands an address to the desktop. IdentifyYACPDBLink drives the main search:
 * GetNextPosThatLooksLikeProblemId tells where the next reference starts, GetLinkEnd where it ends
 * and which number it has, and TargetAddress builds the page address. The search runs on an
 * upper-case copy whose offsets must fit the text itself. IdentifyLink is a simpler split around
 * one web address. No state is kept between calls.
 */
#include "chess/gui/description_links.h"

#include <cctype>
#include <cwctype>

#include "chess/gui/desktop_open.h"
#include "chess/util/gui_service.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"


namespace {

constexpr std::size_t npos = std::wstring::npos;

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Converts character by character, so the result is as long as the text and an offset found in one
// is valid in the other.
std::wstring ToUpper(const std::wstring& text)
{
    std::wstring upper = text;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return upper;
}

// Whether text continues at pos with the ASCII word (compared in any letter case).
bool StartsWithNoCase(const std::wstring& text, std::size_t pos, const wchar_t* word)
{
    // The word must be given in upper case, because just the text's side is converted.
    for (std::size_t k = 0; word[k]; ++k) {
        if (pos + k >= text.size()) return false;
        if (std::towupper(static_cast<wint_t>(text[pos + k])) != static_cast<wint_t>(word[k])) return false;
    }
    return true;
}

// The first occurrence of one pattern at or after `from` that stands at a word start and
// meets the pattern's own condition. The scan gives up at an occurrence that ends the text,
// and at "HTTP:/" or "HTTPS:/" ending it.
std::size_t GetNextProblemLinkPos(const std::wstring& upper, std::size_t from, const std::wstring& text,
                                  const std::wstring& pattern, bool letterPattern)
{
    const bool web = pattern == L"HTTP";
    for (std::size_t i = upper.find(pattern, from); i != npos; i = upper.find(pattern, i + 1)) {
        std::size_t after = i + pattern.size();
        // An occurrence at the very end has no number behind it, and the digit test below reads
        // upper[after], so the end is ruled out first.
        if (after == upper.size()) return npos;
        if (web) {
            const std::size_t colon = upper.compare(after, 1, L"S") == 0 ? after + 1 : after;
            if (upper.compare(colon, 2, L":/") == 0 && colon + 2 == upper.size()) return npos;
        }
        // "XY12" gives no reference because a letter stands before the Y; "(Y12" gives one.
        if (i > 0 && std::iswalnum(static_cast<wint_t>(upper[i - 1]))) continue;
        if (web) {
            if (upper.compare(after, 1, L"S") == 0) ++after;
            if (upper.compare(after, 3, L"://") == 0) return i;
            continue;
        }
        if (!IsDigit(upper[after])) continue;
        // A database letter must be a capital in the text itself: "Y12" is a reference and "y12"
        // is not, while "yacpdb=12" is accepted in any case.
        if (letterPattern && text[i] != pattern[0]) continue;
        return i;
    }
    return npos;
}

// The address of a reference by the database letter that starts it.
std::string TargetAddress(wchar_t letter, const std::string& id, const std::wstring& shown)
{
    const TDescriptionLinkHosts& h = g_descriptionLinkHosts;
    // The letter is taken from the upper-case copy, so "yacpdb=" falls under Y, and a web address,
    // which starts with H, reaches the default.
    switch (letter) {
        case L'Y': return "https://" + h.m_sYacpdb + "/?id=" + id;
        case L'P': return "https://" + h.m_sPdb + "/search.jsp?expression=PROBID='P" + id + "'";
        case L'A': return "https://" + h.m_sFurtherDb + "/search5.php?spalten=ProblemNr&search=" + id;
        case L'M': return "https://" + h.m_sMeson + "/meson/pidsearch.pl?pid=" + id + "&type=search";
        case L'G': return "https://" + h.m_sGameknot + "/comment.pl?t=2&k=" + id;
        case L'S':
            return "https://" + h.m_sChessStar + "/en/competitions/standard/annual/annual.php?ELEMENT_ID=" + id;
        default: return wstring2string(shown);  // a web address links to itself
    }
}

}  // namespace

std::size_t GetHttpLinkEnd(const std::wstring& text, std::size_t pos)
{
    std::size_t end;
    if (StartsWithNoCase(text, pos, L"HTTP://"))
        end = pos + 7;
    else if (StartsWithNoCase(text, pos, L"HTTPS://"))
        end = pos + 8;
    else
        return pos + 1;
    // A comma, a colon or a blank is not in the set and ends the address. A full stop is in it, so
    // one that closes the sentence becomes part of the address.
    static const std::wstring extra = L"!#$%&'()*+-./=?_";
    while (end < text.size() &&
           (std::iswalnum(static_cast<wint_t>(text[end])) || extra.find(text[end]) != npos))
        ++end;
    return end;
}

std::size_t GetLinkEnd(const std::wstring& text, std::size_t pos, std::string& id)
{
    id.clear();
    if (StartsWithNoCase(text, pos, L"HTTP")) return GetHttpLinkEnd(text, pos);
    // 7 is the length of "YACPDB=" and 1 that of a database letter. "YACPDB=123" at position 0
    // gives the id "123" and the end 10.
    std::size_t end = pos + (StartsWithNoCase(text, pos, L"YA") ? 7 : 1);
    while (end < text.size() && IsDigit(text[end])) id += static_cast<char>(text[end++]);
    return end;
}

std::size_t GetNextPosThatLooksLikeProblemId(const std::wstring& upper, std::size_t from,
                                             const std::wstring& text)
{
    static const std::pair<const wchar_t*, bool> patterns[] = {
        {L"YACPDB=", false}, {L"Y", true}, {L"P", true}, {L"A", true},
        {L"M", true},        {L"G", true}, {L"S", true}, {L"HTTP", false}};
    // npos is the largest value of its type, so a position that is found replaces it, and it
    // remains when no pattern matches.
    std::size_t best = npos;
    for (const auto& [pattern, letter] : patterns) {
        const std::size_t pos = GetNextProblemLinkPos(upper, from, text, pattern, letter);
        if (pos < best) best = pos;
    }
    return best;
}

bool IdentifyYACPDBLink(const std::wstring& text, std::vector<Three<std::wstring, std::string, std::wstring>>& segments)
{
    // The vector may already hold segments, so success is judged by its growth and not by its
    // being filled.
    const std::size_t first = segments.size();
    std::wstring rest = text;
    std::wstring upper = ToUpper(rest);
    // GetLinkEnd returns more than k, so each round shortens the rest and the loop ends. "see P12,
    // Y3" becomes "see ", the link "P12", ", " and the link "Y3".
    for (std::size_t k = GetNextPosThatLooksLikeProblemId(upper, 0, rest); k != npos;
         k = GetNextPosThatLooksLikeProblemId(upper, 0, rest)) {
        std::string id;
        const std::size_t end = GetLinkEnd(rest, k, id);
        const std::wstring shown = rest.substr(k, end - k);
        if (k > 0) segments.push_back({rest.substr(0, k), "", L""});
        segments.push_back({shown, TargetAddress(upper[k], id, shown), L""});
        // The text after the reference is searched again, its first character a word start.
        rest = end < rest.size() ? rest.substr(end) : std::wstring();
        upper = ToUpper(rest);
    }
    if (segments.size() == first) return false;
    if (!rest.empty()) segments.push_back({rest, "", L""});
    return true;
}

bool IdentifyLink(const std::wstring& text, std::vector<Three<std::wstring, std::string, std::wstring>>& segments)
{
    const std::wstring upper = ToUpper(text);
    std::size_t start = upper.find(L"HTTP://");
    if (start == npos) start = upper.find(L"HTTPS://");
    if (start == npos) return false;
    std::size_t end = text.find(L' ', start);
    if (end == npos) end = text.size();
    if (start > 0) segments.push_back({text.substr(0, start), "", L""});
    const std::wstring address = text.substr(start, end - start);
    segments.push_back({address, wstring2string(address), L""});
    if (end < text.size()) segments.push_back({text.substr(end), "", L""});
    return true;
}

bool IsOpenableLink(const std::string& address)
{
    const auto startsNoCase = [&](const char* scheme) {
        for (std::size_t k = 0; scheme[k]; ++k)
            if (k >= address.size() || std::tolower(static_cast<unsigned char>(address[k])) != scheme[k]) return false;
        return true;
    };
    // The length doubles as the verdict: 0 means that neither scheme matched, and an address no
    // longer than its prefix names no host and is refused.
    const std::size_t prefix = startsNoCase("https://") ? 8 : startsNoCase("http://") ? 7 : 0;
    if (prefix == 0 || address.size() == prefix) return false;
    return true;
}

bool OpenLink(const std::string& address)
{
    // The scheme is tested here, so a caller such as FindPosInDatabase needs no test of its own.
    if (!IsOpenableLink(address)) return false;
    // The address is the opener's one argument; no shell ever reads it.
    return OpenInDesktop(address);
}
