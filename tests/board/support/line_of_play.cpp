#include "board/support/line_of_play.h"

#include <gtest/gtest.h>

#include <cstring>

TLineOfPlay::TLineOfPlay(const char* fen, uint16_t plies)
{
    const char* side = std::strchr(fen, ' ');
    const bool white = !side || side[1] != 'b';
    m_pRoot = m_problem.GetChessboard();
    m_pRoot->m_nPliesLeft = m_pRoot->m_nTaskPlies = (uint16_t)((plies & ~1) + (white ? 1 : 0));
    m_problem.SetStipulationPlies(m_pRoot->m_nPliesLeft);
    m_stack = MakeChessboardStack(m_pRoot);
    m_pRoot->m_pStack = m_stack.get();
    EXPECT_TRUE(m_pRoot->FromFEN(fen, nullptr, nullptr, false)) << fen;
    m_pNode = m_pRoot;
}

bool TLineOfPlay::Play(unsigned char from, unsigned char to, unsigned char promotion)
{
    TChessboard& child = m_stack->m_pBoards[m_pNode->m_nPliesLeft];
    child = *m_pNode;
    child.m_pParent = m_pNode;
    TMove move{from, to, promotion, 0};
    const bool made = m_pNode->IsWhiteToMove()
                          ? child.MakeWhiteMove<1, false, false>(move)
                          : child.MakeBlackMove<1, false, false>(move, false) > 0;
    if (made) m_pNode = &child;
    return made;
}

bool TLineOfPlay::Play(const std::string& text)
{
    if (text == "-") return Play(m_pNode->BlackKingSquare(), m_pNode->BlackKingSquare());
    TMove move;
    move.FromString(text.c_str(), m_pNode->IsWhiteToMove());
    return Play(move.from, move.to, move.promotion);
}

std::string TLineOfPlay::LegalMovesText()
{
    TChessboard& node = *m_pNode;
    const bool white = node.IsWhiteToMove();
    TMove moves[256];
    unsigned char n = 0;
    if ((white ? node.m_chWhiteKingChecker : node.m_chBlackKingChecker) != NO_SQUARE) {
        n = white ? node.FindMoves4WhiteWhenChecked(moves) : node.FindMoves4BlackWhenChecked(moves);
    } else {
        for (int sq = 0; sq < 64; ++sq)
            n += white ? node.FindMoves4WhiteByIndex<false, false>((unsigned char)sq, moves + n)
                       : node.FindMoves4BlackByIndex<false>((unsigned char)sq, moves + n);
    }
    n = white ? node.FilterOutIllegalWhiteMoves(moves, n)
              : node.FilterOutIllegalBlackMoves<false>(moves, n);
    return MovesText(node, moves, n);
}

std::string MovesText(const TChessboard& node, const TMove* moves, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        char buf[8];
        moves[i].GetMoveDescription(buf, node.m_arBoard[moves[i].from],
                                    node.m_arBoard[moves[i].to] != 0);
        if (!text.empty()) text += ' ';
        text += buf;
    }
    return text;
}
