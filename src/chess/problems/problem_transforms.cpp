// Position transforms of a problem's starting position, and texts describing positions and mates.
#include "chess/problems/problem.h"

#include <cwchar>
#include <string>

#include "chess/board/notation/letters.h"
#include "chess/problems/problem_services.h"

namespace {

// Derived fields and the solved-problems store follow the new squares; an impossible position
// is kept all the same.
void AfterTransform(TProblem& problem)
{
    try {
        problem_board::FillKingInfo(*problem.m_pChessboard, true);
    } catch (const ChessException&) {
    }
    problem.m_solvedProblemsRegister.UpdateMainBoard(problem.m_pChessboard->m_arBoard, nullptr);
}

// The square of the pawn that has just made a double step after a shift by `step`: it moves
// with the board along its rank. Pushed off the board, or onto another rank (where no double
// step ends), it leaves no en-passant right; a stale square would let a pawn that happens to
// stand there be taken en passant.
unsigned char ShiftedEnPassantSquare(unsigned char square, signed char step)
{
    if (square == NO_SQUARE || step == 0 || step < -8 || step > 8) return square;
    const int file = (square & 7) + step;
    if (step == 8 || step == -8 || file < 0 || file > 7) return NO_SQUARE;
    return (unsigned char)(square + step);
}

}  // namespace

void TProblem::SwapBlackAndWhite()
{
    m_pChessboard->SwapBlackAndWhite();
    // Black's double-stepped pawn turns into a white pawn, which gives White no en-passant right.
    m_nEnPassantSquare = NO_SQUARE;
    AfterTransform(*this);
    m_wstrDescription = L"B&Wh.swapped: " + m_wstrDescription;
}

void TProblem::MovePosition(signed char step)
{
    m_pChessboard->MovePosition(step);
    m_nEnPassantSquare = ShiftedEnPassantSquare(m_nEnPassantSquare, step);
    AfterTransform(*this);
}

void TProblem::Rotate90()
{
    m_pChessboard->Rotate90();
    // A pawn turned onto a file is no pawn that has just made a double step.
    m_nEnPassantSquare = NO_SQUARE;
    AfterTransform(*this);
    // "Rotated 90°: ", then 180 and 270; a fourth rotation removes the prefix.
    std::wstring& d = m_wstrDescription;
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
