// The forced-mate search node and its entry after the first move: mates it proves are mates
// (every key it accepts is a key of the full search without heuristics), the entry searches
// only the key move, the register modes' stores, and next-move requests.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>

#include "chess/forcedmate/ffm_split.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "search/support/keyed_problems.h"
#include "search/support/mate_problem.h"
#include "forcedmate/support/direct_nodes.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::TPosition;

constexpr uint32_t FFM = TChessboard::SH_FINDFORCEDMATE;

// Runs the after-first-move pass for the key move at the thread's level.
template <signed char D>
bool PassAccepts(TPosition& p, const TMove& key, unsigned char level)
{
    p.info.m_keyMove = key;
    p.info.m_nFFMLevel = level;
    p.node.m_nSpecialHeuristics = FFM;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    return p.node.RunFindForcedMateAfterFirstMove<false, D>();
}

// Every key move that the forced-mate pass accepts, at every level and other-heuristics mode,
// is a key of the full search without heuristics; and the pass does find keys.
TEST(ForcedMateNode, AcceptedKeysAreKeysOfTheFullSearch)
{
    int accepted = 0;
    for (const test_support::TKeyedProblem& c : test_support::KeyedProblems()) {
        if (c.moves > 4) continue;
        SCOPED_TRACE(c.name);
        std::set<std::string> keys;
        {
            TProblem reference;
            ASSERT_TRUE(test_support::SetUpMateProblem(reference, c.fen, c.moves));
            keys = test_support::FindKeyMoves(reference, c.moves);
        }
        TMove moves[256];
        for (unsigned char level = 2; level <= 9; ++level) {
            for (int d : {1, 0, -1}) {
                TPosition p(c.fen, 2 * c.moves - 1);
                const int n = LegalMoves(p.node, moves);
                for (int i = 0; i < n; ++i) {
                    const bool mates = d == 1 ? PassAccepts<1>(p, moves[i], level)
                                       : d == 0 ? PassAccepts<0>(p, moves[i], level)
                                                : PassAccepts<-1>(p, moves[i], level);
                    if (!mates) continue;
                    ++accepted;
                    EXPECT_TRUE(keys.count(p.Text(moves[i]))) << p.Text(moves[i]) << " level " << (int)level
                                                               << " mode " << d;
                }
            }
        }
    }
    EXPECT_GT(accepted, 0);
}

