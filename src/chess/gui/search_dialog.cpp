/*
 * Lets the user describe a problem search, runs it and steps through the matches. Pressing OK
 * queues an event whose handler reads the fields into the remembered "last time" globals, builds
 * the criteria from them and calls SearchProblem, either on the GUI thread or, for a heuristic
 * search over a larger file, on the dialog's own thread. Progress and completion come back through
 * global function pointers that look up the open dialog in an atomic pointer, and calls from the
 * worker thread are turned into queued events so that controls are touched on the GUI thread. The
 * result is left in searchInfo, which UseSearchInfo reads after the dialog has closed and again
 * for each step to the next or previous match. g_bSearchProblemsPending marks a search under way
 * and is shared by the dialog, its Cancel handling and the search for similar positions.
 */
#include "chess/gui/search_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <cstdlib>
#include <cwchar>
#include <regex>

#include "chess/board/core/chessboard.h"
#include "chess/control/engine_jobs.h"
#include "chess/gui/app.h"
#include "chess/gui/board_commands.h"
#include "chess/gui/dialog_fields.h"
#include "chess/gui/frame.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/problems/search_problems.h"
#include "chess/problems/solve.h"
#include "chess/util/gui_service.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

// These ids are made at run time by wxNewEventType, so they cannot clash with the library's own
// event types. They are plain ints, which is why the constructor wraps them in wxEventTypeTag to
// tell Bind the event class.
int SearchProgressCallbackEventType = wxNewEventType();
int SearchProgressOKEventType = wxNewEventType();
int SearchCompleteEventType = wxNewEventType();
// Set by OnFindProblem while the dialog is up and null otherwise. It is atomic because the search
// thread reads it through the callbacks while the GUI thread writes it.
std::atomic<SearchProblemsDlg*> g_pCurSearchProblemsDlg{nullptr};

namespace {

// Results of ShowModal: kOK means that searchInfo should be looked at, even when it holds an error
// or the search was stopped early; kCancel means that nothing was searched.
constexpr int kOK = 5100;
constexpr int kCancel = 5101;

void Inform(const wchar_t* text) { MessageBoxWxW(hMainWindow, text, LangInformationCaption(), 64); }

const wchar_t* PickText(const wchar_t* polish, const wchar_t* english, const wchar_t* ukrainian)
{
    // Language 0 is Polish and 2 is Ukrainian; any other value falls back to English.
    return g_lCurrentLanguage == 0 ? polish : g_lCurrentLanguage == 2 ? ukrainian : english;
}

// The progress of the engine goes to the open dialog.
void ForwardProgress(double fraction, uint32_t found)
{
    // The pointer is loaded once into a local, so the test and the call use the same value. The
    // hook stays installed after the dialog is gone, and a null pointer then drops the report.
    if (SearchProblemsDlg* dialog = g_pCurSearchProblemsDlg) dialog->ProgressCallback(fraction, found);
}

// The items of the heuristics box: every named bit, the king-move and forced-mate bits in their forms.
std::vector<wxString> HeuristicItems()
{
    // Bits without a name, or with a name starting with a dot, are left out. Bits 2 and 9 give
    // three entries each. The composed texts are matched letter for letter against the table in
    // ReadAndSearch, so a change of wording here must be made there too.
    std::vector<wxString> items;
    for (int bit = 0; bit < 32; ++bit) {
        const std::string name = TChessboard::SingleHeuristicToString(1u << bit, nullptr);
        if (name.empty() || name[0] == '.') continue;
        if (bit == 2) {
            items.emplace_back("SH_DONTLETKINGMOVE");
            items.emplace_back("SH_DONTLETKINGMOVE with exceptions");
            items.emplace_back(name);
        } else if (bit == 9) {
            for (const char* form : {" without other heuristics", " with other heuristics",
                                     " partially with other heuristics"})
                items.emplace_back(name + form);
        } else {
            items.emplace_back(name);
        }
    }
    return items;
}

struct TRangeRow {
    wxTextCtrl*& from;
    wxTextCtrl*& to;
    int defaultFrom, defaultTo, min, max;
    const wchar_t* (*message)();
};

// A value equal to its default is shown as an empty field, and ReadAndSearch turns an empty field
// back into the default it passes for that row. With a default of 1, a remembered 1 gives "" and a
// remembered 3 gives "3". The defaults in Build and in ReadAndSearch therefore have to agree.
template <class TNumber>
wxString FieldText(TNumber value, int defaultValue)
{
    return (int)value == defaultValue ? wxString() : wxString::Format("%d", (int)value);
}

}  // namespace

void SearchCompleteCallback()
{
    // g_pSearchCompleteCallback is not cleared when a threaded search ends, so a call may come
    // here with no dialog open; it is then ignored.
    if (SearchProblemsDlg* dialog = g_pCurSearchProblemsDlg) dialog->SearchCompleteCallback();
}

