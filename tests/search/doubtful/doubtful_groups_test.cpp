// The heuristic groups of the doubtful-mate verification: one table of replies that break (or
// keep) the assumption of one heuristic, with the verdict and the reason the check gives, and
// the black ordering's last phase, which ends on the doubtful search's verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "board/support/placement_board.h"
#include "chess/search/doubtful/doubtful_groups_impl.h"
#include "chess/search/threads/thread_info.h"
#include "registers/support/global_register_test_support.h"
#include "search/support/ordering_node.h"
#include "search/support/short_mate_support.h"

namespace {

using short_mate_support::Play;
using short_mate_support::TPosition;
using B = TChessboard;

// One black figure on `square` kept blocked by the blocked-figure heuristic, followed where it
// goes (eff) or by its first square.
void KeepOneFigure(TPosition& p, unsigned char square, bool eff = true)
{
    p.info.m_nDLFUCount = 1;
    p.info.m_bDLFUEff = eff;
    p.info.m_arDLFUOrigSquares[0] = p.info.m_arDLFUSquares[0] = square;
    std::fill(std::begin(p.node.m_arDLFUSquares), std::end(p.node.m_arDLFUSquares), 255);
    p.node.m_arDLFUSquares[0] = square;
}

TEST(DoubtfulGroups, VerdictsOfTheHeuristicGroups)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* white;
        const char* black;
        int plies, task;
        uint32_t word;
        std::function<void(TPosition&)> set;
        signed char result;
        int32_t reason;  // checked when the result is 1
    };
    const auto none = [](TPosition&) {};
    const auto keyFileE = [](TPosition& p) { p.problem.m_nKeyLine = 4; };
    const auto keyDiagonal = [](TPosition& p) { p.problem.m_nKeyDiagonal = 14 | (21 << 8); };
    const auto corner = [](signed char n) { return [n](TPosition& p) { p.info.m_cKingNearCornerDistance = n; }; };
    const auto strictEdge = [](TPosition& p) { p.info.m_bKeepKingOnEdgeStrict = 1; };
    const auto almostStrictEdge = [](TPosition& p) {
        p.info.m_bKeepKingOnEdgeStrict = 1;
        p.info.m_bKeepKingOnEdgeAlmostStrict = 1;
    };
    const auto plainEdge = [](TPosition& p) { p.info.m_bKeepKingOnEdgeStrict = 0; };
    const auto quicker = [](TPosition& p) { p.info.m_nQuickerMateNesting = 1; };
    const auto allowance = [](uint8_t n) { return [n](TPosition& p) { p.info.m_bDontLoseFiguresExtra = n; }; };
    const auto surroundedStrict = [](TPosition& p) { p.info.m_bAssertSurroundedParam = 1; };
    const auto relaxOn = [](uint8_t n) {
        return [n](TPosition& p) { p.info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = n; };
    };
    // Inside a quicker-mate trial whose mates may run two moves longer.
    const auto extension = [](TPosition& p) {
        p.info.m_nQuickerMateNesting = 1;
        p.info.m_shQuickerMateFound = 2;
    };
    // The key white figure on `square`, pinning along a file or rank, under the plain edge.
    const auto keyFigure = [](signed char square) {
        return [square](TPosition& p) {
            p.info.m_bKeepKingOnEdgeStrict = 0;
            p.info.m_bKeyWhiteFigurePinned = 1;
            p.info.m_cKeyWhiteFigure = square;
            p.info.m_cKeyWhiteFigureSort = (uint8_t)square;
            p.info.m_cKeyWhiteFigure2 = 255;
        };
    };
    // The exception of two moves on the edge rules, with or without the pawn-only exception.
    const auto exception = [](bool pawnOnly) {
        return [pawnOnly](TPosition& p) {
            p.info.m_bKeepKingOnEdgeStrict = 0;
            p.info.m_shEdgeD = 2;
            p.info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = 1;
            p.info.m_arEdgeParams[RELAX_EXT_EDGE_ONLY] = 0;
            p.info.m_bPawnOnlyException = pawnOnly;
        };
    };
    // Black's h3 pawn held by the no-advance mark (the piece counts leave it out) under the
    // plain edge: the material exception C counting pawns, with D moves of the pawn-only
    // exception (none for 0), against the problem's start counts or, without them, the root.
    const auto heldPawn = [](uint8_t c, uint16_t d, bool startCounts) {
        return [=](TPosition& p) {
            p.info.m_bKeepKingOnEdgeStrict = 0;
            p.info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = c;
            p.info.m_arEdgeParams[RELAX_EDGE_COUNT_PAWNS] = 1;
            p.info.m_arEdgeParams[RELAX_EXT_EDGE_ONLY] = 0;
            p.info.m_shEdgeD = d;
            p.info.m_bPawnOnlyException = d != 0;
            if (!startCounts) p.problem.m_arHeuristicBytes[2] = 0;
            if (p.node.m_arBoard[23] == BP) {
                p.node.m_arBoard[23] |= BLACK_PAWN_NO_ADVANCE;
                --p.node.m_arPieceCount[B::PC_BP];
            }
        };
    };
    // One kept-blocked figure on b8, followed where it goes (eff) or by its first square.
    const auto keptOnB8 = [](bool eff) { return [eff](TPosition& p) { KeepOneFigure(p, 57, eff); }; };
    const TCase cases[] = {
        // A black rook along the key file is doubtful even where White mates at once; one that
        // enters the file is not.
        {"rook along the key file", "4r2k/8/8/8/8/8/8/1Q4K1 w - - 0 1", "Kg1-f2", "Re8-e5", 7, 9,
         B::SH_KEYLINE, keyFileE, 1, (int32_t)B::SH_KEYLINE},
        {"rook onto the key file", "7k/8/8/r7/8/8/8/1Q4K1 w - - 0 1", "Kg1-f2", "Ra5-e5", 7, 9,
         B::SH_KEYLINE, keyFileE, 0, 0},
        // Key diagonal by g2 and f3: a1-h8 lies on it, c1-a3 does not.
        {"bishop along the key diagonal", "8/8/7k/8/Q7/8/8/b3K3 w - - 0 1", "Ke1-f1", "Ba1-h8", 7, 9,
         B::SH_KEYDIAGONAL, keyDiagonal, 1, (int32_t)B::SH_KEYDIAGONAL},
        {"bishop off the key diagonal", "8/8/7k/8/Q7/8/8/2b1K3 w - - 0 1", "Ke1-f1", "Bc1-a3", 7, 9,
         B::SH_KEYDIAGONAL, keyDiagonal, 0, 0},
        // Near a corner: c3 is 2 + 2 squares away (more than 2) but only 2 moves away.
        {"corner, squares", "7K/8/8/8/3k4/8/6R1/7R w - - 0 1", "Kh8-g8", "Kd4-c3", 7, 9,
         B::SH_KEEPKINGNEARCORNER, corner(2), 1, (int32_t)B::SH_KEEPKINGNEARCORNER},
        {"corner, moves", "7K/8/8/8/3k4/8/6R1/7R w - - 0 1", "Kh8-g8", "Kd4-c3", 7, 9,
         B::SH_KEEPKINGNEARCORNER, corner(-2), 0, 0},
        // The kings too far apart for the moves left, the black king with room; or close; or far
        // apart by no more than the moves a quicker-mate trial's extension adds.
        {"kings far apart", "8/8/8/4k3/8/8/6R1/K6R w - - 0 1", "Ka1-b1", "Ke5-e6", 5, 9,
         B::SH_AREKINGSNEAR, none, 1, (int32_t)B::SH_AREKINGSNEAR},
        {"kings near", "8/8/8/4k3/8/2K5/6R1/7R w - - 0 1", "Kc3-c2", "Ke5-e4", 5, 9,
         B::SH_AREKINGSNEAR, none, 0, 0},
        {"kings far apart within a quicker mate's extension", "8/8/8/4k3/8/8/6R1/K6R w - - 0 1", "Ka1-b1",
         "Ke5-e6", 5, 9, B::SH_AREKINGSNEAR, extension, 0, 0},
        // The plain edge: a step along the edge is kept, a step off it is doubtful.
        {"edge kept", "8/7k/8/8/8/8/1R6/K7 w - - 0 1", "Ka1-a2", "Kh7-h8", 11, 13,
         B::SH_KEEPKINGONTHEEDGE, plainEdge, 0, 0},
        {"edge left", "8/7k/8/8/8/8/1R6/K7 w - - 0 1", "Ka1-a2", "Kh7-g6", 11, 13,
         B::SH_KEEPKINGONTHEEDGE, plainEdge, 1, (int32_t)B::SH_KEEPKINGONTHEEDGE},
        // Off the edge with two flight squares, but the queen can check safely beside the king:
        // the mate in one (Qd7) is looked for and found.
        {"edge left, the queen mates beside the king", "4k3/8/2K5/8/8/8/8/3Q1R2 w - - 0 1", "Rf1-f2", "Ke8-e7",
         11, 13, B::SH_KEEPKINGONTHEEDGE, plainEdge, -2, 0},
        // With the key rook on b2 holding its line, a step along the edge is judged unless a
        // check drives the king straight back (Rb6+ with g5, g7 and h5 covered), the king keeps
        // to the key figure's outer file, or fewer than half the task's plies are left.
        {"edge kept, key figure on its line", "8/7k/8/8/8/8/1R6/K7 w - - 0 1", "Ka1-a2", "Kh7-h6", 11, 13,
         B::SH_KEEPKINGONTHEEDGE | B::SH_KEYWHITEFIGURE, keyFigure(9), 1, (int32_t)B::SH_KEEPKINGONTHEEDGE},
        {"edge kept, key figure on its line, a check drives the king back", "8/7k/8/8/8/8/1R2B3/K5R1 w - - 0 1",
         "Ka1-a2", "Kh7-h6", 11, 13, B::SH_KEEPKINGONTHEEDGE | B::SH_KEYWHITEFIGURE, keyFigure(9), 0, 0},
        {"edge kept along the key figure's file", "8/7k/8/8/7P/8/8/K6R w - - 0 1", "Ka1-a2", "Kh7-h6", 11, 13,
         B::SH_KEEPKINGONTHEEDGE | B::SH_KEYWHITEFIGURE, keyFigure(7), 0, 0},
        {"edge kept, key figure on its line, late in the task", "8/7k/8/8/8/8/1R6/K7 w - - 0 1", "Ka1-a2",
         "Kh7-h6", 5, 13, B::SH_KEEPKINGONTHEEDGE | B::SH_KEYWHITEFIGURE, keyFigure(9), 2, 0},
        // The exception of two moves lets the step pass (the material rules then call the mate
        // impossible); the pawn-only exception grants it to Black without figures only while a
        // white pawn stands within two ranks of the eighth.
        {"edge left, exception", "8/7k/8/8/8/8/1R6/K7 w - - 0 1", "Ka1-a2", "Kh7-g6", 11, 13,
         B::SH_KEEPKINGONTHEEDGE, exception(false), 2, 0},
        {"edge left, pawn-only exception, no pawn", "8/7k/8/8/8/8/1R6/K7 w - - 0 1", "Ka1-a2", "Kh7-g6", 11,
         13, B::SH_KEEPKINGONTHEEDGE, exception(true), 1, (int32_t)B::SH_KEEPKINGONTHEEDGE},
        {"edge left, pawn-only exception, pawn near", "8/7k/4P3/8/8/8/1R6/K7 w - - 0 1", "Ka1-a2", "Kh7-g6",
         11, 13, B::SH_KEEPKINGONTHEEDGE, exception(true), 0, 0},
        {"edge left, pawn-only exception, pawn far", "8/7k/8/8/4P3/8/1R6/K7 w - - 0 1", "Ka1-a2", "Kh7-g6",
         11, 13, B::SH_KEEPKINGONTHEEDGE, exception(true), 1, (int32_t)B::SH_KEEPKINGONTHEEDGE},
        // A held black pawn is a pawn: Black keeps it, so White has gained nothing against
        // material exception 1, and the step is judged; measured against the root, which holds
        // the pawn as well, the plain pawn White takes is the one unit gained; and the pawn-only
        // exception, which asks for Black without pawns, is granted to Black with it even though
        // White has no pawn.
        {"edge left, a held pawn kept", "8/7k/8/8/8/7p/1R6/K7 w - - 0 1", "Ka1-a2", "Kh7-g6", 11, 13,
         B::SH_KEEPKINGONTHEEDGE, heldPawn(1, 0, true), 1, (int32_t)B::SH_KEEPKINGONTHEEDGE},
        {"edge left, a held pawn kept, a pawn taken, against the root", "8/7k/8/8/8/7p/pR6/K7 w - - 0 1",
         "Ka1:a2", "Kh7-g6", 11, 13, B::SH_KEEPKINGONTHEEDGE, heldPawn(1, 0, false), 0, 0},
        {"edge left, pawn-only exception, a held pawn", "8/7k/8/8/8/7p/1R6/K7 w - - 0 1", "Ka1-a2", "Kh7-g6",
         11, 13, B::SH_KEEPKINGONTHEEDGE, heldPawn(2, 2, true), 0, 0},
        // The plain edge with no black figure left and White a figure up: a king that steps onto
        // the second ring where White covers every square off the edge, or where one white move
        // will cover them all (seven plies or more), is not judged; with five plies the step is.
        {"edge, second ring covered", "5k2/P7/R7/5N2/8/8/8/K7 w - - 0 1", "a7-a8N", "Kf8-f7", 11, 13,
         B::SH_KEEPKINGONTHEEDGE, plainEdge, 0, 0},
        {"edge, second ring covered next move", "5k2/P7/8/R4N2/8/8/8/K7 w - - 0 1", "a7-a8N", "Kf8-f7", 11, 13,
         B::SH_KEEPKINGONTHEEDGE, plainEdge, 0, 0},
        {"edge, second ring covered next move, short", "5k2/P7/8/R4N2/8/8/8/K7 w - - 0 1", "a7-a8N", "Kf8-f7", 5,
         13, B::SH_KEEPKINGONTHEEDGE, plainEdge, 1, (int32_t)B::SH_KEEPKINGONTHEEDGE},
        // The extended edge, not strict: a king with room two steps out is judged; a king shut in
        // (no free square beside it) or, with no black figure left, standing on a corner of the
        // inner ring is not.
        {"extended edge, king with room", "8/p7/8/2ppp3/3k4/1R6/1N6/7K w - - 0 1", "Kh1-h2", "a7-a6", 11, 13,
         B::SH_KEEPKINGWITHINEXTEDGE, none, 1, (int32_t)B::SH_KEEPKINGWITHINEXTEDGE},
        {"extended edge, pawn-only exception", "8/p7/8/2ppp3/3k4/1R6/1N6/7K w - - 0 1", "Kh1-h2", "a7-a6",
         11, 13, B::SH_KEEPKINGWITHINEXTEDGE, exception(true), 1, (int32_t)B::SH_KEEPKINGWITHINEXTEDGE},
        // Two of White's heavy figures press on the king's field and two minor figures stand
        // away from it: the king's stay off the edge is judged.
        {"extended edge, two heavy figures pressing, minors away", "R6N/1p6/8/3k4/7R/K7/8/Q5N1 w - - 0 1",
         "Ka3-a4", "b7-b6", 11, 13, B::SH_KEEPKINGWITHINEXTEDGE, none, 1, (int32_t)B::SH_KEEPKINGWITHINEXTEDGE},
        {"extended edge, king shut in", "8/p7/8/2ppp1N1/3k4/1R6/1N6/7K w - - 0 1", "Kh1-h2", "a7-a6", 11, 13,
         B::SH_KEEPKINGWITHINEXTEDGE, none, 0, 0},
        {"extended edge, inner corner", "8/7p/5k2/8/8/8/R7/KN6 w - - 0 1", "Ka1-b2", "h7-h6", 11, 13,
         B::SH_KEEPKINGWITHINEXTEDGE, none, 0, 0},
        // Material exception 2 with White one figure up (the knight taken): the lone black rook
        // hanging on h5 counts as won, and the rule is suspended; a rook White does not attack
        // leaves the king's step judged.
        {"extended edge, one figure short, the rook hanging", "8/2k5/8/1n5r/8/8/8/KR6 w - - 0 1", "Rb1:b5",
         "Kc7-d6", 11, 13, B::SH_KEEPKINGWITHINEXTEDGE, relaxOn(2), 0, 0},
        {"extended edge, one figure short, the rook safe", "8/2k5/7r/1n6/8/8/8/KR6 w - - 0 1", "Rb1:b5",
         "Kc7-d6", 11, 13, B::SH_KEEPKINGWITHINEXTEDGE, relaxOn(2), 1, (int32_t)B::SH_KEEPKINGWITHINEXTEDGE},
        // The strict edge: a pawn move is never doubtful; a king move is, unless it runs into
        // a mate in one. Black never had a rook or queen, so it has lost none: the rule of a
        // Black stripped of its heavy pieces does not let the step along the edge pass.
        {"strict edge, pawn move", "7k/p7/4K3/8/8/8/8/R7 w - - 0 1", "Ra1-b1", "a7-a6", 7, 9,
         B::SH_KEEPKINGONTHEEDGE, strictEdge, 0, 0},
        {"strict edge, king move", "7k/8/4K3/8/8/8/8/R7 w - - 0 1", "Ra1-b1", "Kh8-g8", 7, 9,
         B::SH_KEEPKINGONTHEEDGE, strictEdge, 1, (int32_t)B::SH_KEEPKINGONTHEEDGE},
        {"strict edge, king walks into a mate", "7k/8/6K1/8/8/8/8/R7 w - - 0 1", "Ra1-b1", "Kh8-g8", 7, 9,
         B::SH_KEEPKINGONTHEEDGE, strictEdge, -2, 0},
        // The king leaves the eighth rank over a white pawn: with no black piece but the king
        // beside it defending the square it left, and Black down to one figure, White's rook
        // coming to a8 excuses the step; a knight defending the square, or two black figures,
        // leave it judged.
        {"strict edge, king leaves the pawn's square, a rook can come", "4k3/4P3/8/8/8/8/8/R5K1 w - - 0 1",
         "Kg1-h1", "Ke8-d7", 7, 9, B::SH_KEEPKINGONTHEEDGE, strictEdge, 0, 0},
        {"strict edge, king leaves the pawn's square, a knight defends it", "4k3/2n1P3/8/8/8/8/8/R5K1 w - - 0 1",
         "Kg1-h1", "Ke8-d7", 7, 9, B::SH_KEEPKINGONTHEEDGE, strictEdge, 1, (int32_t)B::SH_KEEPKINGONTHEEDGE},
        {"strict edge, king leaves the pawn's square, two black figures", "4k3/4P3/8/n6n/8/8/8/R5K1 w - - 0 1",
         "Kg1-h1", "Ke8-d7", 7, 9, B::SH_KEEPKINGONTHEEDGE, strictEdge, 1, (int32_t)B::SH_KEEPKINGONTHEEDGE},
        // Almost strict, the king on its start square: a knight put between the checking rook
        // and the king, on a square only the king defends, passes when White no longer attacks
        // the square with the rook lifted; the bishop on c4 still does, and Rb8:g8 mates.
        {"almost strict edge, knight interposes beside the king", "7k/6pp/5n2/8/8/8/8/KR6 w - - 0 1", "Rb1-b8",
         "Nf6-g8", 7, 9, B::SH_KEEPKINGONTHEEDGE, almostStrictEdge, 0, 0},
        {"almost strict edge, knight interposes beside the king, a bishop hits the square",
         "7k/6pp/5n2/8/2B5/8/8/KR6 w - - 0 1", "Rb1-b8", "Nf6-g8", 7, 9, B::SH_KEEPKINGONTHEEDGE, almostStrictEdge,
         -2, 0},
        // Black's only figure a knight: White's rooks still mate through a safe check with a
        // single defence.
        {"strict edge, rooks against a knight", "k2K4/6R1/8/8/8/3R3P/8/1n6 w - - 0 1", "Rd3-d4", "Ka8-b8", 7, 9,
         B::SH_KEEPKINGONTHEEDGE, strictEdge, -2, 0},
        // White without a queen, its pawn on e7 promoting at once without a threat: the pawn
        // counts as the queen White lacks, and against a Black without figures the five-ply
        // probe finds the mate that refutes the king's step.
        {"strict edge, a pawn about to promote against a lone king", "2K5/4P3/8/8/8/3R4/8/6k1 w - - 0 1",
         "Rd3-d2", "Kg1-f1", 7, 9, B::SH_KEEPKINGONTHEEDGE, strictEdge, -2, 0},
        // Inside a quicker-mate search the sea-snake group ends the check before the material
        // rules (which would call the mate impossible here).
        {"sea snake inside a quicker mate", "8/8/8/4k3/8/8/8/K6R w - - 0 1", "Ka1-b1", "Ke5-e6", 5, 9,
         B::SH_SEASNAKE, quicker, 0, 0},
        {"sea snake outside", "8/8/8/4k3/8/8/8/K6R w - - 0 1", "Ka1-b1", "Ke5-e6", 5, 9,
         B::SH_SEASNAKE, none, 2, 0},
        // A lost knight: beyond the allowance doubtful, within it the material rules decide.
        {"lost figure", "8/8/8/4k3/3N4/8/8/R6K w - - 0 1", "Ra1-b1", "Ke5:d4", 7, 9,
         B::SH_DONTLOSEANYFIGURES, allowance(0), 1, (int32_t)B::SH_DONTLOSEANYFIGURES},
        {"lost figure within the allowance", "8/8/8/4k3/3N4/8/8/R6K w - - 0 1", "Ra1-b1", "Ke5:d4", 7, 9,
         B::SH_DONTLOSEANYFIGURES, allowance(1), 2, 0},
        // A kept-blocked rook: into the corner it changes nothing; leaving its first square
        // for a square the knight covers it hangs (the material rules then decide); for a safe
        // square it is doubtful.
        {"kept rook into the corner", "1r5k/8/8/8/8/8/5R2/3Q2K1 w - - 0 1", "Kg1-h1", "Rb8-a8", 7, 9,
         B::SH_DONTLETFIGUREUNBLOCK, keptOnB8(true), 0, 0},
        {"kept rook left hanging", "1r5k/8/8/8/8/8/8/2N4K w - - 0 1", "Kh1-g1", "Rb8-b3", 7, 9,
         B::SH_DONTLETFIGUREUNBLOCK, keptOnB8(false), 2, 0},
        {"kept rook released", "1r5k/8/8/8/8/8/8/2N4K w - - 0 1", "Kh1-g1", "Rb8-b4", 7, 9,
         B::SH_DONTLETFIGUREUNBLOCK, keptOnB8(false), 1, (int32_t)B::SH_DONTLETFIGUREUNBLOCK},
        // The surrounded king with room to spare.
        {"king not surrounded", "8/8/8/4k3/8/8/8/K6R w - - 0 1", "Ka1-b1", "Ke5-e4", 11, 13,
         B::SH_ASSERTBLACKKINGSURROUNDED, none, 1, (int32_t)B::SH_ASSERTBLACKKINGSURROUNDED},
        {"king not surrounded, strict", "8/8/8/4k3/8/8/8/K6R w - - 0 1", "Ka1-b1", "Ke5-e4", 11, 13,
         B::SH_ASSERTBLACKKINGSURROUNDED, surroundedStrict, 1, (int32_t)B::SH_ASSERTBLACKKINGSURROUNDED},
        // Six flight squares on b7, five of them on the edge, against four allowed: with three
        // white queens the edge squares count half, whatever White's other figures, and the
        // room is no more than allowed; with two queens and a rook they count whole.
        {"surrounded king, three queens", "1k5N/8/7N/P2P4/8/5K2/6Q1/4Q2Q w - - 0 1", "Kf3-e3", "Kb8-b7", 13,
         13, B::SH_ASSERTBLACKKINGSURROUNDED, none, 0, 0},
        {"surrounded king, two queens and a rook", "1k5N/8/7N/P2P4/8/5K2/6Q1/4R2Q w - - 0 1", "Kf3-e3",
         "Kb8-b7", 13, 13, B::SH_ASSERTBLACKKINGSURROUNDED, none, 1, (int32_t)B::SH_ASSERTBLACKKINGSURROUNDED},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, c.plies, c.task);
        c.set(p);
        p.node.m_nSpecialHeuristics = c.word;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard& black = Play(p.node, c.white);
        TChessboard& white = Play(black, c.black);
        TMove reply = white.m_lastMove;
        p.info.m_nLogHeuristic = 0;
        const uint8_t nesting = p.info.m_nDoubtfulNesting;
        const signed char result = white.IsMateDoubtful<true, false>(&reply);
        EXPECT_EQ(result, c.result) << "reason " << p.info.m_nLogHeuristic;
        if (c.result == 1) {
            EXPECT_EQ(p.info.m_nLogHeuristic, c.reason);
        }
        EXPECT_EQ(p.info.m_nDoubtfulNesting, nesting);
        // Without the reply the verdict is the same.
        p.info.m_nQuickerMateNesting = 0;
        c.set(p);
        EXPECT_EQ((white.IsMateDoubtful<false, false>(nullptr)), result);
    }
}

