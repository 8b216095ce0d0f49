/*
 * Turns pasted problem text into a ProblemInfo and then writes that ProblemInfo onto a board and
 * its problem. Reading splits at once: text with the PDB export mark is read by its LaTeX fields,
 * and other text line by line, where a line is tried as one kind of information after another and
 * the order of the tests decides what it counts as. The small text helpers at the top serve both
 * readers. The reading half touches no board and keeps no state between calls, so a caller can
 * look at the result before applying it. Applying sets the position first and the stipulation,
 * description and award tag after it.
 */
#include "chess/gui/problem_descriptions.h"

#include <cwctype>
#include <regex>
#include <vector>

#include "chess/board/core/chessboard.h"
#include "chess/board/notation/letters.h"
#include "chess/gui/clipboard_commands.h"
#include "chess/problems/sort_keys.h"
#include "chess/problems/problem.h"
#include "chess/util/string_utils.h"

namespace {

std::wstring TrimBlanks(const std::wstring& text)
{
    // Only the blank character is trimmed; tabs stay. Text made of blanks gives "", and once a
    // non-blank exists the search from the end must find one too, so the length below cannot wrap.
    const std::size_t begin = text.find_first_not_of(L' ');
    if (begin == std::wstring::npos) return L"";
    return text.substr(begin, text.find_last_not_of(L' ') - begin + 1);
}

std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator)
{
    // The result has at least one part, also for empty text, so a caller may use back() without a
    // check. Neighbouring separators give empty parts: "a,,b" splits into "a", "" and "b".
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::wstring::npos ? std::wstring::npos : at - start));
        if (at == std::wstring::npos) return parts;
        start = at + 1;
    }
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    // Searching backwards from position 0 can match only at the very start, so the rest of the
    // line is not scanned.
    return text.rfind(prefix, 0) == 0;
}

bool Contains(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}

// The text from `from` up to, not including, the first `closing` at or after it.
std::wstring substrEnclosedWith(const std::wstring& text, std::size_t from, wchar_t closing)
{
    // substr throws when its start lies beyond the end. A start exactly at the end is allowed and
    // gives "".
    if (from > text.size()) return L"";
    const std::size_t end = text.find(closing, from);
    return text.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from);
}

// The position of the first match of `pattern` (ECMAScript) in `text` at or after `from`;
// npos when there is none.
std::size_t findRegex(const std::wstring& text, const std::wregex& pattern, std::size_t from)
{
    // An iterator past the end would be undefined behaviour. FindYear may ask for a start one
    // behind its last match, which this check also covers.
    if (from > text.size()) return std::wstring::npos;
    std::wsmatch match;
    const auto start = text.cbegin() + static_cast<std::ptrdiff_t>(from);
    if (!std::regex_search(start, text.cend(), match, pattern))
        return std::wstring::npos;
    // The match position counts from the iterator the search began at, so `from` is added to get
    // an index into the whole text.
    return from + static_cast<std::size_t>(match.position(0));
}

// Whether a "(" comes before a ")" and the text after the "(" reads as a position code.
bool ContainsFENInBrackets(const std::wstring& text)
{
    const std::size_t open = text.find(L'(');
    const std::size_t close = text.find(L')');
    return open != std::wstring::npos && close != std::wstring::npos && open < close &&
           TChessboard::IsValidYACPDBCode(wstring2string(text.substr(open + 1)));
}

// The first word after the first ":" and the blanks behind it (from the start of the text when
// there is no ":").
std::wstring GetNumAfterOptionalSemicolon(const std::wstring& text)
{
    const std::size_t colon = text.find(L':');
    std::size_t from = colon == std::wstring::npos ? 0 : colon + 1;
    while (from < text.size() && text[from] == L' ') ++from;
    return substrEnclosedWith(text, from, L' ');
}

