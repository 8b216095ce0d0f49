// Endings after a black move in which White plainly cannot mate any more: a lone pawn that
// the black king stops, an edge pawn with a bishop of the wrong colour, a single minor piece,
// two knights against a bare king. The black move maker asks these tests so that the search
// takes such a move as a refutation at once instead of searching it to the full depth.
//
// Every test answers "not proven" (false or 0) unless its material pattern matches; a
// position is declared without mate only by the patterns below.
#include <algorithm>
#include <cstdlib>

#include "chess/board/attacks/board_lines_impl.h"
#include "chess/board/core/chessboard.h"
#include "chess/search/position_types/position_type_impl.h"

namespace {

constexpr uint16_t MINOR_ENDING_FLAG = 0x0400;  // of m_wState2

int FirstOf(const TChessboard& b, unsigned char code)
{
    for (int sq = 0; sq < 64; ++sq)
        if (b.m_arBoard[sq] == code) return sq;
    return -1;
}

// The first white bishop: the figure list's slot when the list is valid, else by scan.
int FirstWhiteBishop(const TChessboard& b)
{
    if (b.m_bWhiteFigureSquaresValid) return b.m_arWhiteFigureSquares[TChessboard::WFS_BISHOP];
    return FirstOf(b, WB);
}

// The piece a move captured: the code on its to-square in the node before it (a pawn for en
// passant); 0 for the null move, a quiet move or a missing node.
unsigned char CapturedBy(const TChessboard* node)
{
    if (!node || !node->m_pParent || node->m_lastMove.IsNull()) return 0;
    if (node->m_lastMove.ranking == 1) return 1;  // en passant
    return node->m_pParent->m_arBoard[node->m_lastMove.to];
}

// White's short mate against the black rooks of the two-knight ending: a mate in one with one
// ply left, else a mate in two (on a copy cut to three plies when more remain).
bool WhiteHasShortMate(const TChessboard& node)
{
    if (node.m_nPliesLeft <= 1) return node.FindMoveThatMates<-1, 0, true>() != 0;
    if (node.m_nPliesLeft <= 3) return node.__FindMoveThatMatesInTwoMoves<-1, 0, 0, false>() != 0;
    TChessboard copy = node;
    copy.m_nPliesLeft = 3;
    return copy.__FindMoveThatMatesInTwoMoves<-1, 0, 0, false>() != 0;
}

}  // namespace

bool TChessboard::IsDefenceSureInSinglePawnEnding() const
{
    const int p = FirstOf(*this, WP);
    if (p < 0) return false;
    const int pf = FileOf(p), pr = RankOf(p);
    const int k = BlackKingSquare(), kf = FileOf(k), kr = RankOf(k);
    const int wf = m_posWhiteKing.x, wr = m_posWhiteKing.y;
    // An edge pawn: the king in front of it on its file or the next one holds.
    if (pf == 0 || pf == 7) return std::abs(kf - pf) <= 1 && kr > pr;
    if (p < 16) return false;
    if (kr != 7 && (k == p + 8 || k == p + 16)) return true;
    if (p > 39) return false;
    // The king next to the square in front of the pawn holds unless the white king
    // stands in front of the pawn or reaches the rectangle beside it.
    if (KingDistance(k, p + 8) != 1) return false;
    if (wr == pr + 2 && std::abs(wf - pf) < 2) return false;
    return !CanWhiteKingEnterRectBefore((char)pf, (char)pr);
}

bool TChessboard::CanWhiteKingEnterRectBefore(char pawnFile, char pawnRank) const
{
    const int x = m_posBlackKing.x == pawnFile - 1 ? pawnFile + 1 : pawnFile - 1;
    if (std::abs(m_posWhiteKing.x - x) > 1) return false;
    const int y = m_posBlackKing.y == pawnRank ? pawnRank : pawnRank + 1;
    return std::abs(m_posWhiteKing.y - y) < 2 || std::abs(m_posWhiteKing.y - (pawnRank + 2)) < 2;
}

bool TChessboard::IsDefenceSureInSingleEdgePawnPlusBishopEnding() const
{
    const int p = FirstOf(*this, WP);
    const int bishop = FirstWhiteBishop(*this);
    if (p < 0 || bishop < 0 || bishop > 63) return false;
    const int pf = FileOf(p), pr = RankOf(p);
    const int k = BlackKingSquare();
    if ((pf != 0 && pf != 7) || std::abs(FileOf(k) - pf) > 1 || RankOf(k) <= pr) return false;
    const int promotion = 56 + pf;
    if (SquareColor(bishop) == SquareColor(promotion)) return false;  // the right bishop
    if (KingDistance(k, promotion) <= 1) return true;
    const int c = pf == 0 ? 49 : 54;  // b7 or g7
    return KingDistance(WhiteKingSquare(), c) - 1 > KingDistance(k, c);
}

