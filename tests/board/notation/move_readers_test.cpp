// Move text readers: typed long-form moves checked for a node, single moves and lines of moves
// in long or short notation made on the node stack, short notation turned into the long form,
// and move numbers and annotations stripped from pasted text.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "board/support/line_of_play.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/notation/move_readers.h"
#include "chess/problems/problem.h"

namespace {

const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w";
const char* const kAfterE4D5 = "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w";
const char* const kTwoKnights = "4k3/8/8/8/8/5N2/8/1N2K3 w";
const char* const kCastling = "r3k2r/8/8/8/8/8/8/R3K2R w";
const char* const kPromotion = "1k6/4P3/8/8/8/8/8/4K3 w";
// Nxd4 leaves king and knight against the bare king.
const char* const kLastBlackPawn = "k7/8/8/8/3p4/8/4N3/K7 w";

// The long form of the move that led to the node, written against its parent.
std::string LastMoveText(const TChessboard& child)
{
    return MovesText(*child.m_pParent, &child.m_lastMove, 1);
}

TEST(MoveReaders, OneMoveInAnyNotation)
{
    static int s_nCalls;
    struct TCase {
        const char* fen;
        const char* text;
        const char* made;  // null: refused
    };
    const TCase cases[] = {
        {kStart, "e2-e4", "e2-e4"},
        {kStart, "Ng1-f3", "Ng1-f3"},
        {kStart, "Sg1-f3", "Ng1-f3"},  // Polish knight letter
        {kStart, "e4", "e2-e4"},
        {kStart, "Nf3", "Ng1-f3"},
        {kStart, "e2-e5", nullptr},
        {kStart, "Bc1-e3", nullptr},  // the path is blocked
        {kStart, "Ke1-e2", nullptr},  // onto an own piece
        {kAfterE4D5, "exd5", "e4:d5"},
        {kAfterE4D5, "e:d5", "e4:d5"},
        {kAfterE4D5, "exd", "e4:d5"},
        {kAfterE4D5, "ed", "e4:d5"},
        {kAfterE4D5, "e4xd5", "e4:d5"},
        {kTwoKnights, "Nbd2", "Nb1-d2"},
        {kTwoKnights, "N1d2", "Nb1-d2"},
        {kTwoKnights, "Nfd2", "Nf3-d2"},
        {kTwoKnights, "Nd2", nullptr},  // two knights can go there
        {kCastling, "0-0", "0-0"},
        {kCastling, "O-O", "0-0"},
        {kCastling, "0-0-0", "0-0-0"},
        {kCastling, "O-O-O", "0-0-0"},
        {kCastling, "0-0 ", nullptr},
        {"r3k2r/8/8/8/8/8/8/R3K2R b", "O-O", "0-0"},
        {"5r1k/8/8/8/8/8/8/R3K2R w", "0-0", nullptr},  // through an attacked square
        {kPromotion, "e7-e8Q", "e7-e8Q"},
        {kPromotion, "e8=Q", "e7-e8Q"},
        {kPromotion, "e8Q", "e7-e8Q"},
        {kPromotion, "e8=N", "e7-e8N"},
        {kPromotion, "e7-e8", nullptr},  // the promotion letter is missing
        {kLastBlackPawn, "Nxd4", "Ne2:d4"},
        {kLastBlackPawn, "Ne2:d4", "Ne2:d4"},
        {"4k3/4r3/8/8/8/8/4N3/4K3 w", "Nc3", nullptr},  // the knight is pinned
        {kStart, "", nullptr},
        {kStart, "zz", nullptr},
        {kStart, "Zg1-f3", nullptr},
        {kStart, "hello world", nullptr},
        // Leading blanks and tabs: short forms read as without them.
        {kStart, " e4", "e2-e4"},
        {kAfterE4D5, "\texd5", "e4:d5"},
        {kLastBlackPawn, " Nxd4", "Ne2:d4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.text);
        TLineOfPlay line(c.fen);
        const std::string before = line.Node().GetFENCode(true);
        s_nCalls = 0;
        TChessboard* child =
            line.Node().MakeMove(c.text, [](TMove, int index) { s_nCalls += index == -1; });
        EXPECT_EQ(line.Node().GetFENCode(true), before);
        if (!c.made) {
            EXPECT_EQ(child, nullptr);
            EXPECT_EQ(s_nCalls, 0);
            continue;
        }
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->m_pParent, &line.Node());
        EXPECT_EQ(child->m_nPliesLeft, line.Node().m_nPliesLeft - 1);
        EXPECT_EQ(LastMoveText(*child), c.made);
        EXPECT_EQ(s_nCalls, 1);
    }
}

TEST(MoveReaders, EnPassantInShortNotation)
{
    TLineOfPlay line("4k3/4p3/8/3P4/8/8/8/4K3 b");
    ASSERT_TRUE(line.Play("e7-e5"));
    for (const char* text : {"dxe6", "de", "dxe", "d5-e6"}) {
        SCOPED_TRACE(text);
        TChessboard* child = line.Node().MakeMove(text, nullptr);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(LastMoveText(*child), "d5-e6");
        EXPECT_EQ(child->m_arBoard[Square("e5")], 0);
    }
}

struct TReadCase {
    const char* fen;
    const char* text;
    const char* made;  // the move made, null: refused
};

// Reads each case's text on its position with `read` (node, text -> child or null).
template <class TRead>
void ExpectMoveReads(std::initializer_list<TReadCase> cases, TRead read)
{
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.text);
        TLineOfPlay line(c.fen);
        const TChessboard* child = read(line.Node(), c.text);
        if (!c.made) {
            EXPECT_EQ(child, nullptr);
            continue;
        }
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(LastMoveText(*child), c.made);
    }
}

