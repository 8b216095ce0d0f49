/*
 * Checks the file wrappers on real files: existence, size, renaming, backups, temporary files and
 * the names of the automatic save. The tests mostly use relative names and make their own files
 * first, so they act on the current directory, and one of them empties it. Failure is reported
 * through the wrappers' results, which the tests compare. Wide and narrow forms of a name are
 * mixed, since both must reach the same file.
 */
#include "chess/util/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "chess/util/ini_file.h"
#include "search/support/allocation_faults.h"
#include "support/file_text.h"

namespace {

// DeleteFile refuses a directory just as FileExists denies it. FileSize gives 0 for a missing
// file, which is also the size of an empty one.
TEST(Files, ExistenceTestsTellFilesFromDirectories)
{
    WriteText("f.txt", "x");
    std::filesystem::create_directory("d");
    EXPECT_TRUE(FileExists(L"f.txt"));
    EXPECT_FALSE(FileExists("d"));
    EXPECT_TRUE(dirExists(std::wstring(L"d")));
    EXPECT_FALSE(dirExists(std::string("f.txt")));
    EXPECT_EQ(FileSize(L"f.txt"), 1u);
    EXPECT_EQ(FileSize(L"missing"), 0u);
    EXPECT_FALSE(DeleteFile(L"missing"));
    EXPECT_FALSE(DeleteFile(L"d"));
    EXPECT_TRUE(DeleteFile("f.txt"));
    EXPECT_FALSE(FileExists(L"f.txt"));
}

// Memory that runs out anywhere in a wrapper, in the conversion of its names and the making of
// their paths as in the operation itself, makes the wrapper repeat the work: it gives the
// answer it gives with memory to spare and throws nothing.
TEST(Files, WrappersRepeatWhatRanOutOfMemory)
{
    SKIP_WITHOUT_ALLOCATION_FAULTS();
    namespace fs = std::filesystem;
    // These names are longer than the buffers std::string and std::wstring keep inside themselves,
    // so copying or converting one has to allocate and gives the injected faults a place to
    // strike.
    const std::string narrowDir = "a-directory-with-a-long-name", narrowFile = "a-file-with-a-long-name.txt";
    const std::wstring wideDir = L"a-directory-with-a-long-name", wideFile = L"a-file-with-a-long-name.txt";
    const std::wstring wideMoved = L"the-file-moved-to-a-long-name.txt";
    const std::string narrowMoved = "the-file-moved-to-a-long-name.txt";
    const std::wstring inWideDir = wideDir + L"/x";
    const struct {
        const char* name;
        std::function<long()> call;
        long expected;
    } cases[] = {
        {"FileExists narrow", [&] { return (long)FileExists(narrowFile.c_str()); }, 1},
        {"FileExists wide text", [&] { return (long)FileExists(wideFile.c_str()); }, 1},
        {"FileExists wide string", [&] { return (long)FileExists(wideFile); }, 1},
        {"dirExists narrow", [&] { return (long)dirExists(narrowDir); }, 1},
        {"dirExists wide", [&] { return (long)dirExists(wideDir); }, 1},
        {"FileNameDirExists", [&] { return (long)FileNameDirExists(inWideDir.c_str()); }, 1},
        {"FileSize", [&] { return (long)FileSize(wideFile); }, 5},
        {"DeleteFile narrow", [&] { return (long)DeleteFile(narrowFile.c_str()); }, 1},
        {"DeleteFile wide", [&] { return (long)DeleteFile(wideFile.c_str()); }, 1},
        {"_wrename", [&] { return (long)_wrename(wideFile.c_str(), wideMoved.c_str()); }, 1},
        {"MoveFile narrow", [&] { return (long)MoveFile(narrowFile, narrowMoved); }, 1},
        {"__WRename", [&] { return (long)__WRename(wideFile, wideMoved, 0); }, 1},
        {"CreateDirectory", [&] { return (long)CreateDirectory(L"a-new-directory-with-a-long-name"); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases delete or move their file, so the directory is emptied and rebuilt before
        // the call. The result starts at -1, which no case expects, so a call that stored no
        // answer would show.
        const auto make = [&] {
            for (const fs::directory_entry& entry : fs::directory_iterator("."))
                fs::remove_all(entry.path());
            WriteText(narrowFile, "12345");
            fs::create_directory(narrowDir);
            return std::make_unique<long>(-1);
        };
        const unsigned long thrown = test_support::FailEachAllocation(
            make, [&](long& result) { result = c.call(); },
            [&](const long& result) { EXPECT_EQ(result, c.expected); });
        EXPECT_EQ(thrown, 0u);
    }
}

// A null name names no file: each wrapper gives its failure result and throws nothing.
TEST(Files, WrappersGiveTheirFailureResultForANullName)
{
    WriteText("f.txt", "x");
    // A bare nullptr would fit the char and the wchar_t overload equally, so typed pointers pick
    // one.
    const char* narrow = nullptr;
    const wchar_t* wide = nullptr;
    EXPECT_FALSE(FileExists(narrow));
    EXPECT_FALSE(FileExists(wide));
    EXPECT_FALSE(FileNameDirExists(narrow));
    EXPECT_FALSE(FileNameDirExists(wide));
    EXPECT_FALSE(DeleteFile(narrow));
    EXPECT_FALSE(DeleteFile(wide));
    EXPECT_FALSE(_wrename(wide, L"g.txt"));
    EXPECT_FALSE(_wrename(L"f.txt", wide));
    EXPECT_FALSE(MoveFile(wide, L"g.txt"));
    EXPECT_FALSE(CreateDirectory(wide));
    EXPECT_TRUE(FileExists("f.txt"));
}

// Reading back through the narrow name checks the bytes on disk without the wide conversion: ą
// must become C4 85.
TEST(Files, WideNamesAreUtf8OnDisk)
{
    const std::wstring name = L"zadanie-ąę-їжак.cp";
    ASSERT_TRUE(SaveFile(name.c_str(), "abc", 3));
    EXPECT_EQ(ReadText("zadanie-\xC4\x85\xC4\x99-\xD1\x97\xD0\xB6\xD0\xB0\xD0\xBA.cp"), "abc");
    char* buffer = nullptr;
    uint64_t size = 0;
    ASSERT_TRUE(ReadFile(name.c_str(), buffer, size, 16));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::string(buffer, size), "abc");
    std::free(buffer);
    EXPECT_EQ(ExtFromFileNameToUpper(name), "CP");
}

// The device takes the bytes into the stream's buffer and refuses them when the close
// flushes them: the save must not be reported as made.
TEST(Files, SaveFileFailsWhenTheClosingFlushFails)
{
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(SaveFile(L"/dev/full", "abc", 3));
}

// MakeBackup moves the file away rather than copying it. With false it takes a free name, here
// BAK2 because BAK and BAK1 are taken; with true it replaces BAK. A missing source leaves no
// backup.
TEST(Files, MakeBackupNumbersOrReplacesBackups)
{
    MakeBackup(std::string("none.cp"), false);
    EXPECT_FALSE(FileExists("none.cp.BAK"));

    WriteText("p.cp", "new");
    WriteText("p.cp.BAK", "0");
    WriteText("p.cp.BAK1", "1");
    MakeBackup(std::wstring(L"p.cp"), false);
    EXPECT_FALSE(FileExists("p.cp"));
    EXPECT_EQ(ReadText("p.cp.BAK2"), "new");

    WriteText("p.cp", "newer");
    MakeBackup(std::string("p.cp"), true);
    EXPECT_EQ(ReadText("p.cp.BAK"), "newer");
}

TEST(Files, PathsAndExtensions)
{
    EXPECT_EQ(PathConcat(L"/dir/", L"/options.ini"), L"/dir/options.ini");
    EXPECT_EQ(PathConcat(L"/dir", L"options.ini"), L"/dir/options.ini");
    EXPECT_EQ(PathConcat(L"", L"options.ini"), L"/options.ini");
    EXPECT_EQ(ExtFromFileNameToUpper(L"file"), "");
    // The extension is whatever follows the last dot of the whole name, so a dot in a directory
    // name counts too.
    EXPECT_EQ(ExtFromFileNameToUpper(L"dir.d/file"), "D/FILE");
    // Size 0 asks for the room needed including the closing zero; a call with enough room returns
    // the length without it. For /tmp that is 5, then 4.
    const uint32_t length = GetCurrentDirectory(0, nullptr);
    EXPECT_EQ(length, std::filesystem::current_path().wstring().size() + 1);
    std::wstring dir(length, L'?');
    EXPECT_EQ(GetCurrentDirectory(length, dir.data()), length - 1);
    EXPECT_EQ(dir.c_str(), std::filesystem::current_path().wstring());
}

// With 0 retries a missing source fails; with 5 the waits must together outlast the 30 ms after
// which the file appears.
TEST(Files, RenameRetriesWithGrowingWaits)
{
    EXPECT_FALSE(__WRename(L"absent", L"target", 0));
    // The source appears while the renamer waits between retries.
    std::thread late([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        WriteText("late", "x");
    });
    EXPECT_TRUE(__WRename(L"late", L"target", 5));
    late.join();
    EXPECT_TRUE(FileExists(L"target"));
}

// Each byte becomes a 16-bit value, low byte first and without sign extension: FF turns into FF
// 00, that is 255 and not -1. The result replaces the input file.
TEST(Files, BitDataIsWidenedToShorts)
{
    WriteText("data.details", std::string("\x01\xFF\x00", 3));
    ASSERT_TRUE(ConvertBitDataDetailsToShort(L"data.details", L"data.tmp"));
    EXPECT_EQ(ReadText("data.details"), std::string("\x01\x00\xFF\x00\x00\x00", 6));
    EXPECT_FALSE(FileExists(L"data.tmp"));
}

TEST(Files, CachedDirectoryAnswersAreKept)
{
    EXPECT_FALSE(dirExistsCached(L"later"));
    std::filesystem::create_directory("later");
    EXPECT_FALSE(dirExistsCached(L"later"));
    EXPECT_TRUE(dirExists(std::wstring(L"later")));
}

// The name goes in plain and comes back as the path made: pos becomes ./tmp/pos1.cp, or
// ./tmp/pos1.cpx when the last argument is true. It has to be set again before the next call.
TEST(Files, TempDirTextFileTakesOnlyAPlainName)
{
    for (const wchar_t* bad : {L"../escape", L"a/b", L"..", L""}) {
        std::wstring name = bad;
        EXPECT_FALSE(CreateTextFileInTempDir(name, nullptr, false)) << testing::PrintToString(name);
    }
    // Joined to ./tmp, the name ../escape would have landed here, beside the temporary directory.
    EXPECT_FALSE(std::filesystem::exists("escape1.cp"));
    std::wstring name = L"pos";
    const std::wstring text = L"Ł";
    ASSERT_TRUE(CreateTextFileInTempDir(name, &text, false));
    EXPECT_EQ(name, L"./tmp/pos1.cp");
    EXPECT_EQ(ReadText("tmp/pos1.cp"), "UTF-8\n\n\xC5\x81");
    name = L"pos";
    ASSERT_TRUE(CreateTextFileInTempDir(name, nullptr, true));
    EXPECT_EQ(name, L"./tmp/pos1.cpx");
}

TEST(Files, AutoSaveNamesAndOwnership)
{
    // GetIniFileName fills g_wszCurrentDir, on which the names of the automatic save are built, so
    // it must run first.
    GetIniFileName();
    const std::wstring dir = g_wszCurrentDir.load();
    EXPECT_EQ(GetAutoSaveFileName(), dir + L"SavedTmpRegisterData/AutoSave.tmpReg");
    EXPECT_EQ(GetAutoSavePendingFileName(), dir + L"SavedTmpRegisterData/AutoSavePending.tmp");
    std::filesystem::create_directory("SavedTmpRegisterData");
    WriteText("SavedTmpRegisterData/AutoSave.tmpReg", "data");
    // The process id beside the save tells who wrote it. With true a save of another process is
    // left alone; with false it is renamed too.
    WriteText("SavedTmpRegisterData/AutoSave.tmpReg.ini", "[AutoSave]\nProcessId=1\n");
    EXPECT_EQ(GetAutoSaveProcessId(), 1);
    RenameAutoSaveFileNameToBak(true);  // written by another process: stays
    EXPECT_TRUE(FileExists(GetAutoSaveFileName()));
    RenameAutoSaveFileNameToBak(false);
    EXPECT_FALSE(FileExists(GetAutoSaveFileName()));
    EXPECT_EQ(ReadText("SavedTmpRegisterData/AutoSave.tmpReg.BAK"), "data");
}

}  // namespace
