// Boolean attack tests: whether any piece of a side attacks a square, pins ignored.
#include "chess/board/core/chessboard.h"

#include <bit>
#include <cstdint>
#include <cstdlib>

#include "chess/board/attacks/attacker_candidates_impl.h"
#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/attacks/step_attacks_impl.h"
#include "chess/board/core/board_masks.h"

namespace {

// White's rooks, bishops and queen taken from the white figure list instead of eight rays:
// a piece sees the target when it stands on a line of its kind through the target with every
// square between empty. The slots are trusted; the pieces on them are not read from the board.
// A valid list holds at most one queen, two rooks and two bishops: the slots are asked one by
// one, the queen, the rooks, the bishops, each against the target's lines as one mask.
bool WhiteLinePiecesFromList(const TChessboard& b, int t)
{
    const unsigned char* slots = b.m_arWhiteFigureSquares;
    const unsigned char* counts = b.m_arPieceCount;
    const unsigned char* board = b.m_arBoard;
    const uint64_t straight = kLinesThrough.straight[t], diagonal = kLinesThrough.diagonal[t];
    const auto sees = [&](int s, uint64_t lines) {
        if (!((lines >> s) & 1)) return false;
        const int step = LineStep(s, t);
        for (int x = s + step; x != t; x += step)
            if (board[x]) return false;
        return true;
    };

    if (counts[TChessboard::PC_WQ] && sees(slots[TChessboard::WFS_QUEEN], straight | diagonal))
        return true;
    if (const unsigned rooks = counts[TChessboard::PC_WR]) {
        if (sees(slots[TChessboard::WFS_ROOK], straight)) return true;
        if (rooks > 1 && sees(slots[TChessboard::WFS_ROOK + 1], straight)) return true;
    }
    if (const unsigned bishops = counts[TChessboard::PC_WB]) {
        if (sees(slots[TChessboard::WFS_BISHOP], diagonal)) return true;
        if (bishops > 1 && sees(slots[TChessboard::WFS_BISHOP + 1], diagonal)) return true;
    }
    return false;
}

// The attack test of one side. White and InclKing select the side and whether its king
// counts; UseList lets White read its line pieces from the white figure list while it is
// valid. The steps run from the cheapest to the dearest and stop at the first attacker.
template <bool White, bool InclKing, bool UseList>
bool IsAttacked(const TChessboard& b, int f, int r)
{
    const unsigned char* board = b.m_arBoard;
    const unsigned char* counts = b.m_arPieceCount;
    constexpr int colour = White ? 0 : 1;
    constexpr unsigned char knight = White ? WN : BN;
    const int t = Sq(f, r);

    // The king, also on the target itself.
    if constexpr (InclKing) {
        const TPos& king = White ? b.m_posWhiteKing : b.m_posBlackKing;
        if (std::abs(king.x - f) <= 1 && std::abs(king.y - r) <= 1) return true;
    }

    // Pawns, one rank below (White) or above (Black) and one file to either side.
    if constexpr (White) {
        if (r >= 2 && ((f > 0 && board[t - 9] == WP) || (f < 7 && board[t - 7] == WP))) return true;
    } else {
        if (r <= 5 && ((f > 0 && IsBlackPawnCode(board[t + 7])) ||
                       (f < 7 && IsBlackPawnCode(board[t + 9]))))
            return true;
    }

    // While the white figure list is valid, knights and line pieces from the list: a valid
    // list holds at most two knights, so two jump tests on its slots take the place of a scan
    // of the board for a white knight. The answer stays the board's: a valid list is up to
    // date, and code that moves a white figure by writing board bytes must clear the flag or
    // ask the scanning form, as it must already for the line pieces the list gives.
    if constexpr (White && UseList) {
        if (b.m_bWhiteFigureSquaresValid) {
            if (const unsigned knights = counts[TChessboard::PC_WN]) {
                const unsigned char* slots = b.m_arWhiteFigureSquares;
                const uint64_t jumps = kKnightJumps.squares[t];
                if ((jumps >> slots[TChessboard::WFS_KNIGHT]) & 1) return true;
                if (knights > 1 && ((jumps >> slots[TChessboard::WFS_KNIGHT + 1]) & 1)) return true;
            }
            return WhiteLinePiecesFromList(b, t);
        }
    }

    // Otherwise knights and line pieces: the pieces of a kind that can reach the target, of the
    // kinds the side has; a knight attacks from there, a line piece when the squares between are
    // empty.
    const int queens = counts[TChessboard::PC_WQ + colour];
    uint64_t kinds = 0;
    if (counts[TChessboard::PC_WN + colour]) kinds |= kKnightJumps.squares[t];
    if (queens + counts[TChessboard::PC_WB + colour]) kinds |= kLinesThrough.diagonal[t];
    if (queens + counts[TChessboard::PC_WR + colour]) kinds |= kLinesThrough.straight[t];
    if (!kinds) return false;
    constexpr unsigned char side = White ? WHITE : BLACK;
    uint64_t candidates = AttackerCandidates<side>(board, t) & kinds;
    for (uint64_t jumps = candidates & kKnightJumps.squares[t]; jumps;)
        if (board[PopLowestSquare(jumps)] == knight) return true;
    for (candidates &= kLinesThrough.lines[t]; candidates;) {
        const int s = PopLowestSquare(candidates);
        const int step = LineStep(t, s);
        int x = t + step;
        while (x != s && !board[x]) x += step;
        if (x == s) return true;
    }
    return false;
}

// The squares of `targets` that the side White (true) or Black attacks, with the answers of
// IsAttacked<White, true, White> on each: the king's neighbourhood from its position, the
// pawns', the knights' and the line pieces' (from the white figure list while it is valid)
// attacks from the board's masks, the line pieces only towards the targets still open.
template <bool White>
uint64_t AttackedAmong(const TChessboard& b, uint64_t targets)
{
    const unsigned char* board = b.m_arBoard;
    const unsigned char* counts = b.m_arPieceCount;
    constexpr int colour = White ? 0 : 1;

    // The king (also on its own square), the pawns and the knights.
    const uint64_t near = KingPawnKnightAttacks<White, false, true>(b);
    uint64_t attacked = targets & near;
    uint64_t open = targets & ~near;
    if (!open) return attacked;

    // Line pieces: each one towards the open targets on its lines of its kind, over empty
    // squares between.
    auto reach = [&](int s, uint64_t lines) {
        for (uint64_t seen = open & lines; seen;) {
            const int t = PopLowestSquare(seen);
            const int step = LineStep(s, t);
            int x = s + step;
            while (x != t && !board[x]) x += step;
            if (x == t) {
                attacked |= 1ull << t;
                open &= ~(1ull << t);
            }
        }
    };
    if constexpr (White) {
        if (b.m_bWhiteFigureSquaresValid) {
            const unsigned char* slots = b.m_arWhiteFigureSquares;
            if (counts[TChessboard::PC_WQ])
                reach(slots[TChessboard::WFS_QUEEN],
                      kLinesThrough.lines[slots[TChessboard::WFS_QUEEN]]);
            for (int i = 0, n = counts[TChessboard::PC_WR] < 2 ? counts[TChessboard::PC_WR] : 2;
                 i < n; ++i)
                reach(slots[TChessboard::WFS_ROOK + i],
                      kLinesThrough.straight[slots[TChessboard::WFS_ROOK + i]]);
            for (int i = 0, n = counts[TChessboard::PC_WB] < 2 ? counts[TChessboard::PC_WB] : 2;
                 i < n; ++i)
                reach(slots[TChessboard::WFS_BISHOP + i],
                      kLinesThrough.diagonal[slots[TChessboard::WFS_BISHOP + i]]);
            return attacked;
        }
    }
    const int queens = counts[TChessboard::PC_WQ + colour];
    constexpr unsigned char side = White ? WHITE : BLACK;
    if (queens + counts[TChessboard::PC_WB + colour])
        for (uint64_t s = SquaresWithCode(board, side | PT_BISHOP, side | PT_BISHOP); s && open;) {
            const int from = PopLowestSquare(s);
            reach(from, kLinesThrough.diagonal[from]);
        }
    if (queens + counts[TChessboard::PC_WR + colour])
        for (uint64_t s = SquaresWithCode(board, side | PT_ROOK, side | PT_ROOK); s && open;) {
            const int from = PopLowestSquare(s);
            reach(from, kLinesThrough.straight[from]);
        }
    return attacked;
}

}  // namespace

