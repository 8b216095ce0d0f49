// When the sea-snake pattern is threatened: a blocked black figure got loose, or a black figure
// gave check. These small searches decide whether White still wins quickly: by mating or
// forcing the loose figure back to the square it came from within a budget of plies, or by a
// reply to the check after which no black figure can break loose.
//
// Every move is made on a copy in the node stack's slot below its node; a node with one ply
// left answers without growing the tree, so no node with negative plies is ever made.

#include <cstdlib>
#include <cstring>

#include "chess/board/core/heuristics_word_scope.h"
#include "chess/board/tactics/node_stack_impl.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/problems/problem.h"
#include "chess/search/sea_snake/sea_snake_records.h"
#include "chess/search/sea_snake/sea_snake_walk_impl.h"
#include "chess/search/threads/thread_info.h"

using namespace sea_snake;

namespace {

bool IsPromotionMove(const TMove& move) { return (move.promotion & 0x1F) != 0; }

// A figure (not a pawn or king) of either colour.
bool IsFigure(unsigned char code)
{
    const unsigned char type = code & PT_MASK;
    return code != 0 && (type == PT_QUEEN || type == PT_ROOK || type == PT_BISHOP || type == PT_KNIGHT);
}

bool OnOneLine(int a, int b)
{
    const int df = (a & 7) - (b & 7), dr = (a >> 3) - (b >> 3);
    return df == 0 || dr == 0 || std::abs(df) == std::abs(dr);
}

// Whether c lies on the line through a and b.
bool Collinear(int a, int b, int c)
{
    const int ax = (b & 7) - (a & 7), ay = (b >> 3) - (a >> 3), bx = (c & 7) - (a & 7), by = (c >> 3) - (a >> 3);
    return ax * by == ay * bx;
}

// White to move: the short mate test by remaining plies (mate in one, or in two on a copy cut
// to three plies).
bool ShortMate(const TChessboard& node, const TChessboard* parentOfCut)
{
    const int p = node.m_nPliesLeft;
    if (p == 0) return false;
    if (p == 1) return node.FindMoveThatMates<0, 0, true>() != 0;
    if (p <= 3) return node.__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0;
    TChessboard local;
    TChessboard* cut = node.MakeChildCopy(local);
    cut->m_nPliesLeft = 3;
    cut->m_pParent = const_cast<TChessboard*>(parentOfCut);
    return cut->__FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0;
}

// A quicker-mate look-up of the given depth with the sea snake suspended on the node.
template <int Plies>
bool QuickerMateWithoutSeaSnake(TChessboard& node)
{
    THeuristicsWordScope scope(node);
    scope.Set(node.m_nSpecialHeuristics & ~static_cast<uint32_t>(TChessboard::SH_SEASNAKE));
    return node.LookForQuickerMate<0, Plies, true, true>();
}

// Whether a white pawn of the seventh rank can promote at once.
bool WhiteCanPromoteAtOnce(const TChessboard& node)
{
    for (int s = 48; s < 56; ++s)
        if (node.m_arBoard[s] == WP && node.CanWhitePromoteImmediately<true, false, false>(static_cast<char>(s)))
            return true;
    return false;
}

// The black pawns that may take on `square` (one rank above it, a file to either side), each
// by the pawn test of the attack tables: a pawn whose pin keeps it from capturing there does
// not count.
int BlackPawnsThatMayTake(const TChessboard& node, int square)
{
    const int f = square & 7, r = square >> 3;
    int n = 0;
    for (int df : {-1, 1}) {
        if (!OnBoard(f + df, r + 1)) continue;
        const int pawn = (r + 1) * 8 + f + df;
        if (IsBlackPawnCode(node.m_arBoard[pawn]) && !BlackPinnedFor(node, pawn, square)) ++n;
    }
    return n;
}

}  // namespace

