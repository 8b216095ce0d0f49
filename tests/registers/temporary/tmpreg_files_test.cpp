// Temporary-register files: the byte layout, round trips of plain and LZ4 files, damaged and
// forged files, the size limit, a write that fails on a full disk, the rule for file names
// that come from problem files, and the autosave.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "chess/problems/problem.h"
#include "chess/registers/temporary/aggregated_register.h"
#include "chess/registers/temporary/tmpreg_commands.h"
#include "chess/util/files.h"
#include "chess/util/gui_service.h"
#include "chess/util/ini_file.h"
#include "chess/util/string_utils.h"
#include "registers/support/register_test_support.h"
#include "util/support/message_box_backend.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// One message box as the program asked for it; parent is the window it was to appear over.
struct TShownMessage {
    std::wstring text, caption;
    int type;
    unsigned long parent;
};
// The backend below captures nothing, so it reaches the running test through these two globals.
// The pointer refers to the fixture's m_shown between SetUp and TearDown and is null otherwise;
// the backend uses it unchecked, so no message may be raised outside that span.
std::vector<TShownMessage>* s_pShown = nullptr;
int s_nAnswer = IDOK;

const TGuiServiceBackend s_recordingBackend = MessageBoxBackend(
    [](unsigned long parent, const std::wstring& text, const std::wstring& caption, int type) -> int {
        s_pShown->push_back({text, caption, type, parent});
        return s_nAnswer;
    });

// Twelve bytes open a table's section: four 0xFF bytes where a record would hold its two depths,
// then the 64-bit table key, lowest byte first. Key 0 is the main table.
void AppendHeader(Bytes& out, uint64_t key)
{
    for (int i = 0; i < 4; ++i) out.push_back(0xFF);
    for (int i = 0; i < 8; ++i) out.push_back((unsigned char)(key >> (8 * i)));
}

// A record takes 68 bytes: two 16-bit words, low byte first, then the 64 squares. In the main
// table the words are the mate and the no-mate depth; in a doubtful sub-register the second is the
// doubtful depth.
void AppendRecord(Bytes& out, uint16_t first, uint16_t second, const TKey& key)
{
    out.insert(out.end(), {(unsigned char)first, (unsigned char)(first >> 8), (unsigned char)second,
                           (unsigned char)(second >> 8)});
    out.insert(out.end(), key.m_arBoard, key.m_arBoard + 64);
}

// Whether the file holds the record (depths and board) anywhere.
bool HoldsRecord(const Bytes& file, uint16_t first, uint16_t second, const TKey& key)
{
    Bytes record;
    AppendRecord(record, first, second, key);
    return std::search(file.begin(), file.end(), record.begin(), record.end()) != file.end();
}

// HeuristicsKey puts the first value into the low four bytes of the key and the second into the
// high four, so 16 and 3 appear in a file as 10 00 00 00 03 00 00 00.
constexpr uint32_t FILE_HEUR = 16, FILE_PARAMS = 3;
constexpr uint32_t LOAD_BUCKETS = 16384;  // what a load of a problem below 15 plies uses

// Gives each test the same settings, an existing register folder and a recorder in place of real
// message boxes. Tests build problems with MakeProblem, save or load through the program's own
// calls, and then compare file bytes, element counts and m_shown. A test may change the settings
// made in SetUp, because SetUp makes them again before the next one.
class TmpRegFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_ulMaxMemPerProblemMBs = 64;
        g_lSaveTmpRegisterSizeMB = 10;
        g_bSaveTmpRegisterCompress = true;
        g_nAutoSaveMinutes = 240;
        g_nAutoSaveMB = 256;
        g_bClearRegisterOnStartSolving = false;
        GetIniFileName();  // takes the test's working directory as the current directory
        m_dir = fs::path(wstring2string(g_wszCurrentDir.load())) / "SavedTmpRegisterData";
        fs::create_directories(m_dir);
        s_pShown = &m_shown;
        s_nAnswer = IDOK;
        InstallGuiServiceBackend(&s_recordingBackend);
        g_nGuiThreadId = std::this_thread::get_id();
        // Engine control binds its own answers when it is linked in: these tests answer from
        // the problem's own state.
        g_tmpRegCommandServices = {};
    }
    // The backend goes first, so that no message can reach it once s_pShown is null.
    void TearDown() override
    {
        InstallGuiServiceBackend(nullptr);
        g_nGuiThreadId = std::thread::id();
        s_pShown = nullptr;
        g_tmpRegCommandServices = {};
    }

    // A mate in six (11 plies) whose register is sized as a load would size it.
    std::unique_ptr<TProblem> MakeProblem()
    {
        // A mate in n moves takes 2n - 1 plies, here 11, which makes 11 the deepest level a save
        // writes.
        auto problem = std::make_unique<TProblem>("k7/8/1K6/8/8/8/8/7R", 6);
        problem->m_tempRegister.UpdateMemSettings();
        problem->m_tempRegister.SetBucketCount(LOAD_BUCKETS);
        return problem;
    }
    std::wstring PathOf(const std::string& name) const { return string2wstring((m_dir / name).string()); }
    // The last message shown, or empty.
    std::wstring LastMessage() const { return m_shown.empty() ? L"" : m_shown.back().text; }

    fs::path m_dir;
    // Saves report too, so tests clear this before a call whose messages they count.
    std::vector<TShownMessage> m_shown;
};

