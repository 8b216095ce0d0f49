#include "chess/control/reached_positions.h"
#include "chess/search/mate_search/nested_all_solutions.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "chess/board/core/chess_exception.h"
#include "chess/board/core/chessboard.h"
#include "chess/control/engine_callbacks.h"
#include "chess/control/engine_jobs.h"
#include "chess/control/result_texts.h"
#include "chess/problems/problem.h"
#include "chess/problems/problems.h"
#include "chess/problems/solve.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/registers/global/global_register.h"
#include "chess/registers/global/global_registers.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/gui_service.h"
#include "chess/util/options.h"
#include "chess/util/string_utils.h"
#include "chess/util/ui_texts.h"

std::atomic<bool> g_bFindBlackBestDefenceQuick{true};
std::vector<TMove> g_vecDefences;
std::atomic<uint64_t> EngineThreadProc_BlackMoves_pending{0};
std::atomic<uint64_t> EngineThreadProc_AuxMate_pending{0};
std::atomic<TChessboard*> pAuxChessboard{nullptr};

namespace {

using TClock = std::chrono::steady_clock;

// Room of a list that takes every move of a side.
constexpr int kMoveRoom = 257;

uint64_t NowMs()
{
    return (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now().time_since_epoch()).count();
}

void WaitWhileDialogsAreOpen()
{
    while (g_nOpenDialogsCount.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

unsigned AnimationStepMs() { return g_bRegressionTestsPending ? 100 : g_nAnimationStepMs.load(); }

unsigned long ParentWindow()
{
    const unsigned long window = hMainWindow;
    return window != 0 ? window : 1;
}

// The long-notation text of a move in the position before it.
std::string MoveText(const TChessboard& before, const TMove& move)
{
    char buf[16];
    const unsigned char piece = before.m_arBoard[move.from];
    const bool capture = !move.IsNull() && before.m_arBoard[move.to] != 0;
    return move.GetMoveDescription(buf, piece, capture);
}

// Black's legal replies (evasions in check, else every piece's moves and the pass of
// one-colour play).
unsigned char LegalBlackReplies(const TChessboard& node, TMove* replies)
{
    unsigned char n = 0;
    if (node.m_chBlackKingChecker != NO_SQUARE) {
        n = node.FindMoves4BlackWhenChecked(replies);
    } else {
        for (unsigned char sq = 0; sq < 64; ++sq)
            if (node.m_arBoard[sq] & BLACK) n += node.FindMoves4BlackByIndex<false>(sq, replies + n);
        if (node.m_byFlags & 3) replies[n++] = TMove{node.BlackKingSquare(), node.BlackKingSquare(), 0, 0};
    }
    return node.FilterOutIllegalBlackMoves<false>(replies, n);
}

// White's legal moves in the node.
uint32_t WhiteLegalMoveCount(const TChessboard& node)
{
    TMove moves[kMoveRoom];
    const unsigned char n = mate_search::GenerateWhiteMoves(node, moves);
    return node.FilterOutIllegalWhiteMoves(moves, n);
}

// Whether the problem's temporary register proves a mate after Black's reply (a one-colour
// position looked up with its marker bishop in place).
bool RegisterProvesMateAfter(const TChessboard& node, TMove reply)
{
    TChessboard local;
    TChessboard* child = node.MakeChildCopy(local);
    if (child->MakeBlackMove<1, false, false>(reply, false) <= 0 || !child->IsComparable()) return false;
    unsigned char board[64];
    std::copy(child->m_arBoard, child->m_arBoard + 64, board);
    bool placed = false;
    if (!TChessboard::PlaceOneColourMarker(board, child->m_byFlags, placed)) return false;
    return node.m_pProblem->m_tempRegister._IsMate(child->m_nPliesLeft, board, child->m_nSpecialHeuristics,
                                                   child->m_nHeuristicsParams) > 0;
}

// Bucket count and safe-mode and scheduler settings of a run from a reached position.
void PrepareRun(TProblem& problem, const TChessboard& node)
{
    const uint32_t buckets = TProblem::TempRegisterBucketCount(problem.m_nHalfMoves);
    problem.m_tempRegister.SetBucketCount(buckets);
    problem.m_bSafeMode = (!g_bOptionAddRepPosToRegister || (problem.m_nOptions & PO_SAFEMODE)) ? 1 : 0;
    const int plies = node.m_nPliesLeft;
    const int base = (node.m_wState & 0x2) ? 17 : 15;
    const int limit = plies > base ? (plies - base) / 2 : 0;
    const int levels = std::min<int>(g_nOptionSchedulerLevels, limit);
    problem.m_nSchedulerLevels = TProblem::SchedulerLevelsInRange(levels);
    ForgetSelectedHeuristics();
    g_nGUITimeUsed = 0;
    g_nProgressCallbackThread = -1;
}

// Whether the user stopped this job; when so, the stop block says so again. A search clears
// the stop block as it begins (the engine before its search, and the mate search again at each
// depth and in each nested search), so a Stop pressed before such a reset would be wiped: while
// the worker still waited at its start for the other engine, a paint or a global register being
// loaded, or between two depths. The Stop does not wait for an engine of a position reached on
// the board, and nothing else raises the block again, so the engine would search on and play
// its move as if no one had pressed Stop. The stopped byte is cleared when the job is
// registered, so it marks a stop of this job only.
bool KeepStopOfJob(TProblem& problem)
{
    if (!problem.m_bStopRequested.load()) return false;
    if (problem.m_nStopLevel.load() < 3) problem.StopAllThreads();
    return true;
}

// The start of an engine worker: it waits until the other engine and the solution-move
// animation are idle, counts itself in (out again when the entry goes) and waits for a paint
// being prepared. Without a current problem or a node the run ends at once.
class TWorkerEntry {
public:
    TWorkerEntry(std::atomic<uint64_t>& own, const std::atomic<uint64_t>& other, TChessboard* node) : m_own(own)
    {
        g_bIsCurrentProblemRunningOrFinalizing = true;
        while (other.load() || AnimateSolutionMove_pending.load()) std::this_thread::yield();
        ++m_own;
        while (g_bWMPaintPending.load()) std::this_thread::yield();
        TProblem* problem = GetCurrentProblem();
        if (problem && node) {
            // No thread's progress of an earlier search is remembered for this one.
            SetLastProgressCallbackThreadInfo(nullptr);
            m_pProblem = problem;
            m_pNode = node;
            return;
        }
        g_bIsCurrentProblemRunningOrFinalizing = false;
        if (problem) SetRunning(false, problem->m_nId);
    }
    ~TWorkerEntry() { --m_own; }
    TWorkerEntry(const TWorkerEntry&) = delete;
    TWorkerEntry& operator=(const TWorkerEntry&) = delete;

    TProblem* m_pProblem = nullptr;
    TChessboard* m_pNode = nullptr;

private:
    std::atomic<uint64_t>& m_own;
};

// The node a worker searches: a copy of the position the window shows. The canvas draws the
// shown node under the paint lock, and the menu and the tablebase look-up read it without one,
// while the worker prepares its node (king information, modes, heuristics) and searches it
// (the special heuristics take men off it and put them back). So the worker writes nothing on
// the shown node until the node takes the copy back, once, under the paint lock, where it
// changed: what the worker leaves on its node (modes, heuristics, the task plies) is there for
// the move it plays and for the next job, as if it had searched the shown node itself. The copy
// keeps the node's stack and parent, so its children are made in the shown node's stack, as
// the shown node's are; the stack's thread record, which the search may point at the copy,
// points at the shown node again. The copy is taken under the paint lock too: the mate test of
// the canvas lifts the shown node's king for a moment.
class TWorkNode {
public:
    explicit TWorkNode(TChessboard& shown)
        : m_shown(shown), m_copy([&shown] {
              const TPaintLock paint;
              return shown;
          }())
    {
    }
    ~TWorkNode() { GiveBack(); }
    TWorkNode(const TWorkNode&) = delete;
    TWorkNode& operator=(const TWorkNode&) = delete;

    TChessboard& Copy() { return m_copy; }

    // The shown node takes what the worker changed; the worker goes on with the shown node.
    TChessboard& GiveBack()
    {
        if (m_bGivenBack) return m_shown;
        m_bGivenBack = true;
        {
            const TPaintLock paint;
            m_shown.TakeChangedBytes(m_copy);
        }
        if (m_shown.m_pStack) {
            TThreadInfo& info = m_shown.m_pStack->m_threadInfo;
            if (info.m_pSearchRootBoard == &m_copy) info.m_pSearchRootBoard = &m_shown;
            if (info.m_pThreadRootBoard == &m_copy) info.m_pThreadRootBoard = &m_shown;
        }
        return m_shown;
    }

private:
    TChessboard& m_shown;
    TChessboard m_copy;
    bool m_bGivenBack = false;
};

// A message box of a worker about its problem, or its line in the regression-test log while a
// test runs.
void ShowJobMessage(const TProblem& problem, const std::wstring& text, const wchar_t* caption, int type)
{
    if (!LoggedForRegressionTest(problem, text)) MessageBoxWxW(ParentWindow(), text.c_str(), caption, type);
}

// The error of a worker: the problem is idle again and the message is shown.
void ReportWorkerError(TProblem& problem, const std::wstring& text)
{
    SetRunning(false, problem.m_nId);
    g_bIsCurrentProblemRunningOrFinalizing = false;
    problem.m_bRefutationSearch = 0;
    problem.m_bAuxMate = 0;
    UpdateProgressInfo(L"");
    if (LoggedForRegressionTest(problem, text)) {
        InvalidateMainWindow(false);
    } else if (GetCurrentProblem() == &problem) {
        InvalidateMainWindow(false);
        MessageBoxWxW(ParentWindow(), text.c_str(), L"An error occurred", MB_ICONEXCLAMATION);
    } else {
        DisplaySolveThreadCompleteErr(problem, text);
    }
}

// Runs a worker body; every failure is reported and nothing leaves the thread.
template <class TBody>
void GuardedWorker(TProblem* problem, TBody body)
{
    std::wstring error;
    try {
        body();
    } catch (const std::wstring& text) {
        error = text;
    } catch (const std::string& text) {
        error = string2wstring(text);
    } catch (const ChessException& e) {
        error = string2wstring(e.what());
    } catch (const std::exception& e) {
        error = string2wstring(e.what());
    } catch (...) {
        error = L"Unknown error";
    }
    if (!error.empty() && problem) {
        try {
            ReportWorkerError(*problem, error);
        } catch (...) {
            SetRunning(false, problem->m_nId);
        }
    }
}

// Whether White mates in two moves. The finder's move makers apply the search's rules of the
// plies left, while it files what it proves as a mate at three plies: a node with more plies
// left is asked through a copy cut to three, so that the rules and the record agree.
bool MatesInTwo(const TChessboard& node)
{
    if (node.m_nPliesLeft <= 3) return node.__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0;
    TChessboard limited = node;
    limited.m_nPliesLeft = 3;
    return limited.__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0;
}

// The longest defence among the replies of a proven mate: the direct threat, the mate length
// after the candidate, and the reply that leaves White the fewest mating moves.
struct TLongestDefence {
    std::vector<std::pair<TMoveWithDescription, bool>> list;
    TMove choice{0, 0, 0, 0};
};

TLongestDefence LongestDefence(TChessboard& node, TProblem& problem, TMove candidate)
{
    // The measurement looks at every mate (all-solutions mode) and reports nothing to the
    // preview; both come back on every way out.

    TLongestDefence result;
    result.choice = candidate;
    // The direct threat: what White mates with when Black passes.
    TMove threat{0, 0, 0, 0};
    bool haveThreat = false;
    if (node.m_chBlackKingChecker == NO_SQUARE) {
        TChessboard passLocal;
        TChessboard* pass = node.MakeChildCopy(passLocal);
        const unsigned char king = node.BlackKingSquare();
        TMove null{king, king, 0, 0};
        pass->MakeBlackMove<0, false, false>(null, true);
        for (uint16_t d = 1; d <= 9; d = (uint16_t)(d + 2)) {
            if (d >= 3 && node.m_nPliesLeft <= d) break;
            std::map<int16_t, std::vector<TMoveWithDescription>> threats;
            if (pass->__FindDirectThreat(d, threats) == 0) continue;
            if (threats.size() == 1 && threats.begin()->second.size() == 1) {
                threat = threats.begin()->second.front();
                haveThreat = true;
            }
            break;
        }
    }
    // The mate length after the candidate.
    const TNestedAllSolutions measurementMode(problem);
    uint16_t length;
    {
        TChessboard local;
        TMove made = candidate;
        TChessboard* after;
        {
            // A slot of the shown node's stack, which the canvas may be drawing.
            const TPaintLock paint;
            after = node.MakeChildCopy(local);
            if (after->MakeBlackMove<0, false, false>(made, false) <= 0) return result;
        }
        const uint16_t rest = after->m_nPliesLeft;
        if (rest <= 1 || after->FindMoveThatMates<0, 0, true>()) length = 1;
        else if (rest == 3 || MatesInTwo(*after)) length = 3;
        else if (rest == 5 || after->FindMoveThatMatesInThreeMoves<false>()) length = 5;
        else if (rest == 7 || after->FindMoveThatMatesInFourMoves<false, false>()) length = 7;
        else if (rest == 9 || after->FindMoveThatMatesInFiveMoves()) length = 9;
        else length = rest;
    }
    const TMove best =
        node.FindBestBlackDefenceBeforeFinalMatingMove(length, haveThreat ? &threat : nullptr, &result.list);
    if (result.list.size() == 1) {
        result.choice = best;
    } else if (result.list.size() >= 2) {
        const int bestIndex = MostAnalysedDefence(result.list, problem.m_mapBlacksAnswerNodes);
        if (bestIndex > 0) std::swap(result.list[0], result.list[(std::size_t)bestIndex]);
        result.choice = result.list.front().first;
        if (result.choice.PromotionType() != 0 && result.choice.PromotionType() != PT_QUEEN)
            result.choice = TryAvoidUnderPromoBestDefence(result.list);
    }
    return result;
}

// Publishes a whole new solution text (the preview reads it while the search runs).
void PublishSolutionText(std::shared_ptr<const std::wstring>& slot, const std::wstring& text)
{
    std::atomic_store(&slot, std::make_shared<const std::wstring>(text));
}

}  // namespace

TMoveWithDescription TryAvoidUnderPromoBestDefence(std::vector<std::pair<TMoveWithDescription, bool>>& list)
{
    if (list.empty()) return TMoveWithDescription();
    const TMoveWithDescription& first = list.front().first;
    const unsigned char type = first.PromotionType();
    if (list.size() == 1 || type == 0 || type == PT_QUEEN) return first;
    for (std::size_t i = 1; i < list.size(); ++i) {
        const TMoveWithDescription& other = list[i].first;
        if (other.from != first.from || other.to != first.to || other.PromotionType() != PT_QUEEN) continue;
        if (!list.front().second && list[i].second) continue;
        std::swap(list.front(), list[i]);
        break;
    }
    return list.front().first;
}

int MostAnalysedDefence(const std::vector<std::pair<TMoveWithDescription, bool>>& list,
                        const std::map<TMove, int64_t>& analysed)
{
    int bestIndex = -1;
    int64_t most = -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].second) continue;
        const auto it = analysed.find(list[i].first);
        if (it == analysed.end()) continue;
        const bool smallerOfEqual = it->second == most && list[i].first < list[(std::size_t)bestIndex].first;
        if (it->second > most || smallerOfEqual) {
            most = it->second;
            bestIndex = (int)i;
        }
    }
    return bestIndex;
}

