// The moves log of the logging search instances: the lines a solve writes, the file closed at
// the end, custom logging in place of the ordinary lines, and the entries of "PoorSWM.log".

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/support/placement_board.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/mate_search/moves_log.h"
#include "chess/util/options.h"
#include "search/support/mate_problem.h"
#include "search/support/own_directory.h"
#include "search/support/short_mate_support.h"

namespace {

namespace fs = std::filesystem;

// Runs the test in a directory of its own: the logs are written to the working directory.
class MovesLog : public test_support::TOwnDirectoryTest {
protected:
    MovesLog() : TOwnDirectoryTest("moves_log_test_") {}
    void SetUp() override
    {
        TOwnDirectoryTest::SetUp();
        m_savedCustom = g_bCustomLogging;
        m_savedClear = g_bClearRegisterOnStartSolving;
    }
    void TearDown() override
    {
        g_bCustomLogging = m_savedCustom;
        g_bClearRegisterOnStartSolving = m_savedClear;
        TOwnDirectoryTest::TearDown();
    }

    // Solves a mate in `moves` with the logging instance, the register cleared at the start
    // (so that without heuristics only the plain pass runs), with the heuristics `word` if any.
    static void SolveLogged(TProblem& problem, const char* fen, int moves, uint32_t word = 0)
    {
        ASSERT_TRUE(test_support::SetUpMateProblem(problem, fen, moves));
        g_bClearRegisterOnStartSolving = true;
        TChessboard& root = *problem.GetChessboard();
        const int plies = 2 * moves - 1;
        root.PrepareFindMate(plies, false, nullptr);
        if (word) {
            root.m_nSpecialHeuristics = word;
            root.m_nHeuristicsParams = root.CalcHeuristicsParams<false>();
        }
        problem.m_nSolutionMode = SM_ALL_SOLUTIONS;
        TMoves<TMove> solutions;
        root.FindMate<true>(plies, &solutions, false, false, true, false, false, 1);
        EXPECT_EQ(root.GetThreadInfo().m_pMovesLog, nullptr);  // closed on the way out
    }

    uint8_t m_savedCustom = 0;
    bool m_savedClear = false;
};

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// A mate in two: one tab and "1." for each key move with its pass, two tabs and "1 ... " for
// Black's replies, and the verdict of a reply that holds at the reply's indentation.
TEST_F(MovesLog, ASolveWritesTheTreeItWalked)
{
    g_bCustomLogging = 0;
    TProblem problem;
    problem.m_nId = 7;
    SolveLogged(problem, "8/3K4/k7/3p4/8/8/1Q6/8 w - - 0 1", 2);
    const std::vector<std::string> lines = Lines("MovesLogger_problem7_thread0.log");
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(52, '-'));
    bool key = false, reply = false, holds = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        SCOPED_TRACE(line);
        if (StartsWith(line, "\t1.")) {
            EXPECT_EQ(line.substr(line.size() - 7), " Pass 2");
            key |= StartsWith(line, "\t1.Kd7-c6 ");
        } else if (StartsWith(line, "\t\t1 ... ")) {
            reply = true;
        } else {
            EXPECT_EQ(line, "\t\t1 ...no mate");
            holds = true;
        }
    }
    EXPECT_TRUE(key);
    EXPECT_TRUE(reply);
    EXPECT_TRUE(holds);
}

