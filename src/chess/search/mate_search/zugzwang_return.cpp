// The way back to a zugzwang position the problem registered (the position after a white move
// in which Black is in zugzwang, with the squares where pawn differences are tolerated): how the
// node differs from it, whether it counts as it, and a short forcing search for White's moves
// that bring it back.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"

using namespace mate_search;

namespace {

bool IsPawn(unsigned char piece) { return (piece & PT_MASK) == PT_PAWN; }

// The figures (queens, rooks, bishops, knights) of one colour (0 White, 1 Black) the node has
// fewer of than the registered position.
unsigned char MissingFigures(const TChessboard& node, const TChessboard& registered, int colour)
{
    unsigned missing = 0;
    for (int kind = TChessboard::PC_WQ; kind <= TChessboard::PC_WN; kind += 2) {
        const int idx = kind + colour;
        if (registered.m_arPieceCount[idx] > node.m_arPieceCount[idx])
            missing += registered.m_arPieceCount[idx] - node.m_arPieceCount[idx];
    }
    return (unsigned char)missing;
}

// Whether the stop block asks this thread (or all) to stop.
bool FullStop(const TChessboard& node)
{
    return node.m_pProblem && node.m_pProblem->m_nStopLevel.load(std::memory_order_relaxed) == 3 &&
           node.IsStopThread();
}

}  // namespace

unsigned char TChessboard::GetWhiteFiguresDiff(const TChessboard& registered, const TCustomSetOfSquares<23>& squares,
                                               TCustomSetOfSquares<23>& out) const
{
    if (const unsigned char missing = MissingFigures(*this, registered, 0)) return missing;
    for (int file = 0; file < 8; ++file)
        for (int rank = 0; rank < 8; ++rank) {
            const int sq = rank * 8 + file;
            const unsigned char piece = m_arBoard[sq];
            if (!(piece & WHITE) || piece == registered.m_arBoard[sq]) continue;
            bool explained = false;
            if (piece == WP) {
                if (squares.Size()) {
                    for (int i = 0; i < squares.Size() && !explained; ++i)
                        explained = registered.IsOnBlackPawnPath((signed char)file, (signed char)rank,
                                                                 (signed char)squares[i]);
                } else {
                    for (int p = 0; p < 64 && !explained; ++p)
                        explained = IsBlackPawnCode(m_arBoard[p]) &&
                                    registered.IsOnBlackPawnPath((signed char)file, (signed char)rank, (signed char)p);
                }
            }
            if (!explained) out.Insert((unsigned char)sq);
        }
    return 0;
}

unsigned char TChessboard::GetBlackFiguresDiff(const TChessboard& registered, const TCustomSetOfSquares<23>& squares,
                                               TCustomSetOfSquares<23>& out) const
{
    if (const unsigned char missing = MissingFigures(*this, registered, 1)) return missing;
    // The squares whose black pawn may have walked away; each explains one pawn only.
    bool used[23] = {};
    for (int file = 0; file < 8; ++file)
        for (int rank = 0; rank < 8; ++rank) {
            const int sq = rank * 8 + file;
            const unsigned char piece = m_arBoard[sq];
            if (!(piece & BLACK) || piece == registered.m_arBoard[sq]) continue;
            bool explained = false;
            if (IsBlackPawnCode(piece)) {
                if (squares.Size()) {
                    for (int i = 0; i < squares.Size() && !explained; ++i) {
                        if (used[i] || IsBlackPawnCode(m_arBoard[squares[i]])) continue;
                        if (registered.IsOnBlackPawnPath((signed char)file, (signed char)rank, (signed char)squares[i])) {
                            used[i] = true;
                            explained = true;
                        }
                    }
                } else {
                    for (int p = 0; p < 64 && !explained; ++p)
                        explained = IsBlackPawnCode(registered.m_arBoard[p]) && !IsBlackPawnCode(m_arBoard[p]) &&
                                    registered.IsOnBlackPawnPath((signed char)file, (signed char)rank, (signed char)p);
                }
            }
            if (!explained) out.Insert((unsigned char)sq);
        }
    return 0;
}

namespace {

// The path of IsOnBlackPawnPath from a square the pawn stands on or reaches. A pawn held by the
// no-advance mark stays held after its captures and never steps forward: its path is made of
// captures alone.
bool OnBlackPawnPath(const TChessboard& b, int file, int rank, int p, bool held)
{
    const int pf = p & 7, pr = p >> 3;
    if (p < 0 || p >= 64 || rank >= pr) return false;
    // A capture square right in front.
    if (rank == pr - 1 && std::abs(file - pf) == 1) return true;
    if (pr == 0) return false;
    const int target = rank * 8 + file;
    // A step forward over an empty square (or one a black pawn holds).
    const int front = p - 8;
    if (!held && (!b.m_arBoard[front] || IsBlackPawnCode(b.m_arBoard[front])) &&
        (front == target || OnBlackPawnPath(b, file, rank, front, false)))
        return true;
    // A capture of a white piece, towards the a-file first.
    for (const int df : {-1, 1}) {
        if (pf + df < 0 || pf + df > 7) continue;
        const int diag = front + df;
        if ((b.m_arBoard[diag] & WHITE) && (diag == target || OnBlackPawnPath(b, file, rank, diag, held)))
            return true;
    }
    return false;
}

}  // namespace

