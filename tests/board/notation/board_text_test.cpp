/*
 * Checks how a chess problem's text is read into a board node by FromString and written out again
 * by ToString and BoardToString. FromString returns the description, while the position, ply
 * counts, tags, variants and pinned register go into the node and the problem that owns it. The
 * BoardText fixture seeds that problem with old content, so a test can tell a completed read from
 * a failed one, which must leave everything alone. Two tests outside the fixture cover the prefix
 * that states moves already made.
 */
#include "chess/board/notation/board_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "chess/board/core/chessboard.h"
#include "chess/problems/problem.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

namespace {

// A problem of its own node, set to a mate in two with kings on e1 and e8 before each read.
class BoardText : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Board().FromString("#2 {FEN: 4k3/8/8/8/8/8/8/4K3}", false), L"");
        // The old tag goes in after the read, because a successful read empties the tag set and
        // would remove it before the test body runs.
        m_problem.m_setKeywords = {L"old tag"};
        m_problem.m_variants[L"old"].m_wstrName = L"old";
    }
    // The node belongs to m_problem, so a read through this reference also changes the problem's
    // half-moves, tags and variants.
    TChessboard& Board() { return *m_problem.GetChessboard(); }
    std::string Placement() { return Board().GetFENCode(true); }
    TProblem m_problem{nullptr};
};

TEST_F(BoardText, BodiesInListAndFenForms)
{
    const struct {
        const char* text;
        const char* placement;
        const wchar_t* description;
        int plies;
    } cases[] = {
        {"#2\n{\n W: Kc6, Rh1\n B: Ka8\n}", "k7/8/2K5/8/8/8/8/7R", L"", 3},
        {"# 3{D:  Loyd, mate in three \r\nFEN:k7/8/2K5/8/8/8/8/7R}", "k7/8/2K5/8/8/8/8/7R",
         L"Loyd, mate in three", 5},
        {"#1{description: x\nwhite:kc6,rh1,pb2 black:ka8}", "k7/8/2K5/8/8/8/1P6/7R", L"x", 1},
        {"#2{Desc: ąę Ґ\nWh: Kc6 Bl: Ka8, a7}", "k7/p7/2K5/8/8/8/8/8", L"ąę Ґ", 3},
        {"#2 {FEN: k7/8/2K5/8/8/8/8/8 /* note */ }", "k7/8/2K5/8/8/8/8/8", L"", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Board().FromString(c.text, false), c.description);
        EXPECT_EQ(Placement(), c.placement);
        // A mate in n lasts 2n - 1 plies, White's n moves and Black's n - 1 replies, so "# 3"
        // gives 5. Nothing has been played after a read, so all three counters agree.
        EXPECT_EQ(Board().m_nPliesLeft, c.plies);
        EXPECT_EQ(Board().m_nTaskPlies, c.plies);
        EXPECT_EQ(m_problem.m_nHalfMoves, c.plies);
        EXPECT_TRUE(m_problem.m_setKeywords.empty());
    }
}