// Each pass with heuristics names itself in its key-move lines: "1a" for the first, then one
// letter further for every relaxation step, as the list of planned passes numbers them. Under
// the zugzwang heuristic without a registered zugzwang no key move is searched, so the first
// two passes (the sweeping rook dropped after the first) write no key-move line; the third,
// with the corner heuristic alone, finds the mate.
TEST_F(MovesLog, KeyMoveLinesNameTheirPass)
{
    g_bCustomLogging = 0;
    TProblem problem;
    problem.m_nId = 8;
    SolveLogged(problem, "8/3K4/k7/3p4/8/8/1Q6/8 w - - 0 1", 2,
                TChessboard::SH_ZUGZWANG | TChessboard::SH_SWEEPINGWHITEROOK | TChessboard::SH_KEEPKINGNEARCORNER);
    std::vector<std::string> passes;
    for (const std::string& line : Lines("MovesLogger_problem8_thread0.log")) {
        if (!StartsWith(line, "\t1.")) continue;
        const size_t at = line.find(" Pass ");
        ASSERT_NE(at, std::string::npos) << line;
        const std::string pass = line.substr(at + 6, line.find(' ', at + 6) - at - 6);
        if (passes.empty() || passes.back() != pass) passes.push_back(pass);
    }
    EXPECT_EQ(passes, std::vector<std::string>{"1c"});
}

// Custom logging replaces the ordinary lines: a negative value -N lists, in "PoorSWM.log", the
// mates found by a move of an ordered candidate list beyond index N. The white nodes of a mate
// in six with 7 plies left take their moves piece by piece (no ordering) and never appear.
// The solve runs without special heuristics, which would find the mate in a narrowed tree.
TEST_F(MovesLog, CustomLoggingListsLateMatesOfOrderedLists)
{
    g_bCustomLogging = (uint8_t)-1;
    TProblem problem;
    problem.m_bBruteForcePass = 1;
    SolveLogged(problem, "8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 6);
    EXPECT_FALSE(fs::exists("MovesLogger_problem0_thread0.log"));
    std::ifstream in("PoorSWM.log");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t entries = 0;
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        const size_t end = text.find('\n', at + 1);
        const std::string entry = text.substr(at + 1, end == std::string::npos ? end : end - at - 1);
        SCOPED_TRACE(entry);
        ++entries;
        EXPECT_NE(entry.find(" #5, move "), std::string::npos);
        const size_t sorted = entry.find(" sorted as ");
        ASSERT_NE(sorted, std::string::npos);
        EXPECT_GT(std::stoi(entry.substr(sorted + 11)), 1);
        EXPECT_EQ(entry.substr(entry.size() - 2), "th");
    }
    EXPECT_GT(entries, 0u);
}

// The reason written after a doubtful verdict: a register answer, an impossibility rule, or the
// heuristic bit whose test decided, named with its parameters as the heuristics list names it.
// The file is named after the problem of the thread's start node, also before the search's
// root is set.
TEST_F(MovesLog, ADoubtfulVerdictNamesItsReason)
{
    struct TCase {
        const char* name;
        int32_t reason;
        uint8_t strict, exceptions;
        const char* line;
    } const cases[] = {
        {"register_no_answer", 0, 0, 0, "1.doubtful (0 (temp.reg.))"},
        {"register_doubtful", -1, 0, 0, "1.doubtful (4294967295 (temp.reg.))"},
        {"impossible", -5, 0, 0, "1.doubtful/impossible (4294967291)"},
        {"edge", (int32_t)TChessboard::SH_KEEPKINGONTHEEDGE, 0, 0, "1.doubtful (SH_KEEPKINGONTHEEDGE)"},
        {"edge_strict", (int32_t)TChessboard::SH_KEEPKINGONTHEEDGE, 1, 0, "1.doubtful (SH_DONTLETKINGMOVE)"},
        {"edge_almost_strict", (int32_t)TChessboard::SH_KEEPKINGONTHEEDGE, 1, 1,
         "1.doubtful (SH_DONTLETKINGMOVE(excptns))"},
    };
    const bool savedLog = g_bLogMoves;
    g_bLogMoves = true;
    g_bCustomLogging = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProblem problem("8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 4);
        TChessboard& node = *problem.GetChessboard();
        node.m_nTaskPlies = 7;
        node.m_nPliesLeft = 6;
        node.m_nSpecialHeuristics = TChessboard::SH_KEEPKINGONTHEEDGE;
        problem.m_nId = 9;
        TThreadInfo& info = node.GetThreadInfo();
        info.m_pSearchRootBoard = nullptr;
        info.m_bLogMoves = 1;
        info.m_bKeepKingOnEdgeStrict = c.strict;
        info.m_bKeepKingOnEdgeAlmostStrict = c.exceptions;
        info.m_nLogHeuristic = c.reason;
        info.OpenMovesLogger();
        ASSERT_NE(info.m_pMovesLog, nullptr);
        node.LogMoveResult(-1);
        std::fclose(info.m_pMovesLog);
        info.m_pMovesLog = nullptr;
        const std::vector<std::string> lines = Lines("MovesLogger_problem9_thread0.log");
        fs::remove("MovesLogger_problem9_thread0.log");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), std::string("\t") + c.line);
    }
    g_bLogMoves = savedLog;
}

