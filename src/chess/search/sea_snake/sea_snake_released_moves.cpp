// The sea-snake generators of particular phases and their probes: the moves of the white
// pieces a capture released, the forcing moves of one piece, the king's moves filtered by its
// record, the quick mate after a promotion beside a black bishop, and the one black figure
// that broke loose since an earlier node of the line.

#include <vector>

#include "chess/board/core/heuristics_word_scope.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/sea_snake/sea_snake_cache.h"
#include "chess/search/sea_snake/sea_snake_moves_impl.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/threads/thread_info.h"

using namespace sea_snake;
using mate_search::GenerateBlackMoves;
using mate_search::WhiteMoveOnCopy;

namespace {

// Black's legal moves on a node with Black to move, those of the doomed figures left out.
int CountBlackMoves(const TChessboard& node, const TCustomSetOfSquares<64>& doomed)
{
    TMove moves[kSideMoves];
    unsigned char n = GenerateBlackMoves(node, moves);
    n = node.FilterOutIllegalBlackMoves<false>(moves, n);
    int count = 0;
    for (unsigned char i = 0; i < n; ++i) count += doomed.Contains(moves[i].from) ? 0 : 1;
    return count;
}

// The square a released white piece stands on now: found by going up the line while the
// release lasts to the White move that took it from `square`, then followed forward; -1 when
// it cannot be traced or is gone.
int CurrentSquareOfReleased(const TChessboard& node, int square)
{
    if (node.m_arBoard[square] & WHITE) return square;
    std::vector<TMove> line;  // newest first
    const TChessboard* at = node.m_pParent ? &node : nullptr;
    if (at) line.push_back(at->m_lastMove);
    bool found = false;
    while (at && !found) {
        const TChessboard* p1 = at->m_pParent;
        if (!p1 || !p1->m_pParent || !(p1->m_wState & TChessboard::SEASNAKE_STATE_RELEASED)) return -1;
        line.push_back(p1->m_lastMove);
        if (p1->m_lastMove.from == square) {
            found = true;
            break;
        }
        const TChessboard* p0 = p1->m_pParent;
        if (!p0->m_pParent || (!p0->m_lastMove.IsNull() && p0->m_lastMove.to == square)) return -1;
        line.push_back(p0->m_lastMove);
        at = p0;
    }
    if (!found) return -1;
    int followed = square;
    for (auto it = line.rbegin(); it != line.rend(); ++it) {
        if (it->IsNull()) continue;
        if (it->from == followed) followed = it->to;
        else if (it->to == followed) return -1;
    }
    return (node.m_arBoard[followed] & WHITE) ? followed : -1;
}

}  // namespace

unsigned char TChessboard::FindReleasedSeaSnakeMoves(TMove* out, bool /*Reserved*/) const
{
    const TThreadInfo& thread = GetThreadInfo();
    const TCustomSetOfSquares<64>& doomed = thread.m_seaSnakeDoomedFigures;
    const TCustomSetOfSquares<23>& free = thread.m_seaSnakeFreeBlackPieces;
    unsigned char n = 0;
    // The released pieces.
    const TCustomSetOfSquares<23>& released = thread.m_seaSnakeReleasedPawns;
    for (int i = 0; i < released.m_nCount; ++i) {
        const int now = CurrentSquareOfReleased(*this, released[i]);
        if (now < 0 || m_nPliesLeft < 2) continue;
        // Black's mobility if White passed.
        TChessboard passLocal;
        TChessboard* pass = MakeChildCopy(passLocal);
        PassTurn(*pass);
        pass->m_chWhiteKingChecker = NO_SQUARE;
        const int m = CountBlackMoves(*pass, doomed);
        TMove moves[kSideMoves];
        const unsigned char c = FindMoves4WhiteByIndex<false, false>(static_cast<unsigned char>(now), moves);
        for (unsigned char j = 0; j < c; ++j) {
            if ((m_arBoard[moves[j].to] & BLACK) && free.Contains(moves[j].to)) {
                out[n++] = moves[j];
                continue;
            }
            TChessboard local;
            const TChessboard* child = WhiteMoveOnCopy(*this, moves[j], local);
            if (child && CountBlackMoves(*child, doomed) <= m) out[n++] = moves[j];
        }
    }
    // The recorded pawns still on the board.
    const unsigned char recordedFrom = n;
    const TCustomSetOfSquares<23>& recorded = thread.m_seaSnakeRecordedWhitePawns;
    for (int i = 0; i < recorded.m_nCount; ++i) {
        const signed char now = FollowSquareThroughLine(static_cast<signed char>(recorded[i]), false);
        if (IsSquare(now) && m_arBoard[static_cast<unsigned char>(now)] == WP)
            n = static_cast<unsigned char>(n + FindMoves4WhiteByIndex<false, false>(static_cast<unsigned char>(now), out + n));
    }
    // No recorded pawn's move may give the boxed-in black king a flight square.
    if (GetFreeAroundBlackKing(nullptr) != 0) return n;
    unsigned char kept = recordedFrom;
    for (unsigned char i = recordedFrom; i < n; ++i) {
        const int from = out[i].from;
        bool drop = false;
        if (WhiteFigureAttacksBlackKingsNeighborhood<true, false, false, false, false>(static_cast<char>(from & 7),
                                                                                        static_cast<char>(from >> 3))) {
            TChessboard local;
            const TChessboard* child = WhiteMoveOnCopy(*this, out[i], local);
            drop = child && child->GetFreeAroundBlackKing(nullptr) != 0;
        }
        if (!drop) out[kept++] = out[i];
    }
    return kept;
}

