// Black's best defence in a position reached on the board: the stages the best-defence engine
// asks in turn, from the answers the registers already prove to the explicit ranking searches.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <climits>
#include <map>
#include <stdexcept>

#include "chess/board/tactics/node_stack_impl.h"
#include "chess/problems/problem.h"
#include "chess/registers/global/global_registers.h"
#include "chess/search/mate_search/nested_all_solutions.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"
#include "chess/util/gui_service.h"
#include "chess/util/ui_texts.h"

using namespace mate_search;

namespace {

const wchar_t* ByLanguage(const wchar_t* polish, const wchar_t* english, const wchar_t* ukrainian)
{
    return g_lCurrentLanguage == 0 ? polish : g_lCurrentLanguage == 2 ? ukrainian : english;
}

int CountMen(const TChessboard& node)
{
    int men = 0;
    for (unsigned char code : node.m_arBoard) men += code != 0;
    return men;
}

bool MatesInOne(const TChessboard& node) { return node.FindMoveThatMates<0, 0, true>() != 0; }
bool MatesInTwo(const TChessboard& node) { return short_mates::MateInTwoWithinThreePlies(node); }
bool MatesInThree(const TChessboard& node) { return node.FindMoveThatMatesInThreeMoves<false>(); }
bool MatesInFour(const TChessboard& node) { return node.FindMoveThatMatesInFourMoves<false, false>(); }

// A mating first move that the temporary register proves at the depth (the node's own depth
// for 0).
bool RegisterProvesMateAt(const TChessboard& node, uint16_t depth)
{
    const TMove move = node.FindMoveThatMatesByTempReg<true, 1, false, false, false, false>(nullptr, nullptr, depth);
    return move.from != move.to;
}

// Puts a byte of the problem back on every way out.
class TByteRestore {
public:
    TByteRestore(unsigned char& field, unsigned char value) : m_field(field), m_saved(field) { field = value; }
    ~TByteRestore() { m_field = m_saved; }
    TByteRestore(const TByteRestore&) = delete;
    TByteRestore& operator=(const TByteRestore&) = delete;

private:
    unsigned char& m_field;
    unsigned char m_saved;
};

// White's mating first moves from the node within `plies`, searched on a copy of the thread
// record that is put back afterwards.
signed char MatingFirstMoves(TChessboard& node, uint16_t plies, TMoves<TMove>& moves)
{
    TThreadInfo& info = node.GetThreadInfo();
    const TThreadInfo saved = info;
    TNestedAllSolutions mode(*node.m_pProblem);
    signed char result = 0;
    try {
        result = node.FindMate<false>(plies, &moves, false, false, false, false, false, 1);
    } catch (...) {
        info = saved;
        throw;
    }
    info = saved;
    return result;
}

uint8_t FullStopLevel(const TProblem& problem) { return problem.m_nStopLevel.load(); }

}  // namespace