int LeadingInteger(const std::wstring& text, std::size_t from)
{
    while (from < text.size() && text[from] == L' ') ++from;
    // The bound is tested before each digit, so the largest possible value is 99999999 * 10 + 9 =
    // 999999999, which still fits an int. Without any digit the result is 0, which the callers
    // take as "no number".
    int value = 0;
    while (from < text.size() && std::iswdigit(text[from]) && value < 100000000) value = value * 10 + (text[from++] - L'0');
    return value;
}

bool HasDigit(const std::wstring& text)
{
    for (wchar_t c : text)
        if (std::iswdigit(c)) return true;
    return false;
}

bool HasAnyOf(const std::wstring& text, const wchar_t* characters)
{
    return text.find_first_of(characters) != std::wstring::npos;
}

// The case test reads the sort key, whose first letter is ASCII also for a word that begins with
// an accented letter (Łódź), so it needs no locale.
bool AtLeastOneCapitalizedWord(const std::wstring& text)
{
    for (const std::wstring& word : Split(text, L' ')) {
        const std::wstring key = ConvertForWStringSort(word);
        // A capital must be followed by a small letter, so a lone initial or a word all in
        // capitals does not make a line look like a name.
        if (key.size() >= 2 && std::iswupper(key[0]) && std::iswlower(key[1])) return true;
    }
    return false;
}

// "Prize" (or "Preis") as a word of its own.
bool HasWord(const std::wstring& line, const std::wstring& word)
{
    // A hit inside a longer word does not end the search. In "Prizewinner, Prize" the first hit
    // fails because a "w" follows it, and the second one counts.
    for (std::size_t at = line.find(word); at != std::wstring::npos; at = line.find(word, at + 1)) {
        const bool startOk = at == 0 || line[at - 1] == L' ';
        const std::size_t end = at + word.size();
        const bool endOk = end == line.size() || !std::iswalnum(line[end]);
        if (startOk && endOk) return true;
    }
    return false;
}

int16_t AwardPlace(const std::wstring& line)
{
    // Shared places count as the better one, and the place loop below must run upwards for that:
    // "1.-2. Preis" also contains "2. Preis", but the starts for place 1 are tried first and
    // return 1.
    static const std::vector<std::vector<const wchar_t*>> starts = {
        {L"1st Prize", L"1st Place", L"1st-2nd Place", L"1st-2nd Prize", L"1st-3rd Prize", L"1.-2. Preis"},
        {L"2nd Prize", L"2nd Place", L"2nd-3rd Place", L"2nd-3rd Prize", L"2nd-4th Prize", L"2.-3. Preis"},
        {L"3rd Prize", L"3rd Place", L"3rd-4th Place", L"3rd-4th Prize", L"3rd-5th Prize", L"3.-4. Preis"}};
    for (int place = 1; place <= 3; ++place) {
        for (const wchar_t* prefix : starts[place - 1])
            if (StartsWith(line, prefix)) return static_cast<int16_t>(place);
        const std::wstring digit = std::to_wstring(place);
        if (Contains(line, (digit + L". Preis").c_str()) || Contains(line, (digit + L". Platz").c_str()))
            return static_cast<int16_t>(place);
    }
    return 0;
}

