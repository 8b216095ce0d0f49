// Whether the white king may stand on a square of the sea-snake manoeuvre: with the king put
// there and Black to move, every Black move but the pendulum's must be illegal, mated at once,
// mated quickly, or answered by a White move after which Black can only take its move back.
// Also the quick-mate probe that ignores the pendulum's quiet moves, the black king against
// two white pawns, and the map of squares Black does not attack.
//
// No move is ever made on a node without plies left: a step that would need one counts as
// the answer that keeps the king off the square.

#include <algorithm>
#include <cstdlib>

#include "chess/board/core/square_geometry.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/sea_snake/sea_snake_walk_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"
#include "chess/search/threads/thread_info.h"

using namespace sea_snake;
using mate_search::GenerateWhiteCaptures;
using mate_search::GenerateWhiteMoves;
using short_mates::GenerateReplies;
using short_mates::MateInTwoWithinThreePlies;
using TB = TChessboard;

namespace {

// Whether a black pawn on `square` attacks the white king (a black pawn takes towards the
// first rank).
bool BlackPawnChecksFrom(const TChessboard& node, int square)
{
    const int king = node.WhiteKingSquare();
    return RankOf(square) == RankOf(king) + 1 && std::abs(FileOf(square) - FileOf(king)) == 1;
}

bool IsWhiteFigure(unsigned char code)
{
    if (!(code & WHITE)) return false;
    const unsigned char type = code & PT_MASK;
    return type == PT_QUEEN || type == PT_ROOK || type == PT_BISHOP || type == PT_KNIGHT;
}

// White to move: a mate in at most two moves, looking at most nine plies deep (the forms for
// three, five and nine plies; a deeper node on a copy cut to nine). A is the register mode of
// the mate-in-two finder.
template <signed char RegisterMode>
bool QuickMateWithinNinePlies(const TChessboard& node)
{
    const int p = node.m_nPliesLeft;
    if (p == 0) return false;
    if (p == 1) return node.FindMoveThatMates<0, 0, true>() != 0;
    if (p <= 3) return node.__FindMoveThatMatesInTwoMoves<RegisterMode, 0, 0, false>() != 0;
    if (p <= 5) return node.__FindMoveThatMatesInTwoMoves<RegisterMode, 0, 2, false>() != 0;
    if (p <= 9) return node.__FindMoveThatMatesInTwoMoves<RegisterMode, 0, 3, false>() != 0;
    TChessboard local;
    TChessboard* cut = node.m_pStack ? &node.m_pStack->m_pBoards[node.m_nPliesLeft] : &local;
    *cut = node;
    cut->m_nPliesLeft = 9;
    return cut->__FindMoveThatMatesInTwoMoves<RegisterMode, 0, 3, false>() != 0;
}

// White to move: the plain mate in two within three plies; nothing without plies left.
bool QuickMateWithinThreePlies(const TChessboard& node)
{
    return node.m_nPliesLeft != 0 && MateInTwoWithinThreePlies(node);
}

// White to move: the mate probe of the reply test of depth K.
template <signed char Depth, signed char RegisterMode>
bool ReplyQuickMate(const TChessboard& node)
{
    if constexpr (Depth >= 1)
        return QuickMateWithinNinePlies<RegisterMode>(node);
    else
        return QuickMateWithinThreePlies(node);
}

// White to move after Black's defence: the probe of the another-defence test of depth K (a
// mate in two, the extended form within five plies from depth 2 up).
template <signed char Depth>
bool DefenceQuickMate(const TChessboard& node)
{
    const int p = node.m_nPliesLeft;
    if (p == 0) return false;
    if (p == 1) return node.FindMoveThatMates<0, 0, true>() != 0;
    if (p <= 3) return node.__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0;
    if constexpr (Depth >= 2) {
        if (p <= 5) return node.__FindMoveThatMatesInTwoMoves<0, 0, 1, false>() != 0;
        TChessboard local;
        TChessboard* cut = node.m_pStack ? &node.m_pStack->m_pBoards[node.m_nPliesLeft] : &local;
        *cut = node;
        cut->m_nPliesLeft = 5;
        return cut->__FindMoveThatMatesInTwoMoves<0, 0, 1, false>() != 0;
    } else {
        return MateInTwoWithinThreePlies(node);
    }
}

// White passes on a copy of a node with White to move: the null move of the white king, one
// ply less, White out of check, Black's check state kept. Null without plies left.
TChessboard* WhitePassOn(const TChessboard& node, TChessboard& local)
{
    if (node.m_nPliesLeft == 0) return nullptr;
    TChessboard* pass = node.MakeChildCopy(local);
    PassTurn(*pass);
    pass->m_chWhiteKingChecker = NO_SQUARE;
    return pass;
}

}  // namespace

