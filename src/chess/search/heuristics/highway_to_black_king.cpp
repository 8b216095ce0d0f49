// The white king's highway to the black king: in a position where Black is nearly blocked,
// the white king walks along a shortest path of safe squares to the black king while White's
// other pieces keep Black tied up. Whether the highway applies (also after a chain of forcing
// moves that leave Black a single defence), the king's next square on it, and the squares the
// path avoids: those Black's pieces reach in the lines in which White's queen, after a pass,
// forces the position back.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstring>

#include "chess/board/core/square_geometry.h"
#include "chess/board/tactics/null_move_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"
#include "chess/search/threads/thread_info.h"

namespace {

using B = TChessboard;

// The black moves after which a black piece would attack the square, without the black
// king's moves next to the square (the king cannot step beside the white king there).
unsigned char BlackAttacksOnKingSquare(const TChessboard& n, int sq, TMove* moves)
{
    const unsigned char count =
        n.CanBlackAttack<B::FILL_MOVES, 2, true, true, false>((char)FileOf(sq), (char)RankOf(sq), moves, -1);
    const unsigned char king = n.BlackKingSquare();
    unsigned char kept = 0;
    for (unsigned char i = 0; i < count; ++i)
        if (moves[i].from != king || KingDistance(moves[i].to, sq) > 1) moves[kept++] = moves[i];
    return kept;
}

bool SameSquares(const TChessboard& a, const TChessboard& b)
{
    return std::memcmp(a.m_arBoard, b.m_arBoard, sizeof a.m_arBoard) == 0;
}

bool BlackInCheck(const TChessboard& n) { return n.m_chBlackKingChecker != NO_SQUARE; }

bool WhiteInCheck(const TChessboard& n) { return n.m_chWhiteKingChecker != NO_SQUARE; }

int FirstWhiteQueen(const TChessboard& n)
{
    for (int s = 0; s < 64; ++s)
        if (n.m_arBoard[s] == WQ) return s;
    return -1;
}

// The black king's legal moves.
unsigned char BlackKingMoves(const TChessboard& n, TMove* moves)
{
    const int king = n.BlackKingSquare();
    const unsigned char count = n.FindMovesBlackKing<false>((char)FileOf(king), (char)RankOf(king), moves);
    return n.FilterOutIllegalBlackMoves<false>(moves, count);
}

// Black's legal replies in the repetition search: the king's only, or every move (the check
// evasions in check, else every piece's moves and the pass of one-colour play).
template <bool KingRepliesOnly>
unsigned char RepetitionReplies(const TChessboard& n, TMove* moves)
{
    if constexpr (KingRepliesOnly) return BlackKingMoves(n, moves);
    return n.FilterOutIllegalBlackMoves<false>(moves, short_mates::GenerateReplies(n, moves));
}

// Whether the repetition search leaves the black reply alone: a piece on the eighth rank above
// a white pawn blocks its promotion, and a pawn move away from the king (Black not in check)
// plays no part in the king's defence.
bool IgnoredReply(const TChessboard& n, const TMove& m)
{
    if (m.from >= 56 && n.m_arBoard[m.from - 8] == WP) return true;
    if (!IsBlackPawnCode(n.m_arBoard[m.from]) || BlackInCheck(n)) return false;
    const int king = n.BlackKingSquare();
    return KingDistance(m.to, king) >= 3 && KingDistance(m.from, king) > 2;
}

// After Black's reply: whether White mates at once, or (with depth 4 or more) quickly.
bool ReplyLosesQuickly(const TChessboard& after, char depth)
{
    if (after.FindMoveThatMates<0, 0, true>()) return true;
    return depth >= 4 && short_mates::MateInTwoWithinThreePlies(after);
}

// Marks, on the position after White's move, the squares Black's pieces attack or can attack
// (pawns far from their king aside); pawns, the king's square and the distances come from the
// position before the move.
void MarkAttackedSquares(const TChessboard& before, const TChessboard& after, TCustomSetOfSquares<64>& set)
{
    const int king = before.BlackKingSquare();
    const auto farPawn = [&](int square) {
        return IsBlackPawnCode(before.m_arBoard[square]) && KingDistance(square, king) > 2;
    };
    unsigned char attackers[32];
    TMove moves[256];
    for (int l = 0; l < 64; ++l) {
        if (l == king || set.Contains((unsigned char)l)) continue;
        const char f = (char)FileOf(l), r = (char)RankOf(l);
        const unsigned char n = after.IsSquareAttackedByBlack3<B::EXCL_KING, B::INCL_PINNED, B::ALL_ATTACKERS,
                                                               B::EXCL_BATTERIES>(f, r, attackers);
        bool add = false;
        for (unsigned char i = 0; i < n && !add; ++i) add = !farPawn(attackers[i] & B::ATTACKER_SQUARE);
        if (!add && KingDistance(l, king) > 3) {
            const unsigned char count = after.CanBlackAttack<B::FILL_MOVES, 2, true, true, false>(f, r, moves, -1);
            for (unsigned char i = 0; i < count && !add; ++i) add = !farPawn(moves[i].from);
        }
        if (add) set.Insert((unsigned char)l);
    }
}

}  // namespace

