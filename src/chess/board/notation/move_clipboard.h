#pragma once
// Where TChessboard::CopyMovesToClipboard hands the line of play: the application installs a
// function that writes the moves leading to the node as text and puts them on the clipboard;
// without one nothing is copied. The chess core itself never touches the toolkit.

class TChessboard;

extern void (*g_pfnCopyMoveLineToClipboard)(const TChessboard& node);
