// The logging instances of Black's reply ordering that the logged searches call (the
// best-defence mode 1, the reduced mode 2, and mode 0 of the forced-mate node in both of its
// forms) rank exactly like the instances without logging: the same result, the same order and
// ranking bytes, the same answers recorded; only the moves log differs.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "chess/search/mate_search/mate_search_impl.h"
#include "forcedmate/support/moves_logs.h"
#include "search/support/ordering_node.h"

namespace {

namespace fs = std::filesystem;

struct TOrdered {
    int result = 0;
    bool dropped = false;
    std::vector<TMove> moves;       // in the order the ordering left them, ranking bytes included
    std::vector<TMove> answers;     // Black's answers recorded in the problem
    bool operator==(const TOrdered&) const = default;
};

bool SameMoves(const std::vector<TMove>& a, const std::vector<TMove>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]) || a[i].ranking != b[i].ranking) return false;
    return true;
}

template <bool log, int mode, bool mainSearch>
TOrdered Order(const char* placement, uint16_t plies)
{
    test_support::TOrderingNode t(placement, plies);
    TOrdered out;
    out.moves.resize(320);
    out.moves.resize((size_t)mate_search::GenerateBlackMoves(t.node, out.moves.data()));
    out.result = t.node.SortBlackMoves<log, mode, mainSearch>((int)out.moves.size(), out.moves.data(), out.dropped);
    for (const auto& answer : t.problem.m_vecBlacksAnswers) out.answers.push_back(answer.move);
    return out;
}

// The moves log is written to the working directory (a temporary one for these tests), with
// the ordinary lines on: custom logging would skip the logging points.
using LoggedOrderings = test_support::TMovesLogging;

TEST_F(LoggedOrderings, RankExactlyLikeTheOrderingsWithoutLogging)
{
    struct TCase {
        const char* placement;  // Black to move
        uint16_t plies;
    } const cases[] = {
        // Rooks and queen against the lone king and rook; with 20 plies the deep tests run.
        {"r3k3/8/8/8/8/8/8/R3K2Q", 20},
        {"r3k3/8/8/8/8/8/8/R3K2Q", 12},
        {"8/8/8/2k5/8/1Q6/8/K7", 20},
        {"4k3/3ppp2/8/8/8/8/8/R3K2R", 20},
        // Black mates with Rc1: the best-defence mode records the answer and goes on.
        {"k3N3/8/8/8/8/2r5/1r6/7K", 20},
        {"k3N3/8/8/8/8/2r5/1r6/7K", 12},
        // A black pawn about to promote with check, and pieces to take.
        {"8/8/8/8/8/1k6/p1N5/K6Q", 16},
    };
    bool logged = false;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.placement) + " plies " + std::to_string(c.plies));
        const auto same = [](const TOrdered& a, const TOrdered& b) {
            EXPECT_EQ(a.result, b.result);
            EXPECT_EQ(a.dropped, b.dropped);
            EXPECT_TRUE(SameMoves(a.moves, b.moves));
            EXPECT_TRUE(SameMoves(a.answers, b.answers));
        };
        {
            SCOPED_TRACE("best-defence mode");
            same(Order<true, 1, true>(c.placement, c.plies), Order<false, 1, true>(c.placement, c.plies));
        }
        {
            SCOPED_TRACE("reduced mode");
            same(Order<true, 2, true>(c.placement, c.plies), Order<false, 2, true>(c.placement, c.plies));
        }
        {
            SCOPED_TRACE("mode 0, main search");
            same(Order<true, 0, true>(c.placement, c.plies), Order<false, 0, true>(c.placement, c.plies));
        }
        {
            SCOPED_TRACE("mode 0, without the other heuristics");
            same(Order<true, 0, false>(c.placement, c.plies), Order<false, 0, false>(c.placement, c.plies));
        }
        logged = logged || !fs::is_empty(fs::current_path());
    }
    // The logging points did run: some reply was written to a moves log.
    EXPECT_TRUE(logged);
}

}  // namespace