TChessboard::AnalysisTree& TChessboard::AnalysisTree::insert(TMove& move)
{
    AnalysisTree& child = m_children.emplace_back();
    child.m_move = move;
    return child;
}

void TChessboard::AnalysisTree::erase(const TMove& move)
{
    std::erase_if(m_children, [&move](const auto& child) {
        return child.m_move.from == move.from && child.m_move.to == move.to;
    });
}

bool TChessboard::IsItPromotionSquareThatRequiresWhiteSupport(char square) const
{
    if (square < 56 || square > 63 || m_arBoard[(int)square] || m_arBoard[square - 8] != WP) return false;
    const char f = (char)FileOf(square), r = (char)RankOf(square);
    unsigned char attackers[16];
    bool guarded;
    {
        TLiftedByte lifted(*this, square - 8);
        guarded = IsSquareAttackedByWhite3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(f, r, attackers) != 0;
        if (guarded) return false;
        return IsSquareAttackedByBlack3<INCL_KING, INCL_PINNED, ALL_ATTACKERS, INCL_BATTERIES>(f, r, attackers) == 1;
    }
}

template <unsigned char Variant>
signed char TChessboard::GetNextSquareForWhiteKingInHighwayToBlack() const
{
    static_assert(Variant <= 2, "variants 0, 1 and 2");
    if constexpr (Variant == 2) {
        const signed char first = GetNextSquareForWhiteKingInHighwayToBlack<1>();
        if (first >= 0) return first;
    }
    const TThreadInfo& info = GetThreadInfo();
    const int wk = WhiteKingSquare(), bk = BlackKingSquare();
    signed char map[64];
    TMove moves[256];
    for (int s = 0; s < 64; ++s) {
        const unsigned char piece = m_arBoard[s];
        if ((piece & WHITE) && s != wk) map[s] = 0;
        else if (s == bk) map[s] = 1;
        else if (info.m_setHighwayExcluded.Contains((unsigned char)s)) map[s] = 0;
        else if (!IsSquareAttackedByBlack<false>((char)FileOf(s), (char)RankOf(s))) map[s] = 1;
        else map[s] = IsItPromotionSquareThatRequiresWhiteSupport((char)s) ? 1 : 0;
        if constexpr (Variant >= 1) {
            if (map[s] && s != bk) {
                const unsigned char n = BlackAttacksOnKingSquare(*this, s, moves);
                if (n && !(Variant == 2 && AreAllMovesByPieceThatPreventsWhitePromotion<true>(moves, n))) map[s] = 0;
            }
        }
    }
    signed char path[64];
    const int length = (unsigned char)FindSeaSnakeShortestPathToTarget<false>(
        (unsigned char)FileOf(wk), (unsigned char)RankOf(wk), (unsigned char)FileOf(bk), (unsigned char)RankOf(bk), map,
        path, 0, nullptr, (signed char)-1);
    if (length < 2 || length == 255) return -1;
    return path[1];
}

