/*
 * Shortens a problem description while keeping its segments in step with the text. ShortenLinks
 * abbreviates the author names ahead of the first link, through ShortenNames and ShortenName, and
 * on request the link texts too, then hands back the joined text. If that text is cut further,
 * UpdateLinks trims the segments to match the cut. It refuses, leaving them unchanged, when links
 * still have their full text and one behind the cut would be lost.
 */
#include "chess/gui/description_shortening.h"

#include <cwctype>

#include "chess/util/gui_service.h"

namespace {

std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator, bool dropTrailingEmpty)
{
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::wstring::npos) {
            // "a,b," gives "a" and "b" with dropTrailingEmpty and a third, empty part without it.
            // An empty text gives one empty part either way, so callers get at least one.
            if (!(dropTrailingEmpty && start == text.size() && !parts.empty())) parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

bool LettersOnly(const std::wstring& word)
{
    for (wchar_t c : word)
        if (!std::iswalpha(static_cast<wint_t>(c))) return false;
    return true;
}

// A surname: not empty, an upper-case first letter, letters only with at most one inner hyphen.
bool IsSurname(const std::wstring& word)
{
    if (word.empty() || !std::iswupper(static_cast<wint_t>(word[0]))) return false;
    int hyphens = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
        // "Alpha-Beta" passes, while "Alpha-" and "Alpha-Beta-Gamma" do not.
        if (word[i] == L'-') {
            if (++hyphens > 1 || i == 0 || i + 1 == word.size()) return false;
        } else if (!std::iswalpha(static_cast<wint_t>(word[i]))) {
            return false;
        }
    }
    return true;
}

bool HasDigit(const std::wstring& text)
{
    for (wchar_t c : text)
        if (std::iswdigit(static_cast<wint_t>(c))) return true;
    return false;
}

bool EndsWithBlank(const std::wstring& text) { return !text.empty() && text.back() == L' '; }

}  // namespace

std::wstring ShortenName(const std::wstring& name)
{
    const std::vector<std::wstring> words = Split(name, L' ', false);
    if (words.size() < 2) return name;
    std::size_t surname = words.size();
    // Searched from the end, so that additions behind the surname are passed over: in "Alpha Beta
    // Jr." the dot rules out "Jr." and "Beta" is taken, which gives "A. Beta Jr.".
    for (std::size_t i = words.size(); i-- > 0;)
        if (IsSurname(words[i])) {
            surname = i;
            break;
        }
    // Without a surname, or with nothing in front of it, there is no first name to shorten.
    if (surname == words.size() || surname == 0) return name;
    std::wstring result;
    for (std::size_t i = 0; i < surname; ++i) {
        const std::wstring& word = words[i];
        // Short words, lower-case particles, existing initials and hyphenated names stay as they
        // are. Reading words[i + 1] is within bounds because i is below surname.
        const bool initial = word.size() >= 3 && std::iswalpha(static_cast<wint_t>(word[0])) &&
                             std::iswalpha(static_cast<wint_t>(word[1])) && std::iswupper(static_cast<wint_t>(word[0])) &&
                             LettersOnly(word) && words[i + 1] != L"-";
        result += initial ? std::wstring(1, word[0]) + L". " : word;
        // An initial already brings its blank. An empty word from a leading blank still adds one,
        // so " Alpha Beta" becomes " A. Beta" and keeps its gap after a comma.
        if (i + 1 < surname && !EndsWithBlank(result)) result += L' ';
    }
    for (std::size_t i = surname; i < words.size(); ++i) {
        if (!EndsWithBlank(result)) result += L' ';
        result += words[i];
    }
    return result;
}

std::wstring ShortenNames(const std::wstring& part, bool firstOnly)
{
    const std::vector<std::wstring> parts = Split(part, L',', true);
    std::wstring result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // A part with a digit (the source and year) ends the author list.
        if (HasDigit(parts[i])) {
            // From here on the parts are copied unchanged, so words of the source are not taken
            // for names.
            for (std::size_t j = i; j < parts.size(); ++j) {
                if (j > 0) result += L',';
                result += parts[j];
            }
            return result;
        }
        // At most three authors keep their place; a fourth gives "first et al.".
        const std::wstring name = firstOnly ? parts[i] : ShortenName(parts[i]);
        if (i == 0 || !firstOnly) {
            // Starts over on the original part, which discards the initials made so far. The
            // second run has firstOnly set and cannot come back here.
            if (i > 2 && !firstOnly) return ShortenNames(part, true);
            if (i > 0) result += L',';
            result += name;
        }
        // Added once, at the second author. Four authors and " Source 1999" give "Alpha Beta et
        // al., Source 1999", with the first name in full.
        if (firstOnly && i == 1) result += L" et al.";
    }
    return result;
}

void ShortenLinks(std::vector<Three<std::wstring, std::string, std::wstring>>& segments, std::wstring& text, bool keepLinks)
{
    std::wstring result;
    bool linkSeen = false;
    for (Three<std::wstring, std::string, std::wstring>& segment : segments) {
        if (segment.second.empty()) {
            if (!linkSeen) {
                const std::wstring shorter = ShortenNames(segment.first, false);
                // The full text goes to third just when something was gained, so an empty third
                // means that the names were left alone.
                if (shorter.size() < segment.first.size()) {
                    segment.third = segment.first;
                    segment.first = shorter;
                }
            }
        } else {
            linkSeen = true;
            // "P1234567" becomes "P..."; the address in second is untouched, so the link still
            // leads to its page.
            if (!keepLinks && !segment.first.empty())
                segment.first = std::wstring(1, segment.first[0]) + L"...";
        }
        result += segment.first;
    }
    text = result;
}

bool UpdateLinks(std::vector<Three<std::wstring, std::string, std::wstring>>& segments, const std::wstring&, const std::wstring& cut, bool linksShortened)
{
    std::wstring accumulated;
    for (std::size_t j = 0; j < segments.size(); ++j) {
        const std::size_t before = accumulated.size();
        accumulated += segments[j].first;
        // The segment lies wholly inside the cut text and stays as it is.
        if (cut.compare(0, accumulated.size(), accumulated) == 0 && cut.size() >= accumulated.size()) continue;
        // Tested before anything is changed, so that on false the caller still has all segments.
        if (!linksShortened)
            for (std::size_t k = j + 1; k < segments.size(); ++k)
                if (!segments[k].second.empty()) return false;
        // With "Alpha 1999 ", "P12" and " end" cut to "Alpha 1999 P12 e...", 14 characters precede
        // the last segment, which becomes " e...". A cut that stops exactly at the boundary leaves
        // an empty segment.
        segments[j].first = before < cut.size() ? cut.substr(before) : std::wstring();
        segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(j + 1), segments.end());
        return true;
    }
    return true;
}