TEST_F(TmpRegFiles, PlainFileLayoutDeepestLevelFirst)
{
    auto problem = MakeProblem();
    TAggregatedTemporaryChessboardRegister& reg = problem->m_tempRegister;
    const TKey proven = MakeKey(1), evenLevel = MakeKey(2), tooDeep = MakeKey(3), doubtful = MakeKey(4);
    // This insert and the next land in one entry (5, 3), which is written once, under level 5 of
    // its mate.
    reg.Insert<true>(5, proven.m_arBoard, true);
    reg.Insert<true>(3, proven.m_arBoard, false);
    reg.Insert<true>(4, evenLevel.m_arBoard, false);  // level 4: never written
    reg.Insert<true>(13, tooDeep.m_arBoard, true);    // above the top level 11
    reg.InsertDoubtful<false, 0>(7, doubtful.m_arBoard, FILE_HEUR, FILE_PARAMS, true);
    const uint64_t subKey =
        TAggregatedTemporaryChessboardRegister::HeuristicsKey(FILE_HEUR, FILE_PARAMS);

    const std::wstring path = PathOf("layout.tmpReg");
    ASSERT_EQ(SaveTempRegAs(0, problem.get(), path, false, false), 1);
    Bytes expected;
    // Levels run over the odd depths from 11 down to 1, and each writes the headers of both tables
    // even when it has no records: 12 headers of 12 bytes and 2 records of 68 give 280 bytes.
    for (int level = 11; level >= 1; level -= 2) {
        AppendHeader(expected, 0);
        if (level == 5) AppendRecord(expected, 5, 3, proven);
        AppendHeader(expected, subKey);
        if (level == 7) AppendRecord(expected, 0, 7, doubtful);
    }
    // Level 11 holds no records, so the sub-register's header starts at byte 12 of the file and
    // its key at byte 16.
    const Bytes written = ReadBytes(m_dir / "layout.tmpReg");
    EXPECT_EQ(written, expected);
    // The sub-register's key as the file shows it.
    EXPECT_EQ(Bytes(written.begin() + 16, written.begin() + 24),
              (Bytes{0x10, 0, 0, 0, 0x03, 0, 0, 0}));
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].text, L"File created: " + path);
    EXPECT_EQ(m_shown[0].type, 64);
}

TEST_F(TmpRegFiles, PlainAndCompressedFilesLoadBackEqual)
{
    auto source = MakeProblem();
    TAggregatedTemporaryChessboardRegister& reg = source->m_tempRegister;
    // The depths run through 1, 3, 5, 7, 9 and 11, all of them levels that a save writes, so
    // nothing is dropped. Seed 14, for example, gives depth 1 + 2 * 2 = 5, a mate because 14 % 3
    // is 2, and also a doubtful entry because 14 divides by 7 and is even.
    for (uint64_t seed = 0; seed < 3000; ++seed) {
        const TKey key = MakeKey(seed);
        const uint16_t depth = (uint16_t)(1 + 2 * (seed % 6));
        reg.Insert<true>(depth, key.m_arBoard, seed % 3 != 0);
        if (seed % 7 == 0)
            reg.InsertDoubtful<false, 0>(depth, key.m_arBoard, FILE_HEUR, FILE_PARAMS,
                                         seed % 2 == 0);
    }
    const std::wstring plain = PathOf("plain.tmpReg"), packed = PathOf("packed.tmpReg");
    ASSERT_EQ(SaveTempRegAs(0, source.get(), plain, false, false), 1);
    ASSERT_EQ(SaveTempRegAs(0, source.get(), packed, true, false), 1);
    const Bytes original = ReadBytes(m_dir / "plain.tmpReg");
    const Bytes compressed = ReadBytes(m_dir / "packed.tmpReg");
    // A compressed file starts with the letters LZ4, a plain one with a header. Both names end in
    // .tmpReg, so the loader has to tell them apart by content.
    ASSERT_EQ(Bytes(compressed.begin(), compressed.begin() + 3), (Bytes{'L', 'Z', '4'}));
    EXPECT_LT(compressed.size(), original.size());

    for (const std::wstring& file : {plain, packed}) {
        SCOPED_TRACE(wstring2string(file));
        auto target = MakeProblem();
        m_shown.clear();
        LoadTmpRegFile(target.get(), file, true);
        EXPECT_TRUE(m_shown.empty()) << wstring2string(LastMessage());
        EXPECT_EQ(target->m_tempRegister.GetElementsCount(), reg.GetElementsCount());
        const std::wstring again = PathOf("again.tmpReg");
        s_nAnswer = IDOK;
        // Saving the loaded register as plain data allows a comparison byte for byte, which covers
        // depths, boards and doubtful entries where the count alone would not.
        ASSERT_EQ(SaveTempRegAs(0, target.get(), again, false, false), 1);
        EXPECT_EQ(ReadBytes(m_dir / "again.tmpReg"), original);
    }
}

