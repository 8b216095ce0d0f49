// Board predicates the automatic choice of heuristics asks about the root position: the black
// king's room, the pieces around the two kings and the pawn patterns.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "board/support/placement_board.h"
#include "chess/search/threads/thread_info.h"
#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::TPosition;

// Packs up to four squares, the rest of the word 255.
uint32_t Targets(std::initializer_list<const char*> squares)
{
    uint32_t word = 0xFFFFFFFFu;
    int k = 0;
    for (const char* s : squares) {
        word &= ~(0xFFu << (8 * k));
        word |= (uint32_t)Sq(s) << (8 * k);
        ++k;
    }
    return word;
}

std::set<unsigned char> SetupSquares(std::initializer_list<const char*> names)
{
    std::set<unsigned char> out;
    for (const char* n : names) out.insert(Sq(n));
    return out;
}

TEST(SetupPositionTests, BlackKingsRoom)
{
    // Target squares against the white king on e1: within two squares they do not count, and
    // a 255 ends the list even when squares follow it.
    {
        TPosition p("4k3/8/8/8/8/8/8/4K3 w - - 0 1", 9);
        EXPECT_FALSE(p.node.IsThereSQMSquareAwayFromWhiteKing(255));
        EXPECT_FALSE(p.node.IsThereSQMSquareAwayFromWhiteKing(0x3838FFu));
        EXPECT_FALSE(p.node.IsThereSQMSquareAwayFromWhiteKing(Targets({"e3", "c3", "d2", "g3"})));
        EXPECT_TRUE(p.node.IsThereSQMSquareAwayFromWhiteKing(Targets({"e3", "a8"})));
        EXPECT_TRUE(p.node.IsThereSQMSquareAwayFromWhiteKing(Targets({"b3"})));
    }

    // Black pieces crowding the area around the king on e5 (nine pieces besides the king).
    struct TCrowd {
        const char* name;
        const char* fen;
        bool plain, byOccupancy;
        const char* held = nullptr;
    } const crowds[] = {
        // Two far and two held ring pieces on all four sides.
        {"four sides", "8/4p3/bb5b/2ppkpp1/8/4p3/P7/7K w - - 0 1", true, true},
        {"only eight black pieces", "8/4p3/bb6/2ppkpp1/8/4p3/P7/7K w - - 0 1", false, false},
        // A pawn held by the no-advance mark has no piece count but is one of the nine.
        {"a held pawn among the nine", "8/4p3/bb5b/2ppkpp1/8/4p3/P7/7K w - - 0 1", true, true, "e7"},
        // d5 falls to the rook and knight: only one ring piece is held.
        {"a ring piece White wins", "8/4p3/bb5b/2ppkpp1/1N6/4p3/8/3R3K w - - 0 1", false, false},
        // Left and right only, and a sparse area.
        {"two sides", "8/8/bb5b/2ppkpp1/8/pp6/P7/7K w - - 0 1", false, false},
        // Two sides only, but seven occupied squares with four black pieces, two on the ring.
        {"crowded by occupancy", "8/4P3/bb5b/2ppkpp1/8/ppP1P3/8/7K w - - 0 1", false, true},
    };
    for (const TCrowd& c : crowds) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        if (c.held) p.node = HoldBlackPawn(p.node, c.held);
        EXPECT_EQ(p.node.AreThereManyBlackPiecesInclAroundKing(false), c.plain);
        EXPECT_EQ(p.node.AreThereManyBlackPiecesInclAroundKing(true), c.byOccupancy);
    }

    // Blocked black pieces walling in the king on e5 on one side, as if it stood on the edge.
    struct TWall {
        const char* name;
        const char* fen;
        std::initializer_list<const char*> blocked;
        bool expected;
    } const walls[] = {
        {"left column and two more", "8/8/3nn3/3nk3/3nn3/8/P7/7K w - - 0 1", {"d4", "d5", "d6", "e4", "e6"}, true},
        {"same pieces, none blocked", "8/8/3nn3/3nk3/3nn3/8/P7/7K w - - 0 1", {}, false},
        {"four blocked", "8/8/3nn3/3nk3/3nn3/8/P7/7K w - - 0 1", {"d4", "d5", "d6", "e4"}, false},
        {"five blocked, no full side", "8/8/4n3/3nkn2/3nn3/8/P7/7K w - - 0 1", {"d4", "d5", "f5", "e4", "e6"}, false},
        {"king on the edge", "3nkn2/3nnn2/8/8/8/8/P7/7K w - - 0 1", {"d8", "f8", "d7", "e7", "f7"}, false},
    };
    for (const TWall& w : walls) {
        SCOPED_TRACE(w.name);
        TPosition p(w.fen, 9);
        p.info.m_setBlockedSquares.Clear();
        for (const char* s : w.blocked) p.info.m_setBlockedSquares.Insert(Sq(s));
        EXPECT_EQ(p.node.IsBlackKingBlockedAsIfOnEdge(), w.expected);
    }
}