// Inside a quicker-mate search nothing is written; the pending switch lets its move lines in,
// never its verdict or text lines.
TEST_F(MovesLog, AQuickerMateSearchWritesMoveLinesOnlyWhenPending)
{
    const bool savedLog = g_bLogMoves, savedPending = g_bLogMovesDuringLookForQuickerMatePending;
    g_bLogMoves = true;
    g_bCustomLogging = 0;
    for (const bool pending : {false, true}) {
        SCOPED_TRACE(pending ? "pending" : "not pending");
        g_bLogMovesDuringLookForQuickerMatePending = pending;
        TProblem problem("8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 4);
        problem.m_nId = 5;
        TChessboard& node = *problem.GetChessboard();
        node.m_nTaskPlies = 7;
        node.m_nPliesLeft = 6;
        TThreadInfo& info = node.GetThreadInfo();
        info.m_pSearchRootBoard = nullptr;
        info.m_bLogMoves = 1;
        info.m_nLogHeuristic = 0;
        info.OpenMovesLogger();
        ASSERT_NE(info.m_pMovesLog, nullptr);
        info.m_nQuickerMateNesting = 1;
        node.LogMove(TMove{30, 38, 0, 0}, false);
        node.LogMoveResult(1);
        node.LogMoveResult(-1);
        node.LogText("text");
        info.m_nQuickerMateNesting = 0;
        std::fclose(info.m_pMovesLog);
        info.m_pMovesLog = nullptr;
        std::vector<std::string> lines = Lines("MovesLogger_problem5_thread0.log");
        fs::remove("MovesLogger_problem5_thread0.log");
        ASSERT_FALSE(lines.empty());
        lines.erase(lines.begin());  // the separator of the opening
        if (pending)
            EXPECT_EQ(lines, std::vector<std::string>{"\t\t1 ... g4-g5"});
        else
            EXPECT_TRUE(lines.empty()) << lines.front();
    }
    g_bLogMoves = savedLog;
    g_bLogMovesDuringLookForQuickerMatePending = savedPending;
}

// The position id has no code for a black pawn held by the no-advance mark: the move line is
// written with "?" for the id, and the search goes on.
TEST_F(MovesLog, AMoveLineWithoutAnIdForAHeldPawn)
{
    const bool savedLog = g_bLogMoves;
    g_bLogMoves = true;
    g_bCustomLogging = 0;
    TProblem problem("8/8/8/p7/R5K1/8/6k1/8 w - - 0 1", 4);
    problem.m_nId = 7;
    TChessboard& node = *problem.GetChessboard();
    node = HoldBlackPawn(node, "a5");
    node.m_nTaskPlies = 7;
    node.m_nPliesLeft = 5;
    TThreadInfo& info = node.GetThreadInfo();
    info.m_pSearchRootBoard = nullptr;
    info.m_bLogMoves = 1;
    info.OpenMovesLogger();
    ASSERT_NE(info.m_pMovesLog, nullptr);
    EXPECT_NO_THROW(node.LogMove(TMove{30, 22, 0, 0}, true));
    std::fclose(info.m_pMovesLog);
    info.m_pMovesLog = nullptr;
    const std::vector<std::string> lines = Lines("MovesLogger_problem7_thread0.log");
    fs::remove("MovesLogger_problem7_thread0.log");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(lines.back().size() - 2), " ?");
    g_bLogMoves = savedLog;
}

