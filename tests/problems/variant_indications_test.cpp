// Sort indications made from stored variants: one per White move with its move number, bound
// to the collection's copy of the variant; the indication text of a line played on a board.
#include <gtest/gtest.h>

#include <string>

#include "chess/problems/problem.h"
#include "chess/problems/variant.h"
#include "chess/search/white_ordering/sort_indications.h"
#include "chess/util/ui_texts.h"
#include "search/support/mate_problem.h"

namespace {

TVariant Line(const wchar_t* name, const wchar_t* moves)
{
    TVariant v;
    v.FromString(std::wstring(L"{") + name + L"} " + moves, false);
    return v;
}

// Readings of single items, with their fields (the interface in English).
TEST(SortIndicationReading, SingleItems)
{
    struct TCase {
        const char* text;
        int number, piece, from, to, capture, check, promotion;
        bool worst, safe;
    } const cases[] = {
        {"3.Bc5-b4", 3, WB, 34, 25, -1, 0, 0, false, false},
        {"~1. Bh4-f2", 1, WB, 31, 13, -1, 0, 0, true, false},
        {"e4", 0, 0, 255, 28, -1, 0, 0, false, false},
        {"Nf3:e5+", 0, WN, 21, 36, 1, 1, 0, false, false},
        {"e7-e8Q*", 0, 0, 52, 60, -1, 0, PT_QUEEN, false, true},
        {"0-0", 0, 0, 4, 6, 0, 0, 0, false, false},
        {"2. 0-0-0++", 2, 0, 4, 2, 0, 2, 0, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        TSortIndication s;
        ASSERT_NO_THROW(s.FromString(c.text));
        EXPECT_EQ(s.m_shMoveNumber, c.number);
        EXPECT_EQ(s.m_cPiece, c.piece);
        EXPECT_EQ(s.m_cFrom, c.from);
        EXPECT_EQ(s.m_cTo, c.to);
        EXPECT_EQ(s.m_cCapture, c.capture);
        EXPECT_EQ(s.m_cCheck, c.check);
        EXPECT_EQ(s.m_cPromotion, c.promotion);
        EXPECT_EQ(s.m_bNot, c.worst);
        EXPECT_EQ(s.m_bSafe, c.safe);
    }
    const struct {
        const char* text;
        std::string message;
    } errors[] = {
        {"0-0-1", "Invalid description of SortIndication: 0-0-1"},
        {"e2-e4 e7-e5",
         "Move description too long (note that moves should be separated with a comma or semicolon)"},
        {"e2-e9", "Invalid description of SortIndication"},
        {"", "Invalid description of SortIndication"},
    };
    const int64_t language = g_lCurrentLanguage;
    for (const int64_t lang : {int64_t{1}, int64_t{2}, int64_t{0}}) {
        g_lCurrentLanguage = lang;
        for (const auto& e : errors) {
            SCOPED_TRACE(std::string(e.text) + " in language " + std::to_string(lang));
            std::string message;
            try {
                TSortIndication s;
                s.FromString(e.text);
            } catch (const std::string& m) {
                message = m;
            }
            std::string expected = e.message;
            if (lang == 0 && expected.rfind("Invalid", 0) == 0)
                expected = "Niepoprawny opis SortIndication" + expected.substr(37);
            EXPECT_EQ(message, expected);
        }
    }
    g_lCurrentLanguage = language;
}

// White's k-th move becomes k in decimal and ". "; a move already numbered keeps its number and
// does not advance the count; Black's moves stay as they were.
TEST(VariantIndications, MoveNumbers)
{
    TVariant v = Line(L"x", L"e2-e4 e7-e5 0-0 Ke8-e7 Bf1-c4");
    v.AddMoveNumbers();
    ASSERT_EQ(v.m_vecMoves.size(), 5u);
    EXPECT_EQ(v.m_vecMoves[0].m_strDescription, "1. e2-e4");
    EXPECT_EQ(v.m_vecMoves[1].m_strDescription, "e7-e5");
    EXPECT_EQ(v.m_vecMoves[2].m_strDescription, "2. 0-0");
    EXPECT_EQ(v.m_vecMoves[4].m_strDescription, "3. Bf1-c4");
    v.m_vecMoves[0].m_strDescription = "Qd1-d8";
    v.m_vecMoves[2].m_strDescription = "7. 0-0";
    v.AddMoveNumbers();
    EXPECT_EQ(v.m_vecMoves[0].m_strDescription, "1. Qd1-d8");
    EXPECT_EQ(v.m_vecMoves[2].m_strDescription, "7. 0-0");
    EXPECT_EQ(v.m_vecMoves[4].m_strDescription, "3. Bf1-c4");
}

// One indication per White move, the last move first, each in the list of its number and all
// pointing at the collection's copy; a second variant of a stored name points at the first copy.
TEST(VariantIndications, OneIndicationPerWhiteMove)
{
    TSortIndications list;
    list.AddFromVariant(Line(L"a", L"Qd1-d8 Kc7:d8 Bf4-g5"));
    ASSERT_EQ(list.m_setVariants.size(), 1u);
    const TVariant* stored = &*list.m_setVariants.begin();
    ASSERT_EQ(list.m_mapIndications.size(), 2u);
    const TSortIndication& second = list.m_mapIndications.at(2).front();
    EXPECT_EQ(second.m_cPiece, WB);
    EXPECT_EQ(second.m_cFrom, 29);
    EXPECT_EQ(second.m_cTo, 38);
    const TSortIndication& first = list.m_mapIndications.at(1).front();
    EXPECT_EQ(first.m_cPiece, WQ);
    EXPECT_EQ(first.m_cTo, 59);
    EXPECT_EQ(first.m_pVariant, stored);
    EXPECT_EQ(second.m_pVariant, stored);
    EXPECT_FALSE(list.m_bHasUnnumbered);

    list.AddFromVariant(Line(L"b", L"e2-e4 e7-e5 0-0"));
    const TSortIndication& castling = list.m_mapIndications.at(2).back();
    EXPECT_EQ(castling.m_cFrom, 4);
    EXPECT_EQ(castling.m_cTo, 6);
    EXPECT_EQ(castling.m_cCapture, 0);
    EXPECT_EQ(list.m_mapIndications.at(1).back().m_cPiece, 0);
    EXPECT_EQ(list.m_mapIndications.at(1).back().m_cTo, 28);

    list.AddFromVariant(Line(L"a", L"Rh1-h8"));
    EXPECT_EQ(list.m_setVariants.size(), 2u);
    EXPECT_EQ(list.m_mapIndications.at(1).back().m_cTo, 63);
    EXPECT_EQ(list.m_mapIndications.at(1).back().m_pVariant, stored);

    TSortIndications empty;
    empty.AddFromVariant(TVariant(L"none"));
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.m_setVariants.size(), 1u);

    TSortIndication last;
    const TVariant black = Line(L"c", L"Qd1-d8 Kc7:d8");
    last.FromVariant(black);
    EXPECT_EQ(last.m_pVariant, &black);
    EXPECT_FALSE(last.m_bCheckPreviousMoves) << "bound to the variant, not to earlier indications";
    EXPECT_EQ(last.m_cFrom, 50);
    EXPECT_EQ(last.m_cCapture, 1);
    EXPECT_EQ(last.m_shMoveNumber, 0);
}

// The line played from a board: White's moves numbered, checks marked; the text ends before a
// move that cannot be made, and a node with no plies left gives nothing.
TEST(VariantIndications, LinePlayedAsIndicationList)
{
    TProblem problem;
    ASSERT_TRUE(test_support::SetUpMateProblem(problem, "k7/8/8/8/8/7r/8/1Q4K1 w - - 0 1", 3));
    TChessboard& root = *problem.GetChessboard();
    root.PrepareFindMate(5, false, nullptr);
    EXPECT_EQ(Line(L"x", L"Qb1-b2 Rh3-h4 Qb2-b7 Ka8:b7").ToSortIndications(root), "1.Qb1-b2; 2.Qb2-b7+");
    EXPECT_EQ(Line(L"x", L"Qb1-a1 Ka8-b8 Kg1-h2 Kb8-c8").ToSortIndications(root), "1.Qb1-a1+");
    EXPECT_EQ(Line(L"x", L"Qb1-a1 Ka8-b8 Qa1-a5 Kb8-c8").ToSortIndications(root),
              "1.Qb1-a1+; 2.Qa1-a5");
    TChessboard done = root;
    done.m_nPliesLeft = 0;
    EXPECT_EQ(Line(L"x", L"Qb1-a1").ToSortIndications(done), "");
    // The line is played as the user would play it, not under the search's rules: a capture
    // that leaves king and bishop against the bare king goes on.
    TProblem bare;
    ASSERT_TRUE(test_support::SetUpMateProblem(bare, "k7/8/7n/8/8/8/8/2B3K1 w - - 0 1", 3));
    TChessboard& start = *bare.GetChessboard();
    start.PrepareFindMate(5, false, nullptr);
    EXPECT_EQ(Line(L"x", L"Bc1:h6 Ka8-b7 Bh6-g7").ToSortIndications(start), "1.Bc1:h6; 2.Bh6-g7");
}

}  // namespace