template <unsigned char ExtensionRules, unsigned char ExtensionRulesToo, bool Reserved, unsigned char HalfExtension>
bool TChessboard::FindMateOrForceReturn(uint16_t depth, signed char tracked, signed char home)
{
    // The rules are chosen by ExtensionRules alone; the second switch only follows it.
    static_assert(ExtensionRulesToo == (ExtensionRules == 2 ? 2 : 0));
    if (m_nPliesLeft == 0) return false;
    if (FindMoveThatMates<0, 0, true>()) return true;
    if (depth <= 1 || m_nPliesLeft <= 1) return false;
    // The register.
    if (m_pProblem && m_nTaskPlies >= 10 && IsComparable()) {
        unsigned char board[64];
        std::memcpy(board, m_arBoard, 64);
        bool placed = false;
        if (PlaceOneColourMarker(board, m_byFlags, placed) &&
            m_pProblem->m_tempRegister.IsMate(m_nPliesLeft, board, m_nSpecialHeuristics, m_nHeuristicsParams) > 0)
            return true;
    }
    // Quicker mate.
    if (depth >= 9 ? LookForQuickerMate<0, 9, true, true>()
        : depth >= 7 ? LookForQuickerMate<0, 7, true, true>()
        : depth >= 5 ? LookForQuickerMate<0, 5, true, true>()
                     : false)
        return true;
    const TMove blackLast = m_lastMove;
    const TChessboard* before = m_pParent;
    const bool promoted = IsPromotionMove(blackLast) && m_nPliesLeft > depth;
    // White's moves.
    TMove moves[kSideMoves];
    int count = WhiteMovesForReplies(*this, moves);
    if (depth >= 7) count = SortWhiteMovesInLFQMD(count, moves);
    if (count <= 0) return false;
    for (int i = 0; i < count; ++i) {
        const TMove m = moves[i];
        TChessboard childLocal;
        TChessboard* child = MakeChildCopy(childLocal);
        TMove made = m;
        if (!child->MakeWhiteMove<0, false, false>(made)) continue;
        // The extension.
        int e = 0;
        const bool recapturable = child->CouldBlackCapture<false, 0, false>(static_cast<char>(m.to & 7),
                                                                           static_cast<char>(m.to >> 3));
        const bool takesPromoted = promoted && m.to == blackLast.to && !recapturable;
        if constexpr (ExtensionRules == 1) {
            if (takesPromoted) e = 2 * HalfExtension;
        } else {
            bool byRule2 = true;
            if ((m.promotion & 0x1F) == PT_QUEEN && !recapturable) {
                const unsigned char took = before ? before->m_arBoard[blackLast.to] : 0;
                if (!IsFigure(took)) {
                    e = 6;
                    byRule2 = false;
                } else {
                    byRule2 = promoted;
                }
            }
            if (byRule2 && takesPromoted && depth >= 7 && before && before->m_chBlackKingChecker == NO_SQUARE) {
                const TMove whiteLast = before->m_lastMove;
                if (((whiteLast.promotion & 0x1F) == PT_QUEEN && IsPromotionMove(whiteLast)) ||
                    child->WasItMateThreat<3, true>(before))
                    e = 6;
            }
        }
        int d = static_cast<int>(depth) + e;
        if (child->IsPureEnPrise()) d -= 4;
        if (d < 3) d = 3;
        // Black's replies.
        TMove replies[kSideMoves];
        int n = BlackMovesForReplies(*child, replies);
        bool replied = false;
        if (depth >= 5) {
            bool flag = false;
            n = child->SortBlackMoves<false, 2, true>(n, replies, flag);
            if (n < 0) continue;
            replied = flag;
        }
        bool rejected = false;
        for (int j = 0; j < n && !rejected; ++j) {
            if (child->m_nPliesLeft == 0) break;
            TChessboard replyLocal;
            TChessboard* reply = child->MakeChildCopy(replyLocal);
            TMove answer = replies[j];
            const signed char r = reply->MakeBlackMove<0, false, false>(answer, false);
            if (r == 0) continue;
            if (r < 0 || (d >= 7 && reply->IsMateDoubtful<false, false>(nullptr) > 0)) {
                rejected = true;
                break;
            }
            signed char c = -1;
            if (tracked != -1 && m.to != static_cast<unsigned char>(tracked))
                c = replies[j].from == static_cast<unsigned char>(tracked) ? static_cast<signed char>(replies[j].to)
                                                                           : tracked;
            replied = true;
            if (home != -1 && c == home) continue;
            const uint16_t next = static_cast<uint16_t>(d - 2);
            const bool answered =
                HalfExtension == 5
                    ? reply->FindMateOrForceReturn<ExtensionRules, ExtensionRulesToo, Reserved, 3>(next, c, home)
                    : reply->FindMateOrForceReturn<ExtensionRules, ExtensionRulesToo, Reserved, HalfExtension>(
                          next, c, home);
            if (!answered) rejected = true;
        }
        if (rejected) continue;
        // A stalemate is no success.
        if (replied || child->m_chBlackKingChecker != NO_SQUARE) return true;
    }
    return false;
}
template bool TChessboard::FindMateOrForceReturn<1, 0, true, 5>(uint16_t, signed char, signed char);
template bool TChessboard::FindMateOrForceReturn<1, 0, true, 3>(uint16_t, signed char, signed char);
template bool TChessboard::FindMateOrForceReturn<2, 2, true, 3>(uint16_t, signed char, signed char);

