// Moves of one black piece, or of any black piece, after which Black attacks a square: the
// moved piece from its new square, a promoted figure, the rook of a castling, or a black line
// piece the move uncovers. Out of check the moves are found by geometry and pin tests only;
// in check the piece's legal moves are generated and tried.
#include "chess/board/core/chessboard.h"

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/tactics/tactics_impl.h"
#include "chess/board/tactics/tactics_lines.h"

template <bool Fill, bool GenReserved, bool Reserved>
unsigned char TChessboard::CanBlackPieceAttack(unsigned char from, unsigned char target,
                                               TMove* out) const
{
    // The in-check step generates with the generator's `true` form, the uncovering step with
    // the form this query's second switch names; both forms give the same moves.
    auto generate = [this](int square, TMove* moves, bool inCheck) {
        return inCheck ? FindMoves4BlackByIndex<true>((unsigned char)square, moves)
                       : FindMoves4BlackByIndex<GenReserved>((unsigned char)square, moves);
    };
    return PieceAttackMoves<false, Fill>(*this, from, target, out, generate);
}

template <bool Fill>
unsigned char TChessboard::CanPromotedBlackFigureAttack(char pawnFile, char pawnRank,
                                                        char promFile, char promRank, char file,
                                                        char rank, TMove* out) const
{
    return PromotedFigureAttacks<Fill>(*this, Sq(pawnFile, pawnRank), Sq(promFile, promRank),
                                       Sq(file, rank), out);
}

// --- Whether Black can attack a square --------------------------------------------------

namespace {

// Whether the black move cannot simply be punished: no free white piece but the king takes
// on its destination, and a destination next to the white king is covered by Black.
bool IsSafeForBlack(const TChessboard& b, const TMove& m)
{
    const char tf = (char)(m.to & 7), tr = (char)(m.to >> 3);
    {
        TTakenOff lifted(b, m.from);
        unsigned char list[32];
        if (b.IsSquareAttackedByWhite3<TB::EXCL_KING, TB::EXCL_PINNED, TB::ONE_IS_ENOUGH,
                                       TB::EXCL_BATTERIES>(tf, tr, list))
            return false;
    }
    if (KingDistance(b.m_posWhiteKing, m.to) == 1) {
        TLiftedByte lifted(b, m.from);
        if (!b.IsSquareAttackedByBlack<true>(tf, tr)) return false;
    }
    return true;
}

// The pin pre-filter of the side-wide queries: the king always passes; a pawn able to move
// along its king's line passes untested; any other piece pinned so that it cannot move at
// all is left out.
bool BlackPieceMayMove(const TChessboard& b, int q)
{
    const unsigned char p = b.m_arBoard[q];
    if (p == BK) return true;
    const int f = q & 7, r = q >> 3, kf = b.m_posBlackKing.x, kr = b.m_posBlackKing.y;
    if ((p & PT_MASK) == PT_PAWN) {
        if (f == kf && r > 0 && !b.m_arBoard[q - 8]) return true;
        if (r == kr - 1 && std::abs(f - kf) == 1) {
            const int bf = f + (f - kf), br = r - 1;
            if (!OnBoard(bf, br) || (b.m_arBoard[Sq(bf, br)] & WHITE)) return true;
        }
    }
    return !b.IsBlackFigureAbsolutelyPinned((char)f, (char)r);
}

}  // namespace

template <TChessboard::EFillMoves Fill, unsigned char Mode, bool ExclTargetPiece, bool GenReserved,
          bool SafeOnly>
unsigned char TChessboard::CanBlackAttack(char file, char rank, TMove* out,
                                          signed char excluded) const
{
    constexpr bool fill = Fill == FILL_MOVES;
    const int target = Sq(file, rank);
    TMove local[250];
    int n = 0;
    // Answers at the moves of one piece written at `moves`: the first safe one, or any.
    auto found = [&](const TMove* moves, int count) {
        if constexpr (!SafeOnly) return count != 0;
        for (int i = 0; i < count; ++i)
            if (IsSafeForBlack(*this, moves[i])) return true;
        return false;
    };
    for (int q = 0; q < 64; ++q) {
        if (q == excluded || !(m_arBoard[q] & BLACK)) continue;
        TMove* at = fill ? out + n : local;
        if (q == target) {
            if (ExclTargetPiece || (m_arBoard[q] & PT_MASK) == PT_PAWN) continue;
            int count = FindMoves4BlackByIndex<GenReserved>((unsigned char)q, at);
            count = FilterOutIllegalBlackMoves<false>(at, (unsigned char)count);
            if constexpr (fill) n += count;
            else if (found(at, count)) return 1;
            continue;
        }
        if (!BlackPieceMayMove(*this, q)) continue;
        if constexpr (Mode == 2)
            if (IsSquareAttackedBy<INCL_PINNED, false, INCL_KING, EXCL_PINNED, EXCL_BATTERIES>(
                    (unsigned char)target, (unsigned char)q))
                continue;
        if constexpr (!fill && !SafeOnly) {
            if (CanBlackPieceAttack<false, GenReserved, false>((unsigned char)q,
                                                             (unsigned char)target, nullptr))
                return 1;
        } else {
            const int count = CanBlackPieceAttack<true, GenReserved, false>(
                (unsigned char)q, (unsigned char)target, at);
            if constexpr (fill) n += count;
            else if (found(at, count)) return 1;
        }
    }
    if constexpr (!fill) return 0;
    if constexpr (SafeOnly) {
        int kept = 0;
        for (int i = 0; i < n; ++i)
            if (IsSafeForBlack(*this, out[i])) out[kept++] = out[i];
        n = kept;
    }
    return (unsigned char)n;
}

