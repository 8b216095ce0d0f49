// Positions in which Black has nothing but pawns and White's plan is to collect them: the
// capture-the-pawns type (also after a capture of Black's last figure), the lone rook against
// two pawns on their second rank, and the rook-and-pawn material that a precalculated king-and-
// pawn register may settle.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "chess/board/core/chessboard.h"
#include "chess/registers/global/global_registers.h"
#include "chess/registers/global/position_type.h"
#include "chess/search/position_types/position_type_impl.h"

namespace {

// The white rook's square: the figure list's first rook slot when the list is valid, else the
// first white rook on the board; 255 without a rook.
int WhiteRookSquare(const TChessboard& n)
{
    if (n.m_bWhiteFigureSquaresValid) return n.m_arWhiteFigureSquares[TChessboard::WFS_ROOK];
    for (int s = 0; s < 64; ++s)
        if (n.m_arBoard[s] == WR) return s;
    return NO_SQUARE;
}

// Whether a white pawn stands on the black king's file or a neighbouring file, one or two
// ranks below the king.
bool WhitePawnJustBelowBlackKing(const TChessboard& n)
{
    const int kf = n.m_posBlackKing.x, kr = n.m_posBlackKing.y;
    for (int f = std::max(0, kf - 1); f <= std::min(7, kf + 1); ++f)
        for (int r = std::max(0, kr - 2); r < kr; ++r)
            if (n.m_arBoard[r * 8 + f] == WP) return true;
    return false;
}

}  // namespace

signed char TChessboard::IsCaptureBlackPawnsPosType(char mode) const
{
    const unsigned char* c = m_arPieceCount;
    // Black has pawns and no figure; White at most two figures, one with a queen or rook. The
    // board is asked for the pawns: one held by the no-advance mark has no piece count, and it
    // is one more pawn for White to collect.
    if (!HasAnyBlackPawn() || c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN]) return 0;
    const int whiteFigures = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN];
    if (whiteFigures > 2 || (whiteFigures == 2 && (c[PC_WQ] || c[PC_WR]))) return 0;
    // A negative mode asks whether White has a free pawn of its own.
    if (mode < 0) mode = IsThereFreeWhitePawn<true, true>() ? 1 : 0;
    // The black king's room, and how much of it the type needs: against a queen, many pawns
    //    near the king, or two figures with a pawn right below a king two steps from White's,
    //    two free squares are counted and more than one is room; otherwise any free square is.
    const int bk = BlackKingSquare();
    const bool closeQuarters =
        whiteFigures >= 2 && KingDistance(WhiteKingSquare(), bk) == 2 && WhitePawnJustBelowBlackKing(*this) &&
        WhiteFiguresAttackingBlackKingNeighbourhood<false, false, EXCL_PINNED>(nullptr) > 1;
    int room, needed;
    if (c[PC_WQ] || (c[PC_WP] >= 3 && position_types::WhitePawnsNearBlackKing(*this) > 2) ||
        closeQuarters) {
        room = __HowManyFreeAroundBlackKing<2>();
        needed = 1;
    } else {
        room = __HowManyFreeAroundBlackKing<1>();
        needed = 0;
    }
    const auto runner = [this] { return GetFreeBlackPawn() != NO_SQUARE; };
    // With room, a free black pawn decides.
    if (mode != 0) return room > needed && runner() ? -1 : 0;
    if (room > needed) return runner() ? 1 : 0;
    // A lone queen against a king shut in on its first rank, off the corner, with the square
    //    in front empty and exactly one of its two pawns diagonally in front.
    if (c[PC_WQ] != 1 || whiteFigures != 1 || c[PC_WP] || room != 0) return 0;
    const int kf = bk & 7;
    if ((bk >> 3) != 0 || kf == 0 || kf == 7 || m_arBoard[bk + 8]) return 0;
    if (IsBlackPawnCode(m_arBoard[bk + 7]) == IsBlackPawnCode(m_arBoard[bk + 9])) return 0;
    return runner() ? 1 : 0;
}

