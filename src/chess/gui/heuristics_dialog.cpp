/*
 * Builds and runs the modal dialog that edits the heuristics of the board in
 * g_pChessboardForHeurSelDialogBox, which has to be set before Create is called. Build fills the
 * controls from three places: the heuristics word of the board says which heuristics are on, the
 * thread info holds most of their parameters and the problem holds a few more. OK and Return go
 * through Confirm, where FillHeuristicsFromDlgControls writes the controls back to the same three
 * places and the dialog ends if it returns true. That method writes while it checks, so a refused
 * field leaves the values stored before it on the board and the dialog open. Whatever a builder
 * decodes for display has its reverse in that method, so the two must be changed together.
 */
#include "chess/gui/heuristics_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cwctype>
#include <stdexcept>
#include <cstdlib>
#include <utility>
#include <vector>

#include "chess/board/core/chessboard.h"
#include "chess/board/core/static_tables.h"
#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/gui/dialog_fields.h"
#include "chess/gui/dialog_texts.h"
#include "chess/gui/small_dialogs.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/gui_service.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

namespace {

// The modal results given to EndModal: 5100 when the controls were accepted, 5101 for the Cancel
// button and Escape.
constexpr int kOK = 5100;
constexpr int kCancel = 5101;

// Help texts: English in every interface language.
const wchar_t* const wszHeurStrictTT =
    L"In a pass with this heuristics on checkmate is considered doubtful after any move by black king (when there is no immediate mate after such move)";
const wchar_t* const wszHeurAlmostStrictTT =
    L"When this option is on, black king is supposed to be forced to move back immediately after any its move (there is an exception for moves by ultimately blocked black pawns); otherwise checkmate is considered doubtful.\nExamples of such problems can be found in file sample_problems.cp, e.g. 9233, 2578, 10773, 6326";
const wchar_t* const wszHeurDontLetKingOOBTT =
    L"When this option is on, black king is supposed to stay on the edge line of the chessboard; otherwise checkmate is considered doubtful (unless immediate mate)";
const wchar_t* const wszHeurDontLetKingOOB2TT =
    L"When this option is on, black king is supposed to stay on the edge line of the chessboard or its adjacent line; otherwise checkmate is considered doubtful (unless immediate mate)";
const wchar_t* const wszHeurDontLetKingOOB2StrictTT =
    L"When this option is on, black king is supposed to stay on the line adjacent to the chessboard edge line or move to the chessboard edge line only; otherwise checkmate is considered doubtful (unless immediate mate)";
const wchar_t* const wszHeurKeepKingNearCornerTT =
    L"When this option is on, black king is supposed to stay near the corner of the chessboard; otherwise checkmate is considered doubtful (unless immediate mate).\n\nThis heuristics requires additionally:\n1) to enter the maximum allowed distance\n2) mark the radio button to specify, if distance is in squares (e.g. c2 is 3 is squares from the corner) or moves (c2 is 2 moves by King from the corner)";
const wchar_t* const wszHeurAssertBksTT =
    L"In a pass with this heuristics on checkmate is considered doubtful when there are more than three unattacked squares around black king (there is quite a large set of quite precisely tailored exceptions)";
const wchar_t* const wszHeurSweepingWhiteRookTT =
    L"This heuristics is for zugzwang position type in which white rook operates (usually) on line 1 and it forces black pawns to advance and be captured (see e.g. problems 579 and 417 in file sample_problems.cp)";
const wchar_t* const wszHeurCaptureKnightTT =
    L"This heuristics should be set in positions when the prerequisite for checkmate is capturing a black knight.\nCurrently it can be considered a legacy/obsolete heuristics.\nOriginally it was designed to let improve solving for example the following compositions from sample_problems.cp: 590, 1894";
const wchar_t* const wszHeurDontRecedeBlackKingTT =
    L"This heuristics assumes that white king should not step back from black king. Otherwise mate is considered doubtful. This heuristics is usually suitable for miniatures only, like position 1700 in file sample_problems.cp";
const wchar_t* const wszHeurAreKingsNearTT =
    L"This heuristics assumes that white king has to be adjacent to black king in the final mating position. Thus, mate is considered doubtful as soon as this is impossible (white king is too far from black king to approach it on time). This heuristics is usually suitable for miniatures only, like positions 26, 28, 114 in file sample_problems.cp";
const wchar_t* const wszHeurSaveQueenTT =
    L"With this heuristics on checkmate is considered doubtful as soon as the last white major piece is captured. There is a set of exceptions, for example an incoming promotion like in position 454 in file sample_problems.cp";
const wchar_t* const wszHeurDontLoseAnyFiguresTT =
    L"When this heuristics is on, checkmate is considered doubtful as soon as any of white figures is captured (there is a set of exceptions, like immediate mate etc.)\nOptionally, also capture of white pawns or white pawns that are near promotion triggers mate doubtful.\nThis heuristics makes a big difference for example when solving problem 208 from file sample_problems.cp";
const wchar_t* const wszHeurDontLeaveMainDiagonalTT =
    L"White bishop that occupies main diagonal cannot leave it - otherwise checkmate is considered doubtful. This heuristic is useful only in very specific positions like 28 and 4656 from file sample_problems.cp. Another use was for problem 133 - and this composition proved to be cooked";
const wchar_t* const wszHeurDontLetPromotedMoveTT =
    L"When this heuristics is on, checkmate is considered doubtful as soon as a black promoted figure/queen can move (without en prise, immediate mate etc.)";
const wchar_t* const wszHeurDontLetBlackQueenCheckTwiceTT =
    L"When this heuristics is on, checkmate is considered doubtful as soon as a black queen checks white king for the second time (without en prise, immediate mate etc.)";
const wchar_t* const wszHeurDontLetUnblockFigureTT =
    L"When this heuristics is on, black figure or a set of them is not supposed to move from its initial position more than 1 square (without en prise, immediate mate etc.)\n\nIt is worth to distinguish two logically different cases:\na) a figure that is really blocked and we don't want to let it go free, see e.g. position 138, 206, 207, 212, 294 in file sample_problems.cp\nb) a figure that is not blocked but it is not supposed to be let move, see e.g. position 296 from file sample_problems.cp\nSometimes there is a mix of such figures, like in case of positon 269";
const wchar_t* const wszHeurReduceToGlobRegPosTT =
    L"This heuristics involves analysis of a simplified/reduced position - without some white pieces. Checkmate is assumed doubtful, if even without these pieces mate is impossible (using lookup to Nalimov endgame tablebases). This heuristics is useful only for miniatures without stalemate motive and only if endgame tablebases are available/downloaded (in a default installation package only 3- and 4-piece tablebases are included; 5-piece tablebases can be downloaded from http://tablebase.sesse.net/)";
const wchar_t* const wszHeur3MovesToMateTT =
    L"This heuristics works only on all subpositions with final #3 and checks if checkmate #3 looks possible. This heuristics can be selective (enhance speed) only for specific type of positions but usually should make no harm, so it is set on by default for majority of problems.";
const wchar_t* const wszHeurSingleQueenMateTT =
    L"This heuristics is for a specific position type in which all pieces - except for white queen and black king - are engaged in defending roles and, thus, are immovable. Checkmate can be made at a specific field(s) that may be called cul-de-sacs in a virtual chessboard (carved by immovable pieces).\n\nExamples of such compositions can be found in file sample_problems.cp: position 378, 486, 491, 581, 294, 453, 1116, 1147, 1157 etc.\n\nIt is worth noting that this position type is suitable for custom precalculated endgame tablebases (some of them are included in the installation package). The process of generation of this data can be a little tricky in positions with movable black pawns (in such case data file with this pawn on the final/blocked position must be generated first)";
const wchar_t* const wszHeurOneColorPlayTT =
    L"This is a 'legacy' heuristics dedicated to specific positions with opposite-colored bishops: it allows to simplify analysis by assuming that: 1) white pieces move only on the squares that are unreachable for black bishops 2) moves by black bishop are skipped (thus, black 'no move' is allowed).\n\nOne of the modes of this heuristics is still useful when solving p.656 from file sample_problems.cp";
const wchar_t* const wszHeurKeyWhiteFigureTT =
    L"This heuristics is useful when there is a safely located white figure that pins an important black figure (and black king is immovable, so the position is stable as far as the pinning is concerned). The main advantage of this heuristics is that moves by the key white figure (and non-safe captures of the pinned figure in particular) are usually not considered/not analyzed when this heuristics is on.\n\nThere are quite many positions that qualify to this heuristics. You can find them in file sample_problems.cp: for example position 655, 1895, 2976, 3072, 3117 or 3414 (you can also use search by heuristics, although it is slightly time-consuming)";
const wchar_t* const wszHeurKeyLineTT =
    L"This is a 'legacy'/obsolete heuristics, not used currently. For example it helped to find out that in composition 133 from file sample_problems.cp #17 mate is refuted with 2...Rh5! ";
const wchar_t* const wszHeurKeyDiagonalTT =
    L"This is a 'legacy'/obsolete heuristics, not used currently. For example it helped to find out that in composition 133 from file sample_problems.cp #17 mate is refuted with 2...Rh5! ";
const wchar_t* const wszHeurZugzwangTT =
    L"This heuristics is for detection a specific type of zugwang positions. In particular it is very useful in case of a composion like problem 344 from file sample_problems.cp ";
const wchar_t* const wszHeurSkipWorstWhiteMovesTT =
    L"This is an experimental heuristics (actually never set/detected automatically by the engine). Its purpose is to skip analysis of white moves that are considered the worst ones in order to speed up analysis.";
const wchar_t* const wszHeurSeaSnakeTT =
    L"This heuristics is for a specific dual zugzwang position type (both white and black are in zugzwang) in which black have a \"pendulum\" piece (a piece that has only two available squares). Usually white king has to walk in order to perform a tempo-loss manoeuvre on a triangle consisting of three adjacent available squares.\n\nThis is a relatively complex heuristics; for example white king's turn-back squares may dynamically change dependent on position of black pawns.\nAs a result of this complexity, this heuristics will probably not work as expected, if set manually (only if detected by the engine, all the internal structures are sure to be filled properly to make it work)\n\nExamples of such positions can be found in file sample_problems.cp: positions 371, 1737, 1995, 1996/9, 2524, 2563, 2564, 2565, 2728, 2783, 2893, 2894, 2895, 2905, 2933, 2941, 2943, 3066, 3117, 3735, 3749, 3750, 3752, 4175, 4895, 4896 etc. Search by tag 'wąż morski' (Polish for 'sea snake') may be used (or even search by heuristics, although the latter is more time-consuming).";
const wchar_t* const wszHeurFindForcedMateTT =
    L"This heuristics lets considerably speed up analysis by reducing number of moves by white: only moves that check and/or cause a mate threat are considered. There is a set of predefined/built-in exceptions. This heuristics is very useful for a very broad range of mate-in-n problems.";
const wchar_t* const wszHeurFFMPartiallyWithOtherHeurTT =
    L"This is a 'pragmatic' approach that proved to be useful (default setting in case of majority of compositions that qualify to FindForcedMate heuristics). 'Partially with other heuristics' means that these additional heuristics will be considered only near the end of the analysis (when making first moves of the analysis, only FindForcedMate heuristics will be applied)";
const wchar_t* const wszHeurFFMPartiallyWithOtherHeurAndInitialPassTT =
    L"This option lets use a pragmatic mixture of FindForcedMate passes: first FFM run with a selected set of heuristics is performed, then it is relaxed into a standard run 'partially with other heuristics' (see tooltip for this option for details)";
const wchar_t* const wszHeurFFMLetRelaxTimesTT =
    L"Use this field to instruct the engine how many FindForcedMate runs are needed. For example if #1 is selected and this field specifies to perform 2 relaxations, also passes FFM#1+ and FFM#2 will be run. After last FFM run, this heuristics will be taken off.";
const wchar_t* const wszHeurDynRelaxEdgeHeurOnAdvancedPawnTT =
    L"Dynamic heuristics relaxation is a relaxation during the analysis (removal or using a less strict one) after some event in the position occurs.\n\nIn this case the dynamic heuristics relaxation (removal of having to keep the black king near the border of the chessboard) can take place as soon as white have an advanced pawn near promotion.\n\nThere is also another option to dynamically relax heuristics as soon as some black figures are captured (a number of black figures has to be specified).\n\nThere is also a possibility to defer check - which means that when the heuristics is violated (e.g. black king is able to leave the border of the chessboard), it is not immediately triggered (checkmate isn't immediately considered doubtful) but the evaluation is postponed in order to make sure if white are able to meet the target (have promotable black pawn or capture black figure(s)) that would let dynamically relax heuristics (let avoid considering checkmate doubtful). Example of such composition is problem 475 from file sample_problems.cp. In this position white queen sometimes lets black king move to c2 (while black rook on c1), but in such case there is Qe2+ and black king has to return or black rook is lost (because after Kc3 there is Qb2+)";
const wchar_t* const wszHeurEdgeHeurDynRelaxTwoOnlyTT =
    L"If this checkbox is selected, then the dynamic relaxation will apply only to 'Don't black king out of ext.edge' (and will NOT apply to 'Don't let king out of the edge' version of heuristics)";
const wchar_t* const wszHeurLetAutoDynTT =
    L"Dynamic heuristics relaxation is a relaxation during the analysis (removal or using a less strict one) after some event in the position occurs.\n\nThe engine should also by able to perform such dynamic relaxation automatically in specific positions it finds suitable, so this option should be on. It can be off only if, for some reason, in need to increase stability.";
const wchar_t* const wszHeurLetRelaxHeuristicsTT =
    L"Heuristics dialog window displays set of heuristics used in Pass 1. However this set of heuristics may prove to be too restrictive/selective and some solution(s) may be missed in this run. This is why, when this option is on (recommended), program tries to relax set of heuristics as soon as this pass is complete. Subsequent passes with heuristics are called 1, 1b, 1c, 1d etc. There is a small button 'Show' just on the right of this check box: you can use it in order to display the whole path of heuristics relaxation. Heuristics relaxation is currently a fully automated process and there is no possibility to change its order.\n\nIf both heuristics relaxation and pass 2 are off, then additional threads may be spawned in order to speed up analysis (thus, it may be very advantageous to clear both checkboxes, if user would like to make the analysis of this particular heuristical pass as fast as possible)";
const wchar_t* const wszHeurLetRunPassTwoTT =
    L"While passes with heuristics are numbered 1, 1b, 1c and so on, pass 2 is a pass without heuristics (so it is expected to run very slow, but it will find all the solutions that might be missed in runs with heuristics)\n\nNote that there is an important exception: there is also an implicit heuristics called 'Quick mode' (set in Options dialog) and if quick mode is on, this implicit heuristics is used also in Pass 2.\nThus, in order to perform a run that is really without any heuristics, Safe mode should be used (Quick mode should be off).\n\nIf both heuristics relaxation and pass 2 are off, then additional threads may be spawned in order to speed up analysis (thus, it may be very advantageous to clear both checkboxes, if user would like to make the analysis of this particular heuristical pass as fast as possible)";
const wchar_t* const wszHeurFallbackEnabledTT =
    L"This option enables dynamic heuristics fallback. Heuristics fallback is an operation opposite to heuristics relaxation: after a few/several moves the position type may change so significantly that it may be reasonable to use stricter heuristics in the remaining variant in order to obtain solution in an efficient way (fast).\n\nAn example is position 4472 from file sample_problems.cp: after first five moves position type changes: white king occupies a good position blocking black pawn near promotion, while black king is forced to edge of the chessboard. Now more strict heuristics not to let black king move can be applied (any move by black king without immediate mate will now mean 'mate doubtful')";
const wchar_t* const wszHeurSortIndicationsTT =
    L"Sort indications sometimes help to speed up solving. They let improve sorting moves by white only. For example in regression tests the following problems use sort indications (see file sample_problems.cp):\n1920: 1.Kd4-e5; 2.Nf6-g8; 3.Ng8-h6; 4.Nh6-f5; 5.Nf5-e3; 6.Ne3:f1\n3402: 5.Bc5-b4\n7374: 1.Bh4-f2\n\nNote that there is a simpler alternative to use the option 'Use main variant as sort indications' that may be particularly powerful with 'Also other variants'. If this option on, all variants saved by user are treated as sort indications.";
// The depth is typed in moves but stored in plies, and a blank field is stored as -1;
// BuildRightColumn and FillHeuristicsFromDlgControls convert in opposite directions.
const wchar_t* const wszOptionLFQMDepth =
    L"In every position that engine analyzes, first it runs search for a short mate. Leave this field blank for default depth (usually #7, rarely engine selects #6 or #8), which is recommended. Occasionally (in very specific positions) it may turn out that another value of this parameter speeds up solving.";

using B = TChessboard;

// A square as the fields show it ("E4"); empty for none (64 or more, or negative).
wxString SquareText(int square)
{
    // Squares are numbered 0 to 63 along the ranks, so the remainder by 8 gives the file and the
    // quotient the rank: 28 is 'A' + 4 and '1' + 3, "E4". The parameter is an int so that both
    // marks for "no square", 255 in an unsigned field and -1 in a signed one, arrive out of range
    // and give an empty text.
    if (square < 0 || square >= 64) return wxString();
    return wxString::Format("%c%c", 'A' + square % 8, '1' + square / 8);
}

// Besides feeding ReadNumber, the trimmed text tells a typed "0" from text without a number:
// wcstol gives 0 for both, so callers that accept 0 compare this text with "0" as well.
std::wstring Trimmed(const wxTextCtrl* field) { return Trim(field->GetValue().ToStdWstring(), L' '); }

// A decimal number from the start of the trimmed text; characters after it are ignored.
long ReadNumber(const wxTextCtrl* field) { return std::wcstol(Trimmed(field).c_str(), nullptr, 10); }

// Returns false in every case, so that a check in FillHeuristicsFromDlgControls can show its
// message and leave the method in one return statement.
bool Refuse(const std::wstring& text)
{
    MessageBoxWxW(hMainWindow, text.c_str(), LangInformationCaption(), MB_ICONINFORMATION);
    return false;
}

// Code 0 is not a black piece; any other code is judged by its BLACK bit alone, so pawns and the
// king count too.
bool IsBlackPiece(unsigned char code) { return code != 0 && (code & BLACK) != 0; }

// Gives -1, 0 or 1, which FindPinnedPiece uses as the step along one axis: a king four files to
// the right gives +1, one on the same file gives 0.
int Sign(int v) { return (v > 0) - (v < 0); }

// The key white figure's pinned black piece: walking from the key square towards the black
// king, the first black piece that cannot move along the line (a rook on a diagonal, a bishop
// on a file or rank, a knight on any); 255 when the walk leaves the board first.
unsigned char FindPinnedPiece(const TChessboard& board, int key, int df, int dr)
{
    // The key square and the king's square must differ, or both steps would be 0 and the walk
    // would never move on. The caller sees to this, since it has found a white piece on the key
    // square, and it has also checked that the two squares share a rank, file or diagonal. For key
    // A1 (0) and king E5 (36) both steps are +1 and the walk visits 9, 18, 27 and so on.
    const bool diagonal = df != 0 && dr != 0;
    const int sf = Sign(df), sr = Sign(dr);
    // The walk starts one step away from the key square, so the key figure itself is not tested.
    // File and rank are bounded separately because a bare square number would wrap from the H file
    // to the A file of the next rank.
    for (int f = key % 8 + sf, r = key / 8 + sr; f >= 0 && f < 8 && r >= 0 && r < 8; f += sf, r += sr) {
        const unsigned char code = board.m_arBoard[r * 8 + f];
        // A queen is not looked for, because she can move along either kind of line and so is not
        // immobile on it. On a diagonal the piece sought is a rook or a knight, on a rank or file
        // a bishop or a knight.
        if (code == (diagonal ? BR : BB) || code == BN) return static_cast<unsigned char>(r * 8 + f);
    }
    return 255;
}

}  // namespace