TEST(SetupPositionTests, PiecesAroundTheKings)
{
    // The first piece along the square's rank or file decides; the board's edge does not wrap
    // and the square itself is not looked at.
    struct TLook {
        const char* fen;
        const char* square;
        bool expected;
    } const looks[] = {
        {"4k3/8/8/8/R7/8/8/4K3 w - - 0 1", "d4", true},
        {"4k3/8/8/8/R1P5/8/8/4K3 w - - 0 1", "d4", false},
        {"7k/8/8/8/Q7/8/8/4K3 w - - 0 1", "d4", false},
        {"3R4/8/8/7k/8/8/8/4K3 w - - 0 1", "d4", true},
        {"8/8/8/7k/3R4/8/8/4K3 w - - 0 1", "d4", false},
        {"k7/8/8/8/8/7R/8/4K3 w - - 0 1", "a4", false},
    };
    for (const TLook& l : looks) {
        SCOPED_TRACE(l.fen);
        TPosition p(l.fen, 9);
        EXPECT_EQ(p.node.DoesRookAttack<WR>((char)Sq(l.square)), l.expected);
    }
    {
        // The a6 rook sees d6, e6 and f6, the d1 rook d4, d5 and d6 again: five squares.
        TPosition p("8/8/R7/4k3/8/8/8/3R2K1 w - - 0 1", 9);
        EXPECT_EQ(p.node.WhiteRooksAttackBlackKingNeighborhood<false>(), 5);
    }

    // Black rooks around the white king on e1, each counted once, the one behind another on
    // the same file included; a queen adds nothing.
    {
        TPosition p("3r3k/3r4/8/8/1P6/8/r6q/4K3 w - - 0 1", 9);
        EXPECT_EQ(p.node.BlackMajorFiguresAttackingWhiteKingsNeighborhood<TChessboard::INCL_BATTERIES>(), 3);
        TPosition q("7k/8/8/8/1P6/8/7q/4K3 w - - 0 1", 9);
        EXPECT_EQ(q.node.BlackMajorFiguresAttackingWhiteKingsNeighborhood<TChessboard::INCL_BATTERIES>(), 0);
    }

    struct TFlag {
        const char* fen;
        bool expected;
    } const diagonals[] = {
        {"8/8/8/4k3/8/2p5/1B6/K7 w - - 0 1", true},  // a pawn between does not matter
        {"7Q/8/5p2/4k3/8/8/8/4K3 w - - 0 1", true},
        {"8/8/8/4k3/8/8/8/R3K3 w - - 0 1", false},  // a rook on the diagonal does not count
        {"8/8/8/4k3/8/8/2B5/4K3 w - - 0 1", false},
    };
    for (const TFlag& d : diagonals) {
        SCOPED_TRACE(d.fen);
        TPosition p(d.fen, 9);
        EXPECT_EQ(p.node.IsBishopLikeAttackOnBlackKing(), d.expected);
    }
    const TFlag defendedPawns[] = {
        {"8/8/8/4k3/4P3/3P4/8/K7 w - - 0 1", true},
        {"8/8/8/4k3/4P3/4P3/8/K7 w - - 0 1", false},  // straight behind is no defence
        {"8/8/8/4k3/4P3/8/3P4/K7 w - - 0 1", false},
    };
    for (const TFlag& d : defendedPawns) {
        SCOPED_TRACE(d.fen);
        TPosition p(d.fen, 9);
        EXPECT_EQ(p.node.WhiteDefendedPawnInBlackKingNeighbourhood(), d.expected);
    }

    // White pieces that alone guard a flight square of the king on h8 and that Black attacks.
    struct TGuard {
        const char* name;
        const char* fen;
        std::initializer_list<const char*> all, first;
    } const guards[] = {
        {"far rook attacked by a rook", "7k/R7/8/8/8/2K5/8/r7 w - - 0 1", {"a7"}, {"a7"}},
        {"far rook unattacked", "7k/R7/8/8/8/2K5/8/8 w - - 0 1", {}, {}},
        // A queen that can check safely (on b8) is left alone.
        {"far queen with a safe check", "7k/Q7/8/8/8/2K5/8/r7 w - - 0 1", {}, {}},
        {"adjacent rook, undefended", "7k/6R1/8/8/8/8/8/K7 w - - 0 1", {"g7"}, {"g7"}},
        // Defended next to the king it needs two black attackers besides.
        {"adjacent rook, defended", "7k/6R1/5K2/8/8/8/8/8 w - - 0 1", {}, {}},
        {"adjacent rook, defended, attacked twice", "7k/6R1/5K2/8/8/8/8/6r1 w - - 0 1", {"g7"}, {"g7"}},
        {"two guards", "7k/R7/1n6/8/2B5/2K5/8/r7 w - - 0 1", {"a7", "c4"}, {"a7"}},
    };
    for (const TGuard& g : guards) {
        SCOPED_TRACE(g.name);
        TPosition p(g.fen, 9);
        for (const bool firstOnly : {false, true}) {
            const TCustomSetOfSquares<23> set = p.node.GetAttackedWhitePiecesSurroundingBlackKing<true>(firstOnly);
            std::set<unsigned char> got;
            for (int i = 0; i < set.Size(); ++i) got.insert(set[i]);
            EXPECT_EQ(got, SetupSquares(firstOnly ? g.first : g.all)) << "firstOnly " << firstOnly;
        }
    }
}