template signed char TChessboard::GetNextSquareForWhiteKingInHighwayToBlack<0>() const;
template signed char TChessboard::GetNextSquareForWhiteKingInHighwayToBlack<1>() const;
template signed char TChessboard::GetNextSquareForWhiteKingInHighwayToBlack<2>() const;

bool TChessboard::ShouldUseHighwayToBlackKing(bool dlfuVariant) const
{
    const TThreadInfo& info = GetThreadInfo();
    const unsigned char* c = m_arPieceCount;
    // The cheap tests first.
    if (m_nPliesLeft < 10 || !(c[PC_BQ] + c[PC_BR])) return false;
    const bool dlfu = (m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) != 0;
    if (dlfuVariant && !dlfu) return false;
    if (m_chWhiteKingChecker != NO_SQUARE) return false;
    const int wk = WhiteKingSquare(), bk = BlackKingSquare();
    if (KingDistance(wk, bk) < 4) return false;
    if (!AnyFreeAround<true, true>((unsigned char)FileOf(bk), (unsigned char)RankOf(bk))) return false;
    TMove checks[256];
    if (!CanWhiteSafelyCheck<false, true, false, (char)-1, false, false, false>(255, checks)) return false;
    if (dlfu) {
        if (!info.m_nDLFUCount) return false;
        bool mobile = false;
        for (unsigned char i = 0; i < info.m_nDLFUCount && i < 8 && !mobile; ++i) {
            const unsigned char sq = m_arDLFUSquares[i];
            if (sq >= 128) continue;
            // A figure: a listed pawn (the list may hold pawns) that can move does not count.
            // Its pin to the black king counts: a pinned figure with free squares but no legal
            // move is as immobile as a walled-in one.
            const unsigned char piece = m_arBoard[sq];
            mobile = (piece == BQ || piece == BR || piece == BB || piece == BN) &&
                     CanBlackFigureMove<true, false, false>((char)FileOf(sq), (char)RankOf(sq));
        }
        if (!mobile) return false;
    }
    // White may have at most two free figures.
    int blocked = 0;
    for (int s = 0; s < 64; ++s) {
        const unsigned char piece = m_arBoard[s];
        if ((piece == WN && IsWhiteKnightBlocked<false>((char)s)) || (piece == WR && IsWhiteRookBlocked<false>((char)s)) ||
            (piece == WB && IsWhiteBishopBlocked<false>((char)s)))
            ++blocked;
    }
    if (!blocked && AnyWhiteFiguresBlockingPromotionOfBlackPawns<true>()) blocked = 1;
    if ((unsigned char)(c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] - blocked) > 2) return false;
    // At most one black figure, the king aside, may move without allowing mate in one or
    //    hanging; a figure kept blocked counts only when it is also an additional DLFU figure.
    if (HowManyBlackFiguresCanMoveWithoutImmediatemateMateAndEnPrise<false, 0, false, true>() > 1) return false;
    if (GetNextSquareForWhiteKingInHighwayToBlack<0>() < 0) return false;
    {
        TChessboard& self = const_cast<TChessboard&>(*this);
        --self.m_nPliesLeft;
        const bool blackChecks = CanBlackCheck();
        ++self.m_nPliesLeft;
        if (blackChecks) return false;
    }
    return !CanBlackPawnAdjacentToBlackKingMoveWithoutImmediateMate<0>();
}

