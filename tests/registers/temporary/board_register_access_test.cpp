/*
 * Checks how a search node stores its result in the problem's register and asks it again, through
 * InsertMate and the variants of IsMateByTempReg. Whether a node may do so depends on its depth,
 * on stop and scheduler state kept in the problem and the thread info, and on IsComparable, which
 * tells whether the bare placement identifies the position. TFixture builds the root that these
 * tests start from, and Child derives nodes linked to it by parent pointer and last move. Results
 * are confirmed by the register's element count or by look-ups.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"
#include "registers/support/register_test_support.h"

namespace {

// Squares count from a1 = 0 along the ranks, so a square is 8 * rank + file, both from 0: h3 is 8
// * 2 + 7 = 23.
constexpr unsigned char A1 = 0, E1 = 4, H1 = 7, H3 = 23, A8 = 56, E8 = 60, H8 = 63, B1 = 1, D1 = 3,
                        C1 = 2;

// A problem with a sized register whose own board is the root of the search: white king e1,
// black king a8 and the given extra pieces.
struct TFixture {
    // Must stay the first member: root and info are references to objects reached through it, and
    // members are initialised in the order of declaration.
    TProblem problem;
    TChessboard& root;
    TThreadInfo& info;

    explicit TFixture(uint16_t taskPlies, std::initializer_list<std::pair<unsigned char, unsigned char>> pieces = {})
        : root(*problem.GetChessboard()), info(problem.GetChessboard()->GetThreadInfo())
    {
        g_ulMaxMemPerProblemMBs = 64;
        problem.m_tempRegister.UpdateMemSettings();
        problem.m_tempRegister.Init(1024, false);
        std::memset(root.m_arBoard, 0, 64);
        root.m_arBoard[E1] = WK;
        root.m_arBoard[A8] = BK;
        // Runs after the kings are placed, so a given piece may replace one: {A8, 0} takes the
        // black king off a8.
        for (auto [square, piece] : pieces) root.m_arBoard[square] = piece;
        // Both depths start equal. Tests that need a node deeper in the search lower m_nPliesLeft
        // alone, and the task's length stays.
        root.m_nTaskPlies = root.m_nPliesLeft = taskPlies;
        root.m_pParent = nullptr;
        root.m_byMode = 1;
        info.m_pSearchRootBoard = &root;
    }
    // A node below the root with the same placement, reached by the given move.
    TChessboard Child(const TChessboard& parent, TMove move, uint16_t pliesLeft) const
    {
        // The move is only recorded, not played: the copy keeps the parent's placement, and the
        // test changes the squares itself where they matter.
        TChessboard child = parent;
        // The child points at its parent and does not own it, so the parent must stay alive and in
        // place as long as the child is used.
        child.m_pParent = const_cast<TChessboard*>(&parent);
        child.m_lastMove = move;
        child.m_nPliesLeft = pliesLeft;
        return child;
    }
    uint32_t Stored() const { return problem.m_tempRegister.GetElementsCount(); }
};

struct TGuardCase {
    const char* name;
    uint16_t taskPlies, pliesLeft;
    uint8_t stopLevel;
    int16_t stopThread;
    uint8_t schedulerState, schedulerCuts, stopReason;
    // What is expected of InsertMate, and of a look-up when the position is surely in the
    // register.
    bool stores, answers;
};

// A mate in n moves takes 2n - 1 plies, so #3, #4 and #6 are tasks of 5, 7 and 11. The stop and
// scheduler cases refuse only the storing: a thread told to stop may still read answers. The
// fixture's thread is number 0, so a stop aimed at thread 4 leaves it alone.
TEST(BoardRegisterAccess, GuardsDecideWhoStoresAndWhoAsks)
{
    const int16_t ALL = TProblem::ALL_THREADS;
    const TGuardCase cases[] = {
        {"#3 stores nothing", 5, 5, 0, ALL, 0, 0, 0, false, false},
        {"#4 stores but does not answer", 7, 7, 0, ALL, 0, 0, 0, true, false},
        {"#6 stores and answers", 11, 9, 0, ALL, 0, 0, 0, true, true},
        {"two plies left", 11, 2, 0, ALL, 0, 0, 0, false, false},
        {"full stop refuses", 11, 9, 3, ALL, 0, 0, 0, false, true},
        {"stop of this thread refuses", 11, 9, 3, 0, 0, 0, 0, false, true},
        {"stop of another thread does not", 11, 9, 3, 4, 0, 0, 0, true, true},
        {"next-move request refuses", 11, 9, 2, ALL, 0, 0, 0, false, true},
        {"pause does not", 11, 9, 1, ALL, 0, 0, 0, true, true},
        {"scheduler cuts the thread", 11, 9, 0, ALL, 2, 0, 0, false, true},
        {"scheduler paused the thread", 11, 9, 0, ALL, 1, 0, 0, true, true},
        {"scheduler stopped this thread's slots", 11, 9, 0, ALL, 0, 1, 0, false, true},
        {"the thread stopped itself", 11, 9, 0, ALL, 0, 0, 1, false, true},
    };
    for (const TGuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFixture f(c.taskPlies, {{H3, WR}});
        // Set on the root after the fixture made both depths equal, so the length of the task and
        // the depth of the node are tested apart.
        f.root.m_nPliesLeft = c.pliesLeft;
        f.problem.m_nStopLevel = c.stopLevel;
        f.problem.m_shStopThread = c.stopThread;
        f.info.m_nSchedulerState = c.schedulerState;
        f.info.m_nSchedulerCuts = c.schedulerCuts;
        f.info.m_nStopReason = c.stopReason;
        EXPECT_EQ((f.root.InsertMate<0, false>(c.pliesLeft)), c.stores);
        EXPECT_EQ(f.Stored(), c.stores ? 1u : 0u);
        // The look-up of a stored position (stored directly when the guards refused).
        if (!c.stores) f.problem.m_tempRegister.Insert<true>(c.pliesLeft, f.root.m_arBoard, true);
        EXPECT_EQ((f.root.IsMateByTempReg<true, 0, false, false>(0xFFFF)), c.answers ? TR_MATE : TR_NOT_FOUND);
    }
}

TEST(BoardRegisterAccess, NearTheLeavesOnlyAQuickerMateSearchWithAnExtensionAsks)
{
    TFixture f(11);
    f.root.m_nPliesLeft = 1;
    f.problem.m_tempRegister.Insert<true>(1, f.root.m_arBoard, true);
    EXPECT_EQ((f.root.IsMateByTempReg<true, 0, false, false>(0xFFFF)), TR_NOT_FOUND);
    // Both fields are needed: the nesting says that a quicker-mate search is running, and the
    // value below is the extension it allows.
    f.info.m_nQuickerMateNesting = 1;
    f.info.m_shQuickerMateFound = 1;
    EXPECT_EQ((f.root.IsMateByTempReg<true, 0, false, false>(0xFFFF)), TR_MATE);
}

// The stored mate needs 7 plies and the node asks for 5. An extension of 1 has to bridge those two
// plies, and it counts only inside a quicker-mate search. The look-up in the main table alone
// ignores the extension, and the variant that returns a depth gives -2 when nothing lies within
// the asked one.
TEST(BoardRegisterAccess, AnswersOfTheThreeLookUps)
{
    TFixture f(15);
    f.root.m_nPliesLeft = 5;
    TAggregatedTemporaryChessboardRegister& reg = f.problem.m_tempRegister;
    reg.Insert<true>(7, f.root.m_arBoard, true);  // a mate in 7 plies
    struct {
        const char* name;
        uint8_t nesting;
        uint16_t extension;
        int aggregate, mainOnly, depth;
    } const cases[] = {
        {"outside a quicker-mate search", 0, 0, TR_NOT_FOUND, TR_NOT_FOUND, -2},
        {"extension 1 reaches 7", 1, 1, TR_MATE_EXTENDED, TR_NOT_FOUND, -2},
        {"extension 0", 1, 0, TR_NOT_FOUND, TR_NOT_FOUND, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.info.m_nQuickerMateNesting = c.nesting;
        f.info.m_shQuickerMateFound = c.extension;
        EXPECT_EQ((f.root.IsMateByTempReg<true, 0, false, false>(5)), c.aggregate);
        EXPECT_EQ((f.root.IsMateByTempReg<false, 0, true, false>(5)), c.mainOnly);
        EXPECT_EQ((f.root.IsMateByTempReg<false, 0, true, true>(5)), c.depth);
    }
    // Asked for 9 plies, the look-up returns the stored depth of 7, not the depth asked for.
    EXPECT_EQ((f.root.IsMateByTempReg<false, 0, true, true>(9)), 7);
    f.root.m_nPliesLeft = 9;
    // Takes no depth, so the node's own 9 plies are set first. The result is in plies: 7, where
    // the mate takes 4 moves.
    EXPECT_EQ(f.root.GetMateMovesByTempReg<0>(), 7);
}

TEST(BoardRegisterAccess, DoubtfulAnswersDoNotCountInAPassWithoutHeuristics)
{
    TFixture f(15);
    f.root.m_nPliesLeft = 9;
    // These two values must equal those given to InsertDoubtful below, since they select the
    // sub-register in which the node looks.
    f.root.m_nSpecialHeuristics = 16;
    f.root.m_nHeuristicsParams = 3;
    f.problem.m_tempRegister.InsertDoubtful<false, 0>(9, f.root.m_arBoard, 16, 3, true);
    EXPECT_EQ((f.root.IsMateByTempReg<true, 0, false, false>(0xFFFF)), TR_DOUBTFUL);
    // Only the node's mode changes. The entry is still in the register, but this pass must not
    // take it as an answer.
    f.root.m_byMode = 2;
    EXPECT_EQ((f.root.IsMateByTempReg<true, 0, false, false>(0xFFFF)), TR_NOT_FOUND);
}

// The register's key holds the placement alone, so two positions that differ only in castling
// rights would share an entry. A rook that went h1-h3-h1 stands as in the root but has lost its
// right, which makes the node not comparable. Once a rook that had moved earlier leaves a1, no
// right is in question there and the node is comparable again.
TEST(BoardRegisterAccess, ComparableWhenThePlacementTellsTheCastlingRights)
{
    struct TCase {
        const char* name;
        std::initializer_list<std::pair<unsigned char, unsigned char>> pieces;
        unsigned char movedBefore;     // a square in the problem's moved-pieces record, or 255
        std::vector<TMove> line;       // moves from the root down to the node
        std::vector<std::pair<unsigned char, unsigned char>> nodeChanges;  // squares changed in the node
        bool comparable;
    };
    const TCase cases[] = {
        {"king and rook at home all along", {{H1, WR}}, 255, {{12, 20, 0, 0}}, {}, true},
        {"rook went h1-h3-h1", {{H1, WR}}, 255, {{H1, H3, 0, 0}, {A8, 57, 0, 0}, {H3, H1, 0, 0}}, {}, false},
        {"rook a1 moved before the problem", {{A1, WR}}, A1, {{12, 20, 0, 0}}, {}, false},
        {"that rook left a1", {{A1, WR}}, A1, {{A1, 8, 0, 0}}, {{A1, 0}, {8, WR}}, true},
        {"a black rook arrived on h8", {{E8, BK}, {A8, 0}, {56 + 5, BR}}, 255, {{61, H8, 0, 0}},
         {{61, 0}, {H8, BR}}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFixture f(15, c.pieces);
        if (c.movedBefore != 255) {
            f.problem.m_nMovedPieces = 1;
            f.problem.m_arMovedPieces[0] = c.movedBefore;
        }
        EXPECT_TRUE(f.root.IsComparable()) << "the root is always comparable";
        std::vector<TChessboard> line;
        // Each node keeps a pointer to its parent inside this vector. Without the reservation a
        // later push_back could move the nodes and leave those pointers dangling.
        line.reserve(c.line.size());
        const TChessboard* parent = &f.root;
        uint16_t plies = 15;
        for (const TMove& move : c.line) {
            // The depth falls by one with each move, 14, 13, 12 for the longest line, so the side
            // to move alternates as in a game.
            line.push_back(f.Child(*parent, move, --plies));
            parent = &line.back();
        }
        TChessboard& node = line.back();
        // Only the last node gets the new placement. Its ancestors keep the root's, so what
        // happened on the way is told by the recorded moves.
        for (auto [square, piece] : c.nodeChanges) node.m_arBoard[square] = piece;
        EXPECT_EQ(node.IsComparable(), c.comparable);
        node.m_nPliesLeft = 9;
        EXPECT_EQ((node.InsertMate<0, false>(9)), c.comparable);
    }
}

// The marker 0x84 goes on the first empty square of the files named by the flag, in the key only.
// Bits 01 try b1 = 1, which is taken, and then d1 = 3; bits 10 try a1 = 0, also taken, and then c1
// = 2. With it, such a position and the same placement in ordinary play get different keys.
TEST(BoardRegisterAccess, OneColourPlayMarksTheKey)
{
    struct {
        const char* name;
        unsigned char flags;
        int markerSquare;  // -1: no marker
    } const cases[] = {{"bits 01: files b, d, f, h", 1, D1}, {"bits 10: files a, c, e, g", 2, C1},
                       {"bits 00", 0, -1}, {"bits 11", 3, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFixture f(15, {{A1, WR}, {B1, WN}});  // a1 and b1 taken: the marker moves on
        f.root.m_nPliesLeft = 9;
        f.root.m_byFlags = c.flags;
        ASSERT_TRUE((f.root.InsertMate<0, false>(9)));
        EXPECT_EQ(f.root.m_arBoard[D1], 0) << "the node itself is left as it was";
        EXPECT_EQ(f.root.m_arBoard[C1], 0);
        TKey key{};
        std::memcpy(key.m_arBoard, f.root.m_arBoard, 64);
        if (c.markerSquare >= 0) key.m_arBoard[c.markerSquare] = 0x84;
        uint16_t depth = 0;
        EXPECT_EQ(f.problem.m_tempRegister.IsMateExact(9, key.m_arBoard, nullptr, depth), TR_MATE_EXTENDED);
        EXPECT_EQ((f.root.IsMateByTempReg<true, 0, false, false>(9)), TR_MATE) << "found with the same marker";
    }
    TFixture full(15);
    // The odd squares are just the files b, d, f and h, so this leaves the marker no place.
    // Without one the key would equal that of ordinary play, and the node neither stores nor asks.
    for (int square = 1; square < 64; square += 2) full.root.m_arBoard[square] = WP;
    full.root.m_arBoard[E1] = WK;
    full.root.m_nPliesLeft = 9;
    full.root.m_byFlags = 1;
    EXPECT_FALSE((full.root.InsertMate<0, false>(9))) << "no empty square for the marker";
    EXPECT_EQ((full.root.IsMateByTempReg<true, 0, false, false>(9)), TR_NOT_FOUND);
}

TEST(BoardRegisterAccess, ElementCountOfTheProblemsRegister)
{
    TFixture f(15);
    EXPECT_EQ(f.root.FormatTempRegElemsCount(), "");
    for (uint64_t seed = 0; seed < 950; ++seed) {
        TKey key = MakeKey(seed);
        f.problem.m_tempRegister.Insert<true>(9, &key, true);
    }
    // 950 is rounded up to a full thousand; cutting off the digits would give 0.9k. An empty
    // register gives an empty text instead of a zero.
    EXPECT_EQ(f.root.FormatTempRegElemsCount(), "1.0k");
}

}  // namespace

namespace {

TEST(BoardRegisterAccess, AnEnPassantChanceMakesANodeNotComparable)
{
    constexpr unsigned char D7 = 51, D5 = 35, E5_ = 36;
    TFixture f(15, {{D7, BP}, {E5_, WP}});
    // The fixture fills only the board array, so the kings' squares and the absence of checks are
    // set here, before the copies for the child nodes are made.
    f.root.m_posWhiteKing = TPos::FromSquare(E1);
    f.root.m_posBlackKing = TPos::FromSquare(A8);
    f.root.m_chWhiteKingChecker = f.root.m_chBlackKingChecker = NO_SQUARE;
    f.root.m_nPliesLeft = 14;  // Black to move at the root of this line
    EXPECT_TRUE(f.root.IsComparable());
    // An odd number of plies left means White is to move, with a pawn on e5 beside the one that
    // has just passed d6.
    TChessboard node = f.Child(f.root, TMove{D7, D5, 0, 0}, 13);
    node.m_arBoard[D7] = 0;
    node.m_arBoard[D5] = BP;
    EXPECT_FALSE(node.IsComparable()) << "exd6 e.p. is possible";
    EXPECT_FALSE((node.InsertMate<0, false>(13)));
    EXPECT_EQ(f.Stored(), 0u);
    TChessboard quiet = f.Child(f.root, TMove{D7, 43, 0, 0}, 13);  // d7-d6: no chance
    quiet.m_arBoard[D7] = 0;
    quiet.m_arBoard[43] = BP;
    EXPECT_TRUE(quiet.IsComparable());
}

}  // namespace
