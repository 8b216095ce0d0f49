/*
 * Builds a modal options form from the program's global option variables and, when the user
 * accepts it, writes the fields back into those globals. The constructor makes only an empty
 * dialog, so Create must run before it is shown; it fills the window with controls holding the
 * current values. OK, Enter and Save all go through VerifyOptions, which checks the fields in a
 * fixed order and puts back what it changed when a check refuses one. Only Save also writes the
 * ini file. The globals carry the result, since the handlers here close the dialog with one and
 * the same return code.
 */
#include "chess/gui/options_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <cstdio>
#include <cstdlib>

#include "chess/util/cpu_count.h"
#include "chess/control/engine_jobs.h"
#include "chess/gui/dialog_fields.h"
#include "chess/problems/problems.h"
#include "chess/registers/temporary/aggregated_register.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/gui_service.h"
#include "chess/util/memory_info.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

namespace {

// Every EndModal call in these handlers passes this code, for accepted and dropped changes alike,
// so the result of ShowModal does not tell a caller whether options were changed.
constexpr int kCancel = 5101;

const wchar_t* const wszOptionNumOfThreadsTooltip =
    L"Number of threads of the analysis (applies only to the main analyzed position; positions after making some moves "
    L"on program chessboard are analyzed in one thread using the temporary data obtained during the analysis of the "
    L"main position; this temporary data is removed from memory when navigating away from the problem, so after "
    L"navigating back, the main position should be analyzed again in order to expect other moves to be evaluated in "
    L"the efficient manner).\n\nNumber of threads is automatically selected based on the hardware (number of "
    L"processors/cores).\nEngine sometimes tries to override the default selection by forcing a larger number of "
    L"threads when it gives chances to improve speed.";
// The 4^2 in this text is the notation of the form, which puts a "^" between the two fields. Its
// 16 counts the threads of the deepest level (4 * 4), while the check in VerifyOptions adds up all
// levels, giving 4 + 16 = 20.
const wchar_t* const wszOptionLevelsOfMTL =
    L"Number of levels of multithreading - which means how many of the first moves of white will be analyzed in "
    L"multiple threads.\nFor example 1 means that only for the first move of white there will be multiple threads. On "
    L"the other hand 2 means that also when analyzing the second move of white, multiple threads will be spawned. The "
    L"most typical setting 4^2 (4 threads and 2 levels of multithreading) means that effectively there will be up to "
    L"16 threads running at the same time (although quantity of threads can be increased due to scheduler that "
    L"'juggles' threads)\n\nMultithreading levels should be adjusted to the physical machine capabilities (number of "
    L"physical cores/processors).\nThe default value depends on number of processor/processor cores (1 multithreading "
    L"level on machines with no more than 4 processors/cores and 2 multithreading levels otherwise)\n\nNote also that "
    L"there are special cases/positions in which the engine can silently force the number of levels of "
    L"multithreading. Thus, the setting can be treated as a recommendation/indication only.";
const wchar_t* const wszOptionQuickSafeMode =
    L"* Safe mode means that position repetition will not trigger adding this position to temporary register of "
    L"positions in which checkmate is doubtful.\n* Quick mode is in fact an additional, implicit heuristics (never "
    L"relaxed, but off in pass without heuristics) that can speed up solving significantly but in some types of "
    L"positions it can cause overlooking the solution (particularly when there is a few movable pieces on both sides, "
    L"e.g. 'duels' of bishop vs. knight). That's why, even if quick mode is on by config, in some types of positions "
    L"the engine forces safe mode. Quick mode actually means that every position after a position repetition will be "
    L"added to a temporary register of positions in which check mate is considered doubtful.\n\nThe most important "
    L"consequence of quick mode is that potentially (with a very low probability) it can overlook some solution even "
    L"in run with heuristics (the final run - without heuristics - is not affected).";
const wchar_t* const wszOptionMaxMemPercForRegTemp =
    L"This field contains percentage ratio that specifies how much RAM can be occupied by temporary data (solved "
    L"subproblems) of currently solved problem.\nWhen this ratio is exceeded, the solutions of the simplest positions "
    L"(usually #2 subproblems) are removed from memory.\n\nNote that in case more than one instance of the program is "
    L"run simultaneously (or more than one problem being solved at the same time; both not recommended), this value "
    L"should be adjusted accordingly to avoid system instability / low responsiveness due to excessive memory usage.";
// The maximum of 9 named here is also the upper bound tested in VerifyOptions and the number
// appended to its error message, so the three have to change together.
const wchar_t* const wszOptionSchedulerLevels =
    L"The scheduler switches between threads so that white moves outside the multithreading levels that were not "
    L"sorted as the best ones (typically the 3rd to the 8th move) get a quantum of time too; it helps with very long "
    L"problems.\nDefault: 6 scheduler levels (at most 9).\n\nWith multithreading levels 4^2 the first two white moves "
    L"are analyzed in 4 threads each (typically 16 main threads), while moves 3 to 8 run in single threads with "
    L"occasional switches to the almost-best moves: many more than 16 threads may exist, but no more than 16 are "
    L"active at once.\n\nThe scheduler is not used in passes with the FindForcedMate heuristic; it starts once that "
    L"heuristic is relaxed. It breaks the linear order of the analysis, so it does not suit passes with the log on, "
    L"nor watching the progress lines.\n\nSome types of positions are solved faster without the scheduler (e.g. "
    L"positions 369, 454, 1477 - which also needs the option to use the main variant as sort indications - 7948, 7965 "
    L"and 8595 of sample_problems.cp).";
const wchar_t* const wszOptionCustomScheduler =
    L"Custom scheduler is a possibility to use the scheduler in specific positions outside the range defined by "
    L"scheduler levels. This option should be on (it may be off when in need to increase stability)";
const wchar_t* const wszOptionUseMainVariantAsSortIndications =
    L"This option has a direct effect on how engine analyzes position: moves in variant saved as 'Main variant' will "
    L"be treated as an indication for the engine how to sort moves - white moves from this variant will be sorted as "
    L"the best ones.\n\nIn some cases setting this option on can considerably speed up solving (although admittedly the "
    L"main intended function of the engine is to be able to find solution(s) fast even without such indications)";
const wchar_t* const wszOptionMaxMemPercForPrecalc =
    L"This field contains percentage ratio that specifies how much RAM can be occupied by precalculated data (Nalimov "
    L"endgame tablebases) loaded from local disk drive.\n\nWhen this ratio is exceeded, the precalculated data that was "
    L"used the least recently, will be removed from memory.\n\nThis program currently uses precalculated data of its "
    L"own format only (.lz4 and .lzw files located in subfolder Precalc of installation folder). Only 4-piece data (two "
    L"kings + two other pieces) are included in the standard installation package.\n\nNote that in case more than one "
    L"instance of the program is run simultaneously (or more than one problem being solved at the same time; both not "
    L"recommended), this value should be adjusted accordingly to avoid system instability / low responsiveness due to "
    L"excessive memory usage.";
const wchar_t* const wszOptionLichessLevels =
    L"The engine can use the 7-piece Syzygy tablebases of the online service (win/draw/loss data only, so not fully "
    L"suitable for long mates) at the cost of a noticeable slowdown; this setting limits their use.\nThe value says "
    L"for how many first white moves the positions are queried. By default only the problem's own position is queried "
    L"(1 level), which lets the engine skip at once the moves that lead to a draw or a loss.\n\nEvery downloaded "
    L"position is stored per problem in the subfolder SavedTmpSyzygyData, so the same position may be queried again "
    L"for another starting position.";
const wchar_t* const wszOptionClearTempRegOnStartSolving =
    L"This option applies only to first move of analysis and lets force analyzing position once again (all the "
    L"internal temporary data in memory are removed). It is useful mainly when testing the engine. In a typical usage "
    L"this option should be off in order to let the engine speed up analysis by using all the available information.";
const wchar_t* const wszOptionAlwaysPromptHeurSelDlg =
    L"This option, when set on, causes to display heuristics selection dialog any time a search for mate (main "
    L"problem/first move) is started. When this option is off, heuristics selection dialog will appear only when user "
    L"holds Ctrl key while clicking Start button.";
const wchar_t* const wszAlwaysDisplayMainVariant =
    L"This option should usually be set on. However there is one exception: if some user would like to seek "
    L"solution(s) by himself/herself, automatically displayed main variant (usually containing solution) may be a "
    L"spoiler (in such case this option should better be off)";
// The advice to switch the scheduler off along with logging is backed by VerifyOptions, which
// warns about the combination but still accepts it.
const wchar_t* const wszLogMoves =
    L"Setting this option on is not recommented and should be used with caution: it causes to a write log file (one "
    L"log file for each thread of analysis). This slows down analysis significantly but, what's worse, log files can "
    L"really be huge.\n\nNote also that engine, due to optimizations, may skip logging a few final moves before mate "
    L"(the engine often considers #6 or #7 as a 'unit'). Also some variant may be unavailable in case a position is "
    L"taken from a temporary register (a database created on the fly).\n\nCreated log file contains not only indented "
    L"moves but also position id after each move (this position id is shorter than FEN code and can also be "
    L"copy-pasted into the program window)\n\nWhen this option is on, scheduler should be off (scheduler levels 0, "
    L"custom scheduler off), otherwise log file may be not readable because linearity of analysis may be broken by "
    L"scheduler.";
// The three answers are listed in the order of the radio buttons, not of the stored numbers: No is
// 0, Yes is 2 and the status bar choice is 1.
const wchar_t* const wszWarnAboutSecondInstance =
    L"This option lets specify if (and how) to warn when starting a second (or further) instance of this program:\n * "
    L"No - don't warn at all\n * Yes (recommended) - warn by displaying a warning popup message\n * Only info in status "
    L"bar - only a text in status bar of the opened instance will appear.\n\nRunning a second (or further) instance of "
    L"this program can be risky:\n * currently program does not detect attempts to read/use the same file (.cp file "
    L"containing chess problems) by two or more instances - instances might overwrite each other's work\n * max memory "
    L"usage ratios are configured with assumption that only one instance is running at the same time - running more "
    L"than one instance can cause excessive memory usage and can lead to system instability (low responsiveness due to "
    L"swapping unused memory to disk)";
const wchar_t* const wszOptionUsePredefinedInd =
    L"Predefined optimized settings speed up solving considerably, but they exist only for a limited set of known "
    L"compositions. It is recommended to keep this option on.\n\nWith 'yes and mark such compositions' every problem "
    L"that has built-in predefined settings is marked in green: green board borders and the problem description in a "
    L"green font.";
const wchar_t* const wszAutoSave =
    L"AutoSave option is meant for very long analyses and it lets prevent losing partial solution data on hardware "
    L"failure or power outage. A recommended setting is to save 256MB (compressed) .tmpReg file every 4h (such save "
    L"operation takes about 1 minute).\n\nIn order to switch off AutoSave it is enough to set file size to 0MB and/or "
    L"save frequency to 0 minutes.\n\nIn case of a forcible shutdown of Tarnwick the automatically saved AutoSave file "
    L"will be detected during program restart and Tarnwick will propose resuming analysis.";
const wchar_t* const wszUseGlobalRules =
    L"Global rules are special algorithms to detect positions in which checkmate is impossible and, thus, to speed up "
    L"analysis. An example of such position: no chance of fast promotion, weak White material and Black king safe. "
    L"Currently global rules are verified when looking for #7 or less.";
// The default of 10 moves mentioned here is what VerifyOptions stores when the moves field reads
// as 0, so the two numbers belong together.
const wchar_t* const wszCreateSolutionDetails =
    L"This option lets create SolutionDetails.log in program's folder just right after analysis completion (the file "
    L"name may be slightly different in case of many problems being solved at the same time or many program instances "
    L"running). Sometimes creation of this file is very fast, sometimes it can take longer than solving (both may be "
    L"stopped by clicking Stop button).\n\nIf you select 'Yes and open file', the file will pop up as soon as it is "
    L"created.\n\nBy default 10 first moves are written to SolutionDetails.log. A different value can be entered in "
    L"Options dialog, but creating details for much more moves may significantly increase both file size and time of "
    L"preparation.\n\nNote also that duals and short mates are not always searched for, since the engine looks only for "
    L"solution(s) of the main task within the given stipulation. To be sure that there are no duals in a given "
    L"position, after solving the main problem proceed to the subproblem (making moves manually or by copy-pasting "
    L"moves from SolutionDetails.log into program's window) and solve this subproblem (right click for all solutions).";

// The global-rules text and where the maker's web site tells more: the maker's server named in
// the options; a build that knows of none leaves the pointer out.
std::wstring UseGlobalRulesTooltip()
{
    std::wstring text = wszUseGlobalRules;
    if (!g_sMessageServerHost.empty())
        text += L" More details can be found on the web site https://" + string2wstring(g_sMessageServerHost) + L".";
    return text;
}

// A decimal number as strtol reads it: blanks, a sign, the digits up to the first other
// character; no digits give 0.
long long ReadNumber(const wxString& text) { return std::strtoll(text.ToStdString().c_str(), nullptr, 10); }

// strtoll skips leading blanks by itself; trimming matters to the callers that also look at the
// text, testing whether it is empty or whether its first character is a '0'.
std::wstring Trimmed(const wxString& text) { return Trim(text.ToStdWstring(), L' '); }

// A percentage field: only digits, at most 100.
bool ValidPercentage(const wxString& text, long long& value)
{
    // An empty field has to be refused here, because ReadNumber would turn it into a valid-looking
    // 0.
    if (text.empty()) return false;
    // Nothing is trimmed beforehand, so a blank, a sign or a decimal point refuses the whole
    // field: "50" passes, while " 50", "-5" and "12.5" do not. This also means the value can't be
    // negative afterwards.
    for (wxUniChar c : text)
        if (c < '0' || c > '9') return false;
    // A very long row of digits does no harm, as strtoll then returns the largest long long, which
    // fails the test against 100. The output is written even when the result is false, so callers
    // may use it only after true.
    value = ReadNumber(text);
    return value <= 100;
}

// Whole megabytes are shown up to 999 and gigabytes with one decimal from 1000 on. The switch
// comes at 1000 but the divisor is 1024, so 1000 gives 0.98, printed as "1.0 GB", and 1536 gives
// "1.5 GB".
std::string DescribeMegabytes(uint64_t megabytes)
{
    char text[32];
    if (megabytes <= 999)
        std::snprintf(text, sizeof text, "%llu MB", static_cast<unsigned long long>(megabytes));
    else
        std::snprintf(text, sizeof text, "%0.1f GB", static_cast<double>(megabytes) / 1024.0);
    return text;
}

// Multiplies before dividing, so that small percentages don't lose precision, and turns bytes into
// megabytes last. With 16 GiB available and 25 percent, 17179869184 * 25 / 100 is 4294967296
// bytes, which is 4096 MB.
uint64_t MegabytesOfPercent(long percent)
{
    // A negative share (a minus sign being typed) is no size: it counts as 0, where the unsigned
    // product would wrap to a size of thousands of terabytes.
    return GetRAMAvailableToApp() * static_cast<uint64_t>(percent < 0 ? 0 : percent) / 100 / (1ull << 20);
}

// The main window, not the options dialog, is passed as the owner of the box. The icon is the
// information one even where the caption says warning.
void Inform(const wchar_t* text, const wchar_t* caption)
{
    MessageBoxWxW(hMainWindow, text, caption, MB_ICONINFORMATION);
}

}  // namespace

