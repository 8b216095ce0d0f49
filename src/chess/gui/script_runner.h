#pragma once
// Scripts (".tws"): a plain text file of commands run one line after another on a thread of
// its own, each line a keyword, optional arguments in parentheses and an optional "> file".
// OPEN opens a problem file, RUNREGTEST runs a full regression test and waits for its end,
// VERIFYSHORTMATE finds the problems that also mate one move sooner. File names of a script
// stay inside the working folder: an absolute name or one with ".." is refused, and nothing of
// a script is ever handed to a shell.

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "chess/control/engine_jobs.h"

class TProblem;

// bThreadTWScriptRunning (engine_jobs.h) is set while a script runs; g_bStopTWScript ends the
// script after the current line.
extern std::wstring twsCurrentFileName;
extern std::thread threadTWScript;

// Splits a line; true when it has a keyword (the outputs are emptied first).
bool ParseTWSLine(const std::string& line, std::string& keyword, std::string& arguments, std::string& output);
// The working-folder path of a file name written in a script, or "" when the name would leave
// the folder (absolute, or with a ".." part) or is empty. A script's lines name the files the
// program then empties, renames and deletes (a log is created afresh, the test's log moved to
// ".BAK" over an older one, a problem file saved after REMOVE), with no one watching: kept
// inside the working folder, a script from elsewhere cannot reach any other file of the user's.
std::string ResolveScriptFileName(const std::string& name);
// Starts the script thread unless a script runs ("Script already running" and its file then).
void RunTWScript(const std::wstring& file);
void RunTWScriptInThread(std::wstring file);
// Problems that also mate in one move less, their ids logged; with remove they leave the file,
// which is then saved (on the GUI thread). Returns the number removed. The solves run on the
// calling thread (the script's): each problem is marked running while it is checked and gets
// its stipulation back afterwards; a problem solved from the window meanwhile is skipped.
int VerifyShortMate(bool remove, const char* name);
// The copy of a problem of more than one move that the short-mate check solves: one move
// lower, never shown, asking no one, and with a solved-problems store that never reads or
// writes a file (what the lowered solve finds is no answer of the problem).
std::unique_ptr<TProblem> ShortMateCheckCopy(const TProblem& original);
// Ends the script after its current line and stops the short-mate check under way.
void StopTWScript();
// Whether a script's command works on the GUI thread now (the caller is then the script).
bool IsTWScriptCommandRunning();
// The menu command: the file dialog, then the script.
void ChooseAndRunTWScript();
// Joins a finished script thread (at exit).
void JoinTWScriptThread();