std::wstring SkipCheckOrMateCharactersAndDescription(const std::wstring& text)
{
    for (const wchar_t mark : {L'+', L'x', L'='}) {
        const std::size_t at = text.find(mark);
        if (at != std::wstring::npos) return text.substr(0, at);
    }
    return text;
}

void SortSolutionVector(TMoves<TMove>& moves, const std::map<TMove, uint16_t>& depths)
{
    std::vector<std::pair<uint16_t, TMove>> order;
    for (const auto& [move, depth] : depths) order.push_back({depth, move});
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    moves.clear();
    for (const auto& entry : order) moves.push_back(entry.second);
}

void RemoveFromSolutionParts(std::map<uint16_t, std::vector<std::wstring>>& parts, const std::wstring& text,
                             uint16_t depth)
{
    const auto it = parts.find(depth);
    if (it == parts.end()) return;
    const std::wstring bare = SkipCheckOrMateCharactersAndDescription(text);
    for (auto t = it->second.begin(); t != it->second.end(); ++t)
        if (SkipCheckOrMateCharactersAndDescription(*t) == bare) {
            it->second.erase(t);
            return;
        }
}

std::wstring MakeSolutionStringFromParts(const std::map<uint16_t, std::vector<std::wstring>>& parts, bool withoutMarks)
{
    std::wstring text;
    bool firstList = true;
    uint16_t previous = 0;
    for (const auto& [depth, texts] : parts) {
        // A list that the removals emptied counts as none: taken for the first list it would
        // put a separator before any text, and taken for the list just finished it would give
        // the mark before the next separator its depth instead of the depth of the texts that
        // stand before it.
        if (texts.empty()) continue;
        if (!firstList) {
            if (!withoutMarks) text += L" (#" + std::to_wstring(previous / 2 + 1) + L") ";
            text += L" | ";
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i) text += L", ";
            text += texts[i];
        }
        firstList = false;
        previous = depth;
    }
    return text;
}