// A percent of -1 asks for the limit now in force, which is already kept in megabytes; other
// values are worked out as a share of the available memory. Build uses the first form, OnTextEnter
// the second while the user types.
std::string GetDescriptionForMemForTempRegData(long percent)
{
    return DescribeMegabytes(percent == -1 ? g_ulMaxMemPerProblemMBs : MegabytesOfPercent(percent));
}

// Works like its counterpart for temporary data, except that the limit in force is kept in bytes
// and needs the shift by 20 to become megabytes.
std::string GetDescriptionForMemForPrecalcData(long percent)
{
    return DescribeMegabytes(percent == -1 ? g_nMaxMemForPrecalculatedData >> 20 : MegabytesOfPercent(percent));
}

// Turns the percentage into the megabyte limit and passes it on to the problems only if the limit
// really differs. Memory is reduced to megabytes before the multiplication: 16 GiB is 16384 MB,
// and 25 percent of that is 4096. g_nMaxMemRatioPerProblem must be set before the call.
void ApplyNewMaxMemRatioPerProblem()
{
    const uint32_t limit = static_cast<uint32_t>((GetRAMAvailableToApp() >> 20) * g_nMaxMemRatioPerProblem / 100);
    if (limit == g_ulMaxMemPerProblemMBs) return;
    // The new limit has to be stored before UpdateMemSettings is called, because the call passes
    // no value along.
    g_ulMaxMemPerProblemMBs = limit;
    problemsToSolve.UpdateMemSettings();
}