bool TChessboard::IsOnBlackPawnPath(signed char file, signed char rank, signed char pawnSquare) const
{
    const int p = pawnSquare;
    if (p < 0 || p >= 64) return false;
    return OnBlackPawnPath(*this, file, rank, p, IsHeldBlackPawnCode(m_arBoard[p]));
}

bool TChessboard::IsPositionZugzwangCompliant(const TChessboard& registered,
                                              const TCustomSetOfSquares<23>& squares) const
{
    const bool withSet = squares.Size() != 0;
    const int king = BlackKingSquare();
    for (int sq = 0; sq < 64; ++sq) {
        const unsigned char mine = m_arBoard[sq], theirs = registered.m_arBoard[sq];
        if (mine == theirs) continue;
        // Only pawns may differ.
        if ((mine && !IsPawn(mine)) || (theirs && !IsPawn(theirs))) return false;
        if (!withSet && KingDistance(sq, king) < 3) return false;
        if (!mine) {
            if (IsBlackPawnCode(theirs)) {
                if (withSet && !squares.Contains((unsigned char)sq)) return false;
            } else if (sq == m_lastMove.from) {
                return false;  // the white pawn has just left its square
            }
        } else if (IsBlackPawnCode(theirs) && withSet && !squares.Contains((unsigned char)sq)) {
            return false;
        }
    }
    return true;
}

void TChessboard::SortWhiteMoves_ForceBackToZugzwangPos(TMove* moves, unsigned char count,
                                                        const TChessboard& registered,
                                                        const TCustomSetOfSquares<23>& squares) const
{
    for (unsigned char i = 0; i < count; ++i) {
        TChessboard local;
        TChessboard* next = MakeChildCopy(local);
        TMove move = moves[i];
        if (!next->MakeWhiteMove<0, false, false>(move)) {
            moves[i].ranking = 127;
            continue;
        }
        const char f = (char)(moves[i].to & 7), r = (char)(moves[i].to >> 3);
        const bool safe = !next->IsSquareAttackedByBlack<true>(f, r) || next->IsSquareAttackedByWhite<true>(f, r);
        const signed char c = safe ? -5 : 5;
        signed char ranking = next->m_chBlackKingChecker != NO_SQUARE ? c : (signed char)(c + 5);
        if (next->IsPositionZugzwangCompliant(registered, squares)) ranking = -128;
        moves[i].ranking = ranking;
    }
    std::stable_sort(moves, moves + count, TMove::rankingComparerNew);
}

bool TChessboard::ForceBackToZugzwangPos(uint16_t plies, const TChessboard& registered,
                                         const TCustomSetOfSquares<23>& squares, bool checksOnly,
                                         bool quickerMateOnCaptures) const
{
    TMove moves[MOVE_LIST_CAPACITY + 1];
    if (plies & 1) {
        // White to move: checks only (deeper than one ply, when asked; in check, the answers
        // that check, as the make below refuses the others), else every move or every answer
        // to the check.
        unsigned char n = 0;
        if (plies > 1 && checksOnly) {
            TMove* end = moves;
            for (unsigned char sq = 0; sq < 64; ++sq)
                if (m_arBoard[sq] & WHITE) end = FindMovesThatCheck<true>(end, sq);
            n = (unsigned char)(end - moves);
        } else {
            n = GenerateWhiteMoves(*this, moves);
        }
        SortWhiteMoves_ForceBackToZugzwangPos(moves, n, registered, squares);
        for (unsigned char i = 0; i < n; ++i) {
            if (FullStop(*this)) return false;
            if (moves[i].ranking == 127) continue;
            TChessboard local;
            TChessboard* next = MakeChildCopy(local);
            TMove move = moves[i];
            if (!next->MakeWhiteMove<0, false, false>(move)) continue;
            if (next->IsPositionZugzwangCompliant(registered, squares)) return true;
            if (plies == 1) {
                if (next->m_chBlackKingChecker != NO_SQUARE) {
                    TMove evasions[MOVE_LIST_CAPACITY + 1];
                    unsigned char e = next->FindMoves4BlackWhenChecked(evasions);
                    if (next->FilterOutIllegalBlackMoves<false>(evasions, e) == 0) return true;
                }
                // A move that leaves the black king no free square succeeds when every answer
                // allows a short mate (at most two moves).
                if (next->m_nPliesLeft > 1 &&
                    !next->AnyFreeAround<true, true>((unsigned char)next->m_posBlackKing.x,
                                                      (unsigned char)next->m_posBlackKing.y) &&
                    next->IsImmediateMateAfterAnyBlackAnswer<1>())
                    return true;
            } else if (next->ForceBackToZugzwangPos((uint16_t)(plies - 1), registered, squares, checksOnly,
                                                    quickerMateOnCaptures)) {
                return true;
            }
        }
        return false;
    }
    // Black to move: every reply must let White come back (or mate quickly). The switch each
    // reply hands down is the last one, the quicker mate on captures; the checks-only switch
    // goes down as it came, since restricting White's whole list below to checks would prune
    // more than the return to the zugzwang position asks.
    const unsigned char n = short_mates::GenerateReplies(*this, moves);
    if (n == 0) return true;
    return SweepBlackReplies(*this, moves, n, [&](TChessboard& next, int i) {
               const TMove& reply = moves[i];
               const bool capture = reply.from != reply.to && m_arBoard[reply.to] != 0;
               if (!quickerMateOnCaptures)
                   return capture || !next.ForceBackToZugzwangPos((uint16_t)(plies - 1), registered,
                                                                  squares, checksOnly, false);
               const bool fine =
                   capture ? next.LookForQuickerMate<0, -1, true, true>()
                           : next.ForceBackToZugzwangPos((uint16_t)(plies - 1), registered, squares,
                                                         checksOnly, true) ||
                                 next.LookForQuickerMate<0, -1, true, true>();
               return !fine;
           }) == TReplySweep::Exhausted;
}

