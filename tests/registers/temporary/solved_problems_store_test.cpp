// The solved-problems store: subproblem answers and their clean-up, contradictions, the two
// files (.cspdb and .cpdb) with damaged and forged contents, the record cap, and temporary
// registers that never touch files.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "chess/problems/problem.h"
#include "chess/registers/temporary/aggregated_register.h"
#include "chess/registers/temporary/chessboard_register.h"
#include "chess/util/ui_texts.h"
#include "registers/support/register_test_support.h"

namespace fs = std::filesystem;

namespace {

using TStore = TChessboardRegister<false>;
using Bytes = std::vector<unsigned char>;

uint32_t Word32(const Bytes& b, size_t offset)
{
    return b[offset] | b[offset + 1] << 8 | b[offset + 2] << 16 | (uint32_t)b[offset + 3] << 24;
}

constexpr TMove MOVE_A{8, 16, 0, 0}, MOVE_B{9, 25, 0, 0};

// A store bound to the position of MakeKey(100), whose files are in SolvedProblemsDB/.
class SolvedProblemsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories("SolvedProblemsDB");
        m_store.UpdateMainBoard(MakeKey(100).m_arBoard, nullptr);
    }
    std::string Answer(char r) const { return std::to_string((int)(unsigned char)r); }
    fs::path SubproblemFile() const { return m_store.m_strSubproblemDBFilename; }
    fs::path ProblemFile() const { return m_store.m_strProblemDBFilename; }

    TStore m_store;
    const TKey m_board = MakeKey(1);
};

TEST_F(SolvedProblemsStore, LaterProofsSupersedeEarlierOnes)
{
    TMove move{};
    m_store.Insert(5, m_board.m_arBoard, true, &MOVE_A, false);
    m_store.Insert(3, m_board.m_arBoard, true, &MOVE_B, false);
    EXPECT_EQ(m_store.size(), 1u);
    EXPECT_EQ(m_store.begin()->first, 3);
    EXPECT_EQ(m_store.GetElementsCount(), 1u);
    EXPECT_EQ(m_store.IsMate<false>(7, m_board.m_arBoard, &move), 1);
    EXPECT_EQ(move, MOVE_B);
    EXPECT_EQ(m_store.IsMate<false>(1, m_board.m_arBoard, nullptr), (char)0xFE);

    const TKey other = MakeKey(2);
    m_store.Insert(3, other.m_arBoard, false, nullptr, false);
    m_store.Insert(5, other.m_arBoard, false, nullptr, false);
    EXPECT_EQ(m_store.IsMate<false>(5, other.m_arBoard, nullptr), 0);
    EXPECT_EQ(m_store.IsMate<false>(7, other.m_arBoard, nullptr), (char)0xFE);
    EXPECT_EQ(m_store.GetElementsCount(), 2u);
    EXPECT_EQ(m_store.at(5).size(), 1u);
    EXPECT_EQ(m_store.count(3), 1u);  // only the mate of the first board is left at 3
}

TEST_F(SolvedProblemsStore, ContradictionsThrowInTheUsersLanguage)
{
    m_store.Insert(3, m_board.m_arBoard, true, &MOVE_A, false);
    EXPECT_THROW(
        {
            try {
                m_store.Insert(5, m_board.m_arBoard, false, nullptr, false);
            } catch (const std::string& text) {
                EXPECT_EQ(text, "Incoherent information in TChessboardRegister::Insert()");
                throw;
            }
        },
        std::string);
    g_lCurrentLanguage = 0;
    m_store.InsertDefence(4, m_board.m_arBoard, true, &MOVE_B, false);
    try {
        m_store.InsertDefence(2, m_board.m_arBoard, false, nullptr, false);
        ADD_FAILURE() << "no contradiction reported";
    } catch (const std::string& text) {
        EXPECT_EQ(text, "Sprzeczna informacja w TChessboardRegister::InsertDefence()");
    }
    g_lCurrentLanguage = 1;
    EXPECT_EQ(m_store.GetElementsCount(), 1u);  // defences are not counted
}