TEST_F(TmpRegFiles, LoadLogAndTmpreg32Files)
{
    auto source = MakeProblem();
    for (uint64_t seed = 0; seed < 50; ++seed)
        source->m_tempRegister.Insert<true>(3, MakeKey(seed).m_arBoard, false);
    ASSERT_EQ(SaveTempRegAs(0, source.get(), PathOf("plain.tmpReg"), false, false), 1);
    ASSERT_EQ(SaveTempRegAs(0, source.get(), PathOf("old.tmpreg32"), true, false), 1);
    g_bLogToFileTmpRegLoad = true;
    auto target = MakeProblem();
    m_shown.clear();
    LoadTmpRegFile(target.get(), PathOf("old.tmpreg32"), true);
    // Switched off before the checks, so that a failing ASSERT can't leave logging on for later
    // tests.
    g_bLogToFileTmpRegLoad = false;
    EXPECT_TRUE(m_shown.empty());
    EXPECT_EQ(target->m_tempRegister.GetElementsCount(), 50u);
    // With logging on, the load writes the unpacked data and the log to the working directory. The
    // unpacked data has to equal the plain save of the same register.
    EXPECT_EQ(ReadBytes("UncompressedTmpRegLoadData.tmpReg"), ReadBytes(m_dir / "plain.tmpReg"));
    std::ifstream log("TmpRegLoad.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines[0], "nMovesMate/Doubtful,nMovesNoMate/NotDoubtful,Heuristics,HeurParams,FEN");
    // Mate 0, no mate 3, then heuristics and parameters 0 for the main table; the board follows as
    // FEN from character 8.
    EXPECT_EQ(lines[1].substr(0, 8), "0,3,0,0,");
    EXPECT_EQ(lines[1].substr(8, 3), "k7/");
}

TEST_F(TmpRegFiles, DamagedFilesAreFormatErrors)
{
    auto source = MakeProblem();
    for (uint64_t seed = 0; seed < 200; ++seed)
        source->m_tempRegister.Insert<true>(5, MakeKey(seed).m_arBoard, true);
    ASSERT_EQ(SaveTempRegAs(0, source.get(), PathOf("packed.tmpReg"), true, false), 1);
    const Bytes packed = ReadBytes(m_dir / "packed.tmpReg");

    Bytes truncated(packed.begin(), packed.end() - 10);
    Bytes hugeSize = packed;  // declares 4 GiB of data in a few hundred bytes
    // Bytes 4 to 7 hold the declared size of the unpacked data, which really is 200 * 68 + 6 * 12
    // = 13672 bytes.
    hugeSize[4] = hugeSize[5] = hugeSize[6] = hugeSize[7] = 0xFF;
    struct {
        const char* name;
        Bytes content;
        const wchar_t* error;
    } const cases[] = {
        {"empty", {}, L"Error - data file is empty."},
        {"truncated container", truncated, L"An error occurred during LZ4 decompression."},
        {"declared size beyond the file", hugeSize, L"An error occurred during LZ4 decompression."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(m_dir / "damaged.tmpReg", c.content);
        auto target = MakeProblem();
        m_shown.clear();
        LoadTmpRegFile(target.get(), PathOf("damaged.tmpReg"), true);
        // The true passed to the load asks for quiet, which holds back the success report but not
        // an error.
        ASSERT_EQ(m_shown.size(), 1u);
        EXPECT_EQ(m_shown[0].text,
                  L"Error reading file " + PathOf("damaged.tmpReg") + L"\n\n" + c.error);
        EXPECT_EQ(target->m_tempRegister.GetElementsCount(), 0u);
    }
}

// Every record is stored; the main table's inserts make a mate and a no-mate of one board
// coherent. Only a board with a square byte of no piece makes the load report errors, also
// on the quiet load of a pinned file.
TEST_F(TmpRegFiles, RecordsAreStoredAndOnlyABoardWithNoPieceOnASquareIsAnError)
{
    const TKey good = MakeKey(1), incoherent = MakeKey(5), evenDepth = MakeKey(4);
    TKey twoWhiteKings = MakeKey(2);
    twoWhiteKings.m_arBoard[0] = 0x41;
    TKey unknownPiece = MakeKey(3);
    unknownPiece.m_arBoard[1] = 0x83;
    const uint64_t subKey = TAggregatedTemporaryChessboardRegister::HeuristicsKey(FILE_HEUR, FILE_PARAMS);
    auto fileOf = [&](bool withUnknownPiece) {
        Bytes file;
        // The main-table records share one header although their depths differ: the loader takes
        // the table from the header and doesn't need the level order that a save writes.
        AppendHeader(file, 0);
        AppendRecord(file, 5, 3, good);
        AppendRecord(file, 3, 0, twoWhiteKings);
        AppendRecord(file, 3, 5, incoherent);  // mate in 3 plies, yet no mate in 5
        if (withUnknownPiece) AppendRecord(file, 3, 0, unknownPiece);
        AppendHeader(file, subKey);
        AppendRecord(file, 0, 7, evenDepth);
        return file;
    };
    struct {
        bool unknownPiece;
        const wchar_t* report;
        int type;
    } const cases[] = {
        {false, nullptr, 0},  // quiet: nothing shown
        {true, L"File has been read with errors: ", 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unknownPiece);
        WriteBytes(m_dir / "records.tmpReg", fileOf(c.unknownPiece));
        auto problem = MakeProblem();
        m_shown.clear();
        LoadTmpRegFile(problem.get(), PathOf("records.tmpReg"), true);
        if (c.report == nullptr) {
            EXPECT_TRUE(m_shown.empty()) << wstring2string(LastMessage());
        } else {
            ASSERT_EQ(m_shown.size(), 1u);
            EXPECT_EQ(m_shown[0].type, c.type);
            // rfind with position 0 can match only at the start, so this checks how the message
            // begins.
            EXPECT_EQ(m_shown[0].text.rfind(std::wstring(c.report) + PathOf("records.tmpReg") +
                                                L"\n\nNOTE: invalid positions were detected - invalid data?",
                                            0),
                      0u)
                << wstring2string(m_shown[0].text);
            EXPECT_NE(m_shown[0].text.find(L"Total number of positions: 5\n"), std::wstring::npos);
        }
        // The count covers the main table and the sub-registers: three main records and one
        // doubtful one make 4. The board with the byte of no piece is reported yet stored, which
        // makes 5.
        EXPECT_EQ(problem->m_tempRegister.GetElementsCount(), c.unknownPiece ? 5u : 4u);
        // Saved again, the incoherent record comes back as the table keeps it: (3, 1).
        ASSERT_EQ(SaveTempRegAs(0, problem.get(), PathOf("again.tmpReg"), false, false), 1);
        const Bytes again = ReadBytes(m_dir / "again.tmpReg");
        EXPECT_TRUE(HoldsRecord(again, 5, 3, good));
        EXPECT_TRUE(HoldsRecord(again, 3, 0, twoWhiteKings));
        // The mate in 3 lowers the no-mate depth from 5 to 3 - 2 = 1.
        EXPECT_TRUE(HoldsRecord(again, 3, 1, incoherent));
        EXPECT_EQ(HoldsRecord(again, 3, 0, unknownPiece), c.unknownPiece);
        EXPECT_TRUE(HoldsRecord(again, 0, 7, evenDepth));
    }
}

// A search under heuristics may leave a main-table entry whose no-mate depth reaches its mate
// depth; the file the program writes of it reads back without errors, the entry made coherent.
TEST_F(TmpRegFiles, TheProgramsOwnHeuristicEntryReadsBackWithoutErrors)
{
    auto source = MakeProblem();
    TChessboard node = *source->GetChessboard();
    node.m_nSpecialHeuristics |= TChessboard::SH_FINDFORCEDMATE;  // its results are no proofs
    source->m_tempRegister.Insert<false>(5, &node, true);
    // Under the flag neither insert adjusts the other depth, so the entry stays at (5, 7), with
    // the no-mate depth above the mate depth.
    source->m_tempRegister.Insert<false>(7, &node, false);
    TKey key{};
    std::memcpy(key.m_arBoard, node.m_arBoard, 64);
    ASSERT_EQ(SaveTempRegAs(0, source.get(), PathOf("own.tmpReg"), false, false), 1);
    // Makes sure the file really carries the pair (5, 7); otherwise the load below would have
    // nothing to make coherent.
    ASSERT_TRUE(HoldsRecord(ReadBytes(m_dir / "own.tmpReg"), 5, 7, key));

    auto target = MakeProblem();
    m_shown.clear();
    LoadTmpRegFile(target.get(), PathOf("own.tmpReg"), false);
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].text.rfind(L"File has been read: " + PathOf("own.tmpReg") + L"\n\n", 0), 0u)
        << wstring2string(m_shown[0].text);
    EXPECT_EQ(m_shown[0].type, 64);
    ASSERT_EQ(SaveTempRegAs(0, target.get(), PathOf("again.tmpReg"), false, false), 1);
    // The load applies the usual rule again, so the mate 5 lowers the no-mate depth from 7 to 5 -
    // 2 = 3.
    EXPECT_TRUE(HoldsRecord(ReadBytes(m_dir / "again.tmpReg"), 5, 3, key));
}

