// Whether one black piece can move, asked from its neighbour squares alone: a piece with a
// legal move along a line can also make the first step of it, and that step is pin-legal
// exactly when every step along the line is. Only the pawn list walks real moves.
#include "chess/board/core/chessboard.h"

#include "chess/board/tactics/tactics_impl.h"

namespace {

// The rook's order: left, right, down, up; the bishop's: by file, then by rank.
constexpr int kRookSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr int kBishopSteps[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
// The eight neighbours by file, then by rank.
constexpr int kNeighbourSteps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

bool FreeForBlack(const TChessboard& b, int f, int r)
{
    return OnBoard(f, r) && !(b.m_arBoard[Sq(f, r)] & BLACK);
}

// A step to (tf, tr) that is on the board, free for Black and allowed by the piece's pin.
bool PinLegalBlackStep(const TChessboard& b, int f, int r, int tf, int tr)
{
    return FreeForBlack(b, tf, tr) && !b.IsBlackPinned((char)f, (char)r, (char)tf, (char)tr);
}

// The first step in `steps` that qualifies, the more test asked of it when More.
template <bool More, size_t StepCount, class TMoreTest>
bool AnyLineStep(const TChessboard& b, int f, int r, const int (&steps)[StepCount][2],
                 TMoreTest more)
{
    for (const auto& d : steps) {
        const int tf = f + d[0], tr = r + d[1];
        if (!PinLegalBlackStep(b, f, r, tf, tr)) continue;
        if (!More || more(tf, tr)) return true;
    }
    return false;
}

// A pawn's square one rank down and df files aside holds a white piece.
bool WhiteOnCaptureSquare(const TChessboard& b, int s, int df)
{
    const int f = s & 7;
    return f + df >= 0 && f + df <= 7 && (b.m_arBoard[s - 8 + df] & WHITE);
}

// The pawn on s may take en passant towards df: a white pawn beside it that has just made
// its double step.
bool EnPassantBeside(const TChessboard& b, int s, int df)
{
    const int f = s & 7;
    if ((s >> 3) != 3 || f + df < 0 || f + df > 7) return false;
    return b.m_arBoard[s + df] == WP && b.m_lastMove.from == s + df - 16 && b.m_lastMove.to == s + df;
}

// Whether the black pawn on s has a move; Pins honours its pin and the exposure of its king
// by the two pawns leaving rank 4 together.
template <bool Pins>
bool BlackPawnHasMove(const TChessboard& b, int s)
{
    const int f = s & 7, r = s >> 3;
    const auto allowed = [&](int t) { return !Pins || !b.IsBlackPinned((char)f, (char)r, (char)(t & 7), (char)(t >> 3)); };
    // Only a plain pawn pushes: the move maker refuses the straight step of a pawn held by the
    // no-advance mark, so a push counted for it would be a move Black does not have.
    if (b.m_arBoard[s] == BP && !b.m_arBoard[s - 8] && allowed(s - 8)) return true;
    for (const int df : {-1, 1})
        if (WhiteOnCaptureSquare(b, s, df) && allowed(s - 8 + df)) return true;
    for (const int df : {-1, 1}) {
        if (!EnPassantBeside(b, s, df)) continue;
        const int t = s - 8 + df;
        if (!Pins) return true;
        if (allowed(t) && !b.IsBlackEnPassantSelfDiscover<false>(TMove{(unsigned char)s, (unsigned char)t, 0, 0}))
            return true;
    }
    return false;
}

}  // namespace

bool TChessboard::CanBlackPawnMove(char square) const
{
    return BlackPawnHasMove<true>(*this, (unsigned char)square);
}

template <bool Pins, bool More>
bool TChessboard::CanBlackRookMove(char file, char rank) const
{
    static_assert(Pins, "only the forms that honour pins exist");
    return AnyLineStep<More>(*this, file, rank, kRookSteps,
                             [&](int tf, int tr) { return CanBlackRookMoveMore<true>(file, rank, (char)tf, (char)tr); });
}

template <bool Pins, bool More>
bool TChessboard::CanBlackBishopMove(char file, char rank) const
{
    static_assert(Pins, "only the forms that honour pins exist");
    return AnyLineStep<More>(*this, file, rank, kBishopSteps,
                             [&](int tf, int tr) { return CanBlackBishopMoveMore<true>(file, rank, (char)tf, (char)tr); });
}

template <bool Pins, bool More>
bool TChessboard::CanBlackQueenMove(char file, char rank) const
{
    static_assert(Pins == More, "only the plain form and the pinned form with more exist");
    if constexpr (!Pins) {
        for (const auto* steps : {&kRookSteps, &kBishopSteps})
            for (const auto& d : *steps)
                if (FreeForBlack(*this, file + d[0], rank + d[1])) return true;
        return false;
    } else {
        // The "more" test looks at the queen's other neighbours itself: the first step that
        // qualifies decides.
        for (const auto& d : kNeighbourSteps) {
            const int tf = file + d[0], tr = rank + d[1];
            if (PinLegalBlackStep(*this, file, rank, tf, tr))
                return CanBlackQueenMoveMore<true>(file, rank, (char)tf, (char)tr);
        }
        return false;
    }
}

template <bool Pins, bool Reserved, bool More>
bool TChessboard::CanBlackFigureMove(char file, char rank) const
{
    const int s = Sq(file, rank);
    const unsigned char piece = m_arBoard[s];
    if (!(piece & BLACK)) return false;
    if (piece == BK) return AnyFreeAround<true, true>((unsigned char)file, (unsigned char)rank) != 0;
    if (IsBlackPawnCode(piece)) return BlackPawnHasMove<Pins>(*this, s);
    if constexpr (Pins) {
        switch (piece) {
        case BN: return CanBlackKnightMove<true, false>(file, rank);
        case BR: return CanBlackRookMove<true, More>(file, rank);
        case BB: return CanBlackBishopMove<true, More>(file, rank);
        case BQ:
            if constexpr (More) return CanBlackQueenMove<true, true>(file, rank);
            else return CanBlackRookMove<true, false>(file, rank) || CanBlackBishopMove<true, false>(file, rank);
        default: return false;
        }
    } else {
        static_assert(!More, "the more tests honour pins");
        const auto anyFree = [&](const auto& steps) {
            for (const auto& d : steps)
                if (FreeForBlack(*this, file + d[0], rank + d[1])) return true;
            return false;
        };
        switch (piece) {
        case BN: {
            const signed char* diffs = KnightDiffs(s);
            for (int i = 0, n = KnightJumpCount(s); i < n; ++i)
                if (!(m_arBoard[s + diffs[i]] & BLACK)) return true;
            return false;
        }
        case BR: return anyFree(kRookSteps);
        case BB: return anyFree(kBishopSteps);
        case BQ: return CanBlackQueenMove<false, false>(file, rank);
        default: return false;
        }
    }
}

unsigned char TChessboard::FindPossibleMovesForBlackPawn(char square, unsigned char* out) const
{
    const int s = (unsigned char)square, f = s & 7, r = s >> 3;
    const auto allowed = [&](int t) { return !IsBlackPinned((char)f, (char)r, (char)(t & 7), (char)(t >> 3)); };
    const unsigned char checker = m_chBlackKingChecker;
    unsigned char n = 0;
    if (checker == NO_SQUARE) {
        // No push for a pawn held by the no-advance mark: the move maker refuses it.
        if (m_arBoard[s] == BP && !m_arBoard[s - 8] && allowed(s - 8)) {
            out[n++] = (unsigned char)(s - 8);
            if (r == 6 && !m_arBoard[s - 16]) out[n++] = (unsigned char)(s - 16);
        }
        for (const int df : {-1, 1})
            if (WhiteOnCaptureSquare(*this, s, df) && allowed(s - 8 + df)) out[n++] = (unsigned char)(s - 8 + df);
    } else if (checker < 64) {
        // In check only the capture of the checker; a push that blocks is not listed.
        const int cf = checker & 7;
        if ((checker >> 3) == r - 1 && (cf == f - 1 || cf == f + 1) && allowed(checker)) out[n++] = checker;
    }
    return n;
}

TCustomSetOfSquares<23> TChessboard::FindBlackPawnsThatCanMove(bool setHeuristics)
{
    if (setHeuristics) {
        m_nSpecialHeuristics = 0;
        const int figures = m_arPieceCount[PC_WQ] + m_arPieceCount[PC_WR] + m_arPieceCount[PC_WB] +
                            m_arPieceCount[PC_WN];
        if (GetFreeAroundBlackKing(nullptr) <= 1 && figures >= 2) m_nSpecialHeuristics = SH_ASSERTBLACKKINGSURROUNDED;
        m_nHeuristicsParams = CalcHeuristicsParams<false>();
    }
    TCustomSetOfSquares<23> pawns;
    pawns.Clear();
    // Both pawn codes are taken: a pawn that may not advance still captures, and a capture
    // after which White has no quicker mate counts like any other move. (A search for the
    // first plain pawn code would miss a board whose pawns all carry the no-advance bit.)
    for (int s = 8; s < 64; ++s) {
        if (!IsBlackPawnCode(m_arBoard[s])) continue;
        TMove moves[32];
        const unsigned char count = FindMoves4BlackByIndex<false>((unsigned char)s, moves);
        for (unsigned char i = 0; i < count; ++i) {
            // A move counts when it is made and White has no quicker mate after it (a sure
            // defence counts at once).
            TChessboard local;
            TChessboard* child = MakeChildCopy(local);
            const signed char made = child->MakeBlackMove<0, false, false>(moves[i], false);
            if (made == 0) continue;
            if (made < 0 || !child->LookForQuickerMate<0, 11, true, true>()) {
                pawns.Insert((unsigned char)s);
                break;
            }
        }
    }
    return pawns;
}

template bool TChessboard::CanBlackRookMove<true, false>(char, char) const;
template bool TChessboard::CanBlackRookMove<true, true>(char, char) const;
template bool TChessboard::CanBlackBishopMove<true, false>(char, char) const;
template bool TChessboard::CanBlackBishopMove<true, true>(char, char) const;
template bool TChessboard::CanBlackQueenMove<false, false>(char, char) const;
template bool TChessboard::CanBlackQueenMove<true, true>(char, char) const;
template bool TChessboard::CanBlackFigureMove<true, true, false>(char, char) const;
template bool TChessboard::CanBlackFigureMove<true, false, false>(char, char) const;
template bool TChessboard::CanBlackFigureMove<false, false, false>(char, char) const;
template bool TChessboard::CanBlackFigureMove<false, true, false>(char, char) const;
template bool TChessboard::CanBlackFigureMove<true, false, true>(char, char) const;