TEST_F(SolvedProblemsStore, DefencesAnswerByDepth)
{
    TMove move{};
    m_store.InsertDefence(4, m_board.m_arBoard, true, &MOVE_A, false);
    m_store.InsertDefence(8, m_board.m_arBoard, false, &MOVE_B, false);
    struct {
        uint16_t depth;
        char answer;
        TMove move;
    } const cases[] = {{2, 1, MOVE_A}, {4, 1, MOVE_A}, {6, (char)0xFE, {}}, {8, 0, MOVE_B}, {10, 0, MOVE_B}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        move = TMove{};
        EXPECT_EQ(Answer(m_store.IsDefence<false>(c.depth, m_board.m_arBoard, &move)), Answer(c.answer));
        EXPECT_EQ(move, c.move);
    }
    // A defence holding longer makes the shorter one superfluous.
    m_store.InsertDefence(6, m_board.m_arBoard, true, &MOVE_B, false);
    EXPECT_EQ(m_store.count(4), 0u);
}

TEST_F(SolvedProblemsStore, SubproblemsOutliveTheStore)
{
    m_store.Insert(5, m_board.m_arBoard, true, &MOVE_A, false);
    m_store.InsertDefence(6, MakeKey(2).m_arBoard, false, &MOVE_B, false);
    m_store.Insert(7, MakeKey(3).m_arBoard, false, nullptr, true);
    const Bytes file = ReadBytes(SubproblemFile());
    ASSERT_EQ(file.size(), 3 * 76u);
    // Ascending depth: 5, 6, 7; the board, then depth, marker 1041, move, flag.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 64), Bytes(m_board.m_arBoard, m_board.m_arBoard + 64));
    EXPECT_EQ(Bytes(file.begin() + 64, file.begin() + 76),
              (Bytes{5, 0, 0x11, 0x04, 8, 16, 0, 0, 1, 0, 0, 0}));

    TStore again;
    again.UpdateMainBoard(MakeKey(100).m_arBoard, nullptr);
    EXPECT_EQ(again.IsMate<false>(5, m_board.m_arBoard, nullptr), 1);
    EXPECT_EQ(again.IsDefence<false>(6, MakeKey(2).m_arBoard, nullptr), 0);
    EXPECT_EQ(again.IsMate<false>(7, MakeKey(3).m_arBoard, nullptr), 0);
    EXPECT_EQ(again.GetElementsCount(), 2u);

    // A problem binding its store only asks for the files to be read.
    TProblem problem("k7/8/1K6/8/8/8/8/7R", 3);
    problem.m_bLoadSolvedProblemsData = false;
    TStore deferred;
    deferred.UpdateMainBoard(MakeKey(100).m_arBoard, &problem);
    EXPECT_TRUE(problem.m_bLoadSolvedProblemsData);
    EXPECT_EQ(deferred.IsMate<false>(5, m_board.m_arBoard, nullptr), (char)0xFE);
    deferred.LoadProblemAndSubproblemDBData();
    EXPECT_EQ(deferred.IsMate<false>(5, m_board.m_arBoard, nullptr), 1);
}

TEST_F(SolvedProblemsStore, DamagedAndForgedSubproblemFilesLoadWhatIsSound)
{
    m_store.Insert(5, m_board.m_arBoard, true, &MOVE_A, true);
    Bytes file = ReadBytes(SubproblemFile());
    Bytes forged = file;  // a board with two white kings, a mate in 3
    forged[0] = 0x41;
    forged[64] = 3;
    Bytes wrongDepth = file;
    wrongDepth[64] = wrongDepth[65] = 0xFF;
    Bytes offBoardMove = file;  // another board, its move from a square beyond h8
    offBoardMove[20] = 0x42;
    offBoardMove[68] = 200;
    file.insert(file.end(), forged.begin(), forged.end());
    file.insert(file.end(), wrongDepth.begin(), wrongDepth.end());
    file.insert(file.end(), offBoardMove.begin(), offBoardMove.end());
    file.insert(file.end(), forged.begin(), forged.begin() + 70);  // cut inside the tail
    WriteBytes(SubproblemFile(), file);

    EXPECT_FALSE(m_store.ReadSolvedSubproblems());
    EXPECT_EQ(m_store.GetElementsCount(), 1u);
    EXPECT_EQ(m_store.IsMate<false>(5, m_board.m_arBoard, nullptr), 1);
    TKey twoKings = m_board;
    twoKings.m_arBoard[0] = 0x41;
    EXPECT_EQ(m_store.IsMate<false>(599, twoKings.m_arBoard, nullptr), (char)0xFE);
    EXPECT_EQ(m_store.IsMate<false>(5, offBoardMove.data(), nullptr), (char)0xFE);
}

