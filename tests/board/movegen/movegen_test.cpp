// Move generation: the per-piece orders, castling, en passant, check evasions and the
// single-reply tests, and the legality filters.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <tuple>
#include <vector>

#include "board/support/line_of_play.h"
#include "board/support/perft_tree.h"
#include "board/support/placement_board.h"
#include "board/support/random_positions.h"
#include "chess/board/core/board_masks.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/movegen/stuck_pieces.h"

namespace {

std::string PieceMoves(TChessboard& node, const char* square)
{
    TMove moves[32];
    const unsigned char sq = Square(square);
    const unsigned char n = (node.m_arBoard[sq] & WHITE)
                                ? node.FindMoves4WhiteByIndex<false, false>(sq, moves)
                                : node.FindMoves4BlackByIndex<false>(sq, moves);
    return MovesText(node, moves, n);
}

bool HasMove(const std::string& list, const std::string& move)
{
    return (" " + list + " ").find(" " + move + " ") != std::string::npos;
}

struct TMovegenPieceCase {
    const char* name;
    const char* fen;
    const char* square;
    const char* moves;
};

TEST(MoveGeneration, MovesOfOnePieceInTheirFixedOrder)
{
    const TMovegenPieceCase cases[] = {
        {"queen: file up, down, rank right, left, then the diagonals +9, +7, -7, -9",
         "4k3/8/8/8/3Q4/8/8/4K3 w", "d4",
         "Qd4-d5 Qd4-d6 Qd4-d7 Qd4-d8 Qd4-d3 Qd4-d2 Qd4-d1 Qd4-e4 Qd4-f4 Qd4-g4 Qd4-h4 Qd4-c4 "
         "Qd4-b4 Qd4-a4 Qd4-e5 Qd4-f6 Qd4-g7 Qd4-h8 Qd4-c5 Qd4-b6 Qd4-a7 Qd4-e3 Qd4-f2 Qd4-g1 "
         "Qd4-c3 Qd4-b2 Qd4-a1"},
        {"rook rays end at own pieces and after captures", "4k3/8/8/3p4/8/8/3R1P2/4K3 w", "d2",
         "Rd2-d3 Rd2-d4 Rd2:d5 Rd2-d1 Rd2-e2 Rd2-c2 Rd2-b2 Rd2-a2"},
        {"knight jumps", "4k3/8/8/8/3N4/8/8/4K3 w", "d4",
         "Nd4-c2 Nd4-c6 Nd4-b3 Nd4-b5 Nd4-e2 Nd4-e6 Nd4-f3 Nd4-f5"},
        {"promotions queen, rook, bishop, knight, push first", "1n2k3/P7/8/8/8/8/8/4K3 w", "a7",
         "a7-a8Q a7-a8R a7-a8B a7-a8N a7:b8Q a7:b8R a7:b8B a7:b8N"},
        {"no double step over a blocked square", "4k3/8/8/8/4p3/8/4P3/4K3 w", "e2", "e2-e3"},
        {"no forward move at all", "4k3/8/8/8/8/4p3/4P3/4K3 w", "e2", ""},
        {"black pawn: push, double push, captures", "4k3/3p4/2N1N3/8/8/8/8/4K3 b", "d7",
         "d7-d6 d7-d5 d7:c6 d7:e6"},
        {"king steps then castling", "4k3/8/8/8/8/8/8/4K2R w", "e1",
         "Ke1-e2 Ke1-d2 Ke1-f2 Ke1-d1 Ke1-f1 0-0"},
        {"an empty square", "4k3/8/8/8/8/8/8/4K3 w", "d4", ""},
    };
    for (const TMovegenPieceCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        EXPECT_EQ(PieceMoves(line.Node(), c.square), c.moves);
    }
}

// A black pawn that may not advance (code 0xA2) is listed with its captures only, out of check
// and when a push would block the check; the plain pawn on the same square pushes too.
TEST(MoveGeneration, PawnThatMayNotAdvanceOnlyCaptures)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* plain;
        const char* noAdvance;
    } const cases[] = {
        {"out of check", "4k3/8/8/4p3/3N4/8/8/4K3 b", "e5-e4 e5:d4", "e5:d4"},
        {"a push would block the check", "8/8/8/4p3/k6R/8/8/4K3 b", "e5-e4", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        EXPECT_EQ(PieceMoves(line.Node(), "e5"), c.plain);
        const TChessboard held = HoldBlackPawn(line.Node(), "e5");
        TMove moves[32];
        const unsigned char n = held.FindMoves4BlackByIndex<false>(Square("e5"), moves);
        EXPECT_EQ(MovesText(line.Node(), moves, n), c.noAdvance);  // written as a plain pawn's moves
    }
}