// The plain edge with an exception of two moves: the king's step off the edge is granted the
// exception, the reply marked and the ply limit set four plies on; asked without the reply's
// move (a probe's question) the step passes on and the limit stays.
TEST(DoubtfulGroups, TheEdgeExceptionIsGrantedOnlyForAReply)
{
    for (const bool withMove : {true, false}) {
        SCOPED_TRACE(withMove);
        TPosition p("7k/8/8/8/8/8/8/KQ6 w - - 0 1", 7, 9);
        p.info.m_bKeepKingOnEdgeStrict = 0;
        p.info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = 2;
        p.info.m_arEdgeParams[RELAX_EXT_EDGE_ONLY] = 0;
        p.info.m_shEdgeD = 2;
        p.info.m_shEdgeM = 77;
        p.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard& white = Play(Play(p.node, "Ka1-a2"), "Kh8-g7");
        TMove reply = white.m_lastMove;
        EXPECT_EQ((white.IsMateDoubtful<false, false>(withMove ? &reply : nullptr)), 0);
        EXPECT_EQ(p.info.m_shEdgeM, withMove ? 1 : 77);
        EXPECT_EQ((reply.promotion & 0x20) != 0, withMove);
    }
}

// The almost strict edge, the black king away from its start square (b8): Black's a6 pawn
// takes the knight on b5, and the white pawn it held on a5 rushes at the king and mates within
// four moves. The pawn move is refuted, not doubtful.
TEST(DoubtfulGroups, AlmostStrictEdgePawnMoveThatAWhitePawnRushPunishes)
{
    TPosition p("k7/8/p7/PN6/8/8/6R1/4K2Q w - - 0 1", 13, 13);
    p.info.m_bKeepKingOnEdgeStrict = 1;
    p.info.m_bKeepKingOnEdgeAlmostStrict = 1;
    p.info.m_cAlmostStrictSquare = 57;
    p.info.m_shAlmostStrictPly = 13;
    p.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    TChessboard& white = Play(Play(p.node, "Qh1-g1"), "a6:b5");
    ASSERT_EQ((white.IsItMoveByUltimatelyBlockedBlackPawn<true, 2>()), 2);
    TMove reply = white.m_lastMove;
    EXPECT_EQ((white.IsMateDoubtful<true, false>(&reply)), -2);
}

