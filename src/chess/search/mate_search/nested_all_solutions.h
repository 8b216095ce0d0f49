#pragma once

#include "chess/problems/problem.h"

// The problem's solve mode set to all solutions and its partial-solution callback cleared for
// the time of a nested search; both come back on every way out.
class TNestedAllSolutions {
public:
    explicit TNestedAllSolutions(TProblem& problem)
        : m_problem(problem), m_mode(problem.m_nSolutionMode), m_callback(problem.m_pfnPartialSolutionCallback)
    {
        problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
        problem.m_pfnPartialSolutionCallback = nullptr;
    }
    ~TNestedAllSolutions()
    {
        m_problem.m_nSolutionMode = m_mode;
        m_problem.m_pfnPartialSolutionCallback = m_callback;
    }
    TNestedAllSolutions(const TNestedAllSolutions&) = delete;
    TNestedAllSolutions& operator=(const TNestedAllSolutions&) = delete;

private:
    TProblem& m_problem;
    unsigned char m_mode;
    void (*m_callback)(TMove, const char*, int32_t, const wchar_t*);
};