TEST(MoveGeneration, CheckCandidatesKeepOnlyMovesThatCanUncoverACheck)
{
    TMove moves[32];
    {
        TLineOfPlay line("4k3/8/8/8/8/4K3/8/8 w");
        const unsigned char n = line.Node().FindMovesWhiteKing<false, true>(4, 2, moves);
        EXPECT_EQ(MovesText(line.Node(), moves, n), "Ke3-d2 Ke3-f2 Ke3-d4 Ke3-f4 Ke3-d3 Ke3-f3");
    }
    {
        TLineOfPlay line("7k/8/8/8/8/4K3/8/8 w");
        const unsigned char n = line.Node().FindMovesWhiteKing<false, true>(4, 2, moves);
        EXPECT_EQ(MovesText(line.Node(), moves, n),
                  "Ke3-e2 Ke3-d2 Ke3-f2 Ke3-e4 Ke3-f4 Ke3-d3 Ke3-f3");
    }
    {
        TLineOfPlay line("4k3/8/8/8/8/8/1n6/4K3 b");
        EXPECT_EQ(
            MovesText(line.Node(), moves, line.Node().FindMovesBlackKnight<true>(1, 1, moves)),
            "Nb2-d3");
    }
    {
        TLineOfPlay line("4k3/8/8/8/8/8/8/1n2K3 b");
        EXPECT_EQ(line.Node().FindMovesBlackKnight<true>(1, 0, moves), 0);
    }
}

TEST(MoveGeneration, EnPassantAfterTheDoubleStepOrAtTheRootFromTheProblem)
{
    TLineOfPlay line("4k3/3p4/8/4P3/8/8/8/4K3 b");
    ASSERT_TRUE(line.Play("d7-d5"));
    EXPECT_EQ(PieceMoves(line.Node(), "e5"), "e5-e6 e5-d6");
    ASSERT_TRUE(line.Play("e5-d6"));
    EXPECT_EQ(line.Node().m_arBoard[Square("d5")], 0);

    TLineOfPlay root("4k3/8/8/3pP3/8/8/8/4K3 w");
    EXPECT_EQ(PieceMoves(root.Node(), "e5"), "e5-e6");
    root.Problem().m_nEnPassantSquare = Square("d5");
    EXPECT_EQ(PieceMoves(root.Node(), "e5"), "e5-e6 e5-d6");
    EXPECT_FALSE(root.Node().IsEnPassantPossible()) << "the root's en passant is the generators'";
}

struct TCastlingCase {
    const char* name;
    const char* fen;
    const char* line;        // moves played first, blank-separated
    const char* movedPiece;  // a square put into the problem's moved-pieces record, or null
    unsigned char rights;    // IsWhiteCastlingPossible / IsBlackCastlingPossible
};