signed char TChessboard::SeaSnakePendulumSquare(const TSeaSnakeInfo& info) const
{
    if (info.m_cPendulumSquare2 == -1) return -1;
    const unsigned char piece = static_cast<unsigned char>(info.m_cPendulumPiece);
    const int two = info.m_cPendulumSquare2, one = info.m_cPendulumSquare1;
    if (IsSquare(two) && m_arBoard[two] == piece) return static_cast<signed char>(two);
    if (IsSquare(one) && m_arBoard[one] == piece) return static_cast<signed char>(one);
    const signed char square = TryGetTriangularPendulumPos<true>(info);
    return square < -1 ? -1 : square;
}

bool TChessboard::IsBlackKingVsTwoWhitePawnsPosType() const
{
    if (m_arPieceCount[PC_WQ] || m_arPieceCount[PC_WR] || m_arPieceCount[PC_WB] || m_arPieceCount[PC_WN])
        return false;
    const int k = m_posBlackKing.x;
    if (m_posBlackKing.y != 7 || k < 1 || k > 6) return false;
    if (m_arBoard[5 * 8 + k - 1] != WP || m_arBoard[5 * 8 + k + 1] != WP) return false;
    for (int rank : {6, 7})
        for (int file : {k - 1, k + 1}) {
            if (m_arBoard[rank * 8 + file] != 0) return false;
            if (IsSquareAttackedByBlack<false>(static_cast<char>(file), static_cast<char>(rank))) return false;
        }
    return true;
}

template <bool Reserved1, bool Reserved2>
bool TChessboard::IsQuickMateAfterMoveByAnyFigureButPendulum(const TSeaSnakeInfo* info) const
{
    // The pendulum's square.
    int pendulum = -1;
    if (m_nSpecialHeuristics & SH_SEASNAKE) {
        if (m_pStack) pendulum = SeaSnakePendulumSquare(GetThreadInfo().m_seaSnakeInfo);
    } else if (info) {
        const int two = info->m_cPendulumSquare2;
        pendulum = IsSquare(two) && (m_arBoard[two] & BLACK) ? two : info->m_cPendulumSquare1;
    }
    TMove moves[kSideMoves];
    const int count = GenerateReplies(*this, moves);
    if (count == 0) return true;
    if (m_nPliesLeft == 0) return false;
    for (int i = 0; i < count; ++i) {
        const TMove& m = moves[i];
        if (m.from == pendulum && m_arBoard[m.to] == 0) continue;
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove move = m;
        const signed char made = child->MakeBlackMove<0, false, false>(move, false);
        if (made == 0) continue;
        if (made < 0) return false;
        if (IsBlackPawnCode(m_arBoard[m.from]) && m_arBoard[m.to] == 0 && m.from != m.to && (m.promotion & 0x1F) == 0 &&
            (m.from & 7) == (m.to & 7)) {
            bool whiteBelow = false;
            for (int sq = m.to - 8; sq >= 0 && !whiteBelow; sq -= 8) whiteBelow = (m_arBoard[sq] & WHITE) != 0;
            if (whiteBelow && !child->IsItBlackPawnsAttackOnWhiteFigure<true>()) continue;
        }
        if (!QuickMateWithinThreePlies(*child)) return false;
    }
    return true;
}
template bool TChessboard::IsQuickMateAfterMoveByAnyFigureButPendulum<true, true>(const TSeaSnakeInfo*) const;