template <bool InclKing>
bool TChessboard::IsSquareAttackedByWhite(char file, char rank) const
{
    return IsAttacked<true, InclKing, true>(*this, file, rank);
}

template <bool InclKing>
bool TChessboard::IsSquareAttackedByWhite_DontUsePositions(char file, char rank) const
{
    return IsAttacked<true, InclKing, false>(*this, file, rank);
}

template <bool InclKing>
bool TChessboard::IsSquareAttackedByBlack(char file, char rank) const
{
    return IsAttacked<false, InclKing, false>(*this, file, rank);
}

bool TChessboard::IsAnySquareUnattackedByWhite(uint64_t squares) const
{
    const unsigned char* board = m_arBoard;
    const unsigned char* counts = m_arPieceCount;
    // The king's, the pawns' and the knights' attacks as one mask.
    const uint64_t near = KingPawnKnightAttacks<true>(*this);
    squares &= ~near;
    if (!squares) return false;
    // The line pieces, from the white figure list while it is valid.
    if (m_bWhiteFigureSquaresValid) {
        while (squares)
            if (!WhiteLinePiecesFromList(*this, PopLowestSquare(squares))) return true;
        return false;
    }
    // Otherwise the rook-like and bishop-like pieces from the board's masks, each on a line of
    // its kind through a square asked over the empty squares between.
    const int queens = counts[PC_WQ];
    const bool diagonal = queens + counts[PC_WB] != 0, straight = queens + counts[PC_WR] != 0;
    if (!diagonal && !straight) return true;
    const uint64_t rookLike = straight ? SquaresWithCode(board, 0x48, 0x48) : 0;
    const uint64_t bishopLike = diagonal ? SquaresWithCode(board, 0x44, 0x44) : 0;
    auto attacked = [&](int t) {
        for (uint64_t on = (rookLike & kLinesThrough.straight[t]) | (bishopLike & kLinesThrough.diagonal[t]); on;) {
            const int s = PopLowestSquare(on);
            const int step = LineStep(t, s);
            int x = t + step;
            while (x != s && !board[x]) x += step;
            if (x == s) return true;
        }
        return false;
    };
    while (squares)
        if (!attacked(PopLowestSquare(squares))) return true;
    return false;
}

uint64_t TChessboard::SquaresAttackedByWhite(uint64_t squares) const
{
    return AttackedAmong<true>(*this, squares);
}

uint64_t TChessboard::SquaresAttackedByBlack(uint64_t squares) const
{
    return AttackedAmong<false>(*this, squares);
}

template bool TChessboard::IsSquareAttackedByWhite<true>(char, char) const;
template bool TChessboard::IsSquareAttackedByWhite<false>(char, char) const;
template bool TChessboard::IsSquareAttackedByWhite_DontUsePositions<true>(char, char) const;
template bool TChessboard::IsSquareAttackedByWhite_DontUsePositions<false>(char, char) const;
template bool TChessboard::IsSquareAttackedByBlack<true>(char, char) const;
template bool TChessboard::IsSquareAttackedByBlack<false>(char, char) const;