// Black figures White can win (attacked more often than defended, at most by the king or a
// pinned piece) and figures White takes at once (next to the white king and undefended or
// attacked by another white piece too, elsewhere attacked at all). Pawns are no figures.
TEST(SetupPositionTests, BlackFigureUnderAttack)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool winnable, attacked;
    } const cases[] = {
        {"undefended bishop before a rook", "4k3/8/8/8/8/8/b7/R3K3 w - - 0 1", true, true},
        {"the bishop defended by a pawn", "4k3/8/8/8/8/1p6/b7/R3K3 w - - 0 1", false, true},
        {"defended by its king, attacked once", "8/8/8/8/8/8/bk6/R3K3 w - - 0 1", false, true},
        {"defended by its king, attacked twice", "8/8/8/8/8/2N5/bk6/R3K3 w - - 0 1", true, true},
        {"undefended beside the white king", "4k3/8/8/8/8/8/3n4/4K3 w - - 0 1", true, true},
        {"defended beside the white king", "4k3/8/8/8/8/2p5/3n4/4K3 w - - 0 1", false, false},
        {"defended beside the king, a rook attacks too", "4k3/8/8/8/8/2p5/3n4/3RK3 w - - 0 1", false, true},
        {"far and unattacked", "4k3/8/8/3n4/8/8/8/4K3 w - - 0 1", false, false},
        {"an attacked pawn", "4k3/8/8/8/8/8/p7/R3K3 w - - 0 1", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        EXPECT_EQ(p.node.IsAnyBlackFigureUnderAttack(true), c.winnable);
        EXPECT_EQ(p.node.IsAnyBlackFigureUnderAttack(false), c.attacked);
    }
}