template <int Depth>
bool TChessboard::IsQuickMateOrPromo() const
{
    if (FindMoveThatMates<0, 0, true>()) return true;
    TMove moves[kSideMoves];
    const int count = GenerateWhiteMoves(*this, moves);
    for (int i = 0; i < count; ++i) {
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove move = moves[i];
        if (!child->MakeWhiteMove<0, false, false>(move)) continue;
        if ((child->m_lastMove.promotion & PT_MASK) == PT_QUEEN &&
            !child->CouldBlackCapture<false, 0, false>(static_cast<char>(move.to & 7), static_cast<char>(move.to >> 3)))
            return true;
        if constexpr (Depth > 0)
            if (m_nPliesLeft >= 2 && child->IsQuickMateOrPromoAfterAnyDefence<Depth - 1>()) return true;
    }
    return false;
}

template <int Depth>
bool TChessboard::IsQuickMateOrPromoAfterAnyDefence() const
{
    TMove moves[kSideMoves];
    const int count = GenerateReplies(*this, moves);
    bool legal = false;
    for (int i = 0; i < count; ++i) {
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove move = moves[i];
        const signed char made = child->MakeBlackMove<0, false, false>(move, false);
        if (made == 0) continue;
        if (made < 0 || !child->IsQuickMateOrPromo<Depth>()) return false;
        legal = true;
    }
    return legal || m_chBlackKingChecker != NO_SQUARE;
}
#define SEA_SNAKE_QUICK_PROMO(N)                                          \
    template bool TChessboard::IsQuickMateOrPromo<N>() const;            \
    template bool TChessboard::IsQuickMateOrPromoAfterAnyDefence<N>() const;
SEA_SNAKE_QUICK_PROMO(0)
SEA_SNAKE_QUICK_PROMO(1)
SEA_SNAKE_QUICK_PROMO(2)
SEA_SNAKE_QUICK_PROMO(3)
#undef SEA_SNAKE_QUICK_PROMO

template <signed char Depth>
bool TChessboard::IsDefenceOtherThanMoveBack(TMove last) const
{
    TMove moves[kSideMoves];
    const int count = GenerateReplies(*this, moves);
    if (count == 0) return false;
    // Black's moves cannot be played here: Black is taken to have a defence.
    if (m_nPliesLeft == 0) return true;
    for (int i = 0; i < count; ++i) {
        const TMove& m = moves[i];
        if (m.from == last.to && m.to == last.from) continue;
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove move = m;
        const signed char made = child->MakeBlackMove<0, false, false>(move, false);
        if (made == 0) continue;
        if (made < 0) return true;
        if (child->m_nPliesLeft >= 1 && child->FindMoveThatMates<0, 0, true>()) continue;
        if constexpr (Depth == 0)
            if (child->m_chWhiteKingChecker == NO_SQUARE) return true;
        if (DefenceQuickMate<Depth>(*child)) continue;
        if (m.to != last.from) return true;
        // Another piece (or the same by another way) fills the square Black's move left.
        const int p = child->m_nPliesLeft;
        if (p == 1) return true;
        const signed char spare = p == 3 ? child->HowManyBlackFiguresCanMove<true, 1, 1, false, 0, false, false, 0>()
                                         : child->HowManyBlackFiguresCanMove<true, 1, 2, false, 0, false, false, 0>();
        if (spare != 0) return true;
    }
    return false;
}

