// The board text of a problem (TChessboard::ToString, FromString) and BoardToString.

#include "chess/board/notation/board_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <set>
#include <vector>

#include "chess/board/core/chessboard.h"
#include "chess/board/notation/letters.h"
#include "chess/problems/problem.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

namespace {

constexpr size_t MAX_DESCRIPTION = 512;

std::string Upper(std::string text)
{
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z') ch = (char)(ch - 'a' + 'A');
    return text;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// "After " + half of (plies + 1) + "*" when the plies are odd + " move(s): ".
std::wstring AfterMovesPrefix(int plies, bool star)
{
    return L"After " + ToWString((plies + 1) / 2) + (star ? L"*" : L"") + L" move(s): ";
}

const wchar_t* InvalidChessboardDefinition()
{
    switch (g_lCurrentLanguage) {
        case 0:
            return L"Niepoprawny opis szachownicy";
        case 2:
            return L"Недійсне визначення шахової дошки";
        default:
            return L"Invalid chessboard definition";
    }
}

// The node and the parts of its problem that a read changes, put back when the read fails.
struct TBoardTextUndo {
    TChessboard m_node;
    std::set<std::wstring> m_setTags;
    TVariants m_variants;
    TSortIndications m_sortIndications;
    std::wstring m_wstrPinnedTmpReg;
    int32_t m_nPinnedTmpRegSize = 0;
};

// Reads one piece list ("W:" or "B:" already read) onto the board; returns the lexeme that
// ended it.
std::string ReadPieceList(char** cursor, unsigned char* board, unsigned char colour,
                          const char* side)
{
    for (;;) {
        const std::string item = Upper(TProblem::GetAlphanum(cursor));
        unsigned char type;
        if (item.size() == 2)
            type = PT_PAWN;
        else if (item.size() == 3)
            type = FromFigureLetter(item[0]);
        else
            throw std::string(side) + " figure specification is invalid: " + item;
        const char file = item[item.size() - 2], rank = item[item.size() - 1];
        if (file < 'A' || file > 'H' || rank < '1' || rank > '8')
            throw std::string(side) + " figure position is invalid: " + item;
        unsigned char& square = board[(rank - '1') * 8 + (file - 'A')];
        if (square != 0)
            throw "Square " + std::string(1, (char)(file - 'A' + 'a')) + rank +
                " already occupied.";
        square = (unsigned char)(type | colour);
        const std::string lexeme = TProblem::GetLexem(cursor, true, false);
        if (lexeme != ",") return lexeme;
    }
}

}  // namespace

int TChessboard::IsAlreadyAfterSomeMovesDesc(const std::wstring& text, size_t& position)
{
    position = 0;
    const size_t after = text.find(L"After ");
    if (after == std::wstring::npos) return 0;
    const size_t longMarker = text.find(L" move(s): ");
    const size_t shortMarker = text.find(L" moves: ");
    const bool longAfter = longMarker != std::wstring::npos && longMarker > after;
    const bool shortAfter = shortMarker != std::wstring::npos && shortMarker > after;
    if (!longAfter && !shortAfter) return 0;
    const bool useShort = shortMarker != std::wstring::npos &&
                          (longMarker == std::wstring::npos || longMarker > shortMarker);
    const size_t marker = useShort ? shortMarker : longMarker;
    const size_t from = after + 6;
    // The count is read digit by digit; one beyond the plies a task can have states nothing,
    // so that doubling it and adding the moves made cannot overflow.
    constexpr long MAX_STATED_MOVES = 32767;
    bool star = false;
    long count = 0;
    for (size_t i = from; i < marker; ++i) {
        if (i + 1 == marker && text[i] == L'*')
            star = true;
        else if (text[i] < L'0' || text[i] > L'9')
            return 0;
        else if ((count = 10 * count + (text[i] - L'0')) > MAX_STATED_MOVES)
            return 0;
    }
    // A marker chosen before "After " leaves nothing between them to check: the count is then
    // the run of digits that begins just after "After ".
    for (size_t i = from; marker < from && i < text.size() && text[i] >= L'0' && text[i] <= L'9';
         ++i)
        if ((count = 10 * count + (text[i] - L'0')) > MAX_STATED_MOVES) return 0;
    // A text that states no moves ("After 0 ", or a bare "*" that would make it -1) has no
    // prefix to skip.
    const int halfMoves = (int)(2 * count - (star ? 1 : 0));
    if (halfMoves <= 0) return 0;
    position = marker + (useShort ? 8 : 10);
    return halfMoves;
}

std::wstring TChessboard::ToString(bool withVariants, bool mainVariantInEnglish,
                                   bool withTags) const
{
    const TProblem& problem = *m_pProblem;
    const bool noMoveMade = m_nPliesLeft == m_nTaskPlies;
    // The description, with the moves made so far in front of it.
    std::wstring description = problem.m_wstrDescription;
    if (!noMoveMade) {
        const int made = m_nTaskPlies - m_nPliesLeft;
        size_t rest;
        const int stated = IsAlreadyAfterSomeMovesDesc(description, rest);
        if (stated != 0)
            description = AfterMovesPrefix(stated + made, (stated + made) % 2 != 0) +
                          description.substr(rest);
        else
            description = AfterMovesPrefix(made, made % 2 != 0) + description;
    }
    if (description.size() > MAX_DESCRIPTION) description.resize(MAX_DESCRIPTION);
    // The stipulation, then the optional lines.
    std::wstring text = L"#" + ToWString(m_nPliesLeft / 2 + 1) + L"\n";
    if (withTags) text += problem.GetKeywords();
    if (withVariants && noMoveMade) {
        text += problem.m_variants.ToString(true, mainVariantInEnglish);
        if (!problem.m_sortIndications.empty())
            text += L"//@SortIndications: " + string2wstring(problem.m_sortIndications.ToString()) +
                    L"\n";
    }
    if (!problem.m_wstrPinnedTmpReg.empty())
        text += L"//@tmpreg=" + std::to_wstring((uint32_t)problem.m_nPinnedTmpRegSize) + L"," +
                problem.m_wstrPinnedTmpReg + L"\n";
    // The braced body.
    text += L"{  Description: " + description + L"\n  FEN: " + string2wstring(GetFENCode(true)) +
            L"\n}";
    return text;
}

std::wstring TChessboard::FromString(const std::string& text, bool mainVariantToCurrentLanguage)
{
    TProblem* problem = m_pProblem;
    TBoardTextUndo undo{*this, {}, {}, {}, {}, 0};
    if (problem != nullptr) {
        undo.m_setTags = problem->m_setKeywords;
        undo.m_variants = problem->m_variants;
        undo.m_sortIndications = problem->m_sortIndications;
        undo.m_wstrPinnedTmpReg = problem->m_wstrPinnedTmpReg;
        undo.m_nPinnedTmpRegSize = problem->m_nPinnedTmpRegSize;
    }
    try {
        // Nothing of the previous position or problem texts survives a successful read.
        std::vector<char> copy(text.begin(), text.end());
        copy.push_back('\0');
        char* cursor = copy.data();
        if (problem != nullptr) {
            problem->m_setKeywords.clear();
            problem->m_variants.clear();
            problem->m_sortIndications = TSortIndications{};
        }
        std::wstring description;
        for (unsigned char& square : m_arBoard) square = 0;

        // The stipulation "#n".
        if (TProblem::GetLexem(&cursor, true, false) != "#")
            throw std::wstring(InvalidChessboardDefinition());
        // The number saturates, so no digit string wraps into the accepted range.
        const int moves = LeadingDecimal(TProblem::GetAlphanum(&cursor));
        CheckStipulationMoves(moves);
        m_nPliesLeft = m_nTaskPlies = (uint16_t)(2 * moves - 1);

        // Tags, variants, sort indications and a pinned register, for a problem only.
        const bool special = problem != nullptr;
        std::string lexeme = TProblem::GetLexem(&cursor, true, special);
        if (special && lexeme == "//#TAGS") {
            for (lexeme = TProblem::GetLexem(&cursor, true, true);
                 lexeme.size() >= 3 && StartsWith(lexeme, "//#");
                 lexeme = TProblem::GetLexem(&cursor, true, true)) {
                const std::wstring tag = string2wstring(lexeme.substr(3));
                problem->m_setKeywords.insert(tag);
                AddKeyword(tag);
            }
        }
        if (special && lexeme == "//!VARIANTS") {
            for (lexeme = TProblem::GetLexem(&cursor, true, true);
                 lexeme.size() >= 3 && StartsWith(lexeme, "//!") && lexeme != "//!ENDVARIANTS";
                 lexeme = TProblem::GetLexem(&cursor, true, true)) {
                TVariant variant;
                variant.FromString(string2wstring(lexeme.substr(3)), mainVariantToCurrentLanguage);
                problem->m_variants[variant.m_wstrName] = variant;
            }
            if (lexeme == "//!ENDVARIANTS") lexeme = TProblem::GetLexem(&cursor, true, true);
        }
        if (special && StartsWith(lexeme, "//@SortIndications: ")) {
            problem->m_sortIndications.FromString(lexeme.substr(20));
            lexeme = TProblem::GetLexem(&cursor, true, true);
        }
        if (special && StartsWith(Upper(lexeme), "//@TMPREG=")) {
            // The line the writer adds for a pinned register, read as in problem files: a size
            // of 0 pins nothing, and the name must stay a plain name inside the register folder.
            int32_t size;
            std::string raw;
            if (TProblem::SplitPinnedRegisterLine(lexeme, size, raw)) {
                const std::wstring name = Trim(string2wstring(raw), L' ');
                if (TProblem::IsAcceptablePinnedRegisterName(name)) {
                    problem->m_wstrPinnedTmpReg = name;
                    problem->m_nPinnedTmpRegSize = size;
                }
            }
            lexeme = TProblem::GetLexem(&cursor, true, true);
        }

        // The body: "{", an optional description, the position, "}".
        if (lexeme != "{") throw std::string("Opening bracket expected.");
        std::string placement;
        bool placementMalformed = false;
        std::string keyword = Upper(TProblem::GetAlphanum(&cursor));
        if (keyword == "D" || keyword == "DESC" || keyword == "DESCRIPTION") {
            if (TProblem::GetLexem(&cursor, true, false) != ":")
                throw std::string("Colon ':' expected after description identifier.");
            char* lineFeed = std::strchr(cursor, '\n');
            if (lineFeed == nullptr) throw std::string("Invalid data");
            char* end = std::find(cursor, lineFeed, '\r');
            description = Trim(string2wstring(std::string_view(cursor, end - cursor)), L' ');
            cursor = lineFeed + 1;
            keyword = Upper(TProblem::GetAlphanum(&cursor));
        }
        if (keyword == "FEN") {
            if (TProblem::GetLexem(&cursor, true, false) != ":")
                throw std::string("Colon ':' expected after FEN identifier.");
            placement = TProblem::GetFEN(&cursor, true);
            std::string refusal;
            placementMalformed = !FromFEN(placement.c_str(), nullptr, nullptr, true, &refusal) && refusal.empty();
            lexeme = TProblem::GetLexem(&cursor, true, false);
        } else {
            if (keyword != "W" && keyword != "WH" && keyword != "WHITE")
                throw std::string("White figures identifier expected (W, WH or WHITE).");
            if (TProblem::GetLexem(&cursor, true, false) != ":")
                throw std::string("Colon ':' expected after white figures identifier.");
            keyword = Upper(ReadPieceList(&cursor, m_arBoard, WHITE, "White"));
            if (keyword != "B" && keyword != "BL" && keyword != "BLACK")
                throw std::string("Black figures identifier expected (B, BL or BLACK).");
            if (TProblem::GetLexem(&cursor, true, false) != ":")
                throw std::string("Colon expected after black figures identifier.");
            lexeme = ReadPieceList(&cursor, m_arBoard, BLACK, "Black");
        }
        if (lexeme != "}") throw std::string("Closing bracket expected.");

        // The position must be one a problem can have; a placement that could not be read
        // is named as such, not by what its empty board lacks.
        if (placementMalformed)
            throw std::string(placement.empty() ? "Improper FEN code" : "Improper FEN code: " + placement);
        FillKingInfo<true, true>(true);
        if (problem != nullptr) {
            problem->SetStipulationPlies(m_nTaskPlies | 1);
            // The problem's identity (its solved-problem store) follows the position read.
            problem->m_solvedProblemsRegister.UpdateMainBoard(m_arBoard, nullptr);
        }
        return description;
    } catch (...) {
        // Every failure leaves the node and its problem as they were, the node whole and not
        // only its squares and ply counts: by then a FEN body has been rebuilt into the node
        // (king squares, counts, check states, the figure list, and the heuristics word and
        // state cleared), and a refused position may have been half rebuilt, so the old squares
        // under those fields would make a node whose king squares hold no kings.
        *this = undo.m_node;
        if (problem != nullptr) {
            problem->m_setKeywords = std::move(undo.m_setTags);
            problem->m_variants = std::move(undo.m_variants);
            problem->m_sortIndications = std::move(undo.m_sortIndications);
            problem->m_wstrPinnedTmpReg = std::move(undo.m_wstrPinnedTmpReg);
            problem->m_nPinnedTmpRegSize = undo.m_nPinnedTmpRegSize;
        }
        throw;
    }
}

std::wstring BoardToString(const unsigned char* squares, uint16_t pliesMade,
                           uint16_t remainingPlies, const std::wstring& description)
{
    try {
        TProblem problem(nullptr);
        problem.m_wstrDescription =
            AfterMovesPrefix(pliesMade, remainingPlies % 2 == 0) + description;
        problem.SetStipulationPlies(remainingPlies | 1);
        TChessboard* node = problem.GetChessboard();
        node->m_nPliesLeft = node->m_nTaskPlies = remainingPlies;
        std::copy(squares, squares + 64, node->m_arBoard);
        return node->ToString(true, false, true);
    } catch (...) {
        return {};
    }
}