// Makes no controls yet: that is left to Create, which can report a failure by its return value
// where a constructor could not. An object whose Create failed still has to be destroyed, because
// the destructor takes back the count of open dialogs raised here.
HeurSelDlg::HeurSelDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Heuristics selection", wxDefaultPosition, wxSize(908, 760), wxDEFAULT_DIALOG_STYLE,
               "dialog")
{
    ++g_nOpenDialogsCount;
    // The char hook is sent before the focused control gets the key, so Return and Escape work
    // while the cursor stands in a text field or on a button.
    Bind(wxEVT_CHAR_HOOK, &HeurSelDlg::OnChar, this);
}

HeurSelDlg::~HeurSelDlg() { --g_nOpenDialogsCount; }

// Turns an exception from Build into a message and false. After false the dialog may be only
// partly built, with control pointers not yet set, so it must not be shown.
bool HeurSelDlg::Create()
{
    try {
        Build();
        return true;
    } catch (...) {
        MessageBoxWxW(hMainWindow, L"An error occurred", LangInformationCaption(), MB_ICONINFORMATION);
        return false;
    }
}

// Makes all controls, lays them out, repairs the tab order and binds the buttons, in that order.
// The buttons are bound last because their pointers are set by BuildRightColumn.
void HeurSelDlg::Build()
{
    TChessboard* board = g_pChessboardForHeurSelDialogBox;
    // The row builders use the board and its problem without asking again, so missing ones are
    // caught here; the exception ends in Create, which reports it and returns false.
    if (!board || !board->m_pStack || !board->m_pProblem) throw std::runtime_error("no board");
    SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString,
                   wxFONTENCODING_DEFAULT));
    // Every initial value follows the word as the dialog opened, also after the sea-snake
    // set-up changed the board.
    const uint32_t word = board->m_nSpecialHeuristics;
    // Two columns: the heuristics on the left, their squares and forms on the right; the
    // first row holds the black-king rows beside the dynamic relaxation box.
    // The groups are made in the order the layout needs; the controls of each group are
    // counted (the dialog's children in creation order) so that the keyboard's tab order can
    // be put right afterwards.
    const auto made = [this] { return GetChildren().GetCount(); };
    // Two columns, with gaps of 16 pixels between them and 2 between the rows. The grid is filled
    // from left to right, so each row has to add exactly two items, which AddGridRow sees to for
    // the later rows.
    auto* grid = new wxFlexGridSizer(2, wxSize(16, 2));
    auto* kingRows = new wxBoxSizer(wxVERTICAL);
    // The column of king rows takes the first cell while it is still empty; BuildKingRows fills it
    // afterwards. That method also appends further rows to the grid, so the relaxation box has to
    // be added before it runs, or the box would not land in the cell beside the king rows.
    grid->Add(kingRows);
    // Each of these counts is the index of the first child that the next group makes. A static box
    // counts as one child, because its controls are children of the box and not of the dialog: if
    // the relaxation box starts at 0, the king group starts at 1.
    const std::size_t dynamicRelaxation = made();
    grid->Add(BuildDynamicRelaxationBox(), 0, wxBOTTOM, 6);
    const std::size_t king = made();
    BuildKingRows(word, *kingRows, *grid);
    const std::size_t position = made();
    BuildPositionRows(word, *grid);
    auto* upper = new wxBoxSizer(wxHORIZONTAL);
    upper->Add(grid);
    upper->AddSpacer(16);
    const std::size_t right = made();
    upper->Add(BuildRightColumn(), 0, wxEXPAND);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(upper, 0, wxALL, 8);
    const std::size_t forcedMate = made();
    all->Add(BuildForcedMateGroup(word), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    const std::size_t end = made();
    // Sets the window to the size its controls need, which replaces the size given to the
    // constructor, and makes that the smallest size allowed.
    SetSizerAndFit(all);
    // Tab walks the black-king rows, the position rows, the forced-mate group, the dynamic
    // relaxation box and then the right-hand column.
    const std::vector<wxWindow*> children(GetChildren().begin(), GetChildren().end());
    // The children were copied to a vector first because MoveAfterInTabOrder rearranges the
    // parent's own list, which would shift the counted positions during the loop.
    std::vector<wxWindow*> order;
    // Each pair is a half-open range of child indexes, from the first control of a group up to the
    // first of the group made after it. Together the five ranges cover the children from the
    // relaxation box to the end without overlap, so a new group needs its own mark and its own
    // pair here.
    for (const auto [from, to] : {std::pair{king, position}, {position, right}, {forcedMate, end},
                                  {dynamicRelaxation, king}, {right, forcedMate}})
        order.insert(order.end(), children.begin() + static_cast<std::ptrdiff_t>(from),
                     children.begin() + static_cast<std::ptrdiff_t>(to));
    // Each control is put directly behind its predecessor, which chains the whole list. It starts
    // at 1 because the first control has nothing to follow. Controls inside a static box keep
    // their own order and move along with the box.
    for (std::size_t i = 1; i < order.size(); ++i) order[i]->MoveAfterInTabOrder(order[i - 1]);
    m_pShow->Bind(wxEVT_BUTTON, &HeurSelDlg::OnShow, this);
    m_pSortIndications->Bind(wxEVT_BUTTON, &HeurSelDlg::OnSortIndications, this);
    m_pOK->Bind(wxEVT_BUTTON, &HeurSelDlg::OnOK, this);
    m_pCancel->Bind(wxEVT_BUTTON, &HeurSelDlg::OnCancel, this);
}

