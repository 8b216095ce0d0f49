#pragma once
// The settings the running analysis of the current problem uses, shown on request.

#include <string>

class TProblem;

// The text of the settings box: solution mode, hybrid phase, safe or quick mode, short-mate
// depth, threads and levels, scheduler and the initial heuristics of the problem's run.
std::wstring GetSettingsOfAnalysis(const TProblem& problem);
// Shows the settings of the current problem's running analysis; while nothing runs, a note
// that the command serves a running solve only.
void ShowSettingsOfCurrentAnalysis();
