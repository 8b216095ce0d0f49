#pragma once
// The board canvas's geometry: the board's square size at the window's present size and the
// shift of every place beside and below the board that follows from it.

#include <algorithm>

// The canvas's geometry at its present size. At the window's opening size the squares are 50
// pixels and every place keeps the coordinates written for it; a larger window gives larger
// squares (never smaller than 50), the coordinate labels grow with them, and every place right
// of the board (x >= 420 at 50-pixel squares) or below its labels (y >= 460) moves right or
// down by Shift(). The board's top stays at y = 40. The board follows the window rather than
// keeping its 50-pixel squares: the frame can be resized (it must fit a screen lower than its
// 757 pixels, see MyFrame), and on a large screen fixed squares would leave the room the user
// gave the window empty beside a small board and a cramped list of moves.
//
// The moves panel right of the board (two columns of half-moves, White's and Black's, one full
// move a row, from y = 140 down) has 80-pixel columns at the opening size; a larger window
// gives it wider columns, and its rows, its font and the places within a cell grow with them
// (Panel()), so that a long line of moves fills the room beside the board. Its drawing and its
// clicks both read these places.
struct TCanvasGeometry {
    // The side of a square, and the width of the rank labels at 50-pixel squares.
    int square = 50;
    int labels = 20;
    // The width of a column of the moves panel, and the point size of the panel's font.
    int column = 80;
    int font = 10;

    // The width of the right-hand area beside the board's labels.
    static constexpr int kRightArea = 320;

    int Side() const { return 8 * square; }
    int Bottom() const { return 40 + Side(); }
    // The thickness of the coordinate labels at this square size.
    int Labels() const { return (labels * square + 25) / 50; }
    int Shift() const { return Side() + Labels() - 400 - labels; }
    // The width that the board, its labels and the right-hand area take.
    int Width() const { return Side() + Labels() + kRightArea; }
    // A place right of the board, or below it, given at 50-pixel squares.
    int X(int x) const { return x + Shift(); }
    int Y(int y) const { return y + Shift(); }
    // The board's hit area, as the clicks have it: one pixel row lower than the drawn board
    // (its top row lies outside, the first row under it inside) and one column wider.
    bool InBoard(int x, int y) const { return x >= 0 && x <= Side() && y >= 41 && y <= Bottom(); }
    int FileAt(int x) const { return std::min(x / square, 7); }
    int RankAt(int y) const { return std::min((Bottom() - y) / square, 7); }
    unsigned char SquareAt(int x, int y) const { return static_cast<unsigned char>(RankAt(y) * 8 + FileAt(x)); }
    // The top-left corner of a square.
    int SquareLeft(int file) const { return square * file; }
    int SquareTop(int rank) const { return 40 + square * (7 - rank); }
    // A length of the moves panel, given as it is at 80-pixel columns.
    int Panel(int length) const { return length * column / 80; }
    static constexpr int kMovesTop = 140;
    // The move numbers' left edge, and the left edge of the half-moves of a column (0 White,
    // 1 Black); a comment icon stands just before the text.
    int MovesLeft() const { return X(440); }
    int MoveTextX(int col) const { return MovesLeft() + Panel(35) + column * col; }
    int CommentIconX(int col) const { return MoveTextX(col) - 18; }
    // The height of a row for a line of this many half-moves: short lines get taller rows.
    int RowHeight(int halfMoves) const { return Panel(halfMoves < 25 ? 25 : 16); }
    int RowTop(int row, int rowHeight) const { return kMovesTop + row * rowHeight; }
    // The cell under a point of the panel (the columns start at the move numbers).
    int ColumnAt(int x) const { return (x - MovesLeft()) / column; }
    int RowAt(int y, int rowHeight) const { return (y - kMovesTop) / rowHeight; }
    // The panel's click area: two columns (its right edge, where a third would begin, counts)
    // and 21 rows.
    bool InMoves(int x, int y, int rowHeight) const
    {
        return x >= MovesLeft() && x <= MovesLeft() + 2 * column && y >= kMovesTop &&
               y <= kMovesTop + 21 * rowHeight;
    }
    // The least x of the buttons beside the current move.
    int VariantButtonsX() const { return MovesLeft() + Panel(167); }
    // The widest columns that fit the room right of the board at this square size (80 at the
    // least): 21 rows of the long lines' height end no lower than they end at 50-pixel
    // squares, moved down with the board's labels, and the two columns, with the buttons
    // (that many pixels wide) beside them, stay inside the canvas's width.
    int ColumnFor(int width, int buttons) const;

    // The largest square size whose layout fits a canvas of the client size: the right-hand
    // area keeps the 320 pixels it has at the opening size (a canvas 740 pixels wide), and
    // below the labels there is the room that the controls there need at 50-pixel squares
    // (below).
    static int SquareFor(int width, int height, int labels, int below);
};

// The geometry of the last layout (the GUI thread sets it; other threads read the square
// size to repaint one square).
TCanvasGeometry CanvasGeometry();