// A record that contradicts an earlier one (no mate at 5 where a mate at 3 was read) is left out;
// the records after it are still read, and the read reports the damage.
TEST_F(SolvedProblemsStore, AContradictingRecordIsLeftOutAndTheRestRead)
{
    const TKey later = MakeKey(2);
    m_store.Insert(3, m_board.m_arBoard, true, &MOVE_A, false);
    m_store.Insert(7, later.m_arBoard, false, nullptr, true);
    Bytes file = ReadBytes(SubproblemFile());
    ASSERT_EQ(file.size(), 2 * 76u);
    Bytes contradiction(file.begin(), file.begin() + 76);
    contradiction[64] = 5;  // depth
    contradiction[72] = 0;  // no mate
    file.insert(file.begin() + 76, contradiction.begin(), contradiction.end());
    WriteBytes(SubproblemFile(), file);

    bool read = true;
    EXPECT_NO_THROW(read = m_store.ReadSolvedSubproblems());
    EXPECT_FALSE(read);
    EXPECT_EQ(m_store.IsMate<false>(5, m_board.m_arBoard, nullptr), 1);
    EXPECT_EQ(m_store.IsMate<false>(7, later.m_arBoard, nullptr), 0);
    EXPECT_EQ(m_store.GetElementsCount(), 2u);
}

TEST_F(SolvedProblemsStore, SolvedProblemRecord)
{
    m_store.SetSingleSolution(&MOVE_A, 5, 1234);
    const Bytes record = ReadBytes(ProblemFile());
    ASSERT_EQ(record.size(), 48u);
    EXPECT_EQ(record[0], 5);
    EXPECT_EQ(record[2], 1);
    EXPECT_EQ(record[3], 0);
    EXPECT_GT(Word32(record, 4), 20000101u);
    EXPECT_EQ(Word32(record, 12), 1234u);
    EXPECT_EQ(Word32(record, 16), 1041u);
    EXPECT_EQ(Word32(record, 20), 1u);
    EXPECT_EQ((Bytes{record[24], record[25], record[26]}), (Bytes{8, 16, 0}));
    // The same key again writes nothing.
    fs::remove(ProblemFile());
    m_store.SetSingleSolution(&MOVE_A, 5, 99);
    EXPECT_FALSE(fs::exists(ProblemFile()));

    // All solutions: the list follows the record and is read back.
    m_store.m_solvedProblem[3] = 1;
    const int32_t count = 2;
    std::memcpy(m_store.m_solvedProblem + 44, &count, 4);
    m_store.m_vecSolutions = {MOVE_A, MOVE_B};
    ASSERT_TRUE(m_store.PersistSolvedProblem());
    EXPECT_EQ(fs::file_size(ProblemFile()), 56u);
    m_store.m_vecSolutions.clear();
    ASSERT_TRUE(m_store.ReadSolvedProblem());
    EXPECT_EQ(m_store.m_vecSolutions, (std::vector<TMove>{MOVE_A, MOVE_B}));

    // A count no file holds, and a list cut short, lose the full record and its list (nothing
    // is allocated for the damaged count); the record, with its single solution, is kept.
    const Bytes whole = ReadBytes(ProblemFile());
    const struct {
        const char* name;
        unsigned char count[4];
        size_t size;
    } cases[] = {{"a count beyond the file", {0xFF, 0xFF, 0xFF, 0x7F}, 56},
                 {"a negative count", {0xFF, 0xFF, 0xFF, 0xFF}, 56},
                 {"a list cut short", {2, 0, 0, 0}, 52}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged(whole.begin(), whole.begin() + c.size);
        std::memcpy(damaged.data() + 44, c.count, 4);
        WriteBytes(ProblemFile(), damaged);
        EXPECT_FALSE(m_store.ReadSolvedProblem());
        EXPECT_TRUE(m_store.m_vecSolutions.empty());
        EXPECT_EQ((Bytes{m_store.m_solvedProblem[2], m_store.m_solvedProblem[3], m_store.m_solvedProblem[24],
                         m_store.m_solvedProblem[25]}),
                  (Bytes{1, 0, 8, 16}));
    }
}