bool TChessboard::ArePrerequisitesForWhiteEdgePawnAndWrongBishop() const
{
    const unsigned char* c = m_arPieceCount;
    if (c[PC_WQ] || c[PC_WR] || c[PC_WN] || !c[PC_WP] || !c[PC_WB]) return false;
    if (c[PC_WB] >= 2) {
        if (m_bWhiteFigureSquaresValid) {
            if (SquareColor(m_arWhiteFigureSquares[WFS_BISHOP]) !=
                SquareColor(m_arWhiteFigureSquares[WFS_BISHOP + 1]))
                return false;
        } else {
            const int first = FirstOf(*this, WB);
            for (int sq = first + 1; sq < 64; ++sq)
                if (m_arBoard[sq] == WB && SquareColor(sq) != SquareColor(first)) return false;
        }
    }
    const int p = FirstOf(*this, WP);
    if (FileOf(p) != 0 && FileOf(p) != 7) return false;
    for (int sq = p + 1; sq < 64; ++sq)
        if (m_arBoard[sq] == WP && FileOf(sq) != FileOf(p)) return false;
    return true;
}

bool TChessboard::IsWhiteEdgePawnAndWrongBishop(char pawnSquare) const
{
    const int k = BlackKingSquare();
    if (RankOf(k) < 6 || std::abs(FileOf(k) - FileOf(pawnSquare)) > 1) return false;
    if (position_types::BlackPiecesNextTo(*this, k)) return false;
    if (CanAnyWhitePawnCapture()) return false;
    // Black's pawns on the board, held ones too: a pawn held by the no-advance mark has no piece
    // count, yet it reaches the pawn's file by its captures as a plain pawn does.
    if (RankOf(k) == 7 && m_arPieceCount[PC_BP] + HeldBlackPawnCount() >= 2 &&
        CanAnyBlackPawnCollideWhitePawn<true, true, true>(pawnSquare))
        return false;
    return true;
}

bool TChessboard::CanAnyWhitePawnCapture() const
{
    for (int sq = 8; sq < 56; ++sq) {
        if (m_arBoard[sq] != WP) continue;
        const int f = FileOf(sq);
        if (f > 0 && (m_arBoard[sq + 7] & BLACK)) return true;
        if (f < 7 && (m_arBoard[sq + 9] & BLACK)) return true;
        // En passant: only a plain pawn can have just made the double step.
        if (RankOf(sq) == 4) {
            for (int side : {-1, 1}) {
                const int x = f + side;
                if (x < 0 || x > 7 || m_arBoard[sq + side] != BP) continue;
                if (m_lastMove.from == 48 + x && m_lastMove.to == 32 + x) return true;
            }
        }
    }
    return false;
}

template <bool Reserved1, bool Reserved2, bool Reserved3>
bool TChessboard::CanAnyBlackPawnCollideWhitePawn(char pawnSquare) const
{
    static_assert(Reserved1 && Reserved2 && Reserved3, "only the form with every switch on is used");
    const unsigned char* c = m_arPieceCount;
    const int pieces = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] + c[PC_WP];
    const int spare = std::max(0, pieces - 2);
    const int pf = FileOf(pawnSquare), pr = RankOf(pawnSquare);
    const int cf = pf == 0 ? 1 : 6;
    for (int a = 8; a < 56; ++a) {
        if (!IsBlackPawnCode(m_arBoard[a])) continue;
        const int af = FileOf(a), ar = RankOf(a);
        if (ar <= pr || std::abs(af - pf) > ar - pr) continue;
        const int h = af == pf ? 1 : std::abs(af - pf) - 1;
        if (h > spare) continue;
        for (int q = 8; q < 56; ++q) {
            if (q == a || !IsBlackPawnCode(m_arBoard[q])) continue;
            const int qf = FileOf(q), qr = RankOf(q);
            if (qr >= pr + 2 && std::abs(qf - cf) <= qr - (pr + 2) && std::abs(qf - cf) <= spare - h)
                return true;
        }
    }
    return false;
}

bool TChessboard::AreWhitePawnsTooFarAway() const
{
    const int n = m_nPliesLeft, m = (n + 1) / 2;
    const int kf = m_posBlackKing.x, kr = m_posBlackKing.y;
    for (int sq = 8; sq < 64; ++sq) {
        if (m_arBoard[sq] != WP) continue;
        const int pf = FileOf(sq), pr = RankOf(sq);
        const int df = std::abs(kf - pf), dr = std::abs(kr - pr);
        if (m > 4) {
            if (7 - pr <= m || pr == 1) return false;
        } else if (pr != 1 && 7 - pr <= m) {
            return false;
        }
        if (df > m + 1) continue;
        if (kr > pr) {
            int d = dr - 1;
            if (m <= 4 && pr == 1 && dr - 1 != 0) d = dr - 2;
            if (m >= d) return false;
        } else if (n == 1 || pr - kr + 3 <= m) {
            return false;
        }
    }
    return true;
}

