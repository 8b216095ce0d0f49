// Pieces of the choice of the forced-mate pass: the thread settings of a level code, the swap of
// the strict edge heuristic before a forced-mate run, and the counts around the kings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chess/search/threads/thread_info.h"
#include "search/support/short_mate_support.h"
#include "support/squares.h"

namespace {

using short_mate_support::TPosition;
using B = TChessboard;

// Material as the callers pass it: 9 per queen, 5 per rook, 3 per minor piece, 1 per pawn.
short Material(const TChessboard& node, int colour)
{
    const unsigned char* c = node.m_arPieceCount;
    return (short)(9 * c[B::PC_WQ + colour] + 5 * c[B::PC_WR + colour] + 3 * c[B::PC_WB + colour] +
                   3 * c[B::PC_WN + colour] + c[B::PC_WP + colour]);
}

// The choice with the material and flight squares of the position itself, as the set-up and
// the relaxation ask it.
unsigned short Choice(const TChessboard& node)
{
    return node.ShouldUseFindForcedMate(Material(node, 0), Material(node, 1), node.GetFreeAroundBlackKing(nullptr));
}

// One position through the cascade, by the block that answers: the positions that want the
// pass in any case (their answers 1, 2, 3 and 0x302 come out as 3, 4, 5 and 0x502), a king
// without flight squares against minor pieces, a queen and bishop against a bishop-holding
// Black, a king crowded by its own figures, White's material edge and the threats.
TEST(ForcedMateChoice, CascadeAnswersByBlock)
{
    struct TCase {
        const char* name;
        const char* fen;
        unsigned short anyway, choice;
    } const cases[] = {
        {"anyway 1: three black pawns on their second rank", "4k3/7p/8/8/8/8/ppp5/4KBN1 w - - 0 1", 1, 3},
        {"anyway 2: two black rooks and White in check", "4k3/8/8/8/8/8/8/r2QK2r w - - 0 1", 2, 4},
        {"anyway 3: an edge king under pressure, no safe check",
         "r5k1/5np1/4p1b1/1n2P3/q7/B6Q/PP6/1K3R1R w - - 0 1", 3, 5},
        {"anyway 0x302: a central white king, a boxed queen",
         "8/P7/6nq/6bk/4K1nb/8/PPpp4/QN6 w - - 0 1", 0x302, 0x502},
        {"N: no flight square against four minor pieces", "6bk/6pp/8/8/8/8/PPP5/KBBNN3 w - - 0 1", 0, 3},
        {"Q: queen and bishop against a bishop", "rnb3n1/pp1p3p/8/8/5k2/8/8/QBK5 w - - 0 1", 0, 3},
        {"Q: a queen without a safe check, the king with room among its pieces",
         "7Q/8/3ppp1n/4k3/3p1p2/2n1b3/8/K7 w - - 0 1", 0, 4},
        {"K: lone queen against a bare king", "7k/8/8/8/8/8/8/KQ6 w - - 0 1", 0, 0},
        {"K: a king crowded by its defenders", "5rk1/5ppp/4b1Nn/8/8/8/QPPP4/K7 w - - 0 1", 0, 2},
        {"M to P: a shut king, a rook and minor pieces, no pawns", "3rkb2/3nn3/8/8/8/1B6/8/1NB2RK1 w - - 0 1", 0,
         2},
        {"M to P: one black figure left", "4k1n1/8/8/8/8/8/8/RB2K2R w - - 0 1", 0, 0},
        {"M to T: minor pieces short of material", "rb2k1n1/7p/8/8/8/8/8/2B1KBN1 w - - 0 1", 0, 3},
        {"P to T: a lone rook that checks at once", "7k/8/8/8/8/8/8/KR6 w - - 0 1", 0, 0},
        // A rook and bishop that check at once go to the threats, which grade the lone rook
        // without pawns; with a pawn the threats have no grade and the check decides.
        {"P to T: rook and bishop check at once", "7k/8/8/8/8/8/8/KBR5 w - - 0 1", 0, 3},
        {"P to T: the same with a pawn", "7k/8/8/8/8/8/P7/KBR5 w - - 0 1", 0, 3},
        {"K: Black's figures far from its king, two white figures", "k7/8/8/4ppp1/7r/PPP4r/7b/KQB5 w - - 0 1", 0, 0},
        // The knight g2, pinned, counts for a pawn: White is then light enough for its check.
        {"P to T: a pinned knight", "4k3/8/8/8/R3b3/8/6N1/2B4K w - - 0 1", 0, 3},
        {"P to T: Black mates at once", "4k3/r7/8/3B1N2/7R/8/6PP/7K w - - 0 1", 0, 1},
        {"P: a cornered king without flight squares", "b5nk/6pp/8/8/8/8/8/RBN1K3 w - - 0 1", 0, 0},
        {"P: two rooks against a shut king", "3nkb2/3ppp2/8/8/8/8/8/RR2K1B1 w - - 0 1", 0, 0},
        {"T: a lone queen without a bishop, far behind", "1nb2bn1/pppppppp/8/4k3/8/8/8/K6Q w - - 0 1", 0, 0},
        // Without a bishop White's material is weighed against Black's as passed in: with the
        // pawn about to promote counted, the threats would be asked and answer 3.
        {"T: no bishop, Black's pawn addition left out", "4k3/4q3/7p/7p/8/8/p7/4bNRK w - - 0 1", 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        p.info.m_nRootBlockedBlackFigures = 0;
        const TChessboard before = p.node;
        const short W = Material(p.node, 0), Bm = Material(p.node, 1);
        const unsigned char free = p.node.GetFreeAroundBlackKing(nullptr);
        EXPECT_EQ(p.node.IsFFMRecommendedAnyway(W, Bm, free), c.anyway);
        EXPECT_EQ(Choice(p.node), c.choice);
        EXPECT_EQ(std::memcmp(&before, &p.node, sizeof before), 0);  // the node is left as it was
    }
}

// A queen and knight far behind: the threats grade the pass, unless more than three black
// figures are kept blocked (far from the king, so they take nothing off Black's material).
TEST(ForcedMateChoice, QueenWithoutBishopWhileManyFiguresAreKeptBlocked)
{
    for (const int listed : {3, 4}) {
        SCOPED_TRACE(listed);
        TPosition p("rnb2bn1/pppppppp/8/4k3/8/8/8/KN5Q w - - 0 1", 9);
        p.info.m_nRootBlockedBlackFigures = 0;
        p.node.m_nSpecialHeuristics = B::SH_DONTLETFIGUREUNBLOCK;
        p.info.m_nDLFUCount = (uint8_t)listed;
        const char* squares[] = {"b8", "c8", "f8", "g8"};
        for (int i = 0; i < listed; ++i) p.info.m_arDLFUSquares[i] = p.node.m_arDLFUSquares[i] = Sq(squares[i]);
        EXPECT_EQ(Choice(p.node), listed > 3 ? 0 : 3);
    }
}

// The crowded-king answer needs three black figures beyond those blocked at the root; the
// difference is taken in one byte, so more blocked figures at the root than on the board
// count as many.
TEST(ForcedMateChoice, CrowdedKingCountsFiguresBlockedAtTheRoot)
{
    TPosition p("5rk1/5ppp/4b1Nn/8/8/8/QPPP4/K7 w - - 0 1", 9);
    const struct {
        int blocked;
        unsigned short choice;
    } cases[] = {{0, 2}, {1, 0}, {3, 0}, {4, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocked);
        p.info.m_nRootBlockedBlackFigures = (uint8_t)c.blocked;
        EXPECT_EQ(Choice(p.node), c.choice);
    }
}

// A queen and bishop against a bishop-holding Black: a black figure guarding the king's field
// is allowed only when White already bears on it twice and no black piece, pawns included,
// stands within three squares of the king.
TEST(ForcedMateChoice, QueenAndBishopAgainstALoneKing)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool expected;
    } const cases[] = {
        {"nothing guards the king's field", "rnb3n1/pp1p3p/8/8/5k2/8/8/QBK5 w - - 0 1", true},
        {"the bishop c8 guards f5, White bears twice", "rnb3n1/pp6/pp6/8/5k2/8/8/QBK5 w - - 0 1", true},
        {"the bishop c8 guards f5, White bears once", "rnb3n1/pp6/pp6/8/5k2/8/B7/Q1K5 w - - 0 1", false},
        {"guarded, a black pawn near the king", "rnb3n1/ppp4p/8/8/5k2/8/8/QBK5 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        EXPECT_EQ(p.node.IsFFMWithWhiteQueenAndBishop(Material(p.node, 0), Material(p.node, 1)), c.expected);
    }
}

// The white queen counts for little against a cornered king whose rook holds its field while
// black pawns hold the centre and White hardly bears on the king.
TEST(ForcedMateChoice, QueenOfLittleUseAgainstACorneredKing)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool expected;
    } const cases[] = {
        {"rook beside the king, four central squares held", "1b4rk/8/2p2p2/2p2p2/8/8/8/KQ6 w - - 0 1", true},
        {"only two central squares held", "1b4rk/8/2p2p2/8/8/8/8/KQ6 w - - 0 1", false},
        {"the white king three squares away", "1b4rk/8/2p1Kp2/2p2p2/8/8/8/1Q6 w - - 0 1", false},
        {"no rook on the king's field", "1b5k/8/2p2p2/2p2p2/8/3r4/8/KQ6 w - - 0 1", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        EXPECT_EQ(p.node.IsEffectOfWhiteQueensMinorInFFM(), c.expected);
    }
}

