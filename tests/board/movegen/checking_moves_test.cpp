// Checking moves: every form of the list against the legal moves whose child has the opponent
// in check, over the published perft trees, and hand cases for promotions, castling, en
// passant and double checks; the king-step lists beside them.
//
// No gaps are allowed for: an en-passant capture at the root is recognised from the problem's
// en-passant square like any other, and a black promotion that answers a check and checks
// through the pawn's own square is found because that square counts as empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "board/support/line_of_play.h"
#include "board/support/move_kinds.h"
#include "board/support/perft_tree.h"
#include "board/support/placement_board.h"
#include "board/support/random_positions.h"
#include "chess/board/core/chessboard.h"

namespace {

constexpr signed char kRanking = 77;  // the ranking byte the lists must leave alone

struct TPlayed {
    TMove move;
    bool checks;  // the child has the opponent in check
    bool doubleCheck;
    bool direct;  // the moved piece itself attacks the king from its target
};

std::vector<TMove> Sorted(std::vector<TMove> moves)
{
    std::sort(moves.begin(), moves.end());
    return moves;
}

std::string CheckingText(const TChessboard& node, const std::vector<TMove>& moves)
{
    return MovesText(node, moves.data(), (int)moves.size());
}

const TPlayed* Find(const std::vector<TPlayed>& played, const TMove& m)
{
    for (const TPlayed& p : played)
        if (p.move == m) return &p;
    return nullptr;
}

// A buffer whose ranking bytes are preset, so that a list that writes them is caught.
struct TBuffer {
    TMove moves[256];
    TBuffer()
    {
        for (TMove& m : moves) m = TMove{0, 0, 0, kRanking};
    }
    void ExpectRankingsKept() const
    {
        for (const TMove& m : moves) ASSERT_EQ(m.ranking, kRanking);
    }
};

// The listed moves of one piece against the legal checking moves of that piece: after the
// legality filter they are the same moves, moves that check only by discovery come after the
// direct checks (castling and en passant, which check through another piece, aside), and a
// move is listed twice only by Black and only for a double check.
void ExpectPieceList(const TChessboard& node, const std::vector<TPlayed>& played, int square,
                     const std::vector<TMove>& listed, const std::vector<TMove>& pseudo)
{
    const bool white = node.IsWhiteToMove();
    std::vector<TMove> legal, expected;
    bool discoveredSeen = false;
    for (size_t i = 0; i < listed.size(); ++i) {
        const TMove& m = listed[i];
        SCOPED_TRACE(MovesText(node, &m, 1));
        const auto first = std::find(listed.begin(), listed.end(), m);
        const long copies = std::count(listed.begin(), listed.end(), m);
        const TPlayed* p = Find(played, m);
        if (copies > 1) {
            EXPECT_FALSE(white) << "listed twice";
            EXPECT_EQ(copies, 2);
            EXPECT_TRUE(p && p->doubleCheck) << "listed twice without a double check";
        }
        if (!pseudo.empty()) {
            EXPECT_NE(std::find(pseudo.begin(), pseudo.end(), m), pseudo.end())
                << "not a move of the piece";
        }
        if (!p || first != listed.begin() + (long)i) continue;
        legal.push_back(m);
        if (IsCastling(node, m) || IsEnPassant(node, m)) continue;
        if (p->direct) {
            EXPECT_FALSE(discoveredSeen) << "a direct check after a discovered one";
        } else {
            discoveredSeen = true;
        }
    }
    for (const TPlayed& p : played)
        if (p.checks && p.move.from == square) expected.push_back(p.move);
    EXPECT_EQ(CheckingText(node, Sorted(legal)), CheckingText(node, Sorted(expected)));
}

// The pseudo-legal moves of the piece, or nothing when the side to move is in check (the
// generators then list only answers to the check, the checking-move lists do not).
std::vector<TMove> PseudoMoves(const TChessboard& node, int square)
{
    const bool white = node.IsWhiteToMove();
    if ((white ? node.m_chWhiteKingChecker : node.m_chBlackKingChecker) != NO_SQUARE) return {};
    TMove moves[32];
    const int n = white ? node.FindMoves4WhiteByIndex<false, false>((unsigned char)square, moves)
                        : node.FindMoves4BlackByIndex<false>((unsigned char)square, moves);
    return std::vector<TMove>(moves, moves + n);
}

// What kinds of checks a walk met, to show that it reached them.
struct TSeen {
    int doubleChecks = 0, enPassant = 0, castling = 0, promotions = 0, discovered = 0;
};

void CheckCheckingNode(TChessboard& node, const TMove* moves, int n, TSeen& seen)
{
    const bool white = node.IsWhiteToMove();
    const int enemyKing = white ? node.BlackKingSquare() : node.WhiteKingSquare();
    std::vector<TPlayed> played;
    std::vector<TMove> checking;
    for (int i = 0; i < n; ++i) {
        TChessboard* child = MakeChild(node, moves[i]);
        ASSERT_NE(child, nullptr);
        const unsigned char checker =
            white ? child->m_chBlackKingChecker : child->m_chWhiteKingChecker;
        const bool direct = child->WouldPieceAttackPos(child->m_arBoard[moves[i].to], moves[i].to,
                                                       (unsigned char)enemyKing);
        played.push_back({moves[i], checker != NO_SQUARE, checker == 64, direct});
        if (checker == NO_SQUARE) continue;
        checking.push_back(moves[i]);
        seen.doubleChecks += checker == 64;
        seen.enPassant += IsEnPassant(node, moves[i]);
        seen.castling += IsCastling(node, moves[i]);
        seen.promotions += moves[i].promotion != 0;
        seen.discovered += !direct;
    }
    const TChessboard before = node;
    const unsigned char own = white ? WHITE : BLACK;
    TBuffer side;  // the per-piece lists appended as the callers append them
    TMove* sideEnd = side.moves;
    for (int sq = 0; sq < 64; ++sq) {
        if (!(node.m_arBoard[sq] & own)) continue;
        SCOPED_TRACE(sq);
        TBuffer buffer;
        TMove* end = white ? node.FindMovesThatCheck<true>(buffer.moves, (unsigned char)sq)
                           : node.FindMovesThatCheck4Black<true>(buffer.moves, (unsigned char)sq);
        ASSERT_EQ(std::memcmp(&node, &before, sizeof node), 0) << "the query changed the node";
        buffer.ExpectRankingsKept();
        const std::vector<TMove> listed(buffer.moves, end);
        ExpectPieceList(node, played, sq, listed, PseudoMoves(node, sq));
        if (white) {
            sideEnd = node.FindMovesThatCheck<true>(sideEnd, (unsigned char)sq);
            // The candidates: every checking move, plus promotions and en-passant captures.
            TBuffer wide;
            end = node.FindMovesThatCheck<false>(wide.moves, (unsigned char)sq);
            ASSERT_EQ(std::memcmp(&node, &before, sizeof node), 0);
            for (const TMove* m = wide.moves; m != end; ++m) {
                const TPlayed* p = Find(played, *m);
                if (p && !p->checks) {
                    EXPECT_TRUE(m->promotion || IsEnPassant(node, *m)) << MovesText(node, m, 1);
                }
            }
            for (const TPlayed& p : played) {
                if (p.checks && p.move.from == sq) {
                    EXPECT_NE(std::find(wide.moves, end, p.move), end)
                        << MovesText(node, &p.move, 1);
                }
            }
        } else {
            sideEnd = std::copy(buffer.moves, end, sideEnd);
        }
    }
    // The whole side, filtered as the callers filter it.
    int count;
    if (white) {
        count = node.FilterOutIllegalWhiteMoves(side.moves, (unsigned char)(sideEnd - side.moves));
    } else {
        const bool inCheck = node.m_chBlackKingChecker != NO_SQUARE;
        TBuffer whole;
        count = node.FindMovesThatCheck4Black<true>(whole.moves);
        ASSERT_EQ(std::memcmp(&node, &before, sizeof node), 0);
        whole.ExpectRankingsKept();
        if (!inCheck) {
            EXPECT_EQ(MovesText(node, whole.moves, count),
                      MovesText(node, side.moves, (int)(sideEnd - side.moves)));
        }
        count = node.FilterOutIllegalBlackMoves<false>(whole.moves, (unsigned char)count);
        std::copy(whole.moves, whole.moves + count, side.moves);
    }
    // Black's double checks listed twice count once.
    std::vector<TMove> legal = Sorted(std::vector<TMove>(side.moves, side.moves + count));
    legal.erase(std::unique(legal.begin(), legal.end()), legal.end());
    EXPECT_EQ(CheckingText(node, legal), CheckingText(node, Sorted(checking)));
    ASSERT_EQ(std::memcmp(&node, &before, sizeof node), 0);
}

TEST(CheckingMoves, AgreeWithTheLegalMovesThatCheckOverThePerftTrees)
{
    TSeen seen;
    WalkPerftPositions([&seen](TChessboard& node, const TMove* moves, int n) {
        SCOPED_TRACE(node.GetFENCode(false));
        CheckCheckingNode(node, moves, n, seen);
    });
    EXPECT_GT(seen.promotions, 0);
    EXPECT_GT(seen.discovered, 0);
}

// The checking moves of one piece of the current node, as text.
std::string Checks(const TChessboard& node, const char* square, bool exact = true)
{
    TMove moves[64];
    const unsigned char sq = Square(square);
    const TMove* end = (node.m_arBoard[sq] & WHITE)
                           ? (exact ? node.FindMovesThatCheck<true>(moves, sq)
                                    : node.FindMovesThatCheck<false>(moves, sq))
                           : node.FindMovesThatCheck4Black<true>(moves, sq);
    return MovesText(node, moves, (int)(end - moves));
}

struct TCheckingCase {
    const char* name;
    const char* fen;
    const char* move;  // a move played from the FEN position first, or ""
    const char* square;
    const char* checks;
};

const TCheckingCase kHandCases[] = {
    {"push-promotion onto the king's rank: queen and rook", "7k/1P6/8/8/8/8/8/K7 w", "", "b7",
     "b7-b8Q b7-b8R"},
    {"promotion a knight's jump from the king on no open line: knight only",
     "8/1P6/2k5/8/8/8/8/K7 w", "", "b7", "b7-b8N"},
    {"king below on the pawn's file: the square left does not block", "8/4P3/8/8/4k3/8/8/K7 w", "",
     "e7", "e7-e8Q e7-e8R"},
    {"capture-promotion whose diagonal runs back through the pawn's square",
     "4r3/3P4/8/1k6/8/8/8/K7 w", "", "d7", "d7:e8Q d7:e8B"},
    {"promotion checking twice: directly and by leaving the file, listed once",
     "nk6/1P6/8/8/8/8/8/1R5K w", "", "b7", "b7:a8Q b7:a8R b7:a8B b7:a8N"},
    {"en passant opening the fifth rank, once for two line pieces", "8/3p4/8/k3P1RQ/8/8/8/7K b",
     "d7-d5", "e5", "e5-d6"},
    {"en passant whose capturing pawn checks", "8/2kp4/8/4P3/8/8/8/K7 b", "d7-d5", "e5", "e5-d6"},
    {"the same for Black", "8/8/2k5/8/3p4/8/4PK2/8 w", "e2-e4", "d4", "d4-e3"},
    {"en passant off the king's lines uncovering the diagonal the double step blocked",
     "k7/3p4/8/4P3/4B3/8/8/7K b", "d7-d5", "e5", "e5-d6"},
    {"castling: discovered along the first rank", "8/8/8/8/8/8/8/1k2K2R w K", "", "e1",
     "Ke1-e2 Ke1-d2 Ke1-f2 0-0"},
    {"castling: the rook checks on the f-file", "8/8/8/5k2/8/8/8/4K2R w K", "", "e1", "0-0"},
    {"castling: the rook checks on the d-file", "8/8/8/3k4/8/8/8/R3K3 w Q", "", "e1", "0-0-0"},
    {"knight between rook and king: the double check once, in its direct place",
     "8/8/8/8/8/K7/8/R2N3k w", "", "d1", "Nd1-f2 Nd1-c3 Nd1-b2 Nd1-e3"},
    {"the mirror for Black lists the double check twice", "r2n3K/8/k7/8/8/8/8/8 b", "", "d8",
     "Nd8-f7 Nd8-c6 Nd8-b7 Nd8-e6 Nd8-f7"},
    {"a pinned piece is listed all the same", "4r1k1/8/8/8/8/8/4B3/4K3 w", "", "e2", "Be2-c4"},
    {"a pawn beside the king on its rank captures onto the king's file", "8/8/4n3/R2Pk3/8/8/8/K7 w",
     "", "d5", "d5-d6 d5:e6"},
};

TEST(CheckingMoves, HandCases)
{
    for (const TCheckingCase& c : kHandCases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        if (*c.move) {
            ASSERT_TRUE(line.Play(c.move)) << c.move;
        }
        const TChessboard before = line.Node();
        EXPECT_EQ(Checks(line.Node(), c.square), c.checks);
        EXPECT_EQ(std::memcmp(&line.Node(), &before, sizeof before), 0);
    }
}

// The hand positions walked three plies deep, where the published trees reach no double
// check, no checking en passant and no checking castling.
TEST(CheckingMoves, AgreeWithTheLegalMovesThatCheckAroundTheHandCases)
{
    TSeen seen;
    for (const TCheckingCase& c : kHandCases) {
        SCOPED_TRACE(c.fen);
        TLineOfPlay line(c.fen);
        WalkPerftTree(line.Root(), 3, [&seen](TChessboard& node, const TMove* moves, int n) {
            SCOPED_TRACE(node.GetFENCode(false));
            CheckCheckingNode(node, moves, n, seen);
        });
    }
    EXPECT_GT(seen.doubleChecks, 0);
    EXPECT_GT(seen.enPassant, 0);
    EXPECT_GT(seen.castling, 0);
    EXPECT_GT(seen.promotions, 0);
    EXPECT_GT(seen.discovered, 0);
}

// White's whole side in one call against the lists piece by piece from a1 upwards: the same
// moves in the same order, the ranking bytes and the node left alone.
void ExpectWholeWhiteSideAsPieceByPiece(const TChessboard& node)
{
    if (node.m_chBlackKingChecker != NO_SQUARE) return;
    const TChessboard before = node;
    TBuffer pieces, whole;
    TMove* end = pieces.moves;
    for (int sq = 0; sq < 64; ++sq)
        if (node.m_arBoard[sq] & WHITE) end = node.FindMovesThatCheck<true>(end, (unsigned char)sq);
    TMove* const wholeEnd = node.FindWhiteMovesThatCheck(whole.moves);
    ASSERT_EQ(std::memcmp(&node, &before, sizeof node), 0) << "the query changed the node";
    whole.ExpectRankingsKept();
    ASSERT_EQ(std::vector<TMove>(whole.moves, wholeEnd), std::vector<TMove>(pieces.moves, end))
        << MovesText(node, whole.moves, (int)(wholeEnd - whole.moves)) << " against "
        << MovesText(node, pieces.moves, (int)(end - pieces.moves));
}

// Random placements, crowded and sparse, the perft trees and the hand positions walked three
// plies deep (castling, en passant and double checks).
TEST(CheckingMoves, WholeWhiteSideAgreesWithThePieceLists)
{
    for (const auto& [count, pieces, seed] : {std::tuple{3000, 20, 20261229u}, {3000, 6, 1229u}}) {
        for (const std::string& placement : RandomPlacements(count, pieces, seed)) {
            SCOPED_TRACE(placement);
            ExpectWholeWhiteSideAsPieceByPiece(PlacementBoard(placement));
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
    const auto walk = [](TChessboard& node, const TMove*, int) {
        SCOPED_TRACE(node.GetFENCode(false));
        ExpectWholeWhiteSideAsPieceByPiece(node);
    };
    WalkPerftPositions(walk);
    for (const TCheckingCase& c : kHandCases) {
        TLineOfPlay line(c.fen);
        WalkPerftTree(line.Root(), 3, walk);
    }
}

TEST(CheckingMoves, EnPassantAtTheRootComesFromTheProblem)
{
    TLineOfPlay line("8/8/8/k2pP1RQ/8/8/8/7K w");
    EXPECT_EQ(Checks(line.Root(), "e5"), "");
    line.Problem().m_nEnPassantSquare = Square("d5");
    EXPECT_EQ(Checks(line.Root(), "e5"), "e5-d6");
    EXPECT_EQ(Checks(line.Root(), "e5", false), "e5-d6");
}

TEST(CheckingMoves, CandidatesTakeEveryPromotionAndEnPassantOnAKingLine)
{
    TLineOfPlay line("8/1P6/8/8/8/8/8/K5k1 w");
    EXPECT_EQ(Checks(line.Node(), "b7"), "");
    EXPECT_EQ(Checks(line.Node(), "b7", false), "b7-b8Q b7-b8R b7-b8B b7-b8N");
    // The captured pawn on the king's diagonal, nothing behind it.
    TLineOfPlay ep("8/3p4/8/4P3/8/8/k7/7K b");
    ASSERT_TRUE(ep.Play("d7-d5"));
    EXPECT_EQ(Checks(ep.Node(), "e5"), "");
    EXPECT_EQ(Checks(ep.Node(), "e5", false), "e5-d6");
}

// A black pawn held by the no-advance mark checks by its captures alone: its push, double push
// and promotion push are no checking moves, for the move maker refuses them.
TEST(CheckingMoves, AHeldBlackPawnChecksByItsCapturesAlone)
{
    struct {
        const char* name;
        const char* fen;
        const char* pawn;
        const char* plain;
        const char* held;
    } const cases[] = {
        {"the push", "7k/8/8/8/8/3p4/8/4K3 b", "d3", "d3-d2", ""},
        {"the double push", "7k/3p4/8/8/4K3/8/8/8 b", "d7", "d7-d5", ""},
        {"the promotion push", "7k/8/8/8/8/8/1p6/6K1 b", "b2", "b2-b1Q b2-b1R", ""},
        {"a capture", "7k/8/8/8/8/4p3/3N4/4K3 b", "e3", "e3:d2", "e3:d2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        EXPECT_EQ(Checks(line.Node(), c.pawn), c.plain);
        line.Root() = HoldBlackPawn(line.Root(), c.pawn);
        EXPECT_EQ(Checks(line.Node(), c.pawn), c.held);
    }
}

TEST(CheckingMoves, BlackInCheckListsTheEvasionsThatCheck)
{
    // The rook on a1 checks; b2:a1 takes it and the new queen or bishop checks along the
    // diagonal through b2, the pawn's own square; b2-b1 interposes a checking knight.
    TLineOfPlay line("8/8/8/8/8/2K5/1p6/R5k1 b");
    TMove moves[64];
    const unsigned char n = line.Node().FindMovesThatCheck4Black<true>(moves);
    EXPECT_EQ(MovesText(line.Node(), moves, n), "b2:a1Q b2:a1B b2-b1N");
}

TEST(KingSteps, IntoTheBlackKingsNeighbourhood)
{
    TLineOfPlay line("8/8/8/8/4k3/8/8/4K3 w");
    TMove moves[16] = {};
    EXPECT_EQ(line.Node().AppendMovesByWhiteKingIntoBlackKingsNeighborhood(moves, 0), 3);
    EXPECT_EQ(MovesText(line.Node(), moves, 3), "Ke1-e2 Ke1-d2 Ke1-f2");
    moves[0] = TMove{Square("e1"), Square("d2"), 0, 0};
    EXPECT_EQ(line.Node().AppendMovesByWhiteKingIntoBlackKingsNeighborhood(moves, 1), 3);
    EXPECT_EQ(MovesText(line.Node(), moves, 3), "Ke1-d2 Ke1-e2 Ke1-f2");
}

TEST(KingSteps, UncoveringAnAttackOnASquare)
{
    struct TCase {
        const char* fen;
        const char* steps;
    } cases[] = {
        {"7k/8/8/8/R2K4/8/8/8 w", "Kd4-c3 Kd4-c5 Kd4-d3 Kd4-d5 Kd4-e3 Kd4-e5"},
        // The rook on d8 sees d3 once the king has left d4; the knight covers c5.
        {"3r3k/1n6/8/8/R2K4/8/8/8 w", "Kd4-c3 Kd4-e3 Kd4-e5"},
        {"7k/8/8/8/n2K4/8/8/8 w", ""},
        {"7k/8/8/8/3K4/8/8/8 w", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TLineOfPlay line(c.fen);
        const TChessboard before = line.Node();
        TMove moves[16];
        const unsigned char n =
            line.Node().AddMovesWithDiscoveredAttackOnSquareByWhiteKing(7, 3, moves);
        EXPECT_EQ(MovesText(line.Node(), moves, n), c.steps);
        EXPECT_EQ(std::memcmp(&line.Node(), &before, sizeof before), 0);
    }
}

}  // namespace