// One entry of "PoorSWM.log": a new line, the placement, the mate length of the node, the move
// and its index; entries are not closed by a new line.
TEST_F(MovesLog, PoorOrderingEntry)
{
    TProblem problem("8/8/8/8/R5K1/8/6k1/8 w - - 0 1", 4);
    const TMove moves[3] = {{30, 31, 0, 0}, {30, 22, 0, 0}, {24, 29, 0, 0}};
    problem.GetChessboard()->LogPoorSWM(2, 3, moves);
    problem.GetChessboard()->LogPoorSWM(1, 3, moves);
    // A capture is marked as such, en passant too, where the pawn lands on an empty square.
    TProblem captures("k7/8/8/3pP3/8/8/7K/R5r1 w - d6 0 1", 4);
    const TMove taking[3] = {{36, 43, 0, 0}, {36, 44, 0, 0}, {0, 6, 0, 0}};
    for (unsigned char i = 0; i < 3; ++i) captures.GetChessboard()->LogPoorSWM(i, 3, taking);
    std::ifstream in("PoorSWM.log");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text,
              "\n8/8/8/8/R5K1/8/6k1/8 #4, move Ra4-f4 sorted as 2th"
              "\n8/8/8/8/R5K1/8/6k1/8 #4, move Kg4-g3 sorted as 1th"
              "\nk7/8/8/3pP3/8/8/7K/R5r1 #4, move e5:d6 sorted as 0th"
              "\nk7/8/8/3pP3/8/8/7K/R5r1 #4, move e5-e6 sorted as 1th"
              "\nk7/8/8/3pP3/8/8/7K/R5r1 #4, move Ra1:g1 sorted as 2th");
}

// The forced-mate pass with the logging instance writes the key, Black's replies and the
// verdicts of the lines it closes: a key that mates at once, and a checking key refuted by the
// first reply, whose shallow end finds no mate in one. Custom logging writes nothing.
TEST_F(MovesLog, ForcedMatePassLogsItsLines)
{
    const auto run = [](const char* fen, int plies, int id, TMove key) {
        short_mate_support::TPosition p(fen, plies);
        p.problem.m_nId = id;
        p.info.m_keyMove = key;
        p.info.m_nFFMLevel = 2;
        p.node.m_nSpecialHeuristics = TChessboard::SH_FINDFORCEDMATE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        const bool mates = p.node.RunFindForcedMateAfterFirstMove<true, 0>();
        if (p.info.m_pMovesLog) std::fclose(p.info.m_pMovesLog);
        p.info.m_pMovesLog = nullptr;
        return mates;
    };
    g_bCustomLogging = 0;
    EXPECT_TRUE(run("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, 3, TMove{0, 56, 0, 0}));
    std::vector<std::string> lines = Lines("MovesLogger_problem3_thread0.log");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(StartsWith(lines[1], "\t1.Ra1-a8 ")) << lines[1];
    EXPECT_NE(lines[1].find("SH_FINDFORCEDMATE"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "\t1.mate");

    EXPECT_FALSE(run("8/8/8/8/2k5/8/8/R6K w - - 0 1", 3, 4, TMove{0, 2, 0, 0}));
    lines = Lines("MovesLogger_problem4_thread0.log");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(StartsWith(lines[1], "\t1.Ra1-c1 ")) << lines[1];
    EXPECT_TRUE(StartsWith(lines[2], "\t\t1 ... Kc4-b3 ")) << lines[2];
    EXPECT_EQ(lines[3], "\t\t1 ...no mate");

    g_bCustomLogging = 1;
    EXPECT_TRUE(run("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, 5, TMove{0, 56, 0, 0}));
    EXPECT_FALSE(fs::exists("MovesLogger_problem5_thread0.log"));
}

}  // namespace
