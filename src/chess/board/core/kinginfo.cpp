// Rebuilding a node's derived fields from its squares, and validating the position.
#include "chess/board/core/chessboard.h"

#include <string>
#include <type_traits>

#include "chess/search/threads/thread_info.h"

static_assert(TChessboard::MAX_TASK_PLIES < TChessboard::TChessboardStack::SLOTS,
              "a node's child must have a slot in the node stack");

namespace {

constexpr const char* MSG_PAWNS_ON_EDGE_RANK =
    "Pawns cannot occupy 1st nor 8th line of the chessboard.";
constexpr const char* MSG_KINGS = "Illegal number of kings.";
constexpr const char* MSG_BOTH_IN_CHECK = "Both kings attacked.";
// The limits below keep every move list within its 250 entries and every count within a byte.
constexpr const char* MSG_TOO_MANY_MEN = "Too many pieces of one colour (at most 16 are allowed).";
constexpr const char* MSG_TOO_MANY_PAWNS = "Too many pawns of one colour (at most 8 are allowed).";
constexpr const char* MSG_TOO_MANY_PROMOTED =
    "More promoted pieces of one colour than pawns missing.";
constexpr const char* MSG_STIPULATION = "The stipulation must be a mate in 1 to 300 moves.";

// Reports a failure: throws with bThrow, otherwise makes the caller return false.
template <bool bThrow>
bool Fail(const char* message)
{
    if constexpr (bThrow) throw ChessException(message);
    return false;
}

// Men beyond the pawns' reach: promoted pieces a side must have at least.
int PromotedAtLeast(const unsigned char* counts, int colour)
{
    auto over = [&](int idx, int base) {
        return counts[idx + colour] > base ? counts[idx + colour] - base : 0;
    };
    return over(TChessboard::PC_WQ, 1) + over(TChessboard::PC_WR, 2) + over(TChessboard::PC_WB, 2) +
           over(TChessboard::PC_WN, 2);
}

}  // namespace

void TChessboard::CheckStipulationMoves(int moves)
{
    if (moves < 1 || moves > MAX_STIPULATION_MOVES) throw ChessException(MSG_STIPULATION);
}