TEST(SetupPositionTests, PawnPatterns)
{
    struct TFlag {
        const char* name;
        const char* fen;
        bool expected;
    };
    const TFlag surrounded[] = {
        {"boxed in by pawns", "8/8/2p1p3/2PkP3/3P4/3K4/8/8 w - - 0 1", true},
        {"black pawn above the king", "8/3p4/2p1p3/2PkP3/3P4/3K4/8/8 w - - 0 1", false},
        {"white pawn on a side file", "8/8/2p1p3/2PkP3/3P4/3K4/1P6/8 w - - 0 1", false},
        {"bishop below, edge above", "4k3/4B3/3K4/8/8/8/8/8 w - - 0 1", true},
        {"bishop without its king", "4k3/4B3/8/3K4/8/8/8/8 w - - 0 1", false},
        {"bishop Black can take", "4k3/r3B3/3K4/8/8/8/8/8 w - - 0 1", false},
    };
    for (const TFlag& c : surrounded) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        EXPECT_EQ(p.node.IsKingSurroundedByWhiteKingAndPawnsPosType<true>(), c.expected);
    }

    // Asked with the black king's square.
    const TFlag pairs[] = {
        {"pair two ranks below", "8/8/4k3/8/3PP3/8/8/K7 w - - 0 1", true},
        {"king too low", "8/8/8/8/4k3/8/3PP3/K7 w - - 0 1", false},
        {"middle pawn attacked", "8/8/4kn2/8/3PP3/8/8/K7 w - - 0 1", false},
        {"only neighbour attacked", "8/b7/4k3/8/3PP3/8/8/K7 w - - 0 1", false},
        {"other neighbour free", "8/b7/4k3/8/3PPP2/8/8/K7 w - - 0 1", true},
    };
    for (const TFlag& c : pairs) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        EXPECT_EQ(p.node.PairOfWhitePawnsInFrontOf<true>((char)p.node.m_posBlackKing.x,
                                                         (char)p.node.m_posBlackKing.y),
                  c.expected);
    }

    const TFlag minorBlocks[] = {
        {"knight before the pawn, rook behind", "7k/2r5/8/8/8/8/2p5/2N3K1 w - - 0 1", true},
        {"bishop before the pawn, queen behind", "7k/2q5/8/8/8/8/2p5/2B3K1 w - - 0 1", true},
        {"black pawn beside it", "7k/2r5/8/8/8/8/2pp4/2N3K1 w - - 0 1", false},
        {"a piece between pawn and rook", "7k/2r5/8/8/2P5/8/2p5/2N3K1 w - - 0 1", false},
    };
    for (const TFlag& c : minorBlocks) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        EXPECT_EQ(p.node.WhiteMinorFiguresBlockingBlackPawnBeforePromo(), c.expected);
    }

    struct TNear {
        const char* name;
        const char* fen;
        int seventh, withSixth;
    } const near[] = {
        {"seventh-rank pawn stopped", "r5k1/P7/8/8/8/8/8/K7 w - - 0 1", 0, 0},
        {"stopped but can capture", "rn4k1/P7/8/8/8/8/8/K7 w - - 0 1", 1, 1},
        {"free sixth-rank pawn", "7k/8/3P4/8/8/8/8/K7 w - - 0 1", 0, 1},
        {"promotion square guarded", "7k/8/3P4/b7/8/8/8/K7 w - - 0 1", 0, 0},
        {"step square guarded", "7k/8/3P4/4n3/8/8/8/K7 w - - 0 1", 0, 0},
        {"one of each", "7k/P7/3P4/8/8/8/8/K7 w - - 0 1", 1, 2},
    };
    for (const TNear& c : near) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        const std::vector<unsigned char> before(p.node.m_arBoard, p.node.m_arBoard + 64);
        EXPECT_EQ((p.node.WhitePawnsNearPromotion<true, false>()), c.seventh);
        EXPECT_EQ((p.node.WhitePawnsNearPromotion<true, true>()), c.withSixth);
        // The sixth-rank pawn lifted for the question is back.
        EXPECT_EQ(std::vector<unsigned char>(p.node.m_arBoard, p.node.m_arBoard + 64), before);
    }
}

