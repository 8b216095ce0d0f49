#include "chess/util/options.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

#include "chess/online/online_settings.h"
#include "chess/util/files.h"
#include "chess/util/gui_service.h"
#include "chess/util/ini_file.h"
#include "chess/util/memory_info.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

bool g_bOptionAddRepPosToRegister = true;
bool g_bOptionWarningOnLichessDataRepetition = false;
int16_t g_nOptionSchedulerLevels = 6;
bool g_bCheckTempRegCoherency = false;
bool g_bOptionCustomScheduler = true;
bool g_bUseSchedulerThreadPool = true;
int16_t g_nOptionObserverLevels = 0;
std::atomic<int16_t> g_nOptionLichessLevels{1};
uint8_t g_bWarnAboutSecondInstanceOfProgram = 2;
bool g_bOptionPromptHeuristicsSelection = false;
uint8_t g_nMaxMemRatioPerProblem = 20;
bool g_bClearRegisterOnStartSolving = false;
uint8_t g_nMaxMemRatioForPrecalculatedData = 20;
bool g_bLetAnalyzeTheSameMoveInTwoThreads = true;
bool g_bCommentCompatibilityMode = false;
bool g_bOptionShowMainVariant = true;
uint8_t g_bOptionUseMainVariantAsSortIndications = 0;
bool g_bOptionLogMoves = false;
bool g_bOptionRegisterInfoLog = false;
bool g_bOptionTryRelaxSpecialHeuristicsLog = false;
uint8_t g_nOptionMinimizeToTray = 2;
uint8_t g_bAskForGlobalRegisterRecompression = 0;
uint8_t g_bOptionUseDataPackedForRandomAccess = 2;
bool g_bUseGlobalRules = true;
bool g_bGlobalRegisterForceDiskAccess = true;
std::wstring g_sPrecalcPath;
std::string g_sHelpSiteAddress;
std::string g_sTablebaseHost = TABLEBASE_HOST;
std::string g_sMessageServerHost = MESSAGE_SERVER_HOST;
TDescriptionLinkHosts g_descriptionLinkHosts;
bool g_bAskIfSaveAfterDecompressAllToMem = false;
uint8_t g_nOptionMultithreadingLevels = 1;
bool g_bLogToFileTmpRegLoad = false;
bool g_bCustomizedVersion = false;
bool g_bEnableManualEngineControl = false;
bool g_bScalingWarningDismissed = false;
uint8_t g_bUsePredefinedIndications = 0;
int32_t g_nAutoSaveMinutesDefault = 240;
int32_t g_nAutoSaveMBDefault = 256;
int32_t g_nAutoSaveMinutes = 240;
int32_t g_nAutoSaveMB = 256;
bool g_bExtendedTempRegDetails = false;
bool g_bAddTestCrashHandlerMenuItem = false;
bool g_bUseSystemCrashHandler = false;
uint8_t g_bCustomLogging = 0;
int32_t g_nMaxStipulationForBulkInsert = 6;
uint8_t g_bPrepareSolutionDescription = 2;
uint16_t g_nSolutionDetailsMoves = 10;

// 384 until the options are read: a problem made before then (tools, tests) gets a bounded
// temporary register with room for doubtful entries rather than none.
uint32_t g_ulMaxMemPerProblemMBs = 384;
uint32_t g_nMaxSchedulerThreads = 4294967295u;  // no limit until the options are read
uint64_t g_nMaxMemForPrecalculatedData = 0;

namespace {

const wchar_t* const SECTION = L"chess";

const wchar_t* CurrentDir()
{
    const wchar_t* dir = g_wszCurrentDir.load();
    if (dir == nullptr) throw std::logic_error("options: current directory not yet taken");
    return dir;
}

// The keys of the options file, each asked of the file on its own.
class TOptionsReader {
public:
    TOptionsReader() : m_path(PathConcat(CurrentDir(), L"/options.ini")) {}
    int32_t Int(const wchar_t* key, int32_t defaultValue) const
    {
        return GetPrivateProfileInt(SECTION, key, defaultValue, m_path.c_str());
    }
    bool Bool(const wchar_t* key, int32_t defaultValue) const
    {
        return Int(key, defaultValue) != 0;
    }
    std::wstring String(const wchar_t* key) const
    {
        wchar_t buffer[256];
        GetPrivateProfileString(SECTION, key, L"", buffer, 255, m_path.c_str());
        return buffer;
    }

private:
    std::wstring m_path;
};

// Polish for language 0, English for every other. The options are read on the start-up worker
// while the window may still be without its board canvas, and a message box asked from another
// thread needs the canvas (the layer raises "Canvas not available" without it, and nothing on
// the worker catches that: the program would end): the warnings wait in the start-up queue,
// which the worker shows once the window is up.
void QueueWarning(const wchar_t* polish, const wchar_t* english, const wchar_t* caption)
{
    QueueStartupMessage(g_lCurrentLanguage == 0 ? polish : english, caption, MB_ICONINFORMATION);
}

uint8_t ZeroOneOrTwo(int32_t value)
{
    return value == 0 ? 0 : value >= 2 ? 2 : 1;
}

}  // namespace

