// Problem files: the writer's exact output, reading it back, the hand-written forms, the
// errors of the parser, and saving without ever losing the user's file.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <clocale>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "chess/problems/problem.h"
#include "chess/problems/problem_services.h"
#include "chess/problems/problems.h"
#include "chess/problems/tags.h"
#include "problems/support/problem_test_support.h"
#include "util/support/file_text.h"

namespace {

// The writer's sample: two problems, the first with options, a tag, a description and an answer.
const char* const kWriterSample =
    "UTF-8\n"
    "\n"
    "\n"
    "1 #2 NoMirror AllSolutions THREADS 8\n"
    "//#TAGS\n"
    "//#my favourites\n"
    "{\n"
    "\tDescription: a short two-mover\n"
    "\tFEN: k7/8/2K5/8/8/8/8/7R\n"
    "\tAnswer:  Kc6-b6\n"
    "}\n"
    "\n"
    "2 #3\n"
    "{\n"
    "\tFEN: 7k/8/5K2/8/8/8/8/6R1\n"
    "}\n";

// Runs f and returns the text it throws, with a wide string turned into UTF-8, so that a test can
// compare it with a narrow literal. Exceptions of other types are not caught here and fail the
// test.
std::string MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::string& s) {
        return s;
    } catch (const std::wstring& w) {
        return problem_text::ToUtf8(w);
    }
    // Reached when f returned normally; a test that expects an error then fails with a readable
    // difference.
    return "(no error)";
}

// Fixture for tests that read and write problem files by relative name. It holds one collection,
// m_problems, which Read fills and Save writes, and it catches the program's message boxes in
// s_vecMessages. Faults in a file's text are collected in m_problems and are looked up with
// FirstReadError and UnreadTexts, while a file that cannot be opened or written makes the call
// throw.
class ProblemFileTest : public TempDirTest {
protected:
    // The language, the compatibility mode, the message hook and the recorded messages are all
    // shared by the whole process, so they are set afresh before each test. Language 1 is English,
    // which the expected messages rely on.
    void SetUp() override
    {
        TempDirTest::SetUp();
        g_lCurrentLanguage = 1;
        g_bCommentCompatibilityMode = false;
        g_problemMessages.m_pfnMessageBox = &ProblemFileTest::RecordMessage;
        s_vecMessages.clear();
    }
    // The hook is taken out again and the globals are put back, so that code run after this test
    // neither calls the recorder nor sees a language or mode that the test chose.
    void TearDown() override
    {
        g_problemMessages.m_pfnMessageBox = nullptr;
        g_bCommentCompatibilityMode = false;
        g_lCurrentLanguage = 1;
        TempDirTest::TearDown();
    }

    // Stands in for the message box: it stores the text and answers 7, which is No. A question
    // asked during a test is therefore declined and can be checked afterwards. It is static
    // because the hook takes a plain function pointer.
    static int RecordMessage(unsigned long, const std::wstring& text, const std::wstring&,
                             unsigned int)
    {
        s_vecMessages.push_back(text);
        return 7;
    }

    // With create false a missing file is an error; with create true a default file is written
    // first. After a successful read the tests clear m_problems before they read into it again.
    void Read(const std::string& name, bool create = false)
    {
        std::atomic<bool> lock{false};
        TProblem::ReadProblems(problem_text::FromUtf8(name), m_problems, lock, create, true);
    }
    // With backup true the file that is replaced stays beside the new one under the added ending
    // .BAK; with false the file is rewritten in place.
    void Save(const std::string& name, bool backup = true)
    {
        TProblem::SaveProblems(problem_text::FromUtf8(name), m_problems, backup);
    }
    // at() throws for a number that was not read, where operator[] would insert a null pointer and
    // the test would dereference it.
    TProblem& P(int id) { return *m_problems.m_mapProblems.at(id); }
    // The first error of the last read, in UTF-8; "(no error)" when it had none.
    std::string FirstReadError() const
    {
        return m_problems.m_vecReadErrors.empty() ? "(no error)"
                                                  : problem_text::ToUtf8(m_problems.m_vecReadErrors[0]);
    }
    // The raw texts of the parts that could not be parsed, in the order in which the collection
    // keeps them. They are bytes, not wide strings, so they can be compared with the bytes of the
    // file.
    std::vector<std::string> UnreadTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& t : m_problems.m_vecUnreadTexts) texts.push_back(t.m_strText);
        return texts;
    }
    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        // The map is ordered by problem number, so the list is ascending whatever the order in the
        // file.
        for (const auto& [id, problem] : m_problems.m_mapProblems) ids.push_back(id);
        return ids;
    }

    TProblems m_problems;
    // Static because RecordMessage has no object to reach it through; SetUp empties it for each
    // test.
    static inline std::vector<std::wstring> s_vecMessages;
};

TEST_F(ProblemFileTest, WriterSampleReadsAndSavesToTheSameBytesKeepingTheOldFileAsBackup)
{
    WriteFileBytes("a.cp", kWriterSample);
    Read("a.cp");
    ASSERT_EQ(m_problems.m_mapProblems.size(), 2u);
    TProblem& p = P(1);
    // A mate in two is 2 * 2 - 1 = 3 half-moves; the mate in three of problem 2 gives 5.
    EXPECT_EQ(p.m_nHalfMoves, 3);
    // PO_HASANSWER has no word in the header: it comes from the Answer section. The test for
    // equality also shows that no other option was set.
    EXPECT_EQ(p.m_nOptions, PO_NOMIRROR | PO_ALLSOLUTIONS | PO_HASANSWER);
    EXPECT_EQ(p.m_nOptThreads, 8);
    EXPECT_EQ(p.m_wstrDescription, L"a short two-mover");
    EXPECT_EQ(p.m_setKeywords, std::set<std::wstring>{L"my favourites"});
    ASSERT_EQ(p.m_answer.size(), 1u);
    // Squares count from a1 = 0 along the ranks: c6 is 5 * 8 + 2 = 42.
    EXPECT_EQ(p.m_answer[0].from, 42);  // c6
    EXPECT_EQ(p.m_answer[0].to, 41);    // b6
    EXPECT_EQ(P(2).m_nHalfMoves, 5);

    // The file is changed between reading and saving, so the backup must hold what was on the disk
    // at the time of the save, not what was read.
    WriteFileBytes("a.cp", "old content");
    Save("a.cp");
    EXPECT_EQ(ReadFileBytes("a.cp"), kWriterSample);
    EXPECT_EQ(ReadFileBytes("a.cp.BAK"), "old content");
}

TEST_F(ProblemFileTest, HandWrittenFormsReadAsTheWrittenProblem)
{
    // Differs from the written form in its line ends, letter case, a blank after the hash sign, a
    // comment, the short identifiers and a piece list in place of the FEN. None of that may show
    // in the saved file.
    WriteFileBytes("h.cp",
                   "1 # 2 nomirror allsolutions threads 8 /* any comment */\r\n"
                   "//#TAGS\r\n"
                   "//#my favourites\r\n"
                   "{ d: a short two-mover\r\n"
                   "w: Kc6, Rh1 b: Ka8\r\n"
                   "a: c6-b6 }\r\n");
    Read("h.cp");
    Save("out.cp");
    std::string sample = kWriterSample;
    // The search finds the line break of the blank line before problem 2, so the expected text is
    // problem 1 alone, still ending with the line break after its closing bracket.
    EXPECT_EQ(ReadFileBytes("out.cp"), sample.substr(0, sample.find("\n2 #3")));
}

// Each problem read is known to the solved-problems store by its own position; the store's
// files wait until the problem is solved.
TEST_F(ProblemFileTest, EveryProblemReadTakesItsPositionIntoTheSolvedProblemsStore)
{
    WriteFileBytes("s.cp", kWriterSample);
    Read("s.cp");
    const struct {
        int id;
        const char* placement;
    } cases[] = {{1, "k7/8/2K5/8/8/8/8/7R"}, {2, "7k/8/5K2/8/8/8/8/6R1"}};
    // Checked after both problems were read: a position shared between the problems would show
    // that of one of them for both and fail.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(problem_board::GetPlacement(P(c.id).m_solvedProblemsRegister.m_mainBoard), c.placement);
        EXPECT_TRUE(P(c.id).m_bLoadSolvedProblemsData);
    }
}

