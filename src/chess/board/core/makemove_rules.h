#pragma once
// The search rules that the move makers apply while a move is made: restrictions of White's
// moves in one-colour play, refusals of moves after which mate is impossible, the flags of the
// node's state words that later tests read, heuristic bookkeeping and the sure-defence tests
// of Black's moves. Each hook runs at one fixed point of the makers' order of steps and only
// in the instances that run it; this header is the one place where they are filled.
//
// With the heuristics word, the one-colour bits of the flags and the search mode all zero
// every hook leaves the node as it is and accepts the move. Private to makemove.cpp.

#include <cstdlib>

#include "chess/board/core/chessboard.h"
#include "chess/board/core/makemove_black_rules.h"
#include "chess/board/core/makemove_white_rules.h"
#include "chess/registers/global/global_registers.h"
#include "chess/search/threads/thread_info.h"

namespace {

// The global-register check after a change of material (see black_move_rules). Look-only
// moves and the register search's moves leave the flag alone, and so does this form in the
// moves of a stored variant being shown (mode 2): there White's moves never ask, and Black's
// ask only after a promotion and in the single-queen-mate set-up, each by its own call.
template <unsigned char Mode, bool GlobalRegister, bool LookOnly>
void CheckGlobalRegister(TChessboard& b)
{
    if constexpr (Mode != 2 && !GlobalRegister && !LookOnly) black_move_rules::CheckGlobalRegister(b);
}

constexpr uint16_t BARE_BLACK_KING = 0x0400;      // of m_wState
constexpr uint16_t MINOR_ENDING = 0x0400;         // of m_wState2
constexpr uint16_t EDGE_PAWN_WRONG_BISHOP = 0x0800;  // of m_wState2
constexpr unsigned char FEW_REPLIES_MARK = 0x80;     // of a move's promotion byte

// After White's capture that leaves Black its bare king: the flag that says so. Where White is
// left with bishops only, all on one colour (or none), no mate can follow: with Refuse the
// capture is refused (false), otherwise it is made and flagged like any other. A black pawn
// held by the no-advance mark, which the counts leave out, still stands on the board: the king
// is not bare, and the pawn may block the very square a lone bishop needs for the mate.
template <bool Refuse>
bool MarkBareBlackKing(TChessboard& b)
{
    const unsigned char* c = b.m_arPieceCount;
    if (c[TChessboard::PC_BQ] + c[TChessboard::PC_BR] + c[TChessboard::PC_BB] +
            c[TChessboard::PC_BN] ||
        b.HasAnyBlackPawn())
        return true;
    if constexpr (Refuse) {
        const bool others = c[TChessboard::PC_WQ] + c[TChessboard::PC_WR] + c[TChessboard::PC_WN] +
                            c[TChessboard::PC_WP];
        if (!others) {
            if (c[TChessboard::PC_WB] < 2) return false;
            int colours = 0;
            if (b.m_bWhiteFigureSquaresValid) {
                for (int i = 0; i < 2; ++i)
                    colours |= 1 << SquareColor(b.m_arWhiteFigureSquares[TChessboard::WFS_BISHOP + i]);
            } else {
                for (int sq = 0; sq < 64; ++sq)
                    if (b.m_arBoard[sq] == WB) colours |= 1 << SquareColor(sq);
            }
            if (colours != 3) return false;
        }
    }
    b.m_wState |= BARE_BLACK_KING;
    return true;
}

// A bare black king against one white pawn (with at most one bishop): the sure defences.
inline bool IsSureDefenceInPawnEnding(const TChessboard& b)
{
    const unsigned char* c = b.m_arPieceCount;
    if (!(b.m_wState & BARE_BLACK_KING) || c[TChessboard::PC_WP] != 1 || c[TChessboard::PC_WQ] ||
        c[TChessboard::PC_WR] || c[TChessboard::PC_WN])
        return false;
    if (c[TChessboard::PC_WB] == 0) return b.IsDefenceSureInSinglePawnEnding();
    if (c[TChessboard::PC_WB] == 1) return b.IsDefenceSureInSingleEdgePawnPlusBishopEnding();
    return false;
}

// Whether Black's move changed the material the drawish-ending tests look at: it captured,
// White's move before it promoted to a minor piece, or an earlier test marked the line.
// White's promotion is read from the parent's last move alone, so it counts also where the
// parent is the first node of a search begun with Black to move.
inline bool MaterialChanged(const TChessboard& b, unsigned char captured)
{
    if (captured || (b.m_wState2 & (MINOR_ENDING | EDGE_PAWN_WRONG_BISHOP))) return true;
    if (!b.m_pParent) return false;
    const unsigned char type = b.m_pParent->m_lastMove.promotion & PT_MASK;
    return type == PT_BISHOP || type == PT_KNIGHT;
}

// Keeps the edge-pawn-and-wrong-bishop flag of the line; with Ask, answers whether the black
// king holds the corner in front of the pawn (false without it).
template <bool Ask>
bool EdgePawnWithWrongBishop(TChessboard& b)
{
    if (!b.ArePrerequisitesForWhiteEdgePawnAndWrongBishop()) {
        b.m_wState2 &= (uint16_t)~EDGE_PAWN_WRONG_BISHOP;
        return false;
    }
    int pawn = 0;
    while (b.m_arBoard[pawn] != WP) ++pawn;
    if (!(b.m_wState2 & EDGE_PAWN_WRONG_BISHOP)) {
        int bishop = b.m_bWhiteFigureSquaresValid
                         ? b.m_arWhiteFigureSquares[TChessboard::WFS_BISHOP]
                         : 0;
        if (!b.m_bWhiteFigureSquaresValid)
            while (b.m_arBoard[bishop] != WB) ++bishop;
        if (SquareColor(bishop) == SquareColor(56 + FileOf(pawn))) return false;
        b.m_wState2 |= EDGE_PAWN_WRONG_BISHOP;
    }
    return Ask && b.IsWhiteEdgePawnAndWrongBishop((char)pawn);
}

// One-colour play: in modes 1 and 2 White's pieces move only to squares of the mode's colour
// (bit 0) and no pawn makes a double step. In mode 3 the cut-off black bishop is lifted by the
// first move of the line; White keeps out of the bishop's walls and area, and does not move at
// all once a black pawn of the walls has moved. False refuses the move.
inline bool OneColourAllows(TChessboard& b, const TMove& move)
{
    const unsigned char mode = b.m_byFlags & 3;
    if (!mode) return true;
    const unsigned char piece = b.m_arBoard[move.from];
    if (mode != 3) {
        if (SquareColor(move.to) != (mode & 1)) return false;
        return !(piece == WP && move.to == move.from + 16);
    }
    if (b.m_nPliesLeft == b.m_nTaskPlies) {
        for (int sq = 0; sq < 64; ++sq) {
            if (b.m_arBoard[sq] != BB) continue;
            b.m_arBoard[sq] = 0;
            --b.m_arPieceCount[TChessboard::PC_BB];
            // A pawn's capture of the lifted bishop is a diagonal step onto an empty square: no
            // move (made, it would be taken as en passant and remove the piece behind).
            if (piece == WP && move.to == sq) return false;
            break;
        }
    }
    if (!b.m_pStack) return true;
    const TChessboard::TThreadInfo& info = b.GetThreadInfo();
    const TCustomSetOfSquares<23>& walls = info.m_setSeparatedBishopPawns;
    const TCustomSetOfSquares<64>& area = info.m_setSeparatedBishopArea;
    if (walls.Contains(move.to) || area.Contains(move.to)) return false;
    if (b.m_pParent && b.m_pParent->m_pParent && walls.m_nCount && walls.Contains(b.m_lastMove.from))
        return false;
    const unsigned char type = piece & PT_MASK;
    if (type == PT_KING || type == PT_KNIGHT) return true;
    const int df = FileOf(move.to) - FileOf(move.from), dr = RankOf(move.to) - RankOf(move.from);
    if (df && dr && std::abs(df) != std::abs(dr)) return true;
    const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
    for (int f = FileOf(move.from) + sf, r = RankOf(move.from) + sr; f != FileOf(move.to) || r != RankOf(move.to);
         f += sf, r += sr)
        if (area.Contains((unsigned char)(r * 8 + f))) return false;
    return true;
}

template <unsigned char Mode, bool GlobalRegister, bool LookOnly>
struct TWhiteMoveRules {
    // Before anything else: one-colour restrictions. False refuses the move.
    static bool BeforeMove(TChessboard& b, TMove& move)
    {
        if constexpr (GlobalRegister) return true;
        else return OneColourAllows(b, move);
    }
    // When the promoted piece has been placed: a new queen or rook, or a minor piece once White
    // no longer depends on promoting, clears the must-promote flag.
    static void OnPromotion(TChessboard& b, unsigned char type)
    {
        if constexpr (!GlobalRegister) MarkWhitePromotion(b, type);
    }
    // A king move, before the attack test: in the single-queen mate a king standing on one of
    // the squares the set-up chose for it stays there. False refuses the move.
    static bool OnKingMove(TChessboard& b, const TMove& move)
    {
        if constexpr (Mode == 0 && !GlobalRegister) {
            if ((b.m_nSpecialHeuristics & TChessboard::SH_SINGLEQUEENMATE) && b.m_pStack) {
                const TCustomSetOfSquares<64>& squares = b.GetThreadInfo().m_setSQMFixedPieces;
                if (squares.m_nCount && squares.Contains(move.from)) return false;
            }
        }
        return true;
    }
    // After a capture's counts and record: black-promotion trace, bare black king, edge pawn.
    // False refuses the move.
    static bool OnCapture(TChessboard& b, const TMove& move, unsigned char captured)
    {
        if constexpr (!GlobalRegister) {
            constexpr bool tracing = !LookOnly;
            if constexpr (tracing) {
                if ((captured & PT_MASK) != PT_PAWN)
                    TraceCapturedBlackPromotion(b, (unsigned char)(move.ranking ? move.to - 8 : move.to));
            }
            if (!MarkBareBlackKing<Mode == 0>(b)) return false;
            if constexpr (tracing) {
                const bool pawnMoved =
                    b.m_arBoard[move.to] == WP || (move.to >= 56 && (move.promotion & PT_MASK));
                UpdateEdgePawnFlagAfterWhiteCapture(b, move.to, pawnMoved);
            }
        }
        return true;
    }
    // After a capture, once the move is stored: blocked figure and key square, global
    // register, knights-only refusal. False refuses the move.
    static bool AfterCaptureStored(TChessboard& b, const TMove& move, unsigned char captured)
    {
        if constexpr (Mode <= 1 && !GlobalRegister && !LookOnly)
            ReleaseCapturedBlockedFigure(b, (unsigned char)(move.ranking ? move.to - 8 : move.to), captured);
        CheckGlobalRegister<Mode, GlobalRegister, LookOnly>(b);
        if constexpr (Mode == 0 && !LookOnly) {
            if (KnightsOnlyCannotMate(b)) return false;
        }
        if constexpr (Mode <= 1 && !GlobalRegister && !LookOnly) RelaxEdgeRulesAfterCapture(b, captured);
        return true;
    }
    // Every move, once stored: the single-reply mark of the second state word survives
    // only White's moves that the ordering marked as leaving Black at most one answer.
    static void AfterMoveStored(TChessboard& b, const TMove& move)
    {
        if constexpr (Mode <= 1 && !GlobalRegister && !LookOnly) {
            if (!(move.promotion & FEW_REPLIES_MARK)) b.m_wState2 &= (uint16_t)~TChessboard::SINGLE_REPLY_MARK;
        }
    }
    // After a promotion, once stored: global register, a checking new queen ending the edge
    // rules, edge pawn.
    static void AfterPromotionStored(TChessboard& b, const TMove& move)
    {
        CheckGlobalRegister<Mode, GlobalRegister, LookOnly>(b);
        if constexpr (Mode <= 1 && !GlobalRegister && !LookOnly) RelaxEdgeRulesAfterQueenPromotion(b, move);
        if constexpr (!GlobalRegister && !LookOnly) ClearEdgePawnFlagAfterPromotion(b);
    }
};

}  // namespace

