#pragma once

#include "chess/board/core/chessboard.h"

#include <cstdint>

// Changes a node's heuristics word for a trial and puts the word and its parameters word back on
// every way out, a throw included.
class THeuristicsWordScope {
public:
    explicit THeuristicsWordScope(TChessboard& node)
        : m_node(node), m_nWord(node.m_nSpecialHeuristics), m_nParams(node.m_nHeuristicsParams)
    {
    }
    THeuristicsWordScope(const THeuristicsWordScope&) = delete;
    THeuristicsWordScope& operator=(const THeuristicsWordScope&) = delete;
    ~THeuristicsWordScope()
    {
        m_node.m_nSpecialHeuristics = m_nWord;
        m_node.m_nHeuristicsParams = m_nParams;
    }

    // Sets the word and the parameters word that follows from it.
    void Set(uint32_t word)
    {
        m_node.m_nSpecialHeuristics = word;
        m_node.m_nHeuristicsParams = m_node.CalcHeuristicsParams<false>();
    }

private:
    TChessboard& m_node;
    const uint32_t m_nWord, m_nParams;
};