// The almost strict edge: a start square stored at g8 (by another line) stops being the
// king's start once the king has stepped onto it in this line (h8-h7-g8), and the step is
// judged. With nothing stored a step back onto the root's king square still passes.
TEST(DoubtfulGroups, AlmostStrictKingStepsAgainstTheStoredStartSquare)
{
    struct TCase {
        const char* name;
        uint8_t stored;
        const char* last;
        signed char result;
    } const cases[] = {
        {"onto the stored square", 62, "Kh7-g8", 1},
        {"back onto the root's square, nothing stored", 255, "Kh7-h8", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p("7k/8/4K3/8/8/8/8/R7 w - - 0 1", 13, 13);
        p.info.m_bKeepKingOnEdgeStrict = 1;
        p.info.m_bKeepKingOnEdgeAlmostStrict = 1;
        p.info.m_cAlmostStrictSquare = c.stored;
        p.info.m_shAlmostStrictPly = 13;
        p.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard* node = &p.node;
        for (const char* move : {"Ra1-b1", "Kh8-h7", "Rb1-c1", c.last}) node = &Play(*node, move);
        TMove reply = node->m_lastMove;
        EXPECT_EQ((node->IsMateDoubtful<true, false>(&reply)), c.result);
    }
}

// The strict edge: White's pawn takes en passant the pawn Black has just pushed two squares,
// and the king then steps along the edge. White's capture took a black piece while Black's
// double step took nothing, so the step passes; a quiet white move before it leaves the step
// to be judged.
TEST(DoubtfulGroups, StrictEdgeKingStepAfterAWhiteCaptureEnPassant)
{
    struct TCase {
        const char* name;
        const char* white;
        signed char result;
    } const cases[] = {
        {"after the capture en passant", "e5:d6", 0},
        {"after a quiet move", "Rb1-c1", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p("7k/3p4/8/4P3/8/8/8/R3K3 w - - 0 1", 13, 13);
        p.info.m_bKeepKingOnEdgeStrict = 1;
        p.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard* node = &p.node;
        for (const char* move : {"Ra1-b1", "d7-d5", c.white, "Kh8-g8"}) node = &Play(*node, move);
        TMove reply = node->m_lastMove;
        EXPECT_EQ((node->IsMateDoubtful<true, false>(&reply)), c.result);
    }
}

// The strict edge: Qf4+ drives the king from f7 into g8, walled in behind the pawn on g7. The
// queen on f8 beside it is attacked by the white queen and defended only by the rook on b8,
// which the rook on b6 can take: the wall hides a mate in three (a plain search confirms it),
// and the step is refuted. With the white rook on c6 the defender is out of reach, and the
// step is doubtful.
TEST(DoubtfulGroups, KingWalledInBehindAWhitePawnOnTheEighthRank)
{
    struct TCase {
        const char* name;
        const char* fen;
        signed char result;
    } const cases[] = {
        {"the defender can be taken", "1r3q2/5kPp/1R5P/8/8/8/5K1Q/8 w - - 0 1", -2},
        {"the defender out of reach", "1r3q2/5kPp/2R4P/8/8/8/5K1Q/8 w - - 0 1", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9, 9);
        p.info.m_bKeepKingOnEdgeStrict = 1;
        p.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard& white = Play(Play(p.node, "Qh2-f4"), "Kf7-g8");
        if (c.result == -2) {
            ASSERT_TRUE(short_mate_support::PlainMatesWithin(white, 3));
        }
        TMove reply = white.m_lastMove;
        EXPECT_EQ((white.IsMateDoubtful<true, false>(&reply)), c.result);
    }
}

// Under the strict extended edge Black answers Rh4+ by Ne5-c4, next to its king on b4, on a
// square only the king defends: with the rook lifted White does not attack c4, so the
// interposition is no doubt.
TEST(DoubtfulGroups, StrictExtendedEdgeInterpositionNextToTheKing)
{
    TPosition p("7K/8/8/4n3/8/1k6/8/7R w - - 0 1", 13, 13);
    p.info.m_bExtEdgeStrict = 1;
    p.node.m_nSpecialHeuristics = B::SH_KEEPKINGWITHINEXTEDGE;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    TChessboard* node = &p.node;
    for (const char* move : {"Kh8-g8", "Kb3-b4", "Rh1-h4", "Ne5-c4"}) node = &Play(*node, move);
    TMove reply = node->m_lastMove;
    EXPECT_EQ((node->IsMateDoubtful<true, false>(&reply)), 0);
}

// Four-ply lines that end on a black king move, judged by the doubtful-mate check: the same
// king move is doubtful after a quiet white move and not after a capture that the heuristic
// excuses. Under the strict extended edge: White has just taken a black knight, and Black's move
// before took nothing. Under the surrounded king: White has just taken back a black knight
// that had taken a white knight.
TEST(DoubtfulGroups, KingMovesAfterCapturesThatExcuseThem)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* line[4];
        uint32_t word;
        bool strictExtEdge;
        signed char result;
        const char* held = nullptr;  // a black pawn held by the no-advance mark
        bool rootAnalysed = true;    // the set-up recorded the root's material
    } const cases[] = {
        {"strict extended edge, quiet", "8/8/8/4k3/7n/8/R7/K6R w - - 0 1",
         {"Ka1-b1", "Ke5-d5", "Rh1-h3", "Kd5-c5"}, B::SH_KEEPKINGWITHINEXTEDGE, true, 1},
        {"strict extended edge, after a capture", "8/8/8/4k3/7n/8/R7/K6R w - - 0 1",
         {"Ka1-b1", "Ke5-d5", "Rh1:h4", "Kd5-c5"}, B::SH_KEEPKINGWITHINEXTEDGE, true, 0},
        {"surrounded king, quiet", "Q7/8/8/4k3/8/2n5/4N2R/K7 w - - 0 1",
         {"Ka1-b2", "Nc3-b1", "Rh2-h3", "Ke5-f5"}, B::SH_ASSERTBLACKKINGSURROUNDED, false, 1},
        {"surrounded king, after an exchange", "Q7/8/8/4k3/8/2n5/4N2R/K7 w - - 0 1",
         {"Ka1-b2", "Nc3:e2", "Rh2:e2", "Ke5-f5"}, B::SH_ASSERTBLACKKINGSURROUNDED, false, 0},
        // One square more than the surrounded king may have (d4, e4, f4, e6), and the queen on a2
        // has no check that would take them.
        {"surrounded king, no queen check", "8/4k3/8/2P3P1/2P3P1/8/Q7/7K w - - 0 1",
         {"Kh1-g1", "Ke7-e6", "Kg1-h1", "Ke6-e5"}, B::SH_ASSERTBLACKKINGSURROUNDED, false, 1},
        // Four squares (d4, f4, f5, e6) against three allowed, but with a second figure at hand
        // the queen checks on d5, covered by the pawn on c4: the net may still close. With the
        // queen alone the room stays doubtful.
        {"surrounded king, a safe queen check beside it", "Q7/4k3/8/2P3P1/2P5/8/8/N6K w - - 0 1",
         {"Kh1-g1", "Ke7-e6", "Kg1-h1", "Ke6-e5"}, B::SH_ASSERTBLACKKINGSURROUNDED, false, 0},
        {"surrounded king, the queen alone", "Q7/4k3/8/2P3P1/2P5/8/8/7K w - - 0 1",
         {"Kh1-g1", "Ke7-e6", "Kg1-h1", "Ke6-e5"}, B::SH_ASSERTBLACKKINGSURROUNDED, false, 1},
        // The strict edge: once White has taken Black's only rook and keeps its own, a king step
        // along the edge is not judged; with the black rook still on the board it is.
        {"strict edge, Black's rook taken", "7k/8/4K3/8/8/8/r7/R7 w - - 0 1",
         {"Ra1:a2", "Kh8-h7", "Ra2-b2", "Kh7-g8"}, B::SH_KEEPKINGONTHEEDGE, false, 0},
        {"strict edge, Black's rook kept", "7k/8/4K3/8/8/r7/8/R7 w - - 0 1",
         {"Ra1-b1", "Kh8-h7", "Rb1-b2", "Kh7-g8"}, B::SH_KEEPKINGONTHEEDGE, false, 1},
        // The root's material is the set-up's record of it: where no set-up analysed the root,
        // nothing says Black had a rook, and the step is judged.
        {"strict edge, Black's rook taken, the root not analysed", "7k/8/4K3/8/8/8/r7/R7 w - - 0 1",
         {"Ra1:a2", "Kh8-h7", "Ra2-b2", "Kh7-g8"}, B::SH_KEEPKINGONTHEEDGE, false, 1, nullptr, false},
        // White's figures are counted as queens and rooks, and bishops and knights: a White that
        // has lost its rook but promoted to a queen keeps its root material (Black's rook took
        // the rook, so the capture before the king's step excuses nothing).
        {"strict edge, Black's rook taken, White's rook traded for a queen", "8/5P2/8/7k/8/Rr6/8/4K3 w - - 0 1",
         {"f7-f8Q", "Rb3:a3", "Qf8:a3", "Kh5-h4"}, B::SH_KEEPKINGONTHEEDGE, false, 0},
        // The strict edge: the king steps back to its first square while White's rook steps
        // back too; after another rook move the step is judged.
        {"strict edge, king and rook step back", "7k/8/4K3/8/8/8/8/R7 w - - 0 1",
         {"Ra1-b1", "Kh8-g8", "Rb1-a1", "Kg8-h8"}, B::SH_KEEPKINGONTHEEDGE, false, 0},
        {"strict edge, king steps back alone", "7k/8/4K3/8/8/8/8/R7 w - - 0 1",
         {"Ra1-b1", "Kh8-g8", "Rb1-c1", "Kg8-h8"}, B::SH_KEEPKINGONTHEEDGE, false, 1},
        // The strict edge after White took a black pawn, Black's move before taking nothing: a
        // pawn that has just arrived excuses the king's step, one that stood there from the
        // start does not.
        {"strict edge, a pawn just arrived taken", "7k/8/p3K3/8/8/8/8/R7 w - - 0 1",
         {"Ke6-d6", "a6-a5", "Ra1:a5", "Kh8-g8"}, B::SH_KEEPKINGONTHEEDGE, false, 0},
        {"strict edge, a pawn of the start taken", "7k/8/4K3/p7/8/8/8/R7 w - - 0 1",
         {"Ke6-d6", "Kh8-h7", "Ra1:a5", "Kh7-g8"}, B::SH_KEEPKINGONTHEEDGE, false, 1},
        {"strict edge, a held pawn of the start taken", "7k/8/4K3/p7/8/8/8/R7 w - - 0 1",
         {"Ke6-d6", "Kh8-h7", "Ra1:a5", "Kh7-g8"}, B::SH_KEEPKINGONTHEEDGE, false, 1, "a5"},
        // Right after the queen took the black queen, the king's room is not judged yet.
        {"surrounded king, the black queen just taken", "Q7/q3k3/8/2P3P1/2P5/8/8/7K w - - 0 1",
         {"Kh1-g1", "Ke7-e6", "Qa8:a7", "Ke6-e5"}, B::SH_ASSERTBLACKKINGSURROUNDED, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 13, 13);
        if (c.held) p.node = HoldBlackPawn(p.node, c.held);
        if (c.rootAnalysed) {
            // The root's material as the set-up records it when it analyses the root.
            const unsigned char* root = p.node.m_arPieceCount;
            p.info.m_nRootBlackMajors = (uint8_t)(root[B::PC_BR] + root[B::PC_BQ]);
            p.info.m_nRootWhiteMajors = (uint8_t)(root[B::PC_WR] + root[B::PC_WQ]);
            p.info.m_nRootWhiteMinors = (uint8_t)(root[B::PC_WB] + root[B::PC_WN]);
        }
        p.info.m_bExtEdgeStrict = c.strictExtEdge;
        p.node.m_nSpecialHeuristics = c.word;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard* node = &p.node;
        for (const char* move : c.line) node = &Play(*node, move);
        TMove reply = node->m_lastMove;
        p.info.m_nLogHeuristic = 0;
        EXPECT_EQ((node->IsMateDoubtful<true, false>(&reply)), c.result) << "reason " << p.info.m_nLogHeuristic;
    }
}

