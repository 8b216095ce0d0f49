// How search nodes store and look up proven results in their problem's temporary register.

#include <algorithm>
#include <cstring>

#include "chess/board/core/chessboard.h"
#include "chess/problems/problem.h"
#include "chess/registers/temporary/aggregated_register.h"
#include "chess/search/threads/thread_info.h"

namespace {

constexpr unsigned char SQ_A1 = 0, SQ_E1 = 4, SQ_H1 = 7, SQ_A8 = 56, SQ_E8 = 60, SQ_H8 = 63;
constexpr unsigned char BLACK_BISHOP = 0x84;
constexpr uint16_t MIN_TASK_PLIES_TO_STORE = 7;    // mate in four moves
constexpr uint16_t MIN_TASK_PLIES_TO_LOOK_UP = 10; // mate in six moves

// Whether a move of the line, from this node up to the topmost node with a parent, ended on
// the square.
bool LineMovedOnto(const TChessboard& node, unsigned char square)
{
    for (const TChessboard* n = &node; n && n->m_pParent; n = n->m_pParent)
        if (n->m_lastMove.to == square) return true;
    return false;
}

// The castling rights of one side as its placement suggests them (2 * queen side + king side)
// against the rights its history allows.
bool CastlingSideComparable(const TChessboard& node, const TChessboard* root, unsigned char king,
                            unsigned char kingSquare, unsigned char rook, unsigned char rookA,
                            unsigned char rookH)
{
    const unsigned char* b = node.m_arBoard;
    if (b[kingSquare] != king || (b[rookA] != rook && b[rookH] != rook)) return true;
    const int placement = 2 * (b[rookA] == rook) + (b[rookH] == rook);
    int history = 0;
    const TProblem* problem = node.m_pProblem;
    auto moved = [&](unsigned char square) {
        return (problem && problem->IsMovedPiece(square)) || LineMovedOnto(node, square);
    };
    if (root && root->m_arBoard[kingSquare] == king && !moved(kingSquare)) {
        auto right = [&](unsigned char square) {
            return b[square] == rook && root->m_arBoard[square] == rook && !moved(square);
        };
        history = 2 * right(rookA) + right(rookH);
    }
    return placement == history;
}

// The refusals shared by both inserts: short tasks and shallow nodes, a stop or next-move
// request for this thread, a subtree being abandoned (the thread's scheduler cut it, the
// thread stopped itself, or it left a subtree for a next-move request, which holds even once
// the request is gone), a position the key cannot tell.
bool MayStore(const TChessboard& node)
{
    if (node.m_nTaskPlies < MIN_TASK_PLIES_TO_STORE || node.m_nPliesLeft < 3) return false;
    const TProblem& problem = *node.m_pProblem;
    const int16_t self = node.GetThreadInfo().m_shThreadId;
    if (problem.m_nStopLevel.load(std::memory_order_relaxed) > 1) {
        const int16_t target = problem.m_shStopThread.load(std::memory_order_relaxed);
        if (target == TProblem::ALL_THREADS || target == self) return false;
    }
    const TThreadInfo& info = node.GetThreadInfo();
    const uint8_t schedulerState =
        std::atomic_ref<uint8_t>(const_cast<uint8_t&>(info.m_nSchedulerState)).load(std::memory_order_relaxed);
    const uint8_t schedulerCuts =
        std::atomic_ref<uint8_t>(const_cast<uint8_t&>(info.m_nSchedulerCuts)).load(std::memory_order_relaxed);
    if (schedulerState > 1 || schedulerCuts != 0 || info.m_nStopReason != 0 ||
        info.m_nLeftForNextMoveDepth != 0)
        return false;
    return node.IsComparable();
}

bool Store(const TChessboard& node, uint16_t d, bool bMate)
{
    if (!MayStore(node)) return false;
    TAggregatedTemporaryChessboardRegister& reg = node.m_pProblem->m_tempRegister;
    // No room for the one-colour marker: the key could not tell the position apart.
    const int marker = TChessboard::OneColourMarkerSquare(node.m_arBoard, node.m_byFlags);
    if (marker >= 64) return false;

    // A full register frees room first; when someone else is emptying it, store anyway.
    const uint32_t limit = reg.m_nMaxElements;
    if (reg.GetElementsCount() > limit - 1u) {
        if (reg.EmptySomeDataWhenRegisterFull(false) && reg.GetElementsCount() >= limit) return true;
    }
    // The table takes the node itself, whose heuristics it reads. The key carries the marker
    // on a copy of the node, made only in one-colour play: this is the search's hottest path,
    // and the caller's node is not written.
    if (marker < 0) {
        reg.Insert<false>(d, &node, bMate);
    } else {
        TChessboard marked = node;
        marked.m_arBoard[marker] = BLACK_BISHOP;
        reg.Insert<false>(d, &marked, bMate);
    }
    return true;
}

}  // namespace

