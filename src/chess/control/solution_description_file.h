#pragma once
// The solution description file: after a solving job its key moves are described
// (TProblem::PrepareSolutionDescription), framed by a header and notes, written to
// "SolutionDetails.log" (or "SolutionDetails_<id>.log" for a problem no longer shown) and, on
// request, opened in the desktop's default viewer.

#include <string>

#include "chess/board/core/move.h"

class TProblem;

// The program's name and version as the description's header shows them.
extern const char* const PROGRAM_NAME_AND_VERSION;

// The file's name: "SolutionDetails.log" for the shown problem, else "SolutionDetails_<id>.log".
std::string SolutionDescriptionFileName(const TProblem& problem, bool interactive);
// Builds the description of the key moves and writes the file (the previous one becomes its
// ".BAK"); when interactive, the problem shows as busy meanwhile and, with the option
// "PrepareSolutionDescription" at 2 or more, the file is opened in the desktop's viewer.
// Returns why the file written was not opened, the opener could not be started (its full name
// in the text), which the program log has too; empty when the opener started or the file was
// not to be opened.
std::wstring PrepareSolutionDescription(const TMoves<TMove>& keyMoves, TProblem* problem, bool interactive,
                                        bool allSolutions);
