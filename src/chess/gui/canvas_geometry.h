#pragma once
// The board canvas's geometry: the board's square size at the window's present size and the
// shift of every place beside and below the board that follows from it.

#include <algorithm>

// The canvas's geometry at its present size. At the window's opening size the squares are 50
// pixels and every place keeps the coordinates written for it; a larger window gives larger
// squares (never smaller than 50), the coordinate labels grow with them, and every place right
// of the board (x >= 420 at 50-pixel squares) or below its labels (y >= 460) moves right or
// down by Shift(). The board's top stays at y = 40.
struct TCanvasGeometry {
    // The side of a square, and the width of the rank labels at 50-pixel squares.
    int square = 50;
    int labels = 20;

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
    // The largest square size whose layout fits a canvas of the client size: the right-hand
    // area keeps the 320 pixels it has at the opening size (a canvas 740 pixels wide), and
    // below the labels there is the room that the controls there need at 50-pixel squares
    // (below).
    static int SquareFor(int width, int height, int labels, int below);
};

// The geometry of the last layout (the GUI thread sets it; other threads read the square
// size to repaint one square).
TCanvasGeometry CanvasGeometry();