template <unsigned long tag>
bool TChessboard::InsertMateDoubtful(uint16_t d, bool doubtful) const
{
    // The position classification's trial searches store no doubtful verdicts: they run under
    // settings the choice of the heuristics is still changing (a trial on a register of its own,
    // which the solve never reads, lifts the mark for its span). The verdicts of the doubtful
    // search take the same gate as the search's own: a subtree cut by the thread's scheduler
    // or left for a next-move request, or a self stop on the way, leaves answers that are no
    // verdicts, under any key.
    if (!MayStore(*this) || GetThreadInfo().m_bClassifyingPosition) return false;
    // The sub-register keys the position with the one-colour marker as the look-ups do.
    unsigned char board[64];
    std::memcpy(board, m_arBoard, 64);
    bool placed = false;
    if (!PlaceOneColourMarker(board, m_byFlags, placed)) return false;
    m_pProblem->m_tempRegister.InsertDoubtful<false, tag>(d, board, m_nSpecialHeuristics,
                                                          m_nHeuristicsParams, doubtful);
    return true;
}

int TChessboard::OneColourMarkerSquare(const unsigned char* board, unsigned char flags)
{
    const unsigned char bits = flags & 3;
    if (bits != 1 && bits != 2) return -1;
    int square = flags & 1;
    while (square < 64 && board[square] != 0) square += 2;
    return std::min(square, 64);
}

bool TChessboard::PlaceOneColourMarker(unsigned char* board, unsigned char flags, bool& placed)
{
    const int square = OneColourMarkerSquare(board, flags);
    placed = square >= 0 && square < 64;
    if (placed) board[square] = BLACK_BISHOP;
    return square < 64;
}

bool TChessboard::IsComparable() const
{
    if (!m_pParent) return true;
    if (IsEnPassantPossible()) return false;
    const TChessboard* root = m_pStack ? GetThreadInfo().m_pSearchRootBoard : nullptr;
    return CastlingSideComparable(*this, root, WK, SQ_E1, WR, SQ_A1, SQ_H1) &&
           CastlingSideComparable(*this, root, BK, SQ_E8, BR, SQ_A8, SQ_H8);
}

template <unsigned long tag, bool bReserved2>
bool TChessboard::InsertMate(uint16_t d) const
{
    return Store(*this, d, true);
}

template <unsigned long tag>
bool TChessboard::InsertNoMate(uint16_t d) const
{
    return Store(*this, d, false);
}

