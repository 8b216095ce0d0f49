#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/support/brute_force_attacks.h"
#include "board/support/perft_tree.h"
#include "board/support/placement_board.h"
#include "chess/board/core/chessboard.h"

namespace {

struct TKingCase {
    const char* name;
    const char* placement;
    unsigned char whiteState;
    unsigned char blackState;
};

// Check states of both kings as computed by the attacker counts of their squares.
TEST(CheckState, KingSquaresInCheckStateForm)
{
    const TKingCase cases[] = {
        {"start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 255, 255},
        {"scholar's mate", "r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR", 255, 53},
        {"bishop and rook double check", "4k3/8/8/1B6/8/8/8/4RK2", 255, 64},
        {"white king checked by a pawn", "4k3/8/8/8/8/5p2/4K3/8", 21, 255},
        {"white king checked by a knight", "4k3/8/8/8/8/3n4/8/4K3", 19, 255},
        {"blocked rook gives no check", "4k3/8/4p3/8/8/8/8/4RK2", 255, 255},
        {"queen on the diagonal and knight", "7k/8/6N1/8/8/8/8/Q6K", 255, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        EXPECT_EQ(
            b.IsSquareAttackedByBlack2(b.m_posWhiteKing.x, b.m_posWhiteKing.y, nullptr, nullptr),
            c.whiteState);
        EXPECT_EQ(
            b.IsSquareAttackedByWhite2(b.m_posBlackKing.x, b.m_posBlackKing.y, nullptr, nullptr),
            c.blackState);
    }
}

// A black pawn held by the no-advance mark still captures, so it checks the white king as a
// pawn does: the attacker count, its list and the checker square all name it.
TEST(CheckState, AHeldBlackPawnChecksAsAPawn)
{
    const TChessboard b = HoldBlackPawn(PlacementBoard("4k3/8/8/8/8/5p2/4K3/8"), "f3");
    TPos list[16];
    uint64_t count = 0;
    EXPECT_EQ(b.IsSquareAttackedByBlack2(b.m_posWhiteKing.x, b.m_posWhiteKing.y, list, &count),
              SquareOf("f3"));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(list[0].ToSquare(), SquareOf("f3"));
    EXPECT_EQ(b.FindBlackCheckerPos(), SquareOf("f3"));
}

TEST(CheckState, AttackerListLeavesTheKingOutAndKeepsRayOrder)
{
    // e3 is attacked by the white king on e2 and the pawn on d2.
    TChessboard b = PlacementBoard("4k3/8/8/8/8/8/3PK3/8");
    TPos list[16];
    uint64_t count = 0;
    EXPECT_EQ(b.IsSquareAttackedByWhite2(4, 2, list, &count), 64);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(list[0], (TPos{3, 1}));

    // Without a list the count is not touched.
    uint64_t untouched = 7;
    EXPECT_EQ(b.IsSquareAttackedByWhite2(4, 2, nullptr, &untouched), 64);
    EXPECT_EQ(untouched, 7u);

    // The file is walked downwards first: the rook below comes before the queen above; an
    // appended list continues at the count it is given.
    b = PlacementBoard("3q4/8/8/8/8/8/8/k2r3K");
    count = 1;
    EXPECT_EQ(b.IsSquareAttackedByBlack2(3, 4, list, &count), 64);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(list[1], (TPos{3, 0}));
    EXPECT_EQ(list[2], (TPos{3, 7}));

    // A single attacker gives its square; a piece behind another on the ray is not seen.
    b = PlacementBoard("3q4/3r4/8/8/8/8/8/k6K");
    count = 0;
    EXPECT_EQ(b.IsSquareAttackedByBlack2(3, 2, list, &count), SquareOf("d7"));
    EXPECT_EQ(count, 1u);
}

struct TMoveCase {
    const char* name;
    const char* placementAfter;  // the board after the move
    const char* from;
    const char* to;
    bool enPassant;
    unsigned char expected;
};

// The check state after a move, computed from the last move alone.
TEST(CheckState, AfterAMoveFromTheLastMove)
{
    const TMoveCase white[] = {
        {"quiet move", "4k3/8/8/8/8/8/3N4/4K3", "b1", "d2", false, 255},
        {"bishop retreats along the checking diagonal", "7k/8/8/8/8/2B5/8/K7", "e5", "c3", false,
         SquareOf("c3")},
        {"knight leaves the diagonal and checks", "7k/5N2/8/8/8/8/1B6/K7", "e5", "f7", false, 64},
        {"knight jumps towards the king without checking", "7k/8/4N3/8/8/8/1B6/K7", "d4", "e6",
         false, SquareOf("b2")},
        {"rook discovered along the file", "7k/8/8/8/5N2/8/8/K6R", "h4", "f4", false,
         SquareOf("h1")},
        {"king-side castling checks with the rook", "5k2/8/8/8/8/8/8/5RK1", "e1", "g1", false,
         SquareOf("f1")},
        {"queen-side castling checks with the rook", "3k4/8/8/8/8/8/8/2KR4", "e1", "c1", false,
         SquareOf("d1")},
        {"en passant opens the rank", "8/8/3P4/k6R/8/8/8/7K", "e5", "d6", true, SquareOf("h5")},
        {"en passant opens a diagonal and a file", "8/8/3Pk3/8/8/1B6/8/4R2K", "e5", "d6", true, 64},
        {"promotion to a knight that checks", "4N3/6k1/8/8/8/8/8/K7", "e7", "e8", false,
         SquareOf("e8")},
        {"pawn push checks", "8/8/3k4/4P3/8/8/8/K7", "e4", "e5", false, SquareOf("e5")},
    };
    for (const auto& c : white) {
        SCOPED_TRACE(c.name);
        TChessboard b = PlacementBoard(c.placementAfter, false);
        b.m_chBlackKingChecker = 0;  // must be overwritten
        b.m_lastMove = TMove{SquareOf(c.from), SquareOf(c.to), 0, (signed char)c.enPassant};
        b.DoesThisWhiteMoveCheck();
        EXPECT_EQ(b.m_chBlackKingChecker, c.expected);
    }

    const TMoveCase black[] = {
        {"pawn push checks", "4k3/8/8/8/8/4p3/3K4/8", "e4", "e3", false, SquareOf("e3")},
        {"bishop uncovers the rook", "4k3/8/8/4rb2/8/8/8/4K3", "e4", "f5", false, SquareOf("e5")},
        {"en passant opens the rank", "4k3/8/8/8/K6r/4p3/8/8", "d4", "e3", true, SquareOf("h4")},
        {"promotion to a queen that checks along the rank", "4k3/8/8/8/8/8/8/K2q4", "d2", "d1",
         false, SquareOf("d1")},
    };
    for (const auto& c : black) {
        SCOPED_TRACE(c.name);
        TChessboard b = PlacementBoard(c.placementAfter, true);
        b.m_chWhiteKingChecker = 0;
        b.m_lastMove = TMove{SquareOf(c.from), SquareOf(c.to), 0, (signed char)c.enPassant};
        b.DoesThisBlackMoveCheck();
        EXPECT_EQ(b.m_chWhiteKingChecker, c.expected);
    }
}

// Plays a plain move (no castling, no en passant) on a copy, keeping counts and king squares.
TChessboard PlayPlainMove(const TChessboard& b, int from, int to, unsigned char promotedType)
{
    TChessboard c = b;
    const unsigned char mover = c.m_arBoard[from];
    const unsigned char captured = c.m_arBoard[to];
    if (captured) --c.m_arPieceCount[TChessboard::PieceCountIndex(captured)];
    unsigned char placed = mover;
    if (promotedType) {
        placed = (unsigned char)((mover & (WHITE | BLACK)) | promotedType);
        --c.m_arPieceCount[TChessboard::PieceCountIndex(mover)];
        ++c.m_arPieceCount[TChessboard::PieceCountIndex(placed)];
    }
    c.m_arBoard[from] = 0;
    c.m_arBoard[to] = placed;
    if (mover == WK) c.m_posWhiteKing = TPos::FromSquare((unsigned char)to);
    if (mover == BK) c.m_posBlackKing = TPos::FromSquare((unsigned char)to);
    c.m_bWhiteFigureSquaresValid = 0;
    c.m_lastMove = TMove{(unsigned char)from, (unsigned char)to, promotedType, 0};
    return c;
}

// Every plain move of the side to move in a few rich positions: the incremental check state
// must equal the one counted from scratch.
TEST(CheckState, AfterEveryPlainMoveMatchesACountFromScratch)
{
    struct TPosition {
        const char* placement;
        unsigned char mover;
    };
    const TPosition positions[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", WHITE},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", BLACK},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8", WHITE},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8", BLACK},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R", WHITE},
        {"7k/8/8/4N3/7N/8/1B6/K6R", WHITE},
        {"k6r/1b6/8/7n/4n3/8/8/7K", BLACK},
        {"2r1k3/1PP5/8/4N3/8/8/1B6/K3R3", WHITE},
    };
    int movesTried = 0;
    for (const auto& pos : positions) {
        const TChessboard b = PlacementBoard(pos.placement, pos.mover == WHITE);
        const bool white = pos.mover == WHITE;
        for (int from = 0; from < 64; ++from) {
            const unsigned char p = b.m_arBoard[from];
            if (!(p & pos.mover)) continue;
            for (int to = 0; to < 64; ++to) {
                const unsigned char target = b.m_arBoard[to];
                if ((target & pos.mover) || (target & PT_MASK) == PT_KING) continue;
                bool possible;
                if ((p & PT_MASK) == PT_PAWN) {
                    const int forward = white ? 8 : -8;
                    possible = target ? BruteForcePieceAttacks(b, from, to) : to == from + forward;
                } else {
                    possible = BruteForcePieceAttacks(b, from, to);
                }
                if (!possible) continue;
                const bool promotes = (p & PT_MASK) == PT_PAWN && (to >> 3) == (white ? 7 : 0);
                for (unsigned char promo : {PT_QUEEN, PT_KNIGHT, PT_ROOK}) {
                    if (!promotes && promo != PT_QUEEN) continue;
                    TChessboard c = PlayPlainMove(b, from, to, promotes ? promo : 0);
                    SCOPED_TRACE(std::string(pos.placement) + " move " + std::to_string(from) +
                                 "-" + std::to_string(to) + " promo " + std::to_string(promo));
                    if (white) {
                        c.DoesThisWhiteMoveCheck();
                        EXPECT_EQ(c.m_chBlackKingChecker, BruteForceCheckState(c, BLACK));
                    } else {
                        c.DoesThisBlackMoveCheck();
                        EXPECT_EQ(c.m_chWhiteKingChecker, BruteForceCheckState(c, WHITE));
                    }
                    ++movesTried;
                }
            }
        }
    }
    EXPECT_GT(movesTried, 200);
}

// Every white move of the perft trees and of a few positions where each slot of the white
// figure list can give a discovered check, made by the search's move makers: the check state
// it leaves, recomputed with the list as the move left it and with the list switched off,
// equals the one counted from scratch.
TEST(CheckState, AfterEveryWhiteMoveWithAndWithoutTheFigureList)
{
    int withList = 0;
    const TPerftVisitor check = [&withList](TChessboard& node, const TMove* moves, int count) {
        if (!node.IsWhiteToMove()) return;
        for (int i = 0; i < count; ++i) {
            const TChessboard* child = MakeChild(node, moves[i]);
            if (!child) continue;
            const unsigned char expected = BruteForceCheckState(*child, BLACK);
            TChessboard listed = *child;
            withList += listed.m_bWhiteFigureSquaresValid;
            listed.DoesThisWhiteMoveCheck();
            TChessboard unlisted = *child;
            unlisted.m_bWhiteFigureSquaresValid = 0;
            unlisted.DoesThisWhiteMoveCheck();
            ASSERT_EQ(listed.m_chBlackKingChecker, expected) << (int)moves[i].from << "-" << (int)moves[i].to;
            ASSERT_EQ(unlisted.m_chBlackKingChecker, expected) << (int)moves[i].from << "-" << (int)moves[i].to;
        }
    };
    WalkPerftPositions(check);
    WalkTreesFrom(
        {
            "4k3/8/8/8/4N3/8/8/4Q1K1 w - - 0 1",       // the queen along a file
            "7k/8/8/8/3N4/8/8/Q5K1 w - - 0 1",         // the queen along a diagonal
            "4k3/8/8/8/4N3/8/4R3/R5K1 w - - 0 1",      // the second rook
            "7k/8/8/8/3N4/8/1B6/1B4K1 w - - 0 1",      // the second bishop
            "k7/8/8/3b4/8/N7/8/R2QK2R w KQ - 0 1",     // castling, the first rook
            "8/3p4/8/R3P2k/8/8/8/4K3 b - - 0 1",       // en passant opens the rank
            "6k1/3p4/8/4P3/8/8/B7/4K3 b - - 0 1",      // en passant opens the diagonal
        },
        3, check);
    EXPECT_GT(withList, 1000);
}

// Every black move of the perft trees (castling and en passant among them) and of a few
// positions where a black move uncovers a line piece or captures en passant beside the
// white king: the check state recomputed on the child, also for the moves the move maker
// itself does not ask about, equals the one counted from scratch.
TEST(CheckState, AfterEveryBlackMoveMatchesACountFromScratch)
{
    int checks = 0;
    const TPerftVisitor check = [&checks](TChessboard& node, const TMove* moves, int count) {
        if (node.IsWhiteToMove()) return;
        for (int i = 0; i < count; ++i) {
            const TChessboard* child = MakeChild(node, moves[i]);
            if (!child) continue;
            const unsigned char expected = BruteForceCheckState(*child, WHITE);
            checks += expected != NO_SQUARE;
            TChessboard again = *child;
            again.m_chWhiteKingChecker = 0;  // must be overwritten
            again.DoesThisBlackMoveCheck();
            ASSERT_EQ(again.m_chWhiteKingChecker, expected) << child->GetFENCode(false) << " after "
                                                            << (int)moves[i].from << "-"
                                                            << (int)moves[i].to;
        }
    };
    WalkPerftPositions(check);
    WalkTreesFrom(
        {
            "4k3/8/8/4q3/4n3/8/8/4K3 b - - 0 1",        // the queen behind a knight on the file
            "7k/8/8/4b3/8/2n5/8/K7 b - - 0 1",          // the bishop behind a knight
            "r3k3/8/8/8/8/8/8/3K4 b q - 0 1",           // the castled rook checks on the file
            "4k2r/8/8/8/8/8/8/5K2 b k - 0 1",           // the same on the king's side
            "4k3/8/8/8/K2p3q/8/2P5/8 w - - 0 1",        // en passant opens the rank
            "4k3/1b6/8/8/3p4/8/4P3/7K w - - 0 1",       // the captured pawn opens a diagonal
            "4k3/8/b7/8/3p4/8/2P1K3/8 w - - 0 1",       // the same towards the other side
            "4k3/8/8/8/8/8/1p6/R2K4 b - - 0 1",         // promotions that check along the rank
        },
        3, check);
    EXPECT_GT(checks, 100);
}

struct TCheckerCase {
    const char* name;
    const char* placement;
    unsigned char whiteChecker;  // FindWhiteCheckerPos: a white piece checking the black king
    unsigned char blackChecker;  // FindBlackCheckerPos
};

TEST(CheckState, CheckerSquare)
{
    const TCheckerCase cases[] = {
        {"nothing checks", "4k3/8/8/8/8/8/8/4K3", 255, 255},
        {"white pawn checks", "8/8/4k3/3P4/8/8/8/K7", SquareOf("d5"), 255},
        {"rook before bishop in a double check", "8/8/8/5B2/3k4/8/8/K2R4", SquareOf("d1"), 255},
        {"black knight checks", "4k3/8/8/8/8/5n2/8/4K3", 255, SquareOf("f3")},
        {"black pawn checks", "4k3/8/8/8/8/8/5p2/4K3", 255, SquareOf("f2")},
        {"black queen on a diagonal", "4k3/8/8/q7/8/8/8/4K3", 255, SquareOf("a5")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TChessboard b = PlacementBoard(c.placement);
        EXPECT_EQ(b.FindWhiteCheckerPos(), c.whiteChecker);
        EXPECT_EQ(b.FindBlackCheckerPos(), c.blackChecker);
    }
}

}  // namespace

namespace {

// Whether a listed attacker of t of one colour may capture there without leaving its king to
// a pin: the attacker list and the pin test of each attacker, one by one.
bool UnpinnedAttackerByList(const TChessboard& b, int t, bool white)
{
    TPos list[16];
    uint64_t count = 0;
    const char f = (char)(t & 7), r = (char)(t >> 3);
    if (white)
        b.IsSquareAttackedByWhite2(f, r, list, &count);
    else
        b.IsSquareAttackedByBlack2(f, r, list, &count);
    for (uint64_t i = 0; i < count; ++i) {
        const bool pinned = white ? b.IsPinned(list[i].x, list[i].y, f, r)
                                  : b.IsBlackPinned(list[i].x, list[i].y, f, r);
        if (!pinned) return true;
    }
    return false;
}

}  // namespace

// The unpinned-attacker tests against the attacker list and the pin test, for every square
// and both colours at every node of the perft trees, where pins along every kind of line
// arise.
TEST(CheckState, UnpinnedAttackerAgreesWithTheListAndThePinTest)
{
    uint64_t pinnedOnly = 0;
    WalkPerftPositions([&](TChessboard& node, const TMove*, int) {
        for (int t = 0; t < 64; ++t) {
            const char f = (char)(t & 7), r = (char)(t >> 3);
            const bool white = UnpinnedAttackerByList(node, t, true);
            const bool black = UnpinnedAttackerByList(node, t, false);
            ASSERT_EQ(node.IsSquareAttackedByUnpinnedWhitePiece(f, r), white) << t;
            ASSERT_EQ(node.IsSquareAttackedByUnpinnedBlackPiece(f, r), black) << t;
            // Attacked by a piece other than the king, and only by pinned ones.
            pinnedOnly += !white && node.IsSquareAttackedByWhite<false>(f, r);
            pinnedOnly += !black && node.IsSquareAttackedByBlack<false>(f, r);
        }
    });
    EXPECT_GT(pinnedOnly, 100u);
}
