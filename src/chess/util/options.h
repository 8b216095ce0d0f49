#pragma once
// The options of options.ini (section "chess"): process-wide globals read once at start-up by
// GetOptionsFromIni and written back by the options dialog through WriteOptionsToIni.
// g_lCurrentLanguage ("LanguageId") lives with the UI texts (ui_texts.h).

#include <atomic>
#include <cstdint>
#include <string>

extern bool g_bOptionAddRepPosToRegister;                 // QuickMode
extern bool g_bOptionWarningOnLichessDataRepetition;      // WarningOnLichessDataRepetition
extern int16_t g_nOptionSchedulerLevels;                  // SchedulerLevels + 1
extern bool g_bCheckTempRegCoherency;                     // CheckTempRegCoherency
extern bool g_bOptionCustomScheduler;                     // CustomScheduler
extern bool g_bUseSchedulerThreadPool;                    // SchedulerThreadPool
extern int16_t g_nOptionObserverLevels;                   // ObserverLevels
// LichessLevels. Atomic: the tablebase look-up threads read it while the options dialog or a
// test changes it. The levels a problem's search works with: LichessLevelsInUse (problem.h).
extern std::atomic<int16_t> g_nOptionLichessLevels;
extern uint8_t g_bWarnAboutSecondInstanceOfProgram;       // WarnAboutSecondInstanceOfProgram
extern bool g_bOptionPromptHeuristicsSelection;           // PromptHeuristics
extern uint8_t g_nMaxMemRatioPerProblem;                  // MaxMemRatioForTempReg (percent of RAM)
extern bool g_bClearRegisterOnStartSolving;               // ClearRegisterOnStartSolving
extern uint8_t g_nMaxMemRatioForPrecalculatedData;        // MaxMemRatioForPrecalculatedData
extern bool g_bLetAnalyzeTheSameMoveInTwoThreads;         // LetAnalyzeTheSameMoveInTwoThreads
extern bool g_bCommentCompatibilityMode;                  // CommentCompatibilityMode
extern bool g_bOptionShowMainVariant;                     // ShowMainVariant
extern uint8_t g_bOptionUseMainVariantAsSortIndications;  // UseMainVariantAsSortIndications
extern bool g_bOptionLogMoves;                            // LogMoves
extern bool g_bOptionRegisterInfoLog;                     // RegisterInfoLog
extern bool g_bOptionTryRelaxSpecialHeuristicsLog;        // TryRelaxSpecialHeuristicsLog
extern uint8_t g_nOptionMinimizeToTray;                   // MinimizeToTray
extern uint8_t g_bAskForGlobalRegisterRecompression;      // AskForGlobalRegisterRecompression
extern uint8_t g_bOptionUseDataPackedForRandomAccess;     // UseDataPackedForRandomAccess
extern bool g_bUseGlobalRules;                            // UseGlobalRules
extern bool g_bGlobalRegisterForceDiskAccess;             // GlobalRegisterForceDiskAccess
extern std::wstring g_sPrecalcPath;                       // PrecalcPath
// The help pages' base web address, to which their names are appended; empty (the default)
// names the folder "help/" of the current directory, which ships with the program.
extern std::string g_sHelpSiteAddress;                    // HelpSiteAddress
// The hosts of the online tablebase and of the start-up message ("name" or "name:port"); the
// defaults are those of chess/online/online_settings.h.
extern std::string g_sTablebaseHost;                      // TablebaseHost
extern std::string g_sMessageServerHost;                  // MessageServerHost
// The web hosts of the problem databases and chess sites that description links and position
// look-ups point to ("name" or "name:port"); the scheme, paths and queries are fixed. A value
// that is no host name keeps the default.
struct TDescriptionLinkHosts {
    std::string m_sYacpdb = "www.yacpdb.org";        // YacpdbHost: Y123, YACPDB=123
    std::string m_sPdb = "pdb.dieschwalbe.de";       // PdbHost: P1234567, position search
    std::string m_sFurtherDb = "www.quillmark.de";   // FurtherDbHost: A12
    std::string m_sMeson = "www.bstephen.me.uk";     // MesonHost: M12, position search
    std::string m_sGameknot = "gameknot.com";        // GameknotHost: G12
    std::string m_sChessStar = "www.chessstar.com";  // ChessStarHost: S12
};
extern TDescriptionLinkHosts g_descriptionLinkHosts;
// Letters, digits, '.' and '-', and an optional ":port" of one to five digits.
bool IsHostName(const std::string& text);
extern bool g_bAskIfSaveAfterDecompressAllToMem;          // AskIfSaveAfterDecompressAllToMem
extern uint8_t g_nOptionMultithreadingLevels;             // MultithreadingLevels (0 or 1)
extern bool g_bLogToFileTmpRegLoad;                       // LogToFileTmpRegLoad
extern bool g_bCustomizedVersion;                         // CustomizedVersion
extern bool g_bEnableManualEngineControl;                 // EnableManualEngineControl
extern bool g_bScalingWarningDismissed;                   // ScalingWarningDismissed
extern uint8_t g_bUsePredefinedIndications;               // UsePredefinedIndications
extern int32_t g_nAutoSaveMinutesDefault;
extern int32_t g_nAutoSaveMBDefault;
extern int32_t g_nAutoSaveMinutes;              // AutoSaveMinutes
extern int32_t g_nAutoSaveMB;                   // AutoSaveMB
extern bool g_bExtendedTempRegDetails;          // ExtendedTempRegDetails
extern bool g_bAddTestCrashHandlerMenuItem;     // AddTestCrashHandlerMenuItem
extern bool g_bUseSystemCrashHandler;           // UseSystemCrashHandler
extern uint8_t g_bCustomLogging;                // CustomLogging
extern int32_t g_nMaxStipulationForBulkInsert;  // MaxStipulationForBulkInsert
extern uint8_t g_bPrepareSolutionDescription;   // PrepareSolutionDescription
extern uint16_t g_nSolutionDetailsMoves;        // SolutionDetailsMoves

// Quotas derived from the RAM figure while the options are read.
extern uint32_t g_ulMaxMemPerProblemMBs;        // one problem's temporary data, MiB
extern uint32_t g_nMaxSchedulerThreads;         // one scheduled thread per 5 MiB
extern uint64_t g_nMaxMemForPrecalculatedData;  // bytes

// Reads every option from options.ini in the current directory (GetIniFileName must have
// taken it). Warnings about the values are queued as start-up messages, shown once the
// window can show them.
void GetOptionsFromIni();
// Writes the options the options dialog edits; true only when every write succeeded.
bool WriteOptionsToIni();
// Prints a subset of the options to the standard output.
void PrintOptionsFromIni();
