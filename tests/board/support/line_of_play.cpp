/*
 * Plays lines of moves on a problem's node stack and writes moves and squares as text for tests to
 * compare. The constructor reads the root; each accepted move fills a slot from the current node
 * and makes it current, so played nodes stay linked to the root through their parent pointers.
 */
#include "board/support/line_of_play.h"

#include "board/support/perft_tree.h"

#include <gtest/gtest.h>

#include <cstring>

TLineOfPlay::TLineOfPlay(const char* fen, uint16_t plies)
{
    const char* side = std::strchr(fen, ' ');
    const bool white = !side || side[1] != 'b';
    m_pRoot = m_problem.GetChessboard();
    // Clears the lowest bit and sets it again for White, so that parity gives the side to move: 20
    // plies become 21 for White and stay 20 for Black.
    m_pRoot->m_nPliesLeft = m_pRoot->m_nTaskPlies = (uint16_t)((plies & ~1) + (white ? 1 : 0));
    m_problem.SetStipulationPlies(m_pRoot->m_nPliesLeft);
    m_stack = MakeChessboardStack(m_pRoot);
    m_pRoot->m_pStack = m_stack.get();
    EXPECT_TRUE(m_pRoot->FromFEN(fen, nullptr, nullptr, false)) << fen;
    m_pNode = m_pRoot;
}

bool TLineOfPlay::Play(unsigned char from, unsigned char to, unsigned char promotion)
{
    // The slot is picked by the current node's plies left. After a refused move m_pNode has not
    // moved, so the next attempt overwrites the same slot.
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
    TMove moves[256];
    return MovesText(*m_pNode, moves, LegalMoves(*m_pNode, moves));
}

std::string MovesText(const TChessboard& node, const TMove* moves, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        char buf[8];
        // Both pieces are read from the board before the move. An en-passant capture has an empty
        // destination, so it is written like a quiet move, as in f4-e3.
        moves[i].GetMoveDescription(buf, node.m_arBoard[moves[i].from],
                                    node.m_arBoard[moves[i].to] != 0);
        if (!text.empty()) text += ' ';
        text += buf;
    }
    return text;
}

std::string SquaresText(const unsigned char* squares, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (!text.empty()) text += ' ';
        // Square 11 gives file 3 and rank 1, hence d2.
        text += (char)('a' + (squares[i] & 7));
        text += (char)('1' + (squares[i] >> 3));
    }
    return text;
}

void SetBlockedFigureList(TChessboard& node, std::initializer_list<const char*> squares)
{
    TThreadInfo& info = node.GetThreadInfo();
    std::memset(node.m_arDLFUSquares, 255, 8);
    int i = 0;
    for (const char* s : squares) {
        info.m_arDLFUSquares[i] = info.m_arDLFUOrigSquares[i] = node.m_arDLFUSquares[i] = Square(s);
        ++i;
    }
    // The count bounds the thread's arrays, whose later entries are not cleared here.
    info.m_nDLFUCount = (uint8_t)i;
}