// ------------------------------------------------------------------------------------------
// The best-defence engine.

void PutChosenDefenceFirst(TProblem& problem, const TMove& choice)
{
    auto& answers = problem.m_vecBlacksAnswers;
    if (answers.empty()) {
        problem.AddBlacksAnswer(choice, false);
    } else if (!(answers[0].move == choice)) {
        // The choice takes the first place; where it was recorded further down, it goes from
        // there, so that the result names each move once.
        answers.erase(std::remove_if(answers.begin() + 1, answers.end(),
                                     [&choice](const TProblem::TBlacksAnswer& a) { return a.move == choice; }),
                      answers.end());
        answers[0].move = choice;
    }
}

void __EngineThreadProc_BlackMoves()
{
    // Start: never beside the auxiliary-mate worker or an animation.
    g_vecDefences.clear();
    TWorkerEntry entry(EngineThreadProc_BlackMoves_pending, EngineThreadProc_AuxMate_pending, g_pCurrentChessboard.load());
    if (!entry.m_pProblem) return;
    TProblem& problem = *entry.m_pProblem;
    const int id = problem.m_nId;
    const bool quick = g_bFindBlackBestDefenceQuick;

    // Callbacks: each defence the search finds reaches the preview; both slots come back when
    // the search ends, before the problem counts as free for the next job.
    problem.ResetProgressCounters();
    g_nProgressCallbackThread = -1;
    PartialSolutionFoundCallback(TMove{0, 0, 0, 0}, nullptr, id, nullptr);
    struct TSlots {
        TProblem& problem;
        void (*partial)(TMove, const char*, int32_t, const wchar_t*);
        void (*black)(TMove, const char*, int32_t, const wchar_t*);
        bool done = false;
        void operator()()
        {
            if (done) return;
            problem.m_pfnPartialSolutionCallback = partial;
            problem.m_pfnBlackMoveCallback = black;
            done = true;
        }
        ~TSlots() { (*this)(); }
    } slots{problem, problem.m_pfnPartialSolutionCallback, problem.m_pfnBlackMoveCallback};
    problem.m_pfnPartialSolutionCallback = nullptr;
    problem.m_pfnBlackMoveCallback = PartialSolutionFoundCallback;

    GuardedWorker(&problem, [&] {
        // The search runs on a copy of the shown node, which takes it back before the report.
        TWorkNode work(*entry.m_pNode);
        TChessboard* node = &work.Copy();

        // A fresh temporary register for the search, of the problem's bucket count.
        auto fresh = std::make_unique<TAggregatedTemporaryChessboardRegister>();
        const uint32_t buckets = TProblem::TempRegisterBucketCount(problem.m_nHalfMoves);
        fresh->SetBucketCount(buckets);
        problem.m_tempRegister.SetBucketCount(buckets);

        // Node set-up. No count of nested best-defence searches is reset here, and the problem
        // gets no working copy of its stipulation set to the node's plies (nor put back on the
        // ways out): neither the thread record nor the problem record has such a field, and
        // nothing in the search or the window would read one; the search takes its depth from
        // the node's remaining plies.
        TThreadInfo& info = node->GetThreadInfo();
        info.m_bPassTwoAllowed = 1;
        if (node->m_byMode == 0) node->m_byMode = 1;
        const uint16_t plies = node->m_nPliesLeft;

        // What the problem's register already proves.
        TMoves<TMoveWithDescription> equivalent;
        unsigned char verdict = 0xFE;
        if (plies >= 12) verdict = node->TryGetBestDefenceFromRegister(equivalent, !quick);

        // The only reply.
        TMove replies[kMoveRoom];
        const unsigned char count = LegalBlackReplies(*node, replies);
        bool haveOnly = false, onlyCounts = false, shortMateOnly = false;
        TMove only{0, 0, 0, 0};
        if (count == 1) {
            only = replies[0];
            haveOnly = true;
        } else if (count > 1) {
            node->m_nHeuristicsParams = node->CalcHeuristicsParams<false>();
            if (node->IsQuickMateAfterAllBlackMovesButOne(only)) haveOnly = shortMateOnly = true;
        }
        // In the thorough mode an only reply stands for the answer only when the register proves
        // the mate after it; otherwise the search below decides as for any other position.
        if (haveOnly) onlyCounts = quick || RegisterProvesMateAfter(*node, only);
        const bool countedOnly = haveOnly && onlyCounts;

        // The global registers.
        std::vector<TMoveWithDescription> globalList;
        const short global = node->FindBestBlackAnswerByGlobalRegister(globalList, !quick);
        const bool globalAnswer = global >= 0 && !globalList.empty();

        // The search fills the fresh register; the problem's register stays as it was. Only the
        // stored contents are exchanged: the problem's register keeps its problem (the stop and
        // the autosave read it), its limits and its sub-registers' bucket count.
        Swap(problem.m_tempRegister, *fresh);
        struct TSwapBack {
            TProblem& problem;
            TAggregatedTemporaryChessboardRegister& local;
            bool done = false;
            void operator()()
            {
                if (!done) Swap(problem.m_tempRegister, local);
                done = true;
            }
            ~TSwapBack() { (*this)(); }
        } swapBack{problem, *fresh};
        problem.m_bRefutationSearch = 1;
        problem.ClearNodesAnalyzed();
        problem.m_bFindBestDefenceQuick = quick ? 1 : 0;
        PrepareRun(problem, *node);
        auto finishQuietly = [&] {
            slots();
            SetRunning(false, id);
            InvalidateMainWindow(false);
            swapBack();
            problem.m_bRefutationSearch = 0;
            g_bIsCurrentProblemRunningOrFinalizing = false;
        };

        // Nothing to do.
        if (plies == 0) {
            finishQuietly();
            return;
        }
        // Prepare (a pause the user asked for since the job was started holds its search, and
        // a stop of the job stands); a repeated position is never searched.
        problem.ResetStopBlock();
        KeepStopOfJob(problem);
        node->m_byMode = 1;
        node->FillKingInfo<true, false>(false);
        if (!globalAnswer && node->CheckPositionRepetition()) {
            finishQuietly();
            ShowJobMessage(problem,
                          LangText(L"Program wykrył powtórzenie pozycji.\nDla optymalizacji każde powtórzenie pozycji jest traktowane jako uniemożliwiające danie mata w zadanej liczbie posunięć i program kończy w takim przypadku analizę.",
                                   L"Program detected position repetition\nFor optimization reasons every postion repetition is treated as preventing mate and, thus, program terminates analysis in such case.",
                                   L"Виявлене програмою повторення позиції\nЗ міркувань оптимізації кожне повторення позиції розглядається як запобігання сполучення, і, таким чином, програма припиняє аналіз у такому випадку."),
                          LangInformationCaption(), MB_ICONINFORMATION);
            return;
        }

        // Answers known without a search.
        problem.m_vecBlacksAnswers.clear();
        bool fromRegister = false;
        if (!globalAnswer && verdict == 0xFE && !countedOnly && g_bUseBook && node->IsComparable()) {
            TMove stored{0, 0, 0, 0};
            const char answer = problem.m_solvedProblemsRegister.IsDefence<false>(plies, node->m_arBoard, &stored);
            if ((unsigned char)answer != 0xFE) {
                problem.AddBlacksAnswer(stored, false);
                fromRegister = true;
                verdict = answer == 0 ? 1 : 0;
            }
        }
        // The first defence the temporary register names. An answer of the solved-problems
        // store comes with no such list: the store is asked only when the register's verdict
        // was unknown, and the register names moves only with a verdict.
        if (!countedOnly && verdict != 0xFE && !equivalent.empty()) problem.AddBlacksAnswer(equivalent[0], false);

        // Timer; the window shows the progress from the problem's fields.
        TChessboard::ProgressCallback = ProgressCallbackGUI;
        ZeroSolvingTimer(id);
        StartSolvingTimerUnlessPaused(problem);
        StartAnimatingIcon(1);

        // The search.
        signed char result = 0;
        if (!globalAnswer && !countedOnly && verdict == 0xFE) {
            // Without kept heuristics the search starts from those the problem's position
            // chooses for itself.
            if (!problem.RestoreHeuristicsWhenMateFound(node) && node->m_nSpecialHeuristics == 0) {
                node->m_nSpecialHeuristics = problem.GetInitialHeuristics(&info);
                node->m_nHeuristicsParams = node->CalcHeuristicsParams<false>();
            }
            // The sea snake's only-after moves and turn-back maps belong to the problem's own
            // position, as for the mate search of a reached position: its squares are followed
            // back along the search's own line only, which here starts at the reached position,
            // so the maps would name the problem's pieces on squares they no longer hold. The
            // search starts without them.
            problem.m_seaSnakeOnlyAfter.clear();
            problem.m_seaSnakeTurnBackMaps.clear();
            for (;;) {
                // Each pass starts with empty move tables, as a search of its own.
                info.ResetSearchTables();
                info.m_shBlackDefencePly = plies;
                if (node->m_nSpecialHeuristics == 0) node->m_nHeuristicsParams = node->CalcHeuristicsParams<false>();
                result = node->FindMate_BlackMoves<false, 1>();
                if (result > 0 || node->m_nSpecialHeuristics == 0) break;
                // A relaxation that clears the word leaves the pass without heuristics still to
                // run, in this mode, before the last pass below; one that finds nothing to relax
                // and leaves the word as it was ends the loop, which would search that word again
                // and again.
                if (!node->TryRelaxSpecialHeuristics() && node->m_nSpecialHeuristics != 0) break;
            }
            if (result < 0) {
                // The pass without heuristics gives the node back the heuristics the loop left
                // on it (relaxed or not).
                const uint32_t heuristics = node->m_nSpecialHeuristics;
                const uint32_t params = node->m_nHeuristicsParams;
                node->m_byMode = 2;
                node->m_nSpecialHeuristics = 0;
                node->m_nHeuristicsParams = node->CalcHeuristicsParams<false>();
                node->ShouldUseGlobalRegister<0, false>();
                info.ResetSearchTables();
                info.m_shBlackDefencePly = plies;
                result = node->FindMate_BlackMoves<false, 1>();
                if (result == -3) result = 0;
                node->m_byMode = 1;
                node->m_nSpecialHeuristics = heuristics;
                node->m_nHeuristicsParams = params;
            }
        }

        WaitWhileDialogsAreOpen();
        StartAnimatingIcon(0);
        StartSolvingTimer(id, false);
        KeepStopOfJob(problem);
        bool matesAfterEveryReply = result > 0;
        if (globalAnswer || countedOnly || verdict != 0xFE) matesAfterEveryReply = verdict == 1;
        slots();
        SetRunning(false, id);
        swapBack();
        problem.m_bRefutationSearch = 0;

        // Stopped by the user.
        const bool stopped = problem.m_nStopLevel.load() == 3;
        if (stopped && GetSolutionsPreview(id).empty()) {
            problem.LockStop();
            problem.m_nStopLevel = 0;
            problem.m_shStopThread = TProblem::ALL_THREADS;
            problem.UnlockStop();
            UpdateProgressInfo(LangText(L"Analiza przerwana przez użytkownika", L"Analysis stopped by user",
                                        L"Аналіз зупинений користувачем"));
            g_bIsCurrentProblemRunningOrFinalizing = false;
            InvalidateMainWindow(false);
            return;
        }

        // The result list.
        std::vector<TMove> resultList;
        std::size_t noThreatCount = 0;
        bool longestComputed = false;
        if (globalAnswer) {
            resultList.push_back(globalList.front());
        } else if (countedOnly) {
            resultList.push_back(only);
        } else {
            TMove candidate = problem.m_vecBlacksAnswers.empty() ? TMove{0, 0, 0, 0} : problem.m_vecBlacksAnswers[0].move;
            TMove choice = candidate;
            const bool measured = plies < 9 || (plies == 10 && !quick);
            // A candidate is recorded unless both its squares are 0: Black's pass of one-colour
            // play (the king's square to itself) is measured as any other reply.
            const bool recorded = candidate.from != 0 || candidate.to != 0;
            if (matesAfterEveryReply && recorded && measured) {
                SetRunning(true, id);
                try {
                    TLongestDefence longest = LongestDefence(*node, problem, candidate);
                    choice = longest.choice;
                    equivalent.clear();
                    for (const auto& listed : longest.list) {
                        equivalent.push_back(listed.first);
                        noThreatCount += listed.second ? 0 : 1;
                    }
                    longestComputed = true;
                } catch (...) {
                    // A stop (or any failure) of the measurement keeps the candidate.
                }
                SetRunning(false, id);
            }
            if (choice.from == 0 && choice.to == 0) {
                SetRunning(true, id);
                choice = node->GetBestBlackAnswer(ParentWindow());
                SetRunning(false, id);
                problem.AddBlacksAnswer(choice, false);
            }
            // The stop is read again here: one that came while the answer was being chosen
            // keeps that answer out of the store as well.
            if (!fromRegister && problem.m_nStopLevel.load() != 3 && plies > 12 && node->IsComparable())
                problem.m_solvedProblemsRegister.InsertDefence(plies, node->m_arBoard, !matesAfterEveryReply, &choice, true);
            PutChosenDefenceFirst(problem, choice);
            for (const TProblem::TBlacksAnswer& answer : problem.m_vecBlacksAnswers) resultList.push_back(answer.move);
        }

        // Report, from the shown node: the defence is played on it, or on its problem's board.
        node = &work.GiveBack();
        WaitWhileDialogsAreOpen();
        const bool stillCurrent = GetCurrentProblem() == &problem;
        if (resultList.empty() || (resultList.size() == 1 && resultList[0].from == 0 && resultList[0].to == 0)) {
            if (stillCurrent) {
                g_bShowWholeSolution = 0;
                ShowJobMessage(problem,
                              LangText(L"Nie znaleziono żadnego ruchu", L"No valid move found", L"Не знайдено жодного дійсного ходу "),
                              LangInformationCaption(), MB_ICONINFORMATION);
            }
            g_bIsCurrentProblemRunningOrFinalizing = false;
            InvalidateMainWindow(false);
            return;
        }
        bool chained = false;
        if (stillCurrent) {
            std::wstring moves;
            for (std::size_t i = 0; i < resultList.size(); ++i) {
                if (i) moves += L", ";
                moves += string2wstring(MoveText(*node, resultList[i]));
                g_vecDefences.push_back(resultList[i]);
            }
            if (stopped)
                moves += LangText(L" (analiza zatrzymana przez użytkownika)", L" (stopped by user)", L" (зупинено користувачем)");
            // The register's mark follows the texts of a mate that no defence escapes: a stored
            // defence that holds is named as a refutation, without it.
            std::wstring fromReg;
            std::wstring prefix;
            if (countedOnly) {
                if (shortMateOnly)
                    prefix = LangText(L"Jedyna odpowiedź, po której nie ma szybkiego mata: ",
                                      L"The only reply that prevents short mate: ", L"Єдина відповідь, яка заважає швидкому мату: ");
                else if (RegisterProvesMateAfter(*node, only))
                    prefix = LangText(L"Jedyna odpowiedź (nie stanowi obrony przed matem) : ",
                                      L"The only reply (not a defence against mate) : ", L"Єдина відповідь (не захист від мата) : ");
                else
                    prefix = LangText(L"Jedyna odpowiedź: ", L"The only reply: ", L"Єдина відповідь: ");
            } else if ((globalAnswer && global != 0 && global <= (short)plies) || (!globalAnswer && matesAfterEveryReply)) {
                if (haveOnly && shortMateOnly)
                    prefix = LangText(L"Jedyna odpowiedź, po której nie ma szybkiego mata (nie stanowi obrony przed matem) : ",
                                      L"The only reply that prevents short mate (not a defence against mate) : ",
                                      L"Єдина відповідь, яка заважає швидкому мату (не захист від мата) : ");
                else if (haveOnly)
                    prefix = LangText(L"Jedyna odpowiedź (nie stanowi obrony przed matem) : ",
                                      L"The only reply (not a defence against mate) : ", L"Єдина відповідь (не захист від мата) : ");
                else
                    prefix = LangText(L"Nie znaleziono obrony przed matem. Na najlepszą grę wygląda: ",
                                      L"Not found any defence against mate. The best looks: ",
                                      L"Не знайшов жодного захисту від мату. Найкращий вигляд: ");
                if (fromRegister) fromReg = LangText(L" (z rejestru)", L" (from register)", L" (з реєстру)");
            } else {
                prefix = LangText(L"Mat w zadanej liczbie posunięć został obalony za pomocą: ",
                                  L"Mate in the requested stipulation was refuted with: ",
                                  L"Мат у вказаній кількості ходів відкидається за допомогою: ");
            }
            std::wstring text = prefix + fromReg + moves;
            const wchar_t* equivalentHeading =
                LangText(L"\nRównorzędne posunięcia: ", L"\nEquivalent moves: ", L"\nНе менш хороші ходи: ");
            if (!globalAnswer && equivalent.size() > 1) {
                text += equivalentHeading;
                for (std::size_t i = 1; i < equivalent.size(); ++i) {
                    if (i > 1) text += longestComputed && i == noThreatCount ? L" | " : L", ";
                    text += string2wstring(equivalent[i].m_strDescription);
                    g_vecDefences.push_back(equivalent[i]);
                }
            } else if (globalAnswer && globalList.size() > 1) {
                text += equivalentHeading;
                for (std::size_t i = 1; i < globalList.size(); ++i) {
                    if (i > 1) text += L", ";
                    text += string2wstring(globalList[i].m_strDescription);
                    g_vecDefences.push_back(globalList[i]);
                }
            }
            UpdateProgressInfo(text.c_str());
            RepaintProgressInfo(node);
            InvalidateMainWindow(false);

            // The defence is played on the board; the job is over once it is there (the moves
            // panel shows again, and a close or a regression test waiting for the job goes on,
            // also while the box of a repeated position is open).
            AnimateSolutionMove(resultList[0], problem.m_nId, AnimationStepMs(), &g_bIsCurrentProblemRunningOrFinalizing);
            const TChessboard* shown = g_pCurrentChessboard.load();
            if (shown && shown->CheckPositionRepetition()) {
                UpdateProgressInfo(LangText(L"Powtórzenie pozycji", L"Position repetition", L"Повторення позиції"));
                ShowJobMessage(problem,
                              LangText(L"Program wykrył powtórzenie pozycji.\nDla optymalizacji każde powtórzenie pozycji jest traktowane jako uniemożliwiające danie mata w zadanej liczbie posunięć i program kończy w takim przypadku analizę.",
                                       L"Program detected position repetition.\nFor performance reasons every position repetition is assumed to prevent possibility of mate within the required stipulation and program stops analysis in such case.",
                                       L"Програма виявила повторення позиції.\nЗ міркувань продуктивності передбачається, що кожне повторення позиції запобігає можливість сполучення в межах необхідної умови, і в такому випадку програма припиняє аналіз."),
                              LangInformationCaption(), MB_ICONINFORMATION);
            } else if (g_bShowWholeSolution != 0 && GetCurrentProblem() == &problem) {
                const bool more = WholeSolutionGoesOnFrom(shown);
                if (more) InvalidateMainWindow(false);
                chained = HandOverWholeSolution(more, 0);
            }
        } else {
            // The user went to another problem: the defence is made on that problem's board.
            TChessboard local;
            TMove move = resultList[0];
            {
                const TPaintLock paint;
                TChessboard* copy = node->MakeChildCopy(local);
                if (copy != &local && copy->MakeBlackMove<1, false, false>(move, false) >= 1)
                    problem.m_pCurrentChessboard = copy;
            }
            std::wstring text = LangText(L"Znaleziono następujące posunięcia:", L"The following moves have been found:",
                                         L"Було знайдено такі ходи:");
            for (std::size_t i = 0; i < resultList.size(); ++i) {
                if (i) text += L", ";
                text += string2wstring(MoveText(*node, resultList[i]));
            }
            const std::wstring caption =
                LangText(L"Wątek poszukujący obrony czarnych dla problemu ", L"Thread looking for black's defence in problem ",
                         L"Потік, який вирішує проблему ") +
                std::to_wstring(id) +
                LangText(L" zakończył działanie sukcesem.", L" has completed successfully.", L" успішно завершено.");
            ShowJobMessage(problem, text.c_str(), caption.c_str(), MB_ICONINFORMATION);
        }

        if (!chained) {
            g_bIsCurrentProblemRunningOrFinalizing = false;
            InvalidateMainWindow(false);
        }
    });
}