TEST(SetupPositionTests, HeuristicChoices)
{
    // The forced-mate pass keeps heuristics: the black king on e5 off the edge, White with no
    // figure but a pawn near the king.
    struct TFFM {
        const char* name;
        const char* fen;
        int whiteMaterial, blackMaterial, free;
        bool expected;
    } const ffm[] = {
        {"pawn near the king", "8/8/8/4k3/8/3P4/8/K7 w - - 0 1", 0, 5, 1, true},
        {"White has more material", "8/8/8/4k3/8/3P4/8/K7 w - - 0 1", 5, 0, 1, false},
        {"four flight squares", "8/8/8/4k3/8/3P4/8/K7 w - - 0 1", 0, 5, 4, false},
        // Room for the king asks for two white figures not shut in (or one and close kings).
        {"two flights, no figure", "8/8/8/4k3/8/3P4/8/K7 w - - 0 1", 0, 5, 2, false},
        {"king on the edge", "4k3/8/8/8/8/3P4/8/K7 w - - 0 1", 0, 5, 1, false},
        {"pawn far from the king", "8/8/8/4k3/8/8/P7/K7 w - - 0 1", 0, 5, 1, false},
    };
    for (const TFFM& c : ffm) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        EXPECT_EQ(p.node.ShouldUseFFMWithHeuristics((int16_t)c.whiteMaterial, (int16_t)c.blackMaterial,
                                                    (unsigned char)c.free),
                  c.expected);
    }

    // The sweeping white rook: a lone rook on the first rank, White's pawn stuck, and only the
    // black king (to g8) with a move that allows no mate in one.
    struct TSweep {
        const char* name;
        const char* fen;
        int plies;
        bool expected;
        const char* held = nullptr;
    } const sweeps[] = {
        {"lone rook, stuck pawn", "7k/6pp/8/8/1p6/1P2K3/8/R7 w - - 0 1", 15, true},
        {"too short a task", "7k/6pp/8/8/1p6/1P2K3/8/R7 w - - 0 1", 13, false},
        {"a free white pawn", "7k/6pp/8/8/8/1P2K3/8/R7 w - - 0 1", 15, false},
        {"the white king on the first rank", "7k/6pp/8/8/1p6/1P6/8/R3K3 w - - 0 1", 15, false},
        {"no black pawn", "7k/8/8/8/8/4K3/8/R7 w - - 0 1", 15, false},
        // Black's one pawn, held by the no-advance mark, has no piece count but is a pawn.
        {"a held black pawn", "7k/8/8/8/1p6/1P2K3/8/R7 w - - 0 1", 15, true, "b4"},
        {"a free black knight", "n6k/6pp/8/8/1p6/1P2K3/8/R7 w - - 0 1", 15, false},
    };
    for (const TSweep& c : sweeps) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, c.plies);
        if (c.held) p.node = HoldBlackPawn(p.node, c.held);
        EXPECT_EQ(p.node.ShouldUseSweepingWhiteRook(), c.expected);
    }
}

TEST(SetupPositionTests, AlmostBlockedBlackMajors)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool expected;
    } const cases[] = {
        {"no black rook or queen", "7k/8/8/8/8/8/8/K7 w - - 0 1", false},
        {"a free rook", "7k/8/8/3r4/8/8/8/K7 w - - 0 1", false},
        {"a nearly shut-in rook", "r6k/pb6/8/8/8/8/8/K7 w - - 0 1", true},
        // The queen's one way out is the white queen on b8: taken once over, it stays blocked.
        {"a queen beside a white queen", "qQ6/pb6/7k/8/8/8/8/K7 w - - 0 1", true},
        {"the white queen taken twice over", "qQ6/pb1n4/7k/8/8/8/8/K7 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 15);
        EXPECT_EQ(p.node.AnyAlmostBlockedBlackFiguresThatCanResultInDynamicDLFU(), c.expected);
    }
}

}  // namespace