template <bool bThrow, bool bAlwaysClearFlags>
bool TChessboard::FillKingInfo(bool bClearHeuristics)
{
    // Reset the counts and the figure list.
    for (unsigned char& c : m_arPieceCount) c = 0;
    for (unsigned char& s : m_arWhiteFigureSquares) s = NO_SQUARE;
    m_bWhiteFigureSquaresValid = 1;

    // One walk over the squares: kings, counts and the white figure list.
    int whiteKings = 0, blackKings = 0;
    int men[2] = {0, 0};  // every man of a colour, kings and uncounted pawns included
    int pawns[2] = {0, 0};
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned char code = m_arBoard[sq];
        if (!code) continue;
        const int colour = (code & WHITE) ? 0 : 1;
        ++men[colour];
        switch (code) {
            case BK:
                m_posBlackKing = TPos::FromSquare((unsigned char)sq);
                ++blackKings;
                break;
            case WK:
                m_posWhiteKing = TPos::FromSquare((unsigned char)sq);
                ++whiteKings;
                break;
            case BP:
            case WP:
                if (RankOf(sq) == 0 || RankOf(sq) == 7) return Fail<bThrow>(MSG_PAWNS_ON_EDGE_RANK);
                ++m_arPieceCount[code == WP ? PC_WP : PC_BP];
                ++pawns[colour];
                break;
            case BQ:
                ++m_arPieceCount[PC_BQ];
                break;
            case BR:
                ++m_arPieceCount[PC_BR];
                break;
            case BB:
                ++m_arPieceCount[PC_BB];
                break;
            case BN:
                ++m_arPieceCount[PC_BN];
                break;
            case WB: {
                // A second bishop on a square of the first one's colour leaves the list
                // incomplete, as the move maker and the promotion bookkeeping do: a complete
                // list then always holds at most one bishop of each square colour.
                const int listed = m_arPieceCount[PC_WB];
                if (m_bWhiteFigureSquaresValid) {
                    if (listed >= 2 ||
                        (listed == 1 &&
                         SquareColor(m_arWhiteFigureSquares[WFS_BISHOP]) == SquareColor(sq)))
                        m_bWhiteFigureSquaresValid = 0;
                    else
                        m_arWhiteFigureSquares[WFS_BISHOP + listed] = (unsigned char)sq;
                }
                ++m_arPieceCount[PC_WB];
                break;
            }
            case WR:
            case WN: {
                const int idx = code == WR ? PC_WR : PC_WN;
                const int slot = code == WR ? WFS_ROOK : WFS_KNIGHT;
                if (m_bWhiteFigureSquaresValid) {
                    if (m_arPieceCount[idx] >= 2)
                        m_bWhiteFigureSquaresValid = 0;
                    else
                        m_arWhiteFigureSquares[slot + m_arPieceCount[idx]] = (unsigned char)sq;
                }
                ++m_arPieceCount[idx];
                break;
            }
            case WQ:
                if (m_bWhiteFigureSquaresValid) {
                    if (m_arPieceCount[PC_WQ] >= 1)
                        m_bWhiteFigureSquaresValid = 0;
                    else
                        m_arWhiteFigureSquares[WFS_QUEEN] = (unsigned char)sq;
                }
                ++m_arPieceCount[PC_WQ];
                break;
            default:
                // A pawn held by the no-advance mark is a black pawn on the board and refused on
                // the first and last ranks as any pawn: a held pawn on the first rank would send
                // Black's pawn moves below the board. The piece counts leave it out, as the move
                // maker's bookkeeping does, so it is counted only against the limit of pawns.
                if (IsBlackPawnCode(code)) {
                    if (RankOf(sq) == 0 || RankOf(sq) == 7) return Fail<bThrow>(MSG_PAWNS_ON_EDGE_RANK);
                    ++pawns[1];
                }
                break;
        }
    }

    // Exactly one king of each colour.
    if (whiteKings != 1 || blackKings != 1) return Fail<bThrow>(MSG_KINGS);

    // Material that no game can reach would overflow the fixed move lists and counts.
    for (int colour = 0; colour < 2; ++colour) {
        if (men[colour] > 16) return Fail<bThrow>(MSG_TOO_MANY_MEN);
        if (pawns[colour] > 8) return Fail<bThrow>(MSG_TOO_MANY_PAWNS);
        if (PromotedAtLeast(m_arPieceCount, colour) > 8 - pawns[colour])
            return Fail<bThrow>(MSG_TOO_MANY_PROMOTED);
    }
    // A stipulation beyond the node stack would write past its last slot.
    if (m_nTaskPlies > MAX_TASK_PLIES || m_nPliesLeft > MAX_TASK_PLIES)
        return Fail<bThrow>(MSG_STIPULATION);

    // Check states.
    m_chWhiteKingChecker =
        IsSquareAttackedByBlack2(m_posWhiteKing.x, m_posWhiteKing.y, nullptr, nullptr);
    m_chBlackKingChecker =
        IsSquareAttackedByWhite2(m_posBlackKing.x, m_posBlackKing.y, nullptr, nullptr);

    // The capture counters start again at the root of a search.
    if (bAlwaysClearFlags || m_pParent == nullptr) m_byFlags &= (unsigned char)~0x3C;

    // Both kings in check (adjacent kings included).
    if (m_chWhiteKingChecker < 128 && m_chBlackKingChecker < 128)
        return Fail<bThrow>(MSG_BOTH_IN_CHECK);

    // A newly validated position starts without heuristics.
    if (bClearHeuristics) {
        m_nSpecialHeuristics = 0;
        m_wState = 0;
    }
    return true;
}

void TChessboard::TakeChangedBytes(const TChessboard& from)
{
    static_assert(std::is_trivially_copyable_v<TChessboard>);
    auto* to = reinterpret_cast<unsigned char*>(this);
    const auto* source = reinterpret_cast<const unsigned char*>(&from);
    for (std::size_t i = 0; i < sizeof(TChessboard); ++i)
        if (to[i] != source[i]) to[i] = source[i];
}

template bool TChessboard::FillKingInfo<false, false>(bool);
template bool TChessboard::FillKingInfo<false, true>(bool);
template bool TChessboard::FillKingInfo<true, false>(bool);
template bool TChessboard::FillKingInfo<true, true>(bool);