void EngineThreadProc_BlackMoves()
{
    __EngineThreadProc_BlackMoves();
    EndWholeSolutionOfJob();
    MarkEngineThreadCompleted();
}

// ------------------------------------------------------------------------------------------
// The auxiliary-mate engine.

namespace {

struct TAuxMateOutcome {
    bool found = false;
    bool fromRegisterPass = false;
    TMoves<TMove> result;
    std::map<TMove, uint16_t> depths;
    std::map<uint16_t, std::vector<std::wstring>> parts;
    std::shared_ptr<const std::wstring> text = std::make_shared<const std::wstring>();
};

// The text of a move the register pass found: "+" when it checks, "x" and the mate kind when it
// mates.
std::wstring RegisterPassMoveText(const TChessboard& node, const TMove& move)
{
    std::wstring text = string2wstring(MoveText(node, move));
    const unsigned char check = node.IsCheck<true, true>(move);
    if (check == 1) text += L"+";
    else if (check >= 3) text += std::wstring(L"x") + GetMateDescription((unsigned char)(check - 2));
    return text;
}

// The text of one found move with its mark: "+" check, "x" and the mate kind for a mate.
std::wstring FoundMoveText(const TChessboard& node, const TMove& move)
{
    TMoves<TMove> one;
    one.push_back(move);
    const std::vector<unsigned char> flags = MateFlagsOf(one, node);
    return GetMovesDescription(one, flags.data(), &node, false);
}

// The answer of the global registers, without a search: every White move is valued by the
// registers after each of Black's replies (a reply that a register does not cover must be
// trivially without a mate, by the search's test: White's pawns too far from promoting in the
// plies left count as no mate). False when some reply cannot be valued so; otherwise the moves
// that mate within the plies left are the result, the others are named with their length from
// the problem's start.
bool GlobalRegisterAnswer(TChessboard& node, uint16_t stipulation, TAuxMateOutcome& out, std::wstring& details)
{
    const uint16_t plies = node.m_nPliesLeft;
    const uint32_t heuristics = node.m_nSpecialHeuristics, params = node.m_nHeuristicsParams;
    node.m_nSpecialHeuristics &= TChessboard::SH_SINGLEQUEENMATE;
    node.m_nHeuristicsParams = node.CalcHeuristicsParams<false>();
    struct TRestore {
        TChessboard& node;
        uint32_t heuristics, params;
        ~TRestore()
        {
            node.m_nSpecialHeuristics = heuristics;
            node.m_nHeuristicsParams = params;
        }
    } restore{node, heuristics, params};

    std::map<uint16_t, TMoves<TMove>> groups;
    TMove moves[kMoveRoom];
    const unsigned char count = mate_search::GenerateWhiteMoves(node, moves);
    bool decided = true;
    for (unsigned char i = 0; i < count && decided; ++i) {
        TChessboard local;
        TChessboard* child = node.MakeChildCopy(local);
        TMove move = moves[i];
        move.promotion &= 0x1F;
        if (!child->MakeWhiteMove<0, false, false>(move)) continue;
        TMove replies[kMoveRoom];
        const unsigned char n = short_mates::GenerateReplies(*child, replies);
        int16_t length = 0;
        bool anyReply = false, holds = false;
        const TReplySweep sweep = SweepBlackReplies(*child, replies, n, [&](TChessboard& after, int) {
            anyReply = true;
            // The register selected for the reply, as the search selects one: a larger position
            // passes only through the single-queen-mate gate.
            TChessboard::TGlobalRegisterPtr<true, true, true> pinned;
            if (after.CanUseGlobalRegister()) pinned = after.ShouldUseGlobalRegister<1, true>();
            TGlobalRegister* reg = (after.m_wState & 0x800) ? pinned.get() : nullptr;
            if (!reg || reg == GR_REGISTER_BEING_LOADED) {
                if (after.IsTrivialPosWithoutMateAfterMakeBlackMove<true>()) holds = true;
                else decided = false;
                return true;
            }
            const short v = reg->IsMate(after);
            if (v < 0) decided = false;  // not determined: no answer from the register
            else if (v == 0) holds = true;
            else length = std::max<int16_t>(length, v);
            return v <= 0;
        });
        if (!decided) break;
        uint16_t key;
        if (sweep == TReplySweep::SureDefence || holds) key = 0;
        else if (!anyReply) key = child->m_chBlackKingChecker != NO_SQUARE ? 1 : 0;
        else key = (uint16_t)(length + 2);
        groups[key].push_back(moves[i]);
    }
    if (!decided) return false;

    const int task = (stipulation & 1) ? stipulation : stipulation - 1;
    const int played = task - plies + 1;
    std::wstring text;
    for (const auto& [length, group] : groups) {
        if (length == 0) continue;
        const std::vector<unsigned char> flags = MateFlagsOf(group, node);
        const std::wstring written = GetMovesDescription(group, flags.data(), &node, false);
        const std::wstring beyond = L" >> #" + std::to_wstring((played + length) / 2) + L" ";
        if (!text.empty()) text += length <= plies ? L" | " : beyond;
        if (out.result.empty() && length > plies) details += beyond + written;
        text += written;
        if (length > plies) continue;
        for (const TMove& mate : group) {
            out.result.push_back(mate);
            out.depths[mate] = length;
        }
    }
    out.found = !out.result.empty();
    if (out.found) PublishSolutionText(out.text, text);
    return true;
}

// The depth loop: every depth through the temporary register first, then by search.
void AuxMate(TProblem& problem, TChessboard& board, TChessboard* root, const std::set<uint16_t>& depths,
             bool noRegisterShortcut, bool promptHeuristics, uint16_t savedStateWord, TAuxMateOutcome& out)
{
    const bool allSolutions = (problem.m_nSolutionMode & SM_ALL_SOLUTIONS) != 0;
    const uint16_t own = board.m_nPliesLeft;
    const uint16_t largest = depths.empty() ? 0 : *depths.rbegin();
    // The register pass's text: its moves by depth, each depth but the last closed by
    // " (#n or less) " and " | ".
    std::wstring registerText;
    uint16_t registerDepth = 0;
    // The depths beyond the short mates, less one, for the progress total.
    const int remaining = (int)GetNumOfElementsExcludingSmall(depths) - 1;
    bool totalSet = false;
    auto ends = [&] {
        for (;;) {
            if (KeepStopOfJob(problem)) return true;
            const uint8_t level = problem.m_nStopLevel.load();
            if (level > 1) return true;
            if (level == 1) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            return out.found && !allSolutions;
        }
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const uint16_t d : depths) {
            if (ends()) break;
            board.PrepareFindMate(d, false, root);
            // No relaxation of the heuristics that a search of an earlier depth switched on is
            // in force for this depth's look-ups and search (its search clears it as well).
            board.GetThreadInfo().m_bDLFURelaxed = 0;
            if (pass == 0) {
                // Register pass: the moves the temporary register proves, a mate in one after
                // an answer counting as proven (so a mate in two is found at its own depth,
                // before any longer one), in one-colour play also as the special heuristics
                // see the node.
                if (d <= 1 || noRegisterShortcut || !board.IsComparable()) continue;
                bool added = false;
                auto addProven = [&] {
                    TMove moves[kMoveRoom];
                    unsigned char n = 0;
                    board.FindMoveThatMatesByTempReg<true, 1, false, false, false, false>(moves, &n, d);
                    for (unsigned char i = 0; i < n; ++i) {
                        const TMove move = moves[i];
                        if (out.depths.count(move)) continue;
                        out.result.push_back(move);
                        out.depths[move] = d;
                        const std::wstring text = RegisterPassMoveText(board, move);
                        if (!registerText.empty())
                            registerText += registerDepth == d
                                                ? std::wstring(L", ")
                                                : L" (#" + std::to_wstring(registerDepth / 2 + 1) +
                                                      LangText(L" lub mniej) ", L" or less) ", L" або менш) ") + L" | ";
                        registerText += text;
                        registerDepth = d;
                        out.parts[d].push_back(text);
                        if (allSolutions && problem.m_pfnPartialSolutionCallback)
                            problem.m_pfnPartialSolutionCallback(move, wstring2string(text).c_str(), problem.m_nId,
                                                                 nullptr);
                        out.found = true;
                        out.fromRegisterPass = true;
                        added = true;
                    }
                };
                addProven();
                if (board.m_nSpecialHeuristics & TChessboard::SH_ONECOLORPLAYPOSSIBLE) {
                    const TChessboard saved = board;
                    if (board.ApplySpecialHeuristics()) addProven();
                    board = saved;
                }
                if (added) PublishSolutionText(out.text, registerText);
                continue;
            }
            // Search pass.
            if (promptHeuristics) g_bOptionPromptHeuristicsSelectionTmpOverride = true;
            TThreadInfo& info = board.GetThreadInfo();
            // Each depth's search starts with empty move tables, as a search of its own, and no
            // thread record of the depth before stays named as the last to report progress.
            SetLastProgressCallbackThreadInfo(nullptr);
            info.ResetSearchTables();
            board.m_wState = savedStateWord;
            board.ShouldUseGlobalRegister<0, false>();
            // The progress total once the depths beyond the short mates begin: the relaxation
            // steps of each such depth and of the last one.
            if (d > 7 && !totalSet) {
                totalSet = true;
                const std::pair<int, int> edge = board.GetTotalRelaxationCount(true);
                const std::pair<int, int> all = board.GetTotalRelaxationCount(false);
                const int64_t total = (int64_t)(edge.first - edge.second + 1) * remaining + (all.first - all.second) +
                                      (info.m_bPassTwoAllowed ? 1 : 0) + 1;
                problem.m_nRelaxationPasses = (uint64_t)std::max<int64_t>(total, 1);
            }
            // The depths before the last are intermediate: their key moves count no progress.
            problem.m_bAuxMateProgress = d < largest ? 1 : 0;
            const TThreadInfo savedInfo = info;
            const TChessboard savedNode = board;
            const uint32_t heuristics = board.m_nSpecialHeuristics;
            const unsigned char passes = (d == largest && heuristics == 0) ? 2 : 1;
            TMoves<TMove> found;
            signed char r = 0;
            try {
                r = board.FindMate<false>(d, &found, d != own, false, false, false, false, passes);
                if (r > 0) out.found = true;
                // The node is filed as the search left it: a search that its thread's record
                // shows cut or stopped files nothing.
                if (r > 0 && d > 2 && !found.empty()) board.InsertMate<0, false>(d);
            } catch (...) {
                board = savedNode;
                info = savedInfo;
                throw;
            }
            board = savedNode;
            info = savedInfo;
            problem.m_bAuxMateProgress = 0;
            if (d <= 7) problem.m_nKeyMovesSearched = 0;
            board.m_nSpecialHeuristics = heuristics;
            board.m_nHeuristicsParams = board.CalcHeuristicsParams<false>();
            bool added = false;
            for (const TMove& move : found) {
                const auto known = out.depths.find(move);
                if (known != out.depths.end() && known->second <= d) continue;
                const std::wstring text = FoundMoveText(board, move);
                if (known != out.depths.end()) RemoveFromSolutionParts(out.parts, text, known->second);
                else out.result.push_back(move);
                out.depths[move] = d;
                out.parts[d].push_back(text);
                added = true;
            }
            if (added) {
                PublishSolutionText(out.text, MakeSolutionStringFromParts(out.parts, out.fromRegisterPass));
                SortSolutionVector(out.result, out.depths);
            }
        }
    }
}

}  // namespace