// Messages quote a piece in capitals, so "Ka9" comes back as KA9. The first case fails because the
// braces take a placement only: at the blank and the w after it, the closing bracket is due. The
// case with two tag blocks has the tag "new" and the variant "v" ahead of its error, so it would
// expose a read that stores them too early.
TEST_F(BoardText, FailuresLeaveNodeAndProblemAsTheyWere)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"#2 {FEN: k7/8/2K5/8/8/8/8/8 w - - 0 1}", "Closing bracket expected."},
        {"#2 {D: no line feed", "Invalid data"},
        {"#2 {W: Kc6, Kc6 B: Ka8}", "Square c6 already occupied."},
        {"#2 {W: KI1 B: Ka8}", "White figure position is invalid: KI1"},
        {"#2 {W: Kc6 B: Ka9}", "Black figure position is invalid: KA9"},
        {"#2 {W: Kc66 B: Ka8}", "White figure specification is invalid: KC66"},
        {"#2 {W: Kc6 B: a}", "Black figure specification is invalid: A"},
        {"#2 {W: Kc6 B: Ka8", "Unexpected end of file."},
        {"#2 {W: Kc6 B: Ka8]", "Closing bracket expected."},
        {"#2 W: Kc6 B: Ka8}", "Opening bracket expected."},
        {"#2 {X: Kc6}", "White figures identifier expected (W, WH or WHITE)."},
        {"#2 {W Kc6}", "Colon ':' expected after white figures identifier."},
        {"#2 {W: Kc6 Q: Ka8}", "Black figures identifier expected (B, BL or BLACK)."},
        {"#2 {D x\n W: Kc6}", "Colon ':' expected after description identifier."},
        {"#2\n//#TAGS\n//#new\n//!VARIANTS\n//!{v} Kc6-b6\n//#TAGS\n{FEN: k7/8/2K5/8/8/8/8/8}",
         "Opening bracket expected."},
        // A placement that cannot be read is named, not taken for an empty board.
        {"#2 {FEN: k7/8/2K5/8/8/8/8/7}", "Improper FEN code: k7/8/2K5/8/8/8/8/7"},
        {"#2 {FEN: }", "Improper FEN code"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            Board().FromString(c.text, false);
            ADD_FAILURE() << "accepted";
        } catch (const std::string& message) {
            // Malformed text throws a std::string, a position the board refuses throws
            // ChessException, and a missing "#" throws a std::wstring, so each block below catches
            // its own type.
            EXPECT_EQ(message, c.message);
        }
        EXPECT_EQ(Placement(), "4k3/8/8/8/8/8/8/4K3");
        EXPECT_EQ(Board().m_nPliesLeft, 3);
        EXPECT_EQ(m_problem.m_setKeywords, std::set<std::wstring>{L"old tag"});
        // count looks the name up without inserting it; operator[] would create a missing entry.
        EXPECT_EQ(m_problem.m_variants.count(L"old"), 1u);
    }
    // A position the board refuses gives the board's reason, whichever way it is written.
    for (const auto& [text, reason] : std::map<std::string, std::string>{
             {"#2 {W: Kc6, Ke1 B: Ka8}", "Illegal number of kings."},
             {"#1 {FEN: 1nbqkbnr/bppppppp/p7/8/8/8/8/4K3}", "More promoted pieces of one colour than pawns missing."},
             {"#1 {W: Ke1 B: Ke8, Nb8, Bc8, Qd8, Bf8, Ng8, Rh8, Ba7, b7, c7, d7, e7, f7, g7, h7, a6}",
              "More promoted pieces of one colour than pawns missing."}}) {
        // Both placements with the promotion message hold three black bishops and eight black
        // pawns. One bishop must be promoted, but no pawn is missing, so 1 exceeds 0.
        SCOPED_TRACE(text);
        try {
            Board().FromString(text, false);
            ADD_FAILURE() << "accepted";
        } catch (const ChessException& e) {
            EXPECT_EQ(e.m_sMessage, reason);
        }
        EXPECT_EQ(Placement(), "4k3/8/8/8/8/8/8/4K3");
    }
    // Language 0 selects the Polish message. The setting is global and outlives this test, so it
    // goes back to 1 below for the tests that follow.
    g_lCurrentLanguage = 0;
    try {
        Board().FromString("2 {W: Kc6 B: Ka8}", false);
        ADD_FAILURE() << "accepted";
    } catch (const std::wstring& message) {
        EXPECT_EQ(message, L"Niepoprawny opis szachownicy");
    }
    g_lCurrentLanguage = 1;
}

// Mates of 1 to 300 moves fill at most the node stack; any other number, however many digits
// it has, is refused and leaves the node as it was.
TEST_F(BoardText, StipulationsBeyondTheNodeStackAreRefused)
{
    // The upper bound is accepted: 300 moves make 2 * 300 - 1 = 599 plies, which must equal
    // MAX_TASK_PLIES.
    EXPECT_EQ(Board().FromString("#300 {FEN: k7/8/2K5/8/8/8/8/7R}", false), L"");
    EXPECT_EQ(Board().m_nTaskPlies, TChessboard::MAX_TASK_PLIES);
    EXPECT_EQ(m_problem.m_nHalfMoves, TChessboard::MAX_TASK_PLIES);
    // Back to a mate in two, so that the 3 plies expected after each refusal differ from the 599
    // just read.
    Board().FromString("#2 {FEN: 4k3/8/8/8/8/8/8/4K3}", false);
    // 4294967298 is 2^32 + 2 and would pass as a mate in two if cut to 32 bits; the last number
    // does not fit in 64 bits either.
    for (const char* number : {"0", "301", "4294967298", "4444444441", "99999999999999999999"}) {
        SCOPED_TRACE(number);
        try {
            Board().FromString(std::string("#") + number + " {FEN: k7/8/2K5/8/8/8/8/7R}", false);
            ADD_FAILURE() << "accepted with " << Board().m_nTaskPlies << " plies";
        } catch (const ChessException& e) {
            EXPECT_EQ(e.m_sMessage, "The stipulation must be a mate in 1 to 300 moves.");
        }
        EXPECT_EQ(Placement(), "4k3/8/8/8/8/8/8/4K3");
        EXPECT_EQ(Board().m_nTaskPlies, 3);
        EXPECT_EQ(m_problem.m_nHalfMoves, 3);
    }
}