bool IsHostName(const std::string& text)
{
    const std::size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '.' || c == '-';
        }))
        return false;
    if (colon == std::string::npos) return true;
    const std::string port = text.substr(colon + 1);
    return !port.empty() && port.size() <= 5 &&
           std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

void GetOptionsFromIni()
{
    const TOptionsReader ini;
    // Options up to the global rules, with the memory quotas.
    g_lCurrentLanguage = ini.Int(L"LanguageId", 1);
    g_bOptionAddRepPosToRegister = ini.Bool(L"QuickMode", 1);
    g_bOptionWarningOnLichessDataRepetition = ini.Bool(L"WarningOnLichessDataRepetition", 0);
    // The file holds the levels minus one. The number read is kept between -1 (no levels) and
    // what the 16-bit global holds: by its low bits alone a larger number would wrap round to
    // another count (65535 would read as no levels, 40000 as a count below none), and a count
    // below none, which every search takes for none, would reach the options dialog as a number
    // it shows in the levels' field and refuses to save until the user changes it.
    g_nOptionSchedulerLevels =
        (int16_t)(std::clamp<int32_t>(ini.Int(L"SchedulerLevels", 5), -1, INT16_MAX - 1) + 1);
    g_bCheckTempRegCoherency = ini.Bool(L"CheckTempRegCoherency", 0);
    g_bOptionCustomScheduler = ini.Bool(L"CustomScheduler", 1);
    g_bUseSchedulerThreadPool = ini.Bool(L"SchedulerThreadPool", 1);
    g_nOptionObserverLevels = (int16_t)ini.Int(L"ObserverLevels", 0);
    g_nOptionLichessLevels = (int16_t)ini.Int(L"LichessLevels", 1);
    g_bWarnAboutSecondInstanceOfProgram = (uint8_t)ini.Int(L"WarnAboutSecondInstanceOfProgram", 2);
    g_bOptionPromptHeuristicsSelection = ini.Bool(L"PromptHeuristics", 0);
    g_nMaxMemRatioPerProblem = (uint8_t)ini.Int(L"MaxMemRatioForTempReg", 20);
    const uint64_t ram = GetRAMAvailableToApp();
    g_ulMaxMemPerProblemMBs = (uint32_t)((ram >> 20) * g_nMaxMemRatioPerProblem / 100);
    g_nMaxSchedulerThreads = (uint32_t)(ram / 5242880);
    g_bClearRegisterOnStartSolving = ini.Bool(L"ClearRegisterOnStartSolving", 0);
    g_nMaxMemRatioForPrecalculatedData = (uint8_t)ini.Int(L"MaxMemRatioForPrecalculatedData", 20);
    g_nMaxMemForPrecalculatedData = ram * g_nMaxMemRatioForPrecalculatedData / 100;
    g_bLetAnalyzeTheSameMoveInTwoThreads = ini.Bool(L"LetAnalyzeTheSameMoveInTwoThreads", 1);
    g_bCommentCompatibilityMode = ini.Bool(L"CommentCompatibilityMode", 0);
    g_bOptionShowMainVariant = ini.Bool(L"ShowMainVariant", 1);
    const int32_t mainVariant = ini.Int(L"UseMainVariantAsSortIndications", 0);
    g_bOptionUseMainVariantAsSortIndications = mainVariant < 0 ? 1 : ZeroOneOrTwo(mainVariant);
    g_bOptionLogMoves = ini.Bool(L"LogMoves", 0);
    g_bOptionRegisterInfoLog = ini.Bool(L"RegisterInfoLog", 0);
    g_bOptionTryRelaxSpecialHeuristicsLog = ini.Bool(L"TryRelaxSpecialHeuristicsLog", 0);
    g_nOptionMinimizeToTray = (uint8_t)ini.Int(L"MinimizeToTray", 2);
    g_bAskForGlobalRegisterRecompression =
        (uint8_t)ini.Int(L"AskForGlobalRegisterRecompression", 0);
    g_bOptionUseDataPackedForRandomAccess = (uint8_t)ini.Int(L"UseDataPackedForRandomAccess", 2);
    g_bUseGlobalRules = ini.Bool(L"UseGlobalRules", 1);

    // Disk access and the path of the precalculated data.
    g_bGlobalRegisterForceDiskAccess = ini.Bool(L"GlobalRegisterForceDiskAccess", 1);
    g_sPrecalcPath.clear();
    const std::wstring precalcPath = ini.String(L"PrecalcPath");
    if (!precalcPath.empty()) g_sPrecalcPath = precalcPath;
    g_sHelpSiteAddress = wstring2string(ini.String(L"HelpSiteAddress"));
    // The hosts go into the addresses of the online services and into those the desktop's
    // opener gets: anything but a host name, with or without a port (an empty text, a path, a
    // query, a user part, blanks), keeps the default.
    g_sTablebaseHost = TABLEBASE_HOST;
    g_sMessageServerHost = MESSAGE_SERVER_HOST;
    g_descriptionLinkHosts = {};
    TDescriptionLinkHosts& hosts = g_descriptionLinkHosts;
    for (auto [key, host] : {std::pair{L"TablebaseHost", &g_sTablebaseHost}, {L"MessageServerHost", &g_sMessageServerHost},
                             {L"YacpdbHost", &hosts.m_sYacpdb}, {L"PdbHost", &hosts.m_sPdb},
                             {L"FurtherDbHost", &hosts.m_sFurtherDb}, {L"MesonHost", &hosts.m_sMeson},
                             {L"GameknotHost", &hosts.m_sGameknot}, {L"ChessStarHost", &hosts.m_sChessStar}}) {
        const std::string value = wstring2string(ini.String(key));
        if (IsHostName(value)) *host = value;
    }

    // Recompression may not be asked for data that is not packed that way.
    if (g_bAskForGlobalRegisterRecompression > g_bOptionUseDataPackedForRandomAccess) {
        QueueWarning(
            L"Wartość parametru AskForGlobalRegisterRecompression nie powinna być "
            L"większa niż UseDataPackedForRandomAccess.",
            L"Value of parameter AskForGlobalRegisterRecompression should not be "
            L"greater than UseDataPackedForRandomAccess.",
            LangWarningCaption());
        g_bAskForGlobalRegisterRecompression = g_bOptionUseDataPackedForRandomAccess;
    }

    // The full analysis log slows solving down and fills the disk: warn about it.
    g_bAskIfSaveAfterDecompressAllToMem = ini.Bool(L"AskIfSaveAfterDecompressAllToMem", 0);
    if (g_bOptionLogMoves)
        QueueWarning(
            L"Program został otwarty z opcją zapisu pełnego loga analizy - opcja jest "
            L"niezalecana (wydłuża czas analizy i produkowane są b.duże pliki)",
            L"Program has been opened with the option to write log of full analysis - "
            L"this option is not recommended (it makes solving last much longer and "
            L"produces large log files)",
            LangWarningCaption());

    // The remaining options.
    g_nOptionMultithreadingLevels = ini.Int(L"MultithreadingLevels", 1) != 0 ? 1 : 0;
    g_bLogToFileTmpRegLoad = ini.Bool(L"LogToFileTmpRegLoad", 0);
    g_bCustomizedVersion = ini.Bool(L"CustomizedVersion", 0);
    g_bEnableManualEngineControl = ini.Bool(L"EnableManualEngineControl", 0);
    g_bScalingWarningDismissed = ini.Bool(L"ScalingWarningDismissed", 0);
    g_bUsePredefinedIndications = (uint8_t)ini.Int(L"UsePredefinedIndications", 0);
    g_nAutoSaveMinutes = ini.Int(L"AutoSaveMinutes", g_nAutoSaveMinutesDefault);
    g_nAutoSaveMB = ini.Int(L"AutoSaveMB", g_nAutoSaveMBDefault);
    g_bExtendedTempRegDetails = ini.Bool(L"ExtendedTempRegDetails", 0);
    g_bAddTestCrashHandlerMenuItem = ini.Bool(L"AddTestCrashHandlerMenuItem", 0);
    g_bUseSystemCrashHandler = ini.Bool(L"UseSystemCrashHandler", 0);
    g_bCustomLogging = (uint8_t)ini.Int(L"CustomLogging", 0);
    if (g_bCustomLogging != 0) {
        g_bOptionLogMoves = true;
        QueueStartupMessage(L"CustomLogging is ON (ini setting)", LangInformationCaption(),
                            MB_ICONINFORMATION);
    }
    g_nMaxStipulationForBulkInsert =
        ini.Int(L"MaxStipulationForBulkInsert", g_nMaxStipulationForBulkInsert);
    g_bPrepareSolutionDescription =
        (uint8_t)ini.Int(L"PrepareSolutionDescription", g_bPrepareSolutionDescription);
    g_nSolutionDetailsMoves = (uint16_t)ini.Int(L"SolutionDetailsMoves", g_nSolutionDetailsMoves);
}