template <int Reserved1, bool Reserved2>
unsigned char TChessboard::AddForcingMovesBy(signed char square, unsigned char count, TMove* out) const
{
    if (!IsSquare(square) || !(m_arBoard[square] & WHITE) || m_nPliesLeft < 3) return count;
    TMove moves[kSideMoves];
    const unsigned char c = FindMoves4WhiteByIndex<false, false>(static_cast<unsigned char>(square), moves);
    for (unsigned char i = 0; i < c; ++i) {
        // A quiet move Black cannot answer by taking the piece.
        TChessboard local;
        const TChessboard* child = WhiteMoveOnCopy(*this, moves[i], local);
        if (!child || child->m_chBlackKingChecker != NO_SQUARE) continue;
        const int to = moves[i].to;
        if (child->CouldBlackCapture<false, 0, false>(static_cast<char>(to & 7), static_cast<char>(to >> 3))) continue;
        // Black passes.
        TChessboard passLocal;
        const TChessboard* pass = mate_search::BlackPassOn(*child, passLocal);
        // White then mates in one or two.
        bool mates = pass->FindMoveThatMates<0, 0, true>() != 0;
        if (!mates && pass->m_nPliesLeft > 1) {
            TChessboard cutLocal;
            TChessboard* cut = pass->MakeChildCopy(cutLocal);
            *cut = *pass;
            if (cut->m_nPliesLeft > 3) cut->m_nPliesLeft = 3;
            mates = cut->__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0;
        }
        if (!mates) continue;
        bool listed = false;
        for (unsigned char j = 0; j < count && !listed; ++j) listed = out[j] == moves[i];
        if (!listed) out[count++] = TMove{moves[i].from, moves[i].to, moves[i].promotion, 0};
    }
    return count;
}
template unsigned char TChessboard::AddForcingMovesBy<2, true>(signed char, unsigned char, TMove*) const;

unsigned char TChessboard::FilterOutMovesToUnavailableSquaresInSeaSnake(unsigned char count, TMove* list) const
{
    if (!m_pProblem) return count;
    const TSeaSnakeInfo& info = GetThreadInfo().m_seaSnakeInfo;
    TMapOfSeaSnakeAvailableSquares& cache = m_pProblem->m_seaSnakeAvailableSquares;
    const bool tookFigure = m_pParent && WasCapture(m_pParent, m_lastMove) && IsWhiteFigure(m_pParent->m_arBoard[m_lastMove.to]);
    const TSeaSnakeAvailableSquares* table = tookFigure
                                                 ? cache.FindOrRetrieve(this, info.m_cPendulumSquare2, info.m_cPendulumSquare1)
                                                 : cache.Find(this, info.m_cPendulumSquare2, info.m_cPendulumSquare1);
    if (!table) return count;
    const int king = WhiteKingSquare();
    unsigned char kept = 0;
    for (unsigned char i = 0; i < count; ++i)
        if (list[i].from != king || table->m_arAvailable[list[i].to] != 0) list[kept++] = list[i];
    return kept;
}

bool TChessboard::IsQuickMateAfterPromoInSeaSnakeWithSweepingRook(signed char pendulum)
{
    const int king = WhiteKingSquare();
    if (!IsSquare(pendulum) || (king >> 3) != 4 || m_arBoard[pendulum] != BB || (pendulum >> 3) != 6 ||
        KingDistance(king, pendulum) != 2)
        return false;
    // The pawn beside the bishop with its promotion square free; the higher file wins.
    int pawn = -1;
    for (int df : {-1, 1}) {
        const int f = (pendulum & 7) + df;
        if (f >= 0 && f <= 7 && m_arBoard[6 * 8 + f] == WP && m_arBoard[7 * 8 + f] == 0) pawn = 6 * 8 + f;
    }
    if (pawn < 0 || IsWhitePinnedForMove(*this, pawn, pawn + 8)) return false;
    THeuristicsWordScope suspend(*this);
    suspend.Set(m_nSpecialHeuristics & ~static_cast<uint32_t>(SH_SEASNAKE));
    TMove promotion{static_cast<unsigned char>(pawn), static_cast<unsigned char>(pawn + 8), PT_QUEEN, 0};
    return LookForQuickerMateAfter<0, 13, true, 1>(promotion);
}

uint16_t TChessboard::AnyBlackFigureLetLooseInSeaSnakeSince(const TChessboard* since) const
{
    if (!since || since == this) return 0xFFFF;
    // The line's nodes after `since`, oldest first.
    std::vector<const TChessboard*> nodes;
    for (const TChessboard* at = this; at && at != since && at->m_pParent; at = at->m_pParent) nodes.push_back(at);
    signed char from[64];
    std::fill(std::begin(from), std::end(from), static_cast<signed char>(-1));
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        const TChessboard* node = *it;
        const TMove move = node->m_lastMove;
        if (move.IsNull()) continue;
        if (node->IsWhiteToMove()) {
            if (!IsBlackFigure(node->m_pParent->m_arBoard[move.from])) continue;
            from[move.to] = from[move.from] != -1 ? from[move.from] : static_cast<signed char>(move.from);
            from[move.from] = -1;
        } else {
            from[move.to] = -1;
        }
    }
    int found = -1;
    for (int s = 0; s < 64; ++s) {
        if (from[s] == -1 || from[s] == s) continue;
        if (found >= 0) return 0xFFFF;
        found = s;
    }
    return found < 0 ? 0xFFFF : static_cast<uint16_t>(static_cast<unsigned char>(from[found]) | (found << 8));
}