SearchProblemsDlg::SearchProblemsDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Find", wxDefaultPosition, wxSize(680, 700), wxDEFAULT_DIALOG_STYLE)
{
    SetFont(wxFont(9, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    // Counted up here and down in the destructor, so the count stays balanced even when Create
    // fails and the dialog is never shown.
    ++g_nOpenDialogsCount;
    g_pfnSearchProgress = ForwardProgress;
    Bind(wxEVT_CHAR_HOOK, &SearchProblemsDlg::OnChar, this);
    Bind(wxEventTypeTag<wxCommandEvent>(SearchProgressCallbackEventType), &SearchProblemsDlg::OnProgressCallbackEvent,
         this);
    Bind(wxEventTypeTag<wxCommandEvent>(SearchProgressOKEventType), &SearchProblemsDlg::OnOKEvent, this);
    Bind(wxEventTypeTag<wxCommandEvent>(SearchCompleteEventType), &SearchProblemsDlg::OnSearchCompleteEvent, this);
    // Closing the window takes the same path as Cancel, so a running search is asked to stop first
    // instead of the dialog vanishing under it.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        wxCommandEvent cancel;
        OnCancel(cancel);
    });
}

SearchProblemsDlg::~SearchProblemsDlg()
{
    // Destroying a std::thread that is still joinable ends the program. The search thread may also
    // still be finishing after it has queued its completion event, and joining here keeps the
    // dialog alive until it has returned.
    if (m_thread.joinable()) m_thread.join();
    --g_nOpenDialogsCount;
}

wxStaticText* SearchProblemsDlg::AddStaticText(const char* text)
{
    return new wxStaticText(this, wxID_ANY, wxString::FromUTF8(text));
}

// The controls are stored through references to the member pointers. They are created in the order
// from, to, and that order is also the tab order. A null text gives an empty field.
wxSizer* SearchProblemsDlg::AddFromTo(wxTextCtrl*& from, wxTextCtrl*& to, const char* fromText, const char* toText)
{
    wxStaticText* fromLabel = AddStaticText("from");
    from = new wxTextCtrl(this, wxID_ANY, fromText ? fromText : "", wxDefaultPosition, wxSize(m_nFromToWidth, 21));
    wxStaticText* toLabel = AddStaticText("to");
    to = new wxTextCtrl(this, wxID_ANY, toText ? toText : "", wxDefaultPosition, wxSize(m_nFromToWidth, 21));
    return MakeDialogRow({fromLabel, from, toLabel, to}, 10);
}