// The kept-blocked knight on c6 is the only defender of the bishop that the rook on e1 pins to
// the king on e8, and steps between them to e7 (its kept square goes with it). A plain release
// is doubtful; while the rook is the key white figure the knight only takes the bishop's place
// on the pinned line, and the check goes on to the later groups.
TEST(DoubtfulGroups, KeptDefenderTakesThePinnedFiguresPlace)
{
    for (const bool keyRook : {false, true}) {
        SCOPED_TRACE(keyRook ? "key white figure" : "no key white figure");
        TPosition p("4k3/8/2n5/4b3/8/8/8/4R2K w - - 0 1", 7, 9);
        KeepOneFigure(p, 42);
        p.node.m_nSpecialHeuristics = B::SH_DONTLETFIGUREUNBLOCK;
        if (keyRook) {
            p.info.m_cKeyWhiteFigure = 4;
            p.info.m_cKeyWhiteFigure2 = 36;
            p.info.m_bKeyWhiteFigurePinned = 1;
            p.node.m_nSpecialHeuristics |= B::SH_KEYWHITEFIGURE;
        }
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard& black = Play(p.node, "Kh1-g1");
        TChessboard& white = Play(black, "Nc6-e7");
        EXPECT_EQ(white.m_arDLFUSquares[0], 52) << "the kept entry follows the knight";
        TMove reply = white.m_lastMove;
        p.info.m_nLogHeuristic = 0;
        const signed char result = white.IsMateDoubtful<true, false>(&reply);
        if (keyRook) {
            EXPECT_EQ(result, 0) << "reason " << p.info.m_nLogHeuristic;
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(p.info.m_nLogHeuristic, (int32_t)B::SH_DONTLETFIGUREUNBLOCK);
        }
    }
}

// White with pawns only, against a black king, bishop and rook walled in by their pawns: a
// pawn on the fifth rank is no promise while a black figure or the king can still move to stop
// it (here the bishop, once e7 is empty), and keeps the line trusted while only pawns can move;
// a pawn on the fourth rank never keeps it. Black's pass in one-colour play is judged like any
// reply.
TEST(DoubtfulGroups, WhiteWithoutFiguresAgainstKeptFigures)
{
    constexpr const char* STUCK = "5brk/p3p1pp/8/4P3/8/8/8/K7 w - - 0 1";
    constexpr const char* BISHOP_FREE = "5brk/p5pp/8/4P3/8/8/8/K7 w - - 0 1";
    constexpr const char* FOURTH_RANK = "5brk/p5pp/8/8/4P3/8/8/K7 w - - 0 1";
    struct TCase {
        const char* name;
        const char* fen;
        const char* black;  // nullptr: Black passes
        bool doubtful;
    } const cases[] = {
        {"every black figure stuck", STUCK, "a7-a6", false},
        {"the bishop can move", BISHOP_FREE, "a7-a6", true},
        {"the pawn on the fourth rank", FOURTH_RANK, "a7-a6", true},
        {"Black passes, every black figure stuck", STUCK, nullptr, false},
        {"Black passes, the bishop can move", BISHOP_FREE, nullptr, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9, 9);
        KeepOneFigure(p, 62);
        p.node.m_nSpecialHeuristics = B::SH_DONTLETFIGUREUNBLOCK;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard& black = Play(p.node, "Ka1-b1");
        TChessboard* white = &black;
        if (c.black) {
            white = &Play(black, c.black);
        } else {
            white = &black.m_pStack->m_pBoards[black.m_nPliesLeft];
            *white = black;
            white->m_pParent = &black;
            const unsigned char k = black.BlackKingSquare();
            TMove pass{k, k, 0, 0};
            ASSERT_GT((white->MakeBlackMove<0, false, false>(pass, false)), 0);
        }
        TMove reply = white->m_lastMove;
        p.info.m_nLogHeuristic = 0;
        const signed char result = white->IsMateDoubtful<true, false>(&reply);
        if (c.doubtful) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(p.info.m_nLogHeuristic, (int32_t)B::SH_DONTLETFIGUREUNBLOCK);
        } else {
            EXPECT_NE(p.info.m_nLogHeuristic, (int32_t)B::SH_DONTLETFIGUREUNBLOCK) << "result " << (int)result;
        }
    }
}

