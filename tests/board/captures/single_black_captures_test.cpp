// Captures by single black pieces and of White's last figures, Black's captures with check
// along a line from the white king, and the attack on a pinned piece next to the white king.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/support/line_of_play.h"
#include "board/support/unchanged_node.h"
#include "chess/board/core/chessboard.h"

namespace {

// Sets up small positions from FEN strings, asks the board one question about captures and
// compares the answer with a result worked out by hand. Tests that need a yes or no share this row
// type and RunCases; the others carry their own row types for two expected values, three squares
// or a move to play first. A null square is for queries that look at the whole board.
struct TBlackCaptureCase {
    const char* name;
    const char* fen;
    const char* square;
    bool expected;
};

// The row count is passed by hand and must match the array: a smaller one silently skips the last
// rows, a larger one reads past the end.
template <class Query>
void RunCases(const TBlackCaptureCase* cases, int n, Query query)
{
    for (int i = 0; i < n; ++i) {
        const TBlackCaptureCase& c = cases[i];
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        // A null square becomes -1, which is no square of the board; the lambdas used with such
        // rows ignore their second parameter.
        const char s = c.square ? (char)Square(c.square) : (char)-1;
        EXPECT_EQ(Unchanged(line.Node(), [&](const TChessboard& b) { return query(b, s); }),
                  c.expected);
    }
}

TEST(SingleBlackCaptures, Pawns)
{
    // Both rows pin the pawn on d7 to the king on e8. Taking on c6 removes the pinner itself,
    // while taking on e6 would open the diagonal from a4.
    const TBlackCaptureCase any[] = {
        {"a pawn pinned on a diagonal takes its pinner", "4k3/3p4/2B1N3/8/8/8/8/4K3 b - - 0 1",
         nullptr, true},
        {"but not off the diagonal", "4k3/3p4/4N3/8/B7/8/8/4K3 b - - 0 1", nullptr, false},
    };
    RunCases(any, 2, [](const TChessboard& b, char) { return b.CanBlackPawnCapture(); });
    // The square is the capturing pawn's, not the target's. After e5xd4 the line f6-e5-d4 is open
    // and the bishop can take back.
    const TBlackCaptureCase safe[] = {
        {"a bishop behind the pawn defends its target once the pawn has gone",
         "4k3/8/5B2/4p3/3N4/8/8/4K3 b - - 0 1", "e5", false},
        {"an undefended knight", "4k3/8/8/4p3/3N4/8/8/4K3 b - - 0 1", "e5", true},
    };
    RunCases(safe, 2, [](const TChessboard& b, char s) { return b.CanBlackPawnCapture<true>(s); });
    // No pawn stands on e5 in these rows: the query asks what a black pawn would be able to take
    // if it stood there.
    const TBlackCaptureCase from[] = {
        {"the white king is no target", "7k/8/8/8/3K4/8/8/8 b - - 0 1", "e5", false},
        {"a knight is", "7k/8/8/8/3N4/8/8/4K3 b - - 0 1", "e5", true},
    };
    RunCases(from, 2, [](const TChessboard& b, char s) { return b.CouldBlackPawnCaptureFrom(s); });
}

TEST(SingleBlackCaptures, LinePiecesAndKnights)
{
    // Here the square is the target. In the second row the rook on e2 checks along the open
    // e-file, and a queen going to a4 neither takes it nor blocks the file.
    const TBlackCaptureCase queen[] = {
        {"the queen takes an undefended knight", "q3k3/8/8/8/N7/8/8/6K1 b - - 0 1", "a4", true},
        {"not while the king is in check from elsewhere", "q3k3/8/8/8/N7/8/4R3/6K1 b - - 0 1", "a4",
         false},
    };
    RunCases(queen, 2, [](const TChessboard& b, char s) {
        // The queen's own square is fixed here, so a row added to this table needs her on a8.
        return b.CanBlackQueenCapture<true>((char)Square("a8"), s);
    });
    const TBlackCaptureCase rookLike[] = {
        {"a rook along the file", "r3k3/8/8/8/N7/8/8/6K1 b - - 0 1", "a4", true},
        {"a defended knight", "r3k3/8/8/8/N7/1P6/8/6K1 b - - 0 1", "a4", false},
    };
    RunCases(rookLike, 2,
             [](const TChessboard& b, char s) { return b.CanBlackRookLikeCapture<true>(s); });
    // The knight on d5 stands at an odd distance from the white king, where none of its jumps
    // checks: it counts by having a move at all.
    const TBlackCaptureCase knight[] = {
        {"a knight a jump from the square", "4k3/8/8/3n4/8/8/8/4K3 b - - 0 1", "e3", true},
        {"an odd distance from the white king", "4k3/8/8/3n4/8/8/8/4K3 b - - 0 1", "e4", false},
        {"the knight's square is attacked", "4k3/8/8/3n4/2P5/8/8/4K3 b - - 0 1", "e3", false},
    };
    RunCases(knight, 3,
             [](const TChessboard& b, char s) { return b.CanBlackKnightForceCapture(s); });
}

TEST(SingleBlackCaptures, WhitesLastFigures)
{
    struct TLast {
        const char* name;
        const char* fen;
        bool lastFigure, lastMajor;
    };
    // The rook on d7 shows where the two queries part: the black king can take it, which counts
    // for lastFigure but not for lastMajor. In the last row the knight is still attacked from f6,
    // yet the bishop on c1 would remain.
    const TLast cases[] = {
        {"the only rook attacked by a bishop", "4k3/8/5b2/8/3R4/8/8/4K3 b - - 0 1", true, true},
        {"the only rook next to the black king", "4k3/3R4/8/8/8/8/8/4K3 b - - 0 1", true, false},
        {"the only figure, a knight", "4k3/8/5b2/8/3N4/8/8/4K3 b - - 0 1", true, false},
        {"two figures and no heavy one", "4k3/8/5b2/8/3N4/8/8/2B1K3 b - - 0 1", false, false},
    };
    for (const TLast& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        EXPECT_EQ(Unchanged(line.Node(),
                            [](const TChessboard& b) {
                                return b.CanLastWhiteFigureOrLastMajorFigureBeCaptured();
                            }),
                  c.lastFigure);
        EXPECT_EQ(Unchanged(line.Node(),
                            [](const TChessboard& b) {
                                return b.CanLastWhiteMajorFigureBeCaptured<true, true>();
                            }),
                  c.lastMajor);
    }
}

TEST(SingleBlackCaptures, RecaptureAfterAWhiteCapture)
{
    struct TRecapture {
        const char* name;
        const char* fen;
        const char *from, *to, *recapturer;
        bool expected;
    };
    // In the second row e6xd5 would open the e-file to the rook on e1. In the third, d8xd5 gives
    // up the eighth rank and Re1-e8 is mate, the king on h8 being shut in by its own pawns.
    const TRecapture cases[] = {
        {"a plain recapture", "4k3/8/4p3/3n4/8/8/8/3R2K1 w - - 0 1", "d1", "d5", "e6", true},
        {"the recapturing pawn is pinned", "4k3/8/4p3/3n4/8/8/8/3RR1K1 w - - 0 1", "d1", "d5",
         "e6", false},
        {"the recapture allows a back-rank mate", "3r3k/6pp/8/3n4/8/8/8/3RR1K1 w - - 0 1", "d1",
         "d5", "d8", false},
        {"no white piece on the from-square", "4k3/8/4p3/3n4/8/8/8/3R2K1 w - - 0 1", "e6", "d5",
         "e6", true},
    };
    for (const TRecapture& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        // The copy is taken before the query and compared byte by byte afterwards, so a change
        // left behind in the node fails the test even when the answer is right.
        const TChessboard before = line.Node();
        EXPECT_EQ(line.Node().CanBlackCaptureAfterWhiteCapture<true>(
                      (char)Square(c.from), (char)Square(c.to), (char)Square(c.recapturer)),
                  c.expected);
        EXPECT_EQ(std::memcmp(&before, &line.Node(), sizeof(TChessboard)), 0);
    }
}

TEST(BlackCheckTactics, CaptureWithCheckOnTheKingsLines)
{
    // From c3 the queen checks e1 through d2; a rook on c3 would cover the c-file and the third
    // rank, which both miss e1. In the last row the rook lands on e1, two squares from the king
    // and out of its reach.
    const TBlackCaptureCase cases[] = {
        {"a queen takes the bishop on the king's diagonal", "4k3/8/8/q7/8/2B5/8/4K3 b - - 0 1",
         nullptr, true},
        {"a rook cannot reach it", "2r1k3/8/8/8/8/2B5/8/4K3 b - - 0 1", nullptr, false},
        {"a rook off the king's lines", "4k3/8/8/8/4r3/8/4R3/6K1 b - - 0 1", nullptr, false},
        {"a rook first on the king's rank", "3k4/8/8/8/8/8/8/r3R1K1 b - - 0 1", nullptr, true},
    };
    RunCases(cases, 4, [](const TChessboard& b, char) {
        return b.CanBlackMajorFigureCaptureSafelyWithCheck<true>();
    });
}

TEST(BlackCheckTactics, PinnedPieceNextToTheWhiteKing)
{
    struct TPinned {
        const char* name;
        const char* fen;
        const char* move;
        int withCheck, any;
    };
    // In the first row the bishop pins the knight on g2 to h1 and the rook attacks it again, so
    // the king's single defence is not enough. With the bishop alone, Kxg2 answers the capture,
    // hence 0.
    const TPinned cases[] = {
        {"a rook adds a second attack on the pinned knight", "r7/8/1k6/8/4b3/8/6N1/7K b - - 0 1",
         "Ra8-g8", 3, 3},
        {"one attacker only: the king takes back", "8/1b6/1k6/8/8/8/6N1/7K b - - 0 1", "Bb7-e4",
         0, 0},
        {"a rook taking the pinned knight beside the king on its rank checks",
         "1r6/8/1k6/8/8/8/8/r5NK b - - 0 1", "Rb8-g8", 3, 3},
    };
    for (const TPinned& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen);
        ASSERT_TRUE(line.Play(c.move));
        using TB = TChessboard;
        EXPECT_EQ(Unchanged(line.Node(),
                            [](const TChessboard& b) {
                                return b.IsItAttackOnPinnedUndefendableWhiteKingAdjacentPiece<
                                    TB::EOnlyWhenCaptureWithCheck(1),
                                    TB::EOnlyWhenWhiteCannotCheck(2), TB::EReturnStrength(1)>();
                            }),
                  c.withCheck);
        EXPECT_EQ(Unchanged(line.Node(),
                            [](const TChessboard& b) {
                                return b.IsItAttackOnPinnedUndefendableWhiteKingAdjacentPiece<
                                    TB::EOnlyWhenCaptureWithCheck(0),
                                    TB::EOnlyWhenWhiteCannotCheck(2), TB::EReturnStrength(1)>();
                            }),
                  c.any);
    }
    // The white pieces next to the white king, in file-then-rank order.
    TLineOfPlay corner("4k3/8/8/8/8/8/P7/KN6 w - - 0 1");
    unsigned char around[8];
    // Square numbers run along the ranks, so b1 is 1 and a2 is 8; file-then-rank order still puts
    // a2 first.
    ASSERT_EQ(corner.Node().GetWhitePiecesAroundWhiteKing<TChessboard::INCL_PAWNS>(around), 2);
    EXPECT_EQ(around[0], Square("a2"));
    EXPECT_EQ(around[1], Square("b1"));
}

}  // namespace
