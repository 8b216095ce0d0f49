#pragma once
// The engines that answer a move made on the board: with Black to move the best-defence
// engine finds and plays Black's best defence, with White to move the auxiliary-mate engine
// finds and plays White's mate. Both run on engine threads of their own and report through
// the GUI-service layer, so they also run in tests without a display.

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chess/board/core/move.h"

class TChessboard;
class TProblem;

// Quick (true) or thorough (false) best-defence search; the starter sets it to the opposite of
// its all-solutions argument.
extern std::atomic<bool> g_bFindBlackBestDefenceQuick;
// The defences the last best-defence run reported, in the order shown.
extern std::vector<TMove> g_vecDefences;
// Workers inside their body; each engine and the solution-move animation wait for the others.
extern std::atomic<uint64_t> EngineThreadProc_BlackMoves_pending;
extern std::atomic<uint64_t> EngineThreadProc_AuxMate_pending;
// The node the auxiliary-mate engine searches (the displayed board when it was started).
extern std::atomic<TChessboard*> pAuxChessboard;

// The best-defence worker on the current problem and the displayed board; the regression test
// calls it on its own thread.
void __EngineThreadProc_BlackMoves();
void EngineThreadProc_BlackMoves();
// The auxiliary-mate worker on pAuxChessboard.
void __EngineThreadProc_AuxMate();
void EngineThreadProc_AuxMate();

// A best-defence list whose first reply is an under-promotion: the queen promotion of the same
// pawn move further on (with a false flag when the first one's is false) is swapped to the
// front. Returns the first entry.
TMoveWithDescription TryAvoidUnderPromoBestDefence(std::vector<std::pair<TMoveWithDescription, bool>>& list);

// Among the entries of a best-defence list with a false flag (the defences that parry the
// threat) that the per-reply statistics count, the one whose refutation the search analysed
// the most positions for; of equal counts the smallest move (by from, to, promotion). -1 when
// there is none.
int MostAnalysedDefence(const std::vector<std::pair<TMoveWithDescription, bool>>& list,
                        const std::map<TMove, int64_t>& analysed);

// The defence the best-defence engine chose becomes the first of the problem's recorded
// answers, in place of the one recorded first, and leaves the place where it was recorded
// further down: the result lists each move once, the chosen one first.
void PutChosenDefenceFirst(TProblem& problem, const TMove& choice);

// The mate lengths in plies the auxiliary-mate engine tries for a node with White to move,
// given the shortest mate its problem's register proves (0 or less: none) and whether saved
// heuristics were restored for it.
std::set<uint16_t> AuxMateDepths(const TChessboard& node, short known, bool restored);

// The depth set's elements other than 1, 3, 5 and 7.
template <class TDepth>
std::size_t GetNumOfElementsExcludingSmall(const std::set<TDepth>& depths)
{
    std::size_t n = 0;
    for (const TDepth& d : depths) n += !(d == 1 || d == 3 || d == 5 || d == 7);
    return n;
}

// A move text without its check, mate or stalemate mark and what follows it.
std::wstring SkipCheckOrMateCharactersAndDescription(const std::wstring& text);
// The moves of the map ordered by depth, then by move, each once.
void SortSolutionVector(TMoves<TMove>& moves, const std::map<TMove, uint16_t>& depths);
// Takes the first text of the depth's list that equals `text` without marks out of the list.
void RemoveFromSolutionParts(std::map<uint16_t, std::vector<std::wstring>>& parts, const std::wstring& text,
                             uint16_t depth);
// The texts by increasing depth, ", " within a depth, " | " between depths, each depth but the
// last marked " (#n) " unless `withoutMarks`.
std::wstring MakeSolutionStringFromParts(const std::map<uint16_t, std::vector<std::wstring>>& parts,
                                         bool withoutMarks);