TEST(Castling, RightsPassageAndChecksAgreeEverywhere)
{
    const TCastlingCase cases[] = {
        {"nothing moved", "r3k2r/8/8/8/8/8/8/R3K2R w", "", nullptr, 3},
        {"the h1 rook went away and came back", "r3k2r/8/8/8/8/8/8/R3K2R w",
         "Rh1-h2 Ra8-a7 Rh2-h1 Ra7-a8", nullptr, 2},
        {"h1 in the moved-pieces record", "r3k2r/8/8/8/8/8/8/R3K2R w", "", "h1", 2},
        {"the king in the moved-pieces record", "r3k2r/8/8/8/8/8/8/R3K2R w", "", "e1", 0},
        {"b1 occupied", "r3k2r/8/8/8/8/8/8/RN2K2R w", "", nullptr, 1},
        {"only b1 attacked", "1r2k2r/8/8/8/8/8/8/R3K2R w", "", nullptr, 3},
        {"f1 attacked: no castling through check", "4kr2/8/8/8/8/8/8/R3K2R w", "", nullptr, 2},
        {"g1 attacked", "4k1r1/8/8/8/8/8/8/R3K2R w", "", nullptr, 2},
        {"in check: no castling out of check", "4k3/8/8/8/8/8/4r3/R3K2R w", "", nullptr, 0},
        {"the a1 rook came from a2 after the root", "4k3/8/8/8/8/8/R7/4K2R w", "Ra2-a1 Ke8-d8",
         nullptr, 1},
        {"Black, nothing moved", "r3k2r/8/8/8/8/8/8/R3K2R b", "", nullptr, 3},
        {"Black after the king went e8-f8-e8", "r3k2r/8/8/8/8/8/8/R3K2R b",
         "Ke8-f8 Ke1-d1 Kf8-e8 Kd1-e1", nullptr, 0},
    };
    for (const TCastlingCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        if (c.movedPiece) {
            line.Problem().m_arMovedPieces[0] = Square(c.movedPiece);
            line.Problem().m_nMovedPieces = 1;
        }
        std::string moves = c.line;
        for (size_t pos = 0; pos < moves.size();) {
            const size_t end = std::min(moves.find(' ', pos), moves.size());
            ASSERT_TRUE(line.Play(moves.substr(pos, end - pos))) << moves.substr(pos, end - pos);
            pos = end + 1;
        }
        TChessboard& node = line.Node();
        const bool white = node.IsWhiteToMove();
        EXPECT_EQ(white ? node.IsWhiteCastlingPossible() : node.IsBlackCastlingPossible(),
                  c.rights);
        // The generator and the filter agree with the test.
        const std::string legal = line.LegalMovesText();
        EXPECT_EQ(HasMove(legal, "0-0"), (c.rights & 1) != 0) << legal;
        EXPECT_EQ(HasMove(legal, "0-0-0"), (c.rights & 2) != 0) << legal;
        const unsigned char base = white ? 0 : 56;
        TMove castlings[2] = {{(unsigned char)(base + 4), (unsigned char)(base + 6), 0, 0},
                              {(unsigned char)(base + 4), (unsigned char)(base + 2), 0, 0}};
        // The filter leaves the squares between king and rook to the generator.
        const bool empty = !node.m_arBoard[base + 1] && !node.m_arBoard[base + 2] &&
                           !node.m_arBoard[base + 3] && !node.m_arBoard[base + 5] &&
                           !node.m_arBoard[base + 6];
        if (empty && (white ? node.m_chWhiteKingChecker : node.m_chBlackKingChecker) == NO_SQUARE) {
            TMove filtered[2] = {castlings[0], castlings[1]};
            const unsigned char n = white ? node.FilterOutIllegalWhiteMoves(filtered, 2)
                                          : node.FilterOutIllegalBlackMoves<false>(filtered, 2);
            unsigned char bits = 0;
            for (int i = 0; i < n; ++i) bits |= filtered[i].to == base + 6 ? 1 : 2;
            EXPECT_EQ(bits, c.rights);
        }
    }
}

TEST(Castling, MoveMakerRefusesACornerReachedByTheLine)
{
    TLineOfPlay line("4k3/8/8/8/8/8/8/4K2R w");
    ASSERT_TRUE(line.Play("Rh1-h3"));
    ASSERT_TRUE(line.Play("-"));
    ASSERT_TRUE(line.Play("Rh3-h1"));
    ASSERT_TRUE(line.Play("-"));
    EXPECT_FALSE(line.Play("0-0"));

    TLineOfPlay record("4k3/8/8/8/8/8/8/4K2R w");
    record.Problem().m_arMovedPieces[0] = Square("h1");
    record.Problem().m_nMovedPieces = 1;
    EXPECT_FALSE(record.Play("0-0"));

    TLineOfPlay fresh("4k3/8/8/8/8/8/8/4K2R w");
    ASSERT_TRUE(fresh.Play("0-0"));
    EXPECT_EQ(fresh.Node().m_arBoard[Square("f1")], WR);
    EXPECT_EQ(fresh.Node().m_arBoard[Square("h1")], 0);
}

