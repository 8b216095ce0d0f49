// Zugzwang positions of the mate search: the zugzwang-triangle manoeuvre of a lone white queen
// against a black rook shielding its king, as the thread record registers it, and the moves
// back to zugzwang positions the problem registered. Until the dual-zugzwang test is built no
// position is taken for one.
#include "chess/board/chessboard.h"

#include <algorithm>
#include <utility>

#include "chess/problems/problem.h"
#include "chess/search/mate_search_impl.h"

using namespace mate_search;

namespace {

// Layout of the thread record's zugzwang-triangle record: the queen's first, second and third
// triangle squares and its main square, three rook squares, the length byte, then the 64 bytes
// of the registered position. 255 marks a square that is not set.
enum : unsigned { ZT_FIRST = 0, ZT_SECOND = 1, ZT_THIRD = 2, ZT_MAIN = 3, ZT_ROOKS = 4, ZT_BOARD = 8 };
constexpr unsigned char ZT_NONE = 255;

bool IsQueenSquare(const unsigned char* record, unsigned char square)
{
    for (unsigned k = ZT_FIRST; k <= ZT_MAIN; ++k)
        if (record[k] == square) return true;
    return false;
}

bool IsRookSquare(const unsigned char* record, unsigned char square)
{
    for (unsigned k = ZT_ROOKS; k < ZT_ROOKS + 3; ++k)
        if (record[k] == square) return true;
    return false;
}

}  // namespace

bool TChessboard::IsMoveByBlackPawnBlockedForZugzwang(bool) const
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

template <int mode>
bool TChessboard::IsItDualZugzwang(TMove*)
{
    return false;
}

template bool TChessboard::IsItDualZugzwang<0>(TMove*);
template bool TChessboard::IsItDualZugzwang<1>(TMove*);
template bool TChessboard::IsItDualZugzwang<2>(TMove*);

bool TChessboard::MatchesZugzwangTriangle() const
{
    const unsigned char* record = GetThreadInfo().m_zugzwangRecord;
    const unsigned char* registered = record + ZT_BOARD;
    for (unsigned char sq = 0; sq < 64; ++sq) {
        const unsigned char mine = m_arBoard[sq], theirs = registered[sq];
        if (mine == theirs || mine == BP) continue;
        if (theirs == BP && mine != WQ) continue;
        if (mine + theirs == WQ && (!mine || !theirs) && IsQueenSquare(record, sq)) continue;
        if (mine + theirs == BR && (!mine || !theirs) && IsRookSquare(record, sq)) continue;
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
    const unsigned char* record = GetThreadInfo().m_zugzwangRecord;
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
    for (unsigned char i = 0; i < n; ++i) {
        TChessboard answerLocal;
        TChessboard* answer = child->MakeChildCopy(answerLocal);
        TMove reply = replies[i];
        const signed char made = answer->MakeBlackMove<0, false, false>(reply, false);
        if (made == 0) continue;
        if (made < 0) return false;
        if (answer->m_arPieceCount[PC_WQ] == 1 && answer->m_arPieceCount[PC_BR] >= 1 &&
            answer->MatchesZugzwangTriangle())
            continue;
        // The first answer that leaves the pattern decides.
        const uint16_t limit = std::min<uint16_t>(answer->m_nPliesLeft, 13);
        const uint32_t word = answer->m_nSpecialHeuristics, params = answer->m_nHeuristicsParams;
        bool mated = false;
        for (uint16_t j = 1; j <= limit && !mated; j += 2) {
            answer->m_nPliesLeft = j;
            answer->m_nSpecialHeuristics = word & ~(uint32_t)SH_ZUGZWANGTRIANGLES;
            answer->m_nHeuristicsParams = answer->CalcHeuristicsParams<false>();
            mated = answer->FindMate_WhiteMoves<false, 0, false>(true) == 1;
            answer->m_nSpecialHeuristics = word;
            answer->m_nHeuristicsParams = params;
        }
        return mated;
    }
    return true;
}

unsigned char TChessboard::FindZugzwangMoves(TMove*)
{
    // The way back to a registered zugzwang position is not searched yet: no move qualifies.
    return 0;
}
