// White's mate threats: a move after which, if Black passed, White would mate at once, or a
// check every evasion of which is mated at once; series of safe checks, and the test whether
// every move of a black piece runs into a mate (with the white pieces that make up those
// mates).
#include "chess/board/core/chessboard.h"

#include <algorithm>
#include <cstdlib>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/tactics/null_move_impl.h"
#include "chess/search/mate_search/mate_search_impl.h"
#include "chess/search/short_mates/short_mates_impl.h"

using namespace mate_search;

namespace {

// Whether every legal evasion of the check in `after` is answered by a mate in one (none: mate).
bool EveryEvasionMatedAtOnce(const TChessboard& after)
{
    TMove evasions[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = after.FindMoves4BlackWhenChecked(evasions);
    return SweepBlackReplies(after, evasions, n, [](TChessboard& next, int) {
               return !next.FindMoveThatMates<0, 0, true>();
           }) == TReplySweep::Exhausted;
}

}  // namespace

template <signed char EnPriseFilter, bool Reserved, bool WithMateInOne>
unsigned char TChessboard::CanWhiteThreatMate() const
{
    static_assert(!Reserved, "only the forms with this switch off exist");
    if (m_nPliesLeft <= 1) return 0;
    if (WithMateInOne && FindMoveThatMates<0, 0, true>()) return 1;
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateWhiteMoves(*this, moves);
    return AnyWhiteMovePicked(*this, moves, n, [&](TChessboard& after, int i) {
        if (after.m_chBlackKingChecker != NO_SQUARE) return EveryEvasionMatedAtOnce(after);
        TChessboard passLocal;
        if (!BlackPassOn(after, passLocal)->FindMoveThatMates<0, 0, true>()) return false;
        // The filter on the threatening piece.
        if constexpr (EnPriseFilter == 1) {
            if (after.IsObviousEnPrise<true>()) return false;
        } else if constexpr (EnPriseFilter == 2) {
            const unsigned char taken = m_arBoard[moves[i].to];
            // The piece as it moved: a pawn that promotes counts as a pawn.
            const unsigned char kind = m_arBoard[moves[i].from] & PT_MASK;
            const unsigned char takenKind = taken & PT_MASK;
            const bool figureTaken = (taken & BLACK) && takenKind != PT_PAWN && takenKind != PT_KING;
            const bool pawnNearKing =
                IsBlackPawnCode(taken) && KingDistance(after.m_posBlackKing, moves[i].to) == 1;
            if (kind != PT_KING && kind != PT_PAWN && !figureTaken && !pawnNearKing &&
                after.CouldBlackCapture<false, 0, false>((char)(moves[i].to & 7),
                                                         (char)(moves[i].to >> 3)))
                return false;
        }
        return true;
    });
}

template unsigned char TChessboard::CanWhiteThreatMate<0, false, false>() const;
template unsigned char TChessboard::CanWhiteThreatMate<1, false, false>() const;
template unsigned char TChessboard::CanWhiteThreatMate<1, false, true>() const;
template unsigned char TChessboard::CanWhiteThreatMate<2, false, false>() const;

namespace {

bool IsBlackFigureCode(unsigned char piece)
{
    const unsigned char kind = piece & PT_MASK;
    return (piece & BLACK) && kind != PT_PAWN && kind != PT_KING && kind != 0;
}

// Adds a square to a set of assisting pieces while it has room.
void AddSquare(TCustomSetOfSquares<23>& set, unsigned char square)
{
    if (set.m_nCount < 23) set.Insert(square);
}

// White to move: a mate within at most `cap` plies (3, 5 or 9) by the recording short-mate
// finders, which leave the first move in the mating-move slot. Five plies use the forcing
// second moves of `five` (1 for the five-ply cap, 2 inside the nine-ply cap). Nodes with more
// plies are asked on a copy cut to the cap.
template <unsigned char five>
bool RecordedShortMate(const TChessboard& node, uint16_t cap)
{
    if (node.m_nPliesLeft <= 1) return node.FindMoveThatMates<1, 0, true>() != 0;
    const TChessboard* at = &node;
    TChessboard local;
    if (node.m_nPliesLeft > cap) {
        TChessboard* cut = node.m_pStack ? &node.m_pStack->m_pBoards[node.m_nPliesLeft] : &local;
        *cut = node;
        cut->m_nPliesLeft = cap;
        at = cut;
    }
    if (at->m_nPliesLeft <= 3) return at->__FindMoveThatMatesInTwoMoves<1, 0, 0, false>() != 0;
    if (at->m_nPliesLeft <= 5) return at->__FindMoveThatMatesInTwoMoves<1, 0, five, false>() != 0;
    return at->__FindMoveThatMatesInTwoMoves<1, 0, 3, false>() != 0;
}

// After Black's move into `next` (White to move): a safe capture of a black figure, or a
// checking capture, after which every legal black reply allows a short mate within `cap`
// plies; the first such capture goes to the mating-move slot. The replies are those of the
// whole short-mate layer, Black's pass under one-colour play included: a capture that only the
// pass refutes implies no mate.
bool MateAfterSafeCapture(const TChessboard& next, uint16_t cap)
{
    TMove captures[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = GenerateWhiteCaptures(next, captures);
    for (unsigned char i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* after = WhiteMoveOnCopy(next, captures[i], local);
        if (!after) continue;
        const char f = (char)(captures[i].to & 7), r = (char)(captures[i].to >> 3);
        if (after->m_chBlackKingChecker == NO_SQUARE &&
            (!IsBlackFigureCode(next.m_arBoard[captures[i].to]) || after->CouldBlackCapture<false, 0, false>(f, r)))
            continue;
        TMove replies[MOVE_LIST_CAPACITY + 1];
        const unsigned char count = short_mates::GenerateReplies(*after, replies);
        bool anyLegal = false;
        const bool holds = !short_mates::EveryReplyAnswered(
            *after, replies, count, anyLegal, [cap](const TChessboard& reply) {
                return cap == 5 ? RecordedShortMate<1>(reply, 5) : RecordedShortMate<2>(reply, cap);
            });
        if (holds) continue;
        // Without a legal reply: a mate succeeds, a stalemate fails.
        if (!anyLegal && after->m_chBlackKingChecker == NO_SQUARE) continue;
        if (next.m_pStack) {
            TMove capture = captures[i];
            capture.promotion &= 0x1F;
            next.GetThreadInfo().m_quickMateMove = capture;
        }
        return true;
    }
    return false;
}

// The white line piece that a black piece on `square`, standing on the black king's line with
// nothing between, shields the king from (its square), or -1.
int LinePieceBehind(const TChessboard& node, int square)
{
    const int king = node.BlackKingSquare();
    if (!board_lines::Aligned(square, king) || !board_lines::EmptyBetween(node.m_arBoard, square, king)) return -1;
    return board_lines::LinePieceBeyond(node.m_arBoard, king, square, WHITE);
}

}  // namespace

template <unsigned char Reserved1, bool Reserved2>
bool TChessboard::CanSafelyCheckDeep(uint16_t n) const
{
    static_assert(Reserved1 == 3 && Reserved2, "the only form");
    if (n == 0) return false;
    if (n <= 2 && FindMoveThatMates<0, 0, true>()) return true;
    if (n == 1) return CanWhiteSafelyCheck<false, true, false, 1, false, true, false>(NO_SQUARE, nullptr) != 0;
    // A check, a reply and White's next move need three plies: with fewer only a check that
    // leaves no reply at all, a mate, still counts.
    if (m_nPliesLeft < 1) return false;
    const bool mateOnly = m_nPliesLeft < 3;
    TMove checks[MOVE_LIST_CAPACITY + 1];
    const unsigned char count = CanWhiteSafelyCheck<false, true, false, -1, false, true, false>(NO_SQUARE, checks);
    for (unsigned char i = 0; i < count; ++i) {
        TChessboard local;
        TChessboard* after = WhiteMoveOnCopy(*this, checks[i], local);
        if (!after) continue;
        const bool inCheck = after->m_chBlackKingChecker != NO_SQUARE;
        TMove replies[MOVE_LIST_CAPACITY + 1];
        const unsigned char r = short_mates::GenerateReplies(*after, replies);
        bool anyLegal = false;
        const bool fails = !short_mates::EveryReplyAnswered(
            *after, replies, r, anyLegal, [n, mateOnly](const TChessboard& next) {
                return !mateOnly && next.CheckPositionRepetition() == 0 &&
                       next.CanSafelyCheckDeep<Reserved1, Reserved2>(n - 1);
            });
        if (fails) continue;
        // Without a legal reply the check mates, or stalemates when it is no check.
        if (!anyLegal && !inCheck) continue;
        return true;
    }
    return false;
}

bool TChessboard::FindPiecesThatDirectlyAssistInMating(TCustomSetOfSquares<23>& assist, TMove& mate) const
{
    TChessboard local;
    TChessboard* after = MakeChildCopy(local);
    TMove move = mate;
    if (!after->MakeWhiteMove<0, false, false>(move)) return false;
    // The white pieces that take the squares next to the black king; the second round
    // judges what the first has left open.
    bool failed = false;
    const int bf = m_posBlackKing.x, br = m_posBlackKing.y;
    for (int round = 0; round < 2; ++round) {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                const int f = bf + df, r = br + dr;
                if ((df == 0 && dr == 0) || !OnBoard(f, r) || (m_arBoard[r * 8 + f] & BLACK))
                    continue;
                unsigned char attackers[32];
                const unsigned char n =
                    IsSquareAttackedByWhite3<EInclKing(1), EInclPinned(1), EOneIsEnough(0), EInclBatteries(1)>(
                        (char)f, (char)r, attackers);
                int outside = -1, outsideCount = 0;
                for (unsigned char i = 0; i < n; ++i) {
                    const unsigned char square = attackers[i] & 63;
                    if (!assist.Contains(square)) {
                        outside = square;
                        ++outsideCount;
                    }
                }
                if (n == 1) {
                    AddSquare(assist, attackers[0] & 63);
                } else if (outsideCount == 1) {
                    AddSquare(assist, (unsigned char)outside);
                }
                // The second round fails on a square nobody guards, or on one that two or more
                // pieces still outside the set guard (which of them takes part stays open). A
                // square whose guards are all in the set is no failure: it is held by the net
                // already named, and the first round leaves just such squares behind, as it adds
                // the single outside guard of a square that a listed piece also guards.
                if (round == 1 && (n == 0 || outsideCount > 1)) failed = true;
            }
    }
    // The white pieces that pin a black piece able to take the mating piece.
    if (after->m_chBlackKingChecker != 64) {
        unsigned char defenders[32];
        const unsigned char n =
            after->IsSquareAttackedByBlack3<EInclKing(1), EInclPinned(1), EOneIsEnough(0), EInclBatteries(1)>(
                (char)(mate.to & 7), (char)(mate.to >> 3), defenders);
        const int king = after->BlackKingSquare();
        for (unsigned char i = 0; i < n; ++i) {
            if (!(defenders[i] & 64)) continue;
            const int pinner = board_lines::FirstPieceBeyond(after->m_arBoard, king, defenders[i] & 63);
            if (pinner >= 0) AddSquare(assist, (unsigned char)pinner);
        }
    }
    return !failed;
}

template <bool Reserved1, bool Reserved2>
bool TChessboard::DoAllMovesImplyMate(unsigned char square, unsigned char level,
                                      TCustomSetOfSquares<23>& assist,
                                      TCustomSetOfSquares<23>& captured,
                                      TCustomSetOfSquares<23>& pawnPrepared,
                                      unsigned char& kind) const
{
    static_assert(Reserved1 && Reserved2, "the only form");
    // The mating moves are read from the thread record's slot.
    if (!m_pStack) return false;
    TThreadInfo& info = GetThreadInfo();
    // Black to move: with White to move White passes.
    TChessboard passLocal;
    const TChessboard* node = IsWhiteToMove() ? PushWhiteNullMove(*this, passLocal) : this;
    const TCustomSetOfSquares<23> saved = assist;
    TMove moves[MOVE_LIST_CAPACITY + 1];
    const unsigned char n = node->FindMoves4BlackByIndex<false>(square, moves);
    bool origins[64] = {};
    unsigned char localKind = 0;
    // Every move is tried, also after one that is not implied: the later ones still add what
    // they show to the capture and pawn sets, which the caller keeps.
    bool allImplied = true;
    for (unsigned char i = 0; i < n; ++i) {
        TChessboard local;
        TChessboard* next = node->MakeChildCopy(local);
        TMove move = moves[i];
        if (next->MakeBlackMove<0, false, false>(move, false) != 1) continue;
        bool implied;
        unsigned char moveKind = 0;
        if (next->FindMoveThatMates<1, 0, true>()) {
            // A mate in one: its helpers, and the squares it tells about.
            TMove mate = info.m_quickMateMove;
            next->FindPiecesThatDirectlyAssistInMating(assist, mate);
            if (mate.to == moves[i].to) AddSquare(captured, mate.to);
            const int mf = mate.to & 7, mr = mate.to >> 3;
            if (mr >= 2 && (node->m_arBoard[(mr - 1) * 8 + mf] == WP || node->m_arBoard[(mr - 2) * 8 + mf] == WP))
                AddSquare(pawnPrepared, mate.to);
            implied = true;
        } else if (level < 3) {
            // The lowest levels ask for the mate at once and nothing more.
            implied = false;
        } else if (level == 3) {
            // A mate in two counts at this level as a mate at once.
            implied = next->m_nPliesLeft > 1 && RecordedShortMate<1>(*next, 3);
        } else if (next->m_nPliesLeft > 1 && RecordedShortMate<1>(*next, 5)) {
            // Higher levels widen the net: a short mate of at most five plies that White finds
            // without help (kind 1) first, then one that follows a safe capture (kind 2; within
            // 5 plies at level 7, 3 at level 5, else 9), so the caller learns which help the
            // net needed.
            implied = true;
            moveKind = 1;
        } else {
            implied = MateAfterSafeCapture(*next, level == 7 ? 5 : level == 5 ? 3 : 9);
            moveKind = 2;
        }
        // A mate in which the white king takes the piece that moved proves nothing about it.
        const TMove slot = info.m_quickMateMove;
        if (implied && slot.from == next->WhiteKingSquare() && slot.to == moves[i].to) implied = false;
        if (!implied) {
            allImplied = false;
            continue;
        }
        // The piece that starts the mate is one of the net's pieces.
        origins[slot.from & 63] = true;
        localKind = std::max(localKind, moveKind);
    }
    if (!allImplied) {
        assist = saved;
        return false;
    }
    // The origins of the mating moves, in ascending order.
    bool any = false;
    for (int s = 0; s < 64; ++s)
        if (origins[s]) {
            AddSquare(assist, (unsigned char)s);
            any = true;
        }
    // A piece that cannot move: the white line piece it shields the black king from.
    if (!any) {
        const int pinner = LinePieceBehind(*node, square);
        if (pinner >= 0) AddSquare(assist, (unsigned char)pinner);
    }
    kind = std::max(kind, localKind);
    return true;
}

template bool TChessboard::CanSafelyCheckDeep<3, true>(uint16_t) const;
template bool TChessboard::DoAllMovesImplyMate<true, true>(unsigned char, unsigned char, TCustomSetOfSquares<23>&,
                                                           TCustomSetOfSquares<23>&, TCustomSetOfSquares<23>&,
                                                           unsigned char&) const;
