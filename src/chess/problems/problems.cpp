/*
 * Holds the problems by number, owns them through raw pointers and searches them by position.
 * Searches walk the map in ascending number and skip null entries, so the lowest matching number
 * wins. Positions are compared by their 64 squares or by the placement text made from them; the
 * side to move and the stipulation play no part. No method here takes g_csProblemsToSolve.
 */
#include "chess/problems/problems.h"

#include <cstring>

#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"

TProblems problemsToSolve;
std::atomic<bool> g_csProblemsToSolve{false};

TProblems::~TProblems() { Clear(); }

// Pointers to problems obtained earlier dangle after this call. m_wstrFileName is kept; only the
// name of the last read file is emptied.
void TProblems::Clear()
{
    for (auto& [id, problem] : m_mapProblems) delete problem;
    m_mapProblems.clear();
    m_vecReadErrors.clear();
    m_vecUnreadTexts.clear();
    m_wstrReadFileName.clear();
}

std::wstring TProblems::ReadErrorsMessage() const
{
    if (m_vecReadErrors.empty()) return L"";
    constexpr size_t kShown = 5;
    std::wstring text;
    for (size_t i = 0; i < m_vecReadErrors.size() && i < kShown; ++i)
        text += (i ? L"\n\n" : L"") + m_vecReadErrors[i];
    // With seven errors, five are listed and this line reports 2 more.
    if (m_vecReadErrors.size() > kShown)
        text += L"\n\n... and " + std::to_wstring(m_vecReadErrors.size() - kShown) + L" more errors.";
    text += L"\n\n" + std::to_wstring(m_mapProblems.size()) + L" problem(s) read.";
    if (!m_vecUnreadTexts.empty())
        text += L" The text of what could not be read is kept: saving writes it back unchanged.";
    return text;
}

std::wstring TProblems::IsProblemUnique(int id) const
{
    auto it = m_mapProblems.find(id);
    // An unknown number or a null entry gives the same empty result as a unique position.
    if (it == m_mapProblems.end() || !it->second) return L"";
    unsigned char squares[64];
    std::memcpy(squares, it->second->GetChessboard()->m_arBoard, 64);
    for (const auto& [otherId, other] : m_mapProblems) {
        if (!other || otherId == id) continue;
        if (std::memcmp(other->GetChessboard()->m_arBoard, squares, 64) == 0)
            return std::to_wstring(otherId) + L". #" +
                   std::to_wstring((other->m_nHalfMoves + 1) / 2) + L" " +
                   other->m_wstrDescription;
    }
    return L"";
}

int TProblems::DoesPositionExist(const unsigned char* position) const
{
    // The squares may be those of the shared placeholder board, which every look-up rebinds.
    unsigned char squares[64];
    std::memcpy(squares, position, 64);
    for (const auto& [id, problem] : m_mapProblems)
        if (problem && std::memcmp(problem->GetChessboard()->m_arBoard, squares, 64) == 0)
            return id;
    return -1;
}

void TProblems::UpdateMemSettings()
{
    for (auto& [id, problem] : m_mapProblems)
        if (problem) problem->m_tempRegister.UpdateMemSettings();
}

TProblem* TProblems::FindByFEN(const char* fen) const
{
    // The comparison is exact, so a FEN that carries further fields after the placement matches
    // nothing.
    for (const auto& [id, problem] : m_mapProblems)
        if (problem && problem_board::GetPlacement(problem->GetChessboard()->m_arBoard) == fen)
            return problem;
    return nullptr;
}

std::unordered_map<std::string, const TProblem*> TProblems::GetProblemsByFEN() const
{
    std::unordered_map<std::string, const TProblem*> map;
    // When problems share a position, the later assignment replaces the earlier one, so the
    // highest number stays, unlike in FindByFEN. The collection still owns the problems.
    for (const auto& [id, problem] : m_mapProblems)
        if (problem) map[problem_board::GetPlacement(problem->GetChessboard()->m_arBoard)] = problem;
    return map;
}