template <int Reserved1, bool Reserved2>
bool TChessboard::WasItMateThreat(const TChessboard* ancestor)
{
    if (!ancestor || ancestor->m_chBlackKingChecker != NO_SQUARE || ancestor->m_nPliesLeft == 0) return false;
    // The nodes between are saved whole and put back after the probe, which reuses their
    // slots of the node stack.
    TChessboard* middle = m_pParent;
    const TChessboard savedSelf = *this;
    const TChessboard savedMiddle = middle ? *middle : *this;
    // Black passes in the ancestor's child slot.
    bool threat = false;
    {
        TChessboard passLocal;
        TChessboard* pass = ancestor->MakeChildCopy(passLocal);
        const unsigned char king = pass->BlackKingSquare();
        TMove null{king, king, 0, 0};
        pass->MakeBlackMove<0, false, false>(null, false);
        // With fewer than five plies the three-move test would only repeat the two-move test
        // just made (it falls back to it), so it is asked only where it can see further.
        threat = pass->FindMoveThatMates<0, 0, true>() != 0 || ShortMate(*pass, ancestor) ||
                 (pass->m_nPliesLeft >= 5 && pass->FindMoveThatMatesInThreeMoves<true>());
    }
    if (middle) *middle = savedMiddle;
    *this = savedSelf;
    return threat;
}
template bool TChessboard::WasItMateThreat<3, true>(const TChessboard*);

template <int Reserved>
unsigned char TChessboard::FilterOutBlackMovesWithFastMate(TMove* moves, unsigned char count) const
{
    unsigned char kept = 0;
    for (unsigned char i = 0; i < count; ++i) {
        if (m_nPliesLeft == 0) break;
        TChessboard local;
        TChessboard* reply = MakeChildCopy(local);
        TMove move = moves[i];
        if (reply->MakeBlackMove<0, false, false>(move, false) <= 0) continue;
        // The three-move test below five plies is the two-move test again (see above).
        if (ShortMate(*reply, this) || (reply->m_nPliesLeft >= 5 && reply->FindMoveThatMatesInThreeMoves<false>()))
            continue;
        moves[kept++] = moves[i];
    }
    return kept;
}
template unsigned char TChessboard::FilterOutBlackMovesWithFastMate<3>(TMove*, unsigned char) const;

template <bool Reserved>
bool TChessboard::CanWhiteForceMove(signed char from, signed char to)
{
    // White's check needs a ply; with only that one left a mating check still forces, and
    // the filters below keep no reply on a node without plies.
    if (m_nPliesLeft == 0) return false;
    TMove checks[kSideMoves];
    const int n = AllWhiteCheckingMoves(*this, checks);
    for (int i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove move = checks[i];
        if (!child->MakeWhiteMove<0, false, false>(move)) continue;
        TMove replies[kSideMoves];
        int r = BlackMovesForReplies(*child, replies);
        r = child->FilterOutIllegalBlackMoves<false>(replies, static_cast<unsigned char>(r));
        if (r == 0) {
            if (child->m_chBlackKingChecker != NO_SQUARE) return true;
            continue;
        }
        r = child->FilterOutBlackMovesWithFastMate<3>(replies, static_cast<unsigned char>(r));
        if (r == 1 && replies[0].from == static_cast<unsigned char>(from) && replies[0].to == static_cast<unsigned char>(to))
            return true;
    }
    return false;
}
template bool TChessboard::CanWhiteForceMove<true>(signed char, signed char);