TEST_F(TmpRegFiles, LoaderSkipsALeadingZeroRecordAndCountsLevels)
{
    // 68 zero bytes have the size of one record with both depths 0; the loader passes over it and
    // doesn't count it.
    Bytes file(68, 0);
    // No header has come yet, and records before the first header go into the main table: this one
    // and the next are the two mates in the report.
    AppendRecord(file, 11, 0, MakeKey(1));
    AppendRecord(file, 9, 0, MakeKey(2));
    AppendHeader(file, 0);
    AppendHeader(file, 0);
    AppendRecord(file, 0, 7, MakeKey(3));
    WriteBytes(m_dir / "levels.tmpReg", file);
    auto problem = MakeProblem();
    LoadTmpRegFile(problem.get(), PathOf("levels.tmpReg"), false);
    ASSERT_EQ(m_shown.size(), 1u);
    // Depth d is shown as move d / 2 + 1 in whole numbers: 7 gives #4 and 11 gives #6.
    EXPECT_EQ(m_shown[0].text, L"File has been read: " + PathOf("levels.tmpReg") +
                                   L"\n\nTotal number of positions: 3\n#n range: #4-#6\n"
                                   L"Total number of 'mate' positions: 2\n"
                                   L"Total number of 'no mate' positions: 1\n"
                                   L"Total number of 'mate doubtful' positions: 0\n"
                                   L"Total number of 'mate not doubtful' positions: 0");
    EXPECT_EQ(problem->m_tempRegister.GetElementsCount(), 3u);

    // Only headers: nothing loaded, the range shows the start values.
    Bytes headers;
    AppendHeader(headers, 0);
    AppendHeader(headers, 5);
    WriteBytes(m_dir / "headers.tmpReg", headers);
    m_shown.clear();
    // The problem still holds the three entries from before, but the report counts only what this
    // file brings. By the same formula a lowest depth left at 65535 shows as 32767 + 1 = 32768,
    // and a highest left at 0 as 1.
    LoadTmpRegFile(problem.get(), PathOf("headers.tmpReg"), false);
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_NE(m_shown[0].text.find(L"Total number of positions: 0\n#n range: #32768-#1\n"),
              std::wstring::npos);
    EXPECT_EQ(m_shown[0].type, 64);
}

