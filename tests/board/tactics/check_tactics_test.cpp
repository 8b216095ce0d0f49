// Tactics of checks: whether either side can check (any check or a safe one, for the side and
// for one piece), White's safe checks in all their forms, pawn checks and lines a piece can
// leave. Worked positions, and the perft trees as the oracle: "can check" must agree with the
// legal moves whose child has the opponent in check. Every query must leave its node byte for
// byte as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/support/fen_node.h"
#include "board/support/line_of_play.h"
#include "board/support/unchanged_node.h"
#include "board/support/perft_tree.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"
#include "chess/search/threads/thread_info.h"

namespace {

// Lends an array of moves to the node's stack as its prepared move list for a scope.
class TPreparedList {
public:
    TPreparedList(const TChessboard& node, TMove* moves, int count) : m_stack(*node.m_pStack)
    {
        m_stack.m_pPreparedMoves = moves;
        m_stack.m_nPreparedMoves = (unsigned char)count;
    }
    ~TPreparedList()
    {
        m_stack.m_pPreparedMoves = nullptr;
        m_stack.m_nPreparedMoves = 0;
    }

private:
    TChessboard::TChessboardStack& m_stack;
};

bool SameMove(const TMove& a, const TMove& b)
{
    return a.from == b.from && a.to == b.to && (a.promotion & PT_MASK) == (b.promotion & PT_MASK);
}


// Whether some legal move of the side to move leaves the opponent's king in check.
bool SomeLegalMoveChecks(TChessboard& node, const TMove* moves, int n)
{
    for (int i = 0; i < n; ++i) {
        TChessboard* child = MakeChild(node, moves[i]);
        if (!child) continue;
        const unsigned char state =
            node.IsWhiteToMove() ? child->m_chBlackKingChecker : child->m_chWhiteKingChecker;
        if (state != NO_SQUARE) return true;
    }
    return false;
}

TEST(BlackChecks, KnightCheckOnADefendedSquare)
{
    struct TCase {
        const char* fen;
        bool any, safe;
    };
    const TCase cases[] = {
        // Nb2-d3+ is covered by the pawn e2.
        {"7k/8/8/8/8/8/1n2P3/4K3 b - - 0 1", true, false},
        {"7k/8/8/8/8/8/1n6/4K3 b - - 0 1", true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TLineOfPlay line(c.fen);
        const TChessboard& node = line.Root();
        const char b2 = (char)Square("b2");
        EXPECT_EQ(Unchanged(node, [&](const TChessboard& n) { return n.CanBlackPieceCheck<false, false>(b2); }),
                  c.any);
        EXPECT_EQ(Unchanged(node, [&](const TChessboard& n) { return n.CanBlackPieceCheck<false, true>(b2); }),
                  c.safe);
        EXPECT_EQ(Unchanged(node, [&](const TChessboard& n) { return n.CanBlackPieceCheck<true, false>(b2); }),
                  c.any);
        EXPECT_TRUE(Unchanged(node, [](const TChessboard& n) { return n.CanBlackCheck(); }));
    }
    // Once the pawn has gone on to e3 the knight checks safely from d3.
    TLineOfPlay line(cases[0].fen);
    const TMove e2e3{Square("e2"), Square("e3"), 0, 0};
    EXPECT_TRUE(Unchanged(line.Root(), [&](const TChessboard& n) {
        return n.CanBlackPieceCheckIfMove<false, true>((char)Square("b2"), e2e3);
    }));
}

TEST(BlackChecks, WorkedPositions)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        bool any, safe;
    };
    const TCase cases[] = {
        {"a pawn push checks; the king takes the pawn", "7k/8/8/8/8/3p4/8/4K3 b - - 0 1", "d3",
         true, false},
        {"the same push defended by a knight", "7k/8/8/8/4n3/3p4/8/4K3 b - - 0 1", "d3", true,
         true},
        {"a bishop takes the one white piece between it and the king",
         "7k/8/8/b7/8/2N5/8/4K3 b - - 0 1", "a5", true, true},
        {"two pieces between: no check that way", "7k/8/8/b7/1P6/2N5/8/4K3 b - - 0 1", "a5",
         false, false},
        {"promotion on the king's rank", "7k/8/8/8/8/8/1p6/6K1 b - - 0 1", "b2", true, true},
        {"knight promotion two files away", "7k/8/8/8/8/8/1p1K4/8 b - - 0 1", "b2", true, true},
        {"a knight leaves the line of a bishop: a discovered check",
         "7k/8/8/8/1b6/2n5/8/4K3 b - - 0 1", "c3", true, true},
        {"the same, a white bishop takes the bishop and no knight move blocks it",
         "7k/8/8/B7/1b6/2n5/8/4K3 b - - 0 1", "c3", true, false},
        {"a rook reaches a crossing square the king cannot take", "7k/8/8/8/8/8/r7/4K3 b - - 0 1",
         "a2", true, true},
        {"a pinned knight has no check", "8/8/8/8/4k3/8/4n3/4R2K b - - 0 1", "e2", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        const TChessboard& node = line.Root();
        const char s = (char)Square(c.square);
        EXPECT_EQ(Unchanged(node, [&](const TChessboard& n) { return n.CanBlackPieceCheck<false, false>(s); }),
                  c.any);
        EXPECT_EQ(Unchanged(node, [&](const TChessboard& n) { return n.CanBlackPieceCheck<false, true>(s); }),
                  c.safe);
    }
}

// A black pawn held by the no-advance mark checks by its captures, directly or by leaving the
// line of a black line piece, and never by a push, a double step or a promotion push.
TEST(BlackChecks, AHeldPawnChecksByItsCapturesAlone)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* pawn;
        bool plain, held;
    } const cases[] = {
        {"the push checks", "7k/8/8/8/8/3p4/8/4K3 b - - 0 1", "d3", true, false},
        {"the capture checks", "7k/8/8/8/8/4p3/3N4/4K3 b - - 0 1", "e3", true, true},
        {"the double step checks", "7k/3p4/8/8/4K3/8/8/8 b - - 0 1", "d7", true, false},
        {"the promotion push checks", "7k/8/8/8/8/8/1p6/6K1 b - - 0 1", "b2", true, false},
        {"the promotion capture checks", "7k/8/8/8/8/8/1p6/R5K1 b - - 0 1", "b2", true, true},
        {"leaving the bishop's diagonal by the push", "7k/b7/8/2p5/8/8/5K2/8 b - - 0 1", "c5",
         true, false},
        {"leaving it by the capture", "7k/b7/8/2p5/1N6/8/5K2/8 b - - 0 1", "c5", true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool holds : {false, true}) {
            SCOPED_TRACE(holds ? "held pawn" : "plain pawn");
            TLineOfPlay line(c.fen);
            if (holds) line.Root() = HoldBlackPawn(line.Root(), c.pawn);
            const bool expected = holds ? c.held : c.plain;
            const char s = (char)Square(c.pawn);
            EXPECT_EQ(Unchanged(line.Root(), [&](const TChessboard& n) { return n.CanBlackPieceCheck<false, false>(s); }),
                      expected);
            EXPECT_EQ(Unchanged(line.Root(), [](const TChessboard& n) { return n.CanBlackCheck(); }),
                      expected);
        }
    }
}

