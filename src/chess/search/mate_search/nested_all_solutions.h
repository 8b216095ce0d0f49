#pragma once

#include "chess/problems/problem.h"

// The problem's solve mode set to all solutions, its partial-solution callback cleared and its
// nested-search mark set for the time of a nested search; all come back on every way out.
class TNestedAllSolutions {
public:
    explicit TNestedAllSolutions(TProblem& problem)
        : m_problem(problem), m_mode(problem.m_nSolutionMode), m_callback(problem.m_pfnPartialSolutionCallback),
          m_nested(problem.m_bNestedAllSolutions)
    {
        problem.m_bNestedAllSolutions = 1;
        problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
        problem.m_pfnPartialSolutionCallback = nullptr;
    }
    ~TNestedAllSolutions()
    {
        m_problem.m_nSolutionMode = m_mode;
        m_problem.m_pfnPartialSolutionCallback = m_callback;
        m_problem.m_bNestedAllSolutions = m_nested;
    }
    TNestedAllSolutions(const TNestedAllSolutions&) = delete;
    TNestedAllSolutions& operator=(const TNestedAllSolutions&) = delete;

private:
    TProblem& m_problem;
    unsigned char m_mode;
    void (*m_callback)(TMove, const char*, int32_t, const wchar_t*);
    unsigned char m_nested;
};