TEST_F(TmpRegFiles, SizeLimitCutsTheShallowLevels)
{
    auto problem = MakeProblem();
    TAggregatedTemporaryChessboardRegister& reg = problem->m_tempRegister;
    uint64_t seed = 0;
    for (uint16_t level : {11, 9, 7})
        for (int i = 0; i < 100; ++i) reg.Insert<true>(level, MakeKey(seed++).m_arBoard, true);
    // 20000 records take 1360000 bytes, more than the whole limit of 1048576, so the cut is bound
    // to fall in level 5, shown as #3.
    for (int i = 0; i < 20000; ++i) reg.Insert<true>(5, MakeKey(seed++).m_arBoard, true);
    g_lSaveTmpRegisterSizeMB = 1;
    const std::wstring path = PathOf("cut.tmpReg");
    ASSERT_EQ(SaveTempRegAs(0, problem.get(), path, false, false), 1);
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].text, L"File created: " + path +
                                   L"\n\nPositions that fitted in the required size start from #6 to #3.");
    const uint64_t size = fs::file_size(m_dir / "cut.tmpReg");
    // Writing stops when the next record doesn't fit, which leaves fewer than 68 bytes unused.
    // Four headers and 15419 records make 48 + 1048492 = 1048540 bytes.
    EXPECT_GE(size, 1048576u - 67);
    EXPECT_LE(size, 1048576u);

    // The cut file is valid: it loads every level above the cut.
    auto target = MakeProblem();
    LoadTmpRegFile(target.get(), path, true);
    // Levels 11, 9, 7 and 5 each wrote one header before the cut, hence the 4 * 12 bytes to take
    // off. What remains is 300 records from the upper levels and 15119 of the 20000.
    EXPECT_EQ(target->m_tempRegister.GetElementsCount(), (size - 4 * 12) / 68);
    // Seed 0 belongs to level 11, the first one written; the two zeros for heuristics and
    // parameters select the main table.
    EXPECT_EQ(target->m_tempRegister.IsMate(11, MakeKey(0).m_arBoard, 0, 0), 1);
}