// The year of a line, 0 when none. A candidate's value is the whole number that starts there,
// so a longer number ("12345") is no year, while its own first four digits would be one.
int FindYear(const std::wstring& line)
{
    const auto value = [&line](std::size_t at) {
        int number = 0;
        // The bound on `number` stops a long run of digits before it can overflow. It lies above
        // 2999, so a number cut short there is still refused as a year.
        for (std::size_t i = at; i < line.size() && std::iswdigit(line[i]) && number < 100000; ++i)
            number = number * 10 + (line[i] - L'0');
        return number >= 1000 && number <= 2999 ? number : 0;
    };
    // The pattern below needs a character before the number, so a line that is nothing but a year
    // has to be taken here.
    if (line.size() == 4 && (line[0] == L'1' || line[0] == L'2')) return value(0);
    // Each search starts one character after the previous match.
    static const std::wregex pattern(LR"([\s|\t|\(\/][1|2][0-9][0-9][0-9])");
    std::vector<std::size_t> candidates;
    for (std::size_t at = findRegex(line, pattern, 0); at != std::wstring::npos;
         at = findRegex(line, pattern, at + 1))
        candidates.push_back(at + 1);
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const int year = value(candidates[k]);
        if (!year) continue;
        // A number right after "." or "-" ("No. 1234") gives way to a year behind it.
        if (k + 1 < candidates.size() && value(candidates[k + 1])) {
            // In "No. 1234 (1950)" the candidates are 1234 and 1950. Going back over the blank
            // before 1234 reaches the ".", so 1950 is returned. With no valid number behind it,
            // 1234 itself would be the year.
            std::size_t before = candidates[k];
            while (before > 0 && (line[before - 1] == L' ' || line[before - 1] == L'\t')) --before;
            if (before > 0 && (line[before - 1] == L'.' || line[before - 1] == L'-')) return value(candidates[k + 1]);
        }
        return year;
    }
    return 0;
}

bool FromPdbExport(const std::wstring& text, ProblemInfo& info)
{
    // All four marks are required before a field is written. The find calls for them below
    // therefore cannot return npos, to which an offset would be added.
    for (const wchar_t* part : {L"%\\fen{", L"\\author{", L"\\year{", L"\\stip{\\#"})
        if (!Contains(text, part)) return false;
    // The caller has already found this mark. The offset is one less than its length, so the "P"
    // stays as the first letter of the identifier.
    const std::size_t id = text.find(L"% PDB-ID: P") + 10;
    const std::size_t idEnd = text.find_first_of(L"\r\n", id);
    info.m_wstrSourceId = text.substr(id, idEnd == std::wstring::npos ? std::wstring::npos : idEnd - id);
    info.m_strFEN = wstring2string(substrEnclosedWith(text, text.find(L"%\\fen{") + 6, L'}'));
    info.m_wstrAuthors = AuthorNameFirst<true>(substrEnclosedWith(text, text.find(L"\\author{") + 8, L'}'));
    info.m_nYear = LeadingInteger(text, text.find(L"\\year{") + 6);
    info.m_nStipulation = LeadingInteger(text, text.find(L"\\stip{\\#") + 8);
    const std::size_t award = text.find(L"\\award{");
    if (award != std::wstring::npos) {
        const std::wstring a = substrEnclosedWith(text, award + 7, L'}');
        if (Contains(a, L"Preis") || Contains(a, L"Platz")) {
            // The lowest place is tested first, so a shared award counts as its better place:
            // "2.-3. Preis" gives 2. A prize without a known place only sets the other-award flag.
            if (Contains(a, L"1.") || Contains(a, L"1/3") || Contains(a, L"1/2"))
                info.m_nAwardPlace = 1;
            else if (Contains(a, L"2.") || Contains(a, L"2/3"))
                info.m_nAwardPlace = 2;
            else if (Contains(a, L"3."))
                info.m_nAwardPlace = 3;
            else
                info.m_bOtherAward = 1;
        }
    }
    return true;
}

bool IsSingleNameWord(const std::wstring& line)
{
    // The word may hold one dash, and only inside it, as in a double surname. Digits, blanks and
    // punctuation refuse it.
    if (line.empty() || line.front() == L'-' || line.back() == L'-') return false;
    int dashes = 0;
    for (wchar_t c : line) {
        if (c == L'-') {
            ++dashes;
        } else if (!std::iswalpha(c)) {
            return false;
        }
    }
    return dashes <= 1;
}

}  // namespace

bool IsForeignLink(const std::wstring& line, std::wstring& link)
{
    // Each number cut off is the length of its prefix including the blank. A line of another kind
    // leaves `link` as it was.
    if (StartsWith(line, L"Albrecht: ")) link = L"A" + line.substr(10);
    else if (StartsWith(line, L"PDB: ")) link = line.substr(5);
    else if (StartsWith(line, L"Meson: ")) link = L"M" + line.substr(7);
    else return false;
    return true;
}