// Short notation leaves out a twin that is pinned off the line of the move (the writer does
// so: "Nc1" with the e2 knight pinned by the e8 rook); the reader must still find the piece.
// A hint that names the pinned twin stays refused.
TEST(MoveReaders, APinnedTwinNeedsNoDisambiguation)
{
    ExpectMoveReads(
        {
            {"4r1k1/8/8/8/8/1N6/4N3/4K3 w", "Nc1", "Nb3-c1"},
            {"4r1k1/8/8/8/8/1N6/4N3/4K3 w", "Nbc1", "Nb3-c1"},
            {"4r1k1/8/8/8/8/1N6/4N3/4K3 w", "Nec1", nullptr},
            {"6k1/8/8/8/8/1N6/4N3/4K3 w", "Nc1", nullptr},  // no pin: two knights
            {"r6k/8/6r1/8/6R1/8/8/R5K1 w", "Ra4", "Ra1-a4"},
            {"r6k/8/6r1/8/6R1/8/8/R5K1 w", "Rg5", "Rg4-g5"},  // along the pin line
            {"4k3/8/2n5/8/Q5n1/8/8/4K3 b", "Ne5", "Ng4-e5"},
        },
        [](TChessboard& node, const char* text) { return node.MakeMove(text, nullptr); });
}

// A line of moves loses its 'x' marks, so a pasted "Nb1xd2" or "e5xd4" reaches the one-move
// reader as "Nb1d2" or "e5d4": the whole from-square names the piece, also when a twin stands
// on the same rank.
TEST(MoveReaders, LongFormWithoutSeparatorNamesTheWholeSquare)
{
    ExpectMoveReads(
        {
            {"4k3/8/8/8/8/8/3p4/1N3N1K w", "1. Nb1xd2", "Nb1:d2"},
            {"4k3/8/8/8/8/8/3p4/1N3N1K w", "1. Nf1xd2+", "Nf1:d2"},
            {"4k3/8/8/8/8/8/3p4/1N3N1K w", "1. Nb2xd2", nullptr},  // no knight there
            {"4k3/8/8/8/8/8/3p4/1N3N1K w", "1. Bb1xd2", nullptr},  // not a bishop
            {"4k3/8/8/2p1p3/3P4/8/8/4K3 b", "e5xd4", "e5:d4"},
            {"4k3/8/8/2p1p3/3P4/8/8/4K3 b", "c5xd4!", "c5:d4"},
            {"2n1n1k1/3P4/8/8/8/8/8/4K3 w", "1. d7xe8=N", "d7:e8N"},
        },
        [](TChessboard& node, const char* text) {
            return node.MakeMoves<true>(text, nullptr, nullptr, nullptr);
        });
}

