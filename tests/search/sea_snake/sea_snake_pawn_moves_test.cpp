// The white pawns' captures and tempo moves of the sea-snake manoeuvre, the pendulum's
// capture and checks, the forcing moves of one piece, and the rook's sweep back after it took
// a promoted piece.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/support/placement_board.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/threads/thread_info.h"
#include "search/sea_snake/sea_snake_test_board.h"

namespace {

using sea_snake_test::Sq;
using sea_snake_test::TSnakeBoard;

unsigned char PawnSq(const char* name)
{
    return static_cast<unsigned char>(Sq(name));
}

TMove PawnMove(const char* from, const char* to, unsigned char promotion = 0)
{
    return TMove{PawnSq(from), PawnSq(to), promotion, 0};
}

// A line of moves played from the board, each on a child of the last; Last() is null when a
// move could not be made.
struct TPawnLine {
    std::vector<TChessboard*> nodes;
    std::vector<TChessboard> locals = std::vector<TChessboard>(16);
    TPawnLine(TChessboard& root, std::initializer_list<TMove> moves)
    {
        nodes.push_back(&root);
        for (TMove move : moves) {
            TChessboard* at = nodes.back();
            if (!at) return;
            TChessboard* child = at->MakeChildCopy(locals[nodes.size()]);
            const bool ok = at->IsWhiteToMove() ? child->MakeWhiteMove<0, false, false>(move)
                                                : child->MakeBlackMove<0, false, false>(move, false) > 0;
            nodes.push_back(ok ? child : nullptr);
        }
    }
    TChessboard* Last() { return nodes.back(); }
};

TCustomSetOfSquares<23> Squares(std::initializer_list<const char*> names)
{
    TCustomSetOfSquares<23> set{};
    for (const char* name : names) set.Insert(PawnSq(name));
    return set;
}

// A white pawn taking on the square ahead: 1 pays off, -1 pays off but is answered, 0 not.
TEST(SeaSnakePawnMoves, CaptureAdvantage)
{
    struct TCase {
        const char* fen;
        const char* pawn;
        const char* target;
        int expected;
    } const cases[] = {
        // En passant onto a square no black pawn attacks.
        {"k7/8/8/3pP3/8/8/8/K7 w - d6 0 1", "e5", "d6", 1},
        // A black pawn defended by another, nothing behind the white pawn.
        {"k7/8/2p5/3p4/4P3/8/8/K7 w - - 0 1", "e4", "d5", 0},
        // The same with a white pawn guarding the square behind from the target's file: tolerated.
        {"k7/8/2p5/3p4/4P3/8/3P4/K7 w - - 0 1", "e4", "d5", 0},
        // From the other side it supports the capturer: answered.
        {"k7/8/2p5/3p4/4P3/8/5P2/K7 w - - 0 1", "e4", "d5", -1},
        // Undefended but unsupported: not worth it; supported: answered.
        {"k7/8/8/3p4/4P3/8/8/K7 w - - 0 1", "e4", "d5", 0},
        {"k7/8/8/3p4/4P3/8/3P4/K7 w - - 0 1", "e4", "d5", -1},
    };
    for (const TCase& c : cases) {
        TSnakeBoard b(c.fen, 21);
        const int p = Sq(c.pawn), t = Sq(c.target);
        EXPECT_EQ(b.board.IsCaptureAdvantageousInSeaSnake(static_cast<signed char>(p & 7), static_cast<signed char>(p >> 3),
                                                          static_cast<signed char>(t & 7), static_cast<signed char>(t >> 3)),
                  c.expected)
            << c.fen;
    }
}

// The least exposed pawn capture goes first, an illegal move last.
TEST(SeaSnakePawnMoves, CapturesAreRankedByExposure)
{
    // The e2 pawn is pinned on its file; g2xf3 leaves no black pawn on the f-, g- or h-file.
    TSnakeBoard b("k3r3/8/8/8/8/3p1p2/4P1P1/4K3 w - - 0 1", 21);
    TMove list[] = {PawnMove("e2", "d3"), PawnMove("g2", "f3")};
    b.board.SortCapturesByWhitePawnsInSeaSnake(list, 2);
    EXPECT_EQ(list[0], PawnMove("g2", "f3"));
    EXPECT_EQ(list[0].ranking, -15);
    EXPECT_EQ(list[1], PawnMove("e2", "d3"));
    EXPECT_EQ(list[1].ranking, 127);
}

// The pawns' waiting moves: promotions in the order queen, rook, bishop, knight; a pawn that
// alone guards a square next to the black king stays; a pinned pawn stays; a double step is
// refused next to a black pawn that could take en passant.
TEST(SeaSnakePawnMoves, TempoMoves)
{
    struct TCase {
        const char* fen;
        const char* pawn;
        std::vector<TMove> expected;
    } const cases[] = {
        {"7k/1P6/8/8/8/8/8/K7 w - - 0 1",
         "b7",
         {PawnMove("b7", "b8", PT_QUEEN), PawnMove("b7", "b8", PT_ROOK),
          PawnMove("b7", "b8", PT_BISHOP), PawnMove("b7", "b8", PT_KNIGHT)}},
        {"8/8/8/8/3k4/8/2P5/4K3 w - - 0 1", "c2", {}},
        {"8/8/8/8/3k4/8/7P/4K3 w - - 0 1", "h2", {PawnMove("h2", "h3"), PawnMove("h2", "h4")}},
        {"k7/8/7b/8/8/8/3P4/2K5 w - - 0 1", "d2", {}},
        {"k7/8/8/6p1/8/8/7P/K7 w - - 0 1", "h2", {PawnMove("h2", "h3")}},
    };
    for (const TCase& c : cases) {
        TSnakeBoard b(c.fen, 21);
        TMove out[kSideMoves];
        const unsigned char n = b.board.FindMovesToLoseTempoInSeaSnake(Squares({c.pawn}), -1, out, nullptr, -1);
        std::vector<TMove> got(out, out + n);
        EXPECT_EQ(got, c.expected) << c.fen;
    }
}

// Who may take the pendulum: not next to the black king; right after it left its squares it
// is found on Black's destination.
TEST(SeaSnakePawnMoves, PendulumCaptures)
{
    TSnakeBoard b("k6b/p7/P1N5/8/8/8/8/4K3 w - - 0 1", 21);
    auto& info = b.Info().m_seaSnakeInfo;
    info.m_cPendulumSquare2 = static_cast<signed char>(Sq("h8"));
    info.m_cPendulumSquare1 = static_cast<signed char>(Sq("g7"));
    info.m_cPendulumPiece = static_cast<signed char>(BB);
    TMove out[kSideMoves];
    EXPECT_EQ(b.board.FindMovesToCapturePendulum(out), 0);  // nothing attacks h8
    TPawnLine line(b.board, {PawnMove("e1", "e2"), PawnMove("h8", "e5")});
    ASSERT_TRUE(line.Last());
    ASSERT_EQ(line.Last()->FindMovesToCapturePendulum(out), 1);
    EXPECT_EQ(out[0], PawnMove("c6", "e5"));
    // Pendulum square 1 is open to capture once the pendulum stands there, unless another
    // black piece defends it.
    EXPECT_TRUE(b.board.IsPendulumCapturableOnApproachableSquare());
    TSnakeBoard defended("k3n2b/p7/P1N5/8/8/8/8/4K3 w - - 0 1", 21);
    defended.Info().m_seaSnakeInfo = info;
    EXPECT_FALSE(defended.board.IsPendulumCapturableOnApproachableSquare());
    // A pendulum next to the black king is never taken.
    TSnakeBoard k("8/8/8/8/3k4/4b3/8/4RK2 w - - 0 1", 21);
    EXPECT_FALSE(k.board.CanPendulumBeCapturedBy(static_cast<signed char>(Sq("e3")), static_cast<signed char>(Sq("e1"))));
}

// A bishop on the other square colour than the white king never checks; a check from the
// excluded square never makes a pawn step bad, one from a square the pawn guarded does.
TEST(SeaSnakePawnMoves, PendulumChecks)
{
    struct TCase {
        const char* fen;
        bool checks;
    } const cases[] = {
        {"k7/8/8/2b5/8/8/8/4K3 b - - 0 1", true},
        {"k7/8/8/2b5/8/8/8/5K2 b - - 0 1", false},
    };
    for (const TCase& c : cases) {
        TSnakeBoard b(c.fen, 20);
        TCustomSetOfSquares<23> checks{};
        EXPECT_EQ(b.board.CanPendulumCheck(static_cast<signed char>(Sq("c5")), checks), c.checks) << c.fen;
    }
    // The pawn on c2 guards b3; once it steps, the bishop checks from b3.
    TSnakeBoard b("k7/8/8/8/8/8/b1P5/3K4 w - - 0 1", 21);
    bool check = false;
    EXPECT_TRUE(b.board.IsWhitePawnDefendingAgainstCheckByMovablePendulum(2, 1, 2, 2, static_cast<signed char>(Sq("a2")),
                                                                          check, nullptr, -1));
    EXPECT_TRUE(check);
    EXPECT_FALSE(b.board.IsWhitePawnDefendingAgainstCheckByMovablePendulum(2, 1, 2, 2, static_cast<signed char>(Sq("a2")),
                                                                           check, nullptr, static_cast<signed char>(Sq("b3"))));
}

// The forcing moves of one piece are quiet moves after which White, Black passing, mates.
TEST(SeaSnakePawnMoves, ForcingMovesNeverCheck)
{
    TSnakeBoard b("7k/6pp/8/8/8/4K3/8/R7 w - - 0 1", 9);
    TMove out[kSideMoves];
    const unsigned char n = b.board.AddForcingMovesBy<2, true>(static_cast<signed char>(Sq("a1")), 0, out);
    std::vector<TMove> got(out, out + n);
    EXPECT_NE(std::find(got.begin(), got.end(), PawnMove("a1", "b1")), got.end());
    EXPECT_EQ(std::find(got.begin(), got.end(), PawnMove("a1", "a8")),
              got.end());  // mate, but a check
    for (const TMove& move : got) {
        TChessboard local;
        const TChessboard* child = mate_search::WhiteMoveOnCopy(b.board, move, local);
        ASSERT_TRUE(child);
        EXPECT_EQ(child->m_chBlackKingChecker, NO_SQUARE);
    }
    // Appending keeps what the list holds and adds no move twice.
    const unsigned char again = b.board.AddForcingMovesBy<2, true>(static_cast<signed char>(Sq("a1")), n, out);
    EXPECT_EQ(again, n);
}

// The one black figure that broke loose since an earlier node; pawn and king moves are not
// followed, two figures give none.
TEST(SeaSnakePawnMoves, BlackFigureLetLoose)
{
    TSnakeBoard b("k7/p7/8/8/8/8/n6b/4K3 w - - 0 1", 21);
    TPawnLine knight(b.board, {PawnMove("e1", "d1"), PawnMove("a2", "c3"), PawnMove("d1", "e1"),
                               PawnMove("a7", "a6")});
    ASSERT_TRUE(knight.Last());
    EXPECT_EQ(knight.Last()->AnyBlackFigureLetLooseInSeaSnakeSince(&b.board),
              PawnSq("a2") | (PawnSq("c3") << 8));
    EXPECT_EQ(knight.Last()->AnyBlackFigureLetLooseInSeaSnakeSince(knight.Last()), 0xFFFF);
    TPawnLine kingAndPawn(b.board, {PawnMove("e1", "d1"), PawnMove("a8", "b8"),
                                    PawnMove("d1", "e1"), PawnMove("a7", "a6")});
    ASSERT_TRUE(kingAndPawn.Last());
    EXPECT_EQ(kingAndPawn.Last()->AnyBlackFigureLetLooseInSeaSnakeSince(&b.board), 0xFFFF);
    TPawnLine two(b.board, {PawnMove("e1", "d1"), PawnMove("a2", "c3"), PawnMove("d1", "e1"),
                            PawnMove("h2", "g3")});
    ASSERT_TRUE(two.Last());
    EXPECT_EQ(two.Last()->AnyBlackFigureLetLooseInSeaSnakeSince(&b.board), 0xFFFF);
}

// Running black pawns: a white rook that took the promoted queen goes back the way it came,
// unless a piece now stands on that way.
// The configuration of the running-black-pawns rows: a bishop swinging b7-c6, approached
// from d5, while black pawns run; the heuristic switched on.
TChessboard::TSeaSnakeInfo& RunningPawnsConfiguration(TSnakeBoard& b)
{
    auto& info = b.Info().m_seaSnakeInfo;
    info.m_cPendulumSquare2 = static_cast<signed char>(Sq("b7"));
    info.m_cPendulumSquare1 = static_cast<signed char>(Sq("c6"));
    info.m_cApproachSquare = static_cast<signed char>(Sq("d5"));
    info.m_cPendulumPiece = static_cast<signed char>(BB);
    info.m_bRunningBlackPawns = true;
    b.board.m_nSpecialHeuristics |= TChessboard::SH_SEASNAKE;
    return info;
}

TEST(SeaSnakePawnMoves, RookSweepsBackAfterTakingThePromotedPiece)
{
    struct TCase {
        TMove blackAnswer;
        bool sweepsBack;
    } const cases[] = {
        {PawnMove("e5", "e4"), true},
        {PawnMove("a3", "b1"), false},  // the knight stands between a1 and d1
    };
    for (const TCase& c : cases) {
        TSnakeBoard b("8/8/8/4k3/8/n7/p7/3R1K2 w - - 0 1", 13);
        RunningPawnsConfiguration(b);
        TPawnLine line(b.board, {PawnMove("f1", "f2"), PawnMove("a2", "a1", PT_QUEEN),
                                 PawnMove("d1", "a1"), c.blackAnswer});
        ASSERT_TRUE(line.Last());
        TMove out[kSideMoves];
        const uint16_t r = line.Last()->FindSeaSnakeMoves(out);
        if (c.sweepsBack) {
            ASSERT_EQ(r, 1);
            EXPECT_EQ(out[0], PawnMove("a1", "d1"));
            EXPECT_TRUE(line.Last()->m_nSpecialHeuristics & TChessboard::SH_SEASNAKE);
        } else {
            TMove all[kSideMoves];
            EXPECT_FALSE(line.Last()->m_nSpecialHeuristics & TChessboard::SH_SEASNAKE);
            EXPECT_EQ(r, mate_search::GenerateWhiteMoves(*line.Last(), all));
        }
    }
}

// The rook took a promoted queen on a1 and Black checked: a move later it goes back the way it
// came, and all the way to h1 when its capture on d1 had taken a promoted queen too.
TEST(SeaSnakePawnMoves, RookGoesBackAfterTheCheckThatFollowedItsCapture)
{
    struct TCase {
        const char* fen;
        TMove blackFirst;
        TMove expected;
    } const cases[] = {
        {"7k/6pp/8/8/5K1n/8/p2p4/7R w - - 0 1", PawnMove("d2", "d1", PT_QUEEN),
         PawnMove("a1", "h1")},
        {"7k/6pp/8/8/5K1n/8/p7/3n3R w - - 0 1", PawnMove("h7", "h6"),
         PawnMove("a1", "d1")},  // d1 held a knight
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fen);
        TSnakeBoard b(c.fen, 19);
        RunningPawnsConfiguration(b);
        TPawnLine line(b.board, {PawnMove("f4", "e4"), c.blackFirst, PawnMove("h1", "d1"),
                                 PawnMove("a2", "a1", PT_QUEEN), PawnMove("d1", "a1"),
                                 PawnMove("h4", "f2"), PawnMove("e4", "d4"), PawnMove("f2", "h3")});
        ASSERT_TRUE(line.Last());
        TMove out[kSideMoves];
        ASSERT_EQ(line.Last()->FindSeaSnakeMoves(out), 1);
        EXPECT_EQ(out[0], c.expected);
    }
}