TEST(CheckEvasions, FoolsMateHasNoReply)
{
    TLineOfPlay line("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
    TChessboard& node = line.Node();
    ASSERT_EQ(node.m_chWhiteKingChecker, Square("h4"));
    TMove moves[64];
    const unsigned char n = node.FindMoves4WhiteWhenChecked(moves);
    EXPECT_EQ(MovesText(node, moves, n), "Ke1-f2");
    for (int i = 0; i < n; ++i) EXPECT_FALSE(line.Play(moves[i].from, moves[i].to));
    EXPECT_EQ(line.LegalMovesText(), "");
    EXPECT_FALSE(node.FindOneValidMove4WhiteWhenChecked<true>());
    EXPECT_FALSE(node.FindOneValidMove4WhiteWhenChecked<false>());
    EXPECT_FALSE(node.FindOneValidMoveWhiteKingWhenChecked());
}

struct TEvasionCase {
    const char* name;
    const char* fen;
    const char* line;
    const char* candidates;  // FindMoves4...WhenChecked
    const char* legal;       // after the legality filter
    bool reply;              // the single-reply test
    bool nonKingReply;       // White only: FindOneValidMove4WhiteWhenChecked<false>
};

TEST(CheckEvasions, CandidatesFilterAndSingleReplyAgree)
{
    const TEvasionCase cases[] = {
        {"interpositions nearest the king first", "b3k3/8/8/8/3P4/8/4P3/7K w", "",
         "Kh1-h2 Kh1-g2 Kh1-g1 e2-e4 d4-d5", "Kh1-h2 Kh1-g1 e2-e4 d4-d5", true, true},
        {"double check: king steps only; the step along the rook's line is unsafe",
         "4k3/8/8/8/8/3n4/8/R3K2r w", "", "Ke1-e2 Ke1-d2 Ke1-f2 Ke1-d1 Ke1-f1", "Ke1-e2 Ke1-d2",
         true, false},
        {"capture of the checker by a pawn promotes", "3rk3/4P3/8/8/8/8/8/3K4 w", "",
         "Kd1-d2 Kd1-c2 Kd1-e2 Kd1-c1 Kd1-e1 e7:d8Q e7:d8R e7:d8B e7:d8N",
         "Kd1-c2 Kd1-e2 Kd1-c1 Kd1-e1 e7:d8Q e7:d8R e7:d8B e7:d8N", true, true},
        {"the checking pawn taken en passant", "7k/3p4/8/4P3/4K3/8/8/8 b", "d7-d5",
         "Ke4-e3 Ke4-d3 Ke4-f3 Ke4:d5 Ke4-f5 Ke4-d4 Ke4-f4 e5-d6",
         "Ke4-e3 Ke4-d3 Ke4-f3 Ke4:d5 Ke4-f5 Ke4-d4 Ke4-f4 e5-d6", true, true},
        {"the en-passant capture of a pinned pawn is no reply", "4r2k/3p4/8/4P3/4K3/8/8/8 b",
         "d7-d5", "Ke4-e3 Ke4-d3 Ke4-f3 Ke4:d5 Ke4-f5 Ke4-d4 Ke4-f4 e5-d6",
         "Ke4-e3 Ke4-d3 Ke4-f3 Ke4:d5 Ke4-f5 Ke4-d4 Ke4-f4", true, false},
        {"a knight's check: the pinned rook's capture is listed but no reply",
         "R2rkb2/4np2/2PN4/8/8/8/8/4K3 b", "", "Ke8-d7 Rd8:d6", "", false, false},
    };
    for (const TEvasionCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        if (*c.line) {
            ASSERT_TRUE(line.Play(c.line));
        }
        TChessboard& node = line.Node();
        const bool white = node.IsWhiteToMove();
        TMove moves[64];
        const unsigned char n =
            white ? node.FindMoves4WhiteWhenChecked(moves) : node.FindMoves4BlackWhenChecked(moves);
        EXPECT_EQ(MovesText(node, moves, n), c.candidates);
        EXPECT_EQ(line.LegalMovesText(), c.legal);
        EXPECT_EQ(white ? node.FindOneValidMove4WhiteWhenChecked<true>()
                        : node.FindOneValidMove4BlackWhenChecked(),
                  c.reply);
        if (white) {
            EXPECT_EQ(node.FindOneValidMove4WhiteWhenChecked<false>(), c.nonKingReply);
        }
    }
}

// Black's answers other than king steps: none in a double check, a capture of the checker,
// none where only the king can step (last: only to the first rank).
TEST(CheckEvasions, BlackAnswersOtherThanKingSteps)
{
    const struct {
        const char* fen;
        bool reply, nonKingReply;
    } cases[] = {
        {"4k2R/8/q2N4/8/8/8/8/4K3 b", true, false},
        {"8/8/8/2B5/8/2K5/k6R/8 b", true, false},
        {"4k3/8/8/8/r3R3/8/8/7K b", true, true},
        {"4k3/8/8/8/4R3/8/8/7K b", true, false},
        {"R2rkb2/4np2/2PN4/8/8/8/8/4K3 b", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TLineOfPlay line(c.fen);
        const TChessboard& node = line.Node();
        ASSERT_NE(node.m_chBlackKingChecker, NO_SQUARE);
        EXPECT_EQ(node.FindOneValidMove4BlackWhenChecked(), c.reply);
        EXPECT_EQ(node.FindOneValidNonKingMove4BlackWhenChecked(), c.nonKingReply);
    }
}

TEST(CheckEvasions, CheckingPawnAtTheRootTakenEnPassantThroughTheProblemRecord)
{
    // The problem says that the black pawn has just come to d5; it checks the king on e4.
    TLineOfPlay line("7k/8/8/3pP3/4K3/8/8/8 w");
    line.Problem().m_nEnPassantSquare = Square("d5");
    EXPECT_TRUE(HasMove(line.LegalMovesText(), "e5-d6"));
    EXPECT_TRUE(line.Node().FindOneValidMove4WhiteWhenChecked<false>());
    EXPECT_TRUE(line.Play("e5-d6"));
}

TEST(LegalityFilters, PinsAndEnPassantAlongTheRank)
{
    // The knight is pinned and loses every move; the rook keeps its moves along the pin.
    TLineOfPlay pins("4r1k1/8/8/b7/4R3/8/3N4/4K3 w");
    TMove moves[64];
    unsigned char n = pins.Node().FindMoves4WhiteByIndex<false, false>(Square("d2"), moves);
    EXPECT_EQ(pins.Node().FilterOutIllegalWhiteMoves(moves, n), 0);
    n = pins.Node().FindMoves4WhiteByIndex<false, false>(Square("e4"), moves);
    n = pins.Node().FilterOutIllegalWhiteMoves(moves, n);
    EXPECT_EQ(MovesText(pins.Node(), moves, n), "Re4-e5 Re4-e6 Re4-e7 Re4:e8 Re4-e3 Re4-e2");

    // Both pawns leaving the fifth rank would expose the king on a5 to the rook on h5.
    TLineOfPlay rank("7k/2p5/8/KP5r/8/8/8/8 b");
    ASSERT_TRUE(rank.Play("c7-c5"));
    EXPECT_FALSE(HasMove(rank.LegalMovesText(), "b5-c6"));
    EXPECT_FALSE(rank.Node().IsEnPassantPossible());
    EXPECT_FALSE(rank.Play("b5-c6"));
    TLineOfPlay free("7k/2p5/8/1P5r/K7/8/8/8 b");
    ASSERT_TRUE(free.Play("c7-c5"));
    EXPECT_TRUE(free.Node().IsEnPassantPossible());
    EXPECT_TRUE(free.Play("b5-c6"));
}

TEST(LegalityFilters, SingleMoveVerdictsAndGeometry)
{
    TLineOfPlay line("r3k2r/8/8/3pP3/8/8/4P3/R3K2R w");
    TChessboard& node = line.Node();
    TMove step{Square("e1"), Square("f2"), 0, 0}, castle{Square("e1"), Square("g1"), 0, 0};
    TMove push{Square("e2"), Square("e4"), 0, 0};
    EXPECT_EQ(node.VerifyIfWhiteMoveIsLegalWhenNotChecked<false>(step), 1);
    EXPECT_EQ(node.VerifyIfWhiteMoveIsLegalWhenNotChecked<false>(castle), -1);
    EXPECT_EQ(node.VerifyIfWhiteMoveIsLegalWhenNotChecked<false>(push), 1);

    struct TGeometry {
        const char* move;
        bool proper;
    };
    const TGeometry geometry[] = {
        {"e2-e4", true},   {"e2-e5", false}, {"e5-e6", true}, {"e5-d6", false},  {"Ra1-a8", true},
        {"Ra1-b2", false}, {"0-0", true},    {"0-0-0", true}, {"Ke1-e3", false},
    };
    for (const TGeometry& g : geometry) {
        SCOPED_TRACE(g.move);
        TMove move;
        move.FromString(g.move, true);
        EXPECT_EQ(node.IsMoveDirectionProper(move), g.proper);
    }
    TMove null{Square("e1"), Square("e1"), 0, 0};
    EXPECT_FALSE(node.IsMoveDirectionProper(null));
    node.m_byFlags |= 1;
    EXPECT_TRUE(node.IsMoveDirectionProper(null));
}

// A black pawn held by the no-advance mark fits its captures and never a push: the plain pawn
// beside it in the same position fits both.
TEST(LegalityFilters, AHeldPawnsGeometryHasNoPush)
{
    TLineOfPlay line("4k3/2p5/1P1p4/8/8/8/8/4K3 b");
    const TChessboard& plain = line.Node();
    struct {
        const char* from;
        const char* to;
        bool plainProper, heldProper;
    } const cases[] = {
        {"c7", "c6", true, false},
        {"c7", "c5", true, false},
        {"c7", "b6", true, true},
        {"c7", "d6", true, true},  // a capture's geometry, whatever colour the target has
    };
    const TChessboard held = HoldBlackPawn(plain, "c7");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + "-" + c.to);
        const TMove move{Square(c.from), Square(c.to), 0, 0};
        EXPECT_EQ(plain.IsMoveDirectionProper(move), c.plainProper);
        EXPECT_EQ(held.IsMoveDirectionProper(move), c.heldProper);
    }
}