unsigned char TChessboard::TryGetBestDefenceFromRegister(TMoves<TMoveWithDescription>& moves, bool thorough) const
{
    constexpr unsigned char UNDECIDED = 0xFE;
    moves.clear();
    if (m_nPliesLeft < 3) return UNDECIDED;
    TMove replies[MOVE_LIST_CAPACITY + 2];
    const unsigned char n = short_mates::GenerateReplies(*this, replies);

    bool refuted = false;
    std::map<short, std::vector<int>> byDepth;
    for (int pass = 1; pass <= 2 && !(pass == 2 && refuted); ++pass) {
        for (int i = 0; i < n; ++i) {
            const TBlackReplyOnCopy child(*this, replies[i]);
            if (child.Made() == 0) continue;
            // An undecided call lists nothing, also when the first pass has listed refutations
            // before it: the caller shows the list beside whatever its later stages decide, and
            // those refutations would stand there as defences of a verdict not given.
            if (child.Made() < 0 || !child->IsComparable()) {
                moves.clear();
                return UNDECIDED;
            }
            const uint16_t rest = child->m_nPliesLeft;
            short v = child->GetMateMovesByTempReg<0>();
            if (v == 0) {
                moves.push_back(child->GetMoveWithDescription());
                refuted = true;
                continue;
            }
            if (v < 0 || v == 3 || v == 5 || v == 7) {
                const bool known = v > 0;
                if (MatesInOne(*child)) v = 1;
                else if (v == 3 || MatesInTwo(*child)) v = 3;
                else if (v == 5) v = 5;
                // A mate in three found here is shorter than the register's seven.
                else if (MatesInThree(*child)) v = 5;
                else if (v == 7) v = 7;
                else if (!known) {
                    if (!RegisterProvesMateAt(*child, rest)) {
                        moves.clear();  // undecided: nothing listed, as above
                        return UNDECIDED;
                    }
                    v = (short)rest;
                }
            }
            if (pass != 2) continue;
            // The depth walks down while the register proves a mate two plies shorter, but
            // never below one ply: the register's look-up reads depth 0 as the node's own
            // depth, which it has just proved, so a walk on to v - 2 = 0 would count that as a
            // mate in no ply and go on to depths that wrap round below zero.
            if (v >= 4)
                while (v - 2 >= 1 && RegisterProvesMateAt(*child, (uint16_t)(v - 2))) v = (short)(v - 2);
            byDepth[v].push_back(i);
        }
    }
    if (refuted) return 0;
    if (byDepth.empty()) return UNDECIDED;

    auto listDepth = [&](const std::vector<int>& indexes) {
        for (int i : indexes) {
            const TBlackReplyOnCopy child(*this, replies[i]);
            if (child.Made() > 0) moves.push_back(child->GetMoveWithDescription());
        }
    };
    if (byDepth.size() == 1) {
        listDepth(byDepth.begin()->second);
        return 1;
    }
    const auto deepest = std::prev(byDepth.end());
    const short d = deepest->first;
    const short s = std::prev(deepest)->first;
    const bool fewMen = CountMen(*this) < 13;
    uint16_t cross;
    if (s <= 12) cross = (uint16_t)s;
    else if (s == 13 && fewMen) cross = 13;
    else if (thorough || s + 2 == d) return UNDECIDED;
    else cross = fewMen ? 13 : 11;

    // An answer of the deepest class after which White mates within the cross-check depth
    // does not belong there.
    std::vector<int> kept;
    for (int i : deepest->second) {
        const TBlackReplyOnCopy child(*this, replies[i]);
        if (child.Made() <= 0) continue;
        child->m_nSpecialHeuristics = 0;
        child->m_nHeuristicsParams = 0;
        child->m_byMode = 2;
        if (!child->LookForQuickerMateDispatcher<0, true>(cross)) kept.push_back(i);
    }
    if (kept.empty()) return UNDECIDED;
    listDepth(kept);
    return 1;
}

bool TChessboard::IsQuickMateAfterAllBlackMovesButOne(TMove& answer) const
{
    TMove replies[MOVE_LIST_CAPACITY + 2];
    const unsigned char n = short_mates::GenerateReplies(*this, replies);
    int escaping = 0;
    TMove escape{0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
        const TBlackReplyOnCopy child(*this, replies[i]);
        if (child.Made() == 0) continue;
        bool quick = false;
        if (child.Made() > 0) {
            const uint16_t rest = child->m_nPliesLeft;
            quick = MatesInOne(*child) || (rest >= 4 && MatesInTwo(*child)) ||
                    (rest >= 6 && MatesInThree(*child)) || (rest >= 8 && MatesInFour(*child));
        }
        if (quick) continue;
        if (++escaping > 1) return false;
        escape = replies[i];
    }
    if (escaping != 1) return false;
    answer = escape;
    return true;
}