bool TChessboard::IsCaptureBlackPawnsPosTypeAfterSomeMove() const
{
    const unsigned char* c = m_arPieceCount;
    // Black's single figure against a lone queen or rook, or against two minor pieces.
    if (c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] != 1) return false;
    const int heavy = c[PC_WQ] + c[PC_WR], minor = c[PC_WB] + c[PC_WN];
    if (!((heavy == 1 && minor == 0) || (heavy == 0 && minor == 2))) return false;
    // White's safe captures of it.
    const unsigned char target = GetFirstBlackFigure();
    unsigned char capturers[64];
    const unsigned char n = CanWhiteCaptureSafely<false>((char)(target & 7), (char)(target >> 3), capturers);
    // The first capture that leads into the type decides.
    for (unsigned char i = 0; i < n; ++i) {
        const unsigned char from = capturers[i];
        TMove move{from, target, 0, 0};
        if (m_arBoard[from] == WP) {
            if ((target >> 3) == 7) move.promotion = PT_QUEEN;
            if ((from >> 3) == (target >> 3)) move.to = (unsigned char)(target + 8);
        }
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        if (child->MakeWhiteMove<0, false, false>(move) && child->IsCaptureBlackPawnsPosType(-1) > 0)
            return true;
    }
    return false;
}

unsigned char TChessboard::IsCaptureTwoAdvancedBlackPawnsWithRookPosType(
    const TCustomSetOfSquares<23>& pawns) const
{
    const unsigned char* c = m_arPieceCount;
    // A lone white rook on the first rank (or none listed), Black without figures. The rook's
    // slot of the figure list is read only while the list is valid: a stale slot is not the rook.
    if (c[PC_WR] != 1 || c[PC_WQ] || c[PC_WB] || c[PC_WN]) return 0;
    if ((signed char)WhiteRookSquare(*this) >= 8 || pawns.Size() < 2) return 0;
    if (c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN]) return 0;
    // Every white pawn faces a black pawn ahead of it on its own or a neighbouring file.
    for (int s = 0; s < 64; ++s) {
        if (m_arBoard[s] != WP) continue;
        const int f = s & 7, r = s >> 3;
        bool faced = false;
        for (int rr = r + 1; rr <= 6 && !faced; ++rr)
            for (int ff = std::max(0, f - 1); ff <= std::min(7, f + 1) && !faced; ++ff)
                faced = IsBlackPawnCode(m_arBoard[rr * 8 + ff]);
        if (!faced) return 0;
    }
    // Exactly two of the pawns on their second rank (or lower), four files apart.
    int low[2] = {-1, -1}, lowCount = 0;
    for (int i = 0; i < pawns.Size(); ++i)
        if (pawns[i] < 16) {
            if (lowCount == 2) return 0;
            low[lowCount++] = pawns[i] & 7;
        }
    if (lowCount != 2 || std::abs(low[0] - low[1]) != 4) return 0;
    // No other pawn of the set on the third or fourth rank next to either file.
    for (int i = 0; i < pawns.Size(); ++i) {
        const int s = pawns[i], f = s & 7;
        if (s < 16 || s >= 32) continue;
        if (std::abs(f - low[0]) == 1 || std::abs(f - low[1]) == 1) return 0;
    }
    // The file midway between them.
    return (unsigned char)((low[0] + low[1]) / 2);
}

namespace {

bool PieceOn(const TChessboard& n, int f, int r, unsigned char piece)
{
    return f >= 0 && f < 8 && r >= 0 && r < 8 && n.m_arBoard[r * 8 + f] == piece;
}

// A black pawn of either kind on the square, one held by the no-advance mark too.
bool BlackPawnOn(const TChessboard& n, int f, int r)
{
    return f >= 0 && f < 8 && r >= 0 && r < 8 && IsBlackPawnCode(n.m_arBoard[r * 8 + f]);
}

// Whether file f holds a black pair: pawns on ranks 2 and 3, or 2 and 4 with rank 3 empty, or
// 5 and 6, or 5 and 7 with rank 6 empty.
bool BlackPairOnFile(const TChessboard& n, int f)
{
    auto bp = [&](int rank) { return BlackPawnOn(n, f, rank - 1); };
    auto empty = [&](int rank) { return n.m_arBoard[(rank - 1) * 8 + f] == 0; };
    return (bp(2) && bp(3)) || (bp(2) && bp(4) && empty(3)) || (bp(5) && bp(6)) || (bp(5) && bp(7) && empty(6));
}

bool WhitePawnOnRank2Or3(const TChessboard& n, int f) { return PieceOn(n, f, 1, WP) || PieceOn(n, f, 2, WP); }

// A file beside the doubled pawns: no black pawn on ranks 1 to 5, one on rank 6 or 7 only with a
// white pawn right below it, and no white pawn on rank 2 or 3.
bool QuietFileBesidePair(const TChessboard& n, int f)
{
    for (int r = 0; r < 5; ++r)
        if (BlackPawnOn(n, f, r)) return false;
    if (BlackPawnOn(n, f, 5) && !PieceOn(n, f, 4, WP)) return false;
    if (BlackPawnOn(n, f, 6) && !PieceOn(n, f, 5, WP)) return false;
    return !WhitePawnOnRank2Or3(n, f);
}

}  // namespace

