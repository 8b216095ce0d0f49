// The small pattern tests of the queen's zugzwang triangles that the white-move ordering asks:
// whether a square reaches the zugzwang main square by a rook leg and a diagonal leg through a
// corner on a diagonal with the black king, and whether White, by checks, keeps the black king
// on the edge or wins a black figure with the queen safe. Also the way back to a zugzwang in a
// position whose white pieces (the king aside) only block: White, in check, answers with a
// move that threatens mate and leaves Black at most one real defence.
#include "chess/board/core/chessboard.h"

#include <cstdlib>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/square_geometry.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/threads/thread_info.h"

using namespace mate_search;

namespace {

bool IsBlackFigure(unsigned char piece) { return piece == BB || piece == BR || piece == BQ || piece == BN; }

bool BlackKingOnEdge(const TChessboard& n) { return g_arDistFromEdge64[n.BlackKingSquare()] == 0; }

bool WhiteMatesInOne(const TChessboard& n) { return n.FindMoveThatMates<0, 0, true>() != 0; }

// After White's capture of a black figure: the queen is out of Black's reach (the black king
// aside), and stands off the black king's field or is protected there.
bool QueenSafeAfterCapture(const TChessboard& child, int blackKing)
{
    const int q = child.WhiteQueenSquare();
    if (q < 0) return false;
    unsigned char attackers[32];
    const char f = (char)(q & 7), r = (char)(q >> 3);
    if (child.IsSquareAttackedByBlack3<TChessboard::EXCL_KING, TChessboard::INCL_PINNED, TChessboard::ONE_IS_ENOUGH,
                                       TChessboard::EXCL_BATTERIES>(f, r, attackers))
        return false;
    if (KingDistance(q, blackKing) > 1) return true;
    return child.IsSquareAttackedByWhite3<TChessboard::INCL_KING, TChessboard::INCL_PINNED,
                                          TChessboard::ONE_IS_ENOUGH, TChessboard::EXCL_BATTERIES>(f, r, attackers) != 0;
}

// White to move at the end of the checks: White mates at once or promotes surely, or (with a
// queen) wins the first black figure that can move, when one can.
bool LastCheckPaysOff(const TChessboard& child)
{
    if (WhiteMatesInOne(child) || child.IsWhitePromotionSure_Internal<false>()) return true;
    if (!child.m_arPieceCount[TChessboard::PC_WQ]) return false;
    for (int s = 0; s < 64; ++s) {
        if (!IsBlackFigure(child.m_arBoard[s])) continue;
        const char f = (char)(s & 7), r = (char)(s >> 3);
        if (!child.CanBlackFigureMove<true, false, false>(f, r)) continue;
        return child.CanWhiteCaptureSafely<false>(f, r);
    }
    return true;
}

// Black's legal moves, with the pass of one-colour play when Black is not in check; their number.
int LegalBlackMovesWithPass(const TChessboard& n, TMove* moves)
{
    int count = n.FilterOutIllegalBlackMoves<false>(moves, GenerateBlackMoves(n, moves));
    if (n.m_chBlackKingChecker == NO_SQUARE && (n.m_byFlags & 3))
        moves[count++] = TMove{n.BlackKingSquare(), n.BlackKingSquare(), 0, 0};
    return count;
}

bool IsPass(const TMove& m) { return m.from == m.to; }

// After Black's move: the piece that moved (not the king) can be taken for nothing, or White
// mates at once.
bool BlackMoveHarmless(const TChessboard& child)
{
    const TMove& m = child.m_lastMove;
    return (!IsPass(m) && child.m_arBoard[m.to] != BK && child.IsPureEnPrise()) || WhiteMatesInOne(child);
}

}  // namespace