namespace {

// Control makers of the dialog: every control with id -1, placed by the dialog's sizers, not
// at fixed pixel places: GTK's controls are taller than fixed places allow for (see
// MakeDialogRow). This dialog's labels are English in every language, so only the height
// would overlap here.
struct TMaker {
    // Either the dialog itself or a static box. The parent deletes its child windows, so the
    // controls made here with new are not deleted by this code.
    wxWindow* m_pParent;

    wxCheckBox* Check(const wxString& text, bool ticked, const wchar_t* tip = nullptr) const
    {
        auto* box = new wxCheckBox(m_pParent, wxID_ANY, text);
        box->SetValue(ticked);
        if (tip) box->SetToolTip(tip);
        return box;
    }
    // A button made with first set opens a new radio group, and those made after it without the
    // flag join that group, so the order of the calls decides which buttons exclude each other.
    // SetValue is called just for the selected button, since the others go off by themselves.
    wxRadioButton* Radio(const wxString& text, bool first, bool selected, const wchar_t* tip = nullptr) const
    {
        auto* button =
            new wxRadioButton(m_pParent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
        if (selected) button->SetValue(true);
        if (tip) button->SetToolTip(tip);
        return button;
    }
    // The width is in pixels and can be chosen for each field, while the height stays at 21. The
    // value is only the starting text; nothing is checked until the dialog is confirmed.
    wxTextCtrl* Field(const wxString& value, int width = 30, const wchar_t* tip = nullptr) const
    {
        auto* field = new wxTextCtrl(m_pParent, wxID_ANY, value, wxDefaultPosition, wxSize(width, 21));
        if (tip) field->SetToolTip(tip);
        return field;
    }
    wxStaticText* Label(const wxString& text) const { return new wxStaticText(m_pParent, wxID_ANY, text); }
};

// A row of the two-column grid: the heuristic on the left, its details (or nothing) on the right.
void AddGridRow(wxFlexGridSizer& grid, wxSizer* left, wxSizer* right)
{
    // A missing side still gets an empty spacer. Without it the next item would slide into the
    // free cell, and every later row would have its left and right halves exchanged.
    if (left)
        grid.Add(left, 0, wxALIGN_CENTER_VERTICAL);
    else
        grid.AddSpacer(0);
    if (right)
        grid.Add(right, 0, wxALIGN_CENTER_VERTICAL);
    else
        grid.AddSpacer(0);
}

}  // namespace

// Fills the column of king rows and then adds grid rows for the heuristics that follow it. The
// controls are made in reading order because their creation order is also the tab order inside the
// group, so a control moved on the screen should be moved in the code as well.
void HeurSelDlg::BuildKingRows(uint32_t word, wxBoxSizer& kingRows, wxFlexGridSizer& grid)
{
    const TChessboard& board = *g_pChessboardForHeurSelDialogBox;
    const B::TThreadInfo& info = board.GetThreadInfo();
    const TMaker make{this};
    // One bit of the word serves two check boxes, and a flag in the thread info says which of them
    // is meant. With SH_KEEPKINGONTHEEDGE set and m_bKeepKingOnEdgeStrict on, "Don't let bl.king
    // move" is ticked and "out of the edge" is clear; with the flag off it is the other way round.
    // The ext.edge pair works the same way with m_bExtEdgeStrict.
    const bool edge = word & B::SH_KEEPKINGONTHEEDGE, extEdge = word & B::SH_KEEPKINGWITHINEXTEDGE;
    m_pKingMove = make.Check("Don't let bl.king move (unless immed.mate)", edge && info.m_bKeepKingOnEdgeStrict,
                             wszHeurStrictTT);
    m_pAllowExc = make.Check("allow exc", edge && info.m_bKeepKingOnEdgeStrict && info.m_bKeepKingOnEdgeAlmostStrict,
                             wszHeurAlmostStrictTT);
    m_pKingEdge = make.Check("Don't let bl.king out of the edge", edge && !info.m_bKeepKingOnEdgeStrict,
                             wszHeurDontLetKingOOBTT);
    m_pInclB2B7 = make.Check("incl.b2/b7/g2/g7", edge && !info.m_bKeepKingOnEdgeStrict && info.m_bInclCorner);
    wxStaticText* king = make.Label("Don't let bl.king");
    m_pExtEdge = make.Check("out of ext.edge", extEdge && !info.m_bExtEdgeStrict, wszHeurDontLetKingOOB2TT);
    m_pMoveUnlessOnEdge =
        make.Check("move unless on edge", extEdge && info.m_bExtEdgeStrict, wszHeurDontLetKingOOB2StrictTT);
    m_pNearCorner = make.Check("Keep king near corner, max", word & B::SH_KEEPKINGNEARCORNER, wszHeurKeepKingNearCornerTT);
    // The sign carries the unit: a positive distance counts squares, a negative one king moves. So
    // 3 is shown as "3" with "sqrs." and -2 as "2" with "moves away"; 0 falls under squares.
    const int corner = info.m_cKingNearCornerDistance;
    m_pCornerDistance = make.Field(wxString::Format("%d", corner < 0 ? -corner : corner), 25);
    m_pCornerSquares = make.Radio("sqrs.", true, corner >= 0);
    m_pCornerMoves = make.Radio("moves away", false, corner < 0);
    m_pSurrounded = make.Check("Assert black king surrounded", word & B::SH_ASSERTBLACKKINGSURROUNDED, wszHeurAssertBksTT);
    m_pSurroundedStrict = make.Check("strict (max 2 free sqrs)",
                                     (word & B::SH_ASSERTBLACKKINGSURROUNDED) && info.m_bAssertSurroundedParam);
    m_pSweepingRook = make.Check("Sweeping white rook", word & B::SH_SWEEPINGWHITEROOK, wszHeurSweepingWhiteRookTT);
    m_pCaptureKnight = make.Check("Capture black knight", word & B::SH_CAPTUREKNIGHT, wszHeurCaptureKnightTT);
    m_pDontRecede = make.Check("Don't recede black king", word & B::SH_DONTRECEDEBLACKKING, wszHeurDontRecedeBlackKingTT);
    m_pKingsNear = make.Check("Are kings near?", word & B::SH_AREKINGSNEAR, wszHeurAreKingsNearTT);
    m_pSaveQueen = make.Check("Save queen/rook", word & B::SH_SAVEQUEENROOK, wszHeurSaveQueenTT);
    // Eight rows go into the left column, under each other. They are added to kingRows and not to
    // the grid, so together they share the one grid cell beside the relaxation box.
    for (wxSizer* row :
         {MakeDialogRow({m_pKingMove, m_pAllowExc}), MakeDialogRow({m_pKingEdge, m_pInclB2B7}),
          MakeDialogRow({king, m_pExtEdge, m_pMoveUnlessOnEdge}),
          MakeDialogRow({m_pNearCorner, m_pCornerDistance, m_pCornerSquares, m_pCornerMoves}),
          MakeDialogRow({m_pSurrounded, m_pSurroundedStrict}), MakeDialogRow({m_pSweepingRook, m_pCaptureKnight}, 12),
          MakeDialogRow({m_pDontRecede, m_pKingsNear}, 12), MakeDialogRow({m_pSaveQueen})})
        kingRows.Add(row, 0, wxBOTTOM, 2);

    // The two pawn boxes show the mode number: 1 ticks "including pawns", 2 or more ticks
    // "including promotable pawns", 0 neither. All three boxes stay clear when the heuristic's bit
    // is off, whatever mode is stored.
    const bool dontLose = word & B::SH_DONTLOSEANYFIGURES;
    m_pDontLose = make.Check("Don't lose any figures", dontLose, wszHeurDontLoseAnyFiguresTT);
    m_pInclPawns = make.Check("including pawns", dontLose && info.m_nDontLoseFiguresMode == 1);
    m_pInclPromotablePawns =
        make.Check("including promotable pawns", dontLose && info.m_nDontLoseFiguresMode >= 2);
    AddGridRow(grid, MakeDialogRow({m_pDontLose}), MakeDialogRow({m_pInclPawns, m_pInclPromotablePawns}));
    m_pMainDiagonal = make.Check("Don't leave main diagonal (wh.bishop)", word & B::SH_DONTLEAVEMAINDIAGONAL,
                                 wszHeurDontLeaveMainDiagonalTT);
    wxStaticText* diagonal = make.Label("Black piece not let leave main diagonal:");
    // The square is shown even when the heuristic is off, because FillHeuristicsFromDlgControls
    // also reads this field whatever the check box says. A stored 255 gives an empty field.
    m_pMainDiagonalPiece = make.Field(SquareText(info.m_cMainDiagonalSquare));
    AddGridRow(grid, MakeDialogRow({m_pMainDiagonal}), MakeDialogRow({diagonal, m_pMainDiagonalPiece}));
    // Two bits are shown as one check box and a radio pair: the box is ticked for either bit and
    // the radio button tells which one. With both bits set, "any figure move" is selected last and
    // wins. With neither set the radio choice has no effect, since the bits are written back only
    // if the box is ticked.
    const bool queen = word & B::SH_DONTLETPROMOTEDQUEENMOVE, any = word & B::SH_DONTLETPROMOTEDFIGUREMOVE;
    m_pPromoted = make.Check("Don't let promoted", queen || any, wszHeurDontLetPromotedMoveTT);
    m_pPromotedQueen = make.Radio("queen", true, queen);
    m_pPromotedAny = make.Radio("any figure move", false, any);
    m_pPromotedStrict = make.Check("strict (fewer exceptions)", info.m_bDontLetPromotedStrict);
    AddGridRow(grid, MakeDialogRow({m_pPromoted, m_pPromotedQueen, m_pPromotedAny}), MakeDialogRow({m_pPromotedStrict}));
    m_pQueenCheckTwice = make.Check("Don't let promoted queen check twice", word & B::SH_DONTLETBLACKQUEENCHECKTWICE,
                                    wszHeurDontLetBlackQueenCheckTwiceTT);
    AddGridRow(grid, MakeDialogRow({m_pQueenCheckTwice}), nullptr);
    const bool unblock = word & B::SH_DONTLETFIGUREUNBLOCK;
    m_pUnblock = make.Check("Don't let unblock figure", unblock, wszHeurDontLetUnblockFigureTT);
    auto* squares = new wxBoxSizer(wxHORIZONTAL);
    // All eight fields exist in any case, but just the first m_nDLFUCount of them get a text, and
    // only while the heuristic is on. With a count of 2 the first two show squares and the other
    // six are empty.
    for (int i = 0; i < 8; ++i) {
        m_arUnblockSquares[i] =
            make.Field(unblock && i < info.m_nDLFUCount ? SquareText(info.m_arDLFUSquares[i]) : wxString());
        squares->Add(m_arUnblockSquares[i], 0, wxRIGHT, 5);
    }
    AddGridRow(grid, MakeDialogRow({m_pUnblock}), squares);
    m_pUnblockDynamic = make.Check("let program apply this heuristics dynamically", info.m_nDLFUParam);
    AddGridRow(grid, nullptr, MakeDialogRow({m_pUnblockDynamic}));
}

// Adds the rows for the remaining heuristics that depend on squares, lines or moves. The board is
// taken as changeable here, unlike in the other builders, because the sea-snake test near the end
// can alter the board, its thread info and its problem.
void HeurSelDlg::BuildPositionRows(uint32_t word, wxFlexGridSizer& grid)
{
    TChessboard& board = *g_pChessboardForHeurSelDialogBox;
    B::TThreadInfo& info = board.GetThreadInfo();
    TProblem& problem = *board.m_pProblem;
    const TMaker make{this};
    m_pReduceToGlobReg = make.Check("Try reduce pos.to global reg. (endgame tablebase)",
                                    word & B::SH_REDUCTIONTOGLOBREGPOS, wszHeurReduceToGlobRegPosTT);
    AddGridRow(grid, MakeDialogRow({m_pReduceToGlobReg}), nullptr);
    m_pThreeMoves = make.Check("Check position on 3 moves to mate", word & B::SH_3MOVESTOMATE, wszHeur3MovesToMateTT);
    AddGridRow(grid, MakeDialogRow({m_pThreeMoves}), nullptr);
    m_pSingleQueenMate = make.Check("Single queen mate", word & B::SH_SINGLEQUEENMATE, wszHeurSingleQueenMateTT);
    // The label with the squares is made only if the heuristic was on when the dialog opened;
    // ticking the box later does not bring it up.
    if (word & B::SH_SINGLEQUEENMATE) m_pSingleQueenMateSquares = make.Label(GetSingleQueenMateInfo(&board));
    AddGridRow(grid, MakeDialogRow({m_pSingleQueenMate}), MakeDialogRow({m_pSingleQueenMateSquares}));
    m_pOneColour = make.Check("One color play possible", word & B::SH_ONECOLORPLAYPOSSIBLE, wszHeurOneColorPlayTT);
    AddGridRow(grid, MakeDialogRow({m_pOneColour}), nullptr);
    const bool keyFigure = word & B::SH_KEYWHITEFIGURE;
    m_pKeyWhiteFigure = make.Check("Key white figure", keyFigure, wszHeurKeyWhiteFigureTT);
    // The stored square is a signed char, in which -1 stands for none. If the bit is set but no
    // square is stored, the field is therefore empty and has to be filled in before OK is
    // accepted.
    m_pKeyWhiteFigureSquare = make.Field(keyFigure ? SquareText(info.m_cKeyWhiteFigure) : wxString());
    AddGridRow(grid, MakeDialogRow({m_pKeyWhiteFigure}), MakeDialogRow({m_pKeyWhiteFigureSquare}));
    const bool keyLine = word & B::SH_KEYLINE;
    m_pKeyLine = make.Check("Key line (vertical)", keyLine, wszHeurKeyLineTT);
    // A file of 8 or more shows as empty: a refused key-line entry leaves the bit set with the
    // file at 255 (none), which has no letter and would show as a stray character.
    m_pKeyLineFile = make.Field(keyLine && problem.m_nKeyLine < 8 ? wxString(wxUniChar('A' + problem.m_nKeyLine))
                                                                   : wxString());
    AddGridRow(grid, MakeDialogRow({m_pKeyLine}), MakeDialogRow({m_pKeyLineFile}));
    const bool keyDiagonal = word & B::SH_KEYDIAGONAL;
    m_pKeyDiagonal = make.Check("Key diagonal", keyDiagonal, wszHeurKeyDiagonalTT);
    // Both ends of the diagonal sit in one 16-bit value, the first square in the low byte and the
    // second in the high byte. For A1 and H8 the value is 0 + 256 * 63 = 16128, which splits into
    // 0 and 63 again. The mark for none, 0xFFFF, gives 255 twice and so two empty fields.
    m_pKeyDiagonal1 = make.Field(keyDiagonal ? SquareText(problem.m_nKeyDiagonal & 0xFF) : wxString());
    m_pKeyDiagonal2 = make.Field(keyDiagonal ? SquareText(problem.m_nKeyDiagonal >> 8) : wxString());
    AddGridRow(grid, MakeDialogRow({m_pKeyDiagonal}), MakeDialogRow({m_pKeyDiagonal1, m_pKeyDiagonal2}, 5));
    const bool zugzwang = word & B::SH_ZUGZWANG;
    m_pZugzwang = make.Check("Zugzwang position to return to", zugzwang, wszHeurZugzwangTT);
    wxStaticText* after = make.Label("after");
    // This text is also the measure for a change: on confirmation the field is compared with
    // GetZugzwangInfo again, and the moves are parsed only if the two differ.
    m_pZugzwangMoves = make.Field(zugzwang ? wxString(GetZugzwangInfo(&board)) : wxString());
    AddGridRow(grid, MakeDialogRow({m_pZugzwang}), MakeDialogRow({after, m_pZugzwangMoves}, 5));
    const bool skip = word & B::SH_SKIPWORSTWHITEMOVES;
    // Both boxes stand for the single bit SH_SKIPWORSTWHITEMOVES, and m_bSkipPassiveWhiteMoves
    // picks the one to tick, so at most one of them is ticked when the dialog opens.
    m_pSkipPassive = make.Check("Skip passive wh.moves", skip && info.m_bSkipPassiveWhiteMoves);
    m_pSkipWorst =
        make.Check("Skip worst wh.moves", skip && !info.m_bSkipPassiveWhiteMoves, wszHeurSkipWorstWhiteMovesTT);
    AddGridRow(grid, MakeDialogRow({m_pSkipPassive, m_pSkipWorst}, 5), nullptr);
    m_pSeaSnake = make.Check("Sea snake", word & B::SH_SEASNAKE, wszHeurSeaSnakeTT);
    wxStaticText* approach = make.Label("approach");
    // The sea-snake fields start empty because their squares may become known only through the
    // test further down; showSquares fills them in both cases where there is something to show.
    m_pApproach = make.Field(wxString());
    wxStaticText* turnBack = make.Label("turn back");
    m_pTurnBack = make.Field(wxString());
    AddGridRow(grid, MakeDialogRow({m_pSeaSnake}), MakeDialogRow({approach, m_pApproach, turnBack, m_pTurnBack}, 5));
    wxStaticText* pendulum = make.Label("pendulum");
    m_pPendulum1 = make.Field(wxString());
    m_pPendulum2 = make.Field(wxString());
    wxStaticText* onlyAfter = make.Label("only after");
    m_pOnlyAfter = make.Field(wxString(), 60);
    AddGridRow(grid, nullptr, MakeDialogRow({pendulum, m_pPendulum1, m_pPendulum2, onlyAfter, m_pOnlyAfter}, 5));
    // Reads the squares from the thread info at the time of the call and not when the lambda is
    // made. The second call depends on this, as it has to show what
    // ShouldUseSeaSnakeAfterFirstMove has just stored.
    auto showSquares = [&] {
        const B::TSeaSnakeInfo& snake = info.m_seaSnakeInfo;
        m_pApproach->SetValue(SquareText(snake.m_cApproachSquare));
        m_pTurnBack->SetValue(SquareText(snake.m_cTurnBackSquare));
        m_pPendulum1->SetValue(SquareText(snake.m_cPendulumSquare1));
        m_pPendulum2->SetValue(SquareText(snake.m_cPendulumSquare2));
    };
    if (word & B::SH_SEASNAKE) {
        showSquares();
    } else {
        // The sea snake may apply after one of White's first moves: the test fills the
        // problem's only-after moves and the squares.
        board.ShouldUseSeaSnakeAfterFirstMove(g_nMovesForHeurSelDialogBox, g_pMovesForHeurSelDialogBox);
        // Moves in this set mean that the sea snake applies only after one of them. The box is
        // ticked although the bit is not set in the word, and FillHeuristicsFromDlgControls uses
        // the same set to decide whether it may touch the bit. The two disabled fields keep their
        // text and are still read on confirmation.
        if (!problem.m_seaSnakeOnlyAfter.empty()) {
            m_pSeaSnake->SetValue(true);
            m_pOnlyAfter->SetValue(GetSeaSnakeMovesAfterFirstMoveInHeurSel());
            showSquares();
            m_pApproach->Enable(false);
            m_pTurnBack->Enable(false);
            // The sea snake and the forced-mate search exclude each other, as the check on
            // confirmation also says, so the forced-mate bit is taken out of the board's word.
            // m_nHeuristicsParams is calculated anew because it has to match the changed word.
            // This acts on the board at once, while the dialog is still being built.
            if (board.m_nSpecialHeuristics & B::SH_FINDFORCEDMATE) {
                board.m_nSpecialHeuristics &= ~static_cast<uint32_t>(B::SH_FINDFORCEDMATE);
                board.m_nHeuristicsParams = board.CalcHeuristicsParams<false>();
            }
        }
    }
}

// Lays out the forced-mate controls and hands the sizer to Build, which places it across the full
// width below the two columns.
wxSizer* HeurSelDlg::BuildForcedMateGroup(uint32_t word)
{
    const B::TThreadInfo& info = g_pChessboardForHeurSelDialogBox->GetThreadInfo();
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, wxString());
    // The controls belong to the static box and not to the dialog, so Build sees the whole group
    // as a single child when it arranges the tab order.
    const TMaker make{box->GetStaticBox()};
    auto* grid = new wxFlexGridSizer(2, wxSize(16, 2));
    m_pFFM = make.Check("First run Find Forced Mate", word & B::SH_FINDFORCEDMATE, wszHeurFindForcedMateTT);
    static const char* const kLevels[8] = {"check+excps", "threat #1", "#1+", "#2", "#2+", "#3", "#4", "#5"};
    auto* levels = new wxBoxSizer(wxHORIZONTAL);
    // The stored level is the button's index plus 2: "check+excps" is level 2, "#2" at index 3 is
    // level 5 and "#5" at index 7 is level 9. FillHeuristicsFromDlgControls uses the same offset,
    // so a level added or moved in kLevels changes the meaning of stored numbers and the upper
    // limit of 9 there.
    for (int i = 0; i < 8; ++i) {
        m_arFFMLevels[i] = make.Radio(kLevels[i], i == 0, info.m_nFFMLevel == i + 2);
        levels->Add(m_arFFMLevels[i], 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 4);
    }
    AddGridRow(*grid, MakeDialogRow({m_pFFM}), levels);
    m_pFFMAddCaptures =
        make.Check("add captures of fig.in bl.king neighborh.in FFM #2/#2+...", info.m_nFFMWidth);
    AddGridRow(*grid, nullptr, MakeDialogRow({m_pFFMAddCaptures}));
    wxStaticText* other = make.Label("FFM with other heuristics");
    // 0 means No, 1 means Yes and -1 means Partially. The last is split over two buttons by
    // m_bFFMExtraBit, so -1 with the bit set selects the one with the initial pass.
    const signed char withOther = info.m_cFFMOtherHeuristics;
    m_pFFMNo = make.Radio("No", true, withOther == 0);
    m_pFFMYes = make.Radio("Yes", false, withOther == 1);
    m_pFFMPartially = make.Radio("Partially", false, withOther == -1 && !info.m_bFFMExtraBit,
                                 wszHeurFFMPartiallyWithOtherHeurTT);
    m_pFFMPartiallyInitial = make.Radio("Partially + initial pass with edge heur.", false,
                                        withOther == -1 && info.m_bFFMExtraBit,
                                        wszHeurFFMPartiallyWithOtherHeurAndInitialPassTT);
    AddGridRow(*grid, MakeDialogRow({other}),
               MakeDialogRow({m_pFFMNo, m_pFFMYes, m_pFFMPartially, m_pFFMPartiallyInitial}));
    wxStaticText* relax = make.Label("Let relax FFM");
    m_pFFMRelax = make.Field(wxString::Format("%u", static_cast<unsigned>(info.m_nFFMExtraLevels)), 30,
                             wszHeurFFMLetRelaxTimesTT);
    wxStaticText* times = make.Label("time(s) and");
    m_pFFMTwice = make.Check("run the whole FFM cycle twice (first with all other heuristics on)", info.m_bFFMWithOtherHeuristics);
    AddGridRow(*grid, MakeDialogRow({relax}), MakeDialogRow({m_pFFMRelax, times, m_pFFMTwice}, 5));
    box->Add(grid, 0, wxALL, 4);
    return box;
}

