#pragma once
// A problem with its own node stack: a root position read from a FEN code and a line of moves
// played on it slot by slot, the way the search plays them (mode-1 move makers).

#include <initializer_list>
#include <memory>
#include <string>

#include "chess/board/core/chessboard.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"

class TLineOfPlay {
public:
    // The side to move comes from the FEN code's second field (White when it is missing);
    // `plies` is the root's number of plies left before that parity is applied.
    explicit TLineOfPlay(const char* fen, uint16_t plies = 20);

    TChessboard& Root() { return *m_pRoot; }
    TChessboard& Node() { return *m_pNode; }
    TProblem& Problem() { return m_problem; }

    // Plays a long-form move ("e2-e4", "Ng1-f3", "0-0", "e7-e8N", "-" for Black's null move)
    // on the current node; false, and the line unchanged, when the move maker refuses it.
    bool Play(const std::string& move);
    // Plays a move given by its squares and promotion type.
    bool Play(unsigned char from, unsigned char to, unsigned char promotion = 0);
    // The legal moves of the current node, as the search gathers them and filters them.
    std::string LegalMovesText();

private:
    TProblem m_problem;
    std::unique_ptr<TChessboard::TChessboardStack> m_stack;
    TChessboard* m_pRoot;
    TChessboard* m_pNode;
};

// Square from algebraic text such as "e4".
constexpr unsigned char Square(const char* name)
{
    return (unsigned char)((name[1] - '1') * 8 + (name[0] - 'a'));
}

// The moves as long-form texts separated by blanks, with the pieces of the board.
std::string MovesText(const TChessboard& node, const TMove* moves, int count);

// The squares' names ("d2 c3") separated by blanks.
std::string SquaresText(const unsigned char* squares, int count);

// Makes the squares the thread's list of figures kept blocked, in the node's eight entries too
// (255 in the unused ones), each square its own root square.
void SetBlockedFigureList(TChessboard& node, std::initializer_list<const char*> squares);
