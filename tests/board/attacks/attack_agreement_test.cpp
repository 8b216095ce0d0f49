// Two roads that must agree: the answers of the attack, check and capture queries about a
// move not yet made, against the position the move makers really reach, over the published
// perft positions walked a few plies deep.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/support/line_of_play.h"
#include "board/support/perft_tree.h"
#include "board/support/move_cases.h"
#include "board/support/move_kinds.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/hypothetical_move.h"

namespace {

using B = TChessboard;

std::string MoveName(const TMove& m)
{
    return std::string{(char)('a' + (m.from & 7)), (char)('1' + (m.from >> 3)), '-',
                       (char)('a' + (m.to & 7)), (char)('1' + (m.to >> 3))} +
           (m.promotion ? std::to_string(m.promotion) : "");
}

// Queries about the move, asked on the node before it, against the child the move makers
// built; every query leaves the node byte for byte as it was.
void CheckMove(const TChessboard& node, const TMove& m, const TChessboard& child)
{
    SCOPED_TRACE(MoveName(m));
    const TChessboard before = node;
    const bool white = node.IsWhiteToMove();
    // Checks of the move, before it is made.
    const unsigned char childChecker =
        white ? child.m_chBlackKingChecker : child.m_chWhiteKingChecker;
    if (white) {
        EXPECT_EQ(node.WillWhiteMoveCheck<true>(m), childChecker != NO_SQUARE);
        if (node.WillWhiteMoveCheck<false>(m)) {
            EXPECT_NE(childChecker, NO_SQUARE);
        }
        const unsigned char discovered =
            (unsigned char)node.WillWhiteMoveBeDiscoveredCheck<true>(m);
        if (discovered != NO_SQUARE) {
            EXPECT_TRUE(childChecker == discovered || childChecker == 64);
        }
        EXPECT_EQ(node.WillWhiteMoveBeDiscoveredCheck<false>(m) != 0, discovered != NO_SQUARE);
    } else {
        TMove copy = m;
        EXPECT_EQ(node.WillBlackMoveCheck(copy), childChecker != NO_SQUARE);
        EXPECT_EQ(node.GetWhiteKingCheckerIfMove(m), childChecker);
        // Discovered: the white king is checked by another piece than the one that moved
        // (castling aside: its rook checks without being the piece the move names).
        if (!IsCastling(node, m)) {
            const bool discovered =
                childChecker == 64 || (childChecker != NO_SQUARE && childChecker != m.to);
            EXPECT_EQ(node.WouldBlackMoveBeDiscoveredCheck((char)m.from, (char)m.to), discovered);
        }
    }
    // The move played in place reaches the child's position and check states.
    {
        THypotheticalMove played(node, m);
        ExpectSamePosition(played.Board(), child);
    }
    ASSERT_EQ(std::memcmp(&node, &before, sizeof node), 0)
        << "a move played in place was not undone";
    // Attack tests after the move, against the same tests on the child.
    for (int t = 0; t < 64; ++t) {
        const char f = (char)(t & 7), r = (char)(t >> 3);
        ASSERT_EQ(node.IsSquareAttackedByWhiteIfMove<true>(f, r, m),
                  child.IsSquareAttackedByWhite<true>(f, r))
            << t;
        ASSERT_EQ(node.IsSquareAttackedByBlackIfMove<false>(f, r, m),
                  child.IsSquareAttackedByBlack<false>(f, r))
            << t;
        // Whatever the moved piece attacks from its new square, the move is said to attack,
        // except beyond its own from-square (read as occupied) and after castling.
        const bool castling = (node.m_arBoard[m.from] & PT_MASK) == PT_KING &&
                              std::abs((m.to & 7) - (m.from & 7)) == 2;
        if (!castling && t != m.to && !B::IsSquareBetween(m.from, m.to, (unsigned char)t) &&
            child.IsSquareAttackedBy<B::EInclPinned(1), false, B::EInclKing(1), B::EInclPinned(0),
                                     B::EInclBatteries(0)>((unsigned char)t, m.to)) {
            ASSERT_TRUE(white ? node.WillWhiteMoveBeAttackOn<true>(m, (signed char)t)
                              : node.WillBlackMoveBeAttackOn<true>(m, (signed char)t))
                << t;
            // This one judges the piece by its type before the move, promotions included.
            if (!white && node.m_arBoard[m.from] == child.m_arBoard[m.to]) {
                ASSERT_TRUE(node.WouldBlackAttackIfMove((signed char)t, m)) << t;
            }
        }
        unsigned char a[32], c[32];
        const int na =
            node.IsSquareAttackedByBlack3IfMove<B::EInclKing(1), B::EInclPinned(1),
                                                B::EOneIsEnough(0), B::EInclBatteries(1)>(f, r, a,
                                                                                          m);
        const int nc =
            child.IsSquareAttackedByBlack3<B::EInclKing(1), B::EInclPinned(1), B::EOneIsEnough(0),
                                           B::EInclBatteries(1)>(f, r, c);
        ASSERT_EQ(std::string(a, a + na), std::string(c, c + nc)) << t;
    }
    // The side to move stays as it was, so the double step's en passant is not counted.
    const bool doubleStep =
        (node.m_arBoard[m.from] & PT_MASK) == PT_PAWN && std::abs(m.to - m.from) == 16;
    if (!doubleStep) {
        EXPECT_EQ(node.CouldWhiteCaptureIfMove((char)m.to, m),
                  child.CouldWhiteCapture((char)(m.to & 7), (char)(m.to >> 3)));
    }
    EXPECT_EQ(std::memcmp(&node, &before, sizeof node), 0) << "an if-move query changed the node";
}

// The capture tests of the side to move against its generated legal captures.
void CheckCaptures(const TChessboard& node, const TMove* moves, int n)
{
    const TChessboard before = node;
    const bool white = node.IsWhiteToMove();
    const unsigned char enemy = white ? BLACK : WHITE;
    for (int t = 0; t < 64; ++t) {
        const unsigned char p = node.m_arBoard[t];
        if (!(p & enemy) || (p & PT_MASK) == PT_KING) continue;
        SCOPED_TRACE(t);
        std::string legal, direct;  // the from-squares of the legal captures of t
        for (int i = 0; i < n; ++i) {
            if (CapturedSquare(node, moves[i]) != t) continue;
            if (legal.find((char)moves[i].from) == std::string::npos) legal += (char)moves[i].from;
            if (moves[i].to == t && direct.find((char)moves[i].from) == std::string::npos)
                direct += (char)moves[i].from;
        }
        const char f = (char)(t & 7), r = (char)(t >> 3);
        if (white) {
            EXPECT_EQ(node.CouldWhiteCapture(f, r), !legal.empty());
            unsigned char out[16];
            const int count = node.CanWhiteCapture<false>(f, r, out);
            std::string listed(out, out + count);
            std::sort(listed.begin(), listed.end());
            std::sort(legal.begin(), legal.end());
            EXPECT_EQ(listed, legal);
        } else {
            EXPECT_EQ((node.CouldBlackCapture<false, 0, false>(f, r)), !legal.empty());
        }
        // The capture form of the single-piece test, for a side not in check.
        if ((white ? node.m_chWhiteKingChecker : node.m_chBlackKingChecker) != NO_SQUARE) continue;
        for (int s = 0; s < 64; ++s) {
            if (!(node.m_arBoard[s] & (white ? WHITE : BLACK))) continue;
            EXPECT_EQ((node.IsSquareAttackedBy<B::EInclPinned(0), false, B::EInclKing(1),
                                               B::EInclPinned(0), B::EInclBatteries(0)>(
                          (unsigned char)t, (unsigned char)s)),
                      direct.find((char)s) != std::string::npos)
                << "piece on " << s;
        }
    }
    EXPECT_EQ(std::memcmp(&node, &before, sizeof node), 0) << "a capture test changed the node";
}

// The queries that lift, take off or clear pieces for a moment put everything back.
void CheckQueriesLeaveTheNode(const TChessboard& node, const TMove* moves, int n)
{
    const TChessboard before = node;
    unsigned char out[32];
    node.CanWhiteKingMakeDiscoveredCheck<true, false>(out);
    node.IsCheckAndCheckerLooksUnapproachable<true>();
    const int from = node.m_lastMove.from;
    for (int t = 0; t < 64; ++t) {
        const char f = (char)(t & 7), r = (char)(t >> 3);
        node.AnyKingUnderCheckIfTakeOff((signed char)t);
        node.IsSquareDefendedByBlackFigure<true>(f, r);
        node.WouldBeCheckWithWhitePieceOnIfTakeOff((signed char)t, WQ, (signed char)((t + 9) & 63));
        node.CouldWhiteCaptureExcl(f, r, (char)((t + 1) & 63));
        // The target must see the vacated square along a line.
        if (node.m_pParent && t != from &&
            node.WouldPieceAttackPos(WQ, (unsigned char)from, (unsigned char)t))
            node.IsDiscoveredAttack_Internal<B::EInclPinned(0), B::EExclUndefended(1)>(f, r);
        for (int i = 0; i < n; i += 7) {
            node.CouldBlackCaptureIfMoveAndTakeOff<false, 0, false>(f, r, moves[i],
                                                                    (char)((t + 17) & 63));
            node.IsSquareAttackedByWhiteIfMoveAndTakeOff<true>((unsigned char)t, moves[i],
                                                               node.BlackKingSquare());
            node.IsSquareAttackedByBlackIfMoveAndTakeOff<true>(f, r, moves[i],
                                                               node.WhiteKingSquare());
        }
    }
    for (int i = 0; i < n; ++i) {
        const TMove& m = moves[i];
        node.IsWhiteKingCheckedIfMove((signed char)m.from, (signed char)m.to);
        node.WouldBlackAttackIfMove((signed char)node.WhiteKingSquare(), m);
    }
    EXPECT_EQ(std::memcmp(&node, &before, sizeof node), 0) << "a query changed the node";
}

// Every query about every legal move of the node, against the children the makers build.
void CheckNode(TChessboard& node, const TMove* moves, int n)
{
    CheckCaptures(node, moves, n);
    CheckQueriesLeaveTheNode(node, moves, n);
    for (int i = 0; i < n; ++i) {
        const TChessboard* child = MakeChild(node, moves[i]);
        ASSERT_TRUE(child) << MoveName(moves[i]);
        CheckMove(node, moves[i], *child);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(AttackAgreement, PerftPositions)
{
    WalkPerftPositions(CheckNode);
}

// Black en-passant captures that open a line onto the white king, which the perft trees do
// not reach: along the capture rank (both pawns gone), along the diagonal through the
// captured pawn, and along the file through the capturing pawn's square.
TEST(AttackAgreement, BlackEnPassantOpeningLines)
{
    const char* positions[] = {
        "7k/8/8/8/K1p4r/8/1P6/8 w - - 0 1",
        "7k/8/8/K7/2p5/8/1P6/4b3 w - - 0 1",
        "2r4k/8/8/8/2p5/8/1P6/2K5 w - - 0 1",
    };
    for (const char* fen : positions) {
        SCOPED_TRACE(fen);
        TLineOfPlay line(fen);
        ASSERT_TRUE(line.Play("b2-b4"));
        EXPECT_NE(line.LegalMovesText().find("c4-b3"), std::string::npos);  // written as a plain move
        WalkPerftTree(line.Node(), 1, CheckNode);
    }
}

}  // namespace
