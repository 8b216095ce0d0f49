// Zugzwang positions of the mate search: the mutual zugzwang of a white queen against a black
// rook shielding its king on the queen's diagonal, proved by two short searches and won by the
// queen's triangle manoeuvre that the thread record registers, and the moves back to zugzwang
// positions the problem registered.
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "chess/board/attacks/attacks_impl.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/null_move_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/mate_search/mate_search_impl.h"

using namespace mate_search;

namespace {

// The squares of a zugzwang-triangles record: the queen's first, second and third triangle
// squares and its main square (the thread record's queen squares, in this order), then three
// rook squares (its rook squares). 255 marks a square that is not set.
enum : unsigned { ZT_FIRST = 0, ZT_SECOND = 1, ZT_THIRD = 2, ZT_MAIN = 3, ZT_ROOKS = 4 };
constexpr unsigned char ZT_NONE = 255;

template <size_t Length>
bool Holds(const unsigned char (&squares)[Length], unsigned char square)
{
    return std::find(std::begin(squares), std::end(squares), square) != std::end(squares);
}

}  // namespace

bool TChessboard::IsMoveByBlackPawnBlockedForZugzwang() const
{
    // The zugzwang position registered for White's last move lists the black pawns it counts
    // as blocked; Black's reply moved one of them. The best-defence search reads the same
    // record.
    const TZugzwangPositions* positions = m_pProblem ? m_pProblem->m_pMapZugzwangPositions : nullptr;
    if (!positions || !m_pParent) return false;
    TMove key = m_pParent->m_lastMove;
    key.promotion &= 0x1F;
    key.ranking = 0;
    for (const auto& [move, entry] : *positions) {
        if (move.from != key.from || move.to != key.to || (move.promotion & 0x1F) != key.promotion) continue;
        const TCustomSetOfSquares<23>& squares = entry.second;
        if (squares.Size() && squares.Contains(m_lastMove.from)) return true;
    }
    return false;
}

namespace {

// Whether every square strictly between a and b (on one line) is empty. Squares on no common
// line have no way between them: false (the steps would never meet b and leave the board).
bool EmptyBetween(const TChessboard& n, int a, int b)
{
    const int df = (b & 7) - (a & 7), dr = (b >> 3) - (a >> 3);
    if (df && dr && std::abs(df) != std::abs(dr)) return false;
    return IsPathClear(n.m_arBoard, a & 7, a >> 3, b & 7, b >> 3);
}

// The white queen of the pattern stands on a diagonal with the black king, not next to it, and
// every square between them is empty or holds a black rook, the square next to the king a rook.
bool QueenRookKingDiagonal(const TChessboard& n, int queen)
{
    const int king = n.BlackKingSquare();
    const int df = (king & 7) - (queen & 7), dr = (king >> 3) - (queen >> 3);
    if (std::abs(df) != std::abs(dr) || std::abs(df) < 2) return false;
    const int step = (df > 0 ? 1 : -1) + 8 * (dr > 0 ? 1 : -1);
    for (int s = queen + step; s != king; s += step)
        if (n.m_arBoard[s] && n.m_arBoard[s] != BR) return false;
    return n.m_arBoard[king - step] == BR;
}

// Everything the dual-zugzwang test changes in the node and the thread record for a while: the
// heuristics word, the black-pawns level and the test-running flag come back on every way out,
// an unwinding pair included.
class TDualZugzwangTestScope {
public:
    explicit TDualZugzwangTestScope(TChessboard& node)
        : m_node(node), m_info(node.GetThreadInfo()), m_word(node.m_nSpecialHeuristics),
          m_params(node.m_nHeuristicsParams)
    {
    }
    ~TDualZugzwangTestScope()
    {
        m_node.m_nSpecialHeuristics = m_word;
        m_node.m_nHeuristicsParams = m_params;
        m_info.m_shBlockBlackPawnsLevel = -1;
        m_info.m_bDualZugzwangCheck = 0;
    }
    TDualZugzwangTestScope(const TDualZugzwangTestScope&) = delete;
    TDualZugzwangTestScope& operator=(const TDualZugzwangTestScope&) = delete;

private:
    TChessboard& m_node;
    TThreadInfo& m_info;
    const uint32_t m_word, m_params;
};

// A copy of the node for a probe at `plies` remaining plies that keeps the number of plies
// played, placed in the stack slot `slot` (or in `local` without a stack), with the black-pawns
// level of the blocked-pawn rule set to `level`.
TChessboard* RebasedCopy(const TChessboard& from, uint16_t plies, unsigned slot, TChessboard& local)
{
    TChessboard* copy = from.m_pStack ? &from.m_pStack->m_pBoards[slot] : &local;
    *copy = from;
    copy->m_nTaskPlies = (uint16_t)(from.m_nTaskPlies - (from.m_nPliesLeft - plies));
    copy->m_nPliesLeft = plies;
    return copy;
}

void SetBlockedPawnsLevel(TChessboard& node, int16_t level)
{
    node.GetThreadInfo().m_shBlockBlackPawnsLevel = level;
    node.m_nSpecialHeuristics |= TChessboard::SH_USEBLOCKBLACKPAWNSLEVEL;
    node.m_nHeuristicsParams = node.CalcHeuristicsParams<false>();
}

void UnsetBlockedPawnsLevel(TChessboard& node, uint32_t params)
{
    node.m_nHeuristicsParams = params;
    node.GetThreadInfo().m_shBlockBlackPawnsLevel = -1;
    node.m_nSpecialHeuristics &= ~(uint32_t)TChessboard::SH_USEBLOCKBLACKPAWNSLEVEL;
}

}  // namespace

