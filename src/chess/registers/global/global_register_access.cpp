// The search's access to the precalculated mate data: whether a node is answered by a global
// register (the node's global-register flag), and the white level's answer from it.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/problems/problem.h"
#include "chess/registers/global/global_registers.h"
#include "chess/registers/global/position_type.h"
#include "chess/registers/codecs/random_access_lzw.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/options.h"

namespace {

constexpr uint16_t GLOBAL_REGISTER_FLAG = 0x800;

// Whether a castling right of the side is still alive on the node: king and a rook on their
// start squares, none of them moved.
bool CastlingAlive(const TChessboard& node, unsigned char base, unsigned char king, unsigned char rook)
{
    const unsigned char* b = node.m_arBoard;
    if (b[base + 4] != king || !node.HasKeptCastlingRight(base + 4)) return false;
    return (b[base] == rook && node.HasKeptCastlingRight(base)) ||
           (b[base + 7] == rook && node.HasKeptCastlingRight(base + 7));
}

// Whether one of the last 13 plies up the line to the node was a promotion or the capture of a
// figure. A line that ends before 13 plies are examined counts as neither.
bool LinePromotedOrTookFigure(const TChessboard& node)
{
    constexpr int PLIES_EXAMINED = 13;
    const TChessboard* n = &node;
    for (int k = 0; k < PLIES_EXAMINED; ++k, n = n->m_pParent) {
        if (!n->m_pParent) return false;
        const TMove& m = n->m_lastMove;
        if (m.PromotionType()) return true;
        const unsigned char taken = n->m_pParent->m_arBoard[m.to] & PT_MASK;
        if (m.from != m.to && (taken == PT_QUEEN || taken == PT_ROOK || taken == PT_BISHOP || taken == PT_KNIGHT))
            return true;
    }
    return false;
}

enum class EGate { LookUp, Fallback, None };

// The gate of positions with six or more pieces: only the single-queen-mate structure (or a
// line already under that heuristic) is looked up, and a capture of a blocked piece other
// than an undefended blocked pawn leaves the structure for good.
EGate SingleQueenMateGate(const TChessboard& node)
{
    const bool root = node.m_nPliesLeft == node.m_nTaskPlies;
    const TMove& last = node.m_lastMove;
    // A capture shows on the parent's board: a node without a parent shows none.
    const bool capture = !root && node.m_pParent && !last.IsNull() && node.m_pParent->m_arBoard[last.to] != 0;
    const bool promotion = !root && last.PromotionType();
    if (!(node.m_nSpecialHeuristics & TChessboard::SH_SINGLEQUEENMATE)) {
        if (!root && !capture && !promotion) return EGate::Fallback;
        if (!node.ShouldUseSingleQueenMate<false, false>(false) &&
            !node.ShouldUseSingleQueenMate<false, false>(true))
            return EGate::Fallback;
    }
    if (root) return EGate::LookUp;
    if (!node.m_arPieceCount[TChessboard::PC_WQ]) return EGate::None;
    if (capture && node.m_pStack) {
        const TThreadInfo& info = node.GetThreadInfo();
        if (info.m_setSQMFixedPieces.Contains(last.to) &&
            !info.m_setSQMUndefendedPawns.Contains(last.to))
            return EGate::None;
    }
    return EGate::LookUp;
}

}  // namespace

bool AnyCastlingRightAlive(const TChessboard& node)
{
    return CastlingAlive(node, 0, WK, WR) || CastlingAlive(node, 56, BK, BR);
}

bool TChessboard::CanUseGlobalRegister() const
{
    if (m_byFlags & 3) return false;
    if (AnyCastlingRightAlive(*this)) return false;
    // A black pawn held by the no-advance mark: the registers hold positions of plain pawns
    // only, and the register's position would be another one, without the pawn (its type
    // counts no held pawn) or with a pawn that may step; its value could be a mate this
    // position does not have.
    if (HeldBlackPawnCount()) return false;
    return !IsEnPassantPossible();
}