short TChessboard::FindBestBlackAnswerByGlobalRegister(std::vector<TMoveWithDescription>& out, bool all) const
{
    constexpr short ESCAPES = 0x7FFF;
    // Eight men and more are register positions only for a single queen's mate.
    const bool singleQueenMate = m_pStack && GetThreadInfo().m_cSingleQueenMateState != -1;
    if (CountMen(*this) >= 8 && !singleQueenMate) return -1;
    TGlobalRegisters* registry = g_globalRegisters;
    TMove replies[MOVE_LIST_CAPACITY + 2];
    unsigned char n = short_mates::GenerateReplies(*this, replies);
    n = FilterOutIllegalBlackMoves<false>(replies, n);
    if (n == 0) return -1;

    short best = -1;
    int bestIndex = -1;
    bool allValued = true;
    std::map<int, bool> listed;  // answer index -> escapes or mates beyond the plies left
    std::vector<TMoveWithDescription> texts(n);
    for (int i = 0; i < n; ++i) {
        const TBlackReplyOnCopy child(*this, replies[i], true);
        if (child.Made() == 0) continue;
        texts[i] = child->GetMoveWithDescription();
        short h = 0;
        if (child.Made() > 0) {
            // The search's look-up, which does not wait for a register another thread loads.
            const TGlobalRegisterPtr<false, true, true> reg(
                registry && child->CanUseGlobalRegister() ? registry->GetRegister<0, true, true, false>(*child)
                                                          : nullptr);
            if (!reg || reg.get() == GR_REGISTER_BEING_LOADED) {
                allValued = false;
                continue;
            }
            h = reg->IsMate(*child);
            if (h < 0) {
                allValued = false;
                continue;
            }
        }
        if (h == 0) {
            if (!(best == ESCAPES || all)) listed.clear();
            listed[i] = true;
            best = ESCAPES;
            bestIndex = i;
            continue;
        }
        // After an escape every mate is shorter than the mark: with `all` the ones beyond the
        // plies left are still listed.
        const bool beyond = h > (short)m_nPliesLeft;
        if (h == best) {
            listed[i] = beyond;
        } else if (h > best) {
            best = h;
            bestIndex = i;
            if (!all) listed.clear();
            listed[i] = beyond;
        } else if (all && beyond) {
            listed[i] = true;
        }
    }
    if (!(allValued || best == ESCAPES) || bestIndex < 0) return -1;
    out.push_back(texts[bestIndex]);
    if (all)
        for (const auto& [index, flag] : listed)
            if (flag && index != bestIndex) out.push_back(texts[index]);
    return best == ESCAPES ? 0 : best;
}