wxComboBox* SearchProblemsDlg::AddTagsCombo(const wchar_t* selected)
{
    wxArrayString items;
    for (const std::wstring& tag : GetKeywordsCopy()) items.Add(tag);
    auto* combo = new wxComboBox(this, wxID_ANY, "", wxDefaultPosition, wxSize(290, -1), items,
                                 wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
    combo->SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    if (selected) {
        // The match is case sensitive. A remembered tag that is no longer among the keywords is
        // not found, and the box then stays empty.
        const int index = combo->FindString(selected, true);
        if (index != wxNOT_FOUND) combo->SetSelection(index);
    }
    return combo;
}

// Turns any exception from Build into false, on which OnFindProblem gives up without showing the
// dialog. Controls made before the failure are children of the dialog and are destroyed with it.
bool SearchProblemsDlg::Create()
{
    try {
        Build();
        return true;
    } catch (...) {
        return false;
    }
}

void SearchProblemsDlg::Build()
{
    auto text = [](auto value, int defaultValue) { return FieldText(value, defaultValue).ToStdString(); };
    auto range = [&](wxTextCtrl*& from, wxTextCtrl*& to, auto valueFrom, auto valueTo, int defFrom, int defTo) {
        // The two strings need names because AddFromTo gets bare pointers into them, which must
        // stay valid until it returns.
        const std::string f = text(valueFrom, defFrom), t = text(valueTo, defTo);
        return AddFromTo(from, to, f.c_str(), t.c_str());
    };
    // Two columns: what is searched for on the left, its fields on the right; the black
    // ranges stand beside the white ones.
    auto* grid = new wxFlexGridSizer(2, wxSize(15, 4));
    // Each call fills exactly two cells of the two-column grid. Without a label a spacer takes the
    // left cell; otherwise the fields would slide into the label column and shift every row below.
    auto add = [grid](wxWindow* label, wxSizer* fields) {
        if (label)
            grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        else
            grid->AddSpacer(0);
        grid->Add(fields, 0, wxALIGN_CENTER_VERTICAL);
    };
    // One spacer per column, so that the gap is a complete row and the next label starts on the
    // left again.
    auto gap = [grid] {
        grid->AddSpacer(6);
        grid->AddSpacer(6);
    };
    // White's range (made first, for the order of the fields), then Black's beside it.
    wxSizer* whiteRange = nullptr;
    // C++ leaves the order in which arguments are evaluated open. If both ranges were built inside
    // one call, Black's fields could be created first and come before White's in the tab order, so
    // White's sizer is made in a statement of its own.
    auto sides = [this, &add](const char* label, wxSizer* white, wxSizer* black) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(white);
        row->AddSpacer(40);
        row->Add(black);
        add(AddStaticText(label), row);
    };
    m_pSearchLabel = AddStaticText("Search in problem description\n(or provide FEN/id):");
    m_pSearchText = new wxTextCtrl(this, wxID_ANY, sLastSearchString, wxDefaultPosition, wxSize(m_nTextWidth, 21));
    m_pCaseSensitive = new wxCheckBox(this, wxID_ANY, "Case sensitive");
    m_pCaseSensitive->SetValue(bLastTimeCaseSensitiveChecked);
    m_pRegexp = new wxCheckBox(this, wxID_ANY, "Regular expression");
    m_pRegexp->SetValue(bLastTimeRegexpChecked);
    grid->Add(m_pSearchLabel, 0, wxALIGN_TOP);
    auto* search = new wxBoxSizer(wxVERTICAL);
    search->Add(m_pSearchText);
    search->Add(m_pCaseSensitive, 0, wxTOP, 4);
    search->Add(m_pRegexp, 0, wxTOP, 2);
    grid->Add(search);
    gap();
    add(AddStaticText("Mate in (stipulation):"),
        range(m_pMateFrom, m_pMateTo, nLastTimeMateFrom, nLastTimeMateTo, 1, 300));
    gap();
    add(AddStaticText("Num. of pieces on board:"),
        range(m_pPiecesFrom, m_pPiecesTo, nLastTimePiecesFrom, nLastTimePiecesTo, 3, 64));
    whiteRange = range(m_pWhitePiecesFrom, m_pWhitePiecesTo, nLastTimeWhitePiecesFrom, nLastTimeWhitePiecesTo, 2, 63);
    sides("White/Black pieces:", whiteRange,
          AddFromTo(m_pBlackPiecesFrom, m_pBlackPiecesTo, nullptr, nullptr));
    gap();
    add(AddStaticText("Num. of figures on board:"),
        range(m_pFiguresFrom, m_pFiguresTo, nLastTimeFiguresFrom, nLastTimeFiguresTo, 2, 64));
    whiteRange = range(m_pWhiteFiguresFrom, m_pWhiteFiguresTo, nLastTimeWhiteFiguresFrom, nLastTimeWhiteFiguresTo, 1, 63);
    sides("White/Black figures:", whiteRange,
          range(m_pBlackFiguresFrom, m_pBlackFiguresTo, nLastTimeBlackFiguresFrom, nLastTimeBlackFiguresTo, 1, 63));
    gap();
    add(AddStaticText("Number of major figures:"),
        range(m_pMajorFiguresFrom, m_pMajorFiguresTo, nLastTimeMajorFiguresFrom, nLastTimeMajorFiguresTo, 0, 62));
    whiteRange = range(m_pWhiteMajorFiguresFrom, m_pWhiteMajorFiguresTo, nLastTimeWhiteMajorFiguresFrom,
                  nLastTimeWhiteMajorFiguresTo, 0, 62);
    sides("White/Black major figures:", whiteRange,
          range(m_pBlackMajorFiguresFrom, m_pBlackMajorFiguresTo, nLastTimeBlackMajorFiguresFrom,
                nLastTimeBlackMajorFiguresTo, 0, 62));
    gap();
    add(AddStaticText("Number of pawns:"),
        range(m_pPawnsFrom, m_pPawnsTo, nLastTimePawnsFrom, nLastTimePawnsTo, 0, 62));
    whiteRange = range(m_pWhitePawnsFrom, m_pWhitePawnsTo, nLastTimeWhitePawnsFrom, nLastTimeWhitePawnsTo, 0, 62);
    sides("White/Black pawns:", whiteRange,
          range(m_pBlackPawnsFrom, m_pBlackPawnsTo, nLastTimeBlackPawnsFrom, nLastTimeBlackPawnsTo, 0, 62));
    gap();
    m_pBlackKingOnEdgeOnly = new wxCheckBox(this, wxID_ANY, "Only when black king on the edge");
    m_pBlackKingOnEdgeOnly->SetValue(bLastTimeBlackKingOnEdgeOnly);
    m_pUnsolvedOnly = new wxCheckBox(this, wxID_ANY, "Only unsolved problems");
    m_pUnsolvedOnly->SetValue(bLastTimeUnsolvedProblemsOnly);
    add(nullptr, MakeDialogRow({m_pBlackKingOnEdgeOnly}));
    add(nullptr, MakeDialogRow({m_pUnsolvedOnly}));
    gap();
    wxStaticText* fen = AddStaticText("Search by FEN code:");
    m_pFENCode = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(sLastSearchByFENCode), wxDefaultPosition,
                                wxSize(m_nTextWidth, 21));
    add(fen, MakeDialogRow({m_pFENCode}));
    wxStaticText* tags = AddStaticText("Search by tag(s):");
    // The remembered tags are a sorted set of at most two, so the boxes may come back swapped: "b"
    // and "a" entered in that order reappear as "a" and "b". The same tag entered twice is stored
    // once and leaves the second box empty.
    const std::wstring firstTag = g_setLastTimeTags.empty() ? L"" : *g_setLastTimeTags.begin();
    const std::wstring lastTag = g_setLastTimeTags.size() == 2 ? *g_setLastTimeTags.rbegin() : L"";
    m_pTag1 = AddTagsCombo(firstTag.empty() ? nullptr : firstTag.c_str());
    m_pTag2 = AddTagsCombo(lastTag.empty() ? nullptr : lastTag.c_str());
    add(tags, MakeDialogRow({m_pTag1, m_pTag2}, 10));
    wxStaticText* byHeuristics = AddStaticText("Search by heuristics:");
    // Neither this box nor the heuristic is restored from the last search; both start empty each
    // time the dialog is opened.
    m_pIncludingRelaxed = new wxCheckBox(this, wxID_ANY, "Including relaxed heuristics:");
    wxArrayString heuristics;
    for (const wxString& item : HeuristicItems()) heuristics.Add(item);
    // The list can also be typed into, so ReadAndSearch has to compare the text with the known
    // names and cannot rely on a selected index.
    m_pHeuristics = new wxComboBox(this, wxID_ANY, "", wxDefaultPosition, wxSize(290, -1), heuristics,
                                   wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
    m_pHeuristics->SetFont(wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    add(byHeuristics, MakeDialogRow({m_pIncludingRelaxed, m_pHeuristics}, 10));
    m_pForcedSafeModeOnly = new wxCheckBox(this, wxID_ANY, "Only with forced SafeMode:");
    m_pForcedSafeModeOnly->SetValue(bLastTimeWithForcedSafeModeOnly);
    add(nullptr, MakeDialogRow({m_pForcedSafeModeOnly}));
    m_pReset = new wxButton(this, wxID_ANY, "Reset");
    m_pOK = new wxButton(this, wxID_ANY, "OK");
    m_pCancel = new wxButton(this, wxID_ANY, "Cancel");
    // The progress text keeps the rest of the button row, whatever it says later.
    m_pStatus = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_pReset, 0, wxALIGN_CENTER_VERTICAL);
    buttons->AddSpacer(50);
    buttons->Add(m_pOK, 0, wxALIGN_CENTER_VERTICAL);
    buttons->AddSpacer(20);
    buttons->Add(m_pCancel, 0, wxALIGN_CENTER_VERTICAL);
    buttons->AddSpacer(20);
    buttons->Add(m_pStatus, 1, wxALIGN_CENTER_VERTICAL);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(grid, 0, wxALL, 15);
    all->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 15);
    // Fits the dialog to its contents, which replaces the size given in the constructor.
    SetSizerAndFit(all);
    m_pReset->Bind(wxEVT_BUTTON, &SearchProblemsDlg::OnReset, this);
    m_pOK->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    m_pCancel->Bind(wxEVT_BUTTON, &SearchProblemsDlg::OnCancel, this);
}