template <unsigned char mode, bool bKeepPinned>
TChessboard::TGlobalRegisterPtr<bKeepPinned, true, true> TChessboard::ShouldUseGlobalRegister()
{
    using TPtr = TGlobalRegisterPtr<bKeepPinned, true, true>;
    static_assert(mode == 1 ? bKeepPinned : !bKeepPinned, "modes 0 and 2 release, mode 1 keeps the pin");
    auto answer = [this](TGlobalRegister* reg) {
        if (reg)
            m_wState |= GLOBAL_REGISTER_FLAG;
        else
            m_wState &= (uint16_t)~GLOBAL_REGISTER_FLAG;
        return TPtr(reg);
    };
    // No registry, before the program's start-up has made it or after it is gone: nothing to
    // ask. The problem's switch that keeps registers out is read by the searches that honour
    // it, at their own look-ups; the flag says only whether a register holds the position.
    TGlobalRegisters* registry = g_globalRegisters;
    if (!registry) return answer(nullptr);
    unsigned char pieces = 0;
    for (unsigned char c : m_arPieceCount) pieces = (unsigned char)(pieces + c);

    // Mode 1: a waiting lookup, no option test and no fallback.
    if constexpr (mode == 1) {
        if (pieces == 0) return answer(nullptr);
        if (pieces > 5 && SingleQueenMateGate(*this) != EGate::LookUp) return answer(nullptr);
        return answer(registry->GetRegister<1, true, true, false>(*this));
    } else {
        // The lookup, unless the option switches the data off, (mode 0) too few plies are
        // left, or a larger position does not pass the single-queen-mate gate.
        bool lookUp = g_nMaxMemRatioForPrecalculatedData != 0;
        if (g_nMaxMemRatioForPrecalculatedData != 0 && pieces == 0) return answer(nullptr);
        if (mode == 0 && m_nPliesLeft < 11) lookUp = false;
        if (lookUp && pieces > 5) {
            const EGate gate = SingleQueenMateGate(*this);
            if (gate == EGate::None) return answer(nullptr);
            lookUp = gate == EGate::LookUp;
        }
        if (lookUp) {
            TGlobalRegister* reg = mode == 0 ? registry->GetRegister<0, true, true, false>(*this)
                                             : registry->GetRegister<1, true, true, false>(*this);
            if (reg) {
                // Registers read from disk stay out of the last 12 plies of the search.
                if (mode == 0 && m_nPliesLeft <= 12 &&
                    (reg->m_pDataFile || (reg->m_pPackedBuffer && reg->m_pPackedBuffer->IsDiskAccess()))) {
                    registry->ReleasePin(reg);
                    return answer(nullptr);
                }
                return answer(reg);
            }
        }
        // Fallback: a register already resident as a loaded plain array.
        if (m_nPliesLeft < 3 || (m_nPliesLeft <= 4 && m_arPieceCount[PC_WQ] == 0)) return answer(nullptr);
        TCustomSetOfSquares<64> blocked, capturable;
        const uint64_t code = Chessboard2PositionType<false, false>(*this, blocked, capturable);
        return answer(code ? registry->PinResidentPlainRegister(code) : nullptr);
    }
}

template TChessboard::TGlobalRegisterPtr<false, true, true> TChessboard::ShouldUseGlobalRegister<0, false>();
template TChessboard::TGlobalRegisterPtr<false, true, true> TChessboard::ShouldUseGlobalRegister<2, false>();
template TChessboard::TGlobalRegisterPtr<true, true, true> TChessboard::ShouldUseGlobalRegister<1, true>();

namespace {

// Whether the black pawn on `pawn` shields `king` from the first piece beyond it on their line
// (nothing between king and pawn): a piece of the other colour (`enemy`, WHITE or BLACK) that
// moves along such a line.
bool ShieldsKing(const TChessboard& node, int king, int pawn, unsigned char enemy)
{
    const int df = (pawn & 7) - (king & 7), dr = (pawn >> 3) - (king >> 3);
    const bool diagonal = df != 0 && (df == dr || df == -dr);
    const bool straight = (df == 0) != (dr == 0);
    if (!diagonal && !straight) return false;
    const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
    int f = (king & 7) + sf, r = (king >> 3) + sr;
    for (; r * 8 + f != pawn; f += sf, r += sr)
        if (node.m_arBoard[r * 8 + f]) return false;
    for (f += sf, r += sr; OnBoard(f, r); f += sf, r += sr) {
        const unsigned char p = node.m_arBoard[r * 8 + f];
        if (!p) continue;
        if (!(p & enemy)) return false;
        const unsigned char type = p & PT_MASK;
        return diagonal ? (type == PT_BISHOP || type == PT_QUEEN) : (type == PT_ROOK || type == PT_QUEEN);
    }
    return false;
}

}  // namespace

