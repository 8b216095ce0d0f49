// White against Black's pawns on the second rank: whether a white figure alone keeps a black
// pawn from promoting, whether White can safely capture a black piece so as to guard a black
// promotion square, and whether a white capture lets no black pawn promote freely.
#include "chess/board/core/chessboard.h"

#include "chess/board/core/hypothetical_move.h"
#include "chess/board/core/static_tables.h"
#include "chess/board/tactics/tactics_impl.h"

namespace {

// A black figure by its code, above 0x83: the figures, and also a black pawn held by the
// no-advance mark (0xA2), which a white knight may take to guard a promotion square as it may
// take a figure, and whose capture counts as that of a black figure.
inline bool IsBlackFigureCode(unsigned char p)
{
    return p >= BB;
}

// The promotion squares of the black pawn on p (second rank): the push when free, the
// captures of white pieces; returns their number. A pawn held by the no-advance mark has no
// push (the move maker refuses it), so the square in front of it is none of its squares.
int PromotionTargets(const unsigned char* board, int p, int* out)
{
    int n = 0;
    if (board[p] == BP && !board[p - 8]) out[n++] = p - 8;
    if (p != 8 && (board[p - 9] & WHITE)) out[n++] = p - 9;
    if (p != 15 && (board[p - 7] & WHITE)) out[n++] = p - 7;
    return n;
}

// The black pawn on p lifted, for one test, with Black's pawn count lowered when it counts the
// pawn: a pawn held by the no-advance mark is not in the count and leaves it as it is.
class TLiftedBlackPawn {
public:
    TLiftedBlackPawn(const TChessboard& b, int p)
        : m_b(const_cast<TChessboard&>(b)), m_p(p), m_code(b.m_arBoard[p])
    {
        m_b.m_arBoard[p] = 0;
        if (m_code == BP) --m_b.m_arPieceCount[TB::PC_BP];
    }
    ~TLiftedBlackPawn()
    {
        m_b.m_arBoard[m_p] = m_code;
        if (m_code == BP) ++m_b.m_arPieceCount[TB::PC_BP];
    }
    TLiftedBlackPawn(const TLiftedBlackPawn&) = delete;
    TLiftedBlackPawn& operator=(const TLiftedBlackPawn&) = delete;

private:
    TChessboard& m_b;
    int m_p;
    unsigned char m_code;
};

// Whether the white figure on g is the only piece of either side covering t (the pawn that
// would promote there lifted).
bool GuardsAlone(const TChessboard& b, int g, int t)
{
    const char tf = (char)(t & 7), tr = (char)(t >> 3);
    if (!b.IsSquareAttackedBy<TB::EXCL_PINNED, false, TB::INCL_KING, TB::EXCL_PINNED,
                              TB::EXCL_BATTERIES>((unsigned char)t, (unsigned char)g))
        return false;
    unsigned char list[32];
    {
        TLiftedByte figure(b, g);
        if (b.IsSquareAttackedByBlack3<TB::INCL_KING, TB::EXCL_PINNED, TB::ONE_IS_ENOUGH,
                                       TB::EXCL_BATTERIES>(tf, tr, list))
            return false;
    }
    TTakenOff figure(b, g);
    return !b.IsSquareAttackedByWhite3<TB::INCL_KING, TB::EXCL_PINNED, TB::ONE_IS_ENOUGH,
                                       TB::EXCL_BATTERIES>(tf, tr, list);
}

inline bool BlackCaptures(const TChessboard& b, int sq)
{
    return b.CouldBlackCapture<false, 0, false>((char)(sq & 7), (char)(sq >> 3));
}

}  // namespace