template <TChessboard::EFillMoves Fill, unsigned char Mode, bool ExclTargetPiece, bool GenReserved,
          bool SafeOnly, bool CountGains>
unsigned char TChessboard::CanBlackAttackIfMove(unsigned char target, signed char from,
                                                signed char to, TMove* out) const
{
    // The move is played as every query ending in IfMove plays it. For an en-passant capture
    // too the legality probe asks about the mover's own king: probing the black king after
    // White's capture would take a check the capture gives for an illegal move, leave the
    // black king's check state empty and count black moves that do not answer the check.
    THypotheticalMove played(*this, TMove{(unsigned char)from, (unsigned char)to, 0, 0});
    const TChessboard& b = played.Board();
    const char tf = (char)(target & 7), tr = (char)(target >> 3);
    // Every form but the counting one is the side-wide query with this query's first five
    // switches, except that the listing without the safety filter asks its pieces with the
    // generator's `true` form, as the filtered listing does. The two generator forms give the
    // same moves, so no answer depends on it.
    constexpr bool generator = GenReserved || (Fill == FILL_MOVES && !SafeOnly);
    if constexpr (!CountGains) {
        return b.CanBlackAttack<Fill, Mode, ExclTargetPiece, generator, SafeOnly>(tf, tr, out, -1);
    } else {
        // The safe attacking moves by black figures that then also capture with gain.
        static_assert(Fill == ANSWER_ONLY && Mode == 0 && !ExclTargetPiece && GenReserved &&
                          SafeOnly,
                      "the count is taken over the safe attacking moves");
        TMove moves[250];
        const int n = b.CanBlackAttack<FILL_MOVES, 0, false, true, true>(tf, tr, moves, -1);
        int count = 0;
        for (int i = 0; i < n; ++i) {
            const unsigned char p = b.m_arBoard[moves[i].from];
            if (p != BB && p != BR && p != BQ && p != BN) continue;
            count += b.CanBlackFigureCaptureAdvantageouslyIfMove<true>((char)moves[i].to, moves[i]);
        }
        return (unsigned char)count;
    }
}

template unsigned char TChessboard::CanBlackPieceAttack<true, true, false>(unsigned char,
                                                                          unsigned char,
                                                                          TMove*) const;
template unsigned char TChessboard::CanBlackPieceAttack<true, false, false>(unsigned char,
                                                                           unsigned char,
                                                                           TMove*) const;
template unsigned char TChessboard::CanBlackPieceAttack<false, false, false>(unsigned char,
                                                                            unsigned char,
                                                                            TMove*) const;
template unsigned char TChessboard::CanBlackPieceAttack<false, true, false>(unsigned char,
                                                                           unsigned char,
                                                                           TMove*) const;
template unsigned char TChessboard::CanPromotedBlackFigureAttack<true>(char, char, char, char,
                                                                      char, char, TMove*) const;
template unsigned char TChessboard::CanPromotedBlackFigureAttack<false>(char, char, char, char,
                                                                       char, char, TMove*) const;

#define TARNWICK_BLACK_ATTACK(F, M, X, G, S)                                                  \
    template unsigned char TChessboard::CanBlackAttack<TChessboard::EFillMoves(F), M, X, G, S>( \
        char, char, TMove*, signed char) const;
TARNWICK_BLACK_ATTACK(0, 0, true, false, false)
TARNWICK_BLACK_ATTACK(0, 0, true, true, false)
TARNWICK_BLACK_ATTACK(0, 0, false, false, false)
TARNWICK_BLACK_ATTACK(0, 0, false, true, false)
TARNWICK_BLACK_ATTACK(0, 0, false, true, true)
TARNWICK_BLACK_ATTACK(1, 0, false, true, true)
TARNWICK_BLACK_ATTACK(1, 0, true, true, true)
TARNWICK_BLACK_ATTACK(1, 1, true, false, false)
TARNWICK_BLACK_ATTACK(1, 2, true, true, false)
TARNWICK_BLACK_ATTACK(1, 2, true, true, true)
#undef TARNWICK_BLACK_ATTACK

#define TARNWICK_BLACK_ATTACK_IF_MOVE(F, M, X, G, S)                                             \
    template unsigned char                                                                       \
    TChessboard::CanBlackAttackIfMove<TChessboard::EFillMoves(F), M, X, G, S, false>(            \
        unsigned char, signed char, signed char, TMove*) const;
TARNWICK_BLACK_ATTACK_IF_MOVE(0, 0, false, true, true)
TARNWICK_BLACK_ATTACK_IF_MOVE(0, 0, true, true, false)
TARNWICK_BLACK_ATTACK_IF_MOVE(1, 1, true, false, false)
TARNWICK_BLACK_ATTACK_IF_MOVE(1, 0, true, true, true)
#undef TARNWICK_BLACK_ATTACK_IF_MOVE
template unsigned char
TChessboard::CanBlackAttackIfMove<TChessboard::ANSWER_ONLY, 0, false, true, true, true>(
    unsigned char, signed char, signed char, TMove*) const;