TChessboard::TZugzwangTriangles TChessboard::GetZugzwangTriangles(unsigned char square) const
{
    TZugzwangTriangles record{};
    std::fill(std::begin(record.squares), std::end(record.squares), ZT_NONE);
    const int s = square, k = BlackKingSquare();
    const int sf = s & 7, sr = s >> 3, kf = k & 7, kr = k >> 3;
    // The mirror square: the king reflected through the queen, reachable along the line.
    if (sf == kf || sr == kr) return record;
    const int mf = 2 * sf - kf, mr = 2 * sr - kr;
    if (!OnBoard(mf, mr)) return record;
    const int m = mr * 8 + mf;
    if ((m_arBoard[m] & WHITE) || !EmptyBetween(*this, m, s)) return record;
    // The queen's square and the two corners of the triangle.
    record.squares[ZT_MAIN] = (unsigned char)s;
    const int corners[2] = {mr * 8 + kf, kr * 8 + mf};
    for (int c = 0; c < 2; ++c) {
        const int corner = corners[c];
        if ((m_arBoard[corner] & WHITE) || !EmptyBetween(*this, s, corner) || !EmptyBetween(*this, corner, m) ||
            !EmptyBetween(*this, corner, k))
            continue;
        // The escape test moves the queen on a scratch copy, so a black piece on the corner
        // survives it.
        TChessboard scratch = *this;
        scratch.m_arWhiteFigureSquares[WFS_QUEEN] = (unsigned char)s;
        if (scratch.AnyEscapeSquareForBlackKingInZT((char)corner)) continue;
        record.squares[ZT_SECOND + c] = (unsigned char)corner;
    }
    // The black rook between queen and king, with the corners of its rectangle.
    const int step = (kf > sf ? 1 : -1) + 8 * (kr > sr ? 1 : -1);
    for (int t = s + step; t != k; t += step) {
        if (!(m_arBoard[t] & BLACK)) continue;
        if (m_arBoard[t] == BR) {
            record.squares[ZT_ROOKS] = (unsigned char)t;
            record.squares[ZT_ROOKS + 1] = (unsigned char)((t >> 3) * 8 + kf);
            record.squares[ZT_ROOKS + 2] = (unsigned char)(kr * 8 + (t & 7));
            record.squares[ZT_FIRST] = (unsigned char)m;
        }
        break;
    }
    // Without a usable corner there is no manoeuvre.
    if (record.squares[ZT_SECOND] == ZT_NONE && record.squares[ZT_THIRD] == ZT_NONE)
        record.squares[ZT_FIRST] = ZT_NONE;
    return record;
}

