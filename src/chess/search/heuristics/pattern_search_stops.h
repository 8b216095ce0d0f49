#pragma once
// How the pattern searches of the special heuristics (the single-queen mate, the capture of
// the black knight) serve the problem's stop block before each move they try.

#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/thread_info.h"

// Serves the stop block before the candidate at index `i` of a level's list: a stop for this
// thread (or all) gives up; a pause waits; a served next-move request gives up a node
// shallower than the requested depth and otherwise puts the interrupted previous candidate
// out of the way (the index steps back to the one now standing there), then puts the saved
// request back, at once at a white level and yielding between tries at a black level (see
// ERearm). False: give up.
inline bool ServePatternSearchStopBlock(const TChessboard& n, TMove* moves, unsigned char count, unsigned char& i,
                                        mate_search::ERearm rearm = mate_search::ERearm::AtOnce)
{
    using namespace mate_search;
    TProblem& problem = *n.m_pProblem;
    TThreadInfo& info = n.GetThreadInfo();
    for (uint8_t level; (level = StopLevelFor(problem, info.m_shThreadId)) != 0;) {
        if (level >= 3 && n.IsStopThread()) return false;
        if (!n.IsThreadNextMove()) {
            SleepMs(100);
            continue;
        }
        if (n.m_nPliesLeft < problem.m_nRequestDepth) return false;
        if (i > 0 && problem.m_nRequestKind != 0) {
            DeferInterruptedMove(moves, count, problem.m_nRequestKind, i);
            --i;
            info.m_arMoveCount[n.m_nPliesLeft] = count;
            info.m_arMoveList[n.m_nPliesLeft] = moves;
        }
        // The request served, the block is handed back as the mate search's own white nodes
        // hand it back, since these searches poll it as those nodes do: the request it stood
        // in for (the saved level and thread) is put back unless a full stop has come. A
        // plain reset of level 2 to 0 would leave the block otherwise than the other searches
        // leave it after the same request (a pause that came meanwhile kept, the thread still
        // named).
        return RearmSavedRequest(n, rearm);
    }
    return true;
}