template <bool bAggregate, char cReserved, bool bMainOnly, bool bShort>
std::conditional_t<bShort, short, char> TChessboard::IsMateByTempReg(uint16_t d) const
{
    using TResult = std::conditional_t<bShort, short, char>;
    const TResult notFound = bShort ? (TResult)-2 : (TResult)TR_NOT_FOUND;
    // Only problems of mate in six or longer; near the leaves only inside a quicker-mate
    // search with an extension; only positions the key tells apart.
    if (m_nTaskPlies < MIN_TASK_PLIES_TO_LOOK_UP) return notFound;
    const TThreadInfo& info = GetThreadInfo();
    const bool extended = info.m_nQuickerMateNesting != 0 && info.m_shQuickerMateFound != 0;
    if (m_nPliesLeft <= 2 && !extended) return notFound;
    if (!IsComparable()) return notFound;
    if (d == 0xFFFF) d = m_nPliesLeft;
    unsigned char board[64];
    std::memcpy(board, m_arBoard, 64);
    bool placed = false;
    if (!PlaceOneColourMarker(board, m_byFlags, placed)) return notFound;
    // The look-up.
    TAggregatedTemporaryChessboardRegister& reg = m_pProblem->m_tempRegister;
    TResult answer;
    if constexpr (bAggregate) {
        answer = extended ? reg.IsMate(d, (uint16_t)(d + 2 * info.m_shQuickerMateFound), board,
                                       m_nSpecialHeuristics, m_nHeuristicsParams)
                          : reg.IsMate(d, board, m_nSpecialHeuristics, m_nHeuristicsParams);
    } else {
        static_assert(bMainOnly, "a look-up asks the aggregate or the main table");
        const auto* key = reinterpret_cast<const TChessboardRegisterItem__<false>*>(board);
        answer = reg.TTemporaryChessboardRegister<false>::IsMate<bShort>(
            d, key, TRegisterCombinedMap::GetHash(board));
    }
    // In a pass without heuristics a result recorded as doubtful under heuristics does not
    // count.
    if (m_byMode == 2 && answer == (bShort ? (TResult)-1 : (TResult)TR_DOUBTFUL)) return notFound;
    return answer;
}

template <char cReserved>
short TChessboard::GetMateMovesByTempReg() const
{
    return IsMateByTempReg<false, cReserved, true, true>(0xFFFF);
}

std::string TChessboard::FormatTempRegElemsCount() const
{
    const TAggregatedTemporaryChessboardRegister& reg = m_pProblem->m_tempRegister;
    const uint32_t n = reg.m_nSubproblemElements.load() + reg.m_nElementsCount.load() +
                       reg.m_nDoubtfulCount.load();
    return FormatElementsCount(n);
}

// The instances the search uses; the tag only tells call sites apart.
template bool TChessboard::InsertMate<0, false>(uint16_t) const;
template bool TChessboard::InsertMate<2, false>(uint16_t) const;
template bool TChessboard::InsertMate<3, false>(uint16_t) const;
template bool TChessboard::InsertMate<4, false>(uint16_t) const;
template bool TChessboard::InsertMate<5, false>(uint16_t) const;
template bool TChessboard::InsertMate<6, false>(uint16_t) const;
template bool TChessboard::InsertMate<9, false>(uint16_t) const;
template bool TChessboard::InsertMate<11, false>(uint16_t) const;
template bool TChessboard::InsertMate<14, false>(uint16_t) const;
template bool TChessboard::InsertMate<15, false>(uint16_t) const;
template bool TChessboard::InsertMate<16, false>(uint16_t) const;
template bool TChessboard::InsertNoMate<0>(uint16_t) const;
template bool TChessboard::InsertMateDoubtful<0>(uint16_t, bool) const;
template bool TChessboard::InsertMateDoubtful<2>(uint16_t, bool) const;
template bool TChessboard::InsertMateDoubtful<3>(uint16_t, bool) const;
template bool TChessboard::InsertMateDoubtful<7>(uint16_t, bool) const;
template bool TChessboard::InsertMateDoubtful<8>(uint16_t, bool) const;
template bool TChessboard::InsertMateDoubtful<9>(uint16_t, bool) const;
template bool TChessboard::InsertMateDoubtful<11>(uint16_t, bool) const;
// Nothing calls this one: the single-queen search tries only the queen's moves below its
// root, so its failure proves no absence of mate, and it stores the position as doubtful under
// its own heuristics instead. The instance is kept for that search's tag, for a store of a
// failure it would prove by trying every move.
template bool TChessboard::InsertNoMate<3>(uint16_t) const;
template bool TChessboard::InsertNoMate<4>(uint16_t) const;
template bool TChessboard::InsertNoMate<5>(uint16_t) const;
template bool TChessboard::InsertNoMate<6>(uint16_t) const;
template char TChessboard::IsMateByTempReg<true, 0, false, false>(uint16_t) const;
template char TChessboard::IsMateByTempReg<false, 0, true, false>(uint16_t) const;
template short TChessboard::IsMateByTempReg<false, 0, true, true>(uint16_t) const;
template short TChessboard::GetMateMovesByTempReg<0>() const;
