#include "chess/search/white_ordering/sort_indications.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "chess/board/core/chessboard.h"
#include "chess/problems/problem.h"
#include "search/support/mate_problem.h"

namespace {

std::string Message(const std::string& text)
{
    TSortIndications list;
    list.FromString("5.Bc5-b4");
    try {
        list.FromString(text);
    } catch (const std::string& message) {
        EXPECT_EQ(list.ToString(), "5.Bc5-b4") << "a refused text keeps the list";
        return message;
    }
    return "accepted: " + list.ToString();
}

// The text of a list: separators, the order of groups, marks and the messages of bad texts.
TEST(SortIndications, TextsReadAndWrite)
{
    const std::string invalid = "Invalid description of SortIndication";
    const struct {
        const char* text;
        std::string result;  // the written list, or the message
    } cases[] = {
        {"1.Kd4-e5; 2.Nf6-g8", "accepted: 1.Kd4-e5; 2.Nf6-g8"},
        {"1.Kd4-e5, 2.Nf6-g8", "accepted: 1.Kd4-e5; 2.Nf6-g8"},
        {"1.Kd4-e5; 2.Nf6-g8, 3.Ng8-h6",
         "Move description too long (note that moves should be separated with a comma or "
         "semicolon)"},
        {"1.e4;", invalid},
        {"exd5", "Unknown figure letter: e"},
        {"O-O", "Unknown figure letter: O"},
        {"e4*+", "accepted: e4*+"},
        {"e4+*",
         "Move description too long (note that moves should be separated with a comma or "
         "semicolon)"},
        {"e2-e9", invalid},
        {"e2-e0", invalid},
        {"e2-i9", invalid},          // to square 72: beyond the board
        // A to square beyond the board is refused only after the promotion letter and the end.
        {"e2-i9x", "Unknown figure letter: x"},
        {"e2-i9 q",
         "Move description too long (note that moves should be separated with a comma or "
         "semicolon)"},
        {"e2-i9Q5",
         "Move description too long (note that moves should be separated with a comma or "
         "semicolon)"},
        {"e2-e9Q", invalid},
        {"e2-i1", invalid + ": e2-i1"},  // to square 8 would be a2
        {"i1-e4", invalid + ": i1-e4"},
        {"e0-e4", invalid + ": e0-e4"},
        {"2.Nf6-g8; 1.Kd4-e5; e4", "accepted: e4; 1.Kd4-e5; 2.Nf6-g8"},
        {"bc3, b4, :e4, >E4, e7-e8Q++", "accepted: Bc3; b4; :e4; >e4; e7-e8Q++"},
        {"~2.Rh4-f4, 3.0-0-0+, 0-0", "accepted: e1>g1; ~2.Rh4-f4; 3.e1>c1+"},
        {"3.0-0-1", invalid + ": 3.0-0-1"},
        {"", "accepted: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Message(c.text), c.result);
    }
}

// Every text the reader accepts is written so that it reads back to the same indication, and
// the written text is its own fixed point: the texts are built from every part of the grammar
// (negation, move numbers with sign, blanks, garbage and 16-bit limits, piece letters of both
// languages and cases, castling, separators, promotions to any letter, the safe and check marks).
TEST(SortIndications, EveryAcceptedTextReadsBackFromItsWrittenForm)
{
    const char* const negations[] = {"", "~"};
    const char* const numbers[] = {"", "5.", "+5.", "-3.", " 12.", "x.", ".", "32767.", "-32768."};
    const char* const pieces[] = {"", "K", "P", "p", "b", "G", "s", "Q"};
    const char* const moves[] = {"0-0", "0-0-0", "e2-e4", "e2:d3", "E2>e4", "e4", "-e4", ":e4",
                                 ">e4", "e7-e8", "e7-e8Q", "e7:d8N", "e8P", "e8p", "e8K", "e8H",
                                 "h7-g8r"};
    const char* const marks[] = {"", "*", "+", "++", "*+", "*++"};
    int accepted = 0;
    for (const char* negation : negations)
        for (const char* number : numbers)
            for (const char* piece : pieces)
                for (const char* move : moves)
                    for (const char* mark : marks) {
                        const std::string text = std::string(negation) + number + piece + move + mark;
                        TSortIndication read;
                        try {
                            read.FromString(text.c_str());
                        } catch (const std::string&) {
                            continue;
                        }
                        ++accepted;
                        SCOPED_TRACE(text);
                        const std::string written = read.ToString();
                        TSortIndication again;
                        ASSERT_NO_THROW(again.FromString(written.c_str())) << written;
                        EXPECT_FALSE(again != read) << written;
                        EXPECT_EQ(again.ToString(), written);
                    }
    EXPECT_GT(accepted, 5000);

    // The lists agree as well.
    TSortIndications list;
    list.FromString("~3.Pe7-e8P+, 0-0*, -2.b:c8n++, 32767.e4");
    const std::string written = list.ToString();
    EXPECT_EQ(written, "-2.B:c8N++; e1>g1*; ~3.pe7-e8p+; 32767.e4");
    TSortIndications again;
    again.FromString(written);
    EXPECT_FALSE(again != list);
}

// Move numbers beyond 16 bits are refused, never wrapped.
TEST(SortIndications, MoveNumbersOutOfRangeAreRefused)
{
    for (const char* text : {"32768.e4", "-32769.e4", "40000.e4", "99999999999999999999.e4"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Message(text), std::string("Invalid description of SortIndication: ") + text);
    }
}

// Mirroring exchanges the files of every square and nothing else; twice restores the list.
TEST(SortIndications, MirrorFollowsTheBoard)
{
    const struct {
        const char* text;
        const char* mirrored;
    } cases[] = {
        {"1.Kd4-e5", "1.Ke4-d5"},
        {"5.Bc5-b4, e7-e8Q+, ~2.Rh4-f4", "d7-d8Q+; ~2.Ra4-c4; 5.Bf5-g4"},
        {"bc3; B4; :e4; >E4*", "Bf3; g4; :d4; >d4*"},
        {"0-0", "d1>b1"},
        {"~3.0-0-0+", "~3.d1>f1+"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TSortIndications indications;
        indications.FromString(c.text);
        const TSortIndications original(indications);
        indications.MakeMirror();
        EXPECT_EQ(indications.ToString(), c.mirrored);
        EXPECT_EQ(indications != original, *c.text != 0);
        indications.MakeMirror();
        EXPECT_FALSE(indications != original);
    }
    TSortIndications a, b;
    a.FromString("1.Kd4-e5, 2.Nf6-g8*");
    b.FromString("1.Kd4-e5, 2.Nf6-g8");
    EXPECT_TRUE(a != b);
}

// A problem position with its stack, on which lines of moves are made.
struct TLine {
    TProblem problem;
    TChessboard& root;
    explicit TLine(const char* fen, int moves) : root(*problem.GetChessboard())
    {
        EXPECT_TRUE(test_support::SetUpMateProblem(problem, fen, moves));
        root.PrepareFindMate(2 * moves - 1, false, nullptr);
    }
    // Plays a line from the root; returns the last node.
    TChessboard* Play(const char* line)
    {
        char copy[128];
        std::snprintf(copy, sizeof copy, "%s", line);
        return root.MakeMoves<true>(copy, nullptr, nullptr, nullptr);
    }
};

// Matching a white move against the list, at its move number and with the line that led to it.
TEST(SortIndications, MatchingFollowsMoveNumbersLinesMarksAndPatterns)
{
    TLine line("k7/8/8/8/8/8/8/1Q4K1 w - - 0 1", 4);
    TSortIndications list;
    list.FromString("1.Qa1; 2.Qb2");
    TChessboard* after = line.Play("1. Qb1-a1 Ka8-b8 2. Qa1-b2");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(list.IsIndicated(2, after->m_lastMove, after), 1);
    after = line.Play("1. Qb1-c1 Ka8-a7 2. Qc1-b2");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(list.IsIndicated(2, after->m_lastMove, after), 0) << "another key move";

    TLine rook("k7/8/8/8/7R/8/8/6K1 w - - 0 1", 3);
    list.FromString("~2.Rh4-f4");
    after = rook.Play("1. Kg1-f2 Ka8-b8 2. Rh4-f4");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(list.IsIndicated(2, after->m_lastMove, after), -1);

    // A knight capture without check does not meet a checking indication.
    TLine knight("k7/8/5r2/8/4N3/8/8/6K1 w - - 0 1", 2);
    after = knight.Play("1. Ne4:f6");
    ASSERT_NE(after, nullptr);
    list.FromString("Ne4:f6+");
    EXPECT_EQ(list.IsIndicated(1, after->m_lastMove, after), 0);
    list.FromString("Ne4:f6");
    EXPECT_EQ(list.IsIndicated(1, after->m_lastMove, after), 1);

    // An en-passant capture is a capture to its target square.
    TLine passant("k7/8/8/3pP3/8/8/8/6K1 w - d6 0 1", 2);
    after = passant.Play("1. e5:d6");
    ASSERT_NE(after, nullptr);
    list.FromString(":d6");
    EXPECT_EQ(list.IsIndicated(1, after->m_lastMove, after), 1);
    list.FromString(">d6");
    EXPECT_EQ(list.IsIndicated(1, after->m_lastMove, after), 0);

    // A position pattern counts its letters and must match the position before the move.
    TLine pattern("8/8/8/8/6R1/2B2p1K/5b2/7k w - - 0 1", 2);
    TSortIndication with;
    with.m_strPosition = "8/8/8/8/6R1/2B2p1K/5b2/7k";
    with.FromString("Rg4-g1");
    TSortIndications patterned;
    patterned.Add(with);
    EXPECT_EQ(patterned.m_cMaxPositionPieces, 6);
    after = pattern.Play("1. Rg4-g1");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(patterned.IsIndicated(1, after->m_lastMove, after), 6);
    TLine other("8/8/8/8/6R1/2B4K/5b2/7k w - - 0 1", 2);
    after = other.Play("1. Rg4-g1");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(patterned.IsIndicated(1, after->m_lastMove, after), 0) << "the pawn is missing";
}

}  // namespace