// Takes no heuristics word, since everything it shows comes from the thread info. Its controls are
// children of the static box, as in the forced-mate group.
wxSizer* HeurSelDlg::BuildDynamicRelaxationBox()
{
    const B::TThreadInfo& info = g_pChessboardForHeurSelDialogBox->GetThreadInfo();
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Dynamically relax edge/ext.edge heuristics");
    const TMaker make{box->GetStaticBox()};
    m_pOnAdvancedPawn = make.Check("on advanced pawn", info.m_arEdgeParams[RELAX_EDGE_ON_ADVANCED_PAWN],
                                   wszHeurDynRelaxEdgeHeurOnAdvancedPawnTT);
    wxStaticText* captured = make.Label("on figure(s) captured");
    // The slots of m_arEdgeParams are mostly flags, but this one is a count of captured figures,
    // where 0 switches the relaxation by captures off.
    m_pFiguresToCapture = make.Field(wxString::Format("%u", info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES]));
    wxStaticText* off = make.Label("(0 = off)");
    m_pAlsoPawns = make.Check("also pawn(s)", info.m_arEdgeParams[RELAX_EDGE_COUNT_PAWNS]);
    wxStaticText* defer = make.Label("defer check");
    // The number is kept unsigned but shown as signed, so a stored 0xFFFF appears as -1 and not as
    // 65535.
    m_pDeferMoves = make.Field(wxString::Format("%d", static_cast<int16_t>(info.m_shEdgeD)));
    wxStaticText* moves = make.Label("moves");
    m_pExtEdgeOnly = make.Check("applicable for ext.edge version ONLY", info.m_arEdgeParams[RELAX_EXT_EDGE_ONLY],
                                wszHeurEdgeHeurDynRelaxTwoOnlyTT);
    m_pSkipDefer = make.Check("skip defer check if balance change impossible",
                              info.m_arEdgeParams[SKIP_DEFER_IF_NO_BALANCE_CHANGE]);
    m_pAutoDynRelax = make.Check("let program automatically dyn.relax heuristics", info.m_arEdgeParams[AUTO_DYN_RELAX],
                                 wszHeurLetAutoDynTT);
    // The two number fields stand one above the other, after their labels.
    auto* numbers = new wxFlexGridSizer(2, wxSize(4, 2));
    numbers->Add(captured, 0, wxALIGN_CENTER_VERTICAL);
    numbers->Add(MakeDialogRow({m_pFiguresToCapture, off, m_pAlsoPawns}));
    numbers->Add(defer, 0, wxALIGN_CENTER_VERTICAL);
    numbers->Add(MakeDialogRow({m_pDeferMoves, moves}));
    box->Add(m_pOnAdvancedPawn, 0, wxALL, 2);
    box->Add(numbers, 0, wxALL, 2);
    for (wxWindow* check : {m_pExtEdgeOnly, m_pSkipDefer, m_pAutoDynRelax}) box->Add(check, 0, wxALL, 2);
    return box;
}