TEST(BlackChecks, EnPassantChecks)
{
    // After e2-e4 beside the black pawn d4, dxe3 checks the white king on f2 from e3.
    TLineOfPlay direct("7k/8/8/8/3p4/8/4PK2/8 w - - 0 1");
    ASSERT_TRUE(direct.Play("e2-e4"));
    EXPECT_TRUE(Unchanged(direct.Node(), [](const TChessboard& n) { return n.CanBlackCheck(); }));
    EXPECT_FALSE(Unchanged(direct.Node(), [](const TChessboard& n) {
        return n.CanBlackPieceCheck<false, false>((char)Square("d4"));
    }));
    // A pawn three files away gives nothing.
    TLineOfPlay far("7k/8/8/8/1p6/8/4PK2/8 w - - 0 1");
    ASSERT_TRUE(far.Play("e2-e4"));
    EXPECT_FALSE(Unchanged(far.Node(), [](const TChessboard& n) { return n.CanBlackCheck(); }));
    // En passant that opens the fourth rank to a black rook.
    TLineOfPlay opens("7k/8/8/8/r2p3K/8/4P3/8 w - - 0 1");
    ASSERT_TRUE(opens.Play("e2-e4"));
    EXPECT_TRUE(Unchanged(opens.Node(), [](const TChessboard& n) {
        return n.CanBlackPieceCheck<false, true>((char)Square("d4"));
    }));
}