bool TChessboard::ShouldUseHighwayToBlackKingAfterForcedMove(unsigned char depth) const
{
    if (m_nPliesLeft < 4) return false;
    TMove moves[256];
    unsigned char count = 0;
    if (depth > 1) {
        count = AppendMovesThatThreatMateOrCheck<0, true, false, 1, false, 0>(0, moves, 255);
    } else {
        TMove* end = moves;
        // The stop at 200 moves only keeps the list inside its 256 slots: one square adds at
        // most 27 checking moves (a queen's), so a square is begun only while a queen's moves
        // still fit. No position has 200 checking moves, so the list is always complete.
        for (unsigned char sq = 0; sq < 64 && end - moves < 200; ++sq)
            if (m_arBoard[sq] & WHITE) end = FindMovesThatCheck<true>(end, sq);
        count = (unsigned char)(end - moves);
    }
    for (unsigned char i = 0; i < count; ++i) {
        TChessboard local;
        TChessboard* child = mate_search::WhiteMoveOnCopy(*this, moves[i], local);
        if (!child) continue;
        TMove defence{0, 0, 0, 0};
        const unsigned char single = depth > 1 ? child->IsSingleDefence<0, 1, false>(defence, -1)
                                               : child->IsSingleDefence<0, 0, false>(defence, -1);
        if (single != 1) continue;
        TChessboard local2;
        TChessboard* after = child->MakeChildCopy(local2);
        defence.promotion &= 0x1F;
        if (after->MakeBlackMove<0, false, false>(defence, false) <= 0) continue;
        if (after->ShouldUseHighwayToBlackKing(true)) return true;
        if (depth && after->ShouldUseHighwayToBlackKingAfterForcedMove((unsigned char)(depth - 1))) return true;
    }
    return false;
}

template <bool KingRepliesOnly>
bool TChessboard::FindMovesThatForceTheSamePosAgain(char depth, AnalysisTree& tree, TChessboard* target,
                                                     bool passAllowed)
{
    if (depth <= 0) return false;
    TMove moves[256];
    if (depth & 1) {
        // White to move: some queen move (or the pass) must bring the position back.
        if (SameSquares(*this, *target)) return true;
        const int q = FirstWhiteQueen(*this);
        if (q < 0) return false;
        if (passAllowed && !CouldBlackCapture<false, 0, false>((char)FileOf(q), (char)RankOf(q)) &&
            !WhiteInCheck(*this)) {
            TChessboard local;
            TChessboard* pass = PushWhiteNullMove(*this, local);
            TMove null{0, 0, 0, 0};
            if (pass->FindMovesThatForceTheSamePosAgain<true>((char)(depth - 1), tree.insert(null), pass, false))
                return true;
            tree.erase(null);
        }
        int count = FindMoves4WhiteByIndex<false, false>((unsigned char)q, moves);
        if (depth >= 11) {
            int mate = 0;
            unsigned char best = 0;
            count = SortWhiteMoves(count, moves, mate, best, false, nullptr);
            if (mate) return true;
        }
        if (!count) return false;
        for (int i = 0; i < count; ++i) {
            // Played as ordered: a move marked as leaving Black at most one answer keeps the
            // line's forcing marker.
            TChessboard local;
            TChessboard* child = mate_search::OrderedWhiteMoveOnCopy(*this, moves[i], local);
            if (!child) continue;
            const unsigned char to = moves[i].to;
            if (m_arBoard[to] == BQ && !child->CouldBlackCapture<false, 0, false>((char)FileOf(to), (char)RankOf(to)))
                return true;
            if (depth == 1 && BlackInCheck(*child)) {
                TMove evasions[256];
                const unsigned char n =
                    child->FilterOutIllegalBlackMoves<false>(evasions, child->FindMoves4BlackWhenChecked(evasions));
                if (n == 1) {
                    TChessboard local2;
                    TChessboard* answered = child->MakeChildCopy(local2);
                    if (answered->MakeBlackMove<0, false, false>(evasions[0], false) > 0 &&
                        SameSquares(*answered, *target))
                        return true;
                }
            }
            TMove move = moves[i];
            move.promotion &= 0x1F;
            if (child->FindMovesThatForceTheSamePosAgain<false>((char)(depth - 1), tree.insert(move), target,
                                                                passAllowed))
                return true;
            tree.erase(move);
        }
        return false;
    }
    // Black to move: every reply considered must lose the game back to the target.
    const unsigned char count = RepetitionReplies<KingRepliesOnly>(*this, moves);
    if (!count) return true;
    const bool single = count == 1 && passAllowed;
    for (unsigned char i = 0; i < count; ++i) {
        if (IgnoredReply(*this, moves[i])) continue;
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove reply = moves[i];
        reply.promotion &= 0x1F;
        const signed char made = child->MakeBlackMove<0, false, false>(reply, false);
        if (made == 0) continue;
        if (made < 0 || child->IsMateDoubtful<false, false>(nullptr) > 0) return false;
        if (ReplyLosesQuickly(*child, depth)) continue;
        if (!child->FindMovesThatForceTheSamePosAgain<false>((char)(depth - 1), tree.insert(reply), target, single)) {
            tree.erase(reply);
            return false;
        }
    }
    return true;
}