// The hook sees a key before the focused control does. Enter (13) acts as OK unless the button is
// disabled, as it is during a heuristic search, and Escape (27) acts as Cancel. All other keys
// must be skipped, or nothing could be typed into the fields.
void SearchProblemsDlg::OnChar(wxKeyEvent& event)
{
    if (event.GetKeyCode() == 13) {
        if (m_pOK && m_pOK->IsEnabled()) OnOK();
    } else if (event.GetKeyCode() == 27) {
        wxCommandEvent cancel;
        OnCancel(cancel);
    } else {
        event.Skip();
    }
}

// The work is queued instead of done here, so the key or button handler has returned before a
// possibly long search begins. wxQueueEvent takes ownership of the event.
void SearchProblemsDlg::OnOK() { wxQueueEvent(this, new wxCommandEvent(SearchProgressOKEventType, 0)); }

void SearchProblemsDlg::OnOKEvent(wxCommandEvent&)
{
    try {
        ReadAndSearch();
    } catch (...) {
        Inform(L"An error occurred.");
    }
}

// Returns false when the input is refused or the user declines, and the dialog then stays open for
// another try. True means that a search was started, or that it has ended, with or without an
// error. Fields are copied into the remembered globals step by step, so a refusal keeps what was
// accepted before it.
bool SearchProblemsDlg::ReadAndSearch()
{
    // A search on the GUI thread closes the dialog itself through finish. The completion callback
    // is set again just for the threaded case; left over here, it could end the modal loop a
    // second time.
    g_pSearchCompleteCallback = nullptr;
    sLastSearchString = m_pSearchText->GetValue().ToStdWstring();
    sLastSearchByFENCode = Trim(std::string(m_pFENCode->GetValue().mb_str()));
    if (!sLastSearchByFENCode.empty() && !TChessboard::IsValidYACPDBCode(sLastSearchByFENCode)) {
        Inform(LangErrImproperFENCode());
        return false;
    }
    bLastTimeCaseSensitiveChecked = m_pCaseSensitive->GetValue();
    bLastTimeRegexpChecked = m_pRegexp->GetValue();
    // One row at a time; a refused row keeps the rows before it.
    auto read = [](wxTextCtrl* field, int defaultValue) { return ToNum(field->GetValue().ToStdWstring(), defaultValue); };
    auto row = [&](wxTextCtrl* fromField, wxTextCtrl* toField, int defFrom, int defTo, int min, int max, auto& from,
                   auto& to, const wchar_t* message, bool maxSuffix) {
        // Both ends are stored together or not at all. For the mate row, "5" and an empty field
        // give 5 to 300 and are accepted; "5" to "3" is refused because the ends are reversed; "5"
        // to "301" is refused with "max = 300" added to the message.
        const int f = read(fromField, defFrom), t = read(toField, defTo);
        if (min <= f && f <= t && t <= max) {
            from = (std::remove_reference_t<decltype(from)>)f;
            to = (std::remove_reference_t<decltype(to)>)t;
            return true;
        }
        std::wstring text = message;
        if (maxSuffix && t > max) text += L"\n\nmax = " + ToWString(max);
        Inform(text.c_str());
        return false;
    };
    // The chain stops at the first refused row, so the user sees one message at a time and the
    // later rows keep their earlier remembered values. Each row's defaults equal its limits, so a
    // row left empty passes as the full range.
    if (!row(m_pMateFrom, m_pMateTo, 1, 300, 1, 300, nLastTimeMateFrom, nLastTimeMateTo, LangErrImpoperNumberOfMoves(),
             true) ||
        !row(m_pPiecesFrom, m_pPiecesTo, 3, 64, 3, 64, nLastTimePiecesFrom, nLastTimePiecesTo,
             LangErrImproperNumOfPiecesOnBoard(), false) ||
        !row(m_pFiguresFrom, m_pFiguresTo, 2, 64, 2, 64, nLastTimeFiguresFrom, nLastTimeFiguresTo,
             LangErrImproperNumOfFiguresOnBoard(), false) ||
        !row(m_pWhitePiecesFrom, m_pWhitePiecesTo, 2, 63, 2, 63, nLastTimeWhitePiecesFrom, nLastTimeWhitePiecesTo,
             LangErrImproperNumOfWhitePiecesOnBoard(), false) ||
        !row(m_pBlackPiecesFrom, m_pBlackPiecesTo, 1, 63, 1, 63, nLastTimeBlackPiecesFrom, nLastTimeBlackPiecesTo,
             LangErrImproperNumOfBlackPiecesOnBoard(), false) ||
        !row(m_pWhiteFiguresFrom, m_pWhiteFiguresTo, 1, 63, 1, 63, nLastTimeWhiteFiguresFrom, nLastTimeWhiteFiguresTo,
             LangErrImproperNumOfWhiteFiguresOnBoard(), false) ||
        !row(m_pBlackFiguresFrom, m_pBlackFiguresTo, 1, 63, 1, 63, nLastTimeBlackFiguresFrom, nLastTimeBlackFiguresTo,
             LangErrImproperNumOfBlackFiguresOnBoard(), false) ||
        !row(m_pMajorFiguresFrom, m_pMajorFiguresTo, 0, 62, 0, 62, nLastTimeMajorFiguresFrom, nLastTimeMajorFiguresTo,
             LangErrImproperNumOfMajorFiguresOnBoard(), false) ||
        !row(m_pWhiteMajorFiguresFrom, m_pWhiteMajorFiguresTo, 0, 62, 0, 62, nLastTimeWhiteMajorFiguresFrom,
             nLastTimeWhiteMajorFiguresTo, LangErrImproperNumOfWhiteMajorFigures(), false) ||
        !row(m_pBlackMajorFiguresFrom, m_pBlackMajorFiguresTo, 0, 62, 0, 62, nLastTimeBlackMajorFiguresFrom,
             nLastTimeBlackMajorFiguresTo, LangErrImproperNumOfBlackMajorFigures(), false) ||
        !row(m_pPawnsFrom, m_pPawnsTo, 0, 62, 0, 62, nLastTimePawnsFrom, nLastTimePawnsTo, LangErrImproperNumOfPawns(),
             false) ||
        !row(m_pWhitePawnsFrom, m_pWhitePawnsTo, 0, 62, 0, 62, nLastTimeWhitePawnsFrom, nLastTimeWhitePawnsTo,
             LangErrImproperNumOfWhitePawns(), false) ||
        !row(m_pBlackPawnsFrom, m_pBlackPawnsTo, 0, 62, 0, 62, nLastTimeBlackPawnsFrom, nLastTimeBlackPawnsTo,
             LangErrImproperNumOfBlackPawns(), false))
        return false;
    bLastTimeBlackKingOnEdgeOnly = m_pBlackKingOnEdgeOnly->GetValue();
    bLastTimeUnsolvedProblemsOnly = m_pUnsolvedOnly->GetValue();
    bLastTimeWithForcedSafeModeOnly = m_pForcedSafeModeOnly->GetValue();
    std::set<std::wstring> tags;
    const std::set<std::wstring> known = GetKeywordsCopy();
    for (wxComboBox* box : {m_pTag2, m_pTag1}) {
        const std::wstring tag = Trim(box->GetValue().ToStdWstring(), L' ');
        if (tag.empty()) continue;
        // The remembered tags are replaced after both boxes have passed, so an unknown tag leaves
        // the earlier pair untouched. The ranges and check boxes read above have been stored by
        // then.
        if (!known.count(tag)) {
            Inform(L"The entered tag is not used yet - select a tag from the dropdown list.");
            return false;
        }
        tags.insert(tag);
    }
    g_setLastTimeTags = tags;
    // Has to come after all the remembered values are written, because the criteria are built from
    // them. The heuristic fields are then filled in separately below.
    TSearchCriteria criteria = TSearchCriteria::FromRemembered();
    const std::string heuristic = Trim(wstring2string(m_pHeuristics->GetValue().ToStdWstring()));
    if (!heuristic.empty()) {
        // Single names are compared without regard to case, and the loop ends at the first bit
        // that matches.
        for (int bit = 0; bit < 32 && !criteria.nHeuristic; ++bit)
            if (wxString(heuristic).IsSameAs(TChessboard::SingleHeuristicToString(1u << bit, nullptr), false))
                criteria.nHeuristic = 1u << bit;
        // Entries that stand for a heuristic in a certain mode, tried when no single name matched
        // and compared exactly. For example, "SH_FINDFORCEDMATE with other heuristics" sets that
        // bit with cFFMMode 1 and cKingMoveMode 0. The modes are signed char because one of them
        // is -1, which a plain char cannot hold on every platform.
        const struct {
            const char* item;
            uint32_t bit;
            signed char ffm, king;
        } compound[] = {{"SH_DONTLETKINGMOVE", TChessboard::SH_KEEPKINGONTHEEDGE, 0, 1},
                        {"SH_DONTLETKINGMOVE with exceptions", TChessboard::SH_KEEPKINGONTHEEDGE, 0, 2},
                        {"SH_FINDFORCEDMATE without other heuristics", TChessboard::SH_FINDFORCEDMATE, 0, 0},
                        {"SH_FINDFORCEDMATE with other heuristics", TChessboard::SH_FINDFORCEDMATE, 1, 0},
                        {"SH_FINDFORCEDMATE partially with other heuristics", TChessboard::SH_FINDFORCEDMATE, -1, 0}};
        for (const auto& c : compound)
            if (!criteria.nHeuristic && heuristic == c.item) {
                criteria.nHeuristic = c.bit;
                criteria.cFFMMode = c.ffm;
                criteria.cKingMoveMode = c.king;
            }
    }
    // These searches are refused while a problem is being solved and otherwise need the user's
    // consent. An answer of 2 returns to the dialog with nothing started.
    if (criteria.nHeuristic || criteria.bForcedSafeModeOnly) {
        if (IsAnyProblemRunning()) {
            Inform(LangErrCannotSearchByHeurAsSolvingIsPending());
            return false;
        }
        if (MessageBoxWxW(hMainWindow, LangWrnSearchByHeurIsTimeConsuming(), LangQuestionCaption(), 33) == 2)
            return false;
        criteria.bIncludingRelaxed = m_pIncludingRelaxed->GetValue();
        // Disabling the button also blocks the Enter key, since OnChar asks for its state, so a
        // second search cannot be started over the first. Either finish or OnSearchCompleteEvent
        // enables it again.
        m_pOK->Disable();
    }
    // From here on OnCancel treats Cancel as a request to stop the search and no longer as closing
    // the dialog, so this must be set before SearchProblem starts.
    g_bSearchProblemsPending = true;
    // The trimmed text goes back into the remembered string as well, so the next opening of the
    // dialog shows it in that form.
    sLastSearchString = TrimIfValidFEN(sLastSearchString);
    criteria.sSearchText = sLastSearchString;
    auto finish = [this] {
        g_bSearchProblemsPending = false;
        m_pOK->Enable();
        EndModal(kOK);
    };
    // The error is not shown here: it is put into searchInfo, the dialog ends with kOK, and
    // UseSearchInfo reports it. A bad regular expression gets its own text with the library's
    // explanation. A null argument is allowed, because dynamic_cast of a null pointer gives null
    // and so selects the general text.
    auto fail = [&](const std::exception* e) {
        const auto* regexError = dynamic_cast<const std::regex_error*>(e);
        searchInfo.m_sError = regexError ? std::wstring(LangErrInvalidRegExp()) + string2wstring(regexError->what())
                                         : std::wstring(LangErrDuringSearch());
        finish();
    };
    // A search by heuristics over a larger file runs on its own thread.
    if (criteria.nHeuristic && problemsToSolve.m_mapProblems.size() >= 6) {
        // Set before the thread starts, because a quick search could otherwise end before there is
        // anything to call, and the dialog would stay open. The leading :: is needed since the
        // member function of the same name hides the global one.
        g_pSearchCompleteCallback = ::SearchCompleteCallback;
        try {
            // The criteria are captured by value because this function returns while the thread is
            // still working. If the system cannot create a thread, the constructor throws, and the
            // callback is removed before the failure is reported.
            m_thread = std::thread([criteria] { SearchProblem(criteria); });
        } catch (const std::exception& e) {
            g_pSearchCompleteCallback = nullptr;
            fail(&e);
        }
        return true;
    }
    try {
        SearchProblem(criteria);
    } catch (const std::exception& e) {
        fail(&e);
        return true;
    } catch (...) {
        fail(nullptr);
        return true;
    }
    finish();
    return true;
}