TEST(EnPassantTests, CandidatesOfADoubleStep)
{
    unsigned char squares[2];
    TLineOfPlay line("4k3/8/8/8/3p1p2/8/4P3/4K3 w");
    TMove step{Square("e2"), Square("e4"), 0, 0};
    ASSERT_EQ(line.Node().GetCandidatesForEnPassantAfter(step, squares), 2);
    EXPECT_EQ(squares[0], Square("d4"));
    EXPECT_EQ(squares[1], Square("f4"));
    EXPECT_TRUE(line.Node().IsEnPassantPossibleAfter(step));

    // The double step uncovers a check on the black king along the second rank.
    TLineOfPlay uncovering("8/8/8/8/3p1p2/8/k3P2R/4K3 w");
    EXPECT_EQ(uncovering.Node().GetCandidatesForEnPassantAfter(step, squares), 0);
}

// The quick test for stuck black pieces never claims a piece the generator moves, on every node
// of the perft trees (both sides to move, in check or not), and it sees the pieces walled in
// at a corner.
TEST(StuckBlackPieces, NeverClaimsAPieceWithAMove)
{
    int stuck = 0;
    WalkPerftPositions([&](TChessboard& node, const TMove*, int) {
        const uint64_t black = SquaresWithAnyBit(node.m_arBoard, BLACK);
        for (uint64_t left = black; left; left &= left - 1) {
            const int sq = std::countr_zero(left);
            if (!IsBlackPieceStuck(node.m_arBoard, sq, black)) continue;
            ++stuck;
            TMove moves[32];
            ASSERT_EQ(node.FindMoves4BlackByIndex<false>((unsigned char)sq, moves), 0)
                << node.GetFENCode(false) << " square " << sq;
        }
    });
    EXPECT_GT(stuck, 2000);

    struct TStuckCase {
        const char* fen;
        const char* square;
        bool stuck;
    };
    const TStuckCase cases[] = {
        // Black's corner: queen, king, rook, bishop and pawns hem each other in; the e2 pawn
        // stands before a white knight, the e7 pawn is free.
        {"3R4/4p3/3P2B1/8/3P4/KQP5/ppp1p3/qkrbN3 w", "a1", true},
        {"3R4/4p3/3P2B1/8/3P4/KQP5/ppp1p3/qkrbN3 w", "b1", true},
        {"3R4/4p3/3P2B1/8/3P4/KQP5/ppp1p3/qkrbN3 w", "c1", true},
        {"3R4/4p3/3P2B1/8/3P4/KQP5/ppp1p3/qkrbN3 w", "d1", true},
        {"3R4/4p3/3P2B1/8/3P4/KQP5/ppp1p3/qkrbN3 w", "a2", true},
        {"3R4/4p3/3P2B1/8/3P4/KQP5/ppp1p3/qkrbN3 w", "b2", true},
        {"3R4/4p3/3P2B1/8/3P4/KQP5/ppp1p3/qkrbN3 w", "e2", true},
        {"3R4/4p3/3P2B1/8/3P4/KQP5/ppp1p3/qkrbN3 w", "e7", false},
        // A pawn before its own knight may still take.
        {"4k3/8/8/8/8/8/p7/nN2K3 w", "a2", false},
        // Pawns on the fourth rank may take en passant, a king on e8 may castle.
        {"4k3/8/8/8/3p4/3N4/8/4K3 w", "d4", false},
        {"2bqkb2/2ppppp1/8/8/8/8/8/4K3 w", "e8", false},
        {"2bqkb2/2ppppp1/8/8/8/8/8/4K3 w", "d8", true},
        {"2bqkb2/2ppppp1/8/8/8/8/8/4K3 w", "f8", true},
        {"2bqkb2/2ppppp1/8/8/8/8/8/4K3 w", "c8", false},
    };
    for (const TStuckCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.square);
        TLineOfPlay line(c.fen);
        const unsigned char* board = line.Node().m_arBoard;
        EXPECT_EQ(IsBlackPieceStuck(board, Square(c.square), SquaresWithAnyBit(board, BLACK)), c.stuck);
    }
}