// Released kept-blocked figures under the blocked-figure heuristic alone (with the listed
// extra heuristic bits): the line's moves from the root, the kept figures' first squares (the
// last reply's figure follows to its new square by hand), and the verdict.
TEST(DoubtfulGroups, ReleasedKeptFigures)
{
    struct TCase {
        const char* name;
        const char* fen;
        std::vector<std::string> moves;
        int plies;
        uint32_t word;
        std::vector<int> kept;  // first squares of the kept figures
        std::function<void(TPosition&)> set;
        signed char result;
        int dropped;  // the entry the reply's parent no longer keeps (-1 none)
    };
    const auto none = [](TPosition&) {};
    const auto strictEdge = [](TPosition& p) { p.info.m_bKeepKingOnEdgeStrict = 1; };
    const auto heldB2 = [](TPosition& p) {
        p.info.m_bKeepKingOnEdgeStrict = 1;
        p.node = HoldBlackPawn(p.node, "b2");
    };
    // The rook on a7 was listed on b8, where it was first kept (and is one of the further
    // blocked figures, whose set counts only while it is switched on); its square at the root
    // stays a7, which the test does not read.
    const auto firstOnB8 = [](bool further, bool active = true) {
        return [further, active](TPosition& p) {
            p.info.m_arDLFUSquares[0] = 57;
            if (further) p.info.m_setAdditionalDLFU.Insert(57);
            p.info.m_bAdditionalDLFUActive = further && active ? 1 : 0;
        };
    };
    const auto sweepingBishop = [](TPosition& p) { p.info.m_bSweepingWhiteBishopSortInd = 1; };
    const auto sweepingBishopHeldH6 = [](TPosition& p) {
        p.info.m_bSweepingWhiteBishopSortInd = 1;
        p.node = HoldBlackPawn(p.node, "h6");
    };
    const auto saveRuleOnly = [](TPosition& p) { p.info.m_nSaveQueenRookParam = 0; };
    const uint32_t edge = B::SH_KEEPKINGONTHEEDGE;
    const TCase cases[] = {
        // Under the strict edge a black rook left free matters more than the knight; kept as
        // well, the knight's release is doubtful.
        {"knight beside a free rook, strict edge", "7k/r7/8/8/8/2n5/8/3R2K1 w - - 0 1", {"Kg1-h1", "Nc3-e4"}, 7,
         edge, {18}, strictEdge, 0, -1},
        {"knight beside a kept rook, strict edge", "7k/r7/8/8/8/2n5/8/3R2K1 w - - 0 1", {"Kg1-h1", "Nc3-e4"}, 7,
         edge, {18, 48}, strictEdge, 1, -1},
        // A rook taken right after a capture promoted it was no rook Black had, for a pawn held by
        // the no-advance mark as for a plain one; a rook Black had, taken, leaves the knight alone.
        {"strict edge, rook just promoted and taken", "7k/8/8/8/8/2n5/1p6/R1R3K1 w - - 0 1",
         {"Kg1-h1", "b2:c1R", "Ra1:c1", "Nc3-e4"}, 9, edge, {18}, strictEdge, 1, -1},
        {"strict edge, rook just promoted by a held pawn and taken", "7k/8/8/8/8/2n5/1p6/R1R3K1 w - - 0 1",
         {"Kg1-h1", "b2:c1R", "Ra1:c1", "Nc3-e4"}, 9, edge, {18}, heldB2, 1, -1},
        {"strict edge, a rook Black had taken", "7k/8/8/8/8/2n5/7K/R1r5 w - - 0 1",
         {"Kh2-h3", "Kh8-g8", "Ra1:c1", "Nc3-e4"}, 9, edge, {18}, strictEdge, 0, -1},
        // A rook of the further blocked figures that stepped next to its first square and
        // now leaves: without that set it is a plain release.
        {"further blocked rook steps on", "7k/r7/8/8/8/8/8/2N4K w - - 0 1", {"Kh1-g1", "Ra7-a4"}, 7, 0, {48},
         firstOnB8(true), 2, -1},
        {"plain rook release", "7k/r7/8/8/8/8/8/2N4K w - - 0 1", {"Kh1-g1", "Ra7-a4"}, 7, 0, {48},
         firstOnB8(false), 1, -1},
        {"further blocked rook, set switched off", "7k/r7/8/8/8/8/8/2N4K w - - 0 1", {"Kh1-g1", "Ra7-a4"}, 7, 0,
         {48}, firstOnB8(true, false), 1, -1},
        // A figure up against a king on the edge, with a white queen and a second figure: the
        // release does not matter, and after White's quiet move the parent drops the entry.
        {"figure up, king on the edge", "7k/8/8/3n4/8/8/Q7/1b2N1K1 w - - 0 1",
         {"Qa2:b1", "Kh8-g8", "Kg1-h1", "Nd5-f4"}, 7, 0, {35}, none, 0, 0},
        // A knight that takes a defended white figure on the edge and was not forced to: the
        // capture keeps it safe, so the edge does not excuse the release.
        {"knight takes on the edge, defended", "7k/r7/8/8/8/2n5/B7/R5K1 w - - 0 1", {"Kg1-h1", "Nc3:a2"}, 7, 0,
         {18}, none, 1, -1},
        // Next to a white queen, a safe promotion with check outweighs the release.
        {"rook released, promotion with check", "k7/4P3/8/8/7q/8/r7/2Q3K1 w - - 0 1", {"Kg1-f1", "Ra2-a5"}, 7, 0,
         {8}, none, 0, -1},
        {"rook released, no promotion", "k7/8/4P3/8/7q/8/r7/2Q3K1 w - - 0 1", {"Kg1-f1", "Ra2-a5"}, 7, 0, {8},
         none, 1, -1},
        // A released pawn goes the figures' way; under the sweeping bishop's pattern, with a
        // boxed-in king and few pawns, it is left alone (the save rule alone does not do that).
        // Two figures up (both knights taken), the rook released next to a black figure that
        // guards the king: White's quiet mate in two refutes the release; with one queen and no
        // such mate the release is doubtful.
        {"two figures up, guarded king, quiet mate in two", "1r5k/5bpp/6Q1/1B6/n7/8/Q7/nK6 w - - 0 1",
         {"Kb1:a1", "Bf7-g8", "Bb5:a4", "Rb8-b4"}, 9, 0, {57}, none, -2, -1},
        {"two figures up, guarded king, one queen", "1r5k/6p1/8/1n5b/2Q5/6K1/4R3/4n3 w - - 0 1",
         {"Qc4:b5", "Bh5-g6", "Re2:e1", "Rb8-g8"}, 9, 0, {57}, none, 1, -1},
        // A figure down against the start, with a sure promotion: the coming queen does not
        // make the lost figure good, so the walled-in king's release is not judged as with
        // material to spare, and the smothered mate Nf7 of the checks only accepts it.
        {"a figure down, a sure promotion", "1b4nk/4P1pp/p6N/8/8/2N5/8/1K6 w - - 0 1",
         {"Nc3-b5", "a6:b5", "Kb1-a2", "Bb8-e5"}, 7, 0, {57}, none, 0, -1},
        // A lone queen against the king on the edge, the knight released: the two-move search
        // that accepts any of its mates sees only a partial short mate, and the check says so
        // (-1) where it would otherwise find nothing.
        {"lone queen, knight released, partial short mate", "Q7/4K3/8/8/8/5n2/8/5k2 w - - 0 1",
         {"Ke7-d8", "Nf3-e5"}, 11, 0, {21}, none, -1, -1},
        {"released pawn", "k7/2K1p3/8/8/4N3/8/8/n6n w - - 0 1", {"Ne4-c3", "e7-e5"}, 7, 0, {52}, none, 1, -1},
        {"released pawn, sweeping bishop", "k7/2K1p3/8/8/4N3/8/8/n6n w - - 0 1", {"Ne4-c3", "e7-e5"}, 7, 0,
         {52}, sweepingBishop, 2, -1},
        // With more than four pawns the released pawn is judged again, and a pawn held by the
        // no-advance mark is one of them.
        {"released pawn, sweeping bishop, five pawns", "k7/2K1pppp/7p/8/4N3/8/8/n6n w - - 0 1",
         {"Ne4-c3", "e7-e5"}, 7, 0, {52}, sweepingBishop, 1, -1},
        {"released pawn, sweeping bishop, four pawns and a held one", "k7/2K1pppp/7p/8/4N3/8/8/n6n w - - 0 1",
         {"Ne4-c3", "e7-e5"}, 7, 0, {52}, sweepingBishopHeldH6, 1, -1},
        {"released pawn, save rule without the pattern", "k7/2K1p3/8/8/4N3/8/8/n6n w - - 0 1",
         {"Ne4-c3", "e7-e5"}, 7, B::SH_SAVEQUEENROOK, {52}, saveRuleOnly, 1, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, c.plies, c.plies + 2);
        p.info.m_nDLFUCount = (uint8_t)c.kept.size();
        p.info.m_bDLFUEff = true;
        std::fill(std::begin(p.node.m_arDLFUSquares), std::end(p.node.m_arDLFUSquares), 255);
        for (size_t k = 0; k < c.kept.size(); ++k) {
            p.info.m_arDLFUOrigSquares[k] = p.info.m_arDLFUSquares[k] = (unsigned char)c.kept[k];
            p.node.m_arDLFUSquares[k] = (unsigned char)c.kept[k];
        }
        c.set(p);
        p.node.m_nSpecialHeuristics = B::SH_DONTLETFIGUREUNBLOCK | c.word;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard* node = &p.node;
        for (const std::string& m : c.moves) node = &Play(*node, m);
        TChessboard& parent = *node->m_pParent;
        for (size_t k = 0; k < c.kept.size(); ++k) {
            parent.m_arDLFUSquares[k] = (unsigned char)c.kept[k];
            node->m_arDLFUSquares[k] =
                c.kept[k] == node->m_lastMove.from ? node->m_lastMove.to : (unsigned char)c.kept[k];
        }
        TMove reply = node->m_lastMove;
        p.info.m_nLogHeuristic = 0;
        EXPECT_EQ((node->IsMateDoubtful<true, false>(&reply)), c.result) << "reason " << p.info.m_nLogHeuristic;
        if (c.result == 1) {
            EXPECT_EQ(p.info.m_nLogHeuristic, (int32_t)B::SH_DONTLETFIGUREUNBLOCK);
        }
        for (size_t k = 0; k < c.kept.size(); ++k)
            EXPECT_EQ(parent.m_arDLFUSquares[k] == 255, (int)k == c.dropped) << "entry " << k;
    }
}

// Far black pawns that cannot matter are taken off, and the rook's register, which here knows
// no mate at all, then calls the mate doubtful, but only with at most three black pawns: a
// pawn held by the no-advance mark is one of them, though the piece count leaves it out.
TEST(DoubtfulGroups, ReductionToARegisterPositionCountsAHeldPawn)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* held;
        bool reduced;
    } const cases[] = {
        {"three pawns", "8/pp5p/8/4k3/8/2K5/8/7R w - - 0 1", nullptr, true},
        {"four pawns", "8/pp5p/p7/4k3/8/2K5/8/7R w - - 0 1", nullptr, false},
        {"three pawns and a held one", "8/pp5p/p7/4k3/8/2K5/8/7R w - - 0 1", "a6", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TRegisterWorkDir dir(false);
        dir.InstallRegisterWithoutMates("R");
        TPosition p(c.fen, 21, 23);
        if (c.held) p.node = HoldBlackPawn(p.node, c.held);
        p.node.m_nSpecialHeuristics = B::SH_REDUCTIONTOGLOBREGPOS;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard& white = Play(Play(p.node, "Rh1-h2"), "Ke5-e4");
        TMove reply = white.m_lastMove;
        p.info.m_nLogHeuristic = 0;
        const signed char result = white.IsMateDoubtful<true, false>(&reply);
        EXPECT_EQ(result == 1 && p.info.m_nLogHeuristic == (int32_t)B::SH_REDUCTIONTOGLOBREGPOS, c.reduced)
            << "result " << (int)result << " reason " << p.info.m_nLogHeuristic;
    }
}

