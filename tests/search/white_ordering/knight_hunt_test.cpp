// The knight hunt at the root of White's ordering: when it runs, the depths it tries, the move
// it hands back, and what it leaves behind (the thread record and the problem's register, also
// when the hunt fails with an error).

#include "chess/search/white_ordering/knight_hunt.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "chess/search/mate_search/mate_search_impl.h"
#include "search/support/ordering_node.h"

namespace {

using B = TChessboard;
using test_support::SquareMove;
using TNode = test_support::TOrderingNode;

// A lone white rook against a knight, no black pawn.
constexpr const char* kHunt = "7k/8/8/3n4/8/8/8/R5K1";

// What the hunt's search saw at each call.
struct TCall {
    uint16_t depth;
    uint16_t plyBase;
    uint16_t recordedDepth;
    uint8_t running;
    uint32_t params;
    uint32_t entries;  // of the register the search works with
};
struct TScript {
    std::vector<TCall> calls;
    uint16_t successAt = 0;    // the depth at which the move is found; 0 never
    uint16_t throwAt = 0;      // the depth at which the search fails with an error; 0 never
    TMove found{0, 0, 0, 0};
} s_script;

signed char ScriptedHunt(B& root, uint16_t depth, TMove& move)
{
    const TThreadInfo& info = root.GetThreadInfo();
    TProblem& problem = *root.m_pProblem;
    s_script.calls.push_back({depth, info.m_shCaptureKnightPlyBase, info.m_shCaptureKnightDepth,
                              info.m_bCaptureKnightFlag, root.m_nHeuristicsParams,
                              problem.m_tempRegister.GetElementsCount()});
    // Each depth leaves an entry of its own behind, which the next depth must not see.
    unsigned char board[64] = {};
    board[depth] = WK;
    board[63] = BK;
    problem.m_tempRegister.Insert<true>(depth, board, true);
    if (depth == s_script.throwAt) throw std::runtime_error("hunt failed");
    if (depth != s_script.successAt) return 0;
    move = s_script.found;
    return 1;
}

struct TScriptedHunt {
    TScriptedHunt()
    {
        s_script = {};
        SetKnightHuntSearch(ScriptedHunt);
    }
    ~TScriptedHunt() { SetKnightHuntSearch(nullptr); }
};

// The depths run 1, 3, 5, ... while at most half the root's plies; the search sees the depth
// recorded and the hunt's flag folded into the parameters, and a register of its own that
// starts empty at every depth. Afterwards the flag and the record are cleared, the parameters
// are those of the node again, and the problem's register holds what it held before, whether
// the hunt found the move, found nothing, or failed with an error.
TEST(KnightHunt, DepthsMoveAndWhatTheHuntLeavesBehind)
{
    struct TCase {
        const char* name;
        uint16_t plies;
        uint16_t successAt;
        uint16_t throwAt;
        std::vector<uint16_t> depths;
    } const cases[] = {
        {"nothing_found_19", 19, 0, 0, {1, 3, 5, 7, 9}},
        {"nothing_found_13", 13, 0, 0, {1, 3, 5}},
        {"found_at_5", 19, 5, 0, {1, 3, 5}},
        {"found_at_once", 19, 1, 0, {1}},
        {"error_at_3", 19, 0, 3, {1, 3}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedHunt hunt;
        s_script.successAt = c.successAt;
        s_script.throwAt = c.throwAt;
        s_script.found = SquareMove("a1", "d1");
        TNode t(kHunt, c.plies);
        t.node.m_nTaskPlies = c.plies;
        t.node.m_nSpecialHeuristics = B::SH_CAPTUREKNIGHT;
        t.node.m_nHeuristicsParams = t.node.CalcHeuristicsParams<false>();
        const uint32_t params = t.node.m_nHeuristicsParams;
        TThreadInfo& info = t.node.GetThreadInfo();
        unsigned char kept[64] = {};
        kept[7] = WK;
        kept[56] = BK;
        t.problem.m_tempRegister.SetBucketCount(16384);
        t.problem.m_tempRegister.Insert<true>(9, kept, true);
        const uint32_t before = t.problem.m_tempRegister.GetElementsCount();
        ASSERT_EQ(before, 1u);

        ASSERT_TRUE(ShouldHuntKnightAtRoot(t.node));
        TMove move{0, 0, 0, 0};
        if (c.throwAt) {
            EXPECT_THROW(HuntKnightAtRoot(t.node), std::runtime_error);
        } else {
            move = HuntKnightAtRoot(t.node);
        }

        ASSERT_EQ(s_script.calls.size(), c.depths.size());
        for (size_t i = 0; i < c.depths.size(); ++i) {
            const TCall& call = s_script.calls[i];
            EXPECT_EQ(call.depth, c.depths[i]);
            EXPECT_EQ(call.plyBase, c.plies - c.depths[i]);
            EXPECT_EQ(call.recordedDepth, c.depths[i]);
            EXPECT_EQ(call.running, 1);
            EXPECT_NE(call.params, params);
            EXPECT_EQ(call.entries, 0u);
        }
        if (c.successAt) {
            EXPECT_EQ(move, SquareMove("a1", "d1"));
        } else {
            EXPECT_TRUE(move.IsNull());
        }
        EXPECT_EQ(info.m_bCaptureKnightFlag, 0);
        EXPECT_EQ(info.m_shCaptureKnightPlyBase, 0);
        EXPECT_EQ(info.m_shCaptureKnightDepth, 0);
        EXPECT_EQ(t.node.m_nHeuristicsParams, params);
        EXPECT_EQ(t.problem.m_tempRegister.GetElementsCount(), before);
        EXPECT_EQ(t.problem.m_tempRegister.IsMate(9, kept, 0, 0), 1);
    }
}

// White's ordering runs the hunt only where it applies: at the root, with the heuristic on, a
// single white figure against a black knight without black pawns, no hunt already running and
// the default heuristics not being worked out.
TEST(KnightHunt, WhiteOrderingRunsItOnlyWhereItApplies)
{
    struct TCase {
        const char* name;
        const char* placement;
        uint32_t word;
        bool belowRoot;
        bool running;
        bool defaults;
        bool hunts;
    } const cases[] = {
        {"applies", kHunt, B::SH_CAPTUREKNIGHT, false, false, false, true},
        {"heuristic_off", kHunt, 0, false, false, false, false},
        {"below_root", kHunt, B::SH_CAPTUREKNIGHT, true, false, false, false},
        {"black_pawn", "7k/p7/8/3n4/8/8/8/R5K1", B::SH_CAPTUREKNIGHT, false, false, false, false},
        {"two_white_figures", "7k/8/8/3n4/8/8/8/RB4K1", B::SH_CAPTUREKNIGHT, false, false, false, false},
        {"no_black_knight", "7k/8/8/3b4/8/8/8/R5K1", B::SH_CAPTUREKNIGHT, false, false, false, false},
        {"hunt_running", kHunt, B::SH_CAPTUREKNIGHT, false, true, false, false},
        {"default_heuristics", kHunt, B::SH_CAPTUREKNIGHT, false, false, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedHunt hunt;
        TNode t(c.placement, 19);
        t.node.m_nSpecialHeuristics = c.word;
        if (c.belowRoot) t.node.m_nTaskPlies = 21;
        TThreadInfo& info = t.node.GetThreadInfo();
        info.m_bCaptureKnightFlag = c.running;
        info.m_bDefaultHeuristicsRun = c.defaults;
        TMove moves[64];
        const int n = mate_search::GenerateWhiteMoves(t.node, moves);
        int mate = 0;
        unsigned char best = 0;
        t.node.SortWhiteMoves(n, moves, mate, best, false, nullptr);
        EXPECT_EQ(!s_script.calls.empty(), c.hunts);
        EXPECT_EQ(info.m_bCaptureKnightFlag, c.running);
    }
}

}  // namespace