// Makes the column with the passes, the quicker-mate depth and the buttons. Build puts this group
// last in the tab order, so OK and Cancel come at the end of the walk through the dialog.
wxSizer* HeurSelDlg::BuildRightColumn()
{
    const TChessboard& board = *g_pChessboardForHeurSelDialogBox;
    const B::TThreadInfo& info = board.GetThreadInfo();
    const TMaker make{this};
    m_pLetRelax = make.Check("Let relax heuristics", info.m_bRelaxAllowed, wszHeurLetRelaxHeuristicsTT);
    m_pShow = new wxButton(this, wxID_ANY, "Show", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    // At least 40 pixels wide; its height is the toolkit's, since 17 pixels cut its label
    // under GTK.
    m_pShow->SetMinSize(wxSize(40, -1));
    m_pPassTwo = make.Check("Let run pass 2 (without heuristics)", info.m_bPassTwoAllowed, wszHeurLetRunPassTwoTT);
    m_pFallback = make.Check("Enable heur.fallback", info.m_bStrictFallbackAllowed, wszHeurFallbackEnabledTT);
    wxStaticText* depth = make.Label("Depth for quicker mate\n(empty for default)");
    const int16_t plies = board.m_pProblem->m_shLookForQuickerMateDepth;
    // A mate in d moves takes 2 * d - 1 plies, as White makes the first and the last of them.
    // Integer division turns this back: 13 / 2 + 1 = 7, and 1 / 2 + 1 = 1. A negative value means
    // the default depth and shows as a blank field.
    m_pDepth =
        make.Field(plies < 0 ? wxString() : wxString::Format("%d", plies / 2 + 1), 30, wszOptionLFQMDepth);
    m_pSortIndications = new wxButton(this, wxID_ANY, "Sort indications...");
    m_pSortIndications->SetToolTip(wszHeurSortIndicationsTT);
    m_pOK = new wxButton(this, wxID_ANY, "&OK");
    m_pCancel = new wxButton(this, wxID_ANY, "&Cancel");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(MakeDialogRow({m_pLetRelax, m_pShow}, 12), 0, wxBOTTOM, 2);
    column->Add(m_pPassTwo, 0, wxBOTTOM, 2);
    column->Add(m_pFallback, 0, wxBOTTOM, 2);
    column->Add(MakeDialogRow({depth, m_pDepth}, 10), 0, wxBOTTOM, 12);
    for (wxButton* button : {m_pSortIndications, m_pOK, m_pCancel}) column->Add(button, 0, wxBOTTOM, 6);
    // The note on the quick mode stands at the bottom of the column, beside the sea-snake rows.
    column->AddStretchSpacer();
    // The stretch spacer above takes up the spare height and so pushes this note down. That works
    // because Build adds the column with wxEXPAND, which makes it as tall as the grid beside it.
    m_pQuickMode = make.Label(GetQuickModeInfo(&board));
    column->Add(m_pQuickMode, 0, wxALIGN_RIGHT);
    return column;
}

// The one way to accept the dialog, shared by the OK button and the Return key. When the controls
// are not accepted the dialog simply stays open, so that the entry can be corrected and confirmed
// again.
void HeurSelDlg::Confirm()
{
    if (FillHeuristicsFromDlgControls(g_pChessboardForHeurSelDialogBox)) EndModal(kOK);
}

void HeurSelDlg::OnOK(wxCommandEvent&) { Confirm(); }

void HeurSelDlg::OnCancel(wxCommandEvent&) { EndModal(kCancel); }

// Return and Escape are used up here, so Return confirms the dialog even while another button,
// such as "Show", has the focus. Every other key must be passed on with Skip, or typing in the
// fields and moving with Tab would stop working.
void HeurSelDlg::OnChar(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_RETURN) {
        Confirm();
        return;
    }
    if (event.GetKeyCode() == WXK_ESCAPE) {
        EndModal(kCancel);
        return;
    }
    event.Skip();
}