// The entry proves the back-rank mate with its key; a quiet key that threatens nothing at
// level 2 is not searched; a level above 9 searches nothing.
TEST(ForcedMateNode, EntrySearchesOnlyTheKeyMove)
{
    {
        TPosition p("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1);
        TMove moves[256];
        const int n = LegalMoves(p.node, moves);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(PassAccepts<1>(p, moves[i], 2), p.Text(moves[i]) == "Ra1-a8") << p.Text(moves[i]);
    }
    {
        TPosition p("7k/8/8/8/8/8/7P/K7 w - - 0 1", 3);
        const TMove key{15, 23, 0, 0};
        ASSERT_EQ(p.Text(key), "h2-h3");
        EXPECT_FALSE(PassAccepts<1>(p, key, 2));
    }
    {
        TPosition p("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 7);
        const TMove key{0, 56, 0, 0};
        const uint64_t nodes = p.problem.m_nNodesTotal.load();
        EXPECT_FALSE(PassAccepts<1>(p, key, 10));
        EXPECT_EQ(p.problem.m_nNodesTotal.load(), nodes);
        EXPECT_TRUE(PassAccepts<1>(p, key, 9));
    }
}

// What the register modes store: mode 1 a failure as doubtful, mode 0 nothing, mode -1 mates
// only; class 0 runs no probe and still finds the mate with its candidates.
TEST(ForcedMateNode, RegisterModesStoreWhatTheyMay)
{
    // The black pawn keeps the material rules from proving the failure outright (king and
    // rook alone that far apart are known not to mate, and that is stored as no mate).
    const char* failing = "8/8/8/3p4/2k5/8/8/R6K w - - 0 1";
    const char* mating = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
    const auto code = [](TPosition& p) {
        return (int)p.problem.m_tempRegister.IsMate(p.node.m_nPliesLeft, p.node.m_arBoard, p.node.m_nSpecialHeuristics,
                                                    p.node.m_nHeuristicsParams);
    };
    const auto prepare = [](TPosition& p) {
        p.node.m_nSpecialHeuristics = FFM;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    };
    {
        TPosition p(failing, 7);
        prepare(p);
        EXPECT_FALSE((p.node.FindForcedMate<false, false, 9, 1, 2, 0, false, false>(32767)));
        EXPECT_EQ(code(p), -1);
    }
    {
        TPosition p(failing, 7);
        prepare(p);
        EXPECT_FALSE((p.node.FindForcedMate<false, false, 9, 0, 2, 0, false, false>(32767)));
        EXPECT_EQ(code(p), -2);
    }
    {
        TPosition p(failing, 7);
        prepare(p);
        EXPECT_FALSE((p.node.FindForcedMate<false, false, 9, -1, 2, 0, false, false>(32767)));
        EXPECT_EQ(code(p), -2);
    }
    {
        TPosition p(mating, 7);
        prepare(p);
        EXPECT_TRUE((p.node.FindForcedMate<false, false, 9, -1, 2, 0, false, false>(32767)));
        EXPECT_EQ(code(p), 1);
    }
    {
        TPosition p(mating, 7);
        prepare(p);
        EXPECT_TRUE((p.node.FindForcedMate<false, false, 9, 0, 2, 0, false, false>(32767)));
        EXPECT_EQ(code(p), -2);
    }
    {
        TPosition p(mating, 7);
        prepare(p);
        EXPECT_TRUE((p.node.FindForcedMate<false, false, 0, 1, 2, 0, false, false>(32767)));
        EXPECT_EQ(code(p), 1);
        EXPECT_TRUE((p.node.FindForcedMate<false, false, -9, 1, 2, 0, false, false>(32767)));
    }
}

// A next-move request answered before the first candidate: one for the node above (depth
// R + 1) or further up ends the node without a result, the thread marked as having left the
// search (the node above takes no answer from it); one older than 1,000 seconds is withdrawn
// and the search goes on.
TEST(ForcedMateNode, NextMoveRequests)
{
    const auto now = []() {
        return (uint64_t)std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    const auto request = [](TProblem& problem, uint16_t depth, uint64_t time) {
        problem.m_nSavedStopLevel = 0;
        problem.m_shSavedStopThread = TProblem::ALL_THREADS;
        problem.m_nRequestDepth = depth;
        problem.m_nRequestKind = 0;
        problem.m_nRequestTime = time;
        problem.m_shStopThread = TProblem::ALL_THREADS;
        problem.m_nStopLevel = 2;
    };
    // The black pawn keeps the material rules from proving the failure outright (king and
    // rook alone that far apart are known not to mate, and that is stored as no mate).
    const char* failing = "8/8/8/3p4/2k5/8/8/R6K w - - 0 1";
    for (const uint16_t depth : {8, 10}) {
        SCOPED_TRACE(depth);
        TPosition p(failing, 7);
        request(p.problem, depth, now());
        EXPECT_FALSE((p.node.FindForcedMate<false, false, 0, 1, 2, 0, false, false>(32767)));
        EXPECT_EQ(p.info.m_nLeftForNextMoveDepth, depth);
        EXPECT_EQ(p.problem.m_nStopLevel.load(), 2);
    }
    {
        TPosition p("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 7);
        request(p.problem, 10, now() - 1001);
        EXPECT_TRUE((p.node.FindForcedMate<false, false, 0, 1, 2, 0, false, false>(32767)));
        EXPECT_EQ(p.problem.m_nStopLevel.load(), 0);
    }
}

// The entry node stands on the root's board: a next-move request for the root's plies, met
// while the key move is searched (placed by the progress report of the first white node
// eleven plies from the end), is the root's to serve with its next key move. The entry leaves
// it standing, answers no verdict and marks the thread as having left the search; served
// there, the key move would be searched again and the root would never move on.
struct TRootRequest {
    static inline TProblem* problem = nullptr;
    static inline int placed = 0;

    static void Progress(TChessboard* node, TChessboard*)
    {
        if (placed || !node || node->m_nPliesLeft != 11 || node->GetThreadInfo().m_nQuickerMateNesting) return;
        ++placed;
        test_support::PlaceNextMoveRequest(*problem, 13);
    }
};

TEST(ForcedMateNode, TheEntryLeavesARequestForTheRootsPliesToTheRoot)
{
    const char* fen = "8/8/8/3p4/2k5/8/8/R6K w - - 0 1";
    TMove moves[256];
    int n = 0;
    {
        TPosition p(fen, 13);
        n = LegalMoves(p.node, moves);
    }
    int interrupted = 0;
    for (int i = 0; i < n; ++i) {
        TPosition p(fen, 13);
        SCOPED_TRACE(p.Text(moves[i]));
        TRootRequest::problem = &p.problem;
        TRootRequest::placed = 0;
        TChessboard::ProgressCallback = &TRootRequest::Progress;
        const bool mates = PassAccepts<1>(p, moves[i], 2);
        TChessboard::ProgressCallback = nullptr;
        if (!TRootRequest::placed) continue;
        ++interrupted;
        EXPECT_FALSE(mates);
        EXPECT_EQ(p.info.m_nLeftForNextMoveDepth, 14);
        EXPECT_EQ(p.problem.m_nStopLevel.load(), 2) << "the entry served the root's request";
    }
    EXPECT_GT(interrupted, 0) << "no key move's search met the request";
}

// Requests for the black node above, one while each of Black's replies is searched (placed by
// the progress report of the white node eleven plies from the end below it): the node that
// meets one leaves its search, which is no verdict. Served at the black node, the reply is
// searched again (kinds 1 and 2) and the rook does not mate; dropped (kind 0), the candidate
// stays unproven and the node stores nothing. Every interrupted reply taken for mated would
// mate the first check.
struct TReplyRequests {
    static inline TProblem* problem = nullptr;
    static inline uint8_t kind = 1;
    static inline std::set<uint32_t> placed;

    static void Progress(TChessboard* node, TChessboard*)
    {
        if (!node || node->m_nPliesLeft != 11 || node->GetThreadInfo().m_nQuickerMateNesting) return;
        const TChessboard* reply = node;
        const TChessboard* check = node->m_pParent;
        if (!check || check->m_pParent != problem->GetChessboard()) return;
        const uint32_t line = (uint32_t)check->m_lastMove.from << 24 | (uint32_t)check->m_lastMove.to << 16 |
                              (uint32_t)reply->m_lastMove.from << 8 | reply->m_lastMove.to;
        if (!placed.insert(line).second) return;
        test_support::PlaceNextMoveRequest(*problem, 12);
        problem->LockStop();
        problem->m_nRequestKind = kind;
        problem->UnlockStop();
    }
};

TEST(ForcedMateNode, ARepliesSearchLeftForANextMoveRequestIsNoMate)
{
    struct TCase {
        uint8_t kind;
        int stored;  // the register's code for the node: -1 doubtful failure, -2 none
    };
    for (const TCase& c : {TCase{0, -2}, TCase{1, -1}, TCase{2, -1}}) {
        SCOPED_TRACE((int)c.kind);
        TPosition p("8/8/8/3p4/2k5/8/8/R6K w - - 0 1", 13);
        p.node.m_nSpecialHeuristics = FFM;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TReplyRequests::problem = &p.problem;
        TReplyRequests::kind = c.kind;
        TReplyRequests::placed.clear();
        TChessboard::ProgressCallback = &TReplyRequests::Progress;
        const bool mates = p.node.FindForcedMate<false, false, 9, 1, 2, 0, false, false>(32767);
        TChessboard::ProgressCallback = nullptr;
        EXPECT_FALSE(TReplyRequests::placed.empty()) << "no reply was interrupted";
        EXPECT_FALSE(mates);
        EXPECT_EQ((int)p.problem.m_tempRegister.IsMate(13, p.node.m_arBoard, p.node.m_nSpecialHeuristics,
                                                      p.node.m_nHeuristicsParams),
                  c.stored);
        EXPECT_EQ(p.problem.m_nStopLevel.load(), 0) << "the request was not served";
        EXPECT_EQ(p.info.m_nLeftForNextMoveDepth, 0);
    }
}

// The probes of a node partially with the other heuristics ease the strict edge heuristic for
// their own search only: afterwards the strict flag, the node's word and its parameters are as
// they were, whatever the outcome.
TEST(ForcedMateNode, ProbesPutTheHeuristicsBack)
{
    for (const char* fen : {"8/8/8/8/2k5/8/8/R6K w - - 0 1", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"}) {
        SCOPED_TRACE(fen);
        TPosition p(fen, 7);
        p.node.m_nSpecialHeuristics = FFM | TChessboard::SH_KEEPKINGONTHEEDGE;
        p.info.m_bKeepKingOnEdgeStrict = 1;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        const uint32_t word = p.node.m_nSpecialHeuristics, params = p.node.m_nHeuristicsParams;
        p.node.FindForcedMate<false, false, 9, 1, 2, -1, false, false>(32767);
        EXPECT_EQ(p.info.m_bKeepKingOnEdgeStrict, 1);
        EXPECT_EQ(p.node.m_nSpecialHeuristics, word);
        EXPECT_EQ(p.node.m_nHeuristicsParams, params);
        EXPECT_EQ(p.info.m_nFFMLevel, 2);
    }
}

}  // namespace

// The short questions of the doubt check (class 3, register mode 1, four moves) and of the
// reply counting (class 7, register mode -1, six moves, with the other heuristics): both find
// the mate and store it; a failure leaves a doubtful entry in mode 1 and nothing in mode -1;
// on entry only mode 1 looks the node up in the register, so a record there answers it while
// the reply counting searches for itself.
TEST(ForcedMateNode, ShortQuestionsOfTheDoubtCheckAndTheReplyCounting)
{
    const char* failing = "8/8/8/3p4/2k5/8/8/R6K w - - 0 1";
    const char* mating = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
    const auto code = [](TPosition& p, uint16_t depth) {
        return (int)p.problem.m_tempRegister.IsMate(depth, p.node.m_arBoard, p.node.m_nSpecialHeuristics,
                                                    p.node.m_nHeuristicsParams);
    };
    const auto prepare = [](TPosition& p) {
        p.node.m_nSpecialHeuristics = FFM;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    };
    const auto doubtCheck = [](TPosition& p) {
        return p.node.FindForcedMate<false, false, 3, 1, 3, 0, false, false>(4);
    };
    const auto replyCounting = [](TPosition& p) {
        return p.node.FindForcedMate<false, false, 7, -1, 2, 1, false, false>(6);
    };
    struct TCase {
        const char* fen;
        bool replyCountingForm;
        bool mates;
        int stored;  // the register's code for the node afterwards
    } const cases[] = {
        {mating, false, true, 1},
        {mating, true, true, 1},
        {failing, false, false, -1},
        {failing, true, false, -2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + (c.replyCountingForm ? " reply counting" : " doubt check"));
        TPosition p(c.fen, 7);
        prepare(p);
        EXPECT_EQ(c.replyCountingForm ? replyCounting(p) : doubtCheck(p), c.mates);
        EXPECT_EQ(code(p, 7), c.stored);
    }
    // A record that the mating node has no mate within 7 plies answers the doubt check's
    // question (the task long enough for look-ups); the reply counting does not look and finds
    // the mate.
    for (const bool replyCountingForm : {false, true}) {
        SCOPED_TRACE(replyCountingForm ? "reply counting" : "doubt check");
        TPosition p(mating, 11);
        prepare(p);
        ASSERT_TRUE((p.node.InsertNoMate<0>(7)));
        EXPECT_EQ(replyCountingForm ? replyCounting(p) : doubtCheck(p), replyCountingForm);
    }
}

namespace {

// The register round trip of mode 1: a mate is stored at min(R, 2n - 1) plies and a failure
// under the forced-mate heuristic as doubtful; a second call answers from the register before
// it searches (with eleven plies left a search of class 9 first reports its progress).
int s_nProgressReports = 0;
void CountProgressReport(TChessboard*, TChessboard*) { ++s_nProgressReports; }

TEST(ForcedMateNode, RegisterRoundTrip)
{
    struct TCase {
        const char* fen;
        unsigned short n;
        bool mates;
        int stored;  // the depth of the mate stored, or 0 for a doubtful failure at R
    } const cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 3, true, 5},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 32767, true, 11},
        {"8/8/8/3p4/2k5/8/8/R6K w - - 0 1", 32767, false, 0},
    };
    constexpr int R = 11;
    const auto prepare = [](TPosition& p) {
        p.node.m_nSpecialHeuristics = FFM;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    };
    const auto searches = [](TPosition& p, const TCase& c) {
        s_nProgressReports = 0;
        TChessboard::ProgressCallback = &CountProgressReport;
        EXPECT_EQ((p.node.FindForcedMate<false, false, 9, 1, 2, 0, false, false>(c.n)), c.mates);
        TChessboard::ProgressCallback = nullptr;
        return s_nProgressReports > 0;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " n " + std::to_string(c.n));
        TPosition p(c.fen, R, 13);
        prepare(p);
        const auto code = [&p](int depth) {
            return (int)p.problem.m_tempRegister.IsMate((uint16_t)depth, p.node.m_arBoard, p.node.m_nSpecialHeuristics,
                                                        p.node.m_nHeuristicsParams);
        };
        // Class 0 probes nothing: a mate comes from the candidates and is stored at the budget.
        EXPECT_EQ((p.node.FindForcedMate<false, false, 0, 1, 2, 0, false, false>(c.n)), c.mates);
        if (c.mates) {
            EXPECT_GT(code(c.stored), 0);
            EXPECT_LE(code(c.stored - 2), 0);
        } else {
            EXPECT_EQ(code(R), -1);
        }
        EXPECT_FALSE(searches(p, c)) << "the second call searched";
        // On a fresh register the same call does search.
        TPosition fresh(c.fen, R, 13);
        prepare(fresh);
        EXPECT_TRUE(searches(fresh, c));
    }
}

// In one-colour play the node's register look-up keys the position with the marker bishop on
// the first empty square of its colour class, as the stores do, and the node's board is the
// same afterwards: a mate stored under the marker answers the node (which has no mate of its
// own in seven), though the plain board does not find it.
TEST(ForcedMateNode, TheLookUpKeysTheOneColourMarkerAndLeavesTheBoardAsItWas)
{
    for (const unsigned char bits : {1, 2}) {
        SCOPED_TRACE("one-colour bits " + std::to_string(bits));
        TPosition p("8/8/8/8/2k5/8/8/RB5K w - - 0 1", 13);
        p.node.m_byFlags = (unsigned char)((p.node.m_byFlags & ~3) | bits);
        p.node.m_nSpecialHeuristics = FFM;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        ASSERT_TRUE((p.node.InsertMate<2, false>(13)));
        ASSERT_LE(p.problem.m_tempRegister.IsMate(13, p.node.m_arBoard, p.node.m_nSpecialHeuristics,
                                                  p.node.m_nHeuristicsParams),
                  0)
            << "the plain board finds the stored mate";
        unsigned char before[64];
        std::memcpy(before, p.node.m_arBoard, 64);
        EXPECT_TRUE((p.node.FindForcedMate<false, false, 9, 1, 2, 0, false, false>(32767)));
        EXPECT_EQ(std::memcmp(before, p.node.m_arBoard, 64), 0) << "the marker stayed on the board";
    }
}

// The depth at which a node stores a mate proved inside a quicker-mate search: its own, unless
// the search's extension let the white level accept a longer mate, then that many plies more
// (the back-rank mate in one, five plies left; class 11 finds it by its probe, class 0 among
// its candidates with the budget of 32767 moves, whose 65533 plies must not wrap).
TEST(ForcedMateNode, StoredMateDepthFollowsTheQuickerMateExtension)
{
    using TNode = bool (TChessboard::*)(unsigned short);
    constexpr TNode probe = &TChessboard::FindForcedMate<false, false, 11, 1, 2, 0, false, false>;
    constexpr TNode candidates = &TChessboard::FindForcedMate<false, false, 0, 1, 2, 0, false, false>;
    struct TCase {
        const char* name;
        TNode run;
        uint16_t savedMoves, extension;
        uint8_t extensionUsed;
        int stored;
    } const cases[] = {
        {"probe, shortened, no extension", probe, 2, 0, 0, 5},
        {"probe, extension used", probe, 0, 2, 1, 9},
        {"probe, extension not used", probe, 0, 2, 0, 5},
        {"candidates, extension used", candidates, 0, 2, 1, 9},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 5, 7);
        p.node.m_nSpecialHeuristics = FFM;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        p.info.m_nQuickerMateNesting = 1;
        p.info.m_shQuickerMateDepth = c.savedMoves;
        p.info.m_shQuickerMateFound = c.extension;
        p.info.m_bQuickerMateShorter = c.extensionUsed;
        EXPECT_TRUE((p.node.*c.run)(32767));
        const auto code = [&p](int depth) {
            return (int)p.problem.m_tempRegister.IsMate((uint16_t)depth, p.node.m_arBoard, p.node.m_nSpecialHeuristics,
                                                        p.node.m_nHeuristicsParams);
        };
        EXPECT_EQ(code(c.stored), 1);
        EXPECT_EQ(code(c.stored - 2), -2) << "stored shorter than " << c.stored;
    }
}