void SearchProblemsDlg::OnReset(wxCommandEvent&)
{
    // Clears the remembered values as well as the controls, so the reset holds for the next
    // opening even if this dialog is cancelled. Empty range fields stand for the full ranges.
    ResetSearchDlgVariables();
    for (wxTextCtrl* field :
         {m_pSearchText, m_pMateFrom, m_pMateTo, m_pPiecesFrom, m_pPiecesTo, m_pWhitePiecesFrom, m_pWhitePiecesTo,
          m_pBlackPiecesFrom, m_pBlackPiecesTo, m_pFiguresFrom, m_pFiguresTo, m_pWhiteFiguresFrom, m_pWhiteFiguresTo,
          m_pBlackFiguresFrom, m_pBlackFiguresTo, m_pMajorFiguresFrom, m_pMajorFiguresTo, m_pWhiteMajorFiguresFrom,
          m_pWhiteMajorFiguresTo, m_pBlackMajorFiguresFrom, m_pBlackMajorFiguresTo, m_pPawnsFrom, m_pPawnsTo,
          m_pWhitePawnsFrom, m_pWhitePawnsTo, m_pBlackPawnsFrom, m_pBlackPawnsTo, m_pFENCode})
        field->SetValue("");
    for (wxCheckBox* box : {m_pCaseSensitive, m_pRegexp, m_pBlackKingOnEdgeOnly, m_pUnsolvedOnly,
                            m_pIncludingRelaxed, m_pForcedSafeModeOnly})
        box->SetValue(false);
    for (wxComboBox* box : {m_pTag1, m_pTag2, m_pHeuristics}) {
        // Dropping the selection and clearing the text are separate steps because these boxes can
        // hold typed text that belongs to no list item.
        box->SetSelection(wxNOT_FOUND);
        box->SetValue("");
    }
}