// The positions that want the pass in any case, rule by rule, with the material and flight
// squares given as the callers pass them: White far ahead of a cornered king wants nothing;
// a cornered king alone near its corner against four white figures; one working queen far
// from a king with room; a defended black pawn shelter with a defended rook beside the king;
// a crowded board with Black's queen hemmed in; a king on the edge among its own pieces; two
// rooks with three minor pieces far from the king; two rooks with two minor pieces, one rook
// holding the king's seventh rank; a shut king among its queen, rook and pawns.
TEST(ForcedMateChoice, PassWantedAnywayByRule)
{
    struct TCase {
        const char* name;
        const char* fen;
        short W, B;
        unsigned char free;
        unsigned short expected;
    } const cases[] = {
        {"White far ahead", "7k/8/8/8/8/8/8/KQRBN3 w - - 0 1", 20, 0, 3, 0},
        {"cornered king, four white figures", "7k/8/8/8/8/8/8/KQRBN3 w - - 0 1", 20, 20, 3, 1},
        {"one working queen far away", "8/8/8/4k3/Q7/B7/8/KN6 w - - 0 1", 15, 15, 3, 1},
        {"defended pawns and rook beside the king", "5r2/4bpk1/4p1p1/8/8/8/8/KQR5 w - - 0 1", 14, 30, 1, 2},
        {"crowded board, the queen hemmed in", "rnbq1bnr/pppppppp/4k3/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", 39,
         39, 0, 1},
        {"edge king among its pieces", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/3QK2R w - - 0 1", 22, 39, 0, 1},
        {"two rooks, three minor pieces", "4k3/8/8/8/8/8/8/RRBBNK2 w - - 0 1", 19, 19, 3, 1},
        {"two rooks, one on the king's seventh rank", "4k3/R7/8/8/8/8/8/1R1BNK2 w - - 0 1", 16, 16, 2, 1},
        {"shut king among queen, rook and pawns", "3qkr2/3ppp2/8/8/8/8/8/RRBBK3 w - - 0 1", 17, 17, 0, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        EXPECT_EQ(p.node.IsFFMRecommendedAnyway(c.W, c.B, c.free), c.expected);
    }
}

// The grade with mate threats, rule by rule, with the material given: a single rook without
// pawns far short of Black's material; a queen far behind; a rook with three minor pieces
// around a king off the corner, or in the corner alone unless a black figure guards its
// field; a rook of limited effect; Black's material at least twice White's; White's line
// pieces far from the king with its knight far, or near.
TEST(ForcedMateChoice, MateThreatGradeByRule)
{
    struct TCase {
        const char* name;
        const char* fen;
        short W, B;
        bool limited;
        unsigned char expected;
    } const cases[] = {
        {"single rook, no pawns", "7k/8/8/8/8/8/8/KR6 w - - 0 1", 5, 20, false, 4},
        {"queen far behind", "7k/8/8/8/8/8/8/KQ6 w - - 0 1", 9, 20, false, 2},
        {"rook and three minor pieces", "4k3/8/8/8/8/8/P7/KRBBN3 w - - 0 1", 15, 10, false, 3},
        {"the same, king cornered alone", "7k/8/8/8/8/8/P7/KRBBN3 w - - 0 1", 15, 10, false, 3},
        {"the same, a knight guards the corner", "7k/8/4n3/8/8/8/P7/KRBBN3 w - - 0 1", 15, 10, false, 0},
        {"rook of limited effect", "4k3/8/8/8/8/8/P7/KR6 w - - 0 1", 6, 4, true, 2},
        {"the same rook free", "4k3/8/8/8/8/8/P7/KR6 w - - 0 1", 6, 4, false, 0},
        {"Black twice as strong", "4k3/8/8/8/8/8/PPP5/KR6 w - - 0 1", 8, 14, false, 1},
        {"rook, bishop and knight far away", "7k/8/8/8/P7/N7/R7/KB6 w - - 0 1", 12, 18, false, 1},
        {"the knight near", "7k/8/8/4N3/P7/8/R7/KB6 w - - 0 1", 12, 18, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        EXPECT_EQ(p.node.ShouldUseFindForcedMateWithMateThreat(c.W, c.B, 0, c.limited), c.expected);
    }
}

// The grade with mate threats never reads its third argument.
TEST(ForcedMateChoice, MateThreatGradeIgnoresItsThirdArgument)
{
    for (const char* fen : {"6bk/6pp/8/8/8/8/PPP5/KBBNN3 w - - 0 1", "3rkb2/3nn3/8/8/8/1B6/8/1NB2RK1 w - - 0 1",
                            "7k/8/8/8/8/8/8/KR6 w - - 0 1"}) {
        SCOPED_TRACE(fen);
        TPosition p(fen, 9);
        const short W = Material(p.node, 0), Bm = Material(p.node, 1);
        const unsigned char grade = p.node.ShouldUseFindForcedMateWithMateThreat(W, Bm, 0, false);
        for (const unsigned char third : {1, 5, 255})
            EXPECT_EQ(p.node.ShouldUseFindForcedMateWithMateThreat(W, Bm, third, false), grade);
    }
}

// The low byte of a code is the number of raises, the high byte is added to the start level;
// level 3 instead of 2 against a king White's queen finds alone; never beyond level 9.
TEST(ForcedMateChoice, LevelCodeBecomesTheThreadSettings)
{
    const char* queen = "7k/8/8/8/8/8/8/K5Q1 w - - 0 1";  // no black piece near the king
    const char* rook = "7k/8/8/8/8/8/8/K5R1 w - - 0 1";
    struct TCase {
        const char* fen;
        unsigned short code;
        int level, raises;
    } const cases[] = {
        {queen, 1, 2, 0},       // one raise or none: the level-3 test is not made
        {rook, 2, 2, 1},
        {queen, 2, 3, 1},
        {queen, 4, 3, 3},       // three raises at most from level 3
        {rook, 4, 2, 4},
        {queen, 5, 3, 5},
        {rook, 0x502, 7, 2},
        {queen, 0x502, 8, 1},   // level and raises stop at 9
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + std::to_string(c.code));
        TPosition p(c.fen, 9);
        const uint32_t word = p.node.m_nSpecialHeuristics;
        p.info.m_cFFMOtherHeuristics = 1;
        p.info.m_nFFMWidth = 0;
        p.node.InitFFMPartiallyWithOtherHeuristics(c.code);
        EXPECT_EQ(p.info.m_nFFMLevel, c.level);
        EXPECT_EQ(p.info.m_nFFMBaseLevel, c.level);
        EXPECT_EQ(p.info.m_nFFMExtraLevels, c.raises);
        EXPECT_EQ(p.info.m_cFFMOtherHeuristics, -1);
        EXPECT_EQ(p.info.m_nFFMWidth, 1);
        EXPECT_EQ(p.node.m_nSpecialHeuristics, word);
    }
}

// Under the strict edge heuristic, a queen and bishop alone, or minor pieces against a black
// heavy piece and more black material, get the surrounded-king heuristic instead.
TEST(ForcedMateChoice, StrictEdgeSwappedForTheSurroundedKing)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool strict;
        int customRelaxations;
        bool swapped;
    } const cases[] = {
        {"queen and bishop", "4k3/8/8/8/8/8/8/KQB5 w - - 0 1", true, 0, true},
        {"queen and bishop, custom raises", "4k3/8/8/8/8/8/8/KQB5 w - - 0 1", true, 1, false},
        {"queen and bishop, plain edge", "4k3/8/8/8/8/8/8/KQB5 w - - 0 1", false, 0, false},
        {"minor pieces, Black ahead", "4k3/p7/8/8/8/8/7p/KBN2r2 w - - 0 1", true, 0, true},
        {"minor pieces, White ahead", "4k3/8/8/8/8/8/8/KBN2r2 w - - 0 1", true, 0, false},
        {"queen, bishop and knight", "4k3/8/8/8/8/8/8/KQBN4 w - - 0 1", true, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        p.info.m_bKeepKingOnEdgeStrict = c.strict;
        p.info.m_nFFMCustomRelaxations = (uint8_t)c.customRelaxations;
        p.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE | B::SH_FINDFORCEDMATE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        const uint32_t params = p.node.m_nHeuristicsParams;
        EXPECT_EQ(p.node.MakeAdjustmentInFFMPartiallyWithOtherHeuristics(), c.swapped);
        const uint32_t expected = c.swapped ? B::SH_ASSERTBLACKKINGSURROUNDED | B::SH_FINDFORCEDMATE
                                            : B::SH_KEEPKINGONTHEEDGE | B::SH_FINDFORCEDMATE;
        EXPECT_EQ(p.node.m_nSpecialHeuristics, expected);
        EXPECT_EQ(p.node.m_nHeuristicsParams, c.swapped ? p.node.CalcHeuristicsParams<false>() : params);
    }
}

// Black's hold on a square's 3 x 3 box counts the square itself; White's hold on a square's
// neighbours never does; only figures count on Black's half.
TEST(ForcedMateChoice, CountsAroundTheKings)
{
    TPosition p("k3r3/8/8/8/8/8/8/4K2R w - - 0 1", 9);  // the rook e8 checks the white king
    EXPECT_EQ(p.node.HowManyAroundAttackedByBlack<true>((char)Sq("e1")), 2);  // e1 and e2
    TCustomSetOfSquares<64> attackers{};
    attackers.m_nCount = 5;
    p.node.GetBlackAttackersOfNeighborhood<B::INCL_PINNED>(attackers, (char)Sq("e1"));
    EXPECT_EQ(std::vector<unsigned char>(attackers.m_arSquares, attackers.m_arSquares + attackers.m_nCount),
              std::vector<unsigned char>{Sq("e8")});
    EXPECT_EQ(p.node.HowManyAroundAttackedByWhite(7, 3), 2);  // h3 and h5, not h4 itself

    TPosition half("k7/8/3N4/1P5Q/8/4B3/8/K6R w - - 0 1", 9);
    EXPECT_EQ(half.node.WhiteFiguresOnTheOtherSideOfTheChessboard(), 2);  // d6 and h5
}

}  // namespace