bool TChessboard::IsWhiteRookVsBlackPawnsPosType(unsigned char* out) const
{
    const TChessboard& n = *this;
    // A valid figure list, three or more black pawns, the rook on the first rank (or none listed).
    // The pawns are those on the board, held ones too: the rest of the test looks at them there.
    if (!n.m_bWhiteFigureSquaresValid || m_arPieceCount[PC_BP] + HeldBlackPawnCount() < 3) return false;
    if ((signed char)m_arWhiteFigureSquares[WFS_ROOK] > 7) return false;
    // Black's pawns in square order; the first on its second rank.
    int pawns[16], count = 0;
    for (int s = 8; s < 56 && count < 16; ++s)
        if (IsBlackPawnCode(n.m_arBoard[s])) pawns[count++] = s;
    if (count < 2 || pawns[0] >= 16) return false;
    const int first = pawns[0], second = pawns[1];
    const int f1 = second & 7, r1 = second >> 3;
    // The rook right below the first with the second on rank 2 too; or no rook below the first,
    // the second on rank 2 or 3 and no white pawn below it or diagonally below it.
    if (n.m_arBoard[first - 8] == WR) {
        if (r1 != 1) return false;
    } else {
        if (r1 != 1 && r1 != 2) return false;
        for (int df = -1; df <= 1; ++df)
            if (PieceOn(n, f1 + df, r1 - 1, WP)) return false;
    }
    // The black king above the white one.
    if (n.m_posBlackKing.y <= n.m_posWhiteKing.y) return false;
    // The file of the first pawn on rank 2 that stands in a black pair, with a pawn on rank 3 or 4.
    int f = -1;
    for (int i = 0; i < count && f < 0; ++i)
        if (pawns[i] < 16 && BlackPairOnFile(n, pawns[i] & 7)) f = pawns[i] & 7;
    if (f < 0 || !(BlackPawnOn(n, f, 2) || BlackPawnOn(n, f, 3))) return false;
    // Both neighbouring files quiet.
    if ((f > 0 && !QuietFileBesidePair(n, f - 1)) || (f < 7 && !QuietFileBesidePair(n, f + 1))) return false;
    // The other pawn: the first off file f without a white pawn right below it.
    int v = -1;
    for (int i = 0; i < count && v < 0; ++i)
        if ((pawns[i] & 7) != f && n.m_arBoard[pawns[i] - 8] != WP) v = pawns[i];
    if (v < 0) return false;
    const int g = v & 7, k = (v >> 3) + 2;
    // No black pawn within reach on the files beside it, no white pawn on their ranks 2 and 3.
    for (const int h : {g - 1, g + 1}) {
        if (h < 0 || h > 7) continue;
        if (n.AnyBlackPawnsOnColumn((char)h, (char)k) || WhitePawnOnRank2Or3(n, h)) return false;
    }
    if (out) {
        out[0] = (unsigned char)f;
        out[1] = (unsigned char)g;
    }
    return true;
}

bool TChessboard::ShouldCheckReductionToGlobReg_FreeWhitePawn() const
{
    const unsigned char* c = m_arPieceCount;
    // One white rook and one white pawn against king and pawns.
    if (c[PC_WP] != 1 || c[PC_WR] != 1 || c[PC_WQ] || c[PC_WB] || c[PC_WN]) return false;
    if (c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN]) return false;
    // The rook on the first rank, out of the black pawns' reach and not beside the king.
    const int rook = WhiteRookSquare(*this);
    if (rook >= 8) return false;
    if (BlackPawnAttacks((char)(rook & 7), 0) || KingDistance(rook, BlackKingSquare()) < 2) return false;
    // Two or more black pawns, at least two on their second rank (a3 counted with them).
    int pawns = 0, low = 0;
    bool files[8] = {};
    for (int s = 8; s < 56; ++s) {
        if (!IsBlackPawnCode(m_arBoard[s])) continue;
        ++pawns;
        if (s <= 16) ++low;
        files[s & 7] = true;
    }
    if (pawns < 2 || low < 2) return false;
    // No two pawn files side by side.
    for (int f = 0; f < 7; ++f)
        if (files[f] && files[f + 1]) return false;
    return true;
}

