#include "chess/problems/variant.h"

#include <algorithm>
#include <cwchar>
#include <memory>

#include "chess/board/core/chessboard.h"
#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/search/threads/thread_info.h"

const wchar_t* const wszMainVariant[3] = {L"Wariant główny", L"Main variant",
                                          L"Основний варіант"};

namespace {

std::wstring WithoutChars(std::wstring text, const wchar_t* chars)
{
    text.erase(std::remove_if(text.begin(), text.end(),
                              [chars](wchar_t c) { return std::wcschr(chars, c) && c; }),
               text.end());
    return text;
}

bool SameMove(const TMove& a, const TMove& b) { return a == b; }

bool IsAsciiAlnum(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// Black to move has no legal move: the king has no free square around it and no other black
// piece can move.
bool IsBlackStalemated(const TChessboard& node)
{
    const TPos king = node.m_posBlackKing;
    if (node.AnyFreeAround<true, true>((unsigned char)king.x, (unsigned char)king.y)) return false;
    for (int s = 0; s < 64; ++s) {
        const unsigned char piece = node.m_arBoard[s];
        if (!(piece & BLACK) || piece == BK) continue;
        const bool moves = (piece & PT_MASK) == PT_PAWN
                               ? node.CanBlackPawnMove((char)s)
                               : node.CanBlackFigureMove<true, false, false>((char)(s & 7), (char)(s >> 3));
        if (moves) return false;
    }
    return true;
}

// The marks of a move, judged on the position it reached: "x" with the kind of mate, "+" or
// "++" for a check of the side to move, "=" after a White move that leaves Black no move.
std::wstring MoveMarks(const TChessboard& after)
{
    const unsigned char mate = after.IsMate(true);
    if (mate) return L"x" + GetMateDescription(mate);
    const bool white = after.IsWhiteToMove();
    const unsigned char checker = white ? after.m_chWhiteKingChecker : after.m_chBlackKingChecker;
    if (checker != NO_SQUARE) return checker == 64 ? L"++" : L"+";
    if (!white && IsBlackStalemated(after)) return L"=";
    return L"";
}

}  // namespace

std::wstring TMoveWithDescriptionAndComment::SanitizeComment(std::wstring comment)
{
    return WithoutChars(std::move(comment), L"]\r\n");
}

std::wstring TVariant::SanitizeName(std::wstring name)
{
    return WithoutChars(std::move(name), L"}\r\n");
}

bool TVariant::operator==(const TVariant& other) const
{
    if (m_wstrName != other.m_wstrName || m_vecMoves.size() != other.m_vecMoves.size())
        return false;
    for (size_t i = 0; i < m_vecMoves.size(); ++i) {
        const auto& a = m_vecMoves[i];
        const auto& b = other.m_vecMoves[i];
        if (!SameMove(a, b) || a.m_wstrComment != b.m_wstrComment) return false;
    }
    return true;
}

bool AreVariantsTheSame(const TVariant& a, const TVariant& b, bool compareComments,
                        bool compareNames)
{
    if (compareNames && a.m_wstrName != b.m_wstrName) return false;
    if (a.m_vecMoves.size() != b.m_vecMoves.size()) return false;
    for (size_t i = 0; i < a.m_vecMoves.size(); ++i) {
        if (a.m_vecMoves[i].m_strDescription != b.m_vecMoves[i].m_strDescription) return false;
        if (compareComments && a.m_vecMoves[i].m_wstrComment != b.m_vecMoves[i].m_wstrComment)
            return false;
    }
    return true;
}

bool TVariant::MakeMirror()
{
    for (size_t i = 0; i < m_vecMoves.size(); ++i) {
        auto& m = m_vecMoves[i];
        if (!m.m_strDescription.empty() && m.m_strDescription[0] == '0') {
            m_vecMoves.resize(i);
            return false;
        }
        for (char& c : m.m_strDescription)
            if (c >= 'a' && c <= 'z') c = static_cast<char>('a' + 'h' - c);
        m.from ^= 7;
        m.to ^= 7;
    }
    return true;
}

std::wstring TVariant::CurrentLangIfMainVariant(const std::wstring& name)
{
    for (const wchar_t* main : wszMainVariant)
        if (name == main) return wszMainVariant[problem_text::Language()];
    return name;
}

std::wstring TVariant::EnglishIfMainVariant(const std::wstring& name)
{
    if (name == wszMainVariant[0] || name == wszMainVariant[2]) return wszMainVariant[1];
    return name;
}

std::wstring TVariant::ToString(bool withComments, signed char nameMode, signed char withNumbers,
                                const TVariant* branchBase, const TVariant* previous,
                                const TChessboard* board, bool shortNotation) const
{
    // The name in braces.
    std::wstring text;
    if (nameMode >= 0)
        text = L"{" + (nameMode > 0 ? EnglishIfMainVariant(m_wstrName) : m_wstrName) + L"}";
    // With a position, each move is played on it, on a copy of the node with a node stack
    //    of its own, so that the caller's board and its stack stay as they are. Once a move
    //    cannot be played the rest of the variant is written without position.
    TChessboard root;
    std::unique_ptr<TChessboard::TChessboardStack> stack;
    TChessboard* current = nullptr;
    if (board) {
        root = *board;
        root.m_pParent = nullptr;
        stack = MakeChessboardStack(&root);
        root.m_pStack = stack.get();
        current = &root;
    }
    // Moves equal to those of the branch base or of the previous variant are skipped while
    // the variant follows them.
    bool following = branchBase || previous;
    bool skippedBefore = false;
    for (size_t i = 0; i < m_vecMoves.size(); ++i) {
        const auto& m = m_vecMoves[i];
        std::wstring marks;
        std::string shortText;
        if (current) {
            current = current->MakeMove(m.m_strDescription.c_str(), nullptr);
            if (current) {
                try {
                    marks = MoveMarks(*current);
                    char buf[16];
                    if (shortNotation) shortText = current->GetMoveShortDesc(buf);
                } catch (...) {
                    // A position the tests cannot judge ends the position's part here.
                    current = nullptr;
                    marks.clear();
                }
            }
        }
        if (following) {
            auto equalAt = [&](const TVariant* ref) {
                return ref && i < ref->m_vecMoves.size() &&
                       SameMove(ref->m_vecMoves[i], m);
            };
            if (equalAt(branchBase) || equalAt(previous)) {
                skippedBefore = true;
                continue;
            }
            following = false;
        }
        // The move, with its number in the display form, and its marks.
        if (!text.empty()) text += L" ";
        if (withNumbers) {
            std::wstring number = std::to_wstring(i / 2 + 1);
            if (i % 2 == 0) {
                text += number + L".";
            } else {
                bool firstAfterSkip = skippedBefore;
                // Only a comment that is written parts Black's move from White's: without
                // comments the line reads "1.Qd1-d8 Kc7:d8 2.Bf4-g5".
                bool commentBefore =
                    withComments && i > 0 && !m_vecMoves[i - 1].m_wstrComment.empty();
                if (firstAfterSkip || commentBefore) text += number + L". ...";
            }
        }
        skippedBefore = false;
        text += problem_text::FromUtf8(current && shortNotation ? shortText : m.m_strDescription);
        text += marks;
        // The comment.
        if (withComments && !m.m_wstrComment.empty())
            text += withNumbers ? L" (" + m.m_wstrComment + L")" : L"[" + m.m_wstrComment + L"]";
    }
    return text;
}

std::wstring TVariants::ToString(bool withComments, bool englishMainName) const
{
    if (empty()) return L"";
    std::wstring text = L"//!VARIANTS\n";
    for (const auto& [name, variant] : *this)
        text += L"//!" +
                variant.ToString(withComments, englishMainName ? 1 : 0, 0, nullptr, nullptr,
                                 nullptr, false) +
                L"\n";
    return text + L"//!ENDVARIANTS\n";
}

bool TVariant::GetMoveDescAndComment(const wchar_t*& cursor, std::wstring& description,
                                     std::wstring& comment) const
{
    const wchar_t* p = cursor;
    // Each wide character is judged whole, not by its low byte alone: by the low byte, a
    // character such as U+0145 (low byte 'E') would start a move and fail the read, and U+0100
    // or U+010A (low bytes 0 and line feed) would end the text, dropping the moves after it
    // without a word.
    while (!IsAsciiAlnum(*p)) {
        if (*p == 0 || *p == L'\n' || *p == L'\r') {
            cursor = p;
            return false;
        }
        ++p;
    }
    const wchar_t* space = std::wcschr(p, L' ');
    if (!space) space = p + std::wcslen(p);
    const wchar_t* bracket = std::wcschr(p, L'[');
    if (bracket && bracket < space) {
        description.assign(p, bracket);
        const wchar_t* close = std::wcschr(bracket + 1, L']');
        const wchar_t* end = close ? close : bracket + std::wcslen(bracket);
        comment.assign(bracket + 1, end);
        cursor = close ? close + 1 : end;
    } else {
        description.assign(p, space);
        comment.clear();
        cursor = space;
    }
    return true;
}

void TVariant::FromString(const std::wstring& text, bool translateMainName)
{
    std::wstring name;
    size_t start = 0;
    // The name runs from the first "{" to the "}" after it: that is the plain form of a variant
    // as the variant record defines it, and every reader of variant lines (problem files, the
    // board text of the clipboard, predefined indications) goes through this one rule. A "}"
    // standing before that "{" is not taken for a broken name that fails the read: such a
    // failure would be no rule of the format, only what cutting out a name that ends before it
    // starts would do, and it would refuse a text whose name and moves are whole while a lone
    // "}" without any "{" is read. The "}" is one more character between moves, which the
    // tokens skip.
    const size_t open = text.find(L'{');
    const size_t close = open == std::wstring::npos ? std::wstring::npos : text.find(L'}', open);
    if (close != std::wstring::npos) {
        name = text.substr(open + 1, close - open - 1);
        if (translateMainName) name = CurrentLangIfMainVariant(name);
        start = close + 1;
    }
    std::vector<TMoveWithDescriptionAndComment> moves;
    const wchar_t* cursor = text.c_str() + start;
    std::wstring token, comment;
    bool white = true;
    while (GetMoveDescAndComment(cursor, token, comment)) {
        std::string narrow = problem_text::ToUtf8(token);
        while (!narrow.empty() && (narrow.back() == 'x' || narrow.back() == '+')) narrow.pop_back();
        TMove move;
        move.FromString(narrow.c_str(), white);
        moves.emplace_back(move, narrow, comment);
        white = !white;
    }
    m_wstrName = std::move(name);
    m_vecMoves = std::move(moves);
}

TVariants::iterator TVariants::GetMainVariant(long& language)
{
    for (long l = 0; l < 3; ++l) {
        auto it = find(wszMainVariant[l]);
        if (it != end()) {
            language = l;
            return it;
        }
    }
    return end();
}

void TVariants::SetLanguage(long language)
{
    if (language < 0 || language > 2) language = 1;
    const std::wstring newName = wszMainVariant[language];
    if (empty() || count(newName)) return;
    long found = -1;
    auto it = GetMainVariant(found);
    if (it == end()) return;
    TVariant copy = it->second;
    copy.m_wstrName = newName;
    erase(it);
    (*this)[newName] = std::move(copy);
}