TEST(MoveReaders, ShortNotationToLongForm)
{
    struct TCase {
        const char* fen;
        const char* text;
        const char* extended;  // null: no conversion
    };
    const TCase cases[] = {
        {kTwoKnights, "Nbd2", "Nb1-d2"},  {kTwoKnights, "Sfd2", "Nf3-d2"},
        {kTwoKnights, "Kxe2+", "Ke1-e2"}, {kAfterE4D5, "exd", "e4-d5"},
        {kPromotion, "e8=Q#", "e7-e8Q"},  {kPromotion, "e8D", "e7-e8Q"},  // German queen letter
        {kStart, "Ng1-f3", nullptr},      {kStart, "O-O", nullptr},
        {kStart, "Ng1xf3", nullptr},  // a long form with a capture mark
        {kStart, "e4", "e2-e4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        TLineOfPlay line(c.fen);
        const std::optional<std::string> extended = line.Node().ExtendMove(c.text);
        EXPECT_EQ(extended.value_or("none"), c.extended ? c.extended : "none");
    }
    // No single piece: the reader says so.
    TLineOfPlay line(kTwoKnights);
    for (const char* text : {"Nd2", "Nd5", "Rd2"}) {
        SCOPED_TRACE(text);
        try {
            line.Node().ExtendMove(text);
            ADD_FAILURE() << "no error";
        } catch (const std::string& error) {
            EXPECT_EQ(error, "Error in FindPosFrom()");
        }
    }
}

TEST(MoveReaders, TypedLongFormMoves)
{
    struct TCase {
        const char* fen;
        const char* text;
        const char* result;  // the move read, or the message thrown
    };
    const TCase cases[] = {
        {kStart, "e2-e4", "e2-e4"},
        {kStart, " Ng1-f3 ", "Ng1-f3"},
        {kStart, "Ng1xf3", "Ng1-f3"},
        {kLastBlackPawn, "Ne2:d4", "Ne2:d4"},  // leaves king and knight against king
        {kStart, "g1-f3", "Improper move description"},
        {kStart, "Zg1-f3", "Improper move description"},
        {kStart, "xe2-e4", "Improper move description"},
        {kStart, "Nf3", "Short notation not supported."},
        {kStart, "Nxf3", "Short notation not supported."},
        {kStart, "e2-e5", "Illegal move"},
        {kStart, "e2-e4Q", "Illegal move"},
        {kStart, "", "Empty string"},
        {kStart, "   ", "Short notation not supported."},
        {kStart, "e2-e44", "Improper full description of move"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b", "Ng8-f6", "Ng8-f6"},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b", "e7-e5", "e7-e5"},
        {kCastling, "0-0", "0-0"},
        {"5r1k/8/8/8/8/8/8/R3K2R w", "0-0", "Illegal move"},
        {kPromotion, "e7-e8", "e7-e8"},  // promoted to a queen when made
        {kPromotion, "e7-e8N", "e7-e8N"},
        // The own king would stand in check after these moves.
        {"4k3/8/8/8/8/8/r7/4K3 w", "Ke1-e2", "Illegal move"},
        {"4k3/8/8/8/8/8/8/r3K2N w", "Nh1-g3", "Illegal move"},
        {"4k3/4r3/8/8/8/8/4N3/4K3 w", "Ne2-c3", "Illegal move"},
        // A pinned piece moves along its pin line, and only there.
        {"4k3/4r3/8/8/8/8/4R3/4K3 w", "Re2-e5", "Re2-e5"},
        {"4k3/4r3/8/8/8/8/4R3/4K3 w", "Re2:e7", "Re2:e7"},
        {"4k3/4r3/8/8/8/8/4R3/4K3 w", "Re2-d2", "Illegal move"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.text);
        TLineOfPlay line(c.fen);
        TChessboard& node = line.Node();
        TChessboard& child = node.m_pStack->m_pBoards[node.m_nPliesLeft];
        // Checked only, then checked and made: both give the same verdict.
        for (const bool makeIt : {false, true}) {
            SCOPED_TRACE(makeIt ? "made" : "checked");
            std::string text = c.text;
            std::string result;
            try {
                child = TChessboard{};
                const TMove move = node.GetMoveFromString(text.data(), makeIt);
                result = MovesText(node, &move, 1);
                if (makeIt) {
                    EXPECT_EQ(child.m_pParent, &node);
                    EXPECT_EQ(child.m_nPliesLeft, node.m_nPliesLeft - 1);
                    EXPECT_EQ(child.m_lastMove.from, move.from);
                    EXPECT_EQ(child.m_lastMove.to, move.to);
                }
            } catch (const ChessException& error) {
                result = error.what();
            }
            EXPECT_EQ(result, c.result);
        }
    }
}

TEST(MoveReaders, LinesOfMoves)
{
    struct TCase {
        const char* name;
        const char* fen;
        uint16_t plies;
        const char* text;
        int made;  // half-moves made, or -1 when the line fails
        const char* message;
    };
    const TCase cases[] = {
        {"game score", kStart, 20, "1. e4 e5 2. Nf3+!", 3, ""},
        {"number without blank", kStart, 20, "1.e4 e5", 2, ""},
        {"long form and castling", kStart, 20,
         "1. e2-e4 e7-e5 2. Ng1-f3 Nb8-c6 3. Bf1-c4 Ng8-f6 4. 0-0", 7, ""},
        {"captures written either way", kStart, 20, "1. e4 d5 2. exd5 Qxd5 3. Nc3 Q:a2+", 6, ""},
        {"blanks only", kStart, 20, "   ", 0, ""},
        {"tabs before a move", kStart, 20, "\t1.\te4", 1, ""},
        {"a tab within a token", kStart, 20, "1. e4\te5", -1, ""},
        {"empty", kStart, 20, "", -1, ""},
        {"too many moves", kLastBlackPawn, 1, "1. Nxd4 Ka7", -1,
         "Stipulation too low to make all the moves"},
        {"too many moves, later", kStart, 0, "1. e4 e5 2. Nf3", -1,
         "Stipulation too low to make all the moves"},
        {"garbage", kStart, 20, "1. e4 hello", -1, ""},
        {"a token too long", kStart, 20, "1. e2-e4aaaaaaaaaaaaa", -1, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLineOfPlay line(c.fen, c.plies);
        TChessboard& root = line.Node();
        const std::string before = root.GetFENCode(true);
        g_sMakeMovesLastErrMsg = "left over";
        TChessboard* last = root.MakeMoves<true>(c.text, nullptr, nullptr, nullptr);
        EXPECT_EQ(g_sMakeMovesLastErrMsg, c.message);
        EXPECT_EQ(root.GetFENCode(true), before);
        if (c.made < 0) {
            EXPECT_EQ(last, nullptr);
            continue;
        }
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->m_nPliesLeft, root.m_nPliesLeft - c.made);
        int depth = 0;
        for (const TChessboard* node = last; node != &root; node = node->m_pParent) ++depth;
        EXPECT_EQ(depth, c.made);
    }
}

TEST(MoveReaders, AFailedLineRestoresTheSlotsItUsed)
{
    static int s_nStarts, s_nFails, s_nMoves;
    s_nStarts = s_nFails = s_nMoves = 0;
    TLineOfPlay line(kStart, 2);  // three plies
    TChessboard& root = line.Node();
    TChessboard* slots = root.m_pStack->m_pBoards;
    TChessboard* last = root.MakeMoves<true>(
        "1. e4 e5 2. Nf3 Nc6", [](TMove, int) { ++s_nMoves; }, [] { ++s_nStarts; },
        [] { ++s_nFails; });
    EXPECT_EQ(last, nullptr);
    EXPECT_EQ(g_sMakeMovesLastErrMsg, "Stipulation too low to make all the moves");
    EXPECT_EQ(s_nStarts, 1);
    EXPECT_EQ(s_nFails, 1);
    EXPECT_EQ(s_nMoves, 3);
    // The slots of the moves made hold the positions they were made from again.
    ASSERT_EQ(root.m_nPliesLeft, 3);
    EXPECT_EQ(slots[3].GetFENCode(true), root.GetFENCode(true));
    EXPECT_EQ(slots[2].GetFENCode(true), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR");
    EXPECT_EQ(slots[1].GetFENCode(true), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR");
}

TEST(MoveReaders, MoveNumbersAndAnnotationsStripped)
{
    EXPECT_EQ((SkipMoveNumbers<true, true, true, true>("1. e4 (1. d4) e5!\t2. Nf3")),
              " e4  e5  Nf3");
    EXPECT_EQ((SkipMoveNumbers<true, true, true, true>("1. e4 e5\r\n2. 0-0 ... Nc6")),
              " e4 e5   0-0  Nc6");
    EXPECT_EQ((SkipMoveNumbers<true, true, true, true>("1... e5 (unclosed")), ".. e5 ");
    // Three dots go only before more text: at the very end they stay, and four dots stay.
    EXPECT_EQ((SkipMoveNumbers<true, true, true, true>("1. e4 ...")), " e4 ...");
    EXPECT_EQ((SkipMoveNumbers<true, true, true, true>("1. e4 ... ")), " e4  ");
    EXPECT_EQ((SkipMoveNumbers<true, true, true, true>("e4 ....")), "e4 ....");
    EXPECT_EQ((SkipMoveNumbers<false, true, false, false>("1. exd5+ (a)")), " ed5 (a)");
    EXPECT_EQ((SkipMoveNumbers<false, false, false, false>("1. exd5+\t2.0-0")), " exd5+\t0-0");
}

}  // namespace