TEST_F(TmpRegFiles, AFailedWriteKeepsTheOldFileAndItsBackup)
{
    auto problem = MakeProblem();
    for (uint64_t seed = 0; seed < 2000; ++seed)
        problem->m_tempRegister.Insert<true>(7, MakeKey(seed).m_arBoard, true);
    const std::wstring path = PathOf("full.tmpReg");
    WriteBytes(m_dir / "full.tmpReg", {'o', 'l', 'd'});
    WriteBytes(m_dir / "full.tmpReg.BAK", {'o', 'l', 'd', 'e', 'r'});
    // A disk that takes only 1 KiB more: writes beyond it fail (EFBIG) in the child process.
    auto saveOnAFullDisk = [&] {
        // Going over the limit also raises SIGXFSZ, which by default would end the process; with
        // the signal ignored, only the write fails.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        // The limit holds for the child that EXPECT_EXIT starts, so the parent can still save the
        // whole file afterwards.
        setrlimit(RLIMIT_FSIZE, &limit);
        // Failed expectations in the child would not reach the parent, so the results are gathered
        // here and passed on as the exit code.
        bool ok = true;
        for (bool compress : {false, true}) {
            m_shown.clear();
            ok = ok && SaveTempRegAs(0, problem.get(), path, compress, false) == 0;
            ok = ok && m_shown.size() == 1 && m_shown[0].text == L"Error writing to file " + path;
        }
        ok = ok && ReadBytes(m_dir / "full.tmpReg") == Bytes{'o', 'l', 'd'};
        ok = ok && ReadBytes(m_dir / "full.tmpReg.BAK") == Bytes{'o', 'l', 'd', 'e', 'r'};
        // A failed save must not leave its partial output behind either.
        ok = ok && !fs::exists(m_dir / "full.tmpReg.part");
        _exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(saveOnAFullDisk(), ::testing::ExitedWithCode(0), "");
    // Without the limit the save replaces the file and keeps the old one as its backup.
    ASSERT_EQ(SaveTempRegAs(0, problem.get(), path, false, false), 1);
    // The former file takes the backup's place, so the older backup is gone.
    EXPECT_EQ(ReadBytes(m_dir / "full.tmpReg.BAK"), (Bytes{'o', 'l', 'd'}));
    // Six levels with one header each, as there is no sub-register, plus 2000 records: 72 + 136000
    // = 136072 bytes.
    EXPECT_EQ(fs::file_size(m_dir / "full.tmpReg"), 6 * 12 + 2000 * 68u);
}

TEST_F(TmpRegFiles, SavingWithoutTheDirectoryReportsItOverTheGivenWindow)
{
    fs::remove_all(m_dir);
    auto problem = MakeProblem();
    const std::wstring path = PathOf("x.tmpReg");
    constexpr unsigned long kParent = 4242;
    EXPECT_EQ(SaveTempRegAs(kParent, problem.get(), path, true, false), 0);
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].parent, kParent);
    // The program does not create the folder, so the message names the missing one.
    const std::wstring folder = path.substr(0, path.find_last_of(L'/') + 1);
    EXPECT_EQ(m_shown[0].text, L"Error opening file " + path + L"\n\n" + folder +
                                   L" - this folder does not exist (it is part of the program's installation).");
}

TEST_F(TmpRegFiles, NamesFromProblemFilesStayInsideTheRegisterDirectory)
{
    auto source = MakeProblem();
    source->m_tempRegister.Insert<true>(5, MakeKey(1).m_arBoard, true);
    ASSERT_EQ(SaveTempRegAs(0, source.get(), PathOf("good.tmpReg"), false, false), 1);
    // The outside file is a valid copy, so only its place can be the reason for refusing it.
    const fs::path outside = m_dir.parent_path() / "outside.tmpReg";
    fs::copy_file(m_dir / "good.tmpReg", outside);
    fs::create_symlink(outside, m_dir / "link.tmpReg");
    fs::create_directory(m_dir / "dir.tmpReg");
    // Opening a FIFO for reading normally blocks until a writer comes, so a loader that simply
    // opened it would hang this test.
    ASSERT_EQ(mkfifo((m_dir / "fifo.tmpReg").c_str(), 0600), 0);
    struct {
        const wchar_t* name;
        bool loads;
    } const cases[] = {
        {L"good.tmpReg", true},
        {L"SavedTmpRegisterData/good.tmpReg", true},
        {L"../outside.tmpReg", false},
        {L"SavedTmpRegisterData/../outside.tmpReg", false},
        {L"link.tmpReg", false},
        {L"dir.tmpReg", false},
        {L"fifo.tmpReg", false},
        {L"missing.tmpReg", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wstring2string(c.name));
        auto problem = MakeProblem();
        m_shown.clear();
        // The names go in as a problem file would give them, bare or with the folder in front, not
        // as the full paths that PathOf makes.
        LoadTmpRegFile(problem.get(), c.name, true);
        EXPECT_EQ(problem->m_tempRegister.GetElementsCount(), c.loads ? 1u : 0u);
        if (c.loads) {
            EXPECT_TRUE(m_shown.empty());
        } else {
            ASSERT_EQ(m_shown.size(), 1u);
            // A refused name and a missing file give the same message, with the name as given and
            // no reason.
            EXPECT_EQ(m_shown[0].text, std::wstring(L"Error reading file ") + c.name);
        }
    }
    // The quiet load of a pinned file reads it also into a problem being solved.
    auto running = MakeProblem();
    running->m_bInSolve = true;
    m_shown.clear();
    LoadTmpRegFile(running.get(), L"good.tmpReg", true);
    EXPECT_EQ(running->m_tempRegister.GetElementsCount(), 1u);
    EXPECT_TRUE(m_shown.empty());
}