namespace {

template <unsigned char Mode, bool GlobalRegister, bool LookOnly>
struct TBlackMoveRules {
    // A pawn move: a pawn carrying the no-advance bit may not move straight; under
    // SH_USEBLOCKBLACKPAWNSLEVEL no pawn moves at the level the thread record names (the
    // dual-zugzwang probe's first black move, where a pawn's spare tempo is left out).
    static bool OnPawnMove(TChessboard& b, const TMove& move)
    {
        // The no-advance bit is part of the pawn's code: such a pawn never steps straight,
        // whatever made the move. So the refusal holds in every instance, the register search's
        // too: there the generators never list the push, and the test costs one byte; dropped
        // there, a push from any other source would move a held pawn on.
        if (IsHeldBlackPawnCode(b.m_arBoard[move.from]) && (move.from & 7) == (move.to & 7))
            return false;
        if constexpr (!GlobalRegister) {
            if ((b.m_nSpecialHeuristics & TChessboard::SH_USEBLOCKBLACKPAWNSLEVEL) && b.m_pStack &&
                b.m_nPliesLeft == (uint16_t)b.GetThreadInfo().m_shBlockBlackPawnsLevel)
                return false;
        }
        return true;
    }
    // At the promotion: the black-promotion count.
    static void OnPromotion(TChessboard& b, unsigned char /*type*/)
    {
        if constexpr (!GlobalRegister) black_move_rules::CountPromotion(b);
    }
    // After a capture's counts and record: saved queen or rook, White-must-promote flag.
    static void OnCapture(TChessboard& b, const TMove& move, unsigned char captured)
    {
        if constexpr (!GlobalRegister) black_move_rules::NoteCapturedWhitePiece(b, move, captured);
    }
    // A king move: key white figure, doubtful-mate marker, sure-defence pawn endings.
    // 0 refuses, -1 makes the move a sure defence, 1 goes on.
    static signed char OnKingMove(TChessboard& b, const TMove& move)
    {
        // The key-figure test comes first: White's answers that force the king back are looked
        // for under the edge heuristics as the line held them when the king moved, before the
        // doubtful-mate marker below may mark the line as breaking them.
        if constexpr (!GlobalRegister && !LookOnly) {
            if (b.m_nSpecialHeuristics & TChessboard::SH_KEYWHITEFIGURE)
                b.DropKeyWhiteFigureIfKingLeftLine(move);
        }
        // Only a move the doubtful-mate verification marked is watched.
        if constexpr (!GlobalRegister) {
            if ((move.promotion & black_move_rules::DOUBTFUL_MARK) && b.m_pStack)
                black_move_rules::MarkWatchedKingMove(b, move);
        }
        if constexpr (Mode == 0 && !GlobalRegister && !LookOnly) {
            if (IsSureDefenceInPawnEnding(b)) return -1;
        }
        return 1;
    }
    // Once the move is stored: the DLFU square follows the figure, key square given up.
    static void AfterMoveStored(TChessboard& b, const TMove& move)
    {
        // Most lines follow neither a blocked figure nor a key square: no call then.
        if constexpr (!GlobalRegister) {
            if (b.m_nSpecialHeuristics & (TChessboard::SH_DONTLETFIGUREUNBLOCK | TChessboard::SH_KEYSQUARE))
                black_move_rules::FollowMovedFigure(b, move);
        }
    }
    // Once the check states are set: trivial position, edge pawn, global register,
    // single-queen-mate set-up. -1 makes the move a sure defence.
    static signed char AfterCheckState(TChessboard& b, const TMove& move, unsigned char captured)
    {
        // The material-change tests; without a change of material only a promotion asks the
        // global registers. A stored variant being shown (mode 2) runs none of the tests, so
        // there a promotion is the only move that asks.
        if constexpr (Mode == 2) {
            if (move.promotion & PT_MASK) black_move_rules::CheckGlobalRegister(b);
        } else {
            const bool changed = MaterialChanged(b, captured);
            if (changed) {
                if constexpr (GlobalRegister) {
                    if (b.IsTrivialPosWithoutMateAfterMakeBlackMove<false>()) return -1;
                } else {
                    if (Mode == 0 && b.m_nPliesLeft >= 3 &&
                        b.IsTrivialPosWithoutMateAfterMakeBlackMove<true>())
                        return -1;
                    if (EdgePawnWithWrongBishop<Mode == 0>(b)) return -1;
                }
            }
            if (changed || (move.promotion & PT_MASK)) CheckGlobalRegister<Mode, GlobalRegister, LookOnly>(b);
        }
        // The single-queen set-up asks for ten plies left and the search mode 1 before all else.
        if constexpr (!GlobalRegister && !LookOnly) {
            if (b.m_nPliesLeft >= 10 && b.m_byMode == 1)
                black_move_rules::SetUpSingleQueenMateAfterBlackMove(b, captured);
        }
        return 1;
    }
};

}  // namespace