// The node's progress report goes through the problem's gate: none while a solution
// description is prepared for the problem, one otherwise (eleven plies left, class 9).
TEST(ForcedMateNode, NoProgressReportWhileTheDescriptionIsPrepared)
{
    for (const uint8_t preparing : {0, 1}) {
        SCOPED_TRACE(preparing ? "description prepared" : "ordinary search");
        TPosition p("8/8/8/3p4/2k5/8/8/R6K w - - 0 1", 11, 13);
        p.problem.m_bPreparingDescription = preparing;
        p.node.m_nSpecialHeuristics = FFM;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        s_nProgressReports = 0;
        TChessboard::ProgressCallback = &CountProgressReport;
        (void)p.node.FindForcedMate<false, false, 9, 1, 2, 0, false, false>(32767);
        TChessboard::ProgressCallback = nullptr;
        if (preparing)
            EXPECT_EQ(s_nProgressReports, 0);
        else
            EXPECT_GT(s_nProgressReports, 0);
    }
}

}  // namespace

namespace {

// A solved ancestor's pair (depth, code) thrown below a node is caught by the node whose
// remaining plies equal its depth, which starts again at the register look-up, in every register
// mode (modes 0 and -1 look the register up only then); a pair of another depth goes on up.
// The pair is thrown by a grandchild at eleven plies, which first reports its progress: the
// report stands for the ancestor that solved the position meanwhile and stored its mate.
struct TUnwindProbe {
    static inline TChessboard* s_pRoot = nullptr;
    static inline int16_t s_shDepth = 0;
    static inline bool s_bFired = false;