bool TChessboard::IsZugzwangTriangleSquareAvailable(signed char square, signed char target) const
{
    const int a = square, b = target, k = BlackKingSquare();
    const int af = a & 7, ar = a >> 3, bf = b & 7, br = b >> 3, kf = k & 7, kr = k >> 3;
    // The square shares the black king's file (the first leg runs along its rank) or its rank
    // (the first leg runs along its file); the corner lies on a diagonal with the king and b.
    const bool onFile = af == kf;
    if (!onFile && ar != kr) return false;
    const int t = onFile ? std::abs(ar - kr) : std::abs(af - kf);
    const int m = onFile ? std::abs(br - ar) : std::abs(bf - af);
    for (int i = 0; i < 8; ++i) {
        const int x = onFile ? ar * 8 + i : i * 8 + af;
        if (onFile ? (std::abs(af - i) != t || std::abs(bf - i) != m) : (std::abs(ar - i) != t || std::abs(br - i) != m))
            continue;
        if (board_lines::EmptyBetween(m_arBoard, a, x) && board_lines::EmptyBetween(m_arBoard, x, b)) return true;
    }
    return false;
}

bool TChessboard::CanKeepKingOnEdgeOrCaptureFigureInZT(unsigned char n, bool kingsTwoApart) const
{
    if (IsWhiteToMove()) {
        // The black king already on the edge (with the kings two apart when that is asked).
        if (BlackKingOnEdge(*this) &&
            (!kingsTwoApart || KingDistance(WhiteKingSquare(), BlackKingSquare()) == 2))
            return true;
        TMove moves[kSideMoves];
        const int count = GenerateWhiteMoves(*this, moves);
        const int blackKing = BlackKingSquare();
        const bool queen = m_arPieceCount[PC_WQ] != 0;
        for (int i = 0; i < count; ++i) {
            TChessboard local;
            const bool captures = IsBlackFigure(m_arBoard[moves[i].to]);
            const TChessboard* child = WhiteMoveOnCopy(*this, moves[i], local);
            if (!child) continue;
            if (captures && queen && QueenSafeAfterCapture(*child, blackKing)) return true;
            if (child->m_chBlackKingChecker != NO_SQUARE &&
                child->CanKeepKingOnEdgeOrCaptureFigureInZT_BlackMoves(n, kingsTwoApart))
                return true;
        }
        return false;
    }
    // Black to move: a safe check breaks free; otherwise every king step off the edge must be
    // answered in the same way (steps along the edge keep the king there).
    if (CanBlackSafelyCheck<false, 0, false, true>(nullptr, -1)) return false;
    TMove moves[kSideMoves];
    const int count = FindMovesBlackKing<false>((char)m_posBlackKing.x, (char)m_posBlackKing.y, moves);
    for (int i = 0; i < count; ++i) {
        if (g_arDistFromEdge64[moves[i].to] == 0) continue;
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove step = moves[i];
        const signed char made = child->MakeBlackMove<0, false, false>(step, false);
        if (made == 0) continue;
        if (made < 0 || !child->CanKeepKingOnEdgeOrCaptureFigureInZT(n, kingsTwoApart)) return false;
    }
    return true;
}

bool TChessboard::CanKeepKingOnEdgeOrCaptureFigureInZT_BlackMoves(unsigned char n, bool kingsTwoApart) const
{
    TMove moves[kSideMoves];
    const int count = GenerateBlackMoves(*this, moves);
    bool anyLegal = false;
    for (int i = 0; i < count; ++i) {
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove reply = moves[i];
        const signed char made = child->MakeBlackMove<0, false, false>(reply, false);
        if (made == 0) continue;
        if (made < 0) return false;
        anyLegal = true;
        // Back on the edge (next to the white king when the kings are to stay two apart).
        if (BlackKingOnEdge(*child) &&
            (!kingsTwoApart || KingDistance(child->WhiteKingSquare(), child->BlackKingSquare()) <= 2))
            continue;
        if (n >= 2) {
            if (!child->CanKeepKingOnEdgeOrCaptureFigureInZT((unsigned char)(n - 1), kingsTwoApart)) return false;
        } else if (!LastCheckPaysOff(*child)) {
            return false;
        }
    }
    return anyLegal || m_chBlackKingChecker != NO_SQUARE;
}