TEST(BlackChecks, InCheck)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool expected;
    };
    const TCase cases[] = {
        // Kxc2 would open the bishop a1 onto h8, but the knight e1 covers c2: Black is mated.
        {"the king may not take a defended checker to uncover a check",
         "R6K/8/8/8/8/8/1kRN4/b3N3 b - - 0 1", false},
        {"the same checker undefended", "R6K/8/8/8/8/8/1kRN4/b7 b - - 0 1", true},
        {"a knight takes the checker and checks from there", "4k3/8/3n4/8/4R3/6K1/8/8 b - - 0 1",
         true},
        {"the knight takes the checker but checks nothing", "4k3/8/3n4/8/4R3/8/8/5K2 b - - 0 1",
         false},
        {"interposing a knight that checks", "4k3/8/8/2n5/8/8/5K2/4R3 b - - 0 1", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        EXPECT_EQ(Unchanged(line.Root(), [](const TChessboard& n) { return n.CanBlackCheck(); }),
                  c.expected);
    }
}

TEST(WhiteSafeChecks, BothWaysOfJudgingAgree)
{
    struct TCase {
        const char* name;
        const char* fen;
        unsigned char expected;
    };
    const TCase cases[] = {
        {"a rook check on the eighth rank", "7k/6pp/8/8/8/2K5/8/R7 w - - 0 1", 1},
        {"the same square guarded by a bishop", "7k/6pp/8/8/8/2K2b2/8/R7 w - - 0 1", 0},
        {"Black to move: White is asked after Black's null move",
         "7k/6pp/8/8/8/2K5/8/R7 b - - 0 1", 1},
        {"Black to move and in check: no pass, no answer", "R6k/6pp/8/8/8/2K5/8/8 b - - 0 1", 0},
        {"discovered checks whose rook the queen takes", "k7/8/1P6/8/N7/8/7K/Rq6 w - - 0 1", 0},
        {"in double check only the king may take: Nb6 is safe", "k7/8/8/8/N7/8/7K/Rq6 w - - 0 1",
         1},
        {"a double check is safe when the knight is", "k6b/8/8/8/N7/8/8/R6K w - - 0 1", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        const TChessboard& node = line.Root();
        const unsigned char onChild = Unchanged(node, [](const TChessboard& n) {
            return n.CanWhiteSafelyCheck<false, true, false, (char)1, false, false, false>(255, nullptr);
        });
        const unsigned char onNode = Unchanged(node, [](const TChessboard& n) {
            return n.CanWhiteSafelyCheck<true, true, false, (char)1, false, false, false>(255, nullptr);
        });
        EXPECT_EQ(onChild, c.expected);
        EXPECT_EQ(onNode, c.expected);
    }
}

TEST(WhiteSafeChecks, OneKingStepCountsOnlyWhenItUncoversACheck)
{
    // Every step of the king off the e-file uncovers the rook e1 against e8; Ke2-e3 does not.
    TLineOfPlay line("4k3/8/8/8/8/8/4K3/4R3 w - - 0 1");
    TMove list[64];
    const int n = Unchanged(line.Root(), [&](const TChessboard& b) {
        return b.CanWhiteSafelyCheck<false, false, false, (char)-1, false, false, false>(
            Square("e2"), list);
    });
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(list[i].from, Square("e2"));
        EXPECT_NE(list[i].to & 7, 4) << "a step along the file uncovers nothing";
    }
}

TEST(WhiteChecks, CastlingAndQueens)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool expected;
    };
    const TCase cases[] = {
        {"short castling checks along the f-file", "5k2/7p/8/8/8/8/8/4K2R w K - 0 1", true},
        {"a piece on the f-file stops it", "5k2/7p/8/5p2/8/8/8/4K2R w K - 0 1", false},
        {"long castling checks along the d-file", "3k4/p7/8/8/8/8/8/R3K3 w Q - 0 1", true},
        {"a pawn double step checks", "8/8/8/3k4/8/8/2P5/K7 w - - 0 1", true},
        {"a pawn pinned along its rank does not take with check",
         "8/8/8/4k3/3n4/K1P4r/8/8 w - - 0 1", false},
        {"a pawn pinned on the diagonal of its capture takes the pinner with check",
         "8/8/8/4k3/3b4/2P5/8/K7 w - - 0 1", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        EXPECT_EQ(Unchanged(line.Root(), [](const TChessboard& n) { return n.CanWhiteCheck(); }),
                  c.expected);
    }
}