// The moves of a piece other than a pawn as a plain square-by-square walk: the rook's rays
// up, down, right, left, then the bishop's up right, up left, down right, down left, each up to
// an own piece or through the first enemy one; knight jumps in the generator's jump order;
// king steps down, down left, down right, up, up left, up right, left, right. Castling is left
// out. With capturesOnly only the moves onto enemy pieces are kept.
std::vector<TMove> PieceMovesByWalk(const unsigned char* board, int sq, bool capturesOnly = false)
{
    static constexpr int kRayFiles[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    static constexpr int kRayRanks[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    static constexpr int kStepFiles[8] = {0, -1, 1, 0, -1, 1, -1, 1};
    static constexpr int kStepRanks[8] = {-1, -1, -1, 1, 1, 1, 0, 0};
    const unsigned char own = board[sq] & (WHITE | BLACK);
    std::vector<TMove> moves;
    const auto add = [&](int f, int r) {
        if (!capturesOnly || board[Sq(f, r)] != 0)
            moves.push_back({(unsigned char)sq, (unsigned char)Sq(f, r), 0, 0});
    };
    const int f = sq & 7, r = sq >> 3;
    const int type = board[sq] & PT_MASK;
    if (type == PT_ROOK || type == PT_BISHOP || type == PT_QUEEN) {
        const int first = type == PT_BISHOP ? 4 : 0, end = type == PT_ROOK ? 4 : 8;
        for (int d = first; d < end; ++d)
            for (int tf = f + kRayFiles[d], tr = r + kRayRanks[d]; OnBoard(tf, tr);
                 tf += kRayFiles[d], tr += kRayRanks[d]) {
                const unsigned char p = board[Sq(tf, tr)];
                if (p & own) break;
                add(tf, tr);
                if (p) break;
            }
    } else {
        const int* files = type == PT_KNIGHT ? kKnightFile : kStepFiles;
        const int* ranks = type == PT_KNIGHT ? kKnightRank : kStepRanks;
        for (int i = 0; i < 8; ++i)
            if (OnBoard(f + files[i], r + ranks[i]) &&
                !(board[Sq(f + files[i], r + ranks[i])] & own))
                add(f + files[i], r + ranks[i]);
    }
    return moves;
}

// Calls check on random placements (crowded ones and sparse ones, where rays run to the edge)
// and at every node of the perft trees, up to the first fatal failure.
template <class Check>
void OnPlacementsAndPerftNodes(const Check& check)
{
    for (const auto& [count, pieces, seed] : {std::tuple{3000, 20, 20261229u}, {1000, 4, 1229u}}) {
        for (const std::string& placement : RandomPlacements(count, pieces, seed)) {
            SCOPED_TRACE(placement);
            check(PlacementBoard(placement));
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
    WalkPerftPositions([&](TChessboard& node, const TMove*, int) { check(node); });
}

// The n moves a generator wrote into moves (filled with 0xEE bytes and 0x5A rankings before)
// against the walk of the piece on sq: the same moves in the same order, then only castling
// moves of a king on its start square kingHome (counted in castlings), and nothing written but
// the from, to and promotion bytes of those moves.
void ExpectMovesAsWalked(const TChessboard& node, int sq, const TMove (&moves)[40], int n,
                         const std::vector<TMove>& walk, int kingHome, int& castlings)
{
    ASSERT_GE(n, (int)walk.size());
    for (size_t i = 0; i < walk.size(); ++i) {
        ASSERT_EQ(moves[i].from, walk[i].from) << i;
        ASSERT_EQ(moves[i].to, walk[i].to) << i;
        ASSERT_EQ(moves[i].promotion, 0) << i;
    }
    for (int i = (int)walk.size(); i < n; ++i) {
        ASSERT_EQ(node.m_arBoard[sq] & PT_MASK, PT_KING);
        ASSERT_EQ(moves[i].from, kingHome);
        ASSERT_TRUE(moves[i].to == kingHome + 2 || moves[i].to == kingHome - 2);
        ++castlings;
    }
    for (int i = 0; i < 40; ++i) ASSERT_EQ(moves[i].ranking, 0x5A) << i;
    for (int i = n; i < 40; ++i) ASSERT_EQ(moves[i].from, 0xEE) << i;
}

// Black's per-piece generator against the plain walk for every black piece but the pawns on
// the placements and perft nodes above. A black king may follow its steps with castling moves.
TEST(MoveGeneration, BlackPiecesAgreeWithThePlainWalk)
{
    int compared = 0, castlings = 0;
    OnPlacementsAndPerftNodes([&](const TChessboard& node) {
        for (int sq = 0; sq < 64; ++sq) {
            const unsigned char piece = node.m_arBoard[sq];
            if (!(piece & BLACK) || (piece & PT_MASK) == PT_PAWN) continue;
            SCOPED_TRACE(sq);
            TMove moves[40];
            for (TMove& m : moves) m = {0xEE, 0xEE, 0xEE, 0x5A};
            const int n = node.FindMoves4BlackByIndex<false>((unsigned char)sq, moves);
            ExpectMovesAsWalked(node, sq, moves, n, PieceMovesByWalk(node.m_arBoard, sq), 60,
                                castlings);
            if (::testing::Test::HasFatalFailure()) return;
            ++compared;
        }
    });
    EXPECT_GT(compared, 20000);
    EXPECT_GT(castlings, 0);
}

// White's per-piece generator against the plain walk for every white piece but the pawns, all
// moves and captures only, on the same placements and perft nodes. A white king may follow its
// steps with castling moves when every move counts.
TEST(MoveGeneration, WhitePiecesAgreeWithThePlainWalk)
{
    int compared = 0, captures = 0, castlings = 0;
    OnPlacementsAndPerftNodes([&](const TChessboard& node) {
        for (int sq = 0; sq < 64; ++sq) {
            const unsigned char piece = node.m_arBoard[sq];
            if (!(piece & WHITE) || (piece & PT_MASK) == PT_PAWN) continue;
            SCOPED_TRACE(sq);
            for (const bool capturesOnly : {false, true}) {
                SCOPED_TRACE(capturesOnly ? "captures only" : "all moves");
                TMove moves[40];
                for (TMove& m : moves) m = {0xEE, 0xEE, 0xEE, 0x5A};
                const unsigned char s = (unsigned char)sq;
                const int n = capturesOnly ? node.FindMoves4WhiteByIndex<true, false>(s, moves)
                                           : node.FindMoves4WhiteByIndex<false, false>(s, moves);
                int kingMoves = 0;
                ExpectMovesAsWalked(node, sq, moves, n,
                                    PieceMovesByWalk(node.m_arBoard, sq, capturesOnly), 4,
                                    kingMoves);
                if (::testing::Test::HasFatalFailure()) return;
                ASSERT_TRUE(kingMoves == 0 || !capturesOnly);
                castlings += kingMoves;
                captures += capturesOnly ? n : 0;
                ++compared;
            }
        }
    });
    EXPECT_GT(compared, 20000);
    EXPECT_GT(captures, 1000);
    EXPECT_GT(castlings, 0);
}

}  // namespace
