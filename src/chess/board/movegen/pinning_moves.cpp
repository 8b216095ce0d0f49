// Pinning moves: the white moves that may pin a black piece against its king so that it
// cannot move at all. The stalemate test plays each candidate and keeps those after which
// Black has no move, so the list may hold moves that do not pin.
#include "chess/board/core/chessboard.h"

#include "chess/board/attacks/board_lines_impl.h"

namespace {

using namespace board_lines;

inline void AddMove(TMove*& p, int from, int to, unsigned char promotion = 0)
{
    p->from = (unsigned char)from;
    p->to = (unsigned char)to;
    p->promotion = promotion;
    ++p;
}

// The squares of White's pieces of one code (WQ, WR or WB), at most 16: from the white
// figure list, or by a scan of the board from a1.
template <bool bUseFigureList>
int WhiteSquaresOf(const TChessboard& b, unsigned char code, unsigned char (&out)[16])
{
    const int count = b.m_arPieceCount[TChessboard::PieceCountIndex(code)];
    if (!count) return 0;
    if constexpr (bUseFigureList) {
        const int slot = code == WQ   ? TChessboard::WFS_QUEEN
                         : code == WR ? TChessboard::WFS_ROOK
                                      : TChessboard::WFS_BISHOP;
        const int slots = code == WQ ? 1 : 2;
        const int n = count < slots ? count : slots;
        for (int i = 0; i < n; ++i) out[i] = b.m_arWhiteFigureSquares[slot + i];
        return n;
    }
    // Every square of the code is wanted, in square order, and the scan stops at the last one
    // counted: one pass over the board rather than a first-match search per piece.
    int n = 0;
    for (int s = 0; s < 64 && n < count && n < 16; ++s)
        if (b.m_arBoard[s] == code) out[n++] = (unsigned char)s;
    return n;
}

// Whether a piece on `from` moving along files and ranks (straight) and/or diagonals reaches
// `to` over empty squares.
inline bool Reaches(const unsigned char* board, int from, int to, bool straight, bool diagonal)
{
    return Aligned(from, to) && (OnDiagonal(from, to) ? diagonal : straight) &&
           EmptyBetween(board, from, to);
}

// Whether a black piece on the line with its king would still have a move along that line
// when pinned there, so that pinning it gains nothing: a rook or queen on a file or rank, a
// bishop or queen on a diagonal, a pawn on its file that can still push.
bool MovesAlongLine(const TChessboard& b, int sq, bool straight)
{
    const unsigned char type = b.m_arBoard[sq] & PT_MASK;
    if (type == PT_QUEEN) return true;
    if (!straight) return type == PT_BISHOP;
    if (type == PT_ROOK) return true;
    if (type != PT_PAWN || (sq >> 3) == b.m_posBlackKing.y || sq < 8) return false;
    // A pawn on the king's file can only capture when its square ahead is blocked and a
    // white piece stands diagonally ahead of it. A pawn held by the no-advance mark has no
    // push whatever stands ahead, so its captures are all it has, as a blocked pawn's are.
    const int f = sq & 7;
    const bool captures =
        (f > 0 && (b.m_arBoard[sq - 9] & WHITE)) || (f < 7 && (b.m_arBoard[sq - 7] & WHITE));
    const bool noPush = b.m_arBoard[sq - 8] || IsHeldBlackPawnCode(b.m_arBoard[sq]);
    return !(noPush && captures);
}

}  // namespace

template <bool bUseFigureList>
unsigned char TChessboard::FindMovesThatPinBlackFigure(TMove* out, signed char file,
                                                       signed char rank) const
{
    const int figure = Sq(file, rank), king = BlackKingSquare();
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    TMove* p = out;

    // The figure on an open line with its king, a kind of piece it cannot move along,
    // and White holding a line piece of that kind.
    const bool straight = !OnDiagonal(figure, king);
    const bool onLine = Aligned(figure, king) && EmptyBetween(m_arBoard, figure, king) &&
                        !MovesAlongLine(*this, figure, straight) &&
                        m_arPieceCount[PC_WQ] + m_arPieceCount[straight ? PC_WR : PC_WB] > 0;
    if (onLine) {
        unsigned char queens[16], pieces[16];
        const int queenCount = WhiteSquaresOf<bUseFigureList>(*this, WQ, queens);
        const int pieceCount = WhiteSquaresOf<bUseFigureList>(*this, straight ? WR : WB, pieces);
        const int df = Sgn(file - kf), dr = Sgn(rank - kr);
        // Every square beyond the figure, outwards, until a white piece or past a black one.
        for (int f = file + df, r = rank + dr; OnBoard(f, r); f += df, r += dr) {
            const int s = Sq(f, r);
            if (m_arBoard[s] & WHITE) {
                // A white piece in front of a white line piece pins by stepping off the line.
                if (LinePieceBeyond(m_arBoard, king, s, WHITE) < 0) break;
                TMove* const first = p;
                const unsigned char n = FindMoves4WhiteByIndex<false, false>((unsigned char)s, p);
                for (const TMove* m = first; m != first + n; ++m)
                    if (!StaysOnLine(s, m->to, king)) AddMove(p, m->from, m->to, m->promotion);
                break;
            }
            if (r == 7 && !m_arBoard[s] && m_arBoard[s - 8] == WP) {
                AddMove(p, s - 8, s, PT_QUEEN);
                AddMove(p, s - 8, s, straight ? PT_ROOK : PT_BISHOP);
            }
            for (int i = 0; i < queenCount; ++i)
                if (Reaches(m_arBoard, queens[i], s, true, true)) AddMove(p, queens[i], s);
            for (int i = 0; i < pieceCount; ++i)
                if (Reaches(m_arBoard, pieces[i], s, straight, !straight)) AddMove(p, pieces[i], s);
            if (m_arBoard[s] & BLACK) break;
        }
    }

    // Castling whose rook may land on the figure's line: the first rank with king and
    // figure on it, else the d-file (rook on a1) or the f-file (rook on h1) with the king
    // above a figure other than a pawn.
    if (m_arBoard[4] != WK || m_chWhiteKingChecker != NO_SQUARE) return (unsigned char)(p - out);
    const bool firstRank = kr == 0 && rank == 0;
    const bool fileLine = !IsPawn(m_arBoard[figure]) && kr > rank && kf == file &&
                          ((file == 3 && m_arBoard[0] == WR) || (file == 5 && m_arBoard[7] == WR));
    if ((!firstRank && !fileLine) || kr == 1 || !EmptyBetween(m_arBoard, figure, king))
        return (unsigned char)(p - out);
    const unsigned char rights = IsWhiteCastlingPossible();
    // The rook's file below the figure must be open for the rook to pin along it.
    auto fileOpen = [&](int f) {
        for (int r = 1; r < rank; ++r)
            if (m_arBoard[Sq(f, r)]) return false;
        return true;
    };
    if ((rights & 2) && fileOpen(3)) AddMove(p, 4, 2);
    if ((rights & 1) && fileOpen(5)) AddMove(p, 4, 6);
    return (unsigned char)(p - out);
}

template unsigned char TChessboard::FindMovesThatPinBlackFigure<true>(TMove*, signed char,
                                                                      signed char) const;
template unsigned char TChessboard::FindMovesThatPinBlackFigure<false>(TMove*, signed char,
                                                                       signed char) const;
