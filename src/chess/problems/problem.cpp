#include "chess/problems/problem.h"

#include <cstring>

TProblem::TProblem(const TChessboard* board)
{
    m_pChessboard = new TChessboard;
    if (board)
        *m_pChessboard = *board;
    else
        std::memset(static_cast<void*>(m_pChessboard), 0, sizeof(TChessboard));
    m_pChessboard->m_pProblem = this;
}

TProblem::~TProblem() { delete m_pChessboard; }