TEST_F(ProblemFileTest, EmptyDirectoryGetsTheDefaultFileWhichReadsAsOneMateInTwo)
{
    const struct {
        unsigned long language;
        const char* description;
    } cases[] = {
        {0, "Kliknij, aby zmienić opis problemu"},
        {1, "Click here to change problem description"},
        {2, "Натисніть тут, щоб змінити опис проблеми"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        g_lCurrentLanguage = c.language;
        // The file of the previous language has to go, or the read would find it and create
        // nothing.
        std::filesystem::remove("myChessProblems.cp");
        m_problems.Clear();
        Read("myChessProblems.cp", true);
        EXPECT_EQ(ReadFileBytes("myChessProblems.cp"),
                  std::string("UTF-8\n1 #2\n{\n\tDesc: ") + c.description +
                      "\n\tWhite: Ke1\n\tBlack: Ke8\n}\n");
        ASSERT_EQ(m_problems.m_mapProblems.size(), 1u);
        TProblem& p = P(1);
        EXPECT_EQ(p.m_nType, PROBLEM_MATE);
        EXPECT_EQ(p.GetProblemTypeDescription(), L"#2");
        EXPECT_EQ(p.m_wstrDescription, problem_text::FromUtf8(c.description));
        // e1 is square 4 and e8 is 7 * 8 + 4 = 60.
        EXPECT_EQ(p.GetChessboard()->m_arBoard[4], WK);
        EXPECT_EQ(p.GetChessboard()->m_arBoard[60], BK);
        EXPECT_EQ(p.GetPositionDescription(0xC0), "Ke1, Ke8");
    }
}

TEST_F(ProblemFileTest, MissingFileWithoutCreateFailsAndCreatesNothing)
{
    // A file that cannot be opened makes the read throw, unlike faults in the text, which are
    // collected.
    EXPECT_EQ(MessageOf([&] { Read("none.cp"); }), "Error opening file: none.cp");
    EXPECT_FALSE(FileExistsAt("none.cp"));
    // Both kinds of comment are skipped, so the parser reaches the end without meeting a problem.
    // The message therefore names no problem number.
    WriteFileBytes("empty.cp", "UTF-8\n /* nothing */ // here\n");
    Read("empty.cp");
    EXPECT_EQ(FirstReadError(), "Unexpected end of file.\nwhen loading file empty.cp");
}

// In comment-compatibility mode the new file is a pair, and either file of it that exists is
// one to be replaced only with the user's yes: the question names it.
TEST_F(ProblemFileTest, CreatingOverAnExistingFileNeedsTheUsersYes)
{
    const struct {
        bool pair;
        const char* existing;
    } cases[] = {{false, "x.cp"}, {true, "x.cp"}, {true, "x.cpx"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.existing);
        SCOPED_TRACE(c.pair);
        std::filesystem::remove("x.cp");
        std::filesystem::remove("x.cpx");
        g_bCommentCompatibilityMode = c.pair;
        s_vecMessages.clear();
        WriteFileBytes(c.existing, "mine");
        // The last argument decides about an existing file: 0 refuses, 1 asks the user and 2
        // replaces it. The single message counted below belongs to the call with 1.
        EXPECT_FALSE(TProblem::CreateEmptyProblemFile(L"x.cp", 0, 0));
        EXPECT_FALSE(TProblem::CreateEmptyProblemFile(L"x.cp", 0, 1));  // the recorder answers No
        EXPECT_EQ(ReadFileBytes(c.existing), "mine");
        ASSERT_EQ(s_vecMessages.size(), 1u);
        EXPECT_EQ(s_vecMessages[0], L"File " + problem_text::FromUtf8(c.existing) +
                                        L" already exists.\nDo you want to replace it with a new file?");
        // The two flags add up to the number of files present. A refused creation must not leave
        // the other half of the pair behind.
        EXPECT_EQ(FileExistsAt("x.cp") + FileExistsAt("x.cpx"), 1) << "nothing written beside it";
        EXPECT_TRUE(TProblem::CreateEmptyProblemFile(L"x.cp", 0, 2));
        EXPECT_NE(ReadFileBytes(c.existing), "mine");
    }
}

// One faulty text and the error it must give. The name becomes part of a gtest name, so it may
// hold only letters, digits and underscores and must not occur twice.
struct TErrorCase {
    const char* name;
    const char* text;     // the file after its marker line
    const char* message;  // the error as the reader reports it, before the file-name suffix
};

// The comparison is exact, and some messages repeat the faulty word in capitals (Foo as FOO) while
// others repeat it as typed (Bogus). The number 4294967298 is 2^32 + 2, which would pass for a
// mate in two if it were cut to 32 bits. An unknown option in a default clause is reported at the
// problem of that stipulation, here 7, and not at the clause. Each text must give one error and
// one unread text, so a new case needs a single fault.
const TErrorCase s_errorCases[] = {
    {"L1_end_of_file", "7 #2 {", "Error parsing problem 7: Unexpected end of file."},
    {"L2_comment_not_closed", "7 #2 { /* open",
     "Error parsing problem 7: Unexpected end of file before comment closed."},
    {"L3_slash", "7 #2 / {", "Error parsing problem 7: Unexpected lexem (slash)."},
    {"L4_no_word", "7 # {", "Error parsing problem 7: Alphanumeric identifier expected. Found: {"},
    // A text whose number cannot be read is placed by the problem before it.
    {"L4_no_problem_number", "{ W: Ke1 B: Ke8 }",
     "Error after problem 1: Alphanumeric identifier expected. Found: {"},
    {"H1_unknown_option", "7 #2 Foo {",
     "Error parsing problem 7: Opening bracket expected { or unrecognized option encountered: FOO"},
    {"H2_best_defences_without_bracket", "7 #2 LookForBestDefencesAfter x {",
     "Error parsing problem 7: Unexpected lexem after LookForBestDefencesAfter (expected opening "
     "bracket)"},
    {"H3_best_defences_not_closed", "7 #2 LookForBestDefencesAfter ( e2-e4",
     "Error parsing problem 7: Unexpected lexems after LookForBestDefencesAfter (closing bracket "
     "not found)"},
    {"H4_best_defences_without_semicolon", "7 #2 LookForBestDefencesAfter ( e2-e4 ) {",
     "Error parsing problem 7: Unexpected lexems after LookForBestDefencesAfter (expected exactly "
     "one semicolon between the brackets)"},
    {"H5_heuristic_without_parameters", "7 #2 sh_keyline maybe {",
     "Error parsing problem 7: Unexpected lexem after SH_KEYLINE: maybe (expected opening bracket "
     "or OFF)"},
    {"O1_default_option", "//!default #3 Bogus\n7 #3 { W: Ke1 B: Ke8 }",
     "Error parsing problem 7: Unrecognizable option: Bogus"},
    {"B1_no_opening_bracket", "7 #2\n//#TAGS\n//#t\nNoMirror {",
     "Error parsing problem 7: Opening bracket expected."},
    {"B2_description_colon", "7 #2 { D FEN",
     "Error parsing problem 7: Colon ':' expected after description identifier."},
    {"B3_position_identifier", "7 #2 { X: }",
     "Error parsing problem 7: White figures identifier expected (W, WH or WHITE)."},
    {"B4_fen_colon", "7 #2 { FEN k7 }",
     "Error parsing problem 7: Colon ':' expected after FEN identifier."},
    {"B5_bad_fen", "7 #2 { FEN: k9 }", "Error parsing problem 7: Improper FEN code"},
    {"B5_full_fen_is_refused", "7 #2 { FEN: 4k3/8/8/8/8/8/8/4K3 w - - 0 1 }",
     "Error parsing problem 7: Closing bracket expected."},
    {"B6_white_colon", "7 #2 { W Ke1 }",
     "Error parsing problem 7: Colon ':' expected after white figures identifier."},
    {"B7_white_piece_length", "7 #2 { W: Ke11 B: Ke8 }",
     "Error parsing problem 7: White figure specification is invalid: KE11"},
    {"B8_white_square", "7 #2 { W: Ki1 B: Ke8 }",
     "Error parsing problem 7: White figure position is invalid: KI1"},
    {"B9_square_taken", "7 #2 { W: Ke1, e1 B: Ke8 }",
     "Error parsing problem 7: Square e1 already occupied."},
    {"B10_pieces_without_comma", "7 #2 { W: Ke1 Rh1 B: Ke8 }",
     "Error parsing problem 7: Black figures identifier expected (B, BL or BLACK)."},
    {"B11_black_colon", "7 #2 { W: Ke1 B Ke8 }",
     "Error parsing problem 7: Colon expected after black figures identifier."},
    {"B12_black_piece_length", "7 #2 { W: Ke1 B: Ke8a1 }",
     "Error parsing problem 7: Black figure specification is invalid: KE8A1"},
    {"B13_black_square", "7 #2 { W: Ke1 B: Kz8 }",
     "Error parsing problem 7: Black figure position is invalid: KZ8"},
    {"B14_black_on_white", "7 #2 { W: Ke1 B: Ke1 }",
     "Error parsing problem 7: Square e1 already occupied."},
    {"B15_moves_colon", "7 { W: Ke1 B: Ke8 Moves e1-e2 }",
     "Error parsing problem 7: Colon expected after Moves section start."},
    {"B16_answer_colon", "7 #2 { W: Ke1 B: Ke8 A e1-e2 }",
     "Error parsing problem 7: Colon expected after correct answer identifier."},
    {"B17_closing_bracket", "7 #2 { W: Ke1 B: Ke8 X }",
     "Error parsing problem 7: Closing bracket expected."},
    {"A1_from_square", "7 #2 { W: Ke1 B: Ke8 A: i1-e2 }",
     "Error parsing problem 7: Invalid correct answer ('from' element): I1"},
    {"A1_comma_before_end", "7 #2 { W: Ke1 B: Ke8 A: e1-e2, }",
     "Error parsing problem 7: Invalid correct answer ('from' element): }"},
    {"A2_separator", "7 #2 { W: Ke1 B: Ke8 A: e1 e2 }",
     "Error parsing problem 7: Hyphen expected to separate correct answer elements"},
    {"A3_to_square", "7 #2 { W: Ke1 B: Ke8 A: e1-e9 }",
     "Error parsing problem 7: Invalid correct answer ('to' element): E9"},
    {"A4_castling_digit", "7 #2 { W: Ke1 B: Ke8 A: 0-1 }",
     "Error parsing problem 7: Invalid correct answer: 1"},
    {"A5_castling_then_move", "7 #2 { W: Ke1 B: Ke8 A: 0-0 e1-e2 }",
     "Error parsing problem 7: Comma should separate various solutions of the problem, but "
     "encountered: e1"},
    {"M1_from_square", "7 { W: Ke1 B: Ke8 Moves: i2-e4 }",
     "Error parsing problem 7: Invalid 'from' position: I2"},
    {"M2_separator", "7 { W: Ke1 B: Ke8 Moves: e1 e2 }",
     "Error parsing problem 7: Invalid lexem encountered: e2"},
    {"M3_to_length", "7 { W: Ke1 B: Ke8 Moves: e1-e }",
     "Error parsing problem 7: Invalid 'to' position: e"},
    {"M3_to_square", "7 { W: Ke1 B: Ke8 Moves: e1-e9 }",
     "Error parsing problem 7: Invalid 'to' position: E9"},
    {"M4_castling_hyphen", "7 { W: Ke1 B: Ke8 Moves: 0 0 }",
     "Error parsing problem 7: Hyphen expected."},
    {"M5_castling_digit", "7 { W: Ke1 B: Ke8 Moves: 0-1 }",
     "Error parsing problem 7: Incorrect castling symbol: 1"},
    {"moves_after_moves_and_answer", "7 { W: Ke1 B: Ke8 Moves: Ke1-e2 A: e2-e3 Moves: Ke8-e7 }",
     "Error parsing problem 7: Invalid correct answer ('from' element): MOVES"},
    {"answer_after_answer_and_moves", "7 { W: Ke1 B: Ke8 A: e1-e2 Moves: Ke1-e2 A: e2-e3 }",
     "Error parsing problem 7: Closing bracket expected."},
    {"answer_again_after_expected_order", "7 { W: Ke1 B: Ke8 A: e1-e2 SWM: e1-d1 A: e2-e3 }",
     "Error parsing problem 7: Closing bracket expected."},
    {"SWM_after_moves_is_a_move", "7 { W: Ke1 B: Ke8 Moves: Ke1-e2 SWM: e2-e3 }",
     "Error parsing problem 7: Invalid 'from' position: SWM"},
    {"D1_default_clause", "//!default #2\n7 #2 { W: Ke1 B: Ke8 }", "Incorrect 'default' clause."},
    {"D2_default_stipulation", "//!default #0 AllSolutions\n7 #2 { W: Ke1 B: Ke8 }",
     "Error in 'default' clause."},
    {"unknown_piece_letter", "7 #2 { W: Xe1 B: Ke8 }",
     "Error parsing problem 7: Unknown figure letter: X"},
    {"illegal_position_before_moves", "7 { W: e1 B: Ke8 Moves: e1-e2 }",
     "Error parsing problem 7: Pawns cannot occupy 1st nor 8th line of the chessboard."},
    {"stipulation_zero", "7 #0 { W: Ke1 B: Ke8 }",
     "Error parsing problem 7: Stipulation out of range (1 to 300 moves): 0"},
    {"mate_too_deep", "7 #301 { W: Ke1 B: Ke8 }",
     "Error parsing problem 7: Stipulation out of range (1 to 300 moves): 301"},
    {"mate_beyond_32_bits", "7 #4294967298 { W: Ke1 B: Ke8 }",
     "Error parsing problem 7: Stipulation out of range (1 to 300 moves): 4294967298"},
    {"selfmate_too_deep", "7 s#300 { W: Ke1 B: Ke8 }",
     "Error parsing problem 7: Stipulation out of range (1 to 299 moves): 300"},
    {"nine_blocked_figures", "7 #2 SH_DONTLETFIGUREUNBLOCK(a1 b1 c1 d1 e1 f1 g1 h1 a2) {",
     "Error parsing problem 7: At most 8 squares can be kept blocked: a1b1c1d1e1f1g1h1a2"},
    {"capital_S_is_an_option", "7 S#3 { W: Ke1 B: Ke8 }",
     "Error parsing problem 7: Opening bracket expected { or unrecognized option encountered: S"},
    {"threads_with_blanks_around_the_caret", "7 #2 THREADS 4 ^ 2 { W: Ke1 B: Ke8 }",
     "Error parsing problem 7: Opening bracket expected { or unrecognized option encountered: ^"},
    {"tag_block_in_lower_case", "7 #2\n//#tags\n//#t\n{ W: Ke1 B: Ke8 }",
     "Error parsing problem 7: Opening bracket expected { or unrecognized option encountered: "
     "//#TAGS"},
    {"reserved_problem_number", "2147483647 #2 { W: Ke1 B: Ke8 }",
     "Error parsing problem 2147483647: Problem number out of range (at most 2147483646): "
     "2147483647"},
    {"invalid_utf8_description", "7 #2 { D: \xff\xfe\n W: Ke1 B: Ke8 }",
     "Error parsing problem 7: invalid UTF-8 text"},
};

class ProblemFileErrors : public ProblemFileTest,
                          public ::testing::WithParamInterface<TErrorCase> {};

TEST_P(ProblemFileErrors, AreReportedWithTheProblemAndTheFile)
{
    // Default clauses stand before the first problem; a correct problem 1 precedes the faulty one.
    std::string text = GetParam().text;
    // The prefix compared has 10 characters. For "//!default #2" the line break is at index 13, so
    // problem 1 goes in at 14, after the clause; a text without a clause gets it at 0.
    size_t defaults = text.compare(0, 10, "//!default") == 0 ? text.find('\n') + 1 : 0;
    // Problem 1 also gives the error message something to refer to when the faulty text has no
    // readable number.
    text.insert(defaults, "1 #2 { W: Ke1 B: Ke8 }\n");
    WriteFileBytes("bad.cp", "UTF-8\n" + text);
    Read("bad.cp");
    EXPECT_EQ(FirstReadError(), std::string(GetParam().message) + "\nwhen loading file bad.cp");
    // One fault must not cause a second error when the reader looks for the next problem behind
    // it.
    EXPECT_EQ(m_problems.m_vecReadErrors.size(), 1u);
    // The problem before the faulty one is read, and the faulty text is kept.
    EXPECT_EQ(m_problems.m_mapProblems.count(1), 1u);
    // This holds for the faulty default clauses too: their text is kept like that of a problem.
    EXPECT_EQ(m_problems.m_vecUnreadTexts.size(), 1u);
}

// Makes failures readable by name, such as
// Table/ProblemFileErrors.AreReportedWithTheProblemAndTheFile/L3_slash in place of an index.
std::string ErrorCaseName(const ::testing::TestParamInfo<TErrorCase>& c) { return c.param.name; }
INSTANTIATE_TEST_SUITE_P(Table, ProblemFileErrors, ::testing::ValuesIn(s_errorCases),
                         ErrorCaseName);

// A file is never refused whole: a faulty problem is reported by its number, the reading goes
// on at the next problem that can be read, and saving writes the faulty text back in its place.
TEST_F(ProblemFileTest, AFaultyProblemIsKeptAsTextAndTheProblemsAroundItAreRead)
{
    // Three ways to fail: a closed problem whose last rank has more than eight squares, one
    // without its closing bracket, and one cut off by the end of the file.
    const std::string badFen = "2 #2\n{\n\tFEN: 4k3/8/8/8/8/8/8/4KQQQQQQQQQQ\n}";
    const std::string noBracket = "4 #2 { W: Ke1 B: Ke8";  // runs into problem 5
    const std::string truncated = "7 #2\n{\n\tDescription: cut off\n\tFEN: 4k3/8/8";
    // Problem 6 starts on the line on which problem 5 ends, so the reader cannot rely on a problem
    // beginning a line.
    WriteFileBytes("c.cp", "UTF-8\n1 #2 { W: Ke1 B: Ke8 }\n\n" + badFen + "\n3 #2 { W: Ke1 B: Ke8 }\n" +
                               noBracket + "\n5 #2 { W: Ke1 B: Ke8 } 6 #2 { W: Ke1 B: Ke8 }\n\n" + truncated);
    Read("c.cp");
    // Problem 5 is read although problem 4 ran into it: after an error the reader goes back to the
    // next problem start, not on from the place where parsing stopped.
    EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 5, 6}));
    ASSERT_EQ(m_problems.m_vecReadErrors.size(), 3u);
    EXPECT_EQ(FirstReadError(), "Error parsing problem 2: Improper FEN code\nwhen loading file c.cp");
    EXPECT_NE(problem_text::ToUtf8(m_problems.m_vecReadErrors[1]).find("problem 4"), std::string::npos);
    EXPECT_NE(problem_text::ToUtf8(m_problems.m_vecReadErrors[2]).find("problem 7"), std::string::npos);
    // The kept texts end with their last character; the line breaks that separate them from their
    // neighbours are not part of them.
    EXPECT_EQ(UnreadTexts(), (std::vector<std::string>{badFen, noBracket, truncated}));
    EXPECT_NE(problem_text::ToUtf8(m_problems.ReadErrorsMessage()).find("4 problem(s) read."), std::string::npos);

    // Saved and read again: the same problems, the same texts, and a second save is the first.
    Save("c.cp");
    const std::string saved = ReadFileBytes("c.cp");
    for (const std::string& text : {badFen, noBracket, truncated})
        EXPECT_NE(saved.find(text), std::string::npos) << text;
    // The unread text of problem 2 must be written before problem 3, where it stood, and not
    // gathered at the end of the file.
    EXPECT_LT(saved.find(badFen), saved.find("3 #2"));
    m_problems.Clear();
    Read("c.cp");
    EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 5, 6}));
    EXPECT_EQ(UnreadTexts(), (std::vector<std::string>{badFen, noBracket, truncated}));
    Save("c.cp");
    // The first save may change the layout of the file, but from then on reading and saving must
    // change nothing, or a damaged file would drift with each save.
    EXPECT_EQ(ReadFileBytes("c.cp"), saved);
}