bool TChessboard::TryReduceToGlobalRegisterPos()
{
    const unsigned char* c = m_arPieceCount;
    if (c[PC_WP] || !HasAnyBlackPawn() || !(c[PC_WQ] || c[PC_WR] || c[PC_WB])) return false;
    // The black pawns that cannot matter go, in square order, those held by the no-advance mark
    // too (only a plain pawn has a count to lower, and only a plain pawn has a step to lose). A
    // held pawn that stays keeps the registers out.
    unsigned char before[64];
    std::copy(m_arBoard, m_arBoard + 64, before);
    const int bk = BlackKingSquare(), wk = WhiteKingSquare();
    const int kf = bk & 7, kr = bk >> 3;
    bool removed = false, lostPawnMove = false;
    for (int s = 8; s < 56; ++s) {
        const unsigned char pawn = m_arBoard[s];
        if (!IsBlackPawnCode(pawn)) continue;
        const int f = s & 7, r = s >> 3;
        if (KingDistance(f, r, kf, kr) <= 2 || f == kf) continue;
        if (r == kr && f != 0 && f != 7) continue;
        if (ShieldsKing(*this, bk, s, WHITE) || ShieldsKing(*this, wk, s, BLACK)) continue;
        TakePieceOff((char)s, pawn);
        removed = true;
        if (pawn == BP && before[s - 8] == 0) lostPawnMove = true;
    }
    // The register of the reduced position.
    if (!removed || !g_globalRegisters) return false;
    const TGlobalRegisterPtr<true, true, true> reg = ShouldUseGlobalRegister<1, true>();
    if (!reg || reg.get() == GR_REGISTER_BEING_LOADED) return false;
    if (!(m_wState & GLOBAL_REGISTER_FLAG) || !CanUseGlobalRegister()) return false;
    const short h = reg->IsMate(*this);
    // Not determined, or a mate in time: the reduction proves nothing.
    if (h != 0 && h <= (short)(m_nPliesLeft + 2)) return false;
    return !(lostPawnMove && IsStaleMateAfterOneOfWhiteMoves());
}

namespace {

// The loaded global register of the node's type, when the node is marked as one a register
// answers and may use it; none otherwise (a register still loading is none).
TChessboard::TGlobalRegisterPtr<false, true, true> AnsweringRegister(const TChessboard& node)
{
    if (!(node.m_wState & GLOBAL_REGISTER_FLAG) || !g_globalRegisters || !node.CanUseGlobalRegister()) return {};
    TChessboard::TGlobalRegisterPtr<false, true, true> reg(g_globalRegisters->GetRegister<0, true, true, false>(node));
    if (reg.get() == GR_REGISTER_BEING_LOADED) return {};
    return reg;
}

}  // namespace

signed char TChessboard::GlobalRegisterWhiteNodeAnswer() const
{
    if (m_pProblem && m_pProblem->m_bBestDefenceFlag) return -1;
    const TGlobalRegisterPtr<false, true, true> reg = AnsweringRegister(*this);
    if (!reg) return -1;
    TThreadInfo& info = GetThreadInfo();
    const bool quicker = info.m_nQuickerMateNesting != 0;
    // A quicker-mate trial far below its outer search reads a register kept outside a plain
    // array only where a long extension may pay for it: a lone figure left after a promotion
    // or the capture of a figure on the way here.
    if (quicker && reg->m_nStorageForm != TGlobalRegister::SF_PLAIN &&
        m_nTaskPlies >= info.m_shQuickerMateStartPly + 14) {
        const unsigned char* c = m_arPieceCount;
        const int figures = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] + c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
        if (info.m_shQuickerMateFound < 5 || figures > 1 || !LinePromotedOrTookFigure(*this)) return -1;
    }
    const short v = reg->IsMate(*this);
    if (v < 0) return -1;
    if (v == 0) return 0;
    if (v <= (short)m_nPliesLeft) return 1;
    // A longer mate still counts within the running quicker-mate search's extension; the
    // mates proven with it are stored at the extended depth.
    if (quicker && info.m_shQuickerMateFound && v <= (int)m_nPliesLeft + 2 * info.m_shQuickerMateFound) {
        info.m_bQuickerMateShorter = 1;
        return 1;
    }
    return 0;
}

signed char TChessboard::GlobalRegisterPlainWhiteNodeAnswer() const
{
    const TGlobalRegisterPtr<false, true, true> reg = AnsweringRegister(*this);
    if (!reg) return -1;
    const short v = reg->IsMate(*this);
    if (v < 0) return -1;
    return v != 0 && v <= (short)m_nPliesLeft ? 1 : 0;
}

template <>
bool TChessboard::AnyPawnsOnBoard<false>() const
{
    for (int sq = 8; sq < 56; ++sq)
        if (m_arBoard[sq] & 0x02) return true;
    return false;
}