// During a search the first Cancel just asks it to stop; the dialog closes when the search has
// returned, with kOK, so matches gathered so far can still be used. Further Cancels are ignored
// while the stop is pending, as closing then would make the destructor wait for the thread. With
// no search under way the dialog closes at once.
void SearchProblemsDlg::OnCancel(wxCommandEvent&)
{
    if (g_bSearchProblemsPending) {
        m_bStopRequested.exchange(1);
        g_bSearchProblemsPending = false;
    } else if (!m_bStopRequested) {
        EndModal(kCancel);
    }
}

// Works on both threads. On the search thread it stores the two values and queues an event, whose
// handler calls it again on the GUI thread to update the label. If several events pile up, each
// shows the newest values, since the fields are overwritten.
void SearchProblemsDlg::ProgressCallback(double fraction, uint32_t found)
{
    if (IsGuiThread()) {
        wchar_t text[255];
        // The fraction runs from 0 to 1 and is shown as a percentage: 0.375 with 2 problems found
        // gives "Problems found: 2..." and "37.5%" on the next line.
        std::swprintf(text, 255, L"Problems found: %d...\n%0.1f%%", (int)found, fraction * 100);
        m_pStatus->SetLabel(text);
        Refresh(true);
        // A search on the GUI thread keeps the event loop from running, so without this yield the
        // new text would not be painted until the search ended.
        if (g_pMyApp && g_pMyFrame) wxSafeYield(g_pMyFrame, true);
        return;
    }
    m_dProgress = fraction;
    m_nFound = found;
    wxQueueEvent(this, new wxCommandEvent(SearchProgressCallbackEventType, 0));
}