TMove TChessboard::FindBestBlackDefenceBeforeFinalMatingMove(unsigned short plies, TMove* expected,
                                                             std::vector<std::pair<TMoveWithDescription, bool>>* out) const
{
    TProblem& problem = *m_pProblem;
    TByteRestore bestDefence(problem.m_bBestDefenceFlag, 1);
    if (out) out->clear();
    TMove replies[MOVE_LIST_CAPACITY + 2];
    const unsigned char n = short_mates::GenerateReplies(*this, replies);

    std::vector<std::pair<TMoveWithDescription, bool>> bestList;
    TMove best{0, 0, 0, 0};
    bool flagged = false;
    // The length is measured after one answer, which need not be the longest defence: an answer
    // after which White does not mate within it holds out longer. The sweeps then start again
    // with the next longer length, up to the half-moves the answers leave, so that the answers
    // compared are the ones that hold out longest, whichever answer the length came from.
    const unsigned short longest = m_nPliesLeft > 0 ? (unsigned short)(m_nPliesLeft - 1) : 0;
    for (int e = 1; (e < plies || (e == 1 && plies == 1)) && n > 0; e += 2) {
        if (FullStopLevel(problem) > 2) return TMove{0, 0, 0, 0};
        bestList.clear();
        best = TMove{0, 0, 0, 0};
        flagged = false;
        std::size_t fewest = SIZE_MAX;
        bool complete = true, escaped = false;
        for (int i = 0; i < n && complete; ++i) {
            const TBlackReplyOnCopy child(*this, replies[i]);
            if (child.Made() == 0) continue;
            if (child.Made() < 0) {
                // A refused answer ends the sweep: a stop raised since the last answer is read
                // here, or the sweep would end with no result and the caller would take it for a
                // finished search that found no defence, not for a stopped one.
                if (FullStopLevel(problem) > 2) throw std::runtime_error("Thread stopped");
                complete = false;
                break;
            }
            const uint16_t rest = child->m_nPliesLeft;
            const bool quick = (rest >= 2 && MatesInOne(*child)) || (e == 1 && plies >= 2 && MatesInOne(*child)) ||
                               (e < 4 && plies > 3 && MatesInTwo(*child)) || (e < 6 && plies > 5 && MatesInThree(*child));
            if (FullStopLevel(problem) > 2) throw std::runtime_error("Thread stopped");
            if (quick) continue;
            const TMoveWithDescription text = child->GetMoveWithDescription();
            TMoves<TMove> mating;
            const signed char found = MatingFirstMoves(*child, plies, mating);
            if (FullStopLevel(problem) > 2) throw std::runtime_error("Thread stopped");
            if (found <= 0 || mating.empty()) {
                escaped = true;
                complete = false;
                break;
            }
            std::size_t k = mating.size();
            const bool flag = expected && k == 1 && mating[0] == *expected;
            flagged = flagged || flag;
            if (k == 1 && rest >= 5) {
                TChessboard afterLocal;
                TChessboard* after = child->MakeChildCopy(afterLocal);
                TMove key = mating[0];
                key.promotion &= 0x1F;
                if (after->MakeWhiteMove<0, false, false>(key)) {
                    TNestedAllSolutions mode(problem);
                    if (after->IsThereSingleSolutionVariation()) k = 0;
                }
            }
            if (k < fewest) {
                fewest = k;
                bestList.assign(1, {text, flag});
                best = replies[i];
            } else if (k == fewest) {
                bestList.push_back({text, flag});
            }
        }
        if (complete) break;
        // A sweep that stopped at an answer has no result: the answers it listed before that one
        // are not the best defences.
        bestList.clear();
        best = TMove{0, 0, 0, 0};
        flagged = false;
        if (escaped && plies + 2 <= longest) {
            plies = (unsigned short)(plies + 2);
            e = -1;
        }
    }
    if (flagged) {
        std::stable_partition(bestList.begin(), bestList.end(), [](const auto& entry) { return !entry.second; });
        if (out) *out = bestList;
        return bestList.empty() ? TMove{0, 0, 0, 0} : static_cast<TMove>(bestList.front().first);
    }
    if (out) *out = bestList;
    return best;
}

bool TChessboard::FindMoveThatMatesInFiveMoves() const
{
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateWhiteMoves(*this, moves);
    return AnyWhiteMovePicked(*this, moves, n,
                              [](TChessboard& child, int) { return child.IsMateInFourMovesAfterAnyBlackAnswer(); });
}

TMove TChessboard::GetBestBlackAnswer(unsigned long window) const
{
    TMove replies[MOVE_LIST_CAPACITY + 2];
    unsigned char n = short_mates::GenerateReplies(*this, replies);
    n = FilterOutIllegalBlackMoves<false>(replies, n);
    if (n == 0) return TMove{0, 0, 0, 0};
    if (n == 1) return replies[0];

    std::vector<int> candidates;
    for (int i = 0; i < n; ++i) candidates.push_back(i);
    const int deepest = std::min<int>(m_nPliesLeft - 1, 13);
    std::vector<int> passes;
    for (int e = 1; e <= deepest; e += 2) passes.push_back(e);
    passes.push_back(-3);
    int known = 0;
    // A candidate that a pass shows mated within the pass's depth goes at once, and the single
    // one left is the answer, before its own test in the pass too: every other answer is mated
    // within that depth, which it can at best equal.
    for (int e : passes) {
        for (std::size_t k = 0; k < candidates.size();) {
            const int i = candidates[k];
            const TBlackReplyOnCopy child(*this, replies[i]);
            if (child.Made() < 0) return replies[i];
            bool mated;
            if (child.Made() == 0) {
                mated = true;  // no answer after all
            } else if (e == 1) {
                mated = MatesInOne(*child);
            } else if (e == 3) {
                mated = MatesInTwo(*child);
            } else if (e > 0) {
                child->m_nPliesLeft = (uint16_t)e;
                mated = child->FindMate_WhiteMoves<false, 0, false>(true) == 1;
            } else {
                const char answer = child->IsMateByTempReg<true, 0, false, false>(0xFFFF);
                if (answer >= -1) ++known;
                mated = answer == 1 || answer == 2;
            }
            if (!mated) {
                ++k;
                continue;
            }
            candidates.erase(candidates.begin() + (std::ptrdiff_t)k);
            if (candidates.size() == 1) return replies[candidates.front()];
        }
    }
    if (known == 0 && window != 0 && m_nPliesLeft >= 15)
        MessageBoxWxW(window,
                      ByLanguage(L"Brak danych w rejestrze tymczasowym.\n\nObrona czarnych, która zostanie wskazana, może być niepoprawna.",
                                 L"No data in temporary register.\n\nDefence by black that will be presented may be incorrect.",
                                 L"Немає даних у тимчасовому реєстрі.\n\nЗахист чорними, який буде представлений, може бути неправильним."),
                      ByLanguage(L"Ostrzeżenie", L"Warning", L"Увага"), 64);
    return replies[candidates.front()];
}