// The kept-figure test names the entry it examines in the thread record, for the searches it
// asks (the tolerant mate in two watches that figure), and leaves it there: the knight that
// moved is entry 1 with the rook listed first, entry 0 with the knight listed first. An entry
// whose figure did not move is not examined, and a reply that moves no kept figure names none.
TEST(DoubtfulGroups, KeptFigureTestNamesTheEntryItExamines)
{
    struct TCase {
        const char* name;
        std::vector<int> kept;
        const char* black;
        signed char entry;
    };
    const TCase cases[] = {
        {"knight listed second", {48, 18}, "Nc3-e4", 1},
        {"knight listed first", {18, 48}, "Nc3-e4", 0},
        {"no kept figure moves", {48, 18}, "Kh8-g8", -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p("7k/r7/8/8/8/2n5/8/3R2K1 w - - 0 1", 7, 9);
        p.info.m_nDLFUCount = (uint8_t)c.kept.size();
        p.info.m_bDLFUEff = true;
        std::fill(std::begin(p.node.m_arDLFUSquares), std::end(p.node.m_arDLFUSquares), 255);
        for (size_t k = 0; k < c.kept.size(); ++k)
            p.info.m_arDLFUOrigSquares[k] = p.info.m_arDLFUSquares[k] = p.node.m_arDLFUSquares[k] =
                (unsigned char)c.kept[k];
        p.node.m_nSpecialHeuristics = B::SH_DONTLETFIGUREUNBLOCK;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard& white = Play(Play(p.node, "Kg1-h1"), c.black);
        for (size_t k = 0; k < c.kept.size(); ++k)
            if (white.m_arDLFUSquares[k] == white.m_lastMove.from) white.m_arDLFUSquares[k] = white.m_lastMove.to;
        p.info.m_chDLFUIndexUnderTest = -1;
        TMove reply = white.m_lastMove;
        white.IsMateDoubtful<false, false>(&reply);
        EXPECT_EQ(p.info.m_chDLFUIndexUnderTest, c.entry);
    }
}

// The black ordering's last phase runs the doubtful search on the answers after the best one:
// with king and rook against a lone king in the centre every line ends in a position where no
// mate is possible in the moves left, so the phase reports no mate; with the king held on the
// edge and free to leave it, the lines where it leaves are judged doubtful by the verification,
// and the verdict stays doubtful (a "no mate" there would be stored as exact); without
// heuristics, or on a task too short for it, the kept answers stay as they are.
TEST(DoubtfulGroups, OrderingPhaseEndsOnTheDoubtfulSearch)
{
    constexpr const char* CENTRE = "7n/8/8/4k3/8/8/8/K6R w - - 0 1";
    constexpr const char* EDGE = "4k3/8/8/8/8/8/8/K6R w - - 0 1";
    struct TCase {
        const char* name;
        const char* fen;
        const char* move;
        uint32_t word;
        int task;
        int expected;  // 0: the number of answers
    } const cases[] = {
        {"no mate anywhere", CENTRE, "Rh1:h8", B::SH_CAPTUREKNIGHT, 13, -2},
        {"the king leaves the edge", EDGE, "Rh1-h2", B::SH_KEEPKINGONTHEEDGE, 13, -1},
        {"no heuristics", CENTRE, "Rh1:h8", 0, 13, 0},
        {"short task", CENTRE, "Rh1:h8", B::SH_CAPTUREKNIGHT, 11, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, c.task, c.task);
        p.node.m_nSpecialHeuristics = c.word;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        p.node.m_byMode = 1;
        TChessboard& black = Play(p.node, c.move);
        TMove answers[256];
        const int n = LegalMoves(black, answers);
        ASSERT_GE(n, 2);
        EXPECT_EQ(black.DoubtfulPhaseOfBlackOrdering(answers, n), c.expected ? c.expected : n);
        EXPECT_EQ(p.info.m_nQuickerMateDoubtfulNesting, 0);
    }
}

// In the window over the answers that change the position's nature, under the zugzwang
// heuristic, a king step onto one of the zugzwang squares of the thread's zugzwang-triangles
// record (the white queen's square, the black rook's square) takes part like a capture would:
// the doubtful search after Ke8-e7 finds the king off the edge doubtful. A step onto a corner
// of a triangle takes no part, nor does the step while the record holds no triangle, or
// without the heuristic.
TEST(DoubtfulGroups, OrderingPhaseLooksAtAnswersOntoZugzwangSquares)
{
    enum class EOn { QueenSquare, RookSquare, Corner, NoTriangle };
    struct TCase {
        const char* name;
        uint32_t word;
        EOn e7;
        int expected;  // 0: the one answer kept
    } const cases[] = {
        {"onto the queen's square", B::SH_ZUGZWANG | B::SH_KEEPKINGONTHEEDGE, EOn::QueenSquare, -1},
        {"onto the black rook's square", B::SH_ZUGZWANG | B::SH_KEEPKINGONTHEEDGE, EOn::RookSquare, -1},
        {"onto a corner of the triangle", B::SH_ZUGZWANG | B::SH_KEEPKINGONTHEEDGE, EOn::Corner, 0},
        {"no triangle recorded", B::SH_ZUGZWANG | B::SH_KEEPKINGONTHEEDGE, EOn::NoTriangle, 0},
        {"without the zugzwang heuristic", B::SH_KEEPKINGONTHEEDGE, EOn::QueenSquare, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p("4k3/8/8/8/8/8/8/K6R w - - 0 1", 15, 15);
        p.node.m_nSpecialHeuristics = c.word;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        p.node.m_byMode = 1;
        auto& record = p.info.m_zugzwangRecord;
        std::fill(std::begin(record.m_arQueenSquares), std::end(record.m_arQueenSquares), 255);
        std::fill(std::begin(record.m_arRookSquares), std::end(record.m_arRookSquares), 255);
        if (c.e7 != EOn::NoTriangle) {
            constexpr unsigned char E7 = 52;
            record.m_arQueenSquares[0] = 34;  // c5, the mirror square
            record.m_arQueenSquares[1] = c.e7 == EOn::Corner ? E7 : 26;  // a corner
            record.m_arQueenSquares[3] = c.e7 == EOn::QueenSquare ? E7 : 43;  // the queen's square
            if (c.e7 == EOn::RookSquare) record.m_arRookSquares[0] = E7;  // the black rook's square
        }
        TChessboard& black = Play(p.node, "Rh1-h2");
        ASSERT_EQ(black.m_nPliesLeft, 14);
        TMove answers[1] = {test_support::SquareMove("e8", "e7")};
        EXPECT_EQ(black.DoubtfulPhaseOfBlackOrdering(answers, 1), c.expected ? c.expected : 1);
    }
}

// A next-move request for a level deeper than the doubtful search cuts that search short (code
// 3). Cut short in the look at the answers after the first, the node's repetition mark stays as
// it was; cut short in the window over the answers that change the material (the capture
// Rb2 here, the only answer kept), the node takes the mark of the answers' level, as after a
// repetition: the answer's move cleared that one, and the search cut short wrote none.
TEST(DoubtfulGroups, OrderingPhaseCutShortByANextMoveRequest)
{
    struct TCase {
        const char* name;
        int kept;
        bool handedUp;
    } const cases[] = {{"answers after the first", 2, false}, {"window over the captures", 1, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p("k7/8/8/8/8/8/rN6/4K2R w - - 0 1", 15, 15);
        p.node.m_nSpecialHeuristics = B::SH_KEEPKINGONTHEEDGE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard& black = Play(p.node, "Ke1-f1");
        const uint16_t plies = black.m_nPliesLeft;
        ASSERT_EQ(plies, 14);
        TMove answers[2] = {test_support::SquareMove("a2", "b2"), test_support::SquareMove("a8", "b8")};
        p.info.m_arRepetitionDepth[plies] = 31;
        test_support::PlaceNextMoveRequest(p.problem, 40);
        EXPECT_EQ(black.DoubtfulPhaseOfBlackOrdering(answers, c.kept), -3);
        EXPECT_EQ(p.info.m_arRepetitionDepth[plies - 1], 0);
        EXPECT_EQ(p.info.m_arRepetitionDepth[plies], c.handedUp ? 0 : 31);
    }
}

// Black's knight, promoted on b1, moves on to c3 away from its king while White's pawn on g7
// promotes at once: the pawn answers the figure, unless a promotion was already sure at the
// root; then the move is doubtful. At the task's first reply the rule is asked only in an
// auxiliary mate.
TEST(DoubtfulGroups, PromotedFigureAndAWhitePromotionAtHand)
{
    struct TCase {
        const char* name;
        bool sureAtRoot;
        int task;
        bool auxMate;
        bool doubtful;
    } const cases[] = {
        {"promotion at hand", false, 9, false, false},
        {"promotion sure at the root", true, 9, false, true},
        {"first reply of the task", true, 5, false, false},
        {"first reply of an auxiliary mate", true, 5, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p("8/6P1/8/k7/8/8/1p6/7K w - - 0 1", 9, c.task);
        p.problem.m_bAuxMate = c.auxMate;
        p.info.m_bRootWhitePromotionSure = c.sureAtRoot;
        p.node.m_nSpecialHeuristics = B::SH_DONTLETPROMOTEDFIGUREMOVE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard& promoted = Play(Play(p.node, "Kh1-h2"), "b2-b1N");
        promoted.m_wState2 |= 1;  // Black's promotion count along the line
        TChessboard& white = Play(Play(promoted, "Kh2-h3"), "Nb1-c3");
        TMove reply = white.m_lastMove;
        p.info.m_nLogHeuristic = 0;
        const signed char result = white.IsMateDoubtful<true, false>(&reply);
        EXPECT_EQ(result == 1, c.doubtful) << (int)result;
        if (c.doubtful) {
            EXPECT_EQ(p.info.m_nLogHeuristic, (int32_t)B::SH_DONTLETPROMOTEDFIGUREMOVE);
        }
    }
}

// A pawn held by the no-advance mark that promotes by a capture (b2:c1) is judged as a plain
// pawn doing so: its promotion is no move of a promoted queen, and the figure it became is a
// promoted one: the knight is doubtful when it walks away with a White promotion sure from the
// root, or when it leaves the first rank in one-colour play; the bishop, traced back to the
// pawn's square at the root, is doubtful even on a diagonal through that square, where an
// unpromoted bishop would keep its line.
TEST(DoubtfulGroups, PromotionByAHeldPawnsCapture)
{
    struct TCase {
        const char* name;
        const char* fen;
        uint32_t word;
        const char* promotion;
        const char* figureMove;  // the promoted figure's move judged, or null: the promotion
        unsigned char flags;     // the judged node's flags byte (bits 0-1: one-colour play)
        signed char result;
    } const cases[] = {
        {"the promotion itself", "8/6P1/8/k7/8/8/1p6/2R4K w - - 0 1", B::SH_DONTLETPROMOTEDQUEENMOVE, "b2:c1Q",
         nullptr, 0, 0},
        {"the promoted knight moves", "8/6P1/8/k7/8/8/1p6/2R4K w - - 0 1", B::SH_DONTLETPROMOTEDFIGUREMOVE, "b2:c1N",
         "Nc1-d3", 0, 1},
        {"the promoted knight leaves the first rank", "8/8/8/k7/8/8/1p6/2R4K w - - 0 1", B::SH_ONECOLORPLAYPOSSIBLE,
         "b2:c1N", "Nc1-d3", 1, 1},
        {"the promoted bishop leaves", "8/8/8/8/k7/8/1p6/2R4K w - - 0 1", B::SH_SWEEPINGWHITEROOK, "b2:c1B",
         "Bc1-a3", 0, 1},
    };
    for (const TCase& c : cases) {
        for (const bool held : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (held ? ", held pawn" : ", plain pawn"));
            TPosition p(c.fen, 9, 11);
            if (held) p.node = HoldBlackPawn(p.node, "b2");
            p.info.m_bRootWhitePromotionSure = 1;
            p.node.m_nSpecialHeuristics = c.word;
            p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
            TChessboard* white = &Play(Play(p.node, "Kh1-h2"), c.promotion);
            white->m_wState2 |= 1;  // Black's promotion count along the line
            if (c.figureMove) white = &Play(Play(*white, "Kh2-h3"), c.figureMove);
            white->m_byFlags |= c.flags;
            TMove reply = white->m_lastMove;
            p.info.m_nLogHeuristic = 0;
            EXPECT_EQ((white->IsMateDoubtful<true, false>(&reply)), c.result) << "reason " << p.info.m_nLogHeuristic;
            if (c.result == 1) {
                EXPECT_EQ(p.info.m_nLogHeuristic, (int32_t)c.word);
            }
        }
    }
}

// Black takes White's queen (or last rook). Against a king with little room White still mates
// by force with its rooks: the loss is no defence. Against a roomy king a pawn about to
// promote makes up for the loss: the reply is marked, and the recapture is awaited until two
// plies per move of the promotion before the current depth (with the kind of the lost piece
// noted); the line is not doubtful for now.
TEST(DoubtfulGroups, SaveQueenRookForcedMateAndLikelyPromotion)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* white;
        const char* black;
        signed char result;  // 3: anything but doubtful, with the recapture awaited
        bool rook;
    } const cases[] = {
        {"forced mate by the rooks", "3r3k/6pp/8/8/3Q4/1R6/R7/K7 w - - 0 1", "Ka1-b1", "Rd8:d4", -2, false},
        {"queen lost, pawn on b7", "8/1P6/5b2/7k/3Q4/8/8/7K w - - 0 1", "Kh1-h2", "Bf6:d4", 3, false},
        {"rook lost, pawn on b7", "8/1P6/5b2/7k/3R4/8/8/7K w - - 0 1", "Kh1-h2", "Bf6:d4", 3, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9);
        p.info.m_nSaveQueenRookParam = 1;
        p.info.m_shSaveQueenRookValue = 0;
        p.info.m_bWhiteRookCaptured = !c.rook;
        p.node.m_nSpecialHeuristics = B::SH_SAVEQUEENROOK;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard& white = Play(Play(p.node, c.white), c.black);
        TMove reply = white.m_lastMove;
        const signed char result = white.IsMateDoubtful<true, false>(&reply);
        if (c.result != 3) {
            EXPECT_EQ(result, c.result);
            continue;
        }
        EXPECT_NE(result, 1);
        EXPECT_TRUE(reply.promotion & 0x20);
        EXPECT_EQ(p.info.m_shSaveQueenRookValue, white.m_nPliesLeft - 2);
        EXPECT_EQ(p.info.m_bWhiteRookCaptured, c.rook);
    }
}

// Under the sweeping white bishop's pattern (the set-up's flag) Black's capture of the bishop
// while Black keeps two figures is doubtful unless White mates at once, and a mate at once
// ends the check; without the flag the capture is no concern of the save rule.
TEST(DoubtfulGroups, SweepingBishopTaken)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool sweeping;
        signed char result;
    } const cases[] = {
        {"taken, Rb8 mates", "7k/6pp/2n5/8/3B4/8/8/bR3K2 w - - 0 1", true, -2},
        {"taken, the king has air", "8/6pk/2n4p/8/3B4/8/8/bR3K2 w - - 0 1", true, 1},
        {"taken, no pattern", "8/6pk/2n4p/8/3B4/8/8/bR3K2 w - - 0 1", false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9, 11);
        p.info.m_nSaveQueenRookParam = 0;
        p.info.m_bSweepingWhiteBishopSortInd = c.sweeping;
        p.node.m_nSpecialHeuristics = B::SH_SAVEQUEENROOK;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard& white = Play(Play(p.node, "Kf1-e1"), "Nc6:d4");
        TMove reply = white.m_lastMove;
        p.info.m_nLogHeuristic = 0;
        EXPECT_EQ((white.IsMateDoubtful<true, false>(&reply)), c.result) << "reason " << p.info.m_nLogHeuristic;
    }
}

// A kept rook that steps, without taking anything, onto a square a white pawn attacks is as
// good as lost: its release is accepted and the reply marked.
TEST(DoubtfulGroups, KeptRookSteppingIntoAPawnsAttack)
{
    for (const bool pawn : {true, false}) {
        SCOPED_TRACE(pawn ? "c3 pawn" : "no pawn");
        TPosition p(pawn ? "1r5k/8/8/8/8/2P5/8/2N4K w - - 0 1" : "1r5k/8/8/8/8/8/8/2N4K w - - 0 1", 7, 9);
        KeepOneFigure(p, 57);
        p.node.m_nSpecialHeuristics = B::SH_DONTLETFIGUREUNBLOCK;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard& white = Play(Play(p.node, "Kh1-g1"), "Rb8-b4");
        white.m_pParent->m_arDLFUSquares[0] = 57;
        white.m_arDLFUSquares[0] = white.m_lastMove.to;
        TMove reply = white.m_lastMove;
        const signed char result = white.IsMateDoubtful<true, false>(&reply);
        EXPECT_EQ(result == 1, !pawn);
        EXPECT_EQ((reply.promotion & 0x80) != 0, pawn);
    }
}