void SearchProblemsDlg::OnProgressCallbackEvent(wxCommandEvent&) { ProgressCallback(m_dProgress, m_nFound); }

void SearchProblemsDlg::SearchCompleteCallback()
{
    // Comes from the search thread, where EndModal must not be called, so the closing is left to
    // the event handler.
    wxQueueEvent(this, new wxCommandEvent(SearchCompleteEventType, 0));
}

// The counterpart of finish for a threaded search. It ends with kOK after a stop as well, so
// UseSearchInfo then reports whatever searchInfo holds.
void SearchProblemsDlg::OnSearchCompleteEvent(wxCommandEvent&)
{
    UpdateMenuVisibilityOfFrame();
    m_bStopRequested.exchange(0);
    g_bSearchProblemsPending = false;
    if (m_pOK) m_pOK->Enable();
    EndModal(kOK);
}

void OnFindProblem()
{
    MyFrame* frame = g_pMyFrame;
    if (!frame) return;
    SearchProblemsDlg dialog(frame);
    if (!dialog.Create()) return;
    // Published once the controls exist, because progress reports write to the status label. It is
    // cleared before the dialog object is destroyed at the end of this function, so no later
    // callback can pick up a dead dialog.
    g_pCurSearchProblemsDlg = &dialog;
    if (dialog.ShowModal() == kOK) UseSearchInfo(true, false, false);
    g_pCurSearchProblemsDlg = nullptr;
}