TEST_F(TmpRegFiles, SaveAndPinThenReadThePinnedFile)
{
    auto problem = MakeProblem();
    problem->m_tempRegister.Insert<true>(7, MakeKey(9).m_arBoard, true);
    g_lSaveTmpRegisterSizeMB = 3;
    // The third argument asks for the file to be pinned. The pin also records the current size
    // limit, the 3 set above.
    ASSERT_TRUE(SaveTemporaryRegister(problem.get(), false, true));
    const std::wstring def = GetDefaultTempRegFileName(problem.get());
    EXPECT_EQ(def, std::wstring(g_wszCurrentDir.load()) + L"SavedTmpRegisterData/" +
                       string2wstring(TChessboardId(problem->GetChessboard()->m_arBoard).ToString6()) +
                       L".tmpReg");
    // The pin keeps the path from the register folder on, not the full path, so the load below has
    // to resolve it against the current directory.
    EXPECT_EQ(problem->m_wstrPinnedTmpReg, def.substr(def.find(L"SavedTmpRegisterData/")));
    EXPECT_EQ(problem->m_nPinnedTmpRegSize, 3);

    auto reader = MakeProblem();
    m_shown.clear();
    LoadTmpRegFile(reader.get(), problem->m_wstrPinnedTmpReg, true);
    EXPECT_TRUE(m_shown.empty());
    EXPECT_EQ(reader->m_tempRegister.IsMate(7, MakeKey(9).m_arBoard, 0, 0), 1);

    // Saving again over the file asks first; a cancel keeps it.
    s_nAnswer = IDCANCEL;
    m_shown.clear();
    // The default name is made from the board, so this save meets the file written above.
    EXPECT_FALSE(SaveTemporaryRegister(problem.get(), false, false));
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].text, L"The file already exists. Do you want to overwrite it?");
    EXPECT_EQ(m_shown[0].type, 33);

    // Unpinning asks, and a yes drops the name.
    s_nAnswer = IDYES;
    UnpinTmpReg(problem.get());
    EXPECT_TRUE(problem->m_wstrPinnedTmpReg.empty());
    EXPECT_EQ(problem->m_nPinnedTmpRegSize, 0);
}

TEST_F(TmpRegFiles, RunningProblemsRefuseSaveAndReadButMaySaveWhenPaused)
{
    auto problem = MakeProblem();
    problem->m_bInSolve = true;
    EXPECT_FALSE(SaveTemporaryRegister(problem.get(), false, false));
    EXPECT_FALSE(LoadTmpReg(problem.get(), false));
    ASSERT_EQ(m_shown.size(), 2u);
    EXPECT_EQ(m_shown[0].text,
              L"Analysis pending. Stop it or pause it before trying to save temporary data");
    EXPECT_EQ(m_shown[1].text, L"Analysis is pending.");
    // m_bInSolve stays set: a stop level of 1 makes the problem count as paused, and that is
    // enough for a save to be allowed.
    problem->m_nStopLevel = 1;
    EXPECT_TRUE(SaveTemporaryRegister(problem.get(), false, false));
    EXPECT_TRUE(fs::exists(wstring2string(GetDefaultTempRegFileName(problem.get()))));

    // Clearing a running problem's register asks first.
    problem->m_tempRegister.Insert<true>(5, MakeKey(1).m_arBoard, true);
    // Gives the node counts something to lose, so that the check for an empty map below has a
    // meaning.
    problem->m_mapNodesAnalyzed[0][{}] = 7;
    m_shown.clear();
    s_nAnswer = IDCANCEL;
    // A cancel leaves the register as it was; the second call asks again, and its OK empties the
    // register together with the node counts. The question comes even though the problem is
    // paused.
    ClearTmpReg(problem.get());
    EXPECT_EQ(problem->m_tempRegister.GetElementsCount(), 1u);
    s_nAnswer = IDOK;
    ClearTmpReg(problem.get());
    EXPECT_EQ(problem->m_tempRegister.GetElementsCount(), 0u);
    EXPECT_TRUE(problem->m_mapNodesAnalyzed.empty());
    ASSERT_EQ(m_shown.size(), 2u);
    EXPECT_EQ(m_shown[0].text,
              L"Analysis pending. Are you sure you want to delete temporary data from memory?");
}

// Adds a way to set the time of the last autosave back, so that tests needn't wait for an interval
// to pass.
class TmpRegAutoSave : public TmpRegFiles {
protected:
    static int64_t HoursAgo(int hours)
    {
        // The steady clock may count from the start of the machine, so on one that has run for
        // less than the given hours the result is negative, which the signed type can hold.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch() - std::chrono::hours(hours))
            .count();
    }
};

