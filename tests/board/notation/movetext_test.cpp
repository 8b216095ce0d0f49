// Move texts: the long form read and written, the short form of a node's last move, the
// square reader, move lists from text, and the line of play handed to the clipboard.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "board/support/line_of_play.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/notation/move_clipboard.h"

namespace {

TEST(MoveText, LongFormIsRead)
{
    struct TCase {
        const char* text;
        bool white;
        const char* from;
        const char* to;
        unsigned char promotion;
    };
    // Castling text names no squares, so the colour flag picks the rank: "0-0" read for Black
    // becomes e8-g8, and "0-0-0" read for White becomes e1-c1. The remaining rows show that a
    // leading figure letter is accepted but not stored, that the separator may vary, and that
    // surrounding blanks are ignored.
    const TCase cases[] = {
        {"0-0", false, "e8", "g8", 0},
        {"0-0-0", true, "e1", "c1", 0},
        {"Ng1-f3", true, "g1", "f3", 0},
        {"e7-e8Q", true, "e7", "e8", PT_QUEEN},
        {"e7xe8h", true, "e7", "e8", PT_QUEEN},  // Polish letter, any separator
        {"b2:a1n", false, "b2", "a1", PT_KNIGHT},
        {"  e2-e4 ", true, "e2", "e4", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Every field starts at a nonzero value, so the zeros expected for promotion and ranking
        // show that FromString writes them itself and does not rely on a cleared move.
        TMove move{9, 9, 9, 9};
        move.FromString(c.text, c.white);
        EXPECT_EQ(move.from, Square(c.from));
        EXPECT_EQ(move.to, Square(c.to));
        EXPECT_EQ(move.promotion, c.promotion);
        EXPECT_EQ(move.ranking, 0);
    }
}

TEST(MoveText, MalformedLongFormsThrowTheirMessages)
{
    struct TCase {
        const char* text;
        const char* message;
        // Selects which of the two catch blocks must be reached: ChessException for faults of
        // length or squares, a bare std::string for an unknown figure letter. Callers that catch
        // only one type let the other through.
        bool chessException;
    };
    // Length is judged before content: "e2e4" is too short and fails there, while "i2-e4" has a
    // valid length and fails on its square. Castling typed with the letter O is not recognised
    // here; the O is taken for a figure letter.
    const TCase cases[] = {
        {"", "Empty string", true},
        {"e2e4", "Improper string length", true},
        {"Ke1-e2-e3", "Improper string length", true},
        {"i2-e4", "Improper full description of move", true},
        {"e2-e9", "Improper full description of move", true},
        {"O-O", "Unknown figure letter: O", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        TMove move;
        try {
            move.FromString(c.text, true);
            ADD_FAILURE() << "no exception";
        } catch (const ChessException& e) {
            EXPECT_TRUE(c.chessException);
            EXPECT_EQ(e.m_sMessage, c.message);
        } catch (const std::string& e) {
            EXPECT_FALSE(c.chessException);
            EXPECT_EQ(e, c.message);
        }
    }
}

TEST(MoveText, LongFormIsWritten)
{
    struct TCase {
        TMove move;
        unsigned char piece;
        bool capture;
        const char* text;
    };
    // The writer trusts the piece and the capture flag it is given, as no board is passed. A king
    // going e1-g1 becomes "0-0", but e1-f1 stays an ordinary move. A promotion drops the figure
    // letter even with WN as the piece, equal squares give "-", the off-board square 70 gives an
    // empty text, and piece 0 gets the letter E.
    const TCase cases[] = {
        {{Square("e1"), Square("g1"), 0, 0}, WK, false, "0-0"},
        {{Square("e8"), Square("c8"), 0, 0}, BK, false, "0-0-0"},
        {{Square("e1"), Square("f1"), 0, 0}, WK, false, "Ke1-f1"},
        {{Square("d1"), Square("d7"), 0, 0}, WQ, true, "Qd1:d7"},
        {{Square("e2"), Square("e4"), 0, 0}, WP, false, "e2-e4"},
        {{Square("e7"), Square("d8"), PT_QUEEN, 0}, WN, true, "e7:d8Q"},
        {{Square("e1"), Square("e1"), 0, 0}, WK, false, "-"},
        {{70, Square("e1"), 0, 0}, WK, false, ""},
        {{Square("a1"), Square("a2"), 0, 0}, 0, false, "Ea1-a2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        char buf[8];
        EXPECT_STREQ(c.move.GetMoveDescription(buf, c.piece, c.capture), c.text);
    }
}

struct TShortCase {
    const char* fen;
    const char* move;
    const char* text;
};

TEST(MoveText, ShortFormOfTheLastMoveWithDisambiguation)
{
    // The from-file is preferred, then the from-rank, then the whole square. Rooks on e1 and e5
    // share a file, so the rank decides: "R1e3". The queen on h4 shares its rank with b4 and its
    // file with h1, so only "Qh4-e1" is unique. Twins count only within the moving side: the black
    // knight on d5 also reaches c3, yet the text stays "Nc3". A lone pawn capture is "ed5", but a
    // second pawn able to take on d5 brings in the colon.
    const TShortCase cases[] = {
        {"4k3/8/8/8/8/8/8/4K1N1 w", "Ng1-f3", "Nf3"},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w", "Nb1-d2", "Nbd2"},
        {"4k3/8/8/4R3/8/8/8/4R1K1 w", "Re1-e3", "R1e3"},
        {"8/k7/8/8/1Q5Q/8/8/3K3Q w", "Qh4-e1", "Qh4-e1"},
        {"8/k7/8/8/1Q5Q/8/8/3Kn2Q w", "Qh4:e1", "Qh4:e1"},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w", "e4-d5", "ed5"},
        {"4k3/8/8/3p4/2P1P3/8/8/4K3 w", "e4-d5", "e:d5"},
        {"4k3/8/8/3n4/4N3/8/8/4K3 w", "Ne4-c3", "Nc3"},
        {"4k3/8/8/3n4/8/2N5/8/4K3 w", "Nc3:d5", "N:d5"},
        {"k7/4P3/8/8/8/8/8/4K3 w", "e7-e8Q", "e8Q"},
        {"k2n4/4P3/8/8/8/8/8/4K3 w", "e7-d8N", "ed8N"},
        {"4k3/8/8/8/8/8/8/4K2R w", "0-0", "0-0"},
        {"r3k3/8/8/8/8/8/8/4K3 b", "0-0-0", "0-0-0"},
        // A pinned knight cannot go there and needs no disambiguation.
        {"4r1k1/8/8/8/8/1N6/4N3/4K3 w", "Nb3-c1", "Nc1"},
        {"6k1/8/8/8/8/1N6/4N3/4K3 w", "Nb3-c1", "Nbc1"},
    };
    for (const TShortCase& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        TLineOfPlay line(c.fen);
        // The short form describes the move that led to the current node, so the move has to be
        // played before the text is requested.
        ASSERT_TRUE(line.Play(c.move));
        char buf[16];
        EXPECT_STREQ(line.Node().GetMoveShortDesc(buf), c.text);
    }
    TLineOfPlay root("4k3/8/8/8/8/8/8/4K3 w");
    char buf[16];
    EXPECT_STREQ(root.Node().GetMoveShortDesc(buf), "") << "a node without a parent";
}

TEST(MoveText, LastMoveWithItsLongForm)
{
    TLineOfPlay line("4k3/3p4/8/4P3/8/8/8/4K3 b");
    ASSERT_TRUE(line.Play("d7-d5"));
    ASSERT_TRUE(line.Play("e5-d6"));
    // The move was played with a dash and d6 was empty, so the colon has to come from recognising
    // en passant, not from the input or the target square.
    const TMoveWithDescription move = line.Node().GetMoveWithDescription();
    EXPECT_EQ(move.m_strDescription, "e5:d6") << "en passant is written as a capture";
}

TEST(MoveText, SquareReader)
{
    // Squares count from a1 = 0 along the rank: H8 is 7 + 8 * 7 = 63 and e4 is 4 + 8 * 3 = 28.
    // Upper-case files are accepted and text after the second character is ignored.
    EXPECT_EQ((TChessboard::String2Square<true, true>("H8")), 63);
    EXPECT_EQ((TChessboard::String2Square<true, true>("e4 and more")), 28);
    for (const char* bad : {"i1", "a9", "a"}) {
        SCOPED_TRACE(bad);
        try {
            TChessboard::String2Square<true, true>(bad);
            ADD_FAILURE() << "no exception";
        } catch (const std::string& e) {
            EXPECT_EQ(e, std::string("Error in String2Square() ") + bad);
        }
    }
}

TEST(MoveText, MoveListsFromTextAndUniqueLists)
{
    const TMoves<TMove> list(" e2-e4, Ng8-f6,, 0-0 ,e7-e8Q", ',');
    // The text splits into five parts at the commas; the empty one between ",," is skipped rather
    // than rejected.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1], (TMove{Square("g8"), Square("f6"), 0, 0}));
    EXPECT_EQ(list[2], (TMove{Square("e1"), Square("g1"), 0, 0})) << "castling read for White";
    EXPECT_EQ(list[3].promotion, PT_QUEEN);
    // One malformed entry makes the whole construction throw, even after a valid first move.
    EXPECT_THROW(TMoves<TMove>("e2-e4,e2e4", ','), ChessException);

    char buf[64];
    // Without a board the dump can't know the pieces, so the knight move has no letter and
    // castling appears as e1-g1.
    list.Dump(buf, true);
    EXPECT_STREQ(buf, "\n1. e2-e4\n2. g8-f6\n3. e1-g1\n4. e7-e8Q\n");

    TMoves<TMove> unique;
    // Set before the first push, because duplicates are filtered as moves are added. The second
    // push differs from the first only in ranking (7 against 3) and adds no entry.
    unique.m_bUnique = true;
    unique.push_back(TMove{Square("e2"), Square("e4"), 0, 3});
    unique.push_back(TMove{Square("e2"), Square("e4"), 0, 7});
    unique.push_back(TMove{Square("e2"), Square("e4"), PT_QUEEN | 0x80, 7});
    EXPECT_EQ(unique.size(), 2u) << "the ranking takes no part, the promotion type does";
}

TEST(MoveText, DebugTextOfAMoveReadsTheBoard)
{
    TLineOfPlay line("4k3/8/8/3pP3/8/8/8/4K2R w");
    char buf[16];
    const unsigned char* board = line.Node().m_arBoard;
    // Here d6 is empty and the FEN names no en-passant square, yet the pawn's diagonal step is
    // still written as a capture.
    TMove({Square("e5"), Square("d6"), 0, 0}).Dump(buf, board);
    EXPECT_STREQ(buf, "e5:d6");
    TMove({Square("h1"), Square("h8"), 0, 0}).Dump(buf, board);
    EXPECT_STREQ(buf, "Rh1-h8");
    TMove({Square("e1"), Square("g1"), 0, 0}).Dump(buf, board);
    EXPECT_STREQ(buf, "0-0");
    // With a null board the same king move loses its castling form and falls back to plain
    // squares.
    TMove({Square("e1"), Square("g1"), 0, 0}).Dump(buf, nullptr);
    EXPECT_STREQ(buf, "e1-g1");
}

// The hook receives only the node and returns nothing, so the test learns of a call through this
// pointer. It is cleared before each call, so that a stale value can't pass for a new one.
const TChessboard* s_pCopiedNode = nullptr;
void RecordCopiedLine(const TChessboard& node)
{
    s_pCopiedNode = &node;
}

TEST(MoveText, LineOfPlayGoesToTheInstalledClipboardHook)
{
    TLineOfPlay line("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", 20);
    // m_nPliesLeft falls by one with each move played, so the three moves below leave the current
    // node at root - 3.
    const uint16_t root = line.Node().m_nPliesLeft;
    ASSERT_TRUE(line.Play("e2-e4"));
    ASSERT_TRUE(line.Play("e7-e5"));
    ASSERT_TRUE(line.Play("Ng1-f3"));
    g_pfnCopyMoveLineToClipboard = RecordCopiedLine;
    s_pCopiedNode = nullptr;
    // The search goes up from the current node towards the given depth and stops one ply below it,
    // which here is the position after e2-e4.
    line.Node().CopyMovesToClipboard(root);
    ASSERT_NE(s_pCopiedNode, nullptr);
    EXPECT_EQ(s_pCopiedNode->m_nPliesLeft, root - 1) << "the node one ply below the depth";
    s_pCopiedNode = nullptr;
    line.Node().CopyMovesToClipboard(5);
    EXPECT_EQ(s_pCopiedNode, &line.Node()) << "a depth below the node copies the node's line";
    s_pCopiedNode = nullptr;
    line.Root().CopyMovesToClipboard(root + 1);
    EXPECT_EQ(s_pCopiedNode, nullptr) << "the root has no line";
    // The hook is a global that would otherwise stay installed for later tests.
    g_pfnCopyMoveLineToClipboard = nullptr;
    line.Node().CopyMovesToClipboard(root);  // without a hook nothing happens
}

TEST(MoveText, EnPassantCapturesAddedToTablebaseResults)
{
    TLineOfPlay line("4k3/4p3/8/3P4/8/8/8/4K3 b");
    ASSERT_TRUE(line.Play("e7-e5"));
    std::map<uint16_t, std::map<TMoveWithDescription, unsigned char>> details;
    // After e7-e5 the pawn on d5 may take on e6, the square passed over. The capture is filed
    // under the key 0x8000 with the value 255.
    line.Node().TryAddEnPassantToMapPosDetails(details);
    ASSERT_EQ(details.count(0x8000), 1u);
    ASSERT_EQ(details[0x8000].size(), 1u);
    const auto& entry = *details[0x8000].begin();
    EXPECT_EQ(entry.first, (TMove{Square("d5"), Square("e6"), 0, 0}));
    EXPECT_EQ(entry.first.m_strDescription, "d5:e6");
    EXPECT_EQ(entry.second, 255);

    // A single step to e6 gives no en-passant right, so the map must stay untouched, without even
    // an empty entry under the key. The map of plain TMove also exercises the call with the other
    // key type.
    TLineOfPlay single("4k3/4p3/8/3P4/8/8/8/4K3 b");
    ASSERT_TRUE(single.Play("e7-e6"));
    std::map<uint16_t, std::map<TMove, unsigned char>> none;
    single.Node().TryAddEnPassantToMapPosDetails(none);
    EXPECT_TRUE(none.empty());
}

}  // namespace