// The pinned-register line reads as in problem files, and a failed read leaves the pin alone.
TEST_F(BoardText, PinnedRegisterLineAndItsUndo)
{
    const char* body = "\n{FEN: k7/8/2K5/8/8/8/8/7R}";
    const struct {
        const char* line;
        const wchar_t* name;
        int32_t size;
    } cases[] = {
        {"//@tmpreg=64, p.tmpReg ", L"p.tmpReg", 64},
        {"//@tmpreg=0,p.tmpReg", L"old.tmpReg", 32},  // size 0 pins nothing
        {"//@tmpreg=,p.tmpReg", L"old.tmpReg", 32},
        {"//@tmpreg=64 p.tmpReg", L"old.tmpReg", 32},
        {"//@tmpreg=64,../p.tmpReg", L"old.tmpReg", 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Set again for each case, since an accepted line replaces the pin. A line that cannot be
        // used is passed over without an error: the rest of the text still reads and the old pin
        // of 32 stays.
        m_problem.m_wstrPinnedTmpReg = L"old.tmpReg";
        m_problem.m_nPinnedTmpRegSize = 32;
        Board().FromString(std::string("#2\n") + c.line + body, false);
        EXPECT_EQ(m_problem.m_wstrPinnedTmpReg, c.name);
        EXPECT_EQ(m_problem.m_nPinnedTmpRegSize, c.size);
    }
    // A text that fails after its register line leaves the problem unpinned as before, so the
    // next copy writes no register line.
    for (const char* text : {"#2//@tmpreg=,b", "#2\n//@tmpreg=64,b\n{W: Kc6 B: Ka9}"}) {
        SCOPED_TRACE(text);
        m_problem.m_wstrPinnedTmpReg.clear();
        m_problem.m_nPinnedTmpRegSize = 0;
        // The second text has a usable register line and fails only at Ka9, so the pin must be
        // undone or never stored before the body is accepted.
        EXPECT_ANY_THROW(Board().FromString(text, false));
        EXPECT_EQ(m_problem.m_wstrPinnedTmpReg, L"");
        EXPECT_EQ(m_problem.m_nPinnedTmpRegSize, 0);
        EXPECT_EQ(Board().ToString(false, false, false).find(L"//@tmpreg="), std::wstring::npos);
    }
}

TEST_F(BoardText, TagsVariantsAndSortIndicationsBelongToTheProblem)
{
    const std::string text =
        "#2\n//#TAGS\n//#miniature\n//#Zagrywka\n//!VARIANTS\n"
        "//!{Main variant} Rh1-h8[mate soon] Ka8-a7\n//!{try} Rh1-h7\n{FEN: k7/8/2K5/8/8/8/8/7R}";
    EXPECT_EQ(Board().FromString(text, false), L"");
    EXPECT_EQ(m_problem.m_setKeywords, (std::set<std::wstring>{L"Zagrywka", L"miniature"}));
    // Tags read for a problem are also entered in the global keyword set.
    EXPECT_EQ(g_setKeywords.count(L"miniature"), 1u);
    ASSERT_EQ(m_problem.m_variants.size(), 2u);  // a block without its closing line
    // The bracketed remark between the moves is not counted as a move.
    EXPECT_EQ(m_problem.m_variants[L"Main variant"].m_vecMoves.size(), 2u);
    // The problem's store is bound to the position read.
    EXPECT_EQ(std::memcmp(m_problem.m_solvedProblemsRegister.m_mainBoard, Board().m_arBoard, 64), 0);

    // Without a problem the special lines are comments.
    TChessboard bare = Board();
    // The copy still points to m_problem; without this line the read would store its tags and
    // variants there.
    bare.m_pProblem = nullptr;
    EXPECT_EQ(bare.FromString(text, false), L"");
    EXPECT_EQ(bare.GetFENCode(true), "k7/8/2K5/8/8/8/8/7R");
}

TEST_F(BoardText, WrittenTextReadsBack)
{
    Board().FromString(
        "#2\n//#TAGS\n//#miniature\n//!VARIANTS\n//!{Main variant} Rh1-h8 "
        "Ka8-a7\n//!ENDVARIANTS\n{D: Zadanie ąę\nW: Kc6, Rh1 B: Ka8}",
        false);
    // ToString takes the description from the problem, so it is stored there before writing.
    m_problem.m_wstrDescription = L"Zadanie ąę";
    const std::wstring text = Board().ToString(true, true, true);
    // The position was read as a piece list but is written as FEN.
    EXPECT_EQ(text,
              L"#2\n//#TAGS\n//#miniature\n//!VARIANTS\n//!{Main variant} Rh1-h8 Ka8-a7\n"
              L"//!ENDVARIANTS\n{  Description: Zadanie ąę\n  FEN: k7/8/2K5/8/8/8/8/7R\n}");
    // A fresh problem has no tags or variants of its own, so what it holds afterwards came from
    // the text.
    TProblem other(nullptr);
    EXPECT_EQ(other.GetChessboard()->FromString(wstring2string(text), false), L"Zadanie ąę");
    EXPECT_EQ(other.GetChessboard()->GetFENCode(true), "k7/8/2K5/8/8/8/8/7R");
    EXPECT_EQ(other.m_setKeywords, m_problem.m_setKeywords);
    EXPECT_EQ(other.m_variants.size(), 1u);
}

TEST_F(BoardText, MovesMadeArePrefixedToTheDescription)
{
    Board().FromString("#2 {FEN: k7/8/2K5/8/8/8/8/7R}", false);
    m_problem.m_wstrDescription = L"Loyd";
    const struct {
        int pliesLeft;
        const wchar_t* stored;
        const wchar_t* written;
    } cases[] = {
        {2, L"Loyd", L"After 1* move(s): Loyd"},
        {0, L"Loyd", L"After 2* move(s): Loyd"},
        {1, L"After 1 move(s): Loyd", L"After 2 move(s): Loyd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pliesLeft);
        m_problem.m_wstrDescription = c.stored;
        // The task has 3 plies, so 2 left means one half-move made, written "1*": the star marks a
        // move Black has not answered. A stored prefix is added in, not repeated: "After 1" is 2
        // half-moves, 2 more were made, and 4 give "After 2".
        Board().m_nPliesLeft = (uint16_t)c.pliesLeft;
        const std::wstring text = Board().ToString(false, false, false);
        EXPECT_NE(text.find(std::wstring(L"{  Description: ") + c.written + L"\n"),
                  std::wstring::npos)
            << testing::PrintToString(text);
    }
    // With all 3 plies left no prefix is added, so the written text starts with the description
    // itself.
    Board().m_nPliesLeft = 3;
    m_problem.m_wstrDescription = std::wstring(600, L'd');
    EXPECT_NE(Board().ToString(false, false, false).find(std::wstring(512, L'd') + L"\n"),
              std::wstring::npos);
    // The search above would also match the tail of a longer run; only both checks together fix
    // the cut at 512 characters.
    EXPECT_EQ(Board().ToString(false, false, false).find(std::wstring(513, L'd')),
              std::wstring::npos);
}

TEST(BoardTextPrefix, StatedHalfMoves)
{
    const struct {
        const wchar_t* text;
        int halfMoves;
        size_t position;
    } cases[] = {
        {L"After 3 move(s): x", 6, 17}, {L"After 3* moves: x", 5, 16}, {L"After 3 x", 0, 0},
        {L"After 3a moves: x", 0, 0},   {L"Before 3 moves: x", 0, 0},
        // Counts beyond what a task can state are no prefix; doubling them would overflow.
        {L"After 32767 moves: x", 65534, 19}, {L"After 32768 moves: x", 0, 0},
        {L"After 99999999999999999999 move(s): x", 0, 0},
        // A count of nothing states no moves and skips nothing.
        {L"After 0 move(s): x", 0, 0}, {L"After * moves: x", 0, 0}, {L"After 0* moves: x", 0, 0},
        // " moves: " is chosen here although it stands before "After ": the count follows
        // "After " up to its first non-digit.
        {L" moves: After 3 move(s): x", 6, 8}, {L" moves: After 12x move(s): x", 24, 8},
        {L" moves: After x move(s): x", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        // A value no case expects, which shows that the position is set to 0 when there is no
        // prefix.
        size_t position = 99;
        EXPECT_EQ(TChessboard::IsAlreadyAfterSomeMovesDesc(c.text, position), c.halfMoves);
        EXPECT_EQ(position, c.position);
    }
}

TEST(BoardTextOfPosition, StatesTheMovesMade)
{
    TProblem source(nullptr);
    source.GetChessboard()->FromString("#3 {FEN: k7/8/2K5/8/8/8/8/7R}", false);
    // One half-move made and 4 plies left add up to the 5 plies of a mate in three, hence "#3" and
    // "After 1*".
    const std::wstring text = BoardToString(source.GetChessboard()->m_arBoard, 1, 4, L"Loyd");
    EXPECT_TRUE(text.starts_with(L"#3\n{  Description: After 1* move(s): Loyd\n"))
        << testing::PrintToString(text);
    TProblem back(nullptr);
    back.GetChessboard()->FromString(wstring2string(text), false);
    // The prefix does not shift the turn on reading: the text counts as a new task with White to
    // move.
    EXPECT_TRUE(back.GetChessboard()->IsWhiteToMove());
}

}  // namespace