namespace {

// The node's state bit saying a global register answers its position.
constexpr uint16_t GLOBAL_REGISTER_FLAG = 0x800;

// The king-and-pawn register the free-white-pawn reduction reads: loaded once per run from its
// custom file by the first thread that needs it; a failed load is never retried.
struct TReductionRegister {
    std::mutex lock;
    std::unique_ptr<TGlobalRegister> reg;
    std::atomic<bool> loaded{false}, failed{false};
};
TReductionRegister s_reductionRegister;

// The loaded register, or null when it cannot be had; `position` gives the type it is made for.
TGlobalRegister* ReductionRegister(const TChessboard& position)
{
    TReductionRegister& r = s_reductionRegister;
    if (r.loaded.load(std::memory_order_acquire)) return r.reg.get();
    if (r.failed.load(std::memory_order_acquire)) return nullptr;
    std::lock_guard guard(r.lock);
    if (r.loaded.load(std::memory_order_relaxed)) return r.reg.get();
    if (r.failed.load(std::memory_order_relaxed)) return nullptr;
    try {
        TCustomSetOfSquares<64> blocked{}, capturable{};
        auto reg = std::make_unique<TGlobalRegister>(
            Chessboard2PositionType<false, false>(position, blocked, capturable));
        reg->m_sFileName = L"CustomPrecalc/P_no_move.precalc.lz4";
        if (reg->Load(false, false) == 1) {
            r.reg = std::move(reg);
            r.loaded.store(true, std::memory_order_release);
            return r.reg.get();
        }
    } catch (...) {
    }
    r.failed.store(true, std::memory_order_release);
    return nullptr;
}

}  // namespace

uint16_t TChessboard::CheckReductionToGlobReg_FreeWhitePawn()
{
    // The node without the white rook and the black pawns, held ones too (only a plain pawn has
    // a count to lower); put back byte for byte below.
    const TChessboard saved(*this);
    const int rook = WhiteRookSquare(*this);
    if (rook < 64) TakePieceOff((char)rook, WR);
    for (int s = 8; s < 56; ++s)
        if (IsBlackPawnCode(m_arBoard[s])) TakePieceOff((char)s, m_arBoard[s]);
    // Only the white king and pawn are left to give check.
    const int bk = BlackKingSquare();
    int checker = NO_SQUARE;
    for (int s = 0; s < 64 && checker == NO_SQUARE; ++s)
        if (m_arBoard[s] == WP && (s >> 3) + 1 == (bk >> 3) && std::abs((s & 7) - (bk & 7)) == 1) checker = s;
    m_chBlackKingChecker = (unsigned char)checker;

    // Black's replies, the null move too when Black may pass.
    TMove replies[256];
    int n = 0;
    if (checker != NO_SQUARE) {
        n = FindMoves4BlackWhenChecked(replies);
    } else {
        for (int sq = 0; sq < 64 && n < 200; ++sq)
            if (m_arBoard[sq] & BLACK) n += FindMoves4BlackByIndex<false>((unsigned char)sq, replies + n);
        if (m_byFlags & 3) replies[n++] = TMove{(unsigned char)bk, (unsigned char)bk, 0, 0};
    }

    // The longest register mate over the legal replies; any reply the register does not
    // settle as a mate in time gives 0.
    uint16_t result = n ? 1 : 0;
    bool noReply = true;
    for (int i = 0; i < n && result; ++i) {
        TChessboard local;
        TChessboard* copy = MakeChildCopy(local);
        TMove reply = replies[i];
        const signed char made = copy->MakeBlackMove<0, false, false>(reply, false);
        if (made == 0) continue;
        noReply = false;
        if (made < 0) {
            result = 0;
            break;
        }
        {
            const TGlobalRegisterPtr<true, true, true> handle = copy->ShouldUseGlobalRegister<1, true>();
            if (!handle) {
                result = 0;
                break;
            }
        }
        if (!(copy->m_wState & GLOBAL_REGISTER_FLAG) || !copy->CanUseGlobalRegister()) continue;
        TGlobalRegister* reg = ReductionRegister(*copy);
        const short m = reg ? reg->IsMate(*copy) : 0;
        if (m <= 0 || m > m_nPliesLeft + 2) {
            result = 0;
            break;
        }
        result = std::max<uint16_t>(result, (uint16_t)m);
    }
    // Without any reply Black is stalemated: 1.
    if (noReply) result = 1;
    *this = saved;
    return result;
}
