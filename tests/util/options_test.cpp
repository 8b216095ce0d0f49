/*
 * Checks how the [chess] section of options.ini becomes global option variables, which startup
 * messages that queues, and what a save writes back. The cases go through a fixture that fixes the
 * machine's RAM, since the memory quotas derive from it. Its Read helper replaces the file, loads
 * it and hands back the messages queued by that load. The options are globals shared by the whole
 * process, so a value stays until the next load or assignment.
 */
#include "chess/util/options.h"

#include <gtest/gtest.h>

#include "chess/util/gui_service.h"
#include "chess/util/ini_file.h"
#include "chess/util/memory_info.h"
#include "chess/util/ui_texts.h"
#include "support/file_text.h"
#include "support/machine_ram.h"

namespace {

class Options : public ::testing::Test {
protected:
    // A member, so it is in force before SetUp and until after TearDown; the quotas expected below
    // are shares of this size.
    test_support::TMachineRAM m_ram{17179869184ull};  // 16 GiB
    void SetUp() override
    {
        GetIniFileName();
        // Drops messages left by earlier code, so that a test counts just its own.
        TakeQueuedStartupMessages();
    }
    void TearDown() override
    {
        // Some tests load LanguageId 0 or 2; without this the language would leak into whatever
        // runs next in the process.
        g_lCurrentLanguage = 1;
    }
    // Reads options.ini holding the chess section with the given lines.
    static std::vector<TQueuedMessage> Read(const std::string& lines)
    {
        // The whole file is replaced, so keys of an earlier Read are gone and count as left out.
        WriteText("options.ini", "[chess]\n" + lines);
        GetOptionsFromIni();
        return TakeQueuedStartupMessages();
    }
};

TEST_F(Options, MissingFileGivesDefaultsAndQuotasOfTheRAM)
{
    // Loads directly instead of through Read, which would create the file whose absence is tested.
    GetOptionsFromIni();
    EXPECT_EQ(g_lCurrentLanguage, 1);
    EXPECT_EQ(g_nOptionSchedulerLevels, 6);
    EXPECT_EQ(g_nMaxMemRatioPerProblem, 20);
    EXPECT_EQ(g_nOptionMultithreadingLevels, 1);
    EXPECT_TRUE(g_bUseGlobalRules);
    EXPECT_TRUE(g_bOptionAddRepPosToRegister);
    EXPECT_EQ(g_bPrepareSolutionDescription, 2);
    EXPECT_EQ(g_nSolutionDetailsMoves, 10);
    EXPECT_EQ(g_nAutoSaveMinutes, 240);
    EXPECT_EQ(g_nAutoSaveMB, 256);
    EXPECT_EQ(g_bOptionUseDataPackedForRandomAccess, 2);
    EXPECT_TRUE(g_sPrecalcPath.empty());
    EXPECT_TRUE(g_sHelpSiteAddress.empty());
    EXPECT_EQ(g_sTablebaseHost, "tablebase.lichess.ovh");
    EXPECT_TRUE(g_sMessageServerHost.empty());
    // 20 percent of 16384 MB is 3276.8, cut to 3276; the precalculated-data quota below is in
    // bytes, 20 percent of 17179869184 cut to 3435973836.
    EXPECT_EQ(g_ulMaxMemPerProblemMBs, 3276u);
    EXPECT_EQ(g_nMaxSchedulerThreads, 3276u);
    EXPECT_EQ(g_nMaxMemForPrecalculatedData, 3435973836ull);
    EXPECT_TRUE(TakeQueuedStartupMessages().empty());
}

TEST_F(Options, FileValuesAndTheirStoredForms)
{
    const struct {
        const char* line;
        // Lambdas without captures convert to this plain function pointer, and the casts to int
        // let variables of different types share one table. The key and its variable may be named
        // differently: QuickMode lands in g_bOptionAddRepPosToRegister.
        int (*stored)();
        int expected;
    } cases[] = {
        {"SchedulerLevels=0", [] { return (int)g_nOptionSchedulerLevels; }, 1},
        {"SchedulerLevels=-1", [] { return (int)g_nOptionSchedulerLevels; }, 0},
        {"SchedulerLevels=-7", [] { return (int)g_nOptionSchedulerLevels; }, 0},
        {"SchedulerLevels=2147483647", [] { return (int)g_nOptionSchedulerLevels; }, 32767},
        {"SchedulerLevels=-2147483648", [] { return (int)g_nOptionSchedulerLevels; }, 0},
        {"MultithreadingLevels=5", [] { return (int)g_nOptionMultithreadingLevels; }, 1},
        {"MultithreadingLevels=0", [] { return (int)g_nOptionMultithreadingLevels; }, 0},
        {"UseMainVariantAsSortIndications=7",
         [] { return (int)g_bOptionUseMainVariantAsSortIndications; }, 2},
        {"UseMainVariantAsSortIndications=-3",
         [] { return (int)g_bOptionUseMainVariantAsSortIndications; }, 1},
        {"CustomLogging=256", [] { return (int)g_bCustomLogging; }, 0},
        {"MaxMemRatioForTempReg=abc", [] { return (int)g_nMaxMemRatioPerProblem; }, 0},
        {"QuickMode=0", [] { return (int)g_bOptionAddRepPosToRegister; }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // SchedulerLevels is held one higher than written: 0 gives 1 and -1 gives 0, lower values
        // stay at 0, and the largest int ends at 32767 instead of wrapping round. The empty result
        // shows that none of these corrections queues a message.
        EXPECT_TRUE(Read(std::string(c.line) + "\n").empty());
        EXPECT_EQ(c.stored(), c.expected);
    }
    Read("PrecalcPath=/data/precalc rest\nMaxMemRatioForTempReg=50\nHelpSiteAddress=https://example.org/help/\n"
         "TablebaseHost=127.0.0.1:8443\nMessageServerHost=messages.example.org\n");
    // The path ends at the first blank, so " rest" is dropped.
    EXPECT_EQ(g_sPrecalcPath, L"/data/precalc");
    EXPECT_EQ(g_sHelpSiteAddress, "https://example.org/help/");
    EXPECT_EQ(g_sTablebaseHost, "127.0.0.1:8443");
    EXPECT_EQ(g_sMessageServerHost, "messages.example.org");
    // Half of 16384 MB: the quota is worked out again on each load from the ratio just read.
    EXPECT_EQ(g_ulMaxMemPerProblemMBs, 8192u);
    // The hosts of the online services and of the sites: a host name with or without a port is
    // taken, anything else keeps the default; a key left out is the default again.
    Read("PdbHost=pdb.example.org:8080\nMesonHost=meson.example/x?y\nYacpdbHost=a,b\n"
         "GameknotHost=g.example:123456\nFurtherDbHost=user@db.example\nChessStarHost=cs-2.example\n"
         "TablebaseHost=evil.example/standard?fen=\nMessageServerHost=user@messages.example\n");
    // Both hosts held accepted values from the previous Read; a refused value brings back the
    // default, not the earlier setting.
    EXPECT_EQ(g_sTablebaseHost, "tablebase.lichess.ovh");
    EXPECT_TRUE(g_sMessageServerHost.empty());
    // A reference to the global, so the checks after the next Read see the newly loaded hosts.
    const TDescriptionLinkHosts& hosts = g_descriptionLinkHosts;
    EXPECT_EQ(hosts.m_sPdb, "pdb.example.org:8080");
    EXPECT_EQ(hosts.m_sMeson, "www.bstephen.me.uk");
    EXPECT_EQ(hosts.m_sYacpdb, "www.yacpdb.org");
    EXPECT_EQ(hosts.m_sGameknot, "gameknot.com");
    EXPECT_EQ(hosts.m_sFurtherDb, "www.quillmark.de");
    EXPECT_EQ(hosts.m_sChessStar, "cs-2.example");
    Read("MesonHost=meson.example.org\n");
    EXPECT_EQ(hosts.m_sPdb, "pdb.dieschwalbe.de");
    EXPECT_EQ(hosts.m_sMeson, "meson.example.org");
    EXPECT_EQ(hosts.m_sChessStar, "www.chessstar.com");
}

TEST_F(Options, WarningsAreQueuedInTheLanguageJustRead)
{
    std::vector<TQueuedMessage> messages =
        Read("AskForGlobalRegisterRecompression=2\nUseDataPackedForRandomAccess=1\n");
    // Must be an ASSERT, as the lines below index messages[0]. The out-of-range 2 is reported and
    // stored as 1, while UseDataPackedForRandomAccess=1 adds no message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].m_sText.starts_with(L"Value of parameter AskForGlobal"));
    EXPECT_EQ(messages[0].m_sCaption, L"Warning");
    EXPECT_EQ(messages[0].m_nType, 64);
    EXPECT_EQ(g_bAskForGlobalRegisterRecompression, 1);
    EXPECT_EQ(g_bOptionUseDataPackedForRandomAccess, 1);

    // CustomLogging switches move logging on although the file says LogMoves=0, and the one
    // message is about CustomLogging, not about LogMoves.
    messages = Read("CustomLogging=1\nLogMoves=0\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].m_sText, L"CustomLogging is ON (ini setting)");
    EXPECT_EQ(messages[0].m_sCaption, L"Information");
    EXPECT_TRUE(g_bOptionLogMoves);

    // The language has to be set before the message is built, since both come from the same load.
    // Language 2 has its own caption here but the English text; language 0 below has both in
    // Polish.
    messages = Read("LanguageId=2\nLogMoves=1\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].m_sText.starts_with(L"Program has been opened"));
    EXPECT_EQ(messages[0].m_sCaption, L"Увага");

    messages = Read("LanguageId=0\nLogMoves=1\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].m_sText.starts_with(L"Program został otwarty"));
    EXPECT_EQ(messages[0].m_sCaption, L"Ostrzeżenie");
}

TEST_F(Options, WriterStoresTheDialogOptionsInTheirWrittenForms)
{
    Read(
        "LanguageId=0\nSchedulerLevels=3\nUseMainVariantAsSortIndications=7\n"
        "WarnAboutSecondInstanceOfProgram=9\nCheckTempRegCoherency=1\n");
    // A load never leaves more than 1 here (5 became 1 above), so the 2 can only be set directly.
    g_nOptionMultithreadingLevels = 2;  // raised by the start-up thread rule
    ASSERT_TRUE(WriteOptionsToIni());
    // One write of the file: its backup is the file as it was before the save.
    EXPECT_EQ(ReadText("options.ini.BAK"),
              "[chess]\nLanguageId=0\nSchedulerLevels=3\nUseMainVariantAsSortIndications=7\n"
              "WarnAboutSecondInstanceOfProgram=9\nCheckTempRegCoherency=1\n");
    // The writer undoes the stored form: SchedulerLevels=3 was held as 4 and is written as 3
    // again. Corrected values replace the originals, so 7 and 9 come back as 2. Keys are expected
    // in alphabetical order, each after a tab, including those the file did not have.
    EXPECT_EQ(ReadText("options.ini"),
              "[chess]\n"
              "\tAutoSaveMB=256\n\tAutoSaveMinutes=240\n\tCheckTempRegCoherency=1\n"
              "\tClearRegisterOnStartSolving=0\n\tCommentCompatibilityMode=0\n"
              "\tCustomScheduler=1\n\tEnableManualEngineControl=0\n"
              "\tGlobalRegisterForceDiskAccess=1\n\tLanguageId=0\n"
              "\tLetAnalyzeTheSameMoveInTwoThreads=1\n\tLichessLevels=1\n\tLogMoves=0\n"
              "\tMaxMemRatioForPrecalculatedData=20\n\tMaxMemRatioForTempReg=20\n"
              "\tMinimizeToTray=2\n\tMultithreadingLevels=2\n\tObserverLevels=0\n"
              "\tPrepareSolutionDescription=2\n\tPromptHeuristics=0\n\tQuickMode=1\n"
              "\tRegisterInfoLog=0\n\tSchedulerLevels=3\n\tSchedulerThreadPool=1\n"
              "\tShowMainVariant=1\n\tSolutionDetailsMoves=10\n"
              "\tTryRelaxSpecialHeuristicsLog=0\n\tUseGlobalRules=1\n"
              "\tUseMainVariantAsSortIndications=2\n\tUsePredefinedIndications=0\n"
              "\tWarnAboutSecondInstanceOfProgram=2\n");
    // Reading the saved file back gives 4 again for the scheduler levels, but the written 2 for
    // multithreading is limited to 1.
    GetOptionsFromIni();
    EXPECT_EQ(g_nOptionSchedulerLevels, 4);
    EXPECT_EQ(g_nOptionMultithreadingLevels, 1);
}

}  // namespace