template <bool FirstMoveOnly>
bool TChessboard::GetBackToZugzwangPos(const TChessboard* registered,
                                       const TCustomSetOfSquares<23>& squares,
                                       std::vector<TMove>& out)
{
    static_assert(FirstMoveOnly, "only the form that adds the first move found exists");
    // Nothing lost, and at most one differing square per side.
    TCustomSetOfSquares<23> whiteDiff{}, blackDiff{};
    if (GetWhiteFiguresDiff(*registered, squares, whiteDiff) || GetBlackFiguresDiff(*registered, squares, blackDiff))
        return false;
    if (whiteDiff.Size() >= 2 || blackDiff.Size() >= 2) return false;
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateWhiteMoves(*this, moves);
    SortWhiteMoves_ForceBackToZugzwangPos(moves, n, *registered, squares);
    // A move found is added once; `grew` tells whether the set took a new one.
    bool grew = false;
    const auto add = [&](TMove move) {
        move.ranking = 0;
        const auto at = std::lower_bound(out.begin(), out.end(), move);
        if (at == out.end() || !(*at == move)) {
            out.insert(at, move);
            grew = true;
        }
        return true;
    };
    // The first move after which `accepts` holds, made on a copy; illegal moves are skipped.
    const auto firstMove = [&](auto accepts) {
        const auto added = [&](TChessboard& next, int i) { return accepts(next) && add(moves[i]); };
        return AnyWhiteMovePicked(*this, moves, n, added,
                                  [&](int i) { return moves[i].ranking != 127; });
    };
    const auto forcedWithin = [&](uint16_t plies) {
        return [&, plies](const TChessboard& next) {
            return next.ForceBackToZugzwangPos(plies, *registered, squares, false, true);
        };
    };
    if (whiteDiff.Size() || blackDiff.Size()) {
        // Straight back, or by force within two plies: the position is within reach, also when
        // another registered position gave the set the same move. Else within four plies.
        if (firstMove([&](const TChessboard& next) {
                return next.IsPositionZugzwangCompliant(*registered, squares) || forcedWithin(2)(next);
            }))
            return true;
        firstMove(forcedWithin(4));
        return grew;
    }
    // The position itself, White to move: a tempo must be lost within four plies.
    firstMove(forcedWithin(4));
    return grew;
}

unsigned char TChessboard::FindZugzwangMoves(TMove* moves)
{
    if (m_nPliesLeft < 14) return 0;
    const TZugzwangPositions* positions = m_pProblem ? m_pProblem->m_pMapZugzwangPositions : nullptr;
    if (!positions) return 0;
    std::vector<TMove> found;
    for (const auto& [key, entry] : *positions) GetBackToZugzwangPos<true>(&entry.first, entry.second, found);
    const unsigned char n = (unsigned char)std::min<size_t>(found.size(), MOVE_LIST_CAPACITY);
    std::copy(found.begin(), found.begin() + n, moves);
    return n;
}

template bool TChessboard::GetBackToZugzwangPos<true>(const TChessboard*, const TCustomSetOfSquares<23>&,
                                                      std::vector<TMove>&);
