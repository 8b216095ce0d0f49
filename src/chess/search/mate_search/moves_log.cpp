// The moves log: one text file per search thread and problem, in which the logging instances of
// the mate search write one indented line per move made and one per verdict; and "PoorSWM.log",
// which collects mating white moves that the ordering placed late.
#include "chess/search/mate_search/moves_log.h"

#include <cstdio>
#include <string>

#include "chess/board/core/captured_piece.h"
#include "chess/board/core/chessboard.h"
#include "chess/board/core/chessboard_id.h"
#include "chess/problems/problem.h"
#include "chess/search/threads/thread_info.h"

bool g_bLogMoves = true;
bool g_bLogMovesDuringLookForQuickerMatePending = false;
std::recursive_mutex g_csLogMoves;

namespace {

// Lines deeper than the node stack are not written.
constexpr unsigned MAX_PLY_INDEX = 600;

// Whether the thread writes at all: the switches, and never inside a quicker-mate search or a
// doubtful-mate verification, whose trial moves are no part of the tree. `probeMoves` lets the
// pending switch open the quicker-mate searches to move lines; their verdict and text lines
// stay out even then, since no move line of the probe's own root is written to hang them on.
bool Writes(const TThreadInfo& info, bool probeMoves = false)
{
    if (!g_bLogMoves || !info.m_bLogMoves) return false;
    if (info.m_nQuickerMateNesting && !(probeMoves && g_bLogMovesDuringLookForQuickerMatePending)) return false;
    return info.m_nDoubtfulNesting == 0;
}

// The lines are formatted on the stack: the logging instances write one per node.

// The long notation of the move that made the node: the moving piece and whether it captured
// are read from the parent (en passant included); a node without a parent shows the piece now
// on the target square.
void MoveText(const TChessboard& node, const TMove& move, char (&text)[16])
{
    const TChessboard* parent = node.m_pParent;
    if (!parent) {
        move.GetMoveDescription(text, node.m_arBoard[move.to], false);
        return;
    }
    const unsigned char piece = parent->m_arBoard[move.from];
    const bool enPassant = (node.m_arBoard[move.to] & PT_MASK) == PT_PAWN && !parent->m_arBoard[move.to] &&
                           (move.from & 7) != (move.to & 7);
    const bool capture = (move.from != move.to && parent->m_arBoard[move.to] != 0) || enPassant;
    move.GetMoveDescription(text, piece, capture);
}

// The prefix of a move at ply index n: "3." for White, "3 ... " for Black.
struct TMovePrefix {
    char text[24];
    explicit TMovePrefix(unsigned n) { std::snprintf(text, sizeof text, "%u%s", n / 2 + 1, (n & 1) ? " ... " : "."); }
};

void WriteTabs(std::FILE* file, unsigned n)
{
    for (unsigned i = 0; i <= n; ++i) std::fputc('\t', file);
}

// The text of the result line's verdict.
const char* ResultWord(signed char result)
{
    switch (result) {
    case 1: return "mate";
    case 0: return "no mate";
    case -1: return "doubtful";
    case -3: return "position repetition";
    case -4: return "end of FindForcedMate depth";
    default: return "result error";
    }
}

}  // namespace

void TChessboard::TThreadInfo::OpenMovesLogger()
{
    if (m_pMovesLog && m_nMovesLogThreadId == m_shThreadId) return;
    // An inherited handle stays with the thread that opened it.
    const bool nextLevel = m_pMovesLog != nullptr;
    // The problem is the one of the thread's start node, which every stack has from its
    // construction on; the search's root may not be set yet.
    const TProblem* problem = m_pThreadRootBoard ? m_pThreadRootBoard->m_pProblem : nullptr;
    const std::string name = "./MovesLogger_problem" + std::to_string(problem ? problem->m_nId : 0) +
                             "_thread" + std::to_string(m_shThreadId) + ".log";
    m_nMovesLogThreadId = m_shThreadId;
    m_pMovesLog = std::fopen(name.c_str(), "a");
    m_bMovesLogOwner = m_pMovesLog != nullptr;
    if (!m_pMovesLog) return;
    std::fputs("----------------------------------------------------\n", m_pMovesLog);
    if (nextLevel) std::fputs("NextMultithreadingLevel analysis...\n", m_pMovesLog);
}

