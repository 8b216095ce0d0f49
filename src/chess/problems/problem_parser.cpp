// The parser of one problem of a problem file, of its default clauses and of its move texts.
#include "chess/problems/problem.h"

#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "chess/board/notation/letters.h"
#include "chess/problems/problem_services.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/string_utils.h"

namespace {

// The test stands before the push, so 255 moves are accepted and a 256th raises the error. The
// figure matches the 255 half-moves that readMovesSection puts into m_nPliesLeft, the count by
// which the replay picks its node.
constexpr int MAX_MOVES_SECTION = 255;

// Changes ASCII letters only and leaves other bytes alone, whatever the locale. The text is taken
// by value, so the caller's string keeps its case.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Square of two characters in upper case (file letter, rank digit), or -1.
int SquareOf(const std::string& s, size_t at)
{
    // Callers that pass size() - 2 check the length first: the subtraction is unsigned and would
    // wrap for a text shorter than two characters.
    if (s.size() < at + 2) return -1;
    // "E4" at 0 gives file 4 and rank 3, so square 3 * 8 + 4 = 28; "NG1" at 1 skips the piece
    // letter and gives square 6. Lower-case letters would give files outside the board, hence the
    // upper-case rule.
    int file = s[at] - 'A', rank = s[at + 1] - '1';
    if (!OnBoard(file, rank)) return -1;
    return rank * 8 + file;
}

// Empty pieces between separators are kept, but a separator at the very end adds none: "a;;b"
// gives "a", "", "b", while "a;" gives just "a". An empty text gives no pieces. Callers that test
// the number of pieces depend on this.
void SplitString(const std::string& text, std::vector<std::string>& out, char separator)
{
    out.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Removes blanks alone, so tabs and other white space at the ends stay. A text of nothing but
// blanks becomes empty.
std::wstring TrimWide(const std::wstring& s)
{
    size_t b = s.find_first_not_of(L' ');
    if (b == std::wstring::npos) return L"";
    return s.substr(b, s.find_last_not_of(L' ') - b + 1);
}

// The flag belongs to the whole buffer being parsed. Text that ends up in wide strings goes
// through here, while keywords and squares are compared as plain bytes.
std::wstring Decode(const std::string& text, bool utf8)
{
    return utf8 ? problem_text::FromUtf8(text) : problem_text::FromLatin1(text);
}

}  // namespace

// The directory prefix is taken off once, for the test alone; the caller stores the name as it was
// written. "SavedTmpRegisterData/a.bin" and "a.bin" pass, while "SavedTmpRegisterData/../a.bin"
// fails because a slash is left after the prefix.
bool TProblem::IsAcceptablePinnedRegisterName(const std::wstring& name)
{
    std::wstring plain = name;
    const std::wstring dir = L"SavedTmpRegisterData/";
    if (plain.compare(0, dir.size(), dir) == 0) plain.erase(0, dir.size());
    if (plain.empty() || plain == L"." || plain == L"..") return false;
    for (wchar_t c : plain)
        if (c == L'/' || c == L'\\' || c < 0x20 || c == 0x7F) return false;
    return true;
}

// "//@tmpreg=64,a.bin" gives size 64 and name "a.bin". The first comma separates, so later commas
// belong to the name. On false the name is left untouched, but size has already been overwritten.
bool TProblem::SplitPinnedRegisterLine(const std::string& line, int32_t& size, std::string& name)
{
    constexpr size_t prefix = 10;  // "//@tmpreg="
    const size_t comma = line.find(',', prefix);
    // The length test comes first because substr throws when its start lies beyond the end of the
    // text.
    size = line.size() > prefix ? LeadingDecimal(std::string_view(line).substr(prefix)) : 0;
    if (size == 0 || comma == std::string::npos) return false;
    name = line.substr(comma + 1);
    return true;
}

// Reads one move such as "e2-e4", "Ng1-f3", "e7-e8Q" or "0-0". False means that the first lexeme
// does not have the length of a move; the cursor is then back where it was, which is how the
// caller's loop finds the end of the list. Once that lexeme is accepted, any mismatch throws
// instead.
bool TProblem::ReadMove(char*& cursor, TMove& move, bool whiteToMove)
{
    char* saved = cursor;
    std::string l = GetLexem(&cursor, true, false);
    if (l != "0" && l.size() != 2 && l.size() != 3) {
        cursor = saved;
        return false;
    }
    move = TMove{};
    if (l != "0") {
        l = Upper(l);
        // The square is the last two characters, so a leading piece letter is dropped unchecked:
        // "Ng1" and "g1" give the same move.
        int from = SquareOf(l, l.size() - 2);
        if (from < 0) throw "Invalid 'from' position: " + l;
        std::string sep = GetLexem(&cursor, true, false);
        if (sep != "-" && sep != ":") throw "Invalid lexem encountered: " + sep;
        std::string t = GetLexem(&cursor, true, false);
        if (t.size() != 2 && t.size() != 3) throw "Invalid 'to' position: " + t;
        t = Upper(t);
        int to = SquareOf(t, 0);
        if (to < 0) throw "Invalid 'to' position: " + t;
        move.from = static_cast<unsigned char>(from);
        move.to = static_cast<unsigned char>(to);
        // A third character of the target names the promotion piece, as in "e8Q"; two characters
        // leave promotion at 0.
        move.promotion = t.size() == 3 ? FromFigureLetter(t[2]) : 0;
        return true;
    }
    std::string h = GetLexem(&cursor, true, false);
    if (h != "-") throw std::string("Hyphen expected.");
    std::string z = GetLexem(&cursor, true, false);
    if (z != "0") throw "Incorrect castling symbol: " + z;
    // Squares count from a1 = 0, eight to a rank, so e1 is 4 and e8 is 7 * 8 + 4 = 60. The text
    // "0-0" does not say who castles, so the side must come from the caller.
    unsigned char king = whiteToMove ? 4 : 60;
    // "0-0" is also the beginning of "0-0-0", so one lexeme more is read to tell them apart. If it
    // is no hyphen it belongs to what follows and is put back. The king goes two squares up (4 to
    // 6) or two down (4 to 2).
    char* afterShort = cursor;
    std::string next = GetLexem(&cursor, true, false);
    if (next != "-") {
        cursor = afterShort;
        move = TMove{king, static_cast<unsigned char>(king + 2), 0, 0};
        return true;
    }
    z = GetLexem(&cursor, true, false);
    if (z != "0") throw "Incorrect castling symbol: " + z;
    move = TMove{king, static_cast<unsigned char>(king - 2), 0, 0};
    return true;
}

// Takes a line such as "//!default #3 ALLSOLUTIONS" and files the option under 3, the number of
// moves. Several lines for one number add up, and repeated ones collapse in the set. Any other
// lexeme is put back and gives false.
bool TProblem::ReadDefault(char*& cursor, std::map<int, std::set<std::string>>& defaults)
{
    char* saved = cursor;
    // Special lines must be kept here; otherwise the lexer would skip the clause as an ordinary
    // comment.
    std::string l = GetLexem(&cursor, true, true);
    if (l.compare(0, 10, "//!default") != 0) {
        cursor = saved;
        return false;
    }
    std::vector<std::string> pieces;
    SplitString(l, pieces, ' ');
    // Each blank separates, so two blanks in a row make an empty fourth piece and the clause is
    // refused.
    if (pieces.size() != 3) throw std::string("Incorrect 'default' clause.");
    if (pieces[1].size() < 2 || pieces[1][0] != '#' || LeadingDecimal(pieces[1].c_str() + 1) == 0)
        throw std::string("Error in 'default' clause.");
    // The option word is stored unchecked. An unknown one raises its error later, in ApplyOption,
    // when a problem with this number of moves is read.
    defaults[static_cast<int>(LeadingDecimal(pieces[1].c_str() + 1))].insert(pieces[2]);
    return true;
}

// Default clauses go through here and know this single option; the longer list of flag words
// serves the options written in a problem itself.
void TProblem::ApplyOption(const std::string& option)
{
    if (Upper(option) == "ALLSOLUTIONS") m_nOptions |= PO_ALLSOLUTIONS;
    else throw "Unrecognizable option: " + option;
}

void TProblem::ApplyOptions(const std::set<std::string>& options)
{
    for (const auto& option : options) ApplyOption(option);
}

namespace {

struct TFlagKeyword {
    const char* word;
    uint32_t bit;
};
// The words must be in upper case, since they are compared with the upper-cased lexeme. The whole
// word has to match, so "ALLSOLUTIONS" does not catch "ALLSOLUTIONSREQUIRESSYZYGY" and the order
// of the entries does not matter.
const TFlagKeyword s_arFlagKeywords[] = {
    {"NOMIRROR", PO_NOMIRROR},
    {"ALLSOLUTIONS", PO_ALLSOLUTIONS},
    {"STOPONDUAL", PO_STOPONDUAL},
    {"STOPON3SOL", PO_STOPON3SOL},
    {"STOPON4SOL", PO_STOPON4SOL},
    {"NOGLOBREG", PO_NOGLOBREG},
    {"SAFEMODE", PO_SAFEMODE},
    {"MIRRORONLY", PO_MIRRORONLY},
    {"REQUIRESSYZYGY", PO_REQUIRESSYZYGY},
    {"ALLSOLUTIONSREQUIRESSYZYGY", PO_ALLSOLUTIONSREQUIRESSYZYGY},
    {"USEPREDEFINEDSETTINGS", PO_USEPREDEFINEDSETTINGS},
    {"HYBRIDBRUTEFORCE", PO_HYBRIDBRUTEFORCE},
    {"BRUTEFORCE", PO_BRUTEFORCE},
    {"DONTRELAXHEURISTICS", PO_DONTRELAXHEURISTICS},
    {"DONTRUNPASSTWO", PO_DONTRUNPASSTWO},
};

// Counts the squares of a square-list text, or -1 when the text is no such list.
int CountSquares(const std::string& text)
{
    try {
        return TChessboard::ParseSetOfSquares(text.c_str()).m_nCount;
    } catch (...) {
        // The result -1 lies below the limit of 8 tested by FromBuffer, so a text that cannot be
        // read as squares is not refused on account of its count.
        return -1;
    }
}

}  // namespace

// Reads one problem and returns the position just after its closing bracket. The parser looks one
// lexeme ahead: each part leaves the first lexeme it does not own in lex, or in id within the
// body, and the next part tests it. So the optional blocks must come in the order tags, variants,
// sort indications, pinned register. Results go into this problem and its own board, whose squares
// are expected to be empty at entry. After a throw, parts already read stay set.
char* TProblem::FromBuffer(char* text, bool utf8, std::map<int, std::set<std::string>>& defaults,
                           char** stoppedAt)
{
    char* cur = text;
    // The problem number: its leading digits (errors here are not wrapped).
    std::string number = GetAlphanum(&cur);
    m_nId = static_cast<int32_t>(LeadingDecimal(number));
    TChessboard* board = m_pChessboard;
    try {
        // The largest number marks the scratch problem, which is never written to a file.
        if (m_nId >= RESERVED_PROBLEM_ID)
            throw "Problem number out of range (at most 2147483646): " + number;
        // Stipulation.
        std::string lex = GetLexem(&cur, true, true);
        // A mate unless the lexeme "s" stands before the "#", as in "s#3"; a capital S is not
        // taken.
        unsigned char kind = PROBLEM_MATE;
        if (lex == "s") {
            lex = GetLexem(&cur, true, true);
            kind = PROBLEM_SELFMATE;
        }
        // Without "#" no lexeme is fetched here, because lex already holds the first option or the
        // opening bracket. Such a problem gets 255 half-moves and no default options, as those are
        // filed by number of moves.
        if (lex != "#") {
            m_nType = PROBLEM_NO_STIPULATION;
            SetStipulationPlies(255);
            board->m_nPliesLeft = board->m_nTaskPlies = 255;
        } else {
            m_nType = kind;
            std::string digits = GetAlphanum(&cur);
            // A mate in n takes 2n - 1 half-moves, a self-mate 2n + 1; both must fit the
            // node stack. The number saturates, so no digit string wraps into range.
            const long n = LeadingDecimal(digits);
            // The formulas for half-moves solved for n. With a limit of 9 half-moves, for example,
            // a mate could have (9 + 1) / 2 = 5 moves, which take 9, and a self-mate (9 - 1) / 2 =
            // 4, which take 9 as well.
            const long maxMoves = kind == PROBLEM_MATE ? (TChessboard::MAX_TASK_PLIES + 1) / 2
                                                       : (TChessboard::MAX_TASK_PLIES - 1) / 2;
            if (n < 1 || n > maxMoves)
                throw "Stipulation out of range (1 to " + std::to_string(maxMoves) +
                    " moves): " + digits;
            // "#3" gives 5 half-moves and "s#3" gives 7. The narrowing stands after the range test
            // on purpose.
            uint16_t plies = static_cast<uint16_t>(kind == PROBLEM_MATE ? 2 * n - 1 : 2 * n + 1);
            SetStipulationPlies(plies);
            board->m_nPliesLeft = board->m_nTaskPlies = plies;
            // The key is the number of moves, not of half-moves, and mates and self-mates share
            // it. Looking up a number without defaults adds an empty set to the map, which applies
            // nothing.
            ApplyOptions(defaults[static_cast<int>(n)]);
            lex = GetLexem(&cur, true, true);
        }
        // Options, up to the body or the blocks that precede it.
        while (lex != "{" && lex != "//#TAGS" && lex != "//!VARIANTS" && lex.compare(0, 3, "//@")) {
            // Option words are matched in any letter case, whereas the block markers that end the
            // loop must be written exactly. The end of the text cannot keep the loop running,
            // since the lexer throws there when a lexeme is required.
            std::string word = Upper(lex);
            bool flag = false;
            for (const auto& f : s_arFlagKeywords)
                if (word == f.word) m_nOptions |= f.bit, flag = true;
            // The branch is empty because the bit has been set above; it keeps flag words out of
            // the heuristic lookup that ends this chain.
            if (flag) {
            } else if (word == "USEMAINVARIANTASSORTINDICATIONS") {
                m_nOptions |= PO_USEMAINVARIANTASSORTINDICATIONS;
                m_nSortIndicationsFromVariants = 1;
            } else if (word == "USEVARIANTSASSORTINDICATIONS") {
                m_nOptions |= PO_USEVARIANTSASSORTINDICATIONS;
                m_nSortIndicationsFromVariants = 2;
            } else if (word == "STOPRELAXHEURISTICSONFIRSTSOLUTION") {
                m_bStopRelaxHeuristicsOnFirstSolution = 1;
            } else if (word == "THREADS") {
                std::string arg = GetLexem(&cur, true, false);
                // The lexer counts '^' as part of a word, so "4^2" arrives as one lexeme: 4 goes
                // to the threads and 2 to the levels. Without a caret the levels keep their value.
                size_t caret = arg.find('^');
                m_nOptThreads = static_cast<signed char>(LeadingDecimal(arg) & 0xFF);
                if (caret != std::string::npos)
                    m_nOptMultithreadingLevels =
                        static_cast<signed char>(LeadingDecimal(arg.c_str() + caret + 1) & 0xFF);
            } else if (word == "SCHEDULERLEVELS") {
                m_shOptSchedulerLevels = static_cast<int16_t>(LeadingDecimal(GetLexem(&cur, true, false)));
            } else if (word == "LICHESSLEVELS") {
                m_nOptLichessLevels = static_cast<int16_t>(LeadingDecimal(GetLexem(&cur, true, false)));
            } else if (word == "GLOBREGMB") {
                m_nOptGlobRegMB = static_cast<int32_t>(LeadingDecimal(GetLexem(&cur, true, false)));
            } else if (word == "GUICHECKBESTDEFENCE" || word == "GUICHECK" ||
                       word == "GUICHECKBESTDEFENCEANDAUX") {
                m_nOptions |= word == "GUICHECKBESTDEFENCE" ? PO_GUICHECKBESTDEFENCE : PO_GUICHECK;
                // The depth is optional. After "GUICHECK 3" it is 3; after "GUICHECK {" the
                // bracket is no number, so the depth becomes 1 and the bracket is put back for the
                // option loop. Numbers above 65535 are held at 65535 to fit the field.
                char* saved = cur;
                long depth = LeadingDecimal(GetLexem(&cur, true, false));
                if (depth >= 1) {
                    m_nGuiCheckDepth = static_cast<uint16_t>(depth > 65535 ? 65535 : depth);
                } else {
                    m_nGuiCheckDepth = 1;
                    cur = saved;
                }
            } else if (word == "REQUIRES" || word == "ONLYIFAVAIL" || word == "ALLSOLUTIONSREQUIRES") {
                // Stored as read, whatever its length: no register holds the pieces of an entry
                // longer than a board has room for, so the availability test reports it as
                // missing, where refusing it would leave this problem and every later one of
                // the file unread.
                std::string arg = GetLexem(&cur, true, false);
                (word == "ALLSOLUTIONSREQUIRES" ? m_setAllSolutionsRequires : m_setRequires).insert(arg);
            } else if (word == "LOOKFORBESTDEFENCESAFTER") {
                if (GetLexem(&cur, true, false) != "(")
                    throw std::string(
                        "Unexpected lexem after LookForBestDefencesAfter (expected opening bracket)");
                // From here the text is taken raw up to the first ')', not lexeme by lexeme,
                // because the blanks between the moves of the second part are separators and the
                // lexer would drop them.
                char* close = std::strchr(cur, ')');
                if (!close)
                    throw std::string("Unexpected lexems after LookForBestDefencesAfter (closing "
                                      "bracket not found)");
                std::vector<std::string> pieces;
                SplitString(std::string(cur, close), pieces, ';');
                if (pieces.size() != 2)
                    throw std::string("Unexpected lexems after LookForBestDefencesAfter (expected "
                                      "exactly one semicolon between the brackets)");
                // Filled as a local first, so a throw while the line is read leaves the member as
                // it was.
                TVariant line;
                line.FromString(L"{VariantForLookForBestDefenceAfter}" + Decode(pieces[0], utf8),
                                false);
                m_variantLookForBestDefencesAfter = line;
                m_expectedBestDefences = TMoves<TMove>(pieces[1], ' ').m_vMoves;
                cur = close + 1;
            } else {
                // A heuristic name, with its parameter text or OFF.
                uint32_t bit = 0;
                // Tries the 32 single bits in turn and stops at the first whose name equals the
                // upper-cased word. A bit of 0 afterwards means that the word is no option at all.
                for (int i = 0; i < 32 && !bit; ++i)
                    if (word != "..." &&
                        word == TChessboard::SingleHeuristicToString(1u << i, nullptr))
                        bit = 1u << i;
                if (!bit)
                    throw "Opening bracket expected { or unrecognized option encountered: " + word;
                std::string arg = GetLexem(&cur, true, false);
                if (arg == "(") {
                    // The lexemes are joined without what stood between them, so "( e2, e4 )" is
                    // stored as "e2,e4" and comments inside the brackets vanish. Empty brackets
                    // still create an entry, with an empty text.
                    std::string& entry = m_mapHardcodedHeuristics[bit];
                    for (std::string l = GetLexem(&cur, true, false); l != ")";
                         l = GetLexem(&cur, true, false))
                        entry += l;
                    if (bit == TChessboard::SH_DONTLETFIGUREUNBLOCK && CountSquares(entry) > 8)
                        throw "At most 8 squares can be kept blocked: " + entry;
                } else if (Upper(arg) == "OFF") {
                    // Switching off is stored as a text of its own, which keeps it distinct from a
                    // heuristic the problem does not mention, as that has no entry.
                    m_mapHardcodedHeuristics[bit] = "OFF";
                } else {
                    throw "Unexpected lexem after " + word + ": " + arg +
                        " (expected opening bracket or OFF)";
                }
            }
            lex = GetLexem(&cur, true, true);
        }
        // Tags.
        if (lex == "//#TAGS") {
            // Each tag is a whole line, blanks included, because the lexer hands special lines
            // over uncut. The first lexeme without "//#" ends the list and stays in lex for the
            // next block.
            for (lex = GetLexem(&cur, true, true); lex.size() >= 3 && lex.compare(0, 3, "//#") == 0;
                 lex = GetLexem(&cur, true, true)) {
                std::wstring tag = SanitizeTag(Decode(lex.substr(3), utf8));
                m_setKeywords.insert(tag);
                // The shared set gets the same sanitized text as the problem, so lookups in either
                // agree. AddKeyword takes the lock itself.
                AddKeyword(tag);
            }
        }
        // Variants.
        if (lex == "//!VARIANTS") {
            // The end marker begins with "//!" too, so it needs its own test or it would be read
            // as a variant. It may be missing: any lexeme of another kind also ends the list.
            for (lex = GetLexem(&cur, true, true);
                 lex.size() >= 3 && lex.compare(0, 3, "//!") == 0 && lex != "//!ENDVARIANTS";
                 lex = GetLexem(&cur, true, true)) {
                TVariant variant;
                variant.FromString(Decode(lex.substr(3), utf8), false);
                // Variants are keyed by name, so a later one with the same name replaces the
                // earlier.
                m_variants[variant.m_wstrName] = variant;
            }
            if (lex == "//!ENDVARIANTS") lex = GetLexem(&cur, true, true);
        }
        // Sort indications.
        if (lex.compare(0, 20, "//@SortIndications: ") == 0) {
            // The marker with its colon and blank is 20 characters long; the rest of the line is
            // the value.
            m_sortIndications.FromString(lex.substr(20));
            lex = GetLexem(&cur, true, true);
        }
        // Pinned temporary register: only a plain file name inside its directory is taken
        //    (a file name from a problem file must not reach outside that directory).
        if (lex.compare(0, 10, "//@tmpreg=") == 0) {
            int32_t size;
            std::string raw;
            // A line without a comma or with size 0 is passed over silently, and a refused name is
            // reported by a message. Neither stops the problem from being read.
            if (SplitPinnedRegisterLine(lex, size, raw)) {
                std::wstring name = TrimWide(Decode(raw, utf8));
                if (IsAcceptablePinnedRegisterName(name)) {
                    m_wstrPinnedTmpReg = name;
                    m_nPinnedTmpRegSize = size;
                } else {
                    const std::wstring id = std::to_wstring(m_nId);
                    ProblemMessageBox(0,
                                      problem_text::ByLanguage<std::wstring>(
                                          L"Problem " + id + L": przypięty rejestr tymczasowy \"" + name +
                                              L"\" został pominięty: przyjmowana jest tylko nazwa pliku "
                                              L"w katalogu SavedTmpRegisterData/.",
                                          L"Problem " + id + L": the pinned temporary register \"" + name +
                                              L"\" is ignored: only a file name inside "
                                              L"SavedTmpRegisterData/ is accepted.",
                                          L"Проблема " + id + L": закріплений тимчасовий регістр \"" + name +
                                              L"\" пропущено: приймається лише ім'я файлу в каталозі "
                                              L"SavedTmpRegisterData/."),
                                      LangWarningCaption(),
                                      48);
                }
            }
            lex = GetLexem(&cur, true, true);
        }
        // The body.
        if (lex != "{") throw std::string("Opening bracket expected.");
        std::string id = Upper(GetAlphanum(&cur));
        if (id == "D" || id == "DESC" || id == "DESCRIPTION") {
            if (GetLexem(&cur, true, false) != ":")
                throw std::string("Colon ':' expected after description identifier.");
            // The description is the raw rest of the line, so it may contain brackets, commas or
            // slashes that would mean something to the lexer. It ends at the line break, and the
            // position must follow.
            char* lineEnd = std::strchr(cur, '\n');
            std::string line = lineEnd ? std::string(cur, lineEnd) : std::string(cur);
            m_wstrDescription = TrimWide(SanitizeDescription(Decode(line, utf8)));
            cur = lineEnd ? lineEnd + 1 : cur + line.size();
            id = Upper(GetAlphanum(&cur));
        }
        // Position.
        if (id == "W" || id == "WH" || id == "WHITE") {
            if (GetLexem(&cur, true, false) != ":")
                throw std::string("Colon ':' expected after white figures identifier.");
            // Reads the pieces of one side and returns, in upper case, the first lexeme after
            // them, which the caller uses as the next identifier. "Ke1" is a piece letter with a
            // square, and a bare "e2" is a pawn.
            auto readPieces = [&](unsigned char colour) {
                const char* side = colour == WHITE ? "White" : "Black";
                // An empty list is recognised by the closing bracket alone. For Black that ends
                // the body; for White the bracket returned then fails the test for Black's
                // identifier.
                if (IsFirstLexemClosingCurlyBracket(cur)) return Upper(GetLexem(&cur, true, false));
                for (;;) {
                    std::string piece = Upper(GetAlphanum(&cur));
                    if (piece.size() != 2 && piece.size() != 3)
                        throw std::string(side) + " figure specification is invalid: " + piece;
                    int sq = SquareOf(piece, piece.size() - 2);
                    unsigned char type =
                        piece.size() == 3 ? FromFigureLetter(piece[0])
                                          : static_cast<unsigned char>(PT_PAWN);
                    if (sq < 0) throw std::string(side) + " figure position is invalid: " + piece;
                    // Any value but zero means occupied. This also catches a square given to both
                    // sides, since White's pieces are already on the board when Black's are read.
                    if (board->m_arBoard[sq])
                        throw std::string("Square ") + static_cast<char>('a' + FileOf(sq)) +
                            static_cast<char>('1' + RankOf(sq)) + " already occupied.";
                    board->m_arBoard[sq] = type | colour;
                    std::string next = GetLexem(&cur, true, false);
                    if (next != ",") return Upper(next);
                }
            };
            id = readPieces(WHITE);
            if (id != "B" && id != "BL" && id != "BLACK")
                throw std::string("Black figures identifier expected (B, BL or BLACK).");
            if (GetLexem(&cur, true, false) != ":")
                throw std::string("Colon expected after black figures identifier.");
            id = readPieces(BLACK);
        } else if (id == "FEN") {
            if (GetLexem(&cur, true, false) != ":")
                throw std::string("Colon ':' expected after FEN identifier.");
            while (*cur == ' ' || *cur == '\t') ++cur;
            // The code is cut out by hand because the lexer would take its slashes for the start
            // of a comment. Just the placement field is read; the next lexeme must already belong
            // to the body.
            char* start = cur;
            while (*cur && *cur != '\t' && *cur != '\n' && *cur != ' ') ++cur;
            std::string fen(start, cur);
            if (fen.empty() || !problem_board::SetPlacement(*board, fen))
                throw std::string("Improper FEN code");
            id = Upper(GetLexem(&cur, true, false));
        } else {
            throw std::string("White figures identifier expected (W, WH or WHITE).");
        }
        // Moves played from the position; the position reached becomes the current one.
        // The section stands before the answers; files written by earlier versions of this
        // program hold it after them, so it is also taken there (see the answers below).
        m_vecMovesFromFile.clear();
        // Set once the section has been read. From then on the word no longer ends an answer list,
        // so a second Moves section is refused.
        bool movesRead = false;
        auto readMovesSection = [&] {
            movesRead = true;
            if (GetLexem(&cur, true, false) != ":")
                throw std::string("Colon expected after Moves section start.");
            m_nHalfMoves = 255;
            // The replay finds its nodes by the half-moves left, so the count is raised from the
            // stipulation's value to 255 before the first move is made.
            board->m_nPliesLeft = board->m_nTaskPlies = 255;
            problem_board::FillKingInfo(*board, true);
            TMove move;
            // White moves first, so an even number of moves read so far means White is to move.
            // ReadMove needs this for castling.
            while (ReadMove(cur, move, m_vecMovesFromFile.size() % 2 == 0)) {
                if (m_vecMovesFromFile.size() >= MAX_MOVES_SECTION)
                    throw std::string("Too many moves in the Moves section (at most 255).");
                m_vecMovesFromFile.push_back(move);
            }
            __PlayMovesFromFile();
            id = Upper(GetLexem(&cur, true, false));
        };
        if (id == "MOVES") readMovesSection();
        // Expected answers.
        m_nOptions &= ~PO_HASANSWER;
        // The list and its flag are reset together. The flag comes back as soon as an answer
        // identifier is met, even if no move follows it.
        m_answer.clear();
        // The list an answer identifier opens, with the bits it sets; null for any other.
        auto answerList = [&](const std::string& ident) -> std::vector<TMove>* {
            if (ident == "SOLUTION" || ident == "ANSWER" || ident == "A") {
                m_nOptions |= PO_HASANSWER;
                return &m_answer;
            }
            if (ident == "EXPECTEDSORTWHITEMOVES" || ident == "SWM") {
                m_nOptions |= PO_EXPECTEDSORTWHITEMOVES;
                return &m_expectedSortWhiteMoves;
            }
            if (ident == "EXPECTEDSORTWHITEMOVESONLY") {
                m_nOptions |= PO_EXPECTEDSORTWHITEMOVES | PO_EXPECTEDSORTWHITEMOVESONLY;
                return &m_expectedSortWhiteMoves;
            }
            return nullptr;
        };
        // Kept apart from answerList because that one sets option bits, and looking at a lexeme
        // must not change the options. A word added to one belongs in the other as well.
        auto isAnswerIdentifier = [](const std::string& ident) {
            return ident == "SOLUTION" || ident == "ANSWER" || ident == "A" ||
                   ident == "EXPECTEDSORTWHITEMOVES" || ident == "SWM" ||
                   ident == "EXPECTEDSORTWHITEMOVESONLY";
        };
        // An answer list ends at the body's "}", at the next answer list (a problem may hold an
        // answer and an expected order), or at a Moves section that has not been read yet (no
        // move is written as a word of five letters, nor as one of these identifiers).
        auto endsAnswerList = [&](const std::string& l) {
            const std::string u = Upper(l);
            return l == "}" || (!movesRead && u == "MOVES") || isAnswerIdentifier(u);
        };
        // Each of the two lists at most once: a second one of a kind is no part of the body.
        std::vector<TMove>* listsRead[2] = {nullptr, nullptr};
        // Stops at an identifier that opens no list or one already read, and leaves it in id,
        // where the test for the closing bracket refuses it. "A: e2-e4 SWM: d2-d4 }" runs twice,
        // once for each list.
        for (std::vector<TMove>* target;
             (target = answerList(id)) && target != listsRead[0] && target != listsRead[1];) {
            listsRead[listsRead[0] ? 1 : 0] = target;
            if (GetLexem(&cur, true, false) != ":")
                throw std::string("Colon expected after correct answer identifier.");
            std::string l = GetLexem(&cur, true, false);
            for (;;) {
                if (endsAnswerList(l)) break;
                // The comma between ordinary moves is optional: "e2-e4, d2-d4" and "e2-e4 d2-d4"
                // give the same two answers.
                if (l == ",") l = GetLexem(&cur, true, false);
                // The move is added blank and then filled through the reference, which holds until
                // the next push_back.
                target->push_back(TMove{});
                TMove& m = target->back();
                l = Upper(l);
                if (l.size() >= 2) {
                    int from = l.size() <= 3 ? SquareOf(l, l.size() - 2) : -1;
                    if (from < 0) throw "Invalid correct answer ('from' element): " + l;
                    std::string sep = GetLexem(&cur, true, false);
                    if (sep != "-" && sep != ":")
                        throw std::string("Hyphen expected to separate correct answer elements");
                    std::string t = Upper(GetAlphanum(&cur));
                    int to = t.size() == 2 || t.size() == 3 ? SquareOf(t, 0) : -1;
                    if (to < 0) throw "Invalid correct answer ('to' element): " + t;
                    m.from = static_cast<unsigned char>(from);
                    m.to = static_cast<unsigned char>(to);
                    if (t.size() == 3) m.promotion = FromFigureLetter(t[2]);
                    l = GetLexem(&cur, true, false);
                    continue;
                }
                if (l != "0") throw "Invalid correct answer ('from' element): " + l;
                if (GetLexem(&cur, true, false) != "-")
                    throw std::string("Hyphen expected to separate correct answer elements");
                std::string z = GetLexem(&cur, true, false);
                if (z != "0") throw "Invalid correct answer: " + z;
                // As in ReadMove, a further lexeme decides between "0-0" and "0-0-0". Here it is
                // not put back but examined below as the end of the list or a comma.
                std::string ahead = GetLexem(&cur, true, false);
                // Castling in an answer is always White's: the king goes from e1 (4) to g1 (6), or
                // to c1 (2) for the long form.
                m.from = 4;
                m.to = 6;
                if (ahead == "-") {
                    z = GetAlphanum(&cur);
                    if (z != "0") throw "Invalid correct answer: " + z;
                    m.to = 2;
                    ahead = GetLexem(&cur, true, false);
                }
                if (endsAnswerList(ahead)) {
                    l = ahead;
                    break;
                }
                if (ahead != ",")
                    throw "Comma should separate various solutions of the problem, but "
                          "encountered: " + ahead;
                l = GetLexem(&cur, true, false);
            }
            id = Upper(l);
            if (id == "MOVES") readMovesSection();
        }
        // The end of the body.
        if (id != "}") throw std::string("Closing bracket expected.");
        // Needed here for every problem, as the earlier call is made just for a Moves section. It
        // works on the position read from the file; replayed moves stand on other nodes.
        problem_board::FillKingInfo(*board, false);
        // The problem's identity in the solved-problems store follows the position read. The
        // problem is passed so that the store's files are only marked to be read when it is
        // solved, not read for every problem of a file.
        m_solvedProblemsRegister.UpdateMainBoard(board->m_arBoard, this);
        return cur;
    } catch (const std::string& message) {
        // Written on failure alone, and an error in the problem number itself leaves it untouched,
        // since that is read before the try block.
        if (stoppedAt) *stoppedAt = cur;
        throw "Error parsing problem " + std::to_string(m_nId) + ": " + message;
    } catch (const std::wstring& message) {
        if (stoppedAt) *stoppedAt = cur;
        throw L"Error parsing problem " + std::to_wstring(m_nId) + L": " + message;
    } catch (const ChessException& e) {
        if (stoppedAt) *stoppedAt = cur;
        throw "Error parsing problem " + std::to_string(m_nId) + ": " + e.m_sMessage;
    } catch (const std::bad_alloc&) {
        if (stoppedAt) *stoppedAt = cur;
        // Passed on as it is, so that callers can tell a lack of memory from a fault in the text.
        // This handler must stand before the one for std::exception, the base class, which would
        // otherwise take it.
        throw;
    } catch (const std::exception& e) {
        // Any other fault of the text (a description that is no UTF-8 text) names the problem
        // too: reading goes on past a refused problem, which is kept as text, so the report
        // must say which problem that is; unnamed, it would be placed by the problem before.
        if (stoppedAt) *stoppedAt = cur;
        throw "Error parsing problem " + std::to_string(m_nId) + ": " + e.what();
    }
}

// Replays the moves of a "Moves:" section on the own board's node stack; the last node
// becomes the current board.
void TProblem::__PlayMovesFromFile()
{
    TChessboard* board = m_pChessboard;
    // Set before the early return, so with no moves or no node stack the current position is the
    // one read from the file.
    m_pCurrentChessboard = board;
    if (m_vecMovesFromFile.empty() || !board->m_pStack) return;
    TChessboard* node = board;
    bool white = true;
    for (TMove move : m_vecMovesFromFile) {
        // The node is chosen by the half-moves left in the position moved from, which is 255 for
        // the first move.
        TChessboard* next = &board->m_pStack->m_pBoards[node->m_nPliesLeft];
        *next = *node;
        // Must follow the copy, which would otherwise overwrite the link with the parent of the
        // previous node.
        next->m_pParent = node;
        if (white) next->MakeWhiteMove<1, false, false>(move);
        else next->MakeBlackMove<1, false, false>(move, false);
        white = !white;
        node = next;
    }
    m_pCurrentChessboard = node;
}