// White's mating net h7/f7/g7 is one move from the end while Black's queen checks the white king
// from c1 to c2: doubtful only when the queen gave the two checks before as well, each from the
// square it then left; a pawn's check two moves earlier breaks the chain, and so does a check
// the queen gave only because a rook moved away.
TEST(DoubtfulGroups, QueenCheckingTwiceNearWhitesMatingNet)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* line[8];
        bool doubtful;
    } const cases[] = {
        {"three queen checks", "8/5QPk/8/8/3K4/8/8/1q6 w - - 0 1",
         {"Kd4-e5", "Qb1-b2", "Ke5-f5", "Qb2-b1", "Kf5-g5", "Qb1-c1", "Kg5-f5", "Qc1-c2"}, true},
        {"a pawn's check first", "8/5QPk/3p4/8/8/3K4/1q6/8 w - - 0 1",
         {"Kd3-e4", "d6-d5", "Ke4-f5", "Qb2-b1", "Kf5-g5", "Qb1-c1", "Kg5-f5", "Qc1-c2"}, false},
        {"a rook's check, then its discovered queen check", "8/5QPk/1K6/8/8/7r/8/q7 w - - 0 1",
         {"Kb6-c5", "Rh3-c3", "Kc5-d4", "Rc3-c8", "Kd4-e4", "Qa1-e1", "Ke4-f5", "Qe1-b1"}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 15);
        p.node.m_nSpecialHeuristics = B::SH_DONTLETBLACKQUEENCHECKTWICE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard* node = &p.node;
        for (const char* move : c.line) node = &Play(*node, move);
        ASSERT_TRUE(node->WhiteVeryNearMate());
        TMove reply = node->m_lastMove;
        p.info.m_nLogHeuristic = 0;
        const signed char result = node->IsMateDoubtful<true, false>(&reply);
        EXPECT_EQ(result == 1, c.doubtful) << (int)result;
        if (c.doubtful) {
            EXPECT_EQ(p.info.m_nLogHeuristic, (int32_t)B::SH_DONTLETBLACKQUEENCHECKTWICE);
        }
    }
}

// Black had a queen at the start; White takes it on d5 and Black promotes on b1, then the new
// queen steps to b4. After a quiet black move before White's capture the new queen only
// replaces the lost one and the rule leaves it alone; after a capture it is a promoted queen
// whose move is a real defence.
TEST(DoubtfulGroups, PromotedQueenThatReplacesALostQueen)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* before;
        const char* promotion;
        const char* queenMove;
        bool held;  // the pawn on b2 held by the no-advance mark: it promotes by a capture
        bool doubtful;
    } const cases[] = {
        {"quiet move before the loss", "8/4k3/4P3/3q4/8/8/1p5K/3R4 w - - 0 1", "Ke7-e8", "b2-b1Q", "Qb1-b4", false,
         false},
        {"capture before the loss", "8/4k3/4P3/3q4/8/8/1p5K/3R4 w - - 0 1", "Ke7:e6", "b2-b1Q", "Qb1-b4", false, true},
        {"capture before the loss, held pawn", "8/4k3/4P3/3q4/8/8/1p5K/N2R4 w - - 0 1", "Ke7:e6", "b2:a1Q",
         "Qa1-a4", true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 11);
        if (c.held) p.node = HoldBlackPawn(p.node, "b2");
        p.info.m_nRootUnblockedBlackFigures = 0;
        p.node.m_nSpecialHeuristics = B::SH_DONTLETPROMOTEDQUEENMOVE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard& promoted = Play(Play(Play(Play(p.node, "Kh2-g3"), c.before), "Rd1:d5"), c.promotion);
        promoted.m_wState2 |= 1;  // Black's promotion count along the line
        TChessboard& white = Play(Play(promoted, "Kg3-h3"), c.queenMove);
        TMove reply = white.m_lastMove;
        p.info.m_nLogHeuristic = 0;
        const signed char result = white.IsMateDoubtful<true, false>(&reply);
        EXPECT_EQ(result == 1, c.doubtful) << (int)result;
        if (c.doubtful) {
            EXPECT_EQ(p.info.m_nLogHeuristic, (int32_t)B::SH_DONTLETPROMOTEDQUEENMOVE);
        }
    }
}

// The key rook on e3 pins the bishop on e5 to the king and leaves its line to take on c3: Black
// taking it back there with a pawn is doubtful, as White has no mate at once, also on a square
// the bishop on a1 covers and with a pawn held by the no-advance mark; a knight taking it on a
// covered square is not (the lone bishop then cannot mate: 2).
TEST(DoubtfulGroups, KeyFigureTakenAfterLeavingItsLine)
{
    struct TCase {
        const char* name;
        const char* fen;
        const char* recapture;
        const char* held;  // the black pawn held by the no-advance mark, or null
        signed char result;
    } const cases[] = {
        {"pawn takes it", "4k3/8/8/4b3/3p4/2n1R3/8/7K w - - 0 1", "d4:c3", nullptr, 1},
        {"held pawn takes it on a covered square", "4k3/8/8/4b3/3p4/2n1R3/8/B6K w - - 0 1", "d4:c3", "d4", 1},
        {"knight takes it on a covered square", "4k3/8/8/1n2b3/8/2p1R3/8/B6K w - - 0 1", "Nb5:c3", nullptr, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPosition p(c.fen, 9, 9);
        if (c.held) p.node = HoldBlackPawn(p.node, c.held);
        p.info.m_cKeyWhiteFigure = 20;   // e3
        p.info.m_cKeyWhiteFigure2 = 36;  // e5
        p.info.m_bKeyWhiteFigurePinned = 1;
        p.node.m_nSpecialHeuristics = B::SH_KEYWHITEFIGURE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard& black = Play(p.node, "Re3:c3");
        // What the black-move ordering keeps for the node it orders: no figure on the line.
        p.info.m_cKeyWhiteFigureSort = (uint8_t)black.__GetKeyWhiteFigure();
        EXPECT_EQ(p.info.m_cKeyWhiteFigureSort, 255);
        TChessboard& white = Play(black, c.recapture);
        TMove reply = white.m_lastMove;
        p.info.m_nLogHeuristic = 0;
        EXPECT_EQ((white.IsMateDoubtful<true, false>(&reply)), c.result) << "reason " << p.info.m_nLogHeuristic;
        if (c.result == 1) {
            EXPECT_EQ(p.info.m_nLogHeuristic, (int32_t)B::SH_KEYWHITEFIGURE);
        }
    }
}

// White's losses, gains and Black's promoted queens count from the problem's start, also when
// the search starts further down the line (the best-defence search, or a position reached by
// moves on the board): the verdict is the same with the search's root at the start and after
// the first moves.
// - The allowance of one lost figure: the second knight lost is judged.
// - With no black queen at the start, a queen promoted again after White took the first one is
//   a promoted queen (with one at the start it would only replace the lost one).
// - The edge rule suspended for one figure won: the knight White took first still counts.
// - A fresh record relaxes the extended edge only: the plain edge then stays in force.
TEST(DoubtfulGroups, MaterialIsCountedFromTheProblemsStart)
{
    struct TCase {
        const char* name;
        const char* fen;
        std::vector<const char*> line;
        size_t searchRootAfter;  // moves of the line played where the search starts
        uint32_t word;
        std::function<void(TPosition&)> set;
        signed char result;
    };
    const TCase cases[] = {
        {"second figure lost", "8/8/8/4k3/3N4/2N5/8/R6K w - - 0 1", {"Ra1-b1", "Ke5:d4", "Kh1-g1", "Kd4:c3"}, 2,
         B::SH_DONTLOSEANYFIGURES, [](TPosition& p) { p.info.m_bDontLoseFiguresExtra = 1; }, 1},
        {"queen promoted again", "8/4k3/4P3/8/8/8/pp5K/3R4 w - - 0 1",
         {"Kh2-g3", "a2-a1Q", "Kg3-h3", "Qa1-c1", "Rd1:c1", "b2-b1Q", "Kh3-g3", "Qb1-b4"}, 6,
         B::SH_DONTLETPROMOTEDQUEENMOVE, [](TPosition& p) { p.info.m_nRootUnblockedBlackFigures = 0; }, 1},
        {"edge rule suspended by a figure won", "4k3/8/8/1n6/8/8/1R6/K7 w - - 0 1",
         {"Rb2:b5", "Ke8-d8", "Ka1-a2", "Kd8-d7"}, 2, B::SH_KEEPKINGONTHEEDGE,
         [](TPosition& p) {
             p.info.m_bKeepKingOnEdgeStrict = 0;
             p.info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = 1;
             p.info.m_arEdgeParams[RELAX_EXT_EDGE_ONLY] = 0;
         },
         0},
        {"edge rule kept when captures relax the extended edge only", "4k3/8/8/1n6/8/8/1R6/K7 w - - 0 1",
         {"Rb2:b5", "Ke8-d8", "Ka1-a2", "Kd8-d7"}, 2, B::SH_KEEPKINGONTHEEDGE,
         [](TPosition& p) {
             p.info.m_bKeepKingOnEdgeStrict = 0;
             p.info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = 1;
         },
         1},
    };
    for (const TCase& c : cases) {
        for (const bool later : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (later ? ", search root further down" : ""));
            TPosition p(c.fen, 13, 13);
            c.set(p);
            p.node.m_nSpecialHeuristics = c.word;
            p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
            TChessboard* node = &p.node;
            for (size_t i = 0; i < c.line.size(); ++i) {
                node = &Play(*node, c.line[i]);
                // Black's promotions along the line.
                if (node->m_lastMove.promotion & PT_MASK) node->m_wState2 |= 1;
                if (later && i + 1 == c.searchRootAfter) p.info.m_pSearchRootBoard = node;
            }
            TMove reply = node->m_lastMove;
            p.info.m_nLogHeuristic = 0;
            EXPECT_EQ((node->IsMateDoubtful<true, false>(&reply)), c.result) << "reason " << p.info.m_nLogHeuristic;
            if (c.result == 1) {
                EXPECT_EQ(p.info.m_nLogHeuristic, (int32_t)c.word);
            }
        }
    }
}

// The groups of `order` called one after another on the node as the dispatch calls them, those
// whose bit the node's heuristics word lacks left out.
using TGroupRun = signed char (*)(doubtful::TGroupContext&);
signed char GroupsOneByOne(TChessboard& node, doubtful::TCheck& check,
                           const std::vector<std::pair<uint32_t, TGroupRun>>& order)
{
    doubtful::TGroupContext x(node, check);
    for (const auto& [bit, run] : order) {
        if (!(node.m_nSpecialHeuristics & bit)) continue;
        x.reason = bit;
        const signed char v = run(x);
        if (v == doubtful::PASS_ON) continue;
        if (v == 1) check.code = (int32_t)x.reason;
        return v;
    }
    return doubtful::PASS_ON;
}
// Two bishops with a queen Black is bound to win (pinned on d2 by the bishop on b4, attacked by
// the knight, every square it can go to covered): the root analysis keeps White's figures and
// grants the one figure White is to lose. When the knight takes the queen, that loss is the
// one granted and the rule against losing figures lets the reply pass; a second loss is
// judged.
TEST(DoubtfulGroups, TheRootAnalysisGrantsTheQueenBlackWins)
{
    TPosition p("4k3/8/8/2p5/1b6/1n6/3Q4/2B1KB2 w - - 0 1", 13, 13);
    p.node.AnalyzeMiniature(true, false, nullptr);
    ASSERT_TRUE(p.node.m_nSpecialHeuristics & B::SH_DONTLOSEANYFIGURES);
    EXPECT_EQ(p.info.m_bDontLoseFiguresExtra, 1);
    p.node.m_nSpecialHeuristics = B::SH_DONTLOSEANYFIGURES;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    TChessboard& queenTaken = Play(Play(p.node, "Bf1-e2"), "Nb3:d2");
    TMove reply = queenTaken.m_lastMove;
    p.info.m_nLogHeuristic = 0;
    EXPECT_EQ((queenTaken.IsMateDoubtful<true, false>(&reply)), 0) << "reason " << p.info.m_nLogHeuristic;
    TChessboard& bishopTaken = Play(Play(queenTaken, "Be2-c4"), "Nd2:c4");
    reply = bishopTaken.m_lastMove;
    p.info.m_nLogHeuristic = 0;
    EXPECT_EQ((bishopTaken.IsMateDoubtful<true, false>(&reply)), 1);
    EXPECT_EQ(p.info.m_nLogHeuristic, (int32_t)B::SH_DONTLOSEANYFIGURES);
}