template <bool Reserved>
bool TChessboard::DoesWhiteFigurePreventPromotion(char square) const
{
    static_assert(Reserved, "only the plain form exists");
    const int g = (unsigned char)square;
    for (int p = 8; p < 16; ++p) {
        if (!IsBlackPawnCode(m_arBoard[p])) continue;
        int targets[3];
        const int n = PromotionTargets(m_arBoard, p, targets);
        int guarded = -1;
        for (int i = 0; i < n && guarded < 0; ++i) {
            TLiftedBlackPawn pawn(*this, p);
            if (GuardsAlone(*this, g, targets[i])) guarded = targets[i];
        }
        if (guarded < 0) continue;
        if (n == 1) return true;
        // The pawn's other promotion squares must be covered by White and by no black piece
        // but the king.
        bool others = true;
        for (int i = 0; i < n && others; ++i) {
            const int u = targets[i];
            if (u == guarded) continue;
            if (!IsSquareAttackedByWhite<true>((char)(u & 7), (char)(u >> 3))) {
                others = false;
                break;
            }
            TLiftedBlackPawn pawn(*this, p);
            unsigned char list[32];
            others = !IsSquareAttackedByBlack3<EXCL_KING, EXCL_PINNED, ONE_IS_ENOUGH, EXCL_BATTERIES>(
                (char)(u & 7), (char)(u >> 3), list);
        }
        if (others) return true;
    }
    return false;
}

template <bool Reserved>
unsigned char TChessboard::CanWhiteCaptureSafelyAndPreventPromoOn(char square) const
{
    static_assert(!Reserved, "only the plain form exists");
    const int q = (unsigned char)square, qf = q & 7, qr = q >> 3;
    TCustomSetOfSquares<23> taken{};
    const unsigned char checker = m_chWhiteKingChecker;
    // Knights taking a black figure a knight's move from q.
    if (m_arPieceCount[PC_WN]) {
        const int group = g_arKnightGroup[q];
        for (int i = 0; i < g_arKnightGroupLen[group]; ++i) {
            const int c = q + g_arKnightGroupDiffs[group][i];
            if (!IsBlackFigureCode(m_arBoard[c])) continue;
            const int cg = g_arKnightGroup[c];
            bool knight = false;
            for (int j = 0; j < g_arKnightGroupLen[cg] && !knight; ++j) {
                const int k = c + g_arKnightGroupDiffs[cg][j];
                knight = m_arBoard[k] == WN && !WhitePinnedFor(*this, k, c);
            }
            if (knight && (checker == NO_SQUARE || checker == c) && !BlackCaptures(*this, c))
                taken.Insert((unsigned char)c);
        }
    }
    // Along the lines from q to the first piece.
    static constexpr signed char dirs[5][2] = {{-1, 0}, {-1, 1}, {0, 1}, {1, 0}, {1, 1}};
    for (const auto& d : dirs) {
        int x = qf + d[0], y = qr + d[1];
        while (OnBoard(x, y) && !m_arBoard[Sq(x, y)]) x += d[0], y += d[1];
        if (!OnBoard(x, y)) continue;
        const int t = Sq(x, y);
        if (!(m_arBoard[t] & BLACK)) continue;
        const bool diagonal = d[0] && d[1];
        const unsigned char kind = diagonal ? PT_BISHOP : PT_ROOK;
        const bool have = diagonal ? m_arPieceCount[PC_WB] + m_arPieceCount[PC_WQ] > 0
                                   : m_arPieceCount[PC_WR] + m_arPieceCount[PC_WQ] > 0;
        bool found = false;
        if (have) {
            unsigned char capturers[32];
            const int n = CanWhiteCapture<false>((char)x, (char)y, capturers);
            for (int i = 0; i < n && !found; ++i) {
                const int s = capturers[i];
                if ((m_arBoard[s] & PT_KNIGHT) || !(m_arBoard[s] & kind)) continue;
                // A check the capturer's leaving uncovers leaves Black only the king's
                // capture on t.
                TTakenOffWithChecks capturer(*this, s);
                found = !BlackCaptures(*this, t);
            }
        }
        if (found) {
            if (!BlackCaptures(*this, t)) taken.Insert((unsigned char)t);
            continue;
        }
        // The white king takes next to q.
        const int wk = WhiteKingSquare();
        if (KingDistance(t, q) != 1 || KingDistance(t, wk) != 1) continue;
        if (IsSquareAttackedByBlack<true>((char)qf, (char)qr)) continue;
        bool safe;
        {
            TLiftedByte king(*this, wk);
            safe = !IsSquareAttackedByBlack<true>((char)x, (char)y);
        }
        if (safe && !BlackCaptures(*this, t)) taken.Insert((unsigned char)t);
    }
    if (!taken.Size()) return 0;
    const int figures = m_arPieceCount[PC_BQ] + m_arPieceCount[PC_BR] + m_arPieceCount[PC_BB] +
                        m_arPieceCount[PC_BN];
    const int majors = m_arPieceCount[PC_BQ] + m_arPieceCount[PC_BR];
    unsigned char result = 1;
    for (int i = 0; i < taken.Size(); ++i) {
        const unsigned char p = m_arBoard[taken[i]];
        if (!IsBlackFigureCode(p)) continue;
        result = 2;
        // Black's figures are counted by their four kinds, which leave out a pawn held by the
        // no-advance mark: such a pawn is never Black's only figure, nor a rook or queen.
        if (IsHeldBlackPawnCode(p)) continue;
        const bool major = (p & PT_MASK) == PT_ROOK || (p & PT_MASK) == PT_QUEEN;
        if (figures == 1 || (major && majors == 1)) return 3;
    }
    return result;
}