// The size given here is provisional, since Build fits the window to its contents at the end.
OptionsDlg::OptionsDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Options", wxDefaultPosition, wxSize(930, 680), wxDEFAULT_DIALOG_STYLE)
{
    // Counted from construction, not from the moment the dialog is shown. The destructor takes the
    // count back, so the total stays right even if Create fails or the dialog is never shown.
    ++g_nOpenDialogsCount;
    // The char hook event reaches the dialog before the focused control gets the key, which is
    // what lets Enter and Escape work from inside a text field.
    Bind(wxEVT_CHAR_HOOK, &OptionsDlg::OnChar, this);
}

OptionsDlg::~OptionsDlg() { --g_nOpenDialogsCount; }

// Keeps exceptions from Build away from the caller: the user gets a message and the caller gets
// false. After false the form may be only partly built, so it should not be shown.
bool OptionsDlg::Create()
{
    try {
        Build();
        return true;
    } catch (...) {
        Inform(L"An error occurred", LangInformationCaption());
        return false;
    }
}

// Reads the globals once, while the controls are created; later changes to the globals don't show
// up in an open dialog. Each option follows the same steps: create its controls, place them with
// row, then attach the tooltip.
void OptionsDlg::Build()
{
    // Two columns: each option's text on the left, wrapped to a fixed width, and its fields
    // and choices on the right.
    constexpr int kLabelWidth = 480;
    auto* grid = new wxFlexGridSizer(2, wxSize(20, 6));
    // Adds exactly two cells, the label and a sizer with the controls, which keeps the two-column
    // grid aligned. The inner sizer is returned so that a caller can append more to the right
    // side, as the solution details do.
    auto row = [this, grid](const wxString& text, std::initializer_list<wxWindow*> controls) {
        auto* label = new wxStaticText(this, wxID_ANY, text);
        label->Wrap(kLabelWidth);
        grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        wxSizer* fields = MakeDialogRow(controls, 6);
        grid->Add(fields, 0, wxALIGN_CENTER_VERTICAL);
        return fields;
    };
    auto text = [this](const wxString& label) { return new wxStaticText(this, wxID_ANY, label); };
    auto field = [this](const wxString& value, int width = 35) {
        return new wxTextCtrl(this, wxID_ANY, value, wxDefaultPosition, wxSize(width, 21));
    };
    // wxRB_GROUP opens a new group, and the radio buttons created after it join that group until
    // the next one that carries the style. So the first button of each option needs first = true,
    // and the others must follow before another group starts. Otherwise choices of different
    // options would exclude one another.
    auto radio = [this](const wxString& label, bool first, bool selected) {
        auto* button = new wxRadioButton(this, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
        // Only the chosen button is set, because selecting one clears the rest of its group.
        if (selected) button->SetValue(true);
        return button;
    };
    auto check = [this](const wxString& label, bool ticked) {
        auto* box = new wxCheckBox(this, wxID_ANY, label);
        box->SetValue(ticked);
        return box;
    };
    // The long long parameter widens the different integer types of the options to what "%lld"
    // expects, and keeps the sign, so a stored -1 is shown as "-1".
    auto number = [](long long value) { return wxString::Format("%lld", value); };

    m_pThreads = field(wxString::Format("%lu", static_cast<unsigned long>(g_nThreads)));
    m_pLevels = field(number(g_nOptionMultithreadingLevels));
    row(LangOptionsDlgThreads(), {m_pThreads, text("^"), m_pLevels});
    m_pThreads->SetToolTip(wszOptionNumOfThreadsTooltip);
    m_pLevels->SetToolTip(wszOptionLevelsOfMTL);

    // Two buttons stand for one flag: their conditions are opposites, so exactly one starts
    // selected, and VerifyOptions needs to read only the quick one.
    m_pQuickMode = radio(LangOptionsDlgRepeteadPositionsYes(), true, g_bOptionAddRepPosToRegister);
    m_pSafeMode = radio(LangOptionsDlgRepeteadPositionsNo(), false, !g_bOptionAddRepPosToRegister);
    row(LangOptionsDlgRepeteadPositions(), {m_pQuickMode, m_pSafeMode});
    m_pQuickMode->SetToolTip(wszOptionQuickSafeMode);
    m_pSafeMode->SetToolTip(wszOptionQuickSafeMode);

    m_pTempRegRatio = field(number(g_nMaxMemRatioPerProblem));
    m_pTempRegSize = text(GetDescriptionForMemForTempRegData(-1));
    row(LangOptionsDlgMaxPercentOfRAMForTempReg(), {m_pTempRegRatio, m_pTempRegSize});
    m_pTempRegRatio->SetToolTip(wszOptionMaxMemPercForRegTemp);

    m_pSchedulerLevels = field(number(g_nOptionSchedulerLevels));
    m_pCustomScheduler = check("Custom scheduler", g_bOptionCustomScheduler);
    row(LangOptionsDlgNumOfSchedulerLevels(), {m_pSchedulerLevels, m_pCustomScheduler});
    m_pSchedulerLevels->SetToolTip(wszOptionSchedulerLevels);
    m_pCustomScheduler->SetToolTip(wszOptionCustomScheduler);

    // Copied into a number because three states are stored: 0, 1 and anything above. A stored
    // value greater than 2 also selects the third button and comes back as 2 once the dialog is
    // accepted.
    const uint8_t mainVariant = g_bOptionUseMainVariantAsSortIndications;
    m_pMainVariantNo = radio(LangNo(), true, mainVariant == 0);
    m_pMainVariantYes = radio(LangYes(), false, mainVariant == 1);
    m_pMainVariantAll = radio("Also other variants", false, mainVariant > 1);
    row(LangOptionsDlgUseMainVariantAsSortInd(), {m_pMainVariantNo, m_pMainVariantYes, m_pMainVariantAll});
    for (wxWindow* w : {m_pMainVariantNo, m_pMainVariantYes, m_pMainVariantAll})
        w->SetToolTip(wszOptionUseMainVariantAsSortIndications);

    m_pPrecalcRatio = field(number(g_nMaxMemRatioForPrecalculatedData));
    m_pPrecalcSize = text(GetDescriptionForMemForPrecalcData(-1));
    row(LangOptionsDlgMaxPercentOfRAMForGlobReg(), {m_pPrecalcRatio, m_pPrecalcSize});
    m_pPrecalcRatio->SetToolTip(wszOptionMaxMemPercForPrecalc);
    // The memory sizes change with the typed percentage: room for the longest of them.
    for (wxStaticText* size : {m_pTempRegSize, m_pPrecalcSize}) size->SetMinSize(size->GetTextExtent("9999.9 GB"));

    m_pLichessLevels = field(number(g_nOptionLichessLevels));
    row(LangOptionsDlgNumOfMoveLevelsFromSyzygy(), {m_pLichessLevels});
    m_pLichessLevels->SetToolTip(wszOptionLichessLevels);

    // These four arrays run in parallel: the same index must mean the same option in the label,
    // the member to fill, the starting value and the tooltip. A new checkbox needs an entry in
    // each, at the same position, and a higher loop bound.
    const wchar_t* checks[] = {LangOptionsDlgAlwaysClearTempRegOnStart(), LangOptionsDlgAlwaysDisplayHeurSelDlg(),
                               LangOptionsDlgAlwaysDisplayMainVariant(), LangOptionsDlgWriteFullLog()};
    // Holds the addresses of the members, not their values, because the checkboxes don't exist
    // yet; the loop stores each new pointer through its address, and VerifyOptions later reads the
    // members.
    wxCheckBox** boxes[] = {&m_pClearOnStart, &m_pPromptHeuristics, &m_pShowMainVariant, &m_pLogMoves};
    const bool values[] = {g_bClearRegisterOnStartSolving, g_bOptionPromptHeuristicsSelection, g_bOptionShowMainVariant,
                           g_bOptionLogMoves};
    const wchar_t* tips[] = {wszOptionClearTempRegOnStartSolving, wszOptionAlwaysPromptHeurSelDlg,
                             wszAlwaysDisplayMainVariant, wszLogMoves};
    for (int i = 0; i < 4; ++i) {
        *boxes[i] = check("     ", values[i]);
        row(checks[i], {*boxes[i]});
        (*boxes[i])->SetToolTip(tips[i]);
    }

    // The stored numbers don't follow the button order: 0 is No and 2 is Yes, while any other
    // value selects the status bar choice. VerifyOptions writes the same codes back, so both
    // places must agree.
    const uint8_t warn = g_bWarnAboutSecondInstanceOfProgram;
    m_pWarnNo = radio(LangNo(), true, warn == 0);
    m_pWarnYes = radio(LangYes(), false, warn == 2);
    m_pWarnStatusBar = radio("Only info is status bar", false, warn != 0 && warn != 2);
    row(LangOptionsDlgWarnIfNotFirstInstance(), {m_pWarnNo, m_pWarnYes, m_pWarnStatusBar});
    for (wxWindow* w : {m_pWarnNo, m_pWarnYes, m_pWarnStatusBar}) w->SetToolTip(wszWarnAboutSecondInstance);

    const uint8_t predefined = g_bUsePredefinedIndications;
    m_pPredefinedNo = radio(LangNo(), true, predefined == 0);
    m_pPredefinedYes = radio(LangYes(), false, predefined == 1);
    m_pPredefinedMark = radio("Yes+mark such problems", false, predefined > 1);
    row(LangOptionsDlgUsePredefinedSettings(), {m_pPredefinedNo, m_pPredefinedYes, m_pPredefinedMark});
    for (wxWindow* w : {m_pPredefinedNo, m_pPredefinedYes, m_pPredefinedMark}) w->SetToolTip(wszOptionUsePredefinedInd);

    wxWindow* every = text("every");
    m_pAutoSaveMinutes = field(number(g_nAutoSaveMinutes), 45);
    wxWindow* fileSize = text("min.;  file size:");
    m_pAutoSaveMB = field(number(g_nAutoSaveMB), 45);
    row(LangOptionsDlgAutoSave(), {every, m_pAutoSaveMinutes, fileSize, m_pAutoSaveMB, text("MB")});
    m_pAutoSaveMinutes->SetToolTip(wszAutoSave);
    m_pAutoSaveMB->SetToolTip(wszAutoSave);

    m_pGlobalRulesNo = radio(LangNo(), true, !g_bUseGlobalRules);
    m_pGlobalRulesYes = radio(LangYes(), false, g_bUseGlobalRules);
    row(LangOptionsDlgUseGlobalRules(), {m_pGlobalRulesNo, m_pGlobalRulesYes});
    m_pGlobalRulesNo->SetToolTip(UseGlobalRulesTooltip());
    m_pGlobalRulesYes->SetToolTip(UseGlobalRulesTooltip());

    // Here 0 means no details, 1 create them and 2 or more create and open the file. The three
    // tests cover every value, so one button is always selected.
    const uint8_t details = g_bPrepareSolutionDescription;
    m_pDetailsNo = radio(LangNo(), true, details == 0);
    m_pDetailsYes = radio(LangYes(), false, details == 1);
    m_pDetailsOpen = radio(LangYesAndOpenFile(), false, details >= 2);
    for (wxWindow* w : {m_pDetailsNo, m_pDetailsYes, m_pDetailsOpen}) w->SetToolTip(wszCreateSolutionDetails);
    // The number of moves and the size limit of the details stand one above the other.
    m_pSolutionDetailsMoves = field(number(g_nSolutionDetailsMoves));
    m_pSolutionDetailsMaxMB = field(wxString::Format("%lu", static_cast<unsigned long>(g_nSolutionDetailsMaxMB)));
    auto* limits = new wxFlexGridSizer(2, wxSize(5, 2));
    limits->Add(m_pSolutionDetailsMoves, 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    limits->Add(text("moves"), 0, wxALIGN_CENTER_VERTICAL);
    limits->Add(MakeDialogRow({text("Max. "), m_pSolutionDetailsMaxMB}, 0), 0, wxALIGN_CENTER_VERTICAL);
    limits->Add(text(" MB"), 0, wxALIGN_CENTER_VERTICAL);
    // Only the radio buttons go through row; the small grid with the two limits is then appended
    // to the returned sizer, which puts it to the right of the choices within the same table row.
    wxSizer* choices = row(LangOptionsDlgSolutionDetails(), {m_pDetailsNo, m_pDetailsYes, m_pDetailsOpen});
    choices->AddSpacer(25);
    choices->Add(limits, 0, wxALIGN_CENTER_VERTICAL);

    m_pSave = new wxButton(this, wxID_ANY, "&Save settings");
    m_pOK = new wxButton(this, wxID_ANY, "&OK");
    m_pCancel = new wxButton(this, wxID_ANY, "&Cancel");
    auto* buttons = MakeDialogRow({m_pSave, m_pOK, m_pCancel}, 20);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(grid, 0, wxALL, 10);
    all->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    // Has to come after all rows and buttons have been added, because the window size is computed
    // from what the sizers hold at this moment. The size labels that change later rely on the
    // minimum width given to them above.
    SetSizerAndFit(all);
    m_pSave->Bind(wxEVT_BUTTON, &OptionsDlg::OnClickSaveSettings, this);
    m_pOK->Bind(wxEVT_BUTTON, &OptionsDlg::OnOK, this);
    m_pCancel->Bind(wxEVT_BUTTON, &OptionsDlg::OnCancel, this);
    // Both fields share one handler, which tells them apart by the event's source. Binding comes
    // at the end, when the labels that the handler rewrites already exist.
    m_pTempRegRatio->Bind(wxEVT_TEXT, &OptionsDlg::OnTextEnter, this);
    m_pPrecalcRatio->Bind(wxEVT_TEXT, &OptionsDlg::OnTextEnter, this);
}

// Runs on each change of a percentage field, not on the Enter key, and only updates the size shown
// beside it; no option changes before VerifyOptions. Unfinished input is read leniently: an empty
// field or a lone "-" counts as 0.
void OptionsDlg::OnTextEnter(wxCommandEvent& event)
{
    const wxObject* from = event.GetEventObject();
    if (from == m_pTempRegRatio && m_pTempRegSize)
        m_pTempRegSize->SetLabel(GetDescriptionForMemForTempRegData(static_cast<long>(ReadNumber(m_pTempRegRatio->GetValue()))));
    else if (from == m_pPrecalcRatio && m_pPrecalcSize)
        m_pPrecalcSize->SetLabel(GetDescriptionForMemForPrecalcData(static_cast<long>(ReadNumber(m_pPrecalcRatio->GetValue()))));
}

// Checks the fields and stores them in the globals step by step, telling the user what is wrong
// when a check refuses. The threadsChanged result is meaningful only when true is returned. The
// order matters: everything that can be refused comes first, and the plain choices are stored
// after the last check.
bool OptionsDlg::VerifyOptions(bool& threadsChanged)
{
    threadsChanged = false;
    // What the steps change, to be put back when a later field is refused.
    const uint8_t oldPrecalcRatio = g_nMaxMemRatioForPrecalculatedData;
    const uint64_t oldPrecalcQuota = g_nMaxMemForPrecalculatedData;
    const uint8_t oldTempRegRatio = g_nMaxMemRatioPerProblem;
    const int16_t oldScheduler = g_nOptionSchedulerLevels;
    const int16_t oldLichess = g_nOptionLichessLevels;
    const uint64_t oldThreads = g_nThreads;
    const uint8_t oldLevels = g_nOptionMultithreadingLevels;
    // Puts back the options stored so far, shows the message and returns false, so that a check
    // can end the method with one return statement. Autosave and the choices are not in the list
    // because they are stored after the last possible refusal. A new check placed further down
    // would have to save and restore them too.
    auto refuse = [&](const wchar_t* text, const wchar_t* caption) {
        g_nMaxMemRatioForPrecalculatedData = oldPrecalcRatio;
        g_nMaxMemForPrecalculatedData = oldPrecalcQuota;
        g_nMaxMemRatioPerProblem = oldTempRegRatio;
        g_nOptionSchedulerLevels = oldScheduler;
        g_nOptionLichessLevels = oldLichess;
        g_nThreads = oldThreads;
        g_nOptionMultithreadingLevels = oldLevels;
        Inform(text, caption);
        return false;
    };
    try {
        // The two percentages.
        long long value = 0;
        // The first check needs no restoring, since no global has been changed at this point.
        if (!ValidPercentage(m_pPrecalcRatio->GetValue(), value)) {
            Inform(LangOptionsDlgIncorrectPrecalcDataMemRatio(), LangInformationCaption());
            return false;
        }
        g_nMaxMemRatioForPrecalculatedData = static_cast<uint8_t>(value);
        // This limit is kept in bytes and takes effect at once, so refuse has to restore it
        // together with its percentage. With 16 GiB and 10 percent it is 1717986918 bytes, shown
        // as "1.6 GB".
        g_nMaxMemForPrecalculatedData = GetRAMAvailableToApp() * static_cast<uint64_t>(value) / 100;
        if (!ValidPercentage(m_pTempRegRatio->GetValue(), value))
            return refuse(LangOptionsDlgIncorrectTempRegMemRatio(), LangInformationCaption());
        g_nMaxMemRatioPerProblem = static_cast<uint8_t>(value);
        g_nLastRemovedNMoversLevel.exchange(0);
        // A 0 must be written as one.
        auto ranged = [](const wxString& text, long long low, long long high, long long& number) {
            // ReadNumber gives 0 for text without digits, so the first character decides whether a
            // 0 was really typed: "0" is accepted, "abc" and "-0" are refused. Digits followed by
            // other characters still count, so "7x" reads as 7.
            const std::wstring trimmed = Trimmed(text);
            if (trimmed.empty()) return false;
            number = ReadNumber(trimmed);
            return number >= low && number <= high && (number != 0 || trimmed[0] == L'0');
        };
        // The text function supplies the beginning of the message and the limit is appended, so
        // the 9 in the check and the one in the string must stay equal. The temporary string lives
        // until the full expression ends, long enough for refuse to display it.
        if (!ranged(m_pSchedulerLevels->GetValue(), 0, 9, value))
            return refuse((std::wstring(LangOptionsDlgInvalidSchedulerLevels()) + L"9).").c_str(), LangInformationCaption());
        g_nOptionSchedulerLevels = static_cast<int16_t>(value);
        // Unlike the scheduler levels, this field may hold -1. The limit of 255 is again repeated
        // in the message.
        if (!ranged(m_pLichessLevels->GetValue(), -1, 255, value))
            return refuse((std::wstring(LangOptionsDlgIncorrectSyzygyLevels()) + L"255).").c_str(), LangInformationCaption());
        g_nOptionLichessLevels = static_cast<int16_t>(value);
        // Threads and levels, kept in 1..64.
        const long long threads = ReadNumber(Trimmed(m_pThreads->GetValue()));
        // Out-of-range input is adjusted without a message: 100 becomes 64, and an empty field or
        // plain text reads as 0 and becomes 1.
        g_nThreads = threads <= 0 ? 1 : threads > 64 ? 64 : static_cast<uint64_t>(threads);
        // With a single thread the levels field is not read at all: the option is forced to 1, and
        // the sum checked below is then 1.
        if (g_nThreads == 1) {
            g_nOptionMultithreadingLevels = 1;
        } else {
            const long long levels = ReadNumber(Trimmed(m_pLevels->GetValue()));
            // The range is applied before the cast, so a large number can't wrap around in eight
            // bits: 300 becomes 64, not 44.
            g_nOptionMultithreadingLevels = static_cast<uint8_t>(levels <= 0 ? 1 : levels > 64 ? 64 : levels);
            // Compares the stored number with the typed one, so the notice appears only when the
            // range changed it; an empty field, read as 0 and raised to 1, also triggers it. The
            // adjusted value still has to pass the check of the total.
            if (g_nOptionMultithreadingLevels != levels)
                Inform(L"Improper value in multithreading levels option: value truncated/adjusted", LangInformationCaption());
        }
        // T + T^2 + ... + T^L at most 32766, summed without overflow.
        uint64_t power = 1, total = 0;
        bool fits = true;
        // Stops at the first level that goes too far, so power never exceeds 32767 * 64. For 4^2
        // the total runs 4, 20 and passes. For 2^14 it ends at exactly 32766, the largest total
        // accepted, while 2^15 makes power 32768 and stops. For 32^3 the third power is already
        // 32768.
        for (unsigned k = 0; k < g_nOptionMultithreadingLevels && fits; ++k) {
            power *= g_nThreads;
            total += power;
            fits = power <= 32767 && total <= 32767;
        }
        if (!fits || total > 32766) return refuse(LangOptionsDlgTooManyThreads(), LangInformationCaption());
        // Compares the adjusted values with the old ones, so typing 100 threads when 64 are
        // already set does not count as a change.
        threadsChanged = g_nThreads != oldThreads || g_nOptionMultithreadingLevels != oldLevels;
        // Autosave: negative numbers, and a 0 written otherwise than "0" or nothing, are refused.
        const std::wstring minutesText = Trimmed(m_pAutoSaveMinutes->GetValue());
        const std::wstring megabytesText = Trimmed(m_pAutoSaveMB->GetValue());
        const long long minutes = ReadNumber(minutesText), megabytes = ReadNumber(megabytesText);
        // Separates a deliberate 0 from text that merely reads as 0. An empty field and "0" are
        // both allowed and store 0, whereas "abc" and "00" are refused.
        auto badZero = [](long long n, const std::wstring& text) { return n == 0 && !text.empty() && text != L"0"; };
        if (minutes < 0 || megabytes < 0 || badZero(minutes, minutesText) || badZero(megabytes, megabytesText))
            return refuse(LangOptionsDlgImproperAutoSave(), LangWarningCaption());
        // No check refuses anything from here on, which is why these and the following assignments
        // have no saved old values.
        g_nAutoSaveMinutes = static_cast<int32_t>(minutes);
        g_nAutoSaveMB = static_cast<int32_t>(megabytes);
        // The choices.
        g_bOptionAddRepPosToRegister = m_pQuickMode->GetValue();
        g_bOptionPromptHeuristicsSelection = m_pPromptHeuristics->GetValue();
        g_bOptionShowMainVariant = m_pShowMainVariant->GetValue();
        g_bOptionLogMoves = m_pLogMoves->GetValue();
        g_bClearRegisterOnStartSolving = m_pClearOnStart->GetValue();
        g_bOptionCustomScheduler = m_pCustomScheduler->GetValue();
        // The inverse of the selection made in Build: 0 for No, 2 for Yes and 1 for the status bar
        // choice, which is what remains when neither of the others is selected.
        g_bWarnAboutSecondInstanceOfProgram = m_pWarnNo->GetValue() ? 0 : m_pWarnYes->GetValue() ? 2 : 1;
        // The highest choice is tested first and 0 is the fallback. The predefined settings and
        // the solution details below use the same 2, 1, 0 scheme, matching the comparisons in
        // Build.
        g_bOptionUseMainVariantAsSortIndications = m_pMainVariantAll->GetValue() ? 2 : m_pMainVariantYes->GetValue() ? 1 : 0;
        g_bUsePredefinedIndications = m_pPredefinedMark->GetValue() ? 2 : m_pPredefinedYes->GetValue() ? 1 : 0;
        g_bUseGlobalRules = m_pGlobalRulesYes->GetValue();
        g_bPrepareSolutionDescription = m_pDetailsOpen->GetValue() ? 2 : m_pDetailsYes->GetValue() ? 1 : 0;
        const long long moves = ReadNumber(Trimmed(m_pSolutionDetailsMoves->GetValue()));
        // A 0 stands for "use the default", and an empty field or text without digits reads as 0
        // as well, so all of them store 10 moves.
        g_nSolutionDetailsMoves = static_cast<uint16_t>(moves == 0 ? 10 : moves);
        const long long maxMB = ReadNumber(Trimmed(m_pSolutionDetailsMaxMB->GetValue()));
        // The size limit gets the same treatment with a fallback of 1 MB, so entering 0 does not
        // switch the limit off.
        g_nSolutionDetailsMaxMB = static_cast<uint64_t>(maxMB == 0 ? 1 : maxMB);
        // Warnings that do not refuse.
        if (g_bOptionLogMoves && g_nOptionSchedulerLevels != 0)
            Inform(LangOptionsDlgLoggingAndSchedulerWarning(), LangWarningCaption());
        else if (g_nOptionSchedulerLevels == 0 && g_bOptionCustomScheduler)
            Inform(LangOptionDlgCustomSchedulerWarning(), LangWarningCaption());
        // Called last, when no field can be refused any more, so a refused form leaves the limit
        // of the running problems alone. That is why refuse restores only the percentage and not
        // the megabyte limit derived from it.
        ApplyNewMaxMemRatioPerProblem();
        return true;
    } catch (...) {
        return false;
    }
}

// Shared by the OK button and the Enter key. When VerifyOptions returns false the dialog stays
// open with the typed text intact, so the user can correct the field. The main window is redrawn
// only after the options were accepted.
void OptionsDlg::Confirm()
{
    bool threadsChanged = false;
    if (!VerifyOptions(threadsChanged)) return;
    InvalidateMainWindow(false);
    EndModal(kCancel);
}

// 13 is Enter and 27 is Escape. They act on the dialog whichever control has the focus, so Enter
// accepts the form even when another button is focused.
void OptionsDlg::OnChar(wxKeyEvent& event)
{
    if (event.GetKeyCode() == 13)
        Confirm();
    else if (event.GetKeyCode() == 27)
        EndModal(kCancel);
    else
        event.Skip();
}

void OptionsDlg::OnOK(wxCommandEvent&) { Confirm(); }

// Nothing needs undoing, because the globals are written only by VerifyOptions, which this path
// does not call.
void OptionsDlg::OnCancel(wxCommandEvent&) { EndModal(kCancel); }

// Does the same as Confirm and also writes the ini file. The options must be accepted first, since
// WriteOptionsToIni gets no arguments and the form's values reach the globals through
// VerifyOptions.
void OptionsDlg::OnClickSaveSettings(wxCommandEvent&)
{
    bool threadsChanged = false;
    if (!VerifyOptions(threadsChanged)) return;
    // Shown only when the thread count or the levels differ from before; the new values still
    // apply to the running program.
    if (threadsChanged) Inform(L"Note that thread settings will not be saved", LangInformationCaption());
    // A failed write is reported but doesn't keep the dialog open, and the accepted options stay
    // in force in memory.
    if (!WriteOptionsToIni()) Inform(L"Error writing to params.ini", LangInformationCaption());
    InvalidateMainWindow(false);
    EndModal(kCancel);
}