template <bool bSearch>
signed char TChessboard::IsTrivialPosWithoutMateAfterMakeBlackMove()
{
    const unsigned char* c = m_arPieceCount;
    const int k = BlackKingSquare();
    const int blackMen = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
    auto setFlag = [this] { m_wState2 |= MINOR_ENDING_FLAG; };

    // Heavy pieces or more than two minor ones.
    if (c[PC_WQ] || c[PC_WR] || c[PC_WB] + c[PC_WN] > 2) return 0;

    // Black's pawns are those on the board: a pawn held by the no-advance mark has no piece
    // count, yet it is a black man that can hem its king in or spare it a stalemate, and taking
    // it for none would declare mates impossible that are not.
    const int blackPawns = c[PC_BP] + HeldBlackPawnCount();

    // Two knights.
    if (c[PC_WN] == 2) {
        if (c[PC_WP]) return 0;
        if (blackPawns) return setFlag(), 0;
        // Against black queens only: no mate unless the king sits on the edge with a mate in
        // one at hand; against rooks the same with a short mate.
        auto againstQueens = [&]() -> signed char {
            if (!OnEdge(k) || FindMoveThatMates<-1, 0, true>() == 0) return -1;
            return setFlag(), 0;
        };
        auto againstRooks = [&]() -> signed char {
            if (!OnEdge(k) || !WhiteHasShortMate(*this)) return -1;
            return setFlag(), 0;
        };
        if (blackMen == 0) {
            if (!OnEdge(k)) return -1;
            if (!CapturedBy(this) && !CapturedBy(m_pParent)) return -1;
            return setFlag(), 0;
        }
        if (c[PC_BB] || c[PC_BN]) return setFlag(), 0;
        return c[PC_BR] ? againstRooks() : againstQueens();
    }

    // One bishop: a mate needs the black king hemmed in by exactly one of its own pieces in
    // a corner or on b8/g8.
    if (c[PC_WB] == 1 && c[PC_WN] == 0) {
        if (c[PC_WP]) return 0;
        setFlag();
        const int around = position_types::BlackPiecesNextTo(*this, k);
        if (around == 0) return -1;
        if (around >= 2) return 0;
        return (InCorner(k) || k == 57 || k == 62) ? 0 : -1;
    }

    // One knight.
    if (c[PC_WN] == 1 && c[PC_WB] == 0) {
        if (c[PC_WP]) return 0;
        setFlag();
        const int kf = FileOf(k);
        if (kf == 0 || kf == 7)
            for (int r = 1; r < 7; ++r)
                if (IsBlackPawnCode(m_arBoard[r * 8 + kf])) return 0;
        // A lone black king, or one with a single pawn, cannot be mated by a knight. A single
        // black figure can hem its king in (Ka8, Nb8 against Kb6, Nc7 is mate), so it goes on
        // to the count of the king's surroundings below.
        if (blackMen + blackPawns <= 1 && blackMen == 0) return -1;
        if (blackPawns) return 0;
        int value = position_types::BlackPiecesNextTo(*this, k);
        if (OnEdge(k)) value += 3;
        if (InCorner(k)) value += 2;
        const int threshold = KingDistance(k, WhiteKingSquare()) > 2 ? 5 : 4;
        return value < threshold ? -1 : 0;
    }

    // Pawns alone (or nothing at all).
    if (c[PC_WB] == 0 && c[PC_WN] == 0) {
        if (!c[PC_WP]) return -1;
        if constexpr (bSearch) return AreWhitePawnsTooFarAway() ? -1 : 0;
        return 0;
    }

    // Two bishops, or a bishop and a knight.
    return 0;
}

unsigned char TChessboard::TakeOffMinorWhitePiece(char& square)
{
    if (m_arPieceCount[PC_WB] + m_arPieceCount[PC_WN] != 1) return 0;
    int s = -1;
    for (int sq = 0; sq < 64 && s < 0; ++sq)
        if (m_arBoard[sq] == WN || m_arBoard[sq] == WB) s = sq;
    if (s < 0) return 0;
    const unsigned char piece = m_arBoard[s];
    const int k = BlackKingSquare();
    // Lifting the piece must not uncover a check from a white line piece behind it.
    const bool lineOk = piece == WN ? board_lines::Aligned(s, k)
                                    : board_lines::Aligned(s, k) && !board_lines::OnDiagonal(s, k);
    if (lineOk && board_lines::EmptyBetween(m_arBoard, s, k) &&
        board_lines::LinePieceBeyond(m_arBoard, k, s, WHITE) >= 0)
        return 0;
    m_arBoard[s] = 0;
    --m_arPieceCount[piece == WN ? PC_WN : PC_WB];
    square = (char)s;
    return piece;
}

template bool TChessboard::CanAnyBlackPawnCollideWhitePawn<true, true, true>(char) const;
template signed char TChessboard::IsTrivialPosWithoutMateAfterMakeBlackMove<false>();
template signed char TChessboard::IsTrivialPosWithoutMateAfterMakeBlackMove<true>();