template <signed char Depth>
bool TChessboard::IsQuickMateOrMoveBackNecessary(TMove reply, TCustomSetOfSquares<23>* forced,
                                                 const TSeaSnakeInfo* info) const
{
    // A. A quick mate.
    if (ReplyQuickMate<Depth, 0>(*this)) return true;
    // White's answer and Black's next move need two plies.
    if (m_nPliesLeft < 2) return false;
    // B. A forcing capture.
    if constexpr (Depth >= 2) {
        TMove captures[kSideMoves];
        const int n = GenerateWhiteCaptures(*this, captures);
        for (int i = 0; i < n; ++i) {
            TChessboard local1;
            TChessboard* c1 = MakeChildCopy(local1);
            TMove w = captures[i];
            w.promotion &= 0x1F;
            if (!c1->MakeWhiteMove<0, false, false>(w)) continue;
            const bool check = c1->m_chBlackKingChecker != NO_SQUARE;
            const bool tookFigure = IsBlackFigure(m_arBoard[w.to]);
            if (!check &&
                !(tookFigure && !c1->CouldBlackCapture<false, 0, false>(static_cast<char>(w.to & 7),
                                                                          static_cast<char>(w.to >> 3))))
                continue;
            TMove replies[kSideMoves];
            const int r = GenerateReplies(*c1, replies);
            if (r == 0) {
                if (check) return true;
                continue;
            }
            bool probed = false, failed = false;
            for (int j = 0; j < r && !failed; ++j) {
                TChessboard local2;
                TChessboard* c2 = c1->MakeChildCopy(local2);
                TMove move = replies[j];
                const signed char made = c2->MakeBlackMove<0, false, false>(move, false);
                if (made == 0) continue;
                if (made < 0) {
                    failed = true;
                    break;
                }
                const unsigned char mover = c2->m_arBoard[replies[j].to];
                bool answered = false;
                // The king takes a checking pawn that nothing defends. The pawn is asked whether
                // it attacks the king, not the check state, which names no square in a double
                // check: a pawn's check beside a line piece it uncovers leaves the king only king
                // moves, and taking the pawn is one of them.
                if (IsBlackPawnCode(mover) && c2->m_chWhiteKingChecker != NO_SQUARE &&
                    BlackPawnChecksFrom(*c2, replies[j].to) &&
                    !c2->IsSquareAttackedByBlack<true>(static_cast<char>(replies[j].to & 7),
                                                       static_cast<char>(replies[j].to >> 3))) {
                    TChessboard lifted = *c2;
                    lifted.TakePieceOff(static_cast<char>(replies[j].to), mover);
                    TCustomSetOfSquares<23> scratch;
                    scratch.Clear();
                    TCustomSetOfSquares<23>& set = forced ? *forced : scratch;
                    answered = lifted.IsSquareSafeForWhiteKingInSeaSnake<std::min<signed char>(Depth, 3)>(
                        static_cast<signed char>(replies[j].to & 7), static_cast<signed char>(replies[j].to >> 3),
                        GetThreadInfo().m_seaSnakeInfo, set, nullptr);
                }
                if (!answered) {
                    probed = true;
                    answered = ReplyQuickMate<1, 1>(*c2);
                }
                if constexpr (Depth >= 4)
                    if (!answered && tookFigure && c2->m_nPliesLeft != 0)
                        answered = c2->FindMoveThatMatesInFourMoves<true, false>();
                if (!answered && tookFigure && !IsWhiteFigure(c1->m_arBoard[replies[j].to]))
                    answered = c1->IsQuickMateAfterMoveByAnyFigureButPendulum<true, true>(info);
                if (!answered) failed = true;
            }
            if (!failed && (probed || check)) return true;
        }
    }
    // C. A White answer after which Black can only move back.
    if (m_pParent && reply.from != reply.to && m_pParent->m_arBoard[reply.to] != 0) return false;
    TMove moves[kSideMoves];
    const int n = GenerateWhiteMoves(*this, moves);
    bool result = false;
    const unsigned char king = WhiteKingSquare();
    for (int i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove w = moves[i];
        w.promotion &= 0x1F;
        if (!child->MakeWhiteMove<0, false, false>(w)) continue;
        if (IsBlackFigure(m_arBoard[w.to]) && child->IsQuickMateAfterMoveByAnyFigureButPendulum<true, true>(info))
            return true;
        if (!child->IsDefenceOtherThanMoveBack<Depth>(reply)) {
            if (!forced) return true;
            result = true;
            if (w.from == king) forced->Insert(w.to);
        }
    }
    return result;
}