// A zero byte in the file (here in a damaged line behind problem 1) is read as a blank: it does
// not end the text, so the problem behind it is read, and a save and a second read keep both.
TEST_F(ProblemFileTest, AZeroByteDoesNotHideTheProblemsBehindIt)
{
    // The array keeps the zero bytes inside the literal, and sizeof counts them.
    const char text[] = "UTF-8\n1 #2 { W: Ke1 B: Ke8 }\n; damaged\0\0 line\n2 #2 { W: Ke1 B: Ke8 }\n";
    // The length is given because a string made from the pointer alone would end at the first zero
    // byte; the 1 taken off is the literal's own terminator.
    WriteFileBytes("z.cp", std::string(text, sizeof text - 1));
    Read("z.cp");
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2}));
    Save("z.cp");
    // Without the clearing, the two problems of the first read would still be there and hide a
    // loss in the saved file.
    m_problems.Clear();
    Read("z.cp");
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2}));
}

// Empty, comment-only, truncated and random files: the read reports the error and leaves the
// file as it was; nothing throws.
TEST_F(ProblemFileTest, EmptyTruncatedAndRandomFilesReadWithTheirErrorAndStayUntouched)
{
    std::string random(2000, '\0');
    // A fixed start value gives the same bytes on each run, so a failure can be repeated.
    unsigned state = 12345;
    for (char& c : random) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
    const std::string good = std::string(kWriterSample);
    const struct {
        const char* name;
        // The first 60 bytes of the sample end inside the tag line, at "//#my f", before the
        // opening bracket of problem 1. No problem is complete, so the map must stay empty.
        std::string bytes;
    } cases[] = {{"empty", ""}, {"truncated", good.substr(0, 60)}, {"random", random}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_problems.Clear();
        WriteFileBytes("d.cp", c.bytes);
        EXPECT_NO_THROW(Read("d.cp"));
        EXPECT_FALSE(m_problems.m_vecReadErrors.empty());
        EXPECT_TRUE(m_problems.m_mapProblems.empty());
        // The collection takes the name of the file even when nothing in it could be read.
        EXPECT_EQ(m_problems.m_wstrFileName, L"d.cp");
        // Reading with errors must not write: neither a repair nor a default file may replace the
        // user's bytes.
        EXPECT_EQ(ReadFileBytes("d.cp"), c.bytes);
    }
}