// With first it goes to the lowest matching id; otherwise it looks for the nearest match after the
// current problem, or before it with previous. Returns true when it has navigated, and false after
// showing an error or a message that there is no match.
bool UseSearchInfo(bool first, bool previous, bool similar)
{
    TSearchInfo& info = searchInfo;
    if (!info.m_sError.empty()) {
        Inform(info.m_sError.c_str());
        return false;
    }
    // State 1 marks a fresh result with nothing but similar positions. The notice is given once,
    // unless the caller asked for similar positions itself, and state 2 then keeps the "similar"
    // wording without repeating it.
    if (info.m_nSimilarState == 1) {
        if (!similar)
            Inform(PickText(L"Znalezione jedynie podobne pozycje", L"Only similar positions found",
                            L"Знайдено лише схожі позиції"));
        info.m_nSimilarState = 2;
    }
    const bool similarWording = info.m_nSimilarState != 0;
    const std::set<int32_t>& ids = info.m_setProblemIds;
    const TProblem* shown = GetCurrentProblem();
    // The value -1 stands for no problem shown here, and for no match found in the variable below.
    const int current = shown ? shown->m_nId : -1;
    int match = -1;
    if (!ids.empty()) {
        if (first) {
            info.m_nIndex = 0;
            match = *ids.begin();
        } else if (!previous) {
            // lower_bound finds the first id not below the current one. With ids 3, 7 and 12, a
            // current problem 5 leads to 7; a current problem 7 finds itself and moves on to 12;
            // from 12 there is nothing further and match stays -1.
            auto it = ids.lower_bound(current);
            if (it != ids.end() && *it > current) {
                match = *it;
            } else if (it != ids.end() && ++it != ids.end()) {
                match = *it;
                if (info.m_nIndex + 1 < ids.size()) ++info.m_nIndex;
            }
        } else {
            // The mirror image: upper_bound finds the first id above the current one, and the id
            // before it is the candidate. With ids 3, 7 and 12, a current problem 9 leads to 7, 7
            // finds itself and steps back to 3, and from 3 there is no match.
            auto it = ids.upper_bound(current);
            if (it != ids.begin()) {
                --it;
                if (*it < current) {
                    match = *it;
                } else if (it != ids.begin()) {
                    match = *--it;
                    if (info.m_nIndex > 0) --info.m_nIndex;
                }
            }
        }
    }
    if (match == -1) {
        std::wstring text = PickText(L"Nie znaleziono problemu spełniającego kryteria",
                                     L"No problem found that matches search criteria",
                                     L"Не знайдено жодної проблеми, яка відповідає критеріям пошуку");
        // Past the last match (or before the first) the search did find problems, and the
        // none-found text alone reads as if it had found none: the message says that none lies
        // further in that direction and how many there are, which the other direction reaches.
        if (!first && !ids.empty())
            text += (previous ? PickText(L"\n(żadnego przed bieżącym problemem; wszystkich znalezionych: ",
                                         L"\n(none before the current problem; all matches found: ",
                                         L"\n(жодної перед поточною проблемою; усього знайдено: ")
                              : PickText(L"\n(żadnego po bieżącym problemie; wszystkich znalezionych: ",
                                         L"\n(none after the current problem; all matches found: ",
                                         L"\n(жодної після поточної проблеми; усього знайдено: ")) +
                    ToWString((int32_t)ids.size()) + L")";
        // The criteria of the search are listed under the message, so the user can see which
        // limits led to it.
        if (!info.m_vecCriteria.empty()) {
            text += L"\n\n";
            for (const std::wstring& line : info.m_vecCriteria) text += line + L"\n";
        }
        UpdateProgressInfo(L"");
        InvalidateMainWindow(false);
        Inform(text.c_str());
        return false;
    }
    const std::wstring count = ToWString((int32_t)ids.size());
    std::wstring status;
    if (first) {
        status = (similarWording ? PickText(L"Znalezione podobne problemy: ", L"Found similar problems: ",
                                            L"Знайдено подібні проблеми: ")
                                 : PickText(L"Znalezione problemy: ", L"Found problems that match criteria: ",
                                            L"Знайдено проблеми: ")) +
                 count;
        if (ids.size() >= 2)
            status += PickText(L" (F3/Shift+F3 aby przejść do następnego/poprzedniego problemu)",
                               L" (use F3/Shift+F3 to navigate to next/previous matching problem)",
                               L" (F3/Shift+F3 щоб перейти до наступної/попередньої проблеми)");
    } else {
        // The stored index counts from 0 and the text from 1, so index 1 among 3 matches reads
        // "Problem 2 of 3 that match criteria". Polish and English share the first word.
        status = std::wstring(g_lCurrentLanguage == 2 ? L"Проблема " : L"Problem ") +
                 ToWString((int32_t)info.m_nIndex + 1) + PickText(L" z ", L" of ", L" із ") + count +
                 PickText(L" spełniających kryteria", L" that match criteria", L", які відповідають критеріям");
    }
    // The status is handed over before the navigation instead of being shown here, so it has to be
    // in place when NavigateBetweenProblems is called.
    GetProgressInfoToSetAfterNavigate() = status;
    NavigateBetweenProblems(match, true, true, false);
    return true;
}

void FindSimilarProblems()
{
    TProblem* problem = GetCurrentProblem();
    TChessboard* board = problem ? problem->GetCurrentChessboard() : nullptr;
    if (!board) return;
    // Starts from fresh criteria and not from the remembered ones, so the ranges and tags last
    // entered in the dialog do not narrow this search.
    TSearchCriteria criteria;
    criteria.sSearchText = string2wstring(board->GetFENCode(true));
    criteria.bSimilarPositions = true;
    g_bSearchProblemsPending = true;
    // The search runs on the calling thread with no dialog, and its outcome is left in searchInfo
    // for UseSearchInfo. The catch makes sure that the pending flag is cleared on either path;
    // left set, it would make the next dialog take Cancel for a stop request.
    try {
        SearchProblem(criteria);
    } catch (...) {
    }
    g_bSearchProblemsPending = false;
}