template <signed char Depth>
bool TChessboard::__IsSquareSafeForWhiteKingInSeaSnake(signed char file, signed char rank, const TSeaSnakeInfo& info,
                                                       TCustomSetOfSquares<23>& forced, bool /*Reserved1*/,
                                                       void* /*Reserved2*/) const
{
    if (IsWhiteToMove()) {
        TChessboard local;
        const TChessboard* pass = WhitePassOn(*this, local);
        return pass && pass->__IsSquareSafeForWhiteKingInSeaSnake<Depth>(file, rank, info, forced, false, nullptr);
    }
    // The king is put on the square of a copy; this node stays as it is.
    TChessboard work = *this;
    const bool twoPawns = IsBlackKingVsTwoWhitePawnsPosType();
    const int s = rank * 8 + file;
    const unsigned char king = WhiteKingSquare();
    if (m_arBoard[s] != 0 && s != king) work.TakePieceOff(static_cast<char>(s), m_arBoard[s]);
    // The king on a guarded square, empty or not, lifts the don't-let-figure-unblock rule.
    if (work.m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) {
        bool guarded = false;
        for (unsigned char square : m_arDLFUSquares) guarded |= square == s;
        if (guarded) {
            work.m_nSpecialHeuristics &= ~static_cast<uint32_t>(SH_DONTLETFIGUREUNBLOCK);
            work.m_nHeuristicsParams = work.CalcHeuristicsParams<false>();
        }
    }
    work.m_arBoard[king] = 0;
    work.m_arBoard[s] = WK;
    work.m_posWhiteKing = TPos::FromSquare(static_cast<unsigned char>(s));
    unsigned char attackers[16];
    if (work.IsSquareAttackedByWhite3<TB::INCL_KING, TB::INCL_PINNED, TB::ALL_ATTACKERS, TB::EXCL_BATTERIES>(
            static_cast<char>(m_posBlackKing.x), static_cast<char>(m_posBlackKing.y), attackers))
        work.m_chBlackKingChecker = attackers[0] & 63;
    const int pendulum = work.SeaSnakePendulumSquare(info);
    TMove moves[kSideMoves];
    const int count = GenerateReplies(work, moves);
    if (count == 0) return true;
    // Black's moves cannot be played without plies left.
    if (work.m_nPliesLeft == 0) return false;
    const TCustomSetOfSquares<23>* free = m_pStack ? &GetThreadInfo().m_seaSnakeFreeBlackPieces : nullptr;
    int figureChecks = -1;  // whether some black figure can give check now, asked once
    const unsigned char blackKing = work.BlackKingSquare();
    for (int i = 0; i < count; ++i) {
        const TMove& m = moves[i];
        if (m.from == pendulum) continue;
        if (twoPawns && m.from == blackKing) continue;
        if (IsBlackPawnCode(work.m_arBoard[m.from])) {
            if (!work.CouldBlackPawnCaptureFrom(static_cast<char>(m.to))) continue;
            if (figureChecks < 0) {
                figureChecks = 0;
                for (int sq = 0; sq < 64 && !figureChecks; ++sq)
                    if (IsBlackFigure(work.m_arBoard[sq]))
                        figureChecks = work.CanBlackPieceCheck<true, false>(static_cast<char>(sq)) ? 1 : 0;
            }
            if (figureChecks || !work.IsCheckByBlackPossibleAfter<true, true>(m)) continue;
        }
        if (free && free->Contains(m.from)) return true;
        TChessboard local;
        TChessboard* child = work.MakeChildCopy(local);
        TMove move = m;
        const signed char made = child->MakeBlackMove<0, false, false>(move, false);
        if (made == 0) continue;
        if (made < 0) return false;
        if (child->m_nPliesLeft >= 1 && child->FindMoveThatMates<0, 0, true>()) continue;
        const bool answered = pendulum == -1
                                  ? child->IsQuickMateOrMoveBackNecessary<Depth + 1>(m, &forced, &info)
                                  : child->IsQuickMateOrMoveBackNecessary<Depth>(m, &forced, &info);
        if (!answered) return false;
    }
    return true;
}

