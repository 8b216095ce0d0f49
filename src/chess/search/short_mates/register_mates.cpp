// Mates proven from what the registers already know, without a search: a black node whose
// every answer leads to a known mate (the temporary register, a short mate test or the global
// registers), and a white move that leads to such a node. Nothing is written to a register and
// the node is left as it was; every move is tried on a copy.
#include "chess/board/core/chessboard.h"

#include <algorithm>

#include "chess/registers/global/global_registers.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/short_mates/register_proofs.h"
#include "chess/search/short_mates/short_mates_impl.h"

using namespace mate_search;
using namespace short_mates;

namespace {

constexpr uint16_t NO_DEPTH = 0xFFFF;
// Set by the move makers on a node whose position a global register covers.
constexpr uint16_t GLOBAL_REGISTER_FLAG = 0x800;
// Register look-ups and the proven-move search stay out of tasks shorter than this.
constexpr uint16_t MIN_TASK_PLIES = 10;

// How the global registers are asked about the node after a black answer: -1 not at all, else
// the look-up mode of `TGlobalRegisters::GetRegister`. With UnconditionalGlobal always in the
// waiting mode 1. Otherwise a node the move makers flagged as covered by a register is looked
// up as the search does (mode 0), and a small position met during a deep black-move ordering
// waits for its register (mode 1).
template <bool UnconditionalGlobal>
int GlobalRegisterMode(const TChessboard& child)
{
    if constexpr (UnconditionalGlobal) return 1;
    if (child.m_wState & GLOBAL_REGISTER_FLAG) return 0;
    return SmallPositionInDeepBlackOrdering(child) ? 1 : -1;
}

// The global register's verdict on the node, taken in the given look-up mode: its mate length
// in plies, 0 for no mate, -1 for none known (no register, or the value not determined). The
// pin the lookup takes is released before the answer is used.
int16_t GlobalRegisterMate(const TChessboard& child, int mode)
{
    TGlobalRegisters* registry = g_globalRegisters;
    if (!registry) return -1;
    TGlobalRegister* reg = mode == 0 ? registry->GetRegister<0, true, true, false>(child)
                                     : registry->GetRegister<1, true, true, false>(child);
    const TChessboard::TGlobalRegisterPtr<false, true, true> pinned(reg);
    if (!reg || reg == GR_REGISTER_BEING_LOADED) return -1;
    return reg->IsMate(child);
}

}  // namespace