// Saving over a file read with errors never replaces the backup that holds the last good file;
// without a backup the file as it was read becomes the backup.
TEST_F(ProblemFileTest, SavingAFileReadWithErrorsKeepsTheGoodBackup)
{
    // Problem 2 breaks off inside its FEN, so problem 1 is read and the rest is kept as text.
    const std::string damaged = "UTF-8\n1 #2 { W: Ke1 B: Ke8 }\n2 #2 { FEN: 4k3/8/8";
    WriteFileBytes("a.cp", damaged);
    WriteFileBytes("a.cp.BAK", kWriterSample);
    Read("a.cp");
    ASSERT_TRUE(m_problems.WasReadWithErrors());
    Save("a.cp");
    P(1).m_wstrDescription = L"edited";
    // Saved twice on purpose. The first save could move the damaged file over the good backup, and
    // the second could do so with the file just written; neither may happen.
    Save("a.cp");
    EXPECT_EQ(ReadFileBytes("a.cp.BAK"), kWriterSample);
    EXPECT_NE(ReadFileBytes("a.cp").find("2 #2 { FEN: 4k3/8/8"), std::string::npos);

    std::filesystem::remove("a.cp.BAK");
    WriteFileBytes("a.cp", damaged);
    m_problems.Clear();
    Read("a.cp");
    // With no backup present, the first save keeps the damaged file as a.cp.BAK. The second must
    // leave it alone, since it holds the bytes as they were before the program rewrote them.
    Save("a.cp");
    Save("a.cp");
    EXPECT_EQ(ReadFileBytes("a.cp.BAK"), damaged);

    // A file read without errors keeps the usual single backup of the file it replaces.
    WriteFileBytes("a.cp", kWriterSample);
    m_problems.Clear();
    Read("a.cp");
    ASSERT_FALSE(m_problems.WasReadWithErrors()) << FirstReadError();
    const std::string before = ReadFileBytes("a.cp");
    // The backup still holds the damaged text here, so finding the sample in it shows that a file
    // read without errors goes back to replacing its backup.
    Save("a.cp");
    EXPECT_EQ(ReadFileBytes("a.cp.BAK"), before);
}

// A large collection whose last problem is cut off: every other problem is read, and saving
// and reading again gives the same problems and the cut-off text unchanged.
TEST_F(ProblemFileTest, ALargeFileWithATruncatedLastProblemKeepsEveryProblem)
{
    constexpr int kProblems = 30000;
    std::string text = "UTF-8\n";
    for (int id = 1; id <= kProblems; ++id)
        text += "\n" + std::to_string(id) + " #2\n{\n\tFEN: k7/8/2K5/8/8/8/8/7R\n}\n";
    // The text as it stands ends inside the last rank. With "R1k" added below, that rank counts 7
    // + 1 + 1 + 1 = 10 squares, so the fault is a bad FEN and not a bare end of file.
    const std::string last = std::to_string(kProblems + 1) + " #2\n{\n\tFEN: k7/8/2K5/8/8/8/8/7";
    WriteFileBytes("big.cp", text + "\n" + last + "R1k");
    Read("big.cp");
    EXPECT_EQ(m_problems.m_mapProblems.size(), static_cast<size_t>(kProblems));
    EXPECT_EQ(FirstReadError(),
              "Error parsing problem 30001: Improper FEN code\nwhen loading file big.cp");
    Save("big.cp");
    m_problems.Clear();
    Read("big.cp");
    EXPECT_EQ(m_problems.m_mapProblems.size(), static_cast<size_t>(kProblems));
    // After saving and reading again the text still ends in "R1k", with no bracket or line break
    // added to it.
    EXPECT_EQ(UnreadTexts(), (std::vector<std::string>{last + "R1k"}));
}