TEST_F(SolvedProblemsStore, WritesThatFailLeaveTheOldFiles)
{
    m_store.Insert(5, m_board.m_arBoard, true, &MOVE_A, true);
    const Bytes before = ReadBytes(SubproblemFile());
    fs::create_directory(SubproblemFile().string() + ".part");  // the work file cannot be made
    m_store.Insert(7, MakeKey(2).m_arBoard, true, &MOVE_A, false);
    EXPECT_FALSE(m_store.PersistSolvedSubproblems());
    EXPECT_EQ(ReadBytes(SubproblemFile()), before);
    fs::remove(SubproblemFile().string() + ".part");
    EXPECT_TRUE(m_store.PersistSolvedSubproblems());
    EXPECT_EQ(ReadBytes(SubproblemFile().string() + ".BAK"), before);

    // Without the directory nothing is written.
    fs::remove_all("SolvedProblemsDB");
    EXPECT_FALSE(m_store.PersistSolvedSubproblems());
    EXPECT_FALSE(m_store.PersistSolvedProblem());
    EXPECT_FALSE(fs::exists("SolvedProblemsDB"));
}

// The store grows past the file's limit: one record short of it is written and reported so; a
// file that reaches the limit is reported as not written, whether or not entries were left out.
TEST_F(SolvedProblemsStore, AFullStoreWritesWhatTheFileTakesAndSaysSo)
{
    constexpr uint64_t most = TStore::MAX_SUBPROBLEM_RECORDS;
    const struct {
        uint64_t entries;
        bool written;
        uint64_t records;
    } cases[] = {{most - 1, true, most - 1}, {most, false, most}, {most + 3, false, most}};
    uint64_t seed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        for (; seed < c.entries; ++seed) m_store.Insert(5, MakeKey(seed).m_arBoard, true, nullptr, false);
        EXPECT_EQ(m_store.PersistSolvedSubproblems(), c.written);
        EXPECT_EQ(fs::file_size(SubproblemFile()), c.records * 76u);
    }
}

// A store bound to no position (a problem's copy, a problem whose board was never shown) has
// no file names: its writes change nothing on disk, and a user's file named ".part" in the
// working directory (the work file of an empty name) keeps its contents.
TEST(SolvedProblemsStoreUnbound, WritesNothingAndLeavesAUsersPartFileAlone)
{
    const fs::path previous = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("tarnwick-unbound-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    {
        std::ofstream("./.part") << "the user's own file";
        TStore store;
        store.SetSingleSolution(&MOVE_A, 13, 10);
        store.Insert(13, MakeKey(1).m_arBoard, true, &MOVE_B, true);
        EXPECT_FALSE(store.PersistSolvedProblem());
        EXPECT_FALSE(store.PersistSolvedSubproblems());
        std::ifstream in("./.part");
        const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(kept, "the user's own file");
        size_t entries = 0;
        for (const auto& entry : fs::directory_iterator(dir)) entries += entry.path().filename() != ".part";
        EXPECT_EQ(entries, 0u);
    }
    fs::current_path(previous);
    fs::remove_all(dir);
}

TEST(SolvedProblemsStoreTemporary, TemporaryRegistersNeverTouchFiles)
{
    fs::create_directories("SolvedProblemsDB");
    TAggregatedTemporaryChessboardRegister reg;
    TStore& store = reg;
    store.UpdateMainBoard(MakeKey(100).m_arBoard, nullptr);
    store.Insert(5, MakeKey(1).m_arBoard, true, &MOVE_A, true);
    store.SetSingleSolution(&MOVE_A, 5, 10);
    store.LoadProblemAndSubproblemDBData();
    EXPECT_FALSE(store.PersistSolvedSubproblems());
    EXPECT_FALSE(store.PersistSolvedProblem());
    EXPECT_FALSE(store.ReadSolvedSubproblems());
    EXPECT_TRUE(fs::is_empty("SolvedProblemsDB"));
}

}  // namespace
