#pragma once
// User-visible texts in three languages (0 Polish, 1 English, 2 Ukrainian). Each function
// returns the text of the current language g_lCurrentLanguage; any other value gives
// English. The texts live as long as the program. Blanks at the end of an entry belong to it.

#include <cstdint>

// The current UI language; 1 (English) until the options say otherwise.
extern int64_t g_lCurrentLanguage;

// Message-box captions, picked by the callers themselves.
extern const wchar_t* wszQuestionPol;
extern const wchar_t* wszQuestionEng;
extern const wchar_t* wszQuestionUkr;
extern const wchar_t* wszInformationPol;
extern const wchar_t* wszInformationEng;
extern const wchar_t* wszInformationUkr;
extern const wchar_t* wszWarningPol;
extern const wchar_t* wszWarningEng;
extern const wchar_t* wszWarningUkr;
extern const wchar_t* wszErrorPol;
extern const wchar_t* wszErrorEng;
extern const wchar_t* wszErrorUkr;

// The caption of the kind in the current language (Polish for 0, Ukrainian for 2, else English).
const wchar_t* LangQuestionCaption();
const wchar_t* LangInformationCaption();
const wchar_t* LangWarningCaption();
const wchar_t* LangErrorCaption();
// "Operation failed", shown when the clipboard cannot be written.
const wchar_t* LangOperationFailed();

const wchar_t* LangCommentsCanBeAddedToMovesFromVariants();
const wchar_t* LangErrorPastingDataFromClipboard();
const wchar_t* LangPositionSettingMode();
const wchar_t* LangRightClickForVariantsContextMenu();
const wchar_t* LangRightClickToCommentMove();
const wchar_t* LangOptionsDlgThreads();
const wchar_t* LangOptionsDlgRepeteadPositions();
const wchar_t* LangOptionsDlgRepeteadPositionsYes();
const wchar_t* LangOptionsDlgRepeteadPositionsNo();
const wchar_t* LangOptionsDlgMaxPercentOfRAMForTempReg();
const wchar_t* LangOptionsDlgNumOfSchedulerLevels();
const wchar_t* LangOptionsDlgUseMainVariantAsSortInd();
const wchar_t* LangOptionsDlgMaxPercentOfRAMForGlobReg();
const wchar_t* LangOptionsDlgNumOfMoveLevelsFromSyzygy();
const wchar_t* LangOptionsDlgAlwaysClearTempRegOnStart();
const wchar_t* LangOptionsDlgAlwaysDisplayHeurSelDlg();
const wchar_t* LangOptionsDlgAlwaysDisplayMainVariant();
const wchar_t* LangOptionsDlgMinimizeToSysTray();
const wchar_t* LangOptionsDlgWriteFullLog();
const wchar_t* LangOptionsDlgWarnIfNotFirstInstance();
// Another instance works in the same folder: the warning box and the status-bar note.
const wchar_t* LangWrnNotFirstInstance();
const wchar_t* LangInfoNotFirstInstance();
const wchar_t* LangOptionsDlgEnableManualEngineControl();
const wchar_t* LangOptionsDlgUsePredefinedSettings();
const wchar_t* LangOptionsDlgAutoSave();
const wchar_t* LangOptionsDlgUseGlobalRules();
const wchar_t* LangOptionsDlgSolutionDetails();
const wchar_t* LangOptionsDlgSolutionDetailsMoves();
const wchar_t* LangNo();
const wchar_t* LangYes();
const wchar_t* LangYesAndOpenFile();
const wchar_t* LangCancel();
const wchar_t* LangOptionsDlgIncorrectPrecalcDataMemRatio();
const wchar_t* LangOptionsDlgIncorrectTempRegMemRatio();
const wchar_t* LangOptionsDlgInvalidSchedulerLevels();
const wchar_t* LangOptionsDlgIncorrectSyzygyLevels();
const wchar_t* LangOptionsDlgTooManyThreads();
const wchar_t* LangOptionsDlgManualEngineControlMsg();
const wchar_t* LangOptionsDlgImproperAutoSave();
const wchar_t* LangOptionsDlgLoggingAndSchedulerWarning();
const wchar_t* LangOptionDlgCustomSchedulerWarning();
const wchar_t* LangErrImproperFENCode();
const wchar_t* LangErrImpoperNumberOfMoves();
const wchar_t* LangErrImproperNumOfPiecesOnBoard();
const wchar_t* LangErrImproperNumOfFiguresOnBoard();
const wchar_t* LangErrImproperNumOfWhitePiecesOnBoard();
const wchar_t* LangErrImproperNumOfBlackPiecesOnBoard();
const wchar_t* LangErrImproperNumOfWhiteFiguresOnBoard();
const wchar_t* LangErrImproperNumOfBlackFiguresOnBoard();
const wchar_t* LangErrImproperNumOfMajorFiguresOnBoard();
const wchar_t* LangErrImproperNumOfWhiteMajorFigures();
const wchar_t* LangErrImproperNumOfBlackMajorFigures();
const wchar_t* LangErrImproperNumOfPawns();
const wchar_t* LangErrImproperNumOfWhitePawns();
const wchar_t* LangErrImproperNumOfBlackPawns();
const wchar_t* LangErrCannotSearchByHeurAsSolvingIsPending();
const wchar_t* LangWrnSearchByHeurIsTimeConsuming();
const wchar_t* LangErrInvalidRegExp();
const wchar_t* LangErrDuringSearch();

// Temporary-register commands.
const wchar_t* LangTmpRegAnalysisPendingSave();
const wchar_t* LangTmpRegFileExistsOverwrite();
const wchar_t* LangTmpRegAnalysisPendingClear();
const wchar_t* LangTmpRegAnalysisPending();
const wchar_t* LangTmpRegLoadingFile();
const wchar_t* LangTmpRegErrorOpeningForRead();
const wchar_t* LangTmpRegFileRead();
const wchar_t* LangTmpRegFileReadWithErrors();
const wchar_t* LangTmpRegInvalidPositions();
const wchar_t* LangTmpRegClearOnStartIsOn();
const wchar_t* LangTmpRegErrorReading();
const wchar_t* LangTmpRegErrorOpeningForWrite();
// Follows the name of a folder that does not exist.
const wchar_t* LangFolderDoesNotExist();
const wchar_t* LangTmpRegErrorWriting();
const wchar_t* LangTmpRegFileCreated();
const wchar_t* LangTmpRegFittedFrom();
const wchar_t* LangTmpRegFittedTo();

// Generation of register data.
const wchar_t* LangGenErrorCaption();
// Before and after the largest level an unfinished file holds.
const wchar_t* LangGenFileExistsUpTo();
const wchar_t* LangGenFileExistsContinue();
// Before the compressed file's name, and before the main file's name after it.
const wchar_t* LangGenErrorCompressingTo();
const wchar_t* LangGenButMainFileCreated();
const wchar_t* LangGenErrorAllocatingMemory();
const wchar_t* LangGenWrongPromotionType();
const wchar_t* LangGenAskPackedRandomAccess();
const wchar_t* LangGenAskForceDiskAccess();
// Each of these is followed by a file's name.
const wchar_t* LangGenFileAlreadyExists();
const wchar_t* LangGenErrorCreatingFile();
const wchar_t* LangGenErrorCreatingCompressedFile();
const wchar_t* LangGenErrorLoadingSubregister();
const wchar_t* LangGenErrorCompressingData();
