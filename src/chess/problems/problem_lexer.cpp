// The lexer of problem files and its small text routines.
#include "chess/problems/problem.h"

#include <cstring>

namespace {

bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '\xA0'; }
bool IsAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsWordChar(char c) { return IsAlnum(c) || c == '^' || c == '_'; }

// Compares the first n characters without regard to ASCII letter case (never by locale).
bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        char a = *text, b = *prefix;
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

std::string TrimSpaces(const std::string& s)
{
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

char* TProblem::OmitWhiteSpaces(char* position, bool required)
{
    while (IsBlank(*position)) ++position;
    if (!*position && required) throw std::string("Unexpected end of file.");
    return position;
}

std::string TProblem::_GetLexem(char** cursor, bool required, bool keepSpecialLines)
{
    if (!cursor || !*cursor) return "";
    for (;;) {
        // Blanks.
        char* p = OmitWhiteSpaces(*cursor, required);
        if (!*p) return "";
        // A word, or any character but '/' alone.
        if (IsAlnum(*p)) {
            char* start = p;
            while (IsWordChar(*p)) ++p;
            *cursor = p;
            return std::string(start, p);
        }
        if (*p != '/') {
            *cursor = p + 1;
            return std::string(1, *p);
        }
        // Block comment; the search for "*/" starts at the opening star.
        if (p[1] == '*') {
            char* close = std::strstr(p + 1, "*/");
            if (!close) {
                if (required) throw std::string("Unexpected end of file before comment closed.");
                return "";
            }
            *cursor = close + 2;
            continue;
        }
        if (p[1] != '/') throw std::string("Unexpected lexem (slash).");
        // Special lines: "//!", "//#", and of the "//@" lines only two kinds.
        char kind = p[2];
        bool special = keepSpecialLines && (kind == '!' || kind == '#' || kind == '@');
        if (special && kind == '@')
            special = StartsWithNoCase(p, "//@SortIndications") ||
                      StartsWithNoCase(p, "//@tmpreg=");
        char* lineEnd = std::strchr(p, '\n');
        if (special) {
            char* end = lineEnd ? lineEnd : p + std::strlen(p);
            *cursor = lineEnd ? lineEnd + 1 : end;
            return TrimSpaces(std::string(p, end));
        }
        // Line comment.
        if (!lineEnd) {
            if (required) throw std::string("Unexpected end of file before comment closed.");
            return "";
        }
        *cursor = lineEnd + 1;
    }
}

std::string TProblem::GetLexem(char** cursor, bool required, bool keepSpecialLines)
{
    std::string lexeme = _GetLexem(cursor, required, keepSpecialLines);
    size_t cr = lexeme.find('\r');
    if (cr != std::string::npos) lexeme.resize(cr);
    return lexeme;
}

std::string TProblem::GetAlphanum(char** cursor)
{
    std::string lexeme = GetLexem(cursor, true, false);
    if (lexeme.empty() || !IsAlnum(lexeme[0]))
        throw "Alphanumeric identifier expected. Found: " + lexeme;
    return lexeme;
}

bool TProblem::IsEOF(char* position)
{
    char* copy = position;
    return _GetLexem(&copy, false, false).empty();
}

bool TProblem::IsFirstLexemClosingCurlyBracket(const char* position)
{
    while (*position == ' ' || *position == '\t' || *position == '\n' || *position == '\r')
        ++position;
    return *position == '}';
}

std::string TProblem::GetFEN(char** cursor, bool required)
{
    char* p = OmitWhiteSpaces(*cursor, required);
    char* start = p;
    while (IsAlnum(*p) || *p == '/') ++p;
    std::string fen(start, p);
    *cursor = OmitWhiteSpaces(p, required);
    return fen;
}

// Leaves out the move numbers of a move list ("1.e2-e4 e7-e5 2.Ng1-f3" and "1 e2-e4"): a digit
// 1-9 at the start or after a blank, tab or line feed starts a number, which goes up to and
// including the next '.' or blank ('0' starts none, so "0-0" stays). The switches add:
// Blanks, tabs and line breaks become blanks; Marks, check, mate and annotation marks and the
// capture mark 'x' go; Variations, a "(...)" part goes (not nested; to the end when unclosed);
// Ellipsis, "..." goes when it is exactly three dots not after a dot and before more text.
// Every test looks at the text as given, so "1... e5" keeps ".." (the number took one dot).
template <bool Blanks, bool Marks, bool Variations, bool Ellipsis>
std::string SkipMoveNumbers(const std::string& text)
{
    std::string out;
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        const char c = text[i];
        const bool atStart =
            i == 0 || text[i - 1] == '\t' || text[i - 1] == '\n' || text[i - 1] == ' ';
        if (atStart && c >= '1' && c <= '9') {
            size_t j = i;
            while (j < size && text[j] != '.' && text[j] != ' ') ++j;
            i = j < size ? j + 1 : j;
            continue;
        }
        if constexpr (Variations) {
            if (c == '(') {
                const size_t close = text.find(')', i);
                i = close == std::string::npos ? size : close + 1;
                continue;
            }
        }
        if constexpr (Ellipsis) {
            // Three dots, not after a dot and followed by a character other than a dot; at the
            // very end of the text they stay.
            if (c == '.' && i + 3 < size && text.compare(i, 3, "...") == 0 && text[i + 3] != '.' &&
                (i == 0 || text[i - 1] != '.')) {
                i += 3;
                continue;
            }
        }
        if constexpr (Marks) {
            if (c == '!' || c == '#' || c == '+' || c == '?' || c == 'x') {
                ++i;
                continue;
            }
        }
        if constexpr (Blanks) {
            if (c == '\t' || c == '\n' || c == '\r') {
                out.push_back(' ');
                ++i;
                continue;
            }
        }
        out.push_back(c);
        ++i;
    }
    return out;
}
template std::string SkipMoveNumbers<false, false, false, false>(const std::string&);
template std::string SkipMoveNumbers<false, true, false, false>(const std::string&);
template std::string SkipMoveNumbers<true, true, true, true>(const std::string&);