template <bool List>
std::wstring AuthorNameFirst(const std::wstring& names)
{
    // One name is the problem file's own conversion (sort_keys.h).
    if constexpr (!List) return AuthorNameFirst(names);
    std::wstring joined;
    // The plain call reaches the function of sort_keys.h and not this template, because List
    // cannot be deduced from the argument.
    for (const std::wstring& name : Split(names, L';')) joined += (joined.empty() ? L"" : L", ") + AuthorNameFirst(name);
    return joined;
}
// The header only declares the template, so the list form has to be instantiated here for other
// source files to link to it.
template std::wstring AuthorNameFirst<true>(const std::wstring&);

std::wstring TryParseAsProblemId(const std::wstring& line)
{
    const std::vector<std::wstring> words = Split(TrimBlanks(line), L' ');
    const std::wstring& last = words.back();
    const auto digits = [](const std::wstring& text) {
        return !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring::npos;
    };
    // The size test keeps a lone "P" from counting as an identifier. `last` may be empty for a
    // blank line, which both digit tests refuse.
    if (last.size() > 1 && last[0] == L'P' && digits(last.substr(1))) return last;
    if (digits(last)) return L"Y" + last;
    if (ContainsFENInBrackets(line)) return L"M" + GetNumAfterOptionalSemicolon(line);
    return L"";
}

std::string PiecesToFEN(const std::string& white, const std::string& black)
{
    // Square 0 is a1 and 63 is h8: "Ke1" gives (1 - 1) * 8 + 4 = 4. Both sides fill the same
    // array, so a square named twice, by one side or by both, makes the result "".
    unsigned char board[64] = {};
    for (int side = 0; side < 2; ++side) {
        std::string list = side == 0 ? white : black;
        // GetAlphanum and GetLexem read through a moving char pointer, so the list is copied into
        // a writable buffer that ends with a null character.
        std::vector<char> buffer(list.begin(), list.end());
        buffer.push_back('\0');
        char* cursor = buffer.data();
        for (;;) {
            std::string word = TProblem::GetAlphanum(&cursor);
            for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            unsigned char piece = PT_PAWN;
            // Three characters are a figure letter and a square, two are a pawn's square alone.
            // Any other length, an empty word included, refuses the whole position.
            if (word.size() == 3) {
                piece = FromFigureLetter(word[0]) & PT_MASK;
                word.erase(0, 1);
            } else if (word.size() != 2) {
                return "";
            }
            if (word[0] < 'A' || word[0] > 'H' || word[1] < '1' || word[1] > '8') return "";
            const int square = (word[1] - '1') * 8 + (word[0] - 'A');
            if (board[square]) return "";
            board[square] = static_cast<unsigned char>(piece | (side == 0 ? WHITE : BLACK));
            // Anything but a comma ends the list. The closing "]" that FromProblemDesc leaves on
            // its piece lists ends it this way.
            if (TProblem::GetLexem(&cursor, false, false) != ",") break;
        }
    }
    char placement[100] = {};
    TChessboard::GetFENCodeFromBoard(placement, board);
    return placement;
}