bool TChessboard::CanWhiteCaptureWithoutLettingAnyPawnGetPromoted(char from, char to) const
{
    const int f = (unsigned char)from, t0 = (unsigned char)to;
    // The promotion targets of Black's pawns on the second rank, as they are before White's
    // capture; a pawn held by the no-advance mark promotes only by a capture.
    struct TPawnTargets {
        int pawn, n, squares[3];
    } pawns[8];
    int pawnCount = 0;
    for (int p = 8; p < 16; ++p) {
        if (!IsBlackPawnCode(m_arBoard[p]) || p == t0) continue;
        TPawnTargets& entry = pawns[pawnCount];
        entry.pawn = p;
        entry.n = 0;
        if ((p & 7) > 0 && (m_arBoard[p - 9] & WHITE)) entry.squares[entry.n++] = p - 9;
        if (m_arBoard[p] == BP && !m_arBoard[p - 8]) entry.squares[entry.n++] = p - 8;
        if ((p & 7) < 7 && (m_arBoard[p - 7] & WHITE)) entry.squares[entry.n++] = p - 7;
        if (entry.n) ++pawnCount;
    }
    if (!pawnCount) return true;
    // White's capture played on the node with the pieces taken off and put back, so that the
    // counts and the white king's square agree with the board for the attack tests; the saved
    // node is copied back at the end.
    TSavedNode saved(*this);
    TChessboard& b = saved.Board();
    const unsigned char mover = b.m_arBoard[f], captured = b.m_arBoard[t0];
    if (captured) b.TakePieceOff((char)t0, captured);
    b.TakePieceOff((char)f, mover);
    b.RestorePiece((char)t0, mover);
    // Whether the capture checks the black king, asked once, at the first free target.
    int check = -1;
    for (int i = 0; i < pawnCount; ++i) {
        const TPawnTargets& entry = pawns[i];
        for (int j = 0; j < entry.n; ++j) {
            const int t = entry.squares[j];
            bool covered;
            {
                TLiftedByte pawn(b, entry.pawn);
                covered =
                    b.IsSquareAttackedByWhite_DontUsePositions<true>((char)(t & 7), (char)(t >> 3));
            }
            if (covered) continue;
            if (check < 0)
                check = b.IsSquareAttackedByWhite<true>(b.m_posBlackKing.x, b.m_posBlackKing.y);
            if (!check) return false;
        }
    }
    return true;
}

template bool TChessboard::DoesWhiteFigurePreventPromotion<true>(char) const;
template unsigned char TChessboard::CanWhiteCaptureSafelyAndPreventPromoOn<false>(char) const;