TEST(WhiteChecks, PawnChecksListed)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* expected;
    };
    const TCase cases[] = {
        {"captures on both squares, left square first, king's file first",
         "8/8/8/4k3/3n1n2/2P1P1P1/8/K7 w - - 0 1", "e3:d4 c3:d4 e3:f4 g3:f4"},
        {"the double step against a king on the fifth rank", "8/8/8/3k4/8/8/2P5/K7 w - - 0 1",
         "c2-c4"},
        {"in check by a rook along the first rank, only a pawn that blocks or takes",
         "8/8/8/3k4/8/8/2P5/K3r3 w - - 0 1", ""},
        {"in check by a bishop, the push that blocks it and checks",
         "8/8/b7/3k4/8/8/2P1K3/8 w - - 0 1", "c2-c4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        TMove list[16];
        const int n = Unchanged(line.Root(), [&](const TChessboard& b) { return b.CanWhitePawnCheck<true>(list); });
        EXPECT_EQ(MovesText(line.Root(), list, n), c.expected);
        EXPECT_EQ(Unchanged(line.Root(), [](const TChessboard& b) { return b.CanWhitePawnCheck<false>(nullptr); }),
                  n > 0 ? 1 : 0);
    }
}

TEST(WhiteChecks, LeavingALine)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* square;
        int dx, dy;
        bool expected;
    };
    const TCase cases[] = {
        {"a rook whose only neighbour off the line holds a black piece",
         "7k/8/8/8/8/8/Pn6/RR5K w - - 0 1", "b1", 1, 0, true},
        {"a rook walled in by its own pieces", "7k/8/8/8/8/8/PP6/RR5K w - - 0 1", "b1", 1, 0,
         false},
        {"a pawn on a file line: its push stays on the line", "7k/8/8/8/8/4P3/8/4K3 w - - 0 1",
         "e3", 0, 1, false},
        {"the king steps off to a square Black does not attack", "7k/8/8/8/8/8/8/r3K3 w - - 0 1",
         "e1", 1, 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        const unsigned char s = Square(c.square);
        EXPECT_EQ(Unchanged(line.Root(), [&](const TChessboard& b) {
                      return b.CanWhitePieceLeaveLineOrDiag((char)(s & 7), (char)(s >> 3),
                                                            (char)c.dx, (char)c.dy);
                  }),
                  c.expected);
    }
}

// Over the perft trees: whether a side can check agrees with its legal moves, the safe-check
// forms agree with one another, and the node is never changed.
TEST(CheckOracles, CanCheckAgreesWithTheLegalMovesOverThePerftTrees)
{
    int checks = 0, nodes = 0;
    WalkPerftPositions([&](TChessboard& node, const TMove* moves, int n) {
        ++nodes;
        const bool expected = SomeLegalMoveChecks(node, moves, n);
        checks += expected;
        const std::string fen = node.GetFENCode(false);
        if (node.IsWhiteToMove()) {
            ASSERT_EQ(Unchanged(node, [](const TChessboard& b) { return b.CanWhiteCheck(); }), expected)
                << fen;
            TMove list[256];
            const int count = Unchanged(node, [](const TChessboard& b) {
                return b.CanWhiteSafelyCheck<false, true, false, (char)0, false, false, false>(255, nullptr);
            });
            const int listed = Unchanged(node, [&](const TChessboard& b) {
                return b.CanWhiteSafelyCheck<false, true, false, (char)-1, false, false, false>(255, list);
            });
            const int first = Unchanged(node, [](const TChessboard& b) {
                return b.CanWhiteSafelyCheck<false, true, false, (char)1, false, false, false>(255, nullptr);
            });
            const int onNode = Unchanged(node, [](const TChessboard& b) {
                return b.CanWhiteSafelyCheck<true, true, false, (char)0, false, false, false>(255, nullptr);
            });
            ASSERT_EQ(count, listed) << fen;
            ASSERT_EQ(first, count > 0) << fen;
            ASSERT_EQ(onNode, count) << fen;
            ASSERT_LE(count, expected ? n : 0) << fen;
            // Per piece, the counts add up to the side's count.
            int perPiece = 0;
            for (int s = 0; s < 64; ++s)
                if (node.m_arBoard[s] & WHITE)
                    perPiece += node.CanWhiteSafelyCheck<false, false, false, (char)0, false, false, false>(
                        (unsigned char)s, nullptr);
            ASSERT_EQ(perPiece, count) << fen;
        } else {
            ASSERT_EQ(Unchanged(node, [](const TChessboard& b) { return b.CanBlackCheck(); }), expected)
                << fen;
            // A safe check of one black piece is a check of that piece.
            for (int s = 0; s < 64; ++s) {
                if (!(node.m_arBoard[s] & BLACK) || node.m_chBlackKingChecker != NO_SQUARE) continue;
                const bool safe = Unchanged(node, [s](const TChessboard& b) {
                    return b.CanBlackPieceCheck<false, true>((char)s);
                });
                const bool any = Unchanged(node, [s](const TChessboard& b) {
                    return b.CanBlackPieceCheck<false, false>((char)s);
                });
                ASSERT_TRUE(any || !safe) << fen << " square " << s;
                if (any) {
                    ASSERT_TRUE(expected) << fen << " square " << s;
                }
            }
        }
    });
    EXPECT_GT(checks, 0);
    EXPECT_LT(checks, nodes);
}