TMove TChessboard::FindReturnToZugzwangInSeaSnakeLikePos() const
{
    const TMove none{0, 0, 0, 0};
    // A single check, not by a pawn, by a piece White cannot take.
    const unsigned char checker = m_chWhiteKingChecker;
    if (m_nPliesLeft < 16 || !GetThreadInfo().m_bSeaSnakeLikePosition || checker >= 64 ||
        IsBlackPawnCode(m_arBoard[checker]) || CouldWhiteCapture((char)(checker & 7), (char)(checker >> 3)))
        return none;
    TMove answers[kSideMoves];
    const int count = FindMoves4WhiteWhenChecked(answers);
    for (int i = 0; i < count; ++i) {
        TChessboard local;
        const TChessboard* after = WhiteMoveOnCopy(*this, answers[i], local);
        if (!after || after->m_chBlackKingChecker != NO_SQUARE) continue;
        // The answer threatens mate: with Black passing White mates at once.
        {
            TChessboard passLocal;
            if (!BlackPassOn(*after, passLocal)->FindMoveThatMates<0, 1, true>()) continue;
        }
        TMove replies[kSideMoves];
        const int n = LegalBlackMovesWithPass(*after, replies);
        if (n == 0) {
            if (after->m_chBlackKingChecker != NO_SQUARE) return answers[i];
            continue;
        }
        // At most one real defence; a pawn's quiet step is none.
        int defence = -1;
        bool rejected = false;
        for (int j = 0; j < n && !rejected; ++j) {
            const TMove& r = replies[j];
            if (!IsPass(r) && IsBlackPawnCode(after->m_arBoard[r.from]) && !r.PromotionType() && !after->m_arBoard[r.to] &&
                (r.to & 7) == (r.from & 7))
                continue;
            TChessboard replyLocal;
            TChessboard* child = after->MakeChildCopy(replyLocal);
            TMove reply = r;
            const signed char made = child->MakeBlackMove<0, false, false>(reply, false);
            if (made == 0 || (made > 0 && BlackMoveHarmless(*child))) continue;
            if (made < 0 || defence >= 0) rejected = true;
            defence = j;
        }
        if (rejected) continue;
        if (defence < 0) return answers[i];
        TChessboard replyLocal;
        TChessboard* child = after->MakeChildCopy(replyLocal);
        TMove reply = replies[defence];
        if (child->MakeBlackMove<0, false, false>(reply, false) > 0 && child->FindImmediateZugzwangInSeaSnakeLikePos())
            return answers[i];
    }
    return none;
}

bool TChessboard::FindImmediateZugzwangInSeaSnakeLikePos() const
{
    TMove moves[kSideMoves];
    const int count = GenerateWhiteMoves(*this, moves);
    for (int i = 0; i < count; ++i) {
        TChessboard local;
        const TChessboard* child = WhiteMoveOnCopy(*this, moves[i], local);
        if (child && child->IsZugzwangInSeaSnakeLikePos()) return true;
    }
    return false;
}

bool TChessboard::IsZugzwangInSeaSnakeLikePos() const
{
    TMove moves[kSideMoves];
    const int count = LegalBlackMovesWithPass(*this, moves);
    if (count == 0) return m_chBlackKingChecker != NO_SQUARE;
    for (int i = 0; i < count; ++i) {
        const TMove& m = moves[i];
        // A pawn may only step on along its file: a capture, the only move of a pawn held by the
        // no-advance mark, spoils the zugzwang.
        if (!IsPass(m) && IsBlackPawnCode(m_arBoard[m.from])) {
            if ((m.to & 7) != (m.from & 7)) return false;
            continue;
        }
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove move = m;
        const signed char made = child->MakeBlackMove<0, false, false>(move, false);
        if (made < 0) return false;
        if (made > 0 && !BlackMoveHarmless(*child)) return false;
    }
    return true;
}