namespace {

// The sweep over Black's answers behind IsMateByRegistersAfterAllBlackAnswers. With `Full`
// every answer is judged, so that an answer that refutes after one left open still tells 0
// from -1. Without it the sweep ends at the first answer left open, as the verdict can then no
// longer be a proof: the positive answers are the same, any other is 0 or -1 without telling
// them apart. That shortening is only exact where judging an answer stores nothing, so the
// level-2 short mate, whose mate in two writes its findings to the register, always runs in
// full.
template <unsigned char ShortMateLevel, bool ContinueByRegisters, bool TempRegisterOnly,
          bool WithDepth, bool UnconditionalGlobal, bool Full>
int16_t SweepForRegisterMate(const TChessboard& node, uint16_t depth)
{
    static_assert(ShortMateLevel <= 2);
    static_assert(Full || ShortMateLevel != 2, "the level-2 short mate stores what it finds");
    if (!depth) depth = (uint16_t)(node.m_nPliesLeft - 1);
    // Black's answers; none: mated or stalemated already.
    TMove answers[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateReplies(node, answers);
    const bool inCheck = node.m_chBlackKingChecker != NO_SQUARE;
    if (!n) return inCheck ? 1 : 0;
    // Every answer must be proven; one that refutes ends the call.
    int16_t running = 1;
    bool allProven = true, anyLegal = false;
    // A sure defence, or an answer that refutes, ends the sweep.
    const TReplySweep sweep = SweepBlackReplies(node, answers, n, [&](TChessboard& child, int) {
        anyLegal = true;
        // The temporary register.
        int16_t known;
        if constexpr (WithDepth)
            known = child.IsMateByTempReg<false, 0, true, true>(depth);
        else
            known = (signed char)child.IsMateByTempReg<false, 0, true, false>(depth);
        if (known > 0) {
            running = std::max(running, known);
            return false;
        }
        if (known != -2 && known != -3) return true;
        // A short mate.
        if constexpr (ShortMateLevel == 1) {
            if (child.FindMoveThatMates<0, 0, true>()) {
                if (running == 1) running = 3;
                return false;
            }
        } else if constexpr (ShortMateLevel == 2) {
            if (depth >= 3 && MateInTwoWithinThreePlies(child)) {
                if (running < 4) running = 5;
                return false;
            }
        }
        // The global registers, where they apply.
        bool continuation = ContinueByRegisters;
        if constexpr (!TempRegisterOnly) {
            const int mode = GlobalRegisterMode<UnconditionalGlobal>(child);
            if (mode >= 0) {
                continuation = false;
                // A position that may not use a register is asked nothing of one: taking the
                // register first would load it, and in the waiting mode wait for its
                // generation, for an answer that is thrown away.
                const int16_t v = child.CanUseGlobalRegister() ? GlobalRegisterMate(child, mode) : -1;
                if (v == 0 || v > (int16_t)depth) return true;
                if (v > 0) {
                    // v counts half-moves from the position after the answer, the scale of
                    // the temporary register's length above, so it is taken as it is: adding
                    // two would report every register-proven mate two plies longer than it is.
                    running = std::max(running, v);
                    return false;
                }
            }
        }
        // A move the registers prove after the answer.
        if (continuation) {
            if constexpr (ContinueByRegisters) {
                const auto found =
                    child.FindMoveThatMatesByTempReg<true, 1, TempRegisterOnly, WithDepth, false,
                                                     false>(nullptr, nullptr, 0);
                if constexpr (WithDepth) {
                    if (!found.move.IsNull()) {
                        if (found.depth > running) running = (int16_t)(found.depth + 2);
                        return false;
                    }
                } else if (!found.IsNull()) {
                    return false;
                }
            }
        }
        // The answer stays open; a later one may still refute (asked only in full).
        allProven = false;
        return !Full;
    });
    if (sweep != TReplySweep::Exhausted) return Full || allProven ? 0 : -1;
    // The verdict.
    if (!anyLegal) return inCheck ? 1 : 0;
    if (!allProven) return -1;
    return WithDepth ? running : 1;
}

}  // namespace

template <unsigned char ShortMateLevel, bool ContinueByRegisters, bool TempRegisterOnly,
          bool WithDepth, bool Reserved, bool UnconditionalGlobal>
int16_t TChessboard::IsMateByRegistersAfterAllBlackAnswers(uint16_t depth) const
{
    static_assert(!Reserved);
    return SweepForRegisterMate<ShortMateLevel, ContinueByRegisters, TempRegisterOnly, WithDepth,
                                UnconditionalGlobal, true>(*this, depth);
}

template <unsigned char ShortMateLevel, bool ContinueByRegisters, bool TempRegisterOnly,
          bool WithDepth, bool UnconditionalGlobal>
int16_t short_mates::ProvenByRegistersAfterAllBlackAnswers(const TChessboard& node, uint16_t depth)
{
    return SweepForRegisterMate<ShortMateLevel, ContinueByRegisters, TempRegisterOnly, WithDepth,
                                UnconditionalGlobal, ShortMateLevel == 2>(node, depth);
}

template <bool SkipOwnLookUp, unsigned char ShortMateLevel, bool TempRegisterOnly, bool WithDepth,
          bool UnconditionalGlobal, bool ContinueByRegisters>
std::conditional_t<WithDepth, TChessboard::TMoveWithDepth, TMove>
TChessboard::FindMoveThatMatesByTempReg(TMove* out, unsigned char* count, uint16_t depth) const
{
    using TResult = std::conditional_t<WithDepth, TMoveWithDepth, TMove>;
    const TMove none{0, 0, 0, 0};
    auto nothing = [&]() -> TResult {
        if (out) *count = 0;
        if constexpr (WithDepth)
            return TMoveWithDepth{none, NO_DEPTH};
        else
            return none;
    };
    // Short tasks, shallow nodes outside a quicker-mate search that may use the register,
    // and positions the register's key cannot tell apart.
    if (m_nTaskPlies < MIN_TASK_PLIES) return nothing();
    const TThreadInfo& info = GetThreadInfo();
    if (m_nPliesLeft <= 2 && !(info.m_nQuickerMateNesting && info.m_shQuickerMateFound))
        return nothing();
    if (!IsComparable()) return nothing();
    // Unless SkipOwnLookUp, the node itself must be known as a mate.
    if constexpr (!SkipOwnLookUp) {
        const uint16_t own = depth == 0 || depth == NO_DEPTH ? m_nPliesLeft : depth;
        if (IsMateByTempReg<false, 0, true, true>(own) < 1) return nothing();
    }
    if (!depth) depth = m_nPliesLeft;
    // White's moves.
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateWhiteMoves(*this, moves);
    unsigned char listed = 0;
    TMove best = none;
    uint16_t bestDepth = NO_DEPTH;
    for (unsigned char i = 0; i < n; ++i) {
        // A mate at once, or every answer proven.
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove move = moves[i];
        if (!child->MakeWhiteMove<0, false, false>(move)) continue;
        uint16_t length;
        if (child->m_chBlackKingChecker != NO_SQUARE && !child->FindOneValidMove4BlackWhenChecked()) {
            length = 1;
        } else {
            // Only a proof counts here, so the answers are swept no further than one left open.
            const int16_t r =
                ProvenByRegistersAfterAllBlackAnswers<ShortMateLevel, ContinueByRegisters,
                                                      TempRegisterOnly, WithDepth,
                                                      UnconditionalGlobal>(*child,
                                                                           (uint16_t)(depth - 2));
            if (r <= 0) continue;
            length = (uint16_t)(r + 2);
        }
        // The first proven move, or every one in the list.
        if constexpr (!WithDepth) {
            if (!out) return moves[i];
            out[listed++] = moves[i];
        } else {
            // The shortest mate, the first of equal ones, except that every move that mates at
            // once replaces the one kept, so of several such moves the last is kept. Any of them
            // is a shortest mate, which is all a caller asks for: the progress line and the
            // solution text name one mating move with its length, 1 for each of them, and the
            // length they print is the same whichever is named. The move returned is always the
            // one whose length is returned, also with a list: the solution text prints them side
            // by side, and the list's first move beside the shortest length would name a mate of
            // another length.
            if (out) out[listed++] = moves[i];
            if (length < bestDepth || length == 1) {
                best = moves[i];
                bestDepth = length;
            }
        }
    }
    if (out) *count = listed;
    if constexpr (WithDepth) {
        return TMoveWithDepth{best, bestDepth};
    } else {
        return listed ? out[0] : none;
    }
}

template <bool Reserved>
bool TChessboard::IsMateByRegister() const
{
    static_assert(!Reserved,
                  "only the look-up with the node's own heuristics is built");
    return (signed char)IsMateByTempReg<true, 0, false, false>(0xFFFF) > 0;
}

bool TChessboard::IsMateByRegisterAfterRecapture(unsigned char maxPieces) const
{
    if (m_nPliesLeft <= 1) return false;
    int men = 0;
    for (int s = 0; s < 64; ++s) men += m_arBoard[s] != 0;
    if (men > maxPieces) return false;
    TMove captures[64];
    const unsigned char n = FindCaptureMoves4WhiteOn<INCL_KING>((char)m_lastMove.to, captures);
    return AnyWhiteMovePicked(*this, captures, n, [](TChessboard& child, int) {
        return child.IsMateByRegistersAfterAllBlackAnswers<0, false, false, false, false, false>(0) > 0;
    });
}

template bool TChessboard::IsMateByRegister<false>() const;
template int16_t TChessboard::IsMateByRegistersAfterAllBlackAnswers<0, false, false, false, false, false>(uint16_t) const;
template int16_t TChessboard::IsMateByRegistersAfterAllBlackAnswers<0, false, false, true, false, false>(uint16_t) const;
template int16_t TChessboard::IsMateByRegistersAfterAllBlackAnswers<1, false, false, false, false, false>(uint16_t) const;
template int16_t TChessboard::IsMateByRegistersAfterAllBlackAnswers<1, true, false, false, false, false>(uint16_t) const;
template int16_t short_mates::ProvenByRegistersAfterAllBlackAnswers<1, true, false, false, false>(const TChessboard&, uint16_t);
template int16_t short_mates::ProvenByRegistersAfterAllBlackAnswers<1, false, true, true, false>(const TChessboard&, uint16_t);
template int16_t short_mates::ProvenByRegistersAfterAllBlackAnswers<0, false, false, false, false>(const TChessboard&, uint16_t);
template int16_t TChessboard::IsMateByRegistersAfterAllBlackAnswers<1, false, false, true, false, true>(uint16_t) const;
template int16_t TChessboard::IsMateByRegistersAfterAllBlackAnswers<1, false, true, true, false, false>(uint16_t) const;
template int16_t TChessboard::IsMateByRegistersAfterAllBlackAnswers<1, true, true, true, false, false>(uint16_t) const;
template int16_t TChessboard::IsMateByRegistersAfterAllBlackAnswers<2, false, false, false, false, false>(uint16_t) const;
template int16_t TChessboard::IsMateByRegistersAfterAllBlackAnswers<2, false, false, true, false, false>(uint16_t) const;

template TMove TChessboard::FindMoveThatMatesByTempReg<true, 2, false, false, false, false>(TMove*, unsigned char*, uint16_t) const;
template TMove TChessboard::FindMoveThatMatesByTempReg<true, 1, false, false, false, false>(TMove*, unsigned char*, uint16_t) const;
template TChessboard::TMoveWithDepth TChessboard::FindMoveThatMatesByTempReg<true, 2, false, true, false, false>(TMove*, unsigned char*, uint16_t) const;
template TChessboard::TMoveWithDepth TChessboard::FindMoveThatMatesByTempReg<true, 0, false, true, false, false>(TMove*, unsigned char*, uint16_t) const;
template TChessboard::TMoveWithDepth TChessboard::FindMoveThatMatesByTempReg<true, 1, false, true, true, false>(TMove*, unsigned char*, uint16_t) const;
template TChessboard::TMoveWithDepth TChessboard::FindMoveThatMatesByTempReg<false, 1, true, true, false, false>(TMove*, unsigned char*, uint16_t) const;
template TChessboard::TMoveWithDepth TChessboard::FindMoveThatMatesByTempReg<false, 1, true, true, false, true>(TMove*, unsigned char*, uint16_t) const;
template TChessboard::TMoveWithDepth TChessboard::FindMoveThatMatesByTempReg<true, 1, true, true, false, false>(TMove*, unsigned char*, uint16_t) const;
