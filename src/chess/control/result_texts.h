#pragma once
// The texts of a job's result: key moves with their marks, the solving time, threats, the
// program-log line and the messages of a job whose problem is no longer shown.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "chess/board/core/move.h"

class TChessboard;
class TProblem;

// The text of the current UI language among three (Polish, English, Ukrainian; English for
// any other language).
const wchar_t* LangText(const wchar_t* polish, const wchar_t* english, const wchar_t* ukrainian);

// Why the desktop's opener did not open the target, the reason before the target (which may be
// a long address that the status bar cuts): it could not be started (the error number of the
// failed start: not installed, or another reason).
std::wstring OpenerCannotStartText(const std::wstring& target, int startError);

// Key moves in long notation separated by ", ", each with its mark on the board ("+" check,
// "++" double check, "x" mate, "=" stalemate) and, with mate flags, the mate kind; "no
// solution" when asked and there are none. A null board takes the displayed board.
std::wstring GetMovesDescription(const TMoves<TMove>& moves, const unsigned char* mateFlags,
                                 const TChessboard* board, bool addNoSolution);
// " (12.34 sec.)": whole seconds, and the milliseconds cut to 3, 2, 1 or 0 digits by size.
std::wstring SolvingTimeText(uint64_t ms);
// Extends the text with the threats by depth ("; threat: Qd1-d8 (#2)").
void FillThreatInfo(std::wstring& text, const std::map<int16_t, std::vector<TMoveWithDescription>>& threats,
                    bool withSeparator);
// One program-log line: "<placement> #<n><mode>: " and the message with the text in it.
// format is "Engine has completed: %s" or "Engine stopped: %s" (a trailing "\n" is allowed).
void WriteLogForPosition(const TChessboard& board, const char* format, const std::string& text,
                         char logMode);
// The log mode of a finished run: 3 hybrid brute force, 2 brute force, 1 all solutions, 0.
// bruteForcePass: the run's brute-force pass ran (the problem's flag of it holds only while
// the pass searches).
char LogModeOf(const TProblem& problem, bool bruteForcePass);
// White's move made in the next slot of the board's stack: 0 when it is illegal or does not
// mate, else its mate kind (1 mate, 2 model mate, 3 ideal mate).
unsigned char VerifyIfMateAfter(const TChessboard& board, TMove move);
// Per key move its mate kind on the board: 0 no mate, 1 mate, 2 model mate, 3 ideal mate.
std::vector<unsigned char> MateFlagsOf(const TMoves<TMove>& moves, const TChessboard& board);
// "; threat: ..." for White's direct threats (up to a mate in four) after the first key move,
// empty when there are none.
std::wstring ThreatText(const TMoves<TMove>& moves, TChessboard& board);
// The result line of a job: moves with marks and mate kinds, the time and the threat text.
std::wstring ResultLine(const TMoves<TMove>& moves, const TChessboard& board, uint64_t ms,
                        bool stopped, const std::wstring& threat);
// The line of an answer taken from the solved-problems store: the key moves, the date and time
// it was stored (YYYYMMDD, HHMMSS; the seconds are not shown), the program revision when it
// is not this one's, and the threat text: "Rc3-c8+ (2024-01-31, 23:59, version: 1000)".
std::wstring StoredSolutionLine(const TMoves<TMove>& moves, const TChessboard& board, int64_t date, int64_t time,
                               int64_t revision, const std::wstring& threat);
// "Not found any solutions for #n" and its notes.
std::wstring NoSolutionText(const TProblem& problem);
// The several-solutions message (by the problem's stop option, or the count).
std::wstring SeveralSolutionsText(const TProblem& problem, std::size_t count);
// Log line and message box of a job whose problem is no longer shown. bruteForcePass: the
// job's brute-force pass ran (its log line names the brute-force kind).
void DisplaySolveThreadCompleteMsg(TProblem& problem, TMoves<TMove> moves, const TChessboard* board,
                                   bool bruteForcePass);
void DisplaySolveThreadCompleteErr(TProblem& problem, const std::wstring& error);
// The same for an error given as narrow (UTF-8) text, as file and format errors are thrown.
void DisplaySolveThreadCompleteErr(TProblem& problem, const std::string& error);