template bool TChessboard::FindMovesThatForceTheSamePosAgain<true>(char, AnalysisTree&, TChessboard*, bool);
template bool TChessboard::FindMovesThatForceTheSamePosAgain<false>(char, AnalysisTree&, TChessboard*, bool);

void TChessboard::FillSquaresExcludedFromPathInHighwayToBlackKing(const AnalysisTree& tree,
                                                                   TCustomSetOfSquares<64>& set)
{
    for (const AnalysisTree& subtree : tree.m_children) {
        const TMove& move = subtree.m_move;
        TChessboard local;
        TChessboard* child = nullptr;
        if (move.IsNull() && IsWhiteToMove()) {
            if (WhiteInCheck(*this)) continue;
            child = PushWhiteNullMove(*this, local);
            if (!BlackInCheck(*child)) MarkAttackedSquares(*this, *child, set);
        } else if (move.IsNull()) {
            if (BlackInCheck(*this)) continue;
            child = mate_search::BlackPassOn(*this, local);
        } else if (IsWhiteToMove()) {
            child = mate_search::WhiteMoveOnCopy(*this, move, local);
            if (!child) continue;
            if (!BlackInCheck(*child)) MarkAttackedSquares(*this, *child, set);
        } else {
            child = MakeChildCopy(local);
            TMove reply = move;
            if (child->MakeBlackMove<0, false, false>(reply, false) <= 0) continue;
        }
        child->FillSquaresExcludedFromPathInHighwayToBlackKing(subtree, set);
    }
}

void TChessboard::FillSquaresExcludedFromPathInHighwayToBlackKing()
{
    TCustomSetOfSquares<64>& excluded = GetThreadInfo().m_setHighwayExcluded;
    excluded.Clear();
    if (m_nPliesLeft <= 16 || !m_arPieceCount[PC_WQ] || WhiteInCheck(*this)) return;
    // White passes; the black king must then have a single move.
    TChessboard local;
    TChessboard* pass = PushWhiteNullMove(*this, local);
    TMove moves[64];
    const unsigned char king = BlackKingSquare();
    const unsigned char n =
        pass->FilterOutIllegalBlackMoves<false>(moves, pass->FindMoves4BlackByIndex<false>(king, moves));
    if (n != 1) return;
    TChessboard local2;
    TChessboard* after = pass->MakeChildCopy(local2);
    if (after->MakeBlackMove<0, false, false>(moves[0], false) <= 0) return;
    // Can White's queen bring the position back?
    AnalysisTree tree;
    if (!after->FindMovesThatForceTheSamePosAgain<true>(11, tree, this, true)) return;
    TCustomSetOfSquares<64> reached;
    reached.Clear();
    after->FillSquaresExcludedFromPathInHighwayToBlackKing(tree, reached);
    for (int i = 0; i < reached.Size(); ++i) excluded.Insert(reached[i]);
}