template <int mode>
bool TChessboard::IsItDualZugzwang(TMove* move)
{
    TThreadInfo& info = GetThreadInfo();
    // Preconditions.
    if (!m_bWhiteFigureSquaresValid || !m_arPieceCount[PC_WQ] || m_byMode == 2 ||
        m_chWhiteKingChecker != NO_SQUARE || m_nPliesLeft < 21)
        return false;
    if (m_pParent && m_lastMove.PromotionType() &&
        !CanWhiteCaptureSafely<false>((char)(m_lastMove.to & 7), (char)(m_lastMove.to >> 3)))
        return false;
    // The queen, a black rook next to the king and the king on one diagonal.
    const unsigned char queen = m_arWhiteFigureSquares[WFS_QUEEN];
    if (queen >= 64 || m_arBoard[queen] != WQ || !QueenRookKingDiagonal(*this, queen)) return false;
    // Not inside another test, no black pawn capture or unblocking.
    if (info.m_bDualZugzwangCheck || info.m_shBlockBlackPawnsLevel != -1 || CanBlackPawnCapture() ||
        CanBlackPawnUnblockBlackFigure())
        return false;
    TDualZugzwangTestScope scope(*this);
    m_nSpecialHeuristics &= ~(uint32_t)SH_REDUCTIONTOGLOBREGPOS;
    m_chBlackKingChecker = NO_SQUARE;
    const uint16_t R = m_nPliesLeft;
    // A stop or next-move request ends the test without a verdict, also one that a search
    // below left its subtree for and that is gone by now: the answer of a search the thread
    // left is no verdict (a mate it gives would be a false zugzwang proof, and at the root a
    // false key). The flag stays set for the caller, which deals with the request.
    auto interrupted = [&] { return IsStopThreadOrNextMove() || LeftForNextMove(info); };
    // The depth bound: a third of the remaining plies, made odd, plus one; 14 at most.
    const uint16_t G = (uint16_t)std::min(std::max((R / 3) | 1, 3) + 1, 14);
    // Black to move mated soon, White to move not.
    for (uint16_t d = 2; d <= G; d = (uint16_t)(d + 2)) {
        // White passes; the position with Black to move is searched to d plies.
        TChessboard passLocal, rebasedLocal, searchedLocal;
        TChessboard* pass = PushWhiteNullMove(*this, passLocal);
        TChessboard* rebased = RebasedCopy(*pass, d, (unsigned)(R - 1), rebasedLocal);
        rebased->m_pParent = pass;
        const uint32_t rebasedParams = rebased->m_nHeuristicsParams;
        SetBlockedPawnsLevel(*rebased, (int16_t)d);
        rebased->m_nPliesLeft = (uint16_t)(d + 1);
        TChessboard* searched = PushWhiteNullMove(*rebased, searchedLocal);
        const signed char blackMated = searched->FindMate_BlackMoves<false, mode>();
        UnsetBlockedPawnsLevel(*rebased, rebasedParams);
        if (interrupted()) return false;
        // Black to move must be mated within these plies; else a deeper probe may show it.
        if (blackMated != 1) continue;
        // White to move must not mate within d + 3 plies.
        TChessboard directLocal;
        TChessboard* direct = RebasedCopy(*this, (uint16_t)(d + 3), (unsigned)(d + 4), directLocal);
        // The copy stands in for the node (same position, White to move), so it hangs under
        // the node's parent: linked under the node, the line would hold the position twice and
        // its parent chain would no longer alternate White and Black, which the repetition
        // tests rely on.
        direct->m_pParent = m_pParent;
        const uint32_t directParams = direct->m_nHeuristicsParams;
        SetBlockedPawnsLevel(*direct, (int16_t)(d + 3));
        const signed char whiteMates = direct->FindMate_WhiteMoves<false, mode, false>(true);
        UnsetBlockedPawnsLevel(*direct, directParams);
        if (interrupted()) return false;
        if (whiteMates == 1) return false;
        // A mutual zugzwang: the queen's triangle, when there is one, hands the move back.
        const TZugzwangTriangles triangles = GetZugzwangTriangles(queen);
        std::copy(triangles.squares, triangles.squares + ZT_ROOKS,
                  info.m_zugzwangRecord.m_arQueenSquares);
        std::copy(triangles.squares + ZT_ROOKS, std::end(triangles.squares),
                  info.m_zugzwangRecord.m_arRookSquares);
        info.m_setZugzwangTriangles = triangles.set;
        info.m_bDualZugzwangCheck = 0;
        info.m_bZTPositionSet = 0;
        m_wState |= 0x200;
        info.m_cLastZugzwangSquare = (signed char)queen;
        info.m_shLastZugzwangPly = R;
        if (triangles.squares[ZT_FIRST] == ZT_NONE) return false;
        info.m_zugzwangRecord.m_nPassPlies = (uint8_t)(d + 1);
        std::copy(m_arBoard, m_arBoard + 64, info.m_zugzwangRecord.m_arPosition);
        info.m_bDualZugzwangCheck = 1;
        info.m_bZTPositionSet = 1;
        m_nSpecialHeuristics |= SH_ZUGZWANGTRIANGLES;
        m_nHeuristicsParams = CalcHeuristicsParams<false>();
        // The probing instance, which does not look this node up in the register (it looks a
        // node up only on a restart after an unwinding): the caller takes the mating move the
        // search plays here as the key, and a register answer proves the mate without one.
        // Whatever an earlier search recorded is no move of this one.
        info.m_lastResultMove = TMove{0, 0, 0, 0};
        info.m_pLastResultNode = nullptr;
        const signed char mated = FindMate_WhiteMoves<false, mode, true>(true);
        m_nSpecialHeuristics &= ~(uint32_t)SH_ZUGZWANGTRIANGLES;
        m_nHeuristicsParams = CalcHeuristicsParams<false>();
        info.m_bDualZugzwangCheck = 0;
        if (mated == 1 && !LeftForNextMove(info)) {
            // The key is the mating move this node recorded, null when it proved the mate
            // without recording one (a split over level threads, an ordering's or a register's
            // proof). Neither the move a node below recorded last nor the thread's mating-move
            // slot stands in for it: the slot holds whatever mating move a short-mate finder
            // last found anywhere in the search, and either would be a false key.
            if (move)
                *move = info.m_pLastResultNode == this ? info.m_lastResultMove : TMove{0, 0, 0, 0};
            return true;
        }
        info.m_bZTPositionSet = 0;
        return false;
    }
    return false;
}