bool WriteOptionsToIni()
{
    const std::wstring path = std::wstring(CurrentDir()) + L"/options.ini";
    // Every key in one read and one write of the file: the ".BAK" copy the write leaves then
    // holds the settings as they were before this save. Written key by key, each write
    // rewriting the file, the copy would hold 27 of the 28 new values and the previous settings
    // would be lost.
    std::vector<std::pair<std::wstring, std::wstring>> entries;
    auto write = [&](const wchar_t* key, const std::wstring& value) { entries.emplace_back(key, value); };
    auto flag = [](bool value) { return std::wstring(value ? L"1" : L"0"); };
    auto number = [](int32_t value) { return ToWString(value); };
    write(L"QuickMode", flag(g_bOptionAddRepPosToRegister));
    write(L"SchedulerLevels", number(g_nOptionSchedulerLevels - 1));
    write(L"CustomScheduler", flag(g_bOptionCustomScheduler));
    write(L"SchedulerThreadPool", flag(g_bUseSchedulerThreadPool));
    write(L"ObserverLevels", number(g_nOptionObserverLevels));
    write(L"LichessLevels", number(g_nOptionLichessLevels));
    write(L"WarnAboutSecondInstanceOfProgram",
          number(ZeroOneOrTwo(g_bWarnAboutSecondInstanceOfProgram)));
    write(L"PromptHeuristics", flag(g_bOptionPromptHeuristicsSelection));
    write(L"MaxMemRatioForTempReg", number(g_nMaxMemRatioPerProblem));
    write(L"ClearRegisterOnStartSolving", flag(g_bClearRegisterOnStartSolving));
    write(L"GlobalRegisterForceDiskAccess", flag(g_bGlobalRegisterForceDiskAccess));
    write(L"MaxMemRatioForPrecalculatedData", number(g_nMaxMemRatioForPrecalculatedData));
    write(L"CommentCompatibilityMode", flag(g_bCommentCompatibilityMode));
    write(L"ShowMainVariant", flag(g_bOptionShowMainVariant));
    write(L"UseMainVariantAsSortIndications",
          number(ZeroOneOrTwo(g_bOptionUseMainVariantAsSortIndications)));
    write(L"LogMoves", flag(g_bOptionLogMoves));
    write(L"LetAnalyzeTheSameMoveInTwoThreads", flag(g_bLetAnalyzeTheSameMoveInTwoThreads));
    write(L"RegisterInfoLog", flag(g_bOptionRegisterInfoLog));
    write(L"TryRelaxSpecialHeuristicsLog", flag(g_bOptionTryRelaxSpecialHeuristicsLog));
    write(L"MinimizeToTray", number(g_nOptionMinimizeToTray));
    write(L"MultithreadingLevels", number(g_nOptionMultithreadingLevels));
    write(L"EnableManualEngineControl", flag(g_bEnableManualEngineControl));
    write(L"UsePredefinedIndications", number(ZeroOneOrTwo(g_bUsePredefinedIndications)));
    write(L"UseGlobalRules", flag(g_bUseGlobalRules));
    write(L"PrepareSolutionDescription", number(ZeroOneOrTwo(g_bPrepareSolutionDescription)));
    write(L"SolutionDetailsMoves", number(g_nSolutionDetailsMoves));
    write(L"AutoSaveMinutes", number(g_nAutoSaveMinutes));
    write(L"AutoSaveMB", number(g_nAutoSaveMB));
    return WritePrivateProfileStrings(SECTION, entries, path) != 0;
}

void PrintOptionsFromIni()
{
    std::printf("LanguageId=%lld\n", (long long)g_lCurrentLanguage);
    std::printf("QuickMode=%d\n", (int)g_bOptionAddRepPosToRegister);
    std::printf("SchedulerLevels=%d\n", g_nOptionSchedulerLevels - 1);
    std::printf("LichessLevels=%d\n", g_nOptionLichessLevels.load());
    std::printf("MaxMemRatioForTempReg=%d\n", g_nMaxMemRatioPerProblem);
    std::printf("MaxMemRatioForPrecalculatedData=%d\n", g_nMaxMemRatioForPrecalculatedData);
    std::printf("LogMoves=%d\n", (int)g_bOptionLogMoves);
    std::printf("MultithreadingLevels=%d\n", g_nOptionMultithreadingLevels);
    std::printf("PrecalcPath=%s\n", wstring2string(g_sPrecalcPath).c_str());
}