// Kc2 a1=Q 2. Rxa1 Nf1 3. Kb2 Nd2: the rook is back on the return square with the king
// beside it and a black pawn on the second rank can still run, so the generator asks whether
// White mates or forces the loose knight home (here Ra8 mates). Each row takes away one of the
// conditions. A pawn h2 held by the no-advance mark runs only by a capture.
TEST(SeaSnakePawnMoves, KingBesideTheReturnedRookProbesTheLooseFigure)
{
    struct TCase {
        const char* fen;
        const char* kingTo;
        unsigned char returnCode;
        bool proven;
        bool heldH2 = false;
    } const cases[] = {
        {"7k/6pp/8/8/8/6n1/p6p/2KR4 w - - 0 1", "b2", WR, true},
        {"7k/6pp/8/8/8/6n1/p6p/2KR4 w - - 0 1", "b2", WQ, false},  // another piece returns
        {"7k/6pp/8/8/8/6n1/p7/2KR4 w - - 0 1", "b2", WR, false},   // no black pawn left to run
        {"7k/6pp/8/8/8/6n1/p6p/2KR4 w - - 0 1", "b3", WR, false},  // the king off the second rank
        {"7k/6pp/8/8/8/6n1/p6p/2KR4 w - - 0 1", "b2", WR, false, true},   // h1 empty, but no step
        {"7k/6pp/8/8/8/6n1/p6p/2KR2N1 w - - 0 1", "b2", WR, true, true},  // it may take on g1
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " K" + c.kingTo + (c.heldH2 ? " held h2" : ""));
        TSnakeBoard b(c.fen, 17);
        if (c.heldH2) b.board = HoldBlackPawn(b.board, "h2");
        auto& info = RunningPawnsConfiguration(b);
        info.m_cForcingReturnPiece = static_cast<signed char>(Sq("a1"));
        info.m_cForcingReturnPieceCode = static_cast<signed char>(c.returnCode);
        TPawnLine line(b.board,
                       {PawnMove("c1", "c2"), PawnMove("a2", "a1", PT_QUEEN), PawnMove("d1", "a1"),
                        PawnMove("g3", "f1"), PawnMove("c2", c.kingTo), PawnMove("f1", "d2")});
        ASSERT_TRUE(line.Last());
        TMove out[kSideMoves];
        const uint16_t r = line.Last()->FindSeaSnakeMoves(out);
        EXPECT_EQ((r & 0xFF00) == 0x100, c.proven) << r;
    }
}

}  // namespace