std::set<uint16_t> AuxMateDepths(const TChessboard& node, short known, bool restored)
{
    const uint16_t plies = node.m_nPliesLeft;
    std::set<uint16_t> depths{plies};
    if (plies > 1) depths.insert(1);
    if (known > 0 && known < (short)plies) depths.insert((uint16_t)known);
    if (plies > 4) depths.insert(3);
    if (plies > 6) depths.insert(5);
    if (plies > 9) depths.insert(7);
    if (plies > 11) depths.insert(9);
    if (plies > 13) depths.insert(11);
    // Not for a position of the zugzwang-triangle manoeuvre the thread data holds.
    const TThreadInfo& info = node.GetThreadInfo();
    const bool zugzwangTriangle = info.m_bZTPositionSet && node.m_arPieceCount[TChessboard::PC_WQ] == 1 &&
                                  node.m_arPieceCount[TChessboard::PC_BR] >= 1 && node.MatchesZugzwangTriangle();
    if (plies > 15 && (known < 1 || !restored) && !(node.m_wState2 & 0x4) &&
        !(node.m_nSpecialHeuristics & TChessboard::SH_ZUGZWANGTRIANGLES) && !zugzwangTriangle)
        depths.insert(13);
    return depths;
}

void __EngineThreadProc_AuxMate()
{
    // Start: never beside the best-defence worker or an animation.
    TWorkerEntry entry(EngineThreadProc_AuxMate_pending, EngineThreadProc_BlackMoves_pending, pAuxChessboard.load());
    if (!entry.m_pProblem) return;
    TProblem& problem = *entry.m_pProblem;
    const int id = problem.m_nId;

    GuardedWorker(&problem, [&] {
        // The search runs on a copy of the shown node, which takes it back before the move is
        // played.
        TWorkNode work(*entry.m_pNode);
        TChessboard* node = &work.Copy();

        // Node and problem set-up. As for the best-defence engine, no count of nested
        // best-defence searches and no working copy of the stipulation are kept, and the depth
        // loop keeps no first-pass mark (set before the first depth, cleared at the largest):
        // no record has such a field and nothing would read it.
        TThreadInfo& info = node->GetThreadInfo();
        info.Init<true>(true);
        info.m_bPassTwoAllowed = 1;
        g_nProgressCallbackThread = -1;
        problem.m_bAuxMate = 1;
        // The search starts from a position reached by moves on the board: the heuristics of a
        // mate it finds are kept as the reached position's and give way to the problem's own.
        problem.m_bSearchFromReachedPosition = 1;
        struct TAuxFlag {
            TProblem& problem;
            ~TAuxFlag()
            {
                problem.m_bAuxMate = 0;
                problem.m_bSearchFromReachedPosition = 0;
                problem.m_bKeepBlockedFigures = 0;
                problem.m_bAuxMateProgress = 0;
            }
        } auxFlag{problem};
        PrepareRun(problem, *node);
        problem.ResetProgressCounters();
        node->ShouldUseGlobalRegister<0, false>();
        const uint16_t savedStateWord = node->m_wState;
        const bool restored = problem.RestoreHeuristicsWhenMateFound(node);
        problem.m_bKeepBlockedFigures = restored ? 1 : 0;
        // The sea snake's only-after moves and turn-back maps belong to the problem's own
        // position: White's first moves there, and the white pieces that control its free black
        // pieces. The reached position is not that position, and the heuristics restored above
        // may keep the sea snake on without the choice that would set these anew: the root would
        // leave open every key move of the reached position that is not one of those first
        // moves, and the move generation would follow the problem's squares. The search of the
        // reached position starts without them (the heuristics dialog may give its own).
        problem.m_seaSnakeOnlyAfter.clear();
        problem.m_seaSnakeTurnBackMaps.clear();
        TChessboard::ProgressCallback = ProgressCallbackGUI;
        PartialSolutionFoundCallback(TMove{0, 0, 0, 0}, nullptr, id, nullptr);

        // The shortest mate the register proves for the node.
        const uint16_t plies = node->m_nPliesLeft;
        const short known = problem.m_tempRegister._IsMate(plies, node->m_arBoard, node->m_nSpecialHeuristics,
                                                           node->m_nHeuristicsParams);
        node->m_byMode = 1;
        node->FillKingInfo<true, false>(false);
        // The key moves an earlier search of the stack proved (the single-queen mate's list,
        // which the search reports as its own mates) belong to another position.
        info.m_solutionMoves.clear();
        TChessboard* root = node;
        while (root->m_pParent) root = root->m_pParent;
        info.m_pSearchRootBoard = root;

        const std::set<uint16_t> depths = AuxMateDepths(*node, known, restored);

        // The global registers may answer without a search.
        TAuxMateOutcome out;
        std::wstring registerDetails;
        bool registerAnswer = false;
        if (plies > 2 && g_globalRegisters) {
            TGlobalRegister* own = g_globalRegisters->GetRegister<1, true, true, false>(*node);
            const TChessboard::TGlobalRegisterPtr<false, true, true> pinned(own);
            if (own && own != GR_REGISTER_BEING_LOADED)
                registerAnswer = GlobalRegisterAnswer(*node, problem.m_nHalfMoves, out, registerDetails);
        }

        // The search, timed without the time spent in dialogs.
        uint64_t ms = 0;
        if (!registerAnswer) {
            // The window's callbacks for the search, taken back when it ends.
            const TJobCallbacks callbacks(problem);
            const uint64_t started = NowMs();
            StartAnimatingIcon(1);
            ZeroSolvingTimer(id);
            StartSolvingTimerUnlessPaused(problem);
            // A pause the user asked for since the job was started holds the search; a stop of
            // the job stands.
            problem.ResetStopBlock();
            KeepStopOfJob(problem);
            // The progress counts White's legal moves over a total the depths set.
            problem.m_nKeyMoves = WhiteLegalMoveCount(*node);
            problem.m_nRelaxationPasses = 32768;
            AuxMate(problem, *node, root, depths, false, g_bOptionPromptHeuristicsSelectionTmpOverride, savedStateWord,
                    out);
            WaitWhileDialogsAreOpen();
            StartAnimatingIcon(0);
            StartSolvingTimer(id, false);
            const uint64_t spent = NowMs() - started;
            ms = spent > g_nGUITimeUsed.load() ? spent - g_nGUITimeUsed.load() : 0;
        }

        // The node gets its problem's task back.
        problem.m_bAuxMate = 0;
        problem.m_bSearchFromReachedPosition = 0;
        const uint16_t stipulation = problem.m_nHalfMoves;
        node->m_nTaskPlies = (uint16_t)((stipulation & 1) ? stipulation : stipulation - 1);
        node->m_nPliesLeft = plies;
        info.m_pSearchRootBoard = root;

        KeepStopOfJob(problem);
        const bool stopped = problem.m_nStopLevel.load() == 3;
        if (GetCurrentProblem() == &problem) {
            // Threat and status text.
            std::wstring threat;
            if (!out.result.empty() && problem.m_nType == PROBLEM_MATE) {
                if (node->m_byMode > 2) node->m_byMode = 2;
                std::map<int16_t, std::vector<TMoveWithDescription>> threats;
                node->FindDirectThreatAfter(out.result[0], 7, threats);
                if (!threats.empty()) FillThreatInfo(threat, threats, true);
            }
            // Without a mate the details stand for the solution: what the registers knew of
            // longer mates, or nothing.
            std::wstring solution = out.result.empty() ? registerDetails : *std::atomic_load(&out.text);
            if (!out.result.empty() && solution.empty()) {
                const std::vector<unsigned char> flags = MateFlagsOf(out.result, *node);
                solution = GetMovesDescription(out.result, flags.data(), node, false);
            }
            node = &work.GiveBack();
            // The status bar says how the job ended also when it found no mate, or was stopped:
            // the search's last progress text would stand there otherwise, as if it still ran.
            const std::wstring how =
                registerAnswer ? std::wstring(LangText(L" (z rejestru)", L" (from register)", L" (з реєстру)"))
                               : SolvingTimeText(ms);
            UpdateProgressInfo((solution + how + threat).c_str());
            SetRunning(false, id);
            if (!registerAnswer && !stopped && plies > 12 && node->IsComparable())
                problem.m_solvedProblemsRegister.Insert(plies, node->m_arBoard, out.found,
                                                        out.result.empty() ? nullptr : &out.result[0], true);
            InvalidateMainWindow(false);
            if (out.result.empty()) {
                g_bIsCurrentProblemRunningOrFinalizing = false;
                std::wstring details = registerDetails;
                if (!info.m_bPassTwoAllowed)
                    details += std::wstring(details.empty() ? L"" : L"; ") + LangText(L" UWAGA: Przebieg bez heurystyk jest obecnie wyłączony (p. okno wyboru heurystyk)",
                                        L" NOTE: Pass without heuristics is currently switched off (see heuristics selection dialog box)",
                                        L" ПРИМІТКА. Перехід без евристики наразі вимкнено (див. діалогове вікно вибору евристики) ");
                const std::wstring text =
                    details.empty()
                        ? std::wstring(LangText(L"Nie znaleziono rozwiązań", L"No solution found", L"Рішення не знайдено"))
                        : LangText(L"Nie znaleziono rozwiązań (", L"No solution found (", L"Рішення не знайдено (") + details + L")";
                // A stopped search did not look at every line: "No solution found" would claim
                // what it did not show (a stopped main job shows no box either).
                if (!stopped)
                    ShowJobMessage(problem, text.c_str(),
                                  LangText(L"Wynik poszukiwania mata", L"Result of analysis", L"Результат аналізу"),
                                  MB_ICONINFORMATION);
            } else {
                // The first move is played; the job is over once the move is on the board.
                AnimateSolutionMove(out.result[0], problem.m_nId, AnimationStepMs(), &g_bIsCurrentProblemRunningOrFinalizing);
                UpdateMenuVisibility();
                const TChessboard* shown = g_pCurrentChessboard.load();
                if (g_bShowWholeSolution != 0 && GetCurrentProblem() == &problem)
                    HandOverWholeSolution(WholeSolutionGoesOnFrom(shown), 100);
            }
        } else {
            // The user went to another problem.
            node = &work.GiveBack();
            SetRunning(false, id);
            TChessboard* after = nullptr;
            if (!out.result.empty()) {
                TChessboard local;
                TMove move = out.result[0];
                bool made;
                TChessboard* copy;
                {
                    const TPaintLock paint;
                    copy = node->MakeChildCopy(local);
                    made = copy != &local && copy->MakeWhiteMove<1, false, false>(move);
                }
                if (made) {
                    problem.m_pCurrentChessboard = copy;
                    after = copy;
                    if (g_pfnUpdateRedoStatus) g_pfnUpdateRedoStatus(out.result[0], id);
                }
            }
            g_bIsCurrentProblemRunningOrFinalizing = false;
            DisplaySolveThreadCompleteMsg(problem, out.result, after, false);
        }
    });
}

void EngineThreadProc_AuxMate()
{
    __EngineThreadProc_AuxMate();
    EndWholeSolutionOfJob();
    MarkEngineThreadCompleted();
}
