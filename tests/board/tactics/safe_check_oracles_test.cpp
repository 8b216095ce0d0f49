// Checks of one piece and safe checks, held against the legal moves over the perft trees: a
// move checks when the child has the opponent's king in check, and the moved piece is safe
// when no legal reply removes it. Worked positions for the checks given while in check.
#include <gtest/gtest.h>

#include <string>

#include "board/support/line_of_play.h"
#include "board/support/perft_tree.h"
#include "board/support/placement_board.h"
#include "board/support/legal_moves.h"
#include "board/support/unchanged_node.h"
#include "chess/board/core/chessboard.h"

namespace {

// Whether the piece on `from` sees `to` along a file or rank (straight) or a diagonal, with
// every square between them empty.
bool Sees(const TChessboard& b, int from, int to, bool straight, bool diagonal)
{
    const int df = (to & 7) - (from & 7), dr = (to >> 3) - (from >> 3);
    const bool isStraight = df == 0 || dr == 0;
    const bool isDiagonal = df == dr || df == -dr;
    if (from == to || !((straight && isStraight) || (diagonal && isDiagonal))) return false;
    const int step = (df > 0) - (df < 0) + 8 * ((dr > 0) - (dr < 0));
    for (int s = from + step; s != to; s += step)
        if (b.m_arBoard[s]) return false;
    return true;
}

// Whether the move gives check, and whether after it no legal reply removes the moved piece.
struct TCheckOutcome {
    bool checks = false;
    bool safe = false;
};

TCheckOutcome Outcome(TChessboard& node, const TMove& move)
{
    TCheckOutcome o;
    TChessboard* child = MakeChild(node, move);
    if (!child) return o;
    const bool white = node.IsWhiteToMove();
    o.checks = (white ? child->m_chBlackKingChecker : child->m_chWhiteKingChecker) != NO_SQUARE;
    if (!o.checks) return o;
    const unsigned char piece = child->m_arBoard[move.to];
    TMove replies[256];
    const int n = LegalMoves(*child, replies);
    o.safe = true;
    for (int i = 0; i < n && o.safe; ++i) {
        // The capture tests judge a move played in place, where the side to move stays as it
        // was and no en passant follows a double step; such a reply is left out here too.
        const bool enPassant = replies[i].to != move.to && (replies[i].to & 7) == (move.to & 7) &&
                               (child->m_arBoard[replies[i].from] & PT_MASK) == PT_PAWN &&
                               !child->m_arBoard[replies[i].to];
        if (enPassant) continue;
        TChessboard* grand = MakeChild(*child, replies[i]);
        if (grand && grand->m_arBoard[move.to] != piece) o.safe = false;
    }
    return o;
}

bool SameCheckMove(const TMove& a, const TMove& b)
{
    return a.from == b.from && a.to == b.to && (a.promotion & PT_MASK) == (b.promotion & PT_MASK);
}

TEST(SafeCheckOracles, SafeChecksAgreeWithTheLegalMovesOverThePerftTrees)
{
    int safeChecks = 0;
    WalkPerftPositions([&](TChessboard& node, const TMove* moves, int n) {
        const std::string fen = node.GetFENCode(false);
        const bool white = node.IsWhiteToMove();
        // The brute-force verdict of every legal move.
        TCheckOutcome outcome[256];
        for (int i = 0; i < n; ++i) outcome[i] = Outcome(node, moves[i]);
        // The safe checks of one piece: the first one found, or none.
        for (int s = 0; s < 64; ++s) {
            if (!(node.m_arBoard[s] & (white ? WHITE : BLACK))) continue;
            bool any = false;
            for (int i = 0; i < n; ++i)
                any = any || (moves[i].from == s && outcome[i].checks && outcome[i].safe);
            const TMove got =
                Unchanged(node, [s](const TChessboard& b) { return b.GetSafeCheckBy((char)s); });
            const bool found = got.from != got.to;
            ASSERT_EQ(found, any) << fen << " square " << s;
            if (!found) continue;
            bool listed = false;
            for (int i = 0; i < n; ++i)
                listed = listed ||
                         (SameCheckMove(moves[i], got) && outcome[i].checks && outcome[i].safe);
            ASSERT_TRUE(listed) << fen << " " << MovesText(node, &got, 1);
        }
        if (!white) return;
        // White's safe checks as a list.
        TMove list[256];
        const int count = Unchanged(node, [&](const TChessboard& b) {
            return b.FindMovesThatCheckSafely(list);
        });
        int expected = 0;
        for (int i = 0; i < n; ++i) {
            if (!outcome[i].checks || !outcome[i].safe) continue;
            ++expected;
            bool listed = false;
            for (int j = 0; j < count; ++j) listed = listed || SameCheckMove(list[j], moves[i]);
            ASSERT_TRUE(listed) << fen << " " << MovesText(node, moves + i, 1);
        }
        ASSERT_EQ(count, expected) << fen;
        safeChecks += expected;
    });
    EXPECT_GT(safeChecks, 0);
}

TEST(SafeCheckOracles, OnePieceChecksAgreeWithTheLegalMovesOverThePerftTrees)
{
    int queenChecks = 0;
    WalkPerftPositions([&](TChessboard& node, const TMove* moves, int n) {
        const bool white = node.IsWhiteToMove();
        if ((white ? node.m_chWhiteKingChecker : node.m_chBlackKingChecker) != NO_SQUARE) return;
        const std::string fen = node.GetFENCode(false);
        const int king = white ? node.BlackKingSquare() : node.WhiteKingSquare();
        for (int s = 0; s < 64; ++s) {
            const unsigned char p = node.m_arBoard[s];
            if (!(p & (white ? WHITE : BLACK))) continue;
            const unsigned char kind = p & PT_MASK;
            if (kind != PT_QUEEN && kind != PT_ROOK && kind != PT_BISHOP) continue;
            // A legal move of the piece from which it sees the king (straight, diagonal).
            bool straight = false, diagonal = false;
            for (int i = 0; i < n; ++i) {
                if (moves[i].from != s) continue;
                TChessboard* child = MakeChild(node, moves[i]);
                if (!child) continue;
                straight = straight || (kind != PT_BISHOP && Sees(*child, moves[i].to, king, true, false));
                diagonal = diagonal || (kind != PT_ROOK && Sees(*child, moves[i].to, king, false, true));
            }
            if (kind == PT_QUEEN) {
                queenChecks += straight || diagonal;
                const bool got = Unchanged(node, [&](const TChessboard& b) {
                    return white ? b.CanWhiteQueenCheck((char)s) : b.CanBlackQueenCheck<false>((char)s);
                });
                ASSERT_EQ(got, straight || diagonal) << fen << " square " << s;
            }
            if (!white) {
                const bool got = Unchanged(node, [&](const TChessboard& b) {
                    return b.CanBlackFigureCheck((char)s);
                });
                ASSERT_EQ(got, kind == PT_BISHOP ? diagonal : straight) << fen << " square " << s;
            }
        }
    });
    EXPECT_GT(queenChecks, 0);
}

// A check given while answering a check: a king's capture of a defended checker is no answer.
TEST(SafeCheckOracles, ChecksWhileInCheck)
{
    struct TCase {
        const char* name;
        const char* fen;
        bool expected;
    };
    const TCase black[] = {
        {"the king takes the undefended queen, uncovering the rook",
         "K3k2r/4Q3/8/8/8/8/8/8 b - - 0 1", true},
        {"the queen is defended: the capture is illegal", "K3k2r/4Q3/2N5/8/8/8/8/8 b - - 0 1",
         false},
    };
    for (const TCase& c : black) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        EXPECT_EQ(Unchanged(line.Node(),
                            [](const TChessboard& b) { return b.CanBlackCheckWhenChecked(); }),
                  c.expected);
    }
    const TCase white[] = {
        {"the king takes the undefended queen, uncovering the rook",
         "8/8/8/8/8/8/4q3/k3K2R w - - 0 1", true},
        {"the queen is defended: the capture is illegal", "8/8/8/8/8/2n5/4q3/k3K2R w - - 0 1",
         false},
        // Against the rook's check on the third rank: the bishop steps off the e-file onto it
        // and uncovers the e1 rook; the pawn pushed to e3 stays on the file and shuts it.
        {"the bishop interposes off the file, uncovering the rook",
         "4k3/8/8/8/8/K6r/4B3/4R3 w - - 0 1", true},
        {"the pawn interposes up the file, which stays shut", "4k3/8/8/8/8/K6r/4P3/4R3 w - - 0 1",
         false},
    };
    for (const TCase& c : white) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        EXPECT_EQ(Unchanged(line.Node(),
                            [](const TChessboard& b) { return b.CanWhiteCheckWhenChecked(); }),
                  c.expected);
    }
}