namespace {

// Kf1 e6-e5: the recorded white pawn on d4 may take the black pawn (supported from c2, so
// the capture is answered but pays off); the generator keeps the heuristic and offers the
// capture first, then the pawn's step and the king's moves.
TEST(SeaSnakePawnMoves, ARecordedPawnsCaptureLeadsTheList)
{
    TSnakeBoard b("k7/p7/P3p3/8/3P4/8/2P5/4K3 w - - 0 1", 11);
    auto& info = b.Info().m_seaSnakeInfo;
    info.m_cPendulumSquare2 = static_cast<signed char>(Sq("g7"));
    info.m_cPendulumSquare1 = static_cast<signed char>(Sq("h6"));
    info.m_cApproachSquare = static_cast<signed char>(Sq("g5"));
    info.m_cPendulumPiece = static_cast<signed char>(BB);
    b.Info().m_seaSnakeRecordedWhitePawns.Clear();
    b.Info().m_seaSnakeRecordedWhitePawns.Insert(PawnSq("d4"));
    b.board.m_nSpecialHeuristics |= TChessboard::SH_SEASNAKE;
    TPawnLine line(b.board, {PawnMove("e1", "f1"), PawnMove("e6", "e5")});
    ASSERT_TRUE(line.Last());
    TMove out[kSideMoves];
    const uint16_t r = line.Last()->FindSeaSnakeMoves(out);
    EXPECT_TRUE(line.Last()->m_nSpecialHeuristics & TChessboard::SH_SEASNAKE);
    ASSERT_EQ(r, 7);  // dxe5, d5, Ke1, Ke2, Kf2, Kg1, Kg2
    EXPECT_EQ(out[0], PawnMove("d4", "e5"));
    EXPECT_EQ(out[1], PawnMove("d4", "d5"));
    for (int i = 2; i < 7; ++i) EXPECT_EQ(out[i].from, PawnSq("f1"));
}

}  // namespace

namespace {

// The white pawn diagonally behind the black pawn that has just moved joins the pawn list,
// unless it belongs to the mating net.
TEST(SeaSnakePawnMoves, MissingWhitePawnsBesideTheMovedBlackPawn)
{
    for (bool mating : {false, true}) {
        TSnakeBoard b("k7/p7/P3p3/8/5P2/8/8/4K3 w - - 0 1", 11);
        b.Info().m_seaSnakeMatingPieces.Clear();
        if (mating) b.Info().m_seaSnakeMatingPieces.Insert(PawnSq("f4"));
        TPawnLine line(b.board, {PawnMove("e1", "f1"), PawnMove("e6", "e5")});
        ASSERT_TRUE(line.Last());
        TCustomSetOfSquares<23> pawns{};
        line.Last()->AddMissingWhitePawnsForSeaSnake(pawns);
        EXPECT_EQ(pawns.Contains(PawnSq("f4")), !mating);
        EXPECT_EQ(pawns.m_nCount, mating ? 0 : 1);
    }
}

}  // namespace
