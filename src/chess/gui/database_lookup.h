#pragma once
// The position on the board looked up in a public problem database: its pieces written into the
// database's position-search address, which the desktop's browser opens.

#include <string>

class TChessboard;

// The search address of the board's position: 'P' the PDB of Die Schwalbe, 'M' Meson, on the
// hosts of the options (g_descriptionLinkHosts, chess/util/options.h).
std::string GetDatabaseSearchAddress(const TChessboard& board, char database);
// Opens the address of the shown position in the browser ("An error occurred." when it cannot
// be built).
void FindPosInDatabase(char database);