void TChessboard::LogMove(const TMove& move, bool newLine) const
{
    TThreadInfo& info = GetThreadInfo();
    if (!Writes(info, true)) return;
    std::lock_guard<std::recursive_mutex> lock(g_csLogMoves);
    const unsigned n = (uint16_t)(m_nTaskPlies - m_nPliesLeft - (newLine ? 1 : 0));
    if (n > MAX_PLY_INDEX) return;
    if (!info.m_pMovesLog || info.m_nMovesLogThreadId != info.m_shThreadId) info.OpenMovesLogger();
    std::FILE* file = info.m_pMovesLog;
    if (!file) return;
    WriteTabs(file, n);
    if (!newLine) {
        std::fprintf(file, "%s%c%d-%c%d\n", TMovePrefix(n).text, 'a' + (move.from & 7),
                     (move.from >> 3) + 1, 'a' + (move.to & 7), (move.to >> 3) + 1);
        return;
    }
    // The position's id; a board the id has no code for (a black pawn held by the no-advance
    // mark) is logged with "?" instead: a log line never stops the search.
    char id[TChessboardId::MAX_TEXT6 + 1];
    try {
        TChessboardId(m_arBoard).ToString6(id);
    } catch (const std::string&) {
        std::snprintf(id, sizeof id, "?");
    }
    char text[16];
    MoveText(*this, move, text);
    if (n != 0) {
        std::fprintf(file, "%s%s %s\n", TMovePrefix(n).text, text, id);
        return;
    }
    char pass[64];
    if (m_byMode == 1)
        std::snprintf(pass, sizeof pass, "1%c Heur=%d HeurParams=%d ", 'a' + info.m_nRelaxationPass,
                      (int)m_nSpecialHeuristics, (int)m_nHeuristicsParams);
    else
        std::snprintf(pass, sizeof pass, "%d", m_byMode);
    // The key move's line, once per key move and pass, names the heuristics in full.
    const std::string desc = m_byMode == 1 ? GetHeuristicsDesc(this, true) : std::string();
    std::fprintf(file, "%s%s %s Pass %s%s\n", "1.", text, id, pass, desc.c_str());
}

namespace {

// Starts a verdict or text line of the node under the held lock: the file when the line is
// written (its tabs already out), else null. These lines never open the file.
std::FILE* StartLine(const TChessboard& node, unsigned& n)
{
    n = (uint16_t)(node.m_nTaskPlies - node.m_nPliesLeft - 1);
    std::FILE* file = node.GetThreadInfo().m_pMovesLog;
    if (n > MAX_PLY_INDEX || !file) return nullptr;
    WriteTabs(file, n);
    return file;
}

}  // namespace

void TChessboard::LogMoveResult(signed char result) const
{
    TThreadInfo& info = GetThreadInfo();
    if (!Writes(info)) return;
    std::lock_guard<std::recursive_mutex> lock(g_csLogMoves);
    unsigned n;
    std::FILE* file = StartLine(*this, n);
    if (!file) return;
    char line[64];
    std::snprintf(line, sizeof line, "%u%s%s", n / 2 + 1, (n & 1) ? " ..." : ".", ResultWord(result));
    if (result != -1) {
        std::fprintf(file, "%s\n", line);
        return;
    }
    // Why the node stayed undecided: a register answer (0 or -1), an impossibility rule
    // (-2 to -32), or the heuristic bit whose test decided (its name with its parameters).
    const int32_t reason = info.m_nLogHeuristic;
    if (reason == 0 || reason == -1)
        std::fprintf(file, "%s (%u (temp.reg.))\n", line, (uint32_t)reason);
    else if (reason <= -2 && reason >= -32)
        std::fprintf(file, "%s/impossible (%u)\n", line, (uint32_t)reason);
    else
        std::fprintf(file, "%s (%s)\n", line, SingleHeuristicDesc((uint32_t)reason, this).c_str());
}

void TChessboard::LogText(const char* text) const
{
    if (!Writes(GetThreadInfo())) return;
    std::lock_guard<std::recursive_mutex> lock(g_csLogMoves);
    unsigned n;
    if (std::FILE* file = StartLine(*this, n)) std::fprintf(file, "%s\n", text);
}

void TChessboard::LogPoorSWM(unsigned char index, unsigned char, const TMove* moves) const
{
    static std::mutex mtxLogPoorSWM;
    std::lock_guard<std::mutex> lock(mtxLogPoorSWM);
    std::FILE* file = std::fopen("PoorSWM.log", "a");
    if (!file) return;
    char fen[96];
    fen[GetFENCodeFromBoard(fen, m_arBoard)] = 0;
    const TMove& move = moves[index];
    char text[16];
    // A capture en passant is a capture too: the pawn lands on an empty square.
    move.GetMoveDescription(text, m_arBoard[move.from], CapturedSquare(*this, move) >= 0);
    std::fprintf(file, "\n%s #%d, move %s sorted as %dth", fen, m_nPliesLeft / 2 + 1, text, index);
    std::fclose(file);
}