TEST(WhiteSafeChecks, FromThePreparedList)
{
    // The prepared list holds every legal move; only the checks among them are judged.
    struct TCase {
        const char* name;
        const char* fen;
        const char* expected;
    };
    const TCase cases[] = {
        // The king on a4 shields the rook's file: its steps to the b-file uncover a check.
        {"king steps that uncover the rook", "k7/8/8/8/K7/8/8/R7 w - - 0 1", "Ka4-b3 Ka4-b5 Ka4-b4"},
        // Only the new knight checks the king on f6.
        {"an underpromotion", "8/4P3/5k2/8/8/8/8/K7 w - - 0 1", "e7-e8N"},
        {"no check at all", "k7/8/8/8/8/8/8/K6N w - - 0 1", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        const TChessboard& node = line.Root();
        TMove moves[256];
        const int n = LegalMoves(node, moves);
        TPreparedList prepared(node, moves, n);
        TMove list[256];
        const int listed = Unchanged(node, [&](const TChessboard& b) {
            return b.CanWhiteSafelyCheck<false, true, true, (char)-1, false, false, false>(255, list);
        });
        EXPECT_EQ(MovesText(node, list, listed), c.expected);
        EXPECT_EQ((node.CanWhiteSafelyCheck<false, true, true, (char)1, false, false, false>(255, nullptr)),
                  listed > 0);
    }
    // An empty prepared list has no candidates.
    TLineOfPlay line("k7/8/8/8/K7/8/8/R7 w - - 0 1");
    TMove none[1];
    TPreparedList empty(line.Root(), none, 0);
    EXPECT_EQ((line.Root().CanWhiteSafelyCheck<false, true, true, (char)1, false, false, false>(255, nullptr)), 0);
}

// Over the perft trees, with the legal moves as the prepared list: the safe checks found there
// are the generated ones, in the legal moves' order; passed the list itself as the output,
// they are compacted to its front.
TEST(CheckOracles, PreparedListAgreesWithTheGeneratedChecksOverThePerftTrees)
{
    int safeChecks = 0;
    WalkPerftPositions([&](TChessboard& node, const TMove* moves, int n) {
        if (!node.IsWhiteToMove()) return;
        const std::string fen = node.GetFENCode(false);
        TMove generated[256];
        const int g = node.CanWhiteSafelyCheck<false, true, false, (char)-1, false, false, false>(
            255, generated);
        TMove prepared[256], list[256];
        std::memcpy(prepared, moves, n * sizeof(TMove));
        TPreparedList lent(node, prepared, n);
        const int p = Unchanged(node, [&](const TChessboard& b) {
            return b.CanWhiteSafelyCheck<false, true, true, (char)-1, false, false, false>(255, list);
        });
        ASSERT_EQ((node.CanWhiteSafelyCheck<false, true, true, (char)1, false, false, false>(255, nullptr)),
                  p > 0)
            << fen;
        // Every generated safe check is found, in the legal moves' order.
        int last = -1;
        for (int i = 0; i < p; ++i) {
            int at = last + 1;
            while (at < n && !SameMove(moves[at], list[i])) ++at;
            ASSERT_LT(at, n) << fen << " " << MovesText(node, list + i, 1);
            last = at;
        }
        for (int j = 0; j < g; ++j) {
            bool found = false;
            for (int i = 0; i < p; ++i) found = found || SameMove(list[i], generated[j]);
            ASSERT_TRUE(found) << fen << " " << MovesText(node, generated + j, 1);
        }
        ASSERT_EQ(p, g) << fen;
        safeChecks += p;
        // Compacted in place.
        const int c = node.CanWhiteSafelyCheck<false, true, true, (char)-1, false, false, false>(255, prepared);
        ASSERT_EQ(c, p) << fen;
        for (int i = 0; i < c; ++i) ASSERT_TRUE(SameMove(prepared[i], list[i])) << fen;
    });
    EXPECT_GT(safeChecks, 0);
}

}  // namespace
