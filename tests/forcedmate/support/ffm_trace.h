#pragma once
// Level threads of a forced-mate split that search nothing but note what reached them: the
// switches of the grid node the engine's dispatch calls for a record, or the switches the
// spawner wrote into the record.

#include <mutex>
#include <vector>

#include "chess/forcedmate/ffm_dispatch.h"
#include "chess/forcedmate/ffm_split.h"
#include "chess/search/threads/level_threads.h"

namespace test_support {

// The switches noted since the last Clear, from any thread.
class TSeenSwitches {
public:
    static void Add(const TFFMSwitches& s)
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_seen.push_back(s);
    }
    static std::vector<TFFMSwitches> Take()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        std::vector<TFFMSwitches> seen;
        seen.swap(s_seen);
        return seen;
    }

private:
    static inline std::mutex s_mutex;
    static inline std::vector<TFFMSwitches> s_seen;
};

// A grid node that notes its switches and finds no mate.
struct TNotedGridNode {
    template <bool A, short S, signed char C, unsigned char L, signed char D, bool F>
    static bool Run(TChessboard&)
    {
        TSeenSwitches::Add(TFFMSwitches{A, S, C, L, D, F});
        return false;
    }
};

// Level threads that go through the engine's dispatch to a noting grid node.
struct TDispatchToNotedNodes {
    static bool Search(TChessboard::TThreadInfoForMultithreadingLevelsFFM& record)
    {
        return ffm_dispatch::RunByLevel<TNotedGridNode>(record);
    }
    static TChessboard* CopyStack(const TChessboard& spawning) { return CopyStackForLevelThread(spawning); }
};

// Level threads that note the switches of their record.
struct TNoteRecords {
    static bool Search(TChessboard::TThreadInfoForMultithreadingLevelsFFM& record)
    {
        TSeenSwitches::Add(FFMRecordSwitches(record));
        return false;
    }
    static TChessboard* CopyStack(const TChessboard& spawning) { return CopyStackForLevelThread(spawning); }
};

}  // namespace test_support
