// Position transforms of a problem's starting position, and texts describing positions and mates.
#include "chess/problems/problem.h"

#include <cwchar>
#include <string>

#include "chess/board/letters.h"
#include "chess/problems/problem_services.h"

namespace {

// Derived fields follow the new squares; an impossible position is kept all the same.
void AfterTransform(TProblem& problem)
{
    try {
        problem_board::FillKingInfo(*problem.m_pChessboard, true);
    } catch (const ChessException&) {
    }
}

}  // namespace

void TProblem::SwapBlackAndWhite()
{
    m_pChessboard->SwapBlackAndWhite();
    AfterTransform(*this);
    m_wsDescription = L"B&Wh.swapped: " + m_wsDescription;
}

void TProblem::MovePosition(signed char step)
{
    m_pChessboard->MovePosition(step);
    AfterTransform(*this);
}

void TProblem::Rotate90()
{
    m_pChessboard->Rotate90();
    AfterTransform(*this);
    // "Rotated 90°: ", then 180 and 270; a fourth rotation removes the prefix.
    std::wstring& d = m_wsDescription;
    const std::wstring prefix = L"Rotated ";
    long angle = -1;
    bool hasPrefix = d.compare(0, prefix.size(), prefix) == 0;
    if (hasPrefix) {
        std::wstring rest = d.substr(prefix.size());
        if (rest.find(L'°') != std::wstring::npos) angle = std::wcstol(rest.c_str(), nullptr, 10);
    }
    if (hasPrefix && angle % 90 == 0) {
        size_t colon = d.find(L": ");
        if (colon == std::wstring::npos) return;
        std::wstring r = d.substr(colon + 2);
        d = angle == 270 ? r : prefix + std::to_wstring(angle + 90) + L"°: " + r;
        return;
    }
    d = L"Rotated 90°: " + d;
}

TCustomSetOfSquares<64> TChessboard::ParseSetOfSquares(const char* text)
{
    TCustomSetOfSquares<64> set{};
    auto fail = [text] { return std::string("Error in ParseSetOfSquares: ") + text; };
    const char* p = text;
    while (*p) {
        char c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            char f = static_cast<char>(c | 0x20);
            if (p[1] < '0' || p[1] > '9' || f > 'h' || p[1] < '1' || p[1] > '8') throw fail();
            set.Insert(static_cast<unsigned char>((p[1] - '1') * 8 + (f - 'a')));
            p += 2;
        } else if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',' || c == '\xA0') {
            if (!*++p) throw fail();
        } else {
            throw fail();
        }
    }
    return set;
}

std::string TChessboard::GetPositionDescription(unsigned char colourMask) const
{
    std::string text;
    for (int sq = 0; sq < 64; ++sq) {
        unsigned char p = m_arBoard[sq];
        if (!(p & colourMask)) continue;
        if (!text.empty()) text += ", ";
        if ((p & PT_MASK) != PT_PAWN) text += FigureLetter(p & PT_MASK);
        text += static_cast<char>('a' + FileOf(sq));
        text += static_cast<char>('1' + RankOf(sq));
    }
    return text;
}

std::string TProblem::GetPositionDescription(unsigned char colourMask) const
{
    return GetChessboard()->GetPositionDescription(colourMask);
}

std::wstring GetMateDescription(unsigned char mateKind)
{
    if (mateKind <= 1) return L"";
    if (mateKind == 3)
        return problem_text::ByLanguage<std::wstring>(L" mat idealny", L" ideal mate",
                                                      L" ідеальний мат");
    return problem_text::ByLanguage<std::wstring>(L" mat wzorowy", L" model mate",
                                                  L" зразковий мат");
}