bool FromProblemDesc(const std::wstring& text, ProblemInfo& info)
{
    // Values from an earlier read are dropped, so a reused ProblemInfo cannot mix two problems.
    info = ProblemInfo{};
    if (Contains(text, L"% PDB-ID: P")) return FromPdbExport(text, info);
    bool recognised = false, pdbStyle = false, yacpdbAuthorLine = false, idOnFirstLine = false;
    std::wstring whitePieces, blackPieces, firstId;
    bool whiteFound = false, blackFound = false;
    int index = -1;
    for (std::wstring line : Split(text, L'\n')) {
        // Empty lines are counted too, so index 0 and 1 mean the first two lines of the text as
        // pasted, not the first two with content.
        ++index;
        // The carriage return goes first because it stands behind trailing blanks and would hide
        // them from the next pass.
        for (const wchar_t* strip : {L"\r", L" ", L"\t", L">"}) {
            const std::size_t begin = line.find_first_not_of(strip);
            line = begin == std::wstring::npos ? L"" : line.substr(begin, line.find_last_not_of(strip) - begin + 1);
        }
        if (line.empty()) continue;
        if (StartsWith(line, L"- ")) line.erase(0, 2);
        if (StartsWith(line, L"stipulation: \"")) {
            // The number starts right after the quote, a "#" there skipped: "#3" and "3" are
            // mates in three, while a selfmate or helpmate ("s#3", "h#2") is no mate in n and
            // leaves the stipulation as it is.
            std::size_t from = 14;
            if (from < line.size() && line[from] == L'#') ++from;
            if (from < line.size() && std::iswdigit(line[from]))
                info.m_nStipulation = std::max(info.m_nStipulation, LeadingInteger(line, from));
            continue;
        }
        // The piece lists are only kept here, since either colour may come first. They do not by
        // themselves make the text recognised.
        if (StartsWith(line, L"white: [")) {
            whitePieces = line.substr(8);
            whiteFound = true;
            continue;
        }
        if (StartsWith(line, L"black: [")) {
            blackPieces = line.substr(8);
            blackFound = true;
            continue;
        }
        if (StartsWith(line, L"problemid: P") && info.m_wstrSourceId.empty()) info.m_wstrSourceId = line.substr(11);
        // The line is not finished after an award: "1st Prize, Magazine 1950" gives place 1 here
        // and the year 1950 further down.
        if (const int16_t place = AwardPlace(line)) {
            info.m_nAwardPlace = place;
            recognised = true;
        } else if (HasWord(line, L"Prize") || HasWord(line, L"Preis")) {
            info.m_bOtherAward = 1;
        }
        // Beyond an award, the first line is searched only for an identifier. The kind found
        // decides how later lines are read for authors.
        if (index == 0) {
            const std::wstring id = TryParseAsProblemId(line);
            if (!id.empty()) {
                info.m_wstrSourceId = id;
                recognised = idOnFirstLine = true;
                firstId = id;
                pdbStyle = id[0] == L'P';
                yacpdbAuthorLine = id[0] == L'Y';
            }
            continue;
        }
        if (line[0] == L'#' && LeadingInteger(line, 1) != 0) {
            info.m_nStipulation = LeadingInteger(line, 1);
            recognised = true;
            continue;
        }
        std::wstring link;
        // A link is added only behind an identifier already found; a link line that comes earlier
        // is not kept.
        if (!info.m_wstrSourceId.empty() && IsForeignLink(line, link)) info.m_wstrSourceId += L", " + link;
        const std::string narrow = wstring2string(line);
        const int64_t fen = DoesItSeemToContainFEN(narrow, true);
        if (fen != 0) {
            // A positive result is the offset at which the code starts in the line, and a negative
            // one means the whole line is taken. A later line with a code replaces an earlier one.
            info.m_strFEN = fen > 0 ? narrow.substr(static_cast<std::size_t>(fen)) : narrow;
            recognised = true;
            continue;
        }
        // The first year found stays. Its line is then done, so a line with magazine and year is
        // not also read as authors.
        if (info.m_nYear == 0) {
            if (const int year = FindYear(line)) {
                info.m_nYear = year;
                recognised = true;
                continue;
            }
        }
        if (!pdbStyle) {
            if (Contains(line, L", ")) {
                // Exactly two parts are read as surname and first name: "Surname, First" becomes
                // "First Surname". The ": " test keeps labelled lines such as "key: a, b" out.
                std::vector<std::wstring> parts = Split(line, L',');
                for (std::wstring& part : parts) part = TrimBlanks(part);
                // An empty part (", Jan") is no name: it would add a lone blank to the authors.
                if (parts.size() == 2 && !parts[0].empty() && !parts[1].empty() && !std::iswdigit(parts[0][0]) &&
                    !std::iswdigit(parts[1][0]) && !Contains(parts[0], L": ")) {
                    info.m_wstrAuthors += (info.m_wstrAuthors.empty() ? L"" : L", ") + parts[1] + L" " + parts[0];
                    recognised = true;
                }
            }
            if (yacpdbAuthorLine && index == 1 && info.m_wstrAuthors.empty() && !HasDigit(line) &&
                !HasAnyOf(line, L":#$&")) {
                // In an entry with a "Y" identifier the second line holds the names already in
                // reading order, so they are taken unchanged apart from commas at the end.
                std::wstring names = TrimBlanks(line);
                while (!names.empty() && names.back() == L',') names.pop_back();
                info.m_wstrAuthors = names;
                recognised = true;
            }
        } else if (Contains(line, L" ") && !HasDigit(line) && AtLeastOneCapitalizedWord(line) && !HasAnyOf(line, L":#$&")) {
            // In the PDB style each further line that looks like names is added, so authors spread
            // over several lines are all collected.
            info.m_wstrAuthors += (info.m_wstrAuthors.empty() ? L"" : L", ") + line;
            recognised = true;
        }
        if (idOnFirstLine && index == 1 && info.m_wstrAuthors.empty() && (firstId[0] == L'Y' || firstId[0] == L'P') &&
            IsSingleNameWord(line) && AtLeastOneCapitalizedWord(line))
            info.m_wstrAuthors = line;
    }
    // A position code found in the text wins; the piece lists are used only without one, and only
    // when both colours were given.
    if (info.m_strFEN.empty() && whiteFound && blackFound)
        info.m_strFEN = PiecesToFEN(wstring2string(whitePieces), wstring2string(blackPieces));
    return recognised;
}