TEST_F(ProblemFileTest, HeaderAndAnswerFormsReadAsMeant)
{
    // The sample mixes unusual but accepted spellings: a stipulation glued to the number, blanks
    // inside "s # 3", a comment between brackets, and answers separated by a comma or by a blank
    // alone.
    WriteFileBytes("f.cp",
                   "1s#2 { W: Ke1 B: Ke8 }\n"
                   "2 s # 3 SH_KeyLine(a /* note */ 1) SH_KEYLINE(b) guicheck { W: Ke1 B: Ke8 }\n"
                   "3 SH_KEYLINE(a) SH_KEYLINE off { W: Ke1, Rh1 B: Ke8 A: 0-0, e1-d1 e1-f2 }\n"
                   "4 #2 Requires KQkr { D: keeps // and /* as text \n W: Ke1, e7 B: Ke8 }\n");
    Read("f.cp");
    // The s directly behind the problem number does not make a selfmate; it has to stand apart
    // from the number, as in problem 2.
    EXPECT_EQ(P(1).m_nType, PROBLEM_MATE);
    EXPECT_EQ(P(1).m_nHalfMoves, 3);
    EXPECT_EQ(P(2).m_nType, PROBLEM_SELFMATE);
    // A selfmate in n is counted as 2n + 1 half-moves, because Black makes the last move: 2 * 3 +
    // 1 = 7.
    EXPECT_EQ(P(2).m_nHalfMoves, 7);
    // Repeated parameters of one heuristic are joined: "a1", freed of its comment and blanks, and
    // then "b".
    EXPECT_EQ(P(2).m_mapHardcodedHeuristics.at(0x1000), "a1b");
    EXPECT_EQ(P(2).m_nGuiCheckDepth, 1);
    EXPECT_EQ(P(3).m_nType, PROBLEM_NO_STIPULATION);
    // OFF replaces the parameters given before it and is not added to them.
    EXPECT_EQ(P(3).m_mapHardcodedHeuristics.at(0x1000), "OFF");
    ASSERT_EQ(P(3).m_answer.size(), 3u);
    // Castling is stored as the king's move, so 0-0 ends on g1, square 6.
    EXPECT_EQ(P(3).m_answer[0].to, 6);  // g1
    EXPECT_EQ(P(3).m_answer[2].to, 13); // f2
    EXPECT_EQ(P(4).m_setRequires, std::set<std::string>{"KQkr"});
    // A description runs to the end of its line, so comment signs inside it are plain text. The
    // blank before the line break is dropped.
    EXPECT_EQ(P(4).m_wstrDescription, L"keeps // and /* as text");
    Save("f.cp");
    std::string text = ReadFileBytes("f.cp");
    // The writer puts a comma between all solutions and adds the letter of the piece that stands
    // on the starting square.
    EXPECT_NE(text.find("\tAnswer:  0-0, Ke1-d1, Ke1-f2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("4 #2 Requires KQkr\n"), std::string::npos) << text;
}

// An entry naming more pieces than a board has room for is no error: it is kept and written
// back as read, and the problems after it load.
TEST_F(ProblemFileTest, ALongRequiredRegisterIsKeptAsRead)
{
    const std::string word(60, 'Q');
    WriteFileBytes("long.cp", "1 #2 Requires " + word + " AllSolutionsRequires " + word +
                                  " { W: Ke1 B: Ke8 }\n2 #2 { W: Ke1 B: Ke8 }\n");
    // Reading must reach problem 2 as well: a word that is too long for the board must not end or
    // upset the parsing of the file.
    Read("long.cp");
    ASSERT_EQ(m_problems.m_mapProblems.size(), 2u);
    EXPECT_EQ(P(1).m_setRequires, std::set<std::string>{word});
    EXPECT_EQ(P(1).m_setAllSolutionsRequires, std::set<std::string>{word});
    Save("long.cp");
    const std::string text = ReadFileBytes("long.cp");
    // The first word is looked for with a blank behind it and the second with a line break, so the
    // test also fixes the order of the two entries on the header line.
    EXPECT_NE(text.find(" Requires " + word + " "), std::string::npos) << text;
    EXPECT_NE(text.find(" ALLSOLUTIONSREQUIRES " + word + "\n"), std::string::npos) << text;
}

// The deepest stipulations take the node stack's last slot: 599 half-moves.
TEST_F(ProblemFileTest, TheDeepestStipulationsFillTheNodeStack)
{
    WriteFileBytes("deep.cp", "1 #300 { W: Ke1 B: Ke8 }\n2 s#299 { W: Ke1 B: Ke8 }\n");
    Read("deep.cp");
    for (int id : {1, 2}) {
        SCOPED_TRACE(id);
        // Both come to the limit: 2 * 300 - 1 = 599 for the mate and 2 * 299 + 1 = 599 for the
        // selfmate. One move more is refused by the cases in the error table.
        EXPECT_EQ(P(id).m_nHalfMoves, TChessboard::MAX_TASK_PLIES);
        EXPECT_EQ(P(id).GetChessboard()->m_nTaskPlies, TChessboard::MAX_TASK_PLIES);
        // Makes the deepest board do some work, not just exist. The inner brackets keep the comma
        // between the template arguments from splitting the macro's argument.
        EXPECT_TRUE((P(id).GetChessboard()->FillKingInfo<false, false>(false)));
    }
    Save("deep.cp");
    EXPECT_NE(ReadFileBytes("deep.cp").find("1 #300\n"), std::string::npos);
    EXPECT_NE(ReadFileBytes("deep.cp").find("2 s#299\n"), std::string::npos);
}

TEST_F(ProblemFileTest, ALongMovesSectionIsRefused)
{
    std::string moves;
    // 64 rounds of four moves are 256, one above the limit. The kings return to their squares in
    // each round, so the moves stay legal however many there are.
    for (int i = 0; i < 64; ++i) moves += " Ke1-e2 Ke8-e7 Ke2-e1 Ke7-e8";
    WriteFileBytes("m.cp", "5 { W: Ke1 B: Ke8 Moves:" + moves + " }");
    Read("m.cp");
    EXPECT_EQ(FirstReadError(),
              "Error parsing problem 5: Too many moves in the Moves section (at most 255)."
              "\nwhen loading file m.cp");
    m_problems.Clear();
    // Removes the last move, since erase with a position alone cuts to the end of the string. The
    // 255 that remain must be accepted.
    moves.erase(moves.rfind(" Ke7-e8"));
    WriteFileBytes("m.cp", "5 { W: Ke1 B: Ke8 Moves:" + moves + " }");
    Read("m.cp");
    EXPECT_EQ(P(5).m_vecMovesFromFile.size(), 255u);
}

TEST_F(ProblemFileTest, DefaultClausesApplyToEveryProblemOfTheirStipulation)
{
    WriteFileBytes("d.cp",
                   "//!default #2 AllSolutions\n"
                   "1 #2 { W: Ke1 B: Ke8 }\n"
                   "//!default #3 AllSolutions\n"
                   "2 s#2 { W: Ke1 B: Ke8 }\n"
                   "3 #3 { W: Ke1 B: Ke8 }\n");
    Read("d.cp");
    EXPECT_TRUE(P(1).m_nOptions & PO_ALLSOLUTIONS);
    // The clause for #2 also reaches the selfmate in two: the number of moves counts, not the kind
    // of problem.
    EXPECT_TRUE(P(2).m_nOptions & PO_ALLSOLUTIONS);
    // The clause for #3 stands after problem 1, so it has no effect, although problem 3 itself
    // comes later than the clause.
    EXPECT_FALSE(P(3).m_nOptions & PO_ALLSOLUTIONS);
}

TEST_F(ProblemFileTest, TheLaterOfTwoProblemsWithOneNumberWinsWithAWarning)
{
    WriteFileBytes("dup.cp", "4 #2 { W: Ke1 B: Ke8 }\n4 #3 { W: Ke2 B: Ke8 }\n");
    Read("dup.cp");
    ASSERT_EQ(m_problems.m_mapProblems.size(), 1u);
    // The second definition is #3, so 2 * 3 - 1 = 5 half-moves show that it took the place of the
    // first.
    EXPECT_EQ(P(4).m_nHalfMoves, 5);
    ASSERT_EQ(s_vecMessages.size(), 1u);
    EXPECT_EQ(s_vecMessages[0], L"Problem id 4 defined more than once - the last definition prevails.");
}

TEST_F(ProblemFileTest, StopOn4SolAndUsePredefinedSettingsAreTwoOptions)
{
    WriteFileBytes("o.cp",
                   "1 #2 StopOn4Sol { W: Ke1 B: Ke8 }\n"
                   "2 #2 UsePredefinedSettings { W: Ke1 B: Ke8 }\n"
                   "3 #2 guicheck 3 GUICHECKBESTDEFENCEANDAUX nomirror threads 4^2 { W: Ke1 B: Ke8 }\n");
    Read("o.cp");
    // The options are compared as a whole and not by a single bit, so neither word may switch on
    // the option of the other.
    EXPECT_EQ(P(1).m_nOptions, PO_STOPON4SOL);
    EXPECT_EQ(P(2).m_nOptions, PO_USEPREDEFINEDSETTINGS);
    EXPECT_EQ(P(3).m_nGuiCheckDepth, 1);  // the second keyword had no depth
    // In "4^2" the figure behind the caret is the number of levels; the saved header must show
    // both parts again.
    EXPECT_EQ(P(3).m_nOptMultithreadingLevels, 2);
    Save("o.cp");
    std::string text = ReadFileBytes("o.cp");
    EXPECT_NE(text.find("1 #2 StopOn4Sol\n"), std::string::npos);
    EXPECT_NE(text.find("2 #2 UsePredefinedSettings\n"), std::string::npos);
    // The writer uses its own spelling and order, and it leaves out a depth of 1: GUICHECK stands
    // alone.
    EXPECT_NE(text.find("3 #2 NoMirror GUICHECK THREADS 4^2\n"), std::string::npos);
}

TEST_F(ProblemFileTest, AMateWithAMovesSectionKeepsItsStipulationAndMoves)
{
    WriteFileBytes("mv.cp", "UTF-8\n8 #3 { W: Ke1, Rh1 B: Ke8 Moves: Rh1-h7 Ke8-d8 }\n"
                            "9 { W: Ke1, e2 B: Ke8 Moves: e2-e4 }\n");
    Read("mv.cp");
    // A Moves section sets the running count to 255, the value that a problem without stipulation
    // has. The mate in three lives on in m_nOrigHalfMoves, 2 * 3 - 1 = 5, and the header is
    // written from it.
    EXPECT_EQ(P(8).m_nHalfMoves, 255);
    EXPECT_EQ(P(8).m_nOrigHalfMoves, 5);
    Save("mv.cp");
    std::string text = ReadFileBytes("mv.cp");
    EXPECT_NE(text.find("8 #3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("   Moves:     Rh1-h7 Ke8-d8\n"), std::string::npos) << text;
    // Without a stipulation the number is still followed by a blank. The FEN is the position
    // before the moves, with the pawn on e2.
    EXPECT_NE(text.find("9 \n{\n\tFEN: 4k3/8/8/8/8/8/4P3/4K3\n   Moves:     e2-e4\n}"),
              std::string::npos)
        << text;
    // Shown later, the problems stand on the positions reached.
    ASSERT_TRUE(P(9).LazyChessboardCreation());
    // Before this call the moves are just a list; creating the board plays them. The pawn then
    // stands on e4, 3 * 8 + 4 = 28, and in problem 8 the king stands on d8, 7 * 8 + 3 = 59.
    EXPECT_EQ(P(9).GetCurrentChessboard()->m_arBoard[28], WP);  // e4
    ASSERT_TRUE(P(8).LazyChessboardCreation());
    EXPECT_EQ(P(8).GetCurrentChessboard()->m_arBoard[59], BK);  // d8
    // The two moves played are taken from the 255.
    EXPECT_EQ(P(8).GetCurrentChessboard()->m_nPliesLeft, 253);
    m_problems.Clear();
    Read("mv.cp");
    Save("again.cp");
    // Reading what was saved and saving it again gives the same bytes, so the stipulation and the
    // moves survive more than one round.
    EXPECT_EQ(ReadFileBytes("again.cp"), text);
}

// A problem without stipulation with every block, moves played from its position and an
// answer, in the order the writer writes them.
const char* const kMovesAndAnswer =
    "UTF-8\n"
    "\n"
    "\n"
    "6  NoMirror AllSolutions GUICHECK 3 THREADS 4 Requires KQkr\n"
    "//#TAGS\n"
    "//#miniature\n"
    "//!VARIANTS\n"
    "//!{Main variant} Rh1-h8[mate] Ka8-a7\n"
    "//!ENDVARIANTS\n"
    "//@SortIndications: Rh8*\n"
    "//@tmpreg=64,p.tmpReg\n"
    "{\n"
    "\tDescription: played on\n"
    "\tFEN: k7/8/2K5/8/8/8/8/7R\n"
    "   Moves:     Kc6-b6 Ka8-b8\n"
    "\tAnswer:  Rh1-h8, Rh1-h7\n"
    "}\n";

// Everything of a problem that its file holds; both are shown first, so that their boards
// stand on the positions reached by their moves.
void ExpectSameProblem(TProblem& a, TProblem& b)
{
    a.LazyChessboardCreation();
    b.LazyChessboardCreation();
    EXPECT_EQ(a.m_nId, b.m_nId);
    EXPECT_EQ(a.m_nType, b.m_nType);
    EXPECT_EQ(a.m_nHalfMoves, b.m_nHalfMoves);
    EXPECT_EQ(a.m_nOrigHalfMoves, b.m_nOrigHalfMoves);
    EXPECT_EQ(a.m_nOptions, b.m_nOptions);
    EXPECT_EQ(a.m_nGuiCheckDepth, b.m_nGuiCheckDepth);
    EXPECT_EQ(a.m_nOptThreads, b.m_nOptThreads);
    EXPECT_EQ(a.m_setRequires, b.m_setRequires);
    EXPECT_EQ(a.m_setKeywords, b.m_setKeywords);
    EXPECT_EQ(a.m_variants, b.m_variants);
    EXPECT_EQ(a.m_sortIndications.ToString(), b.m_sortIndications.ToString());
    EXPECT_EQ(a.m_wstrPinnedTmpReg, b.m_wstrPinnedTmpReg);
    EXPECT_EQ(a.m_nPinnedTmpRegSize, b.m_nPinnedTmpRegSize);
    EXPECT_EQ(a.m_wstrDescription, b.m_wstrDescription);
    EXPECT_EQ(a.m_answer, b.m_answer);
    // Compares the move list as read from the file; the boards below show whether playing it gives
    // the same result.
    EXPECT_EQ(a.m_vecMovesFromFile, b.m_vecMovesFromFile);
    // The first comparison covers the starting position and the second the position after the
    // moves. Both are needed, since different starts or moves could end on the same squares. The
    // boards hold one byte for each of the 64 squares.
    EXPECT_EQ(0, std::memcmp(a.GetChessboard()->m_arBoard, b.GetChessboard()->m_arBoard, 64));
    EXPECT_EQ(0, std::memcmp(a.GetCurrentChessboard()->m_arBoard,
                             b.GetCurrentChessboard()->m_arBoard, 64));
}

TEST_F(ProblemFileTest, AProblemWithMovesAndAnAnswerReadsBackEqual)
{
    WriteFileBytes("ma.cp", kMovesAndAnswer);
    Read("ma.cp");
    // Asserted first, because a parse error would leave no problem 6 and P would throw.
    ASSERT_EQ(FirstReadError(), "(no error)");
    TProblem& first = P(6);
    ASSERT_EQ(first.m_answer.size(), 2u);
    ASSERT_EQ(first.m_vecMovesFromFile.size(), 2u);
    // Written from the problem as read, and once more after it was shown, where the moves
    // come from its boards.
    Save("saved.cp");
    // The sample is already in the writer's own form, so the whole file can be compared byte by
    // byte.
    EXPECT_EQ(ReadFileBytes("saved.cp"), kMovesAndAnswer);
    ASSERT_TRUE(first.LazyChessboardCreation());
    Save("shown.cp");
    EXPECT_EQ(ReadFileBytes("shown.cp"), kMovesAndAnswer);

    for (const char* name : {"saved.cp", "shown.cp"}) {
        SCOPED_TRACE(name);
        // Read into a separate collection, so that the first problem stays alive to be compared.
        TProblems again;
        std::atomic<bool> lock{false};
        TProblem::ReadProblems(problem_text::FromUtf8(name), again, lock, false, false);
        ASSERT_TRUE(again.m_vecReadErrors.empty())
            << problem_text::ToUtf8(again.m_vecReadErrors[0]);
        ASSERT_EQ(again.m_mapProblems.count(6), 1u);
        // A save that dropped the same thing from both files would still be found, since the
        // comparison is with the problem read from the original text.
        ExpectSameProblem(first, *again.m_mapProblems.at(6));
    }
}

// Earlier versions of this program wrote the answer before the moves; such files read as the
// same problem, and are saved in today's order.
TEST_F(ProblemFileTest, AnswersWrittenBeforeTheMovesReadAsTheSameProblem)
{
    struct TCase {
        const char* name;
        const char* oldBody;  // between the FEN line and the closing bracket
        const char* body;     // as written now
    };
    // The moves keyword follows an ordinary answer, an empty answer and a castling. In each case
    // the answer parser has to see it as the start of a new section and not as one more solution;
    // the last case also has it in lower case.
    const TCase cases[] = {
        {"moves", "\tAnswer:  Rh1-h8, Rh1-h7\n   Moves:     Ke1-e2 Ka8-b8\n",
         "   Moves:     Ke1-e2 Ka8-b8\n\tAnswer:  Rh1-h8, Rh1-h7\n"},
        {"empty_answer", "\tAnswer: \n   Moves:     Ke1-e2 Ka8-b8\n",
         "   Moves:     Ke1-e2 Ka8-b8\n\tAnswer: \n"},
        {"castling_last", "\tAnswer:  Rh1-h7, 0-0\n   moves:     Rh1-h2\n",
         "   Moves:     Rh1-h2\n\tAnswer:  Rh1-h7, 0-0\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // No stipulation and no options, so the order of the two sections is the only difference
        // between the files.
        const std::string head = "UTF-8\n\n\n5 \n{\n\tFEN: k7/8/8/8/8/8/8/4K2R\n";
        TProblems expected;
        WriteFileBytes("new.cp", head + c.body + "}\n");
        std::atomic<bool> lock{false};
        // The problem in the present order serves as the model for the one read from the old
        // order.
        TProblem::ReadProblems(L"new.cp", expected, lock, false, false);
        ASSERT_TRUE(expected.m_vecReadErrors.empty());

        m_problems.Clear();
        WriteFileBytes("old.cp", head + c.oldBody + "}\n");
        Read("old.cp");
        ASSERT_EQ(FirstReadError(), "(no error)");
        ExpectSameProblem(P(5), *expected.m_mapProblems.at(5));
        Save("old.cp");
        // The old order is accepted on reading but never written back.
        EXPECT_EQ(ReadFileBytes("old.cp"), head + c.body + "}\n");
    }
}

// Each field the writer writes, alone in a problem: the saved file reads back without error
// and saves to the same bytes, so nothing written is lost on reading.
TEST_F(ProblemFileTest, EveryWrittenFieldReadsBack)
{
    struct TCase {
        const char* name;
        const char* problem;  // as written by hand
        const char* written;  // what the writer must write of it
    };
    // The written form may differ from the typed one. Requires entries come out sorted, so KQk
    // stands before KRk; sh_keysquare (e4) and (,f5) are joined to (e4,f5); threads 200^3 becomes
    // 255^3. A new header field or section needs a case here, or a loss on reading would go
    // unnoticed.
    const TCase cases[] = {
        {"options",
         "1 #2 nomirror mirroronly allsolutions stopondual stopon3sol stopon4sol "
         "usemainvariantassortindications usevariantsassortindications guicheck 2 "
         "guicheckbestdefence 2 threads 0 safemode requiressyzygy allsolutionsrequiressyzygy "
         "usepredefinedsettings hybridbruteforce bruteforce requires KRk requires KQk "
         "{ FEN: k7/8/2K5/8/8/8/8/7R }",
         "1 #2 NoMirror MirrorOnly AllSolutions StopOnDual StopOn3Sol StopOn4Sol "
         "UseMainVariantAsSortIndications UseVariantsAsSortIndications GUICHECK 2 "
         "GUICHECKBESTDEFENCE 2 THREADS 0 SAFEMODE RequiresSyzygy AllSolutionsRequiresSyzygy "
         "UsePredefinedSettings HybridBruteForce BruteForce Requires KQk Requires KRk\n"},
        {"gui_check_depth_one", "1 #2 GUICHECK { FEN: k7/8/2K5/8/8/8/8/7R }", "1 #2 GUICHECK\n"},
        {"self_mate", "1 s#3 { FEN: k7/8/2K5/8/8/8/8/7R }", "1 s#3\n"},
        {"tags_without_stipulation", "1\n//#TAGS\n//#b two\n//#a\n{ FEN: k7/8/2K5/8/8/8/8/7R }",
         "1 \n//#TAGS\n//#a\n//#b two\n{\n"},
        {"variants",
         "1 #2\n//!VARIANTS\n//!{Try} Rh1-h7[no] Ka8-b8\n//!{Main variant} Rh1-h8\n"
         "{ FEN: k7/8/2K5/8/8/8/8/7R }",
         "//!VARIANTS\n//!{Main variant} Rh1-h8\n//!{Try} Rh1-h7[no] Ka8-b8\n//!ENDVARIANTS\n"},
        {"sort_indications_and_register",
         "1 #2\n//@SortIndications: Rh8*; Kb6\n//@tmpreg=16, r.tmpReg\n"
         "{ FEN: k7/8/2K5/8/8/8/8/7R }",
         "//@SortIndications: Rh8*; Kb6\n//@tmpreg=16,r.tmpReg\n{\n"},
        {"description", "1 #2 { D:  ein Zweizüger \n FEN: k7/8/2K5/8/8/8/8/7R }",
         "\tDescription: ein Zweizüger\n"},
        {"answer_forms", "1 #2 { W: Ke1, Ra1, Rh1, e7 B: Ka8, h7 A: 0-0-0, e7-e8Q Rh1:h7 }",
         "\tFEN: k7/4P2p/8/8/8/8/8/R3K2R\n\tAnswer:  0-0-0, e7-e8Q, Rh1:h7\n"},
        {"empty_answer", "1 #2 { FEN: k7/8/2K5/8/8/8/8/7R A: }", "\tAnswer: \n}"},
        // A move that stays on its square keeps its squares (the null move's "-" reads as none).
        {"answer_on_one_square", "1 #2 { FEN: k7/8/2K5/8/8/8/8/7R A: b6-b6, Rh1-h1, c7-c7Q }",
         "\tAnswer:  b6-b6, h1-h1, c7-c7Q\n}"},
        {"mate_with_moves_and_answer",
         "1 #3 { FEN: k7/8/2K5/8/8/8/8/7R Moves: Kc6-b6 Ka8-b8 A: Rh1-h8 }",
         "1 #3\n{\n\tFEN: k7/8/2K5/8/8/8/8/7R\n   Moves:     Kc6-b6 Ka8-b8\n"
         "\tAnswer:  Rh1-h8\n}"},
        {"hand_edited_flags",
         "1 #2 noglobreg dontrelaxheuristics dontrunpasstwo stoprelaxheuristicsonfirstsolution "
         "{ FEN: k7/8/2K5/8/8/8/8/7R }",
         "1 #2 NOGLOBREG DONTRELAXHEURISTICS DONTRUNPASSTWO STOPRELAXHEURISTICSONFIRSTSOLUTION\n"},
        {"thread_levels", "1 #2 threads 4^2 { FEN: k7/8/2K5/8/8/8/8/7R }", "1 #2 THREADS 4^2\n"},
        {"thread_levels_without_count", "1 #2 threads 200^3 { FEN: k7/8/2K5/8/8/8/8/7R }",
         "1 #2 THREADS 255^3\n"},
        {"run_settings",
         "1 #2 schedulerlevels 0 lichesslevels 3 globregmb 512 allsolutionsrequires KQk "
         "allsolutionsrequires KRk { FEN: k7/8/2K5/8/8/8/8/7R }",
         "1 #2 SCHEDULERLEVELS 0 LICHESSLEVELS 3 GLOBREGMB 512 ALLSOLUTIONSREQUIRES KQk "
         "ALLSOLUTIONSREQUIRES KRk\n"},
        {"heuristics",
         "1 #2 sh_keysquare (e4) sh_keysquare (,f5) sh_zugzwang off sh_keyline () "
         "{ FEN: k7/8/2K5/8/8/8/8/7R }",
         "1 #2 SH_KEYLINE () SH_KEYSQUARE (e4,f5) SH_ZUGZWANG OFF\n"},
        {"best_defences_after",
         "1 #3 LookForBestDefencesAfter (Rh1-h7[quiet] Ka8-b8; a8-b8  b8-c8) "
         "{ FEN: k7/8/2K5/8/8/8/8/7R }",
         "1 #3 LOOKFORBESTDEFENCESAFTER (Rh1-h7[quiet] Ka8-b8; a8-b8 b8-c8)\n"},
        {"answer_and_expected_order",
         "1 #2 { FEN: k7/8/2K5/8/8/8/8/7R A: Kc6-b6 SWM: Rh1-h8, Kc6-b6 }",
         "\tAnswer:  Kc6-b6\n\tExpectedSortWhiteMoves:  Rh1-h8, Kc6-b6\n}"},
        {"expected_order_only_after_moves",
         "1 { FEN: k7/8/2K5/8/8/8/8/7R Moves: Kc6-b6 ExpectedSortWhiteMovesOnly: Rh1-h8 }",
         "   Moves:     Kc6-b6\n\tExpectedSortWhiteMovesOnly:  Rh1-h8\n}"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_problems.Clear();
        WriteFileBytes("in.cp", std::string("UTF-8\n") + c.problem + "\n");
        Read("in.cp");
        ASSERT_EQ(FirstReadError(), "(no error)");
        Save("once.cp");
        const std::string once = ReadFileBytes("once.cp");
        // The expected text is a part of the file, so each case names just the field it is about.
        // On a failure the whole file is printed.
        EXPECT_NE(once.find(c.written), std::string::npos) << once;
        m_problems.Clear();
        Read("once.cp");
        ASSERT_EQ(FirstReadError(), "(no error)");
        // The saved file must hold problem 1 and nothing else, so a field cannot have been taken
        // for the start of another problem.
        ASSERT_EQ(Ids(), std::vector<int>{1});
        Save("twice.cp");
        // Finding the text once shows that it was written; equal bytes after a second round show
        // that it was also read and not skipped.
        EXPECT_EQ(ReadFileBytes("twice.cp"), once);
    }
}

TEST_F(ProblemFileTest, AFailedSaveLeavesTheFileAndItsBackupAsTheyWere)
{
    WriteFileBytes("a.cp", kWriterSample);
    WriteFileBytes("a.cp.BAK", "older backup");
    Read("a.cp");
    // Makes the new file longer than the limit of 1000 bytes set below, so the write is sure to
    // fail part of the way.
    P(1).SetDescription(std::wstring(4000, L'x'));
    // A write beyond the file size limit raises SIGXFSZ, which ends the process by default. With
    // the signal ignored, the write returns an error that the program can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message = MessageOf([&] { Save("a.cp"); });
    // Put back before the first check, because the limit holds for the whole process and would
    // also stop the test program's own output to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(message, "Error writing file: a.cp");
    // The file and its backup must both be untouched, so the new text has to be written in full
    // before either of them is replaced.
    EXPECT_EQ(ReadFileBytes("a.cp"), kWriterSample);
    EXPECT_EQ(ReadFileBytes("a.cp.BAK"), "older backup");
    size_t files = 0;
    // The directory holds just the file and its backup. The loop needs the entries for counting
    // alone, and the cast to void avoids a warning about the unused variable.
    for (const auto& entry : std::filesystem::directory_iterator(".")) (void)entry, ++files;
    EXPECT_EQ(files, 2u);  // no temporary file left behind
}

// A file saved with a backup, and a new file, are made as "w" makes a file: 0666 less the umask,
// whatever the mode of the file replaced (the backup keeps it). A file rewritten in place (a
// save without a backup, the empty file written over an existing one) keeps its mode.
TEST_F(ProblemFileTest, AWrittenFileHasTheModeOfANewFileUnlessRewrittenInPlace)
{
    // With this mask a new file gets 0666 without the bits 027, which is 0640. A fixed mask makes
    // the test independent of the user's settings.
    const TScopedUmask mask(027);
    WriteFileBytes("a.cp", kWriterSample);
    Read("a.cp");
    Save("s.cp");
    EXPECT_EQ(ModeOf("s.cp"), 0640);
    // 0600 differs from 0640, so the two checks after the save tell the newly made file from the
    // old one, which lives on as the backup.
    ASSERT_EQ(chmod("s.cp", 0600), 0);
    Save("s.cp");
    EXPECT_EQ(ModeOf("s.cp"), 0640);
    EXPECT_EQ(ModeOf("s.cp.BAK"), 0600);
    // 0604 is neither the mode of a new file nor that of the backup, so finding it again proves
    // that the file was rewritten and not replaced.
    ASSERT_EQ(chmod("s.cp", 0604), 0);
    Save("s.cp", false);
    EXPECT_EQ(ModeOf("s.cp"), 0604);

    ASSERT_TRUE(TProblem::CreateEmptyProblemFile(L"e.cp", 0, 2));
    EXPECT_EQ(ModeOf("e.cp"), 0640);
    ASSERT_EQ(chmod("e.cp", 0604), 0);
    // The same call as above, but now the file exists: it is written over and keeps its mode,
    // while the first call had to make it.
    ASSERT_TRUE(TProblem::CreateEmptyProblemFile(L"e.cp", 0, 2));
    EXPECT_EQ(ModeOf("e.cp"), 0604);
}

TEST_F(ProblemFileTest, SavingThroughASymbolicLinkReplacesTheFileItNames)
{
    WriteFileBytes("real.cp", "old");
    // The link names its target by a relative path in the same directory.
    std::filesystem::create_symlink("real.cp", "link.cp");
    WriteFileBytes("a.cp", kWriterSample);
    Read("a.cp");
    Save("link.cp");
    // A new file moved onto the link's own name would turn the link into a plain file and leave
    // real.cp as it was. The link therefore has to be followed before the file is replaced.
    EXPECT_TRUE(std::filesystem::is_symlink("link.cp"));
    EXPECT_EQ(ReadFileBytes("real.cp"), kWriterSample);
    // The backup stands under the name of the real file, not under that of the link.
    EXPECT_EQ(ReadFileBytes("real.cp.BAK"), "old");
}

TEST_F(ProblemFileTest, CommentCompatibilityModeKeepsAFilePair)
{
    g_bCommentCompatibilityMode = true;
    WriteFileBytes("a.cpx",
                   "UTF-8\n1 #2\n//!VARIANTS\n//!{Main variant} Rh1-h8[mate soon] Ka8-a7\n"
                   "//!ENDVARIANTS\n{ W: Kc6, Rh1 B: Ka8 }\n");
    // Only a.cpx exists, yet the read asks for a.cp: in this mode the text comes from the .cpx
    // file, while the collection keeps the .cp name.
    Read("a.cp");
    EXPECT_EQ(m_problems.m_wstrFileName, L"a.cp");
    Save("a.cp");
    // The two files differ in the comments on moves: the .cpx file keeps "[mate soon]" and the .cp
    // file is written without it.
    EXPECT_NE(ReadFileBytes("a.cpx").find("//!{Main variant} Rh1-h8[mate soon] Ka8-a7\n"),
              std::string::npos);
    EXPECT_NE(ReadFileBytes("a.cp").find("//!{Main variant} Rh1-h8 Ka8-a7\n"), std::string::npos);
    std::wstring name = L"b.cpx";
    // A name that already has the ending of the second file must not get a further letter.
    TProblem::AdjustFileNameInCommentCompatibilityMode(name, true);
    EXPECT_EQ(name, L"b.cpx");
}

TEST_F(ProblemFileTest, KnownTagsFollowTheLanguageOfReading)
{
    // Fills the tables of known tags that the translation needs; it has to run before the first
    // read.
    InitializeSetsTags();
    const char* file = "1 #2\n//#TAGS\n//#roszada\n//#castling\n//#Castling\n{ W: Ke1 B: Ke8 }\n";
    // The file holds the Polish tag, the English one and a capitalised one. In English, "roszada"
    // becomes "castling" and merges with the tag already there, because tags are a set; in Polish
    // it is the other way round. "Castling" stays as it is, since the lookup heeds the case.
    // Languages 2 and 7 give the same tags as English.
    const struct {
        unsigned long language;
        std::set<std::wstring> tags;
    } cases[] = {
        {1, {L"Castling", L"castling"}},
        {0, {L"Castling", L"roszada"}},
        {2, {L"Castling", L"castling"}},
        {7, {L"Castling", L"castling"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        g_lCurrentLanguage = c.language;
        WriteFileBytes("t.cp", file);
        m_problems.Clear();
        Read("t.cp");
        EXPECT_EQ(P(1).m_setKeywords, c.tags);
        // The set is sorted by character code, so the tag with the capital letter comes first.
        EXPECT_EQ(P(1).GetCommaSeparatedKeywords(),
                  *c.tags.begin() + L", " + *std::next(c.tags.begin()));
    }
}

TEST_F(ProblemFileTest, NonAsciiTextsSurviveWhateverTheLocale)
{
    const std::string polish = "Zażółć gęślą jaźń — mat w dwóch";
    const std::string ukrainian = "Мат у два ходи, ґанок і їжак";
    const std::string file = "UTF-8\n\n\n1 #2\n//#TAGS\n//#" + ukrainian +
                             "\n//!VARIANTS\n//!{Основний варіант} Kc6-b6[" + polish +
                             "]\n//!ENDVARIANTS\n{\n\tDescription: " + polish +
                             "\n\tFEN: k7/8/2K5/8/8/8/8/7R\n}\n";
    for (const char* locale : {"C", "C.UTF-8", "POSIX"}) {
        SCOPED_TRACE(locale);
        // If the system lacks one of these locales, the call changes nothing and the previous one
        // stays. The test does not depend on it, because the texts must come out the same in any
        // case.
        std::setlocale(LC_ALL, locale);
        WriteFileBytes("u.cp", file);
        m_problems.Clear();
        Read("u.cp");
        EXPECT_EQ(P(1).m_wstrDescription, problem_text::FromUtf8(polish));
        Save("u.cp");
        std::string saved = ReadFileBytes("u.cp");
        EXPECT_NE(saved.find("\tDescription: " + polish + "\n"), std::string::npos);
        EXPECT_NE(saved.find("//#" + ukrainian + "\n"), std::string::npos);
        // The Ukrainian name of the main variant is recognised and written in the language of the
        // program, while the comment of the move keeps its own text.
        EXPECT_NE(saved.find("//!{Main variant} Kc6-b6[" + polish + "]\n"), std::string::npos);
    }
    // The locale belongs to the whole process, so it is set back for the tests that follow.
    std::setlocale(LC_ALL, "C");
}

TEST_F(ProblemFileTest, AFileWithoutTheMarkerReadsItsBytesAsLatin1)
{
    // The byte e9 alone is not valid UTF-8. Without the marker line each byte is taken as one
    // Latin-1 character, here U+00E9; behind the marker, invalid bytes in a description are an
    // error.
    WriteFileBytes("l.cp", "1 #2 { D: caf\xe9 \n W: Ke1 B: Ke8 }");
    Read("l.cp");
    EXPECT_EQ(P(1).m_wstrDescription, L"caf\u00e9");
}

// What cannot be read of a file without the marker is written back byte for byte, not
// re-encoded from Latin-1: random bytes keep their number, and a second read and save gives
// the same file.
TEST_F(ProblemFileTest, UnreadBytesOfAFileWithoutTheMarkerAreSavedAsTheyWere)
{
    std::string garbage(200, '\0');
    unsigned state = 68;
    // The highest bit is set in each byte, so none of them can pass for a bracket, a digit, a
    // blank or a line break, and the reader cannot find the start of another problem among them.
    for (char& c : garbage) c = static_cast<char>(0x80 | ((state = state * 1103515245u + 12345u) >> 16));
    garbage = "2 #2 { FEN: " + garbage;
    WriteFileBytes("g.cp", "1 #2 { D: caf\xe9 \n W: Ke1 B: Ke8 }\n" + garbage);
    Read("g.cp");
    EXPECT_EQ(P(1).m_wstrDescription, L"caf\u00e9");
    ASSERT_EQ(UnreadTexts().size(), 1u);
    EXPECT_EQ(UnreadTexts()[0].size(), garbage.size());
    // The texts are compared inside EXPECT_TRUE, so a failure does not print the raw bytes; the
    // sizes are compared before.
    EXPECT_TRUE(UnreadTexts()[0] == garbage);
    Save("g.cp");
    const std::string saved = ReadFileBytes("g.cp");
    // What was understood is written as UTF-8, so the one byte e9 becomes the two bytes c3 a9. The
    // unread text next to it stays in its old bytes, and the saved file holds both.
    EXPECT_NE(saved.find("\tDescription: caf\xc3\xa9\n"), std::string::npos);
    EXPECT_TRUE(saved.find(garbage) != std::string::npos);
    m_problems.Clear();
    Read("g.cp");
    EXPECT_EQ(P(1).m_wstrDescription, L"caf\u00e9");
    // The saved file is now read as UTF-8, in which these bytes are invalid. They must still be
    // kept as text and not converted or cut.
    EXPECT_TRUE(UnreadTexts() == std::vector<std::string>{garbage});
    Save("g.cp");
    EXPECT_EQ(ReadFileBytes("g.cp"), saved);
}

TEST_F(ProblemFileTest, OnlyAPlainPinnedRegisterNameIsTaken)
{
    // A plain file name is taken, or one directly inside SavedTmpRegisterData, with the blanks
    // around it removed. Any other path is dropped with a warning. A size of 0 or a missing comma
    // makes the line void without a message.
    const struct {
        const char* line;
        const char* stored;  // empty: ignored
        bool warned;
    } cases[] = {
        {"//@tmpreg=256,pos.tmpReg", "pos.tmpReg", false},
        {"//@tmpreg=256,  SavedTmpRegisterData/pos.tmpReg ", "SavedTmpRegisterData/pos.tmpReg", false},
        {"//@tmpreg=256,../pos.tmpReg", "", true},
        {"//@tmpreg=256,/etc/passwd", "", true},
        {"//@tmpreg=256,SavedTmpRegisterData/../../x", "", true},
        {"//@tmpreg=256,dir/pos.tmpReg", "", true},
        {"//@tmpreg=256,..", "", true},
        {"//@tmpreg=0,pos.tmpReg", "", false},
        {"//@tmpreg=256 pos.tmpReg", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        s_vecMessages.clear();
        m_problems.Clear();
        WriteFileBytes("r.cp", std::string("1 #2\n") + c.line + "\n{ W: Ke1 B: Ke8 }\n");
        Read("r.cp");
        EXPECT_EQ(problem_text::ToUtf8(P(1).m_wstrPinnedTmpReg), c.stored);
        EXPECT_EQ(s_vecMessages.size(), c.warned ? 1u : 0u);
        Save("r.cp");
        // The first character of stored is zero when the text is empty, so the line must appear in
        // the saved file exactly when a name was taken. A refused path is not written back.
        EXPECT_EQ(ReadFileBytes("r.cp").find("//@tmpreg=") != std::string::npos, *c.stored != 0);
    }
    // The warning speaks the language of the program.
    const struct {
        long language;
        const char* start;
    } languages[] = {{0, "Problem 1: przypięty rejestr tymczasowy \"../x\" został pominięty"},
                     {1, "Problem 1: the pinned temporary register \"../x\" is ignored"},
                     {2, "Проблема 1: закріплений тимчасовий регістр \"../x\" пропущено"}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        g_lCurrentLanguage = l.language;
        s_vecMessages.clear();
        m_problems.Clear();
        WriteFileBytes("r.cp", "1 #2\n//@tmpreg=256,../x\n{ W: Ke1 B: Ke8 }\n");
        Read("r.cp");
        ASSERT_EQ(s_vecMessages.size(), 1u);
        // rfind with position 0 can match only at the start, so this checks how the warning begins
        // and leaves the rest open.
        EXPECT_EQ(problem_text::ToUtf8(s_vecMessages[0]).rfind(l.start, 0), 0u) << problem_text::ToUtf8(s_vecMessages[0]);
    }
}

TEST_F(ProblemFileTest, BlocksWithoutStipulationAndBothSpecialLinesReadBack)
{
    // The problem has no stipulation, so its blocks follow straight after the number, and the file
    // ends without a line break.
    WriteFileBytes("s.cp",
                   "UTF-8\n3\n//#TAGS\n//#a\n//@SortIndications: Qh8*; Ra8*\n"
                   "//@tmpreg=64,p.tmpReg\n{ FEN: 7k/8/8/8/8/8/8/K7 }");
    Read("s.cp");
    TProblem& p = P(3);
    EXPECT_EQ(p.m_nType, PROBLEM_NO_STIPULATION);
    // With no stipulation the count of half-moves is 255.
    EXPECT_EQ(p.m_nHalfMoves, 255);
    EXPECT_EQ(p.m_sortIndications.ToString(), "Qh8*; Ra8*");
    EXPECT_EQ(p.m_nPinnedTmpRegSize, 64);
    Save("s.cp");
    // The saved form adds the blank lines, the blank behind the number and the line breaks inside
    // the brackets; the two special lines keep their place between the tags and the bracket.
    EXPECT_EQ(ReadFileBytes("s.cp"),
              "UTF-8\n\n\n3 \n//#TAGS\n//#a\n//@SortIndications: Qh8*; Ra8*\n"
              "//@tmpreg=64,p.tmpReg\n{\n\tFEN: 7k/8/8/8/8/8/8/K7\n}\n");
}

// An indication of a promotion to a pawn is saved in a form that reads back: the file survives
// its own save, and the promotion is kept.
TEST_F(ProblemFileTest, APawnPromotionIndicationSurvivesSavingAndReadingAgain)
{
    WriteFileBytes("p.cp", "UTF-8\n4 #2\n//@SortIndications: e7-e8P+\n{ FEN: k7/8/2K5/8/8/8/8/7R }\n");
    Read("p.cp");
    ASSERT_EQ(m_problems.m_mapProblems.size(), 1u);
    Save("p.cp");
    m_problems.Clear();
    Read("p.cp");
    ASSERT_EQ(m_problems.m_mapProblems.size(), 1u);
    // The piece letter typed as P is written as p, and the check sign behind it is kept.
    EXPECT_EQ(P(4).m_sortIndications.ToString(), "e7-e8p+");
    // Neither of the two reads may have shown a message about the indication.
    EXPECT_TRUE(s_vecMessages.empty());
}

TEST_F(ProblemFileTest, TextsThatWouldBreakTheirLineAreCleanedWhereStored)
{
    WriteFileBytes("c.cp", kWriterSample);
    Read("c.cp");
    TProblem& p = P(1);
    // The description takes one line of the file, so its line break becomes a blank.
    p.SetDescription(L"first line\nsecond line");
    // In the file the name stands between braces, so a closing brace inside it would end it early.
    // It is dropped, and the blanks on both sides of it remain: "try  this" has two.
    TVariant v(L"try } this");
    // A move's comment ends at the closing square bracket, so that character and the line break
    // are removed, while the opening one may stay: "a [note here".
    v.m_vecMoves.emplace_back(TMove{42, 41, 0, 0}, "Kc6-b6", L"a [note] here\r\n");
    // The key is taken from the variant itself, so that it agrees with the name as the variant
    // holds it and not with the text given above.
    p.m_variants[v.m_wstrName] = v;
    // The tags are a plain set that cleans nothing, so the caller has to clean a tag before
    // putting it in. Here the line break goes without a blank in its place, which gives
    // "twolines".
    p.m_setKeywords.insert(TProblem::SanitizeTag(L"two\nlines"));
    Save("c.cp");
    m_problems.Clear();
    Read("c.cp");
    TProblem& q = P(1);
    EXPECT_EQ(q.m_wstrDescription, L"first line second line");
    ASSERT_EQ(q.m_variants.count(L"try  this"), 1u);
    EXPECT_EQ(q.m_variants[L"try  this"].m_vecMoves.at(0).m_wstrComment, L"a [note here");
    EXPECT_EQ(q.m_setKeywords.count(L"twolines"), 1u);
}

TEST_F(ProblemFileTest, TheReservedNumberIsNeverWritten)
{
    WriteFileBytes("a.cp", kWriterSample);
    Read("a.cp");
    // A full problem under the reserved number, and below it an entry without a problem. The
    // writer has to pass over both.
    m_problems.m_mapProblems[RESERVED_PROBLEM_ID] = new TProblem(*m_problems.m_mapProblems[2]);
    m_problems.m_mapProblems[RESERVED_PROBLEM_ID]->m_nId = RESERVED_PROBLEM_ID;
    m_problems.m_mapProblems[10] = nullptr;
    Save("a.cp");
    // The same bytes as before the two entries were added: not even an empty header may be left by
    // them.
    EXPECT_EQ(ReadFileBytes("a.cp"), kWriterSample);
}

}  // namespace