void HeurSelDlg::OnSortIndications(wxCommandEvent&) { ShowSortIndicationsDialog(); }

void HeurSelDlg::DisplaySortIndicationsDlg() { ShowSortIndicationsDialog(); }

// Checks the controls group by group and writes each group to the board, its thread info and its
// problem. The first entry that is not accepted ends the method with false, and the groups after
// it are then neither read nor written. Since a later attempt starts again from the top, the
// values of an earlier one are overwritten as far as it gets. True is returned only after the
// derived parameters have been brought up to date.
bool HeurSelDlg::FillHeuristicsFromDlgControls(TChessboard* board)
{
    try {
        B::TThreadInfo& info = board->GetThreadInfo();
        TProblem& problem = *board->m_pProblem;
        // A reference into the board: every bit set or cleared below takes effect there at once,
        // not at the end of the method.
        uint32_t& word = board->m_nSpecialHeuristics;
        auto setBit = [&word](uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); };
        // These four are read first because the conflict checks that follow compare them with each
        // other. Up to the last of those checks nothing has been written, so a conflict in the
        // king group leaves the board as it was.
        const bool kingMove = m_pKingMove->GetValue(), kingEdge = m_pKingEdge->GetValue();
        const bool extEdge = m_pExtEdge->GetValue(), unlessOnEdge = m_pMoveUnlessOnEdge->GetValue();
        // The king group.
        if (extEdge && unlessOnEdge)
            return Refuse(L"Conflict of heuristics: select only one of 'Don't let black king out of ext.edge' and "
                          L"'(Don't let black king) move unless back to the edge'");
        if (kingMove && kingEdge)
            return Refuse(L"Conflict of heuristics (\"Don't let black king move\" and \"Don't let black king out of "
                          L"the edge and/or ext.edge\") ");
        if (m_pAllowExc->GetValue() && !kingMove)
            return Refuse(L"Heuristics 'Don't let black king move' is off, while 'allow exc' is on.\nIt requires "
                          L"correction.");
        info.m_bInclCorner = m_pInclB2B7->GetValue();
        if (m_pNearCorner->GetValue()) {
            word |= B::SH_KEEPKINGNEARCORNER;
            // Text without a number reads as 0 and is refused with it, so an empty field does not
            // pass. The largest distance depends on the unit: 5 in squares, 2 in king moves. The
            // unit is then stored in the sign, so "2" with "moves away" becomes -2, as
            // BuildKingRows expects it.
            const long d = ReadNumber(m_pCornerDistance);
            const bool squares = m_pCornerSquares->GetValue();
            if (d == 0 || (squares && d > 5) || (!squares && d > 2))
                return Refuse(L"Invalid maximum distance from corner in the parameter of heuristics 'Keep king near "
                              L"corner'");
            info.m_cKingNearCornerDistance = static_cast<signed char>(squares ? d : -d);
        } else {
            word &= ~static_cast<uint32_t>(B::SH_KEEPKINGNEARCORNER);
        }
        // Either box sets the common bit, and the strict flag, taken from the first box, tells
        // them apart. This is clear-cut only because the check above has ruled out that both are
        // ticked. The same holds for the ext.edge pair below.
        setBit(B::SH_KEEPKINGONTHEEDGE, kingMove || kingEdge);
        info.m_bKeepKingOnEdgeStrict = kingMove;
        info.m_bKeepKingOnEdgeAlmostStrict = m_pAllowExc->GetValue() && kingMove;
        setBit(B::SH_KEEPKINGWITHINEXTEDGE, extEdge || unlessOnEdge);
        info.m_bExtEdgeStrict = unlessOnEdge;
        // Ticking just "strict" is enough to turn the heuristic on, so the strict parameter is not
        // set without its heuristic.
        setBit(B::SH_ASSERTBLACKKINGSURROUNDED, m_pSurrounded->GetValue() || m_pSurroundedStrict->GetValue());
        info.m_bAssertSurroundedParam = m_pSurroundedStrict->GetValue();
        info.m_arEdgeParams[RELAX_EXT_EDGE_ONLY] = m_pExtEdgeOnly->GetValue();
        info.m_arEdgeParams[SKIP_DEFER_IF_NO_BALANCE_CHANGE] = m_pSkipDefer->GetValue();
        info.m_arEdgeParams[AUTO_DYN_RELAX] = m_pAutoDynRelax->GetValue();
        info.m_arEdgeParams[RELAX_EDGE_ON_ADVANCED_PAWN] = m_pOnAdvancedPawn->GetValue();
        const long figures = ReadNumber(m_pFiguresToCapture);
        info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] = static_cast<uint8_t>(figures & 0xFF);
        // With a count of 0 the pawn setting has no use, so the stored one is left alone and the
        // check box is ignored.
        if (figures != 0) info.m_arEdgeParams[RELAX_EDGE_COUNT_PAWNS] = m_pAlsoPawns->GetValue();
        // A reading of 0 is accepted only if the text is exactly "0", which means off. An empty
        // field or one that starts with letters also reads as 0 and is refused here.
        if (figures == 0 && Trimmed(m_pFiguresToCapture) != L"0")
            return Refuse(L"Invalid number of figures to capture for relaxation of edge heuristics");
        const long defer = ReadNumber(m_pDeferMoves);
        info.m_shEdgeD = static_cast<uint16_t>(defer);
        // Deferring needs an event to wait for, either an advanced pawn or a number of captures.
        // Both parameters must already hold the values from the dialog at this point, which is why
        // they are stored before this check.
        if (defer != 0 && info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] == 0 &&
            !info.m_arEdgeParams[RELAX_EDGE_ON_ADVANCED_PAWN])
            return Refuse(L"Defer check is meaningful only when 'on advanced pawn' or 'on figure captured' selected.");
        if (defer == 0 && Trimmed(m_pDeferMoves) != L"0") return Refuse(L"Invalid number of moves to defer");
        setBit(B::SH_AREKINGSNEAR, m_pKingsNear->GetValue());
        setBit(B::SH_DONTRECEDEBLACKKING, m_pDontRecede->GetValue());
        setBit(B::SH_SAVEQUEENROOK, m_pSaveQueen->GetValue());
        const bool inclPawns = m_pInclPawns->GetValue(), inclPromotable = m_pInclPromotablePawns->GetValue();
        if (inclPawns && inclPromotable)
            return Refuse(L"Only one of additional options of Don't lose any figures (incl. pawns + incl.promotable "
                          L"pawns) can be selected.");
        // Either pawn option turns the heuristic on by itself, even if "Don't lose any figures" is
        // not ticked. The mode then records which option it was, and 0 stands for figures alone.
        setBit(B::SH_DONTLOSEANYFIGURES, m_pDontLose->GetValue() || inclPawns || inclPromotable);
        info.m_nDontLoseFiguresMode = inclPawns ? 1 : inclPromotable ? 2 : 0;
        // The main-diagonal piece is read whatever the box.
        setBit(B::SH_DONTLEAVEMAINDIAGONAL, m_pMainDiagonal->GetValue());
        // GetDialogField gives a square or one of two special values: 254 ends the method as a
        // refused entry, and 255 stands for no square and is stored as such. The special values
        // must be sorted out before the result is used as an index into the board.
        const unsigned char diagonalPiece =
            GetDialogField(m_pMainDiagonalPiece, "Black figure not let leave main diagonal", true);
        if (diagonalPiece == 254) return false;
        if (diagonalPiece == 255) {
            info.m_cMainDiagonalSquare = 255;
        } else if (IsBlackPiece(board->m_arBoard[diagonalPiece]) &&
                   (g_arIsMainDiagonal[diagonalPiece / 8] & (1u << (diagonalPiece % 8)))) {
            info.m_cMainDiagonalSquare = diagonalPiece;
        } else {
            return Refuse(L"Improper field (Black figure not let leave main diagonal)");
        }
        info.m_bDontLetPromotedStrict = m_pPromotedStrict->GetValue();
        const bool promoted = m_pPromoted->GetValue();
        // The bit for each kind is set only if the box is ticked and its radio button is selected,
        // so after this at most one of the two bits is on.
        setBit(B::SH_DONTLETPROMOTEDFIGUREMOVE, promoted && m_pPromotedAny->GetValue());
        setBit(B::SH_DONTLETPROMOTEDQUEENMOVE, promoted && m_pPromotedQueen->GetValue());
        setBit(B::SH_DONTLETBLACKQUEENCHECKTWICE, m_pQueenCheckTwice->GetValue());
        info.m_nDLFUParam = m_pUnblockDynamic->GetValue();
        // The blocked figures, in field order without gaps.
        if (m_pUnblock->GetValue()) {
            // The list is built afresh: the count goes to 0 and all eight places to 255 in both
            // copies, in the thread info and on the board. Otherwise squares of a longer earlier
            // list would stay behind the new ones.
            word |= B::SH_DONTLETFIGUREUNBLOCK;
            info.m_nDLFUCount = 0;
            for (int i = 0; i < 8; ++i) info.m_arDLFUSquares[i] = board->m_arDLFUSquares[i] = 255;
            for (int k = 1; k <= 8; ++k) {
                const std::string name = "Figure not let unblock #" + std::to_string(k);
                const unsigned char square = GetDialogField(m_arUnblockSquares[k - 1], name.c_str(), k > 1);
                // An empty field is passed over, so the squares move up: with fields 1 and 3
                // filled in, they become entries 0 and 1 and the count is 2. The messages still
                // use the field's own number, which is the one the user can see.
                if (square == 255) continue;
                if (square == 254) return false;
                const std::wstring suffix = L" Figure not let unblock #" + std::to_wstring(k);
                if (!IsBlackPiece(board->m_arBoard[square])) return Refuse(L"Improper square:" + suffix);
                const unsigned char* listed = info.m_arDLFUSquares;
                // Only the entries stored so far are searched, since those after them still hold
                // 255. A square therefore stands in the list once at most, and the count is the
                // number of different pieces.
                if (std::find(listed, listed + info.m_nDLFUCount, square) != listed + info.m_nDLFUCount)
                    return Refuse(L"Duplicate square:" + suffix);
                info.m_arDLFUSquares[info.m_nDLFUCount] = board->m_arDLFUSquares[info.m_nDLFUCount] = square;
                ++info.m_nDLFUCount;
            }
            // The board is at the root when it still has all the plies of the task left. Otherwise
            // the pawn test below looks at the search's root board, if there is one, and at this
            // board if there is none.
            const bool atRoot = board->m_nPliesLeft == board->m_nTaskPlies;
            const TChessboard* root = atRoot || !info.m_pSearchRootBoard ? board : info.m_pSearchRootBoard;
            info.m_bDLFUInclPawns = 0;
            for (int i = 0; i < info.m_nDLFUCount; ++i)
                if (IsBlackPawnCode(root->m_arBoard[info.m_arDLFUSquares[i]])) info.m_bDLFUInclPawns = 1;
            // The starting squares of the figures are recorded only from the root position,
            // because further down in the search the figures may already have moved. They are not
            // recorded for an auxiliary mate problem.
            if (atRoot && !problem.m_bAuxMate)
                for (int i = 0; i < info.m_nDLFUCount; ++i) info.m_arDLFUOrigSquares[i] = info.m_arDLFUSquares[i];
            if (board->ShouldUseHighwayToBlackKing(true) || board->ShouldUseHighwayToBlackKingAfterForcedMove(4))
                board->m_wState2 |= 0x4000;
            info.m_bDLFUFromRoot = 1;
        } else {
            word &= ~static_cast<uint32_t>(B::SH_DONTLETFIGUREUNBLOCK);
        }
        setBit(B::SH_SINGLEQUEENMATE, m_pSingleQueenMate->GetValue());
        setBit(B::SH_REDUCTIONTOGLOBREGPOS, m_pReduceToGlobReg->GetValue());
        setBit(B::SH_3MOVESTOMATE, m_pThreeMoves->GetValue());
        if (m_pKeyWhiteFigure->GetValue()) {
            // The old square is dropped before the new one is checked, while the bit is set only
            // after all checks have passed. A refused entry thus leaves no key square behind, and
            // -1 shows as an empty field when the dialog is opened again.
            info.m_cKeyWhiteFigure = -1;
            const unsigned char key = GetDialogField(m_pKeyWhiteFigureSquare, "Key white figure", false);
            // One comparison catches both special results of GetDialogField, 254 and 255, since
            // real squares end at 63. The fields that need a square use it as well.
            if (key >= 128) return false;
            const unsigned char code = board->m_arBoard[key];
            // Only a bishop, a rook or a queen acts along a line, so no other white piece can pin
            // anything.
            if (code != WB && code != WR && code != WQ) return Refuse(L"Invalid key white figure");
            const int bk = board->BlackKingSquare();
            const int df = bk % 8 - key % 8, dr = bk / 8 - key / 8;
            const wchar_t* const notFound = L"Invalid key white figure (pinned piece not found)";
            // The figure and the black king must share a file, a rank or a diagonal. From C3 (18)
            // to F6 (45) both differences are 3 and the line is accepted; to F5 (37) they are 3
            // and 2, so there is no line to search. FindPinnedPiece relies on this check.
            if (df != 0 && dr != 0 && std::abs(df) != std::abs(dr)) return Refuse(notFound);
            const unsigned char pinned = FindPinnedPiece(*board, key, df, dr);
            if (pinned == 255) return Refuse(notFound);
            word |= B::SH_KEYWHITEFIGURE;
            info.m_cKeyWhiteFigure = static_cast<signed char>(key);
            info.m_cKeyWhiteFigure2 = pinned;
            // This flag is set for a rook and is off for a bishop or a queen.
            info.m_bKeyWhiteFigurePinned = code == WR;
        } else {
            word &= ~static_cast<uint32_t>(B::SH_KEYWHITEFIGURE);
        }
        setBit(B::SH_ONECOLORPLAYPOSSIBLE, m_pOneColour->GetValue());
        setBit(B::SH_SWEEPINGWHITEROOK, m_pSweepingRook->GetValue());
        // Either of the two boxes turns the common bit on, and m_bSkipPassiveWhiteMoves keeps
        // which one it was, the reverse of what BuildPositionRows does.
        setBit(B::SH_SKIPWORSTWHITEMOVES, m_pSkipWorst->GetValue() || m_pSkipPassive->GetValue());
        info.m_bSkipPassiveWhiteMoves = m_pSkipPassive->GetValue();
        if (m_pSkipWorst->GetValue() && m_pSkipPassive->GetValue())
            return Refuse(L"Only one of the checkboxes can be set: 'skip passive wh.moves' / 'skip worst wh.moves'");
        if (m_pKeyLine->GetValue()) {
            word |= B::SH_KEYLINE;
            // The file is set to none before the entry is looked at. Just one letter from A to H
            // in either case is accepted and stored as 0 to 7, so "c" gives 2; a longer or empty
            // text is turned into a blank, which fails the range check.
            problem.m_nKeyLine = 255;
            const std::wstring text = Trimmed(m_pKeyLineFile);
            const wchar_t file = text.size() == 1 ? std::towupper(text[0]) : L' ';
            if (file < L'A' || file > L'H') return Refuse(L"Invalid field Key line");
            problem.m_nKeyLine = static_cast<unsigned char>(file - L'A');
        } else {
            word &= ~static_cast<uint32_t>(B::SH_KEYLINE);
        }
        if (m_pKeyDiagonal->GetValue()) {
            word |= B::SH_KEYDIAGONAL;
            // Both squares count as none until the new pair has been checked. The pair lies on a
            // diagonal if the files differ by as much as the ranks: B2 (9) and G7 (54) differ by 5
            // each way and are stored as 9 + 256 * 54 = 13833.
            problem.m_nKeyDiagonal = 0xFFFF;
            const unsigned char first = GetDialogField(m_pKeyDiagonal1, "Key diagonal - field 1", false);
            if (first >= 128) return false;
            const unsigned char second = GetDialogField(m_pKeyDiagonal2, "Key diagonal - field 2", false);
            if (second >= 128) return false;
            if (std::abs(first % 8 - second % 8) != std::abs(first / 8 - second / 8))
                return Refuse(L"Invalid field Key diagonal");
            problem.m_nKeyDiagonal = static_cast<uint16_t>(first + 256 * second);
        } else {
            word &= ~static_cast<uint32_t>(B::SH_KEYDIAGONAL);
        }
        // The sea snake.
        const bool seaSnake = m_pSeaSnake->GetValue();
        // If the sea snake starts only after certain first moves, its bit in the word is left as
        // it is, and m_bSeaSnakeEnabled alone carries the state of the box. This looks at the
        // moves known so far and therefore has to come before the set is refilled below.
        if (problem.m_seaSnakeOnlyAfter.empty()) setBit(B::SH_SEASNAKE, seaSnake);
        info.m_bSeaSnakeEnabled = seaSnake;
        if (seaSnake) {
            B::TSeaSnakeInfo& snake = info.m_seaSnakeInfo;
            const unsigned char approach = GetDialogField(m_pApproach, "Sea snake - approach square", false);
            snake.m_cApproachSquare = static_cast<signed char>(approach);
            const unsigned char turnBack = GetDialogField(m_pTurnBack, "Sea snake - turn back square", true);
            snake.m_cTurnBackSquare = static_cast<signed char>(turnBack);
            const unsigned char pendulum1 =
                GetDialogField(m_pPendulum1, "Sea snake - pendulum square 1 (approachable)", false);
            snake.m_cPendulumSquare1 = static_cast<signed char>(pendulum1);
            const unsigned char pendulum2 = GetDialogField(m_pPendulum2, "Sea snake - pendulum square 2", false);
            snake.m_cPendulumSquare2 = static_cast<signed char>(pendulum2);
            TMoves<TMove> onlyAfter;
            const int16_t moves = GetDialogMove(m_pOnlyAfter, *board, "Sea snake: Only after", onlyAfter, true, true);
            // The approach square and both pendulum squares have to be real squares, so 254 and
            // 255 are both turned down. The turn-back square may be missing: 255 passes and only
            // 254 is refused. A result of -2 means that the field with the moves was not accepted.
            if (approach >= 128 || turnBack == 254 || pendulum1 >= 128 || pendulum2 >= 128 || moves == -2)
                return false;
            // The old moves are dropped only once all the sea-snake fields have been accepted, so
            // a refused field leaves the set as it was.
            problem.m_seaSnakeOnlyAfter.clear();
            if (onlyAfter.empty() && (word & B::SH_SEASNAKE)) info.m_bSeaSnakeInfoGiven = 1;
            for (const TMove& move : onlyAfter) {
                TMove key = move;
                // The ranking is set to 0 so that it plays no part in the key. A move looked up in
                // this set needs its ranking cleared in the same way.
                key.ranking = 0;
                problem.m_seaSnakeOnlyAfter.insert(key);
            }
            if (m_pFFM->GetValue()) return Refuse(L"FindForcedMate cannot be used together with SeaSnake.");
        }
        setBit(B::SH_CAPTUREKNIGHT, m_pCaptureKnight->GetValue());
        if (m_pZugzwang->GetValue()) {
            word |= B::SH_ZUGZWANG;
            const std::string text(m_pZugzwangMoves->GetValue().mb_str(wxConvLibc));
            // An unchanged text keeps the stored positions, so confirming the dialog without
            // touching this field does not parse the moves and rebuild the positions.
            if (m_pZugzwangMoves->GetValue().ToStdWstring() != GetZugzwangInfo(board)) {
                // The map is allocated when it is first needed and stays with the problem. Later
                // changes empty the same map and fill it again, so pointers to it remain valid.
                if (!problem.m_pMapZugzwangPositions) problem.m_pMapZugzwangPositions = new TZugzwangPositions;
                TZugzwangPositions& map = *problem.m_pMapZugzwangPositions;
                map.clear();
                try {
                    // The blank-separated moves one by one, up to the first empty one.
                    const char* cursor = nullptr;
                    for (std::string token; !(token = GetNext(text.c_str(), ' ', cursor)).empty();) {
                        // GetMoveFromString is given its own writable, zero-terminated copy of the
                        // move text, because the data of a vector ends where its elements end and
                        // has no terminator unless one is added.
                        std::vector<char> buffer(token.begin(), token.end());
                        buffer.push_back('\0');
                        TMove move = board->GetMoveFromString(buffer.data(), true);
                        TChessboard local;
                        // The move is played on a child board and not on the dialog's board, so
                        // each move of the list starts from the same position.
                        TChessboard* after = board->MakeChildCopy(local);
                        after->MakeWhiteMove<0, false, false>(move);
                        TMove key = move;
                        // The key keeps just the low five bits of the promotion and no ranking, so
                        // 0x25 becomes 0x05. A search in this map has to prepare its move in the
                        // same way, or it will not find the entry.
                        key.promotion &= 0x1F;
                        key.ranking = 0;
                        map[key] = {*after, after->FindBlackPawnsThatCanMove(true)};
                    }
                } catch (...) {
                    // One move that cannot be used empties the whole map, so no half-filled list
                    // is left. This inner handler comes before the general one at the end of the
                    // method, which gives the user a message that names the heuristic concerned.
                    map.clear();
                    return Refuse(L"Invalid move for SH_ZUGZWANG");
                }
            }
        } else {
            word &= ~static_cast<uint32_t>(B::SH_ZUGZWANG);
        }
        // Relaxation, pass 2, fall-back and the forced mate.
        info.m_bRelaxAllowed = m_pLetRelax->GetValue();
        info.m_bStrictFallbackAllowed = m_pFallback->GetValue();
        info.m_bPassTwoAllowed = m_pPassTwo->GetValue();
        if (m_pFFM->GetValue()) {
            word |= B::SH_FINDFORCEDMATE;
            // Level 2 belongs to the first button and is also the value when none is selected, so
            // the loop can begin at index 1. With "#3" selected, index 5, the level is 7.
            uint8_t level = 2;
            for (int i = 1; i < 8; ++i)
                if (m_arFFMLevels[i]->GetValue()) level = static_cast<uint8_t>(i + 2);
            info.m_nFFMLevel = level;
            const std::wstring text = Trimmed(m_pFFMRelax);
            // Anything but digits is turned down before the conversion, because wcstoul would also
            // take a sign or stop silently at a letter.
            if (text.empty() || text.find_first_not_of(L"0123456789") != std::wstring::npos)
                return Refuse(L"Invalid value in field with number of heuristics relaxations for FFM (FindForcedMate)");
            // The number the digits make: leading zeros count for nothing ("007" is 7), and more
            // than two digits after them are too many whatever they are, so that a long text
            // cannot overflow the reading into a small count.
            const std::size_t first = std::min(text.find_first_not_of(L'0'), text.size());
            // For "007" two zeros are skipped and one digit is left, which gives 7. For "000" no
            // other character is found, so the start is cut back to the length of the text and the
            // empty rest reads as 0. With three or more digits left, 100 is used, which the next
            // check refuses at any level.
            const unsigned long n = text.size() - first > 2 ? 100 : std::wcstoul(text.c_str() + first, nullptr, 10);
            // The last relaxation may not go beyond level 9, the button "#5". From "#2", level 5,
            // up to four relaxations fit, to #2+, #3, #4 and #5: 4 + 5 = 9 passes, while 5 + 5 =
            // 10 is refused.
            if (n + level >= 10)
                return Refuse(L"Number of heuristics relaxations for FFM is too large (max = " +
                              std::to_wstring(9 - level) + L" => #5)");
            info.m_nFFMBaseLevel = level;
            info.m_nFFMExtraLevels = static_cast<uint8_t>(n);
            // This is a note and not a refusal: the number has been stored and the method goes on.
            // It needs the new value of m_bRelaxAllowed, which is written before the forced-mate
            // part.
            if (n != 0 && !info.m_bRelaxAllowed)
                MessageBoxWxW(hMainWindow,
                              (L"Note: relaxation of heuristics is off, so setting for FFM (" + std::to_wstring(n) +
                               L" time(s)) will be ignored")
                                  .c_str(),
                              LangInformationCaption(), MB_ICONINFORMATION);
        } else {
            word &= ~static_cast<uint32_t>(B::SH_FINDFORCEDMATE);
        }
        info.m_nFFMWidth = m_pFFMAddCaptures->GetValue();
        // The bit is cleared first so that Yes and No leave it off. Only the last branch, which
        // covers both Partially buttons, can set it, from the button with the initial pass.
        info.m_bFFMExtraBit = 0;
        if (m_pFFMYes->GetValue()) {
            info.m_cFFMOtherHeuristics = 1;
        } else if (m_pFFMNo->GetValue()) {
            info.m_cFFMOtherHeuristics = 0;
        } else {
            info.m_cFFMOtherHeuristics = -1;
            info.m_bFFMExtraBit = m_pFFMPartiallyInitial->GetValue();
        }
        info.m_bFFMWithOtherHeuristics = m_pFFMTwice->GetValue();
        // The quicker-mate depth.
        const std::wstring depth = Trimmed(m_pDepth);
        // A blank field is stored as -1, the default. Otherwise 1 to 16 moves are allowed and
        // become 1 to 31 plies; 7, for example, becomes 13. Text without a number reads as 0 and
        // falls out of the range.
        if (depth.empty()) {
            problem.m_shLookForQuickerMateDepth = -1;
        } else {
            const long d = std::wcstol(depth.c_str(), nullptr, 10);
            if (d < 1 || d > 16) return Refuse(L"Value of depth for quicker mate is out of range.");
            problem.m_shLookForQuickerMateDepth = static_cast<int16_t>(2 * d - 1);
        }
        // With no heuristic left the search runs its pass without heuristics.
        board->m_nHeuristicsParams = board->CalcHeuristicsParams<false>();
        // The parameters above are derived from the word and so must be calculated after its last
        // change. Any bit that is set or cleared in a new step of this method has to come before
        // them.
        if (word == 0) board->m_byMode = 2;
        return true;
    } catch (...) {
        // Catches what the calls above may throw, so that no exception escapes from here into the
        // event handling of the toolkit. The dialog then stays open, as after a refused entry.
        MessageBoxWxW(hMainWindow, L"An error occurred.", LangInformationCaption(), MB_ICONINFORMATION);
        return false;
    }
}


// For callers that know the dialog only as a number. The number must be the address of a
// HeurSelDlg that still exists, in the form in which OnShow passes it, since the cast back cannot
// check it.
bool FillHeuristicsFromDlgControls(TChessboard* board, unsigned long dialog)
{
    return reinterpret_cast<HeurSelDlg*>(dialog)->FillHeuristicsFromDlgControls(board);
}

// Passes the dialog's own address along with the board as an integer, the form that the free
// function above turns back into a dialog. The dialog stays open, as nothing here ends it.
void HeurSelDlg::OnShow(wxCommandEvent&)
{
    ShowHeuristicsRelaxationOrder(g_pChessboardForHeurSelDialogBox, reinterpret_cast<unsigned long>(this));
}