void ApplyProblemInfo(TChessboard& board, const ProblemInfo& info)
{
    // The position first: one that cannot be taken changes nothing, and the user is told why.
    if (!info.m_strFEN.empty()) {
        std::string refusal;
        if (!board.FromFEN(info.m_strFEN.c_str(), nullptr, nullptr, false, &refusal)) {
            if (!refusal.empty()) throw ChessException(refusal);
            throw "Improper FEN code: " + info.m_strFEN;
        }
    }
    TProblem* problem = board.m_pProblem;
    // A stipulation longer than a problem file takes (its plies would not fit the node stack)
    // leaves the problem's own as it is.
    if (info.m_nStipulation > 0 && info.m_nStipulation <= TChessboard::MAX_STIPULATION_MOVES) {
        // Mate in n is n moves by White and n - 1 replies by Black: mate in 3 gives 2 * 3 - 1 = 5
        // plies. Problem and board both get the value so that they agree, and a board without a
        // problem still gets its own.
        const auto plies = static_cast<uint16_t>(2 * info.m_nStipulation - 1);
        if (problem) problem->SetStipulationPlies(plies);
        board.m_nPliesLeft = board.m_nTaskPlies = plies;
    }
    if (problem) {
        // With none of the three found the old description stays. Otherwise it is replaced by the
        // parts present, in this order: "First Surname, 1950, P123".
        if (!info.m_wstrAuthors.empty() || !info.m_wstrSourceId.empty() || info.m_nYear != 0) {
            std::wstring description = info.m_wstrAuthors;
            if (info.m_nYear != 0) description += (description.empty() ? L"" : L", ") + std::to_wstring(info.m_nYear);
            if (!info.m_wstrSourceId.empty()) description += (description.empty() ? L"" : L", ") + info.m_wstrSourceId;
            problem->SetDescription(description);
        }
        // The three tags are removed even when no place was found, so at most one of them remains
        // and an earlier place does not survive new information.
        for (const wchar_t* tag : {L"1st prize", L"2nd prize", L"3rd prize"}) problem->m_setKeywords.erase(tag);
        static const wchar_t* const places[] = {L"1st prize", L"2nd prize", L"3rd prize"};
        if (info.m_nAwardPlace >= 1 && info.m_nAwardPlace <= 3) problem->m_setKeywords.insert(places[info.m_nAwardPlace - 1]);
    }
}