template bool TChessboard::IsItDualZugzwang<0>(TMove*);
template bool TChessboard::IsItDualZugzwang<1>(TMove*);
template bool TChessboard::IsItDualZugzwang<2>(TMove*);

bool TChessboard::MatchesZugzwangTriangle() const
{
    const TThreadInfo& info = GetThreadInfo();
    const unsigned char* registered = info.m_zugzwangRecord.m_arPosition;
    for (unsigned char sq = 0; sq < 64; ++sq) {
        const unsigned char mine = m_arBoard[sq], theirs = registered[sq];
        // A plain pawn by its code: a pawn held by the no-advance mark where the registered
        // position differs keeps the two apart, and the triangle's heuristic leaves such a
        // position, the cautious side.
        if (mine == theirs || mine == BP) continue;
        if (theirs == BP && mine != WQ) continue;
        if (mine + theirs == WQ && (!mine || !theirs) &&
            Holds(info.m_zugzwangRecord.m_arQueenSquares, sq))
            continue;
        if (mine + theirs == BR && (!mine || !theirs) &&
            Holds(info.m_zugzwangRecord.m_arRookSquares, sq))
            continue;
        return false;
    }
    return true;
}

unsigned char TChessboard::FindDualZugzwangMoves(TMove* moves)
{
    if (m_arPieceCount[PC_WQ] != 1 || m_arPieceCount[PC_BR] < 1) {
        m_nSpecialHeuristics &= ~(uint32_t)SH_ZUGZWANGTRIANGLES;
        m_nHeuristicsParams = CalcHeuristicsParams<false>();
        return 0;
    }
    const unsigned char* record = GetThreadInfo().m_zugzwangRecord.m_arQueenSquares;
    unsigned char queen = 64;
    for (unsigned char sq = 0; sq < 64; ++sq)
        if (m_arBoard[sq] == WQ) queen = sq;
    if (queen == 64) return 0;
    if (queen != record[ZT_MAIN]) {
        const unsigned char to = queen == record[ZT_FIRST] ? record[ZT_MAIN] : record[ZT_FIRST];
        moves[0] = TMove{queen, to, 0, 0};
        return 1;
    }
    unsigned char n = 0;
    if (record[ZT_THIRD] != ZT_NONE) moves[n++] = TMove{queen, record[ZT_THIRD], 0, 0};
    if (record[ZT_SECOND] != ZT_NONE) moves[n++] = TMove{queen, record[ZT_SECOND], 0, 0};
    if (n == 2 && !IsQuickMateForNonCompliantAnswer(moves[0])) std::swap(moves[0], moves[1]);
    return n;
}