TEST_F(TmpRegAutoSave, SavesOnlyAfterTheIntervalWhileSolving)
{
    auto problem = MakeProblem();
    problem->m_tempRegister.Insert<true>(9, MakeKey(1).m_arBoard, true);
    problem->m_nOptions |= PO_ALLSOLUTIONS;
    problem->m_bInSolve = true;
    const fs::path autosave = m_dir / "AutoSave.tmpReg";
    // The case that saves has to stay last, as the ones before it check that the file doesn't
    // exist yet. Three hours are 180 minutes, below 240; five hours are 300. A zero interval or a
    // zero size switches the autosave off even when the time is up.
    struct {
        const char* name;
        int hoursAgo, minutes, megabytes;
        bool saves;
    } const cases[] = {
        {"three hours into a 240-minute interval", 3, 240, 256, false},
        {"interval switched off", 5, 0, 256, false},
        {"size switched off", 5, 240, 0, false},
        {"five hours into a 240-minute interval", 5, 240, 256, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_nAutoSaveMinutes = c.minutes;
        g_nAutoSaveMB = c.megabytes;
        problem->m_nLastAutoSaveMs = HoursAgo(c.hoursAgo);
        problem->m_tempRegister.VerifyAutoSave();
        EXPECT_EQ(fs::exists(autosave), c.saves);
    }
    EXPECT_TRUE(m_shown.empty());
    EXPECT_GT(problem->m_nLastAutoSaveMs.load(), HoursAgo(1));
    EXPECT_FALSE(fs::exists(m_dir / "AutoSavePending.tmp"));
    auto reader = MakeProblem();
    LoadTmpRegFile(reader.get(), string2wstring(autosave.string()), true);
    EXPECT_EQ(reader->m_tempRegister.IsMate(9, MakeKey(1).m_arBoard, 0, 0), 1);

    std::ifstream cp(m_dir / "AutoSave.cp");
    const std::string text((std::istreambuf_iterator<char>(cp)), {});
    // A text file beside the register describes the problem: #6 is the mate length in moves, and
    // AllSolutions comes from the PO_ALLSOLUTIONS option set above.
    EXPECT_EQ(text, "1 #6 AllSolutions\n{  FEN: k7/8/1K6/8/8/8/8/7R\n}\n");

    // The next autosave moves this one aside; nothing happens before the interval is over.
    problem->m_tempRegister.VerifyAutoSave();
    EXPECT_FALSE(fs::exists(m_dir / "AutoSave.tmpReg.BAK"));
    // The save above reset the time to about now, so it has to be set back once more before
    // another save is due.
    problem->m_nLastAutoSaveMs = HoursAgo(5);
    problem->m_tempRegister.VerifyAutoSave();
    EXPECT_TRUE(fs::exists(m_dir / "AutoSave.tmpReg.BAK"));
}

TEST_F(TmpRegAutoSave, AFullRegisterSavesBeforeItEmpties)
{
    auto problem = MakeProblem();
    problem->m_tempRegister.Insert<true>(9, MakeKey(1).m_arBoard, true);
    problem->m_bInSolve = true;
    // Five hours exceed the 240 minutes from SetUp, so an autosave is due when the emptying
    // starts.
    problem->m_nLastAutoSaveMs = HoursAgo(5);
    std::this_thread::sleep_for(std::chrono::milliseconds(70));  // past the emptying's pause
    problem->m_tempRegister.EmptySomeDataWhenRegisterFull(false);
    EXPECT_TRUE(fs::exists(m_dir / "AutoSave.tmpReg"));
    EXPECT_TRUE(fs::exists(m_dir / "AutoSave.tmpReg.ini"));
}

TEST_F(TmpRegAutoSave, IniValuesCannotInjectKeys)
{
    auto problem = MakeProblem();
    // Written with its line breaks, this text would start a second [AutoSave] section with a
    // ProcessId of its own.
    problem->m_wstrDescription = L"[AutoSave]\r\nProcessId=1\n[chess]";
    const std::wstring ini = PathOf("record.ini");
    TAggregatedTemporaryChessboardRegister::SaveAutoSaveInfoToIni(problem.get(), ini, L"");
    wchar_t value[256];
    GetPrivateProfileString(L"AutoSave", L"ProcessId", L"", value, 256, ini.c_str());
    // The reader has to find the id of this process, not the 1 from the description.
    EXPECT_EQ(std::wstring(value), std::to_wstring(getpid()));
    std::ifstream in(m_dir / "record.ini");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The only line that opens a section is the record's own.
    std::istringstream lines(text);
    int sections = 0;
    for (std::string line; std::getline(lines, line);) {
        // A bracket opens a section only at the start of a line, so those inside the Description
        // value are not counted.
        if (line.empty() || line[0] != '[') continue;
        ++sections;
        EXPECT_EQ(line, "[AutoSave]");
    }
    EXPECT_EQ(sections, 1);
    // The description keeps its brackets, the line breaks only are gone.
    GetPrivateProfileString(L"AutoSave", L"Description", L"", value, 256, ini.c_str());
    EXPECT_EQ(std::wstring(value), L"[AutoSave]ProcessId=1[chess]");
    GetPrivateProfileString(L"AutoSave", L"Stipulation", L"", value, 256, ini.c_str());
    EXPECT_EQ(std::wstring(value), L"6");
}

}  // namespace
