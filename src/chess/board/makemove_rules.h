#pragma once
// The search rules that the move makers apply while a move is made: restrictions of White's
// moves in one-colour play, refusals of moves after which mate is impossible, the flags of the
// node's state words that later tests read, heuristic bookkeeping and the sure-defence tests
// of Black's moves. Each hook runs at one fixed point of the makers' order of steps and only
// in the instances that run it; this header is the one place where they are filled.
//
// With the heuristics word, the one-colour bits of the flags and the search mode all zero
// every hook leaves the node as it is and accepts the move. Private to makemove.cpp.

#include "chess/board/chessboard.h"
#include "chess/registers/global_registers.h"

namespace {

// The global-register check after a change of material: the node's flag is set when a
// register answers the new position. The search uses its own lookup; moves made outside the
// search a waiting one. Look-only moves and the generator's moves leave the flag alone.
template <unsigned char Mode, bool GlobalRegister, bool LookOnly>
void CheckGlobalRegister(TChessboard& b)
{
    if constexpr (!GlobalRegister && !LookOnly) {
        if (g_globalRegisters) b.ShouldUseGlobalRegister<Mode == 0 ? 0 : 2, false>();
    }
}

template <unsigned char Mode, bool GlobalRegister, bool LookOnly>
struct TWhiteMoveRules {
    // Before anything else: one-colour restrictions. False refuses the move.
    static bool BeforeMove(TChessboard&, TMove&) { return true; }
    // When the promoted piece has been placed: promotion flags.
    static void OnPromotion(TChessboard&, unsigned char /*type*/) {}
    // A king move, before the attack test: the single-queen-mate king rule.
    static bool OnKingMove(TChessboard&, const TMove&) { return true; }
    // After a capture's counts and record: black-promotion trace, bare black king, edge pawn.
    static bool OnCapture(TChessboard&, const TMove&, unsigned char /*captured*/) { return true; }
    // After a capture, once the move is stored: DLFU square, key square, global register,
    // knights-only refusal, edge relaxation, captured knight.
    static bool AfterCaptureStored(TChessboard& b, const TMove&, unsigned char /*captured*/)
    {
        CheckGlobalRegister<Mode, GlobalRegister, LookOnly>(b);
        return true;
    }
    // Every move, once stored: the marker bit of the second state word.
    static void AfterMoveStored(TChessboard&, const TMove&) {}
    // After a promotion, once stored: global register, queen-promotion relaxation, edge pawn.
    static void AfterPromotionStored(TChessboard& b, const TMove&)
    {
        CheckGlobalRegister<Mode, GlobalRegister, LookOnly>(b);
    }
};

template <unsigned char Mode, bool GlobalRegister, bool LookOnly>
struct TBlackMoveRules {
    // A pawn move: a pawn carrying the no-advance bit may not move straight.
    static bool OnPawnMove(TChessboard& b, const TMove& move)
    {
        return !((b.m_arBoard[move.from] & BLACK_PAWN_NO_ADVANCE) &&
                 (move.from & 7) == (move.to & 7));
    }
    // At the promotion: the black-promotion count.
    static void OnPromotion(TChessboard&, unsigned char /*type*/) {}
    // After a capture's counts and record: saved queen or rook, White-must-promote flag.
    static void OnCapture(TChessboard&, const TMove&, unsigned char /*captured*/) {}
    // A king move: key white figure, doubtful-mate marker, sure-defence pawn endings.
    // 0 refuses, -1 makes the move a sure defence, 1 goes on.
    static signed char OnKingMove(TChessboard&, const TMove&) { return 1; }
    // Once the move is stored: the DLFU square follows the figure, key square given up.
    static void AfterMoveStored(TChessboard&, const TMove&) {}
    // Once the check states are set: trivial position, edge pawn, global register,
    // single-queen-mate set-up. -1 makes the move a sure defence.
    static signed char AfterCheckState(TChessboard& b, const TMove& move, unsigned char captured)
    {
        // The search's own instance ends the line when the material left cannot mate: with
        // at least three plies to go, after a capture, with the trivial-position or edge-pawn
        // flag set, or after White's last move made a bishop or knight.
        if constexpr (Mode == 0 && !GlobalRegister && !LookOnly) {
            if (b.m_nPliesLeft >= 3 && MaterialChanged(b, captured) &&
                b.IsTrivialPosWithoutMateAfterMakeBlackMove<true>() < 0)
                return -1;
        }
        if (captured || (move.promotion & PT_MASK)) CheckGlobalRegister<Mode, GlobalRegister, LookOnly>(b);
        return 1;
    }

private:
    // The trivial-position test's mark and the edge pawn with the wrong bishop.
    static constexpr uint16_t kMaterialFlags = 0x0400 | 0x0800;

    static bool MaterialChanged(const TChessboard& b, unsigned char captured)
    {
        if (captured || (b.m_wState2 & kMaterialFlags)) return true;
        if (!b.m_pParent) return false;
        const unsigned char type = b.m_pParent->m_lastMove.promotion & PT_MASK;
        return type == PT_BISHOP || type == PT_KNIGHT;
    }
};

}  // namespace