template <signed char ReplyForm>
bool TChessboard::CanBlackFiguresBreakLooseInSeaSnake()
{
    if (m_nPliesLeft == 0 || !m_pStack) return false;
    const TSeaSnakeInfo& info = GetThreadInfo().m_seaSnakeInfo;
    const int two = info.m_cPendulumSquare2, one = info.m_cPendulumSquare1;
    const unsigned char pendulum = static_cast<unsigned char>(info.m_cPendulumPiece);
    // The checking move of two plies earlier (instance 2).
    const TMove check = m_pParent ? m_pParent->m_lastMove : TMove{255, 255, 0, 0};
    const int checkFrom = check.from, checkTo = check.to;
    TMove moves[kSideMoves];
    const int n = BlackMovesForReplies(*this, moves);
    if (n == 0) return false;
    for (int i = 0; i < n; ++i) {
        const TMove v = moves[i];
        const unsigned char piece = m_arBoard[v.from];
        const bool quietPawn = IsBlackPawnCode(piece) && m_arBoard[v.to] == 0 && v.from != v.to;
        if (quietPawn) continue;
        if (ReplyForm == 2 && v.from == checkTo && v.to == checkFrom) continue;
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove made = v;
        const signed char r = child->MakeBlackMove<0, false, false>(made, false);
        if (r == 0) continue;
        if (r < 0) return true;
        if (IsPromotionMove(v) &&
            !child->CanWhiteCaptureSafely<false>(static_cast<char>(v.to & 7), static_cast<char>(v.to >> 3)))
            return true;
        // A departure of the pendulum leaves its two squares.
        const bool fromPendulum = (v.from == two || v.from == one) && piece == pendulum;
        const bool departure = fromPendulum && v.to != two && v.to != one;
        const bool mate = departure ? QuickerMateWithoutSeaSnake<11>(*child) : QuickerMateWithoutSeaSnake<9>(*child);
        if (mate) continue;
        if constexpr (ReplyForm == 0) {
            return true;
        } else {
            const bool quiet = m_arBoard[v.to] == 0;
            if (v.from == checkTo && quiet) {
                // The checking figure goes on.
                const char tf = static_cast<char>(v.to & 7), tr = static_cast<char>(v.to >> 3);
                if (child->m_chWhiteKingChecker != NO_SQUARE && !child->CanWhiteCaptureSafely<false>(tf, tr)) return true;
                if (child->CanWhiteForceMove<true>(static_cast<signed char>(v.to), static_cast<signed char>(checkFrom)))
                    continue;
                bool pawnsLow = false;
                for (int s = 0; s < 16 && !pawnsLow; ++s) pawnsLow = IsBlackPawnCode(m_arBoard[s]);
                if (!info.m_bRunningBlackPawns || !pawnsLow) return true;
                // Two plies more for each black pawn that may take the figure on the first
                // rank (counted on the position before the move), so nine, eleven or thirteen.
                const int k = (v.to >> 3) == 0 ? BlackPawnsThatMayTake(*this, v.to) : 0;
                if (!child->FindMateOrForceReturn<2, 2, true, 3>(static_cast<uint16_t>(9 + 2 * k),
                                                                 static_cast<signed char>(v.to),
                                                                 static_cast<signed char>(checkFrom)))
                    return true;
                continue;
            }
            const bool swing = fromPendulum && (v.to == two || v.to == one);
            if (!quiet || v.from == checkTo || !(swing || departure)) return true;
            if (WhiteCanPromoteAtOnce(*child)) continue;
            if (swing && child->CanWhiteForceMove<true>(static_cast<signed char>(checkTo),
                                                         static_cast<signed char>(checkFrom)))
                continue;
            return true;
        }
    }
    return false;
}
template bool TChessboard::CanBlackFiguresBreakLooseInSeaSnake<0>();
template bool TChessboard::CanBlackFiguresBreakLooseInSeaSnake<2>();

bool TChessboard::AreBlackStillHelplessAfterFigureCheckInSeaSnake()
{
    // Short remainders: the quick-mate probe alone.
    switch (m_nPliesLeft) {
        case 0: return false;
        case 1: return FindMoveThatMates<0, 0, true>() != 0;
        case 3: return __FindMoveThatMatesInTwoMoves<0, 0, 0, false>() != 0;
        case 5: return QuickerMateWithoutSeaSnake<5>(*this);
        case 7: return QuickerMateWithoutSeaSnake<7>(*this);
        case 9: return QuickerMateWithoutSeaSnake<9>(*this);
        case 11: return QuickerMateWithoutSeaSnake<11>(*this);
        default: break;
    }
    // White moves at nodes with an odd number of plies left; a node with an even number below
    // thirteen (none of the search's) is answered no, which only withholds the shortcut the
    // answer gives the move generation: a no can prune nothing.
    if (m_nPliesLeft < 13) return false;
    TMove replies[kSideMoves];
    const int n = FindMoves4WhiteWhenChecked(replies);
    // The pin condition; without the node two plies up the checker must be pinned now.
    const int from = m_lastMove.from, to = m_lastMove.to;
    const TChessboard* twoUp = m_pParent ? m_pParent->m_pParent : nullptr;
    bool pinnedBefore = false;
    if (twoUp) {
        const int k = twoUp->WhiteKingSquare();
        pinnedBefore = OnOneLine(from, k) && (!OnEdge(from) || ShareEdgeLine(from, k)) && !Collinear(k, from, to) &&
                       twoUp->InternalIsBlackPinned(static_cast<char>(from & 7), static_cast<char>(from >> 3), 0, 0);
    }
    if (!pinnedBefore && !IsBlackFigureAbsolutelyPinned(static_cast<char>(to & 7), static_cast<char>(to >> 3)))
        return false;
    for (int i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* child = MakeChildCopy(local);
        TMove move = replies[i];
        if (!child->MakeWhiteMove<0, false, false>(move)) continue;
        const bool loose = replies[i].to == to ? child->CanBlackFiguresBreakLooseInSeaSnake<0>()
                                               : child->CanBlackFiguresBreakLooseInSeaSnake<2>();
        if (!loose) return true;
    }
    return false;
}