// The first black piece (by kind, from a1 up) White can take with a safe check.
TEST(SafeCheckOracles, SafeCheckWithACapture)
{
    struct TCase {
        const char* name;
        const char* fen;
        int square;  // -1 for none
        const char* held = nullptr;  // a black pawn held by the no-advance mark
    };
    const TCase cases[] = {
        {"the rook takes the knight with check", "4k3/8/8/8/4n3/8/8/4R1K1 w - - 0 1",
         Square("e4")},
        {"the knight is defended", "4k3/8/8/5p2/4n3/8/8/4R1K1 w - - 0 1", -1},
        {"Black to move: asked after Black passes", "4k3/8/8/8/4n3/8/8/4R1K1 b - - 0 1",
         Square("e4")},
        {"Black to move and in check: no pass", "4k3/8/8/8/8/8/8/4R1K1 b - - 0 1", -1},
        // A pawn held by the no-advance mark is a pawn White may take, though the pawn count
        // leaves it out: the rook takes e4 with check.
        {"the rook takes the held pawn with check", "4k3/8/8/8/4p3/8/8/4R1K1 w - - 0 1", Square("e4"),
         "e4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        if (c.held) line.Node() = HoldBlackPawn(line.Node(), c.held);
        const signed char square = Unchanged(line.Node(), [](const TChessboard& b) {
            return b.CanWhiteSafelyCheckWithCapture<true>();
        });
        EXPECT_EQ(square, c.square);
        EXPECT_EQ(Unchanged(line.Node(),
                            [](const TChessboard& b) {
                                return b.CanWhiteSafelyCheckWithCapture<false>();
                            }),
                  c.square >= 0 ? 1 : 0);
    }
}

}  // namespace