    static void Report(TChessboard* node, TChessboard*)
    {
        if (s_bFired || node->m_nPliesLeft != 11 || !node->m_pParent || node->m_pParent->m_pParent != s_pRoot)
            return;
        s_bFired = true;
        s_pRoot->InsertMate<2, false>(13);
        TThreadInfo& info = node->GetThreadInfo();
        info.m_shUnwindDepth = s_shDepth;
        info.m_cUnwindCode = 1;
        info.m_nStopReason = 2;
        ASSERT_EQ(node->m_pProblem->TrySetStopThread(3, info.m_shThreadId), 1);
    }
};

TEST(ForcedMateNode, ACaughtPairOfTheNodesOwnDepthRestartsAtTheLookUp)
{
    using TNode = bool (TChessboard::*)(unsigned short);
    static constexpr std::pair<int, TNode> modes[] = {
        {1, &TChessboard::FindForcedMate<false, false, 9, 1, 2, 0, false, false>},
        {0, &TChessboard::FindForcedMate<false, false, 9, 0, 2, 0, false, false>},
        {-1, &TChessboard::FindForcedMate<false, false, 9, -1, 2, 0, false, false>},
    };
    for (const auto& [mode, run] : modes) {
        for (const int16_t depth : {13, 15}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " pair depth " + std::to_string(depth));
            // No mate in seven: only the register can answer true.
            TPosition p("8/8/8/8/2k5/8/8/RB5K w - - 0 1", 13);
            p.node.m_nSpecialHeuristics = FFM;
            p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
            TUnwindProbe::s_pRoot = &p.node;
            TUnwindProbe::s_shDepth = depth;
            TUnwindProbe::s_bFired = false;
            TChessboard::ProgressCallback = &TUnwindProbe::Report;
            bool mates = false;
            int16_t escaped = 0;
            try {
                mates = (p.node.*run)(32767);
            } catch (const TDepthAndCode& pair) {
                escaped = pair.first;
            }
            TChessboard::ProgressCallback = nullptr;
            ASSERT_TRUE(TUnwindProbe::s_bFired);
            EXPECT_EQ(p.problem.m_nStopLevel.load(), 0);  // the thrower cleared the stop
            if (depth == 13) {
                EXPECT_EQ(escaped, 0);
                EXPECT_TRUE(mates);
            } else {
                EXPECT_EQ(escaped, depth);
            }
        }
    }
}

}  // namespace