template <signed char Depth>
bool TChessboard::IsSquareSafeForWhiteKingInSeaSnake(signed char file, signed char rank, const TSeaSnakeInfo& info,
                                                     TCustomSetOfSquares<23>& forced, bool* pawnCapture) const
{
    if (IsWhiteToMove()) {
        TChessboard local;
        const TChessboard* pass = WhitePassOn(*this, local);
        if (pawnCapture) *pawnCapture = false;
        return pass && pass->IsSquareSafeForWhiteKingInSeaSnake<Depth>(file, rank, info, forced, pawnCapture);
    }
    if (pawnCapture) *pawnCapture = false;
    const int s = rank * 8 + file;
    const unsigned char code = m_arBoard[s];
    const bool takesPendulum =
        info.m_cPendulumSquare1 == s && code == static_cast<unsigned char>(info.m_cPendulumPiece) && code != 0;
    if (!(code == 0 || IsBlackPawnCode(code) || code == WK || takesPendulum)) return false;
    // Attacked with the king lifted (an x-ray through its square counts).
    TChessboard lifted = *this;
    lifted.m_arBoard[WhiteKingSquare()] = 0;
    if (!lifted.IsSquareAttackedByBlack<true>(file, rank))
        return __IsSquareSafeForWhiteKingInSeaSnake<Depth>(file, rank, info, forced, false, nullptr);
    if (!pawnCapture || !BlackPawnAttacks(file, rank) || rank == 7) return false;
    // Only black pawns attack it: the king may take them when each stands undefended on a
    // safe square and the square is safe once they are gone.
    int pawns[2], count = 0;
    for (int df : {-1, 1})
        if (OnBoard(file + df, rank + 1) && IsBlackPawnCode(m_arBoard[(rank + 1) * 8 + file + df]))
            pawns[count++] = (rank + 1) * 8 + file + df;
    TChessboard without = *this;
    for (int i = 0; i < count; ++i) without.TakePieceOff(static_cast<char>(pawns[i]), m_arBoard[pawns[i]]);
    if (without.IsSquareAttackedByBlack<true>(file, rank)) return false;
    TCustomSetOfSquares<23> scratch;
    for (int i = 0; i < count; ++i) {
        const char pf = static_cast<char>(pawns[i] & 7), pr = static_cast<char>(pawns[i] >> 3);
        if (IsSquareAttackedByBlack<true>(pf, pr)) return false;
        scratch.Clear();
        if (!IsSquareSafeForWhiteKingInSeaSnake<Depth>(pf, pr, info, scratch, nullptr)) return false;
    }
    scratch.Clear();
    *pawnCapture = without.IsSquareSafeForWhiteKingInSeaSnake<Depth>(file, rank, info, scratch, nullptr);
    return false;
}

#define SEA_SNAKE_SAFETY_DEPTH(D)                                                                               \
    template bool TChessboard::IsSquareSafeForWhiteKingInSeaSnake<D>(signed char, signed char, const TSeaSnakeInfo&, \
                                                                     TCustomSetOfSquares<23>&, bool*) const;   \
    template bool TChessboard::__IsSquareSafeForWhiteKingInSeaSnake<D>(                                         \
        signed char, signed char, const TSeaSnakeInfo&, TCustomSetOfSquares<23>&, bool, void*) const;
SEA_SNAKE_SAFETY_DEPTH(0)
SEA_SNAKE_SAFETY_DEPTH(1)
SEA_SNAKE_SAFETY_DEPTH(2)
SEA_SNAKE_SAFETY_DEPTH(3)
SEA_SNAKE_SAFETY_DEPTH(4)
#undef SEA_SNAKE_SAFETY_DEPTH
template bool TChessboard::IsQuickMateOrMoveBackNecessary<0>(TMove, TCustomSetOfSquares<23>*, const TSeaSnakeInfo*) const;
template bool TChessboard::IsQuickMateOrMoveBackNecessary<2>(TMove, TCustomSetOfSquares<23>*, const TSeaSnakeInfo*) const;

template <char Depth>
void TChessboard::FillSquaresNotAttackedByBlack(signed char* map, const TSeaSnakeInfo* info) const
{
    TCustomSetOfSquares<23> scratch;
    for (int s = 0; s < 64; ++s) {
        const char f = static_cast<char>(s & 7), r = static_cast<char>(s >> 3);
        map[s] = IsSquareAttackedByBlack<true>(f, r) ? 0 : 1;
        if (map[s] && info) {
            scratch.Clear();
            if (!IsSquareSafeForWhiteKingInSeaSnake<Depth>(f, r, *info, scratch, nullptr)) map[s] = 0;
        }
    }
}
template void TChessboard::FillSquaresNotAttackedByBlack<0>(signed char*, const TSeaSnakeInfo*) const;
template void TChessboard::FillSquaresNotAttackedByBlack<2>(signed char*, const TSeaSnakeInfo*) const;
