/*
 * Builds texts for dialog labels and boxes from a board, its problem and its thread record. Most
 * of the functions only read, and return an empty text when the data they need is absent. The
 * relaxation order is found differently: the relaxations are really run on the board, one after
 * another, and the description of the heuristics is noted after each. That function therefore
 * changes the board and its problem.
 */
#include "chess/gui/dialog_texts.h"

#include <chrono>
#include <cstdio>
#include <set>

#include "chess/board/core/chessboard.h"
#include "chess/control/engine_callbacks.h"
#include "chess/gui/heuristics_dialog.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/gui_service.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

namespace {

// The moves in long notation with the pieces of the board, one blank apart.
template <class TRange>
std::string MovesText(const TRange& moves, const TChessboard& board)
{
    std::string text;
    for (const TMove& move : moves) {
        char buf[16];
        // The pieces are looked up on the board as it stands, so the moves must start from its
        // present position. The tests against 64 keep squares outside the board from being used as
        // an index.
        const bool capture = move.to < 64 && board.m_arBoard[move.to] != 0;
        const unsigned char piece = move.from < 64 ? board.m_arBoard[move.from] : 0;
        if (!text.empty()) text += ' ';
        text += move.GetMoveDescription(buf, piece, capture);
    }
    return text;
}

int64_t SteadyNowMs()
{
    // The steady clock does not jump when the system time is changed; its values are good for
    // differences, not as a time of day.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::wstring GetZugzwangInfo(const TChessboard* board)
{
    const TProblem* problem = board ? board->m_pProblem : nullptr;
    if (!problem || !problem->m_pMapZugzwangPositions) return L"";
    std::vector<TMove> moves;
    for (const auto& entry : *problem->m_pMapZugzwangPositions) moves.push_back(entry.first);
    return string2wstring(MovesText(moves, *board));
}

std::string GetSeaSnakeMovesAfterFirstMoveInHeurSel()
{
    const TChessboard* board = g_pChessboardForHeurSelDialogBox;
    const TProblem* problem = board ? board->m_pProblem : nullptr;
    if (!problem) return "";
    // The set is shown as last stored; nothing here works it out anew.
    return MovesText(problem->m_seaSnakeOnlyAfter, *board);
}

std::wstring GetQuickModeInfo(const TChessboard* board)
{
    const TProblem* problem = board ? board->m_pProblem : nullptr;
    // Without a board or a problem the quick mode note is given, as when safe mode is off.
    if (!problem || !problem->m_bSafeMode.load()) return L"> Quick Mode implicit heuristics ON\n(see Options)";
    return g_bOptionAddRepPosToRegister ? L"> Safe Mode forced by engine" : L"> Safe Mode (Quick Mode heuristics is OFF)";
}

std::string GetSingleQueenMateInfo(const TChessboard* board)
{
    if (!board || !board->m_pStack) return "";
    const unsigned char* targets = board->GetThreadInfo().m_arSingleQueenMateTargets;
    std::string text;
    // The value 255 ends the list early; at most four squares are read.
    for (int i = 0; i < 4 && targets[i] != 255; ++i) {
        if (!text.empty()) text += ", ";
        // The low three bits are the file and the next three the rank: 50 gives 2 and 6, which is
        // "c7".
        text += static_cast<char>('a' + (targets[i] & 7));
        text += static_cast<char>('1' + ((targets[i] >> 3) & 7));
    }
    return text;
}

// The heuristics stay relaxed on return, so a caller that still needs the earlier ones must keep a
// copy. The problem's start times are overwritten too; only the step counter is put back.
std::wstring HeuristicsRelaxationOrderText(TChessboard& board)
{
    if (board.m_nSpecialHeuristics == 0 || !board.m_pStack) return L"";
    TChessboard::TThreadInfo& info = board.GetThreadInfo();
    // A preliminary forced-mate pass runs with the king kept within the extended edge.
    board.PrepareWordForPreliminaryFFM();
    // Taken before the first relaxation, since the same description may serve for both pass 1 and
    // pass 1b.
    const std::string desc = TChessboard::GetHeuristicsDesc(&board, true);
    std::string text = "Pass 1: " + desc;
    char letter = 'b';
    TProblem* problem = board.m_pProblem;
    if (!(board.m_nSpecialHeuristics & TChessboard::SH_SEASNAKE)) {
        // Only its side effect counts: the problem's set of first moves after which the sea
        // snake applies.
        if (TChessboard* dialogBoard = g_pChessboardForHeurSelDialogBox)
            dialogBoard->ShouldUseSeaSnakeAfterFirstMove(g_nMovesForHeurSelDialogBox, g_pMovesForHeurSelDialogBox);
        if (problem && !problem->m_seaSnakeOnlyAfter.empty()) {
            std::string list;
            // Up to 63 moves are listed with their numbers; from 64 on the text just says "some
            // moves".
            if (problem->m_seaSnakeOnlyAfter.size() > 63) {
                list = "some moves";
            } else {
                std::size_t number = 0;
                for (const TMove& move : problem->m_seaSnakeOnlyAfter) {
                    char buf[64] = {};
                    move.Dump(buf, nullptr);
                    char item[96];
                    std::snprintf(item, sizeof item, "%zu. %s", ++number, buf);
                    if (!list.empty()) list += ' ';
                    list += item;
                }
            }
            // The text is begun again: the first pass adds the sea snake after the listed moves,
            // and the plain description moves to pass 1b. The relaxations then start at letter c
            // instead of b.
            text = "Pass 1: " + desc + ", SH_SEASNAKE(after " + list + " only)" + "\n\nPass 1b: " + desc;
            letter = 'c';
        }
    }
    if (problem) {
        const int64_t now = SteadyNowMs();
        problem->m_nStartTimeMs = now;
        problem->m_nPassStartTimeMs = now;
    }
    // Kept so that the trial run below does not leave its own steps counted in the thread record.
    const uint8_t steps = info.m_nRelaxationSteps;
    bool timed = false;
    // Every step drops, weakens or exchanges something; the cap only guards the loop.
    for (int guard = 0; guard < 1024; ++guard) {
        const unsigned char result = board.TryRelaxSpecialHeuristics();
        // Zero means that nothing was left to relax, which is the normal end of the loop.
        if (!result) break;
        // The top bit of the result marks a relaxation that depends on time: 0x81 is negative as a
        // signed char and gets the star, 0x01 does not.
        const bool timeDependent = static_cast<signed char>(result) < 0;
        timed = timed || timeDependent;
        text += std::string("\n\nPass 1") + letter + (timeDependent ? "*" : "") + ": " +
                TChessboard::GetHeuristicsDesc(&board, true);
        ++letter;
    }
    info.m_nRelaxationSteps = steps;
    // One starred pass is enough for the footnote, which is added once after the whole list.
    if (timed)
        text += "\n\n* time-dependent relaxation (non-deterministic) - possible, but actually occurs only if all previous "
                "passes are completed in a short time";
    return string2wstring(text);
}

void ShowHeuristicsRelaxationOrder(TChessboard* board, unsigned long window)
{
    // The list is that of the dialog's fields as they stand: read them into the board first; a
    // refused field has shown its message.
    if (!board || !FillHeuristicsFromDlgControls(board, window)) return;
    const std::wstring text = HeuristicsRelaxationOrderText(*board);
    MessageBoxWxW(window, text.empty() ? L"No heuristics selected." : text.c_str(), LangInformationCaption(),
                  MB_ICONINFORMATION);
}
