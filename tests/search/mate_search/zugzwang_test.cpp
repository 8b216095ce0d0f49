// Zugzwang in the mate search: the queen's triangle against a black rook shielding its king,
// the mutual-zugzwang test that proves and uses it, and the way back to a zugzwang position the
// problem registered.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/support/placement_board.h"
#include "chess/board/tactics/null_move_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "search/support/mate_problem.h"
#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::PlainMatedAfterEveryDefence;
using short_mate_support::PlainMatesWithin;
using short_mate_support::Play;
using short_mate_support::TPosition;

// White Kc8 Qd5 against Ka8 Rb7: the rook is pinned on the long diagonal and the king may only
// go to a7 (Ka7 Qa5#). The queen's triangle runs d5-a2-g2 (from a2 the king has no square; the
// white king stands between g8 and a8).
constexpr const char* kPinnedRook = "k1K5/1r6/8/3Q4/8/8/8/8 w - - 0 1";

TEST(ZugzwangTriangles, RecordOfTheQueensTriangle)
{
    struct TCase {
        const char* fen;
        const char* queen;
        // mirror, corner 1, corner 2, queen, rook, rook corner 1, rook corner 2 ("-" none)
        const char* squares[7];
    } const cases[] = {
        {kPinnedRook, "d5", {"g2", "a2", "-", "d5", "b7", "a7", "b8"}},
        // With the white king far away the king escapes from both corners: no triangle.
        {"k7/1r6/8/3Q4/8/8/8/7K w - - 0 1", "d5", {"-", "-", "-", "d5", "b7", "a7", "b8"}},
        // The queen on the king's file: nothing.
        {"k1K5/1r6/p7/8/Q7/8/8/8 w - - 0 1", "a4", {"-", "-", "-", "-", "-", "-", "-"}},
        // The queen on none of the king's lines: no way from the mirror square, nothing.
        {"8/1r6/8/7k/8/6Q1/8/K7 w - - 0 1", "g3", {"-", "-", "-", "-", "-", "-", "-"}},
        // The mirror square beyond the edge: nothing.
        {"8/8/8/8/3k4/2r5/1Q6/K7 w - - 0 1", "b2", {"-", "-", "-", "-", "-", "-", "-"}},
        // A pawn instead of the rook: the corner without the rook's squares or mirror.
        {"k1K5/1p6/8/3Q4/8/8/8/8 w - - 0 1", "d5", {"-", "a2", "-", "d5", "-", "-", "-"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TPosition p(c.fen, 21);
        const TChessboard before = p.node;
        const TChessboard::TZugzwangTriangles record = p.node.GetZugzwangTriangles(Sq(c.queen));
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(record.squares[i], c.squares[i][0] == '-' ? 255 : Sq(c.squares[i])) << "byte " << i;
        EXPECT_EQ(record.set.Size(), 0);
        EXPECT_EQ(std::memcmp(&before, &p.node, sizeof before), 0);
    }
}

// Whether the test left its marks: the registered triangle, the node's zugzwang bit and the
// thread's last zugzwang square.
bool Registered(const TPosition& p) { return p.info.m_bZTPositionSet != 0; }
bool Marked(const TPosition& p) { return (p.node.m_wState & 0x200) != 0 || p.info.m_cLastZugzwangSquare != -1; }

TEST(DualZugzwang, GateRefusesWithoutSearching)
{
    struct TCase {
        const char* what;
        const char* fen;
        int plies;
        void (*prepare)(TPosition&);
    } const cases[] = {
        {"twenty plies", kPinnedRook, 19, nullptr},
        {"pawn instead of the rook", "k7/1p6/2Q5/8/8/8/8/7K w - - 0 1", 21, nullptr},
        {"rook not next to the king", "k7/8/2r5/8/4Q3/8/8/7K w - - 0 1", 21, nullptr},
        {"bishop instead of the rook", "k7/1b6/8/3Q4/8/8/8/K7 w - - 0 1", 21, nullptr},
        {"white piece between", "k1K5/1r6/2P5/3Q4/8/8/8/8 w - - 0 1", 21, nullptr},
        {"white king in check", "k1K5/1r6/8/3Q4/8/8/8/2r5 w - - 0 1", 21, nullptr},
        {"plain pass", kPinnedRook, 21, [](TPosition& p) { p.node.m_byMode = 2; }},
        {"another test running", kPinnedRook, 21, [](TPosition& p) { p.info.m_bDualZugzwangCheck = 1; }},
        {"a probe of another test", kPinnedRook, 21, [](TPosition& p) { p.info.m_shBlockBlackPawnsLevel = 4; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TPosition p(c.fen, c.plies);
        if (c.prepare) c.prepare(p);
        const uint32_t word = p.node.m_nSpecialHeuristics;
        const uint64_t nodes = p.problem.m_nNodesTotal.load();
        TMove move{1, 2, 0, 0};
        EXPECT_FALSE(p.node.IsItDualZugzwang<0>(&move));
        EXPECT_EQ(move, (TMove{1, 2, 0, 0}));
        EXPECT_EQ(p.problem.m_nNodesTotal.load(), nodes);  // no search ran
        EXPECT_FALSE(Registered(p));
        EXPECT_FALSE(Marked(p));
        EXPECT_EQ(p.node.m_nSpecialHeuristics, word);
    }
}

// Black to move is mated at once (Ka7 Qa5#), but White to move mates within three moves too: no
// mutual zugzwang, and nothing is registered.
TEST(DualZugzwang, WhiteToMoveMatingSoonIsNoZugzwang)
{
    TPosition p(kPinnedRook, 21);
    p.node.m_nSpecialHeuristics |= TChessboard::SH_REDUCTIONTOGLOBREGPOS;
    const uint32_t word = p.node.m_nSpecialHeuristics;
    EXPECT_FALSE(p.node.IsItDualZugzwang<0>(nullptr));
    EXPECT_FALSE(Registered(p));
    EXPECT_FALSE(Marked(p));
    EXPECT_EQ(p.node.m_nSpecialHeuristics, word);
    EXPECT_EQ(p.info.m_shBlockBlackPawnsLevel, -1);
    EXPECT_EQ(p.info.m_bDualZugzwangCheck, 0);
}

// White Ka6 Qd5 against Ka8 Rb7 Na5: the rook is pinned and guarded by the knight. Every black
// move spoils the defence (the king steps out of the pin to b8, the knight leaves the rook or
// blocks the diagonal on c6), while White, to move, has no waiting move that keeps the mate.
// The queen's triangle over g8 and g2 hands the move back: the test registers the
// triangle and its search finds the mate.
TEST(DualZugzwang, EveryBlackMoveSpoilsTheDefence)
{
    constexpr const char* fen = "k7/1r6/K7/n2Q4/8/8/8/8 w - - 0 1";
    TPosition p(fen, 21);
    const uint32_t word = p.node.m_nSpecialHeuristics;
    p.info.m_lastResultMove = TMove{};
    EXPECT_TRUE(p.node.IsItDualZugzwang<0>(nullptr));
    // The search with the triangle starts it with the check from g8; the root takes that move.
    EXPECT_EQ(p.Text(p.info.m_lastResultMove), "Qd5-g8");
    // Black to move is mated within two moves: the pass probe proved it at four plies.
    EXPECT_EQ(p.info.m_zugzwangRecord.m_nPassPlies, 5);
    EXPECT_TRUE(Registered(p));
    EXPECT_EQ(std::memcmp(p.info.m_zugzwangRecord.m_arPosition, p.node.m_arBoard, 64), 0);
    const unsigned char triangle[4] = {Sq("g2"), 255, Sq("g8"), Sq("d5")};
    EXPECT_EQ(std::memcmp(p.info.m_zugzwangRecord.m_arQueenSquares, triangle, 4), 0);
    // The rook's square and the corners of its rectangle with the king.
    const unsigned char rook[3] = {Sq("b7"), Sq("a7"), Sq("b8")};
    EXPECT_EQ(std::memcmp(p.info.m_zugzwangRecord.m_arRookSquares, rook, 3), 0);
    EXPECT_EQ(p.info.m_cLastZugzwangSquare, (signed char)Sq("d5"));
    EXPECT_NE(p.node.m_wState & 0x200, 0);
    EXPECT_EQ(p.node.m_nSpecialHeuristics, word);
    EXPECT_EQ(p.info.m_shBlockBlackPawnsLevel, -1);
    EXPECT_EQ(p.info.m_bDualZugzwangCheck, 0);

    // The plain oracle: Black to move is mated in two, not in one; White to move does not
    // mate within three.
    TPosition q(fen, 21);
    TChessboard local;
    const TChessboard* black = BlackToMove(q.node, local);
    EXPECT_FALSE(PlainMatedAfterEveryDefence(*black, 1));
    EXPECT_TRUE(PlainMatedAfterEveryDefence(*black, 2));
    EXPECT_FALSE(PlainMatesWithin(q.node, 3));
}

// The register knows the node as mated (a solve before this one stored it): the test still
// searches with the triangle, since the root takes the mating move of that search as its key,
// and a register answer has none.
TEST(DualZugzwang, TheTrianglesSearchFindsItsMoveWhenTheRegisterKnowsTheMate)
{
    TPosition p("k7/1r6/K7/n2Q4/8/8/8/8 w - - 0 1", 21);
    p.problem.m_tempRegister.Insert<true>(21, p.node.m_arBoard, true);
    p.info.m_lastResultMove = TMove{};
    EXPECT_TRUE(p.node.IsItDualZugzwang<0>(nullptr));
    EXPECT_EQ(p.Text(p.info.m_lastResultMove), "Qd5-g8");
}

// The key the test hands back is the mating move its search recorded at the node, not the
// thread's mating-move slot, which holds whatever mate a short-mate finder last found anywhere
// (here one of an earlier search): taken for the key, it would be a false one.
TEST(DualZugzwang, TheMoveHandedBackIsTheNodesOwnMatingMove)
{
    TPosition p("k7/1r6/K7/n2Q4/8/8/8/8 w - - 0 1", 21);
    p.info.m_quickMateMove = TMove{Sq("d5"), Sq("d8"), 0, 0};
    TMove move{0, 0, 0, 0};
    EXPECT_TRUE(p.node.IsItDualZugzwang<0>(&move));
    EXPECT_EQ(p.Text(move), "Qd5-g8");
}

// A next-move request for the black node above comes as the search with the triangles starts
// (its node, 25 plies from the end of a longer task, reports progress at entry): the node leaves
// the search and answers 1 only to let that black node go on. That answer is no mate: the test
// gives no verdict (false, nothing registered) and leaves the thread's mark of the left subtree
// for its caller. Taken for a mate, the root would report a key nobody proved.
struct TTrianglesRequest {
    static inline TProblem* problem = nullptr;
    static inline bool placed = false;
    static void Progress(TChessboard* node, TChessboard*)
    {
        if (placed || !node || node != problem->GetChessboard() || !node->GetThreadInfo().m_bDualZugzwangCheck)
            return;
        placed = true;
        test_support::PlaceNextMoveRequest(*problem, (uint16_t)(problem->GetChessboard()->m_nPliesLeft + 1));
    }
};

TEST(DualZugzwang, ASearchLeftForANextMoveRequestProvesNothing)
{
    TPosition p("k7/1r6/K7/n2Q4/8/8/8/8 w - - 0 1", 25, 41);
    TTrianglesRequest::problem = &p.problem;
    TTrianglesRequest::placed = false;
    TChessboard::ProgressCallback = &TTrianglesRequest::Progress;
    TMove move{1, 2, 0, 0};
    const bool zugzwang = p.node.IsItDualZugzwang<0>(&move);
    TChessboard::ProgressCallback = nullptr;
    ASSERT_TRUE(TTrianglesRequest::placed) << "the search with the triangles was not interrupted";
    EXPECT_FALSE(zugzwang);
    EXPECT_EQ(move, (TMove{1, 2, 0, 0}));
    EXPECT_FALSE(Registered(p));
    EXPECT_NE(p.info.m_nLeftForNextMoveDepth, 0);
}

// The registered position: White's king on c8, its queen on d5 and pawns on h2 and g4; the
// black king on a8 with its rook on b7 and a pawn on h7.
constexpr const char* kRegistered = "k1K5/1r5p/8/3Q4/6P1/8/7P/8 w - - 0 1";

TEST(ZugzwangPositions, CompliantUpToTheToleratedPawns)
{
    struct TCase {
        const char* what;
        const char* fen;
        const char* tolerated;  // squares of the set, "" none
        bool compliant;
    } const cases[] = {
        {"the same", kRegistered, "", true},
        {"black pawn pushed far from the king", "k1K5/1r6/7p/3Q4/6P1/8/7P/8 w - - 0 1", "", true},
        {"black pawn pushed, its square tolerated", "k1K5/1r6/7p/3Q4/6P1/8/7P/8 w - - 0 1", "h7", true},
        {"black pawn pushed, another square tolerated", "k1K5/1r6/7p/3Q4/6P1/8/7P/8 w - - 0 1", "a2", false},
        {"a piece moved", "k2K4/1r5p/8/3Q4/6P1/8/7P/8 w - - 0 1", "", false},
        {"pawn difference two squares from the king", "k1K5/1r5p/2P5/3Q4/6P1/8/7P/8 w - - 0 1", "", false},
        {"pawn difference three squares from the king", "k1K5/1r5p/3P4/3Q4/6P1/8/7P/8 w - - 0 1", "", true},
        {"white pawn moved on earlier", "k1K5/1r5p/8/3Q4/6P1/7P/8/8 w - - 0 1", "", true},
    };
    TPosition reg(kRegistered, 15);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TPosition p(c.fen, 15);
        TCustomSetOfSquares<23> set{};
        for (const char* s = c.tolerated; *s; s += 2) set.Insert(Sq(s));
        EXPECT_EQ(p.node.IsPositionZugzwangCompliant(reg.node, set), c.compliant);
    }
    // A white pawn that has just left its registered square.
    TPosition q(kRegistered, 15);
    TCustomSetOfSquares<23> none{};
    EXPECT_FALSE(Play(q.node, "h2-h3").IsPositionZugzwangCompliant(reg.node, none));
}

TEST(ZugzwangPositions, DifferencesAgainstTheRegisteredPosition)
{
    struct TCase {
        const char* what;
        const char* fen;
        int whiteMissing, blackMissing;
        int whiteSquares, blackSquares;
    } const cases[] = {
        {"the same", kRegistered, 0, 0, 0, 0},
        {"queen moved", "k1K5/1r5p/8/8/6P1/8/6QP/8 w - - 0 1", 0, 0, 1, 0},
        {"queen and king moved", "k7/1r5p/2K5/8/6P1/8/6QP/8 w - - 0 1", 0, 0, 2, 0},
        {"queen lost", "k1K5/1r5p/8/8/6P1/8/7P/8 w - - 0 1", 1, 0, 0, 0},
        {"rook lost", "k1K5/1p5p/8/3Q4/6P1/8/7P/8 w - - 0 1", 0, 1, 0, 0},
        {"black pawn down its path", "k1K5/1r6/7p/3Q4/6P1/8/7P/8 w - - 0 1", 0, 0, 0, 0},
        {"rook and king moved", "k2K4/7p/2r5/3Q4/6P1/8/7P/8 w - - 0 1", 0, 0, 1, 1},
    };
    TPosition reg(kRegistered, 15);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TPosition p(c.fen, 15);
        TCustomSetOfSquares<23> none{}, white{}, black{};
        EXPECT_EQ(p.node.GetWhiteFiguresDiff(reg.node, none, white), c.whiteMissing);
        EXPECT_EQ(p.node.GetBlackFiguresDiff(reg.node, none, black), c.blackMissing);
        if (!c.whiteMissing) {
            EXPECT_EQ(white.Size(), c.whiteSquares);
        }
        if (!c.blackMissing) {
            EXPECT_EQ(black.Size(), c.blackSquares);
        }
    }
}

TEST(ZugzwangPositions, BlackPawnPaths)
{
    // On this board a black pawn on d7 may go down its file over d6 and d5 to d4 (a white piece
    // stands on d3), take on c6 or e6, and take the white knight on e5 and go on from there.
    TPosition p("8/3p4/8/4N3/8/3B4/8/k1K5 w - - 0 1", 15);
    const signed char pawn = (signed char)Sq("d7");
    struct TCase {
        const char* square;
        bool onPath;
    } const cases[] = {{"d6", true}, {"d4", true}, {"c6", true}, {"e6", true}, {"e4", true},
                       {"d3", true}, {"d7", false}, {"d8", false}, {"b5", false}, {"a1", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.square);
        const unsigned char s = Sq(c.square);
        EXPECT_EQ(p.node.IsOnBlackPawnPath((signed char)(s & 7), (signed char)(s >> 3), pawn), c.onPath);
    }
    // Held by the no-advance mark, the pawn never steps: only its captures on c6 and e6 are
    // left, and the knight on e5 is out of its reach.
    const TChessboard held = HoldBlackPawn(p.node, "d7");
    const TCase heldCases[] = {{"d6", false}, {"d4", false}, {"c6", true},
                               {"e6", true},  {"e4", false}, {"d3", false}};
    for (const TCase& c : heldCases) {
        SCOPED_TRACE(std::string("held, ") + c.square);
        const unsigned char s = Sq(c.square);
        EXPECT_EQ(held.IsOnBlackPawnPath((signed char)(s & 7), (signed char)(s >> 3), pawn), c.onPath);
    }
}

TEST(ZugzwangMoves, BackToTheRegisteredPosition)
{
    // The problem registered the pinned-rook position; White's queen stands on g2 instead.
    constexpr const char* away = "k1K5/1r6/8/8/8/8/6Q1/8 w - - 0 1";
    for (int plies : {13, 15}) {
        SCOPED_TRACE(plies);
        TPosition p(away, plies);
        TCustomSetOfSquares<23> none{};
        p.problem.RegisterZugzwangPosition(&p.node, TMove{Sq("g2"), Sq("d5"), 0, 0}, none);
        TMove moves[256];
        const unsigned char n = p.node.FindZugzwangMoves(moves);
        if (plies < 14) {
            EXPECT_EQ(n, 0);
            continue;
        }
        ASSERT_EQ(n, 1);
        EXPECT_EQ(moves[0], (TMove{Sq("g2"), Sq("d5"), 0, 0}));
    }
    // Two white pieces away from their squares: the registered position is out of reach.
    TPosition q("k7/1r6/2K5/8/8/8/6Q1/8 w - - 0 1", 15);
    TPosition reg(kPinnedRook, 15);
    TCustomSetOfSquares<23> none{};
    std::vector<TMove> found;
    EXPECT_FALSE(q.node.GetBackToZugzwangPos<true>(&reg.node, none, found));
    EXPECT_TRUE(found.empty());
}

// Asked again with the same set, the search answers whether the set grew: in the registered
// position itself (a tempo lost within four plies) the move found a second time adds nothing;
// one square away (the queen on g2) the way back within two plies is an answer whenever it is
// found.
TEST(ZugzwangMoves, TheAnswerSaysWhetherTheSetGrew)
{
    struct TCase {
        const char* what;
        const char* fen;
        bool again;
    } const cases[] = {
        {"the registered position", kPinnedRook, false},
        {"the queen one square away", "k1K5/1r6/8/8/8/8/6Q1/8 w - - 0 1", true},
    };
    TPosition reg(kPinnedRook, 15);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TPosition p(c.fen, 15);
        TCustomSetOfSquares<23> none{};
        std::vector<TMove> found;
        ASSERT_TRUE(p.node.GetBackToZugzwangPos<true>(&reg.node, none, found));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(p.node.GetBackToZugzwangPos<true>(&reg.node, none, found), c.again);
        EXPECT_EQ(found.size(), 1u);
    }
}

// With one white move left for the return, a move after which the black king has no free
// square also succeeds when White mates shortly after every answer: after Qf5-f6 Black's pawn
// moves allow no mate in one, but a mate in two.
TEST(ZugzwangMoves, TheLastMoveOfTheReturnMayLeaveAShortMate)
{
    TPosition p("4k3/3p4/8/3K1Q2/P7/3P4/8/8 w - - 0 1", 5);
    TPosition reg(kPinnedRook, 15);
    TCustomSetOfSquares<23> none{};
    ASSERT_FALSE((p.node.FindMoveThatMates<0, 0, true>()));
    EXPECT_TRUE(p.node.ForceBackToZugzwangPos(1, reg.node, none, false, true));
}

// Asked for checks only, White in check tries the answers that check, not every answer: the
// white king d7, checked by the rook b7, is back in the registered position by Kc8, a quiet
// answer; the only answer that checks, Qxb7+, leaves Black a king's recapture that allows no
// quicker mate. With one ply left the switch does not apply.
TEST(ZugzwangMoves, ChecksOnlyInCheckTriesTheAnswersThatCheck)
{
    TPosition reg(kPinnedRook, 15);
    TCustomSetOfSquares<23> none{};
    const struct {
        int plies;
        bool checksOnly, back;
    } cases[] = {{3, false, true}, {3, true, false}, {1, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.plies) + (c.checksOnly ? " checks only" : ""));
        TPosition p("k7/1r1K4/8/3Q4/8/8/8/8 w - - 0 1", 15);
        ASSERT_NE(p.node.m_chWhiteKingChecker, 255);
        EXPECT_EQ(p.node.ForceBackToZugzwangPos((uint16_t)c.plies, reg.node, none, c.checksOnly, true), c.back);
    }
}

TEST(ZugzwangMoves, ForcingSearchStopsOnRequest)
{
    TPosition p("k1K5/1r6/8/8/8/8/6Q1/8 w - - 0 1", 15);
    TPosition reg(kPinnedRook, 15);
    TCustomSetOfSquares<23> none{};
    // Within one ply the queen goes back at once.
    EXPECT_TRUE(p.node.ForceBackToZugzwangPos(1, reg.node, none, false, true));
    p.problem.TrySetStopThread(3, TProblem::ALL_THREADS);
    EXPECT_FALSE(p.node.ForceBackToZugzwangPos(1, reg.node, none, false, true));
    p.problem.ClearThreadStop(TProblem::ALL_THREADS);
}

}  // namespace