void TChessboard::SortUpCompliantMoves(unsigned char count, TMove* moves)
{
    TMove candidates[2];
    const unsigned char n = FindDualZugzwangMoves(candidates);
    if (count <= 1 || n == 0) return;
    for (unsigned char i = 1; i < count; ++i)
        for (unsigned char c = 0; c < n; ++c)
            if (moves[i] == candidates[c]) {
                const TMove front = moves[i];
                for (unsigned char j = i; j > 0; --j) moves[j] = moves[j - 1];
                moves[0] = front;
            }
}

bool TChessboard::IsQuickMateForNonCompliantAnswer(TMove move)
{
    TChessboard childLocal;
    TChessboard* child = MakeChildCopy(childLocal);
    if (!child->MakeWhiteMove<0, false, false>(move)) return false;
    TMove replies[MOVE_LIST_CAPACITY + 1];
    unsigned char n = GenerateBlackMoves(*child, replies);
    if ((child->m_byFlags & 3) && child->m_chBlackKingChecker == NO_SQUARE)
        replies[n++] = TMove{child->BlackKingSquare(), child->BlackKingSquare(), 0, 0};
    if (n == 0) return true;
    bool mated = true;
    const TReplySweep sweep = SweepBlackReplies(*child, replies, n, [&](TChessboard& answer, int) {
        if (answer.m_arPieceCount[PC_WQ] == 1 && answer.m_arPieceCount[PC_BR] >= 1 &&
            answer.MatchesZugzwangTriangle())
            return false;
        // The first answer that leaves the pattern decides.
        const uint16_t limit = std::min<uint16_t>(answer.m_nPliesLeft, 13);
        const uint32_t word = answer.m_nSpecialHeuristics, params = answer.m_nHeuristicsParams;
        mated = false;
        for (uint16_t j = 1; j <= limit && !mated; j += 2) {
            answer.m_nPliesLeft = j;
            answer.m_nSpecialHeuristics = word & ~(uint32_t)SH_ZUGZWANGTRIANGLES;
            answer.m_nHeuristicsParams = answer.CalcHeuristicsParams<false>();
            mated = answer.FindMate_WhiteMoves<false, 0, false>(true) == 1;
            answer.m_nSpecialHeuristics = word;
            answer.m_nHeuristicsParams = params;
        }
        return true;
    });
    return sweep != TReplySweep::SureDefence && mated;
}

