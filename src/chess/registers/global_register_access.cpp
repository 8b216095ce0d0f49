// The search's access to the precalculated mate data: whether a node is answered by a global
// register (the node's global-register flag), and the white level's answer from it.
#include "chess/board/chessboard.h"

#include "chess/problems/problem.h"
#include "chess/registers/global_registers.h"
#include "chess/registers/position_type.h"
#include "chess/registers/random_access_lzw.h"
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

}  // namespace

bool TChessboard::CanUseGlobalRegister() const
{
    if (m_byFlags & 3) return false;
    if (CastlingAlive(*this, 0, WK, WR) || CastlingAlive(*this, 56, BK, BR)) return false;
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
    TGlobalRegisters* registry = g_globalRegisters;
    if (!registry) return answer(nullptr);
    unsigned char pieces = 0;
    for (unsigned char c : m_arPieceCount) pieces = (unsigned char)(pieces + c);

    // Mode 1: a waiting lookup, no option test and no fallback. Positions with more than five
    // pieces (the single-queen-mate types) have no register here.
    if constexpr (mode == 1) {
        if (pieces == 0 || pieces > 5) return answer(nullptr);
        return answer(registry->GetRegister<1, true, true, false>(*this));
    } else {
        // 1-5. The lookup, unless the option switches the data off, the position has no
        // ordinary type, or (mode 0) too few plies are left.
        bool lookUp = g_nMaxMemRatioForPrecalculatedData != 0 && pieces <= 5;
        if (g_nMaxMemRatioForPrecalculatedData != 0 && pieces == 0) return answer(nullptr);
        if (mode == 0 && m_nPliesLeft < 11) lookUp = false;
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
        // 6. Fallback: a register already resident as a loaded plain array.
        if (m_nPliesLeft < 3 || (m_nPliesLeft <= 4 && m_arPieceCount[PC_WQ] == 0)) return answer(nullptr);
        TCustomSetOfSquares<64> blocked, capturable;
        const uint64_t code = Chessboard2PositionType<false, false>(*this, blocked, capturable);
        return answer(code ? registry->PinResidentPlainRegister(code) : nullptr);
    }
}

template TChessboard::TGlobalRegisterPtr<false, true, true> TChessboard::ShouldUseGlobalRegister<0, false>();
template TChessboard::TGlobalRegisterPtr<false, true, true> TChessboard::ShouldUseGlobalRegister<2, false>();
template TChessboard::TGlobalRegisterPtr<true, true, true> TChessboard::ShouldUseGlobalRegister<1, true>();

signed char TChessboard::GlobalRegisterWhiteNodeAnswer() const
{
    if (!(m_wState & GLOBAL_REGISTER_FLAG) || !g_globalRegisters) return -1;
    if (m_pProblem && m_pProblem->m_bBestDefenceFlag) return -1;
    if (!CanUseGlobalRegister()) return -1;
    const TGlobalRegisterPtr<false, true, true> reg(g_globalRegisters->GetRegister<0, true, true, false>(*this));
    if (!reg) return -1;
    const short v = reg->IsMate(*this);
    if (v < 0) return -1;
    if (v == 0) return 0;
    return v <= (short)m_nPliesLeft ? 1 : 0;
}

template <>
bool TChessboard::AnyPawnsOnBoard<false>() const
{
    for (int sq = 8; sq < 56; ++sq)
        if (m_arBoard[sq] & 0x02) return true;
    return false;
}