std::wstring TChessboard::FillBlackRefutationsOnLastMove() const
{
    if (m_nPliesLeft != 0) return std::wstring();
    std::wstring text = ByLanguage(L"Ostatni ruch, brak mata. ", L"Last move, no mate. ", L"Останній хід, без мату. ");
    if (m_chBlackKingChecker == NO_SQUARE) return text;
    TMove evasions[MOVE_LIST_CAPACITY + 1];
    unsigned char n = FindMoves4BlackWhenChecked(evasions);
    n = FilterOutIllegalBlackMoves<false>(evasions, n);
    // Without an evasion no heading follows, rather than one with nothing after it. Black in
    // check without an evasion is mated, which a last move without mate never leaves, so this
    // only keeps the text whole.
    if (n == 0) return text;
    text += n == 1 ? ByLanguage(L"Obrona: ", L"Defence: ", L"Оборони: ") : ByLanguage(L"Obrony: ", L"Defences: ", L"Оборону: ");
    for (unsigned char i = 0; i < n; ++i) {
        char buf[16];
        const TMove& m = evasions[i];
        const unsigned char piece = m_arBoard[m.from];
        // A pawn that changes file onto an empty square takes en passant.
        const bool enPassant = (piece & PT_MASK) == PT_PAWN && (m.from & 7) != (m.to & 7);
        m.GetMoveDescription(buf, piece, m_arBoard[m.to] != 0 || enPassant);
        if (i) text += L", ";
        for (const char* c = buf; *c; ++c) text += (wchar_t)(unsigned char)*c;
    }
    return text;
}

bool TChessboard::IsThereSingleSolutionVariation()
{
    TThreadInfo& info = GetThreadInfo();
    const TThreadInfo saved = info;
    struct TPutBack {
        TThreadInfo& info;
        const TThreadInfo& saved;
        ~TPutBack() { info = saved; }
    } putBack{info, saved};
    TProblem& problem = *m_pProblem;

    TMove replies[MOVE_LIST_CAPACITY + 2];
    const unsigned char n = short_mates::GenerateReplies(*this, replies);
    for (int i = 0; i < n; ++i) {
        const TBlackReplyOnCopy child(*this, replies[i]);
        if (child.Made() == 0) continue;
        if (child.Made() < 0) return false;
        problem.LockStop();
        const bool stopped = problem.m_nStopLevel.load() == 3 &&
                             (problem.m_shStopThread.load() == TProblem::ALL_THREADS ||
                              problem.m_shStopThread.load() == info.m_shThreadId);
        problem.UnlockStop();
        if (stopped) return false;
        TMoves<TMove> keys;
        if (child->FindMate<false>(child->m_nPliesLeft, &keys, false, false, false, false, true, 1) == 0 ||
            keys.size() != 1)
            continue;
        if (child->m_nPliesLeft == 1) return true;
        TNestedAllSolutions mode(problem);
        TChessboard afterLocal;
        TChessboard* after = child->MakeChildCopy(afterLocal);
        TMove key = keys[0];
        key.promotion &= 0x1F;
        if (after->MakeWhiteMove<0, false, false>(key) && after->IsThereSingleSolutionVariation()) return true;
    }
    return false;
}