namespace {

// A pending unwinding is thrown only under the thread's own stop: a stop of level 3 aimed at
// exactly this thread. A stop of all threads, or a higher stop aimed at the thread (one its own
// request may not override), ends the node with no mate; the unwinding stays pending and the
// stop in force.
TEST(ForcedMateNode, OnlyTheThreadsOwnStopThrowsItsPendingUnwinding)
{
    struct TCase {
        const char* name;
        unsigned char level;
        bool all;
        bool throws;
    } const cases[] = {
        {"own stop", 3, false, true},
        {"stop of all threads", 3, true, false},
        {"higher stop aimed at the thread", 4, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p("8/8/8/8/2k5/8/8/RB5K w - - 0 1", 13);
        p.node.m_nSpecialHeuristics = FFM;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        const int16_t self = p.info.m_shThreadId;
        const int16_t target = c.all ? TProblem::ALL_THREADS : self;
        ASSERT_EQ(p.problem.TrySetStopThread(c.level, target), 1);
        p.info.m_shUnwindDepth = 15;
        p.info.m_cUnwindCode = 1;
        p.info.m_nStopReason = 2;
        bool thrown = false;
        try {
            EXPECT_FALSE((p.node.FindForcedMate<false, false, 9, 0, 2, 0, false, false>(32767)));
        } catch (const TDepthAndCode& pair) {
            thrown = true;
            EXPECT_EQ(pair, (TDepthAndCode{15, 1}));
        }
        EXPECT_EQ(thrown, c.throws);
        EXPECT_EQ(p.info.m_nStopReason, c.throws ? 0 : 2);
        EXPECT_EQ(p.problem.m_nStopLevel.load(), c.throws ? 0 : c.level);
        EXPECT_EQ(p.problem.m_shStopThread.load(), target);
    }
}

// A node stores the verdict of its thread split as its own, in register modes 1 and 0 alike: a
// mate at its remaining plies, and when every level thread fails the node as doubtful there.
// The level threads search for real; a quicker-mate depth of 0 keeps the node's own probes
// from finding anything.
TEST(ForcedMateNode, ASplitStoresItsVerdictInRegisterModesOneAndZero)
{
    using TNode = bool (TChessboard::*)(unsigned short);
    static constexpr std::pair<int, TNode> modes[] = {
        {1, &TChessboard::FindForcedMate<false, false, 32767, 1, 2, 0, false, false>},
        {0, &TChessboard::FindForcedMate<false, false, 32767, 0, 2, 0, false, false>},
    };
    struct TCase {
        const char* fen;
        int plies;
        bool mates;
    };
    const TCase cases[] = {
        // Queen and rook against the king on its edge: the threads find the mate.
        {"6k1/8/5K2/8/8/8/8/QR6 w - - 0 1", 13, true},
        // Rook and bishop: the forced-mate search finds no mate in seven.
        {"8/8/8/8/2k5/8/8/RB5K w - - 0 1", 13, false},
    };
    for (const auto& [mode, run] : modes) {
        for (const TCase& c : cases) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", " + c.fen);
            TPosition p(c.fen, c.plies, c.plies + 2);  // one full move below the root
            p.problem.m_shLookForQuickerMateDepth = 0;
            p.problem.m_nThreads = 1;
            p.problem.m_nMultithreadingLevels = 2;
            p.info.m_nThreadsPerLevel = 4;
            p.node.m_nSpecialHeuristics = FFM;
            p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
            const uint64_t before = g_nFFMLevelThreadsStarted.load();
            const bool mates = (p.node.*run)(32767);
            ASSERT_GT(g_nFFMLevelThreadsStarted.load(), before) << "the node did not split";
            EXPECT_EQ(mates, c.mates);
            const int code = p.problem.m_tempRegister.IsMate((uint16_t)c.plies, p.node.m_arBoard, p.node.m_nSpecialHeuristics,
                                                             p.node.m_nHeuristicsParams);
            if (c.mates)
                EXPECT_GT(code, 0);
            else
                EXPECT_EQ(code, -1);
        }
    }
}

}  // namespace