// The loss the root analysis grants is one of the heuristics' settings: kept with a found mate,
// it comes back with them after the thread record was reset for a new search, and the queen's
// loss passes again.
TEST(DoubtfulGroups, TheGrantedLossIsKeptWithTheHeuristics)
{
    TPosition p("4k3/8/8/2p5/1b6/1n6/3Q4/2B1KB2 w - - 0 1", 13, 13);
    p.node.AnalyzeMiniature(true, false, nullptr);
    ASSERT_EQ(p.info.m_bDontLoseFiguresExtra, 1);
    p.node.m_nSpecialHeuristics = B::SH_DONTLOSEANYFIGURES;
    p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
    p.problem.SetHeuristicsWhenMateFound(&p.node);
    p.info.Init<false>(true);
    p.info.m_pMateInOneList = p.list;
    EXPECT_EQ(p.info.m_bDontLoseFiguresExtra, 0);
    ASSERT_TRUE(p.problem.RestoreHeuristicsWhenMateFound(&p.node));
    EXPECT_EQ(p.info.m_bDontLoseFiguresExtra, 1);
    TChessboard& queenTaken = Play(Play(p.node, "Bf1-e2"), "Nb3:d2");
    TMove reply = queenTaken.m_lastMove;
    EXPECT_EQ((queenTaken.IsMateDoubtful<false, false>(&reply)), 0);
}


// The dispatch asks the first tests of the promoted-queen, queen-checks-twice and edge groups
// itself and skips the call where a test fails. On the replies of random positions, under the
// plain, strict and almost strict edge, its verdict and reason must be those of the three
// groups called one after another in their order. Black's replies are judged after one white
// move, and after a second one where Black's first reply was a queen check (for the queen
// that checks twice). The root is a copy without black queens, so that every black queen
// counts as promoted and the promoted-queen group gets to judge.
TEST(DoubtfulGroups, FirstTestsAskedBeforeTheCallsKeepTheVerdicts)
{
    using namespace doubtful;
    const std::vector<std::pair<uint32_t, TGroupRun>> order = {
        {B::SH_DONTLETPROMOTEDQUEENMOVE, &PromotedQueen},
        {B::SH_DONTLETBLACKQUEENCHECKTWICE, &QueenChecksTwice},
        {B::SH_KEEPKINGONTHEEDGE, &OnTheEdge}};
    const auto oneByOne = [&](TChessboard& node, TCheck& check) { return GroupsOneByOne(node, check, order); };
    struct TSetting {
        bool strict, exceptions, keyFigureOnLine;
        uint16_t state2;
    } const settings[] = {{false, false, false, 1}, {false, false, true, 0}, {true, false, false, 1},
                          {true, true, false, 2},   {true, false, false, 0x8000 | 1}};
    int judged = 0, acted = 0, twice = 0;
    for (const std::string& fen : short_mate_support::PlayablePositions(40, 20261228, 9)) {
        TPosition p(fen, 9, 11);
        p.node.m_nSpecialHeuristics =
            B::SH_DONTLETPROMOTEDQUEENMOVE | B::SH_DONTLETBLACKQUEENCHECKTWICE | B::SH_KEEPKINGONTHEEDGE;
        p.node.m_nHeuristicsParams = p.node.CalcHeuristicsParams<false>();
        TChessboard root = p.node;
        root.m_arPieceCount[B::PC_BQ] = 0;
        p.info.m_pSearchRootBoard = &root;
        // The node after the move in the node's child slot (null when refused).
        const auto play = [](TChessboard& node, TMove move) -> TChessboard* {
            TChessboard& child = node.m_pStack->m_pBoards[node.m_nPliesLeft];
            child = node;
            child.m_pParent = &node;
            const bool made = node.IsWhiteToMove() ? child.MakeWhiteMove<1, false, false>(move)
                                                   : child.MakeBlackMove<1, false, false>(move, false) > 0;
            return made ? &child : nullptr;
        };
        // Every setting on the node after a black reply, the dispatch against the plain calls.
        const auto judge = [&](TChessboard& white) {
            const TChessboard saved = white;
            for (const TSetting& s : settings) {
                p.info.m_bKeepKingOnEdgeStrict = s.strict;
                p.info.m_bKeepKingOnEdgeAlmostStrict = s.exceptions;
                p.info.m_bKeyWhiteFigurePinned = s.keyFigureOnLine;
                TMove plainReply = saved.m_lastMove, dispatchedReply = saved.m_lastMove;
                white = saved;
                white.m_wState2 = (uint16_t)(saved.m_wState2 | s.state2);
                TCheck plain{&plainReply, false, 0};
                const signed char expected = oneByOne(white, plain);
                white = saved;
                white.m_wState2 = (uint16_t)(saved.m_wState2 | s.state2);
                TCheck dispatched{&dispatchedReply, false, 0};
                const signed char got = RunHeuristicGroups(white, dispatched);
                EXPECT_EQ(got, expected) << fen << " reply " << (int)saved.m_lastMove.from << "-"
                                         << (int)saved.m_lastMove.to << " setting " << (&s - settings);
                EXPECT_EQ(dispatched.code, plain.code);
                EXPECT_EQ(dispatchedReply.promotion, plainReply.promotion);
                ++judged;
                acted += expected != PASS_ON;
            }
            white = saved;
        };
        TMove moves[4][256];
        const int n1 = LegalMoves(p.node, moves[0]);
        for (int i1 = 0; i1 < n1 && !HasFailure(); ++i1) {
            TChessboard* black = play(p.node, moves[0][i1]);
            if (!black || black->IsWhiteToMove()) continue;
            const int n2 = LegalMoves(*black, moves[1]);
            for (int i2 = 0; i2 < n2; ++i2) {
                TChessboard* white = play(*black, moves[1][i2]);
                if (!white) continue;
                judge(*white);
                if (white->m_chWhiteKingChecker == NO_SQUARE || white->m_arBoard[moves[1][i2].to] != BQ) continue;
                const int n3 = LegalMoves(*white, moves[2]);
                for (int i3 = 0; i3 < n3; ++i3) {
                    TChessboard* again = play(*white, moves[2][i3]);
                    if (!again) continue;
                    const int n4 = LegalMoves(*again, moves[3]);
                    for (int i4 = 0; i4 < n4; ++i4) {
                        TChessboard* last = play(*again, moves[3][i4]);
                        if (!last) continue;
                        twice += last->m_chWhiteKingChecker != NO_SQUARE && last->m_arBoard[moves[3][i4].to] == BQ;
                        judge(*last);
                    }
                }
            }
        }
    }
    // The walk must reach replies the groups judge both ways, queen checks twice among them.
    EXPECT_GT(judged, 2000);
    EXPECT_GT(acted, 100);
    EXPECT_GT(twice, 5);
}

// The dispatch keeps the groups of the last heuristics word a thread saw: with a word that
// changes from one call to the next on the replies of random positions, each call judges as the
// groups of its own word called one after another in their order.
TEST(DoubtfulGroups, GroupsFollowTheWordFromCallToCall)
{
    using namespace doubtful;
    const std::vector<std::pair<uint32_t, TGroupRun>> order = {{B::SH_DONTLETPROMOTEDQUEENMOVE, &PromotedQueen},
                                                               {B::SH_KEEPKINGONTHEEDGE, &OnTheEdge}};
    const uint32_t words[] = {B::SH_DONTLETPROMOTEDQUEENMOVE | B::SH_KEEPKINGONTHEEDGE,
                              B::SH_KEEPKINGONTHEEDGE, B::SH_DONTLETPROMOTEDQUEENMOVE};
    const auto oneByOne = [&](TChessboard& node, TCheck& check) { return GroupsOneByOne(node, check, order); };
    int judged = 0, differ = 0;
    unsigned call = 0;
    for (const std::string& fen : short_mate_support::PlayablePositions(30, 20261229, 9)) {
        TPosition p(fen, 9, 11);
        TChessboard root = p.node;
        root.m_arPieceCount[B::PC_BQ] = 0;  // every black queen counts as promoted
        p.info.m_pSearchRootBoard = &root;
        TMove first[256], second[256];
        const int n1 = LegalMoves(p.node, first);
        for (int i1 = 0; i1 < n1 && !HasFailure(); ++i1) {
            TChessboard& black = p.node.m_pStack->m_pBoards[p.node.m_nPliesLeft];
            black = p.node;
            black.m_pParent = &p.node;
            TMove move = first[i1];
            if (!black.MakeWhiteMove<1, false, false>(move) || black.IsWhiteToMove()) continue;
            const int n2 = LegalMoves(black, second);
            for (int i2 = 0; i2 < n2; ++i2) {
                TChessboard white = black;
                white.m_pParent = &black;
                TMove reply = second[i2];
                if (white.MakeBlackMove<1, false, false>(reply, false) <= 0) continue;
                white.m_wState2 = (uint16_t)(white.m_wState2 | 1);
                const TChessboard saved = white;
                // The same reply under each word in turn, the word changing at every call.
                signed char verdicts[3];
                for (int k = 0; k < 3; ++k) {
                    const uint32_t word = words[call++ % 3];
                    white = saved;
                    white.m_nSpecialHeuristics = word;
                    TMove plainReply = saved.m_lastMove, dispatchedReply = saved.m_lastMove;
                    TCheck plain{&plainReply, false, 0};
                    const signed char expected = oneByOne(white, plain);
                    white = saved;
                    white.m_nSpecialHeuristics = word;
                    TCheck dispatched{&dispatchedReply, false, 0};
                    const signed char got = RunHeuristicGroups(white, dispatched);
                    EXPECT_EQ(got, expected) << fen << " word " << word;
                    EXPECT_EQ(dispatched.code, plain.code);
                    verdicts[k] = expected;
                    ++judged;
                }
                differ += verdicts[0] != verdicts[1] || verdicts[1] != verdicts[2];
            }
        }
    }
    // The words must judge some replies differently.
    EXPECT_GT(judged, 3000);
    EXPECT_GT(differ, 20);
}

// The surrounded-king group passes on without counting the king's room where no more of the
// king's neighbours than the allowed room are free of black pieces: the extended count, in
// both its forms, then stays within the room on every node. Random positions and the nodes
// after their first black replies; the bound must be met with equality often enough to show
// that it is tight.
TEST(DoubtfulGroups, KingRoomBoundFromTheOpenNeighboursHolds)
{
    int bounded = 0, tight = 0;
    const auto judge = [&](const TChessboard& node, const std::string& where) {
        for (int limit = 0; limit <= 8; ++limit) {
            if (doubtful::KingRoomMayExceed(node, limit)) continue;
            ++bounded;
            const int plain = node.HowManyFreeAroundBlackKingExt<true, false>((unsigned char)limit, -1);
            const int halved = node.HowManyFreeAroundBlackKingExt<true, true>((unsigned char)(limit + 1), -1);
            EXPECT_LE(plain, limit) << where << " limit " << limit;
            EXPECT_LE(halved, limit + 1) << where << " limit " << limit;
            tight += plain == limit && limit > 0;
        }
    };
    for (const std::string& fen : short_mate_support::PlayablePositions(150, 20261229, 5)) {
        TPosition p(fen, 5);
        judge(p.node, fen);
        TMove moves[256];
        const int n = std::min(LegalMoves(p.node, moves), 3);
        for (int i = 0; i < n; ++i) {
            TChessboard& black = Play(p.node, p.Text(moves[i]));
            TMove replies[256];
            const int r = std::min(LegalMoves(black, replies), 3);
            for (int j = 0; j < r; ++j) {
                int made = 0;
                TChessboard& white = Play(black, test_support::KeyMoveText(black, replies[j]), &made);
                if (made > 0) judge(white, fen + " after " + p.Text(moves[i]));
            }
        }
    }
    EXPECT_GT(bounded, 1000);
    EXPECT_GT(tight, 50);
}

}  // namespace
